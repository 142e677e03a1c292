#include "tools/zelt-host/sheets/show_driver_sheet.h"

#include <cstring>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "platform/winddiui.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/storage/stamps_free_sizes.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/sheets/sheet_trace.h"
#include "tools/zelt-host/sheets/show_sheet.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

constexpr size_t kDevmodeBytes = 1236;

struct Run {
  PFNPROPSHEETUI driver = nullptr;
  PFNCOMPROPSHEET service = nullptr;
  FILE* out = nullptr;
  int pages = 0;
  std::vector<unsigned> templates;  // of the pages added, in order
  std::vector<std::string> listing;  // each page as it was first shown
  SheetTrace trace;                  // what the script's lines made the driver do
};
Run* g_run = nullptr;

const char* ReasonName(WORD reason) {
  switch (reason) {
    case PROPSHEETUI_REASON_INIT: return "INIT";
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return "GET_INFO_HEADER";
    case PROPSHEETUI_REASON_DESTROY: return "DESTROY";
    case PROPSHEETUI_REASON_SET_RESULT: return "SET_RESULT";
    case PROPSHEETUI_REASON_GET_ICON: return "GET_ICON";
    default: return "other";
  }
}

// The service's callback as the driver sees it: each call printed, then
// passed on.
LONG_PTR LoggingCallback(HANDLE sheet, UINT function, LPARAM arg1, LPARAM arg2) {
  if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
    const PROPSHEETPAGEW* page = HostPropSheetPageRecord(reinterpret_cast<HPROPSHEETPAGE>(arg1));
    const LONG_PTR answer = g_run->service(sheet, function, arg1, arg2);
    if (page != nullptr)
      std::fprintf(g_run->out, "  CPSFUNC_ADD_HPROPSHEETPAGE page %u (size %u, flags 0x%X) -> %s\n",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(page->pszTemplate)),
                   static_cast<unsigned>(page->dwSize), static_cast<unsigned>(page->dwFlags),
                   answer != 0 ? "added" : "refused");
    if (answer != 0) {
      ++g_run->pages;
      g_run->templates.push_back(
          page != nullptr ? static_cast<unsigned>(reinterpret_cast<uintptr_t>(page->pszTemplate)) : 0u);
    }
    return answer;
  }
  std::fprintf(g_run->out, "  CPSFUNC %u (%lld, %lld)\n", function, static_cast<long long>(arg1),
               static_cast<long long>(arg2));
  return g_run->service(sheet, function, arg1, arg2);
}

LONG SheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    g_run->service = info->pfnComPropSheet;
    info->pfnComPropSheet = LoggingCallback;
  }
  std::fprintf(g_run->out, "reason %s\n", ReasonName(info->Reason));
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) g_run->trace.LookUnder("when the sheet closed", true);
  const LONG answer = g_run->driver(info, lParam);
  // The sheet's OK: what its pages' apply did, while they are still up.
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) g_run->trace.LookUnder("when the sheet set its result");
  if (info->Reason == PROPSHEETUI_REASON_GET_INFO_HEADER && lParam != 0) {
    const auto* header = reinterpret_cast<const PROPSHEETUI_INFO_HEADER*>(lParam);
    const std::u16string title =
        header->pTitle != nullptr ? std::u16string(header->pTitle, StrLenW(header->pTitle, 256)) : u"";
    std::fprintf(g_run->out, "  header: flags %u, title \"%s\", icon %llu, module %s\n", header->Flags,
                 HostToUtf8(title).c_str(), static_cast<unsigned long long>(header->IconID),
                 header->hInst != nullptr ? "set" : "none");
  }
  std::fprintf(g_run->out, "  -> %d\n", static_cast<int>(answer));
  if (info->Reason == PROPSHEETUI_REASON_INIT) std::fprintf(g_run->out, "  pages added: %d\n", g_run->pages);
  return answer;
}

