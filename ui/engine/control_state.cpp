/*
 * Works out what a page control holds and whether it is shown, enabled or locked, from the item
 * bound to it and the rule attached to its model node. The state functions return a fresh answer
 * and leave the stored bits in control->state as they were; the two refresh tests compare the
 * answer with those bits and then look for changed items in the rule's programs. Page and control
 * messages pass through the built-in hook before the feature modules, and the first non-zero
 * answer ends the chain. The picture and caption lookups walk constant tables closed by a zero
 * row, and the chosen caption is kept in the instance state until it is selected again or cleared.
 */
#include "ui/engine/control_state.h"

#include "platform/user.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/misc_modules.h"
#include "settings/model/compile_context.h"
#include "settings/model/condition_eval.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/services/rule_caps_helpers.h"

namespace {

// Layout of ControlDescriptor::state: bits 0-1 hold the hidden answer, bits 2-3 the disabled one.
// A state of 0x9 therefore means hidden 1 and disabled 2 (0x8 >> 2).
constexpr uint16_t kStateHiddenMask = 0x3;
constexpr uint16_t kStateDisabledMask = 0xC;
constexpr uint32_t kEventEnableQuery = 3;
constexpr uint16_t kLockFeatureLevel = 2;
constexpr UINT kMessageInitDialog = 272;  // WM_INITDIALOG

// The EMF-spool check box of the Others page, never shown.
constexpr uint16_t kControlEmfSpool = 2478;
constexpr uint16_t kPageEdit = 1003, kControlOverlayButton = 2407, kControlStampCheck = 2088;
constexpr uint16_t kStringOverlayStamp = 563;
constexpr uint16_t kPageOption = 1011, kControlFeedFirst = 2173, kControlFeedSecond = 2175;
constexpr uint16_t kStringFeedA = 13724, kStringFeedB = 13725;
constexpr int kHookTextChars = 1025;
constexpr size_t kHookTextBytes = 2050;

// Only the low byte of the type field is compared; whatever the high byte holds is ignored.
bool IsListType(const uint8_t* node) {
  const uint16_t low = ImageRef(node).U16(ImgFeature::kType) & 0xFFu;
  return low == kUiPickOne || low == kUiPickMany;
}
const uint8_t* NodeRule(const uint8_t* node) {
  return node != nullptr ? ImageRef(node).Ref(ImgFeature::kRule).address() : nullptr;
}

// Does the rule's (or one of its option rows') program at the given offsets
// read an item written since the last commit?
int RuleReadsChangedItem(SettingsInstance* inst, const uint8_t* node, size_t ruleField, size_t rowField) {
  // A null node gives a null rule, so a control without node never asks for a refresh here.
  const ImageRef rule(NodeRule(node));
  if (!rule) return 0;
  if (CondProgramReadsChangedItem(inst, rule.Program(ruleField))) return 1;
  // The rule's own program is tried first, then each linked option row; one hit is enough,
  // whichever option the row belongs to.
  for (ImageRef row = rule.Ref(ImgRule::kItems); row; row = row.Ref(ImgOptionCondition::kNext)) {
    if (CondProgramReadsChangedItem(inst, row.Program(rowField))) return 1;
  }
  return 0;
}

// Sets the text of dialog item id of the page's window to string stringId.
void SetItemString(SettingsInstance* inst, DialogDescriptor* page, uint16_t id, uint16_t stringId) {
  // 2050 bytes hold exactly the 1025 UTF-16 units passed as the limit, so the two constants must
  // change together. If the allocation fails the window keeps its present text.
  auto* text = static_cast<WCHAR*>(MemAllocZeroed(kHookTextBytes));
  if (text == nullptr) return;
  ResLoadString(inst, stringId, text, kHookTextChars, 1);
  SetWindowTextW(GetDlgItem(page->hwnd, id), text);
  MemFree(text);
}

constexpr ChoiceBitmapRow kChoiceBitmaps[] = {
    {2937, 13137, 7447, 7451, 0}, {2937, 13138, 7446, 7450, 0}, {2937, 13139, 7445, 7449, 0},
    {2937, 13140, 7448, 7452, 0}, {0, 0, 0, 0, 0},
};

// The walk over these rows stops at control id 0, so the zero row has to stay last and no real row
// may use id 0.
constexpr ButtonCaptionRow kButtonCaptions[] = {
#define ZELT_BUTTON_CAPTION(control, caption) {control, caption},
#include "ui/engine/button_captions.def"
#undef ZELT_BUTTON_CAPTION
    {0, 0},
};

// Option code 0 is the end mark, so a lookup for code 0 finds nothing. The control is tested here,
// which lets callers pass null and check only the row.
const ChoiceBitmapRow* FindChoiceRow(const ControlDescriptor* control, uint16_t optionCode) {
  if (control == nullptr) return nullptr;
  for (const ChoiceBitmapRow* row = kChoiceBitmaps; row->optionCode != 0; ++row) {
    if (row->controlId == control->controlId && row->optionCode == optionCode) return row;
  }
  return nullptr;
}

}  // namespace

