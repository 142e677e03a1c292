// The scroll bar: its range, page and position messages, arrow states, and
// the press that tracks until the release.
#include "controls_fixture.h"

namespace {

using ScrollBarTest = ControlTest;

// A horizontal bar 200 x 17: the arrows are the 17 pixels at each end.
HWND MakeBar(ControlTest* t, HWND parent, DWORD style = SBS_HORZ) {
  (void)t;
  // SBS_HORZ is zero, so only the SBS_VERT bit can tell the kinds apart. A vertical bar swaps the
  // sizes to 17 x 200. The 90 is the child's control id, passed in the menu parameter.
  return CreateWindowExW(0, WC_SCROLLBARW, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, style & SBS_VERT ? 17 : 200,
                         style & SBS_VERT ? 200 : 17, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(90)),
                         nullptr, nullptr);
}

// Keeps the order of arrival, which the tests compare. Notes of other messages are skipped, so a
// vertical bar needs WM_VSCROLL passed in.
std::vector<UINT> ScrollCodes(HWND bar, UINT message = WM_HSCROLL) {
  std::vector<UINT> out;
  for (const auto& n : Hooks().notes) {
    if (n.message == message) {
      EXPECT_EQ(n.from, bar) << "lParam is the bar";
      out.push_back(n.code);
    }
  }
  return out;
}

// The right arrow covers x 183 to 199, so 195 hits it. Four steps in 350 ms fit one at the press
// and one more at each 100 ms: 0, 100, 200 and 300.
TEST_F(ScrollBarTest, AnArrowHeld350MsSendsFourLineStepsThenEndScrollAfterTheRelease) {
  HWND bar = MakeBar(this, parent_);
  SendMessageW(bar, SBM_SETRANGE, 0, 100);
  std::vector<UINT> beforeRelease;
  // The check runs as a script step between the wait and the release, and copies the codes then.
  // Reading them after Run would already include SB_ENDSCROLL.
  ASSERT_TRUE(Run({On(bar, HostUiStep::PressAt(0, 195, 8)), HostUiStep::Wait(350),
                   HostUiStep::Check([&] { beforeRelease = ScrollCodes(bar); }), On(bar, HostUiStep::Release(0))}));
  EXPECT_EQ(beforeRelease, (std::vector<UINT>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN}))
      << "the press is still being tracked while the button is held";
  EXPECT_EQ(ScrollCodes(bar), (std::vector<UINT>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
  // Tracking holds the mouse capture, and the release must give it back.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBarTest, WhatAPressSendsByPart) {
  // x 5 is in the left arrow and 195 in the right one. At position 0 the thumb covers 17 to 33, so
  // 150 is track behind it. A hold of 99 ms ends just before the second step, while 150 ms takes
  // in two.
  struct Case {
    int x;
    DWORD ms;
    std::vector<UINT> codes;
  } cases[] = {
      {5, 0, {SB_LINEUP, SB_ENDSCROLL}},
      {5, 150, {SB_LINEUP, SB_LINEUP, SB_ENDSCROLL}},
      {195, 99, {SB_LINEDOWN, SB_ENDSCROLL}},
      {150, 0, {SB_PAGEDOWN, SB_ENDSCROLL}},  // the track after the thumb
  };
  HWND bar = MakeBar(this, parent_);
  SendMessageW(bar, SBM_SETRANGE, 0, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "press at " << c.x << " for " << c.ms << " ms");
    // The bar is shared by the cases, so the codes of the last one must go first.
    Hooks().notes.clear();
    std::vector<HostUiStep> steps{On(bar, HostUiStep::PressAt(0, c.x, 8))};
    if (c.ms) steps.push_back(HostUiStep::Wait(c.ms));
    steps.push_back(On(bar, HostUiStep::Release(0)));
    ASSERT_TRUE(Run(steps));
    EXPECT_EQ(ScrollCodes(bar), c.codes);
  }
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenGivesThePosition) {
  HWND bar = MakeBar(this, parent_);
  // The thumb can travel 183 - 17 - 17 = 149 pixels for 100 positions. Dragging from x 20 to 100
  // is 80 pixels, a little over half, so the first position lies strictly between the ends. x 300
  // is beyond the bar itself and still counts as a move.
  SendMessageW(bar, SBM_SETRANGE, 0, 100);
  SendMessageW(bar, SBM_SETPOS, 0, TRUE);
  // The thumb (17 pixels) starts at the track's left edge, x 17.
  ASSERT_TRUE(Run({On(bar, HostUiStep::PressAt(0, 20, 8)), On(bar, HostUiStep::Move(0, 100, 8)),
                   On(bar, HostUiStep::Move(0, 300, 8)), On(bar, HostUiStep::Release(0))}));
  const auto scrolls = Notes(WM_HSCROLL);
  // Stops the test here if there are fewer records, since the lines below index the first four.
  ASSERT_GE(scrolls.size(), 4u);
  EXPECT_EQ(scrolls[0].code, SB_THUMBTRACK);
  EXPECT_GT(scrolls[0].pos, 0);
  EXPECT_LT(scrolls[0].pos, 100);
  EXPECT_EQ(scrolls[1].code, SB_THUMBTRACK);
  EXPECT_EQ(scrolls[1].pos, 100) << "past the end the thumb stops at the maximum";
  EXPECT_EQ(scrolls[2].code, SB_THUMBPOSITION);
  EXPECT_EQ(scrolls[2].pos, 100);
  EXPECT_EQ(scrolls[3].code, SB_ENDSCROLL);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 0) << "the parent moves the bar, not the drag";
}

