// The custom paper sizes row of the feature-module table. Its pages are not drawn by
// this row yet: no control message is its own, and commands and events go
// to the settings library's handler of the same row, where it has one.
#include "ui/features/module_table.h"

#include "settings/devmode/chapter_module.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/misc_modules.h"

int FreeSizeHandleCommand(SettingsInstance*, uint16_t, void*) { return 0; }

int FreeSizeHandleControl(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, UINT, WPARAM, LPARAM, void*) { return 0; }
