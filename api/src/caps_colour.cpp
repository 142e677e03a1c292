/*
 * Answers capability queries on colour and print quality from the current settings and the model's
 * item lists. The list getters serve two calls: with a null block they return the count, with a
 * block they compare its capacity, in whole elements, with the entries to write before filling it.
 * Some getters have to change the settings in order to read them, so small scope objects put the
 * earlier state back on early returns too. Getters also build on each other: the quality set names
 * start from the set values, and the colour matching lists depend on the answer of id 276.
 */
#include "api/src/caps_colour.h"

#include "api/src/api_checks.h"
#include "api/src/caps_lists.h"
#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "settings/devmode/device_caps.h"
#include "settings/model/api_services.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/setting_lists.h"

namespace {

// Size of one name slot in the caller's block; name i starts at byte i * 64.
constexpr int kNameBytes = 64;
constexpr size_t kQualityNameChars = 260;
constexpr uint32_t kColourLockAllowsColour = 2;
// The quality set ZELTDrvEnable prepares (entry 128) as a macro value; the
// macro of stored set i is i + 32.
constexpr uint32_t kMacroPreparedSet = 160;
constexpr uint32_t kMacroFirstSet = 32;
constexpr uint32_t kColourModeAppended = 255;
constexpr uint32_t kUserCmmEntryFirst = 200;
// Pages toner save can be on.
constexpr uint16_t kPagePrintQuality = 1006;
constexpr uint16_t kPageUserOthers = 1029;
// zdmOSKind: 2 NT 5 and later, 3 Windows 98 and Me.
constexpr uint64_t kOSKindNt5 = 2;
constexpr uint64_t kOSKind98 = 3;
// Widened to int32_t this stays 65535, so a feature without a value record differs from the -1
// given for an unknown id.
constexpr uint16_t kUnsignedNoRange = 0xFFFF;

constexpr int32_t kCapsColourMatching = 276;

// Rounds down, so a trailing partial element gives no room: 11 bytes hold 2 values of 4 bytes.
// Dividing the capacity also avoids the overflow that multiplying a count could bring.
size_t Elements(size_t capacity, size_t size) { return capacity / size; }

// 0 means the id has no item here; CapsGetItemSupported answers 0 for it without asking the model.
uint16_t SupportedItemOf(int32_t capsId) {
  switch (capsId) {
    case 55: return Item::zdmPlaneUseCMYKCyan;
    case 60: return Item::zdmAdjustMode;
    case 62: return Item::zdmBrightness;
    case 63: return Item::zdmContrast;
    case 64: return Item::zdmSaturation;
    case 65: return Item::zdmColorBalanceR;
    case 70: return Item::zdmQualityFuncColorRevision;
    case 257: return Item::zdmAdjustObject;
    case 270: return Item::zdmUseUserMacro;
    case 273: return Item::zdmQualityFuncEcoColor;
    case 280: return Item::zdmExtOutputprinterSide;
    default: return 0;
  }
}

// The page-wide colour lists are asked with the per-object adjustment off;
// it is put back however the list ends.
class AdjustModeOff {
 public:
  // Only the value 1 counts as on. With another value neither the constructor nor the destructor
  // writes to the settings.
  explicit AdjustModeOff(SettingsInstance* session)
      : session_(session), wasOn_(ItemGetValue(session, Item::zdmAdjustMode) == 1) {
    if (wasOn_) ItemSetValue(session_, Item::zdmAdjustMode, 0);
  }
  // Also runs when a getter leaves with -1 for a short block, so a failed call keeps the caller's
  // adjustment mode.
  ~AdjustModeOff() {
    if (wasOn_) ItemSetValue(session_, Item::zdmAdjustMode, 1);
  }
  AdjustModeOff(const AdjustModeOff&) = delete;
  AdjustModeOff& operator=(const AdjustModeOff&) = delete;

 private:
  SettingsInstance* session_;
  bool wasOn_;
};

// Quality loads change the settings: they run between a pushed undo copy and
// its restoring pop.
class QualityLoadScope {
 public:
  // The push and the pop must stay paired, one of each per scope, which is why copying is deleted:
  // a copy would pop a second time.
  explicit QualityLoadScope(SettingsInstance* session) : session_(session) { InstPushUndo(session_); }
  ~QualityLoadScope() { InstPopUndo(session_, 1); }
  QualityLoadScope(const QualityLoadScope&) = delete;
  QualityLoadScope& operator=(const QualityLoadScope&) = delete;

