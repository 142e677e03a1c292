// SysListView32 in report view: rows with a text, a parameter and a state
// under titled columns of their own widths. A row's selection state that
// changes, by a click or by LVM_SETITEMSTATE, is told to the parent with
// LVN_ITEMCHANGED; an owner-drawn view has the parent draw each row.
#include <algorithm>

#include "controls_internal.h"
#include "platform/text.h"

namespace ctl {
namespace {

// Holds the rows, columns and focus flag of one window in a ListViewState, which ListViewProc
// reads or changes for each message it handles. Clicks, arrow keys and the state messages all end
// in SetState, which stores the bits, has Notify tell the parent and asks for a repaint; Paint
// then draws the titles and rows from the same state. Drawing and hit testing share RowHeight and
// HeaderHeight, so the two must change together. Messages sent to the parent run its code before
// they return, so the state is fetched again after them before it is used.
struct Row {
  std::u16string text;
  LPARAM param = 0;
  UINT state = 0;
};

struct Column {
  std::u16string title;
  int width = 0;
};

// The selection and focus marks live in each Row's state, so they move with the row when others
// are inserted or deleted before it.
struct ListViewState : ControlState {
  std::vector<Row> rows;
  std::vector<Column> columns;
  // Index of the row drawn directly under the titles.
  int top = 0;
  bool focused = false;
};

// Four pixels over the line height leave two above and two below the text, which Paint draws at an
// offset of 2.
int RowHeight(HWND hwnd, const ListViewState& s) { return LineHeight(hwnd, FontOf(&s)) + 4; }
// The column titles take one row at the top.
int HeaderHeight(HWND hwnd, const ListViewState& s) { return RowHeight(hwnd, s); }

bool Valid(const ListViewState& s, int index) { return index >= 0 && index < static_cast<int>(s.rows.size()); }

// The result is in client coordinates and spans the full client width, whatever the column widths.
// With a row height of 20 and top at 0, row 2 starts at 20 + 2 * 20 = 60 and ends at 80. The index
// isn't checked here, and a row before top gets a rectangle that starts above the header's lower
// edge.
RECT RowRect(HWND hwnd, const ListViewState& s, int index) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int height = RowHeight(hwnd, s);
  const int y = HeaderHeight(hwnd, s) + (index - s.top) * height;
  return RECT{0, y, client.right, y + height};
}

// SendMessageW returns only after the parent has handled the notification, and the parent may
// insert or delete rows meanwhile. Callers must therefore treat references into rows, and the
// state pointer itself, as stale afterwards.
void Notify(HWND hwnd, const ListViewState& s, int index, UINT oldState, UINT newState) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  NMLISTVIEW nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(IdOf(hwnd));
  nm.hdr.code = LVN_ITEMCHANGED;
  nm.iItem = index;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = LVIF_STATE;
  // The row's parameter lets the parent identify its own data without a further query.
  nm.lParam = Valid(s, index) ? s.rows[static_cast<size_t>(index)].param : 0;
  SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Sets the masked state bits of one row; a single-selection view first
// clears the selection of every other row. Each row whose state changed is
// told to the parent.
void SetState(HWND hwnd, int index, UINT state, UINT mask) {
  ListViewState* s = StateOf<ListViewState>(hwnd);
  if (!s || !Valid(*s, index)) return;
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (StyleOf(hwnd) & LVS_SINGLESEL)) {
    // The size is read again on each pass and a null state ends the loop, since a notification can
    // shrink the list or end the view. The reference is taken anew for each row and not used after
    // Notify.
    for (int i = 0; s && i < static_cast<int>(s->rows.size()); ++i) {
      UINT& other = s->rows[static_cast<size_t>(i)].state;
      if (i == index || !(other & LVIS_SELECTED)) continue;
      const UINT before = other;
      other &= ~LVIS_SELECTED;
      Notify(hwnd, *s, i, before, other);
      s = StateOf<ListViewState>(hwnd);  // the parent may have changed the view
    }
    // The target row may have gone while the others were being cleared, so the index is checked a
    // second time.
    if (!s || !Valid(*s, index)) return;
  }
  UINT& mine = s->rows[static_cast<size_t>(index)].state;
  const UINT before = mine;
  // Bits outside the mask keep their value. With focused as 1 and selected as 2, a row at 3 given
  // state 0 and mask 2 becomes (3 & ~2) | 0 = 1: deselected but still focused.
  mine = (mine & ~mask) | (state & mask);
  if (mine != before) Notify(hwnd, *s, index, before, mine);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Returns the index the row really got, or -1 without an item. The state is stored directly rather
// than through SetState, so inserting sends no LVN_ITEMCHANGED.
int InsertRow(HWND hwnd, ListViewState& s, const LVITEMW* item) {
  if (!item) return -1;
  Row row;
  if ((item->mask & LVIF_TEXT) && item->pszText) row.text.assign(item->pszText, StrLenW(item->pszText, 0x7FFFFFFF));
  if (item->mask & LVIF_PARAM) row.param = item->lParam;
  if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
  // Clamping makes a large index append and a negative one insert at the front: with 3 rows, 100
  // becomes 3 and -5 becomes 0.
  const int at = std::clamp(item->iItem, 0, static_cast<int>(s.rows.size()));
  s.rows.insert(s.rows.begin() + at, std::move(row));
  InvalidateRect(hwnd, nullptr, TRUE);
  return at;
}

// Fills just the fields named in the mask. Text goes into the caller's buffer, bounded by
// cchTextMax, and the state returned is limited to stateMask.
BOOL GetRow(const ListViewState& s, LVITEMW* item) {
  if (!item || !Valid(s, item->iItem)) return FALSE;
  const Row& row = s.rows[static_cast<size_t>(item->iItem)];
  if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    // A row stores a single text, so any subitem other than 0 reads as an empty string.
    StrCopyW(item->pszText, static_cast<size_t>(item->cchTextMax), item->iSubItem == 0 ? row.text.c_str() : u"");
  }
  if (item->mask & LVIF_PARAM) item->lParam = row.param;
  if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
  return TRUE;
}

