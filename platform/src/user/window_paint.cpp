// Painting: one display-graphics surface per top-level window holds the
// pixels of its whole tree; a window's DC draws into it, clipped to the
// window, its ancestors' client areas, the siblings above it and its
// visible children, and to nothing while it or an ancestor is hidden.
// Invalid areas become WM_PAINT when a loop has nothing else, and a
// picture of a window is written from its surface.
#include <algorithm>

#include "platform/host.h"
#include "platform/ui_script.h"
#include "window_state.h"

namespace zelt_user {
namespace {

// Records which parts of windows are out of date, turns that into paint messages, and hands out
// the DCs that window procedures draw through, onto one 32-bit bitmap per top-level window.
// Invalidating only changes a Window's update rectangle and its erase and ncPending flags. A loop
// finds the next window to paint with NextPaintWindow, while UpdateWindow, RedrawWindow and the
// picture capture paint at once through PaintNow. BeginPaint takes the recorded state, has the
// frame and background drawn first and returns a DC cut down by MakeWindowDc. State is read under
// the lock, and each Guard here ends before CallProc runs a procedure.
RECT ClientRectOf(const Window& w) {
  RECT in = FrameInsets(w);
  return RECT{0, 0, std::max<LONG>(0, (w.rect.right - w.rect.left) - in.left - in.right),
              std::max<LONG>(0, (w.rect.bottom - w.rect.top) - in.top - in.bottom)};
}

// Scroll bars count as frame, because FrameInsets adds them: a window with nothing but WS_VSCROLL
// also gets WM_NCPAINT.
bool HasFrame(const Window& w) {
  RECT in = FrameInsets(w);
  return in.left || in.top || in.right || in.bottom;
}

// An empty rectangle adds nothing to the union, so the first invalid area is taken as it is: an
// empty `into` and {50,50,60,60} give {50,50,60,60}, not an area stretched to the corner.
void UnionInto(RECT& into, const RECT& r) {
  RECT u{};
  UnionRect(&u, &into, &r);
  into = u;
}

// Keeps the bitmap while its size matches the window and makes a new one otherwise; the old pixels
// are not carried over, so the tree has to paint again. The size is at least 1 by 1, so a window
// of no width or height still has a surface.
bool EnsureSurface(Window& root) {
  int cx = std::max<LONG>(1, root.rect.right - root.rect.left);
  int cy = std::max<LONG>(1, root.rect.bottom - root.rect.top);
  if (root.surface) {
    BITMAP bm{};
    if (GetObjectW(root.surface, sizeof bm, &bm) && bm.bmWidth == cx && bm.bmHeight == cy) return true;
    DropSurface(root);
  }
  root.surface = CreateBitmap(cx, cy, 1, 32, nullptr);
  return root.surface != nullptr;
}

// A DC over a window's client area (or, with `whole`, the whole window)
// on its top-level window's surface.
HDC MakeWindowDc(HWND h, bool whole) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w) return nullptr;
  Window* root = Find(RootOf(h));
  if (!root || !EnsureSurface(*root)) return nullptr;
  const RECT rootRect = WindowRectScreen(*root);
  RECT wr = WindowRectScreen(*w);
  // From here on all clipping is in coordinates relative to this origin, which is (0,0) of the DC:
  // the window's corner for `whole`, the client corner otherwise.
  POINT originScreen = whole ? POINT{wr.left, wr.top} : ClientOriginScreen(*w);
  RECT bounds = whole ? RECT{0, 0, wr.right - wr.left, wr.bottom - wr.top} : ClientRectOf(*w);
  // Clip by every ancestor's client area.
  for (Window* p = Find(w->parent); p; p = Find(p->parent)) {
    // Each ancestor's client area is moved into the DC's coordinates first. A 100 by 100 child at
    // (10,10) in an 80 by 80 client area sees its parent as {-10,-10,70,70}, which leaves bounds
    // of {0,0,70,70}.
    POINT o = ClientOriginScreen(*p);
    RECT pc = ClientRectOf(*p);
    OffsetRect(&pc, o.x - originScreen.x, o.y - originScreen.y);
    IntersectRect(&bounds, &bounds, &pc);
  }
  // The surface covers the root with its frame, so the origin is measured from the root's window
  // corner and not from its client area.
  POINT origin{originScreen.x - rootRect.left, originScreen.y - rootRect.top};
  HDC dc = HostCreateSurfaceDc(root->surface, origin, bounds);
  if (!dc) return nullptr;
  // A window that is not shown (or whose parent is not) has nothing on
  // the screen to draw on: what is drawn through its DC goes nowhere.
  if (!VisibleChain(*w)) {
    IntersectClipRect(dc, 0, 0, 0, 0);
    return dc;
  }
  // A WS_EX_TRANSPARENT window (a group box) clips nothing: what lies
  // beneath it shows through, and it paints after its siblings beneath.
  auto exclude = [&](const Window& other) {
    if (!(other.style & WS_VISIBLE) || (other.exStyle & WS_EX_TRANSPARENT)) return;
    RECT r = WindowRectScreen(other);
    OffsetRect(&r, -originScreen.x, -originScreen.y);
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  };
  // Siblings above the window and above each of its ancestors.
  for (Window* c = w; c && c->parent; c = Find(c->parent)) {
    // Children are listed topmost first, so those met before the window itself lie above it and
    // are cut out. The walk ends at the top-level window: other top-level windows have surfaces of
    // their own and cut nothing here.
    Window* p = Find(c->parent);
    if (!p) break;
    for (HWND s : p->children) {
      if (s == c->handle) break;
      if (Window* sw = Find(s)) exclude(*sw);
    }
  }
  // A DC for the whole window does not cut out the children, so code that draws a frame has to
  // keep out of the client area itself, as HostNcPaintDefault does.
  if (!whole)
    for (HWND k : w->children)
      if (Window* kw = Find(k)) exclude(*kw);
  return dc;
}

