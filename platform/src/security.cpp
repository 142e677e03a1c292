// SIDs, access lists, descriptors, tokens, impersonation and the access check.
#include "platform/security.h"

#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "security_internal.h"

namespace {

// Keeps SIDs, access lists and descriptors as raw bytes, and answers from them and from a
// host-made token which rights a caller gets. A descriptor passes through ParseDescriptor, which
// checks it and yields borrowed pointers, and then Evaluate walks its list against the token.
// SecCaptureDescriptor turns a parsed descriptor into one self-relative byte block that the other
// Sec functions take. Tokens are shared and constant, while access rights belong to the handle
// that InsertToken makes. Impersonation is one token pointer per thread, which SecEffectiveToken
// prefers to the process token.
constexpr ACCESS_MASK kGenericBits = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL;
// InsertToken uses this to turn generic rights asked for on a token handle into token rights.
constexpr GENERIC_MAPPING kTokenMapping = {TOKEN_READ, TOKEN_WRITE, TOKEN_EXECUTE, TOKEN_ALL_ACCESS};

// Null means the thread is not impersonating. The shared pointer keeps the token alive even after
// the handle it came from is gone.
thread_local std::shared_ptr<const HostToken> t_impersonation;

// The pseudo handles are the fixed values -1 and -2, compared by value and not looked up in the
// handle table.
HANDLE CurrentProcessPseudo() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
HANDLE CurrentThreadPseudo() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

// ---- raw SID and ACL bytes ----

size_t SidLength(const uint8_t* sid) { return 8 + 4 * static_cast<size_t>(sid[1]); }

// Reads only the first two bytes. The limit on the count also bounds SidLength: 15 sub-authorities
// give 8 + 4 * 15 = 68 bytes.
bool SidValid(const uint8_t* sid) { return sid && sid[0] == SID_REVISION && sid[1] <= SID_MAX_SUB_AUTHORITIES; }

// A SID within `bound` bytes (0: the caller's own memory, not bounded).
bool SidValidIn(const uint8_t* sid, size_t bound) {
  // The fixed part of a SID is 8 bytes, so a shorter bound is refused before the revision and
  // count are read.
  if (bound && bound < 8) return false;
  if (!SidValid(sid)) return false;
  return !bound || SidLength(sid) <= bound;
}

// Both SIDs must have passed SidValid, since their lengths come from their own count bytes.
// Comparing the lengths first keeps memcmp inside the shorter one.
bool SidEqual(const uint8_t* a, const uint8_t* b) {
  return SidLength(a) == SidLength(b) && std::memcmp(a, b, SidLength(a)) == 0;
}

// Copied with memcpy because these fields sit in byte buffers with no promised alignment. The four
// helpers use the machine's own byte order.
WORD ReadWord(const uint8_t* p) {
  WORD v;
  std::memcpy(&v, p, 2);
  return v;
}
DWORD ReadDword(const uint8_t* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}
void WriteWord(uint8_t* p, WORD v) { std::memcpy(p, &v, 2); }
void WriteDword(uint8_t* p, DWORD v) { std::memcpy(p, &v, 4); }

// Walks the entries of an access list; false when it is malformed. With
// `used`, reports the bytes its entries take.
bool AclValidIn(const uint8_t* acl, size_t bound, size_t* used = nullptr) {
  if (!acl || (bound && bound < sizeof(ACL))) return false;
  BYTE revision = acl[0];
  if (revision < ACL_REVISION || revision > ACL_REVISION_DS) return false;
  // The list's total size is at offset 2 and its entry count at offset 4. The size covers unused
  // room after the last entry too.
  size_t size = ReadWord(acl + 2);
  WORD count = ReadWord(acl + 4);
  if (size < sizeof(ACL) || (bound && size > bound)) return false;
  size_t off = sizeof(ACL);
  for (WORD i = 0; i < count; ++i) {
    // The entry header must fit before its size field can be read.
    if (off + sizeof(ACE_HEADER) > size) return false;
    BYTE type = acl[off];
    size_t aceSize = ReadWord(acl + off + 2);
    // Refusing a size below the header also makes the walk advance on each round.
    if (aceSize < sizeof(ACE_HEADER) || off + aceSize > size) return false;
    if (type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_DENIED_ACE_TYPE) {
      // An allow or deny entry is 4 header bytes, a 4-byte mask and then the SID, whose least size
      // is 8. That minimum keeps aceSize - 8 above zero, which matters because SidValidIn takes a
      // bound of 0 as no bound. Entries of other types are checked for size only.
      if (aceSize < 8 + 8 || !SidValidIn(acl + off + 8, aceSize - 8)) return false;
    }
    off += aceSize;
  }
  // This is the offset of the first free byte, the list header included. A list with one entry for
  // a 12-byte SID gives 8 + 20 = 28.
  if (used) *used = off;
  return true;
}

// Appends one entry after those AclValidIn has walked. All checks come before the first write, so
// a failed call leaves the list as it was.
BOOL AddAce(PACL aclPtr, DWORD revision, BYTE type, DWORD mask, PSID sidPtr, BYTE flags = 0) {
  auto* acl = static_cast<uint8_t*>(static_cast<void*>(aclPtr));
  auto* sid = static_cast<const uint8_t*>(sidPtr);
  size_t used = 0;
  if (!AclValidIn(acl, 0, &used)) {
    SetLastError(ERROR_INVALID_ACL);
    return FALSE;
  }
  if (revision < ACL_REVISION || revision > ACL_REVISION_DS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!SidValid(sid)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  size_t need = 8 + SidLength(sid);
  size_t size = ReadWord(acl + 2);
  // The list never grows past the size set by InitializeAcl. With size 28, a 12-byte SID needs 8 +
  // 12 = 20 bytes and fits once (8 + 20 = 28); a second one is refused.
  if (used + need > size) {
    SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
    return FALSE;
  }
  uint8_t* ace = acl + used;
  ace[0] = type;
  ace[1] = flags;
  WriteWord(ace + 2, static_cast<WORD>(need));
  WriteDword(ace + 4, mask);
  std::memcpy(ace + 8, sid, SidLength(sid));
  // The count goes up after the entry is written, and it is what makes the entry visible to
  // AclValidIn and Evaluate.
  WriteWord(acl + 4, static_cast<WORD>(ReadWord(acl + 4) + 1));
  // The list's revision is raised to the one asked for but never lowered.
  if (acl[0] < revision) acl[0] = static_cast<BYTE>(revision);
  return TRUE;
}

// ---- descriptors ----

struct SdParts {
  WORD control = 0;
  // These pointers borrow from the parsed descriptor, or from what an absolute one points to, so
  // the parts must not outlive that memory.
  const uint8_t* owner = nullptr;
  const uint8_t* group = nullptr;
  const uint8_t* dacl = nullptr;  // null with SE_DACL_PRESENT: a null DACL (all access)
  bool daclPresent = false;
};

// Reads a descriptor in either form. `bound` limits a self-relative one
// held in bytes of known length (0: the caller's own memory).
bool ParseDescriptor(const void* sdPtr, size_t bound, SdParts& out) {
  auto* b = static_cast<const uint8_t*>(sdPtr);
  // Revision and control word take the first four bytes, and both are read before the form is
  // known.
  if (!b || (bound && bound < 4)) return false;
  if (b[0] != SECURITY_DESCRIPTOR_REVISION) return false;
  out.control = ReadWord(b + 2);
  out.daclPresent = (out.control & SE_DACL_PRESENT) != 0;
  if (out.control & SE_SELF_RELATIVE) {
    if (bound && bound < sizeof(SECURITY_DESCRIPTOR_RELATIVE)) return false;
    // The owner, group and DACL offsets are at 4, 8 and 16. The one at 12 belongs to the SACL,
    // which is not read here.
    DWORD offs[3] = {ReadDword(b + 4), ReadDword(b + 8), ReadDword(b + 16)};
    const uint8_t* parts[3] = {};
    for (int i = 0; i < 3; ++i) {
      // An offset of zero means the part is absent, so its pointer stays null.
      if (!offs[i]) continue;
      // A smaller offset would point back into the descriptor's own header.
      if (offs[i] < sizeof(SECURITY_DESCRIPTOR_RELATIVE) || (bound && offs[i] >= bound)) return false;
      parts[i] = b + offs[i];
    }
    size_t rest[3] = {};
    // The bytes left from each part to the end. Since the offset is below the bound, the result is
    // at least 1 and cannot turn into the 0 that means unbounded. With a bound of 48 and an offset
    // of 20, 28 bytes remain.
    for (int i = 0; i < 3; ++i) rest[i] = (bound && parts[i]) ? bound - offs[i] : 0;
    out.owner = parts[0];
    out.group = parts[1];
    // The control bit decides, not the offset: without SE_DACL_PRESENT the DACL pointer is
    // dropped.
    out.dacl = out.daclPresent ? parts[2] : nullptr;
    if (out.owner && !SidValidIn(out.owner, rest[0])) return false;
    if (out.group && !SidValidIn(out.group, rest[1])) return false;
    if (out.dacl && !AclValidIn(out.dacl, rest[2])) return false;
    return true;
  }
  if (bound) return false;  // captured bytes are always self-relative
  SECURITY_DESCRIPTOR abs;
  // The absolute form holds real pointers, so its parts can only be checked against the lengths
  // they state themselves.
  std::memcpy(&abs, b, sizeof abs);
  out.owner = static_cast<const uint8_t*>(abs.Owner);
  out.group = static_cast<const uint8_t*>(abs.Group);
  out.dacl = out.daclPresent ? reinterpret_cast<const uint8_t*>(abs.Dacl) : nullptr;
  if (out.owner && !SidValid(out.owner)) return false;
  if (out.group && !SidValid(out.group)) return false;
  if (out.dacl && !AclValidIn(out.dacl, 0)) return false;
  return true;
}

// Adds the specific rights for each generic bit, then clears the generic bits. Other bits,
// MAXIMUM_ALLOWED among them, pass through unchanged.
void MapMask(ACCESS_MASK& mask, const GENERIC_MAPPING& m) {
  if (mask & GENERIC_READ) mask |= m.GenericRead;
  if (mask & GENERIC_WRITE) mask |= m.GenericWrite;
  if (mask & GENERIC_EXECUTE) mask |= m.GenericExecute;
  if (mask & GENERIC_ALL) mask |= m.GenericAll;
  mask &= ~kGenericBits;
}

// Windows' evaluation of a discretionary list: entries in order, an allowed
// right stays allowed, a denied one stays denied; the owner may always read
// and change the list. `desired` is mapped and may hold MAXIMUM_ALLOWED.
ACCESS_MASK Evaluate(const SdParts& sd, const HostToken& token, ACCESS_MASK desired, const GENERIC_MAPPING& map) {
  bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
  ACCESS_MASK wanted = desired & ~MAXIMUM_ALLOWED;
  // No DACL and a null DACL both grant whatever is asked. A DACL that is present with no entries
  // goes on to the walk and grants nothing beyond the owner's rights.
  if (!sd.daclPresent || !sd.dacl) {
    ACCESS_MASK all = map.GenericAll | wanted;
    if (maximum) return all;
    return wanted;
  }
  ACCESS_MASK allowed = 0, denied = 0;
  // Given before the walk, so a later deny entry cannot take these two rights from the owner.
  if (sd.owner && token.Holds(sd.owner)) allowed |= READ_CONTROL | WRITE_DAC;
  // The walk has no bounds checks of its own and relies on ParseDescriptor having validated the
  // list.
  size_t off = sizeof(ACL);
  WORD count = ReadWord(sd.dacl + 4);
  for (WORD i = 0; i < count; ++i) {
    const uint8_t* ace = sd.dacl + off;
    BYTE type = ace[0];
    BYTE flags = ace[1];
    // Advanced before the skips below, so that a skipped entry is still stepped over.
    off += ReadWord(ace + 2);
    // Such an entry exists only to be inherited and says nothing about this object.
    if (flags & INHERIT_ONLY_ACE) continue;
    if (type != ACCESS_ALLOWED_ACE_TYPE && type != ACCESS_DENIED_ACE_TYPE) continue;
    if (!token.Holds(ace + 8)) continue;
    // Entries may hold generic rights, so each mask is mapped for the object's type before it
    // counts. Order matters: deny 0x2 then allow 0x3 leaves 0x1 allowed, while allow 0x3 then deny
    // 0x2 leaves 0x3.
    ACCESS_MASK mask = ReadDword(ace + 4);
    MapMask(mask, map);
    if (type == ACCESS_ALLOWED_ACE_TYPE)
      allowed |= mask & ~denied;
    else
      denied |= mask & ~allowed;
  }
  // Returns everything the list allows, but only if the rights named beside MAXIMUM_ALLOWED are
  // all among it.
  if (maximum) return (allowed && (wanted & ~allowed) == 0) ? allowed : 0;
  // All or nothing: wanting 0x3 with only 0x1 allowed gives 0. Asking for no rights gives 0 as
  // well, which AccessCheck reports as denied.
  return (wanted && (wanted & ~allowed) == 0) ? wanted : 0;
}

// ---- tokens ----

SidBytes MakeSid(BYTE authority, std::initializer_list<DWORD> subs) {
  // The vector starts zeroed, so only the last of the six authority bytes, at index 7, has to be
  // set. Authority 5 with the single value 18 makes the 12-byte SID S-1-5-18.
  SidBytes sid(8 + 4 * subs.size());
  sid[0] = SID_REVISION;
  sid[1] = static_cast<BYTE>(subs.size());
  sid[7] = authority;
  size_t at = 8;
  for (DWORD s : subs) {
    WriteDword(sid.data() + at, s);
    at += 4;
  }
  return sid;
}

// Only A to Z are folded; other letters keep their case and so still tell two names apart.
std::u16string FoldAscii(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// Each call makes a new handle record around a shared token, so two handles to one token can carry
// different rights.
HANDLE InsertToken(std::shared_ptr<const HostToken> token, ACCESS_MASK access) {
  auto handle = std::make_shared<HostTokenHandle>();
  handle->token = std::move(token);
  MapMask(access, kTokenMapping);
  // A request for the maximum becomes full token access, and the marker bit is removed so that it
  // is not stored as a right.
  if (access & MAXIMUM_ALLOWED) access = (access & ~MAXIMUM_ALLOWED) | TOKEN_ALL_ACCESS;
  handle->access = access;
  return HostHandleInsert(std::move(handle));
}

// The token of a handle with the rights asked for, or null with the last error set.
std::shared_ptr<HostTokenHandle> TokenFromHandle(HANDLE h, ACCESS_MASK needed) {
  auto handle = HostHandleAs<HostTokenHandle>(h);
  if (!handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Every needed bit must have been granted when the handle was made; a partial match is refused.
  if ((handle->access & needed) != needed) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return handle;
}

// Works on a copy because the source token may be shared with other handles and threads.
std::shared_ptr<const HostToken> AsImpersonation(const HostToken& from, SECURITY_IMPERSONATION_LEVEL level) {
  auto copy = std::make_shared<HostToken>(from);
  copy->type = TokenImpersonation;
  copy->level = level;
  return copy;
}

// Asks the host whether the named call should fail now and passes on the error it gives. Callers
// test this first, before they check arguments or write results.
bool Fault(const char* name) {
  DWORD err = 0;
  if (!HostFaultHit(name, &err)) return false;
  SetLastError(err);
  return true;
}

}  // namespace

// Expects a SID that has already been validated, because SidEqual takes the length from it.
bool HostToken::Holds(const uint8_t* sid) const {
  if (SidEqual(userSid.data(), sid)) return true;
  for (const auto& g : groups)
    if (SidEqual(g.data(), sid)) return true;
  return false;
}

std::shared_ptr<const HostToken> SecMakeToken(std::u16string_view user, bool admin) {
  auto token = std::make_shared<HostToken>();
  token->user = std::u16string(user);
  std::u16string folded = FoldAscii(user);
  // The system account is admin whatever the caller passed, and has its own fixed SID instead of
  // one in the machine's domain.
  if (folded == u"system") {
    token->admin = true;
    token->userSid = MakeSid(5, {SECURITY_LOCAL_SYSTEM_RID});
    token->groups = {MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}),
                     MakeSid(1, {SECURITY_WORLD_RID}), MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID})};
    return token;
  }
  // Accounts of the machine's domain: the same name gives the same SID in
  // every process (names compare without regard to case).
  uint32_t hash = 2166136261u;
  // Each UTF-16 unit is mixed in as two bytes, low byte first, so the result depends on the folded
  // name alone.
  for (char16_t c : folded) {
    hash = (hash ^ (c & 0xFF)) * 16777619u;
    hash = (hash ^ (c >> 8)) * 16777619u;
  }
  // Hashed names get 1000 to 100999, which keeps them clear of the fixed 500.
  DWORD rid = folded == u"administrator" ? 500 : 1000 + hash % 100000;
  token->admin = admin;
  token->userSid = MakeSid(5, {SECURITY_NT_NON_UNIQUE, 3623811015u, 3361044348u, 30300820u, rid});
  token->groups = {MakeSid(1, {SECURITY_WORLD_RID}), MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}),
                   MakeSid(5, {SECURITY_INTERACTIVE_RID}), MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID})};
  // Membership in the administrators group is what access lists see of the flag; TokenElevation
  // reports the flag itself.
  if (admin) token->groups.push_back(MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
  return token;
}

