// The host program playing an outside program of the exclusive-session
// API: it loads the settings API DLL (installed by HostInstallSettingsApi)
// with LoadLibraryW and calls its Exc* exports on the sample printer.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// zelt-host exc FILE [LINE ...]: opens a session, sets the file's text as
// the base, applies each line (CR LF added when missing), printing each
// result and change list, then the rewritten base, the value lists of every
// job command (all, and only those enabled), the printer options, the
// settings INI path and the default devmode's size. With outFile the
// rewritten base text is written there. 0, or 1 when the DLL, an export,
// the file or the session cannot be had, a line is refused or the file
// cannot be written.
int HostShowExc(const std::string& file, const std::vector<std::string>& lines, FILE* out,
                const std::string& outFile = "");
