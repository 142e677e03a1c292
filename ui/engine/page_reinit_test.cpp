/*
 * Checks the re-initialising calls without real windows: dialog rows are given made-up handles,
 * which is enough for a page to count as open. One test stores preset codes through a hand-bound
 * control and reads them back after the preset lists were refreshed. The other passes rows and
 * arguments that have to be skipped, and needs only that the calls return.
 */
#include "ui/engine/page_reinit.h"

#include "platform/profile.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/storage/printer_names.h"
#include "ui/engine/control_state.h"
#include "ui/engine/model_patches.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

class PageReinitTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    PatchModelTables(&inst_);
  }
  void PresetCount(int n) {
    const WCHAR* section = IniGetPrinterSection(&inst_);
    ASSERT_NE(section, nullptr);
    // Builds a single digit, so n has to lie between 0 and 9.
    const std::u16string text = std::u16string(1, static_cast<char16_t>(u'0' + n));
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"Count", text.c_str(), SettingsIni().c_str()));
  }
  ControlDescriptor* BoundList(uint16_t page, uint16_t id, HWND window) {
    DialogDescriptor* dialog = DialogFindById(&inst_, page);
    dialog->hwnd = window;
    ControlDescriptor* control = DialogFindControlById(&inst_, dialog, id);
    // No page is opened here, so the control is tied to its item by hand; the value calls of the
    // test go through that item.
    if (control != nullptr) control->item = ItemFindByKeyword(&inst_, control->keywordId);
    return control;
  }
};

TEST_F(PageReinitTest, IconListsBeyondThePresetCountGoBackToTheFirstPreset) {
  PresetCount(3);
  const HWND window = reinterpret_cast<HWND>(0x10);
  struct Case {
    uint16_t page, id;
    bool open;
    uint64_t code, expected;
  } const cases[] = {
      {1007, 2139, true, 124, 119},   // preset 5 of 3
      {1007, 2139, true, 121, 121},   // preset 2 of 3 stays
      {1007, 2139, true, 122, 119},   // preset 3 is the first beyond
      {1007, 2139, true, 118, 118},   // no preset stays
      {1007, 2139, false, 124, 124},  // the page has no window
      {1001, 2001, true, 130, 119},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.code);
    ControlDescriptor* list = BoundList(c.page, c.id, c.open ? window : nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->item, nullptr);
    CtrlSetValue(&inst_, list, c.code);
    ASSERT_EQ(CtrlGetValue(&inst_, list), c.code);
    PageReinitPresetLists(&inst_);
    EXPECT_EQ(CtrlGetValue(&inst_, list), c.expected);
    // Takes the made-up handle away again, so that the page does not count as open in the next
    // case.
    BoundList(c.page, c.id, nullptr);
  }
}

TEST_F(PageReinitTest, ListsSkipMissingPagesAndControls) {
  // One row that is found, then an unknown dialog and an unknown control; the walk has to carry on
  // past both to the closing zero row.
  const ControlListEntry list[] = {{1001, 2007}, {9999, 2007}, {1002, 65000}, {0, 0}};
  DialogFindById(&inst_, 1001)->hwnd = reinterpret_cast<HWND>(0x10);
  DialogFindById(&inst_, 1002)->hwnd = reinterpret_cast<HWND>(0x20);
  PageReinitControls(&inst_, list);
  PageReinitControls(&inst_, nullptr);
  PageReinitControls(nullptr, list);
  PageReinitTrayChoices(&inst_);
  PageReinitPaperChoices(&inst_);
  PageReinitOutputChoices(&inst_);
  PageReinitLayoutChoices(&inst_);
  PageReinitWatermarkList(&inst_);
  // The made-up handles must not outlive the test, since the fixture's tear-down still works on
  // this instance.
  DialogFindById(&inst_, 1001)->hwnd = nullptr;
  DialogFindById(&inst_, 1002)->hwnd = nullptr;
}

}  // namespace
