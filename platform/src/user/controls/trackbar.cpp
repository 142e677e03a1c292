// msctls_trackbar32: a thumb on a channel over a range. The user's moves
// reach the parent as WM_HSCROLL (WM_VSCROLL for TBS_VERT) with the track
// bar as lParam, TB_ENDTRACK after each; the program's TBM_SETPOS says nothing.
#include <algorithm>

#include "controls_internal.h"

namespace ctl {
namespace {

// Keeps a TrackState for the window and turns window messages into changes of its position. Mouse
// and key input goes through Move, which clamps, stores, invalidates and then tells the parent,
// while the TBM_ setters write the state directly and stay silent. PixelOf and PosOf map between
// positions and pixels, and ThumbRect uses the first for both painting and hit testing. A drag
// runs from button down through mouse moves to button up or loss of capture. Focus changes and
// messages to the parent can run code that destroys the window, so afterwards the state is fetched
// again or left alone.
constexpr int kThumbLength = 11;
constexpr int kMargin = 8;

struct TrackState : ControlState {
  // Holds min <= pos <= max. Each TBM_ message that changes one of the three restores this order,
  // since std::clamp is undefined when min exceeds max.
  int min = 0;
  int max = 100;
  int pos = 0;
  int line = 1;
  int page = 20;
  bool dragging = false;
  bool focused = false;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

RECT Client(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return rc;
}
int Length(HWND hwnd) {
  const RECT rc = Client(hwnd);
  return Vertical(hwnd) ? rc.bottom : rc.right;
}
int Breadth(HWND hwnd) {
  const RECT rc = Client(hwnd);
  return Vertical(hwnd) ? rc.right : rc.bottom;
}

// Pixel along the channel of a position, and back.
int PixelOf(HWND hwnd, const TrackState& s, int pos) {
  const int room = std::max(1, Length(hwnd) - 2 * kMargin);
  // An empty range would divide by zero below; with a span of 1 its one position lands on kMargin.
  // In a window 216 long, room is 200, so 25 in 0..100 gives 8 + 200 * 25 / 100 = 58.
  const int span = std::max(1, s.max - s.min);
  return kMargin + static_cast<int>(static_cast<long long>(room) * (pos - s.min) / span);
}
int PosOf(HWND hwnd, const TrackState& s, int pixel) {
  const int room = std::max(1, Length(hwnd) - 2 * kMargin);
  const int span = s.max - s.min;
  const int offset = std::clamp(pixel - kMargin, 0, room);
  // Adding room / 2 rounds to the nearest position instead of down. With room 200 and range
  // 0..100, pixel 59 is offset 51 and gives (5100 + 100) / 200 = 26.
  return s.min + static_cast<int>((static_cast<long long>(offset) * span + room / 2) / room);
}

// The thumb takes 11 pixels along the channel, five on each side of its position, and up to 20
// across it. At pixel 58 in a horizontal bar 30 high it spans 53..64 by 5..25, with right and
// bottom exclusive.
RECT ThumbRect(HWND hwnd, const TrackState& s) {
  const int at = PixelOf(hwnd, s, s.pos);
  const int breadth = Breadth(hwnd);
  const int half = kThumbLength / 2;
  const int b0 = std::max(2, breadth / 2 - 10);
  const int b1 = std::min(breadth - 2, breadth / 2 + 10);
  return Vertical(hwnd) ? RECT{b0, at - half, b1, at + half + 1} : RECT{at - half, b0, at + half + 1, b1};
}

void Paint(HWND hwnd) {
  TrackState* s = StateOf<TrackState>(hwnd);
  if (!s) return;
  PaintWith(hwnd, [&](HDC dc, RECT client) {
    HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &client, brush);
    const int breadth = Breadth(hwnd);
    const int mid = breadth / 2;
    const int length = Length(hwnd);
    RECT channel = Vertical(hwnd) ? RECT{mid - 2, kMargin - 2, mid + 2, length - kMargin + 2}
                                  : RECT{kMargin - 2, mid - 2, length - kMargin + 2, mid + 2};
    RECT inside = channel;
    SunkenBorder(dc, &inside);
    // Ticks at the ends and every tenth of the range, when asked for.
    if (!(StyleOf(hwnd) & TBS_NOTICKS)) {
      const COLORREF tick = GetSysColor(COLOR_BTNTEXT);
      for (int k = 0; k <= 10; ++k) {
        const int p = s->min + (s->max - s->min) * k / 10;
        const int at = PixelOf(hwnd, *s, p);
        const int t0 = std::min(breadth - 1, mid + 12);
        RECT mark = Vertical(hwnd) ? RECT{t0, at, t0 + 3, at + 1} : RECT{at, t0, at + 1, t0 + 3};
        FillSolid(dc, mark, tick);
      }
    }
    // Leaves the paint lambda only, but skips the focus rectangle as well as the thumb.
    if (StyleOf(hwnd) & TBS_NOTHUMB) return;
    RECT thumb = ThumbRect(hwnd, *s);
    FillSolid(dc, thumb, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNFACE : COLOR_3DLIGHT));
    ButtonBorder(dc, &thumb, s->dragging);
    if (s->focused) {
      RECT focus = client;
      DrawFocusRect(dc, &focus);
    }
  });
}

// The high word of wParam has room for 16 bits of the position, so 70000 arrives as 4464;
// TBM_GETPOS gives the full value. The call returns only after the parent has handled the message.
void Notify(HWND hwnd, WORD code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageW(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
               reinterpret_cast<LPARAM>(hwnd));
}

// A move by the user: the new position, then its code.
void Move(HWND hwnd, int pos, WORD code) {
  TrackState* s = StateOf<TrackState>(hwnd);
  if (!s) return;
  pos = std::clamp(pos, s->min, s->max);
  if (pos == s->pos && code != TB_THUMBPOSITION) return;
  // Stored before the parent is told, so a TBM_GETPOS from its handler sees the new position.
  // Notify comes last because s may be gone when it returns.
  s->pos = pos;
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, code, pos);
}

}  // namespace

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TrackState* s = StateForMessage<TrackState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  if (HandleFontMessage(hwnd, s, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus runs the focus handlers at once, and one of them may destroy the window.
      s = StateOf<TrackState>(hwnd);
      if (!s) return 0;
      const POINT pt = PointOf(lParam);
      const RECT thumb = ThumbRect(hwnd, *s);
      if (Contains(thumb, pt)) {
        s->dragging = true;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      // A press on the channel moves a page towards the point.
      const int at = Vertical(hwnd) ? pt.y : pt.x;
      // Compares with the thumb's centre line, so a press beside the thumb but outside its breadth
      // still pages. From 90 with a page of 20, a press to the right ends at 100 through the clamp
      // in Move.
      const int thumbAt = PixelOf(hwnd, *s, s->pos);
      if (at < thumbAt) Move(hwnd, s->pos - s->page, TB_PAGEUP);
      else Move(hwnd, s->pos + s->page, TB_PAGEDOWN);
      // Sent even when Move changed nothing. It must not touch s, since the parent may have
      // destroyed the window during Move.
      if (IsWindow(hwnd)) Notify(hwnd, TB_ENDTRACK, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        const POINT pt = PointOf(lParam);
        Move(hwnd, PosOf(hwnd, *s, Vertical(hwnd) ? pt.y : pt.x), TB_THUMBTRACK);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler then
        // finds no drag to cancel.
        s->dragging = false;
        ReleaseCapture();
        s = StateOf<TrackState>(hwnd);
        if (!s) return 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, TB_THUMBPOSITION, s->pos);
        if (IsWindow(hwnd)) Notify(hwnd, TB_ENDTRACK, 0);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (s->dragging) {
        s->dragging = false;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT:
        case VK_UP: Move(hwnd, s->pos - s->line, TB_LINEUP); return 0;
        case VK_RIGHT:
        case VK_DOWN: Move(hwnd, s->pos + s->line, TB_LINEDOWN); return 0;
        case VK_PRIOR: Move(hwnd, s->pos - s->page, TB_PAGEUP); return 0;
        case VK_NEXT: Move(hwnd, s->pos + s->page, TB_PAGEDOWN); return 0;
        case VK_HOME: Move(hwnd, s->min, TB_TOP); return 0;
        case VK_END: Move(hwnd, s->max, TB_BOTTOM); return 0;
        default: break;
      }
      break;
    case WM_KEYUP:
      // A held key repeats WM_KEYDOWN but is released once, so the parent gets one end for the
      // whole run.
      if (wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN || wParam == VK_PRIOR ||
          wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END) {
        Notify(hwnd, TB_ENDTRACK, 0);
        return 0;
      }
      break;
    case TBM_GETPOS: return s->pos;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    case TBM_SETPOS:
      s->pos = std::clamp(static_cast<int>(static_cast<LONG>(lParam)), s->min, s->max);
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETRANGE:
      // Minimum in the low word, maximum in the high word, both signed.
      s->min = static_cast<SHORT>(LOWORD(static_cast<uint64_t>(lParam)));
      // A maximum below the minimum is raised to it: 50 and 20 give the range 50..50, and the
      // clamp then moves pos to 50.
      s->max = std::max(s->min, static_cast<int>(static_cast<SHORT>(HIWORD(static_cast<uint64_t>(lParam)))));
      s->pos = std::clamp(s->pos, s->min, s->max);
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETRANGEMIN:
      s->min = std::min(static_cast<int>(static_cast<LONG>(lParam)), s->max);
      s->pos = std::clamp(s->pos, s->min, s->max);
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETRANGEMAX:
      s->max = std::max(static_cast<int>(static_cast<LONG>(lParam)), s->min);
      s->pos = std::clamp(s->pos, s->min, s->max);
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETPAGESIZE: {
      const int old = s->page;
      s->page = static_cast<int>(static_cast<LONG>(lParam));
      return old;
    }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE: {
      const int old = s->line;
      s->line = static_cast<int>(static_cast<LONG>(lParam));
      return old;
    }
    case TBM_GETLINESIZE: return s->line;
    case TBM_GETTHUMBRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = ThumbRect(hwnd, *s);
      return 0;
    case TBM_GETCHANNELRECT:
      if (lParam) {
        // Leaves out the 2 pixels that Paint adds to the channel at each end, so the answer runs
        // exactly from margin to margin.
        const int mid = Breadth(hwnd) / 2;
        const int length = Length(hwnd);
        *reinterpret_cast<RECT*>(lParam) = Vertical(hwnd) ? RECT{mid - 2, kMargin, mid + 2, length - kMargin}
                                                          : RECT{kMargin, mid - 2, length - kMargin, mid + 2};
      }
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ctl
