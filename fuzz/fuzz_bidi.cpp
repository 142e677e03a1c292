// Device answers and stored device-query results: the stand-in
// bidirectional library answers from a device description taken from the
// input, and the results of an earlier query (the printer's section of
// "zeltbidi.ini") come from the input as well. An instance is made (it
// restores the stored results), a full query runs against the device, and
// the results it stored restore into a new instance as they were.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_query.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/paths.h"

namespace {

std::vector<uint64_t> QueryItems(SettingsInstance* inst) {
  std::vector<uint64_t> out;
  for (uint32_t id = 1; id <= 10434; ++id) {
    if (BidiIsQueryItem(id) && ItemFind(inst, id) != nullptr) out.push_back(ItemGetValue(inst, id));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string device = in.ConsumeRandomLengthString(4096);
  const std::string stored = in.ConsumeRemainingBytesAsString();
  fuzz::FreshHost({.bidiLibrary = true});
  fuzz::WriteHostFile(u"C:\\zeltlink.ini", {reinterpret_cast<const uint8_t*>(device.data()), device.size()});
  fuzz::WriteHostFile(u"C:\\_zelt\\zeltbidi.ini", {reinterpret_cast<const uint8_t*>(stored.data()), stored.size()});

  SettingsInstance* inst = fuzz::SampleInstance(0);
  if (inst == nullptr) fuzz::Broken("no instance of the sample printer");
  BidiRestoreSavedResults(inst);
  BidiReadIniFunc(inst);
  if (BidiQueryFull(inst) == 1 && BidiIniHasFlag(inst)) {
    const std::vector<uint64_t> queried = QueryItems(inst);
    SettingsInstance* next = fuzz::SampleInstance(0);
    if (next == nullptr) fuzz::Broken("no second instance of the sample printer");
    BidiRestoreSavedResults(next);
    if (QueryItems(next) != queried) fuzz::Broken("stored device-query results do not restore as queried");
  }
  fuzz::CloseAll();
  return 0;
}
