/*
 * Drives the default-package services against a simulated host: a test writes INI keys and package
 * files, calls a service, then reads back the printer's INI section, its printer data, the items
 * and the message boxes shown. The first fixture adds readers for the preset and quality lists to
 * the shared package fixture; the second derives from it and starts from a list with one unsuited
 * default preset and one user preset. The instance and the INI files live on through a test's loop
 * over cases, so a loop must put back what an earlier pass changed, or order its cases to fit.
 */
#include "ui/services/default_package.h"

#include <string>
#include <vector>

#include "settings/model/item_names.h"
#include "settings/storage/default_presets.h"
#include "settings/storage/install_mark.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/services/package_fixture_test.h"
#include "ui/services/ui_lists.h"

namespace {

class DefaultPackageTest : public PackageTest {
 protected:
  std::u16string BatchIni() {
    WCHAR path[MAX_PATH] = {};
    PathBuildBatchInstallIni(path, MAX_PATH);
    return path;
  }
  // Package files are expected here under the extension "ysr", whatever they were shipped as:
  // ZELTPRE3.ysd becomes ZELTPRE3.ysr and ZELTQ3.ysq becomes ZELTQ3.ysr.
  std::u16string Local(const std::u16string& name) { return folder_ + u"\\" + name; }
  // Part 0 of an entry is the file's path and part 1 its name; n counts from 0.
  std::u16string Quality(int n, int part) {
    WCHAR key[kQualityKeyChars];
    ListFormatQualityKeyUi(key, n, part);
    return Printer(key);
  }
  // Part 0 is the path, 1 the name and 2 the description. The key comes from the list's own
  // formatter, so the tests do not spell out its format.
  std::u16string Preset(int n, int part = 0) {
    WCHAR key[48];
    ListFormatPresetKey(key, 48, static_cast<uint32_t>(n), part);
    return Printer(key);
  }
  // A refresh leaves its mark both in the settings INI and in the printer data, so both go;
  // otherwise one case's refresh would be taken for the next one's.
  void ClearPresetMarks() {
    for (const char16_t* key : {u"PresetRefresh", u"PackInstallDone"}) Remove(SettingsIni(), printerSection_, key);
    HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"PresetRefresh");
  }
};

// The three cases fail for different reasons: other.ysd exists but has the wrong extension,
// missing.ysb has the right extension but no file, and the last has no key at all.
TEST_F(DefaultPackageTest, WithoutAPackageNothingIsInstalledButTheBatchMarksGo) {
  Put(HostDriverFolder() + u"other.ysd", u"us", u"setname", u"Not a package");
  struct Case {
    const char* what;
    const char16_t* defaultYst;  // of the model-info INI; null: no key
  } cases[] = {{"a setting file of another kind", u"other.ysd"},
               {"a package that is not there", u"missing.ysb"},
               {"no package named", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.defaultYst != nullptr) Put(ModelInfoIni(), u"us", u"DefaultYst", c.defaultYst);
    else Remove(ModelInfoIni(), u"us", u"DefaultYst");
    // The call removes these marks, so they are planted again in each pass. One lies in the
    // settings INI, the others in the batch INI.
    Put(SettingsIni(), printerSection_, u"BatchInstYst", u"C:\\admin\\batch.ysb");
    Put(BatchIni(), printerSection_, u"DefaultYstName", u"C:\\admin\\batch.ysb");
    Put(BatchIni(), printerSection_, u"BatchInstallDone", u"1");
    Put(BatchIni(), printerSection_, u"DrvInstSet", u"3");
    EXPECT_EQ(ApplyDriverDefaultPackage(0, 1, &inst_), 1);
    EXPECT_EQ(Printer(u"BatchInstYst"), u"<absent>");
    EXPECT_EQ(Get(BatchIni(), printerSection_, u"DefaultYstName"), u"<absent>");
    EXPECT_EQ(Get(BatchIni(), printerSection_, u"BatchInstallDone"), u"<absent>");
    EXPECT_EQ(Get(BatchIni(), printerSection_, u"DrvInstSet"), u"3") << "other batch keys stay";
    // The same key name is used in three places. In the batch INI it is a pending mark that must
    // go; in the settings INI and the printer data it records an installed package, so here it
    // must not appear.
    EXPECT_EQ(Printer(u"BatchInstallDone"), u"<absent>");
    EXPECT_EQ(Printer(u"DefaultYst"), u"<absent>");
    EXPECT_EQ(DataValue(u"BatchInstallDone"), -1);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmBatchInst), 0u);
    EXPECT_EQ(ListGetPresetCount(&inst_), 0u);
  }
}

