// Stand-ins for the printer-data settings store until it lands: nothing is
// loaded or stored; both report what the store always reports.
#include "settings/storage/bidi_links.h"

int PrnLoadSettings(HANDLE, int, SettingsInstance*) { return 1; }

int PrnSaveItems(HANDLE, SettingsInstance*, int, uint32_t) { return 1; }
