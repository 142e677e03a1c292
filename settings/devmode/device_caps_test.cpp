/*
 * Checks the capability lists, resolutions, paper extents and numeric ranges against small fixture
 * models held in memory. A test loads a model with Use, sets the items it depends on, such as the
 * hiding switch, and then asks the capability functions, whose answers follow both the model and
 * the current items. The list helpers make two calls: one with a null output for the count, then
 * one into a buffer of that size, which must answer the same count. Failures are checked by direct
 * calls, because the helpers for bins, papers, names, sizes and values turn -1 into an empty list.
 */
#include "settings/devmode/device_caps.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/modules.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/units.h"
#include "settings/storage/paths.h"
#include "settings/storage/resource_fixture_test.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

constexpr uint16_t kHiddenSwitch = 349;  // the fixtures hide their options while it is 1

// The instance of the sample printer with a fixture model of
// testdata/models compiled into it and the English resource module as its
// resource DLL (bin and paper names are its strings).
class CapsTest : public ImageInstanceTest {
 protected:
  // The driver directory is asked for before the library path is built, because the path starts
  // from state_->driverDir. A fatal assertion here keeps the test body from running, so no name is
  // looked up with a null resource module.
  void SetUp() override {
    ImageInstanceTest::SetUp();
    InstallResourceModule("ZELTRSUS", u"ZELTRSUS.DLL");
    WCHAR path[MAX_PATH];
    ASSERT_GT(PathGetDriverDir(&inst_), 0);
    ASSERT_EQ(ResBuildLibraryPath(state_->driverDir, u"ZELTRSEN.DLL", u"us", path), 1);
    inst_.resourceModule = LoadLibraryW(path);
    ASSERT_NE(inst_.resourceModule, nullptr);
  }
  // The image belongs to model_, which lives until the fixture object is destroyed, so the
  // instance lets go of it before the base class tears the rest down.
  void TearDown() override {
    ResFreeLibrary(&inst_);
    inst_.image = nullptr;
    ImageInstanceTest::TearDown();
  }
  // Builds the image anew from the fixture on each call, so edits made by MoveFeature last only
  // until the next Use. Assigning model_ frees the earlier image; no pointer into it may be kept
  // across the call.
  void Use(const char* fixture) {
    model_ = std::make_unique<FixedImage>(StoredImage(ReadFixture(fixture)));
    ASSERT_TRUE(model_->ok) << fixture;
    inst_.image = model_->image();
  }
  // Moves the feature of one item into the slot of another (for items that
  // no keyword of a model description names).
  void MoveFeature(uint16_t from, uint16_t to) {
    const uint8_t* f = ModelFindFeature(from, &inst_);
    ASSERT_NE(f, nullptr);
    uint8_t* base = model_->bytes.data();
    // The lookup gives a const pointer into model_->bytes; its distance from base finds the same
    // record through a writable pointer.
    std::memcpy(base + (f - base) + ImgFeature::kItemId, &to, 2);
    const uint64_t address = reinterpret_cast<uintptr_t>(f);
    const uint64_t none = 0;
    // Slots hold absolute 64-bit addresses and count from item 1, so the slot of item 8 lies 8 * 7
    // = 56 bytes past kItems1. The record itself stays in place; only its item id and the two
    // slots change.
    std::memcpy(base + ImgHeader::kItems1 + 8 * (to - 1u), &address, 8);
    std::memcpy(base + ImgHeader::kItems1 + 8 * (from - 1u), &none, 8);
  }
  void Hide(bool on) { ItemSetValue(&inst_, kHiddenSwitch, on ? 1 : 0); }

