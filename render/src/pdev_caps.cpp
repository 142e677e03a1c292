/*
 * Turns the settings and geometry held in a device state into the two capability records the
 * engine reads. Each fill function builds a zeroed local record and copies out as much as the
 * caller has room for. PdevFillGdiInfo comes first in practice, because its ulHTPatternSize is the
 * halftone index that PdevFillDevInfo expects. Both ask PdevIsOneBitBanding, which keeps the
 * reported depth, the dither format and the default palette in agreement. The fills also write
 * back to the device state: the band extent in one, the palette handle in the other.
 */
#include "render/src/pdev_caps.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/engine.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"

namespace {

constexpr ULONG kTextCaps = TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_90 | TC_CR_ANY | TC_UA_ABLE |
                            TC_SO_ABLE | TC_VA_ABLE;
static_assert(kTextCaps == 0x581F);
// Banding shares just the halftone bit with kVectorCaps; the curve, wide-line and fill-mode bits
// are left out because the page is sent as images.
constexpr FLONG kBandingCaps = GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER;
constexpr FLONG kVectorCaps =
    GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE;
// The version this driver reports in its GDIINFO (not the engine's driver
// interface version).
constexpr ULONG kGdiInfoVersion = 0x500;
constexpr ULONG kTrueColors = 0xFFFFFF;
constexpr ULONG kMonochrome = 1;
constexpr ULONG kColour = 2;

// Cell sizes of the dither pattern by halftone pattern size.
constexpr USHORT kDitherCells[16] = {2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 16, 16};

struct CharsetRow {
  uint16_t charset;
  uint16_t codePage;
};
// No character set and no code page occurs twice, so a first-match search gives one answer in
// either direction.
constexpr CharsetRow kCharsets[] = {
    {0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {177, 1255},
    {178, 1256}, {161, 1253}, {162, 1254}, {186, 1257}, {238, 1250}, {204, 1251}, {222, 874},
};

// The device's primaries, white point, gamma and dye mixing.
constexpr COLORINFO kDeviceColors = {
    {6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0},  {2000, 2450, 0}, {5210, 2100, 0},
    {4750, 5100, 0}, {3127, 3290, 0}, 12500,           12500,           12500,
    585,             120,             0,               0,               0,
    10000,
};

// The device default font: "明朝".
constexpr WCHAR kDefaultFace[] = u"\u660E\u671D";

template <class Record>
void CopyOut(const Record& record, uint32_t size, Record* out) {
  // A size below the record's copies a prefix, a larger one leaves the caller's tail untouched,
  // and a null out skips the copy.
  if (out != nullptr) std::memcpy(out, &record, std::min<size_t>(size, sizeof(Record)));
}

// Covers one case more than PdevIsOneBitBanding: a monochrome vector page with hidden function 30.
// It decides the halftone output format alone, since the reported depth is 1 bit there in any
// case.
bool IsOneBitSurface(const Pdev* pdev) {
  if (PdevIsOneBitBanding(pdev)) return true;
  return pdev->banding == 0 && pdev->hiddenFunc30 != 0 && pdev->colorProcess == 1 && pdev->color == kMonochrome;
}

}  // namespace

bool PdevIsOneBitBanding(const Pdev* pdev) {
  return pdev->banding != 0 && pdev->colorProcess == 1 && pdev->color == kMonochrome;
}

BOOL PdevFillGdiInfo(Pdev* pdev, uint32_t size, GDIINFO* out) {
  GDIINFO info{};
  const ULONG resolution = pdev->resolution;
  info.ulVersion = kGdiInfoVersion;
  info.ulTechnology = DT_RASPRINTER;
  // printableSize is in 0.1 mm. 2032 becomes 203 mm here, or -203200 below, where a negative size
  // tells GDI the unit is micrometres and keeps the digit this division drops.
  if (pdev->printAreaUnits == 2) {
    info.ulHorzSize = static_cast<ULONG>(pdev->printableSize[0] / 10);
    info.ulVertSize = static_cast<ULONG>(pdev->printableSize[1] / 10);
  } else {
    info.ulHorzSize = static_cast<ULONG>(pdev->printableSize[0] * -100);
    info.ulVertSize = static_cast<ULONG>(pdev->printableSize[1] * -100);
  }
  info.ulHorzRes = static_cast<ULONG>(pdev->printablePage[0]);
  info.ulVertRes = static_cast<ULONG>(pdev->printablePage[1]);

  struct Depth {
    ULONG bits, planes, colors, paletteEntries;
  };
  Depth depth;
  // Banding is tested first, so a banded page gets three 8-bit planes even with colour process 2,
  // unless it is the 1-bit case.
  if (pdev->banding != 0) {
    depth = PdevIsOneBitBanding(pdev) ? Depth{1, 1, 2, 2} : Depth{8, 3, kTrueColors, kTrueColors};
  } else if (pdev->colorProcess == 1) {
    depth = pdev->color == kColour ? Depth{1, 1, 8, 20} : Depth{1, 1, 2, 2};
  } else if (pdev->colorProcess == 2) {
    depth = Depth{24, 1, kTrueColors, kTrueColors};
  } else {
    depth = Depth{8, 3, kTrueColors, kTrueColors};
  }
  info.cBitsPixel = depth.bits;
  info.cPlanes = depth.planes;
  info.ulNumColors = depth.colors;
  info.ulNumPalReg = depth.paletteEntries;

  info.flRaster = 0;
  info.ulLogPixelsX = resolution;
  info.ulLogPixelsY = resolution;
  info.flTextCaps = kTextCaps;
  info.ulAspectX = resolution;
  info.ulAspectY = resolution;
  // The diagonal is the resolution times the square root of 2 in integers: 600 * 1414 / 1000 =
  // 848. Multiplying first keeps the precision.
  info.ulAspectXY = resolution * 1414 / 1000;
  info.xStyleStep = 1;
  info.yStyleStep = 1;
  info.denStyleStep = static_cast<LONG>(resolution / 25);
  info.ptlPhysOffset = {pdev->printableOffset[0], pdev->printableOffset[1]};
  info.szlPhysSize = {pdev->physicalPage[0], pdev->physicalPage[1]};
  info.ciDevice = kDeviceColors;
  info.ulDevicePelsDPI = 0;
  info.ulPrimaryOrder = PRIMARY_ORDER_CBA;
  info.ulHTPatternSize = std::min<ULONG>(PdevGetHalftoneSize(resolution, resolution, FALSE), HT_PATSIZE_16x16_M);
  info.ulHTOutputFormat = IsOneBitSurface(pdev) ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
  info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;

  // Kept in the device state whatever size and out are, so a truncated or skipped copy does not
  // affect it.
  pdev->bandWidth = static_cast<int32_t>(info.ulHorzRes);
  pdev->bandPageHeight = static_cast<int32_t>(info.ulVertRes);
  CopyOut(info, size, out);
  return TRUE;
}

BOOL PdevFillDevInfo(Pdev* pdev, uint32_t size, DEVINFO* out, uint32_t halftoneIndex) {
  DEVINFO info{};
  const bool oneBit = PdevIsOneBitBanding(pdev);
  info.flGraphicsCaps = pdev->banding != 0 ? kBandingCaps : kVectorCaps;
  // Journalling, which EMF spooling relies on, stays possible when EMF spooling is on and no
  // registered filter forces raw data.
  if (!(pdev->emfSpool != 0 && pdev->filterForcesRaw == 0)) info.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  if (pdev->color == kColour && pdev->colorMatching == 1 && pdev->icmType == 1) info.flGraphicsCaps |= GCAPS_ICM;
  if (oneBit) info.flGraphicsCaps |= GCAPS_FORCEDITHER;

  // A reference into info: the fields set below land in the record itself, and the two ANSI fonts
  // are then copied from it.
  LOGFONTW& font = info.lfDefaultFont;
  if (pdev->banding == 0 && pdev->language == 0 && pdev->hiddenFunc4 != 0) {
    const LONG resolution = pdev->resolution;
    // 10.5 points in device pixels: at 600 dpi (6000 + 300) / 72 = 87, and the width is half of
    // that, 43.
    font.lfHeight = (10 * resolution + resolution / 2) / 72;
    font.lfWidth = font.lfHeight / 2;
    font.lfWeight = FW_NORMAL;
    font.lfOutPrecision = OUT_STRING_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = FF_ROMAN | FIXED_PITCH;
    std::memcpy(font.lfFaceName, kDefaultFace, sizeof kDefaultFace);
  }
  info.lfAnsiVarFont = font;
  info.lfAnsiFixFont = font;
  uint16_t mapped[2] = {0, 0};
  // Runs after the two copies, so the ANSI fonts keep character set 0. Code page 932 gives 128;
  // one missing from the table gives 0.
  font.lfCharSet = PdevMapCharset(PdevGetAnsiCodePage(), mapped, kCodePageToCharset) ? static_cast<BYTE>(mapped[0])
                                                                                      : 0;
  info.cFonts = 0;

  if (oneBit) {
    info.iDitherFormat = BMF_1BPP;
    // Index 7, the 600 dpi pattern, selects an 8 by 8 cell. The clamp keeps a larger index inside
    // the 16 entries.
    info.cxDither = info.cyDither = kDitherCells[std::min<uint32_t>(halftoneIndex, 15)];
    auto* colors = static_cast<ULONG*>(PdevPoolAlloc(pdev->pool, 2 * sizeof(ULONG)));
    if (colors == nullptr) return FALSE;
    colors[0] = 0x000000;
    colors[1] = 0xFFFFFF;
    info.hpalDefault = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    // Freed before the handle is checked, so a failed palette leaves no pool block behind.
    PdevPoolFree(pdev->pool, colors);
  } else {
    info.iDitherFormat = BMF_24BPP;
    info.hpalDefault = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  }
  // On failure neither out nor defaultPalette has been written.
  if (info.hpalDefault == nullptr) return FALSE;
  pdev->defaultPalette = info.hpalDefault;
  CopyOut(info, size, out);
  return TRUE;
}

uint8_t PdevGetHalftoneSize(uint32_t xDpi, uint32_t yDpi, BOOL smaller) {
  const uint32_t dpi = std::min(xDpi, yDpi);
  uint8_t size;
  // Tested from the top down, so the first threshold reached wins; the last branch is left with
  // 180 to 399 dpi.
  if (dpi >= 2400)
    size = HT_PATSIZE_16x16_M;
  else if (dpi >= 1800)
    size = HT_PATSIZE_14x14_M;
  else if (dpi >= 1200)
    size = HT_PATSIZE_12x12_M;
  else if (dpi >= 900)
    size = HT_PATSIZE_10x10_M;
  else if (dpi >= 400)
    size = HT_PATSIZE_8x8_M;
  else if (dpi < 180)
    size = HT_PATSIZE_4x4_M;
  else
    size = HT_PATSIZE_6x6_M;
  // The _M values lie 2 apart, so this steps down to the next smaller pattern: 1200 dpi gives 11,
  // or 9 with smaller.
  return smaller ? static_cast<uint8_t>(size - 2) : size;
}

BOOL PdevMapCharset(uint16_t value, uint16_t out[2], int direction) {
  for (const CharsetRow& row : kCharsets) {
    const uint16_t key = direction == kCharsetToCodePage ? row.charset : row.codePage;
    // Any other direction matches no row, and out is left as it was.
    if ((direction == kCharsetToCodePage || direction == kCodePageToCharset) && key == value) {
      out[0] = row.charset;
      out[1] = row.codePage;
      return TRUE;
    }
  }
  return FALSE;
}

uint16_t PdevGetAnsiCodePage() {
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  return ansi;
}
