// Printer-level items and substitution pairs in printer data.
#include "ui/services/printer_items.h"

#include <cstring>

#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/font_tables.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/registry_helpers.h"

namespace {

// The size of a half in bytes and in characters; the two must change together, as 32 characters of
// 2 bytes make the 64.
constexpr DWORD kHalfBytes = 64;
constexpr size_t kHalfChars = 32;
constexpr WCHAR kUserCount[] = u"LastFontTableNum";
constexpr WCHAR kDefaultCount[] = u"DefFontTableNum";

// All four saves run before their results are joined, so a failed one does not keep the later ones
// from being written.
int SaveFontsAndItems(HANDLE printer, SettingsInstance* inst, uint32_t fontFlags) {
  const int items = PrnSaveItems(printer, inst, kPrnClassPrinter, 0);
  const int devices = PrnWriteDeviceFonts(printer, inst, fontFlags);
  const int options = PrnWriteOptionFonts(printer, inst, fontFlags);
  const int table = PrnWriteFontTable(printer, inst, fontFlags);
  return items && devices && options && table ? 1 : 0;
}

// 1 when the printer has the value, whatever its size.
bool ValueExists(HANDLE printer, const WCHAR* name) {
  DWORD type = 0;
  DWORD needed = 0;
  // Asked with no buffer, a value that holds data answers ERROR_MORE_DATA, so that error proves
  // existence just as success does.
  const DWORD error = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
  return error == ERROR_SUCCESS || error == ERROR_MORE_DATA;
}

// The count is stored low byte first: bytes 05 01 give 5 + 256 = 261. On a failed read *count
// keeps what the caller put there.
int ReadCount(HANDLE printer, const WCHAR* name, uint16_t* count) {
  uint8_t bytes[2] = {};
  if (!PrnReadData(printer, bytes, sizeof(bytes), name)) return 0;
  *count = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return 1;
}

// Keeps the low 16 bits only, 300 becoming 2C 01, so the caller must have checked the range.
int WriteCount(HANDLE printer, const WCHAR* name, uint32_t count) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>((count >> 8) & 0xFF)};
  return PrnWriteData(printer, bytes, sizeof(bytes), name);
}

// A half of a pair as written: at most 31 characters, terminated, the rest
// zero.
void CopyHalf(WCHAR* to, const WCHAR* from) {
  // The length is limited to 31, so a source of 32 characters without a terminator is not read
  // past its end and the last character stays zero.
  const size_t length = StrLenW(from, kHalfChars - 1);
  std::memset(to, 0, kHalfBytes);
  std::memcpy(to, from, length * sizeof(WCHAR));
}

// Releases the table and clears pointer and count together, so that no count is left beside a
// freed table. The pointer is copied as bytes, which needs no alignment of the slot.
void FreeTable(SettingsInstance* inst) {
  uint8_t* slot = ItemPointerSlot(inst->buffer, Item::zdmFontTable);
  void* table = nullptr;
  std::memcpy(&table, slot, sizeof(table));
  MemFree(table);
  table = nullptr;
  std::memcpy(slot, &table, sizeof(table));
  ItemSetValue(inst, Item::zdmFontTableNum, 0);
}

}  // namespace

int PrnSavePrinterItems(HANDLE printer, SettingsInstance* instance) {
  return SaveFontsAndItems(printer, instance, kFontFlagChanged);
}

int PrnSaveItemsAndFonts(HANDLE printer, SettingsInstance* instance) { return PrnSavePrinterItems(printer, instance); }

int PrnSaveSettingsAndFonts(HANDLE printer, SettingsInstance* instance) {
  const int items = PrnSaveItems(printer, instance, kPrnClassPrinter, 0);
  const int lists = PrnWriteAllFontLists(printer, instance);
  return items && lists ? 1 : 0;
}

// The answer is constant, so in PrnSaveSettingsAndFonts the item save alone decides the result.
int PrnWriteAllFontLists(HANDLE printer, SettingsInstance* instance) {
  PrnWriteDeviceFonts(printer, instance, kFontFlagModel);
  PrnWriteOptionFonts(printer, instance, kFontFlagModel);
  PrnWriteFontTable(printer, instance, kFontFlagModel);
  return 1;
}

int PrnWriteItemToDataUi(HANDLE printer, SettingsInstance* instance, SettingItem* item) {
  return PrnWriteItemToData(printer, instance, item);
}

// The presence of the count decides, not its value: a stored count of 0 also keeps the model's
// table from being written.
int PrnWriteDefaultFontTableOnce(HANDLE printer, SettingsInstance* instance) {
  if (ValueExists(printer, kDefaultCount)) return 1;
  return PrnWriteFontTable(printer, instance, kFontFlagDefaults | kFontFlagModel);
}