// Paints one window now if it is visible and something is pending, and does nothing otherwise.
void PaintNow(HWND h) {
  bool nc = false;
  bool client = false;
  {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w || !VisibleChain(*w)) return;
    nc = w->ncPending;
    client = !IsRectEmpty(&w->update);
  }
  // When both the client area and the frame wait, WM_PAINT is enough: BeginPaint sends WM_NCPAINT
  // itself before it returns.
  if (client) {
    CallProc(h, WM_PAINT, 0, 0);
  } else if (nc) {
    {
      Guard g(Lock());
      if (Window* w = Find(h)) w->ncPending = false;
    }
    CallProc(h, WM_NCPAINT, 1, 0);
  }
  Guard g(Lock());
  // Looked up again, since the procedure may have destroyed the window. Clearing what is left
  // keeps a procedure that does not call BeginPaint from being picked again for the same area.
  if (Window* w = Find(h)) {
    w->update = RECT{};
    w->erase = false;
    w->ncPending = false;
  }
}

// The child list is copied under the lock because the procedures called on the way down may create
// or destroy windows; a handle that has died meanwhile is simply not found.
void PaintTreeNow(HWND h) {
  PaintNow(h);
  std::vector<HWND> kids;
  {
    Guard g(Lock());
    if (Window* w = Find(h)) kids = w->children;
  }
  // Bottom first, so the siblings above are drawn last.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) PaintTreeNow(*it);
}

// Searches depth first, topmost first, a parent before its children. A hidden window, or one of
// another thread, is passed over with its whole subtree; one that only fails the filter still has
// its children searched. The caller holds the lock.
bool FindPaint(const std::vector<HWND>& list, DWORD thread, HWND filter, HWND* out) {
  for (HWND h : list) {
    Window* w = Find(h);
    if (!w || !(w->style & WS_VISIBLE) || w->thread != thread) continue;
    if ((!IsRectEmpty(&w->update) || w->ncPending) && PassesFilter(h, filter)) {
      *out = h;
      return true;
    }
    if (FindPaint(w->children, thread, filter, out)) return true;
  }
  return false;
}

}  // namespace

