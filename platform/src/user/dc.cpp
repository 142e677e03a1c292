// Device contexts and the objects selected into them: creation, selection,
// deletion, object queries, colours and modes.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "platform/spooler.h"
#include "platform/text.h"

using namespace gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Keeps GDI objects behind handles and tracks which of them device contexts are using. A
// selection, in a DC's current state or in a copy made by SaveDC, adds one to the object's
// selected count, and DeleteObject refuses while that is above 0, so code that fills or drops a
// state must keep the counts in step. For memory DCs, BindSurface has to follow a change of
// bitmap, to refresh the surface, the bounds and the ownerDc mark that SelectObject checks. The
// exported functions work under GdiLock, and the helpers at the top rely on their caller holding
// it.
void Retain(const std::shared_ptr<Object>& o, int delta) {
  if (o) o->selected += delta;
}

// Counts a whole state in with 1 or out with -1; empty slots are skipped. The clip needs no count
// because SelectObject copies a region's rectangles.
void RetainState(const DcState& s, int delta) {
  Retain(s.bitmap, delta);
  Retain(s.brush, delta);
  Retain(s.pen, delta);
  Retain(s.font, delta);
  Retain(s.palette, delta);
}

// Points the DC's surface at its state's bitmap (memory DCs).
void BindSurface(Dc* dc) {
  // Other DCs keep the surface their creator gave them. The mark set below needs the DC's handle,
  // which is why NewDc calls this only after Insert.
  if (!dc->memory) return;
  auto bmp = std::static_pointer_cast<Bitmap>(dc->s.bitmap);
  dc->surface = bmp;
  dc->bounds = bmp ? RECT{0, 0, bmp->width, bmp->height} : RECT{};
  if (bmp) bmp->ownerDc = dc->handle;
}

// The new object is counted before the old one is released, so selecting the same object again
// takes its count from 1 to 2 and back to 1.
void SetSlot(std::shared_ptr<Object>& slot, std::shared_ptr<Object> o) {
  Retain(o, 1);
  Retain(slot, -1);
  slot = std::move(o);
}

// A display DC draws on the screen surface and leaves its bitmap slot empty; a memory DC starts
// with the stock bitmap. The result is null when a display DC finds no screen surface.
HDC NewDc(bool display) {
  auto dc = std::make_shared<Dc>();
  dc->display = display;
  dc->memory = !display;
  SetSlot(dc->s.brush, Stock(WHITE_BRUSH));
  SetSlot(dc->s.pen, Stock(BLACK_PEN));
  SetSlot(dc->s.font, Stock(SYSTEM_FONT));
  SetSlot(dc->s.palette, Stock(DEFAULT_PALETTE));
  if (display) {
    dc->surface = Screen();
    if (!dc->surface) return nullptr;
    dc->bounds = RECT{0, 0, dc->surface->width, dc->surface->height};
  } else {
    SetSlot(dc->s.bitmap, StockBitmap());
  }
  Dc* raw = dc.get();
  const uint64_t h = Insert(dc);
  BindSurface(raw);
  return ToHandle<HDC>(h);
}

// Rows are padded to 16 bits. 10 pixels at 1 bit take (10 + 15) / 16 * 2 = 2 bytes, and 3 pixels
// at 24 bits take 87 / 16 * 2 = 10, in integer division.
LONG WidthBytes(const Bitmap& b) { return ((b.width * b.bpp + 15) / 16) * 2; }

// A null buffer asks for the size and is tested first, so c may be 0 then. A short buffer gets the
// leading bytes only, and the result is the number copied.
int CopyOut(LPVOID pv, int c, const void* data, int size) {
  if (!pv) return size;
  if (c <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int n = std::min(c, size);
  std::memcpy(pv, data, static_cast<size_t>(n));
  return n;
}

}  // namespace

