// The host program's install job: the spooler's first calls on a new
// printer (the initialisation event, then the default devmode) made on a
// fresh printer of the sample driver through ZELTUI.DLL.
#pragma once

#include <cstdio>

// Adds the printer "Zelt Install Printer" of the sample driver (replacing
// one left from before), sends it PRINTER_EVENT_INITIALIZE, then asks
// DrvConvertDevMode for the default devmode first with no room and then with
// the size it named, and prints each answer, last error and size, the
// devmode's sizes and the printer's install marks. 0; 1 when the DLL or its
// exports are missing or the printer cannot be added.
int HostShowInstall(FILE* out);
