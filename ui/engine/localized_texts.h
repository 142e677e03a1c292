// The localized texts the graphics DLL receives at every document start:
// the custom-text table of escape 122 (rows {key, string id, text} of 526
// bytes, little-endian, ended by a row with key 0), filled from the texts
// DLL named after the printer's help file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/types.h"
#include "platform/wingdi_types.h"

constexpr int kEscapeCustomTexts = 122;
constexpr size_t kCustomTextRowBytes = 526;
constexpr size_t kCustomTextChars = 261;  // with the terminating zero
constexpr size_t kCustomTextRows = 3;     // before the end row
constexpr size_t kCustomTextTableBytes = (kCustomTextRows + 1) * kCustomTextRowBytes;
static_assert(kCustomTextTableBytes == 2104);

// The key and string id of each row, in the order the graphics DLL copies
// them by position, then the end row.
struct CustomTextKey {
  uint16_t key;
  uint16_t stringId;
};
constexpr std::array<CustomTextKey, kCustomTextRows + 1> kCustomTextKeys = {{
    {731, 15000},
    {733, 15001},
    {735, 15002},
    {0, 0},
}};

using CustomTextTable = std::array<uint8_t, kCustomTextTableBytes>;

// One row of a table as bytes: key, string id and the text (cut to 260
// characters and terminated; null is empty).
void CustomTextWriteRow(std::span<uint8_t> table, size_t row, uint16_t key, uint16_t stringId, const WCHAR* text);
// Reads row back; false when the table does not hold it. The text stops at
// its first zero or after 261 characters.
bool CustomTextReadRow(std::span<const uint8_t> table, size_t row, uint16_t* key, uint16_t* stringId,
                       std::u16string* text);

// The texts DLL of one call: loaded on first use, at most once, and freed
// when the holder goes.
struct TextsModuleHolder {
  HMODULE module = nullptr;
  bool tried = false;
  TextsModuleHolder() = default;
  TextsModuleHolder(const TextsModuleHolder&) = delete;
  TextsModuleHolder& operator=(const TextsModuleHolder&) = delete;
  ~TextsModuleHolder();
};

// The file name of the texts DLL for the printer-data value "HelpFileName":
// the name with its extension replaced by "dll" (".dll" appended when it
// has none), into out (capacity characters). 0 (out empty) for a name that
// is not a bare file name (empty, a '\', '/' or ':' in it, "..", more than
// 255 characters) or a result that does not fit.
int TextsModuleFileName(const WCHAR* helpFileName, WCHAR* out, size_t capacity);
// The texts DLL of the printer, loaded once into the holder as a data file
// from the printer's driver folder; null when it cannot be.
HMODULE TextsModule(HANDLE printer, TextsModuleHolder* holder);
// Text stringId of the texts DLL into buffer (kCustomTextChars characters);
// empty when the DLL or the string is missing. Returns the characters.
int LoadLocalizedText(HANDLE printer, TextsModuleHolder* holder, uint32_t stringId, WCHAR* buffer);
// FreeLibrary when the module is there.
void FreeModuleIfLoaded(HMODULE module);

// The whole table with the texts of the printer's texts DLL (empty texts
// without it).
void BuildCustomTextTable(HANDLE printer, CustomTextTable* table);
// Builds the table and sends it to the device context with escape 122,
// whether or not texts were found; the escape's answer is not used.
void SendLocalizedStrings(HANDLE printer, HDC hdc);
