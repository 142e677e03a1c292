// The dialog launcher driven as a user drives it: sub-dialogs closed with
// OK or Cancel, undo levels deeper than the instance's copies, the nested
// user-quality sheet, and the file dialogs' Save, the several-name open and
// the spool folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/text.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "platform/kernel.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/engine_fixture_test.h"
#include "ui/engine/file_dialogs.h"
#include "ui/engine/control_state.h"
#include "ui/engine/page_binding.h"
#include "settings/storage/setting_files.h"
#include "ui/services/setting_file_ui.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// A plain function handles the events and cannot reach the fixture, so it finds the running test's
// list here. The pointer is null between tests, and RecordEvent then drops the event.
std::vector<uint32_t>* gEvents = nullptr;
int RecordEvent(SettingsInstance*, uint32_t event, void*, void*) {
  if (gEvents != nullptr) gEvents->push_back(event);
  return 0;
}

// The sheet around the caller's page: counts PSM_CHANGED.
int gChanged = 0;
LRESULT SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++gChanged;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Empties the message queue, so that messages left over from one test's windows are not dispatched
// during the next test.
void Pump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class DialogLauncherTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    // A push needs room for the instance's undo copies, so each slot gets a zeroed buffer of the
    // full settings size. TearDown frees them and sets the slots to null.
    for (uint8_t*& copy : state_->undo) copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
    HostUiScriptReset();
    gEvents = &events_;
    gChanged = 0;
    row_.EventHandler = RecordEvent;
    // The model's modules are swapped for a table of one row whose handler only records. The old
    // table is remembered and must be put back before the base fixture is torn down.
    table_ = UcfModuleTable{&row_, 1};
    savedModules_ = state_->modules;
    state_->modules = &table_;
  }
  void TearDown() override {
    // The windows go first and their messages are pumped while the recording table is still in
    // place. Only then are the modules and the event list taken away.
    for (HWND w : windows_) DestroyWindow(w);
    Pump();
    state_->modules = savedModules_;
    gEvents = nullptr;
    HostUiScriptReset();
    for (uint8_t*& copy : state_->undo) {
      MemFree(copy);
      copy = nullptr;
    }
    EngineTest::TearDown();
  }
  // A sheet window with the caller page's window in it.
  HWND CallerPage(uint16_t pageId) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SheetProc;
    wc.lpszClassName = u"LauncherTestSheet";
    // The class is registered on each call. A repeated registration fails harmlessly because the
    // class is already there, so the result is not looked at.
    RegisterClassExW(&wc);
    HWND sheet = CreateWindowExW(0, u"LauncherTestSheet", u"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    windows_.push_back(sheet);
    // The page must be a child of the sheet window: DlgOpen sends PSM_CHANGED to the parent of the
    // page's window, and SheetProc counts it there.
    HWND page = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 300, 200, sheet, nullptr, nullptr, nullptr);
    inst_.currentDialogId = pageId;
    // DlgOpen finds the calling page through the current id and this row, so both have to name the
    // same page before the dialog is opened.
    DialogFindById(&inst_, pageId)->hwnd = page;
    return page;
  }
  std::vector<uint8_t> Buffer() const { return std::vector<uint8_t>(inst_.buffer, inst_.buffer + kSettingsBufferSize); }
  int Count(uint32_t event) const {
    int n = 0;
    for (uint32_t e : events_) n += e == event ? 1 : 0;
    return n;
  }
  std::u16string String(uint16_t id) {
    WCHAR text[kInstTextChars] = {};
    ResLoadString(&inst_, id, text, kInstTextChars, 0);
    return text;
  }
  int Boxes(uint16_t id) {
    int n = 0;
    // Boxes are recognised by their text in the loaded resource language, not by an id. A box with
    // any other text is not counted.
    const std::u16string text = String(id);
    for (const HostMessageBoxRecord& box : HostMessageBoxJournal()) n += box.text == text ? 1 : 0;
    return n;
  }
  std::u16string Ini() { return PathGetSettingsIni(&inst_); }
  void Write(const char16_t* key, const std::u16string& value) {
    const std::u16string ini = Ini(), section = IniGetPrinterSection(&inst_);
    ASSERT_EQ(IniWriteString(section.c_str(), key, value.c_str(), ini.c_str()), 1);
  }
  static HostUiStep SetName(std::u16string text) {
    // The step runs later, when the dialog is up, so the lambda owns a copy of the text. It writes
    // into the name field of whichever window is active at that moment.
    return HostUiStep::Check([text] { SetDlgItemTextW(GetActiveWindow(), edt1, text.c_str()); });
  }

  std::vector<uint32_t> events_;
  UcfModule row_{};
  UcfModuleTable table_{};
  UcfModuleTable* savedModules_ = nullptr;
  std::vector<HWND> windows_;
};

