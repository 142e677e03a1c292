// The specification-version rule of the public devmode conversion, ahead of
// the rest of that conversion, which takes it over.
#include "settings/devmode/devmode_spec.h"

WORD DevmodeSpecVersion(const DEVMODEW* devmode) {
  if (devmode == nullptr) return 0;
  switch (devmode->dmSize) {
    case 188: return 0x320;
    case 212: return 0x400;
    case 220: return 0x401;
    default: return devmode->dmSpecVersion;
  }
}
