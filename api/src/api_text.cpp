/*
 * Judges ANSI names and paths by walking them forward and skipping each double-byte character
 * whole, so that a trail byte is not mistaken for a separator. The name checks and the searches
 * for the last backslash or dot share this walk, and the overlay and watermark checks are built
 * from them. Checks that reach the disk first convert the text to UTF-16 in a MAX_PATH buffer; the
 * output probe removes whatever it made before it answers.
 */
#include "api/src/api_text.h"

#include <cstring>

#include "platform/files.h"
#include "platform/text.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/resource_strings.h"

namespace {

// Depends on the system code page, the one CP_ACP names: 0x95 is a lead byte in 932 but a
// character of its own in 1252.
bool IsLead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

// Walks the characters of a text: calls visit(position) for each single-byte
// character; false when a lead byte has no trail byte.
template <class Visit>
bool ForEachSingleByte(const char* text, Visit visit) {
  for (const char* p = text; *p != 0; ++p) {
    if (IsLead(*p)) {
      // Tested before the step over the trail byte, which would otherwise pass the terminator.
      if (p[1] == 0) return false;
      ++p;
      continue;
    }
    // A visitor that stops early also yields true; false is kept for a broken character.
    if (!visit(p)) return true;
  }
  return true;
}

bool IsNameBreaker(char c, bool allowBackslash) {
  if (c == '\\') return !allowBackslash;
  // strchr would match a zero byte too, but the walk ends before passing one.
  return std::strchr("/:;,*?\"<>|", c) != nullptr;
}

int CheckName(const char* text, bool allowBackslash) {
  if (text == nullptr) return 0;
  bool clean = true;
  const bool whole = ForEachSingleByte(text, [&](const char* p) {
    if (IsNameBreaker(*p, allowBackslash)) clean = false;
    return clean;
  });
  // Both are needed: a lone lead byte leaves clean set, and a forbidden character leaves whole
  // set.
  return (whole && clean) ? 1 : 0;
}

// The last single-byte occurrence of c at or after from, or none.
const char* LastSingle(const char* from, char c) {
  // Searched from the front because, seen from the end, a trail byte looks like a single-byte
  // character.
  const char* last = nullptr;
  ForEachSingleByte(from, [&](const char* p) {
    if (*p == c) last = p;
    return true;
  });
  return last;
}

bool EqualNoCaseAscii(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *a == 0 && *b == 0;
}

// The ANSI path as UTF-16 in MAX_PATH characters; false when it does not fit.
bool WidePath(const char* text, WCHAR* out) {
  const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // The count includes the terminator: 0 is a failed conversion, 1 an empty text, and 259
  // characters are the longest that fit.
  if (needed <= 1 || needed > MAX_PATH) return false;
  return MultiByteToWideChar(CP_ACP, 0, text, -1, out, MAX_PATH) == needed;
}

bool HasYpoExtension(const char* text) {
  int32_t n = 0;
  const char* ext = StrExtensionPart(text, &n);
  return ext != nullptr && n == 3 && EqualNoCaseAscii(ext, "ypo");
}

// Makes a new file at path and removes it again: 1 made, 0 refused (error in
// *error).
int ProbeNewFile(const WCHAR* path, DWORD* error) {
  // CREATE_NEW fails on an existing file, so the delete below can only hit the file made here.
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return 0;
  }
  // Closed first, since a handle opened without sharing would block the delete.
  CloseHandle(file);
  DeleteFileW(path);
  return 1;
}

}  // namespace

int StrIsAlnum(const char* text) {
  if (text == nullptr) return 0;
  for (const char* p = text; *p != 0; ++p) {
    const char c = *p;
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 0;
  }
  return 1;
}

int StrIsPlainFileName(const char* text) { return CheckName(text, false); }

