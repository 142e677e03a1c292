/*
 * Exercises moving a settings instance's items to and from INI-style setting files, together with
 * the preset, stamp and free-size lists, the file filters and the import. Most tests follow one
 * path: put values into inst_, save them or write a section by hand, change the values, load, and
 * compare. The change before the load matters, because without it a load that did nothing would
 * pass. A load answers twice, through its return value and through InstGetFileLoadStatus, and the
 * two can differ, so tests check them separately. Host faults are process state and are cleared
 * before the next call that has to succeed.
 */
#include "settings/storage/setting_files.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/module_codes.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/ini_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/shared_lock.h"
#include "settings/storage/setting_file_fixture_test.h"
#include "settings/storage/setting_filter.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// The four header keys must be the very first bytes of the section, since rfind with position 0 is
// a starts-with test. After that come the items in id order.
TEST_F(SettingFileTest, PlainSaveWritesTheDriverSectionWithItsHeaderFirst) {
  ASSERT_EQ(SetFileSave(printer_, file_.c_str(), kSetFileWrite, &inst_), 1);
  const std::string body = SectionBody(file_, driver_);
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body.rfind("YstVersion=322\r\nYstMachine=18\r\nYstLanguage=1\r\nYstOSKind=2\r\n", 0), 0u) << body;
  // These items must stay out of a plain save. An id without a key name in this table cannot be
  // searched for and is skipped.
  for (uint32_t id : {207u, 208u, 610u, 682u, 608u, 609u, 681u, 683u}) {
    const WCHAR* key = Key(id);
    if (key == nullptr) continue;
    // The leading line feed and trailing equals sign make the search match a whole key at the
    // start of a line, so a key that merely ends in the same letters does not count.
    EXPECT_EQ(body.find("\n" + Narrow(key) + "="), std::string::npos) << id;
  }
  // Items in ascending id order: each transferred key after the one before.
  size_t last = 0;
  // Positions are compared strictly, so each key has to start after the one found before it. Zero
  // is a valid start for last because the header lines push every match past it.
  for (uint32_t id : {8u, 13u, 15u, 169u}) {
    const size_t at = body.find("\n" + Narrow(Key(id)) + "=");
    ASSERT_NE(at, std::string::npos) << id;
    EXPECT_GT(at, last) << id;
    last = at;
  }
  // The printer-level lines follow the section, and the printer-items file exists.
  WCHAR items[MAX_PATH];
  ASSERT_NE(PathBuildSettingsFile(items, MAX_PATH, u"zeltitems.txt", &inst_), nullptr);
  EXPECT_NE(FileText(items).find("[ZELTPrnSection]"), std::string::npos);
}

// Every item has one value when saved and another just before the load: 3, 9 and 2 go into the
// file, then all three become 1. Finding 3, 9 and 2 again can then come from the file alone.
TEST_F(SettingFileTest, PlainSaveThenLoadRestoresTheItems) {
  ItemSetValue(&inst_, Item::dmDefaultSource, 3);
  ItemSetValue(&inst_, Item::dmPaperSize, 9);
  ItemSetValue(&inst_, Item::dmColor, 2);
  ItemSetString(&inst_, ItemFind(&inst_, Item::zdmPausePrintFileName), u"saved");
  ASSERT_EQ(SetFileSave(printer_, file_.c_str(), kSetFileWrite, &inst_), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u) << "a save changes nothing";
  ItemSetValue(&inst_, Item::dmDefaultSource, 1);
  ItemSetValue(&inst_, Item::dmPaperSize, 1);
  ItemSetValue(&inst_, Item::dmColor, 1);
  // The text in the instance differs from the one at save time, so the later check can tell a
  // value that was left alone from one that was read back.
  ItemSetString(&inst_, ItemFind(&inst_, Item::zdmPausePrintFileName), u"kept");
  SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_);
  EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmPaperSize), 9u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmColor), 2u);
  WCHAR doc[600] = {};
  ItemGetString(&inst_, ItemFind(&inst_, Item::zdmPausePrintFileName), doc);
  EXPECT_EQ(std::u16string(doc), u"kept") << "not read by a plain load";
  // The low byte of the preset number ends at 255 after a plain load, whatever preset was selected
  // before.
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPresetNo) & 0xFF, 255u);
  // IniGetPrinterSection must give the same name as before the load; later reads and writes of
  // printer-level keys would otherwise go to another section.
  EXPECT_EQ(printerSection_, std::u16string(IniGetPrinterSection(&inst_))) << "section name restored";
}

// Versions are accepted by their hundreds: 322 and 321 both give 3 and load, while 222 gives 2 and
// is refused. A different language is refused too, even with the same version. Refusal means
// status 1, a return value of 1 and untouched items.
TEST_F(SettingFileTest, LoadStatusByHeader) {
  struct Case {
    const char* what;
    int version;
    int language;
    uint32_t status;
    int result;
    bool loaded;
  };
  const Case cases[] = {
      {"same version", 322, 1, 0, 1, true},
      {"older minor of the same hundreds", 321, 1, 0, 1, true},
      {"other hundreds", 222, 1, 1, 1, false},
      {"other language", 322, 7, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from no file, so that keys of the case before cannot take part.
    DeleteFileW(file_.c_str());
    WriteHeadedSection(driver_, c.version, c.language, Key(13), u"3");
    ItemSetValue(&inst_, Item::dmDefaultSource, 1);
    const int result = SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_);
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), c.status);
    // The return value is compared for refused files alone. An accepted file with a single item
    // key loads with status 0 but can still return 0, because other expected keys are absent.
    if (c.status != 0) {
      EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), c.loaded ? 3u : 1u);
  }
}

// With the tray lock on, the file's tray must equal the current one. File 3 against instance 1
// gives return value 0 and status 3, and the item stays 1. Rewriting the key to 1 lets the same
// file through.
TEST_F(SettingFileTest, TrayLockRefusesADifferentTray) {
  WriteHeadedSection(driver_, 322, 1, Key(13), u"3");
  ItemSetValue(&inst_, Item::dmDefaultSource, 1);
  ItemSetValue(&inst_, Item::zdmLock000InfoBitTray, 1);
  EXPECT_EQ(SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_), 0);
  EXPECT_EQ(InstGetFileLoadStatus(&inst_), 3u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 1u);
  Put(file_, driver_, Key(13), u"1");
  SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_);
  EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u) << "the same tray passes the lock";
}

// Separates three failures: a file that cannot be opened returns 0 with status 2, a file that does
// not exist returns 1 with status 1, and a relative path returns 0.
TEST_F(SettingFileTest, UnreadableFileGivesStatusTwoAndMissingFileStatusOne) {
  HostFaultSet("CreateFileW", 1, ERROR_ACCESS_DENIED, true);
  EXPECT_EQ(SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_), 0);
  // The fault has to go before the next load, or the missing file would also look like one that is
  // denied.
  HostFaultClear();
  EXPECT_EQ(InstGetFileLoadStatus(&inst_), 2u);
  EXPECT_EQ(SetFileLoad(printer_, (folder_ + u"\\none.yst").c_str(), kSetFileRead, &inst_), 1);
  EXPECT_EQ(InstGetFileLoadStatus(&inst_), 1u);
  EXPECT_EQ(SetFileLoad(printer_, u"relative.yst", kSetFileRead, &inst_), 0);
}

