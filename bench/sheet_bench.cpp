// Page activation: a user going through the document sheet activates each
// of its eight pages, and each activation runs the page's forced refresh
// (every control's hidden, disabled and locked state asked of the model's
// rules, the controls re-initialised and invalidated). Going through all eight must cost at most 20 times one full
// creation of the sample printer's settings instance (model image, tables,
// stored settings), measured in the same run: BM_EightPagesAgainstCreate
// reports `ratio` (eight activations / one creation) and fails above 20.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/best_time.h"
#include "bench/ratio_check.h"
#include "platform/commctrl.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "settings/instance/instance_cache.h"
#include "settings/instance/instance_create.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/shared_lock.h"
#include "ui/engine/control_state.h"
#include "ui/engine/page_proc.h"
#include "ui/services/library_hooks.h"

namespace {

void Pump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// What the pages posted to themselves, but not their painting: the pixels
// come from the host's stand-in renderer, whose cost says nothing about the
// driver (it is some 30 times the page engine's own work).
void PumpAllButPaint() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, WM_PAINT - 1, PM_REMOVE) ||
         PeekMessageW(&msg, nullptr, WM_PAINT + 1, 0xFFFF, PM_REMOVE)) {
    DispatchMessageW(&msg);
  }
}

// The sample printer with its resource modules, one instance made as the
// document sheet makes it, and its eight document pages made once from the
// templates under a frame window, as the sheet holds them.
struct SheetHost {
  std::string root;
  HANDLE printer = nullptr;
  SettingsInstance* inst = nullptr;
  HWND frame = nullptr;
  std::vector<HWND> pages;

  SheetHost() {
    SettingsSetFlavour(SettingsFlavour::Interface);
    LockInitialize();
    UiInstallLibraryHooks();
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-sheetbench-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
    HostInitRoot(root);
    HostInstallSamplePrinter();
    std::string data;
    HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", data);
    std::filesystem::copy_file(ZELT_SOURCE_DIR "/testdata/models/sample.zmd", data,
                               std::filesystem::copy_options::overwrite_existing);
    for (const char* code : {"US", "GM", "JP"}) {
      const std::string module = std::string("ZELTRS") + code;
      HostInstallModule(std::string(ZELT_BUILD_DIR) + "/modules/" + module + ".so", HostDriverFolder(),
                        std::u16string(module.begin(), module.end()) + u".DLL");
    }
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, &defaults);
    inst = Create();
    if (inst == nullptr) return;
    HMODULE module = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
    frame = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 660, nullptr, nullptr,
                            nullptr, nullptr);
    for (uint32_t d = 0; module != nullptr && d < inst->dialogCount; ++d) {
      const DialogDescriptor& row = inst->dialogs[d];
      if ((row.kindFlags & kDialogDocumentPage) == 0) continue;
      inst->currentDialogId = row.dialogId;
      HWND page = CreateDialogParamW(module, MAKEINTRESOURCEW(row.dialogId), frame, PageDialogProc,
                                     reinterpret_cast<LPARAM>(inst));
      if (page != nullptr) pages.push_back(page);
      Pump();
    }
  }
  ~SheetHost() {
    if (frame != nullptr) DestroyWindow(frame);
    Pump();
    if (inst != nullptr) InstDestroy(inst, kInstReleaseDestroy);
    InstCachePurge(1);
    if (printer) ClosePrinter(printer);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  SettingsInstance* Create() const {
    return InstCreateEx(printer, printer, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
  }
  // A full creation: nothing parked to take, the instance destroyed after.
  void CreateOnce() const {
    InstCachePurge(1);
    SettingsInstance* made = Create();
    if (made != nullptr) InstDestroy(made, kInstReleaseDestroy);
  }
  // Each page shown and told it is active, the one before hidden, as the
  // sheet's tabs do; what the refresh invalidated is left to paint.
  void ActivateAll() const {
    HWND shown = nullptr;
    for (HWND page : pages) {
      ShowWindow(page, SW_SHOW);
      PSHNOTIFY n{};
      n.hdr.hwndFrom = frame;
      n.hdr.code = PSN_SETACTIVE;
      SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
      if (shown != nullptr) ShowWindow(shown, SW_HIDE);
      shown = page;
      PumpAllButPaint();
    }
  }
};

SheetHost& Host() {
  static SheetHost host;
  return host;
}

bool Ready(benchmark::State& state) {
  SheetHost& h = Host();
  if (h.inst == nullptr || h.pages.size() != 8) {
    state.SkipWithError("the eight document pages could not be made");
    return false;
  }
  // The activations reach the pages: the last one is the current dialog.
  h.ActivateAll();
  if (h.inst->currentDialogId != PageFindByWindow(h.inst, h.pages.back())->dialogId) {
    state.SkipWithError("the pages did not take their activation");
    return false;
  }
  return true;
}

void BM_ActivateEightPages(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) Host().ActivateAll();
}
BENCHMARK(BM_ActivateEightPages)->Unit(benchmark::kMillisecond);

void BM_CreateInstance(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) Host().CreateOnce();
}
BENCHMARK(BM_CreateInstance)->Unit(benchmark::kMillisecond);

void BM_EightPagesAgainstCreate(benchmark::State& state) {
  if (!Ready(state)) return;
  SheetHost& h = Host();
  constexpr double kCeiling = 20;
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double pages = bench::BestTime([&] { h.ActivateAll(); }, 3);
      const double create = bench::BestTime([&] { h.CreateOnce(); }, 3);
      return pages / create;
    });
    bench::CheckRatio(state, "BM_EightPagesAgainstCreate", ratio, bench::Bound::AtMost, kCeiling);
  }
}
BENCHMARK(BM_EightPagesAgainstCreate)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
