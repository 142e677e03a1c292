// Stand-ins for the per-user copy steps until their own code lands. Each
// answers success (the package copy answers 0, no failure).
#include "ui/engine/install_steps_pending.h"

#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/instance/instance_create.h"

namespace {
// The count is read back and raised by one, starting from 0 when the fact is missing, so a second
// migrate call leaves standin.migrate at 2; only the latest arguments are kept.
void Record(const char* name, const std::string& arguments) {
  if (std::getenv("ZELT_STANDIN_RECORD") == nullptr) return;
  const std::string fact = std::string("standin.") + name;
  HostSetFact(fact, std::to_string(HostGetFactInt(fact, 0) + 1));
  HostSetFact(fact + "_last", arguments);
}
// The fact standin.<name>_answer overrides the result, so standin.copy_package_answer set to 1
// plays a failed package copy. It is read only while recording is on; otherwise the fallback
// stands.
int Answer(const char* name, int fallback) {
  if (std::getenv("ZELT_STANDIN_RECORD") == nullptr) return fallback;
  return static_cast<int>(HostGetFactInt(std::string("standin.") + name + "_answer", fallback));
}
}  // namespace

BOOL InstallCopyPresetFilesToUser(HANDLE, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) {
  Record("copy_presets", "");
  return Answer("copy_presets", 1);
}
BOOL InstallMigrateUserSettings(HANDLE, int flags, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) {
  Record("migrate", std::to_string(flags));
  return Answer("migrate", 1);
}
int InstallCopyPackageSettings(HANDLE, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) {
  Record("copy_package", "");
  return Answer("copy_package", 0);
}
