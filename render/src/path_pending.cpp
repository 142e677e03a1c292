// Stand-ins until paths are built.
#include "render/src/path.h"
#include "render/src/pending_entry.h"

// Draws nothing: the surface is used to find the device for the refusal, and the other arguments
// stay unread.
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  PendingEntryRefuse(PdevOfSurface(pso));
  return FALSE;
}

// Answers FALSE without looking at the path, the brush or the fill mode.
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  PendingEntryRefuse(PdevOfSurface(pso));
  return FALSE;
}

// Refused as a whole, so neither the fill nor the stroke is drawn.
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  PendingEntryRefuse(PdevOfSurface(pso));
  return FALSE;
}
