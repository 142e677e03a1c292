/*
 * Checks how folder keys of two INI files turn into registry values and printer data, how install
 * files are copied by age, and how system folder prefixes are replaced. The fixture loads a sample
 * model and works out both INI paths and the printer's section. A typical test then writes keys
 * with Put, makes the call, and reads back through Machine, DataText and Get, the last showing
 * that the key has gone. What a call stores outlasts it, so loops that expect "<absent>" clear the
 * stored value and often the INI before each case.
 */
#include "ui/services/install_folders.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "ui/services/batch_install.h"
#include "ui/services/services_fixture_test.h"

namespace {

// Machine and DropMachine both open this key under HKEY_LOCAL_MACHINE, so what one clears is what
// the other reports.
constexpr char16_t kDriverKey[] = u"SOFTWARE\\VARKO\\ZeltDrv";

// The folder keys of the sample printer's section in the batch-install INI
// and the model-info INI; the registry values and printer data they give.
class InstallFoldersTest : public ServicesTest {
 protected:
  // The base set-up comes first and the model is loaded before the section and the model-info path
  // are taken from inst_. An empty model_ ends the set-up here, because later tests cut the driver
  // directory out of that path.
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    BatchInstallIni(batch_, MAX_PATH);
    section_ = IniGetPrinterSection(&inst_);
    model_ = PathGetModelInfoIni(&inst_);
    ASSERT_FALSE(model_.empty());
  }
  // Writes into the printer's section of either INI. A failed ASSERT inside a helper leaves only
  // the helper, so the calling test is marked failed but still runs on.
  void Put(const WCHAR* file, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section_.c_str(), key, value, file));
  }
  // A missing key reads as "<absent>", which keeps it apart from a key that is present with an
  // empty value.
  std::u16string Get(const WCHAR* file, const char16_t* key) { return IniValue(file, section_.c_str(), key); }
  // The driver key's REG_SZ value (with its terminating null checked), or
  // "<absent>".
  static std::u16string Machine(const char16_t* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<absent>";
    DWORD type = 0, size = 0;
    std::u16string out = u"<absent>";
    // The first query passes no buffer and only learns the type and the size in bytes. An empty
    // string stored with its null is 2 bytes, so it becomes one character, loses the null below
    // and is returned as "", not as "<absent>".
    if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
      std::vector<BYTE> bytes(size);
      RegQueryValueExW(key, value, nullptr, &type, bytes.data(), &size);
      out.assign(reinterpret_cast<const char16_t*>(bytes.data()), size / 2);
      if (out.empty() || out.back() != 0) return u"<no terminating null>";
      out.pop_back();
    }
    RegCloseKey(key);
    return out;
  }
  // A key or value that does not exist is fine here: the goal is only that the next Machine call
  // cannot see an earlier case's result.
  static void DropMachine(const char16_t* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, value);
    RegCloseKey(key);
  }
  // Binary mode keeps line ends as they are, so two results are equal only if the file's bytes
  // are.
  std::string Bytes(const std::u16string& file) {
    std::ifstream in(root_.Host(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A file that cannot be opened gives a zero time, which differs from the times the tests set and
  // so fails their comparison.
  FILETIME WriteTime(const std::u16string& file) {
    FILETIME t{};
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      GetFileTime(h, nullptr, nullptr, &t);
      CloseHandle(h);
    }
    return t;
  }

  WCHAR batch_[MAX_PATH] = {};
  std::u16string section_;
  std::u16string model_;
};

// The table separates three outcomes: an existing folder is stored with "\_zelt" added (a trailing
// backslash is not doubled), an empty value is stored as empty, and a missing folder or "*" stores
// nothing.
TEST_F(InstallFoldersTest, TheSharedRootIsExpandedCheckedAndGivenItsZeltFolder) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Settings", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Windows\\Shared", nullptr));
  struct Case {
    const char16_t* value;  // null: no key
    const char16_t* stored;
  } const cases[] = {
      {u"%SystemDrive%\\Settings", u"C:\\Settings\\_zelt"},
      {u"%SYSTEMDRIVE%\\Settings\\", u"C:\\Settings\\_zelt"},
      {u"%systemroot%\\Shared", u"C:\\Windows\\Shared\\_zelt"},
      {u"C:\\Settings", u"C:\\Settings\\_zelt"},
      {u"C:\\Missing", u"<absent>"},
      {u"%SystemDrive%\\Missing", u"<absent>"},
      {u"", u""},
      {u"*", u"<absent>"},
      {nullptr, u"<absent>"},
  };
  for (const Case& c : cases) {
    const std::string what = c.value != nullptr ? HostToUtf8(c.value) : "absent";
    DropMachine(u"_ZELTDirectory");
    // Deleting the INI also means that the null case, which has no Put, runs without any file.
    DeleteFileW(batch_);
    if (c.value != nullptr) Put(batch_, u"ZELTDirectory", c.value);
    EXPECT_EQ(InstallApplyDirsFromBatchIni(printer_, section_.c_str(), nullptr), 1) << what;
    EXPECT_EQ(Machine(u"_ZELTDirectory"), c.stored) << what;
    // The key must be gone even where its value was refused.
    EXPECT_EQ(Get(batch_, u"ZELTDirectory"), u"<absent>") << what;
  }
  // Without a batch-install INI nothing is made.
  DeleteFileW(batch_);
  EXPECT_EQ(InstallApplyDirsFromBatchIni(printer_, section_.c_str(), nullptr), 1);
  EXPECT_FALSE(PathFileExists(batch_));
}

