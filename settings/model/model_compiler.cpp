// Statement dispatch, feature blocks and the statements outside them.
#include "settings/model/model_compiler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "settings/model/model_scan.h"
#include "settings/model/rule_compiler.h"
#include "settings/model/text_convert.h"

namespace {

// Turns the statements of a model text into a compile context. ModelCompileMemory reads them one
// by one, ModelDispatchStatement picks a handler, and the handler stores its result in the
// context's header, feature list or arena. OpenUI opens a block by setting featureName, keywordId
// and instance; until CloseUI clears them, option, default and value statements apply to that
// keyword's features. Value statements look up options that option statements have already added,
// so the options must come first. Handlers answer 1 for a statement taken and 0 for one refused; a
// refusal is reported to the observer and reading goes on.
constexpr ModelVocabularyRow kUiTypes[] = {
    {"PickOne", kUiPickOne},   {"PickMany", kUiPickMany},  {"Boolean", kUiBoolean},
    {"Numeric", kUiNumeric},   {"String", kUiString},      {"PickPage", kUiPickPage},
    {"PickSlot", kUiPickSlot}, {"FontTbl", kUiFontTbl},    {"Identity", kUiIdentity},
    {"TypeUnknown", kUiTypeUnknown}, {nullptr, 1}};
// StringValue looks up a single word here, so a record gets one of these values although they are
// distinct bits.
constexpr ModelVocabularyRow kCharTypes[] = {
    {"MultiByte", 1}, {"ASCII", 2}, {"Numeric", 4}, {"Capital", 8}, {"Small", 0x10}, {nullptr, 1}};
constexpr ModelVocabularyRow kStringFlags[] = {
    {"Password", 0x100}, {"ShowCapital", 0x200}, {"ShowSmall", 0x400}, {nullptr, 0}};
// Used for the condition value of a PageValue row, after the word has failed to match a vocabulary
// constant.
constexpr ModelVocabularyRow kBooleanWords[] = {{"True", 1}, {"False", 0}, {nullptr, 0}};
// The numbers are the case labels in ModelParseCommandGroup; change both together.
constexpr ModelVocabularyRow kCommandGroups[] = {
    {"JobStart", 1}, {"JobEnd", 2}, {"PageStart", 3}, {"PageEnd", 4}, {"DocReset", 5}, {nullptr, 0}};
// The numbers are compared with kind in ParseElements, and those of kElementTypes are the case
// labels of its inner switch.
constexpr ModelVocabularyRow kTemplateLabels[] = {{"Command", 1}, {"Type", 2}, {nullptr, 0}};
constexpr ModelVocabularyRow kElementTypes[] = {
    {"GroupType", 1}, {"StringType", 2}, {"FontType", 4}, {nullptr, 0}};

// ---- small cursor helpers over a value --------------------------------

char Cur(const TokenBuffer* v) { return v->text[v->length]; }
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return IsBlankOrTab(c) || c == '\n' || c == '\r'; }
void SkipSpaces(TokenBuffer* v) {
  while (IsSpace(Cur(v))) ++v->length;
}
// After blanks and line ends, consumes ch when it stands there.
bool Expect(TokenBuffer* v, char ch) {
  // The white space is consumed even when ch does not follow; the character found instead stays to
  // be read.
  SkipSpaces(v);
  if (Cur(v) != ch) return false;
  ++v->length;
  return true;
}

