/*
 * Tests the colour-matching row against scratch files, a settings INI and child windows. Three
 * fixtures build on each other: the first writes profile files, the second adds a loaded model,
 * controls bound to items and user entries, and the third adds a hand-made open dialog for the
 * hook. Most cases come from a table and run on one shared instance, so each pass first puts the
 * state it checks to a value the call under test must change. Bindings, dialog flags and borrowed
 * pointers have to be undone before the base fixture goes down.
 */
#include "ui/features/colour_matching.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/ui_script.h"
#include "settings/devmode/cmm_module.h"
#include "settings/model/compile_context.h"
#include "settings/model/control_extra.h"
#include "settings/model/item_names.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/module_codes.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/rule_apply.h"
#include "ui/features/features_fixture_test.h"

namespace {

// Supplies the profile files for the fixtures below. Cases start from a header that passes and
// spoil one thing, so a failure points at a single field.
class CmmProfileTest : public FeatureTest {
 protected:
  // A file of 64 bytes holding every field, then changed by the case.
  static std::vector<uint8_t> GoodHeader() {
    // The last compared field ends at byte 51, so 64 bytes leave room behind it, and the 0x20
    // filler shows that bytes between the fields do not count.
    std::vector<uint8_t> b(64, 0x20);
    for (int i = 0; i < kCmmHeaderFieldCount; ++i) {
      const CmmHeaderField& f = CmmHeaderFields()[i];
      // Four of the five characters in the field's array go into the file; the fifth is no part of
      // the header.
      for (int k = 0; k < 4; ++k) b[f.offset + k] = static_cast<uint8_t>(f.bytes[k]);
    }
    return b;
  }
  static void Write(const std::u16string& path, const std::vector<uint8_t>& bytes) {
    // CREATE_ALWAYS cuts an existing file to nothing, which matters because the cases reuse one
    // path: a 10-byte header written over a 64-byte one must not keep the old tail.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed ASSERT leaves only this helper; the calling test runs on and then fails on its own
    // expectations.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    // The file was opened with share mode 0, so the check could not open it while this handle is
    // still held.
    CloseHandle(h);
  }
};

// Fields are four bytes long and read in order, and the answer is the index of the first bad one.
// The last field covers bytes 48 to 51: a file of 52 bytes still passes, while 51 bytes cut its
// last byte and give 4. With 10 bytes field 0 is whole and field 1 is not, hence 1. A changed byte
// 8 lies in no field and is ignored.
TEST_F(CmmProfileTest, TheHeaderCheckNamesTheFirstFieldThatFails) {
  struct Case {
    const char* what;
    int cutTo;        // file length, -1: as made
    int changeAt;     // -1: none
    int fault;
  } const cases[] = {
      {"every field", -1, -1, kCmmHeaderPasses},
      {"52 bytes", 52, -1, kCmmHeaderPasses},
      {"51 bytes", 51, -1, 4},
      {"10 bytes", 10, -1, 1},
      {"empty", 0, -1, 0},
      {"byte 4", -1, 4, 0},
      {"byte 15", -1, 15, 1},
      {"byte 23", -1, 23, 2},
      {"byte 36", -1, 36, 3},
      {"byte 48", -1, 48, 4},
      {"byte 51", -1, 51, 4},
      {"a byte outside the fields", -1, 8, kCmmHeaderPasses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = GoodHeader();
    // One flipped bit is enough to make the field differ. The change comes before the cut, while
    // the vector still has its full 64 bytes.
    if (c.changeAt >= 0) bytes[static_cast<size_t>(c.changeAt)] ^= 0x01;
    // Zero is a real length here, the empty file, so only a negative value means "leave as made".
    if (c.cutTo >= 0) bytes.resize(static_cast<size_t>(c.cutTo));
    const std::u16string path = u"C:\\profile.ycm";
    Write(path, bytes);
    EXPECT_EQ(CmmProfileHeaderFault(path.c_str()), c.fault);
    EXPECT_EQ(CmmCheckProfileHeader(path.c_str()), c.fault == kCmmHeaderPasses ? 1 : 0);
  }
  // A file that cannot be opened has its own code, -2, so it is not mistaken for field 0 failing
  // as in the empty file. The yes-or-no check folds both into 0 and also takes an empty or null
  // path.
  EXPECT_EQ(CmmProfileHeaderFault(u"C:\\missing.ycm"), kCmmHeaderNoFile);
  EXPECT_EQ(CmmCheckProfileHeader(u"C:\\missing.ycm"), 0);
  EXPECT_EQ(CmmCheckProfileHeader(u""), 0);
  EXPECT_EQ(CmmCheckProfileHeader(nullptr), 0);
}

TEST_F(CmmProfileTest, ANameOutsideTheAnsiCodePageIsTheFileThatIsChecked) {
  // A good profile under a name the ANSI code page cannot spell: converted
  // to that page it would become "?" marks, which name no file.
  const std::u16string wide = u"C:\\\u30d7\u30ed\u30d5\u30a1\u30a4\u30eb.ycm";
  Write(wide, GoodHeader());
  EXPECT_EQ(CmmCheckProfileHeader(wide.c_str()), 1);
}

// ---- Commands, pages and the profile dialog -------------------------------------

// A page with real child windows for the controls the colour-matching row
// reads, the user's entries in the settings INI, and the items the name and
// file edits of the profile pages stand for.
class CmmPageTest : public CmmProfileTest {
 protected:
  void SetUp() override {
    CmmProfileTest::SetUp();
    ASSERT_TRUE(LoadModel("device_config.zmd"));  // the messages come with a model
    ini_ = PathGetSettingsIni(&inst_);
    ASSERT_FALSE(ini_.empty());
    // Both profile pages get the same two items, so a name or file set through one page is what
    // the other one shows.
    for (uint16_t dialog : {4011, 4012}) {
      Bind(Control(dialog, 2823), 915);
      Bind(Control(dialog, 2825), 953);
    }
  }
  // Unbinds what the test bound before the base fixture goes down. The node must go too: it can
  // point into a FakeFeature that was a local of the test body and no longer exists by now.
  void TearDown() override {
    for (ControlDescriptor* c : bound_) {
      c->item = nullptr;
      c->node = nullptr;
    }
    HostUiScriptReset();
    CmmProfileTest::TearDown();
  }
  // Binds a control to an item for the length of one test and notes it for TearDown. Item number 0
  // leaves the control without an item.
  void Bind(ControlDescriptor* c, uint32_t item) {
    ASSERT_NE(c, nullptr);
    c->item = item != 0 ? ItemFind(&inst_, item) : nullptr;
    bound_.push_back(c);
  }
  // Gives 0 both for a control that does not exist and for one without an item, so an expected 0
  // cannot tell the two apart.
  uint64_t BoundId(uint16_t dialog, uint16_t control) {
    ControlDescriptor* c = Control(dialog, control);
    return c != nullptr && c->item != nullptr ? c->item->id : 0;
  }
  // Each number is written as one character counted up from "0", so only 0 to 9 make valid digits.
  void SetLimits(int count, int max) {
    IniWriteString(u"us", u"CmmCount", std::u16string(1, static_cast<char16_t>(u'0' + count)).c_str(), ini_.c_str());
    IniWriteString(u"us", u"CmmMax", std::u16string(1, static_cast<char16_t>(u'0' + max)).c_str(), ini_.c_str());
  }
  // The index is a single digit inside the section name: entry 1 goes to "ColorMatching1us". Use 0
  // to 9 only.
  void WriteEntry(int i, const std::u16string& name) {
    const std::u16string section = u"ColorMatching" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"us";
    IniWriteString(section.c_str(), u"zdmColorMatchingMode", name.c_str(), ini_.c_str());
  }
  // The sample's six adjustment ids (words 3-8 of its kind data).
  std::vector<uint16_t> SampleWords(SettingsInstance* inst) {
    ControlDescriptor* sample = DialogFindControlById(inst, DialogFindById(inst, 1038), 2249);
    // An empty vector stands for a missing control or missing kind data, so a comparison with six
    // ids fails instead of reading through null.
    if (sample == nullptr || sample->extra == nullptr) return {};
    const auto* block = static_cast<const ExtraPictureAdjust*>(sample->extra);
    return std::vector<uint16_t>(block->ids, block->ids + 6);
  }

  std::u16string ini_;
  std::vector<ControlDescriptor*> bound_;
};

// The table probes both sides of the answered codes, such as 99 and 100, 124 and 125, or 307, 308
// and 309. An answer of 1 means the row took the command. No page is opened here, so these
// commands must also cope with closed dialogs.
TEST_F(CmmPageTest, RowTwoAnswersItsOwnCommandsOnly) {
  struct Case {
    uint16_t code;
    int answer;
  } const cases[] = {
      {99, 0},  {100, 1}, {101, 1}, {104, 1}, {107, 1}, {108, 1}, {109, 1}, {110, 1}, {111, 1}, {112, 1},
      {113, 1}, {114, 1}, {117, 1}, {118, 1}, {121, 1}, {122, 1}, {123, 1}, {124, 1}, {125, 0}, {200, 0},
      {300, 0}, {307, 0}, {308, 1}, {309, 0}, {310, 1}, {311, 1}, {312, 0}, {325, 1}, {326, 0}, {327, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(CmmHandleCommand(&inst_, c.code, nullptr), c.answer);
  }
}

TEST_F(CmmPageTest, UnselectEmptiesTheModeAndDensityCombos) {
  DialogDescriptor* pqc = OpenPage(1021);
  DialogDescriptor* density = OpenPage(4024);
  ControlDescriptor* mode = Child(pqc, 2632, u"COMBOBOX", CBS_DROPDOWNLIST);
  ControlDescriptor* type = Child(density, 3029, u"COMBOBOX", CBS_DROPDOWNLIST);
  Bind(mode, Item::zdmAdjustObject);
  Bind(type, Item::zdmICMType);
  struct Case {
    uint16_t code;
    ControlDescriptor* emptied;
    ControlDescriptor* kept;
  } const cases[] = {{100, mode, type}, {308, type, mode}};
  // Each command empties one combo and must leave the other alone, so both are filled and selected
  // afresh before each pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    for (ControlDescriptor* combo : {mode, type}) {
      SendMessageW(combo->hwnd, CB_RESETCONTENT, 0, 0);
      SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
      SendMessageW(combo->hwnd, CB_SETCURSEL, 0, 0);
      ItemWriteCurrent(&inst_, combo->item, 1);
    }
    PageRunCommand(&inst_, c.code);
    // Only the low byte is compared, which makes -1 read as 0xFF whatever the item's width.
    EXPECT_EQ(ItemReadCurrent(&inst_, c.emptied->item) & 0xFF, 0xFFu) << "the item holds -1";
    EXPECT_EQ(SendMessageW(c.emptied->hwnd, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(ItemReadCurrent(&inst_, c.kept->item), 1u);
    EXPECT_EQ(SendMessageW(c.kept->hwnd, CB_GETCURSEL, 0, 0), 0);
  }
}

TEST_F(CmmPageTest, RebindingPutsEachOpenControlOnTheObjectsItem) {
  // The loop below asserts a binding for each table row whose control exists, and rebinding skips
  // closed dialogs. A row added for a further dialog therefore needs that dialog opened here as
  // well.
  for (uint16_t dialog : {1021, 1038, 4010}) OpenPage(dialog);
  // Indexed by object, in the order common, text, line, image. For command 102 the column is 2, so
  // the sample must hold 971, 974 and so on.
  const std::vector<uint16_t> sample[4] = {
      {138, 139, 140, 141, 142, 143},
      {970, 973, 976, 979, 982, 985},
      {971, 974, 977, 980, 983, 986},
      {972, 975, 978, 981, 984, 987},
  };
  // Command 107 is the way back to the common items, which is why it follows the three objects.
  // Running 103 again afterwards shows that rebinding works from the common state too.
  struct Case {
    uint16_t code;
    int column;
  } const cases[] = {{101, 1}, {102, 2}, {103, 3}, {107, 0}, {103, 3}};
  int rows = 0;
  const CmmBindingRow* table = CmmBindingRows(&rows);
  ASSERT_EQ(rows, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Clears the write state on the whole item table, so a state of 1 found afterwards was set by
    // this command and not by an earlier pass.
    for (uint32_t i = 0; i < inst_.itemCount; ++i) inst_.items[i].stateBits &= ~uint64_t{kItemStateWriteMask};
    EXPECT_EQ(CmmHandleCommand(&inst_, c.code, nullptr), 1);
    for (int r = 0; r < rows; ++r) {
      const CmmBindingRow& row = table[r];
      ControlDescriptor* control = Control(row.dialogId, row.controlId);
      SCOPED_TRACE(std::to_string(row.dialogId) + "/" + std::to_string(row.controlId));
      if (control == nullptr) continue;  // a row the dialog table lacks is skipped
      // A zero first item marks the colour sample's row. It is checked through its six ids, and
      // its kind tag must survive the rewriting.
      if (row.items[0] == 0) {
        EXPECT_EQ(SampleWords(&inst_), sample[c.column]);
        EXPECT_EQ(control->extra->tag, kExtraPictureAdjust);
        continue;
      }
      ASSERT_NE(control->item, nullptr);
      EXPECT_EQ(control->item->id, row.items[c.column]);
      EXPECT_EQ(control->item->stateBits & kItemStateWriteMask, 1u);
    }
  }
}

// Only page 1021 is open, so command 101 moves its control 2256 to the text item 961. The control
// with the same number on page 4010 stays on 133, and one that had no item there gets none.
TEST_F(CmmPageTest, AClosedDialogKeepsItsBindings) {
  OpenPage(1021);
  Bind(Control(4010, 2256), 133);
  EXPECT_EQ(CmmHandleCommand(&inst_, 101, nullptr), 1);
  EXPECT_EQ(BoundId(1021, 2256), 961u);
  EXPECT_EQ(BoundId(4010, 2256), 133u);
  EXPECT_EQ(BoundId(4010, 2574), 0u);
  // Looking a dialog up without an instance reaches the template. The sample on the closed page
  // 1038 must still hold the template's ids.
  const auto* tmpl = static_cast<const ExtraPictureAdjust*>(
      DialogFindControlById(nullptr, DialogFindById(nullptr, 1038), 2249)->extra);
  EXPECT_EQ(SampleWords(&inst_), std::vector<uint16_t>(tmpl->ids, tmpl->ids + 6));
}

// The object item counts text, line and image from 0, one less than a binding row's column. With
// mode 1 it picks consecutive items: object 0 gives colour 961, object 2 gives 963, and the
// revision moves by 16 each time, 1043, 1059, 1075. The intent goes by the type instead: 132 for
// 0, 960 for 1 and 958 for 2. Mode 0 ignores both and takes the common items.
TEST_F(CmmPageTest, OpeningTheQualityPageBindsByModeAndObject) {
  struct Case {
    uint64_t mode, object, type;
    uint64_t dither, colour, grey, intent, revision;
  } const cases[] = {
      {1, 2, 1, 969, 963, 966, 960, 1075},
      {1, 0, 2, 967, 961, 964, 958, 1043},
      {1, 1, 0, 968, 962, 965, 132, 1059},
      {0, 2, 1, 137, 133, 134, 132, 163},  // the common items; the intent stays common
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.object) + " " + std::to_string(c.type));
    DialogDescriptor* page = OpenPage(1021);
    // Drops the intent binding of the pass before, so the expected item must come from this
    // opening of the page.
    Control(1021, 2574)->item = nullptr;
    ItemSetValue(&inst_, Item::zdmAdjustMode, c.mode);
    ItemSetValue(&inst_, Item::zdmAdjustObject, c.object);
    ItemSetValue(&inst_, Item::zdmICMType, c.type);
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, nullptr, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(BoundId(1021, 2258), c.dither);
    EXPECT_EQ(BoundId(1021, 2256), c.colour);
    EXPECT_EQ(BoundId(1021, 2260), c.grey);
    EXPECT_EQ(BoundId(1021, 2574), c.intent);
    EXPECT_EQ(BoundId(1021, 2820), c.revision);
  }
  // The intent follows the type alone.
  ItemSetValue(&inst_, Item::zdmAdjustMode, 1);
  ItemSetValue(&inst_, Item::zdmICMType, 0);
  EXPECT_EQ(CmmHandleCommand(&inst_, 110, nullptr), 1);
  EXPECT_EQ(BoundId(1021, 2574), 132u);
}

TEST_F(CmmPageTest, EachInstanceKeepsItsOwnSampleData) {
  OpenPage(1038);
  // A second instance of the same process with its own state and pages.
  auto otherState = std::make_unique<InstanceState>();
  // A plain copy shares the model and item table with the first instance. State and dialog table
  // are replaced, because those are what must be separate.
  SettingsInstance other = inst_;
  other.state = otherState.get();
  other.dialogs = DialogTableCopy(&other.dialogCount);
  ASSERT_NE(other.dialogs, nullptr);
  // Rebinding works only on open dialogs. Borrowing the first instance's window makes the copied
  // page count as open without creating a second one.
  DialogFindById(&other, 1038)->hwnd = DialogFindById(&inst_, 1038)->hwnd;

  // The two instances get different objects one after the other. Were the sample data shared, the
  // second call would put the text ids into the first instance as well.
  CmmBindObject(&inst_, kCmmObjectImage);
  CmmBindObject(&other, kCmmObjectText);
  EXPECT_EQ(SampleWords(&inst_), (std::vector<uint16_t>{972, 975, 978, 981, 984, 987}));
  EXPECT_EQ(SampleWords(&other), (std::vector<uint16_t>{970, 973, 976, 979, 982, 985}));
  // The template the copies came from is not written.
  const auto* tmpl = static_cast<const ExtraPictureAdjust*>(
      DialogFindControlById(nullptr, DialogFindById(nullptr, 1038), 2249)->extra);
  EXPECT_NE(tmpl->ids[0], 972);
  // The window still belongs to the first instance's page, so the copy gives up the handle before
  // its table is freed.
  DialogFindById(&other, 1038)->hwnd = nullptr;
  DialogTableFree(other.dialogs);
}

// With 2 of 3 entries an add raises the count to 3 and shows nothing; with 3 of 3 the count stays
// and one message box appears. Command 123 also selects the last entry in both cases: count 2
// gives value 200 + 2 - 1 = 201, and a refusal at 3 gives 202.
TEST_F(CmmPageTest, AddingPastTheMaximumIsRefusedAndTheLastEntryStaysSelected) {
  DialogDescriptor* page = OpenPage(4010);
  ControlDescriptor* combo = Child(page, 2256, u"COMBOBOX", CBS_DROPDOWNLIST);
  Bind(combo, Item::zdmColorMatchingMode);
  ItemSetString(&inst_, ItemFind(&inst_, 915), u"Photo");
  struct Case {
    uint16_t code;
    int count, max;
    int countAfter;
    bool box;
  } const cases[] = {
      {111, 2, 3, 3, false},
      {111, 3, 3, 3, true},
      {123, 1, 3, 2, false},
      {123, 3, 3, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.count) + "/" + std::to_string(c.max));
    SetLimits(c.count, c.max);
    // Starts from a value that is no entry, so the selection checked below has to be written by
    // the command.
    ItemWriteCurrent(&inst_, combo->item, 0);
    const size_t boxes = HostMessageBoxJournal().size();
    // An answer is queued only where a box is expected, because the box waits for a reply before
    // the command can return.
    if (c.box) HostUiScriptSet({HostUiStep::Answer(IDOK)});
    EXPECT_EQ(CmmHandleCommand(&inst_, c.code, nullptr), 1);
    EXPECT_EQ(UcfCmmCount(&inst_), c.countAfter);
    ASSERT_EQ(HostMessageBoxJournal().size(), boxes + (c.box ? 1 : 0));
    if (c.box) {
      EXPECT_NE(HostMessageBoxJournal().back().text, u"");
    }
    if (c.code == 123) {
      EXPECT_EQ(ItemReadCurrent(&inst_, combo->item), 200u + c.countAfter - 1);
    }
    EXPECT_TRUE(HostUiScriptErrors().empty());
    HostUiScriptReset();
  }
}

