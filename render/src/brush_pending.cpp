// Stand-ins until brushes are built.
#include "render/src/brush.h"
#include "render/src/pending_entry.h"

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch) {
  PendingEntryRefuse(PdevOfSurface(psoTarget));
  return FALSE;
}

ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  PendingEntryRefuse(PdevOfHandle(dhpdev));
  return 0;
}
