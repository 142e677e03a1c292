#include "settings/storage/paths.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "settings/storage/env.h"

namespace {

int DriverDirFromPath(WCHAR* buffer, const WCHAR* driverPath) {
  int len = StrLenW(driverPath, MAX_PATH + 1);
  int cut = -1;
  for (int i = 0; i < len; ++i)
    if (driverPath[i] == u'\\') cut = i;
  if (cut < 0 || cut + 1 >= MAX_PATH) {
    buffer[0] = 0;
    return 0;
  }
  for (int i = 0; i <= cut; ++i) buffer[i] = driverPath[i];
  buffer[cut + 1] = 0;
  return cut + 1;
}

int DefaultDriverDir(WCHAR* buffer) {
  UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || !StrCatW(buffer, MAX_PATH, u"\\spool\\drivers\\x64\\3\\")) {
    buffer[0] = 0;
    return 0;
  }
  return StrLenW(buffer, MAX_PATH);
}

}  // namespace

int PathGetDriverDirForPrinterWithInfo(HANDLE printer, WCHAR* buffer, const DRIVER_INFO_3W* driver) {
  if (buffer == nullptr) return 0;
  buffer[0] = 0;
  if (driver != nullptr && driver->pDriverPath != nullptr) return DriverDirFromPath(buffer, driver->pDriverPath);
  DRIVER_INFO_3W* info = PrnGetDriverInfo(printer, 3);
  if (info == nullptr) return DefaultDriverDir(buffer);
  int n = info->pDriverPath ? DriverDirFromPath(buffer, info->pDriverPath) : DefaultDriverDir(buffer);
  GlobalFree(info);
  return n;
}

int PathGetDriverDirForPrinter(HANDLE printer, WCHAR* buffer) {
  return PathGetDriverDirForPrinterWithInfo(printer, buffer, nullptr);
}
