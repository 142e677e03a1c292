// Stand-ins until stretched transfers and colour transforms are built.
#include "render/src/pending_entry.h"
#include "render/src/stretch.h"

// Has the name and signature of the definition in stretch.cpp, so a program can link only one of
// the two.
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  // The refusal is recorded against the device state of the surface; nothing is drawn and the
  // source is not looked at.
  PendingEntryRefuse(PdevOfSurface(psoDest));
  return FALSE;
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  PendingEntryRefuse(PdevOfSurface(psoDest));
  return FALSE;
}

// Null tells the caller that no transform was made, so there is no handle to delete later.
HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LOGCOLORSPACEW* pLogColorSpace, PVOID pvSourceProfile,
                                  ULONG cjSourceProfile, PVOID pvDestProfile, ULONG cjDestProfile,
                                  PVOID pvTargetProfile, ULONG cjTargetProfile, DWORD dwReserved) {
  PendingEntryRefuse(PdevOfHandle(dhpdev));
  return nullptr;
}

// FALSE for every handle, since the create entry here hands none out.
BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform) {
  PendingEntryRefuse(PdevOfHandle(dhpdev));
  return FALSE;
}
