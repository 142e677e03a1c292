/*
 * Checks the ten-row module table through the settings library and the page engine, with the DLL's
 * real handlers behind it. The recording tests copy the table, put recorders in front of the
 * command and event handlers, and hand the copy over with UcfSetModuleTableForTest before
 * InitModules builds the instance's rows from it. The recorded calls collect in g_calls, which the
 * tests read directly or through RowsOf. The other tests compare handler pointers, call the
 * control handlers themselves or go through CtrlInit.
 */
#include "ui/features/module_table.h"

#include <cstring>
#include <utility>
#include <vector>

#include "settings/devmode/chapter_module.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/free_size_module.h"
#include "settings/devmode/misc_modules.h"
#include "settings/instance/instance_create.h"
#include "settings/model/module_codes.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/rule_apply.h"
#include "ui/features/features_fixture_test.h"

namespace {

using Command = int (*)(SettingsInstance*, uint16_t, void*);
using ControlFn = int (*)(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, UINT, WPARAM, LPARAM, void*);
using Event = int (*)(SettingsInstance*, uint32_t, void*, void*);

// Every call a recording row received: row, 'c'ommand or 'e'vent, code.
struct Call {
  int row;
  char kind;
  uint32_t code;
  bool operator==(const Call&) const = default;
};
// Shared by the recorders because handlers are plain function pointers with no place for a test
// object; SetUp empties it for each test.
std::vector<Call> g_calls;

// The row number is a template argument because a handler is not told which row it serves. The
// call is noted before it is forwarded, so anything the real handler triggers is listed after it.
template <int R>
int RecordCommand(SettingsInstance* inst, uint16_t code, void* state) {
  g_calls.push_back({R, 'c', code});
  return UiModuleTable(nullptr)[R].CommandHandler(inst, code, state);
}
template <int R>
int RecordEvent(SettingsInstance* inst, uint32_t code, void* data, void* state) {
  g_calls.push_back({R, 'e', code});
  Event e = UiModuleTable(nullptr)[R].EventHandler;
  return e != nullptr ? e(inst, code, data, state) : 0;
}

// The DLL's rows, each passing through a recorder to its own handlers.
template <int... R>
std::vector<UcfModule> RecordingRows(std::integer_sequence<int, R...>) {
  // Control handlers stay the DLL's own in this copy, so control messages leave no trace in
  // g_calls and have to be judged by their answer.
  std::vector<UcfModule> rows(UiModuleTable(nullptr), UiModuleTable(nullptr) + kUcfModuleCount);
  ((rows[R].CommandHandler = &RecordCommand<R>, rows[R].EventHandler = &RecordEvent<R>), ...);
  return rows;
}

// Rows in the order they were called, repeats included. Filtering by kind and code keeps out other
// calls made along the way.
std::vector<int> RowsOf(char kind, uint32_t code) {
  std::vector<int> out;
  for (const Call& c : g_calls) {
    if (c.kind == kind && c.code == code) out.push_back(c.row);
  }
  return out;
}

class ModuleTableTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    g_calls.clear();
  }
  // Runs even when an ASSERT leaves a test early, so no recording table or pending allocation
  // failure reaches the next test. The recording rows are local to a test body, which is why the
  // override has to be dropped here.
  void TearDown() override {
    UcfSetModuleTableForTest(nullptr, 0);
    UiRemoveModuleTable();
    MemFailAllocation(0);
    FeatureTest::TearDown();
  }
  // Copies a table into the instance as instance creation does.
  void InitModules() {
    // Cleared first, so that after a failed initialisation the fixture's uiTable_ cannot pass for
    // a newly built table.
    state_->modules = nullptr;
    UcfInitModules(&inst_);
  }
  void TermModules() {
    // Must run while modules still points at the instance's copy; only then is the fixture's table
    // put back.
    UcfTermModules(&inst_);
    state_->modules = &uiTable_;
  }
};

