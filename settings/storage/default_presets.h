// Default presets shipped with the driver: the default preset list file
// named by "DefaultYst", the install walk that copies, imports and registers
// its listed setting files in the printer's preset list, and the rebuild of
// the preset list against that file.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "settings/storage/preset_list.h"

struct SettingsInstance;

// One existing preset-list entry while the list is rebuilt.
struct PresetListEntry {
  WCHAR dataPath[MAX_PATH];  // the stored path with the extension "ysd"
  WCHAR path[MAX_PATH];      // PresetList<n>
  WCHAR name[513];           // PresetList<n>Name
  WCHAR comment[513];        // PresetList<n>Comment
  uint16_t dropped;          // 1: left out when the list is written again
};
static_assert(sizeof(PresetListEntry) == 2 * (260 + 260 + 513 + 513) + 2);

// Flags of the install walk.
constexpr uint32_t kInstallRegister = 0x1;
constexpr uint32_t kInstallCopy = 0x2;
constexpr uint32_t kInstallImport = 0x10;
constexpr uint32_t kInstallDeleteLocal = 0x20;
constexpr uint32_t kInstallFiltered = 0x40;
constexpr uint32_t kInstallOnlyNew = 0x80;
constexpr uint32_t kInstallSetup = 0x100;
constexpr uint32_t kInstallKeepExisting = 0x1000;

// Most entries the preset list reaches through these operations: the
// list's 16 slots (kPresetListMax, preset_list.h).

// The install walk over the list file's section (a language code): 1/0.
int SetFileInstallDefaults(const WCHAR* listFile, const WCHAR* section, uint32_t flags, SettingsInstance* inst,
                           uint32_t entryCount, const PresetListEntry* entries);
// Rebuilds the preset list from its entries and the default list: the
// install walk's result, or 0 with the list untouched when the default list
// or one of its keys is missing.
int ListRebuildPresets(SettingsInstance* inst);

// The steps a caller of the rebuild does its own way. Without steps (or with
// null members) the rebuild is ListRebuildPresets.
struct PresetRebuildSteps {
  // The test of an entry whose path does not end in "ysr": 1 keeps it.
  // Null: ListPresetPassesAlert.
  int (*otherTest)(const WCHAR* path, SettingsInstance* inst) = nullptr;
  // Asked once when some entry is marked, before anything changes: 0 ends
  // the rebuild with 0 and the list untouched. Null: go on.
  int (*confirmDrops)(SettingsInstance* inst) = nullptr;
};
int ListRebuildPresetsWithSteps(SettingsInstance* inst, const PresetRebuildSteps* steps);

// The copy step of the install walk for one listed file and its local copy
// (flags 0x2 with 0x100 and 0x1000): the copy's result, 1 when the local
// copy had to be made.
int SetFileInstallListedCopy(const WCHAR* listed, const WCHAR* local, uint32_t flags, SettingsInstance* inst);
// "DefaultYst" of the printer section into buffer (MAX_PATH characters);
// 1 when not empty.
int ListGetDefaultListFile(WCHAR* buffer, SettingsInstance* inst);
// 1 unless loading the file as a preset raises an alert of the preset
// control; the settings are put back either way.
int ListPresetPassesAlert(const WCHAR* path, SettingsInstance* inst);
// The first entry whose stored file name equals that of path (without
// regard to case): 1 with its index, else 0.
int ListFindPresetEntry(const WCHAR* path, uint32_t entryCount, const PresetListEntry* entries, uint32_t* index);
// "setname" and "setcomment" of the section (each up to 260 characters,
// empty when missing); buffers of 261 characters.
void SetFileReadPresetName(const WCHAR* file, const WCHAR* section, WCHAR* name, WCHAR* comment);
// Every local preset file is accepted in this system.
int ListAcceptPresetFile(const WCHAR* localPath, SettingsInstance* inst);
// 1 when "BatchInstYst" of the printer section of the settings folder's
// settings INI is not empty.
int ListHasBatchInstallFile(SettingsInstance* inst);
