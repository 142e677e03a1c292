/*
 * Reads, writes and checks the status records for user ID, authentication, presets, load share,
 * extended values, tray information and chapters. StatusJobSet, StatusJobVerify and StatusJobGet
 * pick the record's function by status id; it translates between fields at fixed byte offsets of
 * the caller's record and the items of the settings instance. A set or verify answers 1 or -1, a
 * get answers a byte size or -1, and a get without a buffer only tells the size. User ID, user
 * code and account texts are also kept as job values, so their sets write the item first and then
 * the job value. Many gets take input from the record too, such as a preset number or a sub-code,
 * so the caller must fill those fields beforehand.
 */
#include "api/src/status_job.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/src/api_checks.h"
#include "api/src/api_fixups.h"
#include "api/src/api_levels.h"
#include "api/src/api_tables.h"
#include "api/src/api_text.h"
#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "api/src/status_engine.h"
#include "api/src/status_fields.h"
#include "api/src/status_text.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/types.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/command_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/devmode/devmode_validate.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/field_sync.h"
#include "settings/devmode/free_size_module.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_query.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/plugin_client.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "settings/storage/stored_items.h"

namespace {

constexpr int32_t kErrorBadText = 11;
constexpr int32_t kErrorNotOffered = 12;
constexpr int32_t kErrorSetOnly = 13;
constexpr int32_t kErrorNotAdministrator = 14;
// Not limited to load share: the chapter record uses the same code for a conflict with duplex, for
// a hidden print value and for a new chapter the list refuses.
constexpr int32_t kErrorLoadShare = 15;
constexpr int32_t kErrorNoWatermark = 9;

constexpr int32_t kCapsStoredWatermarks = 32;
constexpr int32_t kCapsAuthentication = 82;
constexpr int32_t kCapsPresetCount = 85;
constexpr int32_t kCapsAuthenticationOn = 89;
constexpr int32_t kCapsUserNameLength = 90;
constexpr int32_t kCapsPasswordLength = 91;
// The watermark slot that sub-code 247 writes its copy to, which is why it can't be the source of
// one.
constexpr uint32_t kEditedWatermark = 256;

// Answers -1 so that a caller can record the code and refuse in one return statement. A plain -1
// elsewhere in these functions records no code at that point.
int Fail(SettingsInstance* s, int32_t code) {
  ApiSetLastError(s, code);
  return -1;
}

// A capability through the dispatcher, for the session's own handle; the
// dispatcher keeps the instance's printer handle as it was.
int32_t Capability(SettingsInstance* s, int32_t capsId) {
  // A session without state answers -1, which Offered treats like a capability the model lacks.
  DrvApiState* st = ApiSessionState(s);
  return st != nullptr ? ApiDispatchGetCaps(st->handle, capsId, nullptr) : -1;
}
bool Offered(int32_t answer) { return answer != -1 && answer != 0; }

// Whether value is among the 32-bit values of the getter of capsId: 1, 0,
// or -1 (a count of -1, or no buffer: 100 recorded).
int GetterLists(SettingsInstance* s, int32_t capsId, uint32_t value) {
  // The getter is called twice: without a buffer for the count, then with one of that size. The
  // second call is told the size in bytes, not in values.
  const int32_t count = ApiCallCapsGetter(s, capsId, nullptr, 0);
  if (count == -1) return -1;
  if (count <= 0) return 0;
  std::vector<uint32_t> values;
  try {
    values.resize(static_cast<size_t>(count));
  } catch (...) {
    return Fail(s, kApiErrorInternal);
  }
  const int32_t got = ApiCallCapsGetter(s, capsId, values.data(), values.size() * sizeof(uint32_t));
  if (got < 0) return -1;
  // Both limits are needed. Beyond count the vector ends, and beyond got its elements are still
  // the zeros of resize, which would make a search for value 0 succeed wrongly.
  for (int32_t i = 0; i < got && i < count; ++i)
    if (values[static_cast<size_t>(i)] == value) return 1;
  return 0;
}

// ---- 26 user ID ------------------------------------------------------------------
constexpr TextField kUserIdField{12, 9};

int UserIdSet(SettingsInstance* s, const void* data) {
  StatusText id;
  // A user ID of more than 8 characters leaves no NUL in its field.
  if (!StatusReadField(data, kUserIdField, &id)) return -1;
  // An empty ID skips the character test and is accepted unless the print method is 1 or 2, which
  // both need one.
  if (!id.empty() && StrIsAlnum(id.c_str()) != 1) return -1;
  const uint64_t method = ItemGetValue(s, Item::zdmPrnMethod);
  if (id.empty() && (method == 1 || method == 2)) return -1;
  StatusWriteText(s, Item::zdmUserID, id.c_str());
  // This call gets no text, only the session and the kind of value, so the item must hold the new
  // ID before it.
  ApiWriteJobValue(s, kJobValueUserId);
  return 1;
}

int32_t UserIdGet(SettingsInstance* s, void* out) {
  if (out == nullptr) return kStatusUserIdSize;
  // The flag at offset 8 and the text are cleared first, so each path that finds no usable ID
  // still gives a definite answer: flag 0 and an empty text.
  StatusPutU32(out, 8, 0);
  std::memset(static_cast<char*>(out) + kUserIdField.offset, 0, kUserIdField.width);
  ApiReadJobValues(s, kJobValueUserId);
  StatusText id;
  StatusItemText(s, Item::zdmUserID, &id);
  // An ID longer than 8 characters is answered as none at all, not cut, since a cut ID would be a
  // different one.
  if (!id.empty() && id.size() <= 8) {
    StatusFillField(out, kUserIdField, id, 8);
    StatusPutU32(out, 8, 1);
  }
  return kStatusUserIdSize;
}

// ---- 54, 59, 60 authentication ---------------------------------------------------
uint32_t AuthMode(SettingsInstance* s) {
  // The secure item counts only while authentication is on, which gives 0 for off, 1 for on and 2
  // for on and secure. AuthKeySet writes the two items by the same scheme.
  if (ItemGetValue(s, Item::zdmPrnFuncAuthenticationMode) == 0) return 0;
  return ItemGetValue(s, Item::zdmPrnFuncAuthenticationSecureMode) != 0 ? 2 : 1;
}

// A name or password of the record: characters up to the NUL or count, none
// a lead byte and each allowed in the mode; code 11 for one that is not, -1
// for an empty text or one that reaches the count.
int ReadAccountText(SettingsInstance* s, const void* data, TextField field, int32_t count, int mode,
                    StatusText* out) {
  const char* p = static_cast<const char*>(data) + field.offset;
  // The limit stays one below the field width, so the look at p[n] after the loop is still inside
  // the field. With a limit of 8, an 8-character name stops at its NUL and passes; a ninth
  // character stands where the NUL should be and the text is refused instead of cut.
  const size_t limit = std::min<size_t>(static_cast<size_t>(count), field.width - 1);
  size_t n = 0;
  for (; n < limit && p[n] != 0; ++n) {
    const uint8_t ch = static_cast<uint8_t>(p[n]);
    if (ItemIsAnsiLeadByte(ch) || ItemIsCharAllowed(ch, mode) == 0) return Fail(s, kErrorBadText);
  }
  if (n == 0 || p[n] != 0) return -1;
  out->Clear();
  out->value().assign(p, n);
  return 1;
}

// The name takes bytes 8 to 264 and the password follows at once at 265. The network key also
// starts at 8, but in record 60, so the two never share a record.
constexpr TextField kUserNameField{8, 257};
constexpr TextField kPasswordField{265, 259};
constexpr TextField kNetworkKeyField{8, 33};

// The longest text an item of the record keeps: the capability's count, and
// never more than the item holds.
int32_t ItemLimit(SettingsInstance* s, int32_t count, uint16_t item) {
  const SettingItem* it = ItemFind(s, item);
  // One character of the item's length is set aside for the NUL. If the item is missing the limit
  // is 0, and ReadAccountText then refuses every text.
  const int32_t room = it != nullptr ? static_cast<int32_t>(ItemLength(it)) - 1 : 0;
  return count < room ? count : room;
}

int AuthUserSet(SettingsInstance* s, const void* data) {
  const int32_t on = Capability(s, kCapsAuthenticationOn);
  const int32_t nameCount = Capability(s, kCapsUserNameLength);
  const int32_t passwordCount = Capability(s, kCapsPasswordLength);
  if (!Offered(on) || !Offered(nameCount) || !Offered(passwordCount)) return -1;
  StatusText name, password;
  if (ReadAccountText(s, data, kUserNameField, ItemLimit(s, nameCount, Item::wdmAuthenticationUserName), 1,
                      &name) != 1)
    return -1;
  // The mode is fetched through the public get of this same record, which needs its version in the
  // first four bytes and answers the mode at offset 4.
  uint8_t current[kStatusAuthUserSize] = {};
  const uint32_t version = 1;
  std::memcpy(current, &version, sizeof version);
  DrvApiState* st = ApiSessionState(s);
  if (st == nullptr || ZELTDrvGetStatus(st->handle, 59, current, 1) < 0) return -1;
  const bool secure = StatusFieldU32(current, 4) == 2;
  const char* given = static_cast<const char*>(data) + kPasswordField.offset;
  constexpr int32_t kEmptyPasswordRefusedLevel = 12;
  // The comparison is for equality: at level 12 a secure mode needs a password, while at lower and
  // higher levels an empty one passes.
  if (ApiGetLevel() == kEmptyPasswordRefusedLevel && secure && given[0] == 0) return -1;
  // ReadAccountText refuses an empty text, so an empty password goes around it; password then
  // stays empty and the write below clears the stored one.
  if (given[0] != 0 &&
      ReadAccountText(s, data, kPasswordField, ItemLimit(s, passwordCount, Item::wdmAuthenticationPassword), 2,
                      &password) != 1)
    return -1;
  // Nothing is written until both texts have been read, so a bad password can't leave a new name
  // beside the old password.
  StatusWriteText(s, Item::wdmAuthenticationUserName, name.c_str());
  StatusWriteText(s, Item::wdmAuthenticationPassword, password.c_str());
  ApiWriteJobValue(s, kJobValueAuthUserName);
  ApiWriteJobValue(s, kJobValueAuthPassword);
  return 1;
}

// Windows 9x has no administrator accounts, so every user counts as one there.
bool IsAdministrator() { return EnvIsWin9x() != 0 || EnvIsAdministrator() != 0; }

int AuthKeySet(SettingsInstance* s, const void* data) {
  const int32_t offered = Capability(s, kCapsAuthentication);
  if (!Offered(offered)) return -1;
  if (!IsAdministrator()) return Fail(s, kErrorNotAdministrator);
  const uint32_t mode = StatusFieldU32(data, 4);
  // The capability's answer also tells how far the modes go: with an answer of 1, modes 0 and 1
  // can be set and mode 2 is refused.
  if (mode > 2 || (mode == 2 && offered < 2)) return -1;
  StatusText key;
  // The key is looked at in mode 2 alone; in the other modes its field may hold anything and the
  // stored key stays as it is.
  if (mode == 2) {
    const char* p = static_cast<const char*>(data) + kNetworkKeyField.offset;
    size_t n = 0;
    // Up to 32 printable ASCII characters are taken. The cast to an unsigned byte matters: a
    // character of 0x80 or above could be negative as a plain char and would then fall under the
    // wrong test.
    for (; n < kNetworkKeyField.width - 1 && p[n] != 0; ++n) {
      const uint8_t ch = static_cast<uint8_t>(p[n]);
      if (ch < 0x20 || ch > 0x7E || ItemIsAnsiLeadByte(ch)) return Fail(s, kErrorBadText);
    }
    if (p[n] != 0) return -1;
    key.value().assign(p, n);
  }
  const uint64_t oldMode = ItemGetValue(s, Item::zdmPrnFuncAuthenticationMode);
  const uint64_t oldSecure = ItemGetValue(s, Item::zdmPrnFuncAuthenticationSecureMode);
  const auto putBack = [&] {
    ItemSetValue(s, Item::zdmPrnFuncAuthenticationMode, oldMode);
    ItemSetValue(s, Item::zdmPrnFuncAuthenticationSecureMode, oldSecure);
  };
  // Mode 0 gives the pair 0 and 0, mode 1 gives 1 and 0, mode 2 gives 1 and 1.
  ItemSetValue(s, Item::zdmPrnFuncAuthenticationMode, mode >= 1 ? 1 : 0);
  ItemSetValue(s, Item::zdmPrnFuncAuthenticationSecureMode, mode == 2 ? 1 : 0);
  SettingItem* first = ItemFind(s, Item::zdmPrnFuncAuthenticationMode);
  SettingItem* second = ItemFind(s, Item::zdmPrnFuncAuthenticationSecureMode);
  if (StatusStoreItem(s, first, nullptr) != 1) {
    putBack();
    return -1;
  }
  if (StatusStoreItem(s, second, nullptr) != 1) {
    // By now the first item has been stored with its new value. The old values therefore go back
    // into the items first, and storing the first item again then replaces what was stored.
    putBack();
    StatusStoreItem(s, first, nullptr);
    return -1;
  }
  // The key is written last, after both switches were stored, so a failed store leaves the old key
  // in place.
  if (mode == 2) {
    StatusWriteText(s, Item::wdmAuthenticationNetworkKey, key.c_str());
    ApiWriteJobValue(s, kJobValueAuthNetworkKey);
  }
  return 1;
}

int AuthKeyVerify(SettingsInstance* s, const void* data) {
  // A mode above 2 is nothing the items could hold, so there is nothing to compare and the check
  // passes; AuthKeySet has its own refusal for it.
  const uint32_t mode = StatusFieldU32(data, 4);
  return mode > 2 || AuthMode(s) == mode ? 1 : -1;
}

// ---- 56 preset -----------------------------------------------------------------
constexpr TextField kPresetNameField{264, 37};
// The comment ends at byte 814, and the preset number follows at 816, the next offset divisible by
// four.
constexpr TextField kPresetCommentField{301, 513};
constexpr size_t kPresetAt = 816;

int PresetSet(SettingsInstance* s, const void* data) {
  const uint32_t version = StatusSetVersion(56, StatusFieldU32(data, 0));
  // Version 1 of the record is refused for setting even if its size is known; the preset number is
  // read only after this check.
  if (version < 2 || StatusUsableSize(56, version) == nullptr) return -1;
  const uint32_t number = StatusFieldU32(data, kPresetAt);
  if (number < 1 || number > ListGetPresetCount(s)) return -1;
  // Callers count presets from 1, the item and the list from 0: number 3 is stored and loaded as
  // 2.
  ItemSetValue(s, Item::zdmPresetNo, number - 1);
  ListLoadPreset(s, static_cast<int>(number - 1));
  ItemSaveLockItems(s);
  return 1;
}

// A key of the printer's section of the settings INI as ANSI, cut to chars.
std::string ReadListText(SettingsInstance* s, const WCHAR* key, uint32_t chars) {
  const WCHAR* section = IniGetPrinterSectionCached(s);
  const WCHAR* file = PathGetSettingsIni(s);
  if (section == nullptr || file == nullptr) return {};
  std::vector<WCHAR> wide(chars + 1, 0);
  IniReadString(section, key, u"", wide.data(), chars + 1, file);
  wide[chars] = 0;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  // The count includes the NUL, so 1 means an empty text and 0 a failed conversion; both answer an
  // empty string.
  if (bytes <= 1) return {};
  std::string ansi(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), bytes, nullptr, nullptr) != bytes) return {};
  ansi.resize(static_cast<size_t>(bytes) - 1);
  return ansi;
}

