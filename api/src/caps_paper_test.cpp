// The paper, tray and media capabilities through ZELTDrvGetCaps on the
// capability fixture model: trays 1 and 2, A3 hidden by hidden function 0,
// a marker sheet switch and marker paper types.
#include "api/src/caps_paper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "api/src/caps_fixture_test.h"
#include "api/src/caps_lists.h"
#include "settings/model/item_names.h"

namespace {

using CapsPaper = CapsSessionTest;
using U32s = std::vector<uint32_t>;
using Texts = std::vector<std::string>;

constexpr uint16_t kHiddenSwitch = 349;  // KVD_HiddenFunc00, the fixture's hiding judge

TEST_F(CapsPaper, OutputTraysLeadWithZeroAndASingleTrayIsOnlyTheZero) {
  const std::string none = "Not available";
  struct Case {
    uint64_t twoStep, mailbox;
    U32s trays;
    Texts names;  // the model's output bins are 2 and "Upper bin" 13
  };
  const Case cases[] = {
      {1, 0, {0, 128, 129}, {none, none, none}},
      {0, 0, {0}, {none}},  // only "INNER" (13) is allowed
      {0, 1, {0, 13, 15, 16, 17, 18}, {none, "Upper bin", none, none, none, none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.twoStep << " " << c.mailbox);
    Set(Item::zdmOutputOption2Type2Step, c.twoStep);
    Set(Item::zdmOutputOptionTypeMailbox2, c.mailbox);
    EXPECT_EQ(Values(6), c.trays);
    EXPECT_EQ(Names(7, 64), c.names);
  }
}

TEST_F(CapsPaper, InputBinsAreTheCommandsValuesNamedByTheModel) {
  Set(Item::zdmSourceOptionTypeLCT1, 0);
  EXPECT_EQ(Values(2), (U32s{7, 1, 3, 4}));
  EXPECT_EQ(Names(3, 24), (Texts{"Not available", "Tray 1", "Tray 2", "Not available"}));
  // The large-capacity tray joins the list when it is installed.
  Set(Item::zdmSourceOptionTypeLCT1, 1);
  EXPECT_EQ(Values(2), (U32s{7, 1, 3, 4, 11}));
  Set(Item::zdmSourceOptionTypeLCT1, 0);

  struct Case {
    uint64_t trayLock, lockedTray;
    U32s bins;
    int32_t marker;
  };
  const Case cases[] = {
      {0, 0, {7, 1, 3, 4}, 1},
      {1, 1, {1}, 0},  // the tray lock pins tray 1
      {1, 3, {3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.trayLock << " " << c.lockedTray);
    Set(Item::zdmLock000InfoBitTray, c.trayLock);
    Set(Item::wdmLock001Info, c.lockedTray);
    EXPECT_EQ(Values(2), c.bins);
    EXPECT_EQ(Caps(23), c.marker);
  }
}

TEST_F(CapsPaper, MediaNamesInShortAndLongSlots) {
  EXPECT_EQ(Values(4), (U32s{1}));
  EXPECT_EQ(Names(5, 64), (Texts{"Plain paper"}));
  EXPECT_EQ(Names(127, 260), (Texts{"Plain paper"}));
}

TEST_F(CapsPaper, AHiddenPaperLeavesTheModelListsButNotTheCommandList) {
  const U32s shown = Values(10);
  const size_t names = Names(11, 64).size();
  const size_t sizes = List<int32_t>(12, 2).size();
  ASSERT_EQ(names, shown.size());
  ASSERT_EQ(sizes, 2 * shown.size());
  ASSERT_NE(std::find(shown.begin(), shown.end(), 8u), shown.end());

  Set(kHiddenSwitch, 1);
  const U32s papers = Values(10);
  EXPECT_EQ(papers.size(), shown.size() - 1);
  EXPECT_EQ(std::find(papers.begin(), papers.end(), 8u), papers.end());
  EXPECT_EQ(Names(11, 64).size(), papers.size());
  EXPECT_EQ(List<int32_t>(12, 2).size(), 2 * papers.size());
  const U32s output = Values(15);
  EXPECT_NE(std::find(output.begin(), output.end(), 8u), output.end());
  const Texts outputNames = Names(16, 64);
  ASSERT_EQ(outputNames.size(), output.size());
  EXPECT_EQ(outputNames[std::find(output.begin(), output.end(), 8u) - output.begin()], "A3");
}

// A model without output papers (the sample model) has a name for none of
// the command's values: the count is the command's and the fill delivers it,
// every value "not available".
TEST_F(CapsPaper, OutputPaperNamesWithoutTheModelListAreNotAvailable) {
  AddSecondPrinter("sample.zmd");
  SetApiKey(SecondFolder(), u"ZELTAPIVer", u"16");
  const uint32_t second = ZELTDrvEnable(kSecondPrinter);
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(Init(16));
  const int32_t n = ZELTDrvGetCaps(second, 16, nullptr);
  ASSERT_GT(n, 0);
  EXPECT_EQ(n, ZELTDrvGetCaps(second, 15, nullptr));
  std::vector<char> block(static_cast<size_t>(n) * 64, '#');
  EXPECT_EQ(ZELTDrvGetCaps(second, 16, block.data()), n);
  for (int32_t i = 0; i < n; ++i) EXPECT_STREQ(block.data() + 64 * i, "Not available") << i;
  ZELTDrvDisable(second);
}

TEST_F(CapsPaper, MarkerPaperTypesEndWithZero) {
  ASSERT_EQ(Caps(23), 1);
  EXPECT_EQ(Values(56), (U32s{1, 2, 0}));
  // Hidden: the fixed list of one sheet.
  Set(kHiddenSwitch, 1);
  EXPECT_EQ(Values(56), (U32s{1, 0}));
}

TEST_F(CapsPaper, WithoutTheMarkerSwitchThereAreNoMarkerSheets) {
  AddSecondPrinter("sample.zmd");
  const uint32_t second = ZELTDrvEnable(kSecondPrinter);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(ZELTDrvGetCaps(second, 23, nullptr), 0);
  EXPECT_EQ(ZELTDrvGetCaps(second, 56, nullptr), 0);
  ZELTDrvDisable(second);
}

TEST_F(CapsPaper, FlagsNumbersAndExtents) {
  EXPECT_EQ(Caps(1), 1);
  EXPECT_EQ(Caps(24), 1);
  EXPECT_EQ(Caps(9), 1);
  EXPECT_EQ(Caps(17), 999);
  int16_t point[2] = {};
  const int32_t largest = Caps(13, point);
  EXPECT_EQ(largest, (point[1] << 16) | static_cast<uint16_t>(point[0]));
  EXPECT_EQ(Caps(13), largest);
  int32_t pair[2] = {};
  EXPECT_EQ(Caps(124, pair), 1);
  EXPECT_EQ(pair[0], point[0]);
  EXPECT_EQ(pair[1], point[1]);
  EXPECT_EQ(Caps(125, pair), 1);
  const int32_t smallest = Caps(14, point);
  EXPECT_EQ(pair[0], point[0]);
  EXPECT_EQ(pair[1], point[1]);
  EXPECT_EQ(smallest, (point[1] << 16) | static_cast<uint16_t>(point[0]));
  // Id 95 exists from level 13, where it answers 1.
  struct Case {
    int32_t level, answer;
  };
  for (const Case& c : {Case{16, 1}, Case{13, 1}, Case{12, 0}}) {
    ASSERT_TRUE(Init(c.level));
    EXPECT_EQ(Caps(95), c.answer) << c.level;
  }
}

// An internal caller's block that is too small gets -1 and keeps its guard.
TEST_F(CapsPaper, InternalBlocksAreNeverOverrun) {
  struct Case {
    int32_t id;
    size_t elementBytes;
  };
  const Case cases[] = {{2, 4}, {3, 24}, {6, 4}, {10, 4}, {11, 64}, {12, 8}, {15, 4}, {56, 4}, {13, 4}, {124, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Set(Item::zdmOutputOption2Type2Step, 1);
    const int32_t n = Caps(c.id);
    ASSERT_GT(n, 0);
    const size_t count = c.id == 13 || c.id == 124 ? 1 : static_cast<size_t>(n);
    std::vector<uint8_t> block(count * c.elementBytes, 0xA5);
    EXPECT_EQ(ApiCallCapsGetter(session_, c.id, block.data(), block.size() - 1), -1);
    for (uint8_t b : block) ASSERT_EQ(b, 0xA5);
    EXPECT_EQ(ApiCallCapsGetter(session_, c.id, block.data(), block.size()), n);
  }
}

}  // namespace
