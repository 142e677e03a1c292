// Bitmaps of the user interface: by id from the module that the id's range
// names (the bitmap resource DLL or the user-interface resource DLL), by
// name from the bitmap resource DLL, and from .bmp files the user chooses.
#pragma once

#include <cstdint>
#include <span>

#include "platform/display.h"
#include "platform/types.h"

struct SettingsInstance;

// One row of the bitmap ranges: ids first..last come from module
// kBitmapModuleBitmaps (the bitmap resource DLL) or kBitmapModuleUi (the
// user-interface resource DLL).
struct BitmapRange {
  uint32_t first;
  uint32_t last;
  uint32_t module;
};
static_assert(sizeof(BitmapRange) == 12);

constexpr uint32_t kBitmapModuleUi = 0;
constexpr uint32_t kBitmapModuleBitmaps = 1;

// The 12 rows in scan order, then the end row (first id 0).
std::span<const BitmapRange> BitmapRangeTable();

// The bitmap resource DLL of the instance, loaded on first use into its
// second module handle (freed with its resource DLL); null when it cannot be
// loaded (tried again on the next request).
HMODULE BitmapResourceModule(SettingsInstance* inst);
// The module that serves a bitmap id: the first range holding the id whose
// module can be loaded; null when none. *kind (when given) := that range's
// module kind.
HMODULE BitmapModuleForId(SettingsInstance* inst, uint32_t id, uint32_t* kind);
// LoadBitmapW of the id from BitmapModuleForId; null without one.
HBITMAP LoadBitmapById(SettingsInstance* inst, uint32_t id);
// LoadBitmapW by name from the bitmap resource DLL; null without it.
HBITMAP LoadNamedBitmap(SettingsInstance* inst, const WCHAR* name);
// The loaded resource data (a packed DIB) of the id from the same module;
// null when none.
HGLOBAL LoadBitmapResourceData(SettingsInstance* inst, uint32_t id);

// Reads count bytes of the open file into the block, in pieces of at most
// 16384 bytes; returns the bytes read (less at the end of the file or on a
// read error).
DWORD FileReadChunked(HANDLE file, HGLOBAL block, DWORD count);
// A device-dependent bitmap of the display made from an uncompressed .bmp
// file with a 40-byte info header, the colour table of its bit count and the
// pixel rows right after it. Refused (null, *width and *height 0, the file
// closed): another header, a bit count other than 1, 4, 8, 16, 24 or 32, a
// width or height outside 1..32767, a colour table or pixel rows that the
// file does not hold.
HBITMAP LoadBitmapFile(const WCHAR* path, int* width, int* height);
