// Painting the preset list: every row's paint loads the row's preset file
// into the settings for its thumbnail, runs the rules' follow-up and puts
// the settings back. Painting the 16 rows may cost at most three times
// loading the same 16 presets alone: BM_PaintRowsAgainstLoads reports
// `ratio` (paint / loads) and fails above 3.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/best_time.h"
#include "bench/ratio_check.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/instance/instance_create.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/shared_lock.h"
#include "ui/engine/kind_preset_list.h"
#include "ui/services/library_hooks.h"
#include "ui/services/ui_lists.h"

namespace {

constexpr int kPresets = 16;
constexpr uint16_t kPresetListKeyword = 387;

// Widens one byte to one UTF-16 unit, which is right only for ASCII. The callers pass digits from
// std::to_string.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The model: the preset list offers its sixteen presets.
std::string Model() {
  std::string text = "*FileVersion: 7.70\n*UIResDLLName: \"ZELTRSEN.DLL\"\n*OpenUI *KVD_IDC_PRESET_ICONLIST: PickOne\n";
  // Keys count from 1 to 16 here, while the preset files and list rows count from 0.
  for (int n = 1; n <= kPresets; ++n) {
    text += "*KVD_IDC_PRESET_ICONLIST IDS_PRESET_KEY" + std::to_string(n) + ": \"P" + std::to_string(n) + "\"\n";
  }
  return text + "*DefaultKVD_IDC_PRESET_ICONLIST: IDS_PRESET_KEY1\n*CloseUI: *KVD_IDC_PRESET_ICONLIST\n";
}

// Everything a paint needs, built once and shared by the three benchmarks. If the constructor
// stops early, the members it did not reach stay null; Rows() then gives 0 and the benchmarks
// report an error instead of running.
struct PresetHost {
  std::string root;
  HANDLE printer = nullptr;
  SettingsInstance* inst = nullptr;
  DialogDescriptor* page = nullptr;
  ControlDescriptor* list = nullptr;
  HWND window = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;

