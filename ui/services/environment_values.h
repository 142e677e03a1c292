// Facts about the installed driver and the printer that this DLL records in
// the printer's printer data and in the machine's registry, their readers,
// the operating-system version tests of the sheets and the normaliser of
// INI section names.
//
// Printer-data texts are REG_SZ written with their terminating NUL.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// ---- Driver and file names --------------------------------------------------

// "SPLUserModePrinterDriver" := the spool filter's file name and
// "DriverIniFileName" := the settings INI's file name of the model record
// (each skipped when the record has none), then "DriverGRFileName" and
// "DriverEDFileName". 1 when the first two writes succeeded (or were
// skipped); the last two are not counted.
int PrnWriteDriverNames(HANDLE printer, SettingsInstance* instance);
// "DriverGRFileName" := the file name of the driver DLL path: 1, or 0 when
// the driver information cannot be read or the write fails.
int PrnWriteDriverFileName(SettingsInstance* instance);
// "DriverEDFileName" := "DriverEDFileName" of section [DriversFileName] of
// the model-info INI (at most 26 characters, "" when absent): 1/0.
int PrnWriteEdFileName(SettingsInstance* instance);
// "HelpFileName" := the file name of the driver's help file: 1, or 0 when
// the driver has none or the write fails.
int PrnWriteHelpFileName(SettingsInstance* instance);
// The print-log defaults first; with withValue, "LogFileName" := the driver
// DLL's file name with its extension replaced by "log". 1, or 0 when memory
// runs out or (with withValue) the driver path cannot be read.
int PrnWriteLogFileName(int withValue, SettingsInstance* instance);
// Under HKLM "Software\VARKO\PrintLog": "LogFileDirectory" := the Windows
// directory + "\temp\PrintLog" when it cannot be read or is empty;
// "MaxLogFileSize" := REG_DWORD 64 when it is missing. 1, or 0 when memory
// runs out.
int EnsurePrintLogSettings(SettingsInstance* instance);

// ---- Printer name, driver name, permission, flags ---------------------------

// "ZELTPrinterName" := the printer's name (the record is fetched when none
// is given): 1/0.
int PrnWritePrinterName(HANDLE printer, const PRINTER_INFO_2W* info);
// "ZELTPrinterName" (at most 522 bytes, always terminated) into out, which
// holds 261 characters, or into the instance's text buffer when out is
// none: 1/0.
int PrnReadPrinterName(HANDLE printer, WCHAR* out, SettingsInstance* instance);
// The same read into out; 0 for no out.
int PrnReadStoredPrinterName(HANDLE printer, WCHAR* out);
// "DriverName" := the printer's driver name (the record is fetched when none
// is given): 1/0.
int PrnWriteDriverName(HANDLE printer, const PRINTER_INFO_2W* info);
// "Permission" := data as REG_DWORD of size bytes: 1/0.
int PrnWritePermission(HANDLE printer, const void* data, DWORD size);
// "AdminChange": 1 when its 4 bytes were read and are not 0.
int PrnReadAdminChange(HANDLE printer, uint32_t* out);
// "VCapability" := *value as a 4-byte REG_DWORD: 1/0.
int PrnWriteVCapability(HANDLE printer, const uint32_t* value, SettingsInstance* instance);
// REG_SZ of byteSize bytes: 1 only with a text, a size and a name and a
// successful write.
int PrnWriteText(HANDLE printer, const WCHAR* text, DWORD byteSize, const WCHAR* valueName);
// "HelpFileName" into out (byteSize bytes, always terminated): 1, or 0 for
// no out, a size below one character or a failed read.
int PrnReadHelpFileNameForPrinter(WCHAR* out, DWORD byteSize, HANDLE printer);
// The text after the last backslash of the driver path or the help-file
// path of the printer's driver, into out (size characters): 1, or 0 when
// the information or the path is missing, holds no backslash or does not
// fit.
int PrnGetDriverFileBaseName(WCHAR* out, int size, SettingsInstance* instance);
int PrnGetHelpFileBaseName(WCHAR* out, int size, SettingsInstance* instance);

// ---- Registry values ----------------------------------------------------------

// A REG_SZ of byteSize bytes under HKLM "SOFTWARE\VARKO\ZeltDrv", the key
// created when missing: 1/0.
int EnvWriteDriverKey(const WCHAR* valueName, const WCHAR* text, DWORD byteSize);
// Creates or opens the HKLM key and sets the value: 1/0.
int EnvWriteMachineValue(const WCHAR* subkey, const WCHAR* valueName, const void* data, DWORD size, DWORD type);
// 1 when the low 16 bits of "SaveDeviceSetup" (HKLM
// "Software\VARKO\ZeltDrvCustomSetup") are 1.
int EnvSaveDeviceSetupEnabled(SettingsInstance* instance);

// ---- Printer kind and system version ------------------------------------------

// 1 when the printer has been renamed since set-up: a local printer that no
// client shares ("ClientName" empty or missing) whose "ZELTPrinterName" is
// missing or differs, ignoring case, from its name.
int InstallIsRenamedPrinter(HANDLE printer, const PRINTER_INFO_2W* info);
// 1 when the printer (its record) has no server name.
int PrnIsLocalForPrinter(HANDLE printer);
int PrnIsLocalWithInfo(const PRINTER_INFO_2W* info);
// Windows 5.0 with a service pack below 4, and with service pack 4.
int EnvIsWin2000PreSp4();
int EnvIsWin2000Sp4();

// '[' and ']' become ',' in place; returns text (none for none).
WCHAR* IniNormalizeSectionUi(WCHAR* text);
