/*
 * Checks the sheet orientation, the staple and punch positions and the finishing feed class
 * against tables of settings and expected results. Each test writes options, paper, bin, tray
 * contents and sheet orientation into the fixture's settings, then reads the outcome through a
 * numbered condition item, the rule function, or both. The settings persist within a test, so
 * loops over finishers clear the buffer before each case, while the step-by-step tests rely on
 * what earlier lines left behind. The position tests need a bin and a loaded tray, but the
 * feed-class tests leave them unset.
 */
#include "settings/devmode/staple_punch.h"

#include <gtest/gtest.h>

#include <vector>

#include "settings/devmode/finish_fixture_test.h"

namespace {

using StaplePunch = FinishTest;

TEST_F(StaplePunch, SheetOrientation) {
  struct Case {
    int orientation;
    int nupOn;
    int nupType;
    int duplexOn;
    int duplexType;
    int landscape;
  };
  // The rows probe both sides of each limit: layouts 18 and 19, 130 and 131, 164 and 165, and
  // duplex types 16 and 17. The rows with a code but its switch off show that the code alone has
  // no effect.
  const Case cases[] = {
      {1, 0, 0, 0, 0, 0},      // portrait document, no layout
      {2, 0, 0, 0, 0, 1},      // landscape document
      {0, 0, 0, 0, 0, 1},      // any value but 1 is landscape
      {1, 1, 1, 0, 0, 1},      // 2-up turns the sheet
      {2, 1, 1, 0, 0, 0},
      {1, 0, 1, 0, 0, 0},      // layout code without N-up on
      {1, 1, 18, 0, 0, 1},
      {1, 1, 19, 0, 0, 0},     // not a turning layout
      {1, 1, 129, 0, 0, 1},
      {1, 1, 130, 0, 0, 1},
      {1, 1, 131, 0, 0, 0},
      {1, 1, 161, 0, 0, 1},
      {1, 1, 164, 0, 0, 1},
      {1, 1, 165, 0, 0, 0},
      {1, 0, 0, 1, 17, 1},     // booklet binding turns the sheet
      {2, 0, 0, 1, 17, 0},
      {1, 0, 0, 1, 16, 0},
      {1, 0, 0, 0, 17, 0},     // booklet type without duplex on
      {2, 1, 19, 1, 17, 0},    // a non-turning layout falls to the duplex test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation << " nup " << c.nupOn << "/" << c.nupType << " duplex "
                                    << c.duplexOn << "/" << c.duplexType);
    // Every case writes all five values, so nothing carries over from the case before and the
    // buffer need not be cleared.
    Set(7, c.orientation);
    Set(FinReader::NupOn, c.nupOn);
    Set(FinReader::NupType, c.nupType);
    Set(FinReader::DuplexOn, c.duplexOn);
    Set(FinReader::DuplexType, c.duplexType);
    EXPECT_EQ(RuleIsSheetLandscape(I()), c.landscape);
    EXPECT_EQ(Cond(819), c.landscape);
  }
}

// A4 loaded short-edge in the selected tray 1 and nowhere else.
class F1ShortEdgeA4 : public StaplePunch {
 protected:
  void SetUp() override {
    // Runs first because the helpers below work on state that the base fixture sets up.
    StaplePunch::SetUp();
    Install(FinReader::F1FinMF);
    Paper(kA4);
    Source(kBinTray1);
    // The last argument is the tray orientation: 0 loads the paper short-edge, 1 long-edge.
    Load(kTray1Items, kA4, 0);
  }
};

TEST_F(F1ShortEdgeA4, StapleAOnPortraitBOnLandscape) {
  struct Case {
    bool landscape;
    uint16_t staple;
    int expected;
  };
  // With short-edge feed alone, the natural codes '!' and 'A' hold on a portrait sheet, and the
  // crossed codes '"', 'B' and 'C' on a landscape one. Item 807 is slot 4 of group F1.
  const Case cases[] = {
      {false, kStapleNatural2, 1}, {false, kStapleCrossed2, 0}, {true, kStapleNatural2, 0},
      {true, kStapleCrossed2, 1},  {false, kStapleNatural1, 1}, {true, kStapleCrossed1, 1},
      {true, kStapleNatural1, 0},  {false, kStapleCrossed3, 0}, {true, kStapleCrossed3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "staple " << c.staple << " landscape " << c.landscape);
    Sheet(c.landscape);
    Staple(c.staple);
    EXPECT_EQ(Cond(807), c.expected);
  }
}

// Starts from a setting that works and then breaks one precondition at a time, restoring the
// others in between, so each 0 has a single cause.
TEST_F(F1ShortEdgeA4, StaplePositionNeedsTheGroupThePaperAndAFeed) {
  Sheet(false);
  Staple(kStapleNatural2);
  // An ASSERT, because the zeros expected below would prove nothing if the starting point did not
  // hold.
  ASSERT_EQ(Cond(807), 1);
  Paper(kA5);  // only in the extended list
  // A5 is loaded as well as selected, so a missing feed cannot be the reason for the 0; the base
  // paper list is.
  Load(kTray1Items, kA5, 0);
  EXPECT_EQ(Cond(807), 0);
  Paper(kA4);
  // Puts back paper and tray before the bin is changed, leaving the selected bin as the only
  // difference.
  Load(kTray1Items, kA4, 0);
  Source(kBinTray2);  // no feed for A4 there
  EXPECT_EQ(Cond(807), 0);
  Source(kBinTray1);
  // Takes away the only installed option of the group while paper, feed and staple code are all
  // valid again.
  Set(FinReader::F1FinMF, 0);
  EXPECT_EQ(Cond(807), 0);
}

