/*
 * Drives the administrator-lock row through its command, control and event entry points, and calls
 * some of its functions directly. Each test prepares items, settings-file entries or page controls
 * on the fixture's instance, runs one action and reads back items, window texts or file keys. Many
 * tests walk a table of cases on one shared instance, so values have to be reset inside the loop,
 * or the order of the cases matters. Package tests create member files beside the settings file
 * and check which lock keys survive.
 */
#include "ui/features/admin_locks.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/ui_script.h"
#include "settings/instance/instance_create.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/stamps_free_sizes.h"
#include "settings/model/model_query.h"
#include "ui/features/features_fixture_test.h"
#include "ui/services/ui_lists.h"

namespace {

// Adds helpers for settings files to the common fixture. They ask the instance for path, section
// and key names at each call, so the tests follow whatever names the storage code uses.
class AdminLockTest : public FeatureTest {
 protected:
  std::u16string Ini() { return PathGetSettingsIni(&inst_); }
  std::u16string Section() { return InstGetPrinterSection(&inst_); }
  std::u16string Folder() { return std::filesystem::path(Ini()).parent_path().u16string(); }
  // Builds the name the same way ClearMemberLocks does, the item's key followed by "Lock". The
  // item must have a key name, since a null one can't make a string.
  std::u16string Key(uint32_t item) { return std::u16string(ItemKeyName(&inst_, item)) + u"Lock"; }
  std::u16string Read(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
    WCHAR value[64] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", value, 64, file.c_str());
    return value;
  }
  // Files whose every lock key is present.
  void MemberFiles(const std::u16string& stem, const std::u16string& indexes, const char16_t* ext) {
    // Makes one file for each character of indexes: the stem "YSSRB7X" with "01" and "ysd" gives
    // YSSRB7X0.ysd and YSSRB7X1.ysd. Calling it again restores the keys that an earlier case
    // deleted.
    for (char16_t c : indexes) {
      const std::u16string file = Folder() + u"/" + stem + c + u"." + ext;
      for (uint32_t item : kAllItems) WritePrivateProfileStringW(Section().c_str(), Key(item).c_str(), u"1", file.c_str());
    }
  }
  // Covers the six bits of the preset table and the resolution bit, so a test can show that a key
  // stays for a reason other than an unlocked setting.
  void LockEverything(uint64_t on) {
    for (uint32_t bit : {Item::zdmLock000InfoBitTray, Item::zdmLock000InfoBitMedia, Item::zdmLock000InfoBitNupKind,
                         Item::zdmLock000InfoBitDuplex, Item::zdmLock000InfoBitPrintType,
                         Item::zdmLock001InfoBitColor, Item::zdmLock000InfoBitResolution})
      ItemSetValue(&inst_, bit, on);
  }
  // Nine items, as many as kPresetLockKeys lists. They are written as plain numbers, so a
  // renumbered item has to be changed here as well.
  static constexpr uint32_t kPresetItems[] = {13, 54, 56, 91, 92, 58, 94, 209, 15};
  static constexpr uint32_t kQualityItems[] = {152, 38, 39};
  // The two lists above joined. Each member file starts with both kinds of key, which lets the
  // tests see that the wrong kind is left alone.
  static constexpr uint32_t kAllItems[] = {13, 54, 56, 91, 92, 58, 94, 209, 15, 152, 38, 39};
};

// The 77 is a marker no case would write: finding it afterwards proves that zdmLockPrnMethod was
// not touched. Method 3 replaces it, while 2, 5 and 7 answer 1 and still leave it.
TEST_F(AdminLockTest, Commands) {
  struct Case {
    const char* name;
    uint16_t command;
    uint64_t isDefault;
    uint64_t method;
    int answer;
    uint64_t lockMethod;
  } const cases[] = {
      {"a watermark lock without the defaults", 318, 0, 3, 0, 77},
      {"an administrator default without the defaults", 10000, 0, 3, 0, 77},
      {"the print method is taken over", 326, 0, 3, 1, 3},
      {"but not the job merge", 326, 0, 5, 1, 77},
      {"nor method 2", 326, 0, 2, 1, 77},
      {"nor method 7", 326, 0, 7, 1, 77},
      {"a code of no row", 400, 1, 3, 0, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetValue(&inst_, Item::zdmLock000InfoBitDefault, c.isDefault);
    ItemSetValue(&inst_, Item::zdmPrnMethod, c.method);
    // Set again for each case, because the case that takes over method 3 overwrites the marker.
    ItemSetValue(&inst_, Item::zdmLockPrnMethod, 77);
    EXPECT_EQ(AdminLockHandleCommand(&inst_, c.command, nullptr), c.answer);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLockPrnMethod), c.lockMethod);
  }
  // The snapshot copies the locked values into the work items.
  ItemSetValue(&inst_, Item::dmColor, 2);
  // A stored dmColor of 2 must arrive in wdmLock008Info, the work item from which the lock page
  // shows the colour.
  EXPECT_EQ(AdminLockHandleCommand(&inst_, 312, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmLock008Info), 2u);
}

