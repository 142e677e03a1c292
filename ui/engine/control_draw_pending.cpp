// Until the control kinds keep a paint context of their own, a control draws
// into its window's context.
#include "ui/engine/control_draw.h"

#include "platform/user.h"

HDC CtrlGetDrawDc(SettingsInstance*, HWND window) { return GetDC(window); }
void CtrlReleaseDrawDc(SettingsInstance*, HWND window, HDC hdc) { ReleaseDC(window, hdc); }
