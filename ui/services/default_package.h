// The driver's default settings package: a ".ysb" setting file in the driver
// directory named by the model-info INI's "DefaultYst". Set-up applies its
// printer-level settings, registers its default preset and quality files and
// loads its free sizes and stamps; a sheet offers once per printer to
// refresh the presets against it.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Messages of the preset refresh.
constexpr uint16_t kMsgPresetRefresh = 7004;     // before the first-use options dialog
constexpr uint16_t kMsgPresetsDropped = 10017;   // presets that no longer suit are removed
constexpr uint16_t kDialogFirstUseOptions = 1011;

// Applies the model's default package (when the model-info INI names one)
// and always removes the pending batch package marks. Always 1.
int ApplyDriverDefaultPackage(uint32_t flags, int32_t kind, SettingsInstance* inst);
// "DefaultYst" of the model-info INI's language section (buffer of MAX_PATH),
// as written; 1 only when the INI's path begins with a drive letter and the
// value is not empty.
BOOL ModelInfoReadDefaultYst(WCHAR* buffer, SettingsInstance* inst);
BOOL ModelInfoReadDefaultYstWithInfo(WCHAR* buffer, SettingsInstance* inst, const DRIVER_INFO_3W* driver);
// "DefaultYst" of the settings INI's printer section, on the same terms.
BOOL SettingsReadDefaultYst(WCHAR* buffer, SettingsInstance* inst);
// A base name with the extension "ysb" (any case) of a file that exists.
BOOL PathIsPackageFile(const WCHAR* path);
// The package's printer-level items, then its default presets and quality
// files registered (flags | 1); 1 when both installers succeed.
BOOL InstallPackageDefaults(const WCHAR* package, const WCHAR* section, uint32_t flags, SettingsInstance* inst);
// The package's settings and printer-level items; zdmPresentUIMode follows
// item 36. Always 1.
int SetFileLoadPackageSettings(const WCHAR* package, const WCHAR* section, SettingsInstance* inst);

// Free sizes of a file ("FreeSizeCount", sections "FreeSize%d%s" with the
// language code section): each one that loads is saved as the printer's.
// At most the ten slots of the list are read. Always 1.
int ListLoadFreeSizesFromFile(const WCHAR* file, const WCHAR* section, SettingsInstance* inst);
int ListReadFreeSizeCount(const WCHAR* file, const WCHAR* section);
BOOL ListLoadFreeSizeFromFile(const WCHAR* file, const WCHAR* section, int index, SettingsInstance* inst);
// Loads one free-size section of a file into items 915 to 919 (zeroed
// first) under that section's name; the printer-section name is put back.
BOOL ListLoadFreeSizeSectionFromFile(const WCHAR* file, const WCHAR* section, const WCHAR* sectionName,
                                     SettingsInstance* inst);
// Stamps of a file ("StampCount", sections "Stamp%d%s"), saved as the
// printer's stamps 0 to n - 1; the printer's count is raised to the file's,
// the selected stamp (item 118) is kept. Always 1.
int ListLoadStampsFromFile(const WCHAR* file, const WCHAR* section, SettingsInstance* inst);

// The package's default quality files ("NumDefqualityfiles",
// "Defqualityfiles%u") under the installer flags (kInstall* of
// settings/storage/default_presets.h).
BOOL AddDefaultQualityFiles(const WCHAR* package, const WCHAR* section, uint32_t flags, SettingsInstance* inst);

// 1 unless the file's settings, loaded over a copy of the current ones,
// raise the preset control's alert; the settings are put back either way.
int SetFileCheckConstraints(const WCHAR* file, SettingsInstance* inst);
// Rebuilds the preset list against the package named by the settings INI:
// presets that no longer suit are dropped (with askUser, only after message
// 10017 was confirmed) and the package's defaults registered again. The
// installer's result; 0 with the list untouched when a default entry is
// missing or the user cancels.
BOOL InstallDefaultPresets(SettingsInstance* inst, uint8_t askUser);
// Refreshes the presets once per printer: mode 0 a sheet opens, 1 the device
// sheet was applied, 2 the device sheet's first page. Always 1.
int InstallDefaultPresetsOnce(SettingsInstance* inst, int mode);