TEST_F(ModuleTableTest, TenRowsInTheirOrderWithTheirHandlers) {
  struct Row {
    uint64_t stateSize;
    Command command;
    ControlFn control;
    Event event;
  } const expected[] = {
      {0, &UcfNoCommand, &PresetHandleControl, &PresetHandleEvent},
      {0, &UcfWatermarkCommand, &WatermarkHandleControl, &WatermarkHandleEvent},
      {0, &CmmHandleCommand, &CmmHandleControl, &UcfCmmEvent},
      {0, &FreeSizeHandleCommand, &FreeSizeHandleControl, &UcfFreeSizeEvent},
      {8, &ChapterHandleCommand, &ChapterHandleControl, &ChapterHandleEvent},
      {0, &UcfNoCommand, &DevConfigHandleControl, &UcfNoEvent2},
      {0, &UcfNoCommand, &FontSubstHandleControl, &UcfFontTableEvent},
      {0, &UcfNoCommand, &SummaryHandleControl, &UcfNoEvent2},
      {0, &AdminLockHandleCommand, &AdminLockHandleControl, &AdminLockHandleEvent},
      {0, &JobPageHandleCommand, &JobPageHandleControl, &JobPageHandleEvent},
  };
  // The instance's copy, made from the table the DLL hands the library.
  UiInstallModuleTable();
  InitModules();
  ASSERT_NE(state_->modules, nullptr);
  // A fatal check, because the loop below indexes ten rows.
  ASSERT_EQ(state_->modules->count, 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const UcfModule& row = state_->modules->rows[i];
    EXPECT_EQ(row.stateSize, expected[i].stateSize);
    EXPECT_EQ(row.CommandHandler, expected[i].command);
    EXPECT_EQ(row.ControlHandler, expected[i].control);
    EXPECT_EQ(row.EventHandler, expected[i].event);
    if (i == kUcfRowChapters) {
      ASSERT_NE(row.state, nullptr);
      // The chapters row must start with a null undo pointer, hence eight zero bytes.
      uint8_t zero[8] = {};
      EXPECT_EQ(std::memcmp(row.state, zero, 8), 0);
    } else {
      EXPECT_EQ(row.state, nullptr);
    }
  }
  TermModules();
  // Without the DLL's table the library's own serves (graphics and API DLLs).
  UiRemoveModuleTable();
  InitModules();
  ASSERT_NE(state_->modules, nullptr);
  int count = 0;
  // Row 5 tells the two tables apart: it must equal the library's handler and differ from
  // DevConfigHandleControl.
  EXPECT_EQ(state_->modules->rows[5].ControlHandler, UcfGetModuleTable(&count)[5].ControlHandler);
  EXPECT_NE(state_->modules->rows[5].ControlHandler, &DevConfigHandleControl);
  TermModules();
}

// g_calls is not cleared after InitModules, since the start events come from there, and it is read
// only after TermModules, which sends the end events.
TEST_F(ModuleTableTest, EventOneComesFirstAndEventTwoLast) {
  const std::vector<UcfModule> rows = RecordingRows(std::make_integer_sequence<int, kUcfModuleCount>());
  UcfSetModuleTableForTest(rows.data(), kUcfModuleCount);
  InitModules();
  // A command and an event in between, so that first and last are tested against other traffic.
  PageRunCommand(&inst_, 312);
  uint64_t answer = 0;
  UcfSendEvent(&inst_, kUcfEventAutoPaperSize, &answer);
  TermModules();
  ASSERT_GE(g_calls.size(), 3u);
  EXPECT_EQ(g_calls.front(), (Call{0, 'e', kUcfEventStart}));
  EXPECT_EQ(g_calls.back().code, kUcfEventEnd);
  EXPECT_EQ(g_calls.back().kind, 'e');
  for (size_t i = 0; i < g_calls.size(); ++i) {
    // A start event at position i must come from row i: row 0 is call 0, row 3 is call 3. A second
    // round of start events would break the match.
    if (g_calls[i].kind == 'e' && g_calls[i].code == kUcfEventStart) EXPECT_EQ(i, static_cast<size_t>(g_calls[i].row));
  }
}

