// Brush realization: hatches, patterns and two-colour bitmaps become one
// 32 x 32 cell of 1 bit (foreground and background colour) or 24 bits,
// kept by the brush object; solid colours use the device state's record.
//
// Patterns are read in picture order (the top row first, through the
// surface's first scan line and row offset), so a bottom-up pattern gives
// the same cell as the top-down pattern of the same picture.
#include "render/src/brush.h"

#include <cstring>

#include "platform/gdi/engine_blt.h"
#include "platform/gdi/engine_objects.h"
#include "platform/gdi/surface.h"
#include "render/src/image.h"
#include "render/src/pdev.h"
#include "render/src/pdl_records.h"

namespace {

constexpr int kCell = 32;
constexpr uint32_t kMonoBytes = kCell * kCell / 8;   // 128
constexpr uint32_t kColorBytes = kCell * kCell * 3;  // 3072
constexpr ULONG kDitherHalftone = 2;                // DCR_HALFTONE

constexpr uint8_t kHatchPatternTable[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};

ULONG XlateEntry(const XLATEOBJ* xlate, ULONG index, ULONG fallback) {
  if (xlate == nullptr || xlate->pulXlate == nullptr || index >= xlate->cEntries) return fallback;
  return xlate->pulXlate[index] & 0xFFFFFF;
}

const uint8_t* PatternRow(const SURFOBJ* pattern, LONG y) {
  return static_cast<const uint8_t*>(pattern->pvScan0) + static_cast<ptrdiff_t>(pattern->lDelta) * y;
}

bool Readable(const SURFOBJ* pattern) {
  return pattern != nullptr && pattern->pvScan0 != nullptr && pattern->sizlBitmap.cx > 0 &&
         pattern->sizlBitmap.cy > 0;
}

// A 24-bit pixel (blue, green, red) as a device colour.
uint32_t Bgr(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16); }

void PutBgr(uint8_t* cell, int x, int y, uint32_t color) {
  uint8_t* p = cell + (static_cast<size_t>(y) * kCell + x) * 3;
  p[0] = static_cast<uint8_t>(color);
  p[1] = static_cast<uint8_t>(color >> 8);
  p[2] = static_cast<uint8_t>(color >> 16);
}

void SetBit(uint8_t* cell, int x, int y) { cell[y * 4 + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7)); }

bool SameSize(const SURFOBJ* pattern, LONG w, LONG h) {
  return pattern->sizlBitmap.cx == w && pattern->sizlBitmap.cy == h;
}

// The device colour of a pattern pixel of any format (an index through the
// translation, 0 where it has no entry).
uint32_t PixelColor(const SURFOBJ* pattern, const XLATEOBJ* xlate, LONG x, LONG y) {
  const uint8_t* row = PatternRow(pattern, y);
  switch (pattern->iBitmapFormat) {
    case BMF_4BPP: return XlateEntry(xlate, (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4, 0);
    case BMF_8BPP: return XlateEntry(xlate, row[x], 0);
    case BMF_16BPP: {
      const uint32_t v = uint32_t{row[2 * x]} | (uint32_t{row[2 * x + 1]} << 8);
      const uint32_t b = v & 0x1F, g = (v >> 5) & 0x1F, r = (v >> 10) & 0x1F;
      return ((r * 255 / 32) << 16) | ((g * 255 / 32) << 8) | (b * 255 / 32);
    }
    case BMF_24BPP: return Bgr(row + 3 * static_cast<ptrdiff_t>(x));
    case BMF_32BPP: return Bgr(row + 4 * static_cast<ptrdiff_t>(x));
    default: return 0;
  }
}

// A 1-bit cell of a 1-bit pattern: 8 x 8 scaled by 2 and repeated, other
// sizes repeated; set where the source pixel is index 0.
void MonoFromMono(const SURFOBJ* pattern, uint8_t* cell) {
  const LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  const bool eight = SameSize(pattern, 8, 8);
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      const LONG sx = eight ? (x % 16) / 2 : x % w, sy = eight ? (y % 16) / 2 : y % h;
      const bool set = (PatternRow(pattern, sy)[sx >> 3] >> (7 - (sx & 7))) & 1;
      if (!set) SetBit(cell, x, y);
    }
  }
}