int FontWriteSubstTable(HANDLE printer, const FontSubstitutionPair* pairs, int32_t count, uint16_t flags) {
  // An empty table needs no array: it still removes the previous pairs.
  if ((pairs == nullptr && count != 0) || count < 0 || count > 0xFFFF) return 0;
  const bool defaults = (flags & kFontFlagDefaults) != 0;
  // Must come before any write: the old pairs are found through the old count, and they share
  // their names with the new ones. A refused argument has returned above, so it leaves the old
  // table alone.
  if (!defaults) FontDeleteSubstPairs(printer);
  const WCHAR* countName = defaults ? kDefaultCount : kUserCount;
  if (count == 0) return WriteCount(printer, countName, 0);
  auto* faces = static_cast<WCHAR(*)[kHalfChars]>(MemAllocZeroed(static_cast<size_t>(count) * kHalfBytes));
  auto* devices = static_cast<WCHAR(*)[kHalfChars]>(MemAllocZeroed(static_cast<size_t>(count) * kHalfBytes));
  if (faces == nullptr || devices == nullptr) {
    MemFree(faces);
    MemFree(devices);
    return 0;
  }
  // All halves are prepared before the first one is written, so running out of memory leaves no
  // partly written table.
  for (int32_t i = 0; i < count; ++i) {
    CopyHalf(faces[i], pairs[i].trueType);
    CopyHalf(devices[i], pairs[i].device);
  }
  int result = 1;
  // Value names count from 1 and the arrays from 0, so faces[0] becomes "TTFontTable1".
  for (int32_t n = 1; n <= count; ++n) {
    WCHAR faceName[32] = {};
    WCHAR deviceName[32] = {};
    StrFormatW(faceName, 32, defaults ? u"TTFontDefTable%d" : u"TTFontTable%d", n);
    StrFormatW(deviceName, 32, defaults ? u"DevFontDefTable%d" : u"DevFontTable%d", n);
    if (!PrnWriteData(printer, faces[n - 1], kHalfBytes, faceName)) result = 0;
    if (!PrnWriteData(printer, devices[n - 1], kHalfBytes, deviceName)) result = 0;
  }
  if (!WriteCount(printer, countName, static_cast<uint32_t>(count))) result = 0;
  MemFree(faces);
  MemFree(devices);
  return result;
}

int FontDeleteSubstPairs(HANDLE printer) {
  uint16_t count = 0;
  // Without a count there is no known pair to delete, which is a success.
  if (!ReadCount(printer, kUserCount, &count)) return 1;
  count = FontListRowsOf(count);
  // The counter is wider than the count, so the loop also ends at 65535, where a 16-bit one would
  // wrap to 0.
  for (uint32_t n = 1; n <= count; ++n) {
    WCHAR faceName[32] = {};
    WCHAR deviceName[32] = {};
    StrFormatW(faceName, 32, u"TTFontTable%d", static_cast<int>(n));
    StrFormatW(deviceName, 32, u"DevFontTable%d", static_cast<int>(n));
    DeletePrinterDataW(printer, faceName);
    DeletePrinterDataW(printer, deviceName);
  }
  return 1;
}

int FontLoadDefaultSubstTable(HANDLE printer, SettingsInstance* instance) {
  if (instance == nullptr || ItemPointerSlot(instance->buffer, Item::zdmFontTable) == nullptr) return 0;
  // Done before anything is read, so the returns below leave pointer and count at 0 unless a whole
  // table was loaded.
  FreeTable(instance);
  uint16_t count = 0;
  if (!ReadCount(printer, kDefaultCount, &count)) return 1;
  count = FontListRowsOf(count);
  if (count == 0) return 1;
  auto* table =
      static_cast<FontSubstitutionPair*>(MemAllocZeroed(static_cast<size_t>(count) * sizeof(FontSubstitutionPair)));
  if (table == nullptr) return 0;
  // Each half is read within its 64 bytes and kept terminated.
  if (PrnReadFontPairs(printer, table, count, kFontFlagDefaults) != 0) {
    // The instance does not hold the table yet, so it has to be freed here.
    MemFree(table);
    return 0;
  }
  ItemSetValue(instance, Item::zdmFontTableNum, count);
  uint8_t* slot = ItemPointerSlot(instance->buffer, Item::zdmFontTable);
  // From here the instance owns the table, and FreeTable releases it at the next load.
  std::memcpy(slot, &table, sizeof(table));
  return 1;
}
