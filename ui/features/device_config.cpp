// The device configuration row of the feature-module table: page 1011.
#include "ui/features/device_config.h"

#include "platform/commctrl.h"
#include "platform/display.h"
#include "platform/text.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/condition_eval.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/preview.h"
#include "ui/features/module_table.h"
#include "ui/features/owner_draw.h"
#include "ui/services/static_tables.h"

namespace {

constexpr uint16_t kPageDeviceConfig = 1011;
constexpr uint16_t kListOptions = 2164;
constexpr uint16_t kViewTrays = 2166;
constexpr uint16_t kComboPaper = 2168;
constexpr uint16_t kComboMedia = 2170;
constexpr uint16_t kRadioPortrait = 2173;
constexpr uint16_t kRadioLandscape = 2175;
constexpr uint16_t kButtonDefault = 2176;
constexpr uint16_t kCheckTrayLock = 2551;

// Option icons: not installed, not installed greyed, installed, installed greyed.
constexpr uint16_t kIconAbsent = 7001;
constexpr uint16_t kIconInstalled = 7003;
// Added to either base icon, so the greyed form of an icon must stay the id right after it.
constexpr uint16_t kIconGreyStep = 1;  // 7001 -> 7002, 7003 -> 7004
// Orientation icons of the tray rows.
constexpr uint16_t kIconTrayPortrait = 6193;
constexpr uint16_t kIconTrayLandscape = 6194;
// Column titles: tray, paper size, orientation, media.
constexpr uint32_t kColumnTitleFirst = 6001;
// Title ids run on from the first, so column i loads string 6001 + i. The order must stay that of
// the switch in DrawTray: 0 tray, 1 paper, 2 orientation, 3 media.
constexpr int kColumns = 4;
// Option ids without a row that need the remote output unit.
constexpr uint32_t kRemoteOptionFirst = 285;
// Both ends belong to the range: 285 and 288 are tested like 286 and 287.
constexpr uint32_t kRemoteOptionLast = 288;
// The value the view's item takes before its rows are built.
constexpr uint64_t kFirstTrayCode = 2;
// The kind's command action after a click on the option list.
constexpr WPARAM kOptionCommand = 0x10000;
// Tray items exist for tray indexes 0 to 31.
constexpr int kTrayItems = 32;

// Serves as the capacity of the shared inst->state->textBuffer as well as of the local arrays.
constexpr uint32_t kTextChars = kInstTextChars;

// Either of the state bits 0x4 and 0x8 is enough: states 4, 8 and 12 give true, 3 gives false.
bool Disabled(const ControlDescriptor* control) { return (control->state & 0xCu) != 0; }

ControlDescriptor* PageControl(SettingsInstance* inst, DialogDescriptor* page, uint16_t id) {
  return DialogFindControlById(inst, page, id);
}

// PSM_CHANGED goes to the property sheet, which is the parent of the page window, and names the
// page in wParam so that the sheet can enable Apply.
void SendChanged(DialogDescriptor* page) {
  if (page == nullptr || page->hwnd == nullptr) return;
  SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
}

// This marks the control as dirty; the rows are drawn later from the items, so what they show is
// whatever the items hold by then.
void Repaint(ControlDescriptor* control) {
  if (control != nullptr && control->hwnd != nullptr) InvalidateRect(control->hwnd, nullptr, TRUE);
}

// A null list or a first item of 0 means the option has no lock. The first pair alone decides; the
// code is compared as a signed number, so a negative value in the table can match.
bool LockHolds(SettingsInstance* inst, const DeviceOptionRow* row) {
  return row->lockList != nullptr && row->lockList[0].item != 0 &&
         static_cast<int64_t>(ItemGetCodeById(inst, static_cast<uint16_t>(row->lockList[0].item))) ==
             row->lockList[0].value;
}

// The list ends at item 0, and a null list writes nothing. A negative value is stored
// sign-extended, -1 as all ones, which the signed comparisons elsewhere turn back into -1.
void WritePairs(SettingsInstance* inst, const DeviceOptionPair* pairs) {
  for (const DeviceOptionPair* p = pairs; p != nullptr && p->item != 0; ++p) {
    ItemSetCodeById(inst, static_cast<uint16_t>(p->item), static_cast<uint64_t>(static_cast<int64_t>(p->value)));
  }
}

// Writes the same one or two items that DeviceOptionInstalled compares. The row's installList is
// left to the caller: ClickOption writes it, ApplyDependentOptions does not.
void Install(SettingsInstance* inst, const DeviceOptionRow* row) {
  ItemSetCodeById(inst, row->item, static_cast<uint64_t>(static_cast<int64_t>(row->value)));
  if (row->item2 != 0) ItemSetCodeById(inst, row->item2, static_cast<uint64_t>(static_cast<int64_t>(row->value2)));
}

// A removed option's item takes the other of 0 and 1; an item that marks
// the option by another number (a memory type) is left to the remove list.
void Remove(SettingsInstance* inst, const DeviceOptionRow* row) {
  // Value 1 becomes 0 and value 0 becomes 1. Changing the first item is enough, as
  // DeviceOptionInstalled needs both items to match, so item2 keeps its code here.
  if (row->value == 0 || row->value == 1) ItemSetCodeById(inst, row->item, static_cast<uint64_t>(1 - row->value));
  WritePairs(inst, row->removeList);
}

// The tray item base + n, or 0 when the tray has no such item.
uint32_t TrayItem(SettingsInstance* inst, uint32_t base, int tray) {
  // The guard keeps the sum inside the block of 32 items. Without it the -1 that stands for no
  // tray would address the item just before the base.
  if (tray < 0 || tray >= kTrayItems) return 0;
  const uint32_t id = base + static_cast<uint32_t>(tray);
  return ItemFind(inst, id) != nullptr ? id : 0;
}

// A tray without the item reads as 0, which callers can't tell from a stored 0.
uint64_t TrayCode(SettingsInstance* inst, uint32_t base, int tray) {
  const uint32_t id = TrayItem(inst, base, tray);
  return id != 0 ? ItemGetCodeById(inst, id) : 0;
}

// A write for a tray without the item, or for tray -1, is dropped without notice, so callers need
// not check the result of SelectedTray first.
void SetTrayCode(SettingsInstance* inst, uint32_t base, int tray, uint64_t code) {
  if (const uint32_t id = TrayItem(inst, base, tray); id != 0) ItemSetCodeById(inst, id, code);
}

// The selected tray is taken from the view's value, not from the list view's own selection, so the
// value has to be set before anything that depends on the tray is read. The result is -1 when the
// page has no view or its value is no listed tray.
int SelectedTray(SettingsInstance* inst, DialogDescriptor* page) {
  ControlDescriptor* view = PageControl(inst, page, kViewTrays);
  return view != nullptr ? DeviceConfigTrayIndex(CtrlGetValue(inst, view)) : -1;
}

// The paper, media, orientation and lock controls show the tray's items.
void SetDependents(SettingsInstance* inst, DialogDescriptor* page, int tray) {
  // Without a tray the four controls keep what they showed before.
  if (tray < 0) return;
  if (ControlDescriptor* c = PageControl(inst, page, kComboPaper)) {
    CtrlSetValue(inst, c, TrayCode(inst, Item::zdmTray1Paper, tray));
  }
  if (ControlDescriptor* c = PageControl(inst, page, kComboMedia)) {
    CtrlSetValue(inst, c, TrayCode(inst, Item::zdmTray1Media, tray));
  }
  if (ControlDescriptor* c = PageControl(inst, page, kRadioPortrait)) {
    // The value of the radio pair is the control id of the chosen button: orientation 0 gives
    // 2173, any other code 2175. OrientationMessage turns it back into 0 or 1.
    CtrlSetValue(inst, c, TrayCode(inst, Item::zdmTrayOrient0, tray) != 0 ? kRadioLandscape : kRadioPortrait);
  }
  if (ControlDescriptor* c = PageControl(inst, page, kCheckTrayLock)) {
    CtrlSetValue(inst, c, TrayCode(inst, Item::zdmTrayLock0, tray));
  }
}

// ---- Option list 2164 ---------------------------------------------------------

int DrawOption(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, const DRAWITEMSTRUCT* item) {
  // A row whose data is 0 names no option, so there is no icon or text to look up.
  if (!RowNeedsDrawing(item) || item->itemData == 0) {
    RowDrawFocus(item);
    return 1;
  }
  const auto id = static_cast<uint32_t>(item->itemData);
  const uint16_t icon = DeviceOptionIcon(inst, control, id);
  // The colours follow from the icon, so text and picture can't disagree on whether the row is
  // greyed: 7002 and 7004 are the greyed ones.
  const bool greyed = icon == kIconAbsent + kIconGreyStep || icon == kIconInstalled + kIconGreyStep;
  HDC dc = item->hDC;
  // The device context belongs to the sender of the message, so the old colours are kept and put
  // back after the drawing.
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW));
  const COLORREF oldText = SetTextColor(dc, GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  WCHAR* text = inst->state->textBuffer;
  // The option id is also the id of the string that names it.
  ResLoadString(inst, id, text, static_cast<int>(kTextChars), 1);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // The text starts two text heights from the left edge to leave room for the icon: with a height
  // of 16 it begins 32 pixels in.
  RowDrawText(dc, item->rcItem.left + 2 * metrics.tmHeight, item->rcItem, text,
              static_cast<uint32_t>(StrLenW(text, kTextChars)));
  PreviewDrawPicture(inst, page, control, dc, &item->rcItem, item->rcItem.left, item->rcItem.top, icon, 1, 0);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  RowDrawFocus(item);
  return 1;
}

