/*
 * Serves the colour and quality records through set, verify and get slots that pick a handler by
 * the status id: a table covers the single-value colour settings, a switch the rest. A set handler
 * checks the record's fields against the model and its capabilities and then writes the setting
 * items; a verify reads the items again to see whether the asked values are still there. In the
 * per-object mode set and verify both turn to the selected object's item, while a get reports the
 * page-wide value and the objects' values together.
 */
#include "api/src/status_colour.h"

#include "api/src/api_checks.h"
#include "api/src/api_fixups.h"
#include "api/src/api_tables.h"
#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "api/src/status_engine.h"
#include "api/src/status_fields.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/setting_lists.h"

namespace {

constexpr int32_t kCapsColourModes = 61;
constexpr int32_t kCapsPrintMacros = 266;
constexpr int32_t kCapsBalanceMacros = 268;
constexpr int32_t kCapsTonerSaveKind = 274;
constexpr int32_t kCapsTonerSaveLevels = 275;
constexpr int32_t kCapsIcmIntent = 278;
constexpr int32_t kCapsColourMatchingMode = 281;
constexpr uint32_t kColourModeAuto = 255;
constexpr uint32_t kUserQualityOfApi = 160;     // item 179's value of the API's own set
constexpr int kQualityEntryOfApi = 128;         // the list entry that set is saved as
constexpr uint32_t kUserQualityFirst = 32;      // 32 + n: user quality set n
constexpr uint32_t kBalanceFromQuality = 32;    // balance macro taken from the quality set
constexpr int32_t kColourMatchingUserFirst = 200;
constexpr int32_t kTonerSaveUserQuality = 2;
// Where the per-object records keep their 16-bit values.
constexpr size_t kValueAt = 8, kTextAt = 10, kLineAt = 12, kImageAt = 14;
constexpr size_t kAt4 = 4, kAt8 = 8, kAt12 = 12, kAt16 = 16;

uint64_t Value(SettingsInstance* s, uint16_t item) { return ItemGetValue(s, item); }
void Write(SettingsInstance* s, uint16_t item, uint64_t value) { ItemSetValue(s, item, value); }
bool On(SettingsInstance* s, uint16_t item) { return ItemGetValue(s, item) != 0; }
// For refusals with a reason of their own. Where a handler returns a bare -1 instead, it records
// no error code itself and leaves the choice of one to the caller.
int Fail(SettingsInstance* s, int32_t code) {
  ApiSetLastError(s, code);
  return -1;
}
// The getter of a capability called directly; its count (-1 or 0: nothing
// offered).
int32_t DirectCount(SettingsInstance* s, int32_t capsId) { return ApiCallCapsGetter(s, capsId, nullptr, 0); }
bool DirectOffers(SettingsInstance* s, int32_t capsId) { return StatusCapsOffers(s, capsId); }

// ---- per-object records ------------------------------------------------------
struct ObjectRecord {
  uint32_t statusId;
  uint16_t item;
};
constexpr ObjectRecord kObjectRecords[] = {
    {39, Item::zdmColorMode},  {40, Item::zdmBrightness},         {41, Item::zdmContrast},
    {42, Item::zdmSaturation}, {46, Item::zdmQualityFuncColorRevision}, {267, Item::zdmICMIntent},
    {269, Item::zdmColorMatchingMode},
};
uint16_t ObjectItemOf(uint32_t id) {
  for (const ObjectRecord& r : kObjectRecords)
    if (r.statusId == id) return r.item;
  return 0;
}

int ObjectSet(SettingsInstance* s, uint32_t id, uint16_t item, const void* data) {
  const int32_t value = StatusFieldS16(data, kValueAt);
  // The two records exclude each other: the intent can be set only while colour matching is on,
  // the matching mode only while it is off.
  if (id == 267 && !(StatusCapabilityOpen(s, kCapsIcmIntent) && On(s, Item::zdmColorMatching))) return -1;
  if (id == 269 && !(StatusCapabilityOpen(s, kCapsColourMatchingMode) && !On(s, Item::zdmColorMatching)))
    return -1;
  // The value is checked on the page-wide item, even where the write below goes to the item of one
  // object.
  if (!StatusCheckItem(s, item, value)) return -1;
  // Automatic colour needs more than the model check: the capability's list must hold 255, and in
  // the per-object mode (adjust mode 1) it is accepted for the image object only.
  if (id == 39 && static_cast<uint32_t>(value) == kColourModeAuto) {
    if (StatusCapsListHolds(s, kCapsColourModes, kColourModeAuto) != 1) return -1;
    if (Value(s, Item::zdmAdjustMode) == 1 && Value(s, Item::zdmAdjustObject) != kColorObjectImage) return -1;
  }
  // Values from 200 on count the matching entries: with two entries 200 and 201 pass and 202 is
  // refused. Values below 200 are not stopped by this test.
  if (id == 269 && value >= kColourMatchingUserFirst + ApiCmmEntryCount(s)) return -1;
  // Widening through the signed type keeps the sign: -5 is passed on as 0xFFFFFFFFFFFFFFFB, not as
  // 65531.
  Write(s, ApiColorItemForObject(s, item), static_cast<uint64_t>(static_cast<int64_t>(value)));
  return 1;
}

// Only the low 16 bits are compared, because the record's field has no more; a stored 0xFFFB and a
// stored 64-bit -5 both match a field of -5.
bool SameLow16(uint64_t stored, int16_t field) { return static_cast<int16_t>(stored) == field; }

int ObjectVerify(SettingsInstance* s, uint16_t item, const void* data) {
  return SameLow16(Value(s, ApiColorItemForObject(s, item)), StatusFieldS16(data, kValueAt)) ? 1 : -1;
}

void PutObjectValues(SettingsInstance* s, uint16_t item, void* out, size_t general, size_t text, size_t line,
                     size_t image) {
  StatusPutS16(out, general, static_cast<int64_t>(Value(s, item)));
  StatusPutS16(out, text, static_cast<int64_t>(Value(s, ApiColorObjectItem(s, item, kColorObjectText))));
  StatusPutS16(out, line, static_cast<int64_t>(Value(s, ApiColorObjectItem(s, item, kColorObjectLine))));
  StatusPutS16(out, image, static_cast<int64_t>(Value(s, ApiColorObjectItem(s, item, kColorObjectImage))));
}

// ---- 43 colour balance ---------------------------------------------------------
constexpr uint16_t kBalance[] = {Item::zdmColorBalanceR, Item::zdmColorBalanceG, Item::zdmColorBalanceB};

int BalanceSet(SettingsInstance* s, const void* data) {
  // All three are checked before the first write, so a refused blue does not leave a new red and
  // green behind.
  for (size_t i = 0; i < 3; ++i)
    if (!StatusCheckItem(s, kBalance[i], StatusFieldS16(data, kValueAt + 2 * i))) return -1;
  for (size_t i = 0; i < 3; ++i)
    Write(s, ApiColorItemForObject(s, kBalance[i]),
          static_cast<uint64_t>(static_cast<int64_t>(StatusFieldS16(data, kValueAt + 2 * i))));
  return 1;
}

int BalanceVerify(SettingsInstance* s, const void* data) {
  for (size_t i = 0; i < 3; ++i)
    if (!SameLow16(Value(s, ApiColorItemForObject(s, kBalance[i])), StatusFieldS16(data, kValueAt + 2 * i)))
      return -1;
  return 1;
}

void BalanceGet(SettingsInstance* s, void* out) {
  for (size_t i = 0; i < 3; ++i) {
    StatusPutS16(out, kValueAt + 2 * i, static_cast<int64_t>(Value(s, kBalance[i])));
    // Three shorts per object follow the page-wide ones at 8, 10 and 12. For the image object,
    // number 2, blue lies at 14 + 12 + 4 = 30, the last two bytes of the 32-byte record.
    for (uint32_t object = kColorObjectText; object <= kColorObjectImage; ++object)
      StatusPutS16(out, 14 + 6 * object + 2 * i,
                   static_cast<int64_t>(Value(s, ApiColorObjectItem(s, kBalance[i], object))));
  }
}

// ---- 34 resolution ------------------------------------------------------------
void SyncResolution(SettingsInstance* s) { DevmodeSyncResolutionFromItem38(InstGetSettingsBuffer(s), s); }

int ResolutionSet(SettingsInstance* s, const void* data) {
  const uint32_t value = StatusFieldU32(data, kAt4);
  // The kind decides what the field means: in kind 1 it is itself the value of the combined
  // resolution item, in kind 0 its low 16 bits are the id of a row in the resolution table, so
  // 0x10003 finds row 3.
  switch (StatusResolutionKind(s)) {
    case 1:
      if (!StatusCheckItem(s, Item::zdmDstResolutionBoth, value)) return -1;
      Write(s, Item::zdmDstResolutionBoth, value);
      ApiApplyResolutionPair(s);
      SyncResolution(s);
      return 1;
    case 0: {
      const ResolutionEntry* row = CapsFindResolution(static_cast<uint16_t>(value & 0xFFFF));
      if (row == nullptr) return Fail(s, kApiErrorInternal);
      if (!StatusCheckItem(s, Item::zdmDstResolutionW, row->xDpi)) return -1;
      Write(s, Item::zdmDstResolutionW, row->xDpi);
      SyncResolution(s);
      return 1;
    }
    default: return Fail(s, kApiErrorInternal);
  }
}

int32_t ResolutionGet(SettingsInstance* s, void* out) {
  // The size is answered before the kind is looked at, so it can be had even from a model without
  // usable resolutions.
  if (out == nullptr) return kStatusPlainSize;
  switch (StatusResolutionKind(s)) {
    case 1: StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(s, Item::zdmDstResolutionBoth))); break;
    case 0: {
      // One item is used for both directions, so only square rows can be found, and rows with
      // equal dpi cannot be told apart: after a set of id 17, 600 by 600, the get answers 3.
      const uint16_t dpi = static_cast<uint16_t>(Value(s, Item::zdmDstResolutionW));
      const uint16_t id = CapsFindResolutionByXY(dpi, dpi);
      if (id == 0) return -1;
      StatusPutU32(out, kAt4, id);
      break;
    }
    default: return Fail(s, kApiErrorInternal);
  }
  return kStatusPlainSize;
}

