/*
 * Exercises named mutexes, critical sections, the tick count, the heap and time conversion through
 * their Win32 calls, using real threads and forked children. In the mutex tests both sides meet at
 * a shared name. Spawn starts the other process, a Pipe carries single bytes that keep the two in
 * step, and Join brings back the child's exit code. Children report through distinct exit codes,
 * because a test failure recorded after the fork would stay in the child's own memory. Injected
 * faults are armed just before the call they should hit.
 */
#include "platform/kernel.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/security.h"
#include "testsupport/host_fixture.h"

namespace {

// A one-way pipe carrying single bytes between a test and its child
// process. After the fork each side keeps only its end, so that a side that
// ends makes the other's Receive return 0 instead of blocking.
class Pipe {
 public:
  // -1 marks an end that is not open, which the destructor and CloseEnd skip.
  Pipe() {
    if (::pipe(fd_) != 0) fd_[0] = fd_[1] = -1;
  }
  // Runs in the parent only: a child leaves through _exit, and the system closes its descriptors.
  ~Pipe() {
    for (int f : fd_)
      if (f >= 0) ::close(f);
  }
  // End of file arrives only when no process has the write end open, so the reader must drop its
  // own copy as well.
  void KeepReadEnd() { CloseEnd(1); }
  void KeepWriteEnd() { CloseEnd(0); }
  // The negation uses the result, since a plain cast to void does not silence the compiler's
  // unused-result warning for write.
  void Send(char c) { (void)!::write(fd_[1], &c, 1); }
  // Blocks until a byte comes or the last writer is gone. 0 stands for end or error, so senders
  // must use non-zero bytes.
  char Receive() {
    char c = 0;
    return ::read(fd_[0], &c, 1) == 1 ? c : 0;
  }

