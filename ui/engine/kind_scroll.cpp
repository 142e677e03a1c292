// Scroll bars, sliders, track bars and spins bound to Numeric settings.
// Scroll bars and sliders store through the rules and refresh the page;
// track bars and spins write the item directly and leave the rules to the
// page's apply.
#include "ui/engine/kind_scroll.h"

#include <algorithm>
#include <cstdint>

#include "platform/commctrl.h"
#include "platform/display.h"
#include "platform/modules.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/compile_context.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/model_image.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_draw.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/preview.h"
#include "ui/engine/rule_apply.h"

namespace {

// Connects the windows of position controls to the integer code of a settings item. An init
// function gives the window its range, an update function copies the item's code into the window's
// position, and a message function turns a scroll message into a new code for the item. The window
// holds the working state between calls: steps and clamping start from the range and position read
// back from it, so the init has to run first. A slider is a scroll bar with buttons, thumb and
// optional track picture painted over it; when reversed, its window holds the mirrored position
// and its item the plain value.
constexpr uint16_t kDisabledBits = 0xC;
// With this bit in the control's flags a spin's window counts in display units while its item
// holds dots. The spin's update and message functions convert in opposite directions and have to
// stay in step.
constexpr uint32_t kDisplayUnitFlag = 0x80000000u;
constexpr uint16_t kKindScrollBar = 82;

// Both ends belong to the range: Clamp can return either of them.
struct Range {
  int32_t minimum;
  int32_t maximum;
};

// Either source is enough: one of the two state bits, or a window that has been disabled from
// outside. State 0x4 gives 0x4 & 0xC = 4 and so counts as disabled whatever the window says. A
// control without a window is judged by its bits alone.
bool Disabled(const ControlDescriptor* control) {
  return (control->state & kDisabledBits) != 0 || (control->hwnd != nullptr && !IsWindowEnabled(control->hwnd));
}

// The feature's numeric record, or none for a feature of another type.
ImageRef NumericRecord(const ControlDescriptor* control) {
  if (control->node == nullptr) return ImageRef();
  const ImageRef feature(control->node);
  // The type has to match before kOptions is followed, because FeatureRange reads the minimum and
  // maximum at offsets that hold only for a numeric record.
  if (ModelBaseType(feature.U16(ImgFeature::kType)) != kUiNumeric) return ImageRef();
  return feature.Ref(ImgFeature::kOptions);
}

// The caller picks the fallback: 0 to 200 for bars, sliders and track bars, -100 to 100 for spins.
Range FeatureRange(const ControlDescriptor* control, Range fallback) {
  const ImageRef record = NumericRecord(control);
  if (!record) return fallback;
  return {record.I32(ImgNumeric::kMinimum), record.I32(ImgNumeric::kMaximum)};
}

// Asks the window and not the feature, so clamping follows a range that a module's event or the
// display unit has put there. The structure starts zeroed, so a window that does not answer gives
// 0 to 0; cbSize must be filled in or the request fails.
Range ScrollRange(HWND window) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE;
  SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
  return {info.nMin, info.nMax};
}

// The lower limit is applied first and the upper one last. For 10 to 50, a value of 2 becomes 10
// and 55 becomes 50; if the limits were ever crossed, the result would be the maximum.
int32_t Clamp(int32_t value, Range range) { return std::min(std::max(value, range.minimum), range.maximum); }

// A reversed slider shows minimum + maximum - value, which maps the range
// onto itself whatever its minimum.
int32_t Mirror(int32_t value, Range range) { return Clamp(range.minimum + range.maximum - value, range); }

// The tag-3 steps apply only with a thumb picture.
const ExtraScrollSteps* ThumbSteps(const ControlDescriptor* control) {
  const auto* steps = reinterpret_cast<const ExtraScrollSteps*>(CtrlGetExtra(control, kExtraScrollSteps));
  // A missing extra and one without a picture give the same null, so a single test tells callers
  // both whether to draw a picture and whether to use the extra's step sizes.
  return steps != nullptr && steps->thumbBitmap != 0 ? steps : nullptr;
}

// Works in one direction only: it disables a window whose state bits ask for it, but does not
// enable the window again once the bits are cleared.
void DisableWhenNeeded(ControlDescriptor* control) {
  if ((control->state & kDisabledBits) != 0 && IsWindowEnabled(control->hwnd)) EnableWindow(control->hwnd, FALSE);
}

