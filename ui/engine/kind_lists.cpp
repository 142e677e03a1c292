// Combo boxes and list boxes over the options of a PickOne feature. The
// rows carry the option values as item data; a value's display text and
// picture have the value as their resource id.
#include "ui/engine/kind_lists.h"

#include <cstdint>

#include "platform/commctrl.h"
#include "platform/display.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/condition_eval.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_draw.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/page_externals.h"
#include "ui/engine/page_messages.h"
#include "ui/engine/preview.h"
#include "ui/engine/rule_apply.h"
#include "ui/engine/tooltips.h"

namespace {

// Either of the two bits in a control's state makes it count as disabled.
constexpr uint16_t kDisabledBits = 0xC;
// Chooses between the two ways CtrlKindPictureListMessage paints a row: a picture over the whole
// row when the flag is set, a text row when it is clear.
constexpr uint32_t kPictureRowsFlag = 0x8000000u;
// The two item types for which SixteenBit makes combo boxes compare row data by the low 16 bits.
constexpr uint32_t kItemTypeI16 = 2;
constexpr uint32_t kItemTypeU16 = 5;
// Picture ids of the check box, picked in CtrlKindCheckListMessage from the checked and the greyed
// state of the row.
constexpr uint16_t kCheckOff = 7001;
constexpr uint16_t kCheckOffGrey = 7002;
constexpr uint16_t kCheckOn = 7003;
constexpr uint16_t kCheckOnGrey = 7004;

// The combo box and list box messages that do the same job, so that filling, searching and
// selecting are written once. Both tables below are filled by position, so a new field must go
// into the same place in both.
struct ListMessages {
  UINT reset, add, setData, getData, getSel, setSel, getText, count;
};
constexpr ListMessages kCombo{CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, CB_GETITEMDATA,
                              CB_GETCURSEL,    CB_SETCURSEL, CB_GETLBTEXT,   CB_GETCOUNT};
constexpr ListMessages kList{LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, LB_GETITEMDATA,
                             LB_GETCURSEL,    LB_SETCURSEL, LB_GETTEXT,     LB_GETCOUNT};

// The guard the message, command and init handlers run before they touch the setting or the
// window. It does not look at the page or at control->node, so code that uses those has to test
// them itself.
bool Usable(const SettingsInstance* instance, const ControlDescriptor* control) {
  return instance != nullptr && instance->state != nullptr && control != nullptr && control->item != nullptr &&
         control->hwnd != nullptr;
}

// Reads the state kept in the descriptor, not the window's enabled style; the check list tests
// both before it toggles.
bool ControlDisabled(const ControlDescriptor* control) { return (control->state & kDisabledBits) != 0; }

// The result can be null for a control without this kind of extra data, and the callers test for
// that before they read a field.
const ExtraChoice* ChoiceExtra(const ControlDescriptor* control) {
  return reinterpret_cast<const ExtraChoice*>(CtrlGetExtra(control, kExtraChoice));
}

// A control without a feature node has no rules to ask, so none of its options counts as disabled.
// The value is cut to 16 bits, the width of an option value.
bool OptionDisabled(SettingsInstance* instance, const ControlDescriptor* control, uint64_t value) {
  return control->node != nullptr &&
         CondIsOptionDisabled(control->node, static_cast<uint16_t>(value), instance) != 0;
}

// The first row whose item data matches the value (16 bits only when asked).
int FindRow(HWND window, const ListMessages& m, uint64_t value, bool low16) {
  // A failed count comes back as -1; the loop then does not run and the result is "no row".
  const auto count = static_cast<int>(SendMessageW(window, m.count, 0, 0));
  for (int i = 0; i < count; ++i) {
    const auto data = static_cast<uint64_t>(SendMessageW(window, m.getData, static_cast<WPARAM>(i), 0));
    // Row data 0xFFFF and a setting read back as 0xFFFFFFFF match in the 16-bit comparison (0xFFFF
    // on both sides) but not in the 32-bit one. Bits above 32 are ignored in either case.
    if (low16 ? (data & 0xFFFF) == (value & 0xFFFF) : (data & 0xFFFFFFFFu) == (value & 0xFFFFFFFFu)) return i;
  }
  return -1;
}

// Says whether a combo box has to ignore the upper bits of its setting, because a signed 16-bit
// value reads back sign-extended while the row holds the plain 16-bit option value.
bool SixteenBit(const ControlDescriptor* control) {
  const uint32_t type = ItemType(control->item);
  return type == kItemTypeI16 || type == kItemTypeU16;
}

// Selects the row of the value when it is not selected already; clears the
// selection when no row matches and clear is set.
void SelectValue(SettingsInstance* instance, ControlDescriptor* control, const ListMessages& m, bool low16,
                 bool clear) {
  // The value is taken from the item itself, so this can run after an init or an update without
  // knowing what changed it.
  const uint64_t value = ItemGetCode(instance, control->item);
  const int row = FindRow(control->hwnd, m, value, low16);
  const auto current = static_cast<int>(SendMessageW(control->hwnd, m.getSel, 0, 0));
  if (row >= 0) {
    // Setting the selection from code sends no selection-change notification, so this does not
    // come back as a user's choice.
    if (row != current) SendMessageW(control->hwnd, m.setSel, static_cast<WPARAM>(row), 0);
  } else if (clear) {
    // Row -1 is how both window classes are told to have no selection.
    SendMessageW(control->hwnd, m.setSel, static_cast<WPARAM>(-1), 0);
  }
}

// A disabled option chosen in a control that refuses them with its own
// message: the message is shown and the old row selected again.
bool RefuseDisabled(SettingsInstance* instance, ControlDescriptor* control, const ListMessages& m, uint64_t chosen,
                    uint64_t old, bool low16) {
  // Needs the refuse flag, a message string and an option the rules disable. If one is missing the
  // answer is false and the caller goes on to write the value. Nothing has been stored at this
  // point, so undoing the choice means no more than moving the selection back.
  const ExtraChoice* extra = ChoiceExtra(control);
  if (extra == nullptr || extra->refuse == 0 || control->refusalStringId == 0) return false;
  if (!OptionDisabled(instance, control, chosen)) return false;
  // The instance's text buffer is shared by the functions here that load or fetch a text, so its
  // content lasts only until the next such use.
  WCHAR* text = instance->state->textBuffer;
  ResLoadString(instance, control->refusalStringId, text, kInstTextChars, 0);
  MessageBoxW(control->hwnd, text, u"Information", MB_ICONINFORMATION);
  // The window has already moved to the refused row, so the old value's row is looked up and
  // selected again. If the old value has no row, -1 leaves the control without a selection.
  const int row = FindRow(control->hwnd, m, old, low16);
  SendMessageW(control->hwnd, m.setSel, static_cast<WPARAM>(row), 0);
  return true;
}

// The disabled state is tested first, so a selected row of a disabled control gets the button face
// and not the highlight.
COLORREF RowBackground(const ControlDescriptor* control, const DRAWITEMSTRUCT& item) {
  if (ControlDisabled(control)) return GetSysColor(COLOR_BTNFACE);
  if ((item.itemState & ODS_SELECTED) != 0) return GetSysColor(COLOR_HIGHLIGHT);
  return GetSysColor(COLOR_WINDOW);
}

// An action that reports a focus change alone leaves the row as it is; FocusRect then deals with
// the frame.
bool PaintsRow(const DRAWITEMSTRUCT& item) { return (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0; }

// DrawFocusRect works by XOR, so a second call over an unchanged row removes the frame. On a focus
// action it therefore toggles the frame, and after a repaint it draws one when the row has the
// focus. It has to run after the row is painted, or the opaque text output would cover it.
void FocusRect(const DRAWITEMSTRUCT& item) {
  if ((item.itemAction & ODA_FOCUS) != 0 || (item.itemState & ODS_FOCUS) != 0) DrawFocusRect(item.hDC, &item.rcItem);
}

// The text of a row over its background, from x on, centred vertically.
void RowText(const DRAWITEMSTRUCT& item, const WCHAR* text, int x, COLORREF colour, COLORREF background) {
  int length = 0;
  while (text[length] != 0) ++length;
  SIZE size{};
  DlgTextExtent(item.hDC, text, &size);
  // With a row from 0 to 16 and a text 12 high, y is 0 + (16 - 12) / 2 = 2. A text taller than the
  // row starts above it and is clipped.
  const int y = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - size.cy) / 2;
  SetTextColor(item.hDC, colour);
  SetBkColor(item.hDC, background);
  // ETO_OPAQUE fills the whole row rectangle, including the part left of x, so this call also
  // paints the background. A picture must be drawn after it.
  ExtTextOutW(item.hDC, x, y, ETO_CLIPPED | ETO_OPAQUE, &item.rcItem, text, static_cast<UINT>(length), nullptr);
}

// A picture in the square at the row's left, drawn into the item's DC.
void RowPicture(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                const DRAWITEMSTRUCT& item, uint16_t picture) {
  // The row height is also the width of the picture's place: a row 16 high gives a 16 by 16
  // square, and DrawTextRow starts the text at 16.
  const int side = item.rcItem.bottom - item.rcItem.top;
  const RECT square{item.rcItem.left, item.rcItem.top, item.rcItem.left + side, item.rcItem.bottom};
  // The picture call takes no device context as an argument; it is passed through paintDc, which
  // is put back afterwards for whoever was painting with it.
  HDC saved = instance->state->paintDc;
  instance->state->paintDc = item.hDC;
  PreviewDrawPlacedPicture(instance, page, control, nullptr, &square, picture, 1, 0);
  instance->state->paintDc = saved;
}

// A text row of kinds 48 and 47: greyed with the mark picture for a refused
// disabled option, else in the state's colour, with a picture of its own
// when the table lists one (and pictures is set).
void DrawTextRow(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                 const DRAWITEMSTRUCT& item, const WCHAR* text, bool pictures) {
  const COLORREF background = RowBackground(control, item);
  const int side = item.rcItem.bottom - item.rcItem.top;
  const ExtraChoice* extra = ChoiceExtra(control);
  const auto value = static_cast<uint16_t>(item.itemData);
  // This case comes before the colour choice below, so a disabled option keeps its grey text and
  // mark even while the row is selected; the background still follows the selection.
  if (extra != nullptr && extra->refuse != 0 && extra->markPicture != 0 && OptionDisabled(instance, control, value)) {
    RowText(item, text, item.rcItem.left + side, GetSysColor(COLOR_GRAYTEXT), background);
    RowPicture(instance, page, control, item, extra->markPicture);
    return;
  }
  COLORREF colour = GetSysColor(COLOR_MENUTEXT);
  // A disabled control wins over a selected row, in the same order as in RowBackground, so that
  // text and background colours stay matched.
  if (ControlDisabled(control)) {
    colour = GetSysColor(COLOR_GRAYTEXT);
  } else if ((item.itemState & ODS_SELECTED) != 0) {
    colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  // 0 stands for no picture, and the text then starts at the row's left edge instead of one square
  // further in.
  const uint16_t picture = pictures ? CtrlChoiceBitmap(control, value) : 0;
  RowText(item, text, item.rcItem.left + (picture != 0 ? side : 0), colour, background);
  if (picture != 0) RowPicture(instance, page, control, item, picture);
}

// PSM_CHANGED tells the property sheet, the parent of the page window, that this page has unsaved
// changes. A page without a window has nobody to tell.
void SendChanged(DialogDescriptor* page) {
  if (page->hwnd != nullptr) SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
}

// The item of the check list's row: the list ends at its 0, and rows past
// it are bound to nothing.
uint16_t CheckRowItem(const ControlDescriptor* control, int row) {
  // The extra data is read here as a plain array of 16-bit item ids ended by 0. The loop looks at
  // each entry up to the row, so with {349, 350, 0, 351} row 1 gives 350, while rows 2 and 3 both
  // stop at the 0 and give 0. Returning items[row] directly would read past the end of a shorter
  // list.
  const auto* items = reinterpret_cast<const uint16_t*>(control->extra);
  if (items == nullptr || row < 0) return 0;
  for (int i = 0; i <= row; ++i) {
    if (items[i] == 0) return 0;
  }
  return items[row];
}

}  // namespace

void ListFillOptions(SettingsInstance* instance, ControlDescriptor* control, bool combo, bool empty, int limit) {
  const ListMessages& m = combo ? kCombo : kList;
  // Emptying comes before the node test, so a control without a feature ends up with no rows
  // instead of keeping its old ones.
  SendMessageW(control->hwnd, m.reset, 0, 0);
  if (control->node == nullptr) return;
  int rows = 0;
  for (ImageRef option = ImageRef(control->node).Ref(ImgFeature::kOptions); option;
       option = option.Ref(ImgOption::kNext)) {
    // A negative limit means no limit. Hidden options are skipped without being counted, so the
    // limit applies to the rows actually added.
    if (limit >= 0 && rows >= limit) break;
    const uint16_t value = CtrlOptionValue(control->node, option.address(), nullptr);
    if (value == 0) break;
    if (CondIsOptionHidden(control->node, value, instance) != 0) continue;
    WCHAR* text = instance->state->textBuffer;
    // Cleared first so that a load that writes nothing leaves an empty text, not the text of the
    // previous option.
    text[0] = 0;
    // Decorated: a custom paper size row shows its user's name and size,
    // a tray row the tray's reported name.
    if (!empty) ResLoadString(instance, value, text, kInstTextChars, 1);
    const LRESULT row = SendMessageW(control->hwnd, m.add, 0, reinterpret_cast<LPARAM>(empty ? u"" : text));
    if (row < 0) continue;
    // The row index comes from the add message, since a sorted control may insert the text
    // elsewhere than at the end. The value stored here is what selecting, choosing and drawing
    // later identify the row by.
    SendMessageW(control->hwnd, m.setData, static_cast<WPARAM>(row), static_cast<LPARAM>(value));
    ++rows;
  }
}

// ---- Combo boxes (43, 48) ----------------------------------------------------

int CtrlKindComboInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  // The rows must exist before the selection, because the bound value is found by searching their
  // item data.
  if (!Usable(instance, control)) return 0;
  ListFillOptions(instance, control, true, false, -1);
  CtrlKindComboSelectValue(instance, page, control);
  return 0;
}

