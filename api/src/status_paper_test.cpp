// The paper-size, output-paper, scaling and N-up status records through the
// status engine on the paper fixture (status_paper.zmd): custom sizes and
// their devmode fields, the output custom size by record version, scale
// types, and the N-up kind derived from the type.
#include "api/src/status_paper.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <utility>

#include "api/src/status_fixture_test.h"
#include "settings/model/settings_instance.h"
#include "settings/model/units.h"

namespace {

// Runs each test on a model of its own and can lend the session a changed copy of the model
// record. The session points into the fixture while the copy is in use, so the saved pointer has
// to go back.
class StatusPaperTest : public StatusSessionTest {
 public:
  const char* Model() const override { return "status_paper.zmd"; }
  void TearDown() override {
    // Done before the base class tears down, so the session no longer points at raised_, a member
    // of this fixture.
    if (ownModel_) session_->model = savedModel_;
    StatusSessionTest::TearDown();
  }

  // Fields not listed are 0, and the version goes to offset 0. Each pair is a byte offset and its
  // 32-bit value.
  static Record Make(std::initializer_list<std::pair<size_t, uint32_t>> fields, uint32_t version = 1) {
    Record r{};
    std::memcpy(r.data(), &version, 4);
    for (const auto& [offset, value] : fields) std::memcpy(r.data() + offset, &value, 4);
    return r;
  }
  int32_t SetRecord(uint32_t id, Record& r, uint8_t* changed = nullptr) {
    return ZELTDrvSetStatus(handle_, id, r.data(), changed, 0);
  }
  // Reads the settings buffer directly, so the tests see the dmFields bits themselves and not what
  // a get makes of them.
  uint32_t PublicFields() const {
    uint32_t fields = 0;
    std::memcpy(&fields, InstGetSettingsBuffer(session_) + offsetof(DEVMODEW, dmFields), sizeof fields);
    return fields;
  }
  // The session's model record with custom sizes up to the given dots.
  void RaiseCustomMaxima(uint64_t dots) {
    // Call it once per restore. A second call would save the address of raised_ as the original,
    // and the real model pointer would be lost.
    savedModel_ = session_->model;
    raised_ = *session_->model;
    raised_.freeWidthMax = dots;
    raised_.freeLengthMax = dots;
    session_->model = &raised_;
    ownModel_ = true;
  }
  // The expected dots for lengths in 0.1 mm, the display unit the first test asserts: 2100 is 210
  // mm, about 9921 dots.
  static uint32_t Dots(uint32_t tenths) { return UnitToDots(1, tenths, 1200); }

  ModelRecord raised_{};
  ModelRecord* savedModel_ = nullptr;
  bool ownModel_ = false;
};

constexpr uint32_t kCustom = 256;
// Masks the paper bits out of dmFields, so that unrelated flags do not affect the comparisons.
constexpr uint32_t kSizeFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;

// A landscape-entered custom size is kept portrait, in the settings and in
// the caller's record.
TEST_F(StatusPaperTest, ACustomSizeIsStoredPortraitWithItsDevmodeFields) {
  ASSERT_EQ(Get(Item::zdmDspUnit), 0u) << "display unit 0.1 mm";
  // Version 2 is needed for the orientation at offset 16; version 1 would ignore it.
  Record r = Make({{4, kCustom}, {8, 2970}, {12, 2100}, {16, 2}}, 2);
  ASSERT_EQ(SetRecord(7, r), 0) << LastError();
  EXPECT_EQ(Field(r, 8), 2100u);
  EXPECT_EQ(Field(r, 12), 2970u);
  EXPECT_EQ(Get(Item::dmPaperSize), kCustom);
  EXPECT_EQ(Get(Item::dmPaperWidth), 2100u);
  EXPECT_EQ(Get(Item::dmPaperLength), 2970u);
  EXPECT_EQ(Get(Item::zdmPaperFreeSizeWidth), Dots(2100));
  EXPECT_EQ(Get(Item::zdmPaperFreeSizeLength), Dots(2970));
  EXPECT_EQ(Get(Item::zdmFuncSelectFreeShortOver), 0u);
  // A size that fits the devmode is flagged by its lengths, so the paper id bit has to be gone.
  EXPECT_EQ(PublicFields() & kSizeFields, static_cast<uint32_t>(DM_PAPERWIDTH | DM_PAPERLENGTH));

  Record out{};
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 7, out.data(), 2), 32);
  EXPECT_EQ(Field(out, 4), kCustom);
  EXPECT_EQ(Field(out, 8), 2100u);
  EXPECT_EQ(Field(out, 12), 2970u);
  EXPECT_EQ(Field(out, 16), 2u);
  EXPECT_EQ(Get(Item::zdmPaperFreeSizeOrient), 2u);

  // A paper of the list marks the paper id and drops the lengths.
  Record a4 = Make({{4, 9}});
  ASSERT_EQ(SetRecord(7, a4), 0) << LastError();
  EXPECT_EQ(PublicFields() & kSizeFields, static_cast<uint32_t>(DM_PAPERSIZE));
}

