// Profile (INI) files over host files: parsing into lines, the lookups and
// edits, and the locked read-modify-write of the file.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/text.h"
#include "host_store.h"
#include "text_internal.h"

namespace {

// ---------------------------------------------------------------------------
// The text of a profile file.

enum class Encoding { Ansi, Utf8, Utf16 };

enum class LineKind { Other, Section, Key };

struct Line {
  std::string raw;  // the line's bytes as stored, line end excluded
  std::string eol;  // its line end ("" for a last line without one)
  LineKind kind = LineKind::Other;
  std::u16string name;   // section or key name, blanks removed
  std::u16string value;  // key value, blanks removed, quotes kept
};

struct Profile {
  Encoding encoding = Encoding::Ansi;
  UINT codePage = CP_ACP;  // the host's ANSI page, resolved once per call
  std::vector<Line> lines;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x1A; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (StrFoldW(a[k]) != StrFoldW(b[k])) return false;
  return true;
}

std::u16string Decode(const Profile& p, const std::string& raw) {
  std::u16string text;
  switch (p.encoding) {
    case Encoding::Utf16:
      for (size_t k = 0; k + 1 < raw.size(); k += 2)
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(raw[k]) | (static_cast<uint8_t>(raw[k + 1]) << 8)));
      break;
    case Encoding::Utf8:
      TextAnsiToWide(raw, text, CP_UTF8);
      break;
    case Encoding::Ansi:
      TextAnsiToWide(raw, text, p.codePage);
      break;
  }
  return text;
}

std::string Encode(const Profile& p, std::u16string_view text) {
  std::string raw;
  switch (p.encoding) {
    case Encoding::Utf16:
      for (char16_t c : text) {
        raw.push_back(static_cast<char>(c & 0xFF));
        raw.push_back(static_cast<char>(c >> 8));
      }
      break;
    case Encoding::Utf8:
      TextWideToAnsi(text, raw, CP_UTF8);
      break;
    case Encoding::Ansi:
      TextWideToAnsi(text, raw, p.codePage);
      break;
  }
  return raw;
}

std::string Eol(const Profile& p) { return p.encoding == Encoding::Utf16 ? std::string("\r\0\n\0", 4) : "\r\n"; }

// Classifies one line: "[name]" headers (up to the last ']'), "key=value"
// entries; blank lines, ';' comments, lines without '=' and headers
// without ']' are kept in the file but take no part in lookups.
void Classify(const Profile& p, Line& line) {
  std::u16string text = Decode(p, line.raw);
  if (size_t nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
  std::u16string_view t = Trim(text);
  line.kind = LineKind::Other;
  line.name.clear();
  line.value.clear();
  if (t.empty() || t[0] == u';') return;
  if (t[0] == u'[') {
    size_t close = t.rfind(u']');
    if (close == std::u16string_view::npos || close == 0) return;
    line.kind = LineKind::Section;
    line.name = Trim(t.substr(1, close - 1));
    return;
  }
  size_t eq = t.find(u'=');
  if (eq == std::u16string_view::npos) return;
  std::u16string_view name = Trim(t.substr(0, eq));
  if (name.empty()) return;
  line.kind = LineKind::Key;
  line.name = name;
  line.value = Trim(t.substr(eq + 1));
}

Profile Parse(const std::string& bytes) {
  Profile p;
  p.codePage = TextAnsiCodePage();
  size_t start = 0;
  const size_t unit = [&] {
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
      p.encoding = Encoding::Utf16;
      start = 2;
      return size_t{2};
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      p.encoding = Encoding::Utf8;
      start = 3;
    }
    return size_t{1};
  }();
  auto at = [&](size_t i) -> char16_t {
    if (unit == 1) return static_cast<uint8_t>(bytes[i]);
    return static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
  };
  size_t end = bytes.size() - (bytes.size() - start) % unit;
  size_t i = start;
  while (i < end) {
    size_t j = i;
    while (j < end && at(j) != u'\n' && at(j) != u'\r') j += unit;
    Line line;
    line.raw = bytes.substr(i, j - i);
    size_t next = j;
    if (j < end) {
      next = j + unit;
      if (at(j) == u'\r' && next < end && at(next) == u'\n') next += unit;
    }
    line.eol = bytes.substr(j, next - j);
    Classify(p, line);
    p.lines.push_back(std::move(line));
    i = next;
  }
  // An odd byte at the end of a UTF-16 file is no character: it is dropped,
  // as the system's reader drops it, so that the next write leaves every
  // line in step.
  return p;
}

std::string Serialize(const Profile& p) {
  std::string out;
  if (p.encoding == Encoding::Utf16) out = "\xFF\xFE";
  if (p.encoding == Encoding::Utf8) out = "\xEF\xBB\xBF";
  for (const auto& line : p.lines) {
    out += line.raw;
    out += line.eol;
  }
  return out;
}

