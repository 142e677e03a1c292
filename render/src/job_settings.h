// Job settings at document start and at a reset of the device context.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// Carries the job-account values (user code, owner, passwords ...) of the
// old settings into the new ones.
void JobCopyAccountValues(SettingsInstance* newInstance, SettingsInstance* oldInstance);
// Merges the old job devmode into the new one after a reset; TRUE when it
// merged.
BOOL JobMergeResetDevmode(DEVMODEW* oldDevmode, DEVMODEW* newDevmode);
