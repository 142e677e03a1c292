// The host program's commands of settings and storage: their rows in the command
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
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/settings/show_caps.h"
#include "tools/zelt-host/sheets/show_chapters.h"
#include "tools/zelt-host/settings/show_convert.h"
#include "tools/zelt-host/settings/show_csr_fix.h"
#include "tools/zelt-host/settings/show_devcaps.h"
#include "tools/zelt-host/settings/show_finishing.h"
#include "tools/zelt-host/settings/show_package.h"
#include "tools/zelt-host/settings/show_setfiles.h"
#include "tools/zelt-host/settings/show_uimerge.h"
#include "tools/zelt-host/settings/show_values.h"

namespace {

// convert MODE SIZE [DEVMODE-FILE] [--out FILE].
int ConvertCommand(const HostCall& c) {
  // Accepts a whole decimal number that fits a DWORD. strtoul alone would take "-1" and wrap it,
  // and would stop quietly at the first odd character, so the sign and the end pointer are both
  // checked: "4096" passes, while "", "4k" and "0x10" fail. On failure *value is left as it was.
  const auto number = [](const char* text, DWORD* value) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v > 0xFFFFFFul || text[0] == '-') return false;
    *value = static_cast<DWORD>(v);
    return true;
  };
  DWORD mode = 0, size = 0;
  const char* input = nullptr;
  const char* output = nullptr;
  std::vector<const char*> plain;
  // Splits --out and its value from the plain words, so the option may stand anywhere: "1 --out
  // a.dm 4096" still gives MODE 1 and SIZE 4096.
  for (int i = c.first; i < c.argc; ++i) {
    if (std::string(c.argv[i]) == "--out")
      output = c.argv[++i];
    else
      plain.push_back(c.argv[i]);
  }
  // Both words are read without a size check; the command's table row asks for at least two words,
  // and that minimum has to stay in step with these indexes.
  if (!number(plain[0], &mode) || !number(plain[1], &size))
    return HostMisuse(*c.command, "MODE and SIZE are numbers (SIZE in bytes)");
  // Without a third word input stays null, which stands for the printer's own default devmode.
  if (plain.size() > 2) input = plain[2];
  return HostWithSampleInstance(
      [&](SettingsInstance* inst) { return HostShowConvert(inst, mode, size, input, output, stdout); });
}

// Takes its word without a check, as the other handlers with a required argument do: minWords in
// the table row is what promises that it is there.
int RunMerge(const HostCall& c) { return HostShowSampleSettings(c.argv[c.first]); }

// Both arguments are optional but positional, so a tray can be given only after a paper. A missing
// one is passed as null, and the call runs inside HostMisuseOnStderr.
int RunFinishing(const HostCall& c) {
  return HostMisuseOnStderr(c, [&] {
    return HostShowFinishing(c.argc > c.first ? c.argv[c.first] : nullptr,
                             c.argc > c.first + 1 ? c.argv[c.first + 1] : nullptr);
  });
}

// Save and load share one function; the first argument picks the direction, true for writing the
// file.
int RunSave(const HostCall& c) { return HostSettingFileCommand(true, c.argv[c.first]); }
int RunLoad(const HostCall& c) { return HostSettingFileCommand(false, c.argv[c.first]); }
int RunValues(const HostCall&) { return HostShowValues(); }

int RunDevcaps(const HostCall& c) {
  // Tests only that some word follows, not what it says; the table row declares --instance as the
  // sole option. This branch comes before the DLL check because the model's lists are read from a
  // settings instance and need no DLL.
  if (c.argc > c.first) return HostWithSampleInstance([](SettingsInstance* inst) { return HostShowDevCaps(inst, stdout); });
  if (!HostNeedInterfaceDll()) return 1;
  return HostShowDriverCapLists(stdout);
}

int RunCaps(const HostCall& c) {
  // The DLL has to be in place before the capability code tries to load it; without it the command
  // ends with exit code 1. An omitted devmode file is passed on as null, and the capabilities are
  // then asked without a devmode.
  if (!HostNeedInterfaceDll()) return 1;
  return HostShowDriverCaps(c.argc > c.first ? c.argv[c.first] : nullptr, stdout);
}

int RunDevquery(const HostCall& c) {
  // Same precondition as for the capability commands, but here the devmode file is required, so
  // its word is used directly.
  if (!HostNeedInterfaceDll()) return 1;
  return HostShowDevQuery(c.argv[c.first], stdout);
}

