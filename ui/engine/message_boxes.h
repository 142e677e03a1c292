// Messages of the user interface: resource strings shown in message boxes
// captioned with the printer's name unless a caption string is given, the
// system-error box and the modeless status window of long operations.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

struct SettingsInstance;

constexpr int16_t kMessageArgText = 1;     // args: one text
constexpr int16_t kMessageArgNumbers = 2;  // args: argCount unsigned 16-bit numbers
constexpr uint16_t kMessageMaxNumbers = 8;
constexpr uint16_t kMessageIconDefault = 48;  // MB_ICONEXCLAMATION
constexpr uint16_t kStatusWindowTemplate = 4006;
constexpr int kStatusWindowText = 5005;

// What the caller asks to show (read only).
struct MessageRequest {
  uint16_t textId = 0;     // the message, or its format when arguments are given
  uint16_t captionId = 0;  // the caption; 0 = the printer name
  uint16_t icon = 0;       // MB_ICON* style
  uint16_t buttons = 0;    // MB_* buttons
  const WCHAR* header = nullptr;  // placed before the message, or none
  int16_t argKind = 0;            // kMessageArgText or kMessageArgNumbers
  uint16_t argCount = 0;          // numbers of kind kMessageArgNumbers
  const void* args = nullptr;     // the text, or an array of uint16_t numbers, or none
  const WCHAR* footer = nullptr;  // placed after the message, or none
};

// Fills a format: with a text, the first "%s" becomes it; with numbers, the
// "%d", "%u" and "%x" conversions take them in order, as many as there are;
// "%%" is one '%'. Every other or further conversion stays as it is.
std::u16string MessageFillFormat(const WCHAR* format, const WCHAR* text, const uint16_t* numbers, size_t count);
// The text of a request: header and two line breaks, the message, then two
// line breaks, the footer and two line breaks (parts that are there).
std::u16string MessageRequestText(SettingsInstance* inst, const MessageRequest& request);

// The MessageBoxW answer; 0 without a request, with arguments but no kind
// (or a kind other than a text or numbers), or numbers with a count of 0.
int DlgShowMessageRequest(SettingsInstance* inst, const MessageRequest* request, HWND owner);
// Icon 48 and MB_OK or MB_OKCANCEL, no arguments; the active window when
// window is null.
int DlgMessageOk(SettingsInstance* inst, HWND window, uint16_t textId);
int DlgMessageOkCancel(SettingsInstance* inst, HWND window, uint16_t textId);
// Icon 48, MB_OK and the text for the format's "%s".
int DlgMessageWithText(SettingsInstance* inst, HWND window, uint16_t textId, const WCHAR* text);
// The caller's icon and buttons, no arguments.
int DlgMessageStyled(SettingsInstance* inst, HWND window, uint16_t textId, uint16_t icon, uint16_t buttons);
// The system's text of an error code in a warning box captioned with the
// printer name; no box when the system has no text. Always 1.
int DlgShowSystemError(SettingsInstance* inst, DWORD code, HWND window);

// The status window: template 4006 of the resource DLL without a dialog
// procedure, owned by the active window, titled with the printer name, its
// control 5005 holding string textId. Null when it cannot be made.
HWND DlgOpenStatusWindow(SettingsInstance* inst, void* unused, uint16_t textId);
// DestroyWindow of the status window.
BOOL DlgCloseStatusWindow(void* unused, HWND window);
