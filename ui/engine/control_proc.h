// The window procedures that subclass the controls of a page: the common one
// and the one of push and caption buttons. The control is the window's user
// data; what a procedure does not take goes to the control's saved
// procedure.
#pragma once

#include "platform/user.h"

LRESULT CtrlSubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CtrlButtonProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
