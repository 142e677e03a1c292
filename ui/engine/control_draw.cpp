// Drawing routines shared by the control kinds.
#include "ui/engine/control_draw.h"

#include <string>

#include "platform/user.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_state.h"

// Finds a drawing context for a control and paints with it: solid rectangles, text measurements
// and framed button faces with a caption. While the instance has a paintDc, that context is shared
// and stays with the paint that set it; otherwise one is taken from the window and clipped to its
// client area. CtrlReleaseDrawDc repeats the same test, so paintDc must not change between the two
// calls. The routines put back the pens, brushes, font and text settings they replace.
HDC CtrlGetDrawDc(SettingsInstance* instance, HWND window) {
  if (instance != nullptr && instance->state != nullptr && instance->state->paintDc != nullptr) {
    return instance->state->paintDc;
  }
  HDC hdc = GetDC(window);
  if (hdc != nullptr) {
    RECT client{};
    GetClientRect(window, &client);
    IntersectClipRect(hdc, client.left, client.top, client.right, client.bottom);
  }
  return hdc;
}

void CtrlReleaseDrawDc(SettingsInstance* instance, HWND window, HDC hdc) {
  if (instance != nullptr && instance->state != nullptr && instance->state->paintDc != nullptr) return;
  ReleaseDC(window, hdc);
}

// The pen has the fill's colour because Rectangle draws its border with the selected pen. The old
// objects go back in before the deletes, since a selected pen or brush must not be deleted.
void DrawSolidRect(HDC hdc, const RECT* rect, COLORREF colour) {
  if (hdc == nullptr || rect == nullptr) return;
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  Rectangle(hdc, rect->left, rect->top, rect->right, rect->bottom);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void DlgTextExtent(HDC hdc, const WCHAR* text, SIZE* size) {
  if (size == nullptr) return;
  *size = SIZE{};
  // Null and empty text differ: null asks for the font's averages, while an empty string is
  // measured and has width 0. If the measuring fails for null text, the size stays zero.
  if (text != nullptr) {
    GetTextExtentPoint32W(hdc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), size);
    return;
  }
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(hdc, &metrics)) *size = SIZE{metrics.tmAveCharWidth, metrics.tmHeight};
}

namespace {

// LineTo leaves out its end point, so the pixel at x2, y2 is not painted.
void Line(HDC hdc, int x0, int y0, int x1, int y1, int x2, int y2, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(hdc, pen);
  MoveToEx(hdc, x0, y0, nullptr);
  LineTo(hdc, x1, y1);
  LineTo(hdc, x2, y2);
  SelectObject(hdc, old);
  DeleteObject(pen);
}

// One frame: the top-left line, then the bottom-right line.
void Frame(HDC hdc, const RECT& r, int topLeft, int bottomRight) {
  // For a rectangle 0,0,10,10 this paints the left column from y 8 up to the corner and the top
  // row as far as x 7; the second line takes row 9 and column 9.
  Line(hdc, r.left, r.bottom - 2, r.left, r.top, r.right - 2, r.top, GetSysColor(topLeft));
  Line(hdc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, r.right - 1, r.top, GetSysColor(bottomRight));
}

}  // namespace

// The result is the caption's width, and 0 for a triangle, an empty caption, or a missing window
// or state. The caption is built in the state's textBuffer, so whatever that held is lost.
int DrawFramedControl(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor*, HWND window, HDC hdc,
                      const RECT* rect, uint32_t style, int pressed, int focus) {
  if (hdc == nullptr || rect == nullptr) return 0;
  RECT r = *rect;
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HGDIOBJ oldBrush = SelectObject(hdc, face);
  Rectangle(hdc, r.left, r.top, r.right, r.bottom);
  SelectObject(hdc, oldBrush);
  DeleteObject(face);
  // Leaves the outermost pixel outside the frames when the control has the focus.
  if (focus) InflateRect(&r, -1, -1);
  // Each of the two nested frames takes one pixel per side, so the caption area shrinks by two on
  // every side.
  if ((style & 0xF) == 2) {
    if (pressed) {
      Frame(hdc, r, COLOR_BTNSHADOW, COLOR_BTNFACE);
      InflateRect(&r, -1, -1);
      Frame(hdc, r, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT);
    } else {
      Frame(hdc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
      InflateRect(&r, -1, -1);
      Frame(hdc, r, COLOR_BTNFACE, COLOR_BTNSHADOW);
    }
    InflateRect(&r, -1, -1);
  }
  // Kept because r is cut down to the caption's height below, while the focus frame needs the full
  // inside.
  const RECT inner = r;
  int width = 0;
  if (window != nullptr && instance != nullptr && instance->state != nullptr) {
    InstanceState& st = *instance->state;
    HGDIOBJ oldFont = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    WCHAR* text = st.textBuffer;
    text[0] = 0;
    if (st.buttonCaptionId == 0) {
      text[0] = text[1] = text[2] = u'.';
      text[3] = 0;
    } else if (st.buttonCaptionId != kButtonNoCaption) {
      ResLoadString(instance, st.buttonCaptionId, text, kInstTextChars, 0);
    }
    SIZE extent{};
    DlgTextExtent(hdc, text, &extent);
    width = text[0] != 0 ? extent.cx : 0;
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldColour = GetTextColor(hdc);
    const int room = r.bottom - r.top;
    // Centres the caption vertically: with 20 pixels of room and a height of 14, the top moves
    // down by 3.
    r.top += (room - extent.cy) / 2;
    r.bottom = r.top + extent.cy;
    const bool triangle = (text[0] == u'<' || text[0] == u'>') && text[1] == 0;
    if (triangle) {
      // The side comes from the width, but the centring uses the full height of the rectangle.
      // With side 11 and left and top at 0, "<" has the corners (10,0), (0,5) and (10,10).
      const int side = (r.right - r.left) - 1 - (focus ? 1 : 0);
      const int left = r.left + (focus ? 1 : 0);
      const int top = (rect->top + rect->bottom - side) / 2;
      POINT points[3];
      if (text[0] == u'<') {
        points[0] = {left + side - 1, top};
        points[1] = {left, top + side / 2};
        points[2] = {left + side - 1, top + side - 1};
      } else {
        points[0] = {left, top};
        points[1] = {left + side - 1, top + side / 2};
        points[2] = {left, top + side - 1};
      }
      HBRUSH fill = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
      HPEN outline = CreatePen(PS_SOLID, 1, oldColour);
      HGDIOBJ b = SelectObject(hdc, fill);
      HGDIOBJ p = SelectObject(hdc, outline);
      Polygon(hdc, points, 3);
      SelectObject(hdc, p);
      SelectObject(hdc, b);
      DeleteObject(outline);
      DeleteObject(fill);
      width = 0;
    } else if (text[0] != 0) {
      constexpr UINT kFormat = DT_EXPANDTABS | DT_WORDBREAK | DT_CENTER;
      if (IsWindowEnabled(window)) {
        DrawTextW(hdc, text, -1, &r, kFormat);
      } else {
        // A disabled caption is drawn twice: white, one pixel to the right and down, then grey on
        // top. The order matters, as the white copy would otherwise cover the grey one.
        RECT shadow = r;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(hdc, RGB(255, 255, 255));
        DrawTextW(hdc, text, -1, &shadow, kFormat);
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(hdc, text, -1, &r, kFormat);
      }
    }
    SetTextColor(hdc, oldColour);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldFont);
  }
  if (focus) {
    RECT f = inner;
    InflateRect(&f, -2, -2);
    DrawFocusRect(hdc, &f);
  }
  return width;
}