TEST_F(DefaultPackageTest, TheModelsPackageIsInstalledAndMarked) {
  ShipPackage();
  struct Case {
    int32_t kind;
    // Kinds 0 and 1 write the mark to the printer data as well; kind 2 leaves the printer data
    // alone, though the INI mark and the item are still set.
    int64_t dataMark;  // printer data "BatchInstallDone"; -1 none
  } cases[] = {{1, 1}, {0, 1}, {2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // All three records of an earlier installation are cleared, so the values checked below come
    // from this pass. Without this, kind 2 would find the printer data mark left by kind 0.
    HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"BatchInstallDone");
    Remove(SettingsIni(), printerSection_, u"BatchInstallDone");
    ItemSetValue(&inst_, Item::zdmBatchInst, 0);
    ItemSetValue(&inst_, Item::zdmMemoryType, 0);
    EXPECT_EQ(ApplyDriverDefaultPackage(0, c.kind, &inst_), 1);
    EXPECT_EQ(Printer(u"BatchInstallDone"), u"1");
    EXPECT_EQ(DataValue(u"BatchInstallDone"), c.dataMark);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmBatchInst), 1u);
    EXPECT_EQ(Printer(u"DefaultYst"), Package());
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmMemoryType), 2u) << "the package's printer-level items";
    // Its presets and quality files are registered.
    EXPECT_EQ(Printer(u"Count"), u"2");
    // The preset list is not emptied between passes, so a count that is still 2 in the second and
    // third pass shows that installing again adds no duplicates.
    EXPECT_EQ(Preset(0), Local(u"ZELTPRE1.ysr"));
    EXPECT_EQ(Preset(0, 1), u"Standard");
    EXPECT_EQ(Preset(1, 2), u"Two of each page");
    EXPECT_EQ(Printer(u"QualityCount"), u"2");
    EXPECT_EQ(Quality(0, 1), u"Fine lines");
    EXPECT_EQ(Quality(1, 1), u"Photo");
  }
}

TEST_F(DefaultPackageTest, QualityFilesSkipMissingEntriesAndNameTheNamelessOnes) {
  ShipPackage();
  Put(HostDriverFolder() + u"ZELTQ3.ysq", u"us", u"YstVersion", u"322");
  struct Case {
    // With "3" the result is 2, because entry 2 is removed below. A count of 65535 gives an empty
    // list, just like 0 or a missing key, and the answer is still TRUE.
    const char16_t* count;  // "NumDefqualityfiles"; null: no key
    const char16_t* qualities;
    BOOL answer;
  } cases[] = {{u"3", u"2", TRUE}, {u"0", u"0", TRUE}, {u"65535", u"0", TRUE}, {nullptr, u"0", TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count != nullptr ? Narrow(c.count) : "none");
    if (c.count != nullptr) Put(Package(), u"us", u"NumDefqualityfiles", c.count);
    else Remove(Package(), u"us", u"NumDefqualityfiles");
    // Leaves a hole between entries 1 and 3. Package entries count from 1 and list entries from 0,
    // so file 3 has to land at index 1, directly behind file 1.
    Remove(Package(), u"us", u"Defqualityfiles2");
    Put(Package(), u"us", u"Defqualityfiles3", u"ZELTQ3.ysq");
    // A stale count, larger than any expected result, which would show through if the list were
    // not emptied.
    Put(SettingsIni(), printerSection_, u"QualityCount", u"5");
    EXPECT_EQ(AddDefaultQualityFiles(Package().c_str(), u"us", kInstallRegister, &inst_), c.answer);
    EXPECT_EQ(Printer(u"QualityCount"), c.qualities) << "the list is emptied first";
  }
  // Files 1 and 3; the third has no "qualityname".
  Put(Package(), u"us", u"NumDefqualityfiles", u"3");
  EXPECT_TRUE(AddDefaultQualityFiles(Package().c_str(), u"us", kInstallRegister, &inst_));
  EXPECT_EQ(Quality(0, 0), Local(u"ZELTQ1.ysr"));
  EXPECT_EQ(Quality(0, 1), u"Fine lines");
  EXPECT_EQ(Quality(1, 0), Local(u"ZELTQ3.ysr"));
  // ZELTQ3.ysq was written with nothing but a version, so the name falls back to this fixed text.
  EXPECT_EQ(Quality(1, 1), u"NoName");
  // The set-up copy with its retry writes the done mark.
  EXPECT_TRUE(AddDefaultQualityFiles(Package().c_str(), u"us", kInstallCopy | kInstallSetup, &inst_));
  EXPECT_EQ(Get(Package(), u"us", u"DrvInstQualityDone"), u"1");
  // The 2 is left from the registering call above; a copy that also registered could have changed
  // it.
  EXPECT_EQ(Printer(u"QualityCount"), u"2") << "copying registers nothing";
}