// The two flags are given opposite values, 0 with 1 and then 1 with 0, so a reload that swapped
// them or set both alike would fail.
TEST_F(AdminLockTest, TheReloadKeepsTheBidirectionalFlags) {
  for (uint8_t flags : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(flags);
    InstSetBiDirect(&inst_, flags);
    InstSetBidiFunc(&inst_, static_cast<uint8_t>(flags ^ 1));
    ItemSetValue(&inst_, Item::dmCopies, 7);
    EXPECT_EQ(AdminLockHandleCommand(&inst_, 323, nullptr), 1);
    EXPECT_EQ(InstGetBiDirect(&inst_), flags);
    EXPECT_EQ(InstGetBidiFunc(&inst_), flags ^ 1);
  }
}

// The order of the cases matters: wdmLock007Info is zeroed once before the loop, so Cancel must
// run first to show that it stays 0. OK then copies the 600.
TEST_F(AdminLockTest, TheLockPageAsksBeforeItMarksTheLocksChanged) {
  DialogDescriptor* page = OpenPage(4031);
  ItemSetValue(&inst_, Item::zdmLockDstResolutionBoth, 600);
  ItemSetValue(&inst_, Item::wdmLock007Info, 0);
  struct Case {
    int button;
    int answer;
    int flag;
    uint64_t locked;
  } const cases[] = {{IDCANCEL, 1, 0, 0}, {IDOK, 0, 1, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    state_->locksChanged = 0;
    // Prepares the answer to the confirmation box that the OK command is about to open.
    HostUiScriptSet({HostUiStep::Answer(c.button)});
    // A null control makes this a message to the page as a whole, the branch in which IDOK is
    // handled.
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, nullptr, WM_COMMAND, IDOK, 0), c.answer);
    EXPECT_EQ(state_->locksChanged, c.flag);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmLock007Info), c.locked);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    HostUiScriptReset();
  }
}

TEST_F(AdminLockTest, TheLockPageShowsTheSelectedPresetsNameAndComment) {
  // Only presets 0 and 2 get entries; they are reached by the codes 119 and 121, since the first
  // user preset has code 119.
  for (int index : {0, 2}) {
    WCHAR key[64] = {};
    ListFormatPresetKey(key, 64, static_cast<uint32_t>(index), 1);
    WritePrivateProfileStringW(Section().c_str(), key, index == 0 ? u"Standard" : u"Office", Ini().c_str());
    ListFormatPresetKey(key, 64, static_cast<uint32_t>(index), 2);
    WritePrivateProfileStringW(Section().c_str(), key, index == 0 ? u"As shipped" : u"Two-sided", Ini().c_str());
  }
  DialogDescriptor* page = OpenPage(4031);
  ASSERT_NE(page, nullptr);
  struct Case {
    const char* name;
    uint64_t preset;  // option code of the preset choice
    const char* presetName;
    const char* comment;
  } const cases[] = {
      {"the first preset", 119, "Standard", "As shipped"},
      {"a later preset", 121, "Office", "Two-sided"},
      {"a custom setting", 118, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Six bytes are the word and its terminator. If the handler failed to write or clear the
    // buffers, this text would still be there.
    std::memcpy(ListPresetNameBuffer(&inst_), "stale", 6);
    std::memcpy(ListPresetCommentBuffer(&inst_), "stale", 6);
    ItemSetCodeById(&inst_, Item::zdmPresetNo, c.preset);
    // Opening is sent again for each case because the preset text is loaded on WM_INITDIALOG. Code
    // 118 lies one below the first preset and must empty both texts.
    Send(page, nullptr, WM_INITDIALOG);
    EXPECT_STREQ(reinterpret_cast<const char*>(ListPresetNameBuffer(&inst_)), c.presetName);
    EXPECT_STREQ(reinterpret_cast<const char*>(ListPresetCommentBuffer(&inst_)), c.comment);
  }
}

TEST_F(AdminLockTest, TheResolutionCheckBoxSetsItsLockBit) {
  DialogDescriptor* page = OpenPage(4031);
  // The box needs a real window, because the handler asks the window for its state and not the
  // descriptor.
  ControlDescriptor* check = Child(page, 3147, u"BUTTON", BS_AUTOCHECKBOX, 0, 20);
  for (UINT state : {BST_CHECKED, BST_UNCHECKED}) {
    CheckDlgButton(page->hwnd, 3147, state);
    // The low word has to repeat the control's id, or the handler turns the message away before it
    // looks at the box.
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, check, WM_COMMAND, MAKEWPARAM(3147, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(check->hwnd)),
              1);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLock000InfoBitResolution), state == BST_CHECKED ? 1u : 0u);
  }
}

