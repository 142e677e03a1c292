// Setting files as this DLL loads and saves them: the settings library's
// transfer and load with this DLL's steps (the warning when a file was made
// for another printer, the refusal of a file that would change a locked
// setting, the job-code refresh and this DLL's devmode merge), and the
// small writers of printer-level items and device set-up.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct SetFileText;

// Message ids.
constexpr uint32_t kMsgSettingFileOtherModel = 10023;
constexpr uint32_t kMsgSettingFileLocked = 12041;

// Reads or writes one section of a setting file. A header that does not fit
// gives status 1 and answer 1; a changed locked value status 3 and answer 0;
// an unreadable file status 2 and answer 0. A missing file reads as empty
// and is not made.
int SetFileTransferSectionUi(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
// The header of a read (checked against this model: message 10023 with the
// path when warn is set, unless the flags hold 0x10) or of a write (put into
// text, or the file without one). *convertFrom as SetFileMatchHeader gives
// it.
int SetFileCheckHeaderUi(const WCHAR* file, const WCHAR* section, uint32_t flags, int warn, SettingsInstance* instance,
                         const char* image, SetFileText* text, uint32_t* textPosition, int sameMajor,
                         uint32_t* convertFrom);
// The locked values of a plain load; on a difference message 12041 with the
// path and 0.
int SetFileCheckLockedValues(SettingsInstance* instance, const WCHAR* file, const WCHAR* section, uint32_t flags);
// Loads a setting file into the instance under the settings mutex.
int SetFileLoadUi(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
// The printer-level items (10001-10434, 1453-1543) from "ZELTPrnSection",
// or with flag 0x8 (a package) from the instance's language section.
int SetFileLoadPrinterItems(const WCHAR* file, uint32_t flags, SettingsInstance* instance);
// The header and printer-level items into the default package that the
// model-info INI names for the printer ("DefaultYst").
int SetFileSaveDeviceSetup(SettingsInstance* instance);
// The header and preset items into "ZELTYsdSection" of "zeltitems.txt" in
// the settings folder (the file argument is not used).
int SetFileExportPrinterItems(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
int SetFileExportToItemsFile(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* instance);