Line MakeLine(const Profile& p, const std::u16string& text) {
  Line line;
  line.raw = Encode(p, text);
  line.eol = Eol(p);
  Classify(p, line);
  return line;
}

// Index of the first header of the section, or npos.
size_t FindSection(const Profile& p, std::u16string_view name) {
  for (size_t k = 0; k < p.lines.size(); ++k)
    if (p.lines[k].kind == LineKind::Section && SameName(p.lines[k].name, name)) return k;
  return std::string::npos;
}

// End (exclusive) of the section whose header is at index head.
size_t SectionEnd(const Profile& p, size_t head) {
  size_t k = head + 1;
  while (k < p.lines.size() && p.lines[k].kind != LineKind::Section) ++k;
  return k;
}

size_t FindKey(const Profile& p, size_t head, std::u16string_view key) {
  size_t end = SectionEnd(p, head);
  for (size_t k = head + 1; k < end; ++k)
    if (p.lines[k].kind == LineKind::Key && SameName(p.lines[k].name, key)) return k;
  return std::string::npos;
}

// Where new entries of a section go: after its last non-blank line.
size_t SectionInsertPoint(const Profile& p, size_t head) {
  size_t end = SectionEnd(p, head);
  size_t at = head + 1;
  for (size_t k = head + 1; k < end; ++k)
    if (!Trim(Decode(p, p.lines[k].raw)).empty()) at = k + 1;
  return at;
}

void Insert(Profile& p, size_t at, std::vector<Line> lines) {
  if (at > 0 && p.lines[at - 1].eol.empty()) p.lines[at - 1].eol = Eol(p);
  p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(lines.begin()),
                 std::make_move_iterator(lines.end()));
}

std::u16string Header(std::u16string_view section) {
  std::u16string h = u"[";
  h += section;
  h += u"]";
  return h;
}

std::u16string Entry(std::u16string_view key, std::u16string_view value) {
  std::u16string e(key);
  e += u'=';
  e += value;
  return e;
}

bool SetValue(Profile& p, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  size_t head = FindSection(p, section);
  if (head == std::string::npos) {
    Insert(p, p.lines.size(), {MakeLine(p, Header(section)), MakeLine(p, Entry(key, value))});
    return true;
  }
  size_t k = FindKey(p, head, key);
  if (k != std::string::npos) {
    Line line = MakeLine(p, Entry(p.lines[k].name, value));
    line.eol = p.lines[k].eol.empty() ? std::string() : p.lines[k].eol;
    bool changed = line.raw != p.lines[k].raw;
    p.lines[k] = std::move(line);
    return changed;
  }
  Insert(p, SectionInsertPoint(p, head), {MakeLine(p, Entry(key, value))});
  return true;
}

bool DeleteKey(Profile& p, std::u16string_view section, std::u16string_view key) {
  size_t head = FindSection(p, section);
  if (head == std::string::npos) return false;
  bool changed = false;
  size_t end = SectionEnd(p, head);
  for (size_t k = end; k-- > head + 1;) {
    if (p.lines[k].kind == LineKind::Key && SameName(p.lines[k].name, key)) {
      p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(k));
      changed = true;
    }
  }
  return changed;
}

// Removes every section of the name, from the header up to the next one.
bool DeleteSection(Profile& p, std::u16string_view section) {
  bool changed = false;
  for (size_t head; (head = FindSection(p, section)) != std::string::npos;) {
    p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(head),
                  p.lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(p, head)));
    changed = true;
  }
  return changed;
}

// The section holds exactly the given entry lines afterwards (later
// sections of the same name are removed).
bool ReplaceSection(Profile& p, std::u16string_view section, const std::vector<std::u16string>& entries) {
  std::vector<Line> body;
  for (const auto& e : entries) body.push_back(MakeLine(p, e));
  size_t head = FindSection(p, section);
  if (head == std::string::npos) {
    body.insert(body.begin(), MakeLine(p, Header(section)));
    Insert(p, p.lines.size(), std::move(body));
    return true;
  }
  for (size_t k = p.lines.size(); k-- > head + 1;) {
    if (p.lines[k].kind == LineKind::Section && SameName(p.lines[k].name, section))
      p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(k),
                    p.lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(p, k)));
  }
  size_t from = head + 1, to = SectionInsertPoint(p, head);
  p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(from), p.lines.begin() + static_cast<std::ptrdiff_t>(to));
  Insert(p, from, std::move(body));
  return true;
}

// ---------------------------------------------------------------------------
// Files.

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);  // closing also drops the lock
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

DWORD ErrnoToError(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return ERROR_ACCESS_DENIED;
  }
}

