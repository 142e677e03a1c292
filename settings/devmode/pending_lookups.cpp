// Weak definitions of the two lookups of pending_lookups.h.
#include "settings/devmode/pending_lookups.h"

#include "settings/model/model_tables.h"

__attribute__((weak)) uint16_t LangToWindowsLangId(uint32_t languageId, uint16_t* subLanguage) {
  if (subLanguage != nullptr) *subLanguage = 0;
  for (const LanguageEntry* row = ModelGetLanguageTable(); row != nullptr && row->id != kLanguageEnd; ++row) {
    if (row->id != languageId) continue;
    if (subLanguage != nullptr) *subLanguage = row->subLanguage;
    return static_cast<uint16_t>(row->primaryLangId & 0xFF);
  }
  return 0;
}

// No model image is reachable from here yet: every item answers as one
// without a model feature.
__attribute__((weak)) uint64_t ModelFeatureDefault(uint16_t, SettingsInstance*) { return 0; }
