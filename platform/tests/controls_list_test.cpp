// List boxes and combo boxes: rows, selection and its notifications,
// owner drawing, the parent's background brush, the dropped list.
#include "controls_fixture.h"
#include "platform/host.h"

namespace {

using ListTest = ControlTest;

// The notifications without the focus ones.
std::vector<UINT> Choices(std::vector<UINT> codes, UINT setFocus, UINT killFocus) {
  // Focus notifications depend on where the focus was before, so tests about choices drop them.
  // The order of the other codes is kept, and the caller's vector is untouched because the
  // argument is a copy.
  codes.erase(std::remove_if(codes.begin(), codes.end(), [&](UINT c) { return c == setFocus || c == killFocus; }),
              codes.end());
  return codes;
}

void AddRows(HWND h, UINT msg, std::initializer_list<const char16_t*> rows) {
  // The message is a parameter so that list boxes and combo boxes can share this. It must be one
  // that ignores wParam and takes the string in lParam, such as LB_ADDSTRING or CB_ADDSTRING.
  for (const char16_t* r : rows) SendMessageW(h, msg, 0, reinterpret_cast<LPARAM>(r));
}

TEST_F(ListTest, ClickingARowSelectsItAndANotifyingListSaysSo) {
  // The two lists differ just in LBS_NOTIFY, so a difference in what the parent hears comes from
  // that style.
  HWND notify = Make(WC_LISTBOXW, LBS_NOTIFY, 10, 10, 150, 100, 101);
  HWND quiet = Make(WC_LISTBOXW, 0, 200, 10, 150, 100, 102);
  for (HWND h : {notify, quiet}) AddRows(h, LB_ADDSTRING, {u"Alpha", u"Beta", u"Gamma"});
  const LRESULT height = SendMessageW(notify, LB_GETITEMHEIGHT, 0, 0);
  ASSERT_GT(height, 0);
  // Rows are counted from the top of the client area, so one and a half heights fall in the middle
  // of row 1 whatever the font.
  const int y = static_cast<int>(height + height / 2);  // the middle of row 1
  // The click on the other list stands between the two on the first one, so those two do not make
  // a double click.
  ASSERT_TRUE(Run({On(notify, HostUiStep::ClickAt(0, 20, y)), On(quiet, HostUiStep::ClickAt(0, 20, y)),
                   On(notify, HostUiStep::ClickAt(0, 20, y))}));
  EXPECT_EQ(SendMessageW(notify, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(quiet, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Choices(Codes(WM_COMMAND, 101), LBN_SETFOCUS, LBN_KILLFOCUS), std::vector<UINT>{LBN_SELCHANGE})
      << "a second click on the row changes nothing";
  EXPECT_TRUE(Codes(WM_COMMAND, 102).empty());
  // The program's own selection says nothing.
  Hooks().notes.clear();
  EXPECT_EQ(SendMessageW(notify, LB_SETCURSEL, 2, 0), 2);
  // Row 7 does not exist. The failed call also drops the selection made on the line before, as the
  // next line checks.
  EXPECT_EQ(SendMessageW(notify, LB_SETCURSEL, 7, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(notify, LB_GETCURSEL, 0, 0), -1);
  EXPECT_TRUE(Codes(WM_COMMAND, 101).empty());
  // Keys move the selection as a user's choice.
  SendMessageW(notify, LB_SETCURSEL, 0, 0);
  SetFocus(notify);
  ASSERT_TRUE(Run({On(notify, HostUiStep::Key(0, VK_DOWN)), On(notify, HostUiStep::Key(0, VK_END))}));
  EXPECT_EQ(SendMessageW(notify, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Choices(Codes(WM_COMMAND, 101), LBN_SETFOCUS, LBN_KILLFOCUS),
            (std::vector<UINT>{LBN_SELCHANGE, LBN_SELCHANGE}));
}

TEST_F(ListTest, RowsStringsDataAndSearch) {
  HWND h = Make(WC_LISTBOXW, LBS_SORT, 10, 10, 150, 100, 103);
  AddRows(h, LB_ADDSTRING, {u"pear", u"Apple", u"banana", u"apricot"});
  WCHAR text[32] = {};
  std::vector<std::u16string> order;
  for (int i = 0; i < SendMessageW(h, LB_GETCOUNT, 0, 0); ++i) {
    SendMessageW(h, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    order.push_back(text);
  }
  // The order ignores case: "Apple" comes before "apricot" because "p" comes before "r" in the
  // third place.
  EXPECT_EQ(order, (std::vector<std::u16string>{u"Apple", u"apricot", u"banana", u"pear"}));
  // The search starts at the row following "after" and wraps, so -1 starts at row 0. From row 1,
  // "ap" passes "banana" and "pear" and comes round to "Apple" at 0. An exact search ignores case
  // too but wants the whole string, so "apri" finds nothing.
  struct Case {
    UINT msg;
    LONG after;
    const char16_t* wanted;
    LRESULT found;
  } cases[] = {
      {LB_FINDSTRING, -1, u"ap", 0},        {LB_FINDSTRING, 0, u"ap", 1},
      {LB_FINDSTRING, 1, u"ap", 0},         // wraps to the start
      {LB_FINDSTRINGEXACT, -1, u"APRICOT", 1}, {LB_FINDSTRINGEXACT, -1, u"apri", LB_ERR},
      {LB_FINDSTRING, -1, u"kiwi", LB_ERR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageW(h, c.msg, static_cast<WPARAM>(c.after), reinterpret_cast<LPARAM>(c.wanted)), c.found)
        << HostToUtf8(c.wanted) << " after " << c.after;
  }
  // Data is attached to a row that already has a string; the two are kept side by side.
  EXPECT_EQ(SendMessageW(h, LB_SETITEMDATA, 2, 0x1234), TRUE);
  EXPECT_EQ(SendMessageW(h, LB_GETITEMDATA, 2, 0), 0x1234);
  EXPECT_EQ(SendMessageW(h, LB_GETITEMDATA, 9, 0), LB_ERR);
  // Row 3 is "pear", four characters. Row 4 is one past the last row.
  EXPECT_EQ(SendMessageW(h, LB_GETTEXTLEN, 3, 0), 4);
  EXPECT_EQ(SendMessageW(h, LB_GETTEXTLEN, 4, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(h, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"first?")), 1) << "insert does not sort";
  // Deleting answers the number of rows left: five after the insert, four now. That makes index 4
  // invalid for the next call.
  EXPECT_EQ(SendMessageW(h, LB_DELETESTRING, 1, 0), 4);
  EXPECT_EQ(SendMessageW(h, LB_DELETESTRING, 4, 0), LB_ERR);
  SendMessageW(h, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(h, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(h, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"a")), LB_ERR);
}

TEST_F(ListTest, AnOwnerDrawnListIsMeasuredWhenMadeAndDrawsEachVisibleRowOnce) {
  // Must be set before the list is made, because a list with a fixed row height asks for it once,
  // during creation.
  Hooks().measureHeight = 20;
  HWND h = Make(WC_LISTBOXW, LBS_OWNERDRAWFIXED | LBS_NOTIFY, 10, 10, 150, 70, 104);
  const auto measures = Notes(WM_MEASUREITEM);
  ASSERT_EQ(measures.size(), 1u);
  EXPECT_EQ(measures[0].type, ODT_LISTBOX);
  EXPECT_EQ(measures[0].code, 0u);
  EXPECT_EQ(SendMessageW(h, LB_GETITEMHEIGHT, 0, 0), 20);
  // Without strings the lParam is itself the value of the row: row 4 gets 5 * 100 = 500.
  for (LPARAM data = 1; data <= 10; ++data) SendMessageW(h, LB_ADDSTRING, 0, data * 100);
  EXPECT_EQ(SendMessageW(h, LB_GETITEMDATA, 4, 0), 500) << "without LBS_HASSTRINGS a row is its data";
  SendMessageW(h, LB_SETCURSEL, 1, 0);
  // Cleared after the selection is set, because that may draw rows as well. The full invalidation
  // then brings one complete painting.
  Hooks().notes.clear();
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  const auto draws = Notes(WM_DRAWITEM);
  std::vector<UINT> rows;
  for (const auto& d : draws) {
    rows.push_back(d.code);
    EXPECT_EQ(d.type, ODT_LISTBOX);
    EXPECT_EQ(d.from, h);
    // ParentProc packs itemAction into the high word of state, hence the shift. The low word holds
    // the item state tested next.
    EXPECT_EQ(d.state >> 16, ODA_DRAWENTIRE);
    EXPECT_EQ((d.state & ODS_SELECTED) != 0, d.code == 1u);
  }
  EXPECT_EQ(rows, (std::vector<UINT>{0, 1, 2})) << "a list of 70 pixels shows three whole rows of 20";
  RECT client{};
  GetClientRect(h, &client);
  EXPECT_EQ(client.bottom % 20, 0) << "its height was trimmed to whole rows";
  // Scrolled, the rows in view are drawn.
  SendMessageW(h, LB_SETTOPINDEX, 5, 0);
  Hooks().notes.clear();
  UpdateWindow(h);
  rows.clear();
  for (const auto& d : Notes(WM_DRAWITEM)) rows.push_back(d.code);
  EXPECT_EQ(rows, (std::vector<UINT>{5, 6, 7}));
  // With LBS_NOINTEGRALHEIGHT the list keeps its height and draws the part of a fourth row.
  HWND tall = Make(WC_LISTBOXW, LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 200, 10, 150, 70, 124);
  for (LPARAM data = 1; data <= 10; ++data) SendMessageW(tall, LB_ADDSTRING, 0, data);
  Hooks().notes.clear();
  InvalidateRect(tall, nullptr, TRUE);
  UpdateWindow(tall);
  rows.clear();
  for (const auto& d : Notes(WM_DRAWITEM)) rows.push_back(d.code);
  EXPECT_EQ(rows, (std::vector<UINT>{0, 1, 2, 3}));
}

TEST_F(ListTest, TheParentsBrushPaintsTheBackground) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // ParentProc returns this brush when the list asks for its colours. With no rows in the list,
  // what shows is background.
  Hooks().listBrush = red;
  HWND h = Make(WC_LISTBOXW, 0, 10, 10, 100, 60, 105);
  const std::string png = root_.path() + "/list.png";
  ASSERT_TRUE(HostUiCaptureWindow(parent_, png));
  int w = 0, ht = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(HostReadPng(png, &w, &ht, &px));
  RECT rc{};
  GetWindowRect(h, &rc);
  RECT pr{};
  GetWindowRect(parent_, &pr);
  // The middle of the 100 by 60 box asked for, well away from its edges, moved from screen to
  // picture coordinates.
  const int x = rc.left - pr.left + 50;
  const int y = rc.top - pr.top + 30;
  ASSERT_LT(y * w + x, static_cast<int>(px.size()));
  // The picture stores red in the high byte, unlike a COLORREF, where red is the low byte.
  EXPECT_EQ(px[static_cast<size_t>(y * w + x)], 0xFF0000u);
  // The list goes first, because it would otherwise still paint with a deleted brush.
  DestroyWindow(h);
  DeleteObject(red);
}

TEST_F(ListTest, MultipleSelectionAndColumns) {
  HWND multi = Make(WC_LISTBOXW, LBS_MULTIPLESEL | LBS_NOTIFY, 10, 10, 150, 100, 106);
  AddRows(multi, LB_ADDSTRING, {u"a", u"b", u"c", u"d"});
  const int h = static_cast<int>(SendMessageW(multi, LB_GETITEMHEIGHT, 0, 0));
  // In this style a click toggles its row: row 0 goes on, row 2 goes on, row 0 goes off again.
  // Just row 2 is left.
  ASSERT_TRUE(Run({On(multi, HostUiStep::ClickAt(0, 10, h / 2)), On(multi, HostUiStep::ClickAt(0, 10, 2 * h + h / 2)),
                   On(multi, HostUiStep::ClickAt(0, 10, h / 2))}));
  int picked[4] = {};
  EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 1);
  // The 4 is the room in the array; the answer is the number of indexes written to it.
  EXPECT_EQ(SendMessageW(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(picked)), 1);
  EXPECT_EQ(picked[0], 2);
  EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 0, 0), LB_ERR) << "not for a multiple-selection list";
  // An lParam of -1 applies the change to every row.
  SendMessageW(multi, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 4);

  // Three row heights make three rows a column: 0 to 2, 3 to 5, then 6 and 7.
  HWND columns = Make(WC_LISTBOXW, LBS_MULTICOLUMN, 10, 150, 200, 3 * h, 107);
  for (int i = 0; i < 8; ++i) SendMessageW(columns, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
  SendMessageW(columns, LB_SETCOLUMNWIDTH, 60, 0);
  RECT rc{};
  ASSERT_EQ(SendMessageW(columns, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&rc)), 0);
  EXPECT_EQ(rc.left, 60) << "three rows a column: row 4 is the second column's second row";
  EXPECT_EQ(rc.top, h);
  EXPECT_EQ(rc.right, 120);
  // x 130 is in column 130 / 60 = 2 and y is just inside row 1 of it, so the index is 2 * 3 + 1 =
  // 7.
  EXPECT_EQ(SendMessageW(columns, LB_ITEMFROMPOINT, 0, MAKELPARAM(130, static_cast<WORD>(h + 1))), 7);
}

using ComboTest = ControlTest;

TEST_F(ComboTest, AnOwnerDrawnComboMeasuresTheFieldThenTheRowsWhenMade) {
  // Set before the combo is made, since both questions are asked during its creation.
  Hooks().measureHeight = 18;
  HWND c = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 10, 150, 120, 110);
  const auto measures = Notes(WM_MEASUREITEM);
  ASSERT_EQ(measures.size(), 2u);
  // An item id of -1 asks about the field; id 0 asks about the rows of the list.
  EXPECT_EQ(measures[0].code, static_cast<UINT>(-1));
  EXPECT_EQ(measures[1].code, 0u);
  EXPECT_EQ(measures[0].type, ODT_COMBOBOX);
  EXPECT_EQ(measures[0].id, 110);
  EXPECT_EQ(SendMessageW(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 18);
  EXPECT_EQ(SendMessageW(c, CB_GETITEMHEIGHT, 0, 0), 18);
  RECT rc{};
  GetWindowRect(c, &rc);
  EXPECT_LT(rc.bottom - rc.top, 120) << "the window is the field; the list drops below it";
}

TEST_F(ComboTest, AUsersChoiceNotifiesTheProgramsDoesNot) {
  HWND c = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, 10, 10, 150, 120, 111);
  AddRows(c, CB_ADDSTRING, {u"Letter", u"Legal", u"A4", u"A5"});
  EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, 1, 0), 1);
  EXPECT_TRUE(Codes(WM_COMMAND, 111).empty());
  WCHAR text[16] = {};
  // A drop-down list has no edit, so its window text is the string of the chosen row.
  EXPECT_EQ(GetWindowTextW(c, text, 16), 5);
  EXPECT_EQ(std::u16string(text), u"Legal");
  ASSERT_TRUE(Run({On(c, HostUiStep::SelectText(0, u"A4"))}));
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 2);
  const auto codes = Choices(Codes(WM_COMMAND, 111), CBN_SETFOCUS, CBN_KILLFOCUS);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), CBN_DROPDOWN);
  // Counted rather than compared in full: walking to the row may bring other codes between the
  // drop-down and the choice, but the choice must be told once.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_SELCHANGE), 1);
  EXPECT_EQ(codes.back(), CBN_SELCHANGE) << "the choice is told once the list closed";
  EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  // An open list captures the mouse to notice clicks outside it. A capture left behind would keep
  // the mouse from other windows.
  EXPECT_EQ(GetCapture(), nullptr);
  // Picking the row that is already chosen is a choice too: the page code
  // re-runs its rules on it.
  Hooks().notes.clear();
  // The pause separates this choice from the last one. Row 2 is "A4", which is already selected.
  ASSERT_TRUE(Run({On(c, HostUiStep::Wait(1000)), On(c, HostUiStep::Select(0, 2))}));
  const auto again = Choices(Codes(WM_COMMAND, 111), CBN_SETFOCUS, CBN_KILLFOCUS);
  EXPECT_EQ(again, (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
}

TEST_F(ComboTest, TheDroppedListLiesBelowTheFieldAndAClickOutsideCancels) {
  HWND c = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, 10, 10, 150, 120, 112);
  AddRows(c, CB_ADDSTRING, {u"One", u"Two", u"Three"});
  SendMessageW(c, CB_SETCURSEL, 0, 0);
  RECT field{};
  GetWindowRect(c, &field);
  RECT dropped{};
  // The rectangle is available while the list is closed, in screen coordinates, so it can be
  // compared with the window rectangle of the field.
  ASSERT_EQ(SendMessageW(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)), CB_OKAY);
  EXPECT_EQ(dropped.left, field.left);
  EXPECT_EQ(dropped.right, field.right);
  EXPECT_EQ(dropped.top, field.bottom);
  EXPECT_GT(dropped.bottom, dropped.top);
  bool droppedDuring = false;
  // The state is read between the two clicks, because by the time Run returns the list has closed
  // again. The point 400, 300 lies in the parent, clear of the field and of the dropped list.
  ASSERT_TRUE(Run({On(c, HostUiStep::Click(0)), HostUiStep::Check([&] {
                     droppedDuring = SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0) != 0;
                   }),
                   On(parent_, HostUiStep::ClickAt(0, 400, 300))}));
  EXPECT_TRUE(droppedDuring);
  EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 0);
  // A cancelled list reports CBN_SELENDCANCEL in place of CBN_SELENDOK, and no CBN_SELCHANGE
  // follows. The focus code comes first because the opening click gives the combo the focus.
  EXPECT_EQ(Codes(WM_COMMAND, 112), (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboTest, AnOwnerDrawnComboDrawsItsFieldAndTheDroppedRows) {
  HWND c = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 10, 150, 200, 113);
  AddRows(c, CB_ADDSTRING, {u"One", u"Two", u"Three"});
  SendMessageW(c, CB_SETCURSEL, 1, 0);
  Hooks().notes.clear();
  UpdateWindow(c);
  auto draws = Notes(WM_DRAWITEM);
  // While the list is closed just the field is drawn, marked by ODS_COMBOBOXEDIT and carrying the
  // index of the chosen row.
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_TRUE(draws[0].state & ODS_COMBOBOXEDIT);
  EXPECT_EQ(draws[0].code, 1u);
  EXPECT_EQ(draws[0].type, ODT_COMBOBOX);
  Hooks().notes.clear();
  std::vector<UINT> rows;
  // The field may be drawn again as the list opens, so its drawings are left out. The rows are
  // collected while the list is open, and Escape then closes it.
  ASSERT_TRUE(Run({On(c, HostUiStep::Click(0)), HostUiStep::Check([&] {
                     for (const auto& d : Notes(WM_DRAWITEM))
                       if (!(d.state & ODS_COMBOBOXEDIT)) rows.push_back(d.code);
                   }),
                   On(c, HostUiStep::Key(0, VK_ESCAPE))}));
  EXPECT_EQ(rows, (std::vector<UINT>{0, 1, 2}));
  // The length is given without the terminator: "Three" is 5, and the copy below answers the same
  // number.
  EXPECT_EQ(SendMessageW(c, CB_GETLBTEXTLEN, 2, 0), 5);
  WCHAR text[8] = {};
  EXPECT_EQ(SendMessageW(c, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)), 5);
  EXPECT_EQ(std::u16string(text), u"Three");
}

