// The capability entry of the settings API against its baseline, measured
// in the same run: ZELTDrvGetCaps(h, 17, NULL) takes the settings mutex,
// opens the printer for the call and asks one getter; it may cost at most
// twice one OpenPrinterW/ClosePrinter pair plus one LockAcquireShared/
// LockReleaseShared pair. The benchmark reports `ratio` (twice the baseline
// over the export) and fails below 1.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "api/src/drv_caps.h"
#include "bench/api_host.h"
#include "bench/best_time.h"
#include "bench/ratio_check.h"
#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/storage/shared_lock.h"

namespace {

using bench::ApiHost;
using bench::BestTime;

constexpr int32_t kCapsMaxCopies = 17;

void BM_GetCapsAgainstOpenAndLock(benchmark::State& state) {
  ApiHost host;
  if (host.handle == 0 || ZELTDrvGetCaps(host.handle, kCapsMaxCopies, nullptr) <= 0) {
    state.SkipWithError("no session or no copy limit on the sample printer");
    return;
  }
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double exported =
          BestTime([&] { benchmark::DoNotOptimize(ZELTDrvGetCaps(host.handle, kCapsMaxCopies, nullptr)); }, 50);
      const double baseline = BestTime([&] {
        HANDLE printer = nullptr;
        OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr);
        ClosePrinter(printer);
        benchmark::DoNotOptimize(LockAcquireShared(nullptr));
        LockReleaseShared(nullptr);
      }, 50);
      return 2 * baseline / exported;
    });
    bench::CheckRatio(state, "capability entry", ratio, bench::Bound::AtLeast, 1.0);
  }
}
BENCHMARK(BM_GetCapsAgainstOpenAndLock)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
