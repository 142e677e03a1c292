/*
 * Checks the substitution pairs and printer-level saves against the printer data of a sample
 * printer. Tests store raw values, call one writer, loader or deleter, and compare the values left
 * behind, including those that must not have been touched. The helpers build and read the 64-byte
 * halves on their own, so the stored format is checked independently of the code under test. Tests
 * that need fonts load a model first, and the instance's own table is looked at through its
 * pointer slot.
 */
#include "ui/services/printer_items.h"

#include <cstring>
#include <string>

#include "platform/text.h"
#include "settings/storage/font_tables.h"
#include "ui/services/library_hooks.h"
#include "ui/services/services_fixture_test.h"
#include "ui/services/ui_lists.h"

namespace {

class PrinterItemsTest : public ServicesTest {
 protected:
  // Builds a stored half. A name of 32 or more characters fills all 64 bytes and leaves no
  // terminator.
  static std::vector<BYTE> Half(const std::u16string& name) {
    std::vector<BYTE> bytes(64);
    std::memcpy(bytes.data(), name.c_str(), std::min<size_t>(name.size(), 32) * 2);
    return bytes;
  }
  // Builds pairs in memory. A name of 32 characters fills its array without a terminator, as the
  // callers of the writer may also hand it over.
  static std::vector<FontSubstitutionPair> Pairs(
      std::initializer_list<std::pair<std::u16string, std::u16string>> list) {
    std::vector<FontSubstitutionPair> pairs;
    for (const auto& [face, device] : list) {
      FontSubstitutionPair pair{};
      std::memcpy(pair.trueType, face.data(), std::min<size_t>(face.size(), 32) * 2);
      std::memcpy(pair.device, device.data(), std::min<size_t>(device.size(), 32) * 2);
      pairs.push_back(pair);
    }
    return pairs;
  }
  // Gives the text up to the first zero. A value of the wrong size fails the test but is still
  // copied within 64 bytes, so the check cannot overrun the text.
  std::u16string HalfText(const char16_t* value) {
    std::vector<BYTE> bytes;
    if (!Data(value, bytes)) return u"<absent>";
    EXPECT_EQ(bytes.size(), 64u) << HostToUtf8(value);
    std::u16string text(32, u'\0');
    std::memcpy(text.data(), bytes.data(), std::min<size_t>(bytes.size(), 64));
    return text.substr(0, text.find(u'\0'));
  }
  std::vector<BYTE> Bytes(const char16_t* value) {
    std::vector<BYTE> bytes;
    Data(value, bytes);
    return bytes;
  }
  // Stores n old pairs and their count. The number is made from a single digit, so n must stay
  // within 1 to 9.
  void StoreUserTable(int n) {
    for (int i = 1; i <= n; ++i) {
      SetData((u"TTFontTable" + std::u16string(1, char16_t(u'0' + i))).c_str(), Half(u"Old"));
      SetData((u"DevFontTable" + std::u16string(1, char16_t(u'0' + i))).c_str(), Half(u"Older"));
    }
    SetData(u"LastFontTableNum", Le16(static_cast<uint16_t>(n)));
  }
  // Reads the table pointer out of the instance's buffer; null means that no table is loaded.
  void* Slot() {
    void* p = nullptr;
    std::memcpy(&p, ItemPointerSlot(buffer_.data(), Item::zdmFontTable), sizeof(p));
    return p;
  }
};

// Five old pairs against two new ones make leftovers visible: overwriting alone would leave pairs
// 3 to 5 behind.
TEST_F(PrinterItemsTest, AUserTableReplacesThePairsOfThePreviousOne) {
  StoreUserTable(5);
  const auto pairs = Pairs({{u"Arial", u"Helvetica"}, {u"Times New Roman", u"Times"}});
  EXPECT_EQ(FontWriteSubstTable(printer_, pairs.data(), 2, 0), 1);
  // Pairs 1 and 2 are the new ones (the deletion came first), 3 to 5 are gone.
  EXPECT_EQ(HalfText(u"TTFontTable1"), u"Arial");
  EXPECT_EQ(HalfText(u"DevFontTable1"), u"Helvetica");
  EXPECT_EQ(HalfText(u"TTFontTable2"), u"Times New Roman");
  EXPECT_EQ(HalfText(u"DevFontTable2"), u"Times");
  for (const char16_t* gone :
       {u"TTFontTable3", u"TTFontTable4", u"TTFontTable5", u"DevFontTable3", u"DevFontTable4", u"DevFontTable5"}) {
    EXPECT_FALSE(HasData(gone)) << HostToUtf8(gone);
  }
  // The count must follow the new table, since the next deletion goes by it.
  EXPECT_EQ(Bytes(u"LastFontTableNum"), Le16(2));
  std::vector<BYTE> bytes;
  DWORD type = 0;
  ASSERT_TRUE(Data(u"TTFontTable1", bytes, &type));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
}

// Flag 0x100 selects the default names. The user's pair 3 and count 3 are still there afterwards,
// so the deletion was skipped and not merely repaired.
TEST_F(PrinterItemsTest, TheDefaultTableDeletesNoUserPair) {
  StoreUserTable(3);
  const auto pairs = Pairs({{u"Arial", u"Helvetica"}});
  EXPECT_EQ(FontWriteSubstTable(printer_, pairs.data(), 1, 0x100), 1);
  EXPECT_EQ(HalfText(u"TTFontDefTable1"), u"Arial");
  EXPECT_EQ(HalfText(u"DevFontDefTable1"), u"Helvetica");
  EXPECT_EQ(Bytes(u"DefFontTableNum"), Le16(1));
  EXPECT_EQ(HalfText(u"TTFontTable3"), u"Old");
  EXPECT_EQ(Bytes(u"LastFontTableNum"), Le16(3));
}

// The same library call is made under both flavours with the hooks installed. Four old pairs and a
// new table of two let pair 3 show which writer ran.
TEST_F(PrinterItemsTest, TheLibrarysTableWriterGoesThroughThisDllsWriter) {
  // Taken from the library's allocator because the instance owns the table from here on and
  // PrnFreeFontItems gives it back below.
  auto* table = static_cast<FontSubstitutionPair*>(MemAllocZeroed(2 * sizeof(FontSubstitutionPair)));
  const auto pairs = Pairs({{u"Arial", u"Helvetica"}, {u"Symbol", u"Times"}});
  std::memcpy(table, pairs.data(), 2 * sizeof(FontSubstitutionPair));
  ItemSetValue(&inst_, Item::zdmFontTableNum, 2);
  std::memcpy(ItemPointerSlot(buffer_.data(), Item::zdmFontTable), &table, sizeof(table));

  // The graphics DLL's copy of the library leaves the old pairs.
  StoreUserTable(4);
  UiInstallLibraryHooks();
  SettingsSetFlavour(SettingsFlavour::Graphics);
  EXPECT_EQ(PrnWriteFontTable(printer_, &inst_, 0), 1);
  EXPECT_EQ(HalfText(u"TTFontTable3"), u"Old");
  // This DLL's removes them first.
  StoreUserTable(4);
  SettingsSetFlavour(SettingsFlavour::Interface);
  EXPECT_EQ(PrnWriteFontTable(printer_, &inst_, 0), 1);
  EXPECT_EQ(HalfText(u"TTFontTable2"), u"Symbol");
  EXPECT_FALSE(HasData(u"TTFontTable3"));
  EXPECT_FALSE(HasData(u"DevFontTable4"));
  EXPECT_EQ(Bytes(u"FontTableNum"), Le16(2));
  // Both counts are written: "FontTableNum" by the library and "LastFontTableNum", which the next
  // deletion reads.
  EXPECT_EQ(Bytes(u"LastFontTableNum"), Le16(2));
  // An empty table clears the stored pairs.
  PrnFreeFontItems(&inst_);
  EXPECT_EQ(PrnWriteFontTable(printer_, &inst_, 0), 1);
  EXPECT_FALSE(HasData(u"TTFontTable1"));
  EXPECT_EQ(Bytes(u"FontTableNum"), Le16(0));
  EXPECT_EQ(Bytes(u"LastFontTableNum"), Le16(0));
  // Taken out again so that later tests do not run through this DLL's writer.
  UiRemoveLibraryHooks();
}

TEST_F(PrinterItemsTest, EmptyAndRefusedTables) {
  StoreUserTable(2);
  const auto pairs = Pairs({{u"Arial", u"Helvetica"}});
  // An empty table: the old pairs go and only the count is written.
  EXPECT_EQ(FontWriteSubstTable(printer_, pairs.data(), 0, 0), 1);
  EXPECT_FALSE(HasData(u"TTFontTable1"));
  EXPECT_FALSE(HasData(u"DevFontTable2"));
  EXPECT_EQ(Bytes(u"LastFontTableNum"), Le16(0));
  // An empty table needs no array.
  StoreUserTable(1);
  EXPECT_EQ(FontWriteSubstTable(printer_, nullptr, 0, 0), 1);
  EXPECT_FALSE(HasData(u"TTFontTable1"));
  // No pairs or a count that has no 16-bit form: nothing is written.
  EXPECT_EQ(FontWriteSubstTable(printer_, nullptr, 1, 0), 0);
  EXPECT_EQ(FontWriteSubstTable(printer_, pairs.data(), -1, 0), 0);
  // 0x10000 is the first count beyond 16 bits; cut to two bytes it would be stored as 0.
  EXPECT_EQ(FontWriteSubstTable(printer_, pairs.data(), 0x10000, 0), 0);
  // The pair was already deleted by the empty table above, so its absence shows that the refused
  // calls wrote none.
  EXPECT_FALSE(HasData(u"TTFontTable1"));
  // Without memory for the halves nothing is written.
  MemFailAllocation(1);
  EXPECT_EQ(FontWriteSubstTable(printer_, pairs.data(), 1, 0x100), 0);
  // Switches the failure off again, so that later allocations succeed.
  MemFailAllocation(0);
  EXPECT_FALSE(HasData(u"TTFontDefTable1"));
}

// The face has no terminator at all, the device is an ordinary short name: the writer has to end
// the first one itself.
TEST_F(PrinterItemsTest, HalvesAreCutToThirtyOneCharacters) {
  std::vector<FontSubstitutionPair> pairs(1);
  for (WCHAR& c : pairs[0].trueType) c = u'a';  // 32 characters, no terminator
  // 16 bytes are the seven letters of the name and its terminator.
  std::memcpy(pairs[0].device, u"Courier", 16);
  EXPECT_EQ(FontWriteSubstTable(printer_, pairs.data(), 1, 0), 1);
  const std::vector<BYTE> half = Bytes(u"TTFontTable1");
  ASSERT_EQ(half.size(), 64u);
  // Bytes 62 and 63 are the 32nd character, 31 times 2 bytes in, which is kept as the terminator.
  EXPECT_EQ(half[62], 0);
  EXPECT_EQ(half[63], 0);
  EXPECT_EQ(HalfText(u"TTFontTable1"), std::u16string(31, u'a'));
}

TEST_F(PrinterItemsTest, AFailedWriteFailsTheTableButTheRestIsWritten) {
  const auto pairs = Pairs({{u"Arial", u"Helvetica"}, {u"Symbol", u"Times"}});
  // The fault hits the first write, which is the face of pair 1. No user table is stored here, so
  // the deletion before it has nothing to do.
  HostFaultSet("SetPrinterDataW", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(FontWriteSubstTable(printer_, pairs.data(), 2, 0), 0);
  HostFaultClear();
  EXPECT_FALSE(HasData(u"TTFontTable1"));
  EXPECT_EQ(HalfText(u"DevFontTable1"), u"Helvetica");
  EXPECT_EQ(HalfText(u"TTFontTable2"), u"Symbol");
  // The count is written in spite of the failure, so the next deletion finds every pair that did
  // get stored.
  EXPECT_EQ(Bytes(u"LastFontTableNum"), Le16(2));
}

// A third face lies beyond the count of 2. It must stay, which shows that the deletion goes by the
// count and does not search for names.
TEST_F(PrinterItemsTest, DeletingPairsReadsTheLastCount) {
  StoreUserTable(2);
  SetData(u"TTFontTable3", Half(u"Beyond the count"));
  EXPECT_EQ(FontDeleteSubstPairs(printer_), 1);
  EXPECT_FALSE(HasData(u"TTFontTable1"));
  EXPECT_FALSE(HasData(u"DevFontTable2"));
  EXPECT_TRUE(HasData(u"TTFontTable3"));
  EXPECT_EQ(Bytes(u"LastFontTableNum"), Le16(2));  // left for the next write
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"LastFontTableNum"));
  // With the count gone the call still answers 1 and leaves the remaining face alone.
  EXPECT_EQ(FontDeleteSubstPairs(printer_), 1);
  EXPECT_TRUE(HasData(u"TTFontTable3"));
}

