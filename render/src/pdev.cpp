/*
 * Creates, validates, hands over and destroys the per-device state that GDI holds as a DHPDEV.
 * DrvEnablePDEV builds the record inside its own memory pool, DrvCompletePDEV adds the engine's
 * handle, and DrvDisablePDEV tears it all down. When GDI replaces one state with another,
 * DrvResetPDEV moves a running document's output channel, name and colour objects to the new one.
 * Entry points that take a handle check the magic numbers at both ends of the record before they
 * use it.
 */
#include "render/src/pdev.h"
#include "render/src/stretch.h"

#include <cstring>

#include "platform/gdi/engine.h"
#include "platform/host.h"
#include "platform/system.h"
#include "render/src/clip.h"
#include "render/src/devmode_incoming.h"
#include "render/src/driver_entry.h"
#include "render/src/font_query.h"
#include "render/src/job_settings.h"
#include "render/src/pdev_caps.h"
#include "render/src/pdev_options.h"
#include "render/src/pdev_pool.h"
#include "settings/instance/instance_create.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/plugin_registry.h"

namespace {

// What a device state holds besides its pool and instance: the clip memory,
// the default palette, the font data, the filter list and chain.
void PdevReleaseOwned(Pdev* pdev) {
  // These calls take the record itself or read its fields, so they must run before PdevDestroy,
  // which frees the pool the record lives in.
  pdev->clipCache = ClipCacheFree(pdev, pdev->clipCache);
  if (pdev->defaultPalette != nullptr) EngDeletePalette(pdev->defaultPalette);
  pdev->defaultPalette = nullptr;
  FontFreeData(pdev, pdev->fontData);
  pdev->fontData = nullptr;
  PluginFreeList(pdev->filterList);
  pdev->filterList = nullptr;
  PluginFreeNameList(pdev->filterChain);
  pdev->filterChain = nullptr;
}

// Usable from any step after the record was zeroed: whatever enabling had not yet made is still
// null. Returning null lets callers fail in a single statement.
DHPDEV FailEnable(Pdev* pdev) {
  IcmDeleteTransforms(pdev);
  PdevReleaseOwned(pdev);
  PdevDestroy(pdev);
  return nullptr;
}

}  // namespace

BOOL PdevIsValid(const Pdev* pdev) {
  return pdev != nullptr && pdev->headMagic == kPdevMagic && pdev->tailMagic == kPdevMagic;
}

// Returns true when drawing should go on. On false, *answer holds the value for the entry point to
// return; on true, *answer is left untouched.
bool PdevDrawingEntryChecks(const Pdev* pdev, BOOL invalidAnswer, BOOL* answer) {
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    *answer = invalidAnswer;
    return false;
  }
  if (pdev->hiddenFunc18 != 0) {
    *answer = TRUE;
    return false;
  }
  if (pdev->flags & kPdevOutputFailed) {
    *answer = FALSE;
    return false;
  }
  return true;
}

Pdev* PdevOfSurface(const SURFOBJ* surface) {
  return surface != nullptr ? PdevOfHandle(surface->dhpdev) : nullptr;
}