// Staple position by group and staple code, on a portrait sheet with the
// paper loaded short-edge in the selected tray (S, not E, not L).
TEST_F(StaplePunch, StaplePositionTable) {
  struct Case {
    FinGroup group;
    FinReader option;
    uint16_t id;
    int32_t paper;
    uint16_t staple;
    // Installs BF beside the group under test. It matters for code 'D' in F2C and F3, which goes
    // from 0 to 1; F2 stays at 0 because its 'D' cell is Zero.
    bool withBF;
    int expected;
  };
  // Since the feed is short-edge on a portrait sheet throughout, a natural cell gives 1 and a
  // crossed one 0. The other differences come from the group's row: '!' holds for F1 but not for
  // D4 or T15, and 'D' refuses B5 for F1 and F4 but Legal for D4.
  const Case cases[] = {
      // natural fit holds, crossed fit does not
      {FinGroup::F1, FinReader::F1FinMF, 807, kA4, kStapleNatural1, false, 1},
      {FinGroup::F1, FinReader::F1FinMF, 807, kA4, kStapleCrossed1, false, 0},
      {FinGroup::F1, FinReader::F1FinMF, 807, kA4, kStapleCrossed3, false, 0},
      {FinGroup::F1, FinReader::F1FinMF, 807, kA4, kStapleFixed, false, 1},
      {FinGroup::F1, FinReader::F1FinMF, 807, kB5, kStapleFixed, false, 0},
      {FinGroup::F1, FinReader::F1FinMF, 807, kLegal, kStapleFixed, false, 0},
      {FinGroup::F1, FinReader::F1FinMF, 807, kA4, 0x45, false, 0},
      {FinGroup::F2C, FinReader::F2CSlotA, 815, kA4, kStapleFixed, false, 0},
      {FinGroup::F2C, FinReader::F2CSlotA, 815, kA4, kStapleFixed, true, 1},
      {FinGroup::F2, FinReader::F2Fin50, 763, kA4, kStapleFixed, true, 0},
      {FinGroup::F2, FinReader::F2Fin50, 763, kA4, kStapleNatural2, false, 1},
      {FinGroup::F3, FinReader::F3Fin100, 799, kA4, kStapleFixed, false, 0},
      {FinGroup::F3, FinReader::F3Fin100, 799, kA4, kStapleFixed, true, 1},
      {FinGroup::F4, FinReader::F4Fin1Dom, 734, kA4, kStapleFixed, false, 1},
      {FinGroup::F4, FinReader::F4Fin1Dom, 734, kB5, kStapleFixed, false, 0},
      {FinGroup::F4D, FinReader::F4DFin2Dom, 779, kA4, kStapleNatural1, false, 1},
      {FinGroup::F4D, FinReader::F4DFin2Dom, 779, kB5, kStapleNatural1, false, 0},  // n' leaves out B5
      {FinGroup::F4D, FinReader::F4DFin2Dom, 779, kLegal, kStapleFixed, false, 1},
      {FinGroup::F4D, FinReader::F4DFin2Dom, 779, kB5, kStapleFixed, false, 0},
      {FinGroup::F4D, FinReader::F4DFin2Dom, 779, kB5, kStapleFree1, false, 0},  // not E and P is 13
      {FinGroup::F4D, FinReader::F4DFin2Dom, 779, kA4, kStapleFree2, false, 1},
      {FinGroup::D4, FinReader::D4Fin4Dom, 880, kA4, kStapleNatural1, false, 0},
      {FinGroup::D4, FinReader::D4Fin4Dom, 880, kA4, kStapleNatural2, false, 1},
      {FinGroup::D4, FinReader::D4Fin4Dom, 880, kA4, kStapleFixed, false, 1},
      {FinGroup::D4, FinReader::D4Fin4Dom, 880, kLegal, kStapleFixed, false, 0},
      {FinGroup::D4, FinReader::D4Fin4Dom, 880, 514, kStapleFixed, false, 0},
      {FinGroup::D4, FinReader::D4Fin4Dom, 880, kB5, kStapleFixed, false, 1},
      {FinGroup::D3, FinReader::D3Fin3Dom, 875, kA4, kStapleCrossed1, false, 1},
      {FinGroup::D3, FinReader::D3Fin3Dom, 875, kA4, kStapleCrossed2, false, 0},
      {FinGroup::D3, FinReader::D3Fin3Dom, 875, kA4, kStapleFixed, false, 0},
      {FinGroup::T15, FinReader::T15Type15, 774, kA4, kStapleNatural1, false, 0},
      {FinGroup::T15, FinReader::T15Type15, 774, kA4, kStapleNatural2, false, 1},
      {FinGroup::T15, FinReader::T15Type15, 774, 512, kStapleNatural2, false, 1},
      {FinGroup::T15, FinReader::T15Type15, 774, kA5, kStapleNatural2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " paper " << c.paper << " staple " << c.staple);
    // Clears all options and trays of the previous case while keeping the buffer size. It has to
    // come before Install, or the new option would be wiped too.
    buffer_.assign(buffer_.size(), 0);
    Install(c.option);
    if (c.withBF) Install(FinReader::BfFinBF);
    Paper(c.paper);
    Source(kBinTray1);
    Load(kTray1Items, c.paper, 0);
    Sheet(false);
    Staple(c.staple);
    EXPECT_EQ(Cond(c.id), c.expected);
    // Calls the rule directly as well, which checks that the item number is wired to this group
    // and slot.
    EXPECT_EQ(RuleFinStaplePositionOk(I(), c.group), c.expected);
  }
}

