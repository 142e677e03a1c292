// The short-lived cache of released settings instances: two halves of two
// slots, half 1 for device-capability queries, half 2 for every other kind.
// A parked instance serves a matching creation within 500 ms.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

struct InstCacheSlot {
  SettingsInstance* instance = nullptr;
  uint32_t parkedAt = 0;  // tick count when it was parked
};

constexpr int kInstCacheHalves = 2;
constexpr int kInstCacheSlots = 2;
// A parked instance older than this (in milliseconds) is destroyed.
constexpr uint32_t kInstCacheLifetime = 500;

// Empties both halves: every slot and every parked time to zero (process
// attach; the instances are not destroyed).
void InstCacheReset();
// The slots of half 1 or 2.
InstCacheSlot* InstCacheHalf(int which);

// Destroys parked instances: all of them, or those parked more than 500 ms
// ago. Destruction happens after the cache sections are left.
void InstCachePurge(int all);
// Parks an instance released with type 0 (half 2) or 4 (half 1); a full
// half gives up the instance parked longest. 0 when the instance is not to
// be parked (other types, or item 704 with bit 0 set).
int InstPark(SettingsInstance* instance, int releaseType);
// After a purge, takes the first parked instance of the kind's half that
// serves the creation: same printer handle (any with flag 0x1000, which then
// hands it the new handles), flags with low 16 bits 0 or holding 0x800, same
// caller kind, same printer name (none: no hit), and for kind 0x2000000 with
// argument 2 the sheet flags 2.
SettingsInstance* InstCacheLookup(HANDLE printer, HANDLE printer2, uint16_t flags, uint32_t kind,
                                  uint64_t argument, const WCHAR* printerName);
// The printer name a creation is cached under: from the printer information
// (server-qualified on Windows NT 6 and later), else on older systems from
// the spooler. 1, or 0 when there is none (out is then empty).
int InstResolvePrinterName(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* out);
