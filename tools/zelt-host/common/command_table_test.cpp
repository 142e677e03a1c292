// The host program's command table, and the command lines of its help and
// of the documentation run as written through the built program, each on
// a fresh host root of its own.
#include "tools/zelt-host/common/command_table.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/host_fixture.h"

namespace {

std::filesystem::path SourceDir() {
  return std::filesystem::absolute(
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path());
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A folder as a newcomer's clone: the sample files under testdata/ and
// nothing else; the host root is build/host-root in it (the program's own
// default lies in the source tree, where a test must not write).
class FreshFolder {
 public:
  FreshFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelt-cmd-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    std::filesystem::create_directory_symlink(SourceDir() / "testdata", std::filesystem::path(path_) / "testdata");
  }
  ~FreshFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Runs "zelt-host LINE" through the shell, as a person types it.
  RunResult Run(const std::string& line) const {
    const std::string program = TestBuildDir() + "/tools/zelt-host/zelt-host";
    const std::string command = "cd '" + path_ + "' && env ZELT_HOST_ROOT='" + path_ + "/build/host-root' '" + program + "' " + line +
                                " >'" + path_ + "/.out' 2>'" + path_ + "/.err' </dev/null";
    RunResult result;
    const int status = std::system(command.c_str());
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadText(path_ + "/.out");
    result.err = ReadText(path_ + "/.err");
    return result;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(HostCommandTable, EveryCommandHasItsGroupHelpAndAnExampleOfItself) {
  std::set<std::string> groups;
  for (const HostCommandGroup& group : HostCommandGroups()) groups.insert(group.id);
  std::set<std::string> names;
  for (const HostCommand& command : HostCommands()) {
    SCOPED_TRACE(command.name);
    EXPECT_TRUE(names.insert(command.name).second) << "named twice";
    EXPECT_TRUE(groups.count(command.group)) << command.group;
    EXPECT_GT(std::strlen(command.summary), 10u);
    EXPECT_GT(std::strlen(command.help), 40u);
    EXPECT_NE(command.run, nullptr);
    ASSERT_FALSE(command.example.empty());
    // The example's last line is this command, as the table finds it.
    std::vector<std::string> words;
    std::istringstream line(command.example.back());
    for (std::string word; line >> word;) words.push_back(word);
    std::vector<char*> argv = {const_cast<char*>("zelt-host")};
    for (std::string& word : words) argv.push_back(word.data());
    int nameWords = 0;
    EXPECT_EQ(HostFindCommand(static_cast<int>(argv.size()), argv.data(), 1, &nameWords), &command);
    for (const char* file : command.inputs) {
      const bool option = file[0] == '-';
      bool known = !option;
      for (const HostOption& o : command.options) known = known || (o.value && std::strcmp(o.name, file) == 0);
      EXPECT_TRUE(known) << file << " is no option with a value";
    }
  }
  // Every group holds a command.
  for (const std::string& group : groups) {
    bool held = false;
    for (const HostCommand& command : HostCommands()) held = held || group == command.group;
    EXPECT_TRUE(held) << group;
  }
}

TEST(HostCommandTable, FileArgumentsFollowOneRule) {
  TempHostRoot root;
  const struct {
    const char* argument;
    bool windows;
    std::string expected;
  } cases[] = {
      {"C:\\data\\a.yst", true, root.path() + "/drive_c/data/a.yst"},
      {"c:/data/a.yst", true, root.path() + "/drive_c/data/a.yst"},
      {"\\\\server\\share\\a.yst", true, root.path() + "/unc/server/share/a.yst"},
      {"build/a.yst", false, "build/a.yst"},
      {"/tmp/a.yst", false, "/tmp/a.yst"},
      {"C:", false, "C:"},
      {"a:b", false, "a:b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(HostIsWindowsPath(c.argument), c.windows);
    std::string path;
    ASSERT_TRUE(HostResolveFileArgument(c.argument, &path));
    EXPECT_EQ(path, c.expected);
  }
}

TEST(HostCommandTable, DocsHostProgramIsWhatTheTablePrints) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = ::open_memstream(&text, &size);
  HostPrintCommandReference(out);
  std::fclose(out);
  const std::string printed(text, size);
  std::free(text);
  EXPECT_EQ(ReadText(SourceDir() / "docs" / "host-program.md"), printed)
      << "docs/host-program.md is made by: zelt-host help --markdown > docs/host-program.md";
}

// The maintainer's pages name files and functions of the tree: each file
// they name exists, and each function or type they name in backquotes is
// found in the sources.
TEST(HostCommandTable, TheMaintainerDocsNameWhatExists) {
  std::string sources;
  for (const char* dir : {"settings", "ui", "render", "api", "platform", "plugins", "tools", "testsupport"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SourceDir() / dir)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".def")) sources += ReadText(entry.path());
    }
  }
  const std::regex path(R"(\b(?:settings|ui|render|api|platform|plugins|tools|testsupport|testdata|docs|scripts)(?:/[A-Za-z0-9_.-]+)+\.(?:cpp|h|def|zmd|md|sh)\b)");
  const std::regex name("`([A-Z][A-Za-z0-9_]*[a-z][A-Za-z0-9_]*)`");
  for (const char* doc : {"ARCHITECTURE.md", "a-setting-end-to-end.md", "glossary.md"}) {
    SCOPED_TRACE(doc);
    const std::string text = ReadText(SourceDir() / "docs" / doc);
    ASSERT_FALSE(text.empty());
    int files = 0, names = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), path), end; it != end; ++it, ++files)
      EXPECT_TRUE(std::filesystem::exists(SourceDir() / it->str())) << it->str();
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it, ++names)
      EXPECT_NE(sources.find((*it)[1].str()), std::string::npos) << (*it)[1].str();
    EXPECT_GT(files + names, 10);
  }
}

