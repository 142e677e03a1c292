// The preset list operations of the presets row: look-ups by name, the
// duplicate guard, moves and deletes in the settings INI, and the enable
// rules of the manager's buttons.
#include "ui/features/presets.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "settings/devmode/misc_modules.h"
#include "platform/ui_script.h"
#include "settings/model/item_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_lists.h"
#include "ui/features/features_fixture_test.h"

namespace {

struct Entry {
  std::u16string path, name, comment;
};

class PresetsTest : public FeatureTest {
 protected:
  static std::u16string Number(int n) {
    const std::string digits = std::to_string(n);
    return {digits.begin(), digits.end()};
  }
  std::u16string Section() { return IniGetPrinterSectionCached(&inst_); }
  std::u16string Key(int n, int part) {
    WCHAR key[40];
    ListFormatPresetKey(key, 40, static_cast<uint32_t>(n), part);
    return key;
  }
  std::u16string Value(const std::u16string& key) { return IniValue(SettingsIni(), Section().c_str(), key.c_str()); }
  void WriteKey(const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(Section().c_str(), key.c_str(), value.c_str(), SettingsIni().c_str()));
  }
  // The list as given, "Count" included.
  void WriteList(const std::vector<Entry>& entries) {
    for (size_t n = 0; n < entries.size(); ++n) {
      WriteKey(Key(static_cast<int>(n), 0), entries[n].path);
      WriteKey(Key(static_cast<int>(n), 1), entries[n].name);
      WriteKey(Key(static_cast<int>(n), 2), entries[n].comment);
    }
    WriteKey(u"Count", Number(static_cast<int>(entries.size())));
  }
  void WriteNames(const std::vector<std::u16string>& names) {
    std::vector<Entry> entries;
    for (const auto& name : names) entries.push_back({u"C:\\p.yst", name, u""});
    WriteList(entries);
  }
  // Four entries with setting files on disk.
  std::vector<Entry> FourEntries() {
    std::vector<Entry> entries;
    for (int n = 0; n < 4; ++n) {
      const std::u16string file = u"C:\\presets\\e" + Number(n) + u".yst";
      const std::filesystem::path host = root_.Host(file);
      std::filesystem::create_directories(host.parent_path());
      std::ofstream(host) << "[x]\n";
      entries.push_back({file, u"name" + Number(n), u"comment" + Number(n)});
    }
    WriteList(entries);
    return entries;
  }
};

TEST_F(PresetsTest, FindByNameIsExactAndPrefersTheGivenEntry) {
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
  EXPECT_EQ(PresetFindByName(&inst_, nullptr, 0), -1);
}

TEST_F(PresetsTest, FindByNameStopsAtTheCount) {
  WriteNames({u"A", u"B"});
  WriteKey(Key(2, 1), u"C");  // left behind by an older list
  EXPECT_EQ(PresetFindByName(&inst_, u"C", -1), -1);
  WriteKey(u"Count", u"4294967295");  // damaged: the walk is still bounded
  EXPECT_EQ(PresetFindByName(&inst_, u"C", -1), 2);
  EXPECT_EQ(PresetFindByName(&inst_, u"Z", -1), -1);
}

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
    EXPECT_EQ(PresetFindDuplicateName(&inst_, nullptr, -1), c.expected) << c.names.size();
  }
}

TEST_F(PresetsTest, DuplicateOfTheNameEditAgainstTheOtherEntries) {
  WriteNames({u"A", u"B", u"A"});
  DialogDescriptor* page = OpenPage(1007);
  ASSERT_NE(page, nullptr);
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
  for (const Case& c : cases) {
    SetDlgItemTextW(page->hwnd, kPresetManagerName, c.text);
    EXPECT_EQ(PresetFindDuplicateName(&inst_, page->hwnd, c.index), c.expected) << c.index;
  }
}

TEST_F(PresetsTest, SelectDuplicatePostsTheIndexToTheDialog) {
  DialogDescriptor* page = OpenPage(1007);
  ASSERT_NE(page, nullptr);
  MSG msg{};
  while (PeekMessageW(&msg, page->hwnd, 0, 0, PM_REMOVE)) {
  }
  WriteNames({u"A", u"B", u"C"});
  EXPECT_EQ(PresetSelectDuplicate(&inst_, page->hwnd, -1), -1);
  EXPECT_FALSE(PeekMessageW(&msg, page->hwnd, kMsgPresetDuplicate, kMsgPresetDuplicate, PM_REMOVE));
  WriteNames({u"A", u"B", u"A"});
  EXPECT_EQ(PresetSelectDuplicate(&inst_, page->hwnd, -1), 2);
  ASSERT_TRUE(PeekMessageW(&msg, page->hwnd, kMsgPresetDuplicate, kMsgPresetDuplicate, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_FALSE(PeekMessageW(&msg, page->hwnd, kMsgPresetDuplicate, kMsgPresetDuplicate, PM_REMOVE)) << "once";
}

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
    const std::vector<Entry> old = FourEntries();
    EXPECT_EQ(PresetRemoveEntry(&inst_, nullptr, c.remove), c.selected) << c.remove;
    EXPECT_EQ(Value(u"Count"), u"3");
    for (size_t n = 0; n < c.left.size(); ++n) {
      const Entry& e = old[static_cast<size_t>(c.left[n])];
      EXPECT_EQ(Value(Key(static_cast<int>(n), 0)), e.path) << c.remove << " " << n;
      EXPECT_EQ(Value(Key(static_cast<int>(n), 1)), e.name) << c.remove << " " << n;
      EXPECT_EQ(Value(Key(static_cast<int>(n), 2)), e.comment) << c.remove << " " << n;
    }
    for (int part = 0; part < 3; ++part) EXPECT_EQ(Value(Key(3, part)), u"") << c.remove << " " << part;
    EXPECT_TRUE(std::filesystem::exists(root_.Host(old[static_cast<size_t>(c.remove)].path))) << c.remove;
  }
}

