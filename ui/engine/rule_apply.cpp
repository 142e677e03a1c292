// Values stored under the rules of the model.
#include "ui/engine/rule_apply.h"

#include "settings/model/condition_eval.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_image.h"
#include "settings/model/module_codes.h"
#include "settings/model/rule_messages.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/page_externals.h"
#include "ui/engine/page_messages.h"
#include "ui/engine/page_refresh.h"
#include "ui/services/rule_caps_helpers.h"

namespace {

constexpr uint32_t kModeSubDialog = 4;
constexpr uint16_t kPresetCustom = 118;
// Preset codes count up from here in list order: code 119 is list row 0, code 122 is row 3.
constexpr uint16_t kPresetFirst = 119;
constexpr uint16_t kPresetListId = 2001;

// Follows the feature to its rule and the rule to its alert list; null for a feature without a
// rule.
const uint8_t* FeatureAlerts(const uint8_t* feature) {
  if (feature == nullptr) return nullptr;
  ImageRef rule = ImageRef(feature).Ref(ImgFeature::kRule);
  if (!rule) return nullptr;
  return rule.Ref(ImgRule::kAlerts).address();
}

uint16_t AlertMessageString(SettingsInstance* instance, const uint8_t* alert) {
  const RuleMessage* row = RuleMessageFindByKeyword(instance, ImageRef(alert).U16(ImgAlert::kMessage));
  return row != nullptr ? row->stringId : 0;
}

// Loads the preset item 37 now names and selects it in the page's list.
void ReselectPreset(SettingsInstance* instance, DialogDescriptor* page) {
  // Code 118 gives -1, which LB_SETCURSEL takes as no selection.
  const int index = static_cast<int>(ItemGetCodeById(instance, Item::zdmPresetNo)) - kPresetFirst;
  ListLoadPresetUi(instance, index);
  // Writes back the code read before the load, so that the item names this preset whatever the
  // load left in it.
  ItemSetCodeById(instance, Item::zdmPresetNo, static_cast<uint64_t>(index + kPresetFirst));
  ControlDescriptor* list = DialogFindControlById(instance, page, kPresetListId);
  if (list != nullptr && list->hwnd != nullptr) SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  PageRefresh(instance, page, 1);
}

void OpenFollowUp(SettingsInstance* instance, DialogDescriptor* page, const uint8_t* feature, uint16_t dialogId) {
  // Guard and feature are set before DlgOpen, so a PageApplyRuleResult for the same feature
  // reached from inside the dialog returns at once instead of opening it again. The page must not
  // be null; both callers check that.
  instance->state->ruleDialogGuard = 1;
  instance->state->ruleDialogFeature = reinterpret_cast<FeatureNode*>(const_cast<uint8_t*>(feature));
  if (DlgOpen(instance, kModeSubDialog, dialogId, page->hwnd) == IDCANCEL) PageRefresh(instance, page, 1);
}

}  // namespace

void PageRunCommand(SettingsInstance* instance, uint16_t code) {
  switch (code) {
    case kBuiltInFuncRate:
    case kBuiltInFuncPaperFreeSize:
    case kBuiltInFuncPrintFreeSize:
      ItemAfterPaperChange(instance, code);
      break;
    case kBuiltInFuncClearDialog:
      // Only raises the change flag; no dialog is touched here.
      InstSetChangeFlags(instance, kChangePresetSaving);
      break;
    default:
      UcfSendCommand(instance, code);
      break;
  }
}

int PageApplyRuleResult(SettingsInstance* instance, DialogDescriptor* page, const uint8_t* feature,
                        uint16_t command) {
  if (instance == nullptr || instance->state == nullptr || feature == nullptr) return 0;
  InstanceState& st = *instance->state;
  // Blocks only the feature whose follow-up dialog set the guard; other features still run their
  // actions.
  if (st.ruleDialogGuard != 0 && reinterpret_cast<const uint8_t*>(st.ruleDialogFeature) == feature) return 0;
  // The array lives on this stack frame, so a receiver may use it only during the call.
  uint64_t data[2] = {reinterpret_cast<uint64_t>(page), reinterpret_cast<uint64_t>(feature)};
  UcfSendEvent(instance, kUcfEventRuleFollowUp, data);
  const uint16_t dialogId = ModelRunFeatureActions(feature, instance);
  // Runs even when there is no follow-up dialog or no page, and before the dialog opens, so the
  // dialog starts from the settings the command left.
  PageRunCommand(instance, command);
  if (dialogId == 0 || page == nullptr) return 0;
  OpenFollowUp(instance, page, feature, dialogId);
  return 1;
}

int PageShowConflictMessage(SettingsInstance* instance, const uint8_t* alert, HWND window) {
  if (instance == nullptr || instance->state == nullptr || alert == nullptr) return 0;
  ImageRef a(alert);
  const RuleMessage* row = RuleMessageFindByKeyword(instance, a.U16(ImgAlert::kMessage));
  if (row == nullptr) return 0;
  WCHAR caption[260] = {};
  // The caption is the row's own string, else the printer section name cut to 259 characters so
  // that the final zero stays, else empty.
  if (row->captionStringId != 0) {
    ResLoadString(instance, row->captionStringId, caption, 260, 0);
  } else if (const WCHAR* name = IniGetPrinterSection(instance); name != nullptr) {
    for (int i = 0; i < 259 && name[i] != 0; ++i) caption[i] = name[i];
  }
  WCHAR* text = instance->state->textBuffer;
  ResLoadString(instance, row->stringId, text, kInstTextChars, 0);
  // Posted rather than sent: the message loop of the box dispatches it while the box is open.
  PostMessageW(window, WM_PAINT, 0, 0);
  return MessageBoxW(window, text, caption, a.U16(ImgAlert::kButtons) | a.U16(ImgAlert::kIcon));
}

