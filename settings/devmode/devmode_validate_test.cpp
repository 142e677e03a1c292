#include "settings/devmode/devmode_validate.h"

#include <gtest/gtest.h>

#include "settings/devmode/item_defaults.h"
#include "settings/model/constant_table.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_query.h"
#include "settings/model/store_fixture_test.h"
#include "settings/settings_flavour.h"

namespace {

class ValidateTest : public StoreTest {
 protected:
  void TearDown() override { SettingsSetFlavour(SettingsFlavour::Api); }
};

// Without a model every keyword item is "no feature" and every item without
// a keyword "no keyword"; the checks never refuse those.
TEST_F(ValidateTest, ItemsTheModelCannotDescribe) {
  EXPECT_EQ(DevmodeCheckItemValue(Item::zdmPaperFitType, 5, &inst_), kCheckNoKeyword);  // zdmPaperFitType: no keyword
  EXPECT_EQ(DevmodeCheckItemValue(1600, 5, &inst_), kCheckNoKeyword); // no such item
  EXPECT_EQ(DevmodeCheckItemValue(Item::dmPaperSize, 9, &inst_), kCheckNoFeature);    // dmPaperSize: no feature
  EXPECT_EQ(DevmodeCheckVisibleValue(Item::zdmPaperFitType, 5, &inst_), kCheckNoKeyword);
  EXPECT_EQ(DevmodeCheckVisibleValue(Item::dmPaperSize, 9, &inst_), kCheckNoFeature);
  EXPECT_EQ(DevmodeValidateVisibleOrDefault(Item::dmPaperSize, 9, &inst_), kCheckNoFeature);
}

TEST_F(ValidateTest, RuleCheckWithoutFeatureByTypeAndExceptions) {
  // No feature: any other type answers 1.
  EXPECT_EQ(DevmodeRuleCheckValue(Item(134), Item::zdmColorMode, 3, &inst_, nullptr), kCheckAllowed);
  for (SettingsFlavour f : {SettingsFlavour::Interface, SettingsFlavour::Graphics, SettingsFlavour::Api}) {
    SettingsSetFlavour(f);
    EXPECT_EQ(DevmodeRuleCheckValue(Item(179), Item::zdmUserPrintMacro, 160, &inst_, nullptr), kCheckAllowed);
    EXPECT_EQ(DevmodeRuleCheckValue(Item(134), Item::zdmColorMode, 255, &inst_, nullptr), kCheckAllowed);
  }
}

TEST_F(ValidateTest, PublicFieldFallbackRanges) {
  using Validator = int (*)(int64_t, SettingsInstance*);
  const struct { Validator fn; int64_t value; int ok; const char* what; } cases[] = {
      {DevmodeIsValidDefaultSource, 15, 1, "source 15"},   {DevmodeIsValidDefaultSource, 16, 0, "source 16"},
      {DevmodeIsValidDefaultSource, 7, 1, "source 7"},     {DevmodeIsValidOrientation, 2, 1, "orientation 2"},
      {DevmodeIsValidOrientation, 3, 0, "orientation 3"},  {DevmodeIsValidPaperSize, 9, 0, "paper"},
      {DevmodeIsValidFormName, 0, 1, "form"},              {DevmodeIsValidColor, 2, 1, "color 2"},
      {DevmodeIsValidColor, 0, 0, "color 0"},              {DevmodeIsValidDuplex, 3, 1, "duplex 3"},
      {DevmodeIsValidDuplex, 4, 0, "duplex 4"},            {DevmodeIsValidTTOption, 4, 1, "tt 4"},
      {DevmodeIsValidTTOption, 5, 0, "tt 5"},              {DevmodeIsValidICMMethod, 4, 1, "icm 4"},
      {DevmodeIsValidICMMethod, 0, 0, "icm 0"},            {DevmodeIsValidICMIntent, 2, 1, "intent 2"},
      {DevmodeIsValidICMIntent, 5, 0, "intent 5"},         {DevmodeIsValidMediaType, 3, 1, "media 3"},
      {DevmodeIsValidDitherType, 10, 1, "dither 10"},      {DevmodeIsValidDitherType, 5, 0, "dither 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.value, &inst_), c.ok) << c.what;
}

TEST_F(ValidateTest, Predicates) {
  for (int v = -5; v <= 0; ++v) EXPECT_EQ(DevmodeIsPrintQualityLevel(v), v >= -4 && v <= -1 ? 1 : 0) << v;
  EXPECT_EQ(DevmodeIsKnownPaperSize(118), 1);
  EXPECT_EQ(DevmodeIsKnownPaperSize(0), 0);
  const struct { int32_t paper; int custom; int slot; } papers[] = {
      {0, 0, 0}, {255, 0, 0}, {256, 1, 1}, {383, 0, 0}, {384, 1, 1}, {393, 1, 1}, {394, 0, 0}, {448, 1, 1},
      {1024, 0, 0}};
  for (const auto& p : papers) {
    EXPECT_EQ(DevmodeIsCustomPaperId(p.paper), p.custom) << p.paper;
    EXPECT_EQ(DevmodeHasCustomSlot(p.paper), p.slot) << p.paper;
  }
  EXPECT_EQ(DevmodeIsAutoPaper(1024), 1);
  EXPECT_EQ(DevmodeIsAutoPaper(1023), 0);
  ItemSetValue(&inst_, Item::dmPaperSize, 389);
  ItemSetValue(&inst_, Item::zdmOutPaperSize, 256);
  EXPECT_EQ(DevmodeCustomSlotOfPaper(&inst_), 5);
  EXPECT_EQ(DevmodeCustomSlotOfOutputPaper(&inst_), -1);
  ItemSetValue(&inst_, Item::zdmOutPaperSize, 384);
  EXPECT_EQ(DevmodeCustomSlotOfOutputPaper(&inst_), 0);
}

TEST_F(ValidateTest, PresetNumberRepair) {
  const struct { int64_t value; bool kept; } cases[] = {
      {0, true}, {127, true}, {0xFF, true}, {0xFFFFFFFF, true}, {118, true}, {119, true}, {134, true},
      {128, true}, {135, false}, {200, false}, {static_cast<uint32_t>(-56), false}};
  for (const auto& c : cases) {
    ItemSetValue(&inst_, Item::zdmPresetNo, 0x55);
    DevmodeRepairPresetNo(&inst_, Item(37), c.value);
    if (c.kept) {
      EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPresetNo), 0x55u) << c.value;
    } else {
      EXPECT_EQ(ItemGetValue(&inst_, Item::zdmPresetNo), 0u) << c.value;  // the value of option code 0
    }
  }
}

// The checks against the sample model: its tray rule hides tray 1 for A3,
// and transparencies are disabled outside the bypass tray.
// A compiled model on the sample printer, with option codes by name.
class ModelCheckTest : public ImageInstanceTest {
 protected:
  void TearDown() override {
    SettingsSetFlavour(SettingsFlavour::Api);
    ImageInstanceTest::TearDown();
  }
  static uint16_t Code(const char* name) { return ConstantFindByName(name)->code; }
  // The stored value of an option code of the item.
  int64_t Raw(uint16_t id, const char* code) {
    return static_cast<int64_t>(ItemMapFromCode(&inst_, ItemFind(&inst_, id), Code(code)));
  }
  void Choose(uint16_t id, const char* code) { ItemSetCodeById(&inst_, id, Code(code)); }
};

class ModelValidateTest : public ModelCheckTest {
 protected:
  void SetUp() override {
    ModelCheckTest::SetUp();
    ASSERT_TRUE(LoadSample());
  }
};

constexpr uint16_t kPaper = 8, kTray = 13, kColor = 15, kMedia = 54, kDuplexSwitch = 58, kZoom = 89;

TEST_F(ModelValidateTest, NoKeywordAndNoFeatureWithAModel) {
  EXPECT_EQ(DevmodeCheckItemValue(Item::zdmPaperFitType, 5, &inst_), kCheckNoKeyword);   // zdmPaperFitType has no keyword
  EXPECT_EQ(DevmodeCheckItemValue(1600, 5, &inst_), kCheckNoKeyword);  // no such item
  EXPECT_EQ(DevmodeCheckItemValue(kZoom, 100, &inst_), kCheckNoFeature);  // the sample has no zoom
  EXPECT_EQ(DevmodeValidateItemValue(nullptr, kZoom, 100, &inst_), kCheckNoFeature);
  EXPECT_EQ(DevmodeCheckVisibleValue(kZoom, 100, &inst_), kCheckNoFeature);
  // A described item is checked against its options.
  EXPECT_EQ(DevmodeCheckItemValue(kColor, Raw(kColor, "IDS_MONO"), &inst_), kCheckAllowed);
  EXPECT_EQ(DevmodeCheckItemValue(kPaper, Raw(kPaper, "IDS_PAPERSIZE_A3"), &inst_), kCheckAllowed);
  EXPECT_EQ(DevmodeCheckItemValue(kPaper, Raw(kPaper, "IDS_PAPERSIZE_B5"), &inst_), kCheckRefused);
  EXPECT_EQ(DevmodeCheckItemValue(kDuplexSwitch, 1, &inst_), kCheckAllowed);
  EXPECT_EQ(DevmodeCheckItemValue(kDuplexSwitch, 2, &inst_), kCheckRefused);
}

TEST_F(ModelValidateTest, HiddenAndDisabledAnswers) {
  struct Case {
    const char* what;
    uint16_t setItem;
    const char* setCode;
    uint16_t id;
    const char* code;
    int validate, check, visible;
  };
  const Case cases[] = {
      {"tray 1 for A4", kPaper, "IDS_PAPERSIZE_A4", kTray, "IDS_SOURCE_TRAY1", kCheckAllowed, 1, 1},
      {"tray 1 for A3", kPaper, "IDS_PAPERSIZE_A3", kTray, "IDS_SOURCE_TRAY1", kCheckHidden, 0, 0},
      {"tray 2 for A3", kPaper, "IDS_PAPERSIZE_A3", kTray, "IDS_SOURCE_TRAY2", kCheckAllowed, 1, 1},
      {"transparency from tray 1", kTray, "IDS_SOURCE_TRAY1", kMedia, "IDS_MEDIATYPE_TRANSPARENCY", kCheckDisabled,
       1, 1},
      {"transparency from the bypass", kTray, "IDS_SOURCE_MULTI", kMedia, "IDS_MEDIATYPE_TRANSPARENCY",
       kCheckAllowed, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Choose(c.setItem, c.setCode);
    const int64_t value = Raw(c.id, c.code);
    EXPECT_EQ(DevmodeValidateItemValue(nullptr, c.id, value, &inst_), c.validate);
    EXPECT_EQ(DevmodeRuleCheckValue(ItemFind(&inst_, c.id), c.id, value, &inst_,
                                    ModelFindFeature(c.id, &inst_)),
              c.validate);
    EXPECT_EQ(DevmodeCheckItemValue(c.id, value, &inst_), c.check);
    EXPECT_EQ(DevmodeCheckVisibleValue(c.id, value, &inst_), c.visible);
  }
}

TEST_F(ModelValidateTest, PublicValidatorsRefuseHiddenOptions) {
  Choose(kPaper, "IDS_PAPERSIZE_A3");
  EXPECT_EQ(DevmodeIsValidDefaultSource(Raw(kTray, "IDS_SOURCE_TRAY1"), &inst_), 0);
  EXPECT_EQ(DevmodeIsValidDefaultSource(Raw(kTray, "IDS_SOURCE_TRAY2"), &inst_), 1);
  Choose(kPaper, "IDS_PAPERSIZE_A4");
  EXPECT_EQ(DevmodeIsValidDefaultSource(Raw(kTray, "IDS_SOURCE_TRAY1"), &inst_), 1);
  EXPECT_EQ(DevmodeIsValidColor(Raw(kColor, "IDS_COLOR"), &inst_), 1);
}

TEST_F(ModelValidateTest, HiddenValueFallsBackToTheModelDefaultUnlessKept) {
  Choose(kPaper, "IDS_PAPERSIZE_A3");
  const int64_t tray1 = Raw(kTray, "IDS_SOURCE_TRAY1");
  ItemSetValue(&inst_, kTray, static_cast<uint64_t>(tray1));
  state_->mergeFlags = kMergeKeepRuleHidden;
  EXPECT_EQ(DevmodeValidateOrDefault(kTray, tray1, &inst_), 1);
  EXPECT_EQ(static_cast<int64_t>(ItemGetValue(&inst_, kTray)), tray1);
  state_->mergeFlags = 0;
  EXPECT_EQ(DevmodeValidateOrDefault(kTray, tray1, &inst_), 1);
  EXPECT_EQ(static_cast<int64_t>(ItemGetValue(&inst_, kTray)), Raw(kTray, "IDS_SOURCE_AUTO"));
  // A disabled value is accepted as it is.
  Choose(kTray, "IDS_SOURCE_TRAY1");
  const int64_t transparency = Raw(kMedia, "IDS_MEDIATYPE_TRANSPARENCY");
  ItemSetValue(&inst_, kMedia, static_cast<uint64_t>(transparency));
  EXPECT_EQ(DevmodeValidateOrDefault(kMedia, transparency, &inst_), 1);
  EXPECT_EQ(static_cast<int64_t>(ItemGetValue(&inst_, kMedia)), transparency);
}

TEST_F(ModelValidateTest, VisibleOrDefaultRepairsOnlyWhereTheItemAllows) {
  // A hidden tray that the item's map holds answers 1 and stays; a value
  // outside the map answers 0; nothing is written either way.
  Choose(kPaper, "IDS_PAPERSIZE_A3");
  Choose(kTray, "IDS_SOURCE_TRAY2");
  const uint64_t before = ItemGetValue(&inst_, kTray);
  EXPECT_EQ(DevmodeValidateVisibleOrDefault(kTray, Raw(kTray, "IDS_SOURCE_TRAY1"), &inst_), 1);
  EXPECT_EQ(DevmodeValidateVisibleOrDefault(kTray, 0x7FFF, &inst_), 0);
  EXPECT_EQ(ItemGetValue(&inst_, kTray), before);
  // The public paper validator has no fallback: the model decides.
  EXPECT_EQ(DevmodeIsValidPaperSize(Raw(kPaper, "IDS_PAPERSIZE_A4"), &inst_), 1);
  EXPECT_EQ(DevmodeIsValidPaperSize(Raw(kPaper, "IDS_PAPERSIZE_B5"), &inst_), 0);
}

// Numeric features of their own model: range checks, and the default for a
// value that is not in range.
class NumericValidateTest : public ImageInstanceTest {
 protected:
  void SetUp() override {
    ImageInstanceTest::SetUp();
    ASSERT_TRUE(LoadModel("numeric_features.zmd"));
  }
};

TEST_F(NumericValidateTest, RangesOfNumericFeatures) {
  const struct { uint16_t id; int64_t value; int check; } cases[] = {
      {38, 300, 1}, {38, 1200, 1}, {38, 150, 0}, {38, 2400, 0},
      {89, 25, 1},  {89, 400, 1},  {89, 24, 0},  {89, 401, 0}, {89, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " = " + std::to_string(c.value));
    EXPECT_EQ(DevmodeCheckItemValue(c.id, c.value, &inst_), c.check);
    EXPECT_EQ(DevmodeCheckVisibleValue(c.id, c.value, &inst_), c.check);
  }
  ItemSetValue(&inst_, Item::zdmScaleH, 500);
  EXPECT_EQ(DevmodeValidateVisibleOrDefault(Item::zdmScaleH, 500, &inst_), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmScaleH), 100u);
  EXPECT_EQ(DevmodeCheckItemValue(kTray, 7, &inst_), kCheckNoFeature);
}

// The answer to quality set 160 and colour mode 255 by flavour: the
// printer-interface DLL's check has no exception for them.
constexpr struct {
  SettingsFlavour flavour;
  int answer;
} kExceptionByFlavour[] = {
    {SettingsFlavour::Interface, kCheckRefused},
    {SettingsFlavour::Graphics, kCheckAllowed},
    {SettingsFlavour::Api, kCheckAllowed},
};

// Quality set 160 is accepted against the model's quality-set choice,
// except in the printer-interface DLL.
TEST_F(NumericValidateTest, QualitySet160ByFlavour) {
  for (const auto& c : kExceptionByFlavour) {
    SCOPED_TRACE(static_cast<int>(c.flavour));
    SettingsSetFlavour(c.flavour);
    EXPECT_EQ(DevmodeValidateItemValue(nullptr, Item::zdmUserPrintMacro, 160, &inst_), c.answer);
    EXPECT_EQ(DevmodeCheckItemValue(Item::zdmUserPrintMacro, 33, &inst_), kCheckAllowed);  // IDS_QUALITY_KEY2
    EXPECT_EQ(DevmodeCheckItemValue(Item::zdmUserPrintMacro, 38, &inst_), kCheckRefused);  // not offered
  }
  SettingsSetFlavour(SettingsFlavour::Api);
}

// Finishing types with a switch item, and the N-up kind that follows an
// accepted layout, against a model whose rules hide the booklet binding and
// layout 2B on thick media and disable the duplex switch for transparencies.
class SwitchRulesTest : public ModelCheckTest {
 protected:
  void SetUp() override {
    ModelCheckTest::SetUp();
    ASSERT_TRUE(LoadModel("switch_rules.zmd"));
  }
  void Media(const char* code) { Choose(54, code); }
  int Check(uint16_t id, int64_t value) {
    return DevmodeRuleCheckValue(ItemFind(&inst_, id), id, value, &inst_, ModelFindFeature(id, &inst_));
  }
  int32_t Get(uint32_t id) { return static_cast<int32_t>(ItemGetValue(&inst_, id)); }
};

TEST_F(SwitchRulesTest, HiddenBindingCountsOnlyWhileDuplexIsOnAndUsable) {
  struct Case {
    const char* media;
    int duplex;
    const char* binding;
    int rule, check;
  };
  const Case cases[] = {
      {"IDS_MEDIATYPE_NORMAL", 1, "IDB_E_BOO_BR_P", kCheckAllowed, 1},
      {"IDS_MEDIATYPE_THICK", 1, "IDB_E_BOO_BR_P", kCheckHidden, 0},
      {"IDS_MEDIATYPE_THICK", 0, "IDB_E_BOO_BR_P", kCheckAllowed, 1},         // duplex off
      {"IDS_MEDIATYPE_TRANSPARENCY", 1, "IDB_E_BOO_BR_P", kCheckAllowed, 1},  // switch disabled
      {"IDS_MEDIATYPE_THICK", 1, "IDB_E_DUP_L_P", kCheckAllowed, 1},
      {"IDS_MEDIATYPE_THICK", 1, "IDB_E_BOO_AL_P", kCheckRefused, 0},         // not offered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.media) + " duplex " + std::to_string(c.duplex) + " " + c.binding);
    Media(c.media);
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, static_cast<uint64_t>(c.duplex));
    const int64_t value = Raw(94, c.binding);
    EXPECT_EQ(Check(94, value), c.rule);
    EXPECT_EQ(DevmodeCheckItemValue(Item::zdmDuplexType, value, &inst_), c.check);
  }
  // The same hidden layout on an item without a switch is hidden whatever
  // the switches say.
  Media("IDS_MEDIATYPE_THICK");
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
  EXPECT_EQ(DevmodeCheckVisibleValue(Item::zdmDuplexType, Raw(94, "IDB_E_BOO_BR_P"), &inst_), 0);
}

