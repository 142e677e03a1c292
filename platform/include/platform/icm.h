// Image colour management of the host: colour profiles opened from memory
// and colour transforms made from them. They are handles and no more (no
// colour is computed); every call is logged and each can be made to fail by
// its own name with HostFaultSet.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/types.h"

using HPROFILE = HANDLE;
using HTRANSFORM = HANDLE;

struct PROFILE {
  DWORD dwType;  // PROFILE_FILENAME or PROFILE_MEMBUFFER
  PVOID pProfileData;
  DWORD cbDataSize;
};

constexpr DWORD PROFILE_FILENAME = 1;
constexpr DWORD PROFILE_MEMBUFFER = 2;
constexpr DWORD PROFILE_READ = 1;
constexpr DWORD PROFILE_READWRITE = 2;
constexpr DWORD BEST_MODE = 3;
constexpr DWORD NORMAL_MODE = 2;
constexpr DWORD PROOF_MODE = 1;

extern "C" {
// A profile of the memory buffer (dwType PROFILE_MEMBUFFER, data and size
// given). Null with ERROR_INVALID_PARAMETER for another type, no data or a
// size of 0.
ZELT_PLATFORM_API HPROFILE OpenColorProfileW(PROFILE* pProfile, DWORD dwDesiredAccess, DWORD dwShareMode,
                                             DWORD dwCreationMode);
// A transform into the destination profile (the target profile may be
// null). Null with ERROR_INVALID_PARAMETER for an unknown profile.
ZELT_PLATFORM_API HTRANSFORM CreateColorTransformW(LOGCOLORSPACEW* pLogColorSpace, HPROFILE hDestProfile,
                                                   HPROFILE hTargetProfile, DWORD dwFlags);
// FALSE with ERROR_INVALID_HANDLE for a handle that is not open.
ZELT_PLATFORM_API BOOL DeleteColorTransform(HTRANSFORM hxform);
ZELT_PLATFORM_API BOOL CloseColorProfile(HPROFILE hProfile);
}

// ---- Host side ------------------------------------------------------------

// The calls of this process, oldest first: "OpenColorProfileW <handle>",
// "CreateColorTransformW <handle>", "DeleteColorTransform <handle>",
// "CloseColorProfile <handle>" (handle 0 for a failed call).
ZELT_PLATFORM_API std::vector<std::string> HostIcmCalls();
ZELT_PLATFORM_API void HostClearIcmCalls();
// Profiles and transforms open now.
ZELT_PLATFORM_API size_t HostLiveColorProfiles();
ZELT_PLATFORM_API size_t HostLiveColorTransforms();
