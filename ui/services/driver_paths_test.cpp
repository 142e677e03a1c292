/*
 * Checks the path, section-name and language-code functions against a simulated host, using the
 * sample printer, instance and model record of the shared fixture. Expected paths are put together
 * from the host's driver folder, so they do not depend on where it lies. Host facts, printer data
 * and fields of the model record are changed before a call to steer it into another branch.
 * Answers about the system are kept for the process, so a changed host fact may need
 * EnvResetProcessAnswersForTest before it is seen, and the teardown drops them for the next test.
 */
#include "ui/services/driver_paths.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/spooler.h"
#include "settings/model/model_image.h"
#include "settings/storage/env.h"
#include "ui/services/services_fixture_test.h"

namespace {

class DriverPathsTest : public ServicesTest {
 protected:
  void TearDown() override {
    EnvResetProcessAnswersForTest();
    ServicesTest::TearDown();
  }
  std::u16string DriverDir() { return HostDriverFolder(); }
  // The sample model with another user-interface resource DLL name.
  bool LoadModelWithResourceDll(const std::string& name) {
    // The model file is treated as text: the quoted name is swapped and the result replaces the
    // data file in the driver folder, from which the model is loaded again.
    std::ifstream in(ModelsDirectory() / "sample.zmd", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = "\"ZELTRSEN.DLL\"";
    const size_t at = text.find(from);
    // A sample without the expected name fails here, so a test cannot pass on the unchanged model.
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), "\"" + name + "\"");
    const std::filesystem::path data = root_.Host(HostDriverFolder() + u"ZELTC770.ZDF");
    {
      // The inner block closes the stream before the file time is set; a later close could flush
      // and stamp the file anew.
      std::ofstream out(data, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out) return false;
    }
    // A time well past the earlier copy's lets a comparison of file times see the change, even
    // when rewrites follow each other quickly.
    std::filesystem::last_write_time(data, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(100));
    // The cached images go first so that the load reads the new file. Until the next line,
    // inst_.image still holds the former pointer and must not be used.
    ModelCacheFreeAll();
    inst_.image = ModelLoadImage(&inst_);
    return inst_.image != nullptr;
  }
  void SetHelpFileName(const std::u16string& name) { SetData(u"HelpFileName", Text(name), REG_SZ); }
};

TEST_F(DriverPathsTest, DriverFilesAreMadeAbsoluteInTheDriverDirectory) {
  const std::u16string dir = DriverDir();
  // The expected values append file names directly, which needs the trailing backslash.
  ASSERT_EQ(dir.back(), u'\\');
  DRIVER_INFO_3W other{};
  std::u16string otherPath = u"E:\\drivers\\ZELTGR.DLL";
  other.pDriverPath = otherPath.data();
  // The given driver's folder wins over the printer's: "a.ysd" with the driver on E: gives
  // "E:\drivers\a.ysd". Absolute names and the empty text stay as they are.
  struct Case {
    const char16_t* in;
    const DRIVER_INFO_3W* driver;
    std::u16string out;
  } cases[] = {
      {u"C:\\x\\a.ysd", nullptr, u"C:\\x\\a.ysd"},
      {u"a.ysd", nullptr, dir + u"a.ysd"},
      {u"a.ysd", &other, u"E:\\drivers\\a.ysd"},
      {u"C:\\x\\a.ysd", &other, u"C:\\x\\a.ysd"},
      {u"", nullptr, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HostToUtf8(c.in));
    WCHAR path[MAX_PATH];
    StrCopyW(path, MAX_PATH, c.in);
    // The path is edited in place, so the returned pointer is the buffer itself.
    EXPECT_EQ(PathMakeDriverFileAbsoluteWithInfo(path, MAX_PATH, &inst_, c.driver), path);
    EXPECT_EQ(std::u16string(path), c.out);
    // The variant without a driver record can only match the rows that give none. The buffer is
    // filled again because the first call has changed it.
    if (c.driver == nullptr) {
      StrCopyW(path, MAX_PATH, c.in);
      PathMakeDriverFileAbsolute(path, MAX_PATH, &inst_);
      EXPECT_EQ(std::u16string(path), c.out);
    }
  }
  // A name that would not fit in the driver directory stays as it was.
  std::u16string longName(MAX_PATH - dir.size(), u'n');
  // The folder and this name make exactly MAX_PATH characters together, which leaves no room for
  // the terminator.
  WCHAR path[MAX_PATH];
  StrCopyW(path, MAX_PATH, longName.c_str());
  PathMakeDriverFileAbsolute(path, MAX_PATH, &inst_);
  EXPECT_EQ(std::u16string(path), longName);
}

