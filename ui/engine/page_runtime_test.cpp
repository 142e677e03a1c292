// The page runtime driven as a user drives it: real pages made from the
// resource DLL's templates run PageDialogProc, values are stored under the
// model's rules with the scripted user answering the boxes, and the refresh
// places and removes the information icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/commctrl.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/shell.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/constant_table.h"
#include "settings/model/keyword_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_draw.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/engine_fixture_test.h"
#include "ui/engine/page_binding.h"
#include "ui/engine/page_messages.h"
#include "ui/engine/page_proc.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/rule_apply.h"

namespace {

// What the feature modules were told.
struct Heard {
  std::vector<uint32_t> events;
  std::vector<std::pair<UINT, WPARAM>> controlMessages;  // with a control
  std::vector<uint16_t> commands;
  std::function<int(UINT, ControlDescriptor*)> answer;   // the hook's answer
};
// The recorders are plain functions without a context of their own and reach the running test's
// record through this pointer. SetUp sets it and TearDown clears it; while it is null nothing is
// recorded.
Heard* gHeard = nullptr;

// Notes the message first and then lets the case decide the return value through the answer
// function, or returns 0 when none is set. The return value matters: a 1 for WM_INITDIALOG keeps
// CtrlInit from subclassing the window, as the kind table test shows.
int RecordControl(SettingsInstance*, DialogDescriptor*, ControlDescriptor* control, UINT message, WPARAM wParam,
                  LPARAM, void*) {
  if (gHeard == nullptr) return 0;
  gHeard->controlMessages.push_back({message, wParam});
  return gHeard->answer ? gHeard->answer(message, control) : 0;
}
int RecordEvent(SettingsInstance*, uint32_t event, void*, void*) {
  if (gHeard != nullptr) gHeard->events.push_back(event);
  return 0;
}
int RecordCommand(SettingsInstance*, uint16_t code, void*) {
  if (gHeard != nullptr) gHeard->commands.push_back(code);
  return 0;
}

// An unknown name gives 0 and does not fail the test by itself. The case tables also use 0 where
// no message keyword is expected.
uint16_t Kw(const char* name) {
  const KeywordEntry* entry = KeywordFindByName(name);
  return entry != nullptr ? entry->keywordId : 0;
}
// Gives 0 for an unknown name, so a misspelt option name turns into the value 0 in a case table.
uint16_t Code(const char* name) {
  const ConstantEntry* entry = ConstantFindByName(name);
  return entry != nullptr ? entry->code : 0;
}

// Dispatches what is queued for this thread and returns once the queue is empty. Work that the
// pages post to themselves, such as a delayed conflict box, runs in here and not earlier.
void Pump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

RECT InParent(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  // A RECT has the layout of two POINTs, so one call maps both corners from screen coordinates to
  // the parent's client area.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Fixture for tests that run the page procedures on real windows. It swaps the module table for a
// single row of recorders, so each test can read what the modules were told, and it keeps a list
// of the parentless windows to destroy. Children are not listed, because they go with their
// parent.
class PageRuntimeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Each undo slot gets a zeroed buffer of the full settings size; TearDown frees them and sets
    // the slots back to null.
    for (uint8_t*& copy : state_->undo) copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
    HostUiScriptReset();
    HostHelpReset();
    gHeard = &heard_;
    row_.ControlHandler = RecordControl;
    row_.EventHandler = RecordEvent;
    row_.CommandHandler = RecordCommand;
    table_ = UcfModuleTable{&row_, 1};
    // Kept so that TearDown can put it back; the replacement is a member of this fixture and must
    // not stay in the state after the test.
    savedModules_ = state_->modules;
    state_->modules = &table_;
  }
  void TearDown() override {
    // The windows go first, while the recorders, the module table and the undo buffers are still
    // in place, because destroying a page still sends messages to its procedure. The Pump
    // afterwards delivers what was posted meanwhile.
    for (HWND w : windows_) DestroyWindow(w);
    Pump();
    state_->modules = savedModules_;
    gHeard = nullptr;
    HostUiScriptReset();
    for (uint8_t*& copy : state_->undo) {
      MemFree(copy);
      copy = nullptr;
    }
    MemFree(state_->printerList);
    state_->printerList = nullptr;
    // The brushes are deleted after the windows that may have painted with them, and the fields
    // are set to null so that no stale handle stays behind.
    for (HBRUSH__** brush : {&state_->faceBrush, &state_->whiteBrush}) {
      if (*brush != nullptr) DeleteObject(*brush);
      *brush = nullptr;
    }
    EngineTest::TearDown();
  }

  // The box of an editor's refused file: message 10043, then the path that
  // was refused; the message alone when no path was typed.
  void ExpectFileRefused(const std::u16string& text, const char16_t* path) {
    WCHAR message[kInstTextChars] = {};
    ResLoadString(&inst_, 10043, message, kInstTextChars, 0);
    if (path[0] == 0) {
      EXPECT_EQ(text, std::u16string(message));
      return;
    }
    EXPECT_EQ(text.substr(0, std::u16string(message).size()), std::u16string(message));
    EXPECT_NE(text.find(path), std::u16string::npos);
  }

