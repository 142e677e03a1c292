// The finishing and layout status records through the status engine on the
// finishing fixture (status_finishing.zmd): duplex with its margins and its
// switch trial, image shift, sort by version, paper rotation, index
// rotation, back cover, the margin group's gate, page separation and
// folding.
#include "api/src/status_finishing.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "api/src/status_fixture_test.h"
#include "settings/model/units.h"

namespace {

// Most tests go through ZELTDrvSetStatus and ZELTDrvGetStatus on the session of the base class, so
// the engine's own gates run as well as the record's code; such a set answers 0 or -1 and such a
// get the record size or -1. Where a gate would hide the record's code, a test calls the
// StatusFinishing slots with session_ instead, and there a set that succeeded answers 1.
class StatusFinishingTest : public StatusSessionTest {
 public:
  const char* Model() const override { return "status_finishing.zmd"; }

  // A record: the version, then (offset, value) fields.
  static Record Make(std::initializer_list<std::pair<size_t, uint32_t>> fields, uint32_t version = 1) {
    // Fields a test does not name stay 0, so a short field list is still a full 32-byte record. A
    // field takes four bytes, so 28 is the highest offset that fits.
    Record r{};
    std::memcpy(r.data(), &version, 4);
    for (const auto& [offset, value] : fields) std::memcpy(r.data() + offset, &value, 4);
    return r;
  }
  // The record is taken by value because the engine wants a writable pointer: whatever it does to
  // the bytes, the constant case tables keep theirs for later comparison.
  int32_t SetRecord(uint32_t id, Record r) { return ZELTDrvSetStatus(handle_, id, r.data(), nullptr, 0); }
  int32_t GetRecord(uint32_t id, Record* out, uint32_t version = 1) {
    return ZELTDrvGetStatus(handle_, id, out->data(), version);
  }
  // An inch is 254 tenths of a millimetre, so the exact figure is tenths * 1200 / 254: 508 tenths
  // give 2400 dots. Expectations use the same conversion as the settings, which spares them a
  // rounding rule of their own.
  static uint32_t Dots(uint32_t tenths) { return UnitToDots(1, tenths, 1200); }
};

// The plain status fixture has no binding-margin switch at all.
class StatusNoMarginTest : public StatusFinishingTest {
 public:
  const char* Model() const override { return "status_plain.zmd"; }
};

// Duplex types of the fixture: 3 long edge, 2 right, 1 top, 18 booklet.
constexpr uint32_t kTop = 1, kLong = 3, kBooklet = 18;

// Each case starts from duplex off, long edge and no margins, so a refused record must show
// exactly those values again. Accepted records with the switch on are also read back, which takes
// the margins from tenths to dots and back to the same tenths.
TEST_F(StatusFinishingTest, DuplexWritesTheTypeAndItsMargins) {
  struct Case {
    const char* what;
    Record record;
    int32_t answer;
    uint64_t duplex, type, margin, odd, even;
  };
  const Case cases[] = {
      {"top binding with 5 mm margins", Make({{4, kTop}, {8, 50}, {12, 50}, {28, 1}}), 0, 1, kTop, 1, Dots(50),
       Dots(50)},
      {"long edge, other margins", Make({{4, kLong}, {8, 100}, {12, 25}, {28, 1}}), 0, 1, kLong, 1, Dots(100),
       Dots(25)},
      // Off whatever the type field holds, even one the model does not have.
      {"switch 0 with a type the model lacks", Make({{4, 77}, {28, 0}}), 0, 0, kLong, 0, 0, 0},
      {"a type the model lacks", Make({{4, 77}, {28, 1}}), -1, 0, kLong, 0, 0, 0},
      {"a margin out of range", Make({{4, kTop}, {8, 9000}, {12, 50}, {28, 1}}), -1, 0, kLong, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint16_t item : {Item::zdmFuncSelectDuplex, Item::zdmFuncSelectMargin, Item::zdmMarginOdd,
                          Item::zdmMarginEven})
      Put(item, 0);
    Put(Item::zdmDuplexType, kLong);
    EXPECT_EQ(SetRecord(15, c.record), c.answer);
    EXPECT_EQ(Get(Item::zdmFuncSelectDuplex), c.duplex);
    EXPECT_EQ(Get(Item::zdmDuplexType), c.type);
    EXPECT_EQ(Get(Item::zdmFuncSelectMargin), c.margin);
    EXPECT_EQ(Get(Item::zdmMarginOdd), c.odd);
    EXPECT_EQ(Get(Item::zdmMarginEven), c.even);
    // With the switch at 0 the type field of the record was never stored, so comparing it with the
    // answer would make no sense; those cases end with the item checks.
    if (c.answer == 0 && c.duplex == 1) {
      Record out{};
      ASSERT_EQ(GetRecord(15, &out), 32);
      EXPECT_EQ(Field(out, 4), Field(c.record, 4));
      EXPECT_EQ(Field(out, 8), Field(c.record, 8));
      EXPECT_EQ(Field(out, 12), Field(c.record, 12));
      EXPECT_EQ(Field(out, 28), 1u);
    }
  }
  // The margins are answered only while the binding margin is on.
  Put(Item::zdmFuncSelectMargin, 0);
  Record out{};
  ASSERT_EQ(GetRecord(15, &out), 32);
  EXPECT_EQ(Field(out, 8), 0u);
  EXPECT_EQ(Field(out, 12), 0u);
}

// The booklet type is refused although the model has it, because duplex does not stay on with it.
// Both ways in are covered: the record, which must answer error 7 and leave devmode and work items
// alone, and the trial function, which must leave the whole buffer alone whether it answers 0 or
// 1.
TEST_F(StatusFinishingTest, ATypeWhoseRuleTurnsDuplexOffLeavesTheSettingsAsTheyWere) {
  Put(Item::zdmFuncSelectDuplex, 0);
  Put(Item::zdmDuplexType, kLong);
  const std::vector<uint8_t> before = Settings();
  EXPECT_EQ(SetRecord(15, Make({{4, kBooklet}, {28, 1}})), -1);
  EXPECT_EQ(LastError(), 7);
  EXPECT_EQ(Get(Item::zdmFuncSelectDuplex), 0u);
  EXPECT_EQ(Get(Item::zdmDuplexType), kLong);
  EXPECT_EQ(Settings(), before);
  // The trial alone: the whole buffer is put back, work items included.
  const std::vector<uint8_t> whole = WholeBuffer();
  EXPECT_EQ(StatusTrySwitchOn(session_, 15, Item::zdmFuncSelectDuplex, Item::zdmDuplexType, kBooklet), 0);
  EXPECT_EQ(WholeBuffer(), whole);
  EXPECT_EQ(StatusTrySwitchOn(session_, 15, Item::zdmFuncSelectDuplex, Item::zdmDuplexType, kTop), 1);
  EXPECT_EQ(WholeBuffer(), whole);
  // The same switch and type that gave 0 above give 1 once duplex is on, so a caller can't read 1
  // as proof that the type agrees with duplex.
  Put(Item::zdmFuncSelectDuplex, 1);
  EXPECT_EQ(StatusTrySwitchOn(session_, 15, Item::zdmFuncSelectDuplex, Item::zdmDuplexType, kBooklet), 1)
      << "a switch already on is not tried";
}

TEST_F(StatusFinishingTest, UnderTheDuplexLockOnlyTheOfferedTypesPass) {
  Put(10423, 1);
  // Stops the test if item 10423 did not bring about the lock; without it the refusal below could
  // have another cause.
  ASSERT_TRUE(LockIsDuplex(session_));
  EXPECT_EQ(SetRecord(15, Make({{4, 0}, {28, 0}})), -1);
  // Duplex is turned off directly, past the record, so that the 1 read at the end can come only
  // from the accepted set.
  Put(Item::zdmFuncSelectDuplex, 0);
  EXPECT_EQ(SetRecord(15, Make({{4, kTop}, {8, 50}, {12, 50}, {28, 1}})), 0);
  EXPECT_EQ(Get(Item::zdmFuncSelectDuplex), 1u);
}

// The switch field at 28 has no say in this record: with 0 as with 1 the binding margin ends up
// on. It is cleared before each pass so that the second one can't profit from the first.
TEST_F(StatusFinishingTest, ShiftAlwaysTurnsTheMarginOn) {
  for (uint32_t sw : {0u, 1u}) {
    SCOPED_TRACE(sw);
    Put(Item::zdmFuncSelectMargin, 0);
    ASSERT_EQ(SetRecord(18, Make({{4, 1}, {8, 30}, {12, 40}, {28, sw}})), 0);
    EXPECT_EQ(Get(Item::zdmFuncSelectMargin), 1u);
    EXPECT_EQ(Get(Item::zdmShiftDir), 1u);
    EXPECT_EQ(Get(Item::zdmShiftMarginX), Dots(30));
    Record out{};
    ASSERT_EQ(GetRecord(18, &out), 32);
    EXPECT_EQ(Field(out, 8), 30u);
    EXPECT_EQ(Field(out, 12), 40u);
  }
  EXPECT_EQ(SetRecord(18, Make({{4, 9}, {28, 1}})), -1) << "a direction the model lacks";
}

// Lengths in tenths of a millimetre at the limits of the fixture's ranges
// (2400 dots for the duplex margins and the shift) and beyond 32 bits of
// dots: 909101560 tenths are 4294968000 dots, which must not be taken as
// the 704 dots that 32 bits leave of them.
TEST_F(StatusFinishingTest, LengthsBeyondTheRangeOrBeyond32BitsAreRefused) {
  struct Case {
    uint32_t tenths;
    bool accepted;
  };
  // 508 tenths are exactly the 2400 dots of the limit and 509 are about 2405. 909101410 tenths
  // come to about 4294967291 dots, just under 2 to the 32nd, and 909101560 lie just over it, so
  // the pair checks both sides of the point where 32 bits wrap.
  const Case cases[] = {{508, true},         {509, false},        {6000, false},
                        {909101410, false},  {909101560, false},  {0xFFFFFFFFu, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tenths);
    Put(Item::zdmShiftMarginX, 0);
    Put(Item::zdmShiftMarginY, 0);
    EXPECT_EQ(SetRecord(18, Make({{4, 1}, {8, c.tenths}, {12, 40}, {28, 1}})), c.accepted ? 0 : -1);
    EXPECT_EQ(Get(Item::zdmShiftMarginX), c.accepted ? Dots(c.tenths) : 0u);
    // The first length is now a harmless 40 and the tested one moves to the second field, so each
    // field's range check is exercised by itself.
    EXPECT_EQ(SetRecord(18, Make({{4, 1}, {8, 40}, {12, c.tenths}, {28, 1}})), c.accepted ? 0 : -1);
    EXPECT_EQ(Get(Item::zdmShiftMarginY), c.accepted ? Dots(c.tenths) : 0u);

    Put(Item::zdmFuncSelectDuplex, 0);
    Put(Item::zdmMarginOdd, 0);
    Put(Item::zdmMarginEven, 0);
    EXPECT_EQ(SetRecord(15, Make({{4, kTop}, {8, c.tenths}, {12, 50}, {28, 1}})), c.accepted ? 0 : -1);
    EXPECT_EQ(Get(Item::zdmMarginOdd), c.accepted ? Dots(c.tenths) : 0u);
    EXPECT_EQ(SetRecord(15, Make({{4, kTop}, {8, 50}, {12, c.tenths}, {28, 1}})), c.accepted ? 0 : -1);
    // The 0 expected for a refused length relies on the set before it having been refused too: had
    // that one passed, it would have left the even margin at the dots of 50 tenths.
    EXPECT_EQ(Get(Item::zdmMarginEven), c.accepted ? Dots(c.tenths) : 0u);
  }
}

TEST_F(StatusFinishingTest, SortByVersionAndLevel) {
  Put(Item::zdmExtOutput2SeparationSheet, 0);
  // 0 and 6 differ from the 1 and 3 that the version 1 record carries at offsets 8 and 12, so a
  // set that took those fields would show at once.
  Put(Item::zdmSeparationSheetCycle, 6);
  ASSERT_EQ(SetRecord(19, Make({{4, 4}, {8, 1}, {12, 3}, {28, 1}}, 1)), 0);
  EXPECT_EQ(Get(Item::zdmSortType), 4u);
  EXPECT_EQ(Get(Item::zdmFuncSelectSort), 1u);
  EXPECT_EQ(Get(Item::zdmExtOutput2SeparationSheet), 0u) << "version 1 has no separation sheet";
  EXPECT_EQ(Get(Item::zdmSeparationSheetCycle), 6u);
  Record out{};
  ASSERT_EQ(GetRecord(19, &out, 2), 32);
  EXPECT_EQ(Field(out, 4), 4u);
  EXPECT_EQ(Field(out, 8), 0u) << "capability 76 offers no sheet here";
  EXPECT_EQ(Field(out, 28), 1u);

  // Version 0 answers its empty row's size and fills the fields of version
  // 1; the engine writes the record's version.
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 19, nullptr, 0), 0);
  // The 0xEE filling keeps a byte the engine never wrote from passing for an answer. The call
  // answers 0 here, so the bytes are the sole proof that the record was filled.
  std::vector<uint8_t> exact(32, 0xEE);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 19, exact.data(), 0), 0);
  EXPECT_EQ(exact[0], 2);
  EXPECT_EQ(exact[4], 4);
  EXPECT_EQ(exact[28], 1);

  // At level 9 version 2 is refused for set and get alike, while version 1 still answers, so the
  // level limits the version and not the record as a whole.
  ASSERT_TRUE(Init(9));
  EXPECT_EQ(SetRecord(19, Make({{4, 1}, {28, 1}}, 2)), -1);
  EXPECT_EQ(GetRecord(19, &out, 2), -1);
  EXPECT_EQ(LastError(), 6);
  EXPECT_EQ(GetRecord(19, &out, 1), 32);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 19, nullptr, 0), 0) << "version 0 at level 9";
}

