// Descriptors of files: recorded at creation, replaced and read back, moved
// and dropped with the file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/security.h"
#include "testsupport/host_fixture.h"

namespace {

// A descriptor whose list allows one mask to Everyone, with a given flag on
// the entry.
struct WorldDescriptor {
  PSID everyone = nullptr;
  // 64 bytes are ample: the list header takes 8, and the one entry 20, made of a 4-byte header,
  // the 4-byte mask and a 12-byte SID.
  std::vector<BYTE> acl = std::vector<BYTE>(64);
  SECURITY_DESCRIPTOR sd{};
  explicit WorldDescriptor(DWORD mask, DWORD aceFlags = 0) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    InitializeAcl(reinterpret_cast<PACL>(acl.data()), static_cast<DWORD>(acl.size()), ACL_REVISION);
    AddAccessAllowedAceEx(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, aceFlags, mask, everyone);
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    // The descriptor stores a pointer to the list and does not copy it, so acl must neither move
    // nor be resized while sd is in use. This is also why copying the struct is ruled out below.
    SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE);
  }
  ~WorldDescriptor() { FreeSid(everyone); }
  WorldDescriptor(const WorldDescriptor&) = delete;
  WorldDescriptor& operator=(const WorldDescriptor&) = delete;
};

// The first entry of a self-relative descriptor's list: {flags, mask}; -1s
// without one.
std::pair<int, int64_t> FirstEntry(const std::vector<BYTE>& sd) {
  DWORD at = 0;
  // In a self-relative descriptor the four offsets follow a 4-byte head: owner at 4, group at 8,
  // system list at 12 and the access list at 16. An offset of zero means there is no list.
  std::memcpy(&at, sd.data() + 16, 4);
  // The 16 bytes are the 8-byte list header, the 4-byte entry header and the 4-byte mask, which is
  // as far as the reads below go.
  if (at == 0 || at + 16 > sd.size()) return {-1, -1};
  WORD count = 0;
  std::memcpy(&count, sd.data() + at + 4, 2);
  if (count == 0) return {-1, -1};
  DWORD mask = 0;
  std::memcpy(&mask, sd.data() + at + 12, 4);
  // The entry starts at 8 with its type, so its flags are at 9. The mask is returned in 64 bits,
  // which keeps GENERIC_READ, the top bit of a DWORD, positive and apart from the -1 of a missing
  // entry.
  return {sd[at + 9], mask};
}