 private:
  // Index 0 is the read end and 1 the write end. Resetting to -1 keeps the destructor from closing
  // a number the system may have given to another file since.
  void CloseEnd(int i) {
    if (fd_[i] >= 0) ::close(fd_[i]);
    fd_[i] = -1;
  }
  int fd_[2];
};

// Runs fn in a child process; its result is the child's exit code.
pid_t Spawn(const std::function<int()>& fn) {
  // _exit skips exit handlers, static destructors and the flushing of output buffers copied from
  // the parent, so the child never continues into the rest of the test program.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn());
  return pid;
}

// An exit code comes back as it is, and death by a signal as 128 plus its number: a segmentation
// fault, signal 11, gives 139. That keeps crashes apart from the small codes the children return.
int Join(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr const char16_t* kName = u"Global\\ZeltTestMutex";
// The least a user of the mutex needs: SYNCHRONIZE to wait and MUTEX_MODIFY_STATE to release.
constexpr DWORD kWaitRelease = SYNCHRONIZE | MUTEX_MODIFY_STATE;

}  // namespace

class MutexTest : public HostTest {
 protected:
  // Runs even if an ASSERT left the body early, so impersonation can't carry over into the next
  // test.
  void TearDown() override { RevertToSelf(); }
};

TEST_F(MutexTest, OwnerTakesItTwiceAndAnotherProcessGetsItOnlyAfterBothReleases) {
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(h, nullptr);
  // Creation succeeds whether the mutex is new or not; only the last error tells. Success means
  // new, ERROR_ALREADY_EXISTS means an existing one was opened.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);

  // One pipe for each direction, both made before the fork so that the child inherits them.
  Pipe toChild, toParent;
  pid_t child = Spawn([&] {
    toParent.KeepWriteEnd();
    toChild.KeepReadEnd();
    HANDLE c = OpenMutexW(kWaitRelease, FALSE, kName);
    if (!c) return 10;
    // The owner's hold count is 2 at this poll, 1 at the next, and 0 once '2' has been sent.
    // Without the bytes exchanged in between, a poll could run on the wrong side of a release.
    if (WaitForSingleObject(c, 0) != WAIT_TIMEOUT) return 11;
    toParent.Send('o');
    toChild.Receive();  // the owner has released once
    if (WaitForSingleObject(c, 0) != WAIT_TIMEOUT) return 12;
    toParent.Send('t');
    toChild.Receive();  // released twice
    if (WaitForSingleObject(c, INFINITE) != WAIT_OBJECT_0) return 13;
    if (!ReleaseMutex(c)) return 14;
    return 0;
  });
  // Done only after the fork: closing these ends earlier would have taken them from the child too.
  toParent.KeepReadEnd();
  toChild.KeepWriteEnd();
  ASSERT_EQ(toParent.Receive(), 'o');
  EXPECT_TRUE(ReleaseMutex(h));
  toChild.Send('1');
  ASSERT_EQ(toParent.Receive(), 't');
  EXPECT_TRUE(ReleaseMutex(h));
  toChild.Send('2');
  EXPECT_EQ(Join(child), 0);

  // The child let go; the mutex is free and not abandoned.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(MutexTest, ProcessThatDiesHoldingItLeavesItAbandonedToTheNextWaiter) {
  // This handle keeps the object alive when the child dies. With no handle left, the mutex would
  // be made afresh and the abandonment would never be seen.
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(h, nullptr);
  Pipe toParent;
  pid_t child = Spawn([&] {
    toParent.KeepWriteEnd();
    HANDLE c = OpenMutexW(kWaitRelease, FALSE, kName);
    if (!c || WaitForSingleObject(c, INFINITE) != WAIT_OBJECT_0) return 10;
    if (WaitForSingleObject(c, INFINITE) != WAIT_OBJECT_0) return 11;  // held twice
    toParent.Send('h');
    return 0;  // ends without releasing
  });
  toParent.KeepReadEnd();
  ASSERT_EQ(toParent.Receive(), 'h');
  // The child has ended by the time Join returns, so the wait below meets a dead owner, not one
  // about to end.
  ASSERT_EQ(Join(child), 0);

  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_ABANDONED);
  // Now owned once, by this thread, like any acquisition.
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_TRUE(ReleaseMutex(h));
  // Two waits are matched by two releases: the abandoned take counted as one hold, and the child's
  // two holds were not carried over. This third release finds nothing to give back.
  EXPECT_FALSE(ReleaseMutex(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

TEST_F(MutexTest, ThreadThatEndsHoldingItInALiveProcessLeavesItAbandoned) {
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(h, nullptr);
  DWORD taken = WAIT_FAILED;
  // The thread ends without releasing while its process lives on, so the end of the thread alone
  // must count as abandonment. Joining first makes the result ready to read.
  std::thread([&] { taken = WaitForSingleObject(h, INFINITE); }).join();
  ASSERT_EQ(taken, WAIT_OBJECT_0);

  // Another process sees it abandoned as well.
  pid_t child = Spawn([&] {
    HANDLE c = OpenMutexW(kWaitRelease, FALSE, kName);
    if (!c) return 10;
    DWORD r = WaitForSingleObject(c, INFINITE);
    if (r != WAIT_ABANDONED) return 11;
    ReleaseMutex(c);
    return 0;
  });
  EXPECT_EQ(Join(child), 0);
  // Abandonment is reported once: the child received it and released properly, so this wait is an
  // ordinary one.
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));

  // Abandoned a second time, now to be noticed inside the process where the owner ended.
  std::thread([&] { taken = WaitForSingleObject(h, INFINITE); }).join();
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

TEST_F(MutexTest, ReleaseByAThreadThatDoesNotOwnItFailsAndLeavesTheOwnerHolding) {
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(h, nullptr);
  // The owner signals holding once it has the mutex, keeps it until done is set, then passes back
  // the result of its own release. All checks in between therefore run while it holds.
  std::promise<void> holding, done;
  std::promise<BOOL> released;
  std::thread owner([&] {
    WaitForSingleObject(h, INFINITE);
    holding.set_value();
    done.get_future().wait();
    released.set_value(ReleaseMutex(h));
  });
  holding.get_future().wait();

  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  // A timed wait as well as a poll: both must time out, showing that the failed release left the
  // hold alone.
  EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
  pid_t child = Spawn([&] {
    HANDLE c = OpenMutexW(kWaitRelease, FALSE, kName);
    if (!c) return 10;
    // The handle does carry the right to release, so the refusal comes from ownership and not from
    // access.
    if (ReleaseMutex(c) || GetLastError() != ERROR_NOT_OWNER) return 11;
    return WaitForSingleObject(c, 0) == WAIT_TIMEOUT ? 0 : 12;
  });
  EXPECT_EQ(Join(child), 0);

  done.set_value();
  EXPECT_TRUE(released.get_future().get());
  owner.join();
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

TEST_F(MutexTest, ThreadsCreatingItTogetherMakeOneObject) {
  constexpr int kThreads = 6;
  // Holds every thread back until all have arrived, so the creations overlap as closely as
  // possible.
  std::latch start(kThreads);
  std::vector<HANDLE> handles(kThreads);
  std::vector<DWORD> errors(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      handles[i] = CreateMutexW(nullptr, FALSE, kName);
      // The last error belongs to the calling thread, so each thread must read its own. Each
      // writes only its own slot, which needs no lock.
      errors[i] = GetLastError();
    });
  }
  for (auto& t : threads) t.join();
  int created = 0, existing = 0;
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_NE(handles[i], nullptr);
    if (errors[i] == ERROR_SUCCESS) ++created;
    if (errors[i] == ERROR_ALREADY_EXISTS) ++existing;
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(existing, kThreads - 1);

  // Every handle reaches the same mutex.
  ASSERT_EQ(WaitForSingleObject(handles[0], INFINITE), WAIT_OBJECT_0);
  for (int i = 1; i < kThreads; ++i) {
    DWORD r = WAIT_FAILED;
    // The poll needs another thread: this one owns the mutex through handles[0], and its wait
    // through any other handle would succeed as a repeated take.
    std::thread([&] { r = WaitForSingleObject(handles[i], 0); }).join();
    EXPECT_EQ(r, WAIT_TIMEOUT) << i;
  }
  ReleaseMutex(handles[0]);
  for (HANDLE x : handles) CloseHandle(x);
}

TEST_F(MutexTest, InitialOwnershipGoesOnlyToTheCreator) {
  HANDLE h = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(h, nullptr);
  DWORD fromThread = WAIT_FAILED;
  HANDLE second = nullptr;
  DWORD secondError = 0;
  std::thread([&] {
    fromThread = WaitForSingleObject(h, 0);
    second = CreateMutexW(nullptr, TRUE, kName);  // exists: no ownership
    secondError = GetLastError();
  }).join();
  EXPECT_EQ(fromThread, WAIT_TIMEOUT);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(secondError, ERROR_ALREADY_EXISTS);
  // Initial ownership counts as one hold, so a single release frees the mutex.
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_FALSE(ReleaseMutex(second));  // neither handle's thread owns it now
  CloseHandle(second);
  CloseHandle(h);
}

TEST_F(MutexTest, HandlesAreInheritableOnlyWhenAsked) {
  HANDLE plain = CreateMutexW(nullptr, FALSE, kName);
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE inherit = CreateMutexW(&sa, FALSE, kName);
  // Starts at a value that is not expected, so the 0 below must have been written by the call.
  // Both handles reach the same mutex, which shows that inheritance belongs to the handle and not
  // to the object.
  DWORD flags = 99;
  ASSERT_TRUE(GetHandleInformation(plain, &flags));
  EXPECT_EQ(flags, 0u);
  ASSERT_TRUE(GetHandleInformation(inherit, &flags));
  EXPECT_EQ(flags, HANDLE_FLAG_INHERIT);
  CloseHandle(plain);
  CloseHandle(inherit);
}

TEST_F(MutexTest, GlobalLocalAndPlainNamesShareOneCaseSensitiveNamespace) {
  HANDLE g = CreateMutexW(nullptr, FALSE, u"Global\\Shared");
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(std::filesystem::is_empty(root_.path() + "/objects"));
  // The prefix is dropped, and matched without case, so all three names lead to the object g keeps
  // alive. The rest of the name keeps its case: "shared" below makes a new mutex.
  for (const char16_t* same : {u"Local\\Shared", u"Shared", u"GLOBAL\\Shared"}) {
    HANDLE h = CreateMutexW(nullptr, FALSE, same);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << HostToUtf8(same);
    CloseHandle(h);
  }
  HANDLE other = CreateMutexW(nullptr, FALSE, u"Global\\shared");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(other);
  CloseHandle(g);
}

TEST_F(MutexTest, OpenFailsForAMissingOrEndedMutex) {
  SetLastError(0);
  EXPECT_EQ(OpenMutexW(kWaitRelease, FALSE, u"Global\\Nobody"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  HANDLE o = OpenMutexW(kWaitRelease, FALSE, kName);
  ASSERT_NE(o, nullptr);
  // The mutex outlives its creator's handle as long as o is open; it ends with the second close.
  CloseHandle(h);
  CloseHandle(o);
  // The last handle is gone: so is the object.
  EXPECT_EQ(OpenMutexW(kWaitRelease, FALSE, kName), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  h = CreateMutexW(nullptr, FALSE, kName);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(h);

  // No handle is made after the close, so the old value can't have been given out again and must
  // be refused.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(MutexTest, MutexWhoseOnlyHolderDiedIsMadeAfreshNotAbandoned) {
  // Unlike the test of an abandoned mutex, the parent holds no handle here. The object ends with
  // the child, and no abandoned state is left for the next creator.
  pid_t child = Spawn([&] {
    HANDLE c = CreateMutexW(nullptr, FALSE, kName);
    if (!c || WaitForSingleObject(c, INFINITE) != WAIT_OBJECT_0) return 10;
    return 0;  // dies holding the only handle
  });
  ASSERT_EQ(Join(child), 0);
  EXPECT_EQ(OpenMutexW(kWaitRelease, FALSE, kName), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

// The descriptor the settings mutex is made with: authenticated users may
// wait and release, the local system and the administrators have full control.
class MutexSecurityTest : public MutexTest {
 protected:
  void SetUp() override {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &users_));
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system_));
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                         0, &admins_));
    // Each entry takes 8 bytes, header and access mask, before its SID. With SIDs of 12, 12 and 16
    // bytes and an 8-byte ACL header that makes 8 + 24 + 40 = 72.
    DWORD size = sizeof(ACL) + 3 * 8 + GetLengthSid(users_) + GetLengthSid(system_) + GetLengthSid(admins_);
    acl_.resize(size);
    auto* acl = reinterpret_cast<PACL>(acl_.data());
    ASSERT_TRUE(InitializeAcl(acl, size, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE | MUTEX_MODIFY_STATE, users_));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, system_));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, admins_));
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION));
    // The descriptor refers to the list by pointer, as absolute descriptors do in Win32, and sa_
    // points at sd_. All three are members so that they last for the test; acl_ must not be
    // resized after this.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd_, TRUE, acl, FALSE));
    sa_ = {sizeof sa_, &sd_, FALSE};
  }
  void TearDown() override {
    RevertToSelf();
    FreeSid(users_);
    FreeSid(system_);
    FreeSid(admins_);
  }
  PSID users_ = nullptr, system_ = nullptr, admins_ = nullptr;
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR sd_{};
  SECURITY_ATTRIBUTES sa_{};
};

