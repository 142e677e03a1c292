// The lists a printer's settings INI takes from the model: free sizes,
// stamps, the device-query support keys and "PrinterInformation", copied
// from the model-info INI when the target is new or of another major
// settings version; the install mark of the model-info INI; and the repair
// of broken free-size and stamp lists.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// The 27 stamp items in the order their keys are copied.
extern const uint32_t kStampListItems[27];

// InstallListsFromModelIni with perUser 0.
int ListCopyDriverDefaults(HANDLE printer, int reserved, int mode, SettingsInstance* inst,
                           const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
// WritePrinterInformation under the settings mutex. Without an instance one
// is made for the printer (and mode 1 stops at once when the model-info INI
// carries its mark). 0 when the mutex or the instance cannot be had.
BOOL InstallListsFromModelIni(HANDLE printer, int reserved, int mode, SettingsInstance* inst, int16_t perUser,
                              const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
// Copies from the model-info INI into the settings INI (perUser 1: the
// instance's own, else the one of the printer's settings folder): mode 0
// the lists, any other mode the version key only; then "PrinterInformation"
// and the model-info INI's install mark. 0 when a path cannot be had.
BOOL WritePrinterInformation(HANDLE printer, int reserved, int mode, SettingsInstance* inst, int16_t perUser,
                             const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
// The free-size and stamp lists and the language keys, copied only into a
// missing target or one of another major version; the feature modules hear
// of it either way (event 15). 0 when the language code or the printer
// section is missing.
BOOL InstallCopyListSections(const WCHAR* target, const WCHAR* source, SettingsInstance* inst,
                             const PRINTER_INFO_2W* info);
// "YstVersion" of the language section from source to target.
BOOL InstallCopySettingsVersion(const WCHAR* target, const WCHAR* source, SettingsInstance* inst);
// 1 when "YstVersion" of the file's section is missing (*missing := 1) or of
// another major version (value / 100) than the model's settings data.
BOOL InstallSettingsVersionDiffers(const WCHAR* file, const WCHAR* section, int32_t* missing, SettingsInstance* inst);
// With the model's default package: its free-size keys into target, and
// "[BatchInstallDone] BatchInstallDone=1" into the model-info INI with the
// file's last-write time kept. 0 without a package, and in mode 1 when the
// model-info INI cannot be opened.
BOOL InstallMarkBatchDone(const WCHAR* target, const WCHAR* modelInfoIni, SettingsInstance* inst,
                          const DRIVER_INFO_3W* driver, int mode);
// Rebuilds a broken free-size list from the model's defaults and broken
// stamps from the model's stamps; the settings are restored afterwards. 0
// when a path, the printer section or the language code is missing.
BOOL InstallRepairLists(SettingsInstance* inst);
