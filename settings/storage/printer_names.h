// Names of printers, drivers and their INI sections.
#pragma once

#include "platform/types.h"

// On Windows NT 6 and later, a printer connection's name ("\\server\name")
// is rebuilt from the spooler's "DsSpooler" values "shortServerName" and
// "printerName" into "\\shortServerName\printerName" when both are present
// and fit in size characters; every other name is left unchanged.
void IniRebuildServerPrinterName(HANDLE printer, WCHAR* name, int size);
