/*
 * Checks the build switch, the resolution lookups by dpi and the collation answer, the last
 * against both the compiled command table and a small installed one whose option list is narrowed
 * between checks.
 */
#include "settings/model/api_services.h"

#include <gtest/gtest.h>

#include "settings/model/item_names.h"
#include "settings/model/model_tables.h"
#include "settings/model/store_fixture_test.h"

namespace {

TEST(ApiServices, SwitchAndResolutions) {
  EXPECT_EQ(ApiBuildSwitchApi(), 1);
  // 600 dpi has more than one id: the search gives 3, going on from 3 gives 17, and after 20 there
  // is none left, which reads as 0.
  EXPECT_EQ(CapsFindResolutionIdByDpi(600), 3);
  EXPECT_EQ(CapsNextResolutionIdByDpi(600, 3), 17);
  EXPECT_EQ(CapsNextResolutionIdByDpi(600, 20), 0);
  EXPECT_EQ(CapsFindResolution(0), nullptr);
}

// This system's command table has no row for command 119: collate is never
// offered through it.
TEST_F(StoreTest, CollateWithoutACommandRowIsNotAllowed) {
  int32_t count = 7;
  EXPECT_EQ(ExcListCommandValues(&inst_, Item::zdmSortType, 0, nullptr, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ItemIsCollateAllowed(&inst_), 0);
}

// A table with a sort command whose values a test narrows.
class CollateTableTest : public StoreTest {
 protected:
  // The installed pointer outlives the test, so it is cleared before the fixture that owns the
  // table goes away.
  void TearDown() override { ExcInstallCommandTable(nullptr); }
  void Install(int32_t first, int32_t count) {
    list_ = OptionList{count, rows_ + first};
    ExcInstallCommandTable(&table_);
  }
  ConditionTerm ifFive_[1] = {{0, Item::zdmScaleType, 5}};
  OptionRow rows_[3] = {{0, 0, "OFF", {}, {}}, {0, 1, "ON", {}, {}}, {0, 2, "TWO", {}, {ifFive_, 1}}};
  OptionList list_{};
  CommandRow row_[1] = {{Item::zdmSortType, 0, kCommandTable, kLookupJob, kOptionPickOne, "SORT", &list_, nullptr}};
  CommandTable table_{1, row_};
};

TEST_F(CollateTableTest, CollateFollowsTheAllowedValues) {
  struct Case {
    int32_t first, count;
    int expected;
  } cases[] = {{0, 2, 1}, {1, 1, 1}, {0, 1, 0}, {2, 1, 0}};
  // OFF with ON gives 1, ON alone 1, OFF alone 0; TWO alone is held back by its condition, which
  // leaves no value.
  for (const Case& c : cases) {
    Install(c.first, c.count);
    EXPECT_EQ(ItemIsCollateAllowed(&inst_), c.expected) << c.first << " " << c.count;
  }
  ItemSetValue(&inst_, Item::zdmScaleType, 5);  // now "TWO" holds
  Install(2, 1);
  EXPECT_EQ(ItemIsCollateAllowed(&inst_), 1);
}

}  // namespace
