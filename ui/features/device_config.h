// The device configuration page 1011: the installable options (list 2164)
// and the paper, orientation, media and lock of each tray (list view 2166
// and the controls that edit its selected row).
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;
struct DeviceOptionRow;

int DeviceConfigPageHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                            UINT message, WPARAM wParam, LPARAM lParam);
