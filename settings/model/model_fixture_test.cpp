// The project's model descriptions under testdata/models, compiled with the
// library's own tables.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/host.h"
#include "settings/model/constant_table.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_compiler.h"
#include "settings/model/rule_compiler.h"
#include "testsupport/host_fixture.h"

namespace {

struct ContextDeleter {
  void operator()(CompileContext* c) const { ModelFreeCompileContext(c); }
};
using ContextPtr = std::unique_ptr<CompileContext, ContextDeleter>;

// Three steps up from settings/model/ and the file name lead to the project root. The path comes
// from __FILE__, so the source tree must still be where it was at build time, and a relative
// __FILE__ needs a matching working directory.
std::filesystem::path ModelsDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
}

// Copies a fixture into the host's driver folder and returns its Windows path.
std::u16string Install(const TempHostRoot& root, const char* name) {
  const std::u16string winPath = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" + HostToUtf16(name);
  const std::filesystem::path host = root.Host(winPath);
  std::filesystem::create_directories(host.parent_path());
  // Overwriting lets one test install the same fixture more than once, as the tests that compile
  // and then probe a file do.
  std::filesystem::copy_file(ModelsDir() / name, host, std::filesystem::copy_options::overwrite_existing);
  return winPath;
}

// Each compile goes through ModelCompile with a Windows path, so the file mapping, the reader, the
// code page and the library's own vocabulary are exercised together. HostTest supplies root_, the
// host folder the fixtures are copied into.
class ModelFixtures : public HostTest {
 protected:
  ContextPtr CompileFixture(const char* name) { return ContextPtr(ModelCompile(Install(root_, name).c_str())); }
  // The name must be in the keyword table, because the result of the lookup is used unchecked.
  static int16_t Kw(const char* name) { return static_cast<int16_t>(KeywordFindByName(name)->keywordId); }
  // Returns the text of the first entry with this number, or null when there is none. The pointer
  // belongs to the context and must not outlive it.
  static const char* Text(const CompileContext* c, int32_t number) {
    for (const CommandStringEntry* e = c->commandStrings.head; e != nullptr; e = e->next) {
      if (e->number == number) return e->text;
    }
    return nullptr;
  }
  // Use it only for features whose options are a list of OptionRecord. A numeric, string or
  // boolean feature keeps a single value record of another type in the same field, and the cast
  // would misread it.
  static int CountOptions(const FeatureNode* node) {
    int n = 0;
    for (auto* o = static_cast<const OptionRecord*>(node->options); o != nullptr; o = o->next) ++n;
    return n;
  }
};

