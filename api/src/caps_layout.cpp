/*
 * Answers layout and finishing capability queries by asking the session's items, the model data or
 * the API command table and turning the result into a number or a list. The list getters write
 * when data is given and only count when it is null; capacity arrives in bytes and is turned into
 * whole elements first. Some getters serve as gates for others, as the duplex list first asks
 * whether duplex can be used. The duplex command list and both N-up lists depend on the current
 * settings, so they change these for a while under a snapshot whose destructor puts them back.
 */
#include "api/src/caps_layout.h"

#include <cstring>

#include "api/src/api_checks.h"
#include "api/src/caps_lists.h"
#include "settings/devmode/device_caps.h"
#include "settings/model/api_services.h"
#include "settings/model/command_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/units.h"
#include "settings/devmode/devmode_validate.h"

namespace {

constexpr uint32_t kUnitTenthMm = 1;
constexpr uint32_t kDotsPerInch = 1200;
constexpr size_t kPointBytes = 4;

// Rounds down, so 15 bytes hold three 4-byte values and the odd bytes at the end are never used.
size_t Elements(size_t capacity, size_t size) { return capacity / size; }

bool Allowed(SettingsInstance* session, uint16_t item) {
  return ApiIsItemAllowed(session, item, 0, kApiNotHidden) != 0;
}

// 1200-dpi dots as tenths of a millimetre, keeping the sign: a shift range
// reaches below zero.
int32_t TenthsFromDots(int32_t dots) {
  if (dots >= 0) return static_cast<int32_t>(UnitFromDots(kUnitTenthMm, static_cast<uint32_t>(dots), kDotsPerInch));
  // Widening to 64 bits before negating keeps the lowest int32_t value from overflowing. For -1200
  // dots the magnitude is 1200, which converts to 254, and the sign put back gives -254.
  const uint32_t magnitude = static_cast<uint32_t>(-static_cast<int64_t>(dots));
  return -static_cast<int32_t>(UnitFromDots(kUnitTenthMm, magnitude, kDotsPerInch));
}

}  // namespace

// The first list call counts and the second fills a list of that size; a different count the
// second time is a failure. Only values 1 to 3 make the answer 1, so a list holding just 0 answers
// 0.
int32_t CapsGetScaleOffered(SettingsInstance* session, int32_t, void*, size_t) {
  const int n = CapsListItemValues(session, nullptr, Item::zdmScaleType);
  if (n < 0) return -1;
  if (n == 0) return 0;
  CapsWorkList<uint32_t> values(static_cast<size_t>(n));
  if (!values) return -1;
  if (CapsListItemValues(session, values.get(), Item::zdmScaleType) != n) return -1;
  for (int i = 0; i < n; ++i)
    if (values.get()[i] >= 1 && values.get()[i] <= 3) return 1;
  return 0;
}

// The point is copied only when all 4 bytes fit, otherwise the block stays untouched. With null
// data the packed answer alone is returned.
int32_t CapsGetScaleLimit(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  int16_t min[2] = {};
  int16_t max[2] = {};
  if (CapsGetScaleRange(session, min, max) != 1) return -1;
  const int16_t* point = capsId == 20 ? max : min;
  if (data != nullptr) {
    if (capacity < kPointBytes) return -1;
    std::memcpy(data, point, kPointBytes);
  }
  // Both halves pass through uint16_t so that a negative H cannot spread its sign bits over V. H
  // 400 and V 200 give 200 * 65536 + 400 = 13107600.
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(point[1])) << 16) |
                              static_cast<uint16_t>(point[0]));
}

int32_t CapsGetCover(SettingsInstance* session, int32_t, void*, size_t) {
  return Allowed(session, Item::zdmFuncSelectCover) && ItemIsCollateAllowed(session) != 0 ? 1 : 0;
}

// The lock is enough by itself: with it set the answer is 1 even when no duplex unit is installed.
int32_t CapsGetDuplexUsable(SettingsInstance* session, int32_t, void*, size_t) {
  if (LockIsDuplex(session)) return 1;
  return CapsIsDuplexUnitInstalled(session) != 0 ? 1 : 0;
}

