// The message queue of each thread: sent and posted messages, the order in
// which a loop gets them (posted, quit, input, paint, timers), timers on the
// host clock, and the modal scopes that let the scripted user run when a
// loop has nothing to dispatch.
#include <algorithm>

#include "platform/kernel.h"
#include "window_state.h"

namespace zelt_user {
namespace {

// Head of this thread's chain of live modal scopes, linked through `outer`; null when the thread
// is in no modal loop. GetMessageW reads it to learn which scope it is serving.
thread_local HostModalScope* t_innermost = nullptr;

// Both bounds are inclusive, and 0, 0 means no range at all: 0x100 to 0x108 accepts 0x108 and
// refuses 0x109.
bool InRange(UINT msg, UINT min, UINT max) { return (min == 0 && max == 0) || (msg >= min && msg <= max); }

// For messages made on the spot (quit, paint, timer), which have no post time or cursor position
// of their own. It touches the shared state, so the caller must hold the lock.
void Stamp(MSG* m) {
  m->time = GetTickCount();
  m->pt = S().cursor;
  S().messageTime = m->time;
}

// Takes (or, without `remove`, looks at) the next message of this thread.
bool TakeMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  const DWORD thread = GetCurrentThreadId();
  {
    Guard g(Lock());
    ThreadQueue& q = S().queues[thread];
    // The scan goes past messages the filter refuses and leaves them in place, so those that match
    // keep their posting order.
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (PassesFilter(it->hwnd, filter) && InRange(it->message, min, max)) {
        *out = *it;
        if (remove) q.posted.erase(it);
        return true;
      }
    }
    // Quit is a flag and not a queue entry, so it shows up only once no posted message matches.
    // The window filter is not consulted, and a look without `remove` leaves the flag set.
    if (q.quit && InRange(WM_QUIT, min, max)) {
      *out = MSG{};
      out->message = WM_QUIT;
      out->wParam = static_cast<WPARAM>(q.quitCode);
      Stamp(out);
      if (remove) q.quit = false;
      return true;
    }
  }
  // Input: each event becomes a message when it reaches the head of the
  // queue, with the capture and hit testing of that moment.
  for (;;) {
    InputEvent e;
    {
      Guard g(Lock());
      ThreadQueue& q = S().queues[thread];
      if (q.input.empty()) break;
      // A cooked event already holds its final message. When the filter refuses it, it stays at
      // the head and holds back later input, so input order is kept while paint and timers still
      // get their turn.
      if (q.input.front().cooked) {
        const MSG& m = q.input.front().msg;
        if (!PassesFilter(m.hwnd, filter) || !InRange(m.message, min, max)) break;
        *out = m;
        if (remove) q.input.pop_front();
        return true;
      }
      e = q.input.front();
      q.input.pop_front();
    }
    // The event is off the queue and the lock is released while CookInput works. A kept event goes
    // back to the head and is met again on the next turn; a dropped one lets the next event be
    // tried.
    bool keep = CookInput(e);
    if (keep) {
      Guard g(Lock());
      S().queues[thread].input.push_front(e);
    }
  }
  Guard g(Lock());
  HWND paint = nullptr;
  if (InRange(WM_PAINT, min, max) && NextPaintWindow(thread, filter, &paint)) {
    *out = MSG{};
    out->hwnd = paint;
    out->message = WM_PAINT;
    Stamp(out);
    return true;
  }
  if (InRange(WM_TIMER, min, max)) {
    const ULONGLONG now = HostUiNow();
    Timer* best = nullptr;
    for (Timer& t : S().timers) {
      // Timers are never queued: a due time that has passed is the pending message. Of several due
      // timers the earliest wins, and on a tie the one earlier in the list.
      if (t.thread != thread || t.due > now || !PassesFilter(t.hwnd, filter)) continue;
      if (!best || t.due < best->due) best = &t;
    }
    if (best) {
      *out = MSG{};
      out->hwnd = best->hwnd;
      out->message = WM_TIMER;
      out->wParam = best->id;
      out->lParam = reinterpret_cast<LPARAM>(best->proc);
      Stamp(out);
      // Counted from now and not from the old due time, so missed ticks merge into one. With an
      // elapse of 100 and a due time of 1000, a take at 1350 sets 1450. A look without `remove`
      // leaves the timer due.
      if (remove) best->due = now + best->elapse;
      return true;
    }
  }
  return false;
}

// A step may end the dialog of the loop without a message (a test's check
// calling EndDialog): the loop must then end, not wait.
bool DialogOver(const HostModalScope* scope) {
  // Only a dialog scope can end this way; a window that no longer exists counts as ended too.
  if (scope->kind() != HostModalKind::Dialog) return false;
  Guard g(Lock());
  Window* w = Find(scope->window());
  return !w || w->ended;
}

}  // namespace

