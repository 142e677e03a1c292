// Named mutexes over robust, recursive, process-shared pthread mutexes in
// shared files under <root>/objects; critical sections; the tick count,
// time, ids; the Global/Local heap.
#include "platform/kernel.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/host.h"
#include "security_internal.h"
#include "waitable.h"

namespace {

bool Fault(const char* name) {
  DWORD err = 0;
  if (!HostFaultHit(name, &err)) return false;
  SetLastError(err);
  return true;
}

// ---------------------------------------------------------------------------
// Mutexes
// ---------------------------------------------------------------------------

constexpr uint32_t kRecordMagic = 0x5854554D;
constexpr size_t kDescriptorMax = 4096;
constexpr size_t kHolderMax = 256;
constexpr GENERIC_MAPPING kMutexMapping = {STANDARD_RIGHTS_READ | MUTANT_QUERY_STATE, STANDARD_RIGHTS_WRITE,
                                           STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE, MUTEX_ALL_ACCESS};

// The shared record of one mutex. For a named one it is the whole content of
// its file under <root>/objects, mapped by every process that uses it and
// changed (apart from the lock itself) only under an flock of that file.
struct MutexRecord {
  uint32_t magic;
  uint32_t live;  // 1 while some process has a handle
  uint32_t nameLength;
  uint32_t descriptorLength;
  pthread_mutex_t lock;
  char16_t name[MAX_PATH];
  uint8_t descriptor[kDescriptorMax];  // self-relative, given at creation
  int32_t holders[kHolderMax];         // ids of the processes with handles
  // OwnerTag of the thread that took the lock last, written by that thread
  // while it holds the lock (0 before anyone did).
  uint64_t lastOwner;
};

using FileKey = std::pair<dev_t, ino_t>;

// A process's use of one mutex, shared by all its handles to it. When the
// last goes, the process stops counting as a holder; the object ends with
// its last holder.
struct MutexObject {
  MutexRecord* record = nullptr;
  std::string file;  // empty for an unnamed mutex
  FileKey key{};
  ~MutexObject();
};

struct MutexHandle : HostWaitable {
  std::shared_ptr<MutexObject> object;
  ACCESS_MASK access = 0;
  DWORD Wait(DWORD milliseconds) override;
  bool WaitShowsOthers() const override;
};

pid_t CurrentTid();
pid_t CurrentPid();

// The calling thread as a mutex's last owner: its process and thread ids.
uint64_t OwnerTag() { return uint64_t{static_cast<uint32_t>(CurrentPid())} << 32 | static_cast<uint32_t>(CurrentTid()); }

// Whether the calling thread's last satisfied mutex wait took the lock from
// another thread (or from none: a lock never taken since its creation).
thread_local bool t_tookFromOther = true;

// Marks the lock as the calling thread's, which holds it now.
void TakeOwnership(MutexRecord* record) {
  const uint64_t me = OwnerTag();
  t_tookFromOther = record->lastOwner != me;
  record->lastOwner = me;
}

struct Mapping {
  MutexRecord* record = nullptr;
  std::weak_ptr<MutexObject> object;
};

// Guards the process's table of mapped records; always taken before a file lock.
std::recursive_mutex& ObjectsLock() {
  static auto* lock = new std::recursive_mutex();
  return *lock;
}
// Records stay mapped for the life of the process: a thread's robust-lock
// list may point into them even after the last handle is closed.
std::map<FileKey, Mapping>& Mappings() {
  static auto* table = new std::map<FileKey, Mapping>();
  return *table;
}

void InitRecordLock(MutexRecord* record) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&record->lock, &attr);
  pthread_mutexattr_destroy(&attr);
}

