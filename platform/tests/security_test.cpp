/*
 * Tests SIDs, access lists, access checks, impersonation and token queries through the Windows
 * security calls. Sid owns one allocated SID, and AdminOnlyDescriptor builds on it a descriptor
 * that CheckAdmin runs against a token. CurrentToken picks the token as a program testing for
 * administrator rights would: the thread's first, then the process's. Impersonation is state of
 * the running thread that outlives a single call, so tests revert it themselves and the fixture's
 * TearDown reverts it again. Access checks here need an impersonation token, so a test must
 * impersonate or duplicate a token before it can expect a verdict.
 */
#include "platform/security.h"

#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/system.h"
#include "testsupport/host_fixture.h"

namespace {

// A SID from AllocateAndInitializeSid, freed with FreeSid.
class Sid {
 public:
  // Takes at most eight subauthorities, the size of s. The API wants eight values whatever the
  // count, so the unused ones stay zero and n says how many belong to the SID:
  // {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS} gives n = 2.
  Sid(SID_IDENTIFIER_AUTHORITY authority, std::initializer_list<DWORD> subs) {
    DWORD s[8] = {};
    BYTE n = 0;
    for (DWORD v : subs) s[n++] = v;
    AllocateAndInitializeSid(&authority, n, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], &sid_);
  }
  ~Sid() { FreeSid(sid_); }
  // The destructor frees sid_, so a copy would free the same SID twice.
  Sid(const Sid&) = delete;
  Sid& operator=(const Sid&) = delete;
  PSID get() const { return sid_; }

 private:
  PSID sid_ = nullptr;
};

Sid* NewAdmins() { return new Sid(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}); }

// The administrator test's descriptor: one entry allowing mask 3 to the
// Administrators, who are also owner and group; the list has room for
// exactly that entry (the SID's length plus 16 bytes).
struct AdminOnlyDescriptor {
  // The descriptor made below is in absolute form: sd holds pointers to this SID and to acl's
  // bytes, not copies. Both must live as long as sd is used, and acl must not be resized after the
  // constructor.
  std::unique_ptr<Sid> admins{NewAdmins()};
  std::vector<BYTE> acl;
  SECURITY_DESCRIPTOR sd{};

  AdminOnlyDescriptor() {
    // For the 16-byte Administrators SID this is 32: 8 bytes of list header, 8 of entry header and
    // mask, and 16 of SID.
    DWORD size = GetLengthSid(admins->get()) + 16;
    acl.resize(size);
    InitializeAcl(reinterpret_cast<PACL>(acl.data()), size, ACL_REVISION);
    AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, 3, admins->get());
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    // TRUE says that a list is present. With FALSE the pointer would be ignored and the descriptor
    // would count as having no list, which grants everything.
    SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE);
    SetSecurityDescriptorOwner(&sd, admins->get(), FALSE);
    SetSecurityDescriptorGroup(&sd, admins->get(), FALSE);
  }
};

// Read maps to 1, write to 2, execute to nothing and all to 3, the same mask the descriptor's
// entry allows.
GENERIC_MAPPING kAdminMapping = {1, 2, 0, 3};

// Runs the access check of the administrator test with a token; -1 when the
// check itself fails.
int CheckAdmin(HANDLE token) {
  // Two results must be kept apart: AccessCheck's return value says whether the check could run,
  // status says whether access is granted. A check that fails to run gives -1, a refusal gives 0.
  // The caller reads the last error after a refusal, so nothing that changes it belongs between
  // the check and the return.
  AdminOnlyDescriptor d;
  if (!IsValidSecurityDescriptor(&d.sd)) return -1;
  // Room for a PRIVILEGE_SET with a single entry: 8 bytes of count and control plus 12 for the
  // entry.
  BYTE privileges[20];
  DWORD length = sizeof privileges;
  DWORD granted = 0;
  BOOL status = FALSE;
  if (!AccessCheck(&d.sd, token, 1, &kAdminMapping, reinterpret_cast<PPRIVILEGE_SET>(privileges), &length,
                   &granted, &status))
    return -1;
  return status ? 1 : 0;
}

// The token the administrator test reads: the thread's, else the process's.
HANDLE CurrentToken() {
  HANDLE token = nullptr;
  // TRUE opens the token with the process's own rights, so an impersonated user with few rights
  // does not stop the thread from reading its token.
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return token;
  // Falling back is right just when the thread has no token. After another error the thread may
  // well be impersonating, and the process token would then answer for the wrong user. The
  // fallback yields a primary token, which AccessCheck refuses, so CheckAdmin needs the thread to
  // impersonate first. The caller closes the handle.
  if (GetLastError() != ERROR_NO_TOKEN) return nullptr;
  return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ? token : nullptr;
}

}  // namespace

