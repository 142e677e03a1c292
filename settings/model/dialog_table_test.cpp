/*
 * Pins down the compiled-in dialog and control rows, the lookups over them and the copy an
 * instance works on. Passing a null instance makes a lookup read the template, while an instance
 * is searched through its own dialogs and dialogCount. A null dialog widens a control search to
 * every dialog in table order, so tests that mean one page first make sure that the page was
 * found. Totals and histograms catch added, lost or changed rows, and the case lists fix
 * individual ids, names and links. Template rows are only read; the copy test writes to its own
 * copy and frees it after the last lookup.
 */
#include "settings/model/dialog_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "settings/model/control_extra.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"

namespace {

constexpr uint16_t kPreviewKeyword = 431;       // KVD_IDC_BASIC_STATIC_PREVIEW
constexpr uint16_t kSourceTray2Keyword = 469;   // KVD_IDC_PRESET_CHOICE_SOURCETRAY2
constexpr uint16_t kPrintModeRadioKeyword = 627;  // KVD_RADIOLIST_3

TEST(DialogTableTest, RowAndControlCounts) {
  const DialogDescriptor* dialogs = DialogTemplate();
  // Stops the test on a wrong count, before the rows are indexed.
  ASSERT_EQ(DialogTemplateCount(), 79);
  int controls = 0;
  std::map<int, int> byKind;
  std::set<uint16_t> keywords;
  for (int d = 0; d < DialogTemplateCount(); ++d) {
    ASSERT_GT(dialogs[d].controlCount, 0);
    if (d > 0) {
      // The control rows form one array that the dialogs divide among themselves without gaps. A
      // wrong control count in one dialog would shift the controls of the dialogs after it.
      EXPECT_EQ(dialogs[d].controls, dialogs[d - 1].controls + dialogs[d - 1].controlCount);
    }
    for (int i = 0; i < dialogs[d].controlCount; ++i) {
      const ControlDescriptor& c = dialogs[d].controls[i];
      byKind[c.kind]++;
      // Keyword 0 has to stay unused, so that a search for it finds nothing.
      EXPECT_NE(c.keywordId, 0);
      keywords.insert(c.keywordId);
      ++controls;
    }
  }
  EXPECT_EQ(controls, 1397);
  // Fewer keywords than controls, because controls may share one: 1397 - 1259 leaves 138 rows that
  // repeat a keyword already seen.
  EXPECT_EQ(keywords.size(), 1259u);
  // Number of controls for each kind; the numbers add up to 1397. Comparing whole maps also fails
  // on a kind that is missing here or new in the table.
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
    // The rule ties the position to the keyword: row 0 has 308 and row 78 has 386. Inserting or
    // moving a dialog therefore means renumbering keywords.
    EXPECT_EQ(dialogs[d].keywordId, 308 + d);
    // Window and modal mark are run-time state, which belongs in an instance's copy and stays
    // empty in the template.
    EXPECT_EQ(dialogs[d].hwnd, nullptr);
    EXPECT_EQ(dialogs[d].modal, 0u);
  }
  struct Case {
    uint16_t id;
    uint16_t flags;
    uint32_t help;
  };
  // The flags are compared as whole values, combinations included: 0x11 is kDialogDocumentPage
  // with kDialogPresetSheet, and 0x6 is kDialogDevicePage with kDialogSubDialog.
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
    // Started afresh for each dialog, since an id may appear on several pages, as 2039 does.
    // Within one page a second control with the same id could not be reached by id, because the
    // search stops at the first match.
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
    // Occurrences are counted per dialog, so the same keyword starts again at 1 on the next page.
    std::map<uint16_t, int> seen;
    for (int i = 0; i < dialogs[d].controlCount; ++i) {
      const ControlDescriptor& c = dialogs[d].controls[i];
      // Counted before the test below, so that a control with a template id also uses up an
      // occurrence. If the first control of keyword 500 has a template id, the second one gets
      // 20000 + 2000 + 500 = 22500.
      const int occurrence = ++seen[c.keywordId];
      if (c.controlId < 20000) continue;
      ++assigned;
      EXPECT_EQ(c.controlId, 20000 + 2000 * (occurrence - 1) + c.keywordId) << dialogs[d].dialogId;
    }
  }
  // Makes sure the rule was applied to at least one control.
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
  // Node, item and bound id are filled in only once a control is in use, so the template must hold
  // null and 0.
  EXPECT_EQ(first->node, nullptr);
  EXPECT_EQ(first->item, nullptr);
  EXPECT_EQ(first->boundId, 0);

  struct Case {
    uint16_t dialog, control, kind, command, refusal, tip;
  };
  // Columns: dialog, control, kind, command, refusal string, tooltip string. A 0 in the last three
  // means none.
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
    // The dialog narrows the search to one page. Without it, the first control with this id on any
    // page would answer.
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
      // Each comparison adds 1 or 0, so these count rows with a command or a refusal string, not
      // distinct values.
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
    // The buttons of one radio group share a keyword, so the keyword gathers the group and the
    // control ids tell its buttons apart.
    if (quality->controls[i].keywordId == kPrintModeRadioKeyword) ids.insert(quality->controls[i].controlId);
  }
  for (uint16_t id : {2122, 2126, 2127, 2128}) EXPECT_EQ(ids.count(id), 1u) << id;
  // Control ids are unique within a dialog, so the size of the set is the number of buttons: the
  // four named above and four more.
  EXPECT_EQ(ids.size(), 8u);
}

