// The host program's commands of settings API: their rows in the command
// table and the functions that run them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/zelt-host/api/show_api.h"
#include "tools/zelt-host/api/show_api_allcaps.h"
#include "tools/zelt-host/api/show_api_caps.h"
#include "tools/zelt-host/api/show_api_status.h"
#include "tools/zelt-host/api/show_exc.h"
#include "tools/zelt-host/common/command_table.h"
#include "tools/zelt-host/common/host_shared.h"

namespace {

// Must succeed before a session is opened; the commands return 1 when it does not. The message
// goes to standard error, which keeps standard output for the results.
bool InstallSettingsApi() {
  if (HostInstallSettingsApi(HostBuildDir())) return true;
  std::fprintf(stderr, "zelt-host: the settings API DLL or its stand-ins are not built in %s\n", HostBuildDir().c_str());
  return false;
}

// Runs a job whose refusal of its words (exit 2, before it opens anything)
// is its only line: that line becomes the command's misuse message with its
// usage line; any other output goes to standard output as the job wrote it.
template <typename Job>
int WithWordsChecked(const HostCall& c, Job job) {
  // The output is held back in a temporary file, because only the finished job shows whether it
  // was a refusal or a result.
  FILE* out = std::tmpfile();
  // Without a temporary file the job still runs, straight to standard output; a refusal then
  // appears without the usage line.
  if (out == nullptr) return job(stdout);
  const int rc = job(out);
  // The stream was just written, and C requires a reposition before it may be read.
  std::rewind(out);
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
  std::fclose(out);
  const size_t end = text.find('\n');
  // The first newline must also be the last character. "bad id\n" has 7 characters and its newline
  // at 6, so 6 + 1 matches and the line becomes the misuse message. "a\nb\n" has its first newline
  // at 1, and 2 is not 4, so it is printed as it stands. Empty output has no newline and falls
  // through as well.
  if (rc == kHostExitMisuse && end != std::string::npos && end + 1 == text.size())
    return HostMisuse(*c.command, text.substr(0, end));
  // Written by length, so a zero byte in the output does not cut it.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return rc;
}

// api [LEVEL], or api --script FILE: the steps of the file in one session.
int RunApi(const HostCall& c) {
  // Used when no LEVEL is given; a script's session does not take its level from here.
  int level = 16;
  const char* script = nullptr;
  const char* levelWord = nullptr;
  // The word after --script is consumed in the same step, so a file name is not mistaken for
  // LEVEL.
  for (int i = c.first; i < c.argc; ++i) {
    if (std::string(c.argv[i]) == "--script")
      script = c.argv[++i];
    else
      levelWord = c.argv[i];
  }
  // Refused rather than letting one of the two win silently, since the level would have no effect
  // on the script.
  if (script != nullptr && levelWord != nullptr)
    return HostMisuse(*c.command, "a script's session is at level 16: LEVEL and --script do not go together");
  if (levelWord != nullptr) {
    char* end = nullptr;
    const long value = std::strtol(levelWord, &end, 10);
    // Both tests are needed: for an empty word strtol stops at once with end on the terminator,
    // which would pass as a number, while "16x" leaves end on the "x".
    if (!*levelWord || *end) return HostMisuse(*c.command, std::string("LEVEL is a number, not '") + levelWord + "'");
    level = static_cast<int>(value);
  }
  if (script == nullptr) {
    if (!InstallSettingsApi()) return 1;
    return HostShowApi(level, stdout);
  }
  std::ifstream in(script, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<HostApiStep> steps;
  // The whole file is parsed before the DLL is installed and a session opened, so a bad last line
  // means that none of the earlier steps runs. The parser reports into out, and its single refusal
  // line comes back as this command's misuse message.
  const int parsed = WithWordsChecked(c, [&](FILE* out) {
    return HostParseApiScript(text, &steps, out) ? kHostExitOk : kHostExitMisuse;
  });
  if (parsed != kHostExitOk) return parsed;
  if (!InstallSettingsApi()) return 1;
  // The steps go in as one list because they share a session: a later step sees what an earlier
  // one set.
  return HostRunApiSteps(steps, stdout);
}

// Gets one of three devmodes from a session and, with --out, hands its bytes on to be written. The
// mode is checked before the install, so a wrong word is reported even where the DLL is not built.
int RunApiDevmode(const HostCall& c) {
  std::string mode;
  std::string file;
  for (int i = c.first; i < c.argc; ++i) {
    if (std::string(c.argv[i]) == "--out")
      file = c.argv[++i];
    else
      mode = c.argv[i];
  }
  // A missing mode leaves the string empty and is refused by the same test.
  if (mode != "defaults" && mode != "stored" && mode != "current")
    return HostMisuse(*c.command, "the devmode is defaults, stored or current, not '" + mode + "'");
  if (!InstallSettingsApi()) return 1;
  std::vector<uint8_t> devmode;
  // The bytes are collected only when there is a file to write; otherwise null is passed and the
  // vector stays empty.
  const int rc = HostShowApiDevmode(mode.c_str(), stdout, file.empty() ? nullptr : &devmode);
  // Called with or without a file name; it receives the session's rc, and what it returns is the
  // exit code.
  return HostWriteDevmodeFile(file, devmode, rc);
}

// The install comes before the word check here, unlike in RunApi: parsing the ids and asking the
// session are one job, so the words cannot be judged on their own. A missing DLL is therefore
// reported ahead of a bad id.
int RunApiCaps(const HostCall& c) {
  if (!InstallSettingsApi()) return 1;
  // The vector holds pointers into argv, not copies, and is empty when no id was given, which
  // stands for every capability.
  return WithWordsChecked(
      c, [&](FILE* out) { return HostShowApiCaps(std::vector<const char*>(c.argv + c.first, c.argv + c.argc), out); });
}

// Without MODEL the job gets null instead of a name. Its output goes straight to standard output,
// with no refusal turned into a misuse message.
int RunApiAllCaps(const HostCall& c) {
  if (!InstallSettingsApi()) return 1;
  return HostShowApiAllCaps(c.argc > c.first ? c.argv[c.first] : nullptr, stdout);
}

// Works like RunApiCaps, with the check inside the job. The words are passed on in their order,
// which matters because a FIELD=VALUE word belongs to the id before it.
int RunApiStatus(const HostCall& c) {
  if (!InstallSettingsApi()) return 1;
  return WithWordsChecked(
      c, [&](FILE* out) { return HostShowApiStatus(std::vector<const char*>(c.argv + c.first, c.argv + c.argc), out); });
}

// api set ID VALUE... [, ID VALUE...] [--out FILE]: the records in turn
// in one session, then its current devmode into FILE.
int RunApiSet(const HostCall& c) {
  // Keeps everything but --out and its file, in order and with the commas, since these separate
  // the records. "9 3, 15 type=1 switch=1 --out f" leaves the words "9", "3,", "15", "type=1" and
  // "switch=1", with f as the file.
  std::vector<const char*> words;
  const char* outFile = nullptr;
  for (int i = c.first; i < c.argc; ++i) {
    if (std::string(c.argv[i]) == "--out")
      outFile = c.argv[++i];
    else
      words.push_back(c.argv[i]);
  }
  std::vector<HostApiStep> steps;
  // The file name goes to the parser because the runner below receives nothing but the steps; the
  // request to write the devmode has to travel in them. A refusal here ends the command before any
  // record is set.
  const int parsed = WithWordsChecked(c, [&](FILE* out) {
    return HostParseApiSetWords(words, outFile, &steps, out) ? kHostExitOk : kHostExitMisuse;
  });
  if (parsed != kHostExitOk) return parsed;
  if (!InstallSettingsApi()) return 1;
  return HostRunApiSteps(steps, stdout);
}

// exc FILE [LINE ...] [--out FILE]: the lines in one exclusive session,
// the rewritten base text into the --out file.
int RunExc(const HostCall& c) {
  // Each LINE is one argument, so a PJL line with spaces has to be quoted on the command line.
  std::vector<std::string> lines;
  std::string outFile;
  // Starts one past c.first, because that word is FILE and is taken by position; the row below
  // asks for at least one word, so it can be read.
  for (int i = c.first + 1; i < c.argc; ++i) {
    if (std::string(c.argv[i]) == "--out")
      outFile = c.argv[++i];
    else
      lines.push_back(c.argv[i]);
  }
  if (!InstallSettingsApi()) return 1;
  // An empty outFile means that no --out was given.
  return HostShowExc(c.argv[c.first], lines, stdout, outFile);
}

}  // namespace

// Each row ties a command's words to the function that runs it, so the two must change together:
// an option named in .options has to be parsed by that function, as --script is in RunApi. A
// maxWords of -1 goes with the commands that take an open list. The .inputs and .outputs entries
// name file words, by option or by position as in "1". Designated initializers must follow the
// order in which the fields are declared, and a field left out takes its default.
std::vector<HostCommand> HostApiCommands() {
  return {
      {.name = "api",
       .group = "api",
       .arguments = "[LEVEL] | --script FILE",
       .summary = "Open a session of the settings API DLL, or run a script of steps in one",
       .help = R"(Installs the settings API DLL as ZELTEXC6.DLL (and the printer-interface DLL
ZELTUI.DLL it works through), loads it with LoadLibraryW and calls its
ZELTDrv* exports as an application does: the level the model allows, the
levels after ZELTDrvInit with LEVEL (default 16), the session's handle, the
supported status ids, the last error and what ZELTDrvDisable answers.
With --script FILE the steps of FILE run in turn in one session at level 16,
as an outside program sets records and hands the result on; one step a line
(blank lines and lines that begin with # are passed over):
  set ID VALUE [SWITCH]       set a plain record, as "api set" does
  set ID FIELD=VALUE ...      set a record by its field names
  status ID [FIELD=VALUE ...] read a record back
  devmode defaults|stored|current [--out FILE]
                              have the session hand out its devmode
                              (ZELTDrvGetDevmode), written to FILE for
                              `print --devmode FILE`
Each step prints its answer and the last error with its name; the answer
is 1 when a step failed (the others still run), 2 for a line that is no
step. Each api command is a session of its own: what one changes is gone
when it ends.)",
       .example = {"api 16"},
       .maxWords = 1,
       .options = {{"--script", "FILE"}},
       .inputs = {"--script"},
       .run = RunApi},
      {.name = "api devmode",
       .group = "api",
       .arguments = "defaults|stored|current [--out FILE]",
       .summary = "Get a devmode from a settings API session",
       .help = R"(Opens a session at level 16 and has it hand out its devmode with
ZELTDrvGetDevmode flag 1 (the model's defaults), 2 (the printer's stored
settings) or 4 (the current settings re-validated); prints the size, the last
error and the public fields. --out FILE writes the devmode to FILE, for
`print --devmode FILE`.)",
       .example = {"api devmode defaults --out build/api.dm"},
       .minWords = 1,
       .maxWords = 1,
       .options = {{"--out", "FILE"}},
       .outputs = {"--out"},
       .run = RunApiDevmode},
      {.name = "api caps",
       .group = "api",
       .arguments = "[ID ...]",
       .summary = "Ask a settings API session for capabilities",
       .help = R"(Opens a session at level 16 and asks each capability id (all of 1-127,
257-282 and 0x30000 when none is given) with ZELTDrvGetCaps, the count call
and then the fill call. Each line is the id, what the capability answers
("id 17 largest copy count: 999"), then its number, point, list, names or
paper sizes, or "failed" with the last error and its name; a list shows its
count in parentheses. Without ids every capability is asked, each line with
its name.)",
       .example = {"api caps 2 13 17"},
       .maxWords = -1,
       .run = RunApiCaps},
      {.name = "api allcaps",
       .group = "api",
       .arguments = "[MODEL]",
       .summary = "Build and free the all-capabilities record of a session",
       .help = R"(Opens a session at level 16 (with MODEL as the sample printer's model
description for that run), builds the all-capabilities record with
ZELTDrvGetCaps id 0x80000001, prints every gathered field with its offset,
its capability's id and name and its answer, and gives the record back with
id 0x80000002. A record that cannot be built prints "record: none" with the
last error.)",
       .example = {"api allcaps testdata/models/caps_job.zmd"},
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunApiAllCaps},
      {.name = "api status",
       .group = "api",
       .arguments = "[ID ...] [FIELD=VALUE ...]",
       .summary = "Read status records from a settings API session",
       .help = R"(Opens a session at level 16 and reads each status id given (every supported
one when none is) with ZELTDrvGetStatus. Each line is the id and the
record's name, then its fields: a plain record as "status 9 StatusCopies:
version 1, value 1", a record with named fields by its field names (the
FIELD words of "api set"), texts in quotes, passwords only as "set" or
"empty". FIELD=VALUE words after an id are the input of its read, e.g.
"api status 1 path=C:\sets\office.yst". The answer is 1 when a record asked
for cannot be read; without ids every supported record is read and one that
cannot be read now is told on its line.)",
       .example = {"api status 9 15"},
       .maxWords = -1,
       .run = RunApiStatus},
      {.name = "api set",
       .group = "api",
       .arguments = "ID VALUE [SWITCH] | ID FIELD=VALUE ... [, ID ...] [--out FILE]",
       .summary = "Set status records in one settings API session and read them back",
       .help = R"(Sets a status with ZELTDrvSetStatus: a plain record (version 1, VALUE, the
on/off SWITCH when given), or a record by its field names, the others 0
(version=N for another record version, as "api status ID" shows it; a text
field takes the text). Several records, separated by a comma, are set in
turn in the same session ("api set 9 3, 15 type=1 switch=1"). For each it
prints the answer (0 taken, -1 refused), the other statuses the set changed
through the rules, the last error with its name, and the record read back
in the same session.
  --out FILE   after the sets, write the session's current devmode
               (ZELTDrvGetDevmode flag 4) to FILE, for `print --devmode FILE`
