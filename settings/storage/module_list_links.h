// The user lists of the settings INI that the feature modules use.
#pragma once

#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