bool LockFile(int fd, int how) {
  while (::flock(fd, how) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool ReadAll(int fd, std::string& out, DWORD& error) {
  out.clear();
  char buf[16384];
  off_t pos = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, pos);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrnoToError(errno);
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
    pos += n;
  }
}

// Host path of a profile file name; bare names are in the Windows folder.
bool ProfilePath(LPCWSTR fileName, std::string& host) {
  std::u16string name = fileName ? std::u16string(fileName) : std::u16string(u"win.ini");
  if (name.find_first_of(u"\\/:") == std::u16string::npos) name = u"C:\\Windows\\" + name;
  return HostMapPath(name, host);
}

// The parsed text of the profile files read last. A caller reads a file
// one key at a time, many keys in a row, and the parse (a decoded line and
// its blocks per line) costs many times the read, and the read (open, lock,
// read, close) many times a stat. A file whose stat still shows the
// identity, size and change times it had when its bytes were read, with the
// same ANSI code page, gives its kept parse without a read; a signature is
// only trusted when the file's last change lay in a clock tick before the
// read began (a second write within that tick would leave the same times),
// so a change by anyone is seen at the next read. A file that is read again
// is parsed again only when its bytes differ from the bytes parsed last.
class ParsedProfiles {
 public:
  std::shared_ptr<const Profile> Unchanged(const std::string& path, const hoststore::FileSig& sig, UINT codePage) {
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      if (e.path != path) continue;
      if (!e.trusted || e.sig != sig || e.codePage != codePage) return nullptr;
      std::rotate(entries_.begin(), entries_.begin() + static_cast<ptrdiff_t>(i),
                  entries_.begin() + static_cast<ptrdiff_t>(i) + 1);
      return entries_.front().parsed;
    }
    return nullptr;
  }

  // The parse of bytes read from path when its stat showed sig.
  std::shared_ptr<const Profile> Get(const std::string& path, std::string&& bytes, UINT codePage,
                                     const hoststore::FileSig& sig, bool trusted) {
    if (bytes.size() > kMostBytes) return std::make_shared<Profile>(Parse(bytes));
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      Entry& e = entries_[i];
      if (e.path != path) continue;
      if (e.codePage == codePage && e.bytes == bytes) {
        e.sig = sig;
        e.trusted = trusted;
        std::rotate(entries_.begin(), entries_.begin() + static_cast<ptrdiff_t>(i),
                    entries_.begin() + static_cast<ptrdiff_t>(i) + 1);
        return entries_.front().parsed;
      }
      entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(i));
      break;
    }
    auto parsed = std::make_shared<Profile>(Parse(bytes));
    if (entries_.size() >= kEntries) entries_.pop_back();
    entries_.insert(entries_.begin(), Entry{path, codePage, std::move(bytes), sig, trusted, parsed});
    return parsed;
  }

  // The kept parse of exactly these bytes of path, taken out of the list
  // (the write that asks edits it and keeps what it wrote), or null: a
  // write reads the file under its lock and edits the parse of what it
  // read. Every parse kept was made as a Profile, so the last reference may
  // change it.
  std::shared_ptr<const Profile> TakeOfBytes(const std::string& path, const std::string& bytes, UINT codePage) {
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      Entry& e = entries_[i];
      if (e.path != path) continue;
      if (e.codePage != codePage || e.bytes != bytes) return nullptr;
      std::shared_ptr<const Profile> parsed = std::move(e.parsed);
      entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(i));
      return parsed;
    }
    return nullptr;
  }

  // Keeps the edited parse as the parse of the bytes this process has just
  // written to path. Its signature is not trusted (the write lies in the
  // current clock tick), so a read still reads the bytes and takes this
  // parse only when they are these.
  void Wrote(const std::string& path, std::string&& bytes, UINT codePage, const hoststore::FileSig& sig,
             std::shared_ptr<const Profile> parsed) {
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].path != path) continue;
      entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(i));
      break;
    }
    if (bytes.size() > kMostBytes) return;
    if (entries_.size() >= kEntries) entries_.pop_back();
    entries_.insert(entries_.begin(), Entry{path, codePage, std::move(bytes), sig, false, std::move(parsed)});
  }

 private:
  static constexpr size_t kEntries = 8;
  static constexpr size_t kMostBytes = size_t{1} << 20;  // larger files are parsed and let go
  struct Entry {
    std::string path;
    UINT codePage;
    std::string bytes;
    hoststore::FileSig sig;
    bool trusted;
    std::shared_ptr<const Profile> parsed;
  };
  std::mutex lock_;
  std::vector<Entry> entries_;
};

ParsedProfiles& TheParsedProfiles() {
  static auto* cache = new ParsedProfiles();
  return *cache;
}