TEST_F(PresetsTest, EntryZeroAndRowsOutsideTheListAreRefused) {
  const std::vector<Entry> old = FourEntries();
  EXPECT_EQ(PresetRemoveEntry(&inst_, nullptr, 0), -1);
  EXPECT_EQ(PresetRemoveEntry(&inst_, nullptr, 4), -1);
  EXPECT_EQ(DeletePresetEntry(&inst_, nullptr, 1), 0) << "only the last row";
  EXPECT_EQ(SwapPresetEntries(&inst_, nullptr, 0, 1), 0);
  EXPECT_EQ(SwapPresetEntries(&inst_, nullptr, 3, 4), 0);
  EXPECT_EQ(Value(u"Count"), u"4");
  for (int n = 0; n < 4; ++n) EXPECT_EQ(Value(Key(n, 0)), old[static_cast<size_t>(n)].path);
}

TEST_F(PresetsTest, ListChangesFreeThePresetSnapshots) {
  FourEntries();
  const auto capture = [&] {
    ListPresetSnapshot(&inst_, Key(1, 0).c_str(), kPresetSnapshotCapture);
    return state_->presetSnapshots[1] != nullptr;
  };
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
  PresetReadListText(&inst_, nullptr, 9, 1, buffer);
  EXPECT_EQ(std::u16string(buffer), u"");
  PresetReadListText(&inst_, nullptr, 2, 3, buffer);
  EXPECT_EQ(std::u16string(buffer), u"") << "no such part";
}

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
    ItemSetValue(&inst_, 1545, static_cast<uint64_t>(static_cast<int64_t>(c.index)));
    // The buttons as the page's table carries them (some rows may still have
    // their placeholder ids): a row of the page with the button's id.
    ControlDescriptor row = *DialogFindControlById(&inst_, page, kPresetManagerRefresh);
    row.controlId = c.button;
    ControlDescriptor* button = &row;
    button->state = static_cast<uint16_t>(0x3 | (c.disabled != 0 ? 0 : 0x4));  // the opposite, and hidden bits
    UcfEnableQueryData query{reinterpret_cast<uint64_t>(button), reinterpret_cast<uint64_t>(page), 0};
    EXPECT_EQ(PresetHandleEvent(&inst_, 3, &query, nullptr), 1);
    EXPECT_EQ(query.answered, 1u);
    EXPECT_EQ((button->state >> 2) & 3, c.disabled) << c.count << " " << c.index << " " << c.button;
    EXPECT_EQ(button->state & 3, 3) << "the hidden bits stay";
  }
  // Not its own: another control, another page, another event.
  ControlDescriptor* name = DialogFindControlById(&inst_, page, kPresetManagerName);
  UcfEnableQueryData query{reinterpret_cast<uint64_t>(name), reinterpret_cast<uint64_t>(page), 0};
  EXPECT_EQ(PresetHandleEvent(&inst_, 3, &query, nullptr), 0);
  EXPECT_EQ(query.answered, 0u);
  ControlDescriptor up = *name;
  up.controlId = kPresetManagerUp;
  query = {reinterpret_cast<uint64_t>(&up), reinterpret_cast<uint64_t>(DialogFindById(&inst_, 1001)), 0};
  EXPECT_EQ(PresetHandleEvent(&inst_, 3, &query, nullptr), 0);
  EXPECT_EQ(PresetHandleEvent(&inst_, 4, &query, nullptr), 0);
}

}  // namespace

namespace {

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
  void SetName(const char16_t* name) { ItemSetString(&inst_, ItemFind(&inst_, Item::wdmPresetName), name); }
  // Entries with writable files; readOnly names the one marked "Readonly" = 1.
  void WriteFiles(const std::vector<std::u16string>& names, int readOnly = -1) {
    std::vector<Entry> entries;
    for (size_t n = 0; n < names.size(); ++n) {
      const std::u16string file = u"C:\\presets\\s" + Number(static_cast<int>(n)) + u".yst";
      const std::filesystem::path host = root_.Host(file);
      std::filesystem::create_directories(host.parent_path());
      std::ofstream(host) << "";
      if (static_cast<int>(n) == readOnly) {
        ASSERT_TRUE(WritePrivateProfileStringW(IniGetPrinterSection(&inst_), u"Readonly", u"1", file.c_str()));
      }
      entries.push_back({file, names[n], u""});
    }
    WriteList(entries);
  }
};