TEST_F(ModuleTableTest, WithoutTheRecordNoRowIsEverCalled) {
  const std::vector<UcfModule> rows = RecordingRows(std::make_integer_sequence<int, kUcfModuleCount>());
  UcfSetModuleTableForTest(rows.data(), kUcfModuleCount);
  // The record, the rows, the chapters row's state block.
  for (int failing : {1, 2, 3}) {
    SCOPED_TRACE(failing);
    g_calls.clear();
    // The argument picks which allocation fails, counted from here; 0 switches the failure off
    // again, so that only the initialisation is hit.
    MemFailAllocation(failing);
    InitModules();
    MemFailAllocation(0);
    PageRunCommand(&inst_, 312);
    uint64_t answer = 0;
    UcfSendEvent(&inst_, kUcfEventAutoPaperSize, &answer);
    ControlDescriptor* list = Control(1009, 2385);
    // Control handlers are not recorded, so the answer is the evidence: row 6 takes this message
    // for list 2385 on page 1009, and 0 shows it was not asked.
    EXPECT_EQ(UcfSendControlMessage(&inst_, DialogFindById(&inst_, 1009), list, WM_INITDIALOG, 0, 0), 0);
    // Ending the modules after a failed start must not reach a row either, so g_calls is checked
    // after this call.
    UcfTermModules(&inst_);
    state_->modules = &uiTable_;
    EXPECT_TRUE(g_calls.empty());
  }
}

TEST_F(ModuleTableTest, CommandsGoToTheRowsInOrderUpToTheFirstThatAnswers) {
  const std::vector<UcfModule> rows = RecordingRows(std::make_integer_sequence<int, kUcfModuleCount>());
  UcfSetModuleTableForTest(rows.data(), kUcfModuleCount);
  InitModules();
  // Drops the start events of InitModules, so that the emptiness check below covers command 2
  // alone.
  g_calls.clear();
  // Code 2 is the engine's own: a change flag and no row.
  state_->changeFlags = 0;
  PageRunCommand(&inst_, 2);
  EXPECT_EQ(state_->changeFlags & 0x10000000u, 0x10000000u);
  EXPECT_TRUE(g_calls.empty());
  struct Case {
    uint16_t code;
    std::vector<int> rows;
  } const cases[] = {
      {312, {0, 1, 2, 3, 4, 5, 6, 7, 8}},           // the lock snapshot: row 8
      {303, {0, 1, 2, 3, 4}},                       // a cover-media copy: row 4
      {326, {0, 1, 2, 3, 4, 5, 6, 7, 8}},           // the lock's print method: row 8
      {999, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},        // nobody's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    g_calls.clear();
    PageRunCommand(&inst_, c.code);
    // The list ends at the row that answered: 303 stops at row 4 and rows 5 to 9 are not asked,
    // while 999 passes all ten.
    EXPECT_EQ(RowsOf('c', c.code), c.rows);
  }
  TermModules();
}

TEST_F(ModuleTableTest, NoRowAnswersTheCodesNobodyTakes) {
  const std::vector<UcfModule> rows = RecordingRows(std::make_integer_sequence<int, kUcfModuleCount>());
  UcfSetModuleTableForTest(rows.data(), kUcfModuleCount);
  InitModules();
  for (uint32_t code : {6u, 22u, 28u, 29u, 33u, 48u, 49u, 52u, 53u, 57u, 65u}) {
    SCOPED_TRACE(code);
    g_calls.clear();
    // Zeroed, so that a non-zero value written by a row that then returns 0 still shows.
    uint64_t record[8] = {};
    EXPECT_EQ(UcfSendEvent(&inst_, code, record), 0);
    EXPECT_EQ(RowsOf('e', code).size(), 10u);
    for (uint64_t field : record) EXPECT_EQ(field, 0u);
  }
  TermModules();
}