TEST_F(StaplePunch, FreeStapleNeedsOnlyAFeed) {
  struct Case {
    FinReader option;
    uint16_t id;
    int expected;
  };
  // One option per group, each from a different place in its variant list, since any of them
  // installs the group. D3 expects 0 because its row has Zero for '1' and '2'.
  const Case cases[] = {
      {FinReader::F1Fin1NA, 807, 1},  {FinReader::F2CSlotB, 815, 1}, {FinReader::F2Fin2NE, 763, 1},
      {FinReader::F3Fin3EU, 799, 1},  {FinReader::F4Fin4NE, 734, 1}, {FinReader::D4Fin4NA2, 880, 1},
      {FinReader::T15Type15, 774, 1}, {FinReader::D3Fin3Dom, 875, 0},
  };
  for (const Case& c : cases) {
    // Runs through all four mixes of tray and sheet orientation. A One cell must give the same
    // answer in each, as it depends on neither.
    for (int orientation : {0, 1}) {
      for (bool landscape : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.id << " tray " << orientation << " landscape " << landscape);
        buffer_.assign(buffer_.size(), 0);
        Install(c.option);
        Paper(kA4);
        Source(kBinTray1);
        Load(kTray1Items, kA4, orientation);
        Sheet(landscape);
        Staple(kStapleFree1);
        EXPECT_EQ(Cond(c.id), c.expected);
        // Without a feed for the paper, nothing is possible.
        Load(kTray1Items, kA3, orientation);
        // The selected paper is still A4, but the tray now holds A3. Neither feed flag is set for
        // A4, so the Any() test fails before the cell is read.
        EXPECT_EQ(Cond(c.id), 0);
      }
    }
  }
}

// Walks item 792 through the BF branches. The sheet orientation, staple code and tray carry over
// from one check to the next, so the order of the lines matters.
TEST_F(StaplePunch, GroupBFStapleFollowsItsFeedItems) {
  Install(FinReader::BfFinBF);
  Source(kBinTray1);
  // A3 short-edge: 787 holds, 788 and 789 do not.
  Paper(kA3);
  Load(kTray1Items, kA3, 0);
  Sheet(false);
  EXPECT_EQ(Cond(787), 1);
  EXPECT_EQ(Cond(788), 0);
  EXPECT_EQ(Cond(789), 0);
  // A3 qualifies for 790 as a large paper fed short-edge.
  EXPECT_EQ(Cond(790), 1);
  Staple(kStapleNatural1);
  // '!' needs just one of the three feed items, and 787 supplies it.
  EXPECT_EQ(Cond(792), 1);
  Staple(kStapleNatural2);
  EXPECT_EQ(Cond(792), 1);
  Staple(kStapleCrossed2);
  // 'B' with a large short-edge paper needs a landscape sheet, which the next line provides.
  EXPECT_EQ(Cond(792), 0);
  Sheet(true);
  EXPECT_EQ(Cond(792), 1);
  Staple(kStapleFixed);
  // 'D' goes through 790 alone and ignores the orientation, so it still holds on the landscape
  // sheet.
  EXPECT_EQ(Cond(792), 1);
  Staple(kStapleFree1);
  // '1' has no branch for BF and gives 0 although a feed is available.
  EXPECT_EQ(Cond(792), 0);
  // Letter long-edge: 788.
  Paper(kLetter);
  // Loading the tray again with 1 turns the feed to long-edge; the sheet is still landscape from
  // above.
  Load(kTray1Items, kLetter, 1);
  EXPECT_EQ(Cond(787), 0);
  EXPECT_EQ(Cond(788), 1);
  Staple(kStapleNatural2);
  EXPECT_EQ(Cond(792), 1);  // b and L
  Sheet(false);
  // 'A' with a small long-edge paper needs the landscape sheet, so turning back to portrait
  // removes it.
  EXPECT_EQ(Cond(792), 0);
  // Without the option the first test in BfStaplePositionOk ends the matter, whatever the staple
  // code.
  Set(FinReader::BfFinBF, 0);
  Staple(kStapleNatural1);
  EXPECT_EQ(Cond(792), 0);
}