TEST_F(MutexSecurityTest, OrdinaryUserMayOnlyOpenForWaitAndRelease) {
  HANDLE owner = CreateMutexW(&sa_, FALSE, kName);
  ASSERT_NE(owner, nullptr);
  HANDLE user = HostMakeUserToken(u"Guest", false);
  ASSERT_TRUE(HostImpersonate(user));

  EXPECT_EQ(CreateMutexW(&sa_, FALSE, kName), nullptr);  // asks for all access
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kName), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  HANDLE h = OpenMutexW(kWaitRelease, FALSE, kName);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));

  // Access is fixed per handle and ownership per thread: this handle can take the mutex but not
  // give it back. The error is access denied although the thread is the owner, so the handle's
  // rights are what decides.
  HANDLE waitOnly = OpenMutexW(SYNCHRONIZE, FALSE, kName);
  ASSERT_NE(waitOnly, nullptr);
  EXPECT_EQ(WaitForSingleObject(waitOnly, INFINITE), WAIT_OBJECT_0);
  EXPECT_FALSE(ReleaseMutex(waitOnly));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(ReleaseMutex(h));  // the same thread owns it through any handle

  // Must come before the next creation, which asks for full access and would be refused to the
  // impersonated user.
  RevertToSelf();
  HANDLE again = CreateMutexW(&sa_, FALSE, kName);  // the administrator may
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  for (HANDLE x : {owner, user, h, waitOnly, again}) CloseHandle(x);
}

