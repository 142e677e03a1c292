// Names of printers, drivers and languages under which settings are kept:
// the INI sections of the printer and the driver, the printer's name on its
// print server, the language code and the driver's model name. Each name is
// derived once per instance into its buffer of the instance state (the
// language code on every request); a name that does not fit its buffer is
// not used (the section stays empty) rather than cut into another name.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// On Windows NT 6 and later, a printer connection's name ("\\server\name")
// is rebuilt from the spooler's "DsSpooler" values "shortServerName" and
// "printerName" into "\\shortServerName\printerName" when both are present
// and fit in size characters; every other name is left unchanged.
void IniRebuildServerPrinterName(HANDLE printer, WCHAR* name, int size);

// The printer's section name (empty when the spooler cannot tell it).
WCHAR* IniGetPrinterSection(SettingsInstance* inst);
WCHAR* IniGetPrinterSectionWithInfo(SettingsInstance* inst, const PRINTER_INFO_2W* info);
// The printer's name as the spooler gives it.
WCHAR* PrnGetPlainPrinterName(SettingsInstance* inst);

// The printer's name on its print server, for the job-control plug-in: for
// a client-side rendering copy "\\CSR|server\share" on NT 6 and later
// "\\server\printerName"; otherwise the plain name. None when no printer
// record can be had.
WCHAR* PrnGetServerPrinterName(SettingsInstance* inst);
WCHAR* PrnGetServerPrinterNameWithInfo(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info);
// Writes the rebuilt name of a client-side rendering copy into buffer (left
// empty for any other printer) and returns the buffer; none when the buffer
// is missing, no record can be had or it has no printer name.
WCHAR* PrnRebuildCsrName(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info);

// The driver's section name: the printer's driver name, else the model
// family's default section name.
WCHAR* IniGetDriverSection(SettingsInstance* inst);

// The two-letter code of the current language setting, or of the printer's
// help file name; both fill the same buffer.
WCHAR* IniCopyLanguageCode(SettingsInstance* inst);
WCHAR* IniGetHelpLanguageCode(SettingsInstance* inst);

// "Models" of the driver section of the model-info INI (at most 32
// characters); none when empty.
WCHAR* IniReadDriverModelName(SettingsInstance* inst);
