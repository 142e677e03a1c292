// What the standard controls need of the window system beyond the public
// calls: system classes, modal loops the scripted user knows about, and the
// host clock that timers and held-button repeats run on.
#pragma once

#include <functional>

#include "platform/user.h"

// Registers a class of the system: GetClassInfoExW with a null instance
// finds it and every module may create windows of it. False (and
// ERROR_CLASS_ALREADY_EXISTS) for a name already registered.
bool HostRegisterSystemClass(const WNDCLASSEXW& cls);

// Registers BUTTON, STATIC, EDIT, COMBOBOX, LISTBOX, SCROLLBAR and the
// common controls. Defined with the controls; the window system calls it
// once, the first time a class is looked up or a window is made.
void HostRegisterStandardControls();

// The kinds of modal loop. Each loop that waits for the user runs inside a
// scope, so the scripted user knows what to end when its steps run out.
enum class HostModalKind {
  Dialog,      // DialogBoxParamW: ended with IDCANCEL
  MessageBox,  // MessageBoxW: answered with its cancel or first button
  Tracking,    // a control tracking a held button: gets the button's release
  Menu,        // TrackPopupMenu: cancelled
};

// One modal loop, innermost last. While a Tracking scope is innermost,
// GetMessageW treats the loop around it as the tracking loop: when nothing
// is queued the next script step runs, and when the script has run out the
// button is released as a user would (WM_LBUTTONUP at the cursor, to the
// capture) and a script error is recorded. If the loop still waits after
// that, GetMessageW answers WM_QUIT (FALSE), so a loop can never hang.
class HostModalScope {
 public:
  HostModalScope(HostModalKind kind, HWND window);
  ~HostModalScope();
  HostModalScope(const HostModalScope&) = delete;
  HostModalScope& operator=(const HostModalScope&) = delete;

  HostModalKind kind() const { return kind_; }
  HWND window() const { return window_; }
  // Set when the loop must stop (the window went away, or the script
  // ran out and its ending action did not end it).
  bool ended() const { return ended_; }
  void End() { ended_ = true; }
  // How often the script runner found nothing to do for this loop.
  int idleEnds = 0;
  // The answer of a message box (set by an Answer step or the runner).
  int answer = 0;
  UINT boxType = 0;
  // The popup a Menu loop shows, and whether `answer` holds a picked id.
  HMENU menu = nullptr;
  bool picked = false;
  HostModalScope* outer = nullptr;

 private:
  HostModalKind kind_;
  HWND window_;
  bool ended_ = false;
};

// The innermost modal scope of this thread, or null.
HostModalScope* HostInnermostModalScope();

// A tracking loop for a control that holds the mouse: captures `hwnd`,
// then gets and dispatches messages until `done` returns true for a
// message (called before the message is dispatched; return true for the
// WM_LBUTTONUP that ends the press) or the loop is ended. Timers set on
// the control keep firing on the host clock while the loop runs, so a
// held arrow repeats with SetTimer(hwnd, id, 100, nullptr). Releases the
// capture on the way out.
void HostRunTrackingLoop(HWND hwnd, const std::function<bool(const MSG&)>& done);

// Milliseconds of the host clock, as timers see it: GetTickCount64 of
// platform/kernel.h, stopped and moved on by the tests and Wait steps.
ULONGLONG HostUiNow();

// Dialog templates for the property-sheet frame and the file dialogs,
// which make dialogs from templates they build or look up themselves.
struct ZeltDialogResource;
// The template `name` of a module (or null, with the error DialogBoxParamW sets).
const ZeltDialogResource* HostFindDialogTemplate(HINSTANCE module, LPCWSTR name);
// A modeless dialog made from a template, as CreateDialogParamW makes one;
// not shown.
HWND HostCreateDialogFromTemplate(HINSTANCE instance, const ZeltDialogResource& tmpl, HWND parent, DLGPROC proc,
                                  LPARAM param);