TEST_F(MutexTest, CreationFailsByFaultInjection) {
  // Armed for the first call only, so the second creation goes through.
  HostFaultSet("CreateMutexW", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, kName), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE h = CreateMutexW(nullptr, FALSE, kName);
  EXPECT_NE(h, nullptr);
  CloseHandle(h);
}

// ---- critical sections ----

TEST(CriticalSection, CreationFailsByFaultInjectionThenSucceeds) {
  CRITICAL_SECTION cs;
  HostFaultSet("InitializeCriticalSectionAndSpinCount", 1, ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(0);
  EXPECT_FALSE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // A section whose initialization failed may be initialized again; only this success needs a
  // matching delete.
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EXPECT_EQ(cs.SpinCount, 4000u);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, IsRecursiveAndOnlyTheOwnerLeaves) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  // The probe needs its own thread, since TryEnter by the owner would succeed as a repeated entry.
  auto otherCanEnter = [&] {
    BOOL got = FALSE;
    std::thread([&] {
      LeaveCriticalSection(&cs);  // a stray leave must not free the owner's hold
      got = TryEnterCriticalSection(&cs);
      if (got) LeaveCriticalSection(&cs);
    }).join();
    return got;
  };
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_EQ(cs.RecursionCount, 2);
  EXPECT_FALSE(otherCanEnter());
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(otherCanEnter());
  LeaveCriticalSection(&cs);
  // The probe's stray leave now meets a section nobody owns, and must not upset its count either.
  EXPECT_TRUE(otherCanEnter());
  DeleteCriticalSection(&cs);
}

