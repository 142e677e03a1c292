// The control kinds: one row per kind value with the handlers that fill a
// control, show its value, turn its commands and messages into settings,
// and the window procedure that subclasses it; the dispatch through which
// the pages reach them (the feature modules' hooks always first), and the
// small services every kind shares.
#pragma once

#include <cstdint>

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;
struct ControlExtraData;

using CtrlLabelClickFn = int (*)(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, UINT, WPARAM, LPARAM);
using CtrlInitFn = int (*)(SettingsInstance*, DialogDescriptor*, ControlDescriptor*);
using CtrlUpdateFn = void (*)(SettingsInstance*, DialogDescriptor*, ControlDescriptor*);
using CtrlCommandFn = int (*)(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, WPARAM, LPARAM);
using CtrlMessageFn = LRESULT (*)(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, UINT, WPARAM, LPARAM);

// A null handler does nothing (the dispatch answers 0); a null window
// procedure leaves the window its own.
struct ControlKind {
  uint16_t kind;
  CtrlLabelClickFn OnLabelClick;
  CtrlInitFn OnInit;
  CtrlUpdateFn OnUpdate;
  CtrlCommandFn OnCommand;
  CtrlMessageFn OnMessage;
  WNDPROC WndProc;
};

constexpr int kControlKindCount = 34;

// Kind values the pages name.
constexpr uint16_t kKindGroupBox = 4;
constexpr uint16_t kKindListBox = 42;
constexpr uint16_t kKindPictureList = 47;
constexpr uint16_t kKindCheckList = 49;
constexpr uint16_t kKindPresetList = 50;
constexpr uint16_t kKindNumEdit = 63;
constexpr uint16_t kKindSpin = 23;
constexpr uint16_t kKindSpinAlt = 81;
constexpr uint16_t kKindSlider = 84;
constexpr uint16_t kKindTab = 104;

const ControlKind* ControlKindTable();
// The row of the kind; none for a kind outside the table.
const ControlKind* CtrlFindKind(uint16_t kind);

// Item sizes of owner-drawn lists, by control id.
struct ListCell {
  uint16_t controlId;  // 0 ends the table
  int16_t cellWidth;
  int16_t cellHeight;
};
const ListCell* ListCellTable();
// The first row of the id; none when the id has no row.
const ListCell* CtrlFindCellSize(uint16_t controlId);

// Hooks with WM_INITDIALOG first (1 ends it with 0); then the window is
// subclassed once by the kind's procedure, with the control as its user
// data, and the kind's OnInit runs. 0 for a kind outside the table.
int CtrlInit(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// Hooks with WM_PAINT first; else the kind's OnUpdate.
void CtrlUpdate(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control);
// Hooks with WM_COMMAND first; then the kind, only for the control's own id.
// A handled command posts WM_PAINT to the page.
int CtrlHandleCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, WPARAM wParam,
                      LPARAM lParam);
int CtrlDispatchCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, WPARAM wParam,
                        LPARAM lParam);
// Hooks with the message, then the kind. Ignored for a right-button press on
// the preset list 2001 and for a control whose hidden state is 1. A handled
// message posts WM_PAINT to the page, except the drawing and colour answers.
LRESULT CtrlHandleMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                          WPARAM wParam, LPARAM lParam);
// The kind's OnMessage; never a left-button press for the slider kind 84,
// whose window procedure takes the press itself.
LRESULT CtrlDispatchMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT msg,
                            WPARAM wParam, LPARAM lParam);
int CtrlNotifyCode(WPARAM wParam, LPARAM lParam);
int CtrlIsMessageSource(void* unused, WPARAM wParam, LPARAM lParam, HWND window);
// The control's extra data when its tag is tag; none otherwise.
const ControlExtraData* CtrlGetExtra(const ControlDescriptor* control, uint16_t tag);
// Selects the first combo entry whose item data is value and runs the
// control's command as a selection change; nothing when no entry matches.
void CtrlSelectComboByData(SettingsInstance* instance, DialogDescriptor* page, uint16_t controlId, LPARAM value);

// Forgets the follow-up rule dialog when force is set, or on a closing
// command (IDOK, IDCANCEL, IDYES, IDNO, IDCLOSE), PSN_APPLY or PSN_RESET.
void DlgClearRuleGuard(SettingsInstance* instance, UINT msg, WPARAM wParam, LPARAM lParam, int force);
// Context help (WM_HELP, or any other message: the context menu) of one
// control of a page.
void ShowControlHelp(HWND pageWindow, HWND controlWindow, UINT msg);

// Window procedure of the information icon beside an unavailable or locked
// control; the icon's user data is the control.
LRESULT InfoIconProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Subclasses a fresh icon window with InfoIconProc.
void InfoIconSubclass(HWND icon);
