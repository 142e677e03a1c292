// Stand-ins until the driver's file paths land with their own code: the
// same rules, from the printer handle, so that the capability query reads
// the model-info INI of the printer.
#include "ui/services/driver_paths_pending.h"

#include "platform/kernel.h"
#include "platform/text.h"
#include "settings/model/model_tables.h"
#include "settings/storage/env.h"
#include "settings/storage/paths.h"

namespace {
constexpr size_t kPathChars = 260;
}

WCHAR* PathGetModelInfoIniForPrinter(HANDLE printer, WCHAR* buffer, int) {
  if (buffer == nullptr) return buffer;
  buffer[0] = 0;
  const WCHAR* name = ModelGetRecord()->modelInfoIniName;
  if (name == nullptr) return buffer;
  if (name[0] != 0 && name[1] == u':') {
    if (StrCopyW(buffer, kPathChars, name) != 1) buffer[0] = 0;
    return buffer;
  }
  if (PathGetDriverDirForPrinter(printer, buffer) <= 0) return buffer;
  const size_t dir = StrLenW(buffer, kPathChars);
  const size_t file = StrLenW(name, kPathChars);
  if (dir + file + 1 > kPathChars) {
    buffer[0] = 0;
    return buffer;
  }
  StrCopyW(buffer + dir, kPathChars - dir, name);
  return buffer;
}

WCHAR* IniGetDriverSectionForPrinter(HANDLE printer, WCHAR* buffer, int) {
  if (buffer == nullptr) return buffer;
  buffer[0] = 0;
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer, 2);
  if (info != nullptr && info->pDriverName != nullptr && StrLenW(info->pDriverName, kPathChars) < kPathChars)
    StrCopyW(buffer, kPathChars, info->pDriverName);
  if (info != nullptr) GlobalFree(info);
  if (buffer[0] == 0 && ModelGetRecord()->regionCode != nullptr)
    StrCopyW(buffer, kPathChars, ModelGetRecord()->regionCode);
  return buffer;
}
