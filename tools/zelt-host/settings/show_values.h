// The host program's view of the printer-interface DLL's value texts and
// printer-data values: every feature of the sample printer's model with its
// option code and display text in both display units, then the driver and
// file names that set-up records, each value with its type and size.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

struct SettingsInstance;

// Prints the features and their display texts (metric, then inch).
void HostShowValueTexts(SettingsInstance* inst);
// Writes the driver names, the help-file name and the log-file name (with
// its registry defaults) and prints every value written.
int HostWriteDriverValues(SettingsInstance* inst);
// "REG_SZ, 26 bytes: ZELTSETS.ini" and the like.
std::string HostDescribeValue(DWORD type, const uint8_t* data, DWORD size);
// The job on a full instance of the sample printer, opened as set-up opens
// it (with the right to change its printer data): 0, or 1 when it cannot be
// had or a write fails.
int HostShowValues();
