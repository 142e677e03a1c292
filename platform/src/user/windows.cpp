// Window objects and classes: registration, creation and destruction, the
// window longs, relations, visibility, enabling, geometry and texts, and the
// default window procedure.
#include <algorithm>
#include <cstring>

#include "platform/kernel.h"
#include "platform/text.h"
#include "window_state.h"

namespace zelt_user {

// Holds the tables of windows and classes and carries out the calls that create, relate, show,
// move, name and destroy windows. A handle is a key into State.windows; a Window pointer from Find
// or Get holds only under the lock, so methods copy what they need, end their Guard, send messages
// through CallProc and look the handle up again. Creation runs from FindClass through WM_NCCREATE
// and WM_CREATE to ShowWindow; destruction sends WM_DESTROY from the parent down, then
// WM_NCDESTROY from the children up. The mutex is recursive because these calls nest, as when
// HostUiAddMachineWindow registers a class under its own Guard.
std::recursive_mutex& Lock() {
  static std::recursive_mutex m;
  return m;
}

State& S() {
  static State* s = new State();  // lives until exit: modules may still call in at unload
  return *s;
}

// The pointer belongs to the table and dies when SendNcDestroyAndFree erases the entry, so do not
// keep it past the Guard or across a call that runs a procedure.
Window* Find(HWND h) {
  if (!h) return nullptr;
  auto it = S().windows.find(reinterpret_cast<uintptr_t>(h));
  return it == S().windows.end() ? nullptr : it->second.get();
}

Window* Get(HWND h) {
  Window* w = Find(h);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Handles count up in steps of four (0x20000, 0x20004, ...) and freed ones are not handed out
// again, so a stale handle does not come to mean a newer window. The desktop's 0x10010 lies below
// the first one.
HWND NewHandle() {
  uintptr_t v = S().nextHandle;
  S().nextHandle += 4;
  return reinterpret_cast<HWND>(v);
}

// Folds only a to z. The result is the key of systemClasses and both sides of SameClass, so a
// change here must apply to registration and lookup alike.
std::u16string UpperName(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

// Each UTF-16 unit outside ASCII becomes one question mark, so a surrogate pair gives two.
std::string Narrow(std::u16string_view s) {
  std::string r;
  for (char16_t c : s) r += (c < 0x80) ? static_cast<char>(c) : '?';
  return r;
}

namespace {

// An atom passed in place of a name gives an empty string; callers ask AtomOf first. Reads at most
// 256 units, so the scan ends even without a terminator within that length.
std::u16string NameOf(LPCWSTR name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) return {};
  size_t n = 0;
  while (n < 256 && name[n]) ++n;
  return std::u16string(name, n);
}

// An atom travels as a small integer in the pointer itself; 0 means the argument is a real string,
// or null.
ATOM AtomOf(LPCWSTR name) {
  return IS_INTRESOURCE(name) ? static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)) : 0;
}

bool SameClass(const ClassRec& c, LPCWSTR name) {
  if (ATOM a = AtomOf(name)) return c.atom == a;
  return UpperName(c.name) == UpperName(NameOf(name));
}

}  // namespace

// The module's own classes come first, then classes any module registered with CS_GLOBALCLASS,
// then the system's, so a module can register its own BUTTON and get that one. The caller holds
// the lock.
std::shared_ptr<ClassRec> FindClass(HINSTANCE instance, LPCWSTR name) {
  if (!name) return nullptr;
  State& s = S();
  for (auto& [inst, c] : s.appClasses)
    if (inst == instance && SameClass(*c, name)) return c;
  for (auto& [inst, c] : s.appClasses)
    if ((c->wc.style & CS_GLOBALCLASS) && SameClass(*c, name)) return c;
  // systemClasses is keyed by name, so an atom needs a walk over all entries.
  if (ATOM a = AtomOf(name)) {
    for (auto& [key, c] : s.systemClasses)
      if (c->atom == a) return c;
    return nullptr;
  }
  auto it = s.systemClasses.find(UpperName(NameOf(name)));
  return it == s.systemClasses.end() ? nullptr : it->second;
}

