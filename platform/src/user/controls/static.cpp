// STATIC: texts, pictures (SS_BITMAP, SS_ICON), rectangles, frames and
// etched lines. Transparent to the mouse unless SS_NOTIFY is set.
#include <cstdlib>

#include "controls_internal.h"

namespace ctl {
namespace {

// Draws the static control and keeps the picture it may show. Creation loads a bitmap or icon
// named by the window text, and the image messages can replace it later; painting picks a shape,
// picture, text or the parent's own drawing from the style's type bits. The ownsImage flag decides
// who frees the picture: it is set only for a bitmap loaded here, which is deleted on replacement
// or destruction, while a handle given by the program stays the program's to free.
struct StaticState : ControlState {
  HANDLE image = nullptr;
  bool ownsImage = false;  // loaded from the resource named by the window text
};

DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & SS_TYPEMASK; }

// The picture a creation names: an ordinal {0xFFFF, id}, "#id" or a name.
LPCWSTR PictureName(LPCWSTR name) {
  if (!name) return nullptr;
  // A resource ordinal is stored as the marker 0xFFFF followed by the id, not as readable text, so
  // it has to be recognised before the string tests.
  if (name[0] == 0xFFFF) return MAKEINTRESOURCEW(name[1]);
  if (name[0] == u'#') {
    unsigned id = 0;
    int digits = 0;
    // Six digits are enough to pass 0xFFFF and too few to overflow id. "#123" gives 123, while
    // "#70000" is read in full and then refused as too large for an ordinal.
    for (const WCHAR* p = name + 1; *p >= u'0' && *p <= u'9' && digits < 6; ++p, ++digits) id = id * 10 + (*p - u'0');
    if (digits > 0 && id <= 0xFFFF) return MAKEINTRESOURCEW(static_cast<WORD>(id));
    return nullptr;
  }
  return name[0] ? name : nullptr;
}

void FitToPicture(HWND hwnd, HANDLE image, DWORD type) {
  // With either style the control keeps the size it was created with, and a missing picture leaves
  // it alone too.
  if (!image || (StyleOf(hwnd) & (SS_CENTERIMAGE | SS_REALSIZECONTROL))) return;
  int w = 0;
  int h = 0;
  if (type == SS_BITMAP) {
    BITMAP bm{};
    if (!GetObjectW(image, sizeof(bm), &bm)) return;
    w = bm.bmWidth;
    h = bm.bmHeight;
  } else {
    // Icons are drawn at the system icon size, so that size is used rather than one read from the
    // handle.
    w = GetSystemMetrics(SM_CXICON);
    h = GetSystemMetrics(SM_CYICON);
  }
  SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Create(HWND hwnd, const CREATESTRUCTW* cs) {
  StaticState* s = StateOf<StaticState>(hwnd);
  const DWORD type = TypeOf(hwnd);
  // For other types the window text is text to show, not the name of a resource.
  if (!s || !cs || (type != SS_BITMAP && type != SS_ICON)) return;
  LPCWSTR name = PictureName(cs->lpszName);
  if (!name) return;
  s->image = type == SS_BITMAP ? static_cast<HANDLE>(LoadBitmapW(cs->hInstance, name))
                               : static_cast<HANDLE>(LoadIconW(cs->hInstance, name));
  // LoadIconW returns a shared icon that must not be destroyed, so only a bitmap that really
  // loaded is marked as owned.
  s->ownsImage = type == SS_BITMAP && s->image;
  FitToPicture(hwnd, s->image, type);
}

void DrawPicture(HDC dc, const RECT& rc, HANDLE image, DWORD type, bool center) {
  if (!image) return;
  if (type == SS_ICON) {
    // Works for a picture larger than the control too: a width of 140 in a control of 100 starts
    // at -20 and is cut equally on both sides.
    const int x = center ? (rc.left + rc.right - GetSystemMetrics(SM_CXICON)) / 2 : rc.left;
    const int y = center ? (rc.top + rc.bottom - GetSystemMetrics(SM_CYICON)) / 2 : rc.top;
    DrawIcon(dc, x, y, static_cast<HICON>(image));
    return;
  }
  BITMAP bm{};
  if (!GetObjectW(image, sizeof(bm), &bm)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, image);
  const int x = center ? (rc.left + rc.right - bm.bmWidth) / 2 : rc.left;
  const int y = center ? (rc.top + rc.bottom - bm.bmHeight) / 2 : rc.top;
  BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  // The bitmap must be out of the memory DC before this returns, since one still selected into a
  // DC cannot be deleted by its owner or selected into another.
  SelectObject(mem, old);
  DeleteDC(mem);
}

UINT TextFormat(DWORD style) {
  UINT format = DT_EXPANDTABS;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DT_VCENTER works only together with DT_SINGLELINE, so word wrapping is dropped for vertically
  // centred text.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  return format;
}

// The background a static shows where nothing is drawn on it: the one its
// parent gives for statics, as the parent's own background shows through a
// static on the platform. A program that paints the control itself (a
// subclassed picture) draws over this, never over black.
void Erase(HWND hwnd, HDC dc) {
  // An owner-drawn static is painted wholly by the parent through WM_DRAWITEM, so no background is
  // laid down first.
  if (!dc || (StyleOf(hwnd) & SS_TYPEMASK) == SS_OWNERDRAW) return;
  RECT rc{};
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, ControlColors(hwnd, dc, WM_CTLCOLORSTATIC));
}

void Paint(HWND hwnd) {
  StaticState* s = StateOf<StaticState>(hwnd);
  if (!s) return;
  const DWORD style = StyleOf(hwnd);
  const DWORD type = style & SS_TYPEMASK;
  PaintWith(hwnd, [&](HDC dc, RECT rc) {
    if (type == SS_OWNERDRAW) {
      HWND parent = GetParent(hwnd);
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_STATIC;
      dis.CtlID = static_cast<UINT>(IdOf(hwnd));
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
      dis.hwndItem = hwnd;
      dis.hDC = dc;
      dis.rcItem = rc;
      // The parent draws straight into this DC while the send is in progress; the structure lives
      // on the stack and is gone afterwards.
      if (parent) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      return;
    }
    // The shapes return before the parent is asked for a brush. Frames and etched lines leave
    // their inside as Erase filled it.
    switch (type) {
      case SS_BLACKRECT: FillSolid(dc, rc, GetSysColor(COLOR_WINDOWFRAME)); return;
      case SS_GRAYRECT: FillSolid(dc, rc, GetSysColor(COLOR_BTNSHADOW)); return;
      case SS_WHITERECT: FillSolid(dc, rc, GetSysColor(COLOR_WINDOW)); return;
      case SS_BLACKFRAME: Frame3d(dc, rc, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME)); return;
      case SS_GRAYFRAME: Frame3d(dc, rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW)); return;
      case SS_WHITEFRAME: Frame3d(dc, rc, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW)); return;
      case SS_ETCHEDHORZ:
        // A dark line directly above a light one looks like a groove: with top at 10 they take
        // rows 10 and 11.
        FillSolid(dc, RECT{rc.left, rc.top, rc.right, rc.top + 1}, GetSysColor(COLOR_BTNSHADOW));
        FillSolid(dc, RECT{rc.left, rc.top + 1, rc.right, rc.top + 2}, GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
      case SS_ETCHEDVERT:
        FillSolid(dc, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, GetSysColor(COLOR_BTNSHADOW));
        FillSolid(dc, RECT{rc.left + 1, rc.top, rc.left + 2, rc.bottom}, GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
      case SS_ETCHEDFRAME: {
        Frame3d(dc, rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        RECT inner{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
        // The inner frame swaps the two colours of the outer one, which turns a raised edge into
        // an etched groove.
        Frame3d(dc, inner, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        return;
      }
      default: break;
    }
    HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &rc, brush);
    if (type == SS_BITMAP || type == SS_ICON) {
      DrawPicture(dc, rc, s->image, type, (style & SS_CENTERIMAGE) != 0);
      return;
    }
    const std::u16string text = TextOf(hwnd);
    if (text.empty()) return;
    DcState keep(dc, FontOf(s));
    SetBkMode(dc, TRANSPARENT);
    // Set after ControlColors, so the grey wins over a text colour the parent chose for a disabled
    // control.
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, TextFormat(style));
  });
}

HANDLE SetImage(HWND hwnd, StaticState* s, HANDLE image) {
  HANDLE old = s->image;
  if (s->ownsImage && old) {
    DeleteObject(old);
    // The caller is expected to free the handle it gets back, so a bitmap deleted here is reported
    // as null rather than as a dead handle.
    old = nullptr;
  }
  s->image = image;
  s->ownsImage = false;
  // A null image clears the picture: the size stays as it is, and the redraw shows only the
  // background.
  FitToPicture(hwnd, image, TypeOf(hwnd));
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StaticState* s = StateForMessage<StaticState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  if (HandleFontMessage(hwnd, s, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_CREATE: Create(hwnd, reinterpret_cast<const CREATESTRUCTW*>(lParam)); return 0;
    case WM_DESTROY:
      if (s->ownsImage && s->image) DeleteObject(s->image);
      // Cleared after the delete so that a message arriving later in the destruction cannot use or
      // free the bitmap again.
      s->image = nullptr;
      s->ownsImage = false;
      return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: Erase(hwnd, reinterpret_cast<HDC>(wParam)); return 1;
    // HTTRANSPARENT passes the mouse on to the window beneath, so a label does not block clicks
    // meant for what it lies over.
    case WM_NCHITTEST: return (StyleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETTEXT:
      // The default procedure stores the text first, so the repaint reads the new one. A picture
      // is not reloaded from it.
      result = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case STM_GETIMAGE:
    // The control keeps its claim on a bitmap it loaded, so the caller must not delete this
    // handle.
    case STM_GETICON: return reinterpret_cast<LRESULT>(s->image);
    case STM_SETIMAGE: {
      const DWORD type = TypeOf(hwnd);
      // A kind of image that does not match the control's type is refused with 0, and the current
      // picture stays.
      const bool fits = (wParam == IMAGE_BITMAP && type == SS_BITMAP) || (wParam == IMAGE_ICON && type == SS_ICON);
      return fits ? reinterpret_cast<LRESULT>(SetImage(hwnd, s, reinterpret_cast<HANDLE>(lParam))) : 0;
    }
    case STM_SETICON:
      // Unlike STM_SETIMAGE, this message carries the handle in wParam.
      return TypeOf(hwnd) == SS_ICON ? reinterpret_cast<LRESULT>(SetImage(hwnd, s, reinterpret_cast<HANDLE>(wParam)))
                                     : 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ctl