void PutCut(void* out, TextField field, const std::string& text) {
  char* p = static_cast<char*>(out) + field.offset;
  std::memset(p, 0, field.width);
  // ReadListText limits UTF-16 characters, whose ANSI form can take more bytes, so the text is cut
  // again here to the field. The clearing before it supplies the closing NUL.
  std::memcpy(p, text.data(), ItemAnsiCutLength(text.c_str(), static_cast<uint32_t>(field.width - 1)));
}

int32_t PresetGet(SettingsInstance* s, void* out, uint32_t version) {
  // The capability is asked before the buffer is looked at, so even the question for the size
  // fails when the model offers no presets.
  if (!Offered(Capability(s, kCapsPresetCount))) return -1;
  if (out == nullptr) return kStatusPresetSize;
  const StatusSizeRow* row = StatusUsableSize(56, version == 0 ? 2 : version);
  if (row == nullptr || row->size == 0) return Fail(s, kStatusErrorVersion);
  constexpr int32_t kChosenPresetLevel = 14;
  uint32_t number = StatusFieldU32(out, kPresetAt);
  // Number 0 asks for the preset chosen now, which takes level 14 or higher. The item counts from
  // 0, so an item value of 2 becomes number 3, and the range check below covers this number as
  // well as a passed one.
  if (number == 0) {
    if (ApiGetLevel() < kChosenPresetLevel) return Fail(s, kApiErrorValueRefused);
    number = static_cast<uint32_t>(ItemGetValue(s, Item::zdmPresetNo)) + 1;
  }
  const uint32_t count = ListGetPresetCount(s);
  if (number < 1 || number > count) return Fail(s, kApiErrorValueRefused);
  WCHAR key[64] = {};
  ListFormatPresetKey(key, 64, number - 1, 1);
  PutCut(out, kPresetNameField, ReadListText(s, key, 36));
  ListFormatPresetKey(key, 64, number - 1, 2);
  PutCut(out, kPresetCommentField, StatusExpandLineBreaks(ReadListText(s, key, 512)));
  // Written back so that a caller who passed 0 learns which preset was described.
  StatusPutU32(out, kPresetAt, number);
  return kStatusPresetSize;
}

