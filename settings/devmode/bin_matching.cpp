// Bin-to-tray map, automatic selection order and the tray questions of the
// finishing and paper rules.
#include "settings/devmode/bin_matching.h"

#include <array>

#include "settings/devmode/finisher_tables.h"
#include "settings/model/item_store.h"

namespace {

using R = FinReader;
// Marks a missing item, so a field that may hold it has to be compared with it before it is passed
// to FinReadBit.
constexpr R kNoLock = R::Count;

// The items of one tray.
struct TrayRow {
  R paper;
  R orientation;
  R lock;  // kNoLock: the tray has no lock item
};

constexpr TrayRow kTray1 = {R::Tray1Paper, R::TrayOrient0, R::TrayLock0};
constexpr TrayRow kTray2 = {R::Tray2Paper, R::TrayOrient1, R::TrayLock1};
constexpr TrayRow kTray3 = {R::Tray3Paper, R::TrayOrient2, R::TrayLock2};
constexpr TrayRow kTray4 = {R::Tray4Paper, R::TrayOrient3, R::TrayLock3};
// Tray 5 is read from the large-capacity tray's items, as the device does.
constexpr TrayRow kTray5 = {R::TrayLctPaper, R::TrayOrient25, R::TrayLock25};
constexpr TrayRow kTray6 = {R::Tray6Paper, R::TrayOrient5, R::TrayLock5};
constexpr TrayRow kTray7 = {R::Tray7Paper, R::TrayOrient6, R::TrayLock6};
constexpr TrayRow kTrayLct = {R::TrayLctPaper, R::TrayOrient25, R::TrayLock25};
constexpr TrayRow kTrayManual = {R::TrayManualPaper, R::TrayOrient27, R::TrayLock27};
constexpr TrayRow kTrayMulti = {R::TrayMultiPaper, R::TrayOrient28, R::TrayLock28};
constexpr TrayRow kTrayExt1 = {R::TrayExt1Paper, R::TrayOrient29, kNoLock};

// Bins with a fixed tray. Bin 4 (bypass) chooses its tray by the installed
// source options; bin 286 is only ever read (RuleTrayRead), never matched.
struct BinRow {
  int32_t bin;
  TrayRow tray;
};
// The codes do not follow the tray numbers: bin 2 is tray 3 and bin 3 is tray 2. Trays 5 and large
// capacity keep separate rows although they read the same items, since both codes can be asked
// for.
constexpr BinRow kBins[] = {
    {kBinTray1, kTray1}, {kBinTray2, kTray2}, {kBinTray3, kTray3}, {kBinTray4, kTray4},
    {kBinTray5, kTray5}, {kBinTray6, kTray6}, {kBinTray7, kTray7}, {kBinLargeCapacity, kTrayLct},
};

// Automatic selection: the trays in this order, each only while its lock
// item is 0, the last three only while their source option is installed.
struct AutoRow {
  TrayRow tray;
  R needs;  // kNoLock: always present
};
// The callers ask whether any considered tray fits, or combine the flags of all of them, so the
// order of rows does not change their answers.
constexpr AutoRow kAutoOrder[] = {
    {kTray1, kNoLock}, {kTray2, kNoLock}, {kTray3, kNoLock},
    {kTray4, kNoLock}, {kTray5, kNoLock}, {kTray6, kNoLock},
    {kTray7, kNoLock}, {kTrayLct, R::SourceLct1}, {kTrayMulti, R::SourceMulti},
    {kTrayManual, R::SourceManual},
};

// The tray behind a matched bin (not 7), or none.
const TrayRow* TrayOf(SettingsInstance* instance, int32_t bin) {
  for (const BinRow& row : kBins) {
    if (row.bin == bin) return &row.tray;
  }
  if (bin == kBinBypass) {
    // The manual tray is tested first, so with both options installed bin 4 stands for it alone,
    // even when only the multi-purpose tray holds the wanted paper.
    if (FinReadBit(instance, R::SourceManual)) return &kTrayManual;
    if (FinReadBit(instance, R::SourceMulti)) return &kTrayMulti;
  }
  // Reached for bin 7, bin 286, unknown codes and a bypass bin with neither option, so each caller
  // has to check for null.
  return nullptr;
}

// Cutting to 16 unsigned bits before widening makes a stored 0xFFFF read as 65535. The result is
// not negative, so a caller's paper of -1 matches no tray.
int32_t TrayPaper(SettingsInstance* instance, const TrayRow& tray) {
  return static_cast<int32_t>(static_cast<uint16_t>(FinRead(instance, tray.paper)));
}
int32_t TrayOrientation(SettingsInstance* instance, const TrayRow& tray) {
  return FinReadBit(instance, tray.orientation);
}
// The lock is read without a check for kNoLock, so a row of kAutoOrder needs a tray with a real
// lock item. kTrayExt1 has none and could not be added as it stands.
bool AutoConsiders(SettingsInstance* instance, const AutoRow& row) {
  if (row.needs != kNoLock && !FinReadBit(instance, row.needs)) return false;
  return !FinReadBit(instance, row.tray.lock);
}

// Feed flag of a tray that holds the paper, else 0.
int TrayFeedFlag(SettingsInstance* instance, const TrayRow& tray, int32_t paper) {
  if (TrayPaper(instance, tray) != paper) return 0;
  return TrayOrientation(instance, tray) == 0 ? kFeedShortEdge : kFeedLongEdge;
}

}  // namespace

