/*
 * Exercises the settings store from both ends: items are set in the instance, saved, and the raw
 * printer data or INI text is checked, or raw values are planted and then read back into items.
 * The fixture supplies the printer handle, the instance with its buffer and snapshot, and the
 * helpers that look into the stored data. Tests that load after a save first change the items, so
 * a load that does nothing cannot pass. Several tests also check that a save or load leaves the
 * item descriptors as they were. Return codes are checked together with the item's value, because
 * 1 can also mean that nothing had to be done.
 */
#include "settings/storage/printer_data_store.h"

#include <cstring>

#include "platform/host.h"
#include "settings/model/item_names.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/prn_store_fixture_test.h"
#include "settings/storage/shared_lock.h"

namespace {

// Gives the low n bytes of v, lowest byte first, as printer data holds numbers: 0x80000001 with n
// = 4 becomes 01 00 00 80. n must not exceed 4, since a shift by 32 or more is undefined for a
// 32-bit value.
const std::vector<BYTE> kLe(uint32_t v, size_t n) {
  std::vector<BYTE> out;
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  return out;
}

// Pins the stored size, byte order and registry type for each kind of item. A bit takes four bytes
// although it holds only 0 or 1, a byte item takes one, and Logging is the one case here stored as
// REG_DWORD instead of REG_BINARY.
TEST_F(PrnStoreTest, PrinterDataEncodingOfEachItemKind) {
  ItemSetValue(&inst_, Item::zdmPrinterMemory, 0x12345678);  // RAM, 32-bit
  ItemSetValue(&inst_, Item::zdmMemoryType, 7);           // RAMType, byte
  ItemSetValue(&inst_, Item::zdmSourceOptionTypeDuplex, 1);           // Duplex, bit
  // The cast gives 0xFFFFFFFFFFFFFFFE; the item keeps the low 16 bits, so the stored bytes are FE
  // FF.
  ItemSetValue(&inst_, Item::zdmCoverDefTray, static_cast<uint64_t>(-2));  // CoverTray, signed 16-bit
  ItemSetValue(&inst_, Item::zdmLogging, 3);           // Logging
  ItemSetString(&inst_, Item(1453), u"Upper");
  // The force flag writes items even when they equal the snapshot, so the result does not depend
  // on what the snapshot holds.
  ASSERT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassPrinter, kPrnFlagForce), 1);

  struct Case {
    const char16_t* name;
    std::vector<BYTE> bytes;
    DWORD type;
  };
  const Case cases[] = {
      {u"RAM", {0x78, 0x56, 0x34, 0x12}, REG_BINARY},
      {u"RAMType", {7}, REG_BINARY},
      {u"Duplex", {1, 0, 0, 0}, REG_BINARY},
      {u"CoverTray", {0xFE, 0xFF}, REG_BINARY},
      {u"Logging", {3, 0, 0, 0}, REG_DWORD},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> got;
    DWORD type = 0;
    ASSERT_TRUE(Data(c.name, got, &type)) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_EQ(got, c.bytes);
    EXPECT_EQ(type, c.type);
  }
  std::vector<BYTE> tray;
  ASSERT_TRUE(Data(u"Tray1", tray));
  // A text is stored at the item's full 17 bytes, one byte per character, however short it is. The
  // comparison covers six bytes so that the terminator after "Upper" is checked too.
  ASSERT_EQ(tray.size(), 17u);
  EXPECT_EQ(std::memcmp(tray.data(), "Upper\0", 6), 0);
  // The font counts and blocks are written by the font tables only.
  EXPECT_FALSE(HasData(u"DeviceFontNum"));
  EXPECT_FALSE(HasData(u"FontTableNum"));
}