// ---- 61 load share ---------------------------------------------------------------
int LoadShareSet(SettingsInstance* s, const void* data) {
  LoadShareRow rows[kLoadShareRows];
  const int n = ApiGetLoadShareTable(rows);
  const uint32_t value = StatusFieldU32(data, 4);
  const uint64_t old = ItemGetValue(s, Item::zdmLoadShare);
  for (int i = 0; i < n; ++i) {
    if (rows[i].available == 0 || rows[i].apiValue != value) continue;
    // The conflict check is given no value and judges the session as it stands, so the new value
    // has to be in the item first and is taken back if it conflicts.
    ItemSetValue(s, Item::zdmLoadShare, rows[i].optionKind);
    if (ApiLoadShareConflicts(s) != 0) {
      ItemSetValue(s, Item::zdmLoadShare, old);
      return Fail(s, kErrorLoadShare);
    }
    return 1;
  }
  return -1;
}

int LoadShareVerify(SettingsInstance* s, const void* data) {
  LoadShareRow rows[kLoadShareRows];
  const int n = ApiGetLoadShareTable(rows);
  const uint32_t value = StatusFieldU32(data, 4);
  const uint64_t kind = ItemGetValue(s, Item::zdmLoadShare);
  // The check fails when an available row with this value stands for another kind than the one
  // stored. A value found in no available row has nothing to contradict and passes.
  for (int i = 0; i < n; ++i)
    if (rows[i].available != 0 && rows[i].apiValue == value && rows[i].optionKind != kind) return -1;
  return 1;
}

