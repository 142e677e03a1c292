// UTF-16 string functions, the wsprintfW formatter and the ANSI code page
// conversions of the host layer.
#include "platform/text.h"

#include <iconv.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/host.h"
#include "text_internal.h"

namespace {

// ---------------------------------------------------------------------------
// Case folding and sort weights.

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Maps one unit to its lower-case form by range arithmetic. One unit gives exactly one unit, so
// the comparisons can walk two strings by the same index. Units outside the listed ranges,
// surrogates included, come back unchanged.
WCHAR Fold(WCHAR c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c;
  // 0xD7 is the multiplication sign sitting among the capitals; adding 32 would turn it into the
  // division sign 0xF7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<WCHAR>(c + 32);
  if (c == 0x178) return 0xFF;
  // In this block the capital is even and its small letter is the next odd value, so setting the
  // low bit folds both: 0x100 and 0x101 give 0x101.
  if (c >= 0x100 && c <= 0x137) return static_cast<WCHAR>(c | 1);
  // Here the parity is reversed, the capital being odd: 0x139 becomes 0x13A, while 0x13A stays.
  // Using c | 1 here would merge unrelated letters.
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? static_cast<WCHAR>(c + 1) : c;
  if (c >= 0x14A && c <= 0x177) return static_cast<WCHAR>(c | 1);
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? static_cast<WCHAR>(c + 1) : c;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<WCHAR>(c + 32);
  // The accented Greek capitals have no common distance to their small letters, so they are listed
  // one by one.
  if (c >= 0x386 && c <= 0x38F) {
    switch (c) {
      case 0x386: return 0x3AC;
      case 0x388: return 0x3AD;
      case 0x389: return 0x3AE;
      case 0x38A: return 0x3AF;
      case 0x38C: return 0x3CC;
      case 0x38E: return 0x3CD;
      case 0x38F: return 0x3CE;
      default: return c;
    }
  }
  if (c >= 0x410 && c <= 0x42F) return static_cast<WCHAR>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<WCHAR>(c + 80);
  // 0x482 is a sign and 0x483 to 0x489 are combining marks. They have no case and must not be
  // paired up by the parity rules.
  if (c >= 0x460 && c <= 0x4FF && c != 0x482 && !(c >= 0x483 && c <= 0x489)) {
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF))
      return static_cast<WCHAR>(c | 1);
    // These pairs start on an odd capital (0x4C1 to 0x4C2) because 0x4C0 stands apart: its small
    // letter is 0x4CF, at the far end of the run.
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? static_cast<WCHAR>(c + 1) : c;
    if (c == 0x4C0) return 0x4CF;
  }
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<WCHAR>(c + 32);
  return c;
}

bool IsUpper(WCHAR c) { return Fold(c) != c; }

