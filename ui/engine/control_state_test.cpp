/*
 * Exercises the control-state functions against a loaded settings model: whether a control is
 * hidden, disabled, locked or due for a refresh, and how its value and text reach the bound item.
 * A test binds a descriptor through Bound, writes item values that the model's judges read, then
 * compares the answer. Module handlers come in through UseModules, which swaps the table that the
 * instance state points to until TearDown puts it back. Later tests create real windows and drive
 * the page hook, the button captions and the restoring of class window procedures.
 */
#include "ui/engine/control_state.h"

#include <vector>

#include "platform/user.h"
#include "settings/devmode/misc_modules.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

// Option codes of testdata/models/ui_pages.zmd and their stored values.
constexpr uint16_t kCodePlain = 10, kCodeTransparency = 13, kCodeThick = 15;
// Values as the item stores them, which differ from the option codes: writing code 15 through the
// control leaves 257 in zdmMediaType, and reading through the control gives 15 again.
constexpr uint64_t kThick = 257, kPlain = 1;
constexpr uint16_t kPortrait = 2026, kLandscape = 2027;
constexpr uint16_t kMediaChoice = 2009, kDuplexCheck = 2086;

// Descriptors handed out by Bound are the instance's own, not copies, so a write to state or
// lockKind is seen by the code under test. Tests that need a variant copy the descriptor first.
class ControlStateTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(LoadModel("ui_pages.zmd"));
    // Remembered after the model has loaded, so that TearDown puts back the table that belongs to
    // this state.
    savedModules_ = state_->modules;
  }
  void TearDown() override {
    // Has to precede the base teardown and the end of the fixture: table_ and rows_ are members
    // here, and the state must not go on pointing at them.
    state_->modules = savedModules_;
    EngineTest::TearDown();
  }
  // Binds a control as the page runtime does: the item and feature of its
  // keyword.
  ControlDescriptor* Bound(uint16_t page, uint16_t controlId) {
    // The control is looked up within the given page, so an id used on another page does not
    // match.
    ControlDescriptor* control = DialogFindControlById(&inst_, DialogFindById(&inst_, page), controlId);
    // Callers check for null with ASSERT_NE before they use the descriptor.
    if (control == nullptr) return nullptr;
    control->item = ItemFindByKeyword(&inst_, control->keywordId);
    // The item carries the value and the node carries the feature's rules; both are found by the
    // same keyword, and tests clear one of them to see the other at work.
    control->node = ModelFeatureByKeyword(control->keywordId, &inst_);
    return control;
  }
  // Takes the rows over and points the state at them. rows_ must be filled before table_ is built,
  // because table_ keeps the address of its data; a second call replaces both. An empty list gives
  // a table with count 0, so no module answers.
  void UseModules(std::vector<UcfModule> rows) {
    rows_ = std::move(rows);
    table_ = {rows_.data(), static_cast<uint32_t>(rows_.size())};
    state_->modules = &table_;
  }

  UcfModuleTable* savedModules_ = nullptr;
  std::vector<UcfModule> rows_;
  UcfModuleTable table_{};
};

// Runs the hidden query with node and control id chosen separately, so a case can pair an id with
// a missing feature. With thick media (257) the landscape button is hidden and the portrait one
// stays, though the media value is the same for both.
TEST_F(ControlStateTest, HiddenStateFollowsTheFeatureAndTheOptionOfTheControlId) {
  ControlDescriptor* portrait = Bound(1002, kPortrait);
  ControlDescriptor* landscape = Bound(1002, kLandscape);
  ControlDescriptor* media = Bound(1001, kMediaChoice);
  ASSERT_NE(portrait, nullptr);
  ASSERT_NE(landscape, nullptr);
  ASSERT_NE(media, nullptr);
  ASSERT_NE(landscape->node, nullptr);
  struct Case {
    uint64_t media;
    const uint8_t* node;
    uint16_t controlId;
    int hidden;
  } const cases[] = {
      {kPlain, landscape->node, kLandscape, 0},
      {kThick, landscape->node, kLandscape, 1},   // the option named by the button's id
      {kThick, portrait->node, kPortrait, 0},
      {kThick, nullptr, kLandscape, 0},           // no feature: shown
      {kPlain, nullptr, 2478, 0},                 // the EMF-spool box without feature
      {kPlain, media->node, 2478, 1},             // ... and with one, whatever the rules say
      {kThick, media->node, kMediaChoice, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controlId);
    // Written for each case, since the item keeps its value from the case before.
    ItemSetValue(&inst_, Item::zdmMediaType, c.media);
    // Compared as yes or no, because a hidden answer may be another nonzero value than 1.
    EXPECT_EQ(CtrlHiddenState(&inst_, c.node, c.controlId) != 0, c.hidden != 0);
  }
}