TEST_F(DialogLauncherTest, AnUnknownDialogOrAMissingResourceModuleChangesNothing) {
  struct Case {
    const char* name;
    uint16_t id;
    bool removeResources;
    int result;
  } cases[] = {
      {"unknown id", 9999, false, 0},
      {"no resource module", 4004, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.removeResources) {
      ResFreeLibrary(&inst_);
      // Each language's module is deleted, so that the load cannot fall back on another language.
      for (const char16_t* module : {u"ZELTRSUS.DLL", u"ZELTRSGM.DLL", u"ZELTRSJP.DLL"}) {
        DeleteFileW((HostDriverFolder() + module).c_str());
      }
    }
    ItemSetValue(&inst_, Item::dmCopies, 3);
    inst_.currentDialogId = 1002;
    const std::vector<uint8_t> before = Buffer();
    uint8_t* copies[kInstUndoCopies];
    // These are the addresses of the undo buffers, not their contents. Comparing them after the
    // call proves that the copies are back in their old order once the level has been popped.
    std::memcpy(copies, state_->undo, sizeof copies);
    const std::vector<uint8_t> newest(state_->undo[0], state_->undo[0] + kSettingsBufferSize);
    events_.clear();
    EXPECT_EQ(DlgOpen(&inst_, kDlgOpenModal, c.id, nullptr), c.result);
    EXPECT_EQ(Buffer(), before);
    EXPECT_EQ(std::memcmp(copies, state_->undo, sizeof copies), 0);
    EXPECT_EQ(inst_.currentDialogId, 1002);
    // Without resources DlgOpen returns before the push, so no event may appear. An unknown id
    // does push and pop a level, which is why events are not checked for it.
    if (c.result == -1) EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(HostUiScriptErrors().empty());
  }
}

TEST_F(DialogLauncherTest, OkKeepsTheChangesAndMarksTheSheetCancelBringsThemBack) {
  struct Case {
    uint16_t id;
    int button;
    uint64_t copiesAfter;
    uint32_t event;
    int changed;  // PSM_CHANGED to the caller's sheet
  } cases[] = {
      {4004, IDOK, 9, kUcfEventSubDialogClosed, 1},
      {4004, IDCANCEL, 2, kUcfEventSubDialogCancelled, 0},
      {1020, IDOK, 9, kUcfEventSubDialogClosed, 0},
      {1025, IDOK, 9, kUcfEventSubDialogClosed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.button);
    HWND page = CallerPage(1002);
    ItemSetValue(&inst_, Item::dmCopies, 2);
    events_.clear();
    gChanged = 0;
    // The check runs while the dialog is open. It is the only place where the dialog's own id can
    // be seen as current and where a change falls inside the undo level.
    HostUiScriptSet({HostUiStep::Check([&] {
                       EXPECT_EQ(inst_.currentDialogId, c.id);
                       ItemSetValue(&inst_, Item::dmCopies, 9);
                     }),
                     HostUiStep::Click(c.button)});
    DlgOpen(&inst_, kDlgOpenModal, c.id, page);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::dmCopies), c.copiesAfter);
    EXPECT_EQ(Count(c.event), 1);
    // With the line above this proves that exactly one closing event was sent and that it was the
    // expected kind, not both.
    EXPECT_EQ(Count(kUcfEventSubDialogClosed) + Count(kUcfEventSubDialogCancelled), 1);
    EXPECT_EQ(gChanged, c.changed);
    EXPECT_EQ(inst_.currentDialogId, 1002);
    EXPECT_EQ(DialogFindById(&inst_, c.id)->modal, 0u);
  }
}

TEST_F(DialogLauncherTest, FourNestedLevelsEachCancelledRestoreTheirOwnState) {
  // Each level changes the copies to its number; cancelling the levels in
  // turn must give back 3, 2, 1 and finally the value before the first.
  ItemSetValue(&inst_, Item::dmCopies, 100);
  // Four levels are one more than the instance has copies, so the oldest state survives only in
  // the level's own copy.
  UiUndoLevel levels[4];
  for (int i = 0; i < 4; ++i) {
    UiPushUndo(&inst_, &levels[i]);
    ItemSetValue(&inst_, Item::dmCopies, static_cast<uint64_t>(i + 1));
  }
  // The last level was pushed while the copies were 3, so its cancel gives 3. The next two give 2
  // and 1, and the first gives 100.
  const uint64_t expected[4] = {3, 2, 1, 100};
  for (int i = 3; i >= 0; --i) {
    UiPopUndo(&inst_, &levels[i], 1);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::dmCopies), expected[3 - i]) << "level " << i + 1;
  }
  EXPECT_EQ(Count(kUcfEventPushUndo), 4);
  EXPECT_EQ(Count(kUcfEventPopUndo), 4);
  // Kept changes stay, and the outer cancel still restores.
  UiUndoLevel outer, inner;
  UiPushUndo(&inst_, &outer);
  ItemSetValue(&inst_, Item::dmCopies, 5);
  UiPushUndo(&inst_, &inner);
  ItemSetValue(&inst_, Item::dmCopies, 6);
  // Popping without restore keeps the 6 for now, but the outer level still holds the state from
  // before both pushes and returns to 100.
  UiPopUndo(&inst_, &inner, 0);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::dmCopies), 6u);
  UiPopUndo(&inst_, &outer, 1);
  EXPECT_EQ(ItemGetCodeById(&inst_, Item::dmCopies), 100u);
}

