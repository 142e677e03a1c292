// A settings package from outside through the batch install and the
// per-user copy: the input becomes the administrator's batch-install INI
// ("ZELT.ini" of the system folder, which may name itself or any file as
// the package), and the printer-interface DLL, loaded from the driver
// folder, sets the sample printer up from it through DrvConvertDevMode
// (CDM_DRIVER_DEFAULT: the first default devmode of a new printer). On the
// terminal server of the template root the next entry then copies the
// printer's lists into the user's own settings. However many entries a
// package claims, the set-up and the copy hold each list to its size.
#include <cstdint>
#include <vector>

#include "fuzz/dll_host.h"
#include "fuzz/fuzz_host.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"

namespace {

using ConvertFn = BOOL (*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
using CapsFn = DWORD (*)(HANDLE, LPWSTR, WORD, PVOID, PDEVMODEW);

LPWSTR Name() { return const_cast<LPWSTR>(kHostSamplePrinterName); }

constexpr fuzz::HostSetup kSetup{.driverDlls = true, .terminalServer = true};

std::u16string BatchIni() {
  WCHAR system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  return std::u16string(system) + u"\\ZELT.ini";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FreshHost(kSetup);
  fuzz::KeptModule(HostDriverFolder() + u"ZELTUI.DLL");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every input installs a printer that has never been set up.
  fuzz::FreshHost(kSetup);
  fuzz::WriteHostFile(BatchIni(), {data, size});
  HMODULE ui = fuzz::KeptModule(HostDriverFolder() + u"ZELTUI.DLL");
  auto convert = fuzz::Export<ConvertFn>(ui, "DrvConvertDevMode");
  auto caps = fuzz::Export<CapsFn>(ui, "DrvDeviceCapabilities");
  LONG bytes = 0;
  convert(Name(), nullptr, nullptr, &bytes, CDM_DRIVER_DEFAULT);
  if (bytes > 0 && bytes <= 65536) {
    std::vector<uint8_t> out(static_cast<size_t>(bytes), 0);
    LONG room = bytes;
    convert(Name(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &room, CDM_DRIVER_DEFAULT);
  }
  // An entry after the set-up: the install-state check copies the lists
  // for the user.
  caps(fuzz::OpenSample(), Name(), DC_FIELDS, nullptr, nullptr);
  return 0;
}
