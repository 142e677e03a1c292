// The host program's view of a model description: it is compiled as the
// driver compiles it, its features, options, command templates and rule
// blocks are listed, and what the driver passes over in silence is
// reported: statements the reader or the compiler refused, statements lost
// at the end of the text, a missing, repeated or unexpected FileVersion,
// references that name nothing, the image check and the cache decision.
#include "tools/zelt-host/model/show_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "platform/host.h"
#include "platform/text.h"
#include "settings/model/compile_context.h"
#include "settings/model/constant_table.h"
#include "settings/model/keyword_table.h"
#include "settings/storage/model_cache.h"
#include "settings/model/model_compiler.h"
#include "settings/model/model_image.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"

namespace {

const char* TypeName(uint16_t type) {
  switch (type & 0x0FFF) {
    case kUiPickOne: return "PickOne";
    case kUiPickMany: return "PickMany";
    case kUiBoolean: return "Boolean";
    case kUiNumeric: return "Numeric";
    case kUiString: return "String";
    case kUiPickPage: return "PickPage";
    case kUiPickSlot: return "PickSlot";
    default: return "other";
  }
}

bool HasOptionList(uint16_t type) {
  uint16_t t = type & 0x0FFF;
  return t == kUiPickOne || t == kUiPickMany || t == kUiPickPage || t == kUiPickSlot;
}

template <class T>
int Count(const CompileList<T>& list) {
  int n = 0;
  for (const T* e = list.head; e != nullptr; e = e->next) ++n;
  return n;
}

int CountNodes(const CommandList* list) {
  if (list == nullptr) return -1;
  int n = 0;
  for (const CommandNode* node = list->taken; node != nullptr; node = node->next) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Findings

struct Finding {
  uint32_t line;  // 0: the description as a whole
  std::string text;
  bool note = false;  // what the description's rules define (a repeated option): no error
};

// Line numbers of byte offsets: LF, CR LF and a lone CR each end a line, as
// the reader takes them.
class LineIndex {
 public:
  explicit LineIndex(const std::string& text) {
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
        starts_.push_back(i + 1);
      }
    }
  }
  uint32_t LineOf(uint32_t offset) const {
    auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<size_t>(offset));
    return static_cast<uint32_t>(it - starts_.begin());
  }

 private:
  std::vector<size_t> starts_;
};

// The line as written from the offset to its end. Only a line longer than
// any a description holds (bytes that are no text) is cut, and says so.
constexpr size_t kExcerptMax = 240;
std::string Excerpt(const std::string& text, uint32_t offset) {
  std::string out;
  size_t i = offset;
  for (; i < text.size() && text[i] != '\n' && text[i] != '\r' && out.size() < kExcerptMax; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  if (i < text.size() && text[i] != '\n' && text[i] != '\r') out += " ...";
  return out;
}

// The offset where the line holding the offset begins.
size_t LineStart(const std::string& text, size_t offset) {
  while (offset > 0 && text[offset - 1] != '\n' && text[offset - 1] != '\r') --offset;
  return offset;
}

// The blanks before a line's first character, and whether the brace at the
// offset is that first character.
size_t IndentOf(const std::string& text, size_t lineStart) {
  size_t i = lineStart;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i - lineStart;
}

// Where the brace of a brace fault stands, scanning the statement from its
// asterisk as the reader reads it: the first brace inside double quotes or
// parentheses, or the first closing brace without its opening one; for a
// text that ends inside braces, the opening brace left open. A closing brace
// that begins its line closes the open brace of the line with the same
// indentation, so a block whose own closing brace is missing is the one
// named, not the block around it; else the innermost brace still open at the
// end. The statement's own offset when no brace is found.
uint32_t BraceFaultOffset(const std::string& text, uint32_t statement, int32_t fault) {
  struct Open {
    size_t at;
    size_t indent;
  };
  std::vector<Open> open;
  bool quoted = false;
  int parens = 0;
  for (size_t i = statement; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      if ((c == '{' || c == '}') && fault != kReadFaultEndInBraces) return static_cast<uint32_t>(i);
    } else if (c == '(') {
      ++parens;
    } else if (c == ')') {
      if (parens > 0) --parens;
    } else if (c == '{' || c == '}') {
      if (parens > 0 && fault != kReadFaultEndInBraces) return static_cast<uint32_t>(i);
      const size_t line = LineStart(text, i);
      const size_t indent = IndentOf(text, line);
      if (c == '{') {
        open.push_back({i, indent});
        continue;
      }
      if (open.empty()) {
        if (fault == kReadFaultUnopenedBrace) return static_cast<uint32_t>(i);
        continue;
      }
      const bool first = line + indent == i;
      if (first && open.back().indent != indent) {
        for (size_t k = open.size(); k-- > 0;) {
          if (open[k].indent != indent) continue;
          // The braces opened inside that block are left open: the
          // innermost of them is the fault.
          if (fault == kReadFaultEndInBraces) return static_cast<uint32_t>(open.back().at);
          break;
        }
      }
      open.pop_back();
    } else if ((c == '\n' || c == '\r') && open.empty() && fault != kReadFaultEndInBraces) {
      break;
    }
  }
  if (fault == kReadFaultEndInBraces && !open.empty()) return static_cast<uint32_t>(open.back().at);
  return statement;
}

