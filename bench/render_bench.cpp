// The graphics DLL against a general-purpose page-description converter, in
// one run:
//  (a) twenty A4 pages at 600 dpi, each with sixty lines of text in two
//      faces, two hundred paths (Beziers, dashed strokes, fills) and four
//      images, described once. The host engine prints them through
//      ZELTGR.DLL in vector mode with the spool filter keeping the job in
//      memory; the same pages as one PostScript program (same coordinates,
//      same font files, images inline) go through Ghostscript's pxlcolor
//      device (Debian package ghostscript). Ghostscript's start-up (an empty
//      job) is measured and reported apart and left out of its page rate.
//      The DLL's pages per second must reach 1.5 times Ghostscript's as the
//      median of the repetitions, and 1.0 on every one of them.
//  (b) pages holding only 24-bit images: the DLL's output bytes per second
//      against a memcpy of the same number of bytes must reach 0.25.
//      Printed beside it and not judged: the same ratio for only reading
//      the pages' source rows (three bytes for each byte of the job), the
//      most any converter of these pages could reach on the machine.
//  (c) four of the mixed pages printed in banding mode at 600 dpi (the host
//      engine renders each band, the DLL sends it as image rows) against
//      Ghostscript rendering the same PostScript to an 8-bit grey raster
//      file (pgmraw, 600 dpi), start-up apart: at least 1.0.
// Each ratio is the median of bench::Repetitions() runs, printed with its
// spread (ratio_check.h); a missed bound makes the program exit non-zero.
// Without gs on the path (a) and (c) say so and their ratios are skipped.
// In a short pass (ZELT_BENCH_SHORT) each document has one page.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "tools/zelt-host/print/show_device.h"

extern char** environ;

