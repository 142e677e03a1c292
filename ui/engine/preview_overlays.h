// The watermark and copy-guard overlays of the page preview. Each is
// composed in one memory bitmap at preview scale and put onto the preview
// buffer (which a picture of the preview has already made) in one copy.
#pragma once

#include <cstdint>

#include "platform/display.h"

struct SettingsInstance;
struct ControlDescriptor;

// The watermark of the preview control's tag-8 items over the preview
// rectangle rect; nothing without the items, with the watermark off, before
// a picture made the preview buffer, or when the preview scale (the paper's
// smaller side in dots over the resolution) is 0.
void PreviewDrawWatermark(SettingsInstance* instance, ControlDescriptor* control, int width, int height, int unused,
                          const RECT* rect);
// The copy-guard fill and pattern text, for the preview controls 2931 and
// 2943 only and with the copy guard on.
void PreviewDrawCopyGuard(SettingsInstance* instance, ControlDescriptor* control, int width, int height, int unused,
                          const RECT* rect);

// The font height of an overlay text: at most 2 with an escapement becomes
// 3, else at most 1 becomes 2.
LONG PreviewOverlayFontHeight(int64_t height, LONG escapement);

// round(100 sin d) and round(100 cos d) for the whole degrees 0 to 359.
int PreviewSin(int degrees);
int PreviewCos(int degrees);
// The table index a text of this escapement (tenths of a degree) is turned
// by: (360 - escapement / 10) mod 360.
int PreviewRotationIndex(int32_t escapement);

// A text box turned by a table index: the four corners (top-left,
// bottom-left, bottom-right, top-right) and the text origin, moved so that
// the smallest x and y are 0 (or, for the circle, about the centre of a
// square of side max(width, height) + 12); the box is the largest x and y.
struct OverlayBox {
  POINT corners[4];
  POINT origin;
  int width;
  int height;
};
OverlayBox PreviewTurnedBox(int width, int height, POINT origin, int index, bool circle);