bool IsKeyword(const char* keyword) {
  for (const ModelKeywordRow& row : ModelKeywordRows()) {
    if (std::strcmp(row.keyword, keyword) == 0) return true;
  }
  return false;
}

// Why the compiler refused a statement the reader read whole.
std::string CompilerRefusal(const ModelCompileEvent& e) {
  const std::string keyword = e.statement->keyword.text;
  const char* open = e.openFeature;
  if (open != nullptr && keyword == open) {
    return std::string("an option of ") + open + " that names no known constant, or does not fit its type";
  }
  if (open != nullptr && keyword == std::string("Default") + open) {
    return std::string("a default of ") + open + " that names no known constant";
  }
  if (!IsKeyword(keyword.c_str())) {
    if (keyword.rfind("Default", 0) == 0 || KeywordFindByName(keyword.c_str()) != nullptr) {
      return "an option or default statement outside its feature's block";
    }
    return "*" + keyword + " is not a keyword of the model description";
  }
  static const std::set<std::string> kInBlock = {"CloseUI", "NumericValue", "StringValue", "PageValue",
                                                 "PageMMValue", "SlotPaper", "TTFS", "OptionCommand"};
  if (keyword == "OpenUI") {
    if (open != nullptr) return std::string("the block of ") + open + " is still open";
    return "the option is not an asterisk and a known feature keyword";
  }
  if (kInBlock.count(keyword) != 0 && open == nullptr) return "*" + keyword + " outside a feature block";
  if (kInBlock.count(keyword) != 0) return "*" + keyword + " does not fit the open feature " + open;
  return "the option or value of *" + keyword + " does not resolve";
}

// An option statement of the open feature whose constant the feature lists
// already: the first statement for a code wins.
bool RepeatsAnOption(const ModelCompileEvent& e) {
  if (e.openFeature == nullptr || std::strcmp(e.statement->keyword.text, e.openFeature) != 0) return false;
  uint16_t code = 0;
  const ModelVocabulary* vocabulary = ModelDefaultVocabulary();
  return e.statement->option.text[0] != 0 && vocabulary->constant(e.statement->option.text, &code) != 0;
}

struct VersionSeen {
  uint32_t line;
  std::string value;
};

struct CheckState {
  const std::string* text;
  const LineIndex* lines;
  std::vector<Finding> findings;
  std::vector<VersionSeen> versions;
};

