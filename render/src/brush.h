// Brushes and patterns: realized brushes for the display list, and the
// dithering of solid colours (left to the engine).
#pragma once

#include <cstdint>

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
// Swaps the low and the high byte of a colour in place.
void ColorSwapRB(uint32_t* color);

// The 32 x 32 24-bit cell (3072 bytes at out) of a pattern that is not
// 8 x 8: the pattern stretched to a square of 4, 8, 16 or 32 pixels (by its
// width) and repeated. 0 for an 8 x 8 pattern or when a step failed.
int BrushExpandPattern(Pdev* pdev, SURFOBJ* pattern, XLATEOBJ* xlate, uint8_t* out);
// 1 when the format is 24-bit and the first 64 pixels of the bits hold at
// most two colours: colors[0] the first pixel's, colors[1] the other (0
// when there is none).
int BrushTwoColors(const uint8_t* bits, ULONG format, uint32_t* colors);
