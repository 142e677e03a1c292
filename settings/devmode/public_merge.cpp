/*
 * Merges the public fields of a source devmode into a destination, led by the source's dmFields
 * mask. Masked fields are first copied raw, then checked in place in the destination, where a
 * refused value gives way to a default or to a module's answer. Paper size and print quality take
 * longer routes that also read and write items of the settings instance and send events to the
 * feature modules. The order matters: orientation must be settled before the paper, and print
 * quality before the Y resolution that mirrors it. The destination's own dmFields is never copied
 * over, only adjusted bit by bit.
 */
#include "settings/devmode/public_merge.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/types.h"
#include "settings/devmode/devmode_bytes.h"
#include "settings/devmode/devmode_validate.h"
#include "settings/devmode/field_sync.h"
#include "settings/devmode/item_defaults.h"
#include "settings/devmode/resolution_limit.h"
#include "settings/model/api_services.h"
#include "settings/model/condition_eval.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/model/units.h"
#include "settings/settings_flavour.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_filter.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

constexpr auto Get16 = DevmodeGet16;
constexpr auto Put16 = DevmodePut16;
constexpr auto Get32 = DevmodeGet32;
constexpr auto Put32 = DevmodePut32;

// The devmode is handled as raw bytes, so its fields are reached by offset and not through a typed
// pointer.
constexpr size_t kFields = offsetof(DEVMODEW, dmFields);
constexpr size_t kOrientation = offsetof(DEVMODEW, dmOrientation);
constexpr size_t kPaperSize = offsetof(DEVMODEW, dmPaperSize);
constexpr size_t kPaperLength = offsetof(DEVMODEW, dmPaperLength);
constexpr size_t kPaperWidth = offsetof(DEVMODEW, dmPaperWidth);
constexpr size_t kScale = offsetof(DEVMODEW, dmScale);
constexpr size_t kCopies = offsetof(DEVMODEW, dmCopies);
constexpr size_t kDefaultSource = offsetof(DEVMODEW, dmDefaultSource);
constexpr size_t kPrintQuality = offsetof(DEVMODEW, dmPrintQuality);
constexpr size_t kColor = offsetof(DEVMODEW, dmColor);
constexpr size_t kDuplex = offsetof(DEVMODEW, dmDuplex);
constexpr size_t kYResolution = offsetof(DEVMODEW, dmYResolution);
constexpr size_t kTTOption = offsetof(DEVMODEW, dmTTOption);
constexpr size_t kCollate = offsetof(DEVMODEW, dmCollate);
constexpr size_t kFormName = offsetof(DEVMODEW, dmFormName);
constexpr size_t kICMMethod = offsetof(DEVMODEW, dmICMMethod);
constexpr size_t kICMIntent = offsetof(DEVMODEW, dmICMIntent);
constexpr size_t kMediaType = offsetof(DEVMODEW, dmMediaType);
constexpr size_t kDitherType = offsetof(DEVMODEW, dmDitherType);

constexpr int32_t kPaperUser = 256;
// Length and width count as a custom size only together, so callers compare against the whole mask
// instead of testing for any bit.
constexpr uint32_t kCustomFields = DM_PAPERLENGTH | DM_PAPERWIDTH;

// Merge flags read here.
constexpr uint32_t kMergeUserQualityA = 0x2000000;
// Has an effect only together with kMergeUserQualityA; the print quality merge requires both.
constexpr uint32_t kMergeUserQualityB = 0x4;
constexpr uint32_t kMergeNoResolutionLimit = 0x10000000;

// Changes only the given bits of dmFields and keeps the rest as the destination had them.
void SetBits(uint8_t* dm, uint32_t bits, bool on) {
  const uint32_t f = Get32(dm, kFields);
  Put32(dm, kFields, on ? (f | bits) : (f & ~bits));
}

