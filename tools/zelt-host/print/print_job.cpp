// zelt-host print: the sample document through the engine and ZELTGR.DLL
// into a job file of the stand-in spool filter, then its listing.
#include "tools/zelt-host/print/print_job.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "tools/zelt-host/common/model_swap.h"
#include "tools/zelt-host/print/job_decode.h"
#include "tools/zelt-host/print/job_preview.h"
#include "tools/zelt-host/print/print_image_page.h"
#include "tools/zelt-host/print/print_text_page.h"
#include "tools/zelt-host/print/print_vector_page.h"
#include "tools/zelt-host/common/error_names.h"

namespace {

// A job file's bytes for reading: the file mapped, or, where it cannot be
// mapped, read whole; empty when it cannot be opened.
class JobFileView {
 public:
  explicit JobFileView(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* at = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) {
        mapped_ = static_cast<const uint8_t*>(at);
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    ::close(fd);
    if (mapped_ != nullptr) return;
    std::ifstream in(path, std::ios::binary);
    read_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~JobFileView() {
    if (mapped_ != nullptr) ::munmap(const_cast<uint8_t*>(mapped_), size_);
  }
  JobFileView(const JobFileView&) = delete;
  JobFileView& operator=(const JobFileView&) = delete;
  std::span<const uint8_t> bytes() const {
    return mapped_ != nullptr ? std::span<const uint8_t>(mapped_, size_) : std::span<const uint8_t>(read_);
  }

 private:
  const uint8_t* mapped_ = nullptr;
  size_t size_ = 0;
  std::vector<uint8_t> read_;
};

constexpr char kJobFact[] = "zeltflt.job";
constexpr char kJobRewriteFact[] = "zeltflt.job_rewrite";
constexpr char kSinkFact[] = "zeltflt.sink";
constexpr char kJobFile[] = "host/jobs/print.zjob";

// A page with nothing on it: the frame of page header, an empty display
// list and the trailer.
std::vector<GdiPageCall> BlankPage(GdiDevice& device, int pageNumber) { return {}; }

const char* const kUsage =
    "usage: zelt-host print [--pages N] [--banding] [--raw] [--text-bitmap] [--name TEXT] [--png DIR]\n"
    "                       [--model FILE] [--account CODE[,OWNER]] [--raw-page FILE] [--reset-landscape N]\n"
    "                       [--plugin] [--devmode FILE]\n";

// Escapes of the graphics DLL the print uses.
constexpr int kEscPassthrough = 19;
constexpr int kEscUserCode = 111;
constexpr int kEscOwnerName = 112;
// The most bytes one PASSTHROUGH carries here.
constexpr size_t kRawPiece = 4096;

// The job-control stand-in installed beside the driver with the sample
// values for the print; its items and, when it was not there before, the
// module itself go again afterwards.
class PluginInstall {
 public:
  PluginInstall(bool wanted, const std::string& modulesDir) {
    if (!wanted) return;
    active_ = true;
    std::error_code ec;
    if (HostMapPath(HostDriverFolder() + u"VRKJC64.DLL", module_)) existed_ = std::filesystem::exists(module_, ec);
    store_ = vrkjc::ReadStore();
    ok_ = HostInstallModule(modulesDir + "/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL");
    vrkjc::Store values;
    for (const HostPluginValue& v : HostPluginValues()) values[v.code] = vrkjc::TextValue(v.text);
    vrkjc::WriteStore(values);
  }
  ~PluginInstall() {
    if (!active_) return;
    vrkjc::WriteStore(store_);
    std::error_code ec;
    if (!existed_ && !module_.empty()) std::filesystem::remove(module_, ec);
  }
  bool ok() const { return !active_ || ok_; }

