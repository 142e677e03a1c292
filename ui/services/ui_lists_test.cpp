/*
 * Checks the interface's list functions by writing setting files, calling a function on the
 * fixture's instance, and reading back the items, the INI entries or the message box journal.
 * Presets, stamps, quality sets and free sizes are set up as INI keys and sections through the
 * fixture's helpers, so a test controls what a load finds. The duplex item serves as the tracer:
 * files and instance get different values, and the value afterwards tells which source won. Preset
 * snapshots outlive a load, so tests that change a file or a list between loads free them first.
 */
#include "ui/services/ui_lists.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "platform/ui_script.h"
#include "settings/settings_flavour.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_file_fixture_test.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// Adds to the setting file fixture the interface flavour, an installed resource module and a
// model, plus helpers that write and read list entries. The helpers work on the INI files
// directly, not through the list functions under test, except for the key and section names, which
// come from the library's own formatters.
class UiListsTest : public SettingFileTest {
 protected:
  // The base set-up comes first because the later steps build on its folders and instance. The
  // journal length is taken last, so that a box shown during set-up is not counted as one of the
  // test's own.
  void SetUp() override {
    SettingFileTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Interface);
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL"));
    ASSERT_TRUE(UseModel("sample.zmd"));
    boxes_ = HostMessageBoxJournal().size();
  }
  // Cached process answers and the loaded resource library are released while the instance still
  // exists; the base class is torn down last. Without the reset, an answer such as the terminal
  // server one could carry over into the next test.
  void TearDown() override {
    EnvResetProcessAnswersForTest();
    ResFreeLibrary(&inst_);
    SettingFileTest::TearDown();
  }
  // Part 0 is the key of the preset's path, 1 that of its name and 2 that of its comment, as List
  // writes them.
  std::u16string PresetKey(int n, int part = 0) {
    WCHAR key[48];
    ListFormatPresetKey(key, 48, static_cast<uint32_t>(n), part);
    return key;
  }
  // A preset file of this model whose printer section sets the duplex item.
  std::u16string PresetFile(const std::u16string& name, const std::u16string& duplex,
                            const std::u16string& version = u"322") {
    // The name is joined to the fixture's folder and the full path returned, ready to be listed. A
    // repeated name overwrites these keys in the same file and leaves others, such as "Readonly",
    // in place.
    const std::u16string path = folder_ + u"\\" + name;
    Put(path, printerSection_, u"YstVersion", version);
    Put(path, printerSection_, u"YstMachine", u"18");
    Put(path, printerSection_, u"YstLanguage", u"1");
    Put(path, printerSection_, Key(Item::zdmFuncSelectDuplex), duplex);
    return path;
  }
  // Writes all three entries of a slot. Name and comment default to empty, so listing a slot again
  // without them wipes what it had.
  void List(int n, const std::u16string& path, const std::u16string& name = u"", const std::u16string& comment = u"") {
    Put(SettingsIni(), printerSection_, PresetKey(n), path);
    Put(SettingsIni(), printerSection_, PresetKey(n, 1), name);
    Put(SettingsIni(), printerSection_, PresetKey(n, 2), comment);
  }
  std::u16string Listed(int n, int part = 0) {
    return IniValue(SettingsIni(), printerSection_.c_str(), PresetKey(n, part).c_str());
  }
  std::string AnsiItem(uint32_t id) {
    const uint8_t* at = id == Item::wdmPresetName ? ListPresetNameBuffer(&inst_) : ListPresetCommentBuffer(&inst_);
    return at != nullptr ? std::string(reinterpret_cast<const char*>(at)) : "<none>";
  }
  // The journal only grows during a test, so the records from boxes_ onwards are the new ones. A
  // test that checks several cases moves boxes_ forward before each.
  std::vector<HostMessageBoxRecord> NewBoxes() {
    auto all = HostMessageBoxJournal();
    return std::vector<HostMessageBoxRecord>(all.begin() + static_cast<long>(boxes_), all.end());
  }
  uint64_t Duplex() { return ItemGetValue(&inst_, Item::zdmFuncSelectDuplex); }
  // A stamp section of the settings INI with one text.
  void Stamp(int n, const std::u16string& text) {
    WCHAR section[64];
    ListFormatStampSection(section, 64, n, &inst_);
    Put(SettingsIni(), section, Key(Item::wdmWmChar), text);
  }
  std::u16string StampText(int n) {
    WCHAR section[64];
    ListFormatStampSection(section, 64, n, &inst_);
    return IniValue(SettingsIni(), section, Key(Item::wdmWmChar));
  }
  std::u16string ModelInfoIni() { return HostDriverFolder() + u"ZELTINFO.ini"; }

  // Journal length at the start of the current test or case; NewBoxes counts from here.
  size_t boxes_ = 0;
};

