// The list filter and the import against a model description whose options
// the conditions name, and the version conversion of an older file.
#include "settings/storage/setting_filter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "settings/model/item_names.h"
#include "settings/storage/default_presets.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/setting_file_fixture_test.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/shared_lock.h"

namespace {

// Checks the list filters, the import and the conversion of older files through real INI files in
// the fixture's folder. Most tests are tables of cases that write a file, set items on the shared
// instance and compare the result. The instance keeps its items from one case to the next, so each
// case has to set the items it depends on. The last test uses the plain fixture, since rebuilding
// the preset list needs no condition rules.
class SettingFilterTest : public SettingFileTest {
 protected:
  void SetUp() override {
    SettingFileTest::SetUp();
    // Loaded after the base fixture is up, because it replaces the model the instance works with.
    // A fatal assertion is used since the condition cases mean nothing without these rules.
    ASSERT_TRUE(UseModel("setting_rules.zmd"));
  }
  // Options A, B and C of the condition feature are hidden while items
  // 349, 350 and 351 are set.
  void Hide(bool a, bool b, bool c) {
    // Hiding an option makes its term true: the evaluator asks whether an option is hidden, not
    // whether it is offered.
    ItemSetValue(&inst_, Item::zdmHiddenFunc0, a ? 1 : 0);
    ItemSetValue(&inst_, Item::zdmHiddenFunc1, b ? 1 : 0);
    ItemSetValue(&inst_, Item::zdmHiddenFunc2, c ? 1 : 0);
  }
};

constexpr const char16_t* kA = u"IDS_PAPERSIZE_A4";
constexpr const char16_t* kB = u"IDS_PAPERSIZE_A3";
constexpr const char16_t* kC = u"IDS_PAPERSIZE_LETTER";

std::u16string Join(std::initializer_list<std::u16string> parts) {
  std::u16string out;
  for (const std::u16string& p : parts) out += p;
  return out;
}

TEST_F(SettingFilterTest, ConditionsOnTheModelsOptions) {
  const std::u16string file = folder_ + u"\\cond.ysd";
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    bool a, b, c;
    int result;
  };
  const std::u16string k00 = u"ConditionOption0_0", k01 = u"ConditionOption0_1", k02 = u"ConditionOption0_2",
                       k10 = u"ConditionOption1_0";
  // The mixed cases pin the left-to-right rule where it differs from usual precedence. With A true
  // and B and C false, "A | B & C" would normally be true, but here B is skipped and C decides,
  // giving 0. With A false and B and C true, "A & B | C" would normally be true, but the false A
  // before "&" ends it at 0. In the gap case, key 0_1 is missing, so the true B under 0_2 is never
  // read.
  const std::vector<Case> cases = {
      {"no condition section", {}, false, false, false, 1},
      {"a hidden option holds", {{k00, kA}}, true, false, false, 1},
      {"a shown option fails", {{k00, kA}}, false, false, false, 0},
      {"! inverts", {{k00, Join({u"!", kA})}}, false, false, false, 1},
      {"! of a hidden option fails", {{k00, Join({u"!", kA, u" \t"})}}, true, false, false, 0},
      {"an unknown name is false", {{k00, u"NoSuchOptionName"}}, true, true, true, 0},
      {"! of an unknown name holds", {{k00, u"!NoSuchOptionName"}}, false, false, false, 1},
      {"A & B | C with A false is false", {{k00, Join({kA, u" & ", kB, u" | ", kC})}}, false, true, true, 0},
      {"A & B | C with A and B true", {{k00, Join({kA, u" & ", kB, u" | ", kC})}}, true, true, false, 1},
      {"A | B & C gives C (false)", {{k00, Join({kA, u" | ", kB, u" & ", kC})}}, true, false, false, 0},
      {"A | B & C gives C (true)", {{k00, Join({kA, u" | ", kB, u" & ", kC})}}, true, false, true, 1},
      {"alternatives of a group", {{k00, kA}, {k01, kB}}, false, true, false, 1},
      {"every group must hold", {{k00, kA}, {k10, kB}}, true, false, false, 0},
      {"both groups hold", {{k00, kA}, {k10, kB}}, true, true, false, 1},
      {"a gap ends the group", {{k00, kA}, {k02, kB}}, false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keys of the previous case would otherwise stay in the condition section and take part in
    // this one.
    DeleteFileW(file.c_str());
    // An unrelated section makes the file exist even when a case has no condition keys, so that
    // case tests a missing section and not a missing file.
    Put(file, u"other", u"x", u"1");
    for (const auto& [key, value] : c.keys) Put(file, u"condition", key, value);
    Hide(c.a, c.b, c.c);
    EXPECT_EQ(SetFileEvalConditions(file.c_str(), &inst_), c.result);
  }
}

TEST_F(SettingFilterTest, FilteredAddTakesOnlyFilesThatPass) {
  const std::u16string pass = folder_ + u"\\pass.ysr";
  const std::u16string fail = folder_ + u"\\fail.ysr";
  Put(pass, u"condition", u"ConditionOption0_0", kA);
  Put(fail, u"condition", u"ConditionOption0_0", kB);
  Hide(true, false, false);
  // The call reports 1 although the file is refused, so the count on the next line is the real
  // check.
  EXPECT_EQ(ListAddPresetFiltered(fail.c_str(), u"F", u"", kListAddFiltered, &inst_), 1);
  EXPECT_EQ(ListGetPresetCount(&inst_), 0u);
  // The empty name is given on purpose, to see "NoName" stored below.
  EXPECT_EQ(ListAddPresetFiltered(pass.c_str(), u"", u"c", kListAddFiltered, &inst_), 1);
  ASSERT_EQ(ListGetPresetCount(&inst_), 1u);
  EXPECT_EQ(IniValue(SettingsIni(), printerSection_.c_str(), u"PresetList0"), pass);
  EXPECT_EQ(IniValue(SettingsIni(), printerSection_.c_str(), u"PresetList0Name"), u"NoName");
  // The same file that was refused above is now listed, because a flag value of 0 skips the
  // filters. It becomes the second entry.
  EXPECT_EQ(ListAddPresetIfAllowed(fail.c_str(), u"F", u"", 0, &inst_), 1) << "unfiltered adds every file";
  EXPECT_EQ(ListGetPresetCount(&inst_), 2u);
}

TEST_F(SettingFilterTest, TintBlockTestByFileKind) {
  struct Case {
    const char* what;
    const char16_t* name;
    bool inLanguageSection;
    const char16_t* value;
    int tintBlock;
    int result;
  };
  // Each file name differs, so no case sees the keys of another. The two cases with the value in
  // the wrong section expect 1, because the key is then missing where the test looks and reads as
  // 0.
  const Case cases[] = {
      {"ysr with the watermark on", u"a.ysr", false, u"1", 1, 0},
      {"ysr with the watermark off", u"b.ysr", false, u"0", 1, 1},
      {"ysr without the key", u"c.ysr", false, nullptr, 1, 1},
      {"ysd reads the language section", u"d.ysd", true, u"1", 1, 0},
      {"ysd ignores the printer section", u"e.ysd", false, u"1", 1, 1},
      {"ysr ignores the language section", u"f.ysr", true, u"1", 1, 1},
      {"another kind is refused", u"g.yst", false, u"0", 1, 0},
      {"extensions compare exactly", u"h.YSR", false, u"0", 1, 0},
      {"without the tint-block interface", u"i.ysr", false, u"1", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string file = folder_ + u"\\" + c.name;
    Put(file, u"other", u"x", u"1");
    // A null value writes no key at all, which separates a missing key from one stored as 0.
    if (c.value != nullptr) Put(file, c.inLanguageSection ? u"us" : printerSection_, Key(60), c.value);
    ItemSetValue(&inst_, Item::zdmFunc2SelectTintBlockUI, static_cast<uint64_t>(c.tintBlock));
    EXPECT_EQ(SetFileAllowsTintBlock(file.c_str(), &inst_), c.result);
  }
}

TEST_F(SettingFilterTest, ImportsThatCannotCarryEverythingLeaveTheTarget) {
  const std::u16string target = folder_ + u"\\dst.ysr";
  Put(target, u"condition", u"ConditionOption0_0", u"Keep");
  Put(target, u"disable", u"Old", u"1");
  Put(target, printerSection_, Key(13), u"2");
  const std::u16string bigDisable = folder_ + u"\\bigdisable.ysd";
  std::u16string value(250, u'1');
  // The values alone come to 140 times 250, or 35000 characters, which is more than the 30718 the
  // import can tell apart from a cut section. There is no condition section, so the first read
  // succeeds and only the second fails. The target must still keep its old condition, which shows
  // that both reads come before the first write.
  for (int i = 0; i < 140; ++i) Put(bigDisable, u"disable", u"Driver" + Digits(i), value);
  Put(bigDisable, u"us", Key(13), u"3");
  const std::u16string good = folder_ + u"\\good.ysd";
  Put(good, u"us", Key(13), u"3");
  struct Case {
    const char* what;
    std::u16string source;
    bool noMutex;
  };
  const Case cases[] = {
      {"an oversized disable section", bigDisable, false},
      {"a missing source", folder_ + u"\\none.ysd", false},
      {"no settings mutex", good, true},
  };
  // A known value in the instance lets the loop see whether a refused import loaded anything into
  // it.
  ItemSetValue(&inst_, Item::dmDefaultSource, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.noMutex) {
      LockTerminate();
      LockInitialize();
      // Opening and creating the mutex both have to fail, or the lock could still be had by the
      // other call. The faults are cleared right after the import, so the checks can use the files
      // normally.
      HostFaultSet("OpenMutexW", 1, ERROR_ACCESS_DENIED, true);
      HostFaultSet("CreateMutexW", 1, ERROR_ACCESS_DENIED, true);
    }
    EXPECT_EQ(SetFileImport(target.c_str(), c.source.c_str(), kSetFilePreset, &inst_), 0);
    HostFaultClear();
    EXPECT_EQ(IniValue(target, u"condition", u"ConditionOption0_0"), u"Keep");
    EXPECT_EQ(IniValue(target, u"disable", u"Old"), u"1");
    EXPECT_EQ(IniValue(target, printerSection_.c_str(), Key(13)), u"2");
    EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 1u);
  }
  EXPECT_FALSE(PathFileExists((folder_ + u"\\none.ysd").c_str())) << "a missing source is not created";
  // The source that failed without a mutex now goes through, so that refusal was due to the lock
  // and not to the file. The value moves from the language section of the source to the printer
  // section of the target.
  EXPECT_EQ(SetFileImport(target.c_str(), good.c_str(), kSetFilePreset, &inst_), 1);
  EXPECT_EQ(IniValue(target, printerSection_.c_str(), Key(13)), u"3");
}

