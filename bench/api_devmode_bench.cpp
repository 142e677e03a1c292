// The devmode export of the settings API against its baseline, measured in
// the same run: ZELTDrvGetDevmode(h, 4, NULL) re-validates the session's
// settings with the printer opened for the call; it may cost at most twice
// one DevmodeMergeIncoming of the session's own devmode plus one
// OpenPrinterW/ClosePrinter pair. The benchmark reports `ratio` (twice the
// baseline over the export) and fails below 1.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "api/src/api_fixups.h"
#include "api/src/api_levels.h"
#include "api/src/drv_devmode.h"
#include "api/src/drv_session.h"
#include "bench/best_time.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/settings_flavour.h"
#include "settings/storage/model_cache.h"
#include "settings/storage/shared_lock.h"

namespace {

using bench::BestTime;

// A host root with the sample printer, its model, the stand-in
// printer-interface DLL and the resource modules, and one session on it.
struct ApiHost {
  std::string root;
  uint32_t handle = 0;
  ApiHost() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-api-bench-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
    HostInitRoot(root);
    HostInstallSamplePrinter();
    std::string host;
    HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", host);
    std::filesystem::copy_file(ZELT_SOURCE_DIR "/testdata/models/sample.zmd", host,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string modules = ZELT_BUILD_DIR "/modules/";
    HostInstallModule(modules + "testui.so", HostDriverFolder(), u"ZELTUI.DLL");
    for (const char* code : {"US", "GM", "JP"}) {
      const std::string module = std::string("ZELTRS") + code;
      HostInstallModule(modules + module + ".so", HostDriverFolder(), HostToUtf16(module) + u".DLL");
    }
    SettingsSetFlavour(SettingsFlavour::Api);
    ModelCacheFreeAll();
    LockInitialize();
    ApiResetProcessState();
    handle = ZELTDrvEnable("Zelt Sample Printer");
  }
  ~ApiHost() {
    ZELTDrvDisable(handle);
    LockTerminate();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

void BM_GetDevmodeRevalidateAgainstMergeAndOpen(benchmark::State& state) {
  ApiHost host;
  SettingsInstance* session = ApiSessionFromHandle(host.handle);
  if (session == nullptr) {
    state.SkipWithError("no session on the sample printer");
    return;
  }
  const std::vector<uint8_t> own(InstGetSettingsBuffer(session), InstGetSettingsBuffer(session) + DevmodeTotalSize());
  for (auto _ : state) {
    const double exported = BestTime([&] { benchmark::DoNotOptimize(ZELTDrvGetDevmode(host.handle, 4, nullptr)); }, 20);
    const double baseline = BestTime([&] {
      HANDLE printer = nullptr;
      OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr);
      benchmark::DoNotOptimize(DevmodeMergeIncoming(session, own.data(), own.size(), kMergeOwnDevmode));
      ClosePrinter(printer);
    }, 20);
    const double ratio = 2 * baseline / exported;
    state.counters["ratio"] = ratio;
    state.counters["floor"] = 1.0;
    if (ratio < 1.0) {
      std::fprintf(stderr, "ratio %.3f below 1\n", ratio);
      state.SkipWithError("below the required ratio");
    }
  }
}
BENCHMARK(BM_GetDevmodeRevalidateAgainstMergeAndOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
