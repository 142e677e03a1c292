// The common controls: track bars, tab controls and tree views, and a
// picture of a window holding every standard control.
#include <filesystem>
#include <set>

#include "controls_fixture.h"
#include "platform/host.h"

namespace {

using CommonControlTest = ControlTest;

TEST_F(CommonControlTest, ATrackBarTellsTheUsersMovesOnly) {
  HWND t = Make(TRACKBAR_CLASSW, 0, 10, 10, 200, 30, 120);
  // Minimum in the low word, maximum in the high word, both signed.
  SendMessageW(t, TBM_SETRANGE, TRUE, MAKELPARAM(static_cast<WORD>(-10), 200));
  // The cast stores -10 as 0xFFF6 in the low word. Getting -10 back shows that the word is
  // sign-extended; read as unsigned it would be 65526.
  EXPECT_EQ(SendMessageW(t, TBM_GETRANGEMIN, 0, 0), -10);
  EXPECT_EQ(SendMessageW(t, TBM_GETRANGEMAX, 0, 0), 200);
  struct Case {
    LPARAM set;
    LRESULT kept;
  } cases[] = {{50, 50}, {500, 200}, {-50, -10}};
  // A position outside the range is moved to the nearer end, not refused: 500 becomes 200 and -50
  // becomes -10.
  for (const Case& c : cases) {
    SendMessageW(t, TBM_SETPOS, TRUE, c.set);
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), c.kept) << c.set;
  }
  EXPECT_TRUE(Notes(WM_HSCROLL).empty()) << "the program's moves say nothing";
  SendMessageW(t, TBM_SETPOS, TRUE, 100);
  SetFocus(t);
  ASSERT_TRUE(Run({On(t, HostUiStep::Key(0, VK_RIGHT)), On(t, HostUiStep::Key(0, VK_NEXT))}));
  // Right moves by the line step of 1 and Page Down by the page step of 20, so 100 becomes 121.
  EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 100 + 1 + 20);
  std::vector<UINT> codes;
  for (const auto& n : Notes(WM_HSCROLL)) {
    EXPECT_EQ(n.from, t);
    codes.push_back(n.code);
  }
  // Each key press reports its move and then closes with its own TB_ENDTRACK, so a parent that
  // applies the value only at the end of tracking sees both.
  EXPECT_EQ(codes, (std::vector<UINT>{TB_LINEDOWN, TB_ENDTRACK, TB_PAGEDOWN, TB_ENDTRACK}));
  // Dragging the thumb to the far right lands on the maximum.
  RECT thumb{};
  // The thumb is asked for its place, since that follows from the position 121. A press beside it
  // would land on the channel instead of starting a drag.
  SendMessageW(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  Hooks().notes.clear();
  ASSERT_TRUE(Run({On(t, HostUiStep::PressAt(0, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2)),
                   On(t, HostUiStep::Move(0, 400, 15)), On(t, HostUiStep::Release(0))}));
  EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 200);
  codes.clear();
  for (const auto& n : Notes(WM_HSCROLL)) codes.push_back(n.code);
  // The single move gives one TB_THUMBTRACK and the press alone gives none. The release reports
  // the final position before it ends the tracking.
  EXPECT_EQ(codes, (std::vector<UINT>{TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
}

TEST_F(CommonControlTest, ATabControlAsksBeforeItChangesAndSaysAfter) {
  HWND tab = Make(WC_TABCONTROLW, 0, 10, 10, 300, 150, 130);
  const char16_t* names[] = {u"General", u"Paper", u"Finishing"};
  for (int i = 0; i < 3; ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<LPWSTR>(names[i]);
    item.lParam = 1000 + i;
    // The message answers the index the tab was given, which equals the index asked for because
    // the tabs are added in order.
    EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
  }
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0) << "the first tab is selected";
  WCHAR text[16] = {};
  TCITEMW got{};
  got.mask = TCIF_TEXT | TCIF_PARAM;
  got.pszText = text;
  got.cchTextMax = 4;  // cut to fit
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&got)));
  // The limit of 4 counts the terminator, so three characters of "Paper" remain.
  EXPECT_EQ(std::u16string(text), u"Pap");
  EXPECT_EQ(got.lParam, 1001);
  // Three tabs have the indexes 0 to 2, so 3 is the first one that must fail.
  EXPECT_FALSE(SendMessageW(tab, TCM_GETITEMW, 3, reinterpret_cast<LPARAM>(&got)));
  // A click on the third tab; the parent first refuses, then lets it go.
  RECT third{};
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third)));
  const int x = (third.left + third.right) / 2;
  const int y = (third.top + third.bottom) / 2;
  // TRUE as the answer to TCN_SELCHANGING forbids the change: the first tab stays selected and no
  // TCN_SELCHANGE follows. FALSE lets the same click through further down.
  Hooks().notifyAnswer = TRUE;
  ASSERT_TRUE(Run({On(tab, HostUiStep::ClickAt(0, x, y))}));
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Codes(WM_NOTIFY, 130), std::vector<UINT>{TCN_SELCHANGING});
  Hooks().notes.clear();
  Hooks().notifyAnswer = FALSE;
  // The start value -1 is no tab's index, so it shows if the notification never came. The
  // selection is read inside the handler because a parent swaps its pages there and needs the new
  // index, 2, already in place.
  int selAtChange = -1;
  Hooks().onNote = [&](const ParentNote& n) {
    if (n.message == WM_NOTIFY && n.code == TCN_SELCHANGE) selAtChange = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
  };
  ASSERT_TRUE(Run({On(tab, HostUiStep::ClickAt(0, x, y))}));
  EXPECT_EQ(Codes(WM_NOTIFY, 130), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
  // Notification codes are negative numbers carried in an unsigned field; the cast brings the sign
  // back.
  EXPECT_EQ(static_cast<int>(TCN_SELCHANGE), -551);
  EXPECT_EQ(selAtChange, 2);
  // TCM_SETCURSEL answers the previous tab and notifies nothing.
  Hooks().notes.clear();
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 1, 0), 2);
  // Index 9 is past the last tab, and the failed call answers -1 instead of a previous index.
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 9, 0), -1);
  EXPECT_TRUE(Notes(WM_NOTIFY).empty());
  // The display area and the window rectangle convert both ways.
  RECT area{0, 0, 300, 150};
  // FALSE turns a window rectangle into the display area below the tabs, and TRUE goes the other
  // way. The same rectangle is passed through both, so the two margins must cancel exactly to give
  // 0, 0, 300, 150 again.
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.top, 0);
  EXPECT_LT(area.right, 300);
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 300);
  EXPECT_EQ(area.bottom, 150);
}

