// Dialog templates of the user-interface resource modules, one per row of
// the driver's dialog table and one control per control row, made at
// compile time from the same rows. The class and style of a control follow
// from its kind; the layout is a plain grid in dialog units, in tab order.
#include "dialogs.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/user.h"
#include "platform/user_controls.h"

namespace {

struct DialogRow {
  uint16_t id;
  const WCHAR* caption;
  int16_t controls;
};
constexpr DialogRow kDialogRows[] = {
#define ZELT_DIALOG(id, name, keyword, flags, help, controls) {id, u"" #name, controls},
#include "settings/model/dialog_rows.def"
#undef ZELT_DIALOG
};
constexpr size_t kDialogCount = std::size(kDialogRows);

struct ControlRow {
  uint16_t dialog;
  uint16_t keyword;
  uint16_t id;
  uint16_t kind;
  const WCHAR* name;
};
constexpr ControlRow kControlRows[] = {
#define ZELT_CONTROL(dialog, name, keyword, id, kind, help, tip, refusal, linked, command, flags) \
  {dialog, keyword, id, kind, u"" #name},
#include "settings/model/control_rows.def"
#undef ZELT_CONTROL
};
constexpr size_t kControlCount = std::size(kControlRows);

constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = kChild | WS_TABSTOP;

// The grid: three columns of cells, each control in one cell.
constexpr int kColumns = 3;
constexpr SHORT kMargin = 7;
constexpr SHORT kCellWidth = 104;
constexpr SHORT kCellHeight = 14;
constexpr SHORT kColumnStep = 110;
constexpr SHORT kRowStep = 18;
constexpr SHORT kDropHeight = 60;  // a drop-down list's height, dropped

struct KindClass {
  const WCHAR* className;
  DWORD style;
  bool text;  // the control shows its keyword name
};

constexpr KindClass ClassOf(uint16_t kind, bool firstOfGroup) {
  switch (kind) {
    case 21:
    case 24: return {u"BUTTON", kTab | BS_OWNERDRAW, true};
    case 22: return {u"BUTTON", kTab | BS_AUTOCHECKBOX, true};
    case 41: return {u"BUTTON", kTab | BS_AUTORADIOBUTTON | (firstOfGroup ? WS_GROUP : 0), true};
    case 42: return {u"LISTBOX", kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, false};
    case 43: return {u"COMBOBOX", kTab | WS_VSCROLL | CBS_DROPDOWNLIST, false};
    case 48: return {u"COMBOBOX", kTab | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, false};
    case 47:
    case 49: return {u"LISTBOX", kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED, false};
    case 50:
      return {u"LISTBOX", kTab | WS_BORDER | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_MULTICOLUMN, false};
    case 61:
    case 62:
    case 63: return {u"EDIT", kTab | WS_BORDER | ES_AUTOHSCROLL, false};
    case 23:
    case 81: return {u"SCROLLBAR", kChild | SBS_VERT, false};
    case 82:
    case 84: return {u"SCROLLBAR", kChild | SBS_HORZ, false};
    case 85: return {u"msctls_trackbar32", kTab, false};
    case 105: return {u"SysTreeView32", kTab | WS_BORDER, false};
    case 4: return {u"BUTTON", kChild | BS_GROUPBOX, true};
    default: return {u"STATIC", kChild | SS_LEFT, true};
  }
}

constexpr std::array<ZeltDialogItemResource, kControlCount> MakeItems() {
  std::array<ZeltDialogItemResource, kControlCount> items{};
  int cell = 0;
  for (size_t i = 0; i < kControlCount; ++i) {
    const ControlRow& row = kControlRows[i];
    if (i == 0 || kControlRows[i - 1].dialog != row.dialog) cell = 0;
    // A radio group's first button starts its group.
    const bool firstOfGroup = i == 0 || kControlRows[i - 1].dialog != row.dialog ||
                              kControlRows[i - 1].kind != 41 || kControlRows[i - 1].keyword != row.keyword;
    const KindClass k = ClassOf(row.kind, firstOfGroup);
    const auto x = static_cast<SHORT>(kMargin + (cell % kColumns) * kColumnStep);
    const auto y = static_cast<SHORT>(kMargin + (cell / kColumns) * kRowStep);
    const bool dropDown = row.kind == 43 || row.kind == 48;
    // The folder list of the file-dialog templates keeps its folder names
    // as strings, as the common dialog fills it; so do the two font lists.
    const bool strings = row.kind == 47 && (row.id == 1121 || row.id == 2384 || row.id == 2385);
    DWORD style = strings ? k.style | LBS_HASSTRINGS : k.style;
    const WCHAR* className = k.className;
    // The tray list of the device configuration page is a report view whose
    // rows the page draws.
    if (row.dialog == 1011 && row.id == 2166) {
      className = u"SysListView32";
      style = kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED;
    }
    items[i] = {row.id, style, 0, x, y, kCellWidth, dropDown ? kDropHeight : kCellHeight, 0, className,
                k.text ? row.name : u""};
    ++cell;
  }
  return items;
}
constinit const std::array<ZeltDialogItemResource, kControlCount> kItems = MakeItems();

constexpr std::array<ZeltDialogResource, kDialogCount> MakeDialogs() {
  std::array<ZeltDialogResource, kDialogCount> dialogs{};
  size_t first = 0;
  for (size_t d = 0; d < kDialogCount; ++d) {
    const DialogRow& row = kDialogRows[d];
    const int rows = (row.controls + kColumns - 1) / kColumns;
    dialogs[d] = {row.id,
                  kPopup,
                  0,
                  0,
                  0,
                  static_cast<SHORT>(2 * kMargin + kColumns * kColumnStep),
                  static_cast<SHORT>(2 * kMargin + (rows > 0 ? rows : 1) * kRowStep),
                  8,
                  static_cast<WORD>(row.controls),
                  row.caption,
                  u"MS Shell Dlg",
                  kItems.data() + first};
    first += static_cast<size_t>(row.controls);
  }
  return dialogs;
}
constinit const std::array<ZeltDialogResource, kDialogCount> kDialogs = MakeDialogs();

}  // namespace

const ZeltDialogResource* ZeltUiDialogs(DWORD* count) {
  *count = static_cast<DWORD>(kDialogs.size());
  return kDialogs.data();
}

namespace {

// Menu 20001: the right-click menu of the main page's preset list. Its
// popup's first item stands for the manager button 2002, the second for
// the edit button 2003, so that each is greyed with its button.
constexpr ZeltMenuItemResource kPresetListItems[] = {
    {20003, 0, u"Preset manager...", 0, 0, nullptr},
    {20002, 0, u"Edit preset...", 0, 0, nullptr},
};
constexpr ZeltMenuItemResource kPresetListBar[] = {
    {0, 0, u"Preset", static_cast<UINT>(std::size(kPresetListItems)), 0, kPresetListItems},
};
constexpr ZeltMenuResource kMenus[] = {
    {20001, static_cast<UINT>(std::size(kPresetListBar)), kPresetListBar},
};

}  // namespace

const ZeltMenuResource* ZeltUiMenus(DWORD* count) {
  *count = static_cast<DWORD>(std::size(kMenus));
  return kMenus;
}