// Event handler of a test module. It answers the enable query alone and returns 0 for other
// events, so those count as unanswered.
int RewriteDisabledBits(SettingsInstance*, uint32_t event, void* data, void*) {
  if (event != kUcfEventEnableQuery) return 0;
  auto* query = static_cast<UcfEnableQueryData*>(data);
  auto* control = reinterpret_cast<ControlDescriptor*>(query->control);
  // Replaces bits 2-3 by the value 2 and keeps the rest: 0x5 becomes 0x1 after the mask and 0x9
  // after the or.
  control->state = static_cast<uint16_t>((control->state & ~0xC) | 0x8);
  // The handler reports its answer through this field as well as through its return value.
  query->answered = 1;
  return 1;
}

// The disabled answer is computed from the feature's judge or from a module, and the descriptor's
// state has to read the same after the call as before it.
TEST_F(ControlStateTest, DisabledStateAsksTheModulesAndLeavesTheStoredStateAlone) {
  ControlDescriptor* duplex = Bound(1003, kDuplexCheck);
  ASSERT_NE(duplex, nullptr);
  ASSERT_NE(duplex->node, nullptr);
  DialogDescriptor* page = DialogFindById(&inst_, 1003);
  // With no module rows, the answers below come from the model's own judge.
  UseModules({});
  // The feature's disabled judge: thick media.
  ItemSetValue(&inst_, Item::zdmMediaType, kThick);
  // Bits 0-1 hold the hidden state and bits 2-3 the disabled state. 0x1 therefore says not
  // disabled, and must stay so although the answer is nonzero.
  duplex->state = 0x1;
  EXPECT_NE(CtrlDisabledState(&inst_, page, duplex), 0);
  EXPECT_EQ(duplex->state, 0x1);
  ItemSetValue(&inst_, Item::zdmMediaType, kPlain);
  EXPECT_EQ(CtrlDisabledState(&inst_, page, duplex), 0);

  // A module that answers writes bits 2-3: its answer counts, the stored
  // bits come back.
  UcfModule row{};
  row.EventHandler = RewriteDisabledBits;
  UseModules({row});
  // Stored disabled bits are 1 here, the module writes 2: the call returns 2 and the state is 0x5
  // again.
  duplex->state = 0x5;
  EXPECT_EQ(CtrlDisabledState(&inst_, page, duplex), 2);
  EXPECT_EQ(duplex->state, 0x5);
}

TEST_F(ControlStateTest, DisabledStateOfAListFeatureAsksTheOptionOfTheControlId) {
  // A hand-made check box whose id is the transparency option code.
  ControlDescriptor* media = Bound(1001, kMediaChoice);
  ASSERT_NE(media, nullptr);
  // Works on a copy, so the page's own media control keeps its id and state.
  ControlDescriptor box = *media;
  box.controlId = kCodeTransparency;
  box.state = 0;
  // Duplex on disables the transparency option but not the thick one; the same box gives both
  // answers when just its id changes.
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
  EXPECT_NE(CtrlDisabledState(&inst_, nullptr, &box), 0);
  box.controlId = kCodeThick;
  EXPECT_EQ(CtrlDisabledState(&inst_, nullptr, &box), 0);
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 0);
  box.controlId = kCodeTransparency;
  EXPECT_EQ(CtrlDisabledState(&inst_, nullptr, &box), 0);
}