// Base letter and accent rank of the Latin-1 letters (lower-case forms).
struct Latin1Letter {
  // Zero marks an entry that is no letter, which WeightOf then weighs as a symbol.
  char base;
  // Ranks only order letters that share a base. Zero is left for the plain letter, so it sorts
  // before its accented forms.
  uint8_t accent;
};
// Indexed by the folded unit minus 0xE0: 0xE9 is entry 9, base 'e' with rank 2. The order of the
// rows is therefore part of the data.
constexpr std::array<Latin1Letter, 32> kLatin1 = {{
    {'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 5}, {'a', 6}, {'a', 7},  // E0..E6
    {'c', 1},                                                              // E7
    {'e', 1}, {'e', 2}, {'e', 3}, {'e', 4},                                // E8..EB
    {'i', 1}, {'i', 2}, {'i', 3}, {'i', 4},                                // EC..EF
    {'d', 1},                                                              // F0
    {'n', 1},                                                              // F1
    {'o', 1}, {'o', 2}, {'o', 3}, {'o', 4}, {'o', 5},                      // F2..F6
    {0, 0},                                                                // F7 (division sign)
    {'o', 6},                                                              // F8
    {'u', 1}, {'u', 2}, {'u', 3}, {'u', 4},                                // F9..FC
    {'y', 1},                                                              // FD
    {'z', 9},                                                              // FE (thorn sorts after z)
    {'y', 2},                                                              // FF
}};

// Primary and secondary weight of one folded unit.
struct Weight {
  uint32_t primary;
  uint32_t secondary;
};

// Expects a unit already passed through Fold, since capitals have no weight of their own here. The
// plain 'e' gives primary 0x200650 and secondary 0; 0xE9 gives the same primary and secondary 2,
// so the two differ only at the accent level.
Weight WeightOf(WCHAR folded) {
  // The class sits above bit 19 and a UTF-16 unit needs 16 bits, so the class always decides
  // first: punctuation, digits, Latin letters, then the rest.
  constexpr uint32_t kPunct = 0, kDigit = 1u << 20, kLetter = 2u << 20, kOther = 3u << 20;
  char32_t c = folded;
  if (c >= u'0' && c <= u'9') return {kDigit | c, 0};
  if (c >= u'a' && c <= u'z') return {kLetter | (c << 4), 0};
  if (c == 0xDF) return {kLetter | (static_cast<uint32_t>('s') << 4), 8};
  if (c >= 0xE0 && c <= 0xFF && kLatin1[c - 0xE0].base)
    return {kLetter | (static_cast<uint32_t>(kLatin1[c - 0xE0].base) << 4), kLatin1[c - 0xE0].accent};
  if (c < 0xC0) return {kPunct | c, 0};
  return {kOther | c, 0};
}

int Sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Orders two strings in passes of falling importance; a later pass counts only when the earlier
// ones found no difference. Null equals null and sorts before a string. "a" comes before "B"
// although its code is larger, because the first pass sees only folded letters.
int Compare(LPCWSTR a, LPCWSTR b, bool ignoreCase) {
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  // Primary level over the whole strings first, then accents, then case.
  size_t i = 0;
  for (;; ++i) {
    if (!a[i] || !b[i]) {
      // One string ended first and is a prefix of the other at the primary level, so the shorter
      // one is less, whatever its accents or case.
      if (a[i] || b[i]) return a[i] ? 1 : -1;
      break;
    }
    Weight wa = WeightOf(Fold(a[i])), wb = WeightOf(Fold(b[i]));
    if (wa.primary != wb.primary) return wa.primary < wb.primary ? -1 : 1;
  }
  // Both strings have length i from here on, so the later passes need no check for the terminator.
  for (size_t k = 0; k < i; ++k) {
    Weight wa = WeightOf(Fold(a[k])), wb = WeightOf(Fold(b[k]));
    if (wa.secondary != wb.secondary) return wa.secondary < wb.secondary ? -1 : 1;
  }
  if (ignoreCase) return 0;
  for (size_t k = 0; k < i; ++k) {
    bool ua = IsUpper(a[k]), ub = IsUpper(b[k]);
    // With letters and accents equal, the small letter sorts first: "a" is less than "A".
    if (ua != ub) return ua ? 1 : -1;
  }
  // Final tie-break by code unit, so that a case-sensitive result of 0 means the strings are
  // identical.
  for (size_t k = 0; k < i; ++k)
    if (a[k] != b[k]) return Sign(static_cast<long long>(a[k]) - b[k]);
  return 0;
}

// ---------------------------------------------------------------------------
// The formatter.

class Sink {
 public:
  // The buffer belongs to the caller. The capacity counts units and includes the terminator.
  Sink(WCHAR* out, size_t capacity) : out_(out), cap_(capacity) {}
  // Keeps one unit free for the terminator: a capacity of 4 takes three characters, and the fourth
  // is dropped and noted as a cut. Written as len_ + 1 < cap_ because cap_ - 1 would wrap around
  // for a capacity of 0.
  void Put(WCHAR c) {
    if (len_ + 1 < cap_)
      out_[len_++] = c;
    else
      cut_ = true;
  }
  void Repeat(WCHAR c, long n) {
    for (long k = 0; k < n; ++k) Put(c);
  }
  // Terminates; returns the length or -1 when cut.
  int Finish() {
    if (cap_ == 0) return -1;
    // A cut may have fallen between the halves of a surrogate pair. The stranded high half is
    // removed, so the length can shrink here and should be read after this call.
    if (cut_ && len_ > 0 && IsHighSurrogate(out_[len_ - 1])) --len_;
    out_[len_] = 0;
    return cut_ ? -1 : static_cast<int>(len_);
  }
  size_t Length() const { return len_; }
  bool Cut() const { return cut_; }

 private:
  WCHAR* out_;
  size_t cap_;
  size_t len_ = 0;
  bool cut_ = false;
};

struct Spec {
  bool left = false;
  bool alt = false;
  bool zero = false;
  long width = 0;
  // -1 means that no precision was given, which differs from 0: "%.0s" prints nothing, "%s" the
  // whole string.
  long precision = -1;
};

// Pads characters and strings to the width but never shortens them. The zero flag works for text
// as well when it is right-aligned: "%05s" with "ab" gives "000ab".
void PutPadded(Sink& sink, const Spec& spec, const WCHAR* text, size_t len) {
  long pad = spec.width > static_cast<long>(len) ? spec.width - static_cast<long>(len) : 0;
  if (!spec.left) sink.Repeat(spec.zero ? u'0' : u' ', pad);
  for (size_t k = 0; k < len; ++k) sink.Put(text[k]);
  if (spec.left) sink.Repeat(u' ', pad);
}

// Writes padding, prefix, zeros and digits in that order. For "%#06x" with 255 there are two
// digits and a two-character prefix, so the body is 4 and the pad 2, giving "0x00ff". The sign
// comes in separately because the magnitude is unsigned.
void PutNumber(Sink& sink, const Spec& spec, uint64_t magnitude, bool negative, int base, bool upper) {
  WCHAR digits[32];
  size_t n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Digits come out lowest first and are written backwards at the end. The loop runs at least
  // once, so the value 0 prints "0". A 64-bit value needs at most 20 decimal digits, which fits
  // the array.
  do {
    digits[n++] = static_cast<WCHAR>(set[magnitude % base]);
    magnitude /= base;
  } while (magnitude && n < std::size(digits));
  long precision = spec.precision > 64 ? 64 : spec.precision;
  long zeros = precision > static_cast<long>(n) ? precision - static_cast<long>(n) : 0;
  WCHAR prefix[2];
  size_t prefixLen = 0;
  if (negative) prefix[prefixLen++] = u'-';
  if (spec.alt && base == 16) {
    prefix[prefixLen++] = u'0';
    prefix[prefixLen++] = upper ? u'X' : u'x';
  }
  long body = static_cast<long>(prefixLen) + zeros + static_cast<long>(n);
  long pad = spec.width > body ? spec.width - body : 0;
  // An explicit precision or left alignment switches zero padding off: "%06.3d" with 5 gives three
  // spaces and "005".
  bool zeroPad = spec.zero && !spec.left && spec.precision < 0;
  if (!spec.left && !zeroPad) sink.Repeat(u' ', pad);
  for (size_t k = 0; k < prefixLen; ++k) sink.Put(prefix[k]);
  // The zeros go after the sign or 0x prefix and the spaces before it, which is why the padding is
  // split around the prefix.
  if (zeroPad) sink.Repeat(u'0', pad);
  sink.Repeat(u'0', zeros);
  while (n) sink.Put(digits[--n]);
  if (spec.left) sink.Repeat(u' ', pad);
}

// Advances the caller's pointer past the digits and returns 0 when there are none, so "%.s" means
// precision 0.
long ReadNumber(const WCHAR*& f) {
  long v = 0;
  while (*f >= u'0' && *f <= u'9') {
    // Once the value reaches 100000 further digits are skipped but not added. The result stays at
    // or below 999999 and cannot overflow: "1234567" reads as 123456.
    if (v < 100000) v = v * 10 + (*f - u'0');
    ++f;
  }
  return v;
}

// Walks the format once, copying plain characters and parsing each specification as flags, width,
// precision, size and type. Arguments are fetched in that same walk, so the type passed to va_arg
// must match what the caller pushed or the later arguments go wrong.
void FormatInto(Sink& sink, const WCHAR* f, va_list args) {
  while (*f) {
    if (*f != u'%') {
      sink.Put(*f++);
      continue;
    }
    ++f;
    // A format that ends inside a specification stops here or at the type check below; the
    // unfinished part prints nothing.
    if (!*f) break;
    Spec spec;
    // Flags come in any order and may repeat. The loop takes leading zeros before the width is
    // read, so "%05d" means the zero flag and width 5.
    for (;; ++f) {
      if (*f == u'-')
        spec.left = true;
      else if (*f == u'#')
        spec.alt = true;
      else if (*f == u'0')
        spec.zero = true;
      else
        break;
    }
    spec.width = ReadNumber(f);
    if (*f == u'.') {
      ++f;
      spec.precision = ReadNumber(f);
    }
    enum class Size { Plain, Short, Long, Wide64 } size = Size::Plain;
    if (*f == u'l' || *f == u'w') {
      size = Size::Long;
      ++f;
    } else if (*f == u'h') {
      size = Size::Short;
      ++f;
    } else if (f[0] == u'I' && f[1] == u'6' && f[2] == u'4') {
      // The three tests before this stop at the first mismatch, so a format ending after "I" is
      // not read beyond its terminator.
      size = Size::Wide64;
      f += 3;
    } else if (f[0] == u'I' && f[1] == u'3' && f[2] == u'2') {
      // The size stays Plain, since an int argument already has 32 bits.
      f += 3;
    }
    WCHAR type = *f;
    if (!type) break;
    ++f;
    switch (type) {
      case u'd':
      case u'i': {
        int64_t v;
        if (size == Size::Wide64)
          v = va_arg(args, long long);
        else if (size == Size::Short)
          v = static_cast<short>(va_arg(args, int));
        else
          v = va_arg(args, int);  // LONG is 32 bits, as on Windows
        // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
        // counterpart does not fit int64_t.
        uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        PutNumber(sink, spec, mag, v < 0, 10, false);
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        uint64_t v;
        if (size == Size::Wide64)
          v = va_arg(args, unsigned long long);
        else if (size == Size::Short)
          v = static_cast<unsigned short>(va_arg(args, unsigned int));
        else
          v = va_arg(args, unsigned int);
        PutNumber(sink, spec, v, false, type == u'u' ? 10 : 16, type == u'X');
        break;
      }
      case u'p': {
        Spec ptr = spec;
        // Without a precision a pointer is filled with zeros to 16 digits, in upper case. The
        // change is made on a copy of the specification.
        if (ptr.precision < 0) ptr.precision = 16;
        PutNumber(sink, ptr, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, 16, true);
        break;
      }
      case u'c':
      case u'C': {
        // The lower-case type is wide unless marked 'h'; the upper-case type is narrow unless
        // marked 'l' or 'w'. Strings below follow the same rule.
        bool narrow = (type == u'c') ? size == Size::Short : size != Size::Long;
        int v = va_arg(args, int);
        WCHAR ch;
        if (narrow) {
          char b = static_cast<char>(v);
          std::u16string w;
          TextAnsiToWide(std::string_view(&b, 1), w);
          ch = w.empty() ? u'?' : w[0];
        } else {
          ch = static_cast<WCHAR>(v);
        }
        PutPadded(sink, spec, &ch, 1);
        break;
      }
      case u's':
      case u'S': {
        bool narrow = (type == u's') ? size == Size::Short : size != Size::Long;
        const void* p = va_arg(args, const void*);
        std::u16string text;
        if (!p) {
          text = u"(null)";
        } else if (narrow) {
          // Twice the precision in bytes is enough, because the double-byte pages use at most two
          // bytes for a character. "%.4hs" looks at no more than 8 bytes, so such a source needs
          // no terminator after them.
          const char* s = static_cast<const char*>(p);
          size_t n = 0;
          // With a precision only that many characters are looked at.
          size_t limit = spec.precision >= 0 ? static_cast<size_t>(spec.precision) * 2 : SIZE_MAX;
          while (n < limit && s[n]) ++n;
          TextAnsiToWide(std::string_view(s, n), text);
        } else {
          const WCHAR* s = static_cast<const WCHAR*>(p);
          // With a precision the source may lack a terminator, as StrLenW stops at the limit.
          size_t limit = spec.precision >= 0 ? static_cast<size_t>(spec.precision) : SIZE_MAX;
          text.assign(s, StrLenW(s, limit));
        }
        // Eight single bytes read for "%.4hs" decode to eight characters, so the text is still cut
        // here. The "(null)" text is cut too: "%.3s" gives "(nu".
        if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision)) text.resize(spec.precision);
        PutPadded(sink, spec, text.data(), text.size());
        break;
      }
      // No argument is fetched, and the flags and width already parsed are dropped: "%5%" prints a
      // single "%".
      default:
        // "%%" and any character that is no format type stand for themselves.
        sink.Put(type);
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Code pages.

struct LeadRange {
  // Both ends are inclusive. A first value of 0 marks an unused slot.
  uint8_t first;
  uint8_t last;
};

struct CodePage {
  UINT id;
  const char* iconvName;  // null: converted by our own tables
  // Slots are filled from the front, and IsDbcs relies on it by looking at the first one only. A
  // single-byte page leaves them all zero.
  std::array<LeadRange, 3> lead;
  WCHAR wideDefault;  // what an undefined byte sequence becomes
};

constexpr CodePage kCodePages[] = {
    {437, "CP437", {}, u'?'},
    {850, "CP850", {}, u'?'},
    {874, "CP874", {}, u'?'},
    {932, "CP932", {{{0x81, 0x9F}, {0xE0, 0xFC}}}, u'\u30FB'},
    {936, "CP936", {{{0x81, 0xFE}}}, u'?'},
    {949, "CP949", {{{0x81, 0xFE}}}, u'?'},
    {950, "CP950", {{{0x81, 0xFE}}}, u'?'},
    {1250, "CP1250", {}, u'?'},
    {1251, "CP1251", {}, u'?'},
    {1252, nullptr, {}, u'?'},
    {1253, "CP1253", {}, u'?'},
    {1254, "CP1254", {}, u'?'},
    {1255, "CP1255", {}, u'?'},
    {1256, "CP1256", {}, u'?'},
    {1257, "CP1257", {}, u'?'},
    {1258, "CP1258", {}, u'?'},
    {1361, "CP1361", {{{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}}, u'?'},
    {10000, "MACINTOSH", {}, u'?'},
};

// The result points into the constant table and stays valid. Symbolic pages and UTF-8 have no row,
// so callers resolve the former and branch on the latter before they dereference it.
const CodePage* FindCodePage(UINT id) {
  for (const auto& cp : kCodePages)
    if (cp.id == id) return &cp;
  return nullptr;
}

bool IsLead(const CodePage& cp, uint8_t b) {
  // Without the test of r.first, byte 0 would match the unused slots, whose range is 0 to 0.
  for (const auto& r : cp.lead)
    if (r.first && b >= r.first && b <= r.last) return true;
  return false;
}

bool IsDbcs(const CodePage& cp) { return cp.lead[0].first != 0; }

// Windows-1252 bytes 0x80..0x9F (the rest of the page is Latin-1).
constexpr std::array<WCHAR, 32> k1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns the byte, or -1 when there is none, since 0 is itself a valid byte. U+20AC is entry 0 of
// the table and gives 0x80.
int From1252(WCHAR c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (size_t k = 0; k < k1252High.size(); ++k)
    if (k1252High[k] == c) return static_cast<int>(0x80 + k);
  return -1;
}

// One iconv descriptor per code page and direction, per thread.
class IconvCache {
 public:
  ~IconvCache() {
    // A failed iconv_open is stored in the map as well, and that value must not be closed.
    for (auto& [key, cd] : map_)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  // Opens a descriptor on first use and keeps even a failure, so a missing converter is not looked
  // up again for each character. The page must have an iconv name. "UTF-16LE" fixes the byte
  // order, so no byte order mark takes part.
  iconv_t Get(const CodePage& cp, bool toWide) {
    auto key = std::make_pair(cp.id, toWide);
    auto it = map_.find(key);
    if (it != map_.end()) return it->second;
    iconv_t cd = toWide ? iconv_open("UTF-16LE", cp.iconvName) : iconv_open(cp.iconvName, "UTF-16LE");
    map_[key] = cd;
    return cd;
  }

 private:
  std::map<std::pair<UINT, bool>, iconv_t> map_;
};
// An iconv descriptor carries conversion state and must not be used by two threads at once; a
// cache per thread avoids a lock.
thread_local IconvCache t_iconv;

// Converts one character through iconv; false when it has no mapping.
bool IconvOne(iconv_t cd, const char* in, size_t inLen, char* out, size_t outCap, size_t& outLen) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // The descriptor is reused, so its state is reset first; otherwise an earlier character could
  // affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* ip = const_cast<char*>(in);
  size_t il = inLen;
  char* op = out;
  size_t ol = outCap;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  // Input left over counts as a failure too: the bytes passed in must form exactly one complete
  // character.
  if (r == static_cast<size_t>(-1) || il != 0) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  // Some converters hold back a base letter in case a combining mark follows. This flush writes it
  // out, and the output length is taken afterwards.
  if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
  outLen = outCap - ol;
  return outLen > 0;
}

// Bytes of the code page to UTF-16; false (with strict) at the first
// undefined sequence, else such sequences become the page's default.
bool DecodeAnsi(const CodePage& cp, std::string_view in, bool strict, std::u16string& out) {
  out.clear();
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    uint8_t b = static_cast<uint8_t>(in[i]);
    // ASCII bypasses iconv in every page, so 0x5C stays a backslash whatever the converter's table
    // says. Trail bytes do not get here, as a complete pair is skipped as a whole.
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    if (!cp.iconvName) {  // 1252
      // Each byte has an entry here, so strict mode never fails for this page: 0x80 gives U+20AC
      // and 0xA9 gives U+00A9.
      out.push_back(b < 0xA0 ? k1252High[b - 0x80] : static_cast<WCHAR>(b));
      ++i;
      continue;
    }
    size_t len = 1;
    if (IsDbcs(cp) && IsLead(cp, b)) {
      // Only the lead byte is replaced when it stands last or before a byte below 0x30. The next
      // byte is then decoded by itself, so a line feed or terminator after a stray lead byte
      // survives.
      if (i + 1 >= in.size() || static_cast<uint8_t>(in[i + 1]) < 0x30) {
        if (strict) return false;
        out.push_back(cp.wideDefault);
        ++i;
        continue;
      }
      len = 2;
    }
    char buf[8];
    size_t got = 0;
    if (IconvOne(t_iconv.Get(cp, true), in.data() + i, len, buf, sizeof buf, got) && got % 2 == 0) {
      // The converter's bytes are joined low byte first, independent of the host's byte order. One
      // sequence may yield several units.
      for (size_t k = 0; k < got; k += 2)
        out.push_back(static_cast<WCHAR>(static_cast<uint8_t>(buf[k]) | (static_cast<uint8_t>(buf[k + 1]) << 8)));
    } else {
      if (strict) return false;
      out.push_back(cp.wideDefault);
    }
    i += len;
  }
  return true;
}

// UTF-16 to the code page's bytes; unmappable characters become def (and
// set *usedDefault).
void EncodeAnsi(const CodePage& cp, std::u16string_view in, std::string_view def, bool* usedDefault,
                std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    WCHAR c = in[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (!cp.iconvName) {
      int b = From1252(c);
      if (b >= 0) {
        out.push_back(static_cast<char>(b));
        continue;
      }
    } else {
      // A proper surrogate pair goes to iconv as one character of four bytes; a lone high half is
      // not tried at all.
      size_t units = (IsHighSurrogate(c) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) ? 2 : 1;
      char src[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8), 0, 0};
      if (units == 2) {
        src[2] = static_cast<char>(in[i + 1] & 0xFF);
        src[3] = static_cast<char>(in[i + 1] >> 8);
      }
      char buf[16];
      size_t got = 0;
      if (!IsHighSurrogate(c) || units == 2) {
        if (IconvOne(t_iconv.Get(cp, false), src, units * 2, buf, sizeof buf, got)) {
          out.append(buf, got);
          // The loop's own increment covers one unit, so just the second half of a pair is added
          // here.
          i += units - 1;
          continue;
        }
      }
      // Without a mapping each unit of a pair gets its own default, as in
      // the single-byte pages.
      if (units == 2) {
        out.append(def);
        ++i;
      }
    }
    // The default may be two bytes long for a double-byte page. The flag is set but never cleared
    // here, so the caller must start it at false.
    out.append(def);
    if (usedDefault) *usedDefault = true;
  }
}

// Strict UTF-8 decoding (no overlong forms, no surrogates, nothing above
// U+10FFFF); each bad sequence becomes U+FFFD unless strict.
bool DecodeUtf8(std::string_view in, bool strict, std::u16string& out) {
  out.clear();
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    uint8_t b = static_cast<uint8_t>(in[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    size_t need;
    char32_t c;
    // Limits for the next continuation byte. After the first one they return to the full range.
    uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      c = b & 0x0F;
      // These four lead bytes narrow the first continuation byte: E0 and F0 to exclude overlong
      // forms, ED to exclude surrogates, F4 to stay within U+10FFFF. C0, C1 and F5 upwards are
      // refused as lead bytes below.
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      if (strict) return false;
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k <= need && i + k < in.size(); ++k) {
      uint8_t n = static_cast<uint8_t>(in[i + k]);
      if (n < lo || n > hi) break;
      lo = 0x80;
      hi = 0xBF;
      c = (c << 6) | (n & 0x3F);
    }
    if (k <= need) {  // truncated or bad continuation: the maximal part is one error
      if (strict) return false;
      out.push_back(0xFFFD);
      // k counts the lead byte and the continuations accepted. For E2 82 41 it is 2, so one U+FFFD
      // is written and 41 is then read as "A".
      i += k;
      continue;
    }
    i += need + 1;
    // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and
    // whose lower ten bits 0x200 give 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<WCHAR>(0xD800 + (c >> 10)));
      out.push_back(static_cast<WCHAR>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<WCHAR>(c));
    }
  }
  return true;
}

