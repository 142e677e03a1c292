// Presets, quality sets and custom paper size slots of the settings INI,
// each kept as a setting file or a setting-file section.
#include "settings/storage/setting_lists.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/modules.h"
#include "settings/model/item_names.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_file_fixture_test.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// Adds preset helpers to the setting-file fixture. PresetFile writes a setting file and returns
// its path, and List stores a path under the key that PresetKey builds. A test places a preset
// this way before loading it by key or by number.
class SettingListTest : public SettingFileTest {
 protected:
  // The key is copied out of the stack buffer into a string. A c_str() taken from the returned
  // temporary is valid only until the end of the statement that uses it.
  std::u16string PresetKey(uint32_t n, int part = 0) {
    WCHAR key[40];
    ListFormatPresetKey(key, 40, n, part);
    return key;
  }
  // A preset file whose printer section sets the duplex item (a preset item).
  std::u16string PresetFile(const std::u16string& name, const std::u16string& duplex) {
    // The name is joined unchecked, so a test can pass "..\\second.ysr" to get a path that the
    // list rules refuse.
    const std::u16string path = folder_ + u"\\" + name;
    // These three entries are the same in each preset file, so two files differ only in the duplex
    // value.
    Put(path, printerSection_, u"YstVersion", u"322");
    Put(path, printerSection_, u"YstMachine", u"18");
    Put(path, printerSection_, u"YstLanguage", u"1");
    Put(path, printerSection_, Key(58), duplex);
    return path;
  }
  // Writes the path entry alone and no preset count; the loads by key and by number in these tests
  // work from that entry.
  void List(uint32_t n, const std::u16string& path) {
    Put(SettingsIni(), printerSection_, PresetKey(n), path);
  }
};

// A preset loads its own file only: an entry whose path is empty or refused
// fails and changes nothing, instead of applying preset 0 in its place.
TEST_F(SettingListTest, PresetLoadsItsOwnFileOrNothing) {
  List(0, PresetFile(u"first.ysr", u"1"));
  struct Case {
    const char* what;
    std::u16string listed;
    int loaded;
  };
  // Both PresetFile calls run while the array is built, before the loop. The file behind the ".."
  // path is therefore written too, and its refusal comes from the path rule rather than from a
  // missing file.
  const Case cases[] = {
      {"its own file", PresetFile(u"second.ysr", u"0"), 1},
      {"an empty path", u"", 0},
      {"a path outside the rules", PresetFile(u"..\\second.ysr", u"0"), 0},
      {"a file of another kind", folder_ + u"\\second.ini", 0},
      {"a network path", u"\\\\server\\share\\second.ysr", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case loads and so captures a snapshot. Without freeing it here, the Apply at the
    // end of a later, failing case could still answer 1.
    ListPresetSnapshot(&inst_, nullptr, kPresetSnapshotFree);
    List(1, c.listed);
    // Duplex 1 is the opposite of the 0 in second.ysr, and 9 is a marker that a successful load
    // resets to 0. Applying preset 0 by mistake would also leave duplex at 1, so the status and
    // the return value are what reveal it.
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
    InstSetFileLoadStatus(&inst_, 9);
    EXPECT_EQ(ListLoadPresetByKey(&inst_, PresetKey(1).c_str()), c.loaded);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectDuplex), c.loaded ? 0u : 1u);
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), c.loaded ? 0u : 9u);
    // Apply answers 1 only when a snapshot exists for the key, which shows that a successful load
    // captures one and a refused load does not.
    EXPECT_EQ(ListPresetSnapshot(&inst_, PresetKey(1).c_str(), kPresetSnapshotApply), c.loaded) << "captured";
  }
}

// The answer of a preset load is the chapter module's answer to event 11.
TEST_F(SettingListTest, PresetLoadAnswersWithTheRevalidationEvent) {
  List(0, PresetFile(u"first.ysr", u"1"));
  EXPECT_EQ(ListLoadPresetByKey(&inst_, PresetKey(0).c_str()), 1) << "the chapter module takes event 11";
  UcfModuleTable* modules = state_->modules;
  // The table is taken away only for the second load and put back at the end. The checks in
  // between are EXPECT and not ASSERT, because a failing ASSERT would leave the test before the
  // table is restored.
  state_->modules = nullptr;
  // The first load already set duplex to 1. Clearing it means that the 1 read below can only come
  // from the second load.
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
  EXPECT_EQ(ListLoadPresetByKey(&inst_, PresetKey(0).c_str()), 0) << "no module takes it";
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectDuplex), 1u) << "the file is loaded all the same";
  state_->modules = modules;
}