// ---- tick count ----

TEST(TickCount, SetAndAdvancedByTheTestAndWrapsAt32Bits) {
  HostSetTickCount(0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);  // stopped
  DWORD before = GetTickCount();
  // 0xFFFFFFF0 + 0x20 is 0x100000010: the 32-bit count keeps 0x10, while the 64-bit one keeps the
  // carry.
  HostAdvanceTickCount(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(GetTickCount64(), 0x100000010ull);
  // Unsigned subtraction wraps as well, so 0x10 - 0xFFFFFFF0 gives 0x20.
  EXPECT_EQ(GetTickCount() - before, 0x20u);  // elapsed time survives the wrap
  // While the clock is stopped, Sleep moves it by the time asked for: 0x10 + 5 = 0x15.
  Sleep(5);
  EXPECT_EQ(GetTickCount(), 0x15u);
  // The clock runs on from the value it was set to, so only a lower bound can be checked.
  HostResumeTickCount();
  EXPECT_GE(GetTickCount64(), 0x100000015ull);
}

// ---- heap ----

TEST(Heap, TheNthAllocationFailsByFaultInjection) {
  struct Kind {
    const char* name;
    void* (*alloc)(UINT, SIZE_T);
    void* (*release)(void*);
  } kinds[] = {{"GlobalAlloc", GlobalAlloc, GlobalFree}, {"LocalAlloc", LocalAlloc, LocalFree}};
  for (const auto& k : kinds) {
    // The name is the key the allocator's fault is armed under. Calls one and two pass, the third
    // fails, and the fourth passes again.
    HostFaultSet(k.name, 3, ERROR_NOT_ENOUGH_MEMORY);
    std::vector<void*> blocks;
    for (int i = 1; i <= 4; ++i) {
      SetLastError(0);
      void* p = k.alloc(GPTR, 16);
      if (i == 3) {
        EXPECT_EQ(p, nullptr) << k.name;
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << k.name;
      } else {
        EXPECT_NE(p, nullptr) << k.name << " " << i;
        blocks.push_back(p);
      }
    }
    for (void* p : blocks) EXPECT_EQ(k.release(p), nullptr);
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedHeap = true;  // the address checker's own allocator keeps freed blocks apart
#else
constexpr bool kSanitizedHeap = false;
#endif

// Counts page faults served without disk access, for the calling thread only, so other threads
// don't disturb the figure.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

TEST(Heap, BlocksFreedAndAskedForAgainNeedNoNewPages) {
  // A device context's buffers, freed at the end of each document and
  // asked for again by the next: the second round finds its pages still
  // there (a round that paged them in again would fault about 340 times).
  if (kSanitizedHeap) GTEST_SKIP() << "the address checker's allocator never hands a freed block out again at once";
  // With 4 KiB pages a block spans about 43 pages, and eight blocks about 344.
  constexpr SIZE_T kBlock = 174112;
  constexpr int kBlocks = 8;
  auto round = [&] {
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i) {
      void* p = GlobalAlloc(GMEM_FIXED, kBlock);
      if (p == nullptr) return false;
      // Writing touches every page; memory that is never touched would cause no faults to count.
      std::memset(p, i, kBlock);
      blocks.push_back(p);
    }
    for (void* p : blocks) GlobalFree(p);
    return true;
  };
  // The first round has to fault its pages in, so it is not measured.
  ASSERT_TRUE(round());
  for (int again = 1; again <= 3; ++again) {
    const long before = MinorFaults();
    ASSERT_TRUE(round());
    // The limit lies below the 43 or so pages of one block, so even a single block paged in again
    // in full would fail.
    EXPECT_LT(MinorFaults() - before, 32) << "round " << again;
  }
}

TEST(Heap, BlocksAreZeroedSizedAndFreedOnce) {
  auto* p = static_cast<unsigned char*>(GlobalAlloc(GPTR, 100));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(GlobalSize(p), 100u);
  EXPECT_EQ(GlobalLock(p), p);
  EXPECT_TRUE(GlobalUnlock(p));
  EXPECT_EQ(GlobalFree(p), nullptr);
  // A second free is caught, not passed to the allocator.
  EXPECT_EQ(GlobalFree(p), p);
  // GlobalFree reports failure by returning the pointer it was given, and success by returning
  // null.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalSize(p), 0u);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);

  EXPECT_EQ(GlobalAlloc(GPTR, SIZE_T(1) << 40), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // A request for zero bytes still gives a real block, which has to be freed.
  void* local = LocalAlloc(LPTR, 0);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(LocalSize(local), 0u);
  EXPECT_EQ(GlobalFree(local), nullptr);  // one heap behind both
}

// ---- time ----

TEST(Time, SystemTimeAndFileTimeConvertBothWays) {
  struct Case {
    SYSTEMTIME st;
    // Steps of 100 ns since the start of 1601. 1970 lies 134774 days later, or 11644473600
    // seconds, which times ten million gives the second row.
    ULONGLONG ft;
  } cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
      {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},
      {{2024, 12, 2, 31, 23, 59, 59, 999}, 133801631999990000ull},
  };
  for (const auto& c : cases) {
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
    // The halves are joined by shifting, since a FILETIME need not be aligned as a 64-bit number.
    EXPECT_EQ((ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ft) << c.st.wYear;
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    // SYSTEMTIME is eight 16-bit fields without padding, so comparing bytes is exact. It also
    // covers the day of the week, which the way back has to work out.
    EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0) << c.st.wYear;
  }
  // 1900 had no 29 February, being divisible by 100 but not by 400. The others have month 13, day
  // 0, hour 24, and a year before the first countable one.
  SYSTEMTIME bad[] = {{1900, 2, 0, 29, 0, 0, 0, 0}, {2001, 13, 0, 1, 0, 0, 0, 0}, {2001, 1, 0, 0, 0, 0, 0, 0},
                      {2001, 1, 0, 1, 24, 0, 0, 0}, {1600, 1, 0, 1, 0, 0, 0, 0}};
  for (const auto& st : bad) {
    FILETIME ft;
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The low half comes first, so the top bit of the 64-bit value is set: beyond the signed range,
  // and refused.
  FILETIME huge{0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
}
