// The preset list operations of the presets row: look-ups by name, the
// duplicate guard, moves and deletes in the settings INI, and the enable
// rules of the manager's buttons.
#include "ui/features/presets.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "settings/devmode/misc_modules.h"
#include "platform/ui_script.h"
#include "settings/model/item_store.h"
#include "platform/modules.h"
#include "settings/storage/model_cache.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/engine/page_binding.h"
#include "ui/engine/page_messages.h"
#include "ui/features/features_fixture_test.h"

namespace {

// One list row as the helpers write it. The fields stand in the order of the key parts: 0 is the
// path, 1 the name and 2 the comment.
struct Entry {
  std::u16string path, name, comment;
};

// Fixture for the list operations. Its helpers write and read the INI keys directly, so an
// expected value does not pass through the function under test. Most calls pass null for the list
// control, as the operations take the row from their argument.
class PresetsTest : public FeatureTest {
 protected:
  // Widens the decimal digits one by one. That works because to_string yields plain ASCII, whose
  // codes are the same in UTF-16: 12 becomes u"12".
  static std::u16string Number(int n) {
    const std::string digits = std::to_string(n);
    return {digits.begin(), digits.end()};
  }
  std::u16string Section() { return IniGetPrinterSectionCached(&inst_); }
  // Lets the storage module format the key, so the tests follow its scheme: Key(2, 1) is
  // "PresetList2Name" and Key(2, 0) is "PresetList2".
  std::u16string Key(int n, int part) {
    WCHAR key[40];
    ListFormatPresetKey(key, 40, static_cast<uint32_t>(n), part);
    return key;
  }
  std::u16string Value(const std::u16string& key) { return IniValue(SettingsIni(), Section().c_str(), key.c_str()); }
  void WriteKey(const std::u16string& key, const std::u16string& value) {
    // A fatal assertion leaves only this helper. The calling test runs on, so later mismatches may
    // merely be the echo of a failed write here.
    ASSERT_TRUE(WritePrivateProfileStringW(Section().c_str(), key.c_str(), value.c_str(), SettingsIni().c_str()));
  }
  // The list as given, "Count" included.
  void WriteList(const std::vector<Entry>& entries) {
    // Only the keys of the given entries are written. Rows of a longer list written earlier keep
    // their keys, and the smaller "Count" alone puts them outside the list.
    for (size_t n = 0; n < entries.size(); ++n) {
      WriteKey(Key(static_cast<int>(n), 0), entries[n].path);
      WriteKey(Key(static_cast<int>(n), 1), entries[n].name);
      WriteKey(Key(static_cast<int>(n), 2), entries[n].comment);
    }
    // The count includes entry 0: four entries give "4", the highest row is 3 and the rows a user
    // may change are 1 to 3.
    WriteKey(u"Count", Number(static_cast<int>(entries.size())));
  }
  // Every entry gets the same path and no file is created, so this suits tests that look at names
  // only. A test that loads an entry needs WriteLoadable instead.
  void WriteNames(const std::vector<std::u16string>& names) {
    std::vector<Entry> entries;
    for (const auto& name : names) entries.push_back({u"C:\\p.yst", name, u""});
    WriteList(entries);
  }
  // Four entries with setting files on disk.
  std::vector<Entry> FourEntries() {
    // Path, name and comment all carry the entry's number. After a move, each value therefore
    // shows which old row it came from, and a half-done swap cannot pass unnoticed.
    std::vector<Entry> entries;
    for (int n = 0; n < 4; ++n) {
      const std::u16string file = u"C:\\presets\\e" + Number(n) + u".yst";
      const std::filesystem::path host = root_.Host(file);
      std::filesystem::create_directories(host.parent_path());
      // The temporary stream is closed at the end of the statement, so the file is complete on
      // disk before the list refers to it.
      std::ofstream(host) << "[x]\n";
      entries.push_back({file, u"name" + Number(n), u"comment" + Number(n)});
    }
    WriteList(entries);
    return entries;
  }
};

TEST_F(PresetsTest, FindByNameIsExactAndPrefersTheGivenEntry) {
  // "A" stands at 0 and 2, so the preferred index can change the answer. Preferring 2 gives 2,
  // while preferring 1, which holds "B", falls back to the first match, 0.
  WriteNames({u"A", u"B", u"A"});
  struct Case {
    const char16_t* name;
    int preferred, expected;
  } cases[] = {
      {u"A", 2, 2}, {u"A", 1, 0}, {u"A", -1, 0}, {u"A", 0, 0}, {u"B", 0, 1},
      {u"a", -1, -1},  // case counts
      {u"A ", -1, -1}, {u"C", 0, -1}, {u"", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PresetFindByName(&inst_, c.name, c.preferred), c.expected)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) << " " << c.preferred;
  }
  // A null name matches nothing, even though the preferred entry 0 exists.
  EXPECT_EQ(PresetFindByName(&inst_, nullptr, 0), -1);
}

TEST_F(PresetsTest, FindByNameStopsAtTheCount) {
  WriteNames({u"A", u"B"});
  WriteKey(Key(2, 1), u"C");  // left behind by an older list
  // With "Count" at 2 the walk covers rows 0 and 1 only, so the name still stored for row 2 is not
  // found.
  EXPECT_EQ(PresetFindByName(&inst_, u"C", -1), -1);
  WriteKey(u"Count", u"4294967295");  // damaged: the walk is still bounded
  // The count is now 2^32 - 1, so row 2 lies inside the list and is found. The next look-up, for a
  // name that no row has, must still come to an end.
  EXPECT_EQ(PresetFindByName(&inst_, u"C", -1), 2);
  EXPECT_EQ(PresetFindByName(&inst_, u"Z", -1), -1);
}

// The order of the pairs decides the answer. In A, B, B, A the pair (0, 3) comes before (1, 2)
// because the smaller first index wins, so 3 is returned and not 2.
TEST_F(PresetsTest, DuplicateOfTheWholeListIsTheLaterEntryOfTheFirstPair) {
  struct Case {
    std::vector<std::u16string> names;
    int expected;
  } cases[] = {
      {{u"A", u"B", u"A"}, 2},
      {{u"A", u"B", u"C"}, -1},
      {{u"A", u"B", u"B", u"A"}, 3},
      {{u"A", u"B", u"C", u"B"}, 3},
      {{u"A", u"a"}, -1},
      {{u"A"}, -1},
  };
  for (const Case& c : cases) {
    WriteNames(c.names);
    // Index -1 compares the list with itself. No edit text is needed, and the dialog may therefore
    // be null.
    EXPECT_EQ(PresetFindDuplicateName(&inst_, nullptr, -1), c.expected) << c.names.size();
  }
}

TEST_F(PresetsTest, DuplicateOfTheNameEditAgainstTheOtherEntries) {
  WriteNames({u"A", u"B", u"A"});
  DialogDescriptor* page = OpenPage(1007);
  ASSERT_NE(page, nullptr);
  // The comparison reads the text of control 2145 from the dialog window, so the edit has to exist
  // before the cases set its text.
  Child(page, kPresetManagerName, u"EDIT", 0);
  struct Case {
    const char16_t* text;
    int index, expected;
  } cases[] = {
      {u"B", 0, 1},    // index 0: the matching entry
      {u"A", 2, 2},    // index > 0: the index itself
      {u"A", 0, 2},    // entry 0 is skipped as itself
      {u"B", 1, -1},   // only itself
      {u"C", 1, -1},
  };
  // The index says which entry is being edited and is left out of the comparison. "A" with index 2
  // matches entry 0 yet answers 2, the edited entry; "B" with index 0 answers 1, the entry it
  // matched.
  for (const Case& c : cases) {
    SetDlgItemTextW(page->hwnd, kPresetManagerName, c.text);
    EXPECT_EQ(PresetFindDuplicateName(&inst_, page->hwnd, c.index), c.expected) << c.index;
  }
}