// The outer border is chosen by the strongest style, then client edges, caption and scroll bars
// are added. WS_CAPTION with WS_VSCROLL and WS_EX_CLIENTEDGE gives 3 + 2 = 5 on the left and at
// the bottom, 5 plus the caption height at the top and 5 plus the bar width on the right.
// Painting, hit testing and client sizes all rest on these numbers.
RECT FrameInsets(const Window& w) {
  int b = 0;
  if (w.style & WS_THICKFRAME)
    b = 4;
  else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME))
    b = 3;
  else if (w.style & WS_BORDER)
    b = 1;
  if (w.exStyle & WS_EX_CLIENTEDGE) b += 2;
  if (w.exStyle & WS_EX_STATICEDGE) b += 1;
  int top = b;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; testing for non-zero
  // would give a plain bordered window a caption.
  if ((w.style & WS_CAPTION) == WS_CAPTION) top += GetSystemMetrics(SM_CYCAPTION);
  RECT r{b, top, b, b};
  int sx = (w.style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  int sy = (w.style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  r.right += sx;
  r.bottom += sy;
  return r;
}

// Works with ClientOriginScreen in turns up to the top-level window. With the parent at left 100
// and a left inset of 3, a child at left 10 lands at 113 on the screen.
RECT WindowRectScreen(const Window& w) {
  RECT r = w.rect;
  if (Window* p = Find(w.parent)) {
    POINT o = ClientOriginScreen(*p);
    OffsetRect(&r, o.x, o.y);
  }
  return r;
}

POINT ClientOriginScreen(const Window& w) {
  RECT r = WindowRectScreen(w);
  RECT in = FrameInsets(w);
  return POINT{r.left + in.left, r.top + in.top};
}

// Returns null when the handle, or a parent on the way up, is no longer a window. Owners are not
// followed; GA_ROOTOWNER does that.
HWND RootOf(HWND h) {
  Window* w = Find(h);
  while (w && w->parent) {
    h = w->parent;
    w = Find(h);
  }
  return w ? h : nullptr;
}

// A child can carry WS_VISIBLE while a hidden ancestor keeps it off the screen, so each level is
// checked. Hidden owners do not matter.
bool VisibleChain(const Window& w) {
  const Window* p = &w;
  while (p) {
    if (!(p->style & WS_VISIBLE)) return false;
    p = Find(p->parent);
  }
  return true;
}

bool EnabledChain(const Window& w) {
  const Window* p = &w;
  while (p) {
    if (p->style & WS_DISABLED) return false;
    p = Find(p->parent);
  }
  return true;
}

// The Guard ends before the procedure is called, but the mutex is recursive: a caller that still
// holds a Guard of its own would keep the lock during the call, so it must leave its scope first.
LRESULT CallProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(h, msg, wParam, lParam) : 0;
}

namespace {

// Windows of the machine (the taskbar ...) never take a click.
LRESULT CALLBACK MachineWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return DefWindowProcW(h, msg, wParam, lParam);
}

void RegisterCoreClasses() {
  WNDCLASSEXW dlg{};
  dlg.cbSize = sizeof dlg;
  dlg.style = CS_DBLCLKS | CS_SAVEBITS;
  dlg.lpfnWndProc = DialogClassProc;
  // Gives dialogs the extra bytes that Get/SetWindowLongPtrW reach through non-negative offsets.
  dlg.cbWndExtra = DLGWINDOWEXTRA;
  dlg.lpszClassName = kDialogClassName;
  HostRegisterSystemClass(dlg);
}

}  // namespace

void EnsureStarted() {
  static std::once_flag once;
  // The registration below must not reach EnsureStarted again, since a nested call_once on the
  // same flag would wait for itself. That is why it goes through HostRegisterSystemClass, which
  // does not call it, and not through RegisterClassExW.
  std::call_once(once, [] {
    RegisterCoreClasses();
    HostRegisterStandardControls();
  });
}

// May be called with no surface. EnsureSurface makes a new one when the next DC or picture needs
// it.
void DropSurface(Window& w) {
  if (w.surface) DeleteObject(w.surface);
  w.surface = nullptr;
}

}  // namespace zelt_user

using namespace zelt_user;

