// The user-authentication pages of the job and device row (see auth_pages.h).
#include "ui/features/auth_pages.h"

#include <cstring>

#include "platform/commctrl.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/page_messages.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/rule_apply.h"
#include "ui/engine/tooltips.h"
#include "ui/features/secret_text.h"
#include "ui/services/job_glue.h"
#include "ui/services/setting_checks.h"

namespace {

// Edit 2988 sits on the advanced page, 3003 and 3006 on the login dialog; 2996 and 2999 are the
// second entries in dialogs 4020 and 4021.
constexpr uint16_t kEditNetworkKey = 2988;
constexpr uint16_t kEditPasswordAgain = 2996;
constexpr uint16_t kEditNetworkKeyAgain = 2999;
constexpr uint16_t kEditUserName = 3003;
constexpr uint16_t kEditPassword = 3006;

// The two mismatch strings are shown by JobWarningBox, while the two refusal ids are only compared
// with the wParam of kMsgValueRefused to pick the field to focus.
constexpr uint16_t kStringPasswordMismatch = 12013;
constexpr uint16_t kStringKeyMismatch = 12014;
constexpr uint16_t kRefusalUserName = 12015;
constexpr uint16_t kRefusalPassword = 12016;

// What the secrets are read to, in characters.
constexpr size_t kKeyChars = 32;
constexpr size_t kPasswordChars = 192;
// Bounds the scan of a pasted user name, counted in bytes of CF_TEXT, not in characters as the two
// limits above.
constexpr size_t kUserNamePasteBytes = 128;

// These bits choose what PluginJobSendItems sends; they are not the bits 1 and 2 that
// ItemAuthFieldsPresent returns.
constexpr uint32_t kJobBitUserName = 2048;
constexpr uint32_t kJobBitPassword = 4096;
constexpr uint32_t kNotifyNoUserName = 9;
constexpr uint32_t kCharsetUserName = 1;
constexpr uint32_t kCharsetPassword = 2;

// Character classes for ItemIsCharAllowed. They share their numbers with the charset selectors
// above but go to a different function.
constexpr int kCharUserName = 1;
constexpr int kCharPassword = 2;

// A secret text item, by id.
class Secret : public SecretText {
 public:
  Secret(SettingsInstance* inst, uint32_t id, size_t limit) : SecretText(inst, ItemFind(inst, id), limit) {}
};

void EmptyItem(SettingsInstance* inst, uint32_t id) {
  if (SettingItem* item = ItemFind(inst, id)) ItemSetString(inst, item, u"");
}

// Empties the item and the page's edit that shows it.
void EmptyField(SettingsInstance* inst, DialogDescriptor* page, uint32_t id, uint16_t edit) {
  // Setting the edit's text can make it send change notifications that reach the page's handler,
  // so the item is emptied once more afterwards and ends up empty whatever they did.
  EmptyItem(inst, id);
  if (page != nullptr && page->hwnd != nullptr && GetDlgItem(page->hwnd, edit) != nullptr) {
    SetDlgItemTextW(page->hwnd, edit, u"");
  }
  EmptyItem(inst, id);
}

// A dialog procedure hands a notification's result back through DWLP_MSGRESULT; the sheet reads it
// there to decide whether an apply may go on.
void SetResult(DialogDescriptor* page, LONG_PTR result) {
  if (page != nullptr && page->hwnd != nullptr) SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, result);
}

// Backspace arrives as WM_CHAR with code 8, below the range, and must pass or the user could not
// delete. So '~' (126) passes, while 0x1F and 0x7F do not.
bool Printable(WPARAM ch) { return (ch >= 32 && ch <= 126) || ch == VK_BACK; }

bool On(SettingsInstance* inst, uint32_t id) { return ItemGetValue(inst, id) != 0; }

// Asks for the secret a second time in the sub-dialog: 1 when it was
// entered again equal, 0 after a cancel, -1 after a mismatch. The copy is
// emptied before the dialog and again right after the comparison.
int Reenter(SettingsInstance* inst, DialogDescriptor* page, uint32_t item, uint32_t copy, size_t limit,
            uint16_t dialogId) {
  EmptyItem(inst, copy);
  const int answer = DlgOpen(inst, kDlgOpenModal, dialogId, page != nullptr ? page->hwnd : nullptr);
  int outcome = 0;
  // A negative answer counts like a cancel: nothing was entered, so nothing is compared and no
  // mismatch is reported.
  if (answer != IDCANCEL && answer >= 0) {
    // Both readers live only in this block, so they are gone before the copy's item is emptied
    // below.
    const Secret first(inst, item, limit);
    const Secret again(inst, copy, limit);
    outcome = first == again ? 1 : -1;
  }
  EmptyItem(inst, copy);
  return outcome;
}

