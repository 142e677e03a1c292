// Administrator locks kept in printer data.
#include "settings/storage/admin_locks.h"

#include <cstring>

#include "platform/text.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/model/upcalls.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/registry_helpers.h"

namespace {

constexpr WCHAR kLockDefaultValue[] = u"LockDefaultData";

// Items that must never reach a buffer every user of the printer can read:
// the job, stored, save and print-and-save passwords, the authentication
// password and network keys, and item 1552.
constexpr uint32_t kSecretItems[] = {207, 208, 610, 682, 1113, 1114, 1115, 1116, 1552};

constexpr uint32_t kFeatureTypePickOne = 1;
constexpr uint32_t kFeatureTypeNumeric = 8;

// Whether the item's value name exists in printer data (only the lock values
// of 4 bytes are read here).
int ReadLockValue(HANDLE printer, const WCHAR* name, uint32_t* value) {
  // A failed read leaves value as it was, so a caller must test the answer before using it. On
  // success the four bytes are taken in the machine's own byte order.
  uint8_t bytes[4] = {};
  if (!PrnReadData(printer, bytes, sizeof(bytes), name)) return 0;
  std::memcpy(value, bytes, sizeof(*value));
  return 1;
}

void ClearPointerSlots(uint8_t* buffer) {
  for (int i = 0; i < 4; ++i) {
    if (uint8_t* slot = ItemPointerSlotAddress(buffer, i)) std::memset(slot, 0, kItemPointerSlotSize);
  }
}

// Lends an item another value name and type, so that the ordinary item reads and writes reach the
// group value. The item's own name and attributes are saved before the first Apply and put back by
// the destructor on every way out.
class Lend {
 public:
  Lend(SettingsInstance* inst, SettingItem* item, const WCHAR* name, uint32_t type)
      : inst_(inst), item_(item), name_(item->valueName), attributes_(item->attributes) {
    Apply(name, type);
  }
  void Apply(const WCHAR* name, uint32_t type) {
    item_->valueName = name;
    // Built from the saved attributes, so length and region stay the item's own and Apply can
    // follow Restore with the same result.
    item_->attributes = ItemMakeAttributes(type, ItemAttrLength(attributes_), ItemAttrRegion(attributes_));
    // Follows both assignments, here and in Restore, so that the item store is told of a complete
    // row.
    ItemReadsRowChanged(inst_, item_);
  }
  void Restore() {
    item_->valueName = name_;
    item_->attributes = attributes_;
    ItemReadsRowChanged(inst_, item_);
  }
  ~Lend() { Restore(); }
  Lend(const Lend&) = delete;
  Lend& operator=(const Lend&) = delete;

 private:
  SettingsInstance* inst_;
  SettingItem* item_;
  // Only the pointer is held, as with the lent name, which must stay valid until Restore.
  const WCHAR* name_;
  uint64_t attributes_;
};

}  // namespace

int PrnReadGroupedValue(HANDLE printer, SettingsInstance* inst, SettingItem* first, int store, uint32_t typeCode,
                        const WCHAR* valueName, uint32_t firstId, uint32_t lastId) {
  if (inst == nullptr || first == nullptr) return 1;
  Lend lend(inst, first, valueName, typeCode);
  int read = 0;
  if (store == 1 || store == 3) {
    WCHAR ini[MAX_PATH] = {};
    if (const WCHAR* p = PathGetSettingsIni(inst)) StrCopyW(ini, MAX_PATH, p);
    read = PrnReadItemFromIni(inst, first, ini, nullptr, nullptr);
  } else {
    read = PrnReadItem(printer, inst, first, 0, nullptr);
  }
  if (!read) {
    // A printer without the group value gets it once from the current bits.
    lend.Restore();
    // Each member is read under its own value name, which is why the lend is undone first: a
    // descriptor still lent would look for the missing group value again. Ids without an item are
    // skipped.
    for (uint32_t id = firstId; id <= lastId; ++id) {
      if (SettingItem* member = ItemFind(inst, id)) PrnReadItem(printer, inst, member, 0, nullptr);
    }
    lend.Apply(valueName, typeCode);
    PrnWriteItem(printer, inst, first, nullptr);
  }
  return 1;
}

int PrnWriteGroupedValue(HANDLE printer, SettingsInstance* inst, SettingItem* first, uint32_t typeCode,
                         const WCHAR* valueName) {
  if (inst == nullptr || first == nullptr) return 1;
  Lend lend(inst, first, valueName, typeCode);
  PrnWriteItem(printer, inst, first, nullptr);
  return 1;
}

// Changes the buffer it is given, so PrnWriteLockDefaults passes a copy and the instance keeps its
// own values. An id without an item, or an item without a place in the buffer, is skipped.
void PrnBlankStoredSecrets(SettingsInstance* inst, uint8_t* buffer) {
  if (inst == nullptr || buffer == nullptr) return;
  for (uint32_t id : kSecretItems) {
    const SettingItem* item = ItemFind(inst, id);
    if (item == nullptr) continue;
    if (uint8_t* at = ItemAddrIn(buffer, item)) std::memset(at, 0, ItemLength(item));
  }
  ClearPointerSlots(buffer);
}

