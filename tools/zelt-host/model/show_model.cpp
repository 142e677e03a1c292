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
#include "settings/model/model_scan.h"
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
  uint32_t follows = 0;  // the line of the error this one is a consequence of, 0 for none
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

// The offset where line n (from 1) begins, as LineIndex counts lines.
uint32_t LineOffset(const std::string& text, uint32_t n) {
  uint32_t line = 1;
  for (size_t i = 0; i < text.size() && line < n; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
      if (line == n) return static_cast<uint32_t>(i + 1);
    }
  }
  return 0;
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

// What the item of a feature keyword holds, for a refusal that names it.
const char* ItemHolds(const char* featureKeyword) {
  const KeywordEntry* kw = featureKeyword != nullptr ? KeywordFindByName(featureKeyword) : nullptr;
  switch (kw != nullptr ? ModelItemValueKind(static_cast<uint16_t>(kw->itemId)) : ItemValueKind::None) {
    case ItemValueKind::Number: return "a number";
    case ItemValueKind::Text: return "text";
    case ItemValueKind::Bytes: return "bytes";
    default: return nullptr;
  }
}

// Why the compiler refused a statement the reader read whole.
std::string CompilerRefusal(const ModelCompileEvent& e) {
  const std::string keyword = e.statement->keyword.text;
  const char* open = e.openFeature;
  const char* holds = ItemHolds(open);
  const bool noCodes = holds != nullptr && std::strcmp(holds, "a number") != 0;
  if (open != nullptr && noCodes && (keyword == open || keyword == std::string("Default") + open)) {
    return std::string(keyword == open ? "an option" : "a default") + " of " + open + ", whose item holds " + holds +
           ": no option code fits it";
  }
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
    const char* feature = e.statement->option.text[0] == '*' ? e.statement->option.text + 1 : nullptr;
    if (const KeywordEntry* kw = feature != nullptr ? KeywordFindByName(feature) : nullptr; kw != nullptr) {
      FeatureNode node{};
      const uint16_t type = ModelParseUiType(e.statement->value.text, &node, ModelDefaultVocabulary());
      if (!ModelFeatureFitsItem(type, static_cast<uint16_t>(kw->itemId), (type & kUiIdentity) != 0)) {
        return std::string("a ") + TypeName(type) + " feature does not fit " + feature + ", whose item holds " +
               ItemHolds(feature);
      }
    }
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
  if (const char* holds = ItemHolds(e.openFeature); holds != nullptr && std::strcmp(holds, "a number") != 0) return false;
  uint16_t code = 0;
  const ModelVocabulary* vocabulary = ModelDefaultVocabulary();
  return e.statement->option.text[0] != 0 && vocabulary->constant(e.statement->option.text, &code) != 0;
}

struct VersionSeen {
  uint32_t line;
  std::string value;
};

// A feature block whose OpenUI (or a statement written in its place, a
// keyword with a typo) was refused: the statements up to its CloseUI are
// refused in turn.
struct LostBlock {
  uint32_t line = 0;
  std::string feature;
};

struct CheckState {
  const std::string* text;
  const LineIndex* lines;
  std::vector<Finding> findings;
  std::vector<VersionSeen> versions;
  LostBlock lost;                                      // the block being lost, line 0 when none
  std::map<std::string, uint32_t> lostFeatures;       // feature name -> line of its refused OpenUI
  std::map<std::string, uint32_t> refusedBlocks;      // "Judge 9" -> line of its refused statement
  std::map<std::string, uint32_t> statementLines;     // "Judge 9", "JobStart", "Exclusive" -> its line
  std::map<std::string, uint32_t> numericLines;       // feature name -> line of its NumericValue
};

// "Judge 9" for a rule block or command string statement, "" for any other.
std::string BlockKey(const Statement* statement) {
  static const std::set<std::string> kNumbered = {"Judge", "Item", "Action", "Transact", "AlertAction", "Alert",
                                                  "CommandString"};
  const std::string keyword = statement->keyword.text;
  if (kNumbered.count(keyword) == 0 || statement->option.text[0] == 0) return "";
  return keyword + " " + std::to_string(ModelParseBlockNumber(statement->option.text) & 0xFFFF);
}

// The feature name an OpenUI-like statement names ("*KVD_..." as its
// option), or "" when its option is no known feature keyword.
std::string OpenedFeature(const Statement* statement) {
  const char* option = statement->option.text;
  if (option[0] != '*' || KeywordFindByName(option + 1) == nullptr) return "";
  return option + 1;
}

