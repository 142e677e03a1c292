// The host program's view of the printer-interface DLL's devmode merge: a
// devmode file, optionally with a request in its common block, merged into
// the sample printer's settings as the document sheet merges it, and every
// item the merge changed.
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

struct SettingsInstance;

// Reads the devmode file, writes the 64 hex digits of members (when not
// null) as the 32 member bytes of its common block with the valid mark in
// byte 1, merges it with the document sheet's flags (0x2000008) and prints
// each changed item (name, old and new value), then the block's member and
// capability bytes of the merged settings. 0; 1 when the file cannot be
// read, has no private part to hold the block, or the merge fails; 2 for
// members that are not 64 hex digits.
int HostShowUiMerge(SettingsInstance* instance, const std::string& hostFile, const char* members, FILE* out);

// Prints each item whose value differs between before (a copy of the
// settings buffer) and the instance's buffer now, with its old and new
// value, then the count; answers the count.
int HostPrintChangedItems(SettingsInstance* instance, std::vector<uint8_t>& before, FILE* out);
