// The host program's commands of printing and jobs: their rows in the command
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
#include "tools/zelt-host/common/command_table.h"
#include "tools/zelt-host/common/host_shared.h"
#include "tools/zelt-host/settings/show_caps.h"
#include "tools/zelt-host/print/job_decode.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/print/show_device.h"
#include "tools/zelt-host/print/show_docevent.h"
#include "tools/zelt-host/print/show_jobcodes.h"

namespace {

int RunDevice(const HostCall& c) {
  HostDeviceOptions options;
  const int parsed = HostMisuseOnStderr(
      c, [&] { return HostParseDeviceOptions(c.argc, c.argv, c.first, &options) ? kHostExitOk : kHostExitMisuse; });
  if (parsed != kHostExitOk) return parsed;
  if (!HostInstallGraphicsDriver(HostBuildDir())) {
    std::fprintf(stderr, "zelt-host: the graphics DLL or the spool filter is not built in %s\n", HostBuildDir().c_str());
    return 1;
  }
  return HostShowDevice(options, stdout);
}

int RunPrint(const HostCall& c) {
  HostPrintOptions options;
  const int parsed = HostMisuseOnStderr(
      c, [&] { return HostParsePrintOptions(c.argc, c.argv, c.first, &options) ? kHostExitOk : kHostExitMisuse; });
  options.modulesDir = HostBuiltModulesDir();
  if (parsed != kHostExitOk) return parsed;
  // The pictures' folder is made before the job runs: a folder that cannot
  // be written stops the print before it starts.
  std::error_code ec;
  if (!options.pngDir.empty() && !std::filesystem::create_directories(options.pngDir, ec) && ec) {
    std::fprintf(stderr, "zelt-host print: cannot write %s: %s\n", options.pngDir.c_str(), ec.message().c_str());
    return 1;
  }
  if (!HostInstallGraphicsDriver(HostBuildDir())) {
    std::fprintf(stderr, "zelt-host: the graphics DLL or the spool filter is not built in %s\n", HostBuildDir().c_str());
    return 1;
  }
  return HostPrintDocument(options, stdout);
}

int RunDecode(const HostCall& c) { return HostDecodeCommand(c.argc, c.argv, c.first, stdout); }

int RunDocevent(const HostCall&) {
  if (!HostInstallInterfaceDll(HostBuildDir()) || !HostInstallTextsModule(HostBuildDir())) {
    std::fprintf(stderr, "zelt-host: the printer-interface DLL or the texts module is not built in %s\n",
                 HostBuildDir().c_str());
    return 1;
  }
  return HostShowDocEvent(stdout);
}

int RunJobcodes(const HostCall&) { return HostShowJobCodes(HostBuiltModulesDir(), stdout); }

}  // namespace

