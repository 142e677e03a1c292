// Security of the host: SIDs, access lists, security descriptors, access
// tokens, thread impersonation and the access check, with the Windows
// record layouts and rules the driver's administrator test relies on.
#pragma once

#include <string_view>

#include "platform/types.h"

// ---- SIDs ----------------------------------------------------------------

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;
static_assert(sizeof(SID_IDENTIFIER_AUTHORITY) == 6);

#define SECURITY_NULL_SID_AUTHORITY \
  { 0, 0, 0, 0, 0, 0 }
#define SECURITY_WORLD_SID_AUTHORITY \
  { 0, 0, 0, 0, 0, 1 }
#define SECURITY_LOCAL_SID_AUTHORITY \
  { 0, 0, 0, 0, 0, 2 }
#define SECURITY_CREATOR_SID_AUTHORITY \
  { 0, 0, 0, 0, 0, 3 }
#define SECURITY_NT_AUTHORITY \
  { 0, 0, 0, 0, 0, 5 }

constexpr DWORD SECURITY_WORLD_RID = 0;
constexpr DWORD SECURITY_INTERACTIVE_RID = 4;
constexpr DWORD SECURITY_AUTHENTICATED_USER_RID = 11;
constexpr DWORD SECURITY_LOCAL_SYSTEM_RID = 18;
constexpr DWORD SECURITY_NT_NON_UNIQUE = 21;
constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;
constexpr DWORD DOMAIN_ALIAS_RID_USERS = 545;

constexpr BYTE SID_REVISION = 1;
constexpr BYTE SID_MAX_SUB_AUTHORITIES = 15;
constexpr DWORD SECURITY_MAX_SID_SIZE = 68;

// A SID: 8 bytes of header and SubAuthorityCount 32-bit sub-authorities.
struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};
static_assert(offsetof(SID, SubAuthority) == 8);

// ---- Access lists ----------------------------------------------------------

constexpr BYTE ACL_REVISION = 2;
constexpr BYTE ACL_REVISION_DS = 4;

struct ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
};
using PACL = ACL*;
static_assert(sizeof(ACL) == 8);

constexpr BYTE ACCESS_ALLOWED_ACE_TYPE = 0;
constexpr BYTE ACCESS_DENIED_ACE_TYPE = 1;
constexpr BYTE OBJECT_INHERIT_ACE = 0x01;
constexpr BYTE CONTAINER_INHERIT_ACE = 0x02;
constexpr BYTE NO_PROPAGATE_INHERIT_ACE = 0x04;
constexpr BYTE INHERIT_ONLY_ACE = 0x08;
constexpr BYTE INHERITED_ACE = 0x10;

struct ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
};
static_assert(sizeof(ACE_HEADER) == 4);

// An entry's size is offsetof(SidStart) + GetLengthSid: 8 + the SID.
struct ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
};
struct ACCESS_DENIED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
};
static_assert(sizeof(ACCESS_ALLOWED_ACE) == 12 && offsetof(ACCESS_ALLOWED_ACE, SidStart) == 8);

// ---- Security descriptors --------------------------------------------------

using SECURITY_DESCRIPTOR_CONTROL = WORD;
constexpr WORD SE_OWNER_DEFAULTED = 0x0001;
constexpr WORD SE_GROUP_DEFAULTED = 0x0002;
constexpr WORD SE_DACL_PRESENT = 0x0004;
constexpr WORD SE_DACL_DEFAULTED = 0x0008;
constexpr WORD SE_SACL_PRESENT = 0x0010;
constexpr WORD SE_SACL_DEFAULTED = 0x0020;
constexpr WORD SE_SELF_RELATIVE = 0x8000;
constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;

// Absolute form: the parts are pointers.
struct SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
};
static_assert(sizeof(SECURITY_DESCRIPTOR) == 40 && offsetof(SECURITY_DESCRIPTOR, Owner) == 8 &&
              offsetof(SECURITY_DESCRIPTOR, Dacl) == 32);
constexpr DWORD SECURITY_DESCRIPTOR_MIN_LENGTH = sizeof(SECURITY_DESCRIPTOR);