TEST(DialogTableTest, ControlMapNamesExistingControls) {
  for (int i = 0; i < ModelControlMapCount(); ++i) {
    const ControlMapEntry& row = ModelGetControlMap()[i];
    DialogDescriptor* dialog = DialogFindById(nullptr, row.dialogId);
    // The test has to stop here: with a null dialog the next lookup would search every page and
    // could accept a control from the wrong one.
    ASSERT_NE(dialog, nullptr) << row.itemId;
    EXPECT_NE(DialogFindControlById(nullptr, dialog, row.controlId), nullptr) << row.itemId;
  }
}

TEST(DialogTableTest, StandardButtons) {
  DialogDescriptor* option = DialogFindById(nullptr, 1011);
  ASSERT_NE(option, nullptr);
  // 1, 2 and 9 are the standard Windows ids IDOK, IDCANCEL and IDHELP.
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
  // The first and the last row are asked for, so both ends of the scan are covered, and the answer
  // must be the template row itself.
  EXPECT_EQ(DialogFindById(nullptr, 1001), &DialogTemplate()[0]);
  EXPECT_EQ(DialogFindById(nullptr, 4017), &DialogTemplate()[78]);
  EXPECT_EQ(DialogFindById(nullptr, 1000), nullptr);
  EXPECT_EQ(DialogFindById(nullptr, 0), nullptr);
}

TEST(DialogLookupTest, FindByNameIsExact) {
  // This name begins with the whole name of dialog 1017. Each has to find its own row, so a
  // comparison by prefix would fail here.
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
  // With one control, index 1 equals the count and is the first one out of range.
  EXPECT_EQ(DialogControlAt(row, 1), nullptr);
  EXPECT_EQ(DialogControlAt(row, -1), nullptr);
  EXPECT_EQ(DialogControlAt(nullptr, 0), nullptr);
}

TEST(DialogLookupTest, SameIdOnSeveralPages) {
  DialogDescriptor* basic = DialogFindById(nullptr, 1002);
  DialogDescriptor* edit = DialogFindById(nullptr, 1003);
  ASSERT_NE(basic, nullptr);
  ASSERT_NE(edit, nullptr);
  // Id 2039 stands on several pages, which makes the choice of dialog visible in the answer.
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
  // A given dialog is a hard limit: when the id is not on that page, the search does not go on to
  // other pages.
  EXPECT_EQ(DialogFindControlById(nullptr, basic, 2217), nullptr);
  // The same id is found once the page is left open, and it carries the keyword it has on page
  // 1017.
  EXPECT_EQ(DialogFindControlById(nullptr, nullptr, 2217)->keywordId,
            DialogFindControlById(nullptr, DialogFindById(nullptr, 1017), 2217)->keywordId);
}