// An open, exclusively locked object file; unlocks and closes when it goes.
class LockedFile {
 public:
  LockedFile(const std::string& path, bool create) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

bool ProcessAlive(int32_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Drops holders that have died (and this process, when it holds no handle);
// true when a holder remains.
bool PruneHolders(MutexRecord* record, bool selfHolds) {
  int32_t self = static_cast<int32_t>(::getpid());
  bool any = false;
  for (auto& h : record->holders) {
    if (!h) continue;
    if (h == self ? !selfHolds : !ProcessAlive(h))
      h = 0;
    else
      any = true;
  }
  return any;
}

bool AddHolder(MutexRecord* record) {
  int32_t self = static_cast<int32_t>(::getpid());
  for (auto h : record->holders)
    if (h == self) return true;
  for (auto& h : record->holders) {
    if (!h) {
      h = self;
      return true;
    }
  }
  return false;
}

MutexObject::~MutexObject() {
  if (file.empty()) return;  // unnamed records stay mapped (see Mappings)
  std::lock_guard<std::recursive_mutex> hold(ObjectsLock());
  auto it = Mappings().find(key);
  // A new use of the same mutex may have begun in this process meanwhile.
  if (it != Mappings().end() && it->second.object.lock()) return;
  LockedFile f(file, false);
  if (f.fd() < 0) return;
  if (!PruneHolders(record, false)) record->live = 0;
}

bool MutexHandle::WaitShowsOthers() const { return t_tookFromOther; }

DWORD MutexHandle::Wait(DWORD milliseconds) {
  if (!(access & SYNCHRONIZE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return WAIT_FAILED;
  }
  pthread_mutex_t* lock = &object->record->lock;
  int rc;
  if (milliseconds == INFINITE) {
    rc = pthread_mutex_lock(lock);
  } else if (milliseconds == 0) {
    rc = pthread_mutex_trylock(lock);
  } else {
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += milliseconds / 1000;
    until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000L;
    }
    do {
      rc = pthread_mutex_clocklock(lock, CLOCK_MONOTONIC, &until);
    } while (rc == EINTR);
  }
  switch (rc) {
    case 0:
      TakeOwnership(object->record);
      return WAIT_OBJECT_0;
    case EOWNERDEAD:
      // The owning thread ended without releasing: the caller now owns it.
      pthread_mutex_consistent(lock);
      TakeOwnership(object->record);
      t_tookFromOther = true;
      return WAIT_ABANDONED;
    case EBUSY:
    case ETIMEDOUT:
      return WAIT_TIMEOUT;
    case EAGAIN:
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return WAIT_FAILED;
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
  }
}

std::string ObjectFileName(std::u16string_view name) {
  uint64_t hash = 1469598103934665603ull;
  for (char16_t c : name) {
    hash = (hash ^ (c & 0xFF)) * 1099511628211ull;
    hash = (hash ^ (c >> 8)) * 1099511628211ull;
  }
  std::string readable;
  for (char16_t c : name) {
    if (readable.size() >= 40) break;
    bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                 c == u'-';
    readable.push_back(plain ? static_cast<char>(c) : '_');
  }
  static const char* digits = "0123456789abcdef";
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i) {
    hex[i] = digits[hash & 0xF];
    hash >>= 4;
  }
  return "mutex-" + readable + "-" + hex;
}

// The name inside the machine-wide namespace.
std::u16string_view StripNamespace(std::u16string_view name) {
  auto prefixed = [&](std::u16string_view prefix) {
    if (name.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char16_t c = name[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (prefixed(u"global\\")) return name.substr(7);
  if (prefixed(u"local\\")) return name.substr(6);
  return name;
}

HANDLE InsertMutexHandle(std::shared_ptr<MutexObject> object, ACCESS_MASK access, bool inherit) {
  auto handle = std::make_shared<MutexHandle>();
  handle->object = std::move(object);
  handle->access = access;
  handle->handleFlags = inherit ? HANDLE_FLAG_INHERIT : 0;
  return HostHandleInsert(std::move(handle));
}

struct AttachRequest {
  std::u16string_view name;                     // without namespace prefix
  bool create = false;                          // CreateMutexW, else OpenMutexW
  const std::vector<uint8_t>* descriptor = nullptr;  // for a new object
  ACCESS_MASK desired = 0;                      // for an existing object
  bool initialOwner = false;
};

// Finds, or with create makes, the named mutex and checks the caller's
// access. Returns the process's use of it, or null with the last error.
std::shared_ptr<MutexObject> AttachNamed(const AttachRequest& req, const HostToken& token, ACCESS_MASK& granted,
                                         bool& created) {
  created = false;
  std::string root = HostRootDir();
  if (root.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  std::string dir = root + "/objects";
  if (req.create) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
  }
  std::string file = dir + "/" + ObjectFileName(req.name);

  std::lock_guard<std::recursive_mutex> hold(ObjectsLock());
  LockedFile f(file, req.create);
  if (f.fd() < 0) {
    SetLastError(errno == ENOENT ? (req.create ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND) : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (::fstat(f.fd(), &st) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (static_cast<size_t>(st.st_size) < sizeof(MutexRecord)) {
    if (!req.create) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    if (::ftruncate(f.fd(), sizeof(MutexRecord)) != 0) {
      SetLastError(ERROR_DISK_FULL);
      return nullptr;
    }
  }
  FileKey key{st.st_dev, st.st_ino};
  Mapping& mapping = Mappings()[key];
  if (!mapping.record) {
    // Mapped through a descriptor of its own: a mapping keeps its open file
    // (and any flock on it) alive.
    int mapFd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    void* p = mapFd < 0 ? MAP_FAILED
                        : ::mmap(nullptr, sizeof(MutexRecord), PROT_READ | PROT_WRITE, MAP_SHARED, mapFd, 0);
    if (mapFd >= 0) ::close(mapFd);
    if (p == MAP_FAILED) {
      Mappings().erase(key);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    mapping.record = static_cast<MutexRecord*>(p);
  }
  MutexRecord* record = mapping.record;
  std::shared_ptr<MutexObject> object = mapping.object.lock();

  bool exists = record->magic == kRecordMagic && record->live && PruneHolders(record, object != nullptr);
  if (!exists) {
    if (!req.create) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    if (record->magic != kRecordMagic) {
      std::memset(static_cast<void*>(record), 0, sizeof(MutexRecord));
      InitRecordLock(record);
    } else {
      // An earlier object of this name: its lock is kept (a thread's
      // robust-lock list may still link it), cleared of an owner that died.
      int rc = pthread_mutex_trylock(&record->lock);
      if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&record->lock);
        rc = 0;
      }
      if (rc == 0) pthread_mutex_unlock(&record->lock);
      std::memset(record->holders, 0, sizeof record->holders);
      std::memset(record->name, 0, sizeof record->name);
      std::memset(record->descriptor, 0, sizeof record->descriptor);
      record->lastOwner = 0;
    }
    record->nameLength = static_cast<uint32_t>(req.name.size());
    std::memcpy(record->name, req.name.data(), req.name.size() * sizeof(char16_t));
    record->descriptorLength = static_cast<uint32_t>(req.descriptor->size());
    std::memcpy(record->descriptor, req.descriptor->data(), req.descriptor->size());
    record->magic = kRecordMagic;
    record->live = 1;
    created = true;
    granted = MUTEX_ALL_ACCESS;
  } else {
    if (record->nameLength != req.name.size() ||
        std::memcmp(record->name, req.name.data(), req.name.size() * sizeof(char16_t)) != 0) {
      SetLastError(ERROR_INVALID_HANDLE);  // another object under the same file name
      return nullptr;
    }
    size_t len = std::min<size_t>(record->descriptorLength, kDescriptorMax);
    std::vector<uint8_t> sd(record->descriptor, record->descriptor + len);
    granted = SecObjectAccess(sd, token, req.desired, kMutexMapping);
    if (!granted) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  if (!AddHolder(record)) {
    if (created) record->live = 0;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!object) {
    object = std::make_shared<MutexObject>();
    object->record = record;
    object->file = file;
    object->key = key;
    mapping.object = object;
  }
  if (created && req.initialOwner && pthread_mutex_trylock(&record->lock) == 0) record->lastOwner = OwnerTag();
  return object;
}

std::shared_ptr<MutexObject> MakeUnnamed(bool initialOwner) {
  void* p = ::mmap(nullptr, sizeof(MutexRecord), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* record = static_cast<MutexRecord*>(p);
  InitRecordLock(record);
  record->magic = kRecordMagic;
  record->live = 1;
  auto object = std::make_shared<MutexObject>();
  object->record = record;
  if (initialOwner && pthread_mutex_trylock(&record->lock) == 0) record->lastOwner = OwnerTag();
  return object;
}

// ---------------------------------------------------------------------------
// Tick count
// ---------------------------------------------------------------------------

struct TickClock {
  std::mutex lock;
  bool stopped = false;
  ULONGLONG stoppedAt = 0;
  LONGLONG offset = 0;
};
TickClock& Ticks() {
  static auto* clock = new TickClock();
  return *clock;
}

ULONGLONG MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec / 1000000);
}

// ---------------------------------------------------------------------------
// Heap
// ---------------------------------------------------------------------------

// Larger requests fail as out of memory rather than reach the allocator.
constexpr SIZE_T kMaxBlock = 0x7FFFFFFF;

struct Heap {
  std::mutex lock;
  std::unordered_map<void*, SIZE_T> blocks;
};
Heap& TheHeap() {
  static auto* heap = new Heap();
  return *heap;
}

// Freed blocks stay with the process for the next allocations, as the
// Windows heap keeps its committed pages. The C library's defaults hand the
// top of its heap back to the system once about twice the last large block
// lies free there, and map each block above a threshold that moves with
// the frees apart: a printer device context, made and freed for every
// document, then paged its buffers in again at each document, or not,
// depending on what else the process had allocated. Blocks above 4 MB are
// still mapped apart and go back when freed; the heap's top goes back once
// more than 64 MB of it is free.
const bool kHeapKept = [] {
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return true;
}();

void* HeapAllocate(const char* name, UINT flags, SIZE_T bytes) {
  if (Fault(name)) return nullptr;
  if (bytes > kMaxBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t n = bytes ? bytes : 1;
  void* p = (flags & GMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(TheHeap().lock);
  TheHeap().blocks[p] = bytes;
  return p;
}

void* HeapFree(void* p) {
  if (!p) return nullptr;
  {
    std::lock_guard<std::mutex> hold(TheHeap().lock);
    auto it = TheHeap().blocks.find(p);
    if (it == TheHeap().blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return p;
    }
    TheHeap().blocks.erase(it);
  }
  std::free(p);
  return nullptr;
}

bool HeapKnows(void* p, SIZE_T* size) {
  std::lock_guard<std::mutex> hold(TheHeap().lock);
  auto it = TheHeap().blocks.find(p);
  if (it == TheHeap().blocks.end()) return false;
  if (size) *size = it->second;
  return true;
}

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------

constexpr ULONGLONG kTicksPerSecond = 10000000ull;
constexpr ULONGLONG kUnixEpochSeconds = 11644473600ull;  // 1601-01-01 to 1970-01-01

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool LeapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

void FillSystemTime(ULONGLONG ft, SYSTEMTIME* st) {
  ULONGLONG ms = ft / 10000;
  ULONGLONG secs = ms / 1000;
  int64_t days = static_cast<int64_t>(secs / 86400);
  ULONGLONG rest = secs % 86400;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days - 134774, y, m, d);  // 134774 days from 1601 to 1970
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st->wHour = static_cast<WORD>(rest / 3600);
  st->wMinute = static_cast<WORD>(rest % 3600 / 60);
  st->wSecond = static_cast<WORD>(rest % 60);
  st->wMilliseconds = static_cast<WORD>(ms % 1000);
}

ULONGLONG NowFileTime() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<ULONGLONG>(now.tv_sec) + kUnixEpochSeconds) * kTicksPerSecond +
         static_cast<ULONGLONG>(now.tv_nsec) / 100;
}

}  // namespace

extern "C" {

// ---- mutexes ----

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name) {
  if (Fault("CreateMutexW")) return nullptr;
  auto token = SecEffectiveToken();
  std::vector<uint8_t> descriptor;
  if (attributes && attributes->lpSecurityDescriptor) {
    if (!SecCaptureDescriptor(attributes->lpSecurityDescriptor, descriptor)) return nullptr;
  } else {
    descriptor = SecDefaultDescriptor(*token);
  }
  if (descriptor.size() > kDescriptorMax) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  bool inherit = attributes && attributes->bInheritHandle;
  if (!name || !*name) {
    auto object = MakeUnnamed(initialOwner != FALSE);
    if (!object) return nullptr;
    HANDLE h = InsertMutexHandle(std::move(object), MUTEX_ALL_ACCESS, inherit);
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  std::u16string_view local = StripNamespace(name);
  if (local.size() > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  AttachRequest req;
  req.name = local;
  req.create = true;
  req.descriptor = &descriptor;
  req.desired = MUTEX_ALL_ACCESS;
  req.initialOwner = initialOwner != FALSE;
  ACCESS_MASK granted = 0;
  bool created = false;
  auto object = AttachNamed(req, *token, granted, created);
  if (!object) return nullptr;
  HANDLE h = InsertMutexHandle(std::move(object), granted, inherit);
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name) {
  if (Fault("OpenMutexW")) return nullptr;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string_view local = StripNamespace(name);
  if (local.size() > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  auto token = SecEffectiveToken();
  AttachRequest req;
  req.name = local;
  req.desired = desiredAccess;
  ACCESS_MASK granted = 0;
  bool created = false;
  auto object = AttachNamed(req, *token, granted, created);
  if (!object) return nullptr;
  return InsertMutexHandle(std::move(object), granted, inheritHandle != FALSE);
}

BOOL ReleaseMutex(HANDLE mutex) {
  if (Fault("ReleaseMutex")) return FALSE;
  auto handle = HostHandleAs<MutexHandle>(mutex);
  if (!handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(handle->access & MUTEX_MODIFY_STATE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (pthread_mutex_unlock(&handle->object->record->lock) != 0) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (Fault("WaitForSingleObject")) return WAIT_FAILED;
  auto waitable = HostHandleAs<HostWaitable>(handle);
  if (!waitable) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  const DWORD result = waitable->Wait(milliseconds);
  // What the holder of a mutex before the caller or a finished process
  // changed is seen.
  if ((result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) && waitable->WaitShowsOthers()) HostCallRenew();
  return result;
}

BOOL GetHandleInformation(HANDLE handle, LPDWORD flags) {
  auto object = HostHandleGet(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!flags) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  auto* waitable = dynamic_cast<HostWaitable*>(object.get());
  *flags = waitable ? waitable->handleFlags : 0;
  return TRUE;
}

// ---- critical sections ----

}  // extern "C"

namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Lock));
static_assert(alignof(pthread_mutex_t) <= 16);

pthread_mutex_t* SectionLock(CRITICAL_SECTION* cs) { return reinterpret_cast<pthread_mutex_t*>(cs->Lock); }

// The calling thread's id and its process's, asked of the kernel once per
// thread. A forked child's thread gets new ids, so the child forgets the
// ones it inherited.
thread_local pid_t t_threadId = 0;
thread_local pid_t t_processId = 0;

pid_t CurrentTid() {
  if (t_threadId == 0) {
    static const int registered = ::pthread_atfork(nullptr, nullptr, [] { t_threadId = 0; });
    (void)registered;
    t_threadId = ::gettid();
    t_processId = ::getpid();
  }
  return t_threadId;
}

pid_t CurrentPid() {
  CurrentTid();
  return t_processId;
}

HANDLE ThreadTag() { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(CurrentTid())); }

void InitSection(CRITICAL_SECTION* cs, DWORD spinCount) {
  std::memset(static_cast<void*>(cs), 0, sizeof *cs);
  cs->LockCount = -1;
  cs->SpinCount = spinCount;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(SectionLock(cs), &attr);
  pthread_mutexattr_destroy(&attr);
}

void NoteEntered(CRITICAL_SECTION* cs) {
  __atomic_store_n(&cs->OwningThread, ThreadTag(), __ATOMIC_RELAXED);
  ++cs->RecursionCount;
}

}  // namespace

extern "C" {

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
  if (Fault("InitializeCriticalSectionAndSpinCount")) return FALSE;
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InitSection(section, spinCount);
  return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  if (section) InitSection(section, 0);
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  pthread_mutex_lock(SectionLock(section));
  NoteEntered(section);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  if (!section || pthread_mutex_trylock(SectionLock(section)) != 0) return FALSE;
  NoteEntered(section);
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  // Only the owner may leave; a stray leave must not free another thread's hold.
  if (__atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED) != ThreadTag()) return;
  if (--section->RecursionCount == 0) __atomic_store_n(&section->OwningThread, nullptr, __ATOMIC_RELAXED);
  pthread_mutex_unlock(SectionLock(section));
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  pthread_mutex_destroy(SectionLock(section));
  std::memset(static_cast<void*>(section), 0, sizeof *section);
}

// ---- clock, ids ----

ULONGLONG GetTickCount64() {
  TickClock& c = Ticks();
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.stopped) return c.stoppedAt;
  return static_cast<ULONGLONG>(static_cast<LONGLONG>(MonotonicMs()) + c.offset);
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void Sleep(DWORD milliseconds) {
  {
    TickClock& c = Ticks();
    std::lock_guard<std::mutex> hold(c.lock);
    if (c.stopped && milliseconds != INFINITE) c.stoppedAt += milliseconds;
  }
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) ::pause();
  }
  timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(CurrentTid()); }

// ---- time ----

void GetSystemTimeAsFileTime(LPFILETIME time) {
  if (!time) return;
  ULONGLONG ft = NowFileTime();
  time->dwLowDateTime = static_cast<DWORD>(ft);
  time->dwHighDateTime = static_cast<DWORD>(ft >> 32);
}

void GetSystemTime(LPSYSTEMTIME time) {
  if (time) FillSystemTime(NowFileTime(), time);
}

namespace {

struct LocalClock {
  std::mutex lock;
  bool stopped = false;
  SYSTEMTIME at{};
};

LocalClock& LocalTimeClock() {
  static auto* clock = new LocalClock();
  return *clock;
}

// The host fact "time.local" ("2024-03-05 14:07:09") fixes the local time
// for every process of the machine; false when it is unset or malformed.
bool FactLocalTime(SYSTEMTIME* time) {
  const std::string fact = HostGetFact("time.local");
  if (fact.empty()) return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char end = 0;
  if (std::sscanf(fact.c_str(), "%d-%d-%d %d:%d:%d%c", &year, &month, &day, &hour, &minute, &second, &end) != 6)
    return false;
  if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return false;
  struct tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = 12;
  timegm(&parts);  // fills the day of the week
  *time = SYSTEMTIME{static_cast<WORD>(year), static_cast<WORD>(month), static_cast<WORD>(parts.tm_wday),
                     static_cast<WORD>(day), static_cast<WORD>(hour), static_cast<WORD>(minute),
                     static_cast<WORD>(second), 0};
  return true;
}

}  // namespace

void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  {
    LocalClock& c = LocalTimeClock();
    std::lock_guard<std::mutex> hold(c.lock);
    if (c.stopped) {
      *time = c.at;
      return;
    }
  }
  if (FactLocalTime(time)) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  if (!fileTime || !systemTime) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  ULONGLONG ft = (static_cast<ULONGLONG>(fileTime->dwHighDateTime) << 32) | fileTime->dwLowDateTime;
  if (ft > 0x7FFFFFFFFFFFFFFFull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FillSystemTime(ft, systemTime);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
  if (!systemTime || !fileTime) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  const SYSTEMTIME& s = *systemTime;
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool valid = s.wYear >= 1601 && s.wYear <= 30827 && s.wMonth >= 1 && s.wMonth <= 12 && s.wDay >= 1 &&
               s.wHour < 24 && s.wMinute < 60 && s.wSecond < 60 && s.wMilliseconds < 1000;
  if (valid) {
    unsigned max = kDays[s.wMonth - 1] + (s.wMonth == 2 && LeapYear(s.wYear) ? 1 : 0);
    valid = s.wDay <= max;
  }
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysFromCivil(s.wYear, s.wMonth, s.wDay) + 134774;
  ULONGLONG secs = static_cast<ULONGLONG>(days) * 86400 + s.wHour * 3600ull + s.wMinute * 60ull + s.wSecond;
  ULONGLONG ft = secs * kTicksPerSecond + s.wMilliseconds * 10000ull;
  fileTime->dwLowDateTime = static_cast<DWORD>(ft);
  fileTime->dwHighDateTime = static_cast<DWORD>(ft >> 32);
  return TRUE;
}

// ---- heap ----

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return HeapAllocate("GlobalAlloc", flags, bytes); }
HGLOBAL GlobalFree(HGLOBAL memory) { return HeapFree(memory); }

