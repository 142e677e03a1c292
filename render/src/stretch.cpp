// Stretched transfers: the image command carries the source size and the
// destination rectangle and the device scales; a source the device cannot
// take (other formats, part of a bitmap, mirrored, masked, or a reduction
// while the device may only enlarge) is converted into an intermediate
// first, sent row by row or reduced when memory for one is lacking. And
// the colour transforms of image colour matching, kept per device state.
#include "render/src/stretch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/engine_blt.h"
#include "platform/gdi/surface.h"
#include "platform/files.h"
#include "platform/icm.h"
#include "render/src/brush.h"
#include "render/src/clip.h"
#include "render/src/image.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "render/src/pdl_format.h"
#include "render/src/pdl_image.h"
#include "render/src/pdl_records.h"
#include "render/src/state_cache.h"

namespace {

constexpr uint32_t kDmColorMonochrome = 1;
// Set in the format of an image request when the source was reduced to fit memory. In the 16-bit
// test it ends as 0x02 in byte 1 of the command, the mark ImageStretchSend writes there itself
// when it halves.
constexpr uint32_t kFormatReduced = 0x20000;
// Compared with three bytes a pixel even for a 32-bit source, since rows are sent as 24-bit. 2000
// by 2000 pixels give 12,000,000, above this 10,485,760, so they are halved.
constexpr uint64_t kHalvingBytes = 0xA00000;

bool HalftoneJob(const Pdev* pdev) { return pdev->colorProcess == 1 && pdev->color == kDmColorMonochrome; }

// Owns a temporary surface for one scope, so every early return frees it. The destructor also runs
// when no surface was made and then passes two nulls.
struct Intermediate {
  SURFOBJ* surface = nullptr;
  HSURF handle = nullptr;
  ~Intermediate() { ImageFreeTempSurface(surface, handle); }
};

// Owns one block of the device state's pool until the end of the scope; the pdev given must
// outlive it.
struct PoolBlock {
  Pdev* pdev;
  void* data = nullptr;
  ~PoolBlock() {
    if (data != nullptr) PdevPoolFree(pdev->pool, data);
  }
};

LONG Clamp(LONG v, LONG high) { return std::clamp<LONG>(v, 0, high); }

// The colour-transform pairs a device state made and has not deleted.
struct IcmPair {
  HANDLE transform;
  HANDLE profile;
};

// Grows the list by one pair by allocating a new array and copying. The old array is freed only
// after the new one exists, so on a false return the list is unchanged and the caller still owns
// both handles.
bool AddPair(Pdev* pdev, HANDLE transform, HANDLE profile) {
  auto* pairs = static_cast<IcmPair*>(PdevPoolAlloc(pdev->pool, (pdev->icmPairCount + 1) * sizeof(IcmPair)));
  if (pairs == nullptr) return false;
  if (pdev->icmPairCount != 0) std::memcpy(pairs, pdev->icmPairs, pdev->icmPairCount * sizeof(IcmPair));
  // Tested apart from the count: after the last pair is deleted the count is 0 but the array is
  // still allocated, and it is released here.
  if (pdev->icmPairs != nullptr) PdevPoolFree(pdev->pool, pdev->icmPairs);
  pairs[pdev->icmPairCount] = IcmPair{transform, profile};
  pdev->icmPairs = pairs;
  ++pdev->icmPairCount;
  return true;
}

// The transform goes before the profile it was made from. Either handle may be null and is then
// passed over.
void DeletePair(const IcmPair& pair) {
  if (pair.transform != nullptr) DeleteColorTransform(pair.transform);
  if (pair.profile != nullptr) CloseColorProfile(pair.profile);
}

}  // namespace

// The leading 24 is the size of the structure, twelve 16-bit fields. Gammas of 10000 mean no
// correction, the reference black is 0 and the reference white 10000.
const COLORADJUSTMENT kDefaultColorAdjustment = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

