/*
 * Tests the path functions against a simulated Windows host, in which the version, registry,
 * printer data and profile can be set for each case. The fixture opens a sample printer and ties
 * it to an instance made of its own members; its helpers then change one source of a folder, and
 * the tests compare the resulting text and lengths. Answers about the system are cached for the
 * process, so a changed host fact takes effect only after the cache is reset.
 */
#include "settings/storage/paths.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/registry_helpers.h"
#include "testsupport/sample_printer.h"

namespace {

// Owns the handle, state, instance and model record that the tests share. The instance holds
// pointers to the other members, so a test can change state_ or record_ directly and the functions
// see it on the next call.
class PathsTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    // Drops cached answers of an earlier test; TearDown does it again so that this test's answers
    // do not leak into the next.
    EnvResetProcessAnswersForTest();
    SetVersion(6, 1);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, nullptr));
    // A copy, so that a test can replace a file name without touching the compiled-in record.
    record_ = *ModelGetRecord();
    inst_.printer = printer_;
    inst_.state = &state_;
    inst_.model = &record_;
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    EnvResetProcessAnswersForTest();
  }
  void SetVersion(int major, int minor) {
    HostSetFact("os.major", std::to_string(major));
    HostSetFact("os.minor", std::to_string(minor));
    // Without this reset a version already asked for would stay in force.
    EnvResetProcessAnswersForTest();
  }
  void SetDriverKey(const char16_t* text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VARKO\\ZeltDrv", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::u16string v(text);
    // The size is in bytes and includes the terminator. An empty text is thus stored as a present
    // value of 2 bytes, which lets a test tell empty from missing.
    ASSERT_EQ(RegSetValueExW(key, u"_ZELTDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                             static_cast<DWORD>((v.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Gives the printer a server name, which makes it a connection. With null the client value is
  // not written, only the server name.
  void MakeRemote(const char16_t* clientValue) {
    ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, u"\\\\SERVER"));
    if (clientValue != nullptr) {
      std::u16string v(clientValue);
      ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"_ZELTDirectoryClient", REG_SZ,
                                     {reinterpret_cast<const BYTE*>(v.c_str()), (v.size() + 1) * 2}));
    }
  }
  void MakeFolder(const std::u16string& winPath) {
    std::string host;
    // Translates the Windows path to one on the host's disk. Creating a folder that already exists
    // is no error, so repeated calls do no harm.
    ASSERT_TRUE(HostMapPath(winPath, host));
    std::filesystem::create_directories(host);
  }
  std::u16string Root() {
    WCHAR buf[MAX_PATH];
    int n = PathGetSharedRootForPrinter(printer_, buf, MAX_PATH);
    // Each use also checks that the returned length matches the text.
    EXPECT_EQ(n, static_cast<int>(std::u16string(buf).size()));
    return buf;
  }
  std::u16string Expand(const char16_t* ref, int mode) {
    WCHAR buf[MAX_PATH];
    StrCopy(buf, ref);
    int ok = PathExpandFileRef(buf, MAX_PATH, mode, &inst_);
    // Holds every reference to the rule that the result is 1 exactly when the text is not empty.
    EXPECT_EQ(ok, buf[0] != 0 ? 1 : 0);
    return buf;
  }
  // Copies the terminator as well and does not check the room in dst, so the caller must supply a
  // large enough buffer.
  static void StrCopy(WCHAR* dst, const char16_t* src) {
    std::u16string s(src);
    std::copy(s.c_str(), s.c_str() + s.size() + 1, dst);
  }
  HANDLE printer_ = nullptr;
  InstanceState state_;
  SettingsInstance inst_;
  ModelRecord record_;
};

