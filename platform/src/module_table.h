// The host's table of loaded modules, shared by the module calls and the
// resource loader.
#pragma once

#include "platform/display.h"
#include "platform/resources.h"
#include "platform/types.h"

// The resource table of a module (null: the main program), or null when the
// module is unknown or exports none; *known tells the two apart.
const ZeltResourceTable* HostModuleResources(HMODULE module, bool* known);

// The row of a module's resource list (`rows`, `count` members of the table,
// the list ending at `end` bytes) with the integer id `name`, or null with
// the last error: ERROR_RESOURCE_DATA_NOT_FOUND for an unknown module,
// ERROR_RESOURCE_NAME_NOT_FOUND for a string name, a table too short to hold
// the list, an implausible count or no such id.
template <class Row>
const Row* HostFindResourceById(HMODULE module, LPCWSTR name, const Row* const ZeltResourceTable::*rows,
                                DWORD ZeltResourceTable::*count, size_t end) {
  bool known = false;
  const ZeltResourceTable* t = HostModuleResources(module, &known);
  if (!known) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  if (!IS_INTRESOURCE(name) || !ZeltResourceTableCovers(t, end) || t->*rows == nullptr || t->*count > 0x10000) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const auto id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
  for (DWORD i = 0; i < t->*count; ++i)
    if ((t->*rows)[i].id == id) return &(t->*rows)[i];
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}