void Seen(void* user, const ModelCompileEvent& e) {
  auto* state = static_cast<CheckState*>(user);
  const uint32_t line = state->lines->LineOf(e.offset);
  const std::string excerpt = Excerpt(*state->text, e.offset);
  const bool braceFault = e.fault == kReadFaultMisplacedBrace || e.fault == kReadFaultUnopenedBrace ||
                          e.fault == kReadFaultEndInBraces;
  // A brace fault is told at the line of its brace, with that line.
  const uint32_t braceAt = braceFault ? BraceFaultOffset(*state->text, e.offset, e.fault) : e.offset;
  const uint32_t braceLine = state->lines->LineOf(braceAt);
  const std::string braceExcerpt = Excerpt(*state->text, static_cast<uint32_t>(LineStart(*state->text, braceAt)));
  const std::string statementLine = "the statement of line " + std::to_string(line);
  if (e.status == kReadSyntax && braceLine != line) {
    state->findings.push_back({braceLine, "refused by the reader: " + std::string(ModelReadFaultText(e.fault)) + ", in " +
                                              statementLine + ": " + braceExcerpt});
  } else if (e.status == kReadSyntax) {
    state->findings.push_back({line, "refused by the reader: " + std::string(ModelReadFaultText(e.fault)) + ": " + excerpt});
  } else if (e.status == kReadEnd && braceLine != line) {
    state->findings.push_back({braceLine, "lost: the brace opened on this line is never closed, so " + statementLine +
                                              " and every line after it are not read: " + braceExcerpt});
  } else if (e.status == kReadEnd) {
    state->findings.push_back({line, "lost: " + std::string(ModelReadFaultText(e.fault)) +
                                         ", so it and every line after it are not read: " + excerpt});
  } else if (e.answer != kReadOk && RepeatsAnOption(e)) {
    state->findings.push_back({line,
                               "a second option " + std::string(e.statement->option.text) + " of " + e.openFeature +
                                   " is passed over; the first one stands: " + excerpt,
                               true});
  } else if (e.answer != kReadOk) {
    state->findings.push_back({line, "refused by the compiler: " + CompilerRefusal(e) + ": " + excerpt});
  } else if (std::strcmp(e.statement->keyword.text, "FileVersion") == 0) {
    state->versions.push_back({line, e.statement->value.text});
  }
}

// ---------------------------------------------------------------------------
// References

struct Known {
  std::set<int32_t> judges, items, actions, transacts, alertActions, alerts, strings;
};

template <class Row>
std::set<int32_t> Numbers(const CompileList<RuleBlock<Row>>& blocks) {
  std::set<int32_t> out;
  for (const RuleBlock<Row>* b = blocks.head; b != nullptr; b = b->next) out.insert(b->number & 0xFFFF);
  return out;
}

void CheckRef(std::vector<Finding>& findings, const std::set<int32_t>& known, uint64_t number, const char* kind,
              const std::string& where) {
  if (number == 0 || known.count(static_cast<int32_t>(number & 0xFFFF)) != 0) return;
  findings.push_back({0, std::string(kind) + " " + std::to_string(number & 0xFFFF) + ", named by " + where +
                             ", is not defined"});
}

// As the graphics DLL finds a template's feature: the keyword with the
// instance, or an Identity feature of the keyword for any instance.
bool TemplateFeatureExists(uint16_t keywordId, uint16_t instance, const CompileContext* c) {
  for (const FeatureNode* node = c->features.head; node != nullptr; node = node->next) {
    if (node->keywordId != static_cast<int16_t>(keywordId)) continue;
    if (node->instance == instance || (node->type & kUiIdentity) != 0) return true;
  }
  return false;
}

