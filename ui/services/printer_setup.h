// Printer set-up: the ordered steps that complete a new, connected,
// initialised or upgraded printer, the install-time stamp, the name tests
// of set-up and of the entry preamble, and the carrying over of a renamed
// printer's settings to its new name.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// Why a printer is set up.
namespace SetupKind {
inline constexpr int kDefault = 0;          // first default devmode of a new local printer
inline constexpr int kInitialize = 1;       // initialised from the model's defaults
inline constexpr int kConnection = 2;       // a connection to a shared printer
inline constexpr int kFreshInitialize = 3;  // as 1, with a fresh default buffer first
inline constexpr int kFreshDefault = 4;     // as 0, with a fresh default buffer first
inline constexpr int kBatch = 5;            // as 0, reloading saved device-query results
inline constexpr int kMigration = 6;        // as 2, for a per-user migration
inline constexpr int kFirstUse = 7;         // as 2, at a connection's first use
}  // namespace SetupKind

// Which settings INI an install-time stamp goes to.
namespace StampMode {
inline constexpr int kCommon = 0;
inline constexpr int kPerUser = 1;
inline constexpr int kCommonFirst = 2;  // the common INI, also the first-install time
}  // namespace StampMode

// Completes the printer's settings files, printer data, registry values and
// shared folders for the kind of set-up; out, when given, receives the
// resulting devmode (1236 bytes) for kinds 0, 3 and 4. Runs every step
// whatever the earlier ones answered; 0 only when its settings instance
// cannot be made. The instance relies on the caller's hold of the settings
// mutex only while this thread really holds it.
BOOL InstallSetupPrinter(HANDLE printer, DEVMODEW* out, int kind, const PRINTER_INFO_2W* info,
                         const DRIVER_INFO_3W* driver);
// On a terminal server: "DrvInstTime" (local time, 14 digits), with mode 2
// also "DrvFirstInstTime", "DrvInstType" and "DrvInstVersion" in the
// printer's section of the settings INI of the mode, under the settings
// mutex. Elsewhere nothing is written. 0 only when the INI path cannot be
// built.
BOOL InstallStampTime(HANDLE printer, int installType, int mode, const PRINTER_INFO_2W* info,
                      const DRIVER_INFO_3W* driver);

// The printer-data value "ClientName" (read into 520 bytes) can be read and
// is not empty: of the instance's printer, or of a bare handle.
BOOL InstHasClientName(SettingsInstance* instance);
BOOL PrnHasClientName(HANDLE printer);
// The management interface's server type 17 for the printer. The interface
// is not present in this system: always 0.
BOOL SyncIsServerType17(HANDLE printer, const WCHAR* printerName);
// A local printer whose stored "ZELTPrinterName" is missing or differs from
// its name: the job-merge keys, the bidirectional results section, the
// default package, the lists and the install defaults are carried over to
// the new name, the install time is stamped and the stored names rewritten.
// 1 when that was done, else 0.
BOOL InstallSyncRenamedPrinter(SettingsInstance* instance);
