#include "settings/model/dialog_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"

namespace {

constexpr uint16_t kPreviewKeyword = 431;       // KVD_IDC_BASIC_STATIC_PREVIEW
constexpr uint16_t kSourceTray2Keyword = 469;   // KVD_IDC_PRESET_CHOICE_SOURCETRAY2
constexpr uint16_t kPrintModeRadioKeyword = 627;  // KVD_RADIOLIST_3

TEST(DialogTableTest, RowAndControlCounts) {
  const DialogDescriptor* dialogs = DialogTemplate();
  ASSERT_EQ(DialogTemplateCount(), 79);
  int controls = 0;
  std::map<int, int> byKind;
  std::set<uint16_t> keywords;
  for (int d = 0; d < DialogTemplateCount(); ++d) {
    ASSERT_GT(dialogs[d].controlCount, 0);
    if (d > 0) {
      EXPECT_EQ(dialogs[d].controls, dialogs[d - 1].controls + dialogs[d - 1].controlCount);
    }
    for (int i = 0; i < dialogs[d].controlCount; ++i) {
      const ControlDescriptor& c = dialogs[d].controls[i];
      byKind[c.kind]++;
      EXPECT_NE(c.keywordId, 0);
      keywords.insert(c.keywordId);
      ++controls;
    }
  }
  EXPECT_EQ(controls, 1397);
  EXPECT_EQ(keywords.size(), 1259u);
  const std::map<int, int> expected = {{1, 361}, {2, 125}, {4, 39},  {21, 308}, {22, 141}, {23, 23}, {41, 94},
                                       {42, 6},  {43, 6},  {47, 27}, {48, 101}, {49, 1},   {50, 2},  {61, 92},
                                       {63, 48}, {81, 3},  {82, 5},  {84, 13},  {105, 2}};
  EXPECT_EQ(byKind, expected);
}

TEST(DialogTableTest, DialogRows) {
  const DialogDescriptor* dialogs = DialogTemplate();
  EXPECT_EQ(dialogs[0].dialogId, 1001);
  EXPECT_EQ(std::string(dialogs[0].name), "KVD_IDD_PRESET");
  EXPECT_EQ(dialogs[0].keywordId, 308);
  EXPECT_EQ(dialogs[0].helpId, 20101u);
  EXPECT_EQ(dialogs[0].controlCount, 42);
  EXPECT_EQ(dialogs[78].dialogId, 4017);
  EXPECT_EQ(dialogs[78].keywordId, 386);
  EXPECT_EQ(dialogs[78].controlCount, 45);
  // Keyword ids of the dialog rows run 308 to 386 in table order.
  for (int d = 0; d < 79; ++d) {
    EXPECT_EQ(dialogs[d].keywordId, 308 + d);
    EXPECT_EQ(dialogs[d].hwnd, nullptr);
    EXPECT_EQ(dialogs[d].modal, 0u);
  }
  struct Case {
    uint16_t id;
    uint16_t flags;
    uint32_t help;
  };
  const Case cases[] = {{1002, 0x11, 22001}, {1011, 0x6, 21001}, {4019, 0xA, 26101}, {4015, 0x8000, 0},
                        {4009, 0x2000, 0},   {1021, 0x20, 21601}, {1010, 0x5, 20301}, {4018, 0x4, 20302}};
  for (const Case& c : cases) {
    const DialogDescriptor* row = DialogFindById(nullptr, c.id);
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(row->kindFlags, c.flags) << c.id;
    EXPECT_EQ(row->helpId, c.help) << c.id;
  }
}

TEST(DialogTableTest, ControlIdsAreUniqueWithinEachDialog) {
  const DialogDescriptor* dialogs = DialogTemplate();
  for (int d = 0; d < DialogTemplateCount(); ++d) {
    std::set<uint16_t> ids;
    for (int i = 0; i < dialogs[d].controlCount; ++i) {
      EXPECT_NE(dialogs[d].controls[i].controlId, 0);
      EXPECT_TRUE(ids.insert(dialogs[d].controls[i].controlId).second)
          << "dialog " << dialogs[d].dialogId << " control " << dialogs[d].controls[i].controlId;
    }
  }
}

// Ids that no template fixes follow one rule, so that they stay the same
// from build to build: 20000 + 2000 * (occurrence - 1) + keyword id.
TEST(DialogTableTest, AssignedControlIdsFollowTheirRule) {
  const DialogDescriptor* dialogs = DialogTemplate();
  int assigned = 0;
  for (int d = 0; d < DialogTemplateCount(); ++d) {
    std::map<uint16_t, int> seen;
    for (int i = 0; i < dialogs[d].controlCount; ++i) {
      const ControlDescriptor& c = dialogs[d].controls[i];
      const int occurrence = ++seen[c.keywordId];
      if (c.controlId < 20000) continue;
      ++assigned;
      EXPECT_EQ(c.controlId, 20000 + 2000 * (occurrence - 1) + c.keywordId) << dialogs[d].dialogId;
    }
  }
  EXPECT_GT(assigned, 0);
}

TEST(DialogTableTest, ControlRowsCarryTheirFixedColumns) {
  DialogDescriptor* preset = DialogFindById(nullptr, 1001);
  ASSERT_NE(preset, nullptr);
  ControlDescriptor* first = DialogControlAt(preset, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->controlId, 2001);
  EXPECT_EQ(first->kind, 50);
  EXPECT_EQ(first->commandCode, 1);
  EXPECT_EQ(first->node, nullptr);
  EXPECT_EQ(first->item, nullptr);
  EXPECT_EQ(first->boundId, 0);

  struct Case {
    uint16_t dialog, control, kind, command, refusal, tip;
  };
  const Case cases[] = {
      {1001, 2006, 1, 0, 2004, 0},   {1002, 2007, 48, 1, 0, 0},    {1002, 2071, 22, 0, 2008, 2512},
      {1003, 2086, 22, 1, 2001, 264}, {1006, 2131, 41, 1, 0, 0},   {1006, 2132, 41, 1, 0, 0},
      {1021, 2635, 41, 104, 0, 0},   {1021, 2636, 41, 105, 0, 0},  {1021, 2637, 41, 106, 0, 0},
      {1038, 2633, 41, 108, 0, 0},   {1038, 2634, 41, 109, 0, 0},  {1038, 2644, 21, 108, 0, 0},
      {1017, 2679, 41, 205, 0, 0},   {1011, 2706, 21, 250, 0, 0},  {4024, 3040, 21, 308, 0, 0},
      {1030, 2436, 41, 0, 2006, 0},  {1010, 2517, 4, 0, 2007, 2506}, {4004, 2289, 1, 0, 0, 2510},
  };
  for (const Case& c : cases) {
    DialogDescriptor* dialog = DialogFindById(nullptr, c.dialog);
    ASSERT_NE(dialog, nullptr);
    ControlDescriptor* row = DialogFindControlById(nullptr, dialog, c.control);
    ASSERT_NE(row, nullptr) << c.dialog << "/" << c.control;
    EXPECT_EQ(row->kind, c.kind) << c.dialog << "/" << c.control;
    EXPECT_EQ(row->commandCode, c.command) << c.dialog << "/" << c.control;
    EXPECT_EQ(row->refusalStringId, c.refusal) << c.dialog << "/" << c.control;
    EXPECT_EQ(row->tipStringId, c.tip) << c.dialog << "/" << c.control;
  }
}

TEST(DialogTableTest, CommandAndRefusalCounts) {
  const DialogDescriptor* dialogs = DialogTemplate();
  int commands = 0, refusals = 0;
  for (int d = 0; d < DialogTemplateCount(); ++d) {
    for (int i = 0; i < dialogs[d].controlCount; ++i) {
      commands += dialogs[d].controls[i].commandCode != 0;
      refusals += dialogs[d].controls[i].refusalStringId != 0;
    }
  }
  EXPECT_EQ(commands, 61);
  EXPECT_EQ(refusals, 12);
}

TEST(DialogTableTest, RadioButtonsCarryTheirOptionCodes) {
  DialogDescriptor* quality = DialogFindById(nullptr, 1006);
  ASSERT_NE(quality, nullptr);
  std::set<uint16_t> ids;
  for (int i = 0; i < quality->controlCount; ++i) {
    if (quality->controls[i].keywordId == kPrintModeRadioKeyword) ids.insert(quality->controls[i].controlId);
  }
  for (uint16_t id : {2122, 2126, 2127, 2128}) EXPECT_EQ(ids.count(id), 1u) << id;
  EXPECT_EQ(ids.size(), 8u);
}

TEST(DialogTableTest, ControlMapNamesExistingControls) {
  for (int i = 0; i < ModelControlMapCount(); ++i) {
    const ControlMapEntry& row = ModelGetControlMap()[i];
    DialogDescriptor* dialog = DialogFindById(nullptr, row.dialogId);
    ASSERT_NE(dialog, nullptr) << row.itemId;
    EXPECT_NE(DialogFindControlById(nullptr, dialog, row.controlId), nullptr) << row.itemId;
  }
}

TEST(DialogTableTest, StandardButtons) {
  DialogDescriptor* option = DialogFindById(nullptr, 1011);
  ASSERT_NE(option, nullptr);
  ControlDescriptor* cancel = DialogFindControlById(nullptr, option, 2);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->keywordId, 716);  // KVD_IDD_DIALOG_OPTION_CANCEL
  EXPECT_NE(DialogFindControlById(nullptr, option, 1), nullptr);
  EXPECT_NE(DialogFindControlById(nullptr, option, 9), nullptr);
  // File dialogs use the common dialog's template ids.
  DialogDescriptor* open = DialogFindById(nullptr, 4001);
  ASSERT_NE(open, nullptr);
  ControlDescriptor* label = DialogControlAt(open, 0);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->controlId, 1090);
  EXPECT_EQ(label->keywordId, 1270);  // KVD_ITEM_1090
}

