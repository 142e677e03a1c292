// Condition program format: operator codes, well-formedness and length.
#include "settings/model/condition_program.h"

#include <cstring>

// Turns operator texts into codes and inspects condition programs without running them.
// ModelCheckProgram tracks only the stack depth, while ModelProgramLength merely looks for the end
// step, so a non-zero length does not prove a program well formed.
uint16_t ModelOperatorCode(const char* text) {
  static constexpr const char* kOperators[] = {"==", "!=", "&&", "||", "!", ">", "<", ">=", "<="};
  for (uint16_t i = 0; i < 9; ++i) {
    if (std::strcmp(text, kOperators[i]) == 0) return static_cast<uint16_t>(i + 1);
  }
  return 0;
}

int ModelCheckProgram(const ConditionStep* program, size_t maxSteps) {
  if (program == nullptr) return 0;
  int depth = 0;
  for (size_t i = 0; i < maxSteps; ++i) {
    const ConditionStep step = program[i];
    if (step.kind == kStepItem || step.kind == kStepConstant) {
      if (++depth > kConditionMaxDepth) return 0;
      continue;
    }
    if (step.kind != kStepOperator) return 0;
    if (step.value == kOpEnd) return depth == 1 ? 1 : 0;
    if (step.value == kOpNot) {
      // Not replaces one value by another, so the depth stays the same.
      if (depth < 1) return 0;
    } else if (step.value >= kOpEqual && step.value <= kOpLessEqual) {
      if (depth < 2) return 0;
      // Two operands become one result. Two constants and == take the depth through 1, 2 and 1,
      // and the end step then accepts.
      --depth;
    } else {
      return 0;
    }
  }
  return 0;
}

int32_t ModelProgramLength(const ConditionStep* program, size_t maxSteps) {
  if (program == nullptr) return 0;
  for (size_t i = 0; i < maxSteps; ++i) {
    if (program[i].kind == kStepOperator && program[i].value == kOpEnd) {
      return static_cast<int32_t>((i + 1) * sizeof(ConditionStep));
    }
  }
  return 0;
}
