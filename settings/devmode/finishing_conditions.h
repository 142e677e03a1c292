// The computed condition items 723 to 914: the rules of the model
// description test finishing and paper feasibility through them, and the
// condition evaluator asks here for their value instead of reading the
// settings buffer.
#pragma once

#include <cstdint>

struct SettingsInstance;

constexpr uint16_t kConditionItemFirst = 723;
constexpr uint16_t kConditionItemLast = 914;

// The value, exactly 0 or 1, of condition item itemId, computed from the
// current settings, the installed options and the trays. Ids without a
// predicate (and every id outside 723 to 914) are 0. Only id 835 writes
// settings: it recomputes the resolution and paper geometry items.
int RuleEvaluateCondition(SettingsInstance* instance, uint16_t itemId);

// The handled ids in ascending order (for tests and tools).
int ConditionHandledIds(const uint16_t** outIds);
