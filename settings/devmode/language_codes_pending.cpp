// Until the devmode conversion brings the language table lookups, every
// instance answers the default language "us". Replaced by that code.
#include "settings/devmode/language_codes.h"

const WCHAR* LangCodeOfSetting(SettingsInstance*) { return u"us"; }
const WCHAR* LangCodeFromHelpFile(SettingsInstance*) { return u"us"; }