// ---- Values -------------------------------------------------------------------

uint64_t CtrlGetValue(SettingsInstance* inst, const ControlDescriptor* control) {
  if (control == nullptr || control->item == nullptr) return 0;
  return ItemGetCode(inst, control->item);
}

void CtrlSetValue(SettingsInstance* inst, ControlDescriptor* control, uint64_t code) {
  if (control == nullptr || control->item == nullptr) return;
  ItemWriteCode(inst, control->item, code);
}

uint8_t* CtrlGetText(SettingsInstance* inst, uint16_t controlId, WCHAR* text) {
  ControlDescriptor* control = DialogFindControlById(inst, nullptr, controlId);
  if (control == nullptr) return nullptr;
  return ItemGetString(inst, control->item, text);
}

uint8_t* CtrlSetText(SettingsInstance* inst, uint16_t controlId, const WCHAR* text) {
  ControlDescriptor* control = DialogFindControlById(inst, nullptr, controlId);
  if (control == nullptr) return nullptr;
  return ItemSetString(inst, control->item, text);
}

uint16_t CtrlOptionValue(const uint8_t* node, const uint8_t* option, const uint8_t** out) {
  uint16_t value = 0;
  if (node != nullptr) {
    const ImageRef feature(node);
    const uint16_t low = feature.U16(ImgFeature::kType) & 0xFFu;
    if (low == kUiPickOne || low == kUiPickMany) {
      value = option != nullptr ? ImageRef(option).U16(ImgOption::kCode) : 0;
    } else if (low == kUiString) {
      const ImageRef record = feature.Ref(ImgFeature::kOptions);
      value = record ? record.U16(ImgString::kDefault) : 0;
    }
  }
  // A caller that wants only the number leaves here, before the rule is searched. Otherwise out is
  // set to null first, so it is defined even when the value is 0 and no lookup takes place.
  if (out == nullptr) return value;
  *out = nullptr;
  if (value == 0) return 0;
  *out = ModelFindOptionCondition(NodeRule(node), value);
  return value;
}

// ---- States ---------------------------------------------------------------------

int CtrlHiddenState(SettingsInstance* inst, const uint8_t* node, uint16_t controlId) {
  if (node == nullptr) return 0;
  if (controlId == kControlEmfSpool) return 1;
  // Code 0 asks about the feature as a whole; its non-zero answer is returned unchanged and
  // settles the matter for every option of the feature.
  if (const int r = CondIsOptionHidden(node, 0, inst); r != 0) return r;
  // Radio buttons and check boxes of a list feature carry their option code
  // as control id.
  if (IsListType(node)) return CondIsOptionHidden(node, controlId, inst);
  return 0;
}

int CtrlDisabledState(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control) {
  if (control == nullptr) return 0;
  // The bits are saved before the event because a module gives its answer by writing them into
  // control->state.
  const uint16_t kept = control->state & kStateDisabledMask;
  // Control and page travel as 64-bit integers; the last field starts at 0 and a module that
  // answers makes it non-zero.
  UcfEnableQueryData query{reinterpret_cast<uint64_t>(control), reinterpret_cast<uint64_t>(page), 0};
  UcfSendEvent(inst, kEventEnableQuery, &query);
  int r;
  if (query.answered != 0) {
    // The module's answer in bits 2-3, as a value like the rules' answer.
    r = (control->state & kStateDisabledMask) >> 2;
  } else if (control->node == nullptr) {
    // No rule disables it. Its stored bits are only this engine's last
    // answer (a hidden control is stored disabled): read back, a control
    // hidden once would stay disabled.
    r = 0;
  } else {
    // The whole feature is asked first. Only when it is enabled, and is a list, is the single
    // option asked, with the control id as its code.
    r = CondIsOptionDisabled(control->node, 0, inst);
    if (r == 0 && IsListType(control->node)) r = CondIsOptionDisabled(control->node, control->controlId, inst);
  }
  // The query never changes the stored state, whatever a module wrote.
  control->state = static_cast<uint16_t>((control->state & ~kStateDisabledMask) | kept);
  return r;
}

