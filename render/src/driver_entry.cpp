/*
 * Keeps the DLL's module handle and answers the calls the engine makes to load the driver and ask
 * about it. Process attach stores the handle, then sets the settings flavour and only after that
 * starts the settings library; detach stops the library. DrvEnableDriver passes its arguments to
 * PdevFillEnableData, which hands out the static entry table.
 */
#include "render/src/driver_entry.h"

#include <cstring>

#include "platform/modules.h"
#include "render/src/driver_table.h"
#include "settings/settings_flavour.h"
#include "settings/instance/lifecycle.h"

namespace {

HMODULE g_module = nullptr;

constexpr ULONG kMinEnableDataSize = sizeof(DRVENABLEDATA);

}  // namespace

HMODULE GrModuleHandle() { return g_module; }
void GrSetModuleHandle(HMODULE module) { g_module = module; }

BOOL PdevFillEnableData(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (iEngineVersion < kMinEngineVersion) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  // Tested before the first field is written, so a refused record stays untouched.
  if (cj < kMinEnableDataSize || pded == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pded->iDriverVersion = kDriverVersion;
  pded->c = GrDriverTableSize();
  pded->pdrvfn = const_cast<DRVFN*>(GrDriverTable());
  return TRUE;
}

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    GrSetModuleHandle(instance);
    SettingsSetFlavour(SettingsFlavour::Graphics);
    SettingsProcessAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    SettingsProcessDetach();
  }
  return TRUE;
}

BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  return PdevFillEnableData(iEngineVersion, cj, pded);
}

void DrvDisableDriver() {}

BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD userMode = 1;
  // Reported ahead of the buffer check, so a call with a null buffer fails but still learns the
  // size to allocate.
  if (pcbNeeded != nullptr) *pcbNeeded = sizeof userMode;
  if (pBuffer == nullptr || cbBuf < sizeof userMode) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(pBuffer, &userMode, sizeof userMode);
  return TRUE;
}
