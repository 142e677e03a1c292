// Presets and quality sets kept in the printer's settings INI.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// The language section of the settings INI: the two-letter code of the
// current language setting.
WCHAR* IniGetLanguageSection(SettingsInstance* instance);