// Reads and parses the file under a shared lock. Null (with the last error
// set) when it cannot be read; a missing file is ERROR_FILE_NOT_FOUND.
std::shared_ptr<const Profile> ReadProfile(LPCWSTR fileName) {
  std::string path;
  if (!ProfilePath(fileName, path)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // The stat the mapping made of the path (or the listing that showed it
  // missing), or one of its own.
  hoststore::FileSig seen;
  struct statx sx {};
  int statErrno = 0;
  if (hoststore::TakeMappedStatx(path, sx)) {
    hoststore::SigOfStatx(sx, seen);
  } else if (hoststore::TakeMappedMissing(path)) {
    statErrno = ENOENT;
  } else {
    hoststore::StatSig(path, seen, &statErrno);
  }
  if (!seen.exists && (statErrno == ENOENT || statErrno == ENOTDIR)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  const UINT codePage = TextAnsiCodePage();
  if (seen.exists) {
    if (auto kept = TheParsedProfiles().Unchanged(path, seen, codePage)) return kept;
  }
  const int64_t start = hoststore::CoarseNowNs();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ErrnoToError(errno));
    return nullptr;
  }
  if (!LockFile(fd.get(), LOCK_SH)) {
    SetLastError(ERROR_READ_FAULT);
    return nullptr;
  }
  // The signature is taken before the bytes are read: a change while they
  // are read gives the file a signature that differs from it.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  hoststore::FileSig sig;
  hoststore::SigOfStat(st, sig);
  std::string bytes;
  DWORD error = 0;
  if (!ReadAll(fd.get(), bytes, error)) {
    SetLastError(error ? error : ERROR_READ_FAULT);
    return nullptr;
  }
  return TheParsedProfiles().Get(path, std::move(bytes), codePage, sig, hoststore::SigTrusted(sig, start));
}

// What the files gave within the current look of the thread's open host
// call (HostCallLook): a call reads the same few files key by key, and
// takes each as it was when it first looked (a write by this process
// starts a new look). Outside a call every read looks at the file.
struct LookAnswer {
  bool named = false;  // false: no file name (win.ini)
  std::u16string fileName;
  std::shared_ptr<const Profile> parsed;  // null: the error below
  DWORD error = 0;
};
struct LookAnswers {
  uint64_t look = 0;
  std::vector<LookAnswer> answers;
};
thread_local LookAnswers t_lookAnswers;
constexpr size_t kLookAnswers = 16;

std::shared_ptr<const Profile> LoadProfile(LPCWSTR fileName) {
  const uint64_t look = HostCallLook();
  if (look == 0) return ReadProfile(fileName);
  const bool named = fileName != nullptr;
  const std::u16string_view name = named ? std::u16string_view(fileName) : std::u16string_view();
  LookAnswers& kept = t_lookAnswers;
  if (kept.look != look) {
    kept.look = look;
    kept.answers.clear();
  }
  for (const LookAnswer& a : kept.answers) {
    if (a.named != named || a.fileName != name) continue;
    if (a.parsed == nullptr) SetLastError(a.error);
    return a.parsed;
  }
  std::shared_ptr<const Profile> parsed = ReadProfile(fileName);
  const DWORD error = parsed == nullptr ? GetLastError() : 0;
  // A read that failed for want of memory or a lock says nothing of the file.
  if (parsed != nullptr || error == ERROR_FILE_NOT_FOUND) {
    if (kept.answers.size() >= kLookAnswers) kept.answers.erase(kept.answers.begin());
    kept.answers.push_back(LookAnswer{named, std::u16string(name), parsed, error});
  }
  if (parsed == nullptr) SetLastError(error);
  return parsed;
}

enum class EditKind { Create, ModifyOnly };

// Whether a parse of the serialized profile gives back these lines, so that
// an edited profile can stand for the parse of the text written from it: no
// line holds a line break of its own, every line but the last ends with one
// (and the last is not empty when it does not), a lone CR is not followed
// by an empty line that ends in LF (a parse takes the two for one CR LF),
// and an ANSI text does not begin with a byte-order mark.
bool ParsesBackAsItIs(const Profile& p) {
  const bool wide = p.encoding == Encoding::Utf16;
  const auto isBreak = [&](const std::string& bytes, size_t i) {
    const char16_t c = wide ? static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8))
                            : static_cast<uint8_t>(bytes[i]);
    return c == u'\r' || c == u'\n';
  };
  const size_t unit = wide ? 2 : 1;
  for (size_t k = 0; k < p.lines.size(); ++k) {
    const Line& line = p.lines[k];
    if (line.raw.size() % unit != 0 || line.eol.size() % unit != 0) return false;
    for (size_t i = 0; i < line.raw.size(); i += unit) {
      if (isBreak(line.raw, i)) return false;
    }
    if (line.eol.empty()) {
      // Only the last line may end without a break, and an empty one would
      // not be read back at all.
      if (k + 1 < p.lines.size() || line.raw.empty()) return false;
      continue;
    }
    const std::string crlf = wide ? std::string("\r\0\n\0", 4) : std::string("\r\n");
    const std::string cr = wide ? std::string("\r\0", 2) : std::string("\r");
    const std::string lf = wide ? std::string("\n\0", 2) : std::string("\n");
    if (line.eol != crlf && line.eol != cr && line.eol != lf) return false;
    if (line.eol == cr && k + 1 < p.lines.size() && p.lines[k + 1].raw.empty() &&
        p.lines[k + 1].eol.compare(0, lf.size(), lf) == 0)
      return false;
  }
  if (p.encoding == Encoding::Ansi && !p.lines.empty()) {
    const std::string& first = p.lines.front().raw;
    if (first.compare(0, 2, "\xFF\xFE") == 0 || first.compare(0, 3, "\xEF\xBB\xBF") == 0) return false;
  }
  return true;
}