TEST(HostCommandTable, ReadmeStaysShort) { EXPECT_LT(Lines(ReadText(SourceDir() / "README.md")), 150u); }

// Each command's example, line by line, on a fresh folder.
class HostCommandExample : public ::testing::TestWithParam<std::string> {};

TEST_P(HostCommandExample, RunsOnAFreshHostRoot) {
  const HostCommand* command = nullptr;
  for (const HostCommand& row : HostCommands())
    if (GetParam() == row.name) command = &row;
  ASSERT_NE(command, nullptr);
  FreshFolder folder;
  for (size_t i = 0; i < command->example.size(); ++i) {
    const RunResult result = folder.Run(command->example[i]);
    const int expected = i + 1 == command->example.size() ? command->exampleExit : 0;
    EXPECT_EQ(result.exitCode, expected) << "zelt-host " << command->example[i] << "\n" << result.err;
    EXPECT_FALSE(result.out.empty()) << command->example[i];
  }
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const HostCommand& command : HostCommands()) names.push_back(command.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Table, HostCommandExample, ::testing::ValuesIn(CommandNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
                           return name;
                         });

// Misuse answers 2 with one line and the usage line; help answers 0; a
// command that finds a fault answers 1.
TEST(HostCommandLine, ExitCodesAndMessages) {
  const struct {
    const char* line;
    int exitCode;
    const char* err;  // the first line of standard error ("" for none)
    const char* out;  // a text standard output holds
  } cases[] = {
      {"--help", 0, "", "Property sheets and dialogs\n"},
      {"help", 0, "", "Model descriptions\n"},
      {"help print", 0, "", "usage: zelt-host print [--pages N]"},
      {"help api set", 0, "", "example:\n  zelt-host api set 9 3\n"},
      {"print --help", 0, "", "example:\n  zelt-host print"},
      {"model --help", 0, "", "usage: zelt-host model FILE\n"},
      {"api --help", 0, "", "usage: zelt-host api [LEVEL] | --script FILE\n"},
      {"help frob", 2, "zelt-host: 'frob' is not a command; 'zelt-host help' lists them", ""},
      {"frob", 2, "zelt-host: 'frob' is not a command; 'zelt-host help' lists them", ""},
      {"print --colour", 2, "zelt-host print: unknown option '--colour'", ""},
      {"print --pages", 2, "zelt-host print: option '--pages' needs a value (N)", ""},
      {"print extra", 2, "zelt-host print: unexpected argument 'extra'", ""},
      {"model", 2, "zelt-host model: missing argument FILE", ""},
      {"model testdata/models/none.zmd", 2,
       "zelt-host model: cannot read testdata/models/none.zmd: No such file or directory", ""},
      {"model testdata/models", 2, "zelt-host model: cannot read testdata/models: Is a directory", ""},
      {"sheet", 2, "zelt-host sheet: missing argument document|device", ""},
      {"sheet folder", 2, "zelt-host sheet: the sheet is document or device, not 'folder'", ""},
      {"sheet document --script none.txt", 2, "zelt-host sheet: cannot read none.txt: No such file or directory", ""},
      {"api devmode", 2, "zelt-host api devmode: missing argument defaults|stored|current", ""},
      {"api devmode newest", 2, "zelt-host api devmode: the devmode is defaults, stored or current, not 'newest'", ""},
      {"api x", 2, "zelt-host api: LEVEL is a number, not 'x'", ""},
      {"api set 9", 2, "zelt-host api set: missing argument VALUE", ""},
      // Words the api jobs refuse are misuse of the command as well.
      {"api caps two", 2, "zelt-host api caps: not a capability id: two", ""},
      {"api status x", 2, "zelt-host api status: not a status id: x", ""},
      {"api set 9 x", 2, "zelt-host api set: ID, VALUE and SWITCH are numbers, not '9 x'", ""},
      {"api set 22 value=1", 2, "zelt-host api set: status 22 has no named fields: set it as ID VALUE [SWITCH]", ""},
      {"api set 15 colour=1", 2, "zelt-host api set: status 15 has no field colour", ""},
      {"api caps 17", 0, "", "\nid 17 largest copy count: 999\n"},
      {"api set 9 3", 0, "", "set 9 StatusCopies to 3: 0\nchanged: none\nlast error: 0 (no error)\nstatus 9 StatusCopies: version 1, value 3\n"},
      // A refusal is a fault: the answer, the last error with its name, exit 1.
      {"api set 9 0", 1, "", "set 9 StatusCopies to 0: -1\nchanged: none\nlast error: 7 (value refused)\n"},
      {"api status 9999", 1, "", "status 9999: failed, last error 2 (status not supported)\n"},
      {"api set 9 3, x 1", 2, "zelt-host api set: ID, VALUE and SWITCH are numbers, not 'x 1'", ""},
      {"api set 9 3,, 15 type=1", 2, "zelt-host api set: ID, VALUE and SWITCH are numbers, not '9 3,'", ""},
      {"api 9 --script testdata/models/sample.zmd", 2,
       "zelt-host api: a script's session is at level 16: LEVEL and --script do not go together", ""},
      {"api --script testdata/models/sample.zmd", 2, "zelt-host api: line 1: '*%' is no step (set, status or devmode)", ""},
      {"help sheet", 0, "", "DIR/page-N-after-script.png"},
      // What a command's own parser or first check refuses comes the same
      // way: one line (several said as one), then the usage line.
      {"device abc", 2, "zelt-host device: device takes [DPI] [--banding] [--mono], not \"abc\"", ""},
      {"print --pages 0", 2, "zelt-host print: --pages takes a number from 1 to 999", ""},
      {"setup x", 2, "zelt-host setup: KIND is 0 to 7, not 'x'", ""},
      {"setup 9", 2, "zelt-host setup: KIND is 0 to 7, not '9'", ""},
      {"finishing A4 nowhere", 2,
       "zelt-host finishing: unknown tray nowhere; papers: Letter DLT Legal HLT Executive A3 A4 A5 B4 B5 Folio Postcard "
       "A6 B6 16K F 8K (or a paper code); trays: auto tray1 tray2 tray3 tray4 tray5 tray6 tray7 lct bypass (or a bin "
       "code)",
       ""},
      {"picture x build/x.png", 2,
       "zelt-host picture: cannot read x: No such file or directory (ID is a bitmap id such as 6001)", ""},
      {"preview", 2, "zelt-host preview: missing argument OUT.png", ""},
      // A Windows path is named with the path it was mapped to.
      {"csr-fix 'C:\\none.yst'", 2,
       "zelt-host csr-fix: cannot read C:\\none.yst (mapped to FOLDER/build/host-root/drive_c/none.yst): No such file "
       "or directory",
       ""},
      {"summary 5", 2, "zelt-host summary: ID is 2248, 2148 or 3086, not '5'", ""},
      {"controls 5", 2, "zelt-host controls: the settings have no page 5", ""},
      {"presets delete x", 2, "zelt-host presets: presets takes save NAME, delete N, up N or down N (N 0-15)", ""},
      {"controls x", 2, "zelt-host controls: PAGE is a page id such as 1001", ""},
      {"summary 1 2", 2, "zelt-host summary: unexpected argument '2'", ""},
      {"presets rename 1", 2, "zelt-host presets: the action is save, delete, up or down, not 'rename'", ""},
      {"setfile copy a.yst", 2, "zelt-host setfile: the first word is load or save, not 'copy'", ""},
      {"setfile load 'C:\\none.yst'", 2,
       "zelt-host setfile: cannot read C:\\none.yst (mapped to FOLDER/build/host-root/drive_c/none.yst): No such "
       "file or directory",
       ""},
      {"package office.yst", 2,
       "zelt-host package: FILE is a path of the host root's machine such as C:\\data\\office.yst, not 'office.yst'", ""},
      {"convert 4", 2, "zelt-host convert: missing argument SIZE", ""},
      {"decode none.zjob", 2, "zelt-host decode: cannot read none.zjob: No such file or directory", ""},
      {"model testdata/models/syntax_errors.zmd", 1, "", "compiled cache: would not be written: the description has errors\n"},
      // A command that writes pictures names each one it wrote.
      {"picture 6001 build/p.png", 0, "", "\nwrote build/p.png\n"},
      {"print --pages 2 --png build/pages", 0, "", "\nwrote build/pages/page-1.png\nwrote build/pages/page-2.png\n"},
      {"print --devmode none.dm", 2, "zelt-host print: cannot read none.dm: No such file or directory", ""},
      // A file that cannot be written is named with the system's reason, by
      // the command that was run, and before the work is done.
      {"print --pages 1 --png /proc/zelt-pages", 1, "zelt-host print: cannot write /proc/zelt-pages: No such file or directory", ""},
      {"save /proc/nosuch.yst", 1, "zelt-host: cannot write /proc/nosuch.yst: No such file or directory", ""},
      {"api devmode defaults --out /proc/nosuch.dm", 1, "zelt-host: cannot write /proc/nosuch.dm: No such file or directory", ""},
      {"convert 1 4096 --out /proc/nosuch.dm", 1, "zelt-host: cannot write /proc/nosuch.dm: No such file or directory", ""},
  };
  FreshFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const RunResult result = folder.Run(c.line);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // The folder's own path stands as FOLDER in the expected messages.
    std::string err = result.err;
    for (size_t at; (at = err.find(folder.path())) != std::string::npos;) err.replace(at, folder.path().size(), "FOLDER");
    if (c.exitCode == 2) {
      // One line saying what is wrong, then the usage line of the command.
      EXPECT_EQ(err.substr(0, err.find('\n')), c.err);
      const std::string command = std::string(c.line).substr(0, std::string(c.line).find(' '));
      if (result.err.find("is not a command") == std::string::npos) {
        EXPECT_EQ(Lines(result.err), 2u) << result.err;
        EXPECT_NE(result.err.find("\nusage: zelt-host " + command), std::string::npos) << result.err;
      } else {
        EXPECT_EQ(Lines(result.err), 1u) << result.err;
      }
      EXPECT_EQ(result.out, "");
    } else if (*c.err == 0 && c.exitCode == 0) {
      EXPECT_EQ(result.err, "");
    } else if (*c.err != 0) {
      // A fault says what failed in one line, naming no other command.
      EXPECT_EQ(err.substr(0, err.find('\n')), c.err);
      EXPECT_EQ(result.out.find("saved"), std::string::npos) << result.out;
    }
    EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  }
}