int32_t Value(const SettingsInstance* inst, uint32_t id) { return static_cast<int32_t>(ItemGetValue(inst, id)); }
// Without a state the flags read as 0: no user quality is loaded and the resolution limit applies.
uint32_t MergeFlags(const SettingsInstance* inst) { return inst->state != nullptr ? inst->state->mergeFlags : 0; }
bool IsGraphics() { return SettingsGetFlavour() == SettingsFlavour::Graphics; }
// Prefers the record of the instance's own model and falls back to the global one when the
// instance has none.
int64_t RecordSlot(const SettingsInstance* inst, int n) {
  return static_cast<int64_t>(ModelRecordSlot(inst->model != nullptr ? inst->model : ModelGetRecord(), n));
}

// ModelRecord slots of the public field defaults and ranges.
constexpr int kRecOrientation = 11, kRecPaperSize = 12, kRecScale = 15, kRecCopies = 16, kRecSource = 17,
              kRecPrintQuality = 18, kRecColor = 19, kRecDuplex = 20, kRecTTOption = 22, kRecICMMethod = 25,
              kRecICMIntent = 26, kRecMediaType = 27, kRecDitherType = 28, kRecMinScale = 29, kRecMaxScale = 30,
              kRecMinCopies = 31, kRecMaxCopies = 32;

// A refused field: the model's default of the item when the model has a
// feature for it, else the model record's default.
void SetDefault(uint8_t* dest, SettingsInstance* inst, uint32_t id, size_t off, int bytes, int recordSlot) {
  // Read first so that it stands when the item is missing or the model has no feature for it.
  int64_t value = RecordSlot(inst, recordSlot);
  SettingItem* item = ItemFind(inst, id);
  if (item != nullptr && ModelFindFeature(static_cast<uint16_t>(id), inst) != nullptr) {
    // The model default travels through the instance: it is set for the item and then read back
    // from it.
    DevmodeSetModelDefault(inst, item);
    value = static_cast<int32_t>(ItemGetValue(inst, id));
  }
  if (bytes == 2) Put16(dest, off, value);
  else Put32(dest, off, static_cast<uint32_t>(value));
}

// A field checked by its validator: kept when valid, else the default. 1
// when it was valid.
using Validator = int (*)(int64_t, SettingsInstance*);
bool CheckField(uint8_t* dest, SettingsInstance* inst, Validator valid, uint32_t id, size_t off, int bytes,
                int recordSlot) {
  // Tests the value that is already in dest, so the raw copy from the source must have happened
  // before.
  const int64_t v = bytes == 2 ? Get16(dest, off) : static_cast<int64_t>(Get32(dest, off));
  if (valid(v, inst)) return true;
  SetDefault(dest, inst, id, off, bytes, recordSlot);
  return false;
}

// The Numeric range of an item's feature, else the record's range.
void RangeOf(SettingsInstance* inst, uint32_t id, int minSlot, int maxSlot, int64_t* lo, int64_t* hi) {
  *lo = RecordSlot(inst, minSlot);
  *hi = RecordSlot(inst, maxSlot);
  // The record's range set above stays in force for a feature that is not numeric or has no
  // options.
  if (ModelFeatureType(static_cast<uint16_t>(id), inst) != kFeatureNumeric) return;
  const uint8_t* record = ModelFeatureOptions(static_cast<uint16_t>(id), inst, nullptr);
  if (record == nullptr) return;
  int32_t a = 0, b = 0;
  // The option record is a plain byte pointer, so the limits are copied out instead of read
  // through an int pointer that might be misaligned.
  std::memcpy(&a, record + kModelNumericMinOffset, sizeof a);
  std::memcpy(&b, record + kModelNumericMaxOffset, sizeof b);
  *lo = a;
  *hi = b;
}

// Both limits are allowed values. A value outside them is not clamped but replaced by the record's
// default: with a range of 1 to 99 and a default of 1, a request for 150 gives 1, not 99.
void RangedField(uint8_t* dest, SettingsInstance* inst, uint32_t id, size_t off, int minSlot, int maxSlot,
                 int defSlot) {
  int64_t lo = 0, hi = 0;
  RangeOf(inst, id, minSlot, maxSlot, &lo, &hi);
  const int64_t v = Get16(dest, off);
  if (v < lo || v > hi) Put16(dest, off, RecordSlot(inst, defSlot));
}