// A refresh is due for either of two reasons: a judge reads an item that counts as changed, or the
// stored state differs from the present answer. The steps below bring about one reason at a time.
TEST_F(ControlStateTest, RefreshIsNeededWhileAReadItemIsChangedUntilTheUndoCopyIsRestored) {
  ControlDescriptor* duplex = Bound(1003, kDuplexCheck);
  ControlDescriptor* landscape = Bound(1002, kLandscape);
  ASSERT_NE(duplex, nullptr);
  ASSERT_NE(landscape, nullptr);
  DialogDescriptor* page = DialogFindById(&inst_, 1003);
  ItemSetValue(&inst_, Item::zdmMediaType, kPlain);
  // Pushing and popping at once leaves the values as they are and clears the marks of changed
  // items, which gives the test a clean start.
  InstPushUndo(&inst_);
  InstPopUndo(&inst_, 1);  // no item counts as changed now
  duplex->state = 0;
  landscape->state = 0;
  EXPECT_EQ(CtrlDisabledNeedsRefresh(&inst_, page, duplex), 0);
  EXPECT_EQ(CtrlHiddenNeedsRefresh(&inst_, landscape), 0);

  // The same value written again: the answers do not change, the judges'
  // item is changed.
  InstPushUndo(&inst_);
  // Writing an equal value still marks the item as changed, so the refresh is asked for even
  // though the disabled answer remains 0.
  ItemSetValue(&inst_, Item::zdmMediaType, kPlain);
  EXPECT_EQ(CtrlDisabledState(&inst_, page, duplex), 0);
  EXPECT_EQ(CtrlDisabledNeedsRefresh(&inst_, page, duplex), 1);
  EXPECT_EQ(CtrlHiddenNeedsRefresh(&inst_, landscape), 1);
  // An item no judge reads changes nothing.
  InstPopUndo(&inst_, 1);
  // dmCopies is changed but is not read by the judges of these two controls, so it must not cause
  // a refresh.
  ItemSetValue(&inst_, Item::dmCopies, 3);
  EXPECT_EQ(CtrlDisabledNeedsRefresh(&inst_, page, duplex), 0);
  EXPECT_EQ(CtrlHiddenNeedsRefresh(&inst_, landscape), 0);
  // A stored state that differs from the answer needs a refresh.
  duplex->state = 0x4;
  // State 0x4 holds disabled value 1 while the judge answers 0, so the difference alone asks for
  // the refresh.
  EXPECT_EQ(CtrlDisabledNeedsRefresh(&inst_, page, duplex), 1);
  landscape->state = 0x1;
  EXPECT_EQ(CtrlHiddenNeedsRefresh(&inst_, landscape), 1);

  // A program that ends at once reads no item, and a null program counts the same way.
  const ConditionStep onlyEnd[] = {{kStepOperator, kOpEnd}};
  EXPECT_EQ(CondProgramReadsChangedItem(&inst_, nullptr), 0);
  EXPECT_EQ(CondProgramReadsChangedItem(&inst_, onlyEnd), 0);
  // Compares 7 with dmCopies, which holds 3 from above. The comparison is false, yet the result is
  // 1, because what counts is that a changed item is read, not how the condition turns out.
  const ConditionStep readsCopies[] = {{kStepConstant, 7}, {kStepItem, Item::dmCopies}, {kStepOperator, kOpEqual},
                                       {kStepOperator, kOpEnd}};
  EXPECT_EQ(CondProgramReadsChangedItem(&inst_, readsCopies), 1);
}

