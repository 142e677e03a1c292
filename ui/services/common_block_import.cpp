// The common devmode block's request applied to a working driver devmode.
#include "ui/services/common_block_import.h"

#include <array>
#include <cstring>

#include "settings/devmode/devmode_defaults.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/devmode/devmode_validate.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/condition_eval.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_query.h"
#include "settings/storage/printer_data_store.h"
#include "ui/services/static_tables.h"

namespace {

// The list behind the mask bits (bit 0 first).
constexpr std::array<uint16_t, 19> kChangedItems = {
    Item::zdmPlyfold,        Item::zdmDstResolutionW, Item::zdmOutPaperSize,   Item::zdmOutputTrayID,
    Item::zdmFuncSelectScale, Item::zdmFuncSelectNup, Item::zdmFuncSelectDuplex, Item::zdmFuncSelectSort,
    Item::zdmFuncSelectPunch, Item::zdmFuncSelectStaple, Item::zdmScaleType,   Item::zdmScaleH,
    Item::zdmNUPPOSTKind,    Item::zdmNUPType,        Item::zdmDuplexType,     Item::zdmSortType,
    Item::zdmPunchType,      Item::zdmStapleType,     Item::zdmExtPrintArea,
};

// Member bytes.
constexpr int kByteKind = 0, kByteMark = 1, kByteDuplex = 2, kByteSort = 3, kBytePunch = 4, kByteStaple = 5,
              kByteTray = 6, kByteResolution = 7, kBytePrintArea = 8, kByteScale = 10, kByteNup = 12,
              kByteOutPaper = 13;

// A member code and the value it selects.
struct MemberCode {
  uint8_t code;
  int32_t value;
};

// A function with a switch: code 1 turns it off, a listed code turns it on
// with its type, any other non-zero code turns it on with type -1.
struct SwitchByte {
  int memberByte;
  uint16_t switchItem;
  // Left untouched when the function is turned off.
  uint16_t typeItem;
  std::span<const MemberCode> codes;
};
constexpr MemberCode kDuplexCodes[] = {{2, 1}, {3, 2}, {4, 3}};
constexpr MemberCode kSortCodes[] = {{2, 1}, {3, 4}, {4, 6}};
constexpr MemberCode kPunchCodes[] = {{2, 1}, {3, 2}, {4, 3}};
// Several codes share a value: 4, 6 and 11 all select 50, and 5, 7 and 12 select 49.
constexpr MemberCode kStapleCodes[] = {{2, 34}, {3, 33}, {4, 50}, {5, 49},  {6, 50},  {7, 49},
                                       {8, 65}, {9, 67}, {10, 66}, {11, 50}, {12, 49}};
constexpr SwitchByte kDuplexByte = {kByteDuplex, Item::zdmFuncSelectDuplex, Item::zdmDuplexType, kDuplexCodes};
constexpr SwitchByte kSortByte = {kByteSort, Item::zdmFuncSelectSort, Item::zdmSortType, kSortCodes};
constexpr SwitchByte kPunchByte = {kBytePunch, Item::zdmFuncSelectPunch, Item::zdmPunchType, kPunchCodes};
constexpr SwitchByte kStapleByte = {kByteStaple, Item::zdmFuncSelectStaple, Item::zdmStapleType, kStapleCodes};

// A value without a switch: a listed code writes its value, any other
// non-zero code -1.
struct ValueByte {
  int memberByte;
  uint16_t item;
  std::span<const MemberCode> codes;
};
// Codes 14 and 15 are the trays of the installed finisher.
constexpr MemberCode kTrayCodes[] = {{1, 0},   {2, 2},   {3, 13},  {4, 4},   {5, 15},  {6, 16},
                                     {7, 17},  {8, 18},  {9, 19},  {10, 20}, {11, 21}, {12, 22},
                                     {13, 23}, {16, 14}, {17, 1}};
// Neither code is in the table above, so Tray has to catch both before the plain lookup, which
// would write -1 for them.
constexpr uint8_t kTrayFinisherSecond = 14, kTrayFinisherFirst = 15;
constexpr MemberCode kResolutionCodes[] = {{1, 400}, {2, 600}, {3, 1200}};
constexpr MemberCode kPrintAreaCodes[] = {{1, 0}, {2, 1}};
constexpr MemberCode kOutPaperCodes[] = {{1, 8},  {2, 9},  {3, 11},  {4, 70},   {5, 12},   {6, 13},
                                         {7, 88}, {8, 1},  {9, 5},   {10, 43},  {11, 6},   {12, 3},
                                         {13, 267}, {14, 268}, {15, 66}, {18, 269}};
constexpr ValueByte kResolutionByte = {kByteResolution, Item::zdmDstResolutionW, kResolutionCodes};
constexpr ValueByte kPrintAreaByte = {kBytePrintArea, Item::zdmExtPrintArea, kPrintAreaCodes};
constexpr ValueByte kOutPaperByte = {kByteOutPaper, Item::zdmOutPaperSize, kOutPaperCodes};

// N-up codes with their kind and type; code 2's type follows the
// orientation (1 portrait, else 3).
struct NupCode {
  uint8_t code;
  int32_t kind;
  int32_t type;
};
// Code 4, for example, writes kind 2 and type 33.
constexpr NupCode kNupCodes[] = {{2, 1, 1}, {3, 1, 2}, {4, 2, 33}, {5, 2, 34}, {6, 2, 37}, {7, 2, 38}};
constexpr int32_t kNupLandscapeType = 3;

// Scale codes and their percentages; another non-zero value is the
// percentage itself.
constexpr MemberCode kScaleCodes[] = {{1, 67}, {2, 70}, {3, 75}, {4, 80}, {5, 88}, {6, 100}, {7, 115}};
// This high byte tells a code from a plain percentage: 0x4003 is code 3 and means 75 %, and 0x004B
// is 75 % as well.
constexpr uint16_t kScaleCodeBase = 0x4000;

constexpr int32_t kUnknownCode = -1;
constexpr uint16_t kDeviceQueryFlags = 4;
constexpr int kLoadPrinterLevel = 2;  // printer-level items and font lists

// Null for an unlisted code; the callers decide what that means.
const MemberCode* FindCode(std::span<const MemberCode> codes, uint8_t code) {
  for (const MemberCode& c : codes) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

// Writes the requested items into the instance's current buffer and collects which of them were
// written. It borrows the member bytes, which must outlive it, and expects the working copy to be
// in the buffer already.
class Writer {
 public:
  Writer(SettingsInstance* inst, const uint8_t* members) : inst_(inst), members_(members) {}
  uint32_t mask() const { return mask_; }
  void Set(uint16_t item, int64_t value) { mask_ |= CommonBlockSetItem(inst_, item, value); }
  uint8_t Byte(int i) const { return members_[i]; }

  void Switch(const SwitchByte& row) {
    const uint8_t code = Byte(row.memberByte);
    // Code 0 asks for no change, so both items keep the values of the working copy.
    if (code == 0) return;
    if (code == 1) {
      Set(row.switchItem, 0);
      return;
    }
    const MemberCode* c = FindCode(row.codes, code);
    Set(row.switchItem, 1);
    // Staple code 8 writes switch 1 and type 65; an unlisted code such as 99 writes switch 1 and
    // type -1.
    Set(row.typeItem, c != nullptr ? c->value : kUnknownCode);
  }
  void Value(const ValueByte& row) {
    const uint8_t code = Byte(row.memberByte);
    if (code == 0) return;
    const MemberCode* c = FindCode(row.codes, code);
    Set(row.item, c != nullptr ? c->value : kUnknownCode);
  }
  // The finisher's two trays depend on which finisher is installed, so their values are looked up
  // at run time.
  void Tray() {
    const uint8_t code = Byte(kByteTray);
    if (code == kTrayFinisherSecond || code == kTrayFinisherFirst) {
      // The end row of the finisher table (none installed) has code 0 twice.
      const FinisherCodeRow* row = FinisherFirstSelected(inst_);
      Set(Item::zdmOutputTrayID, code == kTrayFinisherSecond ? row->secondCode : row->firstCode);
      return;
    }
    Value({kByteTray, Item::zdmOutputTrayID, kTrayCodes});
  }
  void Scale() {
    // The value is stored low byte first: 0x03, 0x40 reads as 0x4003.
    const uint16_t raw = static_cast<uint16_t>(Byte(kByteScale) | (Byte(kByteScale + 1) << 8));
    if (raw == 0) return;
    int32_t percent = raw;
    // The lookup takes the low byte, and just when the high byte is exactly 0x40; otherwise a
    // plain 5 % would be read as code 5, 88 %.
    const MemberCode* c = (raw & 0xFF00) == kScaleCodeBase ? FindCode(kScaleCodes, static_cast<uint8_t>(raw)) : nullptr;
    if (c != nullptr) {
      // Listed percentages are taken without asking the model; a raw one has to pass its check.
      percent = c->value;
    } else if (DevmodeCheckItemValue(Item::zdmScaleH, percent, inst_) == 0) {
      // Not a percentage the model allows (0x4008 would read as 16392 %):
      // the scale stays as it was.
      return;
    }
    Set(Item::zdmFuncSelectScale, 1);
    Set(Item::zdmScaleType, 1);
    // The percentage goes together with the switch and the scale type, so an accepted value always
    // turns scaling on.
    Set(Item::zdmScaleH, percent);
  }
  void Nup() {
    const uint8_t code = Byte(kByteNup);
    if (code == 0) return;
    if (code == 1) {
      Set(Item::zdmFuncSelectNup, 0);
      return;
    }
    // These stay at -1 for an unlisted code, which still turns the function on.
    int32_t kind = kUnknownCode, type = kUnknownCode;
    for (const NupCode& n : kNupCodes) {
      if (n.code != code) continue;
      kind = n.kind;
      type = n.type;
      // The orientation is read from the working copy in the buffer, not from the instance's own
      // settings. Code 2 gives type 1 in portrait and 3 otherwise; the other codes ignore it.
      if (code == 2 && ItemGetValue(inst_, Item::dmOrientation) != 1) type = kNupLandscapeType;
    }
    Set(Item::zdmFuncSelectNup, 1);
    Set(Item::zdmNUPPOSTKind, kind);
    Set(Item::zdmNUPType, type);
  }

 private:
  SettingsInstance* inst_;
  const uint8_t* members_;
  // Bit k stands for entry k of kChangedItems; its 19 entries fit the 32 bits.
  uint32_t mask_ = 0;
};

// The apply path on the instance's current buffer, which holds the working
// copy: the mask of the items written.
uint32_t ApplyMembers(SettingsInstance* inst, const uint8_t* members) {
  Writer w(inst, members);
  // Written whatever was requested, so bit 0 of the mask is always set and this item's actions run
  // on every such import.
  w.Set(Item::zdmPlyfold, 0);
  w.Switch(kDuplexByte);
  w.Switch(kSortByte);
  // Has to follow the sort byte, since it copies the state of the sort switch, including one left
  // unchanged. The item is not in kChangedItems, so it adds no bit to the mask.
  ItemSetValue(inst, Item::dmCollate, ItemGetValue(inst, Item::zdmFuncSelectSort) != 0 ? 1 : 0);
  w.Switch(kPunchByte);
  w.Switch(kStapleByte);
  w.Tray();
  w.Value(kResolutionByte);
  w.Value(kPrintAreaByte);
  w.Scale();
  w.Nup();
  w.Value(kOutPaperByte);
  return w.mask();
}

// work must have room for a whole driver devmode.
void CopyCurrentInto(const SettingsInstance* inst, uint8_t* work) { std::memcpy(work, inst->buffer, kDriverDevmodeSize); }

// RAII copy of the instance's driver devmode, put back on destruction.
class SavedDevmode {
 public:
  explicit SavedDevmode(SettingsInstance* inst)
      : inst_(inst), copy_(static_cast<uint8_t*>(MemAllocZeroed(kDriverDevmodeSize))) {
    if (copy_ != nullptr) std::memcpy(copy_, inst->buffer, kDriverDevmodeSize);
  }
  ~SavedDevmode() {
    // Without a copy there is nothing to put back, and the buffer was not exchanged either.
    if (copy_ == nullptr) return;
    std::memcpy(inst_->buffer, copy_, kDriverDevmodeSize);
    MemFree(copy_);
  }
  // A second owner would restore the buffer and free the copy twice.
  SavedDevmode(const SavedDevmode&) = delete;
  SavedDevmode& operator=(const SavedDevmode&) = delete;
  // To be tested before the buffer is overwritten; on false the old contents would be lost.
  explicit operator bool() const { return copy_ != nullptr; }

 private:
  SettingsInstance* inst_;
  uint8_t* copy_;
};

}  // namespace

std::span<const uint16_t> CommonBlockItemList() { return kChangedItems; }

// Writes an item of the list and returns its mask bit: zdmOutPaperSize is entry 2 and gives 4. An
// item outside the list is not written and gives 0.
uint32_t CommonBlockSetItem(SettingsInstance* inst, uint16_t itemId, int64_t value) {
  for (size_t k = 0; k < kChangedItems.size(); ++k) {
    if (kChangedItems[k] != itemId) continue;
    ItemSetValue(inst, itemId, static_cast<uint64_t>(value));
    return 1u << k;
  }
  return 0;
}

// Runs after all the items are written, so the actions find the complete request. They go in list
// order, not in the order of writing.
void CommonBlockRunActions(SettingsInstance* inst, uint32_t mask) {
  for (size_t k = 0; k < kChangedItems.size(); ++k) {
    if ((mask & (1u << k)) == 0) continue;
    // An item for which the model has no feature is passed over.
    if (const uint8_t* feature = ModelGetFeature(kChangedItems[k], inst)) ModelRunFeatureActions(feature, inst);
  }
}

// Returns 1 when the request was carried out or there was none, and 0 for a missing pointer, a
// failed device query or a failed allocation.
int ImportCommonDevmodeBlock(SettingsInstance* inst, uint8_t* work) {
  if (inst == nullptr || inst->state == nullptr || inst->buffer == nullptr || work == nullptr) return 0;
  // The request is copied out of work first, because work itself is overwritten further down.
  std::array<uint8_t, kCommonMemberBytes> members{};
  std::memcpy(members.data(), work + kDevmodePublicSize + kPrivCommonMember, members.size());
  // Without the mark there is no request: work and instance stay as they are.
  if (members[kByteMark] != kCommonValidMark) return 1;
  // Set before the kinds are told apart, so it also stays set when a marked request ends with 0.
  inst->state->mergeFlags |= kMergeRefreshPublic;

  switch (members[kByteKind]) {
    case kCommonKindDefaults:
      // In the three kinds handled here the new settings also stay in the instance's buffer; the
      // put-back below covers the default branch alone.
      DevmodeBuildDefaults(inst);
      CopyCurrentInto(inst, work);
      return 1;
    case kCommonKindDevice:
      // When the query fails, work is left untouched.
      if (!BidiQueryDevice(inst, nullptr, kDeviceQueryFlags)) return 0;
      CopyCurrentInto(inst, work);
      return 1;
    case kCommonKindDefaultsAndDevice:
      DevmodeBuildDefaults(inst);
      PrnLoadSettings(inst->printer, kLoadPrinterLevel, inst);
      // Copied before the query, so that work holds the defaults and the printer's settings even
      // if the device does not answer; the second copy adds what the query changed.
      CopyCurrentInto(inst, work);
      if (!BidiQueryDevice(inst, nullptr, kDeviceQueryFlags)) return 0;
      CopyCurrentInto(inst, work);
      return 1;
    default:
      break;
  }

  // Only the driver devmode is exchanged: the work-area items the model's
  // actions write stay in the instance.
  SavedDevmode saved(inst);
  if (!saved) return 0;
  // From here the model's functions work on the caller's devmode, since they reach it through the
  // instance's buffer.
  std::memcpy(inst->buffer, work, kDriverDevmodeSize);
  const uint32_t mask = ApplyMembers(inst, members.data());
  CommonBlockRunActions(inst, mask);
  // Both adjustments come after the actions, which may still change the items they start from.
  DevmodeSyncResolutionFromItem38(inst->buffer, inst);
  DevmodeDuplexFromItems(inst->buffer, inst);
  // Must happen before the return: when saved goes out of scope, the instance's old devmode
  // replaces the buffer.
  CopyCurrentInto(inst, work);
  return 1;
}
