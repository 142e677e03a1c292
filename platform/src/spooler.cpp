// The host's print spooler. Layout under the host root:
//   printers/.lock                         machine-wide lock for every change
//   printers/queues/<name>/printer.ini     the queue (UTF-8 key=value lines)
//   printers/queues/<name>/devmode.bin     stored devmode bytes (optional)
//   printers/queues/<name>/data.bin        printer data (see DataStore)
//   printers/drivers/<env>/<name>.ini      a driver
// <name> is the folded, escaped name (hoststore::EncodeName). Files are
// replaced whole by rename, so readers need no lock.
#include "platform/spooler.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/kernel.h"
#include "handles.h"
#include "spooler_internal.h"
#include "host_store.h"
#include "platform/host.h"

namespace {

namespace fs = std::filesystem;
using hoststore::EqualNoCase;

// The registry's numbers for REG_SZ and REG_MULTI_SZ. Value types are written to data.bin as they
// are, so these numbers end up on disk.
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegMultiSz = 7;
// The key that the data calls without a key argument work on, such as GetPrinterDataW; the Ex
// calls name their key themselves.
constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";
constexpr char16_t kDsSpoolerKey[] = u"DsSpooler";
constexpr char16_t kDefaultEnvironment[] = u"Windows x64";
// 16 MiB, the largest value DataSet accepts.
constexpr size_t kMaxValueBytes = 16u << 20;

// ---- where things live ----------------------------------------------------

// The spooler's folder under the host root, worked out again only when the
// root changes (the host's calls name it many times each).
const std::string& SpoolDirRef() {
  // Kept per thread, so no lock is needed. The known flag tells "not worked out yet" from an empty
  // root, which yields an empty folder name that callers test for. The returned reference changes
  // its content when this thread next calls with another root.
  thread_local std::string root;
  thread_local std::string spool;
  thread_local bool known = false;
  const std::string_view now = hoststore::RootView();
  if (!known || root != now) {
    root.assign(now);
    spool = root.empty() ? std::string() : root + "/printers";
    known = true;
  }
  return spool;
}
std::string SpoolDir() { return SpoolDirRef(); }
// The encoded folder name of the printer named last on this thread: the
// data calls name one printer many times in a row.
const std::string& QueueName(std::u16string_view name) {
  // The compare is exact, so another spelling of the same name is simply encoded again. The
  // reference returned stays good until this thread asks for a different name; copy it to keep it
  // longer.
  thread_local std::u16string last;
  thread_local std::string encoded;
  thread_local bool known = false;
  if (!known || last != name) {
    encoded = hoststore::EncodeName(name);
    last.assign(name);
    known = true;
  }
  return encoded;
}
// The path of a file in a printer's queue folder, made in one piece.
std::string QueuePath(std::u16string_view name, std::string_view leaf) {
  const std::string& spool = SpoolDirRef();
  const std::string& encoded = QueueName(name);
  constexpr std::string_view kQueues = "/queues/";
  std::string path;
  // Reserving the summed length first means the four appends need a single allocation. The leaf
  // brings its own leading slash, and an empty leaf gives the queue folder itself.
  path.reserve(spool.size() + kQueues.size() + encoded.size() + leaf.size());
  path.append(spool).append(kQueues).append(encoded).append(leaf);
  return path;
}
std::string QueueDir(std::u16string_view name) { return QueuePath(name, {}); }
std::string DriverFile(std::u16string_view name, std::u16string_view env) {
  // The file of the driver named last on this thread is kept: the same
  // driver is asked for on every call.
  struct Kept {
    std::string spool;
    std::u16string name;
    std::u16string env;
    std::string file;
  };
  const std::string& spool = SpoolDirRef();
  Kept* kept = hoststore::ThreadCache<Kept>();
  // An entry that was not filled yet has an empty file, which no real path has. The spool folder
  // is part of the match, so a change of host root does not bring back a path under the old one.
  if (kept != nullptr && !kept->file.empty() && kept->spool == spool && kept->name == name && kept->env == env)
    return kept->file;
  std::string file = spool + "/drivers/" + hoststore::EncodeName(env) + "/" + hoststore::EncodeName(name) + ".ini";
  if (kept != nullptr) {
    kept->spool = spool;
    kept->name.assign(name);
    kept->env.assign(env);
    kept->file = file;
  }
  return file;
}
// One lock file serves printers and drivers alike. The functions that change stored records take
// it before they read, so that a read, change and write by one process is not interleaved with
// another's.
std::string LockPath() { return SpoolDir() + "/.lock"; }

bool MakeDirs(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  return !ec;
}

// Host subfolder of an environment in the driver tree, or null when unknown.
const char16_t* EnvironmentFolder(std::u16string_view env) {
  struct Row {
    const char16_t* env;
    const char16_t* folder;
  };
  static const Row rows[] = {
      {u"Windows x64", u"x64"},     {u"Windows NT x86", u"W32X86"}, {u"Windows IA64", u"IA64"},
      {u"Windows ARM64", u"ARM64"}, {u"Windows 4.0", u"WIN40"},
  };
  // The environment name is matched without regard to case. Besides giving the folder, a null
  // result is how the calls below recognise an environment they must refuse.
  for (const auto& r : rows)
    if (EqualNoCase(env, r.env)) return r.folder;
  return nullptr;
}

std::u16string DriverDirectoryOf(std::u16string_view env) {
  const char16_t* folder = EnvironmentFolder(env);
  // An unknown environment falls back to x64 here, so callers that must refuse one check
  // EnvironmentFolder first. The result has no backslash at its end; DriverVersionFolder adds one.
  return std::u16string(u"C:\\Windows\\System32\\spool\\drivers\\") + (folder ? folder : u"x64");
}

std::u16string DriverVersionFolder(std::u16string_view env, DWORD version) {
  return DriverDirectoryOf(env) + u"\\" + HostToUtf16(std::to_string(version)) + u"\\";
}

// Turns a bare file name into a full driver path: ZELTGR.DLL for Windows x64 and version 3 becomes
// C:\Windows\System32\spool\drivers\x64\3\ZELTGR.DLL. A name that already has a backslash or a
// colon counts as a path and is returned unchanged, as is an empty one.
std::u16string FullDriverPath(const std::u16string& file, std::u16string_view env, DWORD version) {
  if (file.empty()) return file;
  if (file.find(u'\\') != std::u16string::npos || file.find(u':') != std::u16string::npos) return file;
  // The folder of the environment and version named last on this thread.
  thread_local std::u16string lastEnv;
  thread_local DWORD lastVersion = 0;
  thread_local std::u16string folder;
  // A worked-out folder is not empty, so an empty one marks the first call on this thread.
  if (folder.empty() || lastVersion != version || lastEnv != env) {
    folder = DriverVersionFolder(env, version);
    lastEnv.assign(env);
    lastVersion = version;
  }
  return folder + file;
}

// ---- key=value text records ----------------------------------------------

std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '%')
      out += "%25";
    else if (c == '\n')
      out += "%0A";
    else if (c == '\r')
      out += "%0D";
    else
      out.push_back(c);
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Two more characters must follow the percent sign. A cut-off or malformed escape, such as %4
    // at the end or %zz, is kept as plain text instead of failing the record.
    if (s[i] == '%' && i + 2 < s.size()) {
      auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
      };
      int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// One record in memory as ordered rows. It is a list rather than a map because a key may occur
// more than once: a driver writes a "dependent" row per file, and All returns them in file order.
// Text and Number take the first row with the key.
struct TextRecord {
  std::vector<std::pair<std::string, std::string>> rows;

  void Add(std::string key, std::u16string_view value) { rows.emplace_back(std::move(key), HostToUtf8(value)); }
  void Add(std::string key, DWORD value) { rows.emplace_back(std::move(key), std::to_string(value)); }
  // A missing key and an empty value both come back as an empty string.
  std::u16string Text(std::string_view key) const {
    for (const auto& [k, v] : rows)
      if (k == key) return HostToUtf16(v);
    return {};
  }
  std::vector<std::u16string> All(std::string_view key) const {
    std::vector<std::u16string> out;
    for (const auto& [k, v] : rows)
      if (k == key) out.push_back(HostToUtf16(v));
    return out;
  }
  DWORD Number(std::string_view key, DWORD fallback) const {
    for (const auto& [k, v] : rows) {
      if (k != key) continue;
      char* end = nullptr;
      // Base 0 lets a file hold decimal or 0x numbers: "0x40" reads as 64, and a leading zero
      // means octal, so "010" reads as 8. An empty value or trailing characters, as in "12a", give
      // the fallback.
      unsigned long n = std::strtoul(v.c_str(), &end, 0);
      return (end && *end == 0 && !v.empty()) ? static_cast<DWORD>(n) : fallback;
    }
    return fallback;
  }
};

