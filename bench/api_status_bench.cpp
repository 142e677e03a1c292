// The status set of the settings API against its baseline, measured in the
// same run: ZELTDrvSetStatus of status 22 (the output direction, turned on
// and off by turns) reloads the stored items, snapshots, writes, collects
// the changes and verifies; it may cost at most 1.5 times one
// PrnLoadSettings(printer, 1, instance), one DevmodeMergeIncoming of the
// session's own devmode and one WritePrivateProfileStringW together. The
// benchmark reports `ratio` (1.5 times the baseline over the set) and fails
// below 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/src/api_fixups.h"
#include "api/src/drv_session.h"
#include "api/src/status_engine.h"
#include "bench/api_host.h"
#include "bench/best_time.h"
#include "bench/ratio_check.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/setting_lists.h"

namespace {

using bench::ApiHost;
using bench::BestTime;

void BM_SetStatusAgainstLoadMergeAndWrite(benchmark::State& state) {
  ApiHost host("status_plain.zmd", 16);
  SettingsInstance* session = ApiSessionFromHandle(host.handle);
  if (session == nullptr) {
    state.SkipWithError("no session on the sample printer");
    return;
  }
  const std::u16string ini = PathGetSettingsIni(session);
  const std::u16string section = IniGetPrinterSectionCached(session);
  uint32_t value = 0;
  uint8_t record[32] = {};
  const uint32_t version = 1;
  std::memcpy(record, &version, 4);
  if (ZELTDrvSetStatus(host.handle, 22, record, nullptr, 0) != 0) {
    state.SkipWithError("status 22 cannot be set on the fixture model");
    return;
  }
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double exported = BestTime([&] {
        value ^= 1;
        std::memcpy(record + 4, &value, 4);
        benchmark::DoNotOptimize(ZELTDrvSetStatus(host.handle, 22, record, nullptr, 0));
      }, 20);
      const std::vector<uint8_t> own(InstGetSettingsBuffer(session), InstGetSettingsBuffer(session) + DevmodeTotalSize());
      HANDLE printer = nullptr;
      OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr);
      const double baseline = BestTime([&] {
        benchmark::DoNotOptimize(PrnLoadSettings(printer, 1, session));
        benchmark::DoNotOptimize(DevmodeMergeIncoming(session, own.data(), own.size(), kMergeOwnDevmode));
        benchmark::DoNotOptimize(WritePrivateProfileStringW(section.c_str(), u"PrnMethod", u"0", ini.c_str()));
      }, 20);
      ClosePrinter(printer);
      return 1.5 * baseline / exported;
    });
    bench::CheckRatio(state, "status set", ratio, bench::Bound::AtLeast, 1.0);
  }
}
BENCHMARK(BM_SetStatusAgainstLoadMergeAndWrite)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
