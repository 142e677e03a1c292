// The instance cache. Each half is guarded by its own critical section,
// held only for the table operation; instances are never created or
// destroyed inside it.
#include "settings/model/instance_cache.h"

#include <cstring>

#include "platform/text.h"
#include "settings/model/instance_links.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"

namespace {

// Parked instances wait here for reuse, in two halves of fixed slots. InstPark hands an instance
// to a slot, evicting the longest parked when its half is full, and InstCacheLookup takes a
// matching one out again. Ownership moves with the pointer: a slot owns its instance until lookup,
// purge or eviction empties it. A null instance marks a free slot.
InstCacheSlot g_cache[kInstCacheHalves][kInstCacheSlots];

int HalfOfKind(uint32_t kind) { return kind == kInstKindDeviceCaps ? 1 : 2; }

// Unsigned subtraction survives a tick counter wrap: parked at 0xFFFFFFF0 and checked at 0x10
// gives 0x20 ticks. An age equal to the lifetime is still kept.
bool Expired(uint32_t now, uint32_t parkedAt) {
  // Elapsed time in wrapping 32-bit arithmetic.
  return now - parkedAt > kInstCacheLifetime;
}

bool Serves(const SettingsInstance* inst, HANDLE printer, uint16_t flags, uint32_t kind, uint64_t argument,
            const WCHAR* name) {
  const InstanceState* s = inst->state;
  if (s == nullptr) return false;
  if (!(flags & kInstFlagAnyHandle) && inst->printer != printer) return false;
  // Flags of zero pass, but once any flag is set the reuse flag must be among them.
  if ((flags & 0xFFFF) != 0 && !(flags & kInstFlagReuse)) return false;
  // An instance of another mode was built differently (modes 4 and above
  // have no settings buffer), so it never serves.
  if (s->mode != (flags & kInstFlagModeMask)) return false;
  if (s->callerKind != kind) return false;
  // Equal lengths are required first, so a name that is only a prefix of the other never matches.
  // The comparison is case-sensitive.
  if (StrLenW(s->printerName, kInstNameChars) != StrLenW(name, kInstNameChars) ||
      std::memcmp(s->printerName, name, StrLenW(name, kInstNameChars) * sizeof(WCHAR)) != 0) {
    return false;
  }
  // This works one way only: argument 2 needs sheetFlags 2, while other arguments accept an
  // instance whatever its sheetFlags.
  if (kind == kInstKindDocProperties && argument == 2 && s->sheetFlags != 2) return false;
  return true;
}

}  // namespace

// Empties the slots without freeing the instances they point to, unlike InstCachePurge(1).
void InstCacheReset() {
  for (auto& half : g_cache)
    for (auto& slot : half) slot = InstCacheSlot{};
}

InstCacheSlot* InstCacheHalf(int which) {
  if (which != 1 && which != 2) return nullptr;
  return g_cache[which - 1];
}

void InstCachePurge(int all) {
  // Sized for every slot of both halves, so a full purge fits. Instances are collected here and
  // freed once the critical sections are left.
  SettingsInstance* doomed[kInstCacheHalves * kInstCacheSlots] = {};
  int n = 0;
  const uint32_t now = InstLinkTickCount();
  for (int half = 1; half <= kInstCacheHalves; ++half) {
    InstLinkEnterCache(half);
    for (InstCacheSlot& slot : g_cache[half - 1]) {
      if (slot.instance != nullptr && (all || Expired(now, slot.parkedAt))) {
        doomed[n++] = slot.instance;
        slot = InstCacheSlot{};
      }
    }
    InstLinkLeaveCache(half);
  }
  for (int i = 0; i < n; ++i) InstFree(doomed[i], kInstReleaseDestroy);
}

// Returns 1 when the cache has taken ownership; on 0 the instance stays with the caller.
int InstPark(SettingsInstance* inst, int releaseType) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  if (releaseType != kInstReleasePark && releaseType != kInstReleaseParkCaps) return 0;
  if (ItemGetValue(inst, 704) & 1u) return 0;
  // Must agree with HalfOfKind, or lookups would search the other half.
  const int half = releaseType == kInstReleaseParkCaps ? 1 : 2;
  const uint32_t now = InstLinkTickCount();
  SettingsInstance* evicted = nullptr;
  InstLinkEnterCache(half);
  InstCacheSlot* slots = g_cache[half - 1];
  InstCacheSlot* target = nullptr;
  for (int i = 0; i < kInstCacheSlots && target == nullptr; ++i) {
    if (slots[i].instance == nullptr) target = &slots[i];
  }
  if (target == nullptr) {
    // The one parked longest goes; the first slot on a tie.
    target = &slots[0];
    // Compares ages, not raw ticks, so wrapping does no harm: at 100, slots parked at 40, 10 and
    // 10 have ages 60, 90 and 90, and the second goes.
    for (int i = 1; i < kInstCacheSlots; ++i) {
      if (now - slots[i].parkedAt > now - target->parkedAt) target = &slots[i];
    }
    evicted = target->instance;
  }
  target->instance = inst;
  target->parkedAt = now;
  InstLinkLeaveCache(half);
  if (evicted != nullptr) InstFree(evicted, kInstReleaseDestroy);
  return 1;
}

SettingsInstance* InstCacheLookup(HANDLE printer, HANDLE printer2, uint16_t flags, uint32_t kind,
                                  uint64_t argument, const WCHAR* printerName) {
  // Runs first so that an expired instance can't be handed out.
  InstCachePurge(0);
  if (printerName == nullptr || printerName[0] == 0) return nullptr;
  const int half = HalfOfKind(kind);
  SettingsInstance* found = nullptr;
  InstLinkEnterCache(half);
  for (InstCacheSlot& slot : g_cache[half - 1]) {
    if (slot.instance != nullptr && Serves(slot.instance, printer, flags, kind, argument, printerName)) {
      found = slot.instance;
      // Clearing the slot under the lock gives the caller sole ownership.
      slot = InstCacheSlot{};
      break;
    }
  }
  InstLinkLeaveCache(half);
  // Serves skipped the handle comparison in this case, so the instance must take on the caller's
  // handles.
  if (found != nullptr && (flags & kInstFlagAnyHandle)) {
    found->printer = printer;
    found->printer2 = printer2;
  }
  return found;
}

// The out buffer must hold MAX_PATH + 1 characters; it is emptied first, so a failure after that
// leaves an empty string.
int InstResolvePrinterName(HANDLE printer, const PRINTER_INFO_2W* info, WCHAR* out) {
  if (out == nullptr) return 0;
  out[0] = 0;
  const WCHAR* name = info != nullptr ? info->pPrinterName : nullptr;
  if (InstLinkIsNt6OrLater()) {
    if (name == nullptr) return 0;
    StrCopyW(out, MAX_PATH + 1, name);
    if (StrLenW(out, MAX_PATH + 1) > MAX_PATH) out[MAX_PATH] = 0;
    InstLinkRebuildServerPrinterName(printer, out, MAX_PATH + 1);
  } else if (name != nullptr) {
    StrCopyW(out, MAX_PATH + 1, name);
  } else {
    WCHAR* read = PrnGetPrinterName(printer);
    if (read != nullptr) StrCopyW(out, MAX_PATH + 1, read);
    MemFree(read);
  }
  return out[0] != 0 ? 1 : 0;
}
