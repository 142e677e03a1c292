// The dialogs of the job and device row (see job_dialogs.h).
#include "ui/features/job_dialogs.h"

#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/user.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/rule_messages.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "ui/engine/control_state.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/file_dialogs.h"
#include "ui/engine/page_messages.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/rule_apply.h"
#include "ui/features/auth_pages.h"
#include "ui/features/secret_text.h"
#include "ui/features/summary.h"

namespace {

constexpr uint16_t kDialogUserCodeConfirm = 1028;

constexpr uint16_t kEditPasswordAgain = 2527;
constexpr uint16_t kEditMergeName = 2243;
constexpr uint16_t kEditUserId = 2241;
constexpr uint16_t kListStatus = 3086;
constexpr uint16_t kEditDiskLimit = 3110;

constexpr uint16_t kStringPasswordMismatch = 10034;
constexpr uint16_t kStringMergeFileExists = 10050;
constexpr uint16_t kStringMergeNameInvalid = 10051;

// What a job password is read to, in characters.
constexpr size_t kJobPasswordChars = 8;
constexpr size_t kFieldChars = 260;

constexpr uint32_t kDiskLimitUnset = 0xFFFFFFFFu;

// The fields of the print method (item 209): its name texts and its password.
struct MethodFields {
  uint8_t method;
  uint16_t names[2];
  uint16_t password;
};
constexpr MethodFields kMethodFields[] = {
    {1, {0, 0}, 2245},       {3, {2423, 2532}, 2533}, {5, {2243, 0}, 3108},
    {8, {3058, 0}, 3108},    {9, {3059, 0}, 3060},    {10, {3107, 0}, 3108},
};
constexpr MethodFields kOtherMethod = {0, {0, 0}, 3108};

const MethodFields& FieldsOf(SettingsInstance* inst) {
  const auto method = static_cast<uint8_t>(ItemGetValue(inst, Item::zdmPrnMethod) & 0xFF);
  for (const MethodFields& row : kMethodFields) {
    if (row.method == method) return row;
  }
  return kOtherMethod;
}

// Refusal notices of these rule messages are about the user id.
constexpr uint16_t kUserIdMessages[] = {10003, 10004, 12025, 12026, 12031};

// The setting shown by the first control with that id on any page.
const SettingItem* FieldItem(SettingsInstance* inst, uint16_t controlId) {
  const ControlDescriptor* control = DialogFindControlById(inst, nullptr, controlId);
  return control != nullptr ? control->item : nullptr;
}

// The field's text into out (kFieldChars); empty when it has no setting or
// one too long for the buffer.
void ReadField(SettingsInstance* inst, uint16_t controlId, WCHAR* out) {
  out[0] = 0;
  const SettingItem* item = FieldItem(inst, controlId);
  if (item != nullptr && ItemLength(item) < kFieldChars) CtrlGetText(inst, controlId, out);
}

// Empties the field's setting and the edit that shows it on the page.
void EmptyField(SettingsInstance* inst, DialogDescriptor* page, uint16_t controlId) {
  CtrlSetText(inst, controlId, u"");
  if (page->hwnd != nullptr && GetDlgItem(page->hwnd, controlId) != nullptr) {
    SetDlgItemTextW(page->hwnd, controlId, u"");
  }
  CtrlSetText(inst, controlId, u"");
}

void EmptyAndFocus(SettingsInstance* inst, DialogDescriptor* page, uint16_t controlId) {
  EmptyField(inst, page, controlId);
  JobFocus(page, controlId);
}

// ---- Print method (1019) ----------------------------------------------------

// How the job password's second entry compared when its dialog closed with
// OK: 1 equal, -1 different, 0 not compared. Set by the dialog's OK while it
// runs modally inside ConfirmJobPassword on this thread.
thread_local int8_t t_passwordAgainMatch = 0;

// An edited job password is entered a second time in dialog 4005. 1 refuses
// the OK. The second copy is emptied before the dialog and right after the
// comparison.
int ConfirmJobPassword(SettingsInstance* inst, DialogDescriptor* page, const MethodFields& fields) {
  if (ControlDescriptor* ok = DialogFindControlById(inst, page, IDOK)) {
    if (CtrlApplyValue(inst, page, ok, 0, 0) != 0) return 1;
  }
  int outcome = 1;  // 1 confirmed or nothing to confirm, 0 cancelled, -1 different
  {
    const SecretText password(inst, FieldItem(inst, fields.password), kJobPasswordChars);
    if (!password.empty()) {
      CtrlSetText(inst, kEditPasswordAgain, u"");
      t_passwordAgainMatch = 0;
      const int answer = DlgOpen(inst, kDlgOpenModal, kJobDialogPasswordAgain, page->hwnd);
      if (answer == IDCANCEL || answer < 0) {
        outcome = 0;
      } else {
        outcome = t_passwordAgainMatch == 1 ? 1 : -1;
      }
      t_passwordAgainMatch = 0;
      CtrlSetText(inst, kEditPasswordAgain, u"");
    }
  }
  if (outcome != 1) {
    if (outcome < 0) JobWarningBox(inst, page, kStringPasswordMismatch);
    EmptyAndFocus(inst, page, fields.password);
    return 1;
  }
  InstClearChangeFlags(inst, kChangeJobPassword);
  return 0;
}

// The second entry of a job password (dialog 4005). Its setting keeps
// fewer characters than a job password takes, so the edit takes as many as
// the password and its OK compares the edit's whole text with the password.
int PasswordAgainPage(SettingsInstance* inst, DialogDescriptor* page, UINT message, WPARAM wParam) {
  if (page->hwnd == nullptr) return 0;
  HWND edit = GetDlgItem(page->hwnd, kEditPasswordAgain);
  if (edit == nullptr) return 0;
  if (message == kMsgLayoutPage) {
    SendMessageW(edit, EM_LIMITTEXT, kJobPasswordChars, 0);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return 0;
  WCHAR typed[SecretText::kChars] = {};
  GetWindowTextW(edit, typed, static_cast<int>(SecretText::kChars));
  const SecretText password(inst, FieldItem(inst, FieldsOf(inst).password), kJobPasswordChars);
  const bool equal = !password.empty() && password.Equals(typed);
  SecureZeroMemory(typed, sizeof typed);
  t_passwordAgainMatch = equal ? 1 : -1;
  return 0;
}

int PrintMethodOk(SettingsInstance* inst, DialogDescriptor* page) {
  const MethodFields& fields = FieldsOf(inst);
  if ((InstGetChangeFlags(inst) & kChangeJobPassword) != 0 && ConfirmJobPassword(inst, page, fields) != 0) return 1;
  WCHAR text[kFieldChars];
  if (fields.method == 5) {
    ReadField(inst, kEditMergeName, text);
    WCHAR path[MAX_PATH];
    if (const uint16_t error = JobMergeCheckName(inst, text, path); error != 0) {
      JobWarningBox(inst, page, error);
      JobFocus(page, kEditMergeName);
      return 1;
    }
  }
  for (uint16_t id : fields.names) {
    if (id == 0) continue;
    ReadField(inst, id, text);
    if (text[0] != 0) ItemSetCharsetFromAcp(inst, Item::zdmCharSet);
  }
  return 0;
}

int PrintMethodRefused(SettingsInstance* inst, DialogDescriptor* page, WPARAM keyword) {
  const RuleMessage* row = RuleMessageFindByKeyword(inst, static_cast<uint16_t>(keyword));
  const uint16_t messageId = row != nullptr ? row->stringId : 0;
  for (uint16_t id : kUserIdMessages) {
    if (id == messageId) {
      JobFocus(page, kEditUserId);
      return 1;
    }
  }
  EmptyAndFocus(inst, page, FieldsOf(inst).password);
  return 1;
}

// ---- Version pages (1025, 4027) -------------------------------------------------

SettingItem* DriverVersionItem(SettingsInstance* inst) {
  SettingItem* item = ItemFind(inst, Item::wdmDriverVersion);
  return item != nullptr && ItemLength(item) == sizeof inst->state->driverVersionSave ? item : nullptr;
}

void ClearVersionSave(InstanceState& st) {
  std::memset(st.driverVersionSave, 0, sizeof st.driverVersionSave);
  st.driverVersionSaved = 0;
}

// The model's stand-in version shows in place of the real one, which is kept.
void ShowDummyVersion(SettingsInstance* inst) {
  InstanceState& st = *inst->state;
  ClearVersionSave(st);
  WCHAR dummy[sizeof st.driverVersionSave] = {};
  IniReadString(u"common", u"DummyVersion", u"", dummy, sizeof st.driverVersionSave, PathGetModelInfoIni(inst));
  SettingItem* item = DriverVersionItem(inst);
  if (dummy[0] == 0 || item == nullptr) return;
  const auto* real = reinterpret_cast<const char*>(static_cast<uintptr_t>(ItemReadCurrent(inst, item)));
  if (real == nullptr) return;
  std::memcpy(st.driverVersionSave, real, sizeof st.driverVersionSave);
  st.driverVersionSaved = 1;
  char ansi[sizeof st.driverVersionSave];
  StrWideToAnsi(ansi, dummy, sizeof ansi);
  ItemWriteCurrent(inst, item, reinterpret_cast<uintptr_t>(ansi));
}

void RestoreDriverVersion(SettingsInstance* inst) {
  InstanceState& st = *inst->state;
  if (st.driverVersionSaved == 0) return;
  if (SettingItem* item = DriverVersionItem(inst)) {
    ItemWriteCurrent(inst, item, reinterpret_cast<uintptr_t>(st.driverVersionSave));
  }
  ClearVersionSave(st);
}

int VersionPage(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                WPARAM wParam) {
  if (control != nullptr) {
    if (control->controlId == kListStatus && message == WM_PAINT) BuildSettingsSummary(inst, page, control);
    return 0;
  }
  if (message == WM_INITDIALOG) ShowDummyVersion(inst);
  // However the page ends, the real version goes back.
  const bool closing = message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL);
  if (closing || message == WM_DESTROY) RestoreDriverVersion(inst);
  return 0;
}

// ---- Disk limit (4029) and hidden functions (1065) ------------------------------

int WriteDword(SettingsInstance* inst, const WCHAR* name, uint32_t value) {
  DWORD data = value;
  return PrnWriteDataTyped(inst->printer, &data, sizeof data, REG_DWORD, name);
}

// The value written when set, deleted when 0 (a value already absent is gone).
int StoreOrDelete(SettingsInstance* inst, const WCHAR* name, uint32_t value) {
  if (value != 0) return WriteDword(inst, name, value);
  const DWORD status = DeletePrinterDataW(inst->printer, const_cast<LPWSTR>(name));
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? 1 : 0;
}

int DiskLimitPage(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                  WPARAM wParam) {
  if (control != nullptr) return control->controlId == kEditDiskLimit && message == WM_PASTE ? 1 : 0;
  if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return 0;
  const auto limit = static_cast<uint32_t>(ItemGetValue(inst, Item::zdmDiskSpace));
  if (limit == kDiskLimitUnset) {
    JobFocus(page, kEditDiskLimit);
    return 1;
  }
  // A value that could not be stored keeps the dialog open.
  return WriteDword(inst, u"DiskLimit", limit) != 0 ? 0 : 1;
}

int HiddenFunctionsOk(SettingsInstance* inst, DialogDescriptor* page) {
  const int mfStored =
      StoreOrDelete(inst, u"YMFSave", static_cast<uint32_t>(ItemGetValue(inst, Item::zdmHidden2Func3)));
  const int dfStored =
      StoreOrDelete(inst, u"YDFSave", static_cast<uint32_t>(ItemGetValue(inst, Item::zdmHidden2Func4)));
  if (mfStored == 0 || dfStored == 0) return 1;
  if (ItemGetValue(inst, Item::zdmHidden2Func5) == 0) return 0;
  if (DlgOpen(inst, kDlgOpenModal, kJobDialogDiskLimit, page->hwnd) != IDCANCEL) return 0;
  PageRefresh(inst, page, 1);
  return 1;
}

constexpr const char16_t* kOs = u"<OS>";
constexpr const char16_t* kOsDrive = u"<OSDRIVE>";

bool StartsWith(const WCHAR* text, const char16_t* prefix) {
  const size_t n = std::char_traits<char16_t>::length(prefix);
  return StrLenW(text, n) == n && std::char_traits<char16_t>::compare(text, prefix, n) == 0;
}

}  // namespace

