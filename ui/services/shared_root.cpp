/*
 * Finds, creates, secures and removes the shared root folder, and holds helpers for descriptors,
 * for writing an INI key and for a per-user folder. Securing takes two passes, first the owner and
 * then the access list; both go through ApplyDescriptor, which pairs a function that builds a
 * descriptor with the one that frees it. ForEachEntry is the common walk under both deletion and
 * securing. PathIsOwnSharedRoot guards the steps that change rights or attributes: a root with a
 * different last name is left as it is.
 */
#include "ui/services/shared_root.h"

#include <string>

#include "platform/security.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/security.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/registry_helpers.h"
#include "ui/services/bidi_flags.h"

namespace {

constexpr char16_t kRootName[] = u"_zelt";

// A Windows path joined from folder and name; empty when it would pass
// MAX_PATH - 1 characters.
std::u16string Join(const WCHAR* folder, const WCHAR* name) {
  // A backslash is added only when missing, so "C:\" and "C:\Data" both join properly. An empty
  // folder gives the bare name.
  std::u16string out(folder);
  if (!out.empty() && out.back() != u'\\') out += u'\\';
  out += name;
  if (out.size() >= static_cast<size_t>(MAX_PATH)) out.clear();
  return out;
}

bool IsDots(const WCHAR* name) {
  return (name[0] == u'.' && name[1] == 0) || (name[0] == u'.' && name[1] == u'.' && name[2] == 0);
}

// Calls visit(full path, find data) for each entry of folder but "." and
// "..". False when the folder could not be listed.
template <typename Visit>
bool ForEachEntry(const WCHAR* folder, Visit visit) {
  const std::u16string pattern = Join(folder, u"*.*");
  if (pattern.empty()) return false;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    // In a do-while loop, continue goes to the condition, so FindNextFileW still moves on to the
    // next entry.
    if (IsDots(data.cFileName)) continue;
    const std::u16string full = Join(folder, data.cFileName);
    // An entry whose full path would be too long comes back empty from Join and is not visited.
    if (!full.empty()) visit(full.c_str(), data);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}

// Makes an absolute descriptor holding nothing yet.
PSECURITY_DESCRIPTOR NewDescriptor() {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(LocalAlloc(LPTR, sizeof(SECURITY_DESCRIPTOR)));
  if (sd == nullptr) return nullptr;
  if (!InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION)) {
    LocalFree(sd);
    return nullptr;
  }
  return sd;
}

using MakeDescriptor = PSECURITY_DESCRIPTOR (*)();
using FreeDescriptor = void (*)(PSECURITY_DESCRIPTOR);

// Builds, applies and frees one descriptor: on the path, and unless flags
// say the path alone, on each file directly in it.
int ApplyDescriptor(const WCHAR* path, DWORD flags, DWORD which, MakeDescriptor make, FreeDescriptor release) {
  if (path == nullptr) return 0;
  // make and release must belong together, because the owner's SID and the access list are freed
  // in different ways.
  PSECURITY_DESCRIPTOR sd = make();
  if (sd == nullptr) return 0;
  // which limits the change to the part the descriptor holds, so the owner pass leaves the access
  // list alone and the other way round.
  SetFileSecurityW(path, which, sd);
  if ((flags & kSecurePathAlone) == 0) ApplySecurityToTree(path, sd, flags, which);
  release(sd);
  // The 1 means that the descriptor was built and applied for; results of the single
  // SetFileSecurityW calls are not passed on.
  return 1;
}

// A loaded library released when the holder goes.
struct Library {
  HMODULE module;
  explicit Library(const WCHAR* name) : module(LoadLibraryW(name)) {}
  ~Library() {
    if (module != nullptr) FreeLibrary(module);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
};

}  // namespace

