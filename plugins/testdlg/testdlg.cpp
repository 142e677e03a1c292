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

// 300-302: property pages (their styles are a dialog's: the sheet makes
// them child pages).
constexpr DWORD kPageStyle = WS_CHILD | DS_SETFONT;
const ZeltDialogItemResource kPageGeneral[] = {
    {201, kChild, 0, 7, 7, 150, 10, 0, u"STATIC", u"Orientation"},
    {202, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14, 20, 80, 12, 0, u"BUTTON", u"Portrait"},
    {203, kChild | BS_AUTORADIOBUTTON, 0, 14, 34, 80, 12, 0, u"BUTTON", u"Landscape"},
};
const ZeltDialogItemResource kPagePaper[] = {
    {211, kChild, 0, 7, 7, 150, 10, 0, u"STATIC", u"Paper size"},
    {212, kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 14, 20, 80, 12, 0, u"BUTTON", u"Duplex"},
};
const ZeltDialogItemResource kPageGraphics[] = {
    {221, kChild, 0, 7, 7, 150, 10, 0, u"STATIC", u"Resolution"},
    {222, kChild | WS_TABSTOP | WS_GROUP, 0, 14, 20, 60, 14, 0, u"BUTTON", u"Details"},
};

// 310: an old-style file dialog's template (file name 1152, files 1120,
// folders 1121, file types 1136, read only 1040).
const ZeltDialogItemResource kFileDialog[] = {
    {1152, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 16, 90, 12, 0, u"EDIT", u""},
    {1120, kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 32, 90, 68, 0, u"LISTBOX", nullptr},
    {1088, kChild, 0, 110, 18, 90, 9, 0, u"STATIC", u""},
    {1121, kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 110, 32, 90, 68, 0, u"LISTBOX", nullptr},
    {1136, kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 7, 114, 90, 60, 0, u"COMBOBOX", nullptr},
    {IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 208, 6, 50, 14, 0, u"BUTTON", u"OK"},
    {IDCANCEL, kChild | WS_TABSTOP, 0, 208, 24, 50, 14, 0, u"BUTTON", u"Cancel"},
    {1040, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 208, 68, 50, 12, 0, u"BUTTON", u"Read only"},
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
    {300, kPageStyle, 0, 0, 0, 180, 120, 8, 3, u"General", u"MS Shell Dlg", kPageGeneral},
    {301, kPageStyle, 0, 0, 0, 180, 100, 8, 2, u"Paper", u"MS Shell Dlg", kPagePaper},
    {302, kPageStyle, 0, 0, 0, 160, 120, 8, 2, u"Graphics", u"MS Shell Dlg", kPageGraphics},
    {310, kDialog, 0, 10, 10, 265, 134, 8, 8, u"Open Settings File", u"MS Shell Dlg", kFileDialog},
    {107, WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 6, 4, 80, 50, 8, 2, nullptr, u"MS Shell Dlg", kPage},
    {200, kDialog, 0, 10, 10, 260, 208, 8, sizeof(kEvery) / sizeof(kEvery[0]), u"Every control", u"MS Shell Dlg",
     kEvery},
};

// Menu 400: a bar whose first entry is a popup with a command, a separator,
// a greyed command and a sub-menu; the second entry a popup of one command.
const ZeltMenuItemResource kMenuDeeper[] = {{431, 0, u"Deeper", 0, 0, nullptr}};
const ZeltMenuItemResource kMenuEdit[] = {
    {411, 0, u"First", 0, 0, nullptr},
    {0, MF_SEPARATOR, nullptr, 0, 0, nullptr},
    {412, MF_GRAYED, u"Greyed", 0, 0, nullptr},
    {0, 0, u"More", 1, 0, kMenuDeeper},
};
const ZeltMenuItemResource kMenuView[] = {{421, 0, u"Only", 0, 0, nullptr}};
const ZeltMenuItemResource kMenuBar[] = {
    {0, 0, u"Edit", 4, 0, kMenuEdit},
    {0, 0, u"View", 1, 0, kMenuView},
};
// 401: damaged, sub-menus nested deeper than any menu goes.
ZeltMenuItemResource g_tooDeep[12];
// Levels of 16 items whose every item opens the level below, all sharing
// that level's one array: 402 (three levels, 4368 items) makes more items
// than any menu holds, 403 (two levels, 272 items) is a wide menu still.
constexpr UINT kWide = 16;
ZeltMenuItemResource g_wide[3][kWide];
ZeltMenuResource g_menus[] = {
    {400, 2, kMenuBar},
    {401, 1, g_tooDeep},
    {402, kWide, g_wide[0]},
    {403, kWide, g_wide[1]},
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
    for (size_t i = 0; i < 12; ++i)
      g_tooDeep[i] = {static_cast<UINT>(500 + i), 0, u"Deep", i + 1 < 12 ? 1u : 0u, 0,
                      i + 1 < 12 ? &g_tooDeep[i + 1] : nullptr};
    for (UINT level = 0; level < 3; ++level)
      for (UINT i = 0; i < kWide; ++i)
        g_wide[level][i] = {600 + 100 * level + i, 0, u"Wide", level < 2 ? kWide : 0u, 0,
                            level < 2 ? g_wide[level + 1] : nullptr};
    g_table.menuCount = sizeof(g_menus) / sizeof(g_menus[0]);
    g_table.menus = g_menus;
    return true;
  }();
  (void)built;
  return &g_table;
}
