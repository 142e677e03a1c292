// SysTabControl32: a row of tabs over a display area. A click on another
// tab asks the parent (TCN_SELCHANGING, a non-zero answer keeps the tab),
// then selects it and sends TCN_SELCHANGE; TCM_SETCURSEL says nothing.
#include <algorithm>

#include "controls_internal.h"
#include "platform/text.h"

namespace ctl {
namespace {

struct Tab {
  std::u16string text;
  LPARAM param = 0;
  DWORD state = 0;
  int image = -1;
};

struct TabState : ControlState {
  std::vector<Tab> tabs;
  int current = -1;
  bool focused = false;
};

int Count(const TabState& s) { return static_cast<int>(s.tabs.size()); }

int RowHeight(HWND hwnd, const TabState& s) { return LineHeight(hwnd, FontOf(&s)) + 6; }

// The tabs' rectangles along the top, left to right.
std::vector<RECT> Layout(HWND hwnd, const TabState& s) {
  std::vector<RECT> rects;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = dc ? SelectObject(dc, FontOf(&s)) : nullptr;
  const int height = RowHeight(hwnd, s);
  int x = 2;
  for (const Tab& tab : s.tabs) {
    SIZE size{};
    if (dc) GetTextExtentPoint32W(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &size);
    const int width = std::max<int>(size.cx + 12, 24);
    rects.push_back(RECT{x, 2, x + width, 2 + height});
    x += width;
  }
  if (dc) {
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
  }
  return rects;
}

void Paint(HWND hwnd) {
  TabState* s = StateOf<TabState>(hwnd);
  if (!s) return;
  PaintWith(hwnd, [&](HDC dc, RECT client) {
    FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
    const int height = RowHeight(hwnd, *s);
    RECT body{client.left, client.top + 2 + height, client.right, client.bottom};
    Frame3d(dc, body, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    DcState keep(dc, FontOf(s));
    SetBkMode(dc, TRANSPARENT);
    const auto rects = Layout(hwnd, *s);
    for (int i = 0; i < Count(*s); ++i) {
      RECT rc = rects[static_cast<size_t>(i)];
      const bool selected = i == s->current;
      if (selected) rc = RECT{rc.left - 2, rc.top - 2, rc.right + 2, rc.bottom + 1};
      FillSolid(dc, rc, GetSysColor(COLOR_BTNFACE));
      FillSolid(dc, RECT{rc.left, rc.top, rc.right - 1, rc.top + 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
      FillSolid(dc, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, GetSysColor(COLOR_BTNHIGHLIGHT));
      FillSolid(dc, RECT{rc.right - 1, rc.top + 1, rc.right, rc.bottom}, GetSysColor(COLOR_3DDKSHADOW));
      SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      const Tab& tab = s->tabs[static_cast<size_t>(i)];
      RECT text = rc;
      DrawTextW(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      if (selected && s->focused) {
        RECT focus{rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 2};
        DrawFocusRect(dc, &focus);
      }
    }
  });
}

// A choice of the user: asks the parent first.
void Choose(HWND hwnd, int index) {
  TabState* s = StateOf<TabState>(hwnd);
  if (!s || index < 0 || index >= Count(*s) || index == s->current) return;
  if (NotifyParentNm(hwnd, TCN_SELCHANGING)) return;
  s = StateOf<TabState>(hwnd);
  if (!s || index >= Count(*s)) return;
  s->current = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParentNm(hwnd, TCN_SELCHANGE);
}

void CopyOut(const Tab& tab, TCITEMW* item) {
  if (item->mask & TCIF_TEXT) {
    if (item->pszText && item->cchTextMax > 0) StrCopyW(item->pszText, static_cast<size_t>(item->cchTextMax), tab.text.c_str());
  }
  if (item->mask & TCIF_PARAM) item->lParam = tab.param;
  if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
  if (item->mask & TCIF_STATE) item->dwState = tab.state & item->dwStateMask;
}

void CopyIn(Tab& tab, const TCITEMW* item) {
  if ((item->mask & TCIF_TEXT) && item->pszText) tab.text.assign(item->pszText, StrLenW(item->pszText, 0x7FFFFFFF));
  if (item->mask & TCIF_PARAM) tab.param = item->lParam;
  if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
  if (item->mask & TCIF_STATE) tab.state = (tab.state & ~item->dwStateMask) | (item->dwState & item->dwStateMask);
}

}  // namespace

LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TabState* s = StateForMessage<TabState>(hwnd, msg);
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
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT pt = PointOf(lParam);
      const auto rects = Layout(hwnd, *s);
      for (size_t i = 0; i < rects.size(); ++i) {
        if (Contains(rects[i], pt)) {
          if (!(StyleOf(hwnd) & TCS_FOCUSNEVER) && GetFocus() != hwnd) SetFocus(hwnd);
          Choose(hwnd, static_cast<int>(i));
          return 0;
        }
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_LEFT) Choose(hwnd, s->current - 1);
      else if (wParam == VK_RIGHT) Choose(hwnd, s->current + 1);
      return 0;
    case TCM_GETITEMCOUNT: return Count(*s);
    case TCM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item) return -1;
      int index = static_cast<int>(static_cast<LONG>(wParam));
      if (index < 0) return -1;
      index = std::min(index, Count(*s));
      Tab tab;
      CopyIn(tab, item);
      s->tabs.insert(s->tabs.begin() + index, std::move(tab));
      // The first tab is selected; a tab put before the selected one moves it along.
      if (s->current < 0) s->current = 0;
      else if (index <= s->current) ++s->current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return index;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
      auto* item = reinterpret_cast<TCITEMW*>(lParam);
      if (!item || wParam >= s->tabs.size()) return FALSE;
      if (msg == TCM_GETITEMW) {
        CopyOut(s->tabs[wParam], item);
      } else {
        CopyIn(s->tabs[wParam], item);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return TRUE;
    }
    case TCM_DELETEITEM: {
      if (wParam >= s->tabs.size()) return FALSE;
      const int index = static_cast<int>(wParam);
      s->tabs.erase(s->tabs.begin() + index);
      if (s->current == index) s->current = -1;
      else if (s->current > index) --s->current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      s->tabs.clear();
      s->current = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL: return s->current;
    case TCM_SETCURSEL: {
      const int old = s->current;
      const auto index = static_cast<int>(static_cast<LONG>(wParam));
      if (index < 0 || index >= Count(*s)) return -1;
      s->current = index;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out || wParam >= s->tabs.size()) return FALSE;
      *out = Layout(hwnd, *s)[wParam];
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      // The display area below the tabs inside the frame (fLarger 0), or
      // the window rectangle around a display area (fLarger non-zero).
      auto* rc = reinterpret_cast<RECT*>(lParam);
      if (!rc) return 0;
      const int top = 2 + RowHeight(hwnd, *s) + 2;
      if (wParam) {
        *rc = RECT{rc->left - 4, rc->top - top, rc->right + 4, rc->bottom + 4};
      } else {
        *rc = RECT{rc->left + 4, rc->top + top, rc->right - 4, rc->bottom - 4};
      }
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ctl
