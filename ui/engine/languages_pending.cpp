// Stand-in until the resource and language functions of the user interface
// land: the language table's primary id, straight from the table lookup.
#include "settings/storage/language_codes.h"
#include "ui/engine/languages.h"

uint16_t ResPrimaryLangOfLanguage(uint32_t id) { return LangToWindowsLangId(id, nullptr); }
