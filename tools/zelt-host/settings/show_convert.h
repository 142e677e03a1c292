// The host program's view of the spooler's devmode conversion: the body of
// DrvConvertDevMode run on the sample printer as the spooler runs it.
#pragma once

#include <cstdio>
#include <string>

#include "platform/types.h"

struct SettingsInstance;

// Converts the devmode of inputFile (none: the instance's own devmode) in
// the given mode into an output buffer of size bytes whose header is the
// instance's driver devmode header, and prints the result, the last error
// and the needed size; with a converted output also its dmSpecVersion,
// dmSize, dmDriverVersion and dmDriverExtra and the common block's mark,
// version and capability bytes. With outFile the output bytes (the needed
// size) are written there. 0; 1 when a file cannot be read or written or
// does not hold a devmode within its length.
int HostShowConvert(SettingsInstance* instance, DWORD mode, DWORD size, const char* inputFile, const char* outFile,
                    FILE* out);