TEST_F(SwitchRulesTest, HiddenBindingIsKeptOnlyUnderMergeFlag80000) {
  Media("IDS_MEDIATYPE_THICK");
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
  const int64_t booklet = Raw(94, "IDB_E_BOO_BR_P");
  for (uint32_t flags : {kMergeKeepRuleHidden, 0u}) {
    SCOPED_TRACE(flags);
    state_->mergeFlags = flags;
    ItemSetValue(&inst_, Item::zdmDuplexType, static_cast<uint64_t>(booklet));
    DevmodeApplyDefaultTable(nullptr, &inst_, kDefaultModeKeep);
    EXPECT_EQ(Get(94), flags != 0 ? booklet : Raw(94, "IDB_E_DUP_L_P"));
  }
}

// An accepted N-up layout brings the N-up kind (item 91) along; a plain
// layout that a rule hides is replaced by the plain one of the orientation.
TEST_F(SwitchRulesTest, NupKindFollowsTheLayout) {
  const char* const kPlain = "IDS_MEDIATYPE_NORMAL";
  const char* const kThick = "IDS_MEDIATYPE_THICK";
  struct Case {
    const char* what;
    int nup;
    short orientation;
    const char* media;
    const char* kind;    // item 91 before
    const char* layout;  // the value checked
    const char* kindAfter;
    int64_t typeAfter;   // item 92 after (-1: as before)
  };
  const Case cases[] = {
      {"2-up to 4-up layout", 1, 1, kPlain, "IDS_NUP_2IN1", "IDB_E_LAY_4A_P", "IDS_NUP_4IN1", -1},
      {"4-up to 2-up layout, portrait", 1, 1, kPlain, "IDS_NUP_4IN1", "IDB_E_LAY_2B_P", "IDS_NUP_2IN1", 1},
      {"4-up to 2-up layout, landscape", 1, 2, kPlain, "IDS_NUP_4IN1", "IDB_E_LAY_2B_P", "IDS_NUP_2IN1", 3},
      {"hidden 2-up layout, portrait", 1, 1, kThick, "IDS_NUP_2IN1", "IDB_E_LAY_2B_P", "IDS_NUP_2IN1", 1},
      {"hidden 2-up layout, landscape", 1, 2, kThick, "IDS_NUP_2IN1", "IDB_E_LAY_2B_P", "IDS_NUP_2IN1", 3},
      {"offered 2-up layout", 1, 1, kPlain, "IDS_NUP_2IN1", "IDB_E_LAY_2B_P", "IDS_NUP_2IN1", -1},
      {"N-up off", 0, 1, kThick, "IDS_NUP_4IN1", "IDB_E_LAY_2B_P", "IDS_NUP_4IN1", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetValue(&inst_, Item::zdmFuncSelectNup, static_cast<uint64_t>(c.nup));
    ItemSetValue(&inst_, Item::dmOrientation, static_cast<uint64_t>(c.orientation));
    Media(c.media);
    Choose(91, c.kind);
    const int64_t before = 0x55;
    ItemSetValue(&inst_, Item::zdmNUPType, before);
    EXPECT_EQ(Check(92, Raw(92, c.layout)), kCheckAllowed);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmNUPPOSTKind), Code(c.kindAfter));
    EXPECT_EQ(Get(92), c.typeAfter < 0 ? before : c.typeAfter);
  }
  // A layout the model does not offer is refused and changes nothing.
  ItemSetValue(&inst_, Item::zdmFuncSelectNup, 1);
  Choose(91, "IDS_NUP_2IN1");
  EXPECT_EQ(Check(92, Raw(92, "IDB_E_LAY_9A_P")), kCheckRefused);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmNUPPOSTKind), Code("IDS_NUP_2IN1"));
}

// The automatic colour mode (255) of item 134 is accepted against any list
// feature, except by the printer-interface DLL's check.
TEST_F(SwitchRulesTest, ColourMode255ByFlavour) {
  const uint8_t* media = ModelFindFeature(Item::zdmMediaType, &inst_);
  ASSERT_NE(media, nullptr);
  for (const auto& c : kExceptionByFlavour) {
    SCOPED_TRACE(static_cast<int>(c.flavour));
    SettingsSetFlavour(c.flavour);
    EXPECT_EQ(DevmodeRuleCheckValue(ItemFind(&inst_, Item::zdmColorMode), Item::zdmColorMode, 255, &inst_, media), c.answer);
    EXPECT_EQ(DevmodeRuleCheckValue(ItemFind(&inst_, Item::zdmColorMode), Item::zdmColorMode, 254, &inst_, media), kCheckRefused);
  }
}

}  // namespace
