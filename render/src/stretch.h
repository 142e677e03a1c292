// Stretched image transfers and the colour transforms of image colour
// matching.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/engine_blt.h"

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LOGCOLORSPACEW* pLogColorSpace, PVOID pvSourceProfile,
                                  ULONG cjSourceProfile, PVOID pvDestProfile, ULONG cjDestProfile,
                                  PVOID pvTargetProfile, ULONG cjTargetProfile, DWORD dwReserved);
BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform);

struct Pdev;

// The colour adjustment of a halftoned stretch when the engine gives none.
extern const COLORADJUSTMENT kDefaultColorAdjustment;

// A stretched transfer as one image command (ROP, pen and clip set by the
// caller): the source rectangle (clamped to the bitmap) to the destination
// rectangle, through an intermediate when the device cannot take the
// source as it is, row by row or reduced when none can be had. 1 when
// written, else 0.
BOOL ImageTransfer(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                   RECTL* destination, RECTL* sourceRect, SURFOBJ* mask, POINTL* maskPoint, uint32_t rop4);
// An 8, 24 or 32-bit source rectangle (inside the bitmap) as one image
// command written a row at a time, 32-bit sources halved when smaller both
// ways or above 0xA00000 bytes of 24-bit data. The command, or null (the
// command given back).
uint8_t* ImageStretchSend(Pdev* pdev, SURFOBJ* source, RECTL* sourceRect, RECTL* destination, XLATEOBJ* xlate,
                          COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, int grey);
// Deletes every colour transform and profile the device state keeps.
void IcmDeleteTransforms(Pdev* pdev);
// Hands the kept transforms of one device state to the next (DrvResetPDEV).
void IcmMoveTransforms(Pdev* from, Pdev* to);
