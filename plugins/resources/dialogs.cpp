// Dialog templates of the user-interface resource modules. Rectangles are
// in dialog units; the controls are listed in tab order.
#include "dialogs.h"

#include "platform/user.h"

namespace {

constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kCtl = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kCtl | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kList = kCtl | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
constexpr DWORD kCheck = kCtl | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kDefault = kCtl | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kButton = kCtl | WS_TABSTOP;

// 4006: the status window shown while a long operation runs.
const ZeltDialogItemResource kStatus[] = {
    {5005, kCtl | SS_CENTER, 0, 10, 14, 180, 20, 0, u"STATIC", u"Please wait..."},
};

// 4001: saving and loading setting files.
const ZeltDialogItemResource kSettingFiles[] = {
    {0xFFFF, kCtl, 0, 7, 9, 60, 8, 0, u"STATIC", u"File name:"},
    {1152, kEdit, 0, 70, 7, 150, 14, 0, u"EDIT", u""},
    {0xFFFF, kCtl, 0, 7, 28, 100, 8, 0, u"STATIC", u"Files:"},
    {1121, kList, 0, 7, 38, 105, 80, 0, u"LISTBOX", nullptr},
    {0xFFFF, kCtl, 0, 118, 28, 100, 8, 0, u"STATIC", u"Folders:"},
    {1136, kList, 0, 118, 38, 102, 80, 0, u"LISTBOX", nullptr},
    {2897, kCheck, 0, 7, 124, 150, 12, 0, u"BUTTON", u"Read only"},
    {IDOK, kDefault, 0, 230, 7, 50, 14, 0, u"BUTTON", u"Save"},
    {IDCANCEL, kButton, 0, 230, 24, 50, 14, 0, u"BUTTON", u"Cancel"},
    {5001, kButton, 0, 230, 48, 50, 14, 0, u"BUTTON", u"Load"},
    {5002, kButton, 0, 230, 65, 50, 14, 0, u"BUTTON", u"Delete"},
};

const ZeltDialogResource kDialogs[] = {
    {4001, kPopup, 0, 0, 0, 287, 142, 8, sizeof(kSettingFiles) / sizeof(kSettingFiles[0]), u"Setting files",
     u"MS Shell Dlg", kSettingFiles},
    {4006, kPopup | DS_CENTER, 0, 0, 0, 200, 48, 8, 1, u"Status", u"MS Shell Dlg", kStatus},
};

}  // namespace

const ZeltDialogResource* ZeltUiDialogs(DWORD* count) {
  *count = sizeof(kDialogs) / sizeof(kDialogs[0]);
  return kDialogs;
}
