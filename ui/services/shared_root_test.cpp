/*
 * Runs the shared-root functions against a host-backed file system and registry, then judges them
 * by what is left on disk. The fixture puts the system directory on D:, so the default root is
 * D:\_zelt until a test records another machine root in the registry. The security tests stamp a
 * foreign descriptor on the paths that must be left alone, call the function, then parse the raw
 * descriptor bytes and match them against that stamp or the expected owner and access list. The
 * later tests cover tree removal, the descriptor builders, the INI writer's handling of file times
 * and the low-integrity folder.
 */
#include "ui/services/shared_root.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/security.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "ui/services/services_fixture_test.h"

namespace {

// What a path's descriptor says, read back from its self-relative bytes.
struct ReadBack {
  std::string owner;  // "S-1-5-32-544", empty when none
  bool daclPresent = false;
  // The numbers start at -1 so that a descriptor without an access list (aceCount -1) is not taken
  // for one with an empty list (aceCount 0), which is what Untouched looks for.
  int aclRevision = -1;
  int aclSize = -1;
  int aceCount = -1;
  int aceType = -1;
  int aceFlags = -1;
  uint32_t mask = 0;
  std::string aceSid;
};

uint32_t Dword(const std::vector<uint8_t>& b, size_t at) {
  // Little-endian. The top byte is cast before its shift because as an int a byte of 0x80 or more
  // would reach the sign bit; the mask 0xE0010000 has 0xE0 there.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A binary SID is a revision byte, a count byte, a six-byte big-endian authority and then that
// many little-endian 32-bit numbers. With revision 1, count 2, authority 5 and the numbers 0x20
// and 0x220 the text is S-1-5-32-544.
std::string SidText(const std::vector<uint8_t>& b, size_t at) {
  uint64_t authority = 0;
  for (int i = 2; i < 8; ++i) authority = (authority << 8) | b[at + i];
  std::string text = "S-" + std::to_string(b[at]) + "-" + std::to_string(authority);
  for (int i = 0; i < b[at + 1]; ++i) text += "-" + std::to_string(Dword(b, at + 8 + 4 * i));
  return text;
}

ReadBack Security(const std::u16string& path) {
  ReadBack out;
  DWORD needed = 0;
  // The first call passes no buffer and asks for the size alone. When no size comes back, the
  // defaults are returned, and they satisfy neither IsSharedRootSecurity nor Untouched.
  GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return out;
  std::vector<uint8_t> b(needed);
  if (!GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, b.data(), needed,
                        &needed))
    return out;
  // A self-relative descriptor holds offsets from its own start, the owner's at byte 4 and the
  // access list's at byte 16. An offset of 0 means that the part is absent.
  const uint32_t owner = Dword(b, 4), dacl = Dword(b, 16);
  if (owner != 0) out.owner = SidText(b, owner);
  // The control word starts at byte 2, and SE_DACL_PRESENT (0x0004) lies in its low byte, so one
  // byte is enough.
  out.daclPresent = (b[2] & SE_DACL_PRESENT) != 0;
  if (dacl != 0) {
    out.aclRevision = b[dacl];
    out.aclSize = b[dacl + 2] | (b[dacl + 3] << 8);
    out.aceCount = b[dacl + 4] | (b[dacl + 5] << 8);
    if (out.aceCount > 0) {
      // The list header takes 8 bytes, so the first entry starts at dacl + 8: type, flags, a
      // two-byte size, the mask at dacl + 12 and the SID at dacl + 16. Further entries are not
      // read; a wrong count shows in aceCount.
      out.aceType = b[dacl + 8];
      out.aceFlags = b[dacl + 9];
      out.mask = Dword(b, dacl + 12);
      out.aceSid = SidText(b, dacl + 16);
    }
  }
  return out;
}

bool IsSharedRootSecurity(const ReadBack& s) {
  // The size adds up to 28: 8 for the list header, 8 for the entry's header and mask, 12 for a SID
  // with one sub-authority. Spare room at the end of the list would fail this check.
  return s.owner == "S-1-5-32-544" && s.daclPresent && s.aclRevision == 2 && s.aclSize == 8 + 8 + 12 &&
         s.aceCount == 1 && s.aceType == 0 && s.aceFlags == 0x03 && s.mask == 0xE0010000u && s.aceSid == "S-1-1-0";
}

// The base fixture supplies printer_ and inst_; this one adds the system directory and helpers
// that take Windows paths.
class SharedRootTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    HostSetFact("dir.system", "D:\\WINNT\\system32");
    MakeFolder(u"D:\\WINNT\\system32");
  }
  void TearDown() override {
    EnvResetProcessAnswersForTest();
    ServicesTest::TearDown();
  }
  std::string HostOf(const std::u16string& win) {
    std::string host;
    // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
    EXPECT_TRUE(HostMapPath(win, host));
    return host;
  }
  void MakeFolder(const std::u16string& win) { std::filesystem::create_directories(HostOf(win)); }
  void MakeFile(const std::u16string& win, const std::string& text = "x") {
    // Binary mode keeps "\r\n" as written. The parent folder must exist, since the stream creates
    // none and a failed open goes unreported here.
    std::ofstream(HostOf(win), std::ios::binary) << text;
  }
  bool Exists(const std::u16string& win) { return GetFileAttributesW(win.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Creates the key or opens the existing one, so a later call in the same test replaces the
  // recorded root. There is no way back to a missing value.
  void SetDriverKey(const char16_t* text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VARKO\\ZeltDrv", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::u16string v(text);
    // The size is in bytes and counts the terminator: C:\Data has 7 characters, which gives 16
    // bytes.
    ASSERT_EQ(RegSetValueExW(key, u"_ZELTDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                             static_cast<DWORD>((v.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Owner S-1-5-18 and an empty access list, to see whether a path is left alone.
  void MarkUntouched(const std::u16string& path) {
    // An absolute descriptor that merely points at the SID and the list below, so both must stay
    // alive until SetFileSecurityW has returned.
    SECURITY_DESCRIPTOR sd{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
    // Eight bytes are exactly a list header with no entries. The list must be aligned to four
    // bytes, which a plain byte array does not promise.
    alignas(4) uint8_t acl[8] = {};
    ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl), sizeof acl, ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, system, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl), FALSE));
    ASSERT_TRUE(SetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &sd));
    FreeSid(system);
  }
  // Either half of a securing step breaks this: a new owner changes the SID, a new access list
  // raises the count to 1.
  static bool Untouched(const ReadBack& s) { return s.owner == "S-1-5-18" && s.aceCount == 0; }
};

