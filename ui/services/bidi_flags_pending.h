// Stand-in until the bidirectional state flags of the printer interface
// land: the preparation of the bidirectional-results INI.
#pragma once

struct SettingsInstance;

// Creates or secures "zeltbidi.ini" in the settings folder.
void BidiPrepareIniFile(SettingsInstance* inst);
