// The file-dialog kinds, the remembered folders, the preparation of the
// dialogs by kind, the preset-file question and the spool folder's set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "ui/engine/engine_fixture_test.h"
#include "ui/engine/file_dialogs.h"

namespace {

// Reads in binary mode, so line endings count in a before-and-after comparison. A file that cannot
// be opened gives an empty string.
std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a loaded model, so that Dialog() can find the rows by id. Write() and Read()
// both work in the printer's section of the settings INI, and MakeFile() and root_.Host() turn a
// Windows path into the one std::filesystem uses.
class FileDialogsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fatal failure here keeps the test body from running, so no test meets an instance without
    // its model.
    ASSERT_TRUE(LoadModel("sample.zmd"));
  }
  std::u16string Ini() { return PathGetSettingsIni(&inst_); }
  std::u16string Section() { return IniGetPrinterSection(&inst_); }
  void Write(const char16_t* key, const std::u16string& value) {
    const std::u16string ini = Ini(), section = Section();
    // ASSERT leaves only this helper: the test is marked as failed but goes on after the call.
    ASSERT_EQ(IniWriteString(section.c_str(), key, value.c_str(), ini.c_str()), 1);
  }
  std::u16string Read(const char16_t* key) {
    const std::u16string ini = Ini(), section = Section();
    WCHAR value[MAX_PATH] = {};
    // The fallback text lets an expectation tell a key that is absent from one stored with an
    // empty value.
    IniReadString(section.c_str(), key, u"<none>", value, MAX_PATH, ini.c_str());
    return value;
  }
  // Creates the parent folders first, because an ofstream does not. The stream is a temporary, so
  // the bytes are written and the file closed when the statement ends.
  void MakeFile(const std::u16string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(root_.Host(path)).parent_path());
    std::ofstream(root_.Host(path), std::ios::binary) << bytes;
  }
  DialogDescriptor* Dialog(uint16_t id) { return DialogFindById(&inst_, id); }
};

TEST_F(FileDialogsTest, KindsGiveTheirFiltersAndRememberedFolderKeys) {
  // 4003 stands here twice: plain it is the bitmap, and with 0x4000 added the profile kind must
  // win. 1037 has a pattern and yet is no file dialog, while 4015 is one with neither pattern nor
  // key, so the pattern cannot decide isFile.
  struct Case {
    uint16_t id;
    uint16_t addFlags;  // the colour matching's mark on 4003
    int isFile;
    const char16_t* filter;
    const char16_t* key;  // null: none
  } cases[] = {
      {4001, 0, 1, u"*.yst", u"OpenFilePath"},   {4002, 0, 1, u"*.yst", u"SaveFilePath"},
      {4003, 0, 1, u"*.bmp", u"RefFilePath"},    {4003, 0x4000, 1, u"*.ycm", u"RefFile2Path"},
      {4007, 0, 1, u"*.ypo", nullptr},           {4008, 0, 1, u"*.ypo", u"YporefPath"},
      {4009, 0, 1, u"*.yst", u"YstSavePath"},    {4015, 0, 1, u"", nullptr},
      {1037, 0, 0, u"*.ypo", nullptr},           {1020, 0, 0, u"", nullptr},
  };
  for (const Case& c : cases) {
    // The sum keeps the two 4003 cases apart in a failure message: 4003 and 4003 + 16384 = 20387.
    SCOPED_TRACE(c.id + c.addFlags);
    DialogDescriptor* dialog = Dialog(c.id);
    ASSERT_NE(dialog, nullptr);
    // The row belongs to the loaded model, so a mark left on it would reach later lookups of the
    // same id. The flags are put back at the end of the round.
    const uint16_t kept = dialog->kindFlags;
    dialog->kindFlags |= c.addFlags;
    EXPECT_EQ(DlgIsFileDialog(dialog), c.isFile);
    EXPECT_EQ(DlgIsNotFileDialog(dialog), 1 - c.isFile);
    // Wrapped in a string to compare the characters; two bare pointers would be compared by
    // address.
    EXPECT_EQ(std::u16string(DlgFileFilter(dialog)), c.filter);
    const WCHAR* key = FileDialogPathKey(dialog);
    if (c.key == nullptr) {
      EXPECT_EQ(key, nullptr);
    } else {
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(std::u16string(key), c.key);
    }
    dialog->kindFlags = kept;
  }
}

