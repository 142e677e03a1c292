// What the host's kernel objects share with its security: the tokens, the
// effective identity of the calling thread, and the access check over a
// captured (self-relative) security descriptor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "handles.h"
#include "platform/security.h"

using SidBytes = std::vector<uint8_t>;

// An access token: a user with the groups it holds. Immutable once made.
struct HostToken {
  std::u16string user;
  bool admin = false;
  SidBytes userSid;
  std::vector<SidBytes> groups;  // all enabled
  TOKEN_TYPE type = TokenPrimary;
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;

  bool Holds(const uint8_t* sid) const;
};

// A token handle: the token and the rights this handle was opened with.
struct HostTokenHandle : HostObject {
  std::shared_ptr<const HostToken> token;
  ACCESS_MASK access = 0;
};

// A user's token (primary).
std::shared_ptr<const HostToken> SecMakeToken(std::u16string_view user, bool admin);
// The process's token, from the host facts "user.name" and "user.admin".
std::shared_ptr<const HostToken> SecProcessToken();
// The identity the calling thread acts as: its impersonation token, or the
// process's token.
std::shared_ptr<const HostToken> SecEffectiveToken();

// Copies a caller's descriptor (absolute or self-relative) into
// self-relative bytes. False with ERROR_INVALID_SECURITY_DESCR when it is malformed.
bool SecCaptureDescriptor(const void* sd, std::vector<uint8_t>& out);
// A self-relative descriptor made of base with the parts that info names
// (OWNER_/GROUP_/DACL_SECURITY_INFORMATION) taken from update; with no
// update, base's parts that info names alone. False with
// ERROR_INVALID_SECURITY_DESCR when either is malformed.
bool SecCombineDescriptor(const std::vector<uint8_t>& base, const void* update, DWORD info,
                          std::vector<uint8_t>& out);
// The descriptor an object gets when its creator gives none: full access
// for the creator's user, the local system account and, for an
// administrator, the Administrators group.
std::vector<uint8_t> SecDefaultDescriptor(const HostToken& creator);
// The rights a token gets on an object guarded by captured descriptor
// bytes; `desired` may hold generic rights (mapped here) and MAXIMUM_ALLOWED.
// Returns the granted rights, 0 when the request is denied.
ACCESS_MASK SecObjectAccess(const std::vector<uint8_t>& sd, const HostToken& token, ACCESS_MASK desired,
                            const GENERIC_MAPPING& mapping);
