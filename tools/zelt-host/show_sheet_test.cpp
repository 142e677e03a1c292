// The host program's sheet job: templates of the resource module as the
// pages of a sheet run through the common property-sheet service, what
// each page received, the service calls, the result and the refusals.
#include "tools/zelt-host/show_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "testsupport/host_fixture.h"

namespace {

// Runs the host's sheet job on a list of template ids and a script, then checks the return code
// and the text it printed. SetUp has to install the module first, because Run names it by the path
// it gets there. Run hands the job a temporary file and returns its whole content, so the tests
// search the text for fragments. The tests cover runs that end with 0 or 2, the pictures saved for
// the pages, and refusals, which return 1.
class HostSheet : public HostTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", u"C:\\Zelt", u"ZELTRSUS.DLL"));
  }
  static std::string Run(const std::vector<int>& ids, const std::string& script, const std::string& png, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowSheet(ids, u"C:\\Zelt\\ZELTRSUS.DLL", script, png, out);
    std::string text;
    // The job leaves the stream at the end of its output; without going back to the start the loop
    // would read nothing.
    std::rewind(out);
    char chunk[1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST_F(HostSheet, RunsAndReports) {
  struct Case {
    const char* name;
    const char* script;
    int rc;
    std::vector<std::string> lines;
  };
  // Each fragment is searched for on its own, so their order in the output is not checked. Script
  // pages count from 0: "page 1" is the second id, 4006.
  const Case cases[] = {
      {"no script: OK at once",
       "",
       0,
       {"page 4001:\n  WM_INITDIALOG\n  PSN_SETACTIVE\n", "  PSN_KILLACTIVE\n  PSN_APPLY (closing)\n",
        "page 4006: never shown\n", "  CPSFUNC_ADD_HPROPSHEETPAGE -> added\n", "  CPSFUNC_SET_RESULT 1 -> 1\n",
        "result: 1\n", "script errors: 0\n"}},
      {"second page, then cancel",
       "page 1\npress cancel\n",
       0,
       {"page 4006:\n  WM_INITDIALOG\n  PSN_SETACTIVE\n  PSN_RESET\n", "result: 0\n", "script errors: 0\n"}},
      {"a step that finds nothing", "click 31337\n", 2, {"script errors: 1\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int rc = -1;
    const std::string text = Run({4001, 4006}, c.script, "", &rc);
    EXPECT_EQ(rc, c.rc) << text;
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
}

TEST_F(HostSheet, SavesEachShownPage) {
  const std::string dir = root_.path() + "/pages";
  int rc = -1;
  // The script has to visit page 1: a page that is never shown would get no picture, and the sheet
  // opens on 4001.
  const std::string text = Run({4001, 4006}, "page 1\n", dir, &rc);
  ASSERT_EQ(rc, 0) << text;
  EXPECT_TRUE(std::filesystem::exists(dir + "/page-4001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/page-4006.png"));
}

TEST_F(HostSheet, Refusals) {
  struct Case {
    const char* name;
    std::vector<int> ids;
    const char* script;
    const char* expected;
  };
  // Where an id is refused, a usable 4001 stands before it, so one good page does not let the rest
  // through.
  const Case cases[] = {
      {"no page", {}, "", "sheet: no page\n"},
      {"an id out of range", {4001, 70000}, "", "sheet: 70000 is no template id (1-65535)\n"},
      {"a missing template", {4001, 9999}, "", "sheet: cannot be shown"},
      {"a bad page line", {4001}, "page x\n", "sheet: script line 1: page takes a page number from 0\n"},
      {"a bad press line", {4001}, "press later\n", "sheet: script line 1: press takes ok, cancel, help or apply\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int rc = -1;
    const std::string text = Run(c.ids, c.script, "", &rc);
    EXPECT_EQ(rc, 1) << text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

}  // namespace
