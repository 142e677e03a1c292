// The settings-library handlers of the watermark list, font substitution,
// administrator-lock and job-settings rows of the feature-module table.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Data of event 3: control (ControlDescriptor), page (DialogDescriptor),
// answered.
struct UcfEnableQueryData {
  uint64_t control;
  uint64_t page;
  uint64_t answered;
};
// Data of event 66: page and control; of event 67 the control alone.
struct UcfPageControlData {
  uint64_t page;
  uint64_t control;
};

int UcfWatermarkCommand(SettingsInstance* instance, uint16_t command, void* state);
int UcfFontTableEvent(SettingsInstance* instance, uint32_t event, void* data, void* state);

int UcfLockCommand(SettingsInstance* instance, uint16_t command, void* state);
void UcfLockSnapshotValues(SettingsInstance* instance);
int UcfRestoreAdminDefault(SettingsInstance* instance, uint16_t command);
int UcfLockEvent(SettingsInstance* instance, uint32_t event, void* data, void* state);
void UcfPropagateLocksToPresets(SettingsInstance* instance);
void UcfPropagateLocksToQualitySets(SettingsInstance* instance);

int UcfMiscCommand(SettingsInstance* instance, uint16_t command, void* state);
// The separation-sheet cycle (item 411) := dmCopies, when that is above 0.
void UcfCopiesToSeparationCycle(SettingsInstance* instance);
int UcfMiscEvent(SettingsInstance* instance, uint32_t event, void* data, void* state);
void UcfCmmRestoreSelection(SettingsInstance* instance, const void* page);
void UcfCmmForgetSelection(SettingsInstance* instance, const void* page);