TEST_F(CmmPageTest, SelectingAnEntryOutsideTheListTakesTheFirstRow) {
  DialogDescriptor* page = OpenPage(4010);
  ControlDescriptor* combo = Child(page, 2256, u"COMBOBOX", CBS_DROPDOWNLIST);
  Bind(combo, Item::zdmColorMatchingMode);
  SetLimits(2, 4);
  // The first row carries 4, a value outside the user entries, so falling back to it cannot be
  // confused with choosing entry 0 or 1.
  for (LPARAM data : {LPARAM{4}, LPARAM{200}, LPARAM{201}}) {
    const LRESULT row = SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    SendMessageW(combo->hwnd, CB_SETITEMDATA, row, data);
  }
  // Two entries exist, so 0 and 1 give 200 and 201. Index 2 is the first one past the count and,
  // like -1 and 7, takes the first row's data, 4.
  struct Case {
    int32_t entry;
    uint64_t value;
  } const cases[] = {{0, 200}, {1, 201}, {2, 4}, {-1, 4}, {7, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ItemWriteCurrent(&inst_, combo->item, 9);
    CmmSelectUserEntry(&inst_, c.entry);
    EXPECT_EQ(ItemReadCurrent(&inst_, combo->item), c.value);
  }
  // Deleting the last entry leaves the first row chosen.
  ItemWriteCurrent(&inst_, combo->item, 201);
  // Command 112 removes the selected entry, 201, and the count drops from 2 to 1. The value 201
  // then names nothing, so the item must not keep it.
  EXPECT_EQ(CmmHandleCommand(&inst_, 112, nullptr), 1);
  EXPECT_EQ(UcfCmmCount(&inst_), 1);
  EXPECT_EQ(ItemReadCurrent(&inst_, combo->item), 4u);
}

TEST_F(CmmPageTest, ChoosingAnEntryInTheComboLoadsItIntoTheProfileFields) {
  DialogDescriptor* page = OpenPage(4010);
  inst_.currentDialogId = 4010;
  ControlDescriptor* combo = Child(page, 2256, u"COMBOBOX", CBS_DROPDOWNLIST);
  Bind(combo, Item::zdmColorMatchingMode);
  SetLimits(2, 4);
  WriteEntry(0, u"Photo");
  WriteEntry(1, u"Graphics");
  for (LPARAM data : {LPARAM{4}, LPARAM{200}, LPARAM{201}}) {
    const LRESULT row = SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    SendMessageW(combo->hwnd, CB_SETITEMDATA, row, data);
  }
  struct Case {
    int row;
    uint64_t value;
    std::u16string name;  // item of the name edit afterwards
  } const cases[] = {{2, 201, u"Graphics"}, {1, 200, u"Photo"}, {0, 4, u""}};  // a model mode empties them
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Old text in the name field shows that each choice overwrites it, including the one that
    // leaves it empty.
    ItemSetString(&inst_, ItemFind(&inst_, 915), u"typed");
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the notification a user's click would
    // cause is sent by hand below.
    SendMessageW(combo->hwnd, CB_SETCURSEL, static_cast<WPARAM>(c.row), 0);
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, combo, WM_COMMAND, MAKEWPARAM(2256, CBN_SELCHANGE),
                                    reinterpret_cast<LPARAM>(combo->hwnd)),
              1);
    EXPECT_EQ(ItemReadCurrent(&inst_, combo->item), c.value);
    WCHAR text[300] = {};
    ItemGetString(&inst_, ItemFind(&inst_, 915), text);
    EXPECT_EQ(std::u16string(text), c.name);
  }
  inst_.currentDialogId = 0;
}

