// Capability lists taken from the printer's model.
#include "settings/devmode/device_caps.h"

#include <algorithm>
#include <cstring>

#include "settings/model/compile_context.h"
#include "settings/model/condition_eval.h"
#include "settings/model/constant_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/model/units.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// Kind argument for the UnitFromDots calls below, whose results are used as tenths of a
// millimetre.
constexpr uint32_t kUnitMetricKind = 1;
// Bytes taken from a cached slot caption; the local buffer that receives them holds one more, for
// the terminating zero.
constexpr int kSlotNameChars = 64;
// Lies outside the range of IsUserPaper. The size list reads this paper from a custom-size slot
// too, but the name list takes its name from the resources.
constexpr int32_t kPaperUser = 256;

// The instance's own model comes first, then the record from ModelGetRecord. Callers read fields
// from the result without a null test, so one of the two must exist.
const ModelRecord* RecordOf(const SettingsInstance* instance) {
  return instance != nullptr && instance->model != nullptr ? instance->model : ModelGetRecord();
}

uint16_t TypeOf(ImageRef feature) { return ModelBaseType(feature.U16(ImgFeature::kType)); }
// Cuts the 64-bit stored code to its low 16 bits, the width that the constant lookup, the hidden
// test and the string load are given here.
uint16_t CodeOf(ImageRef option) { return static_cast<uint16_t>(option.U64(ImgOption::kCode)); }

// Both ends belong to the range, which makes ten paper values.
bool IsUserPaper(uint32_t paper) { return paper >= 384 && paper <= 393; }

// The selectable constant row of an item's option code, or null.
const ConstantEntry* SelectableRow(uint16_t item, uint16_t code) {
  const ConstantEntry* row = ConstantFindByCode(item, code);
  // A row marked not selectable is treated like a missing one. The value lists answer -1 for the
  // whole list in that case instead of skipping the option.
  return row != nullptr && row->selectable != 0 ? row : nullptr;
}

bool Shown(ImageRef feature, uint16_t code, SettingsInstance* instance) {
  // Only the answer 1 hides an option; any other result counts as shown.
  return CondIsOptionHidden(feature.address(), code, instance) != 1;
}

// 1 when a feature module asks to keep hidden options of the event's kind.
// The event's record is one 64-bit word, as every module's records are.
bool KeepHidden(SettingsInstance* instance, uint32_t event) {
  // Starts at 0, so hidden options are left out unless a module sets the word while handling the
  // event.
  uint64_t flag = 0;
  UcfSendEvent(instance, event, &flag);
  return flag != 0;
}

// The bin feature from the image's slot of dmDefaultSource: PickSlot with
// options, or none.
ImageRef BinFeature(SettingsInstance* instance) {
  const ImageRef f(ModelFindFeature(Item::dmDefaultSource, instance));
  if (!f || f.U16(ImgFeature::kItemId) == 0 || TypeOf(f) != kUiPickSlot || !f.Ref(ImgFeature::kOptions)) {
    return ImageRef();
  }
  return f;
}

// The paper feature of a list: for dmPaperSize the image's PickPage slot
// (shown options only), for another item its PickOne feature (every
// option). None when the model has no such feature with options.
ImageRef PaperListFeature(SettingsInstance* instance, uint16_t item, bool* shownOnly) {
  *shownOnly = item == Item::dmPaperSize;
  ImageRef f;
  uint16_t type = 0;
  if (item == Item::dmPaperSize) {
    f = ImageRef(ModelFindFeature(Item::dmPaperSize, instance));
    // A slot whose item id is 0 counts as empty, the same rule as in BinFeature.
    if (!f || f.U16(ImgFeature::kItemId) == 0) return ImageRef();
    type = kUiPickPage;
  } else {
    f = ImageRef(ModelGetFeature(item, instance));
    type = kUiPickOne;
  }
  // The type has to match the list asked for, and the options reference must be set, so the
  // callers' walks start on at least one option.
  if (!f || TypeOf(f) != type || !f.Ref(ImgFeature::kOptions)) return ImageRef();
  return f;
}

