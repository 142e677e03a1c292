// Placeholder for the resolution limit by paper size, which is not built
// yet: it keeps the finishing conditions linking and answers "no limit
// needed" without looking at the settings. The real check replaces this
// file; no test relies on its answer.
#include "settings/devmode/resolution_limit.h"

uint16_t RuleResolutionLimitEx(SettingsInstance*, int, int) { return 0; }
