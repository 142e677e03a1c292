// The resource table of a user-interface resource module: its strings and
// the pictures, icons and cursors every language shares.
#pragma once

#include "platform/resources.h"

// Built on the first call; the strings must live as long as the module.
const ZeltResourceTable* ZeltUiResourceTable(const ZeltStringResource* strings, DWORD count);