TEST_F(SharedRootTest, DefaultRootIsTheSystemDriveWithZelt) {
  struct Case {
    const char* system;
    int capacity;
    const char16_t* root;  // empty: refused
  } cases[] = {
      {"D:\\WINNT\\system32", MAX_PATH, u"D:\\_zelt"},
      {"C:\\Windows\\system32", MAX_PATH, u"C:\\_zelt"},
      {"D:\\WINNT\\system32", 9, u"D:\\_zelt"},  // exactly with its terminator
      {"D:\\WINNT\\system32", 8, u""},           // one short
      {"C:", MAX_PATH, u""},                     // no three characters to keep
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " capacity " + std::to_string(c.capacity));
    HostSetFact("dir.system", c.system);
    WCHAR buffer[MAX_PATH];
    // The marker proves that a refusal really empties the buffer: if it were left alone, the
    // comparison with the empty string would fail.
    buffer[0] = u'?';
    const int n = PathGetDefaultSharedRoot(buffer, c.capacity);
    EXPECT_EQ(std::u16string(buffer), c.root);
    EXPECT_EQ(n, static_cast<int>(std::u16string(c.root).size()));
  }
  EXPECT_EQ(PathGetDefaultSharedRoot(nullptr, MAX_PATH), 0);
}

TEST_F(SharedRootTest, CreateFolderMakesOneLevelAndAcceptsAnExistingFolder) {
  MakeFolder(u"C:\\have");
  MakeFile(u"C:\\file");
  struct Case {
    const char16_t* path;
    int result;
  } cases[] = {
      {u"C:\\new", 1}, {u"C:\\have", 1}, {u"C:\\no\\such", 0}, {u"C:\\file", 0}, {u"", 0},
  };
  // C:\no\such fails because its parent is missing. C:\file fails although the name exists, since
  // what is there is not a folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(HostToUtf8(c.path)));
    EXPECT_EQ(PathCreateFolder(c.path), c.result);
  }
  EXPECT_TRUE(GetFileAttributesW(u"C:\\new") & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(PathCreateFolder(nullptr), 0);
}

