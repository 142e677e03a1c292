// The host program's commands of property sheets and dialogs: their rows in the command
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
#include "platform/modules.h"
#include "tools/zelt-host/common/command_table.h"
#include "tools/zelt-host/common/host_shared.h"
#include "tools/zelt-host/common/model_swap.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/setup/show_default_package.h"
#include "tools/zelt-host/settings/show_caps.h"
#include "tools/zelt-host/sheets/show_chapters.h"
#include "tools/zelt-host/sheets/show_controls.h"
#include "tools/zelt-host/sheets/show_device_config.h"
#include "tools/zelt-host/sheets/show_dialog.h"
#include "tools/zelt-host/sheets/show_driver_sheet.h"
#include "tools/zelt-host/sheets/show_picture.h"
#include "tools/zelt-host/sheets/show_presets.h"
#include "tools/zelt-host/sheets/show_preview.h"
#include "tools/zelt-host/sheets/show_sheet.h"
#include "tools/zelt-host/sheets/show_summary.h"

namespace {

// dialog ID [--script FILE] [--png OUT.png], or
// dialog --sheet ID,ID,... [--script FILE] [--png DIR].
int HostDialogCommand(const HostCall& c) {
  const int argc = c.argc;
  char** argv = c.argv;
  // The two forms place their words differently: with --sheet the id list is argv[3] and options
  // begin at 4, without it the id is argv[2] and options begin at 3. argv[2] is read without a
  // count here, because RunDialog has already refused a call that has no words.
  const bool sheet = std::string(argv[2]) == "--sheet";
  std::vector<int> ids;
  long id = 0;
  if (sheet) {
    std::string list = argv[3];
    // The test is <= so that an empty item at the very end is still visited. For "4001," the first
    // round ends with at = 5, which equals the size, and the next round finds an empty item and
    // refuses the list. Without a trailing comma, at ends at size + 1 and the loop stops.
    for (size_t at = 0; at <= list.size();) {
      size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      std::string item = list.substr(at, comma - at);
      char* end = nullptr;
      const long v = std::strtol(item.c_str(), &end, 10);
      // strtol stops at the first character it cannot use, so "40x" leaves end on the x and is
      // refused. An empty item needs its own test: strtol gives 0 for it with end already on the
      // terminator, which would pass for a valid id 0.
      if (item.empty() || *end) return HostMisuse(*c.command, "--sheet takes template ids separated by commas, not '" + list + "'");
      ids.push_back(static_cast<int>(v));
      at = comma + 1;
    }
  } else {
    char* end = nullptr;
    id = std::strtol(argv[2], &end, 10);
    // Same two tests as for a list item: an empty word and a word with anything left after the
    // number are both refused.
    if (!*argv[2] || *end) return HostMisuse(*c.command, std::string("ID is a template id, not '") + argv[2] + "'");
  }
  std::string script;
  std::string png;
  for (int i = sheet ? 4 : 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--png") {
      // Stepping the index takes the option's value together with its name, so the value does not
      // come round again as an unexpected argument.
      png = argv[++i];
    } else if (arg == "--script") {
      std::ifstream in(argv[++i], std::ios::binary);
      script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      return HostMisuse(*c.command, "unexpected argument '" + arg + "'");
    }
  }
  // Both forms load their templates from the same resource module in the driver folder. What png
  // means depends on the form: a folder that receives a picture per page for a sheet, a single
  // picture file for one dialog.
  if (sheet) return HostShowSheet(ids, HostDriverFolder() + u"ZELTRSUS.DLL", script, png, stdout);
  return HostShowDialog(static_cast<int>(id), HostDriverFolder() + u"ZELTRSUS.DLL", script, png, stdout);
}