// Marks the whole client area, replacing any smaller one. A pending erase is kept even when
// `erase` is false. Hidden windows are marked too, but FindPaint passes over them until they are
// shown. Needs the lock held.
void InvalidateTree(HWND h, bool erase) {
  Window* w = Find(h);
  if (!w) return;
  w->update = ClientRectOf(*w);
  w->erase = w->erase || erase;
  if (HasFrame(*w)) w->ncPending = true;
  for (HWND k : w->children) InvalidateTree(k, erase);
}

// Has to run while the window still has its old rectangle and parent, so callers invoke it before
// they move, hide or free the window. A child's rect is already in the parent's client coordinates
// and can be joined to the update area directly. Does nothing for a top-level window.
void InvalidateParentArea(HWND h) {
  Window* w = Find(h);
  Window* p = w ? Find(w->parent) : nullptr;
  if (!p) return;
  UnionInto(p->update, w->rect);
  const RECT pc = ClientRectOf(*p);
  IntersectRect(&p->update, &p->update, &pc);
  p->erase = true;
  for (HWND s : p->children) {
    Window* sw = Find(s);
    RECT overlap{};
    // Siblings are invalidated whole when they overlap at all, since the window may have been
    // covering them.
    if (s != h && sw && IntersectRect(&overlap, &sw->rect, &w->rect)) InvalidateTree(s, true);
  }
}

bool NextPaintWindow(DWORD thread, HWND filter, HWND* out) { return FindPaint(S().topLevels, thread, filter, out); }

void HostNcPaintDefault(HWND h) {
  DWORD style = 0;
  RECT wr{};
  RECT in{};
  std::u16string caption;
  DWORD exStyle = 0;
  {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w || !HasFrame(*w)) return;
    style = w->style;
    exStyle = w->exStyle;
    wr = WindowRectScreen(*w);
    in = FrameInsets(*w);
    caption = w->text;
  }
  HDC dc = MakeWindowDc(h, true);
  if (!dc) return;
  const LONG cx = wr.right - wr.left;
  const LONG cy = wr.bottom - wr.top;
  RECT all{0, 0, cx, cy};
  RECT client{in.left, in.top, cx - in.right, cy - in.bottom};
  // With the client area cut out first, the fills and frames over `all` below cannot touch the
  // pixels of the client area or the children.
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
  if (style & WS_BORDER && !(style & WS_DLGFRAME)) FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME) || (style & WS_THICKFRAME)) {
    FrameRect(dc, &all, GetSysColorBrush(COLOR_3DDKSHADOW));
    RECT inner = all;
    InflateRect(&inner, -1, -1);
    FrameRect(dc, &inner, GetSysColorBrush(COLOR_3DHIGHLIGHT));
  }
  if (exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
    RECT edge = client;
    InflateRect(&edge, 1, 1);
    FrameRect(dc, &edge, GetSysColorBrush(COLOR_3DSHADOW));
  }
  if ((style & WS_CAPTION) == WS_CAPTION) {
    // Takes the client edges off the left inset to find the outer border, where the caption
    // starts. A WS_THICKFRAME window with WS_EX_CLIENTEDGE has a left inset of 4 + 2 = 6, so the
    // bar starts at 4.
    int b = in.left - ((exStyle & WS_EX_CLIENTEDGE) ? 2 : 0) - ((exStyle & WS_EX_STATICEDGE) ? 1 : 0);
    RECT bar{b, b, cx - b, b + GetSystemMetrics(SM_CYCAPTION)};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    RECT text = bar;
    text.left += 6;
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
  }
  DeleteDC(dc);
}

}  // namespace zelt_user

using namespace zelt_user;