int CondProgramReadsChangedItem(SettingsInstance* inst, const ConditionStep* program) {
  if (program == nullptr) return 0;
  // The end is an operator step with value kOpEnd. Both fields are tested because an item step
  // could carry the same number as its item id. The program must contain that end step, as nothing
  // else bounds the walk.
  for (const ConditionStep* step = program; !(step->kind == kStepOperator && step->value == kOpEnd); ++step) {
    if (step->kind != kStepItem) continue;
    const SettingItem* item = ItemFind(inst, step->value);
    // The masked write state must equal 1 exactly; an item that is not found or is in another
    // write state does not count.
    if (item != nullptr && (item->stateBits & kItemStateWriteMask) == 1) return 1;
  }
  return 0;
}

int CtrlDisabledNeedsRefresh(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control) {
  if (control == nullptr) return 0;
  // The stored bits are shifted down to compare like with like: stored 0x4 equals an answer of 1,
  // while an answer of 2 against it counts as a change although both mean disabled.
  if (CtrlDisabledState(inst, page, control) != (control->state & kStateDisabledMask) >> 2) return 1;
  // An unchanged answer is not enough: when a disabling program reads an item that was just
  // written, the control is still reported for refresh.
  return RuleReadsChangedItem(inst, control->node, ImgRule::kDisabled, ImgOptionCondition::kDisabled);
}

int CtrlHiddenNeedsRefresh(SettingsInstance* inst, ControlDescriptor* control) {
  if (control == nullptr) return 0;
  // The hidden bits are the lowest two, so no shift is needed; the answer has to fit 0 to 3 to
  // match what is stored.
  if (CtrlHiddenState(inst, control->node, control->controlId) != (control->state & kStateHiddenMask)) return 1;
  return RuleReadsChangedItem(inst, control->node, ImgRule::kHidden, ImgOptionCondition::kHidden);
}

int CtrlIsLocked(SettingsInstance* inst, const ControlDescriptor* control) {
  if (control == nullptr) return 0;
  // A lock can apply only when the lock feature is enabled and the control has a lock kind;
  // otherwise no rule or item is read.
  if (UcfIsFeatureEnabled(inst, kLockFeatureLevel, 0) == 0 || control->lockKind == 0) return 0;
  if (const ImageRef rule(NodeRule(control->node)); rule) {
    // The most specific source decides: the option row's third program, then the rule's own, then
    // the lock item. A row without that program falls through to the rule, but once a program
    // exists its answer is final and the lock item is not read.
    const ImageRef row(ModelFindOptionCondition(rule.address(), control->controlId));
    if (row && row.Program(ImgOptionCondition::kThird) != nullptr) {
      return CondEvalNode(control->node, control->controlId, inst);
    }
    if (rule.Program(ImgRule::kThird) != nullptr) return CondEvalNode(control->node, 0, inst);
  }
  return control->lockItemId != 0 && ItemGetValue(inst, control->lockItemId) != 0 ? 1 : 0;
}

// ---- Lookups ----------------------------------------------------------------------

DialogDescriptor* PageFindByWindow(SettingsInstance* inst, HWND window) {
  // A null window is refused at once, since it would match the first page whose hwnd is null.
  if (inst == nullptr || inst->dialogs == nullptr || window == nullptr) return nullptr;
  for (uint32_t i = 0; i < inst->dialogCount; ++i) {
    if (inst->dialogs[i].hwnd == window) return &inst->dialogs[i];
  }
  return nullptr;
}

ControlDescriptor* CtrlFindByWindow(SettingsInstance* inst, DialogDescriptor* page, HWND window) {
  if (window == nullptr) return nullptr;
  auto inPage = [window](DialogDescriptor* dialog) -> ControlDescriptor* {
    for (int i = 0; i < dialog->controlCount; ++i) {
      if (dialog->controls[i].hwnd == window) return &dialog->controls[i];
    }
    return nullptr;
  };
  // A given page limits the search to itself; a miss there does not go on to the other pages.
  if (page != nullptr) return inPage(page);
  if (inst == nullptr || inst->dialogs == nullptr) return nullptr;
  for (uint32_t i = 0; i < inst->dialogCount; ++i) {
    if (ControlDescriptor* found = inPage(&inst->dialogs[i])) return found;
  }
  return nullptr;
}

// ---- Control messages ---------------------------------------------------------------

int UcfSendControlMessage(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control,
                          UINT message, WPARAM wParam, LPARAM lParam) {
  int r = PageBuiltinHook(inst, page, control, message, wParam, lParam);
  if (r != 0) return r;
  if (inst == nullptr || inst->state == nullptr || inst->state->modules == nullptr) return r;
  const UcfModuleTable* table = inst->state->modules;
  // The loop stops as soon as r is non-zero, so a module earlier in the table can keep a message
  // from later ones. Each handler gets its own row's state pointer, and rows without a handler are
  // passed over.
  for (uint32_t i = 0; i < table->count && r == 0; ++i) {
    const UcfModule& row = table->rows[i];
    if (row.ControlHandler != nullptr) r = row.ControlHandler(inst, page, control, message, wParam, lParam, row.state);
  }
  return r;
}

