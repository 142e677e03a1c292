// The common property-sheet service of "compstui.dll": runs a sheet
// function (the driver's DrvDocumentPropertySheets or
// DrvDevicePropertySheets) through its reasons, gathers the pages it adds
// through the service's callback and shows them as one sheet.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/text.h"
#include "platform/winddiui.h"

namespace {

constexpr WORD kInfoVersion = 0x0100;
constexpr size_t kMaxPages = 64;

enum class Stage { Init, Running, Closing };

// One running service call; its address is the hComPropSheet handle.
struct Service {
  PFNPROPSHEETUI function = nullptr;
  PROPSHEETUI_INFO info{};
  std::vector<HPROPSHEETPAGE> pages;
  Stage stage = Stage::Init;
};

struct Journal {
  std::mutex lock;
  std::vector<Service*> live;
  std::vector<HostComPropSheetCall> calls;
};
Journal& J() {
  static auto* j = new Journal();
  return *j;
}

void Record(const HostComPropSheetCall& call) {
  std::lock_guard<std::mutex> hold(J().lock);
  J().calls.push_back(call);
}

Service* Live(HANDLE h) {
  std::lock_guard<std::mutex> hold(J().lock);
  auto& v = J().live;
  auto it = std::find(v.begin(), v.end(), static_cast<Service*>(h));
  return it == v.end() ? nullptr : *it;
}

LONG CallSheetFunction(Service& s, WORD reason, LPARAM lParam) {
  s.info.Reason = reason;
  return s.function(&s.info, lParam);
}

// The callback the sheet function gets as pfnComPropSheet.
LONG_PTR ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
  HostComPropSheetCall call{function, lParam1, lParam2, 0};
  Service* s = Live(handle);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
  } else if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
    // Pages are taken while the sheet is being built; the service owns
    // each page it takes (the sheet destroys it), the caller keeps one it
    // refuses.
    auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
    if (page && s->stage == Stage::Init && s->pages.size() < kMaxPages) {
      s->pages.push_back(page);
      call.answer = reinterpret_cast<LONG_PTR>(page);
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
    }
  } else if (function == CPSFUNC_SET_RESULT) {
    SETRESULT_INFO r{};
    r.cbSize = sizeof r;
    r.hSetResult = reinterpret_cast<HANDLE>(lParam1);
    r.Result = lParam2;
    // The sheet function learns the result through its SET_RESULT reason.
    const WORD reason = s->info.Reason;
    call.answer = CallSheetFunction(*s, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&r));
    s->info.Reason = reason;
  } else {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  }
  Record(call);
  return call.answer;
}

// Runs the sheet of a service whose INIT succeeded; -1 when it cannot be shown.
INT_PTR RunSheet(Service& s, HWND owner) {
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  header.hWndParent = owner;
  if (CallSheetFunction(s, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)) <= 0) return -1;
  // The sheet function may not grow or shrink the record it was given.
  if (header.cbSize != sizeof header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  s.stage = Stage::Running;
  if (s.pages.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The icon is not drawn by the frame: a service icon id (64000 and up)
  // and a module's own id are both accepted as they are.
  std::u16string title;
  if (header.pTitle) title.assign(header.pTitle, StrLenW(header.pTitle, 1024));
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_NOAPPLYNOW | ((header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0);
  h.hwndParent = owner;
  h.hInstance = header.hInst;
  h.pszCaption = title.c_str();
  h.nPages = static_cast<UINT>(s.pages.size());
  h.phpage = s.pages.data();
  INT_PTR r = PropertySheetW(&h);
  s.pages.clear();  // the sheet destroyed them
  return r;
}

}  // namespace

extern "C" {

LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM lParam, ULONG_PTR* result) {
  if (!function) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto* s = new Service();
  s->function = function;
  s->info.cbSize = sizeof(PROPSHEETUI_INFO);
  s->info.Version = kInfoVersion;
  s->info.hComPropSheet = s;
  s->info.pfnComPropSheet = ComPropSheet;
  s->info.lParamInit = lParam;
  {
    std::lock_guard<std::mutex> hold(J().lock);
    J().live.push_back(s);
  }
  LONG answer = -1;
  if (CallSheetFunction(*s, PROPSHEETUI_REASON_INIT, lParam) > 0) {
    INT_PTR shown = RunSheet(*s, owner);
    const DWORD err = GetLastError();
    s->stage = Stage::Closing;
    CallSheetFunction(*s, PROPSHEETUI_REASON_DESTROY, 0);
    if (shown >= 0) {
      if (result) *result = s->info.Result;
      answer = 1;
    } else {
      SetLastError(err);
    }
  }
  // Pages INIT added but no sheet took.
  for (HPROPSHEETPAGE p : s->pages) DestroyPropertySheetPage(p);
  {
    std::lock_guard<std::mutex> hold(J().lock);
    auto& v = J().live;
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
  }
  delete s;
  return answer;
}

}  // extern "C"

std::vector<HostComPropSheetCall> HostComPropSheetJournal() {
  std::lock_guard<std::mutex> hold(J().lock);
  return J().calls;
}

void HostComPropSheetReset() {
  std::lock_guard<std::mutex> hold(J().lock);
  J().calls.clear();
}