// With zdmHiddenFunc5 at 1, type 1 with the switch at 0 is refused with error 7, while type 4 with
// the switch at 1 passes and is stored.
TEST_F(StatusFinishingTest, ADisabledSortSwitchTakesOnlyAnUsableType) {
  Put(Item::zdmHiddenFunc5, 1);
  Put(Item::zdmFuncSelectSort, 1);
  EXPECT_EQ(SetRecord(19, Make({{4, 1}, {28, 0}})), -1);
  EXPECT_EQ(LastError(), 7);
  EXPECT_EQ(SetRecord(19, Make({{4, 4}, {28, 1}})), 0);
  EXPECT_EQ(Get(Item::zdmSortType), 4u);
}

TEST_F(StatusFinishingTest, RotationVersionThreeWritesByMode) {
  struct Case {
    uint32_t mode;
    uint64_t rotation, nup, book;
  };
  // Mode 1 leaves the rotation; mode 2 leaves the layouts (which the model
  // does not offer, so mode 1 leaves them too).
  const Case cases[] = {{1, 0, 7, 8}, {2, 1, 7, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The 7 and 8 put into the layouts below are unlike the 2 and 3 in the record, so a layout
    // that was written can be told from one that was left. The rotation starts at 0 for the same
    // reason: in mode 2 it must become 1.
    Put(Item::zdmExtOutputPaperRotation, 0);
    Put(Item::zdmNupLayout, 7);
    Put(Item::zdmBookLayout, 8);
    ASSERT_EQ(SetRecord(28, Make({{4, 1}, {8, c.mode}, {12, 2}, {16, 3}}, 3)), 0);
    EXPECT_EQ(Get(Item::zdmRotationMode), c.mode);
    EXPECT_EQ(Get(Item::zdmExtOutputPaperRotation), c.rotation);
    EXPECT_EQ(Get(Item::zdmNupLayout), c.nup);
    EXPECT_EQ(Get(Item::zdmBookLayout), c.book);
  }
  ASSERT_TRUE(Init(11));
  Record out{};
  EXPECT_EQ(GetRecord(28, &out, 2), -1);
  EXPECT_EQ(LastError(), 6);
}

// Mode 1 is a mode the record knows, so its refusal carries error 15 for the media; mode 3 is
// refused as well. The accepted modes are tested further down with another media type in place.
TEST_F(StatusFinishingTest, IndexRotationNeedsIndexMedia) {
  EXPECT_EQ(SetRecord(62, Make({{4, 1}})), -1);
  EXPECT_EQ(LastError(), 15);
  EXPECT_EQ(SetRecord(62, Make({{4, 3}})), -1);
}

TEST_F(StatusFinishingTest, BackCoverRefusals) {
  struct Case {
    uint32_t mode;
    int32_t error;
  };
  // Both refusals are looked at with duplex off, and they must stay distinguishable: mode 3
  // answers error 15 and mode 4 answers error 7.
  Put(Item::zdmFuncSelectDuplex, 0);
  for (const Case& c : {Case{3, 15}, Case{4, 7}}) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(SetRecord(64, Make({{4, c.mode}})), -1);
    EXPECT_EQ(LastError(), c.error);
  }
  // A cover type outside the mode map leaves the mode field as passed.
  Put(Item::zdmFuncSelectBack, 1);
  Put(Item::zdmBackCoverType, 1);
  // The mode field is filled with 0xABCD beforehand, since a zeroed record could not show whether
  // the get left the field alone or wrote a 0. The same record is used again below, where cover
  // type 2 must replace that filling with mode 2.
  Record out = Make({{4, 0xABCD}});
  ASSERT_EQ(GetRecord(64, &out), 32);
  EXPECT_EQ(Field(out, 4), 0xABCDu);
  Put(Item::zdmBackCoverType, 2);
  ASSERT_EQ(GetRecord(64, &out), 32);
  EXPECT_EQ(Field(out, 4), 2u);
  // Mode 0 turns the cover off.
  ASSERT_EQ(SetRecord(64, Make({{4, 0}})), 0);
  EXPECT_EQ(Get(Item::zdmFuncSelectBack), 0u);
}

