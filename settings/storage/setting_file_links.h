// The setting-file operations that the default preset install uses: load,
// header check, import and the list filters of a setting file.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct SetFileText;

// Loads one section of a setting file into the instance: 1/0 (the load
// status tells why).
int SetFileLoad(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
int SetFileSave(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
// Reading: 1 when the section's header matches this model (sameMajor 0: the
// exact version; 1: the same hundreds), read from sectionText (a section
// body, looked up from *textPosition) or, without text, from the file.
// Writing (writeBuffer given): the header lines go into the buffer.
int SetFileCheckHeader(const WCHAR* file, const WCHAR* section, uint32_t flags, SettingsInstance* instance,
                       const char* sectionText, SetFileText* writeBuffer, uint32_t* textPosition, int sameMajor);
// Loads source into the instance and saves it into target (the instance's
// settings are restored afterwards). 0 when nothing could be carried over:
// the source cannot be read, the mutex cannot be had, or a "condition" or
// "disable" section of the source is too large to copy whole.
int SetFileImport(const WCHAR* target, const WCHAR* source, uint32_t flags, SettingsInstance* instance);
// The three list filters and the printer-section version test.
int SetFileIsEnabled(const WCHAR* file, SettingsInstance* instance);
int SetFileEvalConditions(const WCHAR* file, SettingsInstance* instance);
int SetFileAllowsTintBlock(const WCHAR* file, SettingsInstance* instance);
int SetFileHasPrinterVersion(const WCHAR* file, SettingsInstance* instance);
// 1 when the file passes the three list filters, in this order.
int SetFilePassesFilters(const WCHAR* file, SettingsInstance* instance);

// Flag of a preset add: only a file that passes the list filters is added.
constexpr uint32_t kListAddFiltered = 0x40;
// Adds the file to the preset list (with kListAddFiltered only when it
// passes the filters); an empty name is stored as "NoName". 1 when added.
int ListAddPresetIfAllowed(const WCHAR* file, const WCHAR* name, const WCHAR* comment, uint32_t flags,
                           SettingsInstance* instance);
