// Pixels, paint and the fills of the raster core: every pixel goes through
// the host's ternary raster-operation core.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/raster_canvas.h"
#include "raster_internal.h"
#include "platform/raster.h"

uint32_t RasterGetPixel(const RasterBitmap& bitmap, int32_t x, int32_t y) {
  const uint8_t* row = bitmap.scan0 + bitmap.stride * y;
  if (bitmap.bitsPerPixel == 1) return bitmap.palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
  const uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
}

namespace {

uint32_t Brightness(uint32_t c) { return ((c >> 16) & 0xFF) * 306 + ((c >> 8) & 0xFF) * 601 + (c & 0xFF) * 117; }

// The palette index a colour takes in a 1-bit bitmap: its own entry, else
// the one nearer in brightness.
uint32_t PaletteIndex(const RasterBitmap& bitmap, uint32_t color) {
  if (color == bitmap.palette[1]) return 1;
  if (color == bitmap.palette[0]) return 0;
  const uint32_t b = Brightness(color), b0 = Brightness(bitmap.palette[0]), b1 = Brightness(bitmap.palette[1]);
  return (b > b0 ? b - b0 : b0 - b) <= (b > b1 ? b - b1 : b1 - b) ? 0 : 1;
}

// Pixels x0 to x1 inclusive of a row set to one colour.
void SetRun(RasterBitmap& bitmap, int32_t y, int32_t x0, int32_t x1, uint32_t color) {
  uint8_t* row = bitmap.scan0 + bitmap.stride * y;
  if (bitmap.bitsPerPixel == 1) {
    const uint8_t fill = PaletteIndex(bitmap, color) != 0 ? 0xFF : 0x00;
    int32_t x = x0;
    for (; x <= x1 && (x & 7) != 0; ++x) {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = fill ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
    }
    if (x + 7 <= x1) {
      const int32_t bytes = (x1 + 1 - x) / 8;
      std::memset(row + (x >> 3), fill, static_cast<size_t>(bytes));
      x += bytes * 8;
    }
    for (; x <= x1; ++x) {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = fill ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
    }
    return;
  }
  const uint8_t b = static_cast<uint8_t>(color), g = static_cast<uint8_t>(color >> 8),
                r = static_cast<uint8_t>(color >> 16);
  uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x0);
  if (b == g && g == r) {
    std::memset(p, b, 3 * static_cast<size_t>(x1 - x0 + 1));
    return;
  }
  for (int32_t x = x0; x <= x1; ++x, p += 3) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }
}

}  // namespace

void RasterSetPixel(RasterBitmap& bitmap, int32_t x, int32_t y, uint32_t color) {
  uint8_t* row = bitmap.scan0 + bitmap.stride * y;
  if (bitmap.bitsPerPixel == 1) {
    const uint32_t index = PaletteIndex(bitmap, color);
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    row[x >> 3] = index ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
    return;
  }
  uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
  p[0] = static_cast<uint8_t>(color);
  p[1] = static_cast<uint8_t>(color >> 8);
  p[2] = static_cast<uint8_t>(color >> 16);
}

