// Stand-ins for the setting-file reader and writer until they land: no
// section can be read or written.
// Weak, so that the owning code's definitions take their place.
#include "settings/storage/bidi_links.h"

__attribute__((weak)) int SetFileLoad(HANDLE, const WCHAR*, uint32_t, SettingsInstance*) { return 0; }

__attribute__((weak)) int SetFileSave(HANDLE, const WCHAR*, uint32_t, SettingsInstance*) { return 0; }