// Position of the brace that closes the element opened just before the
// cursor (quotes and their escapes honoured), or 0 when there is none.
uint32_t FindElementClose(const TokenBuffer* v) {
  bool quoted = false;
  // Depth starts at 1 for the brace already consumed. In "a {b} c} d" it rises to 2 at index 2,
  // falls to 1 at index 4 and reaches 0 at index 7, which is returned.
  uint32_t depth = 1;
  for (uint32_t pos = v->length; v->text[pos] != '\0'; ++pos) {
    const char c = v->text[pos];
    if (quoted) {
      // Inside quotes % escapes the next character, so %" does not end the text. The test for the
      // terminator keeps the scan from stepping past the end of the buffer.
      if (c == '%' && v->text[pos + 1] != '\0') {
        ++pos;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return pos;
    }
  }
  // 0 can mean "none" because callers have already consumed an opening brace, so a real closing
  // brace stands at 1 or later.
  return 0;
}

// Reads the quoted text at the cursor and hands it to the context's arena, so callers keep the
// pointer in their records and never free it. after receives the character that follows, which
// callers test to see whether more is to come.
char* QuotedText(CompileContext* context, TokenBuffer* v, char* after) {
  char* text = ModelReadQuotedText(v, after, &context->leadBytes);
  return text != nullptr ? static_cast<char*>(context->arena.Adopt(text)) : nullptr;
}

// A null name is accepted and simply fails, so the result of ModelReadWord can be passed in
// unchecked.
bool Constant(const CompileContext* context, const char* name, uint16_t* code) {
  return name != nullptr && context->vocabulary->constant(name, code) != 0;
}

// featureName is the one mark of an open block; keywordId and instance mean something only while
// it is set.
bool InBlock(const CompileContext* context) { return context->featureName != nullptr; }

// The feature whose options a feature uses: an Identity feature those of its
// source, an instance copy those of the first feature of its keyword.
FeatureNode* OptionOwner(const CompileContext* context, FeatureNode* node) {
  if (node->instance == 0) return node;
  // In an Identity feature, instance holds the keyword id of the source feature rather than an
  // instance number; ModelParseUiType puts it there.
  FeatureNode* owner = (node->type & kUiIdentity)
                           ? ModelFindCompiledFeature(static_cast<int16_t>(node->instance), context)
                           : ModelFindCompiledFeature(node->keywordId, context);
  return owner != nullptr ? owner : node;
}

// The feature that value statements of the open block apply to: the
// keyword's instance-0 feature, or its first when it has none yet.
FeatureNode* BlockFeature(const CompileContext* context) {
  if (!InBlock(context)) return nullptr;
  // Options and values belong to the keyword, so a statement inside the block of instance 2 still
  // reaches the instance-0 feature. CurrentFeature, in contrast, gives the instance that is open.
  if (FeatureNode* base = ModelFindCompiledFeatureInstance(context->keywordId, 0, context)) return base;
  return ModelFindCompiledFeature(context->keywordId, context);
}

// Tells whether a node still waits for its keyword's instance-0 feature, by comparing addresses.
// The pointer returned goes into a vector and is good only until that vector changes.
CompileContext::PendingInstance* PendingOf(CompileContext* context, const FeatureNode* node) {
  for (CompileContext::PendingInstance& p : context->pendingInstances)
    if (p.node == node) return &p;
  return nullptr;
}

// The position of the option whose code is code among the options of owner,
// by the rule of CloseUI: -1 when none has it.
int16_t OptionIndex(const FeatureNode* owner, int16_t code) {
  int16_t count = 0;
  for (const auto* option = static_cast<const OptionRecord*>(owner->options); option != nullptr;
       option = option->next, ++count) {
    // Going through uint16_t undoes the sign of the stored default: code 40000 is held as -25536
    // and would otherwise be widened to a huge 64-bit number that matches no option.
    if (option->code == static_cast<uint64_t>(static_cast<uint16_t>(code))) return count;
  }
  return -1;
}

// An instance-0 feature just closed: the instance features of its keyword
// that came before it become its copies, as they would be had they followed.
void AdoptPendingInstances(CompileContext* context, const FeatureNode* base) {
  auto& pending = context->pendingInstances;
  for (auto it = pending.begin(); it != pending.end();) {
    FeatureNode* node = it->node;
    // Nodes of other keywords stay in the list. The iterator advances here only, since erase below
    // already returns the next entry.
    if (node->keywordId != base->keywordId) {
      ++it;
      continue;
    }
    node->type = base->type;
    // The list is shared by pointer, not copied, so base and copies see the same option records.
    node->options = base->options;
    // A command the instance set in its own block wins over that of the base.
    if (node->command == nullptr) node->command = base->command;
    // CloseUI has already turned the base's default from a code into a position, so it can be
    // taken over as it is.
    node->defaultValue = base->defaultValue;
    // A default the instance stated itself is still a code and is resolved now that the options
    // exist. With base codes 7, 9 and 12, a default of 9 becomes position 1, and a code not in the
    // list becomes 0.
    if (it->ownDefault && (base->type & 1)) {
      const int16_t index = OptionIndex(base, it->defaultCode);
      node->defaultValue = index >= 0 ? index : 0;
    }
    it = pending.erase(it);
  }
}

// Finds the feature with exactly the open instance number. Default, OptionCommand and CloseUI work
// on this one, so an instance can have a default and a command of its own.
FeatureNode* CurrentFeature(const CompileContext* context) {
  return InBlock(context) ? ModelFindCompiledFeatureInstance(context->keywordId, context->instance, context)
                          : nullptr;
}

// Appends an option of code to the feature's list unless the code is there.
OptionRecord* AddOption(CompileContext* context, FeatureNode* node, uint16_t code, char* text) {
  // The walk both looks for a duplicate and finds the tail, so options keep the order of the text;
  // positions computed by OptionIndex and CloseUI depend on that order.
  OptionRecord* last = nullptr;
  for (OptionRecord* option = static_cast<OptionRecord*>(node->options); option != nullptr; option = option->next) {
    if (option->code == code) return nullptr;  // the first statement for a code wins
    last = option;
  }
  // The record size depends on the feature's type, because PageValue, SlotPaper and TTFS later
  // cast the option to their larger records. The type must therefore be settled before the first
  // option is added.
  auto* option = static_cast<OptionRecord*>(context->arena.Alloc(ModelOptionRecordSize(node->type)));
  if (option == nullptr) return nullptr;
  // Neither next nor the fields of the larger records are set here, so Alloc must hand out zeroed
  // memory. A null result from this method means either a duplicate code or no memory.
  option->code = code;
  option->text = text;
  if (last != nullptr) {
    last->next = option;
  } else {
    node->options = option;
  }
  return option;
}

OptionRecord* FindOption(const FeatureNode* node, uint64_t code) {
  for (OptionRecord* option = static_cast<OptionRecord*>(node->options); option != nullptr; option = option->next) {
    if (option->code == code) return option;
  }
  return nullptr;
}

// The option named by option2 of a value statement, in a feature of the
// given base type.
OptionRecord* NamedOption(CompileContext* context, Statement* statement, uint16_t baseType) {
  FeatureNode* node = BlockFeature(context);
  uint16_t code = 0;
  // The base type check is what makes the callers' casts to PaperOption, SlotOption and
  // FontTableOption fit the record that AddOption allocated.
  if (node == nullptr || ModelBaseType(node->type) != baseType || statement->value.text[0] == '\0') return nullptr;
  if (!Constant(context, statement->option2.text, &code)) return nullptr;
  // The name must be a known constant and also an option already in the list; a value statement
  // ahead of its option is refused.
  return FindOption(node, code);
}

template <class Record>
Record* ValueRecord(CompileContext* context, FeatureNode* node) {
  // A feature without an option list keeps one value record in the same options field. It is
  // created by whichever statement comes first, default or value, and shared by the later ones.
  // The caller must have checked the base type, since the cast here is unchecked.
  if (node->options == nullptr) node->options = context->arena.New<Record>();
  return static_cast<Record*>(node->options);
}

// Reads "IDList {" at the start of the value.
bool OpenIdList(TokenBuffer* v) {
  v->length = 0;
  char delimiter = 0;
  const char* word = ModelReadWord(v, &delimiter);
  if (word == nullptr || std::strcmp(word, "IDList") != 0) return false;
  // ModelReadWord takes the delimiter along with the word, so in "IDList{" the brace is already
  // consumed, while in "IDList {" it must still be skipped to.
  return delimiter == '{' || ModelSkipPast(v, '{') != nullptr;
}

// Walks the braced elements of an IDList; onElement(v) runs with the value
// cut at the element's closing brace and returns false to stop.
template <class OnElement>
void ForEachElement(TokenBuffer* v, OnElement onElement) {
  for (;;) {
    // Anything but an opening brace ends the walk, be it the brace that closes the list or the end
    // of the value.
    if (!Expect(v, '{')) return;
    const uint32_t close = FindElementClose(v);
    if (close == 0) return;
    // Cutting the value here keeps the reads in onElement from running into the next element.
    v->text[close] = '\0';
    const bool more = onElement(v);
    // The cursor is set from the brace and not from where onElement stopped, so an element read
    // only in part does not disturb the next one.
    v->length = close + 1;
    if (!more) return;
  }
}

// ---- command templates -------------------------------------------------

CommandList* ParseCommandList(CompileContext* context, TokenBuffer* v, bool conditional, int nesting);

// Allocates a node of the given kind, or gives null when the arena has no memory; callers then
// leave the node out of the list.
CommandNode* NewNode(CompileContext* context, int64_t kind) {
  auto* node = context->arena.New<CommandNode>();
  if (node != nullptr) node->kind = kind;
  return node;
}

// A Command element after its colon: a rule reference, a brace and the nested list.
CommandNode* ParseCommandElement(CompileContext* context, TokenBuffer* v, int nesting) {
  char delimiter = 0;
  const char* ref = ModelReadWord(v, &delimiter);
  if (ref == nullptr) return nullptr;
  // A result of 0 makes the nested list unconditional, and ParseCommandList then looks for no Else
  // branch.
  const uint16_t judge = ModelResolveRef(context, ref, kRefJudge);
  if (delimiter != '{' && !Expect(v, '{')) return nullptr;
  CommandList* nested = ParseCommandList(context, v, judge != 0, nesting + 1);
  // An element whose list came out empty, or lies too deep, yields no node.
  if (nested == nullptr) return nullptr;
  nested->judge = judge;
  CommandNode* node = NewNode(context, kCommandNested);
  if (node != nullptr) node->nested = nested;
  return node;
}

// Reads "label: value" pairs up to the closing brace or the end of the value. A pair that yields
// no node is left out and reading goes on; a missing word or colon ends the list with the nodes
// gathered so far. An empty list is returned as null.
CommandNode* ParseElements(CompileContext* context, TokenBuffer* v, int nesting) {
  CompileList<CommandNode> nodes;
  for (;;) {
    char delimiter = 0;
    const char* label = ModelReadWord(v, &delimiter);
    if (label == nullptr || *label == '\0') break;
    const int32_t kind = ModelLookupVocabulary(kTemplateLabels, label);
    if (ModelSkipPast(v, ':') == nullptr) break;
    CommandNode* node = nullptr;
    if (kind == 1) {
      node = ParseCommandElement(context, v, nesting);
    } else if (kind == 2) {
      const char* type = ModelReadWord(v, &delimiter);
      switch (type != nullptr ? ModelLookupVocabulary(kElementTypes, type) : 0) {
        case 1: {
          const char* name = ModelReadWord(v, &delimiter);
          uint16_t keywordId = 0;
          uint16_t itemId = 0;
          // For an unknown keyword the rest of its line is skipped, so that a number or word
          // behind it is not taken for the next label.
          if (name == nullptr || !context->vocabulary->keyword(name, &keywordId, &itemId)) {
            while (Cur(v) != '\0' && Cur(v) != '\n' && Cur(v) != '\r') ++v->length;
            break;
          }
          uint16_t instance = 0;
          // The instance number must stand on the same line as the keyword. If the keyword ended
          // at a line end, digits on the next line are left alone and the instance stays 0.
          if (delimiter != '\n' && delimiter != '\r' && delimiter != '\0') {
            while (IsBlankOrTab(Cur(v))) ++v->length;
            if (Cur(v) >= '0' && Cur(v) <= '9') {
              char next = 0;
              instance = static_cast<uint16_t>(ModelReadInt(v, &next));
            }
          }
          node = NewNode(context, kCommandGroup);
          if (node != nullptr) {
            node->group.keywordId = keywordId;
            node->group.instance = instance;
          }
          break;
        }
        case 2: {
          char next = 0;
          const int32_t number = ModelReadInt(v, &next);
          // A number of 0, which also results when no number can be read, adds no node.
          if (number != 0) {
            node = NewNode(context, kCommandString);
            if (node != nullptr) node->stringNumber = number;
          }
          break;
        }
        case 4:
          node = NewNode(context, kCommandFont);
          break;
      }
    }
    if (node != nullptr) nodes.Append(node);
    SkipSpaces(v);
    // The closing brace is consumed here, so the caller finds the cursor just behind the list,
    // where an Else branch may follow.
    if (Cur(v) == '}') {
      ++v->length;
      break;
    }
    if (Cur(v) == '\0') break;
  }
  return nodes.head;
}

// The next word without consuming anything; its delimiter in *delimiter.
std::string_view PeekWord(const TokenBuffer* v, char* delimiter, uint32_t* end) {
  uint32_t pos = v->length;
  while (IsSpace(v->text[pos])) ++pos;
  const uint32_t start = pos;
  while (v->text[pos] != '\0' && !ModelCharIs(static_cast<unsigned char>(v->text[pos]), kCharDelimiter)) ++pos;
  *delimiter = v->text[pos];
  *end = pos;
  // The view points into the value's buffer and holds only as long as that text is not changed.
  return {v->text + start, pos - start};
}

CommandList* ParseCommandList(CompileContext* context, TokenBuffer* v, bool conditional, int nesting) {
  // Bounds the recursion between ParseCommandList, ParseElements and ParseCommandElement. A chain
  // of ElseIf counts too, since each link parses its list one level deeper.
  if (nesting > kTemplateMaxNesting) return nullptr;
  auto* list = context->arena.New<CommandList>();
  if (list == nullptr) return nullptr;
  list->taken = ParseElements(context, v, nesting);
  // Only a list with a judge can have an Else branch. Elsewhere a following word is left for the
  // caller to read as an ordinary label.
  if (conditional) {
    // Else branches are looked at without consuming a word that is no part of them.
    char delimiter = 0;
    uint32_t end = 0;
    const std::string_view word = PeekWord(v, &delimiter, &end);
    uint32_t after = end;
    while (IsSpace(v->text[after])) ++after;
    // The word counts as a branch only with its own punctuation, a colon after ElseIf and a brace
    // after Else. Otherwise the cursor stays where it was.
    if (word == "ElseIf" && v->text[after] == ':') {
      v->length = after + 1;
      // An ElseIf becomes a single nested node in other, whose list carries the second judge. "A,
      // ElseIf B, Else" is thus stored as list A whose other holds list B, whose other holds the
      // last elements.
      list->other = ParseCommandElement(context, v, nesting);
    } else if (word == "Else" && v->text[after] == '{') {
      v->length = after + 1;
      list->other = ParseElements(context, v, nesting + 1);
    }
  }
  // A list with an empty taken part is kept as long as its other branch has something.
  if (list->taken == nullptr && list->other == nullptr) return nullptr;
  return list;
}

// Fills a header field with an array of font entries read from an IDList and sets its count. A
// later statement replaces the earlier array as a whole.
int ParseFontList(CompileContext* context, Statement* statement, FontEntry*** field, int32_t* count) {
  TokenBuffer* v = &statement->value;
  if (!OpenIdList(v)) return 0;
  std::vector<FontEntry*> entries;
  // Growing the vector can throw; the exception is turned into a refusal here, and the field and
  // count keep their former contents.
  try {
    ForEachElement(v, [&](TokenBuffer* element) {
      char after = 0;
      char* name = QuotedText(context, element, &after);
      // An element without a readable name stops the walk, but the entries before it are kept.
      if (name == nullptr) return false;
      char next = 0;
      auto* entry = context->arena.New<FontEntry>();
      if (entry == nullptr) return false;
      entry->name = name;
      entry->id = ModelReadInt(element, &next);
      entries.push_back(entry);
      return true;
    });
  } catch (...) {
    return 0;
  }
  *field = nullptr;
  *count = 0;
  // A list without entries is accepted and leaves an empty table. The field and count were cleared
  // before the allocation below, so a failure there cannot leave an old array behind.
  if (entries.empty()) return 1;
  auto** array = static_cast<FontEntry**>(context->arena.Alloc(entries.size() * sizeof(FontEntry*)));
  if (array == nullptr) return 0;
  std::memcpy(array, entries.data(), entries.size() * sizeof(FontEntry*));
  *field = array;
  *count = static_cast<int32_t>(entries.size());
  return 1;
}

char16_t* QuotedWide(CompileContext* context, TokenBuffer* v) {
  int32_t bytes = 0;
  int32_t consumed = 0;
  char after = 0;
  // The text is decoded in place at the cursor: bytes is the length of the result, consumed the
  // length of the source it came from, which also covers quotes and escapes. The conversion needs
  // the first, moving the cursor the second.
  ModelReadQuoted(ModelValueAtCursor(v), &bytes, &consumed, &after, &context->leadBytes);
  // When nothing was decoded the cursor does not move, and the callers leave the header field as
  // it was.
  if (bytes <= 0) return nullptr;
  auto* wide = static_cast<char16_t*>(context->arena.Alloc(static_cast<size_t>(bytes) * sizeof(char16_t)));
  if (wide != nullptr) StrAnsiToWide(wide, ModelValueAtCursor(v), bytes);
  v->length += static_cast<uint32_t>(consumed);
  return wide;
}

// Statements named after the open feature, alone or behind "Default", are not listed, since their
// keyword changes with the block; ModelDispatchStatement handles those first. The context's
// keywordCache stores a position in this table plus one.
constexpr ModelKeywordRow kKeywordRows[] = {
    {"FileVersion", ModelParseFileVersion},
    {"OpenUI", ModelParseOpenUI},
    {"CloseUI", ModelParseCloseUI},
    {"NumericValue", ModelParseNumericValue},
    {"StringValue", ModelParseStringValue},
    {"PageValue", ModelParsePageValue},
    {"PageMMValue", ModelParsePageMmValue},
    {"SlotPaper", ModelParseSlotPaper},
    {"OptionCommand", ModelParseOptionCommand},
    {"CommandGroup", ModelParseCommandGroup},
    {"DeviceFonts", ModelParseDeviceFonts},
    {"FontCartridge", ModelParseFontCartridge},
    {"TTFS", ModelParseTtfs},
    {"CommandString", ModelParseCommandString},
    {"Judge", ModelParseJudge},
    {"Item", ModelParseItem},
    {"Action", ModelParseAction},
    {"Transact", ModelParseTransact},
    {"AlertAction", ModelParseAlertAction},
    {"Alert", ModelParseAlert},
    {"Exclusive", ModelParseExclusive},
    {"UIResDLLName", ModelParseUiResDll},
    {"ExcDepDLLName", ModelParseExcDepDll},
};
static_assert(std::size(kKeywordRows) == 23);

}  // namespace

