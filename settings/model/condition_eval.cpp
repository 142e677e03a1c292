// Evaluation of condition programs and the rule queries over them.
#include "settings/model/condition_eval.h"

#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/model/upcalls.h"
#include "settings/settings_flavour.h"

namespace {

// Runs postfix condition programs on a value stack kept per instance and answers rule queries from
// the results. CondStackAlloc has to come first: without a stack CondEvaluate answers 0 and judges
// count as false. CondEvaluate saves the stack top, Evaluate walks the steps and fetches item
// values through ItemStepValue, and the saved top is then put back. CondRunTransacts also writes
// items as it goes, so a later judge in its list works on the changed settings. The runner held
// here is shared by all instances.
CondBuiltInFunctionRunner g_builtInRunner = nullptr;

// Null stands for a missing instance, state or stack alike, which lets push, pop and CondEvaluate
// refuse all three with one test.
InstanceState* StateWithStack(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr || instance->state->condStack == nullptr) return nullptr;
  return instance->state;
}

bool IsTextType(uint32_t type) {
  return type == kItemTypeAnsiTextAlt || type == kItemTypeWideTextAlt || type == kItemTypeAnsiText ||
         type == kItemTypeWideText;
}

// The value an item step pushes; 0 with *known false for an unknown item.
int32_t ItemStepValue(SettingsInstance* instance, uint16_t id, bool* known) {
  // The lookup comes before the range checks, so a computed item also has to exist in the
  // instance. An id from 723 to 914 without an item ends the program with 0 and its upcall is not
  // made.
  SettingItem* item = ItemFind(instance, id);
  *known = item != nullptr;
  if (item == nullptr) return 0;
  if (id >= kCondFinishingFirst && id <= kCondFinishingLast) return kSettingsUpcalls.RuleEvaluateCondition(instance, id);
  if (id >= kCondModuleHookFirst && id <= kCondModuleHookLast) {
    return static_cast<int32_t>(kSettingsUpcalls.UcfEvaluateJudgeHook(instance, id));
  }
  if (id >= kCondCoreHookFirst && id <= kCondCoreHookLast) return CondCoreJudgeHook(instance, id);
  if (IsTextType(ItemType(item))) {
    const uint32_t chars = ItemLength(item);
    if (chars == 0) return 0;
    // The zeroed buffer has one WCHAR more than the item's length, which leaves room for a
    // terminator after a full-length text. The value is the length of the text itself: "abc" in an
    // item of length 16 gives 3.
    auto* text = static_cast<WCHAR*>(MemAllocZeroed((chars + 1) * sizeof(WCHAR)));
    if (text == nullptr) return 0;
    ItemGetString(instance, item, text);
    const auto n = static_cast<int32_t>(StrLenW(text, chars));
    MemFree(text);
    return n;
  }
  return static_cast<int32_t>(ItemGetCodeById(instance, id));
}

// Pops a value this evaluation pushed; never one below its entry top.
bool PopAbove(SettingsInstance* instance, int32_t floor, int32_t* value) {
  // With floor and top both 5 the pop fails, although slot 4 may hold a value of an outer
  // evaluation.
  return instance->state->condStackTop > floor && CondPop(instance, value) != 0;
}

