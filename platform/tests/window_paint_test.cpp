// Painting: what BeginPaint sends and answers, and DCs clipped to the
// window, its ancestors and the siblings above it on the top-level surface.
#include "window_fixture.h"

namespace {

// Checks painting in two ways. The first tests count the messages that BeginPaint and the queue
// produce, through a window procedure that stores what it saw in globals. The later ones fill a
// window's DC with red, capture the top-level window to a PNG and test single pixels. Before
// drawing, those tests take a capture that paints whatever is pending, because a later background
// erase would wipe out the red.
class WindowPaintTest : public WindowTest {};

// What PaintProc saw since the last reset: the number of erase and paint messages, and two fields
// copied from the last PAINTSTRUCT.
struct PaintSeen {
  int erases = 0;
  int paints = 0;
  BOOL fErase = FALSE;
  RECT rcPaint{};
};
PaintSeen g_seen;
// The answer PaintProc gives to WM_ERASEBKGND. Nonzero says the background was erased, so
// BeginPaint reports fErase as FALSE; zero leaves fErase TRUE for the painter.
BOOL g_eraseAnswer = TRUE;

// BeginPaint sends WM_ERASEBKGND itself when an erase is pending, so this procedure is entered
// again from within its own WM_PAINT branch.
LRESULT CALLBACK PaintProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) {
    ++g_seen.erases;
    return g_eraseAnswer;
  }
  if (m == WM_PAINT) {
    ++g_seen.paints;
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    g_seen.fErase = ps.fErase;
    g_seen.rcPaint = ps.rcPaint;
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

// Each row invalidates one small rectangle and follows it through the update region, the paint and
// the validation afterwards. With no erase pending, WM_ERASEBKGND must not be sent at all.
TEST_F(WindowPaintTest, BeginPaintErasesOnlyWhenAsked) {
  struct Case {
    const char* name;
    BOOL invalidateErase;
    BOOL eraseAnswer;
    int erases;
    BOOL fErase;
  };
  const Case cases[] = {
      {"erase pending, background erased", TRUE, TRUE, 1, FALSE},
      {"erase pending, background left", TRUE, FALSE, 1, TRUE},
      {"no erase pending", FALSE, TRUE, 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = Make(u"ZeltTestPlain", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 100, 80});
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintProc));
    // Paints what creating and showing the window left invalid. The counters are reset only after
    // this, so they cover just the invalidation made below.
    UpdateWindow(h);
    g_seen = PaintSeen{};
    g_eraseAnswer = c.eraseAnswer;
    RECT part{10, 10, 30, 20};
    InvalidateRect(h, &part, c.invalidateErase);
    RECT upd{};
    // FALSE asks for the rectangle without erasing, so the query does not use up the pending erase
    // that the row is about.
    EXPECT_TRUE(GetUpdateRect(h, &upd, FALSE));
    EXPECT_TRUE(EqualRect(&upd, &part));
    // Sends WM_PAINT straight to the procedure without a message loop, so the counters are final
    // when it returns.
    EXPECT_TRUE(UpdateWindow(h));
    EXPECT_EQ(g_seen.paints, 1);
    EXPECT_EQ(g_seen.erases, c.erases);
    EXPECT_EQ(g_seen.fErase, c.fErase);
    EXPECT_TRUE(EqualRect(&g_seen.rcPaint, &part));
    // BeginPaint validated the region, so nothing is left to update.
    EXPECT_FALSE(GetUpdateRect(h, &upd, FALSE));
    DestroyWindow(h);
  }
}