TEST_F(PresetsTest, SelectDuplicatePostsTheIndexToTheDialog) {
  DialogDescriptor* page = OpenPage(1007);
  ASSERT_NE(page, nullptr);
  MSG msg{};
  // Empties the queue first, so that a message left from opening the page cannot be taken for the
  // one the function posts.
  while (PeekMessageW(&msg, page->hwnd, 0, 0, PM_REMOVE)) {
  }
  WriteNames({u"A", u"B", u"C"});
  EXPECT_EQ(PresetSelectDuplicate(&inst_, page->hwnd, -1), -1);
  // The filter takes kMsgSelectPreset alone. Three different names give no duplicate, and then
  // nothing may be posted.
  EXPECT_FALSE(PeekMessageW(&msg, page->hwnd, kMsgSelectPreset, kMsgSelectPreset, PM_REMOVE));
  WriteNames({u"A", u"B", u"A"});
  EXPECT_EQ(PresetSelectDuplicate(&inst_, page->hwnd, -1), 2);
  ASSERT_TRUE(PeekMessageW(&msg, page->hwnd, kMsgSelectPreset, kMsgSelectPreset, PM_REMOVE));
  // The message carries the later entry of the pair, the same index that the call returned.
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_FALSE(PeekMessageW(&msg, page->hwnd, kMsgSelectPreset, kMsgSelectPreset, PM_REMOVE)) << "once";
}

// Removing 1 from 0, 1, 2, 3 first rotates the rows to 0, 2, 3, 1 and then drops the last. Row 1
// stays selected and now shows old entry 2. Removing 3, the last row, selects the new last row, 2.
TEST_F(PresetsTest, RemovingAnEntryRotatesItOutAndKeepsItsFile) {
  struct Case {
    int remove;
    std::vector<int> left;  // old entries, in their new order
    int selected;
  } cases[] = {
      {1, {0, 2, 3}, 1},
      {2, {0, 1, 3}, 2},
      {3, {0, 1, 2}, 2},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh list, because the one before left "Count" at 3 and the rows in
    // another order.
    const std::vector<Entry> old = FourEntries();
    EXPECT_EQ(PresetRemoveEntry(&inst_, nullptr, c.remove), c.selected) << c.remove;
    EXPECT_EQ(Value(u"Count"), u"3");
    for (size_t n = 0; n < c.left.size(); ++n) {
      // The position in left is the new row and the value there is the old one: with {0, 2, 3},
      // row 1 must hold what entry 2 held.
      const Entry& e = old[static_cast<size_t>(c.left[n])];
      EXPECT_EQ(Value(Key(static_cast<int>(n), 0)), e.path) << c.remove << " " << n;
      EXPECT_EQ(Value(Key(static_cast<int>(n), 1)), e.name) << c.remove << " " << n;
      EXPECT_EQ(Value(Key(static_cast<int>(n), 2)), e.comment) << c.remove << " " << n;
    }
    // The row that fell off the end must have all three keys emptied, or its old texts would come
    // back as soon as "Count" grew again.
    for (int part = 0; part < 3; ++part) EXPECT_EQ(Value(Key(3, part)), u"") << c.remove << " " << part;
    // Only the list entry goes. The setting file on disk must survive the removal.
    EXPECT_TRUE(std::filesystem::exists(root_.Host(old[static_cast<size_t>(c.remove)].path))) << c.remove;
  }
}

// Valid rows for a change are 1 to Count - 1. With four entries that refuses 0, the driver's
// defaults, and 4, the first row past the end.
TEST_F(PresetsTest, EntryZeroAndRowsOutsideTheListAreRefused) {
  const std::vector<Entry> old = FourEntries();
  EXPECT_EQ(PresetRemoveEntry(&inst_, nullptr, 0), -1);
  EXPECT_EQ(PresetRemoveEntry(&inst_, nullptr, 4), -1);
  EXPECT_EQ(DeletePresetEntry(&inst_, nullptr, 1), 0) << "only the last row";
  EXPECT_EQ(SwapPresetEntries(&inst_, nullptr, 0, 1), 0);
  EXPECT_EQ(SwapPresetEntries(&inst_, nullptr, 3, 4), 0);
  // A refusal must leave no trace, so the count and the paths are compared with the list as it was
  // written.
  EXPECT_EQ(Value(u"Count"), u"4");
  for (int n = 0; n < 4; ++n) EXPECT_EQ(Value(Key(n, 0)), old[static_cast<size_t>(n)].path);
}