TEST_F(ScrollBarTest, AScriptThatEndsDuringThePressReleasesIt) {
  HWND bar = MakeBar(this, parent_);
  SendMessageW(bar, SBM_SETRANGE, 0, 100);
  // The script has no release step, so it runs out with the button still down. That counts as one
  // script error.
  HostUiScriptSet({On(bar, HostUiStep::PressAt(0, 195, 8))});
  HostUiRun();
  EXPECT_EQ(HostUiScriptErrors().size(), 1u);
  const auto codes = ScrollCodes(bar);
  ASSERT_FALSE(codes.empty());
  // Only the last code is fixed; how many line steps come before it is left open.
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBarTest, DisabledArrowsAndDisabledBarsSendNothing) {
  HWND bar = MakeBar(this, parent_);
  SendMessageW(bar, SBM_SETRANGE, 0, 100);
  EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_RIGHT));
  EXPECT_FALSE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_RIGHT)) << "already in that state";
  // The disabled right arrow is pressed first and the left one second, so the single pair of codes
  // expected below comes from the second press.
  ASSERT_TRUE(Run({On(bar, HostUiStep::PressAt(0, 195, 8)), On(bar, HostUiStep::Release(0)),
                   On(bar, HostUiStep::PressAt(0, 5, 8)), On(bar, HostUiStep::Release(0))}));
  EXPECT_EQ(ScrollCodes(bar), (std::vector<UINT>{SB_LINEUP, SB_ENDSCROLL})) << "only the enabled arrow";
  // One arrow was disabled, so enabling both is a change and answers TRUE.
  EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH));
  // Bars of other kinds do not exist here.
  SetLastError(0);
  EXPECT_FALSE(EnableScrollBar(parent_, SB_HORZ, ESB_DISABLE_BOTH));
  EXPECT_EQ(GetLastError(), ERROR_NO_SCROLLBARS);
  SetLastError(0);
  // Zero is also a valid position, so the last error, cleared just before, is what tells failure
  // from an answer.
  EXPECT_EQ(GetScrollPos(parent_, SB_CTL), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_SCROLLBARS) << "a window that is not a scroll bar";
}

TEST_F(ScrollBarTest, RangePageAndPositionMessages) {
  HWND bar = MakeBar(this, parent_, SBS_VERT);
  // kept is the position after limiting it to min through max, less page - 1 when there is a page.
  // For 0..100 with page 10 the top is 100 - 9 = 91. For 0..9 with page 20 that top would fall
  // below min, so min wins and 0 is kept.
  struct Case {
    int min, max;
    UINT page;
    int pos;
    int kept;
  } cases[] = {
      {0, 100, 0, 50, 50},   {0, 100, 0, 150, 100}, {0, 100, 0, -5, 0},  {0, 100, 10, 100, 91},
      {-50, 50, 0, -60, -50}, {10, 10, 0, 3, 10},   {0, 9, 20, 5, 0},      // a page larger than the range
  };
  for (const Case& c : cases) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, c.min, c.max, c.page, c.pos, 0};
    // SetScrollInfo answers the limited position, not the one passed in.
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), c.kept) << c.min << ".." << c.max << " page " << c.page;
    SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &out));
    EXPECT_EQ(out.nPos, c.kept);
    EXPECT_EQ(out.nMin, c.min);
    EXPECT_EQ(out.nMax, c.max);
  }
  // Widens the range so that 120 fits. The last case left the position at 0, which is the previous
  // value SBM_SETPOS answers next.
  SendMessageW(bar, SBM_SETRANGE, 0, 200);
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 120, TRUE), 0) << "SBM_SETPOS answers the previous position";
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 120);
  // Starting from -1 shows that the 0 for the lower end was really written.
  int lo = -1, hi = -1;
  SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 200);
  // Like the message, SetScrollPos answers the position before the change, here 120.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 7, FALSE), 120);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 7);
  // A vertical bar speaks WM_VSCROLL.
  ASSERT_TRUE(Run({On(bar, HostUiStep::PressAt(0, 8, 195)), On(bar, HostUiStep::Release(0))}));
  EXPECT_EQ(ScrollCodes(bar, WM_VSCROLL), (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, TheParentsBrushPaintsTheTrack) {
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  // Set before the bar is made, so that its first paint already finds the brush.
  Hooks().barBrush = green;
  HWND bar = MakeBar(this, parent_);
  SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, 0);  // no record: nothing changes
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
  SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
  EXPECT_EQ(PixelOf(bar, 150, 8), RGB(0, 200, 0)) << "the track right of the thumb";
  EXPECT_NE(PixelOf(bar, 8, 8), RGB(0, 200, 0)) << "the arrow is a button";
  // A hollow brush leaves the track to whoever paints beneath (a slider's own picture).
  Hooks().barBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  InvalidateRect(bar, nullptr, TRUE);
  // No colour is promised here, just that the pixel can still be read.
  EXPECT_NE(PixelOf(bar, 150, 8), CLR_INVALID);
  // The bar goes before the brush, so no paint can come after the brush is deleted.
  DestroyWindow(bar);
  DeleteObject(green);
}

