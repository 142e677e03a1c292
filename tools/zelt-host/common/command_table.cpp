/*
 * Turns a command line into the run of one table row and prints the help from the same rows.
 * HostDispatch answers help words first, then finds the row with the longest matching name, checks
 * options and plain words against it, resolves the file arguments, calls prepare if the row needs
 * it and runs the row's function. Misuse found by these checks returns before prepare is called.
 * PNG files at the output arguments are listed before and after the run, so that new or rewritten
 * ones can be named.
 */
#include "tools/zelt-host/common/command_table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/host.h"

// The order here is the order of the sections in the overview and the Markdown reference. A row's
// group must equal one of these ids, or both leave the row out.
const std::vector<HostCommandGroup>& HostCommandGroups() {
  static const std::vector<HostCommandGroup> groups = {
      {"print", "Printing and jobs"},
      {"sheets", "Property sheets and dialogs"},
      {"api", "Settings API"},
      {"settings", "Settings and storage"},
      {"setup", "Set-up and installation"},
      {"model", "Model descriptions"},
  };
  return groups;
}

namespace {

// The words of a command's name ("api devmode" is two).
std::vector<std::string> NameWords(const char* name) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = name;; ++p) {
    // The terminating null is treated like a space, so the last word is stored before the loop
    // ends. Empty words are dropped, so repeated spaces do no harm.
    if (*p == ' ' || *p == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == 0) break;
    } else {
      word.push_back(*p);
    }
  }
  return words;
}

// Matches the whole argument, so a value must be a separate word: "--pages 2" finds the option
// "--pages", while "--pages=2" is looked up as a name of its own. The pointer returned points into
// the row's own options.
const HostOption* FindOption(const HostCommand& command, std::string_view name) {
  for (const HostOption& option : command.options)
    if (name == option.name) return &option;
  return nullptr;
}

bool IsHelpWord(std::string_view word) { return word == "--help" || word == "-h"; }

// Compares the text, not the pointers. The key is an option's name or the position of a plain word
// written as a number, such as "1".
bool Listed(const std::vector<const char*>& list, const std::string& key) {
  for (const char* entry : list)
    if (key == entry) return true;
  return false;
}

// The required words of the usage (those outside brackets, before any
// alternative form), for the message of a missing one.
std::vector<std::string> RequiredWords(const HostCommand& command) {
  // For "ID VALUE [SWITCH]" this gives ID and VALUE. In "[--pages N]" the space falls inside the
  // brackets, so N starts out as bracketed and is dropped too. "[LEVEL] | --script FILE" gives
  // nothing, since reading stops at the bar.
  std::vector<std::string> words;
  int depth = 0;
  std::string word;
  bool bracketed = false;  // some of the word stands inside [ ]
  for (const char* p = command.arguments;; ++p) {
    const char c = *p;
    if (c == '[') ++depth;
    if (c == ' ' || c == 0) {
      // Only a bar standing alone as a word and outside brackets starts an alternative form. The
      // bar in "document|device" is part of one required word.
      if (word == "|" && depth == 0) break;
      if (!word.empty() && !bracketed && word[0] != '-' && word != "...") words.push_back(word);
      word.clear();
      // The next word starts inside brackets if they are still open at this space.
      bracketed = depth > 0;
    } else {
      word.push_back(c);
      if (depth > 0) bracketed = true;
    }
    // The depth falls only after the character is handled, so the closing bracket itself still
    // counts as inside.
    if (c == ']') --depth;
    if (c == 0) break;
  }
  return words;
}

// Text blocks of the help are written with their own line breaks; each
// line is printed with an indent.
void PrintIndented(const char* text, const char* indent, FILE* out) {
  // A line break at the very end of the text adds no blank line, because the loop then stands at
  // the terminating null. Blank lines within the text are printed without the indent.
  const char* line = text;
  while (*line) {
    const char* end = std::strchr(line, '\n');
    const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
    if (length == 0)
      std::fputc('\n', out);
    else
      std::fprintf(out, "%s%.*s\n", indent, static_cast<int>(length), line);
    if (!end) break;
    line = end + 1;
  }
}

