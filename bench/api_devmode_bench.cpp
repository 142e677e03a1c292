// The devmode export of the settings API against its baseline, measured in
// the same run: ZELTDrvGetDevmode(h, 4, NULL) re-validates the session's
// settings with the printer opened for the call; it may cost at most twice
// one DevmodeMergeIncoming of the session's own devmode plus one
// OpenPrinterW/ClosePrinter pair. The benchmark reports `ratio` (twice the
// baseline over the export) and fails below 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/src/api_fixups.h"
#include "api/src/drv_devmode.h"
#include "api/src/drv_session.h"
#include "bench/api_host.h"
#include "bench/best_time.h"
#include "bench/ratio_check.h"
#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"

namespace {

using bench::ApiHost;
using bench::BestTime;

void BM_GetDevmodeRevalidateAgainstMergeAndOpen(benchmark::State& state) {
  ApiHost host;
  SettingsInstance* session = ApiSessionFromHandle(host.handle);
  if (session == nullptr) {
    state.SkipWithError("no session on the sample printer");
    return;
  }
  const std::vector<uint8_t> own(InstGetSettingsBuffer(session), InstGetSettingsBuffer(session) + DevmodeTotalSize());
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double exported = BestTime([&] { benchmark::DoNotOptimize(ZELTDrvGetDevmode(host.handle, 4, nullptr)); }, 20);
      const double baseline = BestTime([&] {
        HANDLE printer = nullptr;
        OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr);
        benchmark::DoNotOptimize(DevmodeMergeIncoming(session, own.data(), own.size(), kMergeOwnDevmode));
        ClosePrinter(printer);
      }, 20);
      return 2 * baseline / exported;
    });
    bench::CheckRatio(state, "devmode export", ratio, bench::Bound::AtLeast, 1.0);
  }
}
BENCHMARK(BM_GetDevmodeRevalidateAgainstMergeAndOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