// Toggles the selected option through its items, lets the options that depend on it follow, and
// then rebuilds what shows them. The steps from the value reset on run even when the click changed
// nothing, for example on a locked row.
void ClickOption(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control) {
  HWND list = control->hwnd;
  // A list without a window gives LB_ERR, the same negative result as a list without a selection,
  // so both skip the lookup.
  const LRESULT selected = list != nullptr ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  const DeviceOptionRow* row = nullptr;
  if (selected >= 0) {
    const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
    if (data != LB_ERR) row = ModelDeviceOptionFind(static_cast<uint32_t>(data), 0);
  }
  if (row != nullptr && !Disabled(control) && !LockHolds(inst, row)) {
    if (DeviceOptionInstalled(inst, row)) {
      Remove(inst, row);
    } else {
      Install(inst, row);
      WritePairs(inst, row->installList);
    }
    // This must come after the toggle, since it tests which options are installed now. The row is
    // passed along so that an option just removed is not the first choice to be put back.
    const uint32_t flags = ApplyDependentOptions(inst, row);
    if (row->repaint != 0 || (flags & kDependentRepaintOptions) != 0) Repaint(control);
    if (row->rebuildTrays != 0 || (flags & kDependentRebuildTrays) != 0) {
      if (ControlDescriptor* view = PageControl(inst, page, kViewTrays); view != nullptr) {
        // InitTrays returns at once while the view still has rows, so they have to go before the
        // view is initialised again.
        if (view->hwnd != nullptr) SendMessageW(view->hwnd, LVM_DELETEALLITEMS, 0, 0);
        CtrlInit(inst, page, view);
      }
    }
  }
  CtrlSetValue(inst, control, 0);
  // The code 0x10000 has 1 in its high word, the notification LBN_SELCHANGE, and 0 in place of a
  // control id.
  CtrlDispatchCommand(inst, page, control, kOptionCommand, reinterpret_cast<LPARAM>(list));
  SendChanged(page);
  PageRefresh(inst, page, 0);
}

