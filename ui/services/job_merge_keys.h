// The job-merge keys of a printer's settings INI: copied from the model-info
// INI at set-up, reset with the lists, and the package marks "DefaultYst"
// and "BatchInstYst" set or removed.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Modes of InstallCopyJobMergeKeys.
constexpr uint32_t kJobMergeSetup = 0;           // copy from the model-info INI
constexpr uint32_t kJobMergeDefaultPackage = 1;  // "DefaultYst" := value
constexpr uint32_t kJobMergeReset = 2;           // the reset of the lists
constexpr uint32_t kJobMergePackages = 3;        // "DefaultYst" and "BatchInstYst" := value
constexpr uint32_t kJobMergeBatchPackage = 4;    // "BatchInstYst" := value

// Writes the rows of the key table that the mode covers into the settings
// INI's printer section (a null value deletes in modes 3 and 4). 0 when the
// settings INI, the printer section or (modes 0 and 2) the language code or
// model-info INI is missing, or mode 1 has no value; else 1.
int InstallCopyJobMergeKeys(SettingsInstance* inst, uint32_t mode, const WCHAR* value);
// The per-user settings INI's printer section: "DrvDefJobMergePath" := the
// per-user folder + "\YMP", "DrvDefPreviewPath" := + "\PREVIEW". 0 when the
// path or the section cannot be had.
BOOL InstallWriteJobMergeDefaults(HANDLE printer);
