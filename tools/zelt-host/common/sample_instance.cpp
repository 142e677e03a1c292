/*
 * Runs a job on a settings instance of the sample printer, between opening the printer and closing
 * it. Both functions take the same steps and differ in the access they ask for and in the calls
 * that make and destroy the instance. The job's pointer is valid just until the job returns.
 */
#include "tools/zelt-host/common/sample_instance.h"

#include <cstdio>

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/instance/instance_create.h"
#include "settings/model/settings_instance.h"
#include "ui/services/instance_access.h"
#include "tools/zelt-host/common/error_names.h"

int HostWithSampleInstance(const std::function<int(SettingsInstance*)>& job) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr)) {
    std::fprintf(stderr, "zelt-host: cannot open the sample printer (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  SettingsInstance* inst = InstCreateEx(printer, printer, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
  if (inst == nullptr) {
    std::fprintf(stderr, "zelt-host: cannot make the sample printer's settings (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    ClosePrinter(printer);
    return 1;
  }
  const int rc = job(inst);
  // The instance was made with the printer's handle, so it goes first, while the handle is still
  // open.
  InstDestroy(inst, kInstReleaseDestroy);
  ClosePrinter(printer);
  return rc;
}

int HostWithSampleInstanceForChange(const std::function<int(SettingsInstance*)>& job) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, &defaults)) {
    std::fprintf(stderr, "zelt-host: cannot open the sample printer (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  SettingsInstance* inst = InstCreateWithKind(printer, printer, nullptr, kInstKindInterface, nullptr, nullptr);
  // An instance without its image or buffer counts as a failure too, but it exists and so is
  // destroyed below. The error is read for the message before that clean-up, whose calls may
  // replace it.
  if (inst == nullptr || inst->image == nullptr || inst->buffer == nullptr) {
    std::fprintf(stderr, "zelt-host: cannot make the sample printer's settings (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    if (inst != nullptr) InstDestroyAs(inst, kInstReleaseDestroy);
    ClosePrinter(printer);
    return 1;
  }
  const int rc = job(inst);
  InstDestroyAs(inst, kInstReleaseDestroy);
  ClosePrinter(printer);
  return rc;
}