// The gate concerns sets alone: with the margin switch unusable the four records refuse a set but
// still answer a get with 32 bytes.
TEST_F(StatusFinishingTest, TheMarginGroupNeedsAnUsableMarginSwitch) {
  // Crop marks off and overlap 0 pass the model's checks only where the
  // items are offered; here the gate is what is looked at.
  Put(Item::zdmHiddenFunc4, 1);
  for (uint32_t id : {68u, 69u, 70u, 71u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(SetRecord(id, Make({{28, 0}})), -1);
    Record out{};
    EXPECT_EQ(GetRecord(id, &out), 32);
  }
  Put(Item::zdmHiddenFunc4, 0);
  Put(Item::zdmFunc2SelectEdgeCorner, 1);
  EXPECT_EQ(SetRecord(68, Make({{28, 0}})), 0) << "the gate open: edge and corner off";
  EXPECT_EQ(Get(Item::zdmFunc2SelectEdgeCorner), 0u);

  // A lower API level closes records 70 and 71 to sets with error 2, with the margin gate open
  // this time, and again leaves their gets working.
  ASSERT_TRUE(Init(14));
  for (uint32_t id : {70u, 71u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(SetRecord(id, Make({})), -1);
    EXPECT_EQ(LastError(), 2);
    Record out{};
    EXPECT_EQ(GetRecord(id, &out), 32);
  }
}

// Edge and corner starts at 1 because the refused records ask for 0: a set that got past the
// missing switch would change it.
TEST_F(StatusNoMarginTest, TheMarginGroupIsRefusedWithoutTheMarginSwitch) {
  Put(Item::zdmFunc2SelectEdgeCorner, 1);
  for (uint32_t id : {68u, 69u, 70u, 71u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(SetRecord(id, Make({{28, 0}})), -1);
  }
  EXPECT_EQ(Get(Item::zdmFunc2SelectEdgeCorner), 1u);
}

TEST_F(StatusFinishingTest, PageSeparationNeedsItsFunctionBit) {
  struct Case {
    const char16_t* bits;
    int32_t set, get;
  };
  // The text is a decimal number of which the bit worth 512 counts: 511 has every lower bit and
  // still fails, while 1536 is 1024 + 512 and passes, so bits beside the needed one do no harm.
  const Case cases[] = {{u"0", -1, -1}, {u"511", -1, -1}, {u"512", 0, 32}, {u"1536", 0, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.bits, c.bits + std::char_traits<char16_t>::length(c.bits)));
    SetApiFunctions(c.bits);
    Put(Item::zdmFunc2SelectPageSeparation, 0);
    EXPECT_EQ(SetRecord(73, Make({{4, 1}})), c.set);
    Record out{};
    EXPECT_EQ(GetRecord(73, &out), c.get);
    if (c.get == 32) EXPECT_EQ(Field(out, 4), 1u);
  }
  // The loop ended with 1536, so the function bit is there and the refusal comes from the value 2.
  EXPECT_EQ(SetRecord(73, Make({{4, 2}})), -1) << "0 or 1 only";
}

TEST_F(StatusFinishingTest, FoldingOffLeavesTheFoldingItems) {
  const uint16_t kept[] = {Item::zdmFunc2SelectFoldingPunch, Item::zdmFunc2SelectFoldingCorner,
                           Item::zdmFoldingType,           Item::zdmFoldingLongFanType,
                           Item::zdmFoldingCustomType,     Item::zdmFoldingProgramType};
  Put(Item::zdmFunc2SelectFolding, 1);
  // Index 2 is zdmFoldingType, which gets 6 to make the later answer recognisable; the other five
  // get 1. All are non-zero, so an item cleared by the set would show.
  for (size_t i = 0; i < std::size(kept); ++i) Put(kept[i], i == 2 ? 6 : 1);
  // No model keyword names the folding switch, so the engine's gate refuses
  // every set of 79 (not offered); the record's own set is called here.
  EXPECT_EQ(SetRecord(79, Make({{4, 255}})), -1);
  EXPECT_EQ(LastError(), 2);
  // 255 in the type field means no folding, both in what is set here and in what the get answers
  // afterwards. The 9 at offset 8 must not reach any of the kept items.
  Record off = Make({{4, 255}, {8, 9}, {12, 0}});
  ASSERT_EQ(StatusFinishingSet(session_, 79, off.data(), nullptr, 0), 1);
  EXPECT_EQ(StatusFinishingVerify(session_, 79, off.data(), nullptr, 0), 1);
  EXPECT_EQ(Get(Item::zdmFunc2SelectFolding), 0u);
  for (size_t i = 0; i < std::size(kept); ++i) EXPECT_EQ(Get(kept[i]), i == 2 ? 6u : 1u) << kept[i];
  Record out{};
  ASSERT_EQ(GetRecord(79, &out), 32);
  EXPECT_EQ(Field(out, 4), 255u);
  EXPECT_EQ(Field(out, 8), 0u);
  EXPECT_EQ(Field(out, 12), 3u);
  // Turning the switch on directly brings the kept type 6 back into the answer, which shows that
  // folding off hid the items without losing them.
  Put(Item::zdmFunc2SelectFolding, 1);
  ASSERT_EQ(GetRecord(79, &out), 32);
  EXPECT_EQ(Field(out, 4), 6u);
  EXPECT_EQ(Field(out, 8), 1u) << "type 6 answers the custom type";
}

}  // namespace

namespace {

TEST_F(StatusFinishingTest, ManualTrayOrientation) {
  struct Case {
    const char* what;
    uint32_t on, orientation;
    int32_t answer;
    uint64_t onAfter, orientationAfter;
  };
  // The cases build on each other: the second must find the orientation 1 of the first, and the
  // refused third must leave the switch at the 0 of the second.
  const Case cases[] = {
      {"on, landscape", 1, 1, 0, 1, 1},
      {"off leaves the orientation", 0, 0, 0, 0, 1},
      {"an orientation the model lacks", 1, 5, -1, 0, 1},
  };
  Put(Item::zdmOrientationManualTray, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SetRecord(58, Make({{4, c.on}, {8, c.orientation}})), c.answer);
    EXPECT_EQ(Get(Item::zdmExtOutput2OrientationManualTray), c.onAfter);
    EXPECT_EQ(Get(Item::zdmOrientationManualTray), c.orientationAfter);
    Record out{};
    ASSERT_EQ(GetRecord(58, &out), 32);
    EXPECT_EQ(Field(out, 4), c.onAfter);
    EXPECT_EQ(Field(out, 8), c.orientationAfter);
  }
}

TEST_F(StatusFinishingTest, IndexRotationModesOnIndexMedia) {
  struct Case {
    uint32_t mode;
    uint64_t rotation, shift;
  };
  // Modes run downwards so that each must undo something: mode 1 has to clear the shift print that
  // mode 2 turned on, and mode 0 has to clear the rotation.
  for (const Case& c : {Case{2, 1, 1}, Case{1, 1, 0}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.mode);
    Record r = Make({{4, c.mode}});
    Put(Item::zdmMediaType, 272);
    ASSERT_EQ(StatusFinishingSet(session_, 62, r.data(), nullptr, 0), 1);
    EXPECT_EQ(StatusFinishingVerify(session_, 62, r.data(), nullptr, 0), 1);
    EXPECT_EQ(Get(Item::zdmExtOutputIndexRotation), c.rotation);
    EXPECT_EQ(Get(Item::zdmExtOutputShiftPrint), c.shift);
    Record out{};
    ASSERT_EQ(StatusFinishingGet(session_, 62, out.data(), 1), 32);
    EXPECT_EQ(Field(out, 4), c.mode);
  }
}

}  // namespace

