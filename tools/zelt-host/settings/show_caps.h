// zelt-host caps and devquery: the printer-interface DLL ZELTUI.DLL, loaded
// from the sample printer's driver folder, asked as applications ask it
// (every device capability) and as the spooler checks a held job.
#pragma once

#include <cstdio>
#include <string>

// Installs the built printer-interface DLL as ZELTUI.DLL in the driver
// folder; false when it is not built.
bool HostInstallInterfaceDll(const std::string& buildDir);

// Every capability 1 to 33 of the sample printer through
// DrvDeviceCapabilities, with the devmode of the file merged when given:
// name, answer and the lists in full. 0, or 1 when the DLL, the printer or
// the file cannot be had.
int HostShowDriverCaps(const char* devmodeFile, FILE* out);
// The device-capability lists a short listing gives (bins, papers,
// extents, copies, orientation, resolutions), through the same export.
int HostShowDriverCapLists(FILE* out);

// DevQueryPrintEx on the job devmode of the file: the answer and the form
// fields it wrote back.
int HostShowDevQuery(const char* devmodeFile, FILE* out);