void PrintOutput(const DEVMODEW* dm, FILE* out) {
  if (dm->dmSize == 0) {
    std::fprintf(out, "output devmode: not written\n");
    return;
  }
  std::fprintf(out, "output devmode: %u + %u bytes, version 0x%X, driver 0x%X\n", dm->dmSize, dm->dmDriverExtra,
               dm->dmSpecVersion, dm->dmDriverVersion);
  std::fprintf(out, "  dmFields 0x%X, dmOrientation %d, dmPaperSize %d, dmCopies %d, dmDefaultSource %d, dmColor %d,"
               " dmDuplex %d, dmCollate %d\n",
               static_cast<unsigned>(dm->dmFields), dm->dmOrientation, dm->dmPaperSize, dm->dmCopies,
               dm->dmDefaultSource, dm->dmColor, dm->dmDuplex, dm->dmCollate);
}

// Whether TEXT, drawn with FORMAT in the control's font, fits the box the
// control draws it in: on one line its width, wrapped also its height.
bool TextFits(HWND control, const std::u16string& text, RECT box, UINT format) {
  if (text.empty()) return true;
  HDC dc = GetDC(control);
  if (dc == nullptr) return true;
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT need{0, 0, box.right - box.left, box.bottom - box.top};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, format | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  const bool wrapped = (format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0;
  return need.right <= box.right - box.left && (!wrapped || need.bottom <= box.bottom - box.top);
}

// Whether the text a visible control shows is cut off: a static's text,
// a push button's, check box's or radio button's caption, a group box's
// title, or the row a drop-down combo shows, each measured against the
// room the platform's control draws it in.
// The kind the driver's control table gives control ID of page DIALOG
// (0 when it lists none): a picture (2) draws no text, a push button (21,
// 24) is drawn by the driver with its caption.
int TableKind(unsigned dialog, int id) {
  struct Row {
    unsigned dialog;
    int id;
    int kind;
  };
  static const Row kRows[] = {
#define ZELT_CONTROL(dialog, name, keyword, id, kind, help, tip, refusal, linked, command, flags) {dialog, id, kind},
#include "settings/model/control_rows.def"
#undef ZELT_CONTROL
  };
  for (const Row& row : kRows) {
    if (row.dialog == dialog && row.id == id) return row.kind;
  }
  return 0;
}

bool CutOff(HWND child, unsigned dialog) {
  const int tableKind = TableKind(dialog, GetDlgCtrlID(child));
  if (tableKind == 2) return false;
  char16_t className[32] = {};
  GetClassNameW(child, className, 32);
  const std::u16string kind(className);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
  RECT rc{};
  GetClientRect(child, &rc);
  if (kind == u"ComboBox") {
    // A row the driver draws starts at the field's left edge; one that
    // keeps no string is all its own drawing.
    const bool drawn = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    if (drawn && (style & CBS_HASSTRINGS) == 0) return false;
    const LRESULT row = SendMessageW(child, CB_GETCURSEL, 0, 0);
    if (row < 0) return false;
    const LRESULT length = SendMessageW(child, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length <= 0) return false;
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(child, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    // Inside the sunken border, left of the arrow (and two pixels in for a
    // row the platform draws).
    const RECT field{rc.left + (drawn ? 2 : 4), rc.top, rc.right - 2 - GetSystemMetrics(SM_CXVSCROLL), rc.bottom};
    return !TextFits(child, text, field, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  }
  char16_t buffer[512] = {};
  GetWindowTextW(child, buffer, 512);
  const std::u16string text(buffer);
  if (kind == u"Static") {
    const DWORD type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) {
      return false;
    }
    UINT format = DT_EXPANDTABS;
    format |= type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP || (style & SS_CENTERIMAGE) != 0 ? DT_SINGLELINE
                                                                                             : DT_WORDBREAK;
    if ((style & SS_NOPREFIX) != 0) format |= DT_NOPREFIX;
    return !TextFits(child, text, rc, format);
  }
  if (kind == u"Button") {
    const DWORD type = style & BS_TYPEMASK;
    const UINT format = (style & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (type == BS_OWNERDRAW && (tableKind == 21 || tableKind == 24))) {
      if ((style & (BS_BITMAP | BS_ICON)) != 0) return false;
      return !TextFits(child, text, RECT{rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2}, format);
    }
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
        type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
      // The mark takes 13 pixels and four more before the text.
      return !TextFits(child, text, RECT{rc.left + 17, rc.top, rc.right, rc.bottom}, format);
    }
    if (type == BS_GROUPBOX) {
      return !TextFits(child, text, RECT{rc.left + 10, rc.top, rc.right - 8, rc.bottom}, DT_SINGLELINE);
    }
  }
  return false;
}

// Whether a shown drop-down list offers nothing to choose: no row, or a
// row without text (a list whose rows the driver draws from pictures
// alone keeps no strings and is not looked at).
bool EmptyChoice(HWND child) {
  char16_t className[32] = {};
  GetClassNameW(child, className, 32);
  if (std::u16string(className) != u"ComboBox") return false;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
  if ((style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0 && (style & CBS_HASSTRINGS) == 0) return false;
  const LRESULT rows = SendMessageW(child, CB_GETCOUNT, 0, 0);
  if (rows <= 0) return true;
  for (LRESULT row = 0; row < rows; ++row) {
    if (SendMessageW(child, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0) <= 0) return true;
  }
  return false;
}

// A page as the user sees it: its controls that are hidden or disabled,
// the controls that got an information icon (a 20 x 20 static without
// id that the page puts right after its control), and the shown controls
// whose text is cut off.
std::string ListPage(HWND page, unsigned templateId) {
  std::string hidden, disabled, icons, cut, empty;
  int controls = 0;
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    if (id == 0) {
      RECT r{};
      GetWindowRect(child, &r);
      HWND owner = GetWindow(child, GW_HWNDPREV);
      if ((style & WS_VISIBLE) != 0 && r.right - r.left == 20 && r.bottom - r.top == 20 && owner != nullptr) {
        icons += " " + std::to_string(GetDlgCtrlID(owner));
      }
      continue;
    }
    ++controls;
    if ((style & WS_VISIBLE) == 0) hidden += " " + std::to_string(id);
    else if (!IsWindowEnabled(child)) disabled += " " + std::to_string(id);
    if ((style & WS_VISIBLE) != 0 && CutOff(child, templateId)) cut += " " + std::to_string(id);
    if ((style & WS_VISIBLE) != 0 && EmptyChoice(child)) empty += " " + std::to_string(id);
  }
  const auto or_none = [](const std::string& s) { return s.empty() ? std::string(" none") : s; };
  return "page " + std::to_string(templateId) + ": " + std::to_string(controls) + " controls\n    hidden:" +
         or_none(hidden) + "\n    disabled:" + or_none(disabled) + "\n    information icons beside:" + or_none(icons) +
         "\n    cut off:" + or_none(cut) + "\n    empty or blank lists:" + or_none(empty) + "\n";
}

// The message boxes the script met, each on one line: its text with each
// run of line breaks shown as " | ".
void PrintMessageBoxes(FILE* out, bool unscripted) {
  const std::vector<HostMessageBoxRecord> boxes = HostMessageBoxJournal();
  std::fprintf(out, "message boxes: %zu%s\n", boxes.size(),
               unscripted && !boxes.empty() ? " (no script: a box before the sheet got its default button)" : "");
  for (const HostMessageBoxRecord& box : boxes) {
    std::string line;
    bool inBreak = false;
    for (char c : HostToUtf8(box.text)) {
      const bool lineBreak = c == '\r' || c == '\n';
      if (lineBreak && !inBreak) line += " | ";
      if (!lineBreak) line += c;
      inBreak = lineBreak;
    }
    while (line.size() >= 3 && line.compare(line.size() - 3, 3, " | ") == 0) line.resize(line.size() - 3);
    std::fprintf(out, "  %s\n", line.c_str());
    std::fprintf(out, "    caption \"%s\", icon %s, answered %s\n", HostToUtf8(box.caption).c_str(),
                 HostMessageBoxIconName(box.type), HostMessageBoxAnswerName(box.answer));
  }
}

// The sample printer's watermark list as the sheet left it: index, kind
// (1 text, 2 image, 3 overlay) and name.
void PrintWatermarks(FILE* out) {
  HostWithSampleInstance([out](SettingsInstance* inst) {
    const uint32_t count = ListGetStampCount(inst);
    std::fprintf(out, "watermarks: %u\n", count);
    for (uint32_t i = 0; i < count && i < 32; ++i) {
      ListLoadStamp(inst, static_cast<int>(i));
      const uint64_t kind = ItemGetCodeById(inst, Item::zdmWmKind);
      SettingItem* item = ItemFind(inst, kind == 1 ? Item::wdmWmCharName : Item::wdmWmImageName);
      WCHAR name[64] = {};
      if (item != nullptr && ItemLength(item) < 64) ItemGetString(inst, item, name);
      std::fprintf(out, "  %u kind %llu %s\n", i, static_cast<unsigned long long>(kind), HostToUtf8(name).c_str());
    }
    return 0;
  });
}

}  // namespace

