// Printer set-up: the name tests of set-up and of the entry preamble, and
// the carrying over of a renamed printer's settings to its new name.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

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
