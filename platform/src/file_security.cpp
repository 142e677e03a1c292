// Security descriptors of files: SetFileSecurityW, GetFileSecurityW and
// the record they and the file functions keep.
#include "file_security.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/host.h"
#include "platform/security.h"
#include "security_internal.h"

namespace {

// The record's file: the host path relative to the root, lower-cased (paths
// match without regard to case) and spelled in hex.
std::string RecordPath(const std::string& hostPath) {
  // A path under the root loses that prefix, so the key does not depend on where the root lies;
  // another path is used whole.
  const std::string root = HostRootDir();
  std::string key = hostPath.compare(0, root.size(), root) == 0 ? hostPath.substr(root.size()) : hostPath;
  static const char kHex[] = "0123456789abcdef";
  std::string name;
  for (unsigned char c : key) {
    // The byte is unsigned, which tolower and the kHex index both need for values above 0x7F. 'A'
    // becomes 'a', 0x61, and is written as "61"; a slash becomes "2f", so the record is one flat
    // file name.
    c = static_cast<unsigned char>(std::tolower(c));
    name.push_back(kHex[c >> 4]);
    name.push_back(kHex[c & 15]);
  }
  return root + "/filesecurity/" + name;
}

bool Exists(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0;
}

// The parent folder exists, the path does not: the file is missing.
DWORD MissingError(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  struct stat st;
  // A path without a slash is taken to lie in the current directory.
  const std::string parent = slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash);
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The file's descriptor: its record, or the default of the caller.
std::vector<uint8_t> DescriptorOf(const std::string& hostPath) {
  std::vector<uint8_t> sd;
  if (FileSecurityRead(hostPath, sd)) return sd;
  return SecDefaultDescriptor(*SecEffectiveToken());
}

// Turns a caller's name into a host path that exists. When HostMapPath refuses the name, no error
// is set here.
bool MapExisting(LPCWSTR fileName, std::string& host) {
  if (fileName == nullptr || fileName[0] == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::u16string_view name(fileName);
  if (!HostMapPath(name, host)) return false;
  if (!Exists(host)) {
    SetLastError(MissingError(host));
    return false;
  }
  return true;
}

constexpr SECURITY_INFORMATION kKnownParts =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

}  // namespace

void FileSecurityRecord(const std::string& hostPath, const std::vector<uint8_t>& descriptor) {
  const std::string root = HostRootDir();
  ::mkdir((root + "/filesecurity").c_str(), 0777);
  // Truncating replaces the earlier record whole, so a shorter descriptor leaves no old bytes
  // behind.
  std::ofstream out(RecordPath(hostPath), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(descriptor.data()), static_cast<std::streamsize>(descriptor.size()));
}

bool FileSecurityRead(const std::string& hostPath, std::vector<uint8_t>& descriptor) {
  std::ifstream in(RecordPath(hostPath), std::ios::binary);
  if (!in) return false;
  descriptor.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty record counts as none, and DescriptorOf then falls back to the default.
  return !descriptor.empty();
}

// The result is ignored, as a file without a record is a normal case.
void FileSecurityDrop(const std::string& hostPath) { std::remove(RecordPath(hostPath).c_str()); }

void FileSecurityMove(const std::string& fromHostPath, const std::string& toHostPath) {
  const std::string from = RecordPath(fromHostPath);
  const std::string to = RecordPath(toHostPath);
  // Paths that differ in case alone share one record; without this test the remove below would
  // delete it.
  if (from == to) return;
  // The target's old record goes first, so a source without a record does not leave the moved file
  // with the descriptor of the file it replaced.
  std::remove(to.c_str());
  std::rename(from.c_str(), to.c_str());
}

extern "C" {

BOOL SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd) {
  std::string host;
  if (!MapExisting(fileName, host)) return FALSE;
  if (sd == nullptr || !IsValidSecurityDescriptor(sd)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  if ((info & ~kKnownParts) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<uint8_t> combined;
  // The current descriptor goes in as the base, together with the caller's parts and the bits that
  // name them. The record is written after this has succeeded, so a failure leaves the old one in
  // place.
  if (!SecCombineDescriptor(DescriptorOf(host), sd, info, combined)) return FALSE;
  FileSecurityRecord(host, combined);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Callers may ask for the size with a null buffer and call again with one that is large enough.
BOOL GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd, DWORD length,
                      LPDWORD needed) {
  if (needed == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string host;
  if (!MapExisting(fileName, host)) return FALSE;
  std::vector<uint8_t> parts;
  // Unknown bits are masked off here, while SetFileSecurityW refuses them.
  if (!SecCombineDescriptor(DescriptorOf(host), nullptr, info & kKnownParts, parts)) return FALSE;
  *needed = static_cast<DWORD>(parts.size());
  // The size has been stored by now, so a caller that gets ERROR_INSUFFICIENT_BUFFER knows how
  // much to allocate.
  if (sd == nullptr || length < parts.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(sd, parts.data(), parts.size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // extern "C"
