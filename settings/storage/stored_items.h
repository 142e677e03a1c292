// Setting items read from the printer's INI files and saved to its printer
// data as a group: the driver id, the chapter limits and the lock items.
#pragma once

struct SettingsInstance;

// Item 684 := "DriverID" of the driver section of the model-info INI, or 0
// when that INI has no drive path.
void ItemLoadDriverId(SettingsInstance* instance);
// Items 994 and 995 := their keys in the printer's section of the settings
// INI (0 when absent or when the section or the INI is unknown).
void ItemLoadChapterLimits(SettingsInstance* instance);
// Saves the class-3 items that the feature modules keep (the lock items) to
// the printer: 1, or 0 when the save could not be made.
int ItemSaveLockItems(SettingsInstance* instance);