// Lock kind 0 means not locked. With kind 1 the lock judges of the rule or of the option row
// decide when there are any, and the lock item is then ignored; without judges the control is
// locked while its lock item is nonzero.
TEST_F(ControlStateTest, LocksComeFromTheLockJudgesElseFromTheLockItem) {
  ControlDescriptor* duplex = Bound(1003, kDuplexCheck);
  ControlDescriptor* media = Bound(1001, kMediaChoice);
  ASSERT_NE(duplex, nullptr);
  ASSERT_NE(media, nullptr);
  ControlDescriptor transparency = *media;  // a check box of the transparency option
  transparency.controlId = kCodeTransparency;
  // Without a node there are no judges to ask, which leaves the lock item to decide: 5 copies lock
  // the control, 0 copies do not.
  ControlDescriptor unbound = *media;
  unbound.node = nullptr;
  struct Case {
    const char* name;
    ControlDescriptor* control;
    uint16_t lockKind;
    uint16_t lockItem;
    uint64_t media, duplexOn, copies;
    int locked;
  } const cases[] = {
      {"no lock kind, lock item set", &unbound, 0, Item::dmCopies, kPlain, 0, 5, 0},
      {"lock item set", &unbound, 1, Item::dmCopies, kPlain, 0, 5, 1},
      {"lock item clear", &unbound, 1, Item::dmCopies, kPlain, 0, 0, 0},
      {"no lock item", &unbound, 1, 0, kPlain, 0, 5, 0},
      {"rule's own judge holds", duplex, 1, Item::dmCopies, kThick, 0, 0, 1},
      {"rule's own judge fails, lock item ignored", duplex, 1, Item::dmCopies, kPlain, 0, 5, 0},
      {"option row judge holds", &transparency, 1, 0, kPlain, 1, 0, 1},
      {"option row judge fails", &transparency, 1, Item::dmCopies, kPlain, 0, 5, 0},
      {"rule without lock judges: lock item", media, 1, Item::dmCopies, kPlain, 1, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lock fields are set for each case because several cases share one descriptor.
    c.control->lockKind = c.lockKind;
    c.control->lockItemId = c.lockItem;
    ItemSetValue(&inst_, Item::zdmMediaType, c.media);
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, c.duplexOn);
    ItemSetValue(&inst_, Item::dmCopies, c.copies);
    EXPECT_EQ(CtrlIsLocked(&inst_, c.control), c.locked);
  }
}

// CtrlOptionValue returns the option's code and, through its last argument, the option's condition
// row or null. That argument may itself be null.
TEST_F(ControlStateTest, OptionValuesByFeatureType) {
  const uint8_t* media = ModelFeatureByKeyword(391, &inst_);
  const uint8_t* duplex = ModelFeatureByKeyword(510, &inst_);
  ASSERT_NE(media, nullptr);
  ASSERT_NE(duplex, nullptr);
  struct Case {
    uint16_t code;
    bool row;
  } const cases[] = {{kCodePlain, false}, {kCodeTransparency, true}, {kCodeThick, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const uint8_t* option = ModelFindOption(media, c.code);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(CtrlOptionValue(media, option, nullptr), c.code);
    // A made-up nonnull start value shows that the call writes the pointer also when there is no
    // row, as for the plain option. It is not dereferenced before the call has replaced it.
    const uint8_t* row = reinterpret_cast<const uint8_t*>(1);
    EXPECT_EQ(CtrlOptionValue(media, option, &row), c.code);
    EXPECT_EQ(row != nullptr, c.row);
    if (row != nullptr) EXPECT_EQ(ImageRef(row).U16(ImgOptionCondition::kOptionCode), c.code);
  }
  // A Boolean has no option values; out is cleared.
  const uint8_t* row = reinterpret_cast<const uint8_t*>(1);
  // The option passed in belongs to another feature, which makes no difference: the feature's type
  // alone leads to 0.
  EXPECT_EQ(CtrlOptionValue(duplex, ModelFindOption(media, kCodeThick), &row), 0);
  EXPECT_EQ(row, nullptr);
  EXPECT_EQ(CtrlOptionValue(nullptr, nullptr, nullptr), 0);
}

TEST_F(ControlStateTest, ValuesAndTextsGoThroughTheBoundItem) {
  ControlDescriptor* media = Bound(1001, kMediaChoice);
  ASSERT_NE(media, nullptr);
  // Goes in as option code 15 and is stored as 257, so the mapping is checked in both directions.
  CtrlSetValue(&inst_, media, kCodeThick);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmMediaType), kThick);
  EXPECT_EQ(CtrlGetValue(&inst_, media), kCodeThick);
  ControlDescriptor unbound{};
  // A descriptor without an item takes the write silently and reads as 0; the media item still
  // holds 257 afterwards.
  CtrlSetValue(&inst_, &unbound, kCodePlain);
  EXPECT_EQ(CtrlGetValue(&inst_, &unbound), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmMediaType), kThick);

  // The preset-name edit of the basic page holds a text.
  ControlDescriptor* name = Bound(1002, 2388);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(name->item, nullptr);
  EXPECT_NE(CtrlSetText(&inst_, 2388, u"Office"), nullptr);
  std::vector<WCHAR> text(1024);
  EXPECT_NE(CtrlGetText(&inst_, 2388, text.data()), nullptr);
  EXPECT_EQ(std::u16string(text.data()), u"Office");
  // An id that no page holds gives null for reading and for writing.
  EXPECT_EQ(CtrlGetText(&inst_, 65000, text.data()), nullptr);
  EXPECT_EQ(CtrlSetText(&inst_, 65000, u"x"), nullptr);
}

