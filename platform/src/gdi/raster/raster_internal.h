// Shared steps of the raster core's files: the clip test and painting one
// pixel or a run of pixels through the raster-operation core.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/raster_canvas.h"

namespace raster_internal {

bool Inside(const RasterBitmap& bitmap, const RasterClip& clip, int32_t x, int32_t y);
bool PatternAt(const RasterPaint& paint, int32_t x, int32_t y, uint32_t* color);
// One pixel: D := op(P, S, D) when the pixel is inside the clip. A fill
// passes no source: S is then the brush, as P.
void Paint(RasterBitmap& bitmap, const RasterClip& clip, int32_t x, int32_t y, const RasterPaint& paint,
           const uint32_t* source);
// x0 to x1 inclusive of a row, filled.
void PaintRow(RasterBitmap& bitmap, const RasterClip& clip, int32_t y, int32_t x0, int32_t x1,
              const RasterPaint& paint);
// Every pixel whose byte in the bitmap-sized mask is not 0.
void PaintMask(RasterBitmap& bitmap, const RasterClip& clip, const std::vector<uint8_t>& mask,
               const RasterPaint& paint);

}  // namespace raster_internal