std::vector<BYTE> Read(const std::u16string& path, SECURITY_INFORMATION info = DACL_SECURITY_INFORMATION) {
  DWORD needed = 0;
  // The first call passes no buffer and is expected to fail with the size needed. Success or
  // another error here gives an empty result.
  if (GetFileSecurityW(path.c_str(), info, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return {};
  std::vector<BYTE> sd(needed);
  if (!GetFileSecurityW(path.c_str(), info, sd.data(), needed, &needed)) return {};
  return sd;
}

bool MakeFile(const std::u16string& path, SECURITY_DESCRIPTOR* sd) {
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), sd, FALSE};
  // CREATE_ALWAYS also succeeds on an existing file, which lets a test offer a second descriptor
  // for the same path.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, sd != nullptr ? &sa : nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // Nothing else is called on this way out, so the caller can still read the error of CreateFileW.
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

class FileSecurityTest : public HostTest {};

TEST_F(FileSecurityTest, AFileMadeWithADescriptorKeepsIt) {
  WorldDescriptor d(GENERIC_READ | GENERIC_WRITE);
  const std::u16string path = u"C:\\secured.ini";
  ASSERT_TRUE(MakeFile(path, &d.sd));
  EXPECT_EQ(FirstEntry(Read(path)), (std::pair<int, int64_t>{0, GENERIC_READ | GENERIC_WRITE}));
  // Opening it again with another descriptor changes nothing: only a file
  // the call makes takes one.
  WorldDescriptor other(GENERIC_ALL);
  ASSERT_TRUE(MakeFile(path, &other.sd));
  EXPECT_EQ(FirstEntry(Read(path)), (std::pair<int, int64_t>{0, GENERIC_READ | GENERIC_WRITE}));
}

TEST_F(FileSecurityTest, SetReplacesTheNamedPartsAndTheRecordFollowsTheFile) {
  const std::u16string path = u"C:\\plain.ini";
  ASSERT_TRUE(MakeFile(path, nullptr));
  // The owner is asked for as well, so that the test can see that replacing the access list leaves
  // that part alone.
  const std::vector<BYTE> before = Read(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
  ASSERT_FALSE(before.empty()) << "a file without a record has its maker's default";
  WorldDescriptor d(GENERIC_READ, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  ASSERT_TRUE(SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, &d.sd));
  const std::vector<BYTE> after = Read(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
  EXPECT_EQ(FirstEntry(after), (std::pair<int, int64_t>{OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, GENERIC_READ}));
  // Bytes 4 to 7 hold the offset of the owner, so this compares its position and not the SID
  // itself.
  EXPECT_EQ(std::memcmp(before.data() + 4, after.data() + 4, 4), 0) << "the owner part stays where it was";

  ASSERT_TRUE(MoveFileW(path.c_str(), u"C:\\moved.ini"));
  // The descriptor set under the old name is found under the new one, so it moved along with the
  // file.
  EXPECT_EQ(FirstEntry(Read(u"C:\\moved.ini")).second, GENERIC_READ);
  ASSERT_TRUE(DeleteFileW(u"C:\\moved.ini"));
  // A new file of the same name starts without the old record.
  ASSERT_TRUE(MakeFile(u"C:\\moved.ini", nullptr));
  EXPECT_NE(FirstEntry(Read(u"C:\\moved.ini")).second, GENERIC_READ);
}

TEST_F(FileSecurityTest, Errors) {
  WorldDescriptor d(GENERIC_READ);
  ASSERT_TRUE(MakeFile(u"C:\\here.ini", nullptr));
  struct Case {
    const char* what;
    const char16_t* path;
    bool badDescriptor;
    DWORD error;
  };
  const Case cases[] = {
      {"missing file", u"C:\\none.ini", false, ERROR_FILE_NOT_FOUND},
      {"missing folder", u"C:\\nofolder\\none.ini", false, ERROR_PATH_NOT_FOUND},
      {"invalid descriptor", u"C:\\here.ini", true, ERROR_INVALID_SECURITY_DESCR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SECURITY_DESCRIPTOR bad{};
    // A revision other than SECURITY_DESCRIPTOR_REVISION is enough to make the descriptor invalid.
    bad.Revision = 7;
    // The missing paths get a valid descriptor and the bad descriptor an existing file, so each
    // case has a single reason to fail.
    EXPECT_FALSE(SetFileSecurityW(c.path, DACL_SECURITY_INFORMATION, c.badDescriptor ? &bad : &d.sd));
    EXPECT_EQ(GetLastError(), c.error);
  }
  DWORD needed = 0;
  EXPECT_FALSE(GetFileSecurityW(u"C:\\none.ini", DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A buffer one byte short gives the size needed.
  const std::vector<BYTE> whole = Read(u"C:\\here.ini");
  // The size comes from a complete read, so one byte less is the largest buffer that must still be
  // refused.
  std::vector<BYTE> shortBuffer(whole.size() - 1);
  EXPECT_FALSE(GetFileSecurityW(u"C:\\here.ini", DACL_SECURITY_INFORMATION, shortBuffer.data(),
                                static_cast<DWORD>(shortBuffer.size()), &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, whole.size());
  // A descriptor that cannot be read makes no file.
  SECURITY_DESCRIPTOR bad{};
  bad.Revision = 7;
  EXPECT_FALSE(MakeFile(u"C:\\refused.ini", &bad));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR);
  // The attributes can't be read because the refused call left no file behind, not even an empty
  // one.
  EXPECT_EQ(GetFileAttributesW(u"C:\\refused.ini"), INVALID_FILE_ATTRIBUTES);
  // Entry flags outside the inheritance flags are refused.
  std::vector<BYTE> acl(64);
  InitializeAcl(reinterpret_cast<PACL>(acl.data()), 64, ACL_REVISION);
  // The list is freshly set up and has room for the entry, which leaves the flags as the only
  // reason to refuse.
  EXPECT_FALSE(AddAccessAllowedAceEx(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, 0x80, GENERIC_READ, d.everyone));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST_F(FileSecurityTest, AFolderMadeWithADescriptorKeepsIt) {
  WorldDescriptor d(GENERIC_ALL, OBJECT_INHERIT_ACE);
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), &d.sd, FALSE};
  ASSERT_TRUE(CreateDirectoryW(u"C:\\shared", &sa));
  EXPECT_EQ(FirstEntry(Read(u"C:\\shared")), (std::pair<int, int64_t>{OBJECT_INHERIT_ACE, GENERIC_ALL}));
  // Removing the folder must drop its record too, or the folder made next under the same name
  // would take over the old entry.
  ASSERT_TRUE(RemoveDirectoryW(u"C:\\shared"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\shared", nullptr));
  // The pair differs as soon as either the flags or the mask do, so the default may share one of
  // them with the old entry.
  EXPECT_NE(FirstEntry(Read(u"C:\\shared")), (std::pair<int, int64_t>{OBJECT_INHERIT_ACE, GENERIC_ALL}));
}

}  // namespace
