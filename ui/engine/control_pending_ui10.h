// Names the control window procedure and the button kinds call that the
// picture, slider and printer-picture code provides. Until that code is in
// the tree, control_pending_ui10.cpp stands in for it; this header goes
// with it (its users then include picture_draw.h, kind_pictures.h and
// kind_scroll.h instead).
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;
struct PreviewHitArea;

// A picture's place within its control; pictureId 0 ends the table.
struct PicturePlacement {
  uint16_t pictureId;
  uint16_t underlayId;
  int16_t x;
  int16_t y;
  uint32_t flags;
  int16_t width;
  int16_t height;
  uint32_t kind;
  uint32_t colour;
};
static_assert(sizeof(PicturePlacement) == 24);
const PicturePlacement* PicturePlacementTable();
const PicturePlacement* PictureFindPlacement(uint16_t picture);

// The option pictures of a picture control, into its window (hdc null) or
// into hdc and rect.
void DrawControlPictures(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, HDC hdc,
                         const RECT* rect);
// The text kinds' (and buttons') display of their feature's current text.
void CtrlKindTextUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);

// Sliders. WM_LBUTTONDOWN: wParam a HWND* that receives the pressed-thumb
// popup (the caller destroys it after tracking), lParam the press in client
// coordinates.
LRESULT CtrlKindScrollMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                              WPARAM wParam, LPARAM lParam);
void SliderDraw(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
void SliderDrawReversed(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// 1 when a feature module asks for the slider to run reversed.
int SliderIsReversed(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
int ScrollArrowWidth();

// The printer picture's clickable paper sources and output trays.
const PreviewHitArea* PreviewTrayHitTable(SettingsInstance* instance);
const PreviewHitArea* PreviewOutputHitTable(SettingsInstance* instance);
