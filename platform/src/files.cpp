// Files, folders, searches and read-only file mapping over the host's file
// system. Windows paths are mapped under the host root by HostMapPath.
//
// Attributes: FILE_ATTRIBUTE_READONLY of a file is the owner's write bit of
// its mode (so every process and tool sees it); the other attributes (and
// READONLY of a folder) live in the extended attribute "user.zelt.attributes"
// of the file. The host checks READONLY itself rather than leaving it to the
// kernel, so it holds for a privileged user too. Share modes are enforced
// between the handles of one process.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "file_security.h"
#include "handles.h"
#include "host_store.h"
#include "names.h"
#include "security_internal.h"
#include "platform/host.h"

namespace {

constexpr char kAttrXattr[] = "user.zelt.attributes";
// The bits a caller can store. DIRECTORY, NORMAL and REPARSE_POINT are left out because they are
// worked out from the file each time.
constexpr DWORD kStoredMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// CopyContents starts its temporaries with this prefix and FindFirstFileW skips names that have
// it, so a half-written copy does not show up in a search.
constexpr char kTempPrefix[] = ".zelt-copy-";
// A view's offset must be a multiple of this, as on Windows.
constexpr uint64_t kAllocationGranularity = 65536;
constexpr int64_t kEpochDelta = 11644473600LL;  // seconds from 1601 to 1970

// Access classes, as share modes see them.
constexpr DWORD kRead = 1, kWrite = 2, kDelete = 4;

// Lets the host make a named call fail. The API functions ask before they do their work and return
// their own failure value when it is hit, with the last error already set here.
bool Fault(const char* name) {
  DWORD err = 0;
  if (HostFaultHit(name, &err)) {
    SetLastError(err);
    return true;
  }
  return false;
}

// ENOENT maps to a missing file whatever part of the path is absent; callers that must tell a
// missing folder apart use MissingError instead. Codes not listed, EACCES and EPERM among them,
// end as ERROR_ACCESS_DENIED.
DWORD ErrnoToWin(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_ACCESS_DENIED;
  }
}

// Takes the error as a value, so callers must read or save errno before another system call can
// change it.
bool FailErrno(int e) {
  SetLastError(ErrnoToWin(e));
  return false;
}

bool Fail(DWORD err) {
  SetLastError(err);
  return false;
}

// The type follows the value passed: with nullptr it returns a nullptr_t, which converts to the
// HANDLE or pointer that the caller returns.
template <class T>
T FailWith(DWORD err, T value) {
  SetLastError(err);
  return value;
}

HANDLE FailHandle(DWORD err) {
  SetLastError(err);
  return INVALID_HANDLE_VALUE;
}

// The view does not own the text; the caller's string must outlive it.
std::u16string_view View(LPCWSTR s) { return std::u16string_view(s, NameLength(s)); }

std::string ParentOf(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string(".") : host.substr(0, slash);
}

