// Block transfers between DCs (BitBlt, PatBlt, StretchBlt) and single
// pixels, all through the raster-operation core.
#include <algorithm>
#include <cstdlib>

#include "gdi_internal.h"

using namespace gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Maps n target steps onto the source span [s0, s0 + len), mirrored or
// not; -1 where the sample falls outside [0, limit).
std::vector<int> SampleMap(int n, int s0, int len, bool mirror, int limit) {
  // Holds one source index per target step, so BlitImage scales, mirrors and bounds-checks by
  // lookup alone.
  std::vector<int> map(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The product is taken in 64 bits before the division, so large extents can't overflow. It
    // rounds down: n = 4 over len = 2 gives offsets 0, 0, 1, 1, and n = 2 over len = 4 gives 0, 2.
    const int64_t off = static_cast<int64_t>(i) * len / n;
    // Mirrored, the walk starts at the span's last pixel: s0 = 10, len = 4, n = 4 yields 13, 12,
    // 11, 10.
    const int64_t v = mirror ? s0 + len - 1 - off : s0 + off;
    map[static_cast<size_t>(i)] = (v < 0 || v >= limit) ? -1 : static_cast<int>(v);
  }
  return map;
}

}  // namespace

namespace gdi {

// Draws by building column and row maps once, then handing each clipped row to the raster function
// as a contiguous run. The caller resolves the source and adds its origin to sx and sy; src may be
// null only for operations that use no source, otherwise nothing is drawn.
void BlitImage(Dc* dc, int x, int y, int w, int h, const SourceImage* src, int sx, int sy, int sw, int sh,
               uint8_t index) {
  Target t = MakeTarget(dc);
  if (!t.bmp || w == 0 || h == 0) return;
  uint32_t pattern = 0;
  if (RasterUsesPattern(index) && !BrushPattern(*dc, &pattern)) return;
  const bool withSource = src && RasterUsesSource(index);
  if (RasterUsesSource(index) && !src) return;

  // A negative extent runs from its origin pixel backwards, the origin included.
  const int dx0 = (w < 0 ? x + w + 1 : x) + t.ox, dy0 = (h < 0 ? y + h + 1 : y) + t.oy;
  const int dw = std::abs(w), dh = std::abs(h);
  const RECT dest = {dx0, dy0, dx0 + dw, dy0 + dh};

  std::vector<int> cols, rows;
  std::vector<uint32_t> snapshot;
  const uint32_t* srcPx = nullptr;
  bool direct = false;
  int srcW = 0;
  uint32_t textPx = 0, bkPx = 0;
  int colFirst = 0, colEnd = 0;
  if (withSource) {
    if (sw == 0 || sh == 0) return;
    // Only differing signs mirror. Two negative extents run backwards together and cancel out.
    const bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
    cols = SampleMap(dw, sw < 0 ? sx + sw + 1 : sx, std::abs(sw), mirrorX, src->width);
    rows = SampleMap(dh, sh < 0 ? sy + sh + 1 : sy, std::abs(sh), mirrorY, src->height);
    srcPx = src->px;
    srcW = src->width;
    if (src->owner == t.bmp) {  // the same bitmap: read from a copy
      // The whole surface is copied, since rows already written could otherwise be read again as
      // source further down.
      snapshot.assign(src->px, src->px + static_cast<size_t>(src->width) * static_cast<size_t>(src->height));
      srcPx = snapshot.data();
    }
    const bool convert = (src->mono && t.bmp->bpp != 1) || (!src->mono && t.bmp->bpp == 1);
    // Equal widths without mirroring or conversion make the column map consecutive, so a row can
    // be read in place instead of being gathered.
    direct = !convert && !mirrorX && std::abs(sw) == dw;
    // Sample maps are monotonic: the columns inside the source are one run.
    colFirst = 0;
    while (colFirst < dw && cols[static_cast<size_t>(colFirst)] < 0) ++colFirst;
    // For columns -1, -1, 0, 1, 2, -1 the run is colFirst = 2, colEnd = 5; the other target
    // columns stay untouched.
    colEnd = colFirst;
    while (colEnd < dw && cols[static_cast<size_t>(colEnd)] >= 0) ++colEnd;
    textPx = Store(*t.bmp, ResolveColor(*dc, dc->s.text));
    bkPx = Store(*t.bmp, ResolveColor(*dc, dc->s.bk));
  }

  RasterRowFn row = RasterRowFunction(index);
  std::vector<uint32_t> gathered;
  for (const RECT& c : t.clip) {
    const RECT q = Intersect(dest, c);
    if (Empty(q)) continue;
    for (int yy = q.top; yy < q.bottom; ++yy) {
      uint32_t* d = t.bmp->Row(yy);
      if (!withSource) {
        row(d + q.left, nullptr, pattern, static_cast<size_t>(q.right - q.left));
        StoreRow(*t.bmp, d + q.left, static_cast<size_t>(q.right - q.left));
        continue;
      }
      // Indexed from dest.top, not from the clipped top, so clipping drops rows without shifting
      // the picture.
      const int sr = rows[static_cast<size_t>(yy - dest.top)];
      if (sr < 0) continue;
      const uint32_t* s = srcPx + static_cast<size_t>(sr) * static_cast<size_t>(srcW);
      // The samples inside the source form one run of target columns.
      const int xx = std::max<int>(q.left, dest.left + colFirst), end = std::min<int>(q.right, dest.left + colEnd);
      if (end <= xx) continue;
      {
        const size_t n = static_cast<size_t>(end - xx);
        const uint32_t* srow;
        if (direct) {
          srow = s + cols[static_cast<size_t>(xx - dest.left)];
        } else {
          gathered.resize(n);
          for (size_t i = 0; i < n; ++i) {
            uint32_t p = s[cols[static_cast<size_t>(xx - dest.left) + i]];
            if (src->mono && t.bmp->bpp != 1) {
              // Monochrome to colour: zero pixels take the target DC's text colour, others its
              // background colour.
              p = p == 0 ? textPx : bkPx;
            } else if (!src->mono && t.bmp->bpp == 1) {
              // Colour to monochrome: unless the source asks for nearest matching, pixels equal to
              // its background colour become white and the rest black. The top byte is masked off
              // before comparing.
              p = src->nearest ? Store(*t.bmp, p) : ((p & 0xFFFFFF) == src->bk ? 0xFFFFFF : 0);
            }
            gathered[i] = p;
          }
          srow = gathered.data();
        }
        row(d + xx, srow, pattern, n);
        StoreRow(*t.bmp, d + xx, n);
      }
    }
  }
}

}  // namespace gdi

