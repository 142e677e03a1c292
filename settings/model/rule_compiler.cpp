// Rule blocks and condition expressions.
#include "settings/model/rule_compiler.h"

#include <cstring>
#include <string_view>

#include "settings/model/model_scan.h"

namespace {

// The last row ends the table and holds the value for a word that is not listed. An unknown icon
// word is therefore stored as 0xFFFF and the Alert is still kept; no listed word has that value.
// The button and time tables work the same way.
constexpr ModelVocabularyRow kIconWords[] = {
    {"MB_ICONEXCLAMATION", 0x30}, {"MB_ICONINFORMATION", 0x40}, {"MB_ICONQUESTION", 0x20},
    {"MB_ICONSTOP", 0x10},        {nullptr, 0xFFFF}};
constexpr ModelVocabularyRow kButtonWords[] = {
    {"MB_ABORTRETRYIGNORE", 2}, {"MB_OK", 0},      {"MB_OKCANCEL", 1}, {"MB_RETRYCANCEL", 5},
    {"MB_YESNO", 4},            {"MB_YESNOCANCEL", 3}, {nullptr, 0xFFFF}};
// AlertAtOnce is 0, as MB_OK is in the button table, so 0 cannot stand for an unknown word here;
// 0xFFFF does.
constexpr ModelVocabularyRow kWhenWords[] = {
    {"AlertAtOnce", 0}, {"AlertProperty", 1}, {"AlertOkApply", 2}, {"AlertDialog", 3}, {nullptr, 0xFFFF}};

// Picks the name list that belongs to a reference kind. Other kinds give -1, which
// ModelLookupBlockName answers with 0, the value for no block.
int NameListOfRef(uint32_t refKind) {
  switch (refKind) {
    case kRefJudge: return kNamesJudge;
    case kRefItem: return kNamesItem;
    case kRefAction: return kNamesAction;
    case kRefTransact: return kNamesTransact;
    case kRefAlertAction: return kNamesAlertAction;
    case kRefAlert: return kNamesAlert;
    default: return -1;
  }
}

// Reads the block number from the option and registers its name; 0 when the
// statement has no number.
int32_t BlockHead(CompileContext* context, Statement* statement, int list) {
  // Number 0 means "no block" in every reference field, so a block cannot use it; the statement is
  // refused before its name is registered.
  const int32_t number = ModelParseBlockNumber(statement->option.text);
  if (number == 0) return 0;
  const char* name = ModelBlockName(statement->option.text);
  if (name != nullptr && *name != '\0') {
    // The name is registered before the body is read, so it stays even when the body is refused
    // later. A Judge that names itself finds the name but no entry yet, so its expression fails
    // instead of recursing.
    ModelRegisterBlockName(context, name, static_cast<uint16_t>(number), list);
  }
  return number;
}

// Growing program of one expression.
struct ProgramBuilder {
  // The array is as large as the longest program allowed, which is why ModelCompileExpression
  // keeps the builder on the heap and copies only the used steps.
  ConditionStep steps[kExpressionMaxSteps];
  size_t count = 0;
  // False once the program is full. Callers give up at once, so inlined Judges cannot grow a
  // program past the limit.
  bool Emit(uint16_t kind, uint16_t value) {
    if (count >= kExpressionMaxSteps) return false;
    steps[count++] = {kind, value};
    return true;
  }
};

// Closed means the group's own parenthesis was found, End that the outer level stopped normally,
// and Failed that the whole expression is refused.
enum class GroupEnd { Closed, End, Failed };

// One level of an expression, up to its closing parenthesis (group) or the
// first token that is no part of an expression (outer level).
GroupEnd CompileLevel(CompileContext* context, TokenBuffer* value, ProgramBuilder& program, int nesting,
                      bool inGroup) {
  // The operator waiting for its right operand. Operands go out at once and the operator follows
  // the next operand, which gives postfix order without precedence: "a == 1 && b" becomes a, 1,
  // ==, b, &&. A value of 0 means that no operator is waiting.
  uint16_t pending = 0;
  char token[kModelTokenMax + 1];
  auto emitPending = [&]() -> bool {
    if (pending == 0) return true;
    const uint16_t op = pending;
    pending = 0;
    return program.Emit(kStepOperator, op);
  };
  for (;;) {
    const int32_t kind = ModelScanToken(value, token, sizeof token);
    if (kind == kTokenName) {
      uint16_t keywordId = 0;
      uint16_t itemId = 0;
      uint16_t code = 0;
      // The order decides what a word means when it fits more than one kind: an item keyword wins
      // over a constant, and a constant over a Judge name. A word that is none of them fails the
      // expression.
      if (context->vocabulary->keyword(token, &keywordId, &itemId)) {
        if (!program.Emit(kStepItem, itemId)) return GroupEnd::Failed;
      } else if (context->vocabulary->constant(token, &code)) {
        if (!program.Emit(kStepConstant, code)) return GroupEnd::Failed;
      } else if (const JudgeEntry* judge = ModelFindJudgeByName(context, token)) {
        // The Judge's length is in bytes and includes its end step. The loop stops one step short
        // of it, since an end step in the middle would cut off the rest of this program. The steps
        // are copied, so the finished program does not refer to the other Judge.
        const size_t steps = static_cast<size_t>(judge->length) / sizeof(ConditionStep);
        for (size_t i = 0; i + 1 < steps; ++i) {
          if (!program.Emit(judge->program[i].kind, judge->program[i].value)) return GroupEnd::Failed;
        }
      } else {
        return GroupEnd::Failed;
      }
      if (!emitPending()) return GroupEnd::Failed;
    } else if (kind == kTokenNumber) {
      uint32_t number = 0;
      for (const char* digit = token; *digit != '\0'; ++digit) {
        number = number * 10u + static_cast<uint32_t>(*digit - '0');
        // Checked after each digit, so the number is at most 65535 before the next multiplication
        // and 65535 * 10 + 9 still fits in 32 bits. Leading zeros do no harm.
        if (number > kExpressionMaxNumber) return GroupEnd::Failed;
      }
      if (!program.Emit(kStepConstant, static_cast<uint16_t>(number)) || !emitPending()) return GroupEnd::Failed;
    } else if (kind == kTokenOperator) {
      // Only one operator can wait, so a second one pushes the first out before its right operand.
      // "a && ! b" gives a, &&, b, !, which the program check refuses; "a && ( ! b )" keeps the
      // order right. A token that is no known operator has code 0 and leaves nothing waiting.
      if (!emitPending()) return GroupEnd::Failed;
      pending = ModelOperatorCode(token);
    } else if (kind == kTokenBracket && token[0] == '(') {
      // Each parenthesis level is one recursive call with its own token buffer, so the limit
      // bounds the stack used: level 64 is accepted and level 65 fails.
      if (nesting + 1 > kExpressionMaxNesting) return GroupEnd::Failed;
      // The inner level reads on from the same cursor and appends to the same program, so its
      // steps already stand in place when it returns. An operator waiting before the parenthesis
      // then follows the whole group: "! ( a || b )" gives a, b, ||, !.
      if (CompileLevel(context, value, program, nesting + 1, true) != GroupEnd::Closed) return GroupEnd::Failed;
      if (!emitPending()) return GroupEnd::Failed;
    } else if (kind == kTokenBracket && token[0] == ')') {
      // An operator still waiting at the closing parenthesis is written without a right operand,
      // as in "( a && )", and it is left to the program check to refuse it.
      if (!emitPending()) return GroupEnd::Failed;
      if (inGroup) return GroupEnd::Closed;
      // A closing parenthesis at the outer level leaves a group mark that
      // fails the program check.
      if (!program.Emit(kStepGroupEnd, 0)) return GroupEnd::Failed;
      return GroupEnd::End;
    } else {
      // The end of the value also arrives here. Inside a group it means that the parenthesis was
      // never closed.
      return inGroup ? GroupEnd::Failed : GroupEnd::End;
    }
  }
}

// Scans the fields of a braced block value; onField(position, token) for
// every token other than a brace. 1 when the braces closed, 0 otherwise.
template <class OnField>
int ScanBlockFields(TokenBuffer* value, OnField onField) {
  // The buffer is overwritten by the next token, so a field handler must take what it needs from
  // the token before it returns.
  char token[kModelTokenMax + 1];
  int depth = 0;
  // Counts the fields through the whole block and is not reset by inner braces. Rows are cut by
  // field count alone, so "{ { a b } { c d } }" and "{ a b c d }" give the same rows.
  uint32_t position = 0;
  for (;;) {
    const int32_t kind = ModelScanToken(value, token, sizeof token);
    if (kind == kTokenOther && token[0] == '\0') return 0;  // end of the value
    if (kind == kTokenBracket && token[0] == '{') {
      ++depth;
      continue;
    }
    if (kind == kTokenBracket && token[0] == '}') {
      // The brace that matches the first one ends the scan; anything after it is not read. A
      // closing brace before any opening one makes the depth -1 and fails.
      if (--depth == 0) return 1;
      if (depth < 0) return 0;
      continue;
    }
    // Fields outside any brace are handed on too. A value without braces fails only at its end,
    // after the handler has seen its fields, so callers must be able to undo or drop what they
    // built.
    if (!onField(position++, token)) return 0;
  }
}

// Gives 0 for a word that is no constant, without refusing the row that holds it.
uint16_t ConstantCode(const CompileContext* context, const char* name) {
  uint16_t code = 0;
  return context->vocabulary->constant(name, &code) ? code : 0;
}

// The compiled default of the first feature of an item, as an option code or
// number.
int32_t FeatureDefaultOf(const CompileContext* context, uint16_t itemId) {
  // Only features compiled so far are found, so an Action that uses Default must come after its
  // feature; otherwise the value is 0.
  const FeatureNode* node = ModelFindCompiledFeatureOfItem(itemId, context);
  if (node == nullptr) return 0;
  const uint16_t base = ModelBaseType(node->type);
  if (node->type & 1) {
    // The meaning of defaultValue changes when a feature is closed: while it is being compiled it
    // holds an option code, afterwards the index of the option in the list. The open feature is
    // recognised by keyword and instance together.
    const bool open = context->featureName != nullptr && node->keywordId == context->keywordId &&
                      node->instance == context->instance;
    if (open) return node->defaultValue;  // still an option code
    const OptionRecord* option = static_cast<const OptionRecord*>(node->options);
    // Walks from the head to the option at the default index. With options A4 and A3 and A3 as
    // default, the index is 1 and the result is the code of A3. A list that is too short gives 0.
    for (int16_t i = 0; option != nullptr && i < node->defaultValue; ++i) option = option->next;
    return option != nullptr ? static_cast<int32_t>(option->code) : 0;
  }
  if (node->options == nullptr) return 0;
  // For the other types options points to a single value record, and the base type tells which
  // record it is. The cast must match the type.
  if (base == kUiBoolean) return static_cast<int32_t>(static_cast<const BooleanValueRecord*>(node->options)->defaultValue);
  if (base == kUiNumeric) return static_cast<const NumericValueRecord*>(node->options)->defaultValue;
  if (base == kUiString) return static_cast<const StringValueRecord*>(node->options)->defaultValue;
  return 0;
}

// Shared parser of the numbered blocks made of equal rows. A new row starts at every
// fieldsPerRow-th field, and setField fills it by field number. Returns 1 when the block was added
// to the list, and 0 when the number is missing, memory runs out or the braces do not close.
template <class Row>
int ParseRowBlock(CompileContext* context, Statement* statement, int list, uint32_t fieldsPerRow,
                  CompileList<RuleBlock<Row>>& blocks,
                  void (*setField)(CompileContext*, Row*, uint32_t, const char*)) {
  const int32_t number = BlockHead(context, statement, list);
  if (number == 0) return 0;
  auto* block = context->arena.New<RuleBlock<Row>>();
  if (block == nullptr) return 0;
  block->number = number;
  Row* last = nullptr;
  TokenBuffer* value = &statement->value;
  // The scan goes on from the position kept in length, so it is set back to the start of the
  // value.
  value->length = 0;
  const int closed = ScanBlockFields(value, [&](uint32_t position, const char* token) {
    const uint32_t field = position % fieldsPerRow;
    if (field == 0) {
      // Position 0 is always field 0, so a row exists before setField is called for the first
      // time. Rows are linked in reading order.
      Row* row = context->arena.New<Row>();
      if (row == nullptr) return false;
      if (last != nullptr) {
        last->next = row;
      } else {
        block->rows = row;
      }
      last = row;
    }
    setField(context, last, field, token);
    return true;
  });
  if (!closed) return 0;
  // Appended only after the braces closed, so the list never holds a half-read block. What a
  // refused block allocated stays in the arena.
  blocks.Append(block);
  return 1;
}

// Fields of an Item row. An unknown option or an unresolved Judge is stored as 0 and the row is
// kept.
void SetItemField(CompileContext* context, OptionCondition* row, uint32_t field, const char* token) {
  switch (field) {
    case 0: row->optionCode = ConstantCode(context, token); break;
    case 1: row->hiddenJudge = ModelResolveRef(context, token, kRefJudge); break;
    case 2: row->disabledJudge = ModelResolveRef(context, token, kRefJudge); break;
    case 3: row->thirdJudge = ModelResolveRef(context, token, kRefJudge); break;
  }
}

// Field 0 must be set first, since the word Default in field 1 depends on the row's kind and
// target.
void SetActionField(CompileContext* context, ActionEntry* row, uint32_t field, const char* token) {
  if (field == 0) {
    uint16_t id = 0;
    uint16_t keywordId = 0;
    // Dialog names are tried before item keywords. For an item the target is the item id, not the
    // keyword id.
    if (context->vocabulary->dialog(token, &id)) {
      row->target = id;
      row->kind = kActionDialog;
    } else if (context->vocabulary->keyword(token, &keywordId, &id)) {
      row->target = id;
      row->kind = kActionItem;
    }
    return;
  }
  if (TextIsAllDigits(token)) {
    int32_t consumed = 0;
    row->value = ModelReadNumber(token, &consumed);
  } else if (std::strcmp(token, "Default") == 0) {
    // The default is looked up now and stored as a number. For a dialog or an unknown target there
    // is no feature to ask, so the value is 0.
    row->value = row->kind == kActionItem && row->target != 0 ? FeatureDefaultOf(context, row->target) : 0;
  } else {
    row->value = ConstantCode(context, token);
  }
}

void SetTransactField(CompileContext* context, TransactEntry* row, uint32_t field, const char* token) {
  if (field == 0) {
    row->judge = ModelResolveRef(context, token, kRefJudge);
  } else {
    row->actionBlock = ModelResolveRef(context, token, kRefAction);
  }
}

void SetAlertField(CompileContext* context, AlertEntry* row, uint32_t field, const char* token) {
  switch (field) {
    case 0: row->judge = ModelResolveRef(context, token, kRefJudge); break;
    case 1: {
      uint16_t keywordId = 0;
      // The id of the message word is stored; 0 stands for an unknown word, while the three table
      // words below use 0xFFFF for that.
      row->message = context->vocabulary->message(token, &keywordId) ? keywordId : 0;
      break;
    }
    case 2: row->icon = static_cast<uint16_t>(ModelLookupVocabulary(kIconWords, token)); break;
    case 3: row->buttons = static_cast<uint16_t>(ModelLookupVocabulary(kButtonWords, token)); break;
    case 4: row->when = static_cast<uint16_t>(ModelLookupVocabulary(kWhenWords, token)); break;
    case 5: row->alertActionBlock = ModelResolveRef(context, token, kRefAlertAction); break;
  }
}

void SetAlertActionField(CompileContext* context, AlertActionEntry* row, uint32_t field, const char* token) {
  uint16_t a = 0;
  uint16_t b = 0;
  switch (field) {
    // Stores the keyword id, where SetActionField stores the item id of the same word.
    case 0: row->keywordId = context->vocabulary->keyword(token, &a, &b) ? a : 0; break;
    case 1: row->transactBlock = ModelResolveRef(context, token, kRefTransact); break;
    case 2: row->dialogId = context->vocabulary->dialog(token, &a) ? a : 0; break;
    case 3: row->controlId = context->vocabulary->control(token, &a) ? a : 0; break;
  }
}

}  // namespace

