// The choice lists: combo and list boxes filled with the options the
// model's rules offer, showing the bound setting's option and turning a
// choice into a value under the rules; the owner-drawn choice combo, the
// picture list and the check list of Boolean settings.
#pragma once

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// Kinds 43 and 48: the offered options' texts, each row with its option
// value as item data. 0.
int CtrlKindComboInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// Selects the row of the bound value; no row when none matches.
void CtrlKindComboSelectValue(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// CBN_SELCHANGE of the current page and CBN_DROPDOWN.
int CtrlKindComboCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         WPARAM wParam, LPARAM lParam);
// Kind 48: moves the selection only after a write of the item.
void CtrlKindChoiceUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// Kind 48's owner-drawn rows.
LRESULT CtrlKindComboMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                             UINT msg, WPARAM wParam, LPARAM lParam);

// Kind 42: the list-box forms.
int CtrlKindListInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
void CtrlKindListSelectValue(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
int CtrlKindListCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                        WPARAM wParam, LPARAM lParam);
// Kinds 47 and 49: one empty row per offered option.
int CtrlKindPictureListInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
LRESULT CtrlKindPictureListMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                                   UINT msg, WPARAM wParam, LPARAM lParam);
// Kind 49: each row toggles the Boolean item its extra list names.
LRESULT CtrlKindCheckListMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                                 UINT msg, WPARAM wParam, LPARAM lParam);

// Shared with the preset list: the offered options of the control's feature
// in model order (stopping at value 0 and after limit rows), added with
// their resource texts, or empty texts when empty is set.
void ListFillOptions(SettingsInstance* instance, ControlDescriptor* control, bool combo, bool empty, int limit);
