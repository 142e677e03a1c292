// The raster core of the graphics engine and the job preview: drawing into
// 1-bit and 24-bit bitmaps in memory. Rectangle and span fills, polygon
// fills with the alternate and winding rules over 28.4 points (Beziers
// flattened), strokes with width, caps, joins, miter limit and a 32-bit
// dash pattern, image blits with nearest-pixel scaling, clipping to a
// rectangle or a mask, all through the host's one ternary raster-operation
// core (platform/raster.h); PNG pictures through HostWritePngPixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

// A bitmap over memory the caller owns. Colours are 0x00RRGGBB; 24-bit
// pixels are stored blue, green, red; a 1-bit pixel is an index into the
// two-colour palette, bit 7 of a byte the leftmost pixel.
struct RasterBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 24;  // 1 or 24
  uint8_t* scan0 = nullptr;   // the top row
  ptrdiff_t stride = 0;       // bytes from a row to the one below (negative bottom-up)
  uint32_t palette[2] = {0x000000, 0xFFFFFF};
};

ZELT_PLATFORM_API uint32_t RasterGetPixel(const RasterBitmap& bitmap, int32_t x, int32_t y);
// A 1-bit bitmap takes the palette index nearer in brightness.
ZELT_PLATFORM_API void RasterSetPixel(RasterBitmap& bitmap, int32_t x, int32_t y, uint32_t color);

// Where drawing may change pixels: a rectangle and, when mask is not null,
// the pixels whose mask byte is not 0 (width x height bytes, top row first).
struct RasterClip {
  RECTL rect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
  const std::vector<uint8_t>* mask = nullptr;
  int32_t maskWidth = 0;
  int32_t maskHeight = 0;
};

// What a fill paints: the ternary operation code over the pattern P (the
// brush), the source S (the image of a blit; a fill has none, its S is the
// brush as well) and the destination D. Without a pattern the brush is the foreground
// colour; a 1-bit pattern paints its set bits in the foreground colour and
// its clear bits in the background colour, or leaves them when transparent.
struct RasterPaint {
  uint8_t rop3 = 0xF0;
  uint32_t foreground = 0;
  uint32_t background = 0xFFFFFF;
  bool transparent = false;
  const uint8_t* pattern = nullptr;  // rows of the cell, top row first
  int32_t patternBits = 1;           // 1 or 24 (blue, green, red)
  int32_t cell = 0;                  // pixels each way
  int32_t originX = 0;               // the brush origin
  int32_t originY = 0;
};

// A path of figures, points in 28.4 fixed point; Beziers are flattened as
// they are added. Every figure is closed for a fill; for a stroke only a
// figure that was closed gets its last side and a join at its start.
class ZELT_PLATFORM_API RasterPath {
 public:
  struct Figure {
    std::vector<double> points;  // x, y pairs in pixels
    bool closed = false;
  };
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void BezierTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
  void Close();
  // Moves and scales every point: x' = x * scale + dx (pixels).
  void Transform(double scale, double dx, double dy);
  const std::vector<Figure>& Figures() const { return figures_; }

 private:
  void Add(double x, double y);
  std::vector<Figure> figures_;
  double lastX_ = 0;
  double lastY_ = 0;
};

enum class RasterFillRule { Alternate, Winding };

struct RasterLine {
  double width = 1;          // pixels; below 1 a one-pixel line
  int32_t cap = 0;           // 0 round, 1 butt, 2 square
  int32_t join = 0;          // 0 round, 1 bevel, 2 miter
  double miterLimit = 10;    // miter length over width
  uint32_t dash = 0xFFFFFFFF;  // bit 31 first, 1 dash
  double styleScale = 1;     // pixels a pattern bit
  uint32_t phase = 0;        // start in 1/32 of the pattern
};

// Fills, each pixel changed at most once.
ZELT_PLATFORM_API void RasterFillRect(RasterBitmap& bitmap, const RasterClip& clip, const RECTL& rect,
                                      const RasterPaint& paint);
// Spans of (y, first x, last x inclusive).
struct RasterSpan {
  int32_t y, x0, x1;
};
ZELT_PLATFORM_API void RasterFillSpans(RasterBitmap& bitmap, const RasterClip& clip, const RasterSpan* spans,
                                       size_t count, const RasterPaint& paint);
ZELT_PLATFORM_API void RasterFillPath(RasterBitmap& bitmap, const RasterClip& clip, const RasterPath& path,
                                      RasterFillRule rule, const RasterPaint& paint);
ZELT_PLATFORM_API void RasterStrokePath(RasterBitmap& bitmap, const RasterClip& clip, const RasterPath& path,
                                        const RasterLine& line, const RasterPaint& paint);

// The pixels a path covers, as a clip mask of width x height bytes (1 in).
ZELT_PLATFORM_API std::vector<uint8_t> RasterPathMask(int32_t width, int32_t height, const RasterPath& path,
                                                      RasterFillRule rule);
// The pixels a stroke of the path covers, as such a mask: the pixels
// RasterStrokePath paints.
ZELT_PLATFORM_API std::vector<uint8_t> RasterStrokeMask(int32_t width, int32_t height, const RasterPath& path,
                                                        const RasterLine& line);

// A source image read pixel by pixel (0x00RRGGBB).
struct RasterSource {
  int32_t width = 0;
  int32_t height = 0;
  std::function<uint32_t(int32_t x, int32_t y)> pixel;
};
// The source rectangle scaled to the destination rectangle by the nearest
// pixel (a reversed rectangle mirrors), S of the operation the source.
ZELT_PLATFORM_API void RasterBlit(RasterBitmap& bitmap, const RasterClip& clip, const RECTL& destination,
                                  const RasterSource& source, const RECTL& sourceRect, const RasterPaint& paint);

// The bitmap as a PNG picture at a host path. False on failure.
ZELT_PLATFORM_API bool RasterWritePng(const RasterBitmap& bitmap, const std::string& hostPath);