TEST_F(StaplePunch, GroupBFFeedItems) {
  Source(kBinTray1);
  // 791 tests no installation.
  Paper(kA4);
  // A4 is on BF's base list, so 791 holds with no finisher installed and no tray loaded.
  EXPECT_EQ(Cond(791), 1);
  Paper(kB5);
  EXPECT_EQ(Cond(791), 0);
  Load(kTray1Items, kB5, 1);
  // B5 is not on the base list and gets its 1 from the long-edge feed just loaded.
  EXPECT_EQ(Cond(791), 1);
  // Same paper and feed as for 791, but 788 also requires the installation, which follows on the
  // next line.
  EXPECT_EQ(Cond(788), 0);
  Install(FinReader::BfFinBF);
  EXPECT_EQ(Cond(788), 1);
  // Legal short-edge: 787, and 790 only for model classes 151 and 174.
  Paper(kLegal);
  Load(kTray1Items, kLegal, 0);
  EXPECT_EQ(Cond(787), 1);
  EXPECT_EQ(Cond(790), 0);
  // Both exempt classes are tried with paper and tray unchanged, so the class alone turns 790 from
  // 0 to 1.
  for (uint64_t modelClass : {151u, 174u}) {
    model_.modelClass = modelClass;
    EXPECT_EQ(Cond(790), 1);
  }
  // Leaves the exempt classes again, so that the remaining checks do not run under the last value
  // of the loop.
  model_.modelClass = 18;
  Paper(kA4);
  Load(kTray1Items, kA4, 0);
  EXPECT_EQ(Cond(789), 1);
  EXPECT_EQ(Cond(790), 1);
  Paper(kA5);
  Load(kTray1Items, kA5, 0);
  // 790 takes A4, Letter and large papers only, so A5 gives 0 although the tray feeds it
  // short-edge.
  EXPECT_EQ(Cond(790), 0);
}

TEST_F(StaplePunch, FeedSlots) {
  Install(FinReader::F1Fin1EU);
  Source(kBinTray1);
  Paper(kA4);
  Load(kTray1Items, kA4, 0);
  // 803 and 804 are slots 0 and 1 of F1. Reloading the same tray with the other orientation swaps
  // their results.
  EXPECT_EQ(Cond(803), 1);
  EXPECT_EQ(Cond(804), 0);
  Load(kTray1Items, kA4, 1);
  EXPECT_EQ(Cond(803), 0);
  EXPECT_EQ(Cond(804), 1);
  // Large papers are never fed long-edge first.
  Paper(kA3);
  Load(kTray1Items, kA3, 1);
  EXPECT_EQ(Cond(804), 0);
  // A5 and HLT come from the extended list.
  Paper(kA5);
  Load(kTray1Items, kA5, 0);
  // A5 separates the two lists: slot 0 (803) and slot 5 (808) read the extended list and hold,
  // while slot 2 (805) reads the base list and does not.
  EXPECT_EQ(Cond(803), 1);
  EXPECT_EQ(Cond(805), 0);
  EXPECT_EQ(Cond(808), 1);
  // T15 slot 0 refuses paper 512 on model class 142 only.
  Install(FinReader::T15Type15);
  // F1 stays installed from above. This does no harm, because each slot item tests its own group
  // only.
  Paper(512);
  Load(kTray1Items, 512, 0);
  EXPECT_EQ(Cond(771), 1);
  model_.modelClass = 142;
  EXPECT_EQ(Cond(771), 0);
  // 773 is slot 2 of T15, a plain paper-list test, so the model class that stops slot 0 has no
  // effect on it.
  EXPECT_EQ(Cond(773), 1);
  Load(kTray1Items, 512, 1);
  EXPECT_EQ(Cond(772), 0);  // 512 is large
  // D3.
  Install(FinReader::D3Fin3Dom);
  Paper(kLetter);
  Load(kTray1Items, kLetter, 1);
  EXPECT_EQ(Cond(872), 0);
  EXPECT_EQ(Cond(873), 1);
  EXPECT_EQ(Cond(874), 1);
  Paper(kB4);
  // The tray still holds Letter. Slot 2 needs no feed, so selecting B4 is enough.
  EXPECT_EQ(Cond(874), 1);
  Paper(514);
  EXPECT_EQ(Cond(874), 0);
}

TEST_F(StaplePunch, PunchFallbackSlotFollowsTheExclusionList) {
  struct Case {
    uint16_t id;
    int32_t paper;
    int expected;
  };
  // Nothing is installed or loaded, since slot 6 looks only at the group and the paper. B4 gives 1
  // for F1 but 0 for F4D, and paper 93 gives 1 for F4 but 0 for D4 and F2, so each group must be
  // using its own exclusion list.
  const Case cases[] = {
      {809, kA4, 0}, {809, kA3, 1}, {809, kB4, 1}, {809, kA5, 0}, {809, 517, 1},
      {781, kB4, 0}, {781, kA5, 1}, {781, 517, 0}, {781, kHlt, 1},  // F4D
      {736, 93, 1},  {736, kA5, 0}, {736, kA4, 0},                  // F4
      {882, 93, 0},  {765, 93, 0},  {801, kA3, 1}, {817, kA3, 1},   // D4, F2, F3, F2C
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " paper " << c.paper);
    Paper(c.paper);
    EXPECT_EQ(Cond(c.id), c.expected);
  }
}