// stat follows links, so a link to a folder counts as a folder.
bool IsDirPath(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error for a path that does not exist: the file is missing when its
// folder exists, the path when it does not.
DWORD MissingError(const std::string& host) {
  return IsDirPath(ParentOf(host)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Maps a caller's name; false with the last error set.
bool MapName(LPCWSTR name, std::string& host) {
  if (!name) return Fail(ERROR_PATH_NOT_FOUND);
  if (!*name) return Fail(ERROR_PATH_NOT_FOUND);
  return HostMapPath(View(name), host);
}

// stat of an existing path; false with FILE_NOT_FOUND / PATH_NOT_FOUND.
// A symbolic link (Windows: a reparse point), whatever it points to.
bool IsLink(const std::string& host) {
  // lstat looks at the link itself, so this holds for a link whose target is missing as well.
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool StatExisting(const std::string& host, struct stat& st) {
  if (::stat(host.c_str(), &st) == 0) return true;
  // Saved first, because MissingError calls stat again and may change errno.
  int e = errno;
  if (e == ENOENT) return Fail(MissingError(host));
  return FailErrno(e);
}

// Last component of a Windows path as the caller wrote it, with the trailing
// dots and blanks Windows drops.
std::u16string LastComponent(std::u16string_view win) {
  // The result keeps the caller's letter case, which MoveFileExW needs for a rename that changes
  // case alone. "dir\Foo. ." gives "Foo", "C:Foo" gives "Foo", and a name that ends in a separator
  // gives an empty string.
  size_t cut = win.find_last_of(u"\\/");
  std::u16string name(cut == std::u16string_view::npos ? win : win.substr(cut + 1));
  if (cut == std::u16string_view::npos && name.size() >= 2 && name[1] == u':') name.erase(0, 2);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  return name;
}

// --- times ---

FILETIME ToFiletime(int64_t sec, int64_t nsec) {
  // FILETIME counts units of 100 ns from 1601. Second 0 of 1970 becomes 116444736000000000, and
  // 500 ns more adds 5. Times before 1601 are clamped to 0.
  int64_t ticks = (sec + kEpochDelta) * 10000000LL + nsec / 100;
  if (ticks < 0) ticks = 0;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks));
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

// The inverse of ToFiletime. The fraction is split off the unsigned count before the epoch is
// moved, so tv_nsec stays between 0 and 999999900 for times before 1970 too.
timespec FromFiletime(const FILETIME& ft) {
  uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  timespec ts;
  ts.tv_sec = static_cast<time_t>(static_cast<int64_t>(ticks / 10000000ULL) - kEpochDelta);
  ts.tv_nsec = static_cast<long>((ticks % 10000000ULL) * 100);
  return ts;
}

// One statx answer in Windows terms. Device and inode together identify the file for the share
// table and the attribute memo; the times in nanoseconds keep the full precision that FILETIME
// drops.
struct FileFacts {
  bool isDir = false;
  mode_t mode = 0;
  uint64_t size = 0;
  uint64_t dev = 0;
  uint64_t ino = 0;
  uint32_t links = 0;
  FILETIME created{}, accessed{}, written{};
  int64_t changedNs = 0;  // the status change time, 0 when not known
  int64_t writtenNs = 0;
};

FileFacts FactsFromStatx(const struct statx& sx) {
  FileFacts f;
  f.isDir = S_ISDIR(sx.stx_mode);
  f.mode = sx.stx_mode;
  // Folders report size 0, whatever the file system says.
  f.size = f.isDir ? 0 : sx.stx_size;
  // Major number in the upper half, minor in the lower. Facts by path and facts by descriptor go
  // through this same function, so their keys compare equal for one file.
  f.dev = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  f.ino = sx.stx_ino;
  f.links = sx.stx_nlink;
  f.accessed = ToFiletime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  f.written = ToFiletime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  f.changedNs = static_cast<int64_t>(sx.stx_ctime.tv_sec) * 1000000000 + sx.stx_ctime.tv_nsec;
  f.writtenNs = static_cast<int64_t>(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec;
  // The kernel sets this bit when the file system supplied a birth time; without it the field
  // cannot be used.
  if (sx.stx_mask & STATX_BTIME) {
    f.created = ToFiletime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  } else {
    // No birth time on this file system: the older of change and write time.
    const auto& t = (sx.stx_ctime.tv_sec < sx.stx_mtime.tv_sec) ? sx.stx_ctime : sx.stx_mtime;
    f.created = ToFiletime(t.tv_sec, t.tv_nsec);
  }
  return f;
}

// The empty path with AT_EMPTY_PATH asks about the descriptor itself, so the answer holds even
// after the file was renamed or unlinked. On failure errno is left for the caller.
bool FactsOfFd(int fd, FileFacts& out) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  out = FactsFromStatx(sx);
  return true;
}

// Follows links: the facts are those of the target, and a link without a target fails with ENOENT.
// Callers read errno after a failure.
bool FactsOfPath(const std::string& path, FileFacts& out) {
  struct statx sx;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  out = FactsFromStatx(sx);
  return true;
}

// --- attributes ---

bool StoredAttributes(const std::string& path, int fd, DWORD& out) {
  unsigned char b[4];
  ssize_t n = -1;
  if (fd >= 0) n = ::fgetxattr(fd, kAttrXattr, b, sizeof b);
  // The path is the fallback for a descriptor that cannot be asked, such as one opened with
  // O_PATH.
  if (n < 0 && !path.empty()) n = ::getxattr(path.c_str(), kAttrXattr, b, sizeof b);
  // The value must be exactly four bytes. A shorter one is treated as absent, and a longer one
  // already fails because the buffer is too small.
  if (n != 4) return false;
  out = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
        (static_cast<DWORD>(b[3]) << 24);
  return true;
}

// Best effort: a file system without user attributes keeps only READONLY.
void StoreAttributes(const std::string& path, int fd, DWORD value) {
  // Written byte by byte, lowest first, so the stored form does not depend on the machine's byte
  // order: 0x22 is stored as 22 00 00 00.
  unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  if (fd >= 0 && ::fsetxattr(fd, kAttrXattr, b, sizeof b, 0) == 0) return;
  if (!path.empty()) ::setxattr(path.c_str(), kAttrXattr, b, sizeof b, 0);
}

// The stored attributes of files this process read them from, by file
// identity: setting them moves the file's status change time (as does any
// chmod, write or rename), so an unchanged change time vouches for them. A
// read in the tick of the file's last change is not kept (a second change
// in that tick would leave the same time).
class StoredAttributeMemo {
 public:
  // Returns what StoredAttributes would, from memory when the change time in f matches the entry.
  // The facts must be fresh, as that time is the sole proof that the entry still holds.
  bool Get(const FileFacts& f, const std::string& path, int fd, DWORD& out) {
    // Without a change time or an inode there is nothing to check an entry against, so the file is
    // read directly.
    if (f.changedNs == 0 || f.ino == 0) return StoredAttributes(path, fd, out);
    const std::pair<uint64_t, uint64_t> key{f.dev, f.ino};
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto it = memo_.find(key);
      if (it != memo_.end() && it->second.changedNs == f.changedNs) {
        out = it->second.value;
        // An entry may also record that nothing was stored; it then returns false, which saves a
        // read for plain files.
        return it->second.stored;
      }
    }
    // The clock is read before the attribute. If the file's last change was at tick 100 and the
    // read starts at 104, a later change gets a time of at least 104 and the entry stops matching.
    // If the read starts at 100 as well, a second change could go unseen, so the answer is not
    // kept. The lock is not held during the read.
    const int64_t start = hoststore::CoarseNowNs();
    const bool stored = StoredAttributes(path, fd, out);
    std::lock_guard<std::mutex> hold(lock_);
    if (start > f.changedNs) {
      // At 4096 entries the memo is emptied rather than trimmed; the cost is reading those
      // attributes again.
      if (memo_.size() >= kMaxEntries) memo_.clear();
      memo_[key] = Entry{f.changedNs, stored, stored ? out : 0};
    } else {
      memo_.erase(key);
    }
    return stored;
  }

 private:
  static constexpr size_t kMaxEntries = 4096;
  struct Entry {
    int64_t changedNs;
    bool stored;
    DWORD value;
  };
  std::mutex lock_;
  std::map<std::pair<uint64_t, uint64_t>, Entry> memo_;
};

// Built in static storage and never destroyed: it outlives every static
// destructor that may still ask for attributes.
StoredAttributeMemo& AttributeMemo() {
  alignas(StoredAttributeMemo) static unsigned char storage[sizeof(StoredAttributeMemo)];
  // The function-local static makes the construction happen once, even when several threads come
  // here first.
  static StoredAttributeMemo* memo = new (storage) StoredAttributeMemo();
  return *memo;
}

// Joins the three sources of attributes: the stored bits, the file type and the mode. A writable
// file with nothing stored gives ARCHIVE, 0x20; with mode 0444 it gives 0x21; a folder with
// nothing stored gives 0x10.
DWORD ComposeAttributes(const FileFacts& f, const std::string& path, int fd) {
  DWORD stored = 0;
  DWORD a;
  if (AttributeMemo().Get(f, path, fd, stored))
    a = stored & kStoredMask;
  else
    a = f.isDir ? 0 : FILE_ATTRIBUTE_ARCHIVE;  // new files carry ARCHIVE on Windows
  if (f.isDir) {
    a |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    // For a file the mode alone decides, so a READONLY bit in the extended attribute is dropped
    // and a chmod by another program takes effect.
    a &= ~FILE_ATTRIBUTE_READONLY;
    if (!(f.mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  }
  // NORMAL stands for no other attribute and is not combined with one.
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

bool IsReadOnly(const FileFacts& f, const std::string& path) {
  return (ComposeAttributes(f, path, -1) & FILE_ATTRIBUTE_READONLY) != 0;
}

// Expects facts of the same path, since the new mode is built from the old one. READONLY clears
// all three write bits, while taking it away gives back the owner's alone: 0664 becomes 0444 and
// then 0644. For a folder the mode is left alone and READONLY stays in the value to store.
bool ApplyAttributes(const std::string& path, const FileFacts& f, DWORD attrs) {
  DWORD want = attrs & kStoredMask;
  if (!f.isDir) {
    mode_t m = f.mode & 07777;
    m = (want & FILE_ATTRIBUTE_READONLY) ? (m & ~static_cast<mode_t>(0222)) : (m | S_IWUSR);
    // Done before the other attributes, so that a refused chmod leaves those untouched.
    if (::chmod(path.c_str(), m) != 0) return FailErrno(errno);
    want &= ~FILE_ATTRIBUTE_READONLY;
  }
  StoreAttributes(path, -1, want);
  return true;
}

// Reduces an access mask to the classes that share modes know. GENERIC_EXECUTE counts as reading
// and FILE_APPEND_DATA as writing; a mask such as FILE_READ_ATTRIBUTES alone gives 0, which takes
// no part in sharing.
DWORD AccessClasses(DWORD access) {
  DWORD c = 0;
  if (access & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | FILE_READ_DATA | FILE_EXECUTE)) c |= kRead;
  if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) c |= kWrite;
  if (access & (DELETE | GENERIC_ALL)) c |= kDelete;
  return c;
}

// --- handles ---

struct HostFile;

// Open files of this process by (device, inode), for share modes.
std::mutex g_openLock;
// The pointers do not own their files. ~HostFile takes its pointer out under g_openLock, so a
// pointer found while holding the lock refers to an object that still exists.
std::map<std::pair<uint64_t, uint64_t>, std::vector<const HostFile*>> g_open;

// Files and folders opened by CreateFile and not yet closed.
std::atomic<size_t> g_openFileCount{0};

struct HostFile : HostObject {
  // The constructor counts the object and the destructor takes it off again, so an open that fails
  // halfway leaves the count as it was.
  HostFile() { ++g_openFileCount; }
  // A copy would close the same descriptor twice and upset the count.
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  int fd = -1;
  // The raw mask is kept beside the classes because SetFileTime needs FILE_WRITE_ATTRIBUTES, which
  // no class covers.
  DWORD access = 0;
  DWORD classes = 0;
  DWORD share = 0;
  bool isDir = false;
  bool deleteOnClose = false;
  std::string hostPath;
  uint64_t dev = 0, ino = 0;
  // True once the object is in g_open; before that the destructor has nothing to take out.
  bool registered = false;

  ~HostFile() override {
    if (registered) {
      std::lock_guard<std::mutex> hold(g_openLock);
      auto it = g_open.find({dev, ino});
      if (it != g_open.end()) {
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        if (v.empty()) g_open.erase(it);
      }
    }
    if (deleteOnClose) {
      struct stat st;
      // The path may lead to another file by now, so it is removed only while it still shows the
      // inode that was opened. The descriptor is closed afterwards; until then the inode number
      // cannot be given to a new file.
      if (::stat(hostPath.c_str(), &st) == 0 && st.st_ino == ino) ::unlink(hostPath.c_str());
    }
    if (fd >= 0) ::close(fd);
    --g_openFileCount;
  }
};

// True when an access of these classes with this share mode conflicts with
// an open handle of the process. Call with g_openLock held.
bool ShareConflictLocked(uint64_t dev, uint64_t ino, DWORD classes, DWORD share) {
  // Handles without read, write or delete access take no part in sharing.
  if (classes == 0) return false;
  auto it = g_open.find({dev, ino});
  if (it == g_open.end()) return false;
  // Checked both ways: the new access against what each holder shares, then each holder's access
  // against what the new open shares. A holder that reads and shares reading refuses a writer,
  // even one that itself shares everything.
  for (const HostFile* f : it->second) {
    if (f->classes == 0) continue;
    if ((classes & kRead) && !(f->share & FILE_SHARE_READ)) return true;
    if ((classes & kWrite) && !(f->share & FILE_SHARE_WRITE)) return true;
    if ((classes & kDelete) && !(f->share & FILE_SHARE_DELETE)) return true;
    if ((f->classes & kRead) && !(share & FILE_SHARE_READ)) return true;
    if ((f->classes & kWrite) && !(share & FILE_SHARE_WRITE)) return true;
    if ((f->classes & kDelete) && !(share & FILE_SHARE_DELETE)) return true;
  }
  return false;
}

// For calls that work on a path without opening a handle. The lock is released on return, so the
// answer describes that moment.
bool ShareConflict(const FileFacts& f, DWORD classes, DWORD share) {
  std::lock_guard<std::mutex> hold(g_openLock);
  return ShareConflictLocked(f.dev, f.ino, classes, share);
}

// The shared pointer keeps the object, and with it the descriptor, alive until the calling
// function is done.
std::shared_ptr<HostFile> FileOf(HANDLE h) {
  auto f = HostHandleAs<HostFile>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// With at set, it reads from that offset and leaves the file position alone; with null it reads at
// the position and moves it. It loops because read may return less than asked. Reaching the end is
// a success with done below n; on failure done holds the bytes read so far and errno is intact.
bool ReadAll(int fd, unsigned char* buf, size_t n, const uint64_t* at, size_t& done) {
  done = 0;
  while (done < n) {
    ssize_t r = at ? ::pread(fd, buf + done, n - done, static_cast<off_t>(*at + done)) : ::read(fd, buf + done, n - done);
    if (r < 0) {
      // A signal interrupted the call before any data came, so it is simply repeated.
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return true;
}

// The counterpart of ReadAll, with the same meaning of at. After a failure done still tells how
// much reached the file, which WriteFile passes on to its caller.
bool WriteAll(int fd, const unsigned char* buf, size_t n, const uint64_t* at, size_t& done) {
  done = 0;
  while (done < n) {
    ssize_t r = at ? ::pwrite(fd, buf + done, n - done, static_cast<off_t>(*at + done)) : ::write(fd, buf + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(r);
  }
  return true;
}

// Copies a regular file's bytes, mode, attributes and write time to a new
// temporary beside dst, then renames it over dst.
bool CopyContents(const std::string& src, const std::string& dst) {
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FailErrno(errno);
  // Process id and counter keep copies from sharing a temporary, as in ".zelt-copy-4242-1". It
  // lies in the target's folder, so the rename at the end stays on one file system.
  static std::atomic<unsigned> counter{0};
  std::string tmp = ParentOf(dst) + "/" + kTempPrefix + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  // O_EXCL refuses a name that is already there, and mode 0600 keeps the contents to the owner
  // until the source's mode is copied.
  int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return FailErrno(e);
  }
  std::vector<unsigned char> buf(1 << 16);
  bool ok = true;
  int err = 0;
  for (;;) {
    ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ok = false;
      err = errno;
      break;
    }
    if (r == 0) break;
    size_t done = 0;
    if (!WriteAll(out, buf.data(), static_cast<size_t>(r), nullptr, done)) {
      ok = false;
      err = errno;
      break;
    }
  }
  struct stat st;
  // The metadata follows the data because writing would move the write time again. A read-only
  // mode does no harm here, since the open descriptor keeps its right to write. Failures in this
  // block do not fail the copy.
  if (ok && ::fstat(in, &st) == 0) {
    ::fchmod(out, st.st_mode & 07777);
    DWORD stored = 0;
    if (StoredAttributes(src, in, stored)) StoreAttributes({}, out, stored);
    timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  ::close(in);
  // Some file systems report a failed write as late as close, so this counts as a copy error,
  // unless an earlier error is already kept in err.
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // The rename swaps the target in one step: until then the old file is whole, and a failed copy
  // leaves it as it was.
  if (ok && ::rename(tmp.c_str(), dst.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return FailErrno(err);
  }
  return true;
}

// Prepares a HostFile, finds or makes the file, checks share modes against the descriptor's
// identity, registers the object, truncates if asked and then makes the handle. The order matters:
// the share check has to pass before any contents are thrown away. From the point where fd is
// stored in the object, a failing return lets its destructor clean up.
HANDLE OpenFile(std::u16string_view name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  std::string host;
  if (name.empty()) return FailHandle(ERROR_PATH_NOT_FOUND);
  if (!HostMapPath(name, host)) return INVALID_HANDLE_VALUE;
  // The five dispositions are consecutive numbers from CREATE_NEW to TRUNCATE_EXISTING, so a range
  // check covers them.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);

  auto file = std::make_shared<HostFile>();
  file->access = access;
  file->classes = AccessClasses(access);
  // Deleting on close counts as delete access, so it conflicts with holders that do not share
  // deletion.
  if (flags & FILE_FLAG_DELETE_ON_CLOSE) file->classes |= kDelete;
  file->share = share & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  file->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  file->hostPath = host;
  const bool wantsWrite = (file->classes & kWrite) != 0;
  if (disposition == TRUNCATE_EXISTING && !wantsWrite) return FailHandle(ERROR_INVALID_PARAMETER);

  // An access without a read or write class still needs a descriptor for its queries, and gets a
  // read-only one.
  int rw = (file->classes & kRead) ? (wantsWrite ? O_RDWR : O_RDONLY) : (wantsWrite ? O_WRONLY : O_RDONLY);
  // Writing was granted through FILE_APPEND_DATA alone, so O_APPEND puts writes at the end of the
  // file.
  if (wantsWrite && !(access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA))) rw |= O_APPEND;

  // What the caller sees after a success. CREATE_ALWAYS and OPEN_ALWAYS report
  // ERROR_ALREADY_EXISTS here when the file was there before.
  DWORD lastError = ERROR_SUCCESS;
  bool truncate = false;
  bool created = false;
  int fd = -1;
  // The mapping has just looked at the path; its answer serves the first try.
  struct statx mapped;
  bool haveMapped = hoststore::TakeMappedStatx(host, mapped);
  // The second try is for a file that another process makes between the look and the exclusive
  // create: the create fails with EEXIST, and the next round opens that file as an existing one.
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    FileFacts facts;
    const bool found = haveMapped ? (facts = FactsFromStatx(mapped), true) : FactsOfPath(host, facts);
    // The mapping's answer serves once; a second try has to look at the disk again.
    haveMapped = false;
    if (found) {
      if (disposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
      if (facts.isDir) {
        // A folder opens for callers that ask for backup semantics, without write access and with
        // a disposition that neither empties nor insists on making it.
        if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || wantsWrite ||
            (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS))
          return FailHandle(ERROR_ACCESS_DENIED);
        fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return FailHandle(ErrnoToWin(errno));
        file->isDir = true;
        break;
      }
      // Only an open that would change the file asks for its attributes.
      if ((wantsWrite || file->deleteOnClose || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) &&
          IsReadOnly(facts, host))
        return FailHandle(ERROR_ACCESS_DENIED);
      // Noted here and carried out after the share check, so that a refused open does not empty a
      // file that another handle is using.
      truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
      if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) lastError = ERROR_ALREADY_EXISTS;
      // ftruncate needs a writable descriptor, so a read-only open that truncates is widened to
      // O_RDWR. The caller's classes stay as they were, and WriteFile still refuses the handle.
      int oflags = (truncate && rw == O_RDONLY) ? O_RDWR : rw;
      fd = ::open(host.c_str(), oflags | O_CLOEXEC);
      // An O_PATH descriptor needs no permission on the file itself and still answers statx, which
      // is enough for size, times and attributes.
      if (fd < 0 && !wantsWrite && !truncate && errno == EACCES) fd = ::open(host.c_str(), O_PATH | O_CLOEXEC);
      if (fd < 0) return FailHandle(ErrnoToWin(errno));
    } else {
      // Still the errno of FactsOfPath: this branch is not reached with the mapping's answer,
      // which counts as found.
      int e = errno;
      if (e != ENOENT) return FailHandle(e == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin(e));
      if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return FailHandle(MissingError(host));
      if (!IsDirPath(ParentOf(host))) return FailHandle(ERROR_PATH_NOT_FOUND);
      // The mode governs later opens; the descriptor made here can write even when the file is
      // created with 0444.
      mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
      fd = ::open(host.c_str(), rw | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd < 0 && errno == EEXIST) continue;  // made meanwhile: open it as existing
      if (fd < 0) return FailHandle(ErrnoToWin(errno));
      created = true;
      // READONLY is left out because the mode carries it. ARCHIVE alone is what ComposeAttributes
      // assumes for a file with nothing stored, so in that case nothing is written.
      DWORD stored = (flags & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY |
                               FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)) |
                     FILE_ATTRIBUTE_ARCHIVE;
      if (stored != FILE_ATTRIBUTE_ARCHIVE) StoreAttributes({}, fd, stored);
    }
  }
  // Reached when both tries lost the race, with the file appearing and disappearing in between.
  if (fd < 0) return FailHandle(ERROR_ACCESS_DENIED);
  file->fd = fd;

  // Asked of the descriptor and not the path, so the identity is that of the file really opened,
  // even if the path was changed meanwhile.
  FileFacts facts;
  if (!FactsOfFd(fd, facts)) return FailHandle(ErrnoToWin(errno));  // ~HostFile closes fd
  file->dev = facts.dev;
  file->ino = facts.ino;
  {
    std::lock_guard<std::mutex> hold(g_openLock);
    // The test and the entry in g_open happen under one lock; otherwise two conflicting opens
    // could both pass before either was listed.
    if (ShareConflictLocked(facts.dev, facts.ino, file->classes, file->share)) {
      if (created) ::unlink(host.c_str());
      return FailHandle(ERROR_SHARING_VIOLATION);
    }
    g_open[{facts.dev, facts.ino}].push_back(file.get());
    file->registered = true;
  }
  if (truncate && ::ftruncate(fd, 0) != 0) return FailHandle(ErrnoToWin(errno));
  HANDLE h = HostHandleInsert(std::move(file));
  // Set last, so that whatever the steps above left as the last error is replaced by the result of
  // this open.
  SetLastError(lastError);
  return h;
}

// --- find ---

struct HostFind : HostObject {
  // The whole result, gathered by FindFirstFileW. Files made or removed afterwards do not change a
  // search that is under way.
  std::vector<WIN32_FIND_DATAW> entries;
  // Index of the next entry to hand out; equal to the size once the search is exhausted.
  size_t next = 0;
};

bool FillFindData(const std::string& path, std::u16string_view name, WIN32_FIND_DATAW& out) {
  // cFileName holds MAX_PATH units with the terminator. A longer name is left out of the search
  // rather than cut, since a cut name would not open.
  if (name.size() >= static_cast<size_t>(MAX_PATH)) return false;
  FileFacts f;
  if (!FactsOfPath(path, f)) return false;
  std::memset(&out, 0, sizeof out);
  out.dwFileAttributes = ComposeAttributes(f, path, -1);
  // The facts follow the link, so size and times are the target's; the added bit tells the caller
  // it is a link. NORMAL has to go because it may not stand beside another attribute.
  if (IsLink(path)) {
    out.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    out.dwFileAttributes &= ~FILE_ATTRIBUTE_NORMAL;
  }
  out.ftCreationTime = f.created;
  out.ftLastAccessTime = f.accessed;
  out.ftLastWriteTime = f.written;
  // A size of 5 GiB, 0x140000000, is split into high 1 and low 0x40000000.
  out.nFileSizeHigh = static_cast<DWORD>(f.size >> 32);
  out.nFileSizeLow = static_cast<DWORD>(f.size);
  std::copy(name.begin(), name.end(), out.cFileName);
  out.cFileName[name.size()] = 0;
  return true;
}

bool IsDriveRoot(const std::string& host) {
  std::string root = HostRootDir();
  // The root plus exactly eight characters: the seven of "/drive_" and one for the drive. A folder
  // below the drive is longer and does not match.
  if (host.size() != root.size() + 8 || host.compare(0, root.size(), root) != 0) return false;
  return host.compare(root.size(), 7, "/drive_") == 0;
}

// --- mapping ---

struct HostMapping : HostObject {
  // The mapping's own duplicate, so it stays usable after the caller closes the file handle. The
  // destructor closes it, and views already made do not need it.
  int fd = -1;
  uint64_t size = 0;
  ~HostMapping() override {
    if (fd >= 0) ::close(fd);
  }
};

std::mutex g_viewLock;
// Start address to length. Ordered, so UnmapViewOfFile can find the view around an address;
// guarded by g_viewLock.
std::map<uintptr_t, size_t> g_views;

// --- folders ---

UINT CopyOut(const std::u16string& text, LPWSTR buffer, size_t size) {
  // The text fits when there is room for the terminator too. "C:\Windows" has 10 units: a size of
  // 11 copies it and returns 10, while a size of 10 leaves the buffer alone and returns 11, the
  // size needed. Callers compare the result with their size to tell these apart.
  if (buffer && size > text.size()) {
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<UINT>(text.size());
  }
  return static_cast<UINT>(text.size() + 1);
}

}  // namespace

extern "C" {

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE) {
  // An open that may make, empty or write a file counts as a change.
  constexpr DWORD kReadOnly = GENERIC_READ | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE | READ_CONTROL;
  if (dwCreationDisposition != OPEN_EXISTING || (dwDesiredAccess & ~kReadOnly) != 0) HostNoteWrite();
  if (Fault("CreateFileW")) return INVALID_HANDLE_VALUE;
  if (!lpFileName) return FailHandle(ERROR_PATH_NOT_FOUND);
  // A file this call makes keeps the caller's descriptor, or none.
  std::vector<uint8_t> descriptor;
  if (lpSecurityAttributes && lpSecurityAttributes->lpSecurityDescriptor &&
      !SecCaptureDescriptor(lpSecurityAttributes->lpSecurityDescriptor, descriptor))
    return INVALID_HANDLE_VALUE;
  std::string host;
  struct stat st;
  // Looked up before the open, because afterwards there is no telling whether this call made the
  // file.
  const bool existed = HostMapPath(View(lpFileName), host) && ::stat(host.c_str(), &st) == 0;
  HANDLE h = OpenFile(View(lpFileName), dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
  // A file that was not there before must not inherit the record of an earlier file at the same
  // path, so the record is either dropped or replaced with the caller's descriptor.
  if (h != INVALID_HANDLE_VALUE && !existed && !host.empty()) {
    // OpenFile's last error is part of the result, and the record's file work could disturb it, so
    // it is put back afterwards.
    const DWORD error = GetLastError();
    if (descriptor.empty()) {
      FileSecurityDrop(host);
    } else {
      FileSecurityRecord(host, descriptor);
    }
    SetLastError(error);
  }
  return h;
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES sa,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  if (!lpFileName) return FailHandle(ERROR_PATH_NOT_FOUND);
  std::u16string wide = NameFromAnsi(lpFileName);
  return CreateFileW(wide.c_str(), dwDesiredAccess, dwShareMode, sa, dwCreationDisposition, dwFlagsAndAttributes,
                     hTemplateFile);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  // Cleared first, so that the failing returns below report 0 bytes.
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  if (Fault("ReadFile")) return FALSE;
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!(f->classes & kRead) || f->isDir) return Fail(ERROR_ACCESS_DENIED);
  if (!lpBuffer && nNumberOfBytesToRead) return Fail(ERROR_INVALID_PARAMETER);
  uint64_t at = 0;
  // The 64-bit offset comes in two halves. The read is done before the call returns, whether or
  // not an OVERLAPPED is given.
  if (lpOverlapped) at = (static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset;
  size_t done = 0;
  if (!ReadAll(f->fd, static_cast<unsigned char*>(lpBuffer), nNumberOfBytesToRead, lpOverlapped ? &at : nullptr, done))
    return Fail(errno == EISDIR ? ERROR_ACCESS_DENIED : ErrnoToWin(errno));
  // pread leaves the file position alone, so it is moved behind the bytes read, where a later call
  // without an offset goes on.
  if (lpOverlapped) {
    ::lseek(f->fd, static_cast<off_t>(at + done), SEEK_SET);
    lpOverlapped->InternalHigh = done;
    // At the end of the file, a read with an offset fails with ERROR_HANDLE_EOF, while a plain
    // read succeeds with a count of 0. Asking for 0 bytes is not an end of file.
    if (done == 0 && nNumberOfBytesToRead) return Fail(ERROR_HANDLE_EOF);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(done);
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  HostNoteWrite();
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  if (Fault("WriteFile")) return FALSE;
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!(f->classes & kWrite) || f->isDir) return Fail(ERROR_ACCESS_DENIED);
  if (!lpBuffer && nNumberOfBytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
  uint64_t at = 0;
  if (lpOverlapped) at = (static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset;
  size_t done = 0;
  bool ok = WriteAll(f->fd, static_cast<const unsigned char*>(lpBuffer), nNumberOfBytesToWrite,
                     lpOverlapped ? &at : nullptr, done);
  // Saved because the lseek below may change errno before the failure is reported.
  int e = errno;
  if (lpOverlapped) {
    ::lseek(f->fd, static_cast<off_t>(at + done), SEEK_SET);
    lpOverlapped->InternalHigh = done;
  }
  // Stored before the result is judged, so a write that fails halfway still tells how many bytes
  // went out.
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(done);
  if (!ok) return FailErrno(e);
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, LARGE_INTEGER* lpNewFilePointer,
                      DWORD dwMoveMethod) {
  if (Fault("SetFilePointerEx")) return FALSE;
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  int64_t base;
  if (dwMoveMethod == FILE_BEGIN) {
    base = 0;
  } else if (dwMoveMethod == FILE_CURRENT) {
    base = ::lseek(f->fd, 0, SEEK_CUR);
  } else if (dwMoveMethod == FILE_END) {
    struct stat st;
    base = ::fstat(f->fd, &st) == 0 ? st.st_size : -1;
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // A base of -1 comes from a failed lseek or fstat, whose errno is still current.
  if (base < 0) return FailErrno(errno);
  int64_t target;
  // The sum is checked for overflow before its sign is looked at. From position 10, a move by -20
  // gives -10 and ERROR_NEGATIVE_SEEK, with the position unchanged. A target beyond the end is
  // accepted; the file does not grow until something is written or SetEndOfFile is called.
  if (__builtin_add_overflow(base, liDistanceToMove.QuadPart, &target)) return Fail(ERROR_INVALID_PARAMETER);
  if (target < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (::lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) return FailErrno(errno);
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = target;
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  LARGE_INTEGER dist;
  // With a high part the low one is taken as 32 plain bits: high -1 and low 0xFFFFFFFF together
  // mean -1. Without it the low part is a signed distance of its own.
  if (lpDistanceToMoveHigh)
    dist.QuadPart = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                         static_cast<uint32_t>(lDistanceToMove));
  else
    dist.QuadPart = lDistanceToMove;
  if (Fault("SetFilePointer")) return INVALID_SET_FILE_POINTER;
  auto f = FileOf(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  // Remembered so that the move can be undone when the new position turns out not to fit the
  // return value.
  off_t saved = ::lseek(f->fd, 0, SEEK_CUR);
  LARGE_INTEGER here;
  if (!SetFilePointerEx(hFile, dist, &here, dwMoveMethod)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh) {
    *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(here.QuadPart) >> 32);
  } else if (here.QuadPart > 0xFFFFFFFFLL) {
    // Without a high part the new position must fit 32 bits.
    ::lseek(f->fd, saved, SEEK_SET);
    return FailWith(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
  }
  // A position whose low part looks like the failure value: callers read
  // the last error to tell them apart.
  if (static_cast<DWORD>(here.QuadPart) == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return static_cast<DWORD>(here.QuadPart);
}

BOOL SetEndOfFile(HANDLE hFile) {
  HostNoteWrite();
  if (Fault("SetEndOfFile")) return FALSE;
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!(f->classes & kWrite)) return Fail(ERROR_ACCESS_DENIED);
  // The current position becomes the size: a shorter one cuts the file off, a longer one extends
  // it with zeros.
  off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd, pos) != 0) return FailErrno(errno);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  if (Fault("FlushFileBuffers")) return FALSE;
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!(f->classes & kWrite)) return Fail(ERROR_ACCESS_DENIED);
  if (::fsync(f->fd) != 0) return FailErrno(errno);
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize) {
  if (Fault("GetFileSizeEx")) return FALSE;
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!lpFileSize) return Fail(ERROR_INVALID_PARAMETER);
  FileFacts facts;
  if (!FactsOfFd(f->fd, facts)) return FailErrno(errno);
  lpFileSize->QuadPart = static_cast<LONGLONG>(facts.size);
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  if (Fault("GetFileSize")) return INVALID_FILE_SIZE;
  auto f = FileOf(hFile);
  if (!f) return INVALID_FILE_SIZE;
  FileFacts facts;
  if (!FactsOfFd(f->fd, facts)) {
    FailErrno(errno);
    return INVALID_FILE_SIZE;
  }
  if (lpFileSizeHigh) {
    *lpFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
  } else if (facts.size > 0xFFFFFFFFULL) {
    // Callers without a high part cannot tell this size from a failure.
    SetLastError(NO_ERROR);
    return INVALID_FILE_SIZE;
  }
  // A size such as 0x1FFFFFFFF has a low part equal to the failure value; NO_ERROR tells the
  // caller it is a real size.
  if (static_cast<DWORD>(facts.size) == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return static_cast<DWORD>(facts.size);
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
  if (Fault("GetFileTime")) return FALSE;
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  FileFacts facts;
  if (!FactsOfFd(f->fd, facts)) return FailErrno(errno);
  if (lpCreationTime) *lpCreationTime = facts.created;
  if (lpLastAccessTime) *lpLastAccessTime = facts.accessed;
  if (lpLastWriteTime) *lpLastWriteTime = facts.written;
  return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime) {
  HostNoteWrite();
  if (Fault("SetFileTime")) return FALSE;
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  // The right to write attributes is enough. It belongs to no access class, so the raw mask is
  // tested.
  if (!(f->classes & kWrite) && !(f->access & FILE_WRITE_ATTRIBUTES)) return Fail(ERROR_ACCESS_DENIED);
  // A zero time, or all bits set, leaves that time as it is. The host's file
  // systems keep no settable creation time, so that one is not changed.
  auto pick = [](const FILETIME* ft) {
    timespec ts;
    if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
        (ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF)) {
      ts.tv_sec = 0;
      // UTIME_OMIT makes the kernel skip this time and ignore tv_sec.
      ts.tv_nsec = UTIME_OMIT;
    } else {
      ts = FromFiletime(*ft);
    }
    return ts;
  };
  (void)lpCreationTime;
  timespec times[2] = {pick(lpLastAccessTime), pick(lpLastWriteTime)};
  // futimens does not work on an O_PATH descriptor. The link under /proc/self/fd leads to the same
  // file and is tried instead.
  if (::futimens(f->fd, times) != 0) {
    std::string proc = "/proc/self/fd/" + std::to_string(f->fd);
    if (::utimensat(AT_FDCWD, proc.c_str(), times, 0) != 0) return FailErrno(errno);
  }
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION info) {
  if (Fault("GetFileInformationByHandle")) return FALSE;
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  FileFacts facts;
  if (!FactsOfFd(f->fd, facts)) return FailErrno(errno);
  std::memset(info, 0, sizeof *info);
  // The descriptor is asked for stored attributes first and the opening path second, as the file
  // may have been renamed since.
  info->dwFileAttributes = ComposeAttributes(facts, f->hostPath, f->fd);
  info->ftCreationTime = facts.created;
  info->ftLastAccessTime = facts.accessed;
  info->ftLastWriteTime = facts.written;
  // Folds the 64-bit device key into 32 bits: major 8 and minor 1 give 9. With the file index
  // below, callers can test whether two handles name one file.
  info->dwVolumeSerialNumber = static_cast<DWORD>(facts.dev ^ (facts.dev >> 32));
  info->nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
  info->nFileSizeLow = static_cast<DWORD>(facts.size);
  info->nNumberOfLinks = facts.links;
  info->nFileIndexHigh = static_cast<DWORD>(facts.ino >> 32);
  info->nFileIndexLow = static_cast<DWORD>(facts.ino);
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  if (Fault("GetFileAttributesW")) return INVALID_FILE_ATTRIBUTES;
  std::string host;
  if (!MapName(lpFileName, host)) return INVALID_FILE_ATTRIBUTES;
  FileFacts facts;
  if (!FactsOfPath(host, facts)) {
    // Saved before MissingError, which calls stat and may change errno.
    int e = errno;
    SetLastError(e == ENOENT ? MissingError(host) : (e == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin(e)));
    return INVALID_FILE_ATTRIBUTES;
  }
  return ComposeAttributes(facts, host, -1);
}

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  if (Fault("GetFileAttributesExW")) return FALSE;
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
  std::string host;
  if (!MapName(lpFileName, host)) return FALSE;
  // The mapping has just looked at the path; its answer serves here.
  struct statx mapped;
  FileFacts facts;
  if (hoststore::TakeMappedStatx(host, mapped)) {
    facts = FactsFromStatx(mapped);
  } else if (!FactsOfPath(host, facts)) {
    int e = errno;
    return Fail(e == ENOENT ? MissingError(host) : (e == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin(e)));
  }
  // Filled locally and copied at the end, because the caller's buffer comes as an untyped pointer.
  WIN32_FILE_ATTRIBUTE_DATA out{};
  out.dwFileAttributes = ComposeAttributes(facts, host, -1);
  out.ftCreationTime = facts.created;
  out.ftLastAccessTime = facts.accessed;
  out.ftLastWriteTime = facts.written;
  out.nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
  out.nFileSizeLow = static_cast<DWORD>(facts.size);
  std::memcpy(lpFileInformation, &out, sizeof out);
  return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  HostNoteWrite();
  if (Fault("SetFileAttributesW")) return FALSE;
  std::string host;
  if (!MapName(lpFileName, host)) return FALSE;
  struct stat st;
  // Settles the error for a missing path, file or folder, before the facts are read.
  if (!StatExisting(host, st)) return FALSE;
  FileFacts facts;
  if (!FactsOfPath(host, facts)) return FailErrno(errno);
  return ApplyAttributes(host, facts, dwFileAttributes) ? TRUE : FALSE;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
  HostNoteWrite();
  if (Fault("DeleteFileW")) return FALSE;
  std::string host;
  if (!MapName(lpFileName, host)) return FALSE;
  // Links are handled first because the checks further down follow them and would judge the target
  // instead of the link.
  if (IsLink(host)) {
    // The link goes, its target stays; a link to a folder is removed as a
    // folder.
    struct stat target;
    if (::stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(host.c_str()) != 0) return FailErrno(errno);
    return TRUE;
  }
  struct stat st;
  if (!StatExisting(host, st)) return FALSE;
  FileFacts facts;
  if (!FactsOfPath(host, facts)) return FailErrno(errno);
  // Tested here because unlink asks for permission on the folder and not on the file, so the
  // kernel would let a read-only file go.
  if (facts.isDir || IsReadOnly(facts, host)) return Fail(ERROR_ACCESS_DENIED);
  // The request itself shares everything, so the open handles decide: one opened without
  // FILE_SHARE_DELETE blocks the deletion.
  if (ShareConflict(facts, kDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
    return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(host.c_str()) != 0) return FailErrno(errno);
  // Dropped after the file is gone, so that a failed unlink leaves the descriptor with its file.
  FileSecurityDrop(host);
  return TRUE;
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  HostNoteWrite();
  if (Fault("CopyFileW")) return FALSE;
  std::string src, dst;
  if (!MapName(lpExistingFileName, src) || !MapName(lpNewFileName, dst)) return FALSE;
  FileFacts from;
  // The operands use errno straight from FactsOfPath; nothing may be called in between.
  if (!FactsOfPath(src, from)) return Fail(errno == ENOENT ? MissingError(src) : ErrnoToWin(errno));
  if (from.isDir) return Fail(ERROR_ACCESS_DENIED);
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (ShareConflict(from, kRead, all)) return Fail(ERROR_SHARING_VIOLATION);
  FileFacts to;
  if (FactsOfPath(dst, to)) {
    if (bFailIfExists) return Fail(ERROR_FILE_EXISTS);
    if (to.isDir || IsReadOnly(to, dst)) return Fail(ERROR_ACCESS_DENIED);
    // Two spellings or two hard links can name one file, and copying it onto itself is refused as
    // a sharing violation.
    if (to.dev == from.dev && to.ino == from.ino) return Fail(ERROR_SHARING_VIOLATION);
    if (ShareConflict(to, kWrite, all)) return Fail(ERROR_SHARING_VIOLATION);
  } else if (!IsDirPath(ParentOf(dst))) {
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  return CopyContents(src, dst) ? TRUE : FALSE;
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  HostNoteWrite();
  if (Fault("MoveFileExW")) return FALSE;
  // A null target together with the delay flag asks for deletion at the next start, which is not
  // supported; without the flag it is a bad argument.
  if (!lpNewFileName) return Fail((dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
  if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_NOT_SUPPORTED);
  std::string src, dst;
  if (!MapName(lpExistingFileName, src) || !MapName(lpNewFileName, dst)) return FALSE;
  FileFacts from;
  if (!FactsOfPath(src, from)) return Fail(errno == ENOENT ? MissingError(src) : ErrnoToWin(errno));
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Moving takes the old name away, so handles on the source must share deletion, as for
  // DeleteFileW.
  if (ShareConflict(from, kDelete, all)) return Fail(ERROR_SHARING_VIOLATION);
  FileFacts to;
  if (FactsOfPath(dst, to)) {
    if (to.dev == from.dev && to.ino == from.ino) {
      // The same file under another spelling: a change of case only.
      std::u16string last = LastComponent(View(lpNewFileName));
      // The target ended in a separator, so there is no new spelling to apply.
      if (last.empty()) return TRUE;
      // Built from the caller's spelling: moving "a.txt" to "A.TXT" finds the same file at both
      // ends, and the rename has to use the new capitals rather than the mapped path.
      std::string renamed = ParentOf(dst) + "/" + HostToUtf8(last);
      if (renamed == src) return TRUE;
      if (::rename(src.c_str(), renamed.c_str()) != 0) return FailErrno(errno);
      FileSecurityMove(src, renamed);
      return TRUE;
    }
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    // Replacing works from file to file; a folder at either end or a read-only target is refused.
    if (to.isDir || from.isDir || IsReadOnly(to, dst)) return Fail(ERROR_ACCESS_DENIED);
    if (ShareConflict(to, kDelete, all)) return Fail(ERROR_SHARING_VIOLATION);
  } else if (!IsDirPath(ParentOf(dst))) {
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  if (::rename(src.c_str(), dst.c_str()) == 0) {
    FileSecurityMove(src, dst);
    return TRUE;
  }
  int e = errno;
  // rename cannot cross file systems. A file is then copied and its source removed, if the caller
  // allows it; folders are not moved this way. Should the unlink fail, both copies remain and the
  // call reports failure.
  if (e == EXDEV && !from.isDir && (dwFlags & MOVEFILE_COPY_ALLOWED)) {
    if (!CopyContents(src, dst)) return FALSE;
    if (::unlink(src.c_str()) != 0) return FailErrno(errno);
    FileSecurityMove(src, dst);
    return TRUE;
  }
  // rename answers EINVAL when a folder is to be moved into itself, reported here as access
  // denied.
  return Fail(e == EINVAL ? ERROR_ACCESS_DENIED : ErrnoToWin(e));
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  // Without MOVEFILE_REPLACE_EXISTING, an existing target makes the move fail with
  // ERROR_ALREADY_EXISTS.
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  HostNoteWrite();
  if (Fault("CreateDirectoryW")) return FALSE;
  // Captured before anything is made, so an unusable descriptor does not leave a new folder
  // behind.
  std::vector<uint8_t> descriptor;
  if (lpSecurityAttributes && lpSecurityAttributes->lpSecurityDescriptor &&
      !SecCaptureDescriptor(lpSecurityAttributes->lpSecurityDescriptor, descriptor))
    return FALSE;
  std::string host;
  if (!MapName(lpPathName, host)) return FALSE;
  struct stat st;
  if (::stat(host.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (!IsDirPath(ParentOf(host))) return Fail(ERROR_PATH_NOT_FOUND);
  // Another process may make the folder after the check above; that gets the same error as finding
  // it there.
  if (::mkdir(host.c_str(), 0777) != 0) return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrnoToWin(errno));
  // As in CreateFileW, a record left by an earlier folder of this path must not pass to the new
  // one.
  if (descriptor.empty()) {
    FileSecurityDrop(host);
  } else {
    FileSecurityRecord(host, descriptor);
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  HostNoteWrite();
  if (Fault("RemoveDirectoryW")) return FALSE;
  std::string host;
  if (!MapName(lpPathName, host)) return FALSE;
  struct stat st;
  if (!StatExisting(host, st)) return FALSE;
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  // stat above followed the link, so up to here it looked like a folder. rmdir would refuse a
  // link, hence unlink.
  if (IsLink(host)) {
    // A link to a folder: the link goes, the folder it names stays.
    if (::unlink(host.c_str()) != 0) return FailErrno(errno);
    return TRUE;
  }
  if (IsDriveRoot(host)) return Fail(ERROR_ACCESS_DENIED);
  FileFacts facts;
  // A folder's READONLY lives in the extended attribute, which rmdir knows nothing of.
  if (FactsOfPath(host, facts) && IsReadOnly(facts, host)) return Fail(ERROR_ACCESS_DENIED);
  if (::rmdir(host.c_str()) != 0) {
    int e = errno;
    // POSIX lets rmdir report a folder with contents by either code.
    return Fail(e == ENOTEMPTY || e == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrnoToWin(e));
  }
  FileSecurityDrop(host);
  return TRUE;
}

// Splits the name into folder and pattern, gathers every match at once, sorts them and returns the
// first. FindNextFileW then walks the stored list without touching the disk.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (Fault("FindFirstFileW")) return INVALID_HANDLE_VALUE;
  if (!lpFileName || !lpFindFileData) return FailHandle(ERROR_INVALID_PARAMETER);
  std::u16string_view spec = View(lpFileName);
  if (spec.empty()) return FailHandle(ERROR_PATH_NOT_FOUND);
  size_t cut = spec.find_last_of(u"\\/");
  std::u16string folder;
  std::u16string pattern;
  // Without a separator, "C:*.txt" searches "C:\" for "*.txt", and "*.txt" alone searches the
  // current folder.
  if (cut == std::u16string_view::npos) {
    bool drive = spec.size() >= 2 && spec[1] == u':';
    folder = drive ? std::u16string(spec.substr(0, 2)) + u"\\" : u".";
    pattern = spec.substr(drive ? 2 : 0);
  } else {
    // The separator stays with the folder, so "C:\*" searches "C:\" and not "C:".
    folder = spec.substr(0, cut + 1);
    pattern = spec.substr(cut + 1);
  }
  if (pattern.empty()) return FailHandle(ERROR_FILE_NOT_FOUND);
  std::string dir;
  if (!HostMapPath(folder, dir)) return INVALID_HANDLE_VALUE;
  if (!IsDirPath(dir)) return FailHandle(ERROR_PATH_NOT_FOUND);

  auto find = std::make_shared<HostFind>();
  const bool wild = NameHasWildcard(pattern);
  // A name without wildcards is compared as a whole; both ways go by the naming helpers, so one
  // search uses a single rule for all entries.
  auto matches = [&](std::u16string_view name) {
    return wild ? NameMatchWildcard(pattern, name) : NameEqualNoCase(pattern, name);
  };
  // "." and ".." come first in every folder but a drive's root, as on Windows.
  if (!IsDriveRoot(dir)) {
    WIN32_FIND_DATAW d;
    if (matches(u".") && FillFindData(dir, u".", d)) find->entries.push_back(d);
    if (matches(u"..") && FillFindData(ParentOf(dir), u"..", d)) find->entries.push_back(d);
  }
  std::vector<std::pair<std::u16string, std::string>> found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string_view raw(e->d_name);
      if (raw == "." || raw == ".." || raw.rfind(kTempPrefix, 0) == 0) continue;
      std::u16string name = HostToUtf16(raw);
      if (matches(name)) found.emplace_back(std::move(name), dir + "/" + std::string(raw));
    }
    ::closedir(d);
  } else {
    return FailHandle(ErrnoToWin(errno));
  }
  // readdir gives no fixed order; sorting makes a search repeatable.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return NameLessNoCase(a.first, b.first); });
  for (const auto& [name, path] : found) {
    WIN32_FIND_DATAW d;
    // An entry that vanished since the listing, or a link without a target, is left out and does
    // not end the search.
    if (FillFindData(path, name, d)) find->entries.push_back(d);
  }
  if (find->entries.empty()) return FailHandle(ERROR_FILE_NOT_FOUND);
  *lpFindFileData = find->entries[0];
  // Entry 0 has been handed out by this call, so FindNextFileW goes on with entry 1.
  find->next = 1;
  return HostHandleInsert(std::move(find));
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  if (Fault("FindNextFileW")) return FALSE;
  auto find = HostHandleAs<HostFind>(hFindFile);
  if (!find) return Fail(ERROR_INVALID_HANDLE);
  if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
  if (find->next >= find->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  *lpFindFileData = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  // The type check keeps other kinds of handle, such as an open file, from being closed here.
  if (!HostHandleAs<HostFind>(hFindFile)) return Fail(ERROR_INVALID_HANDLE);
  HostHandleRemove(hFindFile);
  return TRUE;
}

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  if (Fault("GetSystemDirectoryW")) return 0;
  return CopyOut(HostToUtf16(HostGetFact("dir.system", "C:\\Windows\\system32")), lpBuffer, uSize);
}

UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  if (Fault("GetWindowsDirectoryW")) return 0;
  return CopyOut(HostToUtf16(HostGetFact("dir.windows", "C:\\Windows")), lpBuffer, uSize);
}

UINT GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) { return GetWindowsDirectoryW(lpBuffer, uSize); }

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  if (Fault("GetTempPathW")) return 0;
  std::u16string temp = HostToUtf16(HostGetFact("dir.temp", "C:\\Windows\\Temp\\"));
  // The result has to end in a backslash because callers append a file name directly.
  if (temp.empty() || temp.back() != u'\\') temp.push_back(u'\\');
  return CopyOut(temp, lpBuffer, nBufferLength);
}

// Works on the text alone, without looking at the disk, so the path need not exist. The name is
// cut into parts, "." and ".." are resolved on that list, and the result is put together again
// behind its prefix.
DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  if (lpFilePart) *lpFilePart = nullptr;
  if (Fault("GetFullPathNameW")) return 0;
  if (!lpFileName) return FailWith(ERROR_INVALID_PARAMETER, 0);
  std::u16string in(View(lpFileName));
  if (in.empty()) return FailWith(ERROR_INVALID_NAME, 0);
  std::replace(in.begin(), in.end(), u'/', u'\\');

  std::u16string prefix;
  std::u16string_view rest;
  size_t keep = 0;  // leading components that ".." never removes (server and share)
  if (in.size() >= 2 && in[0] == u'\\' && in[1] == u'\\') {
    prefix = u"\\\\";
    rest = std::u16string_view(in).substr(2);
    // "\\srv\share\..\x" stays "\\srv\share\x", since server and share are the root of such a
    // path.
    keep = 2;
  } else if (in.size() >= 2 && in[1] == u':') {
    prefix = in.substr(0, 2) + u"\\";
    rest = std::u16string_view(in).substr(2);
  } else {
    // Used for names without a drive. With "\dir" the leading backslash gives an empty part, which
    // is skipped, so the result is "C:\dir".
    prefix = u"C:\\";  // the host's current directory
    rest = in;
  }
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(u'\\', start);
    if (end == std::u16string_view::npos) end = rest.size();
    std::u16string part(rest.substr(start, end - start));
    if (part == u"..") {
      // At the root ".." has nothing to remove and is ignored: "C:\a\..\..\b" gives "C:\b".
      if (parts.size() > keep) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  bool trailing = rest.size() > 0 && rest.back() == u'\\';
  // Trailing dots and blanks are dropped from the last part, so "C:\a\b. ." becomes "C:\a\b". A
  // part that was nothing else disappears.
  if (!trailing && !parts.empty()) {
    auto& last = parts.back();
    while (!last.empty() && (last.back() == u'.' || last.back() == u' ')) last.pop_back();
    if (last.empty()) parts.pop_back();
  }
  std::u16string out = prefix;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += u'\\';
    out += parts[i];
  }
  if (trailing && !parts.empty()) out += u'\\';
  UINT n = CopyOut(out, lpBuffer, nBufferLength);
  // CopyOut returns the plain length just when it copied the text, so the pointer is not set into
  // an unfilled buffer. A path that ends in a backslash has no file part and leaves it null.
  if (n == out.size() && lpFilePart && out.back() != u'\\') {
    size_t slash = out.rfind(u'\\');
    *lpFilePart = lpBuffer + slash + 1;
  }
  return n;
}

HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCWSTR) {
  if (Fault("CreateFileMappingW")) return nullptr;
  // A mapping without a file, which Windows backs with the paging file, is not offered.
  if (hFile == INVALID_HANDLE_VALUE) return FailWith(ERROR_INVALID_PARAMETER, nullptr);
  auto f = FileOf(hFile);
  if (!f) return nullptr;
  // The low byte holds the page protection; section flags in the higher bits are ignored.
  DWORD protect = flProtect & 0xFF;
  if (protect != PAGE_READONLY && protect != PAGE_WRITECOPY) return FailWith(ERROR_INVALID_PARAMETER, nullptr);
  if (!(f->classes & kRead) || f->isDir) return FailWith(ERROR_ACCESS_DENIED, nullptr);
  FileFacts facts;
  if (!FactsOfFd(f->fd, facts)) return FailWith(ErrnoToWin(errno), nullptr);
  uint64_t want = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  // A size of 0 means the whole file, and an empty file has nothing to map.
  if (want == 0) {
    if (facts.size == 0) return FailWith(ERROR_FILE_INVALID, nullptr);
    want = facts.size;
  } else if (want > facts.size) {
    // A read-only mapping cannot grow the file.
    return FailWith(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
  // Duplicated so that the mapping does not depend on the file handle, which callers often close
  // right after this.
  int fd = ::fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return FailWith(ErrnoToWin(errno), nullptr);
  auto m = std::make_shared<HostMapping>();
  m->fd = fd;
  m->size = want;
  HANDLE h = HostHandleInsert(std::move(m));
  SetLastError(ERROR_SUCCESS);
  return h;
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap) {
  if (Fault("MapViewOfFile")) return nullptr;
  auto m = HostHandleAs<HostMapping>(hFileMappingObject);
  if (!m) return FailWith(ERROR_INVALID_HANDLE, nullptr);
  if ((dwDesiredAccess & FILE_MAP_WRITE) || !(dwDesiredAccess & (FILE_MAP_READ | FILE_MAP_COPY)))
    return FailWith(ERROR_ACCESS_DENIED, nullptr);
  uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % kAllocationGranularity) return FailWith(ERROR_MAPPED_ALIGNMENT, nullptr);
  if (offset >= m->size) return FailWith(ERROR_ACCESS_DENIED, nullptr);
  // A length of 0 means up to the end of the mapping: size 100000 at offset 65536 gives 34464
  // bytes.
  uint64_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : m->size - offset;
  // Compared by subtraction, which cannot wrap because offset is below the size here; offset +
  // length could.
  if (length > m->size - offset) return FailWith(ERROR_ACCESS_DENIED, nullptr);
  bool copy = (dwDesiredAccess & FILE_MAP_COPY) != 0;
  // Copy access maps private, writable pages whose changes do not reach the file; read access maps
  // shared, read-only pages.
  void* p = ::mmap(nullptr, length, copy ? PROT_READ | PROT_WRITE : PROT_READ, copy ? MAP_PRIVATE : MAP_SHARED, m->fd,
                   static_cast<off_t>(offset));
  if (p == MAP_FAILED) return FailWith(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  std::lock_guard<std::mutex> hold(g_viewLock);
  g_views[reinterpret_cast<uintptr_t>(p)] = length;
  return p;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  if (Fault("UnmapViewOfFile")) return FALSE;
  uintptr_t a = reinterpret_cast<uintptr_t>(lpBaseAddress);
  std::lock_guard<std::mutex> hold(g_viewLock);
  // Any address inside a view names that view.
  auto it = g_views.upper_bound(a);
  // upper_bound finds the first view that starts above the address, so the one before it is the
  // sole candidate. A view at 0x10000 of length 0x2000 contains 0x11000 but not 0x12000.
  if (it == g_views.begin()) return Fail(ERROR_INVALID_ADDRESS);
  --it;
  if (a >= it->first + it->second) return Fail(ERROR_INVALID_ADDRESS);
  ::munmap(reinterpret_cast<void*>(it->first), it->second);
  // Erased under the same lock as the munmap. If the kernel hands the address out again at once,
  // MapViewOfFile has to wait to record it, and this erase cannot hit the new entry.
  g_views.erase(it);
  return TRUE;
}

}  // extern "C"

// Counts HostFile objects, so searches and mappings are not included.
size_t HostOpenFileCount() { return g_openFileCount.load(); }