// A subclass that takes WM_PAINT and draws nothing, as a slider that draws
// its own arrows and thumb leaves the track to the bar's erase.
WNDPROC g_barProc = nullptr;
// BeginPaint and EndPaint are still needed: they mark the area as painted, or WM_PAINT would keep
// coming, and BeginPaint sends WM_ERASEBKGND when an erase is due. That message falls through to
// the bar's own procedure, which fills the track.
LRESULT CALLBACK PaintsNothing(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps{};
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  return CallWindowProcW(g_barProc, h, m, w, l);
}

TEST_F(ScrollBarTest, TheEraseFillsTheTrackWhenASubclassPaintsTheBar) {
  HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  Hooks().barBrush = red;
  HWND bar = MakeBar(this, parent_);
  SendMessageW(bar, SBM_SETRANGE, 0, 100);
  // Fixes the starting colour, so that green in the first case can come only from the erase.
  ASSERT_EQ(PixelOf(bar, 150, 8), RGB(200, 0, 0)) << "the bar's own paint";
  g_barProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintsNothing)));
  // The order matters, since each case starts from the pixels left by the one before. Green has to
  // survive the second and third cases, and the last one shows that a red erase still works.
  struct Case {
    HBRUSH brush;
    BOOL erase;
    COLORREF track;
    const char* what;
  } const cases[] = {
      {green, TRUE, RGB(0, 200, 0), "erased in the parent's brush, not the red painted before"},
      {red, FALSE, RGB(0, 200, 0), "no erase asked: the track keeps what it showed"},
      {static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), TRUE, RGB(0, 200, 0), "a hollow brush leaves the track"},
      {red, TRUE, RGB(200, 0, 0), "erased again"},
  };
  for (const Case& c : cases) {
    Hooks().barBrush = c.brush;
    // The last argument decides whether BeginPaint asks for an erase at all.
    InvalidateRect(bar, nullptr, c.erase);
    EXPECT_EQ(PixelOf(bar, 150, 8), c.track) << c.what;
    // A second point, 2 pixels from the top, shows that the fill reaches the edge and not just the
    // middle.
    EXPECT_EQ(PixelOf(bar, 100, 2), c.track) << c.what << " (by the edge)";
  }
  DestroyWindow(bar);
  DeleteObject(green);
  DeleteObject(red);
}

TEST_F(ScrollBarTest, AHeldPageRepeatsUntilTheThumbReachesThePointer) {
  HWND bar = MakeBar(this, parent_);
  SendMessageW(bar, SBM_SETRANGE, 0, 100);
  // The parent moves the bar as a page would: ten a page.
  Hooks().onNote = [&](const ParentNote& n) {
    if (n.message == WM_HSCROLL && n.code == SB_PAGEDOWN) {
      SendMessageW(bar, SBM_SETPOS, static_cast<WPARAM>(SendMessageW(bar, SBM_GETPOS, 0, 0) + 10), TRUE);
    }
  };
  // One second leaves time for many more repeats than the two expected. At position 10 the thumb
  // starts near x 17 + 15 = 32 and ends before 60; at 20 it starts near 47 and covers it, so
  // paging stops though the button is still down.
  ASSERT_TRUE(Run({On(bar, HostUiStep::PressAt(0, 60, 8)), HostUiStep::Wait(1000), On(bar, HostUiStep::Release(0))}));
  // The thumb (17 pixels on a track from 17 to 183) covers x 60 at position 20.
  EXPECT_EQ(ScrollCodes(bar), (std::vector<UINT>{SB_PAGEDOWN, SB_PAGEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 20);
}

}  // namespace