TEST_F(DefaultPackageTest, PackageFilesAreYsbFilesThatExist) {
  Put(HostDriverFolder() + u"real.ysb", u"us", u"x", u"1");
  Put(HostDriverFolder() + u"real.ysd", u"us", u"x", u"1");
  Put(HostDriverFolder() + u"real.ysbx", u"us", u"x", u"1");
  // "ysbx" catches a comparison that stops after three letters, and the upper-case name one that
  // minds the case.
  struct Case {
    const char16_t* name;
    BOOL answer;
  } cases[] = {{u"real.ysb", TRUE},  {u"REAL.YSB", TRUE},   {u"real.ysd", FALSE},
               {u"gone.ysb", FALSE}, {u"real.ysbx", FALSE}, {u"", FALSE}};
  for (const Case& c : cases) {
    // An empty name must stay an empty path; joined to the driver folder it would test the folder
    // itself.
    const std::u16string path = c.name[0] != 0 ? HostDriverFolder() + c.name : std::u16string();
    EXPECT_EQ(PathIsPackageFile(path.c_str()), c.answer) << Narrow(c.name);
  }
  EXPECT_EQ(PathIsPackageFile(nullptr), FALSE);
}

TEST_F(DefaultPackageTest, DefaultYstReadersAnswerOnlyForANamedPackage) {
  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(ModelInfoReadDefaultYst(buffer, &inst_), FALSE);
  EXPECT_EQ(SettingsReadDefaultYst(buffer, &inst_), FALSE);
  Put(ModelInfoIni(), u"us", u"DefaultYst", u"ZELTDEF.ysb");
  Put(SettingsIni(), printerSection_, u"DefaultYst", u"C:\\_zelt\\applied.ysb");
  // An assertion that stops the test, since the buffer starts uninitialised and its text means
  // nothing unless a read succeeded.
  ASSERT_EQ(ModelInfoReadDefaultYst(buffer, &inst_), TRUE);
  EXPECT_EQ(std::u16string(buffer), u"ZELTDEF.ysb") << "as written";
  ASSERT_EQ(SettingsReadDefaultYst(buffer, &inst_), TRUE);
  EXPECT_EQ(std::u16string(buffer), u"C:\\_zelt\\applied.ysb");
  // A key that is present but empty counts as no package, the same as the missing key at the
  // start.
  Put(ModelInfoIni(), u"us", u"DefaultYst", u"");
  EXPECT_EQ(ModelInfoReadDefaultYst(buffer, &inst_), FALSE);
}

