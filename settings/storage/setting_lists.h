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