uint16_t JobMergeCheckName(SettingsInstance* inst, const WCHAR* name, WCHAR* path) {
  path[0] = 0;
  if (name == nullptr || name[0] == 0) return 0;
  for (const WCHAR* c = name; *c != 0; ++c) {
    if (std::char_traits<char16_t>::find(u"\\/:;,*?\"<>|", 11, *c) != nullptr) return kStringMergeNameInvalid;
  }
  const WCHAR* ini = PathGetSettingsIni(inst);
  const WCHAR* section = IniGetPrinterSection(inst);
  WCHAR folder[MAX_PATH] = {};
  WCHAR extension[MAX_PATH] = {};
  IniReadString(section, u"DrvDefJobMergePath", u"<OS>\\Temp\\Ymp", folder, MAX_PATH, ini);
  IniReadString(section, u"DrvDefJobMergeFileExt", u"ymp", extension, MAX_PATH, ini);
  WCHAR windows[MAX_PATH] = {};
  if (GetWindowsDirectoryW(windows, MAX_PATH) >= MAX_PATH) windows[0] = 0;
  // Built in a buffer one path long; any part that does not fit refuses the name.
  WCHAR target[MAX_PATH] = {};
  const WCHAR* rest = folder;
  if (StartsWith(folder, kOsDrive)) {
    if (windows[0] != 0 && windows[1] != 0) windows[2] = 0;
    rest = folder + std::char_traits<char16_t>::length(kOsDrive);
    StrCopyW(target, MAX_PATH, windows);
  } else if (StartsWith(folder, kOs)) {
    rest = folder + std::char_traits<char16_t>::length(kOs);
    StrCopyW(target, MAX_PATH, windows);
  }
  const bool fits = StrCatW(target, MAX_PATH, rest) != 0 && StrCatW(target, MAX_PATH, u"\\") != 0 &&
                    StrCatW(target, MAX_PATH, name) != 0 && StrCatW(target, MAX_PATH, u".") != 0 &&
                    StrCatW(target, MAX_PATH, extension) != 0;
  if (!fits) return kStringMergeNameInvalid;
  StrCopyW(path, MAX_PATH, target);
  return PathIsReadable(path) != 0 ? kStringMergeFileExists : 0;
}

int JobDialogHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                     WPARAM wParam, LPARAM) {
  if (inst == nullptr || inst->state == nullptr || page == nullptr) return 0;
  const bool own = control == nullptr && message == WM_COMMAND;
  switch (page->dialogId) {
    case kJobDialogPrintMethod:
      if (message == kMsgValueRefused) return PrintMethodRefused(inst, page, wParam);
      if (own && LOWORD(wParam) == IDOK) return PrintMethodOk(inst, page);
      if (own && LOWORD(wParam) == IDCANCEL) InstClearChangeFlags(inst, kChangeJobPassword);
      return 0;
    case kJobDialogVersion:
    case kJobDialogVersion2: return VersionPage(inst, page, control, message, wParam);
    case kJobDialogUserCode:
      if (own && LOWORD(wParam) == IDOK) {
        return DlgOpen(inst, kDlgOpenModal, kDialogUserCodeConfirm, page->hwnd) == IDNO ? 1 : 0;
      }
      return 0;
    case kJobDialogDiskLimit: return DiskLimitPage(inst, page, control, message, wParam);
    case kJobDialogHiddenFunctions: return own && LOWORD(wParam) == IDOK ? HiddenFunctionsOk(inst, page) : 0;
    case kJobDialogPasswordAgain: return control == nullptr ? PasswordAgainPage(inst, page, message, wParam) : 0;
    default: return 0;
  }
}