SIZE_T GlobalSize(HGLOBAL memory) {
  SIZE_T size = 0;
  if (!HeapKnows(memory, &size)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return size;
}

LPVOID GlobalLock(HGLOBAL memory) {
  if (!HeapKnows(memory, nullptr)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return memory;
}

BOOL GlobalUnlock(HGLOBAL memory) {
  if (!HeapKnows(memory, nullptr)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return HeapAllocate("LocalAlloc", flags, bytes); }
HLOCAL LocalFree(HLOCAL memory) { return HeapFree(memory); }
SIZE_T LocalSize(HLOCAL memory) { return GlobalSize(memory); }

}  // extern "C"

size_t HostHeapBlockCount() {
  std::lock_guard<std::mutex> hold(TheHeap().lock);
  return TheHeap().blocks.size();
}

void HostStopLocalTime(const SYSTEMTIME& time) {
  LocalClock& c = LocalTimeClock();
  std::lock_guard<std::mutex> hold(c.lock);
  c.stopped = true;
  c.at = time;
}

void HostResumeLocalTime() {
  LocalClock& c = LocalTimeClock();
  std::lock_guard<std::mutex> hold(c.lock);
  c.stopped = false;
}

void HostSetTickCount(DWORD ticks) {
  TickClock& c = Ticks();
  std::lock_guard<std::mutex> hold(c.lock);
  c.stopped = true;
  c.stoppedAt = ticks;
}

void HostAdvanceTickCount(DWORD milliseconds) {
  TickClock& c = Ticks();
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.stopped)
    c.stoppedAt += milliseconds;
  else
    c.offset += milliseconds;
}

void HostResumeTickCount() {
  TickClock& c = Ticks();
  std::lock_guard<std::mutex> hold(c.lock);
  if (!c.stopped) return;
  c.offset = static_cast<LONGLONG>(c.stoppedAt) - static_cast<LONGLONG>(MonotonicMs());
  c.stopped = false;
}