// ---- 35 colour planes ------------------------------------------------------------
constexpr uint16_t kPlanes[] = {Item::zdmPlaneUseCMYKCyan, Item::zdmPlaneUseCMYKMagenta, Item::zdmPlaneUseCMYKYellow,
                                Item::zdmPlaneUseCMYKBlack};
constexpr size_t kPlaneAt[] = {kAt4, kAt8, kAt12, kAt16};

int PlanesSet(SettingsInstance* s, const void* data) {
  bool any = false;
  for (size_t at : kPlaneAt) any = any || StatusFieldU32(data, at) != 0;
  if (!any) return -1;
  for (size_t i = 0; i < 4; ++i)
    if (!StatusCheckItem(s, kPlanes[i], StatusFieldU32(data, kPlaneAt[i]))) return -1;
  for (size_t i = 0; i < 4; ++i) Write(s, kPlanes[i], StatusFieldU32(data, kPlaneAt[i]));
  return 1;
}

int PlanesVerify(SettingsInstance* s, const void* data) {
  for (size_t i = 0; i < 4; ++i)
    if (Value(s, kPlanes[i]) != StatusFieldU32(data, kPlaneAt[i])) return -1;
  return 1;
}

// ---- 262 print macro and user quality ------------------------------------------
int MacroSet(SettingsInstance* s, const void* data) {
  const uint32_t print = StatusFieldU32(data, kAt4);
  const uint32_t balance = StatusFieldU32(data, kAt8);
  const uint32_t quality = StatusFieldU32(data, kAt12);
  const uint32_t use = StatusFieldU32(data, kStatusOnOffOffset);
  const bool prints = DirectOffers(s, kCapsPrintMacros);
  const bool balances = DirectOffers(s, kCapsBalanceMacros);
  if (use != 0) {
    if (!StatusCheckItem(s, Item::zdmUserPrintMacro, quality)) return -1;
    // The API's own set is saved as entry 128 before the items below select it. Any other set must
    // be offered by the model and is loaded instead: quality 33 loads entry 33 - 32 = 1.
    if (quality == kUserQualityOfApi) {
      ListSaveQuality(s, kQualityEntryOfApi);
    } else {
      if (ApiIsFeatureOffered(s, Item::zdmUserPrintMacro) != 1) return -1;
      ListLoadQuality(s, static_cast<int>(quality - kUserQualityFirst));
    }
    Write(s, Item::zdmUseUserMacro, use);
    Write(s, Item::zdmUserPrintMacro, quality);
    if (!prints && balances) Write(s, Item::zdmBalanceMacro, kBalanceFromQuality);
    return 1;
  }
  // A macro that is not offered is neither checked nor written; its field in the record is
  // ignored. Both checks come before the first write.
  if (prints && !StatusCheckItem(s, Item::zdmPrintMacro, print)) return -1;
  if (balances && !StatusCheckItem(s, Item::zdmBalanceMacro, balance)) return -1;
  Write(s, Item::zdmUseUserMacro, 0);
  if (prints) Write(s, Item::zdmPrintMacro, print);
  if (balances) {
    // The feature run for the media type is bracketed by this item, and the user quality goes back
    // to the first set, 32, before it. The balance is written only after the run, so whatever the
    // run does to that item is overwritten.
    Write(s, Item::wdmUIStart, 1);
    Write(s, Item::zdmUserPrintMacro, kUserQualityFirst);
    StatusRunItemFeatures(s, Item::zdmMediaType);
    Write(s, Item::wdmUIStart, 0);
    Write(s, Item::zdmBalanceMacro, balance);
    if (balance == kBalanceFromQuality)
      ListLoadQuality(s, static_cast<int>(Value(s, Item::zdmUserPrintMacro) - kUserQualityFirst));
  }
  return 1;
}

