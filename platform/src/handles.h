// Kernel handles of the host layer: every object that CloseHandle closes
// (files, mappings, mutexes, tokens, find handles ...) derives from
// HostObject and is reached through the process-wide handle table.
#pragma once

#include <memory>

#include "platform/types.h"

struct HostObject {
  virtual ~HostObject() = default;
};

// Registers an object and returns its new handle (never null or -1).
HANDLE HostHandleInsert(std::shared_ptr<HostObject> object);
// The object of a handle, or null for an unknown or closed handle.
std::shared_ptr<HostObject> HostHandleGet(HANDLE handle);
template <class T>
std::shared_ptr<T> HostHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(HostHandleGet(handle));
}
// Removes a handle; false when it is unknown.
bool HostHandleRemove(HANDLE handle);