class SecurityTest : public HostTest {
 protected:
  // A failed ASSERT leaves a test early, possibly while it impersonates; reverting here keeps that
  // identity out of the next test.
  void TearDown() override { RevertToSelf(); }
};

TEST_F(SecurityTest, WellKnownSidsHaveTheirLayout) {
  struct Case {
    SID_IDENTIFIER_AUTHORITY authority;
    std::initializer_list<DWORD> subs;
    // Eight fixed bytes plus four per subauthority: 8 + 2 * 4 = 16 for the Administrators, 8 + 4 =
    // 12 for the others.
    DWORD length;
  } cases[] = {
      {SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}, 16},
      {SECURITY_NT_AUTHORITY, {SECURITY_LOCAL_SYSTEM_RID}, 12},
      {SECURITY_NT_AUTHORITY, {SECURITY_AUTHENTICATED_USER_RID}, 12},
      {SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID}, 12},
  };
  for (const auto& c : cases) {
    Sid sid(c.authority, c.subs);
    ASSERT_TRUE(IsValidSid(sid.get()));
    EXPECT_EQ(GetLengthSid(sid.get()), c.length);
    auto* bytes = static_cast<const BYTE*>(sid.get());
    // Byte 0 is the revision and byte 1 the subauthority count. The six authority bytes follow
    // with the most significant first, so byte 7 holds the low one, 5 for the NT authority.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], c.subs.size());
    EXPECT_EQ(bytes[7], c.authority.Value[5]);
    DWORD last;
    std::memcpy(&last, bytes + c.length - 4, 4);
    EXPECT_EQ(last, *(c.subs.end() - 1));

    // One byte too few must be refused, while the exact length is enough.
    std::vector<BYTE> copy(c.length);
    EXPECT_FALSE(CopySid(c.length - 1, copy.data(), sid.get()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(CopySid(c.length, copy.data(), sid.get()));
    EXPECT_TRUE(EqualSid(copy.data(), sid.get()));
  }
  Sid admins(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
  Sid users(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
  // These two differ in the last subauthority alone, so a comparison that stops early would call
  // them equal.
  EXPECT_FALSE(EqualSid(admins.get(), users.get()));
}

TEST_F(SecurityTest, AccessListRoomIsTheListHeaderPlusEightBytesPerEntryAndItsSid) {
  Sid admins(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
  std::vector<BYTE> buffer(64);
  auto* acl = reinterpret_cast<PACL>(buffer.data());
  // The list header takes 8 bytes, so 7 cannot hold even an empty list. The buffer has 64 bytes
  // throughout; the size passed in is what sets the limit.
  EXPECT_FALSE(InitializeAcl(acl, 7, ACL_REVISION));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  DWORD exact = sizeof(ACL) + 8 + GetLengthSid(admins.get());
  ASSERT_EQ(exact, GetLengthSid(admins.get()) + 16);
  ASSERT_TRUE(InitializeAcl(acl, exact, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, 3, admins.get()));
  EXPECT_EQ(acl->AceCount, 1);
  // The first entry used up all 32 bytes. The refused second one must leave the list valid.
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 3, admins.get()));
  EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
  EXPECT_TRUE(IsValidAcl(acl));

  // With 31 bytes the header fits but the entry lacks one byte, so the failure moves from
  // InitializeAcl to adding the entry.
  ASSERT_TRUE(InitializeAcl(acl, exact - 1, ACL_REVISION));
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 3, admins.get()));
  EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);

  // Revision 9 is not a valid SID revision. The list is started afresh with enough room for a real
  // SID, so lack of space cannot be the cause of the error.
  BYTE bogus[12] = {9, 1};
  ASSERT_TRUE(InitializeAcl(acl, exact, ACL_REVISION));
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 3, bogus));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
}

// The administrator test: who passes an access check against the
// Administrators-only descriptor.
TEST_F(SecurityTest, AdministratorCheckFollowsTheTestedToken) {
  struct Case {
    const char* name;
    bool processAdmin;
    const char16_t* impersonate;  // null: the thread impersonates itself
    bool impersonatedAdmin;
    int expected;
  } cases[] = {
      {"administrator process", true, nullptr, false, 1},
      {"ordinary process", false, nullptr, false, 0},
      {"ordinary client in administrator process", true, u"Client", false, 0},
      {"administrator client in ordinary process", false, u"Boss", true, 1},
  };
  for (const auto& c : cases) {
    // Set anew for each row, so that a row does not inherit the process rights of the one before.
    HostSetFact("user.admin", c.processAdmin ? "1" : "0");
    HANDLE client = nullptr;
    if (c.impersonate) {
      client = HostMakeUserToken(c.impersonate, c.impersonatedAdmin);
      ASSERT_TRUE(HostImpersonate(client)) << c.name;
    } else {
      // Without this CurrentToken would return the primary process token, and CheckAdmin would
      // give -1 instead of a verdict.
      ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation)) << c.name;
    }
    HANDLE token = CurrentToken();
    ASSERT_NE(token, nullptr) << c.name;
    EXPECT_EQ(CheckAdmin(token), c.expected) << c.name;
    // Read before the handles are closed and the thread reverts, since those calls may set the
    // last error themselves.
    if (c.expected == 0) {
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.name;
    }
    CloseHandle(token);
    RevertToSelf();
    if (client) CloseHandle(client);
  }
}