// Covers a stored value that is longer than, shorter than or as long as its item, and one that is
// missing. Item 10014 is Duplex, 10012 is RAM, and 1453 and 1454 are Tray1 and Tray2.
TEST_F(PrnStoreTest, ReadingValuesOfEveryLength) {
  SetData(u"Duplex", {2, 0, 0, 0});
  SetData(u"RAM", {1, 2, 3, 4, 5});          // longer than the item
  SetData(u"Tray1", {'A', 'B'});             // shorter than the item
  std::vector<BYTE> full(17, 'x');
  SetData(u"Tray2", full);                   // no terminator
  ItemSetValue(&inst_, Item::zdmPrinterMemory, 99);
  // Fills all 16 characters beforehand, so that the zeros expected behind "AB" can only come from
  // the read.
  ItemSetString(&inst_, Item(1453), u"0123456789abcdef");

  EXPECT_EQ(PrnReadItem(printer_, &inst_, Item(10014), 0, nullptr), 1);
  // The stored 2 reads as 1: a bit item takes nonzero as set. Keeping just the lowest bit would
  // give 0 here.
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmSourceOptionTypeDuplex), 1u);
  // Five bytes do not fit the four-byte item, so the read fails and the old 99 stays; the value is
  // not cut to fit.
  EXPECT_EQ(PrnReadItem(printer_, &inst_, Item(10012), 0, nullptr), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPrinterMemory), 99u);
  EXPECT_EQ(PrnReadItem(printer_, &inst_, Item(1453), 0, nullptr), 1);
  const uint8_t* tray1 = ItemAddrCurrent(&inst_, Item(1453));
  EXPECT_EQ(std::memcmp(tray1, "AB", 2), 0);
  for (int i = 2; i < 17; ++i) EXPECT_EQ(tray1[i], 0) << i;
  EXPECT_EQ(PrnReadItem(printer_, &inst_, Item(1454), 0, nullptr), 1);
  const uint8_t* tray2 = ItemAddrCurrent(&inst_, Item(1454));
  EXPECT_EQ(tray2[15], 'x');
  // The 17th 'x' gives way to the terminator, so a stored text that fills the item loses its last
  // character.
  EXPECT_EQ(tray2[16], 0);
  // Missing value, and an item without a value name.
  EXPECT_EQ(PrnReadItem(printer_, &inst_, Item(10022), 0, nullptr), 0);
  // An item without a value name has nothing to read, which counts as success, unlike the named
  // but missing value above.
  EXPECT_EQ(PrnReadItem(printer_, &inst_, Item(10003), 0, nullptr), 1);
}

// The action bits share one INI value, zdmAction, instead of having a line each. With Security and
// Stored set and Proof clear the word is 5, that is 1 + 4, and the item's own name ACT_SECUREPRINT
// does not appear in the section.
TEST_F(PrnStoreTest, ActionBitsTravelAsOneWord) {
  ItemSetValue(&inst_, Item::zdmActionSecurity, 1);
  ItemSetValue(&inst_, Item::zdmActionStored, 1);
  ASSERT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassDevmode, 0), 1);
  const std::u16string ini = SettingsIni();
  ASSERT_GE(ini.size(), 3u);
  const WCHAR* section = IniGetPrinterSection(&inst_);
  EXPECT_EQ(IniValue(ini, section, u"zdmAction"), u"5");
  EXPECT_EQ(IniValue(ini, section, u"ACT_SECUREPRINT"), u"<absent>");

  // All three bits are turned round before the load. Proof must go back to 0, which shows that the
  // word also clears bits and does not merely add them.
  ItemSetValue(&inst_, Item::zdmActionSecurity, 0);
  ItemSetValue(&inst_, Item::zdmActionStored, 0);
  ItemSetValue(&inst_, Item::zdmActionProof, 1);
  ASSERT_EQ(PrnLoadItems(printer_, &inst_, kPrnClassDevmode, 0, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmActionSecurity), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmActionProof), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmActionStored), 1u);
  EXPECT_EQ(Item(211)->valueName, std::u16string_view(u"ACT_SECUREPRINT"));  // descriptor restored
}

TEST_F(PrnStoreTest, PrinterClassSaveWritesOnlyChangesUnlessForced) {
  ItemSetValue(&inst_, Item::zdmPrinterMemory, 64);
  // Makes the snapshot equal to the current buffer, so that no item counts as changed in the save
  // that follows.
  std::memcpy(snapshot_.data(), buffer_.data(), kSettingsBufferSize);
  ASSERT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassPrinter, 0), 1);
  EXPECT_FALSE(HasData(u"RAM"));
  EXPECT_FALSE(HasData(u"Duplex"));
  std::vector<BYTE> group;
  // The lock groups are written even though nothing changed: four bytes for zdmLockInfo and one
  // for each of the two InfoBit groups.
  ASSERT_TRUE(Data(u"zdmLockInfo", group));
  EXPECT_EQ(group.size(), 4u);
  ASSERT_TRUE(Data(u"zdmLock000InfoBit", group));
  EXPECT_EQ(group.size(), 1u);
  ASSERT_TRUE(Data(u"zdmLock001InfoBit", group));
  EXPECT_EQ(group.size(), 1u);

  // Only this item now differs from the snapshot, so RAMType appears while RAM, equal in both,
  // stays unwritten.
  ItemSetValue(&inst_, Item::zdmMemoryType, 2);  // one change
  ASSERT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassPrinter, 0), 1);
  EXPECT_TRUE(HasData(u"RAMType"));
  EXPECT_FALSE(HasData(u"RAM"));

  ASSERT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassPrinter, kPrnFlagForce), 1);
  for (const char16_t* name : {u"RAM", u"Duplex", u"Tray9", u"Logging", u"ServerUse", u"UserCodeUse", u"Other"}) {
    EXPECT_TRUE(HasData(name));
  }
}

