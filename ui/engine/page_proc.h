// The dialog procedures of every property page and modal sub-dialog: they
// bind the controls, route commands and notifications to the control kinds,
// close sub-dialogs under the rules, save presets from the preset editor and,
// on apply, let the sheet's first page save everything.
#pragma once

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// The page procedure of the property sheets: arranges the preset editor's
// buttons on WM_INITDIALOG, then PageDialogProc.
INT_PTR PageSheetDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The last control in table order, not hidden, whose window holds the
// screen point; none when none does.
ControlDescriptor* CtrlAtPoint(DialogDescriptor* page, int x, int y);
// Called at the end of every page's WM_INITDIALOG.
void PageInitEndHook(SettingsInstance* instance);