// Reads the file before touching rec, so a failed read leaves the record as it was. The last line
// need not end in a newline.
bool ParseText(const std::string& path, TextRecord& rec) {
  std::vector<uint8_t> bytes;
  if (!hoststore::ReadWhole(path, bytes, 1u << 20)) return false;
  rec.rows.clear();
  std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!all.empty()) {
    size_t nl = all.find('\n');
    std::string_view line = all.substr(0, nl);
    all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    // The first equals sign ends the key, so the value may hold more of them: a=b=c gives key a
    // and value b=c. Lines without one, blank lines among them, are skipped.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    rec.rows.emplace_back(std::string(line.substr(0, eq)), Unescape(line.substr(eq + 1)));
  }
  return true;
}

bool SaveText(const std::string& path, const TextRecord& rec) {
  std::string out;
  // Values are escaped but keys are not, so a key must not contain an equals sign or a line break.
  for (const auto& [k, v] : rec.rows) out += k + "=" + Escape(v) + "\n";
  return hoststore::WriteWhole(path, out.data(), out.size());
}

// ---- printers ---------------------------------------------------------

struct PrinterRecord {
  HostPrinterSpec spec;
  // Decides whether OpenPrinterW may grant administer access. Handles that are already open keep
  // the access they were given.
  bool allowAdminister = true;
  DWORD publishAction = 0;  // the last SetPrinterW level 7 action
};

// The keys and their meaning must stay in step with SavePrinter. Missing text rows read as empty,
// and a record without an "administer" row allows administering.
bool ParsePrinter(const std::string& path, PrinterRecord& rec) {
  TextRecord t;
  if (!ParseText(path, t)) return false;
  rec.spec.name = t.Text("name");
  rec.spec.serverName = t.Text("server");
  rec.spec.shareName = t.Text("share");
  rec.spec.portName = t.Text("port");
  rec.spec.driverName = t.Text("driver");
  rec.spec.comment = t.Text("comment");
  rec.spec.location = t.Text("location");
  rec.spec.attributes = t.Number("attributes", 0);
  rec.spec.status = t.Number("status", 0);
  rec.allowAdminister = t.Number("administer", 1) != 0;
  rec.publishAction = t.Number("publish", 0);
  return true;
}

// Queue and driver records as this process last read them; one stat per
// use (once per host call) tells whether the file changed since.
// The record shared, not copied: none when the printer is unknown.
std::shared_ptr<const PrinterRecord> SharedPrinter(std::u16string_view name) {
  if (name.empty() || SpoolDirRef().empty()) return nullptr;
  static hoststore::FileCache<PrinterRecord> cache{hoststore::CallChecks::OncePerCall};
  auto cached = cache.Get(QueuePath(name, "/printer.ini"), [](const std::string& path, int statErrno,
                                                                PrinterRecord& out) {
    return statErrno == 0 && ParsePrinter(path, out);
  });
  // The file is found through the encoded name, so the name stored inside is compared as well
  // before the record is taken to be the printer asked for. The compare ignores case, and callers
  // should take the stored spelling from the record.
  if (cached == nullptr || !EqualNoCase(cached->spec.name, name)) return nullptr;
  return cached;
}

// Gives the caller a copy of its own to change; the shared record must stay as read, because other
// users hold the same object. On failure rec is left untouched.
bool LoadPrinter(std::u16string_view name, PrinterRecord& rec) {
  auto cached = SharedPrinter(name);
  if (cached == nullptr) return false;
  rec = *cached;
  return true;
}

// Call with the spooler's lock held. The whole record is written anew, so start from a loaded
// record when some fields are to be kept. The folder is made first because a new printer has none.
bool SavePrinter(const PrinterRecord& rec) {
  std::string dir = QueueDir(rec.spec.name);
  if (!MakeDirs(dir)) return false;
  TextRecord t;
  t.Add("name", rec.spec.name);
  t.Add("server", rec.spec.serverName);
  t.Add("share", rec.spec.shareName);
  t.Add("port", rec.spec.portName);
  t.Add("driver", rec.spec.driverName);
  t.Add("comment", rec.spec.comment);
  t.Add("location", rec.spec.location);
  t.Add("attributes", rec.spec.attributes);
  t.Add("status", rec.spec.status);
  t.Add("administer", rec.allowAdminister ? 1u : 0u);
  t.Add("publish", rec.publishAction);
  return SaveText(dir + "/printer.ini", t);
}

// Mirrors SaveDriver, with version 3 where the file gives none. File names stay as stored, bare or
// full; FullDriverPath completes them when a driver is reported.
bool ParseDriver(const std::string& path, HostDriverSpec& d) {
  TextRecord t;
  if (!ParseText(path, t)) return false;
  d.name = t.Text("name");
  d.environment = t.Text("environment");
  d.version = t.Number("version", 3);
  d.driverPath = t.Text("driver");
  d.configFile = t.Text("config");
  d.dataFile = t.Text("data");
  d.helpFile = t.Text("help");
  d.dependentFiles = t.All("dependent");
  d.monitorName = t.Text("monitor");
  d.defaultDatatype = t.Text("datatype");
  return true;
}

std::shared_ptr<const HostDriverSpec> SharedDriver(std::u16string_view name, std::u16string_view env) {
  if (name.empty() || SpoolDirRef().empty()) return nullptr;
  static hoststore::FileCache<HostDriverSpec> cache{hoststore::CallChecks::OncePerCall};
  auto cached = cache.Get(DriverFile(name, env), [](const std::string& path, int statErrno, HostDriverSpec& out) {
    return statErrno == 0 && ParseDriver(path, out);
  });
  // Both halves of the identity are checked against the file's content: one driver name can exist
  // for several environments, each with its own file.
  if (cached == nullptr || !EqualNoCase(cached->name, name) || !EqualNoCase(cached->environment, env)) return nullptr;
  return cached;
}

bool SaveDriver(const HostDriverSpec& d) {
  std::string path = DriverFile(d.name, d.environment);
  // The driver's folder is named after its environment, so the first driver of an environment has
  // to create it.
  if (!MakeDirs(fs::path(path).parent_path().string())) return false;
  TextRecord t;
  t.Add("name", d.name);
  t.Add("environment", d.environment);
  t.Add("version", d.version);
  t.Add("driver", d.driverPath);
  t.Add("config", d.configFile);
  t.Add("data", d.dataFile);
  t.Add("help", d.helpFile);
  for (const auto& f : d.dependentFiles) t.Add("dependent", f);
  t.Add("monitor", d.monitorName);
  t.Add("datatype", d.defaultDatatype);
  return SaveText(path, t);
}

// ---- printer data ---------------------------------------------------------
//
// data.bin: "ZPD1", u32 count, then per value: u32 key length (chars),
// key (UTF-16LE), u32 name length, name, u32 type, u32 data size, data.

struct DataValue {
  std::u16string key;
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// The values in stored order, with an index from the folded key and value
// name to the first value of that pair: a driver reads its settings one
// value at a time, hundreds in a row, and a walk over every value with a
// case-blind compare per read cost more than the rest of the read. The
// values change only through Clear, Append, Set and Erase, which keep the
// index in step; a store that is shared is never changed.
struct DataStore {
  std::vector<DataValue> values;

  // The pointer leads into the values vector and is good until the store next changes, since
  // adding or erasing may move the elements. Key and name are matched without regard to case.
  DataValue* Find(std::u16string_view key, std::u16string_view name) {
    auto it = index_.find(IndexKey(key, name));
    return it == index_.end() ? nullptr : &values[it->second];
  }
  const DataValue* Find(std::u16string_view key, std::u16string_view name) const {
    // The cast only lets both overloads share one lookup; the other Find changes nothing itself.
    return const_cast<DataStore*>(this)->Find(key, name);
  }
  void Clear() {
    values.clear();
    index_.clear();
  }
  // Adds a value at the end; a pair stored twice is found at its first place.
  void Append(DataValue v) {
    // The position is taken before the push, so it is the new value's own index. emplace leaves an
    // existing entry alone, which is what makes the first of a repeated pair win.
    index_.emplace(IndexKey(v.key, v.name), values.size());
    values.push_back(std::move(v));
  }
  // Replaces type and data of an existing pair, keeping its place and its stored spelling, or adds
  // the pair at the end. The data is copied and must not point into this store, since adding or
  // assigning may release the old bytes.
  void Set(std::u16string_view key, std::u16string_view name, DWORD type, const BYTE* data, size_t size) {
    DataValue* v = Find(key, name);
    if (!v) {
      Append(DataValue{std::u16string(key), std::u16string(name), 0, {}});
      // The pair was absent, so the value just appended is the last one. Find's null result has to
      // be replaced before the type and data are filled in below.
      v = &values.back();
    }
    v->type = type;
    v->data.assign(data, data + size);
  }
  bool Erase(std::u16string_view key, std::u16string_view name) {
    auto it = index_.find(IndexKey(key, name));
    if (it == index_.end()) return false;
    values.erase(values.begin() + static_cast<ptrdiff_t>(it->second));
    index_.clear();
    // Erasing moves the later values down by one: with position 1 of four removed, 2 and 3 become
    // 1 and 2. The index is therefore rebuilt in order, which also lets a second copy of the
    // erased pair be found from now on.
    for (size_t i = 0; i < values.size(); ++i) index_.emplace(IndexKey(values[i].key, values[i].name), i);
    return true;
  }