// The handles are made-up numbers, compared but not used as windows. A page is found by its own
// window, not by that of a control on it.
TEST_F(ControlStateTest, LookupsByWindow) {
  DialogDescriptor* basic = DialogFindById(&inst_, 1002);
  DialogDescriptor* edit = DialogFindById(&inst_, 1003);
  const HWND a = reinterpret_cast<HWND>(0x1000), b = reinterpret_cast<HWND>(0x2000);
  basic->hwnd = a;
  edit->controls[3].hwnd = b;
  EXPECT_EQ(PageFindByWindow(&inst_, a), basic);
  EXPECT_EQ(PageFindByWindow(&inst_, b), nullptr);
  // Without a page the search covers the instance's pages; with one it stays on that page, so the
  // basic page does not find the control of the editing page.
  EXPECT_EQ(CtrlFindByWindow(&inst_, nullptr, b), &edit->controls[3]);
  EXPECT_EQ(CtrlFindByWindow(&inst_, edit, b), &edit->controls[3]);
  EXPECT_EQ(CtrlFindByWindow(&inst_, basic, b), nullptr);
  // A given page is enough for the search, and the instance is needed just when the page is null.
  EXPECT_EQ(CtrlFindByWindow(nullptr, edit, b), &edit->controls[3]);
  EXPECT_EQ(CtrlFindByWindow(nullptr, nullptr, b), nullptr);
  EXPECT_EQ(PageFindByWindow(nullptr, a), nullptr);
  // The made-up handles are taken out again so that nothing later treats them as windows.
  basic->hwnd = nullptr;
  edit->controls[3].hwnd = nullptr;
}

struct Asked {
  std::vector<int> order;
};
// The handlers are plain functions without access to the test, so they record through this
// pointer. It must be set before a message is sent and is cleared at the end of the test.
Asked* gAsked = nullptr;
// Each pair of arguments makes a separate function, which lets the recorded Id tell which module
// was asked and Answer decide whether the dispatch goes on.
template <int Id, int Answer>
int AnswerControl(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, UINT, WPARAM, LPARAM, void*) {
  gAsked->order.push_back(Id);
  return Answer;
}

TEST_F(ControlStateTest, ControlMessagesGoToTheModulesInOrderUntilOneAnswers) {
  Asked asked;
  gAsked = &asked;
  UcfModule none{}, first{}, second{}, third{};
  first.ControlHandler = AnswerControl<1, 0>;
  second.ControlHandler = AnswerControl<2, 7>;
  third.ControlHandler = AnswerControl<3, 9>;
  // The second row has no handler and is skipped. The first answers 0, so the next is asked; the 7
  // of the third row ends the dispatch before the last.
  UseModules({first, none, second, third});
  DialogDescriptor* page = DialogFindById(&inst_, 1002);
  EXPECT_EQ(UcfSendControlMessage(&inst_, page, &page->controls[0], 273, 0, 0), 7);
  EXPECT_EQ(asked.order, (std::vector<int>{1, 2}));
  // The page's own initialisation goes through the built-in hook too, which
  // never ends the dispatch.
  asked.order.clear();
  EXPECT_EQ(UcfSendControlMessage(&inst_, page, nullptr, 272, 0, 0), 7);
  EXPECT_EQ(asked.order, (std::vector<int>{1, 2}));
  // Without a module table only the built-in hook remains, and its 0 becomes the result.
  state_->modules = nullptr;
  EXPECT_EQ(UcfSendControlMessage(&inst_, page, nullptr, 272, 0, 0), 0);
  EXPECT_EQ(UcfSendControlMessage(nullptr, page, nullptr, 15, 0, 0), 0);
  gAsked = nullptr;
}