// Built afresh from the host's facts on each call, so a changed fact shows in later tokens but not
// in those already handed out.
std::shared_ptr<const HostToken> SecProcessToken() {
  std::u16string name = HostToUtf16(HostGetFact("user.name", "User"));
  return SecMakeToken(name, HostGetFactInt("user.admin", 1) != 0);
}

std::shared_ptr<const HostToken> SecEffectiveToken() {
  if (t_impersonation) return t_impersonation;
  return SecProcessToken();
}

bool SecCaptureDescriptor(const void* sd, std::vector<uint8_t>& out) {
  SdParts parts;
  if (!ParseDescriptor(sd, 0, parts)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return false;
  }
  // Starts with a zeroed header, so a part that is not appended keeps offset 0 and reads back as
  // absent.
  out.assign(sizeof(SECURITY_DESCRIPTOR_RELATIVE), 0);
  out[0] = SECURITY_DESCRIPTOR_REVISION;
  // The SACL is not copied, so its control bits are cleared to match.
  WORD control = static_cast<WORD>((parts.control | SE_SELF_RELATIVE) & ~(SE_SACL_PRESENT | SE_SACL_DEFAULTED));
  WriteWord(out.data() + 2, control);
  auto append = [&](const uint8_t* p, size_t len, size_t field) {
    // The header is 20 bytes and each part is padded to a multiple of 4, so every offset is
    // aligned. A 12-byte owner goes to 20 and the group then to 32.
    size_t at = out.size();
    out.insert(out.end(), p, p + len);
    while (out.size() % 4) out.push_back(0);
    // The buffer's address is taken again here because the insert may have moved it.
    WriteDword(out.data() + field, static_cast<DWORD>(at));
  };
  if (parts.owner) append(parts.owner, SidLength(parts.owner), 4);
  if (parts.group) append(parts.group, SidLength(parts.group), 8);
  // Copies the list's whole stated size, spare room included. For a null DACL nothing is appended
  // but the present bit stays, so it reads back as a null DACL.
  if (parts.dacl) append(parts.dacl, ReadWord(parts.dacl + 2), 16);
  return true;
}

