// A setting file from outside (a shipped preset, a user's saved settings,
// an imported file): loaded into a real instance of the sample printer with
// each kind of transfer, filtered by its condition and disable sections,
// added to the preset list and imported into another file. (A save writes
// every item through its own profile write, a minute under the sanitizers:
// the save and load round trip stays with the unit tests.) The
// printer-interface DLL's loader reads it too.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "platform/types.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_filter.h"
#include "ui/services/setting_file_ui.h"

namespace {

int TermByLength(const char* name, void*) { return static_cast<int>(std::strlen(name) & 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FreshHost();
  SettingsInstance* inst = fuzz::SampleInstance(0);
  if (inst == nullptr) fuzz::Broken("no instance of the sample printer");
  WCHAR folder[MAX_PATH] = {};
  if (PathGetSettingsFolder(inst, folder, MAX_PATH) <= 0) fuzz::Broken("the sample printer has no settings folder");
  const std::u16string base(folder);
  const std::u16string file = base + u"\\fuzz.yst";
  const std::u16string imported = base + u"\\imported.yst";
  fuzz::WriteHostFile(file, {data, size});

  SetFileEvalConditionsWith(file.c_str(), TermByLength, nullptr);
  ListAddPresetFiltered(file.c_str(), u"fuzz", u"", 0, inst);
  SetFileReadOsKind(file.c_str(), inst);
  if (const WCHAR* section = IniGetDriverSection(inst)) SetFileMatchesLocks(inst, file.c_str(), section, kSetFileRead);
  SetFileImport(imported.c_str(), file.c_str(), 0, inst);
  // Each profile read parses the whole file again: two kinds of load keep
  // an input under a few seconds.
  for (uint32_t flags : {kSetFileRead, kSetFileRead | kSetFilePreset}) SetFileLoad(inst->printer, file.c_str(), flags, inst);
  // The printer-interface DLL's own loader: its header message, locked
  // values, job-code refresh and merge (a message box nobody answers ends as
  // Escape would).
  SetFileLoadUi(inst->printer, file.c_str(), 0, inst);

  fuzz::CloseAll();
  return 0;
}