TEST_F(SharedRootTest, CreatingAnExistingRootSetsHiddenOwnerAndAccessList) {
  MakeFolder(u"D:\\_zelt");
  MakeFile(u"D:\\_zelt\\ZELT.INI");
  MarkUntouched(u"D:\\_zelt\\ZELT.INI");
  EXPECT_EQ(PathCreateSharedRoot(printer_), 1);
  // Compared for equality, so any attribute besides these two would fail as well.
  EXPECT_EQ(GetFileAttributesW(u"D:\\_zelt"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  const ReadBack root = Security(u"D:\\_zelt");
  EXPECT_TRUE(IsSharedRootSecurity(root)) << root.owner << " " << root.aceSid << " " << std::hex << root.mask;
  // Creation secures the folder alone.
  EXPECT_TRUE(Untouched(Security(u"D:\\_zelt\\ZELT.INI")));
}

TEST_F(SharedRootTest, CreatingAMissingRootMakesItAndAnUnreachableOneFails) {
  EXPECT_EQ(PathCreateSharedRootForInstance(&inst_), 1);
  EXPECT_TRUE(IsSharedRootSecurity(Security(u"D:\\_zelt")));
  // The recorded root has the right last component but its parent is missing, so the creation
  // fails and the result passes that on.
  SetDriverKey(u"C:\\no\\such\\_zelt");
  EXPECT_EQ(PathCreateSharedRoot(printer_), 0);
  EXPECT_FALSE(Exists(u"C:\\no\\such\\_zelt"));
  EXPECT_EQ(PathCreateSharedRootForInstance(nullptr), 0);
}

TEST_F(SharedRootTest, ResecuringCoversTheRootAndItsOwnFilesOnly) {
  MakeFolder(u"D:\\_zelt\\sub");
  MakeFile(u"D:\\_zelt\\ZELT.INI");
  MakeFile(u"D:\\_zelt\\user0000.yst");
  MakeFile(u"D:\\_zelt\\sub\\inner.ini");
  // A link a user placed in the root, to a file outside it.
  MakeFile(u"C:\\outside.ini");
  std::filesystem::create_symlink(HostOf(u"C:\\outside.ini"), HostOf(u"D:\\_zelt") + "/link.ini");
  // The stamp goes on the link's target, so a pass that followed the link would show up as a
  // changed descriptor outside the root.
  for (const char16_t* p : {u"D:\\_zelt\\sub", u"D:\\_zelt\\sub\\inner.ini", u"C:\\outside.ini"}) MarkUntouched(p);

  EXPECT_EQ(PathSecureSharedRootForPrinter(printer_), 1);
  for (const char16_t* p : {u"D:\\_zelt", u"D:\\_zelt\\ZELT.INI", u"D:\\_zelt\\user0000.yst"}) {
    SCOPED_TRACE(HostToUtf8(p));
    EXPECT_TRUE(IsSharedRootSecurity(Security(p)));
  }
  for (const char16_t* p : {u"D:\\_zelt\\sub", u"D:\\_zelt\\sub\\inner.ini", u"C:\\outside.ini"}) {
    SCOPED_TRACE(HostToUtf8(p));
    EXPECT_TRUE(Untouched(Security(p)));
  }
  // The instance form on NT 5 and later takes the same road.
  MakeFile(u"D:\\_zelt\\later.ini");
  // The file was made after the first pass, which therefore cannot have secured it.
  PathSecureSharedRoot(&inst_);
  EXPECT_TRUE(IsSharedRootSecurity(Security(u"D:\\_zelt\\later.ini")));
}

TEST_F(SharedRootTest, ARootOfAnotherNameKeepsItsDescriptor) {
  MakeFolder(u"C:\\Data");
  MakeFile(u"C:\\Data\\ZELT.INI");
  MarkUntouched(u"C:\\Data");
  MarkUntouched(u"C:\\Data\\ZELT.INI");
  SetDriverKey(u"C:\\Data");
  // The last component is Data, so creation accepts the existing folder and returns 1 without
  // touching it, while securing refuses with 0.
  EXPECT_EQ(PathCreateSharedRoot(printer_), 1);
  EXPECT_EQ(PathSecureSharedRootForPrinter(printer_), 0);
  EXPECT_TRUE(Untouched(Security(u"C:\\Data")));
  EXPECT_TRUE(Untouched(Security(u"C:\\Data\\ZELT.INI")));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data") & FILE_ATTRIBUTE_HIDDEN, 0u);
  // A root set-up recorded under another folder is still its own.
  SetDriverKey(u"C:\\Data\\_ZELT\\");
  // Neither letter case nor a trailing backslash matters: the last component is taken as _ZELT and
  // matches "_zelt".
  EXPECT_EQ(PathIsOwnSharedRoot(u"C:\\Data\\_ZELT\\"), 1);
  EXPECT_EQ(PathCreateSharedRoot(printer_), 1);
  EXPECT_TRUE(IsSharedRootSecurity(Security(u"C:\\Data\\_ZELT")));
}

// A print server names the folder; the client's root is a "_zelt" folder
// inside it, and only that folder is made the driver's own.
TEST_F(SharedRootTest, AClientRootIsAZeltFolderInsideTheFolderTheServerNames) {
  MakeFolder(u"C:\\Users\\Public");
  MarkUntouched(u"C:\\Users\\Public");
  ASSERT_TRUE(HostSetPrinterServer(kHostSamplePrinterName, u"\\\\SERVER"));
  const std::u16string v = u"C:\\Users\\Public";
  ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"_ZELTDirectoryClient", REG_SZ,
                                 {reinterpret_cast<const BYTE*>(v.c_str()), (v.size() + 1) * 2}));
  // The root becomes C:\Users\Public\_zelt. Its own last component passes the name check, so it is
  // secured, while the folder named by the server keeps its stamp and stays visible.
  EXPECT_EQ(PathCreateSharedRoot(printer_), 1);
  EXPECT_EQ(PathSecureSharedRootForPrinter(printer_), 1);
  EXPECT_TRUE(IsSharedRootSecurity(Security(v + u"\\_zelt")));
  EXPECT_TRUE(Untouched(Security(v)));
  EXPECT_EQ(GetFileAttributesW(v.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(SharedRootTest, RemovingTheDefaultRootOnlyWhenTheMachineRootIsElsewhere) {
  struct Case {
    const char16_t* machineRoot;  // null: no value
    int result;
  } cases[] = {
      {nullptr, 0},
      {u"", 0},
      {u"D:\\_zelt", 0},
      {u"d:\\_ZELT\\", 0},
      {u"D:\\Other\\_zelt", 1},
  };
  // The order of the cases matters: the one without a value must come first, because SetDriverKey
  // cannot take a value away again. The tree is rebuilt in each round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machineRoot ? HostToUtf8(c.machineRoot) : "none");
    MakeFolder(u"D:\\_zelt\\sub");
    MakeFile(u"D:\\_zelt\\ZELT.INI");
    MakeFile(u"D:\\_zelt\\sub\\user0000.yst");
    if (c.machineRoot != nullptr) SetDriverKey(c.machineRoot);
    EXPECT_EQ(PathRemoveSharedRoot(), c.result);
    EXPECT_EQ(Exists(u"D:\\_zelt"), c.result == 0);
    EXPECT_EQ(Exists(u"D:\\_zelt\\sub\\user0000.yst"), c.result == 0);
  }
}

TEST_F(SharedRootTest, TheTreeWalkRemovesLinksAndNeverWhatTheyName) {
  // Without a machine root elsewhere the removal would refuse, and the links would never be met.
  SetDriverKey(u"D:\\Other\\_zelt");
  MakeFolder(u"C:\\keep\\deeper");
  MakeFile(u"C:\\keep\\a.yst");
  MakeFile(u"C:\\keep\\deeper\\b.yst");
  MakeFile(u"C:\\keep.ini");
  MakeFolder(u"D:\\_zelt");
  std::filesystem::create_directory_symlink(HostOf(u"C:\\keep"), HostOf(u"D:\\_zelt") + "/folderlink");
  std::filesystem::create_symlink(HostOf(u"C:\\keep.ini"), HostOf(u"D:\\_zelt") + "/filelink.ini");
  EXPECT_EQ(PathRemoveSharedRoot(), 1);
  // A folder that still holds entries cannot be removed, so this also shows that both links are
  // gone.
  EXPECT_FALSE(Exists(u"D:\\_zelt"));
  for (const char16_t* p : {u"C:\\keep\\a.yst", u"C:\\keep\\deeper\\b.yst", u"C:\\keep.ini"}) {
    SCOPED_TRACE(HostToUtf8(p));
    EXPECT_TRUE(Exists(p));
  }
  EXPECT_EQ(PathDeleteTree(u"C:\\missing"), 0);
  EXPECT_EQ(PathDeleteTree(nullptr), 0);
}

TEST_F(SharedRootTest, DescriptorBuildersHoldExactlyTheirOnePart) {
  // The builders return the absolute form, so the parts can be read through the structure's
  // pointers. Each result goes back through its own Free function.
  auto* owner = static_cast<SECURITY_DESCRIPTOR*>(MakeAdministratorsOwner());
  ASSERT_NE(owner, nullptr);
  EXPECT_NE(owner->Owner, nullptr);
  EXPECT_EQ(owner->Dacl, nullptr);
  EXPECT_EQ(owner->Control & SE_DACL_PRESENT, 0);
  FreeOwnerDescriptor(owner);
  auto* dacl = static_cast<SECURITY_DESCRIPTOR*>(MakeAllUsersModifyDacl());
  ASSERT_NE(dacl, nullptr);
  EXPECT_EQ(dacl->Owner, nullptr);
  ASSERT_NE(dacl->Dacl, nullptr);
  // Masking both bits checks that the list is marked present and also that it is not marked as
  // defaulted.
  EXPECT_EQ(dacl->Control & (SE_DACL_PRESENT | SE_DACL_DEFAULTED), SE_DACL_PRESENT);
  EXPECT_EQ(dacl->Dacl->AclSize, 28);
  EXPECT_TRUE(IsValidAcl(dacl->Dacl));
  FreeDaclDescriptor(dacl);
  FreeOwnerDescriptor(nullptr);
  FreeDaclDescriptor(nullptr);
  EXPECT_EQ(ApplySharedAccess(nullptr, 0), 0);
}

TEST_F(SharedRootTest, WritingAKeyPutsTheLastWriteTimeBack) {
  const std::u16string file = u"C:\\model.ini";
  MakeFile(file, "[S]\r\nold=1\r\n");
  // Far enough in the past that a write which did not restore the time could not pass by chance.
  FILETIME old{0x12345600u, 0x01C00000u};  // 2001
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  // The handle shares nothing, so it has to be closed before the writes; mode 1 could not open the
  // file while it is held.
  CloseHandle(h);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    // Gives v0 and then v1, so the second round cannot pass on the value the first one left
    // behind.
    const std::u16string value = u"v" + std::u16string(1, static_cast<char16_t>(u'0' + mode));
    EXPECT_EQ(WriteKeyKeepTime(u"S", u"key", value.c_str(), file.c_str(), mode), 1);
    WCHAR read[16] = {};
    IniReadString(u"S", u"key", u"", read, 16, file.c_str());
    EXPECT_EQ(std::u16string(read), value);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, old.dwLowDateTime);
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, old.dwHighDateTime);
  }
}