// Gives full access to the creator, to the system account and, for an admin creator, to the
// administrators group.
std::vector<uint8_t> SecDefaultDescriptor(const HostToken& creator) {
  std::vector<SidBytes> full = {creator.userSid, MakeSid(5, {SECURITY_LOCAL_SYSTEM_RID})};
  if (creator.admin) full.push_back(MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
  // The size is exact, so each AddAce below fits. For an admin user the SIDs take 28, 12 and 16
  // bytes, and the list 8 + 36 + 20 + 24 = 88.
  size_t aclSize = sizeof(ACL);
  for (const auto& s : full) aclSize += 8 + s.size();
  std::vector<uint8_t> acl(aclSize, 0);
  InitializeAcl(reinterpret_cast<PACL>(acl.data()), static_cast<DWORD>(aclSize), ACL_REVISION);
  for (auto& s : full)
    AddAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, ACCESS_ALLOWED_ACE_TYPE, GENERIC_ALL, s.data());
  // The absolute descriptor only points at the owner and list held in locals; the capture copies
  // them before they go out of scope.
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SidBytes owner = creator.userSid;
  SetSecurityDescriptorOwner(&sd, owner.data(), TRUE);
  SetSecurityDescriptorGroup(&sd, owner.data(), TRUE);
  SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), TRUE);
  std::vector<uint8_t> out;
  SecCaptureDescriptor(&sd, out);
  return out;
}