// Three ways out: banding and halftoned monochrome jobs go to the engine, the rest becomes an
// image command through ImageTransfer. A mask only chooses the ROP4 handed on; the device ROP
// starts as 0xCC either way.
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  Pdev* pdev = PdevOfSurface(psoDest);
  BOOL answer = FALSE;
  // When the checks stop the call, the result is whatever they put in answer, so return that and
  // not a fixed FALSE.
  if (!PdevDrawingEntryChecks(pdev, FALSE, &answer)) return answer;
  // This comes before the source type test, so while banding the engine also gets sources that are
  // not plain bitmaps.
  if (pdev->banding != 0) {
    const ULONG mode = HalftoneJob(pdev) ? kStretchHalftone : iMode;
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, mode);
  }
  if (psoSrc == nullptr || psoSrc->iType != STYPE_BITMAP) return FALSE;
  if (pdev->hiddenFunc30 != 0 && HalftoneJob(pdev)) {
    // A local copy, because the engine takes a pointer it may write through while the default is
    // const; the caller's structure stays as it was too.
    COLORADJUSTMENT adjustment = pca != nullptr ? *pca : kDefaultColorAdjustment;
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, &adjustment, pptlHTOrg, prclDest, prclSrc, pptlMask,
                         kStretchHalftone);
  }
  // Clip and ROP must both be set before ImageTransfer, which sends neither for a plain copy and
  // reads the cached ROP to decide whether to reduce the image itself.
  if (ClipApply(pdev, pco, nullptr) == kClipFailed) return FALSE;
  if (PdevSetRop(pdev, 0xCC) == 0) return FALSE;
  return ImageTransfer(pdev, pxlo, psoSrc, pca, pptlHTOrg, prclDest, prclSrc, psoMask, pptlMask,
                       psoMask != nullptr ? kRop4MaskSource : kRop4Copy);
}

// Sets mix, brush, pen, ROP and clip in turn, then shares ImageTransfer with DrvStretchBlt. A
// failure at one of these steps returns FALSE before an image is sent.
BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  Pdev* pdev = PdevOfSurface(psoDest);
  BOOL answer = FALSE;
  if (!PdevDrawingEntryChecks(pdev, FALSE, &answer)) return answer;
  if (psoSrc == nullptr || psoSrc->iType != STYPE_BITMAP) return FALSE;
  // Only two ROP3 codes count: the low byte where the mask is 1, the high byte where it is 0.
  rop4 &= 0xFFFF;
  // 0xAA leaves the destination as it is, so a background of 0xAA means transparent. 0xAA66 gives
  // transparent with ROP 0x66, 0xCCCC gives opaque with 0xCC.
  const int16_t mode = ((rop4 >> 8) & 0xFF) == 0xAA ? kBackgroundTransparent : kBackgroundOpaque;
  if (PdevSetMix(pdev, static_cast<uint32_t>(mode)) == 0) return FALSE;
  PenRecord pen{};
  // White stays in force without a brush, and also when the brush cannot be realized, which is not
  // treated as a failure.
  pen.foregroundColor = 0xFFFFFF;
  pen.backgroundColor = 0xFFFFFF;
  if (pbo != nullptr) {
    DeviceBrush* brush = BrushGetRealized(pdev, psoDest, pbo, nullptr);
    if (brush != nullptr) {
      if (PdevSetBrush(pdev, brush) == 0) return FALSE;
      pen.foregroundColor = brush->foreground;
      pen.backgroundColor = brush->background;
    }
  }
  pen.foregroundMix = R2_COPYPEN;
  pen.backgroundMode = mode;
  pen.operation = kPenBitBlt;
  pen.hostIcm = pbo != nullptr && (pbo->flColorType & BR_HOST_ICM) != 0 ? 1 : 0;
  PenSwapColors(&pen);
  if (PdevSetPen(pdev, &pen) == 0) return FALSE;
  // The inverse mask code is 0xCCAA, whose low byte would leave the destination untouched. With no
  // mask to invert, the source is simply copied with 0xCC.
  const uint8_t rop3 = rop4 == kRop4MaskInverse && psoMask == nullptr ? 0xCC : static_cast<uint8_t>(rop4 & 0xFF);
  if (PdevSetRop(pdev, rop3) == 0) return FALSE;
  if (ClipApply(pdev, pco, nullptr) == kClipFailed) return FALSE;
  return ImageTransfer(pdev, pxlo, psoSrc, pca, pptlHTOrg, prclDest, prclSrc, psoMask, pptlMask, rop4);
}