// Tests the length limit from both sides, with folders that really exist, so that a refusal comes
// from the length and not from a missing folder.
TEST_F(InstallFoldersTest, ARootThatWouldNotLeaveRoomIsNotStored) {
  // 213 characters + 46 reach 259: too long; 212 fits.
  for (const size_t length : {size_t{212}, size_t{213}}) {
    // Backslashes land at indexes 60, 120 and 180, which keeps each folder name below the file
    // system's limit for a single name.
    std::u16string folder = u"C:\\";
    while (folder.size() < length) folder += folder.size() % 60 == 0 ? u'\\' : u'd';
    // Keeps the path from ending in a backslash, as a length of 181 would make it do; 212 and 213
    // both end in 'd'.
    if (folder.back() == u'\\') folder.back() = u'e';
    std::u16string made;
    // CreateDirectoryW makes one level at a time, so each prefix is created in turn, from the
    // shortest. The test i > 3 skips "C:", found at i = 2.
    for (size_t i = 0; i <= folder.size(); ++i) {
      if (i == folder.size() || folder[i] == u'\\') {
        if (i > 3) CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
      }
    }
    // Without this the value stored for 212 would still be there when 213 expects "<absent>".
    DropMachine(u"_ZELTDirectory");
    Put(batch_, u"ZELTDirectory", folder.c_str());
    InstallApplyDirsFromBatchIni(printer_, section_.c_str(), nullptr);
    // The backslash is added first, so the room is counted after it.
    const bool fits = folder.size() + 1 + 46 < MAX_PATH;
    // For 212 the sum is 212 + 1 + 46 = 259, below MAX_PATH (260), and the root is stored; for 213
    // it is 260 and nothing is. The room asked for is more than the stored text needs, which is
    // 212 + 6 = 218 characters.
    EXPECT_EQ(Machine(u"_ZELTDirectory"), fits ? folder + u"\\_zelt" : u"<absent>") << length;
  }
}