TEST_F(ComboTest, KeysChooseWhileClosed) {
  HWND c = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, 10, 10, 150, 120, 114);
  AddRows(c, CB_ADDSTRING, {u"One", u"Two", u"Three"});
  SendMessageW(c, CB_SETCURSEL, 0, 0);
  SetFocus(c);
  Hooks().notes.clear();
  // From row 0 the first two keys reach 1 and 2. The third finds no further row, so it moves
  // nothing and sends nothing.
  ASSERT_TRUE(Run({On(c, HostUiStep::Key(0, VK_DOWN)), On(c, HostUiStep::Key(0, VK_DOWN)),
                   On(c, HostUiStep::Key(0, VK_DOWN))}));
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Codes(WM_COMMAND, 114), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELCHANGE})) << "no change at the end";
}

}  // namespace

namespace {

// A multi-column list with WS_HSCROLL has its scroll bar under the
// columns: the client area is that much lower, the arrows move the columns
// by one, the strip beside the thumb by the columns in view, and the
// program's WM_HSCROLL by the same steps; nothing scrolls before the first
// column or past the last ones.
TEST_F(ListTest, TheColumnsOfAMultiColumnListScrollUnderItsScrollBar) {
  // Both lists are made the same size, so the difference in client height is the scroll bar alone.
  // The extra height leaves the scrolling list room for rows.
  const int strip = GetSystemMetrics(SM_CYHSCROLL);
  HWND plain = Make(WC_LISTBOXW, LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT, 10, 10, 122, 40 + strip, 110);
  HWND h = Make(WC_LISTBOXW, LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT | WS_HSCROLL, 10, 100, 122, 40 + strip, 111);
  RECT plainClient{};
  RECT client{};
  GetClientRect(plain, &plainClient);
  GetClientRect(h, &client);
  EXPECT_EQ(client.bottom, plainClient.bottom - strip);
  EXPECT_EQ(client.right, plainClient.right);
  const int row = static_cast<int>(SendMessageW(h, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(row, 0);
  // The rows in a column follow from the font and the client height: a client height of 40 with
  // rows of 16 gives 2. The checks below are therefore written in columns times this number.
  const int rows = static_cast<int>(client.bottom) / row;
  ASSERT_GE(rows, 1);
  // Two columns of 60 in view, seven in all.
  SendMessageW(h, LB_SETCOLUMNWIDTH, 60, 0);
  // Fills seven columns exactly. With two in view, the first column can be at most 7 - 2 = 5.
  for (int i = 0; i < 7 * rows; ++i) SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
  // Client coordinates below the client area: half a strip further down is the middle of the
  // scroll bar.
  const int below = static_cast<int>(client.bottom) + strip / 2;
  const int right = static_cast<int>(client.right);
  // The arrows change the first column by one and the strip by two, as in 1 to 3 and 5 to 3. At
  // either end the column stays where it is.
  struct Step {
    const char* what;
    int from;  // the first column in view before the click
    int x;
    int to;    // and after it
  } const steps[] = {
      {"the right arrow", 0, right - 3, 1},
      {"the right arrow again", 1, right - 3, 2},
      {"the left arrow", 2, 3, 1},
      {"the strip right of the thumb", 1, right - strip - 2, 3},
      {"the strip left of the thumb", 5, strip + 2, 3},
      {"the left arrow at the first column", 0, 3, 0},
      {"the right arrow at the last columns", 5, right - 3, 5},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Each step sets its own starting column, so one wrong step does not spoil the next. The top
    // index is that of the first row in the column.
    SendMessageW(h, LB_SETTOPINDEX, static_cast<WPARAM>(s.from * rows), 0);
    ASSERT_EQ(SendMessageW(h, LB_GETTOPINDEX, 0, 0), s.from * rows);
    // The pause keeps this click and the next step's click, often at the same place, from counting
    // as a double click.
    ASSERT_TRUE(Run({On(h, HostUiStep::ClickAt(0, s.x, below)), On(h, HostUiStep::Wait(600))}));
    EXPECT_EQ(SendMessageW(h, LB_GETTOPINDEX, 0, 0), s.to * rows);
    EXPECT_EQ(SendMessageW(h, LB_GETCURSEL, 0, 0), LB_ERR) << "a click on the scroll bar chooses no row";
  }
  // Unlike the clicks, these run on from each other: 5, then 4, then a page of two to 2, and so
  // on. For SB_THUMBPOSITION the high word carries the column to go to.
  struct Scroll {
    WPARAM code;
    int to;  // in columns
  } const scrolls[] = {{SB_RIGHT, 5}, {SB_LINELEFT, 4}, {SB_PAGELEFT, 2}, {SB_LINERIGHT, 3},
                       {SB_LEFT, 0}, {SB_PAGERIGHT, 2}, {MAKEWPARAM(SB_THUMBPOSITION, 4), 4}, {SB_LINELEFT, 3}};
  for (const Scroll& s : scrolls) {
    SendMessageW(h, WM_HSCROLL, s.code, 0);
    EXPECT_EQ(SendMessageW(h, LB_GETTOPINDEX, 0, 0), s.to * rows) << "scroll code " << LOWORD(s.code);
  }
  // A row chosen by the program is brought into view with its column.
  SendMessageW(h, LB_SETTOPINDEX, 0, 0);
  SendMessageW(h, LB_SETCURSEL, static_cast<WPARAM>(7 * rows - 1), 0);
  // The last row is in column 6. Bringing it into view on the right makes column 5 the first one.
  EXPECT_EQ(SendMessageW(h, LB_GETTOPINDEX, 0, 0), 5 * rows);
}

TEST_F(ListTest, ARowPointScrollsTheRowIntoView) {
  HWND h = Make(WC_LISTBOXW, LBS_NOTIFY | WS_VSCROLL, 10, 10, 150, 60, 108);
  for (int i = 0; i < 20; ++i) SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
  POINT pt{};
  // Row 15 is out of view at first, so the helper has to scroll the list before it can give a
  // point. The point is in screen coordinates, which WindowFromPoint expects.
  ASSERT_TRUE(HostListRowPoint(h, 15, &pt));
  EXPECT_GT(SendMessageW(h, LB_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(WindowFromPoint(pt), h);
  ASSERT_TRUE(ScreenToClient(h, &pt));
  // The low word is the row; the high word tells whether the point is outside the client area.
  EXPECT_EQ(LOWORD(SendMessageW(h, LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)))), 15);
  // Twenty rows end at index 19.
  EXPECT_FALSE(HostListRowPoint(h, 20, &pt));
  // The arrows of the scroll bar beside the rows move them a row at a time.
  SendMessageW(h, LB_SETTOPINDEX, 3, 0);
  RECT client{};
  GetClientRect(h, &client);
  // The scroll bar lies outside the client area, so x goes past its right edge. Near the bottom is
  // the lower arrow, which moves row 3 to 4.
  ASSERT_TRUE(Run({On(h, HostUiStep::ClickAt(0, client.right + 5, client.bottom - 4))}));
  EXPECT_EQ(SendMessageW(h, LB_GETTOPINDEX, 0, 0), 4);
  ASSERT_TRUE(Run({On(h, HostUiStep::ClickAt(0, client.right + 5, 4))}));
  // The pause makes this a second single click: the two clicks on the upper arrow go from 4 to 3
  // to 2.
  ASSERT_TRUE(Run({On(h, HostUiStep::Wait(600)), On(h, HostUiStep::ClickAt(0, client.right + 5, 4))}));
  EXPECT_EQ(SendMessageW(h, LB_GETTOPINDEX, 0, 0), 2);
  // The wheel turns three rows a notch.
  ASSERT_TRUE(Run({On(h, HostUiStep::Scroll(0, -2))}));
  EXPECT_EQ(SendMessageW(h, LB_GETTOPINDEX, 0, 0), 8);
  ASSERT_TRUE(Run({On(h, HostUiStep::Scroll(0, 1))}));
  EXPECT_EQ(SendMessageW(h, LB_GETTOPINDEX, 0, 0), 5);
  EXPECT_FALSE(HostListRowPoint(parent_, 0, &pt)) << "not a list";
  HWND c = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, 200, 10, 150, 100, 109);
  SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"only"));
  EXPECT_FALSE(HostListRowPoint(c, 0, &pt)) << "a closed combo shows no rows";
}

