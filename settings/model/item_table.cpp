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

constexpr ItemFastRead FastReadOf(const SettingItemRow& row) {
  ItemFastRead f{static_cast<uint32_t>(row.attributes), static_cast<uint16_t>(row.offset), 0, 0, 0, 0,
                 kItemFastLong};
  if (row.attributes > 0xFFFFFFFFu || row.offset > 0xFFFF) return f;
  for (const ItemPointerSlotRow& slot : kItemPointerSlots) {
    if (slot.itemId == row.id) return f;
  }
  const uint32_t type = ItemAttrType(row.attributes);
  const uint32_t region = ItemAttrRegion(row.attributes);
  f.kind = kItemFastNumber;
  if (region == 0) return f;  // no bytes: mask 0 reads 0
  uint32_t extra = 0;
  uint32_t width = 0;
  switch (type) {
    case kItemTypeInt8: width = 1; f.mask = 0xFF; f.sign = 0x80; break;
    case kItemTypeUInt8: width = 1; f.mask = 0xFF; break;
    case kItemTypeInt16: width = 2; f.mask = 0xFFFF; f.sign = 0x8000; break;
    case kItemTypeUInt16: width = 2; f.mask = 0xFFFF; break;
    case kItemTypeCounter32:
    case kItemTypeUInt32: width = 4; f.mask = 0xFFFFFFFF; break;
    default:
      if (ItemTypeIsBit(type)) {
        extra = (type - kItemTypeBitFirst) / 8;
        width = 1;
        f.shift = static_cast<uint8_t>((type - kItemTypeBitFirst) % 8);
        f.mask = 1;
      } else {
        width = ItemAttrLength(row.attributes);
        f.kind = kItemFastAddress;
      }
  }
  const uint64_t start = row.offset + extra;
  if (start + width > kItemRegionSize[region]) {
    // Outside its region: 0, as the long way reads it.
    f.kind = kItemFastNumber;
    f.mask = 0;
    f.sign = 0;
    f.shift = 0;
    return f;
  }
  uint32_t at = kItemRegionBase[region] + static_cast<uint32_t>(start);
  const uint32_t regionEnd = kItemRegionBase[region] + kItemRegionSize[region];
  if (f.kind == kItemFastNumber && at + 4 > regionEnd) {
    // The word read ends where the item's region ends: a number never reads
    // a byte outside its own region.
    f.shift = static_cast<uint8_t>(f.shift + 8 * (at + 4 - regionEnd));
    at = regionEnd - 4;
  }
  f.at = static_cast<uint16_t>(at);
  return f;
}

constexpr ItemFastReadTable MakeFastReads() {
  ItemFastReadTable t{};
  for (uint32_t i = 0; i < kSettingItemCount; ++i) t.rows[i] = FastReadOf(kSettingItemRows[i]);
  t.rows[kSettingItemCount] = ItemFastRead{0, 0, 0, 0, 0, 0, kItemFastLong};
  return t;
}
static_assert(kSettingsBufferSize <= 0xFFFF);

}  // namespace

constinit const ItemFastReadTable kItemFastReads = MakeFastReads();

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
