// Stand-in for the page dialog procedure until the pages land. It keeps
// only what the closing of a sheet reads from a page: the instance's OK
// mark, set when the sheet applies on closing and cleared on a reset.
#include "platform/commctrl.h"
#include "platform/user.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/property_sheets.h"

INT_PTR PageSheetDialogProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, page != nullptr ? page->lParam : 0);
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  auto* inst = reinterpret_cast<SettingsInstance*>(GetWindowLongPtrW(window, DWLP_USER));
  const auto* notify = reinterpret_cast<const PSHNOTIFY*>(lParam);
  if (inst == nullptr || inst->state == nullptr || notify == nullptr) return FALSE;
  if (notify->hdr.code == PSN_APPLY && notify->lParam != 0) inst->state->okPressed = 1;
  if (notify->hdr.code == PSN_RESET) inst->state->okPressed = 0;
  return FALSE;
}