// Decides first whether the source can go as it is, builds an intermediate if not, and then
// describes whichever surface results in one request. The destination is sent in its own size even
// if the image was reduced, so the device does the remaining scaling.
BOOL ImageTransfer(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                   RECTL* destination, RECTL* sourceRect, SURFOBJ* mask, POINTL* maskPoint, uint32_t rop4) {
  if (source == nullptr || destination == nullptr || sourceRect == nullptr || source->pvScan0 == nullptr) return 0;
  const LONG bitmapWidth = source->sizlBitmap.cx, bitmapHeight = source->sizlBitmap.cy;
  // The source rectangle inside the bitmap; a reversed one stays reversed.
  RECTL src{Clamp(sourceRect->left, bitmapWidth), Clamp(sourceRect->top, bitmapHeight),
            Clamp(sourceRect->right, bitmapWidth), Clamp(sourceRect->bottom, bitmapHeight)};
  POINTL point{src.left, src.top};
  // Negative for a reversed rectangle. Only the source is clamped: -20 to 150 in a bitmap 100 wide
  // becomes 0 to 100, and those 100 columns fill the whole destination width.
  LONG sourceWidth = src.right - src.left, sourceHeight = src.bottom - src.top;
  const int32_t x = std::min(destination->left, destination->right);
  const int32_t y = std::min(destination->top, destination->bottom);
  const LONG destWidth = destination->right - destination->left, destHeight = destination->bottom - destination->top;
  const LONG absWidth = std::abs(destWidth), absHeight = std::abs(destHeight);
  const ULONG format = source->iBitmapFormat;
  const uint32_t depth = ImageDepthCode(format);
  const bool masked = mask != nullptr && (rop4 == kRop4MaskSource || rop4 == kRop4MaskInverse);
  // The comparison is signed, so a reversed source rectangle also differs from the bitmap size and
  // takes this path, where the engine can mirror it.
  bool intermediate = !ImageFormatDirect(format) || sourceWidth != bitmapWidth || sourceHeight != bitmapHeight ||
                      destWidth < 0 || destHeight < 0 || masked;
  const bool grey = ImageIsGreyRamp(format, xlate);
  LONG width = std::abs(sourceWidth), height = std::abs(sourceHeight);
  const bool wide = format == BMF_24BPP || format == BMF_32BPP;
  // Reduction in the driver is limited to plain copies of 24 and 32-bit sources. One smaller side
  // is enough, and then both sides take the destination size: 100 by 100 to 50 by 200 makes an
  // intermediate of 50 by 200.
  if (pdev->deviceMayEnlarge != 0 && pdev->stateCache.rop.rop3 == 0xCC && wide && sourceWidth != 0 &&
      sourceHeight != 0 && destWidth != 0 && destHeight != 0 &&
      (absWidth < std::abs(sourceWidth) || absHeight < std::abs(sourceHeight))) {
    intermediate = true;
    width = absWidth;
    height = absHeight;
  }
  // Declared outside the block below because the request points into its pixels until ImageWrite
  // returns.
  Intermediate temp;
  SURFOBJ* image = source;
  uint32_t reduced = 0;
  if (intermediate) {
    // A source rectangle wholly outside the bitmap is clamped to zero width or height and ends
    // here, before a mask is sent.
    if (width == 0 || height == 0) return 0;
    RECTL target{0, 0, width, height};
    // Mirroring is done by the engine: with left and right exchanged it fills the intermediate
    // backwards, and the request then needs only the positive size.
    if (destWidth < 0) std::swap(target.left, target.right);
    if (destHeight < 0) std::swap(target.top, target.bottom);
    // The mask is an image command of its own and must precede the source image, which is combined
    // with what the mask left on the page.
    if (masked && ImageSendMask(pdev, mask, maskPoint, x, y, absWidth, absHeight, std::abs(sourceWidth),
                                std::abs(sourceHeight), rop4) == 0)
      return 0;
    const ULONG targetFormat = ImageIntermediateFormat(format);
    // The engine translates colours only when it also changes the format. An intermediate in the
    // source's own format keeps its raw values, and an indexed one gets its colours through the
    // palette further down.
    XLATEOBJ* through = targetFormat != format ? xlate : nullptr;
    temp.surface = ImageCreateTempSurface(pdev, &temp.handle, width, height, targetFormat);
    if (temp.surface != nullptr) {
      if (masked) {
        // The masked stretch leaves unselected pixels alone, so they must be white beforehand: the
        // image follows with ROP 0x88, an AND, in which white keeps the destination.
        RECTL all{0, 0, width, height};
        if (!EngEraseSurface(temp.surface, &all, 0xFFFFFF) ||
            !EngStretchBltROP(temp.surface, source, mask, nullptr, through, adjustment, halftoneOrigin, &target, &src,
                              maskPoint, kStretchColorOnColor, nullptr, rop4))
          return 0;
      } else if (!EngStretchBlt(temp.surface, source, nullptr, nullptr, through, adjustment, halftoneOrigin, &target,
                                &src, nullptr, kStretchColorOnColor)) {
        return 0;
      }
    } else if ((wide || format == BMF_8BPP) && bitmapWidth > 0 && bitmapHeight > 0) {
      return ImageStretchSend(pdev, source, &src, destination, xlate, adjustment, halftoneOrigin, grey ? 1 : 0) !=
                     nullptr
                 ? 1
                 : 0;
    } else {
      // Divides both sides by 2, 3, 4 and 5 until a surface can be had. A 40 by 20 source at the
      // first step becomes 20 by 10. A side that reaches zero ends the attempt.
      for (LONG i = 2; i <= 5 && temp.surface == nullptr; ++i) {
        const LONG w = std::abs(width / i), h = std::abs(height / i);
        if (w == 0 || h == 0) return 0;
        // Dividing the edges, not just the size, keeps the exchanged edges of a mirrored target
        // exchanged.
        RECTL part{target.left / i, target.top / i, target.right / i, target.bottom / i};
        temp.surface = ImageCreateTempSurface(pdev, &temp.handle, w, h, targetFormat);
        if (temp.surface == nullptr) continue;
        if (!EngStretchBlt(temp.surface, source, nullptr, nullptr, through, adjustment, halftoneOrigin, &part, &src,
                           nullptr, kStretchColorOnColor))
          return 0;
        width = w;
        height = h;
        reduced = kFormatReduced;
      }
      if (temp.surface == nullptr) return 0;
    }
    image = temp.surface;
    // The intermediate holds just the wanted part, so the offset into the bitmap no longer
    // applies.
    point = POINTL{0, 0};
    sourceWidth = width;
    sourceHeight = height;
  }
  PoolBlock palette{pdev};
  // Depth codes up to 2 are sent as indexes and need a palette, except a grey ramp, whose values
  // already are the grey levels. The block must last until ImageWrite has run.
  if (depth <= 2 && xlate != nullptr && !grey) {
    palette.data = ImagePaletteFromXlate(pdev, xlate, depth);
    if (palette.data == nullptr) return 0;
  }
  PdlImageRequest request{};
  request.x = x;
  request.y = y;
  request.width = absWidth;
  request.height = absHeight;
  request.sourceX = point.x;
  request.sourceY = point.y;
  request.sourceWidth = static_cast<uint32_t>(sourceWidth);
  request.rows = static_cast<uint32_t>(sourceHeight);
  request.format = depth | ImageHostIcmFlag(xlate) | reduced;
  request.firstRow = static_cast<const uint8_t*>(image->pvScan0);
  request.palette = static_cast<const uint32_t*>(palette.data);
  // Without BMF_TOPDOWN the first row in memory is the bottom one.
  request.bottomUp = (image->fjBitmap & BMF_TOPDOWN) != 0 ? 0 : 1;
  return ImageWrite(pdev, request);
}

