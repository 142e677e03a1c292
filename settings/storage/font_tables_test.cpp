/*
 * Exercises the font lists and the substitution table between an instance, printer data and the
 * model description. The helpers place counted blocks in the instance's buffer or raw values in
 * printer data; the tests then write, load and compare both sides. Blocks in the slots belong to
 * the instance, so they are released with PrnFreeFontItems before a helper installs another. A
 * second fixture adds a model image, which lets the loads seed a printer that has no lists yet.
 */
#include "settings/storage/font_tables.h"

#include <cstring>
#include <string>
#include <vector>

#include "settings/model/image_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/storage/admin_locks.h"
#include "settings/storage/prn_store_fixture_test.h"
#include "settings/storage/registry_helpers.h"

namespace {

class FontTableTest : public PrnStoreTest {
 protected:
  // Hands the instance a device-font block of n records.
  void GiveDeviceFonts(uint16_t n) {
    // Allocated with MemAllocZeroed because the library releases slot blocks with MemFree. The
    // zero fill also pads the names, so whole records can be compared.
    auto* block = static_cast<DeviceFontRecord*>(MemAllocZeroed(n * sizeof(DeviceFontRecord)));
    for (uint16_t i = 0; i < n; ++i) {
      // Record i gets id 100 + i and the name Font plus a letter, so record 1 is 101, FontB.
      block[i].id = 100u + i;
      std::u16string name = u"Font" + std::u16string(1, static_cast<char16_t>(u'A' + i));
      std::memcpy(block[i].name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    }
    ItemSetValue(&inst_, Item::zdmDeviceFontNum, n);
    // The slot is overwritten and its former block is not freed here.
    std::memcpy(ItemPointerSlot(buffer_.data(), Item::zdmDeviceFont), &block, sizeof(block));
  }
  // Pair i maps a lower-case letter to its capital, so pair 1 is b to B and a mixed-up row or
  // column shows at once.
  FontSubstitutionPair* GiveTable(uint16_t n) {
    auto* table = static_cast<FontSubstitutionPair*>(MemAllocZeroed(n * sizeof(FontSubstitutionPair)));
    for (uint16_t i = 0; i < n; ++i) {
      table[i].trueType[0] = static_cast<char16_t>(u'a' + i);
      table[i].device[0] = static_cast<char16_t>(u'A' + i);
    }
    ItemSetValue(&inst_, Item::zdmFontTableNum, n);
    std::memcpy(ItemPointerSlot(buffer_.data(), Item::zdmFontTable), &table, sizeof(table));
    return table;
  }
  void* Slot(uint32_t id) {
    void* p = nullptr;
    std::memcpy(&p, ItemPointerSlot(buffer_.data(), id), sizeof(p));
    return p;
  }
  // 0xFFFF stands for a value that is absent or not two bytes long, which keeps it apart from a
  // stored count of 0.
  uint16_t Count(const char16_t* name) {
    std::vector<BYTE> v;
    if (!Data(name, v) || v.size() != 2) return 0xFFFF;
    return static_cast<uint16_t>(v[0] | (v[1] << 8));
  }
};

TEST_F(FontTableTest, DeviceFontsRoundTrip) {
  GiveDeviceFonts(3);
  ASSERT_EQ(PrnWriteDeviceFonts(printer_, &inst_, 0), 1);
  EXPECT_EQ(Count(u"DeviceFontNum"), 3);
  std::vector<BYTE> block;
  ASSERT_TRUE(Data(u"DeviceFont", block));
  EXPECT_EQ(block.size(), 3u * 68u);
  PrnFreeFontItems(&inst_);
  // Item 10007 is the slot the device-font load fills; 10009 serves the option fonts and 10005 the
  // substitution table.
  EXPECT_EQ(Slot(10007), nullptr);
  // The count is set to 0 by hand so that the 3 found after the load can only come from printer
  // data.
  ItemSetValue(&inst_, Item::zdmDeviceFontNum, 0);

  ASSERT_EQ(PrnLoadDeviceFonts(printer_, &inst_), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDeviceFontNum), 3u);
  const auto* loaded = static_cast<const DeviceFontRecord*>(Slot(10007));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded[2].id, 102u);
  EXPECT_EQ(std::u16string(loaded[1].name), u"FontB");
}