// A 1-bit cell of a two-colour 8 x 8 24-bit pattern: set where the pixel
// is the first colour.
void MonoFromTwoColors(const SURFOBJ* pattern, uint32_t first, uint8_t* cell) {
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x)
      if (PixelColor(pattern, nullptr, (x % 16) / 2, (y % 16) / 2) == first) SetBit(cell, x, y);
}

// A 24-bit cell read from the pattern: the top-left block x block pixels
// (pixels past a smaller pattern repeat it), repeated over the cell.
void ColorFromPixels(const SURFOBJ* pattern, const XLATEOBJ* xlate, int block, uint8_t* cell) {
  const LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x)
      PutBgr(cell, x, y, PixelColor(pattern, xlate, (x % block) % w, (y % block) % h));
}

DeviceBrush* NewBrush(BRUSHOBJ* pbo, uint16_t kind, int16_t bits, uint32_t patternBytes) {
  auto* brush = static_cast<DeviceBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(DeviceBrush) + patternBytes));
  if (brush == nullptr) return nullptr;
  std::memset(brush, 0, sizeof(DeviceBrush) + patternBytes);
  brush->kind = kind;
  brush->bitsPerPixel = bits;
  brush->cellSize = kCell;
  return brush;
}

}  // namespace

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch) {
  Pdev* pdev = PdevOfSurface(psoTarget);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pbo == nullptr) return FALSE;
  if (iHatch < HS_DDI_MAX) {
    DeviceBrush* brush = NewBrush(pbo, kBrushMonoPattern, 1, kMonoBytes);
    if (brush == nullptr) return FALSE;
    brush->foreground = XlateEntry(pxlo, 1, 0);
    brush->background = XlateEntry(pxlo, 0, 0xFFFFFF);
    uint8_t* cell = DeviceBrushPattern(brush);
    for (int y = 0; y < kCell; ++y) {
      const uint8_t row = kHatchPatternTable[iHatch][y / 4];
      for (int x = 0; x < kCell; ++x)
        if ((row >> (7 - x / 4)) & 1) SetBit(cell, x, y);
    }
    return TRUE;
  }
  if (!Readable(psoPattern)) return FALSE;
  const ULONG format = psoPattern->iBitmapFormat;
  uint32_t colors[2] = {0, 0};
  // The size is tested before any pixel is read.
  const bool twoColors = format == BMF_24BPP && SameSize(psoPattern, 8, 8) &&
                         BrushTwoColors(static_cast<const uint8_t*>(psoPattern->pvBits), format, colors) != 0;
  if (format == BMF_1BPP || twoColors) {
    DeviceBrush* brush = NewBrush(pbo, kBrushMonoPattern, 1, kMonoBytes);
    if (brush == nullptr) return FALSE;
    if (format == BMF_1BPP) {
      brush->foreground = XlateEntry(pxlo, 0, 0);
      brush->background = XlateEntry(pxlo, 1, 0xFFFFFF);
      MonoFromMono(psoPattern, DeviceBrushPattern(brush));
    } else {
      brush->foreground = colors[0];
      brush->background = colors[1];
      MonoFromTwoColors(psoPattern, colors[0], DeviceBrushPattern(brush));
    }
    return TRUE;
  }
  DeviceBrush* brush = NewBrush(pbo, kBrushColorPattern, 24, kColorBytes);
  if (brush == nullptr) return FALSE;
  brush->foreground = 0;
  brush->background = 0xFFFFFF;
  uint8_t* cell = DeviceBrushPattern(brush);
  const bool eight = SameSize(psoPattern, 8, 8);
  switch (format) {
    case BMF_4BPP:
    case BMF_16BPP:
    case BMF_32BPP:
      ColorFromPixels(psoPattern, pxlo, 8, cell);
      break;
    case BMF_8BPP:
    case BMF_24BPP: {
      XLATEOBJ* xlate = format == BMF_8BPP ? pxlo : nullptr;
      if (BrushExpandPattern(pdev, psoPattern, xlate, cell) == 0)
        ColorFromPixels(psoPattern, xlate, eight ? 8 : kCell, cell);
      break;
    }
    default:
      break;  // a cell of zero bytes
  }
  return TRUE;
}