// Gives the folder on the system drive: "C:\Windows\System32" is cut after three characters to
// "C:\", and "_zelt" makes it "C:\_zelt" with a result of 8. Zero means failure.
int PathGetDefaultSharedRoot(WCHAR* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  buffer[0] = 0;
  WCHAR system[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // Below 3 there is no drive part to keep; MAX_PATH or more means that the buffer was too small
  // and was not filled.
  if (n < 3 || n >= MAX_PATH) return 0;
  system[3] = 0;
  if (!StrCopyW(buffer, static_cast<size_t>(capacity), system) ||
      !StrCatW(buffer, static_cast<size_t>(capacity), kRootName)) {
    // StrCopyW may already have put the bare drive in the buffer, which must not be taken for the
    // shared root.
    buffer[0] = 0;
    return 0;
  }
  return static_cast<int>(StrLenW(buffer, static_cast<size_t>(capacity)));
}

int PathCreateFolder(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return 0;
  if (CreateDirectoryW(path, nullptr)) return 1;
  // An existing folder counts as success, but a file of the same name does not, hence the look at
  // the attributes.
  if (GetLastError() != ERROR_ALREADY_EXISTS) return 0;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}

// Compares the last part of the path alone: for "D:\share\_zelt\" end steps back over the closing
// backslash and start stops behind the one before "_zelt". The drive and the folders above do not
// matter.
int PathIsOwnSharedRoot(const WCHAR* root) {
  if (root == nullptr) return 0;
  size_t end = StrLenW(root, MAX_PATH);
  if (end >= static_cast<size_t>(MAX_PATH)) return 0;
  while (end > 0 && root[end - 1] == u'\\') --end;
  size_t start = end;
  while (start > 0 && root[start - 1] != u'\\') --start;
  const std::u16string last(root + start, root + end);
  return StrEqualIW(last.c_str(), kRootName) ? 1 : 0;
}

int PathCreateSharedRoot(HANDLE printer) {
  WCHAR root[MAX_PATH] = {};
  if (PathGetSharedRootForPrinter(printer, root, MAX_PATH) <= 0) return 0;
  const int created = PathCreateFolder(root);
  // Done for a root that was already there too, so hiding and rights are renewed on later calls.
  // The result still tells only about the creation.
  if (PathIsOwnSharedRoot(root)) {
    SetFileAttributesW(root, FILE_ATTRIBUTE_HIDDEN);
    ApplyAdministratorsOwner(root, kSecurePathAlone);
    ApplySharedAccess(root, kSecurePathAlone);
  }
  return created;
}

int PathCreateSharedRootForInstance(SettingsInstance* inst) {
  return inst != nullptr ? PathCreateSharedRoot(inst->printer) : 0;
}

int PathSecureSharedRootForPrinter(HANDLE printer) {
  WCHAR root[MAX_PATH] = {};
  // Unlike PathCreateSharedRoot, this passes flags 0, so the files directly in the root get the
  // owner and access list as well.
  if (PathGetSharedRootForPrinter(printer, root, MAX_PATH) <= 0 || !PathIsOwnSharedRoot(root)) return 0;
  ApplyAdministratorsOwner(root, 0);
  return ApplySharedAccess(root, 0);
}

void PathSecureSharedRoot(SettingsInstance* inst) {
  if (inst == nullptr) return;
  if (EnvIsNt5OrLater())
    PathSecureSharedRootForPrinter(inst->printer);
  else
    BidiIniCreateSecured(inst);
}

// Empties the folder but leaves the folder itself to the caller. The result is 1 when the folder
// could be listed, even if some entry could not be deleted.
int PathDeleteTree(const WCHAR* folder) {
  if (folder == nullptr) return 0;
  return ForEachEntry(folder, [](const WCHAR* path, const WIN32_FIND_DATAW& data) {
           const DWORD a = data.dwFileAttributes;
           if ((a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
             // The link goes; what it names is never visited.
             if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0)
               RemoveDirectoryW(path);
             else
               DeleteFileW(path);
           } else if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
             // The contents go first, because RemoveDirectoryW takes an empty folder only.
             PathDeleteTree(path);
             RemoveDirectoryW(path);
           } else {
             DeleteFileW(path);
           }
         })
             ? 1
             : 0;
}

// Removes the default root only when the driver key names a different folder as the one in use. If
// the value cannot be read or is empty, nothing is deleted.
int PathRemoveSharedRoot() {
  WCHAR root[MAX_PATH] = {};
  if (PathGetDefaultSharedRoot(root, MAX_PATH) <= 0) return 0;
  WCHAR live[MAX_PATH] = {};
  // The size handed over is one character short of the zeroed buffer, so the text stays
  // terminated.
  if (!PrnReadDriverKey(u"_ZELTDirectory", live, sizeof live - sizeof(WCHAR)) || live[0] == 0) return 0;
  std::u16string named(live);
  while (!named.empty() && named.back() == u'\\') named.pop_back();
  // Closing backslashes were taken off first, since root has none: "C:\_zelt\" must still be
  // recognised as the folder in use.
  if (StrEqualIW(named.c_str(), root)) return 0;
  PathDeleteTree(root);
  return RemoveDirectoryW(root) ? 1 : 0;
}

// The descriptor keeps a pointer to the SID and not a copy, so on success the SID must live on
// until FreeOwnerDescriptor frees it.
PSECURITY_DESCRIPTOR MakeAdministratorsOwner() {
  PSECURITY_DESCRIPTOR sd = NewDescriptor();
  if (sd == nullptr) return nullptr;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins)) {
    LocalFree(sd);
    return nullptr;
  }
  if (!SetSecurityDescriptorOwner(sd, admins, FALSE)) {
    FreeSid(admins);
    LocalFree(sd);
    return nullptr;
  }
  return sd;
}

void FreeOwnerDescriptor(PSECURITY_DESCRIPTOR sd) {
  if (sd == nullptr) return;
  auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
  // Memory from AllocateAndInitializeSid goes back through FreeSid, and before the descriptor,
  // which holds the only pointer to it.
  if (d->Owner != nullptr) FreeSid(d->Owner);
  LocalFree(sd);
}

