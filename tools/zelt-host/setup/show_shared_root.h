// The host program's view of the shared settings root and the user's lists:
// the root created and secured as set-up does it, then the preset, quality,
// stamp and free-size lists of the printer.
#pragma once

#include <cstdio>

struct SettingsInstance;

// Creates and secures the instance's shared root and prints its path,
// attributes, owner and access-list entries (SID, flags, mask), then each
// list entry (key, name, path). 0; 1 when no root is known.
int HostShowSharedRoot(SettingsInstance* instance, FILE* out);
