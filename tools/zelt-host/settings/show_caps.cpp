/*
 * Questions the printer-interface DLL through its exports DrvDeviceCapabilities and
 * DevQueryPrintEx and prints the answers. A Session loads the DLL and opens the sample printer;
 * callers must test ok() before using it, and its destructor releases both. Lists are fetched in
 * two steps: a call with a null output gives the number of entries, then a second call fills a
 * buffer of that size. Devmode files pass ReadDevmode first, so the DLL is handed only buffers
 * that hold the sizes they claim. The DLL has to be installed in the driver folder beforehand.
 */
#include "tools/zelt-host/settings/show_caps.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/winddiui.h"
#include "ui/export_table.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

using DeviceCapsFn = DWORD (*)(HANDLE, LPWSTR, WORD, PVOID, PDEVMODEW);
using DevQueryFn = BOOL (*)(PDEVQUERYPRINT_INFO);

// The answer -1 of DrvDeviceCapabilities as an unsigned value. It has to be ruled out before an
// answer is used as a count, or a buffer of four thousand million entries would be asked for.
constexpr DWORD kError = 0xFFFFFFFF;

// Indexed by the capability number itself. Numbering starts at 1, hence the null first entry,
// which is not to be printed.
const char* const kCapNames[] = {
    nullptr,
    "DC_FIELDS",
    "DC_PAPERS",
    "DC_PAPERSIZE",
    "DC_MINEXTENT",
    "DC_MAXEXTENT",
    "DC_BINS",
    "DC_DUPLEX",
    "DC_SIZE",
    "DC_EXTRA",
    "DC_VERSION",
    "DC_DRIVER",
    "DC_BINNAMES",
    "DC_ENUMRESOLUTIONS",
    "DC_FILEDEPENDENCIES",
    "DC_TRUETYPE",
    "DC_PAPERNAMES",
    "DC_ORIENTATION",
    "DC_COPIES",
    "DC_BINADJUST",
    "DC_EMF_COMPLIANT",
    "DC_DATATYPE_PRODUCED",
    "DC_COLLATE",
    "DC_MANUFACTURER",
    "DC_MODEL",
    "DC_PERSONALITY",
    "DC_PRINTRATE",
    "DC_PRINTRATEUNIT",
    "DC_PRINTERMEM",
    "DC_MEDIAREADY",
    "DC_STAPLE",
    "DC_PRINTRATEPPM",
    "DC_COLORDEVICE",
    "DC_NUP",
};
// Stops the build when a name is added or dropped without its number: DC_NUP is 33, so 34 entries
// are needed.
static_assert(std::size(kCapNames) == DC_NUP + 1);

// Text of a fixed-width name field. A name that fills its field has no terminator, so the length
// search is bounded by the width.
std::string Slot(const WCHAR* slot, size_t width) { return HostToUtf8(std::u16string(slot, StrLenW(slot, width))); }

// The DLL and the sample printer for one job.
class Session {
 public:
  // Each failure prints its reason and leaves printer_ null, which is what ok() reports. The
  // printer is opened last, so an open printer also means that both exports were found.
  explicit Session(FILE* out) {
    dll_ = LoadLibraryW((HostDriverFolder() + u"ZELTUI.DLL").c_str());
    if (dll_ == nullptr) {
      std::fprintf(out, "ZELTUI.DLL cannot be loaded (error %s)\n", HostErrorLabel(GetLastError()).c_str());
      return;
    }
    caps_ = reinterpret_cast<DeviceCapsFn>(GetProcAddress(dll_, "DrvDeviceCapabilities"));
    query_ = reinterpret_cast<DevQueryFn>(GetProcAddress(dll_, "DevQueryPrintEx"));
    if (caps_ == nullptr || query_ == nullptr) {
      std::fprintf(out, "ZELTUI.DLL lacks its exports\n");
      return;
    }
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, &defaults)) {
      std::fprintf(out, "the sample printer cannot be opened (error %s)\n", HostErrorLabel(GetLastError()).c_str());
      printer_ = nullptr;
    }
  }
  // Runs after a partial set-up too, so each handle is tested. A Session must not be copied, as
  // the copy would release the same handles again; PrintList takes it by reference.
  ~Session() {
    if (printer_ != nullptr) ClosePrinter(printer_);
    if (dll_ != nullptr) FreeLibrary(dll_);
  }
  bool ok() const { return printer_ != nullptr && caps_ != nullptr; }
  DWORD Ask(WORD capability, void* output, DEVMODEW* devmode) {
    return caps_(printer_, const_cast<LPWSTR>(kHostSamplePrinterName), capability, output, devmode);
  }
  // How many of the DLL's exports resolve by name.
  int ExportsFound() const {
    int found = 0;
    for (const UiExportRow& row : kUiExportTable) found += GetProcAddress(dll_, row.name) != nullptr ? 1 : 0;
    return found;
  }
  BOOL Query(DEVQUERYPRINT_INFO* info) {
    // The caller leaves the printer handle empty; it is filled in here because only the Session
    // holds it.
    info->hPrinter = printer_;
    return query_(info);
  }

 private:
  HMODULE dll_ = nullptr;
  HANDLE printer_ = nullptr;
  DeviceCapsFn caps_ = nullptr;
  DevQueryFn query_ = nullptr;
};

