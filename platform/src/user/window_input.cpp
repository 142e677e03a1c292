// Input: mouse events hit-tested with WM_NCHITTEST and announced with
// WM_SETCURSOR, double clicks, keys to the focus, focus and activation,
// mouse capture, the cursor and key state, and the clipboard.
#include <algorithm>
#include <cstdlib>

#include "platform/kernel.h"
#include "platform/text.h"
#include "window_state.h"

namespace zelt_user {
namespace {

// Upper bound on the gap between two presses, inclusive, so a gap of exactly 500 still pairs.
constexpr UINT kDoubleClickMs = 500;
// Largest movement on each axis, in screen units: a press at x=100 pairs with one at x=104 but not
// at x=105.
constexpr int kDoubleClickSlop = 4;

bool IsMouse(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }
bool IsPress(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }

// Result of a hit test. A null hwnd means nothing was hit.
struct Hit {
  HWND hwnd = nullptr;
  LRESULT code = HTNOWHERE;
  // Set only for a disabled top-level window, which is reported with HTERROR so the caller can
  // drop the event instead of passing it to a window beneath.
  bool disabled = false;
};

// The window under a screen point among `list` (z-order, topmost first):
// the deepest visible window whose WM_NCHITTEST is not HTTRANSPARENT.
Hit HitAmong(const std::vector<HWND>& list, POINT pt, bool topLevel) {
  // Windows of other threads are skipped, so WM_NCHITTEST only reaches procedures that belong to
  // the calling thread.
  const DWORD thread = GetCurrentThreadId();
  for (HWND c : list) {
    bool inClient = false;
    bool disabled = false;
    // The children are copied so that the lock is released before any window procedure runs; a
    // handler may create or destroy windows during the walk.
    std::vector<HWND> kids;
    {
      Guard g(Lock());
      Window* w = Find(c);
      if (!w || !(w->style & WS_VISIBLE) || w->destroying || w->thread != thread) continue;
      RECT wr = WindowRectScreen(*w);
      if (!PtInRect(&wr, pt)) continue;
      disabled = (w->style & WS_DISABLED) != 0;
      POINT o = ClientOriginScreen(*w);
      // The client rectangle starts at the client origin and ends at the window's right and bottom
      // edges less the frame insets. Only points inside it are tried against children.
      RECT in = FrameInsets(*w);
      RECT cr{o.x, o.y, wr.right - in.right, wr.bottom - in.bottom};
      inClient = PtInRect(&cr, pt);
      kids = w->children;
    }
    if (disabled) {
      if (topLevel) return Hit{c, HTERROR, true};
      continue;  // a disabled child takes no input: the window beneath gets it
    }
    // Children go first, which makes the deepest window win. If none of them claims the point, the
    // window itself is asked below.
    if (inClient) {
      Hit h = HitAmong(kids, pt, false);
      if (h.hwnd) return h;
    }
    LRESULT code = CallProc(c, WM_NCHITTEST, 0, POINTTOLPARAM(pt.x, pt.y));
    if (code == HTTRANSPARENT) continue;
    return Hit{c, code, false};
  }
  return Hit{};
}

WPARAM ButtonBit(UINT m) {
  switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return MK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: return MK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: return MK_MBUTTON;
    default: return 0;
  }
}

// Turns a raw screen event into a message for one window, stored in e.msg. Returns false when
// there is no window to take it; cursor, modifiers and buttons are updated even then, so
// GetCursorPos and GetKeyState stay current.
bool CookMouse(InputEvent& e) {
  HWND capture = nullptr;
  std::vector<HWND> tops;
  {
    Guard g(Lock());
    State& s = S();
    s.cursor = e.screen;
    s.keyModifiers = e.modifiers;
    WPARAM bit = ButtonBit(e.message);
    if (IsPress(e.message)) s.buttons |= bit;
    if (e.message == WM_LBUTTONUP || e.message == WM_RBUTTONUP || e.message == WM_MBUTTONUP) s.buttons &= ~bit;
    // A captured window that no longer exists counts as no capture.
    capture = s.capture && Find(s.capture) ? s.capture : nullptr;
    tops = s.topLevels;
  }
  // With capture, hit testing, WM_SETCURSOR and activation are all skipped, and the code stays
  // HTCLIENT so the message carries client coordinates even outside the window.
  HWND target = capture;
  LRESULT code = HTCLIENT;
  if (!target) {
    Hit h = HitAmong(tops, e.screen, true);
    if (!h.hwnd) return false;
    target = h.hwnd;
    code = h.code;
    if (!h.disabled) CallProc(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(code), static_cast<WORD>(e.message)));
    if (code == HTERROR || h.disabled) return false;  // the button message is dropped
    if (IsPress(e.message)) {
      HWND root = nullptr;
      {
        Guard g(Lock());
        root = RootOf(target);
      }
      // Activation comes before the press is delivered, and only when the press lands in a root
      // that isn't active yet.
      if (root && GetActiveWindow() != root) {
        LRESULT ma = CallProc(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                              MAKELPARAM(static_cast<WORD>(code), static_cast<WORD>(e.message)));
        if (ma != MA_NOACTIVATE && ma != 4) SetActiveWindow(root);
      }
    }
  }
  Guard g(Lock());
  // The target is looked up again because the procedures called above may have destroyed it.
  Window* w = Find(target);
  if (!w) return false;
  State& s = S();
  UINT message = e.message;
  if (IsPress(message)) {
    const ULONGLONG now = HostUiNow();
    // A pair needs the same window, the same button, both limits kept and a class with CS_DBLCLKS.
    // Without that style every press stays a plain button-down.
    bool dbl = s.lastPressWindow == target && s.lastPressMessage == message &&
               now - s.lastPressTime <= kDoubleClickMs && std::abs(e.screen.x - s.lastPressPoint.x) <= kDoubleClickSlop &&
               std::abs(e.screen.y - s.lastPressPoint.y) <= kDoubleClickSlop && (w->cls->wc.style & CS_DBLCLKS);
    if (dbl) {
      message += 2;  // WM_xBUTTONDBLCLK
      // Forgetting the press stops a third click from pairing with the second: three quick presses
      // give down, double click, down.
      s.lastPressWindow = nullptr;
    } else {
      s.lastPressWindow = target;
      s.lastPressMessage = message;
      s.lastPressTime = now;
      s.lastPressPoint = e.screen;
    }
  }
  MSG m{};
  m.hwnd = target;
  m.time = GetTickCount();
  m.pt = e.screen;
  // Non-client messages sit at a fixed distance below the client ones: WM_LBUTTONDOWN 0x201 less
  // 0x160 is 0xA1, WM_NCLBUTTONDOWN. They carry the hit code and screen coordinates.
  if (code != HTCLIENT && !capture && message != WM_MOUSEWHEEL) {
    m.message = message - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
    m.wParam = static_cast<WPARAM>(code);
    m.lParam = POINTTOLPARAM(e.screen.x, e.screen.y);
  } else if (message == WM_MOUSEWHEEL) {
    m.message = message;
    // The delta passes through SHORT into the high word, so a negative one keeps its sign: -120
    // becomes 0xFF88. The position stays in screen coordinates.
    m.wParam = MAKEWPARAM(static_cast<WORD>(e.modifiers | s.buttons), static_cast<WORD>(static_cast<SHORT>(e.wParam)));
    m.lParam = POINTTOLPARAM(e.screen.x, e.screen.y);
  } else {
    // With the client origin at (100, 50), a screen point (130, 90) is sent as (30, 40). Under
    // capture the result can be negative.
    POINT o = ClientOriginScreen(*w);
    m.message = message;
    m.wParam = e.modifiers | s.buttons;
    m.lParam = POINTTOLPARAM(e.screen.x - o.x, e.screen.y - o.y);
  }
  e.msg = m;
  e.cooked = true;
  return true;
}

