// Stand-in until the printer interface's own setting-file loader lands.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Loads a setting file into the instance; 1 when a section was loaded. A
// failure sets the instance's file-load status.
int SetFileLoadUi(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* inst);
