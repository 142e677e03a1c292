/*
 * Checks the tray labels by the names of the drawing functions that a paint records, not by
 * pixels. The fixture turns two controls of page 1011 into labels listed in the table and gives
 * them real child windows; each test then calls the paint functions directly and takes the
 * journal. Taking the journal also empties it, so tests take it once before a paint to drop older
 * records. The last test compares table rows with the controls of page 1010.
 */
#include "ui/engine/tray_labels.h"

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/user.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

constexpr UINT kPaint = 15, kErase = 20;

class TrayLabelTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    page_ = DialogFindById(&inst_, 1011);
    window_ = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    // The paint asks this window for its font, so the page needs a live handle before any label is
    // painted.
    page_->hwnd = window_;
    // Two statics of the page stand for tray labels of trays 0 and 29.
    first_ = Label(20699, 2410, 0);
    // Id 2809 is the table's row for tray 29, the index without picture and media.
    last_ = Label(20701, 2809, 30);
    // Switched on last, so drawing done while the windows are created is not recorded.
    HostDrawJournalEnable(true);
  }
  void TearDown() override {
    HostDrawJournalEnable(false);
    // Cleared before the window goes, so the page does not keep a dead handle; the label windows
    // are destroyed with their parent.
    page_->hwnd = nullptr;
    DestroyWindow(window_);
    EngineTest::TearDown();
  }
  ControlDescriptor* Label(uint16_t id, uint16_t labelId, int y) {
    ControlDescriptor* c = Control(1011, id);
    EXPECT_NE(c, nullptr);
    // The control is looked up by its old id first, because after this line it answers to the
    // label id only.
    c->controlId = labelId;
    c->hwnd = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, y, 300, 24, window_,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(labelId)), nullptr, nullptr);
    EXPECT_NE(c->hwnd, nullptr);
    return c;
  }
  // The drawing functions of the last paint, in order.
  std::vector<std::string> Drawn() {
    std::vector<std::string> out;
    for (const HostDrawRecord& r : HostDrawJournalTake()) out.push_back(r.function);
    return out;
  }

  DialogDescriptor* page_ = nullptr;
  HWND window_ = nullptr;
  ControlDescriptor* first_ = nullptr;
  ControlDescriptor* last_ = nullptr;
};

// In the expected lists the first TextOutW is the name, DrawTextW the paper and the second
// TextOutW the media. The background fill and the picture add no entry.
TEST_F(TrayLabelTest, ModesAndTheTrayWithoutPicture) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    bool last;
    int tray, mode;
    V drawn;
  } const cases[] = {
      {"full line", false, 0, kTrayLabelFull, V{"TextOutW", "DrawTextW", "TextOutW"}},
      {"without media", false, 0, kTrayLabelNoMedia, V{"TextOutW", "DrawTextW"}},
      {"name only", false, 0, kTrayLabelNameOnly, V{"TextOutW"}},
      {"tray 29: name and paper", true, 29, kTrayLabelFull, V{"TextOutW", "DrawTextW"}},
      {"tray 29, name only", true, 29, kTrayLabelNameOnly, V{"TextOutW"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostDrawJournalTake();
    EXPECT_EQ(CtrlPaintTrayLabel(&inst_, page_, c.last ? last_ : first_, kPaint, c.tray, c.mode), 1);
    EXPECT_EQ(Drawn(), c.drawn);
  }
  // Other messages are not the label's.
  EXPECT_EQ(CtrlPaintTrayLabel(&inst_, page_, first_, 273, 0, kTrayLabelFull), 0);
  // The erase is answered with 1 but only queues a paint, and no message is dispatched here, so
  // the journal stays empty.
  EXPECT_EQ(CtrlPaintTrayLabel(&inst_, page_, first_, kErase, 0, kTrayLabelFull), 1);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(TrayLabelTest, ThePaperIsDrawnOnlyWhileThePaperChoiceExists) {
  // Renaming the control makes the search for 2168 fail, which skips the paper; the picture and
  // the media do not depend on it.
  Control(1011, 2168)->controlId = 2167;
  HostDrawJournalTake();
  EXPECT_EQ(CtrlPaintTrayLabel(&inst_, page_, first_, kPaint, 0, kTrayLabelFull), 1);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"TextOutW", "TextOutW"}));
}

// The number of calls shows which label was painted: three for tray 0 with its media, two for tray
// 29. State bits 0x1 and 0x2 are tried separately, as either one hides a label.
TEST_F(TrayLabelTest, ByTableTheEraseWithoutControlPaintsTheFirstVisibleLabel) {
  struct Case {
    const char* name;
    uint16_t firstState, lastState;
    int answer;
    size_t drawn;
  } const cases[] = {
      {"first visible: tray 0, full line", 0, 0, 1, 3},
      {"first hidden: tray 29", 0x1, 0, 1, 2},
      {"none visible", 0x1, 0x2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    first_->state = c.firstState;
    last_->state = c.lastState;
    HostDrawJournalTake();
    EXPECT_EQ(CtrlPaintTrayLabelByTable(&inst_, page_, nullptr, kErase), c.answer);
    EXPECT_EQ(Drawn().size(), c.drawn);
  }
  first_->state = 0;
  EXPECT_EQ(CtrlPaintTrayLabelByTable(&inst_, page_, first_, kPaint), 1);
  // Id 2170 is the media choice, which has no row in the table, so its paint is left unhandled.
  ControlDescriptor* unlisted = Control(1011, 2170);
  EXPECT_EQ(CtrlPaintTrayLabelByTable(&inst_, page_, unlisted, kPaint), 0);

  // The ending row is not counted; this number must change with each row added or removed.
  int rows = 0;
  for (const TrayLabelRow* r = TrayLabelTable(); r->controlId != 0; ++r) ++rows;
  EXPECT_EQ(rows, 58);
}

// The tray statics of the initial-settings page are listed rows of the
// table, each with the tray its name says.
TEST_F(TrayLabelTest, TheInitialSettingsTrayStaticsAreListedWithTheirTrays) {
  struct Case {
    const char* name;
    uint16_t tray;
  } const cases[] = {
      {"KVD_IDC_INIT_STATIC_TRAY1", 0},  {"KVD_IDC_INIT_STATIC_TRAY2", 1},      {"KVD_IDC_INIT_STATIC_TRAY3", 2},
      {"KVD_IDC_INIT_STATIC_TRAY4", 3},  {"KVD_IDC_INIT_STATIC_MULTITRAY", 28}, {"KVD_IDC_INIT_STATIC_LCTTRAY", 25},
      {"KVD_IDC_INIT_STATIC_MANUALTRAY", 27},
  };
  DialogDescriptor* init = DialogFindById(&inst_, 1010);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ControlDescriptor* label = DialogFindControlByKeywordName(&inst_, init, c.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kind, 1);
    const TrayLabelRow* row = TrayLabelTable();
    while (row->controlId != 0 && row->controlId != label->controlId) ++row;
    // Needed before the index is compared: the ending row holds index 0, so an unlisted TRAY1
    // control would otherwise pass.
    ASSERT_NE(row->controlId, 0) << label->controlId;
    EXPECT_EQ(row->trayIndex, c.tray);
  }
}

}  // namespace
