// The host program's document-event job: GDI's calls of DrvDocumentEvent
// through the built ZELTUI.DLL on a printer DC of the sample printer, each
// answer printed with the escapes the DC received (the custom-text table of
// escape 122 decoded row by row).
#pragma once

#include <cstdio>
#include <string>

// Installs buildDir's texts module as ZELTHPEN.dll in the sample printer's
// driver folder (beside ZELTUI.DLL, HostInstallInterfaceDll of
// show_caps.h); false when it is not built.
bool HostInstallTextsModule(const std::string& buildDir);
// Calls the events 1, 5, 6 and 13; 0, or 1 with the reason on out.
int HostShowDocEvent(FILE* out);