TEST_F(ModelFixtures, SampleModel) {
  ContextPtr c = CompileFixture("sample.zmd");
  ASSERT_NE(c, nullptr);
  CompileHeader* h = c->header;
  EXPECT_EQ(std::u16string(h->fileVersion), u"7.70");
  ASSERT_NE(h->uiResDllName, nullptr);
  EXPECT_EQ(std::u16string(h->uiResDllName), u"ZELTRSEN.DLL");
  EXPECT_EQ(std::u16string(h->excDepDllName), u"ZELTDEP.DLL");

  int features = 0;
  for (FeatureNode* f = h->features; f != nullptr; f = f->next) ++features;
  EXPECT_EQ(features, 11);
  FeatureNode* paper = ModelFindCompiledFeature(Kw("KVD_IDC_PRESET_CHOICE_PAPERSIZE"), c.get());
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->type, kUiPickPage);
  EXPECT_EQ(CountOptions(paper), 7);
  EXPECT_EQ(paper->defaultValue, 0);
  EXPECT_EQ(h->items1[8 - 1], paper);
  // The list is walked as OptionRecord, but a page feature's records are really PaperOption, so
  // the cast is right only for this kind of feature.
  auto* a4 = reinterpret_cast<PaperOption*>(paper->options);
  EXPECT_EQ(a4->widthMm, 210);
  EXPECT_EQ(a4->lengthMm, 297);
  ASSERT_NE(a4->rows, nullptr);
  EXPECT_EQ(a4->rows->resolution, ConstantFindByName("IDS_RESOLUTION_600")->code);  // rows name the item codes
  EXPECT_EQ(a4->rows->orientation, ConstantFindByName("IDC_PRESET_RADIO_PORTRAIT")->code);
  EXPECT_EQ(a4->rows->paperLength, 7014);
  ASSERT_NE(paper->command, nullptr);
  EXPECT_STREQ(paper->command->before, "@PJL SET PAPER=");
  EXPECT_STREQ(paper->command->after, "\r\n");

  FeatureNode* tray = ModelFindCompiledFeature(Kw("KVD_IDC_PRESET_CHOICE_SOURCETRAY"), c.get());
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(CountOptions(tray), 4);
  // Two steps from the head reach the third of the four trays.
  auto* tray2 = reinterpret_cast<SlotOption*>(static_cast<OptionRecord*>(tray->options)->next->next);
  EXPECT_EQ(tray2->count, 3);

  FeatureNode* resolution = ModelFindCompiledFeature(Kw("KVD_IDC_USER_QUALITY_CHOICE_RESOLUTION"), c.get());
  EXPECT_EQ(resolution->defaultValue, 1);
  FeatureNode* copies = ModelFindCompiledFeature(Kw("KVD_IDC_PRESET_EDIT_COPIES"), c.get());
  // A numeric feature has one record here instead of a list of choices.
  auto* numeric = static_cast<NumericValueRecord*>(copies->options);
  EXPECT_EQ(numeric->defaultValue, 1);
  EXPECT_EQ(numeric->maximum, 999);

  EXPECT_EQ(h->deviceFontCount, 3);
  EXPECT_STREQ(h->deviceFonts[1]->name, "Helvetica");
  EXPECT_EQ(h->fontCartridgeCount, 1);
  EXPECT_EQ(h->fontCartridge[0]->id, 101);
  // The escape byte and the line end are part of the stored text. The comparison is by C string,
  // so it covers everything up to the terminating zero.
  EXPECT_STREQ(Text(c.get(), 1), "\x1b%-12345X@PJL\r\n");

  // The checks below go through jobStart and docReset without testing them again, so a missing
  // template has to end the test here.
  for (CommandList* list : {h->jobStart, h->jobEnd, h->docReset, h->pageStart, h->pageEnd}) ASSERT_NE(list, nullptr);
  int nodes = 0;
  const CommandNode* conditional = nullptr;
  // Counts the top level only: a nested Command block is one node however much it holds. If there
  // were several such blocks, conditional would keep the last.
  for (const CommandNode* n = h->jobStart->taken; n != nullptr; n = n->next, ++nodes) {
    if (n->kind == kCommandNested) conditional = n;
  }
  EXPECT_EQ(nodes, 9);
  ASSERT_NE(conditional, nullptr);
  EXPECT_EQ(conditional->nested->judge, 1);
  EXPECT_EQ(h->docReset->taken->stringNumber, 7);

  int judges = 0;
  for (JudgeEntry* j = c->judges.head; j != nullptr; j = j->next) ++judges;
  EXPECT_EQ(judges, 9);
  int rules = 0;
  for (ExclusiveRule* r = c->exclusives.head; r != nullptr; r = r->next) ++rules;
  EXPECT_EQ(rules, 4);
  EXPECT_EQ(c->exclusives.head->disabledJudge, 4u);
  EXPECT_EQ(c->exclusives.head->alertBlock, 1u);
  // Alerts, alert actions and actions are lists of blocks, each with its own list of rows; the
  // checks take the first row of a block.
  const AlertEntry* alert = c->alerts.head->rows;
  EXPECT_EQ(alert->message, 283);
  EXPECT_EQ(alert->icon, 0x30);
  const AlertActionEntry* follow = c->alertActions.head->rows;
  EXPECT_EQ(follow->dialogId, 1002);
  EXPECT_NE(follow->controlId, 0);
  EXPECT_EQ(c->actions.head->next->rows->value, 10);  // Default of the media type: plain

  // The preset text proves that the probe wrote the buffer, since its return value is 1 even when
  // nothing was found.
  char16_t version[16] = u"unchanged";
  EXPECT_EQ(ModelProbeFileVersion(Install(root_, "sample.zmd").c_str(), version), 1);
  EXPECT_EQ(std::u16string(version), u"7.70");
}

