// Process attach and detach of zeltexc: the loader's constructor and
// destructor run DllMain with the module handle the host knows this library
// by.
#include "api/src/api_levels.h"
#include "platform/modules.h"
#include "platform/types.h"
#include "settings/settings_flavour.h"
#include "settings/instance/lifecycle.h"

namespace {

int g_anchor = 0;
HMODULE g_module = nullptr;  // this module, as the loader knows it

void ProcessAttach(HMODULE module) {
  g_module = module;
  SettingsSetFlavour(SettingsFlavour::Api);
  SettingsProcessAttach();
  ApiResetProcessState();
}

// Every compiled model image, every parked instance, then the locks; live
// sessions of the caller are left alone.
void ProcessDetach() { SettingsProcessDetach(); }

}  // namespace

ZELT_EXPORT BOOL DllMain(HMODULE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ProcessAttach(module);
  if (reason == DLL_PROCESS_DETACH) ProcessDetach();
  return TRUE;
}

namespace {

__attribute__((constructor)) void OnLoad() {
  DllMain(HostModuleFromAddress(&g_anchor), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void OnUnload() {
  DllMain(HostModuleFromAddress(&g_anchor), DLL_PROCESS_DETACH, nullptr);
}

}  // namespace

