// The host program's document-event job (see show_docevent.h).
#include "tools/zelt-host/print/show_docevent.h"

#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"
#include "ui/engine/localized_texts.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

// Loads ZELTUI.DLL from the driver folder, opens the sample printer and a DC on it, and calls
// DrvDocumentEvent once for each entry of kEvents. The escapes the DC receives collect in the
// host's DC journal, which PrintEscapes prints and then empties, so they appear under the event
// that caused them. A failure after loading falls through to one shared cleanup with the result
// still 1.
struct EventName {
  INT event;
  const char* name;
};
// The events are called in the order of this table.
constexpr EventName kEvents[] = {
    {DOCUMENTEVENT_CREATEDCPRE, "DOCUMENTEVENT_CREATEDCPRE"},
    {DOCUMENTEVENT_STARTDOC, "DOCUMENTEVENT_STARTDOC"},
    {DOCUMENTEVENT_STARTPAGE, "DOCUMENTEVENT_STARTPAGE"},
    {DOCUMENTEVENT_STARTDOCPOST, "DOCUMENTEVENT_STARTDOCPOST"},
};

using DocumentEventFn = INT (*)(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID);

void PrintEscapes(FILE* out) {
  for (const HostPrinterDcRecord& r : HostPrinterDcJournal()) {
    if (r.escape == -1) continue;
    std::fprintf(out, "  escape %d, %zu bytes\n", r.escape, r.input.size());
    if (r.escape != kEscapeCustomTexts) continue;
    // The table carries no row count here: reading ends when a row cannot be read or after the row
    // with key 0. That last row is printed too, so three texts give rows 0 to 3.
    for (size_t row = 0;; ++row) {
      uint16_t key = 0;
      uint16_t id = 0;
      std::u16string text;
      if (!CustomTextReadRow(r.input, row, &key, &id, &text)) break;
      std::fprintf(out, "    row %zu: key %u, string %u, text \"%s\"\n", row, key, id, HostToUtf8(text).c_str());
      if (key == 0) break;
    }
  }
  // Without emptying the journal the next event would print these escapes again.
  HostPrinterDcReset();
}

}  // namespace

bool HostInstallTextsModule(const std::string& buildDir) {
  return HostInstallModule(buildDir + "/modules/ZELTHPEN.so", HostDriverFolder(), u"ZELTHPEN.dll");
}

int HostShowDocEvent(FILE* out) {
  HMODULE dll = LoadLibraryW((HostDriverFolder() + u"ZELTUI.DLL").c_str());
  if (dll == nullptr) {
    std::fprintf(out, "docevent: ZELTUI.DLL cannot be loaded (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  auto event = reinterpret_cast<DocumentEventFn>(GetProcAddress(dll, "DrvDocumentEvent"));
  HANDLE printer = nullptr;
  // OpenPrinterW takes a pointer to writable text, hence a copy of the name.
  std::u16string name(kHostSamplePrinterName);
  HDC dc = nullptr;
  int rc = 1;
  if (event == nullptr) {
    std::fprintf(out, "docevent: ZELTUI.DLL has no DrvDocumentEvent\n");
  } else if (!OpenPrinterW(name.data(), &printer, nullptr)) {
    std::fprintf(out, "docevent: the sample printer cannot be opened (error %s)\n", HostErrorLabel(GetLastError()).c_str());
  } else if ((dc = CreateDCW(nullptr, name.c_str(), nullptr, nullptr)) == nullptr) {
    std::fprintf(out, "docevent: no printer DC (error %s)\n", HostErrorLabel(GetLastError()).c_str());
  } else {
    // The texts module is named after the driver's help file, which set-up
    // writes into the printer data; the host plays set-up when it is not there.
    std::vector<BYTE> help;
    DWORD type = 0;
    if (!HostGetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"HelpFileName", &type, help)) {
      const std::u16string file = u"ZELTHPEN.CHM";
      // The extra 1 takes in the closing zero: 12 characters become 13 units, 26 bytes.
      std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(file.c_str()),
                              reinterpret_cast<const BYTE*>(file.c_str() + file.size() + 1));
      HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"HelpFileName", REG_SZ, bytes);
    }
    // Drops whatever was recorded up to now, so the first event shows only its own escapes.
    HostPrinterDcReset();
    for (const EventName& e : kEvents) {
      const INT answer = event(printer, dc, e.event, 0, nullptr, 0, nullptr);
      std::fprintf(out, "event %d (%s): %d\n", e.event, e.name, answer);
      PrintEscapes(out);
    }
    // The answers are printed but not judged; 0 means that all the events were called.
    rc = 0;
  }
  if (dc != nullptr) DeleteDC(dc);
  if (printer != nullptr) ClosePrinter(printer);
  FreeLibrary(dll);
  return rc;
}
