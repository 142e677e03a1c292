// The graphics DLL against a general-purpose page-description converter, in
// one run, like for like:
//  (a) twenty A4 pages at 600 dpi, each with sixty lines of text in two
//      faces, two hundred paths (Beziers, dashed strokes, fills) and four
//      images, described once. The host engine prints them through
//      ZELTGR.DLL in vector mode; the same pages as one PostScript program
//      (same coordinates on the paper, same font files, images inline) go
//      through Ghostscript's PCL XL device: pxlcolor when the DLL's job
//      carries colour images (a colour model), pxlmono when it carries grey
//      ones. Both outputs are discarded (the stand-in filter's "none" sink,
//      gs to /dev/null). Each side's start-up is measured apart and left out
//      of its page rate: for gs a job that sets the page device and loads
//      both fonts; for the DLL the host's set-up, the DLL's load and a
//      document of one line in each face. The DLL's first print of the
//      process is reported beside its warm median. Ghostscript renders on
//      one thread (-dNumRenderingThreads=1), as the DLL runs on its
//      caller's thread alone. The DLL's pages per second must reach 1.5
//      times Ghostscript's as the median of the pairs, and 1.0 in every
//      pair.
//  (b) four of the mixed pages printed in banding mode at 600 dpi (the host
//      engine renders each band, the DLL sends it as image rows) against
//      Ghostscript rendering the same PostScript to a raster at 600 dpi:
//      8-bit grey (pgmraw) when the DLL's bands go out grey, 24-bit
//      (ppmraw) when they go out in colour; both outputs discarded, start-up
//      apart: at least 1.0.
//  (c) pages holding only 24-bit images: the DLL's job bytes per second
//      (into the filter's memory sink) against a memcpy of the same number
//      of bytes must reach 0.25.
//  (d) shown only: the host program's sample document (four pages) in
//      banding mode, the time `zelt-host print --banding --pages 4` is
//      compared with, in interleaved runs of two kinds: into the filter's
//      memory sink (its block kept from one document to the next), and, as
//      the host program does it, into the filter's file sink in the host
//      root's host/jobs/print.zjob, written again from its start over the
//      last document's (zeltflt.job_rewrite), whose file system is printed.
//      The first print of these pages of each kind in the process is
//      printed beside the warm median.
// The two sides of (a) and (b) run as interleaved pairs (DLL, gs, DLL, gs,
// ...), at least seven; the ratio of each pair is taken and the median with
// the lowest and highest is printed (ratio_check.h); a missed bound makes
// the program exit non-zero. The machine's load average is printed beside
// each figure. Without gs on the path (a) and (b) say so and their ratios
// are skipped. In a short pass (ZELT_BENCH_SHORT) each document has one page
// and there is one pair. ZELT_BENCH_MODEL names the model description under
// testdata/models (full_sample.zmd unless set).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/best_time.h"
#include "bench/ratio_check.h"
#include "platform/gdi/driver_host.h"
#include "platform/gdi/page_images.h"
#include "platform/gdi/page_paths.h"
#include "platform/gdi/page_text.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "tools/zelt-host/print/job_decode.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/print/show_device.h"

extern char** environ;

namespace {

int Pages() { return bench::ShortPass() ? 1 : 20; }
int BandedPages() { return bench::ShortPass() ? 1 : 4; }
// Interleaved pairs of a comparison (and runs of a shown-only figure).
int Pairs() { return bench::ShortPass() ? 1 : 7; }

// The machine's load averages over 1, 5 and 15 minutes, as uptime prints
// them.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return "load " + one + ", " + five + ", " + fifteen;
}
constexpr int kLines = 60;
constexpr int kPaths = 200;
constexpr int kImages = 4;
constexpr LONG kImageW = 480, kImageH = 360;