// The custom-size slot of a user paper or of paper 256, with the standard
// custom size captured into it; -1 when the instance has no slot cache.
int FreeSizeSlotOf(SettingsInstance* instance, uint32_t paper) {
  const int slot = ListFreeSizeSlotOfPaper(static_cast<int32_t>(paper), instance);
  ListCaptureStandardFreeSize(instance, static_cast<int32_t>(paper), slot);
  // An answer of 0 or more promises that instance->state exists and that the slot is inside
  // freeSizeSlots; the callers index the array on that promise without testing again.
  if (instance == nullptr || instance->state == nullptr || slot < 0 || slot >= kFreeSizeSlotCount) return -1;
  return slot;
}

// Clears a name slot and fills it with the resource string of code.
void LoadOptionName(SettingsInstance* instance, WCHAR* slot, int width, uint16_t code) {
  // Clears the full width first, so nothing of the caller's old contents remains behind a short
  // name.
  std::memset(slot, 0, sizeof(WCHAR) * static_cast<size_t>(width));
  ResLoadString(instance, code, slot, width, 0);
}

// 1200-dpi dots in 0.1 mm, rounded up.
int32_t DotsToTenthMm(uint32_t dots) { return static_cast<int32_t>(UnitFromDots(kUnitMetricKind, dots, 1200)); }

// Millimetres to 0.1 mm, held to the 32-bit range for sizes a model can state.
int32_t MmToTenthMm(int32_t mm) {
  // Widened before multiplying, because the product can pass 32 bits: 300,000,000 mm becomes
  // 3,000,000,000 tenths, which is then held to INT32_MAX.
  const int64_t tenths = static_cast<int64_t>(mm) * 10;
  return static_cast<int32_t>(std::clamp<int64_t>(tenths, INT32_MIN, INT32_MAX));
}

// A custom-size limit pair in whole 0.1 mm inside the limits: a converted
// limit whose own dot count falls outside the limit is moved one step in.
void MetricLimits(uint32_t dotMin, uint32_t dotMax, int32_t* outMin, int32_t* outMax) {
  uint32_t low = UnitFromDots(kUnitMetricKind, dotMin, 1200);
  // Converts back to dots to see whether rounding left the limit too small; one step up brings it
  // inside.
  if (UnitMmToDots(low, 1200) < dotMin) ++low;
  uint32_t high = UnitFromDots(kUnitMetricKind, dotMax, 1200);
  // The upper limit is the one that rounding up pushes outside. For 1000 dots, 211.67 tenths
  // becomes 212, which is more than 1001 dots, so 211 is kept. The test for 0 stops the unsigned
  // value from wrapping.
  if (UnitMmToDots(high, 1200) > dotMax && high > 0) --high;
  *outMin = static_cast<int32_t>(low);
  *outMax = static_cast<int32_t>(high);
}

// Gives a defined result even when the limits cross, which std::clamp does not. With both dot
// limits at 1000, MetricLimits yields low 212 and high 211, and a value of 212 comes out as 211.
int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

// Width and length of the smallest or largest paper, clamped into the
// custom-size limits, in 0.1 mm.
void Extent(const SettingsInstance* instance, bool largest, int32_t* width, int32_t* length) {
  uint32_t minW = 0, maxW = 0, minL = 0, maxL = 0;
  // Reads all four limits in dots; largest then picks the maximum or the minimum of both
  // directions together.
  CapsReadSizeLimits(instance, &minW, &maxW, &minL, &maxL);
  *width = DotsToTenthMm(largest ? maxW : minW);
  *length = DotsToTenthMm(largest ? maxL : minL);
  // Shared by both directions: the width must be clamped before the second MetricLimits call
  // overwrites the pair with the length's limits.
  int32_t low = 0, high = 0;
  MetricLimits(minW, maxW, &low, &high);
  *width = Clamp(*width, low, high);
  MetricLimits(minL, maxL, &low, &high);
  *length = Clamp(*length, low, high);
}

