#include "settings/model/api_services.h"

#include <gtest/gtest.h>

#include "settings/model/item_names.h"
#include "settings/model/model_tables.h"
#include "settings/model/store_fixture_test.h"

namespace {

const int32_t kCollate[] = {0, 1};
const int32_t kModes[] = {3, 5, 9};
int AllowAllButFive(SettingsInstance*, uint16_t, int32_t value) { return value != 5; }

class ApiServicesTest : public StoreTest {
 protected:
  void TearDown() override { ApiInstallCommandTable(nullptr); }
  ApiCommandRow rows_[3] = {{119, 1, kCollate, 2}, {200, 1, kModes, 3}, {201, 0, kModes, 3}};
  ApiCommandPair pairs_[1] = {{200, 55, 87}};
  ApiCommandTable table_{rows_, 3, pairs_, 1, &AllowAllButFive};
};

TEST(ApiServices, SwitchAndResolutions) {
  EXPECT_EQ(ApiBuildSwitchApi(), 1);
  EXPECT_EQ(CapsFindResolutionIdByDpi(600), 3);
  EXPECT_EQ(CapsNextResolutionIdByDpi(600, 3), 17);
  EXPECT_EQ(CapsNextResolutionIdByDpi(600, 20), 0);
  EXPECT_EQ(CapsFindResolution(0), nullptr);
}

// This system's command table has no row for command 119: collate is never
// offered through it.
TEST_F(StoreTest, CollateWithoutACommandRowIsNotAllowed) {
  uint32_t count = 7;
  EXPECT_EQ(ExcListCommandValues(&inst_, 119, 0, nullptr, &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ItemIsCollateAllowed(&inst_), 0);
}

TEST_F(ApiServicesTest, ProtocolOfCountsAndCapacity) {
  ApiInstallCommandTable(&table_);
  uint32_t count = 0;
  int32_t values[4] = {};
  EXPECT_EQ(ExcListCommandValues(&inst_, 200, 0, nullptr, &count), 1);
  EXPECT_EQ(count, 2u);  // 5 is refused by the constraints
  EXPECT_EQ(ExcListCommandValues(&inst_, 200, 1, values, &count), 1);
  EXPECT_EQ(ExcListCommandValues(&inst_, 200, 2, values, &count), 0);
  EXPECT_EQ(values[0], 3);
  EXPECT_EQ(values[1], 9);
  EXPECT_EQ(ExcListCommandValues(&inst_, 201, 4, values, &count), 0);  // not readable
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ExcListCommandValues(&inst_, 999, 4, values, &count), 0);
  MemFailAllocation(1);
  EXPECT_EQ(ExcListCommandValues(&inst_, 200, 4, values, &count), -1);
  MemFailAllocation(0);
}

TEST_F(ApiServicesTest, PairedCommandAnswersTheSecondItem) {
  ApiInstallCommandTable(&table_);
  ItemSetValue(&inst_, Item::zdmFuncSelectScale, 1);
  ItemSetValue(&inst_, Item::zdmScaleType, 5);  // the constraint check is not asked
  uint32_t count = 0;
  int32_t values[4] = {};
  EXPECT_EQ(ExcListCommandValues(&inst_, 200, 4, values, &count), 0);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(values[0], 5);
  ItemSetValue(&inst_, Item::zdmScaleType, 4);  // no such option
  EXPECT_EQ(ExcListCommandValues(&inst_, 200, 4, values, &count), 0);
  EXPECT_EQ(count, 0u);
}

TEST_F(ApiServicesTest, CollateFollowsTheAllowedValues) {
  ApiInstallCommandTable(&table_);
  EXPECT_EQ(ItemIsCollateAllowed(&inst_), 1);  // 0 and 1
  rows_[0].options = kCollate + 1;
  rows_[0].optionCount = 1;
  EXPECT_EQ(ItemIsCollateAllowed(&inst_), 1);  // only 1
  rows_[0].options = kCollate;
  EXPECT_EQ(ItemIsCollateAllowed(&inst_), 0);  // only 0
}

}  // namespace