TEST_F(DialogLauncherTest, SavingATypedNameCompletesItInTheCurrentFolderOrRefusesIt) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\sets", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  struct Case {
    const char* name;
    std::u16string typed;
    uint16_t box;  // 0: none
    std::u16string saved;  // empty: nothing saved
  } cases[] = {
      {"plain name", u"plain", 0, u"C:\\sets\\plain.yst"},
      {"ends in a backslash", u"sub\\", 10024, u""},
      {"258 characters completed", std::u16string(246, u'n'), 0, u"C:\\sets\\" + std::u16string(246, u'n') + u".yst"},
      {"259 characters completed", std::u16string(247, u'm'), 10024, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostUiScriptReset();
    // The folder is written again for each case, so that no case depends on what the one before it
    // left in the INI.
    Write(u"SaveFilePath", u"C:\\sets");
    std::vector<HostUiStep> steps = {SetName(c.typed), HostUiStep::Click(kFileActionSave)};
    if (c.box != 0) {
      // A refused name shows a box and leaves the dialog open. The script must answer the box and
      // then cancel, or the dialog would not end.
      steps.push_back(HostUiStep::Answer(IDOK));
      steps.push_back(HostUiStep::Click(IDCANCEL));
    }
    HostUiScriptSet(steps);
    const int result = DlgOpen(&inst_, 0, 4002, nullptr);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    EXPECT_EQ(Boxes(10024), c.box == 10024 ? 1 : 0);
    if (c.saved.empty()) {
      EXPECT_EQ(result, 0);
    } else {
      EXPECT_EQ(state_->fileAction, kFileActionSave);
      EXPECT_EQ(std::u16string(state_->lastFilePath), c.saved);
      if (c.saved.size() < MAX_PATH) EXPECT_NE(GetFileAttributesW(c.saved.c_str()), INVALID_FILE_ATTRIBUTES);
      WCHAR folder[MAX_PATH] = {};
      const std::u16string ini = Ini(), section = IniGetPrinterSection(&inst_);
      // The remembered folder must still be the plain folder after the save, without the file's
      // name.
      IniReadString(section.c_str(), u"SaveFilePath", u"", folder, MAX_PATH, ini.c_str());
      EXPECT_EQ(std::u16string(folder), u"C:\\sets");
    }
  }
}

TEST_F(DialogLauncherTest, SeveralNamesBeyondSixteenPresetsAreRefusedAndNothingLoads) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\sets", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  for (const char16_t* f : {u"C:\\sets\\a.yst", u"C:\\sets\\b.yst", u"C:\\sets\\c.yst"}) {
    std::ofstream(root_.Host(f)) << "[x]\n";
  }
  Write(u"OpenFilePath", u"C:\\sets");
  // Fourteen presets are listed and three names are typed, which makes 17 and passes the limit of
  // 16.
  Write(u"Count", u"14");
  ItemSetValue(&inst_, Item::dmCopies, 4);
  const std::vector<uint8_t> before = Buffer();
  // The refusal leaves the dialog open behind its box, hence the answer and the cancel at the end
  // of the script.
  HostUiScriptSet({SetName(u"a.yst b.yst c.yst"), HostUiStep::Click(IDOK), HostUiStep::Answer(IDOK),
                   HostUiStep::Click(IDCANCEL)});
  EXPECT_EQ(DlgOpen(&inst_, 0, 4001, nullptr), 0);
  EXPECT_TRUE(HostUiScriptErrors().empty());
  EXPECT_EQ(Boxes(10049), 1);
  EXPECT_EQ(Buffer(), before);
}

TEST_F(DialogLauncherTest, TheSpoolFolderDialogStoresTheCurrentFolderOrTheDefault) {
  WCHAR windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::u16string temp = std::u16string(windows) + u"\\temp";
  CreateDirectoryW(temp.c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\spool", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  struct Case {
    const char* name;
    const char16_t* start;
    std::vector<HostUiStep> steps;
    std::u16string stored;
  } cases[] = {
      {"empty name: the current folder", u"C:\\spool", {SetName(u""), HostUiStep::Click(IDOK)}, u"C:\\spool"},
      {"the default button", u"C:\\spool",
       {HostUiStep::Click(2887), SetName(u""), HostUiStep::Click(IDOK)}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostUiScriptReset();
    // The starting folder is stored again for each case, because the dialog writes to this same
    // value.
    SetData(kSpoolDirectoryValue, Text(c.start), REG_SZ);
    HostUiScriptSet(c.steps);
    // DlgOpen answers 0 here although OK was pressed, so the stored value is what tells whether
    // the dialog did its work.
    EXPECT_EQ(DlgOpen(&inst_, 0, 4015, nullptr), 0);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    EXPECT_EQ(std::u16string(DataText(kSpoolDirectoryValue).c_str()), c.stored);
  }
}

TEST_F(DialogLauncherTest, OneFolderForAllPrintersNeedsAnAdministrator) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\spool", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  SetData(kSpoolDirectoryValue, Text(u"C:\\spool"), REG_SZ);
  // Makes the instance's administrator state part of the test setup; the account itself changes
  // only later, inside the dialog.
  state_->adminTest = 1;
  HANDLE user = HostMakeUserToken(u"plainuser", false);
  ASSERT_NE(user, nullptr);
  // The dialog opens under the normal account, and the plain user takes over just before OK. The
  // refusal therefore has to come from a check made when OK is pressed.
  HostUiScriptSet({HostUiStep::Click(2897), SetName(u""),
                   HostUiStep::Check([&] { ASSERT_TRUE(HostImpersonate(user)); }), HostUiStep::Click(IDOK),
                   HostUiStep::Answer(IDOK)});
  EXPECT_EQ(DlgOpen(&inst_, 0, 4015, nullptr), 0);
  // The impersonation ends before anything is looked up, so the registry checks below run under
  // the test's own account.
  HostImpersonate(nullptr);
  CloseHandle(user);
  EXPECT_TRUE(HostUiScriptErrors().empty());
  EXPECT_EQ(Boxes(10043), 1);
  HKEY key = nullptr;
  WCHAR value[MAX_PATH] = {};
  // Two bytes are held back, one wide character, so the zeroed array stays terminated whatever is
  // read into it.
  DWORD bytes = sizeof value - 2;
  // A missing machine key passes as well. If the key exists, it must not hold the folder value.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSpoolMachineKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    EXPECT_NE(RegQueryValueExW(key, kSpoolDirectoryValue, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  EXPECT_EQ(std::u16string(DataText(kSpoolDirectoryValue).c_str()), u"C:\\spool");
}