void LoadShareGet(SettingsInstance* s, void* out) {
  LoadShareRow rows[kLoadShareRows];
  const int n = ApiGetLoadShareTable(rows);
  const uint64_t kind = ItemGetValue(s, Item::zdmLoadShare);
  // Without a matching available row the value field stays as the caller passed it.
  for (int i = 0; i < n; ++i)
    if (rows[i].available != 0 && rows[i].optionKind == kind) StatusPutU32(out, 4, rows[i].apiValue);
}

// ---- 50 extended values ------------------------------------------------------------
constexpr size_t kSubCodeAt = 4, kValueAt = 24, kSecondValueAt = 28;
// Bytes 8 to 39 hold the version text of sub-code 0, while other sub-codes keep their values at 24
// and 28 within that range. The sub-code at offset 4 must be known before these bytes can be
// interpreted.
constexpr TextField kVersionTextField{8, 32};
constexpr TextField kLongTextField{40, 260};
constexpr uint16_t kUserCodeDialog = 1010, kUserCodeControl = 2570;
constexpr uint32_t kTrackIdChars = 20;

// The lowest API level of each sub-code; 0: not listed.
int32_t SubCodeLevel(uint32_t subCode) {
  switch (subCode) {
    case 0: return 1;
    case 246: return 13;
    case 247: case 248: case 249: case 250: case 251: case 252: case 253: case 254: return 12;
    case 256: return 10;
    default: return 0;
  }
}
bool SubCodeUsable(uint32_t subCode) {
  const int32_t level = SubCodeLevel(subCode);
  // The test for 0 must come along with the level test, since any level is at least 0 and an
  // unlisted sub-code would otherwise count as usable.
  return level != 0 && ApiGetLevel() >= level;
}

bool UserCodeControlUsable(SettingsInstance* s) {
  return ApiIsControlUsable(s, kUserCodeDialog, kUserCodeControl, kApiNotDisabled) == 1;
}

int UserCodeSet(SettingsInstance* s, const void* data) {
  if (!UserCodeControlUsable(s)) return -1;
  if (!IsAdministrator()) return Fail(s, kErrorNotAdministrator);
  StatusText code;
  if (!StatusReadField(data, kLongTextField, &code)) return -1;
  // Digits are tested before the length: "12a" records the bad-text code, while nine digits get
  // past this loop and are refused below without a code of their own.
  for (char c : code.value())
    if (c < '0' || c > '9') return Fail(s, kErrorBadText);
  if (code.empty() || code.size() > 8) return -1;
  WCHAR answer[9] = {};
  // Only whether the query succeeds matters, as it decides where the code is written below. The
  // code it returns is never used and is wiped at once.
  const BOOL answered = PluginQueryJobItem(s->printer, 1, 1, answer, 9);
  SecureZeroMemory(answer, sizeof answer);
  StatusWriteText(s, Item::zdmUserCode, code.c_str());
  if (answered) {
    WCHAR wide[9] = {};
    for (size_t i = 0; i < code.size(); ++i) wide[i] = static_cast<WCHAR>(static_cast<uint8_t>(code.value()[i]));
    // The size is in bytes and includes the NUL: four digits need (4 + 1) * 2 = 10. Widening
    // character by character is enough because the code is known to consist of ASCII digits.
    const DWORD bytes = static_cast<DWORD>((code.size() + 1) * sizeof(WCHAR));
    PrnWriteDataTyped(s->printer, wide, bytes, REG_SZ, u"JCUserCode");
  } else {
    ApiWriteJobValue(s, kJobValueUserCode);
  }
  return 1;
}