void CtrlKindComboSelectValue(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (!Usable(instance, control)) return;
  // With clear set, a value whose option is hidden leaves the combo box without a selection.
  SelectValue(instance, control, kCombo, SixteenBit(control), true);
}

void CtrlKindChoiceUpdate(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (!Usable(instance, control)) return;
  // Without a write since the bits were last cleared the selection stays put. Even after a write,
  // a value that has no row leaves the old row selected, because clear is not set.
  if ((control->item->stateBits & kItemStateWriteMask) == 0) return;
  SelectValue(instance, control, kCombo, SixteenBit(control), false);
}

int CtrlKindComboCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         WPARAM wParam, LPARAM lParam) {
  if (!Usable(instance, control) || page == nullptr) return 0;
  switch (CtrlNotifyCode(wParam, lParam)) {
    case CBN_SELCHANGE: {
      // A selection change on a page that is not the current one is dropped before anything is
      // read or written.
      if (page->dialogId != instance->currentDialogId) return 0;
      const LRESULT row = SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0);
      if (row < 0) return 0;
      // Read before any write: the old value is needed to restore the row after a refusal, to
      // recognise a repeated choice and to tell afterwards whether the value really changed.
      const uint64_t old = CtrlGetValue(instance, control);
      const auto chosen = static_cast<uint64_t>(SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
      const bool low16 = SixteenBit(control);
      if (RefuseDisabled(instance, control, kCombo, chosen, old, low16)) return 1;
      // Choosing the same option again writes nothing but still runs the rules. The list box
      // handler returns without doing so.
      if (chosen == old) {
        CtrlApplyValue(instance, page, control, 0, 0);
        return 1;
      }
      CtrlSetValueAndApply(instance, page, control, chosen);
      // The value is read again because applying the rules can end with the old value still in
      // place, for instance when a conflict prompt is cancelled. The event goes out only for a
      // real change; its data is a local array that lives as long as the call.
      if (CtrlGetValue(instance, control) != old) {
        uint64_t data[1] = {reinterpret_cast<uint64_t>(control)};
        UcfSendEvent(instance, kUcfEventComboReadBack, data);
      }
      return 1;
    }
    case CBN_DROPDOWN: {
      const LRESULT row = SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0);
      // Rows 1 to 3 are the second to fourth. The message is posted, not sent, so the choices are
      // rebuilt after this notification has returned and not in the middle of it.
      if (row >= 1 && row <= 3) PostMessageW(control->hwnd, kMsgReinitChoices, 0, 0);
      return 0;
    }
    default:
      return 0;
  }
}