// Slots 16 and -1 lie just outside 0 to 15. Duplex is set to 0 while preset 0's file holds 1, so a
// fallback to preset 0 would show as 1. Such a slot is also no reason for a message.
TEST_F(UiListsTest, ALoadOutsideTheSlotsOnlyEmptiesNameAndComment) {
  List(0, PresetFile(u"first.yst", u"1"), u"First", u"One");
  for (int slot : {16, -1}) {
    SCOPED_TRACE(slot);
    // Loading slot 0 in each turn gives the name and comment buffers something to lose before the
    // bad slot is tried.
    ListLoadPresetUi(&inst_, 0);
    ASSERT_EQ(AnsiItem(Item::wdmPresetName), "First");
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
    ListLoadPresetUi(&inst_, slot);
    EXPECT_EQ(AnsiItem(Item::wdmPresetName), "");
    EXPECT_EQ(AnsiItem(Item::wdmPresetComment), "");
    EXPECT_EQ(Duplex(), 0u);
  }
  EXPECT_TRUE(NewBoxes().empty());
}

// Name and comment belong to the slot even when the settings come from elsewhere: slot 2 has an
// empty path, takes duplex 1 from first.yst, yet shows "Empty" and "Falls back". An empty entry is
// a normal state, so no message appears.
TEST_F(UiListsTest, APresetLoadsItsFileNameAndComment) {
  List(0, PresetFile(u"first.yst", u"1"), u"First", u"Zero");
  // Forty characters exceed the 37-byte name buffer, so the load must cut the name to 36 and still
  // end it.
  const std::u16string longName(40, u'n');
  List(1, PresetFile(u"second.yst", u"0"), longName, u"Second comment");
  List(2, u"", u"Empty", u"Falls back");
  struct Case {
    int slot;
    uint64_t duplex;
    std::string name, comment;
  } cases[] = {
      {1, 0, std::string(36, 'n'), "Second comment"},  // 37 bytes with the terminator
      {0, 1, "First", "Zero"},
      {2, 1, "Empty", "Falls back"},  // an empty path loads PresetList0's file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // Starts from the opposite value, for example 1 when the file holds 0, so a load that did
    // nothing would fail the check.
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1 - c.duplex);
    ListLoadPresetUi(&inst_, c.slot);
    EXPECT_EQ(Duplex(), c.duplex);
    EXPECT_EQ(AnsiItem(Item::wdmPresetName), c.name);
    EXPECT_EQ(AnsiItem(Item::wdmPresetComment), c.comment);
    // Applying answers 1 when a snapshot is held under that key. Slot 2 has one under its own key
    // too, although its settings came from preset 0's file.
    EXPECT_EQ(ListPresetSnapshot(&inst_, PresetKey(c.slot).c_str(), kPresetSnapshotApply), 1) << "captured";
  }
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(UiListsTest, ASecondLoadOfAPresetTakesItsSnapshot) {
  const std::u16string path = PresetFile(u"first.yst", u"1");
  List(0, path, u"First");
  ListLoadPresetUi(&inst_, 0);
  ASSERT_EQ(Duplex(), 1u);
  // The file now says 0 while the snapshot still holds 1, so the next load reveals which of the
  // two it used.
  Put(path, printerSection_, Key(Item::zdmFuncSelectDuplex), u"0");
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
  ListLoadPresetUi(&inst_, 0);
  EXPECT_EQ(Duplex(), 1u) << "the settings of the first load, not the changed file";
  // Freed with a null key, the snapshot of preset 0 is gone as well; the load after it has to go
  // back to the file.
  ListPresetSnapshot(&inst_, nullptr, kPresetSnapshotFree);
  ListLoadPresetUi(&inst_, 0);
  EXPECT_EQ(Duplex(), 0u) << "without a snapshot the file is read";
}

