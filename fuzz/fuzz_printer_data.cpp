// Printer-data values from outside (another machine's driver, an older
// version, a damaged spooler store): set on the sample printer, then an
// instance is made over them and every loader runs (settings of each class,
// administrator locks, lock defaults, font tables). A value set through the
// spooler reads back equal; the settings the library saves, loaded into a
// new instance and saved again, come back to the same values.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/printer_data_records.h"
#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/admin_locks.h"
#include "settings/storage/font_tables.h"
#include "settings/storage/printer_data_store.h"

namespace {

using Values = std::map<std::u16string, std::pair<DWORD, std::vector<uint8_t>>>;

Values AllValues(HANDLE printer) {
  Values out;
  for (DWORD index = 0;; ++index) {
    WCHAR name[256];
    DWORD nameBytes = 0, type = 0, dataBytes = 0;
    std::vector<uint8_t> data(1 << 16);
    if (EnumPrinterDataW(printer, index, name, sizeof name, &nameBytes, &type, data.data(),
                         static_cast<DWORD>(data.size()), &dataBytes) != ERROR_SUCCESS)
      break;
    data.resize(dataBytes);
    out[name] = {type, data};
  }
  return out;
}

void LoadEverything(HANDLE printer, SettingsInstance* inst) {
  PrnLoadSettings(printer, kPrnClassAll, inst);
  PrnLoadAdminLocks(printer, inst);
  PrnReadLockDefaults(printer, inst);
  PrnLoadFontLists(printer, inst);
  PrnLoadFontTable(printer, inst);
}

void SaveEverything(HANDLE printer, SettingsInstance* inst) {
  // The printer items: each one is a printer-data value. (The working
  // items go to the settings INI, which the setting-file target covers.)
  PrnSaveItems(printer, inst, kPrnClassPrinter, kPrnFlagForce);
  PrnWriteLockDefaults(printer, inst);
  PrnWriteFontTable(printer, inst, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<fuzz::PrinterDataRecord> records = fuzz::ParsePrinterData(data, size);
  fuzz::FreshHost();
  HANDLE printer = fuzz::OpenSample();
  for (const fuzz::PrinterDataRecord& r : records) {
    std::u16string name = r.name;
    if (SetPrinterDataW(printer, name.data(), r.type, const_cast<LPBYTE>(r.data.data()),
                        static_cast<DWORD>(r.data.size())) != ERROR_SUCCESS)
      continue;
    std::vector<uint8_t> back(r.data.size() + 1);
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, name.data(), &type, back.data(), static_cast<DWORD>(back.size()), &needed) !=
            ERROR_SUCCESS ||
        type != r.type || needed != r.data.size() ||
        (needed != 0 && std::memcmp(back.data(), r.data.data(), needed) != 0))
      fuzz::Broken("a printer-data value does not read back as it was set");
  }

  SettingsInstance* first = fuzz::SampleInstance(0);
  if (first == nullptr) return 0;  // the stored values may refuse the printer
  LoadEverything(printer, first);
  SaveEverything(printer, first);

  // The library's own saves reach a fixed point: what one instance loads and
  // saves, the next loads and saves unchanged. (The first round may still
  // change the stored form, e.g. the region bases a reader sets.)
  Values saved;
  for (int round = 0; round < 2; ++round) {
    SettingsInstance* next = fuzz::SampleInstance(0);
    if (next == nullptr) fuzz::Broken("the library's own saved settings refuse the printer");
    LoadEverything(printer, next);
    SaveEverything(printer, next);
    if (round == 0) {
      saved = AllValues(printer);
      continue;
    }
    const Values again = AllValues(printer);
    if (again == saved) break;
    for (const auto& [name, value] : again) {
      auto before = saved.find(name);
      if (before != saved.end() && before->second == value) continue;
      std::fprintf(stderr, "value %s differs:", HostToUtf8(name).c_str());
      if (before != saved.end())
        for (size_t k = 0; k < value.second.size() && k < before->second.second.size(); ++k)
          if (value.second[k] != before->second.second[k]) std::fprintf(stderr, " %zu", k);
      std::fprintf(stderr, "\n");
    }
    fuzz::Broken("saved settings do not load and save back to the same values");
  }
  fuzz::CloseAll();
  return 0;
}
