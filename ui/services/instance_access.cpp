// Instance wrappers and private-byte accessors.
#include "ui/services/instance_access.h"

#include <cstring>

#include "settings/instance/instance_create.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"

namespace {

// Fixed size of the public part: of the 1236 devmode bytes, the private part takes the remaining
// 1016.
constexpr uint32_t kDevmodePublicBytes = 220;

// The devmode offset of a region-1 item of the static table.
uint32_t DevmodeOffset(ItemId id) { return static_cast<uint32_t>(SettingItemTableRows()[id - 1].offset); }

// Narrows the item's value to its low eight bits, so a value of 0x100 would come back as 0.
uint8_t FlagByte(const SettingsInstance* instance, ItemId id) {
  return static_cast<uint8_t>(ItemGetValue(instance, id));
}

}  // namespace

uint8_t* DevmodeGetPrivatePart(uint8_t* devmode) {
  // The null test comes before the addition, so a missing devmode yields null and not a small
  // bogus address. The size isn't checked here; the caller must pass a full driver devmode.
  return devmode != nullptr ? devmode + kDevmodePublicBytes : nullptr;
}

uint8_t DevmodeGetMachineType(const uint8_t* devmode) {
  // Returns the whole byte, not just the colour bit: with colour and feed both set the result is
  // 0x03. The offset comes from table row id - 1, so item ids start at 1. A null devmode gives 0,
  // the same as no bits set.
  return devmode != nullptr ? devmode[DevmodeOffset(Item::zdmMachineTypeColor)] : 0;
}

uint8_t DevmodeGetNupPostKind(const uint8_t* devmode) {
  return devmode != nullptr ? devmode[DevmodeOffset(Item::zdmNUPPOSTKind)] : 0;
}

int16_t DevmodeGetColor(const uint8_t* devmode) {
  int16_t color = 0;
  // Copied bytewise because a byte pointer promises no alignment for a 16-bit read. The sign
  // survives: stored bytes FE FF give -2.
  if (devmode != nullptr) std::memcpy(&color, devmode + DevmodeOffset(Item::dmColor), sizeof(color));
  return color;
}

uint8_t InstGetPrintLog(const SettingsInstance* instance) { return FlagByte(instance, Item::zdmPrintLog); }
uint8_t InstGetNoPermission(const SettingsInstance* instance) { return FlagByte(instance, Item::zdmNoPermission); }
uint8_t InstGetPresentUiMode(const SettingsInstance* instance) { return FlagByte(instance, Item::zdmPresentUIMode); }
uint8_t InstGetUserCodeGet(const SettingsInstance* instance) { return FlagByte(instance, Item::zdmUserCodeGet); }

// InstCreateEx takes the flags before the kind. Both are integers, so swapping them would still
// compile.
SettingsInstance* InstCreateWithKind(HANDLE printer, HANDLE printer2, void* reserved, uint32_t kind,
                                     const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  return InstCreateEx(printer, printer2, reserved, 0, kind, 0, printerInfo, driverInfo);
}

SettingsInstance* InstCreateWithFlags(HANDLE printer, HANDLE printer2, void* reserved, uint16_t flags, uint32_t kind,
                                      const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  return InstCreateEx(printer, printer2, reserved, flags, kind, 0, printerInfo, driverInfo);
}

SettingsInstance* InstCreateWithArg(HANDLE printer, HANDLE printer2, void* reserved, uint32_t kind, uint64_t argument,
                                    const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  return InstCreateEx(printer, printer2, reserved, 0, kind, argument, printerInfo, driverInfo);
}

SettingsInstance* InstCreateWithKindNoDriverInfo(HANDLE printer, HANDLE printer2, void* reserved, uint32_t kind,
                                                 const PRINTER_INFO_2W* printerInfo) {
  // With no driver info to pass on, this goes through InstCreateWithInfo, whose parameter list
  // ends at the printer info.
  return InstCreateWithInfo(printer, printer2, reserved, 0, kind, 0, printerInfo);
}

void InstDestroyAs(SettingsInstance* instance, uint16_t releaseType) { InstDestroy(instance, releaseType); }