 private:
  bool active_ = false;
  bool existed_ = false;
  bool ok_ = false;
  std::string module_;
  vrkjc::Store store_;
};

// Keeps the filter's job file facts for the print and puts the old ones
// back: the job file, written again from its start over the last print's
// (whose pages are reused in place rather than freed and taken anew), by
// the file sink whatever sink the root names (a document kept in memory
// would leave the last print's job in the file, listed as this one's).
class JobFileFact {
 public:
  JobFileFact()
      : old_(HostGetFact(kJobFact)), oldRewrite_(HostGetFact(kJobRewriteFact)), oldSink_(HostGetFact(kSinkFact)) {
    HostSetFact(kJobFact, kJobFile);
    HostSetFact(kJobRewriteFact, "1");
    HostSetFact(kSinkFact, "");
  }
  ~JobFileFact() {
    HostSetFact(kJobFact, old_);
    HostSetFact(kJobRewriteFact, oldRewrite_);
    HostSetFact(kSinkFact, oldSink_);
  }

 private:
  std::string old_, oldRewrite_, oldSink_;
};

bool Fail(FILE* out, const char* step) {
  std::fprintf(out, "zelt-host print: %s failed (error %s)\n", step, HostErrorLabel(GetLastError()).c_str());
  return false;
}

// An ANSI text through a private escape, with its zero.
bool SendText(GdiDevice& device, int escape, const std::string& text, FILE* out) {
  if (device.ExtEscape(escape, static_cast<int>(text.size() + 1), text.c_str(), 0, nullptr) == 1) return true;
  std::fprintf(out, "zelt-host print: escape %d refused\n", escape);
  return false;
}

// The bytes through PASSTHROUGH, a piece at a time (count, then bytes).
bool SendRaw(GdiDevice& device, const std::vector<uint8_t>& bytes, FILE* out) {
  for (size_t at = 0; at < bytes.size(); at += kRawPiece) {
    const size_t n = std::min(kRawPiece, bytes.size() - at);
    std::vector<uint8_t> input(2 + n);
    const uint16_t count = static_cast<uint16_t>(n);
    std::memcpy(input.data(), &count, 2);
    std::memcpy(input.data() + 2, bytes.data() + at, n);
    if (device.ExtEscape(kEscPassthrough, static_cast<int>(input.size()), input.data(), 0, nullptr) !=
        static_cast<int>(n)) {
      std::fprintf(out, "zelt-host print: PASSTHROUGH refused\n");
      return false;
    }
  }
  return true;
}

// The document protocol over one device state; false at the first failure.
bool PrintPages(GdiDevice& device, const HostPrintOptions& options, const std::vector<uint8_t>& devmode,
                const std::vector<uint8_t>& rawPage, FILE* out) {
  if (device.EnableSurface() == nullptr) return Fail(out, "DrvEnableSurface");
  if (options.account) {
    std::fprintf(out, "account: user code \"%s\"%s\n", options.accountCode.c_str(),
                 options.accountOwner.empty() ? "" : (", owner \"" + options.accountOwner + "\"").c_str());
    if (!SendText(device, kEscUserCode, options.accountCode, out)) return false;
    if (!options.accountOwner.empty() && !SendText(device, kEscOwnerName, options.accountOwner, out)) return false;
  }
  const std::string title = options.named ? "\"" + options.name + "\"" : std::string("unnamed");
  std::fprintf(out, "document: %s, %d page%s, %s%s\n", title.c_str(), options.pages, options.pages == 1 ? "" : "s",
               device.Banding() ? "banding" : "vector", options.device.raw ? ", raw first page" : "");
  const std::u16string name = HostToUtf16(options.name);
  if (!device.StartDoc(options.named ? name.c_str() : nullptr)) return Fail(out, "StartDoc");
  const std::vector<HostSamplePage>& pages = HostSamplePages();
  // A page counter on a terminal while the listing goes to a file or a pipe
  // (on the terminal itself the listing's page lines show how far it is).
  const bool progress = ::isatty(STDERR_FILENO) != 0 && ::isatty(STDOUT_FILENO) == 0;
  bool ok = true;
  for (int n = 1; ok && n <= options.pages; ++n) {
    if (n == options.resetLandscapePage) {
      std::vector<uint8_t> landscape = devmode;
      auto* dm = reinterpret_cast<DEVMODEW*>(landscape.data());
      dm->dmFields |= 0x1;  // DM_ORIENTATION
      dm->dmOrientation = 2;
      std::fprintf(out, "reset: landscape before page %d\n", n);
      if (!device.Reset(dm)) {
        ok = Fail(out, "ResetDC");
        break;
      }
    }
    const HostSamplePage& page = pages[static_cast<size_t>(n - 1) % pages.size()];
    const bool raw = n == 1 && !options.rawPageFile.empty();
    std::fprintf(out, "page %d: %s\n", n, raw ? "raw bytes of the application" : page.title);
    std::fflush(out);
    if (progress) std::fprintf(stderr, "\rprinting page %d of %d%s", n, options.pages, device.Banding() ? " (banding)" : "");
    if (!device.StartPage()) {
      ok = Fail(out, "StartPage");
    } else if (raw && !SendRaw(device, rawPage, out)) {
      ok = false;
    } else if (!device.EndPage(raw ? std::vector<GdiPageCall>{} : page.build(device, n))) {
      ok = Fail(out, "EndPage");
    } else if (device.Banding()) {
      std::fprintf(out, "  bands:");
      for (const POINTL& origin : device.bandOrigins()) std::fprintf(out, " (%d, %d)", origin.x, origin.y);
      std::fprintf(out, "\n");
    }
  }
  if (progress) std::fprintf(stderr, "\n");
  if (!device.EndDoc(0)) return Fail(out, "EndDoc");
  return ok;
}

}  // namespace

const std::vector<HostSamplePage>& HostSamplePages() {
  static const std::vector<HostSamplePage> pages = {
      {"blank frame", &BlankPage},
      {"vector drawing", &HostVectorPage},
      {"images and brushes", &HostImagePage},
      {"text", &HostTextPage},
  };
  return pages;
}

std::string HostPrintJobPath() { return HostRootDir() + "/" + kJobFile; }

bool HostParsePrintOptions(int argc, char** argv, int first, HostPrintOptions* options) {
  *options = HostPrintOptions{};
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--banding") {
      options->device.banding = true;
    } else if (arg == "--raw") {
      options->device.raw = true;
    } else if (arg == "--text-bitmap") {
      options->device.textBitmap = true;
    } else if (arg == "--pages" && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (end == nullptr || *end != 0 || value < 1 || value > 999) {
        std::fprintf(stderr, "zelt-host print: --pages takes a number from 1 to 999\n");
        return false;
      }
      options->pages = static_cast<int>(value);
    } else if (arg == "--name" && i + 1 < argc) {
      options->name = argv[++i];
      options->named = !options->name.empty();
    } else if (arg == "--png" && i + 1 < argc) {
      options->pngDir = argv[++i];
    } else if (arg == "--model" && i + 1 < argc) {
      options->modelFile = argv[++i];
    } else if (arg == "--account" && i + 1 < argc) {
      const std::string value = argv[++i];
      const size_t comma = value.find(',');
      options->account = true;
      options->accountCode = value.substr(0, comma);
      options->accountOwner = comma == std::string::npos ? std::string() : value.substr(comma + 1);
    } else if (arg == "--raw-page" && i + 1 < argc) {
      options->rawPageFile = argv[++i];
      options->device.raw = true;
    } else if (arg == "--reset-landscape" && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (end == nullptr || *end != 0 || value < 2 || value > 999) {
        std::fprintf(stderr, "zelt-host print: --reset-landscape takes a page number from 2 to 999\n");
        return false;
      }
      options->resetLandscapePage = static_cast<int>(value);
    } else if (arg == "--plugin") {
      options->plugin = true;
    } else if (arg == "--devmode" && i + 1 < argc) {
      // The devmode an application hands to CreateDC, as a file of it.
      std::ifstream in(argv[++i], std::ios::binary);
      options->devmode.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      const auto* dm = reinterpret_cast<const DEVMODEW*>(options->devmode.data());
      if (options->devmode.size() < sizeof(DEVMODEW) ||
          static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra > options->devmode.size()) {
        std::fprintf(stderr, "zelt-host print: %s holds no devmode\n", argv[i]);
        return false;
      }
    } else {
      std::fprintf(stderr, "%s", kUsage);
      return false;
    }
  }
  if (options->resetLandscapePage > options->pages) {
    std::fprintf(stderr, "zelt-host print: --reset-landscape %d is past the last page\n", options->resetLandscapePage);
    return false;
  }
  return true;
}