// One custom size tried at one API level. The level decides which capability pair supplies the
// limits, and maxDots can raise those limits.
struct ExtentCase {
  int32_t level;
  uint64_t maxDots;  // 0: the model's own limits
  uint32_t width, length;
  bool accepted;
  const char* why;
};

TEST_F(StatusPaperTest, CustomSizesOutsideTheExtentsAreRefused) {
  const ExtentCase cases[] = {
      {16, 0, 0, 2970, false, "a zero width"},
      {16, 0, 2100, 99999, false, "longer than the model allows"},
      {15, 1000000, 40000, 40000, false, "above the signed 16-bit extents below level 16"},
      {16, 1000000, 33000, 34000, true, "inside the 32-bit extents from level 16"},
  };
  for (const ExtentCase& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case starts its own session, because the level is fixed by Init.
    ASSERT_TRUE(Init(c.level));
    if (c.maxDots != 0) RaiseCustomMaxima(c.maxDots);
    // Taken after the limits are raised and right before the set, so a refusal must leave the
    // whole settings buffer unchanged.
    const std::vector<uint8_t> before = Settings();
    Record r = Make({{4, kCustom}, {8, c.width}, {12, c.length}});
    EXPECT_EQ(SetRecord(7, r), c.accepted ? 0 : -1);
    if (!c.accepted) EXPECT_EQ(Settings(), before);
    // The loop gives the model back itself, since TearDown runs only once and the next case may
    // raise the limits again.
    if (ownModel_) {
      session_->model = savedModel_;
      ownModel_ = false;
    }
  }
}

// Past 32760 the size no longer fits the devmode's fields: item 85 carries
// it, the fields are 0 and the paper goes by its id.
TEST_F(StatusPaperTest, ACustomSizePastTheShortFieldsGoesByItem85) {
  // Without higher limits the size check would refuse 33000 x 34000 before the short-field rule
  // came into play.
  RaiseCustomMaxima(1000000);
  Record r = Make({{4, kCustom}, {8, 33000}, {12, 34000}});
  ASSERT_EQ(SetRecord(7, r), 0) << LastError();
  EXPECT_EQ(Get(Item::zdmFuncSelectFreeShortOver), 1u);
  EXPECT_EQ(Get(Item::dmPaperWidth), 0u);
  EXPECT_EQ(Get(Item::dmPaperLength), 0u);
  // The lengths are 0 here, so their bits must be clear and the id bit set, the opposite of a
  // short custom size.
  EXPECT_EQ(PublicFields() & kSizeFields, static_cast<uint32_t>(DM_PAPERSIZE));
  EXPECT_EQ(Get(Item::zdmPaperFreeSizeWidth), Dots(33000));
  Record out{};
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 7, out.data(), 1), 32);
  EXPECT_EQ(Field(out, 8), 33000u) << "read back from the dots";
  EXPECT_EQ(Field(out, 12), 34000u);
}