 private:
  // The folded key's length (two units), the folded key and the folded
  // name: no two pairs share one.
  static std::u16string IndexKey(std::u16string_view key, std::u16string_view name) {
    std::u16string k;
    k.reserve(2 + key.size() + name.size());
    // Without the length in front, key "ab" with name "c" and key "a" with name "bc" would both
    // fold to "abc". Two units are enough for lengths that fit in 32 bits.
    k.push_back(static_cast<char16_t>(key.size() & 0xFFFF));
    k.push_back(static_cast<char16_t>((key.size() >> 16) & 0xFFFF));
    for (char16_t c : key) k.push_back(hoststore::FoldChar(c));
    for (char16_t c : name) k.push_back(hoststore::FoldChar(c));
    return k;
  }
  // Holds positions rather than pointers, so a copied or moved store keeps a valid index.
  std::unordered_map<std::u16string, size_t> index_;
};

// Reads data.bin from front to back, checking what is left before each step. pos_ does not pass
// the end, so the subtraction of it from the size cannot wrap. After a false result parsing should
// stop, since a length may already have been consumed. The bytes are referenced, not copied, and
// must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  bool U32(uint32_t& v) {
    if (b_.size() - pos_ < 4) return false;
    v = 0;
    // The bytes are put together by hand, lowest first, so the file reads the same on a host of
    // either byte order: 2C 01 00 00 gives 300.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool Text(std::u16string& s) {
    uint32_t n;
    // The length counts characters of two bytes. Dividing what is left, rather than doubling n,
    // keeps a huge length from overflowing, and the check comes before the resize so that a
    // damaged file cannot ask for gigabytes. With 5 bytes left, n may be 2 but not 3.
    if (!U32(n) || n > (b_.size() - pos_) / 2) return false;
    s.resize(n);
    for (uint32_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(b_[pos_ + 2 * i] | (b_[pos_ + 2 * i + 1] << 8));
    pos_ += 2 * static_cast<size_t>(n);
    return true;
  }
  bool Bytes(std::vector<BYTE>& d) {
    uint32_t n;
    if (!U32(n) || n > b_.size() - pos_) return false;
    d.assign(b_.begin() + static_cast<ptrdiff_t>(pos_), b_.begin() + static_cast<ptrdiff_t>(pos_ + n));
    pos_ += n;
    return true;
  }
  bool Magic(const char* m) {
    if (b_.size() - pos_ < 4 || std::memcmp(b_.data() + pos_, m, 4) != 0) return false;
    pos_ += 4;
    return true;
  }
  bool AtEnd() const { return pos_ == b_.size(); }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_ = 0;
};

