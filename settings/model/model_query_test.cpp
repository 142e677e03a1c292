// Queries over the sample and coverage models.
#include "settings/model/model_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/text.h"
#include "settings/model/constant_table.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/keyword_table.h"

namespace {

// Checks the model queries against the sample and coverage images and against small models written
// inline. The fixture loads the sample into inst_ before each test; a test that needs another
// model holds it in a local FixedImage and points inst_.image at it, so that object has to stay
// alive while the queries run. Settings go in through the item store and the queries read them
// from there, so the order of writes and calls matters. Option codes and keyword ids are looked up
// by name, and a name has to be in its table because the result is dereferenced at once.
uint16_t Code(const char* name) { return ConstantFindByName(name)->code; }
uint16_t Kw(const char* name) { return static_cast<uint16_t>(KeywordFindByName(name)->keywordId); }

class QueryTest : public ImageInstanceTest {
 protected:
  void SetUp() override {
    ImageInstanceTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on inst_
    // having the sample image.
    ASSERT_TRUE(LoadSample());
  }
  // Goes from keyword to feature record to the record's item id, for features the tests know only
  // by keyword. The loaded model must have the feature, since the record is read without a test
  // for none.
  uint16_t ItemOf(const char* keyword) {
    return ImageRef(ModelFindFeatureByKeyword(Kw(keyword), &inst_)).U16(ImgFeature::kItemId);
  }
};

TEST_F(QueryTest, FeaturesTypesDefaultsAndOptions) {
  const uint8_t* paper = ModelFindFeature(Item::dmPaperSize, &inst_);
  ASSERT_NE(paper, nullptr);
  // Compares addresses, not contents: the search by id and the search by keyword must end at the
  // same record.
  EXPECT_EQ(paper, ModelFindFeatureByKeyword(Kw("KVD_IDC_PRESET_CHOICE_PAPERSIZE"), &inst_));
  EXPECT_EQ(ModelFeatureType(Item::dmPaperSize, &inst_), kUiPickPage);
  EXPECT_EQ(ModelFeatureOptionCount(Item::dmPaperSize, &inst_), 7);
  EXPECT_EQ(ModelFeatureDefault(Item::dmPaperSize, &inst_), Code("IDS_PAPERSIZE_A4"));
  const uint16_t resolution = ItemOf("KVD_IDC_USER_QUALITY_CHOICE_RESOLUTION");
  EXPECT_EQ(ModelFeatureDefault(resolution, &inst_), Code("IDS_RESOLUTION_600"));  // index 1
  int32_t index = -1;
  EXPECT_NE(ModelFeatureOptions(resolution, &inst_, &index), nullptr);
  EXPECT_EQ(index, 1);
  const uint16_t duplex = ItemOf("KVD_IDC_EDIT_CHOICE_DUPLEX");
  // A Boolean is a value type and counts 0 options, which callers can tell from the -1 of a
  // feature the model lacks.
  EXPECT_EQ(ModelFeatureOptionCount(duplex, &inst_), 0);
  EXPECT_EQ(ModelFeatureType(duplex, &inst_), kUiBoolean);
  const uint16_t copies = ItemOf("KVD_IDC_PRESET_EDIT_COPIES");
  EXPECT_EQ(ModelFeatureDefault(copies, &inst_), 1);
  // Absent features.
  EXPECT_EQ(ModelFeatureOptionCount(Item::zdmOutOption4Support21, &inst_), -1);
  EXPECT_EQ(ModelFindFeature(0, &inst_), nullptr);
  EXPECT_EQ(ModelFeatureType(Item::zdmOutOption4Support21, &inst_), 0);
  EXPECT_EQ(ModelFeatureDefault(Item::zdmOutOption4Support21, &inst_), 0);
  // 7 is a marker: for an absent feature the index must come back untouched, not zeroed.
  index = 7;
  EXPECT_EQ(ModelFeatureOptions(Item::zdmOutOption4Support21, &inst_, &index), nullptr);
  EXPECT_EQ(index, 7);
  // Options in order, and the rule queries.
  const uint8_t* first = ModelFeatureOptions(Item::dmPaperSize, &inst_, nullptr);
  const uint8_t* second = ModelNextOption(paper, first);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(ImageRef(second).Text(ImgOption::kText), "A3");
  // The option passed is a real one with a successor, so the answer of none comes from the Boolean
  // type of the feature.
  EXPECT_EQ(ModelNextOption(ModelFindFeature(duplex, &inst_), first), nullptr);
  EXPECT_NE(ModelFeatureRule(duplex, &inst_), nullptr);
  EXPECT_EQ(ModelFeatureRule(Item::dmPaperSize, &inst_), nullptr);
  // The paper feature exists but has no rule, hence -1 rather than a judgement of 0 or 1.
  EXPECT_EQ(ModelOptionHiddenOrMissing(Item::dmPaperSize, 0, &inst_), -1);
  EXPECT_EQ(ModelOptionHiddenOrMissing(ItemOf("KVD_IDC_PRESET_CHOICE_SOURCETRAY"), Code("IDS_SOURCE_AUTO"), &inst_), 1);
  EXPECT_EQ(std::u16string(ModelUiResDllName(&inst_)), u"ZELTRSEN.DLL");
  EXPECT_EQ(ListLength(nullptr), 0);
  EXPECT_EQ(InstIsKeywordFeatureHidden(&inst_, 0), 0);
  // No image: nothing is found.
  SettingsInstance bare;
  EXPECT_EQ(ModelFindFeature(Item::dmPaperSize, &bare), nullptr);
  EXPECT_EQ(ModelFeatureOptionCount(Item::dmPaperSize, &bare), -1);
  EXPECT_EQ(ModelFindRule(Kw("KVD_IDC_EDIT_CHOICE_DUPLEX"), &bare), nullptr);
}

// Marking a range of ids, the lookup made for a run over many ids and the
// one-by-one search agree for every id, for the sample and the coverage
// model; ids past 0xFFFF and an instance without image have none.
TEST_F(QueryTest, FeatureMarksAndLookupAgreeWithTheSearchForEveryId) {
  // All 65536 sixteen-bit ids plus two beyond them, 0x10000 and 0x10001, which must stay unmarked.
  constexpr uint32_t kIds = 0x10002;
  FixedImage coverage(StoredImage(ReadFixture("coverage.zmd")));
  ASSERT_TRUE(coverage.ok);
  int found = 0;
  for (ModelImage* image : {inst_.image, coverage.image()}) {
    inst_.image = image;
    const auto flags = std::make_unique<bool[]>(kIds);
    ModelMarkFeatures(&inst_, 0, kIds, flags.get());
    // Made after inst_.image is set, because the lookup walks the feature list once at
    // construction and would not follow a later change of image.
    const ModelFeatureLookup lookup(&inst_);
    // The counter is 32 bits wide; a uint16_t would wrap from 0xFFFF to 0 and the loop would not
    // end.
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
      const uint8_t* feature = ModelFindFeature(static_cast<uint16_t>(id), &inst_);
      ASSERT_EQ(flags[id], feature != nullptr) << id;
      ASSERT_EQ(lookup.Find(static_cast<uint16_t>(id)), feature) << id;
      found += feature != nullptr;
    }
    EXPECT_FALSE(flags[0x10000]);
    EXPECT_FALSE(flags[0x10001]);
    // A window that starts inside the range gives the same marks.
    bool window[8];
    // The window starts three ids early, so the paper feature must land at window[3], which shows
    // that marks are indexed from first and not from 0.
    ModelMarkFeatures(&inst_, Item::dmPaperSize - 3, 8, window);
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(window[k], flags[Item::dmPaperSize - 3 + k]) << k;
  }
  // Summed over both models; without it the comparisons above would also pass if every search
  // found nothing.
  EXPECT_GT(found, 10);
  bool top[16];
  // Filled with true so that the test sees false being written, not merely left in place.
  std::fill(std::begin(top), std::end(top), true);
  // The last id asked is 0xFFFFFFF0 + 15 = 0xFFFFFFFF, the largest that fits 32 bits. Cutting
  // these ids to 16 bits would wrongly ask for 0xFFF0 to 0xFFFF.
  ModelMarkFeatures(&inst_, 0xFFFFFFF0u, 16, top);
  for (bool b : top) EXPECT_FALSE(b) << "ids near the top of the range";
  SettingsInstance bare;
  bool none[4] = {true, true, true, true};
  ModelMarkFeatures(&bare, Item::dmPaperSize, 4, none);
  for (bool b : none) EXPECT_FALSE(b);
}

