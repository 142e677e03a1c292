// Brushes and patterns: realized brushes for the display list, and the
// dithering of solid colours (left to the engine).
#pragma once

#include "platform/gdi/ddi_types.h"

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch);
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);

struct DeviceBrush;
struct PenRecord;
struct Pdev;

// The display-list brush of a brush object: the device state's solid
// record for a solid colour, the realization for a pattern; null for a
// null brush object or a pattern the engine has no realization of.
DeviceBrush* BrushGetRealized(Pdev* pdev, SURFOBJ* target, BRUSHOBJ* brush, POINTL* origin);
// Swaps the low and the high byte of the pen's foreground and background
// colours, and of its stroke colour when that is not 0.
void PenSwapColors(PenRecord* pen);