// Addresses a key event to the focus window, or to the active window when there is no live focus.
// Returns false if neither exists or the target fails EnabledChain.
bool CookKey(InputEvent& e) {
  Guard g(Lock());
  State& s = S();
  s.keyModifiers = e.modifiers;
  HWND target = s.focus && Find(s.focus) ? s.focus : (s.active && Find(s.active) ? s.active : nullptr);
  if (!target) return false;
  Window* w = Find(target);
  if (!w || !EnabledChain(*w)) return false;
  MSG m{};
  m.hwnd = target;
  m.message = e.message;
  m.wParam = e.wParam;
  // The low bits hold a repeat count of 1. On release, bits 30 and 31 are added: the key was down
  // before and is now going up.
  m.lParam = (e.message == WM_KEYUP || e.message == WM_SYSKEYUP) ? static_cast<LPARAM>(0xC0000001u) : 1;
  m.time = GetTickCount();
  m.pt = s.cursor;
  e.msg = m;
  e.cooked = true;
  return true;
}

// The single clipboard, reached through Clip() and guarded by the state lock. It owns the handles
// in data, and they outlive CloseClipboard.
struct Clipboard {
  bool open = false;
  DWORD thread = 0;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> data;
  // CF_TEXT made from CF_UNICODETEXT when asked for; dropped with any change.
  HANDLE madeText = nullptr;
};

