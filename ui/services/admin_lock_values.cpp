// Administrator lock values and the authentication mode in printer data.
#include "ui/services/admin_lock_values.h"

#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/storage/registry_helpers.h"

namespace {

// The N-up lock writes the kind before the layout.
constexpr AdminLockValue kLockValues[] = {
    {&LockIsTray, u"LockTrayData", Item::dmDefaultSource},
    {&LockIsMedia, u"LockMediaData", Item::zdmMediaType},
    {&LockIsPrintType, u"LockPrnMethodData", Item::zdmLockPrnMethod},
    {&LockIsColor, u"LockColorData", Item::dmColor},
    {&LockIsNupKind, u"LockNUPPOSTKindData", Item::zdmNUPPOSTKind},
    {&LockIsNupKind, u"LockNUPTypeData", Item::zdmNUPType},
    {&LockIsDuplex, u"LockDuplexTypeData", Item::zdmDuplexType},
};

}  // namespace

// The span points at a constant table with static lifetime, so callers may keep it.
std::span<const AdminLockValue> AdminLockValueTable() { return kLockValues; }

int PrnSaveAdminLocks(HANDLE printer, SettingsInstance* instance) {
  for (const AdminLockValue& lock : kLockValues) {
    // A lock not in force is skipped, not erased: a value written by an earlier save stays in the
    // printer data.
    if (!lock.inForce(instance)) continue;
    const auto value = static_cast<uint32_t>(ItemGetValue(instance, lock.item));
    // Low byte first, whatever the machine's byte order: 0x10004 is written as 04 00 01 00.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    // Values written before the failure stay; nothing is rolled back.
    if (!PrnWriteData(printer, bytes, sizeof(bytes), lock.valueName)) return 0;
  }
  return 1;
}

int PrnReadLockInfoBit(HANDLE printer, uint8_t* out, uint16_t itemId) {
  if (out == nullptr) return 0;
  const WCHAR* name = nullptr;
  if (itemId == Item::zdmLock000InfoBitDefault) {
    name = u"zdmLock000InfoBit";
  } else if (itemId == Item::zdmLock001InfoBitColor) {
    name = u"zdmLock001InfoBit";
  } else {
    return 0;
  }
  // Read into a local first, so a failed read leaves the caller's byte as it was.
  uint8_t value = 0;
  if (!PrnReadData(printer, &value, sizeof(value), name)) return 0;
  *out = value;
  return 1;
}

int PrnReadAuthenticationMode(HANDLE printer, uint32_t* out) {
  if (out == nullptr) return 0;
  // The bytes are put together low byte first, matching PrnSaveAdminLocks: 02 00 00 00 gives 2.
  // *out is assigned after a successful read, never before.
  uint8_t bytes[4] = {};
  if (!PrnReadData(printer, bytes, sizeof(bytes), u"AuthenticationMode")) return 0;
  *out = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return 1;
}
