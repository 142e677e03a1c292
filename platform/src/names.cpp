/*
 * Compares, matches and converts names held in UTF-16. NameFoldChar is the base: equality,
 * ordering and the wildcard matcher compare single units folded by it, so they agree on which
 * letters are the same. NameMatchWildcard handles the DOS endings itself and leaves the matching
 * to MatchFrom. The two ANSI conversions read one code page table in opposite directions.
 */
#include "names.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// Code page 1252, bytes 0x80..0x9F (the rest is Latin-1). Undefined bytes
// map to the control code of the same value, as Windows does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool MatchFrom(std::u16string_view p, std::u16string_view n) {
  // Iterative '*' matcher with one backtrack point.
  size_t pi = 0, ni = 0, star = std::u16string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == u'?' || NameFoldChar(p[pi]) == NameFoldChar(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == u'*') {
      star = pi++;
      mark = ni;
    } else if (star != std::u16string_view::npos) {
      // The latest star takes one more unit of the name, and the pattern restarts just behind that
      // star. For "*ab" on "aab", b fails against the second a, mark becomes 1, and "ab" then fits
      // the rest.
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  // The name is used up here; a letter or '?' still left in the pattern has nothing to match.
  return pi == p.size();
}

}  // namespace

char16_t NameFoldChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  // 0xF7 is the division sign; 32 below it lies the multiplication sign, not its capital.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  // The capital of this letter lies outside Latin-1.
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs upper/lower as even/odd, except in 0x139..0x148
    // and 0x179..0x17E where the upper letter is odd.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // So 0x13A folds to 0x139, while 0x101 folds to 0x100.
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddUpper) return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
    return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
  }
  // 0x3C2, the final sigma, has no capital 32 below it and stays as it is.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

std::u16string NameFold(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) c = NameFoldChar(c);
  return out;
}

bool NameEqualNoCase(std::u16string_view a, std::u16string_view b) {
  // Folding keeps the number of units, so names of different length cannot be equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (NameFoldChar(a[i]) != NameFoldChar(b[i])) return false;
  return true;
}

bool NameLessNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = NameFoldChar(a[i]), y = NameFoldChar(b[i]);
    // Letters are compared as capitals, so '_' (0x5F) sorts after 'z', which counts as 0x5A.
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool NameHasWildcard(std::u16string_view pattern) {
  return pattern.find_first_of(u"*?") != std::u16string_view::npos;
}

bool NameMatchWildcard(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*" || pattern == u"*.*") return true;
  if (MatchFrom(pattern, name)) return true;
  // The pattern's dot finds no partner in a name without one, so "README.*" is tried again as
  // "README".
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" &&
      name.find(u'.') == std::u16string_view::npos)
    return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
  // A literal fit, such as "*." on "a.", was accepted above. For a name without a dot, "read*." is
  // tried as "read*".
  if (pattern.size() >= 2 && pattern.back() == u'.' && pattern != u"..") {
    if (name.find(u'.') != std::u16string_view::npos) return false;
    return MatchFrom(pattern.substr(0, pattern.size() - 1), name);
  }
  return false;
}

std::string NameToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Units 0x80 to 0x9F also go through the table: 0x81 is listed and keeps its value, 0x80 is
    // not and becomes '?'.
    char mapped = '?';
    for (size_t k = 0; k < kCp1252High.size(); ++k) {
      if (kCp1252High[k] == c) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    // A surrogate pair is one character: one '?'.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    out.push_back(mapped);
  }
  return out;
}

std::u16string NameFromAnsi(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and miss the table range.
    unsigned char b = static_cast<unsigned char>(ch);
    out.push_back((b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
  }
  return out;
}

// Null counts as empty. The bound is tested before the unit is read, so text without a zero in
// range gives max.
size_t NameLength(const WCHAR* text, size_t max) {
  if (!text) return 0;
  size_t n = 0;
  while (n < max && text[n]) ++n;
  return n;
}
