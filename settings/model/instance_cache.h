// The short-lived cache of released settings instances: two halves of two
// slots, half 1 for device-capability queries, half 2 for every other kind.
#pragma once

#include <cstdint>

struct SettingsInstance;

struct InstCacheSlot {
  SettingsInstance* instance = nullptr;
  uint32_t parkedAt = 0;  // tick count when it was parked
};

constexpr int kInstCacheHalves = 2;
constexpr int kInstCacheSlots = 2;

// Empties both halves: every slot and every parked time to zero (process
// attach; the instances are not destroyed).
void InstCacheReset();
// The slots of half 1 or 2.
InstCacheSlot* InstCacheHalf(int which);
