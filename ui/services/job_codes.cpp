// Job codes in printer data. Secrets pass through sealed form only: the
// plain bytes are read from and written to the item in place, and every
// buffer that held them opened is wiped before it is freed.
#include "ui/services/job_codes.h"

#include <cstring>
#include <vector>

#include "platform/crypt.h"
#include "platform/kernel.h"
#include "settings/devmode/feature_modules.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/plugin_client.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/shared_lock.h"

namespace {

// Codes 9 to 11 need the authentication feature; codes 1 to 8 are available without it.
constexpr uint32_t kFirstAuthCode = 9;
constexpr uint32_t kLastCode = 11;
// Room a sealed value may take beyond the item's own bytes.
constexpr uint32_t kSealedExtraBytes = 1024;

bool AuthenticationEnabled(SettingsInstance* instance) { return UcfIsFeatureEnabled(instance, 0, 0) != 0; }

uint32_t EffectiveMask(SettingsInstance* instance, uint32_t mask) {
  // With the feature off only the authentication bits are dropped; the rest of the mask still
  // applies.
  return AuthenticationEnabled(instance) ? mask : mask & ~kJobMaskAuthentication;
}

bool IsTextType(uint32_t type) {
  return type == kItemTypeAnsiText || type == kItemTypeAnsiTextAlt || type == kItemTypeWideText ||
         type == kItemTypeWideTextAlt;
}

const WCHAR* KeyNameOf(const SettingItem* item) {
  if (item == nullptr || item->definition == nullptr) return nullptr;
  const WCHAR* name = item->definition->keyName;
  // An empty key name counts as none, so callers have a single null test for a missing item,
  // definition or name.
  return name != nullptr && name[0] != 0 ? name : nullptr;
}

// Lends the descriptor the key name as its value name for one read or write.
class ValueNameLoan {
 public:
  // The item must not be null, and the name must outlive the loan because only the pointer is
  // stored.
  ValueNameLoan(SettingItem* item, const WCHAR* name) : item_(item), saved_(item->valueName) {
    item->valueName = name;
  }
  ~ValueNameLoan() { item_->valueName = saved_; }
  ValueNameLoan(const ValueNameLoan&) = delete;
  ValueNameLoan& operator=(const ValueNameLoan&) = delete;

 private:
  SettingItem* item_;
  const WCHAR* saved_;
};

// The setting item of a job code the instance may use, or none.
SettingItem* ItemOfCode(SettingsInstance* instance, uint32_t code) {
  // Checked here as well as in the mask, so a direct call with a single code is held to the same
  // rule.
  if (code >= kFirstAuthCode && !AuthenticationEnabled(instance)) return nullptr;
  const uint32_t id = PluginJobSettingItem(code);
  return id != 0 ? ItemFind(instance, id) : nullptr;
}

// A text read from outside always ends inside its field.
void TerminateText(uint8_t* at, uint32_t length, uint32_t type) {
  if (type == kItemTypeAnsiText || type == kItemTypeAnsiTextAlt) {
    // Needs a length of at least 1, which ReadSealed ensures by returning early on 0.
    at[length - 1] = 0;
  } else if ((type == kItemTypeWideText || type == kItemTypeWideTextAlt) && length >= 2) {
    // Finds the last whole 16-bit unit: length 8 gives 6, and length 7 gives 4, leaving the odd
    // final byte alone.
    const uint32_t last = (length / 2) * 2 - 2;
    at[last] = 0;
    at[last + 1] = 0;
  }
}

int WriteSealed(HANDLE printer, SettingsInstance* instance, SettingItem* item, const WCHAR* name) {
  uint8_t* at = ItemAddrCurrent(instance, item);
  const uint32_t length = ItemLength(item);
  if (at == nullptr || length == 0) return 0;
  // The blob points straight at the item, so no second plain copy is made here. The whole field is
  // sealed, including whatever follows a text's terminator.
  DATA_BLOB plain{length, at};
  DATA_BLOB sealed{};
  // Nothing is written when the bytes cannot be sealed: never the plain form.
  if (!CryptProtectData(&plain, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &sealed)) return 0;
  const int written = PrnWriteData(printer, sealed.pbData, sealed.cbData, name);
  LocalFree(sealed.pbData);
  return written;
}

int ReadSealed(HANDLE printer, SettingsInstance* instance, SettingItem* item, const WCHAR* name) {
  uint8_t* at = ItemAddrCurrent(instance, item);
  const uint32_t length = ItemLength(item);
  if (at == nullptr || length == 0) return 0;
  // Sized for the sealed form, which is longer than the plain one: a 64-byte item gets 1088 bytes.
  // If the stored value can't be read or is empty, the item keeps its old bytes.
  std::vector<uint8_t> stored(length + kSealedExtraBytes);
  DWORD got = 0;
  if (!PrnReadData(printer, stored.data(), static_cast<DWORD>(stored.size()), name, &got) || got == 0) return 0;
  // Uses the count actually read, not the buffer size, since the unused tail is not part of the
  // sealed value.
  DATA_BLOB sealed{got, stored.data()};
  DATA_BLOB plain{};
  if (!CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &plain)) return 0;
  int result = 0;
  // A value longer than the field is refused and the item stays as it was. A shorter one is
  // padded: 20 bytes in a 64-byte field leave bytes 20 to 63 zero, so no tail of the previous
  // secret remains.
  if (plain.cbData <= length) {
    std::memset(at, 0, length);
    if (plain.cbData > 0) std::memcpy(at, plain.pbData, plain.cbData);
    TerminateText(at, length, ItemType(item));
    result = 1;
  }
  // Runs for accepted and refused values alike, and must come before LocalFree while the memory is
  // still owned.
  SecureZeroMemory(plain.pbData, plain.cbData);
  LocalFree(plain.pbData);
  return result;
}

}  // namespace

