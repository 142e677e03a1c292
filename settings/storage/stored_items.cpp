// Setting items read from the printer's INI files and saved to its printer
// data as a group.
#include "settings/storage/stored_items.h"

#include "platform/types.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"

namespace {

constexpr int kItemClassWorking = 3;
constexpr uint32_t kSaveModuleItems = 2;

// Tests the text before path[1], so an empty path is not read past its end. "C:\x" passes; a
// network path or a relative one does not.
bool HasDrive(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }

// The key under which an item stands in an INI section: its value name, or
// its key name when the table gives none.
const WCHAR* IniKeyOf(const SettingsInstance* instance, const SettingItem* item) {
  // No item gives no key, which ItemLoadChapterLimits turns into the value 0.
  if (item == nullptr) return nullptr;
  if (item->valueName != nullptr && item->valueName[0] != 0) return item->valueName;
  return ItemKeyName(instance, static_cast<uint32_t>(item->id));
}

}  // namespace

void ItemLoadDriverId(SettingsInstance* instance) {
  if (instance == nullptr) return;
  uint32_t id = 0;
  const WCHAR* ini = PathGetModelInfoIni(instance);
  if (HasDrive(ini)) {
    const WCHAR* section = IniGetDriverSection(instance);
    if (section != nullptr && section[0] != 0) id = IniReadInt(section, u"DriverID", 0, ini);
  }
  // Written on every path, so an id from an earlier load does not survive a missing INI or
  // section.
  ItemSetValue(instance, Item::zdmDriverID, id);
}

void ItemLoadChapterLimits(SettingsInstance* instance) {
  if (instance == nullptr) return;
  const WCHAR* ini = PathGetSettingsIni(instance);
  const WCHAR* section = IniGetPrinterSection(instance);
  const bool known = ini != nullptr && ini[0] != 0 && section != nullptr && section[0] != 0;
  // Both items are always written, with 0 standing for anything unknown, so no old limit stays in
  // force.
  for (uint32_t id : {Item::wdmChapterMax, Item::wdmChapterTrayMax}) {
    SettingItem* item = ItemFind(instance, id);
    const WCHAR* key = IniKeyOf(instance, item);
    uint32_t value = known && key != nullptr ? IniReadInt(section, key, 0, ini) : 0;
    // Applies to wdmChapterMax alone: a stored 600 becomes 511, while wdmChapterTrayMax is taken
    // as read.
    if (id == Item::wdmChapterMax && value > kChapterListMax) value = kChapterListMax;
    ItemWriteCurrent(instance, item, value);
  }
}

int ItemSaveLockItems(SettingsInstance* instance) {
  if (instance == nullptr) return 0;
  // Hands on the result of PrnSaveItems, so a caller can tell a failed save from a made one.
  return PrnSaveItems(instance->printer, instance, kItemClassWorking, kSaveModuleItems);
}