// Paper and orientation have to fit on the same tray. With A4 short-edge in tray 1 and A3
// long-edge in tray 2, automatic selection answers 0 for A4 long-edge.
int IsBinPaperMatching(SettingsInstance* instance, int32_t bin, int32_t paper, int32_t orientation) {
  if (bin == kBinAuto) {
    for (const AutoRow& row : kAutoOrder) {
      if (AutoConsiders(instance, row) && TrayOrientation(instance, row.tray) == orientation &&
          TrayPaper(instance, row.tray) == paper) {
        return 1;
      }
    }
    return 0;
  }
  const TrayRow* tray = TrayOf(instance, bin);
  if (tray == nullptr) return 0;
  return TrayOrientation(instance, *tray) == orientation && TrayPaper(instance, *tray) == paper ? 1 : 0;
}

// Takes the bin from the settings and not from the caller, so DefaultSource must be set before the
// call.
int RuleBinFeedFlags(SettingsInstance* instance, int32_t paper) {
  const auto bin = static_cast<int32_t>(FinRead(instance, R::DefaultSource));
  if (bin == kBinAuto) {
    int flags = 0;
    for (const AutoRow& row : kAutoOrder) {
      // Trays with the same paper add up: short-edge in tray 1 gives 1, long-edge in tray 2 gives
      // 2, together 3.
      if (AutoConsiders(instance, row)) flags |= TrayFeedFlag(instance, row.tray, paper);
    }
    return flags;
  }
  const TrayRow* tray = TrayOf(instance, bin);
  return tray != nullptr ? TrayFeedFlag(instance, *tray, paper) : 0;
}

int RuleTrayHoldsPaper(SettingsInstance* instance, int32_t bin, int32_t paper) {
  if (bin == kBinAuto) {
    for (const AutoRow& row : kAutoOrder) {
      if (AutoConsiders(instance, row) && TrayPaper(instance, row.tray) == paper) return 1;
    }
    return 0;
  }
  const TrayRow* tray = TrayOf(instance, bin);
  return tray != nullptr && TrayPaper(instance, *tray) == paper ? 1 : 0;
}

void RuleTrayRead(SettingsInstance* instance, int32_t bin, int32_t* outPaper, int32_t* outOrientation) {
  // Bin 286 is resolved here and not in TrayOf, which keeps it readable while the matching
  // functions still answer 0 for it.
  const TrayRow* tray = bin == kBinExternal1 ? &kTrayExt1 : TrayOf(instance, bin);
  if (tray == nullptr) return;
  if (outPaper != nullptr) *outPaper = TrayPaper(instance, *tray);
  if (outOrientation != nullptr) *outOrientation = TrayOrientation(instance, *tray);
}

int RuleSourceHasTrayPaper(SettingsInstance* instance, uint16_t trayItemId) {
  uint64_t value = 0;
  if (trayItemId == FinReaderItemId(R::CoverInputTray)) {
    value = FinRead(instance, R::CoverInputTray);
  } else if (trayItemId == FinReaderItemId(R::MarkInputTray)) {
    value = FinRead(instance, R::MarkInputTray);
  } else {
    value = ItemGetValue(instance, trayItemId);
  }
  // RuleTrayRead leaves these as they are when the bin has no tray. As TrayPaper gives 0 to 65535,
  // the -1 then fails every comparison and the answer is 0.
  int32_t paper = -1;
  int32_t orientation = -1;
  RuleTrayRead(instance, static_cast<int32_t>(value), &paper, &orientation);
  auto main = static_cast<int32_t>(FinRead(instance, R::DefaultSource));
  // Only tray 1 is compared in automatic mode, without looking at its lock; the same paper in
  // another tray does not count.
  if (main == kBinAuto) main = kBinTray1;
  return IsBinPaperMatching(instance, main, paper, orientation);
}

int PaperIsCustomSize(const SettingsInstance*, int32_t paper) {
  // Higher bits are dropped first, so 0x10000 + 384 is tested as 384 and counts as custom.
  const auto code = static_cast<uint16_t>(paper);
  return code == 256 || (code >= 384 && code <= 393) || code == 448 || code == 449 ? 1 : 0;
}

// Codes 256 and 448 are the difference from PaperIsCustomSize: custom, but not stored.
int PaperIsStoredCustomSize(const SettingsInstance*, int32_t paper) {
  const auto code = static_cast<uint16_t>(paper);
  return (code >= 384 && code <= 393) || code == 449 ? 1 : 0;
}
