// The engine's bit-block transfers: every pixel of the six bitmap formats
// read and written as its raw value (an index for 1, 4 and 8 bits, a
// colour 0x00RRGGBB for 24 and 32 bits, 5-5-5 for 16 bits), colours moved
// between formats through the translation, and the ternary operation of the
// host's raster core applied to the values.
#include "platform/gdi/engine_blt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/gdi/surface.h"
#include "platform/host.h"
#include "platform/raster.h"

namespace {

// One lock for both the call log and the set of live brushes. Like them it is allocated once and
// never deleted, so it still works for brushes destroyed at program exit.
std::mutex& LogLock() {
  static auto* lock = new std::mutex();
  return *lock;
}
std::vector<std::string>& LogCalls() {
  static auto* calls = new std::vector<std::string>();
  return *calls;
}

// The exported functions below that log do so before checking their arguments, so the log also
// holds calls that failed, in the order they came in.
void Record(const char* name) {
  std::lock_guard<std::mutex> hold(LogLock());
  LogCalls().emplace_back(name);
}

// Asks the host whether a failure is to be simulated for this function. If so, the host's error
// becomes the last error and the caller returns its failure value at once.
bool Fault(const char* name) {
  DWORD error = 0;
  if (!HostFaultHit(name, &error)) return false;
  SetLastError(error);
  return true;
}

bool Indexed(ULONG format) { return format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP; }

// Gives 0 for an unknown format, which is how Usable rejects it before the pixel functions see it.
int BitsOf(ULONG format) {
  static constexpr int kBits[7] = {0, 1, 4, 8, 16, 24, 32};
  return format >= 1 && format <= 6 ? kBits[format] : 0;
}

// The condition for Get and Set: an engine bitmap with pixels, a known format and a size above
// zero. Device surfaces fail it.
bool Usable(const SURFOBJ* so) {
  return so != nullptr && so->iType == STYPE_BITMAP && so->pvScan0 != nullptr && BitsOf(so->iBitmapFormat) != 0 &&
         so->sizlBitmap.cx > 0 && so->sizlBitmap.cy > 0;
}

// lDelta is signed, so bitmaps stored bottom-up work too: with lDelta -8, row 2 starts 16 bytes
// before pvScan0. The product is formed in pointer width, so a large bitmap does not overflow 32
// bits.
uint8_t* RowOf(const SURFOBJ* so, LONG y) {
  return static_cast<uint8_t*>(so->pvScan0) + static_cast<ptrdiff_t>(so->lDelta) * y;
}

// Does no bounds check; callers keep x and y inside the bitmap. Pixels are packed from the high
// bits down: at 1 bit, x = 10 is bit 5 of byte 1, and at 4 bits an even x is the high half of its
// byte. The 24 and 32 bit formats store blue, green, red, and the fourth byte of a 32-bit pixel is
// ignored.
uint32_t Get(const SURFOBJ* so, LONG x, LONG y) {
  const uint8_t* row = RowOf(so, y);
  switch (so->iBitmapFormat) {
    case BMF_1BPP: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return uint32_t{row[2 * x]} | (uint32_t{row[2 * x + 1]} << 8);
    case BMF_24BPP: {
      const uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
      return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    }
    default: {
      const uint8_t* p = row + 4 * static_cast<ptrdiff_t>(x);
      return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    }
  }
}

// The counterpart of Get, with the same need for coordinates in range. At 1 and 4 bits the byte is
// read, changed and written back, so neighbouring pixels survive. The top bit of a 16-bit pixel
// and the fourth byte of a 32-bit one are written as 0.
void Set(SURFOBJ* so, LONG x, LONG y, uint32_t v) {
  uint8_t* row = RowOf(so, y);
  switch (so->iBitmapFormat) {
    case BMF_1BPP: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      return;
    }
    case BMF_4BPP:
      row[x >> 1] = (x & 1) ? static_cast<uint8_t>((row[x >> 1] & 0xF0) | (v & 0x0F))
                            : static_cast<uint8_t>((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
      return;
    case BMF_8BPP: row[x] = static_cast<uint8_t>(v); return;
    case BMF_16BPP:
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>((v >> 8) & 0x7F);
      return;
    case BMF_24BPP: {
      uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      return;
    }
    default: {
      uint8_t* p = row + 4 * static_cast<ptrdiff_t>(x);
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      p[3] = 0;
    }
  }
}

// The weights add up to 1024, so the result is the grey level times 1024: white gives 255 * 1024.
// Callers divide by 1024 to get 0 to 255.
uint32_t Brightness(uint32_t c) { return ((c >> 16) & 0xFF) * 306 + ((c >> 8) & 0xFF) * 601 + (c & 0xFF) * 117; }

// Spreads 0 to 31 over 0 to 255, so full intensity becomes exactly 255; 16 becomes 131.
uint32_t From555(uint32_t v) {
  const uint32_t b = v & 0x1F, g = (v >> 5) & 0x1F, r = (v >> 10) & 0x1F;
  return ((r * 255 / 31) << 16) | ((g * 255 / 31) << 8) | (b * 255 / 31);
}
// Keeps the top five bits of each channel. This undoes From555 exactly: 131 >> 3 is 16 again.
uint32_t To555(uint32_t c) {
  return (((c >> 19) & 0x1F) << 10) | (((c >> 11) & 0x1F) << 5) | ((c >> 3) & 0x1F);
}

// The colour of a raw value of a format: through the translation for an
// indexed value, else the grey of the index.
uint32_t ColorOf(ULONG format, uint32_t v, const XLATEOBJ* xlate) {
  // The table's entries are read as colours. An index past its end gives black rather than reading
  // beyond the table.
  if (Indexed(format)) {
    if (xlate != nullptr && xlate->pulXlate != nullptr && xlate->cEntries != 0)
      return v < xlate->cEntries ? xlate->pulXlate[v] & 0xFFFFFF : 0;
    // Scales the index so that the highest one is white: at 4 bits, 5 * 255 / 15 is 85, the grey
    // 0x555555.
    const uint32_t top = (1u << BitsOf(format)) - 1;
    const uint32_t grey = v * 255 / top;
    return (grey << 16) | (grey << 8) | grey;
  }
  if (format == BMF_16BPP) return From555(v);
  return v & 0xFFFFFF;
}

// A colour as the raw value of a format (an indexed target takes 1 for a
// light colour at 1 bit, the grey level otherwise).
uint32_t ValueOf(ULONG format, uint32_t color) {
  // The indexed results match the greys ColorOf gives when there is no table: at 4 bits the grey
  // 85 becomes 85 * 15 / 255 = 5 again. At 1 bit the threshold is a grey level of 128.
  switch (format) {
    case BMF_1BPP: return Brightness(color) >= 1024 * 128 ? 1 : 0;
    case BMF_4BPP: return Brightness(color) / 1024 * 15 / 255;
    case BMF_8BPP: return Brightness(color) / 1024;
    case BMF_16BPP: return To555(color);
    default: return color & 0xFFFFFF;
  }
}

// A source value as the target takes it: between indexed formats without a
// translation the index itself; otherwise through the colour.
uint32_t Translate(ULONG from, ULONG to, uint32_t v, const XLATEOBJ* xlate) {
  const bool table = xlate != nullptr && xlate->pulXlate != nullptr && xlate->cEntries != 0;
  // A wider index loses its high bits here: 0x37 at 8 bits becomes 7 at 4 bits. With a table this
  // shortcut is skipped, and even two indexed formats go through the colour.
  if (Indexed(from) && !table && Indexed(to)) return v & ((1u << BitsOf(to)) - 1);
  if (from == to && !table) return v;
  return ValueOf(to, ColorOf(from, v, xlate));
}

// The bits that carry a value in a format: 0x0F at 4 bits, 0x7FFF at 16, and the three colour
// bytes at 24 and 32. Run and EngEraseSurface cut their results to it.
uint32_t ValueMask(ULONG format) {
  const int bits = BitsOf(format);
  return bits >= 24 ? 0xFFFFFF : bits == 16 ? 0x7FFF : (1u << bits) - 1;
}

// Right and bottom edges are outside, as usual for a RECTL. The bounds are tested first, so the
// rectangles of a complex clip are searched just for pixels that could be in one of them.
bool InsideClip(const CLIPOBJ* pco, LONG x, LONG y) {
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return true;
  const RECTL& b = pco->rclBounds;
  if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return false;
  if (pco->iDComplexity != DC_COMPLEX) return true;
  for (const RECTL& r : HostClipRects(const_cast<CLIPOBJ*>(pco)))
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

constexpr uint8_t kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};

}  // namespace

// The host's brush behind the public BRUSHOBJ. Drivers see the base part; the host gets back to
// the rest through BrushOf, which first checks that the brush is one of its own.
struct HostBrush::Object : BRUSHOBJ {
  ULONG hatch = 0xFFFFFFFF;
  // Borrowed, like xlate and target: the brush frees none of them, so they must outlive its use.
  SURFOBJ* pattern = nullptr;
  XLATEOBJ* xlate = nullptr;
  // The background colour at 0 and the hatch colour at 1; hatchXlate points into this vector, so
  // it must not be resized after that.
  std::vector<ULONG> hatchColors;
  XLATEOBJ hatchXlate{};
  SURFOBJ* target = nullptr;
  bool asked = false;
  int realizeCalls = 0;
  // Memory handed out for realized brushes. Blocks are only added, so an earlier one stays valid
  // until the brush is destroyed even when the driver allocates again.
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
};

namespace {

// The brush objects the host made: a driver may hand the engine a brush
// object of its own, which must not be read past its public part.
std::set<const BRUSHOBJ*>& LiveBrushes() {
  static auto* brushes = new std::set<const BRUSHOBJ*>();
  return *brushes;
}

// Looks the address up without reading through it, so a driver's own brush object gives null
// instead of being cast to a type it is not.
HostBrush::Object* BrushOf(BRUSHOBJ* pbo) {
  std::lock_guard<std::mutex> hold(LogLock());
  if (pbo == nullptr || LiveBrushes().count(pbo) == 0) return nullptr;
  return static_cast<HostBrush::Object*>(pbo);
}

// The brush's colour at a target pixel, as the colour 0x00RRGGBB.
uint32_t BrushColorAt(BRUSHOBJ* pbo, const POINTL* origin, LONG x, LONG y) {
  // No brush counts as black, and so does a pattern brush the host did not make, as its pattern
  // cannot be read.
  if (pbo == nullptr) return 0;
  if (pbo->iSolidColor != kBrushPatternColor) return pbo->iSolidColor & 0xFFFFFF;
  HostBrush::Object* brush = BrushOf(pbo);
  if (brush == nullptr) return 0;
  const LONG ox = origin != nullptr ? origin->x : 0, oy = origin != nullptr ? origin->y : 0;
  if (brush->pattern == nullptr) {
    // Also keeps the row index within the hatch table; the default hatch of a brush that was given
    // none ends here.
    if (brush->hatch >= HS_DDI_MAX) return 0;
    // The second modulo keeps the cell in 0 to 7 left of or above the origin too: for x - ox = -3,
    // -3 % 8 is -3, and adding 8 gives cell 5.
    const LONG cx = ((x - ox) % 8 + 8) % 8, cy = ((y - oy) % 8 + 8) % 8;
    const bool on = (kHatchRows[brush->hatch][cy] >> (7 - cx)) & 1;
    return brush->hatchColors[on ? 1 : 0] & 0xFFFFFF;
  }
  const SURFOBJ* p = brush->pattern;
  if (!Usable(p)) return 0;
  const LONG w = p->sizlBitmap.cx, h = p->sizlBitmap.cy;
  const LONG cx = ((x - ox) % w + w) % w, cy = ((y - oy) % h + h) % h;
  return ColorOf(p->iBitmapFormat, Get(p, cx, cy), brush->xlate);
}

// One transfer over every destination pixel: the source pixel (nearest, for
// a stretch), the mask bit choosing the ROP3, the brush and the old pixel.
struct Transfer {
  SURFOBJ* target;
  SURFOBJ* source;
  SURFOBJ* mask;
  CLIPOBJ* clip;
  XLATEOBJ* xlate;
  // Either rectangle may have its edges reversed, which mirrors the transfer along that axis; Run
  // works this out from the signs of the widths and heights.
  RECTL dest;
  RECTL src;
  POINTL maskPoint;
  BRUSHOBJ* brush;
  POINTL* brushOrigin;
  // The low byte is the operation where the mask is 1, the high byte the one where it is 0.
  ROP4 rop4;
  bool halftone;
};

constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A plain copy (ROP4 0xCCCC) between two 24-bit bitmaps, neither scaled
// nor mirrored, without a colour table and under no clip or a rectangle:
// each destination row's stretch is its source row's bytes, so the rows are
// copied whole. The same pixels as the loop below; false when the transfer
// is not such a copy.
bool CopyRows(const Transfer& t, int64_t dw, int64_t dh, int64_t sw, int64_t sh) {
  SURFOBJ* d = t.target;
  const SURFOBJ* s = t.source;
  // With 0xCCCC both halves are the same operation, so a mask has no effect and is not looked at.
  // Bitmaps that share pixels are left to the loop, because memcpy must not be given overlapping
  // memory.
  if (t.rop4 != 0xCCCC || s == nullptr || s == d || d->iBitmapFormat != BMF_24BPP ||
      s->iBitmapFormat != BMF_24BPP || s->pvScan0 == d->pvScan0)
    return false;
  // A table would change the colours on the way, so the bytes could not be copied as they are.
  if (t.xlate != nullptr && t.xlate->pulXlate != nullptr && t.xlate->cEntries != 0) return false;
  if (dw <= 0 || dh <= 0 || sw != dw || sh != dh) return false;
  // Cuts the area to what both bitmaps hold. Source column 0 lands at dest.left - src.left: with
  // dest.left 10 and src.left -4, copying starts at column 14, and sx below comes out as -4 + 4 =
  // 0. The right, top and bottom edges follow the same rule.
  int64_t left = std::max<int64_t>({0, t.dest.left, t.dest.left - t.src.left});
  int64_t right = std::min<int64_t>({d->sizlBitmap.cx, t.dest.right, t.dest.left + (s->sizlBitmap.cx - t.src.left)});
  int64_t top = std::max<int64_t>({0, t.dest.top, t.dest.top - t.src.top});
  int64_t bottom = std::min<int64_t>({d->sizlBitmap.cy, t.dest.bottom, t.dest.top + (s->sizlBitmap.cy - t.src.top)});
  if (t.clip != nullptr && t.clip->iDComplexity != DC_TRIVIAL) {
    // Several rectangles could split a row, so this case goes back to the pixel loop.
    if (t.clip->iDComplexity == DC_COMPLEX) return false;
    const RECTL& b = t.clip->rclBounds;
    left = std::max<int64_t>(left, b.left);
    right = std::min<int64_t>(right, b.right);
    top = std::max<int64_t>(top, b.top);
    bottom = std::min<int64_t>(bottom, b.bottom);
  }
  for (int64_t y = top; y < bottom && left < right; ++y) {
    const int64_t sy = t.src.top + (y - t.dest.top), sx = t.src.left + (left - t.dest.left);
    std::memcpy(RowOf(d, static_cast<LONG>(y)) + 3 * left, RowOf(s, static_cast<LONG>(sy)) + 3 * sx,
                static_cast<size_t>(3 * (right - left)));
  }
  // True also when nothing was left after clipping: the transfer is done, and the loop would draw
  // nothing either.
  return true;
}

// Every transfer ends here. It checks the source and the mask only when the operation needs them,
// tries the fast row copy, and otherwise visits each target pixel. The target must already have
// passed CheckTarget, since it is used without another test.
BOOL Run(const Transfer& t) {
  SURFOBJ* d = t.target;
  const uint8_t fore = static_cast<uint8_t>(t.rop4 & 0xFF), back = static_cast<uint8_t>((t.rop4 >> 8) & 0xFF);
  // Without a mask, or with equal halves, the low byte applies to every pixel.
  const bool useMask = t.mask != nullptr && fore != back;
  const bool needSource = RasterUsesSource(fore) || RasterUsesSource(back);
  const bool needPattern = RasterUsesPattern(fore) || RasterUsesPattern(back);
  if (needSource && !Usable(t.source)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (useMask && (!Usable(t.mask) || t.mask->iBitmapFormat != BMF_1BPP)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Widened to 64 bits before subtracting, so rectangles with extreme edges do not overflow.
  const int64_t dw = int64_t{t.dest.right} - t.dest.left, dh = int64_t{t.dest.bottom} - t.dest.top;
  const int64_t sw = int64_t{t.src.right} - t.src.left, sh = int64_t{t.src.bottom} - t.src.top;
  // An empty rectangle is a success with nothing drawn, not an error.
  if (dw == 0 || dh == 0) return TRUE;
  if (needSource && (sw == 0 || sh == 0)) return TRUE;
  const int64_t x0 = std::min<int64_t>(t.dest.left, t.dest.right), y0 = std::min<int64_t>(t.dest.top, t.dest.bottom);
  const int64_t ax = std::llabs(dw), ay = std::llabs(dh);
  if (CopyRows(t, dw, dh, sw, sh)) return TRUE;
  const uint32_t mask = ValueMask(d->iBitmapFormat);
  // Starts at the first row on the surface and stops at its end, so off-surface parts cost no
  // time: with y0 = -5 the loop begins at j = 5, which is row 0.
  for (int64_t j = std::max<int64_t>(0, -y0); j < ay && y0 + j < d->sizlBitmap.cy; ++j) {
    // A reversed target counts its rows from the far end, which turns the image over.
    const int64_t dj = dh > 0 ? j : ay - 1 - j;
    // Picks the nearest source row by whole division: 4 rows stretched to 8 give 0, 0, 1, 1, 2, 2,
    // 3, 3, and 8 shrunk to 4 give 0, 2, 4, 6. A height of 0, possible here when no source is
    // needed, is taken as 1 and gives row 0.
    const int64_t sj = (dj * std::llabs(sh == 0 ? 1 : sh)) / ay;
    // A reversed source is walked downwards from its exclusive edge: top 4 and bottom 0 give rows
    // 3, 2, 1, 0.
    const int64_t sy = sh >= 0 ? t.src.top + sj : t.src.top - 1 - sj;
    const LONG y = static_cast<LONG>(y0 + j);
    for (int64_t i = std::max<int64_t>(0, -x0); i < ax && x0 + i < d->sizlBitmap.cx; ++i) {
      const LONG x = static_cast<LONG>(x0 + i);
      if (!InsideClip(t.clip, x, y)) continue;
      const int64_t di = dw > 0 ? i : ax - 1 - i;
      const int64_t si = (di * std::llabs(sw == 0 ? 1 : sw)) / ax;
      const int64_t sx = sw >= 0 ? t.src.left + si : t.src.left - 1 - si;
      uint8_t rop3 = fore;
      if (useMask) {
        // The mask follows the source position, so it is stretched along with the image. Points
        // outside the mask count as 0. With ROP4 0xAACC, a 1 copies the source (0xCC) and a 0
        // leaves the target as it is (0xAA).
        const int64_t mx = t.maskPoint.x + (sx - t.src.left), my = t.maskPoint.y + (sy - t.src.top);
        const bool on = mx >= 0 && my >= 0 && mx < t.mask->sizlBitmap.cx && my < t.mask->sizlBitmap.cy &&
                        Get(t.mask, static_cast<LONG>(mx), static_cast<LONG>(my)) != 0;
        rop3 = on ? fore : back;
      }
      uint32_t s = 0;
      if (needSource) {
        // Where the source has no pixel the target keeps its old one; nothing is filled in.
        if (sx < 0 || sy < 0 || sx >= t.source->sizlBitmap.cx || sy >= t.source->sizlBitmap.cy) continue;
        const uint32_t raw = Get(t.source, static_cast<LONG>(sx), static_cast<LONG>(sy));
        // Ordered dithering, done just for 1-bit targets. The grey level is reduced to 0 to 15 and
        // compared with a 4 by 4 cell picked by the target position: level 128 gives 8, which
        // exceeds the cells 0 to 7, so half the pixels are set.
        if (t.halftone && d->iBitmapFormat == BMF_1BPP) {
          const uint32_t level = Brightness(ColorOf(t.source->iBitmapFormat, raw, t.xlate)) / 1024;
          s = level * 16 / 256 > kBayer[y & 3][x & 3] ? 1 : 0;
        } else {
          s = Translate(t.source->iBitmapFormat, d->iBitmapFormat, raw, t.xlate);
        }
      }
      const uint32_t p = needPattern ? ValueOf(d->iBitmapFormat, BrushColorAt(t.brush, t.brushOrigin, x, y)) : 0;
      const uint32_t old = Get(d, x, y);
      // For a 1-bit target each operand is widened to all ones or all zeros before the operation,
      // and the mask cuts the result back to one bit.
      const auto wide = [&](uint32_t v) { return mask == 1 ? ((v & 1) ? 0xFFFFFFFFu : 0u) : v; };
      Set(d, x, y, RasterApply(rop3, wide(p), wide(s), wide(old)) & mask);
    }
  }
  return TRUE;
}

// For the target of an exported function: a surface the engine cannot write sets the last error.
bool CheckTarget(SURFOBJ* so) {
  if (Usable(so)) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace

// Returns the driver's realization of the brush, asking for it on first use. The driver's
// DrvRealizeBrush is expected to call BRUSHOBJ_pvAllocRbrush, which sets pvRbrush, so that field
// is read again after the call. Once set, it is returned without asking the driver.
extern "C" PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  Record("BRUSHOBJ_pvGetRbrush");
  if (pbo == nullptr) return nullptr;
  if (pbo->pvRbrush != nullptr) return pbo->pvRbrush;
  HostBrush::Object* brush = BrushOf(pbo);
  // SetTarget must have been called first: the target's hdev is what leads to the driver's entry,
  // which GdiDevice stores when it enables a state.
  if (brush == nullptr || brush->target == nullptr) return nullptr;
  const auto realize = DdiFromPfn<PFN_DrvRealizeBrush>(HostDeviceEntry(brush->target->hdev, INDEX_DrvRealizeBrush));
  if (realize == nullptr) return nullptr;
  // Counts attempts, so a realization the driver refuses is included and will be tried again next
  // time.
  ++brush->realizeCalls;
  XLATEOBJ* xlate = brush->pattern != nullptr ? brush->xlate : &brush->hatchXlate;
  // HS_DDI_MAX, one past the last hatch style, tells the driver that the brush is a bitmap pattern
  // and not a hatch.
  const ULONG hatch = brush->pattern != nullptr ? HS_DDI_MAX : brush->hatch;
  if (!realize(pbo, brush->target, brush->pattern, nullptr, xlate, hatch)) return nullptr;
  return pbo->pvRbrush;
}

extern "C" PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  Record("BRUSHOBJ_pvAllocRbrush");
  HostBrush::Object* brush = BrushOf(pbo);
  if (brush == nullptr || cj == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (Fault("BRUSHOBJ_pvAllocRbrush")) return nullptr;
  // The block starts zeroed and belongs to the brush; the driver must not free it.
  brush->blocks.push_back(std::make_unique<uint8_t[]>(cj));
  pbo->pvRbrush = brush->blocks.back().get();
  return pbo->pvRbrush;
}

// For a hatch or pattern brush this is the marker kBrushPatternColor, not a colour.
extern "C" ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo != nullptr ? pbo->iSolidColor : 0; }

extern "C" BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                            POINTL* pptlSrc) {
  Record("EngCopyBits");
  if (Fault("EngCopyBits")) return FALSE;
  if (!CheckTarget(psoDest) || !Usable(psoSrc) || prclDest == nullptr || pptlSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The target rectangle is put in order first, so a copy never mirrors. The source rectangle is
  // given the same size, so it never scales either.
  RECTL d = *prclDest;
  if (d.right < d.left) std::swap(d.left, d.right);
  if (d.bottom < d.top) std::swap(d.top, d.bottom);
  const RECTL s{pptlSrc->x, pptlSrc->y, pptlSrc->x + (d.right - d.left), pptlSrc->y + (d.bottom - d.top)};
  return Run(Transfer{psoDest, psoSrc, nullptr, pco, pxlo, d, s, {}, nullptr, nullptr, 0xCCCC, false});
}

extern "C" BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                          ROP4 rop4) {
  Record("EngBitBlt");
  if (Fault("EngBitBlt")) return FALSE;
  // The source is not checked here: an operation that does not use one may pass null, and Run
  // tests it when it is needed.
  if (!CheckTarget(psoTrg) || prclTrg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL d = *prclTrg;
  if (d.right < d.left) std::swap(d.left, d.right);
  if (d.bottom < d.top) std::swap(d.top, d.bottom);
  const POINTL sp = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
  const RECTL s{sp.x, sp.y, sp.x + (d.right - d.left), sp.y + (d.bottom - d.top)};
  const POINTL mp = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
  // The mask is indexed from the mask point as the source is from its point.
  const POINTL maskPoint{mp.x, mp.y};
  return Run(Transfer{psoTrg, psoSrc, psoMask, pco, pxlo, d, s, maskPoint, pbo, pptlBrush, rop4 & 0xFFFF, false});
}

extern "C" BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                              POINTL* pptlMask, ULONG iMode) {
  Record("EngStretchBlt");
  if (Fault("EngStretchBlt")) return FALSE;
  if (!CheckTarget(psoDest) || !Usable(psoSrc) || prclDest == nullptr || prclSrc == nullptr || iMode < 1 ||
      iMode > kStretchHalftone) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A mask given here keeps the pixels where it is 1 (ROP4 0xAACC).
  const ROP4 rop4 = psoMask != nullptr ? 0xAACC : 0xCCCC;
  const POINTL mp = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
  // The rectangles are passed on as given, without ordering their edges, so that reversed ones
  // mirror the image.
  return Run(Transfer{psoDest, psoSrc, psoMask, pco, pxlo, *prclDest, *prclSrc, mp, nullptr, nullptr, rop4,
                      iMode == kStretchHalftone});
}

extern "C" BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                 POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  Record("EngStretchBltROP");
  if (Fault("EngStretchBltROP")) return FALSE;
  // As in EngBitBlt, the source is left for Run to check, because the operation may not use it.
  if (!CheckTarget(psoDest) || prclDest == nullptr || prclSrc == nullptr || iMode < 1 || iMode > kStretchHalftone) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const POINTL mp = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
  // No brush origin is passed, so patterns are aligned to (0, 0) of the target.
  return Run(Transfer{psoDest, psoSrc, psoMask, pco, pxlo, *prclDest, *prclSrc, mp, pbo, nullptr, rop4 & 0xFFFF,
                      iMode == kStretchHalftone});
}

extern "C" BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  Record("EngEraseSurface");
  if (Fault("EngEraseSurface")) return FALSE;
  if (!CheckTarget(pso) || prcl == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Accepts the edges in either order and cuts the rectangle to the surface, because Set does no
  // bounds check. A rectangle wholly outside leaves the loops nothing to do and still succeeds.
  const LONG left = std::max<LONG>(0, std::min(prcl->left, prcl->right));
  const LONG right = std::min<LONG>(pso->sizlBitmap.cx, std::max(prcl->left, prcl->right));
  const LONG top = std::max<LONG>(0, std::min(prcl->top, prcl->bottom));
  const LONG bottom = std::min<LONG>(pso->sizlBitmap.cy, std::max(prcl->top, prcl->bottom));
  // iColor is a raw value of the surface's format, an index on indexed surfaces, and is not
  // translated.
  const uint32_t value = iColor & ValueMask(pso->iBitmapFormat);
  for (LONG y = top; y < bottom; ++y)
    for (LONG x = left; x < right; ++x) Set(pso, x, y, value);
  return TRUE;
}

// ---- Host side --------------------------------------------------------------

HostXlate::HostXlate(std::vector<ULONG> colors, FLONG flags) : colors_(std::move(colors)) {
  object_.flXlate = flags;
  object_.cEntries = static_cast<ULONG>(colors_.size());
  object_.pulXlate = colors_.empty() ? nullptr : colors_.data();
}
HostXlate::~HostXlate() = default;

HostBrush::HostBrush() : object_(std::make_unique<Object>()) {
  object_->iSolidColor = 0;
  object_->pvRbrush = nullptr;
  object_->flColorType = 0;
  // Registered under its heap address, which stays the same for the brush's whole life and is the
  // pointer get() hands out.
  std::lock_guard<std::mutex> hold(LogLock());
  LiveBrushes().insert(object_.get());
}
HostBrush::~HostBrush() {
  // Removed from the set while the object still exists; members are destroyed after this body, so
  // BrushOf cannot find a freed brush.
  std::lock_guard<std::mutex> hold(LogLock());
  LiveBrushes().erase(object_.get());
}

std::unique_ptr<HostBrush> HostBrush::Solid(ULONG color, FLONG colorType) {
  std::unique_ptr<HostBrush> brush(new HostBrush());
  brush->object_->iSolidColor = color;
  brush->object_->flColorType = colorType;
  return brush;
}

std::unique_ptr<HostBrush> HostBrush::Hatch(ULONG style, ULONG color, ULONG background) {
  std::unique_ptr<HostBrush> brush(new HostBrush());
  Object& o = *brush->object_;
  o.iSolidColor = kBrushPatternColor;
  o.hatch = style;
  // Background first, because a clear hatch bit reads entry 0 and a set one entry 1. The driver
  // gets the same two colours as a translation table when it realizes the brush.
  o.hatchColors = {background, color};
  o.hatchXlate.flXlate = XO_TABLE;
  o.hatchXlate.cEntries = 2;
  o.hatchXlate.pulXlate = o.hatchColors.data();
  return brush;
}

// Keeps the two pointers without copying what they point to; the caller must keep the bitmap and
// the translation alive while the brush is in use.
std::unique_ptr<HostBrush> HostBrush::Pattern(SURFOBJ* pattern, XLATEOBJ* xlate) {
  std::unique_ptr<HostBrush> brush(new HostBrush());
  brush->object_->iSolidColor = kBrushPatternColor;
  brush->object_->pattern = pattern;
  brush->object_->xlate = xlate;
  return brush;
}

BRUSHOBJ* HostBrush::get() const { return object_.get(); }
// Needed before a driver can have the brush realized. A realization made earlier is kept, not
// redone for the new target.
void HostBrush::SetTarget(SURFOBJ* target) { object_->target = target; }
int HostBrush::RealizeCalls() const { return object_->realizeCalls; }

std::vector<std::string> HostEngineBltCalls() {
  std::lock_guard<std::mutex> hold(LogLock());
  // Returns a copy made under the lock, so the caller can read it while other threads go on
  // logging.
  return LogCalls();
}

void HostClearEngineBltCalls() {
  std::lock_guard<std::mutex> hold(LogLock());
  LogCalls().clear();
}