// One page, described once for both printers, in 600-dpi page pixels with
// the origin at the top left.
struct TextLine {
  bool serif;
  LONG height, x, y;
  std::string text;
};
struct PathShape {
  enum Kind { Bezier, Dashed, Fill } kind;
  double x, y, w, h;
  ULONG color;
};
struct Image {
  LONG x, y;
  std::vector<uint8_t> bgr;  // kImageH rows of kImageW x 3 bytes, top row first
};
struct PageSpec {
  std::vector<TextLine> lines;
  std::vector<PathShape> paths;
  std::vector<Image> images;
};

// A picture that does not shrink to nothing under a run-length coder: a
// ramp with a little noise.
std::vector<uint8_t> Picture(uint32_t seed, LONG w, LONG h) {
  std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 3);
  uint32_t s = seed * 2654435761u + 1;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      uint8_t* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>((x * 255 / w) ^ (s & 7));
      p[1] = static_cast<uint8_t>((y * 255 / h) ^ ((s >> 3) & 7));
      p[2] = static_cast<uint8_t>(((x + y) * 127 / (w + h) + seed * 40) ^ ((s >> 6) & 7));
    }
  return bgr;
}

PageSpec MixedPage(int page) {
  PageSpec spec;
  for (int i = 0; i < kLines; ++i) {
    char text[96];
    std::snprintf(text, sizeof text, "Page %d line %d: The quick brown fox jumps over the lazy dog 0123456789", page,
                  i + 1);
    spec.lines.push_back({i % 2 == 1, 50, 300, 400 + i * 60, text});
  }
  for (int i = 0; i < kPaths; ++i) {
    const double x = 300 + (i % 20) * 215, y = 4200 + (i / 20) * 240;
    const ULONG color = (static_cast<ULONG>(i * 37 % 256) << 16) | (static_cast<ULONG>(i * 91 % 256) << 8) | 0x40;
    spec.paths.push_back({static_cast<PathShape::Kind>(i % 3), x, y, 180, 200, color});
  }
  for (int i = 0; i < kImages; ++i)
    spec.images.push_back({static_cast<LONG>(300 + i * 1100), 6600 - kImageH, Picture(page * 4 + i, kImageW, kImageH)});
  return spec;
}

PageSpec ImagePage(int page) {
  PageSpec spec;
  for (int i = 0; i < 24; ++i)
    spec.images.push_back({static_cast<LONG>(300 + (i % 4) * 1100), static_cast<LONG>(300 + (i / 4) * 1100),
                           Picture(page * 24 + i, kImageW, kImageH)});
  return spec;
}

POINTFIX Fix(double x, double y) {
  return POINTFIX{static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))};
}

// The page as calls of the host engine.
std::vector<GdiPageCall> EngineCalls(const PageSpec& spec) {
  std::vector<GdiPageCall> calls;
  for (const TextLine& line : spec.lines) {
    GdiTextDrawing d;
    d.face = line.serif ? u"DejaVu Serif" : u"DejaVu Sans";
    d.height = line.height;
    d.x = line.x;
    d.y = line.y;
    d.text = HostToUtf16(line.text);
    calls.push_back(GdiTextCall(std::move(d)));
  }
  for (const PathShape& p : spec.paths) {
    GdiPathDrawing d;
    switch (p.kind) {
      case PathShape::Bezier:
        d.MoveTo(p.x, p.y + p.h).BezierTo(p.x, p.y, p.x + p.w, p.y, p.x + p.w, p.y + p.h);
        d.pen.geometric = true;
        d.pen.width = 6;
        d.pen.color = p.color;
        break;
      case PathShape::Dashed:
        d.MoveTo(p.x, p.y).LineTo(p.x + p.w, p.y + p.h / 2).LineTo(p.x, p.y + p.h);
        d.pen.geometric = true;
        d.pen.width = 4;
        d.pen.style = {24, 12};
        d.pen.color = p.color;
        break;
      case PathShape::Fill:
        d.op = GdiPathDrawing::Op::Fill;
        d.MoveTo(p.x, p.y).LineTo(p.x + p.w, p.y).LineTo(p.x + p.w / 2, p.y + p.h).Close();
        d.fillColor = p.color;
        break;
    }
    calls.push_back(GdiPathCall(std::move(d)));
  }
  for (const Image& image : spec.images) {
    GdiImageDrawing d;
    d.source.width = kImageW;
    d.source.height = kImageH;
    d.source.format = 5;
    const size_t stride = d.source.Stride();
    d.source.rows.assign(stride * kImageH, 0);
    for (LONG y = 0; y < kImageH; ++y)
      std::memcpy(&d.source.rows[y * stride], &image.bgr[static_cast<size_t>(y) * kImageW * 3], kImageW * 3);
    d.dest = RECTL{image.x, image.y, image.x + kImageW, image.y + kImageH};
    calls.push_back(GdiImageCall(std::move(d)));
  }
  return calls;
}

