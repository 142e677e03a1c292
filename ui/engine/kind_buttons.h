// Check boxes (kind 22) bind a Boolean setting, radio buttons (kind 41) one
// value of a choice each (the button's control id is the value), push and
// caption buttons (kinds 21 and 24) are drawn by the page and run their
// feature's rules and follow-up dialog when pressed.
#pragma once

#include <cstdint>

#include "platform/user.h"
#include "settings/model/control_extra.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// Tag 9 of a caption button: title and description strings, and whether a
// line separates them.
struct ExtraCaptionButton : ControlExtraData {
  uint16_t titleId;
  uint16_t descriptionId;
  int32_t separator;
};

void CtrlKindCheckUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// 1 when the command changed the value (a check state that agrees with the
// setting came from the page itself and is left alone).
int CtrlKindCheckCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         WPARAM wParam, LPARAM lParam);
// Toggles the setting. 1.
int CtrlKindCheckLabelClick(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                            WPARAM wParam, LPARAM lParam);

void CtrlKindRadioUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
int CtrlKindRadioCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         WPARAM wParam, LPARAM lParam);
// Stores the button's control id. 1.
int CtrlKindRadioLabelClick(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                            WPARAM wParam, LPARAM lParam);

// The caption of the button's listed caption string. 1.
int CtrlKindButtonInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// Title, a blank and description as the window text. 1.
int CtrlKindCaptionInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// The feature's follow-up when its rules raise no conflict. 1.
int CtrlKindButtonCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                          WPARAM wParam, LPARAM lParam);
// Measures and draws the owner-drawn button: 1 for WM_MEASUREITEM and
// WM_DRAWITEM, else 0.
LRESULT CtrlKindButtonMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                              UINT msg, WPARAM wParam, LPARAM lParam);