TEST_F(AdminLockTest, TheAllKindsCheckBoxActsOnlyWhenItDisagreesWithItsItem) {
  DialogDescriptor* page = OpenPage(4031);
  ControlDescriptor* check = Child(page, 3151, u"BUTTON", BS_AUTOCHECKBOX, 0, 20);
  // The handler compares the box with the value of the control's item, so the item is bound here
  // by hand.
  check->item = ItemFind(&inst_, Item::zdmLock000InfoBitNupKindAll);
  struct Case {
    UINT state;
    uint64_t before;
    int answer;
    // The first and third rows have box and item in disagreement and flip the item; in the other
    // two they agree, so the answer is 0 and nothing changes.
    uint64_t after;
  } const cases[] = {
      {BST_CHECKED, 0, 1, 1},
      {BST_CHECKED, 1, 0, 1},
      {BST_UNCHECKED, 1, 1, 0},
      {BST_UNCHECKED, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Joins both inputs in one number: 10 is a checked box over 0, and 1 an unchecked box over 1.
    SCOPED_TRACE(c.state * 10 + c.before);
    ItemSetValue(&inst_, Item::zdmLock000InfoBitNupKindAll, c.before);
    CheckDlgButton(page->hwnd, 3151, c.state);
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, check, WM_COMMAND, MAKEWPARAM(3151, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(check->hwnd)),
              c.answer);
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLock000InfoBitNupKindAll), c.after);
  }
  // Bound by hand above, so taken off by hand as well.
  check->item = nullptr;
}

// Eleven presets reach from index 0 to A. The twelfth file, with index B, lies just past the count
// and must keep its keys.
TEST_F(AdminLockTest, PresetMemberFilesLoseTheirLockKeys) {
  IniWriteInt(Ini().c_str(), Section().c_str(), 11, u"Count");
  ASSERT_EQ(ListGetPresetCount(&inst_), 11u);
  LockEverything(1);
  MemberFiles(u"YSSRB7X", u"0123456789AB", u"ysd");
  const std::u16string main = Folder() + u"/YSSRB7X1.ysb";
  // The event passes a plain void pointer, hence the cast; the handler reads the path as constant.
  EXPECT_EQ(AdminLockHandleEvent(&inst_, 63, const_cast<WCHAR*>(main.c_str()), nullptr), 1);
  for (char16_t c : std::u16string(u"0123456789AB")) {
    const std::u16string file = Folder() + u"/YSSRB7X" + c + u".ysd";
    const bool member = c != u'B';  // 11 presets: 0 to 9 and A
    for (uint32_t item : kPresetItems) EXPECT_EQ(Read(file, Section(), Key(item)) == u"<none>", member) << item;
    // The resolution bit is on as well, yet these keys stay: the preset event clears only the keys
    // of the preset table.
    for (uint32_t item : kQualityItems) EXPECT_EQ(Read(file, Section(), Key(item)), u"1") << item;
  }
  // The path is the caller's and stays as it was.
  EXPECT_EQ(main, Folder() + u"/YSSRB7X1.ysb");
}

