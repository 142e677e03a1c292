#include "platform/host.h"

#include "host_store.h"
#include "names.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <mutex>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

thread_local DWORD g_lastError = 0;

struct Fault {
  unsigned countdown;
  DWORD error;
  bool always;
};
std::mutex g_faultLock;
std::map<std::string, Fault, std::less<>> g_faults;
// The number of faults set, changed with g_faults under the lock: the host
// functions ask for a fault on every call, and most of the time none is set.
std::atomic<size_t> g_faultsSet{0};

std::mutex g_factLock;
// Fact changes this process made (and roots it laid out), for the facts
// that are read once per process.
std::atomic<uint64_t> g_factChanges{1};

// Host file names compare as the file functions compare Windows names.
std::u16string Fold(std::string_view utf8) { return NameFold(HostToUtf16(utf8)); }

// The names in one host folder, for matching a Windows name without regard
// to case. One stat of the folder tells whether the listing still holds.
struct FolderListing {
  bool readable = false;
  std::unordered_set<std::string> exact;
  std::unordered_map<std::u16string, std::string> folded;  // first entry of each folded name
};

bool ReadListing(const std::string& dir, int statErrno, FolderListing& out) {
  if (statErrno != 0) return true;  // nothing to list: every name is missing
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return true;
  out.readable = true;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    out.exact.emplace(n);
    out.folded.emplace(Fold(n), std::string(n));
  }
  ::closedir(d);
  return true;
}

// The host name of `name` in folder `dir`: the name itself when it exists as
// written, else the first entry equal to it without regard to case. False
// when the folder has no such entry; *listed tells whether dir could be
// listed as a folder at all.
bool FolderLookup(const std::string& dir, const std::string& name, std::string& chosen, bool* listed = nullptr) {
  static hoststore::FileCache<FolderListing> listings;
  auto listing = listings.Get(dir, ReadListing);
  if (listed != nullptr) *listed = listing != nullptr && listing->readable;
  if (listing == nullptr || !listing->readable) return false;
  if (listing->exact.count(name) != 0) {
    chosen = name;
    return true;
  }
  auto it = listing->folded.find(Fold(name));
  if (it == listing->folded.end()) return false;
  chosen = it->second;
  return true;
}

bool BadComponentChar(char16_t c) {
  return c < 32 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*' || c == u':';
}

}  // namespace

extern "C" DWORD GetLastError() { return g_lastError; }
extern "C" void SetLastError(DWORD error) { g_lastError = error; }

std::string_view hoststore::RootView() {
  struct Root {
    std::string text;
    uint64_t look = 0;
  };
  Root* kept = hoststore::ThreadCache<Root>();
  const uint64_t look = HostCallLook();
  if (kept != nullptr && look != 0 && look == kept->look) return kept->text;
  const char* now = std::getenv("ZELT_HOST_ROOT");
  if (kept == nullptr) return now != nullptr ? std::string_view(now) : std::string_view();
  if (now == nullptr)
    kept->text.clear();
  else if (kept->text != now)
    kept->text.assign(now);
  kept->look = look;
  return kept->text;
}

std::string HostRootDir() { return std::string(hoststore::RootView()); }

bool HostInitRoot(const std::string& root) {
  std::error_code ec;
  const char* dirs[] = {
      "drive_c/Windows/System32/spool/drivers/x64/3",
      "drive_c/Windows/System32/spool/drivers/color",
      "drive_c/Windows/Temp",
      "drive_c/Windows/Fonts",
      "drive_c/Users/Default",
      "drive_c/ProgramData",
      "registry",
      "printers",
      "objects",
      "host",
  };
  for (const char* d : dirs) {
    std::filesystem::create_directories(std::filesystem::path(root) / d, ec);
    if (ec) return false;
  }
  HostInstallFonts(root);
  g_factChanges.fetch_add(1, std::memory_order_acq_rel);
  HostNoteWrite();
  return true;
}