TEST(DialogLookupTest, FindById) {
  EXPECT_EQ(DialogFindById(nullptr, 1001), &DialogTemplate()[0]);
  EXPECT_EQ(DialogFindById(nullptr, 4017), &DialogTemplate()[78]);
  EXPECT_EQ(DialogFindById(nullptr, 1000), nullptr);
  EXPECT_EQ(DialogFindById(nullptr, 0), nullptr);
}

TEST(DialogLookupTest, FindByNameIsExact) {
  DialogDescriptor* row = DialogFindByName(nullptr, "KVD_IDD_DIALOG_FREESIZE_INPUT");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->dialogId, 1041);
  EXPECT_EQ(DialogFindByName(nullptr, "KVD_IDD_DIALOG_FREESIZE")->dialogId, 1017);
  EXPECT_EQ(DialogFindByName(nullptr, "kvd_idd_dialog_freesize"), nullptr);
  EXPECT_EQ(DialogFindByName(nullptr, "KVD_IDD_DIALOG_FREESIZE_"), nullptr);
  EXPECT_EQ(DialogFindByName(nullptr, ""), nullptr);
  EXPECT_EQ(DialogFindByName(nullptr, nullptr), nullptr);
}

TEST(DialogLookupTest, ControlAtBounds) {
  DialogDescriptor* row = DialogFindById(nullptr, 4006);  // a dialog of one control
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->controlCount, 1);
  EXPECT_EQ(DialogControlAt(row, 0), &row->controls[0]);
  EXPECT_EQ(DialogControlAt(row, 1), nullptr);
  EXPECT_EQ(DialogControlAt(row, -1), nullptr);
  EXPECT_EQ(DialogControlAt(nullptr, 0), nullptr);
}

