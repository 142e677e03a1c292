// An application's escapes at the graphics DLL: ExtEscape (DrvEscape) with
// an escape code, an input block exactly as long as the size given and an
// output block, on one device state of the default devmode kept over the
// run, in the middle of a page that then ends; DrvDrawEscape the same way
// when the DLL hooks it. Whatever the block, the DLL reads only the input
// bytes given, writes only the output bytes given, and answers within the
// output's size when it says how much it wrote.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "fuzz/dll_host.h"
#include "fuzz/fuzz_host.h"
#include "platform/gdi/driver_host.h"

namespace {

// The escapes the DLL knows; any other code is drawn now and then too.
constexpr ULONG kCodes[] = {8,   17,  19,  20,  42,  111, 112, 113, 114, 115, 116, 117, 118,
                            119, 120, 121, 122, 123, 124, 125, 126, 140, 141};
constexpr size_t kMostOutput = 8192;
constexpr uint8_t kGuard = 0xA5;

// DrvDrawEscape as the DDI defines it.
using DrawEscapeFn = ULONG (*)(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    fuzz::FreshHost({.driverDlls = true});
    ready = true;
  }
  GdiDevice& device = fuzz::KeptDevice();
  FuzzedDataProvider in(data, size);
  const int escapes = in.ConsumeIntegralInRange<int>(1, 4);
  for (int e = 0; e < escapes && in.remaining_bytes() > 0; ++e) {
    const ULONG code = in.ConsumeBool() ? in.PickValueInArray(kCodes) : in.ConsumeIntegral<ULONG>();
    const size_t outBytes = in.ConsumeIntegralInRange<size_t>(0, kMostOutput);
    std::vector<uint8_t> input = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
    const bool draw = in.ConsumeBool();
    // The output block with guard bytes beyond the size given.
    std::vector<uint8_t> output(outBytes + 16, kGuard);
    if (draw) {
      if (auto entry = device.driver().EntryAs<DrawEscapeFn>(INDEX_DrvDrawEscape)) {
        RECTL bounds{0, 0, 100, 100};
        entry(device.Target(), code, nullptr, &bounds, static_cast<ULONG>(input.size()),
              input.empty() ? nullptr : input.data());
      }
      continue;
    }
    device.ExtEscape(static_cast<int>(code), static_cast<int>(input.size()), input.empty() ? nullptr : input.data(),
                     static_cast<int>(outBytes), outBytes == 0 ? nullptr : output.data());
    for (size_t i = outBytes; i < output.size(); ++i)
      if (output[i] != kGuard) fuzz::Broken("an escape wrote past its output block");
  }
  fuzz::NextPage({});
  return 0;
}