// The help as Markdown: its indented lines (the options) as a code block.
void PrintMarkdownHelp(const char* text, FILE* out) {
  // Rows that begin with two spaces get two more, which makes the four Markdown needs for a code
  // block. A blank line is put out at each change between plain and indented rows, as Markdown
  // would otherwise join an indented row to the paragraph above it.
  bool inBlock = false;
  const char* line = text;
  while (*line) {
    const char* end = std::strchr(line, '\n');
    const std::string_view row(line, end ? static_cast<size_t>(end - line) : std::strlen(line));
    const bool indented = row.size() > 2 && row.compare(0, 2, "  ") == 0;
    if (indented != inBlock) std::fputc('\n', out);
    inBlock = indented;
    std::fprintf(out, "%s%.*s\n", indented ? "  " : "", static_cast<int>(row.size()), row.data());
    if (!end) break;
    line = end + 1;
  }
}

// The pictures an output argument names (a PNG file, or the PNG files of a
// folder), each with when it was last written.
struct Picture {
  std::string shown;  // as the person named it
  std::filesystem::file_time_type written;
};

// Answers an empty list for a path that does not exist or is a file of another kind, so it can be
// asked about an output before the command has made it. A folder is not searched below its first
// level, and the extension must be ".png" in lower case.
std::vector<Picture> PicturesAt(const std::string& shown, const std::string& path) {
  std::vector<Picture> pictures;
  std::error_code ec;
  auto isPng = [](const std::filesystem::path& p) { return p.extension() == ".png"; };
  if (std::filesystem::is_directory(path, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
      if (!entry.is_regular_file(ec) || !isPng(entry.path())) continue;
      const std::string name = entry.path().filename().string();
      // The name is built from the path as typed, with a slash only where one is lacking:
      // "build/pages" and "build/pages/" both give "build/pages/page-1.png".
      pictures.push_back({shown + (shown.empty() || shown.back() == '/' ? "" : "/") + name,
                          std::filesystem::last_write_time(entry.path(), ec)});
    }
  } else if (isPng(path) && std::filesystem::is_regular_file(path, ec)) {
    pictures.push_back({shown, std::filesystem::last_write_time(path, ec)});
  }
  // Folder entries come in no set order; sorting keeps the printed list the same from run to run.
  std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) {
    // page-2 before page-10
    if (a.shown.size() != b.shown.size()) return a.shown.size() < b.shown.size();
    return a.shown < b.shown;
  });
  return pictures;
}

}  // namespace

// The longest name wins whatever the order of the table: for "api set 9 3" both "api" and "api
// set" match, and the second is kept with a count of 2. When nothing matches, the count is 0.
const HostCommand* HostFindCommand(int argc, char** argv, int first, int* nameWords) {
  const HostCommand* best = nullptr;
  size_t bestWords = 0;
  for (const HostCommand& command : HostCommands()) {
    const std::vector<std::string> words = NameWords(command.name);
    // Skips names that are no longer than the best so far, and those with more words than the line
    // has left, which keeps argv[first + i] below within argc.
    if (words.size() <= bestWords || first + static_cast<int>(words.size()) > argc) continue;
    bool match = true;
    for (size_t i = 0; i < words.size() && match; ++i) match = words[i] == argv[first + i];
    if (match) {
      best = &command;
      bestWords = words.size();
    }
  }
  if (nameWords) *nameWords = static_cast<int>(bestWords);
  return best;
}

bool HostIsWindowsPath(const std::string& path) {
  // A drive letter needs the colon and a slash after it, so "C:" and "a:b" stay paths of this
  // machine. The cast is needed because isalpha is undefined for negative char values.
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      (path[2] == '\\' || path[2] == '/'))
    return true;
  // Two backslashes alone are not enough; at least one more character must follow.
  return path.size() >= 3 && path[0] == '\\' && path[1] == '\\';
}

// A path that is not a Windows path passes through unchanged, still relative to the current folder
// if it was typed so. Whether the file exists is not looked at here.
bool HostResolveFileArgument(const std::string& argument, std::string* hostPath) {
  if (!HostIsWindowsPath(argument)) {
    *hostPath = argument;
    return true;
  }
  return HostMapPath(HostToUtf16(argument), *hostPath);
}

bool HostCanRead(const std::string& path, std::string* why) {
  std::error_code ec;
  // Folders are ruled out first, because fopen can open a folder for reading on Linux and the
  // fault would show only at the first read.
  if (std::filesystem::is_directory(path, ec)) {
    *why = std::strerror(EISDIR);
    return false;
  }
  // Cleared so that an older error is not reported as the reason; if fopen fails without setting
  // errno, the message falls back to "No such file or directory".
  errno = 0;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *why = std::strerror(errno != 0 ? errno : ENOENT);
    return false;
  }
  std::fclose(file);
  return true;
}