TEST_F(DefaultPackageTest, PackageSettingsSetThePresentationModeFromItem36) {
  ShipPackage();
  for (const char16_t* mode : {u"1", u"0"}) {
    SCOPED_TRACE(Narrow(mode));
    Put(Package(), u"us", Key(Item::zdmUIModeChange), mode);
    // Starts from the opposite of the expected mode, so a call that left the item alone would fail
    // in both passes.
    ItemSetValue(&inst_, Item::zdmPresentUIMode, mode[0] == u'1' ? 0 : 1);
    ItemSetValue(&inst_, Item::zdmMemoryType, 0);
    EXPECT_EQ(SetFileLoadPackageSettings(Package().c_str(), u"us", &inst_), 1);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPresentUIMode), mode[0] == u'1' ? 1u : 0u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmMemoryType), 2u);
  }
}

TEST_F(DefaultPackageTest, FreeSizesAndStampsOfAFileBecomeThePrintersOwn) {
  ShipPackage();
  // Loading puts the section name of the file in place of the printer's for a while, so the name
  // is noted here and compared after the loads.
  const std::u16string name = printerSection_;
  ItemSetValue(&inst_, Item::zdmWmID, 5);
  Put(SettingsIni(), u"us", u"StampCount", u"0");
  EXPECT_EQ(ListLoadStampsFromFile(Package().c_str(), u"us", &inst_), 1);
  // Stamps and free sizes are kept under the language section "us", not under the printer's
  // section: stamp 0 goes to "Stamp0us".
  EXPECT_EQ(Get(SettingsIni(), u"us", u"StampCount"), u"1") << "raised to the file's count";
  EXPECT_EQ(Get(SettingsIni(), u"Stamp0us", Key(Item::wdmWmChar)), u"PACKAGE COPY");
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmWmID), 5u) << "the selected stamp is kept";
  // A larger count of the printer's stays.
  Put(SettingsIni(), u"us", u"StampCount", u"4");
  ListLoadStampsFromFile(Package().c_str(), u"us", &inst_);
  EXPECT_EQ(Get(SettingsIni(), u"us", u"StampCount"), u"4");

  EXPECT_EQ(ListReadFreeSizeCount(Package().c_str(), u"us"), 2);
  EXPECT_EQ(ListLoadFreeSizesFromFile(Package().c_str(), u"us", &inst_), 1);
  EXPECT_EQ(Get(SettingsIni(), u"FreeSize0us", Key(Item::wdmFreeSizeWidth)), u"4200");
  EXPECT_EQ(Get(SettingsIni(), u"FreeSize1us", Key(Item::wdmFreeSizeName)), u"Package label");
  EXPECT_EQ(Get(SettingsIni(), u"FreeSize1us", Key(Item::wdmFreeSizeOrient)), u"2");
  EXPECT_EQ(std::u16string(state_->printerName), name) << "the printer-section name is put back";
  // A section the file lacks loads nothing, and the name is put back too.
  EXPECT_FALSE(ListLoadFreeSizeFromFile(Package().c_str(), u"us", 7, &inst_) &&
               ItemGetValue(&inst_, Item::wdmFreeSizeWidth) != 0);
  // Index 7 lies beyond the file's two free sizes, 0 and 1. The expectation above accepts a failed
  // load as well as one that succeeds with a width of 0; what matters is that no size appears.
  EXPECT_EQ(std::u16string(state_->printerName), name);
}