// The page shown now in the sheet around page, or none.
DialogDescriptor* CurrentPage(SettingsInstance* inst, DialogDescriptor* page) {
  // A sheet sends PSN_APPLY to its created pages in turn, so the page handling it need not be the
  // visible one. Callers fall back to their own page on null.
  if (page == nullptr || page->hwnd == nullptr) return nullptr;
  HWND sheet = GetParent(page->hwnd);
  if (sheet == nullptr) return nullptr;
  HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  return current != nullptr ? PageFindByWindow(inst, current) : nullptr;
}

// The page's own feature, applied through a blank control bound to it: 1
// when the rules refuse it.
int ApplyPageNode(SettingsInstance* inst, DialogDescriptor* page) {
  // A page without a feature has no rule that could refuse it, which counts as accepted.
  const uint8_t* feature = InstFeatureByKeyword(inst, static_cast<uint16_t>(page->keywordId));
  if (feature == nullptr) return 0;
  ControlDescriptor blank{};
  blank.node = feature;
  return CtrlApplyValue(inst, page, &blank, 0, 0);
}

// Runs in a fixed order: the rules first, then the second entry of the key, then the save. Each
// refusal returns 1 with PSNRET_INVALID_NOCHANGEPAGE, which keeps the sheet open on the page it
// shows.
int AdvancedApply(SettingsInstance* inst, DialogDescriptor* page) {
  // The flag is set when the key's edit gets the focus. Without it the key was not touched, so
  // there is nothing to confirm or save, and the message result stays as it was.
  if ((InstGetChangeFlags(inst) & kChangeNetworkKey) == 0) return 0;
  if (ApplyPageNode(inst, page) != 0) {
    DialogDescriptor* current = CurrentPage(inst, page);
    PageRefresh(inst, current != nullptr ? current : page, 1);
    SetResult(page, PSNRET_INVALID_NOCHANGEPAGE);
    return 1;
  }
  SetResult(page, 0);
  bool ask = false;
  // A second entry is asked for only with both switches on and a key present. The inner scope ends
  // the key's buffer before the modal dialog opens.
  if (On(inst, Item::zdmPrnFuncAuthenticationMode) && On(inst, Item::zdmPrnFuncAuthenticationSecureMode)) {
    const Secret key(inst, Item::wdmAuthenticationNetworkKey, kKeyChars);
    ask = !key.empty();
  }
  if (ask) {
    const int outcome = Reenter(inst, page, Item::wdmAuthenticationNetworkKey, Item::wdmChkAuthenticationNetworkKey,
                                kKeyChars, kAuthDialogNetworkKey);
    if (outcome == 1) {
      // Clearing the flag keeps a later apply from asking again about a key already confirmed; the
      // next focus on the edit sets it anew.
      InstClearChangeFlags(inst, kChangeNetworkKey);
      SheetSaveConfirmedKey(inst);
      return 0;
    }
    // Only a mismatch (-1) is explained with a box; a cancel (0) goes straight to the clean-up. In
    // both cases the key is discarded and the change flag stays set.
    if (outcome < 0) JobWarningBox(inst, page, kStringKeyMismatch);
    EmptyField(inst, page, Item::wdmAuthenticationNetworkKey, kEditNetworkKey);
    SheetDropHeldKey(inst);
    DialogDescriptor* current = CurrentPage(inst, page);
    // The focus moves only when this page is the visible one; otherwise the edit lies on a hidden
    // page.
    if (current == page) JobFocus(page, kEditNetworkKey);
    PageRefresh(inst, current != nullptr ? current : page, 1);
    SetResult(page, PSNRET_INVALID_NOCHANGEPAGE);
    return 1;
  }
  // Reached when no second entry was needed: a switch is off or the key is empty. The key is then
  // taken as it stands.
  InstClearChangeFlags(inst, kChangeNetworkKey);
  SheetSaveConfirmedKey(inst);
  return 0;
}