TEST(DialogLookupTest, SameIdOnSeveralPages) {
  DialogDescriptor* basic = DialogFindById(nullptr, 1002);
  DialogDescriptor* edit = DialogFindById(nullptr, 1003);
  ASSERT_NE(basic, nullptr);
  ASSERT_NE(edit, nullptr);
  ControlDescriptor* any = DialogFindControlById(nullptr, nullptr, 2039);
  ControlDescriptor* onEdit = DialogFindControlById(nullptr, edit, 2039);
  ASSERT_NE(any, nullptr);
  ASSERT_NE(onEdit, nullptr);
  EXPECT_NE(any, onEdit);
  // Without a page the first row in table order answers: page 1002's.
  EXPECT_GE(any, basic->controls);
  EXPECT_LT(any, basic->controls + basic->controlCount);
  EXPECT_GE(onEdit, edit->controls);
  EXPECT_LT(onEdit, edit->controls + edit->controlCount);
  EXPECT_EQ(any->keywordId, kPreviewKeyword);
  EXPECT_EQ(DialogFindControlById(nullptr, basic, 2217), nullptr);
  EXPECT_EQ(DialogFindControlById(nullptr, nullptr, 2217)->keywordId,
            DialogFindControlById(nullptr, DialogFindById(nullptr, 1017), 2217)->keywordId);
}

