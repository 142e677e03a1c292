// Questions to an instance's compiled model image: features by item id and
// by keyword, their types, defaults and options, feature variants, rules,
// paper metrics and extents, and the font lists handed out as fresh arrays.
// Records are addresses inside the fixed-up image (read them through
// ImageRef); none is null.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "settings/model/model_image.h"

struct SettingsInstance;
struct ModelImage;

// ---- Features --------------------------------------------------------------

// Byte offsets of the image records that the devmode rules read.
constexpr uint32_t kModelFeatureOptionsOffset = ImgFeature::kOptions;  // option list or value record pointer
constexpr uint32_t kModelFeatureTypeOffset = ImgFeature::kType;     // u16 type word of a feature
constexpr uint32_t kModelOptionCodeOffset = ImgOption::kCode;     // u16 option code of an option record
constexpr uint32_t kModelNumericMinOffset = ImgNumeric::kMinimum;    // i32 minimum of a Numeric value record
constexpr uint32_t kModelNumericMaxOffset = ImgNumeric::kMaximum;    // i32 maximum of a Numeric value record

// Feature type words (Identity and TypeUnknown bits removed).
constexpr uint16_t kFeaturePickOne = 1;
constexpr uint16_t kFeaturePickMany = 2;
constexpr uint16_t kFeatureBoolean = 4;
constexpr uint16_t kFeatureNumeric = 8;
constexpr uint16_t kFeaturePickPage = 0x101;
constexpr uint16_t kFeaturePickSlot = 0x201;
constexpr uint16_t kFeatureTypeFlagBits = 0x3000;

// The feature of an item id: ids 1-696, 10001-10434 and 697-1543 from the
// image's direct tables, other ids by walking the feature list; none for id
// 0 or without an image.
const uint8_t* ModelFindFeature(uint16_t id, const SettingsInstance* instance);
const uint8_t* ModelImageFindFeature(uint16_t id, const ModelImage* image);
// marks[k] := whether ModelFindFeature answers a feature for id first + k,
// for k from 0 to count - 1 (ids past 0xFFFF have none). Nothing is marked
// without an image.
void ModelMarkFeatures(const SettingsInstance* instance, uint32_t first, uint32_t count, bool* marks);
// What ModelFindFeature answers, for a run over many ids: the features of
// ids outside the image's direct tables are found by one walk of the
// feature list, made when the lookup is made, instead of one walk per id.
class ModelFeatureLookup {
 public:
  explicit ModelFeatureLookup(const SettingsInstance* instance);
  const uint8_t* Find(uint16_t id) const;
  // Calls visit(id, feature) for every id that has a feature (what Find
  // answers), in no particular order.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    if (image_ == nullptr) return;
    ForEachDirect([&](uint16_t id, const uint8_t* feature) { visit(id, feature); });
    for (const auto& [id, feature] : listed_) visit(id, feature);
  }

 private:
  template <class Visit>
  void ForEachDirect(Visit&& visit) const;
  const ModelImage* image_;
  std::vector<std::pair<uint16_t, const uint8_t*>> listed_;  // first feature of each such id, by id
};

