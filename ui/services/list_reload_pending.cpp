// Stand-ins: both answer 0 and write nothing.
#include "ui/services/list_reload_pending.h"

int PrnSaveItemsAndFonts(HANDLE, SettingsInstance*) { return 0; }

int InstallCopyJobMergeKeys(SettingsInstance*, uint32_t, const WCHAR*) { return 0; }
