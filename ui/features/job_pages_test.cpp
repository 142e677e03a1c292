/*
 * Drives the page, command and event handlers of the job and device pages against loaded models
 * and compares the answers and side effects with tables of cases. The fixture appends a recording
 * row behind the driver's rows, so paints, control re-initialisation and the wait window's text
 * can be seen from outside. A test first loads a model, then installs the device or plug-in
 * library if it needs one, opens pages and gives controls windows, and only then sends messages.
 * Cases in one table share the settings instance, so each pass resets the values it checks, and
 * cases that install a library come last.
 */
#include "ui/features/job_pages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/ui_script.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/constant_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/page_binding.h"
#include "ui/features/features_fixture_test.h"
#include "ui/services/job_glue.h"

namespace {

// What a row placed after the driver's rows saw: the controls that got
// WM_PAINT or WM_INITDIALOG, and the wait window's text while the device
// was read.
struct Heard {
  std::vector<uint16_t> painted;
  std::vector<uint16_t> initialised;
  // Gets one entry for each read-done event, so an empty list means that the device was not read
  // at all.
  std::vector<std::u16string> waitSeen;
  // Must be filled before the first read-done event, because the wait window is looked up by this
  // title.
  std::u16string waitTitle;
};
// The row's handlers are plain functions in a table, so they reach the running test's recorder
// through this pointer. It is null outside SetUp and TearDown, and the handlers then do nothing.
Heard* g_heard = nullptr;

// Only listens: it returns 0 for every message, so recording does not swallow anything. Messages
// for the page itself come with a null control and are not recorded.
int HeardControl(SettingsInstance*, DialogDescriptor*, ControlDescriptor* control, UINT message, WPARAM, LPARAM,
                 void*) {
  if (g_heard == nullptr || control == nullptr) return 0;
  if (message == WM_PAINT) g_heard->painted.push_back(control->controlId);
  if (message == WM_INITDIALOG) g_heard->initialised.push_back(control->controlId);
  return 0;
}
int HeardEvent(SettingsInstance*, uint32_t event, void* data, void*) {
  if (g_heard == nullptr) return 0;
  // The answer goes into the caller's 32-bit word, while the return value stays 0 as for the
  // events the row merely watches.
  if (event == kUcfEventBidiDetails) *static_cast<uint32_t*>(data) = 1;
  if (event == kUcfEventBidiReadDone) {
    // The event arrives while the wait window should still be up, so its text can be read here;
    // after the query returns it would be too late.
    HWND wait = FindWindowW(nullptr, g_heard->waitTitle.c_str());
    WCHAR text[200] = {};
    if (wait != nullptr) GetDlgItemTextW(wait, 5005, text, 200);
    // A missing window is recorded as its own text, so that it cannot be confused with a window
    // whose text is empty.
    g_heard->waitSeen.push_back(wait != nullptr ? std::u16string(text) : u"<none>");
  }
  return 0;
}
int HeardCommand(SettingsInstance*, uint16_t, void*) { return 0; }

bool Contains(const std::vector<uint16_t>& ids, uint16_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

class JobPageTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    uiRows_.push_back({0, nullptr, &HeardCommand, &HeardControl, &HeardEvent});
    // The table keeps a raw pointer into the row vector. It is filled after the push_back, which
    // may move the rows; a row added later would need this line again.
    uiTable_ = {uiRows_.data(), static_cast<uint32_t>(uiRows_.size())};
    state_->modules = &uiTable_;
    heard_.waitTitle = IniGetPrinterSection(&inst_);
    g_heard = &heard_;
    GiveUndoCopies();
    vrkjc::ClearLog();
    HostUiScriptReset();
  }
  void TearDown() override {
    // Cleared before the base class tears down, so messages sent during the teardown are no longer
    // recorded.
    g_heard = nullptr;
    HostUiScriptReset();
    FeatureTest::TearDown();
    // InstallDevice changes the system version facts and drops the answers derived from them; they
    // are dropped here again for the next test.
    EnvResetProcessAnswersForTest();
  }
  // A failed assertion leaves only this helper, not the calling test. The controls are bound only
  // after the model has loaded, since they come from it.
  void Load(const char* model) {
    ASSERT_TRUE(LoadModel(model));
    PageBindControls(&inst_, nullptr);
  }
  void InstallPlugin() {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
  }
  // The stand-in bidirectional library with a device that answers.
  void InstallDevice() {
    ASSERT_TRUE(HostSetFact("os.major", "6"));
    ASSERT_TRUE(HostSetFact("os.minor", "1"));
    EnvResetProcessAnswersForTest();
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltlink64.so", HostDriverFolder(), u"zeltlink64.dll"));
    const std::u16string file(PathGetModelInfoIni(&inst_));
    const std::u16string section(IniGetDriverSection(&inst_));
    // The name entered in the model information is the same one the device reports as its Model
    // below; change both together.
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"Models", u"ZELT Model A", file.c_str()));
    // The first entry spells out std::pair to fix the element type for the brace lists after it.
    // The two version strings are the ones the version query test expects to find in the settings.
    for (const auto& [key, value] : {std::pair{"Model", "ZELT Model A"}, {"Trays", "3,4"}, {"Memory", "8192"},
                                     {"SystemVersion", "SYS 1.0"}, {"EmulationVersion", "EMU 2.0"}}) {
      ASSERT_TRUE(WritePrivateProfileStringA("Device", key, value, "C:\\zeltlink.ini"));
    }
  }
  // The switch is read from the section of the current language. With "0" the device question is
  // answered 1 without a read, with "1" the outcome depends on the library.
  void SupportKey(const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(IniCopyLanguageCode(&inst_), u"bIsBIDISupportForZELT", value,
                                           PathGetSettingsIni(&inst_)));
  }
  // The item's value is a pointer held in an integer. The length is capped by the item's own size,
  // so text that fills its buffer without a terminator is not read past the end; a null pointer
  // gives an empty string.
  std::string Ansi(uint32_t id) {
    const char* p = reinterpret_cast<const char*>(ItemGetValue(&inst_, id));
    return p != nullptr ? std::string(p, strnlen(p, ItemLength(ItemFind(&inst_, id)))) : std::string();
  }
  // Builds the message as a real control would: the id in the low word, the notification code in
  // the high word and the window in lParam. The handlers check the id against the control before
  // they act.
  int Command(DialogDescriptor* page, ControlDescriptor* control, WORD code) {
    return Send(page, control, WM_COMMAND, MAKEWPARAM(control->controlId, code),
                reinterpret_cast<LPARAM>(control->hwnd));
  }
  static std::vector<std::string> PluginCalls() {
    std::vector<std::string> out;
    // A log line is the call's name, then its arguments. For a line without a space, find gives
    // npos and substr keeps the whole line.
    for (const std::string& line : vrkjc::ReadLog()) out.push_back(line.substr(0, line.find(' ')));
    return out;
  }
  // A window of the page that has nothing to repaint.
  ControlDescriptor* Witness(DialogDescriptor* page, uint16_t id) {
    ControlDescriptor* c = Child(page, id, u"STATIC", 0, 200, 20);
    // Validating the window removes the paint it got at creation, so a later WM_PAINT can only
    // come from a refresh that invalidates it.
    if (c != nullptr) ValidateRect(c->hwnd, nullptr);
    return c;
  }

  Heard heard_;
};