TEST_F(FontTableTest, UnterminatedNamesAreCutInsideTheirField) {
  // One full record of 68 bytes with no zero in it, so its name arrives without a terminator.
  std::vector<BYTE> record(68, 0x41);
  SetData(u"OptionFontNum", {1, 0});
  SetData(u"OptionFont", record);
  ASSERT_EQ(PrnLoadOptionFonts(printer_, &inst_), 1);
  const auto* loaded = static_cast<const DeviceFontRecord*>(Slot(10009));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded[0].name[31], 0);
  // A block longer than the count promises is refused.
  PrnFreeFontItems(&inst_);
  // 136 bytes are two records, while the stored count is still 1 and the load asks for 68 bytes.
  SetData(u"OptionFont", std::vector<BYTE>(136, 0));
  EXPECT_EQ(PrnLoadOptionFonts(printer_, &inst_), 0);
  EXPECT_EQ(Slot(10009), nullptr);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmOptionFontNum), 0u);
}

TEST_F(FontTableTest, UnterminatedPairNamesAreCutInsideTheirField) {
  struct Case {
    uint32_t flags;
    const char16_t* face;
    const char16_t* device;
  };
  const Case cases[] = {{0, u"TTFontTable1", u"DevFontTable1"}, {kFontFlagDefaults, u"TTFontDefTable1", u"DevFontDefTable1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SetData(c.face, std::vector<BYTE>(64, 0x41));
    SetData(c.device, std::vector<BYTE>(64, 0x42));
    FontSubstitutionPair pair{};
    // The nonzero fill shows that the terminators are written by the read and were not there
    // beforehand.
    std::memset(&pair, 0x7F, sizeof(pair));
    ASSERT_EQ(PrnReadFontPairs(printer_, &pair, 1, c.flags), 0u);
    // Two bytes of 0x41 make one character 0x4141. Index 30 is the last that survives; index 31
    // becomes the terminator.
    EXPECT_EQ(pair.trueType[30], static_cast<WCHAR>(0x4141));
    EXPECT_EQ(pair.trueType[31], 0);
    EXPECT_EQ(pair.device[30], static_cast<WCHAR>(0x4242));
    EXPECT_EQ(pair.device[31], 0);
  }
  // Device-font records as well, through the whole list load.
  SetData(u"DeviceFontNum", {2, 0});
  SetData(u"DeviceFont", std::vector<BYTE>(2 * 68, 0x43));
  ASSERT_EQ(PrnLoadDeviceFonts(printer_, &inst_), 1);
  const auto* loaded = static_cast<const DeviceFontRecord*>(Slot(10007));
  ASSERT_NE(loaded, nullptr);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(loaded[i].name[30], static_cast<WCHAR>(0x4343)) << i;
    EXPECT_EQ(loaded[i].name[31], 0) << i;
  }
}

TEST_F(FontTableTest, NoListInPrinterDataAndNoneInTheModel) {
  // There is no count to read and the model offers no fonts, so the seeding writes nothing and the
  // load still succeeds.
  EXPECT_EQ(PrnLoadDeviceFonts(printer_, &inst_), 1);
  EXPECT_EQ(PrnLoadFontTable(printer_, &inst_), 1);
  EXPECT_EQ(Slot(10005), nullptr);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 0u);
  EXPECT_FALSE(HasData(u"FontTableNum"));
  // A count that is stored as 0 is a different case from an absent one: the device-font load
  // answers 0.
  SetData(u"DeviceFontNum", {0, 0});
  EXPECT_EQ(PrnLoadDeviceFonts(printer_, &inst_), 0);
}

TEST_F(FontTableTest, ShorterTableLeavesOldPairsAndBothCounts) {
  // Writing five pairs and then two leaves pairs 3 to 5 in printer data. Only the counts tell a
  // reader where the table ends.
  GiveTable(5);
  ASSERT_EQ(PrnWriteFontTable(printer_, &inst_, 0), 1);
  PrnFreeFontItems(&inst_);
  GiveTable(2);
  ASSERT_EQ(PrnWriteFontTable(printer_, &inst_, 0), 1);
  EXPECT_EQ(Count(u"FontTableNum"), 2);
  EXPECT_EQ(Count(u"LastFontTableNum"), 2);
  EXPECT_TRUE(HasData(u"TTFontTable5"));
  EXPECT_TRUE(HasData(u"DevFontTable3"));

  // The default table has its own count and value names, so it is stored beside the user's table.
  ASSERT_EQ(PrnWriteFontTable(printer_, &inst_, kFontFlagDefaults), 1);
  EXPECT_EQ(Count(u"DefFontTableNum"), 2);
  EXPECT_TRUE(HasData(u"TTFontDefTable2"));

  PrnFreeFontItems(&inst_);
  ItemSetValue(&inst_, Item::zdmFontTableNum, 0);
  // Ten values of the user table are stored, but the count of 2 limits the load to the first two
  // pairs.
  ASSERT_EQ(PrnLoadFontTable(printer_, &inst_), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 2u);
  const auto* table = static_cast<const FontSubstitutionPair*>(Slot(10005));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[1].trueType[0], u'b');
  EXPECT_EQ(table[1].device[0], u'B');
}

