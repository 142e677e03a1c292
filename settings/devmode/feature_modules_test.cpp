/*
 * Checks the table of built-in modules, the handlers and queries declared beside it, and the list
 * operations. The table, handler and gate tests run without an instance. The fixture tests work on
 * the instance and state of StoreTest: they compare the instance's module rows with the shared
 * ones, send item events to the chapters row, set items before asking for judgement answers, and
 * attach a caller state for the list operations.
 */
#include "settings/devmode/feature_modules.h"

#include <vector>

#include <gtest/gtest.h>

#include "settings/instance/instance_create.h"
#include "settings/model/item_names.h"
#include "settings/model/module_codes.h"
#include "settings/model/store_fixture_test.h"

namespace {

TEST(FeatureModuleTable, TenRowsWithTheChaptersState) {
  int count = 0;
  const UcfModule* rows = UcfGetModuleTable(&count);
  ASSERT_EQ(count, 10);
  // Row 4 is the one row that declares state. The shared rows carry only its size, so their state
  // pointers must be null.
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(rows[i].stateSize, i == 4 ? 8u : 0u) << i;
    EXPECT_EQ(rows[i].state, nullptr);
    EXPECT_NE(rows[i].ControlHandler, nullptr);
  }
}

// An instance's module table is a copy of the DLL's rows, with state blocks
// of its own.
TEST_F(StoreTest, InstanceModulesCopyTheDllTable) {
  int count = 0;
  const UcfModule* rows = UcfGetModuleTable(&count);
  ASSERT_EQ(UcfInitModules(&inst_), 1);
  const UcfModuleTable* table = state_->modules;
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count, static_cast<uint32_t>(count));
  // The handlers must be the same functions as in the shared rows, while a state block exists
  // exactly where a size is declared, so only in row 4.
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(table->rows[i].CommandHandler, rows[i].CommandHandler) << i;
    EXPECT_EQ(table->rows[i].ControlHandler, rows[i].ControlHandler) << i;
    EXPECT_EQ(table->rows[i].EventHandler, rows[i].EventHandler) << i;
    EXPECT_EQ(table->rows[i].state != nullptr, rows[i].stateSize != 0) << i;
  }
  UcfTermModules(&inst_);
  EXPECT_EQ(state_->modules, nullptr);
}

TEST(FeatureModuleTable, DoNothingHandlersOfTheirRows) {
  int count = 0;
  const UcfModule* rows = UcfGetModuleTable(&count);
  for (int row : {0, 5, 6, 7}) EXPECT_EQ(rows[row].CommandHandler, &UcfNoCommand) << row;
  for (int row : {5, 7}) EXPECT_EQ(rows[row].EventHandler, &UcfNoEvent2) << row;
  EXPECT_EQ(UcfNoCommand(nullptr, kUcfCommandSeparationCycle, nullptr), 0);
  // The 7 must survive the call, which shows that the handler leaves its payload alone.
  int data = 7;
  EXPECT_EQ(UcfNoEvent2(nullptr, kUcfEventStart, &data, nullptr), 0);
  EXPECT_EQ(data, 7);
}

TEST(FeatureModuleTable, FeatureGate) {
  EXPECT_EQ(UcfIsFeatureEnabled(nullptr, 0, 0), 1);
  EXPECT_EQ(UcfIsFeatureEnabled(nullptr, 5, 0), 1);
  EXPECT_EQ(UcfIsFeatureEnabled(nullptr, 6, 0), 0);
}

TEST(FeatureModuleTable, MaskedItems) {
  EXPECT_EQ(UcfIsMaskedItem(Item::zdmCopyProtectChar), 1);
  EXPECT_EQ(UcfIsMaskedItem(Item::wdmAuthenticationUserName), 1);
  EXPECT_EQ(UcfIsMaskedItem(Item::zdmCopyProtectFontName), 0);
}

class FeatureModuleTest : public StoreTest {};

