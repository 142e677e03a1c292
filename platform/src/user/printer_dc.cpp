// Printer device contexts: made by CreateDCW for a printer of the spooler,
// they draw on nothing; their creation and the escapes sent to them are
// journalled for the tests. An escape goes on to the printer's graphics
// DLL, loaded with a device state of the DC's devmode at the first escape,
// as GDI hands ExtEscape to the driver's DrvEscape.
#include <cstring>
#include <mutex>

#include "../gdi/printer_dc_driver.h"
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

HDC HostNewPrinterDc(HDC hdc, LPCWSTR printer, const DEVMODEW* devmode) {
  Dc* dc = GetDc(hdc);
  if (!dc) return nullptr;
  dc->printer = printer;
  if (devmode != nullptr && devmode->dmSize >= sizeof(DEVMODEW)) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(devmode);
    dc->printerDevmode.assign(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
  }
  HostPrinterDcRecord r;
  r.printer = dc->printer;
  Record(std::move(r));
  return hdc;
}

}  // namespace gdi

using namespace gdi;

extern "C" int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  HostPrinterDcRecord r;
  std::shared_ptr<void> link;
  bool load = false;
  std::vector<uint8_t> devmode;
  {
    Guard hold(GdiLock());
    Dc* dc = GetDc(hdc);
    if (!dc) return 0;
    if (dc->printer.empty()) return 0;
    if (cjInput < 0 || cjInput > kMaxEscapeInput || (cjInput > 0 && !lpInData) || cjOutput < 0 ||
        (cjOutput > 0 && !lpOutData)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    r.printer = dc->printer;
    link = dc->printerDriver;
    load = !dc->printerDriverTried;
    dc->printerDriverTried = true;
    devmode = dc->printerDevmode;
  }
  const std::u16string printer = r.printer;
  r.escape = iEscape;
  if (cjInput > 0) r.input.assign(lpInData, lpInData + cjInput);
  Record(std::move(r));
  // The driver is loaded outside the lock: its enabling calls the engine.
  if (load) {
    std::shared_ptr<PrinterDcDriver> made = PrinterDcDriverOpen(printer, devmode);
    Guard hold(GdiLock());
    if (Dc* dc = GetDc(hdc)) dc->printerDriver = made;
    link = made;
  }
  if (link == nullptr) return 0;
  return PrinterDcDriverEscape(*static_cast<PrinterDcDriver*>(link.get()), iEscape, cjInput, lpInData, cjOutput,
                               lpOutData);
}

std::vector<HostPrinterDcRecord> HostPrinterDcJournal() {
  std::lock_guard<std::mutex> hold(J().lock);
  return J().records;
}

void HostPrinterDcReset() {
  std::lock_guard<std::mutex> hold(J().lock);
  J().records.clear();
}