TEST(DialogLookupTest, FindByKeyword) {
  ControlDescriptor* tray = DialogFindControlByKeyword(nullptr, nullptr, kSourceTray2Keyword);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->controlId, 2007);
  // The keyword exists in the table but not on page 1001, so the page limit holds for keyword
  // searches too.
  EXPECT_EQ(DialogFindControlByKeyword(nullptr, DialogFindById(nullptr, 1001), kSourceTray2Keyword), nullptr);
  EXPECT_EQ(DialogFindControlByKeyword(nullptr, nullptr, 0), nullptr);
  DialogDescriptor* quality = DialogFindById(nullptr, 1006);
  ControlDescriptor* radio = DialogFindControlByKeyword(nullptr, quality, kPrintModeRadioKeyword);
  ASSERT_NE(radio, nullptr);
  // Eight buttons share this keyword, and the first in page order answers. To reach another
  // button, search by control id.
  EXPECT_EQ(radio->controlId, 2122);
}

TEST(DialogLookupTest, FindByKeywordNameGoesThroughTheKeywordTable) {
  ControlDescriptor* byName =
      DialogFindControlByKeywordName(nullptr, nullptr, "KVD_IDC_PRESET_CHOICE_SOURCETRAY2");
  ASSERT_NE(byName, nullptr);
  // The name is first turned into a keyword id and then searched by that id, so both routes must
  // end at the same row.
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
    // The copied dialogs must point at their own controls. A plain copy of the dialog rows would
    // still point into the template, and writes through it would change the rows shared by all
    // instances.
    EXPECT_NE(copy[d].controls, original[d].controls);
    for (int i = 0; i < copy[d].controlCount; ++i) {
      EXPECT_EQ(copy[d].controls[i].controlId, original[d].controls[i].controlId);
      EXPECT_EQ(copy[d].controls[i].keywordId, original[d].controls[i].keywordId);
    }
  }
  // Writes to both levels, a control and a dialog, and then checks that neither reached the
  // template.
  copy[0].controls[0].state = 3;
  // An arbitrary non-null value that is only stored and compared, never used as a window.
  copy[0].hwnd = reinterpret_cast<HWND>(0x10);
  EXPECT_EQ(original[0].controls[0].state, 0);
  EXPECT_EQ(original[0].hwnd, nullptr);

  SettingsInstance instance;
  // The lookups need both members: the pointer to the rows and their number.
  instance.dialogs = copy;
  instance.dialogCount = count;
  DialogDescriptor* mine = DialogFindById(&instance, 1001);
  EXPECT_EQ(mine, &copy[0]);
  EXPECT_EQ(DialogFindByName(&instance, "KVD_IDD_PRESET"), &copy[0]);
  // With an instance, a null dialog means all dialogs of that instance, so the answer lies in the
  // copy and not in the template.
  EXPECT_EQ(DialogFindControlById(&instance, nullptr, 2001), &copy[0].controls[0]);
  ControlDescriptor* preview = DialogFindControlByKeyword(&instance, nullptr, kPreviewKeyword);
  ASSERT_NE(preview, nullptr);
  // The range check places the control inside the second dialog of the copy, the first page that
  // has the preview.
  EXPECT_GE(preview, copy[1].controls);
  EXPECT_LT(preview, copy[1].controls + copy[1].controlCount);
  // Dialogs and controls share one allocation, so this single call releases both and leaves every
  // pointer taken from the copy invalid.
  DialogTableFree(copy);
}

TEST(DialogCopyTest, InstanceWithoutTableFindsNothing) {
  // No table is attached. The lookups treat this as zero rows and do not fall back to the
  // template, which only a null instance selects.
  SettingsInstance instance;
  EXPECT_EQ(DialogFindById(&instance, 1001), nullptr);
  EXPECT_EQ(DialogFindByName(&instance, "KVD_IDD_PRESET"), nullptr);
  EXPECT_EQ(DialogFindControlById(&instance, nullptr, 2001), nullptr);
  EXPECT_EQ(DialogFindControlByKeyword(&instance, nullptr, kPreviewKeyword), nullptr);
}

