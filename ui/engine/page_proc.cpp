// Page and sub-dialog procedures.
#include "ui/engine/page_proc.h"

#include <cstring>
#include <cwchar>

#include "platform/commctrl.h"
#include "platform/display.h"
#include "platform/shell.h"
#include "platform/user_controls.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/admin_locks.h"
#include "settings/storage/env.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/file_dialogs.h"
#include "ui/engine/message_boxes.h"
#include "ui/engine/page_binding.h"
#include "ui/engine/page_externals.h"
#include "ui/engine/page_messages.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/page_reinit.h"
#include "ui/engine/rule_apply.h"
#include "ui/engine/tooltips.h"
#include "ui/services/admin_lock_values.h"
#include "ui/services/setting_checks.h"
#include "ui/services/sheet_apply.h"

namespace {

// Runs the dialogs of the printer interface: it binds a page's controls when its window opens,
// sorts incoming messages and saves the settings on apply. PageSheetDialogProc prepares
// WM_INITDIALOG and hands over to PageDialogProc, which finds the instance and page, offers the
// message to the modules, handles it, and passes what remains to the controls. Clicks travel
// through Command to SavePreset, CloseButton or a control; PSN_APPLY ends in Apply. okPressed
// carries the verdict of a rule check between these steps. WM_INITDIALOG has to store the instance
// before other messages can be served, WM_MEASUREITEM excepted.
constexpr uint16_t kPresetFirst = 119;
constexpr uint16_t kPresetNameEdit = 2145;
// Control flag: a command from such a control is treated as kCmdSaveNewPreset, whatever its own
// id.
constexpr uint32_t kFlagSavePreset = 0x2000000u;
// Control flag: a right double-click with Shift and Ctrl held sends kUcfEventHiddenFunction for
// the control, and a right click that lands on the page itself shows no help for it.
constexpr uint32_t kFlagHiddenFunction = 0x20000000u;
constexpr uint32_t kModeSubDialog = 4;
constexpr uint16_t kCommandDocumentApply = 326;

// Null until WM_INITDIALOG has filled DWLP_USER. Windows sends a dialog some messages earlier,
// WM_SETFONT for one, so callers must test the result.
SettingsInstance* InstanceOf(HWND window) {
  return reinterpret_cast<SettingsInstance*>(GetWindowLongPtrW(window, DWLP_USER));
}

void HideTip(SettingsInstance* instance, HWND window) { CtrlSetTip(instance, nullptr, window, 0, 0); }

HWND Frame(HWND page) { return GetParent(page); }

// The page's own feature (the model's feature of the page's keyword; no
// control row carries that keyword) checked as a control that carries only
// it: 1 when the rules refuse.
int CheckPageRules(SettingsInstance* instance, DialogDescriptor* page) {
  // A page without a keyword has no feature of its own, so there is nothing to refuse.
  if (page->keywordId == 0) return 0;
  // The zeroed probe has no window, item or id, so the check can rest on the node alone. It lives
  // on the stack and is gone when this call returns.
  ControlDescriptor probe{};
  probe.node = InstFeatureByKeyword(instance, static_cast<uint16_t>(page->keywordId));
  return CtrlApplyValue(instance, page, &probe, 0, 0);
}

// The descriptors outlive their windows. Clearing the handles makes later loops skip these
// controls and keeps a handle of a destroyed window from being used when the dialog is opened
// again.
void ForgetWindows(DialogDescriptor* page) {
  page->hwnd = nullptr;
  for (int i = 0; i < page->controlCount; ++i) page->controls[i].hwnd = nullptr;
}

int Message(SettingsInstance* instance, HWND window, uint16_t textId, UINT buttons) {
  return DlgMessageStyled(instance, window, textId, MB_ICONWARNING, buttons);
}

// The file check of an editor's OK failed: message 10043 with the path.
void FileRefused(SettingsInstance* instance, HWND window, const WCHAR* path) {
  MessageRequest request;
  request.textId = 10043;
  request.icon = MB_ICONWARNING;
  request.buttons = MB_OK;
  // An empty path gives a box without a footer instead of one with a blank line.
  request.footer = path[0] != 0 ? path : nullptr;
  DlgShowMessageRequest(instance, &request, window);
}

// Commands 11111 and 22222 (and a control flagged as saving): 0 always.
INT_PTR SavePreset(SettingsInstance* instance, DialogDescriptor* page, HWND window, WORD id, bool fromControl) {
  InstanceState& st = *instance->state;
  if (id == kCmdSaveNewPreset) InstSetChangeFlags(instance, kChangePresetSaving);
  // okPressed is borrowed for the check: it is set to 1 first, so a 0 afterwards shows that
  // something cleared it while the rules ran. The old value is put back on both outcomes.
  const int okBefore = st.okPressed;
  st.okPressed = 1;
  const int refused = CheckPageRules(instance, page);
  const int okAfter = st.okPressed;
  st.okPressed = okBefore;
  // The rules can refuse in two ways, by the return value or by clearing okPressed; either one
  // ends the save and takes back the flag set above.
  if (refused != 0 || okAfter == 0) {
    InstClearChangeFlags(instance, kChangePresetSaving);
    PageRefresh(instance, page, 0);
    return 0;
  }
  if (id == kCmdOverwritePreset) {
    WCHAR name[kInstTextChars] = {};
    GetDlgItemTextW(window, kPresetNameEdit, name, kInstTextChars);
    // Item codes are the entry index plus 119: code 121 is entry 2, code 119 the defaults (0), and
    // the custom code 118 gives -1.
    const int selected = static_cast<int>(ItemGetCodeById(instance, Item::zdmPresetNo)) - kPresetFirst;
    int refusal = 0;
    if (name[0] == 0) {
      Message(instance, window, 10031, MB_OK);
      refusal = 1;
    } else {
      const int found = PresetFindByName(instance, name, selected);
      // Entry 0 is refused just like an entry that cannot be written. A negative result passes
      // this test and the next one, so the current entry stays the target.
      if (found == 0 || (found > 0 && ListPresetIsWritableByIndex(instance, found) == 0)) {
        Message(instance, window, 10024, MB_OK);
        refusal = 1;
      } else if (found > 0 && found != selected) {
        // The name belongs to another entry, so the user must agree. On yes the selection moves
        // there and the save below writes to that entry: found 3 while 1 is selected makes the
        // code 122.
        if (Message(instance, window, 10032, MB_YESNO) == IDNO) {
          refusal = 1;
        } else {
          ItemSetCodeById(instance, Item::zdmPresetNo, static_cast<uint64_t>(found + kPresetFirst));
        }
      }
    }
    if (refusal != 0) {
      UcfSendControlMessage(instance, page, nullptr, kMsgValueRefused, 0, 0);
      return 0;
    }
  } else if (DlgOpen(instance, kModeSubDialog, 1032, window) == IDCANCEL) {
    return 0;
  }
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const uint64_t preset = ItemGetCodeById(instance, Item::zdmPresetNo);
  // Entry 0, the defaults, is never re-pointed nor overwritten: with it
  // current the settings go into a new entry.
  if (preset > 119) {
    // Codes from 120 up are entries that already exist; they keep their place in the list and are
    // written again below.
    ListAssignUserFile(instance, static_cast<int>(preset) - kPresetFirst);
  } else {
    WCHAR path[kInstPathChars] = {};
    ListNewUserFileName(instance, path);
    WCHAR name[kInstTextChars] = {}, comment[kInstTextChars] = {};
    ItemGetString(instance, ItemFind(instance, Item::wdmPresetName), name);
    ItemGetString(instance, ItemFind(instance, 926), comment);
    UcfPresetListAdd(instance, path, name, comment);
    // The new entry is the last one, so its code is count - 1 + 119. With three entries after the
    // addition the code is 121, which is entry 2.
    ItemSetCodeById(instance, Item::zdmPresetNo, ListGetPresetCount(instance) + 118u);
  }
  const int index = static_cast<int>(ItemGetCodeById(instance, Item::zdmPresetNo)) - kPresetFirst;
  // Entries 1 to 15 can be written, codes 120 to 134. Index 0, the defaults, is left out, and so
  // is anything past the end of the range.
  if (index > 0 && index < 16) ListSavePreset(instance, index);
  PageReinitPresetLists(instance);
  // Selects the saved entry again, whatever selection the rebuilding of the lists has left.
  ItemSetCodeById(instance, Item::zdmPresetNo, static_cast<uint64_t>(index + kPresetFirst));
  if (!fromControl) {
    // Must be cleared before OK is pressed: while the bit is set, Apply refuses and posts the save
    // command again, so the sheet would go round in circles. A save started by a flagged control
    // skips this and leaves the sheet open.
    InstClearChangeFlags(instance, kChangeSheetButtons);
    PostMessageW(window, WM_COMMAND, kCmdPressOk, 0);
  }
  SetCursor(previous);
  PageRefresh(instance, page, 0);
  return 0;
}

// IDOK, IDCANCEL, IDYES, IDNO, IDCLOSE of a sub-dialog.
INT_PTR CloseButton(SettingsInstance* instance, DialogDescriptor* page, HWND window, WORD id) {
  InstanceState& st = *instance->state;
  const bool biDirect = ItemGetValue(instance, Item::zdmBiDirect) == 1;
  // In dialog 1011 with zdmBiDirect at 1 the lookup takes control 1, the OK button, for whichever
  // button was pressed. Cancel then passes through the rules of OK too, while id itself keeps its
  // value.
  ControlDescriptor* control =
      DialogFindControlById(instance, page, page->dialogId == 1011 && biDirect ? 1 : id);
  if (id == IDOK) {
    // Moving the focus makes an edit field that still holds it finish its input first. If that
    // input raised a conflict, its message is now waiting in the queue; the peek leaves it there
    // and the dialog stays open so that the box can appear.
    SetFocus(GetDlgItem(window, IDOK));
    MSG pending{};
    if (PeekMessageW(&pending, window, kMsgShowConflict, kMsgShowConflict, PM_NOREMOVE)) return 0;
  }
  // Non-zero means the rules refused the button's value: the dialog stays open and shows the state
  // they left.
  if (control != nullptr && CtrlApplyValue(instance, page, control, 0, 0) != 0) {
    PageRefresh(instance, page, 0);
    return 0;
  }
  // OK, Yes and Close count as accepted, Cancel and No as not. Some cases below still overrule
  // this.
  st.okPressed = id == IDCANCEL || id == IDNO ? 0 : 1;
  const uint8_t* feature = control != nullptr ? control->node : nullptr;
  const uint16_t command = control != nullptr ? control->commandCode : 0;
  switch (page->dialogId) {
    case 1041:
      if (id == IDOK) PageApplyRuleResult(instance, page, feature, command);
      break;
    case 1017:
      // The order matters here: the rule result is settled first, then the free sizes are written
      // out, and the paper choices are rebuilt last so that they can take in the new sizes.
      if (id == IDOK) {
        PageApplyRuleResult(instance, page, feature, command);
        ListRewriteFreeSizes(instance);
        PageRunCommand(instance, kBuiltInFuncRate);
        PageReinitPaperChoices(instance);
      } else {
        // The loaded flag goes first; a load that looks at it would otherwise find the sizes
        // marked as present and could keep the abandoned input.
        InstClearChangeFlags(instance, kChangeFreeSizesLoaded);
        ListLoadFreeSizes(instance);
      }
      break;
    case 1011:
      // With zdmBiDirect at 1 Cancel is an acceptance as well, so okPressed is raised to 1 again
      // and both choice lists are rebuilt.
      if (id == IDOK || biDirect) {
        st.okPressed = 1;
        PageReinitTrayChoices(instance);
        PageReinitOutputChoices(instance);
      }
      break;
    case 1007: {
      // As with OK, taking the focus ends pending input. If the focus is not on the button
      // afterwards, something has claimed it during the change, and the dialog stays open.
      if (id == IDCLOSE) {
        HWND close = GetDlgItem(window, IDCLOSE);
        SetFocus(close);
        if (GetFocus() != close) return TRUE;
      }
      // A result of 0 or more is an entry whose name clashes with another. The dialog then stays
      // open with that entry selected and its name marked for retyping; entry 2, for instance, is
      // list row 2 and code 121.
      const int n = PresetSelectDuplicate(instance, window, -1);
      if (n >= 0) {
        SendDlgItemMessageW(window, 2139, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
        HWND edit = GetDlgItem(window, kPresetNameEdit);
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        ListLoadPresetUi(instance, n);
        ControlDescriptor* list = DialogFindControlById(instance, page, 2139);
        if (list != nullptr) {
          CtrlSetValue(instance, list, static_cast<uint64_t>(n + kPresetFirst));
          CtrlApplyValue(instance, page, list, 0, 0);
        }
        PageRefresh(instance, page, 1);
        // The close was refused, so the 1 set above must not remain as an acceptance.
        st.okPressed = 0;
        return 0;
      }
      break;
    }
    case 1023:
      // The stamp's bitmap must open as a bitmap file.
      if (id == IDOK) {
        WCHAR path[kInstPathChars] = {};
        GetDlgItemTextW(window, 2341, path, kInstPathChars);
        HANDLE file = INVALID_HANDLE_VALUE;
        if (ResOpenBitmapFile(path, &file) == 0) {
          FileRefused(instance, window, path);
          st.okPressed = 0;
          return 0;
        }
        // The file was opened merely to test it. On success the open handle belongs to this code
        // and has to be closed.
        CloseHandle(file);
      }
      break;
    case 1037:
      // The overlay file must be readable and carry the dialog's extension.
      if (id == IDOK) {
        WCHAR path[kInstPathChars] = {};
        const int n = static_cast<int>(GetDlgItemTextW(window, 2586, path, kInstPathChars));
        // The length test keeps path + n - 4 inside the buffer. For "form.abc" n is 8 and the part
        // compared is ".abc"; a three-character input fails without being compared.
        const bool named = n >= 4 && FileNameHasFilterExtension(page, path + n - 4) != 0;
        if (!named || PathIsReadable(path) == 0) {
          FileRefused(instance, window, path);
          st.okPressed = 0;
          return 0;
        }
      }
      break;
    default: {
      // The event carries the page and control as addresses, 0 if no control has this id. The
      // array lives on the stack, so a receiver can use it during the call but must not keep it.
      uint64_t data[3] = {reinterpret_cast<uint64_t>(page), reinterpret_cast<uint64_t>(control), id};
      UcfSendEvent(instance, kUcfEventSubDialogButton, data);
      break;
    }
  }
  // The handles are dropped while the window still exists, so nothing that runs during the closing
  // can reach a control through the descriptor. The button id becomes the dialog's result.
  ForgetWindows(page);
  EndDialog(window, id);
  return TRUE;
}

// Takes the special ids first and then asks the page's controls in table order until one answers
// 1. The order counts: ids such as IDOK never reach the control loop.
INT_PTR Command(SettingsInstance* instance, DialogDescriptor* page, HWND window, WPARAM wParam, LPARAM lParam) {
  HideTip(instance, window);
  WORD id = LOWORD(wParam);
  const ControlDescriptor* own = DialogFindControlById(instance, page, id);
  const bool flagged = own != nullptr && (own->flags & kFlagSavePreset) != 0;
  // The id is replaced but flagged is kept, so SavePreset knows that it must not press the sheet's
  // OK afterwards.
  if (flagged) id = kCmdSaveNewPreset;
  if (id == kCmdPressOk) {
    // Posted rather than sent, so that this command has returned before the sheet begins to apply.
    PostMessageW(Frame(window), PSM_PRESSBUTTON, PSBTN_OK, 0);
    return 0;
  }
  if (id == kCmdSaveNewPreset || id == kCmdOverwritePreset) return SavePreset(instance, page, window, id, flagged);
  if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO || id == IDCLOSE) {
    return CloseButton(instance, page, window, id);
  }
  if (id == IDHELP) {
    WinHelpW(window, PathGetHelpFile(instance), HELP_CONTEXT, page->helpId & 0xFFFF);
    return 0;
  }
  for (int i = 0; i < page->controlCount; ++i) {
    ControlDescriptor* control = &page->controls[i];
    if (control->hwnd == nullptr || CtrlHandleCommand(instance, page, control, wParam, lParam) != 1) continue;
    const uint64_t preset = ItemGetCodeById(instance, Item::zdmPresetNo);
    ControlDescriptor* presets = DialogFindControlById(instance, page, 2001);
    // On page 1001 a handled command also loads the preset now selected, for codes 119 to 134.
    // Custom, 118, has no stored entry to load and is passed over.
    if (page->dialogId == 1001 && preset >= kPresetFirst && preset < kPresetFirst + 16u && presets != nullptr) {
      const uint32_t kept[] = {Item::dmDefaultSource, Item::zdmMediaType, Item::zdmOutputTrayID, Item::dmColor};
      uint64_t codes[4];
      // The four codes are read before the load overwrites them and written back after it, so
      // source, media type, output tray and colour stay as they were. The rules of control 2001
      // run last, on the mixed result.
      for (int k = 0; k < 4; ++k) codes[k] = ItemGetCodeById(instance, kept[k]);
      ListLoadPresetUi(instance, static_cast<int>(preset) - kPresetFirst);
      for (int k = 0; k < 4; ++k) ItemSetCodeById(instance, kept[k], codes[k]);
      PageApplyRuleResult(instance, page, presets->node, presets->commandCode);
    }
    // Must come before PageRefresh, which ends by clearing the change marks tested here; after it
    // the sheet would not learn of the change and Apply would stay grey.
    if (PageAnyItemChanged(instance)) SendMessageW(Frame(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
    PageRefresh(instance, page, 0);
    return TRUE;
  }
  return 0;
}

// Settles zdmLockInfoLockSmallPaperTray before the apply. Without a tray lock it becomes 0. With
// one it becomes 1 if the lock info can be read, its bit 2 is clear and an enabled table row
// matches; otherwise it keeps its value.
void SaveDeviceLocks(SettingsInstance* instance) {
  InstanceState& st = *instance->state;
  if (LockIsTray(instance)) {
    uint8_t bits = 0;
    // A failed read leaves the item alone. For the mask, a value of 5 has bit 2 clear and goes on,
    // a value of 6 has it set and stops.
    if (PrnReadLockInfoBit(instance->printer, &bits, Item::zdmLock000InfoBitDefault) != 0 && (bits & 2) == 0) {
      const uint64_t wanted = ItemGetValue(instance, Item::wdmLock001Info);
      // The table ends with a row whose code is 0, and a null table is simply skipped. The first
      // row that matches the locked value and whose enabling item is on decides.
      for (const OptionRemapEntry* row = ModelGetOptionRemapTable(); row != nullptr && row->code != 0; ++row) {
        if (row->replacement == wanted && ItemGetValue(instance, row->enablingItem) != 0) {
          ItemSetValue(instance, Item::zdmLockInfoLockSmallPaperTray, 1);
          break;
        }
      }
    }
  } else {
    ItemSetValue(instance, Item::zdmLockInfoLockSmallPaperTray, 0);
  }
  (void)st;
}

// Second half of the lock handling, run after the settings were applied: the modules hear of the
// locks first, then the defaults are stored or reported as cleared, and at the end the locks of a
// printer that is not remote are saved.
void AfterDeviceApply(SettingsInstance* instance) {
  InstanceState& st = *instance->state;
  UcfSendEvent(instance, kUcfEventLocksToQualitySets, nullptr);
  UcfSendEvent(instance, kUcfEventLocksToPresets, nullptr);
  if (LockIsDefault(instance)) {
    // Copies the whole settings block, so both buffers must hold kSettingsBufferSize bytes. If
    // either is missing the copy is skipped but the writes below still run.
    if (st.lockDefault != nullptr && instance->buffer != nullptr) {
      std::memcpy(st.lockDefault, instance->buffer, kSettingsBufferSize);
    }
    PrnWriteLockDefaults(instance->printer, instance);
    DevmodeWriteDefaultSection(instance);
    UcfSendEvent(instance, kUcfEventLockDefaultsStored, nullptr);
  } else {
    UcfSendEvent(instance, kUcfEventLockDefaultsCleared, nullptr);
  }
  if (PrnIsRemote(instance) == 0) PrnSaveAdminLocks(instance->printer, instance);
}

// PSN_APPLY: the answer for DWLP_MSGRESULT.
LONG_PTR Apply(SettingsInstance* instance, DialogDescriptor* page, HWND window) {
  InstanceState& st = *instance->state;
  // OK in the preset editor has to save the preset before the sheet may close. This apply is
  // refused and the save command posted; SavePreset clears the bit and presses OK again, and the
  // second apply gets past this point.
  if ((InstGetChangeFlags(instance) & kChangeSheetButtons) != 0) {
    // An overwrite button in the frame decides for overwriting; without one the save makes a new
    // preset.
    const WORD id = GetDlgItem(Frame(window), kCmdOverwritePreset) != nullptr ? kCmdOverwritePreset : kCmdSaveNewPreset;
    PostMessageW(window, WM_COMMAND, id, 0);
    return PSNRET_INVALID_NOCHANGEPAGE;
  }
  st.okPressed = 1;
  if (CheckPageRules(instance, page) != 0 || st.okPressed == 0) {
    // The notification can reach a page that is not the visible one, so the refresh goes to the
    // page now shown and falls back to this one if none is found.
    HWND current = reinterpret_cast<HWND>(SendMessageW(Frame(window), PSM_GETCURRENTPAGEHWND, 0, 0));
    DialogDescriptor* shown = current != nullptr ? PageFindByWindow(instance, current) : nullptr;
    PageRefresh(instance, shown != nullptr ? shown : page, 1);
    return PSNRET_INVALID_NOCHANGEPAGE;
  }
  st.okPressed = 1;
  const bool document = (page->kindFlags & kDialogDocumentPage) != 0;
  const bool device = (page->kindFlags & kDialogDevicePage) != 0;
  const bool preset = (page->kindFlags & kDialogPresetSheet) != 0 && ItemGetValue(instance, Item::zdmPresentUIMode) != 1;
  // The sheet notifies its pages one by one. Just the first page opened does the saving for the
  // whole sheet; the rest agree at once, which keeps the settings from being written several
  // times.
  if (page->dialogId != st.firstPageId || !(document || device || preset)) return PSNRET_NOERROR;
  // Read once, so the lock steps before and after SheetApply go by the same answer even if
  // applying changes it.
  const bool locksInForce = PrnGetLockInfo(instance) != 0;
  if (document) UcfSendCommand(instance, kCommandDocumentApply);
  if (device && !locksInForce && st.locksChanged != 0) SaveDeviceLocks(instance);
  if (EnvIsNt5OrLater()) {
    SendMessageW(Frame(window), PSM_UNCHANGED, reinterpret_cast<WPARAM>(window), 0);
    // wdmUIStart is 0 while the settings are applied and goes back to 1 because the interface may
    // stay open. On the older systems it is set to 0 and SheetApply is not called here.
    ItemSetCodeById(instance, Item::wdmUIStart, 0);
    SheetApply(instance);
    ItemSetCodeById(instance, Item::wdmUIStart, 1);
  } else {
    ItemSetCodeById(instance, Item::wdmUIStart, 0);
  }
  // With the marks gone, the forced refresh finds no edit and leaves the selected preset selected
  // instead of turning it into the custom entry.
  PageClearItemChanges(instance);
  PageRefresh(instance, page, 1);
  if (document) UcfSendEvent(instance, kUcfEventDocumentApplied, nullptr);
  if (device && !locksInForce && st.locksChanged != 0) AfterDeviceApply(instance);
  // Cleared last, since both lock steps above depend on it.
  if (device) st.locksChanged = 0;
  return PSNRET_NOERROR;
}

void InitPage(SettingsInstance* instance, DialogDescriptor* page, HWND window) {
  InstanceState& st = *instance->state;
  // Holds back PageRefresh while the controls are being filled. The page also stays disabled;
  // PageLayoutChildren undoes both.
  st.pageInitPending = 1;
  EnableWindow(window, FALSE);
  if (EnvIsNt6OrLater()) {
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) & ~static_cast<LONG>(WS_EX_CONTEXTHELP));
  }
  if (GetWindowTextLengthW(window) == 0) {
    if (const WCHAR* name = IniGetPrinterSection(instance)) SetWindowTextW(window, name);
  }
  PageBindControls(instance, page);
  PageRestoreClassWndProcs(instance, window);
  for (int i = 0; i < page->controlCount; ++i) {
    ControlDescriptor* control = &page->controls[i];
    control->hwnd = GetDlgItem(window, control->controlId);
    // A stored procedure belongs to the window of an earlier opening and must not be called for
    // this one. It is reset before CtrlInit gets to work on the new window.
    control->savedWndProc = nullptr;
    CtrlInit(instance, page, control);
  }
  // Posted so that the layout runs after WM_INITDIALOG has returned.
  PostMessageW(window, kMsgLayoutPage, 0, 0);
}

void OfferMouse(SettingsInstance* instance, DialogDescriptor* page, HWND window, UINT message, WPARAM wParam,
                LPARAM lParam) {
  ControlDescriptor* control = nullptr;
  // A control that has captured the mouse gets the message even with the pointer outside it, so a
  // drag goes on past its edge. Otherwise the control under the pointer is asked.
  if (HWND capture = GetCapture()) control = CtrlFindByWindow(instance, page, capture);
  if (control == nullptr) {
    // The macros keep the sign. During a capture, positions left of or above the page are
    // negative, and LOWORD would turn -5 into 65531.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(window, &pt);
    control = CtrlAtPoint(page, pt.x, pt.y);
  }
  if (control != nullptr && CtrlHandleMessage(instance, page, control, message, wParam, lParam) == 1) return;
  // The tip now showing belongs to this control, so it stays up while the pointer moves over it.
  if (control != nullptr && instance->state->tipControlId == static_cast<int16_t>(control->controlId)) return;
  if (message == WM_MOUSEMOVE) HideTip(instance, window);
}

// The screen flag tells how to read the position: WM_CONTEXTMENU gives screen coordinates, the
// mouse button messages give client ones.
ControlDescriptor* ControlAtClientPoint(DialogDescriptor* page, HWND window, LPARAM lParam, bool screen) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (!screen) ClientToScreen(window, &pt);
  return CtrlAtPoint(page, pt.x, pt.y);
}

}  // namespace