TEST_F(ModelFixtures, CoverageFixture) {
  ContextPtr c = CompileFixture("coverage.zmd");
  ASSERT_NE(c, nullptr);
  FeatureNode* paper = ModelFindCompiledFeature(Kw("KVD_IDC_PRESET_CHOICE_PAPERSIZE"), c.get());
  EXPECT_EQ(CountOptions(paper), 2);
  EXPECT_STREQ(static_cast<OptionRecord*>(paper->options)->text, "A4");  // the first A4 statement wins
  EXPECT_EQ(paper->defaultValue, 1);
  // The rows form a list of their own under the paper option. The first one depends on another
  // feature, held as that feature's keyword id and the value it must have.
  PageValueRow* row = reinterpret_cast<PaperOption*>(paper->options)->rows;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->resolution, 86);
  EXPECT_EQ(row->conditionKeywordId, Kw("KVD_IDC_EDIT_CHOICE_DUPLEX"));
  EXPECT_EQ(row->conditionValue, 1);
  EXPECT_EQ(row->paperLength, 6);
  ASSERT_NE(row->next, nullptr);
  EXPECT_EQ(row->next->resolution, 300);
  EXPECT_EQ(row->next->orientation, 2);

  FeatureNode* tray = ModelFindCompiledFeature(Kw("KVD_IDC_PRESET_CHOICE_SOURCETRAY"), c.get());
  auto* tray1 = reinterpret_cast<SlotOption*>(static_cast<OptionRecord*>(tray->options)->next);
  // Confirms that the second record is the expected tray before its count is checked.
  EXPECT_STREQ(tray1->base.text, "T1");
  EXPECT_EQ(tray1->count, 2);

  const int16_t colorKw = Kw("KVD_IDC_PRESET_CHOICE_COLOR");
  FeatureNode* color = ModelFindCompiledFeature(colorKw, c.get());
  FeatureNode* identity = ModelFindCompiledFeature(Kw("KVD_IDC_BASIC_CHOICE_COLOR"), c.get());
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(identity->type, kUiIdentity | kUiPickOne);
  // For an Identity feature this field holds the source keyword and not a copy number. The cast
  // matters because the field is unsigned: a keyword id that is negative as int16_t would
  // otherwise compare unequal.
  EXPECT_EQ(identity->instance, static_cast<uint16_t>(colorKw));
  // The pointers themselves are equal: the identity feature shares the source's option list and
  // has no copy. A change to the list through one feature shows in the other, and the list may be
  // freed only once.
  EXPECT_EQ(identity->options, color->options);
  // A second instance of the keyword shares options and command with the first but keeps a default
  // of its own, 0 against 1.
  FeatureNode* copy = ModelFindCompiledFeatureInstance(colorKw, 2, c.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->options, color->options);
  EXPECT_EQ(copy->defaultValue, 0);  // its own default: IDS_COLOR
  EXPECT_EQ(color->defaultValue, 1);
  EXPECT_EQ(copy->command, color->command);

  FeatureNode* copies = ModelFindCompiledFeature(Kw("KVD_IDC_PRESET_EDIT_COPIES"), c.get());
  auto* n = static_cast<NumericValueRecord*>(copies->options);
  // After number1 the values run from 1 to 8 in field order, so a shift by one field breaks the
  // checks. The default 2 lies below the minimum 3, which shows that the values are stored as
  // written, with no range check.
  EXPECT_EQ(n->number1, 5);
  EXPECT_EQ(n->number2, 1);
  EXPECT_EQ(n->defaultValue, 2);
  EXPECT_EQ(n->minimum, 3);
  EXPECT_EQ(n->maximum, 4);
  EXPECT_EQ(n->number6, 5);
  EXPECT_EQ(n->number7, 6);
  EXPECT_EQ(n->multiplier, 7);
  EXPECT_EQ(n->divisor, 8);

  auto* s = static_cast<StringValueRecord*>(ModelFindCompiledFeature(Kw("KVD_IDC_STAMP_CHAR_EDIT_NAME"), c.get())->options);
  EXPECT_EQ(s->number, 32);
  EXPECT_EQ(s->charType, 2);
  EXPECT_EQ(s->flags, 0x100);
  EXPECT_EQ(s->defaultValue, 38);

  auto* b = static_cast<BooleanValueRecord*>(ModelFindCompiledFeature(Kw("KVD_IDC_EDIT_CHOICE_DUPLEX"), c.get())->options);
  EXPECT_EQ(b->defaultValue, 1);
  EXPECT_STREQ(b->trueText, "ON");
  EXPECT_STREQ(b->falseText, "OFF");

  auto* fonts = reinterpret_cast<FontTableOption*>(ModelFindCompiledFeature(Kw("KVD_IDC_STAMP_CHAR_CHOICE_FONT"), c.get())->options);
  // Must hold before index 1 is read below. The two name arrays run in parallel: entry 1 pairs
  // Times New Roman with the device font Times.
  ASSERT_EQ(fonts->count, 2);
  EXPECT_STREQ(fonts->trueTypeNames[1], "Times New Roman");
  EXPECT_STREQ(fonts->deviceNames[1], "Times");

  EXPECT_EQ(ModelFindCompiledFeature(Kw("KVD_IDC_BASIC_CHOICE_MEDIATYPE"), c.get())->type, 0x2001);
  EXPECT_EQ(ModelFindCompiledFeature(Kw("KVD_IDC_EDIT_CHOICE_NUP_TYPE"), c.get())->type, kUiPickMany);

  // JobStart: string, group with instance, Command with Else, Command with ElseIf.
  const CommandNode* node = c->header->jobStart->taken;
  EXPECT_EQ(node->kind, kCommandString);
  node = node->next;
  EXPECT_EQ(node->kind, kCommandGroup);
  EXPECT_EQ(node->group.instance, 2);
  node = node->next;
  ASSERT_EQ(node->kind, kCommandNested);
  EXPECT_EQ(node->nested->judge, 1);
  EXPECT_EQ(node->nested->taken->stringNumber, 2);
  // The Else branch hangs on the same nested node as the taken branch, so the pair is one step in
  // the outer list.
  ASSERT_NE(node->nested->other, nullptr);
  EXPECT_EQ(node->nested->other->stringNumber, 3);
  node = node->next;
  ASSERT_EQ(node->kind, kCommandNested);
  EXPECT_EQ(node->nested->taken->kind, kCommandFont);
  ASSERT_NE(node->nested->other, nullptr);
  // An ElseIf has no node kind of its own: it becomes a nested Command inside the other branch. A
  // chain of them therefore grows in depth, not in length.
  EXPECT_EQ(node->nested->other->kind, kCommandNested);
  // The template has exactly four top-level nodes; Else and ElseIf added none.
  EXPECT_EQ(node->next, nullptr);
  EXPECT_NE(c->header->pageStart, nullptr);
  EXPECT_EQ(c->header->fontCartridgeCount, 1);
  EXPECT_NE(c->items.head, nullptr);
  EXPECT_NE(c->transacts.head, nullptr);
  EXPECT_EQ(c->exclusives.head->thirdJudge, 1u);
}