TEST_F(FileDialogsTest, ExtensionMatchesThePatternInItsCaseOrUpperCase) {
  // The mixed forms .Yst and .ysT show that each letter is matched by itself, not the extension as
  // a whole. "ayst" has the right letters but fails for want of the dot.
  struct Case {
    uint16_t id;
    const char16_t* lastFour;
    int matches;
  } cases[] = {
      {4002, u".yst", 1}, {4002, u".YST", 1}, {4002, u".Yst", 1}, {4002, u".ysT", 1},
      {4002, u".ysx", 0}, {4002, u"ayst", 0}, {4003, u".bmp", 1}, {4003, u".yst", 0},
      {4007, u".YPO", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lastFour, c.lastFour + 4));
    EXPECT_EQ(FileNameHasFilterExtension(Dialog(c.id), c.lastFour), c.matches);
  }
}

TEST_F(FileDialogsTest, TheChosenFilesFolderIsRememberedPerKindADriveRootKeepingItsBackslash) {
  // Both 4001 cases write the same key, so the second also shows that a new folder replaces the
  // old one. For C:\a.yst a plain cut would leave "C:", which Windows takes as the drive's current
  // folder, not its root.
  struct Case {
    uint16_t id;
    const char16_t* chosen;
    const char16_t* key;
    const char16_t* stored;
  } cases[] = {
      {4001, u"C:\\sets\\a.yst", u"OpenFilePath", u"C:\\sets"},
      {4001, u"C:\\a.yst", u"OpenFilePath", u"C:\\"},
      {4009, u"D:\\deep\\er\\b.yst", u"YstSavePath", u"D:\\deep\\er"},
      {4008, u"C:\\ovl\\x.ypo", u"YporefPath", u"C:\\ovl"},
  };
  for (const Case& c : cases) {
    // The path lengths 13, 8, 16 and 12 differ, so the traced number names the case.
    SCOPED_TRACE(std::u16string(c.chosen).size());
    FileDialogSaveFolder(&inst_, Dialog(c.id), c.chosen);
    EXPECT_EQ(Read(c.key), c.stored);
    WCHAR back[MAX_PATH] = {};
    // The length excludes the ending zero: 7 for C:\sets, 3 for C:\.
    EXPECT_EQ(FileDialogLoadFolder(&inst_, Dialog(c.id), back), static_cast<int>(std::u16string(c.stored).size()));
    EXPECT_EQ(std::u16string(back), c.stored);
  }
  // The overlay to create remembers nothing: the INI is not touched.
  const std::string before = Bytes(root_.Host(Ini()));
  FileDialogSaveFolder(&inst_, Dialog(4007), u"C:\\ovl\\new.ypo");
  EXPECT_EQ(Bytes(root_.Host(Ini())), before);
  // Starts with a character in it, so the check below proves that loading empties the buffer and
  // does not merely leave it alone.
  WCHAR none[MAX_PATH] = {u'x'};
  EXPECT_EQ(FileDialogLoadFolder(&inst_, Dialog(4007), none), 0);
  EXPECT_EQ(none[0], 0);
}