bool HostRegisterSystemClass(const WNDCLASSEXW& cls) {
  if (!cls.lpszClassName || IS_INTRESOURCE(cls.lpszClassName) || !cls.lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  Guard g(Lock());
  std::u16string key = UpperName(NameOf(cls.lpszClassName));
  if (S().systemClasses.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return false;
  }
  auto c = std::make_shared<ClassRec>();
  c->name = NameOf(cls.lpszClassName);
  c->wc = cls;
  c->wc.hInstance = nullptr;
  c->wc.lpszClassName = nullptr;  // the name lives in `name`
  // System and application classes draw atoms from one counter, so an atom names one class across
  // both tables.
  c->atom = S().nextAtom++;
  c->system = true;
  S().systemClasses[key] = c;
  return true;
}

// A window of the machine (the taskbar ...) for FindWindowW.
HWND HostUiAddMachineWindow(LPCWSTR className, LPCWSTR title, RECT rect) {
  EnsureStarted();
  {
    Guard g(Lock());
    // Several machine windows may share a class; only the first one registers it.
    if (!FindClass(nullptr, className)) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = MachineWindowProc;
      wc.lpszClassName = className;
      HostRegisterSystemClass(wc);
    }
  }
  // Called after the Guard has ended, because creation runs the window's procedure.
  return CreateWindowExW(WS_EX_TOOLWINDOW, className, title, WS_POPUP | WS_VISIBLE, rect.left, rect.top,
                         rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
}

extern "C" {

// ---- Rectangles ----

BOOL SetRect(LPRECT r, int l, int t, int rr, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rr, b};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// Null counts as empty, and so does a rectangle whose edges are swapped, not just one of zero
// size.
BOOL IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom; }
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// Left and top belong to the rectangle, right and bottom do not: {0,0,10,10} holds (9,9) but not
// (10,10), so neighbours that touch share no point.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // Built in a local first, so the target may be one of the sources, as when MakeWindowDc narrows
  // its bounds in place. Without overlap the target becomes all zeros.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *d = RECT{};
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // An empty side is left out rather than joined, or its corner would stretch the result;
  // ValidateRect and UnionInto rely on this.
  if (IsRectEmpty(a)) {
    *d = IsRectEmpty(b) ? RECT{} : *b;
  } else if (IsRectEmpty(b)) {
    *d = *a;
  } else {
    *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(d);
}

// ---- Classes ----

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  EnsureStarted();
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpfnWndProc || !wc->lpszClassName ||
      IS_INTRESOURCE(wc->lpszClassName) || wc->cbWndExtra < 0 || wc->cbWndExtra > 40000 || wc->cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Guard g(Lock());
  // Only the same module's classes clash; another module, or the system, may already use the name.
  for (auto& [inst, c] : S().appClasses) {
    if (inst == wc->hInstance && SameClass(*c, wc->lpszClassName)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<ClassRec>();
  c->name = NameOf(wc->lpszClassName);
  c->wc = *wc;
  // The caller's strings need not outlive the call, so the stored copy keeps no pointers to them;
  // the name was copied into `name`.
  c->wc.lpszClassName = nullptr;
  c->wc.lpszMenuName = nullptr;
  c->atom = S().nextAtom++;
  S().appClasses.emplace_back(wc->hInstance, c);
  return c->atom;
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
  Guard g(Lock());
  auto& list = S().appClasses;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first == instance && SameClass(*it->second, name)) {
      // Refused while a window still uses this very record. Windows are matched by the record and
      // not by name, so another module's class of the same name does not block it.
      for (auto& [h, w] : S().windows) {
        if (w->cls == it->second) {
          SetLastError(ERROR_CLASS_HAS_WINDOWS);
          return FALSE;
        }
      }
      list.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* out) {
  EnsureStarted();
  if (!name || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard g(Lock());
  std::shared_ptr<ClassRec> c;
  // A null instance looks at the system classes alone; otherwise the full FindClass order applies,
  // and a system class is still found last.
  if (!instance) {
    if (ATOM a = AtomOf(name)) {
      for (auto& [key, sc] : S().systemClasses)
        if (sc->atom == a) c = sc;
    } else {
      auto it = S().systemClasses.find(UpperName(NameOf(name)));
      if (it != S().systemClasses.end()) c = it->second;
    }
  } else {
    c = FindClass(instance, name);
  }
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = c->wc;
  out->cbSize = sizeof(WNDCLASSEXW);
  // The stored name pointer is null, so the caller gets back the string it passed in.
  out->lpszClassName = IS_INTRESOURCE(name) ? nullptr : name;
  return TRUE;
}

int GetClassNameW(HWND h, LPWSTR buf, int max) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w) return 0;
  if (!buf || max <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::u16string& n = w->cls->name;
  // Leaves room for the terminator: BUTTON with max 4 gives BUT and returns 3.
  int count = std::min<int>(static_cast<int>(n.size()), max - 1);
  std::memcpy(buf, n.data(), count * sizeof(WCHAR));
  buf[count] = 0;
  return count;
}

// ---- Creation and destruction ----

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parentArg, HMENU menu, HINSTANCE instance, LPVOID param) {
  EnsureStarted();
  constexpr int kDefault = static_cast<int>(0x80000000);
  HWND h = nullptr;
  {
    Guard g(Lock());
    auto cls = FindClass(instance, className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Window* parent = nullptr;
    if (parentArg && parentArg != HWND_DESKTOP) {
      parent = Get(parentArg);
      if (!parent) return nullptr;
    }
    // A child is placed in its parent's list and coordinates, so it cannot exist without one.
    if ((style & WS_CHILD) && !parent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    auto w = std::make_unique<Window>();
    h = NewHandle();
    w->handle = h;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->style = style;
    w->exStyle = exStyle;
    w->instance = instance;
    w->thread = GetCurrentThreadId();
    w->extra.assign(static_cast<size_t>(std::max(0, cls->wc.cbWndExtra)), 0);
    // A default x makes y count as default too, and a default width does the same for the height,
    // giving 300 by 200.
    if (x == kDefault) x = y = 0;
    if (width == kDefault) {
      width = 300;
      height = 200;
    }
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    if (style & WS_CHILD) {
      w->parent = parentArg;
      // For a child the menu argument carries the control's id, the one GetDlgItem looks for.
      w->id = reinterpret_cast<LONG_PTR>(menu);
      parent->children.push_back(h);  // below its siblings
    } else {
      // The owner is raised to its top-level window: a popup made with a button as its parent is
      // owned by the dialog around the button.
      w->owner = parent ? RootOf(parentArg) : nullptr;
      S().topLevels.insert(S().topLevels.begin(), h);
    }
    w->style &= ~WS_VISIBLE;  // shown after WM_CREATE
    // Entered in the table before any message goes out, so the procedure can use its handle from
    // WM_NCCREATE on.
    S().windows[reinterpret_cast<uintptr_t>(h)] = std::move(w);
  }
  // The procedure sees the requested values with the defaults already replaced. Its style still
  // shows WS_VISIBLE, although the window itself stays hidden until the ShowWindow below.
  CREATESTRUCTW cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parentArg;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // WM_NCCREATE refuses with 0, WM_CREATE with -1. IsWindow is asked after each because the
  // procedure may destroy its own window while it handles the message. A refused window goes
  // through DestroyWindow, so it still gets its destroy messages.
  if (!CallProc(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || !IsWindow(h) ||
      CallProc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !IsWindow(h)) {
    if (IsWindow(h)) DestroyWindow(h);
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return nullptr;
  }
  {
    Guard g(Lock());
    if (Window* w = Find(h)) w->created = true;
  }
  RECT cr{};
  GetClientRect(h, &cr);
  CallProc(h, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(cr.right), static_cast<WORD>(cr.bottom)));
  CallProc(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  // A child is shown without activation; a top-level window becomes active.
  if (style & WS_VISIBLE) ShowWindow(h, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  // The messages above may have destroyed the window, so the handle is checked once more.
  return IsWindow(h) ? h : nullptr;
}

BOOL IsWindow(HWND h) {
  Guard g(Lock());
  return Find(h) != nullptr;
}

// True at any depth, but a window is not its own child; callers that mean both also compare the
// handles.
BOOL IsChild(HWND parent, HWND h) {
  Guard g(Lock());
  Window* w = Find(h);
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

namespace {

// The parent hears WM_DESTROY while its children still exist and can be asked for their contents.
// The child list is read afterwards, so children the handler destroyed itself are not visited.
void SendDestroy(HWND h) {
  CallProc(h, WM_DESTROY, 0, 0);
  std::vector<HWND> kids;
  {
    Guard g(Lock());
    if (Window* w = Find(h)) kids = w->children;
  }
  for (HWND k : kids) SendDestroy(k);
}

void SendNcDestroyAndFree(HWND h) {
  std::vector<HWND> kids;
  {
    Guard g(Lock());
    if (Window* w = Find(h)) kids = w->children;
  }
  // Children go first, so each still finds its parent in the table during its own WM_NCDESTROY.
  for (HWND k : kids) SendNcDestroyAndFree(k);
  CallProc(h, WM_NCDESTROY, 0, 0);
  Guard g(Lock());
  Window* w = Find(h);
  if (!w) return;
  State& s = S();
  // From here on each list that could still name the handle is cleaned: siblings, top-level
  // windows, timers, posted messages and input. A new place that stores handles needs its own line
  // here.
  if (Window* p = Find(w->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), h), c.end());
  }
  s.topLevels.erase(std::remove(s.topLevels.begin(), s.topLevels.end(), h), s.topLevels.end());
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [h](const Timer& t) { return t.hwnd == h; }),
                 s.timers.end());
  for (auto& [tid, q] : s.queues)
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [h](const MSG& m) { return m.hwnd == h; }),
                   q.posted.end());
  ForgetWindowInput(h);
  if (s.lastPressWindow == h) s.lastPressWindow = nullptr;
  DropSurface(*w);
  // Frees the Window, so `w` is dead after this; the surface had to be dropped before it.
  s.windows.erase(reinterpret_cast<uintptr_t>(h));
}

// Unlike IsChild, this counts the root itself.
bool InTree(HWND root, HWND h) {
  for (Window* w = Find(h); w; w = Find(w->parent))
    if (w->handle == root) return true;
  return false;
}

}  // namespace