// A pick-one feature of the model image with the given option codes, as
// the compiled image holds it: a feature record pointing at a chain of
// option records.
struct FakeFeature {
  // The records hold raw addresses of one another, so the vector gets its full size first and must
  // not grow later. A copy of this object would still point into the options of the one it was
  // copied from.
  explicit FakeFeature(const std::vector<uint16_t>& codes) : options(codes.size()) {
    feature.fill(0);
    const uint16_t type = kUiPickOne;
    std::memcpy(feature.data() + ImgFeature::kType, &type, sizeof type);
    for (size_t i = 0; i < codes.size(); ++i) {
      options[i].fill(0);
      // The last option gets 0 as its next address, which ends the chain; without codes the
      // feature's own first address is 0 as well.
      const uint64_t next = i + 1 < codes.size() ? reinterpret_cast<uintptr_t>(options[i + 1].data()) : 0;
      std::memcpy(options[i].data() + ImgOption::kNext, &next, sizeof next);
      std::memcpy(options[i].data() + ImgOption::kCode, &codes[i], sizeof codes[i]);
    }
    const uint64_t first = options.empty() ? 0 : reinterpret_cast<uintptr_t>(options[0].data());
    std::memcpy(feature.data() + ImgFeature::kOptions, &first, sizeof first);
  }
  std::array<uint8_t, ImgFeature::kBytes> feature{};
  std::vector<std::array<uint8_t, ImgOption::kBytes>> options;
};