// Items 340 and 341 from the destination's custom width and length, in
// 1200-dpi dots. The graphics DLL keeps them in the landscape direction.
void WriteCustomSizeItems(uint8_t* dest, SettingsInstance* inst) {
  // Negative sizes become 0 before the change to unsigned; otherwise -1 would turn into a length
  // of over four billion.
  uint32_t length = static_cast<uint32_t>(std::max<int16_t>(Get16(dest, kPaperLength), 0));
  uint32_t width = static_cast<uint32_t>(std::max<int16_t>(Get16(dest, kPaperWidth), 0));
  // Reads the orientation from dest, which therefore has to be merged before any custom size.
  if (IsGraphics() && Get16(dest, kOrientation) == 2) std::swap(length, width);
  // The devmode counts in tenths of a millimetre, so 254 there is one inch and comes to 1200 dots
  // here.
  ItemSetValue(inst, Item::zdmPaperFreeSizeLength, UnitToDots(kUnitMetric, length, kUnitDotsDpi));
  ItemSetValue(inst, Item::zdmPaperFreeSizeWidth, UnitToDots(kUnitMetric, width, kUnitDotsDpi));
}

void MergeCustomSize(uint8_t* dest, const uint8_t* source, SettingsInstance* inst) {
  int32_t paper = Get16(source, kPaperSize);
  // In the graphics flavour, a paper id without a slot of its own is stored as the general user
  // paper 256.
  if (IsGraphics() && !DevmodeHasCustomSlot(paper)) paper = kPaperUser;
  Put16(dest, kPaperSize, paper);
  Put16(dest, kPaperLength, Get16(source, kPaperLength));
  Put16(dest, kPaperWidth, Get16(source, kPaperWidth));
  SetBits(dest, kCustomFields, true);
  // Whether the paper id is marked as given beside length and width depends on this item alone.
  SetBits(dest, DM_PAPERSIZE, Value(inst, Item::zdmHidden2Func24) != 0);
  // Sent after dest is filled and before the items are written, so a size that a module changes in
  // dest also reaches items 340 and 341.
  DevmodeCustomSizeEvent event{reinterpret_cast<uint64_t>(dest)};
  UcfSendEvent(inst, kUcfEventCustomSize, &event);
  WriteCustomSizeItems(dest, inst);
}

// Handles three kinds of paper id: one with a custom slot, one that the model knows, and one that
// is refused and replaced by the default. DM_PAPERSIZE ends up set in each case, while the length
// and width bits are set here only for a slot paper with usable free sizes.
void MergePaper(uint8_t* dest, const uint8_t* source, SettingsInstance* inst) {
  const int32_t paper = Get16(source, kPaperSize);
  const bool tooLarge = Value(inst, Item::zdmFuncSelectFreeShortOver) == 1;
  if (DevmodeHasCustomSlot(paper)) {
    if (tooLarge) {
      Put16(dest, kPaperSize, paper);
      SetBits(dest, kCustomFields, false);
    } else {
      // The free sizes must be loaded before the slot's cached extent is asked for.
      ListLoadFreeSizes(inst);
      const int slot = ListFreeSizeSlotOfPaper(paper, inst);
      ListCaptureStandardFreeSize(inst, paper, slot);
      uint32_t width = 0, length = 0;
      // When the slot has no cached extent, the length and width already in dest stay.
      if (ListFreeSizeCachedExtent(inst, slot, &width, &length)) {
        Put16(dest, kPaperLength, UnitFromDots(kUnitMetric, length, kUnitDotsDpi));
        Put16(dest, kPaperWidth, UnitFromDots(kUnitMetric, width, kUnitDotsDpi));
      }
      Put16(dest, kPaperSize, paper);
      SetBits(dest, kCustomFields, true);
    }
  } else if (DevmodeIsValidPaperSize(paper, inst)) {
    Put16(dest, kPaperSize, paper);
    SetBits(dest, kCustomFields, false);
    // Gets no paper id of its own, only dest, so the id has to be stored first.
    if (!tooLarge) DevmodeTakeModelPaperExtent(dest, inst);
  } else {
    SetDefault(dest, inst, Item::dmPaperSize, kPaperSize, 2, kRecPaperSize);
    SetBits(dest, kCustomFields, false);
  }
  SetBits(dest, DM_PAPERSIZE, true);
}