int WatermarkCopySet(SettingsInstance* s, const void* data) {
  const uint32_t value = StatusFieldU32(data, kValueAt);
  if (value == kEditedWatermark) return -1;
  // A failed list query answers -1 and an unknown watermark 0, so both must end here; testing for
  // 0 alone would let a failure through.
  if (GetterLists(s, kCapsStoredWatermarks, value) != 1) return -1;
  // The copy is made by way of the session's own watermark items: the source is loaded into them
  // and saved again under slot 256. The undo pair encloses this detour.
  InstPushUndo(s);
  // Both texts are emptied first, so that a text the load does not supply can't come from the
  // session's previous watermark and end up in the copy.
  StatusWriteText(s, Item::wdmWmChar, "");
  StatusWriteText(s, Item::wdmWmImage, "");
  // The source is counted from 1 in the record and from 0 in the load: value 3 loads stamp 2. The
  // target slot is passed without such a shift.
  ListLoadStamp(s, static_cast<int>(value - 1));
  ListSaveStamp(s, static_cast<int>(kEditedWatermark));
  InstPopUndo(s, 1);
  return 1;
}

int ExtendedSet(SettingsInstance* s, void* data) {
  const uint32_t subCode = StatusFieldU32(data, kSubCodeAt);
  // A sub-code not listed, or not yet at this level, changes nothing.
  if (!SubCodeUsable(subCode)) return 1;
  switch (subCode) {
    case 246: return UserCodeSet(s, data);
    case 247: return WatermarkCopySet(s, data);
    case 254: {
      const uint32_t value = StatusFieldU32(data, kValueAt);
      if (!StatusCheckItem(s, Item::zdmPlyfold, value)) return -1;
      ItemSetValue(s, Item::zdmPlyfold, value);
      if (EnvIsWin9x()) {
        uint8_t* priv = InstGetPrivateDevmode(s);
        if (priv != nullptr) std::memcpy(priv + 4, priv + 12, 4);
      }
      return 1;
    }
    case 256: {
      // At most 20 characters are copied into 21 zeroed bytes, so the NUL is always there. A
      // longer ID is cut, not refused.
      char id[kTrackIdChars + 1] = {};
      const char* text = static_cast<const char*>(data) + kLongTextField.offset;
      size_t n = 0;
      while (n < kTrackIdChars && text[n] != 0) ++n;
      std::memcpy(id, text, n);
      StatusWriteText(s, Item::zdmTrackID, id);
      return 1;
    }
    case 0: return 1;
    default: return Fail(s, kErrorNotOffered);  // 248 to 253 only read
  }
}

int ExtendedVerify(SettingsInstance* s, const void* data) {
  // Sub-code 254 is the one whose stored value is compared. It must be usable too, since
  // ExtendedSet changes nothing and still answers 1 when it is not.
  if (StatusFieldU32(data, kSubCodeAt) == 254 && SubCodeUsable(254))
    return static_cast<uint32_t>(ItemGetValue(s, Item::zdmPlyfold)) == StatusFieldU32(data, kValueAt) ? 1 : -1;
  return 1;
}

// The ANSI of a UTF-16 text, cut into a field of width bytes with its NUL.
void PutWide(void* out, TextField field, const WCHAR* text) {
  char* p = static_cast<char*>(out) + field.offset;
  std::memset(p, 0, field.width);
  if (text == nullptr) return;
  // The conversion gets twice the field width. For a field of 32, a text of up to 64 ANSI bytes
  // with its NUL is converted and cut to at most 31; a longer one fails to convert and leaves the
  // field empty.
  std::string ansi(field.width * 2, '\0');
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr);
  if (bytes <= 1) return;
  ansi.resize(static_cast<size_t>(bytes) - 1);
  std::memcpy(p, ansi.data(), ItemAnsiCutLength(ansi.c_str(), static_cast<uint32_t>(field.width - 1)));
}

int32_t ValueList(SettingsInstance* s, void* out) {
  const uint32_t value = StatusFieldU32(out, kValueAt);
  // Value 0 asks for the needed size and value 1 for the texts, which requires a non-zero buffer
  // field; anything else is refused before the table is consulted.
  if (value > 1 || (value == 1 && StatusFieldU32(out, kSecondValueAt) == 0))
    return Fail(s, kApiErrorValueRefused);
  // The buffer address of value 1 travels in a 32-bit field, which cannot
  // name memory of this process: no value texts are ever written through
  // it. With this command table neither command has texts, and the record
  // stays as passed.
  for (uint16_t command : {static_cast<uint16_t>(62), static_cast<uint16_t>(723)}) {
    int32_t needed = 0;
    const int answer = ExcListCommandValueTexts(s, command, 0, nullptr, &needed);
    if (answer == -1) return -1;
    if (answer == 1 && needed > 0) {
      if (value == 0) {
        StatusPutU32(out, kSecondValueAt, static_cast<uint32_t>(needed));
        return kStatusExtendedSize;
      }
      return Fail(s, kApiErrorValueRefused);
    }
  }
  return kStatusExtendedSize;
}