// Group F1 with the FIN1NA variant, punch 17, the paper short-edge in the
// selected tray only, portrait sheet: only papers outside the exclusion list.
TEST_F(StaplePunch, SidePunchNeedsThePaperOutsideTheExclusionList) {
  Install(FinReader::F1Fin1NA);
  Source(kBinTray1);
  Sheet(false);
  Punch(17);
  Paper(kA4);
  Load(kTray1Items, kA4, 0);
  // Type 17 is a Side cell: A4 fed short-edge on a portrait sheet needs the paper outside F1's
  // exclusion list, and A4 is in it. A3 below is not, so the same setting holds.
  EXPECT_EQ(Cond(806), 0);
  Paper(kA3);
  Load(kTray1Items, kA3, 0);
  EXPECT_EQ(Cond(806), 1);
  // Long-edge on a landscape sheet needs no fallback.
  Paper(kA4);
  Load(kTray1Items, kA4, 1);
  Sheet(true);
  // The long-edge half of the Side cell does not look at the exclusion list, so A4 holds here.
  EXPECT_EQ(Cond(806), 1);
}

TEST_F(StaplePunch, NoPunchVariantStopsPunchButNotStaple) {
  Install(FinReader::F1Fin1NoPunch);
  Source(kBinTray1);
  Sheet(false);
  Paper(kA4);
  Load(kTray1Items, kA4, 0);
  Punch(1);
  EXPECT_EQ(Cond(806), 0);
  Staple(kStapleNatural2);
  // The no-punch option still counts as an installed F1 variant, so stapling stays possible with
  // it alone.
  EXPECT_EQ(Cond(807), 1);
  // With a punching variant as well, the no-punch option still wins.
  Install(FinReader::F1FinMF);
  // Both options are set here. RuleFinPunchPositionOk tests the no-punch option before it looks
  // for a punching variant.
  EXPECT_EQ(Cond(806), 0);
  Set(FinReader::F1Fin1NoPunch, 0);
  EXPECT_EQ(Cond(806), 1);
}

// Which punch types the first installed variant of a group admits.
TEST_F(StaplePunch, PunchFamilies) {
  struct Case {
    FinGroup group;
    FinReader variant;
    uint16_t type;
    int expected;
  };
  // Each variant is tried with types inside and outside its set. F2C's slots A and C both admit
  // type 1, as they form one variant with two options, and D4 admits 17 and 35 but not 18 or 34.
  const Case cases[] = {
      {FinGroup::F1, FinReader::F1FinMF, 1, 1},     {FinGroup::F1, FinReader::F1FinMF, 17, 0},
      {FinGroup::F1, FinReader::F1Fin1NA, 17, 1},   {FinGroup::F1, FinReader::F1Fin1NA, 33, 0},
      {FinGroup::F1, FinReader::F1Fin1EU, 33, 1},   {FinGroup::F1, FinReader::F1Fin1NE, 49, 1},
      {FinGroup::F1, FinReader::F1Fin1NE, 1, 0},    {FinGroup::F1, FinReader::F1Fin1NA, 66, 0},
      {FinGroup::F2, FinReader::F2Fin2EU, 33, 1},   {FinGroup::F3, FinReader::F3Fin3NA, 17, 1},
      {FinGroup::F4, FinReader::F4Fin4EU, 33, 1},   {FinGroup::F4D, FinReader::F4DFin4EU, 33, 0},
      {FinGroup::F4D, FinReader::F4DFin2Dom, 33, 1}, {FinGroup::F4D, FinReader::F4DFin2Dom, 1, 0},
      {FinGroup::D4, FinReader::D4Fin4NA2, 17, 1},  {FinGroup::D4, FinReader::D4Fin4NA2, 18, 0},
      {FinGroup::D4, FinReader::D4Fin4EU, 35, 1},   {FinGroup::D4, FinReader::D4Fin4EU, 34, 0},
      {FinGroup::F2C, FinReader::F2CSlotA, 1, 1},   {FinGroup::F2C, FinReader::F2CSlotC, 1, 1},
      {FinGroup::F2C, FinReader::F2CSlotB, 17, 1},  {FinGroup::F2C, FinReader::F2CSlotB, 1, 0},
      {FinGroup::F2C, FinReader::F2CSlotD, 33, 1},  {FinGroup::F2C, FinReader::F2CSlotA, 49, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.group) << " variant " << static_cast<int>(c.variant)
                                    << " type " << c.type);
    // Without this a variant from an earlier case would stay installed and, if it came first in
    // the family, decide instead.
    buffer_.assign(buffer_.size(), 0);
    Install(c.variant);
    Source(kBinTray1);
    // Long-edge on a landscape sheet, A4: every named column holds.
    Paper(kA4);
    Load(kTray1Items, kA4, 1);
    Sheet(true);
    Punch(c.type);
    // For crossed types turn the sheet.
    if (c.type == 2 || c.type == 3 || c.type == 18 || c.type == 19 || c.type == 34 || c.type == 35) Sheet(false);
    EXPECT_EQ(RuleFinPunchPositionOk(I(), c.group), c.expected);
  }
}

TEST_F(StaplePunch, FirstInstalledVariantDecides) {
  Install(FinReader::F1FinMF);
  // Installed second, but the order of installation plays no part; the order in kPunchFamilies
  // does.
  Install(FinReader::F1Fin1NA);
  Source(kBinTray1);
  Paper(kA4);
  Load(kTray1Items, kA4, 1);
  Sheet(true);
  Punch(17);
  EXPECT_EQ(Cond(806), 0);  // FinMF is tested first and admits 1 to 3 only
  Set(FinReader::F1FinMF, 0);
  // With F1FinMF gone, F1Fin1NA is the first installed variant and admits 17.
  EXPECT_EQ(Cond(806), 1);
}

