// Stand-ins until the printer-level saves and set-up's job-merge keys land:
// what the reload of every list calls first.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Writes the printer-level items and the font lists to the printer data.
int PrnSaveItemsAndFonts(HANDLE printer, SettingsInstance* inst);
// Copies the job-merge keys of the model-info INI into the settings INI
// (mode 2: the reset of the lists).
int InstallCopyJobMergeKeys(SettingsInstance* inst, uint32_t mode, const WCHAR* value);
