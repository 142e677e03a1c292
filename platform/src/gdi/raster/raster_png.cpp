// Pictures of raster-core bitmaps through the host's one PNG writer.
#include <vector>

#include "platform/display.h"
#include "platform/gdi/raster_canvas.h"

// Gathers the pixels through RasterGetPixel into a packed array, row 0 first, so the writer gets a
// fixed stride of four bytes per pixel. An empty bitmap or a null scan0 returns false before
// anything is allocated.
bool RasterWritePng(const RasterBitmap& bitmap, const std::string& hostPath) {
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.scan0 == nullptr) return false;
  std::vector<uint32_t> pixels(static_cast<size_t>(bitmap.width) * bitmap.height);
  for (int32_t y = 0; y < bitmap.height; ++y)
    for (int32_t x = 0; x < bitmap.width; ++x)
      pixels[static_cast<size_t>(y) * bitmap.width + x] = RasterGetPixel(bitmap, x, y);
  return HostWritePngPixels(pixels.data(), bitmap.width, bitmap.height, sizeof(uint32_t) * bitmap.width, hostPath);
}
