// The sample model's rules that test the computed condition items.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "settings/devmode/finishing_conditions.h"
#include "settings/model/compile_context.h"
#include "settings/model/condition_program.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_compiler.h"
#include "testsupport/host_fixture.h"

namespace {

// The context goes back through ModelFreeCompileContext, not delete. unique_ptr skips its deleter
// for a null pointer, so a failed compile that yields null needs no special case.
struct ContextDeleter {
  void operator()(CompileContext* c) const { ModelFreeCompileContext(c); }
};
using ContextPtr = std::unique_ptr<CompileContext, ContextDeleter>;

class SampleModelRules : public HostTest {
 protected:
  // Places the sample model under the host path that root_ maps the driver path to, then compiles
  // it by its Windows path. The three parent_path calls strip the file name, devmode and settings
  // from __FILE__. The directories must exist before copy_file, which does not create them.
  ContextPtr Compile() {
    const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                                         "testdata" / "models" / "sample.zmd";
    const std::u16string winPath = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\sample.zmd";
    const std::filesystem::path host = root_.Host(winPath);
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(source, host, std::filesystem::copy_options::overwrite_existing);
    return ContextPtr(ModelCompile(winPath.c_str()));
  }
  static const JudgeEntry* Judge(const CompileContext* c, int32_t number) {
    for (const JudgeEntry* j = c->judges.head; j != nullptr; j = j->next) {
      if (j->number == number) return j;
    }
    return nullptr;
  }
  // The item operands of a judge's program.
  static std::vector<uint16_t> ItemOperands(const JudgeEntry* judge) {
    std::vector<uint16_t> items;
    // length counts bytes, so dividing by the step size gives the number of steps to walk.
    const int steps = judge->length / static_cast<int>(sizeof(ConditionStep));
    for (int i = 0; i < steps; ++i) {
      if (judge->program[i].kind == 1) items.push_back(judge->program[i].value);
    }
    return items;
  }
};

TEST_F(SampleModelRules, JudgesReadConditionItems) {
  ContextPtr c = Compile();
  ASSERT_NE(c, nullptr);
  const struct {
    int32_t judge;
    uint16_t item;
  } cases[] = {{7, 819}, {8, 835}, {9, 836}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.judge);
    const JudgeEntry* judge = Judge(c.get(), k.judge);
    ASSERT_NE(judge, nullptr);
    // Compares the whole list: a program that reads a second item, or the same item twice, fails
    // as well.
    EXPECT_EQ(ItemOperands(judge), std::vector<uint16_t>{k.item});
    EXPECT_GE(k.item, kConditionItemFirst);
    EXPECT_LE(k.item, kConditionItemLast);
  }
}

TEST_F(SampleModelRules, ResolutionRuleDisables1200Dpi) {
  ContextPtr c = Compile();
  ASSERT_NE(c, nullptr);
  const ExclusiveRule* rule = c->exclusives.head;
  const int16_t resolution =
      static_cast<int16_t>(KeywordFindByName("KVD_IDC_USER_QUALITY_CHOICE_RESOLUTION")->keywordId);
  while (rule != nullptr && rule->keywordId != resolution) rule = rule->next;
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->itemBlock, 3u);
  const ItemBlock* block = c->items.head;
  while (block != nullptr && block->number != 3) block = block->next;
  ASSERT_NE(block, nullptr);
  ASSERT_NE(block->rows, nullptr);
  // Judge 8 is the one that JudgesReadConditionItems ties to item 835, so the row is disabled
  // through that computed item.
  EXPECT_EQ(block->rows->disabledJudge, 8u);
  EXPECT_EQ(block->rows->hiddenJudge, 0u);
  EXPECT_NE(block->rows->optionCode, 0);
  // Block 3 holds this single row; another option added to the rule would fail here.
  EXPECT_EQ(block->rows->next, nullptr);
}

}  // namespace
