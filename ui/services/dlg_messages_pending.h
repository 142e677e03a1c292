// Stand-ins for the message boxes and the status window of the page engine,
// until that engine brings its own: the settings services call them by
// these names. The boxes and the window are the ones a user would see.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Resource string textId formatted with text, in an OK box with the
// exclamation icon, captioned with the printer name; the box's answer.
int DlgMessageWithText(SettingsInstance* instance, HWND window, uint32_t textId, const WCHAR* text);
// Resource string textId in an OK box with the exclamation icon.
int DlgMessageOk(SettingsInstance* instance, HWND window, uint32_t textId);
// The modeless status window (dialog 4006 of the resource module) titled
// with the printer name and showing resource string textId; null when it
// cannot be made.
HWND DlgOpenStatusWindow(SettingsInstance* instance, void* unused, uint32_t textId);
BOOL DlgCloseStatusWindow(void* unused, HWND window);
