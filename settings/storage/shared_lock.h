// The machine-wide settings mutex "Global\ZeltMutexTse", held around every
// load and save of stored settings and every use of the compiled model
// cache, and the two critical sections of the instance cache halves.
#pragma once

#include "platform/types.h"

struct SettingsInstance;

// Process attach: empties the instance cache, creates both cache sections
// (spin count 4000) and clears the mutex handle. Process detach: deletes the
// sections that exist and closes the mutex handle.
void LockInitialize();
void LockTerminate();

// Cache half 1 or 2; any other index does nothing. A section whose creation
// failed is created again on its next entry.
void LockEnterCache(int which);
void LockLeaveCache(int which);

// Takes the settings mutex: with an instance made with flag 0x100 nothing is
// done and the answer is 1. Otherwise the first call in the process creates
// (or opens) the mutex and every call waits for it without a time-out; an
// abandoned mutex counts as acquired. Returns 0 when the mutex can be neither
// created nor opened: the caller must not do its storage work unlocked. The
// next acquisition tries the creation again.
int LockAcquireShared(SettingsInstance* inst);
// Releases what LockAcquireShared took (same argument); does nothing when
// the process has no mutex handle or the instance opts out.
void LockReleaseShared(SettingsInstance* inst);

// 1 while the calling thread holds the settings mutex through
// LockAcquireShared (each acquisition counts, each release takes one back).
int LockHeldByThisThread();

// Creates the mutex with its security descriptor (authenticated users may
// wait on and release it, local system and administrators have full
// control), or opens it with those two rights when it exists. None on failure.
HANDLE LockCreateMutex();

// Scoped holder: acquires on construction, releases on every path out.
class SharedLockHold {
 public:
  explicit SharedLockHold(SettingsInstance* inst) : inst_(inst), held_(LockAcquireShared(inst) != 0) {}
  ~SharedLockHold() {
    if (held_) LockReleaseShared(inst_);
  }
  SharedLockHold(const SharedLockHold&) = delete;
  SharedLockHold& operator=(const SharedLockHold&) = delete;
  bool held() const { return held_; }

 private:
  SettingsInstance* inst_;
  bool held_;
};

// The name of the mutex.
extern const WCHAR kSettingsMutexName[];

// State of a cache section (0 not created, 1 created); for tests.
int LockCacheSectionState(int which);
