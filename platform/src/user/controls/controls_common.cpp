// The shared services of the standard controls: per-window state,
// notifications, colours, fonts and the small drawing steps.
#include <algorithm>
#include <map>
#include <mutex>

#include "controls_internal.h"

namespace ctl {
namespace {

// Keeps each control's ControlState in one map keyed by window handle, and gives the control
// procedures their helpers for parent messages, fonts and drawing. StateAttach hands ownership to
// the map, StateFind lends a plain pointer, and StateDetach ends its life. The mutex guards the
// map and not the state behind a lent pointer, so after a message that may destroy the window the
// state has to be looked up again. The border helpers build on Frame3d, which builds on FillSolid.
std::mutex& StateLock() {
  static std::mutex lock;
  return lock;
}
// Callers hold StateLock while they use the returned map. Being a local static, it is built on
// first use, so static initialisation order doesn't matter.
std::map<HWND, std::unique_ptr<ControlState>>& States() {
  static std::map<HWND, std::unique_ptr<ControlState>> states;
  return states;
}

}  // namespace

// A state already stored under the same handle is destroyed by the assignment, with the lock still
// held.
void StateAttach(HWND hwnd, std::unique_ptr<ControlState> state) {
  std::lock_guard<std::mutex> hold(StateLock());
  States()[hwnd] = std::move(state);
}

void StateDetach(HWND hwnd) {
  // Declared outside the locked block so that the state's destructor runs after the lock is
  // released; the mutex is not recursive, and a destructor that looked up a state would otherwise
  // deadlock.
  std::unique_ptr<ControlState> gone;
  {
    std::lock_guard<std::mutex> hold(StateLock());
    auto it = States().find(hwnd);
    if (it == States().end()) return;
    gone = std::move(it->second);
    States().erase(it);
  }
}

ControlState* StateFind(HWND hwnd) {
  std::lock_guard<std::mutex> hold(StateLock());
  auto it = States().find(hwnd);
  return it == States().end() ? nullptr : it->second.get();
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

int IdOf(HWND hwnd) { return static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID)); }

// Asks DefWindowProcW directly, which bypasses the control's own WM_GETTEXT handling. The extra
// character is room for the terminator, which the final resize drops.
std::u16string TextOf(HWND hwnd) {
  const LRESULT length = DefWindowProcW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const LRESULT got = DefWindowProcW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

// Code 0x0300 from control 5 travels as wParam 0x03000005. The send is synchronous, so the parent
// may have destroyed hwnd by the time this returns.
void NotifyParent(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  const WPARAM wParam = (static_cast<WPARAM>(code) << 16) | static_cast<WORD>(IdOf(hwnd));
  SendMessageW(parent, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(hwnd));
}

LRESULT NotifyParentNm(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  // Lives on the stack, so the parent can read it only while it handles the message.
  NMHDR header{};
  header.hwndFrom = hwnd;
  header.idFrom = static_cast<UINT_PTR>(IdOf(hwnd));
  header.code = code;
  return SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

HBRUSH ControlColors(HWND hwnd, HDC dc, UINT msg) {
  const bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  const int back = window ? COLOR_WINDOW : COLOR_BTNFACE;
  // Defaults go into the DC before the parent is asked, so whatever colours the parent sets there
  // win.
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(dc, GetSysColor(back));
  HWND parent = GetParent(hwnd);
  HBRUSH brush = nullptr;
  if (parent) brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc),
                                                            reinterpret_cast<LPARAM>(hwnd)));
  // A parent that answers null gets the system brush matching the default background.
  return brush ? brush : GetSysColorBrush(back);
}

HFONT FontOf(const ControlState* state) {
  if (state && state->font) return state->font;
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

bool HandleFontMessage(HWND hwnd, ControlState* state, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == WM_SETFONT) {
    // Just the handle is stored; the font stays the sender's and must outlive its use here.
    if (state) state->font = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
    *result = 0;
    return true;
  }
  if (msg == WM_GETFONT) {
    *result = state && state->font ? reinterpret_cast<LRESULT>(state->font) : 0;
    return true;
  }
  return false;
}

int LineHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  // Fallback for when there is no DC or the metrics can't be read.
  int height = 16;
  if (dc) {
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) height = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
  }
  return height > 0 ? height : 1;
}