template <class Visit>
void ModelFeatureLookup::ForEachDirect(Visit&& visit) const {
  struct Table {
    size_t field;
    uint32_t firstId;
    uint32_t count;
  };
  static constexpr Table kTables[] = {{ImgHeader::kItems1, 1, kItemTable1Count},
                                      {ImgHeader::kItems3, 697, kItemTable3Count},
                                      {ImgHeader::kItems2, 10001, kItemTable2Count}};
  const uint8_t* const header = ImageBytes(image_);
  for (const Table& t : kTables) {
    const uint8_t* const slots = header + t.field;
    uint32_t i = 0;
    // Most slots are empty: four at a time are passed over with one test.
    for (; i + 4 <= t.count; i += 4) {
      uint64_t four[4];
      std::memcpy(four, slots + 8 * static_cast<size_t>(i), sizeof four);
      if ((four[0] | four[1] | four[2] | four[3]) == 0) continue;
      for (uint32_t k = 0; k < 4; ++k)
        if (four[k] != 0)
          visit(static_cast<uint16_t>(t.firstId + i + k), reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(four[k])));
    }
    for (; i < t.count; ++i) {
      uint64_t address;
      std::memcpy(&address, slots + 8 * static_cast<size_t>(i), sizeof address);
      if (address != 0)
        visit(static_cast<uint16_t>(t.firstId + i), reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address)));
    }
  }
}
const uint8_t* ModelFeatureRule(uint16_t id, const SettingsInstance* instance);
// The type word without its Identity and TypeUnknown bits; 0 for no feature.
uint16_t ModelFeatureType(uint16_t id, const SettingsInstance* instance);
uint16_t ModelFeatureTypeRaw(uint16_t id, const SettingsInstance* instance);
// The default option code or value; 0 without feature or options.
// Values travel as unsigned 64-bit quantities (a Boolean default as stored,
// a numeric one sign-extended).
uint64_t ModelFeatureDefault(uint16_t id, SettingsInstance* instance);
uint64_t ModelImageFeatureDefault(uint16_t id, const ModelImage* image);
// The option list or value record; for list types the default index goes to
// *defaultIndex when asked. None without a feature (index unchanged).
const uint8_t* ModelFeatureOptions(uint16_t id, const SettingsInstance* instance, int32_t* defaultIndex);
// Options of the feature; 0 for value types; -1 when the model lacks it.
int32_t ModelFeatureOptionCount(uint16_t id, const SettingsInstance* instance);
// The option after option for list types, else none.
const uint8_t* ModelNextOption(const uint8_t* feature, const uint8_t* option);
// The first option of the feature with that code, or none.
const uint8_t* ModelFindOption(const uint8_t* feature, uint16_t code);
// The value record (ImgNumeric) of a Numeric feature record, whatever its
// Identity and TypeUnknown bits; none for another type, a feature without a
// record, or no feature.
const uint8_t* ModelNumericRecord(const uint8_t* feature);
// ModelFindFeature, except for ids 340 and 341: the variant that is not
// hidden while item 1019 is 1 (the instance's write states, dirty word and
// change flags are left as they were).
const uint8_t* ModelGetFeature(uint16_t id, SettingsInstance* instance);
// flags 1 tests the hidden judge, 2 the disabled judge, 3 both: the feature
// itself when the tested judges are false, else the first feature of the same
// item id with instance 0 whose tested judges are false, else none.
const uint8_t* ModelFindFeatureVariant(uint16_t id, SettingsInstance* instance, int flags);
// -1 when the feature or its rule is absent, else CondOptionHiddenOrTrue.
int ModelOptionHiddenOrMissing(uint16_t id, uint16_t option, SettingsInstance* instance);
const uint8_t* ModelFindFeatureByKeyword(uint16_t keywordId, const SettingsInstance* instance);
const uint8_t* ModelFeatureByKeyword(uint16_t keywordId, const SettingsInstance* instance);
const uint8_t* InstFeatureByKeyword(const SettingsInstance* instance, uint16_t keywordId);
int InstIsKeywordFeatureHidden(SettingsInstance* instance, uint16_t keywordId);
const uint8_t* ModelFeatureOfItemIndex(SettingsInstance* instance, uint32_t row);
// The first rule of the image with that keyword, or none.
const uint8_t* ModelFindRule(uint16_t keywordId, const SettingsInstance* instance);
// The rule's option-condition row of the option, or none.
const uint8_t* ModelFindOptionCondition(const uint8_t* rule, uint16_t option);
// Elements of a next-linked list of the image (0 for none).
int32_t ListLength(const uint8_t* first);
const WCHAR* ModelUiResDllName(const SettingsInstance* instance);

// ---- Paper -----------------------------------------------------------------

struct ModelRect {
  int32_t left, top, right, bottom;
};
// Printable rectangle and paper size of the paper code at the instance's
// resolution and orientation (a portrait row taken turned when there is no
// row for the orientation): 1, or 0.
int ModelPaperMetrics(SettingsInstance* instance, ModelRect* rect, int32_t out[2], uint16_t paperCode);
// Width and length in millimetres of the paper option of the item's code (0:
// the paper feature's item), swapped in landscape: 1, or 0.
int ModelGetPaperExtent(SettingsInstance* instance, int32_t out[2], uint16_t item);
int ModelGetCurrentPaperExtent(SettingsInstance* instance, int32_t out[2]);
int ModelGetOutputPaperExtent(SettingsInstance* instance, int32_t out[2]);
// Width and length in 0.1 mm of a driver-defined paper: 1.
int ModelCustomPaperExtent(SettingsInstance* instance, int32_t out[2], int32_t paper, int fromDevmode);
int ModelCustomPaperExtentCurrent(SettingsInstance* instance, int32_t out[2], int32_t paper);
int ModelCustomPaperExtentOutput(SettingsInstance* instance, int32_t out[2], int32_t paper);
// Stored paper value of the first allowed paper option of that size (within
// 17 mm when tolerant), either way round; 0 when none.
int32_t ModelFindPaperBySize(SettingsInstance* instance, int32_t width, int32_t length, int tolerant);

// ---- Fonts -----------------------------------------------------------------

struct ModelDeviceFont {
  uint32_t id;
  WCHAR name[32];
};
static_assert(sizeof(ModelDeviceFont) == 68);
struct ModelFontSubstitution {
  WCHAR trueType[32];
  WCHAR device[32];
};
static_assert(sizeof(ModelFontSubstitution) == 128);

// New arrays (MemFree) and their counts; none (count 0) for an empty list or
// no memory. Names are cut at 31 characters and always terminated.
ModelDeviceFont* ModelGetDeviceFonts(const SettingsInstance* instance, int32_t* count);
ModelDeviceFont* ModelGetCartridgeFonts(const SettingsInstance* instance, int32_t* count);
ModelFontSubstitution* ModelGetFontSubstitution(const SettingsInstance* instance, int32_t* count);
