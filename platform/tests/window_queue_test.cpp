// The message queue: the order a loop gets messages in, filters, timers on
// the host clock, other threads, dead handles and a loop the script leaves.
#include <thread>

#include "window_fixture.h"

namespace {

// Checks what GetMessageW and PeekMessageW hand out, in which order, and how they fail. Time is
// the host clock, which moves only when a test advances it or a script step waits, so the timer
// counts are exact. Some tests pump messages themselves and others let HostUiRun do it. When a
// test's own loop asks for more than the script provides, it gets WM_QUIT and a script error is
// recorded.
class WindowQueueTest : public WindowTest {};

TEST_F(WindowQueueTest, PostedThenPaintThenTimer) {
  HWND h = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{10, 10, 110, 110});
  ASSERT_NE(h, nullptr);
  UpdateWindow(h);  // nothing invalid from the start
  ASSERT_TRUE(SetTimer(h, 7, 50, nullptr));
  // Makes the timer due before anything is invalidated or posted. It still comes out last, so the
  // order checked below is one of priority and not of arrival.
  HostAdvanceTickCount(60);
  InvalidateRect(h, nullptr, TRUE);
  ASSERT_TRUE(PostMessageW(h, WM_APP + 5, 5, 6));
  // A posted 32769 is seen and left queued by a filtered peek.
  ASSERT_TRUE(PostMessageW(h, 32769, 1, 2));
  MSG m{};
  // The filter passes over the WM_APP + 5 posted earlier. The second peek finds the same message,
  // since PM_NOREMOVE left it queued.
  ASSERT_TRUE(PeekMessageW(&m, h, 32769, 32769, PM_NOREMOVE));
  EXPECT_EQ(m.message, 32769u);
  ASSERT_TRUE(PeekMessageW(&m, h, 32769, 32769, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 1u);

  std::vector<UINT> order;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    order.push_back(m.message);
    // Dispatching is part of the check: WM_PAINT is offered again until BeginPaint validates the
    // window, so without this call the timer would not get its turn.
    DispatchMessageW(&m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_APP + 5, 32769, WM_PAINT, WM_TIMER}));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));  // the timer is not due again yet
}

// A WM_PAINT that was posted is an ordinary queued message and arrives although the update region
// is empty; BeginPaint then reports an empty rectangle.
TEST_F(WindowQueueTest, PostedPaintIsDeliveredWithNothingInvalid) {
  HWND h = Make(u"ZeltTestWindow", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 50, 50});
  UpdateWindow(h);
  RECT seen{1, 1, 1, 1};
  static RECT* out;
  out = &seen;
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT msg, WPARAM a, LPARAM b) -> LRESULT {
                      if (msg != WM_PAINT) return DefWindowProcW(w, msg, a, b);
                      PAINTSTRUCT ps;
                      BeginPaint(w, &ps);
                      *out = ps.rcPaint;
                      EndPaint(w, &ps);
                      return 0;
                    }));
  PostMessageW(h, WM_PAINT, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  DispatchMessageW(&m);
  EXPECT_TRUE(IsRectEmpty(&seen));
}

// The counts are totals: none at 999 ms, one at 1000 ms, and three at 3500 ms, after the ticks at
// 2000 and 3000.
TEST_F(WindowQueueTest, TimerFiresWhenTheWaitReachesIt) {
  HWND h = Make(u"ZeltTestWindow", WS_OVERLAPPED, RECT{0, 0, 50, 50});
  ASSERT_EQ(SetTimer(h, 1, 1000, nullptr), 1u);
  std::vector<int> ticks;
  auto count = [&] { ticks.push_back(Count(h, WM_TIMER)); };
  HostUiScriptSet({HostUiStep::Wait(999), HostUiStep::Check(count), HostUiStep::Wait(1), HostUiStep::Check(count),
                   HostUiStep::Wait(2500), HostUiStep::Check(count)});
  EXPECT_TRUE(HostUiRun());
  EXPECT_EQ(ticks, (std::vector<int>{0, 1, 3}));
  for (const auto& m : MessageLog()) {
    if (m.message == WM_TIMER) {
      EXPECT_EQ(m.wParam, 1u);
    }
  }
  EXPECT_TRUE(KillTimer(h, 1));
  // The timer is already gone, so killing it a second time reports failure.
  EXPECT_FALSE(KillTimer(h, 1));
}