// sheet document|device [--script FILE] [--png DIR] [--model FILE].
int DriverSheetCommand(const HostCall& c) {
  const int argc = c.argc;
  char** argv = c.argv;
  const std::string kind = argv[2];
  // Checked before anything is installed or swapped, so a misspelt kind leaves the host root as it
  // was. From here on, kind == "device" is enough to tell the two sheets apart.
  if (kind != "document" && kind != "device") return HostMisuse(*c.command, "the sheet is document or device, not '" + kind + "'");
  std::string script;
  std::string png;
  std::string model;
  std::string outFile;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--png") {
      png = argv[++i];
    } else if (arg == "--model") {
      model = argv[++i];
    } else if (arg == "--out") {
      outFile = argv[++i];
    } else if (arg == "--script") {
      std::ifstream in(argv[++i], std::ios::binary);
      script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // The sheet runs the driver's own code, so the interface DLL and the job-control module have to
  // be in the driver folder before HostShowDriverSheet is called. If either cannot be installed,
  // the command ends with 1 and no sheet is shown.
  if (!HostInstallInterfaceDll(HostBuildDir())) {
    std::fprintf(stderr, "zelt-host: the printer-interface DLL is not built in %s\n", HostBuildDir().c_str());
    return 1;
  }
  // The job-control stand-in records what the authentication pages hand it.
  if (!HostInstallModule(HostBuiltModulesDir() + "/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL")) {
    std::fprintf(stderr, "zelt-host: the job-control stand-in is not built in %s\n", HostBuiltModulesDir().c_str());
    return 1;
  }
  // The sample printer's own model is back however the sheet ends.
  ModelSwap swap(model);
  // swap has to stay a local of the whole function: its lifetime keeps the chosen model in place
  // for the sheet and for the device configuration printed after it. Moving it into a narrower
  // block would put the printer's model back too early.
  if (!swap.ok()) {
    std::fprintf(stderr, "zelt-host: the model description %s cannot be put in place\n", model.c_str());
    return 1;
  }
  // Only the document sheet has an output devmode to write, so --out with device is refused before
  // the sheet opens. The return still passes through swap's destructor, so the model is restored
  // on this path too.
  if (!outFile.empty() && kind == "device") return HostMisuse(*c.command, "--out takes the document sheet's devmode");
  std::vector<uint8_t> devmode;
  // The devmode is collected whether or not --out was given.
  const int shown = HostShowDriverSheet(kind == "device", script, png, stdout, &devmode);
  // HostWriteDevmodeFile gets the sheet's own answer along with the devmode, and what it returns
  // becomes the command's answer. It is called without --out as well, with outFile left empty.
  const int rc = HostWriteDevmodeFile(outFile, devmode, shown);
  // What the device sheet left on the device configuration and font pages.
  if (kind == "device") HostWithSampleInstance([](SettingsInstance* inst) { return HostShowDeviceConfig(inst, stdout); });
  // The result of listing the device configuration is dropped on purpose of the answer: rc still
  // speaks for the sheet and its devmode file.
  return rc;
}

int RunPicture(const HostCall& c) {
  // A word of digits is a bitmap id; any other names a bitmap file.
  const std::string source = c.argv[c.first];
  // One character that is not a digit makes the word a file name: "6001" is an id, "a.bmp" a file.
  // A file whose name is all digits can still be reached as "./6001", since the dot and slash
  // count as non-digits.
  if (source.find_first_not_of("0123456789") != std::string::npos) {
    std::string path;
    // why serves as both the state and the message: while it is empty nothing has failed. The read
    // test therefore runs only for a path that was resolved, and it has to leave its reason in
    // why, as its return value is not looked at.
    std::string why;
    if (!HostResolveFileArgument(source, &path)) why = "no path of the host root's machine";
    if (why.empty()) HostCanRead(path, &why);
    if (!why.empty())
      return HostMisuse(*c.command, "cannot read " + HostShownPath(source, path) + ": " + why +
                                        " (ID is a bitmap id such as 6001)");
  }
  // The source goes on as it was typed; the resolved path served just the check and the message
  // above. The second word is the PNG to write.
  return HostWithSampleInstance(
      [&](SettingsInstance* inst) { return HostShowInstancePicture(inst, c.argv[c.first], c.argv[c.first + 1], stdout); });
}

