// Queries over an instance's fixed-up model image.
#include "settings/model/model_query.h"

#include <algorithm>

#include <cstring>
#include <utility>

#include "settings/model/condition_eval.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/model/units.h"
#include "settings/model/upcalls.h"
#include "settings/settings_flavour.h"

namespace {

// The bit in dmFields that marks dmPaperSize as set. Without it the value in dmPaperSize does not
// decide the size.
constexpr uint64_t kDmPaperSizeField = 2;
constexpr int32_t kPaperUser = 256;
// As the output paper this value means that the output follows the current paper.
constexpr int32_t kPaperAutomatic = 1024;
// Added only above a paper's stored size, never below it, in the same unit as the stored sizes.
constexpr int32_t kPaperTolerance = 17;

const ModelImage* ImageOf(const SettingsInstance* instance) { return instance != nullptr ? instance->image : nullptr; }

// Without an image this gives an empty reference, so every loop that starts here simply runs zero
// times.
ImageRef FirstFeature(const ModelImage* image) {
  return image != nullptr ? ImageHeader(image).Ref(ImgHeader::kFeatures) : ImageRef();
}

// Gives the header position of an item's direct slot, 8 bytes per id. Id 8 gives kItems1 + 56 and
// id 10005 gives kItems2 + 32. Zero means that the id has no slot, which is unambiguous because
// the header starts with other data.
size_t ItemTableField(uint16_t id) {
  if (id >= 1 && id <= kItemTable1Count) return ImgHeader::kItems1 + 8 * (id - 1);
  if (id >= 10001 && id < 10001 + kItemTable2Count) return ImgHeader::kItems2 + 8 * (id - 10001);
  if (id >= 697 && id < 697 + kItemTable3Count) return ImgHeader::kItems3 + 8 * (id - 697);
  return 0;
}

// Only the low byte of the type decides, so marks in the higher bits do not change the answer.
bool IsListType(uint16_t type) { return (type & 0xFF) == 1 || (type & 0xFF) == 2; }

// A setting written for the length of a query: the write protocol runs, and
// the dirty word, the item's write state and the change flags are put back
// afterwards, as is the value.
class TemporarySetting {
 public:
  // The value and all flags are saved before the write, because the write itself changes them. If
  // the item or the instance state is missing, nothing is written and the object stays inactive.
  TemporarySetting(SettingsInstance* instance, uint16_t id, uint64_t value) : instance_(instance), id_(id) {
    item_ = ItemFind(instance, id);
    if (item_ == nullptr || instance->state == nullptr) return;
    saved_ = ItemGetValue(instance, id);
    stateBits_ = item_->stateBits;
    dirty_ = instance->state->dirty;
    changeFlags_ = instance->state->changeFlags;
    ItemSetValue(instance, id, value);
    // Set last, so the destructor restores only what was completely saved.
    active_ = true;
  }
  ~TemporarySetting() {
    if (!active_) return;
    // Writing the old value back runs the write protocol once more and touches the flags again.
    // That is why the flags are restored after it and not before.
    ItemSetValue(instance_, id_, saved_);
    item_->stateBits = stateBits_;
    instance_->state->dirty = dirty_;
    instance_->state->changeFlags = changeFlags_;
  }
  // A copy would restore the setting a second time, possibly over a later change.
  TemporarySetting(const TemporarySetting&) = delete;
  TemporarySetting& operator=(const TemporarySetting&) = delete;