TEST_F(ModelFixtures, NegativeFixtures) {
  {
    ContextPtr c = CompileFixture("syntax_errors.zmd");
    ASSERT_NE(c, nullptr);  // syntax errors are skipped; the statement after them is read
    EXPECT_STREQ(Text(c.get(), 1), "ok");
  }
  // Braces and parentheses must behave alike, so both files go through the same checks; the
  // streamed name tells which one failed.
  for (const char* name : {"unbalanced_brace.zmd", "unbalanced_paren.zmd"}) {
    ContextPtr c = CompileFixture(name);
    ASSERT_NE(c, nullptr) << name;  // the open value runs to the end and is lost
    EXPECT_STREQ(Text(c.get(), 1), "before") << name;
    // The open value has swallowed what follows it, so neither string 3 nor a judge comes out,
    // while string 1 before it is kept.
    EXPECT_EQ(Text(c.get(), 3), nullptr) << name;
    EXPECT_EQ(c->judges.head, nullptr) << name;
  }
  {
    ContextPtr c = CompileFixture("multiline_brace.zmd");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->header->jobEnd, nullptr);
    // A braced value may span several lines; the line ends inside it do not end the statement.
    EXPECT_EQ(c->header->jobEnd->taken->stringNumber, 1);
    EXPECT_STREQ(Text(c.get(), 1), "multiline");
  }
  {
    ContextPtr c = CompileFixture("no_final_newline.zmd");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(Text(c.get(), 1), "kept");
    // The last statement, with no line end after it, is lost, yet the compile still returns a
    // context with the statement before it.
    EXPECT_EQ(Text(c.get(), 2), nullptr);
  }
  {
    ContextPtr c = CompileFixture("two_fileversions.zmd");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::u16string(c->header->fileVersion), u"7.71");  // a later statement overwrites
    char16_t version[16] = {};
    ModelProbeFileVersion(Install(root_, "two_fileversions.zmd").c_str(), version);
    EXPECT_EQ(std::u16string(version), u"7.70");  // the probe takes the first
  }
  {
    ContextPtr c = CompileFixture("other_fileversion.zmd");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::u16string(c->header->fileVersion), u"6.10");
  }
  // Windows cannot map a file of zero length, so there is no reader and no context. An empty text
  // compiled from memory does give one.
  EXPECT_EQ(CompileFixture("empty.zmd"), nullptr);
  char16_t version[16] = u"unchanged";
  ModelProbeFileVersion(Install(root_, "empty.zmd").c_str(), version);
  // Without a reader the probe returns before it touches the buffer.
  EXPECT_EQ(std::u16string(version), u"unchanged");
  EXPECT_EQ(ModelCompile(u"C:\\no\\such\\model.zmd"), nullptr);
}

