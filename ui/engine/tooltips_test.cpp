// Control tooltips: the hidden popup and its one-second delay, the key that
// keeps a pending popup, the placement inside the work area, the height of
// a several-line text and the popup's colour.
#include <gtest/gtest.h>

#include <string>

#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "ui/engine/engine_fixture_test.h"
#include "ui/engine/page_externals.h"
#include "ui/engine/tooltips.h"

namespace {

SettingsInstance* gTipInstance = nullptr;
// A page window whose timer runs the tooltip step, as the page procedure does.
LRESULT PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    PageTipTimer(gTipInstance, window);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Pump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class TooltipTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    for (uint8_t*& copy : state_->undo) copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
    HostUiScriptReset();
    // The host clock stands still between the scripts' waits, so the delays
    // seen depend only on the waits, never on how fast the machine runs.
    HostSetTickCount(50000);
    gTipInstance = &inst_;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PageProc;
    wc.lpszClassName = u"TooltipTestPage";
    RegisterClassExW(&wc);
  }
  void TearDown() override {
    CtrlSetTip(&inst_, nullptr, page_, 0, 0);
    if (state_->tipWindow != nullptr) DestroyWindow(state_->tipWindow);
    state_->tipWindow = nullptr;
    if (page_ != nullptr) DestroyWindow(page_);
    Pump();
    gTipInstance = nullptr;
    HostUiScriptReset();
    HostResumeTickCount();
    for (uint8_t*& copy : state_->undo) {
      MemFree(copy);
      copy = nullptr;
    }
    EngineTest::TearDown();
  }
  // A page at (left, top) with one control of 100 x 20 at (10, 10).
  void MakePage(int left, int top, uint16_t tipString) {
    if (page_ != nullptr) DestroyWindow(page_);
    page_ = CreateWindowExW(0, u"TooltipTestPage", u"", WS_POPUP | WS_VISIBLE, left, top, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, page_, nullptr, nullptr,
                                 nullptr);
    control_ = ControlDescriptor{};
    control_.controlId = 2016;
    control_.kind = 1;
    control_.tipStringId = tipString;
    control_.hwnd = child;
    SetFocus(child);
  }
  // The pointer over the control's client point.
  void PointAt(int x, int y) {
    POINT pt{x, y};
    ClientToScreen(page_, &pt);
    SetCursorPos(pt.x, pt.y);
  }
  RECT TipRect() {
    RECT r{};
    GetWindowRect(state_->tipWindow, &r);
    return r;
  }

  HWND page_ = nullptr;
  ControlDescriptor control_{};
};

TEST_F(TooltipTest, ThePopupWaitsHiddenForASecondAndShowsOnlyWhileThePointerStaysOnTheControl) {
  struct Case {
    const char* name;
    POINT after;  // where the pointer is when the delay ends (page client)
    bool shown;
  } cases[] = {
      {"still inside", {50, 15}, true},
      {"moved off the control", {200, 150}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePage(100, 100, 2503);
    PointAt(20, 15);
    CtrlSetTip(&inst_, &control_, page_, 20, 15);
    HWND tip = state_->tipWindow;
    ASSERT_NE(tip, nullptr);
    WCHAR cls[32] = {};
    GetClassNameW(tip, cls, 32);
    EXPECT_EQ(lstrcmpiW(cls, u"STATIC"), 0);
    const LONG_PTR style = GetWindowLongPtrW(tip, GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_BORDER | WS_VISIBLE), static_cast<LONG_PTR>(WS_POPUP | WS_BORDER));
    EXPECT_EQ(GetWindow(tip, GW_OWNER), page_);
    EXPECT_EQ(state_->tipTimer, kTipTimerId);
    EXPECT_EQ(state_->tipControlId, 2016);
    PointAt(c.after.x, c.after.y);
    EXPECT_FALSE(IsWindowVisible(tip));
    HostUiScriptSet({HostUiStep::Wait(1000)});
    HostUiRun();
    EXPECT_EQ(IsWindowVisible(tip) != FALSE, c.shown);
    EXPECT_EQ(state_->tipTimer, 0u);
    // A hide request after the delay removes the popup.
    CtrlSetTip(&inst_, nullptr, page_, 0, 0);
    EXPECT_EQ(state_->tipWindow, nullptr);
    EXPECT_EQ(state_->tipControlId, 0);
  }
}

