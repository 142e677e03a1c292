/*
 * Searches INI text held in memory as ANSI bytes, and builds such text line by line. A loaded
 * buffer belongs to the caller until IniTextFree; IniTextFindSection returns a pointer into it, to
 * the line after the header, and the value readers search from there. Their position is a byte
 * offset from that pointer, kept by the caller between reads, so keys asked for in file order are
 * found without starting over. IniTextAppendLine uses its own position as the write offset into
 * the caller's buffer.
 */
#include "settings/storage/ini_text.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/files.h"
#include "platform/text.h"
#include "settings/storage/path_text.h"

namespace {

// Narrow names are at most this many bytes, terminator included.
constexpr int kNarrowNameBytes = 521;

// Folds ASCII letters only; all other bytes must match exactly.
char FoldByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The wide name in the ANSI code page; 0 when it does not fit.
int ToNarrowName(const WCHAR* name, char (&out)[kNarrowNameBytes]) {
  out[0] = 0;
  if (name == nullptr) return 0;
  if (name[0] == 0) return 1;
  int n = WideCharToMultiByte(CP_ACP, 0, name, -1, out, kNarrowNameBytes, nullptr, nullptr);
  // The length -1 converts the terminator too, so a name that does not fit fails as a whole. The
  // partial output is cleared.
  if (n <= 0) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

// Needs a buffer of at least one character, which IniTextReadValue checks first. A longer default
// is cut, and the length of what was stored is returned.
int CopyDefault(const WCHAR* defaultValue, WCHAR* buffer, int size) {
  buffer[0] = 0;
  if (defaultValue == nullptr || size <= 1) return 0;
  StrCopyW(buffer, static_cast<size_t>(size), defaultValue);
  return static_cast<int>(StrLenW(buffer, static_cast<size_t>(size)));
}

// A section ends at the next header or at the end of the text; blank lines do not end it.
bool SectionOver(const char* line) { return *line == 0 || *line == '['; }

struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace

WCHAR* IniNormalizeSection(WCHAR* name) {
  if (name == nullptr) return nullptr;
  for (WCHAR* p = name; *p != 0; ++p)
    if (*p == u'[' || *p == u']') *p = u',';
  return name;
}

char* IniTextLoad(const WCHAR* path, int flag) {
  if (!PathHasDrive(path)) return nullptr;
  return IniReadWholeFile(flag, path);
}

char* IniReadWholeFile(int flag, const WCHAR* path) {
  (void)flag;
  if (path == nullptr) return nullptr;
  // OPEN_ALWAYS creates a missing file, so the caller then gets an empty text instead of null.
  HandleCloser file{CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) return nullptr;
  DWORD high = 0;
  DWORD size = GetFileSize(file.handle, &high);
  if (size == INVALID_FILE_SIZE || high != 0) return nullptr;
  // The extra byte and the zero fill supply the terminator that the line scanners stop at.
  char* text = new (std::nothrow) char[static_cast<size_t>(size) + 1]();
  if (text == nullptr) return nullptr;
  DWORD got = 0;
  if (size > 0 && (!ReadFile(file.handle, text, size, &got, nullptr) || got < size)) {
    delete[] text;
    return nullptr;
  }
  return text;
}

int IniTextFree(char* text) {
  delete[] text;
  return 1;
}

// At the end of the text it returns the terminator itself, so loops must test for 0 before moving
// on.
const char* IniTextNextLine(const char* line) {
  if (line == nullptr) return nullptr;
  while (*line != 0 && *line != '\n') ++line;
  return *line == '\n' ? line + 1 : line;
}

int IniTextMatchSection(const char* line, const char* name) {
  if (line == nullptr || name == nullptr || *line != '[') return 0;
  ++line;
  while (*name != 0) {
    if (FoldByte(*line) != FoldByte(*name)) return 0;
    ++line;
    ++name;
  }
  // The bracket must follow at once: "A" matches "[a]" but not "[AB]" or "[A ]". A line that ends
  // early fails in the loop, since 0 differs from every name byte.
  return *line == ']' ? 1 : 0;
}

int IniTextMatchKey(const char* line, const char* key) {
  if (line == nullptr || key == nullptr) return 0;
  while (*key != 0) {
    if (FoldByte(*line) != FoldByte(*key)) return 0;
    ++line;
    ++key;
  }
  return *line == '=' ? 1 : 0;
}

int IniTextCopyValue(const char* value, char* out, int size) {
  if (value == nullptr || out == nullptr || size <= 0) return 0;
  int n = 0;
  while (n < size - 1 && value[n] != 0 && value[n] != '\r' && value[n] != '\n') {
    out[n] = value[n];
    ++n;
  }
  out[n] = 0;
  return n;
}

// The name is used as given, without IniNormalizeSection. The first matching header wins, and a
// header at the very end gives an empty section, not null.
const char* IniTextFindSection(const WCHAR* section, const char* text) {
  if (section == nullptr || text == nullptr) return nullptr;
  char name[kNarrowNameBytes];
  if (!ToNarrowName(section, name)) return nullptr;
  for (const char* line = text; *line != 0; line = IniTextNextLine(line))
    if (*line == '[' && IniTextMatchSection(line, name)) return IniTextNextLine(line);
  return nullptr;
}

// Searches from *position to the end of the section, then once more from its start up to where it
// began. In "a=1\r\nb=2\r\n" with position 5, asking for a passes b, wraps, finds a at 0 and
// leaves the position at 5.
int IniTextReadValue(const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, int size, const char* section,
                     uint32_t* position) {
  if (buffer == nullptr || size <= 0) return 0;
  if (section == nullptr) {
    if (position != nullptr) *position = 0;
    return CopyDefault(defaultValue, buffer, size);
  }
  if (position == nullptr) return CopyDefault(defaultValue, buffer, size);
  char narrowKey[kNarrowNameBytes];
  if (!ToNarrowName(key, narrowKey)) return CopyDefault(defaultValue, buffer, size);

  // The offset must be 0 or come from an earlier read of this same section; it is not checked
  // against the text.
  const char* start = section + *position;
  const char* line = start;
  bool secondPass = false;
  for (;;) {
    if (SectionOver(line)) {
      if (secondPass) {
        *position = 0;
        return CopyDefault(defaultValue, buffer, size);
      }
      secondPass = true;
      line = section;
      continue;
    }
    // Back at the starting line, so every line has been tried. The position stays as it was.
    if (secondPass && line == start) return CopyDefault(defaultValue, buffer, size);
    if (IniTextMatchKey(line, narrowKey)) {
      std::unique_ptr<char[]> scratch(new (std::nothrow) char[static_cast<size_t>(size)]);
      if (!scratch) return CopyDefault(defaultValue, buffer, size);
      const char* value = line + std::strlen(narrowKey) + 1;
      // The byte count leaves out the terminator, so the wide text gets its own below. The
      // position moves past the whole line even when the value was cut.
      int bytes = IniTextCopyValue(value, scratch.get(), size);
      int chars = 0;
      if (bytes > 0) {
        chars = MultiByteToWideChar(CP_ACP, 0, scratch.get(), bytes, buffer, size - 1);
        if (chars < 0) chars = 0;
      }
      buffer[chars] = 0;
      *position = static_cast<uint32_t>(IniTextNextLine(value + bytes) - section);
      return chars;
    }
    line = IniTextNextLine(line);
  }
}

int IniTextReadInt(const WCHAR* key, int defaultValue, const char* section, uint32_t* position) {
  WCHAR value[11];
  int n = IniTextReadValue(key, u"", value, 11, section, position);
  // An empty value gives the default just like a missing key, but text without leading digits,
  // such as "abc", gives 0.
  if (n <= 0) return defaultValue;
  char narrow[11];
  // Runs to n inclusive to take the terminator along. A non-ASCII character becomes '?', which
  // ends the number there.
  for (int i = 0; i <= n; ++i) narrow[i] = value[i] < 0x80 ? static_cast<char>(value[i]) : '?';
  // The run-time's decimal conversion of a 32-bit long: out-of-range values
  // stop at the limits.
  long long v = std::strtoll(narrow, nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int>(v);
}

// Each failure returns before anything is written, so the text still ends after its last full
// line. An empty key adds nothing and counts as success.
int IniTextAppendLine(uint32_t* position, const WCHAR* key, const WCHAR* value, char* text, size_t textSize) {
  if (position == nullptr || key == nullptr || value == nullptr || text == nullptr) return 0;
  if (key[0] == 0) return 1;
  int keyBytes = WideCharToMultiByte(CP_ACP, 0, key, -1, nullptr, 0, nullptr, nullptr);
  int valueBytes = value[0] == 0 ? 1 : WideCharToMultiByte(CP_ACP, 0, value, -1, nullptr, 0, nullptr, nullptr);
  if (keyBytes <= 0 || valueBytes <= 0) return 0;
  // key, '=', value, CR LF and the terminator (the two counts above each
  // include a terminator: one stands for '=').
  size_t need = static_cast<size_t>(keyBytes) + static_cast<size_t>(valueBytes) - 1 + 2 + 1;
  size_t at = *position;
  // The first test keeps the subtraction from wrapping. Key "n" with value "17" needs 2 + 3 - 1 +
  // 2 + 1 = 7 bytes.
  if (at >= textSize || need > textSize - at) return 0;
  char* out = text + at;
  WideCharToMultiByte(CP_ACP, 0, key, -1, out, keyBytes, nullptr, nullptr);
  // Steps back onto the terminator just written, so '=' replaces it; CR does the same after the
  // value.
  out += keyBytes - 1;
  *out++ = '=';
  if (valueBytes > 1) {
    WideCharToMultiByte(CP_ACP, 0, value, -1, out, valueBytes, nullptr, nullptr);
    // A value stays on its line: a line break inside it would add keys.
    for (int i = 0; i < valueBytes - 1; ++i) {
      if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
    }
    out += valueBytes - 1;
  }
  *out++ = '\r';
  *out++ = '\n';
  *out = 0;
  *position = static_cast<uint32_t>(out - text);
  // The position stops on the terminator, which the next line overwrites: "n=17" moves it from 0
  // to 6.
  return 1;
}
