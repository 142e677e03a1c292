/*
 * Gives the fuzz programs a driver that is loaded and set up once, so that an input costs little
 * more than its own calls. KeptDevice pulls in the rest on first use: the default devmode from the
 * UI DLL, the graphics driver and the printer handle. What it builds is held by pointers that are
 * never deleted, so nothing is torn down at exit. Document and page progress sits in one shared
 * record, which OpenPage moves forward and NextPage closes and reopens.
 */
#include "fuzz/dll_host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "fuzz/fuzz_host.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"

namespace fuzz {

HMODULE KeptModule(const std::u16string& winPath) {
  static auto* modules = new std::map<std::u16string, HMODULE>();
  auto found = modules->find(winPath);
  if (found != modules->end()) return found->second;
  HMODULE module = LoadLibraryW(winPath.c_str());
  if (module == nullptr) Broken("a DLL of the driver does not load");
  (*modules)[winPath] = module;
  return module;
}

void* ExportOf(HMODULE module, const char* name) {
  void* entry = reinterpret_cast<void*>(GetProcAddress(module, name));
  if (entry == nullptr) Broken("a DLL of the driver lacks an export");
  return entry;
}

std::vector<uint8_t> ClaimedDevmode(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = offsetof(DEVMODEW, dmFields);
  if (size < kHeader) return {};
  DEVMODEW head{};
  std::memcpy(&head, data, kHeader);
  // With dmSize 220, dmDriverExtra 100 and 200 input bytes, the block is 320 bytes, the last 120
  // of them zero. A dmSize of 10 gives the 72 header bytes and ignores dmDriverExtra.
  const size_t claimed = head.dmSize < kHeader ? kHeader : size_t{head.dmSize} + head.dmDriverExtra;
  std::vector<uint8_t> block(claimed, 0);
  std::memcpy(block.data(), data, std::min(size, claimed));
  return block;
}

std::vector<uint8_t> DriverDefaultDevmode(HMODULE ui) {
  using ConvertFn = BOOL (*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
  auto convert = Export<ConvertFn>(ui, "DrvConvertDevMode");
  LONG size = 0;
  // This call has no output buffer and only asks for the size; its return value is ignored and the
  // size alone decides whether to go on.
  convert(const_cast<LPWSTR>(kHostSamplePrinterName), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
  if (size <= 0 || size > 65536) return {};
  std::vector<uint8_t> out(static_cast<size_t>(size), 0);
  if (!convert(const_cast<LPWSTR>(kHostSamplePrinterName), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
               CDM_DRIVER_DEFAULT))
    return {};
  return out;
}

}  // namespace fuzz

namespace fuzz {
namespace {

constexpr int kPagesPerDocument = 64;

// A page is open only inside an open document, and pages counts those ended successfully in the
// current document.
struct Kept {
  GdiDevice* device = nullptr;
  bool inDocument = false;
  bool inPage = false;
  int pages = 0;
};
Kept& TheKept() {
  static auto* kept = new Kept();
  return *kept;
}

// The document and page the kept device state needs; false when they
// cannot be had.
bool OpenPage(GdiDevice& device) {
  Kept& k = TheKept();
  if (!k.inDocument) {
    if (!device.StartDoc(u"fuzz")) return false;
    k.inDocument = true;
    k.pages = 0;
  }
  if (!k.inPage) {
    if (!device.StartPage()) {
      // Without a page the document is closed too, so the next attempt starts again from StartDoc.
      device.EndDoc(0);
      k.inDocument = false;
      return false;
    }
    k.inPage = true;
  }
  return true;
}

}  // namespace

HANDLE KeptPrinter() {
  static HANDLE printer = [] {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &h, &defaults)) Broken("cannot open the sample printer");
    return h;
  }();
  return printer;
}

GdiDriver& KeptGraphicsDriver() {
  static GdiDriver* driver = [] {
    // The job file of every document is the same file, written again.
    HostSetFact("zeltflt.job", "host/jobs/fuzz.zjob");
    // The spool filter stays loaded too: every document loads it, and a
    // module mapped afresh per document costs more than the page.
    KeptModule(HostDriverFolder() + u"ZELTFLT6.DLL");
    std::unique_ptr<GdiDriver> loaded = GdiDriver::Load(KeptPrinter());
    if (loaded == nullptr) Broken("the graphics DLL does not load");
    return loaded.release();
  }();
  return *driver;
}

const std::vector<uint8_t>& KeptDefaultDevmode() {
  static const auto* devmode = new std::vector<uint8_t>(
      DriverDefaultDevmode(KeptModule(HostDriverFolder() + u"ZELTUI.DLL")));
  // An empty result of a failed conversion also ends here, so callers may read a whole DEVMODEW
  // from the block.
  if (devmode->size() < sizeof(DEVMODEW)) Broken("no default devmode of the sample printer");
  return *devmode;
}

GdiDevice& KeptDevice() {
  Kept& k = TheKept();
  if (k.device == nullptr) {
    // Enable gets a mutable pointer, so it works on a copy and the kept default stays unchanged.
    std::vector<uint8_t> devmode = KeptDefaultDevmode();
    std::unique_ptr<GdiDevice> device = GdiDevice::Enable(KeptGraphicsDriver(), KeptPrinter(),
                                                          reinterpret_cast<DEVMODEW*>(devmode.data()),
                                                          kHostSamplePrinterName);
    if (device == nullptr) Broken("no device state of the default devmode");
    if (device->EnableSurface() == nullptr) Broken("no surface of the default device state");
    // Stored only once the surface exists, so a non-null device is always ready to draw on.
    k.device = device.release();
  }
  // A failure here is not reported; NextPage finds it through inPage.
  OpenPage(*k.device);
  return *k.device;
}

bool NextPage(const std::vector<GdiPageCall>& calls) {
  Kept& k = TheKept();
  GdiDevice& device = KeptDevice();
  if (!k.inPage) return false;
  k.inPage = false;
  const BOOL ended = device.EndPage(calls);
  // A failed EndPage skips the count and closes the document at once; otherwise the 64th page
  // closes it.
  if (!ended || ++k.pages >= kPagesPerDocument) {
    device.EndDoc(0);
    k.inDocument = false;
    std::error_code ec;
    std::filesystem::remove(HostRootDir() + "/zeltflt/calls.txt", ec);
  }
  return ended && OpenPage(device);
}

}  // namespace fuzz