// The value record of a Numeric feature of the item, or none.
ImageRef NumericRecordOf(SettingsInstance* instance, uint16_t item) {
  const uint8_t* f = ModelGetFeature(item, instance);
  // Only a Numeric feature is asked for its value record; a list feature of the same item gives
  // none, just as a missing feature does.
  if (f == nullptr || TypeOf(ImageRef(f)) != kUiNumeric) return ImageRef();
  return ImageRef(ModelNumericRecord(f));
}

// One pair of a range: nothing asked is fine; else the feature must have a
// value record.
bool RangePair(SettingsInstance* instance, uint16_t item, int32_t* min, int32_t* max) {
  // A pair nobody asked for succeeds without a lookup, so a caller wanting just one pair is not
  // refused because the other item has no Numeric feature.
  if (min == nullptr && max == nullptr) return true;
  const ImageRef r = NumericRecordOf(instance, item);
  if (!r) return false;
  if (min != nullptr) *min = r.I32(ImgNumeric::kMinimum);
  if (max != nullptr) *max = r.I32(ImgNumeric::kMaximum);
  return true;
}

// Answers 1 only when something was asked for and each requested pair could be read. The first
// pair is written before the second is looked up, so after a 0 the outputs must not be used.
int RangeOfTwo(SettingsInstance* instance, uint16_t first, uint16_t second, int32_t* min1, int32_t* max1,
               int32_t* min2, int32_t* max2) {
  if (min1 == nullptr && max1 == nullptr && min2 == nullptr && max2 == nullptr) return 0;
  if (!RangePair(instance, first, min1, max1)) return 0;
  return RangePair(instance, second, min2, max2) ? 1 : 0;
}

// Writes one resolution element.
struct ResolutionWriter {
  // May be null: Put then just counts, which lets a caller learn the size before supplying a
  // buffer.
  int32_t* out;
  // Form 0 writes two numbers per element, x and y; any other form writes one id.
  int form;
  // Counts elements, not integers: in form 0 a count of 3 means six integers written.
  int count = 0;
  void Put(int32_t x, int32_t y, int32_t id) {
    if (out != nullptr) {
      if (form == 0) {
        // The third pair, written while count is 2, goes to out[4] and out[5].
        out[2 * count] = x;
        out[2 * count + 1] = y;
      } else {
        out[count] = id;
      }
    }
    ++count;
  }
};

// The list from a PickOne resolution-width feature; 0 when it cannot be
// made (the fallback follows).
int ResolutionsFromWidths(SettingsInstance* instance, ImageRef f, uint16_t item, bool keepHidden,
                          ResolutionWriter& w) {
  // Checks every option, hidden ones included, before anything is written. A single unusable row
  // therefore gives 0 with the output untouched, and the second pass can use SelectableRow's
  // result without a null test.
  for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    if (SelectableRow(item, CodeOf(o)) == nullptr) return 0;
  }
  for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    if (!keepHidden && !Shown(f, CodeOf(o), instance)) continue;
    const auto dpi = static_cast<uint16_t>(SelectableRow(item, CodeOf(o))->value);
    // The width serves as both x and y; the id found for that pair matters only in the id form.
    w.Put(dpi, dpi, CapsFindResolutionByXY(dpi, dpi));
  }
  // Also 0 when all options are hidden, which sends the caller on to the default resolution.
  return w.count;
}

