// The position controls of Numeric settings: the horizontal scroll bar, the
// slider painted over a scroll bar with minus and plus buttons and an
// optional picture track, the common-controls track bar and the spin (a
// vertical scroll bar beside a numeric edit).
#pragma once

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// Kinds 82 and 84: the range of the feature (0..200 without one) and both
// arrows enabled; the slider also drops the visual styles. 1, 0 without item.
int CtrlKindScrollInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// Kind 82: the position of the item's value.
void CtrlKindScrollUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// Kind 84: the position (mirrored when reversed), then the slider is drawn.
void CtrlKindSliderUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// WM_HSCROLL from the control's own window, WM_CTLCOLORSCROLLBAR, and the
// press feedback of WM_LBUTTONDOWN: wParam is then an HWND* that receives
// the popup (the caller destroys it when the tracking ends) and lParam the
// press point in the slider's client coordinates.
LRESULT CtrlKindScrollMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                              UINT msg, WPARAM wParam, LPARAM lParam);
// The slider with a minus sign left and a plus sign right (mode 0), or the
// other way round (mode 1).
void SliderDrawEx(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, int mode);
void SliderDraw(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
void SliderDrawReversed(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// 1 when a feature module declares the slider reversed.
int SliderIsReversed(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
int ScrollArrowWidth();

// Kind 85: the value stored without the rules.
int CtrlKindTrackbarInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
void CtrlKindTrackbarUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
LRESULT CtrlKindTrackbarMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                                UINT msg, WPARAM wParam, LPARAM lParam);

// Kinds 23 and 81: up raises the value; a custom-size spin shows display
// units and stores 1200-dpi dots. The value is stored without the rules.
int CtrlKindSpinInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
void CtrlKindSpinUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
LRESULT CtrlKindSpinMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                            WPARAM wParam, LPARAM lParam);