// Keys count from 0, so key 16 is the seventeenth entry. Snapshots exist for entries 0 to 15 only,
// while the list itself accepts and loads an entry beyond them.
TEST_F(SettingListTest, SeventeenthPresetIsListedWithoutASnapshot) {
  const std::u16string path = PresetFile(u"p.ysr", u"1");
  // All entries name the same file, so any difference between entries 15 and 16 comes from their
  // position alone.
  for (int i = 0; i < 17; ++i) UcfPresetListAdd(&inst_, path.c_str(), u"P", u"");
  EXPECT_EQ(ListGetPresetCount(&inst_), 17u);
  EXPECT_EQ(IniValue(SettingsIni(), printerSection_.c_str(), PresetKey(16).c_str()), path);
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
  ListLoadPresetByKey(&inst_, PresetKey(16).c_str());
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectDuplex), 1u) << "the file is loaded";
  EXPECT_EQ(ListPresetSnapshot(&inst_, PresetKey(16).c_str(), kPresetSnapshotApply), 0);
  ListLoadPresetByKey(&inst_, PresetKey(15).c_str());
  EXPECT_EQ(ListPresetSnapshot(&inst_, PresetKey(15).c_str(), kPresetSnapshotApply), 1);
  // Entry 15 has just answered 1, so the 0 that follows shows that adding a preset discards
  // snapshots of entries it did not touch.
  UcfPresetListAdd(&inst_, path.c_str(), u"P", u"");
  EXPECT_EQ(ListPresetSnapshot(&inst_, PresetKey(15).c_str(), kPresetSnapshotApply), 0) << "an add frees them";
}

TEST_F(SettingListTest, PresetWatermarkPastTheStampsIsSwitchedOff) {
  List(0, PresetFile(u"w.ysr", u"0"));
  // With a count of 3 the stamp ids run from 0 to 2. Ids 5 and 3 therefore switch the watermark
  // off and become 0, while id 1 stays as it is.
  Put(SettingsIni(), u"us", u"StampCount", u"3");
  struct Case {
    const char* what;
    uint64_t id;
    uint64_t kind;
    uint64_t on;
    uint64_t id_after;
  };
  const Case cases[] = {
      {"past the count", 5, 1, 0, 0},
      {"at the count", 3, 1, 0, 0},
      {"a stamp of the list", 1, 1, 1, 1},
      {"a kind without stamps keeps it", 2, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The preset file holds no watermark item, so the values set here are still in the instance
    // when ListLoadPreset checks them against the stamp count.
    ItemSetValue(&inst_, Item::zdmFuncSelectWaterMark, 1);
    ItemSetCodeById(&inst_, Item::zdmWmID, c.id);
    ItemSetValue(&inst_, Item::zdmWmKind, c.kind);
    ListLoadPreset(&inst_, 0);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectWaterMark), c.on);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmID), c.id_after);
  }
}

TEST_F(SettingListTest, SnapshotsFollowTheItemsThatAStampLoadMarks) {
  const std::u16string p0 = PresetKey(0);
  // Item 1022 must start unmarked. If it were marked already, the stamp load would not change the
  // set of captured items and the first Apply would have no reason to fail.
  ASSERT_EQ(Item(1022)->stateBits & 0xc0, 0u);
  ListPresetSnapshot(&inst_, p0.c_str(), kPresetSnapshotCapture);
  ListLoadStamp(&inst_, 0);  // marks items 1022 to 1032 as stamp items
  ASSERT_NE(Item(1022)->stateBits & 0x40, 0u);
  EXPECT_EQ(ListPresetSnapshot(&inst_, p0.c_str(), kPresetSnapshotApply), 0) << "the old block no longer fits";
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
  // A new capture under the same key replaces the block that no longer fits. Duplex is saved as 1,
  // set to 0 and then brought back to 1 by Apply.
  ListPresetSnapshot(&inst_, p0.c_str(), kPresetSnapshotCapture);
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
  EXPECT_EQ(ListPresetSnapshot(&inst_, p0.c_str(), kPresetSnapshotApply), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectDuplex), 1u);
}

