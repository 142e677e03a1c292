// The model image is compiled at most once per process: later instances
// find it in the image list, other processes read the cache file and fix it
// up in one pass. This compares the three ways to an image of the sample
// model, the item reads every setting goes through and one evaluation of a
// typical rule condition.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/instance/instance_create.h"
#include "settings/model/condition_eval.h"
#include "settings/model/condition_program.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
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

void BM_CompileSampleModel(benchmark::State& state) {
  SampleHost& h = Host();
  for (auto _ : state) {
    ModelImage* image = ModelCompileImage(h.inst, h.dataPath.c_str(), 0);
    if (image == nullptr) state.SkipWithError("compile failed");
    MemFree(image);
  }
}
BENCHMARK(BM_CompileSampleModel);

void BM_LoadCacheFile(benchmark::State& state) {
  SampleHost& h = Host();
  MemFree(ModelCompileImage(h.inst, h.dataPath.c_str(), 1));  // writes the cache
  for (auto _ : state) {
    uint32_t size = 0;
    uint8_t* block = ModelLoadCache(h.dataPath.c_str(), &size);
    if (block == nullptr || !ModelFixupImage(block, size)) state.SkipWithError("cache not usable");
    MemFree(block);
  }
}
BENCHMARK(BM_LoadCacheFile);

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
    ItemSetValue(&inst, 7, 2);
    ItemSetValue(&inst, 16, 2);
  }
};

StoreInstance& Store() {
  static StoreInstance s;
  return s;
}

void BM_ItemGetValue(benchmark::State& state) {
  StoreInstance& s = Store();
  const uint32_t id = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ItemGetValue(&s.inst, id));
}
// A numeric item (dmOrientation), a bit item and a text item (dmFormName).
BENCHMARK(BM_ItemGetValue)->Arg(7)->Arg(10418)->Arg(20);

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