std::span<const ModelKeywordRow> ModelKeywordRows() { return kKeywordRows; }

// Returns the type bits of "A" or "A | B", the two combined with OR; anything after the second
// word is ignored. For an Identity type it also writes to the node: instance receives the keyword
// id of the source named after the asterisk.
uint16_t ModelParseUiType(const char* value, FeatureNode* node, const ModelVocabulary* vocabulary) {
  auto wordAt = [](const char* text, size_t* length) {
    size_t n = 0;
    while (text[n] != '\0' && text[n] != '|' && !IsBlankOrTab(text[n])) ++n;
    *length = n;
  };
  auto lookup = [](const char* text, size_t n) -> uint16_t {
    // The word must fit the local buffer with its terminator, so 23 characters are the limit. A
    // longer one gets 1, the value in the null row of kUiTypes.
    if (n >= 24) return 1;
    char word[24];
    std::memcpy(word, text, n);
    word[n] = '\0';
    return static_cast<uint16_t>(ModelLookupVocabulary(kUiTypes, word));
  };
  size_t n = 0;
  wordAt(value, &n);
  uint16_t type = lookup(value, n);
  const char* rest = value + n;
  if (type == kUiIdentity) {
    while (IsBlankOrTab(*rest)) ++rest;
    if (*rest == '*') {
      uint16_t keywordId = 0;
      uint16_t itemId = 0;
      // If the source keyword is unknown, instance keeps its value and the type is still returned
      // as Identity.
      if (vocabulary->keyword(rest + 1, &keywordId, &itemId)) node->instance = keywordId;
    }
    return type;
  }
  while (IsBlankOrTab(*rest)) ++rest;
  if (*rest == '|') {
    ++rest;
    while (IsBlankOrTab(*rest)) ++rest;
    wordAt(rest, &n);
    type = static_cast<uint16_t>(type | lookup(rest, n));
  }
  return type;
}