// There is no step limit: the walk ends at the end step or at a failed lookup, push or pop. A
// program therefore has to carry its end step.
int32_t Evaluate(const ConditionStep* program, SettingsInstance* instance) {
  const int32_t floor = instance->state->condStackTop;
  // The last item's value is kept, so further steps on the same item do not ask again, even with
  // constants or operators between them. Id 0 equals the starting value, so as the first item it
  // pushes 0 without a lookup.
  uint16_t previousItem = 0;
  int32_t previousValue = 0;
  for (const ConditionStep* step = program;; ++step) {
    const ConditionStep s = *step;
    if (s.kind == kStepItem) {
      if (s.value != previousItem) {
        bool known = false;
        previousValue = ItemStepValue(instance, s.value, &known);
        if (!known) return 0;
        previousItem = s.value;
      }
      if (!CondPush(instance, previousValue)) return 0;
    } else if (s.kind == kStepConstant) {
      if (!CondPush(instance, static_cast<int32_t>(s.value))) return 0;
    } else if (s.kind == kStepOperator) {
      // An operator code outside 1 to 10 is passed over before anything is popped, so the stack
      // stays as it was.
      if (s.value < kOpEqual || s.value > kOpEnd) continue;
      int32_t r = 0;
      if (!PopAbove(instance, floor, &r)) return 0;
      // The end step returns the top value. Values still beneath it are dropped when CondEvaluate
      // restores the top.
      if (s.value == kOpEnd) return r;
      if (s.value == kOpNot) {
        if (!CondPush(instance, r == 0 ? 1 : 0)) return 0;
        continue;
      }
      // The right operand was pushed last and so comes off first. For the steps 5, 3, greater, r
      // is 3 and l is 5, and the result is 1.
      int32_t l = 0;
      if (!PopAbove(instance, floor, &l)) return 0;
      // The four ordering operators compare unsigned values, so -1 counts as 4294967295 and is
      // greater than 3.
      const auto ul = static_cast<uint32_t>(l);
      const auto ur = static_cast<uint32_t>(r);
      bool v = false;
      switch (s.value) {
        case kOpEqual: v = l == r; break;
        case kOpNotEqual: v = l != r; break;
        case kOpAnd: v = l != 0 && r != 0; break;
        case kOpOr: v = l != 0 || r != 0; break;
        case kOpGreater: v = ul > ur; break;
        case kOpLess: v = ul < ur; break;
        case kOpGreaterEqual: v = ul >= ur; break;
        case kOpLessEqual: v = ul <= ur; break;
      }
      if (!CondPush(instance, v ? 1 : 0)) return 0;
    }
    // Any other kind of step is skipped.
  }
}

// A judge of a rule record: true when it is set and holds.
bool Holds(ImageRef record, size_t field, SettingsInstance* instance) {
  // An unset judge gives a null program, for which CondEvaluate answers 0, so it counts as false.
  // CondRunTransacts treats an unset judge the other way round.
  return CondEvaluate(record.Program(field), instance) != 0;
}

// Option 0 asks the judge in the rule record, any other option the judge in its own row; ruleField
// and rowField are offsets into these two record types and must not be swapped. The missing answer
// is for an absent rule or row only: a row that lacks this judge gives 0.
int RuleJudge(const uint8_t* rule, uint16_t option, SettingsInstance* instance, size_t ruleField,
              size_t rowField, int missing) {
  if (rule == nullptr) return missing;
  if (option == 0) return Holds(ImageRef(rule), ruleField, instance) ? 1 : 0;
  const uint8_t* row = ModelFindOptionCondition(rule, option);
  if (row == nullptr) return missing;
  return Holds(ImageRef(row), rowField, instance) ? 1 : 0;
}

