// Bit-block transfers and copies.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc);

struct Pdev;

// A bitmap region as image commands: the source surface from the source
// point, placed at the destination rectangle, colours through the
// translation (null: none). 1 when written, else 0.
BOOL ImageSendBits(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, POINTL* sourcePoint, RECTL* destination);
// A source transfer as one image command (ROP and pen set by the caller):
// the whole source when the device can take it, else a temporary bitmap of
// the target's size (masked copies 0xAACC and 0xCCAA first send the mask
// image). 1 when written, else 0.
BOOL ImageBitBlt(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, RECTL* target, POINTL* sourcePoint, SURFOBJ* mask,
                 POINTL* maskPoint, uint32_t rop4);
// The engine's binary raster code (1 to 16) of a ROP3 that does not read
// the source, else 0.
uint32_t Rop3ToMix(uint8_t rop3);
// The mix of a ROP4: Rop3ToMix of its low byte, and of its second byte in
// the second byte.
MIX BltRopToMix(ROP4 rop4);