// The header and item stand under the printer's section and nothing stands under the driver's, so
// the load has to fall back to the printer section to find them.
TEST_F(SettingFileTest, OlderFilesLoadFromThePrinterSection) {
  WriteHeadedSection(printerSection_, 322, 1, Key(13), u"3");
  ItemSetValue(&inst_, Item::dmDefaultSource, 1);
  SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_);
  EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u);
}

// Each line-break character becomes one space, so the CR and LF in the text give two: the stored
// value is "a  b=1". Written raw, the text would end its line early and "b=1" would become a key
// of its own.
TEST_F(SettingFileTest, ALineBreakInATextValueStaysOneKey) {
  // The first text item of a plain save.
  SettingItem* text = nullptr;
  for (uint32_t row = 0; row < 1249 && text == nullptr; ++row) {
    bool stop = false;
    SettingItem* item = SetFileSelectItem(&inst_, row, kSetFileWrite, &stop);
    // Rows that the save does not select, or whose item has no key name, leave nothing in the file
    // to look for.
    if (item == nullptr || Key(static_cast<uint32_t>(item->id)) == nullptr) continue;
    // Requiring the same item for reading ensures that the value can also come back through the
    // load. A length of 16 has room for the six characters and their terminator, even at two bytes
    // each.
    if (SetFileSelectItem(&inst_, row, kSetFileRead, &stop) != item) continue;
    const uint32_t type = ItemType(item);
    if ((type == kItemTypeAnsiText || type == kItemTypeWideText) && ItemLength(item) >= 16) text = item;
  }
  ASSERT_NE(text, nullptr);
  ItemSetString(&inst_, text, u"a\r\nb=1");
  ASSERT_EQ(SetFileSave(printer_, file_.c_str(), kSetFileWrite, &inst_), 1);
  const std::string body = SectionBody(file_, driver_);
  EXPECT_EQ(body.find("\nb=1"), std::string::npos) << body;
  EXPECT_NE(body.find("\n" + Narrow(Key(static_cast<uint32_t>(text->id))) + "=a  b=1\r\n"), std::string::npos)
      << Narrow(Key(static_cast<uint32_t>(text->id)));
  // Emptied first, so the text compared below must have come from the file.
  ItemSetString(&inst_, text, u"");
  SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_);
  EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u) << text->id;
  WCHAR out[600] = {};
  ItemGetString(&inst_, text, out);
  EXPECT_EQ(std::u16string(out), u"a  b=1");
}

// The 400 values of 200 characters make more than 80,000 bytes, well past 32768, so the text has
// to grow beyond that size.
TEST_F(SettingFileTest, ALargeSectionIsNeverCut) {
  SetFileText text;
  std::u16string value(200, u'x');
  for (int i = 0; i < 400; ++i) {
    WCHAR key[16];
    StrFormatW(key, 16, u"k%d", i);
    ASSERT_EQ(text.Append(key, value.c_str()), 1);
  }
  EXPECT_GT(text.position, 32768u);
  // Building a string from the raw pointer stops at the first zero byte. Equal sizes therefore
  // prove both that the text is terminated exactly at position and that no zero lies inside it.
  EXPECT_EQ(std::string(text.bytes.data()).size(), text.position);
}

// The stamp section gets one item key and no header at all, yet its value must load. The header
// check that refuses whole setting files does not hold back a stamp.
TEST_F(SettingFileTest, StampSectionWithoutVersionStillLoads) {
  WCHAR section[80];
  ListFormatStampSection(section, 80, 0, &inst_);
  EXPECT_EQ(std::u16string(section), u"Stamp0us");
  SettingItem* stampItem = nullptr;
  // Looks for the first item that a stamp read selects and that has a key name, so the test does
  // not depend on one particular id being in the table.
  for (uint32_t row = 0; row < 1249 && stampItem == nullptr; ++row) {
    bool stop = false;
    SettingItem* item = SetFileSelectItem(&inst_, row, kSetFileRead | kSetFileStamp, &stop);
    if (item != nullptr && Key(static_cast<uint32_t>(item->id)) != nullptr && ItemType(item) < 7) stampItem = item;
  }
  ASSERT_NE(stampItem, nullptr);
  const uint32_t id = static_cast<uint32_t>(stampItem->id);
  Put(SettingsIni(), section, Key(id), u"2");
  ListLoadStamp(&inst_, 0);
  EXPECT_EQ(ItemGetValue(&inst_, id), 2u);
}

// ---------------------------------------------------------------------------
// Presets, quality sets, stamps and slots

TEST_F(SettingFileTest, PresetAddWritesTheFirstEntryAndCount) {
  // Entries are numbered from 0 and Count is the number of entries, so the next entry takes the
  // index that Count held: the first add writes PresetList0 and Count 1, the next writes
  // PresetList1.
  const std::u16string ini = SettingsIni();
  const std::u16string path = folder_ + u"\\one.ysr";
  UcfPresetListAdd(&inst_, path.c_str(), u"One", u"First");
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"PresetList0"), path);
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"PresetList0Name"), u"One");
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"PresetList0Comment"), u"First");
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"Count"), u"1");
  // An empty name is replaced by "NoName", while an empty comment, as in the following add, is
  // stored empty.
  ListAddPresetFiltered(path.c_str(), u"", u"c", 0, &inst_);
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"PresetList1Name"), u"NoName");
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"PresetList1Comment"), u"c");
  ListAddPresetFiltered(path.c_str(), u"", u"", 0, &inst_);
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"PresetList2Name"), u"NoName");
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"PresetList2Comment"), u"");
  // A name with a line break adds no key.
  UcfPresetListAdd(&inst_, path.c_str(), u"x\nCount=99", u"");
  // This is the fourth add, so Count is 4. Had the line break in the name been written as it
  // stands, a second Count line with 99 would have entered the section.
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"Count"), u"4");
}