// Builds the command by hand: a header with the total size, an optional palette, then one
// allocation for each row. It needs at most a one-row surface, which is why ImageTransfer turns to
// it when a full intermediate fails.
uint8_t* ImageStretchSend(Pdev* pdev, SURFOBJ* source, RECTL* sourceRect, RECTL* destination, XLATEOBJ* xlate,
                          COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, int grey) {
  const ULONG format = source->iBitmapFormat;
  uint32_t bytes = 0;
  bool palette = false;
  if (format == BMF_24BPP || format == BMF_32BPP) {
    bytes = 3;
  } else if (format == BMF_8BPP) {
    bytes = 1;
    // Indexes of a grey ramp need no palette, and without a translation there is nothing to fill
    // one with.
    palette = xlate != nullptr && grey == 0;
  } else {
    return nullptr;
  }
  const LONG dx = std::min(destination->left, destination->right), dy = std::min(destination->top, destination->bottom);
  const LONG dw = std::abs(destination->right - destination->left), dh = std::abs(destination->bottom - destination->top);
  const LONG sx = std::min(sourceRect->left, sourceRect->right), sy = std::min(sourceRect->top, sourceRect->bottom);
  uint32_t sw = static_cast<uint32_t>(std::abs(sourceRect->right - sourceRect->left));
  uint32_t sh = static_cast<uint32_t>(std::abs(sourceRect->bottom - sourceRect->top));
  // Never past the bitmap.
  if (sx < 0 || sy < 0 || sx + int64_t{sw} > source->sizlBitmap.cx || sy + int64_t{sh} > source->sizlBitmap.cy ||
      sw == 0 || sh == 0)
    return nullptr;
  const uint32_t fullWidth = sw;
  bool halve = false;
  // The first test wants both sides smaller, the second looks at the bytes alone. Integer halving
  // turns 2001 into 1000, so the last odd row and column are left out.
  if (format == BMF_32BPP && ((dw < LONG(sw) && dh < LONG(sh)) || uint64_t{sw} * sh * 3 > kHalvingBytes)) {
    halve = true;
    sw /= 2;
    sh /= 2;
    if (sw == 0 || sh == 0) return nullptr;
  }
  // Space for 256 entries of three bytes is kept even if the translation has fewer.
  const uint32_t paletteBytes = palette ? 768 : 0;
  const uint32_t headerSize = (kPdlImageHeaderSize + paletteBytes + 3) / 4 * 4;
  // Rows are padded to four bytes: 50 pixels of 24 bits take 150 bytes and are sent as 152.
  const uint32_t rowSize = (sw * bytes + 3) / 4 * 4;
  // Computed in 64 bits, as the size field holds 32. It is written before the rows, so the rows
  // allocated below must add up to it exactly.
  const uint64_t size = uint64_t{headerSize} + uint64_t{sh} * rowSize;
  if (size > UINT32_MAX) return nullptr;
  OutputChannel* channel = &pdev->channel;
  // Taken before the first allocation, so a failure at a later row can withdraw the header and the
  // rows already written. If the withdrawal fails, the output is marked as failed.
  const StreamCommandMark mark = StreamMarkCommand(channel);
  auto giveBack = [&]() {
    if (!StreamWithdrawCommand(channel, mark)) pdev->flags |= kPdevOutputFailed;
  };
  uint8_t* at = StreamAllocCommand(channel, headerSize);
  if (at == nullptr) return nullptr;
  std::memset(at, 0, headerSize);
  at[0] = PDL_IMAGE;
  at[1] = halve ? 0x02 : 0;
  at[2] = bytes == 3 ? (kPdlImageNoPalette | kPdlImageDepth24)
                     : static_cast<uint8_t>(kPdlImageDepth8 | (palette ? 0 : kPdlImageNoPalette));
  at[3] = 0;
  PdlPut32(at + 4, static_cast<uint32_t>(size));
  // The destination is written twice, here as corners and from byte 40 as position and size. Bytes
  // 24 to 31 keep the zeros of the memset.
  PdlPut32(at + 8, static_cast<uint32_t>(dx));
  PdlPut32(at + 12, static_cast<uint32_t>(dy));
  PdlPut32(at + 16, static_cast<uint32_t>(dx + dw));
  PdlPut32(at + 20, static_cast<uint32_t>(dy + dh));
  PdlPut32(at + 32, sw);
  PdlPut32(at + 36, sh);
  PdlPut32(at + 40, static_cast<uint32_t>(dx));
  PdlPut32(at + 44, static_cast<uint32_t>(dy));
  PdlPut32(at + 48, static_cast<uint32_t>(dw));
  PdlPut32(at + 52, static_cast<uint32_t>(dh));
  if (palette) {
    uint8_t* entry = at + kPdlImageHeaderSize;
    // With no table the count is 0. Entries past the count stay zero, and the size of the command
    // does not change.
    const uint32_t count = xlate->pulXlate != nullptr ? std::min<ULONG>(xlate->cEntries, 256) : 0;
    for (uint32_t i = 0; i < count; ++i, entry += 3) {
      entry[0] = static_cast<uint8_t>(xlate->pulXlate[i]);
      entry[1] = static_cast<uint8_t>(xlate->pulXlate[i] >> 8);
      entry[2] = static_cast<uint8_t>(xlate->pulXlate[i] >> 16);
    }
  }
  if (format == BMF_32BPP) {
    Intermediate row;
    // A single 24-bit row serves all rows. It has the full width even when halving, because pixels
    // are skipped only after the conversion.
    row.surface = ImageCreateTempSurface(pdev, &row.handle, static_cast<LONG>(fullWidth), 1, BMF_24BPP);
    if (row.surface == nullptr) {
      giveBack();
      return nullptr;
    }
    const uint32_t step = halve ? 2 : 1;
    for (uint32_t k = 0; k < sh; ++k) {
      // When halving, every second row is read: with 1000 rows sent, the last one read is 1998
      // below sy.
      const LONG r = sy + static_cast<LONG>(k * step);
      RECTL from{sx, r, sx + static_cast<LONG>(fullWidth), r + 1};
      RECTL to{0, 0, static_cast<LONG>(fullWidth), 1};
      uint8_t* piece = nullptr;
      // The output is allocated only after the engine has converted the row; either failure
      // withdraws the whole command.
      if (!EngStretchBlt(row.surface, source, nullptr, nullptr, xlate, adjustment, halftoneOrigin, &to, &from,
                         nullptr, kStretchColorOnColor) ||
          (piece = StreamAllocCommand(channel, rowSize)) == nullptr) {
        giveBack();
        return nullptr;
      }
      std::memset(piece, 0, rowSize);
      const auto* pixels = static_cast<const uint8_t*>(row.surface->pvScan0);
      for (uint32_t i = 0; i < sw; ++i) std::memcpy(piece + 3 * i, pixels + 3 * (i * step), 3);
    }
    return at;
  }
  // 8 and 24-bit rows already have the layout of the command and are copied without a surface.
  // lDelta is signed, so a bottom-up bitmap steps backwards from pvScan0.
  for (uint32_t k = 0; k < sh; ++k) {
    uint8_t* piece = StreamAllocCommand(channel, rowSize);
    if (piece == nullptr) {
      giveBack();
      return nullptr;
    }
    std::memset(piece, 0, rowSize);
    const auto* row = static_cast<const uint8_t*>(source->pvScan0) +
                      static_cast<ptrdiff_t>(source->lDelta) * (sy + static_cast<LONG>(k)) + int64_t{sx} * bytes;
    std::memcpy(piece, row, size_t{sw} * bytes);
  }
  return at;
}