int ModelParseOpenUI(CompileContext* context, Statement* statement) {
  // Blocks do not nest: a second OpenUI is refused until CloseUI, and the first block stays open.
  if (InBlock(context)) return 0;
  const char* option = statement->option.text;
  if (option[0] != '*') return 0;
  uint16_t keywordId = 0;
  uint16_t itemId = 0;
  if (!context->vocabulary->keyword(option + 1, &keywordId, &itemId)) return 0;
  // The name is copied because the statement's buffers are reused for the next statement, while
  // the dispatcher compares against it until the block closes.
  char* name = context->arena.Strdup(option + 1);
  auto* node = context->arena.New<FeatureNode>();
  if (name == nullptr || node == nullptr) return 0;

  // An instance copies the keyword's instance-0 feature; before that one is
  // compiled, the keyword's first feature.
  FeatureNode* source = ModelFindCompiledFeatureInstance(static_cast<int16_t>(keywordId), 0, context);
  if (source == nullptr) source = ModelFindCompiledFeature(static_cast<int16_t>(keywordId), context);
  // The presence of the second option decides, not its value, so an explicit 0 also counts as
  // numbered.
  const bool numbered = statement->option2.text[0] != '\0';
  int32_t consumed = 0;
  const auto number = numbered ? static_cast<uint16_t>(ModelReadNumber(statement->option2.text, &consumed)) : 0;
  // The copy takes type, options, default and command from the source; the type written in this
  // statement is not read.
  if (numbered && source != nullptr) {
    const bool sourcePending = PendingOf(context, source) != nullptr;
    *node = *source;
    node->next = nullptr;
    node->instance = number;
    // A copy of a feature still waiting for its keyword's instance-0
    // feature waits as well.
    if (sourcePending && number != 0) context->pendingInstances.push_back({node, false, 0});
  } else if (numbered && number != 0 && !(ModelParseUiType(statement->value.text, node, context->vocabulary) & kUiIdentity)) {
    // An instance before the keyword's instance-0 feature keeps its number;
    // it gets that feature's options when it is compiled. Like any
    // instance it is not entered in the item-id tables.
    *node = FeatureNode{};
    node->keywordId = static_cast<int16_t>(keywordId);
    node->itemId = itemId;
    // With no source to copy from, the type comes from this statement until the instance-0 feature
    // replaces it in AdoptPendingInstances.
    node->type = ModelParseUiType(statement->value.text, node, context->vocabulary);
    node->instance = number;
    context->pendingInstances.push_back({node, false, 0});
  } else {
    // Plain features come here, and so do a first feature numbered 0 and a numbered Identity
    // feature without a source. The latter loses its number, because instance is needed for the
    // source's keyword id.
    node->keywordId = static_cast<int16_t>(keywordId);
    node->itemId = itemId;
    node->type = ModelParseUiType(statement->value.text, node, context->vocabulary);
    if ((node->type & kUiIdentity) && node->instance != 0) {
      // An Identity feature copies a feature compiled before it. One that
      // names a feature not yet compiled would keep the bare Identity type
      // while the image hands it that feature's options, a pair the image
      // check refuses: the statement is refused instead.
      FeatureNode* identity = ModelFindCompiledFeature(static_cast<int16_t>(node->instance), context);
      if (identity == nullptr) return 0;
      node->type = static_cast<uint16_t>(node->type | identity->type);
      node->defaultValue = identity->defaultValue;
      node->options = identity->options;
    }
    // The first feature for an item claims its slot; later ones do not replace it.
    if (FeatureNode** slot = ModelItemSlot(context->header, itemId); slot != nullptr && *slot == nullptr) {
      *slot = node;
    }
  }
  // A feature whose kind cannot hold its item's value (numbers for a text,
  // text for a number, an option list handed to a text) is refused: its
  // default would be written into the item as a value of the wrong kind.
  if (!ModelFeatureFitsItem(node->type, node->itemId, node->options != nullptr)) {
    // The refusal undoes what was registered above. Otherwise the slot or the pending list would
    // keep pointing at a node that never enters the feature list.
    if (FeatureNode** slot = ModelItemSlot(context->header, itemId); slot != nullptr && *slot == node) *slot = nullptr;
    if (!context->pendingInstances.empty() && context->pendingInstances.back().node == node) {
      context->pendingInstances.pop_back();
    }
    ++context->misfits;
    return 0;
  }
  ModelAddCompiledFeature(context, node);
  context->header->features = context->features.head;
  // From here on the block is open. This comes after the last check, so a refused statement leaves
  // no block behind.
  context->featureName = name;
  context->keywordId = node->keywordId;
  context->instance = node->instance;
  return 1;
}