TEST_F(PresetsTest, ListChangesFreeThePresetSnapshots) {
  FourEntries();
  // Fills the snapshot slot of entry 1 and reports whether it took. It runs before each change,
  // since a slot that was already empty would let a change pass without freeing anything.
  const auto capture = [&] {
    ListPresetSnapshot(&inst_, Key(1, 0).c_str(), kPresetSnapshotCapture);
    return state_->presetSnapshots[1] != nullptr;
  };
  // The order matters: the delete comes last because it needs row 3 to be the last of four. None
  // of the changes after the rename touches row 1, so its new texts can still be checked at the
  // end.
  const std::vector<std::function<void()>> changes = {
      [&] { SwapPresetEntries(&inst_, nullptr, 1, 2); },
      [&] { PresetWriteNameComment(&inst_, nullptr, 1, u"n", u"c"); },
      [&] { DeletePresetEntry(&inst_, nullptr, 3); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    ASSERT_TRUE(capture()) << i;
    changes[i]();
    EXPECT_EQ(state_->presetSnapshots[1], nullptr) << i;
  }
  EXPECT_EQ(Value(Key(1, 1)), u"n");
  EXPECT_EQ(Value(Key(1, 2)), u"c");
}

TEST_F(PresetsTest, ReadListTextReadsEachPart) {
  const std::vector<Entry> old = FourEntries();
  WCHAR buffer[kPresetTextChars];
  PresetReadListText(&inst_, nullptr, 2, 0, buffer);
  EXPECT_EQ(std::u16string(buffer), old[2].path);
  PresetReadListText(&inst_, nullptr, 2, 1, buffer);
  EXPECT_EQ(std::u16string(buffer), old[2].name);
  PresetReadListText(&inst_, nullptr, 2, 2, buffer);
  EXPECT_EQ(std::u16string(buffer), old[2].comment);
  // Row 9 lies past the four entries. The buffer still holds the comment of the read before, so an
  // empty result shows that the function clears it for a missing key.
  PresetReadListText(&inst_, nullptr, 9, 1, buffer);
  EXPECT_EQ(std::u16string(buffer), u"");
  PresetReadListText(&inst_, nullptr, 2, 3, buffer);
  EXPECT_EQ(std::u16string(buffer), u"") << "no such part";
}

// Up is off at row 1 because entry 0 must not be displaced, and Down is off at the last row.
// Delete and both moves are off at entry 0, Delete also past the list, Save without a selection,
// and Import once 16 entries are there.
TEST_F(PresetsTest, ManagerButtonsFollowTheSelectedEntry) {
  DialogDescriptor* page = DialogFindById(&inst_, 1007);
  ASSERT_NE(page, nullptr);
  struct Case {
    int count, index;
    uint16_t button;
    int disabled;
  } cases[] = {
      {4, 1, kPresetManagerUp, 1},     {4, 1, kPresetManagerDown, 0},   {4, 1, kPresetManagerDelete, 0},
      {4, 2, kPresetManagerUp, 0},     {4, 3, kPresetManagerDown, 1},   {4, 3, kPresetManagerUp, 0},
      {4, 0, kPresetManagerDelete, 1}, {4, 0, kPresetManagerDown, 1},   {4, 0, kPresetManagerUp, 1},
      {4, -1, kPresetManagerSave, 1},  {4, 0, kPresetManagerSave, 0},   {15, 0, kPresetManagerImport, 0},
      {16, 0, kPresetManagerImport, 1}, {4, 4, kPresetManagerDelete, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> names;
    for (int n = 0; n < c.count; ++n) names.push_back(u"n" + Number(n));
    WriteNames(names);
    // Item 1545 holds the selected row of the manager. An index of -1, nothing selected, is stored
    // as a 64-bit value with all bits set.
    ItemSetValue(&inst_, 1545, static_cast<uint64_t>(static_cast<int64_t>(c.index)));
    // The buttons as the page's table carries them (some rows may still have
    // their placeholder ids): a row of the page with the button's id.
    ControlDescriptor row = *DialogFindControlById(&inst_, page, kPresetManagerRefresh);
    row.controlId = c.button;
    ControlDescriptor* button = &row;
    // Bits 0 and 1 are the hidden bits, and bits 2 and 3 hold the disabled state. A button
    // expected to be off starts at 3 and one expected to be on at 7, so a handler that writes
    // nothing fails either way.
    button->state = static_cast<uint16_t>(0x3 | (c.disabled != 0 ? 0 : 0x4));  // the opposite, and hidden bits
    UcfEnableQueryData query{reinterpret_cast<uint64_t>(button), reinterpret_cast<uint64_t>(page), 0};
    // Event 3 asks for the enable state of one button. The rule answers by writing the control's
    // state and setting answered, which the checks below read separately.
    EXPECT_EQ(PresetHandleEvent(&inst_, 3, &query, nullptr), 1);
    EXPECT_EQ(query.answered, 1u);
    EXPECT_EQ((button->state >> 2) & 3, c.disabled) << c.count << " " << c.index << " " << c.button;
    EXPECT_EQ(button->state & 3, 3) << "the hidden bits stay";
  }
  // Not its own: another control, another page, another event.
  ControlDescriptor* name = DialogFindControlById(&inst_, page, kPresetManagerName);
  UcfEnableQueryData query{reinterpret_cast<uint64_t>(name), reinterpret_cast<uint64_t>(page), 0};
  // The name edit has no rule here. The call returns 0 and leaves answered at 0, so the query
  // stays open.
  EXPECT_EQ(PresetHandleEvent(&inst_, 3, &query, nullptr), 0);
  EXPECT_EQ(query.answered, 0u);
  ControlDescriptor up = *name;
  up.controlId = kPresetManagerUp;
  // The id is now one that has a rule, but the page is 1001. The rule depends on the page as well
  // as on the control id.
  query = {reinterpret_cast<uint64_t>(&up), reinterpret_cast<uint64_t>(DialogFindById(&inst_, 1001)), 0};
  EXPECT_EQ(PresetHandleEvent(&inst_, 3, &query, nullptr), 0);
  EXPECT_EQ(PresetHandleEvent(&inst_, 4, &query, nullptr), 0);
}

}  // namespace

namespace {

// Adds a loaded model and the scripted message boxes, menus and dialogs. The script is reset on
// both sides of a test, so steps, recorded boxes and errors do not pass from one test to the next.
class PresetDialogsTest : public PresetsTest {
 protected:
  void SetUp() override {
    PresetsTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    HostUiScriptReset();
  }
  void TearDown() override {
    HostUiScriptReset();
    PresetsTest::TearDown();
  }
  // Reads the text from the model's resources, so the expectations name string ids and do not
  // depend on the wording.
  std::u16string String(uint16_t id) {
    WCHAR text[kPresetTextChars] = {};
    ResLoadString(&inst_, id, text, kPresetTextChars, 1);
    return text;
  }
  // The ids of the candidate strings the message boxes showed, in order
  // (boxes of the setting-file loader left out).
  std::vector<int> Shown(std::initializer_list<uint16_t> candidates) {
    std::vector<int> out;
    for (const HostMessageBoxRecord& r : HostMessageBoxJournal()) {
      int id = -1;
      for (uint16_t c : candidates) {
        if (r.text == String(c)) id = c;
      }
      if (id >= 0) out.push_back(id);
    }
    return out;
  }
  // Sets the preset name item directly. The name checks of the save dialog work from it, so a case
  // needs no typing into the edit.
  void SetName(const char16_t* name) { ItemSetString(&inst_, ItemFind(&inst_, Item::wdmPresetName), name); }
  // Entries with writable files; readOnly names the one marked "Readonly" = 1.
  void WriteFiles(const std::vector<std::u16string>& names, int readOnly = -1) {
    std::vector<Entry> entries;
    for (size_t n = 0; n < names.size(); ++n) {
      const std::u16string file = u"C:\\presets\\s" + Number(static_cast<int>(n)) + u".yst";
      const std::filesystem::path host = root_.Host(file);
      std::filesystem::create_directories(host.parent_path());
      // Opening the stream truncates the file. That also removes a "Readonly" key left by an
      // earlier case, which reuses the same file names.
      std::ofstream(host) << "";
      if (static_cast<int>(n) == readOnly) {
        ASSERT_TRUE(WritePrivateProfileStringW(IniGetPrinterSection(&inst_), u"Readonly", u"1", file.c_str()));
      }
      entries.push_back({file, names[n], u""});
    }
    WriteList(entries);
  }
};

// Codes map to entries as 119 + index: 118 is none, 120 is entry 1 and 121 is entry 2. With a
// preset current, OK keeps or renames it; with none, it adds an entry or, after a Yes, makes the
// entry of that name current, so 118 turns into 121 for "B".
TEST_F(PresetDialogsTest, SaveDialogOkChecksTheName) {
  DialogDescriptor* page = OpenPage(1032);
  ASSERT_NE(page, nullptr);
  Child(page, 2452, u"EDIT", 0);
  // Fills the list to its limit of 16, so that a new name is refused for lack of room and not for
  // the name itself.
  std::vector<std::u16string> sixteen;
  for (int n = 0; n < 16; ++n) sixteen.push_back(u"P" + Number(n));
  struct Case {
    const char* what;
    std::vector<std::u16string> names;
    int readOnly;
    int code;  // item 37 before OK
    const char16_t* name;
    int answer;  // of a Yes/No box
    std::vector<int> shown;
    int result, codeAfter;
  } cases[] = {
      {"current, another entry's name", {u"D", u"A", u"B"}, -1, 120, u"B", 0, {10052}, 1, 120},
      {"current, its own name", {u"D", u"A", u"B"}, -1, 120, u"A", 0, {}, 0, 120},
      {"current, a new name: it is renamed", {u"D", u"A", u"B"}, -1, 121, u"new", 0, {}, 0, 121},
      {"none, sixteen entries, a new name", sixteen, -1, 118, u"new", 0, {10049}, 1, 118},
      {"none, a new name", {u"D", u"A"}, -1, 118, u"new", 0, {}, 0, 118},
      {"none, entry 2's name, No", {u"D", u"A", u"B"}, -1, 118, u"B", IDNO, {10032}, 1, 118},
      {"none, entry 2's name, Yes", {u"D", u"A", u"B"}, -1, 118, u"B", IDYES, {10032}, 0, 121},
      {"none, a read-only entry's name", {u"D", u"A", u"B"}, 2, 118, u"B", 0, {10024}, 1, 118},
      {"current read-only", {u"D", u"A", u"B"}, 1, 120, u"A", 0, {10024}, 1, 120},
  };
  for (const Case& c : cases) {
    WriteFiles(c.names, c.readOnly);
    ItemSetCodeById(&inst_, Item::zdmPresetNo, static_cast<uint64_t>(c.code));
    SetName(c.name);
    HostUiScriptReset();
    // Only the question 10032 needs a scripted answer. The other boxes just warn, and their cases
    // leave the script empty.
    if (c.answer != 0) HostUiScriptSet({HostUiStep::Answer(c.answer)});
    // Takes the focus away first, so finding it on edit 2452 afterwards proves that the refusal
    // put it there.
    SetFocus(nullptr);
    // OK arrives as a page-level message, hence the null control. A result of 1 keeps the dialog
    // open, and 0 lets it go on.
    const int r = PresetHandleControl(&inst_, page, nullptr, WM_COMMAND, IDOK, 0, nullptr);
    EXPECT_EQ(r, c.result) << c.what;
    EXPECT_EQ(Shown({10024, 10032, 10049, 10052}), c.shown) << c.what;
    EXPECT_EQ(static_cast<int>(ItemGetCodeById(&inst_, Item::zdmPresetNo)), c.codeAfter) << c.what;
    if (c.result == 1) {
      EXPECT_EQ(GetFocus(), GetDlgItem(page->hwnd, 2452)) << c.what;
    }
  }
}

TEST_F(PresetDialogsTest, SaveDialogProposesACopyOfAnEntrysName) {
  DialogDescriptor* page = OpenPage(1032);
  ASSERT_NE(page, nullptr);
  Child(page, 2452, u"EDIT", 0);
  WriteFiles({u"D", u"Work"});
  // 120 is entry 1, whose name "Work" is the one set next, so the name is an entry's and a
  // proposal is due.
  ItemSetCodeById(&inst_, Item::zdmPresetNo, 120);
  SetName(u"Work");
  PresetHandleControl(&inst_, page, nullptr, WM_INITDIALOG, 0, 0, nullptr);
  WCHAR text[kPresetTextChars] = {};
  GetDlgItemTextW(page->hwnd, 2452, text, kPresetTextChars);
  EXPECT_EQ(std::u16string(text), String(564) + u"Work");
  // The edit is emptied by hand, since the first proposal would otherwise still be there and look
  // like one made for the unlisted name.
  SetDlgItemTextW(page->hwnd, 2452, u"");
  SetName(u"Unlisted");
  PresetHandleControl(&inst_, page, nullptr, WM_INITDIALOG, 0, 0, nullptr);
  GetDlgItemTextW(page->hwnd, 2452, text, kPresetTextChars);
  EXPECT_EQ(std::u16string(text), u"") << "no proposal for a name no entry has";
}

// A move swaps two neighbouring rows and the selection follows the entry. Up from row 2 gives the
// order 0, 2, 1, 3 and selects row 1. A refused move changes neither the order nor the selection.
TEST_F(PresetDialogsTest, ManagerMovesSwapOnlyUserEntries) {
  DialogDescriptor* page = OpenPage(1007);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* list = Child(page, kPresetManagerList, u"LISTBOX", LBS_NOTIFY);
  ASSERT_NE(list, nullptr);
  Child(page, kPresetManagerName, u"EDIT", 0, 130, 20);
  Child(page, kPresetManagerComment, u"EDIT", 0, 160, 20);
  ControlDescriptor row = *DialogFindControlById(&inst_, page, kPresetManagerRefresh);
  struct Case {
    uint16_t button;
    int selection;
    std::vector<int> order;
    int selectedAfter;
  } cases[] = {
      {kPresetManagerUp, 1, {0, 1, 2, 3}, 1},    // entry 0 keeps its place
      {kPresetManagerDown, 3, {0, 1, 2, 3}, 3},  // the last goes nowhere
      {kPresetManagerUp, 2, {0, 2, 1, 3}, 1},
      {kPresetManagerDown, 1, {0, 2, 1, 3}, 2},
      {kPresetManagerDown, 0, {0, 1, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    const std::vector<Entry> old = FourEntries();
    SendMessageW(list->hwnd, LB_RESETCONTENT, 0, 0);
    // The rows of the list box carry the path keys, such as "PresetList1", and not the preset
    // names.
    for (int n = 0; n < 4; ++n) SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Key(n, 0).c_str()));
    SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(c.selection), 0);
    row.controlId = c.button;
    // The button is answered with 1 even when the move is refused, so the result does not tell
    // whether anything moved. The keys and the selection have to be checked for that.
    EXPECT_EQ(PresetHandleControl(&inst_, page, &row, WM_COMMAND, c.button, 0, nullptr), 1);
    for (int n = 0; n < 4; ++n) {
      const Entry& e = old[static_cast<size_t>(c.order[static_cast<size_t>(n)])];
      EXPECT_EQ(Value(Key(n, 0)), e.path) << c.button << " " << c.selection << " " << n;
      EXPECT_EQ(Value(Key(n, 1)), e.name) << c.button << " " << c.selection << " " << n;
    }
    EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), c.selectedAfter);
  }
}