// The entry is cleared when its file cannot serve this printer, but kept when the file is merely
// busy, since it may be readable next time. In both cases the user gets preset 0 and one message.
TEST_F(UiListsTest, AnUnusablePresetFileLoadsPresetZeroAndWarnsOnce) {
  List(0, PresetFile(u"first.yst", u"1"));
  struct Case {
    const char* what;
    std::u16string path;
    bool held;
    bool cleared;
  } cases[] = {
      {"another settings version", PresetFile(u"old.yst", u"0", u"222"), false, true},
      {"a missing file", folder_ + u"\\missing.yst", false, true},
      {"no setting file", folder_ + u"\\..\\x.yst", false, true},
      // Held open by another process: not readable now, still listed.
      {"a file held open", PresetFile(u"held.yst", u"0"), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Slot 3 gets a different path in each case, while snapshots go by key, so one left from an
    // earlier case could answer in place of the new file.
    ListPresetSnapshot(&inst_, nullptr, kPresetSnapshotFree);
    boxes_ = HostMessageBoxJournal().size();
    List(3, c.path);
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
    // Share mode 0 refuses any further open while the handle lives, which makes an otherwise good
    // file unreadable. It is closed right after the load, before the checks.
    HANDLE held = c.held ? CreateFileW(c.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr)
                         : INVALID_HANDLE_VALUE;
    ListLoadPresetUi(&inst_, 3);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(Duplex(), 1u) << "preset 0 loaded";
    EXPECT_EQ(Listed(3), c.cleared ? u"" : c.path);
    // The failed read must not leave its status behind on the instance, where it would look like a
    // failure of the next load.
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u);
    const auto boxes = NewBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Only the start of the text is compared, because the message may go on after this sentence.
    const std::u16string message = u"The setting file was made for another printer model and cannot be read as it is.";
    EXPECT_EQ(boxes[0].text.substr(0, message.size()), message);
    const size_t named = boxes[0].text.find(u"%s");
    EXPECT_EQ(named, std::u16string::npos) << "a place for the file's name is filled";
    EXPECT_EQ(boxes[0].caption, printerSection_);
    // The mask 0xF0 keeps the icon bits of the box type, so the buttons chosen do not matter here.
    EXPECT_EQ(boxes[0].type & 0xF0, MB_ICONWARNING);
  }
}

// With a stamp count of 3, id 2 is still listed and stays. Id 5 of kind 1 is not, so the watermark
// is switched off and the id goes back to 0. Kind 4 does not refer to the list and is left alone.
TEST_F(UiListsTest, APresetKeepsItsWatermarkOnlyWhileItsStampIsListed) {
  List(0, PresetFile(u"w.yst", u"0"));
  Put(SettingsIni(), u"us", u"StampCount", u"3");
  struct Case {
    const char* what;
    uint64_t id, kind;
    uint64_t on, idAfter;
  } cases[] = {
      {"a stamp past the list", 5, 1, 0, 0},
      {"a kind without stamps", 1, 4, 1, 1},
      {"a stamp of the list", 2, 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The watermark items are set on the instance and not in w.yst. A snapshot from the case
    // before would bring back its own watermark values over the ones set here.
    ListPresetSnapshot(&inst_, nullptr, kPresetSnapshotFree);
    ItemSetValue(&inst_, Item::zdmFuncSelectWaterMark, 1);
    ItemSetCodeById(&inst_, Item::zdmWmID, c.id);
    ItemSetCodeById(&inst_, Item::zdmWmKind, c.kind);
    ListLoadPresetUi(&inst_, 0);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectWaterMark), c.on);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmID), c.idAfter);
  }
}