// Whether a message for `target` passes a window filter (the window and its children).
bool PassesFilter(HWND target, HWND filter) {
  // A null filter accepts everything, and -1 accepts only messages without a window. The parent
  // chain is walked through Find without locking here, so callers hold the lock.
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return target == nullptr;
  if (target == filter) return true;
  for (Window* w = Find(target); w && w->parent; w = Find(w->parent))
    if (w->parent == filter) return true;
  return false;
}

// Takes a message if there is one, else checks whether the scope is over, else runs one script
// step and tries again. FALSE has two meanings that callers tell apart by the scope: a WM_QUIT
// taken from the queue leaves it as it was, while a loop that ends for its own reasons has called
// End() first.
BOOL GetMessageFor(LPMSG msg, HWND filter, UINT min, UINT max, HostModalScope* scope) {
  for (;;) {
    if (TakeMessage(msg, filter, min, max, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    if (scope && (scope->ended() || DialogOver(scope))) {
      scope->End();
      break;
    }
    if (ScriptRunStep()) continue;
    // Nothing queued and no step left: the user walks away.
    if (!scope) {
      ScriptError("the script ran out while a message loop waited: the loop got WM_QUIT");
      break;
    }
    // The first time the script runs dry, ScriptLoopRanOut is called and the queue is tried once
    // more, since that call may have given the loop something to do. The next time the scope is
    // ended, so the wait cannot go on for ever.
    if (scope->idleEnds++ == 0) {
      ScriptLoopRanOut(scope);
      continue;
    }
    scope->End();
    break;
  }
  *msg = MSG{};
  msg->message = WM_QUIT;
  return FALSE;
}

// Dispatches what is ready without running script steps, as PeekMessageW never waits. The count
// bounds the work when handlers keep posting new messages.
void PumpPending() {
  MSG m;
  for (int guard = 0; guard < 100000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (m.message == WM_QUIT) {
      // PM_REMOVE cleared the quit flag, so it is set again with the same code for the loop
      // further out.
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    HWND root = nullptr;
    {
      Guard g(Lock());
      root = RootOf(m.hwnd);
    }
    // Dialog keys get the first chance, as in a dialog's own loop. The lock is released by now
    // because this call may run window procedures.
    if (root && IsDialogWindow(root) && IsDialogMessageW(root, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Runs until the scope ends or a quit arrives. Handlers and script steps end it through the scope,
// which is tested again after each dispatch.
void HostRunModalLoop(HostModalScope* scope) {
  MSG m;
  while (!scope->ended()) {
    if (!GetMessageFor(&m, nullptr, 0, 0, scope)) {
      if (!scope->ended()) PostQuitMessage(static_cast<int>(m.wParam));  // a real WM_QUIT goes on outwards
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

}  // namespace zelt_user

using namespace zelt_user;

// Scopes nest like a stack: each must be destroyed on the thread that made it, innermost first,
// because the destructor puts `outer` back as the head.
HostModalScope::HostModalScope(HostModalKind kind, HWND window) : kind_(kind), window_(window) {
  outer = t_innermost;
  t_innermost = this;
}

HostModalScope::~HostModalScope() { t_innermost = outer; }

HostModalScope* HostInnermostModalScope() { return t_innermost; }

ULONGLONG HostUiNow() { return GetTickCount64(); }

void HostRunTrackingLoop(HWND hwnd, const std::function<bool(const MSG&)>& done) {
  SetCapture(hwnd);
  {
    HostModalScope scope(HostModalKind::Tracking, hwnd);
    MSG m;
    while (!scope.ended() && IsWindow(hwnd)) {
      if (!GetMessageFor(&m, nullptr, 0, 0, &scope)) {
        if (!scope.ended()) PostQuitMessage(static_cast<int>(m.wParam));  // a real WM_QUIT goes on outwards
        break;
      }
      // `done` judges the message before it is dispatched, but the message that stops the loop is
      // still delivered, so the window sees, for example, the button release that ends a drag.
      bool stop = done && done(m);
      TranslateMessage(&m);
      DispatchMessageW(&m);
      if (stop) break;
    }
  }
  // A handler may have moved the capture to another window during the loop; that capture is left
  // alone.
  if (GetCapture() == hwnd) ReleaseCapture();
}

extern "C" {

LRESULT SendMessageW(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  {
    Guard g(Lock());
    Window* w = Get(h);
    if (!w) return 0;
    // A send runs the procedure directly on the calling thread, so a window of another thread is
    // refused instead of being called from the wrong one.
    if (w->thread != GetCurrentThreadId()) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return 0;
    }
  }
  return CallProc(h, msg, wParam, lParam);
}

LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dlg, id);
  return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  Guard g(Lock());
  // Without a window the message goes to the caller's own queue; with one, to the queue of the
  // thread that owns the window.
  DWORD thread = GetCurrentThreadId();
  if (h) {
    Window* w = Get(h);
    if (!w) return FALSE;
    thread = w->thread;
  }
  MSG m{};
  m.hwnd = h;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = S().cursor;
  S().queues[thread].posted.push_back(m);
  return TRUE;
}

void PostQuitMessage(int code) {
  Guard g(Lock());
  ThreadQueue& q = S().queues[GetCurrentThreadId()];
  q.quit = true;
  q.quitCode = code;
}

BOOL GetMessageW(LPMSG msg, HWND h, UINT min, UINT max) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (h && h != reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
    Guard g(Lock());
    if (!Get(h)) return -1;
  }
  HostModalScope* scope = HostInnermostModalScope();
  // Only a tracking scope is handed on, so that a loop the program writes itself while tracking
  // can be ended by it. Under a dialog, menu or message box, GetMessageW runs without a scope.
  if (scope && scope->kind() != HostModalKind::Tracking) scope = nullptr;  // the caller's own loop
  return GetMessageFor(msg, h, min, max, scope);
}

BOOL PeekMessageW(LPMSG msg, HWND h, UINT min, UINT max, UINT remove) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (h && h != reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
    Guard g(Lock());
    if (!Get(h)) return FALSE;
  }
  return TakeMessage(msg, h, min, max, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* m) {
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
  WCHAR c = 0;
  int vk = static_cast<int>(m->wParam);
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (vk) {
    case VK_RETURN: c = 13; break;
    case VK_ESCAPE: c = 27; break;
    case VK_SPACE: c = u' '; break;
    case VK_BACK: c = 8; break;
    case VK_TAB: c = 9; break;
    default:
      // Letter key codes equal the capitals, so 65 gives 'A' with shift and 97, 'a', without.
      // Digits ignore shift, and other keys make no character.
      if (vk >= 'A' && vk <= 'Z') c = static_cast<WCHAR>(shift ? vk : vk + 32);
      if (vk >= '0' && vk <= '9') c = static_cast<WCHAR>(vk);
      break;
  }
  if (!c) return FALSE;
  Guard g(Lock());
  MSG ch = *m;
  ch.message = m->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  ch.wParam = c;
  DWORD thread = GetCurrentThreadId();
  if (Window* w = Find(m->hwnd)) thread = w->thread;
  // Put at the front so that the character is taken before messages posted earlier, directly after
  // its key press.
  S().queues[thread].posted.push_front(ch);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* m) {
  if (!m) return 0;
  // A timer with a callback bypasses the window procedure, and so works without a window as well.
  if (m->message == WM_TIMER && m->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(m->lParam);
    proc(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
    return 0;
  }
  if (!m->hwnd) return 0;
  {
    Guard g(Lock());
    Window* w = Get(m->hwnd);
    if (!w) return 0;
    if (w->thread != GetCurrentThreadId()) {
      SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
  }
  LRESULT r = CallProc(m->hwnd, m->message, m->wParam, m->lParam);
  if (m->message == WM_PAINT) {
    // A procedure that did not paint must not be asked again and again.
    Guard g(Lock());
    // Looked up afresh because the procedure may have destroyed the window.
    if (Window* w = Find(m->hwnd)) {
      w->update = RECT{};
      w->erase = false;
      w->ncPending = false;
    }
  }
  return r;
}

DWORD GetMessageTime() {
  Guard g(Lock());
  return S().messageTime;
}

LPARAM GetMessageExtraInfo() { return 0; }

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  Guard g(Lock());
  DWORD thread = GetCurrentThreadId();
  if (h) {
    Window* w = Get(h);
    if (!w) return 0;
    thread = w->thread;
  }
  // An elapse of 0 becomes 10 ms, which keeps a timer from being due again at once and filling the
  // loop.
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  auto& timers = S().timers;
  // Setting a timer with the same window and id replaces it and restarts its wait. Without a
  // window the thread must match too.
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) {
    return t.hwnd == h && t.id == id && (h || t.thread == thread);
  });
  // A new timer without a window gets a fresh id, whatever id the caller passed; the return value
  // is the one to keep.
  if (!h && it == timers.end()) id = S().nextTimerId++;
  Timer t{h, id, elapse, proc, HostUiNow() + elapse, thread};
  if (it != timers.end())
    *it = t;
  else
    timers.push_back(t);
  return id ? id : 1;
}

BOOL KillTimer(HWND h, UINT_PTR id) {
  Guard g(Lock());
  auto& timers = S().timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == h && t.id == id; });
  if (it == timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  timers.erase(it);
  // A WM_TIMER already queued by this timer goes too.
  return TRUE;
}

}  // extern "C"
