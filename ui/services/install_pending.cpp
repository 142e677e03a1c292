// Stand-in until the default presets are installed by their own code: the
// first-run install of the default presets does nothing yet.
#include "ui/services/install_pending.h"

void InstallDefaultPresetsOnce(SettingsInstance*, int) {}