// The list from a PickOne feature of resolution ids; 0 when it cannot be
// made. The pair form writes equal neighbours once and skips rows whose
// resolutions differ.
int ResolutionsFromIds(SettingsInstance* instance, ImageRef f, uint16_t item, bool keepHidden,
                       ResolutionWriter& w) {
  for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    const ConstantEntry* row = SelectableRow(item, CodeOf(o));
    // Tests the resolution entry as well as the row, because the second pass reads the entry's
    // fields directly.
    if (row == nullptr || CapsFindResolution(static_cast<uint16_t>(row->value)) == nullptr) return 0;
  }
  int32_t lastX = 0;
  int32_t lastY = 0;
  for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    if (!keepHidden && !Shown(f, CodeOf(o), instance)) continue;
    const uint32_t id = SelectableRow(item, CodeOf(o))->value;
    const ResolutionEntry* res = CapsFindResolution(static_cast<uint16_t>(id));
    // The id form keeps repeats and rows with unequal axes, so its count can exceed that of the
    // pair form. A buffer must be sized with the same form that fills it.
    if (w.form != 0) {
      w.Put(0, 0, static_cast<int32_t>(id));
      continue;
    }
    // Compares with the last pair written, not with the whole list. The rows 600x600, 1200x600,
    // 600x600, 1200x1200 give the pairs 600 and 1200: the second row is skipped without changing
    // lastX, so the third still counts as a repeat.
    if (res->xDpi != res->yDpi || res->xDpi == lastX || res->yDpi == lastY) continue;
    w.Put(res->xDpi, res->yDpi, 0);
    lastX = res->xDpi;
    lastY = res->yDpi;
  }
  return w.count;
}

// Feature of a resolution item found through the item table; none without.
ImageRef ResolutionFeature(SettingsInstance* instance, uint16_t item) {
  const SettingItem* entry = ItemFind(instance, item);
  if (entry == nullptr) return ImageRef();
  // Looks the feature up under the id stored in the table entry, so an item without an entry has
  // no resolution feature here.
  return ImageRef(ModelGetFeature(static_cast<uint16_t>(entry->id), instance));
}

// Decides whether a feature can supply resolutions: a PickOne needs options, a Numeric needs a
// current value other than 0, and other types do not qualify. For a PickOne, v plays no part.
bool ListOrValue(ImageRef f, uint16_t v) {
  if (!f) return false;
  const uint16_t type = TypeOf(f);
  if (type == kUiPickOne) return static_cast<bool>(f.Ref(ImgFeature::kOptions));
  return type == kUiNumeric && v != 0;
}

}  // namespace

// With a null out the walk only counts. Otherwise out is filled without a bound, so it must have
// room for the count that such a call returns.
int CapsEnumBins(SettingsInstance* instance, uint16_t* out, uint16_t) {
  const ImageRef f = BinFeature(instance);
  if (!f) return -1;
  // Asked once before the walk, so the same answer applies to the entire list.
  const bool keepHidden = KeepHidden(instance, kUcfEventKeepHiddenBins);
  int n = 0;
  for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    const ConstantEntry* row = SelectableRow(Item::dmDefaultSource, CodeOf(o));
    // Stands before the hidden test, so even a hidden option without a selectable row makes the
    // whole list -1. Earlier entries may already have been written by then.
    if (row == nullptr) return -1;
    if (!keepHidden && !Shown(f, CodeOf(o), instance)) continue;
    if (out != nullptr) out[n] = static_cast<uint16_t>(row->value);
    ++n;
  }
  // A list with nothing to show answers -1, not 0.
  return n > 0 ? n : -1;
}

// Uses the same feature, order and hidden test as CapsEnumBins, so name k belongs to value k. It
// needs no constant row, and so can succeed where the value list answers -1.
int CapsEnumBinNames(SettingsInstance* instance, WCHAR* out, int width, uint16_t) {
  const ImageRef f = BinFeature(instance);
  if (!f) return -1;
  const bool keepHidden = KeepHidden(instance, kUcfEventKeepHiddenBins);
  int n = 0;
  for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    if (!keepHidden && !Shown(f, CodeOf(o), instance)) continue;
    // Each name has a fixed slot of width characters: with a width of 24 the third name starts at
    // character 48. The cast makes the offset calculation use size_t instead of int.
    if (out != nullptr && width > 0) LoadOptionName(instance, out + static_cast<size_t>(n) * width, width, CodeOf(o));
    ++n;
  }
  return n > 0 ? n : -1;
}