// Names 0000 to 0002 are taken, so the first free one is 0003. Shared ".ysr" entries, in either
// letter case, and empty ones are replaced; other paths are kept, even with another extension.
TEST_F(UiListsTest, EachPresetSlotGetsItsOwnUserFile) {
  for (int i = 0; i < 3; ++i) Put(folder_ + u"\\user000" + Digits(i) + u".yst", printerSection_, u"YstMachine", u"18");
  Put(folder_ + u"\\user0005.yst", printerSection_, u"YstMachine", u"0");  // a file that counts as free
  struct Case {
    std::u16string listed;
    std::u16string after;
  } cases[] = {
      {folder_ + u"\\shared.ysr", folder_ + u"\\user0003.yst"},
      {folder_ + u"\\SHARED.YSR", folder_ + u"\\user0003.yst"},
      {u"", folder_ + u"\\user0003.yst"},
      {folder_ + u"\\user0003.yst", folder_ + u"\\user0003.yst"},
      {folder_ + u"\\mine.ysd", folder_ + u"\\mine.ysd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HostToUtf8(c.listed));
    List(4, c.listed);
    // Assigning writes the name into the list but does not create the file, so user0003.yst is
    // still free for the next case and for the direct call below.
    ListAssignUserFile(&inst_, 4);
    EXPECT_EQ(Listed(4), c.after);
    EXPECT_EQ(std::u16string(state_->text), c.after);
  }
  WCHAR fresh[1025];
  ListNewUserFileName(&inst_, fresh);
  EXPECT_EQ(std::u16string(fresh), folder_ + u"\\user0003.yst");
  // With 0003 and 0004 taken as well, the search reaches 0005. That file exists, but its
  // "YstMachine" is 0, so its name is handed out.
  Put(folder_ + u"\\user0003.yst", printerSection_, u"YstMachine", u"18");
  Put(folder_ + u"\\user0004.yst", printerSection_, u"YstMachine", u"18");
  ListNewUserFileName(&inst_, fresh);
  EXPECT_EQ(std::u16string(fresh), folder_ + u"\\user0005.yst");
}

// Only the value 1 locks a preset: "Readonly" = 2 leaves it writable, and so does slot 3, which
// has no entry. Indexes outside the slots answer 0, so a caller cannot take them for something to
// save to.
TEST_F(UiListsTest, ReadOnlyPresets) {
  const std::u16string locked = PresetFile(u"locked.yst", u"1");
  Put(locked, printerSection_, u"Readonly", u"1");
  const std::u16string two = PresetFile(u"two.yst", u"1");
  Put(two, printerSection_, u"Readonly", u"2");
  List(0, locked);
  List(1, two);
  List(2, PresetFile(u"open.yst", u"1"));
  struct Case {
    int slot;
    int writable;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {16, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(ListPresetIsWritableByIndex(&inst_, c.slot), c.writable) << c.slot;
  EXPECT_EQ(ListPresetIsWritable(&inst_, locked.c_str()), 0);
}

TEST_F(UiListsTest, SavingAPresetWritesItsFileNameAndComment) {
  const std::u16string path = PresetFile(u"save.yst", u"0");
  List(0, path);
  ListLoadPresetUi(&inst_, 0);
  // Changed after the load, so the file still holds 0 and a 1 found there later can only come from
  // the save.
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
  WCHAR name[] = u"Saved name";
  SettingItem* item = ItemFind(&inst_, Item::wdmPresetName);
  ItemSetString(&inst_, item, name);
  ItemSetString(&inst_, ItemFind(&inst_, Item::wdmPresetComment), u"Saved comment");
  ListSavePreset(&inst_, 0);
  EXPECT_EQ(Listed(0, 1), u"Saved name");
  EXPECT_EQ(Listed(0, 2), u"Saved comment");
  EXPECT_EQ(IniValue(path, printerSection_.c_str(), Key(Item::zdmFuncSelectDuplex)), u"1");
  // A snapshot kept past the save would hand the old settings to the next load, so applying must
  // find none.
  EXPECT_EQ(ListPresetSnapshot(&inst_, PresetKey(0).c_str(), kPresetSnapshotApply), 0) << "snapshots freed";
}

// "Count" is 2, so both files go through a load and a save. Preset b is loaded with duplex 1 while
// the caller has 0; without the restore at the end the caller would be left with 1.
TEST_F(UiListsTest, ReloadingThePresetsKeepsReadOnlyAndTheCurrentSettings) {
  Put(SettingsIni(), printerSection_, u"Count", u"2");
  const std::u16string a = PresetFile(u"a.yst", u"0"), b = PresetFile(u"b.yst", u"1");
  Put(a, printerSection_, u"Readonly", u"1");
  Put(b, printerSection_, u"Readonly", u"1");
  List(0, a, u"A");
  List(1, b, u"B");
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
  ReloadPresetList(&inst_);
  for (const std::u16string& file : {a, b}) {
    SCOPED_TRACE(HostToUtf8(file));
    EXPECT_EQ(IniValue(file, printerSection_.c_str(), u"Readonly"), u"1");
    EXPECT_EQ(IniValue(file, printerSection_.c_str(), u"YstVersion"), u"322") << "saved again";
  }
  EXPECT_EQ(IniValue(b, printerSection_.c_str(), Key(Item::zdmFuncSelectDuplex)), u"1");
  EXPECT_EQ(Listed(1, 1), u"B");
  EXPECT_EQ(Duplex(), 0u) << "the caller's settings are restored";
}

// Deleting index 1 of zero, one, two copies "two" down to index 1 and lowers the count from 3 to
// 2. Deleting the last one moves nothing. Index 3 equals the count and, like -1, names no stamp.
TEST_F(UiListsTest, DeletingAStampMovesTheLaterOnesDown) {
  struct Case {
    int index;
    int countAfter;
    std::vector<std::u16string> texts;  // of the stamps still counted
  } cases[] = {
      {1, 2, {u"zero", u"two"}},
      {2, 2, {u"zero", u"one"}},
      {0, 2, {u"one", u"two"}},
      {3, 3, {u"zero", u"one", u"two"}},  // no such stamp
      {-1, 3, {u"zero", u"one", u"two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Stamps and count are written anew for each case, because the deletion before has moved the
    // texts and lowered the count.
    Stamp(0, u"zero");
    Stamp(1, u"one");
    Stamp(2, u"two");
    Put(SettingsIni(), u"us", u"StampCount", u"3");
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
    ListDeleteStamp(&inst_, c.index);
    EXPECT_EQ(ListGetStampCount(&inst_), static_cast<uint32_t>(c.countAfter));
    // Checks the counted stamps only; what a section beyond the count still holds is left open.
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(StampText(static_cast<int>(i)), c.texts[i]) << i;
    // Moving stamps must not disturb the caller's settings, for which duplex stands in.
    EXPECT_EQ(Duplex(), 1u);
  }
}

// The count is all or nothing: 10 is accepted, while 9, 12 and text that is no number give 0. The
// slots are filled regardless of it, each value missing from the INI taking its default.
TEST_F(UiListsTest, FreeSizeDefaultsComeFromTheModelInfoIni) {
  struct Case {
    const char16_t* count;
    int answer;
  } cases[] = {{u"10", 10}, {u"12", 0}, {u"9", 0}, {u"x", 0}};
  for (const Case& c : cases) {
    Put(ModelInfoIni(), u"us", u"FreeSizeCount", c.count);
    EXPECT_EQ(ListGetDefaultFreeSizeCount(&inst_), c.answer) << HostToUtf8(c.count);
  }
  WCHAR section[64];
  // Slot indexes start at 0 and the names at 1, so slot 2 is "Custom size 3". Its section holds
  // width and orientation only, which leaves length and tray to the defaults.
  ListFormatFreeSizeSection(section, 64, 2, &inst_);
  Put(ModelInfoIni(), section, Key(Item::wdmFreeSizeWidth), u"5000");
  Put(ModelInfoIni(), section, Key(Item::wdmFreeSizeOrient), u"2");
  ListLoadFreeSizeDefaults(&inst_);
  const FreeSizeSlot& slot = state_->freeSizeSlots[2];
  EXPECT_EQ(slot.width, 5000);
  EXPECT_EQ(slot.length, 14031);
  EXPECT_EQ(slot.tray, 4);
  EXPECT_EQ(slot.orientation, 2);
  EXPECT_STREQ(slot.userName, "Custom size 3");
  EXPECT_STREQ(reinterpret_cast<const char*>(slot.displayName), "Custom size 3");
  // The last slot has no section in the INI, so it shows the plain defaults.
  const FreeSizeSlot& other = state_->freeSizeSlots[9];
  EXPECT_EQ(other.width, 9921);
  EXPECT_EQ(other.orientation, 1);
  EXPECT_STREQ(other.userName, "Custom size 10");
}

// The answer is 1 even when nothing was added, so success has to be read from the count: three
// calls are made, the one with ".." in its path is refused, and the count is 2.
TEST_F(UiListsTest, QualitySetsAddedBySetUp) {
  const std::u16string fine = folder_ + u"\\fine.ysq";
  EXPECT_EQ(ListAppendQualityNamed(nullptr, fine.c_str(), nullptr, nullptr, &inst_), 1);
  EXPECT_EQ(ListAppendQualityNamed(nullptr, fine.c_str(), u"Fine", nullptr, &inst_), 1);
  EXPECT_EQ(ListAppendQualityNamed(nullptr, (folder_ + u"\\..\\x.ysq").c_str(), u"Out", nullptr, &inst_), 1);
  EXPECT_EQ(ListGetQualityCount(&inst_), 2u);
  EXPECT_EQ(IniValue(SettingsIni(), printerSection_.c_str(), u"QualityList0Name"), u"NoName");
  EXPECT_EQ(IniValue(SettingsIni(), printerSection_.c_str(), u"QualityList1"), fine);
  EXPECT_EQ(IniValue(SettingsIni(), printerSection_.c_str(), u"QualityList1Name"), u"Fine");
  // A save keeps the set's name beside it.
  ItemSetString(&inst_, ItemFind(&inst_, Item::wdmUserSetName), u"Renamed");
  // Saving set 1 takes its name from the user set name item, so "Renamed" replaces the "Fine"
  // given when it was added.
  ListSaveQuality(&inst_, 1);
  EXPECT_EQ(IniValue(SettingsIni(), printerSection_.c_str(), u"QualityList1Name"), u"Renamed");
  ListResetQualityCount(&inst_);
  EXPECT_EQ(ListGetQualityCount(&inst_), 0u);
  WCHAR key[kQualityKeyChars];
  ListFormatQualityKeyUi(key, 12, 1);
  EXPECT_EQ(std::u16string(key), u"QualityList12Name");
}

// The preset's file holds duplex 1 and the caller 0. Both must keep their value, which shows that
// the lists are reloaded without leaking into the caller's settings or the other way round.
TEST_F(UiListsTest, ReloadingEveryListRestoresTheCallersSettings) {
  Put(SettingsIni(), printerSection_, u"Count", u"1");
  const std::u16string a = PresetFile(u"a.yst", u"1");
  List(0, a, u"A");
  Stamp(0, u"zero");
  Put(SettingsIni(), u"us", u"StampCount", u"1");
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
  EXPECT_EQ(ListReloadAll(printer_, &inst_), 1);
  EXPECT_EQ(Duplex(), 0u);
  EXPECT_EQ(IniValue(a, printerSection_.c_str(), Key(Item::zdmFuncSelectDuplex)), u"1");
  EXPECT_EQ(StampText(0), u"zero");
  EXPECT_EQ(ListGetStampCount(&inst_), 1u);
}

// The data file is found by exchanging the listed path's extension for ".ysd"; a.yst itself is
// never created here. When there is no data file, no path or no such slot, neither the settings
// nor the name change, so "Before" stays.
TEST_F(UiListsTest, APresetsDataFileLoadsItsLanguageSection) {
  List(0, folder_ + u"\\a.yst", u"With data");
  const std::u16string data = folder_ + u"\\a.ysd";
  Put(data, u"us", u"YstVersion", u"322");
  Put(data, u"us", u"YstMachine", u"18");
  Put(data, u"us", u"YstLanguage", u"1");
  Put(data, u"us", Key(Item::zdmFuncSelectDuplex), u"1");
  List(1, folder_ + u"\\nodata.yst", u"Without");
  List(2, u"", u"Empty");
  struct Case {
    int slot;
    uint64_t duplex;
    std::string name;
  } cases[] = {{1, 0, "Before"}, {2, 0, "Before"}, {16, 0, "Before"}, {0, 1, "With data"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
    ItemSetString(&inst_, ItemFind(&inst_, Item::wdmPresetName), u"Before");
    ListLoadPresetDataFile(&inst_, c.slot);
    EXPECT_EQ(Duplex(), c.duplex);
    EXPECT_EQ(AnsiItem(Item::wdmPresetName), c.name);
  }
  // The data is read from the language section "us" instead of the printer's, so the instance's
  // section name must be the printer's again for later loads and saves.
  EXPECT_EQ(std::u16string(state_->printerName), printerSection_) << "the section name is put back";
}

// Default stamps and free sizes sit in sections built from kind, index and language, such as
// "Stamp1us". The calls that name a file read the same layout from any INI, here stamps.ini.
TEST_F(UiListsTest, ModelDefaultsOfStampsAndFreeSizes) {
  Put(ModelInfoIni(), u"us", u"StampCount", u"2");
  Put(ModelInfoIni(), u"Stamp1us", Key(Item::wdmWmChar), u"CONFIDENTIAL");
  Put(ModelInfoIni(), u"FreeSize3us", Key(Item::wdmFreeSizeWidth), u"5000");
  EXPECT_EQ(ListGetDefaultStampCount(&inst_), 2);
  ListLoadDefaultStamp(&inst_, 1);
  WCHAR text[64] = {};
  ItemGetString(&inst_, ItemFind(&inst_, Item::wdmWmChar), text);
  EXPECT_EQ(std::u16string(text), u"CONFIDENTIAL");
  // The section read next has no name key, so this old name would survive the load if it were not
  // cleared first.
  ItemSetString(&inst_, ItemFind(&inst_, Item::wdmFreeSizeName), u"old name");
  ListLoadDefaultFreeSize(&inst_, 3);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::wdmFreeSizeWidth), 5000u);
  ItemGetString(&inst_, ItemFind(&inst_, Item::wdmFreeSizeName), text);
  EXPECT_EQ(std::u16string(text), u"") << "the slot's name is cleared before the load";
  EXPECT_EQ(std::u16string(state_->printerName), printerSection_);
  const std::u16string other = folder_ + u"\\stamps.ini";
  Put(other, u"Stamp0us", Key(Item::wdmWmChar), u"DRAFT");
  Put(other, u"us", u"StampCount", u"1");
  EXPECT_EQ(ListReadStampCount(other.c_str(), u"us", nullptr), 1);
  ListLoadStampFromFile(other.c_str(), nullptr, 0, &inst_);
  ItemGetString(&inst_, ItemFind(&inst_, Item::wdmWmChar), text);
  EXPECT_EQ(std::u16string(text), u"DRAFT");
}

// The list names fine.yst, but the set's name is read from fine.ysq, the copy with the same base
// name in the settings folder.
TEST_F(UiListsTest, AQualitySetsNameComesFromItsLocalCopy) {
  Put(SettingsIni(), printerSection_, u"QualityList0", folder_ + u"\\fine.yst");
  Put(folder_ + u"\\fine.ysq", u"us", u"qualityname", u"Fine lines");
  ListLoadQualityUi(&inst_, 0);
  WCHAR name[MAX_PATH] = {};
  ItemGetString(&inst_, ItemFind(&inst_, Item::wdmUserSetName), name);
  EXPECT_EQ(std::u16string(name), u"Fine lines");
  // Filled with "x" beforehand, so the check proves the buffer was written. The return value 0
  // says nothing about whether a name was found.
  WCHAR read[MAX_PATH] = u"x";
  EXPECT_EQ(ListReadQualityName((folder_ + u"\\fine.ysq").c_str(), u"us", read), 0);
  EXPECT_EQ(std::u16string(read), u"Fine lines");
}

// Both conditions are needed: unit 0 and paper 256. Changing either one, to unit 1 or to paper 9,
// gives FALSE.
TEST_F(UiListsTest, TheCustomSizeIsMetricOnlyInMetricUnits) {
  struct Case {
    uint64_t unit, paper;
    BOOL metric;
  } cases[] = {{0, 256, TRUE}, {1, 256, FALSE}, {0, 9, FALSE}};
  for (const Case& c : cases) {
    ItemSetValue(&inst_, Item::zdmDspUnit, c.unit);
    ItemSetValue(&inst_, Item::dmPaperSize, c.paper);
    EXPECT_EQ(CapsCustomSizeIsMetric(&inst_), c.metric) << c.unit << " " << c.paper;
  }
}

// An ordinary caller under a terminal server gets files in the user's own folder, while set-up
// keeps to the common settings folder.
TEST_F(UiListsTest, UnderATerminalServerUserFilesGoToTheUsersFolder) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltts.so", HostDriverFolder(), u"zeltts.dll"));
  HostSetFact("zeltts.answer", "1");
  // The terminal server answer is cached for the process, so a changed fact takes effect only
  // after this reset.
  EnvResetProcessAnswersForTest();
  ASSERT_EQ(EnvIsTerminalServerCached(printer_), 1);
  state_->settingsIniPath[0] = 0;
  WCHAR user[MAX_PATH] = {};
  ASSERT_GT(PathGetUserFolderForPrinter(printer_, user, MAX_PATH), 0);
  ASSERT_NE(std::u16string(user), folder_);
  struct Case {
    uint32_t callerKind;
    std::u16string file;
  } cases[] = {{0, std::u16string(user) + u"\\user0000.yst"}, {kCallerKindSetup, folder_ + u"\\user0000.yst"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callerKind);
    state_->callerKind = c.callerKind;
    // Emptied in each turn, so that the second caller kind does not start from a settings path
    // left by the first.
    state_->settingsIniPath[0] = 0;
    WCHAR fresh[1025] = {};
    ListNewUserFileName(&inst_, fresh);
    EXPECT_EQ(std::u16string(fresh), c.file);
  }
  state_->callerKind = 0;
  // Takes the terminal server answer back, fact first and then the cache, so that nothing asked
  // after this still sees it.
  HostSetFact("zeltts.answer", "0");
  EnvResetProcessAnswersForTest();
}

// All names from user0000.yst to user9999.yst exist with a non-zero "YstMachine", so the search
// runs to its end without a result.
TEST_F(UiListsTest, NoUserFileIsHandedOutWhenEveryNameIsInUse) {
  std::string host;
  ASSERT_TRUE(HostMapPath(folder_, host));
  const std::string body = "[" + Narrow(printerSection_) + "]\r\nYstMachine=18\r\n";
  // The ten thousand files are written straight to the mapped host folder as ready text, with no
  // INI call for each key.
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/user%04d.yst", i);
    std::ofstream(host + name, std::ios::binary) << body;
  }
  List(0, folder_ + u"\\shared.ysr");
  // The "x" shows that the buffer is really emptied when no name is free, not just left as it was.
  WCHAR fresh[1025] = u"x";
  ListNewUserFileName(&inst_, fresh);
  EXPECT_EQ(std::u16string(fresh), u"");
  // With no fresh name to give, the slot keeps its shared file; an empty path written here would
  // lose the preset.
  ListAssignUserFile(&inst_, 0);
  EXPECT_EQ(Listed(0), folder_ + u"\\shared.ysr") << "nothing is written";
}

}  // namespace
