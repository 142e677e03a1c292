#include "tools/zelt-host/common/show_bidi.h"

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
#include "tools/zelt-host/common/sample_root.h"

namespace {

std::string Value(SettingsInstance* inst, SettingItem* item) {
  const uint32_t type = ItemType(item);
  if (type == kItemTypeAnsiText || type == kItemTypeAnsiTextAlt) {
    const char* p = reinterpret_cast<const char*>(ItemReadCurrent(inst, item));
    return p != nullptr ? "\"" + std::string(p, strnlen(p, ItemLength(item))) + "\"" : "\"\"";
  }
  return std::to_string(static_cast<int64_t>(ItemReadCurrent(inst, item)));
}

}  // namespace

int HostShowDeviceQuery(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 1;
  HostEnsureSampleDevice(inst);
  // The query runs on a copy of the instance's settings, so that what it
  // changes can be listed; the results it stores carry the instance's own
  // header values (language, operating system), which later loads check.
  std::vector<uint8_t> buffer(kSettingsBufferSize, 0);
  uint8_t* kept = inst->buffer;
  if (kept != nullptr) std::memcpy(buffer.data(), kept, buffer.size());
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