// Splits a reference word into kind and number: "Judge12" gives 0x1000C. "NULL" gives 0, and a
// word with none of the prefixes gives kRefName, to be looked up as a name.
uint32_t ModelParseBlockRef(const char* word) {
  static constexpr struct {
    std::string_view prefix;
    uint32_t kind;
  } kPrefixes[] = {{"Judge", kRefJudge},       {"Item", kRefItem},   {"Action", kRefAction},
                   {"Transact", kRefTransact}, {"AlertAction", kRefAlertAction},
                   {"Alert", kRefAlert},       {"NULL", 0}};
  const std::string_view text(word);
  const uint32_t number = static_cast<uint32_t>(ModelParseBlockNumber(word)) & 0xFFFFu;
  // The first matching prefix wins, so AlertAction has to stand before Alert, or "AlertAction3"
  // would be read as an Alert. A word that starts with one of the prefixes is never looked up as a
  // name.
  for (const auto& row : kPrefixes) {
    if (text.substr(0, row.prefix.size()) == row.prefix) return row.kind == 0 ? 0 : (row.kind | number);
  }
  return kRefName | number;
}

int ModelRegisterBlockName(CompileContext* context, const char* name, uint16_t number, int list) {
  if (list < 0 || list >= kNameListCount) return 0;
  // The index keys are views into this copy, so it must live as long as the index; the arena keeps
  // it.
  char* copy = context->arena.Strdup(name);
  if (copy == nullptr) return 0;
  try {
    context->names[list].push_back({copy, number});
  } catch (...) {
    return 0;
  }
  try {
    context->nameIndex[list].emplace(std::string_view(copy), number);
  } catch (...) {
    // Takes the list entry back so that the list and the index hold the same names.
    context->names[list].pop_back();
    return 0;
  }
  return 1;
}