int ModelParseCloseUI(CompileContext* context, Statement*) {
  FeatureNode* closed = CurrentFeature(context);
  // Until now defaultValue has held an option code, since Default may come before the options.
  // Here it becomes a position: with codes 7, 9 and 12, a default of 9 turns into 1.
  if (FeatureNode* node = closed; node != nullptr && (node->type & 1)) {
    int16_t index = 0;
    int16_t count = 0;
    bool found = false;
    for (OptionRecord* option = static_cast<OptionRecord*>(OptionOwner(context, node)->options); option != nullptr;
         option = option->next, ++count) {
      // The loop runs on after the match because count, the number of options, is needed for the
      // range test below.
      if (!found && option->code == static_cast<uint64_t>(static_cast<uint16_t>(node->defaultValue))) {
        index = count;
        found = true;
      }
    }
    // An instance copy may still hold the position it took from its source. With three options, a
    // 2 that matches no code is kept, while a 3 falls back to 0. An instance-0 feature without a
    // match gets 0 in either case.
    if (found) {
      node->defaultValue = index;
    } else if (!(node->instance != 0 && node->defaultValue >= 0 && node->defaultValue < count)) {
      node->defaultValue = 0;
    }
  }
  // This must follow the conversion above, because the waiting instances take over the finished
  // position. An Identity feature is left out, as its options belong to another keyword.
  if (closed != nullptr && closed->instance == 0 && !(closed->type & kUiIdentity)) AdoptPendingInstances(context, closed);
  // Clearing happens even when no block was open, so a stray CloseUI is accepted without effect on
  // the features.
  context->featureName = nullptr;
  context->keywordId = 0;
  context->instance = 0;
  context->keywordCache = 0;
  return 1;
}

int ModelParseDefault(CompileContext* context, Statement* statement) {
  FeatureNode* node = CurrentFeature(context);
  if (node == nullptr) return 0;
  char word[kModelTokenMax + 1];
  size_t n = 0;
  const char* value = statement->value.text;
  // The default is the value's first word; the bound on n leaves room for the terminator in word.
  while (value[n] != '\0' && !IsBlankOrTab(value[n]) && n < kModelTokenMax) {
    word[n] = value[n];
    ++n;
  }
  word[n] = '\0';
  const uint16_t base = ModelBaseType(node->type);
  uint16_t code = 0;
  if (node->type & 1) {
    if (!ModelFeatureFitsItem(node->type, node->itemId, true)) {  // no option code fits the item
      ++context->misfits;
      return 0;
    }
    if (!Constant(context, word, &code)) return 0;
    // Stored as a code for now; ModelParseCloseUI turns it into a position once the options are
    // known.
    node->defaultValue = static_cast<int16_t>(code);
    if (CompileContext::PendingInstance* pending = PendingOf(context, node)) {
      // The code is also kept aside, because closing the block of a waiting instance may reset
      // defaultValue to 0 before the keyword's options exist. AdoptPendingInstances resolves this
      // copy.
      pending->ownDefault = true;
      pending->defaultCode = static_cast<int16_t>(code);
    }
  } else if (base == kUiBoolean) {
    auto* record = ValueRecord<BooleanValueRecord>(context, node);
    if (record == nullptr) return 0;
    // Any word other than "True" counts as false.
    record->defaultValue = std::strcmp(word, "True") == 0 ? 1 : 0;
  } else if (base == kUiString) {
    if (!Constant(context, word, &code)) return 0;
    auto* record = ValueRecord<StringValueRecord>(context, node);
    if (record == nullptr) return 0;
    record->defaultValue = code;
  } else {
    // Other kinds take no Default statement; the default of a Numeric feature is among the numbers
    // ModelParseNumericValue reads.
    return 0;
  }
  return 1;
}

