// An application's or the spooler's devmode at the printer-interface DLL's
// devmode entries, ZELTUI.DLL loaded from the driver folder as the spooler
// loads it: DrvConvertDevMode both ways (the input converted into the
// driver's default devmode, to the 3.51 form, and the default converted
// into a block of the input's sizes), DocumentPropertiesW with DM_IN_BUFFER
// and DrvDeviceCapabilities with the input as its devmode. Whatever the
// devmode, an entry reads it only within the bytes it claims, and a
// conversion that answers TRUE leaves the output's sizes as the output had
// them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/dll_host.h"
#include "fuzz/fuzz_host.h"
#include "platform/host.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"

namespace {

using ConvertFn = BOOL (*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
using CapsFn = DWORD (*)(HANDLE, LPWSTR, WORD, PVOID, PDEVMODEW);

LPWSTR Name() { return const_cast<LPWSTR>(kHostSamplePrinterName); }
DEVMODEW* Dm(std::vector<uint8_t>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

// The capabilities asked with every devmode, and the most bytes one of
// their entries takes (a paper name: 64 characters).
constexpr WORD kCaps[] = {DC_FIELDS,  DC_PAPERS,   DC_PAPERSIZE, DC_BINS,          DC_SIZE,     DC_EXTRA,
                          DC_DUPLEX,  DC_COPIES,   DC_BINNAMES,  DC_ENUMRESOLUTIONS, DC_PAPERNAMES, DC_ORIENTATION,
                          DC_COLLATE, DC_NUP,      DC_MEDIATYPES, DC_MEDIATYPENAMES, DC_COLORDEVICE};
constexpr size_t kEntryBytes = 128;
constexpr DWORD kMostEntries = 4096;

void CheckConverted(BOOL answer, const std::vector<uint8_t>& out, WORD size, WORD extra) {
  if (!answer) return;
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  if (dm->dmSize != size || dm->dmDriverExtra != extra) fuzz::Broken("a conversion changed the output's sizes");
}

}  // namespace

// The host root, the DLL and the driver's default devmode are set up before
// the first input. The default devmode is asked for once: on the fuzz root
// the printer is never marked as set up, so every CDM_DRIVER_DEFAULT sets it
// up again and saves every setting item (more than half a second, twice the
// rest of an input), and its answer is the same every time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FreshHost({.driverDlls = true});
  fuzz::KeptModule(HostDriverFolder() + u"ZELTUI.DLL");
  fuzz::KeptPrinter();
  fuzz::KeptDefaultDevmode();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> in = fuzz::ClaimedDevmode(data, size);
  if (in.empty()) return 0;
  // The host root is put back every 64 inputs: the printer stays set up
  // from one input to the next, as the spooler's printer does, and a set-up
  // per input would cost a hundred times the input.
  static int inputs = 1;
  if (inputs++ % 64 == 0) fuzz::FreshHost({.driverDlls = true});
  HMODULE ui = fuzz::KeptModule(HostDriverFolder() + u"ZELTUI.DLL");
  auto convert = fuzz::Export<ConvertFn>(ui, "DrvConvertDevMode");
  auto caps = fuzz::Export<CapsFn>(ui, "DrvDeviceCapabilities");
  const std::vector<uint8_t>& defaults = fuzz::KeptDefaultDevmode();
  const DEVMODEW* def = reinterpret_cast<const DEVMODEW*>(defaults.data());

  // The input into the driver's own devmode.
  {
    std::vector<uint8_t> out = defaults;
    LONG bytes = static_cast<LONG>(out.size());
    const BOOL answer = convert(Name(), Dm(in), Dm(out), &bytes, CDM_CONVERT);
    CheckConverted(answer, out, def->dmSize, def->dmDriverExtra);
  }
  // The input to the 3.51 form.
  {
    std::vector<uint8_t> out(188 + 1016, 0);
    LONG bytes = static_cast<LONG>(out.size());
    convert(Name(), Dm(in), Dm(out), &bytes, CDM_CONVERT351);
  }
  // The driver's devmode into a block of the input's sizes.
  if (Dm(in)->dmSize >= offsetof(DEVMODEW, dmFields)) {
    std::vector<uint8_t> out = in;
    LONG bytes = static_cast<LONG>(out.size());
    const WORD outSize = Dm(out)->dmSize, outExtra = Dm(out)->dmDriverExtra;
    std::vector<uint8_t> source = defaults;
    const BOOL answer = convert(Name(), Dm(source), Dm(out), &bytes, CDM_CONVERT);
    CheckConverted(answer, out, outSize, outExtra);
  }

  HANDLE printer = fuzz::KeptPrinter();
  // The document properties merge the input into the printer's settings.
  {
    std::vector<uint8_t> out(defaults.size() + 64, 0);
    const LONG answer =
        DocumentPropertiesW(nullptr, printer, Name(), Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER);
    if (answer == 1) {
      const DEVMODEW* dm = Dm(out);
      if (size_t{dm->dmSize} + dm->dmDriverExtra > defaults.size())
        fuzz::Broken("the document properties wrote a devmode larger than the driver's");
    }
  }
  // The capabilities the input's settings give.
  for (WORD cap : kCaps) {
    const DWORD count = caps(printer, Name(), cap, nullptr, Dm(in));
    if (count == 0 || count == static_cast<DWORD>(-1) || count > kMostEntries) continue;
    std::vector<uint8_t> output(size_t{count} * kEntryBytes, 0);
    caps(printer, Name(), cap, output.data(), Dm(in));
  }
  return 0;
}
