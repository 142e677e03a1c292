// The window system's own state: classes, window objects, the queues of
// each thread, timers, focus and capture. One lock guards it; it is never
// held while a window procedure runs, so a procedure may call anything.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user.h"
#include "platform/ui_script.h"
#include "window_internal.h"

namespace zelt_user {

using Guard = std::lock_guard<std::recursive_mutex>;
// The longest window text kept (characters).
constexpr size_t kMaxText = 0x100000;
std::recursive_mutex& Lock();

struct ClassRec {
  std::u16string name;
  ATOM atom = 0;
  WNDCLASSEXW wc{};
  bool system = false;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<ClassRec> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  std::vector<uint8_t> extra;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;  // z-order, topmost first
  std::u16string text;
  RECT rect{};  // children: in the parent's client coordinates; top-level: screen
  DWORD thread = 0;
  bool destroying = false;
  bool created = false;  // WM_CREATE answered
  // Painting: the invalid part of the client area and what it still needs.
  RECT update{};
  bool erase = false;
  bool ncPending = false;
  HBITMAP surface = nullptr;  // top-level windows: the pixels of the whole tree
  // Dialogs.
  bool dialog = false;
  bool ended = false;
  INT_PTR result = 0;
  HFONT font = nullptr;
  bool ownFont = false;  // made from the template: deleted with the dialog
  int defId = IDOK;
  SIZE baseUnits{4, 8};
};

// A mouse or key event a script step made, turned into a message when a
// loop takes it from the queue (so capture and hit testing are those of
// that moment).
struct InputEvent {
  UINT message = 0;  // WM_LBUTTONDOWN ... for the mouse, WM_KEYDOWN/UP/WM_CHAR for keys
  POINT screen{};
  WPARAM modifiers = 0;  // MK_SHIFT | MK_CONTROL
  WPARAM wParam = 0;     // keys: the virtual key or the character
  bool cooked = false;
  MSG msg{};
};

struct ThreadQueue {
  std::deque<MSG> posted;
  std::deque<InputEvent> input;
  bool quit = false;
  int quitCode = 0;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  ULONGLONG due = 0;
  DWORD thread = 0;
};

struct State {
  std::map<std::u16string, std::shared_ptr<ClassRec>> systemClasses;  // key: upper-case name
  std::vector<std::pair<HINSTANCE, std::shared_ptr<ClassRec>>> appClasses;
  ATOM nextAtom = 0xC000;
  std::map<uintptr_t, std::unique_ptr<Window>> windows;
  uintptr_t nextHandle = 0x20000;
  std::vector<HWND> topLevels;  // z-order, topmost first
  std::map<DWORD, ThreadQueue> queues;
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 0x7000;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  POINT cursor{};
  WPARAM keyModifiers = 0;  // MK_SHIFT | MK_CONTROL of the message being handled
  WPARAM buttons = 0;       // MK_LBUTTON | MK_RBUTTON held
  // Double-click detection.
  HWND lastPressWindow = nullptr;
  UINT lastPressMessage = 0;
  ULONGLONG lastPressTime = 0;
  POINT lastPressPoint{};
  DWORD messageTime = 0;
};
State& S();

// Starts the window system once: the dialog class and the standard controls.
void EnsureStarted();

// Under the lock: the window of a handle, or null (no error set).
Window* Find(HWND h);
// The same with ERROR_INVALID_WINDOW_HANDLE for a handle that is not (or no longer) a window.
Window* Get(HWND h);
HWND NewHandle();

// Class lookup by name or atom: the instance's classes, global classes, then the system's.
std::shared_ptr<ClassRec> FindClass(HINSTANCE instance, LPCWSTR name);
std::u16string UpperName(std::u16string_view s);

// Geometry (under the lock).
RECT FrameInsets(const Window& w);  // non-client widths: left, top, right, bottom
POINT ClientOriginScreen(const Window& w);
RECT WindowRectScreen(const Window& w);
HWND RootOf(HWND h);  // the top-level window of h
bool VisibleChain(const Window& w);
bool EnabledChain(const Window& w);

// Calls a window's procedure without the lock (0 for a dead window).
LRESULT CallProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

// Painting (window_paint.cpp).
void InvalidateTree(HWND h, bool erase);  // the window and its descendants, frames included
void InvalidateParentArea(HWND h);        // what the window covered in its parent
bool NextPaintWindow(DWORD thread, HWND filter, HWND* out);
void SendPendingNcPaint(HWND h);
void DropSurface(Window& w);
// The frame and caption DefWindowProcW draws for WM_NCPAINT.
void HostNcPaintDefault(HWND h);

// Input (window_input.cpp): the message an event makes now; false when it is dropped.
bool CookInput(InputEvent& e);
void ForgetWindowInput(HWND h);

// Dialogs (dialogs.cpp).
LRESULT CALLBACK DialogClassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
bool IsDialogWindow(HWND h);

// The scripted user (ui_script.cpp): runs the next step for a loop that has
// nothing to dispatch; false when there is no step left.
bool ScriptRunStep();
void ScriptError(const std::string& message);
// A loop has waited with no step left: ends it as a user would.
void ScriptLoopRanOut(HostModalScope* scope);

// Whether a message for `target` passes a loop's window filter (the
// window and its children; -1: messages of no window).
bool PassesFilter(HWND target, HWND filter);
// Queues a mouse or key event of the scripted user to this thread.
void QueueInput(const InputEvent& e);

// Message boxes (message_box.cpp): the buttons of a box type and the one
// Escape gives (cancel, or the first).
std::vector<int> BoxButtons(UINT type);
int BoxEscapeAnswer(UINT type);
int BoxDefaultAnswer(UINT type);
// The journals (ui_script.cpp).
size_t JournalBox(const HostMessageBoxRecord& record);
void JournalBoxAnswer(size_t entry, int answer);
void JournalBeep(UINT type);
size_t JournalMenu(const HostMenuRecord& record);
void JournalMenuPick(size_t entry, UINT id);

// Menus (menus.cpp): the id of the item at `position` of a popup that a
// user can pick, or false with the reason (no such item, greyed, disabled,
// a separator or a sub-menu).
bool MenuItemPickable(HMENU menu, int position, UINT* id, std::string* why);

// The internal message getter of the modal loops: like GetMessageW, but
// runs script steps for `scope` (null: a caller's own loop).
BOOL GetMessageFor(LPMSG msg, HWND filter, UINT min, UINT max, HostModalScope* scope);
// Pumps messages until the scope ends; a WM_QUIT that does not end it is
// posted again for the loop outside.
void HostRunModalLoop(HostModalScope* scope);
// Dispatches everything queued for this thread without waiting.
void PumpPending();

std::string Narrow(std::u16string_view s);

}  // namespace zelt_user