TEST_F(SettingFilterTest, OlderFilesAreConvertedAfterTheirValuesAreRead) {
  struct Case {
    int version;
    uint64_t converted;
  };
  ASSERT_NE(Key(352), nullptr);
  ASSERT_NE(Key(351), nullptr);
  // The two versions stand on either side of the conversion limit: 321 is converted and 322 is
  // not.
  for (const Case c : {Case{321, 1}, Case{322, 0}}) {
    SCOPED_TRACE(c.version);
    DeleteFileW(file_.c_str());
    // The file stores 0 for item 352 and 1 for item 351, and both start at 0 in the instance. Item
    // 352 can end as 1 only if the conversion runs after the file's values are in; run earlier, it
    // would see 351 still at 0.
    WriteHeadedSection(driver_, c.version, 1, Key(352), u"0");
    Put(file_, driver_, Key(351), u"1");
    ItemSetValue(&inst_, Item::zdmHiddenFunc2, 0);
    ItemSetValue(&inst_, Item::zdmHiddenFunc3, 0);
    SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_);
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmHiddenFunc2), 1u) << "the file's values are loaded";
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmHiddenFunc3), c.converted) << "the rule runs on the loaded values";
  }
}

TEST_F(SettingFileTest, PresetRebuildDropsEntriesNoReaderMayUse) {
  const std::u16string ini = SettingsIni();
  const std::u16string listFile = folder_ + u"\\deflist.ini";
  Put(ini, printerSection_, u"DefaultYst", listFile);
  Put(listFile, u"us", u"NumDeficonfiles", u"1");
  Put(listFile, u"us", u"Deficonfiles1", u"first.ysd");
  const std::u16string own = folder_ + u"\\usera.ysr";
  // The second entry has a ".." component and the third an extension that is no setting file. The
  // first and last are the same path, so the expected count of 2 also shows that duplicates are
  // kept.
  const std::u16string entries[] = {own, folder_ + u"\\..\\evil.yst", u"C:\\x\\win.ini", own};
  Put(ini, printerSection_, u"Count", u"4");
  for (uint32_t n = 0; n < 4; ++n) {
    WCHAR key[40];
    ListFormatPresetKey(key, 40, n, 0);
    Put(ini, printerSection_, key, entries[n]);
  }
  EXPECT_EQ(ListRebuildPresets(&inst_), 1);
  EXPECT_EQ(ListGetPresetCount(&inst_), 2u);
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"PresetList0"), own);
  // The entry that was number 3 is now number 1: survivors are moved up so that the numbering has
  // no gaps.
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"PresetList1"), own);
}

}  // namespace
