// Security descriptors of files and folders: setting the owner or the access
// list of a path and reading them back in self-relative form.
#pragma once

#include "platform/security.h"

using SECURITY_INFORMATION = DWORD;
constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x00000001;
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 0x00000002;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x00000004;

extern "C" {
// Replaces the parts named by `which` (owner, access list) of the path's
// descriptor and keeps the others. ERROR_FILE_NOT_FOUND for a missing path,
// ERROR_INVALID_SECURITY_DESCR for a malformed descriptor.
ZELT_PLATFORM_API BOOL SetFileSecurityW(LPCWSTR path, SECURITY_INFORMATION which, PSECURITY_DESCRIPTOR sd);
// The parts named by `which` as a self-relative descriptor; *needed gets its
// size; ERROR_INSUFFICIENT_BUFFER when `length` is smaller.
ZELT_PLATFORM_API BOOL GetFileSecurityW(LPCWSTR path, SECURITY_INFORMATION which, PSECURITY_DESCRIPTOR sd,
                                        DWORD length, LPDWORD needed);
// AddAccessAllowedAce with the entry's inheritance flags.
ZELT_PLATFORM_API BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD aceFlags, DWORD mask, PSID sid);
}
