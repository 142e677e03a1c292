// Folders of the driver: the printer's driver directory and the paths built
// from it.
#pragma once

#include "platform/types.h"

// The printer's driver directory, ending in a backslash, into a buffer of
// MAX_PATH characters: the folder of the driver file of its DRIVER_INFO_3
// (read from the spooler on every call), or the system directory +
// "\spool\drivers\x64\3\" (this system runs on 64-bit Windows) when that cannot be read. Returns the length,
// 0 when nothing fits (the buffer is then empty).
int PathGetDriverDirForPrinter(HANDLE printer, WCHAR* buffer);
// The same from a given record; the spooler is asked only when the record is
// missing or has no driver path.
int PathGetDriverDirForPrinterWithInfo(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* driver);
