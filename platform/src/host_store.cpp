/*
 * Folds and encodes Windows names, reads and writes host files whole, and turns a host path back
 * into a Windows one. File signatures come from stat or statx in one common form, so that a later
 * one can be compared with an earlier one to detect a change. A path mapping leaves its result in
 * a per-thread slot, which a Take call on the same thread consumes. Writers finish by noting the
 * write, so that an open host call starts a new look at the files.
 */
#include "host_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/host.h"

namespace hoststore {

char16_t FoldChar(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // The capitals À to Þ lie 32 below their small letters (0xC0 becomes 0xE0); 0xD7 is the
  // multiplication sign and has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

std::u16string Fold(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = FoldChar(c);
  return out;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  // Folding maps one unit to one unit, so names of different length can't be equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

std::string EncodeName(std::u16string_view name) {
  std::string utf8 = HostToUtf8(Fold(name));
  std::string out;
  static const char hex[] = "0123456789abcdef";
  for (unsigned char c : utf8) {
    // A dot is kept only after the first character, so the result is never "." or "..": "..A:"
    // becomes "%2e.a%3a".
    bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-' ||
                (c == '.' && !out.empty());
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  // The shortened form has 140 + 1 + 16 = 157 characters. The hash covers the whole folded name,
  // so long names with the same beginning still get different endings, and a literal '~' is
  // otherwise written as %7e, so a shortened name can't equal one written in full.
  if (out.size() > 160) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : utf8) h = (h ^ c) * 1099511628211ull;
    out.resize(140);
    out += '~';
    for (int i = 15; i >= 0; --i) out.push_back(hex[(h >> (i * 4)) & 15]);
  }
  return out;
}

int64_t CoarseNowNs() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void SigOfStat(const struct stat& st, FileSig& sig) {
  sig.exists = true;
  sig.dev = st.st_dev;
  sig.ino = st.st_ino;
  sig.size = st.st_size;
  sig.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  sig.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

void SigOfStatx(const struct statx& sx, FileSig& sig) {
  sig.exists = true;
  // Joins the two halves into the dev_t that stat reports, so signatures from either call compare
  // equal.
  sig.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  sig.ino = sx.stx_ino;
  sig.size = static_cast<off_t>(sx.stx_size);
  sig.mtimeNs = static_cast<int64_t>(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec;
  sig.ctimeNs = static_cast<int64_t>(sx.stx_ctime.tv_sec) * 1000000000 + sx.stx_ctime.tv_nsec;
}

bool StatSig(const std::string& path, FileSig& sig, int* errnoOut) {
  sig = FileSig{};
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errnoOut) *errnoOut = errno;
    return false;
  }
  SigOfStat(st, sig);
  return true;
}

bool SigTrusted(const FileSig& sig, int64_t readStart) {
  // A missing file has no times that could share a tick with the read.
  if (!sig.exists) return true;
  return readStart > sig.mtimeNs && readStart > sig.ctimeNs;
}

namespace {
struct MappedStatx {
  bool valid = false;    // sx is the stat of path
  bool missing = false;  // path's folder holds no entry of its name
  std::string path;
  struct statx sx {};
};
// One slot per thread; valid and missing are never both set.
thread_local MappedStatx t_mapped;
}  // namespace

bool TakeMappedStatx(const std::string& hostPath, struct statx& sx) {
  // A missing answer stays for TakeMappedMissing; every mapping replaces it.
  const bool mine = t_mapped.valid && t_mapped.path == hostPath;
  if (mine) sx = t_mapped.sx;
  // Cleared even when the path differs, so a stat can't outlive the first request after its
  // mapping.
  t_mapped.valid = false;
  return mine;
}

void RememberMappedStatx(const std::string& hostPath, const struct statx* sx) {
  t_mapped.valid = sx != nullptr;
  t_mapped.missing = false;
  if (sx != nullptr) {
    t_mapped.path = hostPath;
    t_mapped.sx = *sx;
  }
}

bool TakeMappedMissing(const std::string& hostPath) {
  const bool mine = t_mapped.missing && t_mapped.path == hostPath;
  t_mapped.valid = false;
  t_mapped.missing = false;
  return mine;
}

void RememberMappedMissing(const std::string& hostPath) {
  t_mapped.valid = false;
  t_mapped.missing = true;
  t_mapped.path = hostPath;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return false;
  }
  out.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      ::close(fd);
      out.clear();
      return false;
    }
    // The file became shorter after fstat; the resize below keeps just the bytes read.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  ::close(fd);
  return true;
}

bool WriteWhole(const std::string& path, const void* data, size_t size) {
  static std::atomic<unsigned> serial{0};
  // The pid separates processes and the serial separates calls within one; staying in the target's
  // folder keeps the rename on one file system.
  std::string tmp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, p + done, size - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  const bool renamed = ::close(fd) == 0 && ::rename(tmp.c_str(), path.c_str()) == 0;
  // Counted after the rename, so a look started because of it already sees the new file.
  HostNoteWrite();
  if (!renamed) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

FileLock::FileLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      // Leaves held() false, which callers have to check because the constructor reports nothing
      // else.
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

std::u16string WindowsPathOf(const std::string& hostPath) {
  std::string root = HostRootDir();
  if (root.empty() || hostPath.empty()) return {};
  std::error_code ec;
  // Both paths are resolved first, so links and ".." can't make the prefix comparison below
  // misjudge where the file lies.
  std::string canonRoot = std::filesystem::weakly_canonical(root, ec).string();
  if (ec) return {};
  std::string canonFile = std::filesystem::weakly_canonical(hostPath, ec).string();
  if (ec) return {};
  std::string prefix = canonRoot + "/drive_";
  if (canonFile.size() < prefix.size() + 1 || canonFile.compare(0, prefix.size(), prefix) != 0) return {};
  char drive = canonFile[prefix.size()];
  if (drive < 'a' || drive > 'z') return {};
  std::string rest = canonFile.substr(prefix.size() + 1);
  // Refuses a folder such as "drive_cd", whose name merely starts like a drive's.
  if (!rest.empty() && rest[0] != '/') return {};
  std::u16string out;
  out.push_back(static_cast<char16_t>(drive - 32));
  out.push_back(u':');
  std::u16string tail = HostToUtf16(rest);
  // The drive folder itself leaves no tail and becomes "C:\".
  if (tail.empty()) tail = u"/";
  for (char16_t& c : tail)
    if (c == u'/') c = u'\\';
  return out + tail;
}

}  // namespace hoststore
