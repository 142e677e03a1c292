// SCROLLBAR: range, page, position and arrow states (the SBM_ messages),
// and the press: a tracking loop that sends WM_HSCROLL / WM_VSCROLL with
// the bar as lParam, repeats a held arrow or page every 100 ms of host
// time, drags the thumb, and returns only after the release, with
// SB_ENDSCROLL last.
#include <algorithm>

#include "controls_internal.h"
#include "../window_internal.h"

namespace ctl {
namespace {

// Runs the scroll bar control's window procedure and the Win32 scroll calls that reach it by
// message. One ScrollState per window holds the numbers, and Measure turns them into pixels for
// painting, hit testing and dragging alike, so the picture and the mouse agree. User input never
// changes pos here: the bar only tells the parent, which must answer with a set message, and that
// clamps and stores the new value. A parent's handler may destroy the bar during a send, so code
// that goes on to use the state looks it up again first.
constexpr UINT_PTR kRepeatTimer = 0xFFF0;
constexpr ULONGLONG kRepeatMs = 100;

// The setters keep max at or above min and pos between min and MaxPos. Code that writes these
// fields directly has to keep both rules, since Measure and Clamp rely on them.
struct ScrollState : ControlState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  // Moves with the thumb during a drag while pos stays put, so a parent that ignores the drag sees
  // the thumb return to pos on release.
  int trackPos = 0;
  UINT arrows = ESB_ENABLE_BOTH;  // the ESB_DISABLE_ bits in force
  int pressed = 0;                // the part held: 0 none, else a Part value
  // Stays true for the whole press, even while pressed is back to 0 because the pointer slid off
  // the part. It also keeps a second press from starting a nested loop.
  bool tracking = false;
};

enum Part { kNone = 0, kArrowLow, kArrowHigh, kPageLow, kPageHigh, kThumb };

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

int Length(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return Vertical(hwnd) ? rc.bottom - rc.top : rc.right - rc.left;
}
int Breadth(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return Vertical(hwnd) ? rc.right - rc.left : rc.bottom - rc.top;
}
// Capped at half the length so the two arrows never overlap: a 20 pixel bar with 17 pixel arrows
// gets two of 10 and no track.
int ArrowSize(HWND hwnd) {
  const int length = Length(hwnd);
  const int arrow = Vertical(hwnd) ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
  return std::min(arrow, length / 2);
}
// The highest position that still shows a full page: max 100 with page 10 gives 91, where the page
// covers 91 to 100. A page larger than the range falls back to min, which also keeps the bounds
// passed to std::clamp in order.
int MaxPos(const ScrollState& s) {
  const int span = s.page > 0 ? static_cast<int>(s.page) - 1 : 0;
  return std::max(s.min, s.max - span);
}
int Clamp(const ScrollState& s, int pos) { return std::clamp(pos, s.min, MaxPos(s)); }

struct Geometry {
  int track0 = 0;  // start of the track (after the low arrow)
  int track1 = 0;  // end of the track
  int thumb0 = 0;
  int thumb1 = 0;
  bool thumb = false;
};

// Pixels run along the bar from its top or left end. The position is a parameter because painting
// a drag passes trackPos while hit testing passes pos.
Geometry Measure(HWND hwnd, const ScrollState& s, int pos) {
  Geometry g;
  const int arrow = ArrowSize(hwnd);
  g.track0 = arrow;
  g.track1 = Length(hwnd) - arrow;
  const int track = g.track1 - g.track0;
  const int range = s.max - s.min;
  // With an empty range, no track, both arrows disabled or a disabled window, thumb stays false
  // and only the track ends are filled in.
  if (range <= 0 || track <= 0 || s.arrows == ESB_DISABLE_BOTH || !IsWindowEnabled(hwnd)) return g;
  // The thumb takes the page's share of the range: a 100 pixel track, range 0 to 100 and page 10
  // give 100 * 10 / 101 = 9. The product is widened to long long because track times page can
  // exceed an int.
  int size = s.page > 0 ? static_cast<int>(static_cast<long long>(track) * s.page / (range + 1)) : arrow;
  // Keeps the thumb large enough to grab, at least 6 pixels or half an arrow. The inner min stops
  // that floor from exceeding the track, which would give clamp reversed bounds.
  size = std::clamp(size, std::min(track, std::max(6, arrow / 2)), track);
  const int steps = MaxPos(s) - s.min;
  // Only the track left over by the thumb is spread over the positions, so MaxPos puts the thumb's
  // end exactly at track1. In the example above, position 45 of 91 steps lands at 91 * 45 / 91 =
  // 45 pixels.
  const int at = steps > 0 ? static_cast<int>(static_cast<long long>(track - size) * (pos - s.min) / steps) : 0;
  g.thumb0 = g.track0 + at;
  g.thumb1 = g.thumb0 + size;
  g.thumb = size < track;
  return g;
}

// Only the coordinate along the bar counts, so a pointer that drifts off sideways during a press
// still hits the same part. The track gives kNone when there is no thumb to split it into two page
// areas.
Part PartAt(HWND hwnd, const ScrollState& s, POINT pt) {
  const int at = Vertical(hwnd) ? pt.y : pt.x;
  const Geometry g = Measure(hwnd, s, s.pos);
  if (at < g.track0) return kArrowLow;
  if (at >= g.track1) return kArrowHigh;
  if (!g.thumb) return kNone;
  if (at < g.thumb0) return kPageLow;
  if (at >= g.thumb1) return kPageHigh;
  return kThumb;
}

RECT Span(HWND hwnd, int from, int to) {
  const int breadth = Breadth(hwnd);
  return Vertical(hwnd) ? RECT{0, from, breadth, to} : RECT{from, 0, to, breadth};
}

void Paint(HWND hwnd) {
  ScrollState* s = StateOf<ScrollState>(hwnd);
  if (!s) return;
  PaintWith(hwnd, [&](HDC dc, RECT client) {
    HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORSCROLLBAR);
    // The brush is asked of the parent, whose code may have changed or ended the bar, so the state
    // is read again before use.
    s = StateOf<ScrollState>(hwnd);
    if (!s) return;
    const bool enabled = IsWindowEnabled(hwnd);
    // A dragged thumb is drawn where the pointer has taken it, not at pos, which the parent may
    // not have updated yet.
    const int pos = s->tracking && s->pressed == kThumb ? s->trackPos : s->pos;
    const Geometry g = Measure(hwnd, *s, pos);
    FillRect(dc, &client, brush);
    if (s->pressed == kPageLow || s->pressed == kPageHigh) {
      const RECT held = s->pressed == kPageLow ? Span(hwnd, g.track0, g.thumb0) : Span(hwnd, g.thumb1, g.track1);
      FillSolid(dc, held, GetSysColor(COLOR_3DDKSHADOW));
    }
    // An empty range greys both arrows whatever the arrow bits say, matching PartEnabled, which
    // refuses the press.
    const bool lowOn = enabled && !(s->arrows & ESB_DISABLE_LTUP) && s->max > s->min;
    const bool highOn = enabled && !(s->arrows & ESB_DISABLE_RTDN) && s->max > s->min;
    RECT low = Span(hwnd, 0, g.track0);
    RECT high = Span(hwnd, g.track1, Length(hwnd));
    for (int i = 0; i < 2; ++i) {
      RECT button = i == 0 ? low : high;
      FillSolid(dc, button, GetSysColor(COLOR_BTNFACE));
      RECT face = button;
      ButtonBorder(dc, &face, s->pressed == (i == 0 ? kArrowLow : kArrowHigh));
      const bool on = i == 0 ? lowOn : highOn;
      // Directions 0 and 1 are the low and high arrows of a vertical bar, 2 and 3 those of a
      // horizontal one.
      const int direction = Vertical(hwnd) ? i : 2 + i;
      Arrow(dc, button, direction, GetSysColor(on ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }
    if (g.thumb) {
      RECT thumb = Span(hwnd, g.thumb0, g.thumb1);
      FillSolid(dc, thumb, GetSysColor(COLOR_BTNFACE));
      ButtonBorder(dc, &thumb, false);
    }
  });
}

// The background under the bar, in the parent's scroll-bar brush: a
// subclass that paints the arrows and thumb itself (and not the track)
// then leaves no stale pixels between them. A null brush from the parent
// keeps whatever the parent draws over the track.
void Erase(HWND hwnd, HDC dc) {
  if (!dc) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORSCROLLBAR);
  FillRect(dc, &client, brush);
}

// The UP and DOWN codes have the same values as the LEFT and RIGHT ones, so one table serves both
// orientations. A thumb press has no repeating code and must not come through here.
WORD CodeOf(int part) {
  switch (part) {
    case kArrowLow: return SB_LINEUP;
    case kArrowHigh: return SB_LINEDOWN;
    case kPageLow: return SB_PAGEUP;
    case kPageHigh: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
  }
}

void Send(HWND hwnd, WORD code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  const UINT msg = Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL;
  // The message carries only the low 16 bits of the position: 70000 arrives as 4464. During a
  // drag, a parent with a larger range can read the full value through SIF_TRACKPOS.
  SendMessageW(parent, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
}

bool PartEnabled(HWND hwnd, const ScrollState& s, int part) {
  if (!IsWindowEnabled(hwnd) || s.max <= s.min) return false;
  if (part == kArrowLow) return !(s.arrows & ESB_DISABLE_LTUP);
  if (part == kArrowHigh) return !(s.arrows & ESB_DISABLE_RTDN);
  return s.arrows != ESB_DISABLE_BOTH;
}

// The thumb position a drag to `at` (pixels along the bar) stands for.
int PosFromPixel(HWND hwnd, const ScrollState& s, int at, int grab) {
  // The thumb's size does not depend on the position, so measuring at pos gives the right room for
  // a drag to anywhere.
  const Geometry g = Measure(hwnd, s, s.pos);
  const int size = g.thumb1 - g.thumb0;
  const int room = g.track1 - g.track0 - size;
  const int steps = MaxPos(s) - s.min;
  if (room <= 0 || steps <= 0) return s.min;
  const int offset = std::clamp(at - grab - g.track0, 0, room);
  // Adding half of room rounds to the nearest position: offset 21, 40 steps and 80 pixels of room
  // give (840 + 40) / 80 = 11. Plain division would lag behind the pointer.
  return s.min + static_cast<int>((static_cast<long long>(offset) * steps + room / 2) / room);
}

// The press: held until its release, inside the window system's tracking
// loop so the scripted user's steps go on while it is held.
void Track(HWND hwnd, POINT start) {
  ScrollState* s = StateOf<ScrollState>(hwnd);
  if (!s) return;
  const Part part = PartAt(hwnd, *s, start);
  if (part == kNone || !PartEnabled(hwnd, *s, part)) return;
  s->pressed = part;
  s->tracking = true;
  s->trackPos = s->pos;
  const int along = Vertical(hwnd) ? start.y : start.x;
  const Geometry g0 = Measure(hwnd, *s, s->pos);
  // The distance from the thumb's start to the pointer, subtracted on each move so the thumb does
  // not jump under the pointer when the drag begins.
  const int grab = along - g0.thumb0;
  bool over = true;
  const ULONGLONG began = HostUiNow();
  ULONGLONG repeats = 0;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (part != kThumb) {
    // The first step goes out at once and the timer only adds the repeats. A thumb press sends
    // nothing until the pointer moves it to another position.
    Send(hwnd, CodeOf(part), 0);
    SetTimer(hwnd, kRepeatTimer, static_cast<UINT>(kRepeatMs), nullptr);
  }
  HostRunTrackingLoop(hwnd, [&](const MSG& m) {
    // Returning true ends the press: on the button's release, or when the bar's state has gone.
    if (m.hwnd != hwnd) return false;
    if (m.message == WM_LBUTTONUP) return true;
    ScrollState* now = StateOf<ScrollState>(hwnd);
    if (!now) return true;
    if (m.message == WM_MOUSEMOVE) {
      const POINT pt = PointOf(m.lParam);
      if (part == kThumb) {
        const int pos = PosFromPixel(hwnd, *now, Vertical(hwnd) ? pt.y : pt.x, grab);
        // Several pixels can map to one position, so the parent hears only of real changes.
        if (pos != now->trackPos) {
          now->trackPos = pos;
          InvalidateRect(hwnd, nullptr, FALSE);
          Send(hwnd, SB_THUMBTRACK, pos);
        }
      } else {
        // Sliding off the pressed part releases it visually and pauses the repeats; sliding back
        // resumes them.
        const bool inside = PartAt(hwnd, *now, pt) == part;
        if (inside != over) {
          over = inside;
          now->pressed = inside ? part : kNone;
          InvalidateRect(hwnd, nullptr, FALSE);
        }
      }
    } else if (m.message == WM_TIMER && m.wParam == kRepeatTimer && part != kThumb) {
      // One repeat per 100 ms held, counted on the host clock, while the
      // pointer stays on the part that was pressed (and, for the track,
      // while the thumb has not passed the pointer).
      const ULONGLONG due = (HostUiNow() - began) / kRepeatMs;
      // Catches up when timer messages come late: at 350 ms three repeats are due, whatever number
      // of ticks arrived. Repeats that fall due while the pointer is off the part are counted but
      // not sent, so they do not burst out on return.
      while (repeats < due) {
        ++repeats;
        now = StateOf<ScrollState>(hwnd);
        if (!now) return true;
        // Checked before each send, because the parent's answer to the last one may have moved the
        // thumb up to the press point or disabled the part.
        if (over && PartAt(hwnd, *now, start) == part && PartEnabled(hwnd, *now, part)) Send(hwnd, CodeOf(part), 0);
      }
    }
    return false;
  });
  if (!IsWindow(hwnd)) return;
  KillTimer(hwnd, kRepeatTimer);
  s = StateOf<ScrollState>(hwnd);
  if (!s) return;
  // Saved before the flags are cleared, and the flags are cleared before the last messages, so a
  // handler that looks at the bar finds it idle.
  const int finalPos = s->trackPos;
  s->pressed = kNone;
  s->tracking = false;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (part == kThumb) Send(hwnd, SB_THUMBPOSITION, finalPos);
  // The SB_THUMBPOSITION handler may have destroyed the bar.
  if (IsWindow(hwnd)) Send(hwnd, SB_ENDSCROLL, 0);
}

int SetInfo(HWND hwnd, ScrollState& s, const SCROLLINFO* info, bool redraw) {
  if (!info) return s.pos;
  if (info->fMask & SIF_RANGE) {
    // Range, page and position are applied in this order, because the page is limited by the new
    // range and the position by both.
    s.min = info->nMin;
    s.max = std::max(info->nMin, info->nMax);
  }
  if (info->fMask & SIF_PAGE) {
    const long long span = static_cast<long long>(s.max) - s.min + 1;
    // The page is cut to the number of positions: 200 on a range of 0 to 99 becomes 100, which
    // leaves min as the only position.
    s.page = static_cast<UINT>(std::min<long long>(info->nPage, span));
  }
  if (info->fMask & SIF_POS) s.pos = info->nPos;
  // Runs even without SIF_POS, since a smaller range or larger page can leave the old position out
  // of bounds. The result is the new position, while SBM_SETPOS returns the old one.
  s.pos = Clamp(s, s.pos);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  return s.pos;
}

// Both arrow pairs work whichever way the bar lies. Other keys return before anything is sent, so
// the initial code never goes out.
void KeyScroll(HWND hwnd, WPARAM key) {
  WORD code = 0xFFFF;
  switch (key) {
    case VK_UP:
    case VK_LEFT: code = SB_LINEUP; break;
    case VK_DOWN:
    case VK_RIGHT: code = SB_LINEDOWN; break;
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_END: code = SB_BOTTOM; break;
    default: return;
  }
  Send(hwnd, code, 0);
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ScrollState* s = StateForMessage<ScrollState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: Erase(hwnd, reinterpret_cast<HDC>(wParam)); return 1;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!s->tracking) Track(hwnd, PointOf(lParam));
      return 0;
    case WM_KEYDOWN: KeyScroll(hwnd, wParam); return 0;
    case WM_KEYUP:
      // Must list the same keys as KeyScroll, so that each key that scrolls also ends its scroll.
      if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_PRIOR ||
          wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END) {
        Send(hwnd, SB_ENDSCROLL, 0);
      }
      return 0;
    case SBM_SETPOS: {
      const int old = s->pos;
      // The cast through LONG restores the sign of a negative position passed in wParam.
      s->pos = Clamp(*s, static_cast<int>(static_cast<LONG>(wParam)));
      if (lParam && s->pos != old) InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case SBM_GETPOS: return s->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      const int old = s->pos;
      s->min = static_cast<int>(static_cast<LONG>(wParam));
      s->max = std::max(s->min, static_cast<int>(static_cast<LONG>(lParam)));
      s->pos = Clamp(*s, s->pos);
      if (msg == SBM_SETRANGEREDRAW) InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = s->min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->max;
      return 0;
    case SBM_ENABLE_ARROWS: {
      const UINT arrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
      // FALSE tells the caller that nothing changed, and skips the redraw.
      if (arrows == s->arrows) return FALSE;
      s->arrows = arrows;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SBM_SETSCROLLINFO: return SetInfo(hwnd, *s, reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0);
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!info) return FALSE;
      if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
      }
      if (info->fMask & SIF_PAGE) info->nPage = s->page;
      if (info->fMask & SIF_POS) info->nPos = s->pos;
      // Outside a press trackPos is left over from the last one, so pos is given instead.
      if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->tracking ? s->trackPos : s->pos;
      return TRUE;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ctl

// ---- The scroll-bar calls over SB_CTL -----------------------------------------

namespace {

// Only a SCROLLBAR control has a bar here; false with the last error set otherwise.
bool ControlBar(HWND hwnd, int bar) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (bar != SB_CTL || !ctl::StateOf<ctl::ScrollState>(hwnd)) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return false;
  }
  return true;
}

}  // namespace

