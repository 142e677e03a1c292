#include "tools/zelt-host/sheets/show_sheet.h"

#include <filesystem>
#include <map>
#include <sstream>

#include "platform/commctrl.h"
#include "platform/commdlg.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "platform/winddiui.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

constexpr UINT kCaptureMessage = WM_APP + 1;

struct SheetRun {
  std::vector<int> ids;
  HMODULE module = nullptr;
  std::string pngDir;
  HANDLE service = nullptr;
  PFNCOMPROPSHEET callback = nullptr;
  HWND frame = nullptr;
  std::map<int, std::vector<std::string>> received;  // by template id
};
SheetRun* g_run = nullptr;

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
      if (n->hdr.code == PSN_APPLY) line += n->lParam ? " (closing)" : " (apply)";
      g_run->received[id].push_back(line);
      if (n->hdr.code == PSN_SETACTIVE && !g_run->pngDir.empty()) PostMessageW(h, kCaptureMessage, 0, 0);
      if (n->hdr.code == PSN_APPLY && g_run->callback) g_run->callback(g_run->service, CPSFUNC_SET_RESULT, 0, 1);
      SetWindowLongPtrW(h, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    }
    case kCaptureMessage:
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
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY: return 1;
    default: return -1;
  }
}

}  // namespace

namespace {

// A `file` step as it ran: the file dialog's title, the name, the button.
struct FileStep {
  std::string title;
  std::u16string typed;
  std::string button;
  bool found = false;
};
std::vector<FileStep> g_fileSteps;

// The buttons of the file dialogs: OK, and Save, Load and Delete of the
// setting-file dialog.
const std::map<std::string, int>& FileButtons() {
  static const std::map<std::string, int> buttons = {{"ok", IDOK}, {"save", 5001}, {"load", 5002}, {"delete", 5003}};
  return buttons;
}

// `file PATH [BUTTON]`: the name typed by a Check step (so that it lands in
// the dialog up when the step runs), then the button clicked as a user would.
bool ParseFileStep(const std::string& line, std::vector<HostUiStep>* steps, std::string* why) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  std::vector<std::string> rest;
  for (std::string w; words >> w;) rest.push_back(w);
  std::string button = "ok";
  if (rest.size() >= 2 && FileButtons().count(rest.back()) != 0) {
    button = rest.back();
    rest.pop_back();
  }
  if (rest.empty()) {
    *why = "file takes a file name and ok, save, load or delete";
    return false;
  }
  std::string path = rest[0];
  for (size_t i = 1; i < rest.size(); ++i) path += " " + rest[i];
  const std::u16string typed = HostToUtf16(path);
  const size_t index = g_fileSteps.size();
  g_fileSteps.push_back({"", typed, button, false});
  HostUiStep type = HostUiStep::Check([index, typed] {
    HWND dialog = GetActiveWindow();
    HWND edit = dialog != nullptr ? GetDlgItem(dialog, edt1) : nullptr;
    if (edit == nullptr) return;  // the click that follows reports it
    WCHAR title[256] = {};
    GetWindowTextW(dialog, title, 256);
    g_fileSteps[index].title = HostToUtf8(title);
    g_fileSteps[index].found = true;
    SetWindowTextW(edit, typed.c_str());
  });
  type.line = line;
  steps->push_back(type);
  HostUiStep press = HostUiStep::Click(FileButtons().at(button));
  press.line = line;
  steps->push_back(press);
  return true;
}

// `hover ID X Y`: the mouse moves onto the control and rests there.
bool ParseHoverStep(const std::string& line, std::vector<HostUiStep>* steps, std::string* why) {
  std::istringstream words(line);
  std::string verb;
  long id = -1, x = 0, y = 0;
  std::string extra;
  if (!(words >> verb >> id >> x >> y) || (words >> extra) || id < 0 || id > 0xFFFF) {
    *why = "hover takes a control id and a point X Y within it";
    return false;
  }
  HostUiStep move = HostUiStep::Move(static_cast<int>(id), static_cast<int>(x), static_cast<int>(y));
  move.line = line;
  steps->push_back(move);
  return true;
}

