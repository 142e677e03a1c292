// The install state that every printer-interface entry brings up to date:
// here the comparison of a user's settings copy with the common one.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Results of InstallCompareInstallTimes.
constexpr uint16_t kUserCopyCurrent = 0;     // nothing to do
constexpr uint16_t kUserCopyMissing = 1;     // no usable per-user copy: copy it
constexpr uint16_t kUserCopyOlder = 2;       // the common settings are newer
constexpr uint16_t kUserCopyAdminChange = 3; // as 2, changed by an administrator

// Compares "DrvInstTime" of the per-user settings INI with "DrvFirstInstTime"
// and "DrvInstTime" of the common one. 1 with result; 0 (result 0) when a
// path cannot be built.
BOOL InstallCompareInstallTimes(HANDLE printer, uint16_t* result, const PRINTER_INFO_2W* info);
// The callers' name of the same comparison.
BOOL InstallCheckUserCopy(HANDLE printer, uint16_t* result, const PRINTER_INFO_2W* info);

// A connection's client copy (printer data "_ZELTDirectoryClient") brought
// up to this driver: 0 when the client folder cannot be told, else 1 or the
// upgrade's answer. 1 for every other printer.
BOOL InstallConnectionClientUpgrade(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
// The settings copy in file's section (null: the printer's common settings
// INI and its section) upgraded by its "YstVersion" against the model's
// settings-data version, then marked with "YstVersion" and
// "DrvInstVersion". 1; 0 when the set-up or the instance fails.
BOOL InstallUpgradeClientCopy(HANDLE printer, const WCHAR* file, const WCHAR* section, const PRINTER_INFO_2W* info,
                              const DRIVER_INFO_3W* driver);

// Brings the printer's common, per-user and client settings copies up to
// this driver at the start of an entry: 1 the entry may go on, 0 stop.
// Flags bit 0 enables the connection step (every entry but the capability
// query). Null records are read from the printer and freed.
int InstallEnsureState(HANDLE printer, DWORD flags, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
// Copies the preset ("ysd") and quality ("ysq") files the common settings
// INI lists into the per-user settings folder. 0 when a path cannot be
// built.
BOOL InstallCopyPresetFilesToUser(HANDLE printer, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
// Migrates the per-user settings: kinds 1, 3 and 4 as from an older major
// version, any other kind by the "YstVersion" of the per-user copy against
// the common one (either missing: 1, nothing done). 0 when the instance,
// the set-up or the time stamp fails.
BOOL InstallMigrateUserSettings(HANDLE printer, int kind, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
struct SettingsInstance;
// Fetches the server lists and presets of the management component. This
// build has no management component, so nothing is fetched and nothing
// changes.
void SyncCompleteServerFetch(SettingsInstance* instance, const PRINTER_INFO_2W* info, const DRIVER_INFO_3W* driver);