TEST_F(ControlStateTest, TheOptionDialogNamesItsFeedButtonsByTheFeedItem) {
  DialogDescriptor* page = DialogFindById(&inst_, 1011);
  ASSERT_NE(page, nullptr);
  HWND window = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HWND first = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD, 0, 0, 50, 20, window,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(2173)), nullptr, nullptr);
  HWND second = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD, 0, 30, 50, 20, window,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(2175)), nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  page->hwnd = window;
  WCHAR a[64], b[64], longEdge[64], shortEdge[64];
  ResLoadString(&inst_, 13724, longEdge, 64, 1);
  ResLoadString(&inst_, 13725, shortEdge, 64, 1);
  // Empty or equal captions would let the swapped cases below pass without proof.
  ASSERT_NE(std::u16string(longEdge), u"");
  ASSERT_NE(std::u16string(longEdge), std::u16string(shortEdge));
  struct Case {
    uint64_t feed;
    const WCHAR* first;
    const WCHAR* second;
  } const cases[] = {{1, longEdge, shortEdge}, {0, shortEdge, longEdge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feed);
    ItemSetValue(&inst_, Item::zdmMachineTypeFeed, c.feed);
    // The hook sets the texts and still returns 0, so the modules get the message too.
    EXPECT_EQ(PageBuiltinHook(&inst_, page, nullptr, 272, 0, 0), 0);
    GetWindowTextW(first, a, 64);
    GetWindowTextW(second, b, 64);
    EXPECT_EQ(std::u16string(a), std::u16string(c.first));
    EXPECT_EQ(std::u16string(b), std::u16string(c.second));
  }
  // Only the page's own initialisation sets the texts.
  SetWindowTextW(first, u"kept");
  // Neither a message for a control of the page nor another message for the page itself may touch
  // the captions.
  EXPECT_EQ(PageBuiltinHook(&inst_, page, &page->controls[0], 272, 0, 0), 0);
  EXPECT_EQ(PageBuiltinHook(&inst_, page, nullptr, 15, 0, 0), 0);
  GetWindowTextW(first, a, 64);
  EXPECT_EQ(std::u16string(a), u"kept");
  // The page forgets the window before it is destroyed.
  page->hwnd = nullptr;
  DestroyWindow(window);
}

TEST_F(ControlStateTest, TheEditingPageNamesItsStampBoxWhileTheOverlayButtonIsThere) {
  DialogDescriptor* page = DialogFindById(&inst_, 1003);
  ControlDescriptor* overlay = Control(1003, 2407);
  ASSERT_NE(overlay, nullptr);
  HWND window = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND stamp = CreateWindowExW(0, u"BUTTON", u"Stamp", WS_CHILD, 0, 0, 50, 20, window,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(2088)), nullptr, nullptr);
  ASSERT_NE(stamp, nullptr);
  page->hwnd = window;
  WCHAR expected[64], text[64];
  ResLoadString(&inst_, 563, expected, 64, 1);
  ASSERT_NE(std::u16string(expected), u"");
  // Without the overlay button on the page the text stays.
  overlay->controlId = 2406;
  // The overlay button carries a different id for this call, so the hook does not find it and
  // leaves the caption alone.
  EXPECT_EQ(PageBuiltinHook(&inst_, page, nullptr, 272, 0, 0), 0);
  GetWindowTextW(stamp, text, 64);
  EXPECT_EQ(std::u16string(text), u"Stamp");
  // Puts the id back both for the second half and for the model's own descriptor.
  overlay->controlId = 2407;
  EXPECT_EQ(PageBuiltinHook(&inst_, page, nullptr, 272, 0, 0), 0);
  GetWindowTextW(stamp, text, 64);
  EXPECT_EQ(std::u16string(text), std::u16string(expected));
  page->hwnd = nullptr;
  DestroyWindow(window);
}