// Read-modify-write under an exclusive lock: the whole new text is written
// over the old and the file cut to its length. With ModifyOnly a missing
// file is left missing (nothing to delete). Returns TRUE or FALSE with the
// last error set.
template <class Edit>
BOOL EditProfile(LPCWSTR fileName, EditKind kind, Edit&& edit) {
  // Noted again once the file is closed and unlocked: a call that took a
  // new look between the note at the write's start and the write itself
  // looks once more.
  struct NoteWhenDone {
    ~NoteWhenDone() { HostNoteWrite(); }
  } note;
  std::string path;
  if (!ProfilePath(fileName, path)) return FALSE;
  int flags = O_RDWR | O_CLOEXEC | (kind == EditKind::Create ? O_CREAT : 0);
  Fd fd(::open(path.c_str(), flags, 0666));
  if (fd.get() < 0) {
    if (errno == ENOENT && kind == EditKind::ModifyOnly) {
      std::string parent = path.substr(0, path.rfind('/'));
      struct stat st {};
      if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return TRUE;
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToError(errno));
    return FALSE;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!LockFile(fd.get(), LOCK_EX)) {
    SetLastError(ErrnoToError(errno));
    return FALSE;
  }
  std::string bytes;
  DWORD error = 0;
  if (!ReadAll(fd.get(), bytes, error)) {
    SetLastError(error);
    return FALSE;
  }
  // The parse kept of these very bytes serves (a set-up writes one key at a
  // time, and the parse costs many times the read). A write starts a new
  // look (HostNoteWrite): the answers of the old one are let go first, so
  // that the kept parse is most often referred to by the list alone and is
  // edited where it lies.
  t_lookAnswers.answers.clear();
  const UINT codePage = TextAnsiCodePage();
  std::shared_ptr<const Profile> kept = TheParsedProfiles().TakeOfBytes(path, bytes, codePage);
  Profile p = kept == nullptr          ? Parse(bytes)
              : kept.use_count() == 1 ? std::move(const_cast<Profile&>(*kept))
                                      : Profile(*kept);
  kept.reset();
  if (!edit(p)) {
    // Nothing changed: the parse stays kept for the bytes as they are.
    hoststore::FileSig sig;
    hoststore::SigOfStat(st, sig);
    if (p.codePage == codePage) {
      TheParsedProfiles().Wrote(path, std::move(bytes), codePage, sig, std::make_shared<Profile>(std::move(p)));
    }
    return TRUE;
  }
  std::string text = Serialize(p);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::pwrite(fd.get(), text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(ErrnoToError(errno));
      return FALSE;
    }
    done += static_cast<size_t>(n);
  }
  if (::ftruncate(fd.get(), static_cast<off_t>(text.size())) != 0) {
    SetLastError(ErrnoToError(errno));
    return FALSE;
  }
  struct stat written {};
  if (p.codePage == codePage && ParsesBackAsItIs(p) && ::fstat(fd.get(), &written) == 0) {
    hoststore::FileSig sig;
    hoststore::SigOfStat(written, sig);
    TheParsedProfiles().Wrote(path, std::move(text), codePage, sig, std::make_shared<Profile>(std::move(p)));
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Queries, shared by the W and A forms.

std::u16string StripQuotes(std::u16string_view v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::u16string(v);
}

// Result of GetPrivateProfileString: one value, or a list of names.
struct Answer {
  bool isList = false;
  std::u16string value;
  std::vector<std::u16string> items;
};

std::vector<std::u16string> SectionNames(const Profile& p) {
  std::vector<std::u16string> names;
  for (const auto& line : p.lines) {
    if (line.kind != LineKind::Section) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || SameName(n, line.name);
    if (!seen) names.push_back(line.name);
  }
  return names;
}

std::vector<std::u16string> KeyNames(const Profile& p, std::u16string_view section) {
  std::vector<std::u16string> names;
  size_t head = FindSection(p, section);
  if (head == std::string::npos) return names;
  size_t end = SectionEnd(p, head);
  for (size_t k = head + 1; k < end; ++k) {
    if (p.lines[k].kind != LineKind::Key) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || SameName(n, p.lines[k].name);
    if (!seen) names.push_back(p.lines[k].name);
  }
  return names;
}

std::vector<std::u16string> SectionEntries(const Profile& p, std::u16string_view section) {
  std::vector<std::u16string> entries;
  size_t head = FindSection(p, section);
  if (head == std::string::npos) return entries;
  size_t end = SectionEnd(p, head);
  for (size_t k = head + 1; k < end; ++k)
    if (p.lines[k].kind == LineKind::Key) entries.push_back(Entry(p.lines[k].name, p.lines[k].value));
  return entries;
}

std::optional<std::u16string> Opt(LPCWSTR s) {
  if (!s) return std::nullopt;
  return std::u16string(s);
}

std::optional<std::u16string> Opt(LPCSTR s) {
  if (!s) return std::nullopt;
  std::u16string w;
  TextAnsiToWide(s, w);
  return w;
}

const char16_t* Ptr(const std::optional<std::u16string>& s) { return s ? s->c_str() : nullptr; }

// Sets the last error: 0 when found, ERROR_FILE_NOT_FOUND when the file,
// section or key is missing.
Answer QueryString(const std::optional<std::u16string>& section, const std::optional<std::u16string>& key,
                   const std::optional<std::u16string>& defaultValue, const std::optional<std::u16string>& file) {
  Answer a;
  a.isList = !section || !key;
  const std::shared_ptr<const Profile> parsed = LoadProfile(Ptr(file));
  const bool loaded = parsed != nullptr;
  DWORD error = loaded ? ERROR_SUCCESS : GetLastError();
  static const Profile kNone;
  const Profile& p = loaded ? *parsed : kNone;
  if (!section) {
    if (loaded) a.items = SectionNames(p);
  } else if (!key) {
    std::u16string s(Trim(*section));
    if (loaded) {
      if (FindSection(p, s) == std::string::npos) error = ERROR_FILE_NOT_FOUND;
      a.items = KeyNames(p, s);
    }
  } else {
    size_t head = loaded ? FindSection(p, Trim(*section)) : std::string::npos;
    size_t k = head == std::string::npos ? head : FindKey(p, head, Trim(*key));
    if (k != std::string::npos) {
      a.value = StripQuotes(p.lines[k].value);
    } else {
      std::u16string_view d = defaultValue ? std::u16string_view(*defaultValue) : std::u16string_view();
      while (!d.empty() && (d.back() == u' ' || d.back() == u'\t')) d.remove_suffix(1);
      a.value = d;
      if (error == ERROR_SUCCESS) error = ERROR_FILE_NOT_FOUND;
    }
  }
  SetLastError(error);
  return a;
}

// The copying rules, for UTF-16 characters and for ANSI bytes.
template <class Char>
DWORD CopyValue(std::basic_string_view<Char> value, Char* out, DWORD size, size_t cut) {
  if (!out || size == 0) return 0;
  if (value.size() < size) {
    std::copy(value.begin(), value.end(), out);
    out[value.size()] = 0;
    return static_cast<DWORD>(value.size());
  }
  std::copy(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(cut), out);
  std::fill(out + cut, out + size, Char(0));
  return size - 1;
}

template <class Char>
DWORD CopyList(std::basic_string_view<Char> joined, Char* out, DWORD size, size_t cut) {
  if (!out || size == 0) return 0;
  if (size == 1) {
    out[0] = 0;
    return 0;
  }
  if (joined.size() + 1 <= size) {
    std::copy(joined.begin(), joined.end(), out);
    out[joined.size()] = 0;
    if (joined.empty()) out[1] = 0;
    return static_cast<DWORD>(joined.size());
  }
  std::copy(joined.begin(), joined.begin() + static_cast<std::ptrdiff_t>(cut), out);
  std::fill(out + cut, out + size, Char(0));
  return size - 2;
}

std::u16string Join(const std::vector<std::u16string>& items) {
  std::u16string joined;
  for (const auto& item : items) {
    joined += item;
    joined += u'\0';
  }
  return joined;
}

DWORD CopyAnswerW(const Answer& a, LPWSTR out, DWORD size) {
  if (a.isList) {
    std::u16string joined = Join(a.items);
    return CopyList<char16_t>(joined, out, size, size >= 2 ? size - 2 : 0);
  }
  return CopyValue<char16_t>(a.value, out, size, size >= 1 ? size - 1 : 0);
}

// Longest prefix of at most n bytes that does not end inside a double-byte
// character of the host code page.
size_t AnsiCut(std::string_view s, size_t n) {
  UINT acp = TextAnsiCodePage();
  size_t k = 0;
  while (k < n) {
    size_t len = (TextIsLeadByte(acp, static_cast<uint8_t>(s[k])) && k + 1 < s.size()) ? 2 : 1;
    if (k + len > n) break;
    k += len;
  }
  return k;
}

DWORD CopyAnswerA(const Answer& a, LPSTR out, DWORD size) {
  if (a.isList) {
    std::string joined;
    for (const auto& item : a.items) {
      std::string bytes;
      TextWideToAnsi(item, bytes);
      joined += bytes;
      joined += '\0';
    }
    size_t cut = size >= 2 && joined.size() + 1 > size ? AnsiCut(joined, size - 2) : 0;
    return CopyList<char>(joined, out, size, cut);
  }
  std::string bytes;
  TextWideToAnsi(a.value, bytes);
  size_t cut = size >= 1 && bytes.size() >= size ? AnsiCut(bytes, size - 1) : 0;
  return CopyValue<char>(bytes, out, size, cut);
}

bool FaultHit(const char* name) {
  DWORD error = 0;
  if (!HostFaultHit(name, &error)) return false;
  SetLastError(error);
  return true;
}

template <class Char>
DWORD FailCopy(Char* out, DWORD size) {
  if (out && size > 0) out[0] = 0;
  if (out && size > 1) out[1] = 0;
  return 0;
}

UINT ParseInt(std::u16string_view v, INT defaultValue) {
  if (v.empty()) return static_cast<UINT>(defaultValue);
  size_t k = 0;
  bool negative = false;
  if (v[k] == u'-' || v[k] == u'+') negative = v[k++] == u'-';
  uint32_t n = 0;
  if (k + 1 < v.size() && v[k] == u'0' && (v[k + 1] == u'x' || v[k + 1] == u'X')) {
    for (k += 2; k < v.size(); ++k) {
      char16_t c = v[k];
      int d = (c >= u'0' && c <= u'9') ? c - u'0' : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                                                    : (c >= u'A' && c <= u'F') ? c - u'A' + 10 : -1;
      if (d < 0) break;
      n = n * 16 + static_cast<uint32_t>(d);
    }
  } else {
    for (; k < v.size() && v[k] >= u'0' && v[k] <= u'9'; ++k) n = n * 10 + static_cast<uint32_t>(v[k] - u'0');
  }
  return negative ? 0u - n : n;
}

UINT QueryInt(const std::optional<std::u16string>& section, const std::optional<std::u16string>& key,
              INT defaultValue, const std::optional<std::u16string>& file) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  Answer a = QueryString(section, key, std::u16string(), file);
  return ParseInt(a.value, defaultValue);
}