extern "C" HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm) {
  Guard hold(GdiLock());
  if (Fault("CreateDCW")) return nullptr;
  if (pwszDriver && StrEqualIW(pwszDriver, u"DISPLAY")) return NewDc(true);
  // Reached only when the driver is not DISPLAY. A printer DC starts out as a memory DC.
  if (pwszDevice && HostPrinterExists(pwszDevice)) return HostNewPrinterDc(NewDc(false), pwszDevice, pdm);
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

extern "C" HDC CreateCompatibleDC(HDC hdc) {
  Guard hold(GdiLock());
  if (Fault("CreateCompatibleDC")) return nullptr;
  // hdc is only checked, and null is accepted; the new DC takes nothing from it.
  if (hdc && !GetDc(hdc)) return nullptr;
  return NewDc(false);
}

extern "C" BOOL DeleteDC(HDC hdc) {
  Guard hold(GdiLock());
  if (Fault("DeleteDC")) return FALSE;
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  // Cleared only if the mark still names this DC, so that another DC's claim on the bitmap stands.
  if (dc->memory && dc->surface && dc->surface->ownerDc == dc->handle) dc->surface->ownerDc = 0;
  // Saved states hold counts of their own. Without this release, objects in them could not be
  // deleted after the DC is gone.
  for (const DcState& s : dc->saved) RetainState(s, -1);
  RetainState(dc->s, -1);
  for (const DcState& s : dc->saved)
    if (s.bitmap) static_cast<Bitmap*>(s.bitmap.get())->ownerDc = 0;
  Erase(dc->handle);
  return TRUE;
}

extern "C" int GetDeviceCaps(HDC hdc, int index) {
  Guard hold(GdiLock());
  if (!GetDc(hdc)) return 0;
  const bool palette = PaletteDisplay();
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 dots per inch, with 25.4 and 96 both scaled by ten to stay in integers:
    // 1920 * 254 / 960 = 508.
    case HORZSIZE: return ScreenWidth() * 254 / 960;
    case VERTSIZE: return ScreenHeight() * 254 / 960;
    case HORZRES: return ScreenWidth();
    case VERTRES: return ScreenHeight();
    case BITSPIXEL: return DisplayBits();
    case PLANES: return 1;
    case NUMCOLORS: return palette ? 20 : -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (palette ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return palette ? 256 : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case COLORRES: return palette ? 18 : 24;
    default: return 0;
  }
}

extern "C" int SaveDC(HDC hdc) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  // The copy shares the objects and counts them again, so one that is later selected out of the DC
  // cannot be deleted while a saved level needs it. The result is the new level, counted from 1.
  dc->saved.push_back(dc->s);
  RetainState(dc->s, 1);
  return static_cast<int>(dc->saved.size());
}

extern "C" BOOL RestoreDC(HDC hdc, int nSavedDC) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  const int n = static_cast<int>(dc->saved.size());
  // A negative number counts back from the newest level: with 3 saved, -1 is level 3 and -3 is
  // level 1. 0 falls outside the range and fails.
  const int level = nSavedDC < 0 ? n + 1 + nSavedDC : nSavedDC;
  if (level < 1 || level > n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Frees the outgoing bitmap for other DCs. BindSurface below marks the restored one, even when
  // it is the same bitmap.
  if (dc->memory && dc->surface) dc->surface->ownerDc = 0;
  RetainState(dc->s, -1);
  dc->s = dc->saved[static_cast<size_t>(level - 1)];
  // Restoring level 1 of 3 also discards levels 2 and 3 for good, so their counts are released
  // here.
  for (int i = level - 1; i < n; ++i) {
    if (i != level - 1) RetainState(dc->saved[static_cast<size_t>(i)], -1);
  }
  // The restored state's hold passes from the saved copy to the DC itself.
  dc->saved.resize(static_cast<size_t>(level - 1));
  BindSurface(dc);
  return TRUE;
}

extern "C" HGDIOBJ GetStockObject(int i) {
  Guard hold(GdiLock());
  auto o = Stock(i);
  return o ? ToHandle<HGDIOBJ>(o->handle) : nullptr;
}

extern "C" HBRUSH CreateSolidBrush(COLORREF color) {
  Guard hold(GdiLock());
  if (Fault("CreateSolidBrush")) return nullptr;
  auto b = std::make_shared<Brush>();
  b->color = color;
  return ToHandle<HBRUSH>(Insert(b));
}

extern "C" HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
  Guard hold(GdiLock());
  if (Fault("CreateBrushIndirect")) return nullptr;
  // Only solid and null brushes can be made this way; hatched and pattern styles fail.
  if (!plbrush || (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<Brush>();
  b->color = plbrush->lbColor;
  b->style = plbrush->lbStyle;
  return ToHandle<HBRUSH>(Insert(b));
}

extern "C" HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  Guard hold(GdiLock());
  if (Fault("CreatePen")) return nullptr;
  if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Pen>();
  p->style = iStyle;
  // A width of 0 or less becomes one pixel.
  p->width = std::max(cWidth, 1);
  p->color = color;
  return ToHandle<HPEN>(Insert(p));
}

