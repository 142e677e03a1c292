// The job and device pages row of the feature-module table: the combos of
// the preset and basic pages that apply at once, the finishing page's
// default button, the device set-up page, the tray names, the keystroke and
// paste filters of the print-method page and the user-authentication pages
// (auth_pages.cpp); the row's three commands and its events.
#include "ui/features/module_table.h"

#include "settings/model/dialog_table.h"
#include "ui/features/auth_pages.h"
#include "ui/features/job_dialogs.h"
#include "ui/features/job_pages.h"

#include <string>

#include "platform/commctrl.h"
#include "platform/user.h"
#include "settings/model/condition_eval.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/page_reinit.h"
#include "ui/engine/rule_apply.h"
#include "ui/engine/tray_labels.h"
#include "ui/engine/page_messages.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/misc_modules.h"
#include "ui/services/bidi_ui.h"
#include "ui/services/job_glue.h"

namespace {

constexpr uint16_t kPagePrintType = 1010;
constexpr uint16_t kEditUserId = 2241;
constexpr uint16_t kEditJobName = 2243;
constexpr uint16_t kEditOwner = 2423;
constexpr uint16_t kQuoteFreeEdits[] = {2423, 2532, 2243, 3058, 3059, 3107};
constexpr uint16_t kPasswordEdits[] = {2245, 2533, 3060, 3108};
constexpr size_t kUserIdPasteBytes = 8;

template <size_t N>
bool OneOf(uint16_t id, const uint16_t (&ids)[N]) {
  for (uint16_t each : ids) {
    if (each == id) return true;
  }
  return false;
}

bool Alnum(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A user id is pasted only when its first bytes are ASCII digits and letters.
int UserIdPaste() {
  std::string text;
  if (!JobClipboardText(kUserIdPasteBytes, &text)) return 0;
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (ItemIsAnsiLeadByte(byte) != 0 || !Alnum(byte)) return 1;
  }
  return 0;
}

// 1 when the first limit bytes of the clipboard text hold a '"'. A lead
// byte steps over its trail byte; one in the last copied place ends the scan.
int QuotePaste(size_t limit) {
  std::string text;
  if (!JobClipboardText(limit, &text)) return 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (ItemIsAnsiLeadByte(byte) != 0) {
      ++i;
      continue;
    }
    if (byte == '"') return 1;
  }
  return 0;
}

size_t QuoteScanBytes(uint16_t id) {
  if (id == kEditOwner) return 16;
  if (id == kEditJobName) return 65;
  return 17;
}

int PrintMethodPage(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                    WPARAM wParam, LPARAM lParam) {
  // OK, Cancel and the refusal notice are the dialog's.
  if (control == nullptr || message == kMsgValueRefused) {
    return JobDialogHandler(inst, page, control, message, wParam, lParam);
  }
  const uint16_t id = control->controlId;
  if (message == WM_CHAR) return wParam == u'"' && OneOf(id, kQuoteFreeEdits) ? 1 : 0;
  if (message == WM_PASTE) {
    if (id == kEditUserId) return UserIdPaste();
    if (OneOf(id, kPasswordEdits)) return 1;
    if (OneOf(id, kQuoteFreeEdits)) return QuotePaste(QuoteScanBytes(id));
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == id && OneOf(id, kPasswordEdits) &&
      (HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == EN_UPDATE)) {
    CtrlDispatchCommand(inst, page, control, wParam, lParam);
    const bool written = control->item != nullptr && (control->item->stateBits & kItemStateWriteMask) != 0;
    if (written && (control->state & 0xC) == 0) InstSetChangeFlags(inst, kChangeJobPassword);
    return 1;
  }
  return 0;
}

}  // namespace

