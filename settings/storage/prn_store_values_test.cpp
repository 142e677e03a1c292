// The printer-data values a class save writes, value by value, and the
// reading of values that do not fill their item.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "settings/devmode/feature_modules.h"
#include "settings/model/item_names.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/prn_store_fixture_test.h"

namespace {

// What is compared for a stored value: its registry type and byte count, not its contents. A save
// that writes the right name at the wrong width is therefore caught, while wrong data is left to
// the reading tests.
struct Value {
  DWORD type;
  size_t size;
  bool operator==(const Value&) const = default;
};
using ValueSet = std::map<std::u16string, Value>;

// Cuts each 16-bit unit to one byte, so it suits ASCII text such as the value names and INI keys
// used here.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Every value name a forced save of the printer class writes, with its
// registry type and byte count.
ValueSet ExpectedPrinterValues() {
  ValueSet out;
  // Each row names values of one size; the type is REG_BINARY unless given, and "Logging" is the
  // one exception.
  const auto add = [&](std::initializer_list<const char16_t*> names, size_t size, DWORD type = REG_BINARY) {
    for (const char16_t* n : names) out[n] = {type, size};
  };
  add({u"ServerUse", u"UserCodeUse", u"RAMType"}, 1);
  add({u"RAM", u"1StepNum"}, 4);
  add({u"Duplex", u"LCT1", u"MultiTray", u"1Step", u"UpperBin", u"MailBox2", u"HDD", u"40Bin", u"2Step", u"LCOT"}, 4);
  add({u"Tray1Field", u"Tray2Field", u"Tray3Field", u"PFTrayField", u"LCT1Field", u"MultiTrayField"}, 4);
  add({u"Tray1Orient", u"Tray2Orient", u"Tray3Orient", u"PFTrayOrient", u"LCT1Orient", u"MultiTrayOrient"}, 4);
  add({u"Tray1Paper", u"Tray2Paper", u"Tray3Paper", u"PFTrayPaper", u"LCT1Paper", u"MultiTrayPaper"}, 2);
  add({u"Tray1Media", u"Tray2Media", u"Tray3Media", u"PFTrayMedia", u"LCT1Media", u"MultiTrayMedia"}, 2);
  // There is no "LCT1Lock" here although the rows above have an LCT1 entry. ExpectSame reports
  // unlisted names, so a save that wrote it would fail.
  add({u"Tray1Lock", u"Tray2Lock", u"Tray3Lock", u"PFTrayLock", u"MultiTrayLock"}, 4);
  add({u"DllUserCode"}, 9);
  add({u"Other"}, 33);
  add({u"Logging"}, 4, REG_DWORD);
  add({u"CoverTray", u"MarkTray"}, 2);
  add({u"AuthenticationMode", u"AuthenticationSecureMode", u"TakeOver"}, 4);
  add({u"Tray1", u"Tray2", u"Tray3", u"Tray4", u"Tray5", u"Tray6", u"Tray7", u"Tray8", u"Tray9"}, 17);
  add({u"zdmLockInfo"}, 4);
  add({u"zdmLock000InfoBit", u"zdmLock001InfoBit"}, 1);
  return out;
}

class PrnStoreValuesTest : public PrnStoreTest {
 protected:
  // Every value of the printer's driver data.
  ValueSet AllValues() {
    ValueSet out;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256] = {};
      // Each value must fit these 20000 bytes and its name the 256 characters, because the loop
      // takes any result but success as the end of the list. The name size passed below is in
      // bytes, as the call expects, hence sizeof and not the element count.
      std::vector<BYTE> data(20000);
      DWORD nameBytes = 0, type = 0, dataBytes = 0;
      const DWORD rc = EnumPrinterDataW(printer_, i, name, sizeof(name), &nameBytes, &type, data.data(),
                                        static_cast<DWORD>(data.size()), &dataBytes);
      if (rc != ERROR_SUCCESS) break;
      out[name] = {type, dataBytes};
    }
    return out;
  }
  // Removes every value of the printer's driver data.
  void ClearData() {
    // AllValues has finished its listing before the first deletion. Deleting during an enumeration
    // by index would move later values down and skip some of them.
    for (const auto& [name, v] : AllValues()) {
      ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", name));
    }
    ASSERT_TRUE(AllValues().empty());
  }
  // Compares in both directions, so a missing value and an extra one each fail under their own
  // name. The loops go on after a mismatch, and one run shows every difference.
  static void ExpectSame(const ValueSet& got, const ValueSet& expected) {
    for (const auto& [name, v] : expected) {
      auto it = got.find(name);
      if (it == got.end()) {
        ADD_FAILURE() << "not written: " << Narrow(name);
        continue;
      }
      EXPECT_EQ(it->second.size, v.size) << Narrow(name);
      EXPECT_EQ(it->second.type, v.type) << Narrow(name);
    }
    for (const auto& [name, v] : got) {
      if (expected.count(name) == 0) ADD_FAILURE() << "written unasked: " << Narrow(name);
    }
  }
  // The font counts and blocks carry value names here, so that a save that
  // wrote them would show.
  void NameTheFontItems() {
    static const char16_t* const kNames[] = {u"FontTableNum", u"FontTable", u"DeviceFontNum",
                                             u"DeviceFont",   u"OptionFontNum", u"OptionFont"};
    // The six ids run in the order of the names, so 10004 becomes "FontTableNum" and 10009
    // "OptionFont". Without a value name and printer storage the items would be passed over for
    // that reason alone, and their absence would prove nothing.
    for (uint32_t id = 10004; id <= 10009; ++id) {
      Item(id)->valueName = kNames[id - 10004];
      Item(id)->storageKind = kItemStoragePrinter;
    }
    // The counts are not zero, so an empty font list cannot be the reason why nothing is written.
    ItemSetValue(&inst_, Item::zdmFontTableNum, 2);
    ItemSetValue(&inst_, Item::zdmDeviceFontNum, 3);
    ItemSetValue(&inst_, Item::zdmOptionFontNum, 1);
  }
};

