// The compiled-in table of the 1989 setting items, the per-instance copy of it
// and the lookups by item id, keyword and value map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/types.h"
#include "settings/model/item_read.h"
#include "settings/model/settings_instance.h"

// ---------------------------------------------------------------------------
// Ids, regions and buffer layout

using ItemId = uint16_t;

constexpr uint32_t kSettingItemCount = 1989;
// Ids 1..kItemFirstRangeLast, then kItemSecondRangeFirst upwards, without gaps.
constexpr uint32_t kItemFirstRangeLast = 1555;
constexpr uint32_t kItemSecondRangeFirst = 10001;
constexpr uint32_t kItemSecondRangeLast = 10434;

// Size of a whole settings buffer: the driver devmode followed by the work area.
constexpr uint32_t kSettingsBufferSize = 10076;
// Regions 1 to 3 of a settings buffer (region 0: not stored).
inline constexpr uint32_t kItemRegionSize[4] = {0, 1236, 5264, 3576};
inline constexpr uint32_t kItemRegionBase[4] = {0, 0, 1236, 6500};
// Buffer offsets of the 16-bit words that hold the bases of regions 1, 2, 3.
inline constexpr uint32_t kItemRegionBaseWordOffset[4] = {0, 361, 363, 365};

// Type codes (bits 24-29 of the attributes).
constexpr uint32_t kItemTypeInt8 = 1;       // signed 8-bit, read widened to 32 bits
constexpr uint32_t kItemTypeInt16 = 2;      // signed 16-bit, read widened to 32 bits
constexpr uint32_t kItemTypeCounter32 = 3;  // unsigned 32-bit counter
constexpr uint32_t kItemTypeUInt8 = 4;
constexpr uint32_t kItemTypeUInt16 = 5;
constexpr uint32_t kItemTypeUInt32 = 6;
constexpr uint32_t kItemTypeAnsiTextAlt = 7;  // handled as kItemTypeAnsiText
constexpr uint32_t kItemTypeWideTextAlt = 8;  // handled as kItemTypeWideText
constexpr uint32_t kItemTypeBlockAlt = 9;     // handled as kItemTypeBlock
constexpr uint32_t kItemTypeAnsiText = 10;    // zero-terminated; length includes the terminator
constexpr uint32_t kItemTypeWideText = 11;    // UTF-16, zero-terminated; length in bytes
constexpr uint32_t kItemTypeBlock = 12;       // byte block
constexpr uint32_t kItemTypeBitFirst = 16;    // bit (type - 16) of the word at the offset
constexpr uint32_t kItemTypeBitLast = 47;

// Storage kinds.
constexpr uint32_t kItemStorageNone = 0;     // not persisted
constexpr uint32_t kItemStoragePrinter = 1;  // printer level
constexpr uint32_t kItemStorageIni = 2;      // key of the printer's section in the settings INI

// State bits.
constexpr uint32_t kItemStateWriteMask = 0x03;     // 1 after a write through the item store
constexpr uint32_t kItemStatePreset = 0x04;        // kept in presets and preset setting files
constexpr uint32_t kItemStatePresetMask = 0x0C;
constexpr uint32_t kItemStateQuality = 0x10;       // transferred by quality-set files
constexpr uint32_t kItemStateQualityMask = 0x30;
constexpr uint32_t kItemStateSnapshot = 0x40;      // kept in preset snapshots only
constexpr uint32_t kItemStateSnapshotMask = 0xC0;
// The item's numeric values are 1200-dpi dots, shown in the display unit.
// No row of the static table carries it; only the run time sets it.
constexpr uint32_t kItemStateDots = 0x80000000u;

// Attributes word: bits 0-15 byte length, 24-29 type code, 30-31 region.
constexpr uint64_t ItemMakeAttributes(uint32_t type, uint32_t length, uint32_t region) {
  return (static_cast<uint64_t>(length) & 0xFFFF) | ((static_cast<uint64_t>(type) & 0x3F) << 24) |
         ((static_cast<uint64_t>(region) & 0x3) << 30);
}
constexpr uint32_t ItemAttrLength(uint64_t attributes) { return attributes & 0xFFFF; }
constexpr uint32_t ItemAttrType(uint64_t attributes) { return (attributes >> 24) & 0x3F; }
constexpr uint32_t ItemAttrRegion(uint64_t attributes) { return (attributes >> 30) & 0x3; }
constexpr bool ItemTypeIsBit(uint32_t type) {
  return type >= kItemTypeBitFirst && type <= kItemTypeBitLast;
}

// ---------------------------------------------------------------------------
// Value maps

// One pair of a stored value and the option code that names it. A list ends at
// the first entry whose option code is 0.
struct ValueMapEntry {
  uint32_t storedValue;
  uint16_t optionCode;
  uint16_t reserved;
};
static_assert(sizeof(ValueMapEntry) == 8);

