// Symbolic links as the file functions see them, the known-folder query of
// "shell32.dll" with the task memory of "ole32.dll", and the file-security
// calls of the host.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/security.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/shell.h"
#include "testsupport/host_fixture.h"

namespace {

// Checks the file, folder and security calls against a small tree that SetUp builds anew for each
// test: a target folder with a nested file, a target file, and one link to each. The tree is made
// through the host's own file system, while the checks go through the Windows-style calls, so the
// two views are compared. HostOf translates between them. The link tests read attributes before
// and after removal, and the security test reuses the target file as its subject.
class LinksTest : public HostTest {
 protected:
  // A non-void helper can't use ASSERT_TRUE, so a failed mapping is recorded and the test runs on
  // with whatever the string holds.
  std::string HostOf(const std::u16string& win) {
    std::string host;
    EXPECT_TRUE(HostMapPath(win, host));
    return host;
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next step. The parent folder must already exist, as ofstream creates none.
  void MakeFile(const std::u16string& win) { std::ofstream(HostOf(win)) << "x"; }
  bool Exists(const std::u16string& win) { return GetFileAttributesW(win.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // A failed search returns a value with all bits set, so the masked comparisons in the tests fail
  // for a missing entry too.
  DWORD FoundAttributes(const std::u16string& win) {
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(win.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
    FindClose(h);
    return data.dwFileAttributes;
  }
  void SetUp() override {
    std::filesystem::create_directories(HostOf(u"C:\\target\\inner"));
    MakeFile(u"C:\\target\\inner\\kept.txt");
    MakeFile(u"C:\\target.txt");
    std::filesystem::create_directories(HostOf(u"C:\\links"));
    std::filesystem::create_directory_symlink(HostOf(u"C:\\target"), HostOf(u"C:\\links") + "/dir");
    std::filesystem::create_symlink(HostOf(u"C:\\target.txt"), HostOf(u"C:\\links") + "/file.txt");
  }
};

TEST_F(LinksTest, ASearchReportsALinkAsAReparsePoint) {
  EXPECT_EQ(FoundAttributes(u"C:\\links\\dir"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  // The mask ignores unrelated attributes but still demands that the directory bit is clear.
  EXPECT_EQ(FoundAttributes(u"C:\\links\\file.txt") & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
            FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(FoundAttributes(u"C:\\target") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

TEST_F(LinksTest, RemovingALinkLeavesWhatItNames) {
  // The refused calls come first, because the later rows remove the same links.
  struct Case {
    const char16_t* link;
    bool asFolder;
    BOOL result;
    DWORD error;
  } cases[] = {
      {u"C:\\links\\dir", false, FALSE, ERROR_ACCESS_DENIED},  // a folder link is no file
      {u"C:\\links\\file.txt", true, FALSE, ERROR_DIRECTORY},
      {u"C:\\links\\dir", true, TRUE, 0},
      {u"C:\\links\\file.txt", false, TRUE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HostToUtf8(c.link) + (c.asFolder ? " RemoveDirectoryW" : " DeleteFileW"));
    // Clears the code left by the previous row, so that a refusal has to set its own.
    SetLastError(0);
    EXPECT_EQ(c.asFolder ? RemoveDirectoryW(c.link) : DeleteFileW(c.link), c.result);
    if (!c.result) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(Exists(c.link), !c.result);
  }
  // The file sits two levels down, so it would show a removal that went through the link into the
  // folder.
  EXPECT_TRUE(Exists(u"C:\\target\\inner\\kept.txt"));
  EXPECT_TRUE(Exists(u"C:\\target.txt"));
}

TEST_F(LinksTest, TheKnownLowFolderIsTheProfilesLocalLow) {
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  HMODULE ole = LoadLibraryW(u"ole32.dll");
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(ole, nullptr);
  using KnownFn = HRESULT (*)(REFKNOWNFOLDERID, DWORD, HANDLE, LPWSTR*);
  auto known = reinterpret_cast<KnownFn>(GetProcAddress(shell, "SHGetKnownFolderPath"));
  auto release = reinterpret_cast<void (*)(LPVOID)>(GetProcAddress(ole, "CoTaskMemFree"));
  ASSERT_NE(known, nullptr);
  ASSERT_NE(release, nullptr);
  // With exactly 16 bytes, the memcmp below covers the whole identifier.
  static_assert(sizeof(KNOWNFOLDERID) == 16);
  const uint8_t pinned[16] = {0xA4, 0xA1, 0x20, 0xA5, 0x80, 0x17, 0xF6, 0x4F,
                              0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16};
  EXPECT_EQ(std::memcmp(&FOLDERID_LocalAppDataLow, pinned, 16), 0);

  WCHAR local[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local), S_OK);
  LPWSTR path = nullptr;
  ASSERT_EQ(known(FOLDERID_LocalAppDataLow, 0, nullptr, &path), S_OK);
  ASSERT_NE(path, nullptr);
  // The expected path is derived from the local folder: one ending in "Local" must give
  // "LocalLow".
  EXPECT_EQ(std::u16string(path), std::u16string(local) + u"Low");
  release(path);

  KNOWNFOLDERID other = FOLDERID_LocalAppDataLow;
  // Flips one bit in the last byte, 0x16 to 0x17, so a lookup comparing just part of the
  // identifier would wrongly match.
  other.Data4[7] ^= 1;
  // A non-null marker, never dereferenced, shows that the failing call itself clears the output.
  path = reinterpret_cast<LPWSTR>(1);
  EXPECT_EQ(known(other, 0, nullptr, &path), E_FAIL);
  EXPECT_EQ(path, nullptr);
  HostSetFact("shell.localLowAbsent", "1");
  path = reinterpret_cast<LPWSTR>(1);
  EXPECT_EQ(known(FOLDERID_LocalAppDataLow, 0, nullptr, &path), E_FAIL);
  EXPECT_EQ(path, nullptr);
  // Freeing null must be harmless.
  release(nullptr);
  FreeLibrary(ole);
  FreeLibrary(shell);
}

TEST_F(LinksTest, TheSharedWindowsDirectoryIsTheWindowsDirectory) {
  WCHAR a[MAX_PATH] = {}, b[MAX_PATH] = {};
  EXPECT_EQ(GetSystemWindowsDirectoryW(a, MAX_PATH), GetWindowsDirectoryW(b, MAX_PATH));
  EXPECT_EQ(std::u16string(a), std::u16string(b));
}

TEST_F(LinksTest, FileSecurityKeepsThePartNotSetAndReportsItsSize) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &admins));
  // 8 bytes of list header, 8 of entry header and access mask, and 12 for a SID with one
  // subauthority: 28, exactly full after one entry.
  alignas(4) uint8_t aclBytes[8 + 8 + 12] = {};
  auto* acl = reinterpret_cast<PACL>(aclBytes);
  ASSERT_TRUE(InitializeAcl(acl, sizeof aclBytes, ACL_REVISION));
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone));
  ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, GENERIC_READ,
                                    everyone));
  // The first entry follows the 8-byte list header, and its flags are its second byte.
  EXPECT_EQ(aclBytes[8 + 1], OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  SECURITY_DESCRIPTOR owner{}, dacl{};
  InitializeSecurityDescriptor(&owner, SECURITY_DESCRIPTOR_REVISION);
  InitializeSecurityDescriptor(&dacl, SECURITY_DESCRIPTOR_REVISION);
  // The descriptor stores pointers, not copies, so the SID and the list must outlive its use; the
  // SIDs are freed last.
  SetSecurityDescriptorOwner(&owner, admins, FALSE);
  SetSecurityDescriptorDacl(&dacl, TRUE, acl, FALSE);

  EXPECT_TRUE(SetFileSecurityW(u"C:\\target.txt", OWNER_SECURITY_INFORMATION, &owner));
  // Names only the access list, so the owner set by the previous call must survive.
  EXPECT_TRUE(SetFileSecurityW(u"C:\\target.txt", DACL_SECURITY_INFORMATION, &dacl));
  const DWORD both = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  EXPECT_FALSE(GetFileSecurityW(u"C:\\target.txt", both, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // A self-relative descriptor: 20 for its header, 16 for the owner SID with two subauthorities (8
  // + 2 * 4), and 28 for the list, 64 in all.
  EXPECT_EQ(needed, 20u + 16u + 28u);
  std::vector<uint8_t> sd(needed);
  ASSERT_TRUE(GetFileSecurityW(u"C:\\target.txt", both, sd.data(), needed, &needed));
  EXPECT_TRUE(IsValidSecurityDescriptor(sd.data()));

  SetLastError(0);
  EXPECT_FALSE(SetFileSecurityW(u"C:\\missing.txt", OWNER_SECURITY_INFORMATION, &owner));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  FreeSid(admins);
  FreeSid(everyone);
}

}  // namespace
