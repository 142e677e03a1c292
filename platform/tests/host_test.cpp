/*
 * Checks how Windows paths map onto a host root folder, how facts and font faces are kept in that
 * root, how injected faults count down, and how text converts between UTF-8 and UTF-16. The path
 * tests work on a root that holds a drive_c tree: they change the tree directly on disk, then
 * compare the mapper's answer with the root's path plus an expected tail. Steps within a test
 * often build on the state left by the one before, so their order matters. The fault and text
 * tests need no root.
 */
#include "platform/host.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/files.h"
#include "platform/font_files.h"
#include "testsupport/host_fixture.h"

class HostPathTest : public HostTest {};

TEST_F(HostPathTest, MapsDrivesAndMatchesExistingComponentsWithoutCase) {
  std::string p;
  // Existing components take their spelling from disk, not from the caller: WINDOWS becomes
  // Windows, system32 becomes System32 and Spool becomes spool.
  ASSERT_TRUE(HostMapPath(u"C:\\WINDOWS\\system32\\Spool", p));
  EXPECT_EQ(p, root_.path() + "/drive_c/Windows/System32/spool");

  // Components that do not exist yet are taken as written.
  ASSERT_TRUE(HostMapPath(u"c:/Windows/NewDir/File.INI", p));
  // A lower-case drive letter and forward slashes are accepted too.
  EXPECT_EQ(p, root_.path() + "/drive_c/Windows/NewDir/File.INI");
}

// The last component of a path whose folders exist: the file as written,
// the file in another case, a file that is missing, and the same with the
// folders in another case too.
TEST_F(HostPathTest, LastComponentMatchesTheFolderEntryWithoutCase) {
  const std::string folder = root_.path() + "/drive_c/Windows/Temp";
  std::ofstream(folder + "/Mixed.Ini") << "x";
  // Two entries that differ only in case can exist on a case-sensitive host. The exact spelling
  // must win, or the answer would depend on the order in which the folder lists them.
  std::ofstream(folder + "/BOTH.ini") << "x";
  std::ofstream(folder + "/both.ini") << "x";
  // A plain file used as if it were a folder: the mapper still matches its name without case and
  // appends the rest as written, leaving any error to whoever opens the result.
  std::ofstream(folder + "/plain.txt") << "x";
  struct Case {
    const char16_t* path;
    std::string host;  // under the host root
  } cases[] = {
      {u"C:\\Windows\\Temp\\Mixed.Ini", "/drive_c/Windows/Temp/Mixed.Ini"},
      {u"C:\\Windows\\Temp\\MIXED.INI", "/drive_c/Windows/Temp/Mixed.Ini"},
      {u"c:\\windows\\TEMP\\mixed.ini", "/drive_c/Windows/Temp/Mixed.Ini"},
      {u"C:\\Windows\\Temp\\both.ini", "/drive_c/Windows/Temp/both.ini"},
      {u"C:\\Windows\\Temp\\BOTH.ini", "/drive_c/Windows/Temp/BOTH.ini"},
      {u"C:\\Windows\\Temp\\Missing.ini", "/drive_c/Windows/Temp/Missing.ini"},
      {u"C:\\WINDOWS\\temp\\Missing.ini", "/drive_c/Windows/Temp/Missing.ini"},
      {u"C:\\Windows\\Temp\\plain.txt\\x", "/drive_c/Windows/Temp/plain.txt/x"},
      {u"C:\\Windows\\Temp\\PLAIN.TXT\\x", "/drive_c/Windows/Temp/plain.txt/x"},
      {u"C:\\Windows\\NoSuch\\Mixed.Ini", "/drive_c/Windows/NoSuch/Mixed.Ini"},
  };
  for (const Case& c : cases) {
    std::string p;
    ASSERT_TRUE(HostMapPath(c.path, p)) << HostToUtf8(c.path);
    EXPECT_EQ(p, root_.path() + c.host) << HostToUtf8(c.path);
  }
}

