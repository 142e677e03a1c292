// The public field merge the incoming merge runs.
#pragma once

#include "settings/devmode/public_merge.h"