std::vector<HostCommand> HostPrintCommands() {
  return {
      {.name = "print",
       .group = "print",
       .arguments = "[--pages N] [--banding] [--raw] [--text-bitmap] [--name TEXT] [--png DIR] [--model FILE] "
                    "[--account CODE[,OWNER]] [--raw-page FILE] [--reset-landscape N] [--plugin] [--devmode FILE]",
       .summary = "Print the sample document through the graphics DLL and list the job",
       .help = R"(Plays an application printing through the graphics engine: installs the
graphics DLL as ZELTGR.DLL and the stand-in spool filter as ZELTFLT6.DLL,
enables a device state and its surface, starts a spooler job and prints N
pages of the sample document (2 unless --pages; the pages go round four:
a blank frame, a vector drawing, an image page and a text page), then lists
the job file host/jobs/print.zjob of the host root as `decode` does. When
standard error is a terminal and the listing goes to a file or a pipe, a page
counter on standard error shows how far the print is.
  --pages N             pages to print (1 to 999, default 2)
  --banding             draw into a band bitmap; the job gets one image a band
  --raw                 page 1 is the application's own bytes
  --text-bitmap         text as glyph bitmaps instead of device text
  --name TEXT           the document's name (empty: unnamed)
  --png DIR             draw each page of the job as DIR/page-N.png
  --model FILE          print with this model description (the printer's own
                        is put back afterwards), e.g. testdata/models/job_account.zmd
  --account CODE[,OWNER] hand the DLL a user code and owner (escapes 111, 112)
  --raw-page FILE       page 1 is FILE's bytes, sent through PASSTHROUGH
  --reset-landscape N   ResetDC to landscape before page N
  --plugin              install the stand-in job-control plug-in with sample values
  --devmode FILE        print with the devmode in FILE, as an application hands
                        it to CreateDC (one that `sheet document --out` or
                        `api devmode --out` wrote); the job's PJL header shows it)",
       .example = {"print --pages 4 --png build/sample-pages"},
       .options = {{"--pages", "N"}, {"--banding", nullptr}, {"--raw", nullptr}, {"--text-bitmap", nullptr},
                   {"--name", "TEXT"}, {"--png", "DIR"}, {"--model", "FILE"}, {"--account", "CODE[,OWNER]"},
                   {"--raw-page", "FILE"}, {"--reset-landscape", "N"}, {"--plugin", nullptr}, {"--devmode", "FILE"}},
       .inputs = {"--model", "--raw-page", "--devmode"},
       .outputs = {"--png"},
       .run = RunPrint},
      {.name = "decode",
       .group = "print",
       .arguments = "FILE [--png DIR] [--dpi N]",
       .summary = "List a job file's records and display lists, and draw its pages",
       .help = R"(Reads a job file as the spool filter received it (the stand-in filter writes
them under host/jobs/ of the host root) and lists its records with their
offsets (PJL text as lines, control bytes in hex like <1B>, the devmode's
public fields and private header, bytes passed through as "raw N bytes")
and each page's display list command by command. Bad data ends the listing
with its offset and the reason, and the answer is then 2.
  --png DIR   draw each page as the device would into DIR/page-N.png
  --dpi N     the pictures' resolution (default 150))",
       .example = {"print --pages 1", "decode build/host-root/host/jobs/print.zjob --png build/decoded"},
       .minWords = 1,
       .maxWords = 1,
       .options = {{"--png", "DIR"}, {"--dpi", "N"}},
       .inputs = {"1"},
       .outputs = {"--png"},
       .needsRoot = false,
       .run = RunDecode},
      {.name = "device",
       .group = "print",
       .arguments = "[DPI] [--banding] [--mono]",
       .summary = "Enable a device state of the graphics DLL and print what it reported",
       .help = R"(Installs the graphics DLL and the stand-in spool filter for the sample
printer, loads the DLL with LoadLibraryW as GDI does, enables a device state
for an application's devmode (resolution DPI, banding, monochrome) and prints
the DLL's table of entries, the GDIINFO and DEVINFO it reported and the spool
filter a document would bind.)",
       .example = {"device 600 --banding"},
       .maxWords = 1,
       .options = {{"--banding", nullptr}, {"--mono", nullptr}},
       .run = RunDevice},
      {.name = "docevent",
       .group = "print",
       .arguments = "",
       .summary = "Send document events to the printer-interface DLL on a printer DC",
       .help = R"(Installs the printer-interface DLL as ZELTUI.DLL with the texts module
ZELTHPEN.dll beside it, makes a printer DC of the sample printer and calls
DrvDocumentEvent with events 1, 5, 6 and 13 as GDI does; prints each answer,
every escape the DC received and the custom-text table of escape 122.)",
       .example = {"docevent"},
       .run = RunDocevent},
      {.name = "jobcodes",
       .group = "print",
       .arguments = "",
       .summary = "Send job codes through the job-control stand-in and read them back",
       .help = R"(Installs the stand-in job-control plug-in as VRKJC64.DLL, sends job codes of
mask 14495 with sample values, saves them to the printer's data and prints the
plug-in's calls and each value stored (passwords and keys only as
"protected, N bytes"), then loads them back and says whether each came back
equal.)",
       .example = {"jobcodes"},
       .run = RunJobcodes},
  };
}