TEST_F(FontTableTest, UnreadablePairLeavesNoTable) {
  GiveTable(3);
  ASSERT_EQ(PrnWriteFontTable(printer_, &inst_, 0), 1);
  // Only the face half of pair 2 is removed. Its device half can still be read, yet it must come
  // back empty too.
  ASSERT_TRUE(HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"TTFontTable2"));
  FontSubstitutionPair pairs[3] = {};
  EXPECT_EQ(PrnReadFontPairs(printer_, pairs, 3, 0), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(pairs[0].trueType[0], u'a');
  EXPECT_EQ(pairs[1].trueType[0], 0);
  EXPECT_EQ(pairs[1].device[0], 0);
  EXPECT_EQ(pairs[2].device[0], u'C');
  EXPECT_EQ(PrnReadFontPairs(printer_, nullptr, 3, 0), 8u);

  PrnFreeFontItems(&inst_);
  // The same gap that costs PrnReadFontPairs one pair costs the load the whole table.
  EXPECT_EQ(PrnLoadFontTable(printer_, &inst_), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 0u);
  EXPECT_EQ(Slot(10005), nullptr);
}

// Counts in printer data beyond what the signed 16-bit count items hold: a
// list stored with such a count is refused whole rather than handed on with
// a count that reads as negative, and a substitution count is held to the
// list's size before its pairs are read.
TEST_F(FontTableTest, AStoredCountBeyondTheCountItemLeavesNoList) {
  // A count of 0x8001 is held to 0x7FFF, so the load asks for 2,228,156 bytes of a block that has
  // 2,228,292 and is refused. A pair count of 0xFFFF is held to 0x7FFF as well; with two pairs
  // stored, pair 3 cannot be read and no table remains.
  struct Case {
    const char16_t* count;
    const char16_t* block;  // null: the substitution pairs
    uint32_t stored;        // the count written
    uint32_t records;       // records or pairs stored
    uint32_t item;          // the count item after the load
    uint32_t id;
  } const cases[] = {
      {u"DeviceFontNum", u"DeviceFont", 2, 2, 2, Item::zdmDeviceFontNum},
      {u"DeviceFontNum", u"DeviceFont", 0x8001, 0x8001, 0, Item::zdmDeviceFontNum},
      {u"OptionFontNum", u"OptionFont", 0xFFFF, 0xFFFF, 0, Item::zdmOptionFontNum},
      {u"FontTableNum", nullptr, 2, 2, 2, Item::zdmFontTableNum},
      {u"FontTableNum", nullptr, 0xFFFF, 2, 0, Item::zdmFontTableNum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored));
    PrnFreeFontItems(&inst_);
    // Low byte first, as the loader expects: 0x8001 is stored as 0x01, 0x80.
    const uint8_t count[2] = {static_cast<uint8_t>(c.stored & 0xFF), static_cast<uint8_t>(c.stored >> 8)};
    ASSERT_EQ(PrnWriteData(printer_, count, 2, c.count), 1);
    if (c.block != nullptr) {
      std::vector<DeviceFontRecord> records(c.records);
      for (uint32_t i = 0; i < c.records; ++i) records[i] = {i, u"Font"};
      ASSERT_EQ(PrnWriteData(printer_, records.data(), static_cast<DWORD>(records.size() * sizeof(DeviceFontRecord)),
                             c.block),
                1);
      // The combined result is not checked, because other lists may fail: in the third row the
      // oversized device-font list of the second row is still stored.
      PrnLoadFontLists(printer_, &inst_);
    } else {
      GiveTable(static_cast<uint16_t>(c.records));
      ASSERT_EQ(PrnWriteFontPairs(printer_, static_cast<const FontSubstitutionPair*>(Slot(10005)),
                                  static_cast<int32_t>(c.records), 0),
                1);
      // GiveTable also filled the instance, so its block is released before the load is judged.
      PrnFreeFontItems(&inst_);
      // PrnWriteFontPairs stores LastFontTableNum but not FontTableNum. The count under test is
      // therefore written again here, after the pairs.
      ASSERT_EQ(PrnWriteData(printer_, count, 2, c.count), 1);
      EXPECT_EQ(PrnLoadFontTable(printer_, &inst_), c.item != 0 ? 1 : 0);
    }
    EXPECT_EQ(ItemGetValue(&inst_, c.id), c.item);
    // In each of the three lists the block item's id follows directly after its count item's id.
    EXPECT_EQ(Slot(c.id + 1) != nullptr, c.item != 0);
  }
}

