// Stand-ins until bit-block transfers are built.
#include "render/src/blt.h"
#include "render/src/pending_entry.h"

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  PendingEntryRefuse(PdevOfSurface(psoTrg));
  return FALSE;
}

// The device state is the destination's, or the source's when the
// destination is an engine bitmap.
BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
  Pdev* pdev = PdevOfSurface(psoDest);
  if (pdev == nullptr) pdev = PdevOfSurface(psoSrc);
  PendingEntryRefuse(pdev);
  return FALSE;
}