TEST(DialogLookupTest, FindByKeyword) {
  ControlDescriptor* tray = DialogFindControlByKeyword(nullptr, nullptr, kSourceTray2Keyword);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->controlId, 2007);
  EXPECT_EQ(DialogFindControlByKeyword(nullptr, DialogFindById(nullptr, 1001), kSourceTray2Keyword), nullptr);
  EXPECT_EQ(DialogFindControlByKeyword(nullptr, nullptr, 0), nullptr);
  DialogDescriptor* quality = DialogFindById(nullptr, 1006);
  ControlDescriptor* radio = DialogFindControlByKeyword(nullptr, quality, kPrintModeRadioKeyword);
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->controlId, 2122);
}

TEST(DialogLookupTest, FindByKeywordNameGoesThroughTheKeywordTable) {
  ControlDescriptor* byName =
      DialogFindControlByKeywordName(nullptr, nullptr, "KVD_IDC_PRESET_CHOICE_SOURCETRAY2");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName, DialogFindControlByKeyword(nullptr, nullptr, kSourceTray2Keyword));
  // Names compare exactly; an unknown or null name finds nothing.
  EXPECT_EQ(DialogFindControlByKeywordName(nullptr, nullptr, "kvd_idc_preset_choice_sourcetray2"), nullptr);
  EXPECT_EQ(DialogFindControlByKeywordName(nullptr, nullptr, "KVD_NO_SUCH_KEYWORD"), nullptr);
  EXPECT_EQ(DialogFindControlByKeywordName(nullptr, nullptr, nullptr), nullptr);
}

TEST(DialogCopyTest, CopyIsDeepAndIndependent) {
  uint32_t count = 0;
  DialogDescriptor* copy = DialogTableCopy(&count);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(count, 79u);
  const DialogDescriptor* original = DialogTemplate();
  for (uint32_t d = 0; d < count; ++d) {
    EXPECT_EQ(copy[d].dialogId, original[d].dialogId);
    EXPECT_EQ(copy[d].controlCount, original[d].controlCount);
    EXPECT_NE(copy[d].controls, original[d].controls);
    for (int i = 0; i < copy[d].controlCount; ++i) {
      EXPECT_EQ(copy[d].controls[i].controlId, original[d].controls[i].controlId);
      EXPECT_EQ(copy[d].controls[i].keywordId, original[d].controls[i].keywordId);
    }
  }
  copy[0].controls[0].state = 3;
  copy[0].hwnd = reinterpret_cast<HWND>(0x10);
  EXPECT_EQ(original[0].controls[0].state, 0);
  EXPECT_EQ(original[0].hwnd, nullptr);

  SettingsInstance instance;
  instance.dialogs = copy;
  instance.dialogCount = count;
  DialogDescriptor* mine = DialogFindById(&instance, 1001);
  EXPECT_EQ(mine, &copy[0]);
  EXPECT_EQ(DialogFindByName(&instance, "KVD_IDD_PRESET"), &copy[0]);
  EXPECT_EQ(DialogFindControlById(&instance, nullptr, 2001), &copy[0].controls[0]);
  ControlDescriptor* preview = DialogFindControlByKeyword(&instance, nullptr, kPreviewKeyword);
  ASSERT_NE(preview, nullptr);
  EXPECT_GE(preview, copy[1].controls);
  EXPECT_LT(preview, copy[1].controls + copy[1].controlCount);
  DialogTableFree(copy);
}

TEST(DialogCopyTest, InstanceWithoutTableFindsNothing) {
  SettingsInstance instance;
  EXPECT_EQ(DialogFindById(&instance, 1001), nullptr);
  EXPECT_EQ(DialogFindByName(&instance, "KVD_IDD_PRESET"), nullptr);
  EXPECT_EQ(DialogFindControlById(&instance, nullptr, 2001), nullptr);
  EXPECT_EQ(DialogFindControlByKeyword(&instance, nullptr, kPreviewKeyword), nullptr);
}

}  // namespace