// Accepts two forms: one option named by the statement with an optional text, or an IDList when no
// option is named. Options go to the keyword's feature from BlockFeature, not to the open
// instance.
int ModelParseOption(CompileContext* context, Statement* statement) {
  FeatureNode* node = BlockFeature(context);
  if (node == nullptr) return 0;
  TokenBuffer* v = &statement->value;
  v->length = 0;
  char after = 0;
  const char* optionWord = statement->option.text;
  // A text or byte item holds no option code: a list feature on it takes
  // no options.
  if ((node->type & 3) && !ModelFeatureFitsItem(node->type, node->itemId, true)) {
    ++context->misfits;
    return 0;
  }
  if (optionWord[0] != '\0') {
    if (node->type & 3) {
      uint16_t code = 0;
      if (!Constant(context, optionWord, &code)) return 0;
      char* text = v->text[0] != '\0' ? QuotedText(context, v, &after) : nullptr;
      // A code already in the list is refused in this form, whereas the IDList form below passes
      // over it.
      return AddOption(context, node, code, text) != nullptr ? 1 : 0;
    }
    if (ModelBaseType(node->type) == kUiBoolean) {
      auto* record = ValueRecord<BooleanValueRecord>(context, node);
      if (record == nullptr) return 0;
      // An empty value leaves the existing texts alone, and the statement is still accepted. With
      // a value, any word other than "True" sets the text for false.
      if (v->text[0] != '\0') {
        char* text = QuotedText(context, v, &after);
        (std::strcmp(optionWord, "True") == 0 ? record->trueText : record->falseText) = text;
      }
      return 1;
    }
    return 0;
  }
  // An option list: IDList { name {name "text"} ... }.
  if (!(node->type & 3) || !OpenIdList(v)) return 0;
  // Bare names and braced elements may be mixed. An unknown name ends the list, but the options
  // added before it stay and the statement counts as taken.
  for (;;) {
    SkipSpaces(v);
    if (Cur(v) == '\0') break;
    if (Cur(v) == '}') {
      ++v->length;
      break;
    }
    uint16_t code = 0;
    if (Cur(v) == '{') {
      ++v->length;
      const uint32_t close = FindElementClose(v);
      if (close == 0) break;
      // The cut keeps a missing text from being looked for in the next element; the cursor is then
      // moved past the brace whatever was read.
      v->text[close] = '\0';
      char delimiter = 0;
      const char* name = ModelReadWord(v, &delimiter);
      if (!Constant(context, name, &code)) break;
      char* text = delimiter != '\0' ? QuotedText(context, v, &after) : nullptr;
      AddOption(context, node, code, text);
      v->length = close + 1;
      continue;
    }
    char delimiter = 0;
    const char* name = ModelReadWord(v, &delimiter);
    if (!Constant(context, name, &code)) break;
    AddOption(context, node, code, nullptr);
    // ModelReadWord has already consumed a brace that follows the name directly, so the test for
    // it at the top of the loop would miss it.
    if (delimiter == '}' || delimiter == '\0') break;
  }
  return 1;
}

int ModelParseNumericValue(CompileContext* context, Statement* statement) {
  FeatureNode* node = BlockFeature(context);
  TokenBuffer* v = &statement->value;
  if (node == nullptr || ModelBaseType(node->type) != kUiNumeric || v->text[0] == '\0') return 0;
  auto* record = ValueRecord<NumericValueRecord>(context, node);
  if (record == nullptr) return 0;
  *record = NumericValueRecord{};
  v->length = 0;
  while (IsBlankOrTab(Cur(v))) ++v->length;
  // The number before the quotes is optional. If the quote directly follows it, the quote was
  // consumed as the word's delimiter and must not be searched for again.
  bool atNumbers = false;
  if (Cur(v) != '"') {
    char delimiter = 0;
    const char* word = ModelReadWord(v, &delimiter);
    int32_t consumed = 0;
    record->number1 = static_cast<int16_t>(word != nullptr ? ModelReadNumber(word, &consumed) : 0);
    atNumbers = delimiter == '"';
  }
  // Without a quoted part the statement is accepted with number1 alone.
  if (!atNumbers && ModelSkipPast(v, '"') == nullptr) return 1;
  // Numbers that are not given stay 0. Quoted 2, 10, 0 and 99 give number2 2, default 10, minimum
  // 0 and maximum 99, while multiplier and divisor remain 0.
  int32_t numbers[8] = {};
  for (int i = 0; i < 8; ++i) {
    char next = 0;
    numbers[i] = ModelReadInt(v, &next);
    if (next == '"' || next == '\0') break;
  }
  record->number2 = static_cast<int16_t>(numbers[0]);
  record->defaultValue = numbers[1];
  record->minimum = numbers[2];
  record->maximum = numbers[3];
  record->number6 = static_cast<int16_t>(numbers[4]);
  record->number7 = static_cast<int16_t>(numbers[5]);
  record->multiplier = static_cast<int16_t>(numbers[6]);
  record->divisor = static_cast<int16_t>(numbers[7]);
  return 1;
}

int ModelParseStringValue(CompileContext* context, Statement* statement) {
  FeatureNode* node = BlockFeature(context);
  TokenBuffer* v = &statement->value;
  if (node == nullptr || ModelBaseType(node->type) != kUiString || v->text[0] == '\0') return 0;
  auto* record = ValueRecord<StringValueRecord>(context, node);
  if (record == nullptr) return 0;
  // Only the three fields of this statement are reset. defaultValue is left out because a Default
  // statement may have set it already.
  record->number = 0;
  record->charType = 0;
  record->flags = 0;
  v->length = 0;
  char next = 0;
  record->number = static_cast<int16_t>(ModelReadInt(v, &next));
  // The parts are optional from the right: each early return accepts what has been read. "8 ASCII
  // | Password" gives number 8, type 2 and flags 0x100.
  if (next == '\0') return 1;
  char delimiter = 0;
  const char* word = ModelReadWord(v, &delimiter);
  if (word == nullptr) return 1;
  record->charType = static_cast<uint16_t>(ModelLookupVocabulary(kCharTypes, word));
  if (delimiter == '\0') return 1;
  if (delimiter != '|' && ModelSkipPast(v, '|') == nullptr) return 1;
  const char* flag = ModelReadWord(v, &delimiter);
  if (flag != nullptr) record->flags = static_cast<uint16_t>(ModelLookupVocabulary(kStringFlags, flag));
  return 1;
}

int ModelParsePageValue(CompileContext* context, Statement* statement) {
  auto* paper = reinterpret_cast<PaperOption*>(NamedOption(context, statement, kUiPickPage));
  if (paper == nullptr) return 0;
  TokenBuffer* v = &statement->value;
  v->length = 0;
  // The row is built locally and linked only at the end, so a refusal halfway leaves the paper's
  // list unchanged.
  PageValueRow row{};
  char delimiter = 0;
  uint16_t code = 0;
  const char* word = ModelReadWord(v, &delimiter);
  if (word == nullptr) return 0;
  if (Constant(context, word, &code)) {
    row.resolution = code;
  } else {
    int32_t consumed = 0;
    const int32_t number = ModelReadNumber(word, &consumed);
    // 0 means the word was neither a constant nor a usable number, and the row is refused.
    if (number == 0) return 0;
    row.resolution = static_cast<uint16_t>(number);
  }
  // A quote this early means the orientation is missing; unlike the condition after it, it is
  // required.
  if (delimiter == '"') return 0;
  word = ModelReadWord(v, &delimiter);
  if (!Constant(context, word, &code)) return 0;
  row.orientation = code;
  auto nextIsQuoteOrEnd = [&]() {
    SkipSpaces(v);
    return Cur(v) == '"' || Cur(v) == '\0';
  };
  // The condition is optional. It is a keyword, optionally followed by a value; without a value
  // conditionValue stays 0.
  if (delimiter != '"' && !nextIsQuoteOrEnd()) {
    word = ModelReadWord(v, &delimiter);
    uint16_t keywordId = 0;
    uint16_t itemId = 0;
    if (word == nullptr || !context->vocabulary->keyword(word, &keywordId, &itemId)) return 0;
    row.conditionKeywordId = keywordId;
    if (delimiter != '"' && !nextIsQuoteOrEnd()) {
      word = ModelReadWord(v, &delimiter);
      row.conditionValue = Constant(context, word, &code)
                               ? code
                               : static_cast<uint16_t>(ModelLookupVocabulary(kBooleanWords, word));
    }
  }
  auto* stored = context->arena.New<PageValueRow>();
  if (stored == nullptr) return 0;
  // A row without quoted numbers is still stored, with its measures at 0; numbers missing at the
  // end of the quotes stay 0 too.
  if (delimiter == '"' || ModelSkipPast(v, '"') != nullptr) {
    int32_t* fields[] = {&row.left, &row.top, &row.width, &row.height, &row.paperWidth, &row.paperLength};
    for (int32_t* field : fields) {
      char next = 0;
      *field = ModelReadInt(v, &next);
      if (next == '"' || next == '\0') break;
    }
  }
  *stored = row;
  // Appending at the tail keeps the rows in the order of the text.
  PageValueRow** link = &paper->rows;
  while (*link != nullptr) link = &(*link)->next;
  *link = stored;
  return 1;
}

