// Consuming the batch install's one-time mark at instance creation.
#include "settings/storage/install_mark.h"

#include "settings/model/instance_state.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/plugin_client.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"

namespace {

constexpr int32_t kMarkAbsent = 0x7FFF;

// The printer's section of the batch-install INI; 0 when either is unknown.
int MarkPlace(SettingsInstance* inst, WCHAR (&ini)[MAX_PATH], const WCHAR** section) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  PathBuildBatchInstallIni(ini, MAX_PATH);
  *section = IniGetPrinterSection(inst);
  return ini[0] != 0 && ini[1] == u':' && *section != nullptr && (*section)[0] != 0 ? 1 : 0;
}

// A job code kept in printer data under the item's key name; 1 when read.
int ReadJobCode(SettingsInstance* inst, uint32_t id) {
  SettingItem* item = ItemFind(inst, id);
  const WCHAR* key = item != nullptr ? ItemKeyName(inst, id) : nullptr;
  if (key == nullptr || key[0] == 0) return 0;
  const WCHAR* valueName = item->valueName;
  item->valueName = key;
  const int read = PrnReadItem(inst->printer, inst, item, 0, nullptr);
  item->valueName = valueName;
  return read;
}

}  // namespace

WCHAR* PathBuildBatchInstallIni(WCHAR* buffer, int size) {
  if (buffer == nullptr || size <= 0) return buffer;
  buffer[0] = 0;
  return PathBuildSystemFile(buffer, size, kBatchInstallIniName);
}

int InstallMarkIsSet(SettingsInstance* inst) {
  WCHAR ini[MAX_PATH] = {};
  const WCHAR* section = nullptr;
  if (!MarkPlace(inst, ini, &section)) return 0;
  const int32_t mark = static_cast<int32_t>(IniReadInt(section, u"DrvInstSet", kMarkAbsent, ini));
  return mark != kMarkAbsent && mark != 0 ? 1 : 0;
}

int InstallConsumeMark(SettingsInstance* inst) {
  if (!InstallMarkIsSet(inst)) return 0;
  // The job codes of the mask are handed on whether or not printer data
  // held them (a missing value leaves the item as it is); the user code
  // only when it could be read.
  uint32_t mask = kInstallMarkJobMask;
  const JobItemRow* rows = PluginJobItemTable();
  for (int r = 0; r < kJobItemRows; ++r) {
    const uint32_t id = PluginJobSettingItem(rows[r].jobItem);
    if (id == 0) continue;
    if ((rows[r].maskBit & kInstallMarkJobMask) != 0) {
      ReadJobCode(inst, id);
    } else if (rows[r].maskBit == kJobMaskUserCode && ReadJobCode(inst, id)) {
      mask |= kJobMaskUserCode;
    }
  }
  PluginExportJobItems(inst, mask);
  WCHAR ini[MAX_PATH] = {};
  const WCHAR* section = nullptr;
  if (MarkPlace(inst, ini, &section)) IniWriteInt(ini, section, 0, u"DrvInstSet");
  return 1;
}