  // The page that holds the control of the keyword, opened as the sheet
  // would open it and laid out.
  DialogDescriptor* OpenPageOf(const char* keyword, ControlDescriptor** control) {
    *control = DialogFindControlByKeywordName(&inst_, nullptr, keyword);
    if (*control == nullptr) return nullptr;
    for (uint32_t d = 0; d < inst_.dialogCount; ++d) {
      DialogDescriptor* page = &inst_.dialogs[d];
      // The page is found by address: a page's controls lie in one array, so the owner is the
      // dialog whose array contains the pointer.
      if (*control >= page->controls && *control < page->controls + page->controlCount) {
        return OpenPage(page->dialogId) ? page : nullptr;
      }
    }
    return nullptr;
  }
  bool OpenPage(uint16_t dialogId, HWND parent = nullptr) {
    HMODULE module = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
    if (module == nullptr) return false;
    // Set ahead of the create call, because WM_INITDIALOG is handled inside it.
    inst_.currentDialogId = dialogId;
    HWND page = CreateDialogParamW(module, MAKEINTRESOURCEW(dialogId), parent, PageDialogProc,
                                   reinterpret_cast<LPARAM>(&inst_));
    if (page == nullptr) return false;
    // A page with a parent stays off the list, since destroying the parent destroys it too.
    if (parent == nullptr) windows_.push_back(page);
    Pump();
    return true;
  }
  // Makes a plain STATIC window. For a child the menu argument of CreateWindowExW carries the
  // control id, which is why id is cast to HMENU; a parentless window is listed for TearDown.
  HWND Window(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, int id = 0) {
    HWND made = CreateWindowExW(0, u"STATIC", u"", style, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    if (parent == nullptr) windows_.push_back(made);
    return made;
  }
  // Counts the refusal messages sent to controls since heard_ was last reset, so a refusal
  // reported twice shows up as 2.
  int Refused() const {
    int n = 0;
    for (const auto& [message, wParam] : heard_.controlMessages) n += message == kMsgValueRefused ? 1 : 0;
    return n;
  }
  bool HeardEvent(uint32_t event) const {
    for (uint32_t e : heard_.events) {
      if (e == event) return true;
    }
    return false;
  }

  Heard heard_;
  UcfModule row_{};
  UcfModuleTable table_{};
  UcfModuleTable* savedModules_ = nullptr;
  std::vector<HWND> windows_;
};

// ---- Values under the rules ------------------------------------------------

TEST_F(PageRuntimeTest, AnAlertRefusesOrKeepsTheValueByItsButtonsIconAndAnswer) {
  // Stores a value through the rules and compares the return value, the stored value, the box and
  // the events. The answer decides only on an ok/cancel box. A box with OK alone refuses when it
  // carries the warning icon and lets the value through when it carries the information icon.
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* duplex = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_EDIT_CHOICE_DUPLEX");
  ASSERT_NE(duplex, nullptr);
  ASSERT_NE(media->node, nullptr);
  const uint64_t plain = Code("IDS_MEDIATYPE_NORMAL");
  struct Case {
    const char* name;
    ControlDescriptor* control;
    uint64_t before, value;
    int answer;     // the scripted user's answer, 0: no box expected
    UINT boxType;
    int refused;
    uint64_t after;
    uint16_t message;  // the message keyword sent with the refusal
  } cases[] = {
      {"ok/cancel answered cancel", media, plain, Code("IDS_MEDIATYPE_TRANSPARENCY"), IDCANCEL,
       MB_OKCANCEL | MB_ICONWARNING, 1, plain, Kw("KVD_DuplexOnMessage")},
      {"ok/cancel answered ok", media, plain, Code("IDS_MEDIATYPE_TRANSPARENCY"), IDOK, MB_OKCANCEL | MB_ICONWARNING, 0,
       Code("IDS_MEDIATYPE_TRANSPARENCY"), 0},
      {"information only", media, plain, Code("IDS_MEDIATYPE_THICK"), IDOK, MB_OK | MB_ICONINFORMATION, 0,
       Code("IDS_MEDIATYPE_THICK"), 0},
      {"warning with ok alone", duplex, 0, 1, IDOK, MB_OK | MB_ICONWARNING, 1, 0, Kw("KVD_NupOnMessage")},
      {"no alert holds", media, Code("IDS_MEDIATYPE_TRANSPARENCY"), plain, 0, 0, 0, plain, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one page and one instance, so both features go back to neutral before the
    // case's own start value is stored. CtrlSetValue asks no question, which keeps this
    // preparation silent.
    CtrlSetValue(&inst_, media, plain);
    CtrlSetValue(&inst_, duplex, 0);
    CtrlSetValue(&inst_, c.control, c.before);
    // Cleared after the preparation, so that the boxes and messages checked below come from the
    // one call under test.
    HostUiScriptReset();
    heard_ = Heard{};
    // A script is set only where a box is expected; the journal and the script errors checked
    // below then tell whether exactly that box came up.
    if (c.answer != 0) HostUiScriptSet({HostUiStep::Answer(c.answer)});
    // Returns 1 for a refusal. Transparency answered with IDCANCEL gives 1 and the media goes back
    // to normal; answered with IDOK it gives 0 and transparency stays.
    EXPECT_EQ(CtrlSetValueAndApply(&inst_, page, c.control, c.value), c.refused);
    EXPECT_EQ(CtrlGetValue(&inst_, c.control), c.after);
    const auto boxes = HostMessageBoxJournal();
    ASSERT_EQ(boxes.size(), c.answer != 0 ? 1u : 0u);
    if (c.answer != 0) EXPECT_EQ(boxes[0].type, c.boxType);
    EXPECT_EQ(HeardEvent(kUcfEventConflictRefused), c.refused == 1);
    EXPECT_EQ(Refused(), c.refused);
    for (const auto& [message, wParam] : heard_.controlMessages) {
      if (message == kMsgValueRefused) EXPECT_EQ(wParam, c.message);
    }
    EXPECT_TRUE(HostUiScriptErrors().empty());
  }
}

TEST_F(PageRuntimeTest, ANumericEditShowsItsBoxLaterAndKeepsOnlyAnOkCancelValue) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* duplex = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_EDIT_CHOICE_DUPLEX");
  ASSERT_NE(duplex, nullptr);
  // A numeric edit of the page: the media control's window with the feature
  // and item of either rule.
  ControlDescriptor edit = *media;
  // The changes go to a local copy, so the page's own media descriptor keeps its kind, node and
  // item while the copy shares its window.
  edit.kind = kKindNumEdit;
  const uint64_t plain = Code("IDS_MEDIATYPE_NORMAL");
  struct Case {
    const char* name;
    ControlDescriptor* source;
    uint64_t value;
    int refused;
    uint64_t after;
  } cases[] = {{"ok/cancel: kept", media, Code("IDS_MEDIATYPE_TRANSPARENCY"), 0, Code("IDS_MEDIATYPE_TRANSPARENCY")},
               {"ok with a warning: taken back", duplex, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlSetValue(&inst_, media, plain);
    CtrlSetValue(&inst_, duplex, 0);
    // The node brings the rule and the item receives the value, so both have to come from the same
    // control.
    edit.node = c.source->node;
    edit.item = c.source->item;
    HostUiScriptReset();
    // The focus starts on the page itself. Finding it on the media window afterwards shows that
    // the delayed box moved it there.
    SetFocus(page->hwnd);
    // The outcome is settled before the user sees anything: the ok/cancel value is already stored,
    // and the value under the plain warning is already back at 0.
    EXPECT_EQ(CtrlSetValueAndApply(&inst_, page, &edit, c.value), c.refused);
    EXPECT_EQ(CtrlGetValue(&inst_, &edit), c.after);
    EXPECT_TRUE(HostMessageBoxJournal().empty());  // not yet: the box waits in the queue
    // The answer is scripted only now because the box appears inside the Pump that follows.
    HostUiScriptSet({HostUiStep::Answer(IDOK)});
    Pump();
    EXPECT_EQ(HostMessageBoxJournal().size(), 1u);
    EXPECT_EQ(GetFocus(), media->hwnd);
    EXPECT_TRUE(HostUiScriptErrors().empty());
  }
}

TEST_F(PageRuntimeTest, AControlWithoutAFeatureIsStoredWithoutAQuestion) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  ControlDescriptor bare = *media;
  // Without a node there is no rule to consult, so the value that raises an ok/cancel box in the
  // alert test is stored silently. The copy shares the item of media, which is why the result can
  // be read through media.
  bare.node = nullptr;
  EXPECT_EQ(CtrlSetValueAndApply(&inst_, page, &bare, Code("IDS_MEDIATYPE_TRANSPARENCY")), 0);
  EXPECT_EQ(CtrlGetValue(&inst_, media), Code("IDS_MEDIATYPE_TRANSPARENCY"));
  EXPECT_TRUE(HostMessageBoxJournal().empty());
  EXPECT_EQ(CtrlApplyValue(&inst_, nullptr, media, 0, 1), 0);  // no page: nothing at all
}

TEST_F(PageRuntimeTest, RunCommandRunsTheBuiltInsAndHandsTheRestToTheModules) {
  // Cleared first, so that finding the flag set afterwards can only come from the built-in
  // command.
  InstClearChangeFlags(&inst_, kChangePresetSaving);
  PageRunCommand(&inst_, kBuiltInFuncClearDialog);
  EXPECT_NE(InstGetChangeFlags(&inst_) & kChangePresetSaving, 0u);
  EXPECT_TRUE(heard_.commands.empty());
  // Code 0 is no built-in either and reaches the modules just like 326; the list below also fixes
  // their order.
  PageRunCommand(&inst_, 0);
  PageRunCommand(&inst_, 326);
  EXPECT_EQ(heard_.commands, (std::vector<uint16_t>{0, 326}));
}

TEST_F(PageRuntimeTest, AFollowUpRuleDialogIsNotAskedForAgainWhileItsGuardHolds) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* duplex = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_EDIT_CHOICE_DUPLEX");
  // The guard is tied to one node. With media's node stored, a rule result for media raises no
  // follow-up event, while the result for duplex still does.
  state_->ruleDialogGuard = 1;
  state_->ruleDialogFeature = reinterpret_cast<FeatureNode*>(const_cast<uint8_t*>(media->node));
  // Opening the page may have recorded events already, so the record starts empty here.
  heard_ = Heard{};
  PageApplyRuleResult(&inst_, page, media->node, 0);
  EXPECT_FALSE(HeardEvent(kUcfEventRuleFollowUp));
  PageApplyRuleResult(&inst_, page, duplex->node, 0);
  EXPECT_TRUE(HeardEvent(kUcfEventRuleFollowUp));
  // Each closing command, apply and reset lets it be asked again.
  NMHDR apply{nullptr, 0, PSN_APPLY}, reset{nullptr, 0, PSN_RESET}, other{nullptr, 0, PSN_SETACTIVE};
  struct Case {
    UINT msg;
    WPARAM wParam;
    const NMHDR* header;
    int force;
    bool cleared;
  } cases[] = {{WM_COMMAND, IDOK, nullptr, 0, true},         {WM_COMMAND, IDCANCEL, nullptr, 0, true},
               {WM_COMMAND, IDYES, nullptr, 0, true},        {WM_COMMAND, IDNO, nullptr, 0, true},
               {WM_COMMAND, IDCLOSE, nullptr, 0, true},      {WM_COMMAND, 1000, nullptr, 0, false},
               {WM_COMMAND, MAKEWPARAM(3, 1), nullptr, 0, false}, {WM_NOTIFY, 0, &apply, 0, true},
               {WM_NOTIFY, 0, &reset, 0, true},              {WM_NOTIFY, 0, &other, 0, false},
               {WM_PAINT, 0, nullptr, 1, true}};
  // Besides the closing buttons and the two notifications, force clears the guard whatever the
  // message is, as the WM_PAINT case shows. A command id of 3 with 1 in the high word leaves it
  // alone, and so does an ordinary control id.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wParam);
    // Set again in each round, because a clearing case empties both fields.
    state_->ruleDialogGuard = 1;
    state_->ruleDialogFeature = reinterpret_cast<FeatureNode*>(const_cast<uint8_t*>(media->node));
    DlgClearRuleGuard(&inst_, c.msg, c.wParam, reinterpret_cast<LPARAM>(c.header), c.force);
    EXPECT_EQ(state_->ruleDialogGuard == 0 && state_->ruleDialogFeature == nullptr, c.cleared);
  }
}

