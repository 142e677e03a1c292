// The user-interface language: from the driver's help file name, from the
// printer's "HelpFileName" printer data or from the user's locale, and the
// Windows language id of a language of the table.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

constexpr uint16_t kLanguageNoMatch = 0xFFFF;

// The language of the two letters before the extension of the driver's help
// file (its DRIVER_INFO_3 pHelpFile); 1 ("us") when the name cannot be read.
uint16_t ResLanguageIdFromHelpFile(SettingsInstance* inst);
// The two-letter code of the same name, "us" when it cannot be read.
const WCHAR* ResLanguageCodeFromHelpFile(SettingsInstance* inst);
// The two-letter code of the printer-data value "HelpFileName", "us" when
// it cannot be read.
const WCHAR* ResLanguageCodeFromPrinterData(HANDLE printer);
// The language of the user's locale; kLanguageNoMatch when no row matches.
uint16_t ResLanguageIdFromUserLocale();
// The language of an LCID: its low 10 bits are the primary language, the
// next 6 the sub-language.
uint16_t LanguageIdFromLcid(LCID lcid);
// The first row of the language table with this primary language where
// sub is 0 or equals the row's non-zero sub-language; kLanguageNoMatch when
// none does.
uint16_t LanguageIndexFromLangId(uint16_t primary, uint16_t sub);
// The primary language id of the language table's row for a language id
// (items 169 and 170); 0 when no row has it.
uint16_t ResPrimaryLangOfLanguage(uint32_t id);
