/*
 * Shows a property sheet made of a module's dialog templates, drives it with a script and prints
 * what happened. HostShowSheet checks the ids and parses the script, then points g_run at a local
 * SheetRun and calls CommonPropertySheetUIW. That calls back SheetFunction, which adds the pages,
 * and PageProc notes each page's messages in the same SheetRun. Neither callback is handed the
 * run, so g_run must be set before the call and stay set until it returns. The report then comes
 * from the SheetRun, the service's journal and the script's errors.
 */
#include "tools/zelt-host/show_sheet.h"

#include <filesystem>
#include <map>
#include <sstream>

#include "platform/commctrl.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "platform/winddiui.h"

namespace {

constexpr UINT kCaptureMessage = WM_APP + 1;

// The ids are in page order. SheetFunction fills in service and callback at INIT, and the frame
// stays null until a first page gets WM_INITDIALOG.
struct SheetRun {
  std::vector<int> ids;
  HMODULE module = nullptr;
  std::string pngDir;
  HANDLE service = nullptr;
  PFNCOMPROPSHEET callback = nullptr;
  HWND frame = nullptr;
  // Two pages with the same template id share one list, so for ids 5 and 5 the report prints the
  // joint list twice.
  std::map<int, std::vector<std::string>> received;  // by template id
};
SheetRun* g_run = nullptr;

// Null marks a notification that is not recorded; PageProc then returns FALSE and leaves it to the
// default handling.
const char* NotificationName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "PSN_SETACTIVE";
    case PSN_KILLACTIVE: return "PSN_KILLACTIVE";
    case PSN_APPLY: return "PSN_APPLY";
    case PSN_RESET: return "PSN_RESET";
    case PSN_HELP: return "PSN_HELP";
    default: return nullptr;
  }
}

INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // This is 0 until WM_INITDIALOG stores the template id, which is why that case takes the id from
  // the page structure instead.
  const int id = static_cast<int>(GetWindowLongPtrW(h, DWLP_USER));
  switch (m) {
    case WM_INITDIALOG: {
      const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(l);
      SetWindowLongPtrW(h, DWLP_USER, psp->lParam);
      g_run->frame = GetParent(h);
      g_run->received[static_cast<int>(psp->lParam)].push_back("WM_INITDIALOG");
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const PSHNOTIFY*>(l);
      const char* name = NotificationName(n->hdr.code);
      if (!name) return FALSE;
      std::string line = name;
      // With PSN_APPLY, a nonzero lParam means OK was pressed and the sheet closes; zero means
      // Apply.
      if (n->hdr.code == PSN_APPLY) line += n->lParam ? " (closing)" : " (apply)";
      g_run->received[id].push_back(line);
      // PSN_SETACTIVE arrives before the page is visible, so the picture is put off with a posted
      // message.
      if (n->hdr.code == PSN_SETACTIVE && !g_run->pngDir.empty()) PostMessageW(h, kCaptureMessage, 0, 0);
      if (n->hdr.code == PSN_APPLY && g_run->callback) g_run->callback(g_run->service, CPSFUNC_SET_RESULT, 0, 1);
      // The dialog manager hands this value back to the sheet only because the case returns TRUE.
      SetWindowLongPtrW(h, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    }
    case kCaptureMessage:
      // The script may have turned to another page before the posted message arrives; a hidden
      // page is not captured.
      if (IsWindowVisible(h))
        HostUiCaptureWindow(g_run->frame, g_run->pngDir + "/page-" + std::to_string(id) + ".png");
      return TRUE;
    case WM_COMMAND:
      g_run->received[id].push_back("WM_COMMAND " + std::to_string(LOWORD(w)));
      return FALSE;
    default: return FALSE;
  }
}

LONG SheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      g_run->service = info->hComPropSheet;
      g_run->callback = info->pfnComPropSheet;
      for (int id : g_run->ids) {
        PROPSHEETPAGEW p{};
        p.dwSize = PROPSHEETPAGEW_V3_SIZE;
        p.hInstance = g_run->module;
        p.pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(id));
        p.pfnDlgProc = PageProc;
        p.lParam = id;
        HPROPSHEETPAGE h = CreatePropertySheetPageW(&p);
        // An accepted page belongs to the sheet. One that was created but refused still belongs to
        // this function and is destroyed here, and -1 reports the failure.
        if (!h || !info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                         reinterpret_cast<LPARAM>(h), 0)) {
          if (h) DestroyPropertySheetPage(h);
          return -1;
        }
      }
      return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      header->pTitle = const_cast<LPWSTR>(u"Zelt Sample Printer");
      header->hInst = g_run->module;
      header->IconID = 64082;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      // Passes on the 1 that PageProc sets on PSN_APPLY, so that it reaches HostShowSheet's
      // result.
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY: return 1;
    default: return -1;
  }
}

}  // namespace

