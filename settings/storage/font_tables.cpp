// Font lists and the substitution table in printer data.
#include "settings/storage/font_tables.h"

#include <cstring>

#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/registry_helpers.h"

namespace {

// One name field: 32 WCHARs of 2 bytes. Each face name and each device name is a printer-data
// value of this size.
constexpr DWORD kNameBytes = 64;
// Equal to ERROR_NOT_ENOUGH_MEMORY, so it can be returned beside the spooler's own error codes.
constexpr DWORD kErrorNoMemory = 8;

// Holds what differs between the device-font and option-font lists, so one loader and one writer
// serve both. The model function returns a block that the caller must release with MemFree and
// sets the number of its records.
struct FontListKind {
  uint32_t countItem;
  uint32_t blockItem;
  const WCHAR* countName;
  const WCHAR* blockName;
  ModelDeviceFont* (*model)(const SettingsInstance*, int32_t*);
};
// Null selects PrnWriteFontPairs. PrnSetFontPairWriter replaces the value for the whole library.
FontPairWriter g_pairWriter = nullptr;

// The pairs of a table write: in the printer-interface DLL through its own
// writer when it has handed one over.
int WritePairs(HANDLE printer, const FontSubstitutionPair* table, int32_t count, uint32_t flags) {
  // Both conditions are needed: a writer that was handed over is ignored in other flavours.
  // Narrowing the flags to 16 bits keeps kFontFlagDefaults, which is 0x100.
  if (SettingsGetFlavour() == SettingsFlavour::Interface && g_pairWriter != nullptr) {
    return g_pairWriter(printer, table, count, static_cast<uint16_t>(flags));
  }
  return PrnWriteFontPairs(printer, table, count, flags);
}

const FontListKind kDeviceFonts{Item::zdmDeviceFontNum, kItemFontList1, u"DeviceFontNum", u"DeviceFont",
                                &ModelGetDeviceFonts};
const FontListKind kOptionFonts{Item::zdmOptionFontNum, kItemFontList2, u"OptionFontNum", u"OptionFont",
                                &ModelGetCartridgeFonts};

// The pointer is copied bytewise because the slot lies in a byte buffer and need not be aligned
// for a pointer. An id without a slot yields null.
void* SlotValue(uint8_t* buffer, uint32_t id) {
  void* p = nullptr;
  if (uint8_t* slot = ItemPointerSlot(buffer, id)) std::memcpy(&p, slot, sizeof(p));
  return p;
}

// Overwrites the slot without freeing what it held, so the old block must be released first, as
// ClearList does.
void SetSlot(uint8_t* buffer, uint32_t id, void* p) {
  if (uint8_t* slot = ItemPointerSlot(buffer, id)) std::memcpy(slot, &p, sizeof(p));
}

// Count and block items to 0; a block left behind is freed first.
void ClearList(SettingsInstance* inst, uint32_t countItem, uint32_t blockItem) {
  // Freed before the slot is cleared, since the slot holds the pointer to the block. Clearing it
  // afterwards keeps a later load from freeing the same block twice.
  MemFree(SlotValue(inst->buffer, blockItem));
  SetSlot(inst->buffer, blockItem, nullptr);
  ItemSetValue(inst, countItem, 0);
}

// The value is two bytes, low byte first: {4, 0} is 4 and {0x01, 0x80} is 0x8001. On failure
// *count is left untouched.
int ReadCount(HANDLE printer, const WCHAR* name, uint16_t* count) {
  uint8_t bytes[2] = {};
  if (!PrnReadData(printer, bytes, sizeof(bytes), name)) return 0;
  *count = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return 1;
}

// Only the low 16 bits are stored, so callers bound the count first: FontListRowsOf to 0x7FFF,
// PrnWriteFontPairs to 0xFFFF.
int WriteCount(HANDLE printer, const WCHAR* name, uint32_t count) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>((count >> 8) & 0xFF)};
  return PrnWriteData(printer, bytes, sizeof(bytes), name);
}

// A stored name may fill all 32 characters. Ending it at index 31 keeps string reads from running
// into the next record.
void TerminateNames(DeviceFontRecord* records, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) records[i].name[31] = 0;
}