int32_t ExtendedGet(SettingsInstance* s, void* out) {
  if (out == nullptr) return kStatusExtendedSize;
  const uint32_t subCode = StatusFieldU32(out, kSubCodeAt);
  // An unusable sub-code is no error here either: the record keeps what the caller passed and the
  // full size is answered.
  if (!SubCodeUsable(subCode)) return kStatusExtendedSize;
  switch (subCode) {
    case 0: {
      const ModelRecord* model = s->model != nullptr ? s->model : ModelGetRecord();
      PutWide(out, kVersionTextField, model != nullptr ? model->modelDescVersion : nullptr);
      const char* marker = kStatusCoreVersionMarker;
      // The version is what stands between the first '=' and the next '*', so a marker reading
      // "name=1.2*" would give "1.2". If either sign is missing the field stays empty.
      const char* from = std::strchr(marker, '=');
      const char* to = from != nullptr ? std::strchr(from, '*') : nullptr;
      char* text = static_cast<char*>(out) + kLongTextField.offset;
      std::memset(text, 0, kLongTextField.width);
      if (from != nullptr && to != nullptr) std::memcpy(text, from + 1, static_cast<size_t>(to - from - 1));
      return kStatusExtendedSize;
    }
    case 246: {
      StatusPutU32(out, kValueAt, UserCodeControlUsable(s) ? 1 : 0);
      // The job value is read into the session first, so that the item below holds the current
      // code.
      ApiReadJobValues(s, kJobValueUserCode);
      StatusText code;
      StatusItemText(s, Item::zdmUserCode, &code);
      StatusFillField(out, kLongTextField, code, 8);
      return kStatusExtendedSize;
    }
    case 247: return Fail(s, kErrorSetOnly);
    case 248: return ValueList(s, out);
    case 249: case 250: case 251: case 252: case 253: {
      // The order must follow the sub-codes, because the index is the sub-code less 249: 251 reads
      // index 2, the scale centering. A new entry needs its own case label above.
      static constexpr uint16_t kItems[] = {Item::zdmExtOutputIndexRotation, Item::zdmFuncSelectReverseCover,
                                            Item::zdmScaleCentering, Item::zdmFuncSelectChapter,
                                            Item::zdmFuncSelectBack};
      const uint16_t item = kItems[subCode - 249];
      // A hidden or disabled item is answered as 0 even if it still holds another value, so the
      // caller sees what is in effect.
      const bool allowed = ApiIsItemAllowed(s, item, 0, kApiNotHidden | kApiNotDisabled) == 1;
      StatusPutU32(out, kValueAt, allowed ? static_cast<uint32_t>(ItemGetValue(s, item)) : 0);
      return kStatusExtendedSize;
    }
    case 254:
      StatusPutU32(out, kValueAt, static_cast<uint32_t>(ItemGetValue(s, Item::zdmPlyfold)));
      return kStatusExtendedSize;
    case 256: {
      StatusText id;
      StatusItemText(s, Item::zdmTrackID, &id);
      char* text = static_cast<char*>(out) + kLongTextField.offset;
      // Just the first 21 bytes of the wide field are defined by this answer; those after the NUL
      // stay as passed.
      std::memset(text, 0, kTrackIdChars);
      std::memcpy(text, id.c_str(), std::min<size_t>(id.size(), kTrackIdChars));
      // The field is wider than the ID: it keeps a NUL after a 20-character one.
      text[kTrackIdChars] = 0;
      return kStatusExtendedSize;
    }
    default: return kStatusExtendedSize;
  }
}

// ---- 63 tray information --------------------------------------------------------
constexpr int32_t kCapsInputBins = 2;
constexpr int kTraySlotHiddenBypass = 28;
constexpr uint16_t kBypassOption = 8;

int32_t TrayInfoGet(SettingsInstance* s, void* out) {
  if (out == nullptr) return kStatusTrayInfoSize;
  const uint32_t source = StatusFieldU32(out, 4);
  if (GetterLists(s, kCapsInputBins, source) != 1) return Fail(s, kApiErrorValueRefused);
  // Everything behind the source is cleared, so a tray without a matching slot or without a
  // free-size row answers zeros there.
  std::memset(static_cast<uint8_t*>(out) + 8, 0, kStatusTrayInfoSize - 8);
  int count = 0;
  const int32_t* slots = ApiGetTraySourceTable(&count);
  for (int i = 0; i < count; ++i) {
    if (static_cast<uint32_t>(slots[i]) != source) continue;
    if (i == kTraySlotHiddenBypass && ModelOptionHiddenOrMissing(Item::dmDefaultSource, kBypassOption, s) != 0) continue;
    const auto slot = static_cast<uint16_t>(i);
    // The slot's position in the source table is also its distance from the first tray item, so
    // each of these four item groups must keep its ids consecutive and in table order.
    StatusPutU32(out, 8, static_cast<uint32_t>(ItemGetValue(s, Item::zdmTray1Paper + slot)));
    StatusPutU32(out, 12, static_cast<uint32_t>(ItemGetValue(s, Item::zdmTrayOrient0 + slot)));
    StatusPutU32(out, 16, static_cast<uint32_t>(ItemGetValue(s, Item::zdmTray1Media + slot)));
    StatusPutU32(out, 20, static_cast<uint32_t>(ItemGetValue(s, Item::zdmTrayLock0 + slot)));
  }
  const FreeSizeRangeRow* row = UcfFreeSizeModelTable(s);
  if (row == nullptr) row = ModelGetFreeSizeRangeTable();
  const uint16_t platform = EnvIsWin9x() ? 1 : 2;
  bool first = false, second = false;
  // A platform of 0 ends the table; 3 in a row stands for both platforms. The search also stops
  // once both orientations have been found.
  for (; row != nullptr && row->platform != 0 && !(first && second); ++row) {
    if (row->tray != source || (row->platform != 3 && row->platform != platform)) continue;
    const bool landscape = row->orientation == 1;
    // The first fitting row of each orientation counts, and later ones are passed over.
    if (landscape ? first : second) continue;
    // Landscape fills bytes 24 to 39 and the other orientation 40 to 55, each as maximum and
    // minimum length, then maximum and minimum width. A landscape minimum width thus lands at 24 +
    // 4 * 3 = 36.
    const size_t at = landscape ? 24 : 40;
    const int32_t values[4] = {row->lengthMaxMetric, row->lengthMinMetric, row->widthMaxMetric, row->widthMinMetric};
    for (int k = 0; k < 4; ++k)
      StatusPutU32(out, at + 4 * static_cast<size_t>(k), static_cast<uint32_t>(ItemDotsToUnits(s, 0, values[k])));
    (landscape ? first : second) = true;
  }
  return kStatusTrayInfoSize;
}

