/*
 * Maps handle values to shared objects, with one mutex guarding both the map and the counter that
 * yields new values in steps of 4. Lookups return a shared_ptr of their own, so an object closed
 * during use lives until that user drops it.
 */
#include "handles.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_map<uintptr_t, std::shared_ptr<HostObject>>& Table() {
  static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<HostObject>>();
  return *table;
}

uintptr_t g_next = 0x100;

}  // namespace

HANDLE HostHandleInsert(std::shared_ptr<HostObject> object) {
  std::lock_guard<std::mutex> hold(TableLock());
  uintptr_t value = g_next;
  g_next += 4;
  Table()[value] = std::move(object);
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HostObject> HostHandleGet(HANDLE handle) {
  std::lock_guard<std::mutex> hold(TableLock());
  auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
  return it == Table().end() ? nullptr : it->second;
}

bool HostHandleRemove(HANDLE handle) {
  // Declared outside the locked block so that a destructor triggered here runs after the mutex is
  // released; one that closed another handle would otherwise lock it twice.
  std::shared_ptr<HostObject> victim;
  {
    std::lock_guard<std::mutex> hold(TableLock());
    auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    if (it == Table().end()) return false;
    victim = std::move(it->second);
    Table().erase(it);
  }
  return true;  // the object goes when its last user lets go of it
}

extern "C" ZELT_PLATFORM_API BOOL CloseHandle(HANDLE handle) {
  if (!HostHandleRemove(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
