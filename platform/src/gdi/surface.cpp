// The graphics engine's surfaces and its clock. Surfaces are records of
// this process, named by handles that are never reused; the surface object
// a lock hands out is the record's own and lives as long as the surface.
#include "platform/gdi/surface.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/gdi/driver_host.h"
#include "platform/gdi/engine_time.h"
#include "platform/host.h"
#include "platform/kernel.h"

namespace {

// True when HostFaultHit reports a fault for the named call; its error then becomes the last error
// and the caller must return its failure value at once. Entry points ask this first, before they
// change any state.
bool Fault(const char* name) {
  DWORD error = 0;
  if (!HostFaultHit(name, &error)) return false;
  SetLastError(error);
  return true;
}

// Held by pointer and not moved once in the table: EngLockSurface hands out the address of object,
// which must stay put while other surfaces come and go.
struct SurfaceRecord {
  SURFOBJ object{};
  HostSurfaceInfo info;
  std::unique_ptr<uint8_t[]> bits;  // the rows the engine allocated, or null
};

// The lock guards the map and both counters. The counters only go up, so a deleted surface's
// handle is not given to a later one.
struct SurfaceTable {
  std::mutex lock;
  std::map<uintptr_t, std::unique_ptr<SurfaceRecord>> surfaces;
  uintptr_t next = 0x60000;
  ULONG uniq = 1;
};

// Left allocated at exit, so surface calls made while static objects are destroyed still find a
// live table and mutex.
SurfaceTable& Surfaces() {
  static auto* table = new SurfaceTable();
  return *table;
}

// The bits per pixel of formats 1 to 6, 0 for any other.
ULONG BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// Takes ownership and stamps the handle and iUniq under the lock. Fill in the other fields first,
// since other threads can find the record as soon as the lock is released.
HSURF AddSurface(std::unique_ptr<SurfaceRecord> record) {
  SurfaceTable& table = Surfaces();
  std::lock_guard<std::mutex> hold(table.lock);
  const uintptr_t handle = table.next;
  table.next += 0x10;
  record->object.hsurf = reinterpret_cast<HSURF>(handle);
  record->object.iUniq = table.uniq++;
  table.surfaces[handle] = std::move(record);
  return reinterpret_cast<HSURF>(handle);
}

// The record of a handle; the caller holds the table's lock.
SurfaceRecord* Find(SurfaceTable& table, HSURF surface) {
  auto it = table.surfaces.find(reinterpret_cast<uintptr_t>(surface));
  return it == table.surfaces.end() ? nullptr : it->second.get();
}

}  // namespace

// Bits rounded up to whole bytes, with no padding to a wider boundary: 9 pixels at 1 bit give (9 +
// 7) / 8 = 2 bytes. The result is 0 for an unknown format, a negative width or a width of 0.
size_t HostBitmapRowBytes(ULONG format, LONG width) {
  const ULONG bits = BitsPerPixel(format);
  if (bits == 0 || width < 0) return 0;
  return (static_cast<size_t>(width) * bits + 7) / 8;
}

extern "C" HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (Fault("EngCreateDeviceSurface")) return nullptr;
  if (BitsPerPixel(iFormatCompat) == 0 || sizl.cx < 1 || sizl.cy < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // No pixel memory belongs to this kind: pvBits, pvScan0 and lDelta keep their zero values.
  auto record = std::make_unique<SurfaceRecord>();
  record->object.dhsurf = dhsurf;
  record->object.sizlBitmap = sizl;
  record->object.iBitmapFormat = iFormatCompat;
  record->object.iType = STYPE_DEVICE;
  return AddSurface(std::move(record));
}

