// Alert actions, lock judges, device-capability answers and the tray of a
// custom paper size.
#include "ui/services/rule_caps_helpers.h"

#include "settings/devmode/device_caps.h"
#include "settings/devmode/devmode_validate.h"
#include "settings/devmode/feature_modules.h"
#include "settings/model/command_table.h"
#include "settings/model/condition_eval.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/services/instance_access.h"
#include "platform/user.h"

namespace {

// The feature level of the administrator locks.
constexpr uint16_t kLockFeatureLevel = 2;
constexpr int kResolutionPairs = 0;  // CapsEnumResolutionList's dpi-pair form
// Mode values of ListFreeSizeTray; a mode that is neither of them falls through to its final 0 and
// leaves the paper source alone.
constexpr int kFreeSizeTrayAnswer = 0, kFreeSizeTrayWrite = 1;

// Turns a judge into yes or no: a non-zero result of the evaluator, negative ones included, holds.
// A record without a program at this index does not hold, so an alert with no judge is passed
// over.
bool Holds(ImageRef record, size_t judge, SettingsInstance* inst) {
  const ConditionStep* program = record.Program(judge);
  return program != nullptr && CondEvaluate(program, inst) != 0;
}

// Keeps the evaluator's number as it is, where Holds reduces it to a bool, so callers see the lock
// state itself; a missing program reads as 0.
int32_t Judge(ImageRef record, size_t judge, SettingsInstance* inst) {
  const ConditionStep* program = record.Program(judge);
  return program != nullptr ? CondEvaluate(program, inst) : 0;
}

}  // namespace

const uint8_t* CondFirstTrueNode(const uint8_t* alerts, SettingsInstance* inst) {
  // The order of the chain is the priority: once a judge holds, the later alerts are not
  // evaluated.
  for (ImageRef alert(alerts); alert; alert = alert.Ref(ImgAlert::kNext)) {
    if (Holds(alert, ImgAlert::kJudge, inst)) return alert.address();
  }
  return nullptr;
}

uint16_t CondRunAlertAction(const uint8_t* alert, uint16_t button, SettingsInstance* inst) {
  if (alert == nullptr) return 0;
  ImageRef row = ImageRef(alert).Ref(ImgAlert::kAlertActions);
  while (row && row.U16(ImgAlertAction::kKeywordId) != button) row = row.Ref(ImgAlertAction::kNext);
  if (!row) return 0;
  // The Transact list runs before the focus moves and whether or not the dialog has a window; its
  // answer is kept here and returned unchanged by the focus step.
  const uint16_t answer = CondRunTransacts(row.Ref(ImgAlertAction::kTransacts).address(), inst);
  const DialogDescriptor* dialog = DialogFindById(inst, row.U16(ImgAlertAction::kDialogId));
  if (dialog != nullptr && dialog->hwnd != nullptr) {
    SetFocus(GetDlgItem(dialog->hwnd, row.U16(ImgAlertAction::kControlId)));
  }
  return answer;
}

uint16_t CondFocusNodeControl(const uint8_t*, const uint8_t* alert, uint16_t button, SettingsInstance* inst) {
  return CondRunAlertAction(alert, button, inst);
}

int32_t CondEvalLockJudge(const uint8_t* rule, uint16_t option, SettingsInstance* inst) {
  if (rule == nullptr) return 0;
  if (option == 0) return Judge(ImageRef(rule), ImgRule::kThird, inst);
  // An option without a row answers 0 and does not fall back to the rule's own judge.
  const uint8_t* row = ModelFindOptionCondition(rule, option);
  return row != nullptr ? Judge(ImageRef(row), ImgOptionCondition::kThird, inst) : 0;
}

int32_t CondEvalNode(const uint8_t* feature, uint16_t option, SettingsInstance* inst) {
  if (feature == nullptr) return 0;
  return CondEvalLockJudge(ImageRef(feature).Ref(ImgFeature::kRule).address(), option, inst);
}

int CapsEnumResolutions(SettingsInstance* inst, int32_t* out) { return CapsEnumResolutionList(inst, out, kResolutionPairs); }

int CapsIsColorDevice(uint8_t lockBits, const uint8_t* devmode) {
  if (devmode == nullptr || (DevmodeGetMachineType(devmode) & 1) == 0) return 0;
  // The lock bit counts only while the lock feature level is enabled. With that, machine 3, lock
  // bits 3 and dmColor 1 give 0, while lock bits 2 give 1 because bit 0 is clear.
  if (UcfIsFeatureEnabled(nullptr, kLockFeatureLevel, 0) && (lockBits & 1) != 0 && DevmodeGetColor(devmode) == 1) {
    return 0;
  }
  return 1;
}

int CapsBitTest(uint32_t value, int shift) {
  if (shift < 0 || shift > 7) return 0;
  // The mask drops the higher bytes: 0x104 becomes 0x04, so shift 2 gives 1 and shift 0 gives 0.
  return ((value & 0xFF) >> shift) & 1;
}

int CapsOptionAvailable(SettingsInstance* inst, uint16_t itemId) {
  int32_t count = 0;
  // Only a result of exactly 1 counts as available; the count is received but not used.
  return ExcListCommandValuesEx(inst, itemId, 0, nullptr, &count, 1) == 1 ? 1 : 0;
}

int ListFreeSizeTray(SettingsInstance* inst, uint16_t paper, uint8_t mode) {
  if (inst == nullptr || inst->state == nullptr || !DevmodeIsCustomPaperId(paper)) return 0;
  const int slot = ListFreeSizeSlotOfPaper(paper, inst);
  if (slot < 0 || slot >= kFreeSizeSlotCount) return 0;
  // Must come before the tray is read: for the standard custom paper the slot is filled from the
  // current size items, and reading first would give the tray of an earlier capture.
  ListCaptureStandardFreeSize(inst, paper, slot);
  const int16_t tray = inst->state->freeSizeSlots[slot].tray;
  if (mode == kFreeSizeTrayAnswer) return tray;
  if (mode == kFreeSizeTrayWrite) {
    // Widened through int64_t so that a negative tray keeps its sign: -1 is stored with all 64
    // bits set, not as 65535.
    ItemSetValue(inst, Item::dmDefaultSource, static_cast<uint64_t>(static_cast<int64_t>(tray)));
    return 1;
  }
  return 0;
}