 private:
  SettingsInstance* session_;
};

// Capability 276 asked through the dispatcher, as an outside caller would.
int32_t AskColourMatching(SettingsInstance* session) {
  // The dispatcher wants the handle and not the session; a session without API state counts as
  // having no colour matching.
  const DrvApiState* state = ApiSessionState(session);
  if (state == nullptr) return 0;
  return ApiDispatchGetCaps(state->handle, kCapsColourMatching, nullptr);
}

// The page toner save is offered on, or 0.
uint16_t TonerSavePage(SettingsInstance* session) {
  // The print quality page is tried first, so it wins when toner save is offered on both pages.
  if (ApiIsFeatureOfferedOnPage(session, Item::zdmFuncSelectTonerSave, kPagePrintQuality)) return kPagePrintQuality;
  if (ApiIsFeatureOfferedOnPage(session, Item::zdmFuncSelectTonerSave, kPageUserOthers)) return kPageUserOthers;
  return 0;
}

}  // namespace

// The machine flag is tested first, so the lock can take colour away but not add it. With flag 1
// and the lock set, the locked value 2 answers 1 and the value 1 answers 0; with flag 0 the answer
// is 0 whatever the lock says.
int32_t CapsGetColour(SettingsInstance* session, int32_t, void*, size_t) {
  if (ItemGetValue(session, Item::zdmMachineTypeColor) != 1) return 0;
  if (LockIsColor(session)) return ItemGetValue(session, Item::wdmLock008Info) == kColourLockAllowsColour ? 1 : 0;
  return 1;
}

int32_t CapsGetResolutionIds(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  const int n = CapsEnumResolutionIds(session, nullptr);
  if (data == nullptr || n < 0) return n;
  // The enumeration below is given no size, so this test is what keeps it inside the block. Three
  // ids need 12 bytes; 11 bytes make room for 2 and give -1.
  if (Elements(capacity, sizeof(int32_t)) < static_cast<size_t>(n)) return -1;
  return CapsEnumResolutionIds(session, static_cast<int32_t*>(data));
}

int32_t CapsGetItemSupported(SettingsInstance* session, int32_t capsId, void*, size_t) {
  const uint16_t item = SupportedItemOf(capsId);
  return item != 0 ? CapsIsItemSupported(session, 0, item) : 0;
}

int32_t CapsGetColourModes(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  auto* out = static_cast<uint32_t*>(data);
  const bool appended = ApiHasFuncBit1(session) != 0;
  const size_t room = Elements(capacity, sizeof(uint32_t));
  int n;
  {
    // The braces end the guard's life before the extra value is added, so both the count and the
    // fill see the adjustment off and it is back on afterwards.
    AdjustModeOff pageWide(session);
    n = CapsListItemValues(session, nullptr, Item::zdmColorMode);
    if (out != nullptr && n >= 0) {
      // The appended 255 is counted here, because out[n] is written later without another test: 3
      // modes plus 255 need room for 4.
      if (room < static_cast<size_t>(n) + (appended ? 1 : 0)) return -1;
      n = CapsListItemValues(session, out, Item::zdmColorMode);
    }
  }
  // A model without the list answers 0, and 255 is not appended to a missing list. A short block
  // has already returned -1 above, so the two cases stay apart.
  if (n == -1) return 0;
  if (!appended) return n;
  if (out != nullptr) out[n] = kColourModeAppended;
  return n + 1;
}

int32_t CapsGetColourValues(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  // Asked with a null block because only the yes or no matters; a colour lock therefore empties
  // this list too.
  if (CapsGetColour(session, capsId, nullptr, kCapsNoBound) == 0) return 0;
  return ListFieldValues(session, capsId, static_cast<uint32_t*>(data), Item::dmColor,
                         Elements(capacity, sizeof(uint32_t)));
}

int32_t CapsGetColourRange(SettingsInstance* session, int32_t capsId, void*, size_t) {
  uint16_t item;
  switch (capsId) {
    case 258: case 259: item = Item::zdmBrightness; break;
    case 260: case 261: item = Item::zdmContrast; break;
    case 262: case 263: item = Item::zdmSaturation; break;
    case 264: case 265: item = Item::zdmColorBalanceR; break;
    default: return -1;
  }
  // Even ids ask for the maximum and odd ids for the minimum: 260 is the highest contrast, 261 the
  // lowest.
  const bool maximum = capsId % 2 == 0;
  const uint8_t* feature = ModelGetFeature(item, session);
  const ImageRef record(feature != nullptr ? ModelNumericRecord(feature) : nullptr);
  if (!record) return kUnsignedNoRange;
  // A contrast minimum of -20 has the low 16 bits 0xFFEC, so it is answered as 65516, and a caller
  // must read it as a signed 16-bit number to get -20 back.
  const uint32_t stored = record.U32(maximum ? ImgNumeric::kMaximum : ImgNumeric::kMinimum);
  // The low 16 bits, never sign-extended.
  return static_cast<int32_t>(stored & 0xFFFF);
}