TEST_F(PresetDialogsTest, TheDuplicateMessageSelectsTheEntry) {
  DialogDescriptor* page = OpenPage(1007);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* list = Child(page, kPresetManagerList, u"LISTBOX", LBS_NOTIFY);
  Child(page, kPresetManagerName, u"EDIT", 0, 130, 20);
  // Entries 1 and 2 share a name, so the message with index 2 is about a real duplicate.
  WriteFiles({u"D", u"A", u"A"});
  for (int n = 0; n < 3; ++n) SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Key(n, 0).c_str()));
  EXPECT_EQ(PresetHandleControl(&inst_, page, nullptr, kMsgSelectPreset, 2, 0, nullptr), 1);
  EXPECT_EQ(Shown({10052}), std::vector<int>{10052});
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 2);
  HostUiScriptReset();
  // Row 40 does not exist in a list of three. The message still counts as handled, while the
  // selection made before stays at 2.
  EXPECT_EQ(PresetHandleControl(&inst_, page, nullptr, kMsgSelectPreset, 40, 0, nullptr), 1);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 2) << "an index past the list selects nothing else";
}

TEST_F(PresetDialogsTest, ImportReadsTheNameFromTheFileOrItsFileName) {
  DialogDescriptor* page = OpenPage(1007);
  ASSERT_NE(page, nullptr);
  std::u16string section = IniGetPrinterSection(&inst_);
  // Builds the section name under which the import looks in the file. A closing bracket inside the
  // name would end an INI section header too early, so both kinds of bracket become commas.
  for (char16_t& ch : section) {
    if (ch == u'[' || ch == u']') ch = u',';
  }
  struct File {
    std::u16string path, name, comment;
  };
  const auto make = [&](const File& f) {
    const std::filesystem::path host = root_.Host(f.path);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host) << "";
    // An empty name is written on purpose in two of the cases. It makes the import fall back to
    // the file name, where only the last extension goes: "my.set.yst" is listed as "my.set".
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmPresetName", f.name.c_str(), f.path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmPresetComment", f.comment.c_str(), f.path.c_str()));
  };
  struct Case {
    File file;
    std::u16string listed, comment;
  } cases[] = {
      {{u"C:\\in\\my.set.yst", u"", u"c1"}, u"my.set", u"c1"},
      {{u"C:\\in\\my file.yst", u"", u""}, u"my file", u""},
      {{u"C:\\in\\named.yst", u"Office", u"two"}, u"Office", u"two"},
  };
  for (const Case& c : cases) {
    // Restores the list to four entries, so the import always lands in row 4 and brings the count
    // to 5.
    FourEntries();
    make(c.file);
    EXPECT_EQ(PresetImportFile(&inst_, page, nullptr, c.file.path.c_str()), 1);
    EXPECT_EQ(Value(u"Count"), u"5");
    // (The path stays only when the file loads: the loader drops an entry
    // whose file it cannot read, and these files hold no settings.)
    EXPECT_EQ(Value(Key(4, 1)), c.listed);
    EXPECT_EQ(Value(Key(4, 2)), c.comment);
  }
}

TEST_F(PresetDialogsTest, ImportOfSeveralFilesStopsAtSixteenEntries) {
  DialogDescriptor* page = OpenPage(1007);
  ASSERT_NE(page, nullptr);
  std::vector<std::u16string> names;
  // Fourteen entries leave room for two more. Of the three files, a and b take rows 14 and 15, and
  // the third meets the full list and brings up message 10049.
  for (int n = 0; n < 14; ++n) names.push_back(u"P" + Number(n));
  WriteFiles(names);
  for (const char16_t* f : {u"C:\\in\\a.yst", u"C:\\in\\b.yst", u"C:\\in\\c.yst"}) {
    const std::filesystem::path host = root_.Host(f);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host) << "";
  }
  const std::u16string chosen = u"C:\\in a.yst b.yst c.yst";
  // Offset 6 is where the first file name starts. "C:\in" takes characters 0 to 4 and the blank is
  // character 5, so the folder ends before offset - 1.
  EXPECT_EQ(ImportPresetFiles(&inst_, page, nullptr, chosen.c_str(), 6), 2);
  EXPECT_EQ(Value(u"Count"), u"16");
  EXPECT_EQ(Value(Key(14, 1)), u"a");
  EXPECT_EQ(Value(Key(15, 1)), u"b");
  EXPECT_EQ(Shown({10049}), std::vector<int>{10049});
}

