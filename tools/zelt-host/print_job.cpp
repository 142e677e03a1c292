// zelt-host print: the sample document through the engine and ZELTGR.DLL
// into a job file of the stand-in spool filter, then its listing.
#include "tools/zelt-host/print_job.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/spooler.h"
#include "tools/zelt-host/job_decode.h"
#include "tools/zelt-host/job_preview.h"

namespace {

// Prints a document of sample pages through the graphics DLL, then decodes the job file, lists it
// and writes page pictures if a folder was given. HostPrintDocument prepares devmode and printer,
// and PrintPages takes the device through surface, document and pages. The job file fact tells the
// filter where to write, so it is set before the driver loads. The file is read only after device,
// driver and printer are released.
constexpr char kJobFact[] = "zeltflt.job";
// Relative to the host's root folder, which HostPrintJobPath puts in front for reading the file.
constexpr char kJobFile[] = "host/jobs/print.zjob";

// A page with nothing on it: the frame of page header, an empty display
// list and the trailer.
std::vector<GdiPageCall> BlankPage(GdiDevice& device, int pageNumber) { return {}; }

const char* const kUsage = "usage: zelt-host print [--pages N] [--banding] [--raw] [--name TEXT] [--png DIR]\n";

// Keeps the filter's job file fact for the print and puts the old one back.
class JobFileFact {
 public:
  // The old value is read in the initialiser, before the body overwrites the fact.
  JobFileFact() : old_(HostGetFact(kJobFact)) { HostSetFact(kJobFact, kJobFile); }
  ~JobFileFact() { HostSetFact(kJobFact, old_); }

 private:
  std::string old_;
};

// Returns false in every case, so a caller can report a step and give up in one statement.
bool Fail(FILE* out, const char* step) {
  std::fprintf(out, "zelt-host print: %s failed (error %u)\n", step, GetLastError());
  return false;
}

// The document protocol over one device state; false at the first failure.
bool PrintPages(GdiDevice& device, const HostPrintOptions& options, FILE* out) {
  if (device.EnableSurface() == nullptr) return Fail(out, "DrvEnableSurface");
  const std::string title = options.named ? "\"" + options.name + "\"" : std::string("unnamed");
  std::fprintf(out, "document: %s, %d page%s, %s%s\n", title.c_str(), options.pages, options.pages == 1 ? "" : "s",
               device.Banding() ? "banding" : "vector", options.device.raw ? ", raw first page" : "");
  const std::u16string name = HostToUtf16(options.name);
  // An unnamed document passes null rather than an empty string.
  if (!device.StartDoc(options.named ? name.c_str() : nullptr)) return Fail(out, "StartDoc");
  const std::vector<HostSamplePage>& pages = HostSamplePages();
  bool ok = true;
  for (int n = 1; ok && n <= options.pages; ++n) {
    // The sample pages are used in turn: with two of them, pages 1, 2 and 3 would take entries 0,
    // 1 and 0. With the single blank frame the index is always 0.
    const HostSamplePage& page = pages[static_cast<size_t>(n - 1) % pages.size()];
    std::fprintf(out, "page %d: %s\n", n, page.title);
    if (!device.StartPage()) {
      ok = Fail(out, "StartPage");
    } else if (!device.EndPage(page.build(device, n))) {
      ok = Fail(out, "EndPage");
    } else if (device.Banding()) {
      std::fprintf(out, "  bands:");
      for (const POINTL& origin : device.bandOrigins()) std::fprintf(out, " (%d, %d)", origin.x, origin.y);
      std::fprintf(out, "\n");
    }
  }
  // A failed page ends the loop but not the function, so the document is still closed. Returning
  // ok afterwards keeps the page's failure even when EndDoc succeeds.
  if (!device.EndDoc(0)) return Fail(out, "EndDoc");
  return ok;
}

}  // namespace

const std::vector<HostSamplePage>& HostSamplePages() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<HostSamplePage> pages = {
      {"blank frame", &BlankPage},
  };
  return pages;
}

std::string HostPrintJobPath() { return HostRootDir() + "/" + kJobFile; }

// Options may come in any order, and a repeated one overrides the earlier value. An option that
// needs a value but stands last matches no branch and ends in the usage text.
bool HostParsePrintOptions(int argc, char** argv, int first, HostPrintOptions* options) {
  *options = HostPrintOptions{};
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--banding") {
      options->device.banding = true;
    } else if (arg == "--raw") {
      options->device.raw = true;
    } else if (arg == "--pages" && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      // Text such as 12x stops at the x and is refused. An empty argument gives 0 and an
      // overflowing number gives the largest long, so the range check catches both.
      if (end == nullptr || *end != 0 || value < 1 || value > 999) {
        std::fprintf(stderr, "zelt-host print: --pages takes a number from 1 to 999\n");
        return false;
      }
      options->pages = static_cast<int>(value);
    } else if (arg == "--name" && i + 1 < argc) {
      options->name = argv[++i];
      // An empty name counts as no name.
      options->named = !options->name.empty();
    } else if (arg == "--png" && i + 1 < argc) {
      options->pngDir = argv[++i];
    } else {
      std::fprintf(stderr, "%s", kUsage);
      return false;
    }
  }
  return true;
}

int HostPrintDocument(const HostPrintOptions& options, FILE* out) {
  std::vector<uint8_t> devmode = HostApplicationDevmode(options.device);
  // The buffer is used as a DEVMODEW further down, so it must hold at least that structure.
  if (devmode.size() < sizeof(DEVMODEW)) {
    std::fprintf(out, "zelt-host print: no devmode of the sample printer\n");
    return 1;
  }
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr)) {
    std::fprintf(out, "zelt-host print: cannot open the sample printer (error %u)\n", GetLastError());
    return 1;
  }
  // Lives until the function returns, so each later return puts the old fact back.
  JobFileFact fact;
  const std::string path = HostPrintJobPath();
  std::error_code ec;
  // A file left by an earlier print could otherwise be listed as this one's. The error code is
  // ignored because having no file is the normal case.
  std::filesystem::remove(path, ec);
  bool printed = false;
  {
    // The inner blocks set the order of release: the device goes before the driver it was enabled
    // from, and both go before the printer handle is closed.
    std::unique_ptr<GdiDriver> driver = GdiDriver::Load(printer);
    if (driver == nullptr) {
      std::fprintf(out, "zelt-host print: the graphics DLL does not load (error %u)\n", GetLastError());
    } else {
      std::unique_ptr<GdiDevice> device =
          GdiDevice::Enable(*driver, printer, reinterpret_cast<DEVMODEW*>(devmode.data()), kHostSamplePrinterName);
      if (device == nullptr) {
        Fail(out, "DrvEnablePDEV");
      } else {
        printed = PrintPages(*device, options, out);
      }
    }
  }
  ClosePrinter(printer);
  if (!printed) return 1;
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty and is shown with 0 bytes.
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::fprintf(out, "job file: %s (%zu bytes)\n", path.c_str(), file.size());
  const JobDecoded job = JobDecode(file);
  const int rc = JobPrintListing(file, job, out);
  // Failing to write the pictures gives 1 whatever the listing returned; otherwise the listing's
  // result stands.
  if (!options.pngDir.empty() && !JobWritePagePictures(job, options.pngDir, 150, stderr)) return 1;
  return rc;
}
