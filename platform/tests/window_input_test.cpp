// Input as the scripted user makes it: hit testing through transparent
// windows, double clicks, modifiers, keys to the focus, and a tracking loop
// that holds the mouse while timers fire on the host clock.
#include "../src/user/window_internal.h"
#include "window_fixture.h"

namespace {

// Plays scripted mouse and keyboard steps against windows of the logging classes, then checks
// which window received which message. A test builds its windows, clears MessageLog, sets a script
// and lets HostUiRun play it to the end before it counts. The log is cleared after the windows
// exist, because creating and showing them is logged too. The tracking test uses a window
// procedure of its own that runs a nested loop inside the button press and reports through two
// globals.
class WindowInputTest : public WindowTest {
 protected:
  // Puts the dialog in made_, so TearDown destroys it even when an assertion leaves the test
  // early. A test may still destroy it itself, since TearDown skips handles that are no longer
  // windows. A failed creation comes back as null for the caller to assert on.
  HWND CoreDialog() {
    HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(100), nullptr, nullptr, 0);
    if (dlg) {
      made_.push_back(dlg);
      ShowWindow(dlg, SW_SHOW);
    }
    return dlg;
  }
};

// The click is aimed at control 10 in each row; only the answer that control gives to WM_NCHITTEST
// changes. HTTRANSPARENT passes the press on to control 11 beneath, HTCLIENT keeps it, and HTERROR
// drops it for both.
TEST_F(WindowInputTest, ClickOnALabelAboveAButton) {
  struct Case {
    const char* name;
    LRESULT labelAnswer;
    int labelDowns;
    int buttonDowns;
  };
  const Case cases[] = {
      {"transparent label: the button beneath", HTTRANSPARENT, 0, 1},
      {"label answering HTCLIENT", HTCLIENT, 1, 0},
      {"label answering HTERROR: nobody", HTERROR, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND dlg = CoreDialog();
    ASSERT_NE(dlg, nullptr);
    // The answer is shared by the whole test program, so each row sets it before its click; SetUp
    // puts HTTRANSPARENT back for the next test.
    StaticHitAnswer() = c.labelAnswer;
    MessageLog().clear();
    HostUiScriptSet({HostUiStep::Click(10)});
    EXPECT_TRUE(HostUiRun());
    EXPECT_EQ(Count(GetDlgItem(dlg, 10), WM_LBUTTONDOWN), c.labelDowns);
    EXPECT_EQ(Count(GetDlgItem(dlg, 11), WM_LBUTTONDOWN), c.buttonDowns);
    EXPECT_EQ(Count(GetDlgItem(dlg, 11), WM_LBUTTONUP), c.buttonDowns);
    DestroyWindow(dlg);
  }
}

// Two clicks give two presses, and a double click replaces the second WM_LBUTTONDOWN instead of
// adding to it, so downs plus doubles is 2 in each row. The limit is inclusive: a gap of 500 ms
// still pairs the clicks, 501 ms does not.
TEST_F(WindowInputTest, DoubleClicks) {
  struct Case {
    const char* name;
    LPCWSTR cls;
    DWORD gap;
    int downs;
    int doubles;
  };
  const Case cases[] = {
      {"class with CS_DBLCLKS", u"ZeltTestButton", 0, 1, 1},
      {"class without CS_DBLCLKS", u"ZeltTestPlain", 0, 2, 0},
      {"second press after 500 ms", u"ZeltTestButton", 501, 2, 0},
      {"second press at 500 ms", u"ZeltTestButton", 500, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 200, 200});
    // A child is not put in made_; it goes when top is destroyed. Its id, 3, is what the script
    // steps name, and the rectangle makes it 50 by 30 at (10, 10) in the parent.
    HWND target = Make(c.cls, WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 40}, top, 3);
    MessageLog().clear();
    HostUiScriptSet({HostUiStep::Click(3), HostUiStep::Wait(c.gap), HostUiStep::Click(3)});
    EXPECT_TRUE(HostUiRun());
    EXPECT_EQ(Count(target, WM_LBUTTONDOWN), c.downs);
    EXPECT_EQ(Count(target, WM_LBUTTONDBLCLK), c.doubles);
    DestroyWindow(top);
  }
}

TEST_F(WindowInputTest, ModifiersPointsAndRightClick) {
  HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 200, 200});
  HWND target = Make(u"ZeltTestButton", WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 40}, top, 3);
  bool shiftSeen = false;
  MessageLog().clear();
  HostUiScriptSet({HostUiStep::ClickAt(3, 4, 5, MK_SHIFT), HostUiStep::RightClick(3)});
  // A lambda converts to a WNDPROC only when it captures nothing, so the flag is reached through a
  // static pointer. It is assigned in a separate statement because a static initialiser would run
  // only once and keep the address of a dead local if the test were repeated.
  static bool* shift;
  shift = &shiftSeen;
  // The class procedure has to be saved before the next statement replaces it. The hook forwards
  // to it, which keeps the messages flowing into MessageLog.
  SetWindowLongPtrW(target, GWLP_USERDATA, GetWindowLongPtrW(target, GWLP_WNDPROC));
  SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) {
                      // The high bit of GetKeyState means the key is down. It is sampled while the
                      // press is handled, since Shift is up again once the script has finished.
                      if (m == WM_LBUTTONDOWN) *shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                      auto prev = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_USERDATA));
                      return CallWindowProcW(prev, h, m, w, l);
                    }));
  EXPECT_TRUE(HostUiRun());
  // Exactly one press is required here, so the loop below is sure to check one message and cannot
  // pass by finding none.
  ASSERT_EQ(Count(target, WM_LBUTTONDOWN), 1);
  for (const auto& m : MessageLog()) {
    if (m.hwnd != target || m.message != WM_LBUTTONDOWN) continue;
    EXPECT_EQ(m.wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(GET_X_LPARAM(m.lParam), 4);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), 5);
  }
  EXPECT_TRUE(shiftSeen);
  EXPECT_EQ(Count(target, WM_RBUTTONUP), 1);
  EXPECT_EQ(Count(top, WM_CONTEXTMENU), 1);  // passed up by the child's default procedure
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

