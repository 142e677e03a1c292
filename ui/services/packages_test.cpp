/*
 * Tests exporting a printer's settings as a package, deleting and installing packages, and the
 * helpers that copy or delete files by rule. The name tests need no instance. The others run on a
 * fixture that fills a settings INI with known numbers and stops the host clock, so package names
 * can be written out as literals. A typical case stores lists, builds the main path, exports, then
 * reads the written INI files back. The event recorder is shared global state that SetUp empties,
 * and TearDown lets the clock run again.
 */
#include "ui/services/packages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/profile.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/instance/instance_create.h"
#include "settings/settings_flavour.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "ui/services/file_helpers.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/setting_file_fixture_test.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// Globals, because the module table takes a plain function pointer, which can carry no state of
// its own. Both vectors grow together, so entry n of one belongs to entry n of the other.
std::vector<uint32_t> g_events;
std::vector<std::u16string> g_eventPaths;

int HearPackageEvents(SettingsInstance*, uint32_t event, void* data, void*) {
  if (event == kUcfEventPackagePresets || event == kUcfEventPackageQualities) {
    g_events.push_back(event);
    g_eventPaths.push_back(data != nullptr ? static_cast<const WCHAR*>(data) : u"<none>");
  }
  return 0;
}

std::u16string Base36(uint32_t v) {
  WCHAR out[7];
  PkgBase36(v, out);
  return out;
}

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

// The count is a calendar sum and not elapsed seconds: the expected values come out with 31 days
// to a month and 372 to a year. For 2024-03-05 14:07:09 that is 54*372 + 2*31 + 4 = 20154 days, or
// 1741305600 seconds, plus 50829 for the time of day, which gives 1741356429.
TEST(PackageNamesTest, TimeCountAndDigits) {
  struct Case {
    SYSTEMTIME at;
    uint32_t count;
    const char16_t* digits;
  } cases[] = {
      {At(1970, 1, 1, 0, 0, 0), 0u, u"000000"},
      {At(2024, 3, 5, 14, 7, 9), 1741356429u, u"SSRB7X"},
      // Past 2^31: the count stays defined and keeps its low six digits.
      {At(2040, 1, 1, 0, 0, 0), 2249856000u, u"17I800"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PkgTimeCount(c.at), c.count) << c.at.wYear;
    EXPECT_EQ(Base36(PkgTimeCount(c.at)), c.digits) << c.at.wYear;
  }
  // Six digits hold values below 36^6 = 2176782336, so that number itself loses its leading 1 and
  // wraps to 000000. In the same way 2249856000 above leaves 73073664, which is written 17I800.
  struct Digits {
    uint32_t value;
    const char16_t* text;
  } digits[] = {{0, u"000000"}, {35, u"00000Z"}, {36, u"000010"}, {2176782335u, u"ZZZZZZ"}, {2176782336u, u"000000"}};
  for (const Digits& d : digits) EXPECT_EQ(Base36(d.value), d.text) << d.value;
}

TEST(PackageNamesTest, IncrementAndDecrementCarry) {
  struct Case {
    const char16_t* before;
    const char16_t* after;
  } cases[] = {{u"00000Z", u"000010"}, {u"ZZZZZZ", u"000000"}, {u"000009", u"00000A"}, {u"SSRB7X", u"SSRB7Y"},
               {u"0ZZZZZ", u"100000"}};
  for (const Case& c : cases) {
    std::u16string text = c.before;
    // Both functions edit the six characters in place, so the decrement starts from the
    // incremented text and has to restore the original. ZZZZZZ wraps to 000000, and stepping back
    // borrows through all six digits.
    PkgIncrementName(text.data());
    EXPECT_EQ(text, c.after) << Narrow(c.before);
    DecrementBase36Name(text.data());
    EXPECT_EQ(text, c.before) << Narrow(c.before);
  }
}

