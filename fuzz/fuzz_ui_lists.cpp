// Printer-data values from outside under the lists of the property sheets:
// the values (the printer-data target's input form) are set on the sample
// printer, an instance is made as the printer-interface DLL makes one for a
// sheet, and what the sheets' lists read is read: the device and option
// fonts with the font-substitution table, and every user list (presets,
// quality sets, stamps, custom paper sizes) reloaded as a sheet reloads
// them after a setting file changed. Whatever the values claim, a list reads
// no more entries than it holds and every font name ends inside its entry.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/printer_data_records.h"
#include "platform/spooler.h"
#include "settings/instance/instance_create.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/font_tables.h"
#include "ui/services/font_substitution.h"
#include "ui/services/printer_items.h"
#include "ui/services/ui_lists.h"

namespace {

// A font name read as a sheet's list reads it: a terminated UTF-16 text of
// at most its entry's 32 characters.
void CheckName(const WCHAR* name) {
  if (name == nullptr) fuzz::Broken("a font list answers no name");
  size_t n = 0;
  while (n < 64 && name[n] != 0) ++n;
  if (n >= 64) fuzz::Broken("a font name runs past its entry");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<fuzz::PrinterDataRecord> records = fuzz::ParsePrinterData(data, size);
  fuzz::FreshHost();
  SettingsSetFlavour(SettingsFlavour::Interface);
  HANDLE printer = fuzz::OpenSample();
  for (const fuzz::PrinterDataRecord& r : records) {
    std::u16string name = r.name;
    SetPrinterDataW(printer, name.data(), r.type, const_cast<LPBYTE>(r.data.data()), static_cast<DWORD>(r.data.size()));
  }
  SettingsInstance* inst = InstCreateEx(printer, printer, nullptr, 1, kInstKindInterface, 0, nullptr, nullptr);
  if (inst == nullptr) {
    fuzz::CloseAll();
    return 0;  // the stored values may refuse the printer
  }
  PrnLoadFontLists(printer, inst);
  FontLoadDefaultSubstTable(printer, inst);
  PrnLoadFontTable(printer, inst);
  const uint32_t fonts = FontDeviceFontCount(inst);
  for (uint32_t i = 0; i < fonts && i < 4096; ++i) CheckName(FontDeviceFontName(inst, i));
  CheckName(FontSubstituteFor(inst, u"Arial"));
  ListReloadAll(printer, inst);
  InstDestroy(inst, kInstReleaseDestroy);
  fuzz::CloseAll();
  return 0;
}
