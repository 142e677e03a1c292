// Two lookups the job-control client calls whose homes are still being
// built: the Windows language id of a language (devmode language lookups)
// and the model default of a feature (model queries). The definitions in
// pending_lookups.cpp keep the library linking until then; both are weak so
// that the full implementations take their place, after which this header
// and its .cpp go.
#pragma once

#include <cstdint>

struct SettingsInstance;

// The Windows primary language (low byte) of the language table's row with
// that id; the row's sub-language through the pointer (0 when the row has
// none). 0, and sub-language 0, for an id that no row has.
uint16_t LangToWindowsLangId(uint32_t languageId, uint16_t* subLanguage);

// The model description's default of the item's feature; 0 without a model
// feature.
uint64_t ModelFeatureDefault(uint16_t id, SettingsInstance* instance);
