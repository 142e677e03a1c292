// Stand-in until the resource and language functions of the user interface
// land: the language of the driver's own help file.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// The two letters before the extension of the driver's help file name;
// "us" when it cannot be read or names no known language.
const WCHAR* ResLanguageCodeFromHelpFile(SettingsInstance* inst);