// A devmode file: at least its public part, as many bytes as it says.
bool ReadDevmode(const char* file, std::vector<uint8_t>& bytes, FILE* out) {
  std::ifstream in(file, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) bytes.clear();
  // A file that cannot be opened yields no bytes and ends here as well. Callers rely on this
  // minimum: HostShowDevQuery copies a whole DEVMODEW out of the buffer.
  if (bytes.size() < sizeof(DEVMODEW)) {
    std::fprintf(out, "%s: not a devmode file\n", file);
    return false;
  }
  DEVMODEW header{};
  std::memcpy(&header, bytes.data(), sizeof header);
  // The public size plus the private part behind it: 220 + 3876 claims 4096 bytes. A longer file
  // is accepted, a shorter one refused.
  const size_t claimed = static_cast<size_t>(header.dmSize) + header.dmDriverExtra;
  // The public part may be shorter than today's structure but must reach past dmFields, which says
  // which members are valid.
  if (header.dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || claimed > bytes.size()) {
    std::fprintf(out, "%s: its sizes (%u + %u) do not fit its %zu bytes\n", file, header.dmSize, header.dmDriverExtra,
                 bytes.size());
    return false;
  }
  return true;
}

void PrintAnswer(FILE* out, WORD capability, DWORD answer) {
  if (answer == kError)
    std::fprintf(out, "%2u %s: -1\n", capability, kCapNames[capability]);
  else
    std::fprintf(out, "%2u %s: %u\n", capability, kCapNames[capability], answer);
}

// The list a capability writes, in full, below its answer.
void PrintList(FILE* out, Session& s, WORD c, DWORD n, DEVMODEW* dm) {
  // An error or an empty list has nothing to fetch, and n sizes the buffers below.
  if (n == kError || n == 0) return;
  switch (c) {
    case DC_PAPERS:
    case DC_BINS: {
      std::vector<uint16_t> v(n);
      s.Ask(c, v.data(), dm);
      for (uint16_t x : v) std::fprintf(out, "    %u\n", x);
      break;
    }
    case DC_PAPERSIZE:
    case DC_ENUMRESOLUTIONS: {
      // Two numbers per entry, width then height or the two resolutions, so entry i sits at 2i and
      // 2i + 1.
      std::vector<int32_t> v(2 * static_cast<size_t>(n));
      s.Ask(c, v.data(), dm);
      for (DWORD i = 0; i < n; ++i) std::fprintf(out, "    %d x %d\n", v[2 * i], v[2 * i + 1]);
      break;
    }
    case DC_BINNAMES:
    case DC_PAPERNAMES:
    case DC_MEDIAREADY: {
      // Field widths in characters are fixed by the Windows interface: 24 for a bin name, 64 for a
      // paper name. Bin name 2 starts at character 48.
      const size_t width = c == DC_BINNAMES ? 24 : 64;
      std::vector<WCHAR> v(width * n);
      s.Ask(c, v.data(), dm);
      for (DWORD i = 0; i < n; ++i) std::fprintf(out, "    %s\n", Slot(&v[i * width], width).c_str());
      break;
    }
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
      // Here n is no count, so the buffer has a fixed size of two values.
      int16_t extent[2] = {};
      s.Ask(c, extent, dm);
      std::fprintf(out, "    %d x %d (0.1 mm)\n", extent[0], extent[1]);
      break;
    }
    case DC_NUP: {
      std::vector<DWORD> v(n);
      s.Ask(c, v.data(), dm);
      for (DWORD x : v) std::fprintf(out, "    %u\n", x);
      break;
    }
    case DC_PERSONALITY: {
      WCHAR name[32] = {};
      s.Ask(c, name, dm);
      std::fprintf(out, "    %s\n", Slot(name, 32).c_str());
      break;
    }
    default:
      break;
  }
}

}  // namespace

bool HostInstallInterfaceDll(const std::string& buildDir) {
  // Installs the built library under the name and in the folder from which Session loads it.
  return HostInstallModule(buildDir + "/ui/libzeltui.so", HostDriverFolder(), u"ZELTUI.DLL");
}

int HostShowDriverCaps(const char* devmodeFile, FILE* out) {
  std::vector<uint8_t> devmode;
  if (devmodeFile != nullptr && !ReadDevmode(devmodeFile, devmode, out)) return 1;
  Session s(out);
  if (!s.ok()) return 1;
  auto* dm = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data());
  std::fprintf(out, "ZELTUI.DLL exports: %d of %zu\n", s.ExportsFound(), kUiExportTable.size());
  for (WORD c = 1; c <= DC_NUP; ++c) {
    // The count and the list are asked with the same devmode, since a merged devmode may change
    // the answer and the buffer is sized from the first call.
    const DWORD n = s.Ask(c, nullptr, dm);
    PrintAnswer(out, c, n);
    PrintList(out, s, c, n, dm);
  }
  return 0;
}