ACCESS_MASK SecObjectAccess(const std::vector<uint8_t>& sd, const HostToken& token, ACCESS_MASK desired,
                            const GENERIC_MAPPING& mapping) {
  SdParts parts;
  // An empty or malformed descriptor grants nothing. Passing the size also limits stored
  // descriptors to the self-relative form.
  if (sd.empty() || !ParseDescriptor(sd.data(), sd.size(), parts)) return 0;
  MapMask(desired, mapping);
  return Evaluate(parts, token, desired, mapping);
}

// Takes each part named in info from the update and the rest from base. The out vector must not be
// base itself, because the combined parts still point into base while out is being refilled.
bool SecCombineDescriptor(const std::vector<uint8_t>& base, const void* update, DWORD info,
                          std::vector<uint8_t>& out) {
  SdParts kept;
  if (base.empty() || !ParseDescriptor(base.data(), base.size(), kept)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return false;
  }
  SdParts given;
  if (update != nullptr && !ParseDescriptor(update, 0, given)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return false;
  }
  const SdParts& owner = update != nullptr && (info & OWNER_SECURITY_INFORMATION) ? given : kept;
  const SdParts& group = update != nullptr && (info & GROUP_SECURITY_INFORMATION) ? given : kept;
  const SdParts& dacl = update != nullptr && (info & DACL_SECURITY_INFORMATION) ? given : kept;
  // With no update the parts that info names are kept, the others dropped.
  const bool pick = update == nullptr;
  // Control starts at zero, so the defaulted bits of either source are not carried over.
  SECURITY_DESCRIPTOR combined{};
  combined.Revision = SECURITY_DESCRIPTOR_REVISION;
  if (!pick || (info & OWNER_SECURITY_INFORMATION)) combined.Owner = const_cast<uint8_t*>(owner.owner);
  if (!pick || (info & GROUP_SECURITY_INFORMATION)) combined.Group = const_cast<uint8_t*>(group.group);
  // A null DACL that is present stays present and null here, which is different from having no
  // DACL.
  if ((!pick || (info & DACL_SECURITY_INFORMATION)) && dacl.daclPresent) {
    combined.Control |= SE_DACL_PRESENT;
    combined.Dacl = reinterpret_cast<PACL>(const_cast<uint8_t*>(dacl.dacl));
  }
  return SecCaptureDescriptor(&combined, out);
}