int32_t CapsGetMacros(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  // Any id other than 266 selects the balance macro, so a new id routed here needs its own case.
  const uint16_t item = capsId == 266 ? Item::zdmPrintMacro : Item::zdmBalanceMacro;
  return CapsListItemValuesIn(session, static_cast<uint32_t*>(data), item, Elements(capacity, sizeof(uint32_t)));
}

int32_t CapsGetMacroNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  const uint16_t item = capsId == 267 ? Item::zdmPrintMacro : Item::zdmBalanceMacro;
  // The room is counted in slots of 64 bytes, not in bytes.
  return CapsItemValueNames(session, capsId, static_cast<char*>(data), item, kNameBytes, kCapsNameByLabelTable,
                            Elements(capacity, kNameBytes));
}

int32_t CapsGetUserQualitySets(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  auto* out = static_cast<uint32_t*>(data);
  const size_t room = Elements(capacity, sizeof(uint32_t));
  if (out != nullptr) {
    if (room < 1) return -1;
    // The prepared set comes first and does not depend on the user quality control: without that
    // control the answer is 1 and this is the whole list. It is written before the stored sets are
    // counted, so a later -1 can leave it in the block.
    out[0] = kMacroPreparedSet;
  }
  if (!ApiIsFeatureOffered(session, Item::zdmUserPrintMacro)) return 1;
  const uint32_t n = ListGetQualityRows(session);
  // Keeps n + 1 within int32_t for the returned count.
  if (n >= static_cast<uint32_t>(INT32_MAX)) return -1;
  if (out != nullptr) {
    // Sets stored after the caller counted do not fit its block.
    if (room < static_cast<size_t>(n) + 1) return -1;
    // Opened for the fill alone; a pure count loads nothing and leaves the undo copies untouched.
    QualityLoadScope loads(session);
    for (uint32_t i = 0; i < n; ++i) {
      ListLoadQuality(session, static_cast<int>(i));
      // The value belongs to the set just loaded, so the load must come first. Three stored sets
      // with macros 32, 33 and 34 give 160, 32, 33, 34.
      out[1 + i] = static_cast<uint32_t>(ItemGetValue(session, Item::zdmUserPrintMacro));
    }
  }
  return static_cast<int32_t>(n) + 1;
}

// Works in three steps: count the sets, fetch their macro values into a work list, then load each
// set by its value and copy out its name. Slot i therefore names value i of id 271.
int32_t CapsGetUserQualityNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  const int32_t n = CapsGetUserQualitySets(session, capsId, nullptr, kCapsNoBound);
  if (data == nullptr || n < 0) return n;
  if (Elements(capacity, kNameBytes) < static_cast<size_t>(n)) return -1;
  CapsWorkList<uint32_t> values(static_cast<size_t>(n));
  CapsWorkList<WCHAR> text(kQualityNameChars);
  if (!values || !text) return -1;
  // The sets as id 271 sees them now; a count that moved is a failure.
  if (CapsGetUserQualitySets(session, capsId, values.get(), static_cast<size_t>(n) * sizeof(uint32_t)) != n)
    return -1;
  SettingItem* nameItem = ItemFind(session, Item::wdmUserSetName);
  // ItemGetString is given no buffer size, so the item's length is checked against the work buffer
  // before any name is read.
  if (nameItem == nullptr || ItemLength(nameItem) > kQualityNameChars) return -1;
  const int nameBytes = static_cast<int>(ItemLength(nameItem));
  auto* out = static_cast<char*>(data);
  int32_t result = n;
  // Starts after the value query has closed its own scope, so the two undo copies do not nest.
  QualityLoadScope loads(session);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = values.get()[i];
    // Turns a macro value back into a set index: 32 gives set 0, and 160 gives the prepared entry
    // 128.
    ListLoadQuality(session, static_cast<int>(v) - static_cast<int>(kMacroFirstSet));
    // Cleared each time so that a read that writes nothing cannot repeat the previous set's name.
    text.get()[0] = 0;
    ItemGetString(session, nameItem, text.get());
    // A failed conversion turns the result into -1, but the loop goes on and the remaining slots
    // are still filled.
    if (!CapsTextToSlot(text.get(), kQualityNameChars, out + static_cast<size_t>(i) * kNameBytes, nameBytes))
      result = -1;
  }
  return result;
}

int32_t CapsGetTonerSavePage(SettingsInstance* session, int32_t, void*, size_t) {
  switch (TonerSavePage(session)) {
    case kPagePrintQuality: return 1;
    case kPageUserOthers: return 2;
    default: return 0;
  }
}

