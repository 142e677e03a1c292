// Stand-in for the host's file security until the host keeps a descriptor
// with each file: the parts set are kept per host path for this process.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_security_pending.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "security_internal.h"

namespace {

// An empty owner means none is set. For the DACL the flag is needed too: daclSet with no bytes is
// a null DACL that was set, and daclSet false means no DACL was set.
struct FileParts {
  std::vector<uint8_t> owner;
  std::vector<uint8_t> dacl;
  bool daclSet = false;
};

struct Store {
  std::mutex lock;
  std::map<std::string, FileParts> files;
};
// The store is built on first use and not destroyed, so it can still be used while static objects
// are torn down.
Store& Files() {
  static auto* store = new Store();
  return *store;
}

// Read by memcpy because the fields of a descriptor need not be aligned in the byte vector.
uint32_t Dword(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t Word(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Existence is tested through GetFileAttributesW; a failure of either step is reported as
// ERROR_FILE_NOT_FOUND.
bool MapExisting(LPCWSTR path, std::string* host) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!HostMapPath(path, *host) || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

BOOL SetFileSecurityW(LPCWSTR path, SECURITY_INFORMATION which, PSECURITY_DESCRIPTOR sd) {
  std::string host;
  if (!MapExisting(path, &host)) return FALSE;
  std::vector<uint8_t> rel;
  if (sd == nullptr || !SecCaptureDescriptor(sd, rel)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(Files().lock);
  FileParts& parts = Files().files[host];
  if (which & OWNER_SECURITY_INFORMATION) {
    // In the self-relative layout the owner's offset stands at byte 4, and 0 means there is no
    // owner.
    const uint32_t at = Dword(rel.data() + 4);
    parts.owner.clear();
    // A SID is 8 bytes plus 4 for each sub-authority, whose count is its second byte: with 2 of
    // them it is 16 bytes long.
    if (at != 0) parts.owner.assign(rel.begin() + at, rel.begin() + at + 8 + 4 * rel[at + 1]);
  }
  if (which & DACL_SECURITY_INFORMATION) {
    const uint32_t at = Dword(rel.data() + 16);
    parts.dacl.clear();
    // Set even when the offset is 0, so that GetFileSecurityW can hand a null DACL back as
    // present.
    parts.daclSet = true;
    // The ACL's own size field, at its bytes 2 and 3, gives the length to copy.
    if (at != 0) parts.dacl.assign(rel.begin() + at, rel.begin() + at + Word(rel.data() + at + 2));
  }
  return TRUE;
}

BOOL GetFileSecurityW(LPCWSTR path, SECURITY_INFORMATION which, PSECURITY_DESCRIPTOR sd, DWORD length,
                      LPDWORD needed) {
  std::string host;
  if (!MapExisting(path, &host)) return FALSE;
  if (needed == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The parts are copied under the lock, and the descriptor is then built from the copy without
  // holding it.
  FileParts parts;
  {
    std::lock_guard<std::mutex> hold(Files().lock);
    auto it = Files().files.find(host);
    if (it != Files().files.end()) parts = it->second;
  }
  std::vector<uint8_t> out(sizeof(SECURITY_DESCRIPTOR_RELATIVE), 0);
  out[0] = SECURITY_DESCRIPTOR_REVISION;
  uint16_t control = SE_SELF_RELATIVE;
  // The offset is taken before the insert, as the part starts at the old end. It is stored after
  // the insert, because growing the vector may move its bytes.
  auto append = [&out](const std::vector<uint8_t>& part, size_t field) {
    const uint32_t at = static_cast<uint32_t>(out.size());
    out.insert(out.end(), part.begin(), part.end());
    std::memcpy(out.data() + field, &at, 4);
  };
  if ((which & OWNER_SECURITY_INFORMATION) && !parts.owner.empty()) append(parts.owner, 4);
  if ((which & DACL_SECURITY_INFORMATION) && parts.daclSet) {
    control |= SE_DACL_PRESENT;
    // Without bytes the offset stays 0; together with SE_DACL_PRESENT that says null DACL.
    if (!parts.dacl.empty()) append(parts.dacl, 16);
  }
  // Written last, since the DACL step may have added a flag.
  std::memcpy(out.data() + 2, &control, 2);
  *needed = static_cast<DWORD>(out.size());
  if (sd == nullptr || length < out.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(sd, out.data(), out.size());
  return TRUE;
}

BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD aceFlags, DWORD mask, PSID sid) {
  if (!AddAccessAllowedAce(acl, revision, mask, sid)) return FALSE;
  // The entry just added is the last one.
  auto* bytes = reinterpret_cast<uint8_t*>(acl);
  size_t at = sizeof(ACL);
  // The count already includes the new entry, so the walk takes AceCount - 1 steps by the size at
  // bytes 2 and 3 of each entry. With a count of 3 it takes two steps and stops at the third
  // entry, whose flags are its second byte.
  for (WORD i = 1; i < acl->AceCount; ++i) at += Word(bytes + at + 2);
  bytes[at + 1] = static_cast<uint8_t>(aceFlags);
  return TRUE;
}

}  // extern "C"