TEST_F(JobPageTest, TheRowAnswersItsThreeCommandsAndNoOther) {
  Load("sample.zmd");
  // Three copies and a cycle of 1 differ on purpose: only the separation command can turn the 1
  // into the 3 checked at the end.
  ItemSetValue(&inst_, Item::dmCopies, 3);
  ItemSetValue(&inst_, Item::zdmSeparationSheetCycle, 1);
  struct Case {
    uint16_t command;
    int answer;
  } const cases[] = {{kUcfCommandSeparationCycle, 1}, {kUcfCommandCheckLastConflict, 1}, {251, 0}, {323, 0},
                     {900, 0}, {327, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(JobPageHandleCommand(&inst_, c.command, nullptr), c.answer);
  }
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmSeparationSheetCycle), 3u) << "the copies became the cycle";
}

// The command answers 1 in all five cases, so only the message box shows whether the conflict was
// checked. The box must appear when the current page, the last command's control and a holding
// alert all come together.
TEST_F(JobPageTest, TheConflictCheckTakesTheControlOfTheCurrentPagesLastCommand) {
  Load("page_rules.zmd");
  ControlDescriptor* media = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_PRESET_CHOICE_MEDIATYPE");
  ASSERT_NE(media, nullptr);
  ASSERT_NE(media->node, nullptr);
  DialogDescriptor* page = nullptr;
  for (uint32_t d = 0; d < inst_.dialogCount && page == nullptr; ++d) {
    DialogDescriptor* each = &inst_.dialogs[d];
    // The control was found without naming a page. Its owner is the dialog whose control array
    // contains the pointer; for an array of 10 controls, indexes 0 to 9 match and the end pointer
    // does not.
    if (media >= each->controls && media < each->controls + each->controlCount) page = each;
  }
  ASSERT_NE(page, nullptr);
  OpenPage(page->dialogId);
  const uint16_t transparency = ConstantFindByName("IDS_MEDIATYPE_TRANSPARENCY")->code;
  const uint16_t plain = ConstantFindByName("IDS_MEDIATYPE_NORMAL")->code;
  struct Case {
    const char* name;
    uint16_t currentPage;
    uint16_t lastCommand;
    uint16_t media;
    bool asked;
  } const cases[] = {
      {"the media type with a holding alert", page->dialogId, media->controlId, transparency, true},
      {"no alert holds", page->dialogId, media->controlId, plain, false},
      {"the last command came from a control without a feature", page->dialogId, IDOK, transparency, false},
      {"no control of that id on the page", page->dialogId, 999, transparency, false},
      {"no current page", 0, media->controlId, transparency, false},
  };
  // The cases without a box stop at different points: plain paper reaches the check but no alert
  // holds, IDOK gives a control without a node, 999 gives no control, and page 0 gives no page to
  // search.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostUiScriptReset();
    if (c.asked) HostUiScriptSet({HostUiStep::Answer(IDOK)});
    inst_.currentDialogId = c.currentPage;
    state_->lastCommandId = c.lastCommand;
    CtrlSetValue(&inst_, media, c.media);
    EXPECT_EQ(JobPageHandleCommand(&inst_, kUcfCommandCheckLastConflict, nullptr), 1);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << testing::PrintToString(HostUiScriptErrors());
    const auto boxes = HostMessageBoxJournal();
    ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(boxes[0].owner, page->hwnd);
    }
  }
}