// ---- Refresh and layout ----------------------------------------------------

TEST_F(PageRuntimeTest, ADisabledControlWithARefusalGetsOneIconThatGoesWhenEnabled) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* duplex = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_EDIT_CHOICE_DUPLEX");
  ASSERT_NE(duplex, nullptr);
  ASSERT_NE(media->hwnd, nullptr);
  EXPECT_TRUE(IsWindowEnabled(media->hwnd));
  // The refusal text is what earns a disabled control its icon. Media is still enabled here, so
  // there is no icon yet.
  media->refusalStringId = 10024;
  EXPECT_EQ(PageFindInfoIcon(page, media), nullptr);

  // Duplex at 1 is the value under which the loaded model disables media.
  CtrlSetValue(&inst_, duplex, 1);
  // Run twice on purpose: the second run has to find the icon that is already there and not make
  // another, which the count below proves.
  PageRefresh(&inst_, page, 1);
  PageRefresh(&inst_, page, 1);
  EXPECT_FALSE(IsWindowEnabled(media->hwnd));
  // The mask 0xC holds the disabled state, and 4 in it means disabled. The mask 0x3 holds the
  // hidden state in the same way, with 1 for hidden.
  EXPECT_EQ(media->state & 0xC, 0x4);
  HWND icon = PageFindInfoIcon(page, media);
  ASSERT_NE(icon, nullptr);
  int icons = 0;
  // Walks the page's children and recognises an icon by its window procedure, so icons that belong
  // to other controls would be counted too.
  for (HWND c = GetWindow(page->hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    icons += GetWindowLongPtrW(c, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(InfoIconProc) ? 1 : 0;
  }
  EXPECT_EQ(icons, 1);
  const RECT at = InParent(media->hwnd), r = InParent(icon);
  // The icon is 20 by 20 and its right edge touches the control, unless the page's left edge stops
  // it at 0. Beside a control lower than 20 the bottoms line up: a control from y 100 to 114 gives
  // a top of 94. A taller control shares its top with the icon.
  const LONG top = at.bottom - at.top < 20 ? std::max<LONG>(0, at.bottom - 20) : at.top;
  EXPECT_EQ(r.left, std::max<LONG>(0, at.left - 20));
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right - r.left, 20);
  EXPECT_EQ(r.bottom - r.top, 20);
  EXPECT_EQ(GetWindow(media->hwnd, GW_HWNDNEXT), icon);  // just after the control

  CtrlSetValue(&inst_, duplex, 0);
  // Not forced: the write to duplex alone has to be enough for the refresh to enable media again
  // and remove the icon.
  PageRefresh(&inst_, page, 0);
  EXPECT_TRUE(IsWindowEnabled(media->hwnd));
  EXPECT_EQ(PageFindInfoIcon(page, media), nullptr);
}

TEST_F(PageRuntimeTest, TheIconIsNotShownToARestrictedCallerWhoseRefusalIsCleared) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* duplex = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_EDIT_CHOICE_DUPLEX");
  struct Case {
    uint64_t osKind, noPermission, callSrc;
    bool icon;
  } cases[] = {{1, 1, 1, false}, {2, 1, 1, false}, {3, 1, 1, true}, {1, 0, 1, true}, {1, 1, 0, true}};
  // The icon is withheld where zdmOSKind is 1 or 2 and both zdmNoPermission and zdmCallSrc are 1;
  // the refusal text and the lock kind are then set to 0 as well. The last three cases each change
  // one of these conditions, and the icon appears again.
  for (const Case& c : cases) {
    // Packs the three values into one readable number, so 2, 1, 1 is traced as 211.
    SCOPED_TRACE(c.osKind * 100 + c.noPermission * 10 + c.callSrc);
    // With duplex at 0 the refresh enables media and takes away the icon of the case before, so a
    // leftover cannot pass for a new one.
    CtrlSetValue(&inst_, duplex, 0);
    PageRefresh(&inst_, page, 1);
    // Set in each case because a withholding case leaves both at 0.
    media->refusalStringId = 10024;
    media->lockKind = 7;
    ItemSetValue(&inst_, Item::zdmOSKind, c.osKind);
    ItemSetValue(&inst_, Item::zdmNoPermission, c.noPermission);
    ItemSetValue(&inst_, Item::zdmCallSrc, c.callSrc);
    CtrlSetValue(&inst_, duplex, 1);
    PageRefresh(&inst_, page, 1);
    EXPECT_FALSE(IsWindowEnabled(media->hwnd));
    EXPECT_EQ(PageFindInfoIcon(page, media) != nullptr, c.icon);
    EXPECT_EQ(media->refusalStringId, c.icon ? 10024 : 0);
    EXPECT_EQ(media->lockKind, c.icon ? 7 : 0);
  }
}

TEST_F(PageRuntimeTest, RefreshDoesNothingWhileThePageInitialisesOrFromInsideItself) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* duplex = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_EDIT_CHOICE_DUPLEX");
  ASSERT_NE(duplex, nullptr);
  // Stored before the loop, so any refresh that really ran would disable media. Media still being
  // enabled shows that the call turned back at the guard.
  CtrlSetValue(&inst_, duplex, 1);
  // Both guards are int32_t fields of the state, so a pointer to member lets one body test them in
  // turn.
  for (int32_t InstanceState::*guard : {&InstanceState::pageInitPending, &InstanceState::refreshRunning}) {
    (*state_).*guard = 1;
    PageRefresh(&inst_, page, 1);
    EXPECT_TRUE(IsWindowEnabled(media->hwnd));
    // The guard has to read 1 afterwards: a refresh that turned back must not clear a flag that
    // its outer caller still relies on.
    EXPECT_EQ((*state_).*guard, 1);
    (*state_).*guard = 0;
  }
  // The same call with both guards clear does its work and leaves refreshRunning at 0, ready for
  // the next refresh.
  PageRefresh(&inst_, page, 1);
  EXPECT_FALSE(IsWindowEnabled(media->hwnd));
  EXPECT_EQ(state_->refreshRunning, 0);
}