namespace raster_internal {

bool Inside(const RasterBitmap& bitmap, const RasterClip& clip, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return false;
  if (x < clip.rect.left || x >= clip.rect.right || y < clip.rect.top || y >= clip.rect.bottom) return false;
  if (clip.mask != nullptr) {
    if (x >= clip.maskWidth || y >= clip.maskHeight) return false;
    return (*clip.mask)[static_cast<size_t>(y) * clip.maskWidth + x] != 0;
  }
  return true;
}

// The pattern's colour at a pixel; false where a transparent background
// leaves the destination.
bool PatternAt(const RasterPaint& paint, int32_t x, int32_t y, uint32_t* color) {
  if (paint.pattern == nullptr || paint.cell <= 0) {
    *color = paint.foreground;
    return true;
  }
  const int32_t cx = ((x - paint.originX) % paint.cell + paint.cell) % paint.cell;
  const int32_t cy = ((y - paint.originY) % paint.cell + paint.cell) % paint.cell;
  if (paint.patternBits == 24) {
    const uint8_t* p = paint.pattern + (static_cast<size_t>(cy) * paint.cell + cx) * 3;
    *color = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    return true;
  }
  const uint8_t* row = paint.pattern + static_cast<size_t>(cy) * ((paint.cell + 7) / 8);
  if ((row[cx >> 3] >> (7 - (cx & 7))) & 1) {
    *color = paint.foreground;
    return true;
  }
  if (paint.transparent) return false;
  *color = paint.background;
  return true;
}

void Paint(RasterBitmap& bitmap, const RasterClip& clip, int32_t x, int32_t y, const RasterPaint& paint,
           const uint32_t* source) {
  if (!Inside(bitmap, clip, x, y)) return;
  uint32_t pattern = 0;
  // A fill has no image: its source is the brush too.
  const bool needsBrush = RasterUsesPattern(paint.rop3) || (source == nullptr && RasterUsesSource(paint.rop3));
  if (needsBrush && !PatternAt(paint, x, y, &pattern)) return;
  const uint32_t s = source != nullptr ? *source : pattern;
  const uint32_t dest = RasterGetPixel(bitmap, x, y);
  RasterSetPixel(bitmap, x, y, RasterApply(paint.rop3, pattern, s, dest) & 0xFFFFFF);
}

// A fill of x0 to x1 inclusive of a row that lies inside the bitmap and the
// clip: the same pixels as Paint of each, with the brush and, where the
// operation leaves the destination out, the colour worked out once.
static void FillRun(RasterBitmap& bitmap, int32_t y, int32_t x0, int32_t x1, const RasterPaint& paint) {
  const bool needsBrush = RasterUsesPattern(paint.rop3) || RasterUsesSource(paint.rop3);
  if (!needsBrush || paint.pattern == nullptr || paint.cell <= 0) {
    const uint32_t p = needsBrush ? paint.foreground : 0;
    if (!RasterUsesDest(paint.rop3)) {
      SetRun(bitmap, y, x0, x1, RasterApply(paint.rop3, p, p, 0) & 0xFFFFFF);
      return;
    }
    for (int32_t x = x0; x <= x1; ++x)
      RasterSetPixel(bitmap, x, y, RasterApply(paint.rop3, p, p, RasterGetPixel(bitmap, x, y)) & 0xFFFFFF);
    return;
  }
  for (int32_t x = x0; x <= x1; ++x) {
    uint32_t pattern = 0;
    if (!PatternAt(paint, x, y, &pattern)) continue;
    RasterSetPixel(bitmap, x, y, RasterApply(paint.rop3, pattern, pattern, RasterGetPixel(bitmap, x, y)) & 0xFFFFFF);
  }
}

void PaintRow(RasterBitmap& bitmap, const RasterClip& clip, int32_t y, int32_t x0, int32_t x1,
              const RasterPaint& paint) {
  if (y < 0 || y >= bitmap.height || y < clip.rect.top || y >= clip.rect.bottom) return;
  x0 = std::max({x0, 0, clip.rect.left});
  x1 = std::min({x1, bitmap.width - 1, clip.rect.right - 1});
  if (x0 > x1) return;
  if (clip.mask == nullptr) {
    FillRun(bitmap, y, x0, x1, paint);
    return;
  }
  if (y >= clip.maskHeight) return;
  x1 = std::min(x1, clip.maskWidth - 1);
  const uint8_t* in = clip.mask->data() + static_cast<size_t>(y) * clip.maskWidth;
  for (int32_t x = x0; x <= x1;) {
    while (x <= x1 && in[x] == 0) ++x;
    const int32_t start = x;
    while (x <= x1 && in[x] != 0) ++x;
    if (x > start) FillRun(bitmap, y, start, x - 1, paint);
  }
}

void PaintMask(RasterBitmap& bitmap, const RasterClip& clip, const std::vector<uint8_t>& mask,
               const RasterPaint& paint) {
  for (int32_t y = 0; y < bitmap.height; ++y) {
    if (y < clip.rect.top || y >= clip.rect.bottom) continue;
    const uint8_t* row = mask.data() + static_cast<size_t>(y) * bitmap.width;
    // Rows the drawing did not reach are passed over 32 and 8 bytes at a
    // time.
    for (int32_t x = 0; x < bitmap.width;) {
      if (x + 32 <= bitmap.width) {
        uint64_t words[4];
        std::memcpy(words, row + x, 32);
        if ((words[0] | words[1] | words[2] | words[3]) == 0) {
          x += 32;
          continue;
        }
      }
      if (x + 8 <= bitmap.width) {
        uint64_t word;
        std::memcpy(&word, row + x, 8);
        if (word == 0) {
          x += 8;
          continue;
        }
      }
      if (row[x] == 0) {
        ++x;
        continue;
      }
      const int32_t start = x;
      while (x < bitmap.width && row[x] != 0) ++x;
      PaintRow(bitmap, clip, y, start, x - 1, paint);
    }
  }
}

}  // namespace raster_internal

