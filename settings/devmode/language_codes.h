// Two-letter language codes of an instance: of the current language setting
// (item 169) and of the printer's help file name.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

const WCHAR* LangCodeOfSetting(SettingsInstance* inst);
const WCHAR* LangCodeFromHelpFile(SettingsInstance* inst);