// An accepted path starts with a drive letter, a colon and a backslash, and ends in one of the
// four setting-file extensions in either case. Two dots are refused as a path component, with
// either slash, but allowed inside a name such as a..b.yst. The extension is taken from the last
// component, so C:\x.yst\file fails.
TEST_F(SettingFileTest, ListPathsMustBeLocalSettingFiles) {
  struct Case {
    const char16_t* path;
    int ok;
  };
  const Case cases[] = {
      {u"C:\\_zelt\\a.yst", 1},        {u"c:\\x\\B.YSQ", 1},           {u"C:\\a.ysd", 1},
      {u"C:\\a.ysr", 1},               {u"D:\\Users\\me\\preset.YSQ", 1}, {u"C:\\x\\a..b.yst", 1},
      {u"C:\\_zelt\\..\\a.yst", 0},    {u"C:\\x\\..", 0},              {u"C:\\x/../a.yst", 0},
      {u"\\\\server\\s\\a.yst", 0},    {u"C:a.yst", 0},                {u"1:\\_zelt\\a.yst", 0},
      {u"C:\\_zelt\\a.exe", 0},        {u"C:\\x\\win.ini", 0},         {u"C:\\x.yst\\file", 0},
      {u"", 0},                        {u"relative\\a.yst", 0},         {u"a.yst", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ListIsSafeSettingPath(c.path), c.ok) << Narrow(c.path);
  EXPECT_EQ(ListIsSafeSettingPath(nullptr), 0);
  // A path of the longest that a list key holds is refused whole.
  std::u16string longPath = u"C:\\" + std::u16string(300, u'a') + u".yst";
  // The path has 3 + 300 + 4 = 307 characters. It is refused rather than shortened, since a
  // shortened path would name a different file.
  EXPECT_EQ(ListIsSafeSettingPath(longPath.c_str()), 0);
}

// A preset whose path loading would refuse is not listed: the add fails and
// writes no entry.
TEST_F(SettingFileTest, PresetAddRefusesPathsThatCannotBeLoaded) {
  const std::u16string ini = SettingsIni();
  for (const char16_t* path : {u"C:\\..\\evil.yst", u"\\\\server\\share\\p.ysr", u"C:\\x\\p.exe", u""}) {
    // All three keys are checked after each refusal, because a partly written entry or a raised
    // Count would leave the list inconsistent.
    EXPECT_EQ(UcfPresetListAdd(&inst_, path, u"E", u"c"), 0) << Narrow(path);
    EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"PresetList0"), u"<absent>") << Narrow(path);
    EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"PresetList0Name"), u"<absent>") << Narrow(path);
    EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"Count"), u"<absent>") << Narrow(path);
  }
  EXPECT_EQ(UcfPresetListAdd(&inst_, nullptr, u"E", u"c"), 0);
  // The first accepted preset brings Count to 1, which shows that the refused ones used up no
  // index.
  EXPECT_EQ(UcfPresetListAdd(&inst_, (folder_ + u"\\ok.ysr").c_str(), u"E", u"c"), 1);
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"Count"), u"1");
  EXPECT_EQ(ListAddPresetIfAllowed(u"\\\\server\\share\\p.ysr", u"N", u"", 0, &inst_), 0);
  // The filtered add answers 1 for the same path that ListAddPresetIfAllowed answers with 0. Its
  // return value does not tell whether an entry was made; the unchanged Count does.
  EXPECT_EQ(ListAddPresetFiltered(u"\\\\server\\share\\p.ysr", u"N", u"", 0, &inst_), 1);
  EXPECT_EQ(IniValue(ini, printerSection_.c_str(), u"Count"), u"1");
}

// Snapshots are found by preset key, and the keys of presets 0 to 15 have a slot. A capture for
// preset 16 is dropped, so a later apply finds nothing and returns 0.
TEST_F(SettingFileTest, PresetSnapshotsHaveSixteenSlots) {
  WCHAR p0[40], p16[40];
  ListFormatPresetKey(p0, 40, 0, 0);
  ListFormatPresetKey(p16, 40, 16, 0);
  ListPresetSnapshot(&inst_, p16, kPresetSnapshotCapture);
  EXPECT_EQ(ListPresetSnapshot(&inst_, p16, kPresetSnapshotApply), 0) << "a 17th preset has no slot";
  // Slot 0 exists but has not been filled yet, so apply must fail here; the same call succeeds
  // after the capture.
  EXPECT_EQ(ListPresetSnapshot(&inst_, p0, kPresetSnapshotApply), 0);
  ListPresetSnapshot(&inst_, p0, kPresetSnapshotCapture);
  EXPECT_EQ(ListPresetSnapshot(&inst_, p0, kPresetSnapshotApply), 1);
  UcfPresetListReset(&inst_);
  EXPECT_EQ(ListPresetSnapshot(&inst_, p0, kPresetSnapshotApply), 0) << "reset frees every snapshot";
}

// Applying a snapshot must merge bit by bit. Copying the whole byte back would also restore the
// neighbouring bit, which does not belong to the preset.
TEST_F(SettingFileTest, SnapshotApplyChangesOnlyTheItemsBit) {
  // Two bit items that share a byte, the first preset-relevant.
  SettingItem* relevant = nullptr;
  SettingItem* other = nullptr;
  for (uint32_t r = 0; r < inst_.itemCount && other == nullptr; ++r) {
    SettingItem& a = inst_.items[r];
    const uint32_t type = ItemType(&a);
    // The first item of the pair must be a bit type with one of the state bits in 0xcc set; the
    // second must have none of them. That difference decides which of the two a snapshot restores.
    if (type < kItemTypeBitFirst || type > kItemTypeBitLast || (a.stateBits & 0xcc) == 0) continue;
    for (uint32_t s = 0; s < inst_.itemCount; ++s) {
      SettingItem& b = inst_.items[s];
      const uint32_t tb = ItemType(&b);
      // A different bit type at the same address and with the same length means another bit of the
      // same storage.
      if (&b != &a && tb >= kItemTypeBitFirst && tb <= kItemTypeBitLast && tb != type &&
          ItemAddrCurrent(&inst_, &b) == ItemAddrCurrent(&inst_, &a) && ItemLength(&b) == ItemLength(&a) &&
          (b.stateBits & 0xcc) == 0) {
        relevant = &a;
        other = &b;
        break;
      }
    }
  }
  if (other == nullptr) GTEST_SKIP() << "no shared bit byte in this table";
  WCHAR p0[40];
  ListFormatPresetKey(p0, 40, 0, 0);
  // The pair is captured as 1 and 0, then turned into 0 and 1. A correct apply gives 1 and 1: the
  // first bit comes back and the second keeps its later value. A whole-byte copy would give 1 and
  // 0.
  ItemWriteCurrent(&inst_, relevant, 1);
  ItemWriteCurrent(&inst_, other, 0);
  ListPresetSnapshot(&inst_, p0, kPresetSnapshotCapture);
  ItemWriteCurrent(&inst_, relevant, 0);
  ItemWriteCurrent(&inst_, other, 1);
  ASSERT_EQ(ListPresetSnapshot(&inst_, p0, kPresetSnapshotApply), 1);
  EXPECT_EQ(ItemReadCurrent(&inst_, relevant), 1u);
  EXPECT_EQ(ItemReadCurrent(&inst_, other), 1u) << "the other bit of the byte is kept";
}

// Preset numbers run from 0 to 15, so 16 and -1 are the nearest values outside on each side.
// Neither may index a slot or change an item.
TEST_F(SettingFileTest, LoadPresetOutOfRangeDoesNothing) {
  ItemSetValue(&inst_, Item::dmDefaultSource, 3);
  ListLoadPreset(&inst_, 16);
  ListLoadPreset(&inst_, -1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u);
}

// The count becomes index + 1 when that is larger and never shrinks: from 3, storing stamp 5 gives
// 6, and storing stamp 2 afterwards leaves 6. With a count of 3, stamp 2 is already inside and
// changes nothing.
TEST_F(SettingFileTest, StoringAStampRaisesTheCountOnlyPastIt) {
  const std::u16string ini = SettingsIni();
  Put(ini, u"us", u"StampCount", u"3");
  ListSaveStamp(&inst_, 5);
  EXPECT_EQ(ListGetStampCount(&inst_), 6u);
  ListSaveStamp(&inst_, 2);
  EXPECT_EQ(ListGetStampCount(&inst_), 6u);
  Put(ini, u"us", u"StampCount", u"3");
  ListSaveStamp(&inst_, 2);
  EXPECT_EQ(ListGetStampCount(&inst_), 3u);
  ListSaveStamp(&inst_, 256);
  EXPECT_EQ(ListGetStampCount(&inst_), 3u) << "stamp 256 has its own section";
  // The section is written with its header even though the stamp is not counted.
  EXPECT_EQ(IniValue(ini, u"Stamp256us", u"YstVersion"), u"322");
}

