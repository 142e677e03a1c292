/*
 * Compiles short model descriptions and single expressions against a small test vocabulary and
 * compares the programs, references and lists that come out with values worked out by hand.
 * Expression tests run ModelCompileExpression and then ModelCheckProgram, because a program can
 * compile and still be refused by the check. The block tests compile several statements in one
 * context, since their order decides which names and defaults are already known. The expected ids
 * and codes are those of the test vocabulary and must change with it.
 */
#include "settings/model/rule_compiler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "settings/model/compile_test_vocabulary.h"
#include "settings/model/model_scan.h"

namespace {

using compile_test::Compile;
using Steps = std::vector<std::pair<uint16_t, uint16_t>>;

// Lets unique_ptr release a context through ModelFreeCompileContext, also when an ASSERT leaves
// the test early.
struct ContextDeleter {
  void operator()(CompileContext* c) const { ModelFreeCompileContext(c); }
};
using ContextPtr = std::unique_ptr<CompileContext, ContextDeleter>;

// Copies a program up to and including its end step. The bound stops the loop on a program without
// one, and a null program gives an empty list.
Steps StepsOf(const ConditionStep* program) {
  Steps out;
  for (size_t i = 0; program != nullptr && i < kExpressionMaxSteps + 1; ++i) {
    out.emplace_back(program[i].kind, program[i].value);
    if (program[i].kind == kStepOperator && program[i].value == kOpEnd) break;
  }
  return out;
}

// Compiles one expression in a context that already holds the statements of prelude.
Steps CompileExpr(const std::string& expression, bool* checks, const std::string& prelude = "") {
  // The program lies in this context's arena, so its steps are copied out before the context goes
  // away on return.
  ContextPtr context(Compile(prelude));
  std::string text = expression;
  TokenBuffer value{static_cast<uint32_t>(text.size()), 0, text.data()};
  const ConditionStep* program = ModelCompileExpression(context.get(), &value);
  *checks = program != nullptr && ModelCheckProgram(program, kExpressionMaxSteps + 1);
  return program != nullptr ? StepsOf(program) : Steps{};
}

// The item ids expected for the words a, b and c in the expressions.
constexpr uint16_t A = 1001, B = 1002, C = 1003;

// In the expected steps, kind 1 is an item, 2 a constant, 3 an operator and 4 the mark of a stray
// parenthesis. Operators are numbered from == as 1 to <= as 9, and 10 is the end step. Where
// checks is false, the expression compiles but the program check refuses it.
TEST(ModelCompileExpression, StrictlyLeftToRight) {
  struct Case {
    const char* expression;
    Steps steps;
    bool checks;
  };
  const Case cases[] = {
      {"a && ( b || c )", {{1, A}, {1, B}, {1, C}, {3, 4}, {3, 3}, {3, 10}}, true},
      {"( a && b ) || c", {{1, A}, {1, B}, {3, 3}, {1, C}, {3, 4}, {3, 10}}, true},
      // No precedence: ((a == 1) && b) == 2.
      {"a == 1 && b == 2", {{1, A}, {2, 1}, {3, 1}, {1, B}, {3, 3}, {2, 2}, {3, 1}, {3, 10}}, true},
      {"(a == 1) && (b == 2)", {{1, A}, {2, 1}, {3, 1}, {1, B}, {2, 2}, {3, 1}, {3, 3}, {3, 10}}, true},
      {"! a", {{1, A}, {3, 5}, {3, 10}}, true},
      {"! ( a || b )", {{1, A}, {1, B}, {3, 4}, {3, 5}, {3, 10}}, true},
      {"a && ! b", {{1, A}, {3, 3}, {1, B}, {3, 5}, {3, 10}}, false},
      {"a b", {{1, A}, {1, B}, {3, 10}}, false},
      {"a >= A4", {{1, A}, {2, 9}, {3, 8}, {3, 10}}, true},
      {"a <= 65535", {{1, A}, {2, 65535}, {3, 9}, {3, 10}}, true},
      {"a ) b", {{1, A}, {4, 0}, {3, 10}}, false},  // stray closing parenthesis
      {"a =>= b", {{1, A}, {1, B}, {3, 10}}, false},   // not an operator: nothing pending
  };
  for (const Case& c : cases) {
    bool checks = false;
    EXPECT_EQ(CompileExpr(c.expression, &checks), c.steps) << c.expression;
    EXPECT_EQ(checks, c.checks) << c.expression;
  }
}

TEST(ModelCompileExpression, Failures) {
  // In turn: one above the 16-bit limit, too large despite leading zeros, a word of no known kind,
  // a group that is never closed, and two groups with only one closed. No program may come out,
  // not even a partial one.
  for (const char* expression : {"a == 65536", "a == 0000099999", "unknown == 1", "( a && b", "a && (( b )"}) {
    // Starts as true, so the test also shows that the flag was set to false.
    bool checks = true;
    EXPECT_TRUE(CompileExpr(expression, &checks).empty()) << expression;
    EXPECT_FALSE(checks) << expression;
  }
}

TEST(ModelCompileExpression, NestingLimit) {
  bool checks = false;
  // Parentheses leave no steps of their own, so 64 levels around a give the same program as a
  // alone.
  const std::string ok = std::string(kExpressionMaxNesting, '(') + "a" + std::string(kExpressionMaxNesting, ')');
  EXPECT_EQ(CompileExpr(ok, &checks), (Steps{{1, A}, {3, 10}}));
  EXPECT_TRUE(checks);
  const std::string deep = std::string(kExpressionMaxNesting + 1, '(') + "a" + std::string(kExpressionMaxNesting + 1, ')');
  EXPECT_TRUE(CompileExpr(deep, &checks).empty());
  // Very deep nesting fails without exhausting the stack.
  EXPECT_TRUE(CompileExpr(std::string(200000, '('), &checks).empty());
}

TEST(ModelCompileExpression, InlinesNamedJudges) {
  const std::string prelude = "*Judge 1=First: a == On\n*Judge 2=Second: First && b\n";
  bool checks = false;
  // First is a, On, == and Second adds b, &&. Both lose their end step when inlined, so only one
  // is left, at the very end.
  EXPECT_EQ(CompileExpr("Second || c", &checks, prelude),
            (Steps{{1, A}, {2, 2}, {3, 1}, {1, B}, {3, 3}, {1, C}, {3, 4}, {3, 10}}));
  EXPECT_TRUE(checks);
  // A name registered later is unknown to a Judge before it.
  ContextPtr context(Compile(prelude + "*Judge 3: Later\n*Judge 4=Later: a\n"));
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(ModelFindJudge(context.get(), 3), nullptr);
  EXPECT_NE(ModelFindJudge(context.get(), 4), nullptr);
}

TEST(ModelCompileExpression, InlinedProgramLengthIsCapped) {
  // Each Judge doubles the previous one; the program stops at the cap.
  std::string prelude = "*Judge 1=J1: a\n";
  // Without its end step Jn has 2^n - 1 steps: 1, 3, 7 and so on. J12 has 4095 and its end step
  // fills the limit of 4096. J13 no longer fits and is refused, and each later Judge then fails
  // because the one it names has no entry.
  for (int i = 2; i <= 16; ++i) {
    prelude += "*Judge " + std::to_string(i) + "=J" + std::to_string(i) + ": J" + std::to_string(i - 1) + " && J" +
               std::to_string(i - 1) + "\n";
  }
  ContextPtr context(Compile(prelude));
  ASSERT_NE(context, nullptr);
  int32_t longest = 0;
  int count = 0;
  // The length is in bytes, so the limit below is the step count times the size of a step.
  for (JudgeEntry* j = context->judges.head; j != nullptr; j = j->next, ++count) longest = std::max(longest, j->length);
  EXPECT_LT(count, 16);
  EXPECT_LE(static_cast<size_t>(longest), kExpressionMaxSteps * sizeof(ConditionStep));
}

// 127 values may wait at once, and 126 && operators bring them down to the single result. One more
// value is refused although its operators would also leave one result.
TEST(ModelCheckProgram, DepthLimit) {
  std::vector<ConditionStep> program(127, ConditionStep{kStepConstant, 1});
  for (int i = 0; i < 126; ++i) program.push_back({kStepOperator, kOpAnd});
  program.push_back({kStepOperator, kOpEnd});
  EXPECT_EQ(ModelCheckProgram(program.data(), program.size()), 1);
  std::vector<ConditionStep> deeper(128, ConditionStep{kStepConstant, 1});
  for (int i = 0; i < 127; ++i) deeper.push_back({kStepOperator, kOpAnd});
  deeper.push_back({kStepOperator, kOpEnd});
  EXPECT_EQ(ModelCheckProgram(deeper.data(), deeper.size()), 0);
  // Kind 0, a missing end step and a bad operator fail.
  const ConditionStep kindZero[] = {{0, 0}, {3, 10}};
  EXPECT_EQ(ModelCheckProgram(kindZero, 2), 0);
  const ConditionStep noEnd[] = {{1, 5}, {1, 6}};
  EXPECT_EQ(ModelCheckProgram(noEnd, 2), 0);
  const ConditionStep badOp[] = {{1, 5}, {1, 6}, {3, 11}, {3, 10}};
  EXPECT_EQ(ModelCheckProgram(badOp, 4), 0);
  // The length runs to the end step and ignores the bad operator: 4 steps of 4 bytes.
  EXPECT_EQ(ModelProgramLength(badOp, 4), 16);
}

TEST(ModelOperatorCode, NineOperators) {
  const char* ops[] = {"==", "!=", "&&", "||", "!", ">", "<", ">=", "<="};
  // The codes follow the order of this list, from 1 for == to 9 for <=.
  for (uint16_t i = 0; i < 9; ++i) EXPECT_EQ(ModelOperatorCode(ops[i]), i + 1);
  // Code 0 means no operator, which leaves nothing pending in the expression compiler.
  EXPECT_EQ(ModelOperatorCode("="), 0);
  EXPECT_EQ(ModelOperatorCode("&&!"), 0);
}

TEST(ModelParseBlockRef, Prefixes) {
  EXPECT_EQ(ModelParseBlockRef("Judge12"), 0x1000Cu);
  EXPECT_EQ(ModelParseBlockRef("Item4"), 0x20004u);
  EXPECT_EQ(ModelParseBlockRef("Action2"), 0x30002u);
  EXPECT_EQ(ModelParseBlockRef("Transact9"), 0x40009u);
  // Alert is a prefix of AlertAction, so this line and the next fail if the prefixes are tried in
  // the wrong order.
  EXPECT_EQ(ModelParseBlockRef("AlertAction3"), 0x60003u);
  EXPECT_EQ(ModelParseBlockRef("Alert3"), 0x50003u);
  EXPECT_EQ(ModelParseBlockRef("NULL"), 0u);
  // No known prefix, so the word is marked as a name, with number 0.
  EXPECT_EQ(ModelParseBlockRef("DuplexOn"), 0x70000u);
}

TEST(RuleBlocks, ReferencesAndNames) {
  // One context for all statements, so each sees only the names registered above it, while numbers
  // may point to blocks further down.
  ContextPtr context(Compile(
      "*Item 1: { A4 Judge5 JudgeLate NULL }\n"  // Judge5 before its statement; a registered name before its statement
      "*Judge 5=JudgeLate: a == 1\n"
      "*Judge 6=DuplexOn: b == On\n"
      "*Item 2=Papers: { { A3 DuplexOn NULL Judge6 } { Bogus NULL DuplexOn NULL } }\n"
      "*Action 3=SetTray: { Tray Auto DlgMain 5 Paper Default Duplex 7x }\n"
      "*Transact 4: { DuplexOn SetTray Judge6 Action3 }\n"
      "*AlertAction 7=Follow: { Duplex Transact4 DlgMain CtlPaper }\n"
      "*Alert 8=Warn: { DuplexOn MsgDuplex MB_ICONSTOP MB_YESNO AlertOkApply Follow }\n"
      "*Alert 9: { NULL Nothing Odd Odd Odd AlertAction7 }\n"
      "*Exclusive: { { Duplex DuplexOn Judge5 Papers Warn Transact4 NULL Judge6 }\n"
      "              { Tray NULL NULL Item1 Alert9 NULL Transact4 NULL } }\n"
      "*Exclusive: { Paper NULL NULL NULL NULL NULL NULL NULL }\n"
      "*Item 0: { A4 NULL NULL NULL }\n"  // block number 0 is refused
      "*Item 10: A4 NULL NULL NULL\n"  // no braces: never closes
      "*Item 11: { A4 NULL NULL NULL }\n"));
  ASSERT_NE(context, nullptr);
  ItemBlock* item1 = context->items.head;
  ASSERT_NE(item1, nullptr);
  EXPECT_EQ(item1->number, 1);
  EXPECT_EQ(item1->rows->optionCode, 9);
  EXPECT_EQ(item1->rows->hiddenJudge, 5u);   // resolves later by number
  EXPECT_EQ(item1->rows->disabledJudge, 0u); // the name was registered afterwards
  ItemBlock* item2 = item1->next;
  ASSERT_NE(item2, nullptr);
  OptionCondition* row = item2->rows;
  EXPECT_EQ(row->optionCode, 8);
  EXPECT_EQ(row->hiddenJudge, 6u);
  // The first row names the same Judge twice, once as DuplexOn and once as Judge6; both give 6.
  EXPECT_EQ(row->thirdJudge, 6u);
  ASSERT_NE(row->next, nullptr);
  EXPECT_EQ(row->next->optionCode, 0);  // not a constant: matches no option
  EXPECT_EQ(row->next->disabledJudge, 6u);
  ASSERT_NE(item2->next, nullptr);
  EXPECT_EQ(item2->next->number, 11);  // 0 and the unclosed block were refused
  EXPECT_EQ(item2->next->next, nullptr);

  // Four pairs in one pair of braces give four rows: an item with a constant, a dialog with a
  // number, an item with Default, and a word that is no value.
  ActionEntry* action = context->actions.head->rows;
  EXPECT_EQ(action->target, 13);
  EXPECT_EQ(action->kind, kActionItem);
  EXPECT_EQ(action->value, 7);
  action = action->next;
  EXPECT_EQ(action->target, 1001);
  EXPECT_EQ(action->kind, kActionDialog);
  EXPECT_EQ(action->value, 5);
  action = action->next;
  EXPECT_EQ(action->target, 8);
  EXPECT_EQ(action->value, 0);  // Default of a feature not compiled
  action = action->next;
  EXPECT_EQ(action->target, 16);
  EXPECT_EQ(action->value, 0);  // neither digits, Default nor a constant

  TransactEntry* transact = context->transacts.head->rows;
  EXPECT_EQ(transact->judge, 6u);
  EXPECT_EQ(transact->actionBlock, 3u);
  // SetTray and Action3 are the same block by name and by number.
  EXPECT_EQ(transact->next->actionBlock, 3u);

  AlertActionEntry* follow = context->alertActions.head->rows;
  // Duplex has keyword id 102 here but item id 16 as an Action target above.
  EXPECT_EQ(follow->keywordId, 102);
  EXPECT_EQ(follow->transactBlock, 4u);
  EXPECT_EQ(follow->dialogId, 1001);
  EXPECT_EQ(follow->controlId, 2017);

  AlertEntry* warn = context->alerts.head->rows;
  EXPECT_EQ(warn->judge, 6u);
  EXPECT_EQ(warn->message, 283);
  EXPECT_EQ(warn->icon, 0x10);
  EXPECT_EQ(warn->buttons, 4);
  EXPECT_EQ(warn->when, 2);
  EXPECT_EQ(warn->alertActionBlock, 7u);
  // Unknown words do not refuse the Alert: the message becomes 0 and the three table words 0xFFFF,
  // while the reference in the last field still resolves.
  AlertEntry* odd = context->alerts.head->next->rows;
  EXPECT_EQ(odd->message, 0);
  EXPECT_EQ(odd->icon, 0xFFFF);
  EXPECT_EQ(odd->buttons, 0xFFFF);
  EXPECT_EQ(odd->when, 0xFFFF);
  EXPECT_EQ(odd->alertActionBlock, 7u);

  ExclusiveRule* rule = context->exclusives.head;
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->keywordId, 102);
  EXPECT_EQ(rule->hiddenJudge, 6u);
  EXPECT_EQ(rule->disabledJudge, 5u);
  EXPECT_EQ(rule->itemBlock, 2u);
  EXPECT_EQ(rule->alertBlock, 8u);
  EXPECT_EQ(rule->transactBlock, 4u);
  EXPECT_EQ(rule->thirdJudge, 6u);
  // The second inner brace group is a rule of its own, made from fields 8 to 15 of the same
  // statement.
  rule = rule->next;
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->keywordId, 101);
  EXPECT_EQ(rule->itemBlock, 1u);
  EXPECT_EQ(rule->alertBlock, 9u);
  EXPECT_EQ(rule->transactBlock2, 4u);
  rule = rule->next;  // the second Exclusive statement follows the first
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->keywordId, 100);
  EXPECT_EQ(rule->next, nullptr);
}

