// The condition evaluator: runs the model's condition programs over an
// instance's current settings on the instance's stack, and the rule queries
// built on it (hidden, disabled, first alert, transact lists).
#pragma once

#include <cstdint>

#include "settings/model/condition_program.h"
#include "settings/model/judge_hooks.h"

struct SettingsInstance;

// Computed items: no data of their own, their value is asked for.
constexpr uint16_t kCondFinishingFirst = 723;   // finishing and paper conditions
constexpr uint16_t kCondFinishingLast = 914;
constexpr uint16_t kItemBuiltInFunc = 1018;      // wdmBuiltInFunc

// ---- Stack ---------------------------------------------------------------

// Allocates the instance's 256-slot stack with its top at 0: 0, or -1.
int CondStackAlloc(SettingsInstance* instance);
void CondStackFree(SettingsInstance* instance);
// 1, or 0 when the stack is full, empty or missing (nothing changes).
int CondPush(SettingsInstance* instance, int32_t value);
int CondPop(SettingsInstance* instance, int32_t* value);

// ---- Programs ------------------------------------------------------------

// The value of the program; 0 for none, for a step naming an unknown item,
// and when the program would push beyond the stack or pop an empty one. The
// stack top is back where it was on every way out.
int32_t CondEvaluate(const ConditionStep* program, SettingsInstance* instance);

// The core judgement items: 1420 answers from the front-function, API-use,
// Plyfold, preview and KE-installed items; the others answer 0.
int32_t CondCoreJudgeHook(SettingsInstance* instance, uint16_t id);

// ---- Rules (records of a fixed-up image, or null) ------------------------

// Hidden and disabled judges of a rule (option 0) or of an option's row.
// The plain forms answer 0 without rule or row; CondOptionHiddenOrTrue 1.
int CondIsOptionHiddenRule(const uint8_t* rule, uint16_t option, SettingsInstance* instance);
int CondOptionHiddenOrTrue(const uint8_t* rule, uint16_t option, SettingsInstance* instance);
int CondIsOptionDisabledRule(const uint8_t* rule, uint16_t option, SettingsInstance* instance);
// The same for a feature's rule; 0 for no feature.
int CondIsOptionHidden(const uint8_t* feature, uint16_t option, SettingsInstance* instance);
int CondIsOptionDisabled(const uint8_t* feature, uint16_t option, SettingsInstance* instance);
// The same for the rule of a keyword; -1 when the image has none.
int ModelIsRuleHidden(uint16_t keywordId, uint16_t option, SettingsInstance* instance);
int ModelIsRuleDisabled(uint16_t keywordId, uint16_t option, SettingsInstance* instance);

// {u16 message keyword, u16 icon} of the first alert row whose judge holds,
// as message | icon << 16; 0 when none.
uint32_t CondFirstTrue(const uint8_t* alerts, SettingsInstance* instance);
uint32_t CondFirstAlert(const uint8_t* feature, SettingsInstance* instance);

// Runs a Transact list: the dialog id of the first dialog action reached, or
// 0 after the last entry.
uint16_t CondRunTransacts(const uint8_t* transacts, SettingsInstance* instance);
uint16_t ModelRunFeatureActions(const uint8_t* feature, SettingsInstance* instance);
uint16_t ModelRunRuleActions(uint16_t keywordId, SettingsInstance* instance);

// The printer-interface DLL runs a page command for an action on item 1018
// instead of writing the item; its property sheets install the runner.
using CondBuiltInFunctionRunner = void (*)(SettingsInstance* instance, uint16_t code);
void CondSetBuiltInFunctionRunner(CondBuiltInFunctionRunner runner);
