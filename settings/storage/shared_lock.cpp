/*
 * Provides two kinds of lock: a named mutex shared between processes, and two critical sections
 * for the threads of this one, numbered 1 and 2. LockInitialize prepares the sections, the mutex
 * handle is made at the first acquisition, and LockTerminate drops both. Each successful
 * LockAcquireShared needs a LockReleaseShared on the same thread, with the instance's useMutex
 * unchanged in between.
 */
#include "settings/storage/shared_lock.h"

#include <mutex>

#include "platform/kernel.h"
#include "platform/security.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/model/upcalls.h"

// The "Global\\" prefix makes the name visible across all sessions, so processes of different
// users meet on one mutex.
const WCHAR kSettingsMutexName[] = u"Global\\ZeltMutexTse";

namespace {

constexpr DWORD kCacheSpinCount = 4000;

struct CacheSection {
  CRITICAL_SECTION section;
  int state = 0;  // 0 not created (or creation failed), 1 created
};

CacheSection g_sections[2];
HANDLE g_mutex = nullptr;
// Guards the first creation of the handle: two threads making their first
// acquisition together keep one handle.
std::mutex g_mutexCreation;

// Numbers start at 1, so 1 maps to index 0; any other number than 1 or 2 gives null and the
// callers do nothing.
CacheSection* SectionOf(int which) {
  if (which != 1 && which != 2) return nullptr;
  return &g_sections[which - 1];
}

void CreateSection(CacheSection& s) {
  s.state = InitializeCriticalSectionAndSpinCount(&s.section, kCacheSpinCount) ? 1 : 0;
}

// Only an instance whose state has useMutex 0 goes without the mutex; a null instance or state
// takes it.
bool UsesMutex(SettingsInstance* inst) {
  return inst == nullptr || inst->state == nullptr || inst->state->useMutex != 0;
}

HANDLE ProcessMutex() {
  std::lock_guard<std::mutex> hold(g_mutexCreation);
  // A failed creation leaves null, so the next acquisition tries again.
  if (g_mutex == nullptr) g_mutex = LockCreateMutex();
  return g_mutex;
}

// Frees the SIDs on every return path, including when a later allocation fails.
struct SidHolder {
  PSID sid = nullptr;
  ~SidHolder() {
    if (sid) FreeSid(sid);
  }
};

}  // namespace

void LockInitialize() {
  kSettingsUpcalls.InstCacheReset();
  CreateSection(g_sections[0]);
  CreateSection(g_sections[1]);
  g_mutex = nullptr;
}

void LockTerminate() {
  for (CacheSection& s : g_sections) {
    if (s.state == 1) {
      DeleteCriticalSection(&s.section);
      // Back to 0, so a second call skips the section and a later LockEnterCache creates it anew.
      s.state = 0;
    }
  }
  if (g_mutex != nullptr) {
    CloseHandle(g_mutex);
    g_mutex = nullptr;
  }
}

void LockEnterCache(int which) {
  CacheSection* s = SectionOf(which);
  if (s == nullptr) return;
  if (s->state == 0) CreateSection(*s);
  if (s->state == 1) EnterCriticalSection(&s->section);
}

void LockLeaveCache(int which) {
  CacheSection* s = SectionOf(which);
  if (s != nullptr && s->state == 1) LeaveCriticalSection(&s->section);
}

// How many acquisitions of the settings mutex the calling thread holds.
thread_local int t_heldDepth = 0;

int LockAcquireShared(SettingsInstance* inst) {
  // An answer of 1 means the caller may go on, not that the mutex is held; the depth stays
  // unchanged here.
  if (!UsesMutex(inst)) return 1;
  HANDLE mutex = ProcessMutex();
  if (mutex == nullptr) return 0;
  DWORD result = WaitForSingleObject(mutex, INFINITE);
  // An abandoned wait also grants ownership: the last owner ended without releasing, and this
  // thread must release it.
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) return 0;
  ++t_heldDepth;
  return 1;
}

void LockReleaseShared(SettingsInstance* inst) {
  if (!UsesMutex(inst)) return;
  HANDLE mutex = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_mutexCreation);
    mutex = g_mutex;
  }
  // ReleaseMutex fails for a thread that is not the owner, so the depth drops only on a real
  // release. Two nested acquisitions need two releases.
  if (mutex != nullptr && ReleaseMutex(mutex) && t_heldDepth > 0) --t_heldDepth;
}

int LockHeldByThisThread() { return t_heldDepth > 0 ? 1 : 0; }

HANDLE LockCreateMutex() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  SidHolder users, system, admins;
  if (!AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &users.sid) ||
      !AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system.sid) ||
      !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins.sid))
    return nullptr;

  DWORD aclSize = sizeof(ACL);
  // The ACE structure already contains the first DWORD of its SID, hence the subtraction. With
  // SIDs of 12, 12 and 16 bytes the size is 8 + 20 + 20 + 24 = 72.
  for (PSID sid : {users.sid, system.sid, admins.sid})
    aclSize += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
  auto* acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
  auto* descriptor = static_cast<PSECURITY_DESCRIPTOR>(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
  HANDLE mutex = nullptr;
  if (acl != nullptr && descriptor != nullptr && InitializeAcl(acl, aclSize, ACL_REVISION) &&
      AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE | MUTEX_MODIFY_STATE, users.sid) &&
      AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, system.sid) &&
      AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, admins.sid) &&
      InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
      SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE)) {
    // A mutex made by another process is opened with the two rights every
    // user has; otherwise it is made here, not owned and not inheritable.
    mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kSettingsMutexName);
    if (mutex == nullptr) {
      SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
      mutex = CreateMutexW(&attributes, FALSE, kSettingsMutexName);
      // Another process may create the mutex between the two calls. CreateMutexW then asks for
      // full access, which ordinary users lack, so it is opened with the two rights instead.
      if (mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED)
        mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kSettingsMutexName);
    }
  }
  // The descriptor points to the ACL, so both must live until the mutex has been created.
  if (descriptor) LocalFree(descriptor);
  if (acl) LocalFree(acl);
  return mutex;
}

int LockCacheSectionState(int which) {
  CacheSection* s = SectionOf(which);
  return s ? s->state : 0;
}
