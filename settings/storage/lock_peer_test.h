// A second process for the tests of the settings mutex.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/storage/shared_lock.h"

namespace lock_test {

// A second process that takes the settings mutex as a process of its own
// would: it starts with the library's process-attach state.
class Peer {
 public:
  // mode: 0 acquire, report, release; 1 acquire, report, die holding it;
  // 2 acquire, report, wait for a byte, release; 3 acquire, report, hold
  // for a while, report 'r' and only then release (so that a process that
  // waited for the mutex finds the 'r' there once it has it).
  explicit Peer(int mode) {
    if (::pipe(toParent_) != 0 || ::pipe(toChild_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      LockInitialize();
      char go = 0;
      ::write(toParent_[1], "w", 1);
      int ok = LockAcquireShared(nullptr);
      ::write(toParent_[1], ok ? "a" : "f", 1);
      if (mode == 1) ::_exit(0);
      if (mode == 2) ::read(toChild_[0], &go, 1);
      if (mode == 3) {
        ::usleep(300000);
        ::write(toParent_[1], "r", 1);
      }
      LockReleaseShared(nullptr);
      ::_exit(0);
    }
  }
  ~Peer() {
    Release();
    if (pid_ <= 0) return;
    // A peer still blocked after a failed check must not hang the test.
    for (int i = 0; i < 500; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      ::usleep(10000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Next report of the peer within ms, or 0 when none came.
  char Next(int ms) {
    pollfd p = {toParent_[0], POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return 0;
    char c = 0;
    return ::read(toParent_[0], &c, 1) == 1 ? c : 0;
  }
  void Release() {
    if (!released_ && pid_ > 0) ::write(toChild_[1], "g", 1);
    released_ = true;
  }
  void Wait() {
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int toParent_[2] = {-1, -1};
  int toChild_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool released_ = false;
};

}  // namespace lock_test
