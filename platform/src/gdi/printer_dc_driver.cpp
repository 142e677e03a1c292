#include "printer_dc_driver.h"

#include "platform/gdi/driver_host.h"
#include "platform/spooler.h"

namespace gdi {

// Released in order: the device state, the DLL, the printer.
struct PrinterDcDriver {
  HANDLE printer = nullptr;
  std::unique_ptr<GdiDriver> driver;
  std::unique_ptr<GdiDevice> device;
  ~PrinterDcDriver() {
    device.reset();
    driver.reset();
    if (printer != nullptr) ClosePrinter(printer);
  }
};

std::shared_ptr<PrinterDcDriver> PrinterDcDriverOpen(const std::u16string& printer,
                                                     const std::vector<uint8_t>& devmode) {
  auto link = std::make_shared<PrinterDcDriver>();
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &link->printer, nullptr)) return nullptr;
  link->driver = GdiDriver::Load(link->printer);
  if (link->driver == nullptr) return nullptr;
  const auto* dm = devmode.size() >= sizeof(DEVMODEW) ? reinterpret_cast<const DEVMODEW*>(devmode.data()) : nullptr;
  link->device = GdiDevice::Enable(*link->driver, link->printer, dm, printer);
  if (link->device == nullptr) return nullptr;
  return link;
}

int PrinterDcDriverEscape(PrinterDcDriver& driver, int escape, int inputBytes, const void* input, int outputBytes,
                          void* output) {
  return driver.device->ExtEscape(escape, inputBytes, input, outputBytes, output);
}

}  // namespace gdi