int ModelParsePageMmValue(CompileContext* context, Statement* statement) {
  auto* paper = reinterpret_cast<PaperOption*>(NamedOption(context, statement, kUiPickPage));
  if (paper == nullptr) return 0;
  TokenBuffer* v = &statement->value;
  v->length = 0;
  if (ModelSkipPast(v, '"') == nullptr) return 0;
  char next = 0;
  paper->widthMm = ModelReadInt(v, &next);
  // The second number is optional; when it is missing, lengthMm keeps its former value.
  if (next != '"' && next != '\0') paper->lengthMm = ModelReadInt(v, &next);
  return 1;
}

int ModelParseSlotPaper(CompileContext* context, Statement* statement) {
  auto* slot = reinterpret_cast<SlotOption*>(NamedOption(context, statement, kUiPickSlot));
  if (slot == nullptr) return 0;
  TokenBuffer* v = &statement->value;
  v->length = 0;
  if (ModelSkipPast(v, '{') == nullptr) return 0;
  std::vector<uint16_t> codes;
  try {
    for (;;) {
      char delimiter = 0;
      const char* name = ModelReadWord(v, &delimiter);
      if (name == nullptr) break;
      // An empty word, as between the last blank and the closing brace, is passed over.
      if (*name != '\0') {
        uint16_t code = 0;
        // An unknown paper refuses the statement and also drops the list an earlier SlotPaper gave
        // this slot.
        if (!Constant(context, name, &code)) {
          slot->papers = nullptr;
          slot->count = 0;
          return 0;
        }
        codes.push_back(code);
      }
      if (delimiter == '}' || delimiter == '\0') break;
    }
  } catch (...) {
    return 0;
  }
  // An empty list is refused and leaves an earlier list in place.
  if (codes.empty()) return 0;
  auto* papers = static_cast<uint16_t*>(context->arena.Alloc(codes.size() * sizeof(uint16_t)));
  if (papers == nullptr) return 0;
  std::memcpy(papers, codes.data(), codes.size() * sizeof(uint16_t));
  slot->papers = papers;
  slot->count = static_cast<int32_t>(codes.size());
  return 1;
}

int ModelParseTtfs(CompileContext* context, Statement* statement) {
  auto* table = reinterpret_cast<FontTableOption*>(NamedOption(context, statement, kUiFontTbl));
  if (table == nullptr) return 0;
  TokenBuffer* v = &statement->value;
  if (!OpenIdList(v)) return 0;
  std::vector<std::pair<char*, char*>> pairs;
  try {
    ForEachElement(v, [&](TokenBuffer* element) {
      char after = 0;
      char* trueType = QuotedText(context, element, &after);
      // Each element holds two texts, the TrueType name and the device name. An element lacking
      // either stops the walk, and the pairs before it are kept.
      char* device = trueType != nullptr ? QuotedText(context, element, &after) : nullptr;
      if (device == nullptr) return false;
      pairs.emplace_back(trueType, device);
      return true;
    });
  } catch (...) {
    return 0;
  }
  // The table is cleared before the arrays are allocated and count is set last, so a failed
  // allocation leaves an empty table and not a count without names.
  table->count = 0;
  table->trueTypeNames = nullptr;
  table->deviceNames = nullptr;
  if (pairs.empty()) return 1;
  auto** trueTypes = static_cast<char**>(context->arena.Alloc(pairs.size() * sizeof(char*)));
  auto** devices = static_cast<char**>(context->arena.Alloc(pairs.size() * sizeof(char*)));
  if (trueTypes == nullptr || devices == nullptr) return 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    trueTypes[i] = pairs[i].first;
    devices[i] = pairs[i].second;
  }
  table->trueTypeNames = trueTypes;
  table->deviceNames = devices;
  table->count = static_cast<int32_t>(pairs.size());
  return 1;
}

// Despite its keyword the command belongs to the open feature as a whole; the statement's option
// is not read. A later statement replaces an earlier one.
int ModelParseOptionCommand(CompileContext* context, Statement* statement) {
  FeatureNode* node = CurrentFeature(context);
  TokenBuffer* v = &statement->value;
  if (node == nullptr || v->text[0] == '\0') return 0;
  v->length = 0;
  if (ModelSkipPast(v, '{') == nullptr) return 0;
  auto* command = context->arena.New<FeatureCommand>();
  if (command == nullptr) return 0;
  char after = 0;
  command->before = QuotedText(context, v, &after);
  // The second text is read only when something follows the first; otherwise after stays null.
  if (command->before != nullptr && after != '\0') command->after = QuotedText(context, v, &after);
  node->command = command;
  return 1;
}

int ModelParseCommandGroup(CompileContext* context, Statement* statement) {
  TokenBuffer* v = &statement->value;
  v->length = 0;
  char delimiter = 0;
  const char* word = ModelReadWord(v, &delimiter);
  if (word == nullptr) return 0;
  CommandList** field = nullptr;
  switch (ModelLookupVocabulary(kCommandGroups, word)) {
    case 1: field = &context->header->jobStart; break;
    case 2: field = &context->header->jobEnd; break;
    case 3: field = &context->header->pageStart; break;
    case 4: field = &context->header->pageEnd; break;
    case 5: field = &context->header->docReset; break;
    default: return 0;
  }
  // The group's former list is replaced. A group without elements sets the field to null and is
  // still accepted. Passing false below means no Else branch is looked for at the top level.
  if (delimiter != '{' && !Expect(v, '{')) return 0;
  *field = ParseCommandList(context, v, false, 0);
  return 1;
}