TEST_F(DriverPathsTest, DriverDirectoryModelInfoAndInstallerIni) {
  const std::u16string dir = DriverDir();
  EXPECT_EQ(std::u16string(PathGetDriverDirWithInfo(&inst_, nullptr)), dir);
  EXPECT_EQ(std::u16string(PathGetModelInfoIniWithInfo(&inst_, nullptr)), dir + u"ZELTINFO.ini");
  WCHAR buffer[MAX_PATH] = {};
  EXPECT_EQ(std::u16string(PathGetModelInfoIniForPrinter(printer_, buffer, MAX_PATH)), dir + u"ZELTINFO.ini");
  EXPECT_EQ(std::u16string(PathGetInstallerIni(&inst_)), dir + u"ZELTINST.INI");
  EXPECT_EQ(std::u16string(PathBuildDriverFileForPrinter(printer_, buffer, u"ZELTTS.DLL")), dir + u"ZELTTS.DLL");
  DRIVER_INFO_3W other{};
  std::u16string otherPath = u"E:\\drivers\\ZELTGR.DLL";
  other.pDriverPath = otherPath.data();
  EXPECT_EQ(std::u16string(PathGetModelInfoIniWithInfo(&inst_, &other)), u"E:\\drivers\\ZELTINFO.ini");
  // An absolute model-info name is the file itself.
  model_.modelInfoIniName = u"F:\\info\\M.ini";
  EXPECT_EQ(std::u16string(PathGetModelInfoIniWithInfo(&inst_, &other)), u"F:\\info\\M.ini");
}

TEST_F(DriverPathsTest, APrinterWithoutDriverFallsBackToTheSixtyFourBitFolder) {
  // A system directory off drive C: shows that the fallback is built from the host's answer.
  HostSetFact("dir.system", "D:\\WINNT\\system32");
  HostPrinterSpec spec;
  spec.name = u"No Driver";
  ASSERT_TRUE(HostAddPrinter(spec));
  HANDLE printer = nullptr;
  std::u16string name = spec.name;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  // The instance only borrows this handle; its own is put back before the handle is closed.
  inst_.printer = printer;
  EXPECT_EQ(std::u16string(PathGetDriverDirWithInfo(&inst_, nullptr)), u"D:\\WINNT\\system32\\spool\\drivers\\x64\\3\\");
  WCHAR section[MAX_PATH] = u"old";
  // With no driver name to read, the section comes from the model record, and "old" is
  // overwritten.
  EXPECT_EQ(std::u16string(IniGetDriverSectionForPrinter(printer, section, MAX_PATH)), u"US");
  EXPECT_EQ(std::u16string(IniGetDriverSectionForPrinter(printer_, section, MAX_PATH)), kHostSampleDriverName);
  inst_.printer = printer_;
  ClosePrinter(printer);
}

TEST_F(DriverPathsTest, HelpFileFromPrinterDataOrTheResourceLibrary) {
  ASSERT_TRUE(LoadModelWithResourceDll("ABC1EN.DLL"));
  const std::u16string dir = DriverDir();
  // The resource library is ABC1us.DLL (the language code as the library
  // writes it; names match without regard to case).
  EXPECT_EQ(std::u16string(ResGetLibraryPath(&inst_)), dir + u"ABC1us.DLL");
  EXPECT_EQ(std::u16string(PathGetHelpFile(&inst_)), dir + u"ABC1us.hlp");
  // Once the printer data names a help file, the name derived from the resource library is no
  // longer used.
  SetHelpFileName(u"ZELTHPGM.CHM");
  EXPECT_EQ(std::u16string(PathGetHelpFile(&inst_)), dir + u"ZELTHPGM.CHM");
}