TEST_F(PageRuntimeTest, AHiddenControlIsAlsoDisabled) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  // The first-use options dialog hides its Cancel button the same way.
  state_->firstRunOptions = 1;
  // The flag is already set at this point, so opening the dialog has to hide the button by itself;
  // no refresh is called before the checks.
  ASSERT_TRUE(OpenPage(1011));
  DialogDescriptor* options = DialogFindById(&inst_, 1011);
  ControlDescriptor* cancel = DialogFindControlById(&inst_, options, 2);
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(cancel->hwnd, nullptr);
  EXPECT_EQ(cancel->state & 0x3, 1);
  EXPECT_EQ(cancel->state & 0xC, 0x4);
  // Reads the style bit and not IsWindowVisible, which would also depend on whether the parent
  // windows are visible.
  EXPECT_FALSE(GetWindowLongW(cancel->hwnd, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(IsWindowEnabled(cancel->hwnd));
  state_->firstRunOptions = 0;
  // Forced, because firstRunOptions is a field of the state and writing it marks no setting item
  // as changed.
  PageRefresh(&inst_, options, 1);
  EXPECT_TRUE(GetWindowLongW(cancel->hwnd, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(IsWindowEnabled(cancel->hwnd));
}

TEST_F(PageRuntimeTest, LayoutShrinksChildrenThatDoNotFitAndKeepsThoseThatDo) {
  struct Case {
    RECT child;
    RECT expected;
  } cases[] = {
      {{0, 0, 600, 400}, {0, 0, 500, 300}},
      {{60, 40, 600, 400}, {50, 30, 500, 300}},
      {{10, 20, 110, 220}, {10, 20, 110, 220}},
  };
  for (const Case& c : cases) {
    // A popup without a border, so its client area is the full 503 by 303. A child that sticks out
    // ends at 500 and 300, three short of each edge, and its left and top move inwards too unless
    // they are 0. A child that fits keeps its place.
    HWND page = Window(WS_POPUP | WS_VISIBLE, 0, 0, 503, 303);
    HWND child = Window(WS_CHILD, c.child.left, c.child.top, c.child.right - c.child.left,
                        c.child.bottom - c.child.top, page, 100);
    // Starts out as pending. The layout has to clear it, since its own first refresh would do
    // nothing while the flag is set.
    state_->pageInitPending = 1;
    PageLayoutChildren(&inst_, page);
    const RECT r = InParent(child);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);  // not a control of a page: shown
    EXPECT_TRUE(IsWindowEnabled(page));
    EXPECT_EQ(state_->pageInitPending, 0);
  }
}

// ---- Page procedure ----------------------------------------------------------

TEST_F(PageRuntimeTest, MeasureItemIsAnsweredFromTheCellTableBeforeThePageExists) {
  // A plain window with no page behind it. Windows can send WM_MEASUREITEM for owner-drawn
  // controls while a dialog is still being created, ahead of WM_INITDIALOG, so the answer has to
  // come from the control id alone.
  HWND window = Window(WS_POPUP, 0, 0, 100, 100);
  struct Case {
    UINT id;
    UINT width, height;
    INT_PTR answer;
  } cases[] = {{2001, 108, 107, TRUE}, {2139, 108, 107, TRUE}, {2009, 16, 14, TRUE},
               {2164, 16, 16, TRUE},   {1121, 7, 9, TRUE},     {4242, 7, 9, FALSE}};
  for (const Case& c : cases) {
    MEASUREITEMSTRUCT measure{};
    measure.CtlID = c.id;
    // 7 and 9 serve as markers. Control 1121 is answered with TRUE and keeps them, 4242 is
    // answered with FALSE and keeps them too, and the other cases replace them with the size of
    // their cell.
    measure.itemWidth = 7;
    measure.itemHeight = 9;
    EXPECT_EQ(PageDialogProc(window, WM_MEASUREITEM, c.id, reinterpret_cast<LPARAM>(&measure)), c.answer) << c.id;
    EXPECT_EQ(measure.itemWidth, c.width) << c.id;
    EXPECT_EQ(measure.itemHeight, c.height) << c.id;
  }
}

TEST_F(PageRuntimeTest, ContextHelpOfAGroupBoxGoesToThePageWindow) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  struct Case {
    uint16_t kind;
    UINT msg;
    bool toPage;
    UINT command;
  } cases[] = {{kKindGroupBox, WM_CONTEXTMENU, true, HELP_CONTEXTMENU},
               {43, WM_CONTEXTMENU, false, HELP_CONTEXTMENU},
               {kKindGroupBox, WM_HELP, false, HELP_WM_HELP}};
  // Only a group box asked through WM_CONTEXTMENU hands the call to the page window. Another kind,
  // or the same group box asked through WM_HELP, gets its help on its own window, and the pair of
  // control id and help id stays the same in each case.
  for (const Case& c : cases) {
    HostHelpReset();
    const uint16_t kind = media->kind;
    // The kind is borrowed for a single call and put back, because the open page goes on using
    // this descriptor.
    media->kind = c.kind;
    // Clears the hidden state, since a hidden control gets no help at all.
    media->state &= ~0x3;
    ShowControlHelp(page->hwnd, media->hwnd, c.msg);
    media->kind = kind;
    const auto calls = HostHelpJournal();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].window, c.toPage ? page->hwnd : media->hwnd);
    EXPECT_EQ(calls[0].command, c.command);
    EXPECT_EQ(calls[0].pairs, (std::vector<DWORD>{media->controlId, media->helpId}));
  }
  media->state = (media->state & ~0x3) | 1;  // hidden: no help
  HostHelpReset();
  ShowControlHelp(page->hwnd, media->hwnd, WM_CONTEXTMENU);
  EXPECT_TRUE(HostHelpJournal().empty());
}

TEST_F(PageRuntimeTest, APageThatIsNotTheFirstSavesNothingOnApply) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  // Names some other page as the first one, and only the first page saves on apply.
  state_->firstPageId = static_cast<uint16_t>(page->dialogId + 1);
  // 7 is a marker. A save leaves 1 here, as the next test shows, so a 7 that survives means that
  // nothing was saved.
  ItemSetCodeById(&inst_, Item::wdmUIStart, 7);
  heard_ = Heard{};
  NMHDR apply{GetParent(page->hwnd), 0, PSN_APPLY};
  SendMessageW(page->hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  // A dialog procedure passes the result of a notification back through DWLP_MSGRESULT, so that is
  // where the sheet's answer is read.
  EXPECT_EQ(GetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT), PSNRET_NOERROR);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::wdmUIStart), 7u);
  EXPECT_FALSE(HeardEvent(kUcfEventDocumentApplied));
  // The press of OK is noted even on a page that saves nothing, and the running flag has to be
  // back at 0 for the next apply.
  EXPECT_EQ(state_->okPressed, 1);
  EXPECT_EQ(state_->applyRunning, 0);
}

// What the sheet's frame and the sheet service saw of an apply.
std::vector<UINT> gFrameMessages;
// One entry for each call of the service, so the length also tells how often it was called.
std::vector<uint64_t> gUiStartAtApply;
// The service gets no instance among its arguments, so the test leaves it here before the apply.
SettingsInstance* gApplyInstance = nullptr;
LRESULT FrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The property sheet messages lie above WM_USER; the filter keeps the system's ordinary window
  // messages out of the record.
  if (msg >= WM_USER) gFrameMessages.push_back(msg);
  return DefWindowProcW(window, msg, wParam, lParam);
}
LONG_PTR SheetService(HANDLE, UINT, LPARAM, LPARAM) {
  // Reads the item in the middle of the apply, the only moment at which its temporary value can be
  // seen.
  gUiStartAtApply.push_back(ItemGetCodeById(gApplyInstance, Item::wdmUIStart));
  return 1;
}

