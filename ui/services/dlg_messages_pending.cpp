// Stand-ins for the page engine's message boxes and status window.
#include "ui/services/dlg_messages_pending.h"

#include <array>

#include "platform/display.h"
#include "platform/text.h"
#include "platform/user.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"

namespace {

constexpr UINT kExclamationOk = 48;  // MB_ICONEXCLAMATION | MB_OK
constexpr int kTextChars = 1025;
constexpr WORD kStatusTemplate = 4006;
constexpr int kStatusText = 5005;

// Tries the plain name in the state, then the ini section name, then an empty text, so the result
// is never null. The caller doesn't own the pointer.
const WCHAR* PrinterCaption(SettingsInstance* inst) {
  if (inst != nullptr && inst->state != nullptr && inst->state->plainPrinterName[0] != 0)
    return inst->state->plainPrinterName;
  const WCHAR* section = inst != nullptr ? IniGetPrinterSection(inst) : nullptr;
  return section != nullptr ? section : u"";
}

// A resource text takes the argument only where it asks for one text.
bool TakesOneText(const WCHAR* format) {
  int texts = 0;
  // "100%% of %s" counts one text, as the pair %% is skipped whole. A lone % at the end meets the
  // terminator in p[1] and returns false, without reading past it.
  for (const WCHAR* p = format; *p != 0; ++p) {
    if (*p != u'%') continue;
    if (p[1] == u'%') {
      ++p;
      continue;
    }
    // Any other conversion, such as %d, would read an argument that isn't passed, so the format is
    // then shown as it stands.
    if (p[1] != u's') return false;
    ++texts;
  }
  return texts == 1;
}

// Returns 0 without showing a box when the string can't be loaded. A null text means the string is
// shown unformatted.
int ShowBox(SettingsInstance* inst, HWND window, uint32_t textId, const WCHAR* text) {
  std::array<WCHAR, kTextChars> format{};
  if (ResLoadString(inst, textId, format.data(), kTextChars, 0) <= 0) return 0;
  std::array<WCHAR, kTextChars + 2 * MAX_PATH> message{};
  if (text != nullptr && TakesOneText(format.data()))
    StrFormatW(message.data(), message.size(), format.data(), text);
  else
    StrCopyW(message.data(), message.size(), format.data());
  return MessageBoxW(window != nullptr ? window : GetActiveWindow(), message.data(), PrinterCaption(inst),
                     kExclamationOk);
}

}  // namespace

int DlgMessageWithText(SettingsInstance* inst, HWND window, uint32_t textId, const WCHAR* text) {
  // An empty text instead of null, so that %s is replaced by nothing rather than shown.
  return ShowBox(inst, window, textId, text != nullptr ? text : u"");
}

int DlgMessageOk(SettingsInstance* inst, HWND window, uint32_t textId) { return ShowBox(inst, window, textId, nullptr); }

// The caller owns the window and must end it with DlgCloseStatusWindow. A missing string doesn't
// fail the call; the control then keeps the template's text.
HWND DlgOpenStatusWindow(SettingsInstance* inst, void*, uint32_t textId) {
  HMODULE module = ResLoadLibrary(inst);
  if (module == nullptr) return nullptr;
  HWND window = CreateDialogParamW(module, MAKEINTRESOURCEW(kStatusTemplate), GetActiveWindow(), nullptr, 0);
  if (window == nullptr) return nullptr;
  SetWindowTextW(window, PrinterCaption(inst));
  std::array<WCHAR, kTextChars> text{};
  if (ResLoadString(inst, textId, text.data(), kTextChars, 0) > 0) SetDlgItemTextW(window, kStatusText, text.data());
  return window;
}

// DestroyWindow works only on the thread that created the window.
BOOL DlgCloseStatusWindow(void*, HWND window) { return DestroyWindow(window); }