int32_t CapsGetLayoutRange(SettingsInstance* session, int32_t capsId, void*, size_t) {
  // Each id asks one end of one feature's range.
  int32_t value = 0;
  // Only the end that is asked for gets a pointer, the other three stay null. A model without a
  // vertical shift can therefore still answer id 35, while id 37 gives -1.
  int32_t* ends[4] = {};  // min first, max first, min second, max second
  int index;
  int (*range)(SettingsInstance*, int32_t*, int32_t*, int32_t*, int32_t*);
  switch (capsId) {
    case 26: case 27: case 28: case 29: range = CapsGetMarginRange; index = capsId - 26; break;
    case 35: case 36: case 37: case 38: range = CapsGetShiftRange; index = capsId - 35; break;
    case 113: case 114: case 115: case 116: range = CapsGetCreepRange; index = capsId - 113; break;
    default: return -1;
  }
  // In id order: maximum of the first, minimum of the first, maximum of the
  // second, minimum of the second.
  static constexpr int kSlot[4] = {1, 0, 3, 2};
  // Id 36 has index 1 and slot 0, so value receives the first minimum; id 37 has index 2 and slot
  // 3, the second maximum.
  ends[kSlot[index]] = &value;
  if (range(session, ends[0], ends[1], ends[2], ends[3]) != 1) return -1;
  return TenthsFromDots(value);
}

// Passing just the fourth pointer lets the vertical maximum alone decide, so a model with only a
// horizontal shift answers 0.
int32_t CapsGetShiftOffered(SettingsInstance* session, int32_t, void*, size_t) {
  int32_t maxY = 0;
  return CapsGetShiftRange(session, nullptr, nullptr, nullptr, &maxY) == 1 ? 1 : 0;
}

int32_t CapsGetFinishingTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  uint16_t command;
  switch (capsId) {
    case 39: command = Item::zdmSortType; break;
    case 40: command = Item::zdmStapleType; break;
    case 41: command = Item::zdmPunchType; break;
    default: return -1;
  }
  return ListFieldValues(session, capsId, static_cast<uint32_t*>(data), command, Elements(capacity, sizeof(uint32_t)));
}

// The gate calls pass null data, so they count or test without touching the caller's block. Staple
// and punch ask their API command list, corner positions ask the edge-and-corner flag, and an
// answer of 0 ends the call before the item's values are read.
int32_t CapsGetFinishingModelTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  uint16_t item;
  int32_t offered;
  switch (capsId) {
    case 66: item = Item::zdmStapleType; offered = CapsGetFinishingTypes(session, 40, nullptr, kCapsNoBound); break;
    case 67: item = Item::zdmPunchType; offered = CapsGetFinishingTypes(session, 41, nullptr, kCapsNoBound); break;
    case 109: item = Item::zdmCornerPosi; offered = CapsGetLayoutFlag(session, 108, nullptr, kCapsNoBound) == 1; break;
    default: return -1;
  }
  if (offered == 0) return 0;
  const int32_t n = CapsListItemValuesIn(session, static_cast<uint32_t*>(data), item, Elements(capacity, sizeof(uint32_t)));
  // A list that fails or does not fit is reported as 0 here, where the command list getters give
  // -1.
  return n < 0 ? 0 : n;
}

// Ids tested with Allowed give 0 or 1; the others pass on the answer of CapsIsItemSupported
// unchanged.
int32_t CapsGetLayoutFlag(SettingsInstance* session, int32_t capsId, void*, size_t) {
  switch (capsId) {
    case 42: return CapsIsItemSupported(session, 0, Item::zdmExtOutputDirection);
    case 43: return Allowed(session, Item::zdmExtOutputOrderly);
    case 44: return CapsIsItemSupported(session, 0, Item::zdmExtOutputWhitePaper);
    case 48: return CapsIsItemSupported(session, 0, Item::zdmExtOutputPaperRotation);
    case 69: return CapsIsItemSupported(session, 0, Item::zdmExtOutput2A4Fit);
    case 94: return Allowed(session, Item::zdmExtOutputIndexRotation);
    case 96: return Allowed(session, Item::zdmFuncSelectBack);
    case 97: return Allowed(session, Item::zdmFuncSelectReverseCover);
    case 99: return Allowed(session, Item::zdmFuncSelectChapter);
    case 101: return Allowed(session, Item::zdmNupLayout);
    case 102: return Allowed(session, Item::zdmBookLayout);
    case 108: return Allowed(session, Item::zdmFunc2SelectEdgeCorner);
    case 110:
      return Allowed(session, Item::zdmFunc2SelectEdgeCorner) && Allowed(session, Item::zdmFuncSelectMarginOverlap);
    case 111: return Allowed(session, Item::zdmFuncSelectCrops);
    case 112: return Allowed(session, Item::zdmCreepMarginInside);
    case 117: return Allowed(session, Item::zdmExtOutput2PaperFace);
    case 119: return Allowed(session, Item::zdmExtOutput2NearStandard);
    default: return -1;
  }
}

