// Thin wrappers over the spooler's printer data and the machine's registry
// (1 on success, 0 otherwise), the folder named by a printer-data value and
// the printer's stored default devmode.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// GetPrinterDataW of a value into buffer (size bytes). 0 for a missing
// argument, a missing value or one longer than size. *readBytes, when given,
// receives the number of bytes read.
int PrnReadData(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName, DWORD* readBytes = nullptr);
// SetPrinterDataW as REG_BINARY, or with the given type.
int PrnWriteData(HANDLE printer, const void* data, DWORD size, const WCHAR* valueName);
int PrnWriteDataTyped(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* valueName);

// Printer data "HelpFileName" of the instance's printer, as text in buffer
// (size in bytes), always terminated.
int PrnReadHelpFileName(WCHAR* buffer, DWORD size, SettingsInstance* inst);

// A value of a key under HKEY_LOCAL_MACHINE, into buffer (size in bytes).
int PrnReadMachineValue(const WCHAR* subkey, const WCHAR* valueName, void* buffer, DWORD size);
// The same under "SOFTWARE\VARKO\ZeltDrv".
int PrnReadDriverKey(const WCHAR* valueName, void* buffer, DWORD size);

// Companion applications of the maker: which 2 is the folding tool
// ("INSTALL_COUNT"), which 8 the preview ("VERSION"); 1 when the value is
// present, fits 4 bytes and is not zero. Any other which: 0.
int PrnIsCompanionInstalled(int which, SettingsInstance* inst);

// A folder held in a printer-data value ("_ZELTDirectoryClient"): 1 with the
// folder + "\_zelt" in buffer, 0 when the value is missing, too long, not a
// local drive path or names no folder, -1 when the per-user folder that
// "%USERPROFILE%" names cannot be built.
int PrnResolveFolderValue(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, int size);
int PrnResolveFolderValueWithInfo(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, int size,
                                  const PRINTER_INFO_2W* info);

// Copies the printer's stored devmode (1236 bytes) to the start of the
// instance's settings buffer when it has a dmSpecVersion and the
// driver's public and private sizes, and sets its region bases to the
// driver's own; 1 when copied.
int PrnCopyStoredDevmode(SettingsInstance* inst);
// Loads the printer's stored devmode into the instance's settings buffer
// when it passes the copy's checks and its private part is this model
// family's: 1 when loaded; 0 with the buffer unchanged otherwise.
int PrnLoadStoredDevmode(SettingsInstance* inst);