int32_t ScrollCodePosition(WPARAM wParam, int32_t position, int32_t line, int32_t page, bool upRaises) {
  const int sign = upRaises ? -1 : 1;  // spins count up on their "line up" code
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: return position - sign * line;
    case SB_LINERIGHT: return position + sign * line;
    case SB_PAGELEFT: return position - sign * page;
    case SB_PAGERIGHT: return position + sign * page;
    case SB_THUMBPOSITION:
    // The thumb position travels in 16 bits and is signed. A position of -5 arrives as 0xFFFB;
    // without the cast it would read as 65531 and be clamped to the maximum.
    case SB_THUMBTRACK: return static_cast<int16_t>(HIWORD(wParam));
    // The two end codes move a bar or slider by one, whatever its line step, and leave a spin
    // where it is.
    case SB_LEFT: return upRaises ? position : position - 1;
    case SB_RIGHT: return upRaises ? position : position + 1;
    // Codes such as SB_ENDSCROLL end up here, so the unchanged position goes through the caller's
    // store once more.
    default: return position;
  }
}

// The minus sign of a button face, with the plus sign's upright when plus.
void DrawGlyph(HDC hdc, const RECT& face, bool plus, COLORREF colour) {
  const int middle = (face.top + face.bottom) / 2;
  // Right and bottom edges lie outside the rectangle. For a face from 0 to 17, middle is 8 and the
  // bar runs from 7 to 9, two rows thick.
  const RECT bar{face.left + 3, middle - 1, face.right - 4, middle + 1};
  DrawSolidRect(hdc, &bar, colour);
  if (!plus) return;
  const int centre = (face.left + face.right) / 2;
  const RECT upright{centre - 1, face.top + 4, centre + 1, face.bottom - 4};
  DrawSolidRect(hdc, &upright, colour);
}

// ---- The pressed copy of a slider button ----------------------------------

struct PressPopup {
  // The three pointers are borrowed and must stay valid as long as the popup exists, because
  // painting it reads them again.
  SettingsInstance* instance;
  DialogDescriptor* page;
  ControlDescriptor* control;
  // Settled when the button is pressed, so a repaint does not have to ask the modules about the
  // direction again.
  bool plus;
  // The STATIC class's own procedure, null until the swap in ShowPressFeedback has returned it.
  WNDPROC saved;
};

// Draws the frame with the arguments 2, 1, 1 where SliderDrawEx gives its button faces 2, 0, 0.
// The sign is black here and sits 4 pixels inside the client area on each side.
void DrawPressed(const PressPopup& p, HDC hdc, const RECT& client) {
  DrawFramedControl(p.instance, p.page, p.control, nullptr, hdc, &client, 2, 1, 1);
  const RECT inset{client.left + 4, client.top + 4, client.right - 4, client.bottom - 4};
  const int middle = (inset.top + inset.bottom) / 2;
  const RECT bar{inset.left, middle - 1, inset.right, middle + 1};
  DrawSolidRect(hdc, &bar, RGB(0, 0, 0));
  if (!p.plus) return;
  const int centre = (inset.left + inset.right) / 2;
  const RECT upright{centre - 1, inset.top, centre + 1, inset.bottom};
  DrawSolidRect(hdc, &upright, RGB(0, 0, 0));
}

// Finds its record in the window's user data. Before the record is attached, or after it has been
// removed, messages fall through to DefWindowProcW.
LRESULT PressPopupProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* p = reinterpret_cast<PressPopup*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (p == nullptr) return DefWindowProcW(window, msg, wParam, lParam);
  // Copied out first, because WM_NCDESTROY deletes the record and still has to call this procedure
  // afterwards.
  const WNDPROC saved = p->saved;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC hdc = BeginPaint(window, &ps);
      RECT client{};
      GetClientRect(window, &client);
      DrawPressed(*p, hdc, client);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // A nonzero answer says the background is dealt with, so the STATIC class does not erase it
      // before the paint.
      return 1;
    case WM_NCDESTROY:
      // The window owns the record, and this is the last message it gets. User data and procedure
      // are put back before the delete, so nothing can reach the freed record through the window.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
      delete p;
      return CallWindowProcW(saved, window, msg, wParam, lParam);
    default:
      return CallWindowProcW(saved, window, msg, wParam, lParam);
  }
}