// ---- Tray list view 2166 ---------------------------------------------------------

void MakeColumns(SettingsInstance* inst, HWND view) {
  RECT client{};
  GetClientRect(view, &client);
  WCHAR title[kTextChars] = {};
  for (int i = 0; i < kColumns; ++i) {
    // Column i is deleted before it is inserted, so a second run replaces the four columns instead
    // of adding four more. On the first run there is nothing to delete and the message just fails.
    SendMessageW(view, LVM_DELETECOLUMN, static_cast<WPARAM>(i), 0);
    ResLoadString(inst, kColumnTitleFirst + static_cast<uint32_t>(i), title, static_cast<int>(kTextChars), 0);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title;
    // Each column takes a quarter of the client width, rounded down: 402 pixels give four columns
    // of 100.
    column.cx = (client.right - client.left) / kColumns;
    column.iSubItem = i;
    SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
}

// A tray whose option the rules hide still counts as present when the
// remap table names its code in a row whose other code is shown.
bool HiddenTrayPresent(SettingsInstance* inst, const uint8_t* node, uint16_t code) {
  // The first row that names the code on either side decides, and later rows are not read. The
  // caller has already found the code itself hidden, so the answer rests on the other code of the
  // pair.
  for (const OptionRemapEntry* r = ModelGetOptionRemapTable(); r != nullptr && r->code != 0; ++r) {
    if (r->code != code && r->replacement != code) continue;
    return !(CondIsOptionHidden(node, r->code, inst) && CondIsOptionHidden(node, r->replacement, inst));
  }
  return false;
}

// Fills the view with one row per visible tray, brings each tray's presence item in line, and ends
// by loading the dependent controls for the selected tray.
int InitTrays(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* view) {
  HWND window = view->hwnd;
  if (window == nullptr) return 1;
  // Rows already in place are kept, and nothing is built while a refresh is running. Whoever wants
  // a rebuild has to delete the rows first.
  if (SendMessageW(window, LVM_GETITEMCOUNT, 0, 0) > 0 || inst->state->refreshRunning != 0) return 1;
  MakeColumns(inst, window);
  // Every rebuild starts again from this tray rather than from the one selected before, and the
  // rows below are compared with the value read back.
  CtrlSetValue(inst, view, kFirstTrayCode);
  const uint8_t* node = view->node;
  if (view->item != nullptr && node != nullptr) {
    const uint64_t current = CtrlGetValue(inst, view);
    int selectedRow = -1;
    uint64_t firstShown = 0;
    int rows = 0;
    WCHAR* text = inst->state->textBuffer;
    for (const uint8_t* option = ImageRef(node).Ref(ImgFeature::kOptions).address(); option != nullptr;
         option = ModelNextOption(node, option)) {
      const uint8_t* optionNode = nullptr;
      const uint16_t code = CtrlOptionValue(node, option, &optionNode);
      // A value of 0 ends the walk, even if the table has further options.
      if (code == 0) break;
      const int tray = DeviceConfigTrayIndex(code);
      if (tray < 0) continue;  // no tray of the table: no row, no item
      bool present = true;
      // A hidden tray gets no row, but it can still count as present through the remap table.
      if (optionNode != nullptr && CondIsOptionHidden(node, code, inst) != 0) {
        present = HiddenTrayPresent(inst, node, code);
      } else {
        ResLoadString(inst, code, text, static_cast<int>(kTextChars), 0);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        item.iItem = rows;
        item.pszText = text;
        // The tray code travels with the row. Hidden trays leave no gap, so the row number says
        // nothing about the tray; DrawTray and TrayChanged go by this code.
        item.lParam = code;
        item.stateMask = LVIS_SELECTED;
        item.state = code == current ? LVIS_SELECTED : 0;
        const auto at = static_cast<int>(SendMessageW(window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (code == current) selectedRow = at;
        if (rows == 0) firstShown = code;
        ++rows;
      }
      const uint32_t field = TrayItem(inst, Item::zdmTrayField0, tray);
      // The item is written only when its zero or non-zero state is wrong. A present tray whose
      // item holds 2 keeps the 2, and an unchanged tray causes no write.
      if (field != 0 && (ItemGetCodeById(inst, field) != 0) != present) ItemSetCodeById(inst, field, present ? 1 : 0);
    }
    // Without a row of the current tray the first row shown is the one.
    if (selectedRow < 0 && rows > 0) {
      // The value is set before the row is selected. The selection makes the view send
      // LVN_ITEMCHANGED, and TrayChanged then finds the value equal and starts no page refresh in
      // the middle of the setup.
      CtrlSetValue(inst, view, firstShown);
      LVITEMW state{};
      state.stateMask = LVIS_SELECTED;
      state.state = LVIS_SELECTED;
      SendMessageW(window, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    }
  }
  SetDependents(inst, page, SelectedTray(inst, page));
  return 1;
}

// The string of the code the combo's item maps the tray item's code to.
// A value the tray item's table gives no option (a media the device
// reported that the trays' table does not name) has no string: its number
// is not a string id, and the cell stays blank.
void ComboText(SettingsInstance* inst, DialogDescriptor* page, uint16_t comboId, uint32_t base, int tray,
               WCHAR* text) {
  // Cleared before the early return, because DrawTray uses one buffer for both the paper and the
  // media cell and would otherwise repeat the paper name.
  text[0] = 0;
  const uint32_t id = TrayItem(inst, base, tray);
  if (id == 0 || ItemHasCode(inst, ItemFind(inst, id), ItemGetValue(inst, id)) == 0) return;
  ControlDescriptor* combo = PageControl(inst, page, comboId);
  const uint64_t code = TrayCode(inst, base, tray);
  // The result doubles as the string id. Without the combo or its item the tray's own code is used
  // unmapped.
  const uint64_t shown = combo != nullptr && combo->item != nullptr ? ItemMapToCode(inst, combo->item, code) : code;
  ResLoadString(inst, static_cast<uint32_t>(shown), text, static_cast<int>(kTextChars), 0);
}

int DrawTray(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* view, const DRAWITEMSTRUCT* item) {
  if (!RowNeedsDrawing(item)) {
    RowDrawFocus(item);
    return 1;
  }
  HDC dc = item->hDC;
  const RowColours colours = RowColoursBegin(dc, Disabled(view), (item->itemState & ODS_SELECTED) != 0);
  WCHAR* text = inst->state->textBuffer;
  // Emptied first so that a failed LVM_GETITEMW draws a blank cell, not text left in the shared
  // buffer by another row.
  text[0] = 0;
  LVITEMW row{};
  row.mask = LVIF_TEXT | LVIF_PARAM;
  row.iItem = static_cast<int>(item->itemID);
  row.pszText = text;
  row.cchTextMax = static_cast<int>(kTextChars);
  SendMessageW(item->hwndItem, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row));
  const int tray = DeviceConfigTrayIndex(static_cast<uint64_t>(row.lParam));
  WCHAR cell[kTextChars] = {};
  int x = item->rcItem.left;
  for (int column = 0; column < kColumns; ++column) {
    // Widths are asked for at every draw, so the cells stay under their headers after a column is
    // dragged.
    const auto width = static_cast<int>(SendMessageW(item->hwndItem, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    const RECT rect = {x, item->rcItem.top, x + width, item->rcItem.bottom};
    switch (column) {
      case 0: RowDrawText(dc, rect.left, rect, text, static_cast<uint32_t>(StrLenW(text, kTextChars))); break;
      case 1:
      case 3:
        ComboText(inst, page, column == 1 ? kComboPaper : kComboMedia,
                  column == 1 ? Item::zdmTray1Paper : Item::zdmTray1Media, tray, cell);
        RowDrawText(dc, rect.left, rect, cell, static_cast<uint32_t>(StrLenW(cell, kTextChars)));
        break;
      default: {
        // An empty string with ETO_OPAQUE just fills the cell with the current background colour,
        // which the icon is then drawn on.
        ExtTextOutW(dc, rect.left, rect.top, ETO_OPAQUE, &rect, u"", 0, nullptr);
        const bool landscape = ItemGetValue(inst, Item::zdmMachineTypeFeed) == 1;
        const uint32_t orient = TrayItem(inst, Item::zdmTrayOrient0, tray);
        const bool turned = orient != 0 && ItemGetValue(inst, orient) != 0;
        // The stored orientation is relative to the feed. With feed 1, orientation 1 shows the
        // landscape icon and 0 the portrait one; with any other feed it is reversed, so
        // orientation 0 shows landscape.
        const uint16_t icon = turned == landscape ? kIconTrayLandscape : kIconTrayPortrait;
        PreviewDrawPicture(inst, page, view, dc, &rect, rect.left, rect.top, icon, 1, 0);
        break;
      }
    }
    x += width;
  }
  RowColoursEnd(dc, colours);
  RowDrawFocus(item);
  return 1;
}

int TrayChanged(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* view, const NMLISTVIEW* change) {
  UcfRevalidateChapters(inst);
  // A change of selection is reported for the row that loses it and for the one that gains it; the
  // first test keeps the latter. The second drops a row that is already the current value, which
  // saves a refresh.
  if ((change->uNewState & LVIS_SELECTED) != 0 && static_cast<uint64_t>(change->lParam) != CtrlGetValue(inst, view)) {
    CtrlSetValue(inst, view, static_cast<uint64_t>(change->lParam));
    SetDependents(inst, page, SelectedTray(inst, page));
    PageRefresh(inst, page, 0);
  }
  return 1;
}

void RepaintTrays(SettingsInstance* inst, DialogDescriptor* page) { Repaint(PageControl(inst, page, kViewTrays)); }

// ---- The controls that edit the selected tray ----------------------------------------

int TrayComboCommand(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* combo, WPARAM wParam,
                     LPARAM lParam) {
  if (CtrlNotifyCode(wParam, lParam) != CBN_SELCHANGE) return 0;
  // The dispatch comes first because the code stored below is read from the combo's value. The
  // tray is the one selected in the view, so the same combo edits a different item for each tray.
  CtrlDispatchCommand(inst, page, combo, wParam, lParam);
  SetTrayCode(inst, combo->controlId == kComboPaper ? Item::zdmTray1Paper : Item::zdmTray1Media,
              SelectedTray(inst, page), CtrlGetValue(inst, combo));
  RepaintTrays(inst, page);
  return 1;
}

// Handles a click and also WM_PAINT, where it brings the tray's item in line with the radio value.
// A paint writes and repaints only on a difference, since doing so each time would cause needless
// drawing.
int OrientationMessage(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* radio, UINT message,
                       WPARAM wParam, LPARAM lParam) {
  const bool command = message == WM_COMMAND;
  if (command) CtrlDispatchCommand(inst, page, radio, wParam, lParam);
  const int tray = SelectedTray(inst, page);
  const uint64_t turned = CtrlGetValue(inst, radio) == kRadioPortrait ? 0 : 1;
  if (command || turned != TrayCode(inst, Item::zdmTrayOrient0, tray)) {
    SetTrayCode(inst, Item::zdmTrayOrient0, tray, turned);
    RepaintTrays(inst, page);
  }
  // Returning 0 leaves WM_PAINT to be handled further, so the button still gets painted.
  if (!command) return 0;
  SendChanged(page);
  PageRefresh(inst, page, 1);
  return 1;
}

int LockCommand(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* check, WPARAM wParam,
                LPARAM lParam) {
  CtrlDispatchCommand(inst, page, check, wParam, lParam);
  // The check box has one value for the whole page; it is copied here into the lock item of the
  // selected tray.
  SetTrayCode(inst, Item::zdmTrayLock0, SelectedTray(inst, page), CtrlGetValue(inst, check));
  RepaintTrays(inst, page);
  return 1;
}

int DefaultCommand(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* button, WPARAM wParam,
                   LPARAM lParam) {
  // The button's own command runs first, so that both lists are then redrawn from the items as it
  // left them.
  CtrlDispatchCommand(inst, page, button, wParam, lParam);
  SendChanged(page);
  Repaint(PageControl(inst, page, kListOptions));
  if (ControlDescriptor* view = PageControl(inst, page, kViewTrays); view != nullptr) {
    if (view->hwnd != nullptr) SendMessageW(view->hwnd, LVM_DELETEALLITEMS, 0, 0);
    CtrlInit(inst, page, view);
  }
  PageRefresh(inst, page, 1);
  return 1;
}

}  // namespace

int DevConfigHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                           UINT message, WPARAM wParam, LPARAM lParam, void*) {
  // 0 reports the message as not handled, which is also the answer for a missing page.
  if (page == nullptr || page->dialogId != kPageDeviceConfig) return 0;
  return DeviceConfigPageHandler(instance, page, control, message, wParam, lParam);
}

// The table ends at id 0, so 0 itself is never found. With a repeated id the first row wins, and a
// missing table gives null.
const DeviceOptionRow* ModelDeviceOptionFind(uint32_t id, int modelIndex) {
  for (const DeviceOptionRow* row = ModelDeviceOptionTable(modelIndex); row != nullptr && row->id != 0; ++row) {
    if (row->id == id) return row;
  }
  return nullptr;
}

// An option counts as greyed when the list is disabled or a lock holds. An installed, locked
// option gives 7003 + 1 = 7004. The list may be null, and then its state plays no part.
uint16_t DeviceOptionIcon(SettingsInstance* inst, const ControlDescriptor* list, uint32_t id) {
  const DeviceOptionRow* row = ModelDeviceOptionFind(id, 0);
  uint16_t icon = kIconAbsent;
  bool greyed = list != nullptr && Disabled(list);
  if (row != nullptr) {
    greyed = greyed || LockHolds(inst, row);
    if (DeviceOptionInstalled(inst, row)) icon = kIconInstalled;
  } else {
    // These ids have no row to carry a lock, so the remote output item decides: id 286 with that
    // item at 0 gives 7002, otherwise 7001 unless the list is disabled.
    greyed = greyed || (id >= kRemoteOptionFirst && id <= kRemoteOptionLast &&
                        ItemGetValue(inst, Item::zdmOutputOptionTypeRemote) == 0);
  }
  return greyed ? static_cast<uint16_t>(icon + kIconGreyStep) : icon;
}

int DeviceOptionInstalled(SettingsInstance* inst, const DeviceOptionRow* row) {
  if (row == nullptr) return 0;
  if (static_cast<int64_t>(ItemGetCodeById(inst, row->item)) != row->value) return 0;
  // An item2 of 0 means the option is marked by a single item, so there is no second comparison.
  if (row->item2 != 0 && static_cast<int64_t>(ItemGetCodeById(inst, row->item2)) != row->value2) return 0;
  return 1;
}

// For every installed option that needs one of several others and has none of them, installs one.
// The flags returned tell the caller which of the two lists to rebuild or repaint.
uint32_t ApplyDependentOptions(SettingsInstance* inst, const DeviceOptionRow* changed) {
  uint32_t flags = 0;
  for (const DeviceOptionRow* row = ModelDeviceOptionTable(0); row != nullptr && row->id != 0; ++row) {
    if (row->requiresList == nullptr || !DeviceOptionInstalled(inst, row)) continue;
    // {0, option id} pairs, ended by a pair whose id is 0.
    bool any = false;
    // One installed option from the list is enough. The ids are stored signed and cast to 16
    // unsigned bits, so an id above 32767 is still found: -25536 becomes 40000.
    for (const int16_t* p = row->requiresList; p[1] != 0 && !any; p += 2) {
      any = DeviceOptionInstalled(inst, ModelDeviceOptionFind(static_cast<uint16_t>(p[1]), 0)) != 0;
    }
    // The second test skips an empty list. It also makes the read of element 3 below valid, as a
    // first pair with an id is followed by at least the closing pair.
    if (any || row->requiresList[1] == 0) continue;
    const DeviceOptionRow* take = ModelDeviceOptionFind(static_cast<uint16_t>(row->requiresList[1]), 0);
    // The first option listed is taken unless it has no row or is the one just changed. If the
    // user removes A while an installed option needs A or B, B is installed; if A is the sole
    // choice, A comes back.
    if ((take == nullptr || take == changed) && row->requiresList[3] != 0) {
      take = ModelDeviceOptionFind(static_cast<uint16_t>(row->requiresList[3]), 0);
    }
    if (take == nullptr) continue;
    Install(inst, take);
    if (take->rebuildTrays != 0) flags |= kDependentRebuildTrays;
    if (take->repaint != 0) flags |= kDependentRepaintOptions;
  }
  return flags;
}

// Turns a tray code into the offset used with the tray item bases, 0 to 31. Codes that are not
// listed and trays past the last item give -1, which the tray helpers treat as no tray.
int DeviceConfigTrayIndex(uint64_t trayCode) {
  if (UcfChapterTrayListed(trayCode) == 0) return -1;
  const auto tray = static_cast<int>(UcfChapterTrayCode(trayCode));
  return tray < kTrayItems ? tray : -1;
}

int DeviceConfigPageHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                            WPARAM wParam, LPARAM lParam) {
  if (inst == nullptr || inst->state == nullptr || control == nullptr) return 0;
  // The low word of WM_COMMAND is the id of the sender, so a command from another control on the
  // page is turned down here.
  if (message == WM_COMMAND && LOWORD(wParam) != control->controlId) return 0;
  // lParam is tested before it is read as a notification header.
  if (message == WM_NOTIFY && (lParam == 0 || reinterpret_cast<const NMHDR*>(lParam)->idFrom != control->controlId)) {
    return 0;
  }
  switch (control->controlId) {
    case kListOptions:
      if (message == WM_DRAWITEM && lParam != 0) {
        return DrawOption(inst, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      }
      // The list box has already moved its selection on the button press, so at button up
      // ClickOption reads the row that was clicked. The 0 returned lets the list handle the
      // message as well.
      if (message == WM_LBUTTONUP || (message == WM_CHAR && wParam == u' ')) ClickOption(inst, page, control);
      return 0;
    case kViewTrays:
      if (message == WM_INITDIALOG) return InitTrays(inst, page, control);
      if (message == WM_DRAWITEM && lParam != 0) {
        return DrawTray(inst, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      }
      if (message == WM_NOTIFY) {
        // Every notification header starts with the same NMHDR, so the code can be read through
        // this pointer; the list view fields are used after the code has matched.
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        return change->hdr.code == LVN_ITEMCHANGED ? TrayChanged(inst, page, control, change) : 0;
      }
      return message == WM_COMMAND ? 1 : 0;
    case kComboPaper:
    case kComboMedia:
      return message == WM_COMMAND ? TrayComboCommand(inst, page, control, wParam, lParam) : 0;
    case kRadioPortrait:
    case kRadioLandscape:
      if (message == WM_COMMAND || message == WM_PAINT) {
        return OrientationMessage(inst, page, control, message, wParam, lParam);
      }
      return 0;
    case kCheckTrayLock: return message == WM_COMMAND ? LockCommand(inst, page, control, wParam, lParam) : 0;
    case kButtonDefault: return message == WM_COMMAND ? DefaultCommand(inst, page, control, wParam, lParam) : 0;
    default: return 0;
  }
}
