// Until the preset look-ups by name of the user interface exist, the pages
// go on without them: no preset found.
#include "ui/engine/page_externals.h"

int PresetFindByName(SettingsInstance*, const WCHAR*, int) { return -1; }
int PresetSelectDuplicate(SettingsInstance*, HWND, int) { return -1; }
