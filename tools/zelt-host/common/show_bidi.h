// The host program's device query: a full query of the sample printer
// against the stand-in bidirectional library, with the printer-level items
// it changed and where the results were stored.
#pragma once

struct SettingsInstance;

// Runs the query on a copy of the instance's settings and prints what it
// changed on stdout. 0 after a successful query, 1 otherwise.
int HostShowDeviceQuery(SettingsInstance* instance);
