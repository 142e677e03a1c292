// An application's devmode at the graphics DLL's device state, ZELTGR.DLL
// loaded once through the driver host as the engine loads it: CreateDC
// with the devmode (DrvEnablePDEV, DrvCompletePDEV) and a one-page document
// on its surface, and ResetDC to the devmode in the middle of a document of
// the driver's default devmode (DrvResetPDEV), which then goes on for a
// page. Whatever the devmode, the DLL reads it only within the bytes it
// claims, and a state it enables has a resolution and a page size.
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/dll_host.h"
#include "fuzz/fuzz_host.h"
#include "platform/gdi/driver_host.h"
#include "platform/spooler.h"

namespace {

void CheckState(const GdiDevice& device) {
  const GDIINFO& info = device.gdiInfo();
  if (info.ulLogPixelsX == 0 || info.ulLogPixelsY == 0 || info.ulHorzRes == 0 || info.ulVertRes == 0)
    fuzz::Broken("an enabled device state has no resolution or page size");
}

// One blank page and the document's end; the answers of a refused
// document are the DLL's to give.
void OnePage(GdiDevice& device) {
  if (!device.StartPage()) return;
  device.EndPage({});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> devmode = fuzz::ClaimedDevmode(data, size);
  if (devmode.empty()) return 0;
  // The host root is put back every 64 inputs: the states and documents
  // of an input leave nothing the next one reads but job files and the
  // filter's log, and a restore per input costs more than the input.
  static int inputs = 0;
  if (inputs++ % 64 == 0) fuzz::FreshHost({.driverDlls = true});
  GdiDriver& driver = fuzz::KeptGraphicsDriver();
  HANDLE printer = fuzz::KeptPrinter();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  {
    std::unique_ptr<GdiDevice> device = GdiDevice::Enable(driver, printer, dm, kHostSamplePrinterName);
    if (device != nullptr) {
      CheckState(*device);
      if (device->EnableSurface() != nullptr && device->StartDoc(u"fuzz")) {
        OnePage(*device);
        device->EndDoc(0);
      }
    }
  }
  {
    std::vector<uint8_t> defaults = fuzz::KeptDefaultDevmode();
    std::unique_ptr<GdiDevice> device =
        GdiDevice::Enable(driver, printer, reinterpret_cast<DEVMODEW*>(defaults.data()), kHostSamplePrinterName);
    if (device == nullptr) fuzz::Broken("no device state of the default devmode");
    if (device->EnableSurface() != nullptr && device->StartDoc(u"fuzz")) {
      OnePage(*device);
      if (device->Reset(dm)) {
        CheckState(*device);
        OnePage(*device);
      }
      device->EndDoc(0);
    }
  }
  return 0;
}