// ---- Row data: links, update-while-hidden rows, extra data -----------------

const ControlDescriptor* TemplateControl(uint16_t dialog, uint16_t id) {
  // The dialog id must exist in the template: an unknown one gives a null dialog, and the search
  // would then cover every page.
  return DialogFindControlById(nullptr, DialogFindById(nullptr, dialog), id);
}

TEST(DialogRowDataTest, LinkedControlsByKindAndEachOnItsOwnDialog) {
  const DialogDescriptor* dialogs = DialogTemplate();
  std::map<uint16_t, int> byKind;
  int links = 0;
  for (int d = 0; d < DialogTemplateCount(); ++d) {
    for (int i = 0; i < dialogs[d].controlCount; ++i) {
      const ControlDescriptor& c = dialogs[d].controls[i];
      // 0 means that the control has no companion.
      if (c.linkedControlId == 0) continue;
      ++links;
      ++byKind[c.kind];
      SCOPED_TRACE(testing::Message() << dialogs[d].dialogId << "/" << c.controlId);
      // Two lists are the exception to the rule that a companion is on the same page: they link to
      // the preview, which their own page does not hold.
      const bool iconList = (dialogs[d].dialogId == 1001 && c.controlId == 2001) ||
                            (dialogs[d].dialogId == 1007 && c.controlId == 2139);
      if (iconList) {
        EXPECT_EQ(c.linkedControlId, 2039);  // the preview, found on any page
        EXPECT_EQ(TemplateControl(dialogs[d].dialogId, 2039), nullptr);
      } else {
        EXPECT_NE(TemplateControl(dialogs[d].dialogId, c.linkedControlId), nullptr);
        // A control must not be its own companion.
        EXPECT_NE(c.linkedControlId, c.controlId);
      }
    }
  }
  EXPECT_EQ(links, 154);
  // The links by kind, 154 together. All 13 controls of kind 84 and both of kind 50 have one, as a
  // comparison with the counts by kind shows.
  const std::map<uint16_t, int> expected = {{2, 36},  {1, 32}, {23, 21}, {84, 13}, {48, 11}, {61, 9}, {47, 8},
                                            {21, 8},  {42, 5}, {43, 5},  {22, 3},  {50, 2},  {82, 1}};
  EXPECT_EQ(byKind, expected);
}