// Turns the words into the preview's settings in one pass, so the options may stand before or
// after OUT.png. In "--watermark DRAFT out.png" the first round takes both the option and DRAFT,
// and the second finds out.png, which matches no option and becomes the output.
int RunPreview(const HostCall& c) {
  std::string text;
  bool guard = false;
  std::string png;
  for (int i = c.first; i < c.argc; ++i) {
    const std::string arg = c.argv[i];
    if (arg == "--watermark") {
      // Without the extra step the watermark text would come round as a word of its own and be
      // taken for the output file.
      text = c.argv[++i];
    } else if (arg == "--copyguard") {
      guard = true;
    } else {
      png = arg;
    }
  }
  return HostWithSampleInstance([&](SettingsInstance* inst) { return HostShowPreview(inst, text, guard, png, stdout); });
}

// The command's row sets no minimum of words, since the --sheet form has no plain ID word. The
// count is therefore made here, before HostDialogCommand reads its first word.
int RunDialog(const HostCall& c) {
  if (c.argc <= c.first) return HostMisuse(*c.command, "missing argument ID or --sheet ID,ID,...");
  return HostDialogCommand(c);
}

int RunSheet(const HostCall& c) { return DriverSheetCommand(c); }

int RunControls(const HostCall& c) {
  char* end = nullptr;
  const char* text = c.argv[c.first];
  const unsigned long page = std::strtoul(text, &end, 10);
  // The range keeps the later cast to uint16_t from changing the number: 65537 would otherwise
  // become page 1. A minus sign is caught here as well, because strtoul turns "-1" into its
  // largest value, which is above 0xFFFF.
  if (!*text || *end || page == 0 || page > 0xFFFF) return HostMisuse(*c.command, "PAGE is a page id such as 1001");
  return HostMisuseOnStderr(c, [&] {
    return HostWithSampleInstance(
        [&](SettingsInstance* inst) { return HostShowControls(inst, static_cast<uint16_t>(page), stdout); });
  });
}

int RunSummary(const HostCall& c) {
  char* end = nullptr;
  const char* text = c.argv[c.first];
  const unsigned long id = std::strtoul(text, &end, 10);
  // The accepted ids are spelt out again in the message below and in the arguments and help of the
  // summary row, so a new list control has to be added in all of these places. The ids also fit
  // the uint16_t cast that follows.
  if (!*text || *end != 0 || (id != 2248 && id != 2148 && id != 3086))
    return HostMisuse(*c.command, std::string("ID is 2248, 2148 or 3086, not '") + text + "'");
  return HostWithSampleInstance([&](SettingsInstance* inst) { return HostShowSummary(inst, static_cast<uint16_t>(id), stdout); });
}

// Sorts the call by its number of words: none passes an empty action and argument, one is refused,
// two are an action and what it works on. "presets up 2" gives "up" and "2".
int RunPresets(const HostCall& c) {
  const int words = c.argc - c.first;
  // This comes before the action's name is checked, so a single unknown word is also answered with
  // the request for a NAME or N.
  if (words == 1) return HostMisuse(*c.command, std::string("'") + c.argv[c.first] + "' needs its NAME or N");
  const std::string action = words == 2 ? c.argv[c.first] : "";
  const std::string argument = words == 2 ? c.argv[c.first + 1] : "";
  if (words == 2 && action != "save" && action != "delete" && action != "up" && action != "down")
    return HostMisuse(*c.command, "the action is save, delete, up or down, not '" + action + "'");
  return HostMisuseOnStderr(c, [&] {
    // Saving, deleting and moving alter the preset list, so this command takes the instance
    // through the ForChange variant, unlike the other commands here, which use
    // HostWithSampleInstance.
    return HostWithSampleInstanceForChange([&](SettingsInstance* inst) {
      // Placed before the action, on listing runs too, so that an action on a fresh root meets the
      // default package's presets.
      if (!HostEnsureDefaultPackage(inst, ZELT_SOURCE_DIR "/testdata/packages")) {
        std::fprintf(stderr, "zelt-host: the sample printer's default package cannot be placed\n");
      }
      // The argument stays text, because it is a name for save and an entry number for the others;
      // N is not parsed or range-checked in this function.
      return HostRunPresetAction(inst, action, argument, stdout);
    });
  });
}

