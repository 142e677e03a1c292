// Stand-in: the help file's base name through the library's language table.
#include "ui/services/resource_language_pending.h"

#include "settings/storage/language_codes.h"
#include "ui/services/environment_values.h"

const WCHAR* ResLanguageCodeFromHelpFile(SettingsInstance* inst) {
  WCHAR name[1025] = {};
  if (!PrnGetHelpFileBaseName(name, 1025, inst)) return LangCodeOfId(kLangDefaultId);
  return LangCodeFromFileName(name);
}