// ---- 67 chapters ------------------------------------------------------------------
constexpr int32_t kChapterPageLimit = 30000;
constexpr int32_t kPageRangeLevel = 15;
constexpr uint32_t kKindPages = 0, kKindRange = 3;

uint32_t VersionOf(const void* data) {
  const uint32_t v = StatusFieldU32(data, 0);
  return v == 0 ? 1 : v;
}

// The chapter list is read again from the printer on its next use.
uint32_t ReloadChapters(SettingsInstance* s) {
  // The flag is cleared before the recalculation, and the count is taken after it, so callers get
  // the number of chapters in the fresh list.
  if (s->state != nullptr) s->state->chapterListFlag = 0;
  UcfNotifyRecalc(s);
  return static_cast<uint32_t>(ItemGetValue(s, Item::wdmChapterNum));
}

bool PageInRange(int64_t page) { return page >= 1 && page <= kChapterPageLimit; }

// Operation 0 only switches the function, 1 adds a chapter, 2 removes the one with the given
// number and 3 empties the list. The list is reloaded first, since the number is checked against
// its current length.
int ChapterSet(SettingsInstance* s, const void* data) {
  const uint32_t version = StatusSetVersion(67, VersionOf(data));
  if (StatusUsableSize(67, version) == nullptr) return -1;
  const uint32_t on = StatusFieldU32(data, 4), op = StatusFieldU32(data, 8), number = StatusFieldU32(data, 16);
  const auto first = static_cast<int32_t>(StatusFieldU32(data, 20));
  const uint32_t kind = StatusFieldU32(data, 24), tray = StatusFieldU32(data, 28), print = StatusFieldU32(data, 32);
  // Version 1 has no last page, so its bytes at 36 are not read.
  const auto last = static_cast<int32_t>(version >= 2 ? StatusFieldU32(data, 36) : 0);
  if (on > 1) return -1;
  const uint32_t n = ReloadChapters(s);
  if (op == 0) {
    // Turning chapters on with an empty list is answered as done but leaves the switch at 0.
    // ChapterVerify expects the same.
    ItemSetValue(s, Item::zdmFuncSelectChapter, on == 1 && n == 0 ? 0 : on);
    return 1;
  }
  ItemSetValue(s, Item::zdmFuncSelectChapter, 1);
  if (op < 1 || op > 3) return -1;
  if (op == 2 && (number < 1 || number > n)) return -1;
  if (op == 1) {
    if (!PageInRange(first)) return -1;
    if (kind != kKindPages && kind != 1 && kind != kKindRange) return -1;
    if (kind == kKindRange && ApiGetLevel() < kPageRangeLevel) return -1;
    if (kind == kKindPages) {
      if (!StatusCheckItem(s, Item::wdmChapterTray, tray) || print > 2) return -1;
      // Print value 2 depends on duplex being on, so this refusal records a conflict code, unlike
      // the values out of range just above.
      if (print == 2 && ItemGetValue(s, Item::zdmFuncSelectDuplex) == 0) return Fail(s, kErrorLoadShare);
      ItemSetValue(s, Item::wdmChapterTray, tray);
      if (DevmodeValidateItemValue(nullptr, Item::wdmChapterPrint, print, s) == kCheckHidden)
        return Fail(s, kErrorLoadShare);
    } else if (kind == kKindRange) {
      if (!StatusCheckItem(s, Item::wdmChapterTray, tray)) return -1;
      // The last page may equal the first but not precede it: 5 to 5 passes and 5 to 4 does not.
      if (version >= 2 && (!PageInRange(last) || last < first)) return -1;
    }
  }
  ItemSetValue(s, Item::zdmFuncSelectChapter, on);
  // Input and result share this array, and the place of the error flag depends on the operation:
  // a[3] after adding, a[1] after removing one, a[0] after emptying. The list operation's number
  // is the record's operation plus one.
  UcfListArgs args{};
  switch (op) {
    case 1: {
      // The arguments carry just the pages; kind, tray and print are put into their items, which
      // must therefore be written before the list operation.
      ItemSetValue(s, Item::wdmChapterKind, kind);
      const std::string page = std::to_string(first);
      StatusWriteText(s, Item::wdmChapterPage, page.c_str());
      if (kind == kKindPages || kind == kKindRange) ItemSetValue(s, Item::wdmChapterTray, tray);
      if (kind == kKindPages) ItemSetValue(s, Item::wdmChapterPrint, print);
      args.a[0] = first;
      args.a[2] = version >= 2 ? last : 0;
      UcfListOperation(s, 2, &args);
      if (args.a[3] != 0) return Fail(s, kErrorLoadShare);
      return 1;
    }
    case 2:
      args.a[0] = static_cast<int32_t>(number) - 1;
      UcfListOperation(s, 3, &args);
      if (args.a[1] != 0) return Fail(s, kApiErrorInternal);
      // n was counted before the removal, so 1 means the list has just become empty, and an empty
      // list goes with the switch off.
      if (n == 1) ItemSetValue(s, Item::zdmFuncSelectChapter, 0);
      return 1;
    default:
      UcfListOperation(s, 4, &args);
      if (args.a[0] != 0) return Fail(s, kApiErrorInternal);
      ItemSetValue(s, Item::zdmFuncSelectChapter, 0);
      return 1;
  }
}