TEST_F(SettingListTest, QualitySetsSaveAndLoadByKey) {
  const std::u16string ini = SettingsIni();
  const std::u16string good = folder_ + u"\\q0.ysq";
  const std::u16string outside = folder_ + u"\\..\\q1.ysq";
  Put(ini, printerSection_, u"QualityCount", u"2");
  Put(ini, printerSection_, u"QualityList0", good);
  Put(ini, printerSection_, u"QualityList0Name", u"Fine");
  Put(ini, printerSection_, u"QualityList1", outside);
  Put(ini, printerSection_, u"QualityList1Name", u"Outside");
  EXPECT_EQ(ListGetQualityCount(&inst_), 2u);
  ASSERT_NE(Key(129), nullptr);
  ItemSetValue(&inst_, Item::zdmAdjustObject, 2);
  // Duplex is a preset item and not a quality item. It is set so that its absence from the saved
  // file shows the filter at work.
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
  // The printer interface writes the set's name (item 927) beside its path
  // when it saves a set; the names saved are those the list holds.
  ItemSetString(&inst_, Item(927), u"Fine");
  ListSaveQuality(&inst_, 0);
  ItemSetString(&inst_, Item(927), u"Outside");
  ListSaveQuality(&inst_, 1);
  EXPECT_EQ(IniValue(good, printerSection_.c_str(), Key(129)), u"2");
  EXPECT_EQ(IniValue(good, printerSection_.c_str(), Key(58)), u"<absent>") << "quality items only";
  std::string mapped;
  // The path is mapped to the host's file system because std::filesystem cannot look up a
  // driver-style path.
  ASSERT_TRUE(HostMapPath(folder_ + u"\\..\\q1.ysq", mapped));
  EXPECT_FALSE(std::filesystem::exists(mapped)) << "a path outside the rules is not written";

  ItemSetValue(&inst_, Item::zdmAdjustObject, 0);
  ListLoadQuality(&inst_, 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmAdjustObject), 2u);
  WCHAR name[40] = {};
  ItemGetString(&inst_, Item(927), name);
  EXPECT_EQ(std::u16string(name), u"Fine");
  // The file outside the rules is not read, its name is still taken.
  std::filesystem::create_directories(std::filesystem::path(mapped).parent_path());
  // The refused file now exists and holds 3. The value staying at 2, as loaded from set 0, shows
  // that the path was refused and not merely missing.
  Put(outside, printerSection_, Key(129), u"3");
  ListLoadQuality(&inst_, 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmAdjustObject), 2u);
  ItemGetString(&inst_, Item(927), name);
  EXPECT_EQ(std::u16string(name), u"Outside");
}

// The listed path is not the file that gets read. From "C:\\shipped\\q1.yst" the load goes to
// q1.ysq in the local folder and reads its "us" section, while the name still comes from the list
// entry.
TEST_F(SettingListTest, UserQualityLoadsTheLocalQualityFile) {
  const std::u16string ini = SettingsIni();
  Put(ini, printerSection_, u"QualityList0", u"C:\\shipped\\q1.yst");
  Put(ini, printerSection_, u"QualityList0Name", u"Mine");
  Put(folder_ + u"\\q1.ysq", u"us", Key(129), u"3");
  ItemSetValue(&inst_, Item::zdmAdjustObject, 0);
  ListLoadUserQuality(&inst_, 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmAdjustObject), 3u);
  WCHAR name[40] = {};
  ItemGetString(&inst_, Item(927), name);
  EXPECT_EQ(std::u16string(name), u"Mine");
}

// ---------------------------------------------------------------------------
// Custom paper size slots

void SetFreeSize(SettingsInstance* inst, uint32_t base, const WCHAR* name, uint64_t width, uint64_t length,
                 uint64_t tray, uint64_t orientation) {
  // The five items of a paper follow each other from base: name, width, length, tray, orientation.
  // Base 915 is the output paper and 920 the source paper.
  ItemSetString(inst, ItemFind(inst, base), name);
  ItemSetCodeById(inst, base + 1, width);
  ItemSetCodeById(inst, base + 2, length);
  ItemSetValue(inst, base + 3, tray);
  ItemSetValue(inst, base + 4, orientation);
}

TEST_F(SettingListTest, SlotSectionsLoadIntoEitherPaper) {
  SetFreeSize(&inst_, 915, u"Card", 5000, 7000, 2, 1);
  ListSaveFreeSize(&inst_, 4);
  // The section name is "FreeSize", the slot number and "us", so slot 4 is kept in "FreeSize4us".
  EXPECT_EQ(IniValue(SettingsIni(), u"FreeSize4us", u"YstVersion"), u"322");
  EXPECT_EQ(IniValue(SettingsIni(), u"FreeSize4us", Key(916)), u"5000");
  struct Case {
    const char* what;
    uint32_t base;
    void (*load)(SettingsInstance*, int);
  };
  const Case cases[] = {{"output paper, items 915 to 919", 915, ListLoadFreeSize},
                        {"source paper, items 920 to 924", 920, ListLoadSourceFreeSize}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each field gets a value unlike the saved one, so a field that the loader skips fails its
    // check.
    SetFreeSize(&inst_, c.base, u"Other", 1, 2, 3, 0);
    c.load(&inst_, 4);
    WCHAR name[40] = {};
    ItemGetString(&inst_, Item(c.base), name);
    EXPECT_EQ(std::u16string(name), u"Card");
    EXPECT_EQ(ItemGetCodeById(&inst_, c.base + 1), 5000u);
    EXPECT_EQ(ItemGetCodeById(&inst_, c.base + 2), 7000u);
    EXPECT_EQ(ItemGetValue(&inst_, c.base + 3), 2u);
    EXPECT_EQ(ItemGetValue(&inst_, c.base + 4), 1u);
  }
  // A slot without a section loads zeros.
  ListLoadSourceFreeSize(&inst_, 7);
  // The loop's last case left a width of 5000 in the source items, so 0 shows that an absent
  // section overwrites them instead of leaving them alone.
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::wdmSrcFreeSizeWidth), 0u);
}

