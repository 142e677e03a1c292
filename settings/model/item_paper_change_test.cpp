// The zoom and slot steps that follow a paper change, and the display-unit
// ranges of custom-size controls.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "settings/model/compile_context.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_store.h"
#include "settings/model/store_fixture_test.h"

namespace {

// The instance of StoreTest has no model image, so for the standard papers
// used here no geometry can be derived: the geometry items the tests set
// stay as they are, and only the zoom that follows from them is computed.
class PaperChangeTest : public StoreTest {
 protected:
  void SetGeometry(int32_t srcLength, int32_t srcWidth, int32_t dstLength, int32_t dstWidth) {
    ItemSetValue(&inst_, 40, static_cast<uint32_t>(srcLength));
    ItemSetValue(&inst_, 41, static_cast<uint32_t>(srcWidth));
    ItemSetValue(&inst_, 47, static_cast<uint32_t>(dstLength));
    ItemSetValue(&inst_, 48, static_cast<uint32_t>(dstWidth));
  }
  void SetPaper(int32_t paper, int32_t output, int scaling, int scaleType) {
    ItemSetValue(&inst_, 8, static_cast<uint32_t>(paper));
    ItemSetValue(&inst_, 46, static_cast<uint32_t>(output));
    ItemSetValue(&inst_, 55, static_cast<uint32_t>(scaling));
    ItemSetValue(&inst_, 87, static_cast<uint32_t>(scaleType));
  }
};

TEST_F(PaperChangeTest, ZoomFollowsTheOutputPaper) {
  constexpr uint64_t kKept = 77;  // zoom before the change
  struct Case {
    const char* what;
    int32_t output;
    int scaling;
    int scaleType;
    uint64_t want;
  } cases[] = {
      {"automatic output", 1025, 0, 0, 50},
      {"last automatic output", 1028, 0, 1, 50},
      {"scaling to the output paper", 9, 1, 2, 50},
      {"output as the paper, scaling to it", 1024, 1, 2, 50},
      {"output as the paper, no scaling", 1024, 0, 0, 100},
      {"output as the paper, other scaling", 1024, 1, 1, kKept},
      {"fixed output, no scaling", 9, 0, 0, kKept},
      {"fixed output, other scaling", 9, 1, 0, kKept},
  };
  for (const Case& c : cases) {
    SetPaper(9, c.output, c.scaling, c.scaleType);
    // Width ratio 500/1000 = 50 %, length ratio 1500/2000 = 75 %.
    SetGeometry(2000, 1000, 1500, 500);
    ItemSetValue(&inst_, 87, 0);  // 89 alone, without the mirror into 90
    ItemSetValue(&inst_, 89, kKept);
    ItemSetValue(&inst_, 90, kKept);
    ItemSetValue(&inst_, 87, static_cast<uint32_t>(c.scaleType));
    ItemAfterPaperChange(&inst_, 1);
    EXPECT_EQ(ItemGetValue(&inst_, 89), c.want) << c.what;
    EXPECT_EQ(ItemGetValue(&inst_, 90), c.want) << c.what;
  }
}

TEST_F(PaperChangeTest, TheSmallerRatioWinsEitherWay) {
  SetPaper(9, 1025, 0, 0);
  SetGeometry(2000, 1000, 600, 900);  // width 90 %, length 30 %
  ItemAfterPaperChange(&inst_, 1);
  EXPECT_EQ(ItemGetValue(&inst_, 89), 30u);
  EXPECT_EQ(ItemGetValue(&inst_, 90), 30u);
}

TEST_F(PaperChangeTest, ZeroSourceGivesTheDivisionFailureValue) {
  // A source side of 0 makes its ratio -1, which is the smaller one; the
  // 16-bit zoom items keep its low bits.
  SetPaper(9, 1025, 0, 0);
  SetGeometry(2000, 0, 1500, 500);
  ItemAfterPaperChange(&inst_, 1);
  EXPECT_EQ(ItemGetValue(&inst_, 89), 0xFFFFu);
  EXPECT_EQ(ItemGetValue(&inst_, 90), 0xFFFFu);
}

TEST_F(PaperChangeTest, OnlyKindOneTouchesTheZoom) {
  SetPaper(9, 1025, 0, 0);
  SetGeometry(2000, 1000, 1500, 500);
  ItemSetValue(&inst_, 89, 77);
  ItemSetValue(&inst_, 90, 77);
  const std::vector<uint8_t> before = buffer_;
  for (int kind : {0, 2, 3, 4, 5}) {
    ItemAfterPaperChange(&inst_, kind);
    EXPECT_EQ(buffer_, before) << "kind " << kind;
  }
}

TEST_F(PaperChangeTest, InstanceWithoutBufferIsLeftAlone) {
  inst_.buffer = nullptr;
  ItemAfterPaperChange(&inst_, 1);
  ItemAfterPaperChange(nullptr, 1);
  inst_.buffer = buffer_.data();
  EXPECT_EQ(state_->dirty, 0u);
}

// A control bound to a Numeric feature with the given dot range, of no
// custom-size dialog, so that the custom paper module has no range for it.
struct NumericControl {
  NumericValueRecord record{};
  FeatureNode node{};
  ControlDescriptor control{};
  NumericControl(int32_t minimum, int32_t maximum, uint16_t type = kUiNumeric) {
    record.minimum = minimum;
    record.maximum = maximum;
    node.type = type;
    node.options = &record;
    control.node = reinterpret_cast<const uint8_t*>(&node);
  }
};

TEST_F(StoreTest, ControlRangeIsTheNumericRecordRoundedInward) {
  struct Case {
    int32_t minimum, maximum;
    uint32_t unit;  // item 171
    int32_t wantMin, wantMax;
  } cases[] = {
      {3306, 14030, 0, 700, 2970},  {3306, 14030, 1, 276, 1169},
      {6992, 20408, 0, 1480, 4320}, {6992, 20408, 1, 583, 1700},
      {-50, 1200, 0, 0, 254},       {0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    ItemSetValue(&inst_, 171, c.unit);
    NumericControl numeric(c.minimum, c.maximum);
    int32_t low = -1, high = -1;
    ASSERT_EQ(ItemControlRangeLimits(&inst_, &numeric.control, &low, &high), 1) << c.minimum;
    EXPECT_EQ(low, c.wantMin) << c.minimum << ".." << c.maximum << " unit " << c.unit;
    EXPECT_EQ(high, c.wantMax) << c.minimum << ".." << c.maximum << " unit " << c.unit;
  }
}

TEST_F(StoreTest, ControlRangeOfTypeBitsStillNumeric) {
  NumericControl numeric(3306, 14030, static_cast<uint16_t>(kUiNumeric | 0x1000));
  int32_t low = 0, high = 0;
  EXPECT_EQ(ItemControlRangeLimits(&inst_, &numeric.control, &low, &high), 1);
  EXPECT_EQ(low, 700);
  EXPECT_EQ(high, 2970);
}

TEST_F(StoreTest, ControlWithoutNumericRecordHasNoRange) {
  NumericControl boolean(10, 20, 4);
  NumericControl unbound(10, 20);
  unbound.control.node = nullptr;
  NumericControl empty(10, 20);
  empty.node.options = nullptr;
  for (ControlDescriptor* control : {&boolean.control, &unbound.control, &empty.control}) {
    int32_t low = -7, high = -7;
    EXPECT_EQ(ItemControlRangeLimits(&inst_, control, &low, &high), 0);
    EXPECT_EQ(low, -7);
    EXPECT_EQ(high, -7);
  }
  EXPECT_EQ(ItemControlRangeLimits(&inst_, nullptr, nullptr, nullptr), 0);
}

}  // namespace
