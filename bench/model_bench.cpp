// The model image is compiled at most once per process: later instances
// find it in the image list, other processes read the cache file and fix it
// up in one pass. This compares the three ways to an image of the sample
// model and of a generated large model, the item reads and writes every
// setting goes through, one evaluation of a typical rule condition and the
// two ways an instance is created. Each figure that matters is printed at the
// end as a ratio against a baseline measured in the same run (see
// RatioReporter): the median of five repetitions (--benchmark_repetitions=N
// for another count) with its spread; a missed goal makes the program exit
// non-zero. A repeated
// load of an unchanged cache file takes what the process read before; the
// ...First benchmarks show the first load of a process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_check.h"
#include "large_model.h"

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/instance/instance_create.h"
#include "settings/model/condition_eval.h"
#include "settings/model/condition_program.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_names.h"
#include "settings/model/item_table.h"
#include "settings/storage/model_cache.h"
#include "settings/model/model_image.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"

namespace {

// A host root with the sample printer whose data file is the sample model.
struct SampleHost {
  std::string root;
  std::u16string dataPath;
  HANDLE printer = nullptr;
  SettingsInstance* inst = nullptr;

  SampleHost() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-bench-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
    HostInitRoot(root);
    HostInstallSamplePrinter();
    dataPath = HostDriverFolder() + u"ZELTC770.ZDF";
    std::string host;
    HostMapPath(dataPath, host);
    std::filesystem::copy_file(ZELT_SOURCE_DIR "/testdata/models/sample.zmd", host,
                               std::filesystem::copy_options::overwrite_existing);
    OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr);
    inst = InstCreateEx(printer, printer, nullptr, 4, kInstKindInterface, 0, nullptr, nullptr);
  }
  ~SampleHost() {
    if (inst) InstDestroy(inst, 5);
    if (printer) ClosePrinter(printer);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

SampleHost& Host() {
  static SampleHost host;
  return host;
}

// The bytes of a data file's cache file, after a compile that writes it.
std::vector<uint8_t> CacheBytes(const std::u16string& dataPath) {
  MemFree(ModelCompileImage(Host().inst, dataPath.c_str(), 1));
  WCHAR cachePath[kModelCachePathChars];
  std::string host;
  if (!ModelCachePath(cachePath, dataPath.c_str()) || !HostMapPath(cachePath, host)) return {};
  std::ifstream in(host, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The generated model of a scale, written once into the driver folder.
const std::u16string& LargeModelPath(int scale) {
  static std::map<int, std::u16string> paths;
  auto it = paths.find(scale);
  if (it != paths.end()) return it->second;
  Host();
  std::u16string path = HostDriverFolder() + u"ZELTLRG" + HostToUtf16(std::to_string(scale)) + u".ZDF";
  std::string host;
  HostMapPath(path, host);
  std::ofstream(host, std::ios::binary | std::ios::trunc) << largemodel::Generate(scale);
  return paths.emplace(scale, path).first->second;
}

// A plain copy of the same bytes: the floor of any load. The destination is
// a block of the driver's allocator, as a loaded image is. The copy's speed
// depends on where the two blocks lie against each other (a string copy on
// some processors slows down many times over when the destination starts a
// little way past the source modulo the page), so the destination gets its
// own page-aligned offset, the same for every run, rather than wherever the
// heap happens to put it.
void MemcpyBaseline(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) {
    state.SkipWithError("no cache file");
    return;
  }
  // Room to place the destination at the source's own page offset.
  constexpr size_t kPage = 4096;
  auto* block = static_cast<uint8_t*>(MemAllocZeroed(bytes.size() + kPage));
  if (block == nullptr) {
    state.SkipWithError("no memory");
    return;
  }
  const uintptr_t from = reinterpret_cast<uintptr_t>(bytes.data()) % kPage;
  const uintptr_t at = reinterpret_cast<uintptr_t>(block) % kPage;
  uint8_t* to = block + (from + kPage - at) % kPage;
  for (auto _ : state) {
    std::memcpy(to, bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  MemFree(block);
}

void LoadAndFixUp(benchmark::State& state, const std::u16string& dataPath) {
  for (auto _ : state) {
    uint32_t size = 0;
    uint8_t* block = ModelLoadCache(dataPath.c_str(), &size);
    if (block == nullptr || !ModelFixupImage(block, size)) state.SkipWithError("cache not usable");
    MemFree(block);
  }
}

void Compile(benchmark::State& state, const std::u16string& dataPath) {
  for (auto _ : state) {
    ModelImage* image = ModelCompileImage(Host().inst, dataPath.c_str(), 0);
    if (image == nullptr) state.SkipWithError("compile failed");
    MemFree(image);
  }
}

void BM_CompileSampleModel(benchmark::State& state) { Compile(state, Host().dataPath); }
BENCHMARK(BM_CompileSampleModel);

void BM_LoadCacheFile(benchmark::State& state) {
  SampleHost& h = Host();
  MemFree(ModelCompileImage(h.inst, h.dataPath.c_str(), 1));  // writes the cache
  LoadAndFixUp(state, h.dataPath);
}
BENCHMARK(BM_LoadCacheFile);

void BM_MemcpyCacheFile(benchmark::State& state) { MemcpyBaseline(state, CacheBytes(Host().dataPath)); }
BENCHMARK(BM_MemcpyCacheFile);

// The first load in a process: nothing of the file or of the check is known
// yet (the process's memory of both is emptied before each load), so the
// file is opened and read and the image walked in full.
void LoadFirstTime(benchmark::State& state, const std::u16string& dataPath) {
  MemFree(ModelCompileImage(Host().inst, dataPath.c_str(), 1));
  for (auto _ : state) {
    ModelCacheFreeAll();
    uint32_t size = 0;
    uint8_t* block = ModelLoadCache(dataPath.c_str(), &size);
    if (block == nullptr || !ModelFixupImage(block, size)) state.SkipWithError("cache not usable");
    MemFree(block);
  }
}
void BM_LoadCacheFileFirst(benchmark::State& state) { LoadFirstTime(state, Host().dataPath); }
BENCHMARK(BM_LoadCacheFileFirst);

// The large model at 1x, 2x and 4x its size.
void BM_CompileLargeModel(benchmark::State& state) { Compile(state, LargeModelPath(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_CompileLargeModel)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_LoadLargeModelCache(benchmark::State& state) {
  const std::u16string& path = LargeModelPath(static_cast<int>(state.range(0)));
  MemFree(ModelCompileImage(Host().inst, path.c_str(), 1));
  LoadAndFixUp(state, path);
}
BENCHMARK(BM_LoadLargeModelCache)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_LoadLargeModelCacheFirst(benchmark::State& state) {
  LoadFirstTime(state, LargeModelPath(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LoadLargeModelCacheFirst)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_MemcpyLargeModelCache(benchmark::State& state) {
  MemcpyBaseline(state, CacheBytes(LargeModelPath(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_MemcpyLargeModelCache)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_FindInImageList(benchmark::State& state) {
  SampleHost& h = Host();
  if (ModelCacheFind(h.dataPath.c_str()) == nullptr)
    ModelCacheAdd(ModelCompileImage(h.inst, h.dataPath.c_str(), 0), h.dataPath.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(ModelCacheFind(h.dataPath.c_str()));
}
BENCHMARK(BM_FindInImageList);

// A hand-made instance with a settings buffer.
struct StoreInstance {
  ItemTableCopy copy;
  std::unique_ptr<InstanceState> state = std::make_unique<InstanceState>();
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kSettingsBufferSize);
  ModelRecord model = *ModelGetRecord();
  SettingsInstance inst;
  StoreInstance() {
    ItemTableMakeCopy(copy);
    ItemTableAttach(inst, copy);
    inst.state = state.get();
    inst.buffer = buffer.data();
    inst.model = &model;
    CondStackAlloc(&inst);
    ItemSetValue(&inst, Item::dmOrientation, 2);
    ItemSetValue(&inst, Item::dmDuplex, 2);
  }
};

StoreInstance& Store() {
  static StoreInstance s;
  return s;
}

// A numeric item (dmOrientation, 16 bits), a bit item
// (zdmLock000InfoBitDefault) and a text item (dmFormName, whose value is the
// address of its bytes).
void BM_ItemGetValue(benchmark::State& state) {
  StoreInstance& s = Store();
  const uint32_t id = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ItemGetValue(&s.inst, id));
}
BENCHMARK(BM_ItemGetValue)->Arg(Item::dmOrientation)->Arg(Item::zdmLock000InfoBitDefault)->Arg(Item::dmFormName);

void BM_ItemSetValue(benchmark::State& state) {
  StoreInstance& s = Store();
  const uint32_t id = static_cast<uint32_t>(state.range(0));
  static const char16_t kForm[] = u"A4";
  uint64_t value = 1;
  if (id == Item::dmFormName) value = reinterpret_cast<uintptr_t>(kForm);
  if (id == Item::dmOrientation) value = 2;
  for (auto _ : state) {
    ItemSetValue(&s.inst, id, value);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ItemSetValue)->Arg(Item::dmOrientation)->Arg(Item::zdmLock000InfoBitDefault)->Arg(Item::dmFormName);

// The floor of an item read: one load of the same width (bytes: 2 numeric,
// 1 bit, 8 the text item's address) from a plain array.
void BM_RawArrayLoad(benchmark::State& state) {
  static uint8_t array[64] = {1, 2, 3, 4, 5, 6, 7, 8};
  const int width = static_cast<int>(state.range(0));
  uint8_t* at = array;
  for (auto _ : state) {
    benchmark::DoNotOptimize(at);
    uint64_t v = 0;
    if (width == 1) {
      v = *at;
    } else if (width == 2) {
      uint16_t w;
      std::memcpy(&w, at, 2);
      v = w;
    } else {
      std::memcpy(&v, at, 8);
    }
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_RawArrayLoad)->Arg(2)->Arg(1)->Arg(8);

void BM_CondEvaluate(benchmark::State& state) {
  StoreInstance& s = Store();
  // dmOrientation == 2 && dmDuplex != 1
  const ConditionStep program[] = {{kStepItem, 7},         {kStepConstant, 2}, {kStepOperator, kOpEqual},
                                   {kStepItem, 16},        {kStepConstant, 1}, {kStepOperator, kOpNotEqual},
                                   {kStepOperator, kOpAnd}, {kStepOperator, 10}};
  for (auto _ : state) benchmark::DoNotOptimize(CondEvaluate(program, &s.inst));
}
BENCHMARK(BM_CondEvaluate);

}  // namespace

namespace {

// Instance creation: a parked instance taken back within 500 ms against a
// full creation (tables copied, image found in the list, default devmode
// built), and the merge of an application's devmode.
void BM_InstCreateCacheHit(benchmark::State& state) {
  SampleHost& h = Host();
  InstRelease(InstCreateEx(h.printer, h.printer, nullptr, 0, kInstKindDeviceCaps, 0, nullptr, nullptr));
  for (auto _ : state) {
    SettingsInstance* inst = InstCreateEx(h.printer, h.printer, nullptr, 0, kInstKindDeviceCaps, 0, nullptr, nullptr);
    if (inst == nullptr) state.SkipWithError("creation failed");
    InstDestroy(inst, 4);  // parked again
  }
}
BENCHMARK(BM_InstCreateCacheHit);

void BM_InstCreateFull(benchmark::State& state) {
  SampleHost& h = Host();
  for (auto _ : state) {
    SettingsInstance* inst = InstCreateEx(h.printer, h.printer, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    if (inst == nullptr) state.SkipWithError("creation failed");
    InstDestroy(inst, 5);
  }
}
BENCHMARK(BM_InstCreateFull);

// What a reuse must copy: the printer's PRINTER_INFO_2, which creation reads
// to find the printer's name (the parked instance itself is handed back
// unchanged).
void BM_MemcpyReuseBytes(benchmark::State& state) {
  DWORD needed = 0;
  GetPrinterW(Host().printer, 2, nullptr, 0, &needed);
  MemcpyBaseline(state, std::vector<uint8_t>(needed, 1));
}
BENCHMARK(BM_MemcpyReuseBytes);

void BM_DevmodeMergeIncoming(benchmark::State& state) {
  SampleHost& h = Host();
  SettingsInstance* inst = InstCreateEx(h.printer, h.printer, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
  if (inst == nullptr) {
    state.SkipWithError("creation failed");
    return;
  }
  std::vector<uint8_t> devmode(inst->buffer, inst->buffer + 1236);  // the driver's own devmode
  for (auto _ : state) benchmark::DoNotOptimize(DevmodeMergeIncoming(inst, devmode.data(), devmode.size(), 0x8));
  InstDestroy(inst, 5);
}
BENCHMARK(BM_DevmodeMergeIncoming);

}  // namespace

namespace {

// Collects the time of every benchmark (the median when repeated) and prints
// the ratios the settings library is held to, each against its baseline of
// the same run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      if (run.run_type != Run::RT_Aggregate) singles_[name].push_back(Seconds(run));
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ifstream loadavg("/proc/loadavg");
    std::string one, five, fifteen;
    loadavg >> one >> five >> fifteen;
    std::printf("\nRatios (CPU time; the median of the repetitions' ratios, with their spread; repetitions "
                "interleaved; load %s, %s, %s):\n",
                one.c_str(), five.c_str(), fifteen.c_str());
    Ratio("compile / cache load+fix-up, sample", "BM_CompileSampleModel", "BM_LoadCacheFile", ">= 50");
    Ratio("compile / cache load+fix-up, large 1x", "BM_CompileLargeModel/1", "BM_LoadLargeModelCache/1", ">= 50");
    Ratio("cache load+fix-up / memcpy, sample", "BM_LoadCacheFile", "BM_MemcpyCacheFile", "<= 4");
    Ratio("cache load+fix-up / memcpy, large 1x", "BM_LoadLargeModelCache/1", "BM_MemcpyLargeModelCache/1", "<= 4");
    Ratio("cache load+fix-up / memcpy, large 4x", "BM_LoadLargeModelCache/4", "BM_MemcpyLargeModelCache/4", "<= 4");
    Ratio("compile / first load in a process, sample", "BM_CompileSampleModel", "BM_LoadCacheFileFirst", "");
    Ratio("compile / first load in a process, large 1x", "BM_CompileLargeModel/1", "BM_LoadLargeModelCacheFirst/1", "");
    Ratio("first load / memcpy, large 4x", "BM_LoadLargeModelCacheFirst/4", "BM_MemcpyLargeModelCache/4", "");
    Ratio("full creation / parked reuse", "BM_InstCreateFull", "BM_InstCreateCacheHit", ">= 100");
    Ratio("parked reuse / memcpy of its bytes", "BM_InstCreateCacheHit", "BM_MemcpyReuseBytes", "");
    Ratio("ItemGetValue numeric / raw load", "BM_ItemGetValue/7", "BM_RawArrayLoad/2", "<= 3");
    Ratio("ItemGetValue bit / raw load", "BM_ItemGetValue/10418", "BM_RawArrayLoad/1", "<= 3");
    Ratio("ItemGetValue text / raw load", "BM_ItemGetValue/20", "BM_RawArrayLoad/8", "<= 3");
    Ratio("ItemSetValue numeric / raw load", "BM_ItemSetValue/7", "BM_RawArrayLoad/2", "");
    Ratio("ItemSetValue bit / raw load", "BM_ItemSetValue/10418", "BM_RawArrayLoad/1", "");
    Ratio("ItemSetValue text / raw load", "BM_ItemSetValue/20", "BM_RawArrayLoad/8", "");
    Ratio("compile, large 4x / 1x", "BM_CompileLargeModel/4", "BM_CompileLargeModel/1", "<= 5");
    Ratio("compile, large 2x / 1x", "BM_CompileLargeModel/2", "BM_CompileLargeModel/1", "");
    Ratio("cache load, large 4x / 1x", "BM_LoadLargeModelCache/4", "BM_LoadLargeModelCache/1", "");
    Ratio("memcpy, large 4x / 1x", "BM_MemcpyLargeModelCache/4", "BM_MemcpyLargeModelCache/1", "");
    Growth("cache load growth 1x to 4x / memcpy's", "BM_LoadLargeModelCache/4", "BM_LoadLargeModelCache/1",
           "BM_MemcpyLargeModelCache/4", "BM_MemcpyLargeModelCache/1", 1.5);
    Ratio("cache load, large 2x / 1x", "BM_LoadLargeModelCache/2", "BM_LoadLargeModelCache/1", "");
  }

 private:
  static double Seconds(const Run& run) {
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
  // The ratio of each repetition (a's time over b's), judged by their
  // median against the goal ("<= 3", ">= 50"; none for a figure only shown).
  void Ratio(const char* what, const std::string& a, const std::string& b, const char* goal) {
    auto ia = singles_.find(a), ib = singles_.find(b);
    if (ia == singles_.end() || ib == singles_.end()) return;
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(ia->second.size(), ib->second.size()); ++i)
      if (ib->second[i] > 0) ratios.push_back(ia->second[i] / ib->second[i]);
    if (ratios.empty()) return;
    const bench::Spread s = bench::SpreadOf(ratios);
    std::printf("  %-42s %10.2f  (low %.2f, high %.2f, %d runs)  %s", what, s.median, s.low, s.high, s.runs, goal);
    double limit = 0;
    const bool atMost = std::strncmp(goal, "<=", 2) == 0, atLeast = std::strncmp(goal, ">=", 2) == 0;
    if ((atMost || atLeast) && std::sscanf(goal + 2, "%lf", &limit) == 1 && !bench::ShortPass()) {
      const bool held = atMost ? s.median <= limit : s.median >= limit;
      if (!held) {
        bench::FailedFlag() = true;
        std::printf("  MISSED");
      }
    }
    std::printf("\n");
  }

  // The growth of a's time from b's (a / b) over the baseline's growth
  // (c / d), repetition by repetition, judged by the median: at most limit.
  void Growth(const char* what, const std::string& a, const std::string& b, const std::string& c,
              const std::string& d, double limit) {
    const auto ia = singles_.find(a), ib = singles_.find(b), ic = singles_.find(c), id = singles_.find(d);
    if (ia == singles_.end() || ib == singles_.end() || ic == singles_.end() || id == singles_.end()) return;
    std::vector<double> ratios;
    const size_t n = std::min({ia->second.size(), ib->second.size(), ic->second.size(), id->second.size()});
    for (size_t i = 0; i < n; ++i)
      if (ib->second[i] > 0 && ic->second[i] > 0 && id->second[i] > 0)
        ratios.push_back((ia->second[i] / ib->second[i]) / (ic->second[i] / id->second[i]));
    if (ratios.empty()) return;
    const bench::Spread s = bench::SpreadOf(ratios);
    std::printf("  %-42s %10.2f  (low %.2f, high %.2f, %d runs)  <= %.1f", what, s.median, s.low, s.high, s.runs,
                limit);
    if (!bench::ShortPass() && s.median > limit) {
      bench::FailedFlag() = true;
      std::printf("  MISSED");
    }
    std::printf("\n");
  }

  std::map<std::string, std::vector<double>> singles_;
};

}  // namespace

// The ratios are judged over five repetitions unless the command line asks
// for another count; the repetitions of all benchmarks run interleaved in a
// random order unless the command line says otherwise, so that a change of
// the machine's load moves both sides of a ratio. A missed goal makes the
// program exit non-zero.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool repeated = false, interleaving = false;
  for (char* a : args) {
    repeated = repeated || std::strncmp(a, "--benchmark_repetitions", 23) == 0;
    interleaving = interleaving || std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
  }
  static char fiveRepetitions[] = "--benchmark_repetitions=5";
  static char interleaved[] = "--benchmark_enable_random_interleaving=true";
  if (!repeated && !bench::ShortPass()) args.push_back(fiveRepetitions);
  if (!interleaving && !bench::ShortPass()) args.push_back(interleaved);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return bench::Failed() ? 1 : 0;
}