TEST_F(PageRuntimeTest, TheFirstDocumentPageSavesOnceOnApply) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* row = nullptr;
  media = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_PRESET_CHOICE_MEDIATYPE");
  // The page is looked up without being opened, because here it has to be created as a child of
  // the frame.
  for (uint32_t d = 0; d < inst_.dialogCount; ++d) {
    DialogDescriptor* r = &inst_.dialogs[d];
    if (media >= r->controls && media < r->controls + r->controlCount) row = r;
  }
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->kindFlags & kDialogDocumentPage, 0);
  HWND frame = Window(WS_POPUP, 0, 0, 500, 400);
  // The frame stands where the property sheet would be, so what the page sends to its parent can
  // be recorded.
  SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameProc));
  ASSERT_TRUE(OpenPage(row->dialogId, frame));
  // Opening the page made it the first one, which is what entitles it to save.
  EXPECT_EQ(state_->firstPageId, row->dialogId);
  gFrameMessages.clear();
  gUiStartAtApply.clear();
  gApplyInstance = &inst_;
  // Installed only after the page is open and taken out right after the apply, so the calls
  // counted belong to the apply alone.
  state_->pfnComPropSheet = SheetService;
  state_->sheetMode = 1;
  heard_ = Heard{};
  NMHDR apply{frame, 0, PSN_APPLY};
  SendMessageW(row->hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  state_->pfnComPropSheet = nullptr;
  EXPECT_EQ(GetWindowLongPtrW(row->hwnd, DWLP_MSGRESULT), PSNRET_NOERROR);
  // One call, during which wdmUIStart was 0; the next line finds it back at 1. The order is part
  // of the contract, since the service sees the item while it is 0.
  EXPECT_EQ(gUiStartAtApply, (std::vector<uint64_t>{0}));
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::wdmUIStart), 1u);
  // PSM_UNCHANGED tells a property sheet that the page has no unsaved changes. It has to be the
  // only message of this range that reached the frame.
  EXPECT_EQ(gFrameMessages, (std::vector<UINT>{PSM_UNCHANGED}));
  EXPECT_TRUE(HeardEvent(kUcfEventDocumentApplied));
  EXPECT_EQ(heard_.commands, (std::vector<uint16_t>{326}));
  EXPECT_EQ(state_->okPressed, 1);
  // The save also clears the item changes, so a later refresh without force does not take them up
  // again.
  EXPECT_EQ(PageAnyItemChanged(&inst_), 0);
}

TEST_F(PageRuntimeTest, ARefusingPageRuleKeepsTheSheetOpenAndSavesNothing) {
  // The page's own feature carries the warning, as a model ships it: no
  // control of the page has the page's keyword.
  ASSERT_TRUE(LoadModel("page_own_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  // Guards the premise of the test: the rule must be found through the page's own node, and not
  // through a control that shares its keyword.
  ASSERT_EQ(DialogFindControlByKeyword(&inst_, page, static_cast<uint16_t>(page->keywordId)), nullptr);
  // The refused apply of the first page saves nothing.
  state_->firstPageId = page->dialogId;
  // The marker again: 7 stays only if no save touches the item.
  ItemSetCodeById(&inst_, Item::wdmUIStart, 7);
  // CtrlSetValue stores without consulting the rules, so the warning is left for the apply to
  // raise.
  CtrlSetValue(&inst_, media, Code("IDS_MEDIATYPE_TRANSPARENCY"));
  HostUiScriptSet({HostUiStep::Answer(IDCANCEL)});
  NMHDR apply{nullptr, 0, PSN_APPLY};
  SendMessageW(page->hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  // This result keeps the sheet open with the same page in front.
  EXPECT_EQ(GetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT), PSNRET_INVALID_NOCHANGEPAGE);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::wdmUIStart), 7u);
  EXPECT_EQ(HostMessageBoxJournal().size(), 1u);
  EXPECT_EQ(state_->applyRunning, 0);
  // The check itself, on a page that is not the first (which saves).
  state_->firstPageId = 1;
  struct Case {
    const char* name;
    const char* media;
    int answer;  // of the warning; 0: no box expected
    LONG_PTR result;
  } const cases[] = {
      {"the default warning, cancelled", "IDS_MEDIATYPE_TRANSPARENCY", IDCANCEL, PSNRET_INVALID_NOCHANGEPAGE},
      {"the default warning, confirmed", "IDS_MEDIATYPE_TRANSPARENCY", IDOK, PSNRET_NOERROR},
      {"an information box only", "IDS_MEDIATYPE_THICK", IDOK, PSNRET_NOERROR},
      {"no warning", "IDS_MEDIATYPE_NORMAL", 0, PSNRET_NOERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlSetValue(&inst_, media, Code(c.media));
    HostUiScriptReset();
    if (c.answer != 0) HostUiScriptSet({HostUiStep::Answer(c.answer)});
    SendMessageW(page->hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
    EXPECT_EQ(GetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT), c.result);
    EXPECT_EQ(HostMessageBoxJournal().size(), c.answer != 0 ? 1u : 0u);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    // Holds for the confirmed cases as well, since this page no longer counts as the first and
    // therefore saves nothing.
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::wdmUIStart), 7u);
  }
}

TEST_F(PageRuntimeTest, ARefusingPageRuleStopsAPresetSave) {
  ASSERT_TRUE(LoadModel("page_own_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  // Stored without a question, so the one box counted below has to come from the save command.
  CtrlSetValue(&inst_, media, Code("IDS_MEDIATYPE_TRANSPARENCY"));
  heard_ = Heard{};
  HostUiScriptSet({HostUiStep::Answer(IDCANCEL)});
  SendMessageW(page->hwnd, WM_COMMAND, MAKEWPARAM(kCmdSaveNewPreset, BN_CLICKED), 0);
  // The warning was shown and refused: the save dialog never opened.
  EXPECT_EQ(HostMessageBoxJournal().size(), 1u);
  // A second box without a scripted answer would be reported here.
  EXPECT_TRUE(HostUiScriptErrors().empty());
  EXPECT_EQ(Refused(), 1);
  // The saving flag stays clear, so a refused save leaves no half-started state behind.
  EXPECT_EQ(InstGetChangeFlags(&inst_) & kChangePresetSaving, 0u);
}

// ---- Control kinds -----------------------------------------------------------

TEST_F(PageRuntimeTest, TheKindTableHasItsRowsAndOnlyTheirKindsAreSubclassed) {
  int rows = 0;
  // Looking up a row by its own kind has to lead back to that same row, which would fail for a
  // kind listed twice.
  for (const ControlKind* k = ControlKindTable(); rows < kControlKindCount; ++k, ++rows) {
    EXPECT_EQ(CtrlFindKind(k->kind), k);
  }
  // Kinds without a row, among them 0 and numbers far above the others, have to give null and not
  // a neighbouring row.
  for (uint16_t kind : {0, 7, 25, 66, 103, 200}) EXPECT_EQ(CtrlFindKind(kind), nullptr) << kind;

  HWND page = Window(WS_POPUP, 0, 0, 200, 200);
  struct Case {
    uint16_t kind;
    int hookAnswer;
    bool subclassed;
  } cases[] = {{43, 0, true}, {21, 0, true}, {7, 0, false}, {43, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    HWND window = Window(WS_CHILD, 0, 0, 20, 20, page, 300);
    const LONG_PTR own = GetWindowLongPtrW(window, GWLP_WNDPROC);
    ControlDescriptor control{};
    control.controlId = 300;
    control.kind = c.kind;
    control.hwnd = window;
    // Answers only WM_INITDIALOG. With 1 the module takes the control over, so kind 43 is
    // subclassed in the first case and left with its own procedure in the last.
    heard_.answer = [&](UINT message, ControlDescriptor*) { return message == WM_INITDIALOG ? c.hookAnswer : 0; };
    // Called twice because a second subclassing would save the replacement as the original
    // procedure, and the replacement would then call itself without end. The check of savedWndProc
    // against the original catches that.
    CtrlInit(&inst_, nullptr, &control);
    CtrlInit(&inst_, nullptr, &control);  // once only
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC) != own, c.subclassed);
    EXPECT_EQ(control.savedWndProc != nullptr, c.subclassed);
    if (c.subclassed) {
      EXPECT_EQ(reinterpret_cast<LONG_PTR>(control.savedWndProc), own);
      // The window's user data points to the descriptor, so the descriptor must stay at its
      // address for as long as the window lives.
      EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&control));
    }
    // Destroyed inside the loop, while the descriptor behind its user data still exists and before
    // the next case uses id 300 again.
    DestroyWindow(window);
  }
}

