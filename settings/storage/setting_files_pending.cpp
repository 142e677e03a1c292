// Stand-ins for the setting-file reader and writer until they land: no
// section can be read or written.
#include "settings/storage/bidi_links.h"

int SetFileLoad(HANDLE, const WCHAR*, uint32_t, SettingsInstance*) { return 0; }

int SetFileSave(HANDLE, const WCHAR*, uint32_t, SettingsInstance*) { return 0; }