// Covers the pressed arrow button with a popup of the same size. With a holder the popup is handed
// to the caller, who must destroy it; without one it is painted and destroyed before the function
// returns.
void ShowPressFeedback(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, HWND* holder,
                       int x) {
  RECT client{};
  GetClientRect(control->hwnd, &client);
  const int a = ScrollArrowWidth();
  // With a client width of 200 and an arrow width of 17, x from 0 to 16 hits the left button and x
  // from 183 on the right one.
  const bool left = x < client.left + a;
  const bool right = x >= client.right - a;
  if (!left && !right) return;  // the track shows nothing
  RECT face = left ? RECT{client.left, client.top, client.left + a, client.bottom}
                   : RECT{client.right - a, client.top, client.right, client.bottom};
  const bool reversed = SliderIsReversed(instance, page, control) != 0;
  // A popup is placed in screen coordinates, so both corners of the face are mapped from the
  // slider's client area to the screen.
  MapWindowPoints(control->hwnd, nullptr, reinterpret_cast<POINT*>(&face), 2);
  HWND owner = page->hwnd;
  HWND popup = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, face.left, face.top, face.right - face.left,
                               face.bottom - face.top, owner, nullptr, ResLoadLibrary(instance), nullptr);
  if (popup == nullptr) return;
  // The plus sign is on the right of a normal slider and on the left of a reversed one, which is
  // just when right and reversed differ.
  auto* p = new PressPopup{instance, page, control, right != reversed, nullptr};
  // The record is attached before the procedure is swapped, and the window is shown only once
  // saved is filled, so the first paint finds a complete record.
  SetWindowLongPtrW(popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
  p->saved = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(popup, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PressPopupProc)));
  // Showing without activation leaves the keyboard focus where it was, and UpdateWindow paints at
  // once instead of waiting for the message queue.
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  UpdateWindow(popup);
  if (holder != nullptr) {
    *holder = popup;
  } else {
    DestroyWindow(popup);
  }
}

// Stores a scroll bar's or slider's new position through the rules.
void StorePosition(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, WPARAM wParam) {
  // Step and clamp work in the window's terms; only the result is mirrored back. On a reversed
  // slider from 10 to 50 standing at 30, SB_LINERIGHT gives 31, and 10 + 50 - 31 stores 29.
  const Range range = ScrollRange(control->hwnd);
  // These steps hold for a control without a thumb picture; with one, both come from the extra.
  int32_t line = 1;
  int32_t pageStep = 10;
  if (const ExtraScrollSteps* steps = ThumbSteps(control)) {
    line = static_cast<int16_t>(steps->smallStep);
    pageStep = static_cast<int16_t>(steps->pageStep);
  }
  const auto position = static_cast<int32_t>(SendMessageW(control->hwnd, SBM_GETPOS, 0, 0));
  int32_t value = Clamp(ScrollCodePosition(wParam, position, line, pageStep, false), range);
  if (SliderIsReversed(instance, page, control)) value = Mirror(value, range);
  // The widening through int64_t keeps the sign, so a stored -5 reads back as -5 when the update
  // functions cut the code to 32 bits. The thumb is not moved here; the update functions send
  // SBM_SETPOS.
  CtrlSetValueAndApply(instance, page, control, static_cast<uint64_t>(static_cast<int64_t>(value)));
  PageRefresh(instance, page, 0);
}

}  // namespace

// The same width serves the two buttons, the thumb and the hit test of a press, so the painted and
// the clickable areas agree.
int ScrollArrowWidth() { return GetSystemMetrics(SM_CXHSCROLL); }

// The event carries the control in data[0] and takes the answer from data[1], which stays 0 unless
// a handler writes to it. The answer is not kept, so every call asks again.
int SliderIsReversed(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (instance == nullptr || control == nullptr) return 0;
  uint64_t data[2] = {reinterpret_cast<uint64_t>(control), 0};
  UcfSendEvent(instance, kUcfEventScrollReversed, data);
  return data[1] != 0 ? 1 : 0;
}

// ---- Scroll bars and sliders --------------------------------------------------