TEST_F(SecurityTest, AccessCheckRules) {
  AdminOnlyDescriptor d;
  HANDLE primary = nullptr, imp = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &primary));
  ASSERT_TRUE(DuplicateToken(primary, SecurityImpersonation, &imp));
  PRIVILEGE_SET ps;
  // Recognisable start values: granted must still be 0xdead after the failed calls below.
  DWORD granted = 0xdead, length = sizeof ps;
  BOOL status = 0xdead;

  // The primary token belongs to the same user as imp; its type alone makes the check fail.
  EXPECT_FALSE(AccessCheck(&d.sd, primary, 1, &kAdminMapping, &ps, &length, &granted, &status));
  EXPECT_EQ(GetLastError(), ERROR_NO_IMPERSONATION_TOKEN);

  // Generic rights must be mapped by the caller beforehand; the mapping passed in does not do it
  // for the desired access.
  EXPECT_FALSE(AccessCheck(&d.sd, imp, GENERIC_READ, &kAdminMapping, &ps, &length, &granted, &status));
  EXPECT_EQ(GetLastError(), ERROR_GENERIC_NOT_MAPPED);

  // One byte short. The call writes the needed size back to length, which also makes it right
  // again for the calls that follow.
  length = sizeof ps - 1;
  EXPECT_FALSE(AccessCheck(&d.sd, imp, 1, &kAdminMapping, &ps, &length, &granted, &status));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, sizeof(PRIVILEGE_SET));
  EXPECT_EQ(granted, 0xdeadu);

  SECURITY_DESCRIPTOR noOwner;
  InitializeSecurityDescriptor(&noOwner, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&noOwner, TRUE, reinterpret_cast<PACL>(d.acl.data()), FALSE);
  EXPECT_FALSE(AccessCheck(&noOwner, imp, 1, &kAdminMapping, &ps, &length, &granted, &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR);

  ASSERT_TRUE(AccessCheck(&d.sd, imp, 1, &kAdminMapping, &ps, &length, &granted, &status));
  EXPECT_TRUE(status);
  EXPECT_EQ(granted, 1u);
  EXPECT_EQ(ps.PrivilegeCount, 0u);
  ASSERT_TRUE(AccessCheck(&d.sd, imp, MAXIMUM_ALLOWED, &kAdminMapping, &ps, &length, &granted, &status));
  EXPECT_TRUE(status);
  EXPECT_EQ(granted, 3u | READ_CONTROL | WRITE_DAC);  // the owner may read and change the list
  // Bit 4 lies outside the allowed mask 3. The call itself succeeds, with a refusal in status and
  // nothing granted.
  ASSERT_TRUE(AccessCheck(&d.sd, imp, 4, &kAdminMapping, &ps, &length, &granted, &status));
  EXPECT_FALSE(status);
  EXPECT_EQ(granted, 0u);

  // No list grants everything; an empty one nothing.
  SetSecurityDescriptorDacl(&d.sd, TRUE, nullptr, FALSE);
  ASSERT_TRUE(AccessCheck(&d.sd, imp, 4, &kAdminMapping, &ps, &length, &granted, &status));
  EXPECT_TRUE(status);
  // Eight bytes are the list header alone, a valid list without entries.
  BYTE empty[8];
  InitializeAcl(reinterpret_cast<PACL>(empty), sizeof empty, ACL_REVISION);
  SetSecurityDescriptorDacl(&d.sd, TRUE, reinterpret_cast<PACL>(empty), FALSE);
  ASSERT_TRUE(AccessCheck(&d.sd, imp, 1, &kAdminMapping, &ps, &length, &granted, &status));
  EXPECT_FALSE(status);
  CloseHandle(primary);
  CloseHandle(imp);
}