int PageCheckNodeConflict(SettingsInstance* instance, DialogDescriptor* page, const uint8_t* feature) {
  if (instance == nullptr || feature == nullptr) return 0;
  // The result is read as signed, so values from 0x80000000 up count as no alert, like 0.
  if (static_cast<int32_t>(CondFirstAlert(feature, instance)) <= 0) return 0;
  const uint8_t* alerts = FeatureAlerts(feature);
  if (alerts == nullptr) return 0;
  const uint8_t* alert = CondFirstTrueNode(alerts, instance);
  if (alert == nullptr) return 0;
  const int answer = PageShowConflictMessage(instance, alert, page != nullptr ? page->hwnd : nullptr);
  // The answer selects what CondFocusNodeControl does and may yield a follow-up dialog; this
  // function returns the answer either way, not whether a dialog opened.
  const uint16_t dialogId = CondFocusNodeControl(feature, alert, static_cast<uint16_t>(answer), instance);
  if (dialogId != 0 && page != nullptr) OpenFollowUp(instance, page, feature, dialogId);
  return answer;
}

int CtrlApplyValue(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, uint64_t value,
                   int set) {
  if (instance == nullptr || instance->state == nullptr || page == nullptr || control == nullptr) return 0;
  InstanceState& st = *instance->state;
  // A null control asks for hiding: a tip whose delay has ended is removed, while one still
  // waiting is left to its timer.
  CtrlSetTip(instance, nullptr, page->hwnd, 0, 0);
  uint64_t previous = 0;
  if (set == 1) {
    // Read before the store, as this is the value a refusal puts back.
    previous = CtrlGetValue(instance, control);
    CtrlSetValue(instance, control, value);
  }
  const uint8_t* feature = control->node;
  if (feature == nullptr) return 0;
  // Read after the store, so the later comparisons notice only preset changes made by the rules
  // and their actions, not by storing the value itself.
  const uint64_t presetBefore = ItemGetCodeById(instance, Item::zdmPresetNo);

  uint32_t found = 0;
  if (st.applyRunning == 1) {
    // While applyRunning is 1 the item table is put back after the check, so nothing the check
    // changes in it remains; only found is kept. Without a saved copy the check still runs.
    ItemTableSaved* saved = ItemTableSave(instance);
    found = CondFirstAlert(feature, instance);
    if (saved != nullptr) ItemTableRestore(instance, saved);
  } else {
    found = CondFirstAlert(feature, instance);
  }

  if (static_cast<int32_t>(found) > 0) {
    const uint8_t* alerts = FeatureAlerts(feature);
    const uint8_t* alert = alerts != nullptr ? CondFirstTrueNode(alerts, instance) : nullptr;
    // Without a true alert node the stored value stays, and neither actions nor command run.
    if (alert == nullptr) return 0;
    ImageRef a(alert);
    int answer = 0;
    if (control->kind == kKindNumEdit) {
      // For a number edit the box is left to a posted message, so the answer is taken as IDOK
      // here. An OK/Cancel alert is therefore accepted before the user has seen it. The alert
      // pointer travels in the message and must outlive this call.
      PostMessageW(page->hwnd, kMsgShowConflict, control->controlId, reinterpret_cast<LPARAM>(alert));
      answer = IDOK;
    } else {
      answer = PageShowConflictMessage(instance, alert, page->hwnd);
    }
    const uint64_t printType = ItemGetCodeById(instance, Item::zdmPrnMethod);
    const uint16_t stringId = AlertMessageString(instance, alert);
    // For these pairs the actions of the answer run but the value stays: no restore, no refusal
    // event and no preset reselection.
    if ((printType == 56 && (stringId == 10011 || stringId == 10012)) || (printType == 13360 && stringId == 12061)) {
      CondFocusNodeControl(feature, alert, static_cast<uint16_t>(answer), instance);
      return 0;
    }
    const uint16_t buttons = a.U16(ImgAlert::kButtons);
    const uint16_t icon = a.U16(ImgAlert::kIcon);
    // OK on an OK/Cancel box accepts, and so does a plain OK box with the information icon. An OK
    // box with another icon refuses whatever the answer, and so does a box with other buttons.
    const bool accepted =
        (buttons == MB_OKCANCEL && answer == IDOK) || (buttons == MB_OK && icon == MB_ICONINFORMATION);
    if (!accepted) {
      // The old value goes back before the actions of the answer run, so they work on the restored
      // setting.
      if (set == 1) CtrlSetValue(instance, control, previous);
      CondFocusNodeControl(feature, alert, static_cast<uint16_t>(answer), instance);
      UcfSendEvent(instance, kUcfEventConflictRefused, nullptr);
      // The refusal names the changed control, unless the rules moved the preset; then it names
      // the preset list.
      ControlDescriptor* named = control;
      if (ItemGetCodeById(instance, Item::zdmPresetNo) != presetBefore) {
        ReselectPreset(instance, page);
        named = DialogFindControlById(instance, page, kPresetListId);
      }
      UcfSendControlMessage(instance, page, named, kMsgValueRefused, a.U16(ImgAlert::kMessage), 0);
      return 1;
    }
    CondFocusNodeControl(feature, alert, static_cast<uint16_t>(answer), instance);
  } else {
    // Without a conflict the feature's follow-ups and the control's command run; whether a dialog
    // opened doesn't change the result.
    PageApplyRuleResult(instance, page, feature, control->commandCode);
  }
  if (ItemGetCodeById(instance, Item::zdmPresetNo) != presetBefore) ReselectPreset(instance, page);
  return 0;
}

int CtrlSetValueAndApply(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         uint64_t value) {
  return CtrlApplyValue(instance, page, control, value, 1);
}