// Punch positions per column: S (short-edge tray) or E (long-edge tray),
// portrait or landscape sheet.
TEST_F(StaplePunch, PunchPositionTable) {
  struct Case {
    FinReader variant;
    uint16_t id;
    int32_t paper;
    // As in Load: 0 gives the short-edge feed, 1 the long-edge feed.
    int trayOrientation;
    bool landscape;
    uint16_t type;
    int expected;
  };
  // Most variants are chosen so that they admit the type, which leaves the position cell to
  // decide. For example, F1Fin1NA with A3 short-edge, landscape and type 18 reads the SideX cell
  // and holds because A3 is outside F1's exclusion list; A4 in the same setting gives 0.
  const Case cases[] = {
      {FinReader::F1FinMF, 806, kA4, 0, false, 1, 1},   {FinReader::F1FinMF, 806, kA4, 0, true, 1, 0},
      {FinReader::F1FinMF, 806, kA4, 1, true, 1, 1},    {FinReader::F1FinMF, 806, kA4, 0, true, 2, 1},
      {FinReader::F1FinMF, 806, kA4, 1, false, 3, 1},   {FinReader::F1FinMF, 806, kA4, 1, true, 3, 0},
      {FinReader::F1Fin1NA, 806, kA3, 0, true, 18, 1},  {FinReader::F1Fin1NA, 806, kA4, 0, true, 18, 0},
      {FinReader::F1Fin1NA, 806, kA4, 1, false, 19, 1}, {FinReader::F1Fin1NE, 806, kA4, 0, false, 49, 1},
      {FinReader::F1Fin1NE, 806, kA4, 0, false, 50, 0}, {FinReader::F1Fin1NE, 806, kA4, 0, true, 51, 1},
      {FinReader::F2CSlotA, 814, kA4, 0, false, 1, 1},  {FinReader::F2CSlotD, 814, kA3, 0, false, 33, 1},
      {FinReader::D4Fin4NA2, 879, kA4, 0, true, 19, 1},  // crossed fit, no fallback
      {FinReader::F1Fin1NA, 806, kA4, 0, true, 19, 0},   // F1 needs the fallback here
      {FinReader::D4Fin4NA2, 879, kA4, 1, false, 17, 0},
      {FinReader::D4Fin4NA2, 879, kA4, 1, true, 17, 1}, {FinReader::D4Fin4EU, 879, kA4, 1, false, 35, 1},
      {FinReader::D4Fin4EU, 879, kA4, 0, true, 35, 1},  // crossed fit, no fallback needed
      {FinReader::F3Fin3EU, 798, kA3, 0, false, 33, 1}, {FinReader::F4Fin4EU, 733, kA4, 0, false, 33, 0},
      // F4D: the NA2 variant limits types 1 to 3 and the side punches.
      {FinReader::F4DFin1Dom, 778, kB4, 0, false, 1, 1},
      {FinReader::F4DFin4NA2, 778, kB4, 0, false, 1, 0},
      {FinReader::F4DFin4NA2, 778, kB4, 0, true, 2, 0},
      {FinReader::F4DFin4NA2, 778, kA4, 0, true, 2, 1},
      {FinReader::F4DFin4NA2, 778, kB4, 1, true, 1, 0},
      {FinReader::F4DFin4NA2, 778, kLetter, 1, true, 1, 1},
      {FinReader::F4DFin1Dom, 778, kB4, 1, true, 1, 1},
      {FinReader::F4DFin4NA2, 778, kA4, 1, true, 17, 1},
      {FinReader::F4DFin4NA2, 778, kA3, 0, false, 17, 1},
      {FinReader::F4DFin4NA2, 778, kB4, 0, false, 17, 0},  // B4 is in F4D's exclusion list
      {FinReader::F4DFin4NA2, 778, kA4, 1, false, 18, 1},
      {FinReader::F4DFin4NA2, 778, kA3, 0, true, 19, 1},
      {FinReader::F4DFin2Dom, 778, kA4, 1, true, 33, 1},
      {FinReader::F4DFin2Dom, 778, kLetter, 1, true, 33, 0},
      {FinReader::F4DFin2Dom, 778, kA3, 0, false, 33, 1},
      {FinReader::F4DFin2Dom, 778, kB4, 0, false, 33, 0},
      {FinReader::F4DFin2Dom, 778, kA3, 0, true, 34, 1},
      {FinReader::F4DFin2Dom, 778, kA4, 1, false, 35, 1},
      {FinReader::F4DFin4NE, 778, kA4, 0, false, 49, 1},
      {FinReader::F4DFin4NE, 778, kA4, 0, false, 51, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " paper " << c.paper << " tray " << c.trayOrientation
                                    << " landscape " << c.landscape << " type " << c.type);
    buffer_.assign(buffer_.size(), 0);
    Install(c.variant);
    Source(kBinTray1);
    Paper(c.paper);
    Load(kTray1Items, c.paper, c.trayOrientation);
    Sheet(c.landscape);
    // Set last, after the buffer was cleared and the paper loaded. The result for the case then
    // depends on its own row alone.
    Punch(c.type);
    EXPECT_EQ(Cond(c.id), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Feed class

// Group F1 against no finisher at all, A4 and papers outside F1's list.
TEST_F(StaplePunch, FeedClassWithGroupF1) {
  struct Case {
    std::vector<FinReader> options;
    int32_t paper;
    // Punching is off in every case of this table, so the class comes from the paper list and the
    // staple step.
    int staple;  // -1: staple and punch off
    int expected;
  };
  // A paper outside the list gives 0 even with stapling off, because FeedClassOf checks the list
  // before anything else. With no deciding group installed the result is 0 as well, not "either".
  const Case cases[] = {
      {{FinReader::F1FinMF}, kA4, -1, kFeedClassEither},
      {{FinReader::F1FinMF}, kA4, kStapleFixed, kFeedClassShortEdge},
      {{FinReader::F1FinMF}, kA6, kStapleFixed, kFeedClassNone},  // not in F1's list
      {{FinReader::F1FinMF}, kA6, -1, kFeedClassNone},
      {{FinReader::F1FinMF}, kA5, kStapleFixed, kFeedClassShortEdge},  // the extended list
      {{FinReader::F1FinMF}, kHlt, kStapleFixed, kFeedClassShortEdge},  // HLT while F1 is installed
      {{}, kA4, -1, kFeedClassNone},
      {{}, kA4, kStapleNatural2, kFeedClassNone},
      // Groups outside the feed-class order do not decide either (every F4
      // option also installs F4D, which does).
      {{FinReader::D4Fin4Dom, FinReader::D3Fin3Dom}, kA4, kStapleNatural2, kFeedClassNone},
      {{FinReader::D4Fin4Dom, FinReader::D3Fin3Dom}, kA4, -1, kFeedClassNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << c.options.size() << " paper " << c.paper << " staple "
                                    << c.staple);
    buffer_.assign(buffer_.size(), 0);
    for (FinReader option : c.options) Install(option);
    // No bin is selected and no tray loaded: the class says which feed the job needs, not which
    // one the trays offer.
    Paper(c.paper);
    Sheet(false);
    if (c.staple >= 0) Staple(static_cast<uint16_t>(c.staple));
    EXPECT_EQ(RuleFinishingFeedClass(I()), c.expected);
    // Class 3 must give 0 for both items, which the first case of the table covers.
    EXPECT_EQ(Cond(827), c.expected == kFeedClassShortEdge ? 1 : 0);
    EXPECT_EQ(Cond(828), c.expected == kFeedClassLongEdge ? 1 : 0);
  }
}

TEST_F(StaplePunch, FeedClassStapleStep) {
  struct Case {
    FinReader option;
    int staple;  // -1: staple off
    bool landscape;
    int expected;
  };
  // The rows go through the staple table of each group that has one. 'D' separates F1, F3, F4D and
  // F2C (1) from F2 and 2K3K (0); '1' gives 3 for F1 and T15, 0 for BF, and follows the sheet
  // orientation for T14.
  const Case cases[] = {
      {FinReader::F1FinMF, -1, false, 3},          {FinReader::F1FinMF, kStapleFree1, false, 3},
      {FinReader::F1FinMF, kStapleNatural1, false, 1}, {FinReader::F1FinMF, kStapleNatural1, true, 2},
      {FinReader::F1FinMF, kStapleCrossed1, false, 2}, {FinReader::F1FinMF, kStapleCrossed3, true, 1},
      {FinReader::F1FinMF, 0x45, false, 0},
      {FinReader::F2Fin50, kStapleFixed, false, 0},    {FinReader::F3Fin100, kStapleFixed, false, 1},
      {FinReader::F4DFin2Dom, kStapleFixed, true, 1},  {FinReader::F2CSlotD, kStapleFixed, true, 1},
      {FinReader::K2Fin2000, kStapleFixed, false, 0},  {FinReader::K3Fin3000, kStapleNatural2, true, 2},
      {FinReader::K1Fin1000, -1, false, 3},            {FinReader::K1Fin1000, kStapleNatural1, true, 2},
      {FinReader::K1Fin1000, kStapleCrossed1, true, 1}, {FinReader::K1Fin1000, kStapleNatural2, false, 0},
      {FinReader::BfFinBF, kStapleNatural1, false, 3}, {FinReader::BfFinBF, kStapleCrossed1, true, 3},
      {FinReader::BfFinBF, kStapleNatural2, true, 2},  {FinReader::BfFinBF, kStapleCrossed2, true, 1},
      {FinReader::BfFinBF, kStapleFixed, true, 1},     {FinReader::BfFinBF, kStapleFree1, true, 0},
      {FinReader::T14Type14, kStapleFree1, false, 1},  {FinReader::T14Type14, kStapleFree2, false, 2},
      {FinReader::T14Type14, kStapleFree1, true, 2},   {FinReader::T14Type14, kStapleNatural2, true, 0},
      {FinReader::T15Type15, kStapleFree2, true, 3},   {FinReader::T15Type15, kStapleNatural2, true, 2},
      {FinReader::T15Type15, kStapleCrossed3, false, 2}, {FinReader::T15Type15, kStapleNatural1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << static_cast<int>(c.option) << " staple " << c.staple
                                    << " landscape " << c.landscape);
    buffer_.assign(buffer_.size(), 0);
    Install(c.option);
    Paper(kA4);
    Sheet(c.landscape);
    // At -1 the cleared buffer keeps the staple switch off, so column 0 of the table is read.
    if (c.staple >= 0) Staple(static_cast<uint16_t>(c.staple));
    EXPECT_EQ(RuleFinishingFeedClass(I()), c.expected);
    EXPECT_EQ(Cond(827), c.expected == 1 ? 1 : 0);
    EXPECT_EQ(Cond(828), c.expected == 2 ? 1 : 0);
  }
}

TEST_F(StaplePunch, FeedClassPunchStep) {
  struct Case {
    FinReader option;
    // A second option for the same case, mostly a no-punch one, to see whether it switches the
    // punch step off.
    FinReader also;  // Count: none
    int punch;       // -1: punch off
    bool landscape;
    int expected;
  };
  constexpr FinReader kNo = FinReader::Count;
  // Stapling is off throughout, so a 3 means that the punch step was skipped or did not know the
  // type, and any other value means that it decided. F1 with type 17 gives 1 on a portrait sheet
  // and 2 on a landscape one; adding F1Fin1NoPunch makes it 3.
  const Case cases[] = {
      {FinReader::F1Fin1NA, kNo, 17, false, 1},
      {FinReader::F1Fin1NA, kNo, 17, true, 2},
      {FinReader::F1Fin1NA, kNo, 18, false, 2},
      {FinReader::F1Fin1NA, kNo, 50, true, 1},
      {FinReader::F1Fin1NA, kNo, 66, true, 3},   // not a punch family: the staple step (off) decides
      {FinReader::F1Fin1NA, kNo, -1, true, 3},
      {FinReader::F1Fin1NA, FinReader::F1Fin1NoPunch, 17, false, 3},
      {FinReader::F3Fin100, kNo, 66, true, 1},
      {FinReader::F3Fin100, FinReader::F3Fin3NoPunch, 66, true, 3},
      {FinReader::F2CSlotA, kNo, 49, false, 3},  // not among F2C's punch types
      {FinReader::F2CSlotA, kNo, 33, true, 2},
      {FinReader::F2CSlotA, FinReader::F2CFin3NoPunch, 33, true, 3},
      {FinReader::F2CSlotA, FinReader::F2CSlotD, 33, true, 2},  // F2C's own no-punch option is not tested
      // F2's no-punch option is also F2C's slot D: F2C comes first and punches.
      {FinReader::F2Fin50, FinReader::F2Fin2NoPunch, 1, false, 1},
      {FinReader::F4DFin1Dom, FinReader::F4DFin4NoPunch, 1, false, 3},
      {FinReader::F4DFin1Dom, kNo, 1, false, 1},
      {FinReader::K2Fin2000, kNo, 35, false, 2},
      {FinReader::K2Fin2000, FinReader::K2Fin2000NoPunch, 35, false, 3},
      {FinReader::K2Fin2000, FinReader::K3Fin3000NoPunch, 35, false, 3},
      {FinReader::K1Fin1000, kNo, 1, false, 3},  // no punch step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << static_cast<int>(c.option) << " also "
                                    << static_cast<int>(c.also) << " punch " << c.punch << " landscape "
                                    << c.landscape);
    buffer_.assign(buffer_.size(), 0);
    Install(c.option);
    // kNo is not a real option and must not be installed.
    if (c.also != kNo) Install(c.also);
    Paper(kA4);
    Sheet(c.landscape);
    if (c.punch >= 0) Punch(static_cast<uint16_t>(c.punch));
    EXPECT_EQ(RuleFinishingFeedClass(I()), c.expected);
  }
}

// Options are added and never removed here, so each step shows a group earlier in the order taking
// over from those already installed.
TEST_F(StaplePunch, FeedClassFirstInstalledGroupDecides) {
  Paper(kA4);
  Sheet(false);
  Staple(kStapleFixed);
  Install(FinReader::F2Fin50);  // no 'D': 0
  EXPECT_EQ(RuleFinishingFeedClass(I()), 0);
  Install(FinReader::F1FinMF);  // F1 comes before F2
  EXPECT_EQ(RuleFinishingFeedClass(I()), 1);
  Install(FinReader::K1Fin1000);  // 1K before F1: 'D' gives 0
  EXPECT_EQ(RuleFinishingFeedClass(I()), 0);
  Install(FinReader::K3Fin3000NA3);  // 2K3K first of all
  // Changes only the code; stapling stays on from the Staple call above. 2K3K has no class for
  // 'D', whereas '!' on a portrait sheet gives 1.
  Set(FinReader::StapleType, kStapleNatural1);
  EXPECT_EQ(RuleFinishingFeedClass(I()), 1);
  // The 2K3K list takes A5 always and HLT only with a Fin2000 option.
  Paper(kA5);
  EXPECT_EQ(RuleFinishingFeedClass(I()), 1);
  Paper(kHlt);
  // F1 is still installed and lists HLT, yet the result is 0: once 2K3K is found, its refusal is
  // final and no later group is asked.
  EXPECT_EQ(RuleFinishingFeedClass(I()), 0);
  Install(FinReader::K2Fin2000EU);
  // The added option changes only the paper list of 2K3K; the staple code and sheet are the same
  // as before.
  EXPECT_EQ(RuleFinishingFeedClass(I()), 1);
}

}  // namespace