TEST_F(ModuleTableTest, TheEnableQueryOfTheDeviceFontList) {
  const std::vector<UcfModule> rows = RecordingRows(std::make_integer_sequence<int, kUcfModuleCount>());
  UcfSetModuleTableForTest(rows.data(), kUcfModuleCount);
  InitModules();
  struct Case {
    const char* name;
    uint16_t page;
    uint32_t callSource;
    int answer;
  } const cases[] = {
      // Row 6 decides: disabled, while the stored bits stay as they were.
      {"outside a sheet", 1009, 0, 1},
      {"the user font page", 4004, 1, 1},
      // Row 6 stops the query without answering: the rules decide (the
      // list has no feature: its own bits, 0).
      {"in a sheet", 1009, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetValue(&inst_, Item::zdmCallSrc, c.callSource);
    ControlDescriptor* list = Control(c.page, 2384);
    ASSERT_NE(list, nullptr);
    list->node = nullptr;
    // With the disabled bits clear, a disabled result can come only from row 6, not from the
    // list's own state.
    list->state = 0x1;  // hidden bit set, disabled bits 0
    g_calls.clear();
    EXPECT_EQ(CtrlDisabledState(&inst_, DialogFindById(&inst_, c.page), list) != 0, c.answer != 0);
    EXPECT_EQ(list->state, 0x1);
    // Row 6 ends the query in all three cases, so rows 7 to 9 are not asked even when the rules
    // decide.
    EXPECT_EQ(RowsOf('e', kUcfEventEnableQuery), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  }
  TermModules();
}

TEST_F(ModuleTableTest, EachRowAnswersOnlyItsOwnPages) {
  // The font list's initialisation is row 6's on its two pages only.
  struct Case {
    uint16_t page;
    int answer;
  } const cases[] = {{1009, 1}, {4004, 1}, {1011, 0}, {1020, 0}, {1001, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    DialogDescriptor* page = OpenPage(c.page);
    ASSERT_NE(page, nullptr);
    // The descriptor is taken from page 1009 in every case; only the page passed along varies, so
    // the answer has to depend on it.
    ControlDescriptor* list = Control(1009, 2385);
    ASSERT_NE(list, nullptr);
    HWND w = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 100, 100,
                             page->hwnd, reinterpret_cast<HMENU>(2385), nullptr, nullptr);
    list->hwnd = w;
    int answered = 0;
    for (const UcfModule& row : uiRows_) {
      // All rows are called directly and their answers added up, so a second row claiming the
      // message would give 2 instead of being hidden behind the first.
      answered += row.ControlHandler(&inst_, page, list, WM_INITDIALOG, 0, 0, row.state);
    }
    EXPECT_EQ(answered, c.answer);
    list->hwnd = nullptr;
  }
}

TEST_F(ModuleTableTest, AnAnsweredInitialisationLeavesTheControlUnsubclassed) {
  DialogDescriptor* page = OpenPage(1009);
  ControlDescriptor* families = Child(page, 2385, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  ControlDescriptor* edit = Child(page, 2383, u"EDIT", 0, 200, 20);
  ASSERT_NE(families, nullptr);
  ASSERT_NE(edit, nullptr);
  // Read before CtrlInit, to show that the window itself was left alone and not just the
  // descriptor's savedWndProc.
  const LONG_PTR before = GetWindowLongPtrW(families->hwnd, GWLP_WNDPROC);
  CtrlInit(&inst_, page, families);
  EXPECT_EQ(families->savedWndProc, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(families->hwnd, GWLP_WNDPROC), before);
  // The edit is no row's: the engine subclasses it.
  CtrlInit(&inst_, page, edit);
  EXPECT_NE(edit->savedWndProc, nullptr);
}

}  // namespace
