#include "settings/storage/printer_names.h"

#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/storage/env.h"

namespace {

// Reads a text value of the "DsSpooler" key into a 130-character buffer
// (260 bytes); 1 when it was read and is not empty.
int ReadDsSpoolerText(HANDLE printer, const WCHAR* value, WCHAR (&text)[130]) {
  DWORD type = 0;
  DWORD needed = 0;
  text[0] = 0;
  DWORD rc = GetPrinterDataExW(printer, u"DsSpooler", value, &type, reinterpret_cast<LPBYTE>(text), sizeof(text),
                               &needed);
  text[129] = 0;  // the stored value need not be terminated
  return (rc == ERROR_SUCCESS && text[0] != 0) ? 1 : 0;
}

}  // namespace

void IniRebuildServerPrinterName(HANDLE printer, WCHAR* name, int size) {
  if (name == nullptr || size <= 0 || !EnvIsNt6OrLater()) return;
  if (name[0] != u'\\' || name[1] != u'\\') return;
  WCHAR server[130];
  WCHAR printerName[130];
  if (!ReadDsSpoolerText(printer, u"shortServerName", server) ||
      !ReadDsSpoolerText(printer, u"printerName", printerName))
    return;
  int serverLen = StrLenW(server, 130);
  int printerLen = StrLenW(printerName, 130);
  if (serverLen + printerLen + 3 >= size) return;
  constexpr int kMaxRebuiltName = 2 * 130 + 4;
  WCHAR rebuilt[kMaxRebuiltName];
  rebuilt[0] = 0;
  StrCopyW(rebuilt, kMaxRebuiltName, u"\\\\");
  StrCatW(rebuilt, kMaxRebuiltName, server);
  StrCatW(rebuilt, kMaxRebuiltName, u"\\");
  StrCatW(rebuilt, kMaxRebuiltName, printerName);
  StrCopyW(name, size, rebuilt);
}
