// The host program's exc job: an exclusive session of the built settings
// API DLL, loaded and called as an outside program does.
#include "tools/zelt-host/api/show_exc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "tools/zelt-host/api/show_api.h"

namespace {

// Installs the built DLL for each test, because the job loads it by its ZELTEXC6.DLL name.
class HostExc : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    ASSERT_TRUE(HostInstallSettingsApi(TestBuildDir()));
  }
  static std::string Pjl(const char* name) {
    // Four parent steps lead from this source file through api, zelt-host and tools to the root
    // that holds testdata. Moving the file to another depth changes that count.
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "testdata" / "pjl" / name)
        .string();
  }
  // Leaves the job's outFile at its empty default, so the rewritten base is only printed.
  static std::string Show(const std::string& file, const std::vector<std::string>& lines, int* rc) {
    FILE* out = std::tmpfile();
    *rc = HostShowExc(file, lines, out);
    std::string text;
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST_F(HostExc, ASessionWithABaseAndUpdates) {
  int rc = -1;
  const std::string text = Show(Pjl("nup_2in1p1.pjl"), {"@PJL SET NUP = 4IN1P2", "@PJL SET TRAY=TRAY2"}, &rc);
  // The second line is refused: the session goes on, the answer is 1.
  EXPECT_EQ(rc, 1) << text;
  // The first update must show up in the rewritten base, while the refused one leaves a -1 and no
  // change list. The TRAY entry stops after the slash: all values are fixed here, the enabled ones
  // are not.
  const char* expected[] = {
      "printer: Zelt Sample Printer\n",
      "update @PJL SET NUP = 4IN1P2:\n  result 0 (done), change list 0 bytes\n",
      "update @PJL SET TRAY=TRAY2:\n  result -1 (refused: a failure or a syntax error), change list 0 bytes\n",
      "rewritten base:\n  @PJL SET APLPAGESIZE = A4 \n",
      "  @PJL SET NUP = 4IN1P2 \n",
      "  TRAY: ALL, TRAY1, TRAY2, MULTI / ",
      "printer options:\n  OUTBIN: INNER\n",
      "settings INI: C:\\",
      "default devmode: result 1, 1172 bytes\n",
  };
  for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
}

TEST_F(HostExc, MissingFileOrRequiredCommands) {
  int rc = -1;
  // A missing file ends the job before the DLL is loaded, so only the answer is checked.
  std::string text = Show(Pjl("no_such.pjl"), {}, &rc);
  EXPECT_EQ(rc, 1);
  // Here the file is read and the session opens; the answer 1 comes from the base being refused
  // with -2.
  text = Show(Pjl("no_tray.pjl"), {}, &rc);
  EXPECT_EQ(rc, 1) << text;
  EXPECT_NE(text.find("  result -2 (refused: no text, or a required command missing), change list 0 bytes\n"), std::string::npos) << text;
}

}  // namespace
