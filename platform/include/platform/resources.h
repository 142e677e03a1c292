// Resources of our own modules. A resource module is a shared library that
// exports `ZeltGetResources`, returning a table that lives as long as the
// module; LoadStringW and, later, the dialog and bitmap loaders read it.
#pragma once

#include "platform/types.h"

// One string of a string table. `length` counts the characters of `text`
// (which need not be terminated); ZELT_STRING fills it from a literal.
struct ZeltStringResource {
  UINT id;
  UINT length;
  const WCHAR* text;
};
static_assert(sizeof(ZeltStringResource) == 16);

#define ZELT_STRING(id, literal) \
  ZeltStringResource { (id), static_cast<UINT>(sizeof(literal) / sizeof(WCHAR) - 1), (literal) }

constexpr DWORD ZELT_RESOURCE_TABLE_VERSION = 1;

// `size` is sizeof(ZeltResourceTable) as the module was built: readers use
// only the fields it covers, so dialog templates and bitmaps can be added at
// the end later without breaking modules built before.
struct ZeltResourceTable {
  DWORD size;
  DWORD version;
  DWORD stringCount;
  DWORD reserved;
  const ZeltStringResource* strings;
};
static_assert(sizeof(ZeltResourceTable) == 24);
static_assert(offsetof(ZeltResourceTable, strings) == 16);

using ZeltGetResourcesFn = const ZeltResourceTable* (*)();
#define ZELT_RESOURCE_EXPORT "ZeltGetResources"

extern "C" {
// Copies at most cchBufferMax - 1 characters and a terminator and returns
// the count; with cchBufferMax 0, lpBuffer receives a read-only pointer to
// the string and the result is its length. 0 and
// ERROR_RESOURCE_NAME_NOT_FOUND when the module has no such string.
ZELT_PLATFORM_API int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
}