namespace {

constexpr uint16_t kPagePreset = 1001;
constexpr uint16_t kPageBasic = 1002;
constexpr uint16_t kPageFinish = 1004;
constexpr uint16_t kPageTrayNames = 1015;

// Combos of the preset and basic pages whose choice takes effect at once:
// source tray, paper size, the two print sizes and the scale type.
constexpr uint16_t kApplyAtOnceCombos[] = {2007, 2017, 2023, 2053, 2070};

constexpr uint16_t kFinishDefault = 2107;
constexpr uint16_t kFinishStapleType = 2100;
constexpr uint16_t kFinishPunchType = 2102;

constexpr uint16_t kSetupOptionButton = 2160;
constexpr uint16_t kSetupVersionButton = 2112;
constexpr uint16_t kSetupPrintArea = 2152;
constexpr uint16_t kSetupUserCodeButton = 2570;
constexpr uint16_t kSetupA4FitChoice = 2877;
constexpr uint16_t kSetupOptionGroup = 2159;
constexpr uint16_t kSetupTrayLabels[] = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};
constexpr uint16_t kSetupMovedLabel = 2411;
constexpr uint16_t kSetupMovedLabelPlace = 2540;
constexpr uint64_t kModelClassMovedLabel = 140;

constexpr uint16_t kStringPrintAreaChanged = 10056;
constexpr uint16_t kStringA4FitMetric = 10100;
constexpr uint16_t kStringA4FitInch = 10101;

// The tray-name edits are every second id from the first; the ids between
// are their labels.
constexpr uint16_t kTrayNameFirst = 2193;
constexpr uint16_t kTrayNameCount = 9;

// Job codes of the plug-in fetched after a version query: the user code.
constexpr uint32_t kJobBitVersionFetch = 1;

bool IsCommandFrom(const ControlDescriptor* control, UINT message, WPARAM wParam) {
  return control != nullptr && message == WM_COMMAND && LOWORD(wParam) == control->controlId;
}

void SheetChanged(DialogDescriptor* page) {
  if (page != nullptr && page->hwnd != nullptr) {
    SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
  }
}

// The combos that apply at once: the kind's command, the sheet told of the
// change and the page redrawn from the new settings.
int ApplyAtOncePage(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                    WPARAM wParam, LPARAM lParam) {
  if (!IsCommandFrom(control, message, wParam) || !OneOf(control->controlId, kApplyAtOnceCombos)) return 0;
  if (CtrlNotifyCode(wParam, lParam) != CBN_SELCHANGE) return 0;
  CtrlDispatchCommand(inst, page, control, wParam, lParam);
  SheetChanged(page);
  PageRefresh(inst, page, 1);
  return 1;
}

// The finishing default: the button's own command, then, while the lock
// defaults are in force, the rule actions of the staple and punch types the
// printer offers.
int FinishPage(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
               WPARAM wParam, LPARAM lParam) {
  if (!IsCommandFrom(control, message, wParam) || control->controlId != kFinishDefault) return 0;
  CtrlDispatchCommand(inst, page, control, wParam, lParam);
  if (LockIsDefault(inst) != 0) {
    const struct {
      uint32_t offered;
      uint16_t control;
    } kinds[] = {{Item::zdmFuncSelectStaple, kFinishStapleType}, {Item::zdmFuncSelectPunch, kFinishPunchType}};
    for (const auto& kind : kinds) {
      if (ItemGetValue(inst, kind.offered) == 0) continue;
      const ControlDescriptor* type = DialogFindControlById(inst, page, kind.control);
      if (type != nullptr && type->node != nullptr) ModelRunFeatureActions(type->node, inst);
    }
  }
  return 1;
}

// The item data of the combo's selected entry differs from the value the
// control holds.
bool ComboChoiceDiffers(SettingsInstance* inst, const ControlDescriptor* control) {
  if (control->hwnd == nullptr) return false;
  const LRESULT index = SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return false;
  const LRESULT data = SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return static_cast<uint64_t>(data) != CtrlGetValue(inst, control);
}