// Empties the instance's list, then reads count and block, seeding the printer from the model when
// no count can be read. Any return without a loaded block leaves count 0 and a null slot. A stored
// count of 0 gives 0, whereas a printer and model that both lack the list give 1.
int LoadFontList(HANDLE printer, SettingsInstance* inst, const FontListKind& kind, int (*write)(HANDLE, SettingsInstance*, uint32_t)) {
  if (inst == nullptr || inst->buffer == nullptr) return 0;
  ClearList(inst, kind.countItem, kind.blockItem);
  uint16_t count = 0;
  if (!ReadCount(printer, kind.countName, &count)) {
    // The writer returns 0 when the model has no such fonts, and also when writing fails; either
    // way the load ends with an empty list and 1.
    if (!write(printer, inst, kFontFlagModel)) return 1;
    // The seeded list is read back from the printer, so the instance holds what was really stored.
    if (!ReadCount(printer, kind.countName, &count)) count = 0;
  }
  // A stored list longer than its count item holds is refused whole (its
  // block is larger than the read).
  count = FontListRowsOf(count);
  DeviceFontRecord* block = nullptr;
  if (count != 0) {
    // Four records take 4 * 68 = 272 bytes. Even the largest count, 0x7FFF, needs only 2,228,156
    // bytes and fits a DWORD.
    const DWORD bytes = static_cast<DWORD>(count) * sizeof(DeviceFontRecord);
    block = static_cast<DeviceFontRecord*>(MemAllocZeroed(bytes));
    if (block != nullptr && PrnReadData(printer, block, bytes, kind.blockName)) {
      // Names are ended before the block is handed over. From then on the slot owns it, and the
      // next ClearList frees it.
      TerminateNames(block, count);
      ItemSetValue(inst, kind.countItem, count);
      SetSlot(inst->buffer, kind.blockItem, block);
      return 1;
    }
  }
  MemFree(block);
  return 0;
}

// Takes the list from the model or from the instance and writes the count, then the block. An
// empty list writes nothing and returns 0, which LoadFontList relies on to recognise a model
// without fonts.
int WriteFontList(HANDLE printer, SettingsInstance* inst, uint32_t flags, const FontListKind& kind) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  const void* block = nullptr;
  uint32_t count = 0;
  void* modelBlock = nullptr;
  if (flags & kFontFlagModel) {
    int32_t n = 0;
    // Kept in a pointer of its own because only the model's block is freed at the end; the
    // instance's block still belongs to its slot.
    modelBlock = kind.model(inst, &n);
    block = modelBlock;
    count = n > 0 ? FontListRowsOf(static_cast<uint32_t>(n)) : 0;
  } else if (inst->buffer != nullptr) {
    block = SlotValue(inst->buffer, kind.blockItem);
    count = FontListRowsOf(static_cast<uint32_t>(ItemGetValue(inst, kind.countItem)) & 0xFFFF);
  }
  int result = 0;
  if (block != nullptr && count != 0) {
    const DWORD bytes = count * static_cast<DWORD>(sizeof(DeviceFontRecord));
    bool unchanged = false;
    if (inst->state->mode == 0 && (flags & kFontFlagChanged) && inst->state->snapshot != nullptr) {
      const void* kept = SlotValue(inst->state->snapshot, kind.blockItem);
      // The counts are compared first, so memcmp with the current list's length stays within the
      // snapshot's block.
      unchanged = kept != nullptr && (ItemGetSnapshotValue(inst, kind.countItem) & 0xFFFF) == count &&
                  std::memcmp(kept, block, bytes) == 0;
    }
    result = 1;
    if (!unchanged) {
      // The block is written only after its count went through, so a failed count leaves the
      // stored block as it was.
      if (!WriteCount(printer, kind.countName, count)) result = 0;
      else if (!PrnWriteData(printer, block, bytes, kind.blockName)) result = 0;
    }
  }
  MemFree(modelBlock);
  return result;
}

}  // namespace

int PrnWriteDeviceFonts(HANDLE printer, SettingsInstance* inst, uint32_t flags) {
  return WriteFontList(printer, inst, flags, kDeviceFonts);
}
int PrnWriteOptionFonts(HANDLE printer, SettingsInstance* inst, uint32_t flags) {
  return WriteFontList(printer, inst, flags, kOptionFonts);
}
// Hands over the matching writer, so a printer without a count is seeded with the same kind of
// list that is then read.
int PrnLoadDeviceFonts(HANDLE printer, SettingsInstance* inst) {
  return LoadFontList(printer, inst, kDeviceFonts, &PrnWriteDeviceFonts);
}
int PrnLoadOptionFonts(HANDLE printer, SettingsInstance* inst) {
  return LoadFontList(printer, inst, kOptionFonts, &PrnWriteOptionFonts);
}

