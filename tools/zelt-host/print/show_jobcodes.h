// The host program's job-code round trip: job codes with sample values go
// to the stand-in job-control plug-in and into the sample printer's data,
// and come back from it. Secrets are described, never shown.
#pragma once

#include <cstdio>
#include <string>

// Installs the stand-in plug-in of modulesDir as the sample printer's
// VRKJC64.DLL, sends and saves the codes of mask 14495, prints the
// plug-in's calls and each stored value's type and size, then loads them
// back and prints whether each code came back equal. 0 when every code
// did, 1 otherwise.
int HostShowJobCodes(const std::string& modulesDir, FILE* out);