// Option code of a stored value that is valid but has no option.
constexpr uint16_t kValueMapNoOption = 0xFFFF;
// Items whose map carries a second list (after the first terminator), used
// when dmOrientation is 2 (landscape).
constexpr ItemId kItemNupType = 92;
constexpr ItemId kItemDuplexType = 94;
constexpr ItemId kItemOrientation = 7;
constexpr int32_t kOrientationLandscape = 2;

// The value map and key name of one item, made per instance.
struct ItemDefinition {
  const ValueMapEntry* valueMap;
  const WCHAR* keyName;
};

// ---------------------------------------------------------------------------
// Rows

// Static row of the setting item table: eleven 64-bit words.
struct SettingItemRow {
  uint64_t id;
  uint64_t keywordId;   // 0: none
  uint64_t attributes;  // see ItemMakeAttributes
  uint64_t offset;      // inside the region
  uint64_t storageKind;
  const WCHAR* section;    // group of printer-level items, or none
  const WCHAR* valueName;  // value or key name in the settings store, or none
  const ValueMapEntry* valueMap;
  uint64_t unitCode;
  uint64_t stateBits;
  const WCHAR* keyName;  // name in INI files, setting files and printer data, or none
};
static_assert(sizeof(SettingItemRow) == 88);
static_assert(offsetof(SettingItemRow, keyName) == 80);

// One setting item as an instance holds it.
struct SettingItem {
  uint64_t id;
  uint64_t keywordId;
  uint64_t attributes;
  uint64_t offset;
  uint64_t storageKind;
  const WCHAR* section;
  const WCHAR* valueName;
  uint64_t unitCode;
  uint64_t stateBits;
  ItemDefinition* definition;  // the instance's definition of this item
  uint32_t changeMask;         // 0 after creation
};
static_assert(sizeof(SettingItem) == 88);
static_assert(offsetof(SettingItem, definition) == 72);
static_assert(offsetof(SettingItem, changeMask) == 80);

inline uint32_t ItemLength(const SettingItem* item) { return ItemAttrLength(item->attributes); }
inline uint32_t ItemType(const SettingItem* item) { return ItemAttrType(item->attributes); }
inline uint32_t ItemRegion(const SettingItem* item) { return ItemAttrRegion(item->attributes); }

// The static table, in id order.
std::span<const SettingItemRow> SettingItemTableRows();

// ---------------------------------------------------------------------------
// Per-instance copies

// Fills items and definitions (each exactly kSettingItemCount long) from the
// static table: every item points at its own definition, change masks are 0.
// Returns 1, or 0 when a span has the wrong size.
int ItemTableCopyInto(std::span<SettingItem> items, std::span<ItemDefinition> definitions);

// An owned copy of the item table, for an instance or a test.
struct ItemTableCopy {
  std::vector<SettingItem> items;
  std::vector<ItemDefinition> definitions;
};
// Makes the copy; 1, or 0 when memory runs out.
int ItemTableMakeCopy(ItemTableCopy& copy);
// Points the instance's item table at the copy (which must outlive the use)
// and decodes its rows (ItemReadsAttach).
void ItemTableAttach(SettingsInstance& instance, ItemTableCopy& copy);

// ---------------------------------------------------------------------------
// Pointer items

// Items 10005, 10007, 10009 and 10011 hold a pointer to an allocated array
// whose element count is the item before them. The pointers live in four
// 8-byte slots at a fixed buffer offset: region-2 offset 348 (buffer offset
// 1584, a multiple of 8) and the next three. The slot stretch holds no item.
// A slot is meaningful only inside the process that filled it.
struct ItemPointerSlotRow {
  ItemId itemId;
  ItemId countItemId;
};
inline constexpr ItemPointerSlotRow kItemPointerSlots[4] = {
    {10005, 10004}, {10007, 10006}, {10009, 10008}, {10011, 10010}};
constexpr uint32_t kItemPointerSlotOffset = 1584;
constexpr uint32_t kItemPointerSlotSize = 8;

// Slot index 0-3 of a pointer item, or -1.
inline int ItemPointerSlotIndex(uint32_t id) {
  for (int i = 0; i < 4; ++i) {
    if (kItemPointerSlots[i].itemId == id) return i;
  }
  return -1;
}
// Address of slot index in a settings buffer; none for a bad index or buffer.
uint8_t* ItemPointerSlotAddress(uint8_t* buffer, int index);

// ---------------------------------------------------------------------------
// Lookups

// Search of an instance table that is not the dense copy of the static one.
SettingItem* ItemSearch(SettingItem* rows, uint32_t count, uint32_t id);