namespace {

// Fills img with a borrowed view of the source DC's surface, valid only while the GDI lock is
// held. The origin comes back separately, for Transfer to add to the source coordinates.
bool SourceOf(HDC hdcSrc, SourceImage* img, int* ox, int* oy) {
  Dc* s = GetDc(hdcSrc);
  if (!s || !s->surface) return false;
  img->px = s->surface->px.data();
  img->width = s->surface->width;
  img->height = s->surface->height;
  img->mono = s->surface->bpp == 1;
  // Passed through Store of the source's own surface, so it compares equal to pixels held there.
  img->bk = Store(*s->surface, ResolveColor(*s, s->s.bk));
  img->owner = s->surface.get();
  *ox = s->surfaceOrigin.x + s->s.viewport.x;
  *oy = s->surfaceOrigin.y + s->s.viewport.y;
  return true;
}

// Common path of the three block calls: takes the lock, resolves both DCs and draws. The source
// handle is looked at only when the operation reads a source, so it may be null otherwise.
BOOL Transfer(const char* name, HDC hdc, int x, int y, int w, int h, HDC hdcSrc, int sx, int sy, int sw, int sh,
              DWORD rop) {
  Guard hold(GdiLock());
  if (Fault(name)) return FALSE;
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  const uint8_t index = RasterIndex(rop);
  SourceImage img;
  int ox = 0, oy = 0;
  const bool needsSource = RasterUsesSource(index);
  if (needsSource && !SourceOf(hdcSrc, &img, &ox, &oy)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  JournalBlit(name, rop, RECT{x, y, x + w, y + h}, needsSource ? RECT{sx, sy, sx + sw, sy + sh} : RECT{});
  BlitImage(dc, x, y, w, h, needsSource ? &img : nullptr, sx + ox, sy + oy, sw, sh, index);
  return TRUE;
}

}  // namespace

// A negative extent is turned positive here, before BlitImage sees it: x = 10, cx = -4 covers 6 to
// 9, whereas BlitImage's own rule would cover 7 to 10. The source moves by the same amount, so
// nothing is mirrored.
extern "C" BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  if (cx < 0) {
    x += cx;
    x1 += cx;
    cx = -cx;
  }
  if (cy < 0) {
    y += cy;
    y1 += cy;
    cy = -cy;
  }
  return Transfer("BitBlt", hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

// Signs are passed through untouched, because BlitImage needs them to decide on mirroring.
extern "C" BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                           int wSrc, int hSrc, DWORD rop) {
  return Transfer("StretchBlt", hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

extern "C" BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  // There is no source DC to offer, so such operations are refused before any drawing.
  if (RasterUsesSource(RasterIndex(rop))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Transfer("PatBlt", hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

namespace {

// The surface pixel under a logical point, when it is visible.
uint32_t* PixelAt(Target& t, int x, int y) {
  // The result points into the surface and is good only under the lock. Null covers both a missing
  // bitmap and a point outside every clip rectangle.
  if (!t.bmp) return nullptr;
  const int px = x + t.ox, py = y + t.oy;
  for (const RECT& c : t.clip)
    if (px >= c.left && px < c.right && py >= c.top && py < c.bottom) return t.bmp->Row(py) + px;
  return nullptr;
}

}  // namespace

extern "C" COLORREF GetPixel(HDC hdc, int x, int y) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return CLR_INVALID;
  Target t = MakeTarget(dc);
  const uint32_t* p = PixelAt(t, x, y);
  return p ? ColorRef(*p) : CLR_INVALID;
}

extern "C" COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return CLR_INVALID;
  Target t = MakeTarget(dc);
  uint32_t* p = PixelAt(t, x, y);
  if (!p) return CLR_INVALID;
  *p = Store(*t.bmp, ResolveColor(*dc, color));
  // Returns the colour as stored, which can differ from the one asked for.
  return ColorRef(*p);
}

extern "C" COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  Guard hold(GdiLock());
  Dc* dc = GetDc(hdc);
  if (!dc) return CLR_INVALID;
  const uint32_t rgb = ResolveColor(*dc, color);
  // Store does the same reduction SetPixel would, without touching a pixel.
  if (dc->surface) return ColorRef(Store(*dc->surface, rgb));
  return ColorRef(rgb);
}