BOOL DestroyWindow(HWND h) {
  std::vector<HWND> owned;
  HWND oldCapture = nullptr;
  bool dropFocus = false;
  bool wasActive = false;
  HWND owner = nullptr;
  {
    Guard g(Lock());
    Window* w = Get(h);
    if (!w) return FALSE;
    if (w->thread != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A second call from inside WM_DESTROY, or from an owned window's handler, ends here instead
    // of sending the messages twice.
    if (w->destroying) return TRUE;
    w->destroying = true;
    w->ended = true;
    owner = w->owner;
    // Only collected here; destroying them runs procedures and changes topLevels, so that waits
    // until the loop and the lock are done.
    for (HWND t : S().topLevels) {
      Window* o = Find(t);
      if (o && o->owner == h && !o->destroying) owned.push_back(t);
    }
    if (S().capture && InTree(h, S().capture)) oldCapture = S().capture;
    dropFocus = S().focus && InTree(h, S().focus);
    wasActive = S().active == h;
  }
  // Owned popups go before their owner, while its handle still works.
  for (HWND o : owned) DestroyWindow(o);
  if (oldCapture) ReleaseCapture();
  if (IsWindowVisible(h)) {
    Guard g(Lock());
    // Needs the window's rectangle and its link to the parent, so it comes before the freeing
    // below.
    InvalidateParentArea(h);
  }
  if (dropFocus) {
    Guard g(Lock());
    // Set directly in the state, so no focus message is sent from here.
    S().focus = nullptr;
  }
  if (wasActive) {
    {
      Guard g(Lock());
      S().active = nullptr;
    }
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
  }
  // Two passes: the whole tree hears WM_DESTROY while all of it still exists, and only then is it
  // taken apart.
  SendDestroy(h);
  SendNcDestroyAndFree(h);
  return TRUE;
}

// ---- Window longs ----

LONG_PTR GetWindowLongPtrW(HWND h, int index) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default: break;
  }
  // Offsets from 0 up address the class's extra bytes and must leave room for a whole LONG_PTR.
  // With 16 bytes and an 8-byte LONG_PTR, offset 8 works and 9 fails.
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR v = 0;
  // Copied bytewise because the offset need not be aligned for a LONG_PTR.
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