TEST(PackageNamesTest, ListFileAndMemberNames) {
  WCHAR out[MAX_PATH];
  ASSERT_TRUE(PkgListFilePath(u"C:\\data\\office.yst", out, MAX_PATH));
  EXPECT_EQ(std::u16string(out), u"C:\\data\\office.lst");
  // The dot sits in a folder name here, so it starts no extension: .lst is appended to the whole
  // path.
  ASSERT_TRUE(PkgListFilePath(u"C:\\da.ta\\office", out, MAX_PATH));
  EXPECT_EQ(std::u16string(out), u"C:\\da.ta\\office.lst");
  const WCHAR* main = u"C:\\_zelt\\zelt\\20240305140709office\\YSSRB7X1.ysb";
  // The main name is Y, six base-36 digits, a 1 and the extension. A member puts its own index in
  // place of that 1 as a single digit, so 11 becomes B and 35 becomes Z. Quality sets use the six
  // digits plus one, SSRB7Y after SSRB7X. Index 36 has no single digit and -1 lies below the
  // range, so neither gets a name.
  struct Case {
    int index, quality;
    const char16_t* name;  // null: no member
  } cases[] = {{0, 0, u"YSSRB7X0.ysd"}, {11, 0, u"YSSRB7XB.ysd"}, {35, 0, u"YSSRB7XZ.ysd"},
               {0, 1, u"YSSRB7Y0.ysq"}, {36, 0, nullptr},         {-1, 1, nullptr}};
  for (const Case& c : cases) {
    const int made = PkgMemberPath(main, c.index, c.quality, out);
    ASSERT_EQ(made, c.name != nullptr ? 1 : 0) << c.index;
    if (c.name != nullptr)
      EXPECT_EQ(std::u16string(out), std::u16string(u"C:\\_zelt\\zelt\\20240305140709office\\") + c.name);
  }
}

// The sample printer's instance with its settings INI holding presets,
// quality sets, the free-size slots and stamps.
class PackageTest : public SettingFileTest {
 protected:
  void SetUp() override {
    SettingFileTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(UseModel("sample.zmd"));
    // This second becomes the folder stamp 20240305140709 and the name SSRB7X in the expectations
    // below. Two exports of the same user file in one test therefore land on the same path.
    HostStopLocalTime(At(2024, 3, 5, 14, 7, 9));
    CreateDirectoryW(u"C:\\data", nullptr);
    language_ = InstGetLanguageSection(&inst_);
    // An export fails when a free-size slot has no section, so all ten are filled. The widths 1000
    // to 1009 differ, which shows whether a slot kept its number.
    for (int slot = 0; slot < 10; ++slot) {
      WCHAR section[64];
      ListFormatFreeSizeSection(section, 64, slot, &inst_);
      Put(SettingsIni(), section, u"Width", Digits(1000 + slot));
    }
    g_events.clear();
    g_eventPaths.clear();
  }
  void TearDown() override {
    HostResumeLocalTime();
    SettingFileTest::TearDown();
  }
  // Duplex and the display name carry the preset's number, so a mixed-up order in a package shows
  // in the values. The last argument of the key format picks the entry: 0 for the file path, 1 for
  // the name.
  void Presets(int n) {
    Put(SettingsIni(), printerSection_, u"Count", Digits(n));
    for (int i = 0; i < n; ++i) {
      const std::u16string path = folder_ + u"\\preset" + Digits(i) + u".ysd";
      Put(path, language_, u"Duplex", Digits(i));
      WCHAR key[48];
      ListFormatPresetKey(key, 48, static_cast<uint32_t>(i), 0);
      Put(SettingsIni(), printerSection_, key, path);
      ListFormatPresetKey(key, 48, static_cast<uint32_t>(i), 1);
      Put(SettingsIni(), printerSection_, key, u"Preset " + Digits(i));
    }
  }
  void Qualities(int n) {
    Put(SettingsIni(), printerSection_, u"QualityCount", Digits(n));
    for (int i = 0; i < n; ++i) {
      const std::u16string path = folder_ + u"\\quality" + Digits(i) + u".ysq";
      Put(path, language_, u"Gamma", Digits(i));
      WCHAR key[40];
      ListFormatQualityKey(key, 40, i);
      Put(SettingsIni(), printerSection_, key, path);
      Put(SettingsIni(), printerSection_, std::u16string(key) + u"Name", u"Set " + Digits(i));
    }
  }
  // PkgMakePath and PkgExport as the settings-file dialog runs them.
  int Export(const std::u16string& user, WCHAR (&main)[MAX_PATH]) {
    // -1 stands for a path that could not be built, so a test that expects 0 proves that the
    // export itself refused.
    if (!PkgMakePath(user.c_str(), main, &inst_)) return -1;
    return PkgExport(user.c_str(), main, &inst_);
  }
  std::u16string V(const std::u16string& file, const std::u16string& section, const char16_t* key) {
    return IniValue(file, section.c_str(), key);
  }
  // One fault per case of the failure test.
  void Spoil(int k) {
    WCHAR section[64];
    // Case 0 counts one stamp but stores no section for it. In cases 1 and 2 the null key makes
    // the profile call delete the whole section. Cases 2 and 3 list a preset first, so that the
    // export has a preset file to read. In case 3 the value alone is kPkgSectionChars long, and
    // its key comes on top.
    switch (k) {
      case 0:
        Put(SettingsIni(), language_, u"StampCount", u"1");
        break;
      case 1:
        ListFormatFreeSizeSection(section, 64, 4, &inst_);
        WritePrivateProfileStringW(section, nullptr, nullptr, SettingsIni().c_str());
        break;
      case 2:
        Presets(1);
        WritePrivateProfileStringW(language_.c_str(), nullptr, nullptr, (folder_ + u"\\preset0.ysd").c_str());
        break;
      default:
        Presets(1);
        Put(folder_ + u"\\preset0.ysd", language_, u"Long", std::u16string(kPkgSectionChars, u'x'));
    }
  }
  std::u16string language_;
};