// Works in two modes set by PaperListFeature: for dmPaperSize hidden options are dropped, for any
// other item they are listed too. A null out just counts.
int CapsEnumPapers(SettingsInstance* instance, uint16_t* out, uint16_t item) {
  bool shownOnly = false;
  const ImageRef f = PaperListFeature(instance, item, &shownOnly);
  if (!f) return -1;
  int n = 0;
  for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    const ConstantEntry* row = SelectableRow(item, CodeOf(o));
    if (row == nullptr) return -1;
    if (shownOnly && !Shown(f, CodeOf(o), instance)) continue;
    if (out != nullptr) out[n] = static_cast<uint16_t>(row->value);
    ++n;
  }
  return n > 0 ? n : -1;
}

int CapsEnumPaperNames(SettingsInstance* instance, WCHAR* out, int width, uint16_t item) {
  bool shownOnly = false;
  const ImageRef f = PaperListFeature(instance, item, &shownOnly);
  if (!f) return -1;
  // Loads the custom sizes before the walk, since FreeSizeSlotOf and the caption copy below depend
  // on the slots.
  ListLoadFreeSizes(instance);
  int n = 0;
  for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    const uint16_t code = CodeOf(o);
    if (shownOnly && !Shown(f, code, instance)) continue;
    if (out != nullptr && width > 0) {
      WCHAR* slot = out + static_cast<size_t>(n) * width;
      const ConstantEntry* row = ConstantFindByCode(item, code);
      // Only papers 384 to 393 take their caption from a slot. A paper without a row, or without a
      // usable slot, falls back to the resource string.
      const int s = row != nullptr && IsUserPaper(row->value) ? FreeSizeSlotOf(instance, row->value) : -1;
      if (s >= 0) {
        // The cached caption need not be terminated: bound it, and the
        // caller's slot width bounds the copy.
        char caption[kSlotNameChars + 1] = {};
        // Copies 64 bytes into a zeroed buffer of 65, so the last byte ends the text even if the
        // caption fills its field.
        std::memcpy(caption, instance->state->freeSizeSlots[s].displayName, kSlotNameChars);
        std::memset(slot, 0, sizeof(WCHAR) * static_cast<size_t>(width));
        // The smaller of the two sizes limits the copy: a width of 32 passes 32, a width of 100
        // passes 64.
        StrAnsiToWide(slot, caption, width < kSlotNameChars ? width : kSlotNameChars);
      } else {
        LoadOptionName(instance, slot, width, code);
      }
    }
    ++n;
  }
  return n > 0 ? n : -1;
}

// Filters like CapsEnumPaperNames, so size k belongs to name k. Each element takes two integers,
// width then length.
int CapsEnumPaperSizes(SettingsInstance* instance, int32_t* out, uint16_t item) {
  bool shownOnly = false;
  const ImageRef f = PaperListFeature(instance, item, &shownOnly);
  if (!f) return -1;
  ListLoadFreeSizes(instance);
  int n = 0;
  for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    const uint16_t code = CodeOf(o);
    if (shownOnly && !Shown(f, code, instance)) continue;
    if (out != nullptr) {
      const ConstantEntry* row = ConstantFindByCode(item, code);
      // Stays 0 by 0 when no branch below finds a size. The paper still takes its place in the
      // list, which keeps the indexes in step with the names.
      int32_t width = 0;
      int32_t length = 0;
      if (row != nullptr && (IsUserPaper(row->value) || row->value == kPaperUser)) {
        const int s = FreeSizeSlotOf(instance, row->value);
        if (s >= 0) {
          const FreeSizeSlot& slot = instance->state->freeSizeSlots[s];
          // A negative stored size becomes 0 here; cast straight to unsigned it would turn into a
          // huge dot count. A width of 9921 dots is 2099.9 tenths and is listed as 2100.
          width = DotsToTenthMm(slot.width > 0 ? static_cast<uint32_t>(slot.width) : 0);
          length = DotsToTenthMm(slot.length > 0 ? static_cast<uint32_t>(slot.length) : 0);
        }
      } else if (TypeOf(f) == kUiPickPage) {
        // The model gives a paper's size in millimetres; the list is in 0.1 mm
        // like the custom and user papers above.
        width = MmToTenthMm(o.I32(ImgOption::kPaperWidth));
        length = MmToTenthMm(o.I32(ImgOption::kPaperLength));
      }
      out[2 * n] = width;
      out[2 * n + 1] = length;
    }
    ++n;
  }
  return n > 0 ? n : -1;
}