// The made block is also listed in data, so the entry is removed along with the block; otherwise
// data would keep a freed handle.
void DropMadeText(Clipboard& c) {
  if (c.madeText == nullptr) return;
  auto it = c.data.find(CF_TEXT);
  if (it != c.data.end() && it->second == c.madeText) c.data.erase(it);
  GlobalFree(c.madeText);
  c.madeText = nullptr;
}

// The Unicode text in the ANSI code page, with its terminator.
HANDLE MakeAnsiText(HANDLE unicode) {
  const SIZE_T bytes = GlobalSize(unicode);
  const auto* wide = static_cast<const WCHAR*>(GlobalLock(unicode));
  if (wide == nullptr) return nullptr;
  // Counting stops at the first zero or at the end of the block, so text without a terminator
  // isn't overread: a 4-byte block holding "AB" gives 2.
  int chars = 0;
  while (static_cast<SIZE_T>(chars + 1) * sizeof(WCHAR) <= bytes && wide[chars] != 0) ++chars;
  const int need = chars > 0 ? WideCharToMultiByte(CP_ACP, 0, wide, chars, nullptr, 0, nullptr, nullptr) : 0;
  // Zeroed memory with one extra byte supplies the terminator. Empty text yields a one-byte block
  // holding only that.
  HANDLE block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(need) + 1);
  if (block != nullptr && need > 0) {
    auto* out = static_cast<char*>(GlobalLock(block));
    if (out != nullptr) WideCharToMultiByte(CP_ACP, 0, wide, chars, out, need, nullptr, nullptr);
    GlobalUnlock(block);
  }
  GlobalUnlock(unicode);
  return block;
}
Clipboard& Clip() {
  static Clipboard c;
  return c;
}

}  // namespace

// Whatever lies outside the mouse message range is treated as a key.
bool CookInput(InputEvent& e) { return IsMouse(e.message) ? CookMouse(e) : CookKey(e); }

// Removes a window from the shared input state. It takes no Guard itself, so the caller has to
// hold the lock. Only cooked events are dropped, since raw ones have no target yet.
void ForgetWindowInput(HWND h) {
  State& s = S();
  for (auto& [tid, q] : s.queues)
    q.input.erase(std::remove_if(q.input.begin(), q.input.end(),
                                 [h](const InputEvent& e) { return e.cooked && e.msg.hwnd == h; }),
                  q.input.end());
  if (s.focus == h) s.focus = nullptr;
  if (s.active == h) s.active = nullptr;
  if (s.capture == h) s.capture = nullptr;
}

// Appends to the calling thread's own queue, creating it on first use.
void QueueInput(const InputEvent& e) {
  Guard g(Lock());
  S().queues[GetCurrentThreadId()].input.push_back(e);
}

}  // namespace zelt_user

using namespace zelt_user;