TEST_F(InstallFoldersTest, TheModelInfoIniKeepsItsTimeTheBatchIniDoesNotNeed) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Settings", nullptr));
  Put(model_.c_str(), u"ZELTDirectory", u"C:\\Settings");
  Put(model_.c_str(), u"ZELTDirectoryClient", u"\\\\server\\share");
  // The keys are written before the old time is set, since a later write would change the time.
  // The handle shares nothing, so it has to be closed before the call under test opens the file.
  HANDLE h = CreateFileW(model_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME old{};
  old.dwHighDateTime = 0x01D00000;
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  CloseHandle(h);
  EXPECT_EQ(InstallApplyDirsFromModelIni(printer_, section_.c_str(), &inst_, nullptr), 1);
  EXPECT_EQ(Get(model_.c_str(), u"ZELTDirectory"), u"<absent>");
  EXPECT_EQ(Get(model_.c_str(), u"ZELTDirectoryClient"), u"<absent>");
  const FILETIME after = WriteTime(model_);
  EXPECT_EQ(after.dwHighDateTime, old.dwHighDateTime);
  EXPECT_EQ(after.dwLowDateTime, old.dwLowDateTime);
  EXPECT_EQ(Machine(u"_ZELTDirectory"), u"C:\\Settings\\_zelt");
  // The client root is stored as written, without "\_zelt" and although the test creates no such
  // share. DataText keeps the terminating null, so the expected text gets one appended.
  EXPECT_EQ(DataText(u"_ZELTDirectoryClient"), std::u16string(u"\\\\server\\share") + u'\0');
}