TEST_F(TooltipTest, TheSameKeyKeepsThePendingPopupAndItsDelay) {
  MakePage(100, 100, 2503);
  PointAt(20, 15);
  CtrlSetTip(&inst_, &control_, page_, 20, 15);
  HWND first = state_->tipWindow;
  HostUiScriptSet({HostUiStep::Wait(600)});
  HostUiRun();
  // Same position again, and a hide request while the delay runs: neither
  // restarts the delay.
  CtrlSetTip(&inst_, &control_, page_, 20, 15);
  CtrlSetTip(&inst_, nullptr, page_, 0, 0);
  EXPECT_EQ(state_->tipWindow, first);
  HostUiScriptSet({HostUiStep::Wait(400)});
  HostUiRun();
  EXPECT_TRUE(IsWindowVisible(first));
  // Another position makes a new pending popup.
  CtrlSetTip(&inst_, &control_, page_, 21, 15);
  EXPECT_FALSE(IsWindow(first));
  ASSERT_NE(state_->tipWindow, nullptr);
  EXPECT_FALSE(IsWindowVisible(state_->tipWindow));
  EXPECT_EQ(state_->tipKey, 21);
}

TEST_F(TooltipTest, ThePopupStaysInsideTheWorkAreaAndIsAsHighAsItsLines) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  MakePage(100, 100, 2503);
  CtrlSetTip(&inst_, &control_, page_, 20, 15);
  const RECT one = TipRect();
  const int w = one.right - one.left - 8, h = one.bottom - one.top - 6;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(one.left, 120);
  EXPECT_EQ(one.top, 115);
  CtrlSetTip(&inst_, nullptr, page_, 0, 0);
  DestroyWindow(state_->tipWindow);
  state_->tipWindow = nullptr;
  state_->tipControlId = 0;
  struct Case {
    const char* name;
    int pageLeft, pageTop;
    bool taskbar;  // docked at the bottom, 40 pixels high
    int left, top;
  } cases[] = {
      {"near the right edge", screenW - 120, 100, false, screenW - w - 16, 100 + 15},
      {"near the bottom edge", 100, screenH - 30, false, 120, screenH - h - 12},
      {"above a docked taskbar", 100, screenH - 70, true, 120, screenH - 40 - h - 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND bar = c.taskbar ? HostUiAddMachineWindow(u"Shell_TrayWnd", u"", RECT{0, screenH - 40, screenW, screenH})
                         : nullptr;
    MakePage(c.pageLeft, c.pageTop, 2503);
    CtrlSetTip(&inst_, &control_, page_, 20, 15);
    const RECT r = TipRect();
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    DestroyWindow(state_->tipWindow);
    state_->tipWindow = nullptr;
    state_->tipControlId = 0;
    KillTimer(page_, kTipTimerId);
    state_->tipTimer = 0;
    if (bar != nullptr) DestroyWindow(bar);
  }
  // Three lines are three line heights.
  MakePage(100, 100, 2504);
  CtrlSetTip(&inst_, &control_, page_, 20, 15);
  const RECT three = TipRect();
  EXPECT_EQ(three.bottom - three.top - 6, 3 * h);
}

TEST_F(TooltipTest, TheShownPopupIsPaintedOnPaleYellow) {
  MakePage(100, 100, 2503);
  PointAt(20, 15);
  CtrlSetTip(&inst_, &control_, page_, 20, 15);
  HostUiScriptSet({HostUiStep::Wait(1000)});
  HostUiRun();
  ASSERT_TRUE(IsWindowVisible(state_->tipWindow));
  HDC dc = GetDC(state_->tipWindow);
  EXPECT_EQ(GetPixel(dc, 1, 1), 0xD8FFFFu);
  EXPECT_EQ(GetPixel(dc, 2, 2), 0xD8FFFFu);
  ReleaseDC(state_->tipWindow, dc);
}

// The shown tooltip is part of the page's picture, over the page, where a
// user sees it.
TEST_F(TooltipTest, TheShownTooltipIsInThePagesPicture) {
  MakePage(100, 100, 2504);
  PointAt(20, 15);
  CtrlSetTip(&inst_, &control_, page_, 20, 15);
  const std::string png = root_.path() + "/page-with-tip.png";
  HostUiScriptSet({HostUiStep::Wait(1000)});
  HostUiRun();
  ASSERT_TRUE(IsWindowVisible(state_->tipWindow));
  ASSERT_TRUE(HostUiCaptureWindow(page_, png));
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(HostReadPng(png, &w, &h, &px));
  RECT page{}, tip = TipRect();
  GetWindowRect(page_, &page);
  const int x = tip.left - page.left + 3, y = tip.top - page.top + 3;
  ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h);
  // The picture is 0x00RRGGBB: pale yellow is RGB(255, 255, 216).
  EXPECT_EQ(px[static_cast<size_t>(y) * w + x] & 0xFFFFFF, 0xFFFFD8u);
  EXPECT_NE(px[5 * static_cast<size_t>(w) + 5] & 0xFFFFFF, 0xFFFFD8u);
}

}  // namespace
