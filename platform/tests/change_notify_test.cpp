// Folder change notifications: a handle is signaled by the kinds of change
// its filter names, in its own folder, made here or in another process,
// and stays signaled until it is re-armed.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "testsupport/host_fixture.h"

namespace {

// Drives the change notification calls against folders on the host file system, with
// WaitForSingleObject showing whether a handle has signaled. The fixture makes two sibling
// folders, and tests change them through the Windows file calls or directly on the mapped host
// paths. A handle must be open before the change it is to report, so the tests first open it, then
// act, then poll. Two tests fork so that the change comes from another process.
const std::u16string kFolder = u"C:\\Windows\\Temp\\watched";
const std::u16string kOther = u"C:\\Windows\\Temp\\other";
// The same-size rewrites below depend on the last-write bit: "wxyz" over "abcd" leaves four bytes
// under the same name.
constexpr DWORD kContent = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES;

class ChangeNotifyTest : public HostTest {
 protected:
  // CreateDirectoryW fails on a folder that already exists, so both folders must be gone before
  // this runs again within one test.
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(kFolder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(kOther.c_str(), nullptr));
    Write(kFolder + u"\\file.txt", "abcd");
    Write(kOther + u"\\file.txt", "abcd");
  }
  // EXPECT is used because gtest's ASSERT macros need a function returning void. A failed mapping
  // is recorded and the test continues with whatever host holds.
  static std::string Host(const std::u16string& path) {
    std::string host;
    EXPECT_TRUE(HostMapPath(path, host));
    return host;
  }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file, so the change is complete when this returns. An existing file is emptied first and a
  // missing one is created.
  static void Write(const std::u16string& path, const std::string& bytes) {
    std::ofstream(Host(path), std::ios::binary | std::ios::trunc) << bytes;
  }
  // A timeout of 0 polls without blocking. False covers every result but WAIT_OBJECT_0, so
  // WAIT_FAILED reads the same as WAIT_TIMEOUT.
  static bool Signaled(HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }
};