// Unlike the bin list, this one asks no module about keeping hidden options: they are dropped.
// Values are written in 32 bits, not cut to 16.
int CapsListItemValues(SettingsInstance* instance, uint32_t* out, uint16_t item) {
  const ImageRef f(ModelGetFeature(item, instance));
  if (!f || TypeOf(f) != kUiPickOne || !f.Ref(ImgFeature::kOptions)) return -1;
  int n = 0;
  for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    const ConstantEntry* row = SelectableRow(item, CodeOf(o));
    if (row == nullptr) return -1;
    if (!Shown(f, CodeOf(o), instance)) continue;
    if (out != nullptr) out[n] = row->value;
    ++n;
  }
  return n > 0 ? n : -1;
}

// Tries the width feature, then the feature for both directions when the width is Numeric, and at
// last the model's default. It therefore returns at least 1, not the -1 of the other lists.
int CapsEnumResolutionList(SettingsInstance* instance, int32_t* out, int form) {
  const bool keepHidden = KeepHidden(instance, kUcfEventKeepHiddenResolutions);
  const ImageRef primary = ResolutionFeature(instance, Item::zdmDstResolutionW);
  const auto v = static_cast<uint16_t>(ItemGetValue(instance, Item::zdmDstResolutionW));
  if (ListOrValue(primary, v)) {
    if (TypeOf(primary) == kUiPickOne) {
      // Each attempt has its own writer starting at 0, so the fallback writes from the start of
      // out again.
      ResolutionWriter w{out, form};
      const int n = ResolutionsFromWidths(instance, primary, Item::zdmDstResolutionW, keepHidden, w);
      if (n > 0) return n;
    } else {
      const ImageRef secondary = ResolutionFeature(instance, Item::zdmDstResolutionBoth);
      if (ListOrValue(secondary, v)) {
        ResolutionWriter w{out, form};
        if (TypeOf(secondary) == kUiNumeric) {
          // With both features Numeric the list is the single current value, written as a pair or
          // as an id according to form.
          w.Put(v, v, v);
          return 1;
        }
        const int n = ResolutionsFromIds(instance, secondary, Item::zdmDstResolutionBoth, keepHidden, w);
        if (n > 0) return n;
      }
    }
  }
  // Reached when no feature yields an element. The default x resolution stands for both axes: 600
  // gives the pair 600, 600.
  const auto dpi = static_cast<int32_t>(RecordOf(instance)->defaultResolutionX);
  ResolutionWriter w{out, form};
  w.Put(dpi, dpi, dpi);
  return 1;
}

int CapsEnumResolutionIds(SettingsInstance* instance, int32_t* out) { return CapsEnumResolutionList(instance, out, 1); }

// Hands out the model's custom-size limits unconverted, in the dots that Extent treats as 1200 per
// inch. Null outputs are skipped.
void CapsReadSizeLimits(const SettingsInstance* instance, uint32_t* minWidth, uint32_t* maxWidth,
                        uint32_t* minLength, uint32_t* maxLength) {
  const ModelRecord* r = RecordOf(instance);
  if (minWidth != nullptr) *minWidth = static_cast<uint32_t>(r->freeWidthMin);
  if (maxWidth != nullptr) *maxWidth = static_cast<uint32_t>(r->freeWidthMax);
  if (minLength != nullptr) *minLength = static_cast<uint32_t>(r->freeLengthMin);
  if (maxLength != nullptr) *maxLength = static_cast<uint32_t>(r->freeLengthMax);
}