 private:
  SettingsInstance* instance_;
  uint16_t id_;
  // Kept from construction to destruction, so the instance's items must not be moved or freed
  // while the object lives.
  SettingItem* item_ = nullptr;
  uint64_t saved_ = 0;
  uint64_t stateBits_ = 0;
  uint32_t dirty_ = 0;
  uint32_t changeFlags_ = 0;
  bool active_ = false;
};

// Null when the model has no paper feature, which each caller tests before reading the record.
const uint8_t* PaperFeature(const SettingsInstance* instance) { return ModelFindFeature(Item::dmPaperSize, instance); }

bool Landscape(const SettingsInstance* instance) {
  return static_cast<int32_t>(ItemGetValue(instance, Item::dmOrientation)) == kOrientationLandscape;
}

// 1200-dpi dots as 0.1 mm.
int32_t DotsToTenthMm(uint64_t dots) {
  // One inch is 1200 dots and 254 tenths of a millimetre, so 1200 gives 254.
  return static_cast<int32_t>(UnitFromDots(1, static_cast<uint32_t>(dots), kUnitDotsDpi));
}

// Builds a new array that passes to the caller, one row for each array entry. Null is returned for
// a missing image, an empty list or a failed allocation.
ModelDeviceFont* FontRows(const ModelImage* image, size_t arrayField, size_t countField, int32_t* count) {
  // Cleared before the first exit, so the caller never sees an old count next to a null result.
  if (count != nullptr) *count = 0;
  if (image == nullptr) return nullptr;
  const ImageRef header = ImageHeader(image);
  const int32_t n = header.I32(countField);
  const ImageRef array = header.Ref(arrayField);
  if (n <= 0 || !array) return nullptr;
  auto* rows = static_cast<ModelDeviceFont*>(MemAllocZeroed(sizeof(ModelDeviceFont) * static_cast<size_t>(n)));
  if (rows == nullptr) return nullptr;
  for (int32_t i = 0; i < n; ++i) {
    const ImageRef entry = array.Ref(8 * static_cast<size_t>(i));
    // An empty entry leaves its zeroed row in place, so row numbers keep matching the entries of
    // the image.
    if (!entry) continue;
    rows[i].id = entry.U32(ImgFontEntry::kId);
    if (const char* name = entry.Text(ImgFontEntry::kName)) StrAnsiToWide(rows[i].name, name, 32);
  }
  // The count is reported only once the rows exist.
  if (count != nullptr) *count = n;
  return rows;
}

}  // namespace

// ---------------------------------------------------------------------------
// Features

const uint8_t* ModelImageFindFeature(uint16_t id, const ModelImage* image) {
  if (id == 0 || image == nullptr) return nullptr;
  // For an id with a direct slot the slot is final. If it is empty the result is null, and the
  // list is not searched.
  if (const size_t field = ItemTableField(id); field != 0) return ImageHeader(image).Ref(field).address();
  // Only ids outside the three tables reach the walk, and the first match from the head wins.
  for (ImageRef f = FirstFeature(image); f; f = f.Ref(ImgFeature::kNext)) {
    if (f.U16(ImgFeature::kItemId) == id) return f.address();
  }
  return nullptr;
}

const uint8_t* ModelFindFeature(uint16_t id, const SettingsInstance* instance) {
  return ModelImageFindFeature(id, ImageOf(instance));
}

// Answers for count consecutive ids at once; marks must have room for count entries. Each mark
// agrees with whether ModelFindFeature would return a feature for that id.
void ModelMarkFeatures(const SettingsInstance* instance, uint32_t first, uint32_t count, bool* marks) {
  const ModelImage* image = ImageOf(instance);
  if (image == nullptr) {
    std::fill(marks, marks + count, false);
    return;
  }
  const uint8_t* const header = ImageBytes(image);
  for (uint32_t k = 0; k < count;) {
    // The sum is formed in 64 bits, so a large first cannot wrap round to a small valid id.
    const uint64_t id = uint64_t{first} + k;
    // A run of ids in the first direct table reads its slots one after another.
    if (id >= 1 && id <= kItemTable1Count) {
      // The run ends at the end of the request or of the table, whichever is nearer. With 696
      // slots, first 690 and count 20, it is min(20, 697 - 690) = 7 and covers ids 690 to 696.
      const uint32_t run = std::min<uint32_t>(count - k, kItemTable1Count + 1 - static_cast<uint32_t>(id));
      const uint8_t* slot = header + ImgHeader::kItems1 + 8 * size_t{id - 1};
      for (uint32_t i = 0; i < run; ++i, slot += 8) {
        uint64_t address;
        std::memcpy(&address, slot, sizeof address);
        // The slots hold addresses after the fix-up, and a non-zero one means that the feature
        // exists.
        marks[k + i] = address != 0;
      }
      // The whole run is done, so k jumps past it and the single step at the end of the loop is
      // skipped.
      k += run;
      continue;
    }
    // Larger numbers must be caught before the casts below. Cut to 16 bits, 65537 would turn into
    // id 1.
    if (id == 0 || id > 0xFFFF) {
      marks[k] = false;
    } else if (const size_t field = ItemTableField(static_cast<uint16_t>(id)); field != 0) {
      marks[k] = ImageHeader(image).U64(field) != 0;
    } else {
      marks[k] = ModelImageFindFeature(static_cast<uint16_t>(id), image) != nullptr;
    }
    ++k;
  }
}

