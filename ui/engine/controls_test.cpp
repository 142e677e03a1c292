// The page controls as a user meets them: real pages made from the resource
// DLL's templates, keys and characters sent to the controls' windows, the
// scripted user pressing, moving and waiting, and the settings read back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/devmode/free_size_module.h"
#include "settings/model/constant_table.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/control_wndproc.h"
#include "ui/engine/engine_fixture_test.h"
#include "ui/engine/kind_buttons.h"
#include "ui/engine/kind_edits.h"
#include "ui/engine/page_messages.h"
#include "ui/engine/page_proc.h"
#include "ui/services/static_tables.h"

namespace {

// What the fake feature module heard. Tests that count events assign a fresh Heard just before the
// action they judge, so events from opening the page or from an earlier case do not add to the
// count.
struct Heard {
  std::vector<std::pair<uint32_t, uint64_t>> events;  // event and the value of {control, value}
  std::vector<UINT> controlMessages;
};
// The record callbacks are plain functions, so they reach the running fixture through this
// pointer. SetUp points it at the fixture's member and TearDown clears it; while it is null the
// callbacks record nothing and still answer 0.
Heard* gHeard = nullptr;

int RecordControl(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, UINT message, WPARAM, LPARAM, void*) {
  if (gHeard != nullptr) gHeard->controlMessages.push_back(message);
  return 0;
}
// Logs each event in order. A value is read only for the three events whose data is known here to
// be a control and value pair; any other event is logged with value 0, so its data is never read
// through a wrong layout.
int RecordEvent(SettingsInstance*, uint32_t event, void* data, void*) {
  if (gHeard == nullptr) return 0;
  uint64_t value = 0;
  if (data != nullptr && (event == kUcfEventSpinRepeat || event == kUcfEventEditChanged ||
                          event == kUcfEventEditStored)) {
    // CtrlEventData is two 64-bit words with the control first, so index 1 is the value.
    value = static_cast<const uint64_t*>(data)[1];
  }
  gHeard->events.push_back({event, value});
  return 0;
}
int RecordCommand(SettingsInstance*, uint16_t, void*) { return 0; }

// An unknown name gives 0, so a comparison with a real control id fails plainly instead of reading
// through a null entry.
uint16_t Code(const char* name) {
  const ConstantEntry* entry = ConstantFindByName(name);
  return entry != nullptr ? entry->code : 0;
}

// Delivers what is already queued and returns without waiting. Key messages are not translated
// into characters here, which is why Type sends WM_CHAR itself. A WM_QUIT would be removed without
// a trace, so the test about quitting peeks in a loop of its own.
void Pump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// A failed assertion in here ends only this helper, not the test that called it; the test then
// goes on with whatever the clipboard holds.
void PutOnClipboard(HWND owner, const std::u16string& text) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  // SetClipboardData wants a movable block, and the extra character holds the terminator that
  // CF_UNICODETEXT relies on to find the end of the text.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  auto* p = static_cast<WCHAR*>(GlobalLock(block));
  std::copy(text.begin(), text.end(), p);
  p[text.size()] = 0;
  GlobalUnlock(block);
  // From here on the system owns the block, so it must be neither freed nor written to again. It
  // has to be unlocked before it is handed over.
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

// Returns the text up to its terminator; a text longer than 1099 characters would come back cut.
std::u16string WindowText(HWND window) {
  WCHAR text[1100] = {};
  GetWindowTextW(window, text, 1100);
  return text;
}

// Runs the real page procedure over a test model with one recording module in place of the
// installed ones. Each page opened through OpenPage is listed in windows_, and TearDown destroys
// what is listed.
class ControlsTest : public EngineTest {
 protected:
  // The base SetUp comes first because everything below works on the state it prepares. The module
  // table is swapped in before the model is loaded and the old pointer is kept for TearDown. If
  // the model does not load, the fatal failure keeps the test body from running.
  void SetUp() override {
    EngineTest::SetUp();
    // Each undo slot gets a zeroed buffer of the full settings size. The fixture owns these
    // buffers and frees them in TearDown.
    for (uint8_t*& copy : state_->undo) copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
    HostUiScriptReset();
    gHeard = &heard_;
    row_.ControlHandler = RecordControl;
    row_.EventHandler = RecordEvent;
    row_.CommandHandler = RecordCommand;
    table_ = UcfModuleTable{&row_, 1};
    savedModules_ = state_->modules;
    state_->modules = &table_;
    ASSERT_TRUE(LoadModel("ui_controls.zmd"));
  }
  // The order matters: windows go first and the queue is drained while the module table and gHeard
  // still stand, since destroying a page can still send messages through the engine. Only then are
  // the pointers put back and the memory released, and the base class comes last.
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    Pump();
    // table_ and row_ are members of this fixture, so a state still pointing at them would dangle
    // once the test object is gone.
    state_->modules = savedModules_;
    gHeard = nullptr;
    HostUiScriptReset();
    // The code page is a fact of the host, not of the fixture. The text edit test switches it to
    // 932, and without this line later tests would count bytes by that page.
    HostSetFact("acp", "1252");
    for (uint8_t*& copy : state_->undo) {
      MemFree(copy);
      copy = nullptr;
    }
    MemFree(state_->printerList);
    state_->printerList = nullptr;
    // A null brush was never made and is not deleted. Both pointers are cleared, so a later test
    // cannot pick up a deleted brush.
    for (HBRUSH__** brush : {&state_->faceBrush, &state_->whiteBrush}) {
      if (*brush != nullptr) DeleteObject(*brush);
      *brush = nullptr;
    }
    EngineTest::TearDown();
  }

  // Opens a dialog template as a real, visible page and returns its descriptor, or null when the
  // library or the page cannot be loaded. Several pages can be open at once, as the text edit test
  // shows. The caller must not destroy the window; TearDown does.
  DialogDescriptor* OpenPage(uint16_t dialogId) {
    HMODULE module = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
    if (module == nullptr) return nullptr;
    // Set before the window is created, because the page procedure already runs during creation
    // and the instance handed over in the LPARAM carries the id with it.
    inst_.currentDialogId = dialogId;
    HWND page = CreateDialogParamW(module, MAKEINTRESOURCEW(dialogId), nullptr, PageDialogProc,
                                   reinterpret_cast<LPARAM>(&inst_));
    if (page == nullptr) return nullptr;
    windows_.push_back(page);
    ShowWindow(page, SW_SHOW);
    Pump();
    return DialogFindById(&inst_, dialogId);
  }
  // The control of the page, bound and with its window.
  ControlDescriptor* Bound(DialogDescriptor* page, uint16_t id) {
    // The checks here are not fatal: a missing control is reported with its id and comes back as
    // null, and a control without a window is reported and still returned.
    ControlDescriptor* c = DialogFindControlById(&inst_, page, id);
    EXPECT_NE(c, nullptr) << id;
    if (c != nullptr) EXPECT_NE(c->hwnd, nullptr) << id;
    return c;
  }
  int Events(uint32_t event) const {
    int n = 0;
    for (const auto& [e, v] : heard_.events) n += e == event ? 1 : 0;
    return n;
  }
  // Characters typed one by one, the way the keyboard sends them.
  void Type(HWND window, const std::u16string& text) {
    // The characters go straight to the control's window procedure, so neither the focus nor a
    // keyboard layout plays a part. Each one passes the character filter separately, with the text
    // already changed by those before it.
    for (char16_t ch : text) SendMessageW(window, WM_CHAR, ch, 0);
    Pump();
  }
  // Reads the setting itself and not the window, so a test can tell what is shown from what is
  // stored.
  std::u16string Stored(ControlDescriptor* control) {
    std::u16string text(ItemLength(control->item) + 1, u'\0');
    ItemGetString(&inst_, control->item, text.data());
    // The buffer is as long as the item allows plus one; cutting it at the first terminator makes
    // it comparable with a plain string.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
  }

  // The page tables bind the colour-balance sliders to no setting item: the
  // tests give them three signed ones of their own (their features are the
  // model's, -10 to 10).
  void GiveSettings(const std::vector<ControlDescriptor*>& sliders) {
    // Takes at most three sliders, one item for each in this order; further ones would stay
    // unbound. The assertions stop only this helper. The numeric record is checked because
    // stepping and the slider ends take their range from it.
    const uint32_t ids[] = {Item::dmPaperLength, Item::dmPaperWidth, Item::dmScale};
    for (size_t i = 0; i < sliders.size() && i < 3; ++i) {
      sliders[i]->item = ItemFind(&inst_, ids[i]);
      ASSERT_NE(sliders[i]->item, nullptr);
      ASSERT_NE(ModelNumericRecord(sliders[i]->node), nullptr);
    }
  }