// The instance's item of that id, by direct indexing; none for an id that is
// not in the table (0, 1556-10000, 10435 and above). Inline: every setting
// read and write starts here.
inline SettingItem* ItemFind(const SettingsInstance* instance, uint32_t id) {
  if (instance == nullptr || instance->items == nullptr || id == 0) return nullptr;
  SettingItem* rows = instance->items;
  const uint32_t count = instance->itemCount;
  // Both id ranges are dense, so the row index follows from the id. Ids
  // between and beyond the ranges are not items.
  uint32_t index;
  if (id <= kItemFirstRangeLast) {
    index = id - 1;
  } else if (id >= kItemSecondRangeFirst && id <= kItemSecondRangeLast) {
    index = id - kItemSecondRangeFirst + kItemFirstRangeLast;
  } else {
    return nullptr;
  }
  if (index < count && rows[index].id == id) return &rows[index];
  return ItemSearch(rows, count, id);
}
// ---------------------------------------------------------------------------
// Decoded reads (item_read.h)

static_assert(kItemReadRows == kSettingItemCount + 1);

// The decode of a row at a row index: without flags (the long way) unless
// the row carries the id of that place; otherwise what ItemReadIn makes of
// the row (a pointer item: the long way; no bytes in the buffer: a word read
// with mask 0).
ItemRead ItemReadOfRow(const SettingItem& row, uint32_t index);
// Decodes the instance's rows (itemCount of them, at most kSettingItemCount)
// into the instance's own decode; the rows after them go the long way, and
// so does every row of an instance without rows.
void ItemReadsAttach(SettingsInstance& instance);
// The instance has no decoded reads any more: every read goes the long way.
void ItemReadsDetach(SettingsInstance& instance);
// After the id, attributes or offset of rows of the decoded table changed in
// place: decodes those rows again (count rows from row; rows outside the
// decoded table are left alone).
void ItemReadsRowsChanged(SettingsInstance* instance, const SettingItem* row, uint32_t count = 1);
// The row's decode, by what the row says now.
inline void ItemReadsRowChanged(SettingsInstance* instance, const SettingItem* row) {
  ItemReadsRowsChanged(instance, row, 1);
}

// The row index of an id of the two dense ranges, else kSettingItemCount.
// Arithmetic only, so that a compiler can compute it once for a loop: an
// index outside its range becomes all ones, and the smallest index wins.
constexpr uint32_t ItemRowIndex(uint32_t id) {
  const uint32_t first = id - 1;
  const uint32_t second = id - kItemSecondRangeFirst;
  const uint32_t outsideFirst = 0u - static_cast<uint32_t>(first >= kItemFirstRangeLast);
  const uint32_t outsideSecond = 0u - static_cast<uint32_t>(second > kItemSecondRangeLast - kItemSecondRangeFirst);
  const uint32_t a = first | outsideFirst;
  const uint32_t b = (second + kItemFirstRangeLast) | outsideSecond;
  const uint32_t index = a < b ? a : b;
  return index < kSettingItemCount ? index : kSettingItemCount;
}
static_assert(ItemRowIndex(0) == kSettingItemCount && ItemRowIndex(1) == 0);
static_assert(ItemRowIndex(kItemFirstRangeLast) == kItemFirstRangeLast - 1);
static_assert(ItemRowIndex(kItemFirstRangeLast + 1) == kSettingItemCount);
static_assert(ItemRowIndex(kItemSecondRangeFirst - 1) == kSettingItemCount);
static_assert(ItemRowIndex(kItemSecondRangeFirst) == kItemFirstRangeLast);
static_assert(ItemRowIndex(kItemSecondRangeLast) == kSettingItemCount - 1);
static_assert(ItemRowIndex(kItemSecondRangeLast + 1) == kSettingItemCount);
static_assert(ItemRowIndex(0xFFFFFFFFu) == kSettingItemCount);

// The first item whose own keyword is keywordId; else the item that the
// keyword row names; none for keyword 0 or when nothing matches.
SettingItem* ItemFindByKeyword(const SettingsInstance* instance, uint32_t keywordId);
// The item's key name, or none.
const WCHAR* ItemKeyName(const SettingsInstance* instance, uint32_t id);

// ---------------------------------------------------------------------------
// Value map lookups

// The list an item uses for a given dmOrientation (the second list of items 92
// and 94 in landscape); none when the item has no map.
const ValueMapEntry* ItemActiveValueMap(const SettingItem* item, int32_t orientation);

// Over one list, stopping at the first entry with option code 0:
// the option code of a stored value (entries with kValueMapNoOption skipped),
// or the value unchanged;
uint64_t ValueMapToCode(const ValueMapEntry* list, uint64_t value);
// the stored value of an option code (compared as 16-bit), or the code unchanged;
uint64_t ValueMapFromCode(const ValueMapEntry* list, uint64_t code);
// 1 when the list maps the value to an option.
int ValueMapHasCode(const ValueMapEntry* list, uint64_t value);

// The same over the item's active list, with dmOrientation read from the
// instance's current buffer (no buffer: portrait). An item without a map
// answers its input unchanged and ItemHasCode answers 0.
uint64_t ItemMapToCode(const SettingsInstance* instance, const SettingItem* item, uint64_t value);
uint64_t ItemMapFromCode(const SettingsInstance* instance, const SettingItem* item, uint64_t code);
int ItemHasCode(const SettingsInstance* instance, const SettingItem* item, uint64_t value);
