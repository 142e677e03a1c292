// A colour-keyed picture against a plain block transfer of the same size into
// the same DC, measured in the same run: PreviewDrawPicture of the 8-bit
// 200 x 200 resource picture 8310 (mask from its colour table, keyed pixels
// over the background colour, one copy to the target) may cost at most ten
// times a BitBlt SRCCOPY of 200 x 200 pixels. BM_KeyedPictureAgainstBitBlt
// reports `ratio` (picture / BitBlt) and fails above 10.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/best_time.h"
#include "bench/ratio_check.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "ui/engine/picture_draw.h"

namespace {

using bench::BestTime;

constexpr int kSide = 200;
constexpr uint16_t kPicture = 8310;

// A host root with the sample printer, its bitmap module and an instance
// made as the printer-interface DLL makes it.
struct SampleHost {
  std::string root;
  HANDLE printer = nullptr;
  SettingsInstance* inst = nullptr;
  SampleHost() {
    SettingsSetFlavour(SettingsFlavour::Interface);
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelt-picturebench-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    ::setenv("ZELT_HOST_ROOT", root.c_str(), 1);
    HostInitRoot(root);
    HostInstallSamplePrinter();
    std::string data;
    HostMapPath(HostDriverFolder() + u"ZELTC770.ZDF", data);
    std::filesystem::copy_file(ZELT_SOURCE_DIR "/testdata/models/sample.zmd", data,
                               std::filesystem::copy_options::overwrite_existing);
    HostInstallModule(std::string(ZELT_BUILD_DIR) + "/modules/ZELTCSXX.so", HostDriverFolder(), u"ZELTCSXX.DLL");
    OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer, nullptr);
    inst = InstCreateEx(printer, printer, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    if (inst != nullptr) {
      inst->state->pictureBackColor = GetSysColor(COLOR_BTNFACE);
      for (int32_t& a : inst->state->pictureAdjust) a = 50;
    }
  }
  ~SampleHost() {
    if (inst) InstDestroy(inst, 5);
    if (printer) ClosePrinter(printer);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

void BM_KeyedPictureAgainstBitBlt(benchmark::State& state) {
  SampleHost host;
  if (host.inst == nullptr) {
    state.SkipWithError("no instance of the sample printer");
    return;
  }
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC target = CreateCompatibleDC(screen);
  HDC source = CreateCompatibleDC(screen);
  HBITMAP targetBitmap = CreateCompatibleBitmap(screen, kSide, kSide);
  HBITMAP sourceBitmap = CreateCompatibleBitmap(screen, kSide, kSide);
  DeleteDC(screen);
  HGDIOBJ oldTarget = SelectObject(target, targetBitmap);
  HGDIOBJ oldSource = SelectObject(source, sourceBitmap);
  const RECT area{0, 0, kSide, kSide};
  PreviewDrawPicture(host.inst, nullptr, nullptr, target, &area, 0, 0, kPicture, 0, 1);
  if (GetPixel(target, kSide / 2, kSide / 2) == GetSysColor(COLOR_BTNFACE)) {
    state.SkipWithError("the picture was not drawn");
  }
  for (auto _ : state) {
    const bench::Spread ratio = bench::MedianOf([&]() -> double {
      const double picture =
          BestTime([&] { PreviewDrawPicture(host.inst, nullptr, nullptr, target, &area, 0, 0, kPicture, 0, 1); }, 20);
      const double blit = BestTime([&] { BitBlt(target, 0, 0, kSide, kSide, source, 0, 0, SRCCOPY); }, 20);
      return picture / blit;
    });
    bench::CheckRatio(state, "BM_KeyedPictureAgainstBitBlt", ratio, bench::Bound::AtMost, 10);
  }
  SelectObject(target, oldTarget);
  SelectObject(source, oldSource);
  DeleteObject(targetBitmap);
  DeleteObject(sourceBitmap);
  DeleteDC(target);
  DeleteDC(source);
}
BENCHMARK(BM_KeyedPictureAgainstBitBlt)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