int ModelParseDeviceFonts(CompileContext* context, Statement* statement) {
  return ParseFontList(context, statement, &context->header->deviceFonts, &context->header->deviceFontCount);
}

int ModelParseFontCartridge(CompileContext* context, Statement* statement) {
  return ParseFontList(context, statement, &context->header->fontCartridge, &context->header->fontCartridgeCount);
}

int ModelParseCommandString(CompileContext* context, Statement* statement) {
  TokenBuffer* v = &statement->value;
  v->length = 0;
  int32_t bytes = 0;
  int32_t consumed = 0;
  char after = 0;
  // Decodes the text in place at the start of the value, so the first bytes of v->text are the
  // result copied below. The length is stored with it, because the copy adds no terminator of its
  // own.
  ModelReadQuoted(v->text, &bytes, &consumed, &after, &context->leadBytes);
  if (bytes <= 0) return 0;
  auto* entry = context->arena.New<CommandStringEntry>();
  auto* text = static_cast<char*>(context->arena.Alloc(static_cast<size_t>(bytes)));
  if (entry == nullptr || text == nullptr) return 0;
  std::memcpy(text, v->text, static_cast<size_t>(bytes));
  entry->number = ModelParseBlockNumber(statement->option.text);
  entry->length = bytes;
  entry->text = text;
  context->commandStrings.Append(entry);
  return 1;
}

int ModelParseFileVersion(CompileContext* context, Statement* statement) {
  // Zeroed first, so a shorter version leaves no characters of an earlier one behind.
  std::memset(context->header->fileVersion, 0, sizeof context->header->fileVersion);
  StrAnsiToWide(context->header->fileVersion, statement->value.text, 15);
  return 1;
}

int ModelParseUiResDll(CompileContext* context, Statement* statement) {
  statement->value.length = 0;
  char16_t* name = QuotedWide(context, &statement->value);
  if (name == nullptr) return 0;
  context->header->uiResDllName = name;
  return 1;
}

int ModelParseExcDepDll(CompileContext* context, Statement* statement) {
  statement->value.length = 0;
  char16_t* name = QuotedWide(context, &statement->value);
  if (name == nullptr) return 0;
  context->header->excDepDllName = name;
  return 1;
}

int32_t ModelDispatchStatement(CompileContext* context, Statement* statement) {
  const char* keyword = statement->keyword.text;
  if (InBlock(context)) {
    // A statement the option or default parser refuses is not finished: it falls through to the
    // keyword table, which may still have a handler of that name.
    if (std::strcmp(keyword, context->featureName) == 0) {
      if (ModelParseOption(context, statement)) return kReadOk;
    } else if (std::strncmp(keyword, "Default", 7) == 0 && std::strcmp(keyword + 7, context->featureName) == 0) {
      if (ModelParseDefault(context, statement)) return kReadOk;
    }
  }
  const ModelKeywordRow* row = nullptr;
  // Holds the table position plus one of the last keyword found, with 0 for none. Runs of the same
  // keyword skip the search, and the name is compared again, so an outdated position costs a
  // search but never picks a wrong handler.
  const int32_t cached = context->keywordCache;
  if (cached > 0 && cached <= static_cast<int32_t>(std::size(kKeywordRows)) &&
      std::strcmp(kKeywordRows[cached - 1].keyword, keyword) == 0) {
    row = &kKeywordRows[cached - 1];
  } else {
    context->keywordCache = 0;
    for (size_t i = 0; i < std::size(kKeywordRows); ++i) {
      if (std::strcmp(kKeywordRows[i].keyword, keyword) == 0) {
        row = &kKeywordRows[i];
        context->keywordCache = static_cast<int32_t>(i + 1);
        break;
      }
    }
  }
  // An unknown keyword and a handler's refusal give the same answer.
  if (row != nullptr && row->handler(context, statement)) return kReadOk;
  return kReadSyntax;
}

CompileContext* ModelCompileMemory(std::span<const uint8_t> text, const ModelLeadBytes& leadBytes,
                                   const ModelVocabulary* vocabulary, const ModelCompileObserver* observer) {
  Statement* statement = ModelNewStatement();
  CompileContext* context = ModelNewCompileContext(vocabulary);
  ModelReader* reader = ModelOpenMemoryReader(text, leadBytes);
  // Stands until the first read, so a failed allocation above ends in the null result below.
  int32_t status = kReadNoMemory;
  if (statement != nullptr && context != nullptr && reader != nullptr) {
    // Must be set before the first dispatch, since the handlers decode quoted texts with it.
    context->leadBytes = leadBytes;
    auto tell = [&](int32_t answer, const char* openFeature) {
      if (observer == nullptr || observer->Seen == nullptr) return;
      // The offset counts from the start of the text and is 0 when the reader has no statement
      // start.
      const uint32_t offset =
          reader->statementStart != nullptr ? static_cast<uint32_t>(reader->statementStart - text.data()) : 0;
      observer->Seen(observer->user, {status, answer, reader->fault, offset, statement, openFeature});
    };
    for (;;) {
      status = ModelReadStatement(statement, reader);
      if (status == kReadOk) {
        // Taken before the dispatch, because OpenUI and CloseUI change featureName. The observer
        // thus sees the block the statement was read in.
        const char* openFeature = context->featureName;
        tell(ModelDispatchStatement(context, statement), openFeature);
      } else if (status == kReadSyntax) {
        tell(0, context->featureName);
      } else {
        // A fault found at the very end of the text has no further statement to carry it, so it is
        // reported here.
        if (status == kReadEnd && reader->fault != kReadFaultNone) tell(0, context->featureName);
        break;
      }
    }
  }
  ModelCloseReader(reader);
  ModelFreeStatement(statement);
  if (context == nullptr) return nullptr;
  // Any outcome other than a regular end discards the whole context; the caller never gets a
  // partly read model.
  if (status != kReadEnd) {
    ModelFreeCompileContext(context);
    return nullptr;
  }
  // The first instance of a keyword that never got an instance-0 feature
  // is that keyword's feature itself; the later ones stay its copies.
  std::unordered_set<int16_t> reverted;
  for (const CompileContext::PendingInstance& p : context->pendingInstances) {
    // insert tells whether the keyword is new. With waiting instances 2 and 3 of one keyword, 2
    // becomes instance 0 and 3 keeps its number.
    if (!reverted.insert(p.node->keywordId).second) continue;
    p.node->instance = 0;
    if (FeatureNode** slot = ModelItemSlot(context->header, p.node->itemId); slot != nullptr && *slot == nullptr)
      *slot = p.node;
  }
  // The instance number is part of what ModelFindCompiledFeatureInstance searches by, so the index
  // must be rebuilt after it changes.
  if (!reverted.empty()) ModelReindexCompiledFeatures(context);
  context->pendingInstances.clear();
  context->header->features = context->features.head;
  return context;
}