The session ends with the command, so a later "api status" reads the
printer's settings again. The answer is 1 when a set was refused.)",
       .example = {"api set 9 3"},
       .minWords = 2,
       .maxWords = -1,
       .options = {{"--out", "FILE"}},
       .outputs = {"--out"},
       .run = RunApiSet},
      {.name = "exc",
       .group = "api",
       .arguments = "FILE [LINE ...] [--out FILE]",
       .summary = "Run an exclusive session on PJL text",
       .help = R"(Opens an exclusive session on the sample printer with ExcGetExclusive, sets
the "@PJL SET" lines of FILE as the base text and applies each LINE in turn
with ExcUpdateCommand in the same session, printing each result with its
name and its change list; then the rewritten base text, the value lists of
every job command, the printer options, the settings INI path and what
ExcGetDriverDevmode answers. The answer is 1 when the base text or a line is
refused (the session goes on with the next line).
  --out FILE   write the rewritten base text (the session's PJL lines, as
               the outside program would send them) to FILE)",
       .example = {"exc testdata/pjl/valid.pjl \"@PJL SET NUP = 4IN1P1\""},
       .minWords = 1,
       .maxWords = -1,
       .options = {{"--out", "FILE"}},
       .inputs = {"1"},
       .outputs = {"--out"},
       .run = RunExc},
  };
}
