// Stand-ins for the sheet services that later work builds. The first-open
// flag is printer data "BidiExFlag" bit 0 (missing: 0), and marking it done
// writes 1 there; the others do nothing and answer 1, except the rename
// sync, which has no old settings to carry (0). While ZELT_STANDIN_RECORD is
// set each call is counted in host fact "standin.<name>".
#include "ui/engine/sheet_services_pending.h"

#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/model/settings_instance.h"

namespace {
void Count(const char* name) {
  if (std::getenv("ZELT_STANDIN_RECORD") == nullptr) return;
  const std::string fact = std::string("standin.") + name;
  HostSetFact(fact.c_str(), std::to_string(HostGetFactInt(fact.c_str(), 0) + 1));
}
}  // namespace

int BidiExFlagSet(SettingsInstance* instance) {
  if (instance == nullptr) return 1;
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(instance->printer, const_cast<LPWSTR>(u"BidiExFlag"), &type, reinterpret_cast<LPBYTE>(&value),
                      sizeof value, &needed) != ERROR_SUCCESS)
    return 0;
  return (value & 1) != 0 ? 1 : 0;
}

int BidiSetExFlagDone(SettingsInstance* instance) {
  Count("bidi_exflag_done");
  if (instance == nullptr) return 0;
  DWORD value = 1;
  return SetPrinterDataW(instance->printer, const_cast<LPWSTR>(u"BidiExFlag"), REG_DWORD,
                         reinterpret_cast<LPBYTE>(&value), sizeof value) == ERROR_SUCCESS
             ? 1
             : 0;
}

int BidiApplyDefaultTraysUi(SettingsInstance*) {
  Count("bidi_default_trays");
  return 1;
}
int BidiSetupAtOpen(SettingsInstance*, HWND) { return 1; }
int BidiAskModules(SettingsInstance*, HWND) { return 1; }
BOOL InstallSyncRenamedPrinter(SettingsInstance*) {
  Count("sync_renamed");
  return FALSE;
}
int InstallApplyDefaultsIni(const WCHAR*, SettingsInstance*) { return 1; }
int SetFileSaveDeviceSetup(SettingsInstance*) { return 1; }
