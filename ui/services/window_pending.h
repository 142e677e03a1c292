// Stand-in declarations of the window system's dialog-item and focus calls
// until the window system lands (platform/user.h).
#pragma once

#include "platform/types.h"

HWND GetDlgItem(HWND dialog, int controlId);
HWND SetFocus(HWND window);