// A stored count of 0 already blocks the write, although the loaded model has a table. Only when
// the value itself is missing are the model's two pairs written.
TEST_F(PrinterItemsTest, EnsureDefaultTableWritesOnlyWhileTheCountIsMissing) {
  ASSERT_TRUE(LoadModel("substitution_tables.zmd"));
  SetData(u"DefFontTableNum", Le16(0));
  EXPECT_EQ(PrnWriteDefaultFontTableOnce(printer_, &inst_), 1);
  EXPECT_FALSE(HasData(u"TTFontDefTable1"));
  EXPECT_EQ(Bytes(u"DefFontTableNum"), Le16(0));

  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"DefFontTableNum"));
  StoreUserTable(1);
  EXPECT_EQ(PrnWriteDefaultFontTableOnce(printer_, &inst_), 1);
  EXPECT_EQ(Bytes(u"DefFontTableNum"), Le16(2));
  EXPECT_EQ(HalfText(u"TTFontDefTable1"), u"Arial");
  EXPECT_EQ(HalfText(u"DevFontDefTable2"), u"Times");
  // The write under the default names has left the user's pair as it was.
  EXPECT_EQ(HalfText(u"TTFontTable1"), u"Old");
}

// Goes from no table through an empty one and a full one to a broken one, on the same instance, so
// each load also has to clear what the load before left.
TEST_F(PrinterItemsTest, LoadingTheDefaultTable) {
  // No default table, or an empty one: no table and 1.
  EXPECT_EQ(FontLoadDefaultSubstTable(printer_, &inst_), 1);
  EXPECT_EQ(Slot(), nullptr);
  SetData(u"DefFontTableNum", Le16(0));
  EXPECT_EQ(FontLoadDefaultSubstTable(printer_, &inst_), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 0u);
  EXPECT_EQ(Slot(), nullptr);

  SetData(u"DefFontTableNum", Le16(2));
  SetData(u"TTFontDefTable1", Half(u"Arial"));
  SetData(u"DevFontDefTable1", Half(u"Helvetica"));
  SetData(u"TTFontDefTable2", Half(u"Symbol"));
  SetData(u"DevFontDefTable2", Half(u"Times"));
  EXPECT_EQ(FontLoadDefaultSubstTable(printer_, &inst_), 1);
  ASSERT_NE(Slot(), nullptr);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 2u);
  const auto* table = static_cast<const FontSubstitutionPair*>(Slot());
  // Index 1 is the pair stored under number 2.
  EXPECT_EQ(std::u16string(table[1].device), u"Times");

  // A pair that cannot be read: the table loaded before is freed and the
  // items stay 0.
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"DevFontDefTable2"));
  EXPECT_EQ(FontLoadDefaultSubstTable(printer_, &inst_), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 0u);
  EXPECT_EQ(Slot(), nullptr);
  // A half without a terminator is read within its 32 characters.
  SetData(u"DevFontDefTable2", std::vector<BYTE>(64, 'x'));
  // The missing half has a value again, so the same load succeeds; 64 bytes of 'x' make 32
  // characters of which none is zero.
  EXPECT_EQ(FontLoadDefaultSubstTable(printer_, &inst_), 1);
  table = static_cast<const FontSubstitutionPair*>(Slot());
  ASSERT_NE(table, nullptr);
  // The last of the 32 characters was replaced by a terminator, which leaves 31.
  EXPECT_EQ(StrLenW(table[1].device, 32), 31u);
}

