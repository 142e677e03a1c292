// What the device configuration and font pages leave in the sample
// printer's settings: the installed options, the tray rows and the
// TrueType substitution rows.
#pragma once

#include <cstdio>

struct SettingsInstance;

// Prints the three blocks; 0.
int HostShowDeviceConfig(SettingsInstance* instance, FILE* out);