void PageInitEndHook(SettingsInstance*) {}

ControlDescriptor* CtrlAtPoint(DialogDescriptor* page, int x, int y) {
  if (page == nullptr) return nullptr;
  ControlDescriptor* found = nullptr;
  for (int i = 0; i < page->controlCount; ++i) {
    ControlDescriptor* control = &page->controls[i];
    // Bits 0 and 1 of state mean hidden; such a control cannot be hit even where its rectangle
    // lies.
    if (control->hwnd == nullptr || (control->state & 0x3) != 0) continue;
    RECT r{};
    GetWindowRect(control->hwnd, &r);
    // Right and bottom are outside, so controls that touch share no point. The loop goes on after
    // a hit, which lets a control later in the table win over a frame around it.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) found = control;
  }
  return found;
}

INT_PTR PageSheetDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return PageDialogProc(window, message, wParam, lParam);
  const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  auto* instance = sheetPage != nullptr ? reinterpret_cast<SettingsInstance*>(sheetPage->lParam) : nullptr;
  if (instance == nullptr) return FALSE;
  // For a page made from a resource id, pszTemplate holds the number itself and no address. It
  // must be stored before PageDialogProc runs, which looks the page up by it.
  instance->currentDialogId = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(sheetPage->pszTemplate));
  const uint32_t flags = InstGetChangeFlags(instance);
  if ((flags & (kChangePresetNew | kChangePresetOverwrite)) != 0) {
    HWND frame = Frame(window);
    HWND ok = GetDlgItem(frame, IDOK);
    HWND cancel = GetDlgItem(frame, IDCANCEL);
    if (ok != nullptr) {
      RECT okRect{}, cancelRect{};
      GetWindowRect(ok, &okRect);
      // MoveWindow expects a child's position in its parent's client coordinates, and a RECT is
      // converted as two points.
      MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&okRect), 2);
      if (cancel != nullptr) {
        GetWindowRect(cancel, &cancelRect);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&cancelRect), 2);
      }
      // The longer captions need a button a third wider. The right edge stays: OK from 300 to 375
      // is 75 wide and becomes 275 to 375.
      const int width = (okRect.right - okRect.left) * 4 / 3;
      const int height = okRect.bottom - okRect.top;
      const int left = okRect.right - width;
      MoveWindow(ok, left, okRect.top, width, height, TRUE);
      WCHAR caption[kInstTextChars] = {};
      if ((flags & kChangePresetNew) != 0 && (flags & kChangePresetOverwrite) != 0) {
        // Repeats the step between OK and Cancel to the left. With OK at 275, Cancel at 381 and a
        // width of 100, the new button starts at 169 and ends at 269, the same gap of 6.
        const int x = left - (cancelRect.left - left);
        ResLoadString(instance, 372, caption, kInstTextChars, 0);
        // OK stays the default button, so its twin must not carry that style too.
        const DWORD style = static_cast<DWORD>(GetWindowLongW(ok, GWL_STYLE)) & ~BS_DEFPUSHBUTTON;
        HWND made = CreateWindowExW(static_cast<DWORD>(GetWindowLongW(ok, GWL_EXSTYLE)), u"BUTTON", caption, style, x,
                                    cancel != nullptr ? cancelRect.top : okRect.top, width, height, frame,
                                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(kCmdSaveNewPreset)), nullptr,
                                    nullptr);
        if (made != nullptr) {
          // The twin runs OK's window procedure with OK's user data and font, so it looks and
          // reacts like the sheet's own buttons.
          SetWindowLongPtrW(made, GWLP_WNDPROC, GetWindowLongPtrW(ok, GWLP_WNDPROC));
          SetWindowLongPtrW(made, GWLP_USERDATA, GetWindowLongPtrW(ok, GWLP_USERDATA));
          SendMessageW(made, WM_SETFONT, static_cast<WPARAM>(SendMessageW(ok, WM_GETFONT, 0, 0)), TRUE);
        }
        // With this bit gone the test below takes the overwrite branch for OK: the new button
        // saves as new and OK overwrites.
        InstClearChangeFlags(instance, kChangePresetNew);
      }
      if ((InstGetChangeFlags(instance) & kChangePresetNew) != 0) {
        ResLoadString(instance, 372, caption, kInstTextChars, 0);
        SetWindowTextW(ok, caption);
        // With its id changed, the button sends the save command in place of IDOK. Clearing the
        // bit keeps the sheet's next page from arranging the buttons once more.
        SetWindowLongPtrW(ok, GWLP_ID, kCmdSaveNewPreset);
        InstClearChangeFlags(instance, kChangePresetNew);
      } else if ((InstGetChangeFlags(instance) & kChangePresetOverwrite) != 0) {
        ResLoadString(instance, 373, caption, kInstTextChars, 0);
        SetWindowTextW(ok, caption);
        SetWindowLongPtrW(ok, GWLP_ID, kCmdOverwritePreset);
        InstClearChangeFlags(instance, kChangePresetOverwrite);
      }
    }
    InstSetChangeFlags(instance, kChangeSheetButtons);
    PageRestoreClassWndProcs(instance, frame);
  }
  // Keeps the half-filled page out of sight until PageLayoutChildren and the first refresh show
  // the children.
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    ShowWindow(child, SW_HIDE);
  }
  // PageDialogProc expects the instance itself in lParam, not the sheet page structure.
  return PageDialogProc(window, message, wParam, reinterpret_cast<LPARAM>(instance));
}

