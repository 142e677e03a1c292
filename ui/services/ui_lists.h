// The user's lists as the printer interface works them, over the settings
// library's list primitives: presets with their names and comments (load,
// save, read-only test, fresh user files), quality sets added by set-up,
// stamp deletion and the model's default stamps, the free-size defaults of
// the model-info INI, and the reload of every list after a setting file
// changed. Presets have the slots 0 to 15; any other index is no slot.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Message shown when a preset's file could not be used.
constexpr uint32_t kMsgPresetFileUnusable = 10023;

// ---- Presets ---------------------------------------------------------------

// 1 unless the file's printer section holds "Readonly" = 1.
int ListPresetIsWritable(SettingsInstance* inst, const WCHAR* presetFile);
int ListPresetIsWritableByIndex(SettingsInstance* inst, int slot);
// The first "user%04d.yst" (0000 to 9999) of the settings folder (the
// per-user folder under a terminal server, outside set-up) whose printer
// section has no non-zero "YstMachine"; buffer holds 1025 characters. Left
// empty when every name is in use or the folder is unknown.
void ListNewUserFileName(SettingsInstance* inst, WCHAR* buffer);
// Gives a preset slot its own user file: an empty entry or a shared ".ysr"
// file gets a fresh name. The path is left in the instance's text buffer.
void ListAssignUserFile(SettingsInstance* inst, int slot);
// The ANSI bytes of the preset name (37) and comment (513) in the current
// settings; null without them.
uint8_t* ListPresetNameBuffer(SettingsInstance* inst);
uint8_t* ListPresetCommentBuffer(SettingsInstance* inst);
// Loads the preset of key "PresetList<n>" with its name and comment; a file
// that cannot be used loads preset 0 instead and shows message 10023 (its
// entry is cleared when the file does not fit the printer).
void ListLoadPresetByKeyUi(SettingsInstance* inst, const WCHAR* key);
void ListLoadPresetUi(SettingsInstance* inst, int slot);
// Loads the language section of the preset's data file (".ysd" beside it
// in the settings folder) when there is one.
void ListLoadPresetDataFile(SettingsInstance* inst, int slot);
// Saves the settings into the key's file and the name and comment into the
// settings INI; frees every preset snapshot.
void SavePreset(SettingsInstance* inst, const WCHAR* key);
void ListSavePreset(SettingsInstance* inst, int slot);
// Loads and saves every preset again, keeping each file's "Readonly"; the
// current settings are restored afterwards.
void ReloadPresetList(SettingsInstance* inst);

// ---- Quality sets ------------------------------------------------------------

// "QualityList%d", with "Name" for part 1, into a buffer of at least
// kQualityKeyChars characters.
constexpr int kQualityKeyChars = 40;
void ListFormatQualityKeyUi(WCHAR* buffer, int index, int part);
// Appends path and name to the quality list and counts it. A path that the
// lists would refuse to load adds nothing.
void ListAppendQuality(SettingsInstance* inst, const WCHAR* path, const WCHAR* name);
// Gives user quality slot 0-7 a setting file of its own when its key names
// none (a fresh user file name, as a new preset gets) and counts the slot
// in "QualityCount".
void ListAssignQualityFile(SettingsInstance* inst, int slot);
// ListAppendQuality with "NoName" for a null name; always 1.
int ListAppendQualityNamed(void* unused, const WCHAR* path, const WCHAR* name, void* unused2, SettingsInstance* inst);
void ListResetQualityCount(SettingsInstance* inst);
// "qualityname" of the section into a buffer of MAX_PATH; always 0.
int ListReadQualityName(const WCHAR* file, const WCHAR* section, WCHAR* buffer);
void ListReloadQualities(SettingsInstance* inst);
void ListLoadQualityUi(SettingsInstance* inst, int index);
// Item 927 := the "qualityname" of the language section of the entry's
// local quality copy; the settings are not loaded.
void ListLoadQualityNameByKey(SettingsInstance* inst, const WCHAR* key);

// ---- Stamps ----------------------------------------------------------------

// Removes stamp index of the list: the stamps after it move down by one.
// An index that names no stamp changes nothing.
void ListDeleteStamp(SettingsInstance* inst, int index);
void ListReloadStamps(SettingsInstance* inst);
// "StampCount" of the model-info INI's language section (0 when missing).
int ListGetDefaultStampCount(SettingsInstance* inst);
void ListLoadDefaultStamp(SettingsInstance* inst, int index);
void ListLoadDefaultStampSection(SettingsInstance* inst, const WCHAR* section);
int ListReadStampCount(const WCHAR* file, const WCHAR* section, void* unused);
int ListLoadStampFromFile(const WCHAR* file, void* unused, int index, SettingsInstance* inst);
int ListLoadStampSectionFromFile(const WCHAR* file, void* unused, const WCHAR* section, SettingsInstance* inst);

// ---- Free sizes --------------------------------------------------------------

// Fills the ten slots from strings 109 to 118 and the model-info INI
// (defaults: width 9921, length 14031, tray 4, orientation 1).
void ListLoadFreeSizeDefaults(SettingsInstance* inst);
void ListRewriteFreeSizes(SettingsInstance* inst);
void ListReloadFreeSizes(SettingsInstance* inst);
// "FreeSizeCount" of the model-info INI: 10, any other value 0.
int ListGetDefaultFreeSizeCount(SettingsInstance* inst);
void ListSetFreeSizeCount(SettingsInstance* inst, int count);
void ListLoadDefaultFreeSize(SettingsInstance* inst, int slot);
void ListLoadDefaultFreeSizeSection(SettingsInstance* inst, const WCHAR* section);
// 1 when the unit is metric and the paper is the custom size (256).
BOOL CapsCustomSizeIsMetric(SettingsInstance* inst);

// ---- Reload after a setting file changed ---------------------------------------

// Unless the printer is a connection to a server, the printer-level items
// and font lists go to the printer data first; then the job-merge keys,
// presets, quality sets, stamps and free sizes are each loaded and stored
// again under their own undo point. Always 1.
int ListReloadAll(HANDLE printer, SettingsInstance* inst);
int ListReloadJobMergeKeys(SettingsInstance* inst);
