// The preset manager 1007 and what its import takes from the last file
// dialog: the chosen path, kept per instance, and the offset of the file
// name in it, one value for the whole process.
#include <atomic>

#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/dialog_services.h"

namespace {

// Two sheets of one process share it: the import reads what the last file
// dialog of either left.
std::atomic<uint16_t> g_lastFileOffset{0};

}  // namespace

WCHAR* DlgLastFilePath(SettingsInstance* instance) {
  static thread_local WCHAR none[kInstPathChars];
  if (instance == nullptr || instance->state == nullptr) {
    none[0] = 0;
    return none;
  }
  return instance->state->lastFilePath;
}

void DlgSetLastFileOffset(uint16_t offset) { g_lastFileOffset.store(offset); }

uint16_t DlgLastFileOffset() { return g_lastFileOffset.load(); }