extern "C" HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  if (Fault("EngCreateBitmap")) return nullptr;
  const size_t rowBytes = HostBitmapRowBytes(iFormat, sizl.cx);
  // lWidth is the stride in bytes; it may exceed the packed row but not fall short of it. A
  // rowBytes of 0 also rejects an unknown format and a width below 1, which keeps the division by
  // stride below from dividing by zero.
  if (rowBytes == 0 || sizl.cy < 1 || lWidth < 0 || static_cast<size_t>(lWidth) < rowBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t stride = static_cast<size_t>(lWidth);
  const size_t bytes = stride * static_cast<size_t>(sizl.cy);
  // The division detects a product that wrapped where size_t is 32 bits; the upper limit is there
  // because cjBits holds the size as a ULONG.
  if (bytes / stride != static_cast<size_t>(sizl.cy) || bytes > 0xFFFFFFFFu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto record = std::make_unique<SurfaceRecord>();
  uint8_t* rows = static_cast<uint8_t*>(pvBits);
  // Memory passed by the caller is used in place and is neither cleared nor owned, so it must
  // outlive the surface. Only rows allocated here go into record->bits and are freed with the
  // record.
  if (rows == nullptr) {
    record->bits.reset(new (std::nothrow) uint8_t[bytes]);
    if (!record->bits) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if ((fl & BMF_NOZEROINIT) == 0) std::memset(record->bits.get(), 0, bytes);
    rows = record->bits.get();
  }
  SURFOBJ& so = record->object;
  so.sizlBitmap = sizl;
  so.cjBits = static_cast<ULONG>(bytes);
  so.pvBits = rows;
  // Scan y is at pvScan0 + y * lDelta in both layouts. Bottom-up with a stride of 4 and 3 rows,
  // pvScan0 is rows + 8 and lDelta is -4, so scan 2 lands on rows + 0.
  if (fl & BMF_TOPDOWN) {
    so.pvScan0 = rows;
    so.lDelta = static_cast<LONG>(stride);
  } else {
    so.pvScan0 = rows + stride * static_cast<size_t>(sizl.cy - 1);
    so.lDelta = -static_cast<LONG>(stride);
  }
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = static_cast<USHORT>((fl & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_DONTCACHE)) |
                                    (pvBits != nullptr ? BMF_USERMEM : 0));
  return reinterpret_cast<HBITMAP>(AddSurface(std::move(record)));
}

extern "C" BOOL EngMarkBandingSurface(HSURF hsurf) {
  if (Fault("EngMarkBandingSurface")) return FALSE;
  SurfaceTable& table = Surfaces();
  std::lock_guard<std::mutex> hold(table.lock);
  SurfaceRecord* record = Find(table, hsurf);
  // Only bitmaps can be banding surfaces; a device surface fails with the same error as an unknown
  // handle.
  if (record == nullptr || record->object.iType != STYPE_BITMAP) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  record->info.banding = true;
  return TRUE;
}

extern "C" BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  if (Fault("EngAssociateSurface")) return FALSE;
  // Looked up before the table's lock is taken, so that lock is not held during the call.
  const DHPDEV state = HostDeviceStateOf(hdev);
  SurfaceTable& table = Surfaces();
  std::lock_guard<std::mutex> hold(table.lock);
  SurfaceRecord* record = Find(table, hsurf);
  if (record == nullptr || state == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The device goes into both the object, which callers of EngLockSurface see, and the info that
  // HostGetSurface copies. Associating again replaces the earlier device and hooks.
  record->object.hdev = hdev;
  record->object.dhpdev = state;
  record->info.associated = true;
  record->info.hdev = hdev;
  record->info.hooks = flHooks;
  return TRUE;
}

// Keeps no lock count, which is why EngUnlockSurface has nothing to do. The mutex covers the
// lookup only, not later use of the returned object.
extern "C" SURFOBJ* EngLockSurface(HSURF hsurf) {
  if (Fault("EngLockSurface")) return nullptr;
  SurfaceTable& table = Surfaces();
  std::lock_guard<std::mutex> hold(table.lock);
  SurfaceRecord* record = Find(table, hsurf);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &record->object;
}

extern "C" void EngUnlockSurface(SURFOBJ* pso) {}

extern "C" BOOL EngDeleteSurface(HSURF hsurf) {
  if (Fault("EngDeleteSurface")) return FALSE;
  SurfaceTable& table = Surfaces();
  std::lock_guard<std::mutex> hold(table.lock);
  // Erasing frees the record and any rows it owns, so pointers from EngLockSurface dangle from
  // here on; rows supplied by the caller are left alone.
  if (table.surfaces.erase(reinterpret_cast<uintptr_t>(hsurf)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Copies the info under the lock, so the caller gets a snapshot. A null info just tests whether
// the surface exists, and a failure leaves the last error as it was.
bool HostGetSurface(HSURF surface, HostSurfaceInfo* info) {
  SurfaceTable& table = Surfaces();
  std::lock_guard<std::mutex> hold(table.lock);
  SurfaceRecord* record = Find(table, surface);
  if (record == nullptr) return false;
  if (info != nullptr) *info = record->info;
  return true;
}

size_t HostLiveSurfaceCount() {
  SurfaceTable& table = Surfaces();
  std::lock_guard<std::mutex> hold(table.lock);
  return table.surfaces.size();
}

extern "C" void EngQueryLocalTime(ENG_TIME_FIELDS* ptf) {
  if (ptf == nullptr) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  ptf->usYear = now.wYear;
  ptf->usMonth = now.wMonth;
  ptf->usDay = now.wDay;
  ptf->usHour = now.wHour;
  ptf->usMinute = now.wMinute;
  ptf->usSecond = now.wSecond;
  ptf->usMilliseconds = now.wMilliseconds;
  ptf->usWeekday = now.wDayOfWeek;
}
