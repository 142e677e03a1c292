// The judge hooks: computed items whose value the condition evaluator asks
// of a feature module (UcfEvaluateJudgeHook) or of the core
// (CondCoreJudgeHook) instead of reading it. Each id is an item of the item
// table; the names here say what the hook answers.
#pragma once

#include <cstdint>

#include "settings/model/item_names.h"

// Feature-module judgements, 1260-1419, and core judgements, 1420-1451.
constexpr uint16_t kCondModuleHookFirst = Item::wdmJudgeHookUcf00;
constexpr uint16_t kCondModuleHookLast = Item::wdmJudgeHookUcf915;
constexpr uint16_t kCondCoreHookFirst = Item::wdmJudgeHookCore00;
constexpr uint16_t kCondCoreHookLast = Item::wdmJudgeHookCore031;

// The colour-matching module's hooks.
constexpr uint16_t kJudgeHookCmmFirst = Item::wdmJudgeHookUcf20;
constexpr uint16_t kJudgeHookCmmLast = Item::wdmJudgeHookUcf215;
constexpr uint16_t kJudgeHookCmmBuiltInSelected = Item::wdmJudgeHookUcf20;  // the selection is a driver entry
constexpr uint16_t kJudgeHookCmmListFull = Item::wdmJudgeHookUcf21;         // CmmCount reached CmmMax
constexpr uint16_t kJudgeHookCmmProfilePage = Item::wdmJudgeHookUcf22;      // the profile page's file control exists

// The job-settings module's hooks.
constexpr uint16_t kJudgeHookJobFirst = Item::wdmJudgeHookUcf90;
constexpr uint16_t kJudgeHookJobLast = Item::wdmJudgeHookUcf915;
constexpr uint16_t kJudgeHookFewerCopiesThanCycle = Item::wdmJudgeHookUcf90;  // dmCopies < separation-sheet cycle

// The core's one answering hook: front function, API unused, no Plyfold,
// preview and KE installed all at once.
constexpr uint16_t kJudgeHookCorePreview = Item::wdmJudgeHookCore00;
