/*
 * Checks the 32 capability bytes that BuildCommonCapabilityBlock writes into the private part of
 * the instance's devmode, and that it clears the 32 member bytes. The fixture looks at the raw
 * buffer, while the CommonCapsBytes tests call the helpers that turn resolutions and trays into
 * bits and need no instance. One test installs a command table of its own and takes it out again;
 * the last compares defaults built with and without the library hooks.
 */
#include "ui/services/common_block.h"

#include <array>
#include <span>
#include <cstring>
#include <string>
#include <vector>

#include "settings/devmode/devmode_defaults.h"
#include "settings/model/command_table.h"
#include "settings/model/devmode_layout.h"
#include "ui/services/merge_fixture_test.h"

namespace {

// Caps and Members return copies, so they must be called again after a rebuild. Fill puts a
// pattern into one block to make a later 0 meaningful.
class CommonCapsTest : public MergeUiTest {
 protected:
  const char* ModelName() const override { return "common_caps.zmd"; }
  const uint8_t* Priv() const { return inst->buffer + kDevmodePublicSize; }
  std::vector<uint8_t> Caps() const { return {Priv() + kPrivCommonCaps, Priv() + kPrivCommonCaps + 32}; }
  std::vector<uint8_t> Members() const { return {Priv() + kPrivCommonMember, Priv() + kPrivCommonMember + 32}; }
  void Fill(uint32_t offset, uint8_t value) { std::memset(inst->buffer + kDevmodePublicSize + offset, value, 32); }
};

// In byte 7 tray 0 is 0x01, tray 2 is 0x02 and tray 15 is 0x10, together 0x13. Bytes 13 to 15 hold
// the output paper bits and are tested with a command table further down.
TEST_F(CommonCapsTest, CapabilityBytesOfAPrinterWithoutDuplexAt600DpiOnly) {
  Fill(kPrivCommonMember, 0x5A);
  Fill(kPrivCommonCaps, 0xA5);
  ASSERT_EQ(BuildCommonCapabilityBlock(inst), 1);
  const std::vector<uint8_t> caps = Caps();
  EXPECT_EQ(Members(), std::vector<uint8_t>(32, 0));
  struct Byte {
    int index;
    uint8_t value;
  } const expected[] = {
      {0, 0},    {1, 0},     // no duplex unit
      {2, 0},              // the real command table has no sort, punch or staple rows
      {3, 3},    {4, 0},    {5, 0}, {6, 0},
      {7, 0x13},           // trays 0, 2 and 15 (128 has no bit)
      {8, 0},    {9, 0},    {10, 0x02}, {11, 1}, {12, 0x3F}, {16, 0}, {17, 1},
  };
  for (const Byte& b : expected) EXPECT_EQ(caps[b.index], b.value) << "byte " << b.index;
  for (int i = 18; i < 32; ++i) EXPECT_EQ(caps[i], 0) << "byte " << i;
}

TEST_F(CommonCapsTest, DuplexUnitAndHiddenTraysChangeTheirBytes) {
  ItemSetValue(inst, Item::zdmSourceOptionTypeDuplex, 1);
  ItemSetValue(inst, Item::zdmHiddenFunc0, 1);  // hides tray 15
  ASSERT_EQ(BuildCommonCapabilityBlock(inst), 1);
  EXPECT_EQ(Caps()[1], 7);
  EXPECT_EQ(Caps()[7], 0x03);
}

// The patterns must survive in full: the build may not clear the members before it has the tray
// list, or a failure would lose them.
TEST_F(CommonCapsTest, AllocationFailureLeavesBothBlocksAsTheyWere) {
  Fill(kPrivCommonMember, 0x5A);
  Fill(kPrivCommonCaps, 0xA5);
  MemFailAllocation(1);  // the tray list: the first buffer this printer needs
  EXPECT_EQ(BuildCommonCapabilityBlock(inst), 0);
  MemFailAllocation(0);
  EXPECT_EQ(Members(), std::vector<uint8_t>(32, 0x5A));
  EXPECT_EQ(Caps(), std::vector<uint8_t>(32, 0xA5));
}

// A command table that allows every listed value of sort, punch, staple and
// output paper.
const uint32_t kSortValues[] = {1, 4, 6, 7};
const uint32_t kPunchValues[] = {2, 3};
const uint32_t kStapleValues[] = {34, 18, 1, 67, 66, 49, 99};
const uint32_t kPaperValues[] = {8, 1, 5, 66, 269, 4};

// The lists include 7 for sort, 99 for staple and 4 for paper, which have no bit, so the expected
// bytes also show that such values are passed over. An item can span bytes: the staple values 66
// and 49 go into byte 6, the four before them into byte 5.
TEST_F(CommonCapsTest, CommandValuesSetTheirBits) {
  std::vector<OptionRow> sort, punch, staple, paper;
  const auto rows = [](std::vector<OptionRow>& out, std::span<const uint32_t> values) {
    for (uint32_t v : values) out.push_back(OptionRow{0, v, "V", {}, {}});
  };
  rows(sort, kSortValues);
  rows(punch, kPunchValues);
  rows(staple, kStapleValues);
  rows(paper, kPaperValues);
  // The lists point into the vectors, so no row may be added from here on: a push_back could move
  // the storage.
  const OptionList sortList{static_cast<int32_t>(sort.size()), sort.data()};
  const OptionList punchList{static_cast<int32_t>(punch.size()), punch.data()};
  const OptionList stapleList{static_cast<int32_t>(staple.size()), staple.data()};
  const OptionList paperList{static_cast<int32_t>(paper.size()), paper.data()};
  const auto row = [](uint16_t item, const char* name, const OptionList* list) {
    return CommandRow{item, 0, kCommandTable, kLookupJob, kOptionPickOne, name, list, nullptr};
  };
  const CommandRow table[] = {
      row(Item::zdmSortType, "SORT", &sortList),
      row(Item::zdmPunchType, "PUNCH", &punchList),
      row(Item::zdmStapleType, "STAPLE", &stapleList),
      row(Item::zdmOutPaperSize, "PAPER", &paperList),
  };
  const CommandTable commands{static_cast<int32_t>(std::size(table)), table};
  ExcInstallCommandTable(&commands);
  // The result is kept and checked after the table is taken out. A failing ASSERT_EQ leaves the
  // test at once, and the installed pointer would then outlive the local table.
  const int built = BuildCommonCapabilityBlock(inst);
  ExcInstallCommandTable(nullptr);
  ASSERT_EQ(built, 1);
  const std::vector<uint8_t> caps = Caps();
  EXPECT_EQ(caps[2], 0x07);  // 1, 4, 6
  EXPECT_EQ(caps[4], 0x06);  // 2, 3
  EXPECT_EQ(caps[5], 0xA5);  // 34, 18, 1, 67
  EXPECT_EQ(caps[6], 0x05);  // 66, 49
  EXPECT_EQ(caps[13], 0x81);  // 8, 1
  EXPECT_EQ(caps[14], 0x41);  // 5, 66
  EXPECT_EQ(caps[15], 0x02);  // 269
}

// 400, 600 and 1200 have the bits 0x01, 0x02 and 0x04, and a pair counts when both halves are
// equal. The second argument is the number of pairs, half the number of values.
TEST(CommonCapsBytes, ResolutionBitsComeOnlyFromSquarePairs) {
  struct Case {
    std::string what;
    std::vector<int32_t> pairs;
    uint8_t expected;
  } const cases[] = {
      {"600 only", {600, 600}, 0x02},
      {"600 x 1200", {600, 1200}, 0x00},
      {"all three", {400, 400, 600, 600, 1200, 1200}, 0x07},
      {"300 and 2400 have no bit", {300, 300, 2400, 2400, 1200, 1200}, 0x04},
      {"none", {}, 0x00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommonBlockResolutionByte(c.pairs.data(), static_cast<int>(c.pairs.size() / 2)), c.expected)
        << c.what;
  }
}

// In byte 8 tray code 32 or 5 sets 0x20 and 31 sets 0x40. Both bytes start as 0xEE, which shows
// that the function assigns them and does not add bits to what was there.
TEST(CommonCapsBytes, TrayBitsWithFinisherCodes) {
  struct Case {
    std::string what;
    std::vector<uint16_t> trays;
    uint8_t byte7, byte8;
  } const cases[] = {
      {"none: tray 2 always", {}, 0x02, 0x00},
      {"own bits", {0, 13, 4, 15, 16, 17, 18}, 0xFF, 0x00},
      {"own bits of byte 8", {19, 20, 21, 22, 23, 14}, 0x02, 0x9F},
      {"second code of a finisher row", {32}, 0x02, 0x20},
      {"second code of a row without a first", {5}, 0x02, 0x20},
      {"first code only", {31}, 0x02, 0x40},
      {"neither", {128}, 0x02, 0x00},
  };
  for (const Case& c : cases) {
    uint8_t b7 = 0xEE, b8 = 0xEE;
    CommonBlockTrayBytes(c.trays.data(), static_cast<int>(c.trays.size()), &b7, &b8);
    EXPECT_EQ(b7, c.byte7) << c.what;
    EXPECT_EQ(b8, c.byte8) << c.what;
  }
}

// A null output asks for the count alone. Hidden values are left out without a gap: with 15
// hidden, 128 moves from index 3 to index 2.
TEST_F(CommonCapsTest, VisibleValuesOfAnItem) {
  std::array<uint16_t, 8> out = {};
  EXPECT_EQ(ItemListVisibleValues(inst, nullptr, Item::zdmOutputTrayID), 4);
  ASSERT_EQ(CommonBlockTrayValues(inst, out.data()), 4);
  EXPECT_EQ((std::vector<uint16_t>(out.begin(), out.begin() + 4)), (std::vector<uint16_t>{0, 2, 15, 128}));
  ItemSetValue(inst, Item::zdmHiddenFunc0, 1);
  ASSERT_EQ(CommonBlockTrayValues(inst, out.data()), 3);
  EXPECT_EQ(out[2], 128);
  // No feature, and a feature that is not PickOne.
  EXPECT_EQ(ItemListVisibleValues(inst, out.data(), Item::zdmOutPaperSize), -1);
  EXPECT_EQ(ItemListVisibleValues(inst, out.data(), Item::dmCopies), -1);
}

// The mark is compared over 8 bytes, its seven letters and the terminator. The second build runs
// over the marked block, so the zeros show that the library's writer clears the mark and the
// version.
TEST_F(CommonCapsTest, DefaultsBuiltInThisDllCarryTheMarkedBlock) {
  UiInstallLibraryHooks();
  std::memset(inst->buffer + kDevmodePublicSize + kPrivCommonBlock, 0x77, kPrivCommonBlockSize);
  DevmodeBuildDefaults(inst);
  EXPECT_EQ(std::memcmp(Priv() + kPrivCommonMark, "VCOMMON", 8), 0);
  EXPECT_EQ(Priv()[kPrivCommonVersion], 5);
  EXPECT_EQ(Members(), std::vector<uint8_t>(32, 0));
  EXPECT_EQ(Caps(), std::vector<uint8_t>(32, 0));
  EXPECT_STREQ(reinterpret_cast<const char*>(Priv() + kPrivIniName), "ZELTSETS.ini");
  // The library's own writer leaves the block unmarked.
  UiRemoveLibraryHooks();
  DevmodeBuildDefaults(inst);
  EXPECT_EQ(Priv()[kPrivCommonMark], 0);
  EXPECT_EQ(Priv()[kPrivCommonVersion], 0);
}

}  // namespace
