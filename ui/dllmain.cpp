// Process attach and detach of zeltui.
#include "platform/types.h"
#include "settings/settings_flavour.h"
#include "settings/instance/lifecycle.h"
#include "ui/services/library_hooks.h"

namespace {

HMODULE g_module = nullptr;

BOOL ProcessAttach(HMODULE module) {
  g_module = module;
  SettingsSetFlavour(SettingsFlavour::Interface);
  SettingsProcessAttach();
  UiInstallLibraryHooks();
  return TRUE;
}

void ProcessDetach() { SettingsProcessDetach(); }

__attribute__((constructor)) void OnLoad() {
  // The module handle is the address of the module as the loader knows it.
  ProcessAttach(reinterpret_cast<HMODULE>(&g_module));
}

__attribute__((destructor)) void OnUnload() { ProcessDetach(); }

}  // namespace

HMODULE UiModuleHandle() { return g_module; }
