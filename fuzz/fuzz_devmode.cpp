// A devmode from an application or the spooler, merged into a real instance
// of the sample printer: the low-level copies first, then the incoming merge
// with its conversion and upgrade, then the validators over the result. A
// devmode the merge accepted must leave a buffer that converts and whose
// private part is this driver's: of this model and size, and of the model's
// data version unless it came in at a newer one, which the merge keeps.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "platform/types.h"
#include "settings/devmode/devmode_convert.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/devmode/devmode_validate.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/model/settings_instance.h"

namespace {

constexpr uint32_t kMergeGates = 0x2000008;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The caller's buffer is exactly the input: a read beyond it is a report.
  std::vector<uint8_t> incoming(data, data + size);
  std::array<uint8_t, kDriverDevmodeSize> copy{};
  DevmodeFitsBuffer(incoming.data(), incoming.size());
  DevmodeConvertCopy(incoming.data(), incoming.size(), copy.data(), copy.size());
  DevmodeCopyIn(incoming.data(), incoming.size(), copy.data(), copy.size());

  fuzz::FreshHost();
  SettingsInstance* inst = fuzz::SampleInstance(0);
  if (inst == nullptr) fuzz::Broken("no instance of the sample printer");
  if (DevmodeMergeIncoming(inst, incoming.data(), incoming.size(), kMergeGates) == 1) {
    std::array<uint8_t, kDriverDevmodeSize> out{};
    std::memcpy(out.data(), inst->buffer, out.size());
    if (DevmodeConvertCopy(inst->buffer, kDriverDevmodeSize, out.data(), out.size()) < 0)
      fuzz::Broken("a merged devmode does not convert");
    if (!DevmodeIsPrivateUsable(inst->buffer)) fuzz::Broken("a merged devmode has no usable private part");
    if (!DevmodeIsPrivateValid(inst->buffer) && DevmodeCompareDataVersion(inst->buffer) != 0)
      fuzz::Broken("a merged devmode kept an older data version");
    DEVMODEW dm;
    std::memcpy(&dm, inst->buffer, sizeof dm);
    DevmodeIsValidOrientation(dm.dmOrientation, inst);
    DevmodeIsValidPaperSize(dm.dmPaperSize, inst);
    DevmodeIsValidDefaultSource(dm.dmDefaultSource, inst);
    DevmodeIsValidPrintQuality(dm.dmPrintQuality, inst);
    DevmodeIsValidColor(dm.dmColor, inst);
    DevmodeIsValidDuplex(dm.dmDuplex, inst);
    DevmodeIsValidTTOption(dm.dmTTOption, inst);
    DevmodeIsValidICMMethod(dm.dmICMMethod, inst);
    DevmodeIsValidICMIntent(dm.dmICMIntent, inst);
    DevmodeIsValidMediaType(dm.dmMediaType, inst);
    DevmodeIsValidDitherType(dm.dmDitherType, inst);
  }
  fuzz::CloseAll();
  return 0;
}