// Lock bits are stored as whole groups. A group missing from printer data is created by the load
// from the current bits; one that exists replaces every bit checked here, including those it
// clears.
TEST_F(PrnStoreTest, LockGroupsReadAsWholesAndSeededWhenMissing) {
  ItemSetValue(&inst_, Item::zdmLock000InfoBitTray, 1);  // Tray lock bit, in zdmLock000InfoBit
  ASSERT_EQ(PrnLoadItems(printer_, &inst_, kPrnClassPrinter, 0, nullptr), 1);
  std::vector<BYTE> bits;
  ASSERT_TRUE(Data(u"zdmLock000InfoBit", bits));  // written once from the current bits
  // Tray is bit 1 of its group, so Tray alone gives 0x02.
  EXPECT_EQ(bits, std::vector<BYTE>{0x02});
  // 0x81 has bits 0 and 7 set and bit 1 clear, so the load must also take back the Tray bit set at
  // the start.
  SetData(u"zdmLock000InfoBit", {0x81});         // Default and Resolution
  // Sets the lowest and the highest bit of the 32-bit group, to show that bit 31 survives the
  // trip.
  SetData(u"zdmLockInfo", kLe(0x80000001u, 4));
  ASSERT_EQ(PrnLoadItems(printer_, &inst_, kPrnClassPrinter, 0, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLock000InfoBitDefault), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLock000InfoBitTray), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLock000InfoBitResolution), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLockInfoLockInfo), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLockInfoLockSmallPaperTray), 1u);
  EXPECT_EQ(ItemType(Item(10386)), kItemTypeBitFirst);  // descriptor restored
  EXPECT_EQ(Item(10418)->valueName, nullptr);
}

// On a connection even a forced save leaves UserCodeUse out while zdmServerLogCode is 0. Once that
// item is 1 the same save writes it. ServerUse is written in the first case already.
TEST_F(PrnStoreTest, RemotePrinterKeepsItsUserCodeOutOfPrinterData) {
  state_->remoteFlag = 1;  // a connection
  ItemSetValue(&inst_, Item::zdmLogCodeUse, 1);
  ASSERT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassPrinter, kPrnFlagForce), 1);
  EXPECT_FALSE(HasData(u"UserCodeUse"));
  EXPECT_TRUE(HasData(u"ServerUse"));
  ItemSetValue(&inst_, Item::zdmServerLogCode, 1);
  ASSERT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassPrinter, kPrnFlagForce), 1);
  EXPECT_TRUE(HasData(u"UserCodeUse"));
}

// A class-3 save with flags 0 also runs the save of the module-claimed items, so one call puts
// both the chapter number and the overlay path into the INI. The password must not reach the INI,
// and its descriptor must still have no value name afterwards.
TEST_F(PrnStoreTest, ModuleClaimsOnlyTheChapterItems) {
  ItemSetValue(&inst_, Item::wdmChapterNum, 3);
  ItemSetString(&inst_, Item(1113), u"secret");  // authentication password
  ItemSetString(&inst_, Item(953), u"C:\\ovl");
  ASSERT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassWorking, 0), 1);
  const std::u16string ini = SettingsIni();
  const WCHAR* section = IniGetPrinterSection(&inst_);
  EXPECT_EQ(IniValue(ini, section, u"wdmChapterNum"), u"3");
  EXPECT_EQ(IniValue(ini, section, u"OverlayDataPath"), u"C:\\ovl");
  EXPECT_EQ(IniValue(ini, section, u"wdmAuthenticationPassword"), u"<absent>");
  EXPECT_EQ(Item(996)->storageKind, kItemStorageIni);
  EXPECT_EQ(Item(1113)->valueName, nullptr);

  ItemSetValue(&inst_, Item::wdmChapterNum, 0);
  // The module flag limits the load to the claimed items; the chapter number must come back as 3
  // from the INI.
  ASSERT_EQ(PrnLoadItems(printer_, &inst_, kPrnClassWorking, kPrnFlagModuleItems, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterNum), 3u);
}

