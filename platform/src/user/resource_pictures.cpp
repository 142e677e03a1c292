// Bitmaps, icons and cursors of our resource modules: LoadBitmapW, the raw
// resource calls for bitmaps, icons and cursors (shared per module and id,
// so a cursor loaded twice is one handle) and the host's own cursors.
#include <cstring>
#include <map>
#include <tuple>

#include "../module_table.h"
#include "dib.h"
#include "gdi_internal.h"

using namespace gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Turns entries of a module's resource table into GDI objects. The raw calls pass an entry's
// address along as the HRSRC, and loading or sizing looks that address up in the table before
// reading through it. A bitmap becomes a new object at each load, while icons and cursors go
// through one cache keyed by module, id and kind, with drawn figures for a null module. Drawing
// blends an icon's pixels into the DC's bitmap inside its clip. The exported calls that use the
// tables, the cache or the current cursor take the GDI lock, and the helpers rely on it.
bool Covers(const ZeltResourceTable* t, size_t end) { return ZeltResourceTableCovers(t, end); }

// Ignores case for the letters a to z only; other characters must be equal as they stand. A null
// on either side matches nothing, so an entry known by id alone is not found by name.
bool SameName(const WCHAR* a, LPCWSTR b) {
  if (!a || !b) return false;
  for (size_t i = 0;; ++i) {
    WCHAR x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<WCHAR>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<WCHAR>(y - 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The module's bitmap entry of an id or name; sets the last error when none.
const ZeltBitmapResource* FindBitmap(HMODULE module, LPCWSTR name) {
  bool known = false;
  const ZeltResourceTable* t = HostModuleResources(module, &known);
  if (!known) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The list pointer is read only when the table reaches past the end of that field. The scan
  // stops after 65536 entries whatever the count says.
  if (t && Covers(t, offsetof(ZeltResourceTable, bitmaps) + sizeof(void*)) && t->bitmaps) {
    for (DWORD i = 0; i < t->bitmapCount && i < 0x10000; ++i) {
      const ZeltBitmapResource& b = t->bitmaps[i];
      // An integer name matches only entries without a name, so a named entry that also carries
      // this id is passed over.
      const bool match = IS_INTRESOURCE(name) ? (!b.name && b.id == reinterpret_cast<uintptr_t>(name))
                                              : SameName(b.name, name);
      if (match && b.data) return &b;
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

// Whether the handle is one of the module's bitmap entries.
const ZeltBitmapResource* CheckEntry(HMODULE module, HRSRC res) {
  bool known = false;
  const ZeltResourceTable* t = HostModuleResources(module, &known);
  if (known && t && Covers(t, offsetof(ZeltResourceTable, bitmaps) + sizeof(void*)) && t->bitmaps) {
    // The handle is compared with the address of each entry and is not dereferenced, so a stale or
    // foreign HRSRC ends in ERROR_INVALID_HANDLE.
    for (DWORD i = 0; i < t->bitmapCount && i < 0x10000; ++i)
      if (reinterpret_cast<const void*>(&t->bitmaps[i]) == res) return &t->bitmaps[i];
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

const ZeltIconResource* FindIcon(HMODULE module, UINT id, bool cursor) {
  bool known = false;
  const ZeltResourceTable* t = HostModuleResources(module, &known);
  if (!known) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  if (t) {
    const ZeltIconResource* list = nullptr;
    DWORD count = 0;
    if (cursor && Covers(t, offsetof(ZeltResourceTable, cursors) + sizeof(void*))) {
      list = t->cursors;
      count = t->cursorCount;
    } else if (!cursor && Covers(t, offsetof(ZeltResourceTable, icons) + sizeof(void*))) {
      list = t->icons;
      count = t->iconCount;
    }
    for (DWORD i = 0; list && i < count && i < 0x10000; ++i) {
      const ZeltIconResource& e = list[i];
      // An entry without pixels or with a side outside 1 to 256 is skipped, and the search goes on
      // to a later one with the same id. LoadShared relies on these limits when it copies width
      // times height pixels, at most 65536.
      if (e.id == id && e.argb && e.width >= 1 && e.width <= 256 && e.height >= 1 && e.height <= 256) return &e;
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

// Shared icons and cursors by (module, id, cursor).
std::map<std::tuple<uintptr_t, UINT, bool>, std::shared_ptr<Icon>>& SharedIcons() {
  static auto* m = new std::map<std::tuple<uintptr_t, UINT, bool>, std::shared_ptr<Icon>>();
  return *m;
}

// The host's own cursors and icons: simple figures in 32 x 32.
std::shared_ptr<Icon> SystemPicture(UINT id, bool cursor) {
  auto icon = std::make_shared<Icon>();
  icon->width = icon->height = 32;
  icon->argb.assign(32 * 32, 0);
  auto set = [&](int x, int y, uint32_t c) {
    if (x >= 0 && x < 32 && y >= 0 && y < 32) icon->argb[static_cast<size_t>(y * 32 + x)] = c;
  };
  if (cursor) {
    switch (id) {
      case 32512:  // arrow: a black wedge with a white edge
        for (int y = 0; y < 17; ++y)
          for (int x = 0; x <= y / 1 && x < 12; ++x) set(x, y, (x == 0 || x == y || y == 16) ? 0xFFFFFFFF : 0xFF000000);
        break;
      case 32514:  // wait: an hourglass
        for (int y = 0; y < 22; ++y) {
          // The half width falls from 10 in row 0 to 0 in rows 10 and 11 and grows back to 10 in
          // row 21. Row 0 therefore fills columns 2 to 22 of picture row 4.
          const int half = y < 11 ? 10 - y : y - 11;
          for (int x = 10 - half; x <= 10 + half; ++x) set(x + 2, y + 4, 0xFF000000);
        }
        break;
      case 32649:  // hand: a pointing finger
        for (int y = 0; y < 10; ++y) set(10, y, 0xFF000000), set(11, y, 0xFF000000);
        for (int y = 10; y < 22; ++y)
          for (int x = 6; x < 18; ++x) set(x, y, 0xFF000000);
        icon->hot = POINT{10, 0};
        break;
      default:  // the other shapes: a cross
        for (int i = 0; i < 32; ++i) set(i, 15, 0xFF000000), set(15, i, 0xFF000000);
        icon->hot = POINT{15, 15};
        break;
    }
  } else {
    const uint32_t colour = id == 32513 ? 0xFFD00000 : id == 32515 ? 0xFFE0C000 : 0xFF0060C0;
    // A disc around the centre 15.5, 15.5. Pixel (1, 15) gives 210.25 + 0.25 and is inside 240.25;
    // pixel (0, 15) gives 240.5 and stays transparent, so the disc keeps a margin of one pixel.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if ((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) <= 15.5 * 15.5) set(x, y, colour);
  }
  icon->shared = true;
  icon->stock = true;
  return icon;
}

HICON LoadShared(HINSTANCE module, LPCWSTR name, bool cursor) {
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
  // The cursor flag belongs in the key because icons and cursors share id numbers: 32512 is both
  // the arrow cursor and the application icon.
  auto key = std::make_tuple(reinterpret_cast<uintptr_t>(module), id, cursor);
  auto& shared = SharedIcons();
  auto it = shared.find(key);
  // A cached picture is reused only while its handle can still be found. Otherwise a new one is
  // made below and replaces the map entry.
  if (it != shared.end() && Find(ToHandle<void*>(it->second->handle))) return ToHandle<HICON>(it->second->handle);
  std::shared_ptr<Icon> icon;
  if (!module) {
    if (id < 32512 || id > 32651) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    icon = SystemPicture(id, cursor);
  } else {
    const ZeltIconResource* e = FindIcon(module, id, cursor);
    if (!e) return nullptr;
    icon = std::make_shared<Icon>();
    icon->width = static_cast<int>(e->width);
    icon->height = static_cast<int>(e->height);
    icon->hot = POINT{e->hotX, e->hotY};
    icon->argb.assign(e->argb, e->argb + static_cast<size_t>(e->width) * e->height);
    icon->shared = true;
  }
  // Insert comes first, since the handle returned below, and checked at the next load, is read
  // from the inserted object.
  Insert(icon);
  shared[key] = icon;
  return ToHandle<HICON>(icon->handle);
}

HCURSOR g_cursor = nullptr;

}  // namespace

extern "C" HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  Guard hold(GdiLock());
  if (Fault("LoadBitmapW")) return nullptr;
  if (!lpBitmapName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const ZeltBitmapResource* res = FindBitmap(hInstance, lpBitmapName);
  if (!res) return nullptr;
  DibInfo info;
  std::vector<uint32_t> px;
  if (!DibDecodePacked(res->data, res->size, &info, &px)) return nullptr;
  auto b = NewBitmap(info.width, info.height, DisplayBits());
  if (!b) return nullptr;
  // Decoded pixels pass through Store one by one, as the new bitmap has the display's depth and
  // not that of the resource.
  for (size_t i = 0; i < px.size(); ++i) b->px[i] = Store(*b, px[i]);
  return ToHandle<HBITMAP>(Insert(b));
}

extern "C" HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  Guard hold(GdiLock());
  if (Fault("FindResourceW")) return nullptr;
  // The type is compared as a pointer value, so only the integer type RT_BITMAP is accepted; a
  // type given as a string is refused.
  if (!lpName || lpType != RT_BITMAP) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<ZeltBitmapResource*>(FindBitmap(hModule, lpName)));
}

// The handle returned is the address of the entry's own bytes, not a copy. LockResource can
// therefore return its argument unchanged, and callers must not write through it.
extern "C" HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
  Guard hold(GdiLock());
  if (Fault("LoadResource")) return nullptr;
  const ZeltBitmapResource* e = CheckEntry(hModule, hResInfo);
  return e ? const_cast<BYTE*>(e->data) : nullptr;
}

extern "C" LPVOID LockResource(HGLOBAL hResData) { return hResData; }

extern "C" DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  Guard hold(GdiLock());
  const ZeltBitmapResource* e = CheckEntry(hModule, hResInfo);
  return e ? e->size : 0;
}

// Nothing was allocated by LoadResource, so there is nothing to release; FALSE is this call's
// success value.
extern "C" BOOL FreeResource(HGLOBAL hResData) { return FALSE; }

extern "C" HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  Guard hold(GdiLock());
  if (Fault("LoadIconW")) return nullptr;
  return LoadShared(hInstance, lpIconName, false);
}

extern "C" HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  Guard hold(GdiLock());
  if (Fault("LoadCursorW")) return nullptr;
  return LoadShared(hInstance, lpCursorName, true);
}

extern "C" BOOL DestroyIcon(HICON hIcon) {
  Guard hold(GdiLock());
  Icon* icon = Get<Icon>(hIcon, Kind::Icon);
  if (!icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Icons and cursors from resources are shared: they stay for the process.
  return TRUE;
}

extern "C" BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  Guard hold(GdiLock());
  if (Fault("DrawIcon")) return FALSE;
  Dc* dc = GetDc(hDC);
  if (!dc) return FALSE;
  Icon* icon = Get<Icon>(hIcon, Kind::Icon);
  if (!icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Target t = MakeTarget(dc);
  if (!t.bmp) return TRUE;
  for (int y = 0; y < icon->height; ++y) {
    for (int x = 0; x < icon->width; ++x) {
      const uint32_t argb = icon->argb[static_cast<size_t>(y * icon->width + x)];
      const uint32_t a = argb >> 24;
      if (a == 0) continue;
      const int sx = X + x + t.ox, sy = Y + y + t.oy;
      bool visible = false;
      // A pixel is drawn when at least one clip rectangle holds it; with an empty clip list
      // nothing is drawn. The test comes before the row address is formed, so a clipped pixel is
      // not touched.
      for (const RECT& c : t.clip) visible = visible || (sx >= c.left && sx < c.right && sy >= c.top && sy < c.bottom);
      if (!visible) continue;
      uint32_t* d = t.bmp->Row(sy) + sx;
      uint32_t out = argb & 0xFFFFFF;
      if (a < 255) {
        out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          // Blends one colour channel at a time, with 127 added to round to nearest: source 200
          // over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150.
          const uint32_t s = (argb >> shift) & 0xFF, o = (*d >> shift) & 0xFF;
          out |= ((s * a + o * (255 - a) + 127) / 255) << shift;
        }
      }
      *d = Store(*t.bmp, out);
    }
  }
  return TRUE;
}

// The handle is stored without a lookup, so null is accepted and becomes the current cursor. The
// result is the handle set before, null at the first call.
extern "C" HCURSOR SetCursor(HCURSOR hCursor) {
  Guard hold(GdiLock());
  HCURSOR previous = g_cursor;
  g_cursor = hCursor;
  return previous;
}

extern "C" HCURSOR GetCursor() {
  Guard hold(GdiLock());
  return g_cursor;
}