bool EncodeUtf8(std::u16string_view in, bool strict, std::string& out) {
  // Strict mode checks the pairing of surrogates before converting, so a failure returns false
  // with out untouched. Without strict the function always succeeds.
  if (strict) {
    for (size_t i = 0; i < in.size(); ++i) {
      if (IsHighSurrogate(in[i]) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
        ++i;
      } else if (IsHighSurrogate(in[i]) || IsLowSurrogate(in[i])) {
        return false;
      }
    }
  }
  out = HostToUtf8(in);  // lone surrogates become U+FFFD
  return true;
}

// The host's ANSI and OEM code pages: fixed while a process runs, as on
// Windows, so they are worked out again only for a new reading of the
// process's fixed facts (a fact set by this process, another root).
std::mutex g_acpLock;
// Guarded by g_acpLock. The two pages belong to the reading in source and are replaced together
// with it; an empty source means nothing has been worked out yet.
struct AcpCache {
  std::optional<HostFactView> source;
  UINT acp = 1252;
  UINT oemcp = 437;
} g_acp;

void CurrentCodePages(UINT& acp, UINT& oemcp) {
  const HostFactView facts = HostFactView::FixedForProcess();
  std::lock_guard<std::mutex> hold(g_acpLock);
  if (g_acp.source.has_value() && g_acp.source->SameReading(facts)) {
    acp = g_acp.acp;
    oemcp = g_acp.oemcp;
    return;
  }
  UINT a = 1252, o = 437;
  long v = facts.GetInt("acp", 1252);
  // The sign is tested before the cast, as a negative value would become a large page number. A
  // page without a row, UTF-8 included, leaves the default, so the result can always be found in
  // the table.
  if (v > 0 && FindCodePage(static_cast<UINT>(v))) a = static_cast<UINT>(v);
  v = facts.GetInt("oemcp", 437);
  if (v > 0 && FindCodePage(static_cast<UINT>(v))) o = static_cast<UINT>(v);
  g_acp.source = facts;
  g_acp.acp = a;
  g_acp.oemcp = o;
  acp = a;
  oemcp = o;
}