// Prepares many lookups on one image by collecting the features that would otherwise need a walk.
// The collected addresses point into the image, so it must outlive this object.
ModelFeatureLookup::ModelFeatureLookup(const SettingsInstance* instance) : image_(ImageOf(instance)) {
  if (image_ == nullptr) return;
  for (ImageRef f = FirstFeature(image_); f; f = f.Ref(ImgFeature::kNext)) {
    const uint16_t id = f.U16(ImgFeature::kItemId);
    // Ids with a direct slot are left out because Find reads the slot itself, and id 0 means that
    // the feature has no item.
    if (id != 0 && ItemTableField(id) == 0) listed_.emplace_back(id, f.address());
  }
  // The first feature of an id in list order is the one a walk finds.
  std::stable_sort(listed_.begin(), listed_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Of each group with equal ids only the first entry stays. The stable sort kept list order
  // within a group, so that entry is the one nearest the head.
  listed_.erase(std::unique(listed_.begin(), listed_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                listed_.end());
}

// Gives the same answer as ModelImageFindFeature, with a binary search in place of the walk.
const uint8_t* ModelFeatureLookup::Find(uint16_t id) const {
  if (id == 0 || image_ == nullptr) return nullptr;
  if (const size_t field = ItemTableField(id); field != 0) return ImageHeader(image_).Ref(field).address();
  auto it = std::lower_bound(listed_.begin(), listed_.end(), id, [](const auto& e, uint16_t v) { return e.first < v; });
  return it != listed_.end() && it->first == id ? it->second : nullptr;
}

const uint8_t* ModelFeatureRule(uint16_t id, const SettingsInstance* instance) {
  const uint8_t* f = ModelFindFeature(id, instance);
  return f != nullptr ? ImageRef(f).Ref(ImgFeature::kRule).address() : nullptr;
}

// A missing feature gives 0, which callers cannot tell from a stored type of 0.
uint16_t ModelFeatureTypeRaw(uint16_t id, const SettingsInstance* instance) {
  const uint8_t* f = ModelFindFeature(id, instance);
  return f != nullptr ? ImageRef(f).U16(ImgFeature::kType) : 0;
}

uint16_t ModelFeatureType(uint16_t id, const SettingsInstance* instance) {
  return ModelBaseType(ModelFeatureTypeRaw(id, instance));
}

// The meaning of the result depends on the type: a list gives the code of its default option, the
// other kinds their stored default. Zero also stands for a missing feature, missing options or an
// unhandled type.
uint64_t ModelImageFeatureDefault(uint16_t id, const ModelImage* image) {
  const ImageRef f(ModelImageFindFeature(id, image));
  if (!f) return 0;
  const ImageRef options = f.Ref(ImgFeature::kOptions);
  if (!options) return 0;
  switch (f.U16(ImgFeature::kType) & 0xFF) {
    case 1: {
      int32_t index = f.I16(ImgFeature::kDefault);
      // A negative index means that the list has no default option.
      if (index < 0) return 0;
      ImageRef o = options;
      while (o && index-- > 0) o = o.Ref(ImgOption::kNext);
      // An index past the end of the list also gives 0.
      return o ? o.U64(ImgOption::kCode) : 0;
    }
    case 4: return options.U64(ImgBoolean::kDefault);
    // The stored number is signed and is widened with its sign, so -1 comes back with all 64 bits
    // set.
    case 8: return static_cast<uint64_t>(static_cast<int64_t>(options.I32(ImgNumeric::kDefault)));
    case 0x10: return options.U16(ImgString::kDefault);
    default: return 0;
  }
}

uint64_t ModelFeatureDefault(uint16_t id, SettingsInstance* instance) {
  return ModelImageFeatureDefault(id, ImageOf(instance));
}

const uint8_t* ModelFeatureOptions(uint16_t id, const SettingsInstance* instance, int32_t* defaultIndex) {
  const ImageRef f(ModelFindFeature(id, instance));
  if (!f) return nullptr;
  // Written only for types with the lowest bit set. For others the caller's variable keeps its
  // value, so it should be set before the call.
  if (defaultIndex != nullptr && (f.U16(ImgFeature::kType) & 1) != 0) *defaultIndex = f.I16(ImgFeature::kDefault);
  return f.Ref(ImgFeature::kOptions).address();
}

// Three kinds of answer: -1 when there is no feature, 0 when its type has no option list, and
// otherwise the length of that list.
int32_t ModelFeatureOptionCount(uint16_t id, const SettingsInstance* instance) {
  const ImageRef f(ModelFindFeature(id, instance));
  if (!f) return -1;
  if (!IsListType(f.U16(ImgFeature::kType))) return 0;
  return ListLength(f.Ref(ImgFeature::kOptions).address());
}

const uint8_t* ModelNextOption(const uint8_t* feature, const uint8_t* option) {
  // The type is tested because only list options carry a next field; the records of other types
  // have a different layout.
  if (feature == nullptr || option == nullptr || !IsListType(ImageRef(feature).U16(ImgFeature::kType))) return nullptr;
  return ImageRef(option).Ref(ImgOption::kNext).address();
}

const uint8_t* ModelNumericRecord(const uint8_t* feature) {
  if (feature == nullptr) return nullptr;
  const ImageRef f(feature);
  // A record of another type must not be read as numeric, so anything else gives null.
  if ((f.U16(ImgFeature::kType) & 0xFFu) != kUiNumeric) return nullptr;
  return f.Ref(ImgFeature::kOptions).address();
}

const uint8_t* ModelFindOption(const uint8_t* feature, uint16_t code) {
  if (feature == nullptr || !IsListType(ImageRef(feature).U16(ImgFeature::kType))) return nullptr;
  for (ImageRef o = ImageRef(feature).Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    // Only the low 16 bits of the stored code are compared, so a stored 0x10005 would match 5.
    if (static_cast<uint16_t>(o.U64(ImgOption::kCode)) == code) return o.address();
  }
  return nullptr;
}

// Bit 1 of flags rejects hidden features and bit 2 rejects disabled ones; with 0 the usual feature
// is returned untested. If the usual one fails, the other features of the same item are tried in
// list order.
const uint8_t* ModelFindFeatureVariant(uint16_t id, SettingsInstance* instance, int flags) {
  const auto passes = [&](const uint8_t* f) {
    if ((flags & 1) && CondIsOptionHidden(f, 0, instance)) return false;
    if ((flags & 2) && CondIsOptionDisabled(f, 0, instance)) return false;
    return true;
  };
  const uint8_t* feature = ModelFindFeature(id, instance);
  if (feature == nullptr) return nullptr;
  if (passes(feature)) return feature;
  for (ImageRef f = FirstFeature(ImageOf(instance)); f; f = f.Ref(ImgFeature::kNext)) {
    // Numbered instances are passed over, so the alternatives are only features with instance 0.
    if (f.U16(ImgFeature::kItemId) == id && f.U16(ImgFeature::kInstance) == 0 && passes(f.address())) {
      return f.address();
    }
  }
  return nullptr;
}

const uint8_t* ModelGetFeature(uint16_t id, SettingsInstance* instance) {
  if (id != Item::zdmPaperFreeSizeWidth && id != Item::zdmPaperFreeSizeLength) return ModelFindFeature(id, instance);
  // The free-size type is 1 while the conditions of the candidates are evaluated. The old value
  // returns when this object goes out of scope, after the result is determined. The result points
  // into the image and stays usable.
  TemporarySetting freeSizeType(instance, Item::wdmInputFreeSizeType, 1);
  return ModelFindFeatureVariant(id, instance, 1);
}

int ModelOptionHiddenOrMissing(uint16_t id, uint16_t option, SettingsInstance* instance) {
  const uint8_t* rule = ModelFeatureRule(id, instance);
  // Without a rule there is nothing to evaluate, and -1 keeps that apart from the results of the
  // evaluation.
  if (rule == nullptr) return -1;
  return CondOptionHiddenOrTrue(rule, option, instance);
}

const uint8_t* ModelFindFeatureByKeyword(uint16_t keywordId, const SettingsInstance* instance) {
  // The instance number is not looked at, so a numbered copy near the head can be returned instead
  // of the plain feature.
  for (ImageRef f = FirstFeature(ImageOf(instance)); f; f = f.Ref(ImgFeature::kNext)) {
    if (f.U16(ImgFeature::kKeywordId) == keywordId) return f.address();
  }
  return nullptr;
}

const uint8_t* ModelFeatureByKeyword(uint16_t keywordId, const SettingsInstance* instance) {
  return ModelFindFeatureByKeyword(keywordId, instance);
}

const uint8_t* InstFeatureByKeyword(const SettingsInstance* instance, uint16_t keywordId) {
  return ModelFindFeatureByKeyword(keywordId, instance);
}

// A zero keyword and a keyword without a feature both count as not hidden.
int InstIsKeywordFeatureHidden(SettingsInstance* instance, uint16_t keywordId) {
  if (keywordId == 0) return 0;
  const uint8_t* f = ModelFindFeatureByKeyword(keywordId, instance);
  return f != nullptr ? CondIsOptionHidden(f, 0, instance) : 0;
}

const uint8_t* ModelFeatureOfItemIndex(SettingsInstance* instance, uint32_t row) {
  // The row is checked against the item count before the array is read.
  if (instance == nullptr || instance->items == nullptr || row >= instance->itemCount) return nullptr;
  return ModelGetFeature(static_cast<uint16_t>(instance->items[row].id), instance);
}

const uint8_t* ModelFindRule(uint16_t keywordId, const SettingsInstance* instance) {
  const ModelImage* image = ImageOf(instance);
  if (image == nullptr) return nullptr;
  for (ImageRef r = ImageHeader(image).Ref(ImgHeader::kExclusive); r; r = r.Ref(ImgRule::kNext)) {
    if (r.U16(ImgRule::kKeywordId) == keywordId) return r.address();
  }
  return nullptr;
}

// Takes a rule as returned by ModelFindRule or ModelFeatureRule. Null means that the option has no
// row of its own in it.
const uint8_t* ModelFindOptionCondition(const uint8_t* rule, uint16_t option) {
  if (rule == nullptr) return nullptr;
  for (ImageRef row = ImageRef(rule).Ref(ImgRule::kItems); row; row = row.Ref(ImgOptionCondition::kNext)) {
    if (row.U16(ImgOptionCondition::kOptionCode) == option) return row.address();
  }
  return nullptr;
}

int32_t ListLength(const uint8_t* first) {
  int32_t n = 0;
  // Counts by following the reference at offset 0, so it fits only records whose next field comes
  // first.
  for (ImageRef e(first); e; e = e.Ref(0)) ++n;
  return n;
}

const WCHAR* ModelUiResDllName(const SettingsInstance* instance) {
  const ModelImage* image = ImageOf(instance);
  // The name lies inside the image, so the pointer is valid only as long as the image is.
  return image != nullptr ? ImageHeader(image).WideText(ImgHeader::kUiResDll) : nullptr;
}

// ---------------------------------------------------------------------------
// Paper

int ModelPaperMetrics(SettingsInstance* instance, ModelRect* rect, int32_t out[2], uint16_t paperCode) {
  const uint8_t* paper = PaperFeature(instance);
  if (paper == nullptr) return 0;
  const auto resolution = static_cast<uint16_t>(ItemGetCodeById(instance, Item::zdmDstResolutionW));
  const auto orientation = static_cast<uint16_t>(ItemGetCodeById(instance, Item::dmOrientation));
  const ImageRef option(ModelFindOption(paper, paperCode));
  // Page rows belong to options of the PickPage type, so any other type ends here before they are
  // read.
  if (!option || ModelBaseType(ImageRef(paper).U16(ImgFeature::kType)) != kUiPickPage) return 0;
  // A row without a condition keyword applies unconditionally. Otherwise the named item must exist
  // and its current code must equal the row's value.
  const auto holds = [&](ImageRef row) {
    const uint16_t keyword = row.U16(ImgPageRow::kConditionKeyword);
    if (keyword == 0) return true;
    const SettingItem* item = ItemFindByKeyword(instance, keyword);
    return item != nullptr &&
           static_cast<uint16_t>(ItemGetCode(instance, item)) == row.U16(ImgPageRow::kConditionValue);
  };
  // The first pass accepts only rows of the current orientation. The second drops that test and
  // runs only if the first found nothing, so whatever it finds belongs to another orientation and
  // must be turned.
  for (int pass = 0; pass < 2; ++pass) {
    for (ImageRef row = option.Ref(ImgOption::kPaperRows); row; row = row.Ref(ImgPageRow::kNext)) {
      if (row.U16(ImgPageRow::kResolution) != resolution) continue;
      if (pass == 0 && row.U16(ImgPageRow::kOrientation) != orientation) continue;
      if (!holds(row)) continue;
      const int32_t left = row.I32(ImgPageRow::kLeft);
      const int32_t top = row.I32(ImgPageRow::kTop);
      const int32_t width = row.I32(ImgPageRow::kWidth);
      const int32_t height = row.I32(ImgPageRow::kHeight);
      const int32_t paperWidth = row.I32(ImgPageRow::kPaperWidth);
      const int32_t paperLength = row.I32(ImgPageRow::kPaperLength);
      // In the turned case the axes change places. Left 10, top 20, width 100 and height 200
      // become the rectangle 20, 10, 220, 110.
      if (pass == 0) {
        *rect = {left, top, left + width, top + height};
        out[0] = paperWidth;
        out[1] = paperLength;
      } else {  // a row of the other orientation, turned
        *rect = {top, left, top + height, left + width};
        out[0] = paperLength;
        out[1] = paperWidth;
      }
      return 1;
    }
  }
  // No row matched, and rect and out have not been written.
  return 0;
}

int ModelGetPaperExtent(SettingsInstance* instance, int32_t out[2], uint16_t item) {
  const uint8_t* paper = PaperFeature(instance);
  if (paper == nullptr || ModelBaseType(ImageRef(paper).U16(ImgFeature::kType)) != kUiPickPage) return 0;
  // A non-zero item lets the caller measure the paper held by another setting with the options of
  // the paper feature. Zero uses the feature's own item.
  const uint16_t id = item != 0 ? item : ImageRef(paper).U16(ImgFeature::kItemId);
  const ImageRef option(ModelFindOption(paper, static_cast<uint16_t>(ItemGetCodeById(instance, id))));
  if (!option) return 0;
  out[0] = option.I32(ImgOption::kPaperWidth);
  out[1] = option.I32(ImgOption::kPaperLength);
  // The stored size is for portrait, so 2100 by 2970 becomes 2970 by 2100 in landscape.
  if (Landscape(instance)) std::swap(out[0], out[1]);
  return 1;
}

int ModelGetCurrentPaperExtent(SettingsInstance* instance, int32_t out[2]) {
  const uint8_t* paper = PaperFeature(instance);
  if (paper == nullptr) return 0;
  const SettingItem* item = ItemFindByKeyword(instance, ImageRef(paper).U16(ImgFeature::kKeywordId));
  const auto value = static_cast<int32_t>(ItemReadCurrent(instance, item));
  // Custom papers have no fixed option to read a size from, so they take the path that derives it
  // from the settings.
  if (item != nullptr && kSettingsUpcalls.DevmodeIsCustomPaperId(value)) return ModelCustomPaperExtent(instance, out, value, 1);
  return ModelGetPaperExtent(instance, out, 0);
}

int ModelGetOutputPaperExtent(SettingsInstance* instance, int32_t out[2]) {
  const auto output = static_cast<int32_t>(ItemGetValue(instance, Item::zdmOutPaperSize));
  if (output == kPaperAutomatic) return ModelGetCurrentPaperExtent(instance, out);
  if (kSettingsUpcalls.DevmodeIsCustomPaperId(output)) return ModelCustomPaperExtent(instance, out, output, 0);
  // The output paper is briefly made the current one, so the same code can measure it, and the old
  // paper is restored on return. The inner cast to 32 bits without sign keeps a negative value
  // from filling the upper half of the stored value.
  TemporarySetting paper(instance, Item::dmPaperSize, static_cast<uint64_t>(static_cast<uint32_t>(output)));
  return ModelGetCurrentPaperExtent(instance, out);
}

// With fromDevmode set, the size follows the devmode and is turned for landscape on most paths.
// Without it the size comes from the paper's free-size slot and is never turned.
int ModelCustomPaperExtent(SettingsInstance* instance, int32_t out[2], int32_t paper, int fromDevmode) {
  int32_t width = 0;
  int32_t length = 0;
  const auto fromCache = [&](int slot) {
    uint32_t w = 0;
    uint32_t l = 0;
    // The cached size arrives in dots and is converted here, as it is in the reading from the
    // items.
    kSettingsUpcalls.ListFreeSizeCachedExtent(instance, slot, &w, &l);
    width = DotsToTenthMm(w);
    length = DotsToTenthMm(l);
  };
  const auto fromItems = [&]() {
    width = DotsToTenthMm(ItemGetValue(instance, Item::wdmFreeSizeWidth));
    length = DotsToTenthMm(ItemGetValue(instance, Item::wdmFreeSizeLength));
  };
  const int slot = kSettingsUpcalls.ListFreeSizeSlotOfPaper(paper, instance);
  if (!fromDevmode) {
    // This paper is captured and read from the cache, without loading anything into the free-size
    // items.
    if (paper == 448) {
      kSettingsUpcalls.ListCaptureStandardFreeSize(instance, paper, slot);
      fromCache(slot);
    } else {
      kSettingsUpcalls.ListLoadFreeSize(instance, slot);
      fromItems();
    }
  } else if ((ItemGetValue(instance, Item::dmFields) & kDmPaperSizeField) != 0 &&
             static_cast<int32_t>(ItemGetValue(instance, Item::dmPaperSize)) != kPaperUser) {
    // The order matters: capture first, then load the slot, and only then read the items that the
    // result is taken from.
    kSettingsUpcalls.ListCaptureStandardFreeSize(instance, paper, slot);
    kSettingsUpcalls.ListLoadFreeSize(instance, slot);
    fromItems();
    if (Landscape(instance)) std::swap(width, length);
  } else if (ItemGetValue(instance, Item::zdmFuncSelectFreeShortOver) == 1) {
    kSettingsUpcalls.ListCaptureStandardFreeSize(instance, paper, slot);
    fromCache(slot);
    if (Landscape(instance)) std::swap(width, length);
  } else {
    // These values are used without conversion, unlike the dot values above, because the devmode
    // already states them in tenths of a millimetre.
    width = static_cast<int32_t>(ItemGetValue(instance, Item::dmPaperWidth));
    length = static_cast<int32_t>(ItemGetValue(instance, Item::dmPaperLength));
    // The printer-interface DLL turns the devmode's size for landscape too.
    if (SettingsGetFlavour() == SettingsFlavour::Interface && Landscape(instance)) std::swap(width, length);
  }
  out[0] = width;
  out[1] = length;
  return 1;
}

int ModelCustomPaperExtentCurrent(SettingsInstance* instance, int32_t out[2], int32_t paper) {
  return ModelCustomPaperExtent(instance, out, paper, 1);
}

int ModelCustomPaperExtentOutput(SettingsInstance* instance, int32_t out[2], int32_t paper) {
  return ModelCustomPaperExtent(instance, out, paper, 0);
}

int32_t ModelFindPaperBySize(SettingsInstance* instance, int32_t width, int32_t length, int tolerant) {
  const uint8_t* paper = PaperFeature(instance);
  if (paper == nullptr || ModelBaseType(ImageRef(paper).U16(ImgFeature::kType)) != kUiPickPage) return 0;
  const SettingItem* paperItem = ItemFind(instance, ImageRef(paper).U16(ImgFeature::kItemId));
  const int32_t t = tolerant ? kPaperTolerance : 0;
  // The range is open upwards only. With tolerance, a stored 2100 accepts 2100 to 2117, but not
  // 2099.
  const auto within = [t](int32_t v, int32_t base) { return v >= base && v <= base + t; };
  for (ImageRef o = ImageRef(paper).Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
    const int32_t ow = o.I32(ImgOption::kPaperWidth);
    const int32_t ol = o.I32(ImgOption::kPaperLength);
    // The size may match as given or turned, but both sides must fit in the same orientation.
    if (!((within(width, ow) && within(length, ol)) || (within(length, ow) && within(width, ol)))) continue;
    const auto value = static_cast<int32_t>(ItemMapFromCode(instance, paperItem, o.U64(ImgOption::kCode)));
    // A paper of the right size still counts only if it is accepted as a value of the output paper
    // item.
    if (kSettingsUpcalls.DevmodeCheckItemValue(Item::zdmOutPaperSize, value, instance) != 1) continue;
    // User-defined size and the values 384 to 393 are passed over, and the search goes on with the
    // next option.
    if (value == kPaperUser || (value >= 384 && value <= 393)) continue;
    return value;
  }
  // Zero reports that no paper fits.
  return 0;
}

// ---------------------------------------------------------------------------
// Fonts

ModelDeviceFont* ModelGetDeviceFonts(const SettingsInstance* instance, int32_t* count) {
  return FontRows(ImageOf(instance), ImgHeader::kDeviceFonts, ImgHeader::kDeviceFontCount, count);
}

ModelDeviceFont* ModelGetCartridgeFonts(const SettingsInstance* instance, int32_t* count) {
  return FontRows(ImageOf(instance), ImgHeader::kFontCartridge, ImgHeader::kFontCartridgeCount, count);
}

ModelFontSubstitution* ModelGetFontSubstitution(const SettingsInstance* instance, int32_t* count) {
  // Cleared first, so every null result leaves a count of 0.
  if (count != nullptr) *count = 0;
  for (ImageRef f = FirstFeature(ImageOf(instance)); f; f = f.Ref(ImgFeature::kNext)) {
    if (ModelBaseType(f.U16(ImgFeature::kType)) != kUiFontTbl) continue;
    for (ImageRef o = f.Ref(ImgFeature::kOptions); o; o = o.Ref(ImgOption::kNext)) {
      const int32_t n = o.I32(ImgOption::kFontCount);
      // An option without fonts is skipped, and the first one that has any supplies the whole
      // result.
      if (n <= 0) continue;
      auto* rows = static_cast<ModelFontSubstitution*>(MemAllocZeroed(sizeof(ModelFontSubstitution) * static_cast<size_t>(n)));
      if (rows == nullptr) return nullptr;
      const ImageRef trueTypes = o.Ref(ImgOption::kFontTrueType);
      const ImageRef devices = o.Ref(ImgOption::kFontDevice);
      for (int32_t i = 0; i < n; ++i) {
        // The two name arrays run in parallel, with 8 bytes per entry, so the same index gives a
        // TrueType font and its device font. A missing name leaves the zeroed text in its row.
        if (const char* name = trueTypes.Text(8 * static_cast<size_t>(i))) StrAnsiToWide(rows[i].trueType, name, 32);
        if (const char* name = devices.Text(8 * static_cast<size_t>(i))) StrAnsiToWide(rows[i].device, name, 32);
      }
      if (count != nullptr) *count = n;
      return rows;
    }
    return nullptr;  // only the first FontTbl feature counts
  }
  return nullptr;
}