TEST_F(JobPageTest, TheRowAnswersItsEventsAndLeavesTheOthers) {
  Load("sample.zmd");
  ControlDescriptor* combo = Control(1002, 2017);
  ASSERT_NE(combo, nullptr);
  // Cleared so that the 2 expected at the end can only come from the read-back event in the table.
  combo->marks = 0;
  struct Case {
    uint32_t event;
    // Serves both as input and as a sentinel: the 5 must be overwritten with 0 by an event the row
    // answers, while the 7 must survive an event it leaves alone.
    uint64_t preset;  // first word of the record
    int answer;
    uint64_t after;
  };
  const uint64_t control = reinterpret_cast<uint64_t>(combo);
  const Case cases[] = {
      {kUcfEventBidiDetails, 0, 1, 1},
      {kUcfEventAutoPaperSize, 0, 1, 1},
      {kUcfEventKeepHiddenResolutions, 5, 1, 0},
      {kUcfEventComboReadBack, control, 1, control},
      {kUcfEventSubDialogCancelled, 0, 1, 0},
      {kUcfEventSubDialogClosed, 0, 1, 0},
      {kUcfEventPageRefresh, 0, 1, 0},
      {kUcfEventEnableQuery, 0, 0, 0},
      {kUcfEventBidiReadDone, 0, 0, 0},
      {kUcfEventBidiRefuseStored, 0, 0, 0},
      {kUcfEventKeepHiddenBins, 7, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    uint64_t record[4] = {c.preset, 0, 0, 0};
    EXPECT_EQ(JobPageHandleEvent(&inst_, c.event, record, nullptr), c.answer);
    EXPECT_EQ(record[0], c.after);
  }
  EXPECT_EQ(combo->marks, 2u) << "a combo that reads back another value is marked";
}

// Tells the three outcomes apart by answer and by wait text: 0 without a library, 1 with support
// turned off and no read, 1 with one read under the wait window. The device case must stay last,
// because the installed library remains for the rest of the test.
TEST_F(JobPageTest, TheDeviceQuestionOfTheSheetIsAskedWithTheWaitWindow) {
  Load("sample.zmd");
  struct Case {
    const char* name;
    bool device;
    const char16_t* supportKey;
    uint64_t answer;
    std::vector<std::u16string> waitSeen;
  };
  const Case cases[] = {
      {"no bidirectional library", false, u"1", 0, {}},
      {"support turned off", false, u"0", 1, {}},
      {"the device answers", true, u"1", 1, {String(7001, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.device) InstallDevice();
    SupportKey(c.supportKey);
    heard_.waitSeen.clear();
    // The first word is the owner window, here null, and the second takes the answer. The 77 is
    // none of the expected answers, so a handler that forgets to write it fails.
    uint64_t record[2] = {0, 77};
    EXPECT_EQ(JobPageHandleEvent(&inst_, kUcfEventBidiAsk, record, nullptr), 1);
    EXPECT_EQ(record[1], c.answer);
    EXPECT_EQ(heard_.waitSeen, c.waitSeen);
  }
}

TEST_F(JobPageTest, TheVersionQueryRefreshesTheVersionsAndFetchesTheUserCode) {
  Load("sample.zmd");
  InstallDevice();
  InstallPlugin();
  DialogDescriptor* options = OpenPage(1011);
  // The command takes its owner window from the page with this id, while the button uses the
  // window of the set-up page it sits on.
  inst_.currentDialogId = 1011;
  DialogDescriptor* setup = OpenPage(1010);
  ControlDescriptor* button = Child(setup, 2112, u"BUTTON", BS_PUSHBUTTON, 0, 20);
  ASSERT_NE(options, nullptr);
  struct Case {
    const char* name;
    bool byButton;  // the set-up page's version button, else command 250
  } const cases[] = {{"command", false}, {"button", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Old versions are put back on each pass; otherwise the button's pass would succeed on what
    // the command's pass had left behind.
    ItemSetValue(&inst_, Item::zdmEmulationVersion, reinterpret_cast<uint64_t>("OLD EMU"));
    ItemSetValue(&inst_, Item::zdmSystemVersion, reinterpret_cast<uint64_t>("OLD SYS"));
    vrkjc::ClearLog();
    if (c.byButton) {
      EXPECT_EQ(Command(setup, button, BN_CLICKED), 0) << "the button's own command goes on";
    } else {
      EXPECT_EQ(JobPageHandleCommand(&inst_, kUcfCommandVersionQuery, nullptr), 1);
    }
    EXPECT_EQ(Ansi(Item::zdmEmulationVersion), "EMU 2.0");
    EXPECT_EQ(Ansi(Item::zdmSystemVersion), "SYS 1.0");
    // One session that asks the plug-in for the user code (job code 1) alone.
    std::vector<std::string> session, codes;
    for (const std::string& line : vrkjc::ReadLog()) {
      const std::string call = line.substr(0, line.find(' '));
      if (call != "Open" && call != "Close" && call != "QueryItem" && call != "GetItem") continue;
      // Both calls are counted as a query, since either may carry the job code; what matters is
      // that they lie between one Open and one Close.
      session.push_back(call == "GetItem" ? "QueryItem" : call);
      if (call == "QueryItem" || call == "GetItem") {
        // Cuts out the second word: in "QueryItem 1 x" it starts at 10 and ends before the next
        // space, giving "1". If no space follows, the count is huge and substr stops at the end of
        // the line.
        const size_t at = line.find(' ') + 1;
        codes.push_back(line.substr(at, line.find(' ', at) - at));
      }
    }
    ASSERT_GE(session.size(), 3u);
    EXPECT_EQ(session.front(), "Open");
    EXPECT_EQ(session.back(), "Close");
    // Everything between the first and last call must be a query for code 1. With 4 calls in the
    // session 2 codes are expected, so a second Open or Close would make the list too short.
    EXPECT_EQ(codes, std::vector<std::string>(session.size() - 2, "1"));
  }
}

// The event is answered 1 even when the dialog stays closed, so the opening is counted by a script
// step and the change by the sheet's counter.
TEST_F(JobPageTest, TheHiddenGestureOpensTheHiddenFunctionsOnlyFromThePrintersProperties) {
  Load("sample.zmd");
  DialogDescriptor* page = OpenPage(1010);
  struct Case {
    const char* name;
    uint64_t callSource;
    int answer;  // of dialog 1065; 0: not opened
    int changed;
  } const cases[] = {
      {"document sheet", 0, 0, 0},
      {"printer properties, OK", 1, IDOK, 1},
      {"printer properties, Cancel", 1, IDCANCEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetValue(&inst_, Item::zdmCallSrc, c.callSource);
    HostUiScriptReset();
    int opened = 0;
    if (c.answer != 0) {
      // The dialog is modal, so these steps run inside the event call below. The check comes
      // before the click, while the dialog is still the current one.
      HostUiScriptSet({HostUiStep::Check([&] {
                         ++opened;
                         EXPECT_EQ(inst_.currentDialogId, 1065);
                       }),
                       HostUiStep::Click(c.answer)});
    }
    g_featureSheetChanged = 0;
    uint64_t record[2] = {reinterpret_cast<uint64_t>(page), 0};
    EXPECT_EQ(JobPageHandleEvent(&inst_, kUcfEventHiddenFunction, record, nullptr), 1);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << testing::PrintToString(HostUiScriptErrors());
    EXPECT_EQ(opened, c.answer != 0 ? 1 : 0);
    EXPECT_EQ(g_featureSheetChanged, c.changed);
  }
}

TEST_F(JobPageTest, ASelectionInTheSizeAndTrayCombosTakesEffectAtOnce) {
  Load("sample.zmd");
  DialogDescriptor* preset = OpenPage(1001);
  DialogDescriptor* basic = OpenPage(1002);
  struct Case {
    DialogDescriptor* page;
    uint16_t combo;
    WORD code;
    // Doubles as the expected number of change messages to the sheet: a handled selection tells it
    // once, an unhandled notification not at all.
    int answer;
  } const cases[] = {
      {preset, 2017, CBN_SELCHANGE, 1}, {preset, 2023, CBN_SELCHANGE, 1}, {basic, 2007, CBN_SELCHANGE, 1},
      {basic, 2017, CBN_SELCHANGE, 1},  {basic, 2053, CBN_SELCHANGE, 1},  {basic, 2070, CBN_SELCHANGE, 1},
      {basic, 2017, CBN_DROPDOWN, 0},   {basic, 2070, CBN_CLOSEUP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page->dialogId << "/" << c.combo << " " << c.code);
    ControlDescriptor* combo = DialogFindControlById(&inst_, c.page, c.combo);
    // A combo may come up in several cases, such as 2017 on the basic page, and gets its window
    // only the first time.
    if (combo->hwnd == nullptr) Child(c.page, c.combo, u"COMBOBOX", CBS_DROPDOWNLIST);
    ControlDescriptor* witness = Witness(c.page, c.page == preset ? 20390 : 20432);
    // Cleared after the windows are made, so only paints caused by the command count.
    heard_.painted.clear();
    g_featureSheetChanged = 0;
    EXPECT_EQ(Command(c.page, combo, c.code), c.answer);
    EXPECT_EQ(g_featureSheetChanged, c.answer);
    // A forced refresh redraws a control that has nothing new to show.
    EXPECT_EQ(Contains(heard_.painted, witness->controlId), c.answer == 1);
  }
}

// In this model the staple type's actions set duplex to 1 and the punch type's actions set the
// mark paper to 1, so each control shows whether its own branch ran. For lock 1, staple 1, punch 0
// the result is duplex 1 and mark 0; with lock 0 both stay 0 although both are offered.
TEST_F(JobPageTest, TheFinishingDefaultRunsTheStapleAndPunchFollowUpsOnlyWithTheLockDefaults) {
  Load("finish_default.zmd");
  DialogDescriptor* page = OpenPage(1004);
  ControlDescriptor* button = Child(page, 2107, u"BUTTON", BS_PUSHBUTTON, 0, 20);
  ControlDescriptor* duplex = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_EDIT_CHOICE_DUPLEX");
  ControlDescriptor* mark = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_BASIC_CHOICE_MARKPAPER");
  ASSERT_NE(duplex, nullptr);
  ASSERT_NE(mark, nullptr);
  // The handler silently passes over a type without a node, so a model lacking it is reported here
  // and not as a wrong duplex value later.
  ASSERT_NE(Control(1004, 2100)->node, nullptr);
  struct Case {
    uint64_t lockDefault, staple, punch;
    uint64_t duplexAfter, markAfter;
  } const cases[] = {
      {1, 1, 1, 1, 1}, {1, 1, 0, 1, 0}, {1, 0, 1, 0, 1}, {1, 0, 0, 0, 0}, {0, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lockDefault << c.staple << c.punch);
    ItemSetValue(&inst_, Item::zdmLock000InfoBitDefault, c.lockDefault);
    ItemSetValue(&inst_, Item::zdmFuncSelectStaple, c.staple);
    ItemSetValue(&inst_, Item::zdmFuncSelectPunch, c.punch);
    CtrlSetValue(&inst_, duplex, 0);
    CtrlSetValue(&inst_, mark, 0);
    EXPECT_EQ(Command(page, button, BN_CLICKED), 1);
    EXPECT_EQ(CtrlGetValue(&inst_, duplex), c.duplexAfter);
    EXPECT_EQ(CtrlGetValue(&inst_, mark), c.markAfter);
  }
  // Another control of the page is left to the engine.
  ItemSetValue(&inst_, Item::zdmLock000InfoBitDefault, 1);
  // The lock defaults are on again, so the unchanged duplex shows that the control's id, not the
  // lock, kept the actions from running.
  ControlDescriptor* staple = Child(page, 2100, u"LISTBOX", 0, 30, 40);
  CtrlSetValue(&inst_, duplex, 0);
  EXPECT_EQ(Command(page, staple, LBN_SELCHANGE), 0);
  EXPECT_EQ(CtrlGetValue(&inst_, duplex), 0u);
}

TEST_F(JobPageTest, AFailedDeviceQueryOfTheOptionButtonKeepsTheOptionDialogClosed) {
  Load("sample.zmd");
  DialogDescriptor* page = OpenPage(1010);
  ControlDescriptor* button = Child(page, 2160, u"BUTTON", BS_PUSHBUTTON, 0, 20);
  struct Case {
    const char* name;
    bool device;
    const char16_t* supportKey;
    // With 1 the click is swallowed and the option dialog stays closed; with 0 the engine goes on
    // to open it.
    int answer;
    uint64_t biDirect;
  } const cases[] = {
      {"support turned off", false, u"0", 0, 0},
      {"no bidirectional library", false, u"1", 1, 1},
      {"the device answers", true, u"1", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.device) InstallDevice();
    SupportKey(c.supportKey);
    // Starts at 0 so that a write shows. Without a library the handler itself sets the 1; when the
    // device answers, the handler returns before that line, so the 1 comes from the query.
    ItemSetValue(&inst_, Item::zdmBiDirect, 0);
    HostUiScriptReset();
    if (c.answer == 1) HostUiScriptSet({HostUiStep::Answer(IDOK)});
    EXPECT_EQ(Command(page, button, BN_CLICKED), c.answer);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << testing::PrintToString(HostUiScriptErrors());
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmBiDirect), c.biDirect);
    EXPECT_EQ(Boxes(), c.answer == 1 ? std::vector<std::u16string>{String(7002)} : std::vector<std::u16string>{});
    if (c.answer == 1 && !HostMessageBoxJournal().empty()) {
      EXPECT_EQ(HostMessageBoxJournal()[0].owner, page->hwnd);
    }
  }
}

TEST_F(JobPageTest, AnotherPrintAreaWarnsAndIsStoredAllTheSame) {
  Load("sample.zmd");
  DialogDescriptor* page = OpenPage(1010);
  ControlDescriptor* area = Child(page, 2152, u"COMBOBOX", CBS_DROPDOWNLIST);
  const uint64_t current = CtrlGetValue(&inst_, area);
  // Both entries have the same text and differ only in their item data, which is what the handler
  // compares: entry 0 holds the current value, entry 1 one more.
  for (uint64_t data : {current, current + 1}) {
    const LRESULT at = SendMessageW(area->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"area"));
    SendMessageW(area->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(data));
  }
  struct Case {
    int select;
    WORD code;
    bool warned;
  } const cases[] = {{1, CBN_SELCHANGE, true}, {0, CBN_SELCHANGE, false}, {1, CBN_DROPDOWN, false}};
  // The second case needs the control to hold its old value after the first. It does, because the
  // handler only warns and answers 0, leaving the storing to the engine. The third case has a
  // differing choice but the wrong notification.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.select << " " << c.code);
    HostUiScriptReset();
    if (c.warned) HostUiScriptSet({HostUiStep::Answer(IDOK)});
    // Setting the selection by message sends no CBN_SELCHANGE, so the notification is sent by hand
    // afterwards.
    SendMessageW(area->hwnd, CB_SETCURSEL, static_cast<WPARAM>(c.select), 0);
    EXPECT_EQ(Command(page, area, c.code), 0);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << testing::PrintToString(HostUiScriptErrors());
    EXPECT_EQ(Boxes(), c.warned ? std::vector<std::u16string>{String(10056)} : std::vector<std::u16string>{});
    if (c.warned && !HostMessageBoxJournal().empty()) {
      const HostMessageBoxRecord box = HostMessageBoxJournal().front();
      EXPECT_EQ(box.owner, page->hwnd);
      EXPECT_EQ(box.caption, std::u16string(IniGetPrinterSection(&inst_)));
      EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    }
  }
}

TEST_F(JobPageTest, TheUserCodeButtonRunsOnePluginSession) {
  Load("sample.zmd");
  InstallPlugin();
  DialogDescriptor* page = OpenPage(1010);
  ControlDescriptor* button = Child(page, 2570, u"BUTTON", BS_PUSHBUTTON, 0, 20);
  EXPECT_EQ(Command(page, button, BN_CLICKED), 0);
  std::vector<std::string> calls = PluginCalls();
  // Other plug-in calls in the log are dropped; the relative order of the three kept ones is
  // preserved and is what the test compares.
  calls.erase(std::remove_if(calls.begin(), calls.end(),
                             [](const std::string& call) { return call != "Open" && call != "Invoke" && call != "Close"; }),
              calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"Open", "Invoke", "Close"}));
}