TEST_F(SharedRootTest, WritingAKeyInModeOneCreatesAMissingFile) {
  const std::u16string file = u"C:\\fresh.ini";
  EXPECT_EQ(WriteKeyKeepTime(u"BatchInstallDone", u"BatchInstallDone", u"1", file.c_str(), 1), 1);
  WCHAR read[8] = {};
  IniReadString(u"BatchInstallDone", u"BatchInstallDone", u"", read, 8, file.c_str());
  EXPECT_EQ(std::u16string(read), u"1");
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  auto ticks = [](FILETIME t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  // Back at the moment the open made the file (within a second).
  const uint64_t written = ticks(data.ftLastWriteTime), created = ticks(data.ftCreationTime);
  // File times count 100-nanosecond ticks, so 10,000,000 is one second. The smaller is taken from
  // the larger because an unsigned difference would wrap to a huge number.
  EXPECT_LT(written > created ? written - created : created - written, 10000000u);
}

TEST_F(SharedRootTest, WritingAKeyInModeOneToAFileHeldOpenWritesNothing) {
  const std::u16string file = u"C:\\held.ini";
  MakeFile(file, "[S]\r\nold=1\r\n");
  // A share mode of 0 makes a second open fail, so mode 1 cannot read the time and gives up before
  // writing.
  HANDLE held = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WriteKeyKeepTime(u"S", u"key", u"new", file.c_str(), 1), 0);
  // Released before the read-back; otherwise the read could fail and return its default, which
  // would look like the expected result.
  CloseHandle(held);
  WCHAR read[16] = {};
  IniReadString(u"S", u"key", u"none", read, 16, file.c_str());
  EXPECT_EQ(std::u16string(read), u"none");
  // A null file gives 0 even in mode 0, which does not depend on reading the time.
  EXPECT_EQ(WriteKeyKeepTime(u"S", u"key", u"new", nullptr, 0), 0);
}