void Seen(void* user, const ModelCompileEvent& e) {
  auto* state = static_cast<CheckState*>(user);
  const uint32_t line = state->lines->LineOf(e.offset);
  const size_t before = state->findings.size();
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
  if (e.status != kReadOk) return;
  const std::string keyword = e.statement->keyword.text;
  const bool refused = state->findings.size() > before && !state->findings.back().note;
  if (refused) {
    Finding& finding = state->findings.back();
    const std::string key = BlockKey(e.statement);
    if (!key.empty() && state->refusedBlocks.count(key) == 0) state->refusedBlocks[key] = line;
    const std::string feature = e.openFeature == nullptr ? OpenedFeature(e.statement) : "";
    if (state->lost.line != 0 && e.openFeature == nullptr) {
      // A statement of the block whose opening was refused.
      finding.follows = state->lost.line;
    } else if (!feature.empty()) {
      state->lost = {line, feature};
      if (state->lostFeatures.count(feature) == 0) state->lostFeatures[feature] = line;
    }
  } else if (e.answer == kReadOk) {
    const std::string key = BlockKey(e.statement);
    if (!key.empty() && state->statementLines.count(key) == 0) state->statementLines[key] = line;
    if (keyword == "CommandGroup") {
      // The value's first word names the template (the scanner has cut it).
      std::string group = e.statement->value.text;
      group = group.substr(0, group.find_first_of(" \t{"));
      state->statementLines[group] = line;
    } else if (keyword == "Exclusive" && state->statementLines.count("Exclusive") == 0) {
      state->statementLines["Exclusive"] = line;
    } else if (keyword == "NumericValue" && e.openFeature != nullptr) {
      state->numericLines[e.openFeature] = line;
    }
  }
  if (keyword == "CloseUI") state->lost = {};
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

// Where a reference stands: the line of the statement that names it (a
// template's CommandGroup, a rule block, the first Exclusive statement).
struct Where {
  std::string text;  // "the JobStart template", "Item 5"
  uint32_t line;
};

void CheckRef(CheckState& state, const std::set<int32_t>& known, uint64_t number, const char* kind,
              const Where& where) {
  if (number == 0 || known.count(static_cast<int32_t>(number & 0xFFFF)) != 0) return;
  const std::string key = std::string(kind) + " " + std::to_string(number & 0xFFFF);
  const auto refused = state.refusedBlocks.find(key);
  state.findings.push_back({where.line, key + ", named by " + where.text + ", is not defined", false,
                            refused != state.refusedBlocks.end() ? refused->second : 0});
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

void CheckTemplate(CheckState& state, const Known& k, const CommandList* list, const CompileContext* c,
                   const Where& where, int depth) {
  if (list == nullptr || depth > kTemplateMaxNesting) return;
  CheckRef(state, k.judges, static_cast<uint64_t>(list->judge), "Judge", where);
  for (const CommandNode* lists[] = {list->taken, list->other}; const CommandNode* first : lists) {
    for (const CommandNode* n = first; n != nullptr; n = n->next) {
      if (n->kind == kCommandString) {
        CheckRef(state, k.strings, static_cast<uint64_t>(n->stringNumber), "CommandString", where);
      } else if (n->kind == kCommandNested) {
        CheckTemplate(state, k, n->nested, c, where, depth + 1);
      } else if (n->kind == kCommandGroup && !TemplateFeatureExists(n->group.keywordId, n->group.instance, c)) {
        const KeywordEntry* kw = KeywordFindById(n->group.keywordId);
        const std::string name = kw != nullptr ? kw->name : "?";
        // A feature whose block was refused is missing because of that.
        const auto lost = state.lostFeatures.find(name);
        state.findings.push_back({where.line, "the feature " + name + ", named by " + where.text + ", is not in the model",
                                  false, lost != state.lostFeatures.end() ? lost->second : 0});
      }
    }
  }
}

void CheckReferences(const CompileContext* c, CheckState& state) {
  const auto at = [&state](const std::string& text, const std::string& key) {
    const auto found = state.statementLines.find(key);
    return Where{text, found != state.statementLines.end() ? found->second : 0};
  };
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
  for (const auto& t : templates)
    CheckTemplate(state, k, t.list, c, at(std::string("the ") + t.name + " template", t.name), 0);
  for (const ItemBlock* b = c->items.head; b != nullptr; b = b->next) {
    const Where where = at("Item " + std::to_string(b->number), "Item " + std::to_string(b->number & 0xFFFF));
    for (const OptionCondition* r = b->rows; r != nullptr; r = r->next) {
      CheckRef(state, k.judges, r->hiddenJudge, "Judge", where);
      CheckRef(state, k.judges, r->disabledJudge, "Judge", where);
      CheckRef(state, k.judges, r->thirdJudge, "Judge", where);
    }
  }
  for (const TransactBlock* b = c->transacts.head; b != nullptr; b = b->next) {
    const Where where = at("Transact " + std::to_string(b->number), "Transact " + std::to_string(b->number & 0xFFFF));
    for (const TransactEntry* r = b->rows; r != nullptr; r = r->next) {
      CheckRef(state, k.judges, r->judge, "Judge", where);
      CheckRef(state, k.actions, r->actionBlock, "Action", where);
    }
  }
  for (const AlertActionBlock* b = c->alertActions.head; b != nullptr; b = b->next) {
    const Where where =
        at("AlertAction " + std::to_string(b->number), "AlertAction " + std::to_string(b->number & 0xFFFF));
    for (const AlertActionEntry* r = b->rows; r != nullptr; r = r->next) {
      CheckRef(state, k.transacts, r->transactBlock, "Transact", where);
    }
  }
  for (const AlertBlock* b = c->alerts.head; b != nullptr; b = b->next) {
    const Where where = at("Alert " + std::to_string(b->number), "Alert " + std::to_string(b->number & 0xFFFF));
    for (const AlertEntry* r = b->rows; r != nullptr; r = r->next) {
      CheckRef(state, k.judges, r->judge, "Judge", where);
      CheckRef(state, k.alertActions, r->alertActionBlock, "AlertAction", where);
    }
  }
  for (const ExclusiveRule* r = c->exclusives.head; r != nullptr; r = r->next) {
    const KeywordEntry* kw = KeywordFindById(static_cast<uint16_t>(r->keywordId));
    const Where where = at(std::string("the Exclusive rule of ") + (kw != nullptr ? kw->name : "?"), "Exclusive");
    CheckRef(state, k.judges, r->hiddenJudge, "Judge", where);
    CheckRef(state, k.judges, r->disabledJudge, "Judge", where);
    CheckRef(state, k.judges, r->thirdJudge, "Judge", where);
    CheckRef(state, k.items, r->itemBlock, "Item", where);
    CheckRef(state, k.alerts, r->alertBlock, "Alert", where);
    CheckRef(state, k.transacts, r->transactBlock, "Transact", where);
    CheckRef(state, k.transacts, r->transactBlock2, "Transact", where);
  }
}

// ---------------------------------------------------------------------------
// Numeric features

// A numeric feature's default must lie in its range, and the range's
// minimum must not pass its maximum; each is told at the NumericValue line
// whose record the feature keeps (its last).
void CheckNumericRanges(const CompileContext* c, CheckState& state) {
  for (const auto& [name, line] : state.numericLines) {
    const KeywordEntry* kw = KeywordFindByName(name.c_str());
    const FeatureNode* node = c->features.head;
    while (node != nullptr && (kw == nullptr || node->keywordId != static_cast<int16_t>(kw->keywordId))) node = node->next;
    if (node == nullptr || (node->type & 0x0FFF) != kUiNumeric || node->options == nullptr) continue;
    const auto* value = static_cast<const NumericValueRecord*>(node->options);
    const std::string range = std::to_string(value->minimum) + " to " + std::to_string(value->maximum);
    if (value->minimum > value->maximum) {
      state.findings.push_back({line, "the range of " + name + " runs backwards: minimum " +
                                          std::to_string(value->minimum) + " is above maximum " +
                                          std::to_string(value->maximum) + ": " +
                                          Excerpt(*state.text, LineOffset(*state.text, line))});
    } else if (value->defaultValue < value->minimum || value->defaultValue > value->maximum) {
      state.findings.push_back({line, "the default " + std::to_string(value->defaultValue) + " of " + name +
                                          " lies outside its range " + range + ": " +
                                          Excerpt(*state.text, LineOffset(*state.text, line))});
    }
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
  CheckReferences(ctx, state);
  CheckNumericRanges(ctx, state);
  if (ctx->misfits != 0) {
    state.findings.push_back({0, "the driver makes no image of this description, since it hands an item a value of a "
                                 "kind the item cannot hold: no printer on it is set up"});
  }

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

  // In line order, each consequence right after the error it follows
  // from; what concerns the description as a whole comes last.
  const auto anchor = [](const Finding& f) {
    const uint32_t at = f.follows != 0 ? f.follows : f.line;
    return at != 0 ? at : UINT32_MAX;
  };
  std::stable_sort(state.findings.begin(), state.findings.end(), [&anchor](const Finding& a, const Finding& b) {
    if (anchor(a) != anchor(b)) return anchor(a) < anchor(b);
    if ((a.follows != 0) != (b.follows != 0)) return a.follows == 0;
    return a.line < b.line;
  });
  size_t errors = 0, following = 0;
  for (const Finding& f : state.findings) {
    errors += f.note ? 0 : 1;
    following += !f.note && f.follows != 0 ? 1 : 0;
  }
  const size_t notes = state.findings.size() - errors;
  for (bool note : {false, true}) {
    if (note && notes == 0) continue;
    std::fprintf(out, note ? "notes:\n" : "errors:\n");
    for (const Finding& f : state.findings) {
      if (f.note != note) continue;
      if (f.follows != 0 && f.line != 0) {
        std::fprintf(out, "    line %u, follows from line %u: %s\n", f.line, f.follows, f.text.c_str());
      } else if (f.follows != 0) {
        std::fprintf(out, "    follows from line %u: %s\n", f.follows, f.text.c_str());
      } else if (f.line != 0) {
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
  std::fprintf(out, "%zu error%s", errors, errors == 1 ? "" : "s");
  if (following != 0) std::fprintf(out, " (%zu of them following from the others)", following);
  std::fprintf(out, ", %zu note%s\n", notes, notes == 1 ? "" : "s");
  return errors == 0 ? 0 : 1;
}

int HostShowModel(const std::string& hostFile) { return HostCheckModel(hostFile, stdout); }