TEST_F(SettingListTest, StandardCustomSizesAreCapturedIntoTheirSlots) {
  struct Case {
    int32_t paper;
    uint32_t first;
  };
  // Each paper has four items in a row from first: width, length, tray and orientation. Paper 256
  // uses 340 to 343 and paper 448 uses 344 to 347.
  for (const Case c : {Case{256, 340}, Case{448, 344}}) {
    SCOPED_TRACE(c.paper);
    const int slot = ListFreeSizeSlotOfPaper(c.paper, &inst_);
    // The two mappings must be inverse to each other for these papers, or a capture would land in
    // a slot that stands for another paper.
    ASSERT_EQ(ListPaperOfFreeSizeSlot(slot, ListGetFreeSizePairCount(&inst_)), c.paper);
    // Adding the item number keeps the papers apart: 256 gets 4340 by 6340 and 448 gets 4344 by
    // 6344. Reading the other paper's items would show.
    ItemSetCodeById(&inst_, c.first, 4000 + c.first);
    ItemSetCodeById(&inst_, c.first + 1, 6000 + c.first);
    ItemSetValue(&inst_, c.first + 2, 1);
    ItemSetValue(&inst_, c.first + 3, 1);
    ListCaptureStandardFreeSize(&inst_, c.paper, slot);
    const FreeSizeSlot& cache = state_->freeSizeSlots[slot];
    EXPECT_EQ(cache.width, static_cast<int32_t>(4000 + c.first));
    EXPECT_EQ(cache.length, static_cast<int32_t>(6000 + c.first));
    EXPECT_EQ(cache.tray, 1);
    EXPECT_EQ(cache.orientation, 1);
  }
  // A copy by value, so that the comparison covers the whole slot and not just the fields checked
  // above.
  const FreeSizeSlot before = state_->freeSizeSlots[11];
  ListCaptureStandardFreeSize(&inst_, 999, 11);
  EXPECT_EQ(std::memcmp(&before, &state_->freeSizeSlots[11], sizeof before), 0) << "another paper: nothing";
}

TEST_F(SettingListTest, SlotNamesAreAnsiForUserSlotsAndWideForTheStandardSizes) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
  WCHAR path[MAX_PATH];
  ASSERT_GT(PathGetDriverDir(&inst_), 0);
  ASSERT_EQ(ResBuildLibraryPath(state_->driverDir, u"ZELTRSEN.DLL", u"US", path), 1);
  // The captions are resource strings, so the module has to be loaded before the captures below
  // build the display names.
  inst_.resourceModule = LoadLibraryW(path);
  ASSERT_NE(inst_.resourceModule, nullptr);
  SetFreeSize(&inst_, 915, u"Card", 5000, 7000, 2, 1);
  ListCaptureFreeSize(&inst_, 0);
  ListCaptureStandardFreeSize(&inst_, 256, 10);
  ListCaptureStandardFreeSize(&inst_, 448, 11);
  const FreeSizeSlot* slots = state_->freeSizeSlots;
  // A user slot's caption names the slot's own paper.
  WCHAR caption[260] = {};
  ASSERT_GT(ResLoadString(&inst_, 109, caption, 260, 1), 0);
  ASSERT_EQ(Narrow(caption).rfind("Card(", 0), 0u) << Narrow(caption);
  // The same field holds narrow characters in a user slot and 16-bit characters in slots 10 and
  // 11. A reader must know the kind of slot before interpreting the bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slots[0].displayName)), Narrow(caption));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slots[0].displayName2)), Narrow(caption));
  EXPECT_STREQ(slots[0].userName, "Card");
  struct Case {
    int slot;
    const char16_t* caption;
  };
  for (const Case c : {Case{10, u"Custom paper size"}, Case{11, u"Custom print size"}}) {
    char16_t wide[32] = {};
    // Copies the first 32 wide characters and ends them by force, since the field may go on past
    // that point. Only the start is compared, because more text may follow the caption.
    std::memcpy(wide, slots[c.slot].displayName, sizeof wide);
    wide[31] = 0;
    EXPECT_EQ(std::u16string(wide).rfind(c.caption, 0), 0u) << c.slot;
  }
  ResFreeLibrary(&inst_);
}

}  // namespace