const std::vector<HostPluginValue>& HostPluginValues() {
  static const std::vector<HostPluginValue> values = {
      {1, u"PLUGIN01"},      {2, u"plugin owner"},    {3, u"jobpw"},    {4, u"PLGUSER"},
      {5, u"plugin document"}, {8, u"stored"},        {9, u"plugin-auth-user"},
      {10, u"plugin-password"}, {11, u"plugin-key"},
  };
  return values;
}

int HostPrintDocument(const HostPrintOptions& options, FILE* out) {
  std::vector<uint8_t> devmode = options.devmode.empty() ? HostApplicationDevmode(options.device) : options.devmode;
  if (devmode.size() < sizeof(DEVMODEW)) {
    std::fprintf(out, "zelt-host print: no devmode of the sample printer\n");
    return 1;
  }
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr)) {
    std::fprintf(out, "zelt-host print: cannot open the sample printer (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    return 1;
  }
  std::vector<uint8_t> rawPage;
  if (!options.rawPageFile.empty()) {
    std::ifstream raw(options.rawPageFile, std::ios::binary);
    if (!raw) {
      std::fprintf(out, "zelt-host print: cannot read %s: %s\n", options.rawPageFile.c_str(), std::strerror(errno));
      ClosePrinter(printer);
      return 1;
    }
    rawPage.assign(std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>());
  }
  const std::string path = HostPrintJobPath();
  bool printed = false;
  {
    // The model and the plug-in are the printer's again before the
    // listing, however that ends.
    ModelSwap model(options.modelFile);
    PluginInstall plugin(options.plugin, options.modulesDir);
    if (!model.ok() || !plugin.ok()) {
      std::fprintf(out, "zelt-host print: cannot install %s\n",
                   !model.ok() ? options.modelFile.c_str() : "the plug-in");
      ClosePrinter(printer);
      return 1;
    }
    if (!options.modelFile.empty()) std::fprintf(out, "model: %s\n", options.modelFile.c_str());
    if (options.plugin) std::fprintf(out, "job-control plug-in: the stand-in with sample values\n");
    JobFileFact fact;
    std::unique_ptr<GdiDriver> driver = GdiDriver::Load(printer);
    if (driver == nullptr) {
      std::fprintf(out, "zelt-host print: the graphics DLL does not load (error %s)\n", HostErrorLabel(GetLastError()).c_str());
    } else {
      std::unique_ptr<GdiDevice> device =
          GdiDevice::Enable(*driver, printer, reinterpret_cast<DEVMODEW*>(devmode.data()), kHostSamplePrinterName);
      if (device == nullptr) {
        Fail(out, "DrvEnablePDEV");
      } else {
        printed = PrintPages(*device, options, devmode, rawPage, out);
      }
    }
  }
  ClosePrinter(printer);
  if (!printed) return 1;
  // The job file mapped (a banded job is hundreds of megabytes): the
  // listing reads it where it lies instead of a copy of it.
  const JobFileView file(path);
  std::fprintf(out, "job file: %s (%zu bytes)\n", path.c_str(), file.bytes().size());
  // The pages' lists are copied only for their pictures.
  const JobDecoded job = JobDecode(file.bytes(), options.pngDir.empty() ? JobLists::InFile : JobLists::Copied);
  const int rc = JobPrintListing(file.bytes(), job, out);
  if (!options.pngDir.empty() && !JobWritePagePictures(job, options.pngDir, 150, stderr)) return 1;
  return rc;
}