int CtrlKindScrollInit(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (instance == nullptr || control == nullptr || control->item == nullptr || control->hwnd == nullptr) return 0;
  const Range range = FeatureRange(control, {0, 200});
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE;
  info.nMin = range.minimum;
  info.nMax = range.maximum;
  // Only the limits are set here; the position follows with the first update.
  SendMessageW(control->hwnd, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  SendMessageW(control->hwnd, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
  if (control->kind == kKindSlider) {
    // The library is loaded at run time, so when it or its entry point is absent the slider just
    // keeps its visual styles and the init still succeeds.
    if (HMODULE theme = LoadLibraryW(u"UxTheme.DLL"); theme != nullptr) {
      using SetThemeFn = HRESULT (*)(HWND, LPCWSTR, LPCWSTR);
      if (auto set = reinterpret_cast<SetThemeFn>(GetProcAddress(theme, "SetWindowTheme")); set != nullptr) {
        set(control->hwnd, u" ", u" ");
      }
      FreeLibrary(theme);
    }
  }
  return 1;
}

void CtrlKindScrollUpdate(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (instance == nullptr || control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  const auto value = static_cast<int32_t>(ItemGetCode(instance, control->item));
  SendMessageW(control->hwnd, SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
  DisableWhenNeeded(control);
}

// The position must be set before the drawing, since SliderDrawEx reads it back from the window.
// One answer about the direction is used for both the mirroring and the signs, so they cannot
// disagree. In the range 10 to 50 a stored 15 is shown at 45.
void CtrlKindSliderUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  if (instance == nullptr || control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  auto value = static_cast<int32_t>(ItemGetCode(instance, control->item));
  const bool reversed = SliderIsReversed(instance, page, control) != 0;
  if (reversed) value = Mirror(value, ScrollRange(control->hwnd));
  SendMessageW(control->hwnd, SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
  DisableWhenNeeded(control);
  SliderDrawEx(instance, page, control, reversed ? 1 : 0);
}

void SliderDraw(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  SliderDrawEx(instance, page, control, 0);
}
void SliderDrawReversed(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  SliderDrawEx(instance, page, control, 1);
}

// The mode changes only the signs on the buttons. The thumb is not mirrored here, because the
// window's position already is.
void SliderDrawEx(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, int mode) {
  if (instance == nullptr || control == nullptr || control->hwnd == nullptr) return;
  const Range range = ScrollRange(control->hwnd);
  // Counted in 64 bits so that a very wide range cannot overflow. A range with a single value has
  // span 0, which would be a division by zero below, so nothing is drawn for it.
  const int64_t span = static_cast<int64_t>(range.maximum) - range.minimum;
  if (span <= 0) return;
  const int64_t pos = SendMessageW(control->hwnd, SBM_GETPOS, 0, 0) - range.minimum;
  const int a = ScrollArrowWidth();
  RECT client{};
  GetClientRect(control->hwnd, &client);
  const int l = client.left + a;
  const int r = client.right - a;
  // The thumb is as wide as a button, so its left edge travels r - l - a pixels. For a width of
  // 200, a button width of 17 and position 50 in 0 to 200, that is 17 + 149 * 50 / 200 = 54; at
  // the maximum it is r - a.
  const int t = l + static_cast<int>(static_cast<int64_t>(r - l - a) * pos / span);

  HDC hdc = CtrlGetDrawDc(instance, control->hwnd);
  if (hdc == nullptr) return;
  const ExtraScrollSteps* steps = ThumbSteps(control);
  // The picture needs a device without a palette and a track of positive width; otherwise the
  // track keeps what the scroll bar itself painted.
  if (steps != nullptr && (GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE) == 0 && r > l) {
    // The track picture is composed off-screen and copied over the track.
    HDC memory = CreateCompatibleDC(hdc);
    // Made compatible with hdc and not with memory: a new memory DC holds a monochrome bitmap, and
    // the picture would lose its colours.
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, r - l, client.bottom - client.top);
    if (memory != nullptr && bitmap != nullptr) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      const RECT local{0, 0, r - l, client.bottom - client.top};
      PreviewDrawPicture(instance, page, control, memory, &local, 0, 0, steps->thumbBitmap, 2, 0);
      BitBlt(hdc, l, client.top, r - l, client.bottom - client.top, memory, 0, 0, SRCCOPY);
      // The bitmap has to leave the DC before it can be deleted.
      SelectObject(memory, old);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
  }
  const RECT leftFace{client.left, client.top, l, client.bottom};
  DrawFramedControl(instance, page, control, nullptr, hdc, &leftFace, 2, 0, 0);
  DrawGlyph(hdc, leftFace, mode == 1, GetSysColor(COLOR_MENUTEXT));
  const RECT rightFace{r, client.top, client.right, client.bottom};
  DrawFramedControl(instance, page, control, nullptr, hdc, &rightFace, 2, 0, 0);
  DrawGlyph(hdc, rightFace, mode == 0, GetSysColor(COLOR_MENUTEXT));
  const bool focused = GetFocus() == control->hwnd;
  // Drawn after the track picture, which would otherwise cover it. The focus shows on the thumb
  // alone.
  const RECT thumb{t, client.top, t + a, client.bottom};
  DrawFramedControl(instance, page, control, nullptr, hdc, &thumb, 2, focused ? 1 : 0, focused ? 1 : 0);
  CtrlReleaseDrawDc(instance, control->hwnd, hdc);
}

// Answers 1 for a message it has handled. A button press answers 0 even when a popup was shown;
// the popup comes back through wParam.
LRESULT CtrlKindScrollMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                              UINT msg, WPARAM wParam, LPARAM lParam) {
  if (instance == nullptr || page == nullptr || control == nullptr || control->item == nullptr ||
      control->hwnd == nullptr) {
    return 0;
  }
  switch (msg) {
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) != control->hwnd || Disabled(control)) return 0;
      StorePosition(instance, page, control, wParam);
      return 1;
    case WM_CTLCOLORSCROLLBAR:
      if (reinterpret_cast<HWND>(lParam) != control->hwnd || control->kind != kKindSlider) return 0;
      // Without a picture SliderDrawEx leaves the track unpainted, so the null brush, which paints
      // nothing, is answered only when there is one.
      if (ThumbSteps(control) == nullptr) return 0;
      SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
      return 1;
    case WM_LBUTTONDOWN:
      if (control->kind != kKindSlider || Disabled(control)) return 0;
      ShowPressFeedback(instance, page, control, reinterpret_cast<HWND*>(wParam),
                        static_cast<int16_t>(LOWORD(lParam)));
      return 0;
    default:
      return 0;
  }
}

// ---- Track bars ---------------------------------------------------------------

int CtrlKindTrackbarInit(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (instance == nullptr || control == nullptr || control->item == nullptr || control->hwnd == nullptr) return 0;
  const Range range = FeatureRange(control, {0, 200});
  // TBM_SETRANGE takes both limits in one LPARAM, 16 bits for each: 10 to 50 travels as
  // 0x0032000A.
  const auto low = static_cast<WORD>(range.minimum & 0xFFFF);
  const auto high = static_cast<WORD>(range.maximum & 0xFFFF);
  SendMessageW(control->hwnd, TBM_SETRANGE, 0, MAKELPARAM(low, high));
  // Sent after the range, because a track bar confines its position to the range it has at that
  // moment.
  SendMessageW(control->hwnd, TBM_SETPOS, TRUE, static_cast<LPARAM>(ItemGetCode(instance, control->item)));
  return 1;
}

void CtrlKindTrackbarUpdate(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (instance == nullptr || control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  SendMessageW(control->hwnd, TBM_SETPOS, TRUE, static_cast<LPARAM>(ItemGetCode(instance, control->item)));
}

// The scroll code is not looked at: a track bar moves its own thumb before it notifies the parent,
// so the new position can simply be read. A scroll bar leaves that step to its parent, hence
// ScrollCodePosition for the other kinds.
LRESULT CtrlKindTrackbarMessage(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control, UINT msg,
                                WPARAM, LPARAM lParam) {
  if (instance == nullptr || control == nullptr || control->item == nullptr || control->hwnd == nullptr) return 0;
  if (msg != WM_HSCROLL || reinterpret_cast<HWND>(lParam) != control->hwnd || Disabled(control)) return 0;
  const auto position = static_cast<int32_t>(SendMessageW(control->hwnd, TBM_GETPOS, 0, 0));
  ItemWriteCode(instance, control->item, static_cast<uint64_t>(static_cast<int64_t>(position)));
  return 1;
}

// ---- Spins ------------------------------------------------------------------------

int CtrlKindSpinInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  if (instance == nullptr || control == nullptr || control->item == nullptr || control->hwnd == nullptr) return 0;
  // The range is settled in three steps, the later ones winning: the feature's limits, the limits
  // in display units, and a module's answer to the event.
  Range range = FeatureRange(control, {-100, 100});
  if ((control->flags & kDisplayUnitFlag) != 0) {
    int32_t low = range.minimum;
    int32_t high = range.maximum;
    if (ItemControlRangeLimits(instance, control, &low, &high) != 0) range = {low, high};
  }
  uint64_t data[4] = {reinterpret_cast<uint64_t>(control), static_cast<uint64_t>(static_cast<int64_t>(range.maximum)),
                      static_cast<uint64_t>(static_cast<int64_t>(range.minimum)), 0};
  UcfSendEvent(instance, kUcfEventScrollRange, data);
  // An answer counts only with data[3] set to 1. The maximum comes before the minimum in the
  // event, so 70 and -5 in data[1] and data[2] give the range -5 to 70.
  if (data[3] == 1) range = {static_cast<int32_t>(data[2]), static_cast<int32_t>(data[1])};
  SendMessageW(control->hwnd, SBM_SETRANGE, static_cast<WPARAM>(range.minimum), static_cast<LPARAM>(range.maximum));
  CtrlUpdate(instance, page, control);
  // Success also answers 0 here, unlike the other inits, which answer 1.
  return 0;
}

void CtrlKindSpinUpdate(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (instance == nullptr || control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  auto value = static_cast<int32_t>(ItemGetCode(instance, control->item));
  if ((control->flags & kDisplayUnitFlag) != 0) {
    int32_t low = 0;
    int32_t high = 0;
    if (ItemControlRangeLimits(instance, control, &low, &high) != 0) {
      const Range now = ScrollRange(control->hwnd);
      // Compared on each update of such a spin, so a change of display unit reaches the window
      // before the converted position is set.
      if (now.minimum != low || now.maximum != high) {
        SendMessageW(control->hwnd, SBM_SETRANGE, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
      }
    }
    value = ItemDotsToUnits(instance, 0, value);
  }
  SendMessageW(control->hwnd, SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
  DisableWhenNeeded(control);
}

LRESULT CtrlKindSpinMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                            WPARAM wParam, LPARAM lParam) {
  if (instance == nullptr || page == nullptr || control == nullptr || control->item == nullptr ||
      control->hwnd == nullptr) {
    return 0;
  }
  if (msg != WM_VSCROLL || reinterpret_cast<HWND>(lParam) != control->hwnd || Disabled(control)) return 0;
  const ExtraScrollSteps* steps = ThumbSteps(control);
  // Without the extra a page step is 0, so paging leaves the spin where it is.
  const int32_t pageStep = steps != nullptr ? static_cast<int16_t>(steps->pageStep) : 0;
  const auto position = static_cast<int32_t>(SendMessageW(control->hwnd, SBM_GETPOS, 0, 0));
  int32_t value = Clamp(ScrollCodePosition(wParam, position, 1, pageStep, true), ScrollRange(control->hwnd));
  if ((control->flags & kDisplayUnitFlag) != 0) {
    // The value is clamped in the window's units first. A module may then replace it in data[1],
    // and what it leaves there is converted without a second clamp.
    uint64_t data[2] = {reinterpret_cast<uint64_t>(control), static_cast<uint64_t>(static_cast<int64_t>(value))};
    UcfSendEvent(instance, kUcfEventScrollPosition, data);
    value = ItemUnitsToDots(instance, 0, static_cast<int32_t>(data[1]));
  }
  ItemWriteCode(instance, control->item, static_cast<uint64_t>(static_cast<int64_t>(value)));
  if (control->linkedControlId != 0) {
    const ControlDescriptor* buddy = DialogFindControlById(instance, page, control->linkedControlId);
    // Posted and not sent, so the linked control repaints after this handler has returned, with
    // the new code already in the item.
    if (buddy != nullptr && buddy->hwnd != nullptr) PostMessageW(buddy->hwnd, WM_PAINT, 0, 0);
  }
  if (page->hwnd != nullptr) {
    // Tells the property sheet that the page has unsaved changes, which enables its Apply button.
    SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
  }
  return 1;
}