TEST_F(StatusPaperTest, TheOutputCustomSizeNeedsTheNewerRecords) {
  constexpr uint32_t kOutCustom = 448;
  Record v1 = Make({{4, kOutCustom}, {8, 2000}, {12, 2500}}, 1);
  EXPECT_EQ(SetRecord(8, v1), -1) << "version 1 has no lengths";
  Record v2 = Make({{4, kOutCustom}, {8, 2000}, {12, 2500}}, 2);
  ASSERT_EQ(SetRecord(8, v2), 0) << LastError();
  EXPECT_EQ(Get(Item::zdmPrintFreeSizeWidth), Dots(2000));
  EXPECT_EQ(Get(Item::zdmPrintFreeSizeLength), Dots(2500));

  Record out{};
  // The custom paper is stored by now, but a version 1 record cannot describe it, so the get fails
  // with the version error.
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 8, out.data(), 1), -1);
  EXPECT_EQ(LastError(), 6);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 8, out.data(), 2), 32);
  EXPECT_EQ(Field(out, 4), kOutCustom);
  EXPECT_EQ(Field(out, 8), 2000u);
  EXPECT_EQ(Field(out, 12), 2500u);

  // 10 units are 1 mm, about 47 dots, which is below the smallest width; the length is the valid
  // one from above, so only the width can cause the refusal.
  Record tooSmall = Make({{4, kOutCustom}, {8, 10}, {12, 2500}}, 2);
  EXPECT_EQ(SetRecord(8, tooSmall), -1) << "width under the model's range";
}

TEST_F(StatusPaperTest, TheOutputPaperOfTheListReadsItsOwnExtent) {
  // Only the id is given. The zero lengths do not matter, because they are checked for the custom
  // paper alone.
  Record a3 = Make({{4, 8}}, 2);
  ASSERT_EQ(SetRecord(8, a3), 0) << LastError();
  Record out{};
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 8, out.data(), 2), 32);
  EXPECT_EQ(Field(out, 4), 8u);
  EXPECT_EQ(Field(out, 8), 2970u) << "297 mm in 0.1 mm";
  EXPECT_EQ(Field(out, 12), 4200u);

  Record same = Make({{4, 1024}}, 2);
  ASSERT_EQ(SetRecord(8, same), 0) << LastError();
  // Version 1 is enough here: of the output papers, only the custom one is refused to it.
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 8, out.data(), 1), 32);
  EXPECT_EQ(Field(out, 4), 1024u);
}

// One scale record and whether the set takes it. The order of the cases matters little, since each
// refusal is judged against the value read just before it.
struct ScaleCase {
  uint32_t type, h, v, centering, version;
  bool accepted;
  const char* why;
};

TEST_F(StatusPaperTest, ScaleTypesCheckOnlyTheirOwnFactors) {
  const ScaleCase cases[] = {
      {1, 150, 999, 0, 1, true, "zoom: the vertical factor is not looked at"},
      {1, 999, 100, 0, 1, false, "zoom beyond 400"},
      {3, 120, 180, 1, 2, true, "independent factors with centering"},
      {3, 120, 300, 0, 2, false, "vertical beyond 200"},
      {2, 0, 0, 0, 1, true, "fit to paper takes no factor"},
      {7, 100, 100, 0, 1, false, "no such type"},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.why);
    const uint64_t h = Get(Item::zdmScaleH);
    // Offset 28 is the on/off field. It must be 1 here, or the set would only switch scaling off
    // and check nothing.
    Record r = Make({{4, c.type}, {8, c.h}, {12, c.v}, {16, c.centering}, {28, 1}}, c.version);
    ASSERT_EQ(SetRecord(11, r), c.accepted ? 0 : -1);
    if (!c.accepted) {
      EXPECT_EQ(Get(Item::zdmScaleH), h);
      continue;
    }
    EXPECT_EQ(Get(Item::zdmScaleType), c.type);
    EXPECT_EQ(Get(Item::zdmFuncSelectScale), 1u);
    // For type 2 the factor is computed from the papers, so the 0 in the record is not what ends
    // up in the item.
    if (c.type != 2) EXPECT_EQ(Get(Item::zdmScaleH), c.h);
    if (c.type == 3) EXPECT_EQ(Get(Item::zdmScaleV), c.v);
    if (c.version == 2) EXPECT_EQ(Get(Item::zdmScaleCentering), c.centering);
  }
  // Type 7 was refused above with the switch on; the same type passes here because the switch is
  // looked at first.
  Record off = Make({{4, 7}, {28, 0}});
  ASSERT_EQ(SetRecord(11, off), 0) << "switching off looks at nothing else";
  EXPECT_EQ(Get(Item::zdmFuncSelectScale), 0u);
}