// Runs when the source changes the orientation without giving a paper. It goes by the
// destination's own dmFields and paper, since the source has nothing to say about them.
void MergeOrientationAlone(uint8_t* dest, SettingsInstance* inst) {
  const uint32_t f = Get32(dest, kFields);
  if (IsGraphics() && (f & kCustomFields) == kCustomFields && Get16(dest, kPaperLength) > 0 &&
      Get16(dest, kPaperWidth) > 0) {
    // The size itself is unchanged, but the landscape exchange in the items depends on the new
    // orientation, so they are written again.
    WriteCustomSizeItems(dest, inst);
  }
  if ((f & DM_PAPERSIZE) != 0 && !DevmodeHasCustomSlot(Get16(dest, kPaperSize))) {
    DevmodeTakeModelPaperExtent(dest, inst);
  }
}

void MergeFormName(uint8_t* dest, const uint8_t* source) {
  WCHAR name[CCHFORMNAME];
  std::memcpy(name, source + kFormName, sizeof name);
  // Ends the name by force: a source name that fills all 32 characters loses its last one instead
  // of running past the field.
  name[CCHFORMNAME - 1] = 0;
  WCHAR first = 0;
  std::memcpy(&first, dest + kFormName, sizeof first);
  // A new name is taken only if dest already carries one. In every other case, an empty source
  // name included, the field is zeroed and its bit dropped.
  if (name[0] != 0 && first != 0) {
    std::memcpy(dest + kFormName, name, sizeof name);
    SetBits(dest, DM_FORMNAME, true);
  } else {
    std::memset(dest + kFormName, 0, sizeof name);
    SetBits(dest, DM_FORMNAME, false);
  }
}

// The fields copied unchecked by the source's mask.
struct FieldCopy {
  // The dmFields bit that must be set in the source for the bytes at this offset to be copied.
  uint32_t bit;
  size_t offset;
  size_t bytes;
};
// The form name is absent because it is merged only under conditions of its own. Sizes must match
// the DEVMODEW members: 2 for the short fields, 4 for the DWORD ones.
constexpr FieldCopy kCopied[] = {
    {DM_ORIENTATION, kOrientation, 2}, {DM_PAPERSIZE, kPaperSize, 2},     {DM_PAPERLENGTH, kPaperLength, 2},
    {DM_PAPERWIDTH, kPaperWidth, 2},   {DM_SCALE, kScale, 2},             {DM_COPIES, kCopies, 2},
    {DM_DEFAULTSOURCE, kDefaultSource, 2}, {DM_PRINTQUALITY, kPrintQuality, 2}, {DM_COLOR, kColor, 2},
    {DM_DUPLEX, kDuplex, 2},           {DM_YRESOLUTION, kYResolution, 2}, {DM_TTOPTION, kTTOption, 2},
    {DM_COLLATE, kCollate, 2},         {DM_ICMMETHOD, kICMMethod, 4},     {DM_ICMINTENT, kICMIntent, 4},
    {DM_MEDIATYPE, kMediaType, 4},     {DM_DITHERTYPE, kDitherType, 4},
};

// Event 32 for a refused resolution; the answer (the request when no module
// answers).
int64_t AskResolution(uint8_t* dest, SettingsInstance* inst, uint32_t id, int64_t requested) {
  // The value field serves both ways: it carries the request to the modules and their answer back.
  DevmodeResolutionEvent event{reinterpret_cast<uint64_t>(dest), reinterpret_cast<uint64_t>(ItemFind(inst, id)),
                               static_cast<uint32_t>(requested)};
  UcfSendEvent(inst, kUcfEventResolution, &event);
  // Goes back through a signed type, so an answer of 0xFFFFFFFF becomes -1 and fails the callers'
  // test for a positive value.
  return static_cast<int32_t>(event.value);
}

