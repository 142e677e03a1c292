// The printer's device-font and option-font lists and its TrueType-to-device
// font substitution table: printer data in shapes of their own, held in an
// instance as counted blocks behind pointer items, seeded from the model
// description the first time a printer has none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

struct DeviceFontRecord {
  uint32_t id;
  WCHAR name[32];
};
static_assert(sizeof(DeviceFontRecord) == 68);
static_assert(offsetof(DeviceFontRecord, name) == 4);

struct FontSubstitutionPair {
  WCHAR trueType[32];
  WCHAR device[32];
};
static_assert(sizeof(FontSubstitutionPair) == 128);
static_assert(offsetof(FontSubstitutionPair, device) == 64);

// The count items of the three lists (zdmDeviceFontNum, zdmOptionFontNum,
// zdmFontTableNum) are signed 16-bit: a list holds at most 0x7FFF entries.
// A count read from printer data (or taken from the model) is held to that
// before a list is read, written or its pairs deleted.
constexpr uint16_t kFontListMax = 0x7FFF;
inline uint16_t FontListRowsOf(uint32_t count) {
  return static_cast<uint16_t>(count < kFontListMax ? count : kFontListMax);
}

constexpr uint32_t kFontFlagModel = 1;       // write the model's list
constexpr uint32_t kFontFlagChanged = 2;     // write only when different from the snapshot
constexpr uint32_t kFontFlagDefaults = 0x100;  // the administrator's default table

// 1 when all three loads succeed; each runs whatever the others answered.
int PrnLoadFontLists(HANDLE printer, SettingsInstance* instance);
int PrnLoadDeviceFonts(HANDLE printer, SettingsInstance* instance);
int PrnLoadOptionFonts(HANDLE printer, SettingsInstance* instance);
int PrnLoadFontTable(HANDLE printer, SettingsInstance* instance);
int PrnWriteDeviceFonts(HANDLE printer, SettingsInstance* instance, uint32_t flags);
int PrnWriteOptionFonts(HANDLE printer, SettingsInstance* instance, uint32_t flags);
int PrnWriteFontTable(HANDLE printer, SettingsInstance* instance, uint32_t flags);
// The pair values and the closing count: 1, or 0 when a write failed.
// The printer-interface DLL writes them with a writer of its own, which
// first deletes the pairs of the previous user table; it hands the writer
// to the library at process attach (none: this one).
using FontPairWriter = int (*)(HANDLE printer, const FontSubstitutionPair* table, int32_t count, uint16_t flags);
void PrnSetFontPairWriter(FontPairWriter writer);
int PrnWriteFontPairs(HANDLE printer, const FontSubstitutionPair* table, int32_t count, uint32_t flags);
// 0 on success; else the spooler error of the last pair that failed (its
// device-name read when both failed; that pair comes back empty); 8 when
// memory runs out or no table is given.
DWORD PrnReadFontPairs(HANDLE printer, FontSubstitutionPair* table, int32_t count, uint32_t flags);
void PrnSplitFontPairs(const FontSubstitutionPair* pairs, WCHAR (*faces)[32], WCHAR (*devices)[32], int32_t count);
void PrnJoinFontPairs(FontSubstitutionPair* pairs, const WCHAR (*faces)[32], const WCHAR (*devices)[32],
                      int32_t count);
