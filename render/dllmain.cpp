// Process attach and detach of zeltgr: the loader's constructor and
// destructor run DllMain with the module handle the host knows this
// library by.
#include "platform/modules.h"
#include "render/src/driver_entry.h"

namespace {

int g_anchor = 0;

__attribute__((constructor)) void OnLoad() {
  DllMain(reinterpret_cast<HINSTANCE>(HostModuleFromAddress(&g_anchor)), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void OnUnload() {
  DllMain(reinterpret_cast<HINSTANCE>(HostModuleFromAddress(&g_anchor)), DLL_PROCESS_DETACH, nullptr);
}

}  // namespace