// The faces every host machine has in C:\Windows\Fonts: the DejaVu families
// of the system, linked where the file system allows and copied otherwise.
// A face the system lacks is left out; the font loader then fails to open it
// with ERROR_FILE_NOT_FOUND.
bool HostInstallFonts(const std::string& root) {
  static const char* const kFaces[] = {
      "DejaVuSans.ttf",      "DejaVuSans-Bold.ttf",      "DejaVuSerif.ttf",
      "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
  };
  const std::filesystem::path from(kHostSystemFontFolder);
  const std::filesystem::path to = std::filesystem::path(root) / "drive_c/Windows/Fonts";
  bool all = true;
  for (const char* face : kFaces) {
    std::error_code ec;
    const std::filesystem::path target = to / face;
    if (std::filesystem::exists(target, ec)) continue;
    std::filesystem::create_hard_link(from / face, target, ec);
    if (ec) {
      ec.clear();
      std::filesystem::copy_file(from / face, target, ec);
    }
    if (ec) all = false;
  }
  return all;
}

std::string HostToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string HostToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c;
    size_t len;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      len = 4;
    } else {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    if (i + len > text.size()) {
      out.push_back(u'\uFFFD');
      break;
    }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (n & 0x3F);
    }
    if (!ok) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

namespace {

// The last path this thread mapped to a name its folder's listing lacked:
// the same path asked for again maps the same way, with the listing's one
// stat, while that listing still holds and still lacks the name.
struct MissingMapping {
  std::string root;
  std::u16string winPath;
  std::string parent;
  std::string name;
};
thread_local MissingMapping t_missing;

bool MapStillMissing(const std::string& root, std::u16string_view winPath, std::string& hostPath) {
  if (t_missing.winPath.empty() || t_missing.winPath != winPath || t_missing.root != root) return false;
  std::string chosen;
  bool listed = false;
  if (FolderLookup(t_missing.parent, t_missing.name, chosen, &listed) || !listed) {
    t_missing.winPath.clear();
    return false;
  }
  hostPath = t_missing.parent + "/" + t_missing.name;
  hoststore::RememberMappedMissing(hostPath);
  return true;
}

// The paths this thread mapped without finding them as written (a
// component in another case, or missing), with a mark of the names of each
// folder the answer rests on: the folders from the drive's down to the
// deepest one the path reaches. While none of them has had an entry made,
// removed or renamed (by anyone) and each is still there, a listing of
// each would give what it gave, so the path maps as it did, with no stat:
// a driver asks for the same few files, in the case its code spells them,
// many times a call.
struct KeptMapping {
  std::string root;
  std::string hostPath;
  bool missing = false;  // the last folder was listed and lacks the name
  std::vector<hoststore::FolderMark> marks;
};
struct KeptMappings {
  std::unordered_map<std::u16string, KeptMapping> paths;
};
constexpr size_t kKeptMappings = 64;

bool MapAsKept(const std::string& root, std::u16string_view winPath, std::string& hostPath) {
  KeptMappings* kept = hoststore::ThreadCache<KeptMappings>();
  if (kept == nullptr || kept->paths.empty()) return false;
  auto it = kept->paths.find(std::u16string(winPath));
  if (it == kept->paths.end() || it->second.root != root) return false;
  const KeptMapping& m = it->second;
  if (!hoststore::FolderNamesUnchanged(m.marks.data(), m.marks.size())) {
    kept->paths.erase(it);
    return false;
  }
  hostPath = m.hostPath;
  hoststore::RememberMappedStatx(hostPath, nullptr);
  if (m.missing) hoststore::RememberMappedMissing(hostPath);
  return true;
}

// Marks of the names of the folders from base down along hostPath for as
// long as they are folders; false when a folder that is there cannot be
// watched (nothing can vouch for an answer through it).
bool MarkChain(const std::string& base, const std::string& hostPath, std::vector<hoststore::FolderMark>& marks) {
  if (hostPath.size() <= base.size()) return false;
  size_t end = base.size();
  for (;;) {
    const std::string folder = hostPath.substr(0, end);
    const hoststore::FolderMark mark = hoststore::MarkFolderNames(folder);
    if (mark.watch < 0) {
      // A folder that is not there ends the chain: its name is missing from
      // the folder above, whose mark tells when it comes.
      struct stat st {};
      if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
      return !marks.empty();
    }
    marks.push_back(mark);
    end = hostPath.find('/', end + 1);
    if (end == std::string::npos) return true;
  }
}

// How a path was mapped afresh: whether the answer rests on listings alone
// (the path was not found as written), and the drive's folder.
struct MapAnswer {
  bool listed = false;
  bool missing = false;  // the last folder was listed and lacks the name
  std::string base;
};

// seenMissing: the last missing path this thread mapped may answer.
bool MapPathAnew(const std::string& root, std::u16string_view winPath, std::string& hostPath, MapAnswer& answer,
                 bool seenMissing = true);

}  // namespace

