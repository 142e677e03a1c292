// The setting-file operations that the default preset install uses: load,
// header check, import and the list filters of a setting file.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Loads one section of a setting file into the instance: 1/0 (the load
// status tells why).
int SetFileLoad(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
int SetFileSave(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
// 1 when the section's header matches this model (sameMajor 0: the exact
// version).
int SetFileCheckHeader(const WCHAR* file, const WCHAR* section, uint32_t flags, SettingsInstance* instance,
                       const WCHAR* sectionText, WCHAR* writeBuffer, int textPosition, int sameMajor);
// Loads source into the instance and saves it into target (the instance's
// settings are restored afterwards).
void SetFileImport(const WCHAR* target, const WCHAR* source, uint32_t flags, SettingsInstance* instance);
// The three list filters and the printer-section version test.
int SetFileIsEnabled(const WCHAR* file, SettingsInstance* instance);
int SetFileEvalConditions(const WCHAR* file, SettingsInstance* instance);
int SetFileAllowsTintBlock(const WCHAR* file, SettingsInstance* instance);
int SetFileHasPrinterVersion(const WCHAR* file, SettingsInstance* instance);
