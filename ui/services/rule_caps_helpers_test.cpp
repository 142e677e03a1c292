/*
 * Checks the alert, lock-judge, capability and custom-paper helpers against model files loaded
 * through the services fixture, or against a bare devmode buffer where no instance is needed. Most
 * tests walk a table of cases: they write item values into the shared instance, call the helper
 * and compare both its answer and the items it may have changed. Since the instance keeps its
 * values between cases, each case first sets the items it depends on. The alert tests share one
 * rule and its alert chain, looked up once per test after the model is loaded.
 */
#include "ui/services/rule_caps_helpers.h"

#include <vector>

#include "platform/user.h"
#include "settings/model/dialog_table.h"

#include "settings/devmode/device_caps.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/services/services_fixture_test.h"

namespace {

// Stored values of the media types of testdata/models/alert_actions.zmd.
constexpr uint64_t kPlain = 1, kTransparency = 2, kThick = 257;
// Their option codes.
constexpr uint16_t kCodePlain = 10, kCodeTransparency = 13, kCodeThick = 15;
// The same numbers as the Win32 message-box answers IDOK, IDCANCEL and IDYES; the action rows are
// matched against them.
constexpr uint16_t kIdOk = 1, kIdCancel = 2, kIdYes = 6;
// The dialog id that the Cancel row's Transact list answers with.
constexpr uint16_t kBasicPage = 1002;

// Loads the alert model and holds pointers to the media type's rule and to the head of its alert
// chain. Both point into the loaded model, so they are valid only as long as it stays loaded.
class AlertHelpersTest : public ServicesTest {
 protected:
  // The base set-up has to run first because the model is loaded into its instance. A failed
  // assertion here keeps the test body from running, so the tests can use both pointers without
  // checking them.
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_TRUE(LoadModel("alert_actions.zmd"));
    rule_ = ModelFeatureRule(Item::zdmMediaType, &inst_);
    ASSERT_NE(rule_, nullptr);
    alerts_ = ImageRef(rule_).Ref(ImgRule::kAlerts).address();
    ASSERT_NE(alerts_, nullptr);
  }
  uint16_t Message(const uint8_t* alert) { return ImageRef(alert).U16(ImgAlert::kMessage); }
  // The alert after the head of the chain; its judge also holds for thick media, and it has no
  // action rows.
  const uint8_t* Second() { return ImageRef(alerts_).Ref(ImgAlert::kNext).address(); }

  const uint8_t* rule_ = nullptr;
  const uint8_t* alerts_ = nullptr;
};

// Plain media satisfies neither judge, transparencies satisfy both and thick media only the
// second, so the transparency case is the one that proves the order of the chain.
TEST_F(AlertHelpersTest, TheFirstHoldingAlertOfTheChainWins) {
  ASSERT_NE(Second(), nullptr);
  struct Case {
    uint64_t media;
    int expected;  // 0 none, 1 first, 2 second
  } const cases[] = {{kPlain, 0}, {kTransparency, 1}, {kThick, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media);
    ItemSetValue(&inst_, Item::zdmMediaType, c.media);
    const uint8_t* expected = c.expected == 0 ? nullptr : c.expected == 1 ? alerts_ : Second();
    // Record addresses are compared, not contents, so the helper must return the chain's own
    // record.
    EXPECT_EQ(CondFirstTrueNode(alerts_, &inst_), expected);
  }
  EXPECT_EQ(CondFirstTrueNode(nullptr, &inst_), nullptr);
  // Both judges hold for transparencies: the first is the one shown.
  ItemSetValue(&inst_, Item::zdmMediaType, kTransparency);
  // Different messages show that the two records are really distinct, without which the order
  // check would prove little.
  EXPECT_NE(Message(alerts_), Message(Second()));
}

// Duplex serves as the witness: it starts at 1 and only the OK row's Transact list clears it. A
// value still at 1 therefore means that this list did not run, while the answer 1002 shows that
// the Cancel row's list did.
TEST_F(AlertHelpersTest, OnlyTheActionRowOfThePressedButtonRuns) {
  struct Case {
    const char* what;
    bool second;  // the alert without actions
    uint16_t button;
    uint16_t answer;
    uint64_t duplexAfter;
  } const cases[] = {
      {"OK drops duplex", false, kIdOk, 0, 0},
      {"Cancel opens the basic page", false, kIdCancel, kBasicPage, 1},
      {"a button without a row", false, kIdYes, 0, 1},
      {"an alert without rows", true, kIdOk, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
    const uint8_t* alert = c.second ? Second() : alerts_;
    EXPECT_EQ(CondRunAlertAction(alert, c.button, &inst_), c.answer);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectDuplex), c.duplexAfter);
    // Set back to 1 because the first call may have cleared it; the forwarding call then starts
    // from the same state and must give the same answer.
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
    EXPECT_EQ(CondFocusNodeControl(nullptr, alert, c.button, &inst_), c.answer);
  }
  EXPECT_EQ(CondRunAlertAction(nullptr, kIdOk, &inst_), 0);
}