// Resolves the symbolic code pages; 0 when the page is unknown.
UINT ResolveCodePage(UINT codePage) {
  // Callers rely on this rule: a result other than 0 is either CP_UTF8 or has a row in kCodePages,
  // so FindCodePage may be dereferenced once UTF-8 is ruled out.
  UINT acp, oemcp;
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
      CurrentCodePages(acp, oemcp);
      return acp;
    case CP_OEMCP:
      CurrentCodePages(acp, oemcp);
      return oemcp;
    case CP_MACCP:
      return 10000;
    case CP_UTF8:
      return CP_UTF8;
    default:
      return FindCodePage(codePage) ? codePage : 0;
  }
}

// The charsets of TranslateCharsetInfo with their code page and font
// signature bit.
struct CharsetRow {
  UINT charset;
  UINT codePage;
  // A bit number, not a mask; the first word of the signature is built by shifting 1 by it.
  int csbBit;
};
constexpr CharsetRow kCharsets[] = {
    {ANSI_CHARSET, 1252, 0},        {EASTEUROPE_CHARSET, 1250, 1}, {RUSSIAN_CHARSET, 1251, 2},
    {GREEK_CHARSET, 1253, 3},       {TURKISH_CHARSET, 1254, 4},    {HEBREW_CHARSET, 1255, 5},
    {ARABIC_CHARSET, 1256, 6},      {BALTIC_CHARSET, 1257, 7},     {THAI_CHARSET, 874, 16},
    {SHIFTJIS_CHARSET, 932, 17},    {GB2312_CHARSET, 936, 18},     {HANGUL_CHARSET, 949, 19},
    {CHINESEBIG5_CHARSET, 950, 20}, {JOHAB_CHARSET, 1361, 21},
};

}  // namespace