  Heard heard_;
  UcfModule row_{};
  UcfModuleTable table_{};
  UcfModuleTable* savedModules_ = nullptr;
  std::vector<HWND> windows_;
};

// ---- Numbers and characters ---------------------------------------------------

TEST_F(ControlsTest, NumbersParseInUnitsOfTheScale) {
  // The result is the number times the scale, cut and never rounded: 12.345 at scale 100 gives
  // 1234. Scale 0 counts as 1. Text before the number is skipped, and parsing stops at the first
  // character that does not belong, so 1.5 under a comma language at scale 10 gives 10. A result
  // outside 32 bits gives 0: 21474836.47 at scale 100 is exactly INT32_MAX, one hundredth more is
  // 0, while -21474836.48 still fits as INT32_MIN.
  struct Case {
    const char16_t* text;
    int scale;
    bool comma;
    int32_t value;
  } cases[] = {
      {u"12", 100, false, 1200},       {u"12.3", 100, false, 1230},     {u"12.345", 100, false, 1234},
      {u"-1.5", 100, false, -150},     {u"abc", 100, false, 0},         {u"99999999999", 100, false, 0},
      {u"3", 100, false, 300},         {u"1,5", 10, true, 15},          {u"1.5", 10, true, 10},
      {u"1,5", 10, false, 10},         {u"x-7", 0, false, -7},          {u"42mm", 1, false, 42},
      {u"21474836.47", 100, false, INT32_MAX}, {u"21474836.48", 100, false, 0}, {u"-21474836.48", 100, false, INT32_MIN},
      {u"", 10, false, 0},             {u"7.", 1000, false, 7000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // The decimal separator follows the display language, so the language is set for each case
    // before parsing.
    Language(c.comma ? kGerman : kEnglish);
    EXPECT_EQ(NumEditParse(c.text, c.scale, &inst_), c.value);
  }
}

TEST_F(ControlsTest, ANumericEditTakesDigitsBackspaceAndItsLanguagesSeparatorOnly) {
  // The three characters above 0xFF have the low bytes 0x31, 0x2C and 0x35, which are the codes of
  // 1, comma and 5. They must be refused, so the filter has to compare the whole 16-bit character.
  // The minus sign is refused for typing although NumEditParse reads one.
  struct Case {
    char16_t ch;
    int english, german;
  } cases[] = {{u'5', 1, 1}, {u'0', 1, 1}, {8, 1, 1},       {u'a', 0, 0},       {u'.', 1, 0},
               {u',', 0, 1}, {u'-', 0, 0}, {0x0131, 0, 0}, {0x012C, 0, 0},    {0x0135, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ch));
    Language(kEnglish);
    EXPECT_EQ(NumEditIsAllowedChar(&inst_, c.ch), c.english);
    Language(kGerman);
    EXPECT_EQ(NumEditIsAllowedChar(&inst_, c.ch), c.german);
  }
}

TEST_F(ControlsTest, ANumericEditSwallowsWhatItDoesNotTake) {
  DialogDescriptor* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* edit = Bound(page, 2050);
  ASSERT_NE(edit->item, nullptr);
  SetWindowTextW(edit->hwnd, u"");
  // The escape takes exactly four hex digits, so this types 1, a, the character U+0131 and 5. Only
  // the two digits may arrive, and the backspace that follows removes the last of them.
  Type(edit->hwnd, u"1a\u01315");
  EXPECT_EQ(WindowText(edit->hwnd), u"15");
  Type(edit->hwnd, u"\b");
  EXPECT_EQ(WindowText(edit->hwnd), u"1");
}

// ---- Printer picture areas ------------------------------------------------------

TEST_F(ControlsTest, HitAreasApplyByTheirConditionsAndMoveByTheirAdjustments) {
  // While duplex is 1 the rectangle of a row using this list moves 100 right and 5 down. The entry
  // with item 0 ends the list and moves nothing.
  const PreviewHitAdjust moveWhenDuplex[] = {{Item::zdmFuncSelectDuplex, 100, 5}, {0, 0, 0}};
  // One row for each kind of condition: the first needs option code 1, the second has no condition
  // but is measured from the right edge, and the third needs duplex to be exactly 0. The last row
  // has result 0 and ends the table, so the search needs no row count.
  const PreviewHitArea rows[] = {
      {0, {0, 0, 10, 10}, Item::zdmFuncSelectDuplex, 11, 0, 0, nullptr},  // only while duplex is 1
      {0, {0, -20, -20, 20}, 0, 12, 0, 0, nullptr},                        // measured from the right
      {0, {20, 0, 30, 10}, 0, 13, Item::zdmFuncSelectDuplex, 0, moveWhenDuplex},
      {0, {0, 0, 0, 0}, 0, 0, 0, 0, nullptr},
  };
  // A point is held when left <= x < right and top <= y < bottom. In the last case the moved third
  // row would be 120 to 130 by 5 to 15 and hold (125, 7), but its condition fails first, so
  // nothing is hit.
  struct Case {
    int duplex;
    POINT point;
    uint16_t result;  // 0: none
    RECT out;
  } cases[] = {
      {0, {5, 5}, 0, {}},                       // the first row's condition is not met
      {1, {5, 5}, 11, {0, 0, 10, 10}},
      {0, {-10, 0}, 12, {0, -20, -20, 20}},     // right -20 <= x < left 0
      {0, {-20, 0}, 12, {0, -20, -20, 20}},
      {0, {0, 0}, 0, {}},                       // x 0 is measured from the left: no row
      {0, {25, 5}, 13, {20, 0, 30, 10}},
      {0, {30, 5}, 0, {}},                      // right edge excluded
      {1, {125, 7}, 0, {}},                     // B expects duplex 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " duplex " << c.duplex);
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, c.duplex);
    RECT out{};
    const PreviewHitArea* hit = HitTestPreviewArea(&inst_, &out, &c.point, rows);
    // No hit counts as result 0, which no real row can have because 0 ends the table. The check is
    // fatal, so the rectangles below are compared only for the row that was expected.
    ASSERT_EQ(hit != nullptr ? hit->result : 0, c.result);
    if (hit != nullptr) EXPECT_TRUE(EqualRect(&out, &c.out));
  }
  // The adjustment moves the rectangle while its setting is 1.
  const PreviewHitArea moved[] = {{0, {20, 0, 30, 10}, 0, 14, 0, 0, moveWhenDuplex}, {}};
  // This table's row has no condition, so only the move is judged. The rectangle 20,0 to 30,10
  // becomes 120,5 to 130,15: (125, 7) is now inside, and (25, 2), inside before the move, hits
  // nothing. The empty second row ends the table.
  ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, 1);
  RECT out{};
  POINT inside{125, 7}, before{25, 2};
  ASSERT_NE(HitTestPreviewArea(&inst_, &out, &inside, moved), nullptr);
  EXPECT_EQ(out.left, 120);
  EXPECT_EQ(out.top, 5);
  EXPECT_EQ(HitTestPreviewArea(&inst_, &out, &before, moved), nullptr);
}

// ---- Text edits -----------------------------------------------------------------

