// Folder change notifications over inotify. A change in a folder queues an
// event in the changing process's own system call, so a wait that follows
// the change (in any process) sees it. The process has one inotify
// instance for all its notifications (an instance is slow to close), with
// one kernel watch per folder that every handle on that folder shares.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <pthread.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>

#include "change_watch.h"
#include "handles.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "waitable.h"

namespace {

constexpr uint32_t kEndEvents = IN_IGNORED | IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

uint32_t EventMask(DWORD filter) {
  uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF;
  if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_CREATION))
    mask |= IN_ATTRIB;
  // A write, a truncation or a set time changes size or last-write time.
  if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) mask |= IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
  if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) mask |= IN_ACCESS;
  return mask;
}

constexpr DWORD kKnownFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                                FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;

// The process's id, asked of the kernel once (and again in a forked child).
pid_t g_pid = 0;
pid_t CurrentPid() {
  static const int registered = ::pthread_atfork(nullptr, nullptr, [] { g_pid = 0; });
  (void)registered;
  if (g_pid == 0) g_pid = ::getpid();
  return g_pid;
}

// The call look in which this thread last took the queued events: within
// one look of a host call the folders are taken as they were (as the
// call's other host files are), so the queue is read once per look.
thread_local uint64_t t_drainedLook = 0;

// The process's inotify instance and what it has seen of each folder: a
// count of events per event bit, and whether the watch has ended.
class Watcher {
 public:
  struct Folder {
    std::array<uint64_t, 32> counts{};
    bool gone = false;
    uint64_t epoch = 0;  // watches made anew under one number
  };

  // The watch of a folder (shared with earlier handles on it), or -1 with
  // the last error set.
  int Add(const std::string& folder, uint32_t mask) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!Usable()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return -1;
    }
    Drain();
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), mask | IN_MASK_ADD | IN_ONLYDIR);
    if (wd < 0) {
      SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                   : errno == EACCES                   ? ERROR_ACCESS_DENIED
                                                       : ERROR_NOT_ENOUGH_MEMORY);
      return -1;
    }
    // A folder whose earlier watch ended is watched anew under its number.
    auto it = folders_.find(wd);
    if (it == folders_.end()) {
      folders_[wd] = Folder{};
    } else if (it->second.gone) {
      const uint64_t epoch = it->second.epoch + 1;
      it->second = Folder{};
      it->second.epoch = epoch;
    }
    return wd;
  }

  // The events of the folder's watch with any of the mask's bits so far;
  // false when the watch has ended (or cannot be read in this process).
  // A wait that blocked reads the queue in any case (fresh).
  bool Count(int wd, uint32_t mask, uint64_t* count, bool fresh = false) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!Usable()) return false;
    const uint64_t look = HostCallLook();
    if (fresh || look == 0 || look != t_drainedLook) {
      Drain();
      t_drainedLook = look;
    }
    auto it = folders_.find(wd);
    if (it == folders_.end() || it->second.gone) return false;
    // The epoch keeps a count of an earlier watch under the same number
    // from ever matching.
    uint64_t n = it->second.epoch << 48;
    for (int bit = 0; bit < 32; ++bit)
      if (mask & (1u << bit)) n += it->second.counts[bit];
    *count = n;
    return true;
  }

  // Whether the folder of each mark has had no event with any of the
  // mask's bits since the mark (counted with the same mask), with the queue
  // read once for all of them.
  bool Same(const hoststore::FolderMark* marks, size_t n, uint32_t mask) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!Usable()) return false;
    Drain();
    for (size_t i = 0; i < n; ++i) {
      if (marks[i].watch < 0) return false;
      auto it = folders_.find(marks[i].watch);
      if (it == folders_.end() || it->second.gone) return false;
      uint64_t count = it->second.epoch << 48;
      for (int bit = 0; bit < 32; ++bit)
        if (mask & (1u << bit)) count += it->second.counts[bit];
      if (count != marks[i].count) return false;
    }
    return true;
  }

  // Waits up to the time for any event of the process's watches.
  void Pause(DWORD milliseconds) {
    int fd;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!Usable()) return;
      fd = fd_;
    }
    pollfd p{fd, POLLIN, 0};
    const int timeout = milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : milliseconds);
    int rc;
    do rc = ::poll(&p, 1, timeout);
    while (rc < 0 && errno == EINTR);
  }

 private:
  // The instance is made on first use and belongs to the process that made
  // it: a forked child, which shares it, must not take its parent's events,
  // so it has none.
  bool Usable() {
    if (fd_ < 0 && !tried_) {
      tried_ = true;
      fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      owner_ = CurrentPid();
    }
    return fd_ >= 0 && owner_ == CurrentPid();
  }

  // Takes every queued event. Call with the lock held.
  void Drain() {
    // Asking how many bytes are queued costs less than a read that finds
    // none, which is the common answer.
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) == 0 && queued == 0) return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->mask & IN_Q_OVERFLOW) {
          // Events were lost: no folder can vouch for itself any more.
          for (auto& [wd, f] : folders_) f.gone = true;
          continue;
        }
        auto it = folders_.find(e->wd);
        if (it == folders_.end()) continue;
        for (int bit = 0; bit < 32; ++bit)
          if (e->mask & (1u << bit)) ++it->second.counts[bit];
        if (e->mask & kEndEvents) it->second.gone = true;
      }
    }
  }

  std::mutex lock_;
  int fd_ = -1;
  bool tried_ = false;
  pid_t owner_ = 0;
  std::unordered_map<int, Folder> folders_;
};