TEST_F(ChangeNotifyTest, EachKindOfChangeInTheFolderSignalsAndOnlyThose) {
  struct Case {
    const char* change;
    DWORD filter;
    std::function<void()> act;
    bool signals;
  } cases[] = {
      {"bytes rewritten in place, same size", kContent, [] { Write(kFolder + u"\\file.txt", "wxyz"); }, true},
      {"new file", kContent, [] { Write(kFolder + u"\\new.txt", "1"); }, true},
      {"file deleted", kContent, [] { DeleteFileW((kFolder + u"\\file.txt").c_str()); }, true},
      {"file renamed within", kContent,
       [] { MoveFileW((kFolder + u"\\file.txt").c_str(), (kFolder + u"\\moved.txt").c_str()); }, true},
      {"file replaced by rename from elsewhere", kContent,
       [] {
         // SetUp already put a file.txt in the target folder, so the move needs the replace flag
         // to succeed.
         MoveFileExW((kOther + u"\\file.txt").c_str(), (kFolder + u"\\file.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
       },
       true},
      {"attributes set", kContent,
       [] { SetFileAttributesW((kFolder + u"\\file.txt").c_str(), FILE_ATTRIBUTE_HIDDEN); }, true},
      {"change in another folder", kContent, [] { Write(kOther + u"\\file.txt", "wxyz"); }, false},
      {"file only read", kContent, [] { std::ifstream(Host(kFolder + u"\\file.txt")).get(); }, false},
      {"bytes rewritten, names watched only", FILE_NOTIFY_CHANGE_FILE_NAME,
       [] { Write(kFolder + u"\\file.txt", "wxyz"); }, false},
      {"new file, names watched only", FILE_NOTIFY_CHANGE_FILE_NAME, [] { Write(kFolder + u"\\new.txt", "1"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // gtest has already run SetUp once, so even the first case tears down and rebuilds; without
    // this, a deleted or renamed file.txt would leak into the next case.
    TearDown();
    // With an error code, remove_all reports failure there instead of throwing out of the test.
    std::error_code ec;
    std::filesystem::remove_all(Host(kFolder), ec);
    std::filesystem::remove_all(Host(kOther), ec);
    SetUp();
    HANDLE h = FindFirstChangeNotificationW(kFolder.c_str(), FALSE, c.filter);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The files SetUp wrote predate the handle and must not count as changes.
    EXPECT_FALSE(Signaled(h));
    c.act();
    EXPECT_EQ(Signaled(h), c.signals);
    EXPECT_EQ(Signaled(h), c.signals) << "a signal stays until the handle is re-armed";
    EXPECT_TRUE(FindCloseChangeNotification(h));
  }
}

TEST_F(ChangeNotifyTest, ReArmingWaitsForTheNextChange) {
  HANDLE h = FindFirstChangeNotificationW(kFolder.c_str(), FALSE, kContent);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  HANDLE second = FindFirstChangeNotificationW(kFolder.c_str(), FALSE, kContent);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  Write(kFolder + u"\\file.txt", "1234");
  EXPECT_TRUE(Signaled(h));
  ASSERT_TRUE(FindNextChangeNotification(h));
  EXPECT_FALSE(Signaled(h));
  EXPECT_TRUE(Signaled(second)) << "handles on one folder are re-armed one by one";
  // "5678" has the same length as "1234", so the re-armed handle must notice a rewrite that leaves
  // the size alone.
  Write(kFolder + u"\\file.txt", "5678");
  EXPECT_TRUE(Signaled(h));
  FindCloseChangeNotification(h);
  FindCloseChangeNotification(second);
}

TEST_F(ChangeNotifyTest, AFolderRemovedOrMovedStaysSignaledForGood) {
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "moved" : "removed");
    const std::u16string folder = kFolder + (move ? u"\\m" : u"\\r");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    HANDLE h = FindFirstChangeNotificationW(folder.c_str(), FALSE, kContent);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    if (move) {
      // The rename goes straight to the host file system, so the handle has to notice it without
      // help from a Windows move call.
      std::filesystem::rename(Host(folder), Host(kOther + u"\\m"));
    } else {
      ASSERT_TRUE(RemoveDirectoryW(folder.c_str()));
    }
    EXPECT_TRUE(Signaled(h));
    // Re-arming succeeds even though the folder is gone from its path, yet it does not clear the
    // signal.
    ASSERT_TRUE(FindNextChangeNotification(h));
    EXPECT_TRUE(Signaled(h));
    FindCloseChangeNotification(h);
  }
}

TEST_F(ChangeNotifyTest, AChangeByAnotherProcessIsSeenRightAfterIt) {
  HANDLE h = FindFirstChangeNotificationW(kFolder.c_str(), FALSE, kContent);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A child shares the parent's watches but must not take its events:
    // to it the handle is signaled, whatever happened.
    const bool sawSignal = Signaled(h);
    // The poll above comes first so that the child's own write cannot be what signaled the handle.
    Write(kFolder + u"\\file.txt", "from the child");
    // _exit ends the child here, so it does not run the rest of the test program; the exit code
    // carries its poll result to the parent.
    _exit(sawSignal ? 0 : 1);
  }
  int status = 0;
  // Reaping the child first guarantees its write is finished before the parent polls.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Signaled(h));
  FindCloseChangeNotification(h);
}

TEST_F(ChangeNotifyTest, AWaitWithATimeOutEndsAtTheChangeOrTheTime) {
  HANDLE h = FindFirstChangeNotificationW(kFolder.c_str(), FALSE, kContent);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Nothing has changed yet, so the full 20 ms must pass.
  EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Write(kFolder + u"\\late.txt", "x");
    _exit(0);
  }
  // The child may write before or during this wait; both orders end in WAIT_OBJECT_0 because a
  // signal stays. A missed change would hang the test here.
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  FindCloseChangeNotification(h);
}

TEST_F(ChangeNotifyTest, BadRequestsFailWithTheWindowsErrors) {
  struct Case {
    const char* what;
    const char16_t* path;
    BOOL subtree;
    DWORD filter;
    DWORD error;
  } cases[] = {
      {"no path", nullptr, FALSE, kContent, ERROR_INVALID_PARAMETER},
      {"no filter", kFolder.c_str(), FALSE, 0, ERROR_INVALID_PARAMETER},
      {"unknown filter bit", kFolder.c_str(), FALSE, 0x80000000u, ERROR_INVALID_PARAMETER},
      {"subtree", kFolder.c_str(), TRUE, kContent, ERROR_NOT_SUPPORTED},
      {"missing folder", u"C:\\Windows\\Temp\\missing", FALSE, kContent, ERROR_PATH_NOT_FOUND},
      {"a file, not a folder", u"C:\\Windows\\Temp\\watched\\file.txt", FALSE, kContent, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the error keeps a code left by the previous case from satisfying this one.
    SetLastError(0);
    EXPECT_EQ(FindFirstChangeNotificationW(c.path, c.subtree, c.filter), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(FindNextChangeNotification(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindCloseChangeNotification(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
