// Stand-in: does nothing until the bidirectional state flags land (only
// systems before NT 5 reach it).
#include "ui/services/bidi_flags_pending.h"

void BidiPrepareIniFile(SettingsInstance*) {}
