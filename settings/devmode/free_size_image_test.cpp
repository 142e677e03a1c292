// The custom-size range of a control whose Numeric feature lies where a
// tray's odd paper list leaves it: at an offset that is not a multiple of 8
// in the compiled image. Every read goes through the byte accessors, so the
// sanitizer build stays quiet.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "settings/settings_flavour.h"
#include "settings/devmode/free_size_module.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/instance/instance_create.h"
#include "settings/model/dialog_table.h"
#include "settings/instance/instance_cache.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_query.h"
#include "settings/model/module_codes.h"

namespace {

constexpr uint16_t kKeywordFreeLength = 1088;  // KVD_IDC_FREE_EDIT_LENGTH1
constexpr uint16_t kDialogFreeSizeInput = 1041;
constexpr uint16_t kControlFreeLength = 2682;

class FreeSizeImageTest : public SampleInstanceTest {
 protected:
  void WriteModel(int papers) {
    static const char* kPapers[] = {"IDS_PAPERSIZE_A4", "IDS_PAPERSIZE_A3", "IDS_PAPERSIZE_LETTER"};
    std::string list;
    for (int i = 0; i < papers; ++i) list += std::string(" ") + kPapers[i];
    std::ofstream out(DataFile(), std::ios::binary | std::ios::trunc);
    out << "*FileVersion: 7.70\r\n"
           "*UIResDLLName: \"ZELTRSEN.DLL\"\r\n"
           "*OpenUI *KVD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\r\n"
           "*KVD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\r\n"
           "*KVD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A3: \"A3\"\r\n"
           "*KVD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_LETTER: \"LETTER\"\r\n"
           "*DefaultKVD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A4\r\n"
           "*CloseUI: *KVD_IDC_PRESET_CHOICE_PAPERSIZE\r\n"
           // The image lays features out from the last one back, so this
           // one follows the tray's paper list there.
           "*OpenUI *KVD_IDC_FREE_EDIT_LENGTH1: Numeric\r\n"
           "*NumericValue: 153 \"0 4960 3306 14030 0 0 1 1\"\r\n"
           "*CloseUI: *KVD_IDC_FREE_EDIT_LENGTH1\r\n"
           "*OpenUI *KVD_IDC_PRESET_CHOICE_SOURCETRAY: PickSlot\r\n"
           "*KVD_IDC_PRESET_CHOICE_SOURCETRAY: IDList {\r\n"
           "   { IDS_SOURCE_TRAY1 \"TRAY1\" }\r\n"
           "}\r\n"
           "*DefaultKVD_IDC_PRESET_CHOICE_SOURCETRAY: IDS_SOURCE_TRAY1\r\n"
        << "*SlotPaper x IDS_SOURCE_TRAY1: {" << list << " }\r\n"
        << "*CloseUI: *KVD_IDC_PRESET_CHOICE_SOURCETRAY\r\n";
  }
};

TEST_F(FreeSizeImageTest, NumericFeatureAfterAnOddPaperListIsReadByBytes) {
  for (int papers : {1, 3}) {
    SCOPED_TRACE(papers);
    ModelCacheFreeAll();
    InstCachePurge(1);
    WriteModel(papers);
    SettingsInstance* inst = Create(0);
    ASSERT_NE(inst, nullptr);
    const uint8_t* feature = ModelFindFeatureByKeyword(kKeywordFreeLength, inst);
    ASSERT_NE(feature, nullptr);
    const uint8_t* record = ModelNumericRecord(feature);
    ASSERT_NE(record, nullptr);
    // The case this test is for: a record off the 8-byte grid.
    EXPECT_TRUE(reinterpret_cast<uintptr_t>(feature) % 8 != 0 || reinterpret_cast<uintptr_t>(record) % 8 != 0);

    // The control of the input dialog bound to the feature; a dialog the
    // module has no range for, so the numeric record gives the limits.
    ControlDescriptor* edit = DialogFindControlById(inst, DialogFindById(inst, kDialogFreeSizeInput), kControlFreeLength);
    ASSERT_NE(edit, nullptr);
    edit->node = feature;
    ItemSetValue(inst, Item::zdmDspUnit, 0);
    inst->currentDialogId = 0;
    int32_t low = 0, high = 0;
    ASSERT_EQ(ItemControlRangeLimits(inst, edit, &low, &high), 1);
    EXPECT_EQ(low, 700);
    EXPECT_EQ(high, 2970);

    // The inch clamp reads the same record through event 42.
    ItemSetValue(inst, Item::zdmDspUnit, 1);
    ItemSetValue(inst, Item::dmPaperSize, 256);
    ItemSetValue(inst, Item::wdmInputFreeSizeType, 1);
    ItemSetValue(inst, Item::zdmPaperFreeSizeLength, 20000);
    inst->currentDialogId = kDialogFreeSizeInput;
    for (uint16_t id : {2683, 2684, 2689, 2690, 2691}) {
      if (ControlDescriptor* other = DialogFindControlById(inst, nullptr, id)) other->node = feature;
    }
    EXPECT_EQ(UcfFreeSizeEvent(inst, kUcfEventConflictRefused, nullptr, nullptr), 1);
    EXPECT_NE(ItemGetValue(inst, Item::zdmPaperINCHLength), 0u);

    // Event 47 finds the control of the feature's keyword.
    UcfFreeSizeRuleData rule{0, reinterpret_cast<uintptr_t>(feature)};
    EXPECT_EQ(UcfFreeSizeEvent(inst, kUcfEventRuleFollowUp, &rule, nullptr), 1);
    // The graphics DLL has no pages: the event is not handled there.
    const SettingsFlavour flavour = SettingsGetFlavour();
    SettingsSetFlavour(SettingsFlavour::Graphics);
    EXPECT_EQ(UcfFreeSizeEvent(inst, kUcfEventRuleFollowUp, &rule, nullptr), 0);
    SettingsSetFlavour(flavour);
    InstDestroy(inst, kInstReleaseDestroy);
  }
}

// The inch clamp after a refused change brings each custom length into the
// edit's limits, also a length beyond the feature's own range in dots.
TEST_F(FreeSizeImageTest, TheInchClampBringsEveryLengthIntoTheEditsLimits) {
  WriteModel(1);
  SettingsInstance* inst = Create(0);
  ASSERT_NE(inst, nullptr);
  const uint8_t* feature = ModelFindFeatureByKeyword(kKeywordFreeLength, inst);
  ASSERT_NE(feature, nullptr);
  for (uint16_t id : {2682, 2683, 2684, 2689, 2690, 2691}) {
    if (ControlDescriptor* edit = DialogFindControlById(inst, nullptr, id)) edit->node = feature;
  }
  ControlDescriptor* edit = DialogFindControlById(inst, DialogFindById(inst, kDialogFreeSizeInput), kControlFreeLength);
  ASSERT_NE(edit, nullptr);
  ItemSetValue(inst, Item::zdmDspUnit, 1);
  ItemSetValue(inst, Item::dmPaperSize, 256);
  ItemSetValue(inst, Item::wdmInputFreeSizeType, 1);
  inst->currentDialogId = kDialogFreeSizeInput;
  int32_t low = 0, high = 0;
  ASSERT_EQ(ItemControlRangeLimits(inst, edit, &low, &high), 1);
  ASSERT_LT(low, high);
  ControlDescriptor* widthEdit = DialogFindControlById(inst, DialogFindById(inst, kDialogFreeSizeInput), 2689);
  ASSERT_NE(widthEdit, nullptr);
  int32_t lowW = 0, highW = 0;
  ASSERT_EQ(ItemControlRangeLimits(inst, widthEdit, &lowW, &highW), 1);

  // The feature's range is 3306 to 14030 dots.
  struct Case {
    const char* what;
    uint32_t dots;
    int32_t length, width;  // 0: the length's own units
  };
  const Case cases[] = {
      {"beyond the feature's maximum", 20000, high, highW},
      {"far beyond it", 2000000, high, highW},
      {"below the feature's minimum", 1000, low, lowW},
      {"inside the range", 8000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetValue(inst, Item::zdmPaperFreeSizeLength, c.dots);
    ItemSetValue(inst, Item::zdmPaperFreeSizeWidth, c.dots);
    EXPECT_EQ(UcfFreeSizeEvent(inst, kUcfEventConflictRefused, nullptr, nullptr), 1);
    const int32_t own = ItemDotsToUnits(inst, 0, static_cast<int32_t>(c.dots));
    EXPECT_EQ(static_cast<int32_t>(ItemGetValue(inst, Item::zdmPaperINCHLength)), c.length != 0 ? c.length : own);
    EXPECT_EQ(static_cast<int32_t>(ItemGetValue(inst, Item::zdmPaperINCHWidth)), c.width != 0 ? c.width : own);
  }
  InstDestroy(inst, kInstReleaseDestroy);
}

}  // namespace