// Copies whole 64-byte fields and adds no terminator. Both target arrays must have room for count
// rows.
void PrnSplitFontPairs(const FontSubstitutionPair* pairs, WCHAR (*faces)[32], WCHAR (*devices)[32], int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    std::memcpy(faces[i], pairs[i].trueType, kNameBytes);
    std::memcpy(devices[i], pairs[i].device, kNameBytes);
  }
}

void PrnJoinFontPairs(FontSubstitutionPair* pairs, const WCHAR (*faces)[32], const WCHAR (*devices)[32],
                      int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    std::memcpy(pairs[i].trueType, faces[i], kNameBytes);
    std::memcpy(pairs[i].device, devices[i], kNameBytes);
  }
}

// Reads both names of each pair into two column arrays and joins them into the table at the end. A
// failed pair does not stop the loop: with pair 2 of 3 unreadable, pairs 1 and 3 are still
// delivered, pair 2 is empty and its error is returned.
DWORD PrnReadFontPairs(HANDLE printer, FontSubstitutionPair* table, int32_t count, uint32_t flags) {
  if (table == nullptr || count < 0) return kErrorNoMemory;
  if (count == 0) return 0;
  auto* faces = static_cast<WCHAR(*)[32]>(MemAllocZeroed(static_cast<size_t>(count) * kNameBytes));
  auto* devices = static_cast<WCHAR(*)[32]>(MemAllocZeroed(static_cast<size_t>(count) * kNameBytes));
  if (faces == nullptr || devices == nullptr) {
    MemFree(faces);
    MemFree(devices);
    return kErrorNoMemory;
  }
  const bool defaults = (flags & kFontFlagDefaults) != 0;
  DWORD error = 0;
  for (int32_t n = 1; n <= count; ++n) {
    WCHAR faceName[32] = {};
    WCHAR deviceName[32] = {};
    // Value names count from 1 and rows from 0: n = 2 reads TTFontTable2 and DevFontTable2 into
    // row 1.
    StrFormatW(faceName, 32, defaults ? u"TTFontDefTable%d" : u"TTFontTable%d", n);
    StrFormatW(deviceName, 32, defaults ? u"DevFontDefTable%d" : u"DevFontTable%d", n);
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD faceError = GetPrinterDataW(printer, faceName, &type, reinterpret_cast<LPBYTE>(faces[n - 1]),
                                            kNameBytes, &needed);
    const DWORD deviceError = GetPrinterDataW(printer, deviceName, &type, reinterpret_cast<LPBYTE>(devices[n - 1]),
                                              kNameBytes, &needed);
    // A pair is blanked as a whole even when one half was read, so no face is left without its
    // device font.
    if (faceError != ERROR_SUCCESS || deviceError != ERROR_SUCCESS) {
      std::memset(faces[n - 1], 0, kNameBytes);
      std::memset(devices[n - 1], 0, kNameBytes);
      error = deviceError != ERROR_SUCCESS ? deviceError : faceError;
    }
    faces[n - 1][31] = 0;
    devices[n - 1][31] = 0;
  }
  PrnJoinFontPairs(table, faces, devices, count);
  MemFree(faces);
  MemFree(devices);
  return error;
}

void PrnSetFontPairWriter(FontPairWriter writer) { g_pairWriter = writer; }

// Goes on after a failed value and reports it at the end. Higher-numbered pairs are not deleted:
// writing 2 pairs over 5 leaves pairs 3 to 5 in printer data, outside the new count.
int PrnWriteFontPairs(HANDLE printer, const FontSubstitutionPair* table, int32_t count, uint32_t flags) {
  // More than 0xFFFF pairs could not be expressed in the two-byte count.
  if (count < 0 || count > 0xFFFF || (count > 0 && table == nullptr)) return 0;
  const bool defaults = (flags & kFontFlagDefaults) != 0;
  int result = 1;
  for (int32_t n = 1; n <= count; ++n) {
    WCHAR faceName[32] = {};
    WCHAR deviceName[32] = {};
    StrFormatW(faceName, 32, defaults ? u"TTFontDefTable%d" : u"TTFontTable%d", n);
    StrFormatW(deviceName, 32, defaults ? u"DevFontDefTable%d" : u"DevFontTable%d", n);
    if (!PrnWriteData(printer, table[n - 1].trueType, kNameBytes, faceName)) result = 0;
    if (!PrnWriteData(printer, table[n - 1].device, kNameBytes, deviceName)) result = 0;
  }
  // For the user table this is LastFontTableNum; FontTableNum, which the loader reads, is written
  // by PrnWriteFontTable.
  if (!WriteCount(printer, defaults ? u"DefFontTableNum" : u"LastFontTableNum", static_cast<uint32_t>(count))) {
    result = 0;
  }
  return result;
}