// One notch is 120 units and the sign gives the direction, so scrolling by -2 and then by 1 must
// give -240 and 120, in that order.
TEST_F(WindowInputTest, WheelNotchesReachTheWindowUnderTheMouse) {
  HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 200, 200});
  HWND target = Make(u"ZeltTestPlain", WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 40}, top, 3);
  MessageLog().clear();
  HostUiScriptSet({HostUiStep::Scroll(3, -2), HostUiStep::Scroll(3, 1)});
  EXPECT_TRUE(HostUiRun());
  std::vector<int> deltas;
  for (const auto& m : MessageLog())
    if (m.hwnd == target && m.message == WM_MOUSEWHEEL) {
      // HIWORD is unsigned and would turn -240 into 65296; the cast to SHORT brings the sign back.
      deltas.push_back(static_cast<SHORT>(HIWORD(m.wParam)));
      POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};  // screen coordinates
      EXPECT_EQ(WindowFromPoint(p), target);
    }
  EXPECT_EQ(deltas, (std::vector<int>{-240, 120}));
}

// The focus starts on a, so text arriving at b shows that typing into control 2 moved the focus
// there first. The key step names control 0 and still lands on b, which has the focus by then.
TEST_F(WindowInputTest, KeysAndTextGoToTheFocus) {
  HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 200, 200});
  HWND a = Make(u"ZeltTestPlain", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, top, 1);
  HWND b = Make(u"ZeltTestPlain", WS_CHILD | WS_VISIBLE, RECT{20, 0, 30, 10}, top, 2);
  SetFocus(a);
  MessageLog().clear();
  HostUiScriptSet({HostUiStep::Type(2, u"hi"), HostUiStep::Key(0, VK_RETURN)});
  EXPECT_TRUE(HostUiRun());
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const auto& m : MessageLog())
    if (m.hwnd == b && (m.message == WM_CHAR || m.message == WM_KEYDOWN || m.message == WM_KEYUP))
      got.emplace_back(m.message, m.wParam);
  // Typed text arrives as WM_CHAR alone, while a key step gives the full sequence, with the
  // character 13 between Return going down and coming up.
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_CHAR, u'h'}, {WM_CHAR, u'i'}, {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYUP, VK_RETURN}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(Count(a, WM_CHAR), 0);
}

// A control that holds the mouse while pressed, ticking every 100 ms.
int g_ticks = 0;
// Set once the tracking loop has ended, so a script step can tell whether the press is still being
// handled.
bool g_returned = false;
// The loop runs inside the handling of WM_LBUTTONDOWN, so this procedure is entered again for each
// WM_TIMER while the outer call waits. The loop ends at WM_LBUTTONUP, or when the script has no
// steps left.
LRESULT CALLBACK TrackerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN) {
    g_ticks = 1;  // the press itself
    SetTimer(h, 9, 100, nullptr);
    HostRunTrackingLoop(h, [](const MSG& msg) { return msg.message == WM_LBUTTONUP; });
    KillTimer(h, 9);
    g_returned = true;
    return 0;
  }
  if (m == WM_TIMER && w == 9) {
    ++g_ticks;
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST_F(WindowInputTest, TrackingLoopRunsUntilTheScriptReleases) {
  // A class name can be registered only once in a process, so the result is kept in a static for a
  // repeated run of the test.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TrackerProc;
    wc.lpszClassName = u"ZeltTestTracker";
    return RegisterClassExW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  struct Case {
    const char* name;
    bool release;
    size_t errors;
  };
  for (const Case& c : {Case{"released by the script", true, 0}, Case{"the script runs out", false, 1}}) {
    SCOPED_TRACE(c.name);
    HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND tracker = Make(u"ZeltTestTracker", WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 40}, top, 4);
    // Both globals outlive a row, so they are reset before the script presses the button.
    g_ticks = 0;
    g_returned = false;
    int ticksAtRelease = -1;
    // The check runs with the button still down. Timers at 100, 200 and 300 ms fall within the 350
    // ms wait, so the count is 1 + 3 = 4; a value of -2 would mean that the press had already
    // returned.
    std::vector<HostUiStep> steps = {HostUiStep::Press(4), HostUiStep::Wait(350),
                                     HostUiStep::Check([&] { ticksAtRelease = g_returned ? -2 : g_ticks; })};
    // Without this step the script runs out during the press. The loop must return all the same,
    // with one script error recorded and the mouse no longer captured.
    if (c.release) steps.push_back(HostUiStep::Release(4));
    HostUiScriptSet(steps);
    HostUiRun();
    EXPECT_EQ(ticksAtRelease, 4);  // the press and three repeats, still inside the press
    EXPECT_TRUE(g_returned);
    EXPECT_EQ(HostUiScriptErrors().size(), c.errors);
    EXPECT_EQ(GetCapture(), nullptr);
    (void)tracker;
    DestroyWindow(top);
  }
}

}  // namespace