  // An empty result can mean a failed list, so a test that expects -1 has to call CapsEnumBins
  // itself.
  std::vector<uint16_t> Bins() {
    const int n = CapsEnumBins(&inst_, nullptr, 0);
    if (n < 0) return {};
    std::vector<uint16_t> out(static_cast<size_t>(n));
    EXPECT_EQ(CapsEnumBins(&inst_, out.data(), 0), n);
    return out;
  }
  std::vector<uint16_t> Papers(uint16_t item) {
    const int n = CapsEnumPapers(&inst_, nullptr, item);
    if (n < 0) return {};
    std::vector<uint16_t> out(static_cast<size_t>(n));
    EXPECT_EQ(CapsEnumPapers(&inst_, out.data(), item), n);
    return out;
  }
  // Names of a list in slots of width characters.
  template <typename F>
  std::vector<std::u16string> Names(F list, int width) {
    const int n = list(nullptr, width);
    if (n < 0) return {};
    // One extra character after the slots serves as a guard: three names of 24 characters need 3 *
    // 24 + 1 = 73.
    std::vector<WCHAR> buf(static_cast<size_t>(n * width) + 1, u'#');
    EXPECT_EQ(list(buf.data(), width), n);
    EXPECT_EQ(buf.back(), u'#');  // nothing past the last slot
    std::vector<std::u16string> out;
    // Each string is read up to its terminator, so a name must end inside its own slot or it would
    // run into the next one.
    for (int i = 0; i < n; ++i) out.emplace_back(buf.data() + static_cast<size_t>(i * width));
    return out;
  }
  std::vector<std::u16string> BinNames(int width = 24) {
    return Names([&](WCHAR* o, int w) { return CapsEnumBinNames(&inst_, o, w, 0); }, width);
  }
  std::vector<std::u16string> PaperNames(uint16_t item, int width = 64) {
    return Names([&](WCHAR* o, int w) { return CapsEnumPaperNames(&inst_, o, w, item); }, width);
  }
  std::vector<int32_t> PaperSizes(uint16_t item) {
    const int n = CapsEnumPaperSizes(&inst_, nullptr, item);
    if (n < 0) return {};
    // The count is in papers, not numbers: four papers fill eight values, width before length.
    std::vector<int32_t> out(static_cast<size_t>(2 * n));
    EXPECT_EQ(CapsEnumPaperSizes(&inst_, out.data(), item), n);
    return out;
  }
  std::vector<uint32_t> Values(uint16_t item) {
    const int n = CapsListItemValues(&inst_, nullptr, item);
    if (n < 0) return {};
    std::vector<uint32_t> out(static_cast<size_t>(n));
    EXPECT_EQ(CapsListItemValues(&inst_, out.data(), item), n);
    return out;
  }
  // Needs no branch for a negative count, since this list always has at least one element. Form 0
  // takes two numbers per element and form 1 takes one, plus a guard of -7 at the end.
  std::vector<int32_t> Resolutions(int form) {
    const int n = CapsEnumResolutionList(&inst_, nullptr, form);
    std::vector<int32_t> out(static_cast<size_t>(n * (form == 0 ? 2 : 1)) + 1, -7);
    EXPECT_EQ(CapsEnumResolutionList(&inst_, out.data(), form), n);
    EXPECT_EQ(out.back(), -7);  // nothing past the last element
    out.pop_back();
    return out;
  }

  // Owns the bytes that inst_.image points into; null until the first Use.
  std::unique_ptr<FixedImage> model_;
};

// The second argument of CapsNextResolutionIdByDpi is the id to search past: after 3 the next
// 600-dpi id is 17, and after 20 there is none, which gives 0. CapsFindResolutionByXY needs both
// axes to match one row, so 600x300 gives 0 although 600x600 is known.
TEST(CapsResolutionTable, LookupsByIdAndDpi) {
  EXPECT_EQ(CapsNextResolutionIdByDpi(600, 3), 17);
  EXPECT_EQ(CapsNextResolutionIdByDpi(600, 20), 0);
  EXPECT_EQ(CapsNextResolutionIdByDpi(300, 1), 34);
  struct Case {
    uint16_t x, y, id;
  };
  const Case cases[] = {{600, 600, 3}, {1200, 1200, 4}, {150, 150, 33}, {200, 200, 6}, {2400, 2400, 5},
                        {0, 600, 0},   {600, 0, 0},     {600, 300, 0},  {500, 500, 0}};
  for (const Case& c : cases) EXPECT_EQ(CapsFindResolutionByXY(c.x, c.y), c.id) << c.x << "x" << c.y;
}