// Papers 384 to 393 map to slots 0 to 9 by subtracting 384, while 256 and 448 map to slots 10 and
// 11. An unrelated paper such as 999 also gives 0, so a caller cannot tell it from slot 0 by this
// answer; ListIsFreeSizePaper checks the range separately.
TEST_F(SettingFileTest, SlotAndPaperMappings) {
  struct Case {
    int32_t paper;
    int slot;
  };
  for (const Case c : {Case{448, 11}, Case{256, 10}, Case{384, 0}, Case{393, 9}, Case{999, 0}}) {
    EXPECT_EQ(ListFreeSizeSlotOfPaper(c.paper, &inst_), c.slot) << c.paper;
  }
  EXPECT_EQ(ListPaperOfFreeSizeSlot(11, 12), 448);
  // The second argument bounds the slot: slot 5 is outside a bound of 4 and gives 0, whereas slot
  // 11 is inside 12 and gives 448.
  EXPECT_EQ(ListPaperOfFreeSizeSlot(5, 4), 0);
  EXPECT_EQ(ListPaperOfFreeSizeSlot(3, 12), 387);
  EXPECT_EQ(ListIsFreeSizePaper(384), 1);
  EXPECT_EQ(ListIsFreeSizePaper(394), 0);
  WCHAR section[80];
  ListFormatFreeSizeSection(section, 80, 9, &inst_);
  EXPECT_EQ(std::u16string(section), u"FreeSize9us");
}

// Covers three places that hold a free size: the edit items, the numbered items per slot, and the
// cache in the instance state. Saving slot 3 also fills the items named FreeSize4, because the
// item names count from 1.
TEST_F(SettingFileTest, FreeSizeSlotSaveLoadAndCache) {
  SettingItem* name = ItemFind(&inst_, Item::wdmFreeSizeName);
  ASSERT_NE(name, nullptr);
  ItemSetString(&inst_, name, u"Card");
  ItemSetCodeById(&inst_, Item::wdmFreeSizeWidth, 5000);
  ItemSetCodeById(&inst_, Item::wdmFreeSizeLength, 7000);
  ItemSetValue(&inst_, Item::wdmFreeSizeTray, 2);
  ItemSetValue(&inst_, Item::wdmFreeSizeOrient, 1);
  ListSaveFreeSize(&inst_, 3);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmFreeSize4Width), ItemGetValue(&inst_, Item::wdmFreeSizeWidth)) << "quartet of slot 3";
  // Set to a value that no slot holds, so any write to the edit items during the cache load would
  // show.
  ItemSetCodeById(&inst_, Item::wdmFreeSizeWidth, 1);
  ListLoadFreeSizes(&inst_);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::wdmFreeSizeWidth), 1u) << "the cache load leaves the items";
  EXPECT_EQ(state_->freeSizeSlots[3].width, 5000);
  EXPECT_EQ(state_->freeSizeSlots[3].length, 7000);
  EXPECT_STREQ(state_->freeSizeSlots[3].userName, "Card");
  uint32_t w = 0, l = 0;
  EXPECT_EQ(ListFreeSizeCachedExtent(&inst_, 3, &w, &l), 1);
  EXPECT_EQ(w, 5000u);
  // A second cache load reads nothing.
  Put(SettingsIni(), u"FreeSize3us", Key(916), u"6000");
  // The file now says 6000, but the cache was filled by the first load and stays at 5000.
  ListLoadFreeSizes(&inst_);
  EXPECT_EQ(state_->freeSizeSlots[3].width, 5000);
  // Applying copies the slot into the edit items. The width becomes 5000 and not 6000, so it does
  // not come from the changed file.
  ListApplyFreeSize(&inst_, 3);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::wdmFreeSizeWidth), 5000u);
}

TEST_F(SettingFileTest, DefaultFaceIsArial) {
  WCHAR face[32] = {};
  FontGetDefaultFace(&inst_, face);
  EXPECT_EQ(std::u16string(face), u"Arial");
}

// ---------------------------------------------------------------------------
// Filter and import

struct FakeTerms {
  // Results by term name. A name that is not listed evaluates to 0.
  std::map<std::string, int> values;
  // Names in the order they were evaluated, which reveals the terms an expression skipped.
  std::vector<std::string> asked;
};
// The context must point to a FakeTerms. The name is recorded before the lookup, so unknown terms
// show up in the list as well.
int FakeTerm(const char* name, void* context) {
  auto* f = static_cast<FakeTerms*>(context);
  f->asked.push_back(name);
  auto it = f->values.find(name);
  return it != f->values.end() ? it->second : 0;
}

// The parser returns how many characters it used, including the operator, so the next term starts
// there. For " \t!Abc & X" that is two blanks, the exclamation mark, three letters, a blank and
// the ampersand: 8. The end of the text counts as no "and".
TEST(SetFileConditionTest, ParsesTerms) {
  struct Case {
    const char* text;
    const char* name;
    int negate;
    int isAnd;
    int used;
  };
  const Case cases[] = {{" \t!Abc & X", "Abc", 1, 1, 8}, {"A|B", "A", 0, 0, 2}, {"Last", "Last", 0, 0, 4},
                        {"  ", "", 0, 0, 2}};
  for (const Case& c : cases) {
    char name[kSetFileConditionNameBytes];
    // Starting at -1, which is neither valid answer, proves that the parser sets both outputs even
    // for blank text.
    int negate = -1, isAnd = -1;
    EXPECT_EQ(SetFileParseConditionTerm(c.text, name, &negate, &isAnd), c.used) << c.text;
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(negate, c.negate);
    EXPECT_EQ(isAnd, c.isAnd);
  }
  char name[kSetFileConditionNameBytes] = "x";
  int n = 0;
  EXPECT_EQ(SetFileParseConditionTerm(nullptr, name, &n, &n), 0);
  EXPECT_STREQ(name, "");
  std::string longName(400, 'a');
  int negate = 0, isAnd = 0;
  SetFileParseConditionTerm(longName.c_str(), name, &negate, &isAnd);
  // A name longer than the buffer is cut to 259 characters plus the terminator.
  EXPECT_EQ(std::string(name).size(), 259u);
}