TEST_F(PrnStoreValuesTest, ForcedPrinterSaveWritesEveryValueNameAndNoOther) {
  struct Case {
    const char* what;
    uint32_t remote;       // state remoteFlag: 1 connection, 2 local
    uint64_t serverCode;   // item 10001
    bool userCodeWritten;  // "UserCodeUse"
  };
  // "UserCodeUse" is left out in just one of the four combinations: a connection whose server code
  // is 0. A local printer writes it whatever the code, and a connection writes it once the code is
  // 1.
  const Case cases[] = {
      {"local", 2, 0, true},
      {"local, server code", 2, 1, true},
      {"connection", 1, 0, false},
      {"connection, server code", 1, 1, true},
  };
  NameTheFontItems();
  ItemSetString(&inst_, Item(10003), u"1234");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearData();
    state_->remoteFlag = c.remote;
    ItemSetValue(&inst_, Item::zdmServerLogCode, c.serverCode);
    // With the snapshot equal to the buffer no item counts as changed, so what gets written is due
    // to the force flag.
    std::memcpy(snapshot_.data(), buffer_.data(), kSettingsBufferSize);  // nothing changed
    ASSERT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassPrinter, kPrnFlagForce), 1);
    ValueSet expected = ExpectedPrinterValues();
    if (!c.userCodeWritten) expected.erase(u"UserCodeUse");
    ExpectSame(AllValues(), expected);
  }
}

