// Windows as objects: classes, creation and destruction order, relations,
// visibility, enabling, window longs, geometry, focus, capture, clipboard.
#include <cstring>

#include "window_fixture.h"

namespace {

class WindowTreeTest : public WindowTest {};

// With a null instance the lookup finds system classes only: the dialog class is there, while the
// class the fixture registers for the application is not.
TEST_F(WindowTreeTest, SystemDialogClassIsFoundWithoutInstance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  ASSERT_TRUE(GetClassInfoExW(nullptr, u"#32770", &wc));
  EXPECT_NE(wc.lpfnWndProc, nullptr);
  EXPECT_EQ(wc.cbWndExtra, DLGWINDOWEXTRA);
  EXPECT_TRUE(wc.style & CS_DBLCLKS);
  EXPECT_FALSE(GetClassInfoExW(nullptr, u"ZeltNoClass", &wc));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
  // An application class is not a system class.
  EXPECT_FALSE(GetClassInfoExW(nullptr, u"ZeltTestPlain", &wc));
}

TEST_F(WindowTreeTest, RegisterRefusesBadClasses) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"ZeltTestPlain";
  EXPECT_EQ(RegisterClassExW(&wc), 0);  // registered by the fixture already (same instance)
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  // A cbSize that differs from the real size of the structure is refused. The class name changes
  // too, so the duplicate check above cannot be the cause of this failure.
  wc.cbSize = 48;
  wc.lpszClassName = u"ZeltOther";
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateWindowExW(0, u"ZeltNoClass", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  // WS_CHILD without a parent window is refused, and the error is a different one from that for an
  // unknown class.
  EXPECT_EQ(CreateWindowExW(0, u"ZeltTestPlain", nullptr, WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
}

// The tree is top, child, grand, with a popup created from grand. The child also holds a timer and
// the capture, and grand the focus, so destroying top has to clean up each of these.
TEST_F(WindowTreeTest, DestroyOrderOwnedPopupsTimersFocusAndCapture) {
  HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 200, 200});
  HWND child = Make(u"ZeltTestWindow", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, top, 5);
  HWND grand = Make(u"ZeltTestWindow", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, child, 6);
  HWND popup = Make(u"ZeltTestWindow", WS_POPUP, RECT{0, 0, 10, 10}, grand);
  ASSERT_TRUE(top && child && grand && popup);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), top);  // the owner is the top-level window
  EXPECT_EQ(GetParent(popup), top);
  SetTimer(child, 1, 10, nullptr);
  SetFocus(grand);
  SetCapture(child);
  // Removes the creation, focus and capture messages, so the log from here on holds only what the
  // destruction causes.
  MessageLog().clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> seen;
  for (const auto& m : MessageLog())
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) seen.emplace_back(m.hwnd, m.message);
  // The owned popup goes first and completely. Then WM_DESTROY runs from parent to child, and
  // WM_NCDESTROY from child back to parent, so a parent still exists when its children finish.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {popup, WM_DESTROY}, {popup, WM_NCDESTROY}, {top, WM_DESTROY},     {child, WM_DESTROY},
      {grand, WM_DESTROY}, {grand, WM_NCDESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Count(child, WM_CAPTURECHANGED), 1);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  // The wait is ten times the timer's 10 ms interval, so a timer that outlived its window would
  // show up in the count below.
  HostUiScriptSet({HostUiStep::Wait(100)});
  HostUiRun();
  EXPECT_EQ(Count(child, WM_TIMER), 0);
}

// Each new child goes to the end of the sibling order, so the first one made stays on top. Two
// children share the id 7 to show which one a lookup by id returns.
TEST_F(WindowTreeTest, ChildrenGoBelowTheirSiblings) {
  HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED, RECT{0, 0, 200, 200});
  HWND a = Make(u"ZeltTestPlain", WS_CHILD, RECT{0, 0, 1, 1}, top, 7);
  HWND b = Make(u"ZeltTestPlain", WS_CHILD, RECT{0, 0, 1, 1}, top, 7);
  HWND c = Make(u"ZeltTestPlain", WS_CHILD, RECT{0, 0, 1, 1}, top, 8);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetTopWindow(top), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetDlgItem(top, 7), a);  // the first child with the id
  EXPECT_EQ(GetDlgItem(top, 9), nullptr);
  EXPECT_EQ(GetDlgCtrlID(c), 8);
  EXPECT_EQ(GetParent(c), top);
  EXPECT_TRUE(IsChild(top, c));
  // SWP_NOMOVE and SWP_NOSIZE make the four zeros meaningless, so only the order changes: a, b, c
  // becomes b, c, a.
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  EXPECT_EQ(GetWindow(top, GW_CHILD) ? GetWindow(c, GW_HWNDNEXT) : nullptr, a);
}

