// Printer device contexts: made by CreateDCW for a printer of the spooler,
// they draw on nothing; their creation and the escapes sent to them are
// journalled for the tests.
#include <mutex>

#include "gdi_internal.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;
constexpr int kMaxEscapeInput = 1 << 20;

struct Journal {
  std::mutex lock;
  std::vector<HostPrinterDcRecord> records;
};
Journal& J() {
  static auto* j = new Journal();
  return *j;
}

void Record(HostPrinterDcRecord r) {
  std::lock_guard<std::mutex> hold(J().lock);
  J().records.push_back(std::move(r));
}

}  // namespace

namespace gdi {

HDC HostNewPrinterDc(HDC hdc, LPCWSTR printer) {
  Dc* dc = GetDc(hdc);
  if (!dc) return nullptr;
  dc->printer = printer;
  HostPrinterDcRecord r;
  r.printer = dc->printer;
  Record(std::move(r));
  return hdc;
}

}  // namespace gdi

using namespace gdi;

extern "C" int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  (void)cjOutput;
  (void)lpOutData;
  HostPrinterDcRecord r;
  {
    Guard hold(GdiLock());
    Dc* dc = GetDc(hdc);
    if (!dc) return 0;
    if (dc->printer.empty()) return 0;
    if (cjInput < 0 || cjInput > kMaxEscapeInput || (cjInput > 0 && !lpInData)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    r.printer = dc->printer;
  }
  r.escape = iEscape;
  if (cjInput > 0) r.input.assign(lpInData, lpInData + cjInput);
  Record(std::move(r));
  return 0;
}

std::vector<HostPrinterDcRecord> HostPrinterDcJournal() {
  std::lock_guard<std::mutex> hold(J().lock);
  return J().records;
}

void HostPrinterDcReset() {
  std::lock_guard<std::mutex> hold(J().lock);
  J().records.clear();
}