TEST_F(SharedRootTest, LocalAppDataLowComesFromTheShellAndFitsOrFails) {
  WCHAR local[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local), S_OK);
  // The test host's low folder is the local one with "Low" appended: a path ending in Local
  // becomes one ending in LocalLow.
  const std::u16string expected = std::u16string(local) + u"Low";
  WCHAR buffer[MAX_PATH] = {};
  ASSERT_EQ(PathGetLocalAppDataLow(buffer, MAX_PATH), 1);
  EXPECT_EQ(std::u16string(buffer), expected);
  struct Case {
    int capacity;
    const char* absentDll;
    const char* folderAbsent;
    int result;
  } cases[] = {
      {static_cast<int>(expected.size()) + 1, "", "0", 1},
      {static_cast<int>(expected.size()), "", "0", 0},  // no room for the terminator
      {MAX_PATH, "ole32.dll", "0", 0},
      {MAX_PATH, "shell32.dll", "0", 0},
      {MAX_PATH, "", "1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.capacity) + " " + c.absentDll + " " + c.folderAbsent);
    // Both facts are set in each round, so a library or folder made absent for one case does not
    // stay absent for the next.
    HostSetFact("system.absent", c.absentDll);
    HostSetFact("shell.localLowAbsent", c.folderAbsent);
    WCHAR out[MAX_PATH] = {};
    EXPECT_EQ(PathGetLocalAppDataLow(out, c.capacity), c.result);
    // The text is compared on success alone; what a failed call leaves in the buffer is not pinned
    // down here.
    if (c.result == 1) EXPECT_EQ(std::u16string(out), expected);
  }
  EXPECT_EQ(PathGetLocalAppDataLow(nullptr, MAX_PATH), 0);
}

}  // namespace
