// Rule blocks of the model description (Judge, Item, Action, Transact, Alert,
// AlertAction, Exclusive), the references between them and the compiler of
// condition expressions into condition programs.
#pragma once

#include <cstdint>

#include "settings/model/compile_context.h"
#include "settings/model/model_reader.h"

// Reference kinds of ModelParseBlockRef (kind << 16 | number).
enum : uint32_t {
  kRefJudge = 0x10000,
  kRefItem = 0x20000,
  kRefAction = 0x30000,
  kRefTransact = 0x40000,
  kRefAlert = 0x50000,
  kRefAlertAction = 0x60000,
  kRefName = 0x70000,
};

// Limits that keep a damaged or hostile model description from exhausting
// the stack or memory.
constexpr int kExpressionMaxNesting = 64;       // parenthesis levels
constexpr size_t kExpressionMaxSteps = 4096;    // steps of one program, inlined Judges included
constexpr uint32_t kExpressionMaxNumber = 65535;  // a step holds 16 bits

uint32_t ModelParseBlockRef(const char* word);

// Registers name under number in list (kNames*); 0 when out of memory.
int ModelRegisterBlockName(CompileContext* context, const char* name, uint16_t number, int list);
// The number of the first entry of that name, or 0.
uint16_t ModelLookupBlockName(const CompileContext* context, const char* name, int list);
JudgeEntry* ModelFindJudge(const CompileContext* context, int32_t number);
JudgeEntry* ModelFindJudgeByName(const CompileContext* context, const char* name);

// The number a reference word gives for a field that expects refKind: a
// reference of that kind gives its number, a registered name of that kind
// its number, anything else 0.
uint16_t ModelResolveRef(const CompileContext* context, const char* word, uint32_t refKind);

// Compiles the value from its cursor into a program in the context's arena
// (ended by the end step), or null. A program may still fail the check.
ConditionStep* ModelCompileExpression(CompileContext* context, TokenBuffer* value);

int ModelParseJudge(CompileContext* context, Statement* statement);
int ModelParseItem(CompileContext* context, Statement* statement);
int ModelParseAction(CompileContext* context, Statement* statement);
int ModelParseTransact(CompileContext* context, Statement* statement);
int ModelParseAlert(CompileContext* context, Statement* statement);
int ModelParseAlertAction(CompileContext* context, Statement* statement);
int ModelParseExclusive(CompileContext* context, Statement* statement);