PSECURITY_DESCRIPTOR MakeAllUsersModifyDacl() {
  PSECURITY_DESCRIPTOR sd = NewDescriptor();
  if (sd == nullptr) return nullptr;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
    LocalFree(sd);
    return nullptr;
  }
  // The list header and one entry, whose SID takes the place of SidStart.
  const DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(everyone);
  // For the one-part SID used here the size comes to 8 + 12 - 4 + 12 = 28 bytes. The list is a
  // block of its own, which the descriptor points to.
  auto* acl = static_cast<PACL>(LocalAlloc(LPTR, size));
  const bool built = acl != nullptr && InitializeAcl(acl, size, ACL_REVISION) &&
                     AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                           GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | DELETE, everyone) &&
                     SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE);
  // Can go at once, whether or not the build worked: the entry in the list holds its own copy of
  // the SID.
  FreeSid(everyone);
  if (!built) {
    if (acl != nullptr) LocalFree(acl);
    LocalFree(sd);
    return nullptr;
  }
  return sd;
}

void FreeDaclDescriptor(PSECURITY_DESCRIPTOR sd) {
  if (sd == nullptr) return;
  auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
  // The list came from LocalAlloc, so LocalFree takes it back, unlike the SID in
  // FreeOwnerDescriptor.
  if (d->Dacl != nullptr) LocalFree(d->Dacl);
  LocalFree(sd);
}

int ApplyAdministratorsOwner(const WCHAR* path, DWORD flags) {
  return ApplyDescriptor(path, flags, OWNER_SECURITY_INFORMATION, MakeAdministratorsOwner, FreeOwnerDescriptor);
}

int ApplySharedAccess(const WCHAR* path, DWORD flags) {
  return ApplyDescriptor(path, flags, DACL_SECURITY_INFORMATION, MakeAllUsersModifyDacl, FreeDaclDescriptor);
}

// Goes one level deep. The descriptor stays the caller's and is used again for each file, so it is
// not freed here.
void ApplySecurityToTree(const WCHAR* folder, PSECURITY_DESCRIPTOR sd, DWORD /*flags*/, DWORD which) {
  if (folder == nullptr || sd == nullptr) return;
  ForEachEntry(folder, [sd, which](const WCHAR* path, const WIN32_FIND_DATAW& data) {
    // Every user may write in the root: a link placed there would hand
    // its target the same rights, so links are left alone with folders.
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return;
    SetFileSecurityW(path, which, sd);
  });
}

// Writes one INI key and then puts the file's last-write time back to what it was. The result is
// that of the write; a time that could not be restored does not change it.
int WriteKeyKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file, int mode) {
  if (file == nullptr) return 0;
  auto open = [file] {
    // Other openers may only read while this handle is open, so it has to be closed before
    // IniWriteString opens the file to write. OPEN_ALWAYS makes the file when it is missing.
    return CreateFileW(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  FILETIME written{};
  bool timeRead = false;
  HANDLE handle = open();
  if (handle != INVALID_HANDLE_VALUE) {
    timeRead = GetFileTime(handle, nullptr, nullptr, &written) != FALSE;
    CloseHandle(handle);
  }
  // Mode 1 would rather not write than lose the time; other modes write anyway and then skip the
  // restoring.
  if (mode == 1 && !timeRead) return 0;
  const int result = IniWriteString(section, key, value, file);
  if (timeRead) {
    handle = open();
    if (handle != INVALID_HANDLE_VALUE) {
      SetFileTime(handle, nullptr, nullptr, &written);
      CloseHandle(handle);
    }
  }
  return result;
}

// Looks both functions up at run time, so where SHGetKnownFolderPath does not exist the answer is
// 0 and the module itself can still be loaded. On failure the buffer is left as it was.
int PathGetLocalAppDataLow(WCHAR* buffer, int capacity) {
  if (buffer == nullptr) return 0;
  using KnownFolderFn = HRESULT (*)(REFKNOWNFOLDERID, DWORD, HANDLE, LPWSTR*);
  using TaskFreeFn = void (*)(LPVOID);
  Library shell(u"shell32.dll");
  // Both holders live until the method returns, so CoTaskMemFree is still loaded when release is
  // called.
  Library ole(u"ole32.dll");
  if (shell.module == nullptr || ole.module == nullptr) return 0;
  auto known = reinterpret_cast<KnownFolderFn>(GetProcAddress(shell.module, "SHGetKnownFolderPath"));
  auto release = reinterpret_cast<TaskFreeFn>(GetProcAddress(ole.module, "CoTaskMemFree"));
  if (known == nullptr || release == nullptr) return 0;
  LPWSTR path = nullptr;
  int result = 0;
  // The length must be below capacity, which leaves room for the closing zero; a longer path gives
  // 0 and is not cut short.
  if (known(FOLDERID_LocalAppDataLow, 0, nullptr, &path) == S_OK && path != nullptr && capacity > 0 &&
      StrLenW(path, static_cast<size_t>(capacity)) < static_cast<size_t>(capacity)) {
    StrCopyW(buffer, static_cast<size_t>(capacity), path);
    result = 1;
  }
  // Called on failure as well: the shell leaves the freeing to its caller in both cases, and
  // CoTaskMemFree accepts null.
  release(path);
  return result;
}