TEST_F(QueryTest, PaperMetricsTurnAPortraitRow) {
  // Rows name the resolution and orientation by their option codes.
  FixedImage model(StoredImage(
      "*OpenUI *KVD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
      "*KVD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
      "*PageMMValue x IDS_PAPERSIZE_A4: \"210 297\"\n"
      "*PageValue x IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT \"1 2 3 4 5 6\"\n"
      "*PageValue x IDS_PAPERSIZE_A4: IDS_RESOLUTION_300 IDC_PRESET_RADIO_LANDSCAPE \"7 8 9 10 11 12\"\n"
      "*CloseUI: *KVD_IDC_PRESET_CHOICE_PAPERSIZE\n"));
  ASSERT_TRUE(model.ok);
  inst_.image = model.image();
  const uint16_t a4 = Code("IDS_PAPERSIZE_A4");
  // The item store holds values, not option codes, so each resolution code is mapped to the item's
  // value before it is written.
  const uint64_t dpi600 = ItemMapFromCode(&inst_, ItemFind(&inst_, Item::zdmDstResolutionW), Code("IDS_RESOLUTION_600"));
  const uint64_t dpi300 = ItemMapFromCode(&inst_, ItemFind(&inst_, Item::zdmDstResolutionW), Code("IDS_RESOLUTION_300"));
  ModelRect rect{};
  int32_t size[2] = {};
  ItemSetValue(&inst_, Item::zdmDstResolutionW, dpi600);
  ItemSetValue(&inst_, Item::dmOrientation, 1);  // portrait
  ASSERT_EQ(ModelPaperMetrics(&inst_, &rect, size, a4), 1);
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, 2);
  // The third and fourth numbers of a row are extents, not edges: right is 1 + 3 = 4 and bottom is
  // 2 + 4 = 6.
  EXPECT_EQ(rect.right, 1 + 3);
  EXPECT_EQ(rect.bottom, 2 + 4);
  EXPECT_EQ(size[0], 5);
  EXPECT_EQ(size[1], 6);
  ItemSetValue(&inst_, Item::dmOrientation, 2);  // landscape at 600 dpi: only the portrait row, turned
  ASSERT_EQ(ModelPaperMetrics(&inst_, &rect, size, a4), 1);
  // Turning swaps the axes: row 1 2 3 4 5 6 is read as 2 1 4 3 6 5, giving edges 2, 1, 6, 4 and a
  // size of 6 by 5.
  EXPECT_EQ(rect.left, 2);
  EXPECT_EQ(rect.top, 1);
  EXPECT_EQ(rect.right, 2 + 4);
  EXPECT_EQ(rect.bottom, 1 + 3);
  EXPECT_EQ(size[0], 6);
  EXPECT_EQ(size[1], 5);
  ItemSetValue(&inst_, Item::zdmDstResolutionW, dpi300);  // landscape at 300 dpi: its own row
  ASSERT_EQ(ModelPaperMetrics(&inst_, &rect, size, a4), 1);
  // A row for the orientation itself is taken as written; turned, it would give left 8 and width
  // 12.
  EXPECT_EQ(rect.left, 7);
  EXPECT_EQ(size[0], 11);
  EXPECT_EQ(ModelPaperMetrics(&inst_, &rect, size, 9999), 0);
  // Covers the case without an image, and also leaves inst_ with no pointer into the local model,
  // which is destroyed before the fixture.
  inst_.image = nullptr;
  EXPECT_EQ(ModelPaperMetrics(&inst_, &rect, size, a4), 0);
}