// Fills the store from the file and reports whether it can be used. Passed to the cache by
// SharedData, which hands it the errno of the stat.
bool ParseData(const std::string& path, int statErrno, DataStore& store) {
  store.Clear();
  // A printer without data.bin simply has no values yet, so ENOENT counts as success with an empty
  // store. Another stat error counts as unreadable, which keeps a later write from replacing data
  // that could not be seen.
  if (statErrno != 0) return statErrno == ENOENT;
  std::vector<uint8_t> bytes;
  if (!hoststore::ReadWhole(path, bytes)) return false;
  Reader r(bytes);
  uint32_t count;
  if (!r.Magic("ZPD1") || !r.U32(count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    DataValue v;
    if (!r.Text(v.key) || !r.Text(v.name) || !r.U32(v.type) || !r.Bytes(v.data)) return false;
    store.Append(std::move(v));
  }
  // Bytes after the last counted value mean that count and content disagree, so the file is
  // treated as damaged.
  return r.AtEnd();
}

// The printer's data as this process last read it, checked with one stat;
// none when the store exists but cannot be read or is damaged.
hoststore::FileCache<DataStore>& DataCache() {
  static hoststore::FileCache<DataStore> cache{hoststore::CallChecks::OncePerCall};
  return cache;
}

std::shared_ptr<const DataStore> SharedData(std::u16string_view printer) {
  return DataCache().Get(QueuePath(printer, "/data.bin"), ParseData);
}

// False when the store exists but cannot be read or is damaged.
bool LoadData(std::u16string_view printer, DataStore& store) {
  auto shared = SharedData(printer);
  if (shared == nullptr) {
    // The caller's store is emptied on failure, so old values are not mistaken for this printer's.
    store.Clear();
    return false;
  }
  // This copies every value. Paths that only read use SharedData instead.
  store = *shared;
  return true;
}

bool WriteData(std::u16string_view printer, const DataStore& store) {
  // The whole store is laid out in one block of its exact size: a set-up
  // writes it once per value it changes.
  size_t total = 8;
  // The 8 bytes to start with are the magic and the count; the 16 per value are its four 32-bit
  // fields. Key PrinterDriverData (17 characters), a name of 1 and 4 bytes of data take 16 + 36 +
  // 4 = 56, so a file with that value alone has 64 bytes. The writes below do not check bounds, so
  // a change of layout must change this sum too.
  for (const auto& v : store.values) total += 16 + 2 * (v.key.size() + v.name.size()) + v.data.size();
  std::vector<BYTE> out(total);
  BYTE* at = out.data();
  const auto u32 = [&at](size_t value) {
    for (int i = 0; i < 4; ++i) *at++ = static_cast<BYTE>(value >> (8 * i));
  };
  const auto text = [&](std::u16string_view t) {
    u32(t.size());
    // On a little-endian host the characters already lie in memory as the file wants them and are
    // copied in one go. The other branch writes the low byte first to give the same file.
    if constexpr (std::endian::native == std::endian::little) {
      if (!t.empty()) std::memcpy(at, t.data(), 2 * t.size());
      at += 2 * t.size();
    } else {
      for (char16_t c : t) {
        *at++ = static_cast<BYTE>(c & 0xFF);
        *at++ = static_cast<BYTE>(c >> 8);
      }
    }
  };
  std::memcpy(at, "ZPD1", 4);
  at += 4;
  u32(store.values.size());
  for (const auto& v : store.values) {
    text(v.key);
    text(v.name);
    u32(v.type);
    u32(v.data.size());
    if (!v.data.empty()) std::memcpy(at, v.data.data(), v.data.size());
    at += v.data.size();
  }
  return hoststore::WriteWhole(QueueDir(printer) + "/data.bin", out.data(), out.size());
}

// Writes the store (call with the spooler's lock held) and keeps it as the
// process's parse of the file: a driver sets its values one at a time,
// hundreds in a row, and each would otherwise read the whole store again.
bool SaveData(std::u16string_view printer, DataStore&& store) {
  if (!WriteData(printer, store)) {
    // After a failed write the cached copy may no longer match the file, so it is dropped and the
    // next reader goes back to the disk.
    DataCache().Forget(QueuePath(printer, "/data.bin"));
    return false;
  }
  // The store is moved into the cache, so this has to come after the write, and the caller's store
  // must not be used afterwards.
  DataCache().Put(QueuePath(printer, "/data.bin"), std::make_shared<DataStore>(std::move(store)));
  return true;
}

// The bytes of a REG_SZ value, low byte first, with the terminator: "RAW" becomes 8 bytes.
std::vector<BYTE> SzBytes(std::u16string_view s) {
  std::vector<BYTE> out;
  for (char16_t c : s) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// The directory-service values the spooler publishes for a printer.
void PublishDsValues(const HostPrinterSpec& p, DataStore& store) {
  std::u16string server = p.serverName;
  while (!server.empty() && server.front() == u'\\') server.erase(0, 1);
  if (server.empty()) server = HostToUtf16(HostGetFact("computer.name", "ZELTHOST"));
  // When there is no dot, find gives npos and the whole name is taken as the short one.
  std::u16string shortServer = server.substr(0, server.find(u'.'));
  std::u16string printerName = p.name;
  // Takes the server part off a full name. With server host.lan, the name \\host.lan\Laser gives
  // printerName Laser, shortServerName host and uNCName \\host.lan\Laser; with a share name of L1
  // the last one becomes \\host.lan\L1.
  if (printerName.size() > 2 && printerName[0] == u'\\' && printerName[1] == u'\\') {
    size_t sep = printerName.find(u'\\', 2);
    if (sep != std::u16string::npos) printerName = printerName.substr(sep + 1);
  }
  std::u16string unc = u"\\\\" + server + u"\\" + (p.shareName.empty() ? printerName : p.shareName);
  auto put = [&](const char16_t* name, const std::u16string& text, DWORD type) {
    std::vector<BYTE> b = SzBytes(text);
    // A multi-string list ends with an additional terminator, so port LPT1: is stored as 10 + 2 +
    // 2 = 14 bytes.
    if (type == kRegMultiSz) b.insert(b.end(), {0, 0});
    store.Set(kDsSpoolerKey, name, type, b.data(), b.size());
  };
  put(u"printerName", printerName, kRegSz);
  put(u"serverName", server, kRegSz);
  put(u"shortServerName", shortServer, kRegSz);
  put(u"driverName", p.driverName, kRegSz);
  put(u"portName", p.portName, kRegMultiSz);
  put(u"uNCName", unc, kRegSz);
}

// ---- handles ----------------------------------------------------------

struct PrinterHandle : HostObject {
  std::u16string name;
  ACCESS_MASK access = 0;
};

std::shared_ptr<PrinterHandle> PrinterOf(HANDLE h) { return HostHandleAs<PrinterHandle>(h); }

// Replaces the generic rights by the printer's own, so later checks need to test specific bits
// alone. MAXIMUM_ALLOWED is treated like GENERIC_ALL and so includes administer access; rights
// that were already specific pass through.
ACCESS_MASK MapPrinterAccess(ACCESS_MASK a) {
  ACCESS_MASK out = a & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (a & GENERIC_READ) out |= PRINTER_READ;
  if (a & GENERIC_WRITE) out |= PRINTER_WRITE;
  if (a & GENERIC_EXECUTE) out |= PRINTER_EXECUTE;
  if (a & (GENERIC_ALL | MAXIMUM_ALLOWED)) out |= PRINTER_ALL_ACCESS;
  return out;
}

// Lets the host make a named call fail. The calls below ask this before they look at their
// arguments, so a fault that was set wins over their own checks and leaves the output parameters
// untouched.
bool Fault(const char* name, DWORD* err) { return HostFaultHit(name, err); }

// Counts handles opened and not yet closed; atomic because printers may be opened and closed on
// several threads.
std::atomic<int> g_openPrinters{0};

// ---- result blocks ------------------------------------------------------

// Strings of a result block; a missing string gets a null pointer.
struct Strings {
  std::vector<std::optional<std::u16string>> items;
  size_t Add(std::optional<std::u16string> s) {
    items.push_back(std::move(s));
    return items.size() - 1;
  }
  size_t Bytes() const {
    size_t n = 0;
    // An empty string still takes its terminator, while a missing one takes nothing: "ab", a
    // missing string and "" need 6 + 0 + 2 = 8 bytes.
    for (const auto& s : items)
      if (s) n += (s->size() + 1) * sizeof(WCHAR);
    return n;
  }
  // Writes the strings at base + offset; fills ptrs.
  void Write(BYTE* base, size_t offset, std::vector<LPWSTR>& ptrs) const {
    ptrs.assign(items.size(), nullptr);
    for (size_t i = 0; i < items.size(); ++i) {
      if (!items[i]) continue;
      const auto& s = *items[i];
      std::memcpy(base + offset, s.data(), s.size() * sizeof(WCHAR));
      std::memset(base + offset + s.size() * sizeof(WCHAR), 0, sizeof(WCHAR));
      ptrs[i] = reinterpret_cast<LPWSTR>(base + offset);
      offset += (s.size() + 1) * sizeof(WCHAR);
    }
  }
};

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }

// Size check common to the block-returning calls: false (and the last
// error) when the caller's buffer cannot take `total` bytes.
bool BlockFits(size_t total, LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded) {
  // The needed size is reported in a DWORD, so a larger total cannot be told to the caller.
  // Otherwise the size is stored before the buffer is looked at, which is what makes the first
  // call with a null buffer a size query.
  if (total > 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  *pcbNeeded = static_cast<DWORD>(total);
  if (!buf || cbBuf < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  return true;
}

// Joins the parts into one item for Strings, with a null after each; the one that Strings::Write
// adds then ends the list. "a" and "b" become a, null, b, null, and a last null. An empty list
// gets one null here, so it too ends in two.
std::u16string MultiSz(const std::vector<std::u16string>& parts) {
  std::u16string out;
  for (const auto& p : parts) {
    out += p;
    out.push_back(u'\0');
  }
  // The block writer adds the final terminator.
  if (parts.empty()) out.push_back(u'\0');
  return out;
}

// A missing or unreadable devmode gives an empty vector. The parser reports success even then, so
// "no devmode" is an answer the cache can keep like another.
std::vector<BYTE> ReadDevmode(std::u16string_view printer) {
  static hoststore::FileCache<std::vector<BYTE>> cache{hoststore::CallChecks::OncePerCall};
  auto cached = cache.Get(QueuePath(printer, "/devmode.bin"), [](const std::string& path, int statErrno,
                                                                    std::vector<BYTE>& out) {
    if (statErrno == 0 && !hoststore::ReadWhole(path, out, 1u << 20)) out.clear();
    return true;
  });
  return cached != nullptr ? *cached : std::vector<BYTE>();
}

// Bytes of a devmode up to and including dmDriverExtra: a stored devmode
// shorter than that has no sizes to trust and is not handed out.
constexpr size_t kDevmodeHeaderBytes = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

// Room the devmode takes in a block: never less than its own header claims,
// so a caller that trusts dmSize + dmDriverExtra stays inside the block.
size_t DevmodeSpace(const std::vector<BYTE>& dm) {
  size_t n = dm.size();
  if (dm.size() >= kDevmodeHeaderBytes) {
    WORD size, extra;
    // memcpy is used because the bytes come from a vector of BYTE and are not to be read through a
    // DEVMODEW pointer. If 200 bytes are stored while the header claims 220 + 100, the result is
    // 320; the part beyond the stored bytes is zero, since GetPrinterW clears the block first.
    std::memcpy(&size, dm.data() + offsetof(DEVMODEW, dmSize), 2);
    std::memcpy(&extra, dm.data() + offsetof(DEVMODEW, dmDriverExtra), 2);
    n = std::max(n, static_cast<size_t>(size) + extra);
  }
  return n;
}

// ---- printer data calls -----------------------------------------------

DWORD Fail(DWORD e) {
  SetLastError(e);
  return e;
}

// Shared by both Get calls. Size and type are filled in before the buffer is judged, so
// ERROR_MORE_DATA tells the caller what to allocate: a 4-byte value read with nSize 2 reports 4,
// gives its type and copies nothing.
DWORD DataGet(const char* fault, HANDLE h, std::u16string_view key, LPCWSTR value, LPDWORD pType, LPBYTE pData,
              DWORD nSize, LPDWORD pcbNeeded) {
  DWORD err;
  if (Fault(fault, &err)) return Fail(err);
  auto ph = PrinterOf(h);
  if (!ph) return Fail(ERROR_INVALID_HANDLE);
  if (!value || key.empty() || !pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  auto store = SharedData(ph->name);
  if (store == nullptr) return Fail(ERROR_INVALID_DATA);
  const DataValue* v = store->Find(key, value);
  if (!v) return Fail(ERROR_FILE_NOT_FOUND);
  *pcbNeeded = static_cast<DWORD>(v->data.size());
  if (pType) *pType = v->type;
  // A null buffer counts as size 0, whatever nSize says. An empty value therefore succeeds without
  // a buffer, and a larger one gives ERROR_MORE_DATA.
  if (v->data.size() > (pData ? nSize : 0)) return Fail(ERROR_MORE_DATA);
  if (!v->data.empty()) std::memcpy(pData, v->data.data(), v->data.size());
  return ERROR_SUCCESS;
}

// Shared by both Set calls. Arguments and access are checked before the lock is taken; the lock is
// then held from reading the store to saving it, so two writers cannot each save a store that
// lacks the other's value.
DWORD DataSet(const char* fault, HANDLE h, std::u16string_view key, LPCWSTR value, DWORD type, LPBYTE data,
              DWORD size) {
  DWORD err;
  if (Fault(fault, &err)) return Fail(err);
  auto ph = PrinterOf(h);
  if (!ph) return Fail(ERROR_INVALID_HANDLE);
  if (!value || key.empty() || (!data && size) || size > kMaxValueBytes) return Fail(ERROR_INVALID_PARAMETER);
  if (!(ph->access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
  hoststore::FileLock lock(LockPath());
  PrinterRecord rec;
  // The printer may have been deleted since the handle was opened. Without this check the data
  // would be looked for under a printer that no longer exists.
  if (!LoadPrinter(ph->name, rec)) return Fail(ERROR_INVALID_PRINTER_NAME);
  auto shared = SharedData(ph->name);
  // Damaged data is refused rather than treated as empty, because saving then would wipe out the
  // values that could not be read.
  if (shared == nullptr) return Fail(ERROR_INVALID_DATA);
  // A value set again as it is stays as it is: a set-up saves every setting,
  // most of them unchanged.
  if (const DataValue* had = shared->Find(key, value);
      had != nullptr && had->type == type && had->data.size() == size &&
      (size == 0 || std::memcmp(had->data.data(), data, size) == 0))
    return ERROR_SUCCESS;
  DataStore store = DataCache().TakeForWrite(QueuePath(ph->name, "/data.bin"), std::move(shared));
  store.Set(key, value, type, data, size);
  if (!SaveData(ph->name, std::move(store))) return Fail(ERROR_WRITE_FAULT);
  return ERROR_SUCCESS;
}

// Shared by both Delete calls; needs administer access, as setting does. A value that is not there
// gives ERROR_FILE_NOT_FOUND, and the file is then not written.
DWORD DataDelete(const char* fault, HANDLE h, std::u16string_view key, LPCWSTR value) {
  DWORD err;
  if (Fault(fault, &err)) return Fail(err);
  auto ph = PrinterOf(h);
  if (!ph) return Fail(ERROR_INVALID_HANDLE);
  if (!value || key.empty()) return Fail(ERROR_INVALID_PARAMETER);
  if (!(ph->access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
  hoststore::FileLock lock(LockPath());
  DataStore store;
  if (!LoadData(ph->name, store)) return Fail(ERROR_INVALID_DATA);
  if (!store.Erase(key, value)) return Fail(ERROR_FILE_NOT_FOUND);
  if (!SaveData(ph->name, std::move(store))) return Fail(ERROR_WRITE_FAULT);
  return ERROR_SUCCESS;
}

// Applies a change to a stored printer record under the lock.
template <class F>
bool ChangePrinter(std::u16string_view name, F change) {
  // Without a host root there is no place for the lock file either, so this test has to come
  // before the lock.
  if (SpoolDir().empty()) return false;
  hoststore::FileLock lock(LockPath());
  PrinterRecord rec;
  if (!LoadPrinter(name, rec)) return false;
  // The callback runs with the lock held and on a private copy. It should change the record and
  // nothing else, and must not call a function that takes the spooler's lock itself.
  change(rec);
  return SavePrinter(rec);
}

// Writes a file named by its Windows path into the host's tree, making its folder first. With
// onlyWhenMissing a file that is already there is left as it is and counts as success.
bool WriteWindowsFile(const std::u16string& winPath, std::string_view text, bool onlyWhenMissing) {
  std::string host;
  if (!HostMapPath(winPath, host)) return false;
  if (!MakeDirs(fs::path(host).parent_path().string())) return false;
  struct stat st;
  if (onlyWhenMissing && ::stat(host.c_str(), &st) == 0) return true;
  return hoststore::WriteWhole(host, text.data(), text.size());
}

}  // namespace

// ---- Windows-named calls ------------------------------------------------

extern "C" BOOL OpenPrinterW(LPWSTR pPrinterName, PHANDLE phPrinter, PRINTER_DEFAULTSW* pDefault) {
  DWORD err;
  if (Fault("OpenPrinterW", &err)) {
    SetLastError(err);
    return FALSE;
  }
  if (!phPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phPrinter = nullptr;
  PrinterRecord rec;
  if (!pPrinterName || !LoadPrinter(pPrinterName, rec)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  ACCESS_MASK access = MapPrinterAccess(pDefault ? pDefault->DesiredAccess : 0);
  // Administer access is settled here once, and later calls test the handle's bits alone. A
  // request for all access fails where administering is not allowed; it is not reduced to what
  // would be allowed.
  if ((access & PRINTER_ACCESS_ADMINISTER) && !rec.allowAdminister) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A caller that asks for no particular access, for instance with a null pDefault, still gets the
  // right to use the printer.
  if (!(access & (PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE))) access |= PRINTER_ACCESS_USE;
  auto handle = std::make_shared<PrinterHandle>();
  // The stored spelling is kept rather than the caller's, so the queries made through the handle
  // work with one form of the name.
  handle->name = rec.spec.name;
  handle->access = access;
  *phPrinter = HostHandleInsert(std::move(handle));
  ++g_openPrinters;
  return TRUE;
}

extern "C" BOOL ClosePrinter(HANDLE hPrinter) {
  DWORD err;
  if (Fault("ClosePrinter", &err)) {
    SetLastError(err);
    return FALSE;
  }
  // The type is checked first, so a handle of another kind passed here is refused and not removed.
  // The count goes down after a successful removal, so closing twice does not lower it twice.
  if (!PrinterOf(hPrinter) || !HostHandleRemove(hPrinter)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --g_openPrinters;
  return TRUE;
}

// Supports level 7, the directory-service action, and no other. The action is stored in the
// printer's record, where HostGetPublishAction finds it, and then journalled.
extern "C" BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD) {
  DWORD err;
  if (Fault("SetPrinterW", &err)) {
    SetLastError(err);
    return FALSE;
  }
  auto ph = PrinterOf(hPrinter);
  if (!ph) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Level != 7) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!(ph->access & PRINTER_ACCESS_ADMINISTER)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  PRINTER_INFO_7W info{};
  // Copied out because a byte pointer gives no promise of alignment. With a null pointer info
  // stays zero, and the test that follows refuses the call before looking at the action.
  if (pPrinter != nullptr) std::memcpy(&info, pPrinter, sizeof(info));
  if (pPrinter == nullptr ||
      (info.dwAction != DSPRINT_PUBLISH && info.dwAction != DSPRINT_UPDATE && info.dwAction != DSPRINT_UNPUBLISH &&
       info.dwAction != DSPRINT_REPUBLISH)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ChangePrinter(ph->name, [&](PrinterRecord& r) { r.publishAction = info.dwAction; })) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // Journalled after the record is saved, so the journal holds actions that took effect.
  HostJournalPublish(ph->name, info);
  return TRUE;
}

// Builds one block: the fixed record, for level 2 the devmode, then the strings. The size is
// worked out in full before anything is written, so a buffer that is too small is left unchanged
// while pcbNeeded is set.
extern "C" BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  DWORD err;
  if (Fault("GetPrinterW", &err)) {
    SetLastError(err);
    return FALSE;
  }
  auto ph = PrinterOf(hPrinter);
  if (!ph) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Level != 1 && Level != 2 && Level != 4) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const auto rec = SharedPrinter(ph->name);
  if (rec == nullptr) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  const HostPrinterSpec& p = rec->spec;
  // The server name alone is passed through this: a printer without one shows a null pointer,
  // while other empty fields show an empty string.
  auto orNull = [](const std::u16string& s) -> std::optional<std::u16string> {
    if (s.empty()) return std::nullopt;
    return s;
  };
  Strings s;
  std::vector<BYTE> dm;
  size_t recordSize = 0, dmSpace = 0;
  if (Level == 1) {
    recordSize = sizeof(PRINTER_INFO_1W);
    s.Add(p.name + u"," + p.driverName + u"," + p.location);
    s.Add(p.name);
    s.Add(p.comment);
  } else if (Level == 2) {
    recordSize = sizeof(PRINTER_INFO_2W);
    dm = ReadDevmode(p.name);
    // With no usable devmode its space becomes 0 and pDevMode stays null.
    if (dm.size() < kDevmodeHeaderBytes) dm.clear();
    // The space is rounded up so that the strings behind it start at an even offset, whatever
    // length the devmode claims.
    dmSpace = Align8(DevmodeSpace(dm));
    // The order of these calls is the order of ptr[0] to ptr[10] below. A string added in the
    // middle shifts the indexes after it.
    s.Add(orNull(p.serverName));
    s.Add(p.name);
    s.Add(p.shareName);
    s.Add(p.portName);
    s.Add(p.driverName);
    s.Add(p.comment);
    s.Add(p.location);
    s.Add(std::u16string());     // separator file
    s.Add(u"winprint");          // print processor
    s.Add(u"RAW");               // data type
    s.Add(std::u16string());     // parameters
  } else {
    recordSize = sizeof(PRINTER_INFO_4W);
    s.Add(p.name);
    s.Add(orNull(p.serverName));
  }
  size_t total = recordSize + dmSpace + s.Bytes();
  if (!BlockFits(total, pPrinter, cbBuf, pcbNeeded)) return FALSE;
  // Clearing the block zeroes the gap between the stored devmode and the space reserved for it, so
  // the caller does not see old buffer content there.
  std::memset(pPrinter, 0, total);
  std::vector<LPWSTR> ptr;
  s.Write(pPrinter, recordSize + dmSpace, ptr);
  if (Level == 1) {
    // The record is filled in a local variable and copied over, so the caller's buffer need not be
    // aligned for it.
    PRINTER_INFO_1W r{};
    r.Flags = PRINTER_ENUM_ICON8;
    r.pDescription = ptr[0];
    r.pName = ptr[1];
    r.pComment = ptr[2];
    std::memcpy(pPrinter, &r, sizeof r);
  } else if (Level == 2) {
    PRINTER_INFO_2W r{};
    r.pServerName = ptr[0];
    r.pPrinterName = ptr[1];
    r.pShareName = ptr[2];
    r.pPortName = ptr[3];
    r.pDriverName = ptr[4];
    r.pComment = ptr[5];
    r.pLocation = ptr[6];
    r.pSepFile = ptr[7];
    r.pPrintProcessor = ptr[8];
    r.pDatatype = ptr[9];
    r.pParameters = ptr[10];
    if (!dm.empty()) {
      std::memcpy(pPrinter + recordSize, dm.data(), dm.size());
      r.pDevMode = reinterpret_cast<LPDEVMODEW>(pPrinter + recordSize);
    }
    r.Attributes = p.attributes;
    r.Priority = 1;
    r.Status = p.status;
    std::memcpy(pPrinter, &r, sizeof r);
  } else {
    PRINTER_INFO_4W r{};
    r.pPrinterName = ptr[0];
    r.pServerName = ptr[1];
    r.Attributes = p.attributes;
    std::memcpy(pPrinter, &r, sizeof r);
  }
  return TRUE;
}

namespace {

// What GetPrinterDriverW answers for one printer, environment and level:
// the strings of the block in order, and its fixed part.
struct DriverAnswer {
  uint64_t look = 0;  // the look of the call it was made in; 0: none kept
  // The records it was made from, held so that an unchanged pair is known
  // again in a later call.
  std::shared_ptr<const PrinterRecord> record;
  std::shared_ptr<const HostDriverSpec> driver;
  std::u16string printer;
  std::u16string environment;
  DWORD level = 0;
  DWORD version = 0;
  size_t recordSize = 0;
  Strings strings;
};

// Builds the answer; false with the last error set when the printer or its
// driver is unknown.
bool BuildDriverAnswer(const std::u16string& printer, const std::u16string& env, DWORD level, DriverAnswer& out) {
  // Looks up the printer first and then the driver it names, so a printer whose driver is not
  // installed for this environment gives ERROR_UNKNOWN_PRINTER_DRIVER. On failure out has not been
  // changed.
  auto rec = SharedPrinter(printer);
  if (rec == nullptr) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return false;
  }
  auto driver = SharedDriver(rec->spec.driverName, env);
  if (driver == nullptr) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return false;
  }
  // The same files as when the kept answer was made: it still holds.
  if (out.record == rec && out.driver == driver && out.level == level && out.printer == printer &&
      out.environment == env)
    return true;
  // Comparing pointers is enough to recognise unchanged records because the answer holds them:
  // while it does, their addresses cannot be given to new ones.
  out.record = std::move(rec);
  out.driver = driver;
  const HostDriverSpec& d = *driver;
  auto full = [&](const std::u16string& f) -> std::optional<std::u16string> {
    if (f.empty()) return std::nullopt;
    return FullDriverPath(f, d.environment, d.version);
  };
  auto orNull = [](const std::u16string& t) -> std::optional<std::u16string> {
    if (t.empty()) return std::nullopt;
    return t;
  };
  Strings& s = out.strings;
  s.items.clear();
  // The order here fixes the ptr indexes in GetPrinterDriverW: 0 name, 1 environment, 2 driver, 3
  // data and 4 configuration file, then for level 3 help file, dependent files, monitor and data
  // type as 5 to 8. The data file comes before the configuration file, as in DRIVER_INFO_2W.
  s.Add(d.name);
  out.recordSize = sizeof(DRIVER_INFO_1W);
  if (level >= 2) {
    out.recordSize = level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W);
    s.Add(d.environment);
    s.Add(full(d.driverPath));
    s.Add(full(d.dataFile));
    s.Add(full(d.configFile));
  }
  if (level == 3) {
    s.Add(full(d.helpFile));
    std::vector<std::u16string> deps;
    for (const auto& f : d.dependentFiles)
      if (!f.empty()) deps.push_back(FullDriverPath(f, d.environment, d.version));
    // Without dependent files the pointer is null rather than leading to an empty list.
    s.Add(deps.empty() ? std::nullopt : std::optional<std::u16string>(MultiSz(deps)));
    s.Add(orNull(d.monitorName));
    s.Add(orNull(d.defaultDatatype));
  }
  out.printer = printer;
  out.environment = env;
  out.level = level;
  out.version = d.version;
  return true;
}

}  // namespace

extern "C" BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                  LPDWORD pcbNeeded) {
  DWORD err;
  if (Fault("GetPrinterDriverW", &err)) {
    SetLastError(err);
    return FALSE;
  }
  auto ph = PrinterOf(hPrinter);
  if (!ph) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Level != 1 && Level != 2 && Level != 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::u16string env = pEnvironment ? std::u16string(pEnvironment) : std::u16string(kDefaultEnvironment);
  if (!EnvironmentFolder(env)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  // Callers ask twice, for the size and then for the block. Inside one host
  // call the printer's and the driver's files are taken as they were at the
  // first look, so the answer made then is the answer for the whole look.
  DriverAnswer* cached = hoststore::ThreadCache<DriverAnswer>();
  // Stands in when the thread cache gives nothing. The code below then runs unchanged, but what it
  // builds lasts for this call alone.
  DriverAnswer uncached;
  DriverAnswer& kept = cached != nullptr ? *cached : uncached;
  const uint64_t look = HostCallLook();
  // A look of 0 means there is none to tie an answer to, so the records are asked for again.
  // Level, printer and environment are compared as well, since one look may cover calls about
  // different ones.
  if (look == 0 || kept.look != look || kept.level != Level || kept.printer != ph->name ||
      kept.environment != env) {
    // Cleared before building and set after success, so an answer whose building was cut short is
    // not taken as current.
    kept.look = 0;
    if (!BuildDriverAnswer(ph->name, env, Level, kept)) {
      // Dropping the records makes the next build start afresh instead of matching an older
      // answer, and releases the files' parsed contents.
      kept.record.reset();
      kept.driver.reset();
      return FALSE;
    }
    kept.look = look;
  }
  const Strings& s = kept.strings;
  size_t total = kept.recordSize + s.Bytes();
  if (!BlockFits(total, pDriverInfo, cbBuf, pcbNeeded)) return FALSE;
  std::memset(pDriverInfo, 0, total);
  std::vector<LPWSTR> ptr;
  s.Write(pDriverInfo, kept.recordSize, ptr);
  if (Level == 1) {
    DRIVER_INFO_1W r{ptr[0]};
    std::memcpy(pDriverInfo, &r, sizeof r);
  } else if (Level == 2) {
    DRIVER_INFO_2W r{kept.version, ptr[0], ptr[1], ptr[2], ptr[3], ptr[4]};
    std::memcpy(pDriverInfo, &r, sizeof r);
  } else {
    DRIVER_INFO_3W r{kept.version, ptr[0], ptr[1], ptr[2], ptr[3], ptr[4], ptr[5], ptr[6], ptr[7], ptr[8]};
    std::memcpy(pDriverInfo, &r, sizeof r);
  }
  return TRUE;
}

// The server name is not looked at; the folder depends on the environment alone. For Windows x64
// it is C:\Windows\System32\spool\drivers\x64, 37 characters, so 76 bytes are needed with the
// terminator. The version folder is not part of it.
extern "C" BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                           DWORD cbBuf, LPDWORD pcbNeeded) {
  DWORD err;
  if (Fault("GetPrinterDriverDirectoryW", &err)) {
    SetLastError(err);
    return FALSE;
  }
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::u16string env = pEnvironment ? std::u16string(pEnvironment) : std::u16string(kDefaultEnvironment);
  if (!EnvironmentFolder(env)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  std::u16string dir = DriverDirectoryOf(env);
  size_t total = (dir.size() + 1) * sizeof(WCHAR);
  if (!BlockFits(total, pDriverDirectory, cbBuf, pcbNeeded)) return FALSE;
  std::memcpy(pDriverDirectory, dir.c_str(), total);
  return TRUE;
}

extern "C" DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                 LPDWORD pcbNeeded) {
  return DataGet("GetPrinterDataW", hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

extern "C" DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                   DWORD nSize, LPDWORD pcbNeeded) {
  // A null key is passed on as an empty one, which DataGet refuses with ERROR_INVALID_PARAMETER.
  // The Ex calls to set and delete do the same.
  return DataGet("GetPrinterDataExW", hPrinter, pKeyName ? pKeyName : u"", pValueName, pType, pData, nSize,
                 pcbNeeded);
}

extern "C" DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return DataSet("SetPrinterDataW", hPrinter, kDriverDataKey, pValueName, Type, pData, cbData);
}

extern "C" DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                                   DWORD cbData) {
  return DataSet("SetPrinterDataExW", hPrinter, pKeyName ? pKeyName : u"", pValueName, Type, pData, cbData);
}

extern "C" DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return DataDelete("DeletePrinterDataW", hPrinter, kDriverDataKey, pValueName);
}