// Evaluation runs left to right without precedence. A false term before "&" ends the whole
// expression, so "A & B | C" with A = 0 is 0 and C is never asked. A true term before "|" skips
// the next term but continues after it, so "A | B & C" with A = 1 skips B and takes its result
// from C.
TEST(SetFileConditionTest, ExpressionsUseTheFormatsShortCut) {
  struct Case {
    const char* text;
    std::map<std::string, int> values;
    int result;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {"A & B | C", {{"A", 0}, {"B", 1}, {"C", 1}}, 0, {"A"}},
      {"A | B & C", {{"A", 1}, {"B", 0}, {"C", 0}}, 0, {"A", "C"}},
      {"A | B & C", {{"A", 1}, {"B", 0}, {"C", 1}}, 1, {"A", "C"}},
      {"!A", {{"A", 0}}, 1, {"A"}},
      {"!A", {{"A", 1}}, 0, {"A"}},
      {"A | B", {{"A", 0}, {"B", 1}}, 1, {"A", "B"}},
      {"Unknown", {}, 0, {"Unknown"}},
  };
  for (const Case& c : cases) {
    FakeTerms f{c.values, {}};
    // Starts at 1 so that a result of 0 has to be written by the evaluation.
    int r = 1;
    SetFileEvalExpression(c.text, FakeTerm, &f, &r);
    EXPECT_EQ(r, c.result) << c.text;
    EXPECT_EQ(f.asked, c.asked) << c.text;
  }
}

// In ConditionOptionG_N, G numbers a group and N an alternative within it. One true alternative
// satisfies its group, and all groups must be satisfied. Alternatives are read upward from 0 until
// a key is absent, so with 0_0 and 0_2 present the second is never asked.
TEST_F(SettingFileTest, ConditionGroups) {
  const std::u16string file = folder_ + u"\\cond.ysd";
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    int result;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {"no section", {}, 1, {}},
      {"alternatives of one group", {{u"ConditionOption0_0", u"F"}, {u"ConditionOption0_1", u"T"}}, 1, {"F", "T"}},
      {"every group must hold", {{u"ConditionOption0_0", u"T"}, {u"ConditionOption1_0", u"F"}}, 0, {"T", "F"}},
      {"a gap ends the group", {{u"ConditionOption0_0", u"F"}, {u"ConditionOption0_2", u"T"}}, 0, {"F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(file.c_str());
    for (const auto& [key, value] : c.keys) Put(file, u"condition", key, value);
    FakeTerms f{{{"T", 1}, {"F", 0}}, {}};
    EXPECT_EQ(SetFileEvalConditionsWith(file.c_str(), FakeTerm, &f), c.result);
    EXPECT_EQ(f.asked, c.asked);
  }
  // Without a model feature every file passes.
  Put(file, u"condition", u"ConditionOption0_0", u"F");
  EXPECT_EQ(SetFileEvalConditions(file.c_str(), &inst_), 1);
}

// The tint-block filter refuses a .ysr file when two things meet: the instance's item is on and
// the file's key 60 is 1. With the item off, or the key at 0, the file passes. The disable filter
// is separate and looks up the driver's name in the disable section.
TEST_F(SettingFileTest, DisableAndTintBlockFilters) {
  const std::u16string ysr = folder_ + u"\\w.ysr";
  EXPECT_EQ(SetFileIsEnabled(ysr.c_str(), &inst_), 1);
  Put(ysr, u"disable", driver_, u"1");
  EXPECT_EQ(SetFileIsEnabled(ysr.c_str(), &inst_), 0);
  Put(ysr, printerSection_, Key(60), u"1");
  EXPECT_EQ(SetFileAllowsTintBlock(ysr.c_str(), &inst_), 1) << "item 540 off";
  ItemSetValue(&inst_, Item::zdmFunc2SelectTintBlockUI, 1);
  EXPECT_EQ(SetFileAllowsTintBlock(ysr.c_str(), &inst_), 0);
  Put(ysr, printerSection_, Key(60), u"0");
  EXPECT_EQ(SetFileAllowsTintBlock(ysr.c_str(), &inst_), 1);
  EXPECT_EQ(SetFileAllowsTintBlock((folder_ + u"\\w.YSR").c_str(), &inst_), 0) << "extensions compare exactly";
  EXPECT_EQ(SetFileAllowsTintBlock((folder_ + u"\\w.yst").c_str(), &inst_), 0);
  // The filtered add skips a refused file and still answers 1.
  Put(ysr, printerSection_, Key(60), u"1");
  EXPECT_EQ(ListAddPresetFiltered(ysr.c_str(), u"W", u"", 0x40, &inst_), 1);
  EXPECT_EQ(ListGetPresetCount(&inst_), 0u);
}

// A file that does not exist counts as having no version. A YstVersion line under this printer's
// section is enough for the answer 1.
TEST_F(SettingFileTest, PrinterVersionTest) {
  const std::u16string f = folder_ + u"\\v.ysr";
  EXPECT_EQ(SetFileHasPrinterVersion(f.c_str(), &inst_), 0);
  Put(f, printerSection_, u"YstVersion", u"322");
  EXPECT_EQ(SetFileHasPrinterVersion(f.c_str(), &inst_), 1);
}

// The condition section replaces the target's, so the old ConditionOption5_5 disappears instead of
// being merged. The disable entry is carried over, and Readonly moves from the source's "us"
// section to this printer's section. The source's tray 3 must not remain in the instance
// afterwards.
TEST_F(SettingFileTest, ImportCarriesConditionDisableAndReadonly) {
  const std::u16string source = folder_ + u"\\src.ysd";
  const std::u16string target = folder_ + u"\\dst.ysr";
  Put(source, u"condition", u"ConditionOption0_0", u"A");
  Put(source, u"disable", u"Other Driver", u"1");
  Put(source, u"us", u"Readonly", u"1");
  Put(source, u"us", Key(13), u"3");
  Put(target, u"condition", u"ConditionOption5_5", u"Old");
  ItemSetValue(&inst_, Item::dmDefaultSource, 1);
  EXPECT_EQ(SetFileImport(target.c_str(), source.c_str(), kSetFilePreset, &inst_), 1);
  EXPECT_EQ(IniValue(target, u"condition", u"ConditionOption0_0"), u"A");
  EXPECT_EQ(IniValue(target, u"condition", u"ConditionOption5_5"), u"<absent>");
  EXPECT_EQ(IniValue(target, u"disable", u"Other Driver"), u"1");
  EXPECT_EQ(IniValue(target, printerSection_.c_str(), u"Readonly"), u"1");
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 1u) << "the instance's settings are restored";
}

// The 140 values of 250 characters come to 35,000 characters before keys are counted, which is too
// large for the import. The failure has to come before the target's own section is cleared, so its
// existing condition survives.
TEST_F(SettingFileTest, ImportOfAnOversizedConditionSectionFailsBeforeTouchingTheTarget) {
  const std::u16string source = folder_ + u"\\big.ysd";
  const std::u16string target = folder_ + u"\\dst.ysr";
  std::u16string value(250, u'v');
  for (int i = 0; i < 140; ++i) {
    WCHAR key[32];
    StrFormatW(key, 32, u"ConditionOption%d_%d", i / 10, i % 10);
    Put(source, u"condition", std::u16string(key) + Digits(i), value);
  }
  Put(target, u"condition", u"ConditionOption0_0", u"Keep");
  EXPECT_EQ(SetFileImport(target.c_str(), source.c_str(), kSetFilePreset, &inst_), 0);
  EXPECT_EQ(IniValue(target, u"condition", u"ConditionOption0_0"), u"Keep");
}

// ---------------------------------------------------------------------------
// Plain transfers