// Without the settings mutex a save writes nothing and a load changes nothing, and both answer 0.
// The same load succeeds as soon as the mutex can be had again.
TEST_F(PrnStoreTest, NoMutexNoStorageWork) {
  // Restarts the lock before the faults are set, so that it has to obtain its mutex while both
  // opening and creating are refused.
  LockTerminate();
  LockInitialize();
  HostFaultSet("OpenMutexW", 1, ERROR_ACCESS_DENIED, true);
  HostFaultSet("CreateMutexW", 1, ERROR_ACCESS_DENIED, true);
  ItemSetValue(&inst_, Item::zdmPrinterMemory, 64);
  EXPECT_EQ(PrnSaveItems(printer_, &inst_, kPrnClassPrinter, kPrnFlagForce), 0);
  EXPECT_FALSE(HasData(u"RAM"));
  SetData(u"RAMType", {9});
  EXPECT_EQ(PrnLoadItems(printer_, &inst_, kPrnClassPrinter, 0, nullptr), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmMemoryType), 0u);
  HostFaultClear();
  EXPECT_EQ(PrnLoadItems(printer_, &inst_, kPrnClassPrinter, 0, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmMemoryType), 9u);
  // Leaves a freshly started lock for the tests that follow.
  LockTerminate();
  LockInitialize();
}

// A network path or a null path is refused with 1, not 0, and the item keeps its 4. A caller
// therefore cannot take 1 as proof that a value was read.
TEST_F(PrnStoreTest, IniItemsNeedADrivePathAndAValueName) {
  SettingItem* item = Item(1159);  // ImageFormJob
  ItemSetValue(&inst_, Item::wdmImageFormJob, 4);
  EXPECT_EQ(PrnWriteItemToIni(printer_, &inst_, item, u"\\\\server\\share\\x.ini", nullptr, 0, nullptr), 1);
  EXPECT_EQ(PrnReadItemFromIni(&inst_, item, u"\\\\server\\share\\x.ini", nullptr, nullptr), 1);
  EXPECT_EQ(PrnReadItemFromIni(&inst_, item, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmImageFormJob), 4u);

  const std::u16string file = u"C:\\_zelt\\items.ini";
  const WCHAR* section = IniGetPrinterSection(&inst_);
  struct Case {
    uint32_t id;
    const char16_t* text;
    uint64_t expected;
  };
  // Number texts may have leading blanks and end at the first character that is not a digit: "
  // -1x" gives -1, kept as 0xFF in a byte. 70000 in a 16-bit item becomes 70000 - 65536 = 4464.
  const Case cases[] = {
      {1159, u"  -1x", 0xFF},   // unsigned byte
      {1160, u"70000", 70000 & 0xFFFF},
      {243, u"12", 12},
  };
  for (const Case& c : cases) {
    SettingItem* it = Item(c.id);
    // A null key would make WritePrivateProfileStringW delete the whole section, so the name is
    // checked before the write.
    ASSERT_NE(it->valueName, nullptr);
    ASSERT_TRUE(WritePrivateProfileStringW(section, it->valueName, c.text, file.c_str()));
    EXPECT_EQ(PrnReadItemFromIni(&inst_, it, file.c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(ItemGetValue(&inst_, c.id), c.expected) << c.id;
  }
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"ImageFormJob", u"", file.c_str()));
  // An empty text counts as not found: the result is 0 and the 0xFF from the first case stays.
  EXPECT_EQ(PrnReadItemFromIni(&inst_, Item(1159), file.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmImageFormJob), 0xFFu);
}

