// The host program's batch job: an administrator's batch-install INI put in
// place and the sample printer's section applied as set-up applies it.
#pragma once

#include <cstdio>
#include <string>

struct SettingsInstance;

// Copies the host file `file` to the system directory's "ZELT.ini", applies
// the instance's printer section (folder keys, user code, identity values,
// spool directory, package) and prints the keys read and deleted, the items
// set (by name; the network key and the user code only as "set" or
// "removed"), the marks of the batch INI and the registry and printer-data
// values written. 0; 1 when the file cannot be read or put in place.
int HostBatchCommand(SettingsInstance* instance, const std::string& file, FILE* out);
