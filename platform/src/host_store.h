// Small helpers the spooler and module code share: case folding of Windows
// names, files written whole by rename, and a machine-wide lock over a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hoststore {

// Folds a UTF-16 name for comparison the way Windows compares file and
// printer names for the characters we meet (ASCII and Latin-1 letters).
char16_t FoldChar(char16_t c);
std::u16string Fold(std::u16string_view text);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// A name made safe as one host file name: folded, UTF-8, with every byte
// outside [a-z0-9 ._-] written as %XX; long names end in a hash.
std::string EncodeName(std::u16string_view name);

// Reads a whole file (at most maxBytes); false when it cannot be read.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes = 64u << 20);
// Writes a file whole through a temporary file and a rename.
bool WriteWhole(const std::string& path, const void* data, size_t size);

// Exclusive lock over a lock file, held across processes until destroyed.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// "C:\a\b" for a host path inside the host root's drive folders; empty
// when the path lies outside the root.
std::u16string WindowsPathOf(const std::string& hostPath);

}  // namespace hoststore
