// Setting items read from the printer's INI files and saved to its printer
// data as a group: the driver id, the chapter limits and the lock items.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Item 684 := "DriverID" of the driver section of the model-info INI, or 0
// when that INI has no drive path.
void ItemLoadDriverId(SettingsInstance* instance);
// Items 994 and 995 := their keys in the printer's section of the settings
// INI (0 when absent or when the section or the INI is unknown).
void ItemLoadChapterLimits(SettingsInstance* instance);
// The chapter list never holds more entries than the page table a chapter
// page list is parsed into (512 slots, one for its closing zero): a
// wdmChapterMax read from the settings INI is held to it, so that neither
// the chapter array, its loads and saves nor the sheet's list rows follow a
// larger count.
constexpr uint32_t kChapterListMax = 511;
// Saves the class-3 items that the feature modules keep (the lock items) to
// the printer: 1, or 0 when the save could not be made.
int ItemSaveLockItems(SettingsInstance* instance);