TEST_F(QueryTest, PaperExtentsAndTemporaryWrites) {
  ItemSetCodeById(&inst_, Item::dmPaperSize, Code("IDS_PAPERSIZE_A3"));
  ItemSetValue(&inst_, Item::dmOrientation, 1);
  int32_t extent[2] = {};
  // Item 0 stands for the paper feature's own item, here set to A3.
  ASSERT_EQ(ModelGetPaperExtent(&inst_, extent, 0), 1);
  EXPECT_EQ(extent[0], 297);
  EXPECT_EQ(extent[1], 420);
  ItemSetValue(&inst_, Item::dmOrientation, 2);
  ASSERT_EQ(ModelGetCurrentPaperExtent(&inst_, extent), 1);
  EXPECT_EQ(extent[0], 420);
  // The output paper is looked up through dmPaperSize, which is put back with
  // the bookkeeping as it was.
  ItemSetValue(&inst_, Item::dmOrientation, 1);
  // The value is mapped through dmPaperSize although it is stored in zdmOutPaperSize, because the
  // output paper is looked up through dmPaperSize.
  const uint64_t a4Value = ItemMapFromCode(&inst_, ItemFind(&inst_, Item::dmPaperSize), Code("IDS_PAPERSIZE_A4"));
  ItemSetValue(&inst_, Item::zdmOutPaperSize, a4Value);
  const uint64_t paperBefore = ItemGetValue(&inst_, Item::dmPaperSize);
  state_->dirty = 0;
  // A nonzero pattern, so that flags cleared by the query would show as well as flags added.
  state_->changeFlags = 0x5;
  const uint64_t stateBits = ItemFind(&inst_, Item::dmPaperSize)->stateBits;
  ASSERT_EQ(ModelGetOutputPaperExtent(&inst_, extent), 1);
  // dmPaperSize still holds A3, so 210 by 297 can only come from the output paper.
  EXPECT_EQ(extent[0], 210);
  EXPECT_EQ(extent[1], 297);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmPaperSize), paperBefore);
  EXPECT_EQ(state_->dirty, 0u);
  EXPECT_EQ(state_->changeFlags, 0x5u);
  EXPECT_EQ(ItemFind(&inst_, Item::dmPaperSize)->stateBits, stateBits);
  // Items 340 and 341 look at item 1019 the same quiet way.
  ItemSetValue(&inst_, Item::wdmInputFreeSizeType, 3);
  state_->dirty = 0;
  EXPECT_EQ(ModelGetFeature(Item::zdmPaperFreeSizeWidth, &inst_), nullptr);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmInputFreeSizeType), 3u);
  EXPECT_EQ(state_->dirty, 0u);
  // The devmode's own size for a user-defined paper.
  ItemSetValue(&inst_, Item::dmFields, 0);
  ItemSetValue(&inst_, Item::dmPaperWidth, 1000);
  ItemSetValue(&inst_, Item::dmPaperLength, 2000);
  ASSERT_EQ(ModelCustomPaperExtentCurrent(&inst_, extent, 256), 1);
  // This size is in 0.1 mm, so 1000 by 2000 is 100 by 200 mm, unlike the whole millimetres of the
  // extents above.
  EXPECT_EQ(extent[0], 1000);
  EXPECT_EQ(extent[1], 2000);
}

