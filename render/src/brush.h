// Brushes and patterns: realized brushes for the display list, and the
// dithering of solid colours (left to the engine).
#pragma once

#include "platform/gdi/ddi_types.h"

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch);
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