// Option codes 565 to 568 stand for entries 0 to 3, and the rows keep the option code as data.
// With a count of 2 the list stops at 567, so the option with code 2 behind it is lost too. With a
// maximum of 2, codes 567 and 568 are no longer entries: they show the model's own text and the
// list runs to its end.
TEST_F(CmmPageTest, TheEntryComboListsTheModesAndTheUsersEntries) {
  DialogDescriptor* page = OpenPage(4010);
  ControlDescriptor* combo = Child(page, 2256, u"COMBOBOX", CBS_DROPDOWNLIST);
  FakeFeature modes({1, 565, 566, 567, 568, 2});
  for (int i = 0; i < 4; ++i) WriteEntry(i, u"Entry" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  struct Case {
    int count, max;
    std::vector<std::u16string> rows;
    std::vector<LRESULT> data;
  } const cases[] = {
      // Entries end the list at the first one past the count.
      {2, 4, {u"Auto", u"EntryA", u"EntryB"}, {1, 565, 566}},
      {4, 4, {u"Auto", u"EntryA", u"EntryB", u"EntryC", u"EntryD", u"Tray 1"}, {1, 565, 566, 567, 568, 2}},
      {0, 4, {u"Auto"}, {1}},
      // Beyond the maximum an option is no entry but a string of its own.
      {4, 2, {u"Auto", u"EntryA", u"EntryB", u"Colour-matching entry 3", u"Colour-matching entry 4", u"Tray 1"},
       {1, 565, 566, 567, 568, 2}},
  };
  Bind(combo, Item::zdmColorMatchingMode);
  // The node is set by hand to the local feature, which must outlive each fill in this test;
  // TearDown clears the pointer.
  combo->node = modes.feature.data();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.max));
    SetLimits(c.count, c.max);
    combo->item->stateBits &= ~uint64_t{kItemStateWriteMask};
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, combo, WM_INITDIALOG, 0, 0), 1);
    std::vector<std::u16string> rows;
    std::vector<LRESULT> data;
    const LRESULT n = SendMessageW(combo->hwnd, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR text[64] = {};
      SendMessageW(combo->hwnd, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
      data.push_back(SendMessageW(combo->hwnd, CB_GETITEMDATA, i, 0));
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(combo->item->stateBits & kItemStateWriteMask, 1u);
  }
  // Without an item the combo is left as it is.
  combo->item = nullptr;
  EXPECT_EQ(UcfSendControlMessage(&inst_, page, combo, WM_INITDIALOG, 0, 0), 1);
  // Six rows are what the last case left behind, so the combo was neither emptied nor filled
  // again.
  EXPECT_EQ(SendMessageW(combo->hwnd, CB_GETCOUNT, 0, 0), 6);
}