TEST_F(FileDialogsTest, PreparationSetsFlagsTitleFilterAndTheInitialFolderByKind) {
  WCHAR documents[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents), S_OK);
  // Only the 4002 kind gets a remembered folder; 4001 and 4009 have none and must fall back to the
  // documents folder.
  Write(u"SaveFilePath", u"C:\\sets");
  // The filter strings need their explicit length, since a plain literal would end at the first
  // zero: 13 characters, a zero, 5 characters and a zero make 20. The 4001 flags exceed the others
  // by 0x40200, which includes OFN_ALLOWMULTISELECT (0x200).
  struct Case {
    uint16_t id;
    DWORD flags;
    const char16_t* title;
    std::u16string filter;  // with its zeros
    const char16_t* file;
    std::u16string folder;
  } cases[] = {
      {4001, 0x40264, u"Open setting files", std::u16string(u"Setting files\0*.yst\0", 20), u"*.yst", documents},
      {4002, 0x64, u"Setting files", std::u16string(u"Setting files\0*.yst\0", 20), u"*.yst", u"C:\\sets"},
      {4009, 0x64, u"Save the settings", std::u16string(u"Setting files\0*.yst\0", 20), u"*.yst", documents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    FileDialogBlock block{};
    PrepareFileDialog(&inst_, Dialog(c.id), &block);
    EXPECT_EQ(block.ofn.Flags, c.flags);
    EXPECT_EQ(std::u16string(block.title), c.title);
    // One character more than the expected text is read, 21 in all, to include the second zero
    // that ends the list.
    EXPECT_EQ(std::u16string(block.filter, c.filter.size() + 1), c.filter + u'\0');
    EXPECT_EQ(std::u16string(block.file), c.file);
    EXPECT_EQ(std::u16string(block.initialDir), c.folder);
    // The record must point at the block's own text, so the block has to outlive the dialog's run.
    EXPECT_EQ(block.ofn.lpstrInitialDir, block.initialDir);
  }
}