int MacroVerify(SettingsInstance* s, const void* data) {
  const uint32_t use = StatusFieldU32(data, kStatusOnOffOffset);
  if (use != 0) {
    if (Value(s, Item::zdmUserPrintMacro) != StatusFieldU32(data, kAt12)) return -1;
  } else {
    if (DirectOffers(s, kCapsPrintMacros) && Value(s, Item::zdmPrintMacro) != StatusFieldU32(data, kAt4)) return -1;
    if (DirectOffers(s, kCapsBalanceMacros)) {
      if (Value(s, Item::zdmBalanceMacro) != StatusFieldU32(data, kAt8)) return -1;
      // With the balance taken from the quality set the answer is given here, without comparing
      // the use field.
      if (StatusFieldU32(data, kAt8) == kBalanceFromQuality) return 1;
    }
  }
  return Value(s, Item::zdmUseUserMacro) == use ? 1 : -1;
}

void MacroGet(SettingsInstance* s, void* out) {
  StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(s, Item::zdmPrintMacro)));
  StatusPutU32(out, kAt8, static_cast<uint32_t>(Value(s, Item::zdmBalanceMacro)));
  const uint32_t quality = static_cast<uint32_t>(Value(s, Item::zdmUserPrintMacro));
  StatusPutU32(out, kAt12, quality);
  uint32_t use = static_cast<uint32_t>(Value(s, Item::zdmUseUserMacro));
  // With balance macros alone, a user's set is reported as not in use even if the item says
  // otherwise; with 160, the API's own set, the use is reported as stored.
  if (!DirectOffers(s, kCapsPrintMacros) && DirectOffers(s, kCapsBalanceMacros) && quality != kUserQualityOfApi)
    use = 0;
  StatusPutU32(out, kStatusOnOffOffset, use);
}