// The menu ids and the button ids run crosswise: 20002 posts button 2003 and 20003 posts 2002. The
// call returns 0 even when it posts, so the queue has to be looked at.
TEST_F(PresetDialogsTest, TheMainListsMenuCommandsPostTheButtons) {
  DialogDescriptor* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* list = DialogFindControlById(&inst_, page, 2001);
  ASSERT_NE(list, nullptr);
  struct Case {
    UINT message;
    WPARAM wParam;
    int posted;
  } cases[] = {{WM_COMMAND, 20002, 2003}, {WM_COMMAND, 20003, 2002}, {WM_COMMAND, 20004, 0}};
  for (const Case& c : cases) {
    MSG msg{};
    while (PeekMessageW(&msg, page->hwnd, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(PresetHandleControl(&inst_, page, list, c.message, c.wParam, 0, nullptr), 0);
    const bool got = PeekMessageW(&msg, page->hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE);
    EXPECT_EQ(got, c.posted != 0) << c.wParam;
    if (got) {
      EXPECT_EQ(LOWORD(msg.wParam), c.posted);
    }
  }
}

// Follows one right click all the way: the click selects the row, the popup takes its grey states
// from buttons 2002 and 2003, the pick posts a menu command to the page, and that command posts
// the button's own.
TEST_F(PresetDialogsTest, TheMainListsRightClickMenuGreysWithItsButtons) {
  DialogDescriptor* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* list = Child(page, 2001, u"LISTBOX", LBS_NOTIFY, 0, 100);
  ASSERT_NE(list, nullptr);
  for (const char16_t* row : {u"PresetList0", u"PresetList1", u"PresetList2"}) {
    SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  }
  // The two buttons are created as real windows with the ids the menu looks at, so that each case
  // can switch them on or off by itself.
  HWND manager = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 0, 200, 80, 20, page->hwnd,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(2002)), nullptr, nullptr);
  HWND edit = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 100, 200, 80, 20, page->hwnd,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(2003)), nullptr, nullptr);
  struct Case {
    const char* what;
    bool listOn, managerOn, editOn;
    std::vector<HostUiStep> steps;
    UINT state0, state1;  // of the popup's items as shown
    int menuCommand;      // posted to the page (0: none)
    int buttonPosted;     // what that command posts in turn
  } cases[] = {
      {"both on, edit picked", true, true, true, {HostUiStep::Pick(1)}, MF_ENABLED, MF_ENABLED, 20002, 2003},
      {"both on, manager picked", true, true, true, {HostUiStep::Pick(0)}, MF_ENABLED, MF_ENABLED, 20003, 2002},
      {"edit off: item 1 greyed", true, true, false, {HostUiStep::Pick(1), HostUiStep::Pick(0)}, MF_ENABLED,
       MF_GRAYED, 20003, 2002},
      {"manager off: item 0 greyed", true, false, true, {HostUiStep::Pick(0), HostUiStep::Pick(-1)}, MF_GRAYED,
       MF_ENABLED, 0, 0},
      {"cancelled", true, true, true, {HostUiStep::Pick(-1)}, MF_ENABLED, MF_ENABLED, 0, 0},
  };
  for (const Case& c : cases) {
    EnableWindow(list->hwnd, c.listOn);
    EnableWindow(manager, c.managerOn);
    EnableWindow(edit, c.editOn);
    // Puts the selection on row 0, so that finding row 2 selected later must come from the click.
    SendMessageW(list->hwnd, LB_SETCURSEL, 0, 0);
    MSG msg{};
    while (PeekMessageW(&msg, page->hwnd, 0, 0, PM_REMOVE)) {
    }
    HostUiScriptReset();
    HostUiScriptSet(c.steps);
    // The third row, as the subclassed list receives the click.
    RECT row{};
    // The item rectangle is in client coordinates, like the position a mouse message carries. A
    // few pixels inside the row make sure that the third row is hit.
    SendMessageW(list->hwnd, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
    const LPARAM at = POINTTOLPARAM(row.left + 5, row.top + 2);
    EXPECT_EQ(PresetHandleControl(&inst_, page, list, WM_RBUTTONDOWN, 0, at, nullptr), 0) << c.what;
    EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 2) << c.what << ": the click selects the row";
    // A pick of a greyed item is refused and recorded as an error, after which the next step runs.
    // Two steps therefore mean one error, and a single step none.
    EXPECT_EQ(HostUiScriptErrors().size(), c.steps.size() - 1) << c.what << ": only a greyed item is refused";
    const std::vector<HostMenuRecord> menus = HostMenuJournal();
    ASSERT_EQ(menus.size(), 1u) << c.what;
    EXPECT_EQ(menus[0].owner, page->hwnd);
    ASSERT_EQ(menus[0].items.size(), 2u);
    EXPECT_EQ(menus[0].items[0].id, 20003u);
    EXPECT_EQ(menus[0].items[1].id, 20002u);
    EXPECT_EQ(menus[0].items[0].state, c.state0) << c.what;
    EXPECT_EQ(menus[0].items[1].state, c.state1) << c.what;
    POINT screen{row.left + 5, row.top + 2};
    // The click comes in client coordinates but a popup menu is placed in screen coordinates, so
    // the handler must convert the point before it shows the menu.
    ClientToScreen(list->hwnd, &screen);
    EXPECT_EQ(menus[0].at.x, screen.x);
    EXPECT_EQ(menus[0].at.y, screen.y);
    // The picked command reaches the list as the page hands it round.
    const bool got = PeekMessageW(&msg, page->hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE);
    // Where nothing could be picked, no command may be waiting, and the second half of the path is
    // skipped for that case.
    ASSERT_EQ(got, c.menuCommand != 0) << c.what;
    if (!got) continue;
    EXPECT_EQ(LOWORD(msg.wParam), c.menuCommand) << c.what;
    // No message loop runs here, so the test hands the posted command to the list itself. The
    // answer is a second command in the queue: 20002 leads to 2003.
    PresetHandleControl(&inst_, page, list, WM_COMMAND, msg.wParam, 0, nullptr);
    ASSERT_TRUE(PeekMessageW(&msg, page->hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << c.what;
    EXPECT_EQ(LOWORD(msg.wParam), c.buttonPosted) << c.what;
  }
  // A disabled list shows no menu.
  HostUiScriptReset();
  EnableWindow(list->hwnd, FALSE);
  EXPECT_EQ(PresetHandleControl(&inst_, page, list, WM_RBUTTONDOWN, 0, POINTTOLPARAM(5, 5), nullptr), 0);
  EXPECT_TRUE(HostMenuJournal().empty());
}

TEST_F(PresetDialogsTest, ARefusedChangeFocusesThePagesNameEdit) {
  struct Case {
    // Three pages have a name edit of their own, each with its own id. The same message must find
    // the one that belongs to its page.
    uint16_t page, edit;
  } cases[] = {{1032, 2452}, {1003, 2389}, {1004, 2390}};
  for (const Case& c : cases) {
    DialogDescriptor* page = OpenPage(c.page);
    ASSERT_NE(page, nullptr);
    HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 300, 100, 20, page->hwnd,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(c.edit)), nullptr, nullptr);
    SetFocus(nullptr);
    EXPECT_EQ(PresetHandleControl(&inst_, page, nullptr, 0x8007, 0, 0, nullptr), 1) << c.page;
    EXPECT_EQ(GetFocus(), edit) << c.page;
  }
  DialogDescriptor* other = OpenPage(1001);
  // Page 1001 is not among those pages, so the message is left unhandled there.
  EXPECT_EQ(PresetHandleControl(&inst_, other, nullptr, 0x8007, 0, 0, nullptr), 0);
}

}  // namespace

