// Value map lookups: between the stored value of an item and the option code
// by which the model description and the user interface name it.
#include <cstring>

#include "settings/model/item_names.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"

namespace {

// dmOrientation of the instance's current buffer; 0 when there is none.
int32_t CurrentOrientation(const SettingsInstance* instance) {
  if (instance == nullptr || instance->buffer == nullptr) return 0;
  const SettingItem* item = ItemFind(instance, kItemOrientation);
  if (item == nullptr) return 0;
  const uint32_t region = ItemRegion(item);
  if (region == 0) return 0;
  const uint8_t* buffer = instance->buffer;
  uint16_t base = 0;
  std::memcpy(&base, buffer + kItemRegionBaseWordOffset[region], sizeof(base));
  const uint64_t at = static_cast<uint64_t>(base) + item->offset;
  if (ItemLength(item) != 2 || at + 2 > kSettingsBufferSize) return 0;
  int16_t value = 0;
  std::memcpy(&value, buffer + at, sizeof(value));
  return value;
}

const ValueMapEntry* ActiveList(const SettingsInstance* instance, const SettingItem* item) {
  if (item == nullptr || item->definition == nullptr || item->definition->valueMap == nullptr) {
    return nullptr;
  }
  if (item->id != kItemNupType && item->id != kItemDuplexType) return item->definition->valueMap;
  return ItemActiveValueMap(item, CurrentOrientation(instance));
}

}  // namespace

const ValueMapEntry* ItemActiveValueMap(const SettingItem* item, int32_t orientation) {
  if (item == nullptr || item->definition == nullptr) return nullptr;
  const ValueMapEntry* list = item->definition->valueMap;
  if (list == nullptr) return nullptr;
  if ((item->id == kItemNupType || item->id == kItemDuplexType) &&
      orientation == kOrientationLandscape) {
    while (list->optionCode != 0) ++list;
    ++list;  // the landscape list follows the first terminator
  }
  return list;
}

uint64_t ValueMapToCode(const ValueMapEntry* list, uint64_t value) {
  if (list == nullptr) return value;
  for (; list->optionCode != 0; ++list) {
    if (list->storedValue == value && list->optionCode != kValueMapNoOption) {
      return list->optionCode;
    }
  }
  return value;
}

uint64_t ValueMapFromCode(const ValueMapEntry* list, uint64_t code) {
  if (list == nullptr) return code;
  const uint16_t wanted = static_cast<uint16_t>(code);
  for (; list->optionCode != 0; ++list) {
    if (list->optionCode == wanted) return list->storedValue;
  }
  return code;
}

int ValueMapHasCode(const ValueMapEntry* list, uint64_t value) {
  if (list == nullptr) return 0;
  for (; list->optionCode != 0; ++list) {
    if (list->storedValue == value && list->optionCode != kValueMapNoOption) return 1;
  }
  return 0;
}

uint64_t ItemMapToCode(const SettingsInstance* instance, const SettingItem* item, uint64_t value) {
  const ValueMapEntry* list = ActiveList(instance, item);
  const uint64_t code = ValueMapToCode(list, value);
  if (list == nullptr || item->id != Item::dmDefaultSource) return code;
  // The bin value 4 is the paper-feed tray on one model and the
  // multi-purpose tray on another: a value two options share names the
  // one the model's paper-source feature offers (the first when it offers
  // neither).
  const uint8_t* feature = ModelFindFeature(Item::dmDefaultSource, instance);
  if (feature == nullptr || ModelFindOption(feature, static_cast<uint16_t>(code)) != nullptr) return code;
  for (const ValueMapEntry* e = list; e->optionCode != 0; ++e) {
    if (e->storedValue == value && e->optionCode != kValueMapNoOption && ModelFindOption(feature, e->optionCode)) {
      return e->optionCode;
    }
  }
  return code;
}

uint64_t ItemMapFromCode(const SettingsInstance* instance, const SettingItem* item,
                         uint64_t code) {
  return ValueMapFromCode(ActiveList(instance, item), code);
}

int ItemHasCode(const SettingsInstance* instance, const SettingItem* item, uint64_t value) {
  return ValueMapHasCode(ActiveList(instance, item), value);
}
