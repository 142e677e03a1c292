// Colour profiles and transforms as handles: distinct numbers from one
// counter, each kind in its own set.
#include "platform/icm.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "platform/host.h"

namespace {

// Stands in for the colour-profile calls by tracking which handles are live, without reading any
// profile data or converting any colour. Open and create check their arguments, take a number from
// the shared counter and put it in a set; the matching close or delete takes it out again. Every
// entry point holds the one lock throughout, and the four API calls log themselves, so the Host
// functions can report the call history and the handles still live.
struct IcmState {
  std::mutex lock;
  uintptr_t next = 0x7C000;
  std::set<uintptr_t> profiles;
  std::set<uintptr_t> transforms;
  std::vector<std::string> calls;
};

IcmState& State() {
  // Never deleted, so calls made during static destruction still find it.
  static auto* state = new IcmState();
  return *state;
}

// The caller must hold the lock. A first successful open gives "OpenColorProfileW 0x7c010"; a
// failed one gives "OpenColorProfileW 0".
void Log(IcmState& s, const char* name, uintptr_t handle) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %#lx", name, static_cast<unsigned long>(handle));
  s.calls.emplace_back(text);
}

// Leaves the last error untouched when no fault is hit.
bool Fault(const char* name) {
  DWORD error = 0;
  if (!HostFaultHit(name, &error)) return false;
  SetLastError(error);
  return true;
}

}  // namespace

extern "C" HPROFILE OpenColorProfileW(PROFILE* pProfile, DWORD dwDesiredAccess, DWORD dwShareMode,
                                      DWORD dwCreationMode) {
  IcmState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (Fault("OpenColorProfileW")) {
    Log(s, "OpenColorProfileW", 0);
    return nullptr;
  }
  if (pProfile == nullptr || pProfile->dwType != PROFILE_MEMBUFFER || pProfile->pProfileData == nullptr ||
      pProfile->cbDataSize == 0) {
    Log(s, "OpenColorProfileW", 0);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Advances before use, so the first handle is 0x7C010. Numbers aren't reused, so a stale handle
  // can't match a newer object.
  const uintptr_t handle = s.next += 0x10;
  s.profiles.insert(handle);
  Log(s, "OpenColorProfileW", handle);
  return reinterpret_cast<HPROFILE>(handle);
}

extern "C" HTRANSFORM CreateColorTransformW(LOGCOLORSPACEW* pLogColorSpace, HPROFILE hDestProfile,
                                            HPROFILE hTargetProfile, DWORD dwFlags) {
  IcmState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  const auto dest = reinterpret_cast<uintptr_t>(hDestProfile), target = reinterpret_cast<uintptr_t>(hTargetProfile);
  if (Fault("CreateColorTransformW")) {
    Log(s, "CreateColorTransformW", 0);
    return nullptr;
  }
  // The target may be null, the destination may not: 0 is never in the set.
  if (s.profiles.count(dest) == 0 || (target != 0 && s.profiles.count(target) == 0)) {
    Log(s, "CreateColorTransformW", 0);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uintptr_t handle = s.next += 0x10;
  s.transforms.insert(handle);
  Log(s, "CreateColorTransformW", handle);
  return reinterpret_cast<HTRANSFORM>(handle);
}

extern "C" BOOL DeleteColorTransform(HTRANSFORM hxform) {
  IcmState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  const auto handle = reinterpret_cast<uintptr_t>(hxform);
  // Logged before any check, so failed deletes also show the handle passed.
  Log(s, "DeleteColorTransform", handle);
  if (Fault("DeleteColorTransform")) return FALSE;
  if (s.transforms.erase(handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

extern "C" BOOL CloseColorProfile(HPROFILE hProfile) {
  IcmState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  const auto handle = reinterpret_cast<uintptr_t>(hProfile);
  Log(s, "CloseColorProfile", handle);
  if (Fault("CloseColorProfile")) return FALSE;
  // A second close finds nothing to erase and fails. Transforms made from the profile stay live.
  if (s.profiles.erase(handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

std::vector<std::string> HostIcmCalls() {
  IcmState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.calls;
}

void HostClearIcmCalls() {
  IcmState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  // Live handles and the counter are kept.
  s.calls.clear();
}

size_t HostLiveColorProfiles() {
  IcmState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.profiles.size();
}

size_t HostLiveColorTransforms() {
  IcmState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.transforms.size();
}
