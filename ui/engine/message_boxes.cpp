/*
 * Turns string ids of the resource DLL into message boxes and a modeless status window. The Dlg
 * shortcuts fill a MessageRequest through ShowSimple, and DlgShowMessageRequest checks it, picks
 * the caption, has MessageRequestText join the parts and shows the box. Placeholders are filled by
 * hand in MessageFillFormat, so a format that asks for more than it is given stays readable. The
 * system-error box takes its text from Windows and bypasses requests. Nothing is kept between
 * calls; a status window belongs to the caller until it is closed.
 */
#include "ui/engine/message_boxes.h"

#include <array>

#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/user.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"

namespace {

constexpr int kCaptionChars = 261;
constexpr int kMessageChars = 1025;  // 1024 characters and the terminator
constexpr DWORD kLangUserDefault = 0x0400;
constexpr const char16_t* kBlankLine = u"\r\n\r\n";

std::u16string PrinterName(SettingsInstance* inst) {
  const WCHAR* name = PrnGetPlainPrinterName(inst);
  return name != nullptr ? std::u16string(name) : std::u16string();
}

// Loads a string through a buffer of chars characters, terminator included, then cuts it to the
// length reported. A string that cannot be loaded gives an empty text, so callers need no error
// path.
std::u16string LoadText(SettingsInstance* inst, uint32_t id, int chars) {
  std::u16string text(static_cast<size_t>(chars), u'\0');
  const int n = ResLoadString(inst, id, text.data(), chars, 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

bool RequestIsValid(const MessageRequest* request) {
  if (request == nullptr) return false;
  // A count of 0 is refused even when args is null. Numbers with a count but no array pass, and
  // the format is then shown unfilled.
  if (request->argKind == kMessageArgNumbers && request->argCount == 0) return false;
  if (request->args != nullptr && request->argKind != kMessageArgText && request->argKind != kMessageArgNumbers) {
    return false;
  }
  return true;
}

// Leaves captionId at 0, so the caption is the printer name. The argument kind is set only with a
// text, since a request without arguments needs none.
int ShowSimple(SettingsInstance* inst, HWND window, uint16_t textId, uint16_t icon, uint16_t buttons,
               const WCHAR* text) {
  MessageRequest request;
  request.textId = textId;
  request.icon = icon;
  request.buttons = buttons;
  if (text != nullptr) {
    request.argKind = kMessageArgText;
    request.args = text;
  }
  return DlgShowMessageRequest(inst, &request, window != nullptr ? window : GetActiveWindow());
}

}  // namespace

std::u16string MessageFillFormat(const WCHAR* format, const WCHAR* text, const uint16_t* numbers, size_t count) {
  std::u16string out;
  if (format == nullptr) return out;
  // Without a text, "%s" counts as used from the start and is copied unchanged.
  bool textUsed = text == nullptr;
  size_t next = 0;
  for (const WCHAR* p = format; *p != 0; ++p) {
    // Looking at p[1] stays inside the string because p[0] is not the terminator. A '%' at the
    // very end is copied as a plain character.
    if (p[0] != u'%' || p[1] == 0) {
      out.push_back(*p);
      continue;
    }
    const WCHAR c = p[1];
    if (c == u'%') {
      out.push_back(u'%');
      ++p;
    } else if (c == u's' && !textUsed) {
      // The inserted text goes straight to the output and is not scanned, so a "%d" inside it
      // takes no number.
      out += text;
      textUsed = true;
      ++p;
    } else if ((c == u'd' || c == u'u' || c == u'x') && numbers != nullptr && next < count) {
      // The longest number is 65535: five digits and a terminator fit in 8. "%d" is printed
      // unsigned too, so 65535 does not become -1.
      WCHAR digits[8];
      StrFormatW(digits, 8, c == u'x' ? u"%x" : u"%u", static_cast<unsigned>(numbers[next++]));
      out += digits;
      ++p;
    } else {
      // Copies just the '%'; the next pass copies the letter after it. With the numbers 3 and 4,
      // "%d-%d-%d" becomes "3-4-%d".
      out.push_back(*p);
    }
  }
  return out;
}

std::u16string MessageRequestText(SettingsInstance* inst, const MessageRequest& request) {
  std::u16string message;
  if (request.header != nullptr) {
    message += request.header;
    message += kBlankLine;
  }
  const std::u16string format = LoadText(inst, request.textId, kMessageChars);
  // Without arguments the string is not run through the filler, so a "%%" in it keeps both
  // characters.
  if (request.args == nullptr) {
    message += format;
  } else if (request.argKind == kMessageArgText) {
    message += MessageFillFormat(format.c_str(), static_cast<const WCHAR*>(request.args), nullptr, 0);
  } else {
    // More numbers than a message takes: only the first is given.
    const size_t count = request.argCount <= kMessageMaxNumbers ? request.argCount : 1;
    message += MessageFillFormat(format.c_str(), nullptr, static_cast<const uint16_t*>(request.args), count);
  }
  if (request.footer != nullptr) {
    message += kBlankLine;
    message += request.footer;
    message += kBlankLine;
  }
  return message;
}

int DlgShowMessageRequest(SettingsInstance* inst, const MessageRequest* request, HWND owner) {
  if (!RequestIsValid(request)) return 0;
  // A captionId whose string is missing gives an empty caption; it does not fall back to the
  // printer name.
  const std::u16string caption =
      request->captionId != 0 ? LoadText(inst, request->captionId, kCaptionChars) : PrinterName(inst);
  const std::u16string message = MessageRequestText(inst, *request);
  return MessageBoxW(owner, message.c_str(), caption.c_str(),
                     static_cast<UINT>(request->buttons) | static_cast<UINT>(request->icon));
}

int DlgMessageOk(SettingsInstance* inst, HWND window, uint16_t textId) {
  return ShowSimple(inst, window, textId, kMessageIconDefault, MB_OK, nullptr);
}

int DlgMessageOkCancel(SettingsInstance* inst, HWND window, uint16_t textId) {
  return ShowSimple(inst, window, textId, kMessageIconDefault, MB_OKCANCEL, nullptr);
}

int DlgMessageWithText(SettingsInstance* inst, HWND window, uint16_t textId, const WCHAR* text) {
  return ShowSimple(inst, window, textId, kMessageIconDefault, MB_OK, text);
}

int DlgMessageStyled(SettingsInstance* inst, HWND window, uint16_t textId, uint16_t icon, uint16_t buttons) {
  return ShowSimple(inst, window, textId, icon, buttons, nullptr);
}

int DlgShowSystemError(SettingsInstance* inst, DWORD code, HWND window) {
  WCHAR* text = nullptr;
  // With ALLOCATE_BUFFER the function stores a pointer to memory of its own through the buffer
  // argument, hence the cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as
  // "%1" in the text, as there are no arguments for them.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                     FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                 nullptr, code, kLangUserDefault, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n > 0 && text != nullptr) {
    const std::u16string caption = PrinterName(inst);
    MessageBoxW(window, text, caption.c_str(), MB_ICONWARNING);
  }
  if (text != nullptr) LocalFree(text);
  return 1;
}

// Fails with null at the first step that cannot be done, before any text is set. The caller closes
// the window with DlgCloseStatusWindow, on the thread that opened it, as DestroyWindow demands.
HWND DlgOpenStatusWindow(SettingsInstance* inst, void* /*unused*/, uint16_t textId) {
  HMODULE resources = ResLoadLibrary(inst);
  if (resources == nullptr) return nullptr;
  HWND window = CreateDialogParamW(resources, MAKEINTRESOURCEW(kStatusWindowTemplate), GetActiveWindow(), nullptr, 0);
  if (window == nullptr) return nullptr;
  const std::u16string title = PrinterName(inst);
  SetWindowTextW(window, title.c_str());
  const std::u16string text = LoadText(inst, textId, kMessageChars);
  SetDlgItemTextW(window, kStatusWindowText, text.c_str());
  return window;
}

BOOL DlgCloseStatusWindow(void* /*unused*/, HWND window) { return DestroyWindow(window); }