// The rows a plain save writes and a plain load reads, with their keys.
std::vector<SettingItem*> PlainRoundTripItems(SettingsInstance* inst) {
  std::vector<SettingItem*> out;
  for (uint32_t row = 0; row < inst->itemCount; ++row) {
    // Reset for each row, because the selection reports the end of the walk through it.
    bool stop = false;
    SettingItem* written = SetFileSelectItem(inst, row, kSetFileWrite, &stop);
    if (stop) break;
    SettingItem* read = SetFileSelectItem(inst, row, kSetFileRead, &stop);
    const WCHAR* key = written != nullptr ? ItemKeyName(inst, static_cast<uint32_t>(written->id)) : nullptr;
    // An item selected in one direction alone cannot make the round trip, and one without a key
    // name has no line in the file.
    if (written != nullptr && written == read && key != nullptr && key[0] != 0) out.push_back(written);
  }
  return out;
}

bool IsText(const SettingItem* item) {
  const uint32_t type = ItemType(item);
  return type == kItemTypeAnsiText || type == kItemTypeWideText || type == kItemTypeAnsiTextAlt ||
         type == kItemTypeWideTextAlt;
}

std::u16string TextOf(SettingsInstance* inst, const SettingItem* item) {
  // Two extra elements, all zero, leave room for a terminator even when the text fills the item's
  // whole length.
  std::vector<WCHAR> out(ItemLength(item) + 2, 0);
  ItemGetString(inst, item, out.data());
  return out.data();
}

TEST_F(SettingFileTest, PlainTransferRestoresEveryItemItWrites) {
  const std::vector<SettingItem*> items = PlainRoundTripItems(&inst_);
  // Guards against an empty pass: if the selection returned few rows, the loops below would
  // compare next to nothing.
  ASSERT_GT(items.size(), 100u);
  // A value of its own for every item: bits set, numbers from 1 up, texts
  // named after the item.
  for (size_t i = 0; i < items.size(); ++i) {
    SettingItem* item = items[i];
    if (item->id == 169) continue;  // the language the header must match
    if (IsText(item)) {
      const std::u16string text = u"t" + Digits(static_cast<int>(item->id));
      // A text too short for its marker keeps the value it has, which is then the one expected
      // back.
      if (ItemLength(item) > text.size() + 1) ItemSetString(&inst_, item, text.c_str());
    } else if (ItemTypeIsBit(ItemType(item))) {
      ItemWriteCurrent(&inst_, item, 1);
    } else {
      // Values run from 1 to 100, so they fit into one byte and are never 0, the value used to
      // wipe the items before the load.
      ItemWriteCurrent(&inst_, item, 1 + i % 100);
    }
  }
  // The accessors read item values out of buffer_, so a copy of it is a full snapshot, and
  // assigning a copy back switches all items at once.
  std::vector<uint8_t> saved(buffer_);
  {
    // The section of a plain save, written and read by the transfer alone.
    std::u16string kept(state_->printerName);
    // The transfer uses the printer name as its section name. Putting the driver's name there
    // makes it write and read the section that a plain save uses, without the other steps of
    // SetFileLoad and SetFileSave.
    ASSERT_TRUE(StrCopyW(state_->printerName, kInstNameChars, driver_.c_str()));
    ASSERT_EQ(SetFileTransferSection(printer_, file_.c_str(), kSetFileWrite, &inst_), 1);
    for (SettingItem* item : items) {
      if (item->id == 169) continue;
      if (IsText(item)) {
        ItemSetString(&inst_, item, u"z");
      } else {
        ItemWriteCurrent(&inst_, item, 0);
      }
    }
    SetFileTransferSection(printer_, file_.c_str(), kSetFileRead, &inst_);
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u) << SectionBody(file_, driver_).substr(0, 300);
    // The original name must return before anything else asks for the printer's section.
    StrCopyW(state_->printerName, kInstNameChars, kept.c_str());
  }
  std::vector<uint8_t> loaded(buffer_);
  buffer_ = saved;
  for (SettingItem* item : items) {
    const uint32_t id = static_cast<uint32_t>(item->id);
    if (id == 37) continue;  // reset by the plain load's walk
    // The chapter count follows the entries the chapter module read back,
    // and this file holds none.
    if (id == 996) continue;
    if (IsText(item)) {
      // The expected value is read while buffer_ holds the saved state. Then the loaded state is
      // swapped in and the same accessor is used again, so both sides are decoded alike.
      const std::u16string want = TextOf(&inst_, item);
      buffer_ = loaded;
      EXPECT_EQ(Narrow(TextOf(&inst_, item)), Narrow(want)) << id;
    } else {
      const uint64_t want = ItemReadCurrent(&inst_, item);
      buffer_ = loaded;
      EXPECT_EQ(ItemReadCurrent(&inst_, item), want) << id;
    }
    // Back to the saved state, from which the next item's expected value is read.
    buffer_ = saved;
  }
  // Keys follow the item order, and the items a plain save leaves out never appear.
  const std::string body = SectionBody(file_, driver_);
  size_t last = 0;
  for (SettingItem* item : items) {
    const size_t at = body.find("\n" + Narrow(Key(static_cast<uint32_t>(item->id))) + "=");
    ASSERT_NE(at, std::string::npos) << item->id;
    EXPECT_GT(at, last) << item->id;
    last = at;
  }
  for (uint32_t id : {207u, 208u, 610u, 682u, 608u, 609u, 681u, 683u}) {
    if (Key(id) != nullptr) {
      EXPECT_EQ(body.find("\n" + Narrow(Key(id)) + "="), std::string::npos) << id;
    }
  }
}

// The file is given values for the left-out items, which a plain save would not write, so the load
// itself has to pass over them. Numbers are 2 in the instance and 7 in the file; texts are "kept"
// and "fromfile".
TEST_F(SettingFileTest, PlainLoadLeavesOutTheDocumentItemsAndPasswords) {
  const uint32_t ids[] = {207, 208, 608, 609, 610, 681, 682, 683};
  WriteHeadedSection(driver_, 322, 1, Key(13), u"3");
  for (uint32_t id : ids) {
    ASSERT_NE(Key(id), nullptr) << id;
    Put(file_, driver_, Key(id), IsText(Item(id)) ? u"fromfile" : u"7");
  }
  for (uint32_t id : ids) {
    if (IsText(Item(id))) ItemSetString(&inst_, Item(id), u"kept");
    else ItemWriteCurrent(&inst_, Item(id), 2);
  }
  ItemSetValue(&inst_, Item::dmDefaultSource, 1);
  SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_);
  ASSERT_EQ(InstGetFileLoadStatus(&inst_), 0u);
  // Without this check, a file refused as a whole would also leave the items at their old values
  // and the test would prove nothing.
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u) << "the file was loaded";
  for (uint32_t id : ids) {
    if (IsText(Item(id))) EXPECT_EQ(Narrow(TextOf(&inst_, Item(id))), "kept") << id;
    else EXPECT_EQ(ItemReadCurrent(&inst_, Item(id)), 2u) << id;
  }
  // A load that is not plain reads what its file holds.
  SetFileLoad(printer_, file_.c_str(), kSetFileRead | kSetFileDriverSection, &inst_);
  EXPECT_EQ(Narrow(TextOf(&inst_, Item(608))), "fromfile");
}