void PdevDestroy(Pdev* pdev) {
  if (pdev == nullptr) return;
  if (pdev->jobDevmode != nullptr) PdevPoolFree(pdev->pool, pdev->jobDevmode);
  pdev->jobDevmode = nullptr;
  pdev->module = nullptr;
  if (pdev->instance != nullptr) InstRelease(pdev->instance);
  pdev->instance = nullptr;
  // The record is one of the pool's blocks: it goes with the pool.
  pdev->headMagic = pdev->tailMagic = 0;
  // The pointer is dead after this call, so nothing may read the record from here on.
  PdevPoolFreeAll(pdev->pool);
}

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                     HANDLE hDriver) {
  const HostCallScope call;
  PdevPool* pool = PdevPoolCreate();
  if (pool == nullptr) return nullptr;
  auto* pdev = static_cast<Pdev*>(PdevPoolAlloc(pool, sizeof(Pdev)));
  if (pdev == nullptr) {
    // The record does not exist yet, so FailEnable cannot be used and the pool is freed directly.
    PdevPoolFreeAll(pool);
    return nullptr;
  }
  // Cleanup depends on this zeroing, since it tells made members from unmade ones by null.
  std::memset(pdev, 0, sizeof *pdev);
  pdev->headMagic = pdev->tailMagic = kPdevMagic;
  pdev->pool = pool;
  pdev->printer = hDriver;
  pdev->channel.printer = hDriver;
  pdev->channel.pdev = pdev;
  StreamResetDisplayList(&pdev->channel);
  pdev->module = GrModuleHandle();
  if (pdev->module == nullptr) return FailEnable(pdev);
  // The settings snapshot tests the system's version, so it is read first.
  pdev->osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  if (!GetVersionExW(&pdev->osVersion)) std::memset(&pdev->osVersion, 0, sizeof pdev->osVersion);
  // Set again because the failure path above has just cleared the size along with the rest.
  pdev->osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);

  pdev->instance = InstCreate(hDriver, hDriver, nullptr, kInstKindGraphics);
  if (pdev->instance == nullptr) return FailEnable(pdev);
  if (!DevmodeMergeIncomingUi(pdev->instance, pdm, kMergeAtEnable)) return FailEnable(pdev);

  if (pdm != nullptr) {
    const size_t bytes = DevmodeClaimedLength(pdm);
    // A private copy in the pool; with no incoming devmode, jobDevmode stays null.
    pdev->jobDevmode = static_cast<DEVMODEW*>(PdevPoolAlloc(pool, static_cast<uint32_t>(bytes)));
    if (pdev->jobDevmode == nullptr) return FailEnable(pdev);
    std::memcpy(pdev->jobDevmode, pdm, bytes);
  }

  PdevReadOptions(pdev);

  GDIINFO gdiInfo{};
  PdevFillGdiInfo(pdev, sizeof gdiInfo, &gdiInfo);
  // Copies no more than the caller's buffer takes: with cjCaps of 16, only the first 16 bytes are
  // written.
  if (pdevcaps != nullptr) std::memcpy(pdevcaps, &gdiInfo, cjCaps < sizeof gdiInfo ? cjCaps : sizeof gdiInfo);
  if (!PdevFillDevInfo(pdev, cjDevInfo, pdi, gdiInfo.ulHTPatternSize)) return FailEnable(pdev);

  pdev->fontData = nullptr;
  // The field is written only if the caller's structure is long enough to contain it whole.
  if (pdi != nullptr && cjDevInfo >= offsetof(DEVINFO, cFonts) + sizeof(ULONG)) pdi->cFonts = 0;
  for (ULONG i = 0; phsurfPatterns != nullptr && i < cPat; ++i) phsurfPatterns[i] = nullptr;
  pdev->clipCache = ClipCacheCreate(pdev);
  if (pdev->clipCache == nullptr) return FailEnable(pdev);
  return reinterpret_cast<DHPDEV>(pdev);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  Pdev* pdev = PdevOfHandle(dhpdev);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  // DrvEnablePDEV does not store its hdev argument, so this is where the state gets it.
  pdev->hdev = hdev;
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  Pdev* pdev = PdevOfHandle(dhpdev);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  PdevReleaseOwned(pdev);
  PdevDestroy(pdev);
}

BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  Pdev* old = PdevOfHandle(dhpdevOld);
  Pdev* now = PdevOfHandle(dhpdevNew);
  if (!PdevIsValid(old) || !PdevIsValid(now)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The colour transforms the application made go on with the new state.
  IcmMoveTransforms(old, now);
  // With no document under way there is no output to continue, and moving the transforms was
  // enough.
  if (!(old->flags & kPdevDocumentStarted)) return TRUE;

  now->pageCount = old->pageCount;
  old->flags |= kPdevContinued;
  now->flags |= kPdevContinued | (old->flags & kPdevDocumentStarted);
  now->jobId = old->jobId;

  // What the old state has gathered must go out first, as its display list is not carried over to
  // the new channel.
  if (!StreamFlushDisplayList(&old->channel)) return FALSE;
  StreamResetDisplayList(&now->channel);
  now->channel.filterModule = old->channel.filterModule;
  now->channel.filterHandle = old->channel.filterHandle;
  now->channel.write = old->channel.write;
  now->filtersRegistered = old->filtersRegistered;
  now->filterInterface = old->filterInterface;
  now->getInterface = old->getInterface;
  now->disposeInterface = old->disposeInterface;

  if (old->documentName != nullptr && old->documentNameLength > 0) {
    // One byte extra for the terminator: a length of 5 allocates 6, copies 5 and writes zero at
    // index 5. The copy comes from the new state's pool because the old pool goes with the old
    // state. If allocation fails, the reset continues without a name.
    const uint32_t bytes = static_cast<uint32_t>(old->documentNameLength) + 1;
    auto* name = static_cast<char*>(PdevPoolAlloc(now->pool, bytes));
    if (name != nullptr) {
      std::memcpy(name, old->documentName, bytes - 1);
      name[bytes - 1] = 0;
      now->documentName = name;
      now->documentNameLength = old->documentNameLength;
    }
  }
  now->colorTransform = old->colorTransform;
  now->colorProfile = old->colorProfile;
  // Ownership has moved, so the old state must no longer refer to these objects when it is torn
  // down.
  old->colorTransform = nullptr;
  old->colorProfile = nullptr;

  if (now->banding != 0) JobCopyAccountValues(now->instance, old->instance);

  FontClearGlyphCache(old);
  now->glyphGeneration = old->glyphGeneration;

  now->takeOver = old->takeOver;
  // The first-page and print-method values carry over only if the old state had takeOver set and
  // the devmode merge succeeds; otherwise the new state keeps its own.
  if (now->takeOver && JobMergeResetDevmode(old->jobDevmode, now->jobDevmode)) {
    now->rawFirstPage = old->rawFirstPage;
    now->printMethod = old->printMethod;
  }
  return TRUE;
}