TEST_F(PrnStoreValuesTest, UnforcedSavesWriteOnlyWhatChanged) {
  struct Case {
    const char* what;
    uint32_t mode;      // instance mode
    bool snapshot;      // the instance has one
    uint32_t changed;   // item changed after the snapshot, or 0
    bool all;           // every value expected
  };
  // Two conditions turn an unforced save into a full one: mode 2, even with a snapshot equal to
  // the buffer, and a missing snapshot, which leaves nothing to compare with. In mode 0 with a
  // snapshot just the changed item and the lock values are written.
  const Case cases[] = {
      {"mode 0, unchanged", 0, true, 0, false},
      {"mode 0, RAM changed", 0, true, 10012, false},
      {"mode 0, a tray name changed", 0, true, 1457, false},
      {"mode 0, a bit changed", 0, true, 10108, false},
      {"mode 2 compares nothing", 2, true, 0, true},
      {"no snapshot", 0, false, 0, true},
  };
  NameTheFontItems();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearData();
    state_->mode = c.mode;
    state_->snapshot = c.snapshot ? snapshot_.data() : nullptr;
    // Taken before the case makes its change, so that exactly one item differs. Copied after it,
    // the two buffers would agree and the change would go unnoticed.
    std::memcpy(snapshot_.data(), buffer_.data(), kSettingsBufferSize);
    ValueSet expected;
    const ValueSet every = ExpectedPrinterValues();
    // The lock values are expected in every case, even when nothing has changed: they are not
    // subject to the comparison with the snapshot.
    for (const char16_t* group : {u"zdmLockInfo", u"zdmLock000InfoBit", u"zdmLock001InfoBit"}) {
      expected[group] = every.at(group);
    }
    if (c.changed == 10012) {
      ItemSetValue(&inst_, Item::zdmPrinterMemory, 128);
      expected[u"RAM"] = every.at(u"RAM");
    } else if (c.changed == 1457) {
      // The tray names start at item 1453 with "Tray1", so 1457 is the fifth, "Tray5". Its
      // neighbours must stay unwritten.
      ItemSetString(&inst_, Item(1457), u"Side");
      expected[u"Tray5"] = every.at(u"Tray5");
    } else if (c.changed == 10108) {
      // The item is a single bit, but its value is written at the full 4 bytes listed for "2Step".
      ItemSetValue(&inst_, Item::zdmOutputOption2Type2Step, 1);
      expected[u"2Step"] = every.at(u"2Step");
    }
    if (c.all) expected = every;
    ASSERT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassPrinter, 0), 1);
    ExpectSame(AllValues(), expected);
    // Leave the buffer as the next case expects it.
    ItemSetValue(&inst_, Item::zdmPrinterMemory, 0);
    ItemSetString(&inst_, Item(1457), u"");
    ItemSetValue(&inst_, Item::zdmOutputOption2Type2Step, 0);
  }
  state_->mode = 0;
  state_->snapshot = snapshot_.data();
}

TEST_F(PrnStoreValuesTest, DevmodeAndWorkingSavesWriteNoPrinterData) {
  // Items 203, 602 and 607 carry value names but live in the devmode.
  ItemSetString(&inst_, Item(203), u"42");
  ItemSetValue(&inst_, Item::zdmRotationMode, 1);
  ItemSetValue(&inst_, Item::zdmSharedPrnData, 1);
  ClearData();
  for (int itemClass : {kPrnClassDevmode, kPrnClassWorking}) {
    SCOPED_TRACE(itemClass);
    // Forced, so that a missing change cannot explain the empty result: these classes have to
    // leave the printer data alone even when told to write everything.
    ASSERT_EQ(PrnSaveItems(printer_, &inst_, itemClass, kPrnFlagForce), 1);
    ExpectSame(AllValues(), {});
  }
  // And a load leaves them alone.
  SetData(u"UserCode", {'9', '9', 0});
  // Both stored values differ from what the items hold, "99" against "42" and 0 against 1, so a
  // load that read them would show.
  SetData(u"SharedPrnData", {0});
  ASSERT_EQ(PrnLoadItems(printer_, &inst_, kPrnClassAll, 0, nullptr), 1);
  WCHAR code[16] = {};
  ItemGetString(&inst_, Item(203), code);
  EXPECT_EQ(std::u16string(code), u"42");
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmSharedPrnData), 1u);
}

