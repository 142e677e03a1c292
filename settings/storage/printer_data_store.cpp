// Class loads and saves of setting items to printer data and the settings
// INI, and the single-item encodings they use.
#include "settings/storage/printer_data_store.h"

#include <cstring>
#include <iterator>

#include "platform/registry.h"
#include "platform/system.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/model/upcalls.h"
#include "settings/storage/admin_locks.h"
#include "settings/storage/env.h"
#include "settings/storage/font_tables.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/ini_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/shared_lock.h"

namespace {

constexpr uint32_t kItemActionFirst = 211;
constexpr uint32_t kItemActionLast = 226;
constexpr uint32_t kItemUserInfoFirst = 1169;
constexpr uint32_t kItemUserInfoLast = 1184;
constexpr uint32_t kItemSpecialFuncFirst = 1185;
constexpr uint32_t kItemSpecialFuncLast = 1200;
constexpr uint32_t kItemLockInfoFirst = 1201;
constexpr uint32_t kItemLockInfoLast = 1216;
constexpr uint32_t kItemCustomFuncFirst = 1462;
constexpr uint32_t kItemCustomFuncLast = 1493;
constexpr uint32_t kItemFontCountFirst = 10004;
constexpr uint32_t kItemFontBlockLast = 10009;
constexpr uint32_t kFirstLoadedRow = 34;  // items 1 to 34 are the public devmode fields
constexpr uint32_t kCommonBlockFirst = 697;
constexpr uint32_t kCommonBlockLast = 722;
constexpr size_t kScratchBytes = sizeof(InstanceState::prnScratch);
constexpr int kNumberChars = 16;
constexpr WCHAR kActionKey[] = u"zdmAction";

struct LockGroup {
  uint32_t first;
  uint32_t last;
  uint32_t typeCode;
  const WCHAR* valueName;
};
constexpr LockGroup kLockGroups[3] = {
    {10386, 10417, kItemTypeUInt32, u"zdmLockInfo"},
    {10418, 10425, kItemTypeUInt8, u"zdmLock000InfoBit"},
    {10426, 10433, kItemTypeUInt8, u"zdmLock001InfoBit"},
};

// The group an id belongs to, or none.
const LockGroup* GroupOf(uint64_t id) {
  // The groups lie next to each other: most items are outside them all.
  if (id < kLockGroups[0].first || id > kLockGroups[std::size(kLockGroups) - 1].last) return nullptr;
  for (const LockGroup& g : kLockGroups) {
    if (id >= g.first && id <= g.last) return &g;
  }
  return nullptr;
}

bool IsDrivePath(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }

bool IsTextType(uint32_t type) {
  return type == kItemTypeAnsiText || type == kItemTypeWideText || type == kItemTypeAnsiTextAlt ||
         type == kItemTypeWideTextAlt;
}

// Lends a descriptor another value name and type code; restores both.
class DescriptorLoan {
 public:
  DescriptorLoan(SettingsInstance* inst, SettingItem* item, const WCHAR* valueName, uint32_t typeCode)
      : inst_(inst), item_(item), valueName_(item->valueName), attributes_(item->attributes) {
    item->valueName = valueName;
    item->attributes = ItemMakeAttributes(typeCode, ItemLength(item), ItemRegion(item));
    ItemReadsRowChanged(inst_, item_);
  }
  ~DescriptorLoan() {
    item_->valueName = valueName_;
    item_->attributes = attributes_;
    ItemReadsRowChanged(inst_, item_);
  }
  DescriptorLoan(const DescriptorLoan&) = delete;
  DescriptorLoan& operator=(const DescriptorLoan&) = delete;

 private:
  SettingsInstance* inst_;
  SettingItem* item_;
  const WCHAR* valueName_;
  uint64_t attributes_;
};

// The instance's settings INI, copied out of the buffer the path builder
// refills.
void CopySettingsIni(SettingsInstance* inst, WCHAR (&out)[MAX_PATH]) {
  out[0] = 0;
  const WCHAR* path = PathGetSettingsIni(inst);
  if (path != nullptr) StrCopyW(out, MAX_PATH, path);
}

// Whether region-1/3 and store-2 items may be read from the INI.
bool IniReadAllowed(const SettingsInstance* inst) {
  const InstanceState* s = inst->state;
  return s->mode != 1 && s->callerKind != kInstKindDeviceCaps && s->callerKind != kInstKindDocProperties;
}

// The module claim of events 4 and 5: 1 when the item is to be skipped.
bool ModuleSkips(SettingsInstance* inst, uint32_t event, uint32_t flags, SettingItem* item) {
  UcfItemEventData data{flags, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(item)), 0};
  UcfSendEvent(inst, event, &data);
  if (data.skip == 1) return true;
  item->valueName = item->definition != nullptr ? item->definition->keyName : nullptr;
  item->storageKind = kItemStorageIni;
  return false;
}