// Runs the OK action twice, first with the page's window handle empty and then with a real window,
// so the only difference between the runs is whether the focus can move.
TEST_F(AlertHelpersTest, TheActionRowFocusesItsControlWhileThePageHasAWindow) {
  // The OK row names the basic page and its duplex control.
  const ImageRef row = ImageRef(alerts_).Ref(ImgAlert::kAlertActions);
  ASSERT_TRUE(row);
  ASSERT_EQ(row.U16(ImgAlertAction::kKeywordId), kIdOk);
  // The instance gets its own copy of the dialog table, because the test writes a window handle
  // into it; the test also has to free it.
  inst_.dialogs = DialogTableCopy(&inst_.dialogCount);
  ASSERT_NE(inst_.dialogs, nullptr);
  DialogDescriptor* page = DialogFindById(&inst_, row.U16(ImgAlertAction::kDialogId));
  ASSERT_NE(page, nullptr);
  const int controlId = row.U16(ImgAlertAction::kControlId);

  HWND window = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // A sibling with the neighbouring id holds the focus at the start. It makes a wrong lookup
  // visible, since the focus must leave this button and land on the one with the exact id.
  HWND other = CreateWindowExW(0, u"BUTTON", u"other", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(controlId + 1)), nullptr, nullptr);
  HWND control = CreateWindowExW(0, u"BUTTON", u"duplex", WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, window,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(controlId)), nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(control, nullptr);

  // Without a window of the page nothing is focused.
  SetFocus(other);
  page->hwnd = nullptr;
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
  EXPECT_EQ(CondRunAlertAction(alerts_, kIdOk, &inst_), 0);
  EXPECT_EQ(GetFocus(), other);

  page->hwnd = window;
  // The first run already cleared duplex, so it is set again; the 0 checked below then proves that
  // the Transact list ran in this run as well.
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
  EXPECT_EQ(CondRunAlertAction(alerts_, kIdOk, &inst_), 0);
  EXPECT_EQ(GetFocus(), control);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectDuplex), 0u);

  // Destroying the page window also destroys its two child buttons. The table pointer and count
  // are cleared after the free so that the instance is not left pointing at released memory.
  DestroyWindow(window);
  DialogTableFree(inst_.dialogs);
  inst_.dialogs = nullptr;
  inst_.dialogCount = 0;
}

// Covers the sources of the answer: a row's third judge, a row without one, an option without a
// row, and option 0 for the rule itself. The transparency row follows duplex and the rule's own
// judge follows the media type, so each is shown both holding and not holding.
TEST_F(AlertHelpersTest, LockJudgesOfOptionRowsAndOfTheRule) {
  struct Case {
    uint64_t duplex;
    uint64_t media;
    uint16_t option;
    int32_t expected;
  } const cases[] = {
      {1, kPlain, kCodeTransparency, 1},  // the row's judge
      {0, kPlain, kCodeTransparency, 0},
      {1, kPlain, kCodeThick, 0},         // a row without a third judge
      {1, kThick, kCodePlain, 0},         // no row for the option
      {1, kThick, 0, 1},                  // the rule's own judge
      {1, kPlain, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duplex << " " << c.media << " " << c.option);
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, c.duplex);
    ItemSetValue(&inst_, Item::zdmMediaType, c.media);
    EXPECT_EQ(CondEvalLockJudge(rule_, c.option, &inst_), c.expected);
    // The same case through the feature, which must reach the same rule and so the same answer.
    EXPECT_EQ(CondEvalNode(ModelFindFeature(Item::zdmMediaType, &inst_), c.option, &inst_), c.expected);
  }
  EXPECT_EQ(CondEvalLockJudge(nullptr, kCodeTransparency, &inst_), 0);
  EXPECT_EQ(CondEvalNode(nullptr, 0, &inst_), 0);
}

TEST(CapsAnswersTest, ColourDeviceFollowsTheMachineTheLockAndTheDevmode) {
  struct Case {
    uint8_t machine;
    uint8_t lockBits;
    int16_t color;
    int expected;
  } const cases[] = {
      {0, 0, 2, 0}, {0, 1, 2, 0}, {0x02, 0, 2, 0},  // monochrome machines
      {1, 0, 1, 1}, {1, 0, 2, 1}, {1, 1, 2, 1},     // colour machines
      {1, 1, 1, 0}, {0x03, 0x03, 1, 0},             // the colour lock holds and the devmode asks for monochrome
      {1, 0x02, 1, 1},                              // another lock bit
  };
  // A zeroed buffer of the driver's full devmode size; only the two fields the helper reads are
  // filled in.
  std::vector<uint8_t> devmode(kDriverDevmodeSize);
  // Item ids start at 1 and the table rows at 0, hence the minus one.
  const auto offset = [](ItemId id) { return static_cast<size_t>(SettingItemTableRows()[id - 1].offset); };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.machine) << " " << int(c.lockBits) << " " << c.color);
    devmode[offset(Item::zdmMachineTypeColor)] = c.machine;
    // Copied bytewise because the field is two bytes wide and lies at a table offset in a byte
    // buffer, where a cast pointer might be misaligned.
    std::memcpy(devmode.data() + offset(Item::dmColor), &c.color, sizeof c.color);
    EXPECT_EQ(CapsIsColorDevice(c.lockBits, devmode.data()), c.expected);
  }
  EXPECT_EQ(CapsIsColorDevice(0, nullptr), 0);
}