// What every PostScript job of the comparison starts with: the page device
// and both fonts loaded. Alone it is Ghostscript's start-up job.
std::string PostScriptProlog() {
  return "%!PS-Adobe-3.0\n<< /PageSize [595.3 841.9] >> setpagedevice\n"
         "/Sans /DejaVuSans findfont def /Serif /DejaVuSerif findfont def\n";
}

// The same pages as one PostScript program: page pixels at 600 dpi become
// points by 72/600 with y turned up, and the page's pixel (0, 0) lands where
// the DLL's does, at the printable area's corner offset (x, y) pixels
// from the paper's.
std::string PostScript(const std::vector<PageSpec>& pages, LONG offsetX, LONG offsetY) {
  std::string ps = PostScriptProlog();
  char buf[256];
  for (const PageSpec& spec : pages) {
    std::snprintf(buf, sizeof buf, "0.12 -0.12 scale %d %d translate\n", offsetX, offsetY - 7016);
    ps += buf;
    for (const TextLine& line : spec.lines) {
      std::snprintf(buf, sizeof buf, "%s [%d 0 0 %d 0 0] makefont setfont %d %d moveto 1 -1 scale (",
                    line.serif ? "Serif" : "Sans", line.height, line.height, line.x, line.y);
      ps += buf;
      for (char c : line.text) {
        if (c == '(' || c == ')' || c == '\\') ps += '\\';
        ps += c;
      }
      ps += ") show 1 -1 scale\n";
    }
    for (const PathShape& p : spec.paths) {
      std::snprintf(buf, sizeof buf, "%.3f %.3f %.3f setrgbcolor ", ((p.color >> 16) & 0xFF) / 255.0,
                    ((p.color >> 8) & 0xFF) / 255.0, (p.color & 0xFF) / 255.0);
      ps += buf;
      switch (p.kind) {
        case PathShape::Bezier:
          std::snprintf(buf, sizeof buf, "6 setlinewidth 1 setlinecap 1 setlinejoin [] 0 setdash newpath %.1f %.1f moveto "
                        "%.1f %.1f %.1f %.1f %.1f %.1f curveto stroke\n",
                        p.x, p.y + p.h, p.x, p.y, p.x + p.w, p.y, p.x + p.w, p.y + p.h);
          break;
        case PathShape::Dashed:
          std::snprintf(buf, sizeof buf, "4 setlinewidth [24 12] 0 setdash newpath %.1f %.1f moveto %.1f %.1f lineto "
                        "%.1f %.1f lineto stroke\n",
                        p.x, p.y, p.x + p.w, p.y + p.h / 2, p.x, p.y + p.h);
          break;
        case PathShape::Fill:
          std::snprintf(buf, sizeof buf, "newpath %.1f %.1f moveto %.1f %.1f lineto %.1f %.1f lineto closepath eofill\n",
                        p.x, p.y, p.x + p.w, p.y, p.x + p.w / 2, p.y + p.h);
          break;
      }
      ps += buf;
    }
    for (const Image& image : spec.images) {
      // Inline binary samples, red first as PostScript takes them.
      std::snprintf(buf, sizeof buf, "gsave %d %d translate %d %d scale %d %d 8 [%d 0 0 %d 0 0] currentfile false 3 colorimage\n",
                    image.x, image.y, kImageW, kImageH, kImageW, kImageH, kImageW, kImageH);
      ps += buf;
      std::string rgb(image.bgr.size(), '\0');
      for (size_t i = 0; i + 2 < image.bgr.size(); i += 3) {
        rgb[i] = static_cast<char>(image.bgr[i + 2]);
        rgb[i + 1] = static_cast<char>(image.bgr[i + 1]);
        rgb[i + 2] = static_cast<char>(image.bgr[i]);
      }
      ps += rgb;
      ps += "\ngrestore\n";
    }
    ps += "showpage\n";
  }
  return ps;
}

