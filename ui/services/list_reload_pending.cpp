// Stand-in: answers 0 and writes nothing.
#include "ui/services/list_reload_pending.h"

int PrnSaveItemsAndFonts(HANDLE, SettingsInstance*) { return 0; }