// LIST is the first word and is handed on unparsed; the loop starts one word later, so LIST cannot
// be mistaken for KIND. "1,5,10-20 3 --max 30" gives kind 3 and max 30, and KIND may also follow
// --max.
int RunChapters(const HostCall& c) {
  unsigned long kind = 0;
  // -1 stands for no --max given. The check below refuses negative numbers, so a user cannot type
  // this value and the two cases stay apart.
  long max = -1;
  for (int i = c.first + 1; i < c.argc; ++i) {
    char* end = nullptr;
    if (std::string(c.argv[i]) == "--max") {
      max = std::strtol(c.argv[++i], &end, 10);
      if (*end != 0 || max < 0 || max > 0xFFFF) return HostMisuse(*c.command, "--max takes a number from 0 to 65535");
    } else {
      kind = std::strtoul(c.argv[i], &end, 10);
      // The number is unsigned, so a typed "-1" wraps to a huge value and fails the same upper
      // limit.
      if (*end != 0 || kind > 3) return HostMisuse(*c.command, "KIND is 0 to 3");
    }
  }
  return HostWithSampleInstance([&](SettingsInstance* inst) {
    return HostShowChapterList(inst, HostToUtf16(c.argv[c.first]), static_cast<uint32_t>(kind), max, stdout);
  });
}

}  // namespace

