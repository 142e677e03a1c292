// The host program's view of the install-state step every printer-interface
// entry runs first: what it brought up to date, and its answer.
#pragma once

#include <cstdio>

struct HostEnsureOptions {
  bool connection = false;      // the sample printer as a connection of "\\SERVER"
  bool terminalServer = false;  // the machine answers as a terminal server
  bool capability = false;      // as the capability queries run it (no connection step)
};

// Parses "--connection", "--terminal-server" and "--capability" from
// argv[first]; false for anything else.
bool HostParseEnsureOptions(int argc, char** argv, int first, HostEnsureOptions* options);
// Runs the entry preamble on the sample printer and prints each INI key and
// section of the common and per-user settings INIs that changed, the files
// that reached the per-user folder, and the answer. 0; 1 when the printer
// cannot be opened.
int HostEnsureCommand(const HostEnsureOptions& options, FILE* out);
