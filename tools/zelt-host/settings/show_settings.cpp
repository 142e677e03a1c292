// The host program's view of a settings instance: the sample printer's
// default settings as item names and values, and an outside devmode file
// merged into them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"

namespace {

bool IsText(uint32_t type) { return type == 7 || type == 8 || type == 10 || type == 11; }

}  // namespace

// Prints every named item of the instance's current settings (the first
// public and private items in id order), text items as text.
void HostShowSettings(SettingsInstance* inst, const char* title) {
  std::printf("%s:\n", title);
  int shown = 0;
  for (uint32_t i = 0; i < inst->itemCount; ++i) {
    SettingItem* item = &inst->items[i];
    if (item->id > 722) break;  // the devmode items; work items follow
    const WCHAR* name = ItemKeyName(inst, static_cast<uint32_t>(item->id));
    if (name == nullptr) continue;
    uint32_t type = ItemType(item);
    if (IsText(type)) {
      std::vector<WCHAR> text(ItemLength(item) + 1, 0);
      ItemGetString(inst, item, text.data());
      if (text[0] == 0) continue;
      std::printf("  %-28s \"%s\"\n", HostToUtf8(name).c_str(), HostToUtf8(text.data()).c_str());
    } else {
      uint64_t value = ItemGetValue(inst, static_cast<uint32_t>(item->id));
      if (value == 0) continue;
      std::printf("  %-28s %lld\n", HostToUtf8(name).c_str(), static_cast<long long>(static_cast<int32_t>(value)));
    }
    ++shown;
  }
  std::printf("  (%d items not zero)\n", shown);
}

// Merges the devmode bytes of a host file as an application's devmode.
int HostMergeDevmodeFile(SettingsInstance* inst, const std::string& hostFile) {
  errno = 0;
  std::ifstream in(hostFile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zelt-host: cannot read %s: %s\n", hostFile.c_str(), std::strerror(errno));
    return 0;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int ok = DevmodeMergeIncoming(inst, bytes.data(), bytes.size(), 0x8);
  std::printf("merged %zu devmode bytes from %s: %s\n", bytes.size(), hostFile.c_str(), ok ? "yes" : "refused");
  return ok;
}