LRESULT CtrlKindComboMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                             UINT msg, WPARAM, LPARAM lParam) {
  if (!Usable(instance, control) || page == nullptr || msg != WM_DRAWITEM) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  // A draw request for another control's window is answered with 0 and nothing is drawn.
  if (item == nullptr || item->hwndItem != control->hwnd) return 0;
  const COLORREF oldText = GetTextColor(item->hDC);
  const COLORREF oldBack = GetBkColor(item->hDC);
  // An empty combo box reports item -1; it has no text to fetch, so just the focus frame is
  // handled.
  if (PaintsRow(*item) && static_cast<int>(item->itemID) >= 0) {
    // The tip is shown for the highlighted row while the list is open, not for the closed combo
    // box, which also draws its item as selected.
    if ((item->itemState & ODS_SELECTED) != 0 && SendMessageW(control->hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0 &&
        page->hwnd != nullptr) {
      RECT combo{};
      GetWindowRect(control->hwnd, &combo);
      // Turns both corners of the rectangle from screen into page coordinates. The tip then goes
      // to the right edge of the combo box, at its bottom plus the row's offset within the list:
      // 32 further down for the third row of height 16.
      MapWindowPoints(nullptr, page->hwnd, reinterpret_cast<POINT*>(&combo), 2);
      CtrlShowTip(instance, control, page->hwnd, combo.right, combo.bottom + item->rcItem.top,
                  static_cast<int>(item->itemID));
    }
    WCHAR* text = instance->state->textBuffer;
    text[0] = 0;
    SendMessageW(control->hwnd, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    DrawTextRow(instance, page, control, *item, text, true);
  }
  // The device context belongs to the sender of the message, so its colours are put back as they
  // were.
  SetTextColor(item->hDC, oldText);
  SetBkColor(item->hDC, oldBack);
  FocusRect(*item);
  return 1;
}

// ---- List boxes (42, 47, 49) ----------------------------------------------------

int CtrlKindListInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  if (!Usable(instance, control)) return 0;
  ListFillOptions(instance, control, false, false, -1);
  CtrlKindListSelectValue(instance, page, control);
  return 0;
}

// The rows get empty texts but still carry their option values, which is all that selecting and
// picture drawing need.
int CtrlKindPictureListInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  if (!Usable(instance, control)) return 0;
  ListFillOptions(instance, control, false, true, -1);
  CtrlKindListSelectValue(instance, page, control);
  return 0;
}