// The file offers 5 for item 1169 against 9 in the instance, and preset number 4 against 1. Both
// plain loads keep 9 and end with 255 in the preset number's low byte, while the driver-section
// load takes 5 and 4.
TEST_F(SettingFileTest, PlainLoadsKeepTheSpecialItemsAndOsKind) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool plain;
  };
  // Passing kSetFileNotPlain to SetFileLoad does not make the load a different kind: the special
  // items are still kept. The driver-section flag does.
  const Case cases[] = {
      {"plain load", kSetFileRead, true},
      {"plain load not sending the plain rules", kSetFileRead | kSetFileNotPlain, true},
      {"driver-section load", kSetFileRead | kSetFileDriverSection, false},
  };
  ASSERT_NE(Key(1169), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(file_.c_str());
    WriteHeadedSection(driver_, 322, 1, Key(1169), u"5");
    Put(file_, driver_, Key(13), u"3");
    Put(file_, driver_, Key(37), u"4");
    ItemSetValue(&inst_, Item::wdmSpecial1, 9);
    ItemSetValue(&inst_, Item::dmDefaultSource, 1);
    ItemSetValue(&inst_, Item::zdmPresetNo, 1);
    SetFileLoad(printer_, file_.c_str(), c.flags, &inst_);
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmSpecial1), c.plain ? 9u : 5u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmOSKind), 2u);
    if (c.plain) {
      EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPresetNo) & 0xFF, 255u) << "the consistency pass ran";
    } else {
      EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPresetNo), 4u);
    }
  }
}

// The event data is used as two 64-bit slots: the first carries the item's address and the second
// takes the veto. The veto is given through that slot, and the return value stays 0. Other events
// and null data are ignored.
int VetoPresetNumber(SettingsInstance*, uint32_t event, void* data, void*) {
  if (event != kUcfEventItemVeto || data == nullptr) return 0;
  auto* record = static_cast<uint64_t*>(data);
  const auto* item = reinterpret_cast<const SettingItem*>(static_cast<uintptr_t>(record[0]));
  if (item != nullptr && item->id == 37) record[1] = 1;
  return 0;
}

TEST_F(SettingFileTest, PresetNumberIsResetWhenItsRowIsReachedEvenWhenVetoed) {
  // Static, because table_ keeps a pointer to it beyond this statement.
  static const UcfModule kVeto[] = {{0, nullptr, nullptr, nullptr, &VetoPresetNumber}};
  table_ = {const_cast<UcfModule*>(kVeto), 1};
  WriteHeadedSection(printerSection_, 322, 1, Key(37), u"4");
  Put(file_, printerSection_, Key(13), u"3");
  ItemSetValue(&inst_, Item::zdmPresetNo, 1);
  // Calling the transfer directly leaves out SetFileLoad's own steps, so the 255 can only come
  // from the walk over the rows. The veto keeps the file's 4 from being read, yet the reset still
  // happens. Tray 3 shows that the file was accepted.
  SetFileTransferSection(printer_, file_.c_str(), kSetFileRead, &inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPresetNo) & 0xFF, 255u);
  // Only a plain walk resets it.
  ItemSetValue(&inst_, Item::zdmPresetNo, 1);
  SetFileTransferSection(printer_, file_.c_str(), kSetFileRead | kSetFileNotPlain, &inst_);
  // The value is neither reset to 255, because the walk is not plain, nor replaced by the file's
  // 4, because the veto still holds.
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPresetNo), 1u);
}

// Without the shared mutex, neither direction may proceed: the load leaves the items and the
// section name as they were, and the save does not create its file.
TEST_F(SettingFileTest, LoadAndSaveWithoutTheMutexChangeNothing) {
  WriteHeadedSection(driver_, 322, 1, Key(13), u"3");
  ItemSetValue(&inst_, Item::dmDefaultSource, 1);
  const std::u16string other = folder_ + u"\\other.yst";
  // Restarting the lock makes the next use obtain the mutex again. Both the open and the create
  // call must fail, since either one could supply it.
  LockTerminate();
  LockInitialize();
  HostFaultSet("OpenMutexW", 1, ERROR_ACCESS_DENIED, true);
  HostFaultSet("CreateMutexW", 1, ERROR_ACCESS_DENIED, true);
  EXPECT_EQ(SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_), 0);
  EXPECT_EQ(SetFileSave(printer_, other.c_str(), kSetFileWrite, &inst_), 0);
  HostFaultClear();
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 1u);
  EXPECT_FALSE(PathFileExists(other.c_str()));
  EXPECT_EQ(printerSection_, std::u16string(IniGetPrinterSection(&inst_)));
  SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u) << "the next load takes the mutex";
}

// A failed section write must turn into a return value of 0 for a quality save as well as for a
// plain one.
TEST_F(SettingFileTest, AFailedSectionWriteFailsTheSave) {
  const uint32_t flags[] = {kSetFileWrite, kSetFileQuality};
  for (uint32_t f : flags) {
    SCOPED_TRACE(f);
    HostFaultSet("WritePrivateProfileSectionW", 1, ERROR_DISK_FULL);
    EXPECT_EQ(SetFileSave(printer_, file_.c_str(), f, &inst_), 0);
    HostFaultClear();
    // The section is written by one call: a second one would fail here.
    HostFaultSet("WritePrivateProfileSectionW", 2, ERROR_DISK_FULL, true);
    // The fault now waits for a second section write. Success shows that the section goes out in a
    // single call, so a failure cannot leave half of it written.
    EXPECT_EQ(SetFileSave(printer_, file_.c_str(), f, &inst_), 1);
    HostFaultClear();
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The authentication items of a plain load on a printer whose data can be
// written ("BidiFlag" present)

class WritablePrinterFileTest : public SettingFileTest {
 protected:
  void SetUp() override {
    // The base setup comes first because it prepares the instance and printer that the next two
    // lines use.
    SettingFileTest::SetUp();
    SetData(u"BidiFlag", {0, 0, 0, 0});
    ASSERT_EQ(BidiCanWritePrinterFlag(&inst_), 1);
  }
  std::vector<BYTE> DataOf(const char16_t* value) {
    std::vector<BYTE> out;
    Data(value, out);
    return out;
  }
};

// The loaded values must reach two places, the instance's items and the printer data. There they
// are stored as four bytes with the low byte first, under the names that PrnReadItem looks up and
// not under the setting-file keys.
TEST_F(WritablePrinterFileTest, PlainLoadStoresTheAuthenticationItemsWhereTheClassLoadReadsThem) {
  WriteHeadedSection(driver_, 322, 1, Key(13), u"3");
  Put(file_, driver_, Key(10354), u"1");
  Put(file_, driver_, Key(10355), u"1");
  ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, 0);
  ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationSecureMode, 0);
  SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_);
  EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPrnFuncAuthenticationMode), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPrnFuncAuthenticationSecureMode), 1u);
  EXPECT_EQ(DataOf(u"AuthenticationMode"), (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(DataOf(u"AuthenticationSecureMode"), (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_FALSE(HasData(Key(10354))) << "no value under the setting-file key name";
  EXPECT_FALSE(HasData(Key(10355)));
  // What the load stored is what the printer-data store reads back.
  ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, 0);
  // Cleared so that the two reads below must fetch the values from the printer data.
  ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationSecureMode, 0);
  EXPECT_EQ(PrnReadItem(printer_, &inst_, Item(10354), 0, nullptr), 1);
  EXPECT_EQ(PrnReadItem(printer_, &inst_, Item(10355), 0, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPrnFuncAuthenticationMode), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPrnFuncAuthenticationSecureMode), 1u);
}

