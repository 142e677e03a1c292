// Drawing contexts and drawing routines of the control kinds.
#pragma once

#include <cstdint>

#include "platform/display.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// The context the control kinds draw into for a window: the paint in
// progress when there is one, else the window's own clipped to its client
// area. Release it with CtrlReleaseDrawDc.
HDC CtrlGetDrawDc(SettingsInstance* instance, HWND window);
void CtrlReleaseDrawDc(SettingsInstance* instance, HWND window, HDC hdc);

// A rectangle filled and outlined in one colour.
void DrawSolidRect(HDC hdc, const RECT* rect, COLORREF colour);
// The extent of text, or with no text the font's average character width
// and height.
void DlgTextExtent(HDC hdc, const WCHAR* text, SIZE* size);
// A raised or pressed button face with the instance's caption (the string
// buttonCaptionId; "..." for 0, none for 0xFFFF; "<" and ">" become
// triangles), the focus frame when focus is set. The caption's width.
int DrawFramedControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, HWND window,
                      HDC hdc, const RECT* rect, uint32_t style, int pressed, int focus);