TEST_F(PathsTest, SharedRootDefaultsToSystemDriveAndSettingsFolderFollowsIt) {
  WCHAR buf[MAX_PATH];
  // The drive root "C:\" and "_zelt" make 3 + 5 = 8 characters, so the terminator needs a ninth.
  // That is why a size of 8 fails below.
  EXPECT_EQ(PathGetSharedRoot(&inst_, buf, MAX_PATH), 8);
  EXPECT_EQ(std::u16string(buf), u"C:\\_zelt");
  EXPECT_EQ(PathGetSettingsFolder(&inst_, buf, MAX_PATH), 8);
  EXPECT_EQ(std::u16string(buf), u"C:\\_zelt");
  EXPECT_EQ(PathGetSettingsFolderForPrinter(printer_, buf, MAX_PATH), 8);
  EXPECT_EQ(PathGetSharedRoot(&inst_, buf, 8), 0);  // no room for the terminator
  EXPECT_EQ(buf[0], 0);
}

TEST_F(PathsTest, SettingsFolderBeforeNt5IsTheSystemFolder) {
  SetVersion(4, 0);
  WCHAR buf[MAX_PATH];
  PathGetSettingsFolder(&inst_, buf, MAX_PATH);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\system32");
}

TEST_F(PathsTest, RegistryValueIsTakenUnchangedAndEmptyCountsAsAbsent) {
  SetDriverKey(u"D:\\x");
  EXPECT_EQ(Root(), u"D:\\x");  // no existence test, nothing appended
  SetDriverKey(u"");
  EXPECT_EQ(Root(), u"C:\\_zelt");
}

TEST_F(PathsTest, ClientFolderOfAConnection) {
  MakeFolder(u"C:\\Windows\\shared");
  MakeRemote(u"%SYSTEMROOT%\\shared");
  EXPECT_EQ(Root(), u"C:\\Windows\\shared\\_zelt");
  // With the client folder missing, the search goes on to the registry value, and once that is
  // empty to the default, so one connection walks through all three sources.
  MakeRemote(u"%SYSTEMROOT%\\missing");  // a folder that does not exist
  SetDriverKey(u"D:\\x");
  EXPECT_EQ(Root(), u"D:\\x");
  SetDriverKey(u"");
  EXPECT_EQ(Root(), u"C:\\_zelt");
}

TEST_F(PathsTest, ClientFolderMustBeALocalDrivePath) {
  // The folder exists, so the refusals in the table come from the form of the value and not from a
  // missing folder. No registry value is set, so each refused row ends at the default root.
  MakeFolder(u"C:\\Data");
  struct Case {
    const char16_t* value;
    const char16_t* root;
  };
  const Case cases[] = {
      {u"C:\\Data", u"C:\\Data\\_zelt"},
      {u"C:\\Data\\", u"C:\\Data\\_zelt"},
      {u"\\\\evil\\share", u"C:\\_zelt"},
      {u"C:\\Data\\..\\Data", u"C:\\_zelt"},
      {u"%SYSTEMROOT%\\..\\Data", u"C:\\_zelt"},
      {u"Data", u"C:\\_zelt"},
  };
  for (const Case& c : cases) {
    MakeRemote(c.value);
    // Prints the first four characters of the value; the shortest one, "Data", has just that many.
    EXPECT_EQ(Root(), c.root) << std::string(c.value, c.value + 4);
  }
}

TEST_F(PathsTest, ResolveFolderValueRules) {
  MakeRemote(nullptr);
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(PrnResolveFolderValue(printer_, u"_ZELTDirectoryClient", buf, MAX_PATH), 0);  // missing
  // This variable yields the per-user folder itself, and the text behind it is dropped.
  MakeRemote(u"%USERPROFILE%\\ignored");
  EXPECT_EQ(PrnResolveFolderValue(printer_, u"_ZELTDirectoryClient", buf, MAX_PATH), 1);
  WCHAR user[MAX_PATH];
  PathGetUserFolderForPrinter(printer_, user, MAX_PATH);
  EXPECT_EQ(std::u16string(buf), std::u16string(user));
  std::u16string literal = u"C:\\" + std::u16string(217, u'a');  // 220 characters
  // The folder is created so that the refusal can only be due to the length of 3 + 217 = 220
  // characters.
  MakeFolder(literal);
  MakeRemote(literal.c_str());
  EXPECT_EQ(PrnResolveFolderValue(printer_, u"_ZELTDirectoryClient", buf, MAX_PATH), 0);
}

