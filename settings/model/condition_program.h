// The condition program: a postfix sequence of 4-byte steps {kind, value},
// ended by the operator step {3, 10}; at most 127 values deep.
#pragma once

#include <cstddef>
#include <cstdint>

struct ConditionStep {
  uint16_t kind;
  uint16_t value;
};
static_assert(sizeof(ConditionStep) == 4);
static_assert(offsetof(ConditionStep, value) == 2);

enum : uint16_t {
  kStepItem = 1,      // push the value of the setting item with this id
  kStepConstant = 2,  // push the value itself
  kStepOperator = 3,
  kStepGroupEnd = 4,  // used only inside the compiler; never in a finished program
};

enum : uint16_t {
  kOpEqual = 1,
  kOpNotEqual = 2,
  kOpAnd = 3,
  kOpOr = 4,
  kOpNot = 5,
  kOpGreater = 6,
  kOpLess = 7,
  kOpGreaterEqual = 8,
  kOpLessEqual = 9,
  kOpEnd = 10,
};

constexpr int kConditionMaxDepth = 127;

// 1 to 9 for the nine operators, 0 for any other text.
uint16_t ModelOperatorCode(const char* text);

// 1 when the program is well formed: no more than 127 values on the stack,
// every operator with its operands, ending with exactly one value. Reads at
// most maxSteps steps; a program without its end step inside them fails.
int ModelCheckProgram(const ConditionStep* program, size_t maxSteps);

// Bytes up to and including the end step, or 0 when no end step lies
// within maxSteps.
int32_t ModelProgramLength(const ConditionStep* program, size_t maxSteps);
