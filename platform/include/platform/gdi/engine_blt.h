// The engine's bit-block transfers over bitmaps of every format (copies,
// ROP4 transfers through a mask, nearest-pixel and halftone stretches,
// erasing), the colour translation object, and the brush object's
// realization services (BRUSHOBJ_pvGetRbrush asks the driver to realize a
// pattern or hatch through its DrvRealizeBrush). The host side builds
// brush and translation objects as GDI does before a drawing call. Each
// call can be made to fail by its own name with HostFaultSet.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/engine_objects.h"
#include "platform/types.h"

// ---- Colour translation -------------------------------------------------------------

// Maps the source's pixel values to device colours (0x00RRGGBB, blue in the
// low byte). A null translation means the values are taken as they are.
struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
};
static_assert(sizeof(XLATEOBJ) == 24);

constexpr FLONG XO_TABLE = 0x01;
constexpr FLONG XO_TRIVIAL = 0x02;
constexpr FLONG XO_TO_MONO = 0x04;
constexpr FLONG XO_DEVICE_ICM = 0x10;
constexpr FLONG XO_HOST_ICM = 0x20;  // the colours were matched by the host

// ---- Colour adjustment ---------------------------------------------------------------

struct COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
};
static_assert(sizeof(COLORADJUSTMENT) == 24);

// Stretch modes: COLORONCOLOR (3) and HALFTONE (4), as in platform/display.h.
constexpr ULONG kStretchColorOnColor = 3;
constexpr ULONG kStretchHalftone = 4;

// The hatch styles of the engine.
constexpr ULONG HS_HORIZONTAL = 0;
constexpr ULONG HS_VERTICAL = 1;
constexpr ULONG HS_FDIAGONAL = 2;
constexpr ULONG HS_BDIAGONAL = 3;
constexpr ULONG HS_CROSS = 4;
constexpr ULONG HS_DIAGCROSS = 5;

extern "C" {
// The driver's realization of the brush: made the first time by the
// driver's DrvRealizeBrush (target, pattern surface or null for a hatch,
// no mask, the brush's translation, hatch style); null when the driver
// answered FALSE or the brush object is not the engine's.
ZELT_PLATFORM_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
// cj bytes owned by the brush object and freed with it, which become its
// realization; null when they cannot be had.
ZELT_PLATFORM_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The solid colour, or 0xFFFFFFFF for a pattern.
ZELT_PLATFORM_API ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// A copy between bitmaps of any formats: the destination rectangle from
// the source point, colours through the translation (the index into the
// table for indexed sources).
ZELT_PLATFORM_API BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   RECTL* prclDest, POINTL* pptlSrc);
// A transfer of any ROP4 (low byte where the mask is 1, high byte where it
// is 0; without a mask the low byte) over brush, source and destination.
ZELT_PLATFORM_API BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                 POINTL* pptlBrush, ROP4 rop4);
// The source rectangle scaled to the destination rectangle by the nearest
// pixel (reversed rectangles mirror); HALFTONE onto a 1-bit target dithers
// with an ordered matrix. The colour adjustment is taken and not applied.
ZELT_PLATFORM_API BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                     XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                     RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
// The same through a mask (from pptlMask, scaled as the source) with a ROP4
// and a brush.
ZELT_PLATFORM_API BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                        RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
// Fills the rectangle (cut to the bitmap) with the pixel value iColor.
ZELT_PLATFORM_API BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
}

// ---- Host side --------------------------------------------------------------

// A translation of device colours (0x00RRGGBB) for a drawing call.
class ZELT_PLATFORM_API HostXlate {
 public:
  explicit HostXlate(std::vector<ULONG> colors, FLONG flags = XO_TABLE);
  ~HostXlate();
  HostXlate(const HostXlate&) = delete;
  HostXlate& operator=(const HostXlate&) = delete;
  XLATEOBJ* get() { return &object_; }

 private:
  std::vector<ULONG> colors_;
  XLATEOBJ object_{};
};

// A brush object of a drawing call: a solid colour, a hatch of a colour on
// a background, or a pattern bitmap with its translation. The realization
// and every block BRUSHOBJ_pvAllocRbrush gave are freed with it.
class ZELT_PLATFORM_API HostBrush {
 public:
  static std::unique_ptr<HostBrush> Solid(ULONG color, FLONG colorType = 0);
  // The translation's entry 0 is the background, entry 1 the hatch colour.
  static std::unique_ptr<HostBrush> Hatch(ULONG style, ULONG color, ULONG background = 0xFFFFFF);
  // The pattern surface (and translation, may be null) stay the caller's.
  static std::unique_ptr<HostBrush> Pattern(SURFOBJ* pattern, XLATEOBJ* xlate);
  ~HostBrush();
  HostBrush(const HostBrush&) = delete;
  HostBrush& operator=(const HostBrush&) = delete;
  BRUSHOBJ* get() const;
  // The surface whose driver realizes the brush (the drawing's target).
  void SetTarget(SURFOBJ* target);
  // How often BRUSHOBJ_pvGetRbrush called the driver.
  int RealizeCalls() const;
  struct Object;

 private:
  HostBrush();
  std::unique_ptr<Object> object_;
};

// The engine's bit-block calls of this process, by name, oldest first.
ZELT_PLATFORM_API std::vector<std::string> HostEngineBltCalls();
ZELT_PLATFORM_API void HostClearEngineBltCalls();