// Only an answer of 1 counts as offered; any other result of the rule check is a refusal.
bool Offers(SettingsInstance* inst, uint32_t id, int64_t value) {
  return DevmodeRuleCheckVisible(ItemFind(inst, id), static_cast<uint16_t>(id), value, inst) == 1;
}

// The resolution id item 152 should hold for dmPrintQuality.
int64_t ResolutionIdCandidate(SettingsInstance* inst, int32_t quality) {
  // The item holds a resolution id, while dmPrintQuality holds dpi, and several ids can share one
  // dpi figure. So the ids for that dpi are tried in turn and the first one offered wins.
  const int64_t current = static_cast<uint32_t>(ItemGetValue(inst, Item::zdmDstResolutionBoth));
  const ResolutionEntry* row = CapsFindResolution(static_cast<uint16_t>(current));
  // With a user macro active, the current id is kept if its dpi already matches, without asking
  // whether it is offered.
  if (Value(inst, Item::zdmUseUserMacro) == 1 && row != nullptr && row->xDpi == quality) return current;
  // The lookup takes 16 bits; a larger figure would be cut down and could match the wrong
  // resolution.
  if (quality <= 0 || quality > 0xFFFF) return quality;
  const uint16_t dpi = static_cast<uint16_t>(quality);
  for (uint16_t id = CapsFindResolutionIdByDpi(dpi); id != 0; id = CapsNextResolutionIdByDpi(dpi, id)) {
    if (Offers(inst, Item::zdmDstResolutionBoth, id)) return id;
  }
  // No id fits, so the dpi itself is returned; the caller checks it like an id and asks the
  // modules if it is not offered.
  return quality;
}

}  // namespace

int DevmodeIsCollateSupported(SettingsInstance* instance) { return ItemIsCollateAllowed(instance) ? 1 : 0; }

// Works in stages, each starting from the quality that the one before left in dest: accept or
// replace the request, check it against the rules, take over a user quality, apply the resolution
// limit. The later stages therefore have the last word. Does nothing if a pointer is null.
void DevmodeMergePrintQuality(uint8_t* dest, const uint8_t* source, SettingsInstance* inst) {
  if (dest == nullptr || source == nullptr || inst == nullptr) return;
  const int64_t q = Get16(source, kPrintQuality);
  // A quality level is not a dpi figure, so the default takes its place without asking the
  // modules.
  if (DevmodeIsPrintQualityLevel(q)) {
    SetDefault(dest, inst, Item::dmPrintQuality, kPrintQuality, 2, kRecPrintQuality);
  } else if (DevmodeIsValidPrintQuality(q, inst)) {
    Put16(dest, kPrintQuality, q);
  } else {
    const int64_t answer = AskResolution(dest, inst, Item::zdmDstResolutionW, q);
    // An answer that is no resolution is refused like any other value.
    if (answer > 0) Put16(dest, kPrintQuality, answer);
    else SetDefault(dest, inst, Item::dmPrintQuality, kPrintQuality, 2, kRecPrintQuality);
  }

  // Read back from dest, because the request may have been replaced by an answer or a default.
  const int32_t quality = Get16(dest, kPrintQuality);
  // With a numeric resolution feature the rules are asked about resolution ids, otherwise about
  // the dpi value itself.
  if (ModelFeatureType(Item::zdmDstResolutionW, inst) == kFeatureNumeric) {
    const int64_t c = ResolutionIdCandidate(inst, quality);
    if (!Offers(inst, Item::zdmDstResolutionBoth, c)) {
      const int64_t id = AskResolution(dest, inst, Item::zdmDstResolutionBoth, c);
      // The id is cut to 16 bits for the lookup, so the range test is needed as well: an answer of
      // 65537 would otherwise find the row of id 1. Without a matching row the quality stays.
      if (const ResolutionEntry* row = CapsFindResolution(static_cast<uint16_t>(id)); row != nullptr && id > 0 &&
                                                                                       id <= 0xFFFF) {
        Put16(dest, kPrintQuality, row->xDpi);
      }
    }
  } else if (!Offers(inst, Item::zdmDstResolutionW, quality)) {
    const int64_t answer = AskResolution(dest, inst, Item::zdmDstResolutionW, quality);
    if (answer > 0) Put16(dest, kPrintQuality, answer);
    else SetDefault(dest, inst, Item::dmPrintQuality, kPrintQuality, 2, kRecPrintQuality);
  }

  const int32_t macro = Value(inst, Item::zdmUserPrintMacro);
  const uint32_t flags = MergeFlags(inst);
  if (Value(inst, Item::zdmUseUserMacro) == 1 && (flags & kMergeUserQualityA) != 0 && (flags & kMergeUserQualityB) != 0 &&
      ((macro >= 32 && macro <= 39) || macro == 160)) {
    // The quality is loaded into the instance just to read its resolution, so push and pop must
    // stay paired around the load.
    InstPushUndo(inst);
    // Macros 32 to 39 become indexes 0 to 7, and 160 becomes 128.
    ListLoadQuality(inst, macro - 32);
    const int32_t resolution = Value(inst, Item::zdmDstResolutionW);
    InstPopUndo(inst, 1);
    if (resolution != Get16(dest, kPrintQuality)) Put16(dest, kPrintQuality, resolution);
  }

  if ((flags & kMergeNoResolutionLimit) == 0) {
    const uint16_t limit = RuleResolutionLimit(inst, 0);
    // A nonzero limit replaces the quality outright, without a comparison; 0 leaves it alone.
    if (limit != 0) Put16(dest, kPrintQuality, limit);
  }
  SetBits(dest, DM_PRINTQUALITY, true);
}