using namespace raster_internal;

void RasterFillRect(RasterBitmap& bitmap, const RasterClip& clip, const RECTL& rect, const RasterPaint& paint) {
  const int32_t left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
  const int32_t top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
  for (int32_t y = std::max(top, 0); y < std::min(bottom, bitmap.height); ++y)
    PaintRow(bitmap, clip, y, left, right - 1, paint);
}

void RasterFillSpans(RasterBitmap& bitmap, const RasterClip& clip, const RasterSpan* spans, size_t count,
                     const RasterPaint& paint) {
  for (size_t i = 0; i < count; ++i) PaintRow(bitmap, clip, spans[i].y, spans[i].x0, spans[i].x1, paint);
}

void RasterBlit(RasterBitmap& bitmap, const RasterClip& clip, const RECTL& destination, const RasterSource& source,
                const RECTL& sourceRect, const RasterPaint& paint) {
  const int64_t dw = int64_t{destination.right} - destination.left;
  const int64_t dh = int64_t{destination.bottom} - destination.top;
  const int64_t sw = int64_t{sourceRect.right} - sourceRect.left;
  const int64_t sh = int64_t{sourceRect.bottom} - sourceRect.top;
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0 || !source.pixel) return;
  const int64_t x0 = std::min<int64_t>(destination.left, destination.right);
  const int64_t y0 = std::min<int64_t>(destination.top, destination.bottom);
  const int64_t ax = std::abs(dw), ay = std::abs(dh);
  for (int64_t j = std::max<int64_t>(0, -y0); j < ay && y0 + j < bitmap.height; ++j) {
    // Destination row j (from the rectangle's top) maps to a source row;
    // a reversed destination or source mirrors.
    const int64_t dj = dh > 0 ? j : ay - 1 - j;
    int64_t sy = (dj * std::abs(sh)) / ay;
    sy = sh > 0 ? sourceRect.top + sy : sourceRect.top - 1 - sy;
    if (sy < 0 || sy >= source.height) continue;
    for (int64_t i = std::max<int64_t>(0, -x0); i < ax && x0 + i < bitmap.width; ++i) {
      const int64_t di = dw > 0 ? i : ax - 1 - i;
      int64_t sx = (di * std::abs(sw)) / ax;
      sx = sw > 0 ? sourceRect.left + sx : sourceRect.left - 1 - sx;
      if (sx < 0 || sx >= source.width) continue;
      const uint32_t s = source.pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
      Paint(bitmap, clip, static_cast<int32_t>(x0 + i), static_cast<int32_t>(y0 + j), paint, &s);
    }
  }
}