extern "C" {

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                              DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid) {
  if (Fault("AllocateAndInitializeSid")) return FALSE;
  // Only eight sub-authority parameters exist, so a larger count would read past the array below.
  if (!authority || !sid || count > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Allocated with calloc to match the free in FreeSid, so the caller must release the SID there.
  auto* p = static_cast<uint8_t*>(std::calloc(1, 8 + 4 * static_cast<size_t>(count)));
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  p[0] = SID_REVISION;
  p[1] = count;
  std::memcpy(p + 2, authority->Value, 6);
  const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  for (BYTE i = 0; i < count; ++i) WriteDword(p + 8 + 4 * i, subs[i]);
  *sid = p;
  return TRUE;
}

PVOID FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}

DWORD GetLengthSid(PSID sid) {
  auto* p = static_cast<const uint8_t*>(sid);
  if (!SidValid(p)) {
    SetLastError(ERROR_INVALID_SID);
    return 0;
  }
  return static_cast<DWORD>(SidLength(p));
}

BOOL IsValidSid(PSID sid) {
  if (!SidValid(static_cast<const uint8_t*>(sid))) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  return TRUE;
}

BOOL EqualSid(PSID a, PSID b) {
  auto* pa = static_cast<const uint8_t*>(a);
  auto* pb = static_cast<const uint8_t*>(b);
  if (!SidValid(pa) || !SidValid(pb)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // Clears the error so that a FALSE for unequal SIDs can be told from a FALSE for an invalid one.
  SetLastError(ERROR_SUCCESS);
  return SidEqual(pa, pb) ? TRUE : FALSE;
}

BOOL CopySid(DWORD destLength, PSID dest, PSID source) {
  auto* src = static_cast<const uint8_t*>(source);
  if (!SidValid(src)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // The destination length is checked against the source's real length, and nothing is written
  // when it is too short.
  if (!dest || destLength < SidLength(src)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(dest, src, SidLength(src));
  return TRUE;
}

BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision) {
  if (!acl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (length < sizeof(ACL)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The header stores the size in 16 bits, so a longer list could not be described.
  if (length > 0xFFFF || revision < ACL_REVISION || revision > ACL_REVISION_DS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the header is written. With a count of 0 the bytes behind it are not read as entries.
  ACL header{static_cast<BYTE>(revision), 0, static_cast<WORD>(length), 0, 0};
  std::memcpy(acl, &header, sizeof header);
  return TRUE;
}

BOOL IsValidAcl(PACL acl) {
  if (!AclValidIn(reinterpret_cast<const uint8_t*>(acl), 0)) {
    SetLastError(ERROR_INVALID_ACL);
    return FALSE;
  }
  return TRUE;
}

BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  if (Fault("AddAccessAllowedAce")) return FALSE;
  return AddAce(acl, revision, ACCESS_ALLOWED_ACE_TYPE, mask, sid);
}

BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD aceFlags, DWORD mask, PSID sid) {
  if (Fault("AddAccessAllowedAceEx")) return FALSE;
  constexpr DWORD kInheritFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | NO_PROPAGATE_INHERIT_ACE |
                                  INHERIT_ONLY_ACE | INHERITED_ACE;
  // Unknown flags are refused before the cast to a byte could cut them off.
  if ((aceFlags & ~kInheritFlags) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return FALSE;
  }
  return AddAce(acl, revision, ACCESS_ALLOWED_ACE_TYPE, mask, sid, static_cast<BYTE>(aceFlags));
}

BOOL AddAccessDeniedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  return AddAce(acl, revision, ACCESS_DENIED_ACE_TYPE, mask, sid);
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision) {
  if (!sd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // All zero but the revision: absolute form, with no owner, group or DACL. The caller's memory
  // must hold a full SECURITY_DESCRIPTOR.
  SECURITY_DESCRIPTOR fresh{};
  fresh.Revision = SECURITY_DESCRIPTOR_REVISION;
  std::memcpy(sd, &fresh, sizeof fresh);
  return TRUE;
}

}  // extern "C"

namespace {

// The absolute descriptor a setter may change, or null with the last error.
SECURITY_DESCRIPTOR* SettableDescriptor(PSECURITY_DESCRIPTOR sd) {
  auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
  if (!d) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (d->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return nullptr;
  }
  // A self-relative descriptor holds offsets where the setters would store pointers.
  if (d->Control & SE_SELF_RELATIVE) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  return d;
}

}  // namespace

extern "C" {

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted) {
  SECURITY_DESCRIPTOR* d = SettableDescriptor(sd);
  if (!d) return FALSE;
  if (!present) {
    // The old pointer may stay behind, since ParseDescriptor ignores it while the present bit is
    // clear.
    d->Control &= static_cast<WORD>(~SE_DACL_PRESENT);
    return TRUE;
  }
  d->Control |= SE_DACL_PRESENT;
  // Stores the pointer and not a copy, so the list must outlive the descriptor. Null together with
  // the present bit means access for all.
  d->Dacl = dacl;
  if (defaulted)
    d->Control |= SE_DACL_DEFAULTED;
  else
    d->Control &= static_cast<WORD>(~SE_DACL_DEFAULTED);
  return TRUE;
}

BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted) {
  SECURITY_DESCRIPTOR* d = SettableDescriptor(sd);
  if (!d) return FALSE;
  // Borrowed in the same way and not checked here; ParseDescriptor validates the SID when the
  // descriptor is used.
  d->Owner = owner;
  if (defaulted)
    d->Control |= SE_OWNER_DEFAULTED;
  else
    d->Control &= static_cast<WORD>(~SE_OWNER_DEFAULTED);
  return TRUE;
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL defaulted) {
  SECURITY_DESCRIPTOR* d = SettableDescriptor(sd);
  if (!d) return FALSE;
  d->Group = group;
  if (defaulted)
    d->Control |= SE_GROUP_DEFAULTED;
  else
    d->Control &= static_cast<WORD>(~SE_GROUP_DEFAULTED);
  return TRUE;
}

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd) {
  SdParts parts;
  if (!ParseDescriptor(sd, 0, parts)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  return TRUE;
}

void MapGenericMask(PDWORD mask, PGENERIC_MAPPING mapping) {
  if (!mask || !mapping) return;
  MapMask(*mask, *mapping);
}

BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  if (Fault("OpenProcessToken")) return FALSE;
  if (!token) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // Only the current process's pseudo handle is accepted.
  if (process != CurrentProcessPseudo()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *token = InsertToken(SecProcessToken(), access);
  return TRUE;
}

BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL /*openAsSelf*/, PHANDLE token) {
  if (Fault("OpenThreadToken")) return FALSE;
  if (!token) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  if (thread != CurrentThreadPseudo()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The distinct error tells the caller that the thread has no token of its own, not that opening
  // it failed.
  if (!t_impersonation) {
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  *token = InsertToken(t_impersonation, access);
  return TRUE;
}

BOOL DuplicateTokenEx(HANDLE existing, DWORD access, LPSECURITY_ATTRIBUTES /*attributes*/,
                      SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE duplicate) {
  if (Fault("DuplicateTokenEx")) return FALSE;
  auto handle = TokenFromHandle(existing, TOKEN_DUPLICATE);
  if (!handle) return FALSE;
  if (!duplicate || level < SecurityAnonymous || level > SecurityDelegation ||
      (type != TokenPrimary && type != TokenImpersonation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const HostToken& from = *handle->token;
  // An impersonation token cannot be raised above its own level, and only
  // one at impersonation level or above can become a primary token.
  if (from.type == TokenImpersonation &&
      ((type == TokenImpersonation && level > from.level) ||
       (type == TokenPrimary && from.level < SecurityImpersonation))) {
    SetLastError(ERROR_BAD_IMPERSONATION_LEVEL);
    return FALSE;
  }
  // The copy gets the new type and level, so the source token and its other handles stay as they
  // were.
  auto copy = std::make_shared<HostToken>(from);
  copy->type = type;
  // A level has meaning only for impersonation tokens, so a primary one gets the lowest.
  copy->level = type == TokenImpersonation ? level : SecurityAnonymous;
  *duplicate = InsertToken(std::move(copy), access ? access : handle->access);
  return TRUE;
}

BOOL DuplicateToken(HANDLE existing, SECURITY_IMPERSONATION_LEVEL level, PHANDLE duplicate) {
  // These two rights let the new handle be used with SetThreadToken and with the membership and
  // access checks.
  return DuplicateTokenEx(existing, TOKEN_IMPERSONATE | TOKEN_QUERY, nullptr, level, TokenImpersonation, duplicate);
}

BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level) {
  if (Fault("ImpersonateSelf")) return FALSE;
  if (level < SecurityAnonymous || level > SecurityDelegation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The thread gets a copy marked for impersonation, while its user and groups stay those of the
  // process.
  t_impersonation = AsImpersonation(*SecProcessToken(), level);
  return TRUE;
}

BOOL RevertToSelf() {
  t_impersonation.reset();
  return TRUE;
}

BOOL SetThreadToken(PHANDLE thread, HANDLE token) {
  if (Fault("SetThreadToken")) return FALSE;
  if (thread && *thread != CurrentThreadPseudo()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A null token ends impersonation, just as RevertToSelf does.
  if (!token) {
    t_impersonation.reset();
    return TRUE;
  }
  auto handle = TokenFromHandle(token, TOKEN_IMPERSONATE);
  if (!handle) return FALSE;
  if (handle->token->type != TokenImpersonation) {
    SetLastError(ERROR_BAD_TOKEN_TYPE);
    return FALSE;
  }
  // Shares the token and not the handle, so impersonation goes on after the handle is closed.
  t_impersonation = handle->token;
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD length,
                         PDWORD returnLength) {
  auto handle = TokenFromHandle(token, TOKEN_QUERY);
  if (!handle) return FALSE;
  if (!returnLength) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  const HostToken& t = *handle->token;
  std::vector<uint8_t> out;
  switch (infoClass) {
    case TokenUser: {
      // The record is left zeroed for now. Its pointer depends on the caller's buffer, which may
      // be null when only the size is wanted.
      out.resize(sizeof(TOKEN_USER));
      out.insert(out.end(), t.userSid.begin(), t.userSid.end());
      break;
    }
    case TokenGroups: {
      // TOKEN_GROUPS declares one array element, so room for one is kept even when there are no
      // groups.
      size_t head = offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * std::max<size_t>(1, t.groups.size());
      out.resize(head);
      for (const auto& g : t.groups) out.insert(out.end(), g.begin(), g.end());
      break;
    }
    case TokenType:
      out.resize(sizeof(DWORD));
      WriteDword(out.data(), static_cast<DWORD>(t.type));
      break;
    case TokenImpersonationLevel:
      if (t.type != TokenImpersonation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      out.resize(sizeof(DWORD));
      WriteDword(out.data(), static_cast<DWORD>(t.level));
      break;
    case TokenElevation:
      out.resize(sizeof(TOKEN_ELEVATION));
      WriteDword(out.data(), t.admin ? 1 : 0);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  *returnLength = static_cast<DWORD>(out.size());
  // The needed size has already been reported, so a caller can ask with a null buffer, allocate
  // and call again.
  if (!info || length < out.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* base = static_cast<uint8_t*>(info);
  // Point the SID fields at the SIDs copied behind the records.
  if (infoClass == TokenUser) {
    // The address lies in the caller's buffer, not in the local copy. A caller that moves the
    // result elsewhere would still have pointers into the old buffer.
    SID_AND_ATTRIBUTES user{base + sizeof(TOKEN_USER), 0};
    std::memcpy(out.data(), &user, sizeof user);
  } else if (infoClass == TokenGroups) {
    DWORD n = static_cast<DWORD>(t.groups.size());
    WriteDword(out.data(), n);
    // Must work out the same start as the TokenGroups case above, or the pointers would miss the
    // SIDs.
    size_t sidAt = offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * std::max<size_t>(1, n);
    for (DWORD i = 0; i < n; ++i) {
      SID_AND_ATTRIBUTES g{base + sidAt, SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED};
      std::memcpy(out.data() + offsetof(TOKEN_GROUPS, Groups) + i * sizeof g, &g, sizeof g);
      // SIDs differ in length, so the next one is found by adding up the sizes.
      sidAt += t.groups[i].size();
    }
  }
  std::memcpy(info, out.data(), out.size());
  return TRUE;
}

BOOL CheckTokenMembership(HANDLE token, PSID sid, LPBOOL isMember) {
  if (Fault("CheckTokenMembership")) return FALSE;
  std::shared_ptr<const HostToken> t;
  if (token) {
    auto handle = TokenFromHandle(token, TOKEN_QUERY);
    if (!handle) return FALSE;
    // An explicit handle must be an impersonation token; with a null handle the thread's effective
    // token is used, whatever its type.
    if (handle->token->type != TokenImpersonation) {
      SetLastError(ERROR_NO_IMPERSONATION_TOKEN);
      return FALSE;
    }
    t = handle->token;
  } else {
    t = SecEffectiveToken();
  }
  auto* s = static_cast<const uint8_t*>(sid);
  if (!SidValid(s)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  if (!isMember) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *isMember = t->Holds(s) ? TRUE : FALSE;
  return TRUE;
}

BOOL AccessCheck(PSECURITY_DESCRIPTOR sd, HANDLE clientToken, DWORD desiredAccess, PGENERIC_MAPPING mapping,
                 PPRIVILEGE_SET privileges, LPDWORD privilegesLength, LPDWORD grantedAccess, LPBOOL accessStatus) {
  if (Fault("AccessCheck")) return FALSE;
  if (!privilegesLength || (!privileges && *privilegesLength != 0) || !mapping || !grantedAccess ||
      !accessStatus) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  auto handle = TokenFromHandle(clientToken, TOKEN_QUERY);
  if (!handle) return FALSE;
  const HostToken& token = *handle->token;
  if (token.type != TokenImpersonation) {
    SetLastError(ERROR_NO_IMPERSONATION_TOKEN);
    return FALSE;
  }
  // An anonymous-level token may not be used to check who the client is.
  if (token.level < SecurityIdentification) {
    SetLastError(ERROR_BAD_IMPERSONATION_LEVEL);
    return FALSE;
  }
  SdParts parts;
  // Owner and group are both required, although Evaluate itself looks only at the owner.
  if (!ParseDescriptor(sd, 0, parts) || !parts.owner || !parts.group) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  // The caller has to map generic rights first, for instance with MapGenericMask. The mapping
  // passed here serves the entries' masks and MAXIMUM_ALLOWED.
  if (desiredAccess & kGenericBits) {
    SetLastError(ERROR_GENERIC_NOT_MAPPED);
    return FALSE;
  }
  // A null privileges pointer gets past the first check only with a length of 0, so it ends here
  // and is never written through.
  if (*privilegesLength < sizeof(PRIVILEGE_SET)) {
    *privilegesLength = sizeof(PRIVILEGE_SET);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  ACCESS_MASK granted = Evaluate(parts, token, desiredAccess, *mapping);
  PRIVILEGE_SET none{};
  // Writes just the fields before the array, which reports that no privileges were used.
  std::memcpy(privileges, &none, offsetof(PRIVILEGE_SET, Privilege));
  if (granted) {
    *grantedAccess = granted;
    *accessStatus = TRUE;
  } else {
    *grantedAccess = 0;
    *accessStatus = FALSE;
    // A denial is still a completed check: the call returns TRUE, and accessStatus and the last
    // error carry the refusal.
    SetLastError(ERROR_ACCESS_DENIED);
  }
  return TRUE;
}

}  // extern "C"

HANDLE HostMakeUserToken(std::u16string_view name, bool isAdmin) {
  return InsertToken(SecMakeToken(name, isAdmin), TOKEN_ALL_ACCESS);
}

bool HostImpersonate(HANDLE token) {
  if (!token) {
    t_impersonation.reset();
    return true;
  }
  // Unlike SetThreadToken, this asks for no particular right on the handle and accepts a primary
  // token too.
  auto handle = HostHandleAs<HostTokenHandle>(token);
  if (!handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const HostToken& t = *handle->token;
  // An impersonation token is shared as it is and keeps its level. A primary one is copied and
  // raised to SecurityImpersonation, leaving the original unchanged.
  t_impersonation = t.type == TokenImpersonation ? handle->token : AsImpersonation(t, SecurityImpersonation);
  return true;
}
