// The host program's set-up job: one printer set-up of a given kind on the
// sample printer, and what it changed.
#pragma once

#include <cstdio>
#include <string>

// Runs the set-up of the kind (0 to 7) on the sample printer as its caller
// runs it: kind 0 through DrvConvertDevMode (the default devmode), kind 1
// through DrvPrinterEvent (PRINTER_EVENT_INITIALIZE) and kind 2 through
// DrvPrinterEvent (PRINTER_EVENT_ADD_CONNECTION) of the DLL (dllPath);
// the others, which no export starts on its own, through the operation.
// Before an export runs, the printer's "BatchInstallDone" mark is cleared,
// as on a new printer. Prints how it ran and its answer, then what changed,
// grouped and in order: printer-data values, registry values under
// "VARKO", the keys of the settings, bidirectional-results, model-info,
// batch-install and install-defaults INIs, and the files of the shared
// root. 0; 1 when the DLL, an export or the printer is missing; 2 for a
// kind outside 0 to 7.
int HostShowSetup(int kind, const std::u16string& dllPath, FILE* out);
// The kind a command-line word names: a decimal 0 to 7, else -1.
int HostParseSetupKind(const char* text);
