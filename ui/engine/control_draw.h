// Drawing contexts of the control kinds.
#pragma once

#include "platform/display.h"

struct SettingsInstance;

// The context the control kinds draw into for a window; release it with
// CtrlReleaseDrawDc.
HDC CtrlGetDrawDc(SettingsInstance* instance, HWND window);
void CtrlReleaseDrawDc(SettingsInstance* instance, HWND window, HDC hdc);