std::string HostShownPath(const std::string& argument, const std::string& hostPath) {
  if (!HostIsWindowsPath(argument) || hostPath.empty() || hostPath == argument) return argument;
  return argument + " (mapped to " + hostPath + ")";
}

// The row's arguments may be an empty string, which leaves no trailing space, but not null, since
// the first character is read.
std::string HostUsageLine(const HostCommand& command) {
  std::string line = std::string("usage: zelt-host ") + command.name;
  if (*command.arguments) line += std::string(" ") + command.arguments;
  return line;
}

int HostMisuse(const HostCommand& command, const std::string& message) {
  std::fprintf(stderr, "zelt-host %s: %s\n%s\n", command.name, message.c_str(), HostUsageLine(command).c_str());
  return kHostExitMisuse;
}

void HostPrintOverview(FILE* out) {
  std::fprintf(out,
               "usage: zelt-host [COMMAND [ARGUMENTS]]\n"
               "\n"
               "Plays the machine, the spooler and the application around the Zelt driver.\n"
               "Without a command it prints what the driver's environment answers for the\n"
               "sample printer of the host root (ZELT_HOST_ROOT, default build/host-root of\n"
               "the source tree, whatever the current folder).\n");
  // The width is taken over all commands, not per group, so the summaries line up down the whole
  // page.
  size_t width = 0;
  for (const HostCommand& command : HostCommands()) width = std::max(width, std::strlen(command.name));
  for (const HostCommandGroup& group : HostCommandGroups()) {
    std::fprintf(out, "\n%s\n", group.title);
    for (const HostCommand& command : HostCommands()) {
      if (std::strcmp(command.group, group.id) != 0) continue;
      std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), command.name, command.summary);
    }
  }
  std::fprintf(out,
               "\n"
               "'zelt-host help COMMAND' or 'zelt-host COMMAND --help' prints a command's usage,\n"
               "options and an example. Exit codes: 0 done, 1 the command found a fault, 2 the\n"
               "command line is wrong. A file argument that is a Windows path (C:\\..., \\\\server\\...)\n"
               "names a file of the host root's machine, any other path a file of this machine.\n"
               "A command that writes pictures prints the path of each one it wrote.\n");
}

void HostPrintCommandHelp(const HostCommand& command, FILE* out) {
  std::fprintf(out, "%s\n\n%s\n\n", HostUsageLine(command).c_str(), command.summary);
  PrintIndented(command.help, "", out);
  std::fprintf(out, "\nexample:\n");
  for (const char* line : command.example) std::fprintf(out, "  zelt-host %s\n", line);
}