BOOL WriteString(const std::optional<std::u16string>& section, const std::optional<std::u16string>& key,
                 const std::optional<std::u16string>& value, const std::optional<std::u16string>& file) {
  HostNoteWrite();
  if (!section && !key && !value) return TRUE;  // flush: every write is already in the file
  if (!section) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::u16string s(Trim(*section));
  if (!key) return EditProfile(Ptr(file), EditKind::ModifyOnly, [&](Profile& p) { return DeleteSection(p, s); });
  std::u16string k(Trim(*key));
  if (!value) return EditProfile(Ptr(file), EditKind::ModifyOnly, [&](Profile& p) { return DeleteKey(p, s, k); });
  return EditProfile(Ptr(file), EditKind::Create, [&](Profile& p) { return SetValue(p, s, k, *value); });
}

// One entry of a section written whole: the key at the start of the line.
std::u16string NormalizeEntry(std::u16string_view entry) {
  size_t eq = entry.find(u'=');
  if (eq == std::u16string_view::npos) return std::u16string(Trim(entry));
  return Entry(Trim(entry.substr(0, eq)), entry.substr(eq + 1));
}

BOOL WriteSection(const std::optional<std::u16string>& section, const std::optional<std::vector<std::u16string>>& entries,
                  const std::optional<std::u16string>& file) {
  HostNoteWrite();
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string s(Trim(*section));
  if (!entries) return EditProfile(Ptr(file), EditKind::ModifyOnly, [&](Profile& p) { return DeleteSection(p, s); });
  std::vector<std::u16string> lines;
  for (const auto& e : *entries) lines.push_back(NormalizeEntry(e));
  return EditProfile(Ptr(file), EditKind::Create, [&](Profile& p) { return ReplaceSection(p, s, lines); });
}

