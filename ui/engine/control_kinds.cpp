// The control-kind table and the dispatch through which pages reach the
// kinds. Every entry offers the event to the feature modules first: a module
// answering 1 takes it over and the kind does not run.
#include "ui/engine/control_kinds.h"

#include <cstring>

#include "platform/commctrl.h"
#include "platform/shell.h"
#include "platform/user_controls.h"
#include "settings/devmode/feature_modules.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/picture_draw.h"
#include "ui/engine/control_proc.h"
#include "ui/engine/control_state.h"
#include "ui/engine/kind_buttons.h"
#include "ui/engine/kind_edits.h"
#include "ui/engine/kind_lists.h"
#include "ui/engine/kind_pictures.h"
#include "ui/engine/kind_preset_list.h"
#include "ui/engine/kind_scroll.h"
#include "ui/engine/page_externals.h"
#include "ui/engine/page_init.h"

namespace {

// The kinds' own handlers come with the kinds; until then a row names only
// its window procedure.
constexpr WNDPROC kSub = CtrlSubclassProc;
constexpr WNDPROC kBtn = CtrlButtonProc;

// The columns after the kind and a click handler are init, update, command, message and window
// procedure. A null handler makes the dispatchers below answer 0 or do nothing for that event.
// Rows are found by a search on the first column, so their order is free as long as no kind
// appears twice.
const ControlKind kKinds[kControlKindCount] = {
    {1, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {2, CtrlPictureNextOption, nullptr, CtrlKindPictureInvalidate, nullptr, nullptr, kSub},
    {3, CtrlPictureNextOption, nullptr, CtrlKindIconUpdate, nullptr, nullptr, kSub},
    {4, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {5, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {6, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {21, nullptr, CtrlKindButtonInit, CtrlKindTextUpdate, CtrlKindButtonCommand, CtrlKindButtonMessage, kBtn},
    {24, nullptr, CtrlKindCaptionInit, CtrlKindTextUpdate, CtrlKindButtonCommand, CtrlKindButtonMessage, kBtn},
    {22, CtrlKindCheckLabelClick, nullptr, CtrlKindCheckUpdate, CtrlKindCheckCommand, nullptr, kSub},
    {41, CtrlKindRadioLabelClick, nullptr, CtrlKindRadioUpdate, CtrlKindRadioCommand, nullptr, kSub},
    {42, nullptr, CtrlKindListInit, CtrlKindListSelectValue, CtrlKindListCommand, nullptr, kSub},
    {43, nullptr, CtrlKindComboInit, CtrlKindComboSelectValue, CtrlKindComboCommand, nullptr, kSub},
    {44, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {45, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {46, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {47, nullptr, CtrlKindPictureListInit, nullptr, CtrlKindListCommand, CtrlKindPictureListMessage, kSub},
    {48, nullptr, CtrlKindComboInit, CtrlKindChoiceUpdate, CtrlKindComboCommand, CtrlKindComboMessage, kSub},
    {49, nullptr, CtrlKindPictureListInit, nullptr, CtrlKindListCommand, CtrlKindCheckListMessage, kSub},
    {50, nullptr, CtrlKindPresetListInit, nullptr, CtrlKindPresetListCommand, CtrlKindPresetListMessage, kSub},
    {61, nullptr, CtrlKindEditInit, CtrlKindEditUpdate, CtrlKindEditCommand, nullptr, kSub},
    {62, nullptr, CtrlKindEditInit, CtrlKindEditUpdate, CtrlKindEditCommand, nullptr, kSub},
    {63, nullptr, CtrlKindNumEditInit, CtrlKindNumEditUpdate, CtrlKindNumEditCommand, CtrlKindNumEditMessage, kSub},
    {23, nullptr, CtrlKindSpinInit, CtrlKindSpinUpdate, nullptr, CtrlKindSpinMessage, kSub},
    {64, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {65, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {81, nullptr, CtrlKindSpinInit, CtrlKindSpinUpdate, nullptr, CtrlKindSpinMessage, kSub},
    {82, nullptr, CtrlKindScrollInit, CtrlKindScrollUpdate, nullptr, CtrlKindScrollMessage, kSub},
    {83, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {84, nullptr, CtrlKindScrollInit, CtrlKindSliderUpdate, nullptr, CtrlKindScrollMessage, kSub},
    {85, nullptr, CtrlKindTrackbarInit, CtrlKindTrackbarUpdate, nullptr, CtrlKindTrackbarMessage, kSub},
    {101, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {102, nullptr, nullptr, CtrlKindTextUpdate, nullptr, nullptr, kSub},
    {104, nullptr, CtrlKindTabInit, nullptr, nullptr, CtrlKindTabMessage, kSub},
    {105, nullptr, CtrlKindTreeInit, nullptr, nullptr, CtrlKindTreeMessage, kSub},
};

// Item sizes of owner-drawn lists; the first row of an id wins.
const ListCell kCells[] = {
    {2001, 108, 107}, {2139, 108, 107}, {2085, 77, 78}, {2466, 77, 78}, {2087, 91, 51}, {2467, 91, 51},
    {2134, 42, 42},   {2457, 42, 42},   {2164, 16, 16}, {2385, 16, 16}, {2384, 16, 16}, {2364, 16, 16},
    {2572, 16, 16},   {2574, 16, 16},   {2303, 16, 16}, {2100, 16, 16}, {2476, 16, 16}, {2102, 16, 16},
    {2477, 16, 16},   {2817, 16, 16},   {2713, 16, 16}, {2813, 16, 16}, {2752, 16, 16}, {2781, 16, 16},
    {2771, 16, 16},   {2791, 16, 16},   {2800, 16, 16}, {1121, 0, 0},   {1137, 0, 0},   {2009, 16, 14},
    {2007, 16, 14},   {2011, 16, 14},   {2017, 16, 14}, {2023, 16, 14}, {2032, 16, 14}, {2013, 16, 14},
    {2036, 16, 14},   {2041, 16, 14},   {2044, 16, 14}, {2053, 16, 14}, {2070, 16, 14}, {2064, 16, 14},
    {2066, 16, 14},   {2078, 16, 14},   {2083, 16, 14}, {2089, 16, 14}, {3112, 16, 14}, {3138, 16, 14},
    {3132, 16, 14},   {3134, 16, 14},   {3148, 16, 14}, {3223, 16, 14}, {3227, 16, 14}, {3225, 16, 14},
    {2109, 16, 14},   {2117, 16, 14},   {3027, 16, 14}, {2135, 16, 14}, {2152, 16, 14}, {2617, 16, 14},
    {2168, 16, 14},   {2170, 16, 14},   {2217, 16, 14}, {2632, 16, 14}, {2256, 16, 14}, {2260, 16, 14},
    {2709, 16, 14},   {2251, 16, 14},   {2253, 16, 14}, {2258, 16, 14}, {2278, 16, 14}, {2885, 16, 14},
    {2305, 16, 14},   {2314, 16, 14},   {2316, 16, 14}, {2318, 16, 14}, {2320, 16, 14}, {2334, 16, 14},
    {2647, 16, 14},   {2653, 16, 14},   {2655, 16, 14}, {2658, 16, 14}, {2660, 16, 14}, {2663, 16, 14},
    {2665, 16, 14},   {3184, 16, 14},   {2349, 16, 14}, {2484, 16, 14}, {2485, 16, 14}, {2697, 16, 14},
    {2095, 16, 14},   {2895, 16, 14},   {2846, 16, 14}, {2855, 16, 14}, {3100, 16, 14}, {3105, 16, 14},
    {2921, 16, 14},   {2912, 16, 14},   {2914, 16, 14}, {2491, 16, 14}, {2443, 16, 14}, {2863, 16, 14},
    {2440, 16, 14},   {2861, 16, 14},   {2865, 16, 14}, {2867, 16, 14}, {3029, 16, 14}, {2937, 16, 14},
    {2941, 16, 14},   {2948, 16, 14},   {2950, 16, 14}, {2958, 16, 14}, {0, 0, 0},
};

HWND PageWindow(const DialogDescriptor* page) { return page != nullptr ? page->hwnd : nullptr; }

// Posted, not sent, so the page handles it only after the current message has been finished.
// Without a page window nothing is posted.
void PostPaint(const DialogDescriptor* page) {
  if (PageWindow(page) != nullptr) PostMessageW(page->hwnd, WM_PAINT, 0, 0);
}

// The icon that got the focus last and the procedure all icons replaced
// belong to the thread: two sheets may run on two threads of one process.
thread_local HWND tFocusIcon = nullptr;
thread_local WNDPROC tIconSavedProc = nullptr;

}  // namespace

const ControlKind* ControlKindTable() { return kKinds; }

// Null for a kind without a row; the dispatchers treat that as an event nobody handled.
const ControlKind* CtrlFindKind(uint16_t kind) {
  for (const ControlKind& row : kKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

const ListCell* ListCellTable() { return kCells; }

// The row with id 0 ends the search, so id 0 itself gives null. Ids 1121 and 1137 do have rows,
// with size 0 by 0, and callers must tell those from a null result.
const ListCell* CtrlFindCellSize(uint16_t controlId) {
  for (const ListCell* row = kCells; row->controlId != 0; ++row) {
    if (row->controlId == controlId) return row;
  }
  return nullptr;
}

// When a module answers 1, the window also keeps its own procedure, because the subclassing below
// is skipped along with the kind's init.
int CtrlInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  if (control == nullptr) return 0;
  if (UcfSendControlMessage(instance, page, control, WM_INITDIALOG, 0, 0) == 1) return 0;
  const ControlKind* kind = CtrlFindKind(control->kind);
  if (kind == nullptr) return 0;
  // The check on savedWndProc makes a repeated init harmless to the chain: a second replacement
  // would save the kind's own procedure as the previous one, and passing messages on would then
  // lead back to itself.
  if (kind->WndProc != nullptr && control->savedWndProc == nullptr && control->hwnd != nullptr) {
    control->savedWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kind->WndProc)));
    // The descriptor travels with the window; InfoIconProc, for one, reads it back from this slot.
    SetWindowLongPtrW(control->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  }
  // Runs after the replacement, so messages the init sends to the control already go through the
  // new procedure.
  return kind->OnInit != nullptr ? kind->OnInit(instance, page, control) : 0;
}

// WM_PAINT serves here only as the event code for the modules; no paint is in progress because of
// it. Any answer other than 1 lets the kind's update run.
void CtrlUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  if (control == nullptr) return;
  if (UcfSendControlMessage(instance, page, control, WM_PAINT, 0, 0) == 1) return;
  const ControlKind* kind = CtrlFindKind(control->kind);
  if (kind != nullptr && kind->OnUpdate != nullptr) kind->OnUpdate(instance, page, control);
}

// Goes straight to the kind without asking the modules and without comparing the id in wParam.
// CtrlSelectComboByData relies on both.
int CtrlDispatchCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, WPARAM wParam,
                        LPARAM lParam) {
  if (control == nullptr) return 0;
  const ControlKind* kind = CtrlFindKind(control->kind);
  if (kind == nullptr || kind->OnCommand == nullptr) return 0;
  return kind->OnCommand(instance, page, control, wParam, lParam);
}

int CtrlHandleCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, WPARAM wParam,
                      LPARAM lParam) {
  if (control == nullptr) return 0;
  int handled = UcfSendControlMessage(instance, page, control, WM_COMMAND, wParam, lParam);
  // The modules see every command passed in, even one from another control, but the kind sees only
  // those carrying its control's own id. Here any non-zero answer from a module keeps the kind
  // out, not just 1.
  if (handled == 0 && LOWORD(wParam) == control->controlId) {
    handled = CtrlDispatchCommand(instance, page, control, wParam, lParam);
  }
  if (handled != 0) PostPaint(page);
  return handled;
}

LRESULT CtrlDispatchMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                            WPARAM wParam, LPARAM lParam) {
  if (control == nullptr) return 0;
  const ControlKind* kind = CtrlFindKind(control->kind);
  if (kind == nullptr || kind->OnMessage == nullptr) return 0;
  // A button press on a slider is left unhandled here, although the kind has a message handler.
  if (msg == WM_LBUTTONDOWN && control->kind == kKindSlider) return 0;
  return kind->OnMessage(instance, page, control, msg, wParam, lParam);
}

// The two early exits come before the modules are asked, so a right click on control 2001, or any
// message to a control whose two low state bits are 1, reaches neither module nor kind.
LRESULT CtrlHandleMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                          WPARAM wParam, LPARAM lParam) {
  if (control == nullptr) return 0;
  if (msg == WM_RBUTTONDOWN && control->controlId == 2001) return 0;
  if ((control->state & 0x3) == 1) return 0;
  LRESULT result = UcfSendControlMessage(instance, page, control, msg, wParam, lParam);
  if (result == 0) result = CtrlDispatchMessage(instance, page, control, msg, wParam, lParam);
  // A handled message repaints the page, except for these three. They arrive as part of drawing,
  // so a new paint posted for each could keep the page repainting, and for the colour messages the
  // result is a brush, not a sign of a change.
  if (result != 0 && msg != WM_DRAWITEM && msg != WM_CTLCOLORLISTBOX && msg != WM_CTLCOLORSCROLLBAR) PostPaint(page);
  return result;
}

// For a WM_COMMAND from a control the high word holds the notification: 0x10000 gives 1, which is
// CBN_SELCHANGE for a combo box.
int CtrlNotifyCode(WPARAM wParam, LPARAM) { return HIWORD(wParam); }

int CtrlIsMessageSource(void*, WPARAM, LPARAM lParam, HWND window) {
  return reinterpret_cast<HWND>(lParam) == window ? 1 : 0;
}

// The tag must match before the data is handed out, so a caller never reads a record of another
// layout. The pointer is to the control's own data, not to a copy.
const ControlExtraData* CtrlGetExtra(const ControlDescriptor* control, uint16_t tag) {
  if (control == nullptr || control->extra == nullptr || control->extra->tag != tag) return nullptr;
  return control->extra;
}

void CtrlSelectComboByData(SettingsInstance* instance, DialogDescriptor* page, uint16_t controlId, LPARAM value) {
  ControlDescriptor* control = DialogFindControlById(instance, page, controlId);
  if (control == nullptr || control->hwnd == nullptr) return;
  const LRESULT count = SendMessageW(control->hwnd, CB_GETCOUNT, 0, 0);
  // The first entry with the value wins. If none has it, the selection stays as it was and no
  // command runs.
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) != value) continue;
    SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    // CB_SETCURSEL does not notify the parent, so the selection change is reported by hand: the
    // high word of 0x10000 is CBN_SELCHANGE. The low word is 0 and not the control's id, so
    // CtrlHandleCommand would not pass this on to the kind.
    CtrlDispatchCommand(instance, page, control, 0x10000, 0);
    return;
  }
}

void DlgClearRuleGuard(SettingsInstance* instance, UINT msg, WPARAM wParam, LPARAM lParam, int force) {
  if (instance == nullptr || instance->state == nullptr) return;
  bool clear = force != 0;
  if (msg == WM_COMMAND) {
    // These are the standard ids IDOK, IDCANCEL, IDYES, IDNO and IDCLOSE, the buttons that end a
    // dialog. In a property sheet the end comes as PSN_APPLY or PSN_RESET instead, handled in the
    // next branch.
    const WORD id = LOWORD(wParam);
    clear = clear || id == 1 || id == 2 || id == 6 || id == 7 || id == 8;
  } else if (msg == WM_NOTIFY && lParam != 0) {
    const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    clear = clear || code == PSN_APPLY || code == PSN_RESET;
  }
  if (!clear) return;
  instance->state->ruleDialogGuard = 0;
  instance->state->ruleDialogFeature = nullptr;
}

// Nothing happens unless the page window leads to an instance, a page and a control, and both low
// state bits of that control are clear.
void ShowControlHelp(HWND pageWindow, HWND controlWindow, UINT msg) {
  auto* instance = reinterpret_cast<SettingsInstance*>(GetWindowLongPtrW(pageWindow, DWLP_USER));
  if (instance == nullptr) return;
  DialogDescriptor* page = PageFindByWindow(instance, pageWindow);
  if (page == nullptr) return;
  ControlDescriptor* control = CtrlFindByWindow(instance, page, controlWindow);
  if (control == nullptr || (control->state & 0x3) != 0) return;
  // WinHelp reads pairs of control id and help id up to a zero pair, so the two trailing zeros are
  // needed.
  DWORD pairs[4] = {control->controlId, control->helpId, 0, 0};
  const WCHAR* helpFile = PathGetHelpFile(instance);
  if (msg == WM_HELP) {
    WinHelpW(controlWindow, helpFile, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(pairs));
    return;
  }
  // For the context menu request a group box hands over the page window instead of its own.
  HWND owner = control->kind == kKindGroupBox ? pageWindow : controlWindow;
  WinHelpW(owner, helpFile, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pairs));
}

void InfoIconSubclass(HWND icon) {
  const auto previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(icon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InfoIconProc)));
  // Only the first foreign procedure is kept, one for all icons of the thread, so these icons must
  // share the same original procedure. Subclassing an icon twice returns InfoIconProc itself;
  // saving that would make passOn call back into this code without end.
  if (tIconSavedProc == nullptr && previous != InfoIconProc) tIconSavedProc = previous;
}

