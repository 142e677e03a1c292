// The dialog launcher driven as a user drives it: sub-dialogs closed with
// OK or Cancel, undo levels deeper than the instance's copies, the nested
// user-quality sheet, and the file dialogs' Save, the several-name open and
// the spool folder.
#include <gtest/gtest.h>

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
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/engine_fixture_test.h"
#include "ui/engine/file_dialogs.h"

namespace {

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

void Pump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class DialogLauncherTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    for (uint8_t*& copy : state_->undo) copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
    HostUiScriptReset();
    gEvents = &events_;
    gChanged = 0;
    row_.EventHandler = RecordEvent;
    table_ = UcfModuleTable{&row_, 1};
    savedModules_ = state_->modules;
    state_->modules = &table_;
  }
  void TearDown() override {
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
    RegisterClassExW(&wc);
    HWND sheet = CreateWindowExW(0, u"LauncherTestSheet", u"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    windows_.push_back(sheet);
    HWND page = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 300, 200, sheet, nullptr, nullptr, nullptr);
    inst_.currentDialogId = pageId;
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
      for (const char16_t* module : {u"ZELTRSUS.DLL", u"ZELTRSGM.DLL", u"ZELTRSJP.DLL"}) {
        DeleteFileW((HostDriverFolder() + module).c_str());
      }
    }
    ItemSetValue(&inst_, Item::dmCopies, 3);
    inst_.currentDialogId = 1002;
    const std::vector<uint8_t> before = Buffer();
    uint8_t* copies[kInstUndoCopies];
    std::memcpy(copies, state_->undo, sizeof copies);
    const std::vector<uint8_t> newest(state_->undo[0], state_->undo[0] + kSettingsBufferSize);
    events_.clear();
    EXPECT_EQ(DlgOpen(&inst_, kDlgOpenModal, c.id, nullptr), c.result);
    EXPECT_EQ(Buffer(), before);
    EXPECT_EQ(std::memcmp(copies, state_->undo, sizeof copies), 0);
    EXPECT_EQ(inst_.currentDialogId, 1002);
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
    HostUiScriptSet({HostUiStep::Check([&] {
                       EXPECT_EQ(inst_.currentDialogId, c.id);
                       ItemSetValue(&inst_, Item::dmCopies, 9);
                     }),
                     HostUiStep::Click(c.button)});
    DlgOpen(&inst_, kDlgOpenModal, c.id, page);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::dmCopies), c.copiesAfter);
    EXPECT_EQ(Count(c.event), 1);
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
  UiUndoLevel levels[4];
  for (int i = 0; i < 4; ++i) {
    UiPushUndo(&inst_, &levels[i]);
    ItemSetValue(&inst_, Item::dmCopies, static_cast<uint64_t>(i + 1));
  }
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
    Write(u"SaveFilePath", u"C:\\sets");
    std::vector<HostUiStep> steps = {SetName(c.typed), HostUiStep::Click(kFileActionSave)};
    if (c.box != 0) {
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
  Write(u"Count", u"14");
  ItemSetValue(&inst_, Item::dmCopies, 4);
  const std::vector<uint8_t> before = Buffer();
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
    SetData(kSpoolDirectoryValue, Text(c.start), REG_SZ);
    HostUiScriptSet(c.steps);
    EXPECT_EQ(DlgOpen(&inst_, 0, 4015, nullptr), 0);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    EXPECT_EQ(std::u16string(DataText(kSpoolDirectoryValue).c_str()), c.stored);
  }
}

TEST_F(DialogLauncherTest, OneFolderForAllPrintersNeedsAnAdministrator) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\spool", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  SetData(kSpoolDirectoryValue, Text(u"C:\\spool"), REG_SZ);
  state_->adminTest = 1;
  HANDLE user = HostMakeUserToken(u"plainuser", false);
  ASSERT_NE(user, nullptr);
  HostUiScriptSet({HostUiStep::Click(2897), SetName(u""),
                   HostUiStep::Check([&] { ASSERT_TRUE(HostImpersonate(user)); }), HostUiStep::Click(IDOK),
                   HostUiStep::Answer(IDOK)});
  EXPECT_EQ(DlgOpen(&inst_, 0, 4015, nullptr), 0);
  HostImpersonate(nullptr);
  CloseHandle(user);
  EXPECT_TRUE(HostUiScriptErrors().empty());
  EXPECT_EQ(Boxes(10043), 1);
  HKEY key = nullptr;
  WCHAR value[MAX_PATH] = {};
  DWORD bytes = sizeof value - 2;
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
  DlgOpen(&inst_, 0, 1021, nullptr);
  EXPECT_TRUE(HostUiScriptErrors().empty());
  EXPECT_NE(caption.find(String(5001)), std::u16string::npos) << std::string(caption.begin(), caption.end());
  EXPECT_EQ(Count(kUcfEventSubDialogCancelled), 1);
}

}  // namespace

namespace {

TEST_F(DialogLauncherTest, NestedSheetsHoldThePagesOfTheirMaskAndStartOnTheDialogOrTheFirstPage) {
  auto rows = [&](uint16_t mask) {
    int n = 0;
    for (uint32_t i = 0; i < inst_.dialogCount; ++i) n += (inst_.dialogs[i].kindFlags & mask) != 0 ? 1 : 0;
    return n;
  };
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