// The preset combos of the pages (the one of page 1005 in the fixture), the buttons that open the manager and the
// edit buttons of the main page, over entries whose files load.
namespace {

// Adds what the preset combos and buttons of the pages need: the model that has these controls,
// tables bound to nodes and items, and setting files that load. Choosing an entry really loads its
// file, which plain WriteNames entries cannot offer.
class PresetPagesTest : public PresetDialogsTest {
 protected:
  void SetUp() override {
    PresetDialogsTest::SetUp();
    // The preset controls' model in place of the sample's cached image.
    ModelCacheFreeAll();
    ASSERT_TRUE(LoadModel("presets.zmd"));
    // A sheet binds the tables at its first page: nodes, items and the
    // value maps of items 37 and 1545.
    PageBindControls(&inst_, nullptr);
  }
  // Entries whose setting files the loader accepts; each file's name key
  // carries the entry's name.
  void WriteLoadable(const std::vector<std::u16string>& names, int readOnly = -1) {
    std::vector<Entry> entries;
    const std::u16string section = IniGetPrinterSection(&inst_);
    for (size_t n = 0; n < names.size(); ++n) {
      const std::u16string file = u"C:\\presets\\l" + Number(static_cast<int>(n)) + u".yst";
      const std::filesystem::path host = root_.Host(file);
      std::filesystem::create_directories(host.parent_path());
      // Truncates the file, so neither the name nor a "Readonly" mark of an earlier case survives
      // in it.
      std::ofstream(host) << "";
      for (const auto& [key, value] : std::vector<std::pair<const char16_t*, std::u16string>>{
               {u"YstVersion", u"322"}, {u"YstMachine", u"18"}, {u"YstLanguage", u"1"},
               {u"wdmPresetName", names[n]}}) {
        ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value.c_str(), file.c_str()));
      }
      if (static_cast<int>(n) == readOnly) {
        ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"Readonly", u"1", file.c_str()));
      }
      entries.push_back({file, names[n], u""});
    }
    WriteList(entries);
  }
  // Reads the name item, which takes the name from the entry's file when that is loaded. It shows
  // that a load took place and not just that the code changed.
  std::u16string CurrentName() {
    WCHAR name[kPresetTextChars] = {};
    ItemGetString(&inst_, ItemFind(&inst_, Item::wdmPresetName), name);
    return name;
  }
  static std::vector<std::u16string> Names(int count) {
    std::vector<std::u16string> names;
    for (int n = 0; n < count; ++n) names.push_back(u"N" + Number(n));
    return names;
  }
  // Reads the rows back from the window itself, so the order and any left-over row show up in the
  // comparison.
  static std::vector<std::u16string> ComboTexts(HWND combo) {
    std::vector<std::u16string> out;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR text[kPresetTextChars] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.emplace_back(text);
    }
    return out;
  }
  // A printer-side item whose code reads back as written.
  SettingItem* PrinterItem() {
    for (uint32_t n = 0; n < inst_.itemCount; ++n) {
      SettingItem* item = &inst_.items[n];
      if (SetFileIsPrinterItem(item) == 0) continue;
      const uint64_t old = ItemGetCode(&inst_, item);
      ItemWriteCode(&inst_, item, old + 1);
      const bool readsBack = ItemGetCode(&inst_, item) == old + 1;
      ItemWriteCode(&inst_, item, old);
      if (readsBack) return item;
    }
    return nullptr;
  }
};

TEST_F(PresetPagesTest, PresetCombosListTheEntriesNamesAndSelectTheCurrentOne) {
  DialogDescriptor* page = OpenPage(1005);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* combo = Child(page, 2109, u"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 0, 200);
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->node, nullptr);
  struct Case {
    int count, code, selected;
  } cases[] = {
      {3, 120, 1},    // fewer entries than options: one row each
      {16, 134, 15},  // a full list
      {5, 118, -1},   // no preset current: no row selected
      {1, 119, 0},
  };
  for (const Case& c : cases) {
    WriteNames(Names(c.count));
    ItemSetCodeById(&inst_, Item::zdmPresetNo, static_cast<uint64_t>(c.code));
    // A row added by hand must be gone afterwards. It shows that filling the combo starts by
    // clearing it, so repeated calls do not pile up rows.
    SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"stale"));
    EXPECT_EQ(PresetHandleControl(&inst_, page, combo, WM_INITDIALOG, 0, 0, nullptr), 1) << c.count;
    EXPECT_EQ(ComboTexts(combo->hwnd), Names(c.count)) << c.count;
    for (int n = 0; n < c.count; ++n) {
      // Each row carries its option code as item data: row 0 has 119, row 15 has 134. The selected
      // row is the current code minus 119, and code 118 selects none.
      EXPECT_EQ(SendMessageW(combo->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(n), 0), kPresetCodeFirst + n);
    }
    EXPECT_EQ(SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0), c.selected) << c.count;
  }
  // A combo without an item is left as it is, and still answered.
  ControlDescriptor bare = *combo;
  bare.item = nullptr;
  EXPECT_EQ(PresetHandleControl(&inst_, page, &bare, WM_INITDIALOG, 0, 0, nullptr), 1);
  // The one row is left from the last case, which listed a single entry. The combo without an item
  // was neither cleared nor filled.
  EXPECT_EQ(SendMessageW(combo->hwnd, CB_GETCOUNT, 0, 0), 1);
}