LONG_PTR SetWindowLongPtrW(HWND h, int index, LONG_PTR value) {
  LONG_PTR old = 0;
  UINT changed = 0;  // WM_STYLECHANGED for GWL_STYLE or GWL_EXSTYLE
  DWORD oldStyle = 0;
  DWORD newStyle = 0;
  {
    Guard g(Lock());
    Window* w = Get(h);
    if (!w) return 0;
    // An old value of 0 looks like a failure; with the error cleared first, the caller can tell
    // them apart through GetLastError.
    SetLastError(ERROR_SUCCESS);
    switch (index) {
      case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        if (!value) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return 0;
        }
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
      case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
      case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
      case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
      case GWLP_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->owner);
        if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
        return old;
      case GWL_STYLE:
        oldStyle = w->style;
        old = static_cast<LONG>(w->style);
        w->style = static_cast<DWORD>(value);
        newStyle = w->style;
        changed = GWL_STYLE;
        break;
      case GWL_EXSTYLE:
        oldStyle = w->exStyle;
        old = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        newStyle = w->exStyle;
        changed = static_cast<UINT>(GWL_EXSTYLE);
        break;
      default:
        if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
          SetLastError(ERROR_INVALID_INDEX);
          return 0;
        }
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
  }
  // Sent without the lock, and only if a bit really changed. Nothing is repainted here: after
  // changing frame or visibility bits the caller has to invalidate.
  if (changed && oldStyle != newStyle) {
    struct {
      DWORD styleOld;
      DWORD styleNew;
    } ss{oldStyle, newStyle};
    CallProc(h, WM_STYLECHANGED, static_cast<WPARAM>(static_cast<LONG_PTR>(index)), reinterpret_cast<LPARAM>(&ss));
  }
  return old;
}

LONG GetWindowLongW(HWND h, int index) { return static_cast<LONG>(GetWindowLongPtrW(h, index)); }
LONG SetWindowLongW(HWND h, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtrW(h, index, value)); }

LRESULT CallWindowProcW(WNDPROC proc, HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(h, msg, wParam, lParam);
}

// ---- Relations ----