INT_PTR PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SettingsInstance* instance = nullptr;
  DialogDescriptor* page = nullptr;
  // Windows asks for the sizes of owner-drawn controls while it creates them, before
  // WM_INITDIALOG, so there is no instance to pass on and the cell size is found by control id
  // alone.
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (UcfSendControlMessage(nullptr, nullptr, nullptr, message, wParam, lParam) == 1) return TRUE;
    if (const ListCell* cell = measure != nullptr ? CtrlFindCellSize(static_cast<uint16_t>(measure->CtlID)) : nullptr) {
      // A size of 0 or less leaves the measure that Windows has filled in.
      if (cell->cellWidth > 0) measure->itemWidth = static_cast<UINT>(cell->cellWidth);
      if (cell->cellHeight > 0) measure->itemHeight = static_cast<UINT>(cell->cellHeight);
      return TRUE;
    }
  }
  if (message == WM_INITDIALOG) {
    instance = reinterpret_cast<SettingsInstance*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    if (instance == nullptr || instance->state == nullptr) return FALSE;
    page = DialogFindById(instance, instance->currentDialogId);
    if (page != nullptr) {
      page->hwnd = window;
      // The first page to open is remembered; it is the one that saves for the sheet in Apply.
      if (instance->state->firstPageId == 0) instance->state->firstPageId = page->dialogId;
      PageBindControls(instance, page);
    }
  } else {
    instance = InstanceOf(window);
    if (instance == nullptr || instance->state == nullptr) return FALSE;
    page = PageFindByWindow(instance, window);
  }
  InstanceState& st = *instance->state;
  if (message == WM_COMMAND) st.lastCommandId = LOWORD(wParam);
  DlgClearRuleGuard(instance, message, wParam, lParam, 0);
  if (page != nullptr && UcfSendControlMessage(instance, page, nullptr, message, wParam, lParam) == 1) {
    PageRefresh(instance, page, 0);
    // FALSE for WM_PAINT lets the dialog manager validate the window. Reported as handled, the
    // area would stay invalid and the message would come again without end.
    return message == WM_PAINT ? FALSE : TRUE;
  }
  if (page == nullptr) return FALSE;

  switch (message) {
    case WM_INITDIALOG:
      InitPage(instance, page, window);
      PageInitEndHook(instance);
      return TRUE;
    case kMsgLayoutPage:
      PageLayoutChildren(instance, window);
      return 0;
    case kMsgShowConflict: {
      ControlDescriptor* control = DialogFindControlById(instance, page, static_cast<uint16_t>(wParam));
      if (control != nullptr && lParam != 0) {
        // lParam is an address, so what it points to must still exist when the message arrives.
        // The focus returns to the control after the box has closed.
        PageShowConflictMessage(instance, reinterpret_cast<const uint8_t*>(lParam), window);
        SetFocus(control->hwnd);
      }
      return 0;
    }
    case WM_TIMER:
      PageTipTimer(instance, window);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      OfferMouse(instance, page, window, message, wParam, lParam);
      return 0;
    case WM_RBUTTONDBLCLK:
      if ((wParam & (MK_SHIFT | MK_CONTROL)) == (MK_SHIFT | MK_CONTROL)) {
        ControlDescriptor* control = ControlAtClientPoint(page, window, lParam, false);
        if (control != nullptr && (control->flags & kFlagHiddenFunction) != 0) {
          uint64_t data[2] = {reinterpret_cast<uint64_t>(page), reinterpret_cast<uint64_t>(control)};
          UcfSendEvent(instance, kUcfEventHiddenFunction, data);
        }
      }
      return 0;
    // Returning 0 leaves these messages to the dialog manager's default; the control loop at the
    // end is not reached.
    case WM_LBUTTONDBLCLK:
    case WM_NCPAINT:
      return 0;
    case WM_CONTEXTMENU: {
      HideTip(instance, window);
      HWND target = reinterpret_cast<HWND>(wParam);
      if (target != window) {
        ShowControlHelp(window, target, message);
      } else {
        ControlDescriptor* control = ControlAtClientPoint(page, window, lParam, true);
        if (control != nullptr && (control->flags & kFlagHiddenFunction) == 0) {
          ShowControlHelp(window, control->hwnd, message);
        }
      }
      return TRUE;
    }
    case WM_HELP: {
      HideTip(instance, window);
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info != nullptr) ShowControlHelp(window, reinterpret_cast<HWND>(info->hItemHandle), message);
      return TRUE;
    }
    case WM_PAINT:
      // Changed items call for a refresh whatever area is invalid. Otherwise BeginPaint tells
      // whether there is anything to paint.
      if (PageAnyItemChanged(instance)) {
        PageRefresh(instance, page, 0);
      } else {
        PAINTSTRUCT ps{};
        BeginPaint(window, &ps);
        if (!IsRectEmpty(&ps.rcPaint)) PageRefresh(instance, page, 0);
        EndPaint(window, &ps);
      }
      return 0;
    case WM_ERASEBKGND:
      HideTip(instance, window);
      PageRefresh(instance, page, 0);
      return 0;
    case WM_COMMAND:
      return Command(instance, page, window, wParam, lParam);
    case WM_NCDESTROY:
      // The last message a window gets; afterwards the page can be opened again with new handles.
      ForgetWindows(page);
      return 0;
    case WM_NOTIFY: {
      HideTip(instance, window);
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header == nullptr) break;
      if (header->code == PSN_HELP) {
        WinHelpW(window, PathGetHelpFile(instance), HELP_CONTEXT, page->helpId & 0xFFFF);
      } else if (header->code == PSN_RESET) {
        st.okPressed = 0;
      } else if (header->code == PSN_APPLY) {
        st.applyRunning = 1;
        // The dialog manager takes the answer from DWLP_MSGRESULT provided the procedure returns
        // TRUE, so the end of this function has to do so for PSN_APPLY.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, Apply(instance, page, window));
        st.applyRunning = 0;
      } else if (header->code == PSN_SETACTIVE) {
        instance->currentDialogId = page->dialogId;
        PageRefresh(instance, page, 1);
      }
      break;
    }
    default:
      break;
  }

  for (int i = 0; i < page->controlCount; ++i) {
    ControlDescriptor* control = &page->controls[i];
    if (message != WM_MEASUREITEM && control->hwnd == nullptr) continue;
    // For both messages wParam is the control's id, so just the control concerned is asked. A
    // measure request passes without a window because it can come before the handles are set.
    if ((message == WM_MEASUREITEM || message == WM_DRAWITEM) && control->controlId != wParam) continue;
    if (CtrlHandleMessage(instance, page, control, message, wParam, lParam) != 1) continue;
    // The sender wants a brush as the direct return value of the dialog procedure; the control has
    // left it in DWLP_MSGRESULT.
    if (message == WM_CTLCOLORSCROLLBAR || message == WM_CTLCOLORLISTBOX) {
      return GetWindowLongPtrW(window, DWLP_MSGRESULT);
    }
    return TRUE;
  }
  return message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY ? TRUE : 0;
}