TEST_F(ControlsTest, ATextEditTakesOnlyWhatFitsTheItemInTheAnsiCodePage) {
  DialogDescriptor* userCodePage = OpenPage(1008);
  ASSERT_NE(userCodePage, nullptr);
  ControlDescriptor* code = Bound(userCodePage, 20735);  // 9 bytes: 8 characters and the terminator; ASCII
  ASSERT_NE(code->item, nullptr);
  ASSERT_EQ(ItemLength(code->item), 9u);
  DialogDescriptor* printTypePage = OpenPage(1010);
  ASSERT_NE(printTypePage, nullptr);
  ControlDescriptor* user = Bound(printTypePage, 2241);  // 9 bytes, any characters
  ASSERT_NE(user->item, nullptr);
  // The item's 9 bytes include the terminator, so 8 bytes of text fit. In code page 932 the
  // character U+3042 takes two bytes: after abcdefg one byte is left and it is refused, after
  // abcdef two are left and it fits. Three of them and an a make 7 bytes, so a fourth is refused
  // although the text is only four characters long.
  struct Case {
    const char* name;
    const char* acp;
    ControlDescriptor* control;
    std::u16string before;
    char16_t typed;
    bool taken;
  } cases[] = {
      {"ASCII refuses an accented letter", "1252", code, u"ab", u'\u00E9', false},
      {"ASCII takes a letter", "1252", code, u"ab", u'c', true},
      {"ASCII refuses a blank", "1252", code, u"ab", u' ', false},
      {"one byte left: a letter", "1252", code, u"abcdefg", u'h', true},
      {"full: nothing more", "1252", code, u"abcdefgh", u'i', false},
      {"full: backspace still works", "1252", code, u"abcdefgh", 8, true},
      {"one byte left: a double-byte character is refused", "932", user, u"abcdefg", u'\u3042', false},
      {"one byte left: a single-byte character is taken", "932", user, u"abcdefg", u'x', true},
      {"two bytes left: a double-byte character is taken", "932", user, u"abcdef", u'\u3042', true},
      {"double-byte text counts its bytes", "932", user, u"\u3042\u3042\u3042a", u'\u3042', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(HostSetFact("acp", c.acp));
    SetWindowTextW(c.control->hwnd, c.before.c_str());
    // Equal ends set the caret behind the text with nothing selected. Otherwise the character
    // would go in elsewhere or replace a selection, and the room left would be different.
    SendMessageW(c.control->hwnd, EM_SETSEL, c.before.size(), c.before.size());
    Type(c.control->hwnd, std::u16string(1, c.typed));
    std::u16string expected = c.before;
    if (c.taken) {
      // Character 8 is backspace: it is taken even by a full edit, and it shortens the text
      // instead of adding to it.
      if (c.typed == 8) {
        expected.pop_back();
      } else {
        expected += c.typed;
      }
    }
    EXPECT_EQ(WindowText(c.control->hwnd), expected);
    // Checked for refused characters too: the setting must then hold the text put in by
    // SetWindowTextW, so a change of the window's text is enough to store it.
    EXPECT_EQ(Stored(c.control), expected);  // stored as typed
  }
  // A selected character makes room for one more.
  ASSERT_TRUE(HostSetFact("acp", "1252"));
  SetWindowTextW(code->hwnd, u"abcdefgh");
  // Selects only the first character. Typing replaces it, so the text stays at 8 bytes and fits
  // although the edit was full.
  SendMessageW(code->hwnd, EM_SETSEL, 0, 1);
  Type(code->hwnd, u"z");
  EXPECT_EQ(WindowText(code->hwnd), u"zbcdefgh");
}

TEST_F(ControlsTest, APasteIntoAFullTextEditGoesThroughOnlyOverASelection) {
  DialogDescriptor* page = OpenPage(1008);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* code = Bound(page, 20735);
  // The clipboard is filled once and serves all cases, since a paste does not use it up.
  PutOnClipboard(page->hwnd, u"zz");
  // Two characters are pasted each time. With 8 in place and no selection the paste is refused as
  // a whole; over a selection of two it replaces them, and after 6 characters it fills the edit
  // exactly.
  struct Case {
    const char16_t* before;
    int selStart, selEnd;
    const char16_t* after;
  } cases[] = {{u"abcdefgh", 8, 8, u"abcdefgh"},
               {u"abcdefgh", 0, 2, u"zzcdefgh"},
               {u"abcdef", 6, 6, u"abcdefzz"}};
  for (const auto& c : cases) {
    // The trace copies eight characters, so each case's expected text must be at least that long.
    SCOPED_TRACE(std::string(c.after, c.after + 8));
    SetWindowTextW(code->hwnd, c.before);
    SendMessageW(code->hwnd, EM_SETSEL, c.selStart, c.selEnd);
    SendMessageW(code->hwnd, WM_PASTE, 0, 0);
    Pump();
    EXPECT_EQ(WindowText(code->hwnd), c.after);
  }
}

// ---- Keyboard stepping ------------------------------------------------------------

TEST_F(ControlsTest, ArrowKeysStepANumericEditWithinItsRange) {
  DialogDescriptor* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* scale = Bound(page, 2050);  // 25 to 400, step 1
  // At an end of the range the key changes nothing and raises no event. A step that just reaches
  // the end, 399 to 400 or 26 to 25, still counts as a change and raises one.
  struct Case {
    int32_t before;
    int key;
    int32_t after;
    bool event;
  } cases[] = {{100, VK_UP, 101, true},  {400, VK_UP, 400, false}, {399, VK_UP, 400, true},
               {100, VK_DOWN, 99, true}, {25, VK_DOWN, 25, false}, {26, VK_DOWN, 25, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " key " << c.key);
    // Writes only the setting and leaves the window's text alone, so the step has to start from
    // the stored value and not from what the edit shows.
    ItemWriteCode(&inst_, scale->item, static_cast<uint32_t>(c.before));
    // Cleared after the setting is written, so only events raised by the key press are counted and
    // front() is the first of them.
    heard_ = Heard{};
    EXPECT_EQ(SendMessageW(scale->hwnd, WM_KEYDOWN, c.key, 0), 0);
    EXPECT_EQ(static_cast<int32_t>(ItemGetCode(&inst_, scale->item)), c.after);
    EXPECT_EQ(Events(kUcfEventSpinRepeat), c.event ? 1 : 0);
    if (c.event) EXPECT_EQ(static_cast<int32_t>(heard_.events.front().second), c.after);
  }
}

TEST_F(ControlsTest, ACustomWidthStepsByOneDisplayUnitInDotsAndLandsOnItsMaximum) {
  ItemSetValue(&inst_, Item::zdmDspUnit, 0);  // tenths of a millimetre
  DialogDescriptor* page = OpenPage(1017);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* width = Bound(page, 2224);
  ASSERT_NE(width->item, nullptr);
  // The setting is kept in dots while the user steps in tenths of a millimetre, so one key press
  // moves it by the dots that make one tenth.
  const int32_t step = ItemUnitsToDots(&inst_, 0, 1);
  // With a step of one dot, maximum - 1 would reach the maximum exactly, and the case could not
  // show that a step going past the end is cut back to it.
  ASSERT_GT(step, 1);
  int32_t maximum = ImageRef(ModelNumericRecord(width->node)).I32(ImgNumeric::kMaximum);
  int32_t minimum = ImageRef(ModelNumericRecord(width->node)).I32(ImgNumeric::kMinimum);
  // The feature's own limits go in and are adjusted in place for this control. The cases must use
  // the adjusted pair, because that is the range the key handler keeps.
  UcfFreeSizeControlRange(&inst_, width, &maximum, &minimum);
  struct Case {
    int32_t before;
    int key;
    int32_t after;
  } cases[] = {{5000, VK_UP, 5000 + step}, {5000, VK_DOWN, 5000 - step}, {maximum - 1, VK_UP, maximum},
               {maximum, VK_UP, maximum},  {minimum + 1, VK_DOWN, minimum}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " key " << c.key);
    ItemWriteCode(&inst_, width->item, static_cast<uint32_t>(c.before));
    SendMessageW(width->hwnd, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(static_cast<int32_t>(ItemGetCode(&inst_, width->item)), c.after);
  }
}

// ---- Check boxes and radio buttons -------------------------------------------------

TEST_F(ControlsTest, ARadioButtonIsCheckedExactlyWhenTheValueIsItsId) {
  DialogDescriptor* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* portrait = Bound(page, 2026);
  ControlDescriptor* landscape = Bound(page, 2027);
  ASSERT_EQ(Code("IDC_PRESET_RADIO_PORTRAIT"), 2026);
  // Both buttons share one setting that holds the id of the chosen button, so writing through
  // portrait also decides landscape. 0x10000 + 2027 still checks landscape, and 1999 is the id of
  // neither and leaves both unchecked.
  struct Case {
    uint64_t value;
    UINT portrait, landscape;
  } cases[] = {{2026, BST_CHECKED, BST_UNCHECKED},
               {2027, BST_UNCHECKED, BST_CHECKED},
               {0x10000 + 2027, BST_UNCHECKED, BST_CHECKED},  // the low 16 bits count
               {1999, BST_UNCHECKED, BST_UNCHECKED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CtrlSetValue(&inst_, portrait, c.value);
    CtrlUpdate(&inst_, page, portrait);
    CtrlUpdate(&inst_, page, landscape);
    EXPECT_EQ(IsDlgButtonChecked(page->hwnd, 2026), c.portrait);
    EXPECT_EQ(IsDlgButtonChecked(page->hwnd, 2027), c.landscape);
  }
  // With no button checked, a click stores the clicked id.
  CtrlSetValue(&inst_, portrait, 1999);
  CtrlUpdate(&inst_, page, portrait);
  CtrlUpdate(&inst_, page, landscape);
  HostUiScriptSet({HostUiStep::Click(2027)});
  ASSERT_TRUE(HostUiRun());
  Pump();
  EXPECT_EQ(CtrlGetValue(&inst_, landscape), 2027u);
  // A command that agrees with the stored value does nothing.
  EXPECT_EQ(CtrlKindRadioCommand(&inst_, page, landscape, MAKEWPARAM(2027, BN_CLICKED), 0), 0);
  // Portrait is unchecked while the value is 2027, so button and setting agree here as well.
  // Together with the line above, this shows that the handler acts on a difference between the two
  // and not on the click notification as such.
  EXPECT_EQ(CtrlKindRadioCommand(&inst_, page, portrait, MAKEWPARAM(2026, BN_CLICKED), 0), 0);
}

TEST_F(ControlsTest, ACheckBoxShowsAndStoresItsBoolean) {
  DialogDescriptor* page = OpenPage(1003);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* duplex = Bound(page, 2086);
  ASSERT_NE(duplex->item, nullptr);
  // Starts from a known 0 that is drawn before the click, so the click has exactly one way to go.
  CtrlSetValue(&inst_, duplex, 0);
  CtrlUpdate(&inst_, page, duplex);
  EXPECT_EQ(IsDlgButtonChecked(page->hwnd, 2086), BST_UNCHECKED);
  HostUiScriptSet({HostUiStep::Click(2086)});
  ASSERT_TRUE(HostUiRun());
  Pump();
  EXPECT_EQ(CtrlGetValue(&inst_, duplex), 1u);
  EXPECT_EQ(IsDlgButtonChecked(page->hwnd, 2086), BST_CHECKED);
  // The page's own CheckDlgButton agrees with the value: nothing to do.
  EXPECT_EQ(CtrlKindCheckCommand(&inst_, page, duplex, MAKEWPARAM(2086, BN_CLICKED), 0), 0);
  // A handler that simply toggled on each notification would have set this back to 0.
  EXPECT_EQ(CtrlGetValue(&inst_, duplex), 1u);
}

TEST_F(ControlsTest, AClickOnAPictureLinkedToACheckBoxTogglesItAndFocusesIt) {
  DialogDescriptor* page = OpenPage(1012);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* picture = Bound(page, 20754);
  ControlDescriptor* guard = Bound(page, 20755);
  ASSERT_EQ(picture->linkedControlId, 20755);
  ASSERT_NE(guard->item, nullptr);
  CtrlSetValue(&inst_, guard, 0);
  // Moves the focus away first, so the later check proves that the click on the picture brought it
  // to the check box.
  SetFocus(page->hwnd);
  RECT r{};
  GetClientRect(picture->hwnd, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  SendMessageW(picture->hwnd, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(CtrlGetValue(&inst_, guard), 1u);
  EXPECT_EQ(GetFocus(), guard->hwnd);
  SendMessageW(picture->hwnd, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(CtrlGetValue(&inst_, guard), 0u);
  // A release outside the picture drives nothing.
  SendMessageW(picture->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(r.right + 5, r.bottom + 5));
  EXPECT_EQ(CtrlGetValue(&inst_, guard), 0u);
  // Nor does one while the check box is disabled.
  guard->state = static_cast<uint16_t>((guard->state & ~0xC) | 0x4);
  // Only the descriptor's state bits were changed and the check box's window was not disabled, so
  // the refusal has to come from the descriptor.
  SendMessageW(picture->hwnd, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(CtrlGetValue(&inst_, guard), 0u);
}

// ---- Held step buttons --------------------------------------------------------------

TEST_F(ControlsTest, AHeldStepButtonRepeatsAfterItsDelayWhileThePointerStaysOverIt) {
  DialogDescriptor* page = OpenPage(1038);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* up = Bound(page, 2503);
  ASSERT_NE(CtrlGetExtra(up, kExtraRepeat), nullptr);
  std::vector<ControlDescriptor*> sliders = {Bound(page, 2273), Bound(page, 2275), Bound(page, 2277)};
  GiveSettings(sliders);
  auto reset = [&] {
    // The cast sign-extends -5 to 64 bits. Readers of the value cast it back to 32 bits to see the
    // negative number again.
    for (ControlDescriptor* s : sliders) CtrlSetValue(&inst_, s, static_cast<uint64_t>(-5));
  };
  std::vector<int32_t> seen;
  // Makes a script step that reads the first slider when the script gets there, not when the list
  // of steps is built. The readings therefore line up one by one with the expected list.
  auto look = [&] { return HostUiStep::Check([&] { seen.push_back(static_cast<int32_t>(CtrlGetValue(&inst_, sliders[0]))); }); };
  auto sameForAll = [&] {
    for (ControlDescriptor* s : sliders) EXPECT_EQ(CtrlGetValue(&inst_, s), CtrlGetValue(&inst_, sliders[0]));
  };
  RECT r{};
  GetClientRect(up->hwnd, &r);
  // Well to the right of the button's edge, so the pointer is clearly off it.
  const int away = r.right + 200;
  // The host clock stands still between the script's waits, so the steps
  // counted depend only on the waits, never on how fast the machine runs.
  HostSetTickCount(50000);
  // Lets the host clock run again however the test is left, also when an assertion returns early;
  // a clock standing still would stall later tests that wait.
  struct ClockBack {
    ~ClockBack() { HostResumeTickCount(); }
  } clockBack;

  // Pressed with the mouse: a step at once, none in the three delay ticks,
  // then one a tick while over the button and none while away.
  reset();
  // From -5 the press steps to -4 at once. Three waits of 100 leave it there, the next two give -3
  // and -2, two waits away from the button keep -2, and one wait back over it gives -1. After the
  // release nothing moves, even over a further 300.
  HostUiScriptSet({HostUiStep::Press(2503), look(), HostUiStep::Wait(100), look(), HostUiStep::Wait(100), look(),
                   HostUiStep::Wait(100), look(), HostUiStep::Wait(100), look(), HostUiStep::Wait(100), look(),
                   HostUiStep::Move(2503, away, 2), HostUiStep::Wait(100), look(), HostUiStep::Wait(100), look(),
                   HostUiStep::Move(2503, 2, 2), HostUiStep::Wait(100), look(), HostUiStep::Release(2503),
                   HostUiStep::Wait(100), look(), HostUiStep::Wait(300), look()});
  EXPECT_TRUE(HostUiRun());
  Pump();
  EXPECT_EQ(seen, (std::vector<int32_t>{-4, -4, -4, -4, -3, -2, -2, -2, -1, -1, -1}));
  // The readings follow only the first slider; the button drives three, and all of them have to
  // have moved together.
  sameForAll();
  EXPECT_TRUE(HostUiScriptErrors().empty());

  // Started by the space bar it steps wherever the pointer is.
  reset();
  seen.clear();
  SetFocus(up->hwnd);
  // The pointer is moved away before the key goes down, which would stop the steps of a mouse
  // press. Here the first step comes at once, 300 passes as the delay, and each 100 after it steps
  // again: -4, -4, -3, -2. The key release ends it.
  HostUiScriptSet({HostUiStep::Move(2503, away, 2), HostUiStep::Check([&] { SendMessageW(up->hwnd, WM_KEYDOWN, VK_SPACE, 0); }),
                   look(), HostUiStep::Wait(300), look(), HostUiStep::Wait(100), look(), HostUiStep::Wait(100), look(),
                   HostUiStep::Check([&] { SendMessageW(up->hwnd, WM_KEYUP, VK_SPACE, 0); }), HostUiStep::Wait(200),
                   look()});
  EXPECT_TRUE(HostUiRun());
  Pump();
  EXPECT_EQ(seen, (std::vector<int32_t>{-4, -4, -3, -2, -2}));
  EXPECT_TRUE(HostUiScriptErrors().empty());

  // The range ends the steps.
  for (ControlDescriptor* s : sliders) CtrlSetValue(&inst_, s, 9);
  // Called directly, without the loop that repeats it: the first call takes 9 to 10, and the
  // second finds the range's end and must leave 10.
  CtrlAutoRepeatStep(&inst_, page, up);
  CtrlAutoRepeatStep(&inst_, page, up);
  EXPECT_EQ(CtrlGetValue(&inst_, sliders[2]), 10u);
  // The page's other step button goes the opposite way, from 10 back to 9.
  CtrlAutoRepeatStep(&inst_, page, Bound(page, 2502));
  EXPECT_EQ(CtrlGetValue(&inst_, sliders[2]), 9u);
}

TEST_F(ControlsTest, AQuitMessageWhileAStepButtonIsHeldEndsItsLoopAndReachesTheOuterLoop) {
  DialogDescriptor* page = OpenPage(1038);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* up = Bound(page, 2503);
  ControlDescriptor* red = Bound(page, 2273);
  GiveSettings({red});
  CtrlSetValue(&inst_, red, 0);
  bool quitSeen = false;
  // The press keeps the button in its own message loop, and the second step posts the quit from
  // inside that loop. The loop has to end and also pass the message on, or the application's main
  // loop would never learn of it.
  HostUiScriptSet({HostUiStep::Press(2503), HostUiStep::Check([] { PostQuitMessage(7); })});
  HostUiRun();
  MSG m{};
  // Takes the queue apart by hand, since Pump would drop the quit message unseen. The exit code
  // must still be the 7 that was posted.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      quitSeen = true;
      EXPECT_EQ(m.wParam, 7u);
    }
  }
  EXPECT_TRUE(quitSeen);
  EXPECT_EQ(CtrlGetValue(&inst_, red), 1u);  // the one step of the press
  // The script never let go of the button, so the press is ended here before the page is
  // destroyed.
  SendMessageW(up->hwnd, WM_LBUTTONUP, 0, 0);
}

// ---- The printer picture ----------------------------------------------------------------

LRESULT CALLBACK SheetProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == PSM_CHANGED) {
    // The window's user data holds the address of the test's counter. It is null until
    // OpenBasicPageInSheet sets it, so messages sent while the window is being created are not
    // counted.
    auto* count = reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (count != nullptr) ++*count;
    return 0;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

// The basic page (1002) of the US resource module in a sheet window that
// counts its PSM_CHANGED into `changed`.
DialogDescriptor* OpenBasicPageInSheet(SettingsInstance* inst, std::vector<HWND>* windows, int* changed) {
  // Two tests register this class in one process. The second registration fails because the name
  // is taken, which does no harm: the window is created from the class already there, so the
  // result is not checked.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = SheetProc;
  wc.lpszClassName = u"ControlsTestSheet";
  RegisterClassExW(&wc);
  HWND sheet = CreateWindowExW(0, u"ControlsTestSheet", u"", WS_OVERLAPPEDWINDOW, 0, 0, 600, 500, nullptr, nullptr,
                               nullptr, nullptr);
  // Only the sheet is listed for TearDown, because destroying it takes the page inside it along.
  windows->push_back(sheet);
  SetWindowLongPtrW(sheet, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(changed));
  HMODULE module = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
  inst->currentDialogId = 1002;
  HWND pageWindow = CreateDialogParamW(module, MAKEINTRESOURCEW(1002), sheet, PageDialogProc,
                                       reinterpret_cast<LPARAM>(inst));
  if (pageWindow == nullptr) return nullptr;
  Pump();
  return DialogFindById(inst, 1002);
}

TEST_F(ControlsTest, APaperSourceClickIsRefusedWhileTheAdministratorLockedAnother) {
  int changed = 0;
  DialogDescriptor* page = OpenBasicPageInSheet(&inst_, &windows_, &changed);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* sources = Bound(page, 2007);
  ControlDescriptor* outputs = Bound(page, 2066);
  SettingItem* source = ItemFind(&inst_, Item::dmDefaultSource);
  // Two source codes the lock's stored value maps back to.
  std::vector<uint16_t> codes;
  for (uint16_t code = 1; code < 2000 && codes.size() < 2; ++code) {
    // The lock is saved as the source's stored value, not as an option code. Only a code that
    // survives the way there and back can be recognised as the locked one, so others are passed
    // over.
    if (ItemMapToCode(&inst_, source, ItemMapFromCode(&inst_, source, code)) == code) codes.push_back(code);
  }
  ASSERT_EQ(codes.size(), 2u);
  const uint16_t upper = codes[0], lower = codes[1];
  for (ControlDescriptor* list : {sources, outputs}) {
    EnableWindow(list->hwnd, TRUE);
    for (uint16_t code : {upper, lower, uint16_t{7}}) {
      const LRESULT at = SendMessageW(list->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
      // The option code sits in the entry's item data and the text does not matter. The tests read
      // the selection back through the same item data, so the position of an entry plays no part.
      SendMessageW(list->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(at), code);
    }
    SendMessageW(list->hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  // The upper source covers y 0 to 19 and the lower one y 20 to 39, with the output tray beside
  // them from x 60. So (10, 30) means the lower source, (70, 10) the tray, and (55, 30) falls
  // between the tables.
  const PreviewHitArea sourceAreas[] = {{0, {0, 0, 50, 20}, 0, upper, 0, 0, nullptr},
                                        {0, {0, 20, 50, 40}, 0, lower, 0, 0, nullptr}, {}};
  const PreviewHitArea outputAreas[] = {{0, {60, 0, 90, 20}, 0, 7, 0, 0, nullptr}, {}};
  // Gives the option code of the selected entry, or -1 when nothing is selected, which no 16-bit
  // code can be mistaken for.
  auto selected = [](ControlDescriptor* list) {
    const LRESULT at = SendMessageW(list->hwnd, CB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : static_cast<int>(SendMessageW(list->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  };
  // The lock refuses only a source other than the one it holds; a click on the held source is an
  // ordinary choice. A refusal answers -1 and must leave both lists without a selection and the
  // sheet without a change notice.
  struct Case {
    const char* name;
    int locked;           // the saved lock of the source
    uint16_t lockedCode;  // the source it holds
    POINT point;
    int answer;
    int source, output, changes;
  } cases[] = {
      {"unlocked: the lower source", 0, upper, {10, 30}, 1, lower, -1, 1},
      {"locked to the upper source: the lower is refused", 1, upper, {10, 30}, -1, -1, -1, 0},
      {"locked to the lower source: the lower is taken", 1, lower, {10, 30}, 1, lower, -1, 1},
      {"an output tray is never locked", 1, upper, {70, 10}, 1, -1, 7, 1},
      {"no area", 0, upper, {55, 30}, 0, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (ControlDescriptor* list : {sources, outputs}) SendMessageW(list->hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // Reset after the selections are cleared, so only what the click itself causes is counted.
    changed = 0;
    // The lock is read from the saved snapshot and not from the settings being edited, so both the
    // lock flag and the held source are written there.
    ItemSetSnapshotValue(&inst_, Item::zdmLock000InfoBitTray, c.locked);
    ItemSetSnapshotValue(&inst_, Item::wdmLock001Info, ItemMapFromCode(&inst_, source, c.lockedCode));
    EXPECT_EQ(CtrlPrinterPictureClick(&inst_, page, &c.point, sourceAreas, outputAreas), c.answer);
    EXPECT_EQ(selected(sources), c.source);
    EXPECT_EQ(selected(outputs), c.output);
    EXPECT_EQ(changed, c.changes);
  }
}

// The printer picture's trays and bins: a click anywhere in the area of
// one, as the resource module's picture draws it, picks that paper source
// or output tray; a click on the printer's body picks nothing.
TEST_F(ControlsTest, AClickOnATrayOfThePrinterPicturePicksThatTray) {
  int changed = 0;
  DialogDescriptor* page = OpenBasicPageInSheet(&inst_, &windows_, &changed);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* sources = Bound(page, 2007);
  ControlDescriptor* outputs = Bound(page, 2066);
  ASSERT_NE(sources, nullptr);
  ASSERT_NE(outputs, nullptr);
  // Option codes of the paper sources (tray 1, tray 2, bypass, auto) and
  // the output trays (standard, upper bin).
  const std::vector<uint16_t> sourceCodes = {2, 3, 8, 1};
  const std::vector<uint16_t> outputCodes = {339, 28};
  // The lists are emptied before they are filled, so each code occurs exactly once and the result
  // does not depend on what the model offered when the page opened.
  for (auto [list, codes] : {std::pair{sources, &sourceCodes}, std::pair{outputs, &outputCodes}}) {
    EnableWindow(list->hwnd, TRUE);
    SendMessageW(list->hwnd, CB_RESETCONTENT, 0, 0);
    for (uint16_t code : *codes) {
      const LRESULT at = SendMessageW(list->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
      SendMessageW(list->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(at), code);
    }
  }
  auto selected = [](ControlDescriptor* list) {
    const LRESULT at = SendMessageW(list->hwnd, CB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : static_cast<int>(SendMessageW(list->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  };
  // Uses the real hit tables. The corner points of tray 1 are its outermost pixels, so an area one
  // pixel too small fails here, and the gap between the trays catches areas that are too tall.
  struct Case {
    const char* name;
    POINT point;  // in the picture's pixels
    int source, output;
  } cases[] = {
      {"tray 1, middle", {54, 51}, 2, -1},
      {"tray 1, its top-left pixel", {14, 46}, 2, -1},
      {"tray 1, its bottom-right pixel", {93, 56}, 2, -1},
      {"tray 2, middle", {54, 65}, 3, -1},
      {"tray 2, its left end", {15, 69}, 3, -1},
      {"the bypass tray", {102, 45}, 8, -1},
      {"the standard output tray", {54, 16}, -1, 339},
      {"the upper bin", {5, 31}, -1, 28},
      {"between the two trays", {54, 58}, -1, -1},
      {"the panel", {84, 32}, -1, -1},
      {"the feet", {54, 76}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (ControlDescriptor* list : {sources, outputs}) SendMessageW(list->hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    changed = 0;
    // Every point that hits must answer 1 and tell the sheet exactly once; a point that hits
    // nothing must answer 0 and stay silent.
    const bool hit = c.source >= 0 || c.output >= 0;
    EXPECT_EQ(CtrlPrinterPictureClick(&inst_, page, &c.point, PreviewTrayHitTable(0), PreviewOutputHitTable(0)),
              hit ? 1 : 0);
    EXPECT_EQ(selected(sources), c.source);
    EXPECT_EQ(selected(outputs), c.output);
    EXPECT_EQ(changed, hit ? 1 : 0);
  }
}

// Every area of the printer picture's hit rows lies inside the picture
// and on what the picture draws there (no pixel of its colour key).
TEST_F(ControlsTest, ThePrinterPictureDrawsEveryAreaItsHitRowsName) {
  HMODULE module = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
  ASSERT_NE(module, nullptr);
  HBITMAP picture = LoadBitmapW(module, MAKEINTRESOURCEW(6001));
  ASSERT_NE(picture, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObjectW(picture, sizeof info, &info), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  int rows = 0;
  for (const PreviewHitArea* table : {PreviewTrayHitTable(0), PreviewOutputHitTable(0)}) {
    // The row with result 0 ends each table and is not examined. One counter runs on over both
    // tables.
    for (const PreviewHitArea* row = table; row->result != 0; ++row, ++rows) {
      SCOPED_TRACE(row->result);
      const RECT& r = row->rect;
      EXPECT_GE(r.left, 0);
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.right, info.bmWidth);
      EXPECT_LE(r.bottom, info.bmHeight);
      int keyed = 0;
      for (int y = r.top; y < r.bottom; ++y) {
        // Counts the pixels in the colour that is left out when the picture is drawn. A single one
        // would mean the area reaches beyond the drawn tray. The right and bottom edges are
        // excluded, as in the hit test.
        for (int x = r.left; x < r.right; ++x) keyed += GetPixel(dc, x, y) == RGB(204, 0, 51) ? 1 : 0;
      }
      EXPECT_EQ(keyed, 0);
    }
  }
  // Without this count two empty tables would pass. The click test reaches five different codes,
  // so each of them has exactly one row.
  EXPECT_EQ(rows, 5);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back in first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
}

// ---- Buttons -----------------------------------------------------------------------------

// The texts a WM_DRAWITEM of the button draws, with their colours.
std::vector<HostDrawRecord> DrawButton(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  // Draws into a bitmap of its own and hands WM_DRAWITEM straight to the button's handler, so no
  // real repaint is needed and a changed copy of a descriptor can be drawn as well.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 60);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = control->controlId;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = control->hwnd;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 200, 60};
  HostDrawJournalEnable(true);
  // Takes and drops whatever was recorded earlier, so the journal read below holds only this
  // drawing.
  HostDrawJournalTake();
  EXPECT_EQ(CtrlKindButtonMessage(instance, page, control, WM_DRAWITEM, control->controlId,
                                  reinterpret_cast<LPARAM>(&item)),
            1);
  std::vector<HostDrawRecord> drawn;
  for (const HostDrawRecord& r : HostDrawJournalTake()) {
    // Other drawing calls and empty texts are left out, so callers can compare the exact list of
    // visible texts in drawing order.
    if (r.function == "DrawTextW" && !r.text.empty()) drawn.push_back(r);
  }
  HostDrawJournalEnable(false);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return drawn;
}

TEST_F(ControlsTest, APushButtonShowsItsListedCaptionOrThreeDots) {
  DialogDescriptor* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  struct Case {
    uint16_t id;
    std::vector<std::u16string> texts;
  } cases[] = {{20434, {u"..."}},                // not listed: caption 0
               {2037, {u"Manage presets..."}}};  // listed with its caption
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ControlDescriptor* button = Bound(page, c.id);
    std::vector<std::u16string> texts;
    for (const HostDrawRecord& r : DrawButton(&inst_, page, button)) texts.push_back(r.text);
    EXPECT_EQ(texts, c.texts);
    // The caption id is shared by all buttons through the state. Left set, it would give the next
    // button without a listed caption this one's text.
    EXPECT_EQ(state_->buttonCaptionId, 0);  // cleared after drawing
  }
  MEASUREITEMSTRUCT measure{};
  ControlDescriptor* button = Bound(page, 20434);
  RECT client{};
  GetClientRect(button->hwnd, &client);
  // Measuring must report the button's present client size, so that drawing it by hand does not
  // change its size. WM_PAINT is not handled there and answers 0.
  EXPECT_EQ(CtrlKindButtonMessage(&inst_, page, button, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), 1);
  EXPECT_EQ(measure.itemWidth, static_cast<UINT>(client.right));
  EXPECT_EQ(measure.itemHeight, static_cast<UINT>(client.bottom));
  EXPECT_EQ(CtrlKindButtonMessage(&inst_, page, button, WM_PAINT, 0, 0), 0);
}

TEST_F(ControlsTest, ADisabledCaptionButtonEmbossesTitleAndDescription) {
  DialogDescriptor* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  // A push button of the page drawn as a caption button: title string 109,
  // description 110, with the separator.
  ControlDescriptor caption = *Bound(page, 20434);
  // The descriptor is a copy that shares the real button's window. Its kind and extra data can be
  // changed without touching the page's own control, and the extra data has to live as long as the
  // copy is used.
  const ExtraCaptionButton extra{{kExtraCaption}, 109, 110, 1};
  caption.extra = &extra;
  caption.kind = 24;
  // A disabled button draws each text twice, first white and then gray, so two texts give four
  // records. An enabled one draws each once; its colours are not compared, and the zeros there
  // only fill the field.
  struct Case {
    bool enabled;
    std::vector<std::pair<std::u16string, COLORREF>> texts;
  } cases[] = {
      {false,
       {{u"Custom size 1", RGB(255, 255, 255)}, {u"Custom size 1", GetSysColor(COLOR_GRAYTEXT)},
        {u"Custom size 2", RGB(255, 255, 255)}, {u"Custom size 2", GetSysColor(COLOR_GRAYTEXT)}}},
      {true, {{u"Custom size 1", 0}, {u"Custom size 2", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enabled);
    EnableWindow(caption.hwnd, c.enabled);
    const std::vector<HostDrawRecord> drawn = DrawButton(&inst_, page, &caption);
    ASSERT_EQ(drawn.size(), c.texts.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].text, c.texts[i].first);
      if (!c.enabled) EXPECT_EQ(drawn[i].color, c.texts[i].second);
    }
    if (drawn.size() == 4) {
      EXPECT_EQ(drawn[0].at.x, drawn[1].at.x + 1);  // the white copy one pixel right and down
      EXPECT_EQ(drawn[0].at.y, drawn[1].at.y + 1);
      EXPECT_GT(drawn[3].at.y, drawn[1].at.y);      // the description below the title
    }
  }
  // A caption button paints its texts itself, so the initialisation also sets the window's own
  // text: title and description joined by a blank.
  EXPECT_EQ(CtrlKindCaptionInit(&inst_, page, &caption), 1);
  EXPECT_EQ(WindowText(caption.hwnd), u"Custom size 1 Custom size 2");
}

TEST_F(ControlsTest, APushButtonRunsItsFollowUpOnlyWithoutAConflict) {
  DialogDescriptor* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* button = Bound(page, 20434);
  ASSERT_NE(button->node, nullptr);
  ControlDescriptor* duplex = DialogFindControlByKeywordName(&inst_, nullptr, "KVD_IDC_EDIT_CHOICE_DUPLEX");
  ASSERT_NE(duplex, nullptr);
  // Duplex 1 conflicts with the button's feature: a box appears, and either answer keeps the
  // follow-up from running. With duplex 0 there is no box and the follow-up runs once.
  struct Case {
    int duplex;
    int answer;  // the box's answer, 0: no box
    bool followUp;
  } cases[] = {{1, IDOK, false}, {1, IDCANCEL, false}, {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "duplex " << c.duplex << " answer " << c.answer);
    CtrlSetValue(&inst_, duplex, c.duplex);
    // Clears the last case's script together with its message boxes, because the check below
    // expects exactly one box for each conflicting case.
    HostUiScriptReset();
    heard_ = Heard{};
    std::vector<HostUiStep> steps = {HostUiStep::Click(20434)};
    if (c.answer != 0) steps.push_back(HostUiStep::Answer(c.answer));
    HostUiScriptSet(steps);
    HostUiRun();
    Pump();
    EXPECT_EQ(HostMessageBoxJournal().size(), c.answer != 0 ? 1u : 0u);
    EXPECT_EQ(Events(kUcfEventRuleFollowUp), c.followUp ? 1 : 0);
    EXPECT_TRUE(HostUiScriptErrors().empty());
  }
  // Without a feature a press does nothing at all.
  ControlDescriptor bare = *button;
  bare.node = nullptr;
  heard_ = Heard{};
  // The command still counts as handled and answers 1, but there is no feature whose rules could
  // be run.
  EXPECT_EQ(CtrlKindButtonCommand(&inst_, page, &bare, MAKEWPARAM(20434, BN_CLICKED), 0), 1);
  EXPECT_EQ(Events(kUcfEventRuleFollowUp), 0);
}

// ---- Edits -------------------------------------------------------------------------------

TEST_F(ControlsTest, OnlyAPasswordAloneIsShownAsStars) {
  DialogDescriptor* userCode = OpenPage(1008);
  DialogDescriptor* userPage = OpenPage(1010);
  ASSERT_NE(userCode, nullptr);
  ASSERT_NE(userPage, nullptr);
  // The user-id edit (no password style of its own) given a copy of the
  // user code's String feature with the flags of each case.
  const uint8_t* node = Bound(userCode, 20735)->node;
  ASSERT_NE(node, nullptr);
  // The feature and its string record are copied so that the flags can be changed without writing
  // into the model image.
  uint8_t feature[ImgFeature::kBytes];
  uint8_t record[ImgString::kBytes];
  std::memcpy(feature, node, sizeof feature);
  std::memcpy(record, ImageRef(node).Ref(ImgFeature::kOptions).address(), sizeof record);
  const uint64_t recordAddress = reinterpret_cast<uintptr_t>(record);
  // The feature holds the address of its record as a 64-bit number. It is pointed at the local
  // copy, otherwise the flags set below would have no effect.
  std::memcpy(feature + ImgFeature::kOptions, &recordAddress, sizeof recordAddress);
  ControlDescriptor user = *Bound(userPage, 2241);
  user.node = feature;
  // Only flag 0x100 by itself shows stars. Together with 0x200 or 0x400, or without 0x100, the
  // text stays readable.
  struct Case {
    uint16_t flags;
    LRESULT shown;
  } cases[] = {{0x100, u'*'}, {0x100 | 0x200, 0}, {0x100 | 0x400, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    std::memcpy(record + ImgString::kFlags, &c.flags, sizeof c.flags);
    // Removes the star left by an earlier case; without this a case expecting no password
    // character could fail through its predecessor.
    SendMessageW(user.hwnd, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(CtrlKindEditInit(&inst_, userPage, &user), 1);
    EXPECT_EQ(SendMessageW(user.hwnd, EM_GETPASSWORDCHAR, 0, 0), c.shown);
  }
}

TEST_F(ControlsTest, LeavingATextEditTrimsItsBlanksUnlessItKeepsThem) {
  DialogDescriptor* page = OpenPage(1010);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* user = Bound(page, 2241);
  // Flag 0x800000 on the control keeps the blanks. Without it the blanks at both ends go, and a
  // text of blanks alone becomes empty.
  struct Case {
    uint32_t flags;
    const char16_t* typed;
    const char16_t* stored;
  } cases[] = {{0, u" word ", u"word"}, {0x800000, u" word ", u" word "}, {0, u"word", u"word"}, {0, u"  ", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags);
    user->flags = c.flags;
    // The edit must have the focus first, because trimming hangs on losing it; while typing, the
    // blanks are stored as they are.
    SetFocus(user->hwnd);
    SetWindowTextW(user->hwnd, c.typed);
    Pump();
    EXPECT_EQ(Stored(user), c.typed);  // stored as typed
    SetFocus(page->hwnd);
    Pump();
    EXPECT_EQ(Stored(user), c.stored);
    EXPECT_EQ(WindowText(user->hwnd), c.stored);
  }
}

TEST_F(ControlsTest, AMultiLineEditShowsAndStoresLineBreaksAsBackslashN) {
  DialogDescriptor* page = OpenPage(1010);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* user = Bound(page, 2241);
  // The style is added to the live window, so the break handling has to look at the window's
  // present style.
  SetWindowLongW(user->hwnd, GWL_STYLE, GetWindowLongW(user->hwnd, GWL_STYLE) | ES_MULTILINE);
  // The setting holds four characters here: a, a backslash, n and b. The window shows a real line
  // break in place of the middle two, and showing it must not rewrite the setting.
  ItemSetString(&inst_, user->item, u"a\\nb");
  CtrlUpdate(&inst_, page, user);
  EXPECT_EQ(WindowText(user->hwnd), u"a\r\nb");
  EXPECT_EQ(Stored(user), u"a\\nb");
  SetWindowTextW(user->hwnd, u"c\r\nd");
  Pump();
  EXPECT_EQ(Stored(user), u"c\\nd");
}

TEST_F(ControlsTest, ATypedCustomWidthBeyondTheDotRangeIsTakenBack) {
  ItemSetValue(&inst_, Item::zdmDspUnit, 0);
  DialogDescriptor* page = OpenPage(1017);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* width = Bound(page, 2224);
  SetFocus(width->hwnd);
  SetWindowTextW(width->hwnd, u"");
  Pump();
  heard_ = Heard{};
  // Typed as millimetres with one decimal, 45455070 is 454550700 tenths, the number converted to
  // dots below. It is still stored.
  Type(width->hwnd, u"45455070");
  EXPECT_EQ(WindowText(width->hwnd), u"45455070");
  const uint64_t largest = ItemGetCode(&inst_, width->item);
  EXPECT_EQ(static_cast<int32_t>(largest), ItemUnitsToDots(&inst_, 0, 454550700));
  Type(width->hwnd, u"1");  // 454550701 tenths: more millimetres than 32-bit dots hold
  EXPECT_EQ(WindowText(width->hwnd), u"45455070");
  EXPECT_EQ(ItemGetCode(&inst_, width->item), largest);
  SetWindowTextW(width->hwnd, u"9999999999");  // beyond 32 bits: never stored as 0
  Pump();
  EXPECT_EQ(ItemGetCode(&inst_, width->item), largest);
  // The refused entries must not reach the modules either: no change event heard since typing
  // began may carry more than the last accepted value.
  for (const auto& [event, value] : heard_.events) {
    if (event == kUcfEventEditChanged) EXPECT_LE(static_cast<int64_t>(value), 454550700);
  }
}

TEST_F(ControlsTest, ANumericEditShowsItsScaleAndUnitAndStoresTheTypedValue) {
  DialogDescriptor* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* vertical = Bound(page, 20477);    // one decimal
  ControlDescriptor* horizontal = Bound(page, 20478);  // two decimals and "mm"
  // The windows are emptied before the settings are written, because a change of text is stored at
  // once and would overwrite the codes written below.
  SetWindowTextW(vertical->hwnd, u"");
  SetWindowTextW(horizontal->hwnd, u"");
  SetFocus(page->hwnd);
  // The same stored number reads differently by scale: 1234 is 123.4 with one decimal and 12.34
  // with two. On the way back 3 becomes 300 with two decimals, and 2.55 with one decimal becomes
  // 25, cut and not rounded.
  ItemWriteCode(&inst_, vertical->item, 1234);
  ItemWriteCode(&inst_, horizontal->item, 1234);
  CtrlUpdate(&inst_, page, vertical);
  CtrlUpdate(&inst_, page, horizontal);
  EXPECT_EQ(WindowText(vertical->hwnd), u"123.4");
  EXPECT_EQ(WindowText(horizontal->hwnd), u"12.34mm");
  SetFocus(horizontal->hwnd);
  SetWindowTextW(horizontal->hwnd, u"3");
  Pump();
  EXPECT_EQ(ItemGetCode(&inst_, horizontal->item), 300u);
  SetWindowTextW(vertical->hwnd, u"2.55");
  Pump();
  EXPECT_EQ(ItemGetCode(&inst_, vertical->item), 25u);
}

TEST_F(ControlsTest, ANumericEditStoresAsTypedAndRunsItsRulesWhenLeft) {
  DialogDescriptor* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* scale = Bound(page, 2050);
  SetFocus(scale->hwnd);
  // The value is stored before any message is pumped, yet no conflict box may be waiting. Rules
  // run on leaving, so that half-typed numbers do not raise boxes.
  SetWindowTextW(scale->hwnd, u"300");
  EXPECT_EQ(ItemGetCode(&inst_, scale->item), 300u);
  MSG m{};
  EXPECT_FALSE(PeekMessageW(&m, page->hwnd, kMsgShowConflict, kMsgShowConflict, PM_NOREMOVE));
  EXPECT_TRUE(HostMessageBoxJournal().empty());
  // The page's own focus loss, offered to every control, commits nothing.
  SendMessageW(page->hwnd, WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(PeekMessageW(&m, page->hwnd, kMsgShowConflict, kMsgShowConflict, PM_NOREMOVE));
  SetFocus(page->hwnd);  // the rules run: the conflict's box is posted
  // The message is only looked at and stays in the queue. The answer is scripted next, and only
  // then does Pump deliver the message and let the box open.
  EXPECT_TRUE(PeekMessageW(&m, page->hwnd, kMsgShowConflict, kMsgShowConflict, PM_NOREMOVE));
  HostUiScriptSet({HostUiStep::Answer(IDOK)});
  Pump();
  EXPECT_EQ(HostMessageBoxJournal().size(), 1u);
  EXPECT_TRUE(HostUiScriptErrors().empty());
}

TEST_F(ControlsTest, AnEmptiedCustomWidthLeftShowsTheStoredValueWithinItsRange) {
  ItemSetValue(&inst_, Item::zdmDspUnit, 0);
  DialogDescriptor* page = OpenPage(1017);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* width = Bound(page, 2224);
  const int32_t maximum = ImageRef(ModelNumericRecord(width->node)).I32(ImgNumeric::kMaximum);
  SetFocus(width->hwnd);
  SetWindowTextW(width->hwnd, u"");
  Pump();
  // Written while the edit is empty and behind its back, so leaving it has both an empty text and
  // a value out of range to deal with.
  ItemWriteCode(&inst_, width->item, static_cast<uint32_t>(maximum + 2000));  // above the range
  SetFocus(page->hwnd);
  Pump();
  CtrlUpdate(&inst_, page, width);
  const int32_t stored = static_cast<int32_t>(ItemGetCode(&inst_, width->item));
  EXPECT_LE(stored, maximum);
  // Allows a little below the maximum, since the limited value may land on a whole display unit
  // and not on the last dot.
  EXPECT_GT(stored, maximum - 100);  // limited, not emptied to 0
  const std::u16string shown = WindowText(width->hwnd);
  ASSERT_FALSE(shown.empty());
  // Compared in tenths of a millimetre, the unit shown, because the text cannot express every
  // single dot.
  EXPECT_EQ(NumEditParse(shown.c_str(), 10, &inst_), ItemDotsToUnits(&inst_, 0, stored));
}

// ---- Hovering -------------------------------------------------------------------------------

LRESULT HitTestAt(HWND window, POINT client) {
  // WM_NCHITTEST carries screen coordinates, so the point is converted first; it is passed by
  // value and the caller's copy stays as it was. Sending this message is enough to act as a
  // hovering pointer without moving the real one.
  ClientToScreen(window, &client);
  return SendMessageW(window, WM_NCHITTEST, 0, POINTTOLPARAM(client.x, client.y));
}

TEST_F(ControlsTest, HoveringShowsTheHandOverHotControlsAndPlacesTheTooltip) {
  DialogDescriptor* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(state_->handCursor, nullptr);
  ControlDescriptor* presets = Bound(page, 2001);
  ControlDescriptor* button = Bound(page, 2014);
  ASSERT_EQ(button->tipStringId, 2502);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  // Starts with no saved cursor, so the later checks show that the arrow is saved on entering a
  // hot control and the field is cleared on leaving it.
  state_->savedCursor = nullptr;
  RECT r{};
  GetClientRect(button->hwnd, &r);
  HitTestAt(button->hwnd, POINT{r.right / 2, r.bottom / 2});
  EXPECT_EQ(GetCursor(), arrow);  // a push button is never hot
  EXPECT_EQ(state_->tipControlId, 2014);
  ASSERT_NE(state_->tipWindow, nullptr);
  GetClientRect(presets->hwnd, &r);
  HitTestAt(presets->hwnd, POINT{5, 5});
  EXPECT_EQ(GetCursor(), state_->handCursor);  // the preset list is hot everywhere
  EXPECT_EQ(state_->savedCursor, arrow);
  // Answering 1 claims the message, so the default handling does not put the arrow back over the
  // hand.
  EXPECT_EQ(SendMessageW(presets->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(presets->hwnd), 0), 1);
  HitTestAt(button->hwnd, POINT{2, 2});
  EXPECT_EQ(GetCursor(), arrow);  // restored off the hot control
  EXPECT_EQ(state_->savedCursor, nullptr);
  // A disabled or hidden hot kind is not hot.
  for (uint16_t state : {uint16_t{0x4}, uint16_t{0x1}}) {
    SCOPED_TRACE(state);
    const uint16_t kept = presets->state;
    // Only the descriptor's state changes, 0x4 for disabled and 0x1 for hidden, while the window
    // stays as it is. The old state is put back after each round.
    presets->state = state;
    HitTestAt(presets->hwnd, POINT{5, 5});
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(state_->savedCursor, nullptr);
    presets->state = kept;
  }
}

TEST_F(ControlsTest, ASliderArrowAtTheEndOfItsRangeRefusesThePress) {
  DialogDescriptor* page = OpenPage(1038);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* red = Bound(page, 2273);
  GiveSettings({red});
  RECT r{};
  GetClientRect(red->hwnd, &r);
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  // The slider must be wider than three arrows, or its middle could fall on an arrow and that case
  // would test the wrong part.
  ASSERT_GT(r.right, 3 * arrow);
  const POINT left{arrow / 2, r.bottom / 2}, right{r.right - arrow / 2, r.bottom / 2}, middle{r.right / 2, r.bottom / 2};
  // An arrow is refused only when the value already stands at that arrow's end: left at -10, right
  // at 10. One step before the end, at the other arrow or in the middle, the press is allowed.
  struct Case {
    int32_t value;
    POINT at;
    bool refused;
  } cases[] = {{-10, left, true}, {-9, left, false}, {-10, right, false}, {10, right, true},
               {9, right, false}, {10, left, false}, {-10, middle, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.at.x);
    CtrlSetValue(&inst_, red, static_cast<uint64_t>(c.value));
    EXPECT_EQ(HitTestAt(red->hwnd, c.at) == HTERROR, c.refused);
    // The press itself is swallowed there too: the value stays.
    SendMessageW(red->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.at.x, c.at.y));
    SendMessageW(red->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(c.at.x, c.at.y));
    // Only refused presses must keep the value; an allowed one may move the slider by an amount
    // this test leaves open.
    if (c.refused) EXPECT_EQ(static_cast<int32_t>(CtrlGetValue(&inst_, red)), c.value);
  }
  // Mirroring gives -10 + 10 - 3 = -3 and 2 + 10 - 5 = 7. For 50 the sum would be -38, which is
  // raised to the minimum 2.
  EXPECT_EQ(CtrlMirrorValue(3, -10, 10), -3);
  EXPECT_EQ(CtrlMirrorValue(5, 2, 10), 7);  // minimum + maximum - value
  EXPECT_EQ(CtrlMirrorValue(50, 2, 10), 2);  // kept within the range
}

}  // namespace