// The types are simply the numbers from 0 up: 0 to 3 with a folding unit, just 0 without. Four
// types need 16 bytes; 15 bytes make three whole elements and are refused before anything is
// written.
int32_t CapsGetFoldTypes(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  const bool unit = ItemGetValue(session, Item::zdmOutputOption3TypeFoldingUnit) != 0;
  const int32_t n = unit ? 4 : 1;
  if (data == nullptr) return n;
  if (Elements(capacity, sizeof(uint32_t)) < static_cast<size_t>(n)) return -1;
  auto* out = static_cast<uint32_t*>(data);
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<uint32_t>(i);
  return n;
}

int32_t CapsGetFolding(SettingsInstance* session, int32_t, void*, size_t) {
  if (!Allowed(session, Item::zdmFunc2SelectFolding)) return 0;
  return ItemGetValue(session, Item::zdmOutputOption3TypeFoldingPunch) != 0 ||
                 ItemGetValue(session, Item::zdmOutputOption3TypeFoldingFan) != 0 ||
                 ItemGetValue(session, Item::zdmOutputOption3TypeFoldingFolder) != 0
             ? 1
             : 0;
}

int32_t CapsGetSeparationCycle(SettingsInstance* session, int32_t, void*, size_t) {
  if (!Allowed(session, Item::zdmExtOutput2SeparationSheet)) return 0;
  const uint8_t* feature = ModelGetFeature(Item::zdmSeparationSheetCycle, session);
  // A null pointer gives an empty record, so the one test below covers both a missing feature and
  // a missing numeric record.
  const ImageRef record(feature != nullptr ? ModelNumericRecord(feature) : nullptr);
  if (!record) return -1;
  return static_cast<int16_t>(record.U32(ImgNumeric::kMaximum) & 0xFFFF);
}

int32_t CapsGetCoverMedia(SettingsInstance* session, int32_t, void*, size_t) {
  for (uint16_t item : {Item::zdmCoverMediaType, Item::zdmBackCoverMediaType, Item::zdmMPInputMediaType,
                        Item::zdmChapterMediaType, Item::zdmReverseCoverMediaType})
    if (Allowed(session, item)) return 1;
  return 0;
}

int32_t CapsGetChapterMax(SettingsInstance* session, int32_t, void*, size_t) {
  if (!Allowed(session, Item::zdmFuncSelectChapter)) return 0;
  return static_cast<int32_t>(ItemGetValue(session, Item::wdmChapterMax));
}

namespace {

constexpr uint32_t kNupKindBooklet = 9;

// Keeps the driver devmode and puts it back on every path.
class DevmodeKeeper {
 public:
  // When the snapshot fails copy_ stays null and the destructor does nothing, so callers must test
  // the object before they change a setting.
  explicit DevmodeKeeper(SettingsInstance* session) : session_(session), copy_(SnapshotDevmode(session)) {}
  ~DevmodeKeeper() {
    if (copy_ != nullptr) RestoreDevmodeSnapshot(session_, copy_, 1);
  }
  // A copy would make two destructors restore the same snapshot.
  DevmodeKeeper(const DevmodeKeeper&) = delete;
  DevmodeKeeper& operator=(const DevmodeKeeper&) = delete;
  explicit operator bool() const { return copy_ != nullptr; }