uint16_t ModelLookupBlockName(const CompileContext* context, const char* name, int list) {
  // The range test also catches the -1 that NameListOfRef gives for a kind without names.
  if (list < 0 || list >= kNameListCount || name == nullptr) return 0;
  const auto& index = context->nameIndex[list];
  const auto it = index.find(std::string_view(name));
  return it != index.end() ? it->second : 0;
}

JudgeEntry* ModelFindJudge(const CompileContext* context, int32_t number) {
  const auto it = context->judgeByNumber.find(number);
  return it != context->judgeByNumber.end() ? it->second : nullptr;
}

JudgeEntry* ModelFindJudgeByName(const CompileContext* context, const char* name) {
  const uint16_t number = ModelLookupBlockName(context, name, kNamesJudge);
  // A name can be known while its Judge is not, when that Judge was refused; the result is then
  // null.
  return number != 0 ? ModelFindJudge(context, number) : nullptr;
}

uint16_t ModelResolveRef(const CompileContext* context, const char* word, uint32_t refKind) {
  const uint32_t ref = ModelParseBlockRef(word);
  // A numbered reference is returned without checking that the block exists, so it may point to a
  // block that comes later. A name must already be registered. A reference of another kind, such
  // as "Action2" where a Judge is expected, gives 0.
  if ((ref & 0xFFFF0000u) == refKind) return static_cast<uint16_t>(ref & 0xFFFFu);
  if ((ref & 0xFFFF0000u) == kRefName) return ModelLookupBlockName(context, word, NameListOfRef(refKind));
  return 0;
}

