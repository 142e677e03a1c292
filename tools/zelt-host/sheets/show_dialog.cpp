/*
 * Shows one dialog template modally, with a script standing in for the user, and reports how its
 * controls were left. The state has to be read while the windows still exist, so it is captured as
 * text just before the dialog ends, either by the dialog procedure on OK or Cancel or by a last
 * step added to the script. The printing happens after the modal call returns. The dialog handle
 * and the captured lines are file-wide state, reset for each run, so runs must not overlap.
 */
#include "tools/zelt-host/sheets/show_dialog.h"

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

HWND g_dialog = nullptr;
std::vector<std::string> g_states;

std::string ClassOf(HWND h) {
  WCHAR buf[64] = {};
  GetClassNameW(h, buf, 64);
  return HostToUtf8(buf);
}

// Gives the state text for the class, or an empty string when there is none to show. A list
// without a selection gives "selection -1".
std::string StateOf(HWND h, const std::string& cls) {
  std::u16string upper = HostToUtf16(cls);
  // Window class names ignore case, so the name is folded to upper case before comparing.
  for (auto& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  if (upper == u"BUTTON") {
    DWORD type = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & BS_TYPEMASK;
    const bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                           type == BS_3STATE || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
    if (checkable) return "check " + std::to_string(SendMessageW(h, BM_GETCHECK, 0, 0));
    return "";
  }
  if (upper == u"COMBOBOX") return "selection " + std::to_string(SendMessageW(h, CB_GETCURSEL, 0, 0));
  if (upper == u"LISTBOX") return "selection " + std::to_string(SendMessageW(h, LB_GETCURSEL, 0, 0));
  if (upper == u"MSCTLS_TRACKBAR32") return "position " + std::to_string(SendMessageW(h, TBM_GETPOS, 0, 0));
  if (upper == u"SYSTABCONTROL32") return "selection " + std::to_string(SendMessageW(h, TCM_GETCURSEL, 0, 0));
  return "";
}

// Each control as the user left it, in tab order.
void Snapshot(HWND dlg) {
  // Starts afresh, so a later snapshot replaces an earlier one instead of adding to it.
  g_states.clear();
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // One more than the length, for the terminator; an empty text still gets a buffer of one.
    std::vector<WCHAR> text(GetWindowTextLengthW(c) + 1);
    GetWindowTextW(c, text.data(), static_cast<int>(text.size()));
    const std::string cls = ClassOf(c);
    std::string line = "  " + std::to_string(GetDlgCtrlID(c)) + "  " + cls + "  \"" + HostToUtf8(text.data()) + "\"";
    const std::string state = StateOf(c, cls);
    if (!state.empty()) line += "  " + state;
    line += IsWindowEnabled(c) ? "  enabled" : "  disabled";
    line += IsWindowVisible(c) ? "  visible" : "  hidden";
    g_states.push_back(line);
  }
}

INT_PTR CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM) {
  switch (m) {
    case WM_INITDIALOG: g_dialog = h; return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        Snapshot(h);  // as the user left it, while it is still up
        EndDialog(h, LOWORD(w));
      }
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

int HostShowDialog(int id, const std::u16string& module, const std::string& scriptText, const std::string& pngPath,
                   FILE* out) {
  // The id is cut to a WORD below, so without this check 70000 would silently ask for template
  // 4464.
  if (id <= 0 || id > 0xFFFF) {
    std::fprintf(out, "dialog: %d is no template id (1-65535)\n", id);
    return 1;
  }
  std::vector<HostUiStep> steps;
  std::string error;
  if (!HostUiScriptParse(scriptText, &steps, &error)) {
    std::fprintf(out, "dialog: script %s\n", error.c_str());
    return 1;
  }
  HMODULE res = LoadLibraryW(module.c_str());
  if (!res) {
    std::fprintf(out, "dialog: cannot load %s (error %s)\n", HostToUtf8(module).c_str(), HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  HostSetTickCount(GetTickCount());  // the clock moves only with the script's waits
  HostUiScriptReset();
  // The picture goes before the closing step, because afterwards there is no dialog to capture.
  if (!pngPath.empty()) steps.push_back(HostUiStep::Capture(pngPath));
  // Closes a dialog the script left open, as if by OK. If the script already closed it, the window
  // is gone and the snapshot from the dialog procedure stays.
  steps.push_back(HostUiStep::Check([] {
    if (g_dialog && IsWindow(g_dialog)) {
      Snapshot(g_dialog);
      EndDialog(g_dialog, IDOK);
    }
  }));
  HostUiScriptSet(std::move(steps));
  g_dialog = nullptr;
  g_states.clear();
  SetLastError(0);
  const INT_PTR result = DialogBoxParamW(res, MAKEINTRESOURCEW(static_cast<WORD>(id)), nullptr, PlainProc, 0);
  // Read before FreeLibrary, which may overwrite the error.
  const DWORD lastError = GetLastError();
  FreeLibrary(res);
  if (result == -1) {
    std::fprintf(out, "dialog %d: cannot be shown (error %s)\n", id, HostErrorLabel(lastError).c_str());
    return 1;
  }
  std::fprintf(out, "dialog %d: result %lld\n", id, static_cast<long long>(result));
  for (const std::string& line : g_states) std::fprintf(out, "%s\n", line.c_str());
  const std::vector<std::string> errors = HostUiScriptErrors();
  std::fprintf(out, "script errors: %zu\n", errors.size());
  for (const std::string& e : errors) std::fprintf(out, "  %s\n", e.c_str());
  if (HostUiScriptRemaining()) std::fprintf(out, "steps not run: %zu\n", HostUiScriptRemaining());
  // Steps not run are only printed; the code becomes 2 for script errors alone.
  return errors.empty() ? 0 : 2;
}
