/*
 * Decides whether the page at the current resolution is small enough to stay above 600 dpi.
 * RuleResolutionLimitEx first puts a locked resolution in place, then has the geometry items
 * rebuilt from the devmode, and only then lets Fits choose the page tests. These steps share their
 * data through the item store, so their order matters: a test run before the rebuild would judge
 * the page at the previous resolution. With a lock on, RuleResolutionLockClamp turns the outcome
 * into the final answer.
 */
#include "settings/devmode/resolution_limit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/types.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"

namespace {

constexpr uint32_t kItemPrintQuality = 14;
constexpr uint32_t kItemResolutionX = 38;
constexpr uint32_t kItemSrcLength = 40;
constexpr uint32_t kItemSrcWidth = 41;
constexpr uint32_t kItemOutPaper = 46;
constexpr uint32_t kItemDstLength = 47;
constexpr uint32_t kItemDstWidth = 48;
constexpr uint32_t kItemScaleOn = 55;
constexpr uint32_t kItemNupOn = 56;
constexpr uint32_t kItemScaleType = 87;
constexpr uint32_t kItemScaleH = 89;
constexpr uint32_t kItemScaleV = 90;
constexpr uint32_t kItemNupKind = 91;
constexpr uint32_t kItemLoadShare = 227;
// Holds an id of the resolution table, not a dpi value, and has to go through CapsFindResolution.
constexpr uint32_t kItemLockedResolution = 10434;

constexpr uint16_t kLockFeatureLevel = 2;
constexpr int32_t kNupPoster = 9;
// Poster codes lie above this base and the remainder is the enlargement: 32770 less 32768 gives 2.
constexpr uint32_t kPosterCodeBase = 0x8000;
constexpr uint32_t kOutputFollowsSource = 1024;

// A negative item turns into a very large number here. A DMRES level of -4 reads as 4294967292 and
// so counts as above 600 dpi.
uint32_t U32(const SettingsInstance* inst, uint32_t id) { return static_cast<uint32_t>(ItemGetValue(inst, id)); }
int32_t S32(const SettingsInstance* inst, uint32_t id) { return static_cast<int32_t>(ItemGetValue(inst, id)); }
int16_t S16(const SettingsInstance* inst, uint32_t id) { return static_cast<int16_t>(ItemGetValue(inst, id)); }

// The comparison is unsigned, so a negative side wraps to a large value and does not fit.
bool BothWithin(uint32_t a, uint32_t b, uint32_t limit) { return a <= limit && b <= limit; }

int16_t Get16(const uint8_t* dm, size_t off) {
  int16_t v;
  // Copied bytewise because dm is a plain byte pointer with no promise of alignment.
  std::memcpy(&v, dm + off, 2);
  return v;
}
uint32_t Get32(const uint8_t* dm, size_t off) {
  uint32_t v;
  std::memcpy(&v, dm + off, 4);
  return v;
}

// The source and output paper geometry at the resolution just set.
void RecomputeGeometry(SettingsInstance* inst, uint8_t* dm, int which, uint32_t fields) {
  // The resolution comes first, since the paper calls below work out sides in dots. which tells
  // whether dmPrintQuality or item 38 is the source that the other mirrors follow.
  if (which == 0) DevmodeSyncResolutionFromQuality(dm, inst);
  else DevmodeSyncResolutionFromItem38(dm, inst);
  const uint32_t custom = DM_PAPERLENGTH | DM_PAPERWIDTH;
  // Both flags are required; with only one side named the paper number is used instead. For which
  // 1 the paper number is used even when both are set.
  if (which == 0 && (fields & custom) == custom) {
    DevmodeSetCustomPaperGeometry(dm, inst);
  } else {
    DevmodeSetPaperGeometry(Get16(dm, offsetof(DEVMODEW, dmPaperSize)), 8, inst, dm);
  }
  DevmodeSetOutputPaperGeometry(S32(inst, kItemOutPaper), static_cast<uint16_t>(kItemOutPaper), inst, dm);
}

bool Fits(const SettingsInstance* inst) {
  // At 600 dpi or below the size of the page is not looked at. Item 14 is read for which 1 as
  // well, after the sync from item 38.
  if (U32(inst, kItemPrintQuality) <= kResolutionLimitDpi) return true;
  const uint32_t share = U32(inst, kItemLoadShare) & 0xFF;
  // Both papers must stay within 30708 dots here, and the source is measured after zoom or poster
  // enlargement. Only the low byte counts, so 0x110 acts as 16.
  if (share >= 3) return RuleOutputFitsLimit1(inst) && RuleSourceFitsLimit1(inst);
  // On this platform the source is held to 30708 dots and the output to 32124, whatever item 46
  // says.
  if (EnvIsWin9x()) {
    return BothWithin(U32(inst, kItemSrcLength), U32(inst, kItemSrcWidth), kResolutionLimitDots1) &&
           RuleOutputFitsLimit2(inst);
  }
  // When the output follows the source, items 47 and 48 are ignored; otherwise items 40 and 41
  // are.
  if (U32(inst, kItemOutPaper) == kOutputFollowsSource) return RuleSourceFitsLimit2(inst) != 0;
  return RuleOutputFitsLimit2(inst) != 0;
}

}  // namespace

