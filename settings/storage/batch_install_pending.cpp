// Stand-in for the batch-install list until it lands: no file is named.
// Weak, so that the owning code's definitions take their place.
#include "settings/storage/bidi_links.h"

__attribute__((weak)) int ListHasBatchInstallFile(SettingsInstance*) { return 0; }