// The preset list against the package: a default ".ysr" preset whose
// condition no longer holds goes, user presets stay, defaults not in the
// list are registered.
class PresetRebuildTest : public DefaultPackageTest {
 protected:
  void SetUp() override {
    DefaultPackageTest::SetUp();
    ASSERT_TRUE(UseFreshModel("setting_rules.zmd"));
    ShipPackage();
    Put(HostDriverFolder() + u"ZELTPRE3.ysd", u"us", u"setname", u"Third");
    // Raises the package's count to take in the third preset, which is not yet in the printer's
    // list and so must be registered by the rebuild.
    Put(Package(), u"us", u"NumDeficonfiles", u"3");
    Put(Package(), u"us", u"Deficonfiles3", u"ZELTPRE3.ysd");
    Put(SettingsIni(), printerSection_, u"DefaultYst", Package());
    // The default preset's local copy carries a condition this model no
    // longer meets.
    Put(Local(u"ZELTPRE2.ysr"), printerSection_, u"YstVersion", u"322");
    Put(Local(u"ZELTPRE2.ysr"), u"condition", u"ConditionOption0_0", u"NoSuchOption");
    Put(Local(u"mine.yst"), printerSection_, u"YstVersion", u"322");
    // The order of these two calls fixes the starting indexes: the unsuited default is 0 and the
    // user's preset 1.
    UcfPresetListAdd(&inst_, Local(u"ZELTPRE2.ysr").c_str(), u"Two copies", u"");
    UcfPresetListAdd(&inst_, Local(u"mine.yst").c_str(), u"Mine", u"My own");
  }
  std::vector<std::u16string> List() {
    std::vector<std::u16string> paths;
    for (uint32_t i = 0; i < ListGetPresetCount(&inst_); ++i) paths.push_back(Preset(static_cast<int>(i)));
    return paths;
  }
};

// The order of the cases matters: cancelling leaves the list untouched, so the second case starts
// from the same list as the first. Swapped, the cancelled case would start from the rebuilt list
// and fail.
TEST_F(PresetRebuildTest, UnsuitedDefaultsGoOnlyAfterTheUserAgrees) {
  const std::vector<std::u16string> before = {Local(u"ZELTPRE2.ysr"), Local(u"mine.yst")};
  const std::vector<std::u16string> after = {Local(u"mine.yst"), Local(u"ZELTPRE3.ysr")};
  struct Case {
    const char* what;
    uint8_t askUser;
    int answer;  // the message box's answer; 0 none shown
    BOOL result;
    const std::vector<std::u16string>* list;
  } cases[] = {
      {"asked, cancelled", 1, IDCANCEL, FALSE, &before},
      {"asked, agreed", 1, IDOK, TRUE, &after},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostUiScriptSet({HostUiStep::Answer(c.answer)});
    EXPECT_EQ(InstallDefaultPresets(&inst_, c.askUser), c.result);
    EXPECT_EQ(List(), *c.list);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{Text(kMsgPresetsDropped)});
    EXPECT_TRUE(HostUiScriptErrors().empty());
  }
  // With entry 0 dropped, the user's preset moves from index 1 to 0, and its name and description
  // have to move along with its path.
  EXPECT_EQ(Preset(0, 1), u"Mine");
  EXPECT_EQ(Preset(0, 2), u"My own");
  EXPECT_EQ(Preset(1, 1), u"Third");
}