ConditionStep* ModelCompileExpression(CompileContext* context, TokenBuffer* value) {
  auto* program = new (std::nothrow) ProgramBuilder;
  if (program == nullptr) return nullptr;
  ConditionStep* result = nullptr;
  // The end step counts towards the limit too, which leaves room for 4095 other steps.
  if (CompileLevel(context, value, *program, 0, false) == GroupEnd::End && program->Emit(kStepOperator, kOpEnd)) {
    result = static_cast<ConditionStep*>(context->arena.Alloc(program->count * sizeof(ConditionStep)));
    if (result != nullptr) std::memcpy(result, program->steps, program->count * sizeof(ConditionStep));
  }
  delete program;
  return result;
}

int ModelParseJudge(CompileContext* context, Statement* statement) {
  const int32_t number = BlockHead(context, statement, kNamesJudge);
  if (number == 0) return 0;
  statement->value.length = 0;
  ConditionStep* program = ModelCompileExpression(context, &statement->value);
  // The compiler accepts programs whose steps do not work out, such as "a b", which leaves two
  // values. This check refuses them, so only checked programs are stored and inlined into later
  // Judges.
  if (program == nullptr || !ModelCheckProgram(program, kExpressionMaxSteps + 1)) return 0;
  auto* judge = context->arena.New<JudgeEntry>();
  if (judge == nullptr) return 0;
  judge->number = number;
  judge->length = ModelProgramLength(program, kExpressionMaxSteps + 1);
  judge->program = program;
  try {
    // Indexed before it is appended: if the index cannot take the Judge, the list does not get it
    // either.
    context->judgeByNumber.emplace(number, judge);
  } catch (...) {
    return 0;
  }
  context->judges.Append(judge);
  return 1;
}

