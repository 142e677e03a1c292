// Storing a control's value under the model's rules: the rules of the
// control's feature are asked whether the settings now conflict, the user
// answers the rule's message, the actions of the answer run, and a refused
// value is taken back and announced to the feature modules.
#pragma once

#include <cstdint>

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// 1 when the value was refused, else 0. With set = 1 the value is stored
// first; with set = 0 the control's current value is checked as it stands.
int CtrlApplyValue(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, uint64_t value,
                   int set);
int CtrlSetValueAndApply(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         uint64_t value);
// The box of an alert (a record of the model image) over window: its
// answer, or 0 when the alert's message has no row.
int PageShowConflictMessage(SettingsInstance* instance, const uint8_t* alert, HWND window);
// The first alert of the feature that holds, shown and acted on: the answer,
// 0 when none holds.
int PageCheckNodeConflict(SettingsInstance* instance, DialogDescriptor* page, const uint8_t* feature);
// The feature's follow-up assignments and the command; 1 when a follow-up
// dialog was opened.
int PageApplyRuleResult(SettingsInstance* instance, DialogDescriptor* page, const uint8_t* feature,
                        uint16_t command);
// Built-in functions 1 to 4, every other code to the modules.
void PageRunCommand(SettingsInstance* instance, uint16_t code);