int RunUimerge(const HostCall& c) {
  // MEMBERS is null when not given, which leaves the common block of the file's private part as it
  // was read.
  const char* members = c.argc > c.first + 1 ? c.argv[c.first + 1] : nullptr;
  return HostWithSampleInstance([&](SettingsInstance* inst) { return HostShowUiMerge(inst, c.argv[c.first], members, stdout); });
}

// Checks run from cheap to costly: the action word, the path, the file's readability and the
// flags. The sample instance is set up only after all of them pass, so a mistyped argument ends as
// misuse before any settings work starts.
int RunSetfile(const HostCall& c) {
  const std::string action = c.argv[c.first];
  if (action != "load" && action != "save") return HostMisuse(*c.command, "the first word is load or save, not '" + action + "'");
  const bool save = action == "save";
  const char* file = c.argv[c.first + 1];
  std::string path;
  // From here on path is the resolved name used for file access, while file keeps the user's
  // spelling for the messages.
  if (!HostResolveFileArgument(file, &path)) return HostMisuse(*c.command, std::string("'") + file + "' is no path of the host root's machine");
  // Only a load needs an existing file. A save may be about to create it, so testing readability
  // there would refuse every new file name.
  if (!save) {
    std::string why;
    if (!HostCanRead(path, &why)) return HostMisuse(*c.command, "cannot read " + HostShownPath(file, path) + ": " + why);
  }
  // Base 0 lets the prefix choose the number base, so "0x10", "16" and "020" all give 16. An end
  // pointer still at the start means no digits were found, and one short of the terminator means
  // trailing text such as "4z"; both are misuse. Without the argument the flags stay 0, a plain
  // load or save.
  unsigned long flags = 0;
  if (c.argc > c.first + 2) {
    char* end = nullptr;
    flags = std::strtoul(c.argv[c.first + 2], &end, 0);
    if (end == c.argv[c.first + 2] || *end != 0)
      return HostMisuse(*c.command, std::string("FLAGS must be a number, not \"") + c.argv[c.first + 2] + "\"");
  }
  return HostWithSampleInstance([&](SettingsInstance* inst) {
    return HostSetFileUiCommand(inst, save, path, static_cast<uint32_t>(flags), stdout);
  });
}

int RunCmmCheck(const HostCall& c) {
  // The profile check reads the file as the driver sees it: a file of this
  // machine is copied into the host root first.
  const std::string file = c.argv[c.first];
  // A path that already has the Windows form is passed on unchanged; only a path of this machine
  // goes through the copy below.
  std::u16string path = HostToUtf16(file);
  if (!HostIsWindowsPath(file)) {
    std::string host;
    path = u"C:\\cmm-check.icm";
    // With an error code the copy reports a missing or unreadable source here instead of throwing
    // out of the command.
    std::error_code ec;
    // The target name is the same on every run, so an existing copy has to be overwritten;
    // otherwise the second run would fail on the first one's leftover.
    if (HostMapPath(path, host)) std::filesystem::copy_file(file, host, std::filesystem::copy_options::overwrite_existing, ec);
    // After a failed copy the check gets a different name. Keeping the first one could check the
    // profile left there by an earlier run and report on the wrong file.
    if (ec) path = u"C:\\cmm-check-missing.icm";
  }
  return HostCmmCheck(path, stdout);
}

int RunConvert(const HostCall& c) { return ConvertCommand(c); }

// The driver writes beside these files (a package folder, a fixed copy):
// they are named as the driver sees them.
bool NeedsWindowsPath(const HostCall& c, const char* file, int* rc) {
  // On true *rc is untouched and the caller goes on; on false it holds the exit code of the misuse
  // message, which the caller returns as it is.
  if (HostIsWindowsPath(file)) return true;
  *rc = HostMisuse(*c.command, std::string("FILE is a path of the host root's machine such as C:\\data\\office.yst, not '") +
                                   file + "'");
  return false;
}