int StrIsValidPath(const char* text) {
  if (text == nullptr) return 0;
  // CheckName refuses colons, so one drive prefix is skipped: "C:\a:b" is judged as "\a:b" and
  // still fails.
  if (text[0] != 0 && !IsLead(text[0]) && text[1] == ':') text += 2;
  return CheckName(text, true);
}

const char* StrFileNamePart(const char* text) {
  if (text == nullptr) return nullptr;
  const char* slash = LastSingle(text, '\\');
  return slash != nullptr ? slash + 1 : text;
}

const char* StrExtensionPart(const char* text, int32_t* count) {
  if (count != nullptr) *count = 0;
  if (text == nullptr) return nullptr;
  const char* name = StrFileNamePart(text);
  if (name == text) return text;
  // Searching only the name keeps a folder's dot out: "C:\a.b\noext" has no extension and answers
  // the whole text with 0.
  const char* dot = LastSingle(name, '.');
  if (dot == nullptr) return text;
  if (count != nullptr) *count = static_cast<int32_t>(std::strlen(dot + 1));
  return dot + 1;
}

int StrHasChar(const char* text, uint8_t byte) {
  if (text == nullptr) return 0;
  bool found = false;
  ForEachSingleByte(text, [&](const char* p) {
    // Overwritten at each character; the walk stops on a match, so the last value stands.
    found = static_cast<uint8_t>(*p) == byte;
    return !found;
  });
  return found ? 1 : 0;
}

int ApiIsOverlayFileName(const char* text) {
  if (!StrIsValidPath(text)) return 0;
  const char* name = StrFileNamePart(text);
  if (name == text) return 0;
  // The extension test needs the full text, because a bare name gets the count 0 and would fail.
  return (StrIsPlainFileName(name) && HasYpoExtension(text)) ? 1 : 0;
}

int ApiCheckWatermarkFile(SettingsInstance*, int32_t kind, const char* text) {
  WCHAR path[MAX_PATH];
  if (text == nullptr || !WidePath(text, path) || !PathIsAbsolute(path)) return 0;
  if (kind == 2) {
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!ResOpenBitmapFile(path, &file)) return 0;
    CloseHandle(file);
    return 1;
  }
  if (kind == 3) return (PathFileExists(path) && HasYpoExtension(text)) ? 1 : 0;
  return 0;
}

int ApiCheckOutputPath(const char* text, char* out) {
  WCHAR path[MAX_PATH];
  if (text == nullptr || !WidePath(text, path)) return 0;
  DWORD error = 0;
  if (!ProbeNewFile(path, &error)) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      // An existing file: nothing is made and nothing touched.
    } else if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) {
      WCHAR folder[MAX_PATH];
      StrCopyW(folder, MAX_PATH, path);
      int cut = static_cast<int>(StrLenW(folder, MAX_PATH));
      while (cut > 0 && folder[cut - 1] != u'\\') --cut;
      // 0 means no backslash and 1 only a leading one, so there is no folder to make.
      if (cut <= 1) return 0;
      folder[cut - 1] = 0;
      // Makes a single level and fails on an existing folder, so the removal below concerns only a
      // folder made here. "C:\out\new\job.prn" makes "C:\out\new".
      if (!CreateDirectoryW(folder, nullptr)) return 0;
      const int made = ProbeNewFile(path, &error);
      RemoveDirectoryW(folder);
      if (!made) return 0;
    } else {
      return 0;
    }
  }
  if (out != nullptr) {
    WCHAR full[MAX_PATH];
    const DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
    // A result of MAX_PATH or more is the size needed, with no usable path in full.
    if (n == 0 || n >= MAX_PATH) return 0;
    std::memset(out, 0, MAX_PATH);
    // Double-byte characters can need more bytes than the path has UTF-16 units, so this can fail
    // even though full fitted; out then reads as empty.
    if (WideCharToMultiByte(CP_ACP, 0, full, -1, out, MAX_PATH, nullptr, nullptr) == 0) {
      out[0] = 0;
      return 0;
    }
  }
  return 1;
}
