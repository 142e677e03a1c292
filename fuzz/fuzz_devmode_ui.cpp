// A devmode from an application, merged into a real instance of the sample
// printer by the printer-interface DLL's merge, whose common block may carry
// a request of another program. Whatever the request, a merge that answers
// 1 leaves a private part of this driver's model family and size (a newer
// data version of the model is kept as it came) with its region bases.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/model/settings_instance.h"
#include "ui/services/devmode_merge_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The caller's buffer is exactly the input: a read beyond it is a report.
  std::vector<uint8_t> incoming(data, data + size);
  fuzz::FreshHost();
  SettingsInstance* inst = fuzz::SampleInstance(0);
  if (inst == nullptr) fuzz::Broken("no instance of the sample printer");
  for (uint32_t flags : {kMergeDocumentSheet, kMergeCapabilities}) {
    if (DevmodeMergeIncomingUi(inst, incoming.data(), incoming.size(), flags) != 1) continue;
    if (!DevmodeIsPrivateUsable(inst->buffer)) fuzz::Broken("a merged devmode has no usable private part");
    if (!DevmodeHasRegionBases(inst->buffer)) fuzz::Broken("a merged devmode lost its region bases");
  }
  fuzz::CloseAll();
  return 0;
}