extern "C" int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  if (!ControlBar(hwnd, nBar) || !lpsi) return 0;
  // Returns the position after clamping, which may differ from the one asked for. A 0 can be a
  // real position as well as a failure.
  return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(lpsi)));
}

extern "C" BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (!ControlBar(hwnd, nBar) || !lpsi) return FALSE;
  return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
}

extern "C" int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  if (!ControlBar(hWnd, nBar)) return 0;
  return static_cast<int>(SendMessageW(hWnd, SBM_SETPOS, static_cast<WPARAM>(static_cast<LONG>(nPos)), bRedraw));
}

extern "C" int GetScrollPos(HWND hWnd, int nBar) {
  if (!ControlBar(hWnd, nBar)) return 0;
  return static_cast<int>(SendMessageW(hWnd, SBM_GETPOS, 0, 0));
}

extern "C" BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  if (!ControlBar(hWnd, nBar)) return FALSE;
  // The minimum is widened with its sign and cut back to LONG by the window procedure, so ranges
  // such as -50 to 50 survive the trip.
  SendMessageW(hWnd, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(static_cast<LONG>(nMinPos)),
               nMaxPos);
  return TRUE;
}

extern "C" BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos) {
  // Stricter than SBM_GETRANGE, which skips a null pointer and still fills the other.
  if (!ControlBar(hWnd, nBar) || !lpMinPos || !lpMaxPos) return FALSE;
  SendMessageW(hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
  return TRUE;
}

extern "C" BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  if (!ControlBar(hWnd, wBar)) return FALSE;
  ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
  return TRUE;
}