TEST_F(JobPageTest, TheA4FitChoiceNamesTheConversionOfTheRegion) {
  Load("sample.zmd");
  DialogDescriptor* page = OpenPage(1010);
  ControlDescriptor* fit = Child(page, 2877, u"BUTTON", BS_AUTOCHECKBOX, 0, 20);
  // IsWindowVisible also requires visible parents, and the handler sets no text on a hidden
  // control; without this the visible cases would fail too.
  ShowWindow(GetParent(page->hwnd), SW_SHOW);
  struct Case {
    // Driver type 1 with locale 1 gives the inch text and driver type 0 the metric one. The third
    // value flips the outcome: 1, 1, 1 becomes metric and 0, 0, 1 becomes inch.
    uint64_t driverType, locale, inverted;
    bool visible;
    std::u16string text;
  } const cases[] = {
      {1, 1, 0, true, String(10101, 0)}, {0, 1, 0, true, String(10100, 0)}, {1, 1, 1, true, String(10100, 0)},
      {0, 0, 1, true, String(10101, 0)}, {1, 1, 0, false, u"unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driverType << c.locale << c.inverted << c.visible);
    ItemSetValue(&inst_, Item::zdmDriverType, c.driverType);
    ItemSetValue(&inst_, Item::zdmLocaleID, c.locale);
    ItemSetValue(&inst_, Item::zdmHiddenFunc16, c.inverted);
    SetWindowTextW(fit->hwnd, u"unchanged");
    ShowWindow(fit->hwnd, c.visible ? SW_SHOW : SW_HIDE);
    EXPECT_EQ(Send(page, fit, WM_PAINT), 0);
    WCHAR text[200] = {};
    GetWindowTextW(fit->hwnd, text, 200);
    EXPECT_EQ(std::u16string(text), c.text);
  }
  // If both strings were missing or equal, the table above would pass whichever one the handler
  // chose.
  EXPECT_FALSE(String(10100, 0).empty());
  EXPECT_NE(String(10100, 0), String(10101, 0));
}

TEST_F(JobPageTest, TheOptionGroupRepaintsTheNineTrayLabelsInTheirOrder) {
  Load("sample.zmd");
  DialogDescriptor* page = OpenPage(1010);
  // The order is that of the handler's own label table, not of the ids: 2770 comes before 2539.
  // The comparison is ordered, so a change there must be repeated here.
  const std::vector<uint16_t> labels = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};
  int y = 0;
  for (uint16_t id : labels) Child(page, id, u"STATIC", 0, y += 22, 20);
  ControlDescriptor* group = Child(page, 2159, u"BUTTON", BS_GROUPBOX, 0, 240);
  ControlDescriptor* button = Child(page, 2112, u"BUTTON", BS_PUSHBUTTON, 260, 20);
  // The paints each call asked for, in the order they were asked.
  auto asked = [&] {
    std::vector<uint16_t> out;
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
      out.push_back(static_cast<uint16_t>(GetDlgCtrlID(msg.hwnd)));
    }
    return out;
  };
  // Creating the windows left paints pending. They are validated and the queue is emptied, so the
  // first case sees only its own.
  for (HWND w = GetWindow(page->hwnd, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) ValidateRect(w, nullptr);
  asked();
  // The group repaints all nine labels yet answers 0, a label repaints itself and answers 1, and
  // the version button ignores anything but its command.
  struct Case {
    ControlDescriptor* control;
    int answer;
    std::vector<uint16_t> paints;
  } const cases[] = {
      {group, 0, labels},
      {DialogFindControlById(&inst_, page, 2413), 1, {2413}},
      {button, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->controlId);
    EXPECT_EQ(Send(page, c.control, WM_ERASEBKGND), c.answer);
    EXPECT_EQ(asked(), c.paints);
  }
  // A message that asks for no paint paints nothing.
  EXPECT_EQ(Send(page, group, WM_MOUSEMOVE), 0);
  EXPECT_EQ(asked(), std::vector<uint16_t>{});
}

