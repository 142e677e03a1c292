#include "tools/zelt-host/setup/show_install.h"

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

constexpr char16_t kInstallPrinter[] = u"Zelt Install Printer";

using PrinterEventFn = BOOL (*)(LPWSTR, INT, DWORD, LPARAM);
using ConvertFn = BOOL (*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);

void PrintMark(FILE* out, const char16_t* value) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!HostGetPrinterData(kInstallPrinter, u"PrinterDriverData", value, &type, data)) {
    std::fprintf(out, "  %s: none\n", HostToUtf8(value).c_str());
    return;
  }
  if (type == REG_DWORD && data.size() >= 4) {
    std::fprintf(out, "  %s: %u\n", HostToUtf8(value).c_str(),
                 static_cast<unsigned>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24));
  } else {
    std::fprintf(out, "  %s: %zu bytes of type %u\n", HostToUtf8(value).c_str(), data.size(),
                 static_cast<unsigned>(type));
  }
}

}  // namespace

int HostShowInstall(FILE* out) {
  HostPrinterSpec spec;
  spec.name = kInstallPrinter;
  spec.driverName = kHostSampleDriverName;
  if (!HostAddPrinter(spec)) {
    std::fprintf(out, "install: cannot add the printer\n");
    return 1;
  }
  HMODULE dll = LoadLibraryW((HostDriverFolder() + u"ZELTUI.DLL").c_str());
  if (dll == nullptr) {
    std::fprintf(out, "install: cannot load ZELTUI.DLL (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  auto event = reinterpret_cast<PrinterEventFn>(GetProcAddress(dll, "DrvPrinterEvent"));
  auto convert = reinterpret_cast<ConvertFn>(GetProcAddress(dll, "DrvConvertDevMode"));
  if (event == nullptr || convert == nullptr) {
    std::fprintf(out, "install: ZELTUI.DLL lacks DrvPrinterEvent or DrvConvertDevMode\n");
    FreeLibrary(dll);
    return 1;
  }
  std::u16string name(kInstallPrinter);
  SetLastError(0);
  const BOOL initialised = event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
  std::fprintf(out, "PRINTER_EVENT_INITIALIZE: %s (error %s)\n", initialised ? "TRUE" : "FALSE", HostErrorLabel(GetLastError()).c_str());

  LONG size = 0;
  SetLastError(0);
  BOOL answer = convert(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
  std::fprintf(out, "CDM_DRIVER_DEFAULT, size 0: %s (error %s), size %ld\n", answer ? "TRUE" : "FALSE",
               HostErrorLabel(GetLastError()).c_str(), static_cast<long>(size));
  std::vector<BYTE> devmode(size > 0 ? static_cast<size_t>(size) : 0, 0);
  SetLastError(0);
  answer = devmode.empty() ? FALSE
                           : convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), &size,
                                     CDM_DRIVER_DEFAULT);
  std::fprintf(out, "CDM_DRIVER_DEFAULT, size %zu: %s (error %s), size %ld\n", devmode.size(),
               answer ? "TRUE" : "FALSE", HostErrorLabel(GetLastError()).c_str(), static_cast<long>(size));
  if (answer) {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
    std::fprintf(out, "  devmode: %u + %u bytes, version 0x%X, driver 0x%X\n", dm->dmSize, dm->dmDriverExtra,
                 dm->dmSpecVersion, dm->dmDriverVersion);
  }
  std::fprintf(out, "install marks:\n");
  PrintMark(out, u"BatchInstallDone");
  PrintMark(out, u"ZELTPrinterName");
  FreeLibrary(dll);
  return 0;
}