// Two ways of having no paint to deliver: the invalid area was validated again, or the window is
// hidden when it is invalidated.
TEST_F(WindowPaintTest, ValidatedWindowGetsNoPaint) {
  HWND h = Make(u"ZeltTestPlain", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 100, 80});
  InvalidateRect(h, nullptr, TRUE);
  ValidateRect(h, nullptr);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, h, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  ShowWindow(h, SW_HIDE);
  InvalidateRect(h, nullptr, TRUE);
  EXPECT_FALSE(PeekMessageW(&m, h, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // hidden windows are not painted
}

TEST_F(WindowPaintTest, DcIsClippedBySiblingsAboveAndAncestors) {
  struct Probe {
    const char* name;
    // Probe points are pixels of the top window's picture, not coordinates of the window drawn on.
    int x;
    int y;
    bool red;
  };
  struct Case {
    const char* name;
    DWORD aboveExStyle;
    std::vector<Probe> probes;
  };
  // The window drawn on spans x 25 to 150 and y 25 to 75, and its parent ends at 100. The sibling
  // covers 0 to 50 both ways, so (40, 40) lies in both and stays unpainted under an opaque
  // sibling, while (70, 50) and (99, 50) turn red.
  const Case cases[] = {
      {"an opaque sibling above",
       0,
       {{"inside the window", 70, 50, true},
        {"under the sibling above", 40, 40, false},
        {"beside it, outside the window", 10, 80, false},
        {"the window's part past the parent is cut", 99, 50, true}}},
      {"a transparent sibling above (a group box)",
       WS_EX_TRANSPARENT,
       {{"under the sibling above", 40, 40, true}, {"outside the window", 10, 10, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = Make(u"ZeltTestPlain", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 100, 100});
    // Created directly because Make passes no extended style. It must come before the other child,
    // as siblings made first lie above later ones.
    HWND above = CreateWindowExW(c.aboveExStyle, u"ZeltTestPlain", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top,
                                 reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND below = Make(u"ZeltTestPlain", WS_CHILD | WS_VISIBLE, RECT{25, 25, 150, 75}, top, 2);
    ASSERT_TRUE(top && above && below);
    HostUiCaptureWindow(top, root_.path() + "/before.png");  // paints what is pending
    HDC dc = GetDC(below);
    ASSERT_NE(dc, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Larger than the window on all sides, so clipping alone decides where the red stops.
    RECT all{-100, -100, 300, 300};
    FillRect(dc, &all, red);
    ReleaseDC(below, dc);
    DeleteObject(red);
    const std::string png = root_.path() + "/clip.png";
    ASSERT_TRUE(HostUiCaptureWindow(top, png));
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(HostReadPng(png, &w, &h, &px));
    EXPECT_EQ(w, 100);
    // Pixels are stored row by row: (70, 50) in a picture 100 wide is entry 5070. The mask drops
    // the top byte. Red is 0xFF0000 here, while RGB(255, 0, 0) gives a COLORREF of 0x0000FF.
    auto redAt = [&](int x, int y) { return (px[static_cast<size_t>(y) * w + x] & 0xFFFFFF) == 0xFF0000; };
    for (const Probe& p : c.probes) EXPECT_EQ(redAt(p.x, p.y), p.red) << p.name;
    DestroyWindow(top);
  }
}

// A window that is not shown, or whose parent is not (a property sheet's
// page before it is first shown, or after another took its place), has no
// pixels on the screen: drawing through its DC leaves the window that is
// shown where it lies untouched, and once shown it draws again.
TEST_F(WindowPaintTest, ADcOfAWindowThatIsNotShownDrawsNothing) {
  struct Case {
    const char* name;
    bool hideParent;  // else the window itself is hidden
  } const cases[] = {{"a hidden child", false}, {"a shown child of a hidden parent", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = Make(u"ZeltTestPlain", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 100, 100});
    // The page above, the window shown beneath it (siblings made first lie above).
    HWND page = Make(u"ZeltTestPlain", WS_CHILD | (c.hideParent ? 0 : WS_VISIBLE), RECT{0, 0, 100, 100}, top, 2);
    HWND shown = Make(u"ZeltTestPlain", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, top, 1);
    // Exactly one of page and control starts hidden. When the page is hidden the control has
    // WS_VISIBLE itself, so only its ancestor keeps it off the screen.
    HWND control = Make(u"ZeltTestPlain", WS_CHILD | (c.hideParent ? WS_VISIBLE : 0), RECT{10, 10, 60, 40}, page, 3);
    ASSERT_TRUE(top && shown && page && control);
    const std::string png = root_.path() + "/hidden.png";
    ASSERT_TRUE(HostUiCaptureWindow(top, png));  // paints what is pending
    // Takes a new picture at each call, so it sees what was drawn since the one before. A point
    // outside the picture counts as not red.
    auto redAt = [&](int x, int y) {
      int w = 0;
      int h = 0;
      std::vector<uint32_t> px;
      if (!HostUiCaptureWindow(top, png) || !HostReadPng(png, &w, &h, &px) || x >= w || y >= h) return false;
      return (px[static_cast<size_t>(y) * w + x] & 0xFFFFFF) == 0xFF0000;
    };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Used before and after showing. Getting the DC and filling must succeed both times; only the
    // pixels may differ.
    auto fill = [&] {
      HDC dc = GetDC(control);
      ASSERT_NE(dc, nullptr) << "a DC all the same";
      // The control's whole area, 50 by 30. It sits at (10, 10), so picture point (30, 20) is
      // inside it and (70, 20) lies beyond its right edge at 60.
      RECT all{0, 0, 50, 30};
      EXPECT_TRUE(FillRect(dc, &all, red));
      ReleaseDC(control, dc);
    };
    fill();
    EXPECT_FALSE(redAt(30, 20)) << "the shown window keeps its pixels";
    ShowWindow(c.hideParent ? page : control, SW_SHOW);
    // Showing the window leaves it to be painted. This capture does that now, so the next one does
    // not put background over the red.
    ASSERT_TRUE(HostUiCaptureWindow(top, png));
    fill();
    EXPECT_TRUE(redAt(30, 20)) << "shown, it draws";
    EXPECT_FALSE(redAt(70, 20)) << "and only over itself";
    DeleteObject(red);
    DestroyWindow(top);
  }
}

// A window's picture shows the visible popups it owns over it (a tooltip
// over its page), clipped to the window; hidden popups and windows of
// another owner stay out.
TEST_F(WindowPaintTest, ThePictureShowsTheVisiblePopupsTheWindowOwns) {
  struct Case {
    const char* name;
    bool owned;
    bool visible;
    RECT popup;  // screen
    POINT probe;  // in the picture
    bool red;
  } const cases[] = {
      {"an owned popup", true, true, RECT{50, 40, 100, 80}, POINT{60, 50}, true},
      {"an owned popup past the window's edge", true, true, RECT{180, 130, 260, 200}, POINT{190, 140}, true},
      {"a hidden owned popup", true, false, RECT{50, 40, 100, 80}, POINT{60, 50}, false},
      {"another window's popup", false, true, RECT{50, 40, 100, 80}, POINT{60, 50}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = Make(u"ZeltTestPlain", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 200, 150});
    // Never shown; it only serves as an owner other than the captured window.
    HWND other = Make(u"ZeltTestPlain", WS_OVERLAPPED, RECT{300, 300, 400, 400});
    // With WS_POPUP the parent argument names the owner and the position is in screen coordinates.
    // The second row makes an 80 by 70 popup at (180, 130), which reaches past the 200 by 150
    // owner.
    HWND popup = CreateWindowExW(0, u"ZeltTestPlain", nullptr, WS_POPUP | (c.visible ? WS_VISIBLE : 0), c.popup.left,
                                 c.popup.top, c.popup.right - c.popup.left, c.popup.bottom - c.popup.top,
                                 c.owned ? top : other, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && other && popup);
    HostUiCaptureWindow(top, root_.path() + "/before.png");  // paints what is pending
    HDC dc = GetDC(popup);
    ASSERT_NE(dc, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 200, 200};
    FillRect(dc, &all, red);
    ReleaseDC(popup, dc);
    DeleteObject(red);
    const std::string png = root_.path() + "/owned.png";
    ASSERT_TRUE(HostUiCaptureWindow(top, png));
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(HostReadPng(png, &w, &h, &px));
    // The picture keeps the window's own size even when a popup hangs over its edge.
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 150);
    // The top window sits at the screen's origin, so screen and picture coordinates agree and the
    // probe can be compared with the popup's rectangle directly.
    EXPECT_EQ((px[static_cast<size_t>(c.probe.y) * w + c.probe.x] & 0xFFFFFF) == 0xFF0000, c.red);
    // Point (10, 10) is outside each popup in the table and must stay free of red.
    EXPECT_NE(px[10 * static_cast<size_t>(w) + 10] & 0xFFFFFF, 0xFF0000u);
    DestroyWindow(popup);
    DestroyWindow(other);
    DestroyWindow(top);
  }
}

}  // namespace