void FillSolid(HDC dc, const RECT& rc, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

// The top and left lines stop one pixel short, so both shared corners take the bottomRight colour:
// in a 10 by 10 frame the top line covers x 0 to 8 and the right line owns x 9. An empty rectangle
// draws nothing.
void Frame3d(HDC dc, const RECT& rc, COLORREF topLeft, COLORREF bottomRight) {
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  FillSolid(dc, RECT{rc.left, rc.top, rc.right - 1, rc.top + 1}, topLeft);
  FillSolid(dc, RECT{rc.left, rc.top, rc.left + 1, rc.bottom - 1}, topLeft);
  FillSolid(dc, RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom}, bottomRight);
  FillSolid(dc, RECT{rc.right - 1, rc.top, rc.right, rc.bottom}, bottomRight);
}

// Shrinks rc by two pixels a side without checking its size: a width of 3 comes back with left 2
// and right 1.
void SunkenBorder(HDC dc, RECT* rc) {
  Frame3d(dc, *rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  RECT inner{rc->left + 1, rc->top + 1, rc->right - 1, rc->bottom - 1};
  Frame3d(dc, inner, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
  *rc = RECT{rc->left + 2, rc->top + 2, rc->right - 2, rc->bottom - 2};
}

void ButtonBorder(HDC dc, RECT* rc, bool pushed) {
  if (pushed) {
    Frame3d(dc, *rc, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT inner{rc->left + 1, rc->top + 1, rc->right - 1, rc->bottom - 1};
    Frame3d(dc, inner, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DLIGHT));
  } else {
    Frame3d(dc, *rc, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    RECT inner{rc->left + 1, rc->top + 1, rc->right - 1, rc->bottom - 1};
    Frame3d(dc, inner, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
  }
  *rc = RECT{rc->left + 2, rc->top + 2, rc->right - 2, rc->bottom - 2};
}

void Arrow(HDC dc, const RECT& rc, int direction, COLORREF color) {
  const int w = rc.right - rc.left;
  const int h = rc.bottom - rc.top;
  // A quarter of the shorter side, at least 2. In a 17 by 17 square size is 4 and the centre 8,8,
  // so the up arrow has its base at y 10 from x 4 to 12 and its tip at y 5.
  const int size = std::max(2, std::min(w, h) / 4);
  const int cx = rc.left + w / 2;
  const int cy = rc.top + h / 2;
  POINT pts[3];
  switch (direction) {
    case 0: pts[0] = {cx - size, cy + size / 2}; pts[1] = {cx + size, cy + size / 2}; pts[2] = {cx, cy - size / 2 - 1}; break;
    case 1: pts[0] = {cx - size, cy - size / 2}; pts[1] = {cx + size, cy - size / 2}; pts[2] = {cx, cy + size / 2 + 1}; break;
    case 2: pts[0] = {cx + size / 2, cy - size}; pts[1] = {cx + size / 2, cy + size}; pts[2] = {cx - size / 2 - 1, cy}; break;
    default: pts[0] = {cx - size / 2, cy - size}; pts[1] = {cx - size / 2, cy + size}; pts[2] = {cx + size / 2 + 1, cy}; break;
  }
  HBRUSH brush = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Polygon(dc, pts, 3);
  // The old objects go back first, because a pen or brush must not be deleted while selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

POINT PointOf(LPARAM lParam) {
  // The SHORT casts keep the sign: a low word of 0xFFF6 gives x -10, as happens when a captured
  // mouse moves left of the window.
  return POINT{static_cast<SHORT>(lParam & 0xFFFF), static_cast<SHORT>((lParam >> 16) & 0xFFFF)};
}

bool Contains(const RECT& rc, POINT pt) {
  // Right and bottom are outside, so a point on the edge between two adjoining rectangles belongs
  // to one of them.
  return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// SaveDC runs before the font is selected, so the restore also brings back the former font, along
// with clipping and modes changed later.
DcState::DcState(HDC dc, HFONT font) : dc_(dc), saved_(SaveDC(dc)) {
  if (font) SelectObject(dc, font);
}

DcState::~DcState() { RestoreDC(dc_, saved_); }

}  // namespace ctl

extern "C" BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // SB_HORZ, SB_VERT and SB_BOTH are refused; a scroll bar control gets the request as a message
  // and decides the result.
  if (static_cast<int>(wSBflags) != SB_CTL) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  return SendMessageW(hWnd, SBM_ENABLE_ARROWS, wArrows, 0) ? TRUE : FALSE;
}

bool HostListRowPoint(HWND control, int index, POINT* screen) {
  if (!screen || !IsWindow(control)) return false;
  return ctl::ListRowPoint(control, index, screen);
}
