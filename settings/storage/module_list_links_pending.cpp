// Stand-ins until the user lists of the settings INI land: there are no
// stamps and no quality sets, and the slots mirror nothing. The owner of the
// lists replaces this file.
#include "settings/storage/module_list_links.h"

void ListMirrorFreeSizeSlot(SettingsInstance*, int) {}
int ListLoadUserQuality(SettingsInstance*, int32_t) { return 0; }
int ListSaveQuality(SettingsInstance*, int32_t) { return 0; }
int32_t ListGetStampCount(SettingsInstance*) { return 0; }
int ListSaveStamp(SettingsInstance*, int32_t) { return 0; }