int RunPackage(const HostCall& c) {
  // One word is the file alone and two are --delete and the file. "--delete C:\office.yst"
  // therefore deletes, while the reverse order fails the next test, because the option is expected
  // first.
  const bool remove = c.argc - c.first == 2;
  if (remove && std::string(c.argv[c.first]) != "--delete") return HostMisuse(*c.command, "unexpected argument");
  // The file is the last word in both forms, so one index serves saving and deleting.
  const std::string file = c.argv[c.argc - 1];
  int rc = 0;
  if (!NeedsWindowsPath(c, file.c_str(), &rc)) return rc;
  // Unlike the other handlers here, this one takes its instance from
  // HostWithSampleInstanceForChange.
  return HostWithSampleInstanceForChange([&](SettingsInstance* inst) { return HostPackageCommand(inst, remove, file, stdout); });
}

// Two tests with different aims: the name must have the Windows form, since the fixed copy is
// written beside it, and the file it maps to must be readable. Each failure ends as misuse before
// HostCsrFix is called.
int RunCsrFix(const HostCall& c) {
  int rc = 0;
  if (!NeedsWindowsPath(c, c.argv[c.first], &rc)) return rc;
  std::string path;
  if (!HostResolveFileArgument(c.argv[c.first], &path))
    return HostMisuse(*c.command, std::string("'") + c.argv[c.first] + "' is no path of the host root's machine");
  std::string why;
  if (!HostCanRead(path, &why))
    return HostMisuse(*c.command, "cannot read " + HostShownPath(c.argv[c.first], path) + ": " + why);
  // Passes the name as typed, not the resolved path, which served only the readability test; the
  // fix-up works with names as the driver sees them.
  return HostCsrFix(HostToUtf16(c.argv[c.first]), stdout);
}

}  // namespace

