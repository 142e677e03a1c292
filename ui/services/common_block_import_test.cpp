/*
 * Runs ImportCommonDevmodeBlock on copies of the instance's devmode and reads the items back from
 * the copy. A test takes a copy with Own or Work, puts request codes into its member bytes, calls
 * the import and compares the copy, and often the instance and its merge flags as well. Whatever
 * is set on the instance before the copy is taken is part of the copy. The last test calls
 * CommonBlockSetItem directly and checks its mask bits.
 */
#include "ui/services/common_block_import.h"

#include <string>

#include "settings/devmode/devmode_defaults.h"
#include "settings/model/instance_state.h"
#include "ui/services/merge_fixture_test.h"

namespace {

// Work takes pairs of member index and byte: {6, 3} puts 3 into member byte 6 of a copy that
// otherwise has the instance's current values.
class CommonBlockTest : public MergeUiTest {
 protected:
  // A working copy of the instance's devmode with the members and the mark.
  std::vector<uint8_t> Work(std::initializer_list<std::pair<int, uint8_t>> bytes) {
    std::vector<uint8_t> work = Own();
    SetMembers(work, bytes);
    return work;
  }
};

struct Expect {
  uint32_t item;
  uint64_t value;
};
// -1 as the item stores it (255 in a one-byte item).
constexpr uint64_t kMinusOne = ~0ull;

// Scale is a 16-bit code with its low byte in member 10 and its high byte in 11: 0x03 and 0x40
// make 0x4003, which must give 75, while 150 is taken as a plain percentage. Codes can share a
// result, as staple 4 and 6 both give type 50.
TEST_F(CommonBlockTest, MemberCodesSetTheirItems) {
  struct Case {
    std::string what;
    std::vector<std::pair<int, uint8_t>> members;
    std::vector<Expect> expected;
  } const cases[] = {
      {"duplex off", {{2, 1}}, {{Item::zdmFuncSelectDuplex, 0}}},
      {"duplex type 2", {{2, 3}}, {{Item::zdmFuncSelectDuplex, 1}, {Item::zdmDuplexType, 2}}},
      {"sort 3", {{3, 3}}, {{Item::zdmFuncSelectSort, 1}, {Item::zdmSortType, 4}, {Item::dmCollate, 1}}},
      {"sort off", {{3, 1}}, {{Item::zdmFuncSelectSort, 0}, {Item::dmCollate, 0}}},
      {"punch 4", {{4, 4}}, {{Item::zdmFuncSelectPunch, 1}, {Item::zdmPunchType, 3}}},
      {"staple 4", {{5, 4}}, {{Item::zdmFuncSelectStaple, 1}, {Item::zdmStapleType, 50}}},
      {"staple 6", {{5, 6}}, {{Item::zdmFuncSelectStaple, 1}, {Item::zdmStapleType, 50}}},
      {"staple 5", {{5, 5}}, {{Item::zdmFuncSelectStaple, 1}, {Item::zdmStapleType, 49}}},
      {"staple 7", {{5, 7}}, {{Item::zdmFuncSelectStaple, 1}, {Item::zdmStapleType, 49}}},
      {"staple 9", {{5, 9}}, {{Item::zdmStapleType, 67}}},
      {"tray 3", {{6, 3}}, {{Item::zdmOutputTrayID, 13}}},
      {"tray 9", {{6, 9}}, {{Item::zdmOutputTrayID, 19}}},
      {"tray 16", {{6, 16}}, {{Item::zdmOutputTrayID, 14}}},
      {"tray 14 without a finisher", {{6, 14}}, {{Item::zdmOutputTrayID, 0}}},
      {"tray 15 without a finisher", {{6, 15}}, {{Item::zdmOutputTrayID, 0}}},
      {"resolution 2", {{7, 2}}, {{Item::zdmDstResolutionW, 600}}},
      {"print area 2", {{8, 2}}, {{Item::zdmExtPrintArea, 1}}},
      {"scale 0x4003", {{10, 0x03}, {11, 0x40}}, {{Item::zdmFuncSelectScale, 1}, {Item::zdmScaleType, 1}, {Item::zdmScaleH, 75}}},
      {"scale 0x4007", {{10, 0x07}, {11, 0x40}}, {{Item::zdmScaleH, 115}}},
      {"scale 150", {{10, 150}}, {{Item::zdmFuncSelectScale, 1}, {Item::zdmScaleType, 1}, {Item::zdmScaleH, 150}}},
      {"N-up 3", {{12, 3}}, {{Item::zdmFuncSelectNup, 1}, {Item::zdmNUPPOSTKind, 1}, {Item::zdmNUPType, 2}}},
      {"N-up 6", {{12, 6}}, {{Item::zdmFuncSelectNup, 1}, {Item::zdmNUPPOSTKind, 2}, {Item::zdmNUPType, 37}}},
      {"N-up off", {{12, 1}}, {{Item::zdmFuncSelectNup, 0}}},
      {"output paper 4", {{13, 4}}, {{Item::zdmOutPaperSize, 70}}},
      {"output paper 18", {{13, 18}}, {{Item::zdmOutPaperSize, 269}}},
      // Codes outside a list: the function on, -1 in the type or value item.
      {"unknown duplex", {{2, 9}}, {{Item::zdmFuncSelectDuplex, 1}, {Item::zdmDuplexType, kMinusOne}}},
      {"unknown staple", {{5, 13}}, {{Item::zdmFuncSelectStaple, 1}, {Item::zdmStapleType, kMinusOne}}},
      {"unknown N-up", {{12, 8}}, {{Item::zdmFuncSelectNup, 1}, {Item::zdmNUPPOSTKind, kMinusOne}, {Item::zdmNUPType, kMinusOne}}},
      {"unknown tray", {{6, 18}}, {{Item::zdmOutputTrayID, kMinusOne}}},
      {"unknown resolution", {{7, 4}}, {{Item::zdmDstResolutionW, kMinusOne}}},
      {"unknown output paper", {{13, 16}}, {{Item::zdmOutPaperSize, kMinusOne}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> work = Own();
    // Set to 7 although no member byte asks for it: the check for 0 below shows that a valid
    // request clears this item.
    SetIn(work, Item::zdmPlyfold, 7);
    SetMembers(work, {{1, 1}});
    for (const auto& [i, v] : c.members) work[kDevmodePublicSize + kPrivCommonMember + i] = v;
    const std::vector<uint8_t> own = Own();
    // A bit that is already there: 0x40000008 afterwards shows that the import adds its flag and
    // keeps the rest.
    inst->state->mergeFlags = 0x8;
    ASSERT_EQ(ImportCommonDevmodeBlock(inst, work.data()), 1);
    for (const Expect& e : c.expected) {
      uint64_t expected = e.value;
      // The width of the item decides what is left of -1, so it is written into a scratch copy and
      // read back, which gives 255 for a one-byte item. The check against 0 rejects an item in
      // which nothing was stored.
      if (expected == kMinusOne) {
        std::vector<uint8_t> scratch = Own();
        SetIn(scratch, e.item, kMinusOne);
        expected = ValueIn(scratch, e.item);
        EXPECT_NE(expected, 0u);
      }
      EXPECT_EQ(ValueIn(work, e.item), expected) << e.item;
    }
    EXPECT_EQ(ValueIn(work, Item::zdmPlyfold), 0u);
    EXPECT_EQ(inst->state->mergeFlags, 0x40000008u);
    // The instance's own devmode is put back.
    EXPECT_EQ(Own(), own);
  }
}

TEST_F(CommonBlockTest, UnknownNupCodeReadsBackAs255InTheOneByteKind) {
  std::vector<uint8_t> work = Work({{1, 1}, {12, 8}});
  ASSERT_EQ(ImportCommonDevmodeBlock(inst, work.data()), 1);
  EXPECT_EQ(ValueIn(work, Item::zdmFuncSelectNup), 1u);
  EXPECT_EQ(ValueIn(work, Item::zdmNUPPOSTKind), 255u);
}

// N-up code 2 has two results: type 1 for orientation 1 and type 3 for orientation 2. The
// orientation is set in the working copy and not on the instance, so the import must read it
// there.
TEST_F(CommonBlockTest, NupTwoFollowsTheOrientationOfTheWorkingCopy) {
  for (const auto& [orientation, type] : {std::pair{1u, 1u}, std::pair{2u, 3u}}) {
    SCOPED_TRACE(orientation);
    std::vector<uint8_t> work = Work({{1, 1}, {12, 2}});
    SetIn(work, Item::dmOrientation, orientation);
    ASSERT_EQ(ImportCommonDevmodeBlock(inst, work.data()), 1);
    EXPECT_EQ(ValueIn(work, Item::zdmNUPPOSTKind), 1u);
    EXPECT_EQ(ValueIn(work, Item::zdmNUPType), type);
  }
}

// With this option set, code 14 gives tray 32 and code 15 gives tray 31; without a finisher both
// give 0, as in the table above. It is set before Work, so the copies include it.
TEST_F(CommonBlockTest, FinisherTraysComeFromTheFirstInstalledFinisher) {
  ItemSetValue(inst, Item::zdmOutputOptionTypeFin2000, 1);
  for (const auto& [code, tray] : {std::pair{14, 32u}, std::pair{15, 31u}}) {
    std::vector<uint8_t> work = Work({{1, 1}, {6, static_cast<uint8_t>(code)}});
    ASSERT_EQ(ImportCommonDevmodeBlock(inst, work.data()), 1);
    EXPECT_EQ(ValueIn(work, Item::zdmOutputTrayID), tray) << code;
  }
}

// A model whose scale item is a number from 25 to 400.
class CommonBlockScaleTest : public CommonBlockTest {
 protected:
  const char* ModelName() const override { return "numeric_features.zmd"; }
};

// Members 10 and 11 make the codes 0xFFFF, 0x4008, 10, 150 and 0x4003. The first three give no
// percentage this model accepts (10 is below 25), and then the function and the type must stay as
// set too, not just the value.
TEST_F(CommonBlockScaleTest, ScaleThatIsNoPercentageLeavesTheScaleAlone) {
  struct Case {
    uint8_t low, high;
    bool written;
    uint64_t percent;
  } const cases[] = {{0xFF, 0xFF, false, 0}, {0x08, 0x40, false, 0}, {10, 0, false, 0},
                     {150, 0, true, 150},    {0x03, 0x40, true, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.low) << " " << int(c.high));
    std::vector<uint8_t> work = Work({{1, 1}, {10, c.low}, {11, c.high}});
    SetIn(work, Item::zdmFuncSelectScale, 0);
    SetIn(work, Item::zdmScaleType, 0);
    SetIn(work, Item::zdmScaleH, 100);
    ASSERT_EQ(ImportCommonDevmodeBlock(inst, work.data()), 1);
    EXPECT_EQ(ValueIn(work, Item::zdmFuncSelectScale), c.written ? 1u : 0u);
    EXPECT_EQ(ValueIn(work, Item::zdmScaleType), c.written ? 1u : 0u);
    EXPECT_EQ(ValueIn(work, Item::zdmScaleH), c.written ? c.percent : 100u);
  }
}

// Kind 2, duplex and staple are all requested, but a byte 1 other than 1 cancels the whole
// request. The answer is still 1, so it does not tell a caller whether anything was applied.
TEST_F(CommonBlockTest, WithoutTheValidMarkNothingChanges) {
  for (uint8_t mark : {0, 2, 0xFF}) {
    SCOPED_TRACE(int(mark));
    std::vector<uint8_t> work = Work({{0, 2}, {1, mark}, {2, 3}, {5, 4}});
    const std::vector<uint8_t> copy = work;
    const std::vector<uint8_t> buffer = Buffer();
    inst->state->mergeFlags = 0x8;
    EXPECT_EQ(ImportCommonDevmodeBlock(inst, work.data()), 1);
    EXPECT_EQ(work, copy);
    EXPECT_EQ(Buffer(), buffer);
    EXPECT_EQ(inst->state->mergeFlags, 0x8u);
  }
}

// Copies is set to 9 before the copy is taken, so instance and copy both start with it; after the
// reset neither may still hold it.
TEST_F(CommonBlockTest, ResetKindWorksOnTheInstanceItself) {
  ItemSetValue(inst, Item::zdmFuncSelectStaple, 1);
  ItemSetValue(inst, Item::dmCopies, 9);
  std::vector<uint8_t> work = Work({{0, kCommonKindDefaults}, {1, 1}, {5, 4}});
  ASSERT_EQ(ImportCommonDevmodeBlock(inst, work.data()), 1);
  // The defaults are the instance's now, and the working copy is them: the
  // staple byte is not applied.
  EXPECT_EQ(Own(), work);
  EXPECT_EQ(ItemGetValue(inst, Item::dmCopies), ValueIn(work, Item::dmCopies));
  EXPECT_NE(ItemGetValue(inst, Item::dmCopies), 9u);
  EXPECT_EQ(inst->state->mergeFlags & 0x40000000u, 0x40000000u);
}

// The instance has 9 copies and the working copy 5, so a value carried over in either direction
// would show. Kind 3 leaves both as they were, yet 0x40000000 is set, so that flag alone does not
// mean success.
TEST_F(CommonBlockTest, AFailedDeviceQueryAnswersZero) {
  // The sample printer has no bidirectional library: every device query fails.
  ItemSetValue(inst, Item::dmCopies, 9);
  std::vector<uint8_t> work = Work({{0, kCommonKindDevice}, {1, 1}});
  SetIn(work, Item::dmCopies, 5);
  const std::vector<uint8_t> copy = work;
  inst->state->mergeFlags = 0x8;
  EXPECT_EQ(ImportCommonDevmodeBlock(inst, work.data()), 0);
  EXPECT_EQ(work, copy);
  EXPECT_EQ(ItemGetValue(inst, Item::dmCopies), 9u);
  EXPECT_EQ(inst->state->mergeFlags, 0x40000008u);

  // Kind 4 has built the defaults by then: the working copy holds them.
  work = Work({{0, kCommonKindDefaultsAndDevice}, {1, 1}});
  // A failed kind 4 has changed both the copy and the instance in spite of the answer 0; a caller
  // that needs the old values must keep them itself.
  EXPECT_EQ(ImportCommonDevmodeBlock(inst, work.data()), 0);
  EXPECT_EQ(work, Own());
  EXPECT_NE(ItemGetValue(inst, Item::dmCopies), 9u);
}

// A mask bit is the item's place in the list: 19 items use bits 0 to 18, and zdmExtPrintArea has
// bit 18. dmCollate is refused here although a sort code changes it in the import.
TEST_F(CommonBlockTest, SetItemWritesOnlyTheListedItems) {
  const auto list = CommonBlockItemList();
  ASSERT_EQ(list.size(), 19u);
  struct Case {
    uint16_t item;
    uint32_t bit;
  } const cases[] = {{Item::zdmPlyfold, 1u << 0},      {Item::zdmDstResolutionW, 1u << 1},
                     {Item::zdmFuncSelectStaple, 1u << 9}, {Item::zdmScaleH, 1u << 11},
                     {Item::zdmStapleType, 1u << 17},  {Item::zdmExtPrintArea, 1u << 18}};
  for (const Case& c : cases) {
    EXPECT_EQ(CommonBlockSetItem(inst, c.item, 1), c.bit) << c.item;
    EXPECT_EQ(ItemGetValue(inst, c.item), 1u) << c.item;
  }
  const std::vector<uint8_t> before = Buffer();
  for (uint16_t item : {Item::dmDefaultSource, Item::dmCollate, Item::zdmMediaType}) {
    EXPECT_EQ(CommonBlockSetItem(inst, item, 3), 0u) << item;
  }
  EXPECT_EQ(Buffer(), before);
}

}  // namespace