// For item 524 an empty INI text is a real value that clears the item, and only a missing key
// gives 0. For an ordinary text such as ImageFormName, empty and missing both give 0 and keep the
// old text.
TEST_F(PrnStoreTest, MaskedTextTellsEmptyFromAbsent) {
  const std::u16string file = u"C:\\_zelt\\masked.ini";
  const WCHAR* section = IniGetPrinterSection(&inst_);
  SettingItem* masked = Item(524);
  // Gives the item a key to be stored under; an item without a value name is answered with 1 and
  // never looked up.
  masked->valueName = u"Mask";
  SettingItem* plain = Item(1161);  // ImageFormName
  ItemSetString(&inst_, masked, u"keep");
  ItemSetString(&inst_, plain, u"keep");
  WCHAR out[130] = {};

  EXPECT_EQ(PrnReadItemFromIni(&inst_, masked, file.c_str(), nullptr, nullptr), 0);  // absent
  ItemGetString(&inst_, masked, out);
  EXPECT_EQ(std::u16string(out), u"keep");

  ASSERT_TRUE(WritePrivateProfileStringW(section, u"Mask", u"", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"ImageFormName", u"", file.c_str()));
  EXPECT_EQ(PrnReadItemFromIni(&inst_, masked, file.c_str(), nullptr, nullptr), 1);
  ItemGetString(&inst_, masked, out);
  EXPECT_EQ(std::u16string(out), u"");
  EXPECT_EQ(PrnReadItemFromIni(&inst_, plain, file.c_str(), nullptr, nullptr), 0);
  ItemGetString(&inst_, plain, out);
  EXPECT_EQ(std::u16string(out), u"keep");

  ASSERT_TRUE(WritePrivateProfileStringW(section, u"Mask", u"abc", file.c_str()));
  EXPECT_EQ(PrnReadItemFromIni(&inst_, masked, file.c_str(), nullptr, nullptr), 1);
  ItemGetString(&inst_, masked, out);
  EXPECT_EQ(std::u16string(out), u"abc");
}

// Both writes append at the shared position, which each one moves on, so the lines follow each
// other in call order.
TEST_F(PrnStoreTest, InMemoryTextRoundTrip) {
  char text[256] = {};
  uint32_t position = 0;
  ItemSetValue(&inst_, Item::wdmImageFormNumber, 321);
  ItemSetString(&inst_, Item(1161), u"Form A");
  EXPECT_EQ(PrnWriteItemToIni(printer_, &inst_, Item(1160), u"C:\\x.ini", text, sizeof(text), &position), 1);
  EXPECT_EQ(PrnWriteItemToIni(printer_, &inst_, Item(1161), u"C:\\x.ini", text, sizeof(text), &position), 1);
  EXPECT_STREQ(text, "ImageFormNumber=321\r\nImageFormName=Form A\r\n");
  // Only four bytes remain behind the position, fewer than the 22 that the line needs, so the
  // write fails.
  EXPECT_EQ(PrnWriteItemToIni(printer_, &inst_, Item(1161), u"C:\\x.ini", text, position + 4, &position), 0);

  ItemSetValue(&inst_, Item::wdmImageFormNumber, 0);
  ItemSetString(&inst_, Item(1161), u"");
  uint32_t readPos = 0;
  // The name is read first although its line stands second, with one readPos for both reads. A
  // read must therefore leave earlier lines within reach of the next one.
  EXPECT_EQ(PrnReadItemFromIni(&inst_, Item(1161), u"C:\\x.ini", text, &readPos), 1);
  EXPECT_EQ(PrnReadItemFromIni(&inst_, Item(1160), u"C:\\x.ini", text, &readPos), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmImageFormNumber), 321u);
  WCHAR out[70] = {};
  ItemGetString(&inst_, Item(1161), out);
  EXPECT_EQ(std::u16string(out), u"Form A");
}

TEST_F(PrnStoreTest, PrinterItemRule) {
  struct Case {
    uint32_t id;
    int expected;
  };
  // Tests both sides of each edge: 10011 and 10012, 10355 and 10356, and the last id, 10434. Item
  // 1453 is kept in printer data too but lies outside the id range, so it does not count.
  const Case cases[] = {{10001, 0}, {10011, 0}, {10012, 1}, {10354, 0}, {10355, 0}, {10356, 1}, {10434, 1}, {1453, 0}};
  for (const Case& c : cases) EXPECT_EQ(PrnIsPrinterItem(Item(c.id)), c.expected) << c.id;
  EXPECT_EQ(PrnIsPrinterItem(nullptr), 0);
}

// Starts with one special-function item set to 1 and loads every class. Afterwards 1196 must be 1
// and the other ids from 1185 to 1200 must be 0.
TEST_F(PrnStoreTest, SpecialFunctionItemsFollowTheBuildSwitches) {
  ItemSetValue(&inst_, Item::wdmSpecial1Func0, 1);
  ASSERT_EQ(PrnLoadItems(printer_, &inst_, kPrnClassAll, 0, nullptr), 1);
  for (uint32_t id = 1185; id <= 1200; ++id) {
    EXPECT_EQ(ItemGetValue(&inst_, id), id == 1196 ? 1u : 0u) << id;
  }
}

}  // namespace