// The model description the sample printer prints with.
std::string ModelName() {
  const char* name = std::getenv("ZELT_BENCH_MODEL");
  return name != nullptr && *name != '\0' ? name : "full_sample.zmd";
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Draws page n (from 1) of a document: the device's EndPage with the page's
// calls.
using PageDrawer = std::function<bool(GdiDevice& device, int page)>;

// Where the filter puts the job's bytes: kept in this process's memory, or
// taken and dropped.
enum class Sink { Memory, Discard, File };

// A host root with the sample printer, the built graphics DLL and the
// stand-in filter. Its start-up (root, install, the DLL's load and a first
// document of one line in each face, which loads both fonts) is timed.
struct RenderHost {
  std::string root;
  HANDLE printer = nullptr;
  std::vector<uint8_t> devmode, bandingDevmode;
  std::unique_ptr<GdiDriver> driver;
  size_t (*memorySink)(const uint8_t**) = nullptr;
  POINTL physOffset{};  // the printable area's corner on the paper, pixels
  double startupSeconds = 0;
  bool ok = false;

  RenderHost() {
    const auto start = std::chrono::steady_clock::now();
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-render-bench-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
    if (!HostInitRoot(root) || !HostInstallSamplePrinter()) return;
    std::string model;
    HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", model);
    std::error_code ec;
    std::filesystem::copy_file(ZELT_SOURCE_DIR "/testdata/models/" + ModelName(), model,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec || !HostInstallGraphicsDriver(ZELT_BUILD_DIR)) return;
    devmode = HostApplicationDevmode(HostDeviceOptions{});
    if (devmode.size() < sizeof(DEVMODEW)) return;
    HostDeviceOptions banded;
    banded.dpi = 600;
    banded.banding = true;
    bandingDevmode = HostApplicationDevmode(banded);
    if (bandingDevmode.size() < sizeof(DEVMODEW)) return;
    if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr)) return;
    driver = GdiDriver::Load(printer);
    if (driver == nullptr) return;
    // Held loaded for the whole run, so that the bytes it keeps outlive the
    // graphics DLL's own load and free around each document.
    HMODULE filter = LoadLibraryW((HostDriverFolder() + u"ZELTFLT6.DLL").c_str());
    memorySink = reinterpret_cast<size_t (*)(const uint8_t**)>(GetProcAddress(filter, "ZeltFltMemorySink"));
    if (memorySink == nullptr) return;
    const std::vector<std::vector<GdiPageCall>> fonts = {{TextCall(false), TextCall(true)}};
    ok = Print(fonts, false, Sink::Discard) != 0;
    startupSeconds = Seconds(start);
  }
  ~RenderHost() {
    driver.reset();
    if (printer != nullptr) ClosePrinter(printer);
    std::error_code ec;
    if (std::getenv("ZELT_BENCH_KEEP_ROOT") == nullptr) std::filesystem::remove_all(root, ec);
  }

  static GdiPageCall TextCall(bool serif) {
    GdiTextDrawing d;
    d.face = serif ? u"DejaVu Serif" : u"DejaVu Sans";
    d.height = 50;
    d.x = 300;
    d.y = 400;
    d.text = u"Start-up";
    return GdiTextCall(std::move(d));
  }

  // Prints count pages as one document, in vector or banding mode, into the
  // sink; the job's size (with the memory sink) or 1, or 0 on a failure.
  size_t Print(const PageDrawer& page, int count, bool banding, Sink sink) {
    HostSetFact("zeltflt.sink", sink == Sink::Memory ? "memory" : sink == Sink::Discard ? "none" : "");
    std::vector<uint8_t>& mode = banding ? bandingDevmode : devmode;
    std::unique_ptr<GdiDevice> device =
        GdiDevice::Enable(*driver, printer, reinterpret_cast<DEVMODEW*>(mode.data()), kHostSamplePrinterName);
    if (device == nullptr || device->EnableSurface() == nullptr || device->Banding() != banding) return 0;
    physOffset = device->gdiInfo().ptlPhysOffset;
    if (!device->StartDoc(u"render benchmark")) return 0;
    for (int n = 1; n <= count; ++n)
      if (!device->StartPage() || !page(*device, n)) return 0;
    if (!device->EndDoc(0)) return 0;
    return sink == Sink::Memory ? memorySink(nullptr) : 1;
  }
  // The same into the filter's job file in the host root, where and as
  // the host program's print writes it (over the last one); the file's
  // size, or 0 on a failure.
  size_t PrintToFile(const PageDrawer& page, int count, bool banding) {
    HostSetFact("zeltflt.job", "host/jobs/print.zjob");
    HostSetFact("zeltflt.job_rewrite", "1");
    const size_t printed = Print(page, count, banding, Sink::File);
    HostSetFact("zeltflt.job", "");
    HostSetFact("zeltflt.job_rewrite", "");
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(HostPrintJobPath(), ec);
    return printed != 0 && !ec ? static_cast<size_t>(size) : 0;
  }
  size_t Print(const std::vector<std::vector<GdiPageCall>>& pages, bool banding, Sink sink) {
    // The calls are handed over as they are (a copy would copy the images).
    return Print([&](GdiDevice& device, int n) { return device.EndPage(pages[static_cast<size_t>(n - 1)]); },
                 static_cast<int>(pages.size()), banding, sink);
  }

  // Whether the last job in the memory sink carries colour images (24-bit
  // rows) rather than grey or 1-bit ones.
  bool JobHasColourImages() {
    const uint8_t* bytes = nullptr;
    const size_t size = memorySink(&bytes);
    const JobDecoded job = JobDecode(std::span<const uint8_t>(bytes, size));
    for (const JobPage& page : job.pages)
      for (const PdlCommandView& c : page.commands)
        if (c.opcode == 0x20 && c.size > 2 && (page.list[c.offset + 2] & 0x0F) == 4) return true;
    return false;
  }
};

