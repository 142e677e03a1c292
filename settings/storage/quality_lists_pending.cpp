// Until the quality-set list lands, loading a quality set reads no file and
// leaves the settings as they are. Replaced by that code.
#include "settings/storage/setting_lists_links.h"

void ListLoadQuality(SettingsInstance*, int) {}