// Answers the new item's handle, or null if the control refuses the insertion, as with an unknown
// parent. The parameter is stored with the item and can be read back through ItemText.
HTREEITEM InsertItem(HWND tree, HTREEITEM parent, HTREEITEM after, const char16_t* text, LPARAM param) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.pszText = const_cast<LPWSTR>(text);
  ins.item.lParam = param;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Answers "?" if the control does not know the handle, which lets a test tell a deleted item from
// a live one. The caller's param is written only on success, and the text is limited to 63
// characters plus the terminator.
std::u16string ItemText(HWND tree, HTREEITEM item, LPARAM* param = nullptr) {
  WCHAR text[64] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT | TVIF_PARAM;
  it.hItem = item;
  it.pszText = text;
  it.cchTextMax = 64;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return u"?";
  if (param) *param = it.lParam;
  return text;
}

TEST_F(CommonControlTest, ATreeViewInsertsWalksAndDeletesItsItems) {
  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 10, 10, 200, 200, 140);
  // The insertion order differs from the expected order on purpose. TVI_FIRST puts Basic ahead of
  // Layout and Paper, and TVI_SORT places Source after Size and then Copies before Size, giving
  // Copies, Size, Source.
  HTREEITEM layout = InsertItem(tree, TVI_ROOT, TVI_LAST, u"Layout", 1);
  HTREEITEM paper = InsertItem(tree, TVI_ROOT, TVI_LAST, u"Paper", 2);
  HTREEITEM basic = InsertItem(tree, TVI_ROOT, TVI_FIRST, u"Basic", 3);
  HTREEITEM size = InsertItem(tree, paper, TVI_LAST, u"Size", 4);
  HTREEITEM source = InsertItem(tree, paper, TVI_SORT, u"Source", 5);
  HTREEITEM copies = InsertItem(tree, paper, TVI_SORT, u"Copies", 6);
  ASSERT_TRUE(layout && paper && basic && size && source && copies);
  // The invented handle must be looked up and refused, not followed as a pointer. The count of 6
  // after it shows that nothing was added.
  EXPECT_EQ(InsertItem(tree, reinterpret_cast<HTREEITEM>(0x7777), TVI_LAST, u"x", 0), nullptr) << "an unknown parent";
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 6);
  // Roots in order, then the children of Paper.
  std::vector<std::u16string> walk;
  // TVGN_NEXT steps through siblings only and answers null after the last, so this loop visits the
  // roots without entering Paper. Its children need the second loop, started with TVGN_CHILD.
  for (auto h = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); h;
       h = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)))) {
    walk.push_back(ItemText(tree, h));
  }
  for (auto h = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(paper)));
       h; h = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)))) {
    walk.push_back(ItemText(tree, h));
  }
  EXPECT_EQ(walk, (std::vector<std::u16string>{u"Basic", u"Layout", u"Paper", u"Copies", u"Size", u"Source"}));
  LPARAM param = 0;
  EXPECT_EQ(ItemText(tree, source, &param), u"Source");
  EXPECT_EQ(param, 5);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(size))), paper);
  EXPECT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(source)));
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), source);
  TVITEMW state{};
  state.mask = TVIF_STATE;
  state.hItem = paper;
  // The mask limits the answer to the expanded bit, so it can be compared for equality although
  // the item may have other state bits.
  state.stateMask = TVIS_EXPANDED;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&state)));
  EXPECT_EQ(state.state, TVIS_EXPANDED) << "selecting an item opens its parents";
  // Deleting an item takes its children; TVI_ROOT takes everything.
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(paper)));
  // Paper and its three children leave together, 6 - 4 = 2, so Basic and Layout remain.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ItemText(tree, size), u"?") << "a deleted item's handle names nothing";
  // The selected item, Source, was deleted along with its parent; the selection is then empty and
  // does not pass to another item.
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0), 0);
  HTREEITEM again = InsertItem(tree, TVI_ROOT, TVI_LAST, u"Again", 7);
  // The six old handles are all dead by now. If the new item received one of them, a program still
  // holding it would silently reach the wrong item.
  std::set<HTREEITEM> old{layout, paper, basic, size, source, copies};
  EXPECT_EQ(old.count(again), 0u) << "handles are not reused";
}