TEST_F(DriverPathsTest, BitmapLibraryPatchesTheResourceName) {
  const std::u16string dir = DriverDir();
  // Positions count from the end of the whole path. For "\3\R.DLL" the eighth character from the
  // end is the backslash before the 3, which becomes 'C'; the sixth and fifth are the next
  // backslash and the 'R', which become "XX". The result is "C3XX.DLL".
  struct Case {
    const char* resourceDll;
    std::u16string bitmaps;
  } cases[] = {
      {"ZELTRSEN.DLL", dir + u"ZELTCSXX.DLL"},
      {"ABCDEFGH.DLL", dir + u"ABCDCFXX.DLL"},
      // Counted over the whole path: a short name patches the folder.
      {"R.DLL", dir.substr(0, dir.size() - 3) + u"C3XX.DLL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resourceDll);
    ASSERT_TRUE(LoadModelWithResourceDll(c.resourceDll));
    EXPECT_EQ(std::u16string(ResGetBitmapLibraryPath(&inst_)), c.bitmaps);
  }
}

TEST_F(DriverPathsTest, LanguageCodeOfTheInterface) {
  // The order of the rows matters: help file data stays set from row to row, so the row without
  // any must come first. The last row keeps a German name in the printer data and still expects
  // "us", which shows that mode 1 does not read it.
  struct Case {
    uint16_t mode;
    const char16_t* helpFileName;  // printer data; null: none
    const char16_t* code;
  } cases[] = {
      {0, nullptr, u"us"},
      {0, u"ZELTHPGM.CHM", u"gm"},
      {0, u"ZELTHPQQ.CHM", u"us"},  // no such language
      {1, u"ZELTHPGM.CHM", u"us"},  // set-up reads the driver's own help file, ZELTHPEN.CHM
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + (c.helpFileName ? HostToUtf8(c.helpFileName) : "none"));
    state_->mode = c.mode;
    if (c.helpFileName != nullptr) SetHelpFileName(c.helpFileName);
    const WCHAR* code = ResGetLanguageCode(&inst_);
    // The code is returned in the instance state's own buffer, so a later call may overwrite it.
    EXPECT_EQ(code, state_->languageCode);
    EXPECT_EQ(std::u16string(code), c.code);
  }
  Language(kGerman);
  EXPECT_EQ(std::u16string(InstGetLanguageCodeUi(&inst_)), u"gm");
}

TEST_F(DriverPathsTest, SettingsFolderIniAndUserFiles) {
  HostSetFact("dir.system", "D:\\WINNT\\system32");
  WCHAR folder[MAX_PATH] = {};
  EXPECT_EQ(PathGetSettingsFolderForPrinterWithInfo(folder, MAX_PATH, printer_, nullptr), 8);
  EXPECT_EQ(std::u16string(folder), u"D:\\_zelt");
  WCHAR ini[MAX_PATH] = {};
  // The capacity of 0 shows that this argument is not used; the buffer must have MAX_PATH
  // characters.
  EXPECT_EQ(PathGetSettingsIniForPrinterWithInfo(ini, 0, 0, printer_, nullptr), 1);
  EXPECT_EQ(std::u16string(ini), u"D:\\_zelt\\ZELTSETS.ini");
  WCHAR user[MAX_PATH] = {};
  ASSERT_GT(PathGetUserFolderForPrinter(printer_, user, MAX_PATH), 0);
  EXPECT_EQ(PathGetSettingsIniForPrinterWithInfo(ini, 0, 1, printer_, nullptr), 1);
  EXPECT_EQ(std::u16string(ini), std::u16string(user) + u"\\ZELTSETS.ini");

  WCHAR file[MAX_PATH] = u"keep";
  EXPECT_EQ(std::u16string(PathBuildUserFileForPrinter(file, MAX_PATH, u"user0001.yst", printer_)),
            std::u16string(user) + u"\\user0001.yst");
  // The folder, a backslash, the four characters of "a.ys" and the terminator. "ab.ys" needs one
  // more and so gives an empty text.
  const size_t fits = std::u16string(user).size() + 1 + 4 + 1;
  StrCopyW(file, MAX_PATH, u"keep");
  EXPECT_EQ(std::u16string(PathBuildUserFileForPrinter(file, static_cast<int>(fits), u"a.ys", printer_)),
            std::u16string(user) + u"\\a.ys");
  StrCopyW(file, MAX_PATH, u"keep");
  EXPECT_EQ(std::u16string(PathBuildUserFileForPrinter(file, static_cast<int>(fits), u"ab.ys", printer_)), u"");
  StrCopyW(file, MAX_PATH, u"keep");
  // A null name or a capacity of 0 returns before the buffer is cleared, so "keep" survives both
  // calls.
  EXPECT_EQ(std::u16string(PathBuildUserFileForPrinter(file, MAX_PATH, nullptr, printer_)), u"keep");
  EXPECT_EQ(std::u16string(PathBuildUserFileForPrinter(file, 0, u"x", printer_)), u"keep");

  // Before NT 5 the settings folder is the system directory.
  HostSetFact("os.major", "4");
  // The system version has been answered already; without the reset the new fact would not be
  // seen.
  EnvResetProcessAnswersForTest();
  EXPECT_EQ(PathGetSettingsFolderForPrinterWithInfo(folder, MAX_PATH, printer_, nullptr), 17);
  EXPECT_EQ(std::u16string(folder), u"D:\\WINNT\\system32");
}