HWND GetParent(HWND h) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  // The owner is reported for popups only; for an overlapped window that has an owner, use
  // GetWindow with GW_OWNER.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND h, UINT flags) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT: return RootOf(h);
    case GA_ROOTOWNER: {
      HWND r = RootOf(h);
      // Follows owners up to one that has none, so a popup of a dialog of the main window yields
      // the main window.
      for (Window* o = Find(r); o && o->owner; o = Find(o->owner)) r = o->owner;
      return r;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetDesktopWindow() {
  // The screen itself: a handle no window ever has.
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
}

HWND GetWindow(HWND h, UINT cmd) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->parent ? nullptr : w->owner;
  // First, last, next and previous work on the window's own level: its parent's children, or the
  // top-level list. The front is topmost, so next means the window below.
  const std::vector<HWND>* list = &S().topLevels;
  if (Window* p = Find(w->parent)) list = &p->children;
  if (list->empty()) return nullptr;
  auto it = std::find(list->begin(), list->end(), h);
  switch (cmd) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list->end() || it == list->begin()) ? nullptr : *(it - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetTopWindow(HWND h) {
  Guard g(Lock());
  if (!h) return S().topLevels.empty() ? nullptr : S().topLevels.front();
  Window* w = Get(h);
  if (!w) return nullptr;
  return w->children.empty() ? nullptr : w->children.front();
}

HWND GetDlgItem(HWND dlg, int id) {
  Guard g(Lock());
  Window* w = Get(dlg);
  if (!w) return nullptr;
  // Looks at direct children only. If two share an id, the one higher in the z-order is found.
  for (HWND c : w->children) {
    Window* cw = Find(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND h) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w) return 0;
  return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
  EnsureStarted();
  Guard g(Lock());
  for (HWND t : S().topLevels) {
    Window* w = Find(t);
    // Windows being destroyed are still in the list but no longer count. A null class or title
    // matches anything; a title has to match exactly, including case.
    if (!w || w->destroying) continue;
    if (className && !SameClass(*w->cls, className)) continue;
    if (title && w->text != NameOf(title)) continue;
    return t;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND h, LPDWORD pid) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w) return 0;
  if (pid) *pid = GetCurrentProcessId();
  return w->thread;
}

// ---- Visibility and enabling ----

