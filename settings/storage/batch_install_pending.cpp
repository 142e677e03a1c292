// Stand-in for the batch-install list until it lands: no file is named.
#include "settings/storage/bidi_links.h"

int ListHasBatchInstallFile(SettingsInstance*) { return 0; }