TEST_F(PresetPagesTest, ChoosingAComboRowMakesItsEntryCurrent) {
  DialogDescriptor* page = OpenPage(1005);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* combo = Child(page, 2109, u"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 0, 200);
  ASSERT_NE(combo, nullptr);
  WriteLoadable({u"D", u"A", u"B"});
  ItemSetCodeById(&inst_, Item::zdmPresetNo, 119);
  PresetHandleControl(&inst_, page, combo, WM_INITDIALOG, 0, 0, nullptr);
  struct Case {
    int row;
    int codeAfter;
    const char16_t* name;
    int changed;  // PSM_CHANGED sent so far
  } cases[] = {
      {2, 121, u"B", 1},
      {2, 121, u"B", 1},   // the current entry again: nothing happens
      {1, 120, u"A", 2},
      {-1, 120, u"A", 2},  // no row
  };
  for (const Case& c : cases) {
    // CB_SETCURSEL sends no notification to the parent, so the test passes CBN_SELCHANGE on
    // itself. An index of -1 clears the selection.
    SendMessageW(combo->hwnd, CB_SETCURSEL, static_cast<WPARAM>(c.row), 0);
    EXPECT_EQ(PresetHandleControl(&inst_, page, combo, WM_COMMAND, MAKEWPARAM(2109, CBN_SELCHANGE), 0, nullptr), 1);
    EXPECT_EQ(static_cast<int>(ItemGetCodeById(&inst_, Item::zdmPresetNo)), c.codeAfter) << c.row;
    EXPECT_EQ(CurrentName(), c.name) << c.row;
    // The counter runs on through all cases. Choosing the current entry again, or no row, must
    // leave it where it was, so the sheet is not marked as changed without cause.
    EXPECT_EQ(g_featureSheetChanged, c.changed) << c.row;
  }
  // Another control's command is not the combo's.
  EXPECT_EQ(PresetHandleControl(&inst_, page, combo, WM_COMMAND, MAKEWPARAM(2114, BN_CLICKED), 0, nullptr), 0);
}

// While the save dialog has made no preset current, the combo still shows
// the entry chosen before. Its focus and drop-down notifications are no
// choice: the preset stays none, so the save adds an entry; only a row
// chosen makes its entry current.
TEST_F(PresetPagesTest, OnlyAChosenComboRowChangesThePreset) {
  DialogDescriptor* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* combo = Child(page, 2036, u"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 0, 200);
  ASSERT_NE(combo, nullptr);
  WriteLoadable({u"D", u"A", u"B"});
  ItemSetCodeById(&inst_, Item::zdmPresetNo, 120);
  PresetHandleControl(&inst_, page, combo, WM_INITDIALOG, 0, 0, nullptr);
  ASSERT_EQ(SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0), 1);
  // Puts the combo and the item at odds: row 1 stays selected while the code says none. Any
  // notification wrongly taken for a choice would turn the code into 120.
  ItemSetCodeById(&inst_, Item::zdmPresetNo, kPresetCodeNone);
  struct Case {
    WORD notification;
    int codeAfter;
    int changed;  // PSM_CHANGED sent so far
  } const cases[] = {
      {CBN_SETFOCUS, kPresetCodeNone, 0},   {CBN_KILLFOCUS, kPresetCodeNone, 0},
      {CBN_DROPDOWN, kPresetCodeNone, 0},   {CBN_CLOSEUP, kPresetCodeNone, 0},
      {CBN_SELENDCANCEL, kPresetCodeNone, 0}, {CBN_SELCHANGE, 120, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PresetHandleControl(&inst_, page, combo, WM_COMMAND, MAKEWPARAM(2036, c.notification), 0, nullptr), 1)
        << c.notification;
    EXPECT_EQ(static_cast<int>(ItemGetCodeById(&inst_, Item::zdmPresetNo)), c.codeAfter) << c.notification;
    EXPECT_EQ(g_featureSheetChanged, c.changed) << c.notification;
  }
  EXPECT_EQ(CurrentName(), u"A");
}

// Two things happen after the manager closes: the kept printer items are written back, then the
// current entry is settled. Code 122 means entry 3; with only two entries left that one is gone,
// so entry 0 takes over and the code becomes 119.
TEST_F(PresetPagesTest, AManagerButtonWritesThePrinterItemsBackAndMakesTheListsEntryCurrent) {
  DialogDescriptor* page = OpenPage(1002);
  ASSERT_NE(page, nullptr);
  SettingItem* printerItem = PrinterItem();
  ASSERT_NE(printerItem, nullptr);
  // The button as its row gives it, without the rule that opens the manager:
  // the manager leaves its list where the button put it.
  ControlDescriptor button = *DialogFindControlById(&inst_, page, 2037);
  button.node = nullptr;
  struct Case {
    const char* what;
    int count, code;
    bool kept;  // a refresh in the manager kept the printer items
    int codeAfter;
    const char16_t* name;
  } cases[] = {
      {"the current entry stays", 4, 121, true, 121, u"N2"},
      {"no refresh: nothing written back", 4, 121, false, 121, u"N2"},
      {"the entry is gone: entry 0", 2, 122, true, 119, u"N0"},
      {"no preset current", 3, 118, true, 118, u""},
  };
  for (const Case& c : cases) {
    WriteLoadable(Names(c.count));
    ItemSetCodeById(&inst_, Item::zdmPresetNo, static_cast<uint64_t>(c.code));
    const uint64_t before = ItemGetCode(&inst_, printerItem);
    if (c.kept) {
      EXPECT_GT(PresetKeepPrinterItems(&inst_), 0) << c.what;
    }
    // The code moves away from the kept one. It returns to before when a list was kept, and stays
    // at before + 1 when none was.
    ItemWriteCode(&inst_, printerItem, before + 1);  // what the manager's loads left
    EXPECT_EQ(PresetHandleControl(&inst_, page, &button, WM_COMMAND, MAKEWPARAM(2037, BN_CLICKED), 0, nullptr), 1);
    EXPECT_EQ(ItemGetCode(&inst_, printerItem), c.kept ? before : before + 1) << c.what;
    // The button has already used the list up, so a second call finds nothing to write and answers
    // 0.
    EXPECT_EQ(PresetApplyRestoreList(&inst_), 0) << c.what << ": the list is used once";
    EXPECT_EQ(static_cast<int>(ItemGetCodeById(&inst_, Item::zdmPresetNo)), c.codeAfter) << c.what;
    EXPECT_EQ(CurrentName(), c.name) << c.what;
    // Puts the item back, so that the next case starts from the same code.
    ItemWriteCode(&inst_, printerItem, before);
  }
}

TEST_F(PresetPagesTest, TheRestoreListIsDroppedWhenTheManagerOpensOrTheModulesEnd) {
  DialogDescriptor* manager = OpenPage(1007);
  ASSERT_NE(manager, nullptr);
  const std::vector<std::function<void()>> drops = {
      [&] { PresetHandleControl(&inst_, manager, nullptr, WM_INITDIALOG, 0, 0, nullptr); },
      [&] { PresetHandleEvent(&inst_, 2, nullptr, nullptr); },
  };
  // The list is kept anew for each case. Without that the second case would find it already empty
  // and prove nothing.
  for (size_t i = 0; i < drops.size(); ++i) {
    ASSERT_GT(PresetKeepPrinterItems(&inst_), 0);
    drops[i]();
    EXPECT_EQ(PresetApplyRestoreList(&inst_), 0) << i;
  }
}

// Save-as-new needs room in the list, so a full one of 16 has no such button. Overwrite needs a
// current entry that may be written, so it is missing for a read-only entry and for code 118. The
// rules are independent: the full list still offers overwrite.
TEST_F(PresetPagesTest, TheEditButtonsArrangeTheSheetsSaveButtonsByTheEntry) {
  DialogDescriptor* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDescriptor edit = *DialogFindControlById(&inst_, page, 2003);
  struct Case {
    const char* what;
    uint16_t button;
    int count, code, readOnly;
    bool saveNew, overwrite;  // the sheet's buttons
  } cases[] = {
      {"writable entry", 2003, 3, 120, -1, true, true},
      {"writable entry of a full list", 2003, 16, 120, -1, false, true},
      {"read-only entry", 2003, 3, 120, 1, true, false},
      {"no preset current", 2003, 3, 118, -1, true, false},
      {"2004 as 2003", 2004, 3, 120, -1, true, true},
  };
  for (const Case& c : cases) {
    WriteLoadable(Names(c.count), c.readOnly);
    ItemSetCodeById(&inst_, Item::zdmPresetNo, static_cast<uint64_t>(c.code));
    // Clears every change flag, because the flags read after the sheet must come from this case
    // alone.
    InstClearChangeFlags(&inst_, 0xFFFFFFFFu);
    edit.controlId = c.button;
    bool saveNew = false, overwrite = false;
    HostUiScriptReset();
    // The check runs while the sheet is open, when its frame is the active window; the click on
    // Cancel then closes it. The results have to be taken there, as the buttons are gone once the
    // handler returns.
    HostUiScriptSet({HostUiStep::Check([&] {
                       HWND frame = GetActiveWindow();
                       saveNew = GetDlgItem(frame, 11111) != nullptr;
                       overwrite = GetDlgItem(frame, 22222) != nullptr;
                     }),
                     HostUiStep::Click(IDCANCEL)});
    EXPECT_EQ(PresetHandleControl(&inst_, page, &edit, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0, nullptr), 1);
    EXPECT_TRUE(HostUiScriptErrors().empty()) << c.what;
    EXPECT_EQ(saveNew, c.saveNew) << c.what;
    EXPECT_EQ(overwrite, c.overwrite) << c.what;
    const uint32_t flags = InstGetChangeFlags(&inst_);
    // Only button 2004 leaves a follow-up behind. Bit 0x20000000 marks it as pending and the low
    // 16 bits hold 2093.
    EXPECT_EQ((flags & 0x20000000u) != 0, c.button == 2004) << c.what;
    if (c.button == 2004) {
      EXPECT_EQ(flags & 0xFFFFu, 2093u);
      // The page's next message runs the follow-up once.
      EXPECT_EQ(PresetHandleControl(&inst_, page, nullptr, WM_NULL, 0, 0, nullptr), 0);
      EXPECT_EQ(InstGetChangeFlags(&inst_) & 0x2000FFFFu, 0u) << c.what;
    }
  }
}

// The stamp list holds 5 entries here. Only a switched-on watermark of an unsuitable kind is
// reset, both its switch and its id. An id of 6, past the list, is kept, and so is everything when
// the switch is off.
TEST_F(PresetPagesTest, ACancelledSheetKeepsOnlyAWatermarkStillListed) {
  DialogDescriptor* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDescriptor edit = *DialogFindControlById(&inst_, page, 2003);
  WriteLoadable(Names(3));
  ListSetStampCount(&inst_, 5);
  struct Case {
    const char* what;
    uint64_t on, kind, id;
    uint64_t onAfter, idAfter;
  } cases[] = {
      {"a text watermark still listed", 1, 1, 2, 1, 2},
      {"an overlay still listed", 1, 3, 4, 1, 4},
      {"a kind that is no watermark", 1, 0, 2, 0, 0},
      {"past the list: left alone", 1, 1, 6, 1, 6},
      {"switched off: left alone", 0, 0, 2, 0, 2},
  };
  for (const Case& c : cases) {
    ItemSetCodeById(&inst_, Item::zdmPresetNo, 120);
    ItemSetValue(&inst_, Item::zdmFuncSelectWaterMark, c.on);
    ItemSetValue(&inst_, Item::zdmWmKind, c.kind);
    ItemSetCodeById(&inst_, Item::zdmWmID, c.id);
    HostUiScriptReset();
    HostUiScriptSet({HostUiStep::Click(IDCANCEL)});
    PresetHandleControl(&inst_, page, &edit, WM_COMMAND, MAKEWPARAM(2003, BN_CLICKED), 0, nullptr);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmFuncSelectWaterMark), c.onAfter) << c.what;
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmID), c.idAfter) << c.what;
  }
}

