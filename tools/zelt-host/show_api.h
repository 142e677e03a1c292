// The host program playing an outside program of the settings API: it
// installs the built settings API DLL as ZELTEXC6.DLL in the system folder,
// loads it with LoadLibraryW and calls its ZELTDrv* exports as an
// application does, printing what each answers.
#pragma once

#include <cstdio>
#include <string>

// Installs, from a build folder, api/libzeltexc.so as ZELTEXC6.DLL in the
// system folder and, as the sample printer's configuration module, the
// stand-in printer-interface DLL (modules/testui.so as ZELTUI.DLL) with the
// resource modules; writes "ZELTAPIVer" = 16 into the model-information INI
// beside the driver when it has none. False when a file is missing.
bool HostInstallSettingsApi(const std::string& buildDir);
// Negotiates the level (the caller's level given), opens a session on the
// sample printer and prints the allowed level, the levels after the init,
// the handle, the supported status ids as ranges, the last error, the
// printer handles open before, during and after, and the disable result.
// 0, or 1 when the DLL or an export cannot be had or the enable fails.
int HostShowApi(int callerLevel, FILE* out);