// Decides the stored form for both reading and writing. Adding an id here makes values already
// stored plain unreadable, since ReadSealed would try to unseal them.
int JobCodeIsProtectedItem(uint32_t itemId) {
  return itemId == Item::zdmJOBPassword || itemId == Item::zdmStoredPassword ||
                 itemId == Item::wdmAuthenticationPassword || itemId == Item::wdmAuthenticationNetworkKey
             ? 1
             : 0;
}

// ---------------------------------------------------------------------------
// One item under its key name

int PrnReadJobCodeItem(HANDLE printer, SettingsInstance* instance, SettingItem* item) {
  const WCHAR* name = KeyNameOf(item);
  // KeyNameOf returns null for a null item, so this test also covers the item->id access below.
  if (instance == nullptr || instance->state == nullptr || name == nullptr) return 0;
  SharedLockHold lock(instance);
  if (!lock.held()) return 0;
  if (JobCodeIsProtectedItem(static_cast<uint32_t>(item->id))) return ReadSealed(printer, instance, item, name);
  // Declared after the lock, so it is destroyed first: the descriptor gets its own value name back
  // while the lock is still held.
  ValueNameLoan loan(item, name);
  return PrnReadItem(printer, instance, item, 0, nullptr);
}

int PrnWriteJobCodeItem(HANDLE printer, SettingsInstance* instance, SettingItem* item) {
  const WCHAR* name = KeyNameOf(item);
  if (instance == nullptr || instance->state == nullptr || name == nullptr) return 0;
  SharedLockHold lock(instance);
  if (!lock.held()) return 0;
  // Must branch on the same test as PrnReadJobCodeItem, or a value would be written in a form the
  // reader can't take.
  if (JobCodeIsProtectedItem(static_cast<uint32_t>(item->id))) return WriteSealed(printer, instance, item, name);
  ValueNameLoan loan(item, name);
  return PrnWriteItemToData(printer, instance, item);
}

// ---------------------------------------------------------------------------
// One job code

uint32_t JobCodeLoadItem(SettingsInstance* instance, uint32_t code) {
  // The range test comes first, so an unknown code is reported without touching the instance. For
  // a known code the result is 0 even when the feature is off or the read fails; it says the code
  // is valid, not that a value was loaded. The instance must not be null.
  if (code < 1 || code > kLastCode) return kJobCodeUnknown;
  if (SettingItem* item = ItemOfCode(instance, code)) PrnReadJobCodeItem(instance->printer, instance, item);
  return 0;
}

uint32_t JobCodeSaveItem(SettingsInstance* instance, uint32_t code) {
  if (code < 1 || code > kLastCode) return kJobCodeUnknown;
  if (SettingItem* item = ItemOfCode(instance, code)) PrnWriteJobCodeItem(instance->printer, instance, item);
  return 0;
}

uint32_t JobCodeClearItem(SettingsInstance* instance, uint32_t code) {
  if (code < 1 || code > kLastCode) return kJobCodeUnknown;
  SettingItem* item = ItemOfCode(instance, code);
  if (item == nullptr) return 0;
  // Tested by id ahead of the type check, because this item is reset to the number 0 and not to an
  // empty text. Items that are neither this one nor text are left unchanged.
  if (item->id == Item::zdmTelLine) {
    ItemWriteCurrent(instance, item, 0);
  } else if (IsTextType(ItemType(item))) {
    ItemSetString(instance, item, u"");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Masks

namespace {

// Runs the operation on each table row whose bit is in the effective mask, in table order. Rows
// with a job item above 11 are skipped. The operation's result is dropped, so one failing item
// doesn't stop the ones after it, and the return value is always 0.
template <typename Operation>
uint32_t ForEachMasked(SettingsInstance* instance, uint32_t mask, Operation operation) {
  if (instance == nullptr || instance->state == nullptr) return 0;
  mask = EffectiveMask(instance, mask);
  const JobItemRow* rows = PluginJobItemTable();
  for (int i = 0; i < kJobItemRows; ++i) {
    if ((rows[i].maskBit & mask) != 0 && rows[i].jobItem <= kLastCode) operation(instance, rows[i].jobItem);
  }
  return 0;
}

}  // namespace

uint32_t JobCodeLoadFromPrinterData(SettingsInstance* instance, uint32_t mask) {
  // The lock is taken anew for each item inside PrnReadJobCodeItem, not once for the whole mask.
  return ForEachMasked(instance, mask, JobCodeLoadItem);
}

uint32_t JobCodeSaveItems(SettingsInstance* instance, uint32_t mask) {
  return ForEachMasked(instance, mask, JobCodeSaveItem);
}

uint32_t JobCodeClearItems(SettingsInstance* instance, uint32_t mask) {
  // Makes no printer-data write of its own; JobCodeSaveItems with the same mask stores the cleared
  // values.
  return ForEachMasked(instance, mask, JobCodeClearItem);
}
