// Stand-ins until brushes are built.
#include "platform/gdi/engine_objects.h"
#include "render/src/brush.h"
#include "render/src/pdev.h"
#include "render/src/pending_entry.h"

// The two engine entry points hand the device state to PendingEntryRefuse and answer failure, so
// only solid colours get a brush here. BrushGetRealized builds theirs in the device state's single
// solidBrush record, which the next call overwrites. PenSwapColors stands apart and exchanges
// colour bytes in place.
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch) {
  PendingEntryRefuse(PdevOfSurface(psoTarget));
  return FALSE;
}

ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  PendingEntryRefuse(PdevOfHandle(dhpdev));
  return 0;
}

// Solid colours only: the device state's record; no pattern is realized yet.
DeviceBrush* BrushGetRealized(Pdev* pdev, SURFOBJ* target, BRUSHOBJ* brush, POINTL* origin) {
  if (brush == nullptr || brush->iSolidColor == kBrushPatternColor) return nullptr;
  DeviceBrush& solid = pdev->solidBrush;
  // Clears what the previous solid brush left, so the fields not set below are zero.
  solid = DeviceBrush{};
  solid.kind = kBrushSolid;
  solid.foreground = brush->iSolidColor;
  solid.background = 0xFFFFFF;
  solid.hostIcm = (brush->flColorType & BR_HOST_ICM) != 0 ? 1 : 0;
  return &solid;
}

namespace {

uint32_t SwapLowHigh(uint32_t color) {
  // 0x00112233 becomes 0x00332211.
  return (color & 0xFF00FF00u) | ((color & 0xFF) << 16) | ((color >> 16) & 0xFF);
}

}  // namespace

void PenSwapColors(PenRecord* pen) {
  pen->foregroundColor = SwapLowHigh(pen->foregroundColor);
  pen->backgroundColor = SwapLowHigh(pen->backgroundColor);
  if (pen->strokeColor != 0) pen->strokeColor = SwapLowHigh(pen->strokeColor);
}
