// The printer-interface DLL's devmode merge against the settings library's
// merge of the same devmode with the same flags, measured in the same run.
// Every device-capability query of an application runs the DLL's merge
// (flags 0x1000008) on the application's devmode; the DLL's extra steps (the
// common block, the job codes) may at most double its cost:
// BM_MergeIncomingUiAgainstLibrary reports `ratio` (DLL / library) and fails
// above 2. The same bound holds for a plain load of a full setting file
// through the DLL's loader (its messages, locks, job-code refresh and merge)
// against the library's load: BM_SetFileLoadUiAgainstLibrary. The settings
// summary is rebuilt on every repaint of its box: BM_SummaryBuildAgainstDirect
// fails when building the 65-entry list 2148 (text unchanged) costs more than
// twice the string loads and value texts of its printed entries made one
// after the other (BM_SummaryBuild2148, BM_SummaryDirectCalls).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_check.h"
#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/instance/instance_create.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/paths.h"
#include "settings/storage/setting_files.h"
#include "ui/services/devmode_merge_ui.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/storage/resource_strings.h"
#include "platform/modules.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "ui/engine/control_kinds.h"
#include "ui/features/summary.h"
#include "ui/services/setting_file_ui.h"
#include "ui/services/value_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// A host root with the sample printer on the sample model and an instance
// made as the printer-interface DLL makes it.
struct SampleHost {
  std::string root;
  HANDLE printer = nullptr;
  SettingsInstance* inst = nullptr;
  std::vector<uint8_t> devmode;

  SampleHost() {
    SettingsSetFlavour(SettingsFlavour::Interface);
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-uibench-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
    HostInitRoot(root);
    HostInstallSamplePrinter();
    HostInstallModule(ZELT_BUILD_DIR "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL");
    std::string data;
    HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", data);
    std::filesystem::copy_file(ZELT_SOURCE_DIR "/testdata/models/sample.zmd", data,
                               std::filesystem::copy_options::overwrite_existing);
    OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr);
    inst = InstCreateEx(printer, printer, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    if (inst != nullptr) devmode.assign(inst->buffer, inst->buffer + kDriverDevmodeSize);  // the driver's own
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

// Seconds per call of f, the best of a few rounds.
template <class F>
double Time(F f, int reps) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < reps; ++i) f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / reps);
  }
  return best;
}

void BM_MergeIncomingUi(benchmark::State& state) {
  SampleHost& h = Host();
  if (h.inst == nullptr) return state.SkipWithError("creation failed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(DevmodeMergeIncomingUi(h.inst, h.devmode.data(), h.devmode.size(), kMergeCapabilities));
  }
}
BENCHMARK(BM_MergeIncomingUi);

void BM_DevmodeMergeIncoming(benchmark::State& state) {
  SampleHost& h = Host();
  if (h.inst == nullptr) return state.SkipWithError("creation failed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(DevmodeMergeIncoming(h.inst, h.devmode.data(), h.devmode.size(), kMergeCapabilities));
  }
}
BENCHMARK(BM_DevmodeMergeIncoming);

void BM_MergeIncomingUiAgainstLibrary(benchmark::State& state) {
  SampleHost& h = Host();
  if (h.inst == nullptr) return state.SkipWithError("creation failed");
  constexpr double kCeiling = 2.0;
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double ui = Time([&] { DevmodeMergeIncomingUi(h.inst, h.devmode.data(), h.devmode.size(), kMergeCapabilities); }, 50);
      const double lib = Time([&] { DevmodeMergeIncoming(h.inst, h.devmode.data(), h.devmode.size(), kMergeCapabilities); }, 50);
      return ui / lib;
    });
    bench::CheckRatio(state, "BM_MergeIncomingUiAgainstLibrary", ratio, bench::Bound::AtMost, kCeiling);
  }
}
BENCHMARK(BM_MergeIncomingUiAgainstLibrary)->Iterations(1)->Unit(benchmark::kMillisecond);

// A full setting file saved from the sample printer, in its settings folder.
const std::u16string& SavedSettingFile() {
  static const std::u16string file = [] {
    SampleHost& h = Host();
    WCHAR folder[MAX_PATH] = {};
    if (h.inst == nullptr || PathGetSettingsFolder(h.inst, folder, MAX_PATH) <= 0) return std::u16string();
    std::u16string path = std::u16string(folder) + u"\\bench.yst";
    if (!SetFileSave(h.printer, path.c_str(), kSetFileWrite, h.inst)) return std::u16string();
    return path;
  }();
  return file;
}

void BM_SetFileLoadUiPlain(benchmark::State& state) {
  SampleHost& h = Host();
  const std::u16string& file = SavedSettingFile();
  if (file.empty()) return state.SkipWithError("no setting file");
  for (auto _ : state) benchmark::DoNotOptimize(SetFileLoadUi(h.printer, file.c_str(), 0, h.inst));
}
BENCHMARK(BM_SetFileLoadUiPlain)->Unit(benchmark::kMillisecond);

