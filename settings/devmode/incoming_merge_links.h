// The incoming devmode merge, version comparison, conversion rule and region
// defaults that the setting-file loads call.
#pragma once

#include "settings/devmode/devmode_defaults.h"
#include "settings/devmode/devmode_merge.h"