// A path not found as written maps again the same way while its folders
// hold the same names; an entry made, renamed or removed in any folder the
// answer rests on (by this process or another) maps it afresh.
TEST_F(HostPathTest, APathInAnotherCaseMapsAfreshWhenItsFoldersNamesChange) {
  namespace fs = std::filesystem;
  const std::string c = root_.path() + "/drive_c";
  // Changes the tree from a separate process, so nothing in this process takes part in the write.
  // A failed ASSERT returns from the lambda alone: it is recorded, but the step goes on. Paths are
  // passed in single quotes.
  const auto shell = [](const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; };
  // Each step starts from the tree the previous one left, so rows can't be reordered. In the third
  // row the new WINDOWS/temp matches exactly and is empty: Mixed.ini is then missing, although
  // Windows/Temp still holds MIXED.INI. An exact folder wins, and the search does not go back to
  // try the other.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string folded;   // C:\WINDOWS\temp\Mixed.ini, under the root
    std::string missing;  // C:\Windows\Temp\k\x.ini
    bool found;           // whether GetFileAttributesW finds the first
  } steps[] = {
      {"nothing yet", [] {}, "/drive_c/Windows/Temp/Mixed.ini", "/drive_c/Windows/Temp/k/x.ini", false},
      {"the file made in another case by another process", [&] { shell("touch '" + c + "/Windows/Temp/MIXED.INI'"); },
       "/drive_c/Windows/Temp/MIXED.INI", "/drive_c/Windows/Temp/k/x.ini", true},
      {"a folder of the exact case beside the one matched", [&] { fs::create_directories(c + "/WINDOWS/temp"); },
       "/drive_c/WINDOWS/temp/Mixed.ini", "/drive_c/Windows/Temp/k/x.ini", false},
      {"that folder renamed away by another process", [&] { shell("mv '" + c + "/WINDOWS' '" + c + "/Gone'"); },
       "/drive_c/Windows/Temp/MIXED.INI", "/drive_c/Windows/Temp/k/x.ini", true},
      {"the missing folder made in another case", [&] { fs::create_directories(c + "/Windows/Temp/K"); },
       "/drive_c/Windows/Temp/MIXED.INI", "/drive_c/Windows/Temp/K/x.ini", true},
      {"the file in it, in another case", [&] { std::ofstream(c + "/Windows/Temp/K/X.INI") << "x"; },
       "/drive_c/Windows/Temp/MIXED.INI", "/drive_c/Windows/Temp/K/X.INI", true},
      {"both files removed by another process",
       [&] { shell("rm '" + c + "/Windows/Temp/MIXED.INI' '" + c + "/Windows/Temp/K/X.INI'"); },
       "/drive_c/Windows/Temp/Mixed.ini", "/drive_c/Windows/Temp/K/x.ini", false},
  };
  for (const Step& step : steps) {
    step.change();
    // Twice: the second mapping is the one that may be answered as kept.
    for (int round = 0; round < 2; ++round) {
      std::string p;
      ASSERT_TRUE(HostMapPath(u"C:\\WINDOWS\\temp\\Mixed.ini", p)) << step.what;
      EXPECT_EQ(p, root_.path() + step.folded) << step.what;
      ASSERT_TRUE(HostMapPath(u"C:\\Windows\\Temp\\k\\x.ini", p)) << step.what;
      EXPECT_EQ(p, root_.path() + step.missing) << step.what;
      // Cleared so that the code read below can come only from this lookup.
      SetLastError(0);
      const DWORD attributes = GetFileAttributesW(u"C:\\WINDOWS\\temp\\Mixed.ini");
      EXPECT_EQ(attributes != INVALID_FILE_ATTRIBUTES, step.found) << step.what;
      if (!step.found) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << step.what;
    }
  }
}

TEST_F(HostPathTest, FoldsDotsWithoutLeavingTheDrive) {
  std::string p;
  // The two leading ".." stop at the drive's root, "." is dropped, and "Temp\.." cancels out,
  // which leaves Windows\System32.
  ASSERT_TRUE(HostMapPath(u"C:\\..\\..\\Windows\\.\\Temp\\..\\System32", p));
  EXPECT_EQ(p, root_.path() + "/drive_c/Windows/System32");
}

TEST_F(HostPathTest, RejectsMalformedPaths) {
  // An empty path reports a path not found, while a digit as drive letter and the characters "?"
  // and "|" report an invalid name.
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
  // Reads the file itself instead of asking HostGetFact, so a value held only in memory would not
  // pass. The fact must stand on the first line as name=value.
  std::ifstream in(root_.path() + "/host/facts.ini");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "os.major=5");
}

