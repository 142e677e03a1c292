// The tint-block plug-in's registration and its enablement per printer.
#include "settings/storage/tint_block_plugin.h"

#include <cstring>

#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/paths.h"
#include "settings/storage/plugin_registry.h"
#include "settings/storage/registry_helpers.h"

namespace {

// Identifiers are at most this many characters (kPluginMaxText), plus room
// for a terminator.
constexpr int kIdChars = kPluginMaxText + 2;

// Equal ignoring the case of ASCII letters.
bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The "VederUI" plug-ins of the instance's driver directory, or none.
PluginList* EnumerateTintBlock(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr || PathGetDriverDir(inst) == 0) return nullptr;
  char dir[MAX_PATH] = {};
  StrWideToAnsi(dir, inst->state->driverDir, MAX_PATH);
  const size_t length = std::strlen(dir);
  if (length == 0) return nullptr;
  dir[length - 1] = 0;  // the trailing backslash
  return PluginEnumerate(kTintBlockCategory, dir);
}

// The first entry of the list that the printer's identifiers name, or none.
const PluginEntry* FindEnabled(SettingsInstance* inst, const PluginList* list) {
  if (list == nullptr) return nullptr;
  uint8_t countBytes[4] = {};
  if (!PrnReadData(inst->printer, countBytes, sizeof(countBytes), u"PluginIDCount")) return nullptr;
  uint32_t count = static_cast<uint32_t>(countBytes[0]) | (static_cast<uint32_t>(countBytes[1]) << 8) |
                   (static_cast<uint32_t>(countBytes[2]) << 16) | (static_cast<uint32_t>(countBytes[3]) << 24);
  if (count > kTintBlockMaxIds) count = kTintBlockMaxIds;
  for (uint32_t n = 0; n < count; ++n) {
    WCHAR name[32] = {};
    StrFormatW(name, 32, u"PluginID%d", static_cast<int>(n));
    WCHAR wide[kIdChars] = {};
    // One character fewer than the buffer, so the text stays terminated.
    if (!PrnReadData(inst->printer, wide, (kIdChars - 1) * sizeof(WCHAR), name)) continue;
    char id[2 * kIdChars] = {};
    StrWideToAnsi(id, wide, static_cast<int>(sizeof(id)));
    if (id[0] == 0) continue;
    for (uint32_t i = 0; i < list->count; ++i) {
      const PluginEntry* entry = list->entries[i];
      if (entry != nullptr && entry->id != nullptr && EqualNoCase(entry->id, id)) return entry;
    }
  }
  return nullptr;
}

}  // namespace

int PluginIsTintBlockEnabled(SettingsInstance* inst) {
  PluginList* list = EnumerateTintBlock(inst);
  const int enabled = FindEnabled(inst, list) != nullptr ? 1 : 0;
  PluginFreeList(list);
  return enabled;
}

int PluginGetTintBlockPath(SettingsInstance* inst, char* out, int size) {
  if (out == nullptr || size <= 0) return 0;
  out[0] = 0;
  PluginList* list = EnumerateTintBlock(inst);
  const PluginEntry* entry = FindEnabled(inst, list);
  int found = 0;
  if (entry != nullptr && entry->installPath != nullptr && entry->installPath[0] != 0) {
    const size_t length = std::strlen(entry->installPath);
    if (length < static_cast<size_t>(size)) {
      std::memcpy(out, entry->installPath, length + 1);
      found = 1;
    }
  }
  PluginFreeList(list);
  return found;
}