TEST_F(PresetPagesTest, AnEntryTheSheetAddedBecomesCurrent) {
  DialogDescriptor* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDescriptor edit = *DialogFindControlById(&inst_, page, 2003);
  WriteLoadable(Names(3));
  ItemSetCodeById(&inst_, Item::zdmPresetNo, 120);
  // The sheet's save appends an entry as the save-as-new button does.
  HostUiScriptSet({HostUiStep::Check([&] {
                     const std::u16string file = u"C:\\presets\\l2.yst";
                     // The path is that of entry 2, whose file already exists and loads, so the
                     // new entry can be made current. The assertion ends only this step, not the
                     // test.
                     ASSERT_EQ(UcfPresetListAdd(&inst_, file.c_str(), u"Added", u""), 1);
                   }),
                   HostUiStep::Click(IDCANCEL)});
  PresetHandleControl(&inst_, page, &edit, WM_COMMAND, MAKEWPARAM(2003, BN_CLICKED), 0, nullptr);
  EXPECT_EQ(Value(u"Count"), u"4");
  // The list had rows 0 to 2, so the added entry is row 3 and its code is 119 + 3 = 122. It
  // becomes current although the sheet was closed with Cancel.
  EXPECT_EQ(static_cast<int>(ItemGetCodeById(&inst_, Item::zdmPresetNo)), 122);
}

TEST_F(PresetPagesTest, TheManagersSummaryIsPaintedIntoItsBox) {
  DialogDescriptor* page = OpenPage(1007);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* summary = Child(page, kPresetManagerSummary, u"EDIT", ES_MULTILINE, 0, 200);
  ASSERT_NE(summary, nullptr);
  // The summary is filled in as a side effect of the paint message, which returns 0. The test asks
  // only for some text, not for its wording.
  EXPECT_EQ(PresetHandleControl(&inst_, page, summary, WM_PAINT, 0, 0, nullptr), 0);
  WCHAR text[64] = {};
  GetWindowTextW(summary->hwnd, text, 64);
  EXPECT_NE(text[0], 0);
}

}  // namespace

namespace {

// Runs a refresh against a device described in an INI file. It checks that the duplicate is
// selected and reported, and that the printer items the device changed can be brought back later.
TEST_F(PresetPagesTest, RefreshKeepsThePrinterItemsAndSelectsTheFirstDuplicate) {
  // The stand-in bidirectional library and the device it answers for.
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltlink64.so", HostDriverFolder(), u"zeltlink64.dll"));
  ASSERT_TRUE(WritePrivateProfileStringW(IniGetDriverSection(&inst_), u"Models", u"ZELT Model A",
                                         PathGetModelInfoIni(&inst_)));
  for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
           {"Model", "ZELT Model A"}, {"Trays", "3,4"}, {"Memory", "8192"}, {"SystemVersion", "SYS 1.0"}}) {
    ASSERT_TRUE(WritePrivateProfileStringA("Device", key, value, "C:\\zeltlink.ini"));
  }
  // Takes the codes of all items before the refresh, so that the changes made by the device's
  // answer can be told apart afterwards.
  std::vector<uint64_t> codes;
  for (uint32_t n = 0; n < inst_.itemCount; ++n) codes.push_back(ItemGetCode(&inst_, &inst_.items[n]));
  DialogDescriptor* page = OpenPage(1007);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* list = Child(page, kPresetManagerList, u"LISTBOX", LBS_NOTIFY);
  Child(page, kPresetManagerName, u"EDIT", 0, 130, 20);
  WriteLoadable({u"D", u"A", u"A"});
  for (int n = 0; n < 3; ++n) SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Key(n, 0).c_str()));
  // Starts on row 0, so the selection of row 2 must come from the refresh. Entries 1 and 2 share
  // the name "A", and the later one is reported.
  SendMessageW(list->hwnd, LB_SETCURSEL, 0, 0);
  ControlDescriptor* refresh = DialogFindControlById(&inst_, page, kPresetManagerRefresh);
  MSG msg{};
  while (PeekMessageW(&msg, page->hwnd, 0, 0, PM_REMOVE)) {
  }
  EXPECT_EQ(PresetHandleControl(&inst_, page, refresh, WM_COMMAND, MAKEWPARAM(kPresetManagerRefresh, BN_CLICKED), 0,
                                nullptr),
            1);
  // No box is expected in a refresh that works. Each one is reported with its text, which tells
  // more than a bare count would.
  for (const HostMessageBoxRecord& r : HostMessageBoxJournal()) {
    ADD_FAILURE() << std::string(r.text.begin(), r.text.end());
  }
  for (const std::string& e : HostUiScriptErrors()) ADD_FAILURE() << e;
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetFocus(), GetDlgItem(page->hwnd, kPresetManagerName));
  // The message is still waiting in the queue here, and the selection and the focus were already
  // right before it was taken out.
  ASSERT_TRUE(PeekMessageW(&msg, page->hwnd, kMsgSelectPreset, kMsgSelectPreset, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  // The device's answer changed printer-side items. Whatever the manager
  // loads afterwards (or its Cancel brings back), the button that opened it
  // writes the answer back.
  std::vector<std::pair<uint32_t, uint64_t>> answered;
  for (uint32_t n = 0; n < inst_.itemCount; ++n) {
    const uint64_t now = ItemGetCode(&inst_, &inst_.items[n]);
    if (SetFileIsPrinterItem(&inst_.items[n]) != 0 && now != codes[n]) answered.emplace_back(n, now);
  }
  // Guards the checks below: with nothing changed by the device, the loop over the answered items
  // would pass without testing anything.
  EXPECT_FALSE(answered.empty()) << "the device answered nothing";
  // Undoes the device's answer, as a preset loaded in the manager might. The call below must then
  // bring back the answered codes and not those from before the refresh.
  for (const auto& [n, code] : answered) ItemWriteCode(&inst_, &inst_.items[n], codes[n]);
  EXPECT_GT(PresetApplyRestoreList(&inst_), 0);
  for (const auto& [n, code] : answered) EXPECT_EQ(ItemGetCode(&inst_, &inst_.items[n]), code) << inst_.items[n].id;
}

}  // namespace

namespace {

TEST_F(PresetPagesTest, TheUtilityButtonRereadsTheNotificationOffersFirst) {
  DialogDescriptor* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDescriptor button = *DialogFindControlById(&inst_, page, 3010);
  // The descriptor's node is taken away, as for the manager button above, so the command goes
  // through without the rule attached to the button's row.
  button.node = nullptr;
  // Offered before; the machine has no notification library now.
  ItemSetValue(&inst_, Item::zdmSupportFunc2SelectJobComplete, 1);
  ItemSetValue(&inst_, Item::zdmSupportFunc2SelectJobErr, 1);
  EXPECT_EQ(PresetHandleControl(&inst_, page, &button, WM_COMMAND, MAKEWPARAM(3010, BN_CLICKED), 0, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmSupportFunc2SelectJobComplete), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmSupportFunc2SelectJobErr), 0u);
}

}  // namespace
