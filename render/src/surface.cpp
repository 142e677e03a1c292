// Surfaces and banding. In vector mode the device surface hooks every
// drawing call of interest, which the DLL turns into display-list commands;
// in banding mode the engine renders each band of the page into a bitmap
// one band high, and every finished band goes out as image commands.
#include "render/src/surface.h"

#include <cstring>

#include "platform/gdi/surface.h"
#include "render/src/blt.h"
#include "render/src/clip.h"
#include "render/src/document.h"
#include "render/src/pdev.h"
#include "render/src/state_cache.h"

namespace {

constexpr FLONG kVectorHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                               HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
static_assert(kVectorHooks == 0x24EB);
// The shorter list for banding: the bitmap is the engine's own, so calls outside these three are
// drawn into the band without passing through the driver.
constexpr FLONG kBandingHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
static_assert(kBandingHooks == 0xB);
constexpr uint32_t kCopyRop = 0xCC;

// The band keeps a 1-bit band near 300 KB.
constexpr uint32_t kBandBytes = 307200;

// Sets the last error itself, so callers only return FALSE on null.
Pdev* ValidPdev(SURFOBJ* pso) {
  Pdev* pdev = PdevOfSurface(pso);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return pdev;
}

uint32_t BitsOf(ULONG format) { return format == BMF_1BPP ? 1 : 24; }

void WhitenBand(SURFOBJ* band) {
  if (band != nullptr && band->pvBits != nullptr) std::memset(band->pvBits, 0xFF, band->cjBits);
}

}  // namespace

// Width 2000 gives 63 words, 252 row bytes; 307200 / 252 is 1219 lines, cut to 1216, plus 32 is
// 1248. A row longer than the whole budget still gets 32 lines, because the 32 is added after
// rounding down.
uint32_t SurfaceBandHeight(uint32_t width, uint32_t pageHeight) {
  const uint32_t rowBytes = ((width + 31) / 32) * 4;
  if (rowBytes == 0) return 0;
  const uint32_t lines = (kBandBytes / rowBytes) / 32 * 32 + 32;
  return pageHeight < lines ? pageHeight : lines;
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  Pdev* pdev = PdevOfHandle(dhpdev);
  if (!PdevIsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HSURF surface = nullptr;
  FLONG hooks = 0;
  const bool monoColour = pdev->colorProcess == 1 && pdev->color == 1;
  if (pdev->banding != 0) {
    if (pdev->bandWidth <= 0 || pdev->bandPageHeight <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const uint32_t width = static_cast<uint32_t>(pdev->bandWidth);
    // The height comes from the 1-bit row size for either format, so a colour band has as many
    // lines as a monochrome one and takes about 24 times the memory.
    const uint32_t height = SurfaceBandHeight(width, static_cast<uint32_t>(pdev->bandPageHeight));
    const ULONG format = monoColour ? BMF_1BPP : BMF_24BPP;
    // Worked in 64 bits because width times 24 can pass 32 bits. The stride is rounded up to 4
    // bytes and must fit a LONG: 4960 pixels take 14880 bytes in colour and 620 in monochrome.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * BitsOf(format) + 7) / 8;
    const uint64_t stride = (rowBytes + 3) / 4 * 4;
    if (stride > 0x7FFFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const SIZEL size{static_cast<LONG>(width), static_cast<LONG>(height)};
    HBITMAP bitmap = EngCreateBitmap(size, static_cast<LONG>(stride), format, BMF_TOPDOWN, nullptr);
    if (bitmap == nullptr) return nullptr;
    surface = reinterpret_cast<HSURF>(bitmap);
    // From here on the bitmap exists, so each failure has to delete it before returning.
    if (!EngMarkBandingSurface(surface)) {
      EngDeleteSurface(surface);
      return nullptr;
    }
    hooks = kBandingHooks;
  } else {
    const ULONG format = pdev->hiddenFunc30 != 0 && monoColour ? BMF_1BPP : BMF_24BPP;
    const SIZEL size{pdev->printablePage[0], pdev->printablePage[1]};
    // The device state doubles as the surface's device handle, so it must outlive the surface.
    surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, format);
    if (surface == nullptr) return nullptr;
    hooks = pdev->hiddenFunc5 != 0 ? (kVectorHooks & ~HOOK_STRETCHBLTROP) : kVectorHooks;
  }
  if (!EngAssociateSurface(surface, pdev->hdev, hooks)) {
    EngDeleteSurface(surface);
    pdev->surface = nullptr;
    return nullptr;
  }
  // Stored only once the association has succeeded; DrvDisableSurface deletes whatever this field
  // holds.
  pdev->surface = surface;
  return surface;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  Pdev* pdev = PdevOfHandle(dhpdev);
  if (!PdevIsValid(pdev)) return;
  if (pdev->surface != nullptr) EngDeleteSurface(pdev->surface);
  // Cleared so that a second call finds nothing to delete.
  pdev->surface = nullptr;
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  Pdev* pdev = ValidPdev(pso);
  if (pdev == nullptr) return FALSE;
  if (pptl == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An EMF spool job's pages are not started by the engine.
  if (pdev->emfSpool != 0 && pdev->pageStartedByEngine == 0) {
    if (!DrvStartPage(pso)) return FALSE;
    // The mark has to be 0 when the next page begins, or the branch above would skip that page's
    // start.
    pdev->pageStartedByEngine = 0;
  }
  // The engine gets its first origin through pptl, while bandOrigin keeps the same position for
  // DrvNextBand.
  pdev->bandOrigin[0] = pdev->bandOrigin[1] = 0;
  pptl->x = pptl->y = 0;
  if (ClipApply(pdev, nullptr, nullptr) == -1) return FALSE;
  if (!PdevSetRop(pdev, kCopyRop)) return FALSE;
  WhitenBand(pso);
  return TRUE;
}

// Sends the band just drawn and tells the engine where the next begins. On a page 1024 high with
// 512-line bands, the first call answers y = 512; on the second the bottom is 1024, which counts
// as last, and the answer is -1, -1.
BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  Pdev* pdev = ValidPdev(pso);
  if (pdev == nullptr) return FALSE;
  if (pptl == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL band{pdev->bandOrigin[0], pdev->bandOrigin[1], pdev->bandOrigin[0] + pso->sizlBitmap.cx,
             pdev->bandOrigin[1] + pso->sizlBitmap.cy};
  // The band that reaches the bottom of the page is the last.
  const bool last = band.bottom >= pdev->bandPageHeight;
  if (last) {
    pptl->x = pptl->y = -1;
  } else {
    pptl->x = pdev->bandOrigin[0];
    pptl->y = band.bottom;
  }
  POINTL source{pdev->bandOrigin[0], pdev->bandOrigin[1]};
  ImageSendBits(pdev, nullptr, pso, &source, &band);
  WhitenBand(pso);
  // Moved on only after the band is sent, since its rectangle was built from the old origin. After
  // the last band this holds -1, so DrvStartBanding must reset it before another page.
  pdev->bandOrigin[0] = pptl->x;
  pdev->bandOrigin[1] = pptl->y;
  if (last) return DrvSendPage(pso);
  return TRUE;
}
