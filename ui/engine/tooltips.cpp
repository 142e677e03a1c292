// Control tooltips.
#include "ui/engine/tooltips.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/dialog_services.h"
#include "ui/engine/page_externals.h"

namespace {

constexpr uint16_t kKindChoice = 43;
constexpr uint16_t kKindPictureChoice = 48;
constexpr uint16_t kKindSpinChoice = 45;
constexpr uint16_t kKindIconList = 50;
constexpr uint16_t kVerticalControl = 2067;
constexpr int kMarginX = 16;
constexpr int kMarginY = 12;
constexpr COLORREF kTipColor = RGB(255, 255, 216);

bool IsChoice(uint16_t kind) { return kind == kKindChoice || kind == kKindPictureChoice; }

// Yields at least one line: empty text gives one empty line, and two breaks in a row keep the
// empty line between them.
std::vector<std::u16string> Lines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t at = 0;
  while (true) {
    const size_t end = text.find(u'\n', at);
    lines.push_back(text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at));
    if (end == std::u16string::npos) break;
    at = end + 1;
  }
  return lines;
}

// Width of the widest line and the sum of the line heights.
SIZE Measure(HWND window, const std::u16string& text) {
  SIZE size{0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return size;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0));
  // The window's font is selected so that the widths match what is drawn later; without one the
  // default font of the DC is measured.
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int lineHeight = TipFontHeight(dc, metrics.tmHeight);
  for (const std::u16string& line : Lines(text)) {
    SIZE extent{0, 0};
    // An empty line adds height but no width, so three lines of height 13 give 39 even if one is
    // empty.
    if (!line.empty()) GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &extent);
    size.cx = std::max(size.cx, extent.cx);
    size.cy += lineHeight;
  }
  if (old != nullptr) SelectObject(dc, old);
  DeleteDC(dc);
  return size;
}

// The screen less the taskbar.
RECT WorkArea() {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND bar = FindWindowW(u"Shell_TrayWnd", nullptr);
  RECT r{};
  if (bar == nullptr || !GetWindowRect(bar, &r)) return area;
  // The taskbar's side is the screen half it lies in entirely. On 1920 x 1080 a bar from y 1040
  // down spans the middle across, but its top is below 540, so the area ends at 1040.
  const int midX = (area.left + area.right) / 2, midY = (area.top + area.bottom) / 2;
  if (r.left > midX) {
    area.right = r.left;
  } else if (r.right < midX) {
    area.left = r.right;
  } else if (r.top > midY) {
    area.bottom = r.top;
  } else if (r.bottom < midY) {
    area.top = r.bottom;
  }
  return area;
}

