// A printer set up on a model description from outside: the input becomes
// the sample printer's data file (its compiled cache removed), and the
// printer-interface DLL, loaded from the driver folder as the spooler loads
// it, sets the printer up through DrvPrinterEvent(PRINTER_EVENT_INITIALIZE)
// and hands out its default devmode through DrvConvertDevMode. Whatever the
// model says, the set-up ends (with its answer) and writes no value of the
// wrong kind into a setting, and a default devmode it hands out has the
// sizes it named.
#include <cstdint>
#include <vector>

#include "fuzz/dll_host.h"
#include "fuzz/fuzz_host.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"

namespace {

using EventFn = BOOL (*)(LPWSTR, INT, DWORD, LPARAM);
using ConvertFn = BOOL (*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);

LPWSTR Name() { return const_cast<LPWSTR>(kHostSamplePrinterName); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FreshHost({.driverDlls = true});
  fuzz::KeptModule(HostDriverFolder() + u"ZELTUI.DLL");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every input sets up a printer that has never been set up.
  fuzz::FreshHost({.driverDlls = true});
  fuzz::WriteHostFile(HostDriverFolder() + u"ZELTC770.ZDF", {data, size});
  DeleteFileW((HostDriverFolder() + u"ZELTC770.BCS").c_str());
  HMODULE ui = fuzz::KeptModule(HostDriverFolder() + u"ZELTUI.DLL");
  auto event = fuzz::Export<EventFn>(ui, "DrvPrinterEvent");
  auto convert = fuzz::Export<ConvertFn>(ui, "DrvConvertDevMode");
  event(Name(), PRINTER_EVENT_INITIALIZE, 0, 0);
  LONG bytes = 0;
  convert(Name(), nullptr, nullptr, &bytes, CDM_DRIVER_DEFAULT);
  if (bytes > 0 && bytes <= 65536) {
    std::vector<uint8_t> out(static_cast<size_t>(bytes), 0);
    LONG room = bytes;
    if (convert(Name(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &room, CDM_DRIVER_DEFAULT)) {
      const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
      if (size_t{dm->dmSize} + dm->dmDriverExtra > out.size()) fuzz::Broken("a default devmode larger than it named");
    }
  }
  return 0;
}