int HostShowDriverSheet(bool device, const std::string& scriptText, const std::string& pngDir, FILE* out,
                        std::vector<uint8_t>* outputDevmode) {
  std::vector<HostUiStep> parsed;
  std::vector<std::pair<size_t, std::string>> lineEnds;
  std::string error;
  if (!HostParseSheetScript(scriptText, &parsed, &error, &lineEnds)) {
    std::fprintf(out, "sheet: script %s\n", error.c_str());
    return 1;
  }
  // A step names its line in the script errors: what a `type` line typed
  // appears there only by its length, as in the trace.
  for (HostUiStep& step : parsed) step.line = SheetTrace::LineShown(step.line);
  // With no script the user presses Enter on a box a fresh printer shows
  // before its sheet (the first-use presets message): its default button.
  const bool unscripted = parsed.empty();
  if (unscripted) parsed.push_back(HostUiStep::Answer(kHostUiAnswerDefaultIfUp));
  HMODULE dll = LoadLibraryW((HostDriverFolder() + u"ZELTUI.DLL").c_str());
  if (dll == nullptr) {
    std::fprintf(out, "sheet: cannot load ZELTUI.DLL (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  Run run;
  run.out = out;
  run.driver = reinterpret_cast<PFNPROPSHEETUI>(
      GetProcAddress(dll, device ? "DrvDevicePropertySheets" : "DrvDocumentPropertySheets"));
  std::u16string name(kHostSamplePrinterName);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (run.driver == nullptr || !OpenPrinterW(name.data(), &printer, &defaults)) {
    std::fprintf(out, "sheet: no sheet function or no sample printer\n");
    FreeLibrary(dll);
    return 1;
  }
  if (!pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
  }
  // Each page the sheet got shown in turn, listed and, with pngDir, its
  // picture saved, before the script runs; then the first page again, and
  // what the driver holds then is where its changes are counted from. The
  // script's leading answers go first: they answer the boxes a fresh
  // printer shows before its sheet comes up. After each script line the
  // driver's changes are looked at.
  const HostUiStep listing = HostUiStep::Check([pngDir] {
    HWND frame = GetActiveWindow();
    if (frame == nullptr || g_run == nullptr) return;
    for (int i = 0; i < g_run->pages; ++i) {
      SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
      // What the page posted to itself on the way in (its first layout and
      // refresh) runs before it is looked at.
      for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&msg);
      HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
      if (!pngDir.empty()) HostUiCaptureWindow(frame, pngDir + "/page-" + std::to_string(i) + ".png");
      const unsigned id = static_cast<size_t>(i) < g_run->templates.size() ? g_run->templates[i] : 0u;
      g_run->listing.push_back(page != nullptr ? ListPage(page, id) : "page " + std::to_string(id) + ": not shown\n");
    }
    SendMessageW(frame, PSM_SETCURSEL, 0, 0);
    for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&msg);
    g_run->trace.Start(frame);
  });
  size_t leading = 0;
  while (leading < parsed.size() && parsed[leading].kind == HostUiStepKind::Answer) ++leading;
  std::vector<HostUiStep> steps;
  size_t nextEnd = 0;
  for (size_t i = 0; i <= parsed.size(); ++i) {
    if (i == leading) steps.push_back(listing);
    for (; nextEnd < lineEnds.size() && lineEnds[nextEnd].first == i; ++nextEnd) {
      const std::string line = lineEnds[nextEnd].second;
      if (i > leading) steps.push_back(HostUiStep::Check([line] {
        if (g_run != nullptr) g_run->trace.Look(line);
      }));
    }
    if (i < parsed.size()) steps.push_back(parsed[i]);
  }
  std::vector<BYTE> output(kDevmodeBytes, 0);
  DOCUMENTPROPERTYHEADER doc{};
  doc.cbSize = sizeof doc;
  doc.hPrinter = printer;
  doc.pszPrinterName = name.data();
  doc.pdmOut = reinterpret_cast<DEVMODEW*>(output.data());
  doc.cbOut = static_cast<DWORD>(kDevmodeBytes);
  doc.fMode = DM_COPY | DM_PROMPT;
  DEVICEPROPERTYHEADER dev{};
  dev.cbSize = sizeof dev;
  dev.hPrinter = printer;
  dev.pszPrinterName = name.data();
  const LPARAM header = device ? reinterpret_cast<LPARAM>(&dev) : reinterpret_cast<LPARAM>(&doc);

  g_run = &run;
  HostSetTickCount(GetTickCount());
  HostUiScriptReset();
  HostComPropSheetReset();
  vrkjc::ClearLog();
  // With pictures and a script, each page is saved again once the script
  // is done, as page-N-after-script.png, and the page the script left
  // current is current again for the closing OK.
  if (!pngDir.empty() && !unscripted) steps.push_back(HostUiStep::Check([pngDir] {
    HWND frame = GetActiveWindow();
    if (frame == nullptr || g_run == nullptr) return;
    const HWND left = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    int current = 0;
    for (int i = 0; i < g_run->pages; ++i) {
      SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
      for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&msg);
      if (reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)) == left) current = i;
      HostUiCaptureWindow(frame, pngDir + "/page-" + std::to_string(i) + "-after-script.png");
    }
    SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(current), 0);
    for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&msg);
  }));
  steps.push_back(HostSheetPressButton(PSBTN_OK));
  HostUiScriptSet(std::move(steps));
  ULONG_PTR result = 0;
  const LONG answer = CommonPropertySheetUIW(nullptr, SheetFunction, header, &result);
  g_run = nullptr;
  std::fprintf(out, "pages as shown:\n");
  for (const std::string& page : run.listing) std::fprintf(out, "  %s", page.c_str());
  std::fprintf(out, "service answer: %d\n", static_cast<int>(answer));
  std::fprintf(out, "result: %lld\n", static_cast<long long>(static_cast<LONG>(result)));
  if (!device) PrintOutput(reinterpret_cast<const DEVMODEW*>(output.data()), out);
  if (outputDevmode != nullptr) {
    outputDevmode->clear();
    DEVMODEW head{};
    std::memcpy(&head, output.data(), sizeof head);
    const size_t written = static_cast<size_t>(head.dmSize) + head.dmDriverExtra;
    if (!device && head.dmSize != 0 && written <= output.size()) {
      outputDevmode->assign(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(written));
    }
  }
  const std::vector<std::string> errors = HostUiScriptErrors();
  std::fprintf(out, "script errors: %zu\n", errors.size());
  for (const std::string& e : errors) std::fprintf(out, "  %s\n", e.c_str());
  HostPrintFileSteps(out);
  HostPrintSheetTexts(out);
  run.trace.Print(out);
  PrintMessageBoxes(out, unscripted);
  if (!device) PrintWatermarks(out);
  HostPrintJobControlCalls(out);
  HostPrintJobPrinterData(printer, out);
  HostUiScriptReset();
  ClosePrinter(printer);
  FreeLibrary(dll);
  if (answer != 1) return 1;
  return errors.empty() ? 0 : 2;
}