BOOL ShowWindow(HWND h, int cmd) {
  bool show = cmd != SW_HIDE;
  bool was = false;
  bool child = false;
  {
    Guard g(Lock());
    Window* w = Get(h);
    if (!w) return FALSE;
    was = (w->style & WS_VISIBLE) != 0;
    child = (w->style & WS_CHILD) != 0;
  }
  // The message, the style change and the invalidation happen only on a real change, so showing a
  // visible window again does not repaint it.
  if (was != show) {
    CallProc(h, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);  // before the change, as on Windows
    Guard g(Lock());
    if (Window* w = Find(h)) {
      if (show) {
        w->style |= WS_VISIBLE;
        // Marks the descendants too, since they could not paint while this window was hidden.
        InvalidateTree(h, true);
      } else {
        InvalidateParentArea(h);
        w->style &= ~WS_VISIBLE;
      }
    }
  }
  if (!show) {
    HWND focus = GetFocus();
    // A hidden window must not keep the keyboard: focus on it or inside it moves to the parent, or
    // to nothing for a top-level window.
    if (focus && (focus == h || IsChild(h, focus))) {
      HWND parent = GetParent(h);
      SetFocus(child ? parent : nullptr);
    }
    if (!child && GetActiveWindow() == h) {
      Guard g(Lock());
      S().active = nullptr;
    }
  } else if (!child && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_SHOWMINNOACTIVE) {
    // Also reached when the window was already visible, so SW_SHOW on a shown top-level window
    // still activates it.
    SetActiveWindow(h);
  }
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND h) {
  Guard g(Lock());
  Window* w = Find(h);
  return w && VisibleChain(*w) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND h, BOOL enable) {
  bool wasDisabled = false;
  {
    Guard g(Lock());
    Window* w = Get(h);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // Nothing to do when the state already fits: enabling an enabled window compares false with
    // false and returns without WM_ENABLE.
    if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
    InvalidateTree(h, true);
  }
  if (!enable) {
    HWND focus = GetFocus();
    // Input is taken away before WM_ENABLE goes out, so the handler already sees the window
    // without focus or capture.
    if (focus && (focus == h || IsChild(h, focus))) SetFocus(nullptr);
    if (GetCapture() == h) ReleaseCapture();
  }
  CallProc(h, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

// Reports the window's own bit only: a child of a disabled window still counts as enabled here,
// and EnabledChain is the test that includes the ancestors.
BOOL IsWindowEnabled(HWND h) {
  Guard g(Lock());
  Window* w = Get(h);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// ---- Geometry ----

BOOL GetWindowRect(HWND h, LPRECT r) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w || !r) return FALSE;
  *r = WindowRectScreen(*w);
  return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT r) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w || !r) return FALSE;
  RECT in = FrameInsets(*w);
  // Kept at 0 when the frame is wider than the window: 5 pixels across with insets of 4 and 4
  // gives a client width of 0, not -3.
  LONG cx = std::max<LONG>(0, (w->rect.right - w->rect.left) - in.left - in.right);
  LONG cy = std::max<LONG>(0, (w->rect.bottom - w->rect.top) - in.top - in.bottom);
  *r = RECT{0, 0, cx, cy};
  return TRUE;
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  bool moved = false;
  bool sized = false;
  RECT client{};
  RECT now{};
  {
    Guard g(Lock());
    Window* w = Get(h);
    if (!w) return FALSE;
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
      r.right = r.left + std::max(0, cx);
      r.bottom = r.top + std::max(0, cy);
    }
    moved = r.left != w->rect.left || r.top != w->rect.top;
    sized = (r.right - r.left) != (w->rect.right - w->rect.left) || (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
    // Uses the old rectangle, so it has to come before the new one is stored; the invalidation
    // further down covers the new place.
    if ((moved || sized) && (w->style & WS_VISIBLE)) InvalidateParentArea(h);
    w->rect = r;
    // Only a top-level window has a surface, and its bitmap must match the window's size.
    if (sized && !w->parent) DropSurface(*w);
    if (!(flags & SWP_NOZORDER)) {
      std::vector<HWND>* list = &S().topLevels;
      if (Window* p = Find(w->parent)) list = &p->children;
      auto it = std::find(list->begin(), list->end(), h);
      if (it != list->end()) {
        // Taken out before the target is looked up, so the position found is right for the
        // shortened list. Moving C after A in A, B, C gives A, C, B. An unknown `after` puts the
        // window on top.
        list->erase(it);
        if (after == HWND_BOTTOM) {
          list->push_back(h);
        } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
          list->insert(list->begin(), h);
        } else {
          auto at = std::find(list->begin(), list->end(), after);
          list->insert(at == list->end() ? list->begin() : at + 1, h);
        }
      }
    }
    if ((moved || sized || !(flags & SWP_NOZORDER)) && (w->style & WS_VISIBLE)) InvalidateTree(h, true);
    now = w->rect;
  }
  // The messages follow the change, without the lock, so a handler that asks for the size or
  // position gets the new one. Showing comes last, with the geometry settled.
  GetClientRect(h, &client);
  if (moved) CallProc(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(now.left), static_cast<WORD>(now.top)));
  if (sized) CallProc(h, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL) {
  return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  Guard g(Lock());
  POINT a{};
  POINT b{};
  if (from && from != GetDesktopWindow()) {
    Window* w = Get(from);
    if (!w) return 0;
    a = ClientOriginScreen(*w);
  }
  if (to && to != GetDesktopWindow()) {
    Window* w = Get(to);
    if (!w) return 0;
    b = ClientOriginScreen(*w);
  }
  // Null and the desktop stand for the screen with origin (0,0). From a client origin of (100,50)
  // to one of (30,20) each point moves by (+70,+30).
  int dx = a.x - b.x;
  int dy = a.y - b.y;
  for (UINT i = 0; pts && i < count; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  // Two windows with the same origin return 0, as a failure does; the cleared error marks success.
  SetLastError(ERROR_SUCCESS);
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

BOOL ScreenToClient(HWND h, LPPOINT p) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w || !p) return FALSE;
  POINT o = ClientOriginScreen(*w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p) {
  Guard g(Lock());
  Window* w = Get(h);
  if (!w || !p) return FALSE;
  POINT o = ClientOriginScreen(*w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

// ---- Texts ----

BOOL SetWindowTextW(HWND h, LPCWSTR text) {
  {
    Guard g(Lock());
    if (!Get(h)) return FALSE;
  }
  // Goes through the window's own procedure, so a control that keeps its text elsewhere, or a
  // subclass, can handle it; the default answer stores it in `text`.
  return CallProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND h, LPWSTR buf, int max) {
  {
    Guard g(Lock());
    if (!Get(h)) return 0;
  }
  if (!buf || max <= 0) return 0;
  // If the procedure does not fill the buffer, the caller still gets an empty string.
  buf[0] = 0;
  return static_cast<int>(CallProc(h, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLengthW(HWND h) {
  {
    Guard g(Lock());
    if (!Get(h)) return 0;
  }
  return static_cast<int>(CallProc(h, WM_GETTEXTLENGTH, 0, 0));
}

// ---- The default procedure ----

LRESULT DefWindowProcW(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // A first unit of 0xFFFF marks a resource number and not text. A window whose procedure does
      // not pass WM_NCCREATE on to here starts without its title.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] != 0xFFFF) {
        Guard g(Lock());
        if (Window* w = Find(h)) w->text = std::u16string(cs->lpszName, StrLenW(cs->lpszName, kMaxText));
      }
      return TRUE;
    }
    case WM_SETTEXT: {
      Guard g(Lock());
      Window* w = Find(h);
      if (!w) return FALSE;
      auto* t = reinterpret_cast<LPCWSTR>(lParam);
      w->text = t ? std::u16string(t, StrLenW(t, kMaxText)) : std::u16string();
      // The caption shows the text, so the frame is marked; it is redrawn with the next paint and
      // not at once.
      if ((w->style & WS_CAPTION) == WS_CAPTION) w->ncPending = true;
      return TRUE;
    }
    case WM_GETTEXT: {
      Guard g(Lock());
      Window* w = Find(h);
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      if (!w || !buf || wParam == 0) return 0;
      // wParam counts the terminator: a text of 5 with room for 4 copies 3 units and returns 3.
      size_t n = std::min<size_t>(w->text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(buf, w->text.data(), n * sizeof(WCHAR));
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      Guard g(Lock());
      Window* w = Find(h);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_NCHITTEST: {
      Guard g(Lock());
      Window* w = Find(h);
      if (!w) return HTNOWHERE;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT wr = WindowRectScreen(*w);
      if (!PtInRect(&wr, p)) return HTNOWHERE;
      RECT in = FrameInsets(*w);
      // Tested from the inside out: client area, caption strip, scroll bars, and what is left is
      // border. The point and both rectangles are in screen coordinates.
      RECT cr{wr.left + in.left, wr.top + in.top, wr.right - in.right, wr.bottom - in.bottom};
      if (PtInRect(&cr, p)) return HTCLIENT;
      if ((w->style & WS_CAPTION) == WS_CAPTION && p.y >= cr.top - GetSystemMetrics(SM_CYCAPTION) && p.y < cr.top)
        return HTCAPTION;
      // The left inset has no scroll bar in it, so it gives the border width to leave off on the
      // right as well: with a left inset of 3, the last 3 columns of the window are border.
      if ((w->style & WS_VSCROLL) && p.x >= cr.right && p.x < wr.right - (in.left)) return HTVSCROLL;
      if ((w->style & WS_HSCROLL) && p.y >= cr.bottom) return HTHSCROLL;
      return HTBORDER;
    }
    case WM_SETCURSOR: {
      HWND parent = nullptr;
      HCURSOR cursor = nullptr;
      {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return FALSE;
        if (w->style & WS_CHILD) parent = w->parent;
        cursor = w->cls->wc.hCursor;
      }
      // The parent is asked first and can set a cursor for its children by returning non-zero.
      // Otherwise the class cursor applies, over the client area only.
      if (parent && CallProc(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (static_cast<SHORT>(LOWORD(static_cast<uint64_t>(lParam))) == HTCLIENT) {
        SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
      }
      return FALSE;
    }
    case WM_MOUSEACTIVATE: {
      HWND parent = GetParent(h);
      // GetParent also returns the owner of a popup, so WS_CHILD is checked to pass the question
      // up to real parents only. An answer of 0 means the parent leaves the decision here.
      if (parent && (GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) {
        LRESULT r = CallProc(parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = nullptr;
      {
        Guard g(Lock());
        Window* w = Find(h);
        if (w) brush = w->cls->wc.hbrBackground;
      }
      // Returning 0 says nothing was erased, and BeginPaint passes that on as fErase.
      if (!brush) return 0;
      RECT r{};
      GetClientRect(h, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      // Even with nothing to draw this pair is needed: BeginPaint has the frame and background
      // drawn and clears the update area, without which the loop would pick this window again.
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_NCPAINT: {
      HostNcPaintDefault(h);
      return 0;
    }
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // The caller fills with the returned brush and draws text in the DC's colours, so the brush
      // and the background colour must match. System brushes are not to be deleted.
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_3DFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CONTEXTMENU:
    case WM_HELP: {
      HWND parent = nullptr;
      {
        Guard g(Lock());
        Window* w = Find(h);
        if (w && (w->style & WS_CHILD)) parent = w->parent;
      }
      // Climbs parent by parent until a procedure handles it. WM_CONTEXTMENU keeps wParam, so the
      // handler still learns which window was clicked.
      if (parent) CallProc(parent, msg, msg == WM_CONTEXTMENU ? wParam : 0, lParam);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits are used by the system itself and are masked off, so 0xF063 also closes
      // the window.
      if ((wParam & 0xFFF0) == 0xF060) CallProc(h, WM_CLOSE, 0, 0);  // SC_CLOSE
      return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The mouse message holds client coordinates while WM_CONTEXTMENU carries screen ones.
      ClientToScreen(h, &p);
      CallProc(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), POINTTOLPARAM(p.x, p.y));
      return 0;
    }
    case WM_QUERYUISTATE: return 0;
    default: return 0;
  }
}

}  // extern "C"
