// The all-capabilities record against its baseline, measured in the same
// run: building and freeing the record (ZELTDrvGetCaps 0x80000001 and
// 0x80000002) at level 16 may cost at most 1.1 times asking each of its
// gathered capabilities one by one through ZELTDrvGetCaps (a count call and
// a fill call per list, points and pairs into their buffer). The job
// fixture model builds the record (the sample model does not). The
// benchmark reports `ratio` (1.1 times the baseline over the record) and
// fails below 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/src/api_levels.h"
#include "api/src/caps_all.h"
#include "api/src/drv_caps.h"
#include "bench/api_host.h"
#include "bench/best_time.h"
#include "bench/ratio_check.h"

namespace {

using bench::ApiHost;
using bench::BestTime;

constexpr int32_t kLevel = 16;
constexpr int32_t kGetAll = static_cast<int32_t>(kCapsIdGetAll);
constexpr int32_t kFreeAll = static_cast<int32_t>(kCapsIdFreeAll);

int32_t BuildAndFree(uint32_t handle) {
  const int32_t value = ZELTDrvGetCaps(handle, kGetAll, nullptr);
  ZELTDrvGetCaps(handle, kFreeAll, reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(value))));
  return value;
}

// The fields the record gathers at this level, as the caller would ask them.
std::vector<AllCapsField> GatheredFields(uint32_t handle) {
  const int32_t bytes = ZELTDrvGetCaps(handle, 0, nullptr);
  std::vector<uint8_t> bitmap(static_cast<size_t>(bytes > 0 ? bytes : 0));
  ZELTDrvGetCaps(handle, 0, bitmap.data());
  size_t count = 0;
  const AllCapsField* fields = AllCapsFields(&count);
  std::vector<AllCapsField> out;
  for (size_t i = 0; i < count; ++i) {
    const AllCapsField& f = fields[i];
    const size_t index = (f.statusId - 1u) >> 3;
    if (index >= bitmap.size() || !ApiBitmapTest(bitmap.data(), f.statusId) || kLevel < f.minLevel) continue;
    if (f.needsId != 0 && ZELTDrvGetCaps(handle, f.needsId, nullptr) == 0) continue;
    out.push_back(f);
  }
  return out;
}

void AskOneByOne(uint32_t handle, const std::vector<AllCapsField>& fields) {
  for (const AllCapsField& f : fields) {
    switch (f.kind) {
      case AllCapsKind::kAnswer:
        benchmark::DoNotOptimize(ZELTDrvGetCaps(handle, f.capsId, nullptr));
        break;
      case AllCapsKind::kPoint:
      case AllCapsKind::kPair: {
        uint8_t two[8] = {};
        benchmark::DoNotOptimize(ZELTDrvGetCaps(handle, f.capsId, two));
        break;
      }
      case AllCapsKind::kList: {
        const int32_t n = ZELTDrvGetCaps(handle, f.capsId, nullptr);
        if (n <= 0) break;
        void* block = std::calloc(static_cast<size_t>(n), f.elementBytes);
        benchmark::DoNotOptimize(ZELTDrvGetCaps(handle, f.capsId, block));
        std::free(block);
        break;
      }
    }
  }
}

void BM_AllCapsAgainstOneByOne(benchmark::State& state) {
  ApiHost host("caps_job.zmd", kLevel);
  if (host.handle == 0 || BuildAndFree(host.handle) == 0) {
    state.SkipWithError("no session or no record on the job fixture model");
    return;
  }
  const std::vector<AllCapsField> fields = GatheredFields(host.handle);
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double record = BestTime([&] { benchmark::DoNotOptimize(BuildAndFree(host.handle)); }, 5);
      const double baseline = BestTime([&] { AskOneByOne(host.handle, fields); }, 5);
      return 1.1 * baseline / record;
    });
    state.counters["fields"] = static_cast<double>(fields.size());
    bench::CheckRatio(state, "all-capabilities record", ratio, bench::Bound::AtLeast, 1.0);
  }
}
BENCHMARK(BM_AllCapsAgainstOneByOne)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