// The page starts without WS_VISIBLE. The item on it has the bit in its own style, yet counts as
// visible only while the page is shown too.
TEST_F(WindowTreeTest, VisibilityFollowsAncestorsButStyleKeepsTheBit) {
  HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 200, 200});
  HWND page = Make(u"ZeltTestPanel", WS_CHILD, RECT{0, 0, 100, 100}, top, 1);
  HWND item = Make(u"ZeltTestPlain", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, page, 2);
  EXPECT_FALSE(IsWindowVisible(item));
  EXPECT_TRUE(GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(ShowWindow(page, SW_SHOWNOACTIVATE));  // it was hidden
  EXPECT_TRUE(IsWindowVisible(item));
  // ShowWindow returns the visibility before the call and not whether it succeeded, hence true
  // here and false above.
  EXPECT_TRUE(ShowWindow(page, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(item));
}

TEST_F(WindowTreeTest, EnableAnswersThePreviousStateAndDisabledGetsNoClick) {
  HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 200, 200});
  HWND button = Make(u"ZeltTestButton", WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 40}, top, 3);
  // The return value tells whether the window was disabled before the call, so the first call
  // gives false and the repeated one true.
  EXPECT_FALSE(EnableWindow(button, FALSE));  // was enabled
  EXPECT_TRUE(EnableWindow(button, FALSE));   // was disabled
  EXPECT_FALSE(IsWindowEnabled(button));
  MessageLog().clear();
  HostUiScriptSet({HostUiStep::Click(3)});
  // A click on a disabled control is not a script error, unlike one on a missing control: the step
  // succeeds and the parent gets the button message.
  EXPECT_TRUE(HostUiRun());
  EXPECT_EQ(Count(button, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(Count(top, WM_LBUTTONDOWN), 1);  // the window beneath takes it
  EXPECT_TRUE(EnableWindow(button, TRUE));
  EXPECT_TRUE(IsWindowEnabled(button));
}

// A subclass procedure that answers one message itself and passes the rest to the procedure whose
// address is kept in GWLP_USERDATA. That slot must be filled before other messages arrive, which
// is why the test stores it right after the swap.
LRESULT CALLBACK Sub(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 9) return 77;
  auto prev = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_USERDATA));
  return CallWindowProcW(prev, h, m, w, l);
}

TEST_F(WindowTreeTest, WindowLongs) {
  HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED, RECT{0, 0, 20, 20});
  // The call returns the value it replaces, here the fixture's logging procedure, which the
  // subclass needs for forwarding.
  LONG_PTR prev = SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Sub));
  EXPECT_EQ(prev, reinterpret_cast<LONG_PTR>(LoggingProc));
  SetWindowLongPtrW(top, GWLP_USERDATA, prev);
  EXPECT_EQ(SendMessageW(top, WM_USER + 9, 0, 0), 77);
  EXPECT_EQ(GetWindowLongPtrW(top, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Sub));
  SetWindowTextW(top, u"Title");  // through the subclass to the old procedure
  WCHAR buf[3];
  // Three units hold two letters and the terminator, so "Title" is cut to "Ti" and the result is
  // 2. The length query below still gives the full 5.
  EXPECT_EQ(GetWindowTextW(top, buf, 3), 2);
  EXPECT_EQ(std::u16string(buf), u"Ti");
  EXPECT_EQ(GetWindowTextLengthW(top), 5);
  SetWindowLongPtrW(top, GWLP_ID, 44);
  EXPECT_EQ(GetWindowLongPtrW(top, GWLP_ID), 44);
  SetWindowLongW(top, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetWindowLongW(top, GWL_EXSTYLE), static_cast<LONG>(WS_EX_TOOLWINDOW));
  EXPECT_EQ(GetWindowLongPtrW(top, 0), 0);  // no extra bytes
  // Zero could also be a stored value, so the last error is what shows that offset 0 lies outside
  // the window's extra bytes.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  WCHAR cls[64];
  // The result counts the characters without the terminator.
  EXPECT_EQ(GetClassNameW(top, cls, 64), 14);
  EXPECT_EQ(std::u16string(cls), u"ZeltTestWindow");
}

