// The spooler calls of the printer interface beyond printers and their
// data: the machine's forms, publishing a printer, and the calls that let a
// driver step out of its client's identity and back.
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/kernel.h"
#include "platform/security.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/winddiui.h"
#include "spooler_internal.h"

namespace {

// Sizes are in thousandths of a millimetre: A4, 210 by 297 mm, is 210000 by 297000. The empty last
// field leaves the imageable area all zero, which EnumFormsW reports as the whole sheet.
std::vector<HostFormSpec> DefaultForms() {
  auto form = [](const char16_t* name, LONG w, LONG h) { return HostFormSpec{name, FORM_BUILTIN, w, h, {}}; };
  return {
      form(u"Letter", 215900, 279400), form(u"Legal", 215900, 355600), form(u"Executive", 184150, 266700),
      form(u"A3", 297000, 420000),     form(u"A4", 210000, 297000),     form(u"A5", 148000, 210000),
  };
}

struct State {
  std::mutex lock;
  std::vector<HostFormSpec> forms = DefaultForms();
  std::vector<HostPublishRecord> published;
  int revertBalance = 0;
};
// Allocated on first use and never freed, so calls made while the process exits still find a live
// mutex and lists.
State& St() {
  static auto* s = new State();
  return *s;
}

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }

}  // namespace

extern "C" {

// Fills the buffer with the record array first and the names behind it. Each pName points into the
// caller's own buffer, so the records are good only as long as that buffer. A call with no buffer
// or a short one still reports the bytes needed.
BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!HostPrinterHandleInfo(hPrinter, nullptr, nullptr)) return FALSE;
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Work on a copy, so the size computed and the records written agree even if HostSetPrinterForms
  // swaps the list meanwhile.
  std::vector<HostFormSpec> forms;
  {
    std::lock_guard<std::mutex> hold(St().lock);
    forms = St().forms;
  }
  size_t need = Align8(forms.size() * sizeof(FORM_INFO_1W));
  for (const HostFormSpec& f : forms) need += (f.name.size() + 1) * sizeof(WCHAR);
  *pcReturned = 0;
  *pcbNeeded = static_cast<DWORD>(need);
  if (!pForm || cbBuf < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* records = reinterpret_cast<FORM_INFO_1W*>(pForm);
  auto* text = reinterpret_cast<WCHAR*>(pForm + Align8(forms.size() * sizeof(FORM_INFO_1W)));
  for (size_t i = 0; i < forms.size(); ++i) {
    const HostFormSpec& f = forms[i];
    FORM_INFO_1W r{};
    r.Flags = f.flags;
    r.pName = text;
    r.Size = SIZEL{f.width, f.height};
    const RECTL& a = f.imageable;
    const bool whole = a.left == 0 && a.top == 0 && a.right == 0 && a.bottom == 0;
    r.ImageableArea = whole ? RECTL{0, 0, f.width, f.height} : a;
    // Copied bytewise because pForm is a plain byte pointer that promises no alignment for the
    // record.
    std::memcpy(&records[i], &r, sizeof r);
    std::memcpy(text, f.name.c_str(), (f.name.size() + 1) * sizeof(WCHAR));
    text += f.name.size() + 1;
  }
  *pcReturned = static_cast<DWORD>(forms.size());
  return TRUE;
}

// Hands the client's token to the caller, who owns it until ImpersonatePrinterClient takes it
// back. A thread that is not impersonating has no token to open, so it gets null.
HANDLE RevertToPrinterSelf() {
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_QUERY | TOKEN_DUPLICATE, TRUE, &token))
    return nullptr;
  if (!RevertToSelf()) {
    const DWORD err = GetLastError();
    CloseHandle(token);
    SetLastError(err);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(St().lock);
  ++St().revertBalance;
  return token;
}

// Consumes the token handle whether or not the call succeeds. Null is refused first because
// SetThreadToken would take it as a request to stop impersonating.
BOOL ImpersonatePrinterClient(HANDLE hToken) {
  if (!hToken) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const BOOL ok = SetThreadToken(nullptr, hToken);
  // Read before CloseHandle, which may overwrite the error.
  const DWORD err = GetLastError();
  CloseHandle(hToken);
  if (!ok) {
    SetLastError(err);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(St().lock);
  --St().revertBalance;
  return TRUE;
}

}  // extern "C"

void HostJournalPublish(const std::u16string& printer, const PRINTER_INFO_7W& info) {
  HostPublishRecord r;
  r.printer = printer;
  if (info.pszObjectGUID) r.objectGuid.assign(info.pszObjectGUID, StrLenW(info.pszObjectGUID, 64));
  r.action = info.dwAction;
  std::lock_guard<std::mutex> hold(St().lock);
  St().published.push_back(std::move(r));
}

void HostSetPrinterForms(std::vector<HostFormSpec> forms) {
  std::lock_guard<std::mutex> hold(St().lock);
  St().forms = std::move(forms);
}

void HostResetPrinterForms() { HostSetPrinterForms(DefaultForms()); }

std::vector<HostPublishRecord> HostPublishJournal() {
  std::lock_guard<std::mutex> hold(St().lock);
  return St().published;
}

int HostPrinterRevertBalance() {
  std::lock_guard<std::mutex> hold(St().lock);
  return St().revertBalance;
}

// Leaves the forms alone; HostResetPrinterForms restores those.
void HostResetSpoolerJournal() {
  std::lock_guard<std::mutex> hold(St().lock);
  St().published.clear();
  St().revertBalance = 0;
}