void CheckTemplate(std::vector<Finding>& findings, const Known& k, const CommandList* list, const CompileContext* c,
                   const std::string& where, int depth) {
  if (list == nullptr || depth > kTemplateMaxNesting) return;
  CheckRef(findings, k.judges, static_cast<uint64_t>(list->judge), "Judge", where);
  for (const CommandNode* lists[] = {list->taken, list->other}; const CommandNode* first : lists) {
    for (const CommandNode* n = first; n != nullptr; n = n->next) {
      if (n->kind == kCommandString) {
        CheckRef(findings, k.strings, static_cast<uint64_t>(n->stringNumber), "CommandString", where);
      } else if (n->kind == kCommandNested) {
        CheckTemplate(findings, k, n->nested, c, where, depth + 1);
      } else if (n->kind == kCommandGroup && !TemplateFeatureExists(n->group.keywordId, n->group.instance, c)) {
        const KeywordEntry* kw = KeywordFindById(n->group.keywordId);
        findings.push_back({0, std::string("the feature ") + (kw != nullptr ? kw->name : "?") + ", named by " +
                                   where + ", is not in the model"});
      }
    }
  }
}

void CheckReferences(const CompileContext* c, std::vector<Finding>& findings) {
  Known k;
  for (const JudgeEntry* j = c->judges.head; j != nullptr; j = j->next) {
    if (j->length > 0 && j->program != nullptr) k.judges.insert(j->number & 0xFFFF);
  }
  k.items = Numbers(c->items);
  k.actions = Numbers(c->actions);
  k.transacts = Numbers(c->transacts);
  k.alertActions = Numbers(c->alertActions);
  k.alerts = Numbers(c->alerts);
  for (const CommandStringEntry* s = c->commandStrings.head; s != nullptr; s = s->next) {
    if (s->text != nullptr && s->length > 0) k.strings.insert(s->number);
  }
  const CompileHeader* h = c->header;
  const struct {
    const char* name;
    const CommandList* list;
  } templates[] = {{"JobStart", h->jobStart}, {"JobEnd", h->jobEnd}, {"DocReset", h->docReset},
                   {"PageStart", h->pageStart}, {"PageEnd", h->pageEnd}};
  for (const auto& t : templates) CheckTemplate(findings, k, t.list, c, std::string("the ") + t.name + " template", 0);
  for (const ItemBlock* b = c->items.head; b != nullptr; b = b->next) {
    const std::string where = "Item " + std::to_string(b->number);
    for (const OptionCondition* r = b->rows; r != nullptr; r = r->next) {
      CheckRef(findings, k.judges, r->hiddenJudge, "Judge", where);
      CheckRef(findings, k.judges, r->disabledJudge, "Judge", where);
      CheckRef(findings, k.judges, r->thirdJudge, "Judge", where);
    }
  }
  for (const TransactBlock* b = c->transacts.head; b != nullptr; b = b->next) {
    const std::string where = "Transact " + std::to_string(b->number);
    for (const TransactEntry* r = b->rows; r != nullptr; r = r->next) {
      CheckRef(findings, k.judges, r->judge, "Judge", where);
      CheckRef(findings, k.actions, r->actionBlock, "Action", where);
    }
  }
  for (const AlertActionBlock* b = c->alertActions.head; b != nullptr; b = b->next) {
    const std::string where = "AlertAction " + std::to_string(b->number);
    for (const AlertActionEntry* r = b->rows; r != nullptr; r = r->next) {
      CheckRef(findings, k.transacts, r->transactBlock, "Transact", where);
    }
  }
  for (const AlertBlock* b = c->alerts.head; b != nullptr; b = b->next) {
    const std::string where = "Alert " + std::to_string(b->number);
    for (const AlertEntry* r = b->rows; r != nullptr; r = r->next) {
      CheckRef(findings, k.judges, r->judge, "Judge", where);
      CheckRef(findings, k.alertActions, r->alertActionBlock, "AlertAction", where);
    }
  }
  for (const ExclusiveRule* r = c->exclusives.head; r != nullptr; r = r->next) {
    const KeywordEntry* kw = KeywordFindById(static_cast<uint16_t>(r->keywordId));
    const std::string where = std::string("the Exclusive rule of ") + (kw != nullptr ? kw->name : "?");
    CheckRef(findings, k.judges, r->hiddenJudge, "Judge", where);
    CheckRef(findings, k.judges, r->disabledJudge, "Judge", where);
    CheckRef(findings, k.judges, r->thirdJudge, "Judge", where);
    CheckRef(findings, k.items, r->itemBlock, "Item", where);
    CheckRef(findings, k.alerts, r->alertBlock, "Alert", where);
    CheckRef(findings, k.transacts, r->transactBlock, "Transact", where);
    CheckRef(findings, k.transacts, r->transactBlock2, "Transact", where);
  }
}

