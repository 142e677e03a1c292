// Stand-ins until surfaces and banding are built.
#include "render/src/pending_entry.h"
#include "render/src/surface.h"

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  PendingEntryRefuse(PdevOfHandle(dhpdev));
  return nullptr;
}

// Refuses nothing and sets no last error, as the entry does.
void DrvDisableSurface(DHPDEV dhpdev) {}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  PendingEntryRefuse(PdevOfSurface(pso));
  return FALSE;
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  PendingEntryRefuse(PdevOfSurface(pso));
  return FALSE;
}
