// Stand-in until the install-defaults services land: the once-per-printer
// first-run install of the default presets does nothing yet. While
// ZELT_STANDIN_RECORD is set each call is counted in host fact
// "standin.default_presets" and its mode kept in "standin.default_presets_mode".
#include "ui/services/install_pending.h"

#include <cstdlib>
#include <string>

#include "platform/host.h"

void InstallDefaultPresetsOnce(SettingsInstance*, int mode) {
  if (std::getenv("ZELT_STANDIN_RECORD") == nullptr) return;
  HostSetFact("standin.default_presets", std::to_string(HostGetFactInt("standin.default_presets", 0) + 1));
  HostSetFact("standin.default_presets_mode", std::to_string(mode));
}
