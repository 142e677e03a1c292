/*
 * Picks the user-interface language from the driver's help file name, a printer-data value or the
 * user's locale. The two name routes read into a zeroed local buffer, pass it to the file-name
 * lookups and fall back to "us". The locale route splits the LCID, walks the language table and
 * reports kLanguageNoMatch instead of a default.
 */
#include "ui/engine/languages.h"

#include <array>

#include "platform/system.h"
#include "settings/model/model_tables.h"
#include "settings/storage/language_codes.h"
#include "ui/services/environment_values.h"

namespace {

constexpr int kHelpFileChars = 1025;       // the base name of the driver's help file
// In bytes, unlike the constant above: 2050 / 2 gives 1025 characters.
constexpr DWORD kHelpDataBytes = 2050;     // the printer-data value "HelpFileName"
constexpr const WCHAR* kDefaultCode = u"us";

}  // namespace

uint16_t ResLanguageIdFromHelpFile(SettingsInstance* inst) {
  std::array<WCHAR, kHelpFileChars> name{};
  if (!PrnGetHelpFileBaseName(name.data(), kHelpFileChars, inst) || name[0] == 0) return kLangDefaultId;
  return LangIdFromFileName(name.data());
}

const WCHAR* ResLanguageCodeFromHelpFile(SettingsInstance* inst) {
  std::array<WCHAR, kHelpFileChars> name{};
  if (!PrnGetHelpFileBaseName(name.data(), kHelpFileChars, inst) || name[0] == 0) return kDefaultCode;
  return LangCodeFromFileName(name.data());
}

const WCHAR* ResLanguageCodeFromPrinterData(HANDLE printer) {
  std::array<WCHAR, kHelpDataBytes / sizeof(WCHAR)> name{};
  if (!PrnReadHelpFileNameForPrinter(name.data(), kHelpDataBytes, printer) || name[0] == 0) return kDefaultCode;
  return LangCodeFromFileName(name.data());
}

uint16_t ResLanguageIdFromUserLocale() { return LanguageIdFromLcid(GetUserDefaultLCID()); }

uint16_t LanguageIdFromLcid(LCID lcid) {
  // 0x0804 splits into primary 0x04 and sub 2.
  const uint16_t low = static_cast<uint16_t>(lcid & 0xFFFF);
  return LanguageIndexFromLangId(static_cast<uint16_t>(low & 0x3FF), static_cast<uint16_t>(low >> 10));
}

uint16_t LanguageIndexFromLangId(uint16_t primary, uint16_t sub) {
  for (const LanguageEntry* row = ModelGetLanguageTable(); row->id != kLanguageEnd; ++row) {
    if (row->primaryLangId != primary) continue;
    // A row whose sub-language is 0 matches only sub 0. With sub 0 the first row of the primary
    // language wins, so the table's order matters.
    if (sub == 0 || (row->subLanguage != 0 && row->subLanguage == sub)) return row->id;
  }
  return kLanguageNoMatch;
}

uint16_t ResPrimaryLangOfLanguage(uint32_t id) { return LangToWindowsLangId(id, nullptr); }