// C run-time decimal conversion: blanks, an optional sign, digits.
uint32_t ParseDecimal(const WCHAR* text) {
  const WCHAR* p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  bool negative = false;
  if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
  uint32_t v = 0;
  while (*p >= u'0' && *p <= u'9') v = v * 10u + static_cast<uint32_t>(*p++ - u'0');
  return negative ? 0u - v : v;
}

// The value as the item's type keeps it, ready for ItemWriteCurrent.
uint64_t NumberForItem(const SettingItem* item, uint32_t raw) {
  const uint32_t type = ItemType(item);
  if (ItemTypeIsBit(type)) {
    uint32_t cut = 0;
    switch (ItemLength(item)) {
      case 1: cut = raw & 0xFF; break;
      case 2: cut = raw & 0xFFFF; break;
      case 4: cut = raw; break;
      default: cut = 0; break;
    }
    return cut != 0 ? 1 : 0;
  }
  switch (type) {
    case kItemTypeInt8: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(raw)));
    case kItemTypeInt16: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(raw)));
    case kItemTypeUInt8: return raw & 0xFF;
    case kItemTypeUInt16: return raw & 0xFFFF;
    default: return raw;
  }
}

// One INI value: from section text when given, else from the file.
DWORD ReadIniValue(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, DWORD size,
                   const WCHAR* path, const char* text, uint32_t* position) {
  if (text != nullptr) {
    uint32_t local = 0;
    uint32_t* pos = position != nullptr ? position : &local;
    const int n = IniTextReadValue(key, defaultValue, buffer, static_cast<int>(size), text, pos);
    return n > 0 ? static_cast<DWORD>(n) : 0;
  }
  return IniReadString(section, key, defaultValue, buffer, size, path);
}

bool EqualsSnapshot(const SettingsInstance* inst, const SettingItem* item) {
  if (ItemTypeIsBit(ItemType(item))) return ItemReadCurrent(inst, item) == ItemReadSnapshot(inst, item);
  const uint8_t* current = ItemAddrCurrent(inst, item);
  const uint8_t* snapshot = ItemAddrSnapshot(inst, item);
  return current != nullptr && snapshot != nullptr && std::memcmp(current, snapshot, ItemLength(item)) == 0;
}