int InsertColumn(HWND hwnd, ListViewState& s, int index, const LVCOLUMNW* column) {
  if (!column) return -1;
  Column c;
  if ((column->mask & LVCF_TEXT) && column->pszText) {
    c.title.assign(column->pszText, StrLenW(column->pszText, 0x7FFFFFFF));
  }
  // A column without LVCF_WIDTH keeps width 0, and negative widths are raised to 0 so that the
  // titles after it never shift left.
  if (column->mask & LVCF_WIDTH) c.width = std::max(0, column->cx);
  const int at = std::clamp(index, 0, static_cast<int>(s.columns.size()));
  s.columns.insert(s.columns.begin() + at, std::move(c));
  InvalidateRect(hwnd, nullptr, TRUE);
  return at;
}

void Paint(HWND hwnd) {
  ListViewState* s = StateOf<ListViewState>(hwnd);
  if (!s) return;
  PaintWith(hwnd, [&](HDC dc, RECT client) {
    FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
    DcState keep(dc, FontOf(s));
    SetBkMode(dc, TRANSPARENT);
    // The column titles.
    const int header = HeaderHeight(hwnd, *s);
    int x = 0;
    // Titles are laid side by side, with x as the running sum of widths: widths of 100 and 50 give
    // cells from 0 to 100 and from 100 to 150.
    for (const Column& c : s->columns) {
      RECT cell{x, 0, x + c.width, header};
      FillSolid(dc, cell, GetSysColor(COLOR_BTNFACE));
      Frame3d(dc, cell, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      TextOutW(dc, x + 4, 2, c.title.c_str(), static_cast<int>(c.title.size()));
      x += c.width;
    }
    const bool ownerDraw = (StyleOf(hwnd) & LVS_OWNERDRAWFIXED) != 0;
    // Starting at top keeps rows from being drawn over the titles. The state is tested on each
    // pass because an owner-drawing parent can end the view from inside the loop.
    for (int i = std::max(0, s->top); s && i < static_cast<int>(s->rows.size()); ++i) {
      const RECT rc = RowRect(hwnd, *s, i);
      if (rc.top >= client.bottom) break;
      // A copy, so that the row's data doesn't depend on the vector while the parent runs.
      const Row row = s->rows[static_cast<size_t>(i)];
      // Without focus the highlight is hidden unless LVS_SHOWSELALWAYS is set. This affects only
      // rows drawn here; an owner-drawing parent gets ODS_SELECTED regardless of focus.
      const bool selected = (row.state & LVIS_SELECTED) && (s->focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS));
      if (ownerDraw) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = static_cast<UINT>(IdOf(hwnd));
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ((row.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                        ((row.state & LVIS_FOCUSED) && s->focused ? ODS_FOCUS : 0) |
                        (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = rc;
        dis.itemData = static_cast<ULONG_PTR>(row.param);
        if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        s = StateOf<ListViewState>(hwnd);
        continue;
      }
      if (selected) FillSolid(dc, rc, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      TextOutW(dc, rc.left + 4, rc.top + 2, row.text.c_str(), static_cast<int>(row.text.size()));
    }
  });
}

// Inverse of RowRect: with a header and rows of 20, y = 65 gives top + 45 / 20, which is top + 2.
// Points on the titles or below the last row give -1, and x is not considered, so a click anywhere
// across a row hits it.
int RowAt(HWND hwnd, const ListViewState& s, POINT pt) {
  const int header = HeaderHeight(hwnd, s);
  if (pt.y < header) return -1;
  const int index = s.top + (pt.y - header) / RowHeight(hwnd, s);
  return Valid(s, index) ? index : -1;
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = StateForMessage<ListViewState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  if (HandleFontMessage(hwnd, s, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    // Claims the erase as done, because Paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    // Keeps a dialog from using the arrow keys to move between controls, so they reach WM_KEYDOWN
    // below.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The repaint is needed because the highlight depends on this flag.
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      // SetFocus sends focus messages before it returns, and their handlers may change or destroy
      // the view, hence the new fetch of the state.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      s = StateOf<ListViewState>(hwnd);
      if (!s) return 0;
      const int index = RowAt(hwnd, *s, PointOf(lParam));
      if (index >= 0) SetState(hwnd, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      return 0;
    }
    case WM_KEYDOWN: {
      const int count = static_cast<int>(s->rows.size());
      if (count == 0 || (wParam != VK_UP && wParam != VK_DOWN)) return 0;
      // Finds the last selected row, or leaves -1 if there is none. From -1, down gives 0 and up
      // gives -2, clamped to 0, so either key selects the first row. At either end of the list the
      // clamp returns the current row and nothing is sent.
      int at = -1;
      for (int i = 0; i < count; ++i) {
        if (s->rows[static_cast<size_t>(i)].state & LVIS_SELECTED) at = i;
      }
      const int next = std::clamp(at + (wParam == VK_DOWN ? 1 : -1), 0, count - 1);
      if (next != at) SetState(hwnd, next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      return 0;
    }
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(s->rows.size());
    case LVM_INSERTITEMW: return InsertRow(hwnd, *s, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_DELETEITEM: {
      const int index = static_cast<int>(wParam);
      if (!Valid(*s, index)) return FALSE;
      s->rows.erase(s->rows.begin() + index);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      s->rows.clear();
      s->top = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETITEMW: return GetRow(*s, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMW: {
      auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item || !Valid(*s, item->iItem) || item->iSubItem != 0) return FALSE;
      Row& row = s->rows[static_cast<size_t>(item->iItem)];
      if ((item->mask & LVIF_TEXT) && item->pszText) row.text.assign(item->pszText, StrLenW(item->pszText, 0x7FFFFFFF));
      if (item->mask & LVIF_PARAM) row.param = item->lParam;
      // Comes after the text and parameter so that a parent reacting to the notification reads the
      // new values. The row reference must not be used past this call.
      if (item->mask & LVIF_STATE) SetState(hwnd, item->iItem, item->state, item->stateMask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item) return FALSE;
      const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      // An index of -1 addresses every row. The count is fixed beforehand, but SetState checks
      // each index again, so rows the parent removes on the way are skipped.
      if (index == -1) {
        const int count = static_cast<int>(s->rows.size());
        for (int i = 0; i < count; ++i) SetState(hwnd, i, item->state, item->stateMask);
        return TRUE;
      }
      if (!Valid(*s, index)) return FALSE;
      SetState(hwnd, index, item->state, item->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      const int index = static_cast<int>(wParam);
      return Valid(*s, index) ? static_cast<LRESULT>(s->rows[static_cast<size_t>(index)].state & lParam) : 0;
    }
    case LVM_GETNEXTITEM: {
      // The search begins after the given row, so -1 starts at row 0 and 2 starts at row 3.
      // Without LVNI_SELECTED the next row of any state matches.
      const int start = static_cast<int>(static_cast<INT_PTR>(wParam));
      for (int i = std::max(0, start + 1); i < static_cast<int>(s->rows.size()); ++i) {
        const UINT state = s->rows[static_cast<size_t>(i)].state;
        if ((static_cast<UINT>(lParam) & LVNI_SELECTED) == 0 || (state & LVIS_SELECTED)) return i;
      }
      return -1;
    }
    case LVM_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      if (!rc || !Valid(*s, static_cast<int>(wParam))) return FALSE;
      *rc = RowRect(hwnd, *s, static_cast<int>(wParam));
      return TRUE;
    }
    case LVM_INSERTCOLUMNW:
      return InsertColumn(hwnd, *s, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_DELETECOLUMN: {
      const int index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->columns.size())) return FALSE;
      s->columns.erase(s->columns.begin() + index);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      const int index = static_cast<int>(wParam);
      return index >= 0 && index < static_cast<int>(s->columns.size()) ? s->columns[static_cast<size_t>(index)].width
                                                                        : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
      const int index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->columns.size())) return FALSE;
      // The width is the signed low word, so 0xFFFF reads as -1 and is stored as 0.
      s->columns[static_cast<size_t>(index)].width = std::max(0, static_cast<int>(static_cast<SHORT>(LOWORD(lParam))));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ctl
