// The languages of the user interface as Windows language ids.
#pragma once

#include <cstdint>

// The primary language id of the language table's row for a language id
// (items 169 and 170); 0 when no row has it.
uint16_t ResPrimaryLangOfLanguage(uint32_t id);