TEST_F(PageRuntimeTest, HooksSeeEveryCommandAndMessageExceptTheIgnoredOnes) {
  ControlDescriptor control{};
  control.controlId = 2001;
  control.kind = kKindPresetList;
  struct Case {
    UINT msg;
    uint16_t state;
    bool heard;
  } cases[] = {{WM_RBUTTONDOWN, 0, false}, {WM_LBUTTONDOWN, 0, true}, {WM_LBUTTONDOWN, 1, false},
               {WM_LBUTTONDOWN, 2, true}};
  // The right button press is never passed on, and a control in hidden state 1 hears nothing.
  // State 2 in the same bits does not silence it.
  for (const Case& c : cases) {
    heard_ = Heard{};
    control.state = c.state;
    CtrlHandleMessage(&inst_, nullptr, &control, c.msg, 0, 0);
    EXPECT_EQ(!heard_.controlMessages.empty(), c.heard) << c.msg << " " << c.state;
  }
  control.state = 0;
  heard_ = Heard{};
  // The command names 2002 while the control is 2001, and the hook is told all the same: a module
  // sees commands of other controls and has to check the id itself.
  EXPECT_EQ(CtrlHandleCommand(&inst_, nullptr, &control, MAKEWPARAM(2002, 0), 0), 0);
  ASSERT_EQ(heard_.controlMessages.size(), 1u);
  EXPECT_EQ(heard_.controlMessages[0].first, static_cast<UINT>(WM_COMMAND));
}

TEST_F(PageRuntimeTest, ExtraDataIsFoundOnlyByItsTagAndCellsByTheirFirstRow) {
  // The block begins with a tag that says which structure it is. Asking with another tag gives
  // null, so a caller cannot read the data as the wrong type.
  static const ExtraPreviewItems preview{{kExtraPreviewItems}, {}};
  ControlDescriptor control{};
  control.extra = &preview;
  EXPECT_EQ(CtrlGetExtra(&control, kExtraPreviewItems), &preview);
  EXPECT_EQ(CtrlGetExtra(&control, kExtraChoice), nullptr);
  control.extra = nullptr;
  EXPECT_EQ(CtrlGetExtra(&control, kExtraPreviewItems), nullptr);
  int rows = 0, ids = 0;
  for (const ListCell* row = ListCellTable(); row->controlId != 0; ++row, ++rows) {
    // Counts the rows that a lookup by their own id leads back to. When an id occurs more than
    // once only its first row counts, so 112 is the number of different ids and not of rows.
    ids += CtrlFindCellSize(row->controlId) == row ? 1 : 0;
  }
  EXPECT_EQ(ids, 112);
  EXPECT_EQ(CtrlFindCellSize(4242), nullptr);
}

}  // namespace

namespace {

// Adds a frame with OK and Cancel around the page, because the preset editor works by changing the
// frame's own buttons.
class PresetEditorTest : public PageRuntimeTest {
 protected:
  // A sheet frame with OK 75 wide at x 200 and Cancel at x 285, and the
  // media page opened in it through the sheet's page procedure.
  HWND OpenInFrame(uint32_t flags, DialogDescriptor** page) {
    frame_ = Window(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    ok_ = CreateWindowExW(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 200, 260, 75, 23, frame_,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(IDOK)), nullptr, nullptr);
    CreateWindowExW(0, u"BUTTON", u"Cancel", WS_CHILD | WS_VISIBLE, 285, 260, 75, 23, frame_,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(IDCANCEL)), nullptr, nullptr);
    ControlDescriptor* media = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_PRESET_CHOICE_MEDIATYPE");
    for (uint32_t d = 0; d < inst_.dialogCount; ++d) {
      DialogDescriptor* row = &inst_.dialogs[d];
      if (media >= row->controls && media < row->controls + row->controlCount) *page = row;
    }
    HMODULE module = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
    // The sheet variant of the page procedure expects a pointer to the sheet page in WM_INITDIALOG
    // and finds the instance in its lParam, whereas PageDialogProc is given the instance directly.
    PROPSHEETPAGEW sheetPage{};
    sheetPage.dwSize = sizeof(sheetPage);
    sheetPage.pszTemplate = MAKEINTRESOURCEW((*page)->dialogId);
    sheetPage.lParam = reinterpret_cast<LPARAM>(&inst_);
    // The preset editor opens from a running sheet: the table is bound.
    PageBindControls(&inst_, nullptr);
    // Everything is cleared first, so that only the flags of the case are in force when
    // WM_INITDIALOG runs.
    InstClearChangeFlags(&inst_, 0xFFFFFFFFu);
    InstSetChangeFlags(&inst_, flags);
    // A child of the frame, so the fixture's list does not need it; destroying the frame removes
    // the page as well.
    HWND window = CreateDialogParamW(module, MAKEINTRESOURCEW((*page)->dialogId), frame_, PageSheetDialogProc,
                                     reinterpret_cast<LPARAM>(&sheetPage));
    Pump();
    return window;
  }
  std::u16string Text(HWND window) {
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
  }
  std::u16string String(uint16_t id) {
    WCHAR text[128] = {};
    ResLoadString(&inst_, id, text, 128, 0);
    return text;
  }
  HWND frame_ = nullptr;
  HWND ok_ = nullptr;
};