TEST_F(PathsTest, UserFolderFromProfileOrFromTheSettingsIni) {
  WCHAR buf[MAX_PATH];
  ASSERT_GT(PathGetUserFolder(&inst_, buf, MAX_PATH), 0);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\User\\_zelt");
  // Planting a path in the state stands for an INI that was built earlier; from then on its folder
  // wins over the profile.
  StrCopy(state_.settingsIniPath, u"E:\\per\\user\\ZELT.INI");
  EXPECT_EQ(PathGetUserFolder(&inst_, buf, MAX_PATH), 11);
  EXPECT_EQ(std::u16string(buf), u"E:\\per\\user");
  EXPECT_EQ(PathGetUserFolderForPrinter(printer_, buf, MAX_PATH), 19);  // printer form: no instance
}

TEST_F(PathsTest, UserFolderWithoutProfileIsUnderTheSharedRoot) {
  HostFaultSet("GetUserProfileDirectoryW", 1, ERROR_ACCESS_DENIED, true);
  WCHAR buf[MAX_PATH];
  PathGetUserFolderForPrinter(printer_, buf, MAX_PATH);
  HostFaultClear();
  // The shared root takes the place of the profile, and "\_zelt" is appended as usual, hence the
  // folder name appears twice.
  EXPECT_EQ(std::u16string(buf), u"C:\\_zelt\\_zelt");
}

TEST_F(PathsTest, SettingsIniInTheSettingsFolderOrPerUserOnATerminalServer) {
  std::u16string name(record_.settingsIniName);
  EXPECT_EQ(std::u16string(PathGetSettingsIni(&inst_)), u"C:\\_zelt\\" + name);

  HostSetFact("os.major", "5");
  HostSetFact("os.minor", "0");
  HostSetFact("os.suite", std::to_string(VER_SUITE_TERMINAL));
  EnvResetProcessAnswersForTest();
  // The first call left a path in the state, and its folder would be taken as the per-user folder.
  // A fresh state makes the next call ask for the profile.
  state_ = InstanceState();
  EXPECT_EQ(std::u16string(PathGetSettingsIni(&inst_)), u"C:\\Users\\User\\_zelt\\" + name);
  // Once built, its folder is the instance's per-user folder.
  HostSetFact("user.profile", "C:\\Users\\Other");
  EXPECT_EQ(std::u16string(PathGetSettingsIni(&inst_)), u"C:\\Users\\User\\_zelt\\" + name);

  // An instance made during set-up keeps to the settings folder.
  InstanceState setup;
  setup.callerKind = kCallerKindSetup;
  inst_.state = &setup;
  EXPECT_EQ(std::u16string(PathGetSettingsIni(&inst_)), u"C:\\_zelt\\" + name);
  WCHAR local[MAX_PATH];
  // Uses the same choice of folder as the INI, so the set-up bit leads here to the settings folder
  // too. Only the last extension is replaced.
  ASSERT_EQ(PathBuildLocalSettingFile(local, u"D:\\in\\My.Preset.yst", MAX_PATH, &inst_), 1);
  EXPECT_EQ(std::u16string(local), u"C:\\_zelt\\My.Preset.ysr");
}

TEST_F(PathsTest, AbsoluteSettingsIniNameIsUsedAsItIs) {
  record_.settingsIniName = u"F:\\conf\\z.ini";
  EXPECT_EQ(std::u16string(PathGetSettingsIni(&inst_)), u"F:\\conf\\z.ini");
}