// The value is read into a scratch buffer and repaired there, so a missing, short or long value
// leaves lockDefault as it was.
int PrnReadLockDefaults(HANDLE printer, SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr || inst->state->lockDefault == nullptr) return 0;
  auto* blob = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  if (blob == nullptr) return 0;
  DWORD got = 0;
  // A read that succeeds with fewer bytes, such as 100, still fails the length test.
  const int ok = PrnReadData(printer, blob, kSettingsBufferSize, kLockDefaultValue, &got) && got == kSettingsBufferSize;
  if (ok) {
    kSettingsUpcalls.DevmodeSetRegionBases(blob);
    ClearPointerSlots(blob);
    std::memcpy(inst->state->lockDefault, blob, kSettingsBufferSize);
  }
  MemFree(blob);
  return ok ? 1 : 0;
}

int PrnWriteLockDefaults(HANDLE printer, SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr || inst->state->lockDefault == nullptr) return 0;
  auto* blob = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  if (blob == nullptr) return 0;
  std::memcpy(blob, inst->state->lockDefault, kSettingsBufferSize);
  PrnBlankStoredSecrets(inst, blob);
  const int ok = PrnWriteData(printer, blob, kSettingsBufferSize, kLockDefaultValue);
  MemFree(blob);
  return ok;
}

// Item 38 matters only for a numeric feature: type 8 without options gives 1 at 600 and -1 at 0,
// while type 1 with three options gives 0 whatever the item holds.
int PrnResolutionKindOf(uint16_t featureType, int32_t optionCount, int32_t resolutionW) {
  if (featureType == kFeatureTypePickOne) return optionCount > 0 ? 0 : -1;
  if (featureType == kFeatureTypeNumeric) return resolutionW == 0 ? -1 : (optionCount > 0 ? 0 : 1);
  return -1;
}

int CapsResolutionIsFreeValue(SettingsInstance* inst) {
  const uint16_t type = ModelFeatureType(Item::zdmDstResolutionW, inst);
  if (type == 0) return -1;
  const int32_t options = ModelFeatureOptionCount(Item::zdmDstResolutionW, inst);
  return PrnResolutionKindOf(type, options, static_cast<int32_t>(ItemGetValue(inst, Item::zdmDstResolutionW)));
}

// A missing value is noted in complete and the later locks are still tried; an unusable resolution
// lock ends the load at once. Either way the items set so far keep their new values.
int PrnLoadAdminLocks(HANDLE printer, SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr || inst->buffer == nullptr) return 0;
  int complete = 1;
  uint32_t v = 0;
  const auto apply = [&](const WCHAR* name, uint32_t id, uint32_t secondId) {
    // v is shared by the calls and still holds the last lock's value after a failed read, so the
    // items must not be set from it.
    if (!ReadLockValue(printer, name, &v)) {
      complete = 0;
      return;
    }
    ItemSetValue(inst, id, v);
    if (secondId != 0) ItemSetValue(inst, secondId, v);
  };
  if (LockIsTray(inst)) apply(u"LockTrayData", 13, 0);
  if (LockIsMedia(inst)) apply(u"LockMediaData", 54, 0);
  if (LockIsPrintType(inst)) apply(u"LockPrnMethodData", 209, 689);
  if (LockIsColor(inst)) apply(u"LockColorData", 15, 0);
  if (LockIsNupKind(inst)) {
    // Switched on before the two values are read, so it stays on when either is missing.
    ItemSetValue(inst, Item::zdmFuncSelectNup, 1);
    apply(u"LockNUPPOSTKindData", 91, 0);
    apply(u"LockNUPTypeData", 92, 0);
  }
  if (LockIsDuplex(inst)) {
    ItemSetValue(inst, Item::zdmFuncSelectDuplex, 1);
    apply(u"LockDuplexTypeData", 94, 0);
  }
  if (LockIsResolution(inst)) {
    const int kind = CapsResolutionIsFreeValue(inst);
    if (kind < 0) return 0;
    const uint16_t id = static_cast<uint16_t>(ItemGetValue(inst, Item::zdmLockDstResolutionBoth));
    // Only a free-value feature takes the id itself; items 38 and 39 get the row's resolutions in
    // both cases, for example 600 and 600 for id 3.
    if (kind == 1) ItemSetValue(inst, Item::zdmDstResolutionBoth, id);
    const ResolutionEntry* row = CapsFindResolution(id);
    if (row == nullptr) return 0;
    ItemSetValue(inst, Item::zdmDstResolutionW, row->xDpi);
    ItemSetValue(inst, Item::zdmDstResolutionH, row->yDpi);
  }
  if (!complete) return 0;
  // Comes last, because the snapshot is taken from the items set above.
  UcfSendCommand(inst, kUcfCommandLockSnapshot);
  return 1;
}