TEST_F(PresetEditorTest, TheSheetsOkButtonBecomesTheSaveButtonsByTheChangeFlags) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  struct Case {
    uint32_t flags;
    int okId;
    uint16_t okText;
    bool newButton;
  } cases[] = {{kChangePresetNew | kChangePresetOverwrite, kCmdOverwritePreset, 373, true},
               {kChangePresetNew, kCmdSaveNewPreset, 372, false},
               {kChangePresetOverwrite, kCmdOverwritePreset, 373, false}};
  // With both flags set, OK becomes the overwrite button and a second button for saving as new is
  // added. With one flag, OK takes over that single job and no button is added.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    DialogDescriptor* page = nullptr;
    HWND window = OpenInFrame(c.flags, &page);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(page->hwnd, window);
    EXPECT_EQ(GetDlgCtrlID(ok_), c.okId);
    EXPECT_EQ(Text(ok_), String(c.okText));
    const RECT okRect = InParent(ok_);
    // OK ran from 200 to 275. It grows to 100 wide while its right edge stays at 275, so it now
    // starts at 175 and does not run into Cancel at 285.
    EXPECT_EQ(okRect.left, 175);
    EXPECT_EQ(okRect.right - okRect.left, 100);
    // When OK itself carries the id for saving as new, GetDlgItem would return OK, so the lookup
    // is skipped in that case.
    HWND made = c.okId == kCmdSaveNewPreset ? nullptr : GetDlgItem(frame_, kCmdSaveNewPreset);
    EXPECT_EQ(made != nullptr, c.newButton);
    if (made != nullptr) {
      const RECT r = InParent(made);
      // The gap of 10 between OK and Cancel is repeated on the left: 175 - 10 - 100 = 65.
      EXPECT_EQ(r.left, 65);
      EXPECT_EQ(r.top, 260);
      EXPECT_EQ(r.right - r.left, 100);
      EXPECT_EQ(Text(made), String(372));
      // The new button must not be a default button too, since OK already is the one that Enter
      // presses.
      EXPECT_EQ(GetWindowLongW(made, GWL_STYLE) & BS_DEFPUSHBUTTON, 0);
    }
    // The two request flags are used up and replaced by one that says the buttons were changed, so
    // the same request is not carried out twice.
    EXPECT_NE(InstGetChangeFlags(&inst_) & kChangeSheetButtons, 0u);
    EXPECT_EQ(InstGetChangeFlags(&inst_) & (kChangePresetNew | kChangePresetOverwrite), 0u);

    // Apply in the preset editor saves the preset instead of the settings.
    state_->firstPageId = page->dialogId;
    ItemSetCodeById(&inst_, Item::wdmUIStart, 7);
    NMHDR apply{frame_, 0, PSN_APPLY};
    SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
    // The sheet stays open because the save is only posted here; closing would destroy the page
    // before the command arrives.
    EXPECT_EQ(GetWindowLongPtrW(window, DWLP_MSGRESULT), PSNRET_INVALID_NOCHANGEPAGE);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::wdmUIStart), 7u);
    MSG posted{};
    // Taken from the queue by hand and never dispatched, so the save itself does not run in this
    // test.
    ASSERT_TRUE(PeekMessageW(&posted, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    // Where both buttons exist, apply means overwriting; saving as new is posted only when it is
    // the sole choice.
    EXPECT_EQ(LOWORD(posted.wParam), c.okId == kCmdOverwritePreset || c.newButton ? kCmdOverwritePreset
                                                                                  : kCmdSaveNewPreset);
    // Takes the page and both or all three buttons with it, so the next case starts on a fresh
    // frame.
    DestroyWindow(frame_);
    Pump();
    EXPECT_EQ(page->hwnd, nullptr);  // forgotten with the window
  }
}

TEST_F(PresetEditorTest, OverwritingUnderAnEmptyNameIsRefusedWithItsMessage) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  DialogDescriptor* page = nullptr;
  HWND window = OpenInFrame(kChangePresetOverwrite, &page);
  ASSERT_NE(window, nullptr);
  HostUiScriptSet({HostUiStep::Answer(IDOK)});
  heard_ = Heard{};
  // No name has been typed since the page was opened, so the command meets an empty one and has to
  // stop at message 10031.
  SendMessageW(window, WM_COMMAND, kCmdOverwritePreset, 0);
  const auto boxes = HostMessageBoxJournal();
  ASSERT_EQ(boxes.size(), 1u);
  WCHAR text[kInstTextChars] = {};
  ResLoadString(&inst_, 10031, text, kInstTextChars, 0);
  EXPECT_EQ(boxes[0].text, std::u16string(text));
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
  // The refusal is also reported to the modules, exactly once.
  EXPECT_EQ(Refused(), 1);
  MSG posted{};
  EXPECT_FALSE(PeekMessageW(&posted, window, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));  // the sheet stays
}

TEST_F(PageRuntimeTest, OkWaitsWhileAConflictBoxOfThePageIsQueued) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  // Puts a conflict box in the queue by hand, the way a numeric edit leaves one behind. OK must
  // not end the dialog before that question has been shown.
  PostMessageW(page->hwnd, kMsgShowConflict, media->controlId, 0);
  SendMessageW(page->hwnd, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(page->hwnd != nullptr, true);  // not ended
  EXPECT_TRUE(IsWindow(page->hwnd));
  heard_ = Heard{};
  // Delivers the waiting message, after which the queue no longer holds the dialog back.
  Pump();
  SendMessageW(page->hwnd, WM_COMMAND, IDCANCEL, 0);  // nothing queued: the dialog ends
  EXPECT_EQ(page->hwnd, nullptr);
  // Cancel ended the dialog, and the earlier OK that was held back has left no trace in okPressed.
  EXPECT_EQ(state_->okPressed, 0);
  EXPECT_TRUE(HeardEvent(kUcfEventSubDialogButton));
}

}  // namespace

namespace {

TEST_F(PageRuntimeTest, AFramedButtonDrawsItsCaptionPlainOrEmbossedWhenDisabled) {
  HWND parent = Window(WS_POPUP, 0, 0, 200, 100);
  HWND button = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, parent, nullptr, nullptr,
                                nullptr);
  HDC screen = GetDC(nullptr);
  // Drawing goes to a memory bitmap larger than the button. The test reads the journal of drawing
  // calls, so no pixels are compared.
  HDC hdc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 40);
  HGDIOBJ old = SelectObject(hdc, bitmap);
  ReleaseDC(nullptr, screen);
  const RECT rect{0, 0, 80, 24};
  struct Case {
    bool enabled;
    uint16_t captionId;
    // The disabled case expects white first and grey second; the order matters, because the grey
    // text has to lie on top of its white shadow.
    std::vector<COLORREF> colours;  // of the DrawTextW calls, in order
  } cases[] = {{true, 0, {GetTextColor(hdc)}},
               {false, 0, {RGB(255, 255, 255), GetSysColor(COLOR_GRAYTEXT)}},
               {true, kButtonNoCaption, {}}};
  for (const Case& c : cases) {
    EnableWindow(button, c.enabled ? TRUE : FALSE);
    state_->buttonCaptionId = c.captionId;
    // Switched on just around the call, so drawing done by EnableWindow or by the set-up stays out
    // of the journal.
    HostDrawJournalEnable(true);
    const int width = DrawFramedControl(&inst_, nullptr, nullptr, button, hdc, &rect, 2, 0, 0);
    std::vector<HostDrawRecord> texts;
    for (const HostDrawRecord& r : HostDrawJournalTake()) {
      if (r.function == "DrawTextW") texts.push_back(r);
    }
    HostDrawJournalEnable(false);
    ASSERT_EQ(texts.size(), c.colours.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].text, u"...");
      EXPECT_EQ(texts[i].color, c.colours[i]);
    }
    if (texts.size() == 2) {  // the white copy one pixel down and right
      EXPECT_EQ(texts[0].at.x, texts[1].at.x + 1);
      EXPECT_EQ(texts[0].at.y, texts[1].at.y + 1);
    }
    // The returned width is positive only when a caption was drawn; with kButtonNoCaption it is
    // not.
    EXPECT_EQ(width > 0, !c.colours.empty());
  }
  // The bitmap has to leave the device context first, because GDI does not delete a bitmap that is
  // still selected.
  SelectObject(hdc, old);
  DeleteObject(bitmap);
  DeleteDC(hdc);
}

TEST_F(PageRuntimeTest, AClickOnTheInformationIconShowsTheRefusalOrTheLockText) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* duplex = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_EDIT_CHOICE_DUPLEX");
  // Set before the refresh, which is the step that decides whether media gets an icon.
  media->refusalStringId = 10024;
  CtrlSetValue(&inst_, duplex, 1);
  PageRefresh(&inst_, page, 1);
  HWND icon = PageFindInfoIcon(page, media);
  ASSERT_NE(icon, nullptr);
  HostUiScriptSet({HostUiStep::Answer(IDOK)});
  // The icon reacts to the release of the button, and the position lies inside its 20 by 20 area.
  SendMessageW(icon, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  const auto boxes = HostMessageBoxJournal();
  ASSERT_EQ(boxes.size(), 1u);
  WCHAR text[kInstTextChars] = {};
  ResLoadString(&inst_, 10024, text, kInstTextChars, 0);
  EXPECT_EQ(boxes[0].text, std::u16string(text));
  EXPECT_EQ(boxes[0].caption, std::u16string(state_->printerName));
  EXPECT_EQ(boxes[0].type, MB_ICONINFORMATION);
  // The box belongs to the control that the icon explains and not to the icon, which a later
  // refresh may destroy.
  EXPECT_EQ(boxes[0].owner, media->hwnd);
}

}  // namespace

