// The scripted user of the window system: steps that click, type, select
// and answer as a person would, run whenever a modal loop (dialog, message
// box, tracking, a caller's own message loop) has nothing left to dispatch.
// A script that runs out while a loop waits ends that loop as Escape would
// and records a script error, so a test fails instead of hanging.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/user.h"

enum class HostUiStepKind {
  Click,        // press and release the left button
  DoubleClick,  // two clicks within the double-click time
  RightClick,   // press and release the right button
  Press,        // left button down
  Release,      // left button up
  Move,         // the mouse moves there
  Type,         // characters typed into the control (it gets the focus)
  Key,          // a key pressed and released (the control gets the focus when named)
  Select,       // a row of a combo box, list box, list view or tab picked as a user would
  Scroll,       // the mouse wheel turned by `count` notches (negative: towards the user)
  Wait,         // the host clock moves on by `ms`, firing the timers that fall due
  Answer,       // the message box that is up is answered with `answer` (IDOK ...)
  Check,        // a test's callback runs
  Capture,      // paints what is pending and writes the window's picture as PNG
  Position,     // a scroll bar, spin or track bar moved a line or a page up or down (`text`), or to `index`
  Pick,         // the item at `index` of the popup menu that is up is chosen; -1 cancels the menu
};

// One step. A step names its control by id within the window the user
// looks at (the innermost modal dialog, else the active window); id 0 is
// that window itself. `window` overrides the lookup. Points are client
// coordinates of the control; without one the step aims at its centre.
struct HostUiStep {
  HostUiStepKind kind = HostUiStepKind::Click;
  int id = 0;
  HWND window = nullptr;
  bool hasPoint = false;
  POINT at{};
  WPARAM modifiers = 0;  // MK_SHIFT, MK_CONTROL held during the step
  std::u16string text;   // Type: the characters; Select: the row's text
  int index = -1;        // Select: the row (when no text)
  int key = 0;           // Key: the virtual key
  int count = 0;         // Scroll: notches
  DWORD ms = 0;          // Wait
  int answer = 0;        // Answer
  std::function<void()> check;
  std::string path;      // Capture: host path of the PNG
  std::string line;      // the script line it came from, for errors

  static HostUiStep Click(int id);
  static HostUiStep ClickAt(int id, int x, int y, WPARAM modifiers = 0);
  static HostUiStep DoubleClick(int id);
  static HostUiStep RightClick(int id, WPARAM modifiers = 0);
  static HostUiStep Press(int id);
  static HostUiStep PressAt(int id, int x, int y);
  static HostUiStep Release(int id);
  static HostUiStep Move(int id, int x, int y);
  static HostUiStep Type(int id, std::u16string text);
  static HostUiStep Key(int id, int virtualKey, WPARAM modifiers = 0);
  static HostUiStep Select(int id, int index);
  static HostUiStep SelectText(int id, std::u16string text);
  static HostUiStep Scroll(int id, int notches);
  static HostUiStep Wait(DWORD ms);
  static HostUiStep Answer(int answer);
  static HostUiStep Check(std::function<void()> check);
  static HostUiStep Capture(std::string hostPath, int id = 0);
  // direction "up", "down", "pageup" or "pagedown"; up raises the value
  // (right on a horizontal bar, up on a spin).
  static HostUiStep Position(int id, std::u16string direction);
  static HostUiStep PositionAt(int id, int position);
  // The menu item at position (0 = first) of the popup that is up; -1 cancels.
  static HostUiStep Pick(int position);
};

// Answer values beside the button ids: the box's default button (the one
// Enter presses); ...IfUp does nothing when no message box is up.
constexpr int kHostUiAnswerDefault = -1;
constexpr int kHostUiAnswerDefaultIfUp = -2;

// The script of this process: replaces the steps and clears the errors.
ZELT_PLATFORM_API void HostUiScriptSet(std::vector<HostUiStep> steps);
ZELT_PLATFORM_API void HostUiScriptAppend(HostUiStep step);
ZELT_PLATFORM_API size_t HostUiScriptRemaining();
// What went wrong: a step that found no control, a loop that outlived the
// script, an unscripted message box. Tests assert it empty.
ZELT_PLATFORM_API std::vector<std::string> HostUiScriptErrors();
// Forgets the script, its errors and the journals.
ZELT_PLATFORM_API void HostUiScriptReset();

// Reads a script a step a line: `click ID [X Y]`, `type ID TEXT`,
// `select ID N|"text"`, `key ID up|down|left|right|enter|esc|space|tab`,
// `scroll ID up|down|pageup|pagedown|N`,
// `wait MS`, `answer ok|cancel|yes|no|default`, `pick N|cancel`, `png PATH`. Blank lines and lines
// starting with '#' are skipped. False with a message naming the line.
ZELT_PLATFORM_API bool HostUiScriptParse(const std::string& text, std::vector<HostUiStep>* steps, std::string* error);

// Runs the steps outside any loop, dispatching what each leaves queued;
// true when no script error was recorded.
ZELT_PLATFORM_API bool HostUiRun();

// Paints what is pending in the window's tree and writes its picture (the
// window rectangle, frame included) as PNG at a host path.
ZELT_PLATFORM_API bool HostUiCaptureWindow(HWND hwnd, const std::string& hostPath);

// The journal of message boxes and beeps, in order.
struct HostMessageBoxRecord {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  int answer = 0;
};
ZELT_PLATFORM_API std::vector<HostMessageBoxRecord> HostMessageBoxJournal();
ZELT_PLATFORM_API std::vector<UINT> HostBeepJournal();

// The journal of popup menus tracked, in order: the owner, the point, the
// items as shown (MF_GRAYED, MF_DISABLED, MF_SEPARATOR, MF_POPUP in state)
// and the id picked (0: cancelled).
struct HostMenuItemRecord {
  UINT id = 0;
  UINT state = 0;
  std::u16string text;
};
struct HostMenuRecord {
  HWND owner = nullptr;
  POINT at{};
  UINT flags = 0;
  std::vector<HostMenuItemRecord> items;
  UINT picked = 0;
};
ZELT_PLATFORM_API std::vector<HostMenuRecord> HostMenuJournal();

// A top-level window of the machine that the driver may look for with
// FindWindowW, e.g. the "Shell_TrayWnd" taskbar with its rectangle. It is
// shown, answers HTTRANSPARENT (it never takes a click) and lives until
// destroyed.
ZELT_PLATFORM_API HWND HostUiAddMachineWindow(LPCWSTR className, LPCWSTR title, RECT rect);