int PageBuiltinHook(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                    WPARAM, LPARAM) {
  // The hook acts on the page's own initialisation only, which arrives with a null control; the
  // same message sent for a single control is left to the modules.
  if (page == nullptr || control != nullptr || message != kMessageInitDialog) return 0;
  if (page->dialogId == kPageEdit) {
    const ControlDescriptor* overlay = DialogFindControlById(inst, page, kControlOverlayButton);
    // The check box text is replaced only while the overlay button exists and is not hidden;
    // otherwise it keeps the text it had.
    if (overlay != nullptr && CtrlHiddenState(inst, overlay->node, overlay->controlId) == 0) {
      SetItemString(inst, page, kControlStampCheck, kStringOverlayStamp);
    }
  } else if (page->dialogId == kPageOption) {
    // The item swaps the two texts: non-zero gives 13724 to the first control and 13725 to the
    // second, zero gives them the other way round.
    const bool feedOn = ItemGetValue(inst, Item::zdmMachineTypeFeed) != 0;
    if (DialogFindControlById(inst, page, kControlFeedFirst) != nullptr) {
      SetItemString(inst, page, kControlFeedFirst, feedOn ? kStringFeedA : kStringFeedB);
    }
    if (DialogFindControlById(inst, page, kControlFeedSecond) != nullptr) {
      SetItemString(inst, page, kControlFeedSecond, feedOn ? kStringFeedB : kStringFeedA);
    }
  }
  return 0;
}

// ---- Static tables ------------------------------------------------------------------------

const ChoiceBitmapRow* ChoiceBitmapTable() { return kChoiceBitmaps; }
const ButtonCaptionRow* ButtonCaptionTable() { return kButtonCaptions; }

uint16_t CtrlChoiceBitmap(const ControlDescriptor* control, uint16_t optionCode) {
  const ChoiceBitmapRow* row = FindChoiceRow(control, optionCode);
  if (row == nullptr) return 0;
  // Either disabled bit selects the disabled picture. For control 2937 and option 13137, state 0x4
  // or 0x8 gives 7451 and state 0 gives 7447.
  const bool disabled = (control->state & kStateDisabledMask) != 0;
  return disabled && row->disabledBitmapId != 0 ? row->disabledBitmapId : row->bitmapId;
}

uint16_t CtrlChoiceTextId(const ControlDescriptor* control, uint16_t optionCode) {
  const ChoiceBitmapRow* row = FindChoiceRow(control, optionCode);
  return row != nullptr ? row->textStringId : 0;
}

void CtrlSelectButtonCaption(SettingsInstance* inst, const ControlDescriptor* control) {
  if (inst == nullptr || inst->state == nullptr) return;
  // Cleared before the search, so a control that is null or not listed does not inherit the
  // caption chosen for the previous one.
  inst->state->buttonCaptionId = 0;
  if (control == nullptr) return;
  for (const ButtonCaptionRow* row = kButtonCaptions; row->controlId != 0; ++row) {
    if (row->controlId == control->controlId) {
      inst->state->buttonCaptionId = row->captionId;
      return;
    }
  }
}

void CtrlClearButtonCaption(SettingsInstance* inst) {
  if (inst != nullptr && inst->state != nullptr) inst->state->buttonCaptionId = 0;
}

// ---- Window procedures ----------------------------------------------------------------------

void PageRestoreClassWndProcs(SettingsInstance* inst, HWND window) {
  // The test looks for a top-level window of either class anywhere on the desktop. When neither
  // exists the children keep their procedures.
  if (FindWindowW(u"CorelDRAW 8.0", nullptr) == nullptr && FindWindowW(u"CorelDRAW 9.0", nullptr) == nullptr) {
    InstEmptyHook(inst, 0);
    return;
  }
  // Visits the direct children only, in Z order from the top; windows nested deeper are not
  // reached.
  for (HWND child = GetTopWindow(window); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR className[49] = {};
    if (GetClassNameW(child, className, 48) == 0) continue;
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    // With a null module the lookup covers classes the system provides. A child whose class is not
    // found that way is skipped and keeps its procedure.
    if (!GetClassInfoExW(nullptr, className, &info)) continue;
    // This overwrites whatever procedure the child has at this moment, including a subclass
    // procedure, so any subclassing of these children that is to last has to come after this call.
    SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(info.lpfnWndProc));
  }
}

void InstEmptyHook(SettingsInstance*, intptr_t) {}
