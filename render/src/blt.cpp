// Bit-block transfers and copies: fills become brush, pen, mix and ROP
// state and a rectangle (or the spans of a very complex clip); bitmaps
// become image commands, through a temporary bitmap when the device cannot
// take the source as it is. Banded pages reach the printer here too, one
// image a band (ImageSendBits).
#include "render/src/blt.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/engine_blt.h"
#include "platform/gdi/engine_objects.h"
#include "platform/gdi/surface.h"
#include "render/src/brush.h"
#include "render/src/clip.h"
#include "render/src/image.h"
#include "render/src/path.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "render/src/pdl_format.h"
#include "render/src/pdl_image.h"
#include "render/src/pdl_records.h"
#include "render/src/pdl_shapes.h"
#include "render/src/state_cache.h"

namespace {

constexpr uint8_t kRectFill = 1;

// A null brush counts as not colour matched, so callers pass their brush argument on without
// testing it.
uint32_t HostIcmOf(const BRUSHOBJ* brush) {
  return brush != nullptr && (brush->flColorType & BR_HOST_ICM) != 0 ? 1 : 0;
}

// Both parts are needed: the same ROP4 without a mask is treated as an ordinary copy by
// ImageBitBlt.
bool IsMaskedCopy(uint32_t rop4, const SURFOBJ* mask) {
  return mask != nullptr && (rop4 == kRop4MaskSource || rop4 == kRop4MaskInverse);
}

// Sets brush, mix, ROP, pen and clip before ImageBitBlt writes the pixels, so the image falls
// under state already in force. The first step that fails returns FALSE, and state set before it
// is not rolled back.
BOOL SourceTransfer(Pdev* pdev, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                    POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  // The white colours stand when there is no brush or it cannot be realized; unlike in Fill, that
  // is no failure here.
  PenRecord pen{};
  pen.foregroundColor = 0xFFFFFF;
  pen.backgroundColor = 0xFFFFFF;
  if (pbo != nullptr) {
    DeviceBrush* brush = BrushGetRealized(pdev, nullptr, pbo, pptlBrush);
    if (brush != nullptr) {
      if (PdevSetBrush(pdev, brush) == 0) return FALSE;
      pen.foregroundColor = brush->foreground;
      pen.backgroundColor = brush->background;
    }
  }
  // The high byte is the ROP where the mask is clear. 0xAA keeps the destination there, hence
  // transparent: 0xAACC gives transparent, 0xCCCC and 0xCCAA give opaque.
  const int16_t mode = ((rop4 >> 8) & 0xFF) == 0xAA ? kBackgroundTransparent : kBackgroundOpaque;
  if (PdevSetMix(pdev, static_cast<uint32_t>(mode)) == 0) return FALSE;
  // The low byte of 0xCCAA is 0xAA, which would leave the destination as it is, so without a mask
  // the ROP of a plain copy replaces it.
  const uint8_t rop3 = rop4 == kRop4MaskInverse && psoMask == nullptr ? 0xCC : static_cast<uint8_t>(rop4 & 0xFF);
  if (PdevSetRop(pdev, rop3) == 0) return FALSE;
  pen.foregroundMix = static_cast<uint8_t>(BltRopToMix(rop4) & 0xFF);
  pen.backgroundMode = mode;
  pen.strokeColor = 0;
  pen.strokeColorFlag = 0;
  pen.operation = kPenBitBlt;
  pen.hostIcm = HostIcmOf(pbo);
  // The swap must follow the last colour assignment. The pen holds copies, so the brush record
  // keeps its own colour order.
  PenSwapColors(&pen);
  if (PdevSetPen(pdev, &pen) == 0) return FALSE;
  if (ClipApply(pdev, pco, nullptr) == kClipFailed) return FALSE;
  return ImageBitBlt(pdev, pxlo, psoSrc, prclTrg, pptlSrc, psoMask, pptlMask, rop4) != 0 ? TRUE : FALSE;
}

// Draws the target rectangle with a brush and no source. The rectangle goes out under a clip, or
// the clip's own spans take its place.
BOOL Fill(Pdev* pdev, CLIPOBJ* pco, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  const uint8_t rop3 = static_cast<uint8_t>(rop4 & 0xFF);
  DeviceBrush* brush = nullptr;
  // These ROPs need no colour from the caller's brush, so the device state's shared solid record
  // is overwritten instead. BrushGetRealized uses the same record for solid colours, so the
  // pointer holds good only until the next brush is set up.
  if (rop3 == 0x00 || rop3 == 0xFF || (rop3 == 0x55 && pbo == nullptr)) {
    brush = &pdev->solidBrush;
    *brush = DeviceBrush{};
    brush->kind = kBrushSolid;
    brush->foreground = rop3 == 0x00 ? 0 : 0xFFFFFF;
    brush->background = 0xFFFFFF;
  } else {
    brush = BrushGetRealized(pdev, nullptr, pbo, pptlBrush);
    if (brush == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
  }
  if (PdevSetBrush(pdev, brush) == 0) return FALSE;
  PenRecord pen{};
  if (PenFromMix(pdev, BltRopToMix(rop4), &pen, 0) == 0) return FALSE;
  // The colours are filled in after PenFromMix has prepared the record, and the background mode it
  // chose is the one sent as the mix below.
  pen.foregroundColor = brush->foreground;
  pen.backgroundColor = brush->background;
  pen.strokeColor = 0;
  pen.operation = kPenFill;
  pen.hostIcm = HostIcmOf(pbo);
  PenSwapColors(&pen);
  if (PdevSetPen(pdev, &pen) == 0) return FALSE;
  if (PdevSetMix(pdev, static_cast<uint32_t>(pen.backgroundMode)) == 0) return FALSE;
  // A ROP3 outside the table of Rop3ToMix arrives here as mix 0; 0xB8, for instance, goes out as
  // 0xCC, just like 0xF0.
  if (PdevSetRop(pdev, PathMixToRop(Rop3ToMix(rop3))) == 0) return FALSE;
  if (pdev->hidden2Func11 != 0 && pco != nullptr && pco->iDComplexity == DC_COMPLEX) {
    PATHOBJ* outline = CLIPOBJ_ppoGetPath(pco);
    if (outline != nullptr) {
      // PathIsTooComplex answers 0 when the outline is too complex, hence the comparison.
      const bool tooComplex = PathIsTooComplex(pdev, outline) == 0;
      // The clip is lifted first because the spans already have the shape of the region. If either
      // call fails, control drops to the clip path and rectangle below.
      if (tooComplex && ClipApply(pdev, nullptr, nullptr) == 0 &&
          ClipSendSpans(&pdev->channel, pco, prclTrg) != nullptr) {
        // The outline belongs to this function once fetched, so both ways out of the block delete
        // it.
        EngDeletePath(outline);
        return TRUE;
      }
      EngDeletePath(outline);
    }
  }
  if (ClipApply(pdev, pco, nullptr) == kClipFailed) return FALSE;
  return PdlRect(&pdev->channel, prclTrg, prclTrg, kRectFill) != nullptr ? TRUE : FALSE;
}

// Owns a temporary surface and its lock for one call, so that each early return frees them. It
// must outlive ImageWrite, which reads rows through a bare pointer into the surface.
struct Intermediate {
  SURFOBJ* surface = nullptr;
  HSURF handle = nullptr;
  ~Intermediate() { ImageFreeTempSurface(surface, handle); }
};

// Returns a palette to the device state's pool at the end of the scope; null data means there was
// none to free.
struct PoolBlock {
  Pdev* pdev;
  void* data = nullptr;
  ~PoolBlock() {
    if (data != nullptr) PdevPoolFree(pdev->pool, data);
  }
};

bool TopDown(const SURFOBJ* so) { return (so->fjBitmap & BMF_TOPDOWN) != 0; }

}  // namespace

// The mix is the table position plus one, so 0xF0 at index 12 gives 13. 0 is left over to mean
// that the ROP3 has no such mix.
uint32_t Rop3ToMix(uint8_t rop3) {
  // The sixteen ROP3s that do not read the source, in R2 order.
  static constexpr uint8_t kRops[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                        0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  for (uint32_t i = 0; i < 16; ++i)
    if (kRops[i] == rop3) return i + 1;
  return 0;
}

// Packs the low ROP3's mix into bits 0 to 7 and the high one's into bits 8 to 15: 0xAAF0 gives (11
// << 8) | 13.
MIX BltRopToMix(ROP4 rop4) {
  return Rop3ToMix(static_cast<uint8_t>(rop4 & 0xFF)) | (Rop3ToMix(static_cast<uint8_t>((rop4 >> 8) & 0xFF)) << 8);
}

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  Pdev* pdev = PdevOfSurface(psoTrg);
  BOOL answer = FALSE;
  // The checks choose the answer themselves: a call that is not drawn may still have to report
  // TRUE.
  if (!PdevDrawingEntryChecks(pdev, FALSE, &answer)) return answer;
  if (pdev->banding != 0)
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  rop4 &= 0xFFFF;
  // Tested before the rectangle, so a call that changes nothing succeeds even with a null target.
  if (rop4 == kRop4Nop) return TRUE;
  if (prclTrg == nullptr) return FALSE;
  const uint8_t rop3 = static_cast<uint8_t>(rop4 & 0xFF);
  // ROPs 0x00 and 0xFF give one constant colour whatever the source holds, so a source passed with
  // them is ignored.
  if (psoSrc != nullptr && rop3 != 0x00 && rop3 != 0xFF)
    return SourceTransfer(pdev, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  return Fill(pdev, pco, prclTrg, pbo, pptlBrush, rop4);
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
  // The device surface being read back: the bitmap gets white.
  if (psoSrc == nullptr || psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
  if (psoDest == nullptr || psoDest->iType != STYPE_DEVICE) return FALSE;
  Pdev* pdev = PdevOfSurface(psoDest);
  BOOL answer = FALSE;
  if (!PdevDrawingEntryChecks(pdev, FALSE, &answer)) return answer;
  // ROP and clip must be set before the bits, since ImageSendBits sets neither.
  if (PdevSetRop(pdev, 0xCC) == 0) return FALSE;
  if (ClipApply(pdev, pco, nullptr) == kClipFailed) return FALSE;
  return ImageSendBits(pdev, pxlo, psoSrc, pptlSrc, prclDest);
}

BOOL ImageSendBits(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, POINTL* sourcePoint, RECTL* destination) {
  if (source == nullptr || destination == nullptr || source->pvScan0 == nullptr) return 0;
  const POINTL point = sourcePoint != nullptr ? *sourcePoint : POINTL{0, 0};
  // The rectangle may be given with its edges reversed; the smaller edges are the origin and the
  // size is made positive.
  const int32_t x = std::min(destination->left, destination->right);
  const int32_t y = std::min(destination->top, destination->bottom);
  LONG width = std::abs(destination->right - destination->left);
  LONG height = std::abs(destination->bottom - destination->top);
  const LONG bitmapWidth = std::abs(source->sizlBitmap.cx), bitmapHeight = std::abs(source->sizlBitmap.cy);
  const ULONG format = source->iBitmapFormat;
  const uint32_t depth = ImageDepthCode(format);
  bool intermediate = !ImageFormatDirect(format) || source->sizlBitmap.cx < 0;
  if (width != bitmapWidth || height != bitmapHeight) {
    // Only 24-bit rows can go straight out at another size. A null answer is no error yet: the
    // copy through a temporary bitmap is tried next.
    if (format == BMF_24BPP && source->sizlBitmap.cx > 0 && source->sizlBitmap.cy > 0 &&
        PdlBandImage(&pdev->channel, source, &point, destination) != nullptr)
      return 1;
    intermediate = true;
  }
  const bool grey = (format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP) && ImageIsGreyRamp(format, xlate);
  Intermediate temp;
  SURFOBJ* image = source;
  if (intermediate) {
    // Never more than the source has from the source point.
    width = std::min<LONG>(width, bitmapWidth - point.x);
    height = std::min<LONG>(height, bitmapHeight - point.y);
    if (point.x < 0 || point.y < 0 || width <= 0 || height <= 0) return 0;
    const ULONG target = ImageIntermediateFormat(format);
    temp.surface = ImageCreateTempSurface(pdev, &temp.handle, width, height, target);
    if (temp.surface == nullptr) return 0;
    RECTL all{0, 0, width, height};
    POINTL from = point;
    // The translation is applied here only if the format changes. Otherwise the pixels stay
    // indices and the palette below carries the colours; doing both would translate twice.
    if (!EngCopyBits(temp.surface, source, nullptr, target != format ? xlate : nullptr, &all, &from)) return 0;
    image = temp.surface;
  }
  PoolBlock palette{pdev};
  // Depth codes up to 2 are the indexed formats. A grey ramp is left without a palette, which
  // saves 768 bytes for 256 entries.
  if (depth <= 2 && xlate != nullptr && !grey) {
    palette.data = ImagePaletteFromXlate(pdev, xlate, depth);
    if (palette.data == nullptr) return 0;
  }
  PdlImageRequest request{};
  request.x = x;
  request.y = y;
  request.width = width;
  request.height = height;
  request.sourceX = 0;
  request.sourceY = 0;
  request.sourceWidth = static_cast<uint32_t>(width);
  request.rows = static_cast<uint32_t>(height);
  request.format = depth | ImageHostIcmFlag(xlate);
  request.firstRow = static_cast<const uint8_t*>(image->pvScan0);
  request.palette = static_cast<const uint32_t*>(palette.data);
  request.bottomUp = TopDown(image) ? 0 : 1;
  return ImageWrite(pdev, request);
}

// Differs from ImageSendBits in needing a source point and in describing the whole source, with
// the point as an offset into it. A masked copy becomes two images, the mask and then the source.
BOOL ImageBitBlt(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, RECTL* target, POINTL* sourcePoint, SURFOBJ* mask,
                 POINTL* maskPoint, uint32_t rop4) {
  if (source == nullptr || sourcePoint == nullptr || target == nullptr || source->pvScan0 == nullptr) return 0;
  const int32_t x = target->left, y = target->top;
  LONG width = target->right - target->left, height = target->bottom - target->top;
  POINTL point = *sourcePoint;
  LONG sourceWidth = source->sizlBitmap.cx, sourceHeight = source->sizlBitmap.cy;
  const ULONG format = source->iBitmapFormat;
  const uint32_t depth = ImageDepthCode(format);
  const bool masked = IsMaskedCopy(rop4, mask);
  // The sizes are compared with their sign, so a reversed rectangle also takes the intermediate
  // route, where the size is made positive.
  const bool intermediate =
      !ImageFormatDirect(format) || width != sourceWidth || height != sourceHeight || masked;
  const bool grey = (format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP) && ImageIsGreyRamp(format, xlate);
  Intermediate temp;
  SURFOBJ* image = source;
  if (intermediate) {
    width = std::abs(width);
    height = std::abs(height);
    if (width == 0 || height == 0) return 0;
    // The mask has to precede its source in the stream, and ImageSendMask also changes the ROP for
    // each of the two.
    if (masked && ImageSendMask(pdev, mask, maskPoint, x, y, width, height, width, height, rop4) == 0) return 0;
    const ULONG targetFormat = ImageIntermediateFormat(format);
    temp.surface = ImageCreateTempSurface(pdev, &temp.handle, width, height, targetFormat);
    if (temp.surface == nullptr) return 0;
    RECTL all{0, 0, width, height};
    XLATEOBJ* through = targetFormat != format ? xlate : nullptr;
    if (masked) {
      // The surface is whitened first because the masked blit leaves some pixels unwritten, and
      // those would otherwise go out with undefined contents.
      if (!EngEraseSurface(temp.surface, &all, 0xFFFFFF) ||
          !EngBitBlt(temp.surface, source, mask, nullptr, through, &all, &point, maskPoint, nullptr, nullptr, rop4))
        return 0;
    } else if (!EngBitBlt(temp.surface, source, nullptr, nullptr, through, &all, &point, nullptr, nullptr, nullptr,
                          kRop4Copy)) {
      return 0;
    }
    image = temp.surface;
    // From here on the request describes the temporary bitmap, whose pixels start at its own
    // corner; the old source point would shift them twice.
    point = POINTL{0, 0};
    sourceWidth = width;
    sourceHeight = height;
  }
  PoolBlock palette{pdev};
  if (depth <= 2 && xlate != nullptr && !grey) {
    palette.data = ImagePaletteFromXlate(pdev, xlate, depth);
    if (palette.data == nullptr) return 0;
  }
  PdlImageRequest request{};
  request.x = x;
  request.y = y;
  request.width = width;
  request.height = height;
  request.sourceX = point.x;
  request.sourceY = point.y;
  request.sourceWidth = static_cast<uint32_t>(sourceWidth);
  request.rows = static_cast<uint32_t>(sourceHeight);
  request.format = depth | kPdlImageWholeSource | ImageHostIcmFlag(xlate);
  request.firstRow = static_cast<const uint8_t*>(image->pvScan0);
  request.palette = static_cast<const uint32_t*>(palette.data);
  request.bottomUp = TopDown(image) ? 0 : 1;
  return ImageWrite(pdev, request);
}
