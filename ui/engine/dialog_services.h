// Services of the settings storage that the dialog launcher and the file
// dialogs call (the setting-file load and the printer-items file are in
// ui/services/setting_file_ui.h, the packages in ui/services/packages.h):
// the preset list's write test and text, the last chosen file and the colour matching's
// profile hook.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "platform/user.h"
#include "ui/services/setting_file_ui.h"
#include "ui/services/ui_lists.h"

struct SettingsInstance;

// Part 0 path, 1 name, 2 comment of preset entry n into text (chars); its
// length.
int PresetReadListText(SettingsInstance* instance, int n, int part, WCHAR* text, int chars);
// The last chosen file (a kInstPathChars buffer of the instance) and the
// process-wide offset of its name.
WCHAR* DlgLastFilePath(SettingsInstance* instance);
void DlgSetLastFileOffset(uint16_t offset);
uint16_t DlgLastFileOffset();
// The colour matching's hook of the profile dialog (ui/features/colour_matching.cpp).
UINT_PTR ProfileOpenHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The text of the profile dialogs' name or file edit (ui/features/colour_matching.cpp).
void CmmGetEntryText(SettingsInstance* instance, uint16_t controlId, WCHAR* out, int chars);
void CmmSetEntryText(SettingsInstance* instance, uint16_t controlId, const WCHAR* text);
