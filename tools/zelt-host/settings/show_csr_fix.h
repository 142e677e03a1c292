// The host program's view of the client-side-rendering fix-up of one INI
// file: a copy of the file stripped as the fix-up strips it.
#pragma once

#include <cstdio>
#include <string>

// Copies file (a Windows path of the host machine) to file + ".csr-fix",
// strips the copy's client-side-rendering sections and prints each section
// kept or dropped with its bytes and whether the copy was rewritten. 0; 1
// when the file cannot be copied or read.
int HostCsrFix(const std::u16string& file, FILE* out);
