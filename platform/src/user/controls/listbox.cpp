// LISTBOX, and the "ComboLBox" list of a combo box: rows of text or item
// data, single, multiple or extended selection, owner-drawn fixed rows,
// several columns, a vertical scroll strip, and a horizontal one under the
// columns of a multi-column list with WS_HSCROLL. The parent answers
// WM_CTLCOLORLISTBOX with the brush of the background.
#include <algorithm>
#include <cstring>

#include "controls_internal.h"
#include "platform/text.h"

namespace ctl {
namespace {

// One entry of the list. Which members count depends on the style: `text` is filled only when
// HasStrings is true, and `selected` decides the highlight only when Multiple is true, since a
// single selection is kept in ListState::current.
struct Row {
  std::u16string text;
  // Without strings this takes the lParam of the insert message. With strings it stays 0 until
  // LB_SETITEMDATA sets it.
  ULONG_PTR data = 0;
  bool selected = false;
};

// The state of one list window. Code that sends messages fetches it again through StateOf
// afterwards, because the receiver may destroy the window, and a null answer ends the work.
struct ListState : ControlState {
  std::vector<Row> rows;
  // -1 means no row is selected. Insert and LB_DELETESTRING shift it so that it stays on the same
  // row.
  int current = -1;  // selection of a single-selection list
  int caret = 0;     // the row with the focus rectangle
  // Index of the first row in view. SetTop keeps it between 0 and MaxTop, and in a multi-column
  // list on the first row of a column.
  int top = 0;
  int itemHeight = 16;
  // 0 means not set; ColumnWidth then uses half the client width.
  int columnWidth = 0;
  bool focused = false;
  bool tracking = false;  // a press of the mouse is held
  // SetWindowPos sends WM_SIZE before it returns, and WM_SIZE calls FitToRows again. This flag
  // makes that inner call return at once.
  bool fitting = false;   // the list is trimming its own height
  HWND combo = nullptr;   // the combo this list belongs to
};

DWORD Style(HWND hwnd) { return StyleOf(hwnd); }
bool OwnerDraw(DWORD style) { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// Only an owner-drawn list without LBS_HASSTRINGS has no text. Its rows are bare item data, which
// changes what Insert, Find and CopyText do with lParam.
bool HasStrings(DWORD style) { return !OwnerDraw(style) || (style & LBS_HASSTRINGS); }
bool Multiple(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int Count(const ListState& s) { return static_cast<int>(s.rows.size()); }

// Tests the window class, since ListState::combo is still null during WM_CREATE: ListAttachCombo
// needs a list whose state already exists.
bool IsComboList(HWND hwnd) {
  WCHAR name[32] = {};
  GetClassNameW(hwnd, name, 32);
  return StrEqualIW(name, WC_COMBOLBOXW);
}

// Geometry. With WS_VSCROLL the window system keeps a strip right of the
// client area (the non-client part): the list draws its scroll bar there.
RECT Client(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return rc;
}
// Counts whole rows only: a client 100 high with rows of 16 gives 6. The result is at least 1 even
// for an empty client area, and the column arithmetic relies on that when it divides by it.
int RowsPerColumn(HWND hwnd, const ListState& s) {
  const RECT rc = Client(hwnd);
  return std::max(1, static_cast<int>(rc.bottom - rc.top) / std::max(1, s.itemHeight));
}
bool MultiColumn(HWND hwnd) { return (Style(hwnd) & LBS_MULTICOLUMN) != 0; }
// The default of half the client width puts two columns in view. The lower limit of 1 keeps ItemAt
// and VisibleRows from dividing by zero in a very narrow window.
int ColumnWidth(HWND hwnd, const ListState& s) {
  if (s.columnWidth > 0) return s.columnWidth;
  const RECT rc = Client(hwnd);
  return std::max(1, static_cast<int>(rc.right - rc.left) / 2);
}
int StripWidth() { return GetSystemMetrics(SM_CXVSCROLL); }
// Rows in view (whole columns for a multi-column list).
int VisibleRows(HWND hwnd, const ListState& s) {
  const int rows = RowsPerColumn(hwnd, s);
  if (!MultiColumn(hwnd)) return rows;
  const RECT rc = Client(hwnd);
  const int columns = std::max(1, static_cast<int>(rc.right - rc.left) / ColumnWidth(hwnd, s));
  return rows * columns;
}
// The largest `top` that still fills the view, or 0 when everything fits. In a multi-column list
// it is a multiple of the rows per column: 23 rows at 5 per column make 5 columns, and with 2
// shown the limit is (5 - 2) * 5 = 15.
int MaxTop(HWND hwnd, const ListState& s) {
  const int count = Count(s);
  if (MultiColumn(hwnd)) {
    const int rows = RowsPerColumn(hwnd, s);
    // Rounds up, so a partly filled last column counts as a column.
    const int columns = (count + rows - 1) / rows;
    const int shown = std::max(1, VisibleRows(hwnd, s) / rows);
    return std::max(0, columns - shown) * rows;
  }
  return std::max(0, count - VisibleRows(hwnd, s));
}

// The strip right of the client area, in window coordinates.
RECT StripRect(HWND hwnd) {
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  const RECT cr = Client(hwnd);
  const int left = o.x - wr.left + cr.right;
  return RECT{left, o.y - wr.top, left + StripWidth(), o.y - wr.top + cr.bottom};
}

// A multi-column list scrolls by columns: with WS_HSCROLL the window system
// keeps a strip under the client area, where the list draws its bar.
bool HasColumnStrip(HWND hwnd) { return MultiColumn(hwnd) && (Style(hwnd) & WS_HSCROLL) != 0; }
int ColumnStripHeight() { return GetSystemMetrics(SM_CYHSCROLL); }
int ColumnCount(HWND hwnd, const ListState& s) {
  const int rows = RowsPerColumn(hwnd, s);
  return (Count(s) + rows - 1) / rows;
}
int ColumnsShown(HWND hwnd, const ListState& s) { return std::max(1, VisibleRows(hwnd, s) / RowsPerColumn(hwnd, s)); }

// The strip under the client area, in window coordinates.
RECT ColumnStripRect(HWND hwnd) {
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  const RECT cr = Client(hwnd);
  const int top = o.y - wr.top + cr.bottom;
  return RECT{o.x - wr.left, top, o.x - wr.left + cr.right, top + ColumnStripHeight()};
}

// The two arrows are at most a strip height wide each, and share a narrow
// strip between them.
int ColumnArrowWidth(int stripWidth) { return std::min(GetSystemMetrics(SM_CXHSCROLL), stripWidth / 2); }

// A scroll strip the list draws itself: an arrow button at each end and,
// when the list can scroll, a thumb whose length is the share in view and
// whose place is `pos` of `maxPos` along the track between the arrows.
void DrawBar(HWND hwnd, const RECT& strip, bool vertical, int arrow, int inView, int total, int pos, int maxPos) {
  // The strips lie outside the client area, where a client DC would be clipped, so a window DC is
  // used. It has to be released on the way out.
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  FillSolid(dc, strip, GetSysColor(COLOR_SCROLLBAR));
  RECT first = strip;
  RECT last = strip;
  if (vertical) {
    first.bottom = strip.top + arrow;
    last.top = strip.bottom - arrow;
  } else {
    first.right = strip.left + arrow;
    last.left = strip.right - arrow;
  }
  const bool can = maxPos > 0;
  const COLORREF ink = GetSysColor(can ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (RECT* b : {&first, &last}) {
    FillSolid(dc, *b, GetSysColor(COLOR_BTNFACE));
    RECT inner = *b;
    ButtonBorder(dc, &inner, false);
  }
  Arrow(dc, first, vertical ? 0 : 2, ink);
  Arrow(dc, last, vertical ? 1 : 3, ink);
  // Also guards the division by maxPos below.
  if (can) {
    const int start = vertical ? strip.top : strip.left;
    const int track = (vertical ? strip.bottom : strip.right) - start - 2 * arrow;
    // The thumb is at least 8 long so that it stays visible in a long list, but never longer than
    // the track. A track of 100 with 10 of 50 rows in view gives 20.
    const int thumb = std::min(track, std::max(8, track * inView / std::max(1, total)));
    // Only the part of the track the thumb leaves free is shared out, so the thumb touches the
    // last arrow exactly when pos equals maxPos. With a track of 100, a thumb of 20 and pos 20 of
    // 40, the offset is 80 * 20 / 40 = 40.
    const int at = start + arrow + (track - thumb) * pos / maxPos;
    RECT box = strip;
    if (vertical) {
      box.top = at;
      box.bottom = at + thumb;
    } else {
      box.left = at;
      box.right = at + thumb;
    }
    FillSolid(dc, box, GetSysColor(COLOR_BTNFACE));
    ButtonBorder(dc, &box, false);
  }
  ReleaseDC(hwnd, dc);
}

void DrawColumnStrip(HWND hwnd, const ListState& s) {
  if (!HasColumnStrip(hwnd) || !IsWindowVisible(hwnd)) return;
  const RECT strip = ColumnStripRect(hwnd);
  const int columns = ColumnCount(hwnd, s);
  const int shown = ColumnsShown(hwnd, s);
  // The bar counts in columns, so the top row is divided by the rows per column.
  DrawBar(hwnd, strip, false, ColumnArrowWidth(strip.right - strip.left), shown, columns,
          s.top / RowsPerColumn(hwnd, s), std::max(0, columns - shown));
}

// Draws whichever strip the list has. A multi-column list never gets the vertical one, as it
// scrolls sideways. The arrows are limited to half the strip each, so they do not overlap in a low
// window.
void DrawStrip(HWND hwnd, const ListState& s) {
  DrawColumnStrip(hwnd, s);
  if (!(Style(hwnd) & WS_VSCROLL) || MultiColumn(hwnd) || !IsWindowVisible(hwnd)) return;
  const RECT strip = StripRect(hwnd);
  DrawBar(hwnd, strip, true, std::min<int>(StripWidth(), (strip.bottom - strip.top) / 2), VisibleRows(hwnd, s),
          Count(s), s.top, std::max(0, MaxTop(hwnd, s)));
}

// Gives client coordinates for any index, in view or not: rows before `top` get negative positions
// and later ones may lie beyond the client edge.
RECT ItemRect(HWND hwnd, const ListState& s, int index) {
  const RECT rc = Client(hwnd);
  const int rel = index - s.top;
  if (MultiColumn(hwnd)) {
    const int rows = RowsPerColumn(hwnd, s);
    const int width = ColumnWidth(hwnd, s);
    // Plain division rounds towards zero, which would put the rows just before `top` in column 0.
    // The second form rounds down: with 5 rows per column, rel -1 gives column -1 and row 4, the
    // bottom of the column to the left.
    const int column = rel >= 0 ? rel / rows : (rel - rows + 1) / rows;
    const int row = rel - column * rows;
    return RECT{column * width, row * s.itemHeight, (column + 1) * width, (row + 1) * s.itemHeight};
  }
  return RECT{0, rel * s.itemHeight, rc.right, (rel + 1) * s.itemHeight};
}

// The reverse of ItemRect for points in the client area. Returns -1 outside it and on space that
// holds no row, so callers need only test the sign.
int ItemAt(HWND hwnd, const ListState& s, POINT pt) {
  const RECT rc = Client(hwnd);
  if (pt.y < 0 || pt.x < 0 || pt.y >= rc.bottom) return -1;
  int index = -1;
  if (MultiColumn(hwnd)) {
    const int rows = RowsPerColumn(hwnd, s);
    const int row = pt.y / s.itemHeight;
    // A partial row at the bottom of a column holds no item. Without this test the sum below would
    // name the first row of the next column.
    if (row >= rows) return -1;
    index = s.top + (pt.x / ColumnWidth(hwnd, s)) * rows + row;
  } else {
    if (pt.x >= rc.right) return -1;
    index = s.top + pt.y / s.itemHeight;
  }
  return index >= 0 && index < Count(s) ? index : -1;
}

// The way scrolling changes `top`: callers may pass a value out of range and leave the limiting to
// this. Passing the current `top` limits it again after the row count or the window size has
// changed.
void SetTop(HWND hwnd, ListState& s, int top) {
  if (MultiColumn(hwnd)) {
    const int rows = RowsPerColumn(hwnd, s);
    // Rounds down to the start of a column: with 5 rows per column, 13 becomes 10. MaxTop is a
    // multiple too, so the clamp does not undo this.
    top = (top / rows) * rows;
  }
  top = std::clamp(top, 0, MaxTop(hwnd, s));
  if (top == s.top) return;
  s.top = top;
  // This covers the client area only, so the strips outside it are drawn separately.
  InvalidateRect(hwnd, nullptr, TRUE);
  DrawStrip(hwnd, s);
}

// Scrolls no further than needed: a row above the view becomes the first, a row below it the last.
// A row already in view leaves `top` alone.
void ShowRow(HWND hwnd, ListState& s, int index) {
  if (index < 0 || index >= Count(s)) return;
  const int visible = VisibleRows(hwnd, s);
  if (index < s.top) {
    SetTop(hwnd, s, index);
  } else if (index >= s.top + visible) {
    // SetTop rounds down to a column, so rows - 1 is added first to make that a rounding up. With
    // 5 rows per column, 10 in view and index 13, 13 - 10 + 1 + 4 = 8 becomes 5, and rows 5 to 14
    // are shown.
    SetTop(hwnd, s, index - visible + 1 + (MultiColumn(hwnd) ? RowsPerColumn(hwnd, s) - 1 : 0));
  }
}

// The window the list's drawing and colour messages go to, and the
// control they name: the combo's parent and the combo for a combo's list.
HWND Owner(HWND hwnd, const ListState& s) { return GetParent(s.combo ? s.combo : hwnd); }
HWND Named(HWND hwnd, const ListState& s) { return s.combo ? s.combo : hwnd; }

// Draws one row, or has the owner do it through WM_DRAWITEM. In the second case nothing of the
// state is touched after the send, as the handler may have destroyed the list; Paint fetches the
// state again after each row.
void DrawRow(HWND hwnd, ListState& s, HDC dc, int index, UINT action) {
  const RECT rc = ItemRect(hwnd, s, index);
  const DWORD style = Style(hwnd);
  const Row& row = s.rows[static_cast<size_t>(index)];
  const bool selected = Multiple(style) ? row.selected : index == s.current;
  const bool focus = s.focused && index == s.caret;
  HWND named = Named(hwnd, s);
  if (OwnerDraw(style)) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(IdOf(named));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = action;
    dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (IsWindowEnabled(named) ? 0 : ODS_DISABLED);
    // For a combo's list the combo's handle and id are given, so the parent sees the control it
    // knows and not the inner list.
    dis.hwndItem = named;
    dis.hDC = dc;
    dis.rcItem = rc;
    dis.itemData = row.data;
    HWND owner = Owner(hwnd, s);
    if (owner) SendMessageW(owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (selected) {
    FillSolid(dc, rc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    SetTextColor(dc, GetSysColor(IsWindowEnabled(named) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  }
  SetBkMode(dc, TRANSPARENT);
  RECT text{rc.left + 2, rc.top, rc.right - 1, rc.bottom};
  DrawTextW(dc, row.text.c_str(), static_cast<int>(row.text.size()), &text,
            DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
  if (focus) DrawFocusRect(dc, &rc);
}

// Fills the background, draws the rows from `top` on and finishes with the strips. Since the
// strips are drawn here as well, a handler that changes rows need only invalidate the client area.
void Paint(HWND hwnd) {
  ListState* s = StateOf<ListState>(hwnd);
  if (!s) return;
  PaintWith(hwnd, [&](HDC dc, RECT client) {
    HWND owner = Owner(hwnd, *s);
    // The background brush is the parent's answer to WM_CTLCOLORLISTBOX.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HBRUSH brush = owner ? reinterpret_cast<HBRUSH>(SendMessageW(owner, WM_CTLCOLORLISTBOX,
                                                                 reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(Named(hwnd, *s))))
                         : nullptr;
    // The parent ran code while answering the colour message, so the pointer held before it may no
    // longer be valid.
    s = StateOf<ListState>(hwnd);
    if (!s) return;
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    // A combo's list is drawn in the font of the combo.
    DcState keep(dc, FontOf(s->combo ? StateFind(s->combo) : s));
    // VisibleRows counts whole rows, so one more row, or one more column, is included for the part
    // cut off at the edge. Those that fall wholly outside are skipped in the loop.
    const int last = std::min(Count(*s), s->top + VisibleRows(hwnd, *s) + (MultiColumn(hwnd) ? RowsPerColumn(hwnd, *s) : 1));
    for (int i = s->top; i < last; ++i) {
      const RECT rc = ItemRect(hwnd, *s, i);
      if (rc.top >= client.bottom || rc.left >= client.right) continue;
      DrawRow(hwnd, *s, dc, i, ODA_DRAWENTIRE);
      s = StateOf<ListState>(hwnd);
      if (!s) return;
    }
  });
  // The rows may have changed since the strips were drawn.
  s = StateOf<ListState>(hwnd);
  if (s) DrawStrip(hwnd, *s);
}

void Notify(HWND hwnd, const ListState& s, WORD code) {
  if (s.combo) return;  // the combo speaks for its list
  if (Style(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, code);
}

// Adds a row and returns the index it got. An index outside 0 to Count, such as the -1 of
// LB_ADDSTRING, appends. `sorted` is false for LB_INSERTSTRING, so the caller's position holds
// even in a list with LBS_SORT.
int Insert(HWND hwnd, ListState& s, int index, LPARAM lParam, bool sorted) {
  const DWORD style = Style(hwnd);
  Row row;
  if (HasStrings(style)) {
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    row.text = text ? std::u16string(text, StrLenW(text, 0x7FFFFFFF)) : std::u16string();
  } else {
    row.data = static_cast<ULONG_PTR>(lParam);
  }
  if (index < 0 || index > Count(s)) index = Count(s);
  if (sorted && (style & LBS_SORT) && HasStrings(style)) {
    // The walk passes rows that compare equal, so equal texts stay in the order they were added.
    // It assumes the rows before are in order already.
    index = 0;
    while (index < Count(s) && lstrcmpiW(s.rows[static_cast<size_t>(index)].text.c_str(), row.text.c_str()) <= 0) ++index;
  }
  s.rows.insert(s.rows.begin() + index, std::move(row));
  // Keeps the selection on the same row: with row 2 selected, inserting at 1 or 2 moves it to 3.
  // With no selection, -1 is below every index and stays.
  if (s.current >= index) ++s.current;
  InvalidateRect(hwnd, nullptr, TRUE);
  return index;
}

// Compares without regard to case. The length test comes first and keeps the loop within `text`:
// "Ab" matches "abc" as a prefix but not exactly. An empty `wanted` is a prefix of every row.
bool PrefixMatch(const std::u16string& text, LPCWSTR wanted, bool exact) {
  const size_t n = StrLenW(wanted, 0x7FFFFFFF);
  if (exact ? text.size() != n : text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (StrFoldW(text[i]) != StrFoldW(wanted[i])) return false;
  }
  return true;
}

// Searches from the row after `after` to the end, then from the start.
LRESULT Find(HWND hwnd, const ListState& s, WPARAM after, LPARAM lParam, bool exact) {
  const int count = Count(s);
  if (count == 0) return LB_ERR;
  const bool strings = HasStrings(Style(hwnd));
  const auto* wanted = reinterpret_cast<LPCWSTR>(lParam);
  if (strings && !wanted) return LB_ERR;
  const int from = static_cast<int>(static_cast<LONG>(after));
  // -1 starts at row 0, as does an index out of range. For the last row, 4 of 5, start is 5 and
  // the modulo below brings it back to 0. The row `after` itself is tried last, so a sole match is
  // found again.
  const int start = from < -1 || from >= count ? 0 : from + 1;
  for (int k = 0; k < count; ++k) {
    const int i = (start + k) % count;
    const Row& row = s.rows[static_cast<size_t>(i)];
    // A list without strings compares the item data with lParam itself, which is then a value and
    // not a pointer.
    if (strings ? PrefixMatch(row.text, wanted, exact) : row.data == static_cast<ULONG_PTR>(lParam)) return i;
  }
  return LB_ERR;
}

// A choice of the user: moves the selection and says so.
void Choose(HWND hwnd, int index, bool toggle) {
  ListState* s = StateOf<ListState>(hwnd);
  if (!s || index < 0 || index >= Count(*s) || (Style(hwnd) & LBS_NOSEL)) return;
  const DWORD style = Style(hwnd);
  bool changed = false;
  if (style & LBS_MULTIPLESEL) {
    if (toggle) {
      s->rows[static_cast<size_t>(index)].selected = !s->rows[static_cast<size_t>(index)].selected;
      changed = true;
    }
  } else if (style & LBS_EXTENDEDSEL) {
    for (int i = 0; i < Count(*s); ++i) {
      const bool want = i == index;
      if (s->rows[static_cast<size_t>(i)].selected != want) changed = true;
      s->rows[static_cast<size_t>(i)].selected = want;
    }
  } else if (s->current != index) {
    s->current = index;
    changed = true;
  }
  s->caret = index;
  ShowRow(hwnd, *s, index);
  InvalidateRect(hwnd, nullptr, TRUE);
  // Comes last because the parent's handler may destroy the list, after which `s` must not be
  // used.
  if (changed) Notify(hwnd, *s, LBN_SELCHANGE);
}

// Takes y from the top of the client area, which is also the top of the strip. The arrows move one
// row, the space between them one view; SetTop limits the result.
void StripClick(HWND hwnd, ListState& s, POINT pt) {
  const RECT rc = Client(hwnd);
  const int arrow = std::min<int>(StripWidth(), (rc.bottom - rc.top) / 2);
  const int visible = VisibleRows(hwnd, s);
  if (pt.y < arrow) {
    SetTop(hwnd, s, s.top - 1);
  } else if (pt.y >= rc.bottom - arrow) {
    SetTop(hwnd, s, s.top + 1);
  } else {
    const int track = rc.bottom - 2 * arrow;
    // The top edge of the thumb. For a thumb in proportion this agrees with DrawBar: a track of
    // 100, 50 rows and top 20 give 40 in both.
    const int at = arrow + track * s.top / std::max(1, Count(s));
    SetTop(hwnd, s, pt.y < at ? s.top - visible : s.top + visible);
  }
}

// x from the left of the strip under the columns: an arrow moves the
// columns by one, the strip beside the thumb by the columns in view.
void ColumnStripClick(HWND hwnd, ListState& s, int x) {
  const int width = Client(hwnd).right;
  const int arrow = ColumnArrowWidth(width);
  const int rows = RowsPerColumn(hwnd, s);
  const int page = ColumnsShown(hwnd, s) * rows;
  if (x < arrow) {
    SetTop(hwnd, s, s.top - rows);
  } else if (x >= width - arrow) {
    SetTop(hwnd, s, s.top + rows);
  } else {
    const int columns = ColumnCount(hwnd, s);
    const int shown = ColumnsShown(hwnd, s);
    const int track = width - 2 * arrow;
    // Thumb length and place are worked out as in DrawBar and must change together with it, or
    // presses would be judged against a thumb drawn elsewhere. A press on the thumb itself does
    // nothing.
    const int thumb = std::min(track, std::max(8, track * shown / std::max(1, columns)));
    const int at = arrow + (track - thumb) * (s.top / rows) / std::max(1, columns - shown);
    if (x < at) {
      SetTop(hwnd, s, s.top - page);
    } else if (x >= at + thumb) {
      SetTop(hwnd, s, s.top + page);
    }
  }
}

// In a combo's list a press only marks the row, and the pick waits for Release. In a plain list
// the press itself chooses the row and takes the capture, so that Drag and Release get the mouse
// outside the window too.
void Press(HWND hwnd, LPARAM lParam, bool doubleClick) {
  ListState* s = StateOf<ListState>(hwnd);
  if (!s) return;
  const POINT pt = PointOf(lParam);
  if (s->combo) {
    // The dropped list of a combo: a press outside closes it.
    const RECT rc = Client(hwnd);
    if (!Contains(rc, pt)) {
      ComboListClosed(s->combo);
      return;
    }
    const int index = ItemAt(hwnd, *s, pt);
    s->tracking = true;
    if (index >= 0) {
      s->current = index;
      s->caret = index;
      InvalidateRect(hwnd, nullptr, TRUE);
    }
    return;
  }
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // SetFocus sends messages, and LBN_SETFOCUS may reach the parent, so the state is fetched again.
  s = StateOf<ListState>(hwnd);
  if (!s) return;
  const int index = ItemAt(hwnd, *s, pt);
  if (index < 0) return;
  s->tracking = true;
  SetCapture(hwnd);
  Choose(hwnd, index, true);
  // Choose may have told the parent, which may have closed the window in answer.
  if (doubleClick && IsWindow(hwnd)) {
    s = StateOf<ListState>(hwnd);
    if (s) Notify(hwnd, *s, LBN_DBLCLK);
  }
}

// Ends a press begun in the list; a release without one is ignored. In a combo's list, letting go
// away from the rows picks nothing and leaves the list as it is.
void Release(HWND hwnd, LPARAM lParam) {
  ListState* s = StateOf<ListState>(hwnd);
  if (!s || !s->tracking) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window.
  s->tracking = false;
  if (s->combo) {
    const int index = ItemAt(hwnd, *s, PointOf(lParam));
    if (index >= 0) ComboListPicked(s->combo, index);
    return;
  }
  ReleaseCapture();
}

// In a combo's list the marked row follows the pointer even with no button held. In a plain list
// the selection follows only during a press and only with single selection. Off the rows nothing
// changes.
void Drag(HWND hwnd, LPARAM lParam) {
  ListState* s = StateOf<ListState>(hwnd);
  if (!s) return;
  const int index = ItemAt(hwnd, *s, PointOf(lParam));
  if (index < 0) return;
  if (s->combo) {
    // The row under the pointer is the one a release would pick.
    if (s->current != index) {
      s->current = index;
      s->caret = index;
      InvalidateRect(hwnd, nullptr, TRUE);
    }
    return;
  }
  if (s->tracking && !Multiple(Style(hwnd))) Choose(hwnd, index, false);
}

// Works out a target row from the caret or the selection, limits it to the list, and then chooses
// it. With LBS_MULTIPLESEL the arrows move only the caret, and the space bar flips the row there.
void KeyMove(HWND hwnd, WPARAM key) {
  ListState* s = StateOf<ListState>(hwnd);
  if (!s || Count(*s) == 0) return;
  const int from = Multiple(Style(hwnd)) ? s->caret : std::max(0, s->current);
  // One row less than the view, so a page keeps a row in common with the last: with 10 in view it
  // moves 9.
  const int page = std::max(1, VisibleRows(hwnd, *s) - 1);
  int to = from;
  switch (key) {
    // With nothing selected, `from` is 0 although no row was chosen, so the first arrow press goes
    // to row 0 and does not step past it.
    case VK_UP: to = s->current < 0 && !Multiple(Style(hwnd)) ? 0 : from - 1; break;
    case VK_DOWN: to = s->current < 0 && !Multiple(Style(hwnd)) ? 0 : from + 1; break;
    case VK_PRIOR: to = from - page; break;
    case VK_NEXT: to = from + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count(*s) - 1; break;
    case VK_LEFT: to = MultiColumn(hwnd) ? from - RowsPerColumn(hwnd, *s) : from - 1; break;
    case VK_RIGHT: to = MultiColumn(hwnd) ? from + RowsPerColumn(hwnd, *s) : from + 1; break;
    case VK_SPACE:
      if (Style(hwnd) & LBS_MULTIPLESEL) Choose(hwnd, from, true);
      return;
    default: return;
  }
  to = std::clamp(to, 0, Count(*s) - 1);
  if (Style(hwnd) & LBS_MULTIPLESEL) {
    s->caret = to;
    ShowRow(hwnd, *s, to);
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
  Choose(hwnd, to, false);
}

// Sets the row height from the font, then lets the parent of an LBS_OWNERDRAWFIXED list replace
// it. A combo's list does not ask; its height can come through ListAttachCombo.
void Measure(HWND hwnd, ListState& s) {
  const DWORD style = Style(hwnd);
  s.itemHeight = LineHeight(hwnd, FontOf(&s));
  if (!(style & LBS_OWNERDRAWFIXED) || s.combo || IsComboList(hwnd)) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(IdOf(hwnd));
  mis.itemID = 0;
  mis.itemWidth = static_cast<UINT>(Client(hwnd).right);
  // The line height goes in as the proposal, so a parent that leaves the field alone keeps it.
  // Answers of 0 or from 0x8000 up are dropped.
  mis.itemHeight = static_cast<UINT>(s.itemHeight);
  SendMessageW(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  ListState* now = StateOf<ListState>(hwnd);
  if (now && mis.itemHeight > 0 && mis.itemHeight < 0x8000) now->itemHeight = static_cast<int>(mis.itemHeight);
}

// Returns the length without the terminator, or the size of the item data for a list without
// strings. Only that second form accepts a null buffer.
LRESULT CopyText(HWND hwnd, const ListState& s, WPARAM index, LPARAM buffer) {
  if (index >= s.rows.size()) return LB_ERR;
  const Row& row = s.rows[index];
  if (!HasStrings(Style(hwnd))) {
    // The caller's buffer may be a text buffer of any alignment.
    if (buffer) std::memcpy(reinterpret_cast<void*>(buffer), &row.data, sizeof row.data);
    return sizeof(ULONG_PTR);
  }
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  if (!out) return LB_ERR;
  // As on Windows the buffer must hold the whole text and its terminator.
  std::copy(row.text.begin(), row.text.end(), out);
  out[row.text.size()] = 0;
  return static_cast<LRESULT>(row.text.size());
}

// Without LBS_NOINTEGRALHEIGHT a list shows whole rows: its height is
// trimmed down to a multiple of the row height (never below one row).
void FitToRows(HWND hwnd) {
  ListState* s = StateOf<ListState>(hwnd);
  if (!s || s->fitting || s->combo || IsComboList(hwnd) || (Style(hwnd) & LBS_NOINTEGRALHEIGHT)) return;
  const RECT rc = Client(hwnd);
  // A client 100 high with rows of 16 has 4 left over, so the window is made 4 lower and the
  // client becomes 96. The borders keep their size because the same amount comes off the window
  // height.
  const int extra = rc.bottom % std::max(1, s->itemHeight);
  if (extra == 0 || rc.bottom < s->itemHeight) return;
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  s->fitting = true;
  SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top - extra,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s = StateOf<ListState>(hwnd);
  if (s) s->fitting = false;
}

}  // namespace

// Links the list to its combo; from then on its notifications stop and its drawing messages name
// the combo. An itemHeight of 0 or less keeps the measured one.
void ListAttachCombo(HWND list, HWND combo, int itemHeight) {
  ListState* s = StateOf<ListState>(list);
  if (!s) return;
  s->combo = combo;
  if (itemHeight > 0) s->itemHeight = itemHeight;
}

// Finds the middle of a row in screen coordinates, for a list box or for a combo whose list is
// open. It may scroll the list to bring the row into view. On false `screen` is not written.
bool ListRowPoint(HWND control, int index, POINT* screen) {
  HWND list = control;
  if (HWND inner = ComboListOf(control)) {
    if (!ComboIsDropped(control)) return false;
    list = inner;
  }
  ListState* s = StateOf<ListState>(list);
  if (!s || index < 0 || index >= Count(*s)) return false;
  ShowRow(list, *s, index);
  const RECT rc = ItemRect(list, *s, index);
  POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  if (!ClientToScreen(list, &pt)) return false;
  *screen = pt;
  return true;
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListState* s = StateForMessage<ListState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const DWORD style = Style(hwnd);
  switch (msg) {
    case WM_CREATE:
      // The height has to be known before FitToRows can trim to a multiple of it.
      Measure(hwnd, *s);
      FitToRows(hwnd);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      // A fixed owner-drawn list keeps its height, as that may be the parent's answer to
      // WM_MEASUREITEM.
      if (!(style & LBS_OWNERDRAWFIXED)) s->itemHeight = LineHeight(hwnd, FontOf(s));
      FitToRows(hwnd);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_NCPAINT:
      // The default drawing of the frame comes first, or it could cover the strips.
      DefWindowProcW(hwnd, msg, wParam, lParam);
      s = StateOf<ListState>(hwnd);
      if (s) DrawStrip(hwnd, *s);
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == static_cast<WPARAM>(HTVSCROLL)) {
        POINT o{0, 0};
        ClientToScreen(hwnd, &o);
        // Non-client mouse messages carry screen coordinates, so the client origin is taken off.
        // Returning here keeps the press from DefWindowProcW.
        StripClick(hwnd, *s, POINT{0, PointOf(lParam).y - o.y});
        return 0;
      }
      if (wParam == static_cast<WPARAM>(HTHSCROLL) && HasColumnStrip(hwnd)) {
        POINT o{0, 0};
        ClientToScreen(hwnd, &o);
        ColumnStripClick(hwnd, *s, PointOf(lParam).x - o.x);
        return 0;
      }
      break;
    // Paint fills the whole client area itself; erasing before it would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
      FitToRows(hwnd);
      s = StateOf<ListState>(hwnd);
      // A higher window lowers MaxTop: 20 rows at top 10 with 10 in view must go back to top 5
      // when 15 fit.
      if (s) SetTop(hwnd, *s, s->top);
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, *s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, *s, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: Press(hwnd, lParam, false); return 0;
    case WM_LBUTTONDBLCLK: Press(hwnd, lParam, true); return 0;
    case WM_MOUSEMOVE: Drag(hwnd, lParam); return 0;
    case WM_LBUTTONUP: Release(hwnd, lParam); return 0;
    case WM_CAPTURECHANGED:
      s->tracking = false;
      // lParam is the window that gains the capture. If that is another one, an open combo list
      // closes.
      if (s->combo && ComboIsDropped(s->combo) && reinterpret_cast<HWND>(lParam) != hwnd) ComboListClosed(s->combo);
      return 0;
    case WM_KEYDOWN: KeyMove(hwnd, wParam); return 0;
    case WM_MOUSEWHEEL: {
      const int delta = static_cast<SHORT>(HIWORD(wParam));
      // One notch is 120 and moves a single-column list three rows; a positive delta goes towards
      // the start.
      SetTop(hwnd, *s, s->top - (delta / 120) * 3);
      return 0;
    }
    case WM_VSCROLL:
      switch (LOWORD(wParam)) {
        case SB_LINEUP: SetTop(hwnd, *s, s->top - 1); break;
        case SB_LINEDOWN: SetTop(hwnd, *s, s->top + 1); break;
        case SB_PAGEUP: SetTop(hwnd, *s, s->top - VisibleRows(hwnd, *s)); break;
        case SB_PAGEDOWN: SetTop(hwnd, *s, s->top + VisibleRows(hwnd, *s)); break;
        case SB_TOP: SetTop(hwnd, *s, 0); break;
        case SB_BOTTOM: SetTop(hwnd, *s, MaxTop(hwnd, *s)); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: SetTop(hwnd, *s, HIWORD(wParam)); break;
        default: break;
      }
      return 0;
    case WM_HSCROLL: {
      // A multi-column list moves by whole columns; the thumb's position is
      // a column.
      if (!MultiColumn(hwnd)) return 0;
      const int rows = RowsPerColumn(hwnd, *s);
      const int page = ColumnsShown(hwnd, *s) * rows;
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: SetTop(hwnd, *s, s->top - rows); break;
        case SB_LINERIGHT: SetTop(hwnd, *s, s->top + rows); break;
        case SB_PAGELEFT: SetTop(hwnd, *s, s->top - page); break;
        case SB_PAGERIGHT: SetTop(hwnd, *s, s->top + page); break;
        case SB_LEFT: SetTop(hwnd, *s, 0); break;
        case SB_RIGHT: SetTop(hwnd, *s, MaxTop(hwnd, *s)); break;
        case SB_THUMBPOSITION:
        // Thumb position 3 with 5 rows per column means row 15.
        case SB_THUMBTRACK: SetTop(hwnd, *s, HIWORD(wParam) * rows); break;
        default: break;
      }
      return 0;
    }

    case LB_ADDSTRING: return Insert(hwnd, *s, -1, lParam, true);
    case LB_INSERTSTRING: return Insert(hwnd, *s, static_cast<int>(static_cast<LONG>(wParam)), lParam, false);
    case LB_DELETESTRING: {
      if (wParam >= s->rows.size()) return LB_ERR;
      const int index = static_cast<int>(wParam);
      s->rows.erase(s->rows.begin() + index);
      // Deleting the selected row leaves no selection; deleting one before it moves the index down
      // by one.
      if (s->current == index) s->current = -1;
      else if (s->current > index) --s->current;
      s->caret = std::clamp(s->caret, 0, std::max(0, Count(*s) - 1));
      // Fewer rows may lower MaxTop, so `top` is limited again.
      SetTop(hwnd, *s, s->top);
      InvalidateRect(hwnd, nullptr, TRUE);
      return Count(*s);
    }
    case LB_RESETCONTENT:
      s->rows.clear();
      s->current = -1;
      s->caret = 0;
      s->top = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT: return Count(*s);
    // With multiple selection there is no single selected row, so the caret is returned.
    case LB_GETCURSEL: return Multiple(style) ? s->caret : s->current;
    case LB_SETCURSEL: {
      if (Multiple(style)) return LB_ERR;
      const auto index = static_cast<int>(static_cast<LONG>(wParam));
      if (index < 0 || index >= Count(*s)) {
        // An index of -1 is the way to clear the selection, and it returns LB_ERR even though the
        // clearing is done. The caret stays. No LBN_SELCHANGE is sent for changes made by message.
        s->current = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return LB_ERR;
      }
      s->current = index;
      s->caret = index;
      ShowRow(hwnd, *s, index);
      InvalidateRect(hwnd, nullptr, TRUE);
      return index;
    }
    case LB_GETSEL:
      if (wParam >= s->rows.size()) return LB_ERR;
      return Multiple(style) ? s->rows[wParam].selected : static_cast<int>(wParam) == s->current;
    case LB_SETSEL: {
      if (!Multiple(style)) return LB_ERR;
      const auto index = static_cast<int>(static_cast<LONG>(lParam));
      if (index >= Count(*s)) return LB_ERR;
      for (int i = 0; i < Count(*s); ++i) {
        // A negative index applies the state to every row.
        if (index < 0 || i == index) s->rows[static_cast<size_t>(i)].selected = wParam != 0;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!Multiple(style)) return LB_ERR;
      return std::count_if(s->rows.begin(), s->rows.end(), [](const Row& r) { return r.selected; });
    }
    case LB_GETSELITEMS: {
      if (!Multiple(style)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // Stops when the caller's buffer of wParam entries is full. A null buffer gives 0.
      for (int i = 0; i < Count(*s) && out && n < static_cast<int>(wParam); ++i) {
        if (s->rows[static_cast<size_t>(i)].selected) out[n++] = i;
      }
      return n;
    }
    case LB_GETTEXT: return CopyText(hwnd, *s, wParam, lParam);
    case LB_GETTEXTLEN:
      if (wParam >= s->rows.size()) return LB_ERR;
      return HasStrings(style) ? static_cast<LRESULT>(s->rows[wParam].text.size()) : sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
      if (wParam >= s->rows.size()) return LB_ERR;
      return static_cast<LRESULT>(s->rows[wParam].data);
    case LB_SETITEMDATA:
      if (wParam >= s->rows.size()) return LB_ERR;
      s->rows[wParam].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    case LB_FINDSTRING: return Find(hwnd, *s, wParam, lParam, false);
    case LB_FINDSTRINGEXACT: return Find(hwnd, *s, wParam, lParam, true);
    case LB_SELECTSTRING: {
      const LRESULT index = Find(hwnd, *s, wParam, lParam, false);
      // The search has no side effect, so a failure leaves selection and caret as they were.
      if (index == LB_ERR || Multiple(style)) return LB_ERR;
      s->current = static_cast<int>(index);
      s->caret = s->current;
      ShowRow(hwnd, *s, s->current);
      InvalidateRect(hwnd, nullptr, TRUE);
      return index;
    }
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX:
      // An empty list is let through, and SetTop then limits the value to 0.
      if (static_cast<int>(wParam) >= Count(*s) && Count(*s) > 0) return LB_ERR;
      SetTop(hwnd, *s, static_cast<int>(wParam));
      return 0;
    case LB_GETITEMHEIGHT: return s->itemHeight;
    case LB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      s->itemHeight = LOWORD(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out || wParam >= s->rows.size()) return LB_ERR;
      *out = ItemRect(hwnd, *s, static_cast<int>(wParam));
      return 0;
    }
    case LB_SETCOLUMNWIDTH:
      s->columnWidth = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_SETCARETINDEX:
      if (wParam >= s->rows.size()) return LB_ERR;
      s->caret = static_cast<int>(wParam);
      ShowRow(hwnd, *s, s->caret);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETCARETINDEX: return s->caret;
    case LB_ITEMFROMPOINT: {
      const POINT pt = PointOf(lParam);
      const int index = ItemAt(hwnd, *s, pt);
      if (index >= 0) return MAKELRESULT(static_cast<WORD>(index), 0);
      // The high word 1 says the point is on no row. The low word then names the last row, 11 in a
      // list of 12, or 0 in an empty list.
      return MAKELRESULT(static_cast<WORD>(std::max(0, Count(*s) - 1)), 1);
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ctl
