/*
 * Translates between language ids and two-letter codes by scanning the model's language table, and
 * derives a language from a help file's name. RowOfId and RowOfCode do the scanning; the public
 * functions turn a missing row into the default id or "us", or into 0 where the caller asks about
 * the row itself. The help file functions read the name from printer data and pass it to the file
 * name functions.
 */
#include "settings/storage/language_codes.h"

#include "platform/text.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/storage/registry_helpers.h"

namespace {

constexpr const WCHAR* kDefaultCode = u"us";
constexpr DWORD kHelpFileChars = 1025;

// The table has no count; the row with id kLanguageEnd ends it and is never returned.
const LanguageEntry* RowOfId(uint32_t id) {
  for (const LanguageEntry* row = ModelGetLanguageTable(); row->id != kLanguageEnd; ++row) {
    if (row->id == id) return row;
  }
  return nullptr;
}

const LanguageEntry* RowOfCode(const WCHAR* code) {
  if (code == nullptr) return nullptr;
  for (const LanguageEntry* row = ModelGetLanguageTable(); row->id != kLanguageEnd; ++row) {
    if (StrEqualIW(row->code, code)) return row;
  }
  return nullptr;
}

// The two characters before the last '.' of the name's last component, into
// out (3 characters); 0 when there are none.
int CodeOfFileName(const WCHAR* name, WCHAR out[3]) {
  if (name == nullptr) return 0;
  const size_t len = StrLenW(name, 32768);
  size_t start = 0;
  for (size_t i = 0; i < len; ++i) {
    if (name[i] == u'\\' || name[i] == u'/' || name[i] == u':') start = i + 1;
  }
  size_t dot = len;
  // Searching back only as far as start keeps dots in folder names out: "C:\a.b\file" has no
  // extension.
  for (size_t i = len; i > start; --i) {
    if (name[i - 1] == u'.') {
      dot = i - 1;
      break;
    }
  }
  // "x.chm" has one character before the dot, too few for a code.
  if (dot == len || dot - start < 2) return 0;
  out[0] = name[dot - 2];
  out[1] = name[dot - 1];
  out[2] = 0;
  return 1;
}

}  // namespace

uint16_t LangIdOfCode(const WCHAR* code) {
  const LanguageEntry* row = RowOfCode(code);
  // Id 0 belongs to a real language, so the fallback has to be id 1 and not 0.
  return row != nullptr ? row->id : kLangDefaultId;
}

const WCHAR* LangCodeOfId(uint32_t id) {
  const LanguageEntry* row = RowOfId(id);
  return row != nullptr ? row->code : kDefaultCode;
}

const WCHAR* LangCodeCanonical(const WCHAR* code) {
  const LanguageEntry* row = RowOfCode(code);
  return row != nullptr ? row->code : kDefaultCode;
}

int LangIdIsKnown(uint32_t id) { return RowOfId(id) != nullptr ? 1 : 0; }

uint16_t LangToWindowsLangId(uint32_t id, uint16_t* subLanguage) {
  // Cleared before the look-up so that an unknown id leaves 0 here too, not the caller's old
  // value.
  if (subLanguage != nullptr) *subLanguage = 0;
  const LanguageEntry* row = RowOfId(id);
  if (row == nullptr) return 0;
  if (subLanguage != nullptr) *subLanguage = row->subLanguage;
  return row->primaryLangId & 0xFF;
}

uint16_t LangIdFromFileName(const WCHAR* fileName) {
  WCHAR code[3];
  return CodeOfFileName(fileName, code) ? LangIdOfCode(code) : kLangDefaultId;
}

const WCHAR* LangCodeFromFileName(const WCHAR* fileName) {
  WCHAR code[3];
  // The local array ends with this call, so the result is the table's own string or the default,
  // never the array.
  return CodeOfFileName(fileName, code) ? LangCodeCanonical(code) : kDefaultCode;
}

uint16_t LangIdFromHelpFile(SettingsInstance* inst) {
  WCHAR name[kHelpFileChars + 1] = {};
  // The size is passed in bytes, 2052 for the 1026 characters.
  if (!PrnReadHelpFileName(name, sizeof name, inst)) return kLangDefaultId;
  return LangIdFromFileName(name);
}

const WCHAR* LangCodeFromHelpFile(SettingsInstance* inst) {
  WCHAR name[kHelpFileChars + 1] = {};
  if (!PrnReadHelpFileName(name, sizeof name, inst)) return kDefaultCode;
  return LangCodeFromFileName(name);
}

const WCHAR* LangCodeOfSetting(SettingsInstance* inst) {
  return LangCodeOfId(static_cast<uint32_t>(ItemGetValue(inst, Item::zdmLanguageID)));
}