// ---------------------------------------------------------------------------
// Internal conversions shared with the profile functions.

UINT TextAnsiCodePage() { return ResolveCodePage(CP_ACP); }

// Malformed input is replaced, not reported. False means the page is unknown, and out is then
// unchanged.
bool TextAnsiToWide(std::string_view in, std::u16string& out, UINT codePage) {
  UINT cp = ResolveCodePage(codePage);
  if (!cp) return false;
  if (cp == CP_UTF8) return DecodeUtf8(in, false, out);
  return DecodeAnsi(*FindCodePage(cp), in, false, out);
}

bool TextWideToAnsi(std::u16string_view in, std::string& out, UINT codePage) {
  UINT cp = ResolveCodePage(codePage);
  if (!cp) return false;
  if (cp == CP_UTF8) return EncodeUtf8(in, false, out);
  EncodeAnsi(*FindCodePage(cp), in, "?", nullptr, out);
  return true;
}

bool TextIsLeadByte(UINT codePage, uint8_t b) {
  UINT cp = ResolveCodePage(codePage);
  // An unknown page resolves to 0, which has no row, so it ends as false like UTF-8 does.
  const CodePage* page = cp == CP_UTF8 ? nullptr : FindCodePage(cp);
  return page && IsLead(*page, b);
}

