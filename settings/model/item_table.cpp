// The static setting item table, its per-instance copy and the item lookups.
#include "settings/model/item_table.h"

#include <cstring>
#include <new>

#include "settings/model/keyword_table.h"
#include "settings/model/settings_instance.h"

namespace {

// One array per value map, named by item id. A map with a landscape list has
// a terminator between its two lists.
#define ZELT_VALUE_MAP_BEGIN(id) constexpr ValueMapEntry kValueMap##id[] = {
#define ZELT_VALUE_MAP_ENTRY(stored, code) {stored, code, 0},
#define ZELT_VALUE_MAP_NO_OPTION(stored) {stored, kValueMapNoOption, 0},
#define ZELT_VALUE_MAP_SECOND_LIST() {0, 0, 0},
#define ZELT_VALUE_MAP_END() {0, 0, 0}};
#include "settings/model/value_maps.def"
#undef ZELT_VALUE_MAP_BEGIN
#undef ZELT_VALUE_MAP_ENTRY
#undef ZELT_VALUE_MAP_NO_OPTION
#undef ZELT_VALUE_MAP_SECOND_LIST
#undef ZELT_VALUE_MAP_END

constexpr SettingItemRow kSettingItemRows[] = {
#define ZELT_MAP(id) kValueMap##id
#define ZELT_NO_MAP nullptr
#define ZELT_ITEM(id, keywordId, type, length, region, offset, storage, section, valueName, \
                  valueMap, unit, state, keyName)                                         \
  {id, keywordId, ItemMakeAttributes(type, length, region), offset, storage, section,     \
   valueName, valueMap, unit, state, keyName},
#include "settings/model/items.def"
#undef ZELT_ITEM
#undef ZELT_MAP
#undef ZELT_NO_MAP
};
static_assert(std::size(kSettingItemRows) == kSettingItemCount);

// Index of the first row whose id does not follow its predecessor's: where
// the second id range starts.
constexpr uint32_t FirstRangeBreak() {
  for (uint32_t i = 1; i < std::size(kSettingItemRows); ++i) {
    if (kSettingItemRows[i].id != kSettingItemRows[i - 1].id + 1) return i;
  }
  return static_cast<uint32_t>(std::size(kSettingItemRows));
}
constexpr uint32_t kFirstRangeBreak = FirstRangeBreak();
static_assert(kFirstRangeBreak == kItemFirstRangeLast);
static_assert(kSettingItemRows[kFirstRangeBreak].id == kItemSecondRangeFirst);
static_assert(kSettingItemRows[kSettingItemCount - 1].id == kItemSecondRangeLast);

constexpr bool RowsAscending() {
  for (uint32_t i = 1; i < std::size(kSettingItemRows); ++i) {
    if (kSettingItemRows[i].id <= kSettingItemRows[i - 1].id) return false;
  }
  return true;
}
static_assert(RowsAscending());

// The id of the row at a row index of the dense table.
constexpr uint32_t IdOfRowIndex(uint32_t index) {
  return index < kItemFirstRangeLast ? index + 1 : index - kItemFirstRangeLast + kItemSecondRangeFirst;
}
static_assert(IdOfRowIndex(0) == 1 && IdOfRowIndex(kItemFirstRangeLast) == kItemSecondRangeFirst);
static_assert(IdOfRowIndex(kSettingItemCount - 1) == kItemSecondRangeLast);
static_assert(kSettingsBufferSize <= 0xFFFF);

}  // namespace

// The same checks as ItemReadIn and ItemCheckedAddress, worked out once: a
// read that the row would answer with 0 becomes a word read with mask 0.
ItemRead ItemReadOfRow(const SettingItem& row, uint32_t index) {
  const ItemRead longWay{0, 0, 0, 0};
  if (index >= kSettingItemCount || row.id != IdOfRowIndex(index)) return longWay;
  if (ItemPointerSlotIndex(static_cast<uint32_t>(row.id)) >= 0) return longWay;
  const ItemRead zero{kItemReadWord, 0, 0, 0};
  const uint32_t type = ItemType(&row);
  const uint32_t region = ItemRegion(&row);
  if (region == 0) return zero;
  uint32_t extra = 0;
  uint32_t bytes = 0;
  uint32_t shift = 0;
  uint32_t mask = 0xFFFFFFFFu;
  switch (type) {
    case kItemTypeInt8: bytes = 1; break;
    case kItemTypeUInt8: bytes = 1; mask = 0xFF; break;
    case kItemTypeInt16: bytes = 2; break;
    case kItemTypeUInt16: bytes = 2; mask = 0xFFFF; break;
    case kItemTypeCounter32:
    case kItemTypeUInt32: bytes = 4; break;
    default:
      if (ItemTypeIsBit(type)) {
        extra = (type - kItemTypeBitFirst) / 8;
        shift = (type - kItemTypeBitFirst) % 8;
        bytes = 1;
        mask = 1;
      } else {
        bytes = ItemLength(&row);
        mask = 0;
      }
  }
  const uint64_t start = row.offset + extra;
  if (start + bytes > kItemRegionSize[region]) return zero;
  const uint32_t at = kItemRegionBase[region] + static_cast<uint32_t>(start);
  if (mask == 0) return ItemRead{kItemReadAddress, 0, static_cast<uint16_t>(at), 0};
  // The word that ends with the item's last byte holds the item in its top
  // bytes: the shift drops the bytes before it and widens the sign, the mask
  // keeps what the type has. The word never reaches past the item's region;
  // for a number in the buffer's first three bytes it would start before the
  // buffer, and such a number goes the long way.
  if (at + bytes < 4) return longWay;
  shift += 32 - 8 * bytes;
  return ItemRead{static_cast<uint8_t>(kItemReadWord | shift), 0, static_cast<uint16_t>(at + bytes - 4), mask};
}