TEST(DialogRowDataTest, SpinsAndBarsLinkTheEditBeforeThem) {
  struct Case {
    uint16_t dialog;
    const char* control;
    const char* linked;
  } const cases[] = {
      {1002, "KVD_IDC_BASIC_SPIN_SCALE", "KVD_IDC_BASIC_EDIT_SCALE"},
      {1041, "KVD_IDC_FREE_SPIN_WIDTH3", "KVD_IDC_FREE_EDIT_WIDTH3"},
      {1038, "KVD_IDC_USER_QUALITY_SCROLLBAR_SATURATION", "KVD_IDC_USER_QUALITY_EDIT_SATURATION"},
      {4024, "KVD_IDC_DENSITY_SCROLLBAR_PHOTO", "KVD_IDC_DENSITY_EDIT_PHOTO"},
      {1002, "KVD_IDC_BASIC_STATIC_SCALE", "KVD_IDC_BASIC_EDIT_SCALE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    DialogDescriptor* dialog = DialogFindById(nullptr, c.dialog);
    // Both names are resolved within the same dialog and the link is compared with the id found
    // there, so the cases name no control ids.
    const ControlDescriptor* control = DialogFindControlByKeywordName(nullptr, dialog, c.control);
    const ControlDescriptor* linked = DialogFindControlByKeywordName(nullptr, dialog, c.linked);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(control->linkedControlId, linked->controlId);
  }
  // The skip-feed spins step their own feature.
  const ControlDescriptor* skipFeed =
      DialogFindControlByKeywordName(nullptr, DialogFindById(nullptr, 4016), "KVD_IDC_MASTERPRINT_SPIN_SKIPFEED");
  ASSERT_NE(skipFeed, nullptr);
  // A 0 here is intended and keeps a link from being added by analogy with the other spins.
  EXPECT_EQ(skipFeed->linkedControlId, 0);
}

TEST(DialogRowDataTest, UpdateWhileHiddenOnTheUnitDependentEditsAndSpins) {
  const DialogDescriptor* dialogs = DialogTemplate();
  std::map<uint16_t, int> byDialog;
  for (int d = 0; d < DialogTemplateCount(); ++d) {
    for (int i = 0; i < dialogs[d].controlCount; ++i) {
      const ControlDescriptor& c = dialogs[d].controls[i];
      if ((c.flags & kControlUpdateHidden) == 0) continue;
      ++byDialog[dialogs[d].dialogId];
      // Only these two kinds may carry the flag.
      EXPECT_TRUE(c.kind == 23 || c.kind == 63) << dialogs[d].dialogId << "/" << c.controlId;
      // Compares the whole field, so no other static flag may be set beside this one.
      EXPECT_EQ(c.flags, kControlUpdateHidden);
    }
  }
  // 27 controls on four dialogs. The two id lists below have twelve ids each, which accounts for
  // every flagged control of dialogs 1017 and 1041.
  const std::map<uint16_t, int> expected = {{1003, 1}, {1017, 12}, {1024, 2}, {1041, 12}};
  EXPECT_EQ(byDialog, expected);
  // Every custom-size control of the size modules is among them.
  for (uint16_t id : {2220, 2221, 2392, 2393, 2400, 2401, 2224, 2225, 2394, 2395, 2398, 2399}) {
    ASSERT_NE(TemplateControl(1017, id), nullptr) << id;
    EXPECT_EQ(TemplateControl(1017, id)->flags, kControlUpdateHidden) << id;
  }
  for (uint16_t id = 2682; id <= 2694; ++id) {
    // 2682 to 2694 are 13 ids; leaving out 2688 gives the twelve expected for this dialog.
    if (id == 2688) continue;
    ASSERT_NE(TemplateControl(1041, id), nullptr) << id;
    EXPECT_EQ(TemplateControl(1041, id)->flags, kControlUpdateHidden) << id;
  }
}

TEST(DialogRowDataTest, ExtraDataBlocksByTag) {
  const DialogDescriptor* dialogs = DialogTemplate();
  std::map<uint16_t, int> byTag;
  int blocks = 0;
  for (int d = 0; d < DialogTemplateCount(); ++d) {
    for (int i = 0; i < dialogs[d].controlCount; ++i) {
      if (const ControlExtraData* extra = dialogs[d].controls[i].extra) {
        ++blocks;
        // The tag can be read before the type of the block is known, because every block starts
        // with it. For the hidden-function list this reads its first item, 349, which is why that
        // number appears among the tags.
        ++byTag[extra->tag];
      }
    }
  }
  EXPECT_EQ(blocks, 30);
  // Counted per control, not per block, since controls may share one. The six with tag 4 are the
  // three preset choices, which share a block, and the three summary lists.
  const std::map<uint16_t, int> expected = {{1, 1}, {3, 13}, {4, 6}, {5, 2}, {8, 7}, {349, 1}};
  EXPECT_EQ(byTag, expected);

  const auto* presetChoice = static_cast<const ExtraChoice*>(TemplateControl(1001, 2032)->extra);
  EXPECT_EQ(presetChoice->refuse, 1);
  EXPECT_EQ(presetChoice->markPicture, 7005);
  // The three summary lists: their entries, the end row after them, and
  // only keywords the keyword table knows.
  struct Summary {
    uint16_t dialog, control, entries, firstLabel, lastLabel;
  } const summaries[] = {{1007, 2148, 65, 1001, 1057}, {1020, 2248, 24, 240, 1115}, {4027, 3086, 10, 13331, 13335}};
  // entries leaves out the end row, so rows[entries] is still a valid element and must be all
  // zero.
  for (const Summary& s : summaries) {
    SCOPED_TRACE(s.control);
    const auto* status = static_cast<const ExtraChoice*>(TemplateControl(s.dialog, s.control)->extra);
    ASSERT_EQ(status->tag, kExtraChoice);
    ASSERT_EQ(status->size, s.entries);
    EXPECT_EQ(status->rows[0].values[0], s.firstLabel);
    EXPECT_EQ(status->rows[s.entries - 1].values[0], s.lastLabel);
    for (uint16_t v : status->rows[s.entries].values) EXPECT_EQ(v, 0);
    for (int i = 0; i < s.entries; ++i) {
      // A zero label marks the end of a list, so one inside it would cut the list short for a
      // reader that stops there.
      EXPECT_NE(status->rows[i].values[0], 0) << i;
      for (int k = 1; k < 3; ++k) {
        const uint16_t keyword = status->rows[i].values[k];
        // The second and third values are keyword ids, and 0 stands for none.
        if (keyword != 0) EXPECT_NE(KeywordFindById(keyword), nullptr) << i << " " << keyword;
      }
    }
  }

  const auto* down = static_cast<const ExtraRepeat*>(TemplateControl(1038, 2502)->extra);
  ASSERT_EQ(down->tag, kExtraRepeat);
  ASSERT_EQ(down->count, 3);
  for (int i = 0; i < down->count; ++i) {
    // The button names its bars by control id, so each bar has to be on the button's own page.
    EXPECT_NE(TemplateControl(1038, down->rows[i].scrollBarId), nullptr);
    EXPECT_EQ(down->rows[i].step, -1);
  }
  EXPECT_EQ(static_cast<const ExtraRepeat*>(TemplateControl(1038, 2503)->extra)->rows[2].step, 1);

  // Every scroll bar's steps; the preview's keywords name keywords.
  for (uint16_t id : {2264, 2267, 2273, 2275, 2277}) {
    const auto* steps = static_cast<const ExtraScrollSteps*>(TemplateControl(1038, id)->extra);
    ASSERT_EQ(steps->tag, kExtraScrollSteps) << id;
    // The page steps differ, 10 for 2264 and 2267 but 1 for the three balance bars, so only the
    // small step can be checked for all five.
    EXPECT_EQ(steps->smallStep, 1) << id;
  }
  const auto* preview = static_cast<const ExtraPreviewItems*>(TemplateControl(1022, 2039)->extra);
  ASSERT_EQ(preview->tag, kExtraPreviewItems);
  // This holds for the template block only. The patched copy has item ids in the same places,
  // which must not be looked up as keywords.
  for (uint16_t keyword : preview->ids) EXPECT_NE(KeywordFindById(keyword), nullptr) << keyword;

  // The hidden-function list: its 32 items, then its end.
  const auto* list = reinterpret_cast<const uint16_t*>(TemplateControl(1065, 2817)->extra);
  // Index 0 reads the tag field and the later indexes read rest, so the two have to lie next to
  // each other. Index 31 gives 380 and index 32 the closing 0.
  for (int i = 0; i < kHiddenFunctionItems; ++i) EXPECT_EQ(list[i], 349 + i);
  EXPECT_EQ(list[kHiddenFunctionItems], 0);
}

TEST(DialogRowDataTest, HelpIdsOnTheControlsOfDialogsWithHelp) {
  const DialogDescriptor* dialogs = DialogTemplate();
  int helped = 0;
  for (int d = 0; d < DialogTemplateCount(); ++d) {
    for (int i = 0; i < dialogs[d].controlCount; ++i) {
      const ControlDescriptor& c = dialogs[d].controls[i];
      // Controls have help only on a dialog that has help itself, and never when they are of kind
      // 21 or 50.
      const bool expected = dialogs[d].helpId != 0 && c.kind != 21 && c.kind != 50;
      // The help id is derived from the keyword: keyword 627 would give 30627. Changing a keyword
      // id therefore changes the help id with it.
      EXPECT_EQ(c.helpId, expected ? 30000 + c.keywordId : 0) << dialogs[d].dialogId << "/" << c.controlId;
      if (c.helpId != 0) ++helped;
    }
  }
  EXPECT_EQ(helped, 716);
}

TEST(DialogRowDataTest, ControlsTheCodeNamesCarryThoseIds) {
  struct Case {
    uint16_t dialog;
    uint16_t id;
    const char* name;
    uint16_t tip;
  } const cases[] = {
      {1001, 2002, "KVD_IDC_PRESET_BUTTON_MAINTENANCE", 2501}, {1002, 2038, "KVD_IDC_BASIC_BUTTON_PRESETSAVE", 2511},
      {4030, 3115, "KVD_IDC_MASTERPRINT2_BUTTON_PRESETSAVE", 2511}, {1001, 2011, "KVD_IDC_PRESET_CHOICE_OUTPUT", 0},
      {1003, 2085, "KVD_IDC_EDIT_CHOICE_NUP_TYPE", 0},          {1004, 2102, "KVD_IDC_FINISH_CHOICE_PUNCH_TYPE", 0},
      {1005, 2478, "KVD_IDC_OTHERS_CHOICE_EMFSPOOL", 0},        {1023, 2341, "KVD_IDC_STAMP_IMAGE_EDIT_FILE", 0},
      {1037, 2586, "KVD_IDC_OVERLAY_EDIT_FILE", 0},             {1038, 2277, "KVD_IDC_USER_QUALITY_SCROLLBAR_COLORBALANCEB", 0},
      {4017, 2937, "KVD_IDC_ILLEGALCOPY_PROTECT_CHOICE_COLOR", 0}, {4015, 2897, "KVD_IDC_CREATE_MIDFILES_CHOICE_ALL_PRINTERS", 0},
      {4002, 5003, "KVD_IDC_BUTTON_DEL", 0},                    {4006, 5005, "KVD_IDC_STATUS_MESSAGE", 0},
      {1002, 2048, "KVD_IDC_BASIC_BMP_ARROW_SCALE", 2918},      {1031, 2444, "KVD_IDC_MARK_STATIC_TRAYN", 2513},
      {1007, 2140, "KVD_IDC_MAINTENANCE_BUTTON_PRESET_DELETE", 0}, {1007, 2142, "KVD_IDC_MAINTENANCE_BUTTON_PRESET_LOAD", 0},
      {1007, 2143, "KVD_IDC_MAINTENANCE_BUTTON_MOVEBACK", 0},   {1007, 2144, "KVD_IDC_MAINTENANCE_BUTTON_MOVENEXT", 0},
      {1007, 2705, "KVD_IDC_MAINTENANCE_BUTTON_PRESET_SAVE", 0}, {1001, 3010, "KVD_IDC_PRESET_BUTTON_UTILITY", 0},
      {1022, 2878, "KVD_IDC_STAMP_CHAR_CHOICE_2PLANEPRINT", 0}, {1023, 2879, "KVD_IDC_STAMP_IMAGE_CHOICE_2PLANEPRINT", 0},
      {1044, 2781, "KVD_IDC_CHAPTER_CHOICE_KIND", 0},           {1044, 2791, "KVD_IDC_CHAPTER_CHOICE_PRINT", 0},
      {1044, 2792, "KVD_IDC_CHAPTER_BUTTON_ADD", 0},            {1044, 2803, "KVD_IDC_CHAPTER_BUTTON_DELLALL", 0},
      {4017, 2948, "KVD_IDC_ILLEGALCOPY_PROTECT_CHOICE_FONT", 0}, {4017, 2973, "KVD_IDC_ILLEGALCOPY_PROTECT_BUTTON_DEFAULT", 0},
      {4024, 3029, "KVD_IDC_DENSITY_CHOICE_TYPE_DENSITY", 0},   {1041, 2697, "KVD_IDC_FREE_CHOICE_SOURCETRAY", 0},
      {1021, 2574, "KVD_IDC_ICM_CHOICE_INTENT", 0},             {4010, 2574, "KVD_IDC_ICM_CHOICE_INTENT", 0},
      {1021, 2820, "KVD_IDC_USER_OTHERS_CHOICE_COLORREVISION", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ControlDescriptor* control = TemplateControl(c.dialog, c.id);
    ASSERT_NE(control, nullptr);
    // Going from the id through the keyword to its name catches a control whose id has moved to
    // another keyword, even if the id still exists.
    EXPECT_STREQ(KeywordFindById(control->keywordId)->name, c.name);
    EXPECT_EQ(control->tipStringId, c.tip);
  }
  // The digest the model image keeps follows the ids.
  EXPECT_NE(DialogControlIdDigest(), 0u);
}

// The tray labels of the cover, mark, back-cover, reverse-cover, chapter and
// option pages are the statics of their trays, in page order; the
// fifth-tray pair is the same two ids on every page that shows it.
TEST(DialogRowDataTest, TrayLabelsOfTheCoverPagesAreTheirTrayStatics) {
  struct Case {
    uint16_t dialog;
    // Both ids are written out because the second does not follow from the first: 2754 goes with
    // 2760, and 2770 with the lower 2566.
    uint16_t first, second;
    const char* firstName;
    const char* secondName;
  } const cases[] = {
      {1030, 2458, 2459, "KVD_IDC_COVER_STATIC_TRAY1_COVER", "KVD_IDC_COVER_STATIC_TRAY2_COVER"},
      {1031, 2518, 2519, "KVD_IDC_MARK_STATIC_TRAY1_MARK", "KVD_IDC_MARK_STATIC_TRAY2_MARK"},
      {1043, 2754, 2760, "KVD_IDC_BACKCOVER_STATIC_TRAY1_BACKCOVER", "KVD_IDC_BACKCOVER_STATIC_TRAY2_BACKCOVER"},
      {4014, 2847, 2848, "KVD_IDC_REVERSECOVER_STATIC_TRAY1_REVERSECOVER", "KVD_IDC_REVERSECOVER_STATIC_TRAY2_REVERSECOVER"},
      {1044, 2772, 2782, "KVD_IDC_CHAPTER_STATIC_TRAY1_COVER", "KVD_IDC_CHAPTER_STATIC_TRAY2_COVER"},
      {1031, 2462, 2463, "KVD_IDC_COVER_STATIC_TRAY1_NORMAL5", "KVD_IDC_COVER_STATIC_TRAY2_NORMAL5"},
      {1043, 2462, 2463, "KVD_IDC_COVER_STATIC_TRAY1_NORMAL5", "KVD_IDC_COVER_STATIC_TRAY2_NORMAL5"},
      {1044, 2462, 2463, "KVD_IDC_COVER_STATIC_TRAY1_NORMAL5", "KVD_IDC_COVER_STATIC_TRAY2_NORMAL5"},
      {4014, 2462, 2463, "KVD_IDC_COVER_STATIC_TRAY1_NORMAL5", "KVD_IDC_COVER_STATIC_TRAY2_NORMAL5"},
      {1010, 2770, 2566, "KVD_IDC_INIT_STATIC_TRAY5", "KVD_IDC_INIT_STATIC_NTRAY5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    // Pairs each id with its own name, so that swapped labels fail even though both ids exist on
    // the page.
    for (const auto& [id, name] : {std::pair{c.first, c.firstName}, std::pair{c.second, c.secondName}}) {
      const ControlDescriptor* control = TemplateControl(c.dialog, id);
      ASSERT_NE(control, nullptr) << id;
      EXPECT_STREQ(KeywordFindById(control->keywordId)->name, name);
      // The labels must also share one kind, so replacing one by a control of another kind fails
      // under the right name too.
      EXPECT_EQ(control->kind, 1) << id;
    }
  }
}

}  // namespace