// The outer rectangle is 200 by 200 at (100, 50). Its client area starts 3 units in from the left,
// and 3 plus the caption height down from the top; the expected values below build on that origin.
TEST_F(WindowTreeTest, GeometryAndMapping) {
  HWND top = Make(u"ZeltTestWindow", WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{100, 50, 300, 250});
  HWND child = Make(u"ZeltTestPlain", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 20, 60, 70}, top, 1);
  RECT r{};
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 250);
  const int frame = 3;
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  GetClientRect(top, &r);
  EXPECT_EQ(r.right, 200 - 2 * frame);
  EXPECT_EQ(r.bottom, 200 - 2 * frame - caption);
  GetWindowRect(child, &r);
  // Child positions are relative to the parent's client area: 100 + 3 + 10 = 113 on the screen.
  EXPECT_EQ(r.left, 100 + frame + 10);
  EXPECT_EQ(r.top, 50 + frame + caption + 20);
  GetClientRect(child, &r);
  // The child is 50 wide, and its border takes one unit on each side.
  EXPECT_EQ(r.right, 48);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 100 + frame + 10 + 1);
  ScreenToClient(top, &p);
  // The child's client origin is at 114 on the screen and the parent's at 103, which leaves 11:
  // the offset of 10 and the border of 1.
  EXPECT_EQ(p.x, 11);
  POINT q{5, 5};
  MapWindowPoints(child, top, &q, 1);
  // Seen from the parent, the child's client origin is (11, 21), so (5, 5) maps to (16, 26).
  EXPECT_EQ(q.x, 16);
  EXPECT_EQ(q.y, 26);
  MoveWindow(child, 30, 40, 20, 20, TRUE);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.right - r.left, 20);
  // The log is not cleared in this test, so the WM_SIZE from creation counts as well.
  EXPECT_EQ(Count(child, WM_SIZE), 2);  // at creation and now
  // This is (35, 45) in the parent's client area, inside the child's new place, which runs from
  // (30, 40) to (50, 60).
  POINT inside{100 + frame + 35, 50 + frame + caption + 45};
  EXPECT_EQ(WindowFromPoint(inside), child);
  EXPECT_EQ(WindowFromPoint(POINT{5000, 5000}), nullptr);
}

TEST_F(WindowTreeTest, FocusAndCaptureMessages) {
  HWND top = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 200, 200});
  HWND a = Make(u"ZeltTestPlain", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, top, 1);
  HWND b = Make(u"ZeltTestPlain", WS_CHILD | WS_VISIBLE, RECT{20, 0, 30, 10}, top, 2);
  SetFocus(a);
  MessageLog().clear();
  EXPECT_EQ(SetFocus(b), a);
  // Moving the focus between two children of one window gives just two messages: first the loser
  // is told who gains it, then the gainer who lost it. No activation message comes between them,
  // since the top window stays active.
  ASSERT_EQ(MessageLog().size(), 2u);
  EXPECT_EQ(MessageLog()[0].hwnd, a);
  EXPECT_EQ(MessageLog()[0].message, static_cast<UINT>(WM_KILLFOCUS));
  EXPECT_EQ(MessageLog()[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(MessageLog()[1].hwnd, b);
  EXPECT_EQ(MessageLog()[1].message, static_cast<UINT>(WM_SETFOCUS));
  EXPECT_EQ(MessageLog()[1].wParam, reinterpret_cast<WPARAM>(a));
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(SetCapture(b), a);
  // The window that loses the capture hears of it once, whether another window takes it, as here,
  // or it is released, as below.
  EXPECT_EQ(Count(a, WM_CAPTURECHANGED), 1);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(Count(b, WM_CAPTURECHANGED), 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTreeTest, FindWindowFindsAMachineWindow) {
  HWND tray = HostUiAddMachineWindow(u"Shell_TrayWnd", u"", RECT{0, 1040, 1920, 1080});
  ASSERT_NE(tray, nullptr);
  // The window was not made through Make, so the test adds it to the fixture's list itself.
  made_.push_back(tray);
  EXPECT_EQ(FindWindowW(u"Shell_TrayWnd", nullptr), tray);
  RECT r{};
  // The class name is matched without regard to case, and the null title puts no condition on the
  // window's text.
  GetWindowRect(FindWindowW(u"shell_traywnd", nullptr), &r);
  EXPECT_EQ(r.top, 1040);
  EXPECT_EQ(FindWindowW(u"NoSuchWindowClass", nullptr), nullptr);
  // It never takes a click.
  EXPECT_NE(WindowFromPoint(POINT{10, 1050}), tray);
}

TEST_F(WindowTreeTest, ClipboardTextRoundTrip) {
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);  // not open
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  // Room for the five letters and the terminating zero, which the copy below takes along.
  HGLOBAL mem = GlobalAlloc(0x0002, 6 * sizeof(WCHAR));
  std::memcpy(GlobalLock(mem), u"hello", 6 * sizeof(WCHAR));
  GlobalUnlock(mem);
  // Once this succeeds the clipboard owns the memory, so the test must not free it.
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
  EXPECT_TRUE(CloseClipboard());
  // Asking for a format needs no open clipboard, unlike setting or reading the data.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE got = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(got, nullptr);
  // The handle still belongs to the clipboard: it is locked for reading and then unlocked, but not
  // freed. The text is compared before EmptyClipboard discards the data.
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(GlobalLock(got))), u"hello");
  GlobalUnlock(got);
  EmptyClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  CloseClipboard();
}

}  // namespace
