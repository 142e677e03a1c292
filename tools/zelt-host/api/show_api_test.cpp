// The host program's api job: the built settings API DLL installed as
// ZELTEXC6.DLL, loaded and called as an outside program does.
#include "tools/zelt-host/api/show_api.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "settings/devmode/sample_instance_fixture_test.h"

namespace {

// Builds on the sample printer that the base fixture sets up and installs the built DLL for each
// test. A failed install in SetUp is fatal, so the test body does not run against a missing DLL.
class HostApi : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    ASSERT_TRUE(HostInstallSettingsApi(TestBuildDir()));
  }
  static std::string Show(int level, int* rc) {
    return Capture([level](FILE* out) { return HostShowApi(level, out); }, rc);
  }
  static std::string ShowDevmode(const char* mode, int* rc) {
    return Capture([mode](FILE* out) { return HostShowApiDevmode(mode, out); }, rc);
  }
  // Runs a job against a temporary file and hands back what it printed; the job's return value
  // goes to rc. The job needs a real FILE*, so the text is collected through a file and not a
  // string.
  template <class Job>
  static std::string Capture(Job job, int* rc) {
    FILE* out = std::tmpfile();
    *rc = job(out);
    std::string text;
    // The file has one position for writing and reading: without the rewind the loop would start
    // at the end and return an empty text.
    std::rewind(out);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    std::fclose(out);
    return text;
  }
};

TEST_F(HostApi, ASessionAtEachLevel) {
  struct Case {
    int level;
    const char* levels;
    const char* bitmap;
    const char* ids;
    const char* lastError;
  };
  // At level 4 the bitmap has 32 bytes, that is 256 bits, and no id from 257 up is expected. Only
  // that row's id list ends in a line end, so only there does the search prove that nothing
  // follows the last id.
  const Case cases[] = {
      {16, "levels: requested 16, caller 16, current 16", "status bitmap: 64 bytes",
       "supported status ids: 1-36 38-43 45-79 257-262 264-269", "last error: 0 (no error)\n"},
      {9, "levels: requested 16, caller 9, current 9", "status bitmap: 64 bytes",
       "supported status ids: 1-36 38-43 45-47 257-262 264", "last error: 0 (no error)\n"},
      {4, "levels: requested 16, caller 4, current 4", "status bitmap: 32 bytes", "supported status ids: 1-36\n",
       "last error: -1 (no code kept)\n"},
  };
  for (const Case& c : cases) {
    int rc = -1;
    const std::string text = Show(c.level, &rc);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("allowed level: 16\n"), std::string::npos) << text;
    EXPECT_NE(text.find(c.levels), std::string::npos) << text;
    EXPECT_NE(text.find(c.bitmap), std::string::npos) << text;
    EXPECT_NE(text.find(c.ids), std::string::npos) << text;
    // Codes are kept only above level 8.
    EXPECT_NE(text.find(c.lastError), std::string::npos) << text;
    EXPECT_NE(text.find("disable: 1\n"), std::string::npos) << text;
    // The sample printer stays open in the fixture; the session adds none.
    EXPECT_NE(text.find("open printer handles: before 1, with the session 1, after 1\n"), std::string::npos) << text;
  }
}

// The real printer-interface DLL does not fail its document properties on
// the sample printer: the stand-in that can is put in its place.
TEST_F(HostApi, AFailingInterfaceDllGivesNoHandle) {
  // The replacement module and the fact both have to be in place before Show runs, because the job
  // opens its session inside that call. The disable line is expected even though no handle was
  // given.
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/testui.so", HostDriverFolder(), u"ZELTUI.DLL"));
  HostSetFact("testui.fail", "1");
  int rc = -1;
  const std::string text = Show(16, &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(text.find("handle: 0x00000000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("disable: 1\n"), std::string::npos) << text;
}

TEST_F(HostApi, TheDevmodeOfEachMode) {
  struct Case {
    const char* mode;
    int rc;
    const char* line;
  } const cases[] = {
      {"defaults", 0, "devmode (defaults, flags 1): 1236 bytes, last error 0 (no error)\n"},
      {"stored", 0, "devmode (stored, flags 2): 1236 bytes, last error 0 (no error)\n"},
      {"current", 0, "devmode (current, flags 4): 1236 bytes, last error 0 (no error)\n"},
      {"other", 2, "unknown devmode mode other"},
      {nullptr, 2, "unknown devmode mode (none)"},
  };
  // The sizes agree with each other: dmSize 220 plus dmDriverExtra 1016 gives the 1236 bytes of
  // the first line.
  for (const Case& c : cases) {
    int rc = -1;
    const std::string text = ShowDevmode(c.mode, &rc);
    EXPECT_EQ(rc, c.rc) << text;
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    // A refused mode yields no devmode, so the size and form name lines are checked only for the
    // modes that answer 0.
    if (c.rc != 0) continue;
    EXPECT_NE(text.find("dmSize 220, dmDriverExtra 1016"), std::string::npos) << text;
    EXPECT_NE(text.find("form name: "), std::string::npos) << text;
    EXPECT_NE(text.find("disable: 1\n"), std::string::npos) << text;
  }
}

}  // namespace
