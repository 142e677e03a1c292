// Surfaces of the graphics engine that a printer graphics DLL draws on: a
// device surface (the driver draws every hooked call itself) or an engine
// bitmap (the engine renders into its bits), associated with the engine
// device whose driver state they belong to. Each call can be made to fail
// by its own name with HostFaultSet.
#pragma once

#include <cstddef>

#include "platform/gdi/ddi_types.h"
#include "platform/types.h"

struct HBITMAP__;
using HBITMAP = HBITMAP__*;

// Drawing calls a surface hands to its driver (EngAssociateSurface).
constexpr FLONG HOOK_BITBLT = 0x00000001;
constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
constexpr FLONG HOOK_PLGBLT = 0x00000004;
constexpr FLONG HOOK_TEXTOUT = 0x00000008;
constexpr FLONG HOOK_PAINT = 0x00000010;
constexpr FLONG HOOK_STROKEPATH = 0x00000020;
constexpr FLONG HOOK_FILLPATH = 0x00000040;
constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
constexpr FLONG HOOK_LINETO = 0x00000100;
constexpr FLONG HOOK_COPYBITS = 0x00000400;
constexpr FLONG HOOK_MOVEPANNING = 0x00000800;
constexpr FLONG HOOK_SYNCHRONIZE = 0x00001000;
constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;

// EngCreateBitmap flags; the same bits are the SURFOBJ's fjBitmap.
constexpr FLONG BMF_TOPDOWN = 0x0001;
constexpr FLONG BMF_NOZEROINIT = 0x0002;
constexpr FLONG BMF_DONTCACHE = 0x0004;
constexpr FLONG BMF_USERMEM = 0x0008;

extern "C" {
// A device surface of the size; its bits belong to the driver (none here).
// iFormatCompat is one of BMF_1BPP to BMF_32BPP. Null with
// ERROR_INVALID_PARAMETER for another format or a size below 1 x 1.
ZELT_PLATFORM_API HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// A bitmap of the size in format 1 to 6, lWidth bytes from one row to the
// next (at least the row's bytes). With pvBits the rows are the caller's,
// else the engine allocates them, zero-filled unless BMF_NOZEROINIT.
// BMF_TOPDOWN puts the first row at the lowest address; otherwise the
// first row is the last in memory and the SURFOBJ's lDelta is negative.
// Null with ERROR_INVALID_PARAMETER for a bad format, size or width, or
// ERROR_NOT_ENOUGH_MEMORY.
ZELT_PLATFORM_API HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// Marks a bitmap as the band the engine renders each band of a page into.
// FALSE with ERROR_INVALID_HANDLE for a surface that is no bitmap.
ZELT_PLATFORM_API BOOL EngMarkBandingSurface(HSURF hsurf);
// Ties the surface to an engine device (whose driver state becomes its
// dhpdev) and records the hooked calls. FALSE with ERROR_INVALID_HANDLE for
// an unknown surface or a device with no live driver state.
ZELT_PLATFORM_API BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
// The surface object of a surface (the engine's own record; valid until
// the surface is deleted), or null for an unknown surface.
ZELT_PLATFORM_API SURFOBJ* EngLockSurface(HSURF hsurf);
ZELT_PLATFORM_API void EngUnlockSurface(SURFOBJ* pso);
// Deletes the surface and the bits the engine allocated for it. FALSE with
// ERROR_INVALID_HANDLE for an unknown surface.
ZELT_PLATFORM_API BOOL EngDeleteSurface(HSURF hsurf);
}

// ---- Host side ------------------------------------------------------------

// What the engine keeps of a surface besides its surface object.
struct HostSurfaceInfo {
  bool banding = false;     // EngMarkBandingSurface
  bool associated = false;  // EngAssociateSurface succeeded
  HDEV hdev = nullptr;
  FLONG hooks = 0;
};
// False for a surface the engine does not know.
ZELT_PLATFORM_API bool HostGetSurface(HSURF surface, HostSurfaceInfo* info);
// Surfaces created and not yet deleted in this process.
ZELT_PLATFORM_API size_t HostLiveSurfaceCount();
// The bytes of one row of a bitmap of the format and width (no padding);
// 0 for a format outside 1 to 6.
ZELT_PLATFORM_API size_t HostBitmapRowBytes(ULONG format, LONG width);