// A file the header check refuses loaded nothing, so it reports success with
// status 1 and none of its values are taken, the authentication items
// neither.
TEST_F(WritablePrinterFileTest, RefusedFileReportsSuccessAndTakesNoAuthenticationItems) {
  struct Case {
    const char* what;
    int version;  // 0: no file
    int language;
  } cases[] = {{"a missing file", 0, 1}, {"another language", 322, 7}, {"other hundreds", 222, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(file_.c_str());
    // Version 0 leaves the file absent, which must end exactly like a refused header: return value
    // 1 and status 1.
    if (c.version != 0) {
      WriteHeadedSection(driver_, c.version, c.language, Key(10354), u"1");
      Put(file_, driver_, Key(10355), u"1");
    }
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, 0);
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationSecureMode, 0);
    EXPECT_EQ(SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_), 1);
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), 1u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPrnFuncAuthenticationMode), 0u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPrnFuncAuthenticationSecureMode), 0u);
    // The printer data is checked as well as the items, since an accepted load would have stored
    // the value there.
    EXPECT_FALSE(HasData(u"AuthenticationMode"));
    EXPECT_FALSE(HasData(Key(10354)));
  }
}

// A plain save writes every item a plain load reads, the stamp items 1022
// to 1032 and the printer-level lines included, so the file loads back with
// success and the same values; on a printer whose data can be written and
// on one whose data cannot.
TEST_F(SettingFileTest, APlainSaveLoadsBackWithSuccess) {
  // The order matters: the flag set in the second pass is not removed, so the pass without
  // writable printer data has to run first.
  for (bool writable : {false, true}) {
    SCOPED_TRACE(writable ? "writable printer data" : "read-only printer data");
    if (writable) SetData(u"BidiFlag", {0, 0, 0, 0});
    DeleteFileW(file_.c_str());
    ItemSetValue(&inst_, Item::dmDefaultSource, 3);
    ItemSetValue(&inst_, Item::wdmWmLinePitch, 17);
    ItemSetValue(&inst_, Item::wdmWmSecretPattern, 2);
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, 1);
    ItemSetString(&inst_, Item(202), u"user7");
    // Saved empty and then set to "owner", so an empty result proves that the load writes empty
    // texts and does not skip them.
    ItemSetString(&inst_, Item(204), u"");
    ASSERT_EQ(SetFileSave(printer_, file_.c_str(), kSetFileWrite, &inst_), 1);
    const std::string body = SectionBody(file_, driver_);
    for (uint32_t id = 1022; id <= 1032; ++id) {
      if (Key(id) == nullptr) continue;
      EXPECT_NE(body.find("\n" + Narrow(Key(id)) + "="), std::string::npos) << id;
    }
    ItemSetValue(&inst_, Item::dmDefaultSource, 1);
    ItemSetValue(&inst_, Item::wdmWmLinePitch, 0);
    ItemSetValue(&inst_, Item::wdmWmSecretPattern, 0);
    ItemSetValue(&inst_, Item::zdmPrnFuncAuthenticationMode, 0);
    ItemSetString(&inst_, Item(202), u"other");
    ItemSetString(&inst_, Item(204), u"owner");
    EXPECT_EQ(SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_), 1);
    EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u);
    WCHAR text[64] = {};
    ItemGetString(&inst_, Item(202), text);
    EXPECT_EQ(std::u16string(text), u"user7");
    ItemGetString(&inst_, Item(204), text);
    EXPECT_EQ(std::u16string(text), u"") << "an empty text saved is an empty text loaded";
    EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 3u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmWmLinePitch), 17u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmWmSecretPattern), 2u);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPrnFuncAuthenticationMode), writable ? 1u : 0u) << "read only where printer data can be written";
  }
  // A file without the stamp keys still loads its other items, and says
  // that some were missing.
  DeleteFileW(file_.c_str());
  WriteHeadedSection(driver_, 322, 1, Key(13), u"2");
  // The return value 0 stands beside status 0 here: the header was accepted and the item loaded,
  // but expected keys were absent. A refused file gives the opposite pair, 1 and 1.
  EXPECT_EQ(SetFileLoad(printer_, file_.c_str(), kSetFileRead, &inst_), 0);
  EXPECT_EQ(InstGetFileLoadStatus(&inst_), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 2u);
}

}  // namespace

namespace {

// The resolution lock compares the combined resolution only where the
// resolution is a free value; a resolution feature that is neither a list
// with options nor a numeric value refuses every file.
TEST_F(SettingFileTest, ResolutionLockComparesTheCombinedItemOnlyForAFreeValue) {
  struct Case {
    const char* model;
    uint64_t width;
    const char16_t* combined;  // the file's value of item 152
    int passes;
  };
  // Width and height agree between file and instance in every row, and the instance's combined
  // value is 5. The first row passes although 77 differs, because a list with options does not
  // compare it. The second is refused by its model alone. For the numeric model, 77 fails and 5
  // passes, but a width of 0 fails even with a matching 5.
  const Case cases[] = {
      {"sample.zmd", 600, u"77", 1},
      {"resolution_no_options.zmd", 600, u"77", 0},
      {"caps_res_numeric.zmd", 600, u"77", 0},
      {"caps_res_numeric.zmd", 600, u"5", 1},
      {"caps_res_numeric.zmd", 0, u"5", 0},
  };
  // Raised for each case, so every model file gets a later time than the one before and cannot be
  // taken for an image compiled earlier.
  int generation = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " " << c.width << " " << Narrow(c.combined));
    ASSERT_TRUE(UseModel(c.model));
    // A newer time stamp than any image compiled in this second.
    std::filesystem::last_write_time(root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                                     std::filesystem::file_time_type::clock::now() +
                                         std::chrono::seconds(100 + ++generation));
    // The cached images are dropped before loading, so inst_.image comes from the model just put
    // in place.
    ModelCacheFreeAll();
    inst_.image = ModelLoadImage(&inst_);
    ASSERT_NE(inst_.image, nullptr);
    DeleteFileW(file_.c_str());
    ItemSetValue(&inst_, Item::zdmLock000InfoBitResolution, 1);
    ItemSetValue(&inst_, Item::zdmDstResolutionW, c.width);
    ItemSetValue(&inst_, Item::zdmDstResolutionH, c.width);
    ItemSetValue(&inst_, Item::zdmDstResolutionBoth, 5);
    const std::u16string width = Digits(static_cast<int>(c.width));
    WriteHeadedSection(driver_, 322, 1, Key(Item::zdmDstResolutionW), width);
    Put(file_, driver_, Key(Item::zdmDstResolutionH), width);
    if (Key(Item::zdmDstResolutionBoth) != nullptr) Put(file_, driver_, Key(Item::zdmDstResolutionBoth), c.combined);
    // The lock check is called directly, so no header check or item transfer can influence the
    // answer.
    EXPECT_EQ(SetFileMatchesLocks(&inst_, file_.c_str(), driver_.c_str(), kSetFileRead), c.passes);
  }
}

}  // namespace