TEST_F(CmmPageTest, TheBrowseButtonAsksForAProfileAndTheClearRequestEmptiesTheFields) {
  DialogDescriptor* reference = DialogFindById(&inst_, 4003);
  ASSERT_NE(reference, nullptr);
  for (uint16_t dialog : {4011, 4012}) {
    SCOPED_TRACE(dialog);
    DialogDescriptor* page = OpenPage(dialog);
    ControlDescriptor* browse = DialogFindControlByKeyword(&inst_, page, 1596);
    ASSERT_NE(browse, nullptr);
    reference->kindFlags = 0x400;
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, browse, WM_COMMAND, MAKEWPARAM(browse->controlId, BN_CLICKED), 0), 1);
    // The flags of dialog 4003 must read the same after the click as before it, since other uses
    // of that dialog depend on them.
    EXPECT_EQ(reference->kindFlags, 0x400);
    // The name edit's change, offered to the button as to every control, is not its click.
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, browse, WM_COMMAND, MAKEWPARAM(2823, EN_CHANGE), 0), 0);

    ItemSetString(&inst_, ItemFind(&inst_, 915), u"Photo");
    ItemSetString(&inst_, ItemFind(&inst_, 953), u"C:\\photo.ycm");
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, nullptr, WM_PAINT, 0, 0), 0);
    WCHAR text[300] = {};
    ItemGetString(&inst_, ItemFind(&inst_, 915), text);
    EXPECT_EQ(std::u16string(text), u"Photo") << "no request, nothing emptied";
    // The change flag is a one-time request: the next paint empties the name and file items and
    // takes the flag back. A flag left standing would wipe whatever is entered afterwards at each
    // repaint.
    InstSetChangeFlags(&inst_, 0x10000000);
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, nullptr, WM_PAINT, 0, 0), 0);
    ItemGetString(&inst_, ItemFind(&inst_, 915), text);
    EXPECT_EQ(std::u16string(text), u"");
    ItemGetString(&inst_, ItemFind(&inst_, 953), text);
    EXPECT_EQ(std::u16string(text), u"");
    EXPECT_EQ(InstGetChangeFlags(&inst_) & 0x10000000, 0u);
  }
}