TEST(ControlTables, ChoicePicturesAndButtonCaptions) {
  ControlDescriptor colour{};
  colour.controlId = 2937;
  struct Case {
    uint16_t code;
    uint16_t state;
    uint16_t bitmap;
  } const cases[] = {
      {13139, 0, 7445}, {13139, 0x4, 7449}, {13137, 0, 7447}, {13140, 0x8, 7452}, {13141, 0, 0}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Either nonzero value of bits 2-3 counts as disabled: code 13139 gives 7445 when enabled and
    // 7449 with state 0x4. An unknown code or 0 gives no picture.
    colour.state = c.state;
    EXPECT_EQ(CtrlChoiceBitmap(&colour, c.code), c.bitmap);
    EXPECT_EQ(CtrlChoiceTextId(&colour, c.code), 0);
  }
  ControlDescriptor other{};
  other.controlId = 2936;
  EXPECT_EQ(CtrlChoiceBitmap(&other, 13139), 0);

  int rows = 0;
  // The table ends at the row with option code 0.
  for (const ChoiceBitmapRow* r = ChoiceBitmapTable(); r->optionCode != 0; ++r) ++rows;
  EXPECT_EQ(rows, 4);
  // One row a button, each with a caption string.
  std::set<uint16_t> buttons;
  for (const ButtonCaptionRow* r = ButtonCaptionTable(); r->controlId != 0; ++r) {
    // insert reports false in second when the id is already there, which exposes a duplicate row.
    EXPECT_TRUE(buttons.insert(r->controlId).second) << r->controlId << " listed twice";
    EXPECT_NE(r->captionId, kButtonNoCaption) << r->controlId;
    EXPECT_NE(r->captionId, 0) << r->controlId;
  }
  EXPECT_GT(buttons.size(), 100u);
}

TEST_F(ControlStateTest, ButtonCaptionIsChosenThenCleared) {
  ControlDescriptor button{};
  struct Case {
    uint16_t controlId;
    uint16_t caption;
  } const cases[] = {{2038, 13810}, {2003, 13187}, {2803, 13196}, {1, 13800}, {20434, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controlId);
    // A leftover value shows that the call overwrites the caption in every case, also when the
    // result is 0.
    state_->buttonCaptionId = 1234;
    button.controlId = c.controlId;
    CtrlSelectButtonCaption(&inst_, &button);
    EXPECT_EQ(state_->buttonCaptionId, c.caption);
    CtrlClearButtonCaption(&inst_);
    EXPECT_EQ(state_->buttonCaptionId, 0);
  }
}

TEST_F(ControlStateTest, ChildrenKeepTheirProceduresOutsideTheDrawingPrograms) {
  HWND window = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD, 0, 0, 50, 20, window,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(5)), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  WNDCLASSEXW info{};
  // GetClassInfoExW needs the size set beforehand.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetClassInfoExW(nullptr, u"BUTTON", &info));
  // A lambda without captures converts to a window procedure; its address is kept in replaced for
  // the comparisons.
  auto subclass = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return DefWindowProcW(h, m, w, l); };
  const WNDPROC replaced = subclass;
  SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replaced));
  PageRestoreClassWndProcs(&inst_, window);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(child, GWLP_WNDPROC)), replaced);

  // Inside the drawing program every child gets its class procedure back.
  WNDCLASSEXW host{};
  host.cbSize = sizeof host;
  host.lpfnWndProc = DefWindowProcW;
  host.lpszClassName = u"CorelDRAW 9.0";
  // A window of this class is what tells the code that it runs in the drawing program; the two
  // calls differ in nothing else.
  ASSERT_NE(RegisterClassExW(&host), 0);
  HWND program = CreateWindowExW(0, u"CorelDRAW 9.0", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(program, nullptr);
  PageRestoreClassWndProcs(&inst_, window);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(child, GWLP_WNDPROC)), info.lpfnWndProc);
  // The window goes first, since a class cannot be unregistered while a window of it exists.
  DestroyWindow(program);
  UnregisterClassW(u"CorelDRAW 9.0", nullptr);
  DestroyWindow(window);
}

}  // namespace
