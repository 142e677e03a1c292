// The host program's view of the storage places of a printer: its folders,
// the INI sections of its settings and the settings INI path.
#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"

namespace {

void Line(const char* label, const WCHAR* text) {
  std::printf("  %-22s %s\n", label, text != nullptr ? HostToUtf8(text).c_str() : "(none)");
}

}  // namespace

// Prints the folders and names of the instance's printer.
void HostShowPaths(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  WCHAR buf[MAX_PATH];
  std::printf("storage of the printer:\n");
  PathGetSharedRoot(inst, buf, MAX_PATH);
  Line("shared root", buf);
  PathGetSettingsFolder(inst, buf, MAX_PATH);
  Line("settings folder", buf);
  PathGetUserFolder(inst, buf, MAX_PATH);
  Line("per-user folder", buf);
  PathGetDriverDir(inst);
  Line("driver directory", inst->state->driverDir);
  Line("model-info INI", PathGetModelInfoIni(inst));
  Line("settings INI", PathGetSettingsIni(inst));
  Line("printer section", IniGetPrinterSection(inst));
  Line("driver section", IniGetDriverSection(inst));
  Line("language section", IniCopyLanguageCode(inst));
  Line("server printer name", PrnGetServerPrinterName(inst));
}