// Every valid device state leaves dithering to the engine; an invalid one
// is refused as by every entry.
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  if (!PdevIsValid(PdevOfHandle(dhpdev))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return kDitherHalftone;
}

int BrushExpandPattern(Pdev* pdev, SURFOBJ* pattern, XLATEOBJ* xlate, uint8_t* out) {
  if (!Readable(pattern) || SameSize(pattern, 8, 8)) return 0;
  const LONG w = pattern->sizlBitmap.cx;
  const LONG s = w <= 2 ? 4 : w <= 4 ? 8 : w > 10 ? 32 : 16;
  HSURF handle = nullptr;
  SURFOBJ* temp = ImageCreateTempSurface(pdev, &handle, s, s, BMF_24BPP);
  if (temp == nullptr) return 0;
  RECTL dest{0, 0, s, s};
  RECTL src{0, 0, pattern->sizlBitmap.cx, pattern->sizlBitmap.cy};
  if (!EngStretchBlt(temp, pattern, nullptr, nullptr, xlate, nullptr, nullptr, &dest, &src, nullptr,
                     kStretchColorOnColor)) {
    ImageFreeTempSurface(temp, handle);
    return 0;
  }
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x)
      PutBgr(out, x, y, Bgr(static_cast<const uint8_t*>(temp->pvScan0) + temp->lDelta * (y % s) + 3 * (x % s)));
  ImageFreeTempSurface(temp, handle);
  return 1;
}

int BrushTwoColors(const uint8_t* bits, ULONG format, uint32_t* colors) {
  if (format != BMF_24BPP || bits == nullptr) return 0;
  colors[0] = Bgr(bits);
  colors[1] = 0;
  bool second = false;
  for (int i = 1; i < 64; ++i) {
    const uint32_t c = Bgr(bits + 3 * i);
    if (c == colors[0] || (second && c == colors[1])) continue;
    if (second) return 0;
    colors[1] = c;
    second = true;
  }
  return 1;
}

DeviceBrush* BrushGetRealized(Pdev* pdev, SURFOBJ* target, BRUSHOBJ* brush, POINTL* origin) {
  if (brush == nullptr) return nullptr;
  const uint32_t hostIcm = (brush->flColorType & BR_HOST_ICM) != 0 ? 1 : 0;
  if (brush->iSolidColor == kBrushPatternColor) {
    auto* realized = static_cast<DeviceBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (realized == nullptr) return nullptr;
    realized->originX = static_cast<int16_t>(origin != nullptr ? origin->x & 0xFF : 0);
    realized->originY = static_cast<int16_t>(origin != nullptr ? origin->y & 0xFF : 0);
    realized->hostIcm = hostIcm;
    return realized;
  }
  DeviceBrush& solid = pdev->solidBrush;
  solid = DeviceBrush{};
  solid.kind = kBrushSolid;
  solid.foreground = brush->iSolidColor;
  solid.background = 0xFFFFFF;
  solid.hostIcm = hostIcm;
  return &solid;
}

void ColorSwapRB(uint32_t* color) {
  *color = (*color & 0xFF00FF00u) | ((*color & 0xFF) << 16) | ((*color >> 16) & 0xFF);
}

void PenSwapColors(PenRecord* pen) {
  ColorSwapRB(&pen->foregroundColor);
  ColorSwapRB(&pen->backgroundColor);
  if (pen->strokeColor != 0) ColorSwapRB(&pen->strokeColor);
}
