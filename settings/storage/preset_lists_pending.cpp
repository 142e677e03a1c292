// The language section ahead of the preset lists, which take it over: the
// language code of the current setting, as the name layer derives it.
#include "settings/storage/preset_lists.h"

#include "settings/storage/printer_names.h"

WCHAR* IniGetLanguageSection(SettingsInstance* instance) { return IniCopyLanguageCode(instance); }
