// BUTTON: push buttons, check boxes, radio buttons (the automatic ones
// grouped by WS_GROUP), group boxes and owner-drawn buttons. A press
// captures the mouse; a release inside the button clicks it.
#include <algorithm>

#include "controls_internal.h"

namespace ctl {
namespace {

// Keeps a small state per button and turns mouse, keyboard and BM_ messages into changes of it.
// Input sets the pressed look through SetPushed, and a completed press goes to Click, which
// updates the check mark through SetCheck and then tells the parent. Painting reads the same state
// and picks a routine by the style's type bits; owner-drawn buttons send WM_DRAWITEM instead.
// Calls to the parent or to SetFocus can run foreign code that destroys the button, so helpers
// look the state up themselves and pointers are fetched again after such calls.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed
  bool tracking = false;  // the mouse is captured by a press
  bool spaceDown = false;
  bool focused = false;
  HANDLE image = nullptr;
};

// The type is read from the style each time, so a BM_SETSTYLE takes effect at once.
DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsCheckType(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadioType(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// Translates the button's flags to the ODS_ bits of a DRAWITEMSTRUCT; the enabled state is asked
// of the window, not stored.
UINT DrawStateOf(HWND hwnd, const ButtonState& s) {
  UINT state = 0;
  if (s.pushed) state |= ODS_SELECTED;
  if (s.focused) state |= ODS_FOCUS;
  if (!IsWindowEnabled(hwnd)) state |= ODS_DISABLED;
  return state;
}

// An owner-drawn button is drawn by its parent, at once, through WM_DRAWITEM.
void SendDrawItem(HWND hwnd, HDC dc, UINT action) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  HWND parent = GetParent(hwnd);
  // Without a parent nobody can draw, so the request is dropped.
  if (!s || !parent) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(IdOf(hwnd));
  dis.itemID = 0;
  // Tells the parent why it is asked: the whole button, a change of the pressed look, or a change
  // of focus.
  dis.itemAction = action;
  dis.itemState = DrawStateOf(hwnd, *s);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  GetClientRect(hwnd, &dis.rcItem);
  SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Owner-drawn buttons are drawn immediately, outside WM_PAINT, so the parent learns the exact
// action. Other kinds are only invalidated and repaint later with whatever state they have by
// then.
void Redraw(HWND hwnd, UINT action) {
  if (TypeOf(hwnd) == BS_OWNERDRAW) {
    if (!IsWindowVisible(hwnd)) return;
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    SendDrawItem(hwnd, dc, action);
    ReleaseDC(hwnd, dc);
    return;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

void DrawCaption(HWND hwnd, HDC dc, RECT rc, UINT format) {
  const std::u16string text = TextOf(hwnd);
  if (text.empty()) return;
  SetBkMode(dc, TRANSPARENT);
  // Overrides the text colour the caller set, so it must come after the caller's own SetTextColor.
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
}

// Maps BS_ alignment bits to DrawText flags. The horizontal and vertical choices are two-bit
// fields, where BS_CENTER is BS_LEFT and BS_RIGHT together, so the whole field is compared rather
// than single bits. With no horizontal bit set, the fallback stays.
UINT AlignFormat(DWORD style, UINT fallback) {
  UINT format = fallback;
  switch (style & BS_CENTER) {
    case BS_LEFT: format = DT_LEFT; break;
    case BS_RIGHT: format = DT_RIGHT; break;
    case BS_CENTER: format = DT_CENTER; break;
    default: break;
  }
  // DrawText honours vertical alignment only for single lines, so multiline text returns before
  // those bits are read.
  if (style & BS_MULTILINE) return format | DT_WORDBREAK;
  switch (style & BS_VCENTER) {
    case BS_TOP: return format | DT_SINGLELINE | DT_TOP;
    case BS_BOTTOM: return format | DT_SINGLELINE | DT_BOTTOM;
    default: return format | DT_SINGLELINE | DT_VCENTER;
  }
}

// Works from the outside in: background, default frame, border, content, focus. Each step shrinks
// or shifts the rectangle the next one uses.
void PaintPush(HWND hwnd, HDC dc, RECT rc, const ButtonState& s) {
  HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORBTN);
  FillRect(dc, &rc, brush);
  const DWORD style = StyleOf(hwnd);
  if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    FrameRect(dc, &rc, frame);
    // The default button's frame takes one pixel on each side, and the border must then fit inside
    // it.
    rc = RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
  }
  // A push-like check box or radio button stays down while checked, even with no press going on.
  const bool pushed = s.pushed || ((style & BS_PUSHLIKE) && s.check == BST_CHECKED);
  ButtonBorder(dc, &rc, pushed);
  RECT text = rc;
  // The content moves one pixel right and down with the press; the focus rectangle below uses the
  // unshifted rc.
  if (pushed) text = RECT{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  if (s.image && (style & BS_BITMAP)) {
    BITMAP bm{};
    // A handle that GetObject can't describe draws nothing, leaving the bare button face.
    if (GetObjectW(s.image, sizeof(bm), &bm)) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, s.image);
      // Centres the bitmap at its own size: 16 pixels wide in a space of 40 starts 12 pixels in.
      BitBlt(dc, text.left + (text.right - text.left - bm.bmWidth) / 2,
             text.top + (text.bottom - text.top - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
      // The bitmap must leave the memory DC before the DC is deleted, and it stays the property of
      // whoever set it.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
  } else {
    DrawCaption(hwnd, dc, text, AlignFormat(style, DT_CENTER));
  }
  if (s.focused) {
    RECT focus{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    DrawFocusRect(dc, &focus);
  }
}

// Check boxes and radio buttons: the mark in a square of 13 pixels, the text beside it.
void PaintCheck(HWND hwnd, HDC dc, RECT rc, const ButtonState& s) {
  HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &rc, brush);
  const DWORD style = StyleOf(hwnd);
  const bool radio = IsRadioType(style & BS_TYPEMASK);
  const int box = 13;
  // Centres the mark vertically: a height of 21 leaves 8 spare pixels, so the mark starts 4 down.
  const int top = rc.top + (rc.bottom - rc.top - box) / 2;
  const bool leftText = (style & BS_LEFTTEXT) != 0;
  const int boxLeft = leftText ? rc.right - box : rc.left;
  RECT mark{boxLeft, top, boxLeft + box, top + box};
  // A pressed or disabled mark takes the button face colour, which is the visible feedback while
  // the mouse is held.
  const COLORREF face = GetSysColor(s.pushed || !IsWindowEnabled(hwnd) ? COLOR_BTNFACE : COLOR_WINDOW);
  const COLORREF ink = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  if (radio) {
    HBRUSH fill = CreateSolidBrush(face);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
    // The old pen and brush go back first, since an object still selected into a DC must not be
    // deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(fill);
    if (s.check == BST_CHECKED) {
      HBRUSH dot = CreateSolidBrush(ink);
      HPEN dotPen = CreatePen(PS_SOLID, 1, ink);
      oldBrush = SelectObject(dc, dot);
      oldPen = SelectObject(dc, dotPen);
      // Four pixels off each side leave a dot 5 pixels wide inside the 13-pixel circle.
      Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(dotPen);
      DeleteObject(dot);
    }
  } else {
    RECT inside = mark;
    SunkenBorder(dc, &inside);
    // The undetermined state is shown by a grey box with a grey tick, whether or not the button is
    // pressed.
    FillSolid(dc, inside, s.check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNFACE) : face);
    if (s.check != BST_UNCHECKED) {
      const COLORREF tick = s.check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNSHADOW) : ink;
      // A tick of three-pixel strokes: down to the lower left third, then up to the right.
      for (int i = 0; i < 3; ++i) {
        // Columns 1 to 3 start at rows 3, 4 and 5, counted from the inner corner.
        const int x0 = inside.left + 1;
        FillSolid(dc, RECT{x0 + i, inside.top + 3 + i, x0 + i + 1, inside.top + 6 + i}, tick);
      }
      for (int i = 0; i < 4; ++i) {
        // Columns 4 to 7 start at rows 4, 3, 2 and 1, continuing the stroke without a gap.
        const int x = inside.left + 4 + i;
        FillSolid(dc, RECT{x, inside.top + 4 - i, x + 1, inside.top + 7 - i}, tick);
      }
    }
  }
  RECT text = rc;
  if (leftText) {
    text.right = mark.left - 4;
  } else {
    text.left = mark.right + 4;
  }
  DrawCaption(hwnd, dc, text, AlignFormat(style, leftText ? DT_RIGHT : DT_LEFT));
  if (s.focused) {
    const std::u16string caption = TextOf(hwnd);
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    const int mid = (text.top + text.bottom) / 2;
    RECT focus{text.left - 1, mid - extent.cy / 2 - 1, std::min(text.right, text.left + extent.cx + 1),
               mid + (extent.cy + 1) / 2 + 1};
    if (!caption.empty()) DrawFocusRect(dc, &focus);
  }
}

// Leaves the interior unpainted, because the framed controls lie there. Only the two frame lines
// and the strip behind the label are touched.
void PaintGroup(HWND hwnd, HDC dc, RECT rc) {
  HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
  const std::u16string text = TextOf(hwnd);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The top edge runs through the middle of the label's line: a text height of 16 puts it 8 pixels
  // down.
  const int half = tm.tmHeight / 2;
  RECT frame{rc.left, rc.top + half, rc.right, rc.bottom};
  Frame3d(dc, frame, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
  // The second frame sits one pixel inside with the colours swapped, which gives an etched groove.
  Frame3d(dc, inner, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  if (text.empty()) return;
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  // The strip has two pixels of margin on either side of the text: an extent of 40 spans 8 to 52
  // and the text starts at 10. It stops 8 pixels short of the right edge, so a long label can't
  // run over the corner.
  RECT label{rc.left + 8, rc.top, std::min<LONG>(rc.right - 8, rc.left + 8 + extent.cx + 4), rc.top + tm.tmHeight};
  // Wipes the groove behind the label, so it has to follow the frames and precede the text.
  FillRect(dc, &label, brush);
  label.left += 2;
  DrawCaption(hwnd, dc, label, DT_LEFT | DT_SINGLELINE | DT_TOP);
}

void Paint(HWND hwnd) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s) return;
  const DWORD type = TypeOf(hwnd);
  PaintWith(hwnd, [&](HDC dc, RECT client) {
    if (type == BS_OWNERDRAW) {
      // The owner paints over a plain face: a template shown without its
      // owner's drawing shows empty buttons rather than unpainted ones.
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      RECT face = client;
      ButtonBorder(dc, &face, false);
      SendDrawItem(hwnd, dc, ODA_DRAWENTIRE);
      return;
    }
    DcState keep(dc, FontOf(s));
    if (type == BS_GROUPBOX) {
      PaintGroup(hwnd, dc, client);
    } else if ((IsCheckType(type) || IsRadioType(type)) && !(StyleOf(hwnd) & BS_PUSHLIKE)) {
      PaintCheck(hwnd, dc, client, *s);
    } else {
      PaintPush(hwnd, dc, client, *s);
    }
  });
}

// Clears the other automatic radio buttons of the button's group: from the
// sibling that starts the group (WS_GROUP) to the one before the next start.
void UncheckGroup(HWND hwnd) {
  HWND start = hwnd;
  // Stops at the first sibling if no WS_GROUP is found, so an unmarked group starts there.
  while (!(StyleOf(start) & WS_GROUP)) {
    HWND prev = GetWindow(start, GW_HWNDPREV);
    if (!prev) break;
    start = prev;
  }
  for (HWND w = start; w; w = GetWindow(w, GW_HWNDNEXT)) {
    // The start carries WS_GROUP itself, so it is exempt; the next window that has it belongs to
    // another group.
    if (w != start && (StyleOf(w) & WS_GROUP)) break;
    if (w == hwnd) continue;
    // Style bits mean different things in other window classes, so the window must first say it is
    // a radio button before its type bits are trusted.
    if ((SendMessageW(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
        (StyleOf(w) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
      SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

// Brings the value into range for the type, then stores it and repaints. It sends no notification,
// so BM_SETCHECK from a program stays silent and only Click reports.
void SetCheck(HWND hwnd, UINT check) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s) return;
  const DWORD type = TypeOf(hwnd);
  if (!IsCheckType(type) && !IsRadioType(type) && !(StyleOf(hwnd) & BS_PUSHLIKE)) return;
  if (check > BST_INDETERMINATE) check = BST_CHECKED;
  // Only the three-state kinds can hold the undetermined value: 2 sent to a BS_AUTOCHECKBOX
  // becomes checked.
  if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
  if (IsRadioType(type)) {
    // A checked radio button is the group's tab stop, as the dialog manager expects.
    const DWORD style = StyleOf(hwnd);
    // This runs even when the check value turns out unchanged, so the tab stop is brought back in
    // step with it.
    const DWORD next = check == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    if (next != style) SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(next));
  }
  // Changing the style sends messages to the window, so the state is looked up anew.
  s = StateOf<ButtonState>(hwnd);
  if (!s || s->check == check) return;
  s->check = check;
  InvalidateRect(hwnd, nullptr, FALSE);
}

// What a click does: the automatic kinds change their state first, then
// the parent hears BN_CLICKED.
void Click(HWND hwnd) {
  const DWORD type = TypeOf(hwnd);
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s) return;
  switch (type) {
    case BS_AUTOCHECKBOX: SetCheck(hwnd, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
    // Cycles unchecked, checked, undetermined: 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: SetCheck(hwnd, (s->check + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
      // This button is checked before the others are cleared, and both come before the
      // notification, so the parent finds exactly the new choice.
      SetCheck(hwnd, BST_CHECKED);
      UncheckGroup(hwnd);
      break;
    default: break;
  }
  NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, bool pushed) {
  ButtonState* s = StateOf<ButtonState>(hwnd);
  // Repeated calls with the same value cost nothing, which matters for mouse moves and for
  // auto-repeated Space.
  if (!s || s->pushed == pushed) return;
  s->pushed = pushed;
  Redraw(hwnd, ODA_SELECT);
}

bool InsideClient(HWND hwnd, LPARAM lParam) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return Contains(client, PointOf(lParam));
}

// Tells the dialog manager how to treat the button. Group boxes answer as static text so they are
// passed over, and check boxes take the plain code at the end.
LRESULT DialogCode(HWND hwnd) {
  const DWORD type = TypeOf(hwnd);
  if (type == BS_GROUPBOX) return DLGC_STATIC;
  if (IsRadioType(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  return DLGC_BUTTON;
}

}  // namespace

// Handles input as two independent presses, one by mouse (tracking) and one by Space (spaceDown).
// Each can end in Click or be cancelled by losing the capture or the focus.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonState* s = StateForMessage<ButtonState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  if (HandleFontMessage(hwnd, s, msg, wParam, lParam, &result)) return result;
  const DWORD type = TypeOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      // A group box lies over the controls it frames and paints only its
      // frame and label: it must hide nothing beneath it.
      if (type == BS_GROUPBOX) {
        const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
        if (!(ex & WS_EX_TRANSPARENT)) SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex | WS_EX_TRANSPARENT);
      }
      return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    // Claims the erasing as done, so the background isn't painted separately ahead of WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST:
      // Lets the mouse reach the controls framed by the group box.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_GETDLGCODE: return DialogCode(hwnd);
    case WM_SETTEXT:
      // The text is stored first, so the repaint shows the new caption.
      result = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDBLCLK:
      // These buttons report the double click. For the others the second press counts as an
      // ordinary one, so fast clicking on a check box toggles it every time.
      if (type == BS_OWNERDRAW || IsRadioType(type) || (StyleOf(hwnd) & BS_NOTIFY)) {
        NotifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus sends messages to this and other windows, any of which may have destroyed the
      // button.
      s = StateOf<ButtonState>(hwnd);
      if (!s) return 0;
      s->tracking = true;
      SetCapture(hwnd);
      SetPushed(hwnd, true);
      return 0;
    case WM_MOUSEMOVE:
      // Sliding off the button during a press raises it and sliding back presses it again; the
      // capture keeps the moves coming.
      if (s->tracking) SetPushed(hwnd, InsideClient(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!s->tracking) return 0;
      const bool inside = InsideClient(hwnd, lParam);
      // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise be taken for a
      // cancelled press.
      s->tracking = false;
      SetPushed(hwnd, false);
      ReleaseCapture();
      // Click comes last, after the capture is gone, so a parent that opens a dialog from
      // BN_CLICKED isn't left with a captured mouse.
      if (inside) Click(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse in mid-press: the button rises and no click follows.
      if (s->tracking) {
        s->tracking = false;
        SetPushed(hwnd, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) {
        s->spaceDown = true;
        SetPushed(hwnd, true);
        return 0;
      }
      break;
    case WM_KEYUP:
      // A release counts only if its key-down came here, so a Space pressed in another window and
      // released here clicks nothing.
      if (wParam == VK_SPACE && s->spaceDown) {
        s->spaceDown = false;
        SetPushed(hwnd, false);
        Click(hwnd);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      s->focused = true;
      Redraw(hwnd, ODA_FOCUS);
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      // Leaving with Space held abandons that press without a click.
      if (s->spaceDown) {
        s->spaceDown = false;
        SetPushed(hwnd, false);
      }
      Redraw(hwnd, ODA_FOCUS);
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case BM_GETCHECK: return s->check;
    case BM_SETCHECK: SetCheck(hwnd, static_cast<UINT>(wParam)); return 0;
    case BM_GETSTATE:
      // The check value fills the low two bits and the flags lie above: checked, pushed and
      // focused give 1 + 4 + 8 = 13.
      return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(hwnd, wParam != 0); return 0;
    case BM_SETSTYLE: {
      // Replaces only the low 16 bits, which hold the button styles: 0x50010000 with wParam 1
      // becomes 0x50010001. Window styles such as WS_VISIBLE and WS_TABSTOP survive.
      const DWORD style = (StyleOf(hwnd) & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      // Clicks without showing a press. A disabled button ignores the request.
      if (IsWindowEnabled(hwnd)) Click(hwnd);
      return 0;
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    case BM_SETIMAGE: {
      HANDLE old = s->image;
      // Only the handle is stored; the previous one is returned undeleted, so its owner can free
      // it.
      s->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ctl
