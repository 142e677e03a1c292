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