TEST_F(SecurityTest, ImpersonatingOrdinaryUserInAdministratorProcessIsNoAdministrator) {
  Sid admins(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
  Sid authenticated(SECURITY_NT_AUTHORITY, {SECURITY_AUTHENTICATED_USER_RID});
  BOOL member = FALSE;
  // A null token means the thread's effective identity, so this works without impersonation,
  // unlike the explicit primary token further down.
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins.get(), &member));
  EXPECT_TRUE(member);

  HANDLE client = HostMakeUserToken(u"Client", false);
  ASSERT_TRUE(HostImpersonate(client));
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins.get(), &member));
  EXPECT_FALSE(member);
  // The client does belong to a group, so the refusal above is about the Administrators and not
  // about a token without groups.
  ASSERT_TRUE(CheckTokenMembership(nullptr, authenticated.get(), &member));
  EXPECT_TRUE(member);

  HANDLE thread = nullptr;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &thread));
  ASSERT_TRUE(CheckTokenMembership(thread, admins.get(), &member));
  EXPECT_FALSE(member);
  // The process token is still the administrator's, but a primary token
  // cannot be used for the membership test.
  HANDLE process = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &process));
  EXPECT_FALSE(CheckTokenMembership(process, admins.get(), &member));
  EXPECT_EQ(GetLastError(), ERROR_NO_IMPERSONATION_TOKEN);

  WCHAR name[64];
  DWORD size = 64;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(std::u16string(name), u"Client");
  for (HANDLE h : {client, thread, process}) CloseHandle(h);
}

TEST_F(SecurityTest, RevertToSelfDropsEveryImpersonation) {
  HANDLE client = HostMakeUserToken(u"Client", false);
  ASSERT_TRUE(HostImpersonate(client));
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));  // over the client's
  // Impersonations do not stack: one call drops both instead of returning to the client's.
  ASSERT_TRUE(RevertToSelf());
  HANDLE token = nullptr;
  SetLastError(0);
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);
  CloseHandle(client);
}

TEST_F(SecurityTest, SetThreadTokenTakesImpersonationTokensAndNullStops) {
  HANDLE client = HostMakeUserToken(u"Client", false);
  // A null thread pointer stands for the current thread.
  EXPECT_FALSE(SetThreadToken(nullptr, client));  // primary
  EXPECT_EQ(GetLastError(), ERROR_BAD_TOKEN_TYPE);
  HANDLE imp = nullptr;
  ASSERT_TRUE(DuplicateToken(client, SecurityImpersonation, &imp));
  ASSERT_TRUE(SetThreadToken(nullptr, imp));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  CloseHandle(token);
  HANDLE self = GetCurrentThread();
  ASSERT_TRUE(SetThreadToken(&self, nullptr));
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);

  // Rights of the handle count: a query-only handle cannot be duplicated.
  HANDLE queryOnly = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &queryOnly));
  EXPECT_FALSE(DuplicateToken(queryOnly, SecurityImpersonation, &token));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  for (HANDLE h : {client, imp, queryOnly}) CloseHandle(h);
}

TEST_F(SecurityTest, TokenInformationNamesTheUserAndGroups) {
  HostSetFact("user.admin", "0");
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD need = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(need, sizeof(TOKEN_USER));
  // Rounded up to whole 8-byte units so that the structure and the pointer in it are aligned: 44
  // bytes would take (44 + 7) / 8 = 6 units. The SID lies in the same buffer behind the structure,
  // so the buffer must outlive user.
  std::vector<uint64_t> buffer((need + 7) / 8);
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), need, &need));
  auto* user = reinterpret_cast<TOKEN_USER*>(buffer.data());
  EXPECT_TRUE(IsValidSid(user->User.Sid));

  // The same user name gives the same SID.
  HANDLE same = HostMakeUserToken(u"USER", false);
  std::vector<uint64_t> other(buffer.size());
  // Reuses need from the first query, which fits because the same user has a SID of the same
  // length.
  ASSERT_TRUE(GetTokenInformation(same, TokenUser, other.data(), need, &need));
  EXPECT_TRUE(EqualSid(user->User.Sid, reinterpret_cast<TOKEN_USER*>(other.data())->User.Sid));

  Sid admins(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
  Sid everyone(SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID});
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &need));
  std::vector<uint64_t> groups((need + 7) / 8);
  ASSERT_TRUE(GetTokenInformation(token, TokenGroups, groups.data(), need, &need));
  auto* g = reinterpret_cast<TOKEN_GROUPS*>(groups.data());
  bool hasAdmins = false, hasEveryone = false;
  for (DWORD i = 0; i < g->GroupCount; ++i) {
    hasAdmins |= EqualSid(g->Groups[i].Sid, admins.get()) != 0;
    hasEveryone |= EqualSid(g->Groups[i].Sid, everyone.get()) != 0;
  }
  EXPECT_FALSE(hasAdmins);
  EXPECT_TRUE(hasEveryone);
  CloseHandle(token);
  CloseHandle(same);
}