TEST_F(AdminLockTest, OnlyLockedSettingsAndOnlyPackagePathsAreTouched) {
  IniWriteInt(Ini().c_str(), Section().c_str(), 1, u"Count");
  LockEverything(0);
  // With media as the only locked setting, item 54 may lose its key while item 13, the tray, must
  // keep it.
  ItemSetValue(&inst_, Item::zdmLock000InfoBitMedia, 1);
  MemberFiles(u"YSSRB7X", u"0", u"ysd");
  struct Case {
    std::u16string path;
    bool cleared;
  } const cases[] = {
      {Folder() + u"/settings.ysb", false},
      {Folder() + u"/YSSRB7X1.ysbx", false},
      {Folder() + u"/YSS-B7X1.ysb", false},
      {Folder() + u"/YSSRB7X1.ysb", true},
  };
  const std::u16string file = Folder() + u"/YSSRB7X0.ysd";
  // The path that passes comes last, because it deletes the key the refused paths are checked
  // against. "settings.ysb" also has 12 characters and fails only for its first letter.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    ClearPresetFileLocks(&inst_, c.path.c_str());
    EXPECT_EQ(Read(file, Section(), Key(54)) == u"<none>", c.cleared);
    EXPECT_EQ(Read(file, Section(), Key(13)), u"1");  // not locked
  }
  // Without a preset no file is touched.
  IniWriteInt(Ini().c_str(), Section().c_str(), 0, u"Count");
  // Writes the keys again, since the last case removed one; otherwise the check below could not
  // show that a count of 0 leaves the file alone.
  MemberFiles(u"YSSRB7X", u"0", u"ysd");
  ClearPresetFileLocks(&inst_, (Folder() + u"/YSSRB7X1.ysb").c_str());
  EXPECT_EQ(Read(file, Section(), Key(54)), u"1");
}

// The main file is YSSRB7X1 but the quality files are YSSRB7Y0 and YSSRB7Y1, so the test also
// proves that the counter is moved on by one.
TEST_F(AdminLockTest, QualityMemberFilesLoseTheResolutionKeysWhileTheResolutionIsLocked) {
  IniWriteInt(Ini().c_str(), Section().c_str(), 2, u"QualityCount");
  LockEverything(1);
  for (uint64_t resolution : {0u, 1u}) {
    SCOPED_TRACE(resolution);
    ItemSetValue(&inst_, Item::zdmLock000InfoBitResolution, resolution);
    // Written again in each pass, so the pass with the resolution locked starts from complete
    // files.
    MemberFiles(u"YSSRB7Y", u"01", u"ysq");
    // The joined path is a temporary that lives until the call has returned, long enough for the
    // handler, which copies it.
    EXPECT_EQ(AdminLockHandleEvent(&inst_, 64, const_cast<WCHAR*>((Folder() + u"/YSSRB7X1.ysb").c_str()), nullptr), 1);
    for (char16_t c : std::u16string(u"01")) {
      const std::u16string file = Folder() + u"/YSSRB7Y" + c + u".ysq";
      for (uint32_t item : kQualityItems) {
        EXPECT_EQ(Read(file, Section(), Key(item)) == u"<none>", resolution == 1) << item;
      }
      // The preset bits are all on here, but the quality event hands over no key groups, so these
      // keys must stay.
      for (uint32_t item : kPresetItems) EXPECT_EQ(Read(file, Section(), Key(item)), u"1") << item;
    }
  }
}

TEST_F(AdminLockTest, WatermarkLockSectionsAreWrittenAndEmptied) {
  const std::u16string language = IniGetLanguageSection(&inst_);
  // The stamp count is kept under the language section, not under the printer's.
  IniWriteInt(Ini().c_str(), language.c_str(), 3, u"StampCount");
  ASSERT_EQ(ListGetStampCount(&inst_), 3u);
  auto sectionOf = [&](int i) {
    WCHAR name[300] = {};
    ListFormatStampSection(name, 300, i, &inst_);
    return std::u16string(name) + u"Lock";
  };
  auto keys = [&](int i) {
    std::vector<WCHAR> text(32768, 0);
    // The result is the number of characters read, so 0 means the section holds no keys.
    const DWORD n = GetPrivateProfileSectionW(sectionOf(i).c_str(), text.data(), 32768, Ini().c_str());
    return n;
  };
  // The undo copies an instance has.
  std::vector<std::vector<uint8_t>> undo(3, std::vector<uint8_t>(kSettingsBufferSize));
  // The save pushes an undo copy and needs room for it. These pointers lead into vectors local to
  // the test, so they have to be cleared before it ends.
  for (int i = 0; i < 3; ++i) state_->undo[i] = undo[static_cast<size_t>(i)].data();
  // With three stamps the save loop sets 0, 1 and 2, so finding 7 afterwards shows that the old
  // value came back.
  ItemSetValue(&inst_, Item::zdmWmID, 7);
  const std::vector<uint8_t> before(inst_.buffer, inst_.buffer + kSettingsBufferSize);
  EXPECT_EQ(AdminLockHandleEvent(&inst_, 61, nullptr, nullptr), 1);
  for (int i = 0; i < 3; ++i) EXPECT_GT(keys(i), 0u) << i;
  // Compares the whole settings buffer, because loading stamps passes through many items and a
  // single one left behind would be a fault the user sees.
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(inst_.buffer[i], before[i]) << "byte " << i;
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmWmID), 7u);
  EXPECT_EQ(AdminLockHandleEvent(&inst_, 62, nullptr, nullptr), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(keys(i), 0u) << i;
  // Runs before the vectors are destroyed, or the state would keep pointers to freed memory.
  for (uint8_t*& u : state_->undo) u = nullptr;
}

