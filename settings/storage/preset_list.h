// The preset list of a printer in its settings INI: "Count" and the keys
// "PresetList%d", "PresetList%dName" and "PresetList%dComment" of the
// printer section, written in order and emptied as a whole.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// "Count" of the printer section (0 when missing).
uint32_t ListGetPresetCount(SettingsInstance* instance);
// The preset list has 16 slots. A loop over the stored entries goes no
// further than that: a count beyond it (a damaged or foreign settings INI,
// a package) names no preset.
constexpr uint32_t kPresetListMax = 16;
uint32_t ListGetPresetRows(SettingsInstance* instance);
// Builds the key of entry n: part 0 the path, 1 the name, 2 the comment.
void ListFormatPresetKey(WCHAR* buffer, int size, uint32_t n, int part);
// Appends an entry after the last one and counts it; frees the preset
// snapshots. No limit is applied here (callers keep the list at 16). A path
// that ListIsSafeSettingPath refuses adds nothing. 1 when added, else 0.
int UcfPresetListAdd(SettingsInstance* instance, const WCHAR* path, const WCHAR* name, const WCHAR* comment);
// "Count" := "0"; frees the preset snapshots.
void UcfPresetListReset(SettingsInstance* instance);
