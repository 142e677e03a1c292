// User-list operations of the settings INI that the feature modules call:
// quality sets, stamps and the custom paper size slots.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Copies custom paper slot (0 to 9) into its item quartet.
void ListMirrorFreeSizeSlot(SettingsInstance* instance, int slot);
// Loads the per-user copy of quality set index into the settings: 1/0.
int ListLoadUserQuality(SettingsInstance* instance, int32_t index);
// Stores the current settings into quality set index: 1/0.
int ListSaveQuality(SettingsInstance* instance, int32_t index);
// Number of stamps of the printer.
int32_t ListGetStampCount(SettingsInstance* instance);
// Stores the current watermark settings into stamp index: 1/0.
int ListSaveStamp(SettingsInstance* instance, int32_t index);
