/*
 * Checks the bin and paper rules by loading paper, orientation and lock items into a fixture's
 * settings and asking about one bin at a time. Fixed bins run through a table, while the automatic
 * and bypass bins get cases that combine loads, locks and source options. Loops zero the buffer
 * before each case, so no tray or option carries over. Source has to be called before
 * RuleBinFeedFlags and RuleSourceHasTrayPaper, which read the main bin from the settings; the
 * other questions take the bin as an argument. The last tests cover codes without a tray, cover
 * trays compared with the main source, and custom size codes.
 */
#include "settings/devmode/bin_matching.h"

#include <gtest/gtest.h>

#include <vector>

#include "settings/devmode/finish_fixture_test.h"
#include "settings/model/item_names.h"

namespace {

using BinMatching = FinishTest;

// Which tray items each bin code reads.
struct BinCase {
  int32_t bin;
  TrayItems tray;
};
// Tray 5 and large capacity both expect kLctItems. The external bin is left out because it can be
// read but not matched, and has its own test.
const BinCase kBinCases[] = {
    {kBinTray1, kTray1Items}, {kBinTray2, kTray2Items}, {kBinTray3, kTray3Items},
    {kBinTray4, kTray4Items}, {kBinTray5, kLctItems},   {kBinTray6, kTray6Items},
    {kBinTray7, kTray7Items}, {kBinLargeCapacity, kLctItems},
};

TEST_F(BinMatching, EachBinReadsItsTray) {
  for (const BinCase& c : kBinCases) {
    SCOPED_TRACE(c.bin);
    // Without this the trays loaded for earlier bins would stay filled, and a bin that read the
    // wrong tray could still find A3 there.
    buffer_.assign(buffer_.size(), 0);
    // Orientation 1 is used because a zeroed item already reads 0, so a 1 shows that the
    // orientation came from this tray.
    Load(c.tray, kA3, 1);
    EXPECT_EQ(IsBinPaperMatching(I(), c.bin, kA3, 1), 1);
    EXPECT_EQ(IsBinPaperMatching(I(), c.bin, kA3, 0), 0);
    EXPECT_EQ(IsBinPaperMatching(I(), c.bin, kA4, 1), 0);
    EXPECT_EQ(RuleTrayHoldsPaper(I(), c.bin, kA3), 1);
    EXPECT_EQ(RuleTrayHoldsPaper(I(), c.bin, kA4), 0);
    int32_t paper = -1;
    int32_t orientation = -1;
    RuleTrayRead(I(), c.bin, &paper, &orientation);
    EXPECT_EQ(paper, kA3);
    EXPECT_EQ(orientation, 1);
    Source(c.bin);
    EXPECT_EQ(RuleBinFeedFlags(I(), kA3), kFeedLongEdge);
    EXPECT_EQ(RuleBinFeedFlags(I(), kA4), 0);
    // A lock keeps a tray out of automatic selection only.
    Set(c.tray.lock, 1);
    // The bin is asked for directly, which goes through TrayOf and skips the lock test in
    // AutoConsiders.
    EXPECT_EQ(IsBinPaperMatching(I(), c.bin, kA3, 1), 1);
  }
}

TEST_F(BinMatching, Tray5AndTheLargeCapacityTrayShareTheirItems) {
  Load(kLctItems, kLegal, 0);
  EXPECT_EQ(IsBinPaperMatching(I(), kBinTray5, kLegal, 0), 1);
  EXPECT_EQ(IsBinPaperMatching(I(), kBinLargeCapacity, kLegal, 0), 1);
  // The second load replaces the first paper in the shared items, so tray 5 loses Legal as well.
  Load(kLctItems, kA4, 0);
  EXPECT_EQ(RuleTrayHoldsPaper(I(), kBinTray5, kLegal), 0);
}

// The automatic and bypass bins: the trays behind them, their locks and
// source options decide all four questions.
TEST_F(BinMatching, AutomaticAndBypassBins) {
  struct Loaded {
    TrayItems tray;
    int32_t paper;
    int orientation;
    bool locked;
  };
  // One setup with the expected answer to each question; options lists the source items to install
  // before asking.
  struct Case {
    const char* what;
    std::vector<Loaded> loads;
    std::vector<FinReader> options;
    int32_t bin;
    int32_t paper;
    int match0;  // IsBinPaperMatching, orientation 0
    int match1;  // orientation 1
    int holds;   // RuleTrayHoldsPaper
    int flags;   // RuleBinFeedFlags with the bin as dmDefaultSource
  };
  // In the second case the lock drops tray 2 and its flag 2, so only tray 1 remains: match 1 and
  // 0, flags 1. In "bypass, manual tray first" the manual tray holds A3 and hides the A4 in the
  // multi-purpose tray, so all four answers for A4 are 0.
  const Case cases[] = {
      {"short-edge tray 1, long-edge tray 2", {{kTray1Items, kA4, 0, false}, {kTray2Items, kA4, 1, false}}, {},
       kBinAuto, kA4, 1, 1, 1, kFeedShortEdge | kFeedLongEdge},
      {"tray 2 locked", {{kTray1Items, kA4, 0, false}, {kTray2Items, kA4, 1, true}}, {}, kBinAuto, kA4, 1, 0, 1,
       kFeedShortEdge},
      {"only in the locked tray 2", {{kTray2Items, kA4, 1, true}}, {}, kBinAuto, kA4, 0, 0, 0, 0},
      {"tray 2 unlocked, long-edge", {{kTray2Items, kA4, 1, false}}, {}, kBinAuto, kA4, 0, 1, 1, kFeedLongEdge},
      {"tray 2 unlocked, short-edge", {{kTray2Items, kA4, 0, false}}, {}, kBinAuto, kA4, 1, 0, 1, kFeedShortEdge},
      {"other paper", {{kTray1Items, kA4, 0, false}, {kTray2Items, kA4, 1, false}}, {}, kBinAuto, kA3, 0, 0, 0, 0},
      {"bypass without a bypass tray", {{kManualItems, kA4, 0, false}, {kMultiItems, kA4, 0, false}}, {}, kBinBypass,
       kA4, 0, 0, 0, 0},
      {"bypass, multi-purpose tray", {{kMultiItems, kA4, 0, true}}, {FinReader::SourceMulti}, kBinBypass, kA4, 1, 0,
       1, kFeedShortEdge},  // a lock counts for automatic selection only
      {"bypass, manual tray first", {{kManualItems, kA3, 1, false}, {kMultiItems, kA4, 0, false}},
       {FinReader::SourceMulti, FinReader::SourceManual}, kBinBypass, kA4, 0, 0, 0, 0},
      {"bypass, manual tray paper", {{kManualItems, kA3, 1, false}, {kMultiItems, kA4, 0, false}},
       {FinReader::SourceMulti, FinReader::SourceManual}, kBinBypass, kA3, 0, 1, 1, kFeedLongEdge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    buffer_.assign(buffer_.size(), 0);
    for (const Loaded& l : c.loads) Load(l.tray, l.paper, l.orientation, l.locked);
    for (FinReader option : c.options) Install(option);
    // Only RuleBinFeedFlags below needs this, as it has no bin argument.
    Source(c.bin);
    EXPECT_EQ(IsBinPaperMatching(I(), c.bin, c.paper, 0), c.match0);
    EXPECT_EQ(IsBinPaperMatching(I(), c.bin, c.paper, 1), c.match1);
    EXPECT_EQ(RuleTrayHoldsPaper(I(), c.bin, c.paper), c.holds);
    EXPECT_EQ(RuleBinFeedFlags(I(), c.paper), c.flags);
    // Of the cases, just the bypass bin without options has no tray to read. The odd start values
    // would show any write to the outputs.
    if (c.bin == kBinBypass && c.options.empty()) {
      // No tray behind the bin: the outputs stay as they were.
      int32_t paper = 1234;
      int32_t orientation = 5678;
      RuleTrayRead(I(), kBinBypass, &paper, &orientation);
      EXPECT_EQ(paper, 1234);
      EXPECT_EQ(orientation, 5678);
    }
  }
}

TEST_F(BinMatching, AutomaticSelectionConsidersBypassTraysOnlyWhenInstalled) {
  Source(kBinAuto);
  Load(kMultiItems, kA5, 0);
  Load(kManualItems, kB5, 1);
  // The paper is loaded but neither source option is installed, so both trays are passed over.
  EXPECT_EQ(RuleTrayHoldsPaper(I(), kBinAuto, kA5), 0);
  EXPECT_EQ(RuleTrayHoldsPaper(I(), kBinAuto, kB5), 0);
  Install(FinReader::SourceMulti);
  EXPECT_EQ(RuleTrayHoldsPaper(I(), kBinAuto, kA5), 1);
  Install(FinReader::SourceManual);
  // B5 was loaded with orientation 1 and the manual option is now on, so the flag is 2.
  EXPECT_EQ(RuleBinFeedFlags(I(), kB5), kFeedLongEdge);
  // Locks the manual tray, the only one loaded with B5, which takes the flags from 2 back to 0.
  Set(FinReader::TrayLock27, 1);
  EXPECT_EQ(RuleBinFeedFlags(I(), kB5), 0);
}

TEST_F(BinMatching, BypassBinPrefersTheManualTray) {
  Source(kBinBypass);
  Load(kManualItems, kA3, 1);
  Load(kMultiItems, kA4, 0);
  Install(FinReader::SourceMulti);
  // With only the multi-purpose option on, bin 4 falls through to that tray and finds its A4.
  EXPECT_EQ(RuleTrayHoldsPaper(I(), kBinBypass, kA4), 1);
  EXPECT_EQ(RuleBinFeedFlags(I(), kA4), kFeedShortEdge);
  Install(FinReader::SourceManual);
  // Installing the manual option moves the same bin to the other tray, so A4 disappears although
  // its items did not change.
  EXPECT_EQ(RuleTrayHoldsPaper(I(), kBinBypass, kA4), 0);
  EXPECT_EQ(IsBinPaperMatching(I(), kBinBypass, kA3, 1), 1);
}

TEST_F(BinMatching, ExternalTrayIsReadButNeverMatched) {
  Load(kExt1Items, kA4, 1);
  int32_t paper = -1;
  int32_t orientation = -1;
  RuleTrayRead(I(), kBinExternal1, &paper, &orientation);
  EXPECT_EQ(paper, kA4);
  EXPECT_EQ(orientation, 1);
  // Asks for exactly the paper and orientation just read, so the 0 comes from the bin having no
  // row and not from a mismatch.
  EXPECT_EQ(IsBinPaperMatching(I(), kBinExternal1, kA4, 1), 0);
  EXPECT_EQ(RuleTrayHoldsPaper(I(), kBinExternal1, kA4), 0);
  Source(kBinExternal1);
  EXPECT_EQ(RuleBinFeedFlags(I(), kA4), 0);
}

TEST_F(BinMatching, UnknownBinsAnswerNothing) {
  // Several codes sit next to valid ones, such as 257 after 256, 264 after 263, and 285 and 287
  // around 286, to catch a range test in place of exact codes.
  for (int32_t bin : {0, 5, 6, 8, 257, 264, 285, 287, -1}) {
    SCOPED_TRACE(bin);
    int32_t paper = -1;
    // Passing no orientation output also exercises the null check in RuleTrayRead.
    RuleTrayRead(I(), bin, &paper, nullptr);
    EXPECT_EQ(paper, -1);
    // Paper 0 with orientation 0 is what a zeroed tray would match, so an unknown bin wrongly
    // given a tray would show up here.
    EXPECT_EQ(IsBinPaperMatching(I(), bin, 0, 0), 0);
    EXPECT_EQ(RuleTrayHoldsPaper(I(), bin, 0), 0);
  }
}

TEST_F(BinMatching, TrayPaperIsAnUnsigned16BitCode) {
  Load(kTray1Items, 0xFFFF, 0);
  EXPECT_EQ(RuleTrayHoldsPaper(I(), kBinTray1, 0xFFFF), 1);
  // Would match if the stored 0xFFFF were read as a signed 16-bit value.
  EXPECT_EQ(RuleTrayHoldsPaper(I(), kBinTray1, -1), 0);
}

// The cover, mark, back cover, chapter and reverse cover trays against the
// main source.
TEST_F(BinMatching, SourceHoldsTheCoverTrayPaper) {
  const uint16_t trayItems[] = {125, 123, 127, 1003, 408};
  for (uint16_t trayItem : trayItems) {
    SCOPED_TRACE(trayItem);
    buffer_.assign(buffer_.size(), 0);
    Load(kTray2Items, kA3, 0);
    Load(kTray1Items, kA3, 0);
    Set(trayItem, kBinTray2);
    Source(kBinTray1);
    EXPECT_EQ(RuleSourceHasTrayPaper(I(), trayItem), 1);
    // Same paper, but tray 1 is now long-edge while tray 2 is short-edge, so the orientation alone
    // decides.
    Load(kTray1Items, kA3, 1);
    EXPECT_EQ(RuleSourceHasTrayPaper(I(), trayItem), 0);
    Load(kTray1Items, kA4, 0);
    EXPECT_EQ(RuleSourceHasTrayPaper(I(), trayItem), 0);
    // Automatic selection as the main source compares with tray 1.
    Load(kTray1Items, kA3, 0);
    Source(kBinAuto);
    EXPECT_EQ(RuleSourceHasTrayPaper(I(), trayItem), 1);
    Load(kTray1Items, kA4, 0);
    Load(kTray3Items, kA3, 0);
    // Trays 2 and 3 both hold A3 short-edge, so a search through the automatic order would answer
    // 1; comparing with tray 1 alone gives 0.
    EXPECT_EQ(RuleSourceHasTrayPaper(I(), trayItem), 0);
  }
}

TEST_F(BinMatching, CoverTrayWithoutATrayNeverMatches) {
  Source(kBinTray1);
  Load(kTray1Items, 0, 0);  // empty paper item, short-edge: what an unread tray would look like
  // Bin 7 and the unknown codes have no tray of their own, and bypass has none while no source
  // option is installed. Start values of 0 in RuleSourceHasTrayPaper would match tray 1 as loaded
  // here.
  for (int32_t bin : {kBinAuto, 0, 5, kBinBypass}) {
    SCOPED_TRACE(bin);
    Set(125, static_cast<uint64_t>(bin));
    EXPECT_EQ(RuleSourceHasTrayPaper(I(), Item::zdmCoverInputTray), 0);
  }
}

TEST_F(BinMatching, CustomSizeCodes) {
  struct Case {
    int32_t paper;
    int custom;
    int stored;
  };
  // Tests both edges of the range 384 to 393 and the neighbours of 448 and 449; 256 and 448 are
  // the codes where the two answers differ.
  const Case cases[] = {
      {256, 1, 0}, {383, 0, 0}, {384, 1, 1},   {393, 1, 1},   {394, 0, 0},
      {447, 0, 0}, {448, 1, 0}, {449, 1, 1},   {450, 0, 0},   {kA4, 0, 0},
      {0, 0, 0},   {0x10000 + 384, 1, 1},  // low 16 bits compared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    EXPECT_EQ(PaperIsCustomSize(I(), c.paper), c.custom);
    EXPECT_EQ(PaperIsStoredCustomSize(I(), c.paper), c.stored);
  }
}

}  // namespace
