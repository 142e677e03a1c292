// Until the custom paper size module lands no tray has limits: captions show
// sizes unclamped and ranges as 0. Replaced by that module.
#include "settings/devmode/free_size_limits.h"

int UcfFreeSizeLimits(SettingsInstance*, int, int, int32_t*, int32_t*, int) { return 0; }
