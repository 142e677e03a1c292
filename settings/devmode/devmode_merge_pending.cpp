// Until the incoming devmode merge lands with its private-part checks, no
// stored devmode counts as usable, so none replaces the settings. Replaced by
// that code.
#include "settings/devmode/devmode_merge.h"

int DevmodeIsPrivateUsable(const uint8_t*) { return 0; }