// A test compares this output with docs/host-program.md character by character. After a change to
// this text, to a group or to a row's name, arguments, summary, help or example, that page must be
// made again with "zelt-host help --markdown".
void HostPrintCommandReference(FILE* out) {
  std::fprintf(out,
               "# The host program\n"
               "\n"
               "<!-- Made by `zelt-host help --markdown` from the host program's command table;\n"
               "     a test checks that this file is what the table prints. -->\n"
               "\n"
               "`zelt-host` (run it as `./scripts/run-host.sh ARGUMENTS`, which builds it first)\n"
               "plays the machine, the spooler and the application around the driver, on the\n"
               "sample printer of a host root: the folder `ZELT_HOST_ROOT` names, or\n"
               "`build/host-root` of the source tree when it is unset (wherever the program\n"
               "is run from; it says so when it makes that folder). Without a command it\n"
               "prints what the driver's environment answers for the sample printer.\n"
               "`zelt-host help` lists the commands by group, `zelt-host help COMMAND` or\n"
               "`zelt-host COMMAND --help` prints one command's usage, options and example.\n"
               "\n"
               "Exit codes: 0 the command ran and found nothing wrong; 1 it ran and found a\n"
               "fault (a refused set, a file it cannot write, a description with errors); 2\n"
               "the command line is wrong (an unknown command or option, a missing argument,\n"
               "a file that cannot be read), said in one line with the usage line. A message\n"
               "about a file names it as given, the path a Windows path was mapped to, and the\n"
               "system's reason (\"cannot read C:\\a.yst (mapped to .../drive_c/a.yst): No such\n"
               "file or directory\"). A last error is printed with its name: a platform code\n"
               "as \"2 ERROR_FILE_NOT_FOUND\", a settings API code as \"7 (value refused)\".\n"
               "\n"
               "File arguments: a Windows path (`C:\\...`, `\\\\server\\...`) names a file of the host\n"
               "root's machine (under the host root), any other path a file of this machine.\n"
               "A command that writes pictures prints \"wrote PATH\" for each one it wrote.\n"
               "\n"
               "## An outside program's flow: from a set to the printed job\n"
               "\n"
               "Each `api ...` command is one session of the settings API: what it changes\n"
               "lives in that session only. An outside program sets its records in one\n"
               "session and hands the session's devmode (`ZELTDrvGetDevmode`) to the\n"
               "application that prints; the host program does the same in two ways:\n"
               "\n"
               "    zelt-host api set 9 3, 15 type=1 switch=1 --out build/api.dm\n"
               "    zelt-host print --pages 1 --devmode build/api.dm\n"
               "\n"
               "The first sets status 9 (copies) to 3 and status 15 (duplex) on, printing\n"
               "each answer, the statuses the rules changed, the last error with its name and\n"
               "the record read back, then writes the session's current devmode. The print\n"
               "hands that devmode to CreateDC, and the job's PJL header shows both:\n"
               "`@PJL SET QTY=3` and `@PJL SET DUPLEX=ON`. The same steps as a script, one\n"
               "session for the whole file:\n"
               "\n"
               "    # build/steps.txt\n"
               "    set 9 3\n"
               "    set 15 type=1 switch=1\n"
               "    status 15\n"
               "    devmode current --out build/api.dm\n"
               "\n"
               "    zelt-host api --script build/steps.txt\n"
               "\n"
               "An exclusive session works on PJL text the same way: `zelt-host exc FILE LINE\n"
               "... --out build/job.pjl` applies each line in one session, prints each answer\n"
               "and change list, and writes the session's rewritten PJL lines to the file.\n");
  for (const HostCommandGroup& group : HostCommandGroups()) {
    std::fprintf(out, "\n## %s\n", group.title);
    for (const HostCommand& command : HostCommands()) {
      if (std::strcmp(command.group, group.id) != 0) continue;
      std::fprintf(out, "\n### `%s`\n\n    zelt-host %s%s%s\n\n%s\n\n", command.name, command.name,
                   *command.arguments ? " " : "", command.arguments, command.summary);
      PrintMarkdownHelp(command.help, out);
      std::fprintf(out, "\nExample:\n\n");
      for (const char* line : command.example) std::fprintf(out, "    zelt-host %s\n", line);
    }
  }
}

