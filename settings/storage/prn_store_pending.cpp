// Stand-ins for the printer-data settings store until it lands: nothing is
// loaded or stored; both report what the store always reports.
// Weak, so that the owning code's definitions take their place.
#include "settings/storage/bidi_links.h"

__attribute__((weak)) int PrnLoadSettings(HANDLE, int, SettingsInstance*) { return 1; }

__attribute__((weak)) int PrnSaveItems(HANDLE, SettingsInstance*, int, uint32_t) { return 1; }
