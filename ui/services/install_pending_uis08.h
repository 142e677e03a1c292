// Default packages, quality files and list loaders of set-up that the
// batch install and the install INI call, built with the default-package
// work (until it lands, install_pending_uis08.cpp holds stand-ins).
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "ui/services/list_reload_pending.h"

struct SettingsInstance;

// Modes of InstallCopyJobMergeKeys used by the batch install: 3 records the
// package ("DefaultYst" and "BatchInstYst" := it), 4 removes "BatchInstYst".
constexpr uint32_t kJobMergePackage = 3;
constexpr uint32_t kJobMergeNoPackage = 4;

// Loads the package's settings (and its printer-level items). 1.
int SetFileLoadPackageSettings(const WCHAR* package, const WCHAR* section, SettingsInstance* instance);
// The package's default presets and lists installed as the printer's.
int InstallPackageDefaults(const WCHAR* package, const WCHAR* section, uint32_t flags, SettingsInstance* instance);
// The package's default quality files copied and imported.
int AddDefaultQualityFiles(const WCHAR* package, const WCHAR* section, uint32_t flags, SettingsInstance* instance);
// The package's custom paper sizes and stamps. 1.
int ListLoadFreeSizesFromFile(const WCHAR* file, const WCHAR* section, SettingsInstance* instance);
int ListLoadStampsFromFile(const WCHAR* file, const WCHAR* section, SettingsInstance* instance);
// "DefaultYst" of the settings INI's printer section / of the model-info
// INI into buffer (260 characters); 0 unless the INI path has a drive and
// the value is not empty.
int SettingsReadDefaultYst(WCHAR* buffer, SettingsInstance* instance);
int ModelInfoReadDefaultYst(WCHAR* buffer, SettingsInstance* instance);
