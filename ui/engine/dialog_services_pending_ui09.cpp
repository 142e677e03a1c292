// Until the colour matching's profile hook exists, the profile dialog has no
// hook of its own.
#include "ui/engine/dialog_services.h"

UINT_PTR CmmProfileFileDialogHook(HWND, UINT, WPARAM, LPARAM) { return 0; }
