// Device fonts and the substitution table of the font page.
#include "ui/services/font_substitution.h"

#include <cstring>

#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/model/undo_copies.h"
#include "settings/storage/font_tables.h"
#include "ui/services/printer_items.h"

namespace {

// Counts the terminator, so a usable name has at most 31 characters.
constexpr size_t kFaceChars = 32;

// The item buffer holds the pointer as plain bytes; copying them out avoids relying on the slot's
// alignment. Null when the instance or the slot is missing.
void* SlotValue(SettingsInstance* inst, uint32_t id) {
  void* p = nullptr;
  if (inst == nullptr) return nullptr;
  if (uint8_t* slot = ItemPointerSlot(inst->buffer, id)) std::memcpy(&p, slot, sizeof(p));
  return p;
}

void SetSlot(SettingsInstance* inst, uint32_t id, void* p) {
  if (uint8_t* slot = ItemPointerSlot(inst->buffer, id)) std::memcpy(slot, &p, sizeof(p));
}

// The rows of a font list and their count (0 without rows).
const DeviceFontRecord* FontList(SettingsInstance* inst, uint32_t countId, uint32_t listId, uint32_t* count) {
  // A missing list also gets count 0, so callers that compare an index with the count never touch
  // null rows.
  const auto* rows = static_cast<const DeviceFontRecord*>(SlotValue(inst, listId));
  *count = rows != nullptr ? static_cast<uint32_t>(ItemGetValue(inst, countId)) & 0xFFFF : 0;
  return rows;
}

// Equal within the 32 characters of a face name.
bool SameFace(const WCHAR* face, const WCHAR* name) {
  // A face with no terminator in its 32 characters gives length 32 and matches nothing.
  const size_t length = StrLenW(face, kFaceChars);
  return length < kFaceChars && StrLenW(name, kFaceChars) == length &&
         std::memcmp(face, name, length * sizeof(WCHAR)) == 0;
}

}  // namespace

uint32_t FontDeviceFontCount(SettingsInstance* instance) {
  uint32_t devices = 0;
  uint32_t options = 0;
  FontList(instance, Item::zdmDeviceFontNum, Item::zdmDeviceFont, &devices);
  FontList(instance, Item::zdmOptionFontNum, Item::zdmOptionFont, &options);
  return devices + options;
}

const WCHAR* FontDeviceFontName(SettingsInstance* instance, uint32_t index) {
  uint32_t devices = 0;
  uint32_t options = 0;
  const DeviceFontRecord* deviceFonts = FontList(instance, Item::zdmDeviceFontNum, Item::zdmDeviceFont, &devices);
  const DeviceFontRecord* optionFonts = FontList(instance, Item::zdmOptionFontNum, Item::zdmOptionFont, &options);
  if (index < devices) return deviceFonts[index].name;
  // The index runs through the device fonts, then the option fonts. With 3 and 2 of them, index 4
  // is option font 1 and index 5 gives "". The subtraction cannot wrap, as index is at least
  // devices here.
  if (index - devices < options) return optionFonts[index - devices].name;
  return u"";
}

const WCHAR* FontSubstituteFor(SettingsInstance* instance, const WCHAR* face) {
  const auto* table = static_cast<const FontSubstitutionPair*>(SlotValue(instance, Item::zdmFontTable));
  const auto count = static_cast<int16_t>(ItemGetValue(instance, Item::zdmFontTableNum));
  if (table != nullptr && face != nullptr) {
    // The first matching row wins.
    for (int16_t i = 0; i < count; ++i) {
      if (SameFace(table[i].trueType, face)) return table[i].device;
    }
  }
  // Without a match the first font of the combined list serves, or "" when there is none.
  return FontDeviceFontName(instance, 0);
}

// Takes ownership of rows: they end up in the slot or are freed here, so the caller must not use
// them afterwards. They must come from the allocator behind MemFree.
void FontSetSubstTable(SettingsInstance* instance, uint16_t count, FontSubstitutionPair* rows) {
  if (instance == nullptr || instance->state == nullptr ||
      ItemPointerSlot(instance->buffer, Item::zdmFontTable) == nullptr) {
    MemFree(rows);
    return;
  }
  InstanceState* state = instance->state;
  if (state->keptFontTable == nullptr) {
    // The table in force stays with the undo copies that point at it.
    state->keptFontTable = SlotValue(instance, Item::zdmFontTable);
    // Emptying the slot keeps the release further down from freeing the table just put aside.
    SetSlot(instance, Item::zdmFontTable, nullptr);
  }
  if (rows == nullptr) {
    // Null rows ask for the defaults, and count is ignored.
    FontLoadDefaultSubstTable(instance->printer, instance);
    return;
  }
  // A table an undo copy was taken with stays for that copy.
  if (void* replaced = SlotValue(instance, Item::zdmFontTable); InstUndoHoldsFontTable(instance, replaced) == 0)
    MemFree(replaced);
  // Every name is read within its 32 characters.
  for (uint16_t i = 0; i < count; ++i) {
    rows[i].trueType[kFaceChars - 1] = 0;
    rows[i].device[kFaceChars - 1] = 0;
  }
  // Count and table change together, since FontSubstituteFor bounds its walk by this count.
  ItemSetValue(instance, Item::zdmFontTableNum, count);
  SetSlot(instance, Item::zdmFontTable, rows);
}