int RuleOutputFitsLimit1(const SettingsInstance* inst) {
  return BothWithin(U32(inst, kItemDstLength), U32(inst, kItemDstWidth), kResolutionLimitDots1) ? 1 : 0;
}
int RuleOutputFitsLimit2(const SettingsInstance* inst) {
  return BothWithin(U32(inst, kItemDstLength), U32(inst, kItemDstWidth), kResolutionLimitDots2) ? 1 : 0;
}
int RuleSourceFitsLimit2(const SettingsInstance* inst) {
  return BothWithin(U32(inst, kItemSrcLength), U32(inst, kItemSrcWidth), kResolutionLimitDots2) ? 1 : 0;
}

int RuleSourceFitsLimit1(const SettingsInstance* inst) {
  // 64-bit products: a large side times a zoom or poster factor must not
  // overflow.
  int64_t w = S32(inst, kItemSrcWidth);
  int64_t l = S32(inst, kItemSrcLength);
  // Zoom takes precedence: the poster settings are looked at only when zoom is off.
  if (U32(inst, kItemScaleOn) != 0) {
    const int32_t type = S32(inst, kItemScaleType);
    if (type != 2) {
      const int64_t h = S16(inst, kItemScaleH);
      // Type 1 applies the horizontal zoom to both sides and ignores item 90. Type 2, excluded
      // above, leaves the page unscaled.
      const int64_t v = type == 1 ? h : static_cast<int64_t>(S16(inst, kItemScaleV));
      // Without this test a zoom of 0 would shrink the page to nothing and make it fit.
      if (h <= 0 || v <= 0) return 0;
      // Multiplying before dividing keeps the fraction until the end: 30708 dots at 101 % become
      // 31015, which is over the limit.
      w = w * h / 100;
      l = l * v / 100;
    }
  } else if (U32(inst, kItemNupOn) != 0 && S32(inst, kItemNupKind) == kNupPoster) {
    const uint32_t code = U32(inst, kItemNupType) & 0xFFFF;
    if (code > kPosterCodeBase) {
      const int64_t n = code - kPosterCodeBase;
      if (n == 1) {
        // Factor 1 spreads the page over two sheets and doubles the shorter side: 20000 by 15000
        // becomes 20000 by 30000 and fits. With equal sides the length is doubled.
        if (w < l) w *= 2;
        else l *= 2;
      } else {
        w *= n;
        l *= n;
      }
    }
  }
  return (w <= kResolutionLimitDots1 && l <= kResolutionLimitDots1) ? 1 : 0;
}

uint16_t RuleResolutionLockClamp(uint32_t result, uint32_t old, uint32_t locked, int strict) {
  // 0 tells the caller to keep what it has. With strict 0 only an equal result does so, with
  // strict 1 also a higher one: result 600 against old 400 gives 0 when strict, but the smaller of
  // 600 and the locked value otherwise.
  if ((strict == 1 && result >= old) || (strict == 0 && result == old)) return 0;
  return static_cast<uint16_t>(std::min(result, locked));
}

uint16_t RuleResolutionLimitEx(SettingsInstance* inst, int which, int strict) {
  if (inst == nullptr) return 0;
  uint8_t* dm = InstGetSettingsBuffer(inst);
  if (dm == nullptr) return 0;
  // Read before the syncs below, so the choice between custom and standard paper rests on the
  // flags as they were on entry.
  const uint32_t fields = Get32(dm, offsetof(DEVMODEW, dmFields));

  // Administrator lock: the locked resolution replaces the current one. A
  // locked id without a row in the resolution table locks nothing.
  bool locked = false;
  uint32_t lockedDpi = 0, old = 0;
  if (UcfIsFeatureEnabled(inst, kLockFeatureLevel, 0) && LockIsResolution(inst) == 1) {
    const ResolutionEntry* row = CapsFindResolution(static_cast<uint16_t>(U32(inst, kItemLockedResolution)));
    if (row != nullptr) {
      locked = true;
      lockedDpi = row->xDpi;
      const uint32_t item = which == 0 ? kItemPrintQuality : kItemResolutionX;
      // The old value must be taken before the write, because the clamp compares the result with
      // it.
      old = U32(inst, item);
      // The locked resolution stays in the settings after the call, whatever the answer is.
      ItemSetValue(inst, item, lockedDpi);
    }
  }

  RecomputeGeometry(inst, dm, which, fields);
  // A fitting page gives 0, which also passes through the clamp as 0, since the smaller of 0 and
  // the locked value is 0.
  const uint32_t result = Fits(inst) ? 0 : kResolutionLimitDpi;
  if (locked) return RuleResolutionLockClamp(result, old, lockedDpi, strict);
  return static_cast<uint16_t>(result);
}

uint16_t RuleResolutionLimit(SettingsInstance* inst, int which) { return RuleResolutionLimitEx(inst, which, 0); }
uint16_t RuleResolutionLimitStrict(SettingsInstance* inst, int which) { return RuleResolutionLimitEx(inst, which, 1); }
