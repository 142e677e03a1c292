/*
 * Measures an application's devmode by its own size fields and hands it, as plain bytes with that
 * length, to the settings library's merge, whose result comes back as TRUE or FALSE.
 */
#include "render/src/devmode_incoming.h"

#include <cstddef>

#include "settings/devmode/devmode_merge.h"

size_t DevmodeClaimedLength(const DEVMODEW* devmode) {
  if (devmode == nullptr) return 0;
  if (devmode->dmSize < offsetof(DEVMODEW, dmFields)) return devmode->dmSize;
  return size_t{devmode->dmSize} + devmode->dmDriverExtra;
}

BOOL DevmodeMergeIncomingUi(SettingsInstance* instance, const DEVMODEW* devmode, uint32_t flags) {
  const size_t length = DevmodeClaimedLength(devmode);
  return DevmodeMergeIncoming(instance, reinterpret_cast<const uint8_t*>(devmode), length, flags) ? TRUE : FALSE;
}