TEST_F(FontTableTest, UnchangedListIsNotRewritten) {
  GiveDeviceFonts(2);
  // The copy includes the pointer, so snapshot and instance refer to one block and must compare
  // equal.
  std::memcpy(snapshot_.data(), buffer_.data(), kSettingsBufferSize);  // same block and count
  EXPECT_EQ(PrnWriteDeviceFonts(printer_, &inst_, kFontFlagChanged), 1);
  EXPECT_FALSE(HasData(u"DeviceFontNum"));
  // Clears the eight pointer bytes in the snapshot while the counts still agree. A list without a
  // kept block counts as changed and is written.
  std::memset(ItemPointerSlot(snapshot_.data(), Item::zdmDeviceFont), 0, 8);
  EXPECT_EQ(PrnWriteDeviceFonts(printer_, &inst_, kFontFlagChanged), 1);
  EXPECT_EQ(Count(u"DeviceFontNum"), 2);
}

// The instance with the fixed-up image of a model description that lists
// device fonts.
class ModelFontTest : public FontTableTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, and the image is then attached to its instance.
    FontTableTest::SetUp();
    ASSERT_TRUE(image_.ok);
    inst_.image = image_.image();
  }
  void TearDown() override {
    // The image stays attached until the base fixture has finished, and image_ itself lives as
    // long as the fixture object.
    FontTableTest::TearDown();
    inst_.image = nullptr;
  }
  FixedImage image_{StoredImage(ReadFixture("numeric_features.zmd"))};
};

TEST_F(ModelFontTest, FirstLoadWritesTheModelsDeviceFontsAndReadsThemBack) {
  // Seeding happens only when no count is stored, so the test first makes sure of that.
  ASSERT_FALSE(HasData(u"DeviceFontNum"));
  ASSERT_EQ(PrnLoadDeviceFonts(printer_, &inst_), 1);
  std::vector<BYTE> count;
  DWORD type = 0;
  ASSERT_TRUE(Data(u"DeviceFontNum", count, &type));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(count, (std::vector<BYTE>{4, 0}));
  std::vector<BYTE> block;
  ASSERT_TRUE(Data(u"DeviceFont", block));
  ASSERT_EQ(block.size(), 4u * 68u);

  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDeviceFontNum), 4u);
  const auto* loaded = static_cast<const DeviceFontRecord*>(Slot(10007));
  ASSERT_NE(loaded, nullptr);
  const struct { uint32_t id; const char16_t* name; } expected[] = {
      {1, u"Courier"}, {2, u"Letter Gothic"}, {3, u"Prestige Elite"},
      {4, u"Orator Wide Condensed Extra Bol"}};  // cut to 31 characters
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(loaded[i].id, expected[i].id) << i;
    EXPECT_EQ(std::u16string(loaded[i].name), expected[i].name) << i;
    // The stored record is the loaded one, byte for byte.
    EXPECT_EQ(std::memcmp(block.data() + i * 68, &loaded[i], 68), 0) << i;
  }

  // A later load reads what is stored and leaves it alone, even when the
  // model would say otherwise.
  PrnFreeFontItems(&inst_);
  SetData(u"DeviceFontNum", {1, 0});
  // Bytes 68 to 135 are the second record alone, which is why Letter Gothic is expected at index 0
  // below.
  SetData(u"DeviceFont", std::vector<BYTE>(block.begin() + 68, block.begin() + 136));
  ASSERT_EQ(PrnLoadDeviceFonts(printer_, &inst_), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDeviceFontNum), 1u);
  ASSERT_NE(Slot(10007), nullptr);
  EXPECT_EQ(std::u16string(static_cast<const DeviceFontRecord*>(Slot(10007))->name), u"Letter Gothic");
  std::vector<BYTE> kept;
  ASSERT_TRUE(Data(u"DeviceFontNum", kept));
  EXPECT_EQ(kept, (std::vector<BYTE>{1, 0}));
}