extern "C" DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return DataDelete("DeletePrinterDataExW", hPrinter, pKeyName ? pKeyName : u"", pValueName);
}

extern "C" DWORD EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                  LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData, LPDWORD pcbData) {
  DWORD err;
  if (Fault("EnumPrinterDataW", &err)) return Fail(err);
  auto ph = PrinterOf(hPrinter);
  if (!ph) return Fail(ERROR_INVALID_HANDLE);
  if (!pcbValueName || !pcbData) return Fail(ERROR_INVALID_PARAMETER);
  auto store = SharedData(ph->name);
  if (store == nullptr) return Fail(ERROR_INVALID_DATA);
  std::vector<const DataValue*> values;
  for (const auto& v : store->values)
    if (EqualNoCase(v.key, kDriverDataKey)) values.push_back(&v);
  if (values.empty()) return Fail(ERROR_NO_MORE_ITEMS);
  // dwIndex plays no part in the size query. The two maxima may come from different values, so
  // buffers of these sizes take any value of the key as it stands now. Name sizes are in bytes and
  // include the terminator.
  if (cbValueName == 0 && cbData == 0) {
    // The size query: the largest name and the largest data of any value.
    size_t name = 0, data = 0;
    for (const DataValue* v : values) {
      name = std::max(name, (v->name.size() + 1) * sizeof(WCHAR));
      data = std::max(data, v->data.size());
    }
    *pcbValueName = static_cast<DWORD>(name);
    *pcbData = static_cast<DWORD>(data);
    return ERROR_SUCCESS;
  }
  if (dwIndex >= values.size()) return Fail(ERROR_NO_MORE_ITEMS);
  const DataValue& v = *values[dwIndex];
  size_t nameBytes = (v.name.size() + 1) * sizeof(WCHAR);
  *pcbValueName = static_cast<DWORD>(nameBytes);
  *pcbData = static_cast<DWORD>(v.data.size());
  if (pType) *pType = v.type;
  // Sizes and type are already set at this point, so the caller can retry with larger buffers.
  // Name and data must both fit before either is copied.
  if (!pValueName || cbValueName < nameBytes || v.data.size() > (pData ? cbData : 0)) return Fail(ERROR_MORE_DATA);
  std::memcpy(pValueName, v.name.c_str(), nameBytes);
  if (!v.data.empty()) std::memcpy(pData, v.data.data(), v.data.size());
  return ERROR_SUCCESS;
}