int AdvancedPage(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                 WPARAM wParam, LPARAM lParam) {
  // A null control means the message concerns the page itself. Among the sheet's notifications, a
  // reset forgets that the key was touched and an apply starts the confirmation.
  if (control == nullptr) {
    if (message != WM_NOTIFY || lParam == 0) return 0;
    CtrlSetTip(inst, nullptr, page->hwnd, 0, 0);
    const auto code = reinterpret_cast<const NMHDR*>(lParam)->code;
    if (code == PSN_RESET) InstClearChangeFlags(inst, kChangeNetworkKey);
    if (code == PSN_APPLY) return AdvancedApply(inst, page);
    return 0;
  }
  if (control->controlId == kEditNetworkKey) {
    switch (message) {
      case WM_CHAR: return Printable(wParam) ? 0 : 1;
      case WM_PASTE: return 1;
      // The focus alone marks the key as touched, even if no character follows. Returning 0 lets
      // the engine handle the message as well.
      case WM_SETFOCUS: InstSetChangeFlags(inst, kChangeNetworkKey); return 0;
      default: break;
    }
  }
  if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
  if (control->controlId == kEditNetworkKey) {
    // Only text changes are dispatched here and reported as handled; other notifications of the
    // edit are left to the engine.
    if (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != EN_UPDATE) return 0;
    CtrlDispatchCommand(inst, page, control, wParam, lParam);
    return 1;
  }
  // For the other controls the command runs only if the check state contradicts the stored value:
  // checked with 0, or unchecked with 1. Checked with 1 already agrees, so the message is left to
  // the engine.
  const UINT state = page->hwnd != nullptr ? IsDlgButtonChecked(page->hwnd, control->controlId) : BST_UNCHECKED;
  const uint64_t value = CtrlGetValue(inst, control);
  if (!((state == BST_CHECKED && value == 0) || (state == BST_UNCHECKED && value == 1))) return 0;
  CtrlDispatchCommand(inst, page, control, wParam, lParam);
  return 1;
}

// A user name pasted whole or not at all: no double-byte text and only the
// characters a user name may hold.
int UserNamePaste() {
  std::string text;
  // Without text there is nothing to refuse, so the paste passes.
  if (!JobClipboardText(kUserNamePasteBytes, &text)) return 0;
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    // A lead byte is enough to refuse the whole text, so its trail byte is never judged on its
    // own. Under code page 932, "ab" followed by 0x82 0xA0 fails at 0x82.
    if (ItemIsAnsiLeadByte(byte) != 0 || ItemIsCharAllowed(byte, kCharUserName) == 0) return 1;
  }
  return 0;
}

// Every refusal comes before the job is opened, so a failed OK sends nothing to the plug-in.
// Returning 1 stops the OK; 0 lets the dialog go on.
int LoginOk(SettingsInstance* inst, DialogDescriptor* page) {
  if (ControlDescriptor* ok = DialogFindControlById(inst, page, IDOK)) {
    if (CtrlApplyValue(inst, page, ok, 0, 0) != 0) return 1;
  }
  bool ask = false;
  if (On(inst, Item::zdmPrnFuncAuthenticationMode)) {
    const Secret password(inst, Item::wdmAuthenticationPassword, kPasswordChars);
    ask = !password.empty();
  }
  if (ask) {
    const int outcome = Reenter(inst, page, Item::wdmAuthenticationPassword, Item::wdmChkAuthenticationPassword,
                                kPasswordChars, kAuthDialogPassword);
    if (outcome != 1) {
      if (outcome < 0) JobWarningBox(inst, page, kStringPasswordMismatch);
      EmptyField(inst, page, Item::wdmAuthenticationPassword, kEditPassword);
      JobFocus(page, kEditPassword);
      return 1;
    }
  }
  // Read after the confirmation, since a refused password would have been emptied. Bit 1 stands
  // for the user name and bit 2 for the password.
  const uint16_t present = ItemAuthFieldsPresent(inst, 3);
  PluginJobOpen(inst);
  if ((present & 1) != 0) {
    PluginJobSendItems(inst, kJobBitUserName);
    ItemSetAuthCharsets(inst, kCharsetUserName);
  } else {
    // A missing user name is announced by a notification instead of being sent; the item is
    // emptied after that.
    PluginJobNotify(inst, kNotifyNoUserName);
    EmptyItem(inst, Item::wdmAuthenticationUserName);
  }
  if ((present & 2) != 0) {
    PluginJobSendItems(inst, kJobBitPassword);
    ItemSetAuthCharsets(inst, kCharsetPassword);
  } else {
    // The password is sent even when absent, so it must be emptied first; otherwise text left in
    // the item would go out.
    EmptyItem(inst, Item::wdmAuthenticationPassword);
    PluginJobSendItems(inst, kJobBitPassword);
  }
  PluginJobClose(inst);
  return 0;
}