constexpr const char16_t* kUser = u"C:\\data\\office.yst";
constexpr const char16_t* kFolder = u"C:\\_zelt\\zelt\\20240305140709office\\";

// Twelve presets reach past the decimal digits. The lists inside the files count from 1 while the
// member digit counts from 0, so Deficonfiles12 names the member ending in B, which is index 11.
TEST_F(PackageTest, ExportWritesTheMainFileMembersAndListFile) {
  Presets(12);
  Qualities(1);
  WCHAR main[MAX_PATH];
  ASSERT_EQ(Export(kUser, main), 1);
  const std::u16string folder = kFolder;
  EXPECT_EQ(std::u16string(main), folder + u"YSSRB7X1.ysb");

  EXPECT_EQ(V(main, language_, u"NumDeficonfiles"), u"12");
  EXPECT_EQ(V(main, language_, u"Deficonfiles1"), u"%sysdir%YSSRB7X0.ysd");
  EXPECT_EQ(V(main, language_, u"Deficonfiles12"), u"%sysdir%YSSRB7XB.ysd");
  EXPECT_EQ(V(main, language_, u"NumDefqualityfiles"), u"1");
  EXPECT_EQ(V(main, language_, u"Defqualityfiles1"), u"%sysdir%YSSRB7Y0.ysq");
  EXPECT_EQ(V(main, language_, u"FreeSizeCount"), u"10");
  EXPECT_EQ(V(main, language_ == u"us" ? u"FreeSize9us" : u"FreeSize9" + language_, u"Width"), u"1009");
  // An empty stamp list: a count of 0 and no stamp section.
  EXPECT_EQ(V(main, language_, u"StampCount"), u"0");
  EXPECT_EQ(FileText(main).find("[Stamp"), std::string::npos);
  EXPECT_NE(V(main, language_, u"YstVersion"), u"<absent>");
  EXPECT_EQ(V(main, u"ScenarioInstallData", u"DefaultYstName"), kUser);

  const std::u16string preset11 = folder + u"YSSRB7XB.ysd";
  EXPECT_EQ(V(preset11, language_, u"Duplex"), u"11");
  EXPECT_EQ(V(preset11, language_, u"setname"), u"Preset 11");
  const std::u16string quality0 = folder + u"YSSRB7Y0.ysq";
  EXPECT_EQ(V(quality0, language_, u"Gamma"), u"0");
  EXPECT_EQ(V(quality0, language_, u"qualityname"), u"Set 0");

  // The list file sits beside the user's file. Its OtherFiles numbers run on across both kinds: 1
  // to 12 are the presets, 13 is the quality set, and 14 must be absent.
  const std::u16string list = u"C:\\data\\office.lst";
  EXPECT_EQ(V(list, u"ScenarioInstallData", u"VARKOZELTDriverFileList"), u"1");
  EXPECT_EQ(V(list, u"ScenarioInstallData", u"DefaultYst"), main);
  EXPECT_EQ(V(list, u"ScenarioInstallData", u"OtherFiles1"), folder + u"YSSRB7X0.ysd");
  EXPECT_EQ(V(list, u"ScenarioInstallData", u"OtherFiles12"), preset11);
  EXPECT_EQ(V(list, u"ScenarioInstallData", u"OtherFiles13"), quality0);
  EXPECT_EQ(V(list, u"ScenarioInstallData", u"OtherFiles14"), u"<absent>");

  for (const std::u16string& file : {std::u16string(kUser), std::u16string(main), preset11, quality0, list}) {
    EXPECT_EQ(V(file, u"ScenarioInstallData", u"DriverType"), u"ZELT") << Narrow(file);
    EXPECT_EQ(V(file, u"ScenarioInstallData", u"YstFileOSVersion"), u"1") << Narrow(file);
    EXPECT_EQ(V(file, u"ScenarioInstallData", u"DriverVersion"), u"7.70") << Narrow(file);
    EXPECT_EQ(V(file, u"ScenarioInstallData", u"DrvInst"), driver_) << Narrow(file);
  }
}

