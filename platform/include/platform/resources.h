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

// A bitmap: a packed DIB (header, colour table, pixel data) of `size`
// bytes, found by id or, when `name` is set, by that name.
struct ZeltBitmapResource {
  UINT id;
  UINT size;
  const WCHAR* name;
  const BYTE* data;
};
static_assert(sizeof(ZeltBitmapResource) == 24);

// An icon or cursor: width x height pixels 0xAARRGGBB, top row first, and
// the hot spot (cursors).
struct ZeltIconResource {
  UINT id;
  UINT width;
  UINT height;
  LONG hotX;
  LONG hotY;
  UINT reserved;
  const DWORD* argb;
};
static_assert(sizeof(ZeltIconResource) == 32);

// One control of a dialog template. The rectangle is in dialog units;
// `className` is a class name ("BUTTON", "EDIT" ...) and `text` may be
// null. A text that starts with 0xFFFF names a resource by the id in its
// second character (SS_BITMAP statics).
struct ZeltDialogItemResource {
  UINT id;
  DWORD style;
  DWORD exStyle;
  SHORT x;
  SHORT y;
  SHORT cx;
  SHORT cy;
  UINT reserved;
  const WCHAR* className;
  const WCHAR* text;
};
static_assert(sizeof(ZeltDialogItemResource) == 40);
static_assert(offsetof(ZeltDialogItemResource, className) == 24);

// A dialog template: styles, caption, font (with DS_SETFONT), the
// rectangle in dialog units and the controls in creation (tab) order.
struct ZeltDialogResource {
  UINT id;
  DWORD style;
  DWORD exStyle;
  SHORT x;
  SHORT y;
  SHORT cx;
  SHORT cy;
  WORD pointSize;
  WORD itemCount;
  const WCHAR* caption;
  const WCHAR* fontFace;
  const ZeltDialogItemResource* items;
};
static_assert(sizeof(ZeltDialogResource) == 48);
static_assert(offsetof(ZeltDialogResource, caption) == 24);
static_assert(offsetof(ZeltDialogResource, items) == 40);

// One item of a menu template: a command (id, text), a separator
// (MF_SEPARATOR) or, with `items`, a sub-menu of itemCount items (MF_POPUP
// is implied). `flags` may hold MF_GRAYED, MF_DISABLED and MF_CHECKED.
struct ZeltMenuItemResource {
  UINT id;
  UINT flags;
  const WCHAR* text;
  UINT itemCount;
  UINT reserved;
  const ZeltMenuItemResource* items;
};
static_assert(sizeof(ZeltMenuItemResource) == 32);

// A menu template: its top-level items (the bar of a menu, whose sub-menus
// are the popups TrackPopupMenu shows).
struct ZeltMenuResource {
  UINT id;
  UINT itemCount;
  const ZeltMenuItemResource* items;
};
static_assert(sizeof(ZeltMenuResource) == 16);

constexpr DWORD ZELT_RESOURCE_TABLE_VERSION = 1;

// `size` is sizeof(ZeltResourceTable) as the module was built: readers use
// only the fields it covers, so a module built before bitmaps, icons and
// cursors were added (24 bytes, strings only) stays readable, and further
// resources can be added at the end (menus after the dialogs).
struct ZeltResourceTable {
  DWORD size;
  DWORD version;
  DWORD stringCount;
  DWORD reserved;
  const ZeltStringResource* strings;
  DWORD bitmapCount;
  DWORD iconCount;
  const ZeltBitmapResource* bitmaps;
  const ZeltIconResource* icons;
  DWORD cursorCount;
  DWORD reserved2;
  const ZeltIconResource* cursors;
  DWORD dialogCount;
  DWORD reserved3;
  const ZeltDialogResource* dialogs;
  DWORD menuCount;
  DWORD reserved4;
  const ZeltMenuResource* menus;
};
static_assert(sizeof(ZeltResourceTable) == 96);
static_assert(offsetof(ZeltResourceTable, strings) == 16);
static_assert(offsetof(ZeltResourceTable, bitmapCount) == 24);
static_assert(offsetof(ZeltResourceTable, bitmaps) == 32);
static_assert(offsetof(ZeltResourceTable, icons) == 40);
static_assert(offsetof(ZeltResourceTable, cursors) == 56);
static_assert(offsetof(ZeltResourceTable, dialogs) == 72);
static_assert(offsetof(ZeltResourceTable, menus) == 88);

// The table of strings only, as the first modules were built.
constexpr DWORD ZELT_RESOURCE_TABLE_STRINGS_SIZE = 24;
// Whether a table built with `size` bytes holds the field ending at `end`.
constexpr bool ZeltResourceTableCovers(const ZeltResourceTable* t, size_t end) { return t && t->size >= end; }

using ZeltGetResourcesFn = const ZeltResourceTable* (*)();
#define ZELT_RESOURCE_EXPORT "ZeltGetResources"

extern "C" {
// Copies at most cchBufferMax - 1 characters and a terminator and returns
// the count; with cchBufferMax 0, lpBuffer receives a read-only pointer to
// the string and the result is its length. 0 and
// ERROR_RESOURCE_NAME_NOT_FOUND when the module has no such string.
ZELT_PLATFORM_API int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
}
