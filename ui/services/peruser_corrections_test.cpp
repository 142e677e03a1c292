/*
 * Runs the terminal-server corrections on INI files laid out by the fixtures and reads the result
 * back key by key. The fixtures ask the path function for the per-user and the common INI; a test
 * then seeds sections, calls one correction and compares the user's INI and the files its entries
 * name. Table-driven tests delete the user's INI at the start of each case, since a done marker or
 * list left by the case before would decide the next one. The LocalLow tests add a third INI as
 * the source, and the package tests use a fixture of their own that also checks the mutex.
 */
#include "ui/services/peruser_corrections.h"

#include <filesystem>
#include <string>

#include "platform/host.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/setting_file_fixture_test.h"
#include "settings/storage/shared_lock.h"
#include "ui/services/driver_paths.h"
#include "ui/services/install_probe_test.h"
#include "ui/services/package_fixture_test.h"
#include "ui/services/shared_root.h"

namespace {

class PerUserTest : public SettingFileTest {
 protected:
  // The fourth-from-last step matters most: the two INIs are told apart by the third argument of
  // the path function, 1 for the user's and 0 for the common one.
  void SetUp() override {
    SettingFileTest::SetUp();
    WCHAR user[MAX_PATH] = {}, common[MAX_PATH] = {};
    ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(user, MAX_PATH, 1, printer_, nullptr));
    ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(common, MAX_PATH, 0, printer_, nullptr));
    user_ = user;
    common_ = common;
    // With one path for both, an entry of the common folder would already lie in the user's folder
    // and the move tests would prove nothing.
    ASSERT_NE(user_, common_);
    // The folders are kept without their last backslash, so "C:\a\b.ini" gives "C:\a" and the
    // tests append "\\name" to it.
    userFolder_ = user_.substr(0, user_.rfind(u'\\'));
    commonFolder_ = common_.substr(0, common_.rfind(u'\\'));
    std::filesystem::create_directories(root_.Host(userFolder_));
  }
  void TearDown() override {
    // Runs after a failed assertion too, so the fact one LocalLow test sets does not reach the
    // tests after it.
    HostSetFact("shell.localLowAbsent", "");
    SettingFileTest::TearDown();
  }
  std::u16string U(const std::u16string& section, const char16_t* key) { return IniValue(user_, section.c_str(), key); }

  std::u16string user_, common_, userFolder_, commonFolder_;
};

