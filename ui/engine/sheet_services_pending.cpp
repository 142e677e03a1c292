// Stand-in for the sheet service that later work builds: the rename sync
// has no old settings to carry (0).
// While ZELT_STANDIN_RECORD is set each call is counted in host fact
// "standin.<name>".
#include "ui/engine/sheet_services_pending.h"

#include <cstdlib>
#include <string>

#include "platform/host.h"

namespace {
void Count(const char* name) {
  if (std::getenv("ZELT_STANDIN_RECORD") == nullptr) return;
  const std::string fact = std::string("standin.") + name;
  HostSetFact(fact.c_str(), std::to_string(HostGetFactInt(fact.c_str(), 0) + 1));
}
}  // namespace

BOOL InstallSyncRenamedPrinter(SettingsInstance*) {
  Count("sync_renamed");
  return FALSE;
}