TEST_F(ComboTest, ADropDownComboEditsItsField) {
  HWND c = Make(WC_COMBOBOXW, CBS_DROPDOWN, 10, 10, 150, 100, 115);
  for (const char16_t* s : {u"10", u"20"}) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // A combo of this style keeps its text in a child edit, which has the id 1001.
  HWND edit = GetDlgItem(c, 1001);
  ASSERT_NE(edit, nullptr);
  Hooks().notes.clear();
  SendMessageW(c, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(Text(edit), u"20");
  EXPECT_TRUE(Codes(WM_COMMAND, 115).empty()) << "the program's choice says nothing";
  // Asking the combo for its text gives the text of the edit.
  EXPECT_EQ(Text(c), u"20");
  Hooks().notes.clear();
  SetFocus(c);  // the combo hands the focus to its edit
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(Codes(WM_COMMAND, 115), std::vector<UINT>{CBN_SETFOCUS});
  Hooks().notes.clear();
  // Start and end are both 2, a caret after "20" with nothing selected. The typed "5" is then
  // added instead of replacing text.
  EXPECT_EQ(SendMessageW(c, CB_SETEDITSEL, 0, MAKELPARAM(2, 2)), TRUE);
  ASSERT_TRUE(Run({On(edit, HostUiStep::Type(0, u"5"))}));
  EXPECT_EQ(Text(c), u"205");
  const auto codes = Codes(WM_COMMAND, 115);
  // The edit reports its changes to the combo, which passes them on under its own codes and its
  // own id.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITUPDATE), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITCHANGE), 1);
  Hooks().notes.clear();
  SetFocus(parent_);
  EXPECT_EQ(Codes(WM_COMMAND, 115), std::vector<UINT>{CBN_KILLFOCUS});
}

// Messages with missing records or rows that do not exist answer an error
// and touch nothing.
TEST_F(ListTest, BadArgumentsAnswerErrors) {
  HWND list = Make(WC_LISTBOXW, 0, 10, 10, 100, 60, 116);
  HWND combo = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, 10, 80, 100, 100, 117);
  HWND edit = Make(WC_EDITW, 0, 10, 120, 100, 20, 118);
  HWND bar = Make(WC_SCROLLBARW, 0, 10, 150, 100, 17, 119);
  HWND tab = Make(WC_TABCONTROLW, 0, 150, 10, 100, 60, 120);
  HWND tree = Make(WC_TREEVIEWW, 0, 150, 80, 100, 60, 121);
  // With one row present, index 0 is valid. The cases that use it fail for the missing buffer or
  // rectangle, those with 5 or 3 for the missing row.
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
  // What counts as an error depends on the message: -1 for most list, combo and tab calls, zero or
  // FALSE for the others.
  struct Case {
    HWND h;
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT answer;
  } cases[] = {
      {list, LB_GETTEXT, 0, 0, LB_ERR},
      {list, LB_GETTEXT, 5, 0, LB_ERR},
      {list, LB_GETITEMRECT, 0, 0, LB_ERR},
      {list, LB_DELETESTRING, static_cast<WPARAM>(-1), 0, LB_ERR},
      {list, LB_GETSELITEMS, 4, 0, LB_ERR},
      {combo, CB_GETLBTEXT, 3, 0, CB_ERR},
      {combo, CB_GETDROPPEDCONTROLRECT, 0, 0, CB_ERR},
      {combo, CB_SETITEMHEIGHT, 0, 0, CB_ERR},
      {combo, CB_LIMITTEXT, 5, 0, CB_ERR},  // a drop-down list has no edit
      {edit, EM_GETLINE, 0, 0, 0},
      {edit, EM_GETLINE, 7, 0, 0},
      {edit, WM_GETTEXT, 0, 0, 0},
      {bar, SBM_GETSCROLLINFO, 0, 0, FALSE},
      {tab, TCM_INSERTITEMW, 0, 0, -1},
      {tab, TCM_GETITEMRECT, 0, 0, FALSE},
      {tree, TVM_INSERTITEMW, 0, 0, 0},
      {tree, TVM_GETITEMW, 0, 0, FALSE},
      {tree, TVM_GETITEMRECT, 0, 0, FALSE},
      {tree, TVM_EXPAND, TVE_EXPAND, 0x1234, FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageW(c.h, c.msg, c.w, c.l), c.answer) << "message " << std::hex << c.msg;
  }
  // The failed delete at -1 must not have taken the one row.
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
}

