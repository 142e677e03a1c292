// Stand-ins for the set-up and install-state steps until their own code
// lands. Each answers success (the package copy answers 0, no failure). The
// set-up records the caller's set-up flag as it saw it, so that tests can
// tell which flag a set-up ran under.
#include "ui/engine/install_steps_pending.h"

#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/instance/instance_create.h"

namespace {
void Record(const char* name, const std::string& arguments) {
  if (std::getenv("ZELT_STANDIN_RECORD") == nullptr) return;
  const std::string fact = std::string("standin.") + name;
  HostSetFact(fact, std::to_string(HostGetFactInt(fact, 0) + 1));
  HostSetFact(fact + "_last", arguments);
}
int Answer(const char* name, int fallback) {
  if (std::getenv("ZELT_STANDIN_RECORD") == nullptr) return fallback;
  return static_cast<int>(HostGetFactInt(std::string("standin.") + name + "_answer", fallback));
}
}  // namespace

BOOL InstallSetupPrinter(HANDLE, DEVMODEW* out, int kind, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) {
  Record("setup", std::to_string(kind) + (out != nullptr ? " out" : " -") + " mark " +
                      std::to_string(InstGetInterfaceMark()));
  return Answer("setup", 1);
}
BOOL InstallStampTime(HANDLE, int installType, int mode, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) {
  Record("stamp", std::to_string(installType) + " " + std::to_string(mode) + " mark " +
                      std::to_string(InstGetInterfaceMark()));
  return Answer("stamp", 1);
}
int PluginUserCodeSetFlags(SettingsInstance*) { return 1; }
