// ANSI and UTF-16 conversion with whole-character cuts.
#include "settings/model/text_convert.h"

#include <cstring>
#include <vector>

#include "platform/text.h"

size_t TextAnsiCut(const char* text, size_t n, size_t maxBytes, const ModelLeadBytes& leadBytes) {
  size_t used = 0;
  while (used < n) {
    // A lead byte that is the last byte of text has no partner and counts as one. For "a", 0x82,
    // 0xA0, "b" with maxBytes 2, "a" uses 1 and the next character would reach 3, so the cut is 1.
    const size_t width = leadBytes.lead[static_cast<unsigned char>(text[used])] && used + 1 < n ? 2 : 1;
    if (used + width > maxBytes) break;
    used += width;
  }
  return used;
}

size_t TextWideCut(const char16_t* text, size_t n, size_t maxUnits) {
  size_t used = 0;
  while (used < n) {
    // Only a high surrogate followed by a low one counts as two units; a lone surrogate counts as
    // one.
    const bool pair = text[used] >= 0xD800 && text[used] <= 0xDBFF && used + 1 < n && text[used + 1] >= 0xDC00 &&
                      text[used + 1] <= 0xDFFF;
    const size_t width = pair ? 2 : 1;
    if (used + width > maxUnits) break;
    used += width;
  }
  return used;
}

// The table of the code page asked for last on this thread: every
// conversion cuts with it, and the code page rarely changes.
ModelLeadBytes TextAnsiLeadBytes() {
  thread_local UINT built = 0;
  thread_local ModelLeadBytes table;
  const UINT codePage = GetACP();
  // built starts at 0, so a code page of 0 would look already built; it is rebuilt each time
  // instead.
  if (built != codePage || codePage == 0) {
    table = ModelLeadBytes{};
    for (int b = 0x80; b < 0x100; ++b) table.lead[b] = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b)) != FALSE;
    built = codePage;
  }
  return table;
}

char16_t* StrAnsiToWide(char16_t* out, const char* in, int len) {
  if (out == nullptr || len < 1) return out;
  // Written before in is read, so the two buffers must not overlap.
  out[0] = u'\0';
  if (in == nullptr) return out;
  const size_t inBytes = std::strlen(in);
  // The length is passed on as an int, so longer text yields an empty result.
  if (inBytes == 0 || inBytes > 0x7FFFFFFF) return out;
  // The first call only measures. The second must produce exactly that many units, or out stays
  // empty.
  const int units = MultiByteToWideChar(CP_ACP, 0, in, static_cast<int>(inBytes), nullptr, 0);
  if (units <= 0) return out;
  try {
    std::vector<char16_t> wide(static_cast<size_t>(units));
    if (MultiByteToWideChar(CP_ACP, 0, in, static_cast<int>(inBytes), wide.data(), units) != units) return out;
    // Keeps one unit free for the NUL: with len 4, "abcdef" becomes "abc".
    const size_t keep = TextWideCut(wide.data(), wide.size(), static_cast<size_t>(len) - 1);
    std::memcpy(out, wide.data(), keep * sizeof(char16_t));
    out[keep] = u'\0';
  } catch (...) {
    out[0] = u'\0';
  }
  return out;
}

char* StrWideToAnsi(char* out, const char16_t* in, int len) {
  if (out == nullptr || len < 1) return out;
  // These zeros also terminate the result, since at most len - 1 bytes are copied over them.
  std::memset(out, 0, static_cast<size_t>(len));
  if (in == nullptr) return out;
  size_t units = 0;
  while (in[units] != u'\0' && units < 0x7FFFFFFF) ++units;
  if (units == 0) return out;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, in, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return out;
  try {
    std::vector<char> ansi(static_cast<size_t>(bytes));
    if (WideCharToMultiByte(CP_ACP, 0, in, static_cast<int>(units), ansi.data(), bytes, nullptr, nullptr) != bytes) {
      return out;
    }
    const size_t keep = TextAnsiCut(ansi.data(), ansi.size(), static_cast<size_t>(len) - 1, TextAnsiLeadBytes());
    std::memcpy(out, ansi.data(), keep);
  } catch (...) {
    std::memset(out, 0, static_cast<size_t>(len));
  }
  return out;
}
