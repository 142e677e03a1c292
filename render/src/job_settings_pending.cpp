// Stand-ins until the job settings are built: nothing is carried over or
// changed, and no paper override is ever marked as applied.
#include "render/src/job_settings.h"

void JobCopyAccountValues(SettingsInstance* newInstance, SettingsInstance* oldInstance) {}

BOOL JobMergeResetDevmode(DEVMODEW* oldDevmode, DEVMODEW* newDevmode) { return FALSE; }

uint32_t JobPrepareSettings(SettingsInstance* instance, DEVMODEW* devmode, uint32_t flags, HANDLE printer,
                            uint32_t jobId) {
  return 1;
}

void JobOverridePaperA(SettingsInstance* instance) {}
void JobOverridePaperB(SettingsInstance* instance) {}
void JobRestorePaperA(SettingsInstance* instance) {}
void JobRestorePaperB(SettingsInstance* instance) {}
uint32_t JobIsPaperASaved(SettingsInstance* instance) { return 0; }
uint32_t JobIsPaperBSaved(SettingsInstance* instance) { return 0; }
void JobSetPaperASaved(SettingsInstance* instance, uint32_t saved) {}
void JobSetPaperBSaved(SettingsInstance* instance, uint32_t saved) {}