RenderHost& Host() {
  static RenderHost host;
  return host;
}

// One gs run: wall seconds and the processor seconds it used (user and
// system); a negative wall time when it fails.
struct GsRun {
  double wall = -1, cpu = 0;
};

// Ghostscript on one rendering thread, at 600 dpi, with the fonts' folder on
// its font path and its output discarded.
GsRun RunGs(const std::string& fontPath, const std::string& device, const std::string& input) {
  std::vector<std::string> args = {"gs",
                                   "-q",
                                   "-dBATCH",
                                   "-dNOPAUSE",
                                   "-dSAFER",
                                   "-dNumRenderingThreads=1",
                                   "-sDEVICE=" + device,
                                   "-r600",
                                   "-sFONTPATH=" + fontPath,
                                   "-sOutputFile=/dev/null",
                                   input};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GsRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "gs", nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  run.wall = Seconds(start);
  run.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  return run;
}

bool HaveGs() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (std::filesystem::exists(std::string(dir) + "/gs")) return true;
  return false;
}

// Processor seconds of this thread so far.
double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// The DLL against gs on the same pages, as interleaved pairs (one DLL print,
// then one gs run of the start-up job and one of the pages): the ratio of
// the DLL's pages per second to gs's, pair by pair.
void AgainstGhostscript(benchmark::State& state, const char* name, bool banding, int pageCount, double floor,
                        double everyPairFloor) {
  RenderHost& host = Host();
  if (!host.ok) return bench::Fail(state, "the graphics DLL or the filter could not be installed");
  std::vector<PageSpec> specs;
  for (int p = 1; p <= pageCount; ++p) specs.push_back(MixedPage(p));
  std::vector<std::vector<GdiPageCall>> pages;
  for (const PageSpec& s : specs) pages.push_back(EngineCalls(s));
  for (auto _ : state) {
    // The first print of these pages in the process, into memory, tells
    // what the DLL's job carries.
    auto start = std::chrono::steady_clock::now();
    if (host.Print(pages, banding, Sink::Memory) == 0) return bench::Fail(state, "the document did not print");
    const double first = Seconds(start);
    const bool colour = host.JobHasColourImages();
    const char* gsDevice = banding ? (colour ? "ppmraw" : "pgmraw") : (colour ? "pxlcolor" : "pxlmono");
    const bool gs = HaveGs();
    const std::string fonts = host.root + "/drive_c/Windows/Fonts";
    const std::string doc = host.root + "/pages.ps", prolog = host.root + "/startup.ps";
    std::ofstream(doc, std::ios::binary) << PostScript(specs, host.physOffset.x, host.physOffset.y);
    std::ofstream(prolog, std::ios::binary) << PostScriptProlog();
    std::printf("%s: model %s; DLL: %s mode, %s job, bytes discarded by the filter, on this thread alone; "
                "start-up (host set-up, DLL load, both fonts) %.3f s apart\n",
                name, ModelName().c_str(), banding ? "banding" : "vector", colour ? "colour" : "grey",
                host.startupSeconds);
    std::printf("%s: gs: %s, output to /dev/null, -dNumRenderingThreads=1, fonts loaded in its start-up job "
                "(measured in each pair and taken off)\n",
                name, gsDevice);
    std::vector<double> ratios, cpuRatios, dllRates, gsRates, startups, gsCpuShare, dllCpuShare;
    for (int pair = 0; pair < Pairs(); ++pair) {
      const double cpu0 = ThreadCpuSeconds();
      start = std::chrono::steady_clock::now();
      if (host.Print(pages, banding, Sink::Discard) == 0) return bench::Fail(state, "the document did not print");
      const double dll = Seconds(start);
      const double dllCpu = ThreadCpuSeconds() - cpu0;
      dllCpuShare.push_back(dllCpu / dll);
      dllRates.push_back(pageCount / dll);
      if (!gs) continue;
      const GsRun startup = RunGs(fonts, gsDevice, prolog), total = RunGs(fonts, gsDevice, doc);
      if (startup.wall < 0 || total.wall < 0) return bench::Fail(state, "gs failed");
      const double gsPages = std::max(total.wall - startup.wall, 1e-6);
      startups.push_back(startup.wall);
      gsRates.push_back(pageCount / gsPages);
      gsCpuShare.push_back(total.cpu / total.wall);
      ratios.push_back(gsPages / dll);
      cpuRatios.push_back(std::max(total.cpu - startup.cpu, 1e-6) / std::max(dllCpu, 1e-6));
    }
    const bench::Spread dllSpread = bench::SpreadOf(dllRates);
    state.counters["dll_pages_per_s"] = dllSpread.median;
    state.counters["dll_first_print_s"] = first;
    std::printf("%s: DLL %.2f pages/s warm (low %.2f, high %.2f), first print of the process %.2f pages/s "
                "(%.3f s); processor time / wall %.2f; %s\n",
                name, dllSpread.median, dllSpread.low, dllSpread.high, pageCount / first, first,
                bench::SpreadOf(dllCpuShare).median, LoadAverage().c_str());
    if (!gs) {
      std::printf("%s: gs not found (Debian package ghostscript); the ratio is skipped\n", name);
      continue;
    }
    const bench::Spread gsSpread = bench::SpreadOf(gsRates), startup = bench::SpreadOf(startups);
    state.counters["gs_startup_s"] = startup.median;
    state.counters["gs_pages_per_s"] = gsSpread.median;
    std::printf("%s: gs %.2f pages/s (low %.2f, high %.2f), start-up %.3f s apart; processor time / wall %.2f\n",
                name, gsSpread.median, gsSpread.low, gsSpread.high, startup.median,
                bench::SpreadOf(gsCpuShare).median);
    const bench::Spread cpu = bench::SpreadOf(cpuRatios);
    std::printf("%s: shown only, the same pairs by processor time (gs's pages over the DLL's): %.3f (low %.3f, "
                "high %.3f)\n",
                name, cpu.median, cpu.low, cpu.high);
    const bench::Spread ratio = bench::SpreadOf(ratios);
    if (bench::CheckRatio(state, name, ratio, bench::Bound::AtLeast, floor) && everyPairFloor > 0)
      bench::CheckLowest(state, name, ratio, everyPairFloor);
    std::printf("%s: %s\n", name, LoadAverage().c_str());
  }
}