TEST_F(DialogLauncherTest, TheUserQualitySheetIsCaptionedAndLeavesNoPageOpen) {
  std::u16string caption;
  HostUiScriptSet({HostUiStep::Check([&] {
                     WCHAR text[kInstTextChars] = {};
                     GetWindowTextW(GetActiveWindow(), text, kInstTextChars);
                     caption = text;
                   }),
                   HostUiStep::Click(IDCANCEL)});
  // The mode is 0, so the nested sheet is chosen by the dialog's own kind alone.
  DlgOpen(&inst_, 0, 1021, nullptr);
  EXPECT_TRUE(HostUiScriptErrors().empty());
  // The caption only has to contain the resource text, so further text around it does not fail the
  // test.
  EXPECT_NE(caption.find(String(5001)), std::u16string::npos) << std::string(caption.begin(), caption.end());
  EXPECT_EQ(Count(kUcfEventSubDialogCancelled), 1);
}

}  // namespace

namespace {

TEST_F(DialogLauncherTest, NestedSheetsHoldThePagesOfTheirMaskAndStartOnTheDialogOrTheFirstPage) {
  // Counts by flag alone, without the hidden-feature test of RunNestedSheet. The expected numbers
  // hold only while the sample model hides none of the quality pages.
  auto rows = [&](uint16_t mask) {
    int n = 0;
    for (uint32_t i = 0; i < inst_.dialogCount; ++i) n += (inst_.dialogs[i].kindFlags & mask) != 0 ? 1 : 0;
    return n;
  };
  // Counts just the rows of the mask before the id, which is the page position the sheet uses,
  // unlike the index in the whole table.
  auto indexOf = [&](uint16_t mask, uint16_t id) {
    int n = 0;
    for (uint32_t i = 0; i < inst_.dialogCount; ++i) {
      if ((inst_.dialogs[i].kindFlags & mask) == 0) continue;
      if (inst_.dialogs[i].dialogId == id) return n;
      ++n;
    }
    return -1;
  };
  uint16_t secondPreset = 0;
  for (uint32_t i = 0, n = 0; i < inst_.dialogCount; ++i) {
    // n++ is reached only for preset rows, so it numbers them 0, 1, 2 and the comparison with 1
    // picks the second.
    if ((inst_.dialogs[i].kindFlags & kDialogPresetSheet) != 0 && n++ == 1) secondPreset = inst_.dialogs[i].dialogId;
  }
  ASSERT_NE(secondPreset, 0);
  struct Case {
    const char* name;
    uint32_t mode;
    uint16_t id;
    int pages;
    int start;
  } cases[] = {
      {"preset editor, a dialog not among its pages", kDlgOpenPresetSheet, 4004, rows(kDialogPresetSheet), 0},
      {"preset editor on its second page", kDlgOpenPresetSheet, secondPreset, rows(kDialogPresetSheet), 1},
      {"user quality by the dialog's own kind", 0, 1038, rows(kDialogQualitySheet),
       indexOf(kDialogQualitySheet, 1038)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostUiScriptReset();
    // Neither value can be -1 in a real sheet, so the test fails if the check step is not run.
    int pages = -1, start = -1;
    HostUiScriptSet({HostUiStep::Check([&] {
                       HWND tabs = reinterpret_cast<HWND>(SendMessageW(GetActiveWindow(), PSM_GETTABCONTROL, 0, 0));
                       pages = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
                       start = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
                     }),
                     HostUiStep::Click(IDCANCEL)});
    DlgOpen(&inst_, c.mode, c.id, nullptr);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(start, c.start);
  }
}

}  // namespace

// The hook's branches with the fixtures of testdata: bitmaps and overlays
// chosen or refused, the Load and Delete buttons of the setting-file dialog
// against the presets listed in the settings INI, the one-name open and the
// several-name import.
namespace {

// Three steps up lead from the file's name through ui/engine and ui to the root that holds
// testdata.
std::filesystem::path TestData() { return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata"; }

class FileDialogHookTest : public DialogLauncherTest {
 protected:
  static constexpr const char16_t* kFolder = u"C:\\zeltsets";
  void SetUp() override {
    DialogLauncherTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(kFolder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    // The fixtures need the section name, so it is read once the base fixture has loaded the
    // model.
    section_ = IniGetPrinterSection(&inst_);
    ASSERT_FALSE(section_.empty());
  }
  static std::u16string In(const std::u16string& name) { return std::u16string(kFolder) + u"\\" + name; }
  // A fixture file copied to the host path; its "[Printer]" section becomes
  // the printer's own.
  void Install(const char* fixture, const std::u16string& hostPath) {
    // Reading and writing are both binary, so bitmaps arrive byte for byte. Only the first marker
    // is replaced, and a file without one is copied unchanged.
    std::ifstream in(TestData() / fixture, std::ios::binary);
    ASSERT_TRUE(in) << fixture;
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string marker = "[Printer]";
    if (const size_t at = text.find(marker); at != std::string::npos) {
      text.replace(at, marker.size(), "[" + std::string(section_.begin(), section_.end()) + "]");
    }
    std::ofstream(root_.Host(hostPath), std::ios::binary) << text;
  }
  // The keys of a settings-INI fixture written into the printer's section.
  void InstallList(const char* fixture) {
    std::ifstream in(TestData() / "setfiles" / fixture);
    ASSERT_TRUE(in) << fixture;
    for (std::string line; std::getline(in, line);) {
      // A fixture with CRLF line ends would otherwise carry the carriage return into the stored
      // value.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t eq = line.find('=');
      // Section lines and lines without an equals sign are skipped, because every key goes into
      // the printer's own section. The split is at the first equals sign, so a value may contain
      // more of them.
      if (line.empty() || line[0] == '[' || eq == std::string::npos) continue;
      Write(std::u16string(line.begin(), line.begin() + static_cast<long>(eq)).c_str(),
            std::u16string(line.begin() + static_cast<long>(eq) + 1, line.end()));
    }
  }
  // A real setting file of the current settings with the copies given (a
  // preset file with kSetFilePreset).
  void SaveSettings(const std::u16string& path, uint64_t copies, uint32_t flags = 0) {
    // The copies are changed only for the save and then put back, so that a test's own settings
    // are the same before and after the file is made.
    const uint64_t kept = ItemGetCodeById(&inst_, Item::dmCopies);
    ItemSetValue(&inst_, Item::dmCopies, copies);
    ASSERT_EQ(SetFileSave(inst_.printer, path.c_str(), flags, &inst_), 1);
    ItemSetValue(&inst_, Item::dmCopies, kept);
  }
  bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Types the name, presses the button, answers the boxes in turn and, when
  // the dialog must stay, cancels it.
  int Run(uint16_t dialog, const std::u16string& typed, int button, const std::vector<int>& answers, bool chosen) {
    HostUiScriptReset();
    std::vector<HostUiStep> steps = {SetName(typed), HostUiStep::Click(button)};
    for (int a : answers) steps.push_back(HostUiStep::Answer(a));
    // chosen says whether the dialog is expected to close by itself. A refused "core_header.bmp"
    // runs as name, OK, one answer and then Cancel; an accepted "stamp.bmp" needs only the first
    // two steps.
    if (!chosen) steps.push_back(HostUiStep::Click(IDCANCEL));
    HostUiScriptSet(steps);
    const int result = DlgOpen(&inst_, 0, dialog, nullptr);
    const std::vector<std::string> errors = HostUiScriptErrors();
    std::string boxes;
    for (const HostMessageBoxRecord& box : HostMessageBoxJournal()) boxes += " [" + HostToUtf8(box.text) + "]";
    // The texts of all boxes go into the failure message, since an unexpected box is what usually
    // stops a script.
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]) << boxes;
    return result;
  }
  std::vector<uint16_t> BoxIds() {
    std::vector<uint16_t> ids;
    for (const HostMessageBoxRecord& box : HostMessageBoxJournal()) {
      // The ids come back in the order the boxes appeared. A box whose text is not in this list is
      // left out, so a case can need an answer and still expect no ids.
      for (uint16_t id : {374, 375, 10023, 10024, 10025, 10026, 10027, 10028, 10043, 10060}) {
        if (box.text == String(id)) ids.push_back(id);
      }
    }
    return ids;
  }
  std::u16string ControlText(uint16_t id) {
    WCHAR text[kInstTextChars] = {};
    CtrlGetText(&inst_, id, text);
    return text;
  }
  std::u16string section_;
};

TEST_F(FileDialogHookTest, BitmapsAndOverlaysAreChosenOnlyWhenTheirChecksHold) {
  PageBindControls(&inst_, nullptr);
  // The bitmap and overlay dialogs start from different INI keys, and both are pointed at the
  // folder of the fixtures.
  Write(u"RefFilePath", kFolder);
  Write(u"YporefPath", kFolder);
  for (const char* f : {"stamp.bmp", "core_header.bmp", "truncated.bmp", "not_a_bitmap.bmp"}) {
    Install((std::string("bitmaps/") + f).c_str(), In(std::u16string(f, f + std::strlen(f))));
  }
  Install("overlays/form.ypo", In(u"form.ypo"));
  Install("overlays/form.txt", In(u"form.txt"));
  struct Case {
    const char* name;
    uint16_t dialog;
    std::u16string typed;
    std::vector<int> answers;
    std::vector<uint16_t> boxes;
    std::u16string stored;  // empty: nothing chosen
  } cases[] = {
      {"a bitmap with a 40-byte header", 4003, u"stamp.bmp", {}, {}, In(u"stamp.bmp")},
      {"the bitmap named without its extension", 4003, u"stamp", {}, {}, In(u"stamp.bmp")},
      {"a 12-byte core header", 4003, u"core_header.bmp", {IDOK}, {10043}, u""},
      {"cut before the header size", 4003, u"truncated.bmp", {IDOK}, {10043}, u""},
      {"text named .bmp", 4003, u"not_a_bitmap.bmp", {IDOK}, {10043}, u""},
      {"a missing bitmap", 4003, u"absent.bmp", {IDOK}, {10043}, u""},
      {"a new overlay", 4007, u"fresh", {}, {}, In(u"fresh.ypo")},
      {"an overlay under another extension, completed", 4007, u"memo.txt", {IDOK}, {10060}, In(u"memo.txt.ypo")},
      {"an overlay under another extension, kept back", 4007, u"memo.txt", {IDCANCEL}, {10060}, u""},
      {"overwriting an overlay", 4007, u"form.ypo", {IDOK}, {10026}, In(u"form.ypo")},
      {"not overwriting an overlay", 4007, u"form.ypo", {IDCANCEL}, {10026}, u""},
      {"an empty overlay name", 4007, u"", {IDOK}, {10024}, u""},
      {"an existing overlay chosen", 4008, u"form.ypo", {}, {}, In(u"form.ypo")},
      {"an overlay file of another extension", 4008, u"form.txt", {IDOK}, {10024}, u""},
      {"a missing overlay", 4008, u"gone.ypo", {IDOK}, {10043}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The overlay to create starts in the folder of its stored path.
    ItemSetString(&inst_, ItemFind(&inst_, Item::wdmOvlPath), In(u"old.ypo").c_str());
    // Both fields are emptied before each case, so that a path left by an earlier case cannot pass
    // for a new choice.
    CtrlSetText(&inst_, 2341, u"");
    CtrlSetText(&inst_, 2586, u"");
    const int result = Run(c.dialog, c.typed, IDOK, c.answers, !c.stored.empty());
    EXPECT_EQ(BoxIds(), c.boxes);
    // The dialog's answer and the stored path must agree: a refused choice returns 0 and ends the
    // case here.
    EXPECT_EQ(result != 0, !c.stored.empty());
    if (c.stored.empty()) continue;
    if (c.dialog == 4003) EXPECT_EQ(ControlText(2341), c.stored);
    if (c.dialog == 4008) EXPECT_EQ(ControlText(2586), c.stored);
    // A bitmap and an existing overlay are read back from a control, but the overlay to create
    // ends up in the settings item that was preset above.
    if (c.dialog == 4007) {
      WCHAR text[kInstTextChars] = {};
      ItemGetString(&inst_, ItemFind(&inst_, Item::wdmOvlPath), text);
      EXPECT_EQ(std::u16string(text), c.stored);
    }
  }
}

TEST_F(FileDialogHookTest, LoadAndDeleteActOnlyOnFilesTheListsAllow) {
  InstallList("presets_three.ini");
  Install("setfiles/readonly.yst", In(u"readonly.yst"));
  Install("setfiles/broken.yst", In(u"broken.yst"));
  Write(u"SaveFilePath", kFolder);
  struct Case {
    const char* name;
    std::u16string typed;
    int button;
    std::vector<int> answers;
    std::vector<uint16_t> boxes;
    bool done;             // the dialog ended with the button's action
    uint64_t copiesAfter;  // the file holds 7, the settings 2
    bool looseAfter, presetAfter;
  } cases[] = {
      {"load", u"loose", kFileActionLoad, {}, {}, true, 7, true, true},
      {"load of a missing file", u"absent", kFileActionLoad, {IDOK}, {10023}, false, 2, true, true},
      {"load of a text that is no setting file", u"broken", kFileActionLoad, {IDOK}, {}, false, 2, true, true},
      {"load of an unusable name", u".yst", kFileActionLoad, {}, {}, false, 2, true, true},
      {"delete", u"loose", kFileActionDelete, {IDOK}, {10028}, true, 2, false, true},
      {"delete, not confirmed", u"loose", kFileActionDelete, {IDCANCEL}, {10028}, false, 2, true, true},
      {"delete of a listed preset", u"preset1", kFileActionDelete, {IDOK}, {375}, false, 2, true, true},
      {"delete of the read-only preset", u"readonly", kFileActionDelete, {IDOK}, {374}, false, 2, true, true},
      {"save over the read-only preset", u"readonly", kFileActionSave, {IDOK}, {374}, false, 2, true, true},
      {"delete of a missing file", u"absent", kFileActionDelete, {IDOK}, {10027}, false, 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The delete case removes loose.yst, so the files are made again whenever they are missing.
    // Their 7 and 5 copies differ from the 2 set below, which shows whether a file was loaded.
    if (!Exists(In(u"loose.yst"))) SaveSettings(In(u"loose.yst"), 7);
    if (!Exists(In(u"preset1.yst"))) SaveSettings(In(u"preset1.yst"), 5);
    ItemSetValue(&inst_, Item::dmCopies, 2);
    state_->fileAction = 0;
    const int result = Run(4002, c.typed, c.button, c.answers, c.done);
    EXPECT_EQ(BoxIds(), c.boxes);
    EXPECT_EQ(result != 0, c.done);
    // The buttons carry the action codes as their control ids, so the id that was clicked can be
    // compared with the recorded action.
    if (c.done) EXPECT_EQ(state_->fileAction, c.button);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::dmCopies), c.copiesAfter);
    EXPECT_EQ(Exists(In(u"loose.yst")), c.looseAfter);
    EXPECT_EQ(Exists(In(u"preset1.yst")), c.presetAfter);
    // No case may remove this file, neither the delete nor the save aimed at it.
    EXPECT_TRUE(Exists(In(u"readonly.yst")));
  }
}

TEST_F(FileDialogHookTest, AOneNameOpenTriesTheFileAndWritesItBackUnderThePrinterSection) {
  ASSERT_NE(std::u16string(IniGetDriverSection(&inst_)), section_) << "the write-back needs two sections";
  InstallList("presets_none.ini");
  Install("setfiles/broken.yst", In(u"broken.yst"));
  Write(u"OpenFilePath", kFolder);
  // A full year back makes any rewrite visible, whatever the resolution of the file system's
  // clock.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  struct Case {
    const char* name;
    std::u16string typed;
    bool chosen;
    bool writtenBack;
  } cases[] = {
      {"a setting file", u"loose.yst", true, true},
      {"the name without its extension", u"loose", true, true},
      {"a text that is no setting file", u"broken.yst", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is saved anew for each case, because an accepted open writes it back and would
    // leave the next case with an already changed file.
    SaveSettings(In(u"loose.yst"), 7);
    const std::u16string file = c.chosen ? In(u"loose.yst") : In(u"broken.yst");
    std::filesystem::last_write_time(root_.Host(file), old);
    ItemSetValue(&inst_, Item::dmCopies, 2);
    const std::vector<uint8_t> before = Buffer();
    // A file the load refuses is told of in a box of the load's own.
    const int result = Run(4001, c.typed, IDOK, c.chosen ? std::vector<int>{} : std::vector<int>{IDOK}, c.chosen);
    EXPECT_EQ(result != 0, c.chosen);
    EXPECT_TRUE(BoxIds().empty());
    // The trial load leaves every setting as it was.
    EXPECT_EQ(Buffer(), before);
    // The time must move for an accepted file and stay for a refused one, so a text that is no
    // setting file is not touched.
    EXPECT_EQ(std::filesystem::last_write_time(root_.Host(file)) > old, c.writtenBack);
    if (c.chosen) EXPECT_EQ(std::u16string(state_->lastFilePath), file);
  }
}

TEST_F(FileDialogHookTest, SeveralNamesAreImportedOneByOneEachInsideItsOwnUndoLevel) {
  InstallList("presets_none.ini");
  Install("setfiles/broken.yst", In(u"broken.yst"));
  Write(u"OpenFilePath", kFolder);
  SaveSettings(In(u"a.yst"), 7, kSetFilePreset);
  SaveSettings(In(u"b.yst"), 8, kSetFilePreset);
  struct Case {
    const char* name;
    std::u16string typed;
    bool chosen;
    int loads;  // names tried
  } cases[] = {
      {"two files", u"a b.yst", true, 2},
      {"the second one no setting file", u"a broken", false, 2},
      {"the first one no setting file", u"broken a", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetValue(&inst_, Item::dmCopies, 2);
    const std::vector<uint8_t> before = Buffer();
    events_.clear();
    const int result = Run(4001, c.typed, IDOK, c.chosen ? std::vector<int>{} : std::vector<int>{IDOK}, c.chosen);
    EXPECT_EQ(result != 0, c.chosen);
    // The files hold 7 and 8 copies and the settings 2, so an unchanged buffer shows that each
    // name's level was restored.
    EXPECT_EQ(Buffer(), before);
    // The dialog's own level, then one push and its restoring pop per name
    // tried, before the dialog's level ends.
    std::vector<uint32_t> undo;
    for (uint32_t e : events_) {
      if (e == kUcfEventPushUndo || e == kUcfEventPopUndo) undo.push_back(e);
    }
    // Two accepted names give push, push, pop, push, pop, since a kept level ends without a pop
    // event. With "a broken" one more pop follows for the cancelled dialog, which makes six
    // events.
    std::vector<uint32_t> expected = {kUcfEventPushUndo};
    for (int i = 0; i < c.loads; ++i) {
      expected.push_back(kUcfEventPushUndo);
      expected.push_back(kUcfEventPopUndo);
    }
    if (!c.chosen) expected.push_back(kUcfEventPopUndo);
    std::string seen;
    for (uint32_t e : events_) seen += " " + std::to_string(e);
    for (const HostMessageBoxRecord& box : HostMessageBoxJournal()) seen += " [" + HostToUtf8(box.text) + "]";
    EXPECT_EQ(undo, expected) << seen;
    // The folder of the names stays the remembered one.
    WCHAR folder[MAX_PATH] = {};
    IniReadString(section_.c_str(), u"OpenFilePath", u"", folder, MAX_PATH, Ini().c_str());
    EXPECT_EQ(std::u16string(folder), kFolder);
  }
}

}  // namespace

namespace {

TEST_F(FileDialogHookTest, AnImportMayFillTheListToSixteenPresetsButNoFurther) {
  InstallList("presets_fourteen.ini");
  Write(u"OpenFilePath", kFolder);
  SaveSettings(In(u"a.yst"), 7, kSetFilePreset);
  SaveSettings(In(u"b.yst"), 8, kSetFilePreset);
  struct Case {
    const char* name;
    std::u16string typed;
    std::vector<int> answers;
    bool chosen;
  } cases[] = {
      {"fourteen and two", u"a b", {}, true},
      {"fourteen and three", u"a b a", {IDOK}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(4001, c.typed, IDOK, c.answers, c.chosen) != 0, c.chosen);
    EXPECT_EQ(Boxes(10049), c.chosen ? 0 : 1);
  }
}

}  // namespace

namespace {

// A Save also writes a settings package into the shared folder; a package
// that cannot be written leaves no folder behind, and the setting file is
// saved either way.
TEST_F(FileDialogHookTest, ASaveKeepsItsPackageOnlyWhenThePackageCouldBeWritten) {
  WCHAR shared[MAX_PATH] = {};
  ASSERT_GT(PathGetSharedRoot(&inst_, shared, MAX_PATH), 0);
  const std::filesystem::path packages = root_.Host(std::u16string(shared) + u"\\zelt");
  auto folders = [&] {
    int n = 0;
    std::error_code ec;
    // The error code keeps a missing packages folder from throwing; the loop then sees no entries
    // and the count is 0.
    for (const auto& entry : std::filesystem::directory_iterator(packages, ec)) n += entry.is_directory() ? 1 : 0;
    return n;
  };
  Write(u"SaveFilePath", kFolder);
  // The ten custom paper sizes a package carries, as an installed printer
  // has them in its settings INI.
  for (int slot = 0; slot < 10; ++slot) {
    WCHAR name[64] = {};
    ListFormatFreeSizeSection(name, 64, slot, &inst_);
    ASSERT_EQ(IniWriteString(name, u"Width", u"2100", Ini().c_str()), 1);
  }
  struct Case {
    const char* name;
    const char16_t* preset;  // the one listed preset file, or none
    int foldersAdded;
  } cases[] = {
      {"nothing listed", nullptr, 1},
      {"a listed preset the package cannot take", u"C:\\zeltsets\\notes.txt", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(u"Count", c.preset != nullptr ? u"1" : u"0");
    if (c.preset != nullptr) Write(u"PresetList0", c.preset);
    // Package folders are named by the second and the file's name.
    const std::u16string name = c.preset != nullptr ? u"listed" : u"plain";
    // Only the difference is checked, so folders left by the case before do not matter.
    const int before = folders();
    // The save has to succeed in both cases, since its result comes from the setting file and not
    // from the package.
    EXPECT_NE(Run(4002, name, kFileActionSave, {}, true), 0);
    EXPECT_TRUE(Exists(In(name + u".yst")));
    EXPECT_EQ(folders() - before, c.foldersAdded);
  }
}

}  // namespace

namespace {

// The nested sheets are made without Apply, with Help and, on Windows 6 and
// later, without the caption's context-help button.
TEST_F(DialogLauncherTest, NestedSheetsHaveHelpButNoApplyNowAndNoContextHelp) {
  // The context-help button is left out only from Windows 6 on, so the last expectation below
  // makes sense only when the host reports such a system.
  ASSERT_EQ(EnvIsNt6OrLater(), 1);
  struct Case {
    const char* name;
    uint32_t mode;
    uint16_t id;
  } const cases[] = {
      {"preset editor", kDlgOpenPresetSheet, 4004},
      {"user quality", 0, 1021},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostUiScriptReset();
    // Each flag starts with the opposite of what is expected, so the test fails if the check
    // inside the sheet is not run.
    bool apply = true, help = false, contextHelp = true;
    HostUiScriptSet({HostUiStep::Check([&] {
                       HWND frame = GetActiveWindow();
                       apply = GetDlgItem(frame, IDD_PROPSHEET_APPLYNOW) != nullptr;
                       help = GetDlgItem(frame, IDHELP) != nullptr;
                       contextHelp = (GetWindowLongPtrW(frame, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0;
                     }),
                     HostUiStep::Click(IDCANCEL)});
    DlgOpen(&inst_, c.mode, c.id, nullptr);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    EXPECT_FALSE(apply);
    EXPECT_TRUE(help);
    EXPECT_FALSE(contextHelp);
  }
}

}  // namespace