TEST_F(AdminLockTest, AWatermarkLockLoadsUnderItsOwnSectionName) {
  const std::u16string printerSection = IniGetPrinterSection(&inst_);
  WCHAR name[300] = {};
  ListFormatStampSection(name, 300, 2, &inst_);
  EXPECT_EQ(std::u16string(name) + u"Lock", u"Stamp2usLock");
  // A watermark setting stored in the section comes back into its item.
  const std::u16string key = ItemKeyName(&inst_, Item::wdmWmDensity);
  ASSERT_FALSE(key.empty());
  // Places a value directly in the lock section, which must then be read from there and not from
  // the printer's own section.
  WritePrivateProfileStringW(u"Stamp2usLock", key.c_str(), u"33", Ini().c_str());
  ItemSetValue(&inst_, Item::wdmWmDensity, 0);
  // Without this bit the command is answered with 0 and nothing is loaded.
  ItemSetValue(&inst_, Item::zdmLock000InfoBitDefault, 1);
  // Command 320 is the third watermark command, 320 - 318 = 2, and therefore reads the section of
  // stamp 2.
  EXPECT_EQ(AdminLockHandleCommand(&inst_, 320, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmWmDensity), 33u);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::zdmWmID), 2u);
  // The load works under a borrowed section name; this checks that the printer's own name is back.
  EXPECT_EQ(std::u16string(IniGetPrinterSection(&inst_)), printerSection);
}

TEST_F(AdminLockTest, TheNupTextListsTheKindsTheModelShowsOrTheLockedOne) {
  ASSERT_TRUE(LoadModel("summary.zmd"));
  ControlDescriptor* kinds = Control(1003, 2083);
  // LockPageShowNup takes its list from this control of the layout page and gives up if item or
  // node is missing, so both are set by hand.
  kinds->item = ItemFindByKeyword(&inst_, kinds->keywordId);
  kinds->node = InstFeatureByKeyword(&inst_, kinds->keywordId);
  ASSERT_NE(kinds->node, nullptr);
  DialogDescriptor* page = OpenPage(4031);
  // The edit must be multi-line to hold the list with its line breaks.
  Child(page, 3150, u"EDIT", ES_MULTILINE, 0, 100);
  auto shown = [&] {
    WCHAR text[256] = {};
    GetDlgItemTextW(page->hwnd, 3150, text, 256);
    return std::u16string(text);
  };
  struct Case {
    uint64_t all, duplex, locked;
    std::u16string text;
  } const cases[] = {
      {1, 0, 0, u"2 pages per sheet\r\n4 pages per sheet\r\n9 pages per sheet"},
      {1, 1, 0, u"2 pages per sheet\r\n4 pages per sheet"},
      {0, 0, 2, u"4 pages per sheet"},  // the locked kind: stored value 2 is code 65
  };
  for (const Case& c : cases) {
    ItemSetValue(&inst_, Item::zdmLock000InfoBitNupKindAll, c.all);
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, c.duplex);
    ItemSetValue(&inst_, Item::wdmLock003Info, c.locked);
    LockPageShowNup(&inst_, page);
    EXPECT_EQ(shown(), c.text);
  }
  // Takes off the links set by hand above, so the control does not keep them after the test.
  kinds->item = nullptr;
  kinds->node = nullptr;
}

TEST_F(AdminLockTest, TheStatusBoxIsTheSummaryOfItsOwnText) {
  DialogDescriptor* page = OpenPage(4032);
  ControlDescriptor* box = Child(page, 3164, u"EDIT", ES_MULTILINE, 0, 100);
  // The text holds a backslash and an "n" as two characters; the summary must turn them into a
  // real line break.
  SetWindowTextW(box->hwnd, u"Locked\\nsettings");
  // Painting answers 0 even though the box text has been rebuilt.
  EXPECT_EQ(AdminLockHandleControl(&inst_, page, box, WM_PAINT, 0, 0, nullptr), 0);
  WCHAR text[64] = {};
  GetWindowTextW(box->hwnd, text, 64);
  EXPECT_EQ(std::u16string(text), u"Locked\r\nsettings");
}

}  // namespace
