// What the common control window procedure adds to standard controls: the
// character filters of the edits, arrow-key stepping of numeric edits,
// held step buttons that repeat, the hand cursor and tooltips over
// clickable pictures, clicks on the printer picture and on labels, and the
// paint and background of pictures, sliders and lists.
#pragma once

#include <cstdint>

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// The data of the feature-module events about one control and a value
// (stepping, edit display, change, focus loss and store).
struct CtrlEventData {
  uint64_t control;  // the ControlDescriptor
  uint64_t value;
};

// One move of a hit area while a setting holds option code 1; item 0 ends
// the list.
struct PreviewHitAdjust {
  uint16_t item;
  int32_t dx;
  int32_t dy;
};

// A clickable area of the printer picture: a paper source or an output
// tray. A table ends with a row whose result is 0.
struct PreviewHitArea {
  uint32_t reserved;
  RECT rect;  // from the picture's left edge, or for the picture with id 0 from its right edge (negative)
  uint16_t conditionItemA;  // 0 = none; else the row needs its option code 1
  uint16_t result;          // the option code of the source or tray
  uint16_t conditionItemB;  // 0 = none; else its option code must be expectedB
  int32_t expectedB;
  const PreviewHitAdjust* adjust;  // null or ended by item 0
};

// The first row that applies and holds the point (x < 0: measured from the
// right edge); out gets its moved rectangle. Null when none does.
const PreviewHitArea* HitTestPreviewArea(SettingsInstance* instance, RECT* out, const POINT* point,
                                         const PreviewHitArea* rows);
// 1 for the characters a numeric edit takes: digits, backspace and the
// decimal separator of the display language.
int NumEditIsAllowedChar(SettingsInstance* instance, WCHAR character);
// Steps each control an auto-repeat button names (on the button's page) by
// the row's step within its feature's range. 1.
int CtrlAutoRepeatStep(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* button);
// The printer picture's click at point (relative to the picture): selects
// the paper source or output tray whose area holds it. 1 when one was
// chosen, 0 when no area holds the point, -1 when an administrator lock
// holds the paper source to another one (nothing changes).
int CtrlPrinterPictureClick(SettingsInstance* instance, DialogDescriptor* page, const POINT* point,
                            const PreviewHitArea* sources, const PreviewHitArea* outputs);
// Slider values mirrored for a reversed slider: minimum + maximum - value.
int32_t CtrlMirrorValue(int32_t value, int32_t minimum, int32_t maximum);
