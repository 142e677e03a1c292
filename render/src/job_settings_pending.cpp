// Stand-ins until the job settings are built: nothing is carried over.
#include "render/src/job_settings.h"

void JobCopyAccountValues(SettingsInstance* newInstance, SettingsInstance* oldInstance) {}

BOOL JobMergeResetDevmode(DEVMODEW* oldDevmode, DEVMODEW* newDevmode) { return FALSE; }