// A `texts` step as it ran: what the window up showed, a line a control.
std::vector<std::string> g_textSteps;

std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char c : HostToUtf8(text)) {
    if (c == '\r') continue;
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out + "\"";
}

bool IsStatic(HWND window) {
  WCHAR name[32] = {};
  GetClassNameW(window, name, 32);
  return std::u16string(name) == u"Static";
}

// The window a user looks at: the page of the sheet that is up, else the
// dialog or box that is up.
HWND ShownWindow() {
  HWND up = GetActiveWindow();
  if (up == nullptr) return nullptr;
  HWND page = reinterpret_cast<HWND>(SendMessageW(up, PSM_GETCURRENTPAGEHWND, 0, 0));
  return page != nullptr ? page : up;
}

// `texts`: each shown control of the window up, in window order: its id,
// its window class, its window text, what it paints itself (a repaint of the control under
// the drawing journal: the texts it draws and how many pictures it puts on
// the screen), for a static that draws neither, whether its face is only
// white, and its place in the window (pixels: left, top, right, bottom).
void ListTexts(const std::string& line) {
  HWND shown = ShownWindow();
  if (shown == nullptr) {
    g_textSteps.push_back("after `" + line + "`: no window is up\n");
    return;
  }
  for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&msg);
  WCHAR title[256] = {};
  GetWindowTextW(GetActiveWindow(), title, 256);
  std::string listing = "after `" + line + "` in " + Quoted(title) + ":\n";
  for (HWND child = GetWindow(shown, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    if (id == 0 || (GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
    WCHAR text[1100] = {};
    GetWindowTextW(child, text, 1100);
    InvalidateRect(child, nullptr, TRUE);
    HostDrawJournalEnable(true);
    UpdateWindow(child);
    const std::vector<HostDrawRecord> drawn = HostDrawJournalTake();
    HostDrawJournalEnable(false);
    std::string painted;
    int pictures = 0;
    for (const HostDrawRecord& d : drawn) {
      if (!d.text.empty()) painted += " " + Quoted(d.text);
      const bool transfer = d.function == "BitBlt" || d.function == "StretchBlt" || d.function == "StretchDIBits" ||
                            d.function == "SetDIBitsToDevice";
      if (transfer && d.source.right > d.source.left) ++pictures;
    }
    WCHAR kind[32] = {};
    GetClassNameW(child, kind, 32);
    listing += "  " + std::to_string(id) + " " + HostToUtf8(kind) + " " + Quoted(text);
    if (!painted.empty()) listing += " drew" + painted;
    if (pictures != 0) listing += " pictures " + std::to_string(pictures);
    if (painted.empty() && pictures == 0) {
      RECT r{};
      GetClientRect(child, &r);
      HDC dc = GetDC(child);
      bool white = r.right > 0 && r.bottom > 0;
      for (int y = 0; white && y < r.bottom; y += 2)
        for (int x = 0; white && x < r.right; x += 2) white = GetPixel(dc, x, y) == RGB(255, 255, 255);
      ReleaseDC(child, dc);
      if (white && IsStatic(child)) listing += " white";
    }
    RECT at{};
    GetWindowRect(child, &at);
    MapWindowPoints(nullptr, shown, reinterpret_cast<POINT*>(&at), 2);
    listing += " at " + std::to_string(at.left) + "," + std::to_string(at.top) + "," + std::to_string(at.right) + "," +
               std::to_string(at.bottom) + "\n";
  }
  g_textSteps.push_back(listing);
}

}  // namespace

void HostPrintSheetTexts(FILE* out) {
  if (g_textSteps.empty()) return;
  std::fprintf(out, "texts:\n");
  for (const std::string& t : g_textSteps) std::fprintf(out, "  %s", t.c_str());
}

void HostPrintFileSteps(FILE* out) {
  if (g_fileSteps.empty()) return;
  std::fprintf(out, "file steps:\n");
  for (const FileStep& f : g_fileSteps) {
    const std::string typed = HostToUtf8(f.typed);
    if (!f.found) {
      std::fprintf(out, "  %s, %s: no file dialog was up\n", typed.c_str(), f.button.c_str());
      continue;
    }
    std::fprintf(out, "  \"%s\": typed %s, pressed %s", f.title.c_str(), typed.c_str(), f.button.c_str());
    const bool full = f.typed.size() > 2 && f.typed[1] == u':' && f.typed.find(u' ') == std::u16string::npos;
    if (full) {
      WIN32_FILE_ATTRIBUTE_DATA data{};
      if (GetFileAttributesExW(f.typed.c_str(), GetFileExInfoStandard, &data)) {
        std::fprintf(out, "; the file is there, %llu bytes",
                     static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
      } else {
        std::fprintf(out, "; no such file now");
      }
    }
    std::fprintf(out, "\n");
  }
}

bool HostParseSheetScript(const std::string& text, std::vector<HostUiStep>* steps, std::string* error,
                          std::vector<std::pair<size_t, std::string>>* lineEnds) {
  g_fileSteps.clear();
  g_textSteps.clear();
  std::istringstream lines(text);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t before = steps->size();
    std::istringstream words(line);
    std::string verb;
    std::string arg;
    words >> verb >> arg;
    if (verb == "page") {
      char* end = nullptr;
      const long index = std::strtol(arg.c_str(), &end, 10);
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
    } else if (verb == "texts" && arg.empty()) {
      HostUiStep s = HostUiStep::Check([line] { ListTexts(line); });
      s.line = line;
      steps->push_back(s);
    } else if (verb == "file" || verb == "hover") {
      std::string why;
      if (!(verb == "file" ? ParseFileStep(line, steps, &why) : ParseHoverStep(line, steps, &why))) {
        *error = "line " + std::to_string(n) + ": " + why;
        return false;
      }
    } else {
      std::vector<HostUiStep> parsed;
      std::string e;
      if (!HostUiScriptParse(line, &parsed, &e)) {
        *error = "line " + std::to_string(n) + ": " + e;
        return false;
      }
      steps->insert(steps->end(), parsed.begin(), parsed.end());
    }
    if (lineEnds != nullptr && steps->size() != before) lineEnds->emplace_back(steps->size(), line);
  }
  return true;
}


int HostShowSheet(const std::vector<int>& ids, const std::u16string& module, const std::string& scriptText,
                  const std::string& pngDir, FILE* out) {
  if (ids.empty()) {
    std::fprintf(out, "sheet: no page\n");
    return 1;
  }
  for (int id : ids) {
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
    std::fprintf(out, "sheet: cannot load %s (error %s)\n", HostToUtf8(module).c_str(), HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  g_run = &run;
  HostSetTickCount(GetTickCount());  // the clock moves only with the script's waits
  HostUiScriptReset();
  HostComPropSheetReset();
  // A sheet the script left up is closed with OK.
  steps.push_back(HostUiStep::Check([] {
    if (g_run && g_run->frame && IsWindow(g_run->frame)) PostMessageW(g_run->frame, PSM_PRESSBUTTON, PSBTN_OK, 0);
  }));
  HostUiScriptSet(std::move(steps));
  ULONG_PTR result = 0;
  SetLastError(0);
  const LONG answer = CommonPropertySheetUIW(nullptr, SheetFunction, 0, &result);
  const DWORD lastError = GetLastError();
  // The steps the sheet did not reach end with it: a later modal loop of the
  // process would otherwise run them against a sheet that is gone.
  const std::vector<std::string> errors = HostUiScriptErrors();
  HostUiScriptSet({});
  g_run = nullptr;
  FreeLibrary(run.module);
  if (answer != 1) {
    std::fprintf(out, "sheet: cannot be shown (answer %d, error %s)\n", answer, HostErrorLabel(lastError).c_str());
    return 1;
  }
  for (int id : ids) {
    std::fprintf(out, "page %d:", id);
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
  std::fprintf(out, "script errors: %zu\n", errors.size());
  for (const std::string& e : errors) std::fprintf(out, "  %s\n", e.c_str());
  HostPrintFileSteps(out);
  HostPrintSheetTexts(out);
  return errors.empty() ? 0 : 2;
}