// ---------------------------------------------------------------------------
// Windows string functions.

extern "C" int lstrlenW(LPCWSTR s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  // Longer strings are reported as INT32_MAX because the return type is int.
  return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

extern "C" LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  size_t k = 0;
  // Copying before testing carries the terminator along, also for an empty source. There is no
  // bound: the destination must have room for the source and its terminator.
  do {
    dst[k] = src[k];
  } while (src[k++]);
  return dst;
}

// n counts units including the terminator: "hello" with n = 4 gives "hel". With n of 0 or less dst
// is left as it is, and a null source gives an empty string.
extern "C" LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n) {
  if (!dst) return nullptr;
  if (n <= 0) return dst;
  int k = 0;
  if (src)
    for (; k < n - 1 && src[k]; ++k) dst[k] = src[k];
  dst[k] = 0;
  return dst;
}

extern "C" LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  lstrcpyW(dst + lstrlenW(dst), src);
  return dst;
}

extern "C" int lstrcmpW(LPCWSTR a, LPCWSTR b) { return Compare(a, b, false); }
extern "C" int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return Compare(a, b, true); }

// The output has no size parameter, so the buffer must hold WSPRINTF_LIMIT units. Longer text is
// cut there and the shortened length returned, unlike StrVFormatW, which reports a cut as -1.
extern "C" int wvsprintfW(LPWSTR out, LPCWSTR fmt, va_list args) {
  if (!out || !fmt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return out ? (out[0] = 0, 0) : 0;
  }
  Sink sink(out, WSPRINTF_LIMIT);
  va_list copy;
  // Formatting consumes a copy, so the caller's own argument list is not advanced.
  va_copy(copy, args);
  FormatInto(sink, fmt, copy);
  va_end(copy);
  // Must come before Length, as it may still drop half a surrogate pair.
  sink.Finish();
  return static_cast<int>(sink.Length());
}

