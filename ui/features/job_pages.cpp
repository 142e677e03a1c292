// The job and device pages row of the feature-module table. Of its pages the
// user-authentication ones (auth_pages.cpp) and the keystroke and paste
// filters of the print-type and print-method pages answer control messages;
// commands and events go to the settings library's handler of the same row.
#include "ui/features/module_table.h"

#include "settings/model/dialog_table.h"
#include "ui/features/auth_pages.h"
#include "ui/features/job_dialogs.h"
#include "ui/features/job_pages.h"

#include <string>

#include "platform/user.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/page_messages.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/misc_modules.h"

namespace {

constexpr uint16_t kPagePrintType = 1010;
constexpr uint16_t kPagePrintMethod = 1019;
constexpr uint16_t kEditUserId = 2241;
constexpr uint16_t kEditJobName = 2243;
constexpr uint16_t kEditOwner = 2423;
constexpr uint16_t kQuoteFreeEdits[] = {2423, 2532, 2243, 3058, 3059, 3107};
constexpr uint16_t kPasswordEdits[] = {2245, 2533, 3060, 3108};
constexpr uint32_t kChangeJobPassword = 0x8000000;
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

int JobPageHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                   WPARAM wParam, LPARAM lParam) {
  if (instance == nullptr || instance->state == nullptr || page == nullptr) return 0;
  if (AuthPageOwns(page->dialogId)) return AuthPageHandler(instance, page, control, message, wParam, lParam);
  switch (page->dialogId) {
    case kPagePrintType:
      return control != nullptr && control->controlId == kEditUserId && message == WM_PASTE ? UserIdPaste() : 0;
    case kPagePrintMethod: return PrintMethodPage(instance, page, control, message, wParam, lParam);
    case kJobDialogVersion:
    case kJobDialogVersion2:
    case kJobDialogUserCode:
    case kJobDialogHiddenFunctions:
    case kJobDialogDiskLimit: return JobDialogHandler(instance, page, control, message, wParam, lParam);
    default: return 0;
  }
}

int JobPageHandleCommand(SettingsInstance* instance, uint16_t command, void* state) {
  return UcfMiscCommand(instance, command, state);
}

int JobPageHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam, void*) {
  return JobPageHandler(instance, page, control, message, wParam, lParam);
}

int JobPageHandleEvent(SettingsInstance* instance, uint32_t event, void* data, void* state) {
  return UcfMiscEvent(instance, event, data, state);
}
