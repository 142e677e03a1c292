// Settings kept outside the devmode: items saved to the printer's printer
// data and settings INI, one storage class at a time under the settings
// mutex.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Saves one class (1 to 3) of the instance's items. 1, or 0 when the save
// could not be made (nothing is then written).
int PrnSaveItems(HANDLE printer, SettingsInstance* instance, int itemClass, uint32_t flags);