extern "C" {

HWND SetFocus(HWND h) {
  HWND old = nullptr;
  HWND root = nullptr;
  {
    Guard g(Lock());
    old = S().focus && Find(S().focus) ? S().focus : nullptr;
    if (h) {
      Window* w = Get(h);
      if (!w) return nullptr;
      if (w->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      if (h == old) return old;
      root = RootOf(h);
    }
  }
  // Must run outside the lock, as it sends messages. SetActiveWindow can call back into SetFocus;
  // that nested call finds the root already active, which ends the recursion.
  if (root && GetActiveWindow() != root) SetActiveWindow(root);
  {
    Guard g(Lock());
    // Activation may have moved the focus, so the old holder is read again. If it already reached
    // h, there is nothing left to announce.
    old = S().focus && Find(S().focus) ? S().focus : nullptr;
    if (h == old) return old;
  }
  // The focus moves first, then the window that lost it hears of it, then
  // the one that got it, but only while it still holds the focus: a
  // WM_KILLFOCUS handler that moves the focus again (a warning, a focus set
  // back to a field) starts a nested change of its own, and GetFocus inside
  // WM_KILLFOCUS already names the new window.
  {
    Guard g(Lock());
    // A handler run during activation may have destroyed h.
    if (h && !Find(h)) return old;
    S().focus = h;
  }
  if (old && IsWindow(old)) CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
  if (h && GetFocus() == h) CallProc(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

// Sends WM_NCHITTEST like real mouse input does. A disabled top-level window is still returned.
HWND WindowFromPoint(POINT pt) {
  std::vector<HWND> tops;
  {
    Guard g(Lock());
    tops = S().topLevels;
  }
  return HitAmong(tops, pt, true).hwnd;
}

// Takes a point in the parent's client coordinates and sends no messages. Hidden and disabled
// children count too; the parent is returned when no child contains the point, null when the point
// is outside its client area.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  Guard g(Lock());
  Window* p = Get(parent);
  if (!p) return nullptr;
  RECT in = FrameInsets(*p);
  RECT client{0, 0, (p->rect.right - p->rect.left) - in.left - in.right,
              (p->rect.bottom - p->rect.top) - in.top - in.bottom};
  if (!PtInRect(&client, pt)) return nullptr;
  for (HWND c : p->children) {
    Window* w = Find(c);
    if (w && PtInRect(&w->rect, pt)) return c;
  }
  return parent;
}

HWND GetFocus() {
  Guard g(Lock());
  return S().focus && Find(S().focus) ? S().focus : nullptr;
}

HWND GetActiveWindow() {
  Guard g(Lock());
  return S().active && Find(S().active) ? S().active : nullptr;
}

// Makes the root of h active and returns the previous active window; null deactivates. The state
// changes before the messages go out, so handlers already see the new window.
HWND SetActiveWindow(HWND h) {
  HWND old = nullptr;
  {
    Guard g(Lock());
    old = S().active && Find(S().active) ? S().active : nullptr;
    if (h) {
      if (!Get(h)) return nullptr;
      h = RootOf(h);
    }
    if (h == old) return old;
    S().active = h;
  }
  if (old) CallProc(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(h));
  if (h) CallProc(h, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  HWND focus = GetFocus();
  // The focus is placed only if h survived its handlers, is still active and doesn't already hold
  // the focus itself or through a descendant. This keeps a focus set by a WM_ACTIVATE handler.
  if (h && IsWindow(h) && GetActiveWindow() == h && (!focus || (focus != h && !IsChild(h, focus)))) {
    if (IsDialogWindow(h)) {
      // A dialog gives the focus to its first tab stop, or keeps it itself when it has none.
      HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
      SetFocus(first ? first : h);
    } else {
      SetFocus(h);
    }
  }
  return old;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }
BOOL SetForegroundWindow(HWND h) {
  if (!IsWindow(h)) return FALSE;
  SetActiveWindow(h);
  return TRUE;
}

HWND SetCapture(HWND h) {
  HWND old = nullptr;
  {
    Guard g(Lock());
    if (!Get(h)) return nullptr;
    old = S().capture && Find(S().capture) ? S().capture : nullptr;
    S().capture = h;
  }
  // The loser is told after the switch and outside the lock. Capturing the same window again sends
  // nothing.
  if (old && old != h) CallProc(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = nullptr;
  {
    Guard g(Lock());
    old = S().capture && Find(S().capture) ? S().capture : nullptr;
    // Cleared before the message, so GetCapture inside WM_CAPTURECHANGED returns null.
    S().capture = nullptr;
  }
  if (old) CallProc(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  Guard g(Lock());
  return S().capture && Find(S().capture) ? S().capture : nullptr;
}

BOOL GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  Guard g(Lock());
  *p = S().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  Guard g(Lock());
  // Changes only the stored position; no mouse event is queued, and the next one overwrites it.
  S().cursor = POINT{x, y};
  return TRUE;
}

// Answers from the state left by the last cooked event, and only for these four keys; others read
// as up. Down is the high bit, so the result is negative.
SHORT GetKeyState(int vk) {
  Guard g(Lock());
  const State& s = S();
  bool down = false;
  switch (vk) {
    case VK_SHIFT: down = (s.keyModifiers & MK_SHIFT) != 0; break;
    case VK_CONTROL: down = (s.keyModifiers & MK_CONTROL) != 0; break;
    case VK_LBUTTON: down = (s.buttons & MK_LBUTTON) != 0; break;
    case VK_RBUTTON: down = (s.buttons & MK_RBUTTON) != 0; break;
    default: break;
  }
  return down ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

UINT GetDoubleClickTime() { return kDoubleClickMs; }

// The same thread may open it again, which replaces the owner; another thread is refused until it
// is closed.
BOOL OpenClipboard(HWND owner) {
  Guard g(Lock());
  Clipboard& c = Clip();
  if (c.open && c.thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.thread = GetCurrentThreadId();
  c.owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  Guard g(Lock());
  Clipboard& c = Clip();
  if (!c.open || c.thread != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  Guard g(Lock());
  Clipboard& c = Clip();
  if (!c.open || c.thread != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  // Goes first because the loop below frees everything in data, and madeText would otherwise be
  // left pointing at a freed block.
  DropMadeText(c);
  for (auto& [f, h] : c.data) GlobalFree(h);
  c.data.clear();
  return TRUE;
}

// The clipboard takes over the block and frees it when the format is replaced or the clipboard is
// emptied. Setting the same handle again must not free it.
HANDLE SetClipboardData(UINT format, HANDLE mem) {
  Guard g(Lock());
  Clipboard& c = Clip();
  if (!c.open || c.thread != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  DropMadeText(c);
  auto it = c.data.find(format);
  if (it != c.data.end() && it->second != mem) GlobalFree(it->second);
  c.data[format] = mem;
  return mem;
}

// The handle still belongs to the clipboard, so the caller must not free it.
HANDLE GetClipboardData(UINT format) {
  Guard g(Lock());
  Clipboard& c = Clip();
  if (!c.open || c.thread != GetCurrentThreadId()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = c.data.find(format);
  if (it != c.data.end()) return it->second;
  if (format != CF_TEXT) return nullptr;
  auto unicode = c.data.find(CF_UNICODETEXT);
  if (unicode == c.data.end()) return nullptr;
  c.madeText = MakeAnsiText(unicode->second);
  // Stored under CF_TEXT, so the next request finds it without converting again.
  if (c.madeText != nullptr) c.data[CF_TEXT] = c.madeText;
  return c.madeText;
}

// Works without opening the clipboard. CF_TEXT counts as present when Unicode text is there,
// because GetClipboardData can make it on demand.
BOOL IsClipboardFormatAvailable(UINT format) {
  Guard g(Lock());
  const Clipboard& c = Clip();
  if (format == CF_TEXT && c.data.count(CF_UNICODETEXT)) return TRUE;
  return c.data.count(format) ? TRUE : FALSE;
}

}  // extern "C"
