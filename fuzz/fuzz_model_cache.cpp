// A compiled-model cache file ("*.BCS" beside the model description), as
// another process or another machine may have left it: the image check and
// fix-up on a copy, the walk of what they accepted, then the file itself
// beside the sample printer's model description and an instance made on it
// (the loader reads the cache, checks it, and falls back to compiling).
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/image_walk.h"
#include "platform/spooler.h"
#include "settings/storage/model_cache.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  std::vector<uint8_t> copy(data, data + size);
  ModelCheckImage(copy.data(), static_cast<uint32_t>(copy.size()));
  if (ModelFixupImage(copy.data(), static_cast<uint32_t>(copy.size())))
    fuzz::WalkImage(reinterpret_cast<const ModelImage*>(copy.data()));

  fuzz::FreshHost();
  ModelCacheFreeAll();
  fuzz::WriteHostFile(HostDriverFolder() + u"ZELTC770.BCS", {data, size});
  if (SettingsInstance* inst = fuzz::SampleInstance(0)) {
    for (uint16_t id = 1; id <= 696; ++id) ModelFeatureOptionCount(id, inst);
  }
  fuzz::CloseAll();
  ModelCacheFreeAll();
  return 0;
}