TEST_F(ModelFixtures, CodePage932LeadBytes) {
  // The lead bytes are fetched each time a file is opened, so the code page has to be set before
  // the compile.
  ASSERT_TRUE(HostSetFact("acp", "932"));
  ContextPtr c = CompileFixture("cp932.zmd");
  ASSERT_NE(c, nullptr);
  // 0x83 is a lead byte in code page 932 and takes the next byte with it. The quote after it is
  // thus part of a character and does not close the string, which goes on to the A.
  EXPECT_STREQ(Text(c.get(), 1), "\x83\"A");
  EXPECT_STREQ(Text(c.get(), 2), "x");
  EXPECT_STREQ(Text(c.get(), 3), "after");
  // Read as code page 1252 the same bytes leave a quote open: the first two
  // statements are lost in a syntax error.
  ASSERT_TRUE(HostSetFact("acp", "1252"));
  // Same bytes, other code page: now 0x83 stands alone and the quote after it closes the string
  // early.
  ContextPtr latin = CompileFixture("cp932.zmd");
  ASSERT_NE(latin, nullptr);
  EXPECT_EQ(Text(latin.get(), 1), nullptr);
  EXPECT_EQ(Text(latin.get(), 2), nullptr);
  EXPECT_STREQ(Text(latin.get(), 3), "after");
}

}  // namespace
