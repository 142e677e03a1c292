// SysTabControl32: a row of tabs over a display area. A click on another
// tab asks the parent (TCN_SELCHANGING, a non-zero answer keeps the tab),
// then selects it and sends TCN_SELCHANGE; TCM_SETCURSEL says nothing.
// Tabs wider than the control wrap into rows with TCS_MULTILINE; without
// it the row scrolls, by the pair of arrows at its right end.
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
  int first = 0;  // the first tab shown of a scrolled row
  bool focused = false;
};

int Count(const TabState& s) { return static_cast<int>(s.tabs.size()); }

int RowHeight(HWND hwnd, const TabState& s) { return LineHeight(hwnd, FontOf(&s)) + 6; }

int ClientWidth(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return rc.right - rc.left;
}

// The width of one of the two scroll arrows.
int ArrowWidth(HWND hwnd, const TabState& s) { return RowHeight(hwnd, s); }

// The tabs' widths at the control's font.
std::vector<int> Widths(HWND hwnd, const TabState& s) {
  std::vector<int> widths;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = dc ? SelectObject(dc, FontOf(&s)) : nullptr;
  for (const Tab& tab : s.tabs) {
    SIZE size{};
    if (dc) GetTextExtentPoint32W(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &size);
    widths.push_back(std::max<int>(size.cx + 12, 24));
  }
  if (dc) {
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
  }
  return widths;
}

bool Multiline(HWND hwnd) { return (StyleOf(hwnd) & TCS_MULTILINE) != 0; }

// The tabs' rectangles: along the top, left to right, from the first shown
// tab of a scrolled row (the ones before it lie left of the control); on
// rows of their own, top to bottom, with TCS_MULTILINE.
std::vector<RECT> Layout(HWND hwnd, const TabState& s) {
  std::vector<RECT> rects;
  const std::vector<int> widths = Widths(hwnd, s);
  const int height = RowHeight(hwnd, s);
  const int room = ClientWidth(hwnd) - 2;
  const bool rows = Multiline(hwnd);
  int x = 2;
  int y = 2;
  if (!rows) {
    for (int i = 0; i < s.first && i < static_cast<int>(widths.size()); ++i) x -= widths[static_cast<size_t>(i)];
  }
  for (int width : widths) {
    if (rows && x > 2 && x + width > room) {
      x = 2;
      y += height;
    }
    rects.push_back(RECT{x, y, x + width, y + height});
    x += width;
  }
  return rects;
}

int RowCount(HWND hwnd, const TabState& s) {
  if (!Multiline(hwnd) || s.tabs.empty()) return 1;
  const auto rects = Layout(hwnd, s);
  return (rects.back().top - 2) / RowHeight(hwnd, s) + 1;
}

// Whether a single row is wider than the control, so that it scrolls.
bool Scrolls(HWND hwnd, const TabState& s) {
  if (Multiline(hwnd) || s.tabs.empty()) return false;
  if (s.first > 0) return true;
  return Layout(hwnd, s).back().right > ClientWidth(hwnd) - 2;
}

// Where the tabs of a scrolled row end: the arrows take the rest.
int TabsEnd(HWND hwnd, const TabState& s) {
  const int width = ClientWidth(hwnd);
  return Scrolls(hwnd, s) ? width - 2 * ArrowWidth(hwnd, s) - 2 : width;
}

// Scrolls a single row so that tab `index` shows whole where it can.
void ShowTab(HWND hwnd, TabState& s, int index) {
  if (Multiline(hwnd) || index < 0 || index >= Count(s)) return;
  if (index < s.first) s.first = index;
  while (s.first < index) {
    const auto rects = Layout(hwnd, s);
    if (rects[static_cast<size_t>(index)].right <= TabsEnd(hwnd, s)) break;
    ++s.first;
  }
}

void DrawArrow(HDC dc, const RECT& rc, bool left, bool enabled) {
  FillSolid(dc, rc, GetSysColor(COLOR_BTNFACE));
  Frame3d(dc, rc, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
  const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  const int cx = (rc.left + rc.right) / 2;
  const int cy = (rc.top + rc.bottom) / 2;
  // A small triangle pointing the way the row moves.
  for (int i = 0; i < 4; ++i) {
    const int x = left ? cx - 2 + i : cx + 1 - i;
    FillSolid(dc, RECT{x, cy - i, x + 1, cy + i + 1}, ink);
  }
}

void Paint(HWND hwnd) {
  TabState* s = StateOf<TabState>(hwnd);
  if (!s) return;
  PaintWith(hwnd, [&](HDC dc, RECT client) {
    FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
    const int height = RowHeight(hwnd, *s);
    RECT body{client.left, client.top + 2 + height * RowCount(hwnd, *s), client.right, client.bottom};
    Frame3d(dc, body, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    DcState keep(dc, FontOf(s));
    SetBkMode(dc, TRANSPARENT);
    const auto rects = Layout(hwnd, *s);
    const int end = TabsEnd(hwnd, *s);
    for (int i = 0; i < Count(*s); ++i) {
      RECT rc = rects[static_cast<size_t>(i)];
      // A scrolled row shows the tabs from its first one up to the arrows.
      if (rc.right <= 0 || rc.left >= end) continue;
      const bool selected = i == s->current;
      if (selected) rc = RECT{rc.left - 2, rc.top - 2, rc.right + 2, rc.bottom + 1};
      rc.right = std::min<LONG>(rc.right, end);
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
    if (Scrolls(hwnd, *s)) {
      const int w = ArrowWidth(hwnd, *s);
      const RECT left{client.right - 2 * w, 2, client.right - w, 2 + height};
      const RECT right{client.right - w, 2, client.right, 2 + height};
      DrawArrow(dc, left, true, s->first > 0);
      DrawArrow(dc, right, false, rects.back().right > end);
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
  ShowTab(hwnd, *s, index);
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
      const int end = TabsEnd(hwnd, *s);
      if (Scrolls(hwnd, *s) && pt.x >= end && pt.y >= 2 && pt.y < 2 + RowHeight(hwnd, *s)) {
        // The arrows move the row by one tab.
        const bool left = pt.x < ClientWidth(hwnd) - ArrowWidth(hwnd, *s);
        if (left && s->first > 0) --s->first;
        if (!left && rects.back().right > end) ++s->first;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].left >= end) break;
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
      s->first = std::clamp(s->first, 0, std::max(Count(*s) - 1, 0));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      s->tabs.clear();
      s->current = -1;
      s->first = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL: return s->current;
    case TCM_GETROWCOUNT: return RowCount(hwnd, *s);
    case TCM_SETCURSEL: {
      const int old = s->current;
      const auto index = static_cast<int>(static_cast<LONG>(wParam));
      if (index < 0 || index >= Count(*s)) return -1;
      s->current = index;
      ShowTab(hwnd, *s, index);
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
      const int top = 2 + RowHeight(hwnd, *s) * RowCount(hwnd, *s) + 2;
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
