// The judgement items 1260 to 1419 as the condition evaluator reads them:
// the feature modules answer, whatever the items' own bytes hold.
#include <vector>

#include "settings/devmode/feature_modules.h"
#include "settings/model/condition_eval.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"

namespace {

class JudgeHookEvalTest : public ImageInstanceTest {
 protected:
  // The value of a program that pushes the item and ends.
  int32_t ItemValue(uint16_t id) {
    std::vector<ConditionStep> program = {{kStepItem, id}, {kStepOperator, 10}};
    return CondEvaluate(program.data(), &inst_);
  }
};

TEST_F(JudgeHookEvalTest, ConditionsAskTheModulesForTheJudgementItems) {
  struct Case {
    int16_t copies;
    int16_t cycle;
    int32_t hook1404;
  };
  const Case cases[] = {{3, 3, 0}, {3, 4, 1}, {1, 0, 0}, {-2, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.copies) + " " + std::to_string(c.cycle));
    ItemSetValue(&inst_, Item::dmCopies, static_cast<uint64_t>(static_cast<int64_t>(c.copies)));
    ItemSetValue(&inst_, Item::zdmSeparationSheetCycle, static_cast<uint64_t>(static_cast<int64_t>(c.cycle)));
    // The item's own bytes say otherwise; the evaluator must not read them.
    ItemSetValue(&inst_, Item::wdmJudgeHookUcf90, c.hook1404 == 1 ? 0 : 1);
    EXPECT_EQ(ItemValue(1404), c.hook1404);
    // The same judgement in a comparison.
    std::vector<ConditionStep> program = {{kStepItem, 1404}, {kStepConstant, 1}, {kStepOperator, 1},
                                          {kStepOperator, 10}};
    EXPECT_EQ(CondEvaluate(program.data(), &inst_), c.hook1404);
  }
  // Items without an answer are 0 whatever they hold.
  for (uint16_t id : {1260, 1295, 1307, 1405, 1419}) {
    ItemSetValue(&inst_, id, 1);
    EXPECT_EQ(ItemValue(id), 0) << id;
    EXPECT_EQ(UcfEvaluateJudgeHook(&inst_, id), 0u) << id;
  }
}

}  // namespace