void CtrlKindListSelectValue(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (!Usable(instance, control)) return;
  // Unlike the combo boxes, a list box compares 32 bits for any item type, so a sign-extended
  // 16-bit value does not match a row holding 0xFFFF.
  SelectValue(instance, control, kList, false, true);
}

int CtrlKindListCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                        WPARAM wParam, LPARAM lParam) {
  if (!Usable(instance, control) || page == nullptr) return 0;
  if (CtrlNotifyCode(wParam, lParam) != LBN_SELCHANGE) return 0;
  const LRESULT row = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
  if (row < 0) return 0;
  const uint64_t old = CtrlGetValue(instance, control);
  const auto chosen = static_cast<uint64_t>(SendMessageW(control->hwnd, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  // Tested before the refusal, so a click on the current row shows no message even if its option
  // is disabled, and no rules run.
  if (chosen == old) return 0;
  if (RefuseDisabled(instance, control, kList, chosen, old, false)) return 1;
  CtrlSetValueAndApply(instance, page, control, chosen);
  return 1;
}

LRESULT CtrlKindPictureListMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                                   UINT msg, WPARAM, LPARAM lParam) {
  if (!Usable(instance, control) || page == nullptr) return 0;
  InstanceState& st = *instance->state;
  if (msg == WM_CTLCOLORLISTBOX) {
    if (reinterpret_cast<HWND>(lParam) != control->hwnd || page->hwnd == nullptr) return 0;
    // Neither brush is created here: one belongs to the instance state and the other is a stock
    // object, so the caller must not delete what it gets.
    HGDIOBJ brush = ControlDisabled(control) ? static_cast<HGDIOBJ>(st.faceBrush) : GetStockObject(WHITE_BRUSH);
    SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(brush));
    return 1;
  }
  if (msg != WM_DRAWITEM) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (item == nullptr || item->hwndItem != control->hwnd) return 0;
  // Option values are not 0, so item data 0 means there is no option row to paint, as in an empty
  // list.
  if (PaintsRow(*item) && item->itemData != 0) {
    const COLORREF background = RowBackground(control, *item);
    if ((control->flags & kPictureRowsFlag) != 0) {
      HBRUSH fill = CreateSolidBrush(background);
      FillRect(item->hDC, &item->rcItem, fill);
      DeleteObject(fill);
      const COLORREF saved = st.pictureBackColor;
      // The picture is drawn against the row's own background colour, which it takes from the
      // state; the former colour is restored so that other pictures are not affected.
      st.pictureBackColor = background;
      PreviewDrawPicture(instance, page, control, item->hDC, &item->rcItem, item->rcItem.left, item->rcItem.top,
                         static_cast<uint16_t>(item->itemData), 9, 0);
      st.pictureBackColor = saved;
    } else {
      const COLORREF oldText = GetTextColor(item->hDC);
      const COLORREF oldBack = GetBkColor(item->hDC);
      WCHAR* text = st.textBuffer;
      text[0] = 0;
      SendMessageW(control->hwnd, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
      // With pictures off, the table's picture for the option is not looked up; the mark of a
      // refused disabled option can still appear.
      DrawTextRow(instance, page, control, *item, text, false);
      SetTextColor(item->hDC, oldText);
      SetBkColor(item->hDC, oldBack);
    }
  }
  FocusRect(*item);
  return 1;
}

LRESULT CtrlKindCheckListMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                                 UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Usable(instance, control) || page == nullptr) return 0;
  InstanceState& st = *instance->state;
  switch (msg) {
    case WM_CTLCOLORLISTBOX: {
      if (reinterpret_cast<HWND>(lParam) != control->hwnd || page->hwnd == nullptr) return 0;
      HGDIOBJ brush = ControlDisabled(control) ? static_cast<HGDIOBJ>(st.faceBrush) : GetStockObject(WHITE_BRUSH);
      SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(brush));
      return 1;
    }
    case WM_CHAR:
    case WM_LBUTTONUP: {
      // The space bar toggles like a click; other characters return here, before the sheet is told
      // of a change.
      if (msg == WM_CHAR && wParam != ' ') return 0;
      // The selected row decides, not the mouse position in lParam.
      const LRESULT row = SendMessageW(control->hwnd, LB_GETCURSEL, 0, 0);
      if (row >= 0 && !ControlDisabled(control) && IsWindowEnabled(control->hwnd)) {
        if (const uint16_t id = CheckRowItem(control, static_cast<int>(row)); id != 0) {
          // Any value other than 0 becomes 0, and 0 becomes 1. The item is written by its id,
          // because the rows belong to different items and not to the one bound to the control.
          ItemSetCodeById(instance, id, ItemGetCodeById(instance, id) != 0 ? 0 : 1);
          InvalidateRect(control->hwnd, nullptr, TRUE);
        }
      }
      // Sent even when no row was toggled, such as with no selection or a disabled control.
      SendChanged(page);
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item == nullptr || item->hwndItem != control->hwnd) return 0;
      if (PaintsRow(*item) && item->itemData != 0) {
        // A row past the end of the item list has id 0 and is shown unchecked.
        const uint16_t id = CheckRowItem(control, static_cast<int>(item->itemID));
        const bool checked = id != 0 && ItemGetCodeById(instance, id) != 0;
        const auto value = static_cast<uint16_t>(item->itemData);
        const bool greyed = ControlDisabled(control) || OptionDisabled(instance, control, value);
        const COLORREF oldText = GetTextColor(item->hDC);
        const COLORREF oldBack = GetBkColor(item->hDC);
        // The selected state is not considered, so the current row is marked by its focus frame
        // alone.
        const COLORREF background = GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW);
        WCHAR* text = st.textBuffer;
        text[0] = 0;
        // The rows were added with empty texts, so the text is loaded by option value and not
        // fetched from the list box.
        ResLoadString(instance, value, text, kInstTextChars, 0);
        SIZE size{};
        DlgTextExtent(item->hDC, text, &size);
        // The check takes the left of the row, and the text starts two text heights in: at 24 for
        // a text 12 high.
        RowText(*item, text, item->rcItem.left + 2 * size.cy, GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT),
                background);
        const uint16_t picture = checked ? (greyed ? kCheckOnGrey : kCheckOn) : (greyed ? kCheckOffGrey : kCheckOff);
        // Drawn after the text, whose opaque background covers the full row.
        PreviewDrawPicture(instance, page, control, item->hDC, &item->rcItem, item->rcItem.left, item->rcItem.top,
                           picture, 1, 0);
        SetTextColor(item->hDC, oldText);
        SetBkColor(item->hDC, oldBack);
      }
      FocusRect(*item);
      return 1;
    }
    default:
      return 0;
  }
}
