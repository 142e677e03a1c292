// Device-capability bursts: an application asks DC_PAPERS (and its
// neighbours) many times in a row, and each answer after the first is served
// by the settings instance parked in the first cache half. The parked
// answer must cost at most 0.1 of the same question with the cache purged
// before each call (a new instance compiled and copied every time):
// BM_PapersParkedAgainstPurged reports `ratio` (parked / purged) and fails
// above 0.1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/best_time.h"
#include "bench/ratio_check.h"
#include "platform/host.h"
#include "platform/spooler.h"
#include "platform/winddiui.h"
#include "settings/instance/instance_cache.h"
#include "settings/settings_flavour.h"
#include "settings/storage/shared_lock.h"
#include "ui/engine/device_capabilities.h"
#include "ui/services/library_hooks.h"

namespace {

struct CapsHost {
  std::string root;
  HANDLE printer = nullptr;

  CapsHost() {
    SettingsSetFlavour(SettingsFlavour::Interface);
    LockInitialize();
    UiInstallLibraryHooks();
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-capsbench-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
    HostInitRoot(root);
    HostInstallSamplePrinter();
    std::string data;
    HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", data);
    std::filesystem::copy_file(ZELT_SOURCE_DIR "/testdata/models/sample.zmd", data,
                               std::filesystem::copy_options::overwrite_existing);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, &defaults);
  }
  ~CapsHost() {
    InstCachePurge(1);
    if (printer) ClosePrinter(printer);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  DWORD Papers() { return DeviceCapabilitiesImpl(printer, nullptr, DC_PAPERS, nullptr, nullptr); }
};

CapsHost& Host() {
  static CapsHost host;
  return host;
}

void BM_PapersParked(benchmark::State& state) {
  CapsHost& h = Host();
  if (h.Papers() == 0xFFFFFFFF) return state.SkipWithError("no answer");
  for (auto _ : state) benchmark::DoNotOptimize(h.Papers());
}
BENCHMARK(BM_PapersParked);

void BM_PapersPurged(benchmark::State& state) {
  CapsHost& h = Host();
  for (auto _ : state) {
    InstCachePurge(1);
    benchmark::DoNotOptimize(h.Papers());
  }
}
BENCHMARK(BM_PapersPurged)->Unit(benchmark::kMillisecond);

void BM_PapersParkedAgainstPurged(benchmark::State& state) {
  CapsHost& h = Host();
  if (h.Papers() == 0xFFFFFFFF) return state.SkipWithError("no answer");
  constexpr double kCeiling = 0.1;
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double parked = bench::BestTime([&] { h.Papers(); }, 20);
      const double purged = bench::BestTime(
          [&] {
            InstCachePurge(1);
            h.Papers();
          },
          5);
      return parked / purged;
    });
    bench::CheckRatio(state, "parked / purged papers", ratio, bench::Bound::AtMost, kCeiling);
  }
}
BENCHMARK(BM_PapersParkedAgainstPurged)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
