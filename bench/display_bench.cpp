// The display graphics against their baselines, measured in the same run:
// a SRCCOPY block transfer of 1024 x 768 32-bit pixels against memcpy of the
// same bytes (at least 0.3), a brush-and-destination operation (0xA000C9)
// against the same memcpy (at least 0.1), and a PNG of 640 x 480 pixels
// against zlib's compress2 at the same level over the same raw rows (at
// least 0.5). Each ratio benchmark reports `ratio` and fails below its floor.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/best_time.h"
#include "bench/ratio_check.h"
#include "platform/display.h"

namespace {

using bench::BestTime;

struct Surfaces {
  HDC dst = nullptr, src = nullptr;
  HBITMAP dstBmp = nullptr, srcBmp = nullptr;
  Surfaces(int w, int h) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dst = CreateCompatibleDC(screen);
    src = CreateCompatibleDC(screen);
    dstBmp = CreateCompatibleBitmap(screen, w, h);
    srcBmp = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    SelectObject(dst, dstBmp);
    SelectObject(src, srcBmp);
    for (int y = 0; y < h; y += 37)
      for (int x = 0; x < w; x += 41) SetPixel(src, x, y, RGB(x & 0xFF, y & 0xFF, 7));
    SelectObject(dst, CreateSolidBrush(RGB(200, 100, 50)));
  }
};

void BM_BitBltSrcCopyAgainstMemcpy(benchmark::State& state) {
  const int w = 1024, h = 768;
  Surfaces s(w, h);
  std::vector<uint32_t> a(static_cast<size_t>(w) * h, 1), b(a.size());
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double blit = BestTime([&] { BitBlt(s.dst, 0, 0, w, h, s.src, 0, 0, SRCCOPY); }, 20);
      const double copy = BestTime([&] {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
      }, 20);
      return copy / blit;
    });
    bench::CheckRatio(state, "SRCCOPY block transfer", ratio, bench::Bound::AtLeast, 0.3);
  }
}
BENCHMARK(BM_BitBltSrcCopyAgainstMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BitBltBrushAndDestAgainstMemcpy(benchmark::State& state) {
  const int w = 1024, h = 768;
  Surfaces s(w, h);
  std::vector<uint32_t> a(static_cast<size_t>(w) * h, 1), b(a.size());
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double blit = BestTime([&] { BitBlt(s.dst, 0, 0, w, h, nullptr, 0, 0, 0xA000C9); }, 20);
      const double copy = BestTime([&] {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
      }, 20);
      return copy / blit;
    });
    bench::CheckRatio(state, "brush-and-destination transfer", ratio, bench::Bound::AtLeast, 0.1);
  }
}
BENCHMARK(BM_BitBltBrushAndDestAgainstMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WritePngAgainstCompress2(benchmark::State& state) {
  const int w = 640, h = 480;
  Surfaces s(w, h);
  // A page-like picture: bands, a frame and some text.
  HBRUSH face = CreateSolidBrush(RGB(240, 240, 240));
  RECT all{0, 0, w, h};
  FillRect(s.dst, &all, face);
  DeleteObject(face);
  for (int i = 0; i < 20; ++i) TextOutW(s.dst, 10, 10 + 22 * i, u"The quick brown fox jumps over the lazy dog", 43);
  Rectangle(s.dst, 5, 5, w - 5, h - 5);
  const std::string path = (std::filesystem::temp_directory_path() /
                           ("zelt-display-bench-" + std::to_string(::getpid()) + ".png")).string();
  // The same raw rows the writer compresses: a filter byte and RGB per pixel.
  std::vector<uint32_t> px;
  HostBitmapPixels(s.dstBmp, nullptr, nullptr, &px);
  std::vector<Bytef> raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = px[static_cast<size_t>(y * w + x)];
      raw.push_back(static_cast<Bytef>(p >> 16));
      raw.push_back(static_cast<Bytef>(p >> 8));
      raw.push_back(static_cast<Bytef>(p));
    }
  }
  std::vector<Bytef> packed(compressBound(static_cast<uLong>(raw.size())));
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double png = BestTime([&] { HostWritePng(s.dstBmp, path); }, 5);
      const double zlib = BestTime([&] {
        uLongf n = static_cast<uLongf>(packed.size());
        compress2(packed.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6);
        benchmark::DoNotOptimize(n);
      }, 5);
      return zlib / png;
    });
    bench::CheckRatio(state, "PNG writer", ratio, bench::Bound::AtLeast, 0.5);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_WritePngAgainstCompress2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