std::vector<HostCommand> HostSettingsCommands() {
  return {
      {.name = "values",
       .group = "settings",
       .arguments = "",
       .summary = "List every feature's option and display text, and the printer-data values",
       .help = R"(Lists every feature of the sample printer's model with its option code and
display text in metric and inch display, then writes the driver, help-file
and log-file names that printer set-up records and prints each value written
with its type and size.)",
       .example = {"values"},
       .run = RunValues},
      {.name = "save",
       .group = "settings",
       .arguments = "FILE",
       .summary = "Save the sample printer's settings into a setting file",
       .help = R"(Saves the sample printer's settings into the setting file FILE.)",
       .example = {"save build/settings.yst"},
       .minWords = 1,
       .maxWords = 1,
       .outputs = {"1"},
       .run = RunSave},
      {.name = "load",
       .group = "settings",
       .arguments = "FILE",
       .summary = "Load a setting file and print the settings",
       .help = R"(Loads the setting file FILE into the sample printer's settings and prints
them.)",
       .example = {"save build/settings.yst", "load build/settings.yst"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunLoad},
      {.name = "setfile",
       .group = "settings",
       .arguments = "load|save FILE [FLAGS]",
       .summary = "Load or save a setting file as the printer-interface DLL does",
       .help = R"(Loads or saves a setting file the way the printer-interface DLL does (FLAGS
the setting-file flag word, default 0: a plain load or save; 4 a preset,
0x10 a quality set, 0x20 a stamp). A load prints the answer and the
file-load status (0 loaded, 1 made for another printer, 2 unreadable, 3
would change a locked setting), each message box shown and every setting
item that changed.)",
       .example = {"setfile save 'C:\\office.yst'", "setfile load 'C:\\office.yst'"},
       .minWords = 2,
       .maxWords = 3,
       .run = RunSetfile},
      {.name = "merge",
       .group = "settings",
       .arguments = "DEVMODE-FILE",
       .summary = "Merge a devmode file into the default settings",
       .help = R"(Merges the devmode in DEVMODE-FILE into the sample printer's default settings
and prints the settings after the merge.)",
       .example = {"convert 1 4096 --out build/default.dm", "merge build/default.dm"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunMerge},
      {.name = "uimerge",
       .group = "settings",
       .arguments = "FILE [MEMBERS]",
       .summary = "Merge a devmode file as the document sheet does, item by item",
       .help = R"(Merges the devmode in FILE into the sample printer's settings as the
printer-interface DLL's document sheet does (flags 0x2000008), optionally
after writing MEMBERS (64 hex digits) into the common block of its private
part; prints each setting item the merge changed and the common block.)",
       .example = {"convert 1 4096 --out build/default.dm", "uimerge build/default.dm"},
       .minWords = 1,
       .maxWords = 2,
       .inputs = {"1"},
       .run = RunUimerge},
      {.name = "convert",
       .group = "settings",
       .arguments = "MODE SIZE [DEVMODE-FILE] [--out FILE]",
       .summary = "Run the spooler's devmode conversion on the sample printer",
       .help = R"(Runs the body of DrvConvertDevMode as the spooler would: converts
DEVMODE-FILE (default: the printer's own default devmode) in MODE (1 to the
driver's format, 2 to the 3.51 format, 4 the driver default) into a buffer
of SIZE bytes and prints the result, the last error, the needed size and the
converted devmode's sizes. --out writes the converted devmode to FILE.)",
       .example = {"convert 1 4096 --out build/default.dm"},
       .minWords = 2,
       .maxWords = 3,
       .options = {{"--out", "FILE"}},
       .inputs = {"3"},
       .outputs = {"--out"},
       .run = RunConvert},
      {.name = "package",
       .group = "settings",
       .arguments = "[--delete] FILE",
       .summary = "Save the settings with their settings package, or delete both",
       .help = R"(Saves the sample printer's settings into FILE (a Windows path of the host
root's machine) with its settings package, as the settings-file dialog does,
and prints the package folder and its members; --delete deletes the file and
its package again. The host fact time.local fixes the package's names.)",
       .example = {"package 'C:\\office.yst'", "package --delete 'C:\\office.yst'"},
       .minWords = 1,
       .maxWords = 1,
       .options = {{"--delete", nullptr}},
       .run = RunPackage},
      {.name = "csr-fix",
       .group = "settings",
       .arguments = "FILE",
       .summary = "Strip the client-side-rendering sections from a copy of a file",
       .help = R"(Copies FILE (a Windows path of the host root's machine) to FILE.csr-fix,
strips the copy's client-side-rendering sections as the fix-up does and
prints each section kept or dropped.)",
       .example = {"setfile save 'C:\\office.yst'", "csr-fix 'C:\\office.yst'"},
       .minWords = 1,
       .maxWords = 1,
       .run = RunCsrFix},
      {.name = "finishing",
       .group = "settings",
       .arguments = "[PAPER [TRAY]]",
       .summary = "Show which staple and punch types a paper and tray allow",
       .help = R"(Sets the host's own finisher, trays and papers on the sample printer and
shows, for a paper (A4 when not given) and an input tray (auto, tray1 to
tray7, lct, bypass), the condition items of the finishing rules and, for
every staple and punch type, whether it is allowed on a portrait and a
landscape sheet and the feed direction it needs.)",
       .example = {"finishing A4 tray1"},
       .maxWords = 2,
       .run = RunFinishing},
      {.name = "devcaps",
       .group = "settings",
       .arguments = "[--instance]",
       .summary = "Print the capability lists of DrvDeviceCapabilities",
       .help = R"(Installs the printer-interface DLL as ZELTUI.DLL and prints the capability
lists it answers through DrvDeviceCapabilities: bins, papers with their
sizes, the paper extents, the copy limit, the orientation and resolutions.
With --instance the model's lists read from a settings instance, without
the DLL.)",
       .example = {"devcaps"},
       .options = {{"--instance", nullptr}},
       .run = RunDevcaps},
      {.name = "caps",
       .group = "settings",
       .arguments = "[DEVMODE-FILE]",
       .summary = "Ask DrvDeviceCapabilities every capability",
       .help = R"(Asks the printer-interface DLL's DrvDeviceCapabilities every capability 1 to
33 (with the devmode file merged when given) and prints each name and answer
with its list in full.)",
       .example = {"caps"},
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunCaps},
      {.name = "devquery",
       .group = "settings",
       .arguments = "DEVMODE-FILE",
       .summary = "Check a held job's devmode with DevQueryPrintEx",
       .help = R"(Hands the job devmode of the file to the DLL's DevQueryPrintEx as the spooler
checks a held job and prints the answer and the form fields it wrote back.)",
       .example = {"convert 1 4096 --out build/default.dm", "devquery build/default.dm"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunDevquery},
      {.name = "cmm-check",
       .group = "settings",
       .arguments = "FILE",
       .summary = "Run the colour profile check on a file",
       .help = R"(Runs the colour profile check on FILE and prints "passes" or the first
header field that fails.)",
       .example = {"cmm-check testdata/models/sample.zmd"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .exampleExit = 1,
       .run = RunCmmCheck},
  };
}