TEST_F(HostPathTest, EveryRootHasTheDejaVuFacesInItsFontsFolder) {
  struct Case {
    const char16_t* winPath;
    const char* system;
  } cases[] = {
      {u"C:\\Windows\\Fonts\\DejaVuSans.ttf", "DejaVuSans.ttf"},
      {u"C:\\WINDOWS\\fonts\\dejavusans-bold.ttf", "DejaVuSans-Bold.ttf"},
      {u"C:\\Windows\\Fonts\\DejaVuSerif.ttf", "DejaVuSerif.ttf"},
      {u"C:\\Windows\\Fonts\\DejaVuSerif-Bold.ttf", "DejaVuSerif-Bold.ttf"},
      {u"C:\\Windows\\Fonts\\DejaVuSansMono.ttf", "DejaVuSansMono.ttf"},
      {u"C:\\Windows\\Fonts\\DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Bold.ttf"},
  };
  for (const auto& c : cases) {
    std::string p;
    ASSERT_TRUE(HostMapPath(c.winPath, p)) << HostToUtf8(c.winPath);
    // On failure file_size returns the same maximum value for any file, so two missing files would
    // compare equal. The check of ec catches that case, and the comparison catches one missing
    // file.
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(p, ec),
              std::filesystem::file_size(std::string(kHostSystemFontFolder) + "/" + c.system, ec))
        << p;
    EXPECT_FALSE(ec) << p;
  }
  // The font loader reads the faces of the machine, not of the system.
  EXPECT_EQ(HostFontFolder(), root_.path() + "/drive_c/Windows/Fonts");
  // A bold weight of 700 must lead to the bold file, here the serif one standing in for Times New
  // Roman.
  EXPECT_EQ(HostFontFileFor(u"Times New Roman", 700, 0), root_.path() + "/drive_c/Windows/Fonts/DejaVuSerif-Bold.ttf");
  auto face = HostFontOpen(HostFontFileFor(u"Arial", 400, 0));
  ASSERT_NE(face, nullptr);

  // A folder set as a fact wins; a root whose faces were removed falls back
  // to the system's folder; laying the root out again puts them back.
  ASSERT_TRUE(HostSetFact("display.fonts", "/elsewhere"));
  EXPECT_EQ(HostFontFolder(), "/elsewhere");
  // An empty value counts as no folder set; otherwise the next lookup would return an empty path.
  ASSERT_TRUE(HostSetFact("display.fonts", ""));
  // Removing this one face is enough to cause the fallback, though the other faces stay in the
  // folder.
  std::filesystem::remove(root_.path() + "/drive_c/Windows/Fonts/DejaVuSans.ttf");
  EXPECT_EQ(HostFontFolder(), kHostSystemFontFolder);
  EXPECT_TRUE(HostInstallFonts(root_.path()));
  EXPECT_EQ(HostFontFolder(), root_.path() + "/drive_c/Windows/Fonts");
}

TEST(HostFault, CountsDownThenFiresOnceOrAlways) {
  // Armed to fire on the second hit with error 8: the first hit passes, the second reports 8, and
  // the third passes again because the fault is spent.
  HostFaultSet("X", 2, 8);
  DWORD e = 0;
  EXPECT_FALSE(HostFaultHit("X", &e));
  EXPECT_TRUE(HostFaultHit("X", &e));
  EXPECT_EQ(e, 8u);
  EXPECT_FALSE(HostFaultHit("X", &e));
  // The fourth argument keeps the fault firing on every hit from the first on, until
  // HostFaultClear drops it.
  HostFaultSet("Y", 1, 5, true);
  EXPECT_TRUE(HostFaultHit("Y", &e));
  EXPECT_TRUE(HostFaultHit("Y", &e));
  HostFaultClear();
  EXPECT_FALSE(HostFaultHit("Y", &e));
}

TEST(HostText, Utf8RoundTripAndBadSequences) {
  // U+1F600 takes two UTF-16 units and four UTF-8 bytes, so the round trip also covers surrogate
  // pairs.
  std::u16string w = u"Gr\u00FC\u00DFe \U0001F600";
  EXPECT_EQ(HostToUtf16(HostToUtf8(w)), w);
  // A lead byte with nothing after it becomes one replacement character. The next line checks the
  // reverse: a lone surrogate becomes EF BF BD, the UTF-8 form of U+FFFD.
  EXPECT_EQ(HostToUtf16("\xC3"), u"\uFFFD");
  EXPECT_EQ(HostToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}
