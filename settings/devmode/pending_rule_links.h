// Answers of the devmode and feature-rule area that the model queries and
// the condition evaluator ask for. Until the finishing conditions, the
// feature modules' judgement hooks and the devmode validators land, each
// answers as if nothing were decided: conditions 0, and every value
// check "item not checked" (2). The owners replace these functions.
#pragma once

#include <cstdint>

#include "settings/devmode/feature_modules.h"
#include "settings/devmode/finishing_conditions.h"

struct SettingsInstance;

// 1 allowed, 0 refused, 2 item without keyword, 3 no feature for it.
int DevmodeCheckItemValue(uint16_t itemId, int64_t value, SettingsInstance* instance);
// 256, 384 to 393 and 448: the driver-defined paper ids.
int DevmodeIsCustomPaperId(int32_t paper);