void ItemReadsAttach(SettingsInstance& instance) {
  SettingItem* rows = instance.items;
  instance.items.Drop();
  if (rows == nullptr) return;
  const uint32_t count = instance.itemCount < kSettingItemCount ? instance.itemCount : kSettingItemCount;
  ItemRead* reads = instance.items.Decode();
  for (uint32_t i = 0; i < count; ++i) reads[i] = ItemReadOfRow(rows[i], i);
}

void ItemReadsDetach(SettingsInstance& instance) { instance.items.Drop(); }

void ItemReadsRowsChanged(SettingsInstance* instance, const SettingItem* row, uint32_t count) {
  if (instance == nullptr || row == nullptr || instance->items == nullptr || !instance->items.decoded()) return;
  // Compared as addresses: a row of another table is none of these.
  const auto first = reinterpret_cast<uintptr_t>(instance->items.get());
  const auto at = reinterpret_cast<uintptr_t>(row);
  if (at < first || (at - first) % sizeof(SettingItem) != 0) return;
  const uint32_t decoded = instance->itemCount < kSettingItemCount ? instance->itemCount : kSettingItemCount;
  ItemRead* reads = instance->items.Decode();
  for (uint64_t index = (at - first) / sizeof(SettingItem); count > 0 && index < decoded; ++index, --count)
    reads[index] = ItemReadOfRow(instance->items[index], static_cast<uint32_t>(index));
}

// Search of a table that is not dense: the first and the last row, a binary
// search over the row indexes, then a scan from the last row down.
SettingItem* ItemSearch(SettingItem* rows, uint32_t count, uint32_t id) {
  if (count == 0) return nullptr;
  if (rows[0].id == id) return &rows[0];
  if (rows[count - 1].id == id) return &rows[count - 1];
  uint32_t low = 0;
  uint32_t high = count - 1;
  while (low <= high) {
    const uint32_t middle = (low + high) / 2;
    if (rows[middle].id == id) return &rows[middle];
    if (rows[middle].id < id) {
      low = middle + 1;
    } else {
      if (middle == 0) break;
      high = middle - 1;
    }
  }
  for (uint32_t i = count; i-- > 0;) {
    if (rows[i].id == id) return &rows[i];
  }
  return nullptr;
}

std::span<const SettingItemRow> SettingItemTableRows() { return kSettingItemRows; }

int ItemTableCopyInto(std::span<SettingItem> items, std::span<ItemDefinition> definitions) {
  if (items.size() != kSettingItemCount || definitions.size() != kSettingItemCount) return 0;
  for (uint32_t i = 0; i < kSettingItemCount; ++i) {
    const SettingItemRow& row = kSettingItemRows[i];
    definitions[i] = ItemDefinition{row.valueMap, row.keyName};
    items[i] = SettingItem{row.id,        row.keywordId, row.attributes, row.offset,
                           row.storageKind, row.section, row.valueName,  row.unitCode,
                           row.stateBits, &definitions[i], 0};
  }
  return 1;
}

int ItemTableMakeCopy(ItemTableCopy& copy) {
  try {
    copy.items.assign(kSettingItemCount, SettingItem{});
    copy.definitions.assign(kSettingItemCount, ItemDefinition{});
  } catch (const std::bad_alloc&) {
    copy.items.clear();
    copy.definitions.clear();
    return 0;
  }
  return ItemTableCopyInto(copy.items, copy.definitions);
}

void ItemTableAttach(SettingsInstance& instance, ItemTableCopy& copy) {
  instance.items = copy.items.data();
  instance.itemCount = static_cast<uint32_t>(copy.items.size());
  ItemReadsAttach(instance);
}

uint8_t* ItemPointerSlotAddress(uint8_t* buffer, int index) {
  if (buffer == nullptr || index < 0 || index > 3) return nullptr;
  return buffer + kItemPointerSlotOffset + static_cast<uint32_t>(index) * kItemPointerSlotSize;
}

SettingItem* ItemFindByKeyword(const SettingsInstance* instance, uint32_t keywordId) {
  if (instance == nullptr || instance->items == nullptr || keywordId == 0) return nullptr;
  for (uint32_t i = 0; i < instance->itemCount; ++i) {
    if (instance->items[i].keywordId == keywordId) return &instance->items[i];
  }
  if (keywordId > 0xFFFF) return nullptr;
  const KeywordEntry* keyword = KeywordFindById(static_cast<uint16_t>(keywordId));
  if (keyword == nullptr || keyword->itemId == 0) return nullptr;
  return ItemFind(instance, keyword->itemId);
}

const WCHAR* ItemKeyName(const SettingsInstance* instance, uint32_t id) {
  const SettingItem* item = ItemFind(instance, id);
  if (item == nullptr || item->definition == nullptr) return nullptr;
  return item->definition->keyName;
}
