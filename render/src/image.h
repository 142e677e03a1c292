// What the image transfers share: temporary surfaces, row sizes, depth
// codes, grey ramps, palettes from a translation and the mask image of the
// masked copies.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/engine_blt.h"

struct Pdev;

// A top-down bitmap of the size and format without zero fill, associated
// with the device state's engine device (no hooks) and locked; null (the
// bitmap deleted) on any failure. *handle gets the surface.
SURFOBJ* ImageCreateTempSurface(Pdev* pdev, HSURF* handle, LONG width, LONG height, ULONG format);
// Unlocks and deletes a temporary surface (either may be null).
void ImageFreeTempSurface(SURFOBJ* surface, HSURF handle);
// Row bytes of a format and width: the bits rounded up to bytes and then
// to a multiple of 4 for formats 1 to 5, width x 4 for format 6, one bit a
// pixel for other formats. 0 when it does not fit 32 bits.
ULONG ImageGetStride(ULONG format, LONG width);
// The ROP3 byte of a 32-bit raster code (bits 16 to 23).
uint8_t RopFromRasterCode(uint32_t rasterCode);

// PDL_IMAGE depth code of a source format: 0, 1, 2 or 4 (24 bits, also for
// every format that is converted into a 24-bit intermediate).
uint32_t ImageDepthCode(ULONG format);
// The format an intermediate takes for a source format.
ULONG ImageIntermediateFormat(ULONG format);
// Whether the device takes the source format as it is (1, 4, 8, 24 bits).
bool ImageFormatDirect(ULONG format);
// Whether a 1, 4 or 8-bit source's translation is the grey ramp (entry i
// = i x 255 / (n - 1) in all three colour bytes, n = 2, 16 or 256).
bool ImageIsGreyRamp(ULONG format, const XLATEOBJ* xlate);
// A palette from the translation's entries (their low three bytes) from the
// pool, at least as many entries as the depth code's palette has (zero
// beyond the translation); null when it cannot be had.
uint32_t* ImagePaletteFromXlate(Pdev* pdev, const XLATEOBJ* xlate, uint32_t depthCode);
// The format word's host-ICM bit (0x800) for a translation matched by the
// host.
uint32_t ImageHostIcmFlag(const XLATEOBJ* xlate);

// The mask image of a masked copy: the mask (from the mask point) copied
// into a white 1-bit surface of width x height (inverted for ROP4 0xCCAA),
// PDL_ROP 0xEE, the mask as a 1-bit image at x, y without palette, then
// PDL_ROP 0x88. 0 when a step failed.
// The image covers width x height at x, y; the surface has surfaceWidth x
// surfaceHeight pixels (the transfer's source size).
int ImageSendMask(Pdev* pdev, SURFOBJ* mask, const POINTL* maskPoint, int32_t x, int32_t y, LONG width,
                  LONG height, LONG surfaceWidth, LONG surfaceHeight, uint32_t rop4);
// PdlImage, then PdlImageRows when it fails; 0 when both failed.
struct PdlImageRequest;
int ImageWrite(Pdev* pdev, const PdlImageRequest& image);

// ROP4 codes of the masked copies.
constexpr uint32_t kRop4MaskSource = 0xAACC;  // the source where the mask is 1
constexpr uint32_t kRop4MaskInverse = 0xCCAA; // the source where the mask is 0
constexpr uint32_t kRop4Copy = 0xCCCC;
constexpr uint32_t kRop4Xor = 0x6666;
constexpr uint32_t kRop4Nop = 0xAAAA;