// A window with every standard control, painted and written as PNG for a
// person to look at; the test checks that each control painted something.
TEST_F(CommonControlTest, AWindowOfEveryControlIsPaintedLegibly) {
  // The parent is enlarged first so that the controls fit: they reach 500 across and 346 down.
  MoveWindow(parent_, 100, 100, 520, 400, TRUE);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  std::vector<HWND> all;
  // Each control is also recorded in the list that the pixel check walks at the end, so one added
  // by another route would go unchecked. The font is set without a redraw, because the capture
  // comes after all the setup.
  auto add = [&](LPCWSTR cls, DWORD style, int x, int y, int w, int h, int id, LPCWSTR text) {
    HWND c = Make(cls, style, x, y, w, h, id, text);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    all.push_back(c);
    return c;
  };
  // As in a template, the group box comes first and lies above what it frames.
  add(WC_BUTTONW, BS_GROUPBOX, 8, 6, 240, 120, 1, u"Orientation");
  HWND portrait = add(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP, 20, 26, 200, 20, 2, u"Portrait");
  add(WC_BUTTONW, BS_AUTORADIOBUTTON, 20, 48, 200, 20, 3, u"Landscape");
  HWND check = add(WC_BUTTONW, BS_AUTOCHECKBOX, 20, 74, 200, 20, 4, u"Print on both sides");
  add(WC_BUTTONW, BS_AUTOCHECKBOX, 20, 96, 200, 20, 5, u"Rotate by 180 degrees");
  add(WC_STATICW, SS_LEFT, 260, 10, 80, 18, 6, u"Copies:");
  HWND edit = add(WC_EDITW, WS_BORDER, 340, 8, 80, 22, 7, u"1");
  add(WC_STATICW, SS_LEFT, 260, 40, 80, 18, 8, u"Paper size:");
  HWND combo = add(WC_COMBOBOXW, CBS_DROPDOWNLIST, 340, 38, 160, 150, 9, u"");
  for (const char16_t* s : {u"A4", u"Letter", u"Legal"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  HWND list = add(WC_LISTBOXW, WS_VSCROLL | LBS_NOTIFY, 260, 70, 240, 70, 10, u"");
  for (const char16_t* s : {u"Tray 1", u"Tray 2", u"Manual feed", u"Envelope feeder", u"Large capacity", u"Tray 3", u"Tray 4"}) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  HWND bar = add(WC_SCROLLBARW, SBS_HORZ, 8, 140, 240, 17, 11, u"");
  // The range comes before the position, since a position is held within the range in force when
  // it is set. Only the second message asks for a redraw.
  SendMessageW(bar, SBM_SETRANGE, 0, 100);
  SendMessageW(bar, SBM_SETPOS, 40, TRUE);
  HWND track = add(TRACKBAR_CLASSW, 0, 260, 150, 240, 32, 12, u"");
  SendMessageW(track, TBM_SETPOS, TRUE, 70);
  HWND tab = add(WC_TABCONTROLW, 0, 8, 190, 240, 100, 13, u"");
  for (const char16_t* s : {u"Basic", u"Layout", u"Paper"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(s);
    // Index 9 lies beyond the end each time, which appends the tab, so the three keep the order of
    // the list.
    SendMessageW(tab, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
  }
  HWND tree = add(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 260, 190, 240, 100, 14, u"");
  HTREEITEM page = InsertItem(tree, TVI_ROOT, TVI_LAST, u"Paper page", 0);
  InsertItem(tree, page, TVI_LAST, u"Paper size: A4", 0);
  HTREEITEM src = InsertItem(tree, page, TVI_LAST, u"Source: Tray 2", 0);
  InsertItem(tree, TVI_ROOT, TVI_LAST, u"Finishing page", 0);
  // Selecting the child opens "Paper page", so both of its children show in the picture.
  // TVS_SHOWSELALWAYS keeps the selection visible although the focus goes to the edit control.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(src));
  add(WC_BUTTONW, BS_DEFPUSHBUTTON, 330, 320, 80, 26, IDOK, u"OK");
  add(WC_BUTTONW, BS_PUSHBUTTON, 420, 320, 80, 26, IDCANCEL, u"Cancel");
  HWND disabled = add(WC_BUTTONW, BS_PUSHBUTTON, 8, 320, 100, 26, 15, u"Disabled");
  EnableWindow(disabled, FALSE);
  add(WC_EDITW, WS_BORDER | ES_PASSWORD, 120, 320, 120, 22, 16, u"secret");
  SendMessageW(portrait, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  SetFocus(edit);

  const std::string png = TestBuildDir() + "/controls_gallery.png";
  ASSERT_TRUE(HostUiCaptureWindow(parent_, png));
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(HostReadPng(png, &w, &h, &px));
  RECT pr{};
  GetWindowRect(parent_, &pr);
  // The picture starts at the parent's window corner while the control rectangles are in screen
  // coordinates, so the parent's left and top are subtracted. The bounds tests keep the pixel
  // index valid for a control that reaches outside the picture.
  for (HWND c : all) {
    RECT rc{};
    GetWindowRect(c, &rc);
    std::set<uint32_t> colours;
    for (int y = rc.top - pr.top; y < rc.bottom - pr.top && y < h; ++y) {
      for (int x = rc.left - pr.left; x < rc.right - pr.left && x < w; ++x) {
        if (x >= 0 && y >= 0) colours.insert(px[static_cast<size_t>(y * w + x)]);
      }
    }
    // An area filled with background alone has a single colour, so a second one is the least sign
    // of drawing.
    EXPECT_GE(colours.size(), 2u) << "control " << GetDlgCtrlID(c) << " painted nothing";
  }
}

}  // namespace

namespace {

// A parent may destroy a control from inside the control's notification:
// the control must not touch what it was afterwards (the sanitizers watch).
TEST_F(CommonControlTest, AControlDestroyedByItsOwnNotificationIsLeftAlone) {
  // Each case needs an action that makes its control notify the parent. The action is a function
  // of the window because the handle exists only once the loop has made the control.
  struct Case {
    LPCWSTR cls;
    DWORD style;
    std::function<HostUiStep(HWND)> act;
  } cases[] = {
      {WC_BUTTONW, BS_AUTORADIOBUTTON, [](HWND h) { return On(h, HostUiStep::Click(0)); }},
      {WC_EDITW, 0, [](HWND h) { return On(h, HostUiStep::Type(0, u"xy")); }},
      {WC_LISTBOXW, LBS_NOTIFY, [](HWND h) { return On(h, HostUiStep::ClickAt(0, 10, 5)); }},
      {WC_COMBOBOXW, CBS_DROPDOWNLIST, [](HWND h) { return On(h, HostUiStep::Click(0)); }},
      {WC_SCROLLBARW, SBS_HORZ, [](HWND h) { return On(h, HostUiStep::PressAt(0, 5, 8)); }},
      {TRACKBAR_CLASSW, 0, [](HWND h) { return On(h, HostUiStep::ClickAt(0, 190, 10)); }},
  };
  for (const Case& c : cases) {
    HWND h = Make(c.cls, c.style, 10, 10, 200, 60, 150);
    ASSERT_NE(h, nullptr);
    SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    if (c.cls == WC_COMBOBOXW) SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    if (c.cls == WC_SCROLLBARW) SendMessageW(h, SBM_SETRANGE, 0, 10);
    SetFocus(h);
    int seen = 0;
    // The window is destroyed while the control's own code is still on the call stack, waiting for
    // the parent's answer. The IsWindow test skips notes that arrive after the window is gone.
    Hooks().onNote = [&](const ParentNote& n) {
      if (n.from == h && IsWindow(h)) {
        ++seen;
        DestroyWindow(h);
      }
    };
    HostUiScriptSet({c.act(h)});
    HostUiRun();
    // The hook holds references to h and seen, which end with this pass of the loop, so it must be
    // removed before they do.
    Hooks().onNote = nullptr;
    EXPECT_GE(seen, 1) << HostToUtf8(c.cls);
    EXPECT_FALSE(IsWindow(h));
    // A control that took the capture on the press dies without seeing the release, so its
    // destruction has to give the capture back.
    EXPECT_EQ(GetCapture(), nullptr);
    HostUiScriptReset();
    Drain();
  }
}

}  // namespace

namespace {

// Painting, measuring and using the controls leaves no GDI object behind.
TEST_F(CommonControlTest, ControlsLeaveNoGdiObjectsBehind) {
  // The parent is painted before the count, so objects its own first painting may create belong to
  // the starting figure and are not blamed on the controls.
  UpdateWindow(parent_);
  const size_t before = HostLiveGdiObjectCount();
  // The two arrays run in parallel: a style belongs to the class at the same index. The fixed
  // indexes used later depend on this order, with 2 the edit, 3 the list box, 4 the combo box and
  // 5 the scroll bar.
  const LPCWSTR classes[] = {WC_BUTTONW, WC_STATICW, WC_EDITW, WC_LISTBOXW, WC_COMBOBOXW,
                             WC_SCROLLBARW, TRACKBAR_CLASSW, WC_TABCONTROLW, WC_TREEVIEWW};
  const DWORD styles[] = {BS_AUTORADIOBUTTON, SS_LEFT, ES_MULTILINE, LBS_NOTIFY | WS_VSCROLL, CBS_DROPDOWNLIST,
                          SBS_HORZ, 0, 0, TVS_HASBUTTONS};
  std::vector<HWND> made;
  for (size_t i = 0; i < sizeof(classes) / sizeof(classes[0]); ++i) {
    HWND h = Make(classes[i], styles[i], 10, 10 + static_cast<int>(i) * 30, 200, 28, 160 + static_cast<int>(i), u"text");
    ASSERT_NE(h, nullptr);
    made.push_back(h);
  }
  SendMessageW(made[3], LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
  SendMessageW(made[4], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
  SendMessageW(made[4], CB_SETCURSEL, 0, 0);
  const std::string png = root_.path() + "/leak.png";
  // The window is captured before and after the input steps, so the controls paint both in their
  // first state and in the one that use leaves them in.
  ASSERT_TRUE(HostUiCaptureWindow(parent_, png));
  ASSERT_TRUE(Run({On(made[0], HostUiStep::Click(0)), On(made[2], HostUiStep::Type(0, u"abc")),
                   On(made[3], HostUiStep::ClickAt(0, 10, 5)), On(made[4], HostUiStep::Select(0, 0)),
                   On(made[5], HostUiStep::Click(0))}));
  ASSERT_TRUE(HostUiCaptureWindow(parent_, png));
  for (HWND h : made) DestroyWindow(h);
  Drain();
  // The count is taken after every control is destroyed and must match exactly, so an object
  // deleted once too often shows as well as one left over.
  EXPECT_EQ(HostLiveGdiObjectCount(), before);
}

}  // namespace
