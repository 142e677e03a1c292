// Dialog templates of the user-interface resource modules, one per row of
// the driver's dialog table and one control per control row, in the rows'
// order (which is the tab order). The class and style of a control follow
// from its kind; its caption comes from the caption table of the module's
// language (captions.def) and its place from the layout helper of
// dialog_layout.cpp, which lays every dialog out from its rows and the
// placement rows of the layout tables (layout_*.def).
#include "dialogs.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dialog_layout.h"
#include "resource_language.h"
#include "platform/user.h"
#include "platform/user_controls.h"

namespace {

constexpr layout::DialogRow kDialogRows[] = {
#define ZELT_DIALOG(id, name, keyword, flags, help, controls) {id, flags, controls, #name},
#include "settings/model/dialog_rows.def"
#undef ZELT_DIALOG
};

constexpr layout::ControlRow kControlRows[] = {
#define ZELT_CONTROL(dialog, name, keyword, id, kind, help, tip, refusal, linked, command, flags) \
  {dialog, keyword, id, kind, linked, #name},
#include "settings/model/control_rows.def"
#undef ZELT_CONTROL
};

// The constant rows name the value each radio button stands for.
constexpr layout::ValueRow kValueRows[] = {
#define CONSTANT_ROW(item, keyword, code, selectable, name, stored) {keyword, code, name},
#include "settings/model/constants_primary.def"
#include "settings/model/constants_secondary.def"
#undef CONSTANT_ROW
};

constexpr layout::Caption kCaptions[] = {
#define ZELT_CAPTION(key, en, de, ja) {#key, ZELT_PICK(en, de, ja)},
#include "captions.def"
#undef ZELT_CAPTION
};

constexpr layout::Title kTitles[] = {
#define ZELT_TITLE(dialog, en, de, ja) {dialog, ZELT_PICK(en, de, ja)},
#include "titles.def"
#undef ZELT_TITLE
};

constexpr layout::Placement kPlacements[] = {
#define ZELT_PLACE(dialog, control, x, y, cx, cy) {dialog, control, x, y, cx, cy},
#include "layout_document.def"
#include "layout_device.def"
#undef ZELT_PLACE
};

constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = kChild | WS_TABSTOP;

struct KindClass {
  const WCHAR* className;
  DWORD style;
  bool text;  // the control shows a caption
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
    // The preset lists: one preset a column, the columns beyond the list's
    // width reached by the scroll bar under them.
    case 50:
      return {u"LISTBOX",
              kTab | WS_BORDER | WS_HSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_MULTICOLUMN, false};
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

// An edit that takes a password, a network key or an account (user) code
// masks what is typed.
bool TakesSecret(const layout::ControlRow& row) {
  if (row.kind != 61) return false;
  const std::string_view name = row.name;
  // The version dialog only shows the user code the driver keeps.
  if (row.dialog == 1025) return false;
  return name.find("_PASSWORD") != std::string_view::npos || name.find("NETWORK_KEY") != std::string_view::npos ||
         name.find("_USERCODE") != std::string_view::npos;
}

struct Templates {
  layout::Layout laid;
  std::vector<ZeltDialogItemResource> items;
  std::vector<ZeltDialogResource> dialogs;
};

Templates MakeTemplates() {
  const layout::Tables tables{kDialogRows, std::size(kDialogRows), kControlRows, std::size(kControlRows),
                              kValueRows,  std::size(kValueRows),  kCaptions,    std::size(kCaptions),
                              kTitles,     std::size(kTitles),     kPlacements,  std::size(kPlacements)};
  Templates t;
  t.laid = layout::LayOut(tables);
  const layout::Layout& laid = t.laid;
  t.items.resize(std::size(kControlRows));
  for (size_t i = 0; i < std::size(kControlRows); ++i) {
    const layout::ControlRow& row = kControlRows[i];
    // A radio group's first button starts its group.
    const bool firstOfGroup = i == 0 || kControlRows[i - 1].dialog != row.dialog || kControlRows[i - 1].kind != 41 ||
                              kControlRows[i - 1].keyword != row.keyword;
    const KindClass k = ClassOf(row.kind, firstOfGroup);
    // The folder list of the file-dialog templates keeps its folder names
    // as strings, as the common dialog fills it; so do the two font lists.
    // The landscape forms of the page-layout, two-sided, staple and punch
    // lists draw each row as its own text, which the driver leaves empty:
    // they keep strings too, else a row's text would read back as its item
    // data (the option value) and show as a stray character.
    const bool strings = row.kind == 47 && (row.id == 1121 || row.id == 2384 || row.id == 2385 ||
                                            std::string_view(row.name).ends_with("_TYPE_LAND"));
    DWORD style = strings ? k.style | LBS_HASSTRINGS : k.style;
    if (TakesSecret(row)) style |= ES_PASSWORD;
    // A settings summary is read, line by line, never typed into.
    if (row.kind == 61 && layout::IsSummaryBox(row.dialog, row.id)) {
      style = kTab | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
    }
    const WCHAR* className = k.className;
    // The tray list of the device configuration page is a report view whose
    // rows the page draws.
    if (row.dialog == 1011 && row.id == 2166) {
      className = u"SysListView32";
      style = kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED;
    }
    const layout::Box& box = laid.boxes[i];
    // A border is an etched line between the parts of a page, across or
    // down as its rectangle runs; its caption only names it.
    if (row.kind == 1 && (std::string_view(row.name).find("_STATIC_BORDER") != std::string_view::npos ||
                           std::string_view(row.name).ends_with("_STATIC_SEPARATE_LINE"))) {
      style = kChild | (box.cy > box.cx ? SS_ETCHEDVERT : SS_ETCHEDHORZ);
    }
    // The lock status box has no settings to list: it shows its own text.
    const bool text = k.text || (row.dialog == 4032 && row.id == 3164);
    t.items[i] = {row.id, style, 0, box.x, box.y, box.cx, box.cy, 0, className, text ? laid.captions[i] : u""};
  }
  t.dialogs.resize(std::size(kDialogRows));
  size_t first = 0;
  for (size_t d = 0; d < std::size(kDialogRows); ++d) {
    const layout::DialogRow& row = kDialogRows[d];
    t.dialogs[d] = {row.id,
                    kPopup,
                    0,
                    0,
                    0,
                    laid.sizes[d].cx,
                    laid.sizes[d].cy,
                    8,
                    static_cast<WORD>(row.controls),
                    laid.titles[d],
                    u"MS Shell Dlg",
                    t.items.data() + first};
    first += static_cast<size_t>(row.controls);
  }
  return t;
}

}  // namespace

const ZeltDialogResource* ZeltUiDialogs(DWORD* count) {
  static const Templates templates = MakeTemplates();
  *count = static_cast<DWORD>(templates.dialogs.size());
  return templates.dialogs.data();
}

namespace {

// Menu 20001: the right-click menu of the main page's preset list. Its
// popup's first item stands for the manager button 2002, the second for
// the edit button 2003, so that each is greyed with its button.
constexpr ZeltMenuItemResource kPresetListItems[] = {
    {20003, 0, ZELT_PICK(u"Preset manager...", u"Voreinstellungen verwalten...", u"お気に入りの管理..."), 0, 0,
     nullptr},
    {20002, 0, ZELT_PICK(u"Edit preset...", u"Voreinstellung bearbeiten...", u"お気に入りの編集..."), 0, 0, nullptr},
};
constexpr ZeltMenuItemResource kPresetListBar[] = {
    {0, 0, ZELT_PICK(u"Preset", u"Voreinstellung", u"お気に入り"), static_cast<UINT>(std::size(kPresetListItems)), 0,
     kPresetListItems},
};
constexpr ZeltMenuResource kMenus[] = {
    {20001, static_cast<UINT>(std::size(kPresetListBar)), kPresetListBar},
};

}  // namespace

const ZeltMenuResource* ZeltUiMenus(DWORD* count) {
  *count = static_cast<DWORD>(std::size(kMenus));
  return kMenus;
}
