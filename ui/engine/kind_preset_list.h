// The preset list: an owner-drawn list box of the saved presets, each row a
// thumbnail of what the preset would print with its name under it. A choice
// loads the preset as one undoable step under the rules.
#pragma once

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// One row per offered preset option, no more rows than the stored presets. 0.
int CtrlKindPresetListInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// LBN_SELCHANGE: the preset of the row is loaded; refused by the rules, the
// first preset is loaded instead with a beep.
int CtrlKindPresetListCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                              WPARAM wParam, LPARAM lParam);
// WM_DRAWITEM: the row's thumbnail and name, the settings left as they were.
LRESULT CtrlKindPresetListMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                                  UINT msg, WPARAM wParam, LPARAM lParam);

// The option pictures of a picture control drawn for the current settings
// into hdc and rect (the control's own window when both are null).
void DrawControlPictures(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, HDC hdc,
                         const RECT* rect);