// F, the source's mask, decides which fields take part; G is a copy adjusted for the paper
// decision only. Does nothing if a pointer is null.
void DevmodeMergePublicFields(uint8_t* dest, const uint8_t* source, SettingsInstance* inst) {
  if (dest == nullptr || source == nullptr || inst == nullptr) return;
  const uint32_t F = Get32(source, kFields);

  // Comes before all checks, since they judge and correct the values in dest.
  for (const FieldCopy& c : kCopied) {
    if ((F & c.bit) != 0) std::memcpy(dest + c.offset, source + c.offset, c.bytes);
  }
  if (F & DM_DEFAULTSOURCE) {
    CheckField(dest, inst, DevmodeIsValidDefaultSource, Item::dmDefaultSource, kDefaultSource, 2, kRecSource);
    SetBits(dest, DM_DEFAULTSOURCE, true);
  }
  // Settled ahead of the paper, whose custom size items depend on the orientation in dest.
  if (F & DM_ORIENTATION) {
    CheckField(dest, inst, DevmodeIsValidOrientation, Item::dmOrientation, kOrientation, 2, kRecOrientation);
    SetBits(dest, DM_ORIENTATION, true);
  }

  uint32_t G = F;
  // Paper 256 has no size of its own, so the request is treated as length and width even if their
  // bits were not set.
  if (Get16(source, kPaperSize) == kPaperUser) G = (G | kCustomFields) & ~DM_PAPERSIZE;
  // Comes second and so overrides the line above: with this item at 1, even paper 256 is merged as
  // a paper id and its size is ignored.
  if (Value(inst, Item::zdmFuncSelectFreeShortOver) == 1) G = (G & ~kCustomFields) | DM_PAPERSIZE;
  const bool sizeGiven = Get16(source, kPaperLength) > 0 && Get16(source, kPaperWidth) > 0;
  // A paper id wins over a size: paper 9 sent with length, width and all three bits goes to
  // MergePaper. Paper 256 with a zero length is neither custom nor a paper id here, and falls
  // through to the orientation or form name.
  bool custom = (G & kCustomFields) == kCustomFields && sizeGiven && (G & DM_PAPERSIZE) == 0;
  // The graphics DLL takes a slot paper given with a size as a custom size.
  if (IsGraphics() && (G & kCustomFields) == kCustomFields && sizeGiven &&
      DevmodeHasCustomSlot(Get16(source, kPaperSize))) {
    custom = true;
  }
  // Only the first matching route runs, so a form name counts only when the source brings neither
  // paper nor orientation.
  if (custom) MergeCustomSize(dest, source, inst);
  else if (G & DM_PAPERSIZE) MergePaper(dest, source, inst);
  else if (G & DM_ORIENTATION) MergeOrientationAlone(dest, inst);
  else if (G & DM_FORMNAME) MergeFormName(dest, source);

  if (F & DM_SCALE) RangedField(dest, inst, Item::dmScale, kScale, kRecMinScale, kRecMaxScale, kRecScale);
  // The scale value is kept in range, but dest never reports it as given.
  SetBits(dest, DM_SCALE, false);
  if (F & DM_COPIES) {
    RangedField(dest, inst, Item::dmCopies, kCopies, kRecMinCopies, kRecMaxCopies, kRecCopies);
    SetBits(dest, DM_COPIES, true);
  }
  if (F & DM_MEDIATYPE) {
    const int64_t v = Get32(dest, kMediaType);
    if (!DevmodeIsValidMediaType(v, inst)) Put32(dest, kMediaType, static_cast<uint32_t>(RecordSlot(inst, kRecMediaType)));
  }
  if (F & DM_PRINTQUALITY) DevmodeMergePrintQuality(dest, source, inst);
  // Must follow the print quality merge. It overwrites a Y resolution copied from the source, so
  // the two fields always agree, even when the source gave no quality.
  Put16(dest, kYResolution, Get16(dest, kPrintQuality));
  SetBits(dest, DM_YRESOLUTION, true);
  if (F & DM_DUPLEX) {
    if (!DevmodeIsValidDuplex(Get16(dest, kDuplex), inst)) Put16(dest, kDuplex, RecordSlot(inst, kRecDuplex));
    SetBits(dest, DM_DUPLEX, true);
  }
  if (F & DM_COLOR) {
    if (!DevmodeIsValidColor(Get16(dest, kColor), inst)) Put16(dest, kColor, RecordSlot(inst, kRecColor));
    SetBits(dest, DM_COLOR, true);
  }
  if (F & DM_TTOPTION) {
    // The bit is set only for an accepted value; after a refusal the record's default is stored
    // and the bit stays as dest had it.
    if (DevmodeIsValidTTOption(Get16(dest, kTTOption), inst)) SetBits(dest, DM_TTOPTION, true);
    else Put16(dest, kTTOption, RecordSlot(inst, kRecTTOption));
  }

  SetBits(dest, DM_COLLATE, false);
  // Discards the raw copy, so without collate support dest ends with 0 and the bit cleared,
  // whatever the source asked for.
  Put16(dest, kCollate, 0);
  if (DevmodeIsCollateSupported(inst)) {
    SetBits(dest, DM_COLLATE, true);
    // Only a source value of 1 switches collating on, so a 2 gives 0. If the source says nothing,
    // the sort item decides.
    const bool on = (F & DM_COLLATE) ? Get16(source, kCollate) == 1 : Value(inst, Item::zdmFuncSelectSort) != 0;
    Put16(dest, kCollate, on ? 1 : 0);
  }

  // One row for each 4-byte field that follows the same rule as the TrueType option: its mask bit,
  // place, validator and default.
  struct Checked {
    uint32_t bit;
    size_t offset;
    Validator valid;
    int recordSlot;
  };
  const Checked checked[] = {{DM_ICMMETHOD, kICMMethod, DevmodeIsValidICMMethod, kRecICMMethod},
                             {DM_ICMINTENT, kICMIntent, DevmodeIsValidICMIntent, kRecICMIntent},
                             {DM_DITHERTYPE, kDitherType, DevmodeIsValidDitherType, kRecDitherType}};
  for (const Checked& c : checked) {
    if ((F & c.bit) == 0) continue;
    if (c.valid(Get32(dest, c.offset), inst)) SetBits(dest, c.bit, true);
    else Put32(dest, c.offset, static_cast<uint32_t>(RecordSlot(inst, c.recordSlot)));
  }
}