namespace {

int Pages() { return bench::ShortPass() ? 1 : 20; }
int BandedPages() { return bench::ShortPass() ? 1 : 4; }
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

// The same pages as one PostScript program: page pixels at 600 dpi become
// points by 72/600 with y turned up.
std::string PostScript(const std::vector<PageSpec>& pages) {
  std::string ps = "%!PS-Adobe-3.0\n<< /PageSize [595.3 841.9] >> setpagedevice\n";
  ps += "/px { 0.12 mul } def /Sans /DejaVuSans findfont def /Serif /DejaVuSerif findfont def\n";
  char buf[256];
  for (const PageSpec& spec : pages) {
    ps += "0.12 -0.12 scale 0 -7016 translate\n";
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

// A host root with the sample printer, the built graphics DLL and the
// stand-in filter writing into memory.
struct RenderHost {
  std::string root;
  HANDLE printer = nullptr;
  std::vector<uint8_t> devmode, bandingDevmode;
  std::unique_ptr<GdiDriver> driver;
  size_t (*memorySink)(const uint8_t**) = nullptr;
  bool ok = false;

  RenderHost() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-render-bench-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
    if (!HostInitRoot(root) || !HostInstallSamplePrinter()) return;
    std::string model;
    HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", model);
    std::error_code ec;
    std::filesystem::copy_file(ZELT_SOURCE_DIR "/testdata/models/sample.zmd", model,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec || !HostInstallGraphicsDriver(ZELT_BUILD_DIR)) return;
    HostSetFact("zeltflt.sink", "memory");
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
    ok = memorySink != nullptr;
  }
  ~RenderHost() {
    driver.reset();
    if (printer != nullptr) ClosePrinter(printer);
    std::error_code ec;
    if (std::getenv("ZELT_BENCH_KEEP_ROOT") == nullptr) std::filesystem::remove_all(root, ec);
  }

  // Prints the pages as one document, in vector or banding mode; the job's
  // size, or 0 on a failure.
  size_t Print(const std::vector<std::vector<GdiPageCall>>& pages, bool banding = false) {
    std::vector<uint8_t>& mode = banding ? bandingDevmode : devmode;
    std::unique_ptr<GdiDevice> device =
        GdiDevice::Enable(*driver, printer, reinterpret_cast<DEVMODEW*>(mode.data()), kHostSamplePrinterName);
    if (device == nullptr || device->EnableSurface() == nullptr || device->Banding() != banding) return 0;
    if (!device->StartDoc(u"render benchmark")) return 0;
    for (const auto& calls : pages)
      if (!device->StartPage() || !device->EndPage(calls)) return 0;
    if (!device->EndDoc(0)) return 0;
    return memorySink(nullptr);
  }
};

RenderHost& Host() {
  static RenderHost host;
  return host;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs gs on a file with a device and an output file; seconds, or a negative
// number when it fails.
double RunGs(const std::string& fontPath, const std::string& device, const std::string& output,
             const std::string& input) {
  std::vector<std::string> args = {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=" + device, "-r600",
                                   "-sFONTPATH=" + fontPath, "-sOutputFile=" + output, input};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "gs", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Seconds(start);
}

bool HaveGs() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (std::filesystem::exists(std::string(dir) + "/gs")) return true;
  return false;
}

// The DLL against gs on the same pages, each repetition one DLL print and
// one gs run of an empty job and of the pages (start-up apart): the DLL's
// pages per second over gs's.
void AgainstGhostscript(benchmark::State& state, const char* name, bool banding, const char* gsDevice,
                        const std::string& gsOutput, int pageCount, double floor, double everyRunFloor) {
  RenderHost& host = Host();
  if (!host.ok) return bench::Fail(state, "the graphics DLL or the filter could not be installed");
  std::vector<PageSpec> specs;
  for (int p = 1; p <= pageCount; ++p) specs.push_back(MixedPage(p));
  std::vector<std::vector<GdiPageCall>> pages;
  for (const PageSpec& s : specs) pages.push_back(EngineCalls(s));
  const bool gs = HaveGs();
  const std::string fonts = host.root + "/drive_c/Windows/Fonts";
  const std::string doc = host.root + "/pages.ps", empty = host.root + "/empty.ps";
  std::ofstream(doc, std::ios::binary) << PostScript(specs);
  std::ofstream(empty, std::ios::binary) << "%!PS\n";
  const std::string output = gsOutput.empty() ? std::string("/dev/null") : host.root + "/" + gsOutput;
  for (auto _ : state) {
    std::vector<double> dllRates, gsRates, startups;
    size_t bytes = 0;
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double dll = bench::BestTime([&] { bytes = host.Print(pages, banding); }, 1);
      if (bytes == 0) return -1;
      dllRates.push_back(pageCount / dll);
      if (!gs) return 0;
      const double startup = RunGs(fonts, gsDevice, output, empty), total = RunGs(fonts, gsDevice, output, doc);
      if (startup < 0 || total < 0) return -1;
      const double gsPages = std::max(total - startup, 1e-6);
      startups.push_back(startup);
      gsRates.push_back(pageCount / gsPages);
      return gsPages / dll;
    });
    if (ratio.runs == 0) return bench::Fail(state, "the document did not print, or gs failed");
    const bench::Spread dllSpread = bench::SpreadOf(dllRates);
    state.counters["dll_pages_per_s"] = dllSpread.median;
    state.counters["dll_job_bytes"] = static_cast<double>(bytes);
    std::printf("%s: DLL %.2f pages/s (low %.2f, high %.2f), %zu job bytes\n", name, dllSpread.median,
                dllSpread.low, dllSpread.high, bytes);
    if (!gs) {
      std::printf("%s: gs not found (Debian package ghostscript); the ratio is skipped\n", name);
      continue;
    }
    const bench::Spread gsSpread = bench::SpreadOf(gsRates), startup = bench::SpreadOf(startups);
    state.counters["gs_startup_s"] = startup.median;
    state.counters["gs_pages_per_s"] = gsSpread.median;
    std::printf("%s: gs %s %.2f pages/s (low %.2f, high %.2f), start-up %.3f s apart\n", name, gsDevice,
                gsSpread.median, gsSpread.low, gsSpread.high, startup.median);
    if (bench::CheckRatio(state, name, ratio, bench::Bound::AtLeast, floor) && everyRunFloor > 0)
      bench::CheckLowest(state, name, ratio, everyRunFloor);
  }
}