// 0x104 has bits 2 and 8 set: shift 2 gives 1, but shift 8 gives 0 because it lies outside the low
// byte. Shifts 31 and -1 must be turned down before the shift is done, as a negative shift count
// is undefined in C++.
TEST(CapsAnswersTest, BitTestReadsTheLowByte) {
  struct Case {
    uint32_t value;
    int shift;
    int expected;
  } const cases[] = {{0x104, 2, 1}, {0x104, 8, 0}, {0x104, 0, 0}, {0x80, 7, 1}, {0xFFFFFFFF, 31, 0}, {1, -1, 0}};
  for (const Case& c : cases) EXPECT_EQ(CapsBitTest(c.value, c.shift), c.expected) << c.value << " " << c.shift;
}

// Loads no model itself, so each test has to load one before it calls a helper.
class CapsInstanceTest : public ServicesTest {};

TEST_F(CapsInstanceTest, ResolutionsArePairsOfTheDeviceList) {
  ASSERT_TRUE(LoadModel("sample.zmd"));
  // The first call passes no buffer and only asks for the number of pairs; the buffer then needs
  // two values per pair, x before y.
  const int n = CapsEnumResolutions(&inst_, nullptr);
  ASSERT_GT(n, 0);
  EXPECT_EQ(n, CapsEnumResolutionList(&inst_, nullptr, 0));
  std::vector<int32_t> pairs(2 * n), expected(2 * n);
  EXPECT_EQ(CapsEnumResolutions(&inst_, pairs.data()), n);
  CapsEnumResolutionList(&inst_, expected.data(), 0);
  EXPECT_EQ(pairs, expected);
  // Index 2 * i is the x value of pair i; a zero here would mean an entry that was counted but
  // never filled.
  for (int i = 0; i < n; ++i) EXPECT_GT(pairs[2 * i], 0);
}

TEST_F(CapsInstanceTest, AnOptionIsAvailableWithARealValueOfItsCommand) {
  ASSERT_TRUE(LoadModel("sample.zmd"));
  struct Case {
    uint16_t item;
    int expected;
  } const cases[] = {
      {Item::zdmStapleType, 0},  // no command sets the staple type
      {Item::dmDefaultSource, 1},
      {Item::zdmNUPType, 1},
      {Item::zdmPaperFreeSizeTray, 0},  // not a command's item
  };
  for (const Case& c : cases) EXPECT_EQ(CapsOptionAvailable(&inst_, c.item), c.expected) << c.item;
}

// Paper 9 is not a custom size and paper 256 is. The source starts at 7 and the size tray is set
// to 4, so the two cannot be confused in the answers.
TEST_F(CapsInstanceTest, FreeSizeTrayOfCustomPapers) {
  ASSERT_TRUE(LoadModel("sample.zmd"));
  ItemSetValue(&inst_, Item::dmDefaultSource, 7);
  // A snapshot of the whole settings buffer, so that a stray write to an item other than the paper
  // source would be noticed too.
  const std::vector<uint8_t> before(inst_.buffer, inst_.buffer + kSettingsBufferSize);
  EXPECT_EQ(ListFreeSizeTray(&inst_, 9, 0), 0);
  EXPECT_EQ(ListFreeSizeTray(&inst_, 9, 1), 0);
  EXPECT_EQ(std::vector<uint8_t>(inst_.buffer, inst_.buffer + kSettingsBufferSize), before);

  // The standard custom paper's tray comes from its size items.
  const int slot = ListFreeSizeSlotOfPaper(256, &inst_);
  ASSERT_GE(slot, 0);
  ItemSetValue(&inst_, Item::zdmPaperFreeSizeTray, 4);
  EXPECT_EQ(ListFreeSizeTray(&inst_, 256, 0), 4);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 7u);
  // An unknown mode answers 0 and must leave the source at 7; it runs before the write mode, which
  // changes it to 4.
  EXPECT_EQ(ListFreeSizeTray(&inst_, 256, 2), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 7u);
  EXPECT_EQ(ListFreeSizeTray(&inst_, 256, 1), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::dmDefaultSource), 4u);
}

}  // namespace