// Replaces each backslash-n pair by a line break.
std::u16string LineBreaks(const WCHAR* text) {
  std::u16string out;
  for (const WCHAR* p = text; *p != 0; ++p) {
    // Reading p[1] stays inside the string, since at the last character it is the final zero; a
    // lone backslash is copied as it is.
    if (p[0] == u'\\' && p[1] == u'n') {
      out += u'\n';
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void HideTip(InstanceState& st, HWND window) {
  // A tip window with its timer running is still waiting and hidden, so only a tip past its delay
  // calls for a repaint of the window.
  const bool wasVisible = st.tipWindow != nullptr && st.tipTimer == 0;
  if (st.tipTimer != 0) {
    KillTimer(window, kTipTimerId);
    st.tipTimer = 0;
  }
  if (st.tipWindow != nullptr) {
    DestroyWindow(st.tipWindow);
    st.tipWindow = nullptr;
    st.tipControlId = 0;
    st.tipKey = 0;
    if (wasVisible) PostMessageW(window, WM_PAINT, 0, 0);
  }
}

}  // namespace

// Both Measure and PaintControlTip take heights through here, so a change keeps the measured size
// and the drawn font in step.
int TipFontHeight(HDC, int height) { return height; }

void CtrlShowTip(SettingsInstance* instance, ControlDescriptor* control, HWND window, int x, int y, int entry) {
  if (instance == nullptr || instance->state == nullptr) return;
  InstanceState& st = *instance->state;
  // The key tells spots within one control apart: the x position by default, y for control 2067 or
  // id 0, and the entry number for choices.
  int key = x;
  if (control != nullptr) {
    if (control->controlId == kVerticalControl || control->controlId == 0) key = y;
    if (IsChoice(control->kind)) {
      if (entry == -1) entry = static_cast<int>(SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0));
      key = entry;
    }
    // The same spot keeps its tip; otherwise repeated calls would restart the delay each time. Ids
    // are compared as int16_t because they are stored that way: 40000 is -25536 on both sides.
    if (st.tipWindow != nullptr && st.tipControlId == static_cast<int16_t>(control->controlId) && st.tipKey == key) {
      return;
    }
  } else if (st.tipWindow != nullptr && st.tipTimer != 0) {
    // A hide request while the delay runs: the timer decides.
    return;
  }
  // Past the checks above the old tip goes first, so one tip window exists at a time. With a null
  // control that is the whole job.
  HideTip(st, window);
  if (control == nullptr) return;
  std::u16string text;
  SIZE size{0, 0};
  POINT anchor{x, y};
  // A control's own tip string wins over its kind. After that, choices show the entry's text, icon
  // lists the cell under the mouse, and other kinds nothing.
  if (control->tipStringId != 0) {
    WCHAR buffer[kInstTextChars] = {};
    ResLoadString(instance, control->tipStringId, buffer, kInstTextChars, 0);
    text = buffer;
  } else if (IsChoice(control->kind)) {
    // Still negative when the choice has no selection.
    if (entry < 0) return;
    const auto data = static_cast<uint16_t>(SendMessageW(control->hwnd, CB_GETITEMDATA, entry, 0));
    WCHAR buffer[kInstTextChars] = {};
    const uint16_t textId = CtrlChoiceTextId(control, data);
    if (textId != 0) {
      ResLoadString(instance, textId, buffer, kInstTextChars, 0);
    } else if (SendMessageW(control->hwnd, CB_GETLBTEXTLEN, entry, 0) < kInstTextChars) {
      SendMessageW(control->hwnd, CB_GETLBTEXT, entry, reinterpret_cast<LPARAM>(buffer));
    }
    text = buffer;
  } else if (control->kind == kKindIconList) {
    const ListCell* cell = CtrlFindCellSize(control->controlId);
    if (cell == nullptr || cell->cellWidth <= 0 || control->hwnd == nullptr) return;
    RECT list{};
    GetWindowRect(control->hwnd, &list);
    // Brings the list's screen rectangle into the window's coordinates, in which x and y are
    // given.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&list), 2);
    // Visible column plus the first visible item: with left 10, cells 50 wide, x 125 and top index
    // 3 this is 2 + 3 = 5. The anchor then uses the column alone, 10 + 2 * 50 + 25 = 135, the
    // middle of the cell.
    const int index = (x - list.left) / cell->cellWidth + static_cast<int>(SendMessageW(control->hwnd, LB_GETTOPINDEX, 0, 0));
    const int count = static_cast<int>(SendMessageW(control->hwnd, LB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count || y < list.top || y >= list.top + cell->cellHeight) return;
    const int column = (x - list.left) / cell->cellWidth;
    anchor = {list.left + column * cell->cellWidth + cell->cellWidth / 2, list.top + cell->cellHeight / 2};
    WCHAR buffer[kInstTextChars] = {};
    // Push and pop must stay paired, so no return may come between them.
    InstPushUndo(instance);
    PresetReadListText(instance, index, 2, buffer, kInstTextChars);
    InstPopUndo(instance, 1);
    text = LineBreaks(buffer);
  } else {
    return;
  }
  if (text.empty()) return;
  size = Measure(window, text);
  // The work area and the popup's position are in screen coordinates, so the anchor is converted
  // before it is clamped.
  ClientToScreen(window, &anchor);
  const RECT area = WorkArea();
  // A tip 200 wide at x 1800 with the area ending at 1920 moves to 1920 - 200 - 16 = 1704. One too
  // wide for the area starts at the left margin instead.
  if (anchor.x + size.cx + kMarginX > area.right) anchor.x = std::max(area.right - size.cx - kMarginX, area.left + kMarginX);
  if (anchor.y + size.cy + kMarginY > area.bottom) anchor.y = std::max(area.bottom - size.cy - kMarginY, area.top + kMarginY);
  // Created without WS_VISIBLE, so it stays hidden until PageTipTimer shows it. The extra 8 and 6
  // pixels hold the border and the 2-pixel inset used in painting.
  HWND tip = CreateWindowExW(0, u"STATIC", text.c_str(), WS_POPUP | WS_BORDER, anchor.x, anchor.y, size.cx + 8,
                             size.cy + 6, window, nullptr, ResLoadLibrary(instance), nullptr);
  if (tip == nullptr) return;
  SendMessageW(tip, WM_SETFONT, SendMessageW(window, WM_GETFONT, 0, 0), 0);
  st.tipWindow = tip;
  st.tipControlId = static_cast<int16_t>(control->controlId);
  st.tipKey = key;
  // Nonzero only while the delay runs; HideTip and CtrlShowTip read it to tell a waiting tip from
  // one whose delay is over.
  st.tipTimer = SetTimer(window, kTipTimerId, kTipDelayMs, nullptr) != 0 ? kTipTimerId : 0;
  st.tipTarget = control->hwnd;
}

void CtrlSetTip(SettingsInstance* instance, ControlDescriptor* control, HWND window, int x, int y) {
  CtrlShowTip(instance, control, window, x, y, -1);
}

void PageTipTimer(SettingsInstance* instance, HWND window) {
  if (instance == nullptr || instance->state == nullptr) return;
  InstanceState& st = *instance->state;
  if (st.tipTimer == 0) return;
  // Windows timers repeat, so it is stopped at the first tick to act once.
  KillTimer(window, kTipTimerId);
  st.tipTimer = 0;
  if (st.tipWindow == nullptr || st.tipTarget == nullptr) return;
  RECT target{};
  GetWindowRect(st.tipTarget, &target);
  ControlDescriptor* control = nullptr;
  if (DialogDescriptor* page = DialogFindById(instance, instance->currentDialogId)) {
    // The cast back to uint16_t undoes the signed storage, so ids above 32767 are found again.
    control = DialogFindControlById(instance, page, static_cast<uint16_t>(st.tipControlId));
  }
  if (control != nullptr &&
      (control->kind == kKindChoice || control->kind == kKindSpinChoice || control->kind == kKindPictureChoice) &&
      SendMessageW(st.tipTarget, CB_GETDROPPEDSTATE, 0, 0)) {
    // An open list hangs below the control's own rectangle, so the mouse test has to use the
    // list's rectangle instead.
    SendMessageW(st.tipTarget, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&target));
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  // If the mouse left the control during the delay, the tip stays hidden until HideTip removes it.
  if (!PtInRect(&target, cursor)) return;
  HWND focus = GetFocus();
  HWND parent = GetParent(st.tipTarget);
  HWND focusParent = focus != nullptr ? GetParent(focus) : nullptr;
  // The focus must be on a sibling of the target or of its parent. GetFocus gives null when
  // another thread's window has it, so no tip appears over a foreign window.
  if (focusParent == nullptr || (focusParent != parent && focusParent != GetParent(parent))) return;
  // Shown without activation, so the focus stays where the user is typing.
  ShowWindow(st.tipWindow, SW_SHOWNOACTIVATE);
  PaintControlTip(instance);
}

void PaintControlTip(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr || instance->state->tipWindow == nullptr) return;
  HWND tip = instance->state->tipWindow;
  WCHAR text[kInstTextChars] = {};
  GetWindowTextW(tip, text, kInstTextChars);
  HDC dc = GetDC(tip);
  if (dc == nullptr) return;
  HFONT made = nullptr;
  LOGFONTW logFont{};
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(tip, WM_GETFONT, 0, 0));
  if (font != nullptr && GetObjectW(font, sizeof logFont, &logFont) != 0) {
    // The tip draws with its own copy of the window's font, which leaves the shared font untouched
    // when the height is adjusted.
    logFont.lfHeight = TipFontHeight(dc, logFont.lfHeight);
    made = CreateFontIndirectW(&logFont);
  }
  HGDIOBJ oldFont = made != nullptr ? SelectObject(dc, made) : nullptr;
  RECT client{};
  GetClientRect(tip, &client);
  HBRUSH brush = CreateSolidBrush(kTipColor);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  const COLORREF oldColor = SetTextColor(dc, RGB(0, 0, 0));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT inset{client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
  // DT_NOPREFIX keeps an ampersand as a character, and DT_NOCLIP lets text slightly wider than the
  // inset show whole.
  DrawTextW(dc, text, -1, &inset, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
  // The old font goes back first, because a GDI font must not be deleted while it is selected into
  // a DC.
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  if (made != nullptr) DeleteObject(made);
  ReleaseDC(tip, dc);
  // Cancels the pending paint, so that the static control doesn't draw its own look over this one.
  ValidateRect(tip, nullptr);
}
