// Until the window system lands there are no windows: no dialog item is
// found and no window had the focus.
#include "ui/services/window_pending.h"

HWND GetDlgItem(HWND, int) { return nullptr; }
HWND SetFocus(HWND) { return nullptr; }
