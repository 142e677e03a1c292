// zelt-host devcaps: the capability lists the sample printer's model gives
// (bins, papers, extents, copies, orientation, resolutions), as the
// printer-interface DLL answers the spooler's device-capability questions.
#pragma once

#include <cstdio>

struct SettingsInstance;

// Prints the lists of the instance; 0, or 1 when a list the model must
// give (bins, papers) cannot be made.
int HostShowDevCaps(SettingsInstance* inst, FILE* out);