void BM_MixedPagesAgainstGhostscript(benchmark::State& state) {
  AgainstGhostscript(state, "mixed pages", false, Pages(), 1.5, 1.0);
}
BENCHMARK(BM_MixedPagesAgainstGhostscript)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BandedPagesAgainstGhostscript(benchmark::State& state) {
  AgainstGhostscript(state, "banded pages", true, BandedPages(), 1.0, 0);
}
BENCHMARK(BM_BandedPagesAgainstGhostscript)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImagePagesAgainstMemcpy(benchmark::State& state) {
  RenderHost& host = Host();
  if (!host.ok) return bench::Fail(state, "the graphics DLL or the filter could not be installed");
  std::vector<std::vector<GdiPageCall>> pages;
  for (int p = 1; p <= (bench::ShortPass() ? 1 : 4); ++p) pages.push_back(EngineCalls(ImagePage(p)));
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const size_t bytes = host.Print(pages, false, Sink::Memory);
    if (bytes == 0) return bench::Fail(state, "the document did not print");
    const double first = Seconds(start);
    const bool colour = host.JobHasColourImages();
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    std::vector<double> dllRates, copyRates, ratios, cpuRatios;
    for (int pair = 0; pair < std::max(Pairs(), bench::Repetitions()); ++pair) {
      const double cpu0 = ThreadCpuSeconds();
      start = std::chrono::steady_clock::now();
      if (host.Print(pages, false, Sink::Memory) != bytes) return bench::Fail(state, "the document did not print");
      const double dll = Seconds(start);
      const double dllCpu = ThreadCpuSeconds() - cpu0;
      double copy = 1e30, copyCpu = 1e30;
      for (int round = 0; round < 3; ++round) {
        const double c0 = ThreadCpuSeconds();
        const auto s0 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        copy = std::min(copy, Seconds(s0));
        copyCpu = std::min(copyCpu, ThreadCpuSeconds() - c0);
      }
      dllRates.push_back(bytes / dll);
      copyRates.push_back(bytes / copy);
      ratios.push_back(copy / dll);
      cpuRatios.push_back(std::max(copyCpu, 1e-9) / std::max(dllCpu, 1e-9));
    }
    const bench::Spread dllSpread = bench::SpreadOf(dllRates), copySpread = bench::SpreadOf(copyRates);
    state.counters["dll_bytes_per_s"] = dllSpread.median;
    state.counters["memcpy_bytes_per_s"] = copySpread.median;
    std::printf("image pages: model %s, %s job of %zu bytes into the filter's memory, on this thread alone; DLL %.1f "
                "MB/s warm (low %.1f, high %.1f), first print of these pages %.1f MB/s; memcpy %.1f MB/s (best of 3 "
                "after each print); %s\n",
                ModelName().c_str(), colour ? "colour" : "grey", bytes, dllSpread.median / 1e6, dllSpread.low / 1e6,
                dllSpread.high / 1e6, bytes / first / 1e6, copySpread.median / 1e6, LoadAverage().c_str());
    const bench::Spread cpu = bench::SpreadOf(cpuRatios);
    std::printf("image pages: shown only, the same pairs by processor time: %.3f (low %.3f, high %.3f)\n", cpu.median,
                cpu.low, cpu.high);
    bench::CheckRatio(state, "image pages", bench::SpreadOf(ratios), bench::Bound::AtLeast, 0.25);
  }
}
BENCHMARK(BM_ImagePagesAgainstMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond);