TEST_F(CmmPageTest, ARefusedChangeFocusesTheNameOfItsDialog) {
  struct Case {
    uint16_t dialog;
    uint16_t focus;  // 0: not this row's
  } const cases[] = {{1021, 2281}, {1033, 2455}, {4010, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    DialogDescriptor* page = OpenPage(c.dialog);
    // Page 4010 gets an edit numbered 2281 as well, so its case shows that the dialog decides and
    // not merely the presence of such a control.
    HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, page->hwnd,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(c.focus != 0 ? c.focus : 2281)), nullptr,
                                nullptr);
    // Takes the focus away from the edit first, so finding it there later is the work of the call.
    SetFocus(page->hwnd);
    EXPECT_EQ(CmmHandleControl(&inst_, page, nullptr, 32775, 10001, 0, nullptr), c.focus != 0 ? 1 : 0);
    EXPECT_EQ(GetFocus() == edit, c.focus != 0);
  }
}

TEST_F(CmmPageTest, TheProfileDialogTakesOnlyAFileThatPassesTheCheck) {
  std::vector<std::vector<uint8_t>> undo(3, std::vector<uint8_t>(kSettingsBufferSize));
  // The state only borrows these buffers. They are locals of this test, so the pointers are set
  // back to null at its end, before the vectors go.
  for (int i = 0; i < 3; ++i) state_->undo[i] = undo[static_cast<size_t>(i)].data();
  ASSERT_TRUE(CreateDirectoryW(u"C:\\prof", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  Write(u"C:\\prof\\good.ycm", GoodHeader());
  // As long as the good file but filler throughout, so it is refused for its content and not for
  // its length.
  Write(u"C:\\prof\\bad.ycm", std::vector<uint8_t>(64, 0x20));
  DialogDescriptor* reference = DialogFindById(&inst_, 4003);
  ASSERT_NE(reference, nullptr);
  struct Case {
    const char* what;
    std::u16string typed;
    bool refused;
    std::u16string stored;
  } const cases[] = {
      {"a profile", u"C:\\prof\\good.ycm", false, u"C:\\prof\\good.ycm"},
      {"not a profile", u"C:\\prof\\bad.ycm", true, u""},
      {"no file", u"C:\\prof\\none.ycm", true, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetString(&inst_, ItemFind(&inst_, 953), u"");
    reference->kindFlags = 0x4400;
    HostUiScriptReset();
    std::vector<HostUiStep> steps = {
        HostUiStep::Check([&] { SetDlgItemTextW(GetActiveWindow(), edt1, c.typed.c_str()); }),
        HostUiStep::Click(IDOK)};
    // A refusal keeps the dialog open. The script must first answer the message box and then
    // cancel, or the open call would not come back.
    if (c.refused) {
      steps.push_back(HostUiStep::Answer(IDOK));
      steps.push_back(HostUiStep::Click(IDCANCEL));
    }
    HostUiScriptSet(steps);
    const int result = DlgOpen(&inst_, 0, 4003, nullptr);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    EXPECT_EQ(HostMessageBoxJournal().size(), c.refused ? 1u : 0u);
    // Only an accepted file gives a nonzero result and reaches item 953; after a refusal and
    // cancel the item is still empty.
    EXPECT_EQ(result != 0, !c.refused);
    WCHAR text[300] = {};
    ItemGetString(&inst_, ItemFind(&inst_, 953), text);
    EXPECT_EQ(std::u16string(text), c.stored);
  }
  reference->kindFlags = 0x400;
  for (uint8_t*& copy : state_->undo) copy = nullptr;
}

// The old-style open dialog as the hook sees it: the name edit, the folder
// list and the type list, with the instance handed over on WM_INITDIALOG.
class ProfileHookTest : public CmmPageTest {
 protected:
  void SetUp() override {
    CmmPageTest::SetUp();
    dialog_ = DialogFindById(&inst_, 4003);
    ASSERT_NE(dialog_, nullptr);
    dialog_->kindFlags = 0x4400;
    inst_.currentDialogId = 4003;
    window_ = OpenPage(4003)->hwnd;
    edit_ = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 200, 20, window_,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(edt1)), nullptr, nullptr);
    // The list is not sorted, so its rows stay in the order they are added, from the drive root
    // down to the folder, which is how the hook joins them.
    folders_ = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS, 0, 30, 200, 100, window_,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(lst2)), nullptr, nullptr);
    types_ = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 140, 200, 100,
                             window_, reinterpret_cast<HMENU>(static_cast<intptr_t>(cmb1)), nullptr, nullptr);
    for (const char16_t* t : {u"Profiles", u"All files"}) SendMessageW(types_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    OPENFILENAMEW ofn{};
    ofn.lCustData = reinterpret_cast<LPARAM>(&inst_);
    // Later messages in these tests carry no instance, so this one has to reach the hook before
    // any of them.
    EXPECT_EQ(ProfileOpenHook(window_, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&ofn)), TRUE);
  }
  void TearDown() override {
    // SetUp can stop at its ASSERT before the dialog is found, and TearDown still runs, hence the
    // null test.
    if (dialog_ != nullptr) {
      dialog_->kindFlags = 0x400;
      dialog_->hwnd = nullptr;
    }
    inst_.currentDialogId = 0;
    CmmPageTest::TearDown();
  }
  void Folders(const std::vector<std::u16string>& rows, int selected) {
    SendMessageW(folders_, LB_RESETCONTENT, 0, 0);
    for (const std::u16string& r : rows) SendMessageW(folders_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.c_str()));
    SendMessageW(folders_, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  }
  // Presses OK on the hook alone, with no real dialog behind it. FALSE lets the dialog go on with
  // the name; TRUE means the hook has dealt with the message and the dialog stays open.
  UINT_PTR Ok(const std::u16string& typed) {
    SetWindowTextW(edit_, typed.c_str());
    return ProfileOpenHook(window_, WM_COMMAND, IDOK, 0);
  }

  DialogDescriptor* dialog_ = nullptr;
  HWND window_ = nullptr;
  HWND edit_ = nullptr;
  HWND folders_ = nullptr;
  HWND types_ = nullptr;
};

