// Functions of other areas of the settings storage that the device query
// and its stored results call: the printer-data settings store, the setting
// files and the batch-install list.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Printer-data settings store.
int PrnLoadSettings(HANDLE printer, int which, SettingsInstance* inst);
int PrnSaveItems(HANDLE printer, SettingsInstance* inst, int storageClass, uint32_t flags);
// Setting files: one section of a file into or out of the instance.
int SetFileLoad(HANDLE printer, const WCHAR* path, uint32_t flags, SettingsInstance* inst);
int SetFileSave(HANDLE printer, const WCHAR* path, uint32_t flags, SettingsInstance* inst);
// 1 when the settings INI of the settings folder names a batch-install file.
int ListHasBatchInstallFile(SettingsInstance* inst);