bool HostMapPath(std::u16string_view winPath, std::string& hostPath) {
  std::string root = HostRootDir();
  if (root.empty() || winPath.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (MapAsKept(root, winPath, hostPath)) return true;
  MapAnswer first;
  if (!MapPathAnew(root, winPath, hostPath, first)) return false;
  KeptMappings* kept = first.listed ? hoststore::ThreadCache<KeptMappings>() : nullptr;
  if (kept == nullptr) return true;
  // The marks are taken after the answer, which is then made once more with
  // them in place: a change between the two shows in the second answer or
  // in the marks.
  KeptMapping m{root, hostPath, first.missing, {}};
  if (!MarkChain(first.base, hostPath, m.marks)) return true;
  MapAnswer second;
  if (!MapPathAnew(root, winPath, hostPath, second, false)) return false;
  if (!second.listed || second.missing != m.missing || hostPath != m.hostPath) return true;
  if (kept->paths.size() >= kKeptMappings) kept->paths.clear();
  kept->paths[std::u16string(winPath)] = std::move(m);
  return true;
}

namespace {

bool MapPathAnew(const std::string& root, std::u16string_view winPath, std::string& hostPath, MapAnswer& answer,
                 bool seenMissing) {
  if (seenMissing && MapStillMissing(root, winPath, hostPath)) return true;
  std::string base;
  std::u16string_view rest;
  if (winPath.size() >= 2 && winPath[1] == u':') {
    char16_t d = winPath[0];
    if (d >= u'A' && d <= u'Z') d = static_cast<char16_t>(d + 32);
    if (d < u'a' || d > u'z') {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    base = root + "/drive_" + static_cast<char>(d);
    rest = winPath.substr(2);
  } else if (winPath.size() >= 2 && (winPath[0] == u'\\' || winPath[0] == u'/') &&
             (winPath[1] == u'\\' || winPath[1] == u'/')) {
    base = root + "/unc";
    rest = winPath.substr(2);
  } else {
    // Relative to the current directory, or rooted on the current drive.
    base = root + "/drive_c";
    rest = winPath;
  }

  std::vector<std::u16string> parts;
  std::u16string cur;
  auto flush = [&]() -> bool {
    if (cur.empty() || cur == u".") {
    } else if (cur == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      for (char16_t c : cur)
        if (BadComponentChar(c)) return false;
      parts.push_back(cur);
    }
    cur.clear();
    return true;
  };
  for (char16_t c : rest) {
    if (c == u'\\' || c == u'/') {
      if (!flush()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
    } else {
      cur.push_back(c);
    }
  }
  if (!flush()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }

  std::vector<std::string> names;
  names.reserve(parts.size());
  std::string direct = base;
  for (const auto& part : parts) {
    std::string name = HostToUtf8(part);
    // Windows drops trailing dots and blanks of a component.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty()) continue;
    direct += "/" + name;
    names.push_back(std::move(name));
  }
  // A path whose every component exists as written maps to itself: one
  // stat, which an open that follows at once takes over.
  struct statx sx;
  if (::statx(AT_FDCWD, direct.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
    hoststore::RememberMappedStatx(direct, &sx);
    hostPath = std::move(direct);
    return true;
  }
  hoststore::RememberMappedStatx(direct, nullptr);
  // A folder that exists as written holds its every component as written,
  // which is what the walk below would choose for each: only the last name
  // (a missing file, or one in another case) needs the folder's listing,
  // whose one stat also tells that the folder is there. A name the listing
  // lacks is missing, which the caller's stat need not find out again.
  if (names.size() > 1) {
    const std::string parent = direct.substr(0, direct.size() - names.back().size() - 1);
    std::string chosen = names.back();
    bool listed = false;
    const bool found = FolderLookup(parent, names.back(), chosen, &listed);
    if (listed) {
      hostPath = parent + "/" + chosen;
      answer = MapAnswer{true, !found, base};
      if (!found) {
        hoststore::RememberMappedMissing(hostPath);
        t_missing = MissingMapping{root, std::u16string(winPath), parent, names.back()};
      }
      return true;
    }
  }
  std::string path = base;
  bool exists = true;
  for (const auto& name : names) {
    std::string chosen = name;
    if (exists && !FolderLookup(path, name, chosen)) exists = false;
    path += "/" + chosen;
  }
  hostPath = path;
  answer = MapAnswer{true, false, base};
  return true;
}

}  // namespace

namespace {

std::string FactFile() {
  std::string root = HostRootDir();
  return root.empty() ? std::string() : root + "/host/facts.ini";
}

using FactMap = std::map<std::string, std::string, std::less<>>;

FactMap ReadFacts(const std::string& file) {
  FactMap facts;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    facts[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return facts;
}

// The fact file as this process last read it; one stat tells whether
// another process (or this one) has changed it since.
hoststore::FileCache<FactMap>& FactCache() {
  static hoststore::FileCache<FactMap> cache{hoststore::CallChecks::OncePerCall};
  return cache;
}

std::shared_ptr<const FactMap> CurrentFacts() {
  std::string file = FactFile();
  if (file.empty()) return nullptr;
  return FactCache().Get(file, [](const std::string& path, int, FactMap& out) {
    out = ReadFacts(path);
    return true;
  });
}

std::string FactOf(const FactMap* facts, std::string_view key, std::string_view fallback) {
  if (facts == nullptr) return std::string(fallback);
  auto it = facts->find(key);
  return it == facts->end() ? std::string(fallback) : it->second;
}

long FactIntOf(const FactMap* facts, std::string_view key, long fallback) {
  std::string v = FactOf(facts, key, {});
  if (v.empty()) return fallback;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 0);
  return (end && *end == 0) ? n : fallback;
}

}  // namespace

HostFactView::HostFactView() : facts_(CurrentFacts()) {}

namespace {

// The reading behind FixedForProcess, with the root it was made under and
// the count of this process's fact changes it has seen.
std::mutex g_fixedLock;
std::string g_fixedRoot;
uint64_t g_fixedChanges = 0;
std::shared_ptr<const FactMap> g_fixedFacts;

}  // namespace

HostFactView HostFactView::FixedForProcess() {
  const std::string_view root = hoststore::RootView();
  const uint64_t changes = g_factChanges.load(std::memory_order_acquire);
  {
    std::lock_guard<std::mutex> hold(g_fixedLock);
    if (g_fixedFacts != nullptr && g_fixedChanges == changes && g_fixedRoot == root) return HostFactView(g_fixedFacts);
  }
  // Copied before the facts are read: reading them may look at the root again.
  std::string rootNow(root);
  auto facts = CurrentFacts();
  if (facts == nullptr) facts = std::make_shared<const FactMap>();
  std::lock_guard<std::mutex> hold(g_fixedLock);
  g_fixedRoot = std::move(rootNow);
  g_fixedChanges = changes;
  g_fixedFacts = facts;
  return HostFactView(facts);
}

std::string HostFactView::Get(std::string_view key, std::string_view fallback) const {
  return FactOf(facts_.get(), key, fallback);
}

long HostFactView::GetInt(std::string_view key, long fallback) const {
  return FactIntOf(facts_.get(), key, fallback);
}

std::string HostGetFact(std::string_view key, std::string_view fallback) {
  auto facts = CurrentFacts();
  return FactOf(facts.get(), key, fallback);
}

long HostGetFactInt(std::string_view key, long fallback) {
  auto facts = CurrentFacts();
  return FactIntOf(facts.get(), key, fallback);
}

bool HostSetFact(std::string_view key, std::string_view value) {
  std::lock_guard<std::mutex> hold(g_factLock);
  std::string file = FactFile();
  if (file.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  auto facts = ReadFacts(file);
  facts[std::string(key)] = std::string(value);
  std::string tmp = file + ".tmp." + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const auto& [k, v] : facts) out << k << '=' << v << '\n';
    if (!out) return false;
  }
  std::filesystem::rename(tmp, file, ec);
  FactCache().Forget(file);
  g_factChanges.fetch_add(1, std::memory_order_acq_rel);
  HostNoteWrite();
  return !ec;
}

// ---- calls ----

namespace {

// Looks are numbered process-wide, so that two threads never share one.
std::atomic<uint64_t> g_lookCounter{0};
// Bumped by every change of host files this process makes.
std::atomic<uint64_t> g_writeCount{0};

thread_local int t_callDepth = 0;
thread_local uint64_t t_look = 0;
thread_local uint64_t t_lookWrites = 0;

void NewLook() {
  t_look = g_lookCounter.fetch_add(1, std::memory_order_relaxed) + 1;
  t_lookWrites = g_writeCount.load(std::memory_order_acquire);
}

}  // namespace

HostCallScope::HostCallScope() {
  if (t_callDepth++ == 0) NewLook();
}

HostCallScope::~HostCallScope() {
  if (--t_callDepth == 0) t_look = 0;
}

uint64_t HostCallLook() {
  if (t_callDepth == 0) return 0;
  if (t_lookWrites != g_writeCount.load(std::memory_order_acquire)) NewLook();
  return t_look;
}

void HostCallRenew() {
  if (t_callDepth != 0) NewLook();
}

void HostNoteWrite() { g_writeCount.fetch_add(1, std::memory_order_acq_rel); }

void HostFaultSet(std::string_view name, unsigned nth, DWORD error, bool always) {
  std::lock_guard<std::mutex> hold(g_faultLock);
  g_faults[std::string(name)] = Fault{nth == 0 ? 1u : nth, error, always};
  g_faultsSet.store(g_faults.size(), std::memory_order_release);
}

void HostFaultClear() {
  std::lock_guard<std::mutex> hold(g_faultLock);
  g_faults.clear();
  g_faultsSet.store(0, std::memory_order_release);
}

bool HostFaultPending(std::string_view name) {
  std::lock_guard<std::mutex> hold(g_faultLock);
  return g_faults.find(name) != g_faults.end();
}

bool HostFaultHit(std::string_view name, DWORD* error) {
  if (g_faultsSet.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> hold(g_faultLock);
  if (g_faults.empty()) return false;
  auto it = g_faults.find(name);
  if (it == g_faults.end()) return false;
  Fault& f = it->second;
  if (f.countdown > 1) {
    --f.countdown;
    return false;
  }
  if (error) *error = f.error;
  if (!f.always) {
    g_faults.erase(it);
    g_faultsSet.store(g_faults.size(), std::memory_order_release);
  }
  return true;
}