Watcher& TheWatcher() {
  static auto* watcher = new Watcher();  // lives as long as any handle may
  return *watcher;
}

struct ChangeWatch : HostWaitable {
  int wd = -1;
  uint32_t mask = 0;
  uint64_t armedAt = 0;  // the folder's count of the mask's events when armed
  bool signaled = false;
  std::mutex lock;

  // Whether a change came since the handle was armed. Call with the lock held.
  bool Changed(bool fresh = false) {
    if (signaled) return true;
    uint64_t now = 0;
    if (!TheWatcher().Count(wd, mask, &now, fresh) || now != armedAt) signaled = true;
    return signaled;
  }

  DWORD Wait(DWORD milliseconds) override {
    std::lock_guard<std::mutex> hold(lock);
    if (Changed()) return WAIT_OBJECT_0;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      DWORD left = INFINITE;
      if (milliseconds != INFINITE) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long spent = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
        if (spent >= static_cast<long long>(milliseconds)) return WAIT_TIMEOUT;
        left = static_cast<DWORD>(milliseconds - spent);
      }
      TheWatcher().Pause(left);
      if (Changed(true)) return WAIT_OBJECT_0;
    }
  }

  // Re-arms: later changes signal again. A watch that ended stays signaled.
  void Rearm() {
    std::lock_guard<std::mutex> hold(lock);
    uint64_t now = 0;
    if (TheWatcher().Count(wd, mask, &now)) {
      armedAt = now;
      signaled = false;
    } else {
      signaled = true;
    }
  }
};

// Every change a cached host file can see: its bytes, its times, its
// name, and the folder itself going.
constexpr uint32_t kAnyChange = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

namespace hoststore {

FolderMark MarkFolder(const std::string& hostFolder, bool fresh) {
  FolderMark mark;
  const int wd = TheWatcher().Add(hostFolder, kAnyChange);
  if (wd < 0) return mark;
  uint64_t count = 0;
  if (!TheWatcher().Count(wd, kAnyChange, &count, fresh)) return mark;
  mark.watch = wd;
  mark.count = count;
  return mark;
}

bool FolderUnchanged(const FolderMark& mark) {
  if (mark.watch < 0) return false;
  uint64_t count = 0;
  return TheWatcher().Count(mark.watch, kAnyChange, &count) && count == mark.count;
}

// A change of a folder's names: an entry made, removed or renamed in it,
// or the folder itself removed or renamed.
constexpr uint32_t kNameChange = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

FolderMark MarkFolderNames(const std::string& hostFolder) {
  const DWORD error = GetLastError();
  FolderMark mark;
  // The watch asks for every change, as the other marks' do: a watch is
  // shared by every mark and handle on its folder.
  const int wd = TheWatcher().Add(hostFolder, kAnyChange);
  uint64_t count = 0;
  if (wd >= 0 && TheWatcher().Count(wd, kNameChange, &count, true)) {
    mark.watch = wd;
    mark.count = count;
  }
  SetLastError(error);
  return mark;
}

bool FolderNamesUnchanged(const FolderMark* marks, size_t count) {
  return TheWatcher().Same(marks, count, kNameChange);
}

}  // namespace hoststore

extern "C" {

HANDLE FindFirstChangeNotificationW(LPCWSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter) {
  DWORD err = 0;
  if (HostFaultHit("FindFirstChangeNotificationW", &err)) {
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
  }
  if (lpPathName == nullptr || dwNotifyFilter == 0 || (dwNotifyFilter & ~kKnownFilters) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (bWatchSubtree) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  std::string host;
  if (!HostMapPath(std::u16string_view(lpPathName), host)) return INVALID_HANDLE_VALUE;
  auto watch = std::make_shared<ChangeWatch>();
  watch->mask = EventMask(dwNotifyFilter);
  watch->wd = TheWatcher().Add(host, watch->mask);
  if (watch->wd < 0) return INVALID_HANDLE_VALUE;
  watch->Rearm();
  if (watch->signaled) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return HostHandleInsert(std::move(watch));
}

BOOL FindNextChangeNotification(HANDLE hChangeHandle) {
  auto watch = HostHandleAs<ChangeWatch>(hChangeHandle);
  if (!watch) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  watch->Rearm();
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE hChangeHandle) {
  if (!HostHandleAs<ChangeWatch>(hChangeHandle) || !HostHandleRemove(hChangeHandle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