// Choose in the sheet (or set records through the settings API, in one
// session), then print with that devmode as an application hands it to
// CreateDC: the job's PJL header carries what was chosen.
TEST(HostCommandLine, ADevmodeWrittenByTheSheetOrTheApiIsPrinted) {
  const struct {
    const char* script;  // the sheet's or the api session's steps (nullptr: none)
    const char* write;
    std::vector<const char*> header;  // in the printed job's PJL header
  } cases[] = {
      {"page 1\ntype 20463 3\n", "sheet document --script build/copies.txt --out build/chosen.dm", {"@PJL SET QTY=3"}},
      {"page 2\nclick 2086\n", "sheet document --script build/duplex.txt --out build/chosen.dm", {"@PJL SET DUPLEX=ON"}},
      {nullptr, "api devmode defaults --out build/chosen.dm", {"@PJL SET QTY=1", "@PJL SET DUPLEX=OFF"}},
      // Copies and duplex set through one session, its devmode written.
      {nullptr, "api set 9 3, 15 type=1 switch=1 --out build/chosen.dm", {"@PJL SET QTY=3", "@PJL SET DUPLEX=ON"}},
      {"# copies, then duplex\nset 9 2\n\nset 15 type=1 switch=1\nstatus 9\ndevmode current --out build/chosen.dm\n",
       "api --script build/steps.txt", {"@PJL SET QTY=2", "@PJL SET DUPLEX=ON"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.write);
    FreshFolder folder;
    std::filesystem::create_directories(folder.path() + "/build");
    if (c.script != nullptr) {
      const std::string name = std::string(c.write).substr(std::string(c.write).find("build/"));
      std::ofstream(folder.path() + "/" + name.substr(0, name.find(' ')), std::ios::binary) << c.script;
    }
    const RunResult wrote = folder.Run(c.write);
    ASSERT_EQ(wrote.exitCode, 0) << wrote.err << wrote.out;
    EXPECT_NE(wrote.out.find("wrote build/chosen.dm ("), std::string::npos) << wrote.out;
    const RunResult printed = folder.Run("print --pages 1 --devmode build/chosen.dm");
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    for (const char* line : c.header) EXPECT_NE(printed.out.find(line), std::string::npos) << line << "\n" << printed.out;
  }
  // Each record of the session has its answer and last error, in order.
  {
    FreshFolder folder;
    const RunResult set = folder.Run("api set 9 3, 15 type=1 switch=1, 9 0");
    EXPECT_EQ(set.exitCode, 1) << set.err;
    size_t at = 0;
    for (const char* line : {"set 9 StatusCopies to 3: 0\n", "last error: 0 (no error)\n",
                             "set 15 StatusDuplex: 0\n", "last error: 0 (no error)\n",
                             "status 15 StatusDuplex: version 1, type 1, odd 0, even 0, switch 1\n",
                             "set 9 StatusCopies to 0: -1\n", "last error: 7 (value refused)\n",
                             "status 9 StatusCopies: version 1, value 3\n"}) {
      const size_t found = set.out.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << "\n" << set.out;
      if (found != std::string::npos) at = found;
    }
  }
  // A file that holds no devmode is refused before anything prints.
  FreshFolder folder;
  std::ofstream(folder.path() + "/short.dm", std::ios::binary) << "not a devmode";
  const RunResult refused = folder.Run("print --devmode short.dm");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')), "zelt-host print: short.dm holds no devmode");
}

// A text setting is listed by its text, a secret only by its length, the
// same on every run: never the address the text lies at.
TEST(HostCommandLine, ValuesListATextSettingByItsTextAndASecretMasked) {
  FreshFolder folder;
  std::ofstream(folder.path() + "/usercode.txt", std::ios::binary) << "page 1\nclick 20733\ntype 20735 AC1234\n";
  const RunResult typed = folder.Run("sheet device --script usercode.txt");
  ASSERT_EQ(typed.exitCode, 0) << typed.err;
  ASSERT_NE(typed.out.find("item 203 zdmUserCode := <secret, 6 chars>"), std::string::npos) << typed.out;
  const RunResult first = folder.Run("values");
  const RunResult second = folder.Run("values");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.out.find("AC1234"), std::string::npos) << first.out;
  std::istringstream lines(first.out);
  bool userCode = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("_EDIT_") == std::string::npos) continue;
    SCOPED_TRACE(line);
    // Each edit's setting is a text: "text" in the code column, then the
    // text in quotes or masked.
    std::istringstream words(line);
    std::string keyword, column, value;
    words >> keyword >> column;
    std::getline(words, value);
    if (keyword.find("COPIES") != std::string::npos || keyword.find("_NUMBER") != std::string::npos) continue;
    if (column != "text") continue;
    value.erase(0, value.find_first_not_of(' '));
    EXPECT_TRUE(value.rfind("\"", 0) == 0 || value.rfind("<secret, ", 0) == 0);
    if (keyword == "KVD_IDC_USERCODE_EDIT_USERCODE") {
      userCode = true;
      EXPECT_EQ(value.rfind("<secret, ", 0), 0u);
    }
  }
  EXPECT_TRUE(userCode) << first.out;
}