// ---- host administration ------------------------------------------------

int HostOpenPrinterCount() { return g_openPrinters.load(); }

// ---- jobs ---------------------------------------------------------------

namespace {

struct JobRecord {
  std::u16string printer;
  std::u16string owner;
  std::u16string document;
  SYSTEMTIME submitted{};
};

// Jobs live in this process's memory and are not written under the host root, unlike printers and
// drivers. The lock guards the map and the next id together; ids start at 1, so 0 is free to mean
// that no job was added.
struct JobTable {
  std::mutex lock;
  std::map<DWORD, JobRecord> jobs;
  DWORD next = 1;
};

JobTable& Jobs() {
  // Created on first use and not freed, so the table outlives the static objects that might still
  // use it at exit.
  static auto* table = new JobTable();
  return *table;
}

}  // namespace

DWORD HostAddJob(std::u16string_view printerName, std::u16string_view owner, std::u16string_view document) {
  // Checked before the table's lock is taken, so no file is read while other threads wait for the
  // table.
  if (!HostPrinterExists(printerName)) return 0;
  JobRecord job{std::u16string(printerName), std::u16string(owner), std::u16string(document), {}};
  GetSystemTime(&job.submitted);
  JobTable& table = Jobs();
  std::lock_guard<std::mutex> hold(table.lock);
  const DWORD id = table.next++;
  table.jobs[id] = std::move(job);
  return id;
}

