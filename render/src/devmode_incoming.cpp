#include "render/src/devmode_incoming.h"

#include "settings/devmode/devmode_merge.h"

BOOL DevmodeMergeIncomingUi(SettingsInstance* instance, const DEVMODEW* devmode, uint32_t flags) {
  const size_t length = devmode != nullptr ? size_t{devmode->dmSize} + devmode->dmDriverExtra : 0;
  return DevmodeMergeIncoming(instance, reinterpret_cast<const uint8_t*>(devmode), length, flags) ? TRUE : FALSE;
}