std::vector<std::u16string> SplitList(LPCWSTR list) {
  std::vector<std::u16string> items;
  while (*list) {
    std::u16string item(list);
    list += item.size() + 1;
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<std::u16string> SplitList(LPCSTR list) {
  std::vector<std::u16string> items;
  while (*list) {
    size_t n = std::strlen(list);
    std::u16string item;
    TextAnsiToWide(std::string_view(list, n), item);
    list += n + 1;
    items.push_back(std::move(item));
  }
  return items;
}

DWORD QueryList(std::vector<std::u16string> (*what)(const Profile&, std::u16string_view),
                const std::optional<std::u16string>& section, const std::optional<std::u16string>& file,
                Answer& a) {
  a.isList = true;
  const std::shared_ptr<const Profile> p = LoadProfile(Ptr(file));
  if (p == nullptr) return GetLastError();
  std::u16string s = section ? std::u16string(Trim(*section)) : std::u16string();
  a.items = what(*p, s);
  return ERROR_SUCCESS;
}

std::vector<std::u16string> AllSectionNames(const Profile& p, std::u16string_view) { return SectionNames(p); }

}  // namespace

// ---------------------------------------------------------------------------
// Entry points.

extern "C" DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out,
                                          DWORD size, LPCWSTR fileName) {
  if (FaultHit("GetPrivateProfileStringW")) return FailCopy(out, size);
  if (!out || size == 0) return 0;
  return CopyAnswerW(QueryString(Opt(section), Opt(key), Opt(defaultValue), Opt(fileName)), out, size);
}