void BM_MixedPagesAgainstGhostscript(benchmark::State& state) {
  AgainstGhostscript(state, "mixed pages", false, "pxlcolor", "", Pages(), 1.5, 1.0);
}
BENCHMARK(BM_MixedPagesAgainstGhostscript)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BandedPagesAgainstGhostscript(benchmark::State& state) {
  AgainstGhostscript(state, "banded pages", true, "pgmraw", "gs-pages.pgm", BandedPages(), 1.0, 0);
}
BENCHMARK(BM_BandedPagesAgainstGhostscript)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every source byte of the pages read once, eight at a time.
uint64_t SumOfSources(const std::vector<PageSpec>& specs) {
  uint64_t sum = 0;
  for (const PageSpec& spec : specs)
    for (const Image& image : spec.images) {
      const uint8_t* at = image.bgr.data();
      const size_t words = image.bgr.size() / 8;
      for (size_t i = 0; i < words; ++i) {
        uint64_t w;
        std::memcpy(&w, at + i * 8, 8);
        sum += w;
      }
    }
  return sum;
}

void BM_ImagePagesAgainstMemcpy(benchmark::State& state) {
  RenderHost& host = Host();
  if (!host.ok) return bench::Fail(state, "the graphics DLL or the filter could not be installed");
  // The pages' source rows are kept for the reference below: as many bytes
  // as the engine hands over, which whatever converts them must read.
  std::vector<PageSpec> specs;
  std::vector<std::vector<GdiPageCall>> pages;
  for (int p = 1; p <= (bench::ShortPass() ? 1 : 4); ++p) {
    specs.push_back(ImagePage(p));
    pages.push_back(EngineCalls(specs.back()));
  }
  for (auto _ : state) {
    size_t bytes = 0;
    std::vector<double> dllRates, copyRates, readRatios;
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double dll = bench::BestTime([&] { bytes = host.Print(pages); }, 1);
      if (bytes == 0) return -1;
      std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
      const double copy = bench::BestTime(
          [&] {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
          },
          3);
      const double read = bench::BestTime([&] { benchmark::DoNotOptimize(SumOfSources(specs)); }, 1);
      dllRates.push_back(bytes / dll);
      copyRates.push_back(bytes / copy);
      readRatios.push_back(copy / read);
      return copy / dll;
    });
    if (ratio.runs == 0) return bench::Fail(state, "the document did not print");
    const bench::Spread dllSpread = bench::SpreadOf(dllRates), copySpread = bench::SpreadOf(copyRates);
    const bench::Spread readSpread = bench::SpreadOf(readRatios);
    state.counters["dll_bytes_per_s"] = dllSpread.median;
    state.counters["memcpy_bytes_per_s"] = copySpread.median;
    state.counters["source_read_ratio"] = readSpread.median;
    std::printf("image pages: %zu job bytes, DLL %.1f MB/s (low %.1f, high %.1f), memcpy %.1f MB/s\n", bytes,
                dllSpread.median / 1e6, dllSpread.low / 1e6, dllSpread.high / 1e6, copySpread.median / 1e6);
    // Not judged: the time of only reading the source rows, as the same
    // ratio. No converter of these pages can do better than this.
    std::printf("image pages: reading the source rows alone, ratio %.3f (low %.3f, high %.3f)\n",
                readSpread.median, readSpread.low, readSpread.high);
    bench::CheckRatio(state, "image pages", ratio, bench::Bound::AtLeast, 0.25);
  }
}
BENCHMARK(BM_ImagePagesAgainstMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
