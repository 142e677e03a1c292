// The stand-in job-control plug-in's files in the host root: its job items
// (one line per item: number, value type, the value's bytes in hex) and the
// log of the operations it was called with (numbers, types and sizes only,
// never values). Shared by the stand-in and the tests that set it up and
// read what it saw. Test equipment only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/host.h"

namespace vrkjc {

struct StoredValue {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
};
using Store = std::map<uint32_t, StoredValue>;

inline std::string Folder() { return HostRootDir() + "/vrkjc"; }
inline std::string StorePath() { return Folder() + "/items.txt"; }
inline std::string LogPath() { return Folder() + "/calls.txt"; }
inline void MakeFolder() { ::mkdir(Folder().c_str(), 0700); }

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline Store ReadStore() {
  Store store;
  std::ifstream in(StorePath());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    uint32_t item = 0;
    StoredValue value;
    std::string hex;
    if (!(fields >> item >> value.type)) continue;
    fields >> hex;
    // A line whose bytes are not pairs of hex digits is damaged: it is left out.
    if (hex.size() % 2 != 0) continue;
    bool damaged = false;
    for (size_t i = 0; i < hex.size() && !damaged; i += 2) {
      const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
      damaged = high < 0 || low < 0;
      value.bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    if (!damaged) store[item] = std::move(value);
  }
  return store;
}

inline void WriteStore(const Store& store) {
  MakeFolder();
  std::ofstream out(StorePath(), std::ios::trunc);
  for (const auto& [item, value] : store) {
    out << item << ' ' << value.type << ' ';
    char hex[3];
    for (uint8_t b : value.bytes) {
      std::snprintf(hex, sizeof hex, "%02x", b);
      out << hex;
    }
    out << '\n';
  }
}

// A text value as the plug-in keeps it: UTF-16 bytes, with a terminator
// unless told otherwise.
inline StoredValue TextValue(const std::u16string& text, bool terminated = true) {
  StoredValue value;
  value.type = 1;
  for (char16_t c : text) {
    value.bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    value.bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminated) value.bytes.insert(value.bytes.end(), {0, 0});
  return value;
}

// The text of a stored value up to its first terminator.
inline std::u16string ValueText(const StoredValue& value) {
  std::u16string text;
  for (size_t i = 0; i + 1 < value.bytes.size(); i += 2) {
    char16_t c = static_cast<char16_t>(value.bytes[i] | (value.bytes[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

inline void AppendLog(const std::string& line) {
  MakeFolder();
  std::ofstream out(LogPath(), std::ios::app);
  out << line << '\n';
}

inline std::vector<std::string> ReadLog() {
  std::vector<std::string> lines;
  std::ifstream in(LogPath());
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline void ClearLog() { std::remove(LogPath().c_str()); }

}  // namespace vrkjc
