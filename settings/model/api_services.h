// What the settings library uses of the settings API: its build switch, the
// command table's value queries (command_table.h) and the feature test of
// the capability code.
#pragma once

#include <cstdint>

#include "settings/model/command_table.h"

struct SettingsInstance;

// The build switch of the settings API's job-value exchange: always 1.
int ApiBuildSwitchApi();

// 1 when the model has a feature for the item, else 0 (the second argument
// is not read).
int CapsIsItemSupported(SettingsInstance* instance, uint32_t unused, uint16_t item);
