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

// Prepares the settings of a document at its start: merges the job devmode
// (flags), applies the job's own values and the paper overrides. 1.
uint32_t JobPrepareSettings(SettingsInstance* instance, DEVMODEW* devmode, uint32_t flags, HANDLE printer,
                            uint32_t jobId);
// The two paper overrides (A: front function 0x08, B: 0x20): applying one
// again, putting the document's own paper back, and the mark that says the
// override was applied.
void JobOverridePaperA(SettingsInstance* instance);
void JobOverridePaperB(SettingsInstance* instance);
void JobRestorePaperA(SettingsInstance* instance);
void JobRestorePaperB(SettingsInstance* instance);
uint32_t JobIsPaperASaved(SettingsInstance* instance);
uint32_t JobIsPaperBSaved(SettingsInstance* instance);
void JobSetPaperASaved(SettingsInstance* instance, uint32_t saved);
void JobSetPaperBSaved(SettingsInstance* instance, uint32_t saved);