int LoginPage(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
              WPARAM wParam, LPARAM) {
  if (control == nullptr) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) return LoginOk(inst, page);
    if (message == kMsgValueRefused) {
      // The wParam names the refused field by its string id. An unknown id moves no focus, yet the
      // notice still counts as handled.
      if (wParam == kRefusalUserName) JobFocus(page, kEditUserName);
      if (wParam == kRefusalPassword) JobFocus(page, kEditPassword);
      return 1;
    }
    return 0;
  }
  const auto ch = static_cast<uint16_t>(wParam);
  if (control->controlId == kEditUserName) {
    if (message == WM_CHAR) return ItemIsCharAllowed(ch, kCharUserName) != 0 ? 0 : 1;
    if (message == WM_PASTE) return UserNamePaste();
  }
  if (control->controlId == kEditPassword) {
    if (message == WM_CHAR) return ItemIsCharAllowed(ch, kCharPassword) != 0 ? 0 : 1;
    if (message == WM_PASTE) return 1;
  }
  return 0;
}

}  // namespace

// The same ids appear in the switch of AuthPageHandler; a page added to one must be added to the
// other.
bool AuthPageOwns(uint16_t dialogId) {
  return dialogId == kAuthPageAdvanced || dialogId == kAuthDialogPassword || dialogId == kAuthDialogNetworkKey ||
         dialogId == kAuthDialogLogin;
}

int AuthPageHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                    WPARAM wParam, LPARAM lParam) {
  // JobWarningBox writes through inst->state without a check, so a missing state is turned away
  // here.
  if (inst == nullptr || inst->state == nullptr || page == nullptr) return 0;
  switch (page->dialogId) {
    case kAuthPageAdvanced: return AdvancedPage(inst, page, control, message, wParam, lParam);
    case kAuthDialogPassword:
      if (control != nullptr && control->controlId == kEditPasswordAgain && message == WM_CHAR) {
        return ItemIsCharAllowed(static_cast<uint16_t>(wParam), kCharPassword) != 0 ? 0 : 1;
      }
      return 0;
    case kAuthDialogNetworkKey:
      if (control != nullptr && control->controlId == kEditNetworkKeyAgain && message == WM_CHAR) {
        // The second entry takes the same characters as the key's own edit, so a key typed there
        // can be typed again here.
        return Printable(wParam) ? 0 : 1;
      }
      return 0;
    case kAuthDialogLogin: return LoginPage(inst, page, control, message, wParam, lParam);
    default: return 0;
  }
}

int JobWarningBox(SettingsInstance* inst, DialogDescriptor* page, uint16_t stringId) {
  // The text is loaded into the instance's shared buffer, overwriting whatever it held.
  WCHAR* text = inst->state->textBuffer;
  ResLoadString(inst, stringId, text, kInstTextChars, 1);
  const WCHAR* caption = IniGetPrinterSection(inst);
  // MessageBoxW puts its own default title in place of a null caption, hence the empty string.
  return MessageBoxW(page != nullptr ? page->hwnd : nullptr, text, caption != nullptr ? caption : u"",
                     MB_ICONWARNING);
}

bool JobClipboardText(size_t limit, std::string* out) {
  out->clear();
  if (!OpenClipboard(nullptr)) return false;
  bool found = false;
  // The block still belongs to the clipboard: it is locked and copied, not freed.
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    const size_t size = GlobalSize(block);
    if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
      // GlobalSize may exceed the text's length, so the copy is bounded first and then cut at the
      // terminator. A 5-character text in a 16-byte block comes out as 5 bytes.
      const size_t n = size < limit ? size : limit;
      out->assign(bytes, n);
      const size_t end = out->find('\0');
      if (end != std::string::npos) out->resize(end);
      GlobalUnlock(block);
      found = true;
    }
  }
  // Once opened, the clipboard is closed whether or not text was found; left open, it would be
  // blocked for other windows.
  CloseClipboard();
  return found;
}

void JobFocus(DialogDescriptor* page, uint16_t controlId) {
  if (page == nullptr || page->hwnd == nullptr) return;
  if (HWND child = GetDlgItem(page->hwnd, controlId)) SetFocus(child);
}