// Self-relative form: the parts follow, at offsets from the start (0 = none).
struct SECURITY_DESCRIPTOR_RELATIVE {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  DWORD Owner;
  DWORD Group;
  DWORD Sacl;
  DWORD Dacl;
};
static_assert(sizeof(SECURITY_DESCRIPTOR_RELATIVE) == 20);

// Parts of a descriptor that a get or set names.
using SECURITY_INFORMATION = DWORD;
constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x1;
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 0x2;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x4;

struct GENERIC_MAPPING {
  ACCESS_MASK GenericRead;
  ACCESS_MASK GenericWrite;
  ACCESS_MASK GenericExecute;
  ACCESS_MASK GenericAll;
};
using PGENERIC_MAPPING = GENERIC_MAPPING*;

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};
struct PRIVILEGE_SET {
  DWORD PrivilegeCount;
  DWORD Control;
  LUID_AND_ATTRIBUTES Privilege[1];
};
using PPRIVILEGE_SET = PRIVILEGE_SET*;
static_assert(sizeof(LUID_AND_ATTRIBUTES) == 12 && sizeof(PRIVILEGE_SET) == 20);

// ---- Tokens -----------------------------------------------------------------

enum SECURITY_IMPERSONATION_LEVEL : int32_t {
  SecurityAnonymous = 0,
  SecurityIdentification = 1,
  SecurityImpersonation = 2,
  SecurityDelegation = 3,
};
enum TOKEN_TYPE : int32_t {
  TokenPrimary = 1,
  TokenImpersonation = 2,
};
enum TOKEN_INFORMATION_CLASS : int32_t {
  TokenUser = 1,
  TokenGroups = 2,
  TokenType = 8,
  TokenImpersonationLevel = 9,
  TokenElevation = 20,
};

constexpr ACCESS_MASK TOKEN_ASSIGN_PRIMARY = 0x0001;
constexpr ACCESS_MASK TOKEN_DUPLICATE = 0x0002;
constexpr ACCESS_MASK TOKEN_IMPERSONATE = 0x0004;
constexpr ACCESS_MASK TOKEN_QUERY = 0x0008;
constexpr ACCESS_MASK TOKEN_QUERY_SOURCE = 0x0010;
constexpr ACCESS_MASK TOKEN_ADJUST_PRIVILEGES = 0x0020;
constexpr ACCESS_MASK TOKEN_ADJUST_GROUPS = 0x0040;
constexpr ACCESS_MASK TOKEN_ADJUST_DEFAULT = 0x0080;
constexpr ACCESS_MASK TOKEN_ADJUST_SESSIONID = 0x0100;
constexpr ACCESS_MASK TOKEN_ALL_ACCESS = 0x000F01FF;
constexpr ACCESS_MASK TOKEN_READ = READ_CONTROL | TOKEN_QUERY;
constexpr ACCESS_MASK TOKEN_WRITE = READ_CONTROL | TOKEN_ADJUST_PRIVILEGES | TOKEN_ADJUST_GROUPS | TOKEN_ADJUST_DEFAULT;
constexpr ACCESS_MASK TOKEN_EXECUTE = READ_CONTROL;

constexpr DWORD SE_GROUP_MANDATORY = 0x00000001;
constexpr DWORD SE_GROUP_ENABLED_BY_DEFAULT = 0x00000002;
constexpr DWORD SE_GROUP_ENABLED = 0x00000004;
constexpr DWORD SE_GROUP_OWNER = 0x00000008;

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};
struct TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];
};
struct TOKEN_ELEVATION {
  DWORD TokenIsElevated;
};
static_assert(sizeof(SID_AND_ATTRIBUTES) == 16 && offsetof(TOKEN_GROUPS, Groups) == 8);

constexpr DWORD ERROR_UNKNOWN_REVISION = 1305;
constexpr DWORD ERROR_INVALID_ACL = 1336;
constexpr DWORD ERROR_INVALID_SID = 1337;
constexpr DWORD ERROR_ALLOTTED_SPACE_EXCEEDED = 1344;
constexpr DWORD ERROR_BAD_TOKEN_TYPE = 1349;
constexpr DWORD ERROR_GENERIC_NOT_MAPPED = 1360;

extern "C" {
ZELT_PLATFORM_API BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1,
                                                DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7,
                                                PSID* sid);
