/*
 * Checks the exchange between the public devmode fields and the driver's numbered items in both
 * directions, together with the paper geometry held in items 40 to 45 (source) and 47 to 52
 * (output). A push takes two devmodes, buffer_ as the current one and incoming_ as the new one,
 * and writes its results into the instance; the pull and the duplex helper go the other way. The
 * first fixture runs without model metrics, while the second loads a model description so that
 * geometry comes from its page rows. Both put the DLL flavour back to Api afterwards, because it
 * is shared by the whole process.
 */
#include "settings/devmode/field_sync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "settings/model/constant_table.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/model/model_query.h"
#include "settings/model/store_fixture_test.h"
#include "settings/model/units.h"
#include "settings/settings_flavour.h"

namespace {

class FieldSyncTest : public StoreTest {
 protected:
  // Without this reset, a test that ends in the Interface or Graphics flavour would change the
  // results of the tests that run after it.
  void TearDown() override { SettingsSetFlavour(SettingsFlavour::Api); }
  DEVMODEW& Pub() { return *reinterpret_cast<DEVMODEW*>(buffer_.data()); }  // our own aligned buffer
  int32_t Get(uint32_t id) { return static_cast<int32_t>(ItemGetValue(&inst_, id)); }
  // The value passes through uint32_t, so a negative one is stored zero-extended to 64 bits; Get
  // narrows it back to the same int32_t.
  void Set(uint32_t id, int32_t v) { ItemSetValue(&inst_, id, static_cast<uint32_t>(v)); }
  void Push() { DevmodePushPublicToItems(buffer_.data(), incoming_.data(), &inst_); }
  // Copies the bytes at the field's offset instead of casting the vector's storage to a DEVMODEW.
  void SetIncomingFields(DWORD fields) { std::memcpy(incoming_.data() + offsetof(DEVMODEW, dmFields), &fields, 4); }