void BM_SetFileLoad(benchmark::State& state) {
  SampleHost& h = Host();
  const std::u16string& file = SavedSettingFile();
  if (file.empty()) return state.SkipWithError("no setting file");
  for (auto _ : state) benchmark::DoNotOptimize(SetFileLoad(h.printer, file.c_str(), kSetFileRead, h.inst));
}
BENCHMARK(BM_SetFileLoad)->Unit(benchmark::kMillisecond);

void BM_SetFileLoadUiAgainstLibrary(benchmark::State& state) {
  SampleHost& h = Host();
  const std::u16string& file = SavedSettingFile();
  if (file.empty()) return state.SkipWithError("no setting file");
  constexpr double kCeiling = 2.0;
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double ui = Time([&] { SetFileLoadUi(h.printer, file.c_str(), 0, h.inst); }, 5);
      const double lib = Time([&] { SetFileLoad(h.printer, file.c_str(), kSetFileRead, h.inst); }, 5);
      return ui / lib;
    });
    bench::CheckRatio(state, "BM_SetFileLoadUiAgainstLibrary", ratio, bench::Bound::AtMost, kCeiling);
  }
}
BENCHMARK(BM_SetFileLoadUiAgainstLibrary)->Iterations(1)->Unit(benchmark::kMillisecond);

// The preset page's summary list 2148 in a headless edit, built once.
struct SummaryBox {
  DialogDescriptor* page = nullptr;
  ControlDescriptor* control = nullptr;
  SummaryCounts counts;
  SummaryBox() {
    SampleHost& h = Host();
    if (h.inst == nullptr) return;
    page = DialogFindById(h.inst, 1007);
    control = page != nullptr ? DialogFindControlById(h.inst, page, 2148) : nullptr;
    if (control == nullptr) return;
    control->hwnd = CreateWindowExW(0, WC_EDITW, u"", WS_POPUP | ES_MULTILINE, 0, 0, 400, 300, nullptr, nullptr,
                                    nullptr, nullptr);
    BuildSettingsSummary(h.inst, page, control, &counts);
  }
};

SummaryBox& Box() {
  static SummaryBox box;
  return box;
}

void SummaryBuild(SampleHost& h, SummaryBox& b) { BuildSettingsSummary(h.inst, b.page, b.control); }

// The string loads and value texts of the entries the build printed.
void SummaryDirect(SampleHost& h, SummaryBox& b, std::vector<WCHAR>& text) {
  const auto* list = reinterpret_cast<const ExtraChoice*>(CtrlGetExtra(b.control, kExtraChoice));
  for (uint16_t i : b.counts.printed) {
    const ExtraChoiceRow& e = list->rows[i];
    ResLoadString(h.inst, e.values[0], text.data(), 1025, 1);
    const uint64_t code = e.values[1] == 0 ? 1 : ItemGetCodeByKeyword(h.inst, e.values[1], nullptr);
    const uint16_t keyword = code == 1 && e.values[2] != 0 ? e.values[2] : e.values[1];
    if (keyword != 0) ItemFormatValueText(h.inst, keyword, text.data(), 1025);
  }
}

void BM_SummaryBuild2148(benchmark::State& state) {
  SampleHost& h = Host();
  SummaryBox& b = Box();
  if (b.control == nullptr) return state.SkipWithError("no list 2148");
  for (auto _ : state) SummaryBuild(h, b);
}
BENCHMARK(BM_SummaryBuild2148);

void BM_SummaryDirectCalls(benchmark::State& state) {
  SampleHost& h = Host();
  SummaryBox& b = Box();
  if (b.control == nullptr) return state.SkipWithError("no list 2148");
  std::vector<WCHAR> text(1025);
  for (auto _ : state) SummaryDirect(h, b, text);
}
BENCHMARK(BM_SummaryDirectCalls);

void BM_SummaryBuildAgainstDirect(benchmark::State& state) {
  SampleHost& h = Host();
  SummaryBox& b = Box();
  if (b.control == nullptr) return state.SkipWithError("no list 2148");
  constexpr double kCeiling = 2.0;
  std::vector<WCHAR> text(1025);
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double build = Time([&] { SummaryBuild(h, b); }, 50);
      const double direct = Time([&] { SummaryDirect(h, b, text); }, 50);
      return build / direct;
    });
    state.counters["printed"] = static_cast<double>(b.counts.printed.size());
    bench::CheckRatio(state, "BM_SummaryBuildAgainstDirect", ratio, bench::Bound::AtMost, kCeiling);
  }
}
BENCHMARK(BM_SummaryBuildAgainstDirect)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
