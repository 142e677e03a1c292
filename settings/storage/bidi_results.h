// Stored results of the device query: the markers and summary byte in
// printer data, the per-printer section of "zeltbidi.ini" for callers that
// cannot write printer data, the test whether a query is needed and the
// restore at instance creation.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

inline constexpr char16_t kBidiIniName[] = u"zeltbidi.ini";

// Makes sure the device answers are in force, querying only when no stored
// answer exists and a query is allowed. 1/0.
int BidiEnsureQueried(SettingsInstance* inst, BOOL queryAllowed);
// Loads the printer's stored settings and moves INI results into printer
// data when it can be written; 1.
int BidiRestoreSavedResults(SettingsInstance* inst);
// The graphics DLL's form of it: the printer's stored settings, then the
// INI section's results unless the instance is a server-client connection
// or the section's flag is off. Nothing is written back to printer data
// and no section is deleted; 1.
int BidiLoadSavedResultsGr(SettingsInstance* inst);

// Printer data "BidiFlag" (4 bytes) and "BidiFunc" (1 byte).
int BidiPrinterFlagIsSet(HANDLE printer, SettingsInstance* inst);
int BidiReadPrinterFlag(HANDLE printer, int32_t* out, SettingsInstance* inst);
int BidiWritePrinterFlag(HANDLE printer, int32_t value, SettingsInstance* inst);
int BidiWritePrinterFunc(HANDLE printer, uint8_t value, SettingsInstance* inst);
// "BidiFlag" can be read and written back unchanged.
int BidiCanWritePrinterFlag(SettingsInstance* inst);

// The printer's section of "zeltbidi.ini".
int BidiLoadIniSection(SettingsInstance* inst);
int BidiSaveIniSection(SettingsInstance* inst);
int BidiDeleteIniSection(SettingsInstance* inst);
int BidiIniHasFlag(SettingsInstance* inst);
// A key of the section read as a number (defaultValue when absent) into
// *out; 0 when the INI path or the section name cannot be had.
int BidiIniReadInt(SettingsInstance* inst, const WCHAR* key, int defaultValue, int* out);
int BidiIniFlagIsSet(SettingsInstance* inst);
int BidiWriteIniFlag(SettingsInstance* inst, BOOL on);
int BidiWriteIniExFlag(SettingsInstance* inst, BOOL on);
int BidiWriteIniFunc(SettingsInstance* inst, uint8_t value);
// Item 722 := the section's "BidiFunc" (default 0); 1.
int BidiReadIniFunc(SettingsInstance* inst);
// 1 for the items a device query writes, the only ones the section's load
// takes.
int BidiIsQueryItem(uint32_t id);
