// Dialog templates for the window system's tests. The "ZeltTest..." classes
// are registered by the tests themselves; the others are standard controls.
#include <vector>

#include "platform/resources.h"
#include "platform/user.h"

namespace {

constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// 100: a label above a button (the label answers HTTRANSPARENT or what a
// test makes it), a second button and a hidden panel holding a visible child.
const ZeltDialogItemResource kCore[] = {
    {10, kChild, 0, 7, 7, 60, 14, 0, u"ZeltTestStatic", u"Label"},
    {11, kChild | WS_TABSTOP, 0, 7, 7, 60, 14, 0, u"ZeltTestButton", u"Under"},
    {12, kChild | WS_TABSTOP, 0, 7, 30, 60, 14, 0, u"ZeltTestButton", u"Second"},
    {13, WS_CHILD, 0, 80, 7, 60, 40, 0, u"ZeltTestPanel", nullptr},
    {14, kChild | WS_TABSTOP | WS_GROUP, 0, 7, 50, 60, 14, 0, u"ZeltTestButton", u"Third"},
};

// 101: an owner-draw-fixed drop-down list (items -1 and 0 are measured while it is made).
const ZeltDialogItemResource kMeasure[] = {
    {20, kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
     0, 7, 7, 100, 80, 0, u"COMBOBOX", nullptr},
    {IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 7, 40, 50, 14, 0, u"BUTTON", u"OK"},
};

// 102: a control of a class nobody registered.
const ZeltDialogItemResource kUnknown[] = {
    {30, kChild, 0, 7, 7, 50, 14, 0, u"NoSuchClass", u"x"},
};

// 104: three auto radio buttons in a group, then a check box.
const ZeltDialogItemResource kRadios[] = {
    {41, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 7, 7, 60, 12, 0, u"BUTTON", u"One"},
    {42, kChild | BS_AUTORADIOBUTTON, 0, 7, 21, 60, 12, 0, u"BUTTON", u"Two"},
    {43, kChild | BS_AUTORADIOBUTTON, 0, 7, 35, 60, 12, 0, u"BUTTON", u"Three"},
    {44, kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 7, 50, 60, 12, 0, u"BUTTON", u"Check"},
    {IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 80, 7, 50, 14, 0, u"BUTTON", u"OK"},
    {IDCANCEL, kChild | WS_TABSTOP, 0, 80, 24, 50, 14, 0, u"BUTTON", u"Cancel"},
};

// 107: a property page: a child dialog whose controls the Tab key visits
// as the parent's own.
const ZeltDialogItemResource kPage[] = {
    {71, kChild | WS_TABSTOP, 0, 5, 5, 50, 14, 0, u"ZeltTestButton", u"Page one"},
    {72, kChild | WS_TABSTOP, 0, 5, 25, 50, 14, 0, u"ZeltTestButton", u"Page two"},
};

// 200: every standard control, as a property page lays them out.
const ZeltDialogItemResource kEvery[] = {
    {201, kChild | BS_GROUPBOX, 0, 7, 4, 120, 62, 0, u"BUTTON", u"Orientation"},
    {202, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14, 16, 100, 10, 0, u"BUTTON", u"&Portrait"},
    {203, kChild | BS_AUTORADIOBUTTON, 0, 14, 28, 100, 10, 0, u"BUTTON", u"&Landscape"},
    {204, kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 14, 40, 100, 10, 0, u"BUTTON", u"Print on &both sides"},
    {205, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 14, 52, 100, 10, 0, u"BUTTON", u"Rotate by 180 degrees"},
    {206, kChild | SS_LEFT, 0, 135, 6, 45, 8, 0, u"STATIC", u"Copies:"},
    {207, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER, 0, 185, 4, 40, 12, 0, u"EDIT", u"1"},
    {208, kChild | SS_LEFT, 0, 135, 22, 45, 8, 0, u"STATIC", u"Paper size:"},
    {209, kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 185, 20, 68, 80, 0, u"COMBOBOX", nullptr},
    {210, kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 135, 38, 118, 42, 0, u"LISTBOX", nullptr},
    {211, kChild | SBS_HORZ, 0, 7, 72, 120, 10, 0, u"SCROLLBAR", nullptr},
    {212, kChild | WS_TABSTOP | TBS_AUTOTICKS, 0, 135, 84, 118, 18, 0, u"msctls_trackbar32", nullptr},
    {213, kChild | WS_TABSTOP, 0, 7, 88, 120, 60, 0, u"SysTabControl32", nullptr},
    {214, kChild | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 135, 106, 118, 44,
     0, u"SysTreeView32", nullptr},
    {215, kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE, 0, 7, 154, 120, 24, 0, u"EDIT",
     u"A comment long enough to wrap onto a second line"},
    {216, kChild | SS_ETCHEDHORZ, 0, 7, 182, 246, 2, 0, u"STATIC", nullptr},
    {IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 149, 188, 50, 14, 0, u"BUTTON", u"OK"},
    {IDCANCEL, kChild | WS_TABSTOP, 0, 203, 188, 50, 14, 0, u"BUTTON", u"Cancel"},
};

// 106: a caption longer than the 1024 characters a template may carry.
std::u16string g_longCaption(1500, u'x');

// 103: more items than a template may hold.
std::vector<ZeltDialogItemResource> g_tooMany;

ZeltDialogResource g_dialogs[] = {
    {100, kDialog, 0, 10, 10, 160, 80, 8, 5, u"Core", u"MS Shell Dlg", kCore},
    {101, kDialog, 0, 10, 10, 120, 60, 8, 2, u"Measure", u"MS Shell Dlg", kMeasure},
    {102, kDialog, 0, 10, 10, 120, 60, 8, 1, u"Unknown", u"MS Shell Dlg", kUnknown},
    {103, kDialog, 0, 10, 10, 120, 60, 8, 0, u"Too many", u"MS Shell Dlg", nullptr},
    {104, kDialog, 0, 10, 10, 140, 70, 8, 6, u"Radios", u"MS Shell Dlg", kRadios},
    {105, kDialog, 0, 10, 10, 100, 40, 8, 0, u"Empty", u"MS Shell Dlg", nullptr},
    {106, kDialog, 0, 10, 10, 100, 40, 8, 0, nullptr, u"MS Shell Dlg", nullptr},
    {107, WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 6, 4, 80, 50, 8, 2, nullptr, u"MS Shell Dlg", kPage},
    {200, kDialog, 0, 10, 10, 260, 208, 8, sizeof(kEvery) / sizeof(kEvery[0]), u"Every control", u"MS Shell Dlg",
     kEvery},
};

ZeltResourceTable g_table{};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZeltResourceTable* ZeltGetResources() {
  static const bool built = [] {
    g_tooMany.assign(1025, ZeltDialogItemResource{50, kChild, 0, 0, 0, 10, 10, 0, u"ZeltTestStatic", nullptr});
    g_dialogs[3].itemCount = static_cast<WORD>(g_tooMany.size());
    g_dialogs[3].items = g_tooMany.data();
    g_dialogs[6].caption = g_longCaption.c_str();
    g_table.size = sizeof(ZeltResourceTable);
    g_table.version = ZELT_RESOURCE_TABLE_VERSION;
    g_table.dialogCount = sizeof(g_dialogs) / sizeof(g_dialogs[0]);
    g_table.dialogs = g_dialogs;
    return true;
  }();
  (void)built;
  return &g_table;
}