// On the printers of one class the label of the second tray stands where the
// last label of the group is.
void MoveSecondTrayLabel(SettingsInstance* inst, DialogDescriptor* page) {
  if (inst->model == nullptr || inst->model->modelClass != kModelClassMovedLabel || page->hwnd == nullptr) return;
  HWND label = GetDlgItem(page->hwnd, kSetupMovedLabel);
  HWND place = GetDlgItem(page->hwnd, kSetupMovedLabelPlace);
  if (label == nullptr || place == nullptr) return;
  RECT rect{};
  GetWindowRect(place, &rect);
  MapWindowPoints(nullptr, page->hwnd, reinterpret_cast<POINT*>(&rect), 2);
  MoveWindow(label, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

// The device set-up page: option and version buttons, print area, user
// code, the A4-fit label, the tray labels and the user-id paste.
int DeviceSetupPage(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                    WPARAM wParam, LPARAM lParam) {
  if (control == nullptr) {
    if (message == WM_INITDIALOG) MoveSecondTrayLabel(inst, page);
    return 0;
  }
  switch (control->controlId) {
    case kSetupOptionButton:
      if (!IsCommandFrom(control, message, wParam)) return 0;
      if (BidiQueryDeviceWithWait(inst, page->hwnd) != 0) return 0;
      ItemSetValue(inst, Item::zdmBiDirect, 1);
      BidiShowMessage(inst, page->hwnd);
      return 1;
    case kSetupVersionButton:
      if (!IsCommandFrom(control, message, wParam)) return 0;
      BidiQueryPartialWithWait(inst, page->hwnd);
      PluginJobFetchOnce(inst, kJobBitVersionFetch);
      return 0;
    case kSetupPrintArea:
      if (IsCommandFrom(control, message, wParam) && CtrlNotifyCode(wParam, lParam) == CBN_SELCHANGE &&
          ComboChoiceDiffers(inst, control)) {
        JobWarningBox(inst, page, kStringPrintAreaChanged);
      }
      return 0;
    case kSetupUserCodeButton:
      if (!IsCommandFrom(control, message, wParam)) return 0;
      PluginJobOpen(inst);
      PluginJobInvoke(inst);
      PluginJobClose(inst);
      return 0;
    case kSetupA4FitChoice:
      if (message == WM_PAINT && control->hwnd != nullptr && IsWindowVisible(control->hwnd)) {
        WCHAR* text = inst->state->textBuffer;
        ResLoadString(inst, ItemIsInchRegion(inst) != 0 ? kStringA4FitInch : kStringA4FitMetric, text, kInstTextChars,
                      0);
        SetWindowTextW(control->hwnd, text);
      }
      return 0;
    case kSetupOptionGroup:
      for (uint16_t id : kSetupTrayLabels) {
        CtrlPaintTrayLabelByTable(inst, page, DialogFindControlById(inst, page, id), message);
      }
      return 0;
    case kEditUserId: return message == WM_PASTE ? UserIdPaste() : 0;
    default: return CtrlPaintTrayLabelByTable(inst, page, control, message);
  }
}

// The tray-name edits: the focused edit names the tray (1-based) the pages
// show, and a changed name is shown at once in the output-tray choices.
int TrayNamePage(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                 WPARAM wParam, LPARAM lParam) {
  if (control == nullptr || control->controlId < kTrayNameFirst) return 0;
  const uint16_t offset = control->controlId - kTrayNameFirst;
  if (offset % 2 != 0 || offset / 2 >= kTrayNameCount) return 0;
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ItemSetValue(inst, Item::wdmPrintPostTrayNo, message == WM_SETFOCUS ? offset / 2 + 1 : 0);
      PageRefresh(inst, page, 0);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) != control->controlId || HIWORD(wParam) != EN_CHANGE) return 0;
      CtrlDispatchCommand(inst, page, control, wParam, lParam);
      PageReinitOutputChoices(inst);
      return 1;
    default: return 0;
  }
}

// Data of event 14: the page and the control of the gesture; of event 17
// the owner window and the answer.
struct HiddenGestureData {
  uint64_t page;
  uint64_t control;
};
struct DeviceAskData {
  uint64_t owner;
  uint64_t answer;
};