TEST_F(PrnStoreValuesTest, ShortValuesZeroFillTheirItem) {
  struct Case {
    uint32_t id;
    const char16_t* name;
    std::vector<BYTE> stored;
    uint64_t expected;
  };
  const Case cases[] = {
      {10012, u"RAM", {0x01, 0x02}, 0x0201},          // 32-bit from 2 bytes
      {10012, u"RAM", {0x7F}, 0x7F},
      {10175, u"Tray1Paper", {0x09}, 0x09},           // 16-bit from 1 byte
      {10110, u"1StepNum", {0x01, 0x00, 0x00}, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name) + " of " + std::to_string(c.stored.size()));
    // Every bit is set first, so bytes the short value does not cover would show if they were left
    // alone: the single byte 7F has to give 0x7F and not 0xFFFFFF7F.
    ItemSetValue(&inst_, c.id, 0xFFFFFFFF);
    SetData(c.name, c.stored);
    EXPECT_EQ(PrnReadItem(printer_, &inst_, Item(c.id), 0, nullptr), 1);
    EXPECT_EQ(ItemGetValue(&inst_, c.id), c.expected);
  }
  // A value longer than its item is not read, and the item keeps its value.
  const Case longer[] = {
      {10012, u"RAM", std::vector<BYTE>(5, 1), 0x11223344},
      {10013, u"RAMType", {1, 2}, 0x44},
      {10014, u"Duplex", {0, 0, 0, 0, 1}, 1},  // a bit of 4 bytes
      {10175, u"Tray1Paper", {1, 2, 3}, 0x3344},
      {10275, u"Logging", std::vector<BYTE>(8, 0), 0x11223344},
  };
  for (const Case& c : longer) {
    SCOPED_TRACE(Narrow(c.name) + " of " + std::to_string(c.stored.size()));
    ItemSetValue(&inst_, c.id, c.expected);
    SetData(c.name, c.stored);
    // The result 0 has to come with an untouched item. A reader that filled the item first and
    // checked the length afterwards would pass this line and fail the next.
    EXPECT_EQ(PrnReadItem(printer_, &inst_, Item(c.id), 0, nullptr), 0);
    EXPECT_EQ(ItemGetValue(&inst_, c.id), c.expected);
  }
  ItemSetString(&inst_, Item(1453), u"Upper");
  // One byte more than the 17 a tray name takes when saved. The text is refused as a whole and not
  // cut to fit, so "Upper" stays.
  SetData(u"Tray1", std::vector<BYTE>(18, 'x'));
  EXPECT_EQ(PrnReadItem(printer_, &inst_, Item(1453), 0, nullptr), 0);
  WCHAR tray[20] = {};
  ItemGetString(&inst_, Item(1453), tray);
  EXPECT_EQ(std::u16string(tray), u"Upper");

  // A shorter text keeps no bytes of the earlier one.
  ItemSetString(&inst_, Item(10274), u"earlier text");
  // Stored without a terminator, so the end of the text has to come from filling the rest of the
  // item.
  SetData(u"Other", {'n', 'e', 'w'});
  ASSERT_EQ(PrnReadItem(printer_, &inst_, Item(10274), 0, nullptr), 1);
  const uint8_t* other = ItemAddrCurrent(&inst_, Item(10274));
  EXPECT_EQ(std::memcmp(other, "new", 3), 0);
  // Checks the raw bytes up to the item's full length. Reading the item as text would stop at the
  // first zero and miss a remainder such as the "text" of the earlier value.
  for (uint32_t i = 3; i < ItemLength(Item(10274)); ++i) ASSERT_EQ(other[i], 0) << i;
}

}  // namespace