// Returns null on success, as on Windows.
ZELT_PLATFORM_API PVOID FreeSid(PSID sid);
ZELT_PLATFORM_API DWORD GetLengthSid(PSID sid);
ZELT_PLATFORM_API BOOL IsValidSid(PSID sid);
ZELT_PLATFORM_API BOOL EqualSid(PSID a, PSID b);
ZELT_PLATFORM_API BOOL CopySid(DWORD destLength, PSID dest, PSID source);

ZELT_PLATFORM_API BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision);
ZELT_PLATFORM_API BOOL IsValidAcl(PACL acl);
ZELT_PLATFORM_API BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);
// The entry's inheritance flags (OBJECT_INHERIT_ACE ...) are kept in its
// header; other flag bits fail with ERROR_INVALID_FLAGS.
ZELT_PLATFORM_API BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD aceFlags, DWORD mask, PSID sid);
ZELT_PLATFORM_API BOOL AddAccessDeniedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);

ZELT_PLATFORM_API BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision);
ZELT_PLATFORM_API BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted);
ZELT_PLATFORM_API BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted);
ZELT_PLATFORM_API BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL defaulted);
ZELT_PLATFORM_API BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd);
// A file's descriptor as the host records it: a file made by CreateFileW
// or CreateDirectoryW with a descriptor in its security attributes keeps
// that one, any other the default of its maker. The record moves and goes
// with the file; it is not enforced on file access. SetFileSecurityW
// replaces the parts that info names (ERROR_FILE_NOT_FOUND for a missing
// file, ERROR_INVALID_SECURITY_DESCR for a malformed descriptor).
// GetFileSecurityW gives the named parts in self-relative form; a short
// buffer fails with ERROR_INSUFFICIENT_BUFFER and the size in *needed.
ZELT_PLATFORM_API BOOL SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd);
ZELT_PLATFORM_API BOOL GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd,
                                        DWORD length, LPDWORD needed);
ZELT_PLATFORM_API void MapGenericMask(PDWORD mask, PGENERIC_MAPPING mapping);

// process: GetCurrentProcess(); thread: GetCurrentThread() (kernel.h).
ZELT_PLATFORM_API BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
// ERROR_NO_TOKEN when the thread is not impersonating.
ZELT_PLATFORM_API BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token);
ZELT_PLATFORM_API BOOL DuplicateToken(HANDLE existing, SECURITY_IMPERSONATION_LEVEL level, PHANDLE duplicate);
ZELT_PLATFORM_API BOOL DuplicateTokenEx(HANDLE existing, DWORD access, LPSECURITY_ATTRIBUTES attributes,
                                        SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE duplicate);
ZELT_PLATFORM_API BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level);
// Ends every impersonation of the calling thread.
ZELT_PLATFORM_API BOOL RevertToSelf();
// thread null: the calling thread; token null: stop impersonating.
ZELT_PLATFORM_API BOOL SetThreadToken(PHANDLE thread, HANDLE token);
ZELT_PLATFORM_API BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info,
                                           DWORD length, PDWORD returnLength);
// token null: the thread's impersonation token, else the process's.
ZELT_PLATFORM_API BOOL CheckTokenMembership(HANDLE token, PSID sid, LPBOOL isMember);
ZELT_PLATFORM_API BOOL AccessCheck(PSECURITY_DESCRIPTOR sd, HANDLE clientToken, DWORD desiredAccess,
                                   PGENERIC_MAPPING mapping, PPRIVILEGE_SET privileges, LPDWORD privilegesLength,
                                   LPDWORD grantedAccess, LPBOOL accessStatus);
}

// Host side, for tests and the host program. A user token (primary, all
// access) of the named user: an administrator holds the enabled
// Administrators group; every user holds Everyone, Users and Authenticated
// Users. The name "SYSTEM" makes the local system account. Close it with
// CloseHandle.
ZELT_PLATFORM_API HANDLE HostMakeUserToken(std::u16string_view name, bool isAdmin);
// Makes the calling thread impersonate the user of a token (primary or
// impersonation), as a server thread impersonates its client; null ends
// the impersonation. False (ERROR_INVALID_HANDLE) for a handle that is no token.
ZELT_PLATFORM_API bool HostImpersonate(HANDLE token);