int ChapterVerify(SettingsInstance* s, const void* data) {
  const uint32_t op = StatusFieldU32(data, 8), on = StatusFieldU32(data, 4);
  const uint64_t n = ItemGetValue(s, Item::wdmChapterNum);
  const uint64_t sw = ItemGetValue(s, Item::zdmFuncSelectChapter);
  switch (op) {
    // With chapters in the list the switch must be what was asked; with none it must be 0 whatever
    // was asked.
    case 0: return n != 0 ? (sw == on ? 1 : -1) : (sw == 0 ? 1 : -1);
    case 1: {
      if (n == 0 || sw != on) return -1;
      const uint32_t kind = StatusFieldU32(data, 24);
      if (ItemGetValue(s, Item::wdmChapterKind) != kind) return -1;
      StatusText page;
      StatusItemText(s, Item::wdmChapterPage, &page);
      // The item keeps the page as text, so it is compared as a number.
      if (std::strtol(page.c_str(), nullptr, 10) != static_cast<long>(StatusFieldU32(data, 20))) return -1;
      if ((kind == kKindPages || kind == kKindRange) && ItemGetValue(s, Item::wdmChapterTray) != StatusFieldU32(data, 28))
        return -1;
      if (kind == kKindPages && ItemGetValue(s, Item::wdmChapterPrint) != StatusFieldU32(data, 32)) return -1;
      return 1;
    }
    case 2: return n != 0 || sw == 0 ? 1 : -1;
    case 3: return n == 0 && sw == 0 ? 1 : -1;
    default: return 1;
  }
}

int32_t ChapterGet(SettingsInstance* s, void* out, uint32_t version) {
  // The answer is the size of the version's row: 0 for version 0, which
  // fills the fields of version 1.
  const StatusSizeRow* row = StatusUsableSize(67, version);
  if (row == nullptr) return Fail(s, kStatusErrorVersion);
  const auto size = static_cast<int32_t>(row->size);
  if (out == nullptr) return size;
  // The size was taken from the row of version 0 above; from here on only the choice of fields
  // matters, so the order of these steps must stay.
  if (version == 0) version = 1;
  const uint32_t n = ReloadChapters(s);
  const uint32_t number = StatusFieldU32(out, 16);
  // Number 0 is allowed and asks for the switch and the count alone; the chapter fields then stay
  // as passed.
  if (number > n) return Fail(s, kApiErrorValueRefused);
  UcfRevalidateChapters(s);
  ItemSaveLockItems(s);
  StatusPutU32(out, 4, static_cast<uint32_t>(ItemGetValue(s, Item::zdmFuncSelectChapter)));
  StatusPutU32(out, 12, n);
  if (number != 0) {
    UcfListArgs args{};
    args.a[0] = static_cast<int32_t>(number) - 1;
    UcfListOperation(s, 5, &args);
    StatusPutU32(out, 20, static_cast<uint32_t>(args.a[1]));
    StatusPutU32(out, 24, static_cast<uint32_t>(args.a[2]));
    StatusPutU32(out, 28, static_cast<uint32_t>(args.a[3]));
    StatusPutU32(out, 32, static_cast<uint32_t>(args.a[4]));
    // Byte 36 lies outside what a caller of version 1 expects to be written, so the last page is
    // left out for it.
    if (version >= 2) StatusPutU32(out, 36, static_cast<uint32_t>(args.a[5]));
  }
  return size;
}

}  // namespace

// Records 54 and 63 can be read but not set, so they fall to the default and answer -1. The bitmap
// and the mode of the common slot signature are not used by these records.
int StatusJobSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr) return -1;
  switch (statusId) {
    case 26: return UserIdSet(session, data);
    case 50: return ExtendedSet(session, data);
    case 56: return PresetSet(session, data);
    case 59: return AuthUserSet(session, data);
    case 60: return AuthKeySet(session, data);
    case 61: return LoadShareSet(session, data);
    case 67: return ChapterSet(session, data);
    default: return -1;
  }
}

int StatusJobVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr) return -1;
  switch (statusId) {
    // The user ID and account records have no check of their own after a set, so they always pass.
    case 26: case 59: return 1;
    case 50: return ExtendedVerify(session, data);
    // The item counts presets from 0 and the record from 1, hence the 1 added before comparing.
    case 56: return ItemGetValue(session, Item::zdmPresetNo) + 1 == StatusFieldU32(data, kPresetAt) ? 1 : -1;
    case 60: return AuthKeyVerify(session, data);
    case 61: return LoadShareVerify(session, data);
    case 67: return ChapterVerify(session, data);
    default: return -1;
  }
}

int32_t StatusJobGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version) {
  // Unlike set and verify, a missing buffer is no error here, since it is how a caller asks for
  // the size.
  if (session == nullptr) return -1;
  switch (statusId) {
    case 26: return UserIdGet(session, out);
    case 50: return ExtendedGet(session, out);
    case 54:
      if (!Offered(Capability(session, kCapsAuthentication))) return -1;
      if (out != nullptr) StatusPutU32(out, 4, AuthMode(session));
      return kStatusAuthModeSize;
    case 59:
    case 60:
      // Both records answer just the mode. The user name, the password and the network key are
      // never copied out, and their fields stay as the caller passed them.
      if (out != nullptr) StatusPutU32(out, 4, AuthMode(session));
      return statusId == 59 ? kStatusAuthUserSize : kStatusAuthKeySize;
    case 56: return PresetGet(session, out, version);
    case 61:
      if (out != nullptr) LoadShareGet(session, out);
      return kStatusPlainSize;
    case 63: return TrayInfoGet(session, out);
    case 67: return ChapterGet(session, out, version);
    default: return -1;
  }
}