// Covers the two sources of a save in turn: first the model's lists, which are written without a
// comparison, then the instance's settings, which are compared with the committed copy.
TEST_F(PrinterItemsTest, PrinterItemSaves) {
  ASSERT_TRUE(LoadModel("substitution_tables.zmd"));
  // From the model: its device fonts, option font and table.
  EXPECT_EQ(PrnSaveSettingsAndFonts(printer_, &inst_), 1);
  EXPECT_EQ(Bytes(u"DeviceFontNum"), Le16(3));
  EXPECT_EQ(Bytes(u"OptionFontNum"), Le16(1));
  EXPECT_EQ(Bytes(u"FontTableNum"), Le16(2));
  EXPECT_EQ(HalfText(u"TTFontTable2"), u"Times New Roman");
  // The font lists alone, again from the model.
  for (const char16_t* name : {u"DeviceFontNum", u"OptionFontNum", u"FontTableNum"})
    ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", name));
  EXPECT_EQ(PrnWriteAllFontLists(printer_, &inst_), 1);
  EXPECT_EQ(Bytes(u"DeviceFontNum"), Le16(3));
  EXPECT_EQ(Bytes(u"OptionFontNum"), Le16(1));
  EXPECT_EQ(Bytes(u"FontTableNum"), Le16(2));
  // From the settings: the printer items and the font lists, each only
  // where it differs from the committed copy.
  ASSERT_EQ(PrnLoadFontLists(printer_, &inst_), 1);
  // Makes the loaded lists the committed copy, so from here on only later changes count as
  // different.
  ASSERT_EQ(InstCommitSnapshot(&inst_), 1);
  // The stored counts are removed so that an unneeded write of an unchanged list would bring them
  // back and be noticed.
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"FontTableNum"));
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"DeviceFontNum"));
  // The one printer item that now differs: "RAMType" is to be written, while the unchanged "RAM"
  // is not.
  ItemSetValue(&inst_, Item::zdmMemoryType, 2);
  EXPECT_EQ(PrnSavePrinterItems(printer_, &inst_), 1);
  EXPECT_TRUE(HasData(u"RAMType"));
  EXPECT_FALSE(HasData(u"RAM"));
  EXPECT_FALSE(HasData(u"FontTableNum"));
  EXPECT_FALSE(HasData(u"DeviceFontNum"));
  // A changed table is written.
  reinterpret_cast<FontSubstitutionPair*>(Slot())[0].device[0] = u'X';
  EXPECT_EQ(PrnSavePrinterItems(printer_, &inst_), 1);
  EXPECT_EQ(Bytes(u"FontTableNum"), Le16(2));
  // Only the first letter was changed, so "Helvetica" comes back as "Xelvetica".
  EXPECT_EQ(HalfText(u"DevFontTable1"), u"Xelvetica");
  // The snapshot holds pointers of its own, which are released here.
  InstFreeSnapshotPointers(&inst_);
}

// The reload of every list saves the printer-level items first, on a local
// printer only: a connection's printer data belongs to its server.
TEST_F(PrinterItemsTest, TheListReloadSavesThePrinterItemsOfALocalPrinter) {
  ASSERT_TRUE(LoadModel("substitution_tables.zmd"));
  for (bool connection : {false, true}) {
    ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, connection ? u"\\\\SERVER" : u""));
    // The result is not checked, because the value need not exist yet in the first pass. Without
    // the deletion the value written for the local printer would still be found in the
    // connection's pass.
    HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"RAMType");
    state_->remoteFlag = 0;
    // Set again in each pass, so the connection's pass also has an item to save and a missing
    // value means that the save was skipped.
    ItemSetValue(&inst_, Item::zdmMemoryType, 2);
    EXPECT_EQ(ListReloadAll(printer_, &inst_), 1);
    EXPECT_EQ(HasData(u"RAMType"), !connection) << connection;
  }
}

}  // namespace