// Both callbacks are called at most once. With no arguments prepare must succeed before bare runs;
// the help branches call neither.
int HostDispatch(int argc, char** argv, bool (*prepare)(), int (*bare)()) {
  if (argc < 2) {
    if (!prepare()) return kHostExitFault;
    return bare();
  }
  const std::string word = argv[1];
  if (IsHelpWord(word) || word == "help") {
    if (word == "help" && argc >= 3 && std::string(argv[2]) == "--markdown" && argc == 3) {
      HostPrintCommandReference(stdout);
      return kHostExitOk;
    }
    // Reached by "--help", "-h" or a lone "help". The first two accept nothing after them, while
    // "help" followed by words goes on to the lookup below.
    if (word != "help" || argc == 2) {
      if (argc > 2) {
        std::fprintf(stderr, "zelt-host: --help takes no arguments (zelt-host help COMMAND)\n");
        return kHostExitMisuse;
      }
      HostPrintOverview(stdout);
      return kHostExitOk;
    }
    int words = 0;
    const HostCommand* command = HostFindCommand(argc, argv, 2, &words);
    // The name must use up every word left. "help api set" has argc 4 and a two-word name, so 2 +
    // 2 fits; with a word too many after a valid name the whole phrase is refused.
    if (command == nullptr || 2 + words != argc) {
      std::string asked;
      for (int i = 2; i < argc; ++i) asked += std::string(i > 2 ? " " : "") + argv[i];
      std::fprintf(stderr, "zelt-host: '%s' is not a command; 'zelt-host help' lists them\n", asked.c_str());
      return kHostExitMisuse;
    }
    HostPrintCommandHelp(*command, stdout);
    return kHostExitOk;
  }
  int nameWords = 0;
  const HostCommand* command = HostFindCommand(argc, argv, 1, &nameWords);
  if (command == nullptr) {
    std::fprintf(stderr, "zelt-host: '%s' is not a command; 'zelt-host help' lists them\n", argv[1]);
    return kHostExitMisuse;
  }
  const int first = 1 + nameWords;
  // A help word anywhere after the name wins over all checks, so help is printed even when the
  // rest of the line is wrong or incomplete.
  for (int i = first; i < argc; ++i) {
    if (IsHelpWord(argv[i])) {
      HostPrintCommandHelp(*command, stdout);
      return kHostExitOk;
    }
  }
  // The words against the row: options known and given their values, the
  // plain words counted; the file arguments noted for resolving.
  std::vector<std::string> args(argv, argv + argc);
  std::vector<std::pair<int, bool>> files;  // index into args, is an input
  int plain = 0;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    // Only words longer than two characters that begin with "--" are options. A lone "--" or a
    // word with a single dash, such as a negative number, counts as a plain word.
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      const HostOption* option = FindOption(*command, arg);
      if (option == nullptr) return HostMisuse(*command, "unknown option '" + arg + "'");
      if (option->value == nullptr) continue;
      if (i + 1 >= argc) return HostMisuse(*command, "option '" + arg + "' needs a value (" + option->value + ")");
      // The next word is taken as the value whatever it looks like, even if it begins with "--",
      // and is not counted as a plain word.
      ++i;
      if (Listed(command->inputs, arg)) files.push_back({i, true});
      if (Listed(command->outputs, arg)) files.push_back({i, false});
      continue;
    }
    ++plain;
    // A negative maxWords sets no limit. Checking at each word lets the message name the first one
    // too many.
    if (command->maxWords >= 0 && plain > command->maxWords)
      return HostMisuse(*command, "unexpected argument '" + arg + "'");
    // Positions count from 1 over plain words only, so options placed before or between them do
    // not shift which word is the file.
    const std::string position = std::to_string(plain);
    if (Listed(command->inputs, position.c_str())) files.push_back({i, true});
    if (Listed(command->outputs, position.c_str())) files.push_back({i, false});
  }
  if (plain < command->minWords) {
    const std::vector<std::string> required = RequiredWords(*command);
    // Given words fill the required ones from the left, so the count is also the index of the
    // first one missing: with ID and VALUE required and one word given, required[1] is VALUE. If
    // the usage names fewer words, the message goes without a name.
    const std::string what = plain < static_cast<int>(required.size()) ? " " + required[plain] : "";
    return HostMisuse(*command, "missing argument" + what);
  }
  for (const auto& [index, input] : files) {
    std::string path;
    if (!HostResolveFileArgument(args[index], &path))
      return HostMisuse(*command, "'" + args[index] + "' is no path of the host root's machine");
    std::string why;
    // Only inputs are opened; an output need not exist yet. Since prepare has not run, an input
    // inside the host root must already be there.
    if (input && !HostCanRead(path, &why))
      return HostMisuse(*command, "cannot read " + HostShownPath(args[index], path) + ": " + why);
    args[index] = path;
  }
  if (command->needsRoot && !prepare()) return kHostExitFault;
  // The pictures there before the command, to name those it wrote.
  struct Named {
    std::string shown, path;
    std::vector<Picture> before;
  };
  std::vector<Named> pictureArgs;
  // Must come before the run, since the times are compared afterwards. The typed path serves for
  // display and the resolved one for the file system.
  for (const auto& [index, input] : files)
    if (!input) pictureArgs.push_back({argv[index], args[index], PicturesAt(argv[index], args[index])});
  // The pointers lead into the strings of args, so args must not be changed or resized from here
  // until the command returns. The closing null, as in main's argv, is not counted in argc.
  std::vector<char*> words;
  for (std::string& arg : args) words.push_back(arg.data());
  words.push_back(nullptr);
  const int rc = command->run(HostCall{argc, words.data(), first, command});
  // Done whatever the command answered, so pictures written before a fault are named too.
  for (const Named& named : pictureArgs) {
    const std::vector<Picture>& before = named.before;
    for (const Picture& picture : PicturesAt(named.shown, named.path)) {
      const auto old = std::find_if(before.begin(), before.end(),
                                    [&](const Picture& p) { return p.shown == picture.shown; });
      // A picture counts as written if it was not there before or its time has changed; one left
      // untouched in the same folder is not named.
      if (old == before.end() || old->written != picture.written) std::printf("wrote %s\n", picture.shown.c_str());
    }
  }
  std::fflush(stdout);
  return rc;
}