uint32_t CapsGetExtent(SettingsInstance* instance, int16_t* out, int which) {
  int32_t width = 0;
  int32_t length = 0;
  // Here 4 asks for the smallest paper and any other value for the largest; CapsGetExtentPair
  // chooses differently.
  Extent(instance, which != 4, &width, &length);
  if (out != nullptr) {
    out[0] = static_cast<int16_t>(width);
    out[1] = static_cast<int16_t>(length);
  }
  // Length in the high half, width in the low half: 2100 by 2970 gives 0x0B9A0834. The 16-bit cast
  // keeps width bits out of the length.
  return (static_cast<uint32_t>(length) << 16) | static_cast<uint16_t>(width);
}

int CapsGetExtentPair(SettingsInstance* instance, int32_t* out, int which) {
  int32_t width = 0;
  int32_t length = 0;
  // Here 1 asks for the largest and anything else for the smallest. The values keep their full 32
  // bits, where CapsGetExtent cuts them to 16.
  Extent(instance, which == 1, &width, &length);
  if (out != nullptr) {
    out[0] = width;
    out[1] = length;
  }
  return 1;
}

int32_t CapsGetMaxCopies(SettingsInstance* instance) {
  const SettingItem* copies = ItemFind(instance, Item::dmCopies);
  // An entry with id 0 counts as missing; the limit then comes from the model record, as it does
  // when the feature is not Numeric.
  if (copies != nullptr && copies->id != 0) {
    const ImageRef r = NumericRecordOf(instance, static_cast<uint16_t>(copies->id));
    if (r) return r.I32(ImgNumeric::kMaximum);
  }
  return static_cast<int32_t>(RecordOf(instance)->maxCopiesAnswer);
}

int32_t CapsGetOrientationAngle(SettingsInstance* instance) {
  return static_cast<int32_t>(RecordOf(instance)->landscapeRotation);
}

int CapsIsDuplexUnitInstalled(SettingsInstance* instance) {
  // Turns any nonzero item value into 1.
  return ItemGetValue(instance, Item::zdmSourceOptionTypeDuplex) != 0 ? 1 : 0;
}

int CapsGetScaleRange(SettingsInstance* instance, int16_t* min, int16_t* max) {
  if (min == nullptr && max == nullptr) return 0;
  const ImageRef h = NumericRecordOf(instance, Item::zdmScaleH);
  const ImageRef v = NumericRecordOf(instance, Item::zdmScaleV);
  // Both records must exist before anything is written, so a 0 leaves both arrays as they were.
  if (!h || !v) return 0;
  if (min != nullptr) {
    // Index 0 holds the zdmScaleH limit and index 1 the zdmScaleV limit, so each array passed
    // needs two elements.
    min[0] = static_cast<int16_t>(h.I32(ImgNumeric::kMinimum));
    min[1] = static_cast<int16_t>(v.I32(ImgNumeric::kMinimum));
  }
  if (max != nullptr) {
    max[0] = static_cast<int16_t>(h.I32(ImgNumeric::kMaximum));
    max[1] = static_cast<int16_t>(v.I32(ImgNumeric::kMaximum));
  }
  return 1;
}

int CapsGetMarginRange(SettingsInstance* instance, int32_t* minOdd, int32_t* maxOdd, int32_t* minEven,
                       int32_t* maxEven) {
  // Passes the model's limits on unconverted; RangeOfTwo sets the rules for null outputs and for
  // the 0 answer.
  return RangeOfTwo(instance, Item::zdmMarginOdd, Item::zdmMarginEven, minOdd, maxOdd, minEven, maxEven);
}

int CapsGetShiftRange(SettingsInstance* instance, int32_t* minX, int32_t* maxX, int32_t* minY, int32_t* maxY) {
  return RangeOfTwo(instance, Item::zdmShiftMarginX, Item::zdmShiftMarginY, minX, maxX, minY, maxY);
}

int CapsGetCreepRange(SettingsInstance* instance, int32_t* minInside, int32_t* maxInside, int32_t* minOutside,
                      int32_t* maxOutside) {
  // The inside pair is read first, so it may already be filled when a missing outside record makes
  // the answer 0.
  return RangeOfTwo(instance, Item::zdmCreepMarginInside, Item::zdmCreepMarginOutside, minInside, maxInside,
                    minOutside, maxOutside);
}
