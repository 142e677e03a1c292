// The registry in files: <root>/registry/<hive>/<key>/<subkey>/... with one
// folder per key and the key's values in the file ".values" of its folder.
//
// Hives: HKLM, HKCU and HKU; HKEY_CLASSES_ROOT is HKLM\Software\Classes.
// Key folder names are the key names in UTF-8 with '%', '/' and a leading
// '.' escaped as %XX, so no key folder starts with '.' and the files of a
// key (".values", temporaries) never clash with a subkey. Names match
// without regard to case; a key keeps the spelling it was made with.
//
// ".values": "ZRG1", then per value, little-endian: u32 name length in
// UTF-16 units, u32 type, u32 data length in bytes, the name, the data.
// Every operation holds a flock on <root>/registry/.lock (shared to read,
// exclusive to change), and a values file is replaced by rename, so several
// processes and threads see one consistent registry.
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "change_watch.h"
#include "handles.h"
#include "host_store.h"
#include "names.h"
#include "platform/host.h"

namespace {

// Serves the Win32 registry calls from a tree of folders, so a key is a folder path and a handle
// is little more than that path. The exported functions check their arguments, ask FaultCode
// whether to fail early, and then work under a RegLock, where ResolveKey turns the handle into a
// folder. WalkKey goes down from there, while LoadValues and SaveValues read and replace a key's
// values as a whole. Opens below a predefined key may be answered earlier and without that lock,
// from the process-wide list of keys known to be missing. The narrow calls convert names and text
// and share the same helpers, so both kinds see the same stored UTF-16 data.
constexpr char kValuesFile[] = ".values";
constexpr char kMagic[4] = {'Z', 'R', 'G', '1'};
// In UTF-16 units. SetValue refuses longer names and LoadValues takes them for damage, so lowering
// this limit would make files that hold longer names unreadable.
constexpr size_t kMaxValueName = 16383;
// In UTF-16 units for one part of a path, before escaping. The folder name can be longer in bytes,
// which WalkKey handles through ENAMETOOLONG.
constexpr size_t kMaxKeyName = 255;
// Seconds from 1601, where FILETIME starts, to 1970, where Unix time starts: 134774 days of 86400
// seconds.
constexpr int64_t kEpochDelta = 11644473600LL;

// What an open handle refers to. It holds a path and no open descriptor, so each use has to check
// through ResolveKey that the key is still there.
struct RegKey : HostObject {
  std::string dir;
  // Inode of the folder when the handle was made. ResolveKey compares it with the folder now at
  // the path, so a folder with another inode there counts as a different key.
  uint64_t ino = 0;
  // Rights from MapAccess, fixed when the handle is made and tested by the later calls.
  REGSAM access = 0;
};

struct RegValue {
  // May be empty: the narrow calls turn a null name into an empty one, and it is stored and found
  // like other names.
  std::u16string name;
  DWORD type = REG_NONE;
  // The bytes as stored. For text types they are little-endian UTF-16, also when a narrow call set
  // them.
  std::vector<BYTE> data;
};

// ResolveKey's answer for one operation. It describes the key only while the registry lock is
// held, since another process may delete the folder afterwards.
struct KeyRef {
  std::string dir;
  REGSAM access = 0;
  // Set for the predefined handles. It lets open and create hand the same handle back for an empty
  // path, and makes delete refuse the hive's folder.
  bool predefined = false;
};

// Gives the error to inject for a call, or ERROR_SUCCESS (zero) to go on. Callers test it as a
// condition, so a hit that carries the code zero has no effect.
LSTATUS FaultCode(const char* name) {
  DWORD err = 0;
  return HostFaultHit(name, &err) ? static_cast<LSTATUS>(err) : static_cast<LSTATUS>(ERROR_SUCCESS);
}

// Empty when the store has no root. RegLock then fails to lock, and its callers answer
// ERROR_BADDB.
std::string RegistryRoot() {
  const std::string_view root = hoststore::RootView();
  return root.empty() ? std::string() : std::string(root).append("/registry");
}

// Holds the registry's lock file for one operation.
class RegLock {
 public:
  // Waits until the lock is granted. A failure is only recorded, so each user must test ok()
  // before touching the tree. Every RegLock opens the file anew and flock belongs to that open
  // file, so threads of one process exclude each other too. For the same reason a thread that
  // holds an exclusive lock would wait forever on a second one.
  explicit RegLock(bool exclusive) {
    std::string root = RegistryRoot();
    if (root.empty()) return;
    const std::string lock = root + "/.lock";
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno == ENOENT) {
      // A root laid out without its registry folder gets one.
      ::mkdir(root.c_str(), 0777);
      fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd_ < 0) return;
    // A change to come: open host calls look at the registry again.
    if (exclusive) HostNoteWrite();
    int rc;
    // A signal can interrupt the wait; that is no failure, so the lock is asked for again.
    do rc = ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  // Closing the descriptor releases the flock, so the lock lasts exactly as long as the object's
  // scope.
  ~RegLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice and drop the lock while the other object still
  // counts on it.
  RegLock(const RegLock&) = delete;
  RegLock& operator=(const RegLock&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Works byte by byte, which is sound because the bytes of a multi-byte UTF-8 character are all
// 0x80 or above and never equal the three escaped ones. ".a/b%" becomes "%2Ea%2Fb%25", while the
// dot in "a.b" stays because it is not the first byte.
std::string EscapeKeyName(std::u16string_view name) {
  std::string utf8 = HostToUtf8(name);
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    if (c == '%' || c == '/' || (i == 0 && c == '.')) {
      static const char hex[] = "0123456789ABCDEF";
      out += '%';
      out += hex[(static_cast<unsigned char>(c) >> 4) & 15];
      out += hex[static_cast<unsigned char>(c) & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Reverses EscapeKeyName, so "%2Ea" gives ".a". A '%' without two hex digits after it is kept as
// it stands, and lower-case digits are accepted, so a folder made by other means still gets a
// name.
std::u16string UnescapeKeyName(std::string_view folder) {
  std::string utf8;
  auto hexval = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] == '%' && i + 2 < folder.size()) {
      int hi = hexval(folder[i + 1]), lo = hexval(folder[i + 2]);
      if (hi >= 0 && lo >= 0) {
        utf8 += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    utf8 += folder[i];
  }
  return HostToUtf16(utf8);
}

// Follows symbolic links, as stat does. ino is written only on success.
bool IsDir(const std::string& path, uint64_t* ino = nullptr) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (ino) *ino = st.st_ino;
  return true;
}

struct Child {
  std::u16string name;
  std::string folder;
};

// Subkeys of a key folder, in name order.
std::vector<Child> ListChildren(const std::string& dir) {
  std::vector<Child> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string path = dir + "/" + e->d_name;
      // Some filesystems do not report the entry's type, and only then is a stat spent on it.
      if (e->d_type != DT_DIR && !(e->d_type == DT_UNKNOWN && IsDir(path))) continue;
      out.push_back({UnescapeKeyName(e->d_name), std::move(path)});
    }
    ::closedir(d);
  }
  // readdir gives no useful order. The index passed to the enumeration calls is a position in this
  // sorted list, so adding or deleting a subkey between two calls shifts the indexes after it.
  std::sort(out.begin(), out.end(), [](const Child& a, const Child& b) { return NameLessNoCase(a.name, b.name); });
  return out;
}

// Subkey listings of key folders, kept per process for the lookups of keys
// written in another case or missing: while a folder has not changed (one
// stat; adding, removing or renaming a subkey changes it, in any process)
// its listing is not read again.
hoststore::FileCache<std::vector<Child>>& Listings() {
  // Allocated once and never freed, so no static destructor can take it away from a thread that
  // still runs at exit.
  static auto* listings = new hoststore::FileCache<std::vector<Child>>();
  return *listings;
}

// Folder of a subkey, matched without regard to case; empty when missing.
std::string FindChild(const std::string& dir, std::u16string_view name) {
  // The exact spelling costs one stat and is tried first. Only when it fails is the listing
  // searched: asked for "SOFTWARE" where the folder is "Software", the direct path is missing and
  // the loop returns the folder as it is spelled on disk.
  std::string direct = dir + "/" + EscapeKeyName(name);
  if (IsDir(direct)) return direct;
  auto children = Listings().Get(dir, [](const std::string& path, int statErrno, std::vector<Child>& out) {
    if (statErrno != 0) return false;
    out = ListChildren(path);
    return true;
  });
  if (children == nullptr) return {};
  for (const Child& c : *children)
    if (NameEqualNoCase(c.name, name)) return c.folder;
  return {};
}

// Drops empty parts, so "\A\\B\" gives "A" and "B", and an empty path gives none. The parts are
// views into the caller's text and must not outlive it. The loop ends because the last part sets
// end to the size, which puts start one past it.
std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Walks a path of subkeys from a key folder. With create, missing keys are
// made (created = true when any was). Call with the registry lock held.
// Where a walk without create stopped: the number of subkeys of the path
// that exist before the first missing one, and the folder of the last of
// them (the folder that lacks the next subkey).
struct WalkStop {
  size_t existing = 0;
  std::string folder;
};

// Looks up one part at a time and writes out only on success. With create, keys made for earlier
// parts stay when a later part fails. An empty path succeeds with the base folder itself.
LSTATUS WalkKey(const std::string& base, std::u16string_view sub, bool create, std::string& out, bool* created,
                REGSAM baseAccess = KEY_ALL_ACCESS, WalkStop* stop = nullptr) {
  // Works on a copy because ResolveKey passes the same string as base and as out.
  std::string dir = base;
  size_t depth = 0;
  for (auto part : SplitPath(sub)) {
    if (part.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
    std::string next = FindChild(dir, part);
    if (next.empty()) {
      if (!create) {
        // For "A\B\C" where only A exists, existing is 1 and folder is that of A. NoteMissing
        // builds its entry from these two.
        if (stop != nullptr) {
          stop->existing = depth;
          stop->folder = dir;
        }
        return ERROR_FILE_NOT_FOUND;
      }
      // Tested only when a key has to be made, so a create call that finds the whole path in place
      // needs no right to create subkeys.
      if (!(baseAccess & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      next = dir + "/" + EscapeKeyName(part);
      // EEXIST is no error, because ResolveKey also makes folders while its caller may hold only a
      // shared lock, and two readers can race here. ENAMETOOLONG is possible for a name within
      // kMaxKeyName, since one UTF-16 unit can take three bytes in UTF-8 and an escaped character
      // takes three as well.
      if (::mkdir(next.c_str(), 0777) != 0 && errno != EEXIST)
        return errno == ENAMETOOLONG ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED;
      if (created) *created = true;
    }
    dir = std::move(next);
    ++depth;
  }
  out = std::move(dir);
  return ERROR_SUCCESS;
}

// Accepts the 32-bit constants both zero-extended and sign-extended to 64 bits: 0x80000002 and
// 0xFFFFFFFF80000002 both give index 2. When it returns false, index is left as it was.
bool PredefinedIndex(HKEY key, unsigned& index) {
  uint64_t v = reinterpret_cast<uintptr_t>(key);
  uint32_t high = static_cast<uint32_t>(v >> 32), low = static_cast<uint32_t>(v);
  if ((high != 0 && high != 0xFFFFFFFFu) || low < 0x80000000u || low > 0x80000003u) return false;
  index = low - 0x80000000u;
  return true;
}

// Turns generic rights into registry rights and drops bits it does not know. GENERIC_READ, for
// instance, becomes KEY_READ, which includes the KEY_QUERY_VALUE and KEY_ENUMERATE_SUB_KEYS bits
// tested later. Asking for no rights still gives a handle, but queries on it are denied.
REGSAM MapAccess(REGSAM sam) {
  REGSAM r = sam & (KEY_ALL_ACCESS | KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  if (sam & (GENERIC_READ | GENERIC_EXECUTE)) r |= KEY_READ;
  if (sam & GENERIC_WRITE) r |= KEY_WRITE;
  if (sam & (GENERIC_ALL | MAXIMUM_ALLOWED)) r |= KEY_ALL_ACCESS;
  return r;
}

// The folder and rights of a key handle. Call with the registry lock held.
LSTATUS ResolveKey(HKEY key, KeyRef& out) {
  unsigned index = 0;
  if (PredefinedIndex(key, index)) {
    std::string root = RegistryRoot();
    if (root.empty()) return ERROR_BADDB;
    // Indexed by PredefinedIndex. Entries 0 and 2 share a folder, because index 0 goes on to
    // Software\Classes below it.
    static const char* hives[] = {"HKLM", "HKCU", "HKLM", "HKU"};
    std::string dir = root + "/" + hives[index];
    // The hive's folder is made the first time it is needed.
    bool present = IsDir(dir);
    if (!present) {
      ::mkdir(dir.c_str(), 0777);
      // The lock may be only a shared one here, and RegLock announces changes just for exclusive
      // locks, so a folder made on this path is announced separately.
      HostNoteWrite();
      present = IsDir(dir);
    }
    if (index == 0) {
      bool made = false;
      // Goes through WalkKey so that a folder already there in another spelling, such as
      // "SOFTWARE", is used and no second one is made.
      LSTATUS rc = WalkKey(dir, u"Software\\Classes", true, dir, &made);
      if (made) HostNoteWrite();
      if (rc != ERROR_SUCCESS) return rc;
      present = IsDir(dir);
    }
    if (!present) return ERROR_BADDB;
    out.dir = dir;
    out.access = KEY_ALL_ACCESS;
    out.predefined = true;
    return ERROR_SUCCESS;
  }
  auto k = HostHandleAs<RegKey>(key);
  if (!k) return ERROR_INVALID_HANDLE;
  uint64_t ino = 0;
  // The path alone is not enough: the key may have been deleted and made again since the handle
  // was opened, and the old handle must not act on the new key.
  if (!IsDir(k->dir, &ino) || ino != k->ino) return ERROR_KEY_DELETED;
  out.dir = k->dir;
  out.access = k->access;
  out.predefined = false;
  return ERROR_SUCCESS;
}

// Puts the number together from single bytes, so neither the alignment of p nor the byte order of
// the machine matters. The caller must have checked that four bytes are there.
uint32_t GetU32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Counterpart of GetU32: 0x0102 is appended as 02 01 00 00.
void PutU32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Sets missing only when the file does not exist, so LoadValues can tell a key without values from
// a file it cannot read. After a failed read, out may hold part of the file.
bool ReadWholeFile(const std::string& path, std::vector<BYTE>& out, bool& missing) {
  missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    missing = errno == ENOENT;
    return false;
  }
  out.clear();
  BYTE buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return true;
}

// Reads a key's values; a damaged file is ERROR_BADDB, never a guess.
LSTATUS LoadValues(const std::string& dir, std::vector<RegValue>& values) {
  values.clear();
  std::vector<BYTE> bytes;
  bool missing = false;
  // No file means no values, which is also how SaveValues stores an empty list.
  if (!ReadWholeFile(dir + "/" + kValuesFile, bytes, missing)) return missing ? ERROR_SUCCESS : ERROR_BADDB;
  if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) return ERROR_BADDB;
  size_t pos = 4;
  while (pos < bytes.size()) {
    // The 12 bytes are the three u32 fields. The length checks compare with the bytes left and do
    // not add to pos, so a huge length in the file cannot overflow. A one-letter name with 4 bytes
    // of data moves pos from 4 to 16, 18 and 22, and the loop ends if the file has 22 bytes.
    if (bytes.size() - pos < 12) return ERROR_BADDB;
    uint32_t nameUnits = GetU32(&bytes[pos]);
    uint32_t type = GetU32(&bytes[pos + 4]);
    uint32_t dataLen = GetU32(&bytes[pos + 8]);
    pos += 12;
    if (nameUnits > kMaxValueName || bytes.size() - pos < static_cast<size_t>(nameUnits) * 2) return ERROR_BADDB;
    RegValue v;
    v.name.resize(nameUnits);
    for (uint32_t i = 0; i < nameUnits; ++i)
      v.name[i] = static_cast<char16_t>(bytes[pos + 2 * i] | (bytes[pos + 2 * i + 1] << 8));
    pos += static_cast<size_t>(nameUnits) * 2;
    if (bytes.size() - pos < dataLen) return ERROR_BADDB;
    v.type = type;
    v.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                  bytes.begin() + static_cast<std::ptrdiff_t>(pos + dataLen));
    pos += dataLen;
    values.push_back(std::move(v));
  }
  return ERROR_SUCCESS;
}

// Rewrites the whole file, so the caller must hold the exclusive lock from LoadValues up to here;
// otherwise a change made in between would be lost.
LSTATUS SaveValues(const std::string& dir, const std::vector<RegValue>& values) {
  const std::string file = dir + "/" + kValuesFile;
  if (values.empty()) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
  }
  std::vector<BYTE> out(kMagic, kMagic + 4);
  for (const auto& v : values) {
    PutU32(out, static_cast<uint32_t>(v.name.size()));
    PutU32(out, v.type);
    PutU32(out, static_cast<uint32_t>(v.data.size()));
    for (char16_t c : v.name) {
      out.push_back(static_cast<BYTE>(c));
      out.push_back(static_cast<BYTE>(c >> 8));
    }
    out.insert(out.end(), v.data.begin(), v.data.end());
  }
  // Process and thread id keep writers apart. The name begins with '.', so a leftover is never
  // listed as a subkey, and it lies in the key's own folder, so the rename stays within one
  // directory.
  std::string tmp = file + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(::syscall(SYS_gettid));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ERROR_ACCESS_DENIED;
  size_t done = 0;
  while (done < out.size()) {
    // write may take only part of the data, so done moves on by what was really written.
    ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
    }
    done += static_cast<size_t>(n);
  }
  // close can report a write error that came late, so it is checked before the rename. If either
  // step fails the old values file is still in place, and only the temporary is removed.
  if (::close(fd) != 0 || ::rename(tmp.c_str(), file.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// Gives the first match or end(). The iterator lets callers change or erase the value in place,
// and it is invalid after the vector grows.
std::vector<RegValue>::iterator FindValue(std::vector<RegValue>& values, std::u16string_view name) {
  return std::find_if(values.begin(), values.end(), [&](const RegValue& v) { return NameEqualNoCase(v.name, name); });
}

// Borrows the caller's buffer, so the view is good only for the length of the call. The literal
// keeps the view from pointing at null.
std::u16string_view View(LPCWSTR s) { return std::u16string_view(s ? s : u"", NameLength(s)); }

// Takes the newer time of the folder, which changes with its subkeys, and of the values file. The
// result counts 100 ns steps since 1601: 1 s and 500 ns after the Unix epoch give 11644473601 *
// 10000000 + 5. If neither can be read, the result is the Unix epoch itself.
FILETIME LastWriteTime(const std::string& dir) {
  struct stat st {};
  int64_t sec = 0, nsec = 0;
  if (::stat(dir.c_str(), &st) == 0) {
    sec = st.st_mtim.tv_sec;
    nsec = st.st_mtim.tv_nsec;
  }
  struct stat vs {};
  if (::stat((dir + "/" + kValuesFile).c_str(), &vs) == 0 &&
      (vs.st_mtim.tv_sec > sec || (vs.st_mtim.tv_sec == sec && vs.st_mtim.tv_nsec > nsec))) {
    sec = vs.st_mtim.tv_sec;
    nsec = vs.st_mtim.tv_nsec;
  }
  uint64_t ticks = static_cast<uint64_t>((sec + kEpochDelta) * 10000000LL + nsec / 100);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// The types whose data the narrow calls convert. All other data passes through byte for byte.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Keeps embedded and final nulls, which separate the strings of a REG_MULTI_SZ. An odd last byte
// is dropped, so 5 bytes give 2 units.
std::u16string TextOf(const std::vector<BYTE>& data) {
  std::u16string text(data.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}

// Keys of the predefined hives found missing, as "<hive index>\\<folded
// subkeys>", each with the folder that lacked its last subkey, a mark of
// that folder and its signature then. Adding, removing or renaming a subkey
// changes its parent folder (in any process), so while the folder has seen
// no change, or else while its signature holds, the key is still missing:
// an open of it, or of a key below it, answers from here without the
// registry lock (one look at the folder is one consistent look; keys are
// never moved). Within one look of a host call (HostCallLook) the folder
// is looked at once.
struct MissingKey {
  std::u16string name;
  // Compared on each lookup, so an entry found under one store root never answers for another.
  std::string root;  // the registry folder it was found under
  std::string folder;
  // Left empty when it cannot vouch for the folder, in which case only the mark can.
  hoststore::FileSig sig;
  hoststore::FolderMark mark;  // of the folder, taken under the registry lock
  uint64_t look = 0;           // the call look whose stat last vouched for the entry
};
// Guards g_missing. NoteMissing takes it while the registry lock is held, so code that holds this
// mutex must not ask for the registry lock, or two threads could wait on each other.
std::mutex g_missingLock;
std::vector<MissingKey> g_missing;
// When the list is full, the entry noted longest ago makes room.
constexpr size_t kMaxMissingKeys = 32;

// Names the first count parts below a hive, folded so that spelling does not matter. The digit is
// the predefined index, so a key missed through index 0 is noted apart from the same folder
// reached through index 2.
std::u16string MissingKeyName(unsigned hive, const std::vector<std::u16string_view>& parts, size_t count) {
  std::u16string name(1, static_cast<char16_t>(u'0' + hive));
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    name += u'\\';
    name += NameFold(parts[i]);
  }
  return name;
}

// True when name is key itself or lies below it. The test for the separator keeps "1\A" from
// covering "1\AB", while "1\A\B" is covered.
bool Covers(const std::u16string& key, const std::u16string& name) {
  return name.size() >= key.size() && name.compare(0, key.size(), key) == 0 &&
         (name.size() == key.size() || name[key.size()] == u'\\');
}

// Whether the key, or a key above it, is known to be missing now.
bool KnownMissing(unsigned hive, std::u16string_view sub, uint64_t look) {
  const std::vector<std::u16string_view> parts = SplitPath(sub);
  const std::u16string name = MissingKeyName(hive, parts, parts.size());
  const std::string root = RegistryRoot();
  auto covers = [&](const MissingKey& k) { return k.root == root && Covers(k.name, name); };
  std::string folder;
  hoststore::FileSig sig;
  {
    std::lock_guard<std::mutex> hold(g_missingLock);
    auto it = std::find_if(g_missing.begin(), g_missing.end(), covers);
    if (it == g_missing.end()) return false;
    // Zero stands for no look, so it never matches. Within one look the answer given before is
    // repeated without touching the folder.
    if (look != 0 && it->look == look) return true;
    // Nothing changed in the folder since: still missing.
    if (hoststore::FolderUnchanged(it->mark)) {
      it->look = look;
      return true;
    }
    // Copied out so that the stat below runs without the mutex, and other threads can go on
    // meanwhile.
    folder = it->folder;
    sig = it->sig;
  }
  hoststore::FileSig now;
  hoststore::StatSig(folder, now);
  std::lock_guard<std::mutex> hold(g_missingLock);
  // Another thread may have removed or replaced the entry while the mutex was free, so it is
  // searched for again and its folder compared.
  auto it = std::find_if(g_missing.begin(), g_missing.end(), covers);
  if (it == g_missing.end()) return false;
  // In doubt the entry is dropped. Returning false claims nothing about the key: it only sends
  // OpenKey to the full walk under the registry lock.
  if (!now.exists || !sig.exists || now != sig || it->folder != folder) {
    g_missing.erase(it);
    return false;
  }
  it->look = look;
  return true;
}

// Notes a key found missing by a walk under the registry lock that began at
// start (a folder changed within that clock tick is not noted: a later
// change in the same tick would leave its signature as it is).
void NoteMissing(unsigned hive, std::u16string_view sub, const WalkStop& stop, int64_t start, uint64_t look) {
  // No one changes the registry while its lock is held, so a mark taken now
  // vouches for what the walk saw.
  const hoststore::FolderMark mark = hoststore::MarkFolder(stop.folder);
  hoststore::FileSig sig;
  if (!hoststore::StatSig(stop.folder, sig)) return;
  if (!hoststore::SigTrusted(sig, start)) sig = hoststore::FileSig{};  // the signature cannot tell
  // With neither a usable signature nor a watch, nothing could later show that the folder is
  // unchanged, so the key is not noted.
  if (!sig.exists && mark.watch < 0) return;
  // Notes the first missing key and not the whole path. If "A\B\C" was asked for and only A
  // exists, existing + 1 is 2 and the entry is for "A\B", which then also answers for "A\B\D".
  MissingKey entry{MissingKeyName(hive, SplitPath(sub), stop.existing + 1), RegistryRoot(), stop.folder, sig, mark, look};
  std::lock_guard<std::mutex> hold(g_missingLock);
  // Entries for the same key or for keys below it are now covered by the new one; removing them
  // avoids duplicates and saves room.
  std::erase_if(g_missing, [&](const MissingKey& k) { return k.root == entry.root && Covers(entry.name, k.name); });
  if (g_missing.size() >= kMaxMissingKeys) g_missing.erase(g_missing.begin());
  g_missing.push_back(std::move(entry));
}

// Tries the list of missing keys first, then walks under the shared lock, and notes a miss for the
// next time. An empty path on a predefined handle returns that same handle and makes no new one.
LSTATUS OpenKey(HKEY hKey, std::u16string_view sub, REGSAM sam, PHKEY phkResult) {
  unsigned hive = 0;
  // Only paths that start at a predefined key have the hive-based names the list uses. Opens
  // relative to another handle always take the walk.
  const bool predefined = PredefinedIndex(hKey, hive) && !sub.empty();
  const uint64_t look = predefined ? HostCallLook() : 0;
  if (predefined && KnownMissing(hive, sub, look)) return ERROR_FILE_NOT_FOUND;
  // Taken before the lock is asked for, so that the time NoteMissing compares with is no later
  // than the start of the walk.
  const int64_t start = hoststore::CoarseNowNs();
  RegLock lock(false);
  if (!lock.ok()) return ERROR_BADDB;
  KeyRef base;
  LSTATUS rc = ResolveKey(hKey, base);
  if (rc != ERROR_SUCCESS) return rc;
  if (sub.empty() && base.predefined) {
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  std::string dir;
  WalkStop stop;
  rc = WalkKey(base.dir, sub, false, dir, nullptr, KEY_ALL_ACCESS, &stop);
  if (rc == ERROR_FILE_NOT_FOUND && predefined && !stop.folder.empty()) NoteMissing(hive, sub, stop, start, look);
  if (rc != ERROR_SUCCESS) return rc;
  auto key = std::make_shared<RegKey>();
  // The shared lock is still held, so the inode recorded is that of the folder the walk just
  // found.
  if (!IsDir(dir, &key->ino)) return ERROR_FILE_NOT_FOUND;
  key->dir = dir;
  key->access = MapAccess(sam);
  *phkResult = reinterpret_cast<HKEY>(HostHandleInsert(std::move(key)));
  return ERROR_SUCCESS;
}

// A value's type and data, for both the wide and the narrow query.
LSTATUS QueryValue(HKEY hKey, std::u16string_view name, RegValue& out) {
  RegLock lock(false);
  if (!lock.ok()) return ERROR_BADDB;
  KeyRef key;
  LSTATUS rc = ResolveKey(hKey, key);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<RegValue> values;
  rc = LoadValues(key.dir, values);
  if (rc != ERROR_SUCCESS) return rc;
  auto it = FindValue(values, name);
  if (it == values.end()) return ERROR_FILE_NOT_FOUND;
  // The values are a local copy of the file, so the match can be moved out without harm.
  out = std::move(*it);
  return ERROR_SUCCESS;
}

// Hands out data with the size rules of RegQueryValueEx.
LSTATUS ReturnData(const RegValue& v, const std::vector<BYTE>& data, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  // The type is given even when the data turns out not to fit, and a null lpcbData asks for the
  // type alone.
  if (lpType) *lpType = v.type;
  if (!lpcbData) return ERROR_SUCCESS;
  DWORD size = static_cast<DWORD>(data.size());
  // A null lpData only asks for the size. For a value of 10 bytes, a buffer of 4 gets nothing
  // copied, 10 in *lpcbData and ERROR_MORE_DATA; a buffer of 16 gets the 10 bytes and the count
  // 10.
  if (lpData) {
    if (*lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(lpData, data.data(), size);
  }
  *lpcbData = size;
  return ERROR_SUCCESS;
}

// Loads, changes and saves under one exclusive lock, so changes from other processes cannot fall
// in between. When the file is damaged, the load fails and nothing is written over it.
LSTATUS SetValue(HKEY hKey, std::u16string_view name, DWORD type, std::vector<BYTE> data) {
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  RegLock lock(true);
  if (!lock.ok()) return ERROR_BADDB;
  KeyRef key;
  LSTATUS rc = ResolveKey(hKey, key);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(key.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<RegValue> values;
  rc = LoadValues(key.dir, values);
  if (rc != ERROR_SUCCESS) return rc;
  auto it = FindValue(values, name);
  if (it == values.end()) {
    values.push_back({std::u16string(name), type, std::move(data)});
  } else {
    // The name stored first keeps its spelling and its place; only type and data change. New
    // values go to the end, so enumeration follows the order in which they were added.
    it->type = type;
    it->data = std::move(data);
  }
  return SaveValues(key.dir, values);
}

// Name lengths are in UTF-16 units, or in narrow bytes for the narrow call, without a terminator.
// maxValueLen is in bytes and counts any terminators stored in the data.
struct KeyInfo {
  DWORD subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueNameLen = 0, maxValueLen = 0;
  FILETIME written{};
};

LSTATUS InfoOfKey(HKEY hKey, bool ansi, KeyInfo& info) {
  RegLock lock(false);
  if (!lock.ok()) return ERROR_BADDB;
  KeyRef key;
  LSTATUS rc = ResolveKey(hKey, key);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<RegValue> values;
  rc = LoadValues(key.dir, values);
  if (rc != ERROR_SUCCESS) return rc;
  auto length = [ansi](const std::u16string& s) {
    return static_cast<DWORD>(ansi ? NameToAnsi(s).size() : s.size());
  };
  auto children = ListChildren(key.dir);
  info.subKeys = static_cast<DWORD>(children.size());
  for (const auto& c : children) info.maxSubKeyLen = std::max(info.maxSubKeyLen, length(c.name));
  info.values = static_cast<DWORD>(values.size());
  for (const auto& v : values) {
    info.maxValueNameLen = std::max(info.maxValueNameLen, length(v.name));
    DWORD size = static_cast<DWORD>(v.data.size());
    // Measured after the same conversion as in RegQueryValueExA, so a buffer of maxValueLen bytes
    // fits what that call returns.
    if (ansi && IsText(v.type)) size = static_cast<DWORD>(NameToAnsi(TextOf(v.data)).size());
    info.maxValueLen = std::max(info.maxValueLen, size);
  }
  info.written = LastWriteTime(key.dir);
  return ERROR_SUCCESS;
}

// Every output is optional. Class and security descriptor lengths are zero because the registry
// files have no place for either.
void PutInfo(const KeyInfo& info, LPDWORD lpcchClass, LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen,
             LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
             LPDWORD lpcbSecurityDescriptor, LPFILETIME lpftLastWriteTime) {
  if (lpcchClass) *lpcchClass = 0;
  if (lpcSubKeys) *lpcSubKeys = info.subKeys;
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = info.maxSubKeyLen;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = info.values;
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = info.maxValueNameLen;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = info.maxValueLen;
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = info.written;
}

// The name (and last write time) of the index-th subkey.
LSTATUS EnumKey(HKEY hKey, DWORD index, std::u16string& name, FILETIME& written) {
  RegLock lock(false);
  if (!lock.ok()) return ERROR_BADDB;
  KeyRef key;
  LSTATUS rc = ResolveKey(hKey, key);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(key.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  auto children = ListChildren(key.dir);
  if (index >= children.size()) return ERROR_NO_MORE_ITEMS;
  name = children[index].name;
  written = LastWriteTime(children[index].folder);
  return ERROR_SUCCESS;
}

template <class Char>
void ClearClass(Char* lpClass, LPDWORD lpcchClass) {
  // The terminator has to be written before the count is set to zero, because the count tells
  // whether there is room for it.
  if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = 0;
  if (lpcchClass) *lpcchClass = 0;
}

}  // namespace

extern "C" {

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  // From here on a failing call leaves a null handle in *phkResult, which is cleared before the
  // fault check.
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if (LSTATUS f = FaultCode("RegOpenKeyExW")) return f;
  return OpenKey(hKey, View(lpSubKey), samDesired, phkResult);
}

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  // Goes through the wide call, so a fault meant for this function has to be set under the wide
  // name.
  if (!lpSubKey) return RegOpenKeyExW(hKey, nullptr, ulOptions, samDesired, phkResult);
  std::u16string sub = NameFromAnsi(lpSubKey);
  return RegOpenKeyExW(hKey, sub.c_str(), ulOptions, samDesired, phkResult);
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if (LSTATUS f = FaultCode("RegCreateKeyExW")) return f;
  // Exclusive from the start, since only the walk shows whether a key has to be made.
  RegLock lock(true);
  if (!lock.ok()) return ERROR_BADDB;
  KeyRef base;
  LSTATUS rc = ResolveKey(hKey, base);
  if (rc != ERROR_SUCCESS) return rc;
  bool created = false;
  std::string dir;
  rc = WalkKey(base.dir, View(lpSubKey), true, dir, &created, base.access);
  if (rc != ERROR_SUCCESS) return rc;
  // Once one part is missing, all parts after it are too, so created also holds for the last key
  // of the path.
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  // An empty path on a predefined handle gives that handle back. On other handles it makes a
  // second handle to the same key, with the rights asked for now.
  if (dir == base.dir && base.predefined) {
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  auto key = std::make_shared<RegKey>();
  if (!IsDir(dir, &key->ino)) return ERROR_BADDB;
  key->dir = dir;
  key->access = MapAccess(samDesired);
  *phkResult = reinterpret_cast<HKEY>(HostHandleInsert(std::move(key)));
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR, DWORD dwOptions, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES sa, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::u16string sub = NameFromAnsi(lpSubKey);
  return RegCreateKeyExW(hKey, sub.c_str(), Reserved, nullptr, dwOptions, samDesired, sa, phkResult,
                         lpdwDisposition);
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  // A buffer without its size could not be filled within bounds. A size without a buffer is fine
  // and asks how much is needed.
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  if (LSTATUS f = FaultCode("RegQueryValueExW")) return f;
  RegValue v;
  LSTATUS rc = QueryValue(hKey, View(lpValueName), v);
  if (rc != ERROR_SUCCESS) return rc;
  return ReturnData(v, v.data, lpType, lpData, lpcbData);
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  if (LSTATUS f = FaultCode("RegQueryValueExA")) return f;
  RegValue v;
  LSTATUS rc = QueryValue(hKey, lpValueName ? NameFromAnsi(lpValueName) : std::u16string(), v);
  if (rc != ERROR_SUCCESS) return rc;
  if (!IsText(v.type)) return ReturnData(v, v.data, lpType, lpData, lpcbData);
  // The sizes compared and returned are those of the converted text, not of the stored UTF-16.
  std::string ansi = NameToAnsi(TextOf(v.data));
  return ReturnData(v, std::vector<BYTE>(ansi.begin(), ansi.end()), lpType, lpData, lpcbData);
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  if (LSTATUS f = FaultCode("RegSetValueExW")) return f;
  std::vector<BYTE> data;
  // The length is stored as given: no terminator is added to text that comes without one.
  if (cbData) data.assign(lpData, lpData + cbData);
  return SetValue(hKey, View(lpValueName), dwType, std::move(data));
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  if (LSTATUS f = FaultCode("RegSetValueExA")) return f;
  std::vector<BYTE> data;
  if (IsText(dwType)) {
    // cbData and not a terminator sets the length handed over, so the strings of a REG_MULTI_SZ
    // stay together. The units are then stored low byte first, as TextOf reads them back.
    std::u16string wide = NameFromAnsi(std::string_view(reinterpret_cast<const char*>(lpData), cbData));
    for (char16_t c : wide) {
      data.push_back(static_cast<BYTE>(c));
      data.push_back(static_cast<BYTE>(c >> 8));
    }
  } else if (cbData) {
    data.assign(lpData, lpData + cbData);
  }
  return SetValue(hKey, lpValueName ? NameFromAnsi(lpValueName) : std::u16string(), dwType, std::move(data));
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  if (LSTATUS f = FaultCode("RegDeleteValueW")) return f;
  RegLock lock(true);
  if (!lock.ok()) return ERROR_BADDB;
  KeyRef key;
  LSTATUS rc = ResolveKey(hKey, key);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(key.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<RegValue> values;
  rc = LoadValues(key.dir, values);
  if (rc != ERROR_SUCCESS) return rc;
  auto it = FindValue(values, View(lpValueName));
  if (it == values.end()) return ERROR_FILE_NOT_FOUND;
  // Erasing the last value leaves an empty list, for which SaveValues removes the file.
  values.erase(it);
  return SaveValues(key.dir, values);
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  if (LSTATUS f = FaultCode("RegDeleteKeyW")) return f;
  RegLock lock(true);
  if (!lock.ok()) return ERROR_BADDB;
  KeyRef base;
  LSTATUS rc = ResolveKey(hKey, base);
  if (rc != ERROR_SUCCESS) return rc;
  std::string dir;
  // An empty path ends at the base folder, so a handle from open or create can name its own key
  // for deletion; a predefined one is refused next.
  rc = WalkKey(base.dir, View(lpSubKey), false, dir, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // A hive's own folder is never deleted, nor HKEY_CLASSES_ROOT's.
  if (dir == base.dir && base.predefined) return ERROR_ACCESS_DENIED;
  // Only a key without subkeys can be deleted, so callers have to remove a tree from the bottom
  // up.
  if (!ListChildren(dir).empty()) return ERROR_ACCESS_DENIED;
  // The key's own files (values, stray temporaries) go with it.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      ::unlink((dir + "/" + e->d_name).c_str());
    }
    ::closedir(d);
  }
  // Fails if anything is left in the folder. Handles still open on the key get ERROR_KEY_DELETED
  // from ResolveKey afterwards.
  if (::rmdir(dir.c_str()) != 0) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                      LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  if (LSTATUS f = FaultCode("RegEnumKeyExW")) return f;
  std::u16string name;
  FILETIME written{};
  LSTATUS rc = EnumKey(hKey, dwIndex, name, written);
  if (rc != ERROR_SUCCESS) return rc;
  // Equal is too small as well, because the terminator needs a place: "abc" takes a count of at
  // least 4 and returns 3. The count is left as it was on failure.
  if (*lpcchName <= name.size()) return ERROR_MORE_DATA;
  std::copy(name.begin(), name.end(), lpName);
  lpName[name.size()] = 0;
  *lpcchName = static_cast<DWORD>(name.size());
  ClearClass(lpClass, lpcchClass);
  if (lpftLastWriteTime) *lpftLastWriteTime = written;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                      LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  if (LSTATUS f = FaultCode("RegEnumKeyExA")) return f;
  std::u16string wide;
  FILETIME written{};
  LSTATUS rc = EnumKey(hKey, dwIndex, wide, written);
  if (rc != ERROR_SUCCESS) return rc;
  std::string name = NameToAnsi(wide);
  // Compared after conversion, as the narrow name can have another length than the wide one.
  if (*lpcchName <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(lpName, name.data(), name.size());
  lpName[name.size()] = 0;
  *lpcchName = static_cast<DWORD>(name.size());
  ClearClass(lpClass, lpcchClass);
  if (lpftLastWriteTime) *lpftLastWriteTime = written;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  if (LSTATUS f = FaultCode("RegEnumValueW")) return f;
  RegValue v;
  {
    RegLock lock(false);
    if (!lock.ok()) return ERROR_BADDB;
    KeyRef key;
    LSTATUS rc = ResolveKey(hKey, key);
    if (rc != ERROR_SUCCESS) return rc;
    if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    std::vector<RegValue> values;
    rc = LoadValues(key.dir, values);
    if (rc != ERROR_SUCCESS) return rc;
    if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
    v = std::move(values[dwIndex]);
  }
  // The name is handed out before the data. If the data then does not fit, the count already holds
  // the name's length without terminator, so the caller must set it again before a retry.
  if (*lpcchValueName <= v.name.size()) return ERROR_MORE_DATA;
  std::copy(v.name.begin(), v.name.end(), lpValueName);
  lpValueName[v.name.size()] = 0;
  *lpcchValueName = static_cast<DWORD>(v.name.size());
  return ReturnData(v, v.data, lpType, lpData, lpcbData);
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         LPFILETIME lpftLastWriteTime) {
  if (LSTATUS f = FaultCode("RegQueryInfoKeyW")) return f;
  KeyInfo info;
  LSTATUS rc = InfoOfKey(hKey, false, info);
  if (rc != ERROR_SUCCESS) return rc;
  // Must come before PutInfo, which sets the count to zero; after that the class buffer would be
  // left without its terminator.
  ClearClass(lpClass, lpcchClass);
  PutInfo(info, lpcchClass, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen,
          lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         LPFILETIME lpftLastWriteTime) {
  if (LSTATUS f = FaultCode("RegQueryInfoKeyA")) return f;
  KeyInfo info;
  // true makes the lengths those of the converted text, which the narrow calls return.
  LSTATUS rc = InfoOfKey(hKey, true, info);
  if (rc != ERROR_SUCCESS) return rc;
  ClearClass(lpClass, lpcchClass);
  PutInfo(info, lpcchClass, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen,
          lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey) {
  unsigned index = 0;
  // Predefined handles have no entry in the handle table, so closing one succeeds and does
  // nothing.
  if (PredefinedIndex(hKey, index)) return ERROR_SUCCESS;
  // Checked first, so that only a handle that is a registry key is removed here.
  if (!HostHandleAs<RegKey>(hKey)) return ERROR_INVALID_HANDLE;
  HostHandleRemove(hKey);
  return ERROR_SUCCESS;
}

}  // extern "C"