TEST_F(FeatureModuleTest, ChaptersRowClaimsOnlyItsItems) {
  int count = 0;
  const UcfModule* rows = UcfGetModuleTable(&count);
  struct Case {
    uint32_t event;
    uint32_t id;
    uint64_t skip;
  };
  // The ids sit on both sides of the range 996 to 1009, for the load event 4 and the save event 5.
  // For an id outside it, such as 995 or 207, the handler answers 1 and sets skip to 1; inside it
  // both are 0.
  const Case cases[] = {{4, 995, 1}, {4, 996, 0}, {4, 1009, 0}, {5, 1010, 1}, {5, 1000, 0}, {5, 207, 1}};
  for (const Case& c : cases) {
    UcfItemEventData data{2, reinterpret_cast<uintptr_t>(Item(c.id)), 0};
    // A chapter item is left to the rows after this one.
    EXPECT_EQ(rows[4].EventHandler(&inst_, c.event, &data, nullptr), c.skip == 1 ? 1 : 0) << c.id;
    EXPECT_EQ(data.skip, c.skip) << c.id;
  }
  UcfClassEventData end{3, 2};
  EXPECT_EQ(rows[4].EventHandler(&inst_, 18, &end, nullptr), 0);
  EXPECT_EQ(rows[4].EventHandler(&inst_, 23, &end, nullptr), 0);
}

TEST_F(FeatureModuleTest, JudgeHooks) {
  struct Case {
    int16_t copies;
    int16_t cycle;
    uint32_t expected;
  };
  // The expected answer is copies below cycle, compared as signed numbers: 3 and 4 give 1, 3 and 3
  // give 0, and -1 against 0 gives 1, where an unsigned 65535 would give 0.
  const Case cases[] = {{3, 3, 0}, {3, 4, 1}, {-1, 0, 1}, {5, -2, 0}};
  for (const Case& c : cases) {
    ItemSetValue(&inst_, Item::dmCopies, static_cast<uint64_t>(static_cast<int64_t>(c.copies)));
    ItemSetValue(&inst_, Item::zdmSeparationSheetCycle, static_cast<uint64_t>(static_cast<int64_t>(c.cycle)));
    EXPECT_EQ(UcfEvaluateJudgeHook(&inst_, Item::wdmJudgeHookUcf90), c.expected) << c.copies << " " << c.cycle;
  }
  EXPECT_EQ(UcfEvaluateJudgeHook(&inst_, Item::wdmJudgeHookUcf23), 0u);
  EXPECT_EQ(UcfEvaluateJudgeHook(&inst_, Item::wdmJudgeHookUcf91), 0u);
  EXPECT_EQ(UcfEvaluateJudgeHook(&inst_, Item::wdmJudgeHookUcf00), 0u);
}

TEST_F(FeatureModuleTest, ListOperationsRefuseWhatTheyLack) {
  UcfListArgs args{};
  EXPECT_EQ(UcfListOperation(&inst_, 7, &args), 0);
  EXPECT_EQ(UcfListOperation(&inst_, -1, &args), 0);
  EXPECT_EQ(UcfListOperation(&inst_, 0, nullptr), 0);
  // Operation 3 stores the index in the caller state, so the same call is refused until a state is
  // attached and then leaves 2 there.
  args.a[0] = 2;
  EXPECT_EQ(UcfListOperation(&inst_, 3, &args), 0);  // no caller state attached
  int32_t callerState[6] = {};  // a settings-API handle state: chapter index at byte 20
  state_->callerState = callerState;
  EXPECT_EQ(UcfListOperation(&inst_, 3, &args), 1);
  EXPECT_EQ(callerState[5], 2);
  UcfListCompareArgs compare{nullptr, &args, 0};
  EXPECT_EQ(UcfListOperation(&inst_, 6, &compare), 1);
  EXPECT_EQ(compare.differ, 1);
  // Operation 4 writes its answer into the argument record: the 9 put in beforehand must come out
  // as 0.
  args.a[0] = 9;
  EXPECT_EQ(UcfListOperation(&inst_, 4, &args), 1);
  EXPECT_EQ(args.a[0], 0);
}

}  // namespace