TEST_F(ProfileHookTest, TheTypedNameIsCheckedWhereTheFolderListPoints) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\data", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  Write(u"C:\\data\\a.ycm", GoodHeader());
  Write(u"C:\\b.ycm", std::vector<uint8_t>(64, 0));  // no profile
  // A name that joined with the folder is longer than the dialog's buffer.
  std::u16string deep = u"C:\\data";
  std::u16string relative;
  // Starting from the 7 characters of the data folder, each pass adds 201: 208, 409, 610, 811. At
  // 811 another 400 would pass 1025, so four folders are made and there is still room for a file
  // name.
  while (deep.size() + 2 * 200 < kCmmProfileNameChars) {
    const std::u16string part(200, u'd');
    deep += u"\\" + part;
    relative += part + u"\\";
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }
  // Padded so that the joined name is exactly the longest accepted, then one more.
  const size_t pad = kCmmProfileNameChars - (u"C:\\data\\" + relative).size() - 4;
  const std::u16string longest = relative + std::u16string(pad, u'p') + u".ycm";
  const std::u16string tooLong = relative + std::u16string(pad + 1, u'p') + u".ycm";
  Write(deep + u"\\" + std::u16string(pad, u'p') + u".ycm", GoodHeader());
  // This file exists and has a good header, so the refusal of the 1026-character name can only be
  // due to its length.
  Write(deep + u"\\" + std::u16string(pad + 1, u'p') + u".ycm", GoodHeader());

  const std::vector<std::u16string> dataRows = {u"C:\\", u"data"};
  // Relative names are joined to the rows down to the selected one: with row 0 selected the row
  // "data" is not used. A name starting with one backslash keeps only the drive root, so "other"
  // drops out. Drive paths and network names ignore the list; the network one is refused because
  // no such file can be opened.
  struct Case {
    const char* what;
    std::u16string typed;
    std::vector<std::u16string> rows;
    int selected;
    std::u16string checked;  // the name the check reads
    UINT_PTR answer;
    bool box;
  } const cases[] = {
      {"relative", u"a.ycm", dataRows, 1, u"C:\\data\\a.ycm", FALSE, false},
      {"relative to the root row", u"data\\a.ycm", dataRows, 0, u"C:\\data\\a.ycm", FALSE, false},
      {"from the root", u"\\data\\a.ycm", {u"C:\\", u"other"}, 1, u"C:\\data\\a.ycm", FALSE, false},
      {"absolute", u"C:\\data\\a.ycm", {u"C:\\", u"other"}, 1, u"C:\\data\\a.ycm", FALSE, false},
      {"not a profile", u"b.ycm", {u"C:\\"}, 0, u"C:\\b.ycm", TRUE, true},
      {"missing", u"c.ycm", dataRows, 1, u"C:\\data\\c.ycm", TRUE, true},
      {"network name", u"\\\\server\\share\\a.ycm", dataRows, 1, u"\\\\server\\share\\a.ycm", TRUE, true},
      {"longest", longest, dataRows, 1, u"C:\\data\\" + longest, FALSE, false},
      {"too long", tooLong, dataRows, 1, u"C:\\data\\" + tooLong, TRUE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folders(c.rows, c.selected);
    EXPECT_EQ(CmmProfileAbsoluteName(window_, c.typed.c_str()), c.checked);
    // The flag is set only when a name is accepted, so it is cleared before each press to keep an
    // earlier success from showing through.
    state_->okPressed = 0;
    const size_t boxes = HostMessageBoxJournal().size();
    if (c.box) HostUiScriptSet({HostUiStep::Answer(IDOK)});
    EXPECT_EQ(Ok(c.typed), c.answer);
    EXPECT_EQ(state_->okPressed, c.answer == FALSE ? 1 : 0);
    ASSERT_EQ(HostMessageBoxJournal().size(), boxes + (c.box ? 1 : 0));
    if (c.box) {
      EXPECT_NE(HostMessageBoxJournal().back().text, u"");
    }
    EXPECT_TRUE(HostUiScriptErrors().empty());
    HostUiScriptReset();
  }
}

