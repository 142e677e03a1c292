// zelt-host jobcodes.
#include "tools/zelt-host/print/show_jobcodes.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/plugin_client.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "ui/services/job_codes.h"
#include "ui/services/job_glue.h"

namespace {

struct Sample {
  uint32_t code;
  uint32_t item;
  const char16_t* value;
};

// Made-up values of every code of mask 14495.
constexpr Sample kSamples[] = {
    {1, Item::zdmUserCode, u"12345678"},
    {2, Item::zdmOwnerName, u"Host Owner"},
    {3, Item::zdmJOBPassword, u"hostpw1"},
    {4, Item::zdmUserID, u"host"},
    {5, Item::zdmDocumentName, u"Sample.doc"},
    {8, Item::zdmStoredPassword, u"box42"},
    {9, Item::wdmAuthenticationUserName, u"hostuser"},
    {10, Item::wdmAuthenticationPassword, u"host secret"},
    {11, Item::wdmAuthenticationNetworkKey, u"netkey"},
};

std::string Narrow(const char16_t* text) { return HostToUtf8(text != nullptr ? text : u""); }

// Null when the item or its definition is absent; RoundTrip then reports the value as not stored,
// with an empty name from Narrow.
const char16_t* KeyName(SettingsInstance* inst, uint32_t id) {
  SettingItem* item = ItemFind(inst, id);
  return item != nullptr && item->definition != nullptr ? item->definition->keyName : nullptr;
}

// Returns a copy, so the bytes outlive a later clearing of the item. An item that is not found or
// has no address gives an empty vector.
std::vector<uint8_t> ItemBytes(SettingsInstance* inst, uint32_t id) {
  SettingItem* item = ItemFind(inst, id);
  const uint8_t* at = item != nullptr ? ItemAddrCurrent(inst, item) : nullptr;
  return at != nullptr ? std::vector<uint8_t>(at, at + ItemLength(item)) : std::vector<uint8_t>();
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_BINARY: return "REG_BINARY";
    case REG_SZ: return "REG_SZ";
    case REG_DWORD: return "REG_DWORD";
    default: return "other type";
  }
}

int RoundTrip(SettingsInstance* inst, FILE* out) {
  for (const Sample& s : kSamples) ItemSetString(inst, ItemFind(inst, s.item), s.value);
  // The log is emptied before sending, so the calls listed below belong to this run.
  vrkjc::ClearLog();
  // A result of 0 means the codes were sent. A failure is only printed here; it does not change
  // the result code.
  const uint32_t sent = PluginJobSendOnce(inst, kJobMaskAll);
  std::fprintf(out, "job codes of mask %u sent to the job-control plug-in: %s\n", kJobMaskAll,
               sent == 0 ? "yes" : "no");
  std::fprintf(out, "plug-in calls:\n");
  for (const std::string& line : vrkjc::ReadLog()) std::fprintf(out, "  %s\n", line.c_str());

  JobCodeSaveItems(inst, kJobMaskAll);
  std::fprintf(out, "printer data of the sample printer:\n");
  for (const Sample& s : kSamples) {
    const char16_t* name = KeyName(inst, s.item);
    DWORD type = 0;
    std::vector<uint8_t> bytes;
    if (name == nullptr || !HostGetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", name, &type, bytes)) {
      std::fprintf(out, "  %s: not stored\n", Narrow(name).c_str());
      continue;
    }
    // Only name, type and size are printed, never the bytes, because some of these values are
    // passwords.
    std::fprintf(out, "  %s: %s, %s%zu bytes\n", Narrow(name).c_str(), TypeName(type),
                 JobCodeIsProtectedItem(s.item) ? "protected, " : "", bytes.size());
  }

  // Every item emptied, then loaded back from printer data alone.
  std::vector<std::vector<uint8_t>> saved;
  // The copies must be taken before the items are cleared, as they are what the loaded values are
  // measured against.
  for (const Sample& s : kSamples) saved.push_back(ItemBytes(inst, s.item));
  // Without this step the old values would still be in the items, and a load that did nothing
  // would pass as equal.
  JobCodeClearItems(inst, kJobMaskAll);
  JobCodeLoadFromPrinterData(inst, kJobMaskAll);
  std::fprintf(out, "loaded back from printer data:\n");
  int rc = 0;
  for (size_t i = 0; i < std::size(kSamples); ++i) {
    const bool equal = ItemBytes(inst, kSamples[i].item) == saved[i];
    // One difference is enough for result 1, but the loop goes on so that every code gets its
    // line.
    if (!equal) rc = 1;
    std::fprintf(out, "  code %u %s: %s\n", kSamples[i].code, Narrow(KeyName(inst, kSamples[i].item)).c_str(),
                 equal ? "equal" : "DIFFERENT");
  }
  for (std::vector<uint8_t>& bytes : saved) std::fill(bytes.begin(), bytes.end(), 0);
  return rc;
}

}  // namespace

int HostShowJobCodes(const std::string& modulesDir, FILE* out) {
  // The plug-in has to be in the driver folder before RoundTrip sends to it. A failure is reported
  // on stderr, not in the job's output.
  if (!HostInstallModule(modulesDir + "/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL")) {
    std::fprintf(stderr, "zelt-host: the job-control stand-in is not built in %s\n", modulesDir.c_str());
    return 1;
  }
  // Job codes are printer data: the printer is opened with the right to change it.
  return HostWithSampleInstanceForChange([out](SettingsInstance* inst) {
    std::fprintf(out, "printer: %s\n", HostToUtf8(kHostSamplePrinterName).c_str());
    const int rc = RoundTrip(inst, out);
    // The load at the end of RoundTrip filled the items again, so they are emptied once more; the
    // result was kept beforehand.
    JobCodeClearItems(inst, kJobMaskAll);
    return rc;
  });
}