TEST_F(WindowQueueTest, TimerProcedureAndThreadTimer) {
  static int calls;
  calls = 0;
  // Without a window the system picks the id, and that returned id is what KillTimer needs. The
  // procedure captures nothing, which is why the counter is static; 250 ms hold two periods of
  // 100.
  UINT_PTR id = SetTimer(nullptr, 0, 100, [](HWND, UINT msg, UINT_PTR, DWORD) {
    if (msg == WM_TIMER) ++calls;
  });
  ASSERT_NE(id, 0u);
  HostUiScriptSet({HostUiStep::Wait(250)});
  EXPECT_TRUE(HostUiRun());
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(WindowQueueTest, OtherThreadPostsButCannotSend) {
  HWND h = Make(u"ZeltTestWindow", WS_OVERLAPPED, RECT{0, 0, 50, 50});
  BOOL posted = FALSE;
  // Starts as 1, so the 0 seen later must come from the failed send.
  LRESULT sent = 1;
  DWORD sendError = 0;
  std::thread other([&] {
    posted = PostMessageW(h, WM_APP + 3, 9, 0);
    sent = SendMessageW(h, WM_APP + 4, 0, 0);
    // The last error is kept per thread, so it has to be read on the thread that made the call.
    sendError = GetLastError();
  });
  // The thread writes to locals of this test, so they are read only after it has ended.
  other.join();
  EXPECT_TRUE(posted);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(sendError, ERROR_NOT_SUPPORTED);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_APP + 3);
  EXPECT_EQ(m.wParam, 9u);
}

TEST_F(WindowQueueTest, DeadHandleFailsAndIsNeverReused) {
  HWND h = Make(u"ZeltTestPlain", WS_OVERLAPPED, RECT{0, 0, 10, 10});
  ASSERT_TRUE(DestroyWindow(h));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  struct Call {
    const char* name;
    bool failed;
  };
  // The calls are made while this table is filled, in the order listed, all on the destroyed
  // handle.
  const Call calls[] = {
      {"PostMessageW", !PostMessageW(h, WM_USER, 0, 0)},
      {"SetWindowTextW", !SetWindowTextW(h, u"x")},
      {"GetWindowLongPtrW", GetWindowLongPtrW(h, GWL_STYLE) == 0},
      {"ShowWindow", !ShowWindow(h, SW_SHOW)},
      {"SetTimer", SetTimer(h, 1, 10, nullptr) == 0},
      {"IsWindow", !IsWindow(h)},
  };
  for (const Call& c : calls) EXPECT_TRUE(c.failed) << c.name;
  // Each window is destroyed at once, which gives the system 10000 chances to hand out an old
  // handle value; h must not come back.
  for (int i = 0; i < 10000; ++i) {
    HWND n = CreateWindowExW(0, u"ZeltTestPlain", nullptr, WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n, h) << "handle reused after " << i << " windows";
    DestroyWindow(n);
  }
}

// The script has one wait and nothing after it, so the loop would otherwise block for good.
// GetMessageW answers 0 with WM_QUIT, and the unfinished loop counts as one script error.
TEST_F(WindowQueueTest, CallersLoopThatOutlivesTheScriptGetsQuit) {
  HostUiScriptSet({HostUiStep::Wait(10)});
  MSG m;
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(HostUiScriptErrors().size(), 1u);
}

// The quit request is made first but delivered last, once the posted message is out. Its exit code
// 3 arrives in wParam, and a quit the caller asked for is not a script error.
TEST_F(WindowQueueTest, QuitComesAfterPostedMessages) {
  PostQuitMessage(3);
  PostMessageW(nullptr, WM_APP, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_APP));
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

TEST_F(WindowQueueTest, InvalidFilterWindowFails) {
  HWND h = Make(u"ZeltTestPlain", WS_OVERLAPPED, RECT{0, 0, 10, 10});
  DestroyWindow(h);
  MSG m;
  // The failure is -1, which differs from the 0 of WM_QUIT and is nonzero, so a loop that only
  // tests for nonzero would go on.
  EXPECT_EQ(GetMessageW(&m, h, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

}  // namespace