// ---------------------------------------------------------------------------
// The listing

void ListModel(const CompileContext* ctx, std::FILE* out) {
  const CompileHeader* header = ctx->header;
  std::fprintf(out, "FileVersion: %s\n", HostToUtf8(header->fileVersion).c_str());
  std::fprintf(out, "features:\n");
  for (const FeatureNode* f = ctx->features.head; f != nullptr; f = f->next) {
    const KeywordEntry* kw = KeywordFindById(static_cast<uint16_t>(f->keywordId));
    std::fprintf(out, "  %-32s item %-5u %s", kw ? kw->name : "?", f->itemId, TypeName(f->type));
    if (f->type & kUiIdentity) std::fprintf(out, " (identity)");
    std::fprintf(out, "\n");
    if (!HasOptionList(f->type) || f->instance != 0) continue;
    for (const OptionRecord* o = static_cast<const OptionRecord*>(f->options); o != nullptr; o = o->next) {
      const ConstantEntry* c = ConstantFindByCode(f->itemId, static_cast<uint16_t>(o->code));
      std::fprintf(out, "      option %-6llu %s\n", static_cast<unsigned long long>(o->code), c ? c->name : "");
    }
  }
  struct {
    const char* name;
    const CommandList* list;
  } templates[] = {{"JobStart", header->jobStart}, {"JobEnd", header->jobEnd}, {"DocReset", header->docReset},
                   {"PageStart", header->pageStart}, {"PageEnd", header->pageEnd}};
  std::fprintf(out, "command templates:\n");
  for (const auto& t : templates) {
    int n = CountNodes(t.list);
    if (n < 0)
      std::fprintf(out, "  %-10s none\n", t.name);
    else
      std::fprintf(out, "  %-10s %d nodes\n", t.name, n);
  }
  std::fprintf(out, "command strings: %d\n", Count(ctx->commandStrings));
  std::fprintf(out,
               "rules: %d judges, %d item blocks, %d actions, %d transacts, %d alerts, %d alert actions, %d "
               "exclusives\n",
               Count(ctx->judges), Count(ctx->items), Count(ctx->actions), Count(ctx->transacts), Count(ctx->alerts),
               Count(ctx->alertActions), Count(ctx->exclusives));
}

bool SameVersion(const std::string& a, const char16_t* b) {
  char16_t wide[16] = {};
  StrAnsiToWide(wide, a.c_str(), 15);
  return b != nullptr && StrEqualIW(wide, b);
}

}  // namespace