TEST_F(ProfileHookTest, APatternFiltersAndCancelForgetsTheChoice) {
  Folders({u"C:\\"}, 0);
  // Names with wildcards are filters and no choice of file. The hook lets the dialog apply them,
  // without a header check, a message box or the pressed flag.
  for (const char16_t* typed : {u"*.*", u"*.ycm", u"a?.ycm"}) {
    state_->okPressed = 0;
    EXPECT_EQ(Ok(typed), FALSE);
    EXPECT_EQ(state_->okPressed, 0);
  }
  // The type list puts its pattern into the name and applies it.
  SendMessageW(types_, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(ProfileOpenHook(window_, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types_)),
            TRUE);
  WCHAR text[32] = {};
  GetWindowTextW(edit_, text, 32);
  EXPECT_EQ(std::u16string(text), u"*.*");
  SendMessageW(types_, CB_SETCURSEL, 0, 0);
  ProfileOpenHook(window_, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types_));
  GetWindowTextW(edit_, text, 32);
  EXPECT_EQ(std::u16string(text), u"*.ycm");
  EXPECT_EQ(state_->okPressed, 0);

  // Pretends an earlier OK was accepted. Cancel must take that back, or the closed dialog would
  // still count as confirmed.
  state_->okPressed = 1;
  EXPECT_EQ(ProfileOpenHook(window_, WM_COMMAND, IDCANCEL, 0), FALSE);
  EXPECT_EQ(state_->okPressed, 0);
  EXPECT_EQ(ProfileOpenHook(window_, WM_HELP, 0, 0), TRUE);
  EXPECT_EQ(ProfileOpenHook(window_, WM_CONTEXTMENU, 0, 0), TRUE);
}

}  // namespace