TEST_F(QueryTest, FontLists) {
  int32_t count = -1;
  ModelDeviceFont* fonts = ModelGetDeviceFonts(&inst_, &count);
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(fonts[1].id, 2u);
  EXPECT_EQ(std::u16string(fonts[1].name), u"Helvetica");
  // Each list is a fresh array owned by the caller and released with MemFree.
  MemFree(fonts);
  ModelDeviceFont* cartridge = ModelGetCartridgeFonts(&inst_, &count);
  ASSERT_NE(cartridge, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(std::u16string(cartridge[0].name), u"Barcode 39");
  MemFree(cartridge);
  EXPECT_EQ(ModelGetFontSubstitution(&inst_, &count), nullptr);  // the sample has no font table
  // The count is written even when no array is returned: it still held 1 from the cartridge fonts.
  EXPECT_EQ(count, 0);
}

TEST_F(QueryTest, CoverageSubstitutionsAndLongNames) {
  FixedImage coverage(StoredImage(ReadFixture("coverage.zmd")));
  ASSERT_TRUE(coverage.ok);
  inst_.image = coverage.image();
  int32_t count = 0;
  ModelFontSubstitution* pairs = ModelGetFontSubstitution(&inst_, &count);
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::u16string(pairs[1].trueType), u"Times New Roman");
  EXPECT_EQ(std::u16string(pairs[1].device), u"Times");
  MemFree(pairs);
  // Instance and Identity features read their base's options.
  const uint16_t color = Kw("KVD_IDC_PRESET_CHOICE_COLOR");
  const uint8_t* base = ModelFindFeatureByKeyword(color, &inst_);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(ImageRef(base).U16(ImgFeature::kInstance), 2);  // the copy heads the list
  EXPECT_EQ(ListLength(ImageRef(base).Ref(ImgFeature::kOptions).address()), 2);

  FixedImage longNames(StoredImage(
      "*DeviceFonts: IDList { { \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdef\" 9 } }\n"));
  ASSERT_TRUE(longNames.ok);
  inst_.image = longNames.image();
  ModelDeviceFont* fonts = ModelGetDeviceFonts(&inst_, &count);
  ASSERT_NE(fonts, nullptr);
  // The name has 26 + 10 + 6 = 42 characters; the first 31, A to Z and 0 to 4, are kept and the
  // last of the 32 places holds the terminator.
  EXPECT_EQ(StrLenW(fonts[0].name, 32), 31u);
  EXPECT_EQ(fonts[0].name[31], 0);
  MemFree(fonts);
  inst_.image = nullptr;
}

}  // namespace
