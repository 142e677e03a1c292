// Services the page runtime calls that other parts of the printer interface
// provide: tooltips, the dialog launcher, placed pictures, the help file and
// the preset and custom-size lists of the user interface.
#pragma once

#include <cstdint>

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// Tooltips: with a null control the popup is hidden.
void CtrlSetTip(SettingsInstance* instance, ControlDescriptor* control, HWND window, int x, int y);
// Opens a row of the dialog table from a running page; the dialog's answer
// (2: cancelled).
int DlgOpen(SettingsInstance* instance, uint32_t mode, uint16_t dialogId, HWND parent);
// A picture placed by its placement row into window (or rect when window is
// null).
void PreviewDrawPlacedPicture(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                              HWND window, const RECT* rect, uint16_t picture, uint32_t flags, int noTheme);
// The driver's help file.
WCHAR* PathGetHelpFile(SettingsInstance* instance);

// Presets of the user interface (slots 0 to 15).
void ListLoadPresetUi(SettingsInstance* instance, int slot);
int PresetFindByName(SettingsInstance* instance, const WCHAR* name, int preferred);
int ListPresetIsWritableByIndex(SettingsInstance* instance, int slot);
void ListAssignUserFile(SettingsInstance* instance, int slot);
void ListNewUserFileName(SettingsInstance* instance, WCHAR* buffer);
void ListSavePreset(SettingsInstance* instance, int slot);
int PresetSelectDuplicate(SettingsInstance* instance, HWND dialog, int index);
// Writes the edited custom paper sizes back.
void ListRewriteFreeSizes(SettingsInstance* instance);