// A fit-to-paper scale follows the papers: the get brings the zoom items up
// to date before it reads them.
TEST_F(StatusPaperTest, TheFitScaleGetRecomputesTheZoomItems) {
  Record fit = Make({{4, 2}, {28, 1}});
  ASSERT_EQ(SetRecord(11, fit), 0) << LastError();
  // Planted values: if the get did not recompute, it would return these 1s.
  Put(Item::zdmScaleH, 1);
  Put(Item::zdmScaleV, 1);
  Record out{};
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 11, out.data(), 1), 32);
  EXPECT_EQ(Field(out, 4), 2u);
  EXPECT_NE(Field(out, 8), 1u);
  EXPECT_EQ(Field(out, 8), Get(Item::zdmScaleH));
  EXPECT_EQ(Field(out, 28), 1u);
}

// One N-up type at one API level, with the kind expected to be stored afterwards.
struct NupCase {
  int32_t level;
  uint32_t type;
  uint32_t kind;  // item 91 afterwards; 0: unchanged
  bool accepted;
  const char* why;
};

TEST_F(StatusPaperTest, TheNupKindFollowsTheType) {
  const NupCase cases[] = {
      {16, 33, 2, true, "4-up"},
      {16, 97, 4, true, "16-up"},
      {16, 32770, 9, true, "poster"},
      {16, 17, 0, true, "a repeat type leaves the kind"},
      {14, 129, 0, false, "booklet kinds below level 15"},
      {16, 130, 0, false, "a type the model does not offer"},
  };
  for (const NupCase& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(Init(c.level));
    // No type maps to kind 5, so finding 5 afterwards proves that the kind was kept or restored.
    Put(Item::zdmNUPPOSTKind, 5);
    Put(Item::zdmNUPLine, 0);
    Record r = Make({{4, c.type}, {8, 1}, {28, 1}}, c.level >= 10 ? 2 : 1);
    ASSERT_EQ(SetRecord(14, r), c.accepted ? 0 : -1) << LastError();
    EXPECT_EQ(Get(Item::zdmNUPPOSTKind), c.kind != 0 ? c.kind : 5u);
    if (!c.accepted) continue;
    EXPECT_EQ(Get(Item::zdmNUPType), c.type);
    EXPECT_EQ(Get(Item::zdmFuncSelectNup), 1u);
    // The line was set to 0 and the record asks for 1, so a 1 shows that it was stored. Poster
    // types take no line and are left out.
    if (c.type < 32769) EXPECT_EQ(Get(Item::zdmNUPLine), 1u);
  }
}

TEST_F(StatusPaperTest, UnderTheNupKindLockTypeZeroIsRefused) {
  // Even switching off with type 0 is refused under the lock.
  Put(Item::zdmLock000InfoBitNupKind, 1);
  Record zero = Make({{4, 0}, {28, 0}});
  EXPECT_EQ(SetRecord(14, zero), -1);
  Put(Item::zdmLock000InfoBitNupKind, 0);
  // The same record passes once the lock is off, so the lock alone caused the refusal.
  EXPECT_EQ(SetRecord(14, zero), 0) << LastError();
  EXPECT_EQ(Get(Item::zdmFuncSelectNup), 0u);
}

// The rules turn type 3 into 1 after the set: the verify does not compare
// the type, so the set holds, and the changed bitmap names status 14.
TEST_F(StatusPaperTest, ATypeTheRulesChangeStillSetsAndIsMarkedChanged) {
  Record first = Make({{4, 2}, {8, 0}, {28, 1}}, 2);
  ASSERT_EQ(SetRecord(14, first), 0) << LastError();
  uint8_t changed[64] = {};
  Record stays = Make({{4, 33}, {8, 0}, {28, 1}}, 2);
  ASSERT_EQ(SetRecord(14, stays, changed), 0) << LastError();
  // Status 14 is byte 1, mask 0x04. This fits ids counted from 1 with the highest bit first: (14 -
  // 1) / 8 is 1 with remainder 5, and 0x80 >> 5 is 0x04.
  EXPECT_EQ(changed[1] & 0x04, 0) << "a type that stays marks nothing for 14";
  // Cleared so that a bit found below can only come from the next set.
  std::memset(changed, 0, sizeof changed);
  Record three = Make({{4, 3}, {8, 0}, {28, 1}}, 2);
  ASSERT_EQ(SetRecord(14, three, changed), 0) << LastError();
  EXPECT_EQ(Get(Item::zdmNUPType), 1u);
  EXPECT_EQ(changed[1] & 0x04, 0x04);
}

}  // namespace