bool HostParseSheetScript(const std::string& text, std::vector<HostUiStep>* steps, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string verb;
    std::string arg;
    words >> verb >> arg;
    if (verb == "page") {
      char* end = nullptr;
      const long index = std::strtol(arg.c_str(), &end, 10);
      // Refuses a missing number, trailing characters as in "2x", and negatives such as "-1".
      if (arg.empty() || *end || index < 0) {
        *error = "line " + std::to_string(n) + ": page takes a page number from 0";
        return false;
      }
      HostUiStep s = HostSheetSelectPage(static_cast<int>(index));
      s.line = line;
      steps->push_back(s);
    } else if (verb == "press") {
      const std::map<std::string, WPARAM> buttons = {
          {"ok", PSBTN_OK}, {"cancel", PSBTN_CANCEL}, {"help", PSBTN_HELP}, {"apply", PSBTN_APPLYNOW}};
      auto it = buttons.find(arg);
      if (it == buttons.end()) {
        *error = "line " + std::to_string(n) + ": press takes ok, cancel, help or apply";
        return false;
      }
      steps->push_back(HostSheetPressButton(it->second));
    } else {
      std::vector<HostUiStep> parsed;
      std::string e;
      // The parser sees a single line at a time, so the number put before its error is the one
      // counted here.
      if (!HostUiScriptParse(line, &parsed, &e)) {
        *error = "line " + std::to_string(n) + ": " + e;
        return false;
      }
      steps->insert(steps->end(), parsed.begin(), parsed.end());
    }
  }
  return true;
}


// Answers 1 when the input is bad or the sheet cannot be shown, 2 when it was shown but the script
// had errors, and 0 otherwise.
int HostShowSheet(const std::vector<int>& ids, const std::u16string& module, const std::string& scriptText,
                  const std::string& pngDir, FILE* out) {
  if (ids.empty()) {
    std::fprintf(out, "sheet: no page\n");
    return 1;
  }
  for (int id : ids) {
    // SheetFunction casts the id to a WORD, where 65536 would turn into 0.
    if (id <= 0 || id > 0xFFFF) {
      std::fprintf(out, "sheet: %d is no template id (1-65535)\n", id);
      return 1;
    }
  }
  std::vector<HostUiStep> steps;
  std::string error;
  if (!HostParseSheetScript(scriptText, &steps, &error)) {
    std::fprintf(out, "sheet: script %s\n", error.c_str());
    return 1;
  }
  if (!pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
    if (ec) {
      std::fprintf(out, "sheet: cannot make the folder %s\n", pngDir.c_str());
      return 1;
    }
  }
  SheetRun run;
  run.ids = ids;
  run.pngDir = pngDir;
  run.module = LoadLibraryW(module.c_str());
  if (!run.module) {
    std::fprintf(out, "sheet: cannot load %s (error %u)\n", HostToUtf8(module).c_str(), GetLastError());
    return 1;
  }
  g_run = &run;
  HostSetTickCount(GetTickCount());  // the clock moves only with the script's waits
  HostUiScriptReset();
  HostComPropSheetReset();
  // A sheet the script left up is closed with OK.
  steps.push_back(HostUiStep::Check([] {
    // The frame is null if no page was ever created, and no longer a window if the script has
    // closed the sheet.
    if (g_run->frame && IsWindow(g_run->frame)) PostMessageW(g_run->frame, PSM_PRESSBUTTON, PSBTN_OK, 0);
  }));
  HostUiScriptSet(std::move(steps));
  ULONG_PTR result = 0;
  SetLastError(0);
  const LONG answer = CommonPropertySheetUIW(nullptr, SheetFunction, 0, &result);
  // Read before FreeLibrary, which could change the last error; it was cleared before the call so
  // that an older error is not reported.
  const DWORD lastError = GetLastError();
  g_run = nullptr;
  FreeLibrary(run.module);
  if (answer != 1) {
    std::fprintf(out, "sheet: cannot be shown (answer %d, error %u)\n", answer, lastError);
    return 1;
  }
  for (int id : ids) {
    std::fprintf(out, "page %d:", id);
    // A page the script never turned to gets no WM_INITDIALOG, so its list is empty.
    if (run.received[id].empty()) std::fprintf(out, " never shown");
    std::fprintf(out, "\n");
    for (const std::string& r : run.received[id]) std::fprintf(out, "  %s\n", r.c_str());
  }
  std::fprintf(out, "service calls:\n");
  for (const HostComPropSheetCall& c : HostComPropSheetJournal()) {
    const char* name = c.function == CPSFUNC_ADD_HPROPSHEETPAGE ? "CPSFUNC_ADD_HPROPSHEETPAGE"
                       : c.function == CPSFUNC_SET_RESULT       ? "CPSFUNC_SET_RESULT"
                                                                : "CPSFUNC";
    if (c.function == CPSFUNC_SET_RESULT)
      std::fprintf(out, "  %s %lld -> %lld\n", name, static_cast<long long>(c.lParam2),
                   static_cast<long long>(c.answer));
    else
      std::fprintf(out, "  %s -> %s\n", name, c.answer ? "added" : "refused");
  }
  std::fprintf(out, "result: %llu\n", static_cast<unsigned long long>(result));
  const std::vector<std::string> errors = HostUiScriptErrors();
  std::fprintf(out, "script errors: %zu\n", errors.size());
  for (const std::string& e : errors) std::fprintf(out, "  %s\n", e.c_str());
  return errors.empty() ? 0 : 2;
}