TEST_F(DriverPathsTest, SectionNamesAndSmallAnswers) {
  WCHAR section[MAX_PATH] = u"before";
  EXPECT_EQ(std::u16string(IniGetPrinterSectionByHandle(printer_, section, MAX_PATH)), kHostSamplePrinterName);
  // Seven characters and a terminator cannot hold the sample printer's name, so the old text
  // stays.
  WCHAR shortBuffer[8] = u"before";
  EXPECT_EQ(std::u16string(IniGetPrinterSectionByHandle(printer_, shortBuffer, 8)), u"before");
  StrCopyW(section, MAX_PATH, u"before");
  EXPECT_EQ(std::u16string(IniGetPrinterSectionForPrinter(printer_, section, MAX_PATH, nullptr)), u"before");
  PRINTER_INFO_2W info{};
  std::u16string name = u"Other Printer";
  info.pPrinterName = name.data();
  // The name comes from the record, although the handle belongs to another printer.
  EXPECT_EQ(std::u16string(IniGetPrinterSectionForPrinter(printer_, section, MAX_PATH, &info)), u"Other Printer");
  EXPECT_EQ(std::u16string(InstGetPrinterSectionCached(nullptr, &inst_)), kHostSamplePrinterName);
  EXPECT_EQ(std::u16string(IniKeyBatchInstallDone()), u"BatchInstallDone");
  WCHAR windows[MAX_PATH] = {};
  EXPECT_EQ(EnvGetWindowsDirectory(windows, MAX_PATH), 1);
  EXPECT_EQ(std::u16string(windows), u"C:\\Windows");
}

TEST_F(DriverPathsTest, TheProfileDirectoryWithoutItsFallBack) {
  WCHAR with[MAX_PATH] = {}, without[MAX_PATH] = {};
  ASSERT_EQ(PathGetProfileDir(printer_, with, MAX_PATH), 1);
  EXPECT_EQ(PathGetProfileDirNoFallback(printer_, without, MAX_PATH, nullptr), 1);
  EXPECT_EQ(std::u16string(without), std::u16string(with));
  // Without this library the profile directory cannot be found: one function answers with the
  // shared root, the other fails.
  HostSetFact("system.absent", "userenv.dll");
  EXPECT_EQ(PathGetProfileDir(printer_, with, MAX_PATH), 1);
  EXPECT_EQ(std::u16string(with), u"C:\\_zelt") << "the shared root in its place";
  EXPECT_EQ(PathGetProfileDirNoFallback(printer_, without, MAX_PATH, nullptr), 0);
  // The buffer held the directory of the first call, so the empty text shows that a failure clears
  // it.
  EXPECT_EQ(std::u16string(without), u"");
}

TEST_F(DriverPathsTest, RelativeReferencesGoToTheWindowsFolders) {
  // Mode 0: the Windows and system directories, never the driver directory.
  struct Case {
    const char16_t* ref;
    const char16_t* path;
  } cases[] = {{u"%windir%x.ini", u"C:\\Windows\\x.ini"}, {u"plain.ini", u"C:\\Windows\\system32\\plain.ini"}};
  for (const Case& c : cases) {
    WCHAR path[MAX_PATH];
    StrCopyW(path, MAX_PATH, c.ref);
    // "%windir%" expands with a backslash after it, while a bare name goes to the system
    // directory.
    EXPECT_EQ(PathExpandRelativeRef(path, MAX_PATH, &inst_), 1);
    EXPECT_EQ(std::u16string(path), c.path);
  }
}

TEST_F(DriverPathsTest, JoinedPathsThatWouldPassTheLimitAreEmpty) {
  const std::u16string dir = DriverDir();
  // Folder and name together make 259 characters, the longest path that still fits MAX_PATH with
  // its terminator; "over" is one longer.
  const std::u16string fits(MAX_PATH - 1 - dir.size(), u'f');
  const std::u16string over = fits + u"x";
  WCHAR buffer[MAX_PATH] = {};
  EXPECT_EQ(std::u16string(PathBuildDriverFileForPrinter(printer_, buffer, fits.c_str())), dir + fits);
  EXPECT_EQ(std::u16string(PathBuildDriverFileForPrinter(printer_, buffer, over.c_str())), u"");
  SetHelpFileName(over);
  EXPECT_EQ(std::u16string(PathGetHelpFile(&inst_)), u"");
  // The record only points at this text, so "over" must outlive the calls that read it.
  model_.installerIniName = over.c_str();
  EXPECT_EQ(std::u16string(PathGetInstallerIni(&inst_)), u"");
  model_.modelInfoIniName = over.c_str();
  EXPECT_EQ(std::u16string(PathGetModelInfoIniWithInfo(&inst_, nullptr)), u"");
}

}  // namespace