TEST_F(PathsTest, ExcIniFile) {
  WCHAR buf[MAX_PATH];
  std::u16string name(ModelGetRecord()->settingsIniName);
  ASSERT_EQ(PathGetExcIniFile(buf, 0, printer_), 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\_zelt\\" + name);
  // The per-user folder comes from the argument 1 alone; no terminal server is set up here.
  ASSERT_EQ(PathGetExcIniFile(buf, 1, printer_), 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\User\\_zelt\\" + name);
}

TEST_F(PathsTest, DriverDirectoryAndItsFallback) {
  std::u16string dir = HostDriverFolder();
  ASSERT_EQ(PathGetDriverDir(&inst_), static_cast<int>(dir.size()));
  EXPECT_EQ(std::u16string(state_.driverDir), dir);
  // This call turns the driver-directory buffer into a file path. The model-info call after it
  // must still give the right folder, which shows that the directory is rebuilt each time.
  EXPECT_EQ(std::u16string(PathBuildDriverDirFile(&inst_, u"ZELTPLUG.ini")), dir + u"ZELTPLUG.ini");
  std::u16string info(PathGetModelInfoIni(&inst_));
  EXPECT_EQ(info, dir + std::u16string(record_.modelInfoIniName));

  WCHAR buf[MAX_PATH];
  ASSERT_GT(PathGetDriverDirForPrinter(nullptr, buf), 0);  // no driver information
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\");
  DRIVER_INFO_3W given = {};
  given.pDriverPath = const_cast<LPWSTR>(u"E:\\drv\\ZELTGR.DLL");
  // The null handle yields no driver information, so the expected folder can only come from the
  // given record.
  PathGetDriverDirForPrinterWithInfo(nullptr, buf, &given);
  EXPECT_EQ(std::u16string(buf), u"E:\\drv\\");
}

TEST_F(PathsTest, BuildersJoinOrEmpty) {
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(std::u16string(PathBuildSystemFile(buf, MAX_PATH, u"a.ini")), u"C:\\Windows\\system32\\a.ini");
  EXPECT_EQ(std::u16string(PathBuildWindowsFile(buf, MAX_PATH, u"a.ini")), u"C:\\Windows\\a.ini");
  EXPECT_EQ(std::u16string(PathBuildSettingsFile(buf, MAX_PATH, u"zeltbidi.ini", &inst_)), u"C:\\_zelt\\zeltbidi.ini");
  // Exactly enough room: 10 for the folder, 1 for the backslash, 5 for the name and 1 for the
  // terminator.
  EXPECT_EQ(std::u16string(PathBuildWindowsFile(buf, 17, u"a.ini")), u"C:\\Windows\\a.ini");
  EXPECT_EQ(PathBuildWindowsFile(buf, 16, u"a.ini")[0], 0);  // one short
  StrCopy(buf, u"keep");
  // A missing name is not a failed build: the earlier text has to survive.
  EXPECT_EQ(std::u16string(PathBuildSystemFile(buf, MAX_PATH, nullptr)), u"keep");
  WCHAR q[MAX_PATH];
  ASSERT_EQ(PathBuildSharedQualityFile(q, u"D:\\x\\fine.ysr", MAX_PATH, &inst_), 1);
  EXPECT_EQ(std::u16string(q), u"C:\\_zelt\\fine.ysq");
}

TEST_F(PathsTest, FileReferencesByMode) {
  std::u16string dir = HostDriverFolder();
  struct Case {
    const char16_t* ref;
    int mode;
    std::u16string expected;
  };
  // The first four rows reach the driver directory by different spellings, in either letter case.
  // The climbing rows give the same kind of result in both modes, and three groups exceed the two
  // backslashes of "C:\Windows\system32", so that row expects an empty text.
  const Case cases[] = {
      {u"%windir%x.ysd", 1, dir + u"x.ysd"},
      {u"%WINDIR%x.ysd", 1, dir + u"x.ysd"},
      {u".\\x.ysd", 1, dir + u"x.ysd"},
      {u"x.ysd", 1, dir + u"x.ysd"},
      {u"%sysdir%x.ysd", 1, u"C:\\_zelt\\x.ysd"},
      {u"%windir%x.ysd", 0, u"C:\\Windows\\x.ysd"},
      {u".\\x.ysd", 0, u"C:\\Windows\\system32\\x.ysd"},
      {u"x.ysd", 0, u"C:\\Windows\\system32\\x.ysd"},
      {u"%sysdir%x.ysd", 0, u"C:\\Windows\\system32\\x.ysd"},
      {u"..\\a.ini", 1, u"C:\\Windows\\a.ini"},
      {u"..\\..\\a.ini", 0, u"C:\\a.ini"},
      {u"..\\..\\..\\a.ini", 1, u""},
      {u"D:\\as\\is.ysd", 1, u"D:\\as\\is.ysd"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Expand(c.ref, c.mode), c.expected) << std::string(c.ref, c.ref + 5) << " mode " << c.mode;
}

TEST_F(PathsTest, ModeOneBeforeNt5UsesTheSystemFolders) {
  SetVersion(4, 0);
  // Before NT 5 mode 1 has no effect, so a plain name lands in the system directory and not in the
  // driver directory.
  EXPECT_EQ(Expand(u"x.ysd", 1), u"C:\\Windows\\system32\\x.ysd");
}

TEST_F(PathsTest, DriverReferenceFailsWithoutDriverInformation) {
  inst_.printer = nullptr;
  WCHAR buf[MAX_PATH];
  StrCopy(buf, u"x.ysd");
  // The reference is not placed in the default driver directory; without a driver record the
  // expansion fails and empties the buffer.
  EXPECT_EQ(PathExpandFileRef(buf, MAX_PATH, 1, &inst_), 0);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(PathsTest, LongReferenceFailsAndResolveChecksTheName) {
  std::u16string longRef(260, u'a');
  WCHAR buf[MAX_PATH + 8];
  std::copy(longRef.c_str(), longRef.c_str() + 261, buf);
  // The text has 260 characters, which is MAX_PATH, one more than the internal copy can hold with
  // its terminator. The larger buffer and size show that this limit does not depend on the
  // caller's room.
  EXPECT_EQ(PathExpandFileRef(buf, MAX_PATH + 8, 0, &inst_), 0);
  // One name has no extension, one has four characters in it, and one has no base name.
  const char16_t* bad[] = {u"noext", u"x.abcd", u".ysd"};
  for (const char16_t* r : bad) {
    StrCopy(buf, r);
    EXPECT_EQ(PathResolveFileRef(buf, MAX_PATH, &inst_), 0);
  }
  StrCopy(buf, u"x.ysd");
  EXPECT_EQ(PathResolveFileRef(buf, MAX_PATH, &inst_), 1);
}

TEST_F(PathsTest, SystemVariables) {
  struct Case {
    const char16_t* ref;
    int ok;
    std::u16string expected;
  };
  // The prefixes match in either letter case, a path with a drive passes as it is, and a plain
  // name or another variable is refused.
  const Case cases[] = {
      {u"%SYSTEMDRIVE%Program\\u.ini", 1, u"C:\\Program\\u.ini"},
      {u"%systemroot%u.ini", 1, u"C:\\Windows\\u.ini"},
      {u"E:\\u.ini", 1, u"E:\\u.ini"},
      {u"u.ini", 0, u"u.ini"},
      {u"%windir%u.ini", 0, u"%windir%u.ini"},
  };
  for (const Case& c : cases) {
    WCHAR buf[MAX_PATH];
    StrCopy(buf, c.ref);
    EXPECT_EQ(PathExpandSystemRef(buf, MAX_PATH, &inst_), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::u16string(buf), c.expected);
    }
  }
}

}  // namespace
