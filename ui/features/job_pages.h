// The job and device pages of row 9: the control handler by dialog id.
#pragma once

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// 1 swallows a character or paste or refuses an OK, 0 lets the engine go on.
int JobPageHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                   WPARAM wParam, LPARAM lParam);