// False when the id is unknown or was removed before.
bool HostRemoveJob(DWORD jobId) {
  JobTable& table = Jobs();
  std::lock_guard<std::mutex> hold(table.lock);
  return table.jobs.erase(jobId) != 0;
}

extern "C" BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  DWORD err;
  if (Fault("GetJobW", &err)) {
    SetLastError(err);
    return FALSE;
  }
  auto ph = PrinterOf(hPrinter);
  if (!ph) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Level != 1 && Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  JobRecord job;
  {
    JobTable& table = Jobs();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.jobs.find(JobId);
    // A job is reported through a handle to its own printer; an id that belongs to another printer
    // is answered like an unknown one.
    if (it == table.jobs.end() || it->second.printer != ph->name) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The job is copied so that the lock can be released before the block is built; another thread
    // may remove the job meanwhile.
    job = it->second;
  }
  // The first five strings serve both levels, and level 2 adds two at the end, so ptr[0] to ptr[4]
  // mean the same in both records.
  Strings s;
  s.Add(job.printer);
  s.Add(std::nullopt);  // machine
  s.Add(job.owner);
  s.Add(job.document);
  s.Add(u"RAW");
  if (Level == 2) {
    s.Add(job.owner);  // notify name
    s.Add(u"winprint");
  }
  const size_t recordSize = Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
  const size_t total = recordSize + s.Bytes();
  if (!BlockFits(total, pJob, cbBuf, pcbNeeded)) return FALSE;
  std::memset(pJob, 0, total);
  std::vector<LPWSTR> ptr;
  s.Write(pJob, recordSize, ptr);
  if (Level == 1) {
    JOB_INFO_1W r{};
    r.JobId = JobId;
    r.pPrinterName = ptr[0];
    r.pMachineName = ptr[1];
    r.pUserName = ptr[2];
    r.pDocument = ptr[3];
    r.pDatatype = ptr[4];
    r.Priority = 1;
    r.Submitted = job.submitted;
    std::memcpy(pJob, &r, sizeof r);
  } else {
    JOB_INFO_2W r{};
    r.JobId = JobId;
    r.pPrinterName = ptr[0];
    r.pMachineName = ptr[1];
    r.pUserName = ptr[2];
    r.pDocument = ptr[3];
    r.pDatatype = ptr[4];
    r.pNotifyName = ptr[5];
    r.pPrintProcessor = ptr[6];
    r.Priority = 1;
    r.Submitted = job.submitted;
    std::memcpy(pJob, &r, sizeof r);
  }
  return TRUE;
}

// The version 3 here matches the one ParseDriver assumes when a record names none.
std::u16string HostDriverFolder() { return DriverVersionFolder(kDefaultEnvironment, 3); }

bool HostAddPrinterDriver(const HostDriverSpec& driver) {
  // The environment is checked because GetPrinterDriverW refuses unknown ones, so a driver stored
  // under such a name could not be asked for.
  if (driver.name.empty() || !EnvironmentFolder(driver.environment) || SpoolDir().empty()) return false;
  hoststore::FileLock lock(LockPath());
  return SaveDriver(driver);
}