TEST_F(PresetDialogsTest, SaveDialogOkChecksTheName) {
  DialogDescriptor* page = OpenPage(1032);
  ASSERT_NE(page, nullptr);
  Child(page, 2452, u"EDIT", 0);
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
    if (c.answer != 0) HostUiScriptSet({HostUiStep::Answer(c.answer)});
    SetFocus(nullptr);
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
  ItemSetCodeById(&inst_, Item::zdmPresetNo, 120);
  SetName(u"Work");
  PresetHandleControl(&inst_, page, nullptr, WM_INITDIALOG, 0, 0, nullptr);
  WCHAR text[kPresetTextChars] = {};
  GetDlgItemTextW(page->hwnd, 2452, text, kPresetTextChars);
  EXPECT_EQ(std::u16string(text), String(564) + u"Work");
  SetDlgItemTextW(page->hwnd, 2452, u"");
  SetName(u"Unlisted");
  PresetHandleControl(&inst_, page, nullptr, WM_INITDIALOG, 0, 0, nullptr);
  GetDlgItemTextW(page->hwnd, 2452, text, kPresetTextChars);
  EXPECT_EQ(std::u16string(text), u"") << "no proposal for a name no entry has";
}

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
    for (int n = 0; n < 4; ++n) SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Key(n, 0).c_str()));
    SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(c.selection), 0);
    row.controlId = c.button;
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
  WriteFiles({u"D", u"A", u"A"});
  for (int n = 0; n < 3; ++n) SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Key(n, 0).c_str()));
  EXPECT_EQ(PresetHandleControl(&inst_, page, nullptr, kMsgPresetDuplicate, 2, 0, nullptr), 1);
  EXPECT_EQ(Shown({10052}), std::vector<int>{10052});
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 2);
  HostUiScriptReset();
  EXPECT_EQ(PresetHandleControl(&inst_, page, nullptr, kMsgPresetDuplicate, 40, 0, nullptr), 1);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 2) << "an index past the list selects nothing else";
}

TEST_F(PresetDialogsTest, ImportReadsTheNameFromTheFileOrItsFileName) {
  DialogDescriptor* page = OpenPage(1007);
  ASSERT_NE(page, nullptr);
  std::u16string section = IniGetPrinterSection(&inst_);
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
  for (int n = 0; n < 14; ++n) names.push_back(u"P" + Number(n));
  WriteFiles(names);
  for (const char16_t* f : {u"C:\\in\\a.yst", u"C:\\in\\b.yst", u"C:\\in\\c.yst"}) {
    const std::filesystem::path host = root_.Host(f);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host) << "";
  }
  const std::u16string chosen = u"C:\\in a.yst b.yst c.yst";
  EXPECT_EQ(ImportPresetFiles(&inst_, page, nullptr, chosen.c_str(), 6), 2);
  EXPECT_EQ(Value(u"Count"), u"16");
  EXPECT_EQ(Value(Key(14, 1)), u"a");
  EXPECT_EQ(Value(Key(15, 1)), u"b");
  EXPECT_EQ(Shown({10049}), std::vector<int>{10049});
}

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

TEST_F(PresetDialogsTest, TheMainListsRightClickMenuGreysWithItsButtons) {
  DialogDescriptor* page = OpenPage(1001);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* list = Child(page, 2001, u"LISTBOX", LBS_NOTIFY, 0, 100);
  ASSERT_NE(list, nullptr);
  for (const char16_t* row : {u"PresetList0", u"PresetList1", u"PresetList2"}) {
    SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  }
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
    SendMessageW(list->hwnd, LB_SETCURSEL, 0, 0);
    MSG msg{};
    while (PeekMessageW(&msg, page->hwnd, 0, 0, PM_REMOVE)) {
    }
    HostUiScriptReset();
    HostUiScriptSet(c.steps);
    // The third row, as the subclassed list receives the click.
    RECT row{};
    SendMessageW(list->hwnd, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
    const LPARAM at = POINTTOLPARAM(row.left + 5, row.top + 2);
    EXPECT_EQ(PresetHandleControl(&inst_, page, list, WM_RBUTTONDOWN, 0, at, nullptr), 0) << c.what;
    EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 2) << c.what << ": the click selects the row";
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
    ClientToScreen(list->hwnd, &screen);
    EXPECT_EQ(menus[0].at.x, screen.x);
    EXPECT_EQ(menus[0].at.y, screen.y);
    // The picked command reaches the list as the page hands it round.
    const bool got = PeekMessageW(&msg, page->hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE);
    ASSERT_EQ(got, c.menuCommand != 0) << c.what;
    if (!got) continue;
    EXPECT_EQ(LOWORD(msg.wParam), c.menuCommand) << c.what;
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
  EXPECT_EQ(PresetHandleControl(&inst_, other, nullptr, 0x8007, 0, 0, nullptr), 0);
}

}  // namespace
