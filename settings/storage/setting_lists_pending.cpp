// Until the setting files, the quality sets, the stamps and the custom paper
// size slots land, nothing is loaded: every slot stays as the instance holds
// it and no file is read. Replaced by that code.
#include "settings/storage/setting_lists_links.h"

void ListReloadCurrentStamp(SettingsInstance*) {}
void ListLoadQualityName(SettingsInstance*, const WCHAR*) {}
void ListLoadFreeSizes(SettingsInstance*) {}
void ListApplyFreeSize(SettingsInstance*, int) {}
void ListApplySourceFreeSize(SettingsInstance*, int) {}