TEST_F(ModelFontTest, PrinterClassLoadSeedsTheListsOnceAndReloadsThem) {
  // The first round seeds the printer from the model; the second finds the stored count and
  // replaces the block that the first left in the slot.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(PrnLoadSettings(printer_, 2, &inst_), 1);
    EXPECT_EQ(Count(u"DeviceFontNum"), 4);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDeviceFontNum), 4u);
    const auto* loaded = static_cast<const DeviceFontRecord*>(Slot(10007));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::u16string(loaded[0].name), u"Courier");
  }
  // What the printer holds wins over the model on later loads.
  SetData(u"DeviceFontNum", {2, 0});
  std::vector<BYTE> block;
  ASSERT_TRUE(Data(u"DeviceFont", block));
  // The block is cut to 136 bytes to match the new count of 2; a longer block would be refused.
  block.resize(2 * 68);
  SetData(u"DeviceFont", block);
  EXPECT_EQ(PrnLoadSettings(printer_, -1, &inst_), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmDeviceFontNum), 2u);
}

TEST_F(ModelFontTest, ModelWithoutCartridgesOrTableWritesNothingForThem) {
  // The result is 1 although two lists stay empty, because a model without them is not a failed
  // load.
  EXPECT_EQ(PrnLoadFontLists(printer_, &inst_), 1);
  EXPECT_TRUE(HasData(u"DeviceFontNum"));
  EXPECT_FALSE(HasData(u"OptionFontNum"));
  EXPECT_FALSE(HasData(u"FontTableNum"));
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmOptionFontNum), 0u);
  EXPECT_EQ(Slot(10009), nullptr);
}

TEST_F(ModelFontTest, SampleModelSeedsAllThreeLists) {
  // This image is local to the test, so the instance is pointed back at image_ before sample goes
  // out of scope.
  FixedImage sample(StoredImage(ReadFixture("sample.zmd")));
  ASSERT_TRUE(sample.ok);
  inst_.image = sample.image();
  ASSERT_EQ(PrnLoadFontLists(printer_, &inst_), 1);
  EXPECT_EQ(Count(u"DeviceFontNum"), 3);
  EXPECT_EQ(Count(u"OptionFontNum"), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmOptionFontNum), 1u);
  ASSERT_NE(Slot(10009), nullptr);
  EXPECT_EQ(static_cast<const DeviceFontRecord*>(Slot(10009))->id, 101u);
  EXPECT_EQ(std::u16string(static_cast<const DeviceFontRecord*>(Slot(10009))->name), u"Barcode 39");
  // Releases the blocks loaded under this image before the fixture's own image is put back.
  PrnFreeFontItems(&inst_);
  inst_.image = image_.image();
}

TEST_F(ModelFontTest, FirstTableLoadWritesTheModelsSubstitutionPairs) {
  FixedImage coverage(StoredImage(ReadFixture("coverage.zmd")));
  ASSERT_TRUE(coverage.ok);
  inst_.image = coverage.image();
  // The first read of FontTableNum fails, the model's two pairs are written, and the table is then
  // loaded from printer data.
  ASSERT_EQ(PrnLoadFontTable(printer_, &inst_), 1);
  EXPECT_EQ(Count(u"FontTableNum"), 2);
  // The pair writer stores this second count after the pairs, while FontTableNum is written before
  // them.
  EXPECT_EQ(Count(u"LastFontTableNum"), 2);
  std::vector<BYTE> face;
  ASSERT_TRUE(Data(u"TTFontTable2", face));
  // A name is stored as its full 64-byte field with the zero padding, not cut to its length.
  EXPECT_EQ(face.size(), 64u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFontTableNum), 2u);
  const auto* table = static_cast<const FontSubstitutionPair*>(Slot(10005));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(std::u16string(table[0].trueType), u"Arial");
  EXPECT_EQ(std::u16string(table[0].device), u"Helvetica");
  EXPECT_EQ(std::u16string(table[1].trueType), u"Times New Roman");
  EXPECT_EQ(std::u16string(table[1].device), u"Times");
  PrnFreeFontItems(&inst_);
  inst_.image = image_.image();
}

TEST(FontPairs, SplitAndJoin) {
  FontSubstitutionPair pairs[2] = {};
  // One name sits in each column and in a different row, so swapped columns or rows would be
  // noticed.
  pairs[0].trueType[0] = u'x';
  pairs[1].device[0] = u'y';
  WCHAR faces[2][32] = {};
  WCHAR devices[2][32] = {};
  PrnSplitFontPairs(pairs, faces, devices, 2);
  EXPECT_EQ(faces[0][0], u'x');
  EXPECT_EQ(devices[1][0], u'y');
  FontSubstitutionPair back[2] = {};
  PrnJoinFontPairs(back, faces, devices, 2);
  // Compares all 256 bytes, so the padding of each field must survive the round trip as well.
  EXPECT_EQ(std::memcmp(back, pairs, sizeof(pairs)), 0);
}

}  // namespace