namespace {

// The allocation to fail moves from the first to the fortieth. Each pass must end in one of two
// states: error 100 with the settings byte for byte as before, or the complete new duplex setting.
TEST_F(StatusFinishingTest, UnderTheDuplexLockEveryAllocationFaultFailsWholeOrSets) {
  Put(10423, 1);
  bool failed = false;
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    Put(Item::zdmFuncSelectDuplex, 0);
    Put(Item::zdmDuplexType, kLong);
    const std::vector<uint8_t> before = Settings();
    MemFailAllocation(n);
    const int32_t answer = SetRecord(15, Make({{4, kTop}, {8, 50}, {12, 50}, {28, 1}}));
    // The fault is disarmed before anything is checked, since Settings() and the test macros
    // allocate memory themselves and would otherwise run into it. The earlier copy is taken before
    // arming for the same reason.
    MemFailAllocation(0);
    if (answer == -1) {
      failed = true;
      EXPECT_EQ(LastError(), 100);
      EXPECT_EQ(Settings(), before);
    } else {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(Get(Item::zdmFuncSelectDuplex), 1u);
      EXPECT_EQ(Get(Item::zdmDuplexType), kTop);
    }
  }
  // Without this, a fault that never reached the set would let every pass succeed and the test
  // would prove nothing.
  EXPECT_TRUE(failed);
}

}  // namespace
