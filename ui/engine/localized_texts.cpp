/*
 * Builds the table of localized texts for a printer and sends it through ExtEscape. The printer's
 * help file name is turned into a DLL name, that DLL is loaded from the driver folder as data, and
 * each string is copied into a fixed-size row. One holder carries the module through a build, so
 * it is looked up once and freed at the end. A failure on the way leaves texts empty, but the rows
 * keep their keys and the table is still sent.
 */
#include "ui/engine/localized_texts.h"

#include <cstring>

#include "platform/display.h"
#include "platform/modules.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "ui/services/environment_values.h"

namespace {

constexpr size_t kHelpNameMaxChars = 255;
// 514 bytes, or 257 characters: a name of 256 characters still fits with its zero, so
// TextsModuleFileName sees it as too long instead of cut short.
constexpr DWORD kHelpNameBytes = (kHelpNameMaxChars + 2) * sizeof(WCHAR);
// Maps the DLL for its resources only; none of its code runs.
constexpr DWORD kTextsLoadFlags = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;

// Writes the low byte first whatever the machine's own order: 731 (0x02DB) becomes DB 02.
void PutLe16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
uint16_t GetLe16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// TextsModule appends the name to the driver folder, so a separator, a colon or ".." could make
// the path lead out of it.
bool IsBareFileName(const WCHAR* name, size_t length) {
  if (length == 0 || length > kHelpNameMaxChars) return false;
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == u'\\' || name[i] == u'/' || name[i] == u':') return false;
    if (name[i] == u'.' && i + 1 < length && name[i + 1] == u'.') return false;
  }
  return true;
}

}  // namespace

void CustomTextWriteRow(std::span<uint8_t> table, size_t row, uint16_t key, uint16_t stringId, const WCHAR* text) {
  // The whole row must fit: row 3 ends at byte 2104, the table's size, and row 4 is ignored.
  if ((row + 1) * kCustomTextRowBytes > table.size()) return;
  uint8_t* at = table.data() + row * kCustomTextRowBytes;
  // Clearing the row first supplies the terminating zero and leaves no old text behind a shorter
  // one.
  std::memset(at, 0, kCustomTextRowBytes);
  PutLe16(at, key);
  PutLe16(at + 2, stringId);
  if (text == nullptr) return;
  const size_t chars = StrLenW(text, kCustomTextChars - 1);
  for (size_t i = 0; i < chars; ++i) PutLe16(at + 4 + 2 * i, static_cast<uint16_t>(text[i]));
}

bool CustomTextReadRow(std::span<const uint8_t> table, size_t row, uint16_t* key, uint16_t* stringId,
                       std::u16string* text) {
  if ((row + 1) * kCustomTextRowBytes > table.size()) return false;
  const uint8_t* at = table.data() + row * kCustomTextRowBytes;
  if (key != nullptr) *key = GetLe16(at);
  if (stringId != nullptr) *stringId = GetLe16(at + 2);
  if (text != nullptr) {
    text->clear();
    for (size_t i = 0; i < kCustomTextChars; ++i) {
      const uint16_t c = GetLe16(at + 4 + 2 * i);
      if (c == 0) break;
      text->push_back(static_cast<char16_t>(c));
    }
  }
  return true;
}

// The holder owns the module. It cannot be copied, so the module is not freed twice.
TextsModuleHolder::~TextsModuleHolder() { FreeModuleIfLoaded(module); }

void FreeModuleIfLoaded(HMODULE module) {
  if (module != nullptr) FreeLibrary(module);
}

int TextsModuleFileName(const WCHAR* helpFileName, WCHAR* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  out[0] = 0;
  if (helpFileName == nullptr) return 0;
  // The count stops at 256, which is enough for the check below to refuse a longer name.
  const size_t length = StrLenW(helpFileName, kHelpNameMaxChars + 1);
  if (!IsBareFileName(helpFileName, length)) return 0;
  int extLength = 0;
  const WCHAR* ext = PathGetExtension(helpFileName, &extLength);
  const bool hasDot = std::u16string_view(helpFileName, length).find(u'.') != std::u16string_view::npos;
  // The name up to its extension (after the last dot), or the whole name
  // and a dot when it has none.
  const size_t keep = hasDot ? static_cast<size_t>(ext - helpFileName) : length;
  // "ZELTHPGM.CHM" keeps 9 characters, dot included, and becomes "ZELTHPGM.dll"; "ZELTHP" keeps 6
  // and gets ".dll".
  std::u16string name(helpFileName, keep);
  name += hasDot ? u"dll" : u".dll";
  if (!StrCopyW(out, capacity, name.c_str())) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

HMODULE TextsModule(HANDLE printer, TextsModuleHolder* holder) {
  if (holder == nullptr) return nullptr;
  if (holder->tried) return holder->module;
  // Set before the work starts, so a failure is remembered too and later rows do not repeat the
  // lookup. The printer therefore counts only on the first call with a holder.
  holder->tried = true;
  WCHAR path[MAX_PATH] = {};
  if (PathGetDriverDirForPrinter(printer, path) <= 0) return nullptr;
  WCHAR help[kHelpNameBytes / sizeof(WCHAR)] = {};
  if (!PrnReadHelpFileNameForPrinter(help, kHelpNameBytes, printer)) return nullptr;
  WCHAR file[MAX_PATH] = {};
  // The file name is joined on directly, so the folder must already end with a separator.
  if (!TextsModuleFileName(help, file, MAX_PATH) || !StrCatW(path, MAX_PATH, file)) return nullptr;
  holder->module = LoadLibraryExW(path, nullptr, kTextsLoadFlags);
  return holder->module;
}

// The buffer's size is not passed: it must hold kCustomTextChars characters. LoadStringW cuts a
// longer string to 260 and a zero.
int LoadLocalizedText(HANDLE printer, TextsModuleHolder* holder, uint32_t stringId, WCHAR* buffer) {
  if (buffer == nullptr) return 0;
  buffer[0] = 0;
  HMODULE module = TextsModule(printer, holder);
  if (module == nullptr) return 0;
  const int n = LoadStringW(module, stringId, buffer, static_cast<int>(kCustomTextChars));
  if (n <= 0) {
    buffer[0] = 0;
    return 0;
  }
  return n;
}

void BuildCustomTextTable(HANDLE printer, CustomTextTable* table) {
  if (table == nullptr) return;
  TextsModuleHolder texts;
  for (size_t row = 0; row < kCustomTextKeys.size(); ++row) {
    const CustomTextKey& entry = kCustomTextKeys[row];
    WCHAR text[kCustomTextChars] = {};
    // The end row has key 0 and loads nothing, so it is written as all zeros.
    if (entry.key != 0) LoadLocalizedText(printer, &texts, entry.stringId, text);
    CustomTextWriteRow(*table, row, entry.key, entry.stringId, text);
  }
}

void SendLocalizedStrings(HANDLE printer, HDC hdc) {
  CustomTextTable table{};
  BuildCustomTextTable(printer, &table);
  // Input only: the output size is 0 and its buffer null.
  ExtEscape(hdc, kEscapeCustomTexts, static_cast<int>(table.size()), reinterpret_cast<LPCSTR>(table.data()), 0,
            nullptr);
}