TEST_F(JobPageTest, OnlyTheOneClassMovesTheSecondTrayLabelOntoTheLastOne) {
  Load("sample.zmd");
  DialogDescriptor* page = OpenPage(1010);
  // The two labels differ in height as well as in place, 20 against 24, so a move that kept the
  // old size would be noticed.
  HWND second = Child(page, 2411, u"STATIC", 0, 10, 20)->hwnd;
  HWND last = Child(page, 2540, u"STATIC", 0, 90, 24)->hwnd;
  // GetWindowRect gives screen coordinates; mapping both corners to the page makes the places
  // comparable, in the same way as the handler computes its target.
  auto place = [&](HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, page->hwnd, reinterpret_cast<POINT*>(&r), 2);
    return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
  };
  const std::vector<LONG> before = place(second);
  const uint64_t family = inst_.model->modelClass;
  // The model's own class goes first, because a moved label is not put back between the passes.
  for (uint64_t modelClass : {family, uint64_t{140}}) {
    SCOPED_TRACE(modelClass);
    inst_.model->modelClass = modelClass;
    EXPECT_EQ(Send(page, nullptr, WM_INITDIALOG), 0);
    EXPECT_EQ(place(second), modelClass == 140 ? place(last) : before);
  }
  inst_.model->modelClass = family;
}