extern "C" DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                                          LPCSTR fileName) {
  if (FaultHit("GetPrivateProfileStringA")) return FailCopy(out, size);
  if (!out || size == 0) return 0;
  return CopyAnswerA(QueryString(Opt(section), Opt(key), Opt(defaultValue), Opt(fileName)), out, size);
}

extern "C" UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
  if (FaultHit("GetPrivateProfileIntW")) return static_cast<UINT>(defaultValue);
  return QueryInt(Opt(section), Opt(key), defaultValue, Opt(fileName));
}

extern "C" UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  if (FaultHit("GetPrivateProfileIntA")) return static_cast<UINT>(defaultValue);
  return QueryInt(Opt(section), Opt(key), defaultValue, Opt(fileName));
}

extern "C" BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (FaultHit("WritePrivateProfileStringW")) return FALSE;
  return WriteString(Opt(section), Opt(key), Opt(value), Opt(fileName));
}

extern "C" BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (FaultHit("WritePrivateProfileStringA")) return FALSE;
  return WriteString(Opt(section), Opt(key), Opt(value), Opt(fileName));
}

extern "C" DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR fileName) {
  if (FaultHit("GetPrivateProfileSectionW")) return FailCopy(out, size);
  if (!out || size == 0) return 0;
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FailCopy(out, size);
  }
  Answer a;
  DWORD error = QueryList(SectionEntries, Opt(section), Opt(fileName), a);
  DWORD n = CopyAnswerW(a, out, size);
  SetLastError(error);
  return n;
}

extern "C" DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR fileName) {
  if (FaultHit("GetPrivateProfileSectionA")) return FailCopy(out, size);
  if (!out || size == 0) return 0;
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FailCopy(out, size);
  }
  Answer a;
  DWORD error = QueryList(SectionEntries, Opt(section), Opt(fileName), a);
  DWORD n = CopyAnswerA(a, out, size);
  SetLastError(error);
  return n;
}

extern "C" BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR entries, LPCWSTR fileName) {
  if (FaultHit("WritePrivateProfileSectionW")) return FALSE;
  std::optional<std::vector<std::u16string>> list;
  if (entries) list = SplitList(entries);
  return WriteSection(Opt(section), list, Opt(fileName));
}

extern "C" BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR fileName) {
  if (FaultHit("WritePrivateProfileSectionA")) return FALSE;
  std::optional<std::vector<std::u16string>> list;
  if (entries) list = SplitList(entries);
  return WriteSection(Opt(section), list, Opt(fileName));
}

extern "C" DWORD GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR fileName) {
  if (FaultHit("GetPrivateProfileSectionNamesW")) return FailCopy(out, size);
  if (!out || size == 0) return 0;
  Answer a;
  DWORD error = QueryList(AllSectionNames, std::nullopt, Opt(fileName), a);
  DWORD n = CopyAnswerW(a, out, size);
  SetLastError(error);
  return n;
}

extern "C" DWORD GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR fileName) {
  if (FaultHit("GetPrivateProfileSectionNamesA")) return FailCopy(out, size);
  if (!out || size == 0) return 0;
  Answer a;
  DWORD error = QueryList(AllSectionNames, std::nullopt, Opt(fileName), a);
  DWORD n = CopyAnswerA(a, out, size);
  SetLastError(error);
  return n;
}
