/*
 * Supplies the steps from which an image transfer is put together. Stride, depth code and
 * intermediate format are worked out from the source format alone, while palettes come from the
 * device state's pool and temporary surfaces from the engine. ImageSendMask shows the path: it
 * creates a surface, fills it through the engine, describes its rows in a request, hands that to
 * ImageWrite and then frees the surface. Surfaces must go back through ImageFreeTempSurface with
 * both the locked pointer and the handle.
 */
#include "render/src/image.h"

#include <cstring>

#include "platform/gdi/surface.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "render/src/pdl_image.h"
#include "render/src/state_cache.h"

SURFOBJ* ImageCreateTempSurface(Pdev* pdev, HSURF* handle, LONG width, LONG height, ULONG format) {
  *handle = nullptr;
  const ULONG stride = ImageGetStride(format, width);
  if (width <= 0 || height <= 0 || stride == 0) return nullptr;
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, static_cast<LONG>(stride), format,
                                   BMF_TOPDOWN | BMF_NOZEROINIT, nullptr);
  if (bitmap == nullptr) return nullptr;
  HSURF surface = reinterpret_cast<HSURF>(bitmap);
  // From here on a failure has to delete the bitmap. *handle is set only at the end, so after a
  // failure the caller holds null and has nothing to free.
  if (!EngAssociateSurface(surface, pdev->hdev, 0)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  SURFOBJ* locked = EngLockSurface(surface);
  if (locked == nullptr) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  *handle = surface;
  return locked;
}

void ImageFreeTempSurface(SURFOBJ* surface, HSURF handle) {
  if (surface != nullptr) EngUnlockSurface(surface);
  if (handle != nullptr) EngDeleteSurface(handle);
}

ULONG ImageGetStride(ULONG format, LONG width) {
  static constexpr uint64_t kBits[7] = {1, 1, 4, 8, 16, 24, 32};
  if (width < 0) return 0;
  uint64_t bytes;
  // At 1 bit a pixel, width 33 gives 5 bytes, padded to 8; at 24 bits, width 5 gives 15, padded to
  // 16.
  if (format == BMF_32BPP)
    bytes = uint64_t(width) * 4;
  else
    bytes = ((uint64_t(width) * kBits[format <= 5 ? format : 0] + 7) / 8 + 3) / 4 * 4;
  return bytes > 0x7FFFFFFF ? 0 : static_cast<ULONG>(bytes);
}

uint8_t RopFromRasterCode(uint32_t rasterCode) { return static_cast<uint8_t>((rasterCode >> 16) & 0xFF); }

uint32_t ImageDepthCode(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 0;
    case BMF_4BPP: return 1;
    case BMF_8BPP: return 2;
    default: return 4;
  }
}

ULONG ImageIntermediateFormat(ULONG format) { return ImageFormatDirect(format) ? format : BMF_24BPP; }

bool ImageFormatDirect(ULONG format) {
  return format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP || format == BMF_24BPP;
}

bool ImageIsGreyRamp(ULONG format, const XLATEOBJ* xlate) {
  const uint32_t n = format == BMF_1BPP ? 2 : format == BMF_4BPP ? 16 : format == BMF_8BPP ? 256 : 0;
  if (n == 0 || xlate == nullptr || xlate->pulXlate == nullptr || xlate->cEntries < n) return false;
  for (uint32_t i = 0; i < n; ++i) {
    // At 4 bits the ramp rises by 17: entry 1 must be 0x111111 and entry 15 0xFFFFFF.
    const uint32_t g = i * 255 / (n - 1);
    if ((xlate->pulXlate[i] & 0xFFFFFF) != ((g << 16) | (g << 8) | g)) return false;
  }
  return true;
}

uint32_t* ImagePaletteFromXlate(Pdev* pdev, const XLATEOBJ* xlate, uint32_t depthCode) {
  const uint32_t needed = depthCode == 0 ? 2 : depthCode == 1 ? 16 : 256;
  const uint32_t given = xlate->pulXlate != nullptr ? xlate->cEntries : 0;
  // Depth code 2 with 200 given entries makes 256, the last 56 zero, so an 8-bit index beyond the
  // translation stays inside the palette.
  const uint32_t count = given > needed ? given : needed;
  if (count > 0x10000) return nullptr;
  auto* palette = static_cast<uint32_t*>(PdevPoolAlloc(pdev->pool, count * 4));
  if (palette == nullptr) return nullptr;
  std::memset(palette, 0, count * 4);
  for (uint32_t i = 0; i < given; ++i) palette[i] = xlate->pulXlate[i] & 0xFFFFFF;
  return palette;
}

uint32_t ImageHostIcmFlag(const XLATEOBJ* xlate) {
  return xlate != nullptr && (xlate->flXlate & XO_HOST_ICM) != 0 ? 0x800 : 0;
}

int ImageWrite(Pdev* pdev, const PdlImageRequest& image) {
  if (PdlImage(&pdev->channel, image) != nullptr) return 1;
  return PdlImageRows(&pdev->channel, image) != nullptr ? 1 : 0;
}

int ImageSendMask(Pdev* pdev, SURFOBJ* mask, const POINTL* maskPoint, int32_t x, int32_t y, LONG width,
                  LONG height, LONG surfaceWidth, LONG surfaceHeight, uint32_t rop4) {
  if (mask == nullptr) return 0;
  HSURF handle = nullptr;
  SURFOBJ* surface = ImageCreateTempSurface(pdev, &handle, surfaceWidth, surfaceHeight, BMF_1BPP);
  if (surface == nullptr) return 0;
  RECTL all{0, 0, surfaceWidth, surfaceHeight};
  POINTL origin = maskPoint != nullptr ? *maskPoint : POINTL{0, 0};
  const ROP4 copy = rop4 == kRop4MaskInverse ? kRop4Xor : kRop4Copy;
  // The surface comes without zero fill, so it is made white first. The XOR copy depends on that:
  // against a 1 it turns each mask bit over.
  if (!EngEraseSurface(surface, &all, 0xFFFFFFFF) ||
      !EngBitBlt(surface, mask, nullptr, nullptr, nullptr, &all, &origin, nullptr, nullptr, nullptr, copy) ||
      PdevSetRop(pdev, 0xEE) == 0) {
    ImageFreeTempSurface(surface, handle);
    return 0;
  }
  PdlImageRequest image{};
  image.x = x;
  image.y = y;
  image.width = width;
  image.height = height;
  image.sourceWidth = static_cast<uint32_t>(surfaceWidth);
  image.rows = static_cast<uint32_t>(surfaceHeight);
  image.format = 0;
  image.firstRow = static_cast<const uint8_t*>(surface->pvScan0);
  image.palette = nullptr;
  image.bottomUp = 0;
  const int written = ImageWrite(pdev, image);
  // The request points into the surface's rows, so the surface is freed only after the write.
  ImageFreeTempSurface(surface, handle);
  if (written == 0) return 0;
  return PdevSetRop(pdev, 0x88) != 0 ? 1 : 0;
}
