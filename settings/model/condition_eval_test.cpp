// Condition programs and the rule queries over the sample model.
#include "settings/model/condition_eval.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text.h"
#include "settings/model/constant_table.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_query.h"

namespace {

// Checks the evaluator with handwritten step programs, then the rule queries with the sample
// model. Run hands a list of {kind, value} steps to CondEvaluate on the fixture's instance, whose
// settings the tests change beforehand. Code and Kw turn names into numbers and dereference the
// lookup result directly, so a name has to exist in its table. Several tests set the stack top to
// a chosen number first, to see that it comes back unchanged.
uint16_t Code(const char* name) { return ConstantFindByName(name)->code; }
uint16_t Kw(const char* name) { return static_cast<uint16_t>(KeywordFindByName(name)->keywordId); }

class CondTest : public ImageInstanceTest {
 protected:
  // The evaluator gets no length, so a program needs {3, 10} as a step that is reached, unless an
  // earlier step already fails.
  int32_t Run(std::vector<ConditionStep> program) { return CondEvaluate(program.data(), &inst_); }
  int32_t Top() const { return state_->condStackTop; }
  // The item id is read from the feature record of the model image, so the test that uses this
  // loads the sample first.
  uint16_t ItemOf(const char* keyword) {
    return ImageRef(ModelFindFeatureByKeyword(Kw(keyword), &inst_)).U16(ImgFeature::kItemId);
  }
};

TEST_F(CondTest, StepsAndOperators) {
  ItemSetValue(&inst_, Item::dmOrientation, 2);  // dmOrientation landscape, option code 2027
  struct Case {
    std::vector<ConditionStep> program;
    int32_t value;
  } const cases[] = {
      {{{1, 7}, {2, 2027}, {3, 1}, {3, 10}}, 1},
      {{{1, 7}, {2, 2}, {3, 1}, {3, 10}}, 0},
      {{{2, 5}, {2, 3}, {3, 6}, {3, 10}}, 1},
      {{{2, 3}, {2, 5}, {3, 9}, {3, 10}}, 1},
      {{{2, 3}, {2, 5}, {3, 8}, {3, 10}}, 0},
      {{{2, 3}, {2, 5}, {3, 7}, {3, 10}}, 1},
      {{{2, 4}, {2, 4}, {3, 2}, {3, 10}}, 0},
      {{{2, 0}, {2, 1}, {3, 3}, {3, 10}}, 0},
      {{{2, 0}, {2, 1}, {3, 4}, {3, 10}}, 1},
      {{{2, 0}, {3, 5}, {3, 10}}, 1},
      {{{2, 65535}, {3, 10}}, 65535},                // constants are zero-extended
      {{{1, 7}, {1, 7}, {3, 1}, {3, 10}}, 1},       // the repeated item reuses its value
      {{{9, 1}, {2, 4}, {3, 77}, {3, 10}}, 4},      // unknown kinds and operators are skipped
      {{{1, 10435}, {2, 1}, {3, 10}}, 0},           // no such item
      {{{3, 1}, {3, 10}}, 0},                       // underflow
      {{{3, 10}}, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    // A top of 5 acts as the values of an outer evaluation. The underflow programs have to fail
    // here, although slots 0 to 4 lie below.
    state_->condStackTop = 5;
    EXPECT_EQ(Run(c.program), c.value);
    EXPECT_EQ(Top(), 5);
  }
  EXPECT_EQ(CondEvaluate(nullptr, &inst_), 0);
}

TEST_F(CondTest, ComparisonsAreUnsigned) {
  // Item 11 (dmScale, signed 16-bit) holding -1 reads as 0xFFFFFFFF.
  ItemSetValue(&inst_, Item::dmScale, static_cast<uint64_t>(-1));
  // With signed comparison this answer and the next would be swapped, since -1 is less than 3.
  EXPECT_EQ(Run({{1, 11}, {2, 3}, {3, 6}, {3, 10}}), 1);
  EXPECT_EQ(Run({{1, 11}, {2, 3}, {3, 7}, {3, 10}}), 0);
}

TEST_F(CondTest, TextItemsPushTheirLength) {
  SettingItem* text = nullptr;
  // Takes the first wide text item with a length of at least 16. Ids from 723 on are left out
  // because the evaluator may compute such items instead of reading their text.
  for (uint32_t i = 0; i < inst_.itemCount && text == nullptr; ++i) {
    if (ItemType(&inst_.items[i]) == kItemTypeWideText && ItemLength(&inst_.items[i]) >= 16 &&
        inst_.items[i].id < kCondFinishingFirst) {
      text = &inst_.items[i];
    }
  }
  ASSERT_NE(text, nullptr);
  const auto id = static_cast<uint16_t>(text->id);
  ASSERT_NE(ItemSetString(&inst_, text, u"abc"), nullptr);
  // The answer is the length of "abc", not the item's own length of 16 or more.
  EXPECT_EQ(Run({{1, id}, {3, 10}}), 3);
  ItemSetString(&inst_, text, u"");
  EXPECT_EQ(Run({{1, id}, {3, 10}}), 0);
}

TEST_F(CondTest, StackLimitsMakeTheAnswerZero) {
  // 300 constants are more than the 256 slots: the 257th push fails, which ends the program with 0
  // before its end step.
  std::vector<ConditionStep> deep(300, ConditionStep{kStepConstant, 1});
  deep.push_back({kStepOperator, kOpEnd});
  state_->condStackTop = 0;
  EXPECT_EQ(Run(deep), 0);
  EXPECT_EQ(Top(), 0);
  state_->condStackTop = kInstCondStackSlots - 1;  // nested evaluations near the top
  // One slot is free, so the first constant fits and the second is refused. The top still has to
  // return to where it was.
  EXPECT_EQ(Run({{2, 1}, {2, 1}, {3, 1}, {3, 10}}), 0);
  EXPECT_EQ(Top(), kInstCondStackSlots - 1);
  state_->condStack = nullptr;
  // The program would give 1 on a working stack, so the 0 comes from the missing stack.
  EXPECT_EQ(Run({{2, 1}, {3, 10}}), 0);
  EXPECT_EQ(CondPush(&inst_, 1), 0);
}

TEST_F(CondTest, CoreJudgeHook) {
  // The hook needs five conditions. The three writes below meet those that want a set value; the
  // API-use and Plyfold items already meet theirs as the fixture leaves them.
  EXPECT_EQ(CondCoreJudgeHook(&inst_, Item::wdmJudgeHookCore00), 0);
  ItemSetValue(&inst_, Item::zdmFrontFunc, 0x100);
  ItemSetValue(&inst_, Item::zdmPreviewPrint, 1);
  ItemSetValue(&inst_, Item::zdmKEInstalled, 1);
  EXPECT_EQ(CondCoreJudgeHook(&inst_, Item::wdmJudgeHookCore00), 1);
  EXPECT_EQ(CondCoreJudgeHook(&inst_, Item::wdmJudgeHookCore01), 0);
  // The same answer has to arrive through an item step, which passes id 1420 on to the hook.
  EXPECT_EQ(Run({{1, 1420}, {3, 10}}), 1);
  ItemSetValue(&inst_, Item::zdmAPIUseFlag, 1);
  EXPECT_EQ(CondCoreJudgeHook(&inst_, Item::wdmJudgeHookCore00), 0);
}

TEST_F(CondTest, HiddenDisabledAlertsAndActionsOfTheSample) {
  ASSERT_TRUE(LoadSample());
  const uint16_t tray = Kw("KVD_IDC_PRESET_CHOICE_SOURCETRAY");
  const uint16_t media = Kw("KVD_IDC_PRESET_CHOICE_MEDIATYPE");
  const uint16_t duplex = Kw("KVD_IDC_EDIT_CHOICE_DUPLEX");
  ItemSetCodeById(&inst_, Item::dmPaperSize, Code("IDS_PAPERSIZE_A4"));
  // Only the paper size changes between this query and the next, so the change from 0 to 1 comes
  // from the judge in the tray's row.
  EXPECT_EQ(ModelIsRuleHidden(tray, Code("IDS_SOURCE_TRAY1"), &inst_), 0);
  ItemSetCodeById(&inst_, Item::dmPaperSize, Code("IDS_PAPERSIZE_A3"));
  EXPECT_EQ(ModelIsRuleHidden(tray, Code("IDS_SOURCE_TRAY1"), &inst_), 1);
  // This keyword has no rule, which the query reports as -1 and not as 0.
  EXPECT_EQ(ModelIsRuleHidden(Kw("KVD_IDC_PRESET_CHOICE_COLOR"), 0, &inst_), -1);
  // An option without a row.
  const uint8_t* trayRule = ModelFindRule(tray, &inst_);
  ASSERT_NE(trayRule, nullptr);
  EXPECT_EQ(CondIsOptionHiddenRule(trayRule, Code("IDS_SOURCE_AUTO"), &inst_), 0);
  EXPECT_EQ(CondOptionHiddenOrTrue(trayRule, Code("IDS_SOURCE_AUTO"), &inst_), 1);
  EXPECT_EQ(CondOptionHiddenOrTrue(nullptr, 0, &inst_), 1);

  // Transparencies only from the bypass tray.
  ItemSetCodeById(&inst_, ItemOf("KVD_IDC_PRESET_CHOICE_SOURCETRAY"), Code("IDS_SOURCE_TRAY1"));
  EXPECT_EQ(ModelIsRuleDisabled(media, Code("IDS_MEDIATYPE_TRANSPARENCY"), &inst_), 1);
  ItemSetCodeById(&inst_, ItemOf("KVD_IDC_PRESET_CHOICE_SOURCETRAY"), Code("IDS_SOURCE_MULTI"));
  EXPECT_EQ(ModelIsRuleDisabled(media, Code("IDS_MEDIATYPE_TRANSPARENCY"), &inst_), 0);

  // Thick media: duplex is disabled, its alert fires and its actions turn it off.
  const uint16_t duplexItem = ItemOf("KVD_IDC_EDIT_CHOICE_DUPLEX");
  // Starting from 1 shows both outcomes: with normal media the actions leave the item at 1, with
  // thick media they set it to 0.
  ItemSetValue(&inst_, duplexItem, 1);
  const uint8_t* duplexFeature = ModelFindFeatureByKeyword(duplex, &inst_);
  ItemSetCodeById(&inst_, ItemOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE"), Code("IDS_MEDIATYPE_NORMAL"));
  EXPECT_EQ(CondIsOptionDisabled(duplexFeature, 0, &inst_), 0);
  EXPECT_EQ(CondFirstAlert(duplexFeature, &inst_), 0u);
  EXPECT_EQ(ModelRunFeatureActions(duplexFeature, &inst_), 0);
  EXPECT_EQ(ItemGetValue(&inst_, duplexItem), 1u);
  ItemSetCodeById(&inst_, ItemOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE"), Code("IDS_MEDIATYPE_THICK"));
  EXPECT_EQ(CondIsOptionDisabled(duplexFeature, 0, &inst_), 1);
  const uint32_t alert = CondFirstAlert(duplexFeature, &inst_);
  // The low half of the result is the message keyword and the high half the icon.
  EXPECT_EQ(alert & 0xFFFF, Kw("KVD_DuplexOnMessage"));
  EXPECT_NE(alert >> 16, 0u);
  state_->condStackTop = 3;
  // The 0 means that no dialog action was reached; the item is written all the same, as the next
  // check shows.
  EXPECT_EQ(ModelRunRuleActions(duplex, &inst_), 0);
  EXPECT_EQ(ItemGetValue(&inst_, duplexItem), 0u);
  EXPECT_EQ(Top(), 3);
  EXPECT_EQ(CondIsOptionHidden(nullptr, 0, &inst_), 0);
  // Running actions for a keyword without a rule gives 0, unlike the hidden query above with its
  // -1.
  EXPECT_EQ(ModelRunRuleActions(Kw("KVD_IDC_PRESET_CHOICE_COLOR"), &inst_), 0);
}

}  // namespace