TEST_F(JobPageTest, TheFocusedTrayNameEditNamesItsTrayAndAnEditedNameIsShownAtOnce) {
  Load("sample.zmd");
  DialogDescriptor* names = OpenPage(1015);
  DialogDescriptor* basic = OpenPage(1002);
  // The output-tray combo is on another page than the edits, so its re-initialisation shows that a
  // new name reaches beyond the page being edited.
  Child(basic, 2066, u"COMBOBOX", CBS_DROPDOWNLIST);
  struct Case {
    uint16_t control;
    UINT message;
    WPARAM code;  // of WM_COMMAND
    int answer;
    // The tray is half the distance from 2193 plus one: 2197 is 4 away and gives 3, 2209 is 16
    // away and gives 9. 2194 is an odd step, so a label, and 2192 lies below the first edit; both
    // leave the 77.
    uint64_t trayAfter;  // 77: left as it was
    bool outputChoicesRebuilt;
  } const cases[] = {
      {2193, WM_SETFOCUS, 0, 0, 1, false},       {2197, WM_SETFOCUS, 0, 0, 3, false},
      {2209, WM_SETFOCUS, 0, 0, 9, false},       {2197, WM_KILLFOCUS, 0, 0, 0, false},
      {2194, WM_SETFOCUS, 0, 0, 77, false},      {2192, WM_SETFOCUS, 0, 0, 77, false},
      {2197, WM_COMMAND, EN_CHANGE, 1, 77, true}, {2197, WM_COMMAND, EN_UPDATE, 0, 77, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " " << c.message << " " << c.code);
    ControlDescriptor* control = DialogFindControlById(&inst_, names, c.control);
    ASSERT_NE(control, nullptr);
    if (control->hwnd == nullptr) Child(names, c.control, u"EDIT", 0, 0, 20);
    ItemSetValue(&inst_, Item::wdmPrintPostTrayNo, 77);
    heard_.initialised.clear();
    // Focus messages carry no id or code here, since the handler takes the tray from the control
    // alone; only WM_COMMAND is checked against wParam.
    const WPARAM wParam = c.message == WM_COMMAND ? MAKEWPARAM(c.control, c.code) : 0;
    const LPARAM lParam = c.message == WM_COMMAND ? reinterpret_cast<LPARAM>(control->hwnd) : 0;
    EXPECT_EQ(Send(names, control, c.message, wParam, lParam), c.answer);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmPrintPostTrayNo), c.trayAfter);
    EXPECT_EQ(Contains(heard_.initialised, 2066), c.outputChoicesRebuilt);
  }
}

}  // namespace
