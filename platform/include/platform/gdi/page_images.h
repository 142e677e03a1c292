// Bitmaps and brush fills of the engine's device context: a bitmap of any
// format (rows top first, a translation of device colours) copied,
// transferred with a ROP4 through an optional 1-bit mask, or stretched
// (mirrored by a reversed rectangle), and rectangles filled with a solid,
// hatch or pattern brush. As a page call it goes to the driver's entry
// (DrvCopyBits, DrvBitBlt, DrvStretchBlt, DrvStretchBltROP) when the
// surface hooks it or is a band, else to the engine's own transfer.
#pragma once

#include <vector>

#include "platform/gdi/driver_host.h"
#include "platform/gdi/engine_blt.h"

struct GdiBitmap {
  LONG width = 0;
  LONG height = 0;
  ULONG format = 5;      // BMF_1BPP .. BMF_32BPP
  bool topDown = true;   // the engine bitmap's row order (the rows below are always top first)
  std::vector<uint8_t> rows;  // height rows of ImageStride bytes: ((width x bits + 7) / 8 rounded to 4)
  std::vector<ULONG> colors;  // the translation (index to 0x00RRGGBB); empty for none
  FLONG xlateFlags = XO_TABLE;
  // Row bytes of the bitmap's format and width.
  size_t Stride() const;
};

struct GdiImageDrawing {
  enum class Op { Copy, BitBlt, Stretch, StretchRop, Fill } op = Op::Copy;
  GdiBitmap source;
  bool masked = false;
  GdiBitmap mask;  // 1 bit, when masked
  RECTL dest{};
  RECTL src{};       // Stretch; BitBlt and Copy take its top left as the source point
  ROP4 rop4 = 0xCCCC;
  ULONG stretchMode = kStretchColorOnColor;
  enum class Brush { None, Solid, Hatch, Pattern } brush = Brush::None;
  ULONG brushColor = 0;  // solid and hatch colour
  ULONG hatch = 0;
  GdiBitmap pattern;  // Pattern
  BOOL* result = nullptr;
};

ZELT_PLATFORM_API GdiPageCall GdiImageCall(GdiImageDrawing drawing);