TEST_F(PresetRebuildTest, WithoutAskingTheListIsRebuiltAtOnce) {
  EXPECT_EQ(InstallDefaultPresets(&inst_, 0), TRUE);
  EXPECT_EQ(List(), (std::vector<std::u16string>{Local(u"mine.yst"), Local(u"ZELTPRE3.ysr")}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PresetRebuildTest, AMissingDefaultEntryChangesNothing) {
  // Entry 2 of 3 is gone. Unlike the quality files, where a hole is skipped, a missing preset
  // entry stops the whole rebuild.
  Remove(Package(), u"us", u"Deficonfiles2");
  HostUiScriptSet({HostUiStep::Answer(IDOK)});
  EXPECT_EQ(InstallDefaultPresets(&inst_, 1), FALSE);
  EXPECT_EQ(List(), (std::vector<std::u16string>{Local(u"ZELTPRE2.ysr"), Local(u"mine.yst")}));
  EXPECT_TRUE(Boxes().empty()) << "nobody is asked before every entry was read";
  // The scripted answer was not used, as no box appeared, so it is discarded here rather than left
  // waiting for a later test.
  HostUiScriptReset();
}

// The once-per-printer refresh of the presets.
TEST_F(DefaultPackageTest, ThePresetRefreshRunsOncePerPrinter) {
  ShipPackage();
  Put(SettingsIni(), printerSection_, u"DefaultYst", Package());
  struct Case {
    const char* what;
    int mode;
    const char16_t* refreshedBefore;  // "PresetRefresh"; null: none
    const char16_t* packDone;         // "PackInstallDone"; null: none
    uint64_t biDirect;
    std::vector<HostUiStep> script;  // the user: message 7004, dialog 1011
    bool told;                       // message 7004 shown
    bool refreshed;
  };
  // Mode 0 shows the message and then the options dialog; leaving that with Escape keeps the
  // printer unrefreshed. Mode 2 shows just the message, and mode 1 refreshes silently. An
  // installed package makes mode 0 refresh without asking, but mode 2 do nothing. A bidirectional
  // printer is not asked in mode 0 either.
  const std::vector<Case> cases = {
      {"refreshed before", 0, u"1", nullptr, 0, {}, false, false},
      {"a sheet opens, the options dialog cancelled", 0, nullptr, u"0", 0,
       {HostUiStep::Answer(IDOK), HostUiStep::Key(0, VK_ESCAPE)}, true, false},
      {"a sheet opens, the options dialog confirmed", 0, nullptr, u"0", 0,
       {HostUiStep::Answer(IDOK), HostUiStep::Click(IDOK)}, true, true},
      {"a sheet opens for a printer whose package was installed", 0, nullptr, u"1", 0, {}, false, true},
      {"a sheet opens for a bidirectional printer", 0, nullptr, u"0", 1, {}, false, true},
      {"after the device sheet's apply", 1, nullptr, nullptr, 0, {}, false, true},
      {"the device sheet's first page", 2, nullptr, u"0", 0, {HostUiStep::Answer(IDOK)}, true, true},
      {"the device sheet's first page, package installed", 2, nullptr, u"1", 0, {}, false, false},
      {"another mode", 7, nullptr, nullptr, 0, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearPresetMarks();
    if (c.refreshedBefore != nullptr) Put(SettingsIni(), printerSection_, u"PresetRefresh", c.refreshedBefore);
    if (c.packDone != nullptr) Put(SettingsIni(), printerSection_, u"PackInstallDone", c.packDone);
    ItemSetValue(&inst_, Item::zdmBiDirect, c.biDirect);
    HostUiScriptSet(c.script);
    EXPECT_EQ(InstallDefaultPresetsOnce(&inst_, c.mode), 1);
    for (const std::string& e : HostUiScriptErrors()) ADD_FAILURE() << e;
    // The list of boxes below holds message 7004 but not the options dialog; that the dialog
    // opened shows in its scripted step having been used up.
    EXPECT_EQ(HostUiScriptRemaining(), 0u);
    const std::vector<std::u16string> boxes = Boxes();
    EXPECT_EQ(boxes, c.told ? std::vector<std::u16string>{Text(kMsgPresetRefresh)} : std::vector<std::u16string>{});
    EXPECT_EQ(Printer(u"PresetRefresh"), c.refreshed ? u"1" : (c.refreshedBefore != nullptr ? u"1" : u"<absent>"));
    // In the first case the mark is in the INI alone. That is enough to prevent a refresh, and it
    // is not copied to the printer data.
    EXPECT_EQ(DataValue(u"PresetRefresh"), c.refreshed ? 1 : -1);
    EXPECT_EQ(state_->firstRunOptions, 0u) << "the set-up dialog mark is cleared";
  }
}

TEST_F(DefaultPackageTest, OnATerminalServerASheetRefreshesNothing) {
  TerminalServer();
  std::filesystem::create_directories(std::filesystem::path(root_.Host(SettingsIni())).parent_path());
  // These are the two modes that show the message for a printer with "PackInstallDone" 0 in the
  // test above, so its absence here is due to the terminal server.
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    ClearPresetMarks();
    Put(SettingsIni(), printerSection_, u"PackInstallDone", u"0");
    EXPECT_EQ(InstallDefaultPresetsOnce(&inst_, mode), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Printer(u"PresetRefresh"), u"<absent>");
    EXPECT_EQ(DataValue(u"PresetRefresh"), -1);
  }
}

}  // namespace