namespace {

// For items 524 and 1112 an empty key is an answer: the read reports 1 and clears the item. An
// absent key reports 0 and leaves "keep". Item 1161 treats both alike and keeps its text. The rule
// has to hold whether the key is read from the file or from text already in memory.
TEST_F(PrnStoreValuesTest, MaskedItemsTellAnAbsentKeyFromAnEmptyOne) {
  enum class Key { kAbsent, kEmpty, kValue };
  struct Case {
    uint32_t id;
    bool inMemory;
    Key key;
    int result;
    const char16_t* after;
  };
  const Case cases[] = {
      {524, false, Key::kAbsent, 0, u"keep"}, {524, false, Key::kEmpty, 1, u""}, {524, false, Key::kValue, 1, u"new"},
      {1112, false, Key::kAbsent, 0, u"keep"}, {1112, false, Key::kEmpty, 1, u""}, {1112, false, Key::kValue, 1, u"new"},
      {524, true, Key::kAbsent, 0, u"keep"},  {524, true, Key::kEmpty, 1, u""},  {524, true, Key::kValue, 1, u"new"},
      {1112, true, Key::kAbsent, 0, u"keep"}, {1112, true, Key::kEmpty, 1, u""}, {1112, true, Key::kValue, 1, u"new"},
      {1161, false, Key::kAbsent, 0, u"keep"}, {1161, false, Key::kEmpty, 0, u"keep"},  // not masked
      {1161, true, Key::kEmpty, 0, u"keep"},
  };
  // The file cases write under the same section that the reader looks up for this instance;
  // another section would make every key seem absent.
  const WCHAR* section = IniGetPrinterSection(&inst_);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.inMemory ? " text " : " file ") + std::to_string(static_cast<int>(c.key)));
    SettingItem* item = Item(c.id);
    // An item without a value name has no key to look for, so it is given one here; a name that is
    // already set stays.
    if (item->valueName == nullptr) item->valueName = c.id == 524 ? u"Mask524" : u"Mask1112";
    const std::u16string key(item->valueName);
    ItemSetString(&inst_, item, u"keep");
    // The letter gives each case a new file, so a key written by one case cannot turn up in a
    // later case that needs it absent.
    const std::u16string file = u"C:\\_zelt\\masked" + std::u16string(1, static_cast<char16_t>(u'a' + n++)) + u".ini";
    // The key stands between two other lines, so the reader has to find it by name. With an empty
    // value the next thing in the text is "After=2", which must not be taken as the value.
    std::string text = "Before=1\r\n";
    if (c.key != Key::kAbsent) {
      const char16_t* value = c.key == Key::kEmpty ? u"" : u"new";
      ASSERT_TRUE(WritePrivateProfileStringW(section, key.c_str(), value, file.c_str()));
      text += Narrow(key) + "=" + Narrow(value) + "\r\n";
    }
    text += "After=2\r\n";
    uint32_t position = 0;
    // With text given, the reader works on it from the position passed along; with both pointers
    // null it goes to the file. The in-memory text holds key lines alone, without a section
    // header.
    const int result = c.inMemory ? PrnReadItemFromIni(&inst_, item, file.c_str(), text.c_str(), &position)
                                  : PrnReadItemFromIni(&inst_, item, file.c_str(), nullptr, nullptr);
    EXPECT_EQ(result, c.result);
    WCHAR out[200] = {};
    ItemGetString(&inst_, item, out);
    EXPECT_EQ(std::u16string(out), c.after);
  }
}

}  // namespace