// Opens the destination profile from memory and makes a transform from it. The pair is recorded
// for later deletion and also becomes the current one of the device state.
HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LOGCOLORSPACEW* pLogColorSpace, PVOID pvSourceProfile,
                                  ULONG cjSourceProfile, PVOID pvDestProfile, ULONG cjDestProfile,
                                  PVOID pvTargetProfile, ULONG cjTargetProfile, DWORD dwReserved) {
  Pdev* pdev = PdevOfHandle(dhpdev);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PROFILE profile{PROFILE_MEMBUFFER, pvDestProfile, cjDestProfile};
  HPROFILE opened = OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  pdev->colorProfile = opened;
  if (opened == nullptr) {
    pdev->colorTransform = nullptr;
    return nullptr;
  }
  HTRANSFORM transform = CreateColorTransformW(pLogColorSpace, opened, nullptr, BEST_MODE);
  pdev->colorTransform = transform;
  // A transform that cannot be recorded would have no owner, so it is deleted along with its
  // profile and the call fails.
  if (transform == nullptr || !AddPair(pdev, transform, opened)) {
    if (transform != nullptr) DeleteColorTransform(transform);
    CloseColorProfile(opened);
    pdev->colorTransform = pdev->colorProfile = nullptr;
    return nullptr;
  }
  return transform;
}

BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform) {
  Pdev* pdev = PdevOfHandle(dhpdev);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (uint32_t i = 0; i < pdev->icmPairCount; ++i) {
    IcmPair* pairs = static_cast<IcmPair*>(pdev->icmPairs);
    // A null handle matches no pair, so it falls through to FALSE.
    if (hcmXform == nullptr || pairs[i].transform != hcmXform) continue;
    DeletePair(pairs[i]);
    if (pdev->colorTransform == hcmXform) pdev->colorTransform = pdev->colorProfile = nullptr;
    // The last pair fills the gap, so the order of the list is not kept and no allocation is
    // needed. Deleting the first of three moves the third to the front.
    pairs[i] = pairs[pdev->icmPairCount - 1];
    --pdev->icmPairCount;
    return TRUE;
  }
  return FALSE;
}

// Leaves the list empty and its pointer null, so a second call does nothing and new pairs can be
// added afterwards.
void IcmDeleteTransforms(Pdev* pdev) {
  auto* pairs = static_cast<IcmPair*>(pdev->icmPairs);
  for (uint32_t i = 0; i < pdev->icmPairCount; ++i) DeletePair(pairs[i]);
  if (pairs != nullptr) PdevPoolFree(pdev->pool, pairs);
  pdev->icmPairs = nullptr;
  pdev->icmPairCount = 0;
  pdev->colorTransform = pdev->colorProfile = nullptr;
}

// Each pair is copied into an array from the new state's pool, so to->pool must be set beforehand.
// A pair that cannot be added is deleted, since the old list is about to go.
void IcmMoveTransforms(Pdev* from, Pdev* to) {
  auto* pairs = static_cast<IcmPair*>(from->icmPairs);
  for (uint32_t i = 0; i < from->icmPairCount; ++i) {
    if (!AddPair(to, pairs[i].transform, pairs[i].profile)) DeletePair(pairs[i]);
  }
  // With nothing to hand over, the current transform of the new state is left alone.
  if (from->icmPairCount != 0) {
    to->colorTransform = from->colorTransform;
    to->colorProfile = from->colorProfile;
  }
  if (pairs != nullptr) PdevPoolFree(from->pool, pairs);
  from->icmPairs = nullptr;
  from->icmPairCount = 0;
  from->colorTransform = from->colorProfile = nullptr;
}