// Here a stored count of 0 is a valid empty table and gives 1, unlike in the two font lists.
int PrnLoadFontTable(HANDLE printer, SettingsInstance* inst) {
  if (inst == nullptr || inst->buffer == nullptr) return 0;
  ClearList(inst, Item::zdmFontTableNum, kItemFontTable);
  uint16_t count = 0;
  if (!ReadCount(printer, u"FontTableNum", &count)) {
    if (!PrnWriteFontTable(printer, inst, kFontFlagModel)) return 1;
    // The writer returns 1 without storing anything when the model has no table, so a count that
    // still cannot be read means an empty table.
    if (!ReadCount(printer, u"FontTableNum", &count)) return 1;
  }
  count = FontListRowsOf(count);
  if (count == 0) return 1;
  auto* block = static_cast<FontSubstitutionPair*>(MemAllocZeroed(static_cast<size_t>(count) * sizeof(FontSubstitutionPair)));
  if (block == nullptr) return 0;
  // One unreadable pair discards the whole table; the instance keeps the empty state set by
  // ClearList.
  if (PrnReadFontPairs(printer, block, count, 0) != 0) {
    MemFree(block);
    return 0;
  }
  ItemSetValue(inst, Item::zdmFontTableNum, count);
  SetSlot(inst->buffer, kItemFontTable, block);
  return 1;
}

int PrnWriteFontTable(HANDLE printer, SettingsInstance* inst, uint32_t flags) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  const FontSubstitutionPair* table = nullptr;
  uint32_t count = 0;
  void* modelTable = nullptr;
  if (flags & kFontFlagModel) {
    int32_t n = 0;
    modelTable = ModelGetFontSubstitution(inst, &n);
    // A model without a table is not an error, and no count is stored for it.
    if (modelTable == nullptr || n <= 0) {
      MemFree(modelTable);
      return 1;
    }
    table = static_cast<const FontSubstitutionPair*>(modelTable);
    count = FontListRowsOf(static_cast<uint32_t>(n));
  } else if (inst->buffer != nullptr) {
    table = static_cast<const FontSubstitutionPair*>(SlotValue(inst->buffer, kItemFontTable));
    // Without a table the count becomes 0, so the pair writer is not given a null table with rows
    // to write.
    count = table != nullptr ? FontListRowsOf(static_cast<uint32_t>(ItemGetValue(inst, Item::zdmFontTableNum)) & 0xFFFF)
                             : 0;
  }
  int result = 1;
  // The default table is written without comparing it with the snapshot.
  if (flags & kFontFlagDefaults) {
    if (!WriteCount(printer, u"DefFontTableNum", count)) result = 0;
    if (!WritePairs(printer, table, static_cast<int32_t>(count), kFontFlagDefaults)) result = 0;
  } else {
    bool unchanged = false;
    if (inst->state->mode == 0 && (flags & kFontFlagChanged) && inst->state->snapshot != nullptr) {
      const void* kept = SlotValue(inst->state->snapshot, kItemFontTable);
      const uint32_t keptCount = static_cast<uint32_t>(ItemGetSnapshotValue(inst, Item::zdmFontTableNum)) & 0xFFFF;
      // Two empty tables are equal without looking at the pointers. Otherwise both blocks must
      // exist and match, 256 bytes for two pairs.
      unchanged = keptCount == count &&
                  (count == 0 || (kept != nullptr && table != nullptr &&
                                  std::memcmp(kept, table, count * sizeof(FontSubstitutionPair)) == 0));
    }
    if (!unchanged) {
      if (!WriteCount(printer, u"FontTableNum", count)) result = 0;
      if (!WritePairs(printer, table, static_cast<int32_t>(count), 0)) result = 0;
    }
  }
  // Freed only now, because table points into this block while the pairs are written.
  MemFree(modelTable);
  return result;
}

int PrnLoadFontLists(HANDLE printer, SettingsInstance* inst) {
  // The results are stored first; chaining the calls with && would skip the later loads after a
  // failure.
  const int devices = PrnLoadDeviceFonts(printer, inst);
  const int options = PrnLoadOptionFonts(printer, inst);
  const int table = PrnLoadFontTable(printer, inst);
  return devices && options && table ? 1 : 0;
}