bool HostUiCaptureWindow(HWND h, const std::string& path) {
  HWND root = nullptr;
  // The visible windows the root owns (its tooltips and other popups),
  // bottom first: they are drawn over it in the picture, as on a screen.
  std::vector<HWND> owned;
  {
    Guard g(Lock());
    if (!Get(h)) return false;
    root = RootOf(h);
    const std::vector<HWND>& tops = S().topLevels;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
      Window* t = Find(*it);
      if (t == nullptr || *it == root || (t->style & WS_VISIBLE) == 0) continue;
      // Climbs the owner chain, so popups of popups count: if A owns B and B owns C, C reaches A
      // through B. RootOf is needed because an owner set through GWLP_HWNDPARENT may be a child
      // window.
      for (HWND o = t->owner; o != nullptr;) {
        Window* ow = Find(o);
        if (ow == nullptr) break;
        if (RootOf(o) == root) {
          owned.push_back(*it);
          break;
        }
        o = ow->owner;
      }
    }
  }
  PaintTreeNow(root);
  for (HWND o : owned) PaintTreeNow(o);
  // Painting ran procedures without the lock, so the handles are looked up again before their
  // surfaces are read.
  Guard g(Lock());
  Window* w = Find(h);
  Window* r = Find(root);
  if (!w || !r || !EnsureSurface(*r)) return false;
  int sw = 0;
  int sh = 0;
  std::vector<uint32_t> px;
  // The popups are laid over this copy of the pixels; the root's own surface stays without them.
  if (!HostBitmapPixels(r->surface, &sw, &sh, &px)) return false;
  RECT rootRect = WindowRectScreen(*r);
  for (HWND o : owned) {
    Window* t = Find(o);
    int tw = 0, th = 0;
    std::vector<uint32_t> tp;
    if (t == nullptr || !EnsureSurface(*t) || !HostBitmapPixels(t->surface, &tw, &th, &tp)) continue;
    const RECT tr = WindowRectScreen(*t);
    for (int y = 0; y < th; ++y) {
      // Popup pixels outside the root's surface are dropped. A popup whose left edge is 10 pixels
      // left of the root loses its first ten columns.
      const int dy = tr.top - rootRect.top + y;
      if (dy < 0 || dy >= sh) continue;
      for (int x = 0; x < tw; ++x) {
        const int dx = tr.left - rootRect.left + x;
        if (dx >= 0 && dx < sw) px[static_cast<size_t>(dy) * sw + dx] = tp[static_cast<size_t>(y) * tw + x];
      }
    }
  }
  RECT wr = WindowRectScreen(*w);
  OffsetRect(&wr, -rootRect.left, -rootRect.top);
  RECT surface{0, 0, sw, sh};
  RECT crop{};
  if (!IntersectRect(&crop, &wr, &surface)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Rows keep the stride of the whole surface, so the crop needs no second copy: with sw 200 and a
  // crop at left 10, top 5, the first pixel is 5 * 200 + 10 = 1010 and each row is 800 bytes
  // further on.
  const uint32_t* first = px.data() + static_cast<size_t>(crop.top) * sw + crop.left;
  return HostWritePngPixels(first, crop.right - crop.left, crop.bottom - crop.top, static_cast<size_t>(sw) * 4, path);
}

extern "C" {

// A null window invalidates the trees of all top-level windows; otherwise just the window itself
// is marked, not its children. A null rectangle means the whole client area, and one wholly
// outside it changes nothing, not even the erase flag.
BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) {
  Guard g(Lock());
  if (!h) {
    for (HWND t : S().topLevels) InvalidateTree(t, erase != FALSE);
    return TRUE;
  }
  Window* w = Get(h);
  if (!w) return FALSE;
  RECT client = ClientRectOf(*w);
  RECT add = client;
  if (r) IntersectRect(&add, r, &client);
  if (!IsRectEmpty(&add)) {
    UnionInto(w->update, add);
    if (erase) w->erase = true;
  }
  return TRUE;
}

