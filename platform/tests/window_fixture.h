// Fixture of the window-system tests: the dialog-template module, a few
// test window classes that log what they receive, a stopped host clock and
// a fresh script. Every window a test makes is destroyed after it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "testsupport/host_fixture.h"

struct LoggedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What the test classes received, in order.
inline std::vector<LoggedMessage>& MessageLog() {
  static std::vector<LoggedMessage> log;
  return log;
}
// The hit-test answer of "ZeltTestStatic".
inline LRESULT& StaticHitAnswer() {
  static LRESULT v = HTTRANSPARENT;
  return v;
}

inline bool Logged(UINT m) {
  return m != WM_NCHITTEST && m != WM_SETCURSOR && m != WM_GETTEXT && m != WM_GETTEXTLENGTH && m != WM_NCPAINT &&
         m != WM_ERASEBKGND && m != WM_MOUSEACTIVATE && m != WM_GETDLGCODE;
}

inline LRESULT CALLBACK LoggingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (Logged(m)) MessageLog().push_back({h, m, w, l});
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_WINDOW));
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

inline LRESULT CALLBACK TestStaticProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCHITTEST) return StaticHitAnswer();
  return LoggingProc(h, m, w, l);
}

class WindowTest : public HostTest {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      auto reg = [](LPCWSTR name, WNDPROC proc, UINT style) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = style | CS_GLOBALCLASS;
        wc.lpfnWndProc = proc;
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = name;
        return RegisterClassExW(&wc) != 0;
      };
      return reg(u"ZeltTestStatic", TestStaticProc, 0) && reg(u"ZeltTestButton", LoggingProc, CS_DBLCLKS) &&
             reg(u"ZeltTestPanel", LoggingProc, 0) && reg(u"ZeltTestWindow", LoggingProc, CS_DBLCLKS) &&
             reg(u"ZeltTestPlain", LoggingProc, 0);
    }();
    ASSERT_TRUE(registered);
    const std::string built = TestBuildDir() + "/modules/testdlg.so";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    ASSERT_TRUE(HostInstallModule(built, u"C:\\Zelt\\Res", u"ZTDLG.DLL"));
    module_ = LoadLibraryW(u"C:\\Zelt\\Res\\ZTDLG.DLL");
    ASSERT_NE(module_, nullptr);
    HostSetTickCount(100000);
    HostUiScriptReset();
    MessageLog().clear();
    StaticHitAnswer() = HTTRANSPARENT;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    HostUiScriptReset();
    FreeLibrary(module_);
  }
  // A top-level window of a test class at a screen rectangle.
  HWND Make(LPCWSTR cls, DWORD style, RECT r, HWND parent = nullptr, int id = 0) {
    HWND h = CreateWindowExW(0, cls, u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    if (h && !parent) made_.push_back(h);
    return h;
  }
  // How often a window got a message since the log was cleared.
  static int Count(HWND h, UINT message) {
    int n = 0;
    for (const auto& m : MessageLog())
      if (m.hwnd == h && m.message == message) ++n;
    return n;
  }
  HMODULE module_ = nullptr;
  std::vector<HWND> made_;
};
