// The host program's commands of set-up and installation: their rows in the command
// table and the functions that run them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/spooler.h"
#include "tools/zelt-host/common/command_table.h"
#include "tools/zelt-host/common/host_shared.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/setup/show_batch.h"
#include "tools/zelt-host/setup/show_default_package.h"
#include "tools/zelt-host/setup/show_ensure.h"
#include "tools/zelt-host/setup/show_install.h"
#include "tools/zelt-host/setup/show_setup.h"
#include "tools/zelt-host/setup/show_shared_root.h"

namespace {

// Stops with 1 when the interface DLL is not to be had, before any printer is added.
int RunInstall(const HostCall&) {
  if (!HostNeedInterfaceDll()) return 1;
  return HostShowInstall(stdout);
}

// The word at c.first is there because the "setup" row asks for exactly one. A negative kind marks
// a word that is not 0 to 7 and ends as misuse. This is tested before the DLL is looked for, so a
// wrong KIND is reported as such even where the DLL is missing.
int RunSetup(const HostCall& c) {
  const int kind = HostParseSetupKind(c.argv[c.first]);
  if (kind < 0) return HostMisuse(*c.command, std::string("KIND is 0 to 7, not '") + c.argv[c.first] + "'");
  if (!HostNeedInterfaceDll()) return 1;
  return HostShowSetup(kind, HostDriverFolder() + u"ZELTUI.DLL", stdout);
}

// The parser fills options from the words starting at c.first. When it refuses them the command is
// not run and the misuse code is answered, which keeps a wrong option apart from a failed run.
int RunEnsure(const HostCall& c) {
  HostEnsureOptions options;
  return HostParseEnsureOptions(c.argc, c.argv, c.first, &options) ? HostEnsureCommand(options, stdout) : kHostExitMisuse;
}

// The package path is put together at compile time by joining two adjacent literals, so
// ZELT_SOURCE_DIR has to be defined as a quoted string. The path does not follow the current
// directory unless that macro is itself relative.
int RunDefaultPackage(const HostCall&) {
  return HostWithSampleInstanceForChange([](SettingsInstance* inst) {
    return HostShowDefaultPackage(inst, ZELT_SOURCE_DIR "/testdata/packages", stdout);
  });
}

// The lambda captures file by reference. That holds because its result is what this function
// returns, so it runs while file is still alive. The word at c.first exists because the "batch"
// row asks for exactly one.
int RunBatch(const HostCall& c) {
  const std::string file = c.argv[c.first];
  return HostWithSampleInstanceForChange([&](SettingsInstance* inst) { return HostBatchCommand(inst, file, stdout); });
}

// Runs on an instance opened for change, since the command creates and secures the shared root
// rather than only listing it.
int RunSharedRoot(const HostCall&) {
  return HostWithSampleInstanceForChange([](SettingsInstance* inst) { return HostShowSharedRoot(inst, stdout); });
}

}  // namespace

// Builds the rows anew on each call and returns them by value. The designated initializers must
// keep the order in which HostCommand declares its fields, and a field left out takes its default.
// A row whose function reads argv[first] without a test must set minWords to at least 1, as
// "setup" and "batch" do. The flags listed in the "ensure" row have to agree with what
// HostParseEnsureOptions accepts. The help texts are raw strings: their line breaks and both
// backslashes of "\\SERVER" are printed as they stand.
std::vector<HostCommand> HostSetupCommands() {
  return {
      {.name = "install",
       .group = "setup",
       .arguments = "",
       .summary = "Add a fresh printer of the sample driver and ask its default devmode",
       .help = R"(Adds a fresh printer of the sample driver, sends it PRINTER_EVENT_INITIALIZE
and asks DrvConvertDevMode for the default devmode, first with no room and
then with the size it named; prints the answers, sizes and install marks.)",
       .example = {"install"},
       .run = RunInstall},
      {.name = "setup",
       .group = "setup",
       .arguments = "KIND",
       .summary = "Run one printer set-up of kind 0 to 7 and show what it changed",
       .help = R"(Runs one printer set-up on the sample printer: kind 0 through
DrvConvertDevMode, 1 through PRINTER_EVENT_INITIALIZE, 2 through
PRINTER_EVENT_ADD_CONNECTION, the others through the set-up operation
itself. Prints the answer and what changed: printer-data values, registry
values, INI keys and the files of the shared root.)",
       .example = {"setup 1"},
       .minWords = 1,
       .maxWords = 1,
       .run = RunSetup},
      {.name = "ensure",
       .group = "setup",
       .arguments = "[--connection] [--terminal-server] [--capability]",
       .summary = "Run the install-state step every printer-interface entry runs first",
       .help = R"(Runs the entry preamble on the sample printer, as a connection of "\\SERVER",
on a terminal server, or as a capability query when asked, and prints each
INI key and section that changed, the files copied into the per-user folder
and the answer (0: the entry stops).)",
       .example = {"ensure --connection"},
       .options = {{"--connection", nullptr}, {"--terminal-server", nullptr}, {"--capability", nullptr}},
       .run = RunEnsure},
      {.name = "default-package",
       .group = "setup",
       .arguments = "",
       .summary = "Install the sample model's default settings package as set-up does",
       .help = R"(Places the sample model's default settings package (testdata/packages) in
the driver folder, copies the model's list defaults and job-merge keys and
applies the package as set-up does, then prints the lists and the install
marks written.)",
       .example = {"default-package"},
       .run = RunDefaultPackage},
      {.name = "shared-root",
       .group = "setup",
       .arguments = "",
       .summary = "Create and secure the shared settings root and list its user lists",
       .help = R"(Creates and secures the sample printer's shared settings root as set-up does
and prints its path, attributes, owner and access-list entries, then the
printer's preset, quality-set, stamp and free-size lists.)",
       .example = {"shared-root"},
       .run = RunSharedRoot},
      {.name = "batch",
       .group = "setup",
       .arguments = "FILE",
       .summary = "Apply a batch-install ZELT.ini as set-up does",
       .help = R"(Puts FILE in place as the system directory's batch-install INI "ZELT.ini",
applies the sample printer's section as set-up does and prints the keys read
and deleted, the items set, the marks written and the values written.)",
       .example = {"batch testdata/batch/ZELT.ini"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunBatch},
  };
}