// The file system a folder lies on, by name where it is a common one.
std::string FileSystemOf(const std::string& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return "unknown";
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:
      return "ext4";
    case 0x01021994:
      return "tmpfs";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    case 0x794C7630:
      return "overlayfs";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "type 0x%lx", static_cast<unsigned long>(fs.f_type));
      return text;
    }
  }
}

// Shown only: the host program's sample document, four pages in banding
// mode, into the filter's memory and into its job file, in interleaved
// runs (memory, file, memory, ...).
void BM_SampleDocumentBanded(benchmark::State& state) {
  RenderHost& host = Host();
  if (!host.ok) return bench::Fail(state, "the graphics DLL or the filter could not be installed");
  const std::vector<HostSamplePage>& sample = HostSamplePages();
  const int count = bench::ShortPass() ? 1 : 4;
  // As the host program prints them: each page's calls built for its device.
  const PageDrawer page = [&](GdiDevice& device, int n) {
    return device.EndPage(sample[static_cast<size_t>(n - 1) % sample.size()].build(device, n));
  };
  for (auto _ : state) {
    std::vector<double> times, fileTimes;
    size_t bytes = 0, fileBytes = 0;
    // The first of each kind (and, for the file, its first job file).
    double first = 0, firstFile = 0;
    for (int run = -1; run < Pairs(); ++run) {
      auto start = std::chrono::steady_clock::now();
      bytes = host.Print(page, count, true, Sink::Memory);
      if (bytes == 0) return bench::Fail(state, "the document did not print");
      (run < 0 ? first : times.emplace_back()) = Seconds(start);
      start = std::chrono::steady_clock::now();
      fileBytes = host.PrintToFile(page, count, true);
      if (fileBytes == 0) return bench::Fail(state, "the document did not print to its file");
      (run < 0 ? firstFile : fileTimes.emplace_back()) = Seconds(start);
    }
    const bench::Spread t = bench::SpreadOf(times), f = bench::SpreadOf(fileTimes);
    state.counters["seconds"] = t.median;
    state.counters["file_seconds"] = f.median;
    std::printf("sample document, %d pages banded: %.3f s (low %.3f, high %.3f), %zu job bytes into memory; first "
                "print of these pages in the process %.3f s; %s\n",
                count, t.median, t.low, t.high, bytes, first, LoadAverage().c_str());
    std::printf("sample document, %d pages banded, into the filter's job file %s (%s, written over the last one): "
                "%.3f s (low %.3f, high %.3f), %zu bytes; first print into the file %.3f s (a new file); %s\n",
                count, HostPrintJobPath().c_str(), FileSystemOf(host.root).c_str(), f.median, f.low, f.high,
                fileBytes, firstFile, LoadAverage().c_str());
    if (fileBytes != bytes) return bench::Fail(state, "the job file and the memory sink differ in size");
  }
}
BENCHMARK(BM_SampleDocumentBanded)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
