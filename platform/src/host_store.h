// Small helpers the spooler and module code share: case folding of Windows
// names, files written whole by rename, and a machine-wide lock over a file.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "change_watch.h"
#include "platform/host.h"

namespace hoststore {

// The calling thread's cache of type T, or null once the thread's
// thread_local objects are being destroyed (at the thread's end; for the
// main thread at exit, before the modules' unload code runs, which may
// still call the host): a caller then works without its cache.
template <class T>
T* ThreadCache() {
  // Trivially destructible, so it stays readable to the thread's end.
  thread_local bool gone = false;
  struct Holder {
    T value;
    ~Holder() { gone = true; }
  };
  if (gone) return nullptr;
  thread_local Holder holder;
  return &holder.value;
}

// The host root, as HostRootDir gives it, without a copy: valid until the
// calling thread's next host call.
std::string_view RootView();

// Folds a UTF-16 name for comparison the way Windows compares file and
// printer names for the characters we meet (ASCII and Latin-1 letters).
char16_t FoldChar(char16_t c);
std::u16string Fold(std::u16string_view text);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// A name made safe as one host file name: folded, UTF-8, with every byte
// outside [a-z0-9 ._-] written as %XX; long names end in a hash.
std::string EncodeName(std::u16string_view name);

// Reads a whole file (at most maxBytes); false when it cannot be read.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes = 64u << 20);
// Writes a file whole through a temporary file and a rename.
bool WriteWhole(const std::string& path, const void* data, size_t size);

// Exclusive lock over a lock file, held across processes until destroyed.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What one stat tells of a file: enough to see that it changed since it was
// read. A signature taken when the file's last change lies in the same clock
// tick as the read is not trusted (a second write within that tick would
// leave the same times), so the holder reads the file again next time.
struct FileSig {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  int64_t ctimeNs = 0;
  bool operator==(const FileSig&) const = default;
};
// The coarse wall clock the file system stamps files with, in nanoseconds.
int64_t CoarseNowNs();
// One stat of path; false (and sig.exists false) when it cannot be had.
// errnoOut gets the stat's errno on failure.
bool StatSig(const std::string& path, FileSig& sig, int* errnoOut = nullptr);
// The signature of what one statx (with STATX_BASIC_STATS) or fstat found.
void SigOfStatx(const struct statx& sx, FileSig& sig);
void SigOfStat(const struct stat& st, FileSig& sig);
// Whether a signature taken after readStart (from CoarseNowNs) can vouch for
// the contents read: the file's last change happened before that tick.
bool SigTrusted(const FileSig& sig, int64_t readStart);

// Parsed contents of host files, kept per process and checked against the
// file with one stat per use: a file that changed (here or in another
// process) is read again. load(path, statErrno, out) fills out from the file
// (statErrno is 0 when the stat found it) and answers false when it cannot.
// A cache made with OncePerCall checks each file once per look of the
// thread's open host call (HostCallLook) instead of once per use, and not
// at all while the file's folder has seen no change since the file was last
// checked (a folder mark taken before that check).
enum class CallChecks { EveryUse, OncePerCall };
template <class T>
class FileCache {
 public:
  explicit FileCache(CallChecks checks = CallChecks::EveryUse) : perCall_(checks == CallChecks::OncePerCall) {}

  template <class Load>
  std::shared_ptr<const T> Get(const std::string& path, Load&& load) {
    const uint64_t look = perCall_ ? HostCallLook() : 0;
    FolderMark known;
    if (perCall_) {
      std::lock_guard<std::mutex> hold(lock_);
      auto it = entries_.find(path);
      if (it != entries_.end()) {
        if (look != 0 && it->second.look == look && (it->second.trusted || it->second.mark.watch >= 0))
          return it->second.value;
        known = it->second.mark;
      }
    }
    if (known.watch >= 0 && FolderUnchanged(known)) {
      std::lock_guard<std::mutex> hold(lock_);
      auto it = entries_.find(path);
      if (it != entries_.end() && it->second.mark.watch == known.watch && it->second.mark.count == known.count) {
        it->second.look = look;
        return it->second.value;
      }
    }
    // Taken before the file is looked at, so that any later change shows.
    const FolderMark mark = perCall_ ? MarkFolder(FolderOf(path)) : FolderMark{};
    const int64_t start = CoarseNowNs();
    FileSig sig;
    int statErrno = 0;
    StatSig(path, sig, &statErrno);
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto it = entries_.find(path);
      if (it != entries_.end() && it->second.trusted && it->second.sig == sig) {
        it->second.look = look;
        it->second.mark = mark;
        return it->second.value;
      }
    }
    auto value = std::make_shared<T>();
    if (!load(path, statErrno, *value)) {
      Forget(path);
      return nullptr;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_[path] = Entry{sig, SigTrusted(sig, start), value, look, mark};
    return value;
  }
  void Forget(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.erase(path);
  }
  // The value held (taken from Get) as a value of the caller's own, for a
  // writer that changes it, writes the file under the lock every writer
  // takes and Puts the result: moved out of the cache (which forgets it)
  // when the caller's reference and the cache's are its only ones, else
  // copied. A store of many values changed one value at a time is then not
  // copied whole for every change.
  T TakeForWrite(const std::string& path, std::shared_ptr<const T>&& held) {
    std::shared_ptr<const T> mine = std::move(held);
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto it = entries_.find(path);
      if (it != entries_.end() && it->second.value == mine) {
        it->second.value.reset();
        entries_.erase(it);
      }
    }
    // Every value the cache holds was made as a T (Get and Put take no
    // other), so the last reference may change it.
    if (mine.use_count() == 1) return std::move(const_cast<T&>(*mine));
    return *mine;
  }
  // What this process has just written to path, under the lock every
  // writer of the file takes: kept as if it had been read back, so that
  // the next use reads the file only when it changed after the write.
  void Put(const std::string& path, std::shared_ptr<T> value) {
    const uint64_t look = perCall_ ? HostCallLook() : 0;
    const FolderMark mark = perCall_ ? MarkFolder(FolderOf(path), true) : FolderMark{};
    const int64_t start = CoarseNowNs();
    FileSig sig;
    if (!StatSig(path, sig)) {
      Forget(path);
      return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_[path] = Entry{sig, SigTrusted(sig, start), std::move(value), look, mark};
  }

 private:
  static std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  }
  static constexpr size_t kMaxEntries = 256;
  struct Entry {
    FileSig sig;
    bool trusted = false;
    std::shared_ptr<const T> value;
    uint64_t look = 0;  // the call look in which the entry was last vouched for
    FolderMark mark;    // the file's folder before the entry was last vouched for
  };
  const bool perCall_;
  std::mutex lock_;
  std::unordered_map<std::string, Entry> entries_;
};

// The stat that HostMapPath made of the path it answered, for the open
// that follows at once: true (and sx) when the last mapping on this thread
// was of hostPath and found it as written. Taking it forgets it.
bool TakeMappedStatx(const std::string& hostPath, struct statx& sx);
void RememberMappedStatx(const std::string& hostPath, const struct statx* sx);
// The other answer a mapping can leave: hostPath's folder was listed and
// holds no entry of its name. True once, when the last mapping on this
// thread was of hostPath and ended so; taking it forgets it.
bool TakeMappedMissing(const std::string& hostPath);
void RememberMappedMissing(const std::string& hostPath);

// "C:\a\b" for a host path inside the host root's drive folders; empty
// when the path lies outside the root.
std::u16string WindowsPathOf(const std::string& hostPath);

}  // namespace hoststore
