// The host program's view of the model's default package at set-up: the
// package and the model-info INI placed in the driver folder, the list
// defaults, job-merge keys and package applied as set-up does, then the
// lists and marks that leaves.
#pragma once

#include <cstdio>
#include <string>

struct SettingsInstance;

// Copies every file of packagesDir (a host folder) into the driver folder
// and runs the set-up's list defaults, install-INI files (the package's
// member files copied into the settings folder), job-merge keys and default
// package on the instance; lists and keys (either may be null) get those steps'
// answers. 1; 0 when the files cannot be placed.
int HostInstallDefaultPackage(SettingsInstance* instance, const std::string& packagesDir, int* lists, int* keys);
// Copies every file of packagesDir (a host folder) into the driver folder,
// runs the set-up's list defaults, job-merge keys and default package on the
// instance and prints the preset and quality lists, the free sizes, the
// stamps, the job-merge keys and the marks. 0; 1 when the files cannot be
// placed.
int HostShowDefaultPackage(SettingsInstance* instance, const std::string& packagesDir, FILE* out);