// The switch hides bin 3 only, and numbers and names must drop it together, because callers pair
// the two lists by position.
TEST_F(CapsTest, BinsLeaveHiddenOnesOut) {
  Use("caps_lists.zmd");
  Hide(false);
  EXPECT_EQ(Bins(), (std::vector<uint16_t>{1, 3, 7}));
  EXPECT_EQ(BinNames(), (std::vector<std::u16string>{u"Tray 1", u"Tray 2", u"Auto"}));
  Hide(true);
  EXPECT_EQ(Bins(), (std::vector<uint16_t>{1, 7}));
  EXPECT_EQ(BinNames(), (std::vector<std::u16string>{u"Tray 1", u"Auto"}));
  // Names are cut to the slot width, terminator included.
  EXPECT_EQ(BinNames(4), (std::vector<std::u16string>{u"Tra", u"Aut"}));
}

TEST_F(CapsTest, PapersOfThePaperFeatureAndOfTheOutputPaper) {
  Use("caps_lists.zmd");
  ListLoadFreeSizes(&inst_);  // the slot cache is loaded once; fill slot 2 (paper 386) after it
  // User papers start at 384, so paper 386 belongs to slot 386 - 384 = 2.
  FreeSizeSlot& user = state_->freeSizeSlots[2];
  // Clearing the whole name first supplies the terminator, as the copy below brings only the 11
  // letters.
  std::memset(user.displayName, 0, sizeof user.displayName);
  std::memcpy(user.displayName, "Label sheet", 11);
  // At 1200 dpi, 4800 by 7200 dots are 4 by 6 inches, which the size list must give as 1016 by
  // 1524 tenths of a millimetre.
  user.width = 4800;
  user.length = 7200;
  ItemSetValue(&inst_, Item::zdmPaperFreeSizeWidth, 3600);
  ItemSetValue(&inst_, Item::zdmPaperFreeSizeLength, 6000);
  struct Case {
    bool hidden;
    uint16_t item;
    std::vector<uint16_t> papers;
    std::vector<std::u16string> names;
  };
  const Case cases[] = {
      {false, Item::dmPaperSize, {9, 8, 256, 386}, {u"A4", u"A3", u"Custom paper", u"Label sheet"}},
      {true, Item::dmPaperSize, {9, 256, 386}, {u"A4", u"Custom paper", u"Label sheet"}},
      // Hidden output papers stay in the list.
      {true, Item::zdmOutPaperSize, {9, 8, 448}, {u"A4", u"A3", u"Custom paper"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " hidden " << c.hidden);
    Hide(c.hidden);
    EXPECT_EQ(Papers(c.item), c.papers);
    EXPECT_EQ(PaperNames(c.item), c.names);
    EXPECT_EQ(PaperSizes(c.item).size(), 2 * c.papers.size());
  }
  Hide(true);
  // All in 0.1 mm: A4 from the millimetres its option stores, 256 from the
  // current custom size and 386 from its slot.
  EXPECT_EQ(PaperSizes(Item::dmPaperSize),
            (std::vector<int32_t>{2100, 2970, static_cast<int32_t>(UnitFromDots(1, 3600, 1200)),
                                  static_cast<int32_t>(UnitFromDots(1, 6000, 1200)), 1016, 1524}));
  // A user paper's caption is cut to the slot width.
  EXPECT_EQ(PaperNames(Item::dmPaperSize, 6), (std::vector<std::u16string>{u"A4", u"Custo", u"Label"}));
}

// The second option of each list has no constant row. Lists of numbers have nothing to write for
// it and fail, even when only the count is asked; names and sizes come from the option itself and
// carry on.
TEST_F(CapsTest, OptionsWithoutAConstantRow) {
  Use("caps_bad_options.zmd");
  // The bin list fails as a whole but keeps what it wrote before the fault.
  uint16_t bins[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
  EXPECT_EQ(CapsEnumBins(&inst_, bins, 0), -1);
  EXPECT_EQ(bins[0], 1);
  EXPECT_EQ(bins[1], 0xEEEE);
  EXPECT_EQ(CapsEnumBins(&inst_, nullptr, 0), -1);
  EXPECT_EQ(CapsEnumPapers(&inst_, nullptr, Item::dmPaperSize), -1);
  EXPECT_EQ(CapsEnumPapers(&inst_, nullptr, Item::zdmOutPaperSize), -1);
  EXPECT_EQ(CapsListItemValues(&inst_, nullptr, Item::zdmOutPaperSize), -1);
  // Names and sizes do not fail: such an option is named by its option code.
  EXPECT_EQ(BinNames(), (std::vector<std::u16string>{u"Tray 1", u"A4"}));
  EXPECT_EQ(PaperNames(Item::dmPaperSize), (std::vector<std::u16string>{u"A4", u"Tray 2"}));
  EXPECT_EQ(PaperSizes(Item::dmPaperSize), (std::vector<int32_t>{2100, 2970, 1000, 2000}));
}

TEST_F(CapsTest, ListsWithoutTheirFeature) {
  Use("caps_res_pickone.zmd");  // no bins, no papers
  WCHAR names[64];
  int32_t sizes[2];
  EXPECT_EQ(CapsEnumBins(&inst_, nullptr, 0), -1);
  // A real buffer is passed here, so the -1 comes from the missing feature and not from a null
  // output.
  EXPECT_EQ(CapsEnumBinNames(&inst_, names, 24, 0), -1);
  EXPECT_EQ(CapsEnumPapers(&inst_, nullptr, Item::dmPaperSize), -1);
  EXPECT_EQ(CapsEnumPaperNames(&inst_, names, 64, Item::dmPaperSize), -1);
  EXPECT_EQ(CapsEnumPaperSizes(&inst_, sizes, Item::zdmOutPaperSize), -1);
  EXPECT_EQ(CapsListItemValues(&inst_, nullptr, Item::dmCopies), -1);
  // A feature of another type does not make a list.
  Use("caps_lists.zmd");
  EXPECT_EQ(CapsListItemValues(&inst_, nullptr, Item::dmCopies), -1);
  EXPECT_EQ(CapsEnumPapers(&inst_, nullptr, Item::dmCopies), -1);
  // The paper feature of item 8 is a PickPage, not a PickOne list.
  EXPECT_EQ(CapsListItemValues(&inst_, nullptr, Item::dmPaperSize), -1);
}

// Unlike CapsEnumPapers, which keeps 8 in the list for this same item, CapsListItemValues drops it
// while the switch is on.
TEST_F(CapsTest, ItemValuesAreTheShownOptions) {
  Use("caps_lists.zmd");
  Hide(false);
  EXPECT_EQ(Values(Item::zdmOutPaperSize), (std::vector<uint32_t>{9, 8, 448}));
  Hide(true);
  EXPECT_EQ(Values(Item::zdmOutPaperSize), (std::vector<uint32_t>{9, 448}));
}

// A choice feature lists its options. A numeric one gives a single element: the current value if
// the combined resolution is numeric too and the value is not 0, otherwise the default of 600. Ids
// come from the options of a choice, as 3 for 600 dpi, while the single-element cases answer the
// dpi itself.
TEST_F(CapsTest, ResolutionsByFeatureVariant) {
  struct Case {
    const char* name;
    const char* fixture;
    uint16_t moveToBoth;  // item whose feature becomes the combined resolution's, 0 none
    uint16_t width;       // value of the resolution item
    std::vector<int32_t> pairs;
    std::vector<int32_t> ids;
  };
  const std::vector<Case> cases = {
      {"choice 600 and 1200", "caps_res_pickone.zmd", 0, 600, {600, 600, 1200, 1200}, {3, 4}},
      {"sample: 1200 disabled, not hidden", "sample.zmd", 0, 600, {300, 300, 600, 600, 1200, 1200}, {1, 3, 4}},
      {"numeric with a numeric combined resolution", "caps_res_numeric.zmd", Item::zdmScaleV, 1200, {1200, 1200},
       {1200}},
      {"numeric with a choice combined resolution: no rows", "caps_res_numeric.zmd", Item::zdmOutPaperSize, 1200,
       {600, 600}, {600}},
      {"numeric without a combined resolution", "caps_res_numeric.zmd", 0, 1200, {600, 600}, {600}},
      {"numeric of value 0", "caps_res_numeric.zmd", Item::zdmScaleV, 0, {600, 600}, {600}},
      {"no resolution feature", "caps_lists.zmd", 0, 600, {600, 600}, {600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.fixture);
    // The move has to follow Use, which would otherwise replace the edited image.
    if (c.moveToBoth != 0) MoveFeature(c.moveToBoth, Item::zdmDstResolutionBoth);
    ItemSetValue(&inst_, Item::zdmDstResolutionW, c.width);
    EXPECT_EQ(Resolutions(0), c.pairs);
    EXPECT_EQ(Resolutions(1), c.ids);
    // CapsEnumResolutionIds must agree with form 1 of the list, in count and in order.
    std::vector<int32_t> ids(c.ids.size());
    EXPECT_EQ(CapsEnumResolutionIds(&inst_, ids.data()), static_cast<int>(c.ids.size()));
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(CapsTest, ExtentsAreClampedIntoTheCustomSizeLimits) {
  Use("caps_lists.zmd");
  int16_t point[2] = {};
  // The length is in the high word: 0x05C8 is 1480 and 0x02BC is 700, the same numbers that go to
  // point.
  EXPECT_EQ(CapsGetExtent(&inst_, point, 4), 0x05C802BCu);
  EXPECT_EQ(point[0], 700);
  EXPECT_EQ(point[1], 1480);
  EXPECT_EQ(CapsGetExtent(&inst_, point, 5), (4319u << 16) | 2969u);
  EXPECT_EQ(point[0], 2969);  // the unclamped 2970 by 4320 lies past the limits
  EXPECT_EQ(point[1], 4319);
  EXPECT_EQ(CapsGetExtent(&inst_, nullptr, 4), 0x05C802BCu);
  int32_t pair[2] = {};
  // The selector differs from that of CapsGetExtent: here 1 asks for the largest paper and 0 for
  // the smallest.
  EXPECT_EQ(CapsGetExtentPair(&inst_, pair, 1), 1);
  EXPECT_EQ(pair[0], 2969);
  EXPECT_EQ(pair[1], 4319);
  EXPECT_EQ(CapsGetExtentPair(&inst_, pair, 0), 1);
  EXPECT_EQ(pair[0], 700);
  EXPECT_EQ(pair[1], 1480);
  EXPECT_EQ(CapsGetExtentPair(&inst_, nullptr, 0), 1);
}

TEST_F(CapsTest, SingleValuesOfTheModel) {
  Use("caps_lists.zmd");
  EXPECT_EQ(CapsGetMaxCopies(&inst_), 999);
  EXPECT_EQ(CapsGetOrientationAngle(&inst_), 90);
  ItemSetValue(&inst_, Item::zdmSourceOptionTypeDuplex, 1);
  EXPECT_EQ(CapsIsDuplexUnitInstalled(&inst_), 1);
  ItemSetValue(&inst_, Item::zdmSourceOptionTypeDuplex, 0);
  EXPECT_EQ(CapsIsDuplexUnitInstalled(&inst_), 0);
  // The limit depends on the model, so a second fixture with another maximum is read.
  Use("caps_res_pickone.zmd");
  EXPECT_EQ(CapsGetMaxCopies(&inst_), 9999);
}

TEST_F(CapsTest, NumericRanges) {
  Use("caps_lists.zmd");
  int16_t min[2] = {}, max[2] = {};
  EXPECT_EQ(CapsGetScaleRange(&inst_, min, max), 1);
  EXPECT_EQ(min[0], 25);
  EXPECT_EQ(min[1], 50);
  EXPECT_EQ(max[0], 400);
  EXPECT_EQ(max[1], 200);
  // Without outputs the answer is 0 even though both scale features are usable.
  EXPECT_EQ(CapsGetScaleRange(&inst_, nullptr, nullptr), 0);
  int32_t a = -1, b = -1, c = -1, d = -1;
  // Null outputs for the even margin leave its feature out of the question, so its absence does no
  // harm.
  EXPECT_EQ(CapsGetMarginRange(&inst_, &a, &b, nullptr, nullptr), 1);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 2400);
  // The even margin has no feature: the call fails but keeps the odd pair.
  a = b = -1;
  EXPECT_EQ(CapsGetMarginRange(&inst_, &a, &b, &c, &d), 0);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 2400);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(CapsGetMarginRange(&inst_, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(CapsGetShiftRange(&inst_, &a, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(CapsGetCreepRange(&inst_, nullptr, nullptr, nullptr, &d), 0);
  // Only the vertical scale: nothing is written.
  Use("caps_res_numeric.zmd");
  // Index 1 is the vertical scale, which this model does have; it must still stay at -3, because
  // both features are checked before the first write.
  min[0] = min[1] = max[0] = max[1] = -3;
  EXPECT_EQ(CapsGetScaleRange(&inst_, min, max), 0);
  EXPECT_EQ(min[1], -3);
  EXPECT_EQ(max[1], -3);
}

}  // namespace