int HostCheckModel(const std::string& hostFile, std::FILE* out) {
  std::u16string winPath = u"C:\\Windows\\Temp\\model.zmd";
  std::string target;
  std::error_code ec;
  if (!HostMapPath(winPath, target) ||
      !std::filesystem::copy_file(hostFile, target, std::filesystem::copy_options::overwrite_existing, ec)) {
    std::fprintf(stderr, "zelt-host: cannot read %s: %s\n", hostFile.c_str(),
                 ec ? ec.message().c_str() : "the host root has no C:\\Windows\\Temp");
    return 1;
  }
  std::ifstream in(hostFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const LineIndex lines(text);
  CheckState state{&text, &lines, {}, {}};
  const ModelCompileObserver observer{&state, &Seen};

  std::fprintf(out, "model description: %s\n", hostFile.c_str());
  CompileContext* ctx = ModelCompile(winPath.c_str(), &observer);
  if (ctx == nullptr) {
    // The reader cannot map an empty file; any other failure is memory.
    std::fprintf(out, "error: the description cannot be compiled: %s\n",
                 text.empty() ? "the file is empty" : "the reader could not read it to its end");
    return 1;
  }
  ListModel(ctx, out);

  // FileVersion: the compile keeps the last statement's value, the cache
  // check reads the first one.
  const char16_t* expected = ModelExpectedVersion(nullptr);
  const std::string expectedText = expected != nullptr ? HostToUtf8(expected) : "";
  if (state.versions.empty()) state.findings.push_back({0, "no FileVersion statement"});
  for (size_t i = 1; i < state.versions.size(); ++i) {
    state.findings.push_back({state.versions[i].line,
                              "FileVersion given again (first on line " + std::to_string(state.versions[0].line) +
                                  "): the image takes " + state.versions.back().value +
                                  ", the cache check reads " + state.versions[0].value});
  }
  for (const VersionSeen& v : state.versions) {
    if (!SameVersion(v.value, expected)) {
      state.findings.push_back({v.line, "FileVersion " + v.value + " is not the version this driver expects (" +
                                            expectedText + "), so the image is never cached"});
    }
  }
  CheckReferences(ctx, state.findings);

  const bool versionsMatch = !state.versions.empty() && SameVersion(state.versions.front().value, expected) &&
                             SameVersion(state.versions.back().value, expected);
  // The image as the driver lays it out, and the check it must pass.
  const uint32_t size = ModelSizeImage(ctx);
  auto* block = size != 0 ? static_cast<uint8_t*>(MemAllocZeroed(size)) : nullptr;
  bool imageOk = false;
  if (block != nullptr) {
    std::memcpy(block + ImgHeader::kSize, &size, sizeof size);
    imageOk = ModelSerializeImage(block, ctx) != 0 && ModelCheckImage(block, size) != 0;
  } else {
    ModelFreeCompileContext(ctx);
  }
  MemFree(block);
  if (!imageOk) state.findings.push_back({0, "the compiled image does not pass the image check"});

  std::stable_sort(state.findings.begin(), state.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  size_t errors = 0;
  for (const Finding& f : state.findings) errors += f.note ? 0 : 1;
  const size_t notes = state.findings.size() - errors;
  for (bool note : {false, true}) {
    if (note && notes == 0) continue;
    std::fprintf(out, note ? "notes:\n" : "errors:\n");
    for (const Finding& f : state.findings) {
      if (f.note != note) continue;
      if (f.line != 0) {
        std::fprintf(out, "  line %u: %s\n", f.line, f.text.c_str());
      } else {
        std::fprintf(out, "  %s\n", f.text.c_str());
      }
    }
    if (!note && errors == 0) std::fprintf(out, "  none\n");
  }
  // Of a description with errors nothing is cached: the image holds only
  // what was read and compiled without them.
  if (errors != 0) {
    std::fprintf(out, "image check: %s (of what was read without errors)\n", imageOk ? "passed" : "failed");
    std::fprintf(out, "compiled cache: would not be written: the description has errors\n");
  } else {
    std::fprintf(out, "image check: %s\n", imageOk ? "passed" : "failed");
    std::fprintf(out, "compiled cache: %s\n", imageOk && versionsMatch ? "would be written" : "would not be written");
  }
  std::fprintf(out, "%zu error%s, %zu note%s\n", errors, errors == 1 ? "" : "s", notes, notes == 1 ? "" : "s");
  return errors == 0 ? 0 : 1;
}

int HostShowModel(const std::string& hostFile) { return HostCheckModel(hostFile, stdout); }
