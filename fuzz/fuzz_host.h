// The machine a fuzz target runs on: a host root holding the sample printer
// (its model description, driver folder and stand-in modules), laid out once
// as a template and copied fresh for every input, with the per-process state
// of the host layer and the settings library put back between inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/types.h"

struct SettingsInstance;

namespace fuzz {

// What the template root holds besides the sample printer.
struct HostSetup {
  const char* model = "sample.zmd";  // testdata/models file installed as the data file
  bool bidiLibrary = false;          // the stand-in bidirectional library in the driver folder
  // The built printer-interface and graphics DLLs (ZELTUI.DLL, ZELTGR.DLL)
  // and the stand-in spool filter in the driver folder, the filter keeping
  // no document bytes at all (the fact zeltflt.sink).
  bool driverDlls = false;
  // The built settings-API DLL (ZELTEXC6.DLL) in the system folder over the
  // stand-in printer-interface DLL and resource DLLs, as the host program's
  // api jobs install them.
  bool settingsApi = false;
  // The stand-in terminal-server library in the driver folder, answering
  // that the machine is a terminal server: every user has a per-user copy
  // of the printer's lists.
  bool terminalServer = false;
};

// Called first in every input: a fresh copy of the template root (made on
// the first call), host faults, impersonation, clock and environment reset,
// the shared lock started again. The process's model image list is kept:
// the data file is the same for every input.
void FreshHost(const HostSetup& setup = {});

// Host path of a Windows path inside the current root.
std::string HostFile(const std::u16string& winPath);
void WriteHostFile(const std::u16string& winPath, std::span<const uint8_t> bytes);
std::vector<uint8_t> ReadHostFile(const std::u16string& winPath);

// The sample printer opened with all access; closed by CloseAll.
HANDLE OpenSample();
void CloseAll();

// An instance of the sample printer as the settings API makes one (the mode
// in the creation flags); none when the printer cannot be opened or the
// creation fails. Destroyed by CloseAll.
SettingsInstance* SampleInstance(uint16_t flags = 0);

// Folder of the project's sources (testdata/ lies in it).
std::string SourceDir();

// Ends the run with a report: an invariant of the code does not hold.
[[noreturn]] void Broken(const char* what);

}  // namespace fuzz