// Adds a printer or replaces the specification of an existing one. A replaced printer keeps its
// last publish action, its administer setting and its other printer data; the directory-service
// values are written anew.
bool HostAddPrinter(const HostPrinterSpec& printer) {
  if (printer.name.empty() || SpoolDir().empty()) return false;
  hoststore::FileLock lock(LockPath());
  PrinterRecord rec;
  // LoadPrinter has to run first, since it fills rec. A new printer allows administering.
  bool allow = !LoadPrinter(printer.name, rec) || rec.allowAdminister;
  rec.spec = printer;
  rec.allowAdminister = allow;
  if (!SavePrinter(rec)) return false;
  DataStore store;
  // Damaged data is given up here and replaced by a fresh store, unlike in DataSet, which refuses
  // to write over it.
  if (!LoadData(printer.name, store)) store.Clear();
  PublishDsValues(printer, store);
  return SaveData(printer.name, std::move(store));
}

bool HostDeletePrinter(std::u16string_view name) {
  if (SpoolDir().empty()) return false;
  hoststore::FileLock lock(LockPath());
  PrinterRecord rec;
  if (!LoadPrinter(name, rec)) return false;
  std::error_code ec;
  // Removing the queue folder takes the record, the devmode and the printer data with it. The
  // driver stays, as other printers may use it.
  fs::remove_all(QueueDir(name), ec);
  // The folder is removed directly and not through hoststore, so the change is noted here, even
  // when the removal reported an error.
  HostNoteWrite();
  return !ec;
}

bool HostPrinterExists(std::u16string_view name) {
  PrinterRecord rec;
  return LoadPrinter(name, rec);
}

bool HostSetPrinterAttributes(std::u16string_view name, DWORD attributes) {
  return ChangePrinter(name, [&](PrinterRecord& r) { r.spec.attributes = attributes; });
}

bool HostSetPrinterStatus(std::u16string_view name, DWORD status) {
  return ChangePrinter(name, [&](PrinterRecord& r) { r.spec.status = status; });
}

// Gives the action last stored by SetPrinterW, or 0 when none was.
bool HostGetPublishAction(std::u16string_view name, DWORD* action) {
  PrinterRecord rec;
  if (action == nullptr || !LoadPrinter(name, rec)) return false;
  *action = rec.publishAction;
  return true;
}

bool HostSetPrinterAdministerAllowed(std::u16string_view name, bool allowed) {
  return ChangePrinter(name, [&](PrinterRecord& r) { r.allowAdminister = allowed; });
}

bool HostSetPrinterServer(std::u16string_view name, std::u16string_view serverName) {
  if (SpoolDir().empty()) return false;
  hoststore::FileLock lock(LockPath());
  PrinterRecord rec;
  if (!LoadPrinter(name, rec)) return false;
  rec.spec.serverName = std::u16string(serverName);
  if (!SavePrinter(rec)) return false;
  DataStore store;
  // The stored name is used from here on, so the data is saved under the printer's own spelling.
  if (!LoadData(rec.spec.name, store)) return false;
  PublishDsValues(rec.spec, store);
  return SaveData(rec.spec.name, std::move(store));
}

bool HostSetStoredDevmode(std::u16string_view name, std::span<const BYTE> devmode) {
  if (SpoolDir().empty()) return false;
  hoststore::FileLock lock(LockPath());
  PrinterRecord rec;
  if (!LoadPrinter(name, rec)) return false;
  std::string path = QueueDir(name) + "/devmode.bin";
  // An empty devmode means that none is stored, so the file is removed; removing one that does not
  // exist is no error. The bytes are otherwise stored unchecked, and GetPrinterW leaves out a
  // devmode too short to hold its sizes.
  if (devmode.empty()) {
    std::error_code ec;
    fs::remove(path, ec);
    HostNoteWrite();
    return !ec;
  }
  return hoststore::WriteWhole(path, devmode.data(), devmode.size());
}

// True means that the printer exists; the devmode may still be empty. The bytes are given as
// stored, even when GetPrinterW would not hand them out.
bool HostGetStoredDevmode(std::u16string_view name, std::vector<BYTE>& devmode) {
  PrinterRecord rec;
  if (!LoadPrinter(name, rec)) return false;
  devmode = ReadDevmode(name);
  return true;
}

// Sets a value for the host without a handle and so without an access check. Unlike DataSet it
// writes the file even when the value stays the same.
bool HostSetPrinterData(std::u16string_view name, std::u16string_view key, std::u16string_view value, DWORD type,
                        std::span<const BYTE> data) {
  if (SpoolDir().empty() || key.empty()) return false;
  hoststore::FileLock lock(LockPath());
  PrinterRecord rec;
  DataStore store;
  if (!LoadPrinter(name, rec) || !LoadData(name, store)) return false;
  store.Set(key, value, type, data.data(), data.size());
  return SaveData(name, std::move(store));
}

bool HostGetPrinterData(std::u16string_view name, std::u16string_view key, std::u16string_view value, DWORD* type,
                        std::vector<BYTE>& data) {
  PrinterRecord rec;
  DataStore store;
  if (!LoadPrinter(name, rec) || !LoadData(name, store)) return false;
  DataValue* v = store.Find(key, value);
  // The caller's type and data are left as they were when the value is missing.
  if (!v) return false;
  if (type) *type = v->type;
  data = v->data;
  return true;
}

bool HostDeletePrinterData(std::u16string_view name, std::u16string_view key, std::u16string_view value) {
  if (SpoolDir().empty()) return false;
  hoststore::FileLock lock(LockPath());
  PrinterRecord rec;
  DataStore store;
  if (!LoadPrinter(name, rec) || !LoadData(name, store)) return false;
  if (!store.Erase(key, value)) return false;
  return SaveData(name, std::move(store));
}

// Sets up the sample driver's files, the empty settings folder, the driver and the printer, and
// stops at the first failure. It can be run again: the placeholder files are kept, the settings
// folder is emptied, and the driver and printer records are replaced.
bool HostInstallSamplePrinter() {
  std::string root = HostRootDir();
  if (root.empty()) return false;
  std::u16string folder = HostDriverFolder();
  if (!WriteWindowsFile(folder + u"ZELTC770.ZDF", "; ZELT model description (placeholder)\r\n", true)) return false;
  // The help file's name carries the language the driver's user interface
  // takes at set-up: ZELTHPEN.CHM, or with ZELT_HOST_LANGUAGE=gm (two
  // letters) ZELTHPGM.CHM.
  std::u16string help = u"ZELTHPEN.CHM";
  if (const char* language = std::getenv("ZELT_HOST_LANGUAGE"); language != nullptr && std::strlen(language) == 2) {
    for (int i = 0; i < 2; ++i) {
      const char c = language[i];
      // Positions 6 and 7 hold the language letters, E and N at first. Lower-case letters are
      // raised by hand, without regard to the locale; gm turns ZELTHPEN.CHM into ZELTHPGM.CHM.
      // Other characters are taken as they are.
      help[6 + i] = static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
  }
  if (!WriteWindowsFile(folder + help, "ZELT help (placeholder)\r\n", true)) return false;

  // The shared settings folder starts empty.
  std::string settings;
  if (!HostMapPath(u"C:\\_zelt", settings)) return false;
  std::error_code ec;
  // The error of the removal is not looked at; what counts is that the folder can be made or is
  // there afterwards.
  fs::remove_all(settings, ec);
  if (!MakeDirs(settings)) return false;

  HostDriverSpec driver;
  driver.name = kHostSampleDriverName;
  driver.driverPath = u"ZELTGR.DLL";
  driver.configFile = u"ZELTUI.DLL";
  driver.dataFile = u"ZELTC770.ZDF";
  driver.helpFile = help;
  driver.defaultDatatype = u"RAW";
  // The driver goes first, so by the time the printer can be opened GetPrinterDriverW finds the
  // driver it names.
  if (!HostAddPrinterDriver(driver)) return false;

  HostPrinterSpec printer;
  printer.name = kHostSamplePrinterName;
  printer.portName = u"LPT1:";
  printer.driverName = kHostSampleDriverName;
  printer.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  return HostAddPrinter(printer);
}

// Reads a handle without touching the spooler's files, so it also answers for a printer deleted
// since. Either output may be null.
bool HostPrinterHandleInfo(HANDLE printer, std::u16string* name, ACCESS_MASK* access) {
  auto h = PrinterOf(printer);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (name) *name = h->name;
  if (access) *access = h->access;
  return true;
}
