// Process attach and detach of zeltui: the loader's constructor and
// destructor run DllMain with the module handle the host knows this library
// by.
#include "ui/dllmain.h"

#include "platform/modules.h"
#include "settings/instance/lifecycle.h"
#include "settings/settings_flavour.h"
#include "ui/exports.h"
#include "ui/features/module_table.h"
#include "ui/services/library_hooks.h"

namespace {

int g_anchor = 0;
HMODULE g_module = nullptr;

__attribute__((constructor)) void OnLoad() {
  DllMain(reinterpret_cast<HINSTANCE>(HostModuleFromAddress(&g_anchor)), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void OnUnload() {
  DllMain(reinterpret_cast<HINSTANCE>(HostModuleFromAddress(&g_anchor)), DLL_PROCESS_DETACH, nullptr);
}

}  // namespace

void UiProcessAttach(HMODULE module) {
  g_module = module;
  SettingsSetFlavour(SettingsFlavour::Interface);
  SettingsProcessAttach();
  UiInstallLibraryHooks();
  UiInstallModuleTable();
}

void UiProcessDetach() {
  SettingsProcessDetach();
  UiRemoveModuleTable();
}

HMODULE UiModuleHandle() { return g_module; }
