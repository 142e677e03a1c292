// The host program's device query: runs a full query of the sample printer
// against the stand-in bidirectional library and prints the printer-level
// items it changed and where the results were stored.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_query.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"

namespace {

// A sample device when the host root has none.
void EnsureDeviceFile(SettingsInstance* inst) {
  const char* file = "C:\\zeltlink.ini";
  char probe[8] = {};
  if (GetPrivateProfileStringA("Device", "Model", "", probe, sizeof probe, file) != 0) return;
  const char* rows[][2] = {{"Model", "ZELT Sample Device"}, {"Trays", "3,4,5,2"},   {"Papers", "9,8,5,0"},
                           {"Media", "1,6,3,0"},             {"TrayFlags", "0x4,0x1,0x8,0"},
                           {"Options", "3,300"},             {"Memory", "524288"},  {"SystemVersion", "SYS 1.20"},
                           {"MemoryType", "2"},              {"EmulationVersion", "ZPL 3.1"}};
  for (auto& row : rows) WritePrivateProfileStringA("Device", row[0], row[1], file);
  // The driver lists the device's model.
  std::u16string info(PathGetModelInfoIni(inst));
  std::u16string section(IniGetDriverSection(inst));
  WCHAR models[40] = {};
  GetPrivateProfileStringW(section.c_str(), u"Models", u"", models, 40, info.c_str());
  if (models[0] == 0) WritePrivateProfileStringW(section.c_str(), u"Models", u"ZELT Sample Device", info.c_str());
}

std::string Value(SettingsInstance* inst, SettingItem* item) {
  const uint32_t type = ItemType(item);
  if (type == kItemTypeAnsiText || type == kItemTypeAnsiTextAlt) {
    const char* p = reinterpret_cast<const char*>(ItemReadCurrent(inst, item));
    return p != nullptr ? "\"" + std::string(p, strnlen(p, ItemLength(item))) + "\"" : "\"\"";
  }
  return std::to_string(static_cast<int64_t>(ItemReadCurrent(inst, item)));
}

}  // namespace

// 0 after a successful query.
int HostShowDeviceQuery(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 1;
  EnsureDeviceFile(inst);
  std::vector<uint8_t> buffer(kSettingsBufferSize, 0);
  uint8_t* kept = inst->buffer;
  inst->buffer = buffer.data();
  std::vector<uint8_t> before = buffer;
  int ok = BidiQueryFull(inst);
  std::printf("device query: %s\n", ok ? "done" : "failed");
  std::vector<uint8_t> copy = buffer;
  for (uint32_t i = 0; i < inst->itemCount; ++i) {
    SettingItem* item = &inst->items[i];
    if (item->id < kItemSecondRangeFirst) continue;
    inst->buffer = before.data();
    std::string old = Value(inst, item);
    inst->buffer = copy.data();
    std::string now = Value(inst, item);
    if (old != now) {
      const WCHAR* name = ItemKeyName(inst, static_cast<uint32_t>(item->id));
      std::printf("  %-28s %s -> %s\n", name != nullptr ? HostToUtf8(name).c_str() : "?", old.c_str(), now.c_str());
    }
  }
  inst->buffer = buffer.data();
  std::printf("  %-28s %u\n", "device answers in force", PrivGetBiDirect(buffer.data()));
  std::printf("  %-28s 0x%02X\n", "summary byte", InstGetBidiFunc(inst));
  std::printf("  %-28s %s\n", "results INI section", BidiIniHasFlag(inst) ? "written" : "none");
  inst->buffer = kept;
  return ok ? 0 : 1;
}