// Ties each command's name, help and word limits to the function that runs it. The functions lean
// on their rows: RunPicture reads two words without counting them, matching its minWords of 2. An
// option added to a row also needs a branch in that function's loop, and the other way round.
std::vector<HostCommand> HostSheetCommands() {
  // Designated initializers must follow the order in which HostCommand declares its fields, and a
  // field left out keeps its default. An entry of outputs is either an option's name or a word's
  // position counted from one: OUT.png is "2" for picture, after the source, and "1" for preview.
  return {
      {.name = "sheet",
       .group = "sheets",
       .arguments = "document|device [--script FILE] [--png DIR] [--model FILE] [--out FILE]",
       .summary = "Run the driver's document or device property sheet",
       .help = R"(Runs ZELTUI.DLL's DrvDocumentPropertySheets or DrvDevicePropertySheets on the
sample printer through the common property-sheet service, under a script (the
steps are in docs/sheet-scripts.md; a sheet the script leaves up gets OK). It
prints the service's calls, each page as it was first shown (its hidden and
disabled controls, the controls whose text is cut off and the lists that
offer nothing or a blank row), the result and, for the document sheet, the
fields of the output devmode, then what the driver changed after each script
line and the job-control calls.
  --script FILE   the steps to run on the sheet
  --png DIR       pictures of every page, each shown in turn: DIR/page-N.png
                  as the sheet first comes up, before the script runs, and
                  with a script DIR/page-N-after-script.png once it is done
  --model FILE    run with this model description (the printer's own is put
                  back afterwards), e.g. testdata/models/sheet_states.zmd
  --out FILE      write the document sheet's output devmode to FILE, for
                  `print --devmode FILE`: choose in the sheet, then print)",
       .example = {"sheet document --png build/sheet-document"},
       .minWords = 1,
       .maxWords = 1,
       .options = {{"--script", "FILE"}, {"--png", "DIR"}, {"--model", "FILE"}, {"--out", "FILE"}},
       .inputs = {"--script", "--model"},
       .outputs = {"--png", "--out"},
       .run = RunSheet},
      {.name = "dialog",
       .group = "sheets",
       .arguments = "ID [--script FILE] [--png OUT.png] | --sheet ID,ID,... [--script FILE] [--png DIR]",
       .summary = "Show a dialog template of the resource module, or several as a sheet",
       .help = R"(Shows dialog template ID of the sample printer's user-interface resource
module (4001 the setting files, 4006 the status window) with a plain
procedure, runs the script, writes the dialog's picture and prints the
result and each control's id, class, text, state and the script errors (the
answer is then 2). With --sheet the templates are the pages of a property
sheet through the common property-sheet service, each page saved as
DIR/page-ID.png when it is shown. The script steps are in
docs/sheet-scripts.md.)",
       .example = {"dialog 4001 --png build/dialog-4001.png"},
       .maxWords = 1,
       .options = {{"--sheet", "ID,ID,..."}, {"--script", "FILE"}, {"--png", "OUT"}},
       .inputs = {"--script"},
       .outputs = {"--png"},
       .run = RunDialog},
      {.name = "controls",
       .group = "sheets",
       .arguments = "PAGE",
       .summary = "List each control of a sheet page with its setting and state",
       .help = R"(Binds the sample printer's settings instance to its pages as the first page
of a property sheet does and lists each control of page PAGE (a dialog id
such as 1001): id, kind, keyword, setting item and option code, whether the
model gives it a feature, its flags and its hidden, disabled and locked
state. A page the table does not hold is refused.)",
       .example = {"controls 1001"},
       .minWords = 1,
       .maxWords = 1,
       .run = RunControls},
      {.name = "summary",
       .group = "sheets",
       .arguments = "2248|2148|3086",
       .summary = "Build the settings summary of a list control",
       .help = R"(Builds the settings summary of that list control (the status list of page
1020, the preset list of page 1007 or the version list of page 4027) for the
sample printer's current settings into a headless edit control, prints the
text and how many entries each of the summary's condition tables left out.)",
       .example = {"summary 2248"},
       .minWords = 1,
       .maxWords = 1,
       .run = RunSummary},
      {.name = "presets",
       .group = "sheets",
       .arguments = "[save NAME | delete N | up N | down N]",
       .summary = "Print the preset list after one action of the presets row",
       .help = R"(Prints the sample printer's preset list (index, key, name, comment, setting
file, "read-only") after one action: save stores the current settings under
NAME, delete removes entry N, up and down move entry N; entry 0, the driver's
defaults, never moves, is never deleted and is never saved over. A refusal
prints the message shown and the answer is 1. The watermark list follows.
The first run sets up the sample model's default package (testdata/packages).)",
       .example = {"presets save Mine", "presets up 2"},
       .maxWords = 2,
       .run = RunPresets},
      {.name = "chapters",
       .group = "sheets",
       .arguments = "LIST [KIND] [--max N]",
       .summary = "Parse a chapter page list as the chapter dialog does",
       .help = R"(Parses a page list such as 1,5,10-20 with the sample printer's chapter
maximum (or N) and prints the maximum and the sorted pages, for kind 3 the
range entries, or the message id that refuses the list (10073, 10065, 12049).
KIND is 0 to 3.)",
       .example = {"chapters 1,5,10-20 --max 30"},
       .minWords = 1,
       .maxWords = 2,
       .options = {{"--max", "N"}},
       .run = RunChapters},
      {.name = "picture",
       .group = "sheets",
       .arguments = "ID|FILE.bmp OUT.png",
       .summary = "Draw a bitmap of the resource modules (or a .bmp file) as a PNG",
       .help = R"(Loads bitmap ID as the printer-interface DLL does, from the bitmap resource
module ZELTCSXX.DLL or the user-interface module, whichever the id's range
names (6001 a printer, 6100 a sheet, 7001 to 7004 check boxes), or a bitmap
file through CreateDIBitmap, draws it under a caption line and writes
OUT.png; prints its width, height, bits per pixel and colour-table size.)",
       .example = {"picture 6001 build/picture-6001.png"},
       .minWords = 2,
       .maxWords = 2,
       .outputs = {"2"},
       .run = RunPicture},
      {.name = "preview",
       .group = "sheets",
       .arguments = "[--watermark TEXT] [--copyguard] OUT.png",
       .summary = "Draw the basic page's page preview with a watermark or copy guard",
       .help = R"(Draws the page preview (picture 2039 of the basic page 1002) for the sample
printer's settings: the page picture, then with --watermark a text watermark
of TEXT and with --copyguard the copy-guard preview, and writes the 150 x 200
picture to OUT.png.)",
       .example = {"preview --watermark DRAFT build/preview.png"},
       .minWords = 1,
       .maxWords = 1,
       .options = {{"--watermark", "TEXT"}, {"--copyguard", nullptr}},
       .outputs = {"1"},
       .run = RunPreview},
  };
}