extern "C" HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  Guard hold(GdiLock());
  if (Fault("CreateCompatibleBitmap")) return nullptr;
  Dc* dc = GetDc(hdc);
  if (!dc) return nullptr;
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The depth follows the surface the DC draws on now, not the screen: a memory DC holding a 1-bit
  // bitmap yields 1-bit bitmaps.
  int bpp = dc->surface ? dc->surface->bpp : DisplayBits();
  std::vector<uint32_t> palette = dc->surface ? dc->surface->palette : std::vector<uint32_t>{};
  if (cx == 0 || cy == 0) {  // as on Windows: a 1 x 1 monochrome bitmap
    cx = cy = 1;
    bpp = 1;
  }
  auto b = NewBitmap(cx, cy, bpp);
  if (!b) return nullptr;
  // Only 8-bit bitmaps take over the colour table, and they get their own copy of it.
  if (bpp == 8 && !palette.empty()) b->palette = palette;
  return ToHandle<HBITMAP>(Insert(b));
}

extern "C" HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return nullptr;
  auto o = Find(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::shared_ptr<Object>* slot = nullptr;
  switch (o->kind) {
    case Kind::Brush: slot = &dc->s.brush; break;
    case Kind::Pen: slot = &dc->s.pen; break;
    case Kind::Font: slot = &dc->s.font; break;
    case Kind::Region: {
      auto* rgn = static_cast<Region*>(o.get());
      // The rectangles are copied and the region is not counted, so the caller may delete it at
      // once. The answer is a region type, not the handle of a previous object.
      dc->s.clip = rgn->rects;
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(RegionType(rgn->rects)));
    }
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o.get());
      // A bitmap goes into memory DCs only, and not while it is marked for another one. Selecting
      // it again into the DC that has it is allowed.
      if (!dc->memory || (b->ownerDc != 0 && b->ownerDc != dc->handle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      if (dc->surface && dc->surface.get() != b) dc->surface->ownerDc = 0;
      // Read before SetSlot overwrites the slot.
      const uint64_t previous = dc->s.bitmap ? dc->s.bitmap->handle : 0;
      SetSlot(dc->s.bitmap, o);
      BindSurface(dc);
      // A clip set while the old bitmap was selected does not carry over to the new one.
      dc->s.clip.reset();
      return ToHandle<HGDIOBJ>(previous);
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
  const uint64_t previous = *slot ? (*slot)->handle : 0;
  SetSlot(*slot, o);
  return ToHandle<HGDIOBJ>(previous);
}

extern "C" BOOL DeleteObject(HGDIOBJ ho) {
  Guard hold(GdiLock());
  if (Fault("DeleteObject")) return FALSE;
  auto o = Find(ho);
  // DCs are refused because they have to go through DeleteDC, which releases the objects they
  // hold.
  if (!o || o->kind == Kind::Dc || o->kind == Kind::Icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Tested before the count, since NewDc selects stock objects into each DC. Deleting one reports
  // success and leaves it in place.
  if (o->stock) return TRUE;
  if (o->selected > 0) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  Erase(o->handle);
  return TRUE;
}

extern "C" int GetObjectW(HANDLE h, int c, LPVOID pv) {
  Guard hold(GdiLock());
  auto o = Find(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o.get());
      // The bits pointer is null, so a caller cannot reach the pixels through this structure.
      BITMAP bm{0, b->width, b->height, WidthBytes(*b), 1, static_cast<WORD>(b->bpp), nullptr};
      return CopyOut(pv, c, &bm, sizeof bm);
    }
    case Kind::Brush: {
      auto* b = static_cast<Brush*>(o.get());
      LOGBRUSH lb{b->style, b->color, 0};
      return CopyOut(pv, c, &lb, sizeof lb);
    }
    case Kind::Pen: {
      auto* p = static_cast<Pen*>(o.get());
      LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
      return CopyOut(pv, c, &lp, sizeof lp);
    }
    case Kind::Font:
      return CopyOut(pv, c, &static_cast<Font*>(o.get())->lf, sizeof(LOGFONTW));
    case Kind::Palette: {
      // A palette answers with just its number of entries, as a 2-byte WORD.
      const WORD n = static_cast<WORD>(static_cast<Palette*>(o.get())->entries.size());
      return CopyOut(pv, c, &n, sizeof n);
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

extern "C" DWORD GetObjectType(HGDIOBJ h) {
  Guard hold(GdiLock());
  auto o = Find(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case Kind::Dc: return static_cast<Dc*>(o.get())->memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Font: return OBJ_FONT;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
  }
}

extern "C" HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return nullptr;
  const std::shared_ptr<Object>* slot = nullptr;
  switch (type) {
    case OBJ_PEN: slot = &dc->s.pen; break;
    case OBJ_BRUSH: slot = &dc->s.brush; break;
    case OBJ_FONT: slot = &dc->s.font; break;
    case OBJ_PAL: slot = &dc->s.palette; break;
    case OBJ_BITMAP: slot = &dc->s.bitmap; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
  // An empty slot gives null without setting an error, as the bitmap slot of a plain display DC
  // does.
  return *slot ? ToHandle<HGDIOBJ>((*slot)->handle) : nullptr;
}

// Generates a setter that stores the value unchecked and returns the old one, and the matching
// getter. Both return fail for a bad DC.
#define ZELT_DC_FIELD(setter, getter, type, field, fail)        \
  extern "C" type setter(HDC hdc, type value) {                 \
    Guard hold(GdiLock());                                      \
    Dc* dc = GetDc(hdc);                                        \
    if (!dc) return fail;                                       \
    type old = dc->s.field;                                     \
    dc->s.field = value;                                        \
    return old;                                                 \
  }                                                             \
  extern "C" type getter(HDC hdc) {                             \
    Guard hold(GdiLock());                                      \
    Dc* dc = GetDc(hdc);                                        \
    return dc ? dc->s.field : fail;                             \
  }

ZELT_DC_FIELD(SetTextColor, GetTextColor, COLORREF, text, CLR_INVALID)
ZELT_DC_FIELD(SetBkColor, GetBkColor, COLORREF, bk, CLR_INVALID)
#undef ZELT_DC_FIELD

namespace {

// Sets one of the DC's modes and answers the old one; 0 for a bad DC, and
// 0 with ERROR_INVALID_PARAMETER for a value outside the mode's range.
int SwapMode(HDC hdc, int DcState::*field, int value, bool valid) {
  // The modes the callers accept all start at 1, which leaves 0 free to mean failure.
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int old = dc->s.*field;
  dc->s.*field = value;
  return old;
}

}  // namespace

extern "C" int SetBkMode(HDC hdc, int mode) {
  return SwapMode(hdc, &DcState::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE);
}

extern "C" int GetBkMode(HDC hdc) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  return dc ? dc->s.bkMode : 0;
}

extern "C" int SetROP2(HDC hdc, int rop2) {
  return SwapMode(hdc, &DcState::rop2, rop2, rop2 >= R2_BLACK && rop2 <= R2_WHITE);
}

extern "C" int GetROP2(HDC hdc) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  return dc ? dc->s.rop2 : 0;
}

extern "C" int SetStretchBltMode(HDC hdc, int mode) {
  return SwapMode(hdc, &DcState::stretchMode, mode, mode >= BLACKONWHITE && mode <= HALFTONE);
}

extern "C" int SetPolyFillMode(HDC hdc, int mode) {
  return SwapMode(hdc, &DcState::fillMode, mode, mode == ALTERNATE || mode == WINDING);
}

extern "C" BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  // The old origin goes out before it is replaced. lppt may be null here, whereas GetViewportOrgEx
  // fails without it.
  if (lppt) *lppt = dc->s.viewport;
  dc->s.viewport = POINT{x, y};
  return TRUE;
}