namespace {

struct SeenEvent {
  uint32_t event;
  uint64_t itemClass;
  uint64_t mode;
};
// Global because the handler is a plain function pointer and cannot capture the fixture. It has to
// be emptied before each case, or the events of earlier calls would be counted again.
std::vector<SeenEvent> g_seen;
// Records the end-of-class events and answers nothing.
int RecordClassEvents(SettingsInstance*, uint32_t event, void* data, void*) {
  // Other events also arrive here and are dropped, so the tests can compare the exact number of
  // end events. The data is looked at after the event is known, since its layout depends on the
  // event.
  if ((event == kUcfEventLoadEnd || event == kUcfEventSaveEnd) && data != nullptr) {
    const auto* d = static_cast<const UcfClassEventData*>(data);
    g_seen.push_back({event, d->itemClass, d->mode});
  }
  return 0;
}

class PrnStoreEventsTest : public PrnStoreValuesTest {
 protected:
  void SetUp() override {
    PrnStoreValuesTest::SetUp();
    g_seen.clear();
    // Set in the fixture's own copy of the rows, after the base has built them; done before that,
    // the assignment in the base would overwrite it.
    rows_[0].EventHandler = &RecordClassEvents;  // the first row hears every event
  }
};

TEST_F(PrnStoreEventsTest, EachClassLoadAndSaveEndsWithItsEvent) {
  // The class -1 reaches the event sign-extended to 64 bits, so the expected value has all 64 bits
  // set and not just the low 32.
  const uint64_t all = static_cast<uint64_t>(-1);
  struct Case {
    const char* what;
    bool save;
    int itemClass;
    uint32_t flags;
    std::vector<SeenEvent> expected;
  };
  // Event 18 ends a load and 23 a save; the last number is the mode the event reports. A plain
  // working save runs in two passes and ends each with its own event, first mode 0, then mode 2
  // for the module items. The printer-items and custom-function flags give a single pass with mode
  // 1 or 4, and forcing changes neither the number of events nor their modes.
  const Case cases[] = {
      {"load printer class", false, 2, 0, {{18, 2, 0}}},
      {"load every class", false, -1, 0, {{18, all, 0}}},
      {"load module items", false, 3, 2, {{18, 3, 2}}},
      {"forced printer save", true, 2, kPrnFlagForce, {{23, 2, 0}}},
      {"printer items, forced", true, 2, kPrnFlagForce | kPrnFlagPrinterItems, {{23, 2, 1}}},
      {"working save and its module items", true, 3, 0, {{23, 3, 0}, {23, 3, 2}}},
      {"forced working save", true, 3, kPrnFlagForce, {{23, 3, 0}, {23, 3, 2}}},
      {"custom functions", true, 3, kPrnFlagCustomFuncs, {{23, 3, 4}}},
      {"devmode save", true, 1, 0, {{23, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_seen.clear();
    ASSERT_EQ(c.save ? PrnSaveItems(printer_, &inst_, c.itemClass, c.flags)
                     : PrnLoadItems(printer_, &inst_, c.itemClass, c.flags, nullptr),
              1);
    // Stops the test on a different count, because the loop below indexes the expected list by the
    // number of events seen.
    ASSERT_EQ(g_seen.size(), c.expected.size());
    for (size_t i = 0; i < g_seen.size(); ++i) {
      EXPECT_EQ(g_seen[i].event, c.expected[i].event) << i;
      EXPECT_EQ(g_seen[i].itemClass, c.expected[i].itemClass) << i;
      EXPECT_EQ(g_seen[i].mode, c.expected[i].mode) << i;
    }
  }
}

TEST_F(PrnStoreEventsTest, PrinterItemAndCustomFunctionSavesKeepToTheirItems) {
  ClearData();
  ASSERT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassPrinter, kPrnFlagForce | kPrnFlagPrinterItems), 1);
  ValueSet expected = ExpectedPrinterValues();
  // Even when forced, the printer-items flag leaves out these 13 values: the server and user code
  // use, the two authentication modes and the nine tray names. The lock values and the tray
  // settings such as "Tray1Paper" are still written.
  for (const char16_t* other : {u"ServerUse", u"UserCodeUse", u"AuthenticationMode", u"AuthenticationSecureMode",
                                u"Tray1", u"Tray2", u"Tray3", u"Tray4", u"Tray5", u"Tray6", u"Tray7", u"Tray8",
                                u"Tray9"}) {
    expected.erase(other);
  }
  ExpectSame(AllValues(), expected);

  ClearData();
  for (int itemClass : {kPrnClassDevmode, kPrnClassPrinter, kPrnClassWorking}) {
    // The custom-function flag outweighs the force flag: even the printer class, which otherwise
    // writes its full set, stores no printer data. The data is checked once after all three
    // classes, so a write by one of them is enough to fail.
    ASSERT_EQ(PrnSaveItems(printer_, &inst_, itemClass, kPrnFlagForce | kPrnFlagCustomFuncs), 1);
  }
  ExpectSame(AllValues(), {});
}

}  // namespace
