// The first-run install of the printer's default presets.
#pragma once

struct SettingsInstance;

// Installs the default presets once per printer (mode 1: from the device
// sheet's apply).
void InstallDefaultPresetsOnce(SettingsInstance* instance, int mode);