// The hidden-function dialog, only for a sheet opened from the printer's
// properties; its OK marks the sheet's current page changed.
void OpenHiddenFunctions(SettingsInstance* inst, const HiddenGestureData* data) {
  if (ItemGetValue(inst, Item::zdmCallSrc) != 1) return;
  const auto* page = reinterpret_cast<const DialogDescriptor*>(static_cast<uintptr_t>(data->page));
  HWND window = page != nullptr ? page->hwnd : nullptr;
  DlgOpen(inst, kDlgOpenModal, kJobDialogHiddenFunctions, window);
  if (inst->state->okPressed != 1 || window == nullptr) return;
  HWND sheet = GetParent(window);
  if (sheet == nullptr) return;
  const LRESULT current = SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
  SendMessageW(sheet, PSM_CHANGED, static_cast<WPARAM>(current), 0);
}

}  // namespace

int JobPageHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                   WPARAM wParam, LPARAM lParam) {
  if (instance == nullptr || instance->state == nullptr || page == nullptr) return 0;
  if (AuthPageOwns(page->dialogId)) return AuthPageHandler(instance, page, control, message, wParam, lParam);
  switch (page->dialogId) {
    case kPagePreset:
    case kPageBasic: return ApplyAtOncePage(instance, page, control, message, wParam, lParam);
    case kPageFinish: return FinishPage(instance, page, control, message, wParam, lParam);
    case kPageTrayNames: return TrayNamePage(instance, page, control, message, wParam, lParam);
    case kPagePrintType: return DeviceSetupPage(instance, page, control, message, wParam, lParam);
    case kJobDialogPrintMethod: return PrintMethodPage(instance, page, control, message, wParam, lParam);
    case kJobDialogVersion:
    case kJobDialogVersion2:
    case kJobDialogUserCode:
    case kJobDialogHiddenFunctions:
    case kJobDialogPasswordAgain:
    case kJobDialogDiskLimit: return JobDialogHandler(instance, page, control, message, wParam, lParam);
    default: return 0;
  }
}

int JobPageHandleCommand(SettingsInstance* instance, uint16_t command, void* state) {
  if (instance == nullptr || instance->state == nullptr) return 0;
  switch (command) {
    case kUcfCommandVersionQuery: {
      const DialogDescriptor* current = DialogFindById(instance, instance->currentDialogId);
      BidiQueryPartialWithWait(instance, current != nullptr ? current->hwnd : nullptr);
      PluginJobFetchOnce(instance, kJobBitVersionFetch);
      return 1;
    }
    case kUcfCommandCheckLastConflict: {
      DialogDescriptor* current = DialogFindById(instance, instance->currentDialogId);
      const ControlDescriptor* control =
          current != nullptr ? DialogFindControlById(instance, current, instance->state->lastCommandId) : nullptr;
      if (control != nullptr && control->node != nullptr) PageCheckNodeConflict(instance, current, control->node);
      return 1;
    }
    default:
      // The separation-sheet cycle (901) is the library's.
      return UcfMiscCommand(instance, command, state);
  }
}

int JobPageHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam, void*) {
  return JobPageHandler(instance, page, control, message, wParam, lParam);
}

int JobPageHandleEvent(SettingsInstance* instance, uint32_t event, void* data, void* state) {
  switch (event) {
    case kUcfEventHiddenFunction:
      if (instance != nullptr && instance->state != nullptr && data != nullptr) {
        OpenHiddenFunctions(instance, static_cast<const HiddenGestureData*>(data));
      }
      return 1;
    case kUcfEventBidiAsk: {
      auto* ask = static_cast<DeviceAskData*>(data);
      HWND owner = ask != nullptr ? reinterpret_cast<HWND>(static_cast<uintptr_t>(ask->owner)) : nullptr;
      const int answer = BidiQueryDeviceWithWait(instance, owner);
      if (ask != nullptr) ask->answer = static_cast<uint64_t>(static_cast<int64_t>(answer));
      return 1;
    }
    default:
      // 21, 30, 32, 34, 35, 54, 66 and 67 answer as in the library's row.
      return UcfMiscEvent(instance, event, data, state);
  }
}
