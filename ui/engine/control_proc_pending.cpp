// Until the controls' own window procedures exist, a subclassed control
// behaves as its class does.
#include "ui/engine/control_proc.h"

#include "settings/model/dialog_table.h"

namespace {
LRESULT PassOn(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<ControlDescriptor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (control == nullptr || control->savedWndProc == nullptr) return DefWindowProcW(window, msg, wParam, lParam);
  return CallWindowProcW(control->savedWndProc, window, msg, wParam, lParam);
}
}  // namespace

LRESULT CtrlSubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PassOn(window, msg, wParam, lParam);
}
LRESULT CtrlButtonProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PassOn(window, msg, wParam, lParam);
}
