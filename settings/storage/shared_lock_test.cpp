/*
 * Checks the settings mutex and the two cache sections by watching what a second party sees. A
 * Peer reports 'w' first and 'a' once it has the mutex, and a Next that runs out of time gives 0,
 * so the pair 'w' then 0 means the peer is blocked. The thread's own view comes from
 * LockHeldByThisThread and the sections' from LockCacheSectionState. Faults set on the host calls
 * drive the creation failures, and every test runs between LockInitialize and LockTerminate.
 */
#include "settings/storage/shared_lock.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/lock_peer_test.h"
#include "testsupport/host_fixture.h"

namespace {

using lock_test::Peer;

class SharedLockTest : public HostTest {
 protected:
  void SetUp() override {
    LockInitialize();
    // useMutex decides whether an instance takes part: inst_ locks, optOut_ does not. A null
    // instance locks as well, as the tests below rely on.
    state_.useMutex = 1;
    inst_.state = &state_;
    optOutState_.useMutex = 0;
    optOut_.state = &optOutState_;
  }
  void TearDown() override { LockTerminate(); }

  InstanceState state_;
  SettingsInstance inst_;
  InstanceState optOutState_;
  SettingsInstance optOut_;
};

TEST_F(SharedLockTest, RecursiveHoldEndsOnlyAfterEveryRelease) {
  ASSERT_EQ(LockAcquireShared(nullptr), 1);
  // The null and the locking instance share one mutex, so the thread now holds it twice and owes
  // two releases.
  ASSERT_EQ(LockAcquireShared(&inst_), 1);
  Peer peer(0);
  ASSERT_EQ(peer.Next(5000), 'w');
  EXPECT_EQ(peer.Next(200), 0);
  LockReleaseShared(&inst_);
  EXPECT_EQ(peer.Next(200), 0);  // still held once
  LockReleaseShared(nullptr);
  EXPECT_EQ(peer.Next(5000), 'a');
}

TEST_F(SharedLockTest, EachThreadKnowsWhetherItHoldsTheMutex) {
  EXPECT_EQ(LockHeldByThisThread(), 0);
  ASSERT_EQ(LockAcquireShared(nullptr), 1);
  ASSERT_EQ(LockAcquireShared(nullptr), 1);
  EXPECT_EQ(LockHeldByThisThread(), 1);
  // Starts at -1 so that the expected 0 can only come from the thread's own answer.
  int other = -1;
  std::thread([&other] { other = LockHeldByThisThread(); }).join();
  EXPECT_EQ(other, 0);
  LockReleaseShared(nullptr);
  EXPECT_EQ(LockHeldByThisThread(), 1);  // still held once
  LockReleaseShared(nullptr);
  EXPECT_EQ(LockHeldByThisThread(), 0);
  // An opted-out instance takes nothing, and a release the thread does not
  // own gives nothing back.
  ASSERT_EQ(LockAcquireShared(&optOut_), 1);
  EXPECT_EQ(LockHeldByThisThread(), 0);
  // The count is 0 here and must stay there; a count driven to -1 would make the next real
  // acquisition look unheld.
  LockReleaseShared(nullptr);
  EXPECT_EQ(LockHeldByThisThread(), 0);
  {
    SharedLockHold hold(nullptr);
    EXPECT_EQ(LockHeldByThisThread(), 1);
  }
  EXPECT_EQ(LockHeldByThisThread(), 0);
}

TEST_F(SharedLockTest, AbandonedByADeadProcessOrAnEndedThreadIsAcquired) {
  {
    Peer dying(1);
    ASSERT_EQ(dying.Next(5000), 'w');
    ASSERT_EQ(dying.Next(5000), 'a');
    // The peer has to be gone before the acquisition below, which then meets a mutex whose owner
    // never released it.
    dying.Wait();
  }
  EXPECT_EQ(LockAcquireShared(nullptr), 1);
  LockReleaseShared(nullptr);

  std::thread holder([] { LockAcquireShared(nullptr); });
  holder.join();
  EXPECT_EQ(LockAcquireShared(&inst_), 1);
  LockReleaseShared(&inst_);
  // One release must free the mutex completely even though it was acquired as abandoned.
  Peer after(0);
  ASSERT_EQ(after.Next(5000), 'w');
  EXPECT_EQ(after.Next(5000), 'a');  // free again
}

TEST_F(SharedLockTest, ReleaseByANonHolderLeavesTheHoldIntact) {
  Peer holder(2);
  ASSERT_EQ(holder.Next(5000), 'w');
  ASSERT_EQ(holder.Next(5000), 'a');
  ASSERT_EQ(LockAcquireShared(&optOut_), 1);  // opted out: no wait
  LockReleaseShared(nullptr);                 // not ours: refused
  // A handle of the test's own waits on the mutex directly, so the result does not depend on the
  // lock code's own counting.
  HANDLE probe = OpenMutexW(SYNCHRONIZE, FALSE, kSettingsMutexName);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(WaitForSingleObject(probe, 100), WAIT_TIMEOUT);
  holder.Release();
  DWORD got = WaitForSingleObject(probe, 5000);
  // Both results make this thread the owner, so the release below is due in either case.
  EXPECT_TRUE(got == WAIT_OBJECT_0 || got == WAIT_ABANDONED);
  ReleaseMutex(probe);
  CloseHandle(probe);
}

TEST_F(SharedLockTest, OptedOutInstanceNeverWaits) {
  Peer holder(2);
  ASSERT_EQ(holder.Next(5000), 'w');
  ASSERT_EQ(holder.Next(5000), 'a');
  // The acquisition has no time-out, so an opted-out instance that did wait would hang here while
  // the peer holds the mutex.
  EXPECT_EQ(LockAcquireShared(&optOut_), 1);
  LockReleaseShared(&optOut_);
  holder.Release();
}

TEST_F(SharedLockTest, MutexThatCannotBeHadIsReportedAndRetried) {
  HostFaultSet("OpenMutexW", 1, ERROR_ACCESS_DENIED);
  HostFaultSet("CreateMutexW", 1, ERROR_ACCESS_DENIED, true);
  EXPECT_EQ(LockAcquireShared(nullptr), 0);
  // Lives to the end of the test, when the mutex can be had again; held_ is still false, so its
  // destructor releases nothing.
  SharedLockHold unlocked(&inst_);
  EXPECT_FALSE(unlocked.held());
  HostFaultClear();
  EXPECT_EQ(LockAcquireShared(nullptr), 1);  // the next acquisition creates it
  LockReleaseShared(nullptr);
  auto hold = std::make_unique<SharedLockHold>(&inst_);
  EXPECT_TRUE(hold->held());
  Peer peer(0);
  ASSERT_EQ(peer.Next(5000), 'w');
  EXPECT_EQ(peer.Next(200), 0);
  hold.reset();  // released on the way out of the scope
  EXPECT_EQ(peer.Next(5000), 'a');
}

TEST_F(SharedLockTest, ThreadsOfOneProcessExcludeEachOther) {
  std::atomic<int> inside{0};
  std::atomic<int> worst{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(LockAcquireShared(nullptr), 1);
        int now = ++inside;
        int seen = worst.load();
        // A failed exchange reloads seen with the current maximum, so the loop ends once another
        // thread has stored a value at least as high.
        while (now > seen && !worst.compare_exchange_weak(seen, now)) {
        }
        // Must come before the release, or the next holder could count 2 without any overlap.
        --inside;
        LockReleaseShared(nullptr);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(worst.load(), 1);
}

TEST_F(SharedLockTest, CacheSections) {
  EXPECT_EQ(LockCacheSectionState(1), 1);
  EXPECT_EQ(LockCacheSectionState(2), 1);
  LockEnterCache(3);  // other indexes do nothing
  LockLeaveCache(0);
  LockEnterCache(2);
  LockEnterCache(2);  // re-entrant for the thread
  LockLeaveCache(2);
  LockLeaveCache(2);
  LockTerminate();

  // A section whose creation failed is created on its next use.
  HostFaultSet("InitializeCriticalSectionAndSpinCount", 1, ERROR_NOT_ENOUGH_MEMORY);
  // The fault hits the first creation, which is section 1; section 2 is still created.
  LockInitialize();
  EXPECT_EQ(LockCacheSectionState(1), 0);
  EXPECT_EQ(LockCacheSectionState(2), 1);
  LockLeaveCache(1);  // not created: nothing to leave
  LockEnterCache(1);
  EXPECT_EQ(LockCacheSectionState(1), 1);
  LockLeaveCache(1);

  HostFaultSet("InitializeCriticalSectionAndSpinCount", 2, ERROR_NOT_ENOUGH_MEMORY);
  LockTerminate();
  LockInitialize();
  EXPECT_EQ(LockCacheSectionState(1), 1);
  EXPECT_EQ(LockCacheSectionState(2), 0);
  LockTerminate();  // deletes only the section that exists
  EXPECT_EQ(LockCacheSectionState(1), 0);
  EXPECT_EQ(LockCacheSectionState(2), 0);
  // Leaves the sections in place for the LockTerminate of TearDown.
  LockInitialize();
}

}  // namespace