extern "C" int wsprintfW(LPWSTR out, LPCWSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = wvsprintfW(out, fmt, args);
  va_end(args);
  return n;
}

// Returns maxChars when no terminator lies within that many units, and does not read the unit
// after them.
size_t StrLenW(LPCWSTR s, size_t maxChars) {
  if (!s) return 0;
  size_t n = 0;
  while (n < maxChars && s[n]) ++n;
  return n;
}

// Returns 1 when the whole source fits, and 0 when it was cut or an argument is unusable. With a
// usable buffer the result is terminated in either case.
int StrCopyW(LPWSTR dst, size_t capacity, LPCWSTR src) {
  if (!dst || capacity == 0) return 0;
  if (!src) {
    dst[0] = 0;
    return 0;
  }
  size_t n = StrLenW(src, capacity);
  if (n < capacity) {
    std::memcpy(dst, src, n * sizeof(WCHAR));
    dst[n] = 0;
    return 1;
  }
  n = capacity - 1;
  // Keeps a surrogate pair whole. With capacity 4 and "ab" followed by a pair, n is 3 and would
  // end on the high half, so it drops to 2. Reading src[n] is allowed because the scan found
  // capacity units without a terminator.
  if (n > 0 && IsHighSurrogate(src[n - 1]) && IsLowSurrogate(src[n])) --n;
  std::memcpy(dst, src, n * sizeof(WCHAR));
  dst[n] = 0;
  return 0;
}

int StrCatW(LPWSTR dst, size_t capacity, LPCWSTR src) {
  if (!dst || capacity == 0) return 0;
  size_t used = StrLenW(dst, capacity);
  // No terminator within the capacity means dst is not a string that can be extended, and it is
  // left alone.
  if (used >= capacity) return 0;
  return StrCopyW(dst + used, capacity - used, src ? src : u"");
}

bool StrEqualIW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return a == b;
  for (size_t k = 0;; ++k) {
    if (Fold(a[k]) != Fold(b[k])) return false;
    // One check is enough: the folded units are equal and Fold yields 0 only for 0, so both
    // strings end here.
    if (!a[k]) return true;
  }
}

WCHAR StrFoldW(WCHAR c) { return Fold(c); }

// Returns the length, or -1 when the text was cut. A cut text is still terminated and usable.
int StrVFormatW(LPWSTR out, size_t capacity, LPCWSTR fmt, va_list args) {
  if (!out || capacity == 0) return -1;
  if (!fmt) {
    out[0] = 0;
    return -1;
  }
  Sink sink(out, capacity);
  va_list copy;
  va_copy(copy, args);
  FormatInto(sink, fmt, copy);
  va_end(copy);
  return sink.Finish();
}