  // Zero-filled, so the incoming devmode claims no field until SetIncomingFields runs; bits set
  // once stay for the later pushes of the same test.
  std::vector<uint8_t> incoming_ = std::vector<uint8_t>(1236);
};

// A binding that already fits the duplex edge and orientation is kept, and another moves to its
// counterpart in the same group. Long edge on landscape turns 18 into 17 but keeps 17; on portrait
// 17 becomes 19 and 18 stays. Short edge swaps the two lists, so portrait turns 18 into 17.
TEST_F(FieldSyncTest, DuplexBindingFollowsOrientation) {
  const struct { short duplex; short orientation; int32_t binding; int32_t expected; } cases[] = {
      {2, 2, 18, 17}, {2, 2, 21, 20}, {2, 2, 2, 1},  {2, 2, 17, 17},   // long edge, landscape: list 0
      {2, 1, 17, 19}, {2, 1, 20, 22}, {2, 1, 1, 3},  {2, 1, 18, 18},   // long edge, portrait: list 1
      {3, 1, 18, 17}, {3, 2, 17, 19},                                   // short edge turns it round
  };
  for (const auto& c : cases) {
    Pub().dmFields = DM_DUPLEX;
    SetIncomingFields(DM_DUPLEX);
    Pub().dmDuplex = c.duplex;
    Pub().dmOrientation = c.orientation;
    Set(58, 1);
    Set(94, c.binding);
    Push();
    EXPECT_EQ(Get(94), c.expected) << c.duplex << "/" << c.orientation << "/" << c.binding;
    EXPECT_EQ(Get(58), 1);
  }
}

TEST_F(FieldSyncTest, DuplexSwitchFromPublicField) {
  Pub().dmFields = DM_DUPLEX;
  SetIncomingFields(DM_DUPLEX);
  const struct { short duplex; short orientation; int32_t binding; } on[] = {{2, 2, 1}, {2, 1, 3}, {3, 2, 3}, {3, 1, 1}};
  for (const auto& c : on) {
    // Switched off before each row, so the push itself has to turn duplex on. The binding is then
    // 1 for long-edge landscape and short-edge portrait, and 3 for the other two pairs.
    Set(58, 0);
    Pub().dmDuplex = c.duplex;
    Pub().dmOrientation = c.orientation;
    Push();
    EXPECT_EQ(Get(58), 1);
    EXPECT_EQ(Get(94), c.binding) << c.duplex << "/" << c.orientation;
  }
  Pub().dmDuplex = 1;
  Push();
  EXPECT_EQ(Get(58), 0);
  // Custom function 0 keeps the switch as it was.
  Set(58, 1);
  // dmDuplex is still 1 (simplex) here, so a push that acted on it would clear item 58.
  Set(1462, 1);
  Push();
  EXPECT_EQ(Get(58), 1);
  // Without DM_DUPLEX in both devmodes nothing changes.
  Set(1462, 0);
  // The current devmode still has DM_DUPLEX with simplex, so the missing incoming bit alone keeps
  // the switch on.
  SetIncomingFields(0);
  Push();
  EXPECT_EQ(Get(58), 1);
}

// The reverse of the push: binding 17 gives long edge (2) on landscape and short edge (3) on
// portrait, and 18 the opposite. Each row's starting dmDuplex differs from the expected one, so a
// call that wrote nothing would fail.
TEST_F(FieldSyncTest, DuplexFromItems) {
  const struct { int32_t on; int32_t binding; short orientation; short before; short expected; } cases[] = {
      {0, 17, 1, 2, 1}, {1, 17, 2, 1, 2}, {1, 17, 1, 1, 3}, {1, 18, 2, 1, 3}, {1, 18, 1, 1, 2},
      // Duplex on without a binding: long edge in either orientation, never simplex.
      {1, 0, 1, 1, 2}, {1, 0, 2, 1, 2}, {1, 0, 1, 3, 2}};
  for (const auto& c : cases) {
    Set(58, c.on);
    Set(94, c.binding);
    Pub().dmOrientation = c.orientation;
    Pub().dmDuplex = c.before;
    DevmodeDuplexFromItems(buffer_.data(), &inst_);
    EXPECT_EQ(Pub().dmDuplex, c.expected) << c.on << "/" << c.binding << "/" << c.orientation;
  }
  Set(58, 1);
  Set(1462, 1);
  Pub().dmDuplex = 1;
  DevmodeDuplexFromItems(buffer_.data(), &inst_);
  EXPECT_EQ(Pub().dmDuplex, 1);
}

TEST_F(FieldSyncTest, PushEndsWithMediaResolutionFlagsAndDefaults) {
  Pub().dmFields = DM_MEDIATYPE | DM_PRINTQUALITY;
  // DM_PRINTQUALITY is left out of the incoming fields, yet the current devmode's 600 still
  // reaches items 38 and 39 and dmYResolution.
  SetIncomingFields(DM_MEDIATYPE);
  Pub().dmMediaType = 3;
  Pub().dmPrintQuality = 600;
  Set(36, 1);
  Set(989, 1);
  Set(611, 4);
  Push();
  EXPECT_EQ(Get(54), 3);
  EXPECT_EQ(Get(38), 600);
  EXPECT_EQ(Get(39), 600);
  EXPECT_EQ(Pub().dmYResolution, 600);
  EXPECT_EQ(Get(712), 1);
  EXPECT_EQ(Get(989), 0);
  EXPECT_EQ(Get(611), 1027);  // the mode-2 default pass
  // The resolution stays under merge flag 0x10000000.
  state_->mergeFlags = kMergeKeepResolution;
  // Differs from the 600 left by the first push, so an unchanged item 38 shows that the flag held
  // it.
  Pub().dmPrintQuality = 300;
  Push();
  EXPECT_EQ(Get(38), 600);
}

TEST_F(FieldSyncTest, PullWritesIdentificationForKinds134) {
  WCHAR text[40];
  for (int kind : {1, 2, 3, 4}) {
    // Seeded again for each kind, since the previous pass may have overwritten the text; only kind
    // 2 must leave it as it is.
    ItemSetString(&inst_, Item(10274), u"mine");
    Set(38, 300);
    Set(193, 0);
    DevmodePullItemsToPublic(buffer_.data(), &inst_, kind);
    ItemGetString(&inst_, Item(10274), text);
    if (kind == 2) EXPECT_EQ(std::u16string(text), u"mine");
    else EXPECT_NE(std::u16string(text), u"mine") << kind;
    EXPECT_EQ(Pub().dmPrintQuality, 300);
    EXPECT_EQ(Pub().dmYResolution, 300);
    EXPECT_EQ(Get(39), 300);
    EXPECT_EQ(Get(193), 1);
  }
}

TEST_F(FieldSyncTest, UnknownPaperLeavesGeometryAlone) {
  // Marker values: with no metrics for paper 9, the call must touch neither the items nor the
  // public fields, not even DM_PAPERSIZE.
  Set(40, 1111);
  Set(45, 22);
  Pub().dmPaperLength = 2970;
  Pub().dmPaperWidth = 2100;
  Pub().dmFields = 0;
  DevmodeSetPaperGeometry(9, Item::dmPaperSize, &inst_, buffer_.data());
  EXPECT_EQ(Get(40), 1111);
  EXPECT_EQ(Get(45), 22);
  EXPECT_EQ(Pub().dmPaperLength, 2970);
  EXPECT_EQ(Pub().dmFields, 0u);
}

TEST_F(FieldSyncTest, CustomGeometryFromPublicLengthAndWidth) {
  Pub().dmPrintQuality = 600;
  Pub().dmPaperLength = 2970;  // 0.1 mm
  Pub().dmPaperWidth = 2100;
  DevmodeSetCustomPaperGeometry(buffer_.data(), &inst_);
  // 297 mm at 600 dpi is about 7016 dots and 210 mm about 4961; the exact rounding is taken from
  // UnitToDots rather than fixed here.
  const int32_t L = static_cast<int32_t>(UnitToDots(kUnitMetric, 2970, 600));
  const int32_t W = static_cast<int32_t>(UnitToDots(kUnitMetric, 2100, 600));
  EXPECT_GT(L, 0);
  EXPECT_EQ(Get(40), L);
  EXPECT_EQ(Get(41), W);
  EXPECT_EQ(Get(42), L);  // no metrics: offsets 0
  EXPECT_EQ(Get(43), W);
  EXPECT_EQ(Get(44), 0);
  EXPECT_EQ(Get(45), 0);
}

TEST_F(FieldSyncTest, OutputFollowsInputPaperByFlavour) {
  for (SettingsFlavour f : {SettingsFlavour::Interface, SettingsFlavour::Graphics, SettingsFlavour::Api}) {
    SettingsSetFlavour(f);
    for (int k = 0; k < 6; ++k) {
      // Six different values, 100 to 105, so a copy that mixed up two items would show.
      Set(40 + k, 100 + k);
      Set(47 + k, 0);
    }
    // A source paper with a custom-size slot: every DLL copies.
    Pub().dmPaperSize = 256;
    DevmodeSetOutputPaperGeometry(1024, Item::zdmOutPaperSize, &inst_, buffer_.data());
    for (int k = 0; k < 6; ++k) EXPECT_EQ(Get(47 + k), 100 + k);
    // A standard source paper: only the graphics DLL copies.
    for (int k = 0; k < 6; ++k) Set(47 + k, 0);
    Pub().dmPaperSize = 9;
    DevmodeSetOutputPaperGeometry(1024, Item::zdmOutPaperSize, &inst_, buffer_.data());
    EXPECT_EQ(Get(47), f == SettingsFlavour::Graphics ? 100 : 0) << static_cast<int>(f);
  }
}

TEST_F(FieldSyncTest, Accessors) {
  Set(60, 0);
  Set(118, 4);
  // With item 60 off the answer is -1 rather than 0, whatever id item 118 holds.
  EXPECT_EQ(DevmodeWatermarkIdOrNone(&inst_), -1);
  Set(60, 1);
  EXPECT_EQ(DevmodeWatermarkIdOrNone(&inst_), 4);
  Set(176, 0);
  EXPECT_EQ(DevmodeUserMacroIndex(&inst_), -1);
  EXPECT_EQ(DevmodeFixedResolutionLimit(&inst_), 0);
  DevmodeSetResolutionX(&inst_, 1200);
  DevmodeSetResolutionY(&inst_, 600);
  EXPECT_EQ(DevmodeGetResolutionX(&inst_), 1200);
  EXPECT_EQ(DevmodeGetResolutionY(&inst_), 600);
  DevmodeSetPrintQuality(&inst_, 300);
  EXPECT_EQ(DevmodeGetPrintQuality(&inst_), 300);
}

// Source paper geometry from the metrics of a model description.
class ModelGeometryTest : public ImageInstanceTest {
 protected:
  void SetUp() override {
    // The base sets up first, because LoadModel works on the instance it prepares.
    ImageInstanceTest::SetUp();
    ASSERT_TRUE(LoadModel("paper_metrics.zmd"));
  }
  void TearDown() override {
    SettingsSetFlavour(SettingsFlavour::Api);
    ImageInstanceTest::TearDown();
  }
  DEVMODEW& Pub() { return *reinterpret_cast<DEVMODEW*>(buffer_.data()); }
  int32_t Get(uint32_t id) { return static_cast<int32_t>(ItemGetValue(&inst_, id)); }
  // Turns a constant's name into the value the item stores for it: name to code, then code through
  // the item's own mapping. The name must exist, as the lookup result is used directly.
  int32_t Raw(uint16_t id, const char* code) {
    return static_cast<int32_t>(ItemMapFromCode(&inst_, ItemFind(&inst_, id), ConstantFindByName(code)->code));
  }
};

TEST_F(ModelGeometryTest, OfferedPaperTakesTheModelsMetrics) {
  // Orientation, resolution and paper go into the items before the metrics are asked for, since
  // ModelPaperMetrics receives only the instance and the paper code.
  ItemSetValue(&inst_, Item::dmOrientation, 1);  // portrait
  ItemSetValue(&inst_, Item::zdmDstResolutionW, static_cast<uint32_t>(Raw(38, "IDS_RESOLUTION_600")));
  const int32_t a4 = Raw(8, "IDS_PAPERSIZE_A4");
  ItemSetValue(&inst_, Item::dmPaperSize, static_cast<uint32_t>(a4));
  ModelRect rect{};
  int32_t size[2] = {};
  ASSERT_EQ(ModelPaperMetrics(&inst_, &rect, size, ConstantFindByName("IDS_PAPERSIZE_A4")->code), 1);
  Pub().dmFields = 0;
  DevmodeSetPaperGeometry(a4, Item::dmPaperSize, &inst_, buffer_.data());
  EXPECT_EQ(Get(40), size[1]);
  EXPECT_EQ(Get(41), size[0]);
  EXPECT_EQ(Get(42), rect.bottom - rect.top);
  EXPECT_EQ(Get(43), rect.right - rect.left);
  EXPECT_EQ(Get(44), rect.left);
  EXPECT_EQ(Get(45), rect.top);
  // Fixed numbers besides the derived ones, so an error shared by both calls still shows. The
  // printable sides are the sheet less both margins: 7014 - 2 x 120 = 6774 and 4960 - 2 x 118 =
  // 4724.
  EXPECT_EQ(Get(40), 7014);
  EXPECT_EQ(Get(41), 4960);
  EXPECT_EQ(Get(42), 6774);
  EXPECT_EQ(Get(43), 4724);
  EXPECT_EQ(Get(44), 118);
  EXPECT_EQ(Get(45), 120);
  // A standard paper is named by its code alone, so the length and width bits stay clear.
  EXPECT_NE(Pub().dmFields & DM_PAPERSIZE, 0u);
  EXPECT_EQ(Pub().dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);

  // A paper the model does not offer leaves the geometry alone.
  ItemSetValue(&inst_, Item::zdmSrcPaperLengthDot, 1111);
  Pub().dmFields = 0;
  DevmodeSetPaperGeometry(Raw(8, "IDS_PAPERSIZE_LETTER"), Item::dmPaperSize, &inst_, buffer_.data());
  EXPECT_EQ(Get(40), 1111);
  EXPECT_EQ(Pub().dmFields, 0u);
}

// The public length and width are 16-bit tenths of a millimetre: a paper
// longer than 3276.7 mm is held at the largest value.
TEST_F(ModelGeometryTest, PublicExtentIsHeldTo16Bits) {
  // The page is 3000 by 4000 mm, that is 30000 and 40000 tenths: the width fits 16 bits and the
  // length is cut to 32767.
  FixedImage large(StoredImage(
      "*OpenUI *KVD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
      "*KVD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
      "*PageMMValue x IDS_PAPERSIZE_A4: \"3000 4000\"\n"
      "*PageValue x IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT \"1 2 3 4 5 6\"\n"
      "*CloseUI: *KVD_IDC_PRESET_CHOICE_PAPERSIZE\n"));
  ASSERT_TRUE(large.ok);
  inst_.image = large.image();
  ItemSetValue(&inst_, Item::dmOrientation, 1);
  ItemSetValue(&inst_, Item::zdmDstResolutionW, static_cast<uint32_t>(Raw(38, "IDS_RESOLUTION_600")));
  const int32_t a4 = Raw(8, "IDS_PAPERSIZE_A4");
  ItemSetValue(&inst_, Item::dmPaperSize, static_cast<uint32_t>(a4));
  DevmodeSetPaperGeometry(a4, Item::dmPaperSize, &inst_, buffer_.data());
  EXPECT_EQ(Get(40), 6);
  EXPECT_EQ(Pub().dmPaperLength, 32767);
  EXPECT_EQ(Pub().dmPaperWidth, 30000);
  // The instance only borrows the image that the local object holds, so the pointer is dropped
  // before that object goes away.
  inst_.image = nullptr;
}

}  // namespace
