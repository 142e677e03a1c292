// The window procedure every page control is subclassed with. It finds the
// control (the window's user data), the page (the parent) and the instance
// (the page's DWLP_USER), offers each message to the page hook and the
// feature modules first, and passes on to the control's saved procedure
// whatever it does not take over.
#include "ui/engine/control_proc.h"
#include "ui/engine/control_wndproc.h"

#include <algorithm>
#include <cstring>

#include "platform/commctrl.h"
#include "platform/display.h"
#include "platform/text.h"
#include "platform/user_controls.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/free_size_module.h"
#include "settings/model/compile_context.h"
#include "settings/model/condition_eval.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/kind_pictures.h"
#include "ui/engine/kind_scroll.h"
#include "ui/engine/picture_draw.h"
#include "ui/services/static_tables.h"
#include "ui/engine/control_state.h"
#include "ui/engine/kind_edits.h"
#include "ui/engine/page_externals.h"
#include "ui/engine/page_messages.h"
#include "ui/engine/page_proc.h"

namespace {

constexpr uint16_t kKindPicture = 2;
constexpr uint16_t kKindIcon = 3;
constexpr uint16_t kKindPushButton = 21;
constexpr uint16_t kKindTextEdit = 61;
constexpr uint16_t kPrinterPictureId = 2067;
constexpr uint16_t kPaperSourceList = 2007;
constexpr uint16_t kOutputTrayList = 2066;
constexpr uint16_t kPictureListNeverHot = 2164;
constexpr uint16_t kBackgroundPictureId = 2039;
// A numeric edit with this flag leaves the up and down keys to its saved procedure.
constexpr uint32_t kFlagNoArrowStep = 0x200000;
// With this flag an arrow key moves the value by ItemUnitsToDots(instance, 0, 1) instead of by 1,
// and the free-size module may replace the range.
constexpr uint32_t kFlagDisplayUnits = 0x80000000u;
constexpr UINT_PTR kRepeatTimer = 2;
constexpr UINT kRepeatPeriodMs = 100;
// Counted in timer ticks: three ticks of 100 ms pass without a step, so the first repeated step
// comes with the fourth tick, about 400 ms after the press.
constexpr int kRepeatDelayTicks = 3;
constexpr int kTextChars = 1025;
// Two bytes for each of the kTextChars characters, 2 x 1025.
constexpr int kAnsiScratchBytes = 2050;

// What CtrlSubclassProc found for one message. Handle and its helpers rely on all three pointers
// being set, and on instance->state as well.
struct Context {
  SettingsInstance* instance = nullptr;
  DialogDescriptor* page = nullptr;
  ControlDescriptor* control = nullptr;
};

int HiddenState(const ControlDescriptor* c) { return c->state & 0x3; }
// Bits 2-3 of the state: 0x8 gives 2, 0x5 gives 1. Zero means enabled, and the hidden value sits
// in bits 0-1 beside it.
int DisabledState(const ControlDescriptor* c) { return (c->state >> 2) & 0x3; }
bool Usable(const ControlDescriptor* c) { return HiddenState(c) == 0 && DisabledState(c) == 0; }

// Hands the message to the procedure the control had before it was subclassed, or to the system
// default when none was saved. CallWindowProcW is needed because a saved value may be a handle
// rather than a plain function address.
LRESULT Saved(const ControlDescriptor* control, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (control->savedWndProc == nullptr) return DefWindowProcW(window, msg, wParam, lParam);
  return CallWindowProcW(control->savedWndProc, window, msg, wParam, lParam);
}

void PostPaint(HWND window) {
  // A null window has to be skipped, because PostMessageW would then queue the message for the
  // thread. Posting lets the caller finish its changes before the painting starts.
  if (window != nullptr) PostMessageW(window, WM_PAINT, 0, 0);
}

// Right and bottom edges count as inside, unlike with PtInRect.
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// The ANSI bytes of text (terminator not counted); -1 without scratch room.
int AnsiLength(const WCHAR* text, int chars) {
  // Answered before the allocation, because WideCharToMultiByte treats a length of 0 as an error.
  if (chars <= 0) return 0;
  char* scratch = static_cast<char*>(MemAllocZeroed(kAnsiScratchBytes));
  if (scratch == nullptr) return -1;
  // The character count is passed explicitly, so the terminator is neither converted nor counted.
  const int n = WideCharToMultiByte(CP_ACP, 0, text, chars, scratch, kAnsiScratchBytes, nullptr, nullptr);
  MemFree(scratch);
  return n;
}

// The edit's text without its selection, in textBuffer; its characters.
int TextWithoutSelection(SettingsInstance* instance, HWND window) {
  WCHAR* text = instance->state->textBuffer;
  int n = GetWindowTextW(window, text, std::min<int>(kTextChars, kInstTextChars));
  DWORD start = 0, end = 0;
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The edit may hold more text than was read, so the selection's end is cut to the part in the
  // buffer.
  if (end > static_cast<DWORD>(n)) end = static_cast<DWORD>(n);
  if (start < end) {
    // Moves the tail with its terminator over the selection. For "abcdef" with 2 to 4 selected,
    // three characters (e, f and the terminator) move to position 2, giving "abef" and n = 4.
    std::memmove(text + start, text + end, (n - end + 1) * sizeof(WCHAR));
    n -= static_cast<int>(end - start);
  }
  return n;
}

bool HasSelection(HWND window) {
  DWORD start = 0, end = 0;
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start != end;
}

// Kind 61's filter: 1 to let the character through.
bool TextEditTakes(const Context& c, HWND window, WCHAR ch) {
  const uint8_t* record = CtrlStringRecord(c.control->node);
  if (c.control->item == nullptr || record == nullptr) return true;
  const uint16_t charType = ImageRef(record).U16(ImgString::kCharType);
  const bool ascii = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == 8;
  // Bit 0x2 of the character type restricts the edit to ASCII letters and digits; backspace is
  // counted among them so that deleting still works.
  if ((charType & 0x2) != 0 && !ascii) return false;
  if (ch == 8) return true;
  // The selected text is left out because the typed character will replace it.
  const int chars = TextWithoutSelection(c.instance, window);
  const int have = AnsiLength(c.instance->state->textBuffer, chars);
  const int typed = AnsiLength(&ch, 1);
  // Without scratch room the length cannot be known: refuse rather than
  // let the text run past the item.
  if (have < 0 || typed <= 0) return false;
  // Item lengths count bytes including the terminator. With a length of 32 the limit is 31: after
  // 30 bytes a one-byte letter fits, while a character of two ANSI bytes makes 32 and is refused.
  const int limit = static_cast<int>(ItemLength(c.control->item)) - 1;
  return have + typed <= limit;
}

bool PasteFits(const Context& c, HWND window) {
  if (c.control->item == nullptr || CtrlStringRecord(c.control->node) == nullptr) return true;
  // Selected text will be replaced, so the paste goes ahead without measuring.
  if (HasSelection(window)) return true;
  WCHAR* text = c.instance->state->textBuffer;
  const int n = GetWindowTextW(window, text, std::min<int>(kTextChars, kInstTextChars));
  const int have = AnsiLength(text, n);
  if (have < 0) return false;
  // At least one byte must be free before the terminator: with an item length of 32, 30 bytes let
  // the paste through and 31 refuse it.
  return have < static_cast<int>(ItemLength(c.control->item)) - 1;
}

// Up and down in a numeric edit: one step within the range, or nothing at
// its end.
// The spin of the page whose companion edit is this control, or none.
ControlDescriptor* SpinOfEdit(const Context& c) {
  if (c.page == nullptr) return nullptr;
  for (int i = 0; i < c.page->controlCount; ++i) {
    ControlDescriptor* spin = &c.page->controls[i];
    const bool isSpin = spin->kind == kKindSpin || spin->kind == kKindSpinAlt;
    // Spins without a window are passed over, since the caller names the spin to the page by its
    // window handle.
    if (isSpin && spin->linkedControlId == c.control->controlId && spin->hwnd != nullptr) return spin;
  }
  return nullptr;
}

void StepNumericEdit(const Context& c, bool up) {
  ControlDescriptor* control = c.control;
  const uint8_t* record = ModelNumericRecord(control->node);
  if (control->item == nullptr) return;
  if (record == nullptr) {
    // No range of its own: the arrow keys work the spin beside the edit, as
    // an up-down control does for its buddy.
    if (ControlDescriptor* spin = SpinOfEdit(c); spin != nullptr && c.page->hwnd != nullptr) {
      SendMessageW(c.page->hwnd, WM_VSCROLL, MAKEWPARAM(up ? SB_LINEUP : SB_LINEDOWN, 0),
                   reinterpret_cast<LPARAM>(spin->hwnd));
    }
    return;
  }
  const ImageRef r(record);
  // The code is read as a signed 32-bit number and then widened, so negative values work and
  // adding a step near the ends of the range cannot overflow.
  int64_t value = static_cast<int32_t>(ItemGetCode(c.instance, control->item));
  int32_t maximum = r.I32(ImgNumeric::kMaximum);
  int32_t minimum = r.I32(ImgNumeric::kMinimum);
  int64_t step = 1;
  if ((control->flags & kFlagDisplayUnits) != 0) {
    step = ItemUnitsToDots(c.instance, 0, 1);
    int32_t max = maximum, min = minimum;
    // The module works on copies, which replace the model's range only if it reports that it set
    // one.
    if (UcfFreeSizeControlRange(c.instance, control, &max, &min) != 0) {
      maximum = max;
      minimum = min;
    }
  }
  if (up) {
    // A step beyond the end lands on the end: at 98 with step 5 and maximum 100 the value becomes
    // 100. The next press returns at once, with no event, write or repaint.
    if (value + step > maximum) {
      if (value == maximum) return;
      value = maximum;
    } else {
      value += step;
    }
  } else {
    if (value - step < minimum) {
      if (value == minimum) return;
      value = minimum;
    } else {
      value -= step;
    }
  }
  // The modules hear of the new value before it is stored. What they return is not looked at, and
  // the write below uses the local value, not the field in data.
  CtrlEventData data{reinterpret_cast<uintptr_t>(control), static_cast<uint64_t>(value)};
  UcfSendEvent(c.instance, kUcfEventSpinRepeat, &data);
  ItemWriteCode(c.instance, control->item, static_cast<uint64_t>(static_cast<int32_t>(value)));
  PostPaint(control->hwnd);
  // The page is repainted too, as other parts of it may depend on the value.
  PostPaint(c.page->hwnd);
}

// Being a push button is not enough: the extra record that lists what to step must be there.
bool IsRepeatButton(const ControlDescriptor* control) {
  return control->kind == kKindPushButton && CtrlGetExtra(control, kExtraRepeat) != nullptr;
}

// Draws a picture or a slider between BeginPaint and EndPaint, after cutting out the sibling
// windows that lie above it.
void Paint(const Context& c, HWND window) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  RECT mine{};
  GetWindowRect(window, &mine);
  // GW_HWNDPREV walks towards the top of the Z order, so the loop visits the siblings that may
  // cover this window.
  for (HWND above = GetWindow(window, GW_HWNDPREV); above != nullptr; above = GetWindow(above, GW_HWNDPREV)) {
    if (!IsWindowVisible(above)) continue;
    RECT r{};
    GetWindowRect(above, &r);
    const bool encloses = r.left <= mine.left && r.top <= mine.top && r.right >= mine.right && r.bottom >= mine.bottom;
    // A sibling that surrounds the control, as a frame does, must not be cut out, or nothing of
    // the control would be left to draw.
    if (encloses) continue;
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    // Sibling rectangles come in screen coordinates, while the clip region of the paint DC needs
    // client coordinates.
    MapWindowPoints(nullptr, window, corners, 2);
    ExcludeClipRect(dc, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  }
  c.instance->state->paintDc = dc;
  if (c.control->kind == kKindPicture) {
    DrawControlPictures(c.instance, c.page, c.control, nullptr, nullptr);
  } else {
    // Picture drawing takes its DC from the state; the slider functions run with that field null.
    c.instance->state->paintDc = nullptr;
    if (SliderIsReversed(c.instance, c.page, c.control) != 0) {
      SliderDrawReversed(c.instance, c.page, c.control);
    } else {
      SliderDraw(c.instance, c.page, c.control);
    }
  }
  // Cleared before EndPaint releases the DC, so that no later drawing finds a dead handle in the
  // state.
  c.instance->state->paintDc = nullptr;
  EndPaint(window, &ps);
}

// Fills the background for the list kinds and for two sorts of picture, those with id 2039 and id
// 0. False leaves the erasing to the saved procedure.
bool EraseBackground(const Context& c, HWND window, HDC dc) {
  const uint16_t kind = c.control->kind;
  const bool mine = kind == kKindPresetList || kind == kKindPictureList ||
                    (kind == kKindPicture && (c.control->controlId == kBackgroundPictureId || c.control->controlId == 0));
  if (!mine) return false;
  RECT r{};
  GetClientRect(window, &r);
  HBRUSH brush = nullptr;
  // The disabled state wins over the kind, so a disabled picture list gets the face brush, not
  // white.
  if (DisabledState(c.control) != 0) {
    brush = c.instance->state->faceBrush;
  } else if (kind == kKindPictureList) {
    brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  } else {
    brush = c.instance->state->whiteBrush;
  }
  // The state's brushes can be null; the stock brush stands in and needs no deletion.
  if (brush == nullptr) brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  FillRect(dc, &r, brush);
  return true;
}

bool IsHandCursor(const InstanceState* s) {
  HCURSOR now = GetCursor();
  // The null test matters: with no cursor shown and no hand cursor loaded, two nulls would
  // otherwise compare equal.
  return now != nullptr && (now == s->handCursor || now == s->pressCursor);
}

// The slider's value as its arrows see it, and whether an arrow is at its
// range end for point (client coordinates).
bool SliderArrowAtEnd(const Context& c, HWND window, POINT p) {
  const uint8_t* record = ModelNumericRecord(c.control->node);
  if (c.control->item == nullptr || record == nullptr) return false;
  const ImageRef r(record);
  int32_t value = static_cast<int32_t>(ItemGetCode(c.instance, c.control->item));
  if (SliderIsReversed(c.instance, c.page, c.control) != 0) {
    int low = 0, high = 0;
    GetScrollRange(window, SB_CTL, &low, &high);
    // A reversed slider shows its value mirrored, so the test needs the position seen on screen.
    // In a range of 0 to 100 the code 100 becomes 0, and the left arrow is then the one at its
    // end.
    value = CtrlMirrorValue(value, low, high);
  }
  RECT client{};
  GetClientRect(window, &client);
  const int arrow = ScrollArrowWidth();
  // Over the left arrow the minimum counts, over the right arrow the maximum; between the arrows
  // the answer is false.
  if (p.x <= client.left + arrow && value <= r.I32(ImgNumeric::kMinimum)) return true;
  if (p.x >= client.right - arrow && value >= r.I32(ImgNumeric::kMaximum)) return true;
  return false;
}

// The control a label or picture drives, and the page it is handled with.
ControlDescriptor* LinkedTarget(SettingsInstance* instance, DialogDescriptor* page, const ControlDescriptor* control,
                                DialogDescriptor** targetPage) {
  *targetPage = page;
  // An unlinked control stands for itself, so a click on it is handled as its own.
  if (control->linkedControlId == 0) return const_cast<ControlDescriptor*>(control);
  // The link is tried as a control id on any page first, and only then read as a keyword below.
  if (ControlDescriptor* byId = DialogFindControlById(instance, nullptr, control->linkedControlId)) return byId;
  const uint16_t keyword = control->linkedControlId;
  for (uint32_t d = 0; d < instance->dialogCount; ++d) {
    DialogDescriptor* dialog = &instance->dialogs[d];
    // Looks for the control whose id equals the keyword's present value, which is the selected
    // button of a group. -1 means that this page shows no selection.
    int selected = -1;
    for (int i = 0; i < dialog->controlCount; ++i) {
      ControlDescriptor* k = &dialog->controls[i];
      if (k->keywordId == keyword && (CtrlGetValue(instance, k) & 0xFFFF) == k->controlId) {
        selected = i;
        break;
      }
    }
    ControlDescriptor* found = nullptr;
    // A click moves the choice on: the next usable control after the selected one is taken.
    for (int i = selected + 1; selected >= 0 && i < dialog->controlCount && found == nullptr; ++i) {
      ControlDescriptor* k = &dialog->controls[i];
      if (k->keywordId == keyword && Usable(k)) found = k;
    }
    // Wraps round to the start of the page, or finds the first usable control when none was
    // selected. With buttons at 4, 5 and 6 and the last one selected, 4 is taken. The selected
    // control itself does not count, so a group with no other usable button leads on to the next
    // page.
    for (int i = 0; i < dialog->controlCount && found == nullptr; ++i) {
      ControlDescriptor* k = &dialog->controls[i];
      if (k->keywordId == keyword && Usable(k) && i != selected) found = k;
    }
    if (found != nullptr) {
      *targetPage = dialog;
      return found;
    }
  }
  return nullptr;
}

// The hover test's target of a linked picture: by id on any page, else the
// first usable control of the keyword.
ControlDescriptor* HoverTarget(SettingsInstance* instance, const ControlDescriptor* control) {
  if (ControlDescriptor* byId = DialogFindControlById(instance, nullptr, control->linkedControlId)) return byId;
  for (uint32_t d = 0; d < instance->dialogCount; ++d) {
    DialogDescriptor* dialog = &instance->dialogs[d];
    for (int i = 0; i < dialog->controlCount; ++i) {
      ControlDescriptor* k = &dialog->controls[i];
      // Unlike LinkedTarget, the selected control is accepted here, since hovering needs no next
      // choice.
      if (k->keywordId == control->linkedControlId && Usable(k)) return k;
    }
  }
  return nullptr;
}

bool ListUsable(SettingsInstance* instance, DialogDescriptor* page, uint16_t id) {
  ControlDescriptor* list = DialogFindControlById(instance, page, id);
  // Asks the real window whether it is enabled, not the state bits of the descriptor.
  return list != nullptr && list->hwnd != nullptr && IsWindowEnabled(list->hwnd);
}

// The printer picture, whose trays and output bins a click chooses: the
// picture the page code numbers as the printer, the unnumbered one the
// feature modules draw on, and the Basic page's printer picture, numbered
// from its keyword and found by the working item it is bound to.
bool IsPrinterPicture(const ControlDescriptor* control) {
  if (control->kind != kKindPicture) return false;
  if (control->controlId == kPrinterPictureId || control->controlId == 0) return true;
  return control->item != nullptr && control->item->id == Item::IDC_BASIC_BMP_PRINTER;
}

// The point relative to the picture: from its left edge, or for the
// picture with id 0 from its right edge.
POINT PictureRelative(const ControlDescriptor* control, HWND window, POINT screen) {
  RECT r{};
  GetWindowRect(window, &r);
  // With id 0 a point inside the window gets a negative x: a right edge at 500 and a pointer at
  // 470 give -30. HitTestPreviewArea treats negative x in a matching way.
  return POINT{control->controlId == 0 ? screen.x - r.right : screen.x - r.left, screen.y - r.top};
}

// True when the point lies on the picture of an option that can be chosen now. Features that are
// not pick lists have no such places.
bool PlacedPictureHot(SettingsInstance* instance, const ControlDescriptor* control, POINT p) {
  const uint8_t* node = control->node;
  const ImageRef f(node);
  const uint16_t type = ModelBaseType(f.U16(ImgFeature::kType));
  if (type != kFeaturePickOne && type != kFeaturePickMany && (type & 0xFF) != kFeaturePickOne) return false;
  for (const uint8_t* option = f.Ref(ImgFeature::kOptions).address(); option != nullptr;
       option = ModelNextOption(node, option)) {
    const uint16_t value = CtrlOptionValue(node, option, nullptr);
    // A hidden or disabled option is skipped, so its picture does not turn the pointer into a
    // hand.
    if (CondIsOptionHidden(node, value, instance) != 0 || CondIsOptionDisabled(node, value, instance) != 0) continue;
    const PicturePlacement* place = PictureFindPlacement(value);
    if (place == nullptr) continue;
    // Left and top edges belong to the area, right and bottom do not, so adjoining pictures do not
    // both claim a point.
    if (p.x >= place->x && p.x < place->x + place->width && p.y >= place->y && p.y < place->y + place->height) {
      return true;
    }
  }
  return false;
}

// Answers the hit test and, as side effects, sets the hand cursor and the tip for the control
// under the pointer. It first steps back when something else on the page lies at that point.
LRESULT HoverTest(const Context& c, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  SettingsInstance* instance = c.instance;
  DialogDescriptor* page = c.page;
  ControlDescriptor* control = c.control;
  InstanceState* s = instance->state;
  const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  HWND pageWindow = page->hwnd;
  for (HWND child = GetWindow(pageWindow, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == window || !IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    if (!PtInRect(&r, screen)) continue;
    // A visible child that is not in the page's control table has been placed there by other code,
    // so the control gives way to it.
    if (CtrlFindByWindow(instance, page, child) == nullptr) return Saved(control, window, msg, wParam, lParam);
  }
  // The subtraction is valid because the control is an element of its page's array. Controls later
  // in the array take precedence where rectangles overlap; tabs are exempt, since they surround
  // other controls.
  const int self = static_cast<int>(control - page->controls);
  for (int i = self + 1; self >= 0 && i < page->controlCount; ++i) {
    ControlDescriptor* later = &page->controls[i];
    if (later->kind == kKindTab || HiddenState(later) != 0 || later->hwnd == nullptr) continue;
    RECT r{};
    GetWindowRect(later->hwnd, &r);
    if (InRect(r, screen)) return Saved(control, window, msg, wParam, lParam);
  }

  RECT mine{};
  GetWindowRect(window, &mine);
  POINT tip{mine.left, mine.bottom + 4};
  bool hot = false;
  const uint16_t kind = control->kind;
  const bool canBeHot = Usable(control) && (kind == kKindPicture || kind == kKindIcon || kind == kKindPresetList ||
                                            (kind == kKindPictureList && control->controlId != kPictureListNeverHot));
  // The list kinds are hot over their whole area, while pictures have to pass the tests below.
  if (canBeHot && (kind == kKindPictureList || kind == kKindPresetList)) hot = true;
  if (canBeHot && kind == kKindPicture) {
    const POINT p = PictureRelative(control, window, screen);
    if (IsPrinterPicture(control)) {
      // Cleared first, so that the tip of the tray last pointed at does not remain when the
      // pointer leaves it.
      control->tipStringId = 0;
      RECT area{};
      const PreviewHitArea* hit = nullptr;
      if (ListUsable(instance, page, kPaperSourceList)) hit = HitTestPreviewArea(instance, &area, &p, PreviewTrayHitTable(0));
      // Output bins are tried when no paper source was hit, so a source wins where both would
      // match.
      if (hit == nullptr && ListUsable(instance, page, kOutputTrayList)) {
        hit = HitTestPreviewArea(instance, &area, &p, PreviewOutputHitTable(0));
      }
      if (hit != nullptr) {
        hot = true;
        control->tipStringId = hit->result;
        // Both forms name the area's right edge on screen. Areas measured from the right edge of
        // the picture have negative coordinates with left nearer to zero than right, so left is
        // the outer value there.
        tip = POINT{control->controlId == 0 ? mine.right + area.left : mine.left + area.right, mine.top + area.top};
      }
    } else if (control->node != nullptr && control->linkedControlId != 0 &&
               control->controlId != kBackgroundPictureId) {
      hot = PlacedPictureHot(instance, control, p);
    }
    if (hot && control->linkedControlId != 0) {
      ControlDescriptor* target = HoverTarget(instance, control);
      // A linked picture is not hot while its target is hidden or disabled with the value 1; the
      // value 2 does not cancel it.
      if (target != nullptr && (HiddenState(target) == 1 || DisabledState(target) == 1)) hot = false;
    }
  }
  if (hot) {
    // The old cursor is saved only on the change to the hand. Repeating this on later moves would
    // save the hand itself and lose the cursor to go back to.
    if (!IsHandCursor(s)) s->savedCursor = SetCursor(s->handCursor);
  } else if (s->savedCursor != nullptr) {
    SetCursor(s->savedCursor);
    // Null marks that no hover is in progress; the button-up handling tests this field too.
    s->savedCursor = nullptr;
  }
  if (kind == kKindPresetList) {
    tip = screen;
    const ListCell* cell = CtrlFindCellSize(control->controlId);
    if (cell != nullptr && cell->cellWidth > 0 && screen.y < mine.top + cell->cellHeight) {
      // Centres the tip on the cell under the pointer, in the first row only. With cells 40 wide,
      // an offset of 95 falls in cell 2 and gives 2 x 40 + 20 = 100.
      tip.x = mine.left + ((screen.x - mine.left) / cell->cellWidth) * cell->cellWidth + cell->cellWidth / 2;
    }
  }
  ScreenToClient(pageWindow, &tip);
  CtrlSetTip(instance, control, pageWindow, tip.x, tip.y);

  // HTCLIENT makes the window receive the mouse messages itself, whatever its own class would
  // answer.
  if (kind == 1 || kind == kKindPicture || kind == kKindIcon || kind == kKindGroupBox) return HTCLIENT;
  if (kind == kKindSlider) {
    POINT p = screen;
    ScreenToClient(window, &p);
    // An answer other than HTCLIENT keeps the press from arriving as a client-area click, so an
    // arrow that cannot move the value does not react.
    if (SliderArrowAtEnd(c, window, p)) return HTERROR;
  }
  return Saved(control, window, msg, wParam, lParam);
}

// A click released over a picture, a label or a hot control.
bool ReleaseClick(const Context& c, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  SettingsInstance* instance = c.instance;
  ControlDescriptor* control = c.control;
  RECT r{};
  GetWindowRect(window, &r);
  POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // WM_LBUTTONUP carries client coordinates, unlike the hit test. The point is checked against the
  // window because a captured mouse can be released outside it.
  ClientToScreen(window, &screen);
  if (!InRect(r, screen)) return false;
  if (IsPrinterPicture(control)) {
    const POINT p = PictureRelative(control, window, screen);
    // Both 0 and 1 count as handled; -1, the refusal of a locked source, lets the saved procedure
    // have the message.
    return CtrlPrinterPictureClick(instance, c.page, &p, PreviewTrayHitTable(0),
                                   PreviewOutputHitTable(0)) >= 0;
  }
  DialogDescriptor* targetPage = nullptr;
  ControlDescriptor* target = LinkedTarget(instance, c.page, control, &targetPage);
  if (target == nullptr || !Usable(target)) return false;
  const ControlKind* kind = CtrlFindKind(target->kind);
  if (kind == nullptr || kind->OnLabelClick == nullptr) return false;
  if (kind->OnLabelClick(instance, targetPage, target, msg, wParam, lParam) == 0) return false;
  // The focus follows the click to the control that was changed, which may not be the picture
  // clicked on.
  if (target->hwnd != nullptr) SetFocus(target->hwnd);
  PostPaint(c.page->hwnd);
  return true;
}

// The held step button: steps at once, then after three ticks of 100 ms
// one step a tick while the pointer stays over it (a key press steps
// regardless). Ends at the stop message; also at WM_QUIT (posted again for
// the outer loop), when the button loses the capture it had, and when it
// is destroyed.
void AutoRepeat(const Context& c, HWND window, WPARAM start) {
  CtrlAutoRepeatStep(c.instance, c.page, c.control);
  PostPaint(c.page->hwnd);
  SetTimer(window, kRepeatTimer, kRepeatPeriodMs, nullptr);
  int countdown = kRepeatDelayTicks;
  bool over = true;
  const bool byKey = start == WM_KEYDOWN;
  // Losing the capture ends the loop only if the button had it at the start; a start by key or
  // without capture does not depend on it.
  const bool captured = !byKey && GetCapture() == window;
  MSG m{};
  for (;;) {
    const BOOL got = GetMessageW(&m, nullptr, 0, 0);
    if (got <= 0) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    // While the loop runs, this message ends it whatever wParam holds, because it is caught here
    // before it reaches Handle.
    if (m.message == kMsgRepeatStep && m.hwnd == window) break;
    if (m.message == WM_TIMER && m.hwnd == window && m.wParam == kRepeatTimer) {
      if (countdown > 0) {
        --countdown;
      } else if (over) {
        CtrlAutoRepeatStep(c.instance, c.page, c.control);
        PostPaint(c.page->hwnd);
      }
      // Timer ticks are used up here and not dispatched.
      continue;
    }
    if (m.message == WM_MOUSEMOVE && !byKey) {
      POINT p{};
      GetCursorPos(&p);
      // Leaving the button pauses the stepping without ending the loop; coming back resumes it at
      // the next tick.
      over = CtrlAtPoint(c.page, p.x, p.y) == c.control;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
    // The dispatched message may have destroyed the button. Its timer went with it, and the
    // descriptor's window must not be used any more.
    if (!IsWindow(window)) return;
    if (captured && GetCapture() != window) break;
  }
  KillTimer(window, kRepeatTimer);
}

// Sorts one message by type and control kind. Cases that return have taken the message over; those
// that break add something and let the saved procedure run as well.
LRESULT Handle(const Context& c, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  SettingsInstance* instance = c.instance;
  DialogDescriptor* page = c.page;
  ControlDescriptor* control = c.control;
  InstanceState* s = instance->state;
  // Only the answer 1 takes the message away from the control; other nonzero answers do not stop
  // it here.
  if (UcfSendControlMessage(instance, page, control, msg, wParam, lParam) == 1) return 0;
  const uint16_t kind = control->kind;
  switch (msg) {
    case WM_CHAR:
      if (kind == kKindCheckList) CtrlDispatchMessage(instance, page, control, msg, wParam, lParam);
      // Returning 0 swallows the character before the edit sees it.
      if (kind == kKindNumEdit && NumEditIsAllowedChar(instance, static_cast<WCHAR>(wParam)) == 0) return 0;
      if (kind == kKindTextEdit && !TextEditTakes(c, window, static_cast<WCHAR>(wParam))) return 0;
      break;
    case WM_PASTE:
      if (kind == kKindTextEdit && !PasteFits(c, window)) return 0;
      break;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && IsRepeatButton(control)) {
        if (GetCursor() == s->handCursor && s->handCursor != nullptr) SetCursor(s->pressCursor);
        // A nonzero wParam starts the repeat loop and zero stops it. Posting it lets the saved
        // procedure process the press before the loop begins.
        PostMessageW(window, kMsgRepeatStep, WM_KEYDOWN, 0);
        break;
      }
      if ((wParam == VK_UP || wParam == VK_DOWN) && kind == kKindNumEdit && (control->flags & kFlagNoArrowStep) == 0) {
        StepNumericEdit(c, wParam == VK_UP);
        return 0;
      }
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && IsRepeatButton(control)) {
        PostMessageW(window, kMsgRepeatStep, 0, 0);
        if (GetCursor() == s->pressCursor && s->pressCursor != nullptr) SetCursor(s->handCursor);
      }
      break;
    case WM_KILLFOCUS:
      // The edit commits its text; lParam names the window that lost the
      // focus, which tells this from the page's own focus loss.
      if (kind == kKindNumEdit) CtrlDispatchMessage(instance, page, control, msg, wParam, reinterpret_cast<LPARAM>(window));
      if (kind == kKindSlider) InvalidateRect(window, nullptr, FALSE);
      break;
    case WM_PAINT:
      if (kind == kKindPicture || kind == kKindSlider) {
        Paint(c, window);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      if (EraseBackground(c, window, reinterpret_cast<HDC>(wParam))) return 1;
      break;
    case WM_SETCURSOR:
      // Answering 1 keeps the default handling from putting the class cursor back over the hand.
      if (IsHandCursor(s)) return 1;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (msg == WM_LBUTTONDOWN && GetCursor() == s->handCursor && s->handCursor != nullptr) SetCursor(s->pressCursor);
      if (IsRepeatButton(control)) {
        PostMessageW(window, kMsgRepeatStep, msg, 0);
        break;
      }
      if (kind == kKindSlider) {
        if (!Usable(control)) return 0;
        if (control->item != nullptr && ModelNumericRecord(control->node) != nullptr) {
          const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
          RECT client{};
          GetClientRect(window, &client);
          if (PtInRect(&client, p)) {
            // At the end of the range the press on an arrow is dropped before any popup appears.
            if (SliderArrowAtEnd(c, window, p)) return 0;
            CtrlSetTip(instance, nullptr, page->hwnd, 0, 0);
            HWND popup = nullptr;
            // wParam carries the address of popup, through which the handler can hand back a
            // window; the address is good for the duration of this call only.
            CtrlKindScrollMessage(instance, page, control, WM_LBUTTONDOWN, reinterpret_cast<WPARAM>(&popup), lParam);
            // A scroll bar tracks the mouse inside this call until the button is released, so the
            // popup lives as long as the drag and is destroyed right after it.
            const LRESULT result = Saved(control, window, msg, wParam, lParam);
            if (popup != nullptr) DestroyWindow(popup);
            return result;
          }
        }
      }
      break;
    case WM_MOUSEMOVE:
      if ((wParam & MK_LBUTTON) != 0 && GetCursor() == s->handCursor && s->handCursor != nullptr) {
        SetCursor(s->pressCursor);
      }
      break;
    case WM_LBUTTONUP:
      // Posted for every kind of control. Where no repeat loop is waiting, the zero wParam makes
      // the message do nothing.
      PostMessageW(window, kMsgRepeatStep, 0, 0);
      if (GetCursor() == s->pressCursor && s->pressCursor != nullptr) SetCursor(s->handCursor);
      if (kind == kKindCheckList) {
        CtrlDispatchMessage(instance, page, control, msg, wParam, lParam);
        break;
      }
      if (kind == kKindSlider && !Usable(control)) return 0;
      // A saved cursor means the control was hot, which admits the list kinds as well as pictures
      // and icons.
      if (kind == kKindPicture || kind == kKindIcon || s->savedCursor != nullptr) {
        if (ReleaseClick(c, window, msg, wParam, lParam)) return 0;
      }
      break;
    case WM_RBUTTONDOWN:
      // A right press during a held left button acts as a release, which also ends a running
      // repeat.
      if ((wParam & MK_LBUTTON) != 0) PostMessageW(window, WM_LBUTTONUP, wParam, lParam);
      break;
    case WM_NCHITTEST:
      return HoverTest(c, window, msg, wParam, lParam);
    case kMsgRepeatStep:
      if (IsRepeatButton(control) && wParam != 0) AutoRepeat(c, window, wParam);
      return 0;
    default:
      break;
  }
  return Saved(control, window, msg, wParam, lParam);
}

}  // namespace

int32_t CtrlMirrorValue(int32_t value, int32_t minimum, int32_t maximum) {
  // Reflects the value within its range: 20 in 10 to 50 becomes 40. The sum is formed in 64 bits
  // so that large limits cannot overflow.
  const int64_t mirrored = static_cast<int64_t>(minimum) + maximum - value;
  // An out-of-range value ends at a limit: 120 in 0 to 100 mirrors to -20 and becomes 0. The
  // limits are sorted because clamp requires the lower one first.
  return static_cast<int32_t>(std::clamp<int64_t>(mirrored, std::min(minimum, maximum), std::max(minimum, maximum)));
}

const PreviewHitArea* HitTestPreviewArea(SettingsInstance* instance, RECT* out, const POINT* point,
                                         const PreviewHitArea* rows) {
  if (rows == nullptr || point == nullptr) return nullptr;
  // The table ends at the row with result 0, and the first row that fits wins, so the order of
  // rows decides where areas overlap.
  for (const PreviewHitArea* row = rows; row->result != 0; ++row) {
    // Condition item 0 means no condition. Item A must have code 1, item B the row's expected
    // value.
    if (row->conditionItemA != 0 && ItemGetCodeById(instance, row->conditionItemA) != 1) continue;
    if (row->conditionItemB != 0 &&
        static_cast<int64_t>(ItemGetCodeById(instance, row->conditionItemB)) != row->expectedB) {
      continue;
    }
    RECT r = row->rect;
    // Shifts add up over the adjustments whose item has code 1. An area from 10 to 40 with one
    // active dx of 5 covers 15 to 45, so x = 42 hits.
    for (const PreviewHitAdjust* a = row->adjust; a != nullptr && a->item != 0; ++a) {
      if (ItemGetCodeById(instance, a->item) != 1) continue;
      r.left += a->dx;
      r.right += a->dx;
      r.top += a->dy;
      r.bottom += a->dy;
    }
    // For negative x the horizontal edges are stored the other way round: left -20 and right -50
    // cover -50 up to, but not including, -20, so -30 hits.
    const bool inX = point->x >= 0 ? (r.left <= point->x && point->x < r.right)
                                   : (r.right <= point->x && point->x < r.left);
    if (!inX || point->y < r.top || point->y >= r.bottom) continue;
    // The caller gets the shifted rectangle, not the one in the table, and out stays untouched
    // when nothing is hit.
    if (out != nullptr) *out = r;
    return row;
  }
  return nullptr;
}

int NumEditIsAllowedChar(SettingsInstance* instance, WCHAR character) {
  if (character >= u'0' && character <= u'9') return 1;
  if (character == 8) return 1;
  // Only the separator of the current number format passes; with a decimal comma the point is
  // refused. A minus sign is refused in both cases.
  const WCHAR separator = ItemUsesDecimalComma(instance) != 0 ? u',' : u'.';
  return character == separator ? 1 : 0;
}

// Moves every control listed in the button's repeat record by its own step. Rows whose control,
// item or numeric range is not found are skipped, and the result is 1 in all cases.
int CtrlAutoRepeatStep(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* button) {
  const auto* repeat = reinterpret_cast<const ExtraRepeat*>(CtrlGetExtra(button, kExtraRepeat));
  if (repeat == nullptr || repeat->rows == nullptr) return 1;
  for (uint16_t i = 0; i < repeat->count; ++i) {
    const ExtraRepeatRow& row = repeat->rows[i];
    ControlDescriptor* target = DialogFindControlById(instance, page, row.scrollBarId);
    if (target == nullptr || target->item == nullptr) continue;
    const uint8_t* record = ModelNumericRecord(target->node);
    if (record == nullptr) continue;
    const ImageRef r(record);
    int64_t value = static_cast<int32_t>(CtrlGetValue(instance, target)) + static_cast<int64_t>(row.step);
    // A step beyond the range stops at its end: 95 with step 10 and maximum 100 gives 100. Steps
    // can be negative, which the minimum catches.
    value = std::min<int64_t>(value, r.I32(ImgNumeric::kMaximum));
    value = std::max<int64_t>(value, r.I32(ImgNumeric::kMinimum));
    CtrlSetValue(instance, target, static_cast<uint64_t>(static_cast<int32_t>(value)));
  }
  return 1;
}

// Chooses the paper source or output bin under the point. The result is 1 when something was
// chosen, 0 when nothing was hit or an argument is null, and -1 when a locked source forbids the
// choice.
int CtrlPrinterPictureClick(SettingsInstance* instance, DialogDescriptor* page, const POINT* point,
                            const PreviewHitArea* sources, const PreviewHitArea* outputs) {
  if (instance == nullptr || page == nullptr || point == nullptr) return 0;
  RECT area{};
  HWND sheet = page->hwnd != nullptr ? GetParent(page->hwnd) : nullptr;
  int taken = 0;
  if (ListUsable(instance, page, kPaperSourceList)) {
    if (const PreviewHitArea* hit = HitTestPreviewArea(instance, &area, point, sources)) {
      if (UcfIsFeatureEnabled(instance, 2, 0) != 0 && ItemGetSnapshotValue(instance, Item::zdmLock000InfoBitTray) != 0) {
        // The locked value is stored as an item value and must be mapped to a code before it can
        // be compared with the row's result.
        const uint64_t locked = ItemMapToCode(instance, ItemFind(instance, Item::dmDefaultSource),
                                              ItemGetSnapshotValue(instance, Item::wdmLock001Info));
        // Leaves before the output bins are tried, and without any change.
        if (locked != hit->result) return -1;
      }
      CtrlSelectComboByData(instance, page, kPaperSourceList, hit->result);
      PostPaint(page->hwnd);
      // Tells the property sheet that the page has unsaved changes, which enables its Apply
      // button.
      if (sheet != nullptr) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
      taken = 1;
    }
  }
  if (ListUsable(instance, page, kOutputTrayList)) {
    if (const PreviewHitArea* hit = HitTestPreviewArea(instance, &area, point, outputs)) {
      CtrlSelectComboByData(instance, page, kOutputTrayList, hit->result);
      PostPaint(page->hwnd);
      if (sheet != nullptr) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
      taken = 1;
    }
  }
  return taken;
}

// Finds the descriptor, instance and page for the window anew for each message, so it holds no
// state of its own.
LRESULT CtrlSubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<ControlDescriptor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (control == nullptr) return 0;
  HWND pageWindow = GetParent(window);
  auto* instance = reinterpret_cast<SettingsInstance*>(GetWindowLongPtrW(pageWindow, DWLP_USER));
  // The state is checked first, because Handle reads it without a test of its own.
  DialogDescriptor* page = instance != nullptr && instance->state != nullptr ? PageFindByWindow(instance, pageWindow)
                                                                             : nullptr;
  // While the parent is not known as a page of the instance, the control behaves as it did before
  // subclassing.
  if (page == nullptr) return Saved(control, window, msg, wParam, lParam);
  return Handle(Context{instance, page, control}, window, msg, wParam, lParam);
}