// A stored stamp count beyond the watermark list: the package gets the
// list's 32 stamps, not one section per count.
TEST_F(PackageTest, AStoredStampCountBeyondTheListExportsTheListsStamps) {
  // Forty real sections are stored, so more than 32 could be found. The 32 in the package then
  // comes from the list's limit and not from a lack of sections.
  for (int n = 0; n < 40; ++n) {
    WCHAR section[64];
    ListFormatStampSection(section, 64, n, &inst_);
    Put(SettingsIni(), section, u"YstVersion", u"1");
  }
  Put(SettingsIni(), language_, u"StampCount", u"2000000");
  WCHAR main[MAX_PATH];
  ASSERT_EQ(Export(kUser, main), 1);
  EXPECT_EQ(V(main, language_, u"StampCount"), u"32");
  const std::string text = FileText(main);
  size_t sections = 0;
  for (size_t at = text.find("[Stamp"); at != std::string::npos; at = text.find("[Stamp", at + 1)) ++sections;
  EXPECT_EQ(sections, 32u);
}

TEST_F(PackageTest, AMissingOrOversizedSectionFailsTheExport) {
  const char* cases[] = {"a listed stamp without its section", "an empty free-size slot",
                         "a preset file without the language section", "a preset section longer than the buffer"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(cases[k]);
    // The framework has already run SetUp and will run TearDown at the end, so each round tears
    // down first. The calls stay paired, and no case sees the damage done by the one before.
    TearDown();
    SetUp();
    Spoil(k);
    WCHAR main[MAX_PATH];
    EXPECT_EQ(Export(kUser, main), 0);
  }
}

TEST_F(PackageTest, EventsFollowPresetsAndQualitiesOnlyUnderALock) {
  // Static, because the fixture's table keeps a pointer to the rows and is still there after this
  // body returns, when TearDown runs.
  static const UcfModule kRows[] = {{0, nullptr, nullptr, nullptr, &HearPackageEvents}};
  table_ = {const_cast<UcfModule*>(kRows), 1};
  WCHAR main[MAX_PATH];
  ASSERT_EQ(Export(kUser, main), 1);
  EXPECT_TRUE(g_events.empty());
  // The first export ran without this lock item and sent nothing. With it set, presets are
  // reported before quality sets, although this test stores neither list.
  ItemSetValue(&inst_, Item::zdmLock000InfoBitDefault, 1);
  ASSERT_EQ(Export(kUser, main), 1);
  EXPECT_EQ(g_events, (std::vector<uint32_t>{kUcfEventPackagePresets, kUcfEventPackageQualities}));
  for (const auto& path : g_eventPaths) EXPECT_EQ(path, main);
}

