// The scripted user: its steps, run one at a time whenever a modal loop
// has nothing to dispatch, what happens when they run out, the script text
// of the host program, and the journals of boxes, beeps and menus.
#include <cstdlib>
#include <deque>
#include <sstream>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "window_state.h"

namespace zelt_user {
namespace {

// Plays a queue of user actions against the program's windows and records what came of them. A
// modal loop or HostUiRun asks for one step at a time; the step finds its target, then queues
// mouse and key input, sends control messages or sets the answer of the innermost modal scope. A
// step that fails adds a line to the errors and the script goes on. One Script object holds the
// queue, the errors, the state of a wait in progress and the journals. Script text is parsed into
// the same steps that the factory functions build.
struct Script {
  std::deque<HostUiStep> steps;
  std::vector<std::string> errors;
  std::vector<HostMessageBoxRecord> boxes;
  std::vector<UINT> beeps;
  std::vector<HostMenuRecord> menus;
  bool waiting = false;
  DWORD waitLeft = 0;
};
Script& Sc() {
  // Allocated once and not deleted, so the journals can still be used while other static objects
  // are being destroyed.
  static Script* s = new Script();
  return *s;
}

std::string Describe(const HostUiStep& s) {
  // A step parsed from text is named by its own line. Any other step uses its kind as the index
  // into kNames, so the names must keep the order of the enum's values, and a new kind needs a
  // name at its place.
  if (!s.line.empty()) return "'" + s.line + "'";
  static const char* const kNames[] = {"Click", "DoubleClick", "RightClick", "Press", "Release", "Move", "Type",
                                       "Key",   "Select",      "Scroll",     "Wait",  "Answer",  "Check", "Capture",
                                       "Position", "Pick"};
  return std::string(kNames[static_cast<int>(s.kind)]) + " " + std::to_string(s.id);
}

// The window the user looks at: the innermost modal loop's window, else
// the active window, else the topmost visible window of this thread.
HWND CurrentRoot() {
  for (HostModalScope* s = HostInnermostModalScope(); s; s = s->outer) {
    // A scope without a live window is passed over in favour of the next outer one.
    if (s->window() && IsWindow(s->window())) {
      Guard g(Lock());
      return RootOf(s->window());
    }
  }
  if (HWND a = GetActiveWindow()) return a;
  Guard g(Lock());
  for (HWND t : S().topLevels) {
    Window* w = Find(t);
    if (w && (w->style & WS_VISIBLE) && w->thread == GetCurrentThreadId()) return t;
  }
  return nullptr;
}

// Looks through the direct children before going down into any of them, so a direct child wins
// over a deeper control with the same id. It walks the window records, so the caller holds the
// window lock, as StepTarget does.
HWND FindById(HWND parent, int id, bool visibleOnly) {
  Window* w = Find(parent);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    Window* cw = Find(c);
    if (cw && static_cast<int>(cw->id) == id && (!visibleOnly || VisibleChain(*cw))) return c;
  }
  for (HWND c : w->children)
    if (HWND f = FindById(c, id, visibleOnly)) return f;
  return nullptr;
}

HWND StepTarget(const HostUiStep& s) {
  // An explicit window overrides the id. If it has been destroyed the result is null, with no
  // fallback to a search by id.
  if (s.window) return IsWindow(s.window) ? s.window : nullptr;
  HWND root = CurrentRoot();
  if (!root) return nullptr;
  if (s.id == 0) return root;
  Guard g(Lock());
  // Visible controls come first, because dialog pages may repeat an id and the user means the one
  // on show. Only when none is visible is a hidden one taken.
  HWND h = FindById(root, s.id, true);
  return h ? h : FindById(root, s.id, false);
}

// Points in a step are client coordinates of the target. Without one the middle of the client area
// is used: a control of 80 by 24 is hit at (40, 12).
POINT ScreenPoint(HWND h, const HostUiStep& s) {
  POINT p{};
  if (s.hasPoint) {
    p = s.at;
  } else {
    RECT r{};
    GetClientRect(h, &r);
    p = POINT{r.right / 2, r.bottom / 2};
  }
  ClientToScreen(h, &p);
  return p;
}

// The event is only queued, so a step cannot see the effect of its own click. Whatever depends on
// that effect has to be worked out beforehand, as for tabs, or left to a later step, as for combo
// boxes.
void Mouse(UINT message, POINT screen, WPARAM modifiers, WPARAM wheel = 0) {
  InputEvent e;
  e.message = message;
  e.screen = screen;
  e.modifiers = modifiers;
  e.wParam = wheel;
  QueueInput(e);
}

// A key event also carries a screen position, that of the cursor. It is read under the window
// lock, which is released again before the event is queued.
void Key(UINT message, WPARAM key, WPARAM modifiers) {
  InputEvent e;
  e.message = message;
  e.wParam = key;
  e.modifiers = modifiers;
  {
    Guard g(Lock());
    e.screen = S().cursor;
  }
  QueueInput(e);
}

// Upper case, so callers compare with upper case literals or with another name passed through
// UpperName.
std::u16string ClassName(HWND h) {
  WCHAR buf[64] = {};
  GetClassNameW(h, buf, 64);
  return UpperName(buf);
}

// Records the error only. The caller has to return by itself, and the steps that follow still run.
void Fail(const HostUiStep& s, const std::string& why) { ScriptError("step " + Describe(s) + ": " + why); }

// A scroll bar, spin or track bar moved as its arrows, its track or its
// thumb move it: a track bar takes the new position itself, a scroll bar
// leaves it to its owner; both tell the owner with WM_HSCROLL or WM_VSCROLL.
void RunPosition(HWND h, const HostUiStep& s) {
  const std::u16string cls = ClassName(h);
  const bool trackBar = cls == UpperName(TRACKBAR_CLASSW);
  if (!trackBar && cls != u"SCROLLBAR") return Fail(s, "the control is no scroll bar or track bar");
  const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
  const bool vertical = trackBar ? (style & TBS_VERT) != 0 : (style & SBS_VERT) != 0;
  const UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
  // Codes that raise the value: right on a horizontal bar, up on a vertical
  // scroll bar; a track bar's "down" codes raise its position.
  const bool raiseIsUp = vertical && !trackBar;
  WORD code = SB_THUMBPOSITION;
  int delta = 0;
  if (s.text == u"up" || s.text == u"down") {
    const bool up = s.text == u"up";
    code = up == raiseIsUp ? SB_LINEUP : SB_LINEDOWN;
    delta = up ? 1 : -1;
  } else if (s.text == u"pageup" || s.text == u"pagedown") {
    const bool up = s.text == u"pageup";
    code = up == raiseIsUp ? SB_PAGEUP : SB_PAGEDOWN;
    delta = up ? 2 : -2;
  } else if (!s.text.empty()) {
    return Fail(s, "scroll takes up, down, pageup, pagedown or a position");
  }
  // Used as it stands when the step names no direction; the code is then still SB_THUMBPOSITION
  // and delta is 0.
  int position = s.index;
  if (trackBar) {
    const auto now = static_cast<int>(SendMessageW(h, TBM_GETPOS, 0, 0));
    // A delta of 1 or -1 means one line and 2 or -2 one page, which is why the page case halves
    // it. At position 10 with a page size of 5, "pagedown" gives 10 - 5 = 5.
    if (delta == 1 || delta == -1) position = now + delta * static_cast<int>(SendMessageW(h, TBM_GETLINESIZE, 0, 0));
    if (delta == 2 || delta == -2) position = now + delta / 2 * static_cast<int>(SendMessageW(h, TBM_GETPAGESIZE, 0, 0));
    SendMessageW(h, TBM_SETPOS, TRUE, position);
    // Read back, as the control may have limited the position to its range; the owner is told the
    // value that really holds.
    position = static_cast<int>(SendMessageW(h, TBM_GETPOS, 0, 0));
  }
  // The high word carries the position for a track bar or an absolute move. For a scroll bar's
  // arrow or page it is 0, since the owner works out the new position.
  SendMessageW(GetParent(h), msg, MAKEWPARAM(code, delta == 0 || trackBar ? static_cast<WORD>(position) : 0),
               reinterpret_cast<LPARAM>(h));
}

// A row of a combo box, list box, list view or tab control, picked by a click as a user would.
void RunSelect(HWND h, const HostUiStep& s) {
  const std::u16string cls = ClassName(h);
  if (cls == u"COMBOBOX") {
    int index = s.index;
    // The search starts at -1 to cover the list from its first row. No match returns -1, which the
    // range check below refuses.
    if (!s.text.empty())
      index = static_cast<int>(SendMessageW(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(s.text.c_str())));
    int count = static_cast<int>(SendMessageW(h, CB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count) return Fail(s, "the combo box has no such row");
    // The step's count marks the pass: 0 is the first one, which opens the list, and 1 is the
    // follow-up that clicks the row.
    if (s.count == 0) {
      // Open the list first; the row is picked when the loop is idle again.
      HostUiStep pick = s;
      // The row is already resolved, so the text is cleared and not searched for again. The window
      // is fixed too, so the second pass does not depend on which window is then the current one.
      pick.index = index;
      pick.text.clear();
      pick.count = 1;
      pick.window = h;
      // Pushed to the front, so the row is picked before the script's next step runs.
      Sc().steps.push_front(pick);
      POINT p = ScreenPoint(h, HostUiStep{});
      Mouse(WM_LBUTTONDOWN, p, 0);
      Mouse(WM_LBUTTONUP, p, 0);
      return;
    }
    if (!SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0)) return Fail(s, "the combo box did not open");
    RECT dropped{};
    SendMessageW(h, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    RECT field{};
    GetWindowRect(h, &field);
    int itemHeight = static_cast<int>(SendMessageW(h, CB_GETITEMHEIGHT, 0, 0));
    if (itemHeight <= 0) return Fail(s, "the combo box answers no row height");
    const int listTop = field.bottom;
    // At least one row is assumed to be visible, so the range test below also works for a list
    // shorter than a row.
    const int visible = std::max(1, static_cast<int>((dropped.bottom - listTop) / itemHeight));
    int top = static_cast<int>(SendMessageW(h, CB_GETTOPINDEX, 0, 0));
    if (index < top || index >= top + visible) {
      SendMessageW(h, CB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
      // Asked again after scrolling, as the control may not put the wanted row at the very top,
      // for instance near the end of the list.
      top = static_cast<int>(SendMessageW(h, CB_GETTOPINDEX, 0, 0));
    }
    // The middle of the row, counted from the first one shown: with the list at 100, rows of 16,
    // index 3 and top 1, y is 100 + 32 + 8 = 140.
    POINT p{(dropped.left + dropped.right) / 2, listTop + (index - top) * itemHeight + itemHeight / 2};
    Mouse(WM_LBUTTONDOWN, p, 0);
    Mouse(WM_LBUTTONUP, p, 0);
    return;
  }
  if (cls == u"LISTBOX") {
    int index = s.index;
    if (!s.text.empty())
      index = static_cast<int>(SendMessageW(h, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(s.text.c_str())));
    int count = static_cast<int>(SendMessageW(h, LB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count) return Fail(s, "the list box has no such row");
    RECT row{};
    RECT client{};
    GetClientRect(h, &client);
    SendMessageW(h, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&row));
    POINT centre{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    // A row whose middle lies outside the client area is scrolled into view first, and its
    // rectangle is fetched again because the scrolling moved it.
    if (!PtInRect(&client, centre)) {
      SendMessageW(h, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
      SendMessageW(h, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&row));
      centre = POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    }
    ClientToScreen(h, &centre);
    Mouse(WM_LBUTTONDOWN, centre, s.modifiers);
    Mouse(WM_LBUTTONUP, centre, s.modifiers);
    return;
  }
  if (cls == u"SYSLISTVIEW32") {
    const int count = static_cast<int>(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
    // With a text the index starts at -1 and the loop stops at the first row whose text is equal.
    // Without one the loop does not run and the step's own row counts.
    int index = s.text.empty() ? s.index : -1;
    for (int i = 0; !s.text.empty() && i < count && index < 0; ++i) {
      WCHAR buf[256] = {};
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = buf;
      item.cchTextMax = 256;
      SendMessageW(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      if (s.text == buf) index = i;
    }
    if (index < 0 || index >= count) return Fail(s, "the list view has no such row");
    RECT r{};
    // The left field of the rectangle is also the input that selects which part is measured; the
    // zero it starts with asks for the bounds of the whole row.
    SendMessageW(h, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(h, &p);
    Mouse(WM_LBUTTONDOWN, p, 0);
    Mouse(WM_LBUTTONUP, p, 0);
    return;
  }
  if (cls == u"SYSTABCONTROL32") {
    int count = static_cast<int>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
    int index = s.index;
    for (int i = 0; !s.text.empty() && i < count; ++i) {
      WCHAR buf[256] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = buf;
      item.cchTextMax = 256;
      SendMessageW(h, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      if (s.text == buf) index = i;
    }
    // SelectText leaves the step's index at -1, so an index that is still the same after the loop
    // means that no caption matched.
    if (!s.text.empty() && index == s.index) index = -1;
    if (index < 0 || index >= count) return Fail(s, "the tab control has no such tab");
    RECT r{};
    SendMessageW(h, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    // A tab scrolled out of a single row is first brought into view by the
    // row's arrows at its right end (each as wide as the row is high), as a
    // user would. Input is queued, so the row's moves are worked out here:
    // each arrow click moves the row by the width of the first tab shown.
    if ((GetWindowLongPtrW(h, GWL_STYLE) & TCS_MULTILINE) == 0) {
      RECT client{};
      GetClientRect(h, &client);
      std::vector<RECT> rects(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) {
        SendMessageW(h, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rects[static_cast<size_t>(i)]));
      }
      // The row is taken as scrolled or too long when the last tab ends beyond the client's right
      // edge less 2, or the first one starts left of 2.
      const bool scrolls = rects.back().right > client.right - 2 || rects.front().left < 2;
      const int row = r.bottom - r.top;
      // Leaves room for the two arrows: with a client width of 200 and a row height of 20 the tabs
      // end at 158, the left arrow is clicked at 170 and the right one at 190.
      const int tabsEnd = client.right - 2 * row - 2;
      int first = 0;
      while (first + 1 < count && rects[static_cast<size_t>(first)].left < 2) ++first;
      // The distance the row will have moved once the queued arrow clicks are handled. The
      // rectangles in rects stay as measured, and left and right add this shift to them.
      int shift = 0;
      const auto left = [&](int i) { return rects[static_cast<size_t>(i)].left + shift; };
      const auto right = [&](int i) { return rects[static_cast<size_t>(i)].right + shift; };
      const auto width = [&](int i) { return rects[static_cast<size_t>(i)].right - rects[static_cast<size_t>(i)].left; };
      const auto arrow = [&](bool toLeft) {
        POINT at{toLeft ? client.right - row - row / 2 : client.right - row / 2, (r.top + r.bottom) / 2};
        ClientToScreen(h, &at);
        Mouse(WM_LBUTTONDOWN, at, 0);
        Mouse(WM_LBUTTONUP, at, 0);
      };
      // Each click brings back the tab just before the first one shown. With tabs of 60 at -118,
      // -58 and 2, first is 2; reaching tab 0 takes two clicks and a shift of 120, which puts its
      // left edge at 2.
      while (scrolls && left(index) < 2 && first > 0) {
        --first;
        shift += width(first);
        arrow(true);
      }
      // With tabs of 60 at 2, 62, 122 and 182 and the end at 158, tab 2 ends at 182. One click
      // shifts the row by -60, so the tab ends at 122 and the loop stops. It also stops when the
      // last tab fits or the wanted tab is the first one shown.
      while (scrolls && right(index) > tabsEnd && right(count - 1) > tabsEnd && first < index) {
        shift -= width(first);
        ++first;
        arrow(false);
      }
      // The tab is clicked where it will be after the arrow clicks, which are ahead of this click
      // in the queue.
      OffsetRect(&r, shift, 0);
    }
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(h, &p);
    Mouse(WM_LBUTTONDOWN, p, 0);
    Mouse(WM_LBUTTONUP, p, 0);
    return;
  }
  Fail(s, "the control is no combo box, list box, list view or tab control");
}

void RunAnswer(const HostUiStep& s) {
  HostModalScope* scope = HostInnermostModalScope();
  const bool boxUp = scope != nullptr && scope->kind() == HostModalKind::MessageBox;
  // This answer is optional: without a box it does nothing and records no error, whereas any other
  // answer fails just below.
  if (s.answer == kHostUiAnswerDefaultIfUp && !boxUp) return;
  if (!boxUp) return Fail(s, "no message box is up");
  std::vector<int> buttons = BoxButtons(scope->boxType);
  if (s.answer == kHostUiAnswerDefault || s.answer == kHostUiAnswerDefaultIfUp) {
    scope->answer = BoxDefaultAnswer(scope->boxType);
    scope->End();
    return;
  }
  if (std::find(buttons.begin(), buttons.end(), s.answer) == buttons.end()) {
    Fail(s, "the message box has no such button");
    // A wrong button is an error, yet the box still ends, with its escape answer, so that the
    // script does not stay stuck behind it.
    scope->answer = BoxEscapeAnswer(scope->boxType);
  } else {
    scope->answer = s.answer;
  }
  scope->End();
}

void RunPick(const HostUiStep& s) {
  HostModalScope* scope = HostInnermostModalScope();
  if (!scope || scope->kind() != HostModalKind::Menu) return Fail(s, "no menu is up");
  // A negative position closes the menu with nothing picked; the scope's picked flag is not set
  // here.
  if (s.index < 0) {
    scope->End();
    return;
  }
  UINT id = 0;
  std::string why;
  // A user's click on an item that cannot be chosen leaves the menu up.
  if (!MenuItemPickable(scope->menu, s.index, &id, &why)) return Fail(s, why);
  scope->answer = static_cast<int>(id);
  // Set along with the answer, before the scope ends, so that a chosen item can be told from a
  // closed menu.
  scope->picked = true;
  scope->End();
}

// The box that waits: the last one of the journal not yet answered (a box
// shown while another waits is answered first).
const HostMessageBoxRecord* WaitingBox() {
  const std::vector<HostMessageBoxRecord>& boxes = Sc().boxes;
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    if (it->answer == 0) return &*it;
  }
  return nullptr;
}

// Errors are narrow strings, so each UTF-16 unit outside printable ASCII becomes a question mark;
// a line break in a box text is shown that way too.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  return out;
}

// A message box has no window of its own: a step meant for a window would
// reach the dialog under the box, which a user cannot touch while the box
// is up. Such a step is refused, naming the box; only `answer` ends it.
bool RefusedWhileABoxWaits(const HostUiStep& s) {
  switch (s.kind) {
    case HostUiStepKind::Answer:
    case HostUiStepKind::Check:
    case HostUiStepKind::Wait:
    case HostUiStepKind::Capture: return false;
    default: break;
  }
  HostModalScope* scope = HostInnermostModalScope();
  if (scope == nullptr || scope->kind() != HostModalKind::MessageBox) return false;
  const HostMessageBoxRecord* box = WaitingBox();
  std::string what = "a message box waits";
  if (box != nullptr) what += " (\"" + Narrow(box->text) + "\", caption \"" + Narrow(box->caption) + "\")";
  Fail(s, what + ": only `answer` reaches it, the step was not run");
  return true;
}

void Run(const HostUiStep& s) {
  // The check comes before any target is looked up, so a refused step leaves the dialog under the
  // box alone. It is already out of the queue and is not tried again.
  if (RefusedWhileABoxWaits(s)) return;
  switch (s.kind) {
    case HostUiStepKind::Answer: return RunAnswer(s);
    case HostUiStepKind::Pick: return RunPick(s);
    case HostUiStepKind::Check:
      if (s.check) s.check();
      return;
    case HostUiStepKind::Wait: return;  // handled by the runner
    default: break;
  }
  HWND h = StepTarget(s);
  if (!h) {
    // A button that is held must come up even when its target has gone, otherwise the tracking
    // loop would keep waiting. It is released at the cursor's place.
    if (s.kind == HostUiStepKind::Release) {  // release the button where it is
      POINT p{};
      GetCursorPos(&p);
      Mouse(WM_LBUTTONUP, p, s.modifiers);
      return;
    }
    return Fail(s, "no such control in the window");
  }
  switch (s.kind) {
    case HostUiStepKind::Click: {
      POINT p = ScreenPoint(h, s);
      Mouse(WM_LBUTTONDOWN, p, s.modifiers);
      Mouse(WM_LBUTTONUP, p, s.modifiers);
      return;
    }
    case HostUiStepKind::DoubleClick: {
      POINT p = ScreenPoint(h, s);
      // Queued as two complete clicks at the same point; no double click message is made here.
      for (int i = 0; i < 2; ++i) {
        Mouse(WM_LBUTTONDOWN, p, s.modifiers);
        Mouse(WM_LBUTTONUP, p, s.modifiers);
      }
      return;
    }
    case HostUiStepKind::RightClick: {
      POINT p = ScreenPoint(h, s);
      Mouse(WM_RBUTTONDOWN, p, s.modifiers);
      Mouse(WM_RBUTTONUP, p, s.modifiers);
      return;
    }
    case HostUiStepKind::Press: Mouse(WM_LBUTTONDOWN, ScreenPoint(h, s), s.modifiers); return;
    case HostUiStepKind::Release: {
      POINT p{};
      // Without a point or an id the release happens at the cursor, where the last move left it,
      // and not in the middle of the root window.
      if (s.hasPoint || s.id)
        p = ScreenPoint(h, s);
      else
        GetCursorPos(&p);
      Mouse(WM_LBUTTONUP, p, s.modifiers);
      return;
    }
    case HostUiStepKind::Move: Mouse(WM_MOUSEMOVE, ScreenPoint(h, s), s.modifiers); return;
    case HostUiStepKind::Scroll:
      // One notch is 120, the standard wheel unit, and the sign is kept: -2 notches give -240.
      Mouse(WM_MOUSEWHEEL, ScreenPoint(h, s), s.modifiers, static_cast<WPARAM>(static_cast<SHORT>(s.count * 120)));
      return;
    case HostUiStepKind::Type:
      // Typing into a control that does not have the focus is what a user
      // does after tabbing into it: the dialog manager selects an edit's
      // whole text then, so the typed text replaces it.
      if ((s.id || s.window) && GetFocus() != h) {
        SetFocus(h);
        if (SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(h, EM_SETSEL, 0, -1);
      }
      // Only WM_CHAR is queued for each UTF-16 unit, with no key down or key up around it. Keys
      // that are not text need a Key step.
      for (char16_t c : s.text) Key(WM_CHAR, c, s.modifiers);
      return;
    case HostUiStepKind::Key:
      if ((s.id || s.window) && GetFocus() != h) SetFocus(h);
      Key(WM_KEYDOWN, static_cast<WPARAM>(s.key), s.modifiers);
      Key(WM_KEYUP, static_cast<WPARAM>(s.key), s.modifiers);
      return;
    case HostUiStepKind::Select: return RunSelect(h, s);
    case HostUiStepKind::Position: return RunPosition(h, s);
    case HostUiStepKind::Capture:
      if (!HostUiCaptureWindow(h, s.path)) Fail(s, "the picture could not be written to " + s.path);
      return;
    default: return;
  }
}

// The next due time of a timer of this thread, or 0.
ULONGLONG NextTimerDue() {
  Guard g(Lock());
  ULONGLONG best = 0;
  for (const Timer& t : S().timers)
    if (t.thread == GetCurrentThreadId() && (!best || t.due < best)) best = t.due;
  return best;
}

}  // namespace

bool ScriptRunStep() {
  Script& sc = Sc();
  if (sc.steps.empty()) return false;
  if (sc.steps.front().kind == HostUiStepKind::Wait) {
    // The clock moves to the next due timer at most, so each timer fires
    // when it falls due within the wait.
    if (!sc.waiting) {
      sc.waiting = true;
      sc.waitLeft = sc.steps.front().ms;
    }
    // A wait of 100 with a timer due in 30 moves the clock by 30 and leaves 70. The step stays at
    // the front and the call returns true, so the loop can dispatch the timer before the remaining
    // time passes.
    DWORD delta = sc.waitLeft;
    const ULONGLONG now = HostUiNow();
    const ULONGLONG due = NextTimerDue();
    if (due > now && due - now < delta) delta = static_cast<DWORD>(due - now);
    if (delta) HostAdvanceTickCount(delta);
    sc.waitLeft -= delta;
    // A wait of 0 gets here at once and is removed without moving the clock.
    if (sc.waitLeft == 0) {
      sc.waiting = false;
      sc.steps.pop_front();
    }
    return true;
  }
  // The step is taken out of the queue before it runs. Running it may push a follow-up step to the
  // front, and messages it sends may open a modal loop that takes the next steps from inside this
  // call.
  HostUiStep step = std::move(sc.steps.front());
  sc.steps.pop_front();
  Run(step);
  return true;
}

void ScriptError(const std::string& message) { Sc().errors.push_back(message); }

// Ends whatever still waits when no step is left, so that a script that is too short ends in an
// error entry and not in a loop without end.
void ScriptLoopRanOut(HostModalScope* scope) {
  switch (scope->kind()) {
    case HostModalKind::Dialog: {
      HWND dlg = scope->window();
      ScriptError("the script ran out while a dialog waited: it got IDCANCEL");
      // The dialog gets the command its Cancel button would send, so its own procedure can react
      // first.
      SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
      bool ended = true;
      {
        Guard g(Lock());
        Window* w = Find(dlg);
        // A window that no longer exists counts as ended too. The lock is held for this look only
        // and is released before EndDialog is called.
        ended = !w || w->ended;
      }
      // Reached when the dialog's procedure did not act on the cancel command; the dialog is then
      // ended directly.
      if (!ended) EndDialog(dlg, IDCANCEL);
      return;
    }
    case HostModalKind::MessageBox:
      scope->answer = BoxEscapeAnswer(scope->boxType);
      ScriptError("the script ran out while a message box waited: it got " + std::to_string(scope->answer));
      scope->End();
      return;
    case HostModalKind::Menu:
      ScriptError("the script ran out while a menu was up: it was cancelled");
      scope->End();
      return;
    case HostModalKind::Tracking: {
      ScriptError("the script ran out while a button was held: it was released");
      POINT p{};
      GetCursorPos(&p);
      // The scope is not ended here. The queued button release is what lets the tracking loop
      // finish in its usual way.
      Mouse(WM_LBUTTONUP, p, 0);
      return;
    }
  }
}

// The index returned identifies the record for JournalBoxAnswer. Until then its answer is expected
// to be 0, which WaitingBox reads as still up.
size_t JournalBox(const HostMessageBoxRecord& record) {
  Sc().boxes.push_back(record);
  return Sc().boxes.size() - 1;
}

void JournalBoxAnswer(size_t entry, int answer) {
  // The journal may have been cleared since the box was shown, so an entry beyond its end is
  // dropped.
  if (entry < Sc().boxes.size()) Sc().boxes[entry].answer = answer;
}

void JournalBeep(UINT type) { Sc().beeps.push_back(type); }

size_t JournalMenu(const HostMenuRecord& record) {
  Sc().menus.push_back(record);
  return Sc().menus.size() - 1;
}

void JournalMenuPick(size_t entry, UINT id) {
  // Guarded like the box answer, for a menu that was journalled before a reset.
  if (entry < Sc().menus.size()) Sc().menus[entry].picked = id;
}

}  // namespace zelt_user

using namespace zelt_user;

// ---- Steps ----

HostUiStep HostUiStep::Click(int id) {
  HostUiStep s;
  s.kind = HostUiStepKind::Click;
  s.id = id;
  return s;
}
HostUiStep HostUiStep::ClickAt(int id, int x, int y, WPARAM modifiers) {
  // Starts from Click and sets the point; Press and Move build on this in turn and must change the
  // kind afterwards.
  HostUiStep s = Click(id);
  s.hasPoint = true;
  s.at = POINT{x, y};
  s.modifiers = modifiers;
  return s;
}
HostUiStep HostUiStep::DoubleClick(int id) {
  HostUiStep s = Click(id);
  s.kind = HostUiStepKind::DoubleClick;
  return s;
}
HostUiStep HostUiStep::RightClick(int id, WPARAM modifiers) {
  HostUiStep s = Click(id);
  s.kind = HostUiStepKind::RightClick;
  s.modifiers = modifiers;
  return s;
}
HostUiStep HostUiStep::Press(int id) {
  HostUiStep s = Click(id);
  s.kind = HostUiStepKind::Press;
  return s;
}
HostUiStep HostUiStep::PressAt(int id, int x, int y) {
  HostUiStep s = ClickAt(id, x, y);
  s.kind = HostUiStepKind::Press;
  return s;
}
HostUiStep HostUiStep::Release(int id) {
  HostUiStep s = Click(id);
  s.kind = HostUiStepKind::Release;
  return s;
}
HostUiStep HostUiStep::Move(int id, int x, int y) {
  HostUiStep s = ClickAt(id, x, y);
  s.kind = HostUiStepKind::Move;
  return s;
}
HostUiStep HostUiStep::Type(int id, std::u16string text) {
  HostUiStep s = Click(id);
  s.kind = HostUiStepKind::Type;
  s.text = std::move(text);
  return s;
}
HostUiStep HostUiStep::Key(int id, int virtualKey, WPARAM modifiers) {
  HostUiStep s = Click(id);
  s.kind = HostUiStepKind::Key;
  s.key = virtualKey;
  s.modifiers = modifiers;
  return s;
}
HostUiStep HostUiStep::Select(int id, int index) {
  HostUiStep s = Click(id);
  s.kind = HostUiStepKind::Select;
  s.index = index;
  return s;
}
HostUiStep HostUiStep::Position(int id, std::u16string direction) {
  HostUiStep s;
  s.kind = HostUiStepKind::Position;
  s.id = id;
  s.text = std::move(direction);
  return s;
}
HostUiStep HostUiStep::PositionAt(int id, int position) {
  HostUiStep s;
  s.kind = HostUiStepKind::Position;
  s.id = id;
  s.index = position;
  return s;
}
HostUiStep HostUiStep::SelectText(int id, std::u16string text) {
  // The row is -1 on purpose: the search for a tab's caption takes an unchanged index as not
  // found.
  HostUiStep s = Select(id, -1);
  s.text = std::move(text);
  return s;
}
HostUiStep HostUiStep::Scroll(int id, int notches) {
  HostUiStep s = Click(id);
  s.kind = HostUiStepKind::Scroll;
  s.count = notches;
  return s;
}
HostUiStep HostUiStep::Wait(DWORD ms) {
  HostUiStep s;
  s.kind = HostUiStepKind::Wait;
  s.ms = ms;
  return s;
}
HostUiStep HostUiStep::Answer(int answer) {
  HostUiStep s;
  s.kind = HostUiStepKind::Answer;
  s.answer = answer;
  return s;
}
HostUiStep HostUiStep::Pick(int position) {
  HostUiStep s;
  s.kind = HostUiStepKind::Pick;
  // All negative positions become -1, which RunPick takes as closing the menu.
  s.index = position < 0 ? -1 : position;
  return s;
}
HostUiStep HostUiStep::Check(std::function<void()> check) {
  HostUiStep s;
  s.kind = HostUiStepKind::Check;
  s.check = std::move(check);
  return s;
}
HostUiStep HostUiStep::Capture(std::string hostPath, int id) {
  HostUiStep s;
  s.kind = HostUiStepKind::Capture;
  s.path = std::move(hostPath);
  s.id = id;
  return s;
}

// ---- The script ----

void HostUiScriptSet(std::vector<HostUiStep> steps) {
  Script& sc = Sc();
  // Replaces the queue and clears the errors and any wait in progress, but keeps the journals of
  // boxes, beeps and menus. HostUiScriptReset clears those as well.
  sc.steps.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  sc.errors.clear();
  sc.waiting = false;
}

void HostUiScriptAppend(HostUiStep step) { Sc().steps.push_back(std::move(step)); }

size_t HostUiScriptRemaining() { return Sc().steps.size(); }

std::vector<std::string> HostUiScriptErrors() { return Sc().errors; }

void HostUiScriptReset() {
  Script& sc = Sc();
  sc.steps.clear();
  sc.errors.clear();
  sc.boxes.clear();
  sc.beeps.clear();
  sc.menus.clear();
  // A wait cut short must not leave its rest behind: with the flag cleared, the next wait loads
  // waitLeft afresh.
  sc.waiting = false;
}

std::vector<HostMessageBoxRecord> HostMessageBoxJournal() { return Sc().boxes; }
std::vector<UINT> HostBeepJournal() { return Sc().beeps; }
std::vector<HostMenuRecord> HostMenuJournal() { return Sc().menus; }

// Runs the script outside a modal loop. The result covers only the errors added during this call,
// so earlier ones in the list do not make it false.
bool HostUiRun() {
  EnsureStarted();
  const size_t before = Sc().errors.size();
  // The bound ends a run whose steps never run out, for example when a check keeps appending new
  // ones.
  for (int guard = 0; guard < 1000000; ++guard) {
    // Pumping first lets the input queued by one step take effect before the next step looks at
    // the windows.
    PumpPending();
    if (!ScriptRunStep()) break;
  }
  // Delivers what the last step queued, so its effects are there when the call returns.
  PumpPending();
  return Sc().errors.size() == before;
}

namespace {

// The whole string must be one decimal number within the limits. Trailing characters are refused,
// as in "12x", and a number too big for long is clamped by strtol and then fails the range test.
bool ParseInt(const std::string& s, long min, long max, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end || v < min || v > max) return false;
  *out = v;
  return true;
}

std::string Unquote(const std::string& s) {
  // Takes off one pair of outer quotes and treats nothing inside as an escape. A lone quote has
  // size 1 and stays as it is.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

// Reads one step per line, skipping blank lines and lines that begin with #. Steps are gathered in
// a local list and handed over only when the whole text is good, so on failure the caller's list
// is unchanged and the error names the line.
bool HostUiScriptParse(const std::string& text, std::vector<HostUiStep>* steps, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::vector<HostUiStep> out;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // Text with CRLF line ends leaves a carriage return on each line, which would otherwise become
    // part of the typed text or the file path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    line = line.substr(first);
    std::istringstream words(line);
    std::string verb;
    std::string arg;
    words >> verb;
    HostUiStep step;
    long id = 0;
    auto readId = [&]() {
      words >> arg;
      return ParseInt(arg, 0, 65535, &id);
    };
    if (verb == "click" || verb == "dblclick" || verb == "rclick") {
      if (!readId()) return fail("a control id (0-65535) must follow " + verb);
      step = verb == "click" ? HostUiStep::Click(static_cast<int>(id))
             : verb == "dblclick" ? HostUiStep::DoubleClick(static_cast<int>(id))
                                  : HostUiStep::RightClick(static_cast<int>(id));
      std::string xs;
      std::string ys;
      if (words >> xs) {
        long x = 0;
        long y = 0;
        // The point is optional, but X without Y is an error. Negative values are allowed, so a
        // click can fall outside the control's client area.
        if (!(words >> ys) || !ParseInt(xs, -32768, 32767, &x) || !ParseInt(ys, -32768, 32767, &y))
          return fail("a point is two numbers X Y");
        step.hasPoint = true;
        step.at = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
      }
    } else if (verb == "type") {
      if (!readId()) return fail("a control id (0-65535) must follow type");
      std::string rest;
      std::getline(words, rest);
      // Only the single space after the id is dropped; further spaces are typed. Quotes keep
      // spaces visible: type 5 "  a" types two spaces and an a.
      if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
      step = HostUiStep::Type(static_cast<int>(id), HostToUtf16(Unquote(rest)));
    } else if (verb == "select") {
      if (!readId()) return fail("a control id (0-65535) must follow select");
      std::string rest;
      std::getline(words, rest);
      size_t b = rest.find_first_not_of(' ');
      rest = b == std::string::npos ? std::string() : rest.substr(b);
      long row = 0;
      // The quotes decide the meaning: select 7 "3" looks for a row with the text 3, while select
      // 7 3 takes the row with index 3. Text without quotes is an error.
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        step = HostUiStep::SelectText(static_cast<int>(id), HostToUtf16(Unquote(rest)));
      else if (ParseInt(rest, 0, 0xFFFF, &row))
        step = HostUiStep::Select(static_cast<int>(id), static_cast<int>(row));
      else
        return fail("select takes a row number or a \"text\"");
    } else if (verb == "key") {
      if (!readId()) return fail("a control id (0-65535) must follow key");
      words >> arg;
      static const std::pair<const char*, int> kKeys[] = {
          {"up", VK_UP},       {"down", VK_DOWN}, {"left", VK_LEFT}, {"right", VK_RIGHT},   {"enter", VK_RETURN},
          {"esc", VK_ESCAPE},  {"space", VK_SPACE}, {"tab", VK_TAB}, {"home", VK_HOME},     {"end", VK_END},
          {"back", VK_BACK},   {"delete", VK_DELETE}, {"f1", VK_F1}, {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT}};
      int vk = 0;
      for (auto& [name, code] : kKeys)
        if (arg == name) vk = code;
      // No key in the table has the code 0, so 0 still stands for a name that was not found.
      if (!vk) return fail("unknown key '" + arg + "'");
      step = HostUiStep::Key(static_cast<int>(id), vk);
    } else if (verb == "scroll") {
      if (!readId()) return fail("a control id (0-65535) must follow scroll");
      words >> arg;
      long position = 0;
      if (arg == "up" || arg == "down" || arg == "pageup" || arg == "pagedown")
        step = HostUiStep::Position(static_cast<int>(id), HostToUtf16(arg));
      else if (ParseInt(arg, -32768, 32767, &position))
        step = HostUiStep::PositionAt(static_cast<int>(id), static_cast<int>(position));
      else
        return fail("scroll takes up, down, pageup, pagedown or a position");
    } else if (verb == "wait") {
      long ms = 0;
      words >> arg;
      if (!ParseInt(arg, 0, 3600000, &ms)) return fail("wait takes milliseconds (0-3600000)");
      step = HostUiStep::Wait(static_cast<DWORD>(ms));
    } else if (verb == "answer") {
      words >> arg;
      static const std::pair<const char*, int> kAnswers[] = {{"ok", IDOK},         {"cancel", IDCANCEL},
                                                             {"yes", IDYES},       {"no", IDNO},
                                                             {"retry", IDRETRY},   {"abort", IDABORT},
                                                             {"ignore", IDIGNORE}};
      int a = 0;
      for (auto& [name, code] : kAnswers)
        if (arg == name) a = code;
      if (arg == "default") a = kHostUiAnswerDefault;
      if (!a) return fail("answer takes ok, cancel, yes, no, retry, abort, ignore or default");
      step = HostUiStep::Answer(a);
    } else if (verb == "pick") {
      words >> arg;
      long position = 0;
      if (arg == "cancel")
        step = HostUiStep::Pick(-1);
      else if (ParseInt(arg, 0, 255, &position))
        step = HostUiStep::Pick(static_cast<int>(position));
      else
        return fail("pick takes an item position (0-255) or cancel");
    } else if (verb == "png") {
      std::string rest;
      std::getline(words, rest);
      size_t b = rest.find_first_not_of(' ');
      if (b == std::string::npos) return fail("png takes a file path");
      step = HostUiStep::Capture(Unquote(rest.substr(b)));
    } else {
      return fail("unknown step '" + verb + "'");
    }
    // Kept so that an error at run time can quote the script line in place of the step's kind and
    // id.
    step.line = line;
    out.push_back(std::move(step));
  }
  if (steps) *steps = std::move(out);
  return true;
}