// Cases that break end in passOn, so the original procedure still sees the message; those that
// return have dealt with it themselves. The instance comes from the parent window and the
// descriptor from the icon, and either may be null, so each case checks what it uses.
LRESULT InfoIconProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto passOn = [&]() {
    return tIconSavedProc != nullptr ? CallWindowProcW(tIconSavedProc, window, msg, wParam, lParam)
                                     : DefWindowProcW(window, msg, wParam, lParam);
  };
  HWND parent = GetParent(window);
  auto* instance = reinterpret_cast<SettingsInstance*>(GetWindowLongPtrW(parent, DWLP_USER));
  auto* control = reinterpret_cast<ControlDescriptor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  InstanceState* st = instance != nullptr ? instance->state : nullptr;
  switch (msg) {
    // Answering 0 without passing it on leaves the icon without a drawn border.
    case WM_NCPAINT:
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      if (msg == WM_SETFOCUS) tFocusIcon = window;
      RECT r{};
      GetWindowRect(window, &r);
      // GetWindowRect gives screen coordinates, while InvalidateRect wants the parent's. The count
      // of 2 maps both corners of the rectangle, which are laid out like two points.
      MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
      InvalidateRect(parent, &r, TRUE);
      break;
    }
    case WM_PAINT: {
      DialogDescriptor* page = instance != nullptr ? DialogFindById(instance, instance->currentDialogId) : nullptr;
      // This has to leave before BeginPaint: the original procedure then does the painting and
      // finds the update region still in place.
      if (page == nullptr || control == nullptr || st == nullptr) break;
      PAINTSTRUCT ps{};
      HDC hdc = BeginPaint(window, &ps);
      RECT client{};
      GetClientRect(window, &client);
      // While the picture is drawn, paintDc holds this paint's context, which is what
      // CtrlGetDrawDc hands out. The earlier value is put back so that an enclosing paint goes on
      // with its own.
      HDC outer = st->paintDc;
      st->paintDc = hdc;
      PreviewDrawPlacedPicture(instance, page, control, window, nullptr, 7006, 1, 0);
      st->paintDc = outer;
      // Only the first paint after the icon gets the focus draws the frame, because the mark is
      // cleared here. DrawFocusRect inverts pixels, so drawing it a second time in the same place
      // would remove it.
      if (tFocusIcon == window && GetFocus() == window) {
        DrawFocusRect(hdc, &client);
        tFocusIcon = nullptr;
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_NCHITTEST: {
      if (st == nullptr) break;
      RECT r{};
      GetWindowRect(window, &r);
      const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (!PtInRect(&r, pt)) break;
      // SetCursor returns the cursor it replaces, which shows whether the pointer has just
      // arrived. Only then is the old cursor saved and the mouse captured; the capture is what
      // lets WM_MOUSEMOVE notice the pointer leaving.
      HCURSOR current = SetCursor(st->handCursor);
      if (current != st->handCursor) {
        st->savedCursor = current;
        SetCapture(window);
      }
      // A plain static control answers HTTRANSPARENT, and mouse messages then go to the window
      // beneath. HTCLIENT brings them to the icon.
      return HTCLIENT;
    }
    case WM_MOUSEMOVE: {
      RECT client{};
      GetClientRect(window, &client);
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // With the mouse captured, positions outside the icon arrive too, and they can be negative,
      // hence the signed macros. In a client area of 32 by 32, 0 to 31 count as inside and 32 ends
      // the capture and restores the cursor.
      if (x < 0 || y < 0 || x >= client.right || y >= client.bottom) {
        ReleaseCapture();
        if (st != nullptr && st->savedCursor != nullptr) {
          SetCursor(st->savedCursor);
          st->savedCursor = nullptr;
        }
        break;
      }
      return 1;
    }
    case WM_LBUTTONDOWN:
      // Setting a null cursor is a way to read the current one. Both branches then set a cursor
      // again, so it does not stay hidden: the press cursor if the hand was showing, else the
      // hand.
      if (st != nullptr && SetCursor(nullptr) == st->handCursor) {
        SetCursor(st->pressCursor);
      } else if (st != nullptr) {
        SetCursor(st->handCursor);
      }
      break;
    // Releasing the space bar acts like releasing the mouse button, so the icon also works from
    // the keyboard.
    case WM_KEYUP:
      if (wParam != VK_SPACE) break;
      [[fallthrough]];
    case WM_LBUTTONUP: {
      if (st == nullptr || control == nullptr) break;
      HCURSOR current = SetCursor(st->handCursor);
      // Only a press cursor turns back into the hand; any other cursor is restored. The message
      // box appears in both cases.
      if (current != st->pressCursor) SetCursor(current);
      const bool locked = UcfIsFeatureEnabled(instance, 2, 0) != 0 &&
                          ((control->marks & 1) != 0 || CtrlIsLocked(instance, control) != 0);
      // Although its name says otherwise, lockKind is used as a string id here. A control marked
      // or locked while feature 2, 0 is on shows that string; in all other cases refusalStringId
      // names the text.
      const uint16_t id = locked ? control->lockKind : control->refusalStringId;
      ResLoadString(instance, id, st->textBuffer, kInstTextChars, 0);
      MessageBoxW(control->hwnd, st->textBuffer, IniGetPrinterSection(instance), MB_ICONINFORMATION);
      return 0;
    }
    default:
      break;
  }
  return passOn();
}
