// Initialisation of one control of an open page by its kind: fills and first
// shows the control.
#pragma once

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

int CtrlInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