TEST_F(ComboTest, TheFieldFollowsTheFontAndTheItemHeight) {
  HWND c = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, 10, 10, 150, 120, 125);
  for (const char16_t* s : {u"One", u"Two", u"Three"}) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  RECT before{};
  GetWindowRect(c, &before);
  RECT droppedBefore{};
  SendMessageW(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&droppedBefore));
  // A negative height asks for characters of that many pixels, which gives the lower bound of 28
  // below.
  HFONT big = CreateFontW(-28, 0, 0, 0, FW_DONTCARE, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
  SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
  const LRESULT field = SendMessageW(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  EXPECT_GE(field, 28);
  // One WM_SETFONT changes both heights; index -1 asks for the field and 0 for the rows.
  EXPECT_EQ(SendMessageW(c, CB_GETITEMHEIGHT, 0, 0), field) << "the rows take the font too";
  RECT after{};
  GetWindowRect(c, &after);
  EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
  EXPECT_LT(after.bottom - after.top, 120) << "still the field alone";
  // A field item height set by the program sizes the window to it.
  EXPECT_EQ(SendMessageW(c, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 40), 0);
  GetWindowRect(c, &after);
  // The window is 6 pixels higher than the item in its field.
  EXPECT_EQ(after.bottom - after.top, 40 + 6);
  RECT dropped{};
  SendMessageW(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // The list has to move with the field, or it would open over it or leave a gap.
  EXPECT_EQ(dropped.top, after.bottom);
  // A height of zero is refused for the rows.
  EXPECT_EQ(SendMessageW(c, CB_SETITEMHEIGHT, 0, 0), CB_ERR);
  // WM_SETFONT does not hand over the font, so the test deletes it, and does so after the window
  // that uses it is gone.
  DestroyWindow(c);
  DeleteObject(big);
}

}  // namespace
