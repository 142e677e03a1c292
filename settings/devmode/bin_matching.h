// Input bins and the trays behind them: which tray items a dmDefaultSource
// bin code reads, whether a bin holds a paper (in a given feed orientation),
// the feed directions the selected bin offers, and whether the main source
// holds the paper of a cover or insert tray.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Bin codes (dmDefaultSource).
constexpr int32_t kBinTray1 = 1;
constexpr int32_t kBinTray3 = 2;
constexpr int32_t kBinTray2 = 3;
constexpr int32_t kBinBypass = 4;
constexpr int32_t kBinAuto = 7;
constexpr int32_t kBinLargeCapacity = 11;
constexpr int32_t kBinTray4 = 256;
constexpr int32_t kBinTray5 = 261;
constexpr int32_t kBinTray6 = 262;
constexpr int32_t kBinTray7 = 263;
constexpr int32_t kBinExternal1 = 286;

// Feed flags: the tray holds the paper for short-edge (orientation 0) or
// long-edge (orientation 1) feed.
constexpr int kFeedShortEdge = 1;
constexpr int kFeedLongEdge = 2;

// 1 when the bin holds the paper loaded with that orientation (0 or 1); for
// bin 7, when any tray that automatic selection considers does.
int IsBinPaperMatching(SettingsInstance* instance, int32_t bin, int32_t paper, int32_t orientation);
// Feed flags (0 to 3) of the bin of dmDefaultSource for that paper.
int RuleBinFeedFlags(SettingsInstance* instance, int32_t paper);
// 1 when the bin holds the paper in either orientation.
int RuleTrayHoldsPaper(SettingsInstance* instance, int32_t bin, int32_t paper);
// The paper and orientation items of the bin's tray; both outputs are left
// untouched for a bin without a tray (and either may be none).
void RuleTrayRead(SettingsInstance* instance, int32_t bin, int32_t* outPaper, int32_t* outOrientation);
// 1 when the main source (tray 1 for automatic selection) holds the paper,
// in the same orientation, that is loaded in the tray whose bin code the
// tray item holds.
int RuleSourceHasTrayPaper(SettingsInstance* instance, uint16_t trayItemId);

// Free size codes: 256, 384 to 393, 448 and 449; the stored ones 384 to 393
// and 449 (low 16 bits compared).
int PaperIsCustomSize(const SettingsInstance* instance, int32_t paper);
int PaperIsStoredCustomSize(const SettingsInstance* instance, int32_t paper);