bool Usable(const SettingsInstance* inst) {
  return inst != nullptr && inst->state != nullptr && inst->items != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Single items

int PrnIsPrinterItem(const SettingItem* item) {
  if (item == nullptr) return 0;
  const uint64_t id = item->id;
  if (id < 10001 || id > 10434) return 0;
  if (id <= 10011 || id == 10354 || id == 10355) return 0;
  return 1;
}

int PrnSnapshotPrinterItems(SettingsInstance* inst) {
  if (!Usable(inst) || inst->state->snapshot == nullptr) return 0;
  for (uint32_t row = 0; row < inst->itemCount; ++row) {
    SettingItem* item = &inst->items[row];
    if (ItemRegion(item) != static_cast<uint32_t>(kPrnClassPrinter) || !PrnIsPrinterItem(item)) continue;
    if (ItemTypeIsBit(ItemType(item))) {
      ItemWriteSnapshot(inst, item, ItemReadCurrent(inst, item));
      continue;
    }
    const uint8_t* current = ItemAddrCurrent(inst, item);
    uint8_t* snapshot = ItemAddrSnapshot(inst, item);
    if (current != nullptr && snapshot != nullptr) std::memcpy(snapshot, current, ItemLength(item));
  }
  return 1;
}

int PrnReadItem(HANDLE printer, SettingsInstance* inst, SettingItem* item, uint32_t, const void*) {
  if (!Usable(inst) || item == nullptr) return 0;
  if (item->valueName == nullptr) return 1;
  const uint32_t length = ItemLength(item);
  if (length == 0) return 0;
  const uint32_t type = ItemType(item);
  if (ItemTypeIsBit(type)) {
    uint8_t bytes[4] = {};
    if (!PrnReadData(printer, bytes, sizeof(bytes), item->valueName)) return 0;
    uint32_t v = 0;
    std::memcpy(&v, bytes, sizeof(v));
    ItemWriteCurrent(inst, item, v != 0 ? 1 : 0);
    return 1;
  }
  uint8_t* target = ItemAddrCurrent(inst, item);
  if (target == nullptr) return 0;
  uint8_t* scratch = inst->state->prnScratch;
  uint8_t* allocated = nullptr;
  if (length > kScratchBytes) {
    allocated = static_cast<uint8_t*>(MemAllocZeroed(length));
    if (allocated == nullptr) return 0;
    scratch = allocated;
  }
  std::memset(scratch, 0, length);
  const int ok = PrnReadData(printer, scratch, length, item->valueName);
  if (ok) {
    // A text from printer data always ends inside its field.
    if (type == kItemTypeAnsiText || type == kItemTypeAnsiTextAlt) {
      scratch[length - 1] = 0;
    } else if ((type == kItemTypeWideText || type == kItemTypeWideTextAlt) && length >= 2) {
      const uint32_t last = (length / 2) * 2 - 2;
      scratch[last] = 0;
      scratch[last + 1] = 0;
    }
    std::memcpy(target, scratch, length);
  }
  MemFree(allocated);
  return ok ? 1 : 0;
}

int PrnWriteItemToData(HANDLE printer, SettingsInstance* inst, SettingItem* item) {
  if (!Usable(inst) || item == nullptr) return 0;
  if (item->valueName == nullptr) return 1;
  const uint32_t type = ItemType(item);
  uint8_t bytes[4] = {};
  const void* data = bytes;
  DWORD size = 0;
  if (ItemTypeIsBit(type)) {
    bytes[0] = ItemReadCurrent(inst, item) != 0 ? 1 : 0;
    size = 4;
  } else if (type >= kItemTypeInt8 && type <= kItemTypeUInt32) {
    const uint32_t v = static_cast<uint32_t>(ItemReadCurrent(inst, item));
    std::memcpy(bytes, &v, sizeof(v));  // little-endian image
    size = (type == kItemTypeInt8 || type == kItemTypeUInt8) ? 1 : (type == kItemTypeInt16 || type == kItemTypeUInt16) ? 2 : 4;
  } else {
    const uint8_t* at = ItemAddrCurrent(inst, item);
    if (at == nullptr) return 1;
    data = at;
    size = ItemLength(item);
  }
  if (item->id == Item::zdmLogging) return PrnWriteDataTyped(printer, data, size, REG_DWORD, item->valueName);
  return PrnWriteData(printer, data, size, item->valueName);
}

int PrnReadItemFromIni(SettingsInstance* inst, SettingItem* item, const WCHAR* iniPath, const char* text,
                       uint32_t* position) {
  if (!Usable(inst) || item == nullptr) return 0;
  if (!IsDrivePath(iniPath) || item->valueName == nullptr) return 1;
  const WCHAR* section = item->section != nullptr ? item->section : IniGetPrinterSection(inst);
  if (section == nullptr) return 0;
  const uint32_t type = ItemType(item);
  if (IsTextType(type)) {
    const uint32_t length = ItemLength(item);
    const DWORD chars = length + 1;
    auto* value = static_cast<WCHAR*>(MemAllocZeroed(chars * sizeof(WCHAR)));
    if (value == nullptr) return 0;
    const uint32_t start = position != nullptr ? *position : 0;
    const DWORD n = ReadIniValue(section, item->valueName, u"", value, chars, iniPath, text, position);
    int result = 0;
    if (n > 0) {
      ItemSetString(inst, item, value);
      result = 1;
    } else if (kSettingsUpcalls.UcfIsMaskedItem(static_cast<uint16_t>(item->id))) {
      // An empty value and an absent key differ for the masked items: ask
      // again with a default that a present empty key never returns.
      WCHAR probe[2] = {};
      uint32_t again = start;
      ReadIniValue(section, item->valueName, u"*", probe, 2, iniPath, text, &again);
      if (probe[0] == 0) {
        ItemSetString(inst, item, u"");
        result = 1;
      }
    }
    MemFree(value);
    return result;
  }
  WCHAR number[kNumberChars] = {};
  if (ReadIniValue(section, item->valueName, u"", number, kNumberChars, iniPath, text, position) == 0) return 0;
  ItemWriteCurrent(inst, item, NumberForItem(item, ParseDecimal(number)));
  return 1;
}

int PrnWriteItemToIni(HANDLE, SettingsInstance* inst, SettingItem* item, const WCHAR* iniPath, char* text,
                      size_t textSize, uint32_t* position) {
  if (!Usable(inst) || item == nullptr) return 0;
  if (!IsDrivePath(iniPath) || item->valueName == nullptr) return 1;
  const WCHAR* section = item->section != nullptr ? item->section : IniGetPrinterSection(inst);
  if (section == nullptr) return 0;
  const uint32_t type = ItemType(item);
  WCHAR number[kNumberChars] = {};
  WCHAR* value = number;
  WCHAR* allocated = nullptr;
  if (IsTextType(type)) {
    allocated = static_cast<WCHAR*>(MemAllocZeroed((ItemLength(item) + 1) * sizeof(WCHAR)));
    if (allocated == nullptr) return 0;
    ItemGetString(inst, item, allocated);
    value = allocated;
  } else {
    const uint64_t v = ItemReadCurrent(inst, item);
    if (ItemTypeIsBit(type)) {
      StrFormatW(number, kNumberChars, u"%d", v != 0 ? 1 : 0);
    } else if (type == kItemTypeCounter32) {
      StrFormatW(number, kNumberChars, u"%ld", static_cast<int32_t>(v));
    } else if (type == kItemTypeUInt8 || type == kItemTypeUInt16) {
      StrFormatW(number, kNumberChars, u"%u", static_cast<uint32_t>(v));
    } else if (type == kItemTypeUInt32) {
      StrFormatW(number, kNumberChars, u"%lu", static_cast<uint32_t>(v));
    } else {
      StrFormatW(number, kNumberChars, u"%d", static_cast<int32_t>(v));
    }
  }
  int result = 0;
  if (text != nullptr) {
    result = position != nullptr ? IniTextAppendLine(position, item->valueName, value, text, textSize) : 0;
  } else {
    result = IniWriteString(section, item->valueName, value, iniPath);
  }
  MemFree(allocated);
  return result ? 1 : 0;
}

int PrnWriteItem(HANDLE printer, SettingsInstance* inst, SettingItem* item, const WCHAR* iniPath) {
  if (!Usable(inst) || item == nullptr) return 0;
  const uint32_t region = ItemRegion(item);
  if (region != 1 && region != 3 && item->storageKind == kItemStoragePrinter) {
    return PrnWriteItemToData(printer, inst, item);
  }
  if (item->storageKind == kItemStorageIni) {
    WCHAR path[MAX_PATH] = {};
    if (iniPath != nullptr) {
      StrCopyW(path, MAX_PATH, iniPath);
    } else {
      CopySettingsIni(inst, path);
    }
    return PrnWriteItemToIni(printer, inst, item, path, nullptr, 0, nullptr);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Class loads and saves

int PrnLoadItems(HANDLE printer, SettingsInstance* inst, int itemClass, uint32_t flags, const void*) {
  if (!Usable(inst)) return 0;
  SharedLockHold hold(inst);
  if (!hold.held()) return 0;
  WCHAR ini[MAX_PATH];
  CopySettingsIni(inst, ini);
  const bool iniReads = IniReadAllowed(inst);
  SettingItem* action = nullptr;
  int enabledFunctions = 0;

  for (uint32_t row = kFirstLoadedRow; row < inst->itemCount; ++row) {
    SettingItem* item = &inst->items[row];
    const uint64_t id = item->id;
    if (id >= kCommonBlockFirst && id <= kCommonBlockLast) continue;
    if ((flags & kPrnFlagModuleItems) && ModuleSkips(inst, kUcfEventLoadItem, flags, item)) continue;
    const uint32_t region = ItemRegion(item);
    if (itemClass != kPrnClassAll && static_cast<uint32_t>(itemClass) != region) continue;

    if (id >= kItemUserInfoFirst && id <= kItemUserInfoLast) {
      if (region == 3 && FeatureSwitchIsOn(static_cast<uint32_t>(id - kItemUserInfoFirst))) ++enabledFunctions;
      continue;
    }
    if (id >= kItemLockInfoFirst && id <= kItemLockInfoLast) {
      if (id == kItemLockInfoFirst) UcfSendCommand(inst, kUcfCommandLockSnapshot);
      continue;
    }
    if (id >= kItemSpecialFuncFirst && id <= kItemSpecialFuncLast) {
      ItemWriteCurrent(inst, item, FeatureSwitchIsOn(static_cast<uint32_t>(id - kItemSpecialFuncFirst)));
      continue;
    }
    if (region == 1 || region == 3) {
      if (item->storageKind != kItemStorageIni || !iniReads) continue;
      if (id >= kItemActionFirst && id <= kItemActionLast) {
        if (id == kItemActionFirst) action = item;
        continue;
      }
      PrnReadItemFromIni(inst, item, ini, nullptr, nullptr);
      continue;
    }
    if (item->storageKind == kItemStoragePrinter) {
      if (const LockGroup* group = GroupOf(id)) {
        if (id == group->first) {
          PrnReadGroupedValue(printer, inst, item, 0, group->typeCode, group->valueName, group->first, group->last);
        }
        continue;
      }
      PrnReadItem(printer, inst, item, 0, nullptr);
    } else if (item->storageKind == kItemStorageIni && iniReads) {
      PrnReadItemFromIni(inst, item, ini, nullptr, nullptr);
    }
  }

  if (action != nullptr) {
    DescriptorLoan loan(inst, action, kActionKey, kItemTypeUInt16);
    PrnReadItemFromIni(inst, action, ini, nullptr, nullptr);
  }
  UcfClassEventData end{static_cast<uint64_t>(static_cast<int64_t>(itemClass)), flags};
  UcfSendEvent(inst, kUcfEventLoadEnd, &end);
  if (LockIsDefault(inst)) PrnReadLockDefaults(printer, inst);
  if (enabledFunctions > 0) PrnLoadUserInfoFunctions(inst);
  return 1;
}

int PrnLoadItemsOfClass(HANDLE printer, SettingsInstance* inst, int itemClass, uint32_t flags) {
  return PrnLoadItems(printer, inst, itemClass, flags, nullptr);
}

int PrnLoadSettings(HANDLE printer, int which, SettingsInstance* inst) {
  int ok = 1;
  switch (which) {
    case -1:
      ok = PrnLoadItems(printer, inst, kPrnClassAll, 0, nullptr);
      PrnLoadFontLists(printer, inst);
      break;
    case 1:
      ok = PrnLoadItems(printer, inst, kPrnClassWorking, 0, nullptr);
      ok &= PrnLoadItems(printer, inst, kPrnClassDevmode, 0, nullptr);
      break;
    case 2:
      ok = PrnLoadItems(printer, inst, kPrnClassPrinter, 0, nullptr);
      PrnLoadFontLists(printer, inst);
      break;
    default:
      break;
  }
  return ok;
}

int PrnSaveItems(HANDLE printer, SettingsInstance* inst, int itemClass, uint32_t flags) {
  if (!Usable(inst)) return 0;
  const bool force = (flags & kPrnFlagForce) != 0;
  flags &= ~kPrnFlagForce;
  {
    SharedLockHold hold(inst);
    if (!hold.held()) return 0;
    WCHAR ini[MAX_PATH];
    CopySettingsIni(inst, ini);
    const bool compare = inst->state->mode == 0 && itemClass == kPrnClassPrinter &&
                         inst->state->snapshot != nullptr && !force;
    bool remoteChecked = false;
    bool skipUserCode = false;
    SettingItem* action = nullptr;

    for (uint32_t row = 0; row < inst->itemCount; ++row) {
      SettingItem* item = &inst->items[row];
      const uint64_t id = item->id;
      if ((flags & kPrnFlagCustomFuncs) && (id < kItemCustomFuncFirst || id > kItemCustomFuncLast)) continue;
      if ((flags & kPrnFlagPrinterItems) && !PrnIsPrinterItem(item)) continue;
      if ((flags & kPrnFlagModuleItems) && ModuleSkips(inst, kUcfEventSaveItem, flags, item)) continue;
      if (ItemRegion(item) != static_cast<uint32_t>(itemClass)) continue;
      if (id >= kItemFontCountFirst && id <= kItemFontBlockLast) continue;
      if (const LockGroup* group = GroupOf(id)) {
        if (id == group->first) PrnWriteGroupedValue(printer, inst, item, group->typeCode, group->valueName);
        continue;
      }
      if (id == Item::zdmLogCodeUse || id == Item::zdmLogCode) {
        if (!remoteChecked) {
          remoteChecked = true;
          skipUserCode = PrnIsRemote(inst) && ItemGetValue(inst, Item::zdmServerLogCode) == 0;
        }
        if (skipUserCode) continue;
      }
      if (compare && EqualsSnapshot(inst, item)) continue;
      if (id >= kItemActionFirst && id <= kItemActionLast) {
        if (id == kItemActionFirst) action = item;
        continue;
      }
      PrnWriteItem(printer, inst, item, ini);
    }
    if (action != nullptr) {
      DescriptorLoan loan(inst, action, kActionKey, kItemTypeUInt16);
      PrnWriteItem(printer, inst, action, ini);
    }
    UcfClassEventData end{static_cast<uint64_t>(static_cast<int64_t>(itemClass)), flags};
    UcfSendEvent(inst, kUcfEventSaveEnd, &end);
  }
  if (itemClass == kPrnClassWorking && flags == 0) return PrnSaveItems(printer, inst, kPrnClassWorking, kPrnFlagModuleItems);
  return 1;
}

int PrnSaveSettings(HANDLE printer, SettingsInstance* inst) {
  const int working = PrnSaveItems(printer, inst, kPrnClassWorking, 0);
  const int devmode = PrnSaveItems(printer, inst, kPrnClassDevmode, 0);
  return working && devmode ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Font blocks and user-information functions

int PrnFreeFontItems(SettingsInstance* inst) {
  if (inst == nullptr || inst->buffer == nullptr) return 1;
  for (uint32_t id : {kItemFontList1, kItemFontList2, kItemFontTable}) {
    uint8_t* slot = ItemPointerSlot(inst->buffer, id);
    if (slot == nullptr) continue;
    void* block = nullptr;
    std::memcpy(&block, slot, sizeof(block));
    if (block != nullptr) {
      MemFree(block);
      std::memset(slot, 0, kItemPointerSlotSize);
    }
  }
  return 1;
}

void PrnLoadUserInfoFunctions(SettingsInstance* inst) {
  if (!Usable(inst)) return;
  WCHAR file[MAX_PATH] = {};
  WCHAR section[MAX_PATH] = {};
  bool resolved = false;
  for (uint32_t n = 0; n < 16; ++n) {
    const uint32_t id = kItemUserInfoFirst + n;
    if (!FeatureSwitchIsOn(n)) {
      ItemSetValue(inst, id, 0);
      continue;
    }
    if (!resolved) {
      bool ok = false;
      WCHAR modelIni[MAX_PATH] = {};
      if (const WCHAR* p = PathGetModelInfoIni(inst)) StrCopyW(modelIni, MAX_PATH, p);
      const WCHAR* printerSection = IniGetPrinterSection(inst);
      if (modelIni[0] != 0 && printerSection != nullptr &&
          IniReadString(printerSection, u"UserInfomationFile", u"", file, MAX_PATH, modelIni) > 0 &&
          PathExpandSystemRef(file, MAX_PATH, inst)) {
        WCHAR kind[MAX_PATH] = {};
        IniReadString(u"Common", u"SectionName", u"", kind, MAX_PATH, file);
        if (lstrcmpiW(kind, u"User") == 0) {
          WCHAR user[257] = {};
          DWORD size = 257;
          ok = GetUserNameW(user, &size) && user[0] != 0 && StrCopyW(section, MAX_PATH, user);
        } else if (lstrcmpiW(kind, u"Driver") == 0) {
          const WCHAR* driver = IniGetDriverSection(inst);
          ok = driver != nullptr && driver[0] != 0 && StrCopyW(section, MAX_PATH, driver);
        } else if (lstrcmpiW(kind, u"Printer") == 0) {
          const WCHAR* printer = IniGetPrinterSection(inst);
          ok = printer != nullptr && printer[0] != 0 && StrCopyW(section, MAX_PATH, printer);
        }
      }
      if (!ok) {
        for (uint32_t rest = id; rest <= kItemUserInfoLast; ++rest) ItemSetValue(inst, rest, 0);
        return;
      }
      resolved = true;
    }
    WCHAR key[16] = {};
    StrFormatW(key, 16, u"Function%d", static_cast<int>(n + 1));
    ItemSetValue(inst, id, IniReadInt(section, key, 0, file));
  }
}
