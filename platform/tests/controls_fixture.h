// Fixture of the standard-control tests: a shown top-level parent that
// logs what its controls tell it, a stopped host clock and a fresh script.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "testsupport/host_fixture.h"

// One message a control sent its parent, with what the test wants of it.
struct ParentNote {
  UINT message = 0;
  int id = 0;        // control id (WM_COMMAND, WM_NOTIFY, owner draw)
  UINT code = 0;     // notification code, scroll code, or item id
  HWND from = nullptr;
  UINT state = 0;    // owner draw: itemState; WM_DRAWITEM action in the high word
  UINT type = 0;     // owner draw: CtlType
  int pos = 0;       // scroll: the high word
};

struct ParentHooks {
  std::vector<ParentNote> notes;
  HBRUSH listBrush = nullptr;   // answer to WM_CTLCOLORLISTBOX
  HBRUSH barBrush = nullptr;    // answer to WM_CTLCOLORSCROLLBAR
  LRESULT notifyAnswer = 0;     // answer to WM_NOTIFY
  UINT measureHeight = 0;       // itemHeight put into WM_MEASUREITEM (0: left alone)
  std::function<void(const ParentNote&)> onNote;
};

inline ParentHooks& Hooks() {
  static ParentHooks hooks;
  return hooks;
}

inline LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  ParentNote note;
  note.message = m;
  switch (m) {
    case WM_COMMAND:
      note.id = LOWORD(w);
      note.code = HIWORD(w);
      note.from = reinterpret_cast<HWND>(l);
      break;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(l);
      note.id = static_cast<int>(hdr->idFrom);
      note.code = hdr->code;
      note.from = hdr->hwndFrom;
      Hooks().notes.push_back(note);
      if (Hooks().onNote) Hooks().onNote(note);
      return Hooks().notifyAnswer;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      note.code = LOWORD(w);
      note.pos = static_cast<SHORT>(HIWORD(w));
      note.from = reinterpret_cast<HWND>(l);
      break;
    case WM_DRAWITEM: {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      note.id = static_cast<int>(dis->CtlID);
      note.code = dis->itemID;
      note.state = dis->itemState | (dis->itemAction << 16);
      note.type = dis->CtlType;
      note.from = dis->hwndItem;
      FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_WINDOW));
      Hooks().notes.push_back(note);
      if (Hooks().onNote) Hooks().onNote(note);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      note.id = static_cast<int>(mis->CtlID);
      note.code = mis->itemID;
      note.type = mis->CtlType;
      if (Hooks().measureHeight) mis->itemHeight = Hooks().measureHeight;
      Hooks().notes.push_back(note);
      return TRUE;
    }
    case WM_CTLCOLORLISTBOX:
      if (Hooks().listBrush) return reinterpret_cast<LRESULT>(Hooks().listBrush);
      return DefWindowProcW(h, m, w, l);
    case WM_CTLCOLORSCROLLBAR:
      if (Hooks().barBrush) return reinterpret_cast<LRESULT>(Hooks().barBrush);
      return DefWindowProcW(h, m, w, l);
    default: return DefWindowProcW(h, m, w, l);
  }
  Hooks().notes.push_back(note);
  if (Hooks().onNote) Hooks().onNote(note);
  return 0;
}

class ControlTest : public HostTest {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.style = CS_GLOBALCLASS;
      wc.lpfnWndProc = ParentProc;
      wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      wc.lpszClassName = u"ZeltControlParent";
      return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HostSetTickCount(200000);
    HostUiScriptReset();
    Hooks() = ParentHooks{};
    parent_ = CreateWindowExW(0, u"ZeltControlParent", u"Controls", WS_POPUP | WS_VISIBLE, 100, 100, 480, 360,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    Drain();
    Hooks().notes.clear();
  }
  void TearDown() override {
    if (IsWindow(parent_)) DestroyWindow(parent_);
    Drain();
    HostUiScriptReset();
    Hooks() = ParentHooks{};
  }
  static void Drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  HWND Make(LPCWSTR cls, DWORD style, int x, int y, int w, int h, int id, LPCWSTR text = u"") {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  // Runs scripted steps aimed at the given windows; true without script errors.
  static bool Run(std::vector<HostUiStep> steps) {
    HostUiScriptSet(std::move(steps));
    const bool ok = HostUiRun();
    for (const auto& e : HostUiScriptErrors()) ADD_FAILURE() << e;
    return ok;
  }
  static HostUiStep On(HWND target, HostUiStep step) {
    step.window = target;
    step.id = 0;
    return step;
  }
  // The notes of one kind, in order.
  static std::vector<ParentNote> Notes(UINT message) {
    std::vector<ParentNote> out;
    for (const auto& n : Hooks().notes)
      if (n.message == message) out.push_back(n);
    return out;
  }
  static std::vector<UINT> Codes(UINT message, int id = -1) {
    std::vector<UINT> out;
    for (const auto& n : Hooks().notes)
      if (n.message == message && (id < 0 || n.id == id)) out.push_back(n.code);
    return out;
  }
  // The colour at a client point of a control, from a picture of the parent.
  COLORREF PixelOf(HWND control, int x, int y) {
    const std::string png = root_.path() + "/pixel.png";
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!HostUiCaptureWindow(parent_, png) || !HostReadPng(png, &w, &h, &px)) return CLR_INVALID;
    RECT pr{};
    GetWindowRect(parent_, &pr);
    POINT pt{x, y};
    ClientToScreen(control, &pt);
    const int ix = pt.x - pr.left;
    const int iy = pt.y - pr.top;
    if (ix < 0 || iy < 0 || ix >= w || iy >= h) return CLR_INVALID;
    const uint32_t rgb = px[static_cast<size_t>(iy * w + ix)];
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  static std::u16string Text(HWND h) {
    WCHAR buf[512] = {};
    GetWindowTextW(h, buf, 512);
    return buf;
  }
  HWND parent_ = nullptr;
};