const uint8_t* FeatureRule(const uint8_t* feature) {
  return feature != nullptr ? ImageRef(feature).Ref(ImgFeature::kRule).address() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Stack

int CondStackAlloc(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return -1;
  // The stack pointer is overwritten below, so an instance that already has a stack needs
  // CondStackFree first. If the allocation fails, the top is 0 and the pointer null, and later
  // pushes are refused.
  instance->state->condStackTop = 0;
  instance->state->condStack = static_cast<int32_t*>(MemAllocZeroed(kInstCondStackSlots * sizeof(int32_t)));
  return instance->state->condStack != nullptr ? 0 : -1;
}

void CondStackFree(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return;
  MemFree(instance->state->condStack);
  instance->state->condStack = nullptr;
  instance->state->condStackTop = 0;
}

int CondPush(SettingsInstance* instance, int32_t value) {
  InstanceState* state = StateWithStack(instance);
  // The top is the index of the next free slot. With 256 slots the last push is made at top 255
  // and leaves 256.
  if (state == nullptr || state->condStackTop < 0 || state->condStackTop >= kInstCondStackSlots) return 0;
  state->condStack[state->condStackTop++] = value;
  return 1;
}

int CondPop(SettingsInstance* instance, int32_t* value) {
  InstanceState* state = StateWithStack(instance);
  // A top equal to the slot count is a full stack, so pop accepts it where push does not.
  if (state == nullptr || state->condStackTop <= 0 || state->condStackTop > kInstCondStackSlots) return 0;
  *value = state->condStack[--state->condStackTop];
  return 1;
}

// ---------------------------------------------------------------------------
// Programs

int32_t CondEvaluate(const ConditionStep* program, SettingsInstance* instance) {
  InstanceState* state = StateWithStack(instance);
  if (program == nullptr || state == nullptr) return 0;
  // Every way out leaves the top where this evaluation found it, also for
  // nested evaluations on the same stack.
  const int32_t top = state->condStackTop;
  const int32_t value = Evaluate(program, instance);
  state->condStackTop = top;
  return value;
}

int32_t CondCoreJudgeHook(SettingsInstance* instance, uint16_t id) {
  // Each item is tested only on the bits that matter here. A preview value of 0x100 counts as off
  // because its low byte is 0, and a Plyfold value of 2 counts as unset because bit 0 is clear.
  if (id != kJudgeHookCorePreview) return 0;
  const bool front = (ItemGetValue(instance, Item::zdmFrontFunc) & 0x100) != 0;
  const bool apiUnused = ItemGetValue(instance, Item::zdmAPIUseFlag) == 0;
  const bool noPlyfold = (ItemGetValue(instance, Item::zdmPlyfold) & 1) == 0;
  const bool preview = (ItemGetValue(instance, Item::zdmPreviewPrint) & 0xFF) != 0;
  const bool keInstalled = (ItemGetValue(instance, Item::zdmKEInstalled) & 0xFF) != 0;
  return front && apiUnused && noPlyfold && preview && keInstalled ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Rules

int CondIsOptionHiddenRule(const uint8_t* rule, uint16_t option, SettingsInstance* instance) {
  return RuleJudge(rule, option, instance, ImgRule::kHidden, ImgOptionCondition::kHidden, 0);
}

int CondOptionHiddenOrTrue(const uint8_t* rule, uint16_t option, SettingsInstance* instance) {
  return RuleJudge(rule, option, instance, ImgRule::kHidden, ImgOptionCondition::kHidden, 1);
}

int CondIsOptionDisabledRule(const uint8_t* rule, uint16_t option, SettingsInstance* instance) {
  return RuleJudge(rule, option, instance, ImgRule::kDisabled, ImgOptionCondition::kDisabled, 0);
}

int CondIsOptionHidden(const uint8_t* feature, uint16_t option, SettingsInstance* instance) {
  return feature != nullptr ? CondIsOptionHiddenRule(FeatureRule(feature), option, instance) : 0;
}

int CondIsOptionDisabled(const uint8_t* feature, uint16_t option, SettingsInstance* instance) {
  return feature != nullptr ? CondIsOptionDisabledRule(FeatureRule(feature), option, instance) : 0;
}

int ModelIsRuleHidden(uint16_t keywordId, uint16_t option, SettingsInstance* instance) {
  const uint8_t* rule = ModelFindRule(keywordId, instance);
  // The -1 separates a keyword without a rule from a rule that answered 0. It is non-zero, so a
  // caller that tests for plain truth would take it for hidden.
  return rule != nullptr ? CondIsOptionHiddenRule(rule, option, instance) : -1;
}

int ModelIsRuleDisabled(uint16_t keywordId, uint16_t option, SettingsInstance* instance) {
  const uint8_t* rule = ModelFindRule(keywordId, instance);
  return rule != nullptr ? CondIsOptionDisabledRule(rule, option, instance) : -1;
}

// List order is priority: the first judge that holds decides, and later ones are not evaluated.
uint32_t CondFirstTrue(const uint8_t* alerts, SettingsInstance* instance) {
  for (ImageRef alert(alerts); alert; alert = alert.Ref(ImgAlert::kNext)) {
    if (Holds(alert, ImgAlert::kJudge, instance)) {
      // Message 5 with icon 2 gives 0x00020005. The icon is widened before the shift because it
      // would otherwise be promoted to int, where 0x8000 and above would reach the sign bit.
      return alert.U16(ImgAlert::kMessage) | (static_cast<uint32_t>(alert.U16(ImgAlert::kIcon)) << 16);
    }
  }
  return 0;
}

uint32_t CondFirstAlert(const uint8_t* feature, SettingsInstance* instance) {
  const uint8_t* rule = FeatureRule(feature);
  if (rule == nullptr) return 0;
  return CondFirstTrue(ImageRef(rule).Ref(ImgRule::kAlerts).address(), instance);
}

// Entries run in list order and their actions take effect at once. An entry without a judge runs
// unconditionally.
uint16_t CondRunTransacts(const uint8_t* transacts, SettingsInstance* instance) {
  const ConditionStep* previousJudge = nullptr;
  bool previousFalse = false;
  bool first = true;
  for (ImageRef entry(transacts); entry; entry = entry.Ref(ImgTransact::kNext)) {
    const ConditionStep* judge = entry.Program(ImgTransact::kJudge);
    bool holds = true;
    if (judge != nullptr) {
      // Only a false result can be reused, because a false entry runs no actions and so leaves the
      // settings unchanged. After a true one the actions may have altered what the judge reads, so
      // it is evaluated again. Judges are compared by address, not by their steps.
      if (!first && judge == previousJudge && previousFalse) {
        holds = false;  // the same judge was just false: not asked again
      } else {
        holds = CondEvaluate(judge, instance) != 0;
      }
    }
    previousJudge = judge;
    previousFalse = !holds;
    first = false;
    if (!holds) continue;
    for (ImageRef action = entry.Ref(ImgTransact::kActions); action; action = action.Ref(ImgAction::kNext)) {
      const uint16_t target = action.U16(ImgAction::kTarget);
      const uint16_t kind = action.U16(ImgAction::kKind);
      const int32_t value = action.I32(ImgAction::kValue);
      // A dialog action ends the whole run. Items written before it stay written, and the
      // remaining actions and entries are left out.
      if (kind == kActionDialog) return target;
      if (kind != kActionItem) continue;
      // In this flavour the item is not written even when no runner is installed; the action is
      // then dropped and the list goes on.
      if (SettingsGetFlavour() == SettingsFlavour::Interface && target == kItemBuiltInFunc) {
        // The printer-interface DLL runs the page command instead.
        if (g_builtInRunner != nullptr) g_builtInRunner(instance, static_cast<uint16_t>(value));
        continue;
      }
      // The cast to uint32_t keeps a negative value from being sign-extended: -1 is passed as
      // 0xFFFFFFFF, not as 64 set bits.
      ItemSetCodeOrString(instance, target, static_cast<uint64_t>(static_cast<uint32_t>(value)));
    }
  }
  return 0;
}

uint16_t ModelRunFeatureActions(const uint8_t* feature, SettingsInstance* instance) {
  const uint8_t* rule = FeatureRule(feature);
  // A missing rule gives the same 0 as a run that reached no dialog.
  if (rule == nullptr) return 0;
  return CondRunTransacts(ImageRef(rule).Ref(ImgRule::kTransacts).address(), instance);
}

uint16_t ModelRunRuleActions(uint16_t keywordId, SettingsInstance* instance) {
  const uint8_t* rule = ModelFindRule(keywordId, instance);
  if (rule == nullptr) return 0;
  return CondRunTransacts(ImageRef(rule).Ref(ImgRule::kTransacts).address(), instance);
}

// A null runner makes actions on item 1018 do nothing in the Interface flavour.
void CondSetBuiltInFunctionRunner(CondBuiltInFunctionRunner runner) { g_builtInRunner = runner; }