extern "C" BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->s.viewport;
  return TRUE;
}

HDC HostCreateSurfaceDc(HBITMAP surface, POINT origin, RECT bounds) {
  Guard hold(GdiLock());
  auto o = Find(surface);
  if (!o || o->kind != Kind::Bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Made as a display DC so that memory is false: SelectObject then refuses bitmaps, and RestoreDC
  // leaves the surface as set below.
  HDC hdc = NewDc(true);
  Dc* dc = hdc ? GetDc(hdc) : nullptr;
  if (!dc) return nullptr;
  SetSlot(dc->s.bitmap, o);  // held, so it cannot be deleted under the DC
  // Replaces the screen surface that NewDc attached. ownerDc is not set, so this DC does not claim
  // the bitmap and several such DCs can draw on it.
  dc->surface = std::static_pointer_cast<Bitmap>(o);
  dc->surfaceOrigin = origin;
  dc->bounds = bounds;
  return hdc;
}

HBITMAP HostDcBitmap(HDC hdc) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  // A DC from HostCreateSurfaceDc gives null too: its bitmap slot is filled, but memory is false.
  if (!dc || !dc->memory || !dc->s.bitmap) return nullptr;
  return ToHandle<HBITMAP>(dc->s.bitmap->handle);
}

bool HostBitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<uint32_t>* pixels) {
  Guard hold(GdiLock());
  Bitmap* b = Get<Bitmap>(bitmap, Kind::Bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (width) *width = b->width;
  if (height) *height = b->height;
  // The whole pixel vector is copied under the lock, so the caller's copy does not follow later
  // drawing. Any of the three outputs may be null.
  if (pixels) *pixels = b->px;
  return true;
}
