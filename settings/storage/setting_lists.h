// Presets and quality sets of the printer's settings INI: the list keys,
// loading a preset or quality set into an instance, saving a quality set,
// and the per-preset snapshots of the preset-relevant items.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/preset_lists.h"

struct SettingsInstance;

// Snapshot modes.
constexpr int kPresetSnapshotForget = 0;
constexpr int kPresetSnapshotApply = 1;
constexpr int kPresetSnapshotCapture = 2;
constexpr int kPresetSnapshotFree = 3;

// 1 when a list path read from or written to the settings INI may be used:
// absolute on a local drive ("X:\"), no ".." component, and a setting-file
// extension ("yst", "ysr", "ysd", "ysq", any case).
int ListIsSafeSettingPath(const WCHAR* path);

int ListPresetSnapshot(SettingsInstance* instance, const WCHAR* presetKey, int mode);
int ListLoadPresetByKey(SettingsInstance* instance, const WCHAR* key);
void ListLoadPreset(SettingsInstance* instance, int n);

uint32_t ListGetQualityCount(SettingsInstance* instance);
// A user quality set is chosen as zdmUserPrintMacro 32 to 39: the list has
// eight entries, and a loop over the stored entries goes no further (the
// settings API's own set, entry 128, is kept apart from the count).
constexpr uint32_t kQualityListMax = 8;
uint32_t ListGetQualityRows(SettingsInstance* instance);
// The size of the user list that a count key of a settings INI counts:
// "Count" the 16 presets, "QualityCount" the 8 quality sets, "StampCount"
// the 32 stamps, "FreeSizeCount" the 10 custom paper sizes, "CmmCount" the
// colour profiles (chosen as 200 + the entry in a byte: 56). A count read
// from a file is held to it before a loop over the entries; a negative
// count is 0, and a key of no list keeps the count.
constexpr uint32_t kFreeSizeListMax = 10;
constexpr uint32_t kCmmListMax = 56;
uint32_t ListRowsOfCount(const WCHAR* countKey, int64_t stored);
// Builds "QualityList%d"; returns its length.
int ListFormatQualityKey(WCHAR* buffer, int size, int n);
void ListLoadQualityByKey(SettingsInstance* instance, const WCHAR* key);
void ListLoadQuality(SettingsInstance* instance, int n);
// Item 927 := the quality set's name, kept under key + "Name".
void ListLoadQualityName(SettingsInstance* instance, const WCHAR* key);
// In the printer interface the set's name (item 927) is written under key +
// "Name" as well.
void ListSaveQualityByKey(SettingsInstance* instance, const WCHAR* key);
void ListSaveQuality(SettingsInstance* instance, int n);
void ListLoadUserQuality(SettingsInstance* instance, int n);

WCHAR* IniGetPrinterSectionCached(SettingsInstance* instance);