  PresetHost() {
    SettingsSetFlavour(SettingsFlavour::Interface);
    LockInitialize();
    UiInstallLibraryHooks();
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-presetbench-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the template has to be a writable string, not a
    // literal.
    root = ::mkdtemp(tmpl.data());
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
    HostInitRoot(root);
    HostInstallSamplePrinter();
    HostInstallModule(ZELT_BUILD_DIR "/modules/ZELTRSUS.so", HostDriverFolder(), u"ZELTRSUS.DLL");
    std::string data;
    HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", data);
    // The temporary stream closes at the end of this statement, so the whole model is on disk
    // before InstCreateEx runs.
    std::ofstream(data) << Model();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, &defaults);
    inst = InstCreateEx(printer, printer, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    if (inst == nullptr) return;
    ItemSetValue(inst, Item::zdmLanguageID, 1);
    if (inst->dialogs == nullptr) inst->dialogs = DialogTableCopy(&inst->dialogCount);
    // Has to come before CtrlKindPresetListInit below, so that the count and the preset files
    // exist when the list is set up.
    WritePresets();
    page = DialogFindById(inst, 1001);
    list = page != nullptr ? DialogFindControlById(inst, page, 2001) : nullptr;
    if (list == nullptr) return;
    // Created without WS_VISIBLE and never shown; it is there to be the parent of the list box.
    page->hwnd = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    // 432 pixels wide, four cells of 108, and one cell of 107 high.
    window = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 108 * 4, 107,
                             page->hwnd, nullptr, nullptr, nullptr);
    list->hwnd = window;
    list->item = ItemFindByKeyword(inst, kPresetListKeyword);
    list->node = ModelFeatureByKeyword(kPresetListKeyword, inst);
    CtrlKindPresetListInit(inst, page, list);
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with dc: a new memory DC holds a 1 x 1 monochrome
    // bitmap, so a bitmap made from it would be monochrome, and painting without selecting a
    // larger one would be clipped to a single pixel.
    bitmap = CreateCompatibleBitmap(screen, 108, 107);
    ReleaseDC(nullptr, screen);
    SelectObject(dc, bitmap);
  }
  // The DC goes before the bitmap, because a bitmap still selected into a DC cannot be deleted.
  // Destroying the page window takes its child list box with it, and the instance goes before the
  // printer handle it was made with.
  ~PresetHost() {
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    if (page != nullptr && page->hwnd != nullptr) DestroyWindow(page->hwnd);
    if (inst) InstDestroy(inst, 5);
    if (printer) ClosePrinter(printer);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void WritePresets() {
    WCHAR folder[MAX_PATH];
    if (PathGetSettingsFolder(inst, folder, MAX_PATH) <= 0) return;
    const std::u16string ini = PathGetSettingsIni(inst);
    const std::u16string section = IniGetPrinterSection(inst);
    const std::u16string duplex = ItemKeyName(inst, Item::zdmFuncSelectDuplex);
    WritePrivateProfileStringW(section.c_str(), u"Count", Wide(std::to_string(kPresets)).c_str(), ini.c_str());
    // For n = 3 the ini gets PresetList3 with the path of bench3.yst and PresetList3Name with
    // "Preset PresetList3".
    for (int n = 0; n < kPresets; ++n) {
      const std::u16string key = u"PresetList" + Wide(std::to_string(n));
      const std::u16string file = std::u16string(folder) + u"\\bench" + Wide(std::to_string(n)) + u".yst";
      // A preset file is itself in ini form, under the same printer section. Odd presets get
      // duplex 1 and even ones 0, so neighbouring rows differ in a setting.
      for (auto [name, value] : {std::pair<std::u16string, std::u16string>{u"YstVersion", u"322"},
                                 {u"YstMachine", u"18"}, {u"YstLanguage", u"1"},
                                 {duplex, n % 2 ? u"1" : u"0"}}) {
        WritePrivateProfileStringW(section.c_str(), name.c_str(), value.c_str(), file.c_str());
      }
      WritePrivateProfileStringW(section.c_str(), key.c_str(), file.c_str(), ini.c_str());
      WritePrivateProfileStringW(section.c_str(), (key + u"Name").c_str(), (u"Preset " + key).c_str(), ini.c_str());
    }
  }
  int Rows() const { return window != nullptr ? static_cast<int>(SendMessageW(window, LB_GETCOUNT, 0, 0)) : 0; }
  // Hands WM_DRAWITEM straight to the control's handler, so no window needs to be visible. Each
  // row is drawn into the same cell at (0, 0), and the zeroed itemState means neither selected nor
  // focused. The LB_GETITEMDATA query is part of the measured time.
  void PaintRows() {
    for (int row = 0; row < kPresets; ++row) {
      DRAWITEMSTRUCT item{};
      item.CtlType = ODT_LISTBOX;
      item.CtlID = 2001;
      item.itemID = static_cast<UINT>(row);
      item.itemAction = ODA_DRAWENTIRE;
      item.hwndItem = window;
      item.hDC = dc;
      item.rcItem = {0, 0, 108, 107};
      item.itemData = static_cast<ULONG_PTR>(SendMessageW(window, LB_GETITEMDATA, row, 0));
      CtrlKindPresetListMessage(inst, page, list, WM_DRAWITEM, 2001, reinterpret_cast<LPARAM>(&item));
    }
  }
  // The same presets loaded from their files, as the paints load them.
  void LoadPresets() {
    // This loop does not put the settings back after a load; that step belongs to the paint side
    // of the ratio.
    for (int n = 0; n < kPresets; ++n) {
      ListPresetSnapshot(inst, nullptr, kPresetSnapshotFree);
      ListLoadPresetByKeyUi(inst, (u"PresetList" + Wide(std::to_string(n))).c_str());
    }
  }
};

// Built on the first call, outside the timed loops, and destroyed at program exit.
PresetHost& Host() {
  static PresetHost host;
  return host;
}

void BM_PaintRows(benchmark::State& state) {
  PresetHost& h = Host();
  if (h.Rows() != kPresets) return state.SkipWithError("the list was not filled");
  for (auto _ : state) h.PaintRows();
}
BENCHMARK(BM_PaintRows)->Unit(benchmark::kMillisecond);

void BM_LoadPresets(benchmark::State& state) {
  PresetHost& h = Host();
  if (h.Rows() != kPresets) return state.SkipWithError("the list was not filled");
  for (auto _ : state) h.LoadPresets();
}
BENCHMARK(BM_LoadPresets)->Unit(benchmark::kMillisecond);

void BM_PaintRowsAgainstLoads(benchmark::State& state) {
  PresetHost& h = Host();
  if (h.Rows() != kPresets) return state.SkipWithError("the list was not filled");
  constexpr double kCeiling = 3.0;
  for (auto _ : state) {
    // Each repetition times both sides one after the other, so a change in machine load tends to
    // touch both. Ratios of 2.1, 2.2, 2.4, 2.9 and 3.5 give a median of 2.4 and pass, although one
    // lies above the ceiling.
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double paint = bench::BestTime([&] { h.PaintRows(); }, 5);
      const double loads = bench::BestTime([&] { h.LoadPresets(); }, 5);
      return paint / loads;
    });
    bench::CheckRatio(state, "BM_PaintRowsAgainstLoads", ratio, bench::Bound::AtMost, kCeiling);
  }
}
// One iteration is enough because MedianOf repeats the measurement itself; more would run and
// judge the whole series again.
BENCHMARK(BM_PaintRowsAgainstLoads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
