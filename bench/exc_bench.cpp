// The value lists of the exclusive sessions try each candidate value with a
// whole resolution of the rules: ExcGetCommandValue(h, "NUP", 1, ...) may
// cost at most 1.5 times (values tried) x one ExcUpdateCommand of the same
// base, both measured in the same run on the sample printer. The ratio
// benchmark reports `ratio` (allowed over measured, at least 1 to pass).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/src/exc_session.h"
#include "bench/best_time.h"
#include "bench/ratio_check.h"
#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/model/command_table.h"
#include "settings/settings_flavour.h"
#include "settings/storage/shared_lock.h"

namespace {

struct SessionHost {
  std::string root;
  ExcHandle* handle = nullptr;
  std::string base;

  SessionHost() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-bench-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
    HostInitRoot(root);
    HostInstallSamplePrinter();
    std::string host;
    HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", host);
    std::filesystem::copy_file(ZELT_SOURCE_DIR "/testdata/models/sample.zmd", host,
                               std::filesystem::copy_options::overwrite_existing);
    SettingsSetFlavour(SettingsFlavour::Api);
    LockInitialize();
    std::ifstream in(ZELT_SOURCE_DIR "/testdata/pjl/valid.pjl", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    base = text.str();
    handle = ExcGetExclusive(HostToUtf8(kHostSamplePrinterName).c_str());
    int32_t change = 0;
    if (handle == nullptr || ExcSetCommandBase(handle, base.c_str(), &change) < 0) {
      std::fprintf(stderr, "no session on the sample printer\n");
      std::exit(1);
    }
  }
  ~SessionHost() {
    ExcFreeExclusive(handle);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

SessionHost& Host() {
  static SessionHost host;
  return host;
}

// One update that changes a value and runs the rules: N-up alternates.
void UpdateOnce() {
  static bool flip = false;
  flip = !flip;
  int32_t change = 0;
  ExcUpdateCommand(Host().handle, flip ? "@PJL SET NUP = 4IN1P1\r\n" : "@PJL SET NUP = 4IN1P2\r\n", &change);
}

std::vector<char> g_list(4096);
void EnabledNupValues() {
  int32_t needed = 0;
  ExcGetCommandValue(Host().handle, "NUP", 1, static_cast<int32_t>(g_list.size()), g_list.data(), &needed);
}

// The candidates ExcGetCommandValue tries for NUP.
int TriedValues() {
  const CommandRow* row = ExcFindCommandByName("NUP", 1);
  int n = 0;
  for (int32_t i = 0; row != nullptr && row->options != nullptr && i < row->options->count; ++i) {
    const OptionRow& o = row->options->rows[i];
    if ((o.flags & kOptionAlias) == 0 || o.condition.count != 0) ++n;
  }
  return n;
}

void BM_ExcUpdateCommand(benchmark::State& state) {
  for (auto _ : state) UpdateOnce();
}
BENCHMARK(BM_ExcUpdateCommand);

void BM_ExcGetCommandValueEnabled(benchmark::State& state) {
  for (auto _ : state) EnabledNupValues();
}
BENCHMARK(BM_ExcGetCommandValueEnabled);

void BM_EnabledValuesRatio(benchmark::State& state) {
  const int tried = TriedValues();
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double update = bench::BestTime(UpdateOnce, 20);
      const double list = bench::BestTime(EnabledNupValues, 2);
      return list > 0 ? 1.5 * tried * update / list : 0;
    });
    state.counters["tried"] = tried;
    bench::CheckRatio(state, "enabled value list (allowed / measured)", ratio, bench::Bound::AtLeast, 1.0);
  }
}
BENCHMARK(BM_EnabledValuesRatio)->Iterations(1);

}  // namespace