// The "marked" case also has a list, which shows that the marker is looked at before "Count": 0
// and not 2.
TEST_F(PerUserTest, TheStateFollowsTheMarkerAndTheList) {
  struct Case {
    const char* what;
    const char16_t* count;
    const char16_t* marker;
    bool file;
    uint8_t state;
  } cases[] = {{"no file", nullptr, nullptr, false, 3},
               {"a list without the marker", u"2", nullptr, true, 2},
               {"marked", u"2", u"1", true, 0},
               {"neither", nullptr, nullptr, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(user_.c_str());
    // The unrelated key makes the file exist without marker or list, which separates "neither"
    // from "no file" although both answer 3.
    if (c.file) Put(user_, printerSection_, u"Other", u"x");
    if (c.count != nullptr) Put(user_, printerSection_, u"Count", c.count);
    if (c.marker != nullptr) Put(user_, printerSection_, u"TSIniCorrectDone", c.marker);
    EXPECT_EQ(InstallTsIniState(printer_, nullptr), c.state);
  }
}

// The list mixes one entry of the common folder with one of the user's own, so a single run shows
// both that the first is re-pointed and that the second keeps its path.
TEST_F(PerUserTest, EntriesOfTheCommonFolderMoveIntoTheUsersFolder) {
  const std::u16string shared = commonFolder_ + u"\\shared.ysr";
  Put(shared, printerSection_, u"dmCopies", u"3");
  // A section other than the printer's, to show that the copy takes over more than the printer
  // section.
  Put(shared, u"condition", u"ConditionOption0_0", u"A");
  const std::u16string own = userFolder_ + u"\\own.ysr";
  Put(user_, printerSection_, u"Count", u"2");
  Put(user_, printerSection_, u"PresetList0", shared);
  Put(user_, printerSection_, u"PresetList0Name", u"Shared");
  Put(user_, printerSection_, u"PresetList1", own);
  Put(user_, printerSection_, u"PresetList1Name", u"Own");
  EXPECT_EQ(InstallCorrectTsIni(printer_, nullptr), 0);
  const std::u16string moved = userFolder_ + u"\\shared.ysr";
  EXPECT_EQ(U(printerSection_, u"PresetList0"), moved);
  // The entry alone is not enough: without the copied sections it would name a file that has no
  // settings in it.
  EXPECT_EQ(IniValue(moved, printerSection_.c_str(), u"dmCopies"), u"3");
  EXPECT_EQ(IniValue(moved, u"condition", u"ConditionOption0_0"), u"A");
  EXPECT_EQ(U(printerSection_, u"PresetList1"), own) << "already the user's";
  EXPECT_EQ(U(printerSection_, u"TSIniCorrectDone"), u"1");
  // No list entry asks for this path; the correction writes it from the user's folder.
  EXPECT_EQ(U(printerSection_, u"DrvDefJobMergePath"), userFolder_ + u"\\YMP");
}

// Entry 0 is complete in each case and only entry 1 is broken, so the 3 shows that one bad entry
// is enough. With "Count" present and the marker absent, InstallTsIniState would still answer 2
// and the correction stays due.
TEST_F(PerUserTest, AnIncompleteListLeavesNoMarker) {
  struct Case {
    const char* what;
    const char16_t* entry1;
    const char16_t* name1;
  } cases[] = {{"an empty entry", u"", u"Two"},
               {"an entry without a folder", u"two.ysr", u"Two"},
               {"an empty name", u"C:\\x\\two.ysr", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(user_.c_str());
    Put(user_, printerSection_, u"Count", u"2");
    Put(user_, printerSection_, u"PresetList0", userFolder_ + u"\\one.ysr");
    Put(user_, printerSection_, u"PresetList0Name", u"One");
    Put(user_, printerSection_, u"PresetList1", c.entry1);
    Put(user_, printerSection_, u"PresetList1Name", c.name1);
    EXPECT_EQ(InstallCorrectTsIni(printer_, nullptr), 3);
    EXPECT_EQ(U(printerSection_, u"TSIniCorrectDone"), u"<absent>");
  }
}

// Adds the old settings folder below LocalLow as the source of a move. Folder and INI name must be
// the ones the correction looks for, or the tests would find nothing to move.
class LocalLowTest : public PerUserTest {
 protected:
  void SetUp() override {
    PerUserTest::SetUp();
    WCHAR low[MAX_PATH] = {};
    ASSERT_TRUE(PathGetLocalAppDataLow(low, MAX_PATH));
    old_ = std::u16string(low) + u"\\_zelt";
    oldIni_ = old_ + u"\\ZELTSETS.ini";
    std::filesystem::create_directories(root_.Host(old_));
  }
  std::u16string old_, oldIni_;
};

TEST_F(LocalLowTest, WithoutALocalLowFolderBothMarkersAreWrittenAtOnce) {
  // The fixture has already created the folder, so it is this fact that makes the LocalLow path
  // unavailable.
  HostSetFact("shell.localLowAbsent", "1");
  EXPECT_EQ(InstallCorrectLocalLow(printer_, nullptr), TRUE);
  EXPECT_EQ(U(printerSection_, u"LocalLowCorrectDone"), u"1");
  // The language part keeps its marker in the language section "us", the printer part in the
  // printer's section, so neither marker can hide the other part's work.
  EXPECT_EQ(U(u"us", u"LocalLowCorrectDone"), u"1");
}

// The LocalLow INI is seeded once for both cases with data for each part: a preset and a job-merge
// path for the printer part, a stamp and the printer information for the language part.
TEST_F(LocalLowTest, EachPartRunsOnceByItsOwnMarker) {
  Put(oldIni_, printerSection_, u"Count", u"1");
  Put(oldIni_, printerSection_, u"PresetList0", old_ + u"\\low.ysr");
  Put(oldIni_, printerSection_, u"DrvDefJobMergePath", old_ + u"\\YMP");
  Put(old_ + u"\\low.ysr", printerSection_, u"dmCopies", u"4");
  Put(oldIni_, u"us", u"StampCount", u"1");
  Put(oldIni_, u"Stamp0us", u"wdmWmChar", u"LOW");
  Put(oldIni_, u"PrinterInformation", u"VARKOINFO", u"low info");
  struct Case {
    const char* what;
    bool printerDone;  // the printer part's marker before
    bool printerRan, languageRan;
  } cases[] = {{"the language part only", true, false, true}, {"both parts", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(user_.c_str());
    // Marking the printer part beforehand must stop that part alone; the absent preset and the
    // copied stamp below show the two are judged separately.
    if (c.printerDone) Put(user_, printerSection_, u"LocalLowCorrectDone", u"1");
    EXPECT_EQ(InstallCorrectLocalLow(printer_, nullptr), TRUE);
    EXPECT_EQ(U(printerSection_, u"PresetList0"), c.printerRan ? userFolder_ + u"\\low.ysr" : u"<absent>");
    EXPECT_EQ(U(printerSection_, u"DrvDefJobMergePath"), c.printerRan ? userFolder_ + u"\\YMP" : u"<absent>");
    if (c.printerRan) EXPECT_EQ(IniValue(userFolder_ + u"\\low.ysr", printerSection_.c_str(), u"dmCopies"), u"4");
    EXPECT_EQ(U(u"Stamp0us", u"wdmWmChar"), c.languageRan ? u"LOW" : u"<absent>");
    // Expected even where the printer part is skipped, so this value travels with the language
    // part.
    EXPECT_EQ(U(u"PrinterInformation", u"VARKOINFO"), u"low info");
    EXPECT_EQ(U(printerSection_, u"LocalLowCorrectDone"), u"1");
    EXPECT_EQ(U(u"us", u"LocalLowCorrectDone"), u"1");
    // Marked: nothing runs again.
    Put(oldIni_, u"Stamp0us", u"wdmWmChar", u"CHANGED");
    EXPECT_EQ(InstallCorrectLocalLow(printer_, nullptr), TRUE);
    EXPECT_EQ(U(u"Stamp0us", u"wdmWmChar"), u"LOW");
    // The source INI outlives the loop pass, so the old value is put back for the next case, which
    // expects "LOW" again.
    Put(oldIni_, u"Stamp0us", u"wdmWmChar", u"LOW");
  }
}

// A preset or quality entry of the LocalLow INI moves into the user's
// folder only under a plain file name: the LocalLow folder can be written
// by low-integrity processes, and a name with a parent step would reach
// files outside the user's folder.
TEST_F(LocalLowTest, OnlyPlainListedFileNamesMoveIntoTheUsersFolder) {
  // A parent step from the LocalLow folder ends here: old_ + "\\../esc.ysr" names esc.ysr in this
  // folder. The same step from the user's folder would end in userParent.
  const std::u16string parent = old_.substr(0, old_.rfind(u'\\'));
  const std::u16string userParent = userFolder_.substr(0, userFolder_.rfind(u'\\'));
  struct Case {
    const char* what;
    const char16_t* countKey;
    const char16_t* key;
    const char16_t* name;  // after the LocalLow folder's backslash
    const char16_t* source;  // the file the entry names, below the LocalLow folder's parent
    const char16_t* target;  // where a move would put it, below the user folder's parent
    bool moved;
  } const cases[] = {
      {"a plain preset", u"Count", u"PresetList0", u"low.ysr", u"_zelt\\low.ysr", nullptr, true},
      {"a preset with a parent step", u"Count", u"PresetList0", u"../esc.ysr", u"esc.ysr", u"esc.ysr", false},
      {"a quality set with a parent step", u"QualityCount", u"QualityList0", u"../escq.ysr", u"escq.ysr", u"escq.ysr",
       false},
      {"a preset with a drive", u"Count", u"PresetList0", u"C:esc.ysr", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(user_.c_str());
    // The cases use different count keys, so a preset entry left from an earlier case would be
    // handled along with the quality entry under test.
    DeleteFileW(oldIni_.c_str());
    const std::u16string entry = old_ + u"\\" + c.name;
    Put(oldIni_, printerSection_, c.countKey, u"1");
    Put(oldIni_, printerSection_, c.key, entry);
    // The source file really exists, so a missing target means that the name was refused and not
    // that there was nothing to copy.
    if (c.source != nullptr) Put(parent + u"\\" + c.source, printerSection_, u"dmCopies", u"4");
    EXPECT_EQ(InstallCorrectLocalLow(printer_, nullptr), TRUE);
    // A refused entry still reaches the user's INI, but with its old LocalLow path unchanged.
    EXPECT_EQ(U(printerSection_, c.key), c.moved ? userFolder_ + u"\\" + c.name : entry);
    if (c.target != nullptr) {
      EXPECT_FALSE(PathFileExists((userParent + u"\\" + c.target).c_str())) << "a file outside the user's folder";
    }
    // A refused name does not hold back the marker, so the part is not tried again at the next
    // call.
    EXPECT_EQ(U(printerSection_, u"LocalLowCorrectDone"), u"1");
  }
}

// Three listed files try the name rule: a plain name after "%sysdir%", one with a parent step
// after it, and a plain name without the prefix. Only the first may be copied.
TEST_F(LocalLowTest, OnlyPlainShippedFileNamesAreCopied) {
  const std::u16string list = userFolder_ + u"\\default.ysb";
  Put(user_, printerSection_, u"DefaultYst", list);
  // With the printer part marked done, the language part alone accounts for the copied file.
  Put(user_, printerSection_, u"LocalLowCorrectDone", u"1");
  Put(list, u"us", u"NumDeficonfiles", u"3");
  Put(list, u"us", u"Deficonfiles1", u"%sysdir%ok.ysd");
  Put(list, u"us", u"Deficonfiles2", u"%sysdir%..\\x.ysd");
  Put(list, u"us", u"Deficonfiles3", u"plain.ysd");
  Put(oldIni_, u"us", u"YstVersion", u"322");
  for (const char16_t* name : {u"\\ok.ysd", u"\\plain.ysd"}) Put(old_ + name, u"us", u"k", u"v");
  // Placed where "..\x.ysd" leads from the LocalLow folder, so the refused copy would have had a
  // source.
  Put(old_.substr(0, old_.rfind(u'\\')) + u"\\x.ysd", u"us", u"k", u"v");
  EXPECT_EQ(InstallCorrectLocalLow(printer_, nullptr), TRUE);
  EXPECT_TRUE(PathFileExists((userFolder_ + u"\\ok.ysd").c_str()));
  EXPECT_FALSE(PathFileExists((userFolder_ + u"\\plain.ysd").c_str())) << "not shipped into the system directory";
  const std::u16string outside = userFolder_.substr(0, userFolder_.rfind(u'\\')) + u"\\x.ysd";
  EXPECT_FALSE(PathFileExists(outside.c_str()));
  // The name must not be shortened to its last part and copied under that either.
  EXPECT_FALSE(PathFileExists((userFolder_ + u"\\x.ysd").c_str()));
}

}  // namespace

namespace {

// The settings package the common settings INI names, copied into a
// terminal-server user's settings.
class PackageCopyTest : public PackageTest {
 protected:
  // The user's folder is created by hand because the preset and quality files are to be written
  // into it.
  void SetUp() override {
    PackageTest::SetUp();
    TerminalServer();
    ShipPackage();
    WCHAR user[MAX_PATH] = {}, common[MAX_PATH] = {};
    ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(user, MAX_PATH, 1, printer_, nullptr));
    ASSERT_TRUE(PathGetSettingsIniForPrinterWithInfo(common, MAX_PATH, 0, printer_, nullptr));
    user_ = user;
    common_ = common;
    // Unlike in PerUserTest the last backslash is kept here, so file names are appended without
    // one.
    userFolder_ = user_.substr(0, user_.rfind(u'\\') + 1);
    commonFolder_ = common_.substr(0, common_.rfind(u'\\') + 1);
    std::filesystem::create_directories(root_.Host(userFolder_));
  }
  std::u16string U(const char16_t* key) { return Get(user_, printerSection_, key); }
  std::u16string user_, common_, userFolder_, commonFolder_;
};

// The middle case is the telling one: "DefaultYst" is copied, but without "BatchInstYst" neither
// the package nor the lists are taken over, even though the common INI has both lists filled.
TEST_F(PackageCopyTest, TheNamedPackageAndTheListsReachTheUser) {
  const std::u16string preset = commonFolder_ + u"ZELTPRE1.ysd";
  const std::u16string quality = commonFolder_ + u"ZELTQ1.ysq";
  struct Case {
    const char* what;
    const char16_t* defaultYst;
    const char16_t* batchYst;
    bool lists;  // the lists and the package's settings reach the user
  } const cases[] = {
      {"nothing named", nullptr, nullptr, false},
      {"only the default list", u"ZELTDEF.ysb", nullptr, false},
      {"both named", u"ZELTDEF.ysb", u"ZELTDEF.ysb", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(user_.c_str());
    DeleteFileW(common_.c_str());
    // Gives the user an INI that exists but holds no list, so "<absent>" below speaks of the key
    // and not of the file.
    Put(user_, printerSection_, u"Other", u"x");
    if (c.defaultYst != nullptr) Put(common_, printerSection_, u"DefaultYst", c.defaultYst);
    if (c.batchYst != nullptr) Put(common_, printerSection_, u"BatchInstYst", c.batchYst);
    Put(common_, printerSection_, u"Count", u"1");
    Put(common_, printerSection_, u"PresetList0", preset);
    Put(common_, printerSection_, u"PresetList0Name", u"Draft");
    Put(common_, printerSection_, u"QualityCount", u"1");
    Put(common_, printerSection_, u"QualityList0", quality);
    Put(common_, printerSection_, u"QualityList0Name", u"Fine");
    Put(preset, printerSection_, u"dmCopies", u"4");
    Put(preset, u"condition", u"c", u"1");
    Put(quality, printerSection_, u"q", u"2");
    EXPECT_EQ(InstallCopyPackageSettings(printer_, nullptr, nullptr), 0);
    EXPECT_EQ(LockHeldByThisThread(), 0) << "the mutex is released on every path";
    EXPECT_EQ(U(u"DefaultYst"), c.defaultYst != nullptr ? c.defaultYst : u"<absent>");
    EXPECT_EQ(U(u"BatchInstYst"), c.batchYst != nullptr ? c.batchYst : u"<absent>");
    const std::u16string movedPreset = userFolder_ + u"ZELTPRE1.ysd";
    const std::u16string movedQuality = userFolder_ + u"ZELTQ1.ysq";
    EXPECT_EQ(U(u"Count"), c.lists ? u"1" : u"<absent>");
    // The entry must name the user's copy. Left on the common path, the user's later changes would
    // go to the shared file.
    EXPECT_EQ(U(u"PresetList0"), c.lists ? movedPreset : u"<absent>");
    EXPECT_EQ(U(u"PresetList0Name"), c.lists ? u"Draft" : u"<absent>");
    EXPECT_EQ(U(u"QualityList0"), c.lists ? movedQuality : u"<absent>");
    EXPECT_EQ(U(u"QualityList0Name"), c.lists ? u"Fine" : u"<absent>");
    if (c.lists) {
      EXPECT_EQ(Get(movedPreset, printerSection_, u"dmCopies"), u"4");
      EXPECT_EQ(Get(movedPreset, u"condition", u"c"), u"1");
      EXPECT_EQ(Get(movedQuality, printerSection_, u"q"), u"2");
      // The package's free sizes are the user's own now.
      EXPECT_EQ(Get(user_, u"FreeSize0us", u"wdmFreeSizeName"), u"Package card");
    }
  }
}

// The early return is taken before anything is copied, and it too must leave this thread without
// the mutex, or other holders would wait on it.
TEST_F(PackageCopyTest, WithoutTheSettingsPathsItAnswersOne) {
  Put(common_, printerSection_, u"DefaultYst", u"ZELTDEF.ysb");
  ASSERT_TRUE(install_probe::MakeStop());
  EXPECT_EQ(InstallCopyPackageSettings(printer_, nullptr, nullptr), 1);
  EXPECT_EQ(LockHeldByThisThread(), 0);
}

}  // namespace
