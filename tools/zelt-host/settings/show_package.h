// zelt-host package FILE and package --delete FILE: the sample printer's
// settings saved into a setting file with its settings package, and the
// package deleted again, as the settings-file dialog does it.
#pragma once

#include <cstdio>
#include <string>

struct SettingsInstance;

// FILE is a Windows path of the host machine ("C:\data\office.yst"). A save
// prints the package folder, the main file, every member with its name and
// section count and the list file's keys; a delete prints each file that
// went. 0 on success, 1 otherwise.
int HostPackageCommand(SettingsInstance* instance, bool remove, const std::string& file, FILE* out);