// "a b" leaves two values, so Judge 3 is refused after its name was registered. Judge 4 finds the
// name but no program to inline and fails too, while the Item only needs the number and gets 3.
TEST(RuleBlocks, RefusedJudgeLeavesItsNameAndNoEntry) {
  ContextPtr context(Compile("*Judge 3=Bad: a b\n*Judge 4: Bad || a\n*Item 1: { A4 Bad NULL NULL }\n"));
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->judges.head, nullptr);
  EXPECT_EQ(context->items.head->rows->hiddenJudge, 3u);  // the name stays registered
}

TEST(RuleBlocks, ActionDefaultTakesTheCompiledDefault) {
  ContextPtr context(Compile(
      "*OpenUI *Paper: PickOne\n*Paper A4: \"\"\n*Paper A3: \"\"\n*DefaultPaper: A3\n*CloseUI: *Paper\n"
      "*OpenUI *Copies: Numeric\n*NumericValue: 0 \"0 5 1 99 0 0 1 1\"\n*CloseUI: *Copies\n"
      "*Action 1: { Paper Default Copies Default }\n"));
  ASSERT_NE(context, nullptr);
  ActionEntry* action = context->actions.head->rows;
  // A3 is the second option, so the stored index 1 has to be turned into its code 8.
  EXPECT_EQ(action->value, 8);  // code of A3, the option at the default index
  // A numeric feature has no option list; its default 5 comes from the value record.
  EXPECT_EQ(action->next->value, 5);
}

// Without braces the scan fails only at the end of the value, when the Tray rule is already in the
// list. It must be taken out again, with head and tail both back on the Paper rule of the first
// statement.
TEST(RuleBlocks, BrokenExclusiveIsDropped) {
  ContextPtr context(Compile("*Exclusive: { Paper NULL NULL NULL NULL NULL NULL NULL }\n"
                             "*Exclusive: Tray NULL NULL NULL NULL NULL NULL NULL\n"));
  ASSERT_NE(context, nullptr);
  ASSERT_NE(context->exclusives.head, nullptr);
  EXPECT_EQ(context->exclusives.head->keywordId, 100);
  EXPECT_EQ(context->exclusives.head->next, nullptr);
  EXPECT_EQ(context->exclusives.tail, context->exclusives.head);
}

}  // namespace