int StrFormatW(LPWSTR out, size_t capacity, LPCWSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = StrVFormatW(out, capacity, fmt, args);
  va_end(args);
  return n;
}

// ---------------------------------------------------------------------------
// Code page conversions.

extern "C" int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                                   int dstChars) {
  // -1 is the one negative length allowed and means a terminated string. Source and destination
  // must not be the same address.
  if (!src || srcBytes == 0 || srcBytes < -1 || dstChars < 0 || (dstChars > 0 && !dst) ||
      (dst && static_cast<const void*>(src) == static_cast<const void*>(dst))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT cp = ResolveCodePage(codePage);
  if (!cp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-8 takes no flag but the strict one. The other pages accept more, but not precomposed and
  // composite together.
  if (cp == CP_UTF8 ? (flags & ~MB_ERR_INVALID_CHARS) != 0
                    : ((flags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) != 0 ||
                       (flags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // With -1 the terminator is converted and counted: "abc" returns 4. With an explicit length no
  // terminator is added to the output.
  size_t len = srcBytes == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcBytes);
  bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  std::u16string wide;
  bool ok = cp == CP_UTF8 ? DecodeUtf8(std::string_view(src, len), strict, wide)
                          : DecodeAnsi(*FindCodePage(cp), std::string_view(src, len), strict, wide);
  if (!ok) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (wide.size() > INT32_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A size of 0 asks for the required length, and dst is not written even if given.
  if (dstChars == 0) return static_cast<int>(wide.size());
  // The text was converted in full beforehand, so a buffer that is too small receives nothing
  // instead of a part.
  if (wide.size() > static_cast<size_t>(dstChars)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, wide.data(), wide.size() * sizeof(WCHAR));
  return static_cast<int>(wide.size());
}

extern "C" int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst, int dstBytes,
                                   LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!src || srcChars == 0 || srcChars < -1 || dstBytes < 0 || (dstBytes > 0 && !dst) ||
      (dst && static_cast<const void*>(src) == static_cast<const void*>(dst))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT cp = ResolveCodePage(codePage);
  if (!cp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = srcChars == -1 ? static_cast<size_t>(lstrlenW(src)) + 1 : static_cast<size_t>(srcChars);
  std::string bytes;
  if (cp == CP_UTF8) {
    // UTF-8 can express every character, so a default character has no meaning there and both
    // parameters must be null.
    if (defaultChar || usedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (flags & ~WC_ERR_INVALID_CHARS) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    if (!EncodeUtf8(std::u16string_view(src, len), (flags & WC_ERR_INVALID_CHARS) != 0, bytes)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    if (flags & ~(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    const CodePage& page = *FindCodePage(cp);
    std::string def = "?";
    if (defaultChar) {
      def.assign(1, defaultChar[0]);
      // The second byte is used only when the first is a lead byte of this page; otherwise the
      // default is that single byte.
      if (IsDbcs(page) && IsLead(page, static_cast<uint8_t>(defaultChar[0])) && defaultChar[1])
        def.push_back(defaultChar[1]);
    }
    bool used = false;
    EncodeAnsi(page, std::u16string_view(src, len), def, &used, bytes);
    // Set before the size checks, so the caller also learns it from a length query or a call that
    // fails for lack of room.
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  }
  if (bytes.size() > INT32_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dstBytes == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<size_t>(dstBytes)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

extern "C" UINT GetACP() { return TextAnsiCodePage(); }

extern "C" UINT GetOEMCP() { return ResolveCodePage(CP_OEMCP); }

extern "C" BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar) {
  UINT cp = ResolveCodePage(codePage);
  if (!cp || cp == CP_UTF8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return IsLead(*FindCodePage(cp), testChar) ? TRUE : FALSE;
}

extern "C" BOOL IsDBCSLeadByte(BYTE testChar) { return IsDBCSLeadByteEx(CP_ACP, testChar); }

extern "C" BOOL TranslateCharsetInfo(DWORD* src, LPCHARSETINFO cs, DWORD flags) {
  if (!cs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const CharsetRow* found = nullptr;
  // For a charset or code page the pointer itself carries the number and is not dereferenced; a
  // null src is thus ANSI_CHARSET, which is 0. Only TCI_SRCFONTSIG reads through it.
  const auto value = static_cast<UINT>(reinterpret_cast<uintptr_t>(src));
  for (const auto& row : kCharsets) {
    bool match = false;
    switch (flags) {
      case TCI_SRCCODEPAGE: match = row.codePage == value; break;
      case TCI_SRCCHARSET: match = row.charset == value; break;
      // The rows are in order of their bits, so the lowest known bit of a signature wins: a mask
      // of 6 has bits 1 and 2 set and yields code page 1250.
      case TCI_SRCFONTSIG: match = src && (src[0] & (1u << row.csbBit)); break;
      default: break;
    }
    if (match) {
      found = &row;
      break;
    }
  }
  // Without a match, which includes an unknown flags value, *cs stays untouched.
  if (!found) return FALSE;
  *cs = CHARSETINFO{};
  cs->ciCharset = found->charset;
  cs->ciACP = found->codePage;
  // The signature returned names just this one page: 932 has bit 17 and gives 0x20000.
  cs->fs.fsCsb[0] = 1u << found->csbBit;
  return TRUE;
}
