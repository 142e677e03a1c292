// The display-only control kinds: option pictures (kind 2) and icons (3)
// that show the current settings and step to the next option when clicked,
// static texts and group boxes whose text is a format filled with the bound
// value, the tab control (104) that shows one group of controls at a time,
// and the settings tree (105) of every page, control and value.
#pragma once

#include <cstdint>

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// The overlay lists: a picture of list A goes to the feature modules with
// the pair (50, 69), one of list B with (68, 50).
constexpr int kOverlayListACount = 22;
constexpr int kOverlayListBCount = 26;
const uint16_t* OverlayPictureListA();
const uint16_t* OverlayPictureListB();

// Data of event 7, sent once a picture of a preview control was drawn: the
// control, the picture's overlay pair (width and height), the target DC
// (null: the control's own), the drawing area (RECT) and the picture row.
struct PreviewPictureEvent {
  uint64_t control;
  int64_t x;
  int64_t y;
  uint64_t dc;
  uint64_t rect;
  int64_t row;
};

// Draws the control's option pictures into its own window (hdc null) or
// into the given DC and rectangle.
void DrawControlPictures(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, HDC hdc,
                         const RECT* rect);
// Stores the next offered option after the current one (wrapping to the
// first); 1 when it stored a value.
int CtrlPictureNextOption(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                          WPARAM wParam, LPARAM lParam);
// Invalidates the picture control's window without erasing it.
void CtrlKindPictureInvalidate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// Draws the current option's icon (every offered option's for a list
// without one current option) at (0, 0) of the control's window.
void CtrlKindIconUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// Sets the window text to the option string of each offered option, used as
// a format with the bound value as its one integer; the last one remains.
void CtrlKindTextUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);

// Tabs of the control's tag-6 groups, then the first group shown.
int CtrlKindTabInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// Hides the controls of every other group and shows those of group index
// (none for an index outside the groups).
void TabShowGroup(DialogDescriptor* page, ControlDescriptor* control, int index);
// Shows the group of the newly selected tab.
LRESULT CtrlKindTabMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                           WPARAM wParam, LPARAM lParam);

// Fills the tree once: every page at the root, under it each control as
// "keyword：value" ("none" without a keyword entry).
int CtrlKindTreeInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
LRESULT CtrlKindTreeMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                            WPARAM wParam, LPARAM lParam);
