/*
 * Compiles short statement texts with the compile_test vocabulary and checks the context that
 * comes back. A ContextPtr owns each context and frees it through ModelFreeCompileContext; the
 * checks look up features by keyword id or walk the command templates from the header. Many
 * statements are misplaced or malformed on purpose, to show that they are dropped while their
 * neighbours still compile.
 */
#include "settings/model/model_compiler.h"

#include <gtest/gtest.h>

#include <memory>

#include "settings/model/compile_test_vocabulary.h"

namespace {

using compile_test::Compile;

struct ContextDeleter {
  void operator()(CompileContext* c) const { ModelFreeCompileContext(c); }
};
using ContextPtr = std::unique_ptr<CompileContext, ContextDeleter>;

int Count(const FeatureNode* node) {
  int n = 0;
  for (auto* o = static_cast<const OptionRecord*>(node->options); o != nullptr; o = o->next) ++n;
  return n;
}

TEST(ModelCompiler, FeatureBlocks) {
  ContextPtr c(Compile(
      "*OpenUI *Paper: PickOne\n"
      "*OpenUI *Tray: PickOne\n"       // refused: Paper is still open
      "*Paper A4: \"first\"\n"
      "*Paper A4: \"second\"\n"
      "*Paper Bogus: \"x\"\n"
      "*Paper A3\n"                    // no colon: syntax error
      "*DefaultPaper: Letter\n"        // never defined in the block
      "*NumericValue: 5 \"1 2 3 4 5 6 7 8\"\n"  // not a numeric feature: ignored
      "*CloseUI: *Paper\n"
      "*DefaultPaper: A4\n"            // outside the block: not a statement
      "*OpenUI *Tray 3: PickOne\n"     // instance number without an earlier feature: new, instance 0
      "*Tray: IDList { Tray1 { Tray2 \"T2\" } Auto }\n"
      "*CloseUI: *Tray\n"
      "*CommandGroup: Nonsense { Type : StringType 1 }\n"
      "*CommandGroup: JobEnd Type : StringType 1\n"));
  ASSERT_NE(c, nullptr);
  FeatureNode* paper = ModelFindCompiledFeature(100, c.get());
  ASSERT_NE(paper, nullptr);
  // Of the three well-formed Paper lines only the first A4 leaves a record: the second A4 is a
  // duplicate and Bogus is dropped.
  EXPECT_EQ(Count(paper), 1);
  EXPECT_STREQ(static_cast<OptionRecord*>(paper->options)->text, "first");
  // Letter has no record in the block, so the default stays 0.
  EXPECT_EQ(paper->defaultValue, 0);
  FeatureNode* tray = ModelFindCompiledFeature(101, c.get());
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->instance, 0);
  EXPECT_EQ(Count(tray), 3);
  // Nested braces are flattened in reading order: Tray1, Tray2, Auto.
  EXPECT_STREQ(static_cast<OptionRecord*>(tray->options)->next->text, "T2");
  EXPECT_EQ(c->header->jobStart, nullptr);
  EXPECT_EQ(c->header->jobEnd, nullptr);
  EXPECT_EQ(c->header->items1[8 - 1], paper);
}

TEST(ModelCompiler, ElseIsPeekedWithoutLosingTheNextElement) {
  ContextPtr c(Compile(
      "*Judge 1: a == 1\n"
      "*CommandString 1: \"x\"\n"
      "*CommandGroup: PageEnd {\n"
      "  Command : Judge1 {\n    Type : StringType 1\n  }\n"
      "  Type : FontType\n"
      "}\n"));
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->header->pageEnd, nullptr);
  const CommandNode* node = c->header->pageEnd->taken;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->kind, kCommandNested);
  EXPECT_EQ(node->nested->other, nullptr);
  // Looking for an Else must not use up the Type element after the block, or this pointer would be
  // null.
  ASSERT_NE(node->next, nullptr);
  EXPECT_EQ(node->next->kind, kCommandFont);
}

TEST(ModelCompiler, DeepTemplateNestingIsBounded) {
  std::string text = "*CommandGroup: JobStart {\n";
  // Goes far past kTemplateMaxNesting (32), with a closing brace for each block so that the
  // statement itself ends normally.
  for (int i = 0; i < 2000; ++i) text += "Command : NULL {\n";
  text += "Type : FontType\n";
  for (int i = 0; i < 2000; ++i) text += "}\n";
  text += "}\n";
  ContextPtr c(Compile(text));
  ASSERT_NE(c, nullptr);  // compiled without exhausting the stack
}

TEST(ModelCompiler, UnknownAndMisplacedStatementsDoNotStopTheCompile) {
  // An empty text counts as read to its end, so it gives a context.
  EXPECT_NE(ContextPtr(Compile("")), nullptr);
  EXPECT_NE(ContextPtr(Compile("*Unknown: x\n*OpenUI Paper: PickOne\n")), nullptr);
}

}  // namespace
