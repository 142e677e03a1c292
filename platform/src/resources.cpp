// String resources of our own modules (see platform/resources.h).
#include "platform/resources.h"

#include <cstring>

#include "module_table.h"
#include "platform/host.h"

extern "C" int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  DWORD err;
  if (HostFaultHit("LoadStringW", &err)) {
    SetLastError(err);
    return 0;
  }
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool known = false;
  const ZeltResourceTable* table = HostModuleResources(hInstance, &known);
  if (!known) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  const ZeltStringResource* found = nullptr;
  if (table) {
    for (DWORD i = 0; i < table->stringCount; ++i) {
      const ZeltStringResource& s = table->strings[i];
      if (s.id == uID && s.text && s.length > 0) {
        found = &s;
        break;
      }
    }
  }
  if (!found) {
    // Windows keeps no empty strings: a missing id and an empty one read alike.
    if (cchBufferMax > 0) lpBuffer[0] = 0;
    SetLastError(table ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  // A string table entry holds at most 65535 characters.
  UINT length = found->length > 0xFFFF ? 0xFFFF : found->length;
  if (cchBufferMax == 0) {
    const WCHAR* text = found->text;
    std::memcpy(lpBuffer, &text, sizeof text);
    return static_cast<int>(length);
  }
  UINT copy = length < static_cast<UINT>(cchBufferMax) ? length : static_cast<UINT>(cchBufferMax - 1);
  std::memcpy(lpBuffer, found->text, copy * sizeof(WCHAR));
  lpBuffer[copy] = 0;
  return static_cast<int>(copy);
}
