// The host's table of loaded modules, shared by the module calls and the
// resource loader.
#pragma once

#include "platform/resources.h"
#include "platform/types.h"

// The resource table of a module (null: the main program), or null when the
// module is unknown or exports none; *known tells the two apart.
const ZeltResourceTable* HostModuleResources(HMODULE module, bool* known);