// The default host root is the source tree's, wherever the program runs:
// help names it and makes nothing in the current folder.
TEST(HostCommandLine, TheDefaultHostRootDoesNotDependOnTheCurrentFolder) {
  FreshFolder folder;
  const std::string program = TestBuildDir() + "/tools/zelt-host/zelt-host";
  const std::string out = folder.path() + "/.help";
  const std::string command =
      "cd '" + folder.path() + "' && env -u ZELT_HOST_ROOT '" + program + "' --help >'" + out + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(ReadText(out).find("default build/host-root of\nthe source tree"), std::string::npos) << ReadText(out);
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/build"));
}

// The commands README.md shows (its ./scripts/run-host.sh lines) run as
// written through the built program on a fresh folder.
TEST(HostCommandLine, ReadmeCommandsRunAsWritten) {
  std::istringstream readme(ReadText(SourceDir() / "README.md"));
  const std::string prefix = "./scripts/run-host.sh";
  int ran = 0;
  FreshFolder folder;
  for (std::string line; std::getline(readme, line);) {
    const size_t at = line.find(prefix);
    if (at == std::string::npos || line.compare(0, 4, "    ") != 0) continue;
    std::string args = line.substr(at + prefix.size());
    const size_t comment = args.find("  #");
    if (comment != std::string::npos) args = args.substr(0, comment);
    SCOPED_TRACE(args);
    const RunResult result = folder.Run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ++ran;
  }
  EXPECT_GE(ran, 2);
}

}  // namespace