int32_t CapsGetTonerSaveValues(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  const uint16_t page = TonerSavePage(session);
  if (page == 0) return 0;
  auto* out = static_cast<uint32_t*>(data);
  const size_t room = Elements(capacity, sizeof(uint32_t));
  // When the value control is offered on the same page, its list is returned; otherwise the
  // current value is the single entry.
  if (ApiIsFeatureOfferedOnPage(session, Item::zdmTonerSave, page))
    return CapsListItemValuesIn(session, out, Item::zdmTonerSave, room);
  if (out != nullptr) {
    if (room < 1) return -1;
    out[0] = static_cast<uint32_t>(ItemGetValue(session, Item::zdmTonerSave));
  }
  return 1;
}

int32_t CapsGetColourMatching(SettingsInstance* session, int32_t, void*, size_t) {
  const uint64_t os = ItemGetValue(session, Item::zdmOSKind);
  // Other systems get 0 before the model is asked, and ids 277 to 279 follow through
  // AskColourMatching.
  if (os != kOSKindNt5 && os != kOSKind98) return 0;
  return CapsIsItemSupported(session, 0, Item::zdmColorMatching);
}

int32_t CapsGetColourMatchingList(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  // Leaves the caller's block untouched when colour matching is not available.
  if (AskColourMatching(session) == 0) return 0;
  int32_t n;
  if (capsId == 279) {
    n = CapsItemValueNames(session, capsId, static_cast<char*>(data), Item::zdmICMIntent, kNameBytes,
                           kCapsNameByOptionCode, Elements(capacity, kNameBytes));
  } else {
    const uint16_t item = capsId == 277 ? Item::zdmICMType : Item::zdmICMIntent;
    n = CapsListItemValuesIn(session, static_cast<uint32_t*>(data), item, Elements(capacity, sizeof(uint32_t)));
  }
  return n == -1 ? 0 : n;
}

int32_t CapsGetColourMatchingModes(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  auto* out = static_cast<uint32_t*>(data);
  const size_t room = Elements(capacity, sizeof(uint32_t));
  int n;
  {
    AdjustModeOff pageWide(session);
    n = CapsListItemValues(session, nullptr, Item::zdmColorMatchingMode);
    if (out != nullptr && n >= 0) {
      if (room < static_cast<size_t>(n)) return -1;
      n = CapsListItemValues(session, out, Item::zdmColorMatchingMode);
    }
  }
  // Without a mode list the user entries are not reported either.
  if (n == -1) return 0;
  const int32_t k = ApiCmmEntryCount(session);
  if (k <= 0) return n;
  if (out != nullptr) {
    // Checked after the model's modes are written, so -1 here can leave those in the block. With 3
    // modes and 2 user entries, 200 and 201 go to out[3] and out[4].
    if (room < static_cast<size_t>(n) + static_cast<size_t>(k)) return -1;
    for (int32_t i = 0; i < k; ++i) out[n + i] = kUserCmmEntryFirst + static_cast<uint32_t>(i);
  }
  return n + k;
}

// Keeps the order of id 281, the model's modes first and then the user entries, so a name and its
// mode share an index.
int32_t CapsGetColourMatchingModeNames(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  auto* out = static_cast<char*>(data);
  const size_t room = Elements(capacity, kNameBytes);
  const int32_t k = ApiCmmEntryCount(session);
  int32_t n;
  {
    AdjustModeOff pageWide(session);
    n = CapsItemValueNames(session, capsId, nullptr, Item::zdmColorMatchingMode, kNameBytes, kCapsNameByOptionCode,
                           kCapsNoBound);
    if (out != nullptr && n >= 0) {
      // Room for both parts is checked before the first name is written; a negative entry count is
      // taken as 0 so that the cast cannot make it huge.
      if (room < static_cast<size_t>(n) + static_cast<size_t>(k > 0 ? k : 0)) return -1;
      n = CapsItemValueNames(session, capsId, out, Item::zdmColorMatchingMode, kNameBytes, kCapsNameByOptionCode,
                             room);
    }
  }
  if (n == -1) return 0;
  if (k <= 0) return n;
  if (out == nullptr) return n + k;
  CapsWorkList<WCHAR> text(kNameBytes);
  if (!text) return -1;
  int32_t result = n + k;
  for (int32_t i = 0; i < k; ++i) {
    text.get()[0] = 0;
    // A skipped entry still takes up its slot and counts in the result, so later names do not
    // shift against their modes.
    if (!ApiLoadCmmEntry(session, i, text.get(), kNameBytes)) continue;
    if (!CapsTextToSlot(text.get(), kNameBytes, out + static_cast<size_t>(n + i) * kNameBytes, kNameBytes))
      result = -1;
  }
  return result;
}

int32_t CapsGetMachineColour(SettingsInstance* session, int32_t, void*, size_t) {
  // The stored value as it is, without the colour lock that narrows id 8.
  return static_cast<int32_t>(ItemGetValue(session, Item::zdmMachineTypeColor));
}
