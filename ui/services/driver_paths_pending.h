// The printer's model-info INI and its driver section, found from a printer
// handle alone.
#pragma once

#include "platform/types.h"

// The model record's model-info INI name, as it stands when absolute, else
// in the printer's driver directory; into a buffer of 260 characters (the
// capacity is not read). Empty when the path does not fit.
WCHAR* PathGetModelInfoIniForPrinter(HANDLE printer, WCHAR* buffer, int capacity);
// The printer's driver name, or when it has none the model record's default
// section name; into a buffer of 260 characters (the capacity is not read).
WCHAR* IniGetDriverSectionForPrinter(HANDLE printer, WCHAR* buffer, int capacity);