namespace {

TEST_F(PageRuntimeTest, ASettingChangedUnderAUserPresetMakesTheSelectionCustom) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  struct Case {
    uint32_t item;
    uint64_t preset, after;
  } cases[] = {{Item::dmOrientation, 121, 118},
               {Item::zdmUIModeChange, 121, 121},
               {Item::wdmChapterNum, 121, 121},
               {Item::dmOrientation, 118, 118},
               {Item::dmOrientation, 119, 118},
               {Item::dmOrientation, 134, 118}};
  // 118 stands for no preset. A change of the orientation turns 119, 121 and 134 into 118, and 118
  // stays as it is. Changes of zdmUIModeChange and wdmChapterNum do not count as leaving the
  // preset, so 121 survives them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item * 1000 + c.preset);
    ItemSetCodeById(&inst_, Item::zdmPresetNo, c.preset);
    // Comes after the preset is stored and before the item is written, so the item under test is
    // the only change the refresh sees.
    PageClearItemChanges(&inst_);
    ItemSetValue(&inst_, c.item, 2);
    // Must not be forced: with force every item counts as changed, and the cases that keep their
    // preset would prove nothing.
    PageRefresh(&inst_, page, 0);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmPresetNo), c.after);
  }
}

}  // namespace

namespace {

TEST_F(PageRuntimeTest, TheStampDialogClosesWithOkOnlyOverABitmapFile) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  // A file whose header names a BITMAPINFOHEADER, and one that does not.
  std::vector<uint8_t> bitmap(64, 0);
  // A bitmap file opens with the letters BM. Its file header is 14 bytes long, so offset 14 holds
  // the size field of the info header, and 40 is the size of a BITMAPINFOHEADER.
  bitmap[0] = 'B';
  bitmap[1] = 'M';
  bitmap[14] = 40;
  std::vector<uint8_t> text(64, 'x');
  for (const auto& [name, bytes] : {std::pair{u"C:\\stamp.bmp", &bitmap}, std::pair{u"C:\\stamp.txt", &text}}) {
    // The stream closes at the end of each round, so both files are complete on disk before a
    // dialog opens them.
    std::ofstream out(root_.Host(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  }
  struct Case {
    const char16_t* path;
    bool closes;
  } cases[] = {{u"", false}, {u"C:\\stamp.txt", false}, {u"C:\\missing.bmp", false}, {u"C:\\stamp.bmp", true}};
  // The empty path, the text file and the missing file each keep the dialog open with one box.
  // Only the file with the bitmap header closes it, and then without a box.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    // Opened anew in each case, since a case that closes leaves no dialog to go on with.
    ASSERT_TRUE(OpenPage(1023));
    DialogDescriptor* page = DialogFindById(&inst_, 1023);
    ASSERT_NE(page->hwnd, nullptr);
    SetDlgItemTextW(page->hwnd, 2341, c.path);
    HostUiScriptReset();
    if (!c.closes) HostUiScriptSet({HostUiStep::Answer(IDOK)});
    // Remembered here because page->hwnd becomes null once the dialog closes.
    HWND window = page->hwnd;
    SendMessageW(window, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(page->hwnd == nullptr, c.closes);
    EXPECT_EQ(state_->okPressed, c.closes ? 1 : 0);
    const auto boxes = HostMessageBoxJournal();
    ASSERT_EQ(boxes.size(), c.closes ? 0u : 1u);
    if (!c.closes) {
      ExpectFileRefused(boxes[0].text, c.path);
    }
    // A refused case leaves the dialog open, and it has to go before the next case opens the same
    // page.
    DestroyWindow(window);
  }
}

}  // namespace

namespace {

TEST_F(PageRuntimeTest, TheOverlayDialogClosesWithOkOnlyOverAReadableOverlayFile) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  // All four files exist with the same content, so between them only the name can decide.
  for (const char16_t* name : {u"C:\\form.ypo", u"C:\\FORM2.YPO", u"C:\\form.txt", u"C:\\form.ypox"}) {
    std::ofstream out(root_.Host(name), std::ios::binary);
    out << "overlay";
  }
  struct Case {
    const char16_t* path;
    bool closes;
  } cases[] = {{u"", false},          {u"C:\\form.txt", false},  {u"C:\\missing.ypo", false},
               {u"C:\\form.ypox", false}, {u"ypo", false},             {u"C:\\form.ypo", true},
               {u"C:\\FORM2.YPO", true}};
  // The ending has to be .ypo in either case of letters: FORM2.YPO passes, while form.ypox and a
  // bare ypo without the dot do not. missing.ypo has the right ending and is refused because no
  // such file exists.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    ASSERT_TRUE(OpenPage(1037));
    DialogDescriptor* page = DialogFindById(&inst_, 1037);
    ASSERT_NE(page->hwnd, nullptr);
    SetDlgItemTextW(page->hwnd, 2586, c.path);
    HostUiScriptReset();
    if (!c.closes) HostUiScriptSet({HostUiStep::Answer(IDOK)});
    HWND window = page->hwnd;
    SendMessageW(window, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(page->hwnd == nullptr, c.closes);
    EXPECT_EQ(state_->okPressed, c.closes ? 1 : 0);
    const auto boxes = HostMessageBoxJournal();
    ASSERT_EQ(boxes.size(), c.closes ? 0u : 1u);
    if (!c.closes) {
      ExpectFileRefused(boxes[0].text, c.path);
      EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    }
    DestroyWindow(window);
  }
}

TEST_F(PageRuntimeTest, AFeaturePageAsksTheFirstHoldingAlertAndGetsTheAnswer) {
  ASSERT_TRUE(LoadModel("page_rules.zmd"));
  ControlDescriptor* media = nullptr;
  DialogDescriptor* page = OpenPageOf("KVD_IDC_PRESET_CHOICE_MEDIATYPE", &media);
  ASSERT_NE(page, nullptr);
  struct Case {
    const char* option;
    int answer;  // 0: no alert holds, no box
    UINT type;
  } cases[] = {{"IDS_MEDIATYPE_NORMAL", 0, 0},
               {"IDS_MEDIATYPE_TRANSPARENCY", IDCANCEL, MB_OKCANCEL | MB_ICONWARNING},
               {"IDS_MEDIATYPE_THICK", IDOK, MB_OK | MB_ICONINFORMATION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    CtrlSetValue(&inst_, media, Code(c.option));
    HostUiScriptReset();
    if (c.answer != 0) HostUiScriptSet({HostUiStep::Answer(c.answer)});
    // Returns the user's answer itself, or 0 when no alert holds, so a caller can tell a cancelled
    // warning from a page without one.
    EXPECT_EQ(PageCheckNodeConflict(&inst_, page, media->node), c.answer);
    const auto boxes = HostMessageBoxJournal();
    ASSERT_EQ(boxes.size(), c.answer != 0 ? 1u : 0u);
    if (c.answer != 0) {
      EXPECT_EQ(boxes[0].type, c.type);
      // The box belongs to the page and not to a control, since the question is asked about a
      // feature node.
      EXPECT_EQ(boxes[0].owner, page->hwnd);
    }
    EXPECT_EQ(CtrlGetValue(&inst_, media), Code(c.option));  // asking changes nothing
  }
  // A page without a feature node has nothing to ask and counts as free of conflict.
  EXPECT_EQ(PageCheckNodeConflict(&inst_, page, nullptr), 0);
}

}  // namespace
