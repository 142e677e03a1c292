// What the standard controls share: the state each control window keeps,
// notifications to the parent, colours from WM_CTLCOLOR*, the font, and
// the few drawing steps every control paints with.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/user.h"

namespace ctl {

// The state of one control window, made at WM_NCCREATE and dropped at
// WM_NCDESTROY. Reached through the window handle only, so a window that
// was destroyed by a notification's receiver has no state left to touch.
struct ControlState {
  virtual ~ControlState() = default;
  HFONT font = nullptr;
};

void StateAttach(HWND hwnd, std::unique_ptr<ControlState> state);
void StateDetach(HWND hwnd);
ControlState* StateFind(HWND hwnd);

template <class T>
T* StateOf(HWND hwnd) {
  return dynamic_cast<T*>(StateFind(hwnd));
}

// Makes the state at WM_NCCREATE and drops it at WM_NCDESTROY; the caller
// then answers the message through DefWindowProcW.
template <class T>
T* StateForMessage(HWND hwnd, UINT msg) {
  if (msg == WM_NCCREATE) StateAttach(hwnd, std::make_unique<T>());
  T* state = StateOf<T>(hwnd);
  if (msg == WM_NCDESTROY) StateDetach(hwnd);
  return msg == WM_NCDESTROY ? nullptr : state;
}

DWORD StyleOf(HWND hwnd);
int IdOf(HWND hwnd);
// The window text as DefWindowProcW keeps it.
std::u16string TextOf(HWND hwnd);

// WM_COMMAND (id, code) with the control as lParam, to the parent.
void NotifyParent(HWND hwnd, WORD code);
// WM_NOTIFY with a bare NMHDR; the parent's answer.
LRESULT NotifyParentNm(HWND hwnd, UINT code);

// Sends the WM_CTLCOLOR* message to the parent after setting the default
// colours, and answers the brush to paint the background with.
HBRUSH ControlColors(HWND hwnd, HDC dc, UINT msg);

// The font the control draws with: the one of WM_SETFONT, else the GUI font.
HFONT FontOf(const ControlState* state);
// The common answers to WM_SETFONT / WM_GETFONT; true when msg was one.
bool HandleFontMessage(HWND hwnd, ControlState* state, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Height of a line of text in the control's font (at least 1).
int LineHeight(HWND hwnd, HFONT font);

void FillSolid(HDC dc, const RECT& rc, COLORREF color);
// A frame of one-pixel lines: top and left in one colour, bottom and right in the other.
void Frame3d(HDC dc, const RECT& rc, COLORREF topLeft, COLORREF bottomRight);
// The two-pixel sunken border of edits and lists; rc shrinks to the inside.
void SunkenBorder(HDC dc, RECT* rc);
// The two-pixel raised border of a push button (pushed: sunken).
void ButtonBorder(HDC dc, RECT* rc, bool pushed);
// A filled triangle pointing up (0), down (1), left (2) or right (3), centred in rc.
void Arrow(HDC dc, const RECT& rc, int direction, COLORREF color);

// Client point of a mouse message's lParam (signed words).
POINT PointOf(LPARAM lParam);
bool Contains(const RECT& rc, POINT pt);

// Answers WM_PAINT: BeginPaint, fn(dc, client rectangle), EndPaint.
template <class Fn>
void PaintWith(HWND hwnd, Fn fn) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) {
    RECT client{};
    GetClientRect(hwnd, &client);
    fn(dc, client);
  }
  EndPaint(hwnd, &ps);
}

// The text colours and the selected font of a DC, restored on leaving.
class DcState {
 public:
  DcState(HDC dc, HFONT font);
  ~DcState();
  DcState(const DcState&) = delete;
  DcState& operator=(const DcState&) = delete;

 private:
  HDC dc_;
  int saved_;
};

// Control procedures, registered by HostRegisterStandardControls.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A combo box keeps its rows in a "ComboLBox" list (listbox.cpp), a popup
// it shows while dropped down. The list draws its rows through the combo's
// parent and reports the user's choice back to the combo.
void ListAttachCombo(HWND list, HWND combo, int itemHeight);
bool ListRowPoint(HWND list, int index, POINT* screen);
// combobox.cpp: the combo's list (null for another window) and what the
// list tells it.
HWND ComboListOf(HWND combo);
bool ComboIsDropped(HWND combo);
void ComboListPicked(HWND combo, int index);
void ComboListClosed(HWND combo);

}  // namespace ctl