int ModelParseItem(CompileContext* context, Statement* statement) {
  return ParseRowBlock<OptionCondition>(context, statement, kNamesItem, 4, context->items, SetItemField);
}

int ModelParseAction(CompileContext* context, Statement* statement) {
  return ParseRowBlock<ActionEntry>(context, statement, kNamesAction, 2, context->actions, SetActionField);
}

int ModelParseTransact(CompileContext* context, Statement* statement) {
  return ParseRowBlock<TransactEntry>(context, statement, kNamesTransact, 2, context->transacts, SetTransactField);
}

int ModelParseAlert(CompileContext* context, Statement* statement) {
  return ParseRowBlock<AlertEntry>(context, statement, kNamesAlert, 6, context->alerts, SetAlertField);
}

int ModelParseAlertAction(CompileContext* context, Statement* statement) {
  return ParseRowBlock<AlertActionEntry>(context, statement, kNamesAlertAction, 4, context->alertActions,
                                         SetAlertActionField);
}

// Exclusive statements have no number or name. Each run of eight fields is one rule, and the rules
// of later statements follow in the same list.
int ModelParseExclusive(CompileContext* context, Statement* statement) {
  // Records are appended as soon as their first field is read; a failure
  // takes back those of this statement.
  ExclusiveRule* const oldTail = context->exclusives.tail;
  ExclusiveRule* record = nullptr;
  TokenBuffer* value = &statement->value;
  value->length = 0;
  const int closed = ScanBlockFields(value, [&](uint32_t position, const char* token) {
    const uint32_t field = position % 8;
    if (field == 0) {
      record = context->arena.New<ExclusiveRule>();
      if (record == nullptr) return false;
      context->exclusives.Append(record);
    }
    uint16_t keywordId = 0;
    uint16_t itemId = 0;
    switch (field) {
      case 0:
        // An unknown keyword gives 0, and the rule is still added.
        record->keywordId = context->vocabulary->keyword(token, &keywordId, &itemId) ? static_cast<int16_t>(keywordId) : 0;
        break;
      case 1: record->hiddenJudge = ModelResolveRef(context, token, kRefJudge); break;
      case 2: record->disabledJudge = ModelResolveRef(context, token, kRefJudge); break;
      case 3: record->itemBlock = ModelResolveRef(context, token, kRefItem); break;
      case 4: record->alertBlock = ModelResolveRef(context, token, kRefAlert); break;
      case 5: record->transactBlock = ModelResolveRef(context, token, kRefTransact); break;
      case 6: record->transactBlock2 = ModelResolveRef(context, token, kRefTransact); break;
      case 7: record->thirdJudge = ModelResolveRef(context, token, kRefJudge); break;
    }
    return true;
  });
  if (closed) return 1;
  // Drop the records of this statement.
  context->exclusives.tail = oldTail;
  // The old tail still points to the first record of this statement, so the link is cut. Without
  // an old tail the list was empty before, and the head is cleared instead.
  if (oldTail != nullptr) {
    oldTail->next = nullptr;
  } else {
    context->exclusives.head = nullptr;
  }
  return 0;
}
