// The user lists of the settings INI and the setting-file loads that the
// devmode synchronisation calls: the current stamp, the quality sets and the
// custom paper size slots.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "settings/storage/pending_free_size_links.h"
#include "settings/storage/setting_file_links.h"

struct SettingsInstance;

// Watermark: reloads the current stamp when watermark printing is on.
void ListReloadCurrentStamp(SettingsInstance* instance);
// Loads one section of a setting file into the instance: 1, or 0.
// Item 927 := the quality set's name, kept under key + "Name".
void ListLoadQualityName(SettingsInstance* instance, const WCHAR* key);
// Loads quality set n of the printer's list into the instance.
void ListLoadQuality(SettingsInstance* instance, int n);

// Custom paper size slots.
void ListLoadFreeSizes(SettingsInstance* instance);
// The cached slot into items 915 to 919, and into items 920 to 924.
void ListApplyFreeSize(SettingsInstance* instance, int slot);
void ListApplySourceFreeSize(SettingsInstance* instance, int slot);