int HostShowDriverCapLists(FILE* out) {
  Session s(out);
  if (!s.ok()) return 1;
  int rc = 0;
  const DWORD bins = s.Ask(DC_BINS, nullptr, nullptr);
  // Printed as signed, so a failed call shows as -1 instead of 4294967295.
  std::fprintf(out, "bins: %d\n", static_cast<int>(bins));
  if (bins != kError && bins > 0) {
    // Numbers and names come from separate calls and are matched by index, both sized by the one
    // count.
    std::vector<uint16_t> numbers(bins);
    std::vector<WCHAR> names(24 * static_cast<size_t>(bins));
    s.Ask(DC_BINS, numbers.data(), nullptr);
    s.Ask(DC_BINNAMES, names.data(), nullptr);
    for (DWORD i = 0; i < bins; ++i) std::fprintf(out, "  bin %u: %s\n", numbers[i], Slot(&names[i * 24], 24).c_str());
  } else {
    // A missing bin or paper list makes the exit code 1, but the remaining capabilities are still
    // printed.
    rc = 1;
  }
  const DWORD papers = s.Ask(DC_PAPERS, nullptr, nullptr);
  std::fprintf(out, "papers: %d\n", static_cast<int>(papers));
  if (papers != kError && papers > 0) {
    std::vector<uint16_t> numbers(papers);
    std::vector<WCHAR> names(64 * static_cast<size_t>(papers));
    std::vector<int32_t> sizes(2 * static_cast<size_t>(papers));
    s.Ask(DC_PAPERS, numbers.data(), nullptr);
    s.Ask(DC_PAPERNAMES, names.data(), nullptr);
    s.Ask(DC_PAPERSIZE, sizes.data(), nullptr);
    for (DWORD i = 0; i < papers; ++i)
      std::fprintf(out, "  paper %u: %s, %d x %d\n", numbers[i], Slot(&names[i * 64], 64).c_str(), sizes[2 * i],
                   sizes[2 * i + 1]);
  } else {
    rc = 1;
  }
  int16_t extent[2] = {};
  s.Ask(DC_MINEXTENT, extent, nullptr);
  std::fprintf(out, "smallest extent: %d x %d (0.1 mm)\n", extent[0], extent[1]);
  s.Ask(DC_MAXEXTENT, extent, nullptr);
  std::fprintf(out, "largest extent: %d x %d (0.1 mm)\n", extent[0], extent[1]);
  std::fprintf(out, "copies: at most %u\n", s.Ask(DC_COPIES, nullptr, nullptr));
  std::fprintf(out, "orientation angle: %u\n", s.Ask(DC_ORIENTATION, nullptr, nullptr));
  const DWORD pairs = s.Ask(DC_ENUMRESOLUTIONS, nullptr, nullptr);
  std::fprintf(out, "resolutions:");
  if (pairs != kError && pairs > 0) {
    std::vector<int32_t> dpi(2 * static_cast<size_t>(pairs));
    s.Ask(DC_ENUMRESOLUTIONS, dpi.data(), nullptr);
    for (DWORD i = 0; i < pairs; ++i) std::fprintf(out, " %dx%d", dpi[2 * i], dpi[2 * i + 1]);
  }
  std::fprintf(out, "\n");
  return rc;
}

int HostShowDevQuery(const char* devmodeFile, FILE* out) {
  std::vector<uint8_t> devmode;
  if (!ReadDevmode(devmodeFile, devmode, out)) return 1;
  Session s(out);
  if (!s.ok()) return 1;
  // Level 1 with no buffer for an error text. The devmode is passed in place, so the DLL's changes
  // land in this vector.
  DEVQUERYPRINT_INFO info{
      sizeof(DEVQUERYPRINT_INFO), 1, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr, 0, 0};
  const BOOL answer = s.Query(&info);
  DEVMODEW dm{};
  // Copied only after the query, to show the fields as the DLL left them. A FALSE answer is a
  // valid result and still returns 0.
  std::memcpy(&dm, devmode.data(), sizeof dm);
  std::fprintf(out, "DevQueryPrintEx: %s\n", answer ? "TRUE (print)" : "FALSE (hold)");
  std::fprintf(out, "dmFields: 0x%08X%s\n", dm.dmFields, (dm.dmFields & DM_FORMNAME) ? " (form name set)" : "");
  std::fprintf(out, "dmPaperSize: %d\n", dm.dmPaperSize);
  std::fprintf(out, "dmPaperWidth: %d\n", dm.dmPaperWidth);
  std::fprintf(out, "dmPaperLength: %d\n", dm.dmPaperLength);
  std::fprintf(out, "dmFormName: %s\n", Slot(dm.dmFormName, CCHFORMNAME).c_str());
  return 0;
}
