// COMBOBOX: a selection field over a list that drops down (a "ComboLBox"
// popup owned by the combo), with an edit field for CBS_DROPDOWN. Owner
// drawn combos measure the field (item -1) and the rows (item 0) when they
// are made, and draw the field with ODS_COMBOBOXEDIT.
#include <algorithm>

#include "controls_internal.h"

namespace ctl {
namespace {

// Delegates nearly everything to two windows: the list holds the rows and the selection, the edit
// holds the typed text, and the combo keeps only sizes and flags. Create makes both and shrinks
// the window to its field; Drop shows the list and CloseUp hides it, either keeping the user's
// pick or restoring the earlier row. After a change of selection SyncEdit copies the row's text to
// the edit. Messages sent on the way can destroy the combo, so code that goes on using the state
// fetches it again, and the resizing and syncing flags mark changes the combo makes itself.
constexpr int kEditId = 1001;

// Both handles stay null until Create has run, and a CBS_DROPDOWNLIST combo never gets an edit, so
// users of them test first. A fieldHeight of 0 likewise means the combo hasn't been laid out yet.
struct ComboState : ControlState {
  HWND list = nullptr;
  HWND edit = nullptr;
  int fieldHeight = 0;    // the window's height while closed
  int fieldItemHeight = 0;
  int rowHeight = 0;
  int droppedHeight = 0;  // height of the list below the field
  bool dropped = false;
  bool focused = false;
  // Set around the combo's own SetWindowPos calls, so that Resized doesn't take the closed height
  // for a new total height.
  bool resizing = false;
  int rowAtDrop = -1;  // the chosen row when the list dropped
  bool syncing = false;  // the combo itself is setting the edit's text
};

// The low two bits form a number, not flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST
// 3.
DWORD Kind(HWND hwnd) { return StyleOf(hwnd) & 0x3; }
bool OwnerDraw(HWND hwnd) { return (StyleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

int Border() { return 2; }
int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

RECT FieldRect(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  // Client area less the border on all sides and the arrow button on the right.
  return RECT{rc.left + Border(), rc.top + Border(), rc.right - Border() - ButtonWidth(), rc.bottom - Border()};
}

// Forwards a message to the list. With no list the answer is CB_ERR, which equals LB_ERR (-1), so
// callers need only one failure test.
LRESULT ToList(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState* s = StateOf<ComboState>(hwnd);
  return s && s->list ? SendMessageW(s->list, msg, wParam, lParam) : CB_ERR;
}

// Gives -1 both when nothing is selected and when there is no list.
int CurrentRow(HWND hwnd) { return static_cast<int>(ToList(hwnd, LB_GETCURSEL, 0, 0)); }

// Returns an empty string for a bad index and for owner-drawn rows without CBS_HASSTRINGS, whose
// rows are item data and not text.
std::u16string RowText(HWND hwnd, int index) {
  const LRESULT length = ToList(hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0 || (OwnerDraw(hwnd) && !(StyleOf(hwnd) & CBS_HASSTRINGS))) return {};
  // One more unit for the terminator that LB_GETTEXT writes; the string is then cut to the length
  // reported.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const LRESULT got = ToList(hwnd, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

// The edit field of a CBS_DROPDOWN combo shows the chosen row.
void SyncEdit(HWND hwnd) {
  ComboState* s = StateOf<ComboState>(hwnd);
  // Without an edit there is nothing to copy, since DrawField reads the row itself at paint time.
  if (!s || !s->edit) return;
  const int row = CurrentRow(hwnd);
  const std::u16string text = row >= 0 ? RowText(hwnd, row) : std::u16string();
  // Not the user's edit: the parent hears nothing of it.
  s->syncing = true;
  // The edit reports the change through WM_COMMAND while this call runs, and the handler drops it
  // because syncing is set.
  SetWindowTextW(s->edit, text.c_str());
  s = StateOf<ComboState>(hwnd);
  if (s) s->syncing = false;
}

// Asks the parent for the height of one item, with -1 meaning the field. The structure starts out
// with the fallback, so a parent that ignores the message leaves the default in place.
int Measure(HWND hwnd, int item, int fallback) {
  HWND parent = GetParent(hwnd);
  if (!parent) return fallback;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_COMBOBOX;
  mis.CtlID = static_cast<UINT>(IdOf(hwnd));
  mis.itemID = static_cast<UINT>(item);
  RECT rc{};
  GetClientRect(hwnd, &rc);
  mis.itemWidth = static_cast<UINT>(rc.right);
  mis.itemHeight = static_cast<UINT>(fallback);
  SendMessageW(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  // Zero and values from 0x8000 up, which include negative numbers stored as unsigned, are refused
  // in favour of the fallback.
  return mis.itemHeight > 0 && mis.itemHeight < 0x8000 ? static_cast<int>(mis.itemHeight) : fallback;
}

// Makes the list, measures, and shrinks the window to its field: the
// height it was made with is the field and the dropped list together.
void Create(HWND hwnd, const CREATESTRUCTW* cs) {
  ComboState* s = StateOf<ComboState>(hwnd);
  if (!s || !cs) return;
  const DWORD style = StyleOf(hwnd);
  const int textHeight = LineHeight(hwnd, FontOf(s));
  int fieldItem = textHeight;
  int row = textHeight;
  if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    fieldItem = Measure(hwnd, -1, textHeight);
    row = Measure(hwnd, 0, textHeight);
  }
  // The parent ran during Measure, so the state may be gone.
  s = StateOf<ComboState>(hwnd);
  if (!s) return;
  s->fieldItemHeight = fieldItem;
  s->rowHeight = row;
  // Border on both sides plus two pixels of room: an item of 16 gives a field of 22.
  s->fieldHeight = fieldItem + 2 * Border() + 2;
  // With a field of 22, a window made 120 high leaves 98 for the list. One made no higher than its
  // field still gets room for a single row and the list's border.
  s->droppedHeight = std::max(cs->cy - s->fieldHeight, row + 2);
  // A popup rather than a child, so the list can reach beyond the combo's and the dialog's edges.
  // It lacks WS_VISIBLE and stays hidden until Drop.
  DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
  if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
  if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
  HWND list = CreateWindowExW(WS_EX_TOOLWINDOW, WC_COMBOLBOXW, nullptr, listStyle, 0, 0, cs->cx, s->droppedHeight,
                              hwnd, nullptr, cs->hInstance, nullptr);
  s = StateOf<ComboState>(hwnd);
  if (!s) return;
  s->list = list;
  // Gives the list its combo and row height before any rows are added.
  if (list) ListAttachCombo(list, hwnd, row);
  if (Kind(hwnd) == CBS_DROPDOWN || Kind(hwnd) == CBS_SIMPLE) {
    const DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
    // A window name that begins with 0xFFFF is a resource ordinal from a dialog template, not
    // text, so the edit starts empty.
    HWND edit = CreateWindowExW(0, WC_EDITW, cs->lpszName && cs->lpszName[0] != 0xFFFF ? cs->lpszName : u"", editStyle,
                                Border(), Border(), std::max(1, cs->cx - 2 * Border() - ButtonWidth()), fieldItem + 2,
                                hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), cs->hInstance, nullptr);
    s = StateOf<ComboState>(hwnd);
    if (!s) return;
    s->edit = edit;
  }
  s->resizing = true;
  // The window position messages arrive inside this call and reach Resized, which returns at once
  // because of the flag.
  SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, s->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s = StateOf<ComboState>(hwnd);
  if (s) s->resizing = false;
}

// A size given later (a layout moving the combo) is again field plus list.
void Resized(HWND hwnd) {
  ComboState* s = StateOf<ComboState>(hwnd);
  // Ignores the combo's own resizing and sizes that arrive before Create has worked out the field.
  if (!s || s->resizing || s->fieldHeight == 0) return;
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  const int height = rc.bottom - rc.top;
  if (height == s->fieldHeight) return;
  // A total of 122 over a field of 22 gives a list of 100. A height below the field changes only
  // the window, which is put back, and the list keeps its old height.
  if (height > s->fieldHeight) s->droppedHeight = std::max(height - s->fieldHeight, s->rowHeight + 2);
  s->resizing = true;
  SetWindowPos(hwnd, nullptr, 0, 0, rc.right - rc.left, s->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s = StateOf<ComboState>(hwnd);
  if (s) s->resizing = false;
  if (s && s->edit) {
    MoveWindow(s->edit, Border(), Border(), std::max(1, static_cast<int>(rc.right - rc.left) - 2 * Border() - ButtonWidth()),
               s->fieldItemHeight + 2, TRUE);
  }
}

// A new height of the field's item: the window takes the new field height,
// the dropped list keeps its height.
void SetFieldItemHeight(HWND hwnd, int height) {
  ComboState* s = StateOf<ComboState>(hwnd);
  if (!s || height <= 0) return;
  s->fieldItemHeight = height;
  s->fieldHeight = height + 2 * Border() + 2;
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  s->resizing = true;
  SetWindowPos(hwnd, nullptr, 0, 0, rc.right - rc.left, s->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s = StateOf<ComboState>(hwnd);
  if (!s) return;
  s->resizing = false;
  if (s->edit) {
    MoveWindow(s->edit, Border(), Border(), std::max(1, static_cast<int>(rc.right - rc.left) - 2 * Border() - ButtonWidth()),
               height + 2, TRUE);
  }
}

// Gives the list's place in screen coordinates, directly under the window and equally wide. It
// works whether or not the list is showing.
RECT ListRect(HWND hwnd, const ComboState& s) {
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  // Whole rows of the list, with its one-pixel border.
  const int rows = std::max(1, (s.droppedHeight - 2) / std::max(1, s.rowHeight));
  // With 98 pixels and rows of 16, six rows fit; three items show three rows, 3 * 16 + 2 = 50
  // high. An empty list still shows one blank row.
  const LRESULT count = SendMessageW(s.list, LB_GETCOUNT, 0, 0);
  const int shown = std::clamp(static_cast<int>(count), 1, rows);
  return RECT{rc.left, rc.bottom, rc.right, rc.bottom + shown * s.rowHeight + 2};
}

void Drop(HWND hwnd) {
  ComboState* s = StateOf<ComboState>(hwnd);
  // Ignored while already down, so a second request neither notifies again nor overwrites
  // rowAtDrop.
  if (!s || !s->list || s->dropped) return;
  // Sent before anything is measured, because programs often fill the list in answer to it;
  // ListRect then counts the new rows.
  NotifyParent(hwnd, CBN_DROPDOWN);
  s = StateOf<ComboState>(hwnd);
  if (!s || !IsWindowVisible(hwnd)) return;
  const RECT rc = ListRect(hwnd, *s);
  s->dropped = true;
  // Remembered so that a cancel can undo whatever the hover selects meanwhile.
  s->rowAtDrop = CurrentRow(hwnd);
  // Shown above other windows without activation, so the focus stays with the combo or its edit.
  SetWindowPos(s->list, HWND_TOPMOST, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  const int row = CurrentRow(hwnd);
  // Moving the caret brings the chosen row into view.
  if (row >= 0) SendMessageW(s->list, LB_SETCARETINDEX, static_cast<WPARAM>(row), 0);
  // With the capture the list also receives clicks outside itself.
  SetCapture(s->list);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Closes the list; `picked` says the user took a row.
void CloseUp(HWND hwnd, bool picked) {
  ComboState* s = StateOf<ComboState>(hwnd);
  if (!s || !s->dropped) return;
  // Cleared first, so a nested call made while the list hides or the capture goes finds the combo
  // closed and returns.
  s->dropped = false;
  const int previous = s->rowAtDrop;
  HWND list = s->list;
  ShowWindow(list, SW_HIDE);
  // Releases the capture only if the list still has it; another window may have taken it, which
  // can be why the list is closing.
  if (GetCapture() == list) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, FALSE);
  if (!picked) {
    // The hover moved the list's selection: put the chosen row back.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(static_cast<LONG>(previous)), 0);
    NotifyParent(hwnd, CBN_SELENDCANCEL);
    // The parent may have destroyed the combo in the notification before, so each further one
    // checks the window.
    if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_CLOSEUP);
    return;
  }
  // The edit is updated before the parent hears anything, so a handler reading the text gets the
  // new row.
  SyncEdit(hwnd);
  NotifyParent(hwnd, CBN_SELENDOK);
  if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_CLOSEUP);
  // Sent for every pick, even of the row that was already chosen.
  if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_SELCHANGE);
}

// Paints what lies inside the field. Owner-drawn fields go to the parent, a field with an edit is
// left to the edit, and the rest show the row's text.
void DrawField(HWND hwnd, HDC dc, const ComboState& s) {
  const RECT field = FieldRect(hwnd);
  const int row = CurrentRow(hwnd);
  if (OwnerDraw(hwnd)) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(IdOf(hwnd));
    // With no row chosen the parent gets an item ID of all ones (-1) and item data 0, and has to
    // handle that as an empty field.
    dis.itemID = static_cast<UINT>(row);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (s.focused && !s.dropped ? ODS_SELECTED | ODS_FOCUS : 0) |
                    (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = field;
    dis.itemData = row >= 0 ? static_cast<ULONG_PTR>(ToList(hwnd, LB_GETITEMDATA, static_cast<WPARAM>(row), 0)) : 0;
    SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (s.edit) return;
  // The highlight belongs to the closed field with the focus; once dropped, the list shows the
  // selection instead.
  const bool highlight = s.focused && !s.dropped;
  if (highlight) FillSolid(dc, field, GetSysColor(COLOR_HIGHLIGHT));
  if (row < 0) return;
  const std::u16string text = RowText(hwnd, row);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(!IsWindowEnabled(hwnd) ? COLOR_GRAYTEXT
                               : highlight             ? COLOR_HIGHLIGHTTEXT
                                                       : COLOR_WINDOWTEXT));
  RECT rc{field.left + 2, field.top, field.right, field.bottom};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (highlight) DrawFocusRect(dc, &field);
}

void Paint(HWND hwnd) {
  ComboState* s = StateOf<ComboState>(hwnd);
  if (!s) return;
  PaintWith(hwnd, [&](HDC dc, RECT client) {
    const bool enabled = IsWindowEnabled(hwnd);
    HBRUSH brush = ControlColors(hwnd, dc, Kind(hwnd) == CBS_DROPDOWNLIST ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(dc, &client, brush);
    RECT inner = client;
    SunkenBorder(dc, &inner);
    FillSolid(dc, inner, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    // The arrow button takes the right end of the area inside the border.
    RECT button{inner.right - ButtonWidth(), inner.top, inner.right, inner.bottom};
    FillSolid(dc, button, GetSysColor(COLOR_BTNFACE));
    RECT face = button;
    ButtonBorder(dc, &face, s->dropped);
    Arrow(dc, button, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // The combo's font is set up just before DrawField, the only step here that draws text.
    DcState keep(dc, FontOf(s));
    DrawField(hwnd, dc, *s);
  });
}

// A choice with the keys while closed: moves the selection and says so.
void KeyStep(HWND hwnd, int delta, bool absolute) {
  // A missing list returns -1 and an empty one 0, and either way there is nothing to choose.
  const LRESULT count = ToList(hwnd, LB_GETCOUNT, 0, 0);
  if (count <= 0) return;
  const int from = CurrentRow(hwnd);
  // With nothing selected, a step in either direction lands on the first row.
  int to = absolute ? delta : (from < 0 ? 0 : from + delta);
  // Keeps the target inside the list: with 5 rows, End asks for 0x7FFF and gets row 4.
  to = std::clamp(to, 0, static_cast<int>(count) - 1);
  // A step against either end changes nothing and so isn't reported.
  if (to == from) return;
  ToList(hwnd, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
  SyncEdit(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyParent(hwnd, CBN_SELCHANGE);
}

// The combo (or its edit) took or lost the focus.
void FocusChanged(HWND hwnd, bool focused) {
  ComboState* s = StateOf<ComboState>(hwnd);
  // Changes that only confirm the present state are dropped, so the parent hears each gain or loss
  // once, though both the combo and its edit report here.
  if (!s || s->focused == focused) return;
  s->focused = focused;
  // A list left open without the focus is closed as a cancel.
  if (!focused && s->dropped) CloseUp(hwnd, false);
  InvalidateRect(hwnd, nullptr, FALSE);
  if (IsWindow(hwnd)) NotifyParent(hwnd, focused ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

}  // namespace

HWND ComboListOf(HWND combo) {
  ComboState* s = StateOf<ComboState>(combo);
  return s ? s->list : nullptr;
}

bool ComboIsDropped(HWND combo) {
  ComboState* s = StateOf<ComboState>(combo);
  return s && s->dropped;
}

// Takes the row a user chose in the list, or with Enter, and closes with it. The selection has to
// be set first, because CloseUp reads the text of the current row.
void ComboListPicked(HWND combo, int index) {
  ComboState* s = StateOf<ComboState>(combo);
  if (!s || !s->dropped) return;
  SendMessageW(s->list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  CloseUp(combo, true);
}

// Closing without a pick restores the row chosen before the drop.
void ComboListClosed(HWND combo) { CloseUp(combo, false); }

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState* s = StateForMessage<ComboState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: Create(hwnd, reinterpret_cast<const CREATESTRUCTW*>(lParam)); return 0;
    case WM_DESTROY:
      // The list is a popup, so it doesn't go down with the child windows and is destroyed
      // explicitly.
      if (s->list) DestroyWindow(s->list);
      s = StateOf<ComboState>(hwnd);
      if (s) s->list = nullptr;
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      // List and edit draw their own text, so each needs the font as well.
      if (s->list) SendMessageW(s->list, WM_SETFONT, wParam, 0);
      if (s->edit) SendMessageW(s->edit, WM_SETFONT, wParam, 0);
      if (!OwnerDraw(hwnd)) {
        // Rows and field follow the font's height (owner-drawn ones keep what was measured).
        const int height = LineHeight(hwnd, FontOf(s));
        s->rowHeight = height;
        if (s->list) ListAttachCombo(s->list, hwnd, height);
        SetFieldItemHeight(hwnd, height);
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      // The default handling of this message is what sends WM_SIZE, so Resized may already have
      // run once; a second call finds the height settled and returns.
      if (msg == WM_WINDOWPOSCHANGED) DefWindowProcW(hwnd, msg, wParam, lParam);
      Resized(hwnd);
      return 0;
    case WM_GETDLGCODE: {
      // While the list is down, Enter and Esc are the combo's (they pick or close).
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      const auto* m = reinterpret_cast<const MSG*>(lParam);
      // lParam is null when the dialog manager asks in general and not about a particular key.
      if (s->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE)) {
        code |= DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, static_cast<BOOL>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      // A combo with an edit passes the focus on; the edit's EN_SETFOCUS tells it.
      if (s->edit) {
        SetFocus(s->edit);
        return 0;
      }
      FocusChanged(hwnd, true);
      return 0;
    case WM_KILLFOCUS:
      // Focus moving into the combo's own edit isn't a loss.
      if (s->edit && reinterpret_cast<HWND>(wParam) == s->edit) return 0;
      FocusChanged(hwnd, false);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Clicking the arrow while the edit has the focus must not move it, or the parent would see
      // a needless change.
      if (GetFocus() != hwnd && !(s->edit && GetFocus() == s->edit)) SetFocus(hwnd);
      s = StateOf<ComboState>(hwnd);
      if (!s) return 0;
      if (s->dropped) {
        CloseUp(hwnd, false);
      } else {
        Drop(hwnd);
      }
      return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_F4:
          if (s->dropped) CloseUp(hwnd, false);
          else {
            Drop(hwnd);
          }
          return 0;
        case VK_RETURN:
          if (s->dropped) {
            const int row = CurrentRow(hwnd);
            // Enter takes the row under the selection; with none selected it only closes.
            if (row >= 0) ComboListPicked(hwnd, row);
            else CloseUp(hwnd, false);
          }
          return 0;
        case VK_ESCAPE:
          if (s->dropped) CloseUp(hwnd, false);
          return 0;
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
          if (s->dropped) {
            // While dropped, the list moves its own selection and the parent isn't told until the
            // list closes.
            SendMessageW(s->list, WM_KEYDOWN, wParam, lParam);
            return 0;
          }
          if (wParam == VK_HOME) KeyStep(hwnd, 0, true);
          else if (wParam == VK_END) KeyStep(hwnd, 0x7FFF, true);
          else KeyStep(hwnd, (wParam == VK_UP || wParam == VK_PRIOR) ? -1 : 1, false);
          return 0;
        default: break;
      }
      break;
    case WM_COMMAND:
      // Recognised by window handle, not by kEditId, so messages from other windows fall through
      // to the default.
      if (s->edit && reinterpret_cast<HWND>(lParam) == s->edit) {
        if (HIWORD(wParam) == EN_SETFOCUS) FocusChanged(hwnd, true);
        // Focus passing from the edit to the combo itself stays within the control.
        if (HIWORD(wParam) == EN_KILLFOCUS && GetFocus() != hwnd) FocusChanged(hwnd, false);
        if (s->syncing) return 0;
        if (HIWORD(wParam) == EN_CHANGE) NotifyParent(hwnd, CBN_EDITCHANGE);
        if (HIWORD(wParam) == EN_UPDATE) NotifyParent(hwnd, CBN_EDITUPDATE);
        return 0;
      }
      break;
    case WM_SETTEXT:
      // The text belongs to the edit when there is one.
      if (s->edit) return SendMessageW(s->edit, msg, wParam, lParam);
      break;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      if (s->edit) return SendMessageW(s->edit, msg, wParam, lParam);
      {
        // Without an edit the combo's text is that of the chosen row, or empty.
        const int row = CurrentRow(hwnd);
        const std::u16string text = row >= 0 ? RowText(hwnd, row) : std::u16string();
        if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        if (!out || wParam == 0) return 0;
        // The size in wParam counts the terminator: "Hello" with room for 4 copies 3 characters,
        // ends them with a zero and returns 3.
        const size_t n = std::min<size_t>(text.size(), wParam - 1);
        std::copy_n(text.begin(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
      }

    // The list's answers pass back unchanged, which works because the CB_ and LB_ error codes have
    // equal values.
    case CB_ADDSTRING: return ToList(hwnd, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return ToList(hwnd, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
      const LRESULT r = ToList(hwnd, LB_DELETESTRING, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case CB_RESETCONTENT:
      ToList(hwnd, LB_RESETCONTENT, 0, 0);
      SyncEdit(hwnd);  // no row: an empty edit
      InvalidateRect(hwnd, nullptr, FALSE);
      return CB_OKAY;
    case CB_GETCOUNT: return ToList(hwnd, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return ToList(hwnd, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: {
      // No notification: only a user's choice sends CBN_SELCHANGE.
      const LRESULT r = ToList(hwnd, LB_SETCURSEL, wParam, 0);
      SyncEdit(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case CB_GETLBTEXT: return ToList(hwnd, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(hwnd, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA: return ToList(hwnd, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return ToList(hwnd, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING: return ToList(hwnd, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(hwnd, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      const LRESULT r = ToList(hwnd, LB_SELECTSTRING, wParam, lParam);
      // The list chose the row by itself, so the edit must be brought in line; as with
      // CB_SETCURSEL, CBN_SELCHANGE isn't sent.
      SyncEdit(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case CB_GETTOPINDEX: return ToList(hwnd, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return ToList(hwnd, LB_SETTOPINDEX, wParam, 0) == LB_ERR ? CB_ERR : 0;
    case CB_GETITEMHEIGHT:
      // Index -1 means the field; any other index gives the one height kept for the rows.
      if (static_cast<LONG>(wParam) == -1) return s->fieldItemHeight;
      return s->rowHeight;
    case CB_SETITEMHEIGHT: {
      const int height = LOWORD(lParam);
      // Heights from 1 to 255 are accepted.
      if (height <= 0 || height > 255) return CB_ERR;
      if (static_cast<LONG>(wParam) == -1) {
        SetFieldItemHeight(hwnd, height);
        // Resizing the field sends messages, so the state is fetched again before going on.
        s = StateOf<ComboState>(hwnd);
        if (!s) return CB_ERR;
      } else {
        s->rowHeight = height;
        // The combo keeps its own copy of the row height for ListRect, so both have to change
        // together.
        ToList(hwnd, LB_SETITEMHEIGHT, 0, height);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case CB_SHOWDROPDOWN:
      // Asking for the state the list is already in does nothing. Hiding it this way counts as a
      // cancel.
      if (wParam && !s->dropped) {
        Drop(hwnd);
      } else if (!wParam && s->dropped) {
        CloseUp(hwnd, false);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out || !s->list) return CB_ERR;
      *out = ListRect(hwnd, *s);
      return CB_OKAY;
    }
    case CB_LIMITTEXT:
      if (!s->edit) return CB_ERR;
      SendMessageW(s->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL: return s->edit ? SendMessageW(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      // Both halves are sign-extended, so 0xFFFF arrives as -1: an lParam of 0xFFFF0000 becomes
      // start 0, end -1, which selects all the text.
      SendMessageW(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                   static_cast<SHORT>(HIWORD(lParam)));
      return TRUE;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ctl
