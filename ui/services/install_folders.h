// Folder locations and extra files of set-up: the model-info INI's install
// files and default package, and the shared settings root and spool
// directory that the model-info INI or the batch-install INI names. Every
// folder key is deleted once read.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// How a consumed key is deleted: plainly (the batch-install INI) or keeping
// the file's last-write time (the model-info INI in the driver directory).
constexpr int kKeyDeletePlain = 0;
constexpr int kKeyDeleteKeepTime = 1;

// Flags of InstallApplyInstallIni: 0 at set-up, kInstallIniUpgrade when
// settings are upgraded (existing quality copies are not re-imported).
constexpr DWORD kInstallIniUpgrade = 0x1000;

// The default sections of the packages, the model-info INI's install files
// and its default package put in place. 0 only when working memory cannot
// be had.
int InstallApplyInstallIni(SettingsInstance* instance, DWORD flags);
// "Installfiles1".."Installfiles<NumInstallfiles>" of the section copied from
// the driver directory where the target is older. 0 only without memory.
int InstallApplyInstallFiles(const WCHAR* file, const WCHAR* section, SettingsInstance* instance);
// "SpoolDirectory" and "SpoolDirectoryAll" of the section, under the
// settings mutex. 0 only without memory.
int InstallApplySpoolDirectory(const WCHAR* file, const WCHAR* section, SettingsInstance* instance, int mode);
// "ZELTDirectory" and "ZELTDirectoryClient" of the section, under the
// settings mutex; info may be null. 0 only without memory.
int InstallApplyZeltDirectory(HANDLE printer, const WCHAR* section, const WCHAR* file, const PRINTER_INFO_2W* info,
                              int mode);
// The folder keys of the model-info INI (keeping its time) and of the
// batch-install INI.
int InstallApplyDirsFromModelIni(HANDLE printer, const WCHAR* section, SettingsInstance* instance,
                                 const PRINTER_INFO_2W* info);
int InstallApplyDirsFromBatchIni(HANDLE printer, const WCHAR* section, const PRINTER_INFO_2W* info);
// A folder value with a leading "%SYSTEMDRIVE%" (and, with root, a leading
// "%SYSTEMROOT%") replaced, ignoring case; 0 (out emptied) when the result
// would not fit in capacity.
int PathExpandSystemFolder(const WCHAR* value, WCHAR* out, int capacity, bool root);
