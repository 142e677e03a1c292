// The page calls in banding mode: a drawing whose bounds lie wholly outside
// the band being rendered cannot change it, so it is not played into that
// band (the engine would clip every pixel of it away).
#pragma once

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/surface.h"

// True when target is a banding bitmap and bounds (band pixels, any corner
// order) do not meet it.
inline bool PageCallMissesBand(SURFOBJ* target, const RECTL& bounds) {
  if (target == nullptr || target->iType != STYPE_BITMAP) return false;
  HostSurfaceInfo info;
  if (!HostGetSurface(target->hsurf, &info) || !info.banding) return false;
  const LONG left = bounds.left < bounds.right ? bounds.left : bounds.right;
  const LONG right = bounds.left < bounds.right ? bounds.right : bounds.left;
  const LONG top = bounds.top < bounds.bottom ? bounds.top : bounds.bottom;
  const LONG bottom = bounds.top < bounds.bottom ? bounds.bottom : bounds.top;
  return right <= 0 || bottom <= 0 || left >= target->sizlBitmap.cx || top >= target->sizlBitmap.cy;
}