// A folder key is consumed whatever it holds, also a value that looks like
// a fallback of the reads; a file without the keys keeps its bytes and its
// time.
TEST_F(InstallFoldersTest, EveryFolderKeyIsConsumedAndAFileWithoutThemIsLeftAsItIs) {
  for (const char16_t* value : {u"0", u"1", u"", u"*", u"01", u"C:\\NoSuchFolder\\With\\A\\Long\\Name"}) {
    const std::string what = HostToUtf8(value);
    // The four keys are written again on each pass because the pass before consumed them. Two
    // calls follow, as the ZELT keys and the spool keys are handled by separate functions.
    Put(batch_, u"ZELTDirectory", value);
    Put(batch_, u"ZELTDirectoryClient", value);
    Put(batch_, u"SpoolDirectory", value);
    Put(batch_, u"SpoolDirectoryAll", value);
    EXPECT_EQ(InstallApplyDirsFromBatchIni(printer_, section_.c_str(), nullptr), 1) << what;
    EXPECT_EQ(InstallApplySpoolDirectory(batch_, section_.c_str(), &inst_, kKeyDeletePlain), 1) << what;
    for (const char16_t* key : {u"ZELTDirectory", u"ZELTDirectoryClient", u"SpoolDirectory", u"SpoolDirectoryAll"})
      EXPECT_EQ(Get(batch_, key), u"<absent>") << what << " " << HostToUtf8(key);
  }

  // Gives the section a key that is not a folder key, so there is content that must survive both
  // calls.
  Put(model_.c_str(), u"Other", u"1");
  HANDLE h = CreateFileW(model_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME old{};
  old.dwHighDateTime = 0x01D00000;
  // A low half other than zero shows whether the full time is kept, not just its high part.
  old.dwLowDateTime = 0x12345;
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  CloseHandle(h);
  // Comparing bytes as well as time catches a rewrite whose time was put back afterwards.
  const std::string before = Bytes(model_);
  EXPECT_EQ(InstallApplyDirsFromModelIni(printer_, section_.c_str(), &inst_, nullptr), 1);
  EXPECT_EQ(InstallApplySpoolDirectory(model_.c_str(), section_.c_str(), &inst_, kKeyDeleteKeepTime), 1);
  EXPECT_EQ(Bytes(model_), before);
  const FILETIME after = WriteTime(model_);
  EXPECT_EQ(after.dwHighDateTime, old.dwHighDateTime);
  EXPECT_EQ(after.dwLowDateTime, old.dwLowDateTime);
  EXPECT_EQ(Get(model_.c_str(), u"Other"), u"1");
}

// A server name in the printer info marks a connection: its client root is left alone, yet the key
// is still consumed. The model-info test above passes no info and has the root stored.
TEST_F(InstallFoldersTest, TheClientRootIsForPrintersThatAreNotConnections) {
  struct Case {
    const char* what;
    const WCHAR* server;
    bool stored;
  } const cases[] = {{"local printer", nullptr, true}, {"connection", u"\\\\server", false}};
  for (const Case& c : cases) {
    std::vector<BYTE> none;
    // A known earlier value tells "left as it was" apart from "deleted" for the connection, and
    // proves an overwrite for the local printer.
    SetData(u"_ZELTDirectoryClient", Text(u"before"), REG_SZ);
    Put(batch_, u"ZELTDirectoryClient", u"\\\\srv\\root");
    PRINTER_INFO_2W info{};
    info.pServerName = const_cast<LPWSTR>(c.server);
    info.pPrinterName = const_cast<LPWSTR>(kHostSamplePrinterName);
    EXPECT_EQ(InstallApplyDirsFromBatchIni(printer_, section_.c_str(), &info), 1) << c.what;
    EXPECT_EQ(DataText(u"_ZELTDirectoryClient"),
              (c.stored ? std::u16string(u"\\\\srv\\root") : std::u16string(u"before")) + u'\0')
        << c.what;
    EXPECT_EQ(Get(batch_, u"ZELTDirectoryClient"), u"<absent>") << c.what;
  }
}

// "SpoolDirectoryAll" picks the target: with "ON" the folder goes to the driver key, without it to
// the printer's own data. An empty folder is stored only with "ON", and a missing folder or "*" is
// stored nowhere.
TEST_F(InstallFoldersTest, TheSpoolDirectoryGoesToPrinterDataOrTheDriverKey) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Spool", nullptr));
  struct Case {
    const char16_t* value;
    const char16_t* all;  // null: no key
    const char16_t* data;
    const char16_t* machine;
  } const cases[] = {
      {u"", u"OFF", u"<absent>", u"<absent>"},
      {u"", nullptr, u"<absent>", u"<absent>"},
      {u"", u"ON", u"<absent>", u""},
      {u"%SystemDrive%\\Spool", nullptr, u"C:\\Spool", u"<absent>"},
      {u"C:\\Spool", u"ON", u"<absent>", u"C:\\Spool"},
      {u"C:\\NoSpool", u"ON", u"<absent>", u"<absent>"},
      {u"*", u"ON", u"<absent>", u"<absent>"},
  };
  for (const Case& c : cases) {
    const std::string what = HostToUtf8(c.value) + " " + (c.all != nullptr ? HostToUtf8(c.all) : "-");
    // Both possible targets and the INI are cleared, since a case also checks that the target not
    // chosen stays "<absent>".
    DeleteFileW(batch_);
    DropMachine(u"SpoolDirectory");
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"SpoolDirectory"));
    Put(batch_, u"SpoolDirectory", c.value);
    if (c.all != nullptr) Put(batch_, u"SpoolDirectoryAll", c.all);
    EXPECT_EQ(InstallApplySpoolDirectory(batch_, section_.c_str(), &inst_, kKeyDeletePlain), 1) << what;
    const std::u16string data = DataText(u"SpoolDirectory");
    // The last character, the terminating null, is cut off before comparing, but "<absent>" is no
    // stored text and is compared whole. The next check confirms that the character cut off was a
    // null.
    EXPECT_EQ(data == u"<absent>" ? data : data.substr(0, data.size() - 1), c.data) << what;
    if (data != u"<absent>") EXPECT_EQ(data.back(), u'\0') << what;
    EXPECT_EQ(Machine(u"SpoolDirectory"), c.machine) << what;
    EXPECT_EQ(Get(batch_, u"SpoolDirectory"), u"<absent>") << what;
    EXPECT_EQ(Get(batch_, u"SpoolDirectoryAll"), u"<absent>") << what;
  }
}