TEST_F(PackageTest, ALongStemIsCutToAPathOf259Characters) {
  const std::u16string user = u"C:\\data\\" + std::u16string(240, u'n') + u".yst";
  WCHAR main[MAX_PATH];
  ASSERT_EQ(PkgMakePath(user.c_str(), main, &inst_), 1);
  EXPECT_EQ(std::u16string(main).size(), 259u);
  EXPECT_EQ(std::u16string(main).substr(std::u16string(main).size() - 12), u"YSSRB7X1.ysb");
  EXPECT_NE(GetFileAttributesW(std::u16string(main).substr(0, 246).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PackageTest, DeleteGoesOnlyThroughAListNamingAPackage) {
  Presets(1);
  WCHAR main[MAX_PATH];
  ASSERT_EQ(Export(kUser, main), 1);
  const std::u16string folder = std::u16string(kFolder);
  // Without a list file nothing goes.
  EXPECT_EQ(PkgDelete(u"C:\\data\\other.yst", &inst_), 1);
  EXPECT_TRUE(PathFileExists(main));

  CreateDirectoryW(u"C:\\Important", nullptr);
  Put(u"C:\\Important\\x.ysb", u"s", u"k", u"v");
  struct Case {
    const char16_t* named;
  } cases[] = {{u"C:\\Important\\x.ysb"},
               {u"C:\\_zelt\\zelt\\2024030514070\\YSSRB7X1.ysb"},
               {u"C:\\_zelt\\zelt\\20240305140709office\\..\\..\\..\\Important\\YSSRB7X1.ysb"},
               {u"C:\\_zelt\\zelt\\20240305140709office\\YSSRB7X1.ini"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.named));
    Put(u"C:\\data\\bad.lst", u"ScenarioInstallData", u"DefaultYst", c.named);
    EXPECT_EQ(PkgDelete(u"C:\\data\\bad.yst", &inst_), 1);
    EXPECT_FALSE(PathFileExists(u"C:\\data\\bad.lst"));
    EXPECT_TRUE(PathFileExists(u"C:\\Important\\x.ysb"));
    EXPECT_TRUE(PathFileExists(main));
  }
  EXPECT_EQ(PkgDelete(kUser, &inst_), 1);
  EXPECT_FALSE(PathFileExists(u"C:\\data\\office.lst"));
  EXPECT_EQ(GetFileAttributesW(folder.substr(0, folder.size() - 1).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PackageTest, DeleteFolderLeavesAFolderWithoutFilesAndSubfolders) {
  const std::u16string folder = u"C:\\_zelt\\zelt\\20240305140709x";
  CreateDirectoryW(u"C:\\_zelt", nullptr);
  CreateDirectoryW(u"C:\\_zelt\\zelt", nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  // The argument is the path of a file, from which the folder is taken, and that file need not
  // exist. The answer 0 means that the folder stayed.
  EXPECT_EQ(PkgDeleteFolder((folder + u"\\Y0000001.ysb").c_str()), 0);
  EXPECT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
  CreateDirectoryW((folder + u"\\sub").c_str(), nullptr);
  Put(folder + u"\\sub\\keep.ini", u"s", u"k", u"v");
  Put(folder + u"\\a.ysd", u"s", u"k", u"v");
  // The file goes; the sub-folder keeps the folder in place.
  EXPECT_EQ(PkgDeleteFolder((folder + u"\\a.ysd").c_str()), 0);
  EXPECT_FALSE(PathFileExists((folder + u"\\a.ysd").c_str()));
  EXPECT_TRUE(PathFileExists((folder + u"\\sub\\keep.ini").c_str()));
}

TEST_F(PackageTest, DefaultSectionsGoIntoTheInstalledFilesUnderThePlainName) {
  const std::u16string info = PathGetModelInfoIni(&inst_);
  const std::u16string drivers = HostDriverFolder();
  Put(info, language_, u"DefaultYst", u"default.ysb");
  const std::u16string package = drivers + u"default.ysb";
  // Entry 0 names the source file that holds the sections for the targets, and entries from 1 on
  // name the targets. A section meant for one target has that target's file name appended:
  // conditiontarget1.ysd arrives in target1.ysd as plain condition. Entry 3 must still be handled
  // after entry 2 was skipped.
  Put(package, language_, u"Deficonfiles0", u"source.ysd");
  Put(package, language_, u"NumDeficonfiles", u"3");
  Put(package, language_, u"Deficonfiles1", u"%sysdir%target1.ysd");
  Put(package, language_, u"Deficonfiles2", u"%sysdir%noext");  // does not resolve: skipped
  Put(package, language_, u"Deficonfiles3", u"%sysdir%target3.ysd");
  Put(package, language_, u"Defqualityfiles0", u"source.ysq");
  Put(package, language_, u"NumDefqualityfiles", u"1");
  Put(package, language_, u"Defqualityfiles1", u"%sysdir%q1.ysq");
  const std::u16string source = drivers + u"source.ysd";
  Put(source, u"conditiontarget1.ysd", u"If", u"1");
  Put(source, language_ + u"target1.ysd", u"Duplex", u"2");
  Put(source, u"disabletarget3.ysd", u"Off", u"3");
  const std::u16string quality = drivers + u"source.ysq";
  Put(quality, language_ + u"q1.ysq", u"Gamma", u"4");
  Put(quality, u"conditionq1.ysq", u"If", u"5");

  ASSERT_EQ(PkgCopyDefaultSections(&inst_), 1);
  const std::u16string t1 = folder_ + u"\\target1.ysd", t3 = folder_ + u"\\target3.ysd", q1 = folder_ + u"\\q1.ysq";
  EXPECT_EQ(V(t1, u"condition", u"If"), u"1");
  EXPECT_EQ(V(t1, language_, u"Duplex"), u"2");
  // An empty or missing section is not written.
  EXPECT_EQ(FileText(t1).find("[disable]"), std::string::npos);
  EXPECT_EQ(V(t3, u"disable", u"Off"), u"3");
  EXPECT_EQ(FileText(t3).find("[condition]"), std::string::npos);
  EXPECT_EQ(V(q1, language_, u"Gamma"), u"4");
  EXPECT_EQ(V(q1, u"condition", u"If"), u"<absent>");
}

TEST_F(PackageTest, CopyIfNeededFollowsItsMode) {
  const std::u16string a = folder_ + u"\\a.ini", b = folder_ + u"\\b.ini", missing = folder_ + u"\\none.ini";
  Put(a, u"s", u"k", u"source");
  ASSERT_TRUE(PathCopyFile(a.c_str(), b.c_str(), FALSE));  // equal times
  Put(b, u"s", u"k", u"target");
  ASSERT_TRUE(PathCopyFile(a.c_str(), (folder_ + u"\\same.ini").c_str(), FALSE));
  // Mode 1 keeps a target that exists, yet a missing source still gives 0. A path without a folder
  // on either side is refused with 0. Copying a path onto itself counts as done and gives 1.
  struct Case {
    const char* what;
    std::u16string target, source;
    uint16_t mode;
    int answer;
    const char16_t* after;  // the target's value afterwards
  } cases[] = {
      {"mode 1 keeps an existing target", b, a, 1, 1, u"target"},
      {"mode 1 without a source", b, missing, 1, 0, u"target"},
      {"relative target", u"b.ini", a, 1, 0, nullptr},
      {"relative source", b, u"a.ini", 2, 0, u"target"},
      {"the same path", a, a, 2, 1, u"source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PathCopyIfNeeded(c.target.c_str(), c.source.c_str(), c.mode), c.answer);
    if (c.after != nullptr) EXPECT_EQ(V(c.target, u"s", u"k"), c.after);
  }
  // Mode 2: equal times copy nothing; a newer source replaces the target.
  const std::u16string same = folder_ + u"\\same.ini";
  // The text now differs from the source while the times are made equal below, so an unchanged
  // value proves that mode 2 went by time and not by content.
  WritePrivateProfileStringW(u"s", u"k", u"edited", same.c_str());
  FILETIME t{};
  HANDLE h = CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  GetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
  h = CreateFileW(same.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
  EXPECT_EQ(PathCopyIfNeeded(same.c_str(), a.c_str(), 2), 0);
  EXPECT_EQ(V(same, u"s", u"k"), u"edited");
  EXPECT_EQ(PathCopyIfNeeded(b.c_str(), a.c_str(), 1), 1);
  // Comes last because it creates none.ini, which the table above needs to be absent. Mode 2 also
  // copies when there is no target yet.
  EXPECT_EQ(PathCopyIfNeeded(missing.c_str(), a.c_str(), 2), 1);
  EXPECT_EQ(V(missing, u"s", u"k"), u"source");
}

TEST_F(PackageTest, DeleteMatchingTakesFilesOnly) {
  const std::u16string dir = folder_ + u"\\m";
  CreateDirectoryW(dir.c_str(), nullptr);
  CreateDirectoryW((dir + u"\\sub.ysd").c_str(), nullptr);
  Put(dir + u"\\x.ysd", u"s", u"k", u"v");
  Put(dir + u"\\y.ini", u"s", u"k", u"v");
  // A plain delete fails on a read-only file, so the helper has to deal with the attribute to get
  // the answer 1.
  SetFileAttributesW((dir + u"\\x.ysd").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(PathDeleteMatching((dir + u"\\*.ysd").c_str()), 1);
  EXPECT_FALSE(PathFileExists((dir + u"\\x.ysd").c_str()));
  EXPECT_TRUE(PathFileExists((dir + u"\\y.ini").c_str()));
  EXPECT_NE(GetFileAttributesW((dir + u"\\sub.ysd").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(PathDeleteMatching((dir + u"\\*.ysd").c_str()), 0);
  EXPECT_EQ(PathDeleteMatching(nullptr), 0);
  EXPECT_EQ(PathDeleteMatching(u"*.*"), 0);
  Put(dir + u"\\r.ini", u"s", u"k", u"v");
  SetFileAttributesW((dir + u"\\r.ini").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(PathClearReadOnly((dir + u"\\r.ini").c_str()), 1);
  EXPECT_EQ(GetFileAttributesW((dir + u"\\r.ini").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

}  // namespace
