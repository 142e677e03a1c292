/*
 * Writes a settings instance to a stream as three text blocks, always in the same order. Options
 * and trays come from item codes looked up by id. The substitution rows sit in a separate table
 * that the instance holds only a pointer to, next to an item with the row count. Nothing in the
 * instance is changed.
 */
#include "tools/zelt-host/sheets/show_device_config.h"

#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/text.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/font_tables.h"
#include "ui/features/device_config.h"
#include "ui/services/static_tables.h"

namespace {

constexpr int kTrays = 32;

// The field's capacity is passed along with the text, so the length is bounded by the field.
std::string Narrow(const WCHAR* text, size_t chars) { return HostToUtf8(std::u16string(text, StrLenW(text, chars))); }

}  // namespace

int HostShowDeviceConfig(SettingsInstance* inst, FILE* out) {
  std::fprintf(out, "installed options:");
  int installed = 0;
  // A row with id 0 ends the table, so 0 cannot be an option's id.
  for (const DeviceOptionRow* row = ModelDeviceOptionTable(0); row->id != 0; ++row) {
    if (DeviceOptionInstalled(inst, row) == 0) continue;
    std::fprintf(out, " %u", row->id);
    ++installed;
  }
  std::fprintf(out, installed == 0 ? " none\n" : "\n");
  std::fprintf(out, "tray rows (tray, paper, orientation, media, lock):\n");
  for (int n = 0; n < kTrays; ++n) {
    // A tray without a field code is left out, and n is its item offset, not a running number:
    // with only offset 1 set, the single row starts with 1.
    if (ItemGetCodeById(inst, Item::zdmTrayField0 + n) == 0) continue;
    std::fprintf(out, "  %d %llu %llu %llu %llu\n", n,
                 static_cast<unsigned long long>(ItemGetCodeById(inst, Item::zdmTray1Paper + n)),
                 static_cast<unsigned long long>(ItemGetCodeById(inst, Item::zdmTrayOrient0 + n)),
                 static_cast<unsigned long long>(ItemGetCodeById(inst, Item::zdmTray1Media + n)),
                 static_cast<unsigned long long>(ItemGetCodeById(inst, Item::zdmTrayLock0 + n)));
  }
  const auto count = static_cast<uint32_t>(ItemGetValue(inst, Item::zdmFontTableNum));
  FontSubstitutionPair* table = nullptr;
  if (const uint8_t* slot = ItemPointerSlot(inst->buffer, Item::zdmFontTable); slot != nullptr) {
    // The slot is a byte pointer into the buffer, so the stored pointer is copied out bytewise
    // instead of read through a cast.
    std::memcpy(&table, slot, sizeof table);
  }
  // Without a table the count item is ignored and 0 is printed.
  std::fprintf(out, "substitution rows: %u\n", table != nullptr ? count : 0);
  for (uint32_t i = 0; table != nullptr && i < count; ++i) {
    std::fprintf(out, "  \"%s\" > \"%s\"\n", Narrow(table[i].trueType, 32).c_str(), Narrow(table[i].device, 32).c_str());
  }
  return 0;
}