TEST_F(InstallFoldersTest, InstallFilesAreCopiedOnlyOverOlderTargets) {
  // The driver directory is the model-info INI's folder, kept with its final backslash so that
  // file names can be appended directly.
  const std::u16string driverDir = model_.substr(0, model_.rfind(u'\\') + 1);
  // The time is set after the text is written, because the write would otherwise give the file the
  // current time.
  auto write = [](const std::u16string& path, const char* text, DWORD high) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    FILETIME t{};
    t.dwHighDateTime = high;
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
  };
  // Returns at most 63 bytes, ample for the one-word contents that tell the driver's copy from the
  // target's.
  auto read = [](const std::u16string& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string("<absent>");
    char buffer[64] = {};
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer - 1, &got, nullptr);
    CloseHandle(h);
    return std::string(buffer, got);
  };
  // The driver's files carry the time 0x01D50000. One target is older (0x01D00000) and is
  // replaced, one is newer (0x01D60000) and stays, and fresh.dat has no target, so it is copied.
  write(driverDir + u"older.dat", "driver", 0x01D50000);
  write(driverDir + u"newer.dat", "driver", 0x01D50000);
  write(driverDir + u"fresh.dat", "driver", 0x01D50000);
  write(u"C:\\Windows\\older.dat", "target", 0x01D00000);
  write(u"C:\\Windows\\newer.dat", "target", 0x01D60000);
  const std::u16string ini = u"C:\\Windows\\install.ini";
  // The empty third entry must be passed over without ending the run, which the copy of the fourth
  // proves. "%windir%" is followed directly by the file name, and the expansion has to supply the
  // backslash.
  for (auto [key, value] : {std::pair{u"NumInstallfiles", u"4"}, {u"Installfiles1", u"%windir%older.dat"},
                            {u"Installfiles2", u"%windir%newer.dat"}, {u"Installfiles3", u""},
                            {u"Installfiles4", u"%windir%fresh.dat"}})
    ASSERT_TRUE(WritePrivateProfileStringW(u"us", key, value, ini.c_str()));
  EXPECT_EQ(InstallApplyInstallFiles(ini.c_str(), u"us", &inst_), 1);
  EXPECT_EQ(read(u"C:\\Windows\\older.dat"), "driver");
  EXPECT_EQ(read(u"C:\\Windows\\newer.dat"), "target");
  EXPECT_EQ(read(u"C:\\Windows\\fresh.dat"), "driver");
  // No count, or the count that means none, copies nothing.
  DeleteFileW(u"C:\\Windows\\fresh.dat");
  // Only the count is rewritten and the four entries stay in the INI. As fresh.dat was deleted,
  // its return would show that the fourth entry was still processed.
  for (const char16_t* count : {u"0", u"65535"}) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"NumInstallfiles", count, ini.c_str()));
    EXPECT_EQ(InstallApplyInstallFiles(ini.c_str(), u"us", &inst_), 1);
    EXPECT_EQ(read(u"C:\\Windows\\fresh.dat"), "<absent>");
  }
}

// The Windows folder is moved to D:\WinNT, so a result with a fixed "C:" or "C:\Windows" would
// fail.
TEST_F(InstallFoldersTest, SystemFolderPrefixes) {
  ASSERT_TRUE(HostSetFact("dir.windows", "D:\\WinNT"));
  struct Case {
    const char16_t* value;
    bool root;
    const char16_t* out;
  } const cases[] = {
      {u"%SystemDrive%\\x", false, u"D:\\x"},  {u"%systemroot%\\x", true, u"D:\\WinNT\\x"},
      {u"%SystemRoot%\\x", false, u"%SystemRoot%\\x"}, {u"C:\\%SystemDrive%", true, u"C:\\%SystemDrive%"},
      {u"%SYSTEMDRIVE", true, u"%SYSTEMDRIVE"},
  };
  // Text without a prefix to replace still answers 1 and is copied unchanged: "%SystemRoot%" when
  // root is false, a marker that is not leading, and one lacking its closing percent sign.
  for (const Case& c : cases) {
    WCHAR out[MAX_PATH] = {};
    EXPECT_EQ(PathExpandSystemFolder(c.value, out, MAX_PATH, c.root), 1) << HostToUtf8(c.value);
    EXPECT_EQ(std::u16string(out), c.out) << HostToUtf8(c.value);
  }
  WCHAR tiny[4] = {};
  // The result "D:\long" needs 8 characters with its null and only 4 are available, so the answer
  // is 0 and the buffer holds an empty string, not a cut-off path.
  EXPECT_EQ(PathExpandSystemFolder(u"%SystemDrive%\\long", tiny, 4, false), 0);
  EXPECT_EQ(tiny[0], 0);
}

}  // namespace