 private:
  SettingsInstance* session_;
  uint8_t* copy_;
};

// Room in elements left after the first used of a block of room elements.
size_t RoomAfter(size_t room, size_t used) { return used < room ? room - used : 0; }

// The shown model values of an item written at out (or counted), with the
// room left in elements; -1 when the list fails or does not fit.
int32_t ModelValuesAt(SettingsInstance* session, uint32_t* out, uint16_t item, size_t room) {
  return CapsListItemValuesIn(session, out, item, room);
}

}  // namespace

int32_t CapsGetDuplexTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  if (CapsGetDuplexUsable(session, 25, nullptr, kCapsNoBound) == 0) return 0;
  auto* out = static_cast<uint32_t*>(data);
  const size_t room = Elements(capacity, sizeof(uint32_t));
  // lead is both the number of leading zeros and the offset of the types that follow. With no lock
  // and nine command types, 0 goes to out[0], the types start at out[1] and the answer is 10.
  const int32_t lead = LockIsDuplex(session) ? 0 : 1;
  if (out != nullptr && lead == 1) {
    if (room < 1) return -1;
    out[0] = 0;
  }
  // Null must stay null here, because that is what makes the list calls count instead of write.
  uint32_t* after = out != nullptr ? out + lead : nullptr;
  const size_t left = RoomAfter(room, static_cast<size_t>(lead));
  // This branch changes no setting and so returns before the snapshot is taken.
  if (capsId == 104) {
    const int32_t n = ModelValuesAt(session, after, Item::zdmDuplexType, left);
    return n < 0 ? lead : n + lead;
  }
  DevmodeKeeper keep(session);
  if (!keep) return -1;
  // Must come after the snapshot and before the list is read, since the types are wanted as they
  // stand with duplex on. The old value returns when keep goes out of scope.
  ItemSetValue(session, Item::zdmFuncSelectDuplex, 1);
  const int32_t n = ListFieldValues(session, capsId, after, Item::zdmDuplexType, left);
  return n + lead;
}

int32_t CapsGetNupTypes(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  auto* out = static_cast<uint32_t*>(data);
  const size_t room = Elements(capacity, sizeof(uint32_t));
  DevmodeKeeper keep(session);
  if (!keep) return -1;
  if (capsId == 105) {
    // A failing command list counts as none: the booklet list then starts
    // at the block's start.
    int32_t total = ListFieldValues(session, capsId, out, Item::zdmNUPType, room);
    if (total < 0) total = 0;
    // The kind is set only once the check accepts it. With 20 command types and one booklet type
    // the second list starts at out[20] and the answer is 21.
    if (DevmodeCheckItemValue(Item::zdmNUPPOSTKind, kNupKindBooklet, session) == 1) {
      ItemSetValue(session, Item::zdmNUPPOSTKind, kNupKindBooklet);
      const int32_t m = ModelValuesAt(session, out != nullptr ? out + total : nullptr, Item::zdmNUPType,
                                      RoomAfter(room, static_cast<size_t>(total)));
      if (m > 0) total += m;
    }
    return total;
  }
  int32_t total = LockIsNupKind(session) ? 0 : 1;
  if (out != nullptr && total == 1) {
    if (room < 1) return -1;
    out[0] = 0;
  }
  // The kinds are collected before the loop starts changing the current kind, so the loop walks a
  // fixed list.
  const int kinds = CapsListItemValues(session, nullptr, Item::zdmNUPPOSTKind);
  if (kinds <= 0) return total;
  CapsWorkList<uint32_t> list(static_cast<size_t>(kinds));
  if (!list) return total;
  if (CapsListItemValues(session, list.get(), Item::zdmNUPPOSTKind) != kinds) return total;
  for (int k = 0; k < kinds; ++k) {
    // The shown types can depend on the kind in force, so it is set before each list is read. If
    // kinds 1 and 9 show {2, 33} and {2}, total goes from 1 to 3 to 4 and the block holds 0, 2,
    // 33, 2: repeated types are kept.
    ItemSetValue(session, Item::zdmNUPPOSTKind, list.get()[k]);
    const int32_t m = ModelValuesAt(session, out != nullptr ? out + total : nullptr, Item::zdmNUPType,
                                    RoomAfter(room, static_cast<size_t>(total)));
    if (m > 0) total += m;
  }
  return total;
}
