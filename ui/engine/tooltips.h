// Control tooltips: a small popup text made hidden when the pointer rests
// on a control, a choice-list entry or a preset icon, shown by the page's
// timer one second later.
#pragma once

#include "platform/user.h"

struct SettingsInstance;
struct ControlDescriptor;

constexpr UINT_PTR kTipTimerId = 1;
constexpr UINT kTipDelayMs = 1000;

// x, y in client coordinates of the page window; entry -1: the current
// selection of a choice list. A null control hides the popup.
void CtrlShowTip(SettingsInstance* instance, ControlDescriptor* control, HWND window, int x, int y, int entry);
// CtrlShowTip with entry -1.
void CtrlSetTip(SettingsInstance* instance, ControlDescriptor* control, HWND window, int x, int y);
// The timer step of the page: shows the pending popup when the pointer is
// still inside its control.
void PageTipTimer(SettingsInstance* instance, HWND window);
void PaintControlTip(SettingsInstance* instance);
// The popup's font height passes through here unchanged.
int TipFontHeight(HDC dc, int height);