TEST_F(FileDialogsTest, APresetFileIsInUseByItsFullPathInAnyCaseAndNoListedFileChanges) {
  const std::u16string ini = Ini(), section = Section();
  const char16_t* listed[] = {u"C:\\presets\\one.yst", u"C:\\presets\\two.yst", u"C:\\presets\\locked.yst"};
  // The keys are numbered from 0, PresetList0 to PresetList2, with Count holding 3.
  for (int i = 0; i < 3; ++i) {
    MakeFile(listed[i], "[ZELT]\r\nUSED=0\r\n");
    WCHAR key[32] = {};
    StrFormatW(key, 32, u"PresetList%d", i);
    Write(key, listed[i]);
  }
  Write(u"Count", u"3");
  MakeFile(u"C:\\quality\\q.yst", "[ZELT]\r\n");
  Write(u"QualityList0", u"C:\\quality\\q.yst");
  Write(u"QualityCount", u"1");
  // Without write permission this file shows that the question is answered for a read-only preset
  // too.
  std::filesystem::permissions(root_.Host(listed[2]), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  std::string before[3];
  for (int i = 0; i < 3; ++i) before[i] = Bytes(root_.Host(listed[i]));
  const std::string qualityBefore = Bytes(root_.Host(u"C:\\quality\\q.yst"));
  // Case may differ in the folder as well as in the name. A listed file's folder alone is no
  // match, nor is an empty path.
  struct Case {
    const char16_t* file;
    int inUse;
  } cases[] = {
      {u"C:\\presets\\one.yst", 1},   {u"c:\\PRESETS\\Two.YST", 1}, {u"C:\\presets\\locked.yst", 1},
      {u"C:\\quality\\Q.yst", 1},     {u"C:\\presets\\three.yst", 0}, {u"C:\\presets", 0},
      {u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::u16string(c.file).size());
    EXPECT_EQ(ListIsFileInUse(&inst_, c.file), c.inUse);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Bytes(root_.Host(listed[i])), before[i]);
  EXPECT_EQ(Bytes(root_.Host(u"C:\\quality\\q.yst")), qualityBefore);
  // Gives the file back the permission taken above, so the test does not leave it read-only.
  std::filesystem::permissions(root_.Host(listed[2]), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

TEST_F(FileDialogsTest, TheSpoolFolderStartsWhereItIsStoredForAllPrintersOrThisOne) {
  WCHAR windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::u16string temp = std::u16string(windows) + u"\\temp";
  // The default folder has to exist for the cases that expect it; C:\gone is deliberately never
  // created, and that case ends in the Windows folder instead.
  CreateDirectoryW(temp.c_str(), nullptr);
  CreateDirectoryW(u"C:\\spool", nullptr);
  // 300 characters exceed MAX_PATH (260).
  const std::u16string tooLong(300, u'a');
  // A usable machine value sets the all-printers item to 1. An empty or overlong one counts as
  // none: the item becomes 0 and the folder is the default.
  struct Case {
    const char* name;
    const char16_t* machine;  // null: no value
    const char16_t* printer;
    uint64_t all;
    std::u16string folder;
  } cases[] = {
      {"for all printers", u"C:\\spool", nullptr, 1, u"C:\\spool"},
      {"for this printer", nullptr, u"C:\\spool", 0, u"C:\\spool"},
      {"empty: the default", u"", u"", 0, temp},
      {"missing folder", nullptr, u"C:\\gone", 0, windows},
      {"value too long", tooLong.c_str(), nullptr, 0, temp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSpoolMachineKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // Removes what the previous case stored, so a null machine entry really means no value.
    RegDeleteValueW(key, kSpoolDirectoryValue);
    if (c.machine != nullptr) {
      const std::u16string v = c.machine;
      // The size is in bytes and includes the ending zero: C:\spool has 8 characters, so (8 + 1) *
      // 2 = 18.
      RegSetValueExW(key, kSpoolDirectoryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                     static_cast<DWORD>((v.size() + 1) * 2));
    }
    RegCloseKey(key);
    SetData(kSpoolDirectoryValue, Text(c.printer != nullptr ? c.printer : u""), REG_SZ);
    std::vector<BYTE> dataBefore;
    Data(kSpoolDirectoryValue, dataBefore);
    // 7 is neither expected result, so a preparation that left the item alone would fail in every
    // case.
    ItemSetCodeById(&inst_, Item::wdmSpoolDirectoryAll, 7);
    FileDialogBlock block{};
    PrepareFileDialog(&inst_, Dialog(4015), &block);
    EXPECT_EQ(ItemGetCodeById(&inst_, Item::wdmSpoolDirectoryAll), c.all);
    EXPECT_EQ(std::u16string(block.initialDir), c.folder);
    EXPECT_EQ(block.file[0], 0);
    EXPECT_EQ(block.ofn.lpstrFilter, nullptr);
    EXPECT_EQ(block.ofn.nFilterIndex, 0u);
    EXPECT_EQ(block.ofn.Flags, 0x64u);
    std::vector<BYTE> dataAfter;
    Data(kSpoolDirectoryValue, dataAfter);
    EXPECT_EQ(dataAfter, dataBefore);  // preparing writes nothing
  }
}

}  // namespace

namespace {

TEST_F(FileDialogsTest, TheColourProfileDialogListsAllFilesForItsSecondType) {
  DialogDescriptor* dialog = Dialog(4003);
  const uint16_t kept = dialog->kindFlags;
  dialog->kindFlags = static_cast<uint16_t>(kept | kFileKindProfile);
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu argument carries the control id; 1136 is cmb1, the type list of
  // the common file dialogs.
  HWND types = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 60, window,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(1136)), nullptr, nullptr);
  SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Colour profiles"));
  SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"All files"));
  // The pattern now depends on the list in this window, so the row needs the handle before
  // DlgFileFilter() is asked.
  dialog->hwnd = window;
  struct Case {
    int selected;
    const char16_t* filter;
  } cases[] = {{0, u"*.ycm"}, {1, u"*.*"}};
  // The round with the second entry comes last, because the extension check after the loop needs
  // "*.*" still in force.
  for (const Case& c : cases) {
    SendMessageW(types, CB_SETCURSEL, c.selected, 0);
    EXPECT_EQ(std::u16string(DlgFileFilter(dialog)), c.filter);
  }
  // Any name has the extension of "*.*".
  EXPECT_EQ(FileNameHasFilterExtension(dialog, u".abc"), 1);
  // Cleared before the window goes, so the model's row keeps no handle to a destroyed window.
  // Destroying the parent takes the list with it.
  dialog->hwnd = nullptr;
  dialog->kindFlags = kept;
  DestroyWindow(window);
}

}  // namespace
