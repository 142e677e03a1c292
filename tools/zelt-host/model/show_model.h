// The host program's model check: a model description compiled as the driver
// compiles it, listed, and checked for what the driver passes over in
// silence (refused and lost statements, FileVersion, references that name
// nothing, the image check and whether the image would be cached).
#pragma once

#include <cstdio>
#include <string>

// zelt-host model FILE: writes the listing and the findings to out; 0 when
// the description is clean, 1 when it has errors or cannot be read.
int HostCheckModel(const std::string& hostFile, std::FILE* out);
// The same on standard output.
int HostShowModel(const std::string& hostFile);
