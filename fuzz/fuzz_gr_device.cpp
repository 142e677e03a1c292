// An application's devmode at the graphics DLL's device state, ZELTGR.DLL
// loaded once through the driver host as the engine loads it: CreateDC
// with the devmode (DrvEnablePDEV, DrvCompletePDEV), a document on its
// surface with one page, ResetDC to the driver's default devmode in the
// middle of it (DrvResetPDEV from the devmode's state, which carries the
// document, its filter and its account values over), and a page of the new
// state. Whatever the devmode, the DLL reads it only within the bytes it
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

// A banded page is sent band by band as images of its every pixel, so its
// cost grows with the page: a state of a large paper at a high resolution
// takes more than the time-out for one blank page, and what it covers is
// the band loop a smaller page runs too. Such a page is left out.
constexpr uint64_t kMostBandedPixels = uint64_t{40} << 20;

// One blank page; the answers of a refused page are the DLL's to give.
void OnePage(GdiDevice& device) {
  const GDIINFO& info = device.gdiInfo();
  if (device.Banding() && uint64_t{info.ulHorzRes} * info.ulVertRes > kMostBandedPixels) return;
  if (!device.StartPage()) return;
  device.EndPage({});
}

}  // namespace

// The host root, the DLL and the default devmode are set up before the
// first input: the set-up takes many times an input, and inside the first
// input it would count towards that input's time-out.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FreshHost({.driverDlls = true});
  fuzz::KeptGraphicsDriver();
  fuzz::KeptPrinter();
  fuzz::KeptDefaultDevmode();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> devmode = fuzz::ClaimedDevmode(data, size);
  if (devmode.empty()) return 0;
  // The host root is put back every 64 inputs: the states and documents
  // of an input leave nothing the next one reads but the printer's data,
  // and a restore per input costs more than the input.
  static int inputs = 1;
  if (inputs++ % 64 == 0) fuzz::FreshHost({.driverDlls = true});
  GdiDriver& driver = fuzz::KeptGraphicsDriver();
  HANDLE printer = fuzz::KeptPrinter();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  std::unique_ptr<GdiDevice> device = GdiDevice::Enable(driver, printer, dm, kHostSamplePrinterName);
  if (device == nullptr) return 0;
  CheckState(*device);
  if (device->EnableSurface() == nullptr) return 0;
  // The reset takes the devmode's state as the old one, so that what the
  // DLL carries over (the merge of the two job devmodes, the page fields,
  // the account values, the bound filter) is made of the input. The default
  // devmode's state it ends in is the same for every input; a document of
  // its own would cost a third of the input and cover nothing new. A
  // document the DLL refuses still sees the reset, which then carries
  // nothing.
  std::vector<uint8_t> defaults = fuzz::KeptDefaultDevmode();
  auto* reset = reinterpret_cast<DEVMODEW*>(defaults.data());
  if (device->StartDoc(u"fuzz")) {
    OnePage(*device);
    if (device->Reset(reset)) {
      CheckState(*device);
      OnePage(*device);
    }
    device->EndDoc(0);
  } else if (device->Reset(reset)) {
    CheckState(*device);
  }
  fuzz::DropJob(*device);
  return 0;
}
