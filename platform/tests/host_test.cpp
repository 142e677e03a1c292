#include "platform/host.h"

#include <filesystem>
#include <fstream>

#include "testsupport/host_fixture.h"

class HostPathTest : public HostTest {};

TEST_F(HostPathTest, MapsDrivesAndMatchesExistingComponentsWithoutCase) {
  std::string p;
  ASSERT_TRUE(HostMapPath(u"C:\\WINDOWS\\system32\\Spool", p));
  EXPECT_EQ(p, root_.path() + "/drive_c/Windows/System32/spool");

  // Components that do not exist yet are taken as written.
  ASSERT_TRUE(HostMapPath(u"c:/Windows/NewDir/File.INI", p));
  EXPECT_EQ(p, root_.path() + "/drive_c/Windows/NewDir/File.INI");
}

TEST_F(HostPathTest, FoldsDotsWithoutLeavingTheDrive) {
  std::string p;
  ASSERT_TRUE(HostMapPath(u"C:\\..\\..\\Windows\\.\\Temp\\..\\System32", p));
  EXPECT_EQ(p, root_.path() + "/drive_c/Windows/System32");
}

TEST_F(HostPathTest, RejectsMalformedPaths) {
  struct Case {
    const char16_t* path;
    DWORD error;
  } cases[] = {
      {u"", ERROR_PATH_NOT_FOUND},
      {u"1:\\x", ERROR_INVALID_NAME},
      {u"C:\\a\\b?c", ERROR_INVALID_NAME},
      {u"C:\\a|b", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    std::string p;
    SetLastError(0);
    EXPECT_FALSE(HostMapPath(c.path, p)) << HostToUtf8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << HostToUtf8(c.path);
  }
}

TEST_F(HostPathTest, FactsPersistInTheRoot) {
  EXPECT_EQ(HostGetFact("os.major", "6"), "6");
  ASSERT_TRUE(HostSetFact("os.major", "5"));
  EXPECT_EQ(HostGetFactInt("os.major", 0), 5);
  std::ifstream in(root_.path() + "/host/facts.ini");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "os.major=5");
}

TEST(HostFault, CountsDownThenFiresOnceOrAlways) {
  HostFaultSet("X", 2, 8);
  DWORD e = 0;
  EXPECT_FALSE(HostFaultHit("X", &e));
  EXPECT_TRUE(HostFaultHit("X", &e));
  EXPECT_EQ(e, 8u);
  EXPECT_FALSE(HostFaultHit("X", &e));
  HostFaultSet("Y", 1, 5, true);
  EXPECT_TRUE(HostFaultHit("Y", &e));
  EXPECT_TRUE(HostFaultHit("Y", &e));
  HostFaultClear();
  EXPECT_FALSE(HostFaultHit("Y", &e));
}

TEST(HostText, Utf8RoundTripAndBadSequences) {
  std::u16string w = u"Gr\u00FC\u00DFe \U0001F600";
  EXPECT_EQ(HostToUtf16(HostToUtf8(w)), w);
  EXPECT_EQ(HostToUtf16("\xC3"), u"\uFFFD");
  EXPECT_EQ(HostToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}