// ---- 264 toner save ------------------------------------------------------------------
int TonerSet(SettingsInstance* s, const void* data) {
  const int32_t kind = DirectCount(s, kCapsTonerSaveKind);
  if (kind == 0) return -1;
  // This kind works only on top of the API's own quality set, and the caller is told so by a
  // separate error code.
  if (kind == kTonerSaveUserQuality && ApiIsUserQualitySet(s) != 1) return Fail(s, kStatusErrorUserQuality);
  const uint32_t sw = StatusFieldU32(data, kStatusOnOffOffset);
  const uint32_t level = StatusFieldU32(data, kAt4);
  if (sw != 0) {
    // With a single level there is nothing to choose: the stored level must already be the asked
    // one, and it is not written.
    if (DirectCount(s, kCapsTonerSaveLevels) == 1) {
      if (Value(s, Item::zdmTonerSave) != level) return -1;
    } else {
      if (!StatusCheckItem(s, Item::zdmTonerSave, level)) return -1;
      Write(s, Item::zdmTonerSave, level);
    }
  }
  // When switching off, the level field is neither checked nor stored, so the old level survives
  // for the next time.
  Write(s, Item::zdmFuncSelectTonerSave, sw);
  return 1;
}

int TonerVerify(SettingsInstance* s, const void* data) {
  if (ApiGetStatusSwitchItem(264, nullptr) == 0) return -1;
  const uint32_t sw = StatusFieldU32(data, kStatusOnOffOffset);
  if (sw == 0) return 1;
  return (Value(s, Item::zdmFuncSelectTonerSave) == sw && Value(s, Item::zdmTonerSave) == StatusFieldU32(data, kAt4))
             ? 1
             : -1;
}

}  // namespace

int StatusColourSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr) return -1;
  if (const uint16_t item = ObjectItemOf(statusId)) return ObjectSet(session, statusId, item, data);
  switch (statusId) {
    case 34: return ResolutionSet(session, data);
    case 35: return PlanesSet(session, data);
    case 43: return BalanceSet(session, data);
    case 262: return MacroSet(session, data);
    case 264: return TonerSet(session, data);
    default: return -1;
  }
}

int StatusColourVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr) return -1;
  if (const uint16_t item = ObjectItemOf(statusId)) return ObjectVerify(session, item, data);
  // Status 34 has no case here and would answer -1; its verify slot has to be
  // StatusResolutionVerify, which accepts without comparing.
  switch (statusId) {
    case 35: return PlanesVerify(session, data);
    case 43: return BalanceVerify(session, data);
    case 262: return MacroVerify(session, data);
    case 264: return TonerVerify(session, data);
    default: return -1;
  }
}

int StatusResolutionVerify(SettingsInstance*, uint32_t, void*, uint8_t*, int32_t) { return 1; }

int32_t StatusColourGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t) {
  if (session == nullptr) return -1;
  if (statusId == 34) return ResolutionGet(session, out);
  // These gates stand before the size answer, so a closed capability also refuses a size query.
  // Whether colour matching is on does not matter to a get, unlike a set.
  if (statusId == 267 && !StatusCapabilityOpen(session, kCapsIcmIntent)) return -1;
  if (statusId == 269 && !StatusCapabilityOpen(session, kCapsColourMatchingMode)) return -1;
  if (out == nullptr) return kStatusPlainSize;
  if (const uint16_t item = ObjectItemOf(statusId)) {
    PutObjectValues(session, item, out, kValueAt, kTextAt, kLineAt, kImageAt);
    return kStatusPlainSize;
  }
  switch (statusId) {
    case 35:
      for (size_t i = 0; i < 4; ++i) StatusPutU32(out, kPlaneAt[i], static_cast<uint32_t>(Value(session, kPlanes[i])));
      break;
    case 43: BalanceGet(session, out); break;
    case 262: MacroGet(session, out); break;
    case 264:
      StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(session, Item::zdmTonerSave)));
      StatusPutU32(out, kStatusOnOffOffset, static_cast<uint32_t>(Value(session, Item::zdmFuncSelectTonerSave)));
      break;
    default: return -1;
  }
  return kStatusPlainSize;
}