BOOL ValidateRect(HWND h, const RECT* r) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w) return FALSE;
  RECT covered{};
  // One rectangle cannot hold an area with a hole, so the update area is cleared only if `r`
  // covers all of it. With {10,10,20,20} pending, {0,0,50,50} clears it, while {0,0,15,15} leaves
  // it whole.
  if (!r || (UnionRect(&covered, r, &w->update) && EqualRect(&covered, r))) {
    w->update = RECT{};
    w->erase = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND h, LPRECT r, BOOL erase) {
  RECT upd{};
  bool needErase = false;
  {
    Guard g(Lock());
    Window* w = Get(h);
    if (!w) return FALSE;
    upd = w->update;
    needErase = erase && w->erase && !IsRectEmpty(&upd);
    // Cleared because the background is erased right here, so BeginPaint does not erase it a
    // second time. The update area itself stays pending.
    if (needErase) w->erase = false;
  }
  if (needErase) {
    if (HDC dc = MakeWindowDc(h, false)) {
      IntersectClipRect(dc, upd.left, upd.top, upd.right, upd.bottom);
      CallProc(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
      DeleteDC(dc);
    }
  }
  if (r) *r = IsRectEmpty(&upd) ? RECT{} : upd;
  return IsRectEmpty(&upd) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND h) {
  {
    Guard g(Lock());
    if (!Get(h)) return FALSE;
  }
  PaintNow(h);
  return TRUE;
}

// With RDW_ALLCHILDREN the whole tree is invalidated and `r` plays no part. The painting for
// RDW_UPDATENOW comes after the Guard has ended, because it runs window procedures.
BOOL RedrawWindow(HWND h, const RECT* r, HRGN, UINT flags) {
  if (!h) return FALSE;
  {
    Guard g(Lock());
    Window* w = Get(h);
    if (!w) return FALSE;
    if (flags & RDW_INVALIDATE) {
      if (flags & RDW_ALLCHILDREN) {
        InvalidateTree(h, (flags & RDW_ERASE) != 0);
      } else {
        InvalidateRect(h, r, (flags & RDW_ERASE) != 0);
      }
      if ((flags & RDW_FRAME) && HasFrame(*w)) w->ncPending = true;
    }
    if (flags & RDW_VALIDATE) ValidateRect(h, r);
  }
  if (flags & RDW_UPDATENOW) {
    if (flags & RDW_ALLCHILDREN)
      PaintTreeNow(h);
    else
      PaintNow(h);
  }
  return TRUE;
}

HDC BeginPaint(HWND h, LPPAINTSTRUCT ps) {
  if (!ps) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *ps = PAINTSTRUCT{};
  bool nc = false;
  {
    Guard g(Lock());
    Window* w = Get(h);
    if (!w) return nullptr;
    nc = w->ncPending;
    // Cleared before WM_NCPAINT goes out, so a nested paint does not draw the frame again.
    w->ncPending = false;
  }
  if (nc) CallProc(h, WM_NCPAINT, 1, 0);
  RECT upd{};
  bool erase = false;
  {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w) return nullptr;
    upd = w->update;
    erase = w->erase;
    // The area is taken out before the caller draws, so an InvalidateRect made while it paints is
    // recorded as a new area.
    w->update = RECT{};
    w->erase = false;
  }
  HDC dc = MakeWindowDc(h, false);
  if (!dc) return nullptr;
  // WM_PAINT may arrive with nothing invalid; the caller then gets a working DC that is clipped to
  // nothing.
  if (IsRectEmpty(&upd)) {
    upd = RECT{};
    IntersectClipRect(dc, 0, 0, 0, 0);
  } else {
    IntersectClipRect(dc, upd.left, upd.top, upd.right, upd.bottom);
  }
  bool erased = false;
  if (erase && !IsRectEmpty(&upd)) erased = CallProc(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
  ps->hdc = dc;
  // TRUE tells the caller to erase by itself: WM_ERASEBKGND returned 0, as DefWindowProcW does for
  // a class without a background brush.
  ps->fErase = (erase && !erased) ? TRUE : FALSE;
  ps->rcPaint = upd;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) DeleteDC(ps->hdc);
  return TRUE;
}

HDC GetDC(HWND h) {
  DWORD err = 0;
  if (HostFaultHit("GetDC", &err)) {
    SetLastError(err);
    return nullptr;
  }
  // The desktop handle is not in the window table, so MakeWindowDc would refuse it; both cases get
  // a DC of the display instead.
  if (!h || h == GetDesktopWindow()) return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  return MakeWindowDc(h, false);
}

HDC GetWindowDC(HWND h) {
  if (!h || h == GetDesktopWindow()) return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  return MakeWindowDc(h, true);
}

// GetDC and GetWindowDC make a new DC on each call, so releasing one deletes it, and the fonts or
// colours set in it do not last until the next GetDC.
int ReleaseDC(HWND, HDC dc) { return dc && DeleteDC(dc) ? 1 : 0; }

}  // extern "C"
