/*
 * Runs the basic, cover and mark-paper records against a small model, partly through the public
 * driver calls and partly by calling a record's slot directly. The public path adds the model's
 * rules and the rollback around the slot, so tests of a slot's own answer go past it. The rows of
 * a case table share one session, so a row has to put what it depends on into a known state before
 * it acts. Refusals are mostly checked by comparing the settings with a snapshot taken before the
 * call.
 */
#include "api/src/status_basic.h"

#include <cstddef>

#include "api/src/status_fixture_test.h"

namespace {

// The status fixture with an orientation choice (status_basic.zmd): trays
// 1, 3, 7; media 1, 2 (transparency), 257, 260 (recycled); output trays 2, 13; colour 1, 2;
// orientation 1, 2; copies 1 to 999.
class StatusBasicTest : public StatusSessionTest {
 public:
  const char* Model() const override { return "status_basic.zmd"; }

  uint32_t PublicFields() const {
    uint32_t fields = 0;
    std::memcpy(&fields, InstGetSettingsBuffer(session_) + offsetof(DEVMODEW, dmFields), sizeof fields);
    return fields;
  }
  void PutPublicFields(uint32_t fields) {
    std::memcpy(InstGetSettingsBuffer(session_) + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);
  }
};

// The test of a set needs a value that differs from the current one, or a set that wrote nothing
// would pass; the refusal test needs one that the model does not list.
struct OneSettingCase {
  uint32_t status;
  uint16_t item;
  uint32_t value;    // accepted by the model, not the default
  uint32_t refused;  // not offered by the model
  uint32_t fieldBit;
};

// Looking at all four bits at once shows both a missing bit and one marked by the wrong record.
constexpr uint32_t kAllBits = DM_DEFAULTSOURCE | DM_COLOR | DM_ORIENTATION | DM_COPIES;

// Copies 1000 is one past the end of the range, and colour 3 and orientation 3 follow the last
// choice. The refused trays and media type lie in gaps between offered ids (tray 2 between 1 and
// 3, for example), so a check of the range alone would let them through.
const OneSettingCase kCases[] = {
    {2, Item::dmDefaultSource, 3, 2, DM_DEFAULTSOURCE},
    {3, Item::zdmMediaType, 260, 3, 0},
    {4, Item::zdmOutputTrayID, 13, 3, 0},
    {5, Item::dmColor, 1, 3, DM_COLOR},
    {6, Item::dmOrientation, 2, 3, DM_ORIENTATION},
    {9, Item::dmCopies, 12, 1000, DM_COPIES},
};

TEST_F(StatusBasicTest, ASetWritesTheItemAndMarksOnlyItsOwnDevmodeField) {
  for (const OneSettingCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "status " << c.status);
    EXPECT_EQ(StatusBasicItem(c.status), c.item);
    ASSERT_NE(Get(c.item), c.value) << "the case must change the setting";
    // A row leaves its bit behind, as status 2 leaves DM_DEFAULTSOURCE, while status 3 expects
    // none; without this clearing the later row would fail.
    PutPublicFields(PublicFields() & ~kAllBits);
    uint8_t changed[64] = {};
    ASSERT_EQ(Set(c.status, c.value, changed), 0) << LastError();
    EXPECT_EQ(Get(c.item), c.value);
    EXPECT_EQ(PublicFields() & kAllBits, c.fieldBit) << "no other record's bit, and none for 3 and 4";
    Record out{};
    EXPECT_EQ(ZELTDrvGetStatus(handle_, c.status, out.data(), 1), 32);
    EXPECT_EQ(Field(out, 0), 1u);
    EXPECT_EQ(Field(out, 4), c.value);
  }
}

TEST_F(StatusBasicTest, AValueTheModelLacksIsRefusedAndChangesNothing) {
  for (const OneSettingCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "status " << c.status);
    PutPublicFields(PublicFields() & ~kAllBits);
    const uint64_t before = Get(c.item);
    const std::vector<uint8_t> settings = Settings();
    EXPECT_EQ(Set(c.status, c.refused), -1);
    EXPECT_EQ(Get(c.item), before);
    EXPECT_EQ(Settings(), settings);
    EXPECT_EQ(PublicFields() & kAllBits, 0u);
  }
}

// The model puts plain paper back for a transparency outside the bypass
// tray: the value asked for does not survive the rules, so the set is
// refused and rolled back.
TEST_F(StatusBasicTest, AMediaTypeTheRulesUndoIsRefusedByTheVerify) {
  // Type 2 is on the model's media list, so a check of the value alone lets it through and the
  // refusal has to come after the rules have put type 1 back.
  const std::vector<uint8_t> settings = Settings();
  EXPECT_EQ(Set(3, 2), -1);
  EXPECT_EQ(LastError(), 7);
  EXPECT_EQ(Get(Item::zdmMediaType), 1u);
  EXPECT_EQ(Settings(), settings);
}

TEST_F(StatusBasicTest, AGetWithoutOutputAnswersTheSizeOnly) {
  for (const OneSettingCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "status " << c.status);
    EXPECT_EQ(ZELTDrvGetStatus(handle_, c.status, nullptr, 1), 32);
    EXPECT_EQ(StatusBasicGet(session_, c.status, nullptr, 1), 32);
  }
}

// The verify compares the whole value field with what the rules left.
TEST_F(StatusBasicTest, TheVerifyComparesTheStoredValue) {
  struct Case {
    uint32_t status;
    uint16_t item;
    uint64_t stored;
    uint32_t asked;
    int answer;
  };
  // In the third row 0x10007 has 7 as its low 16 bits, equal to the stored tray, so a comparison
  // cut to 16 bits would answer 1.
  const Case cases[] = {
      {9, Item::dmCopies, 12, 12, 1},
      {9, Item::dmCopies, 11, 12, -1},
      {2, Item::dmDefaultSource, 7, 0x10007, -1},  // high bits are not dropped
      {6, Item::dmOrientation, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << c.status << " asked " << c.asked);
    Put(c.item, c.stored);
    Record r = Plain(c.asked);
    EXPECT_EQ(StatusBasicVerify(session_, c.status, r.data(), nullptr, 0), c.answer);
  }
  EXPECT_EQ(StatusBasicVerify(session_, 9, nullptr, nullptr, 0), -1);
  EXPECT_EQ(StatusBasicSet(session_, 9, nullptr, nullptr, 0), -1);
}

// Statuses 12 (cover) and 13 (mark paper): type, tray and switch. The
// fixture offers the cover types 1 to 3, the mark-paper types 1 and 2, and
// the trays 1 and 3 for both.
TEST_F(StatusBasicTest, CoverAndMarkPaperWriteTypeAndTrayOnlyWhileSwitchedOn) {
  struct Case {
    const char* name;
    uint32_t status;
    uint16_t typeItem, trayItem, switchItem;
    uint32_t type, tray, on;
    int32_t answer;
    uint64_t typeAfter, trayAfter, switchAfter;
  };
  constexpr uint16_t kCoverType = Item::zdmCoverType, kCoverTray = Item::zdmCoverInputTray,
                     kCoverOn = Item::zdmFuncSelectCover;
  constexpr uint16_t kMarkType = Item::zdmMarkPaperType, kMarkTray = Item::zdmMPInputTray,
                     kMarkOn = Item::zdmFuncSelectMark;
  // In the off rows type and tray are 99, which the model does not offer: the set still answers 0
  // and both items stay at 1, so neither field is checked or written while the switch is 0. In the
  // refused rows only one of the two is wrong, which shows that the good one is not left written.
  const Case cases[] = {
      {"cover on with type and tray", 12, kCoverType, kCoverTray, kCoverOn, 3, 3, 1, 0, 3, 3, 1},
      {"cover off clears only the switch", 12, kCoverType, kCoverTray, kCoverOn, 99, 99, 0, 0, 1, 1, 0},
      {"cover type the model lacks", 12, kCoverType, kCoverTray, kCoverOn, 4, 3, 1, -1, 1, 1, 1},
      {"cover tray the model lacks", 12, kCoverType, kCoverTray, kCoverOn, 3, 2, 1, -1, 1, 1, 1},
      {"mark paper on with type and tray", 13, kMarkType, kMarkTray, kMarkOn, 2, 3, 1, 0, 2, 3, 1},
      {"mark paper off clears only the switch", 13, kMarkType, kMarkTray, kMarkOn, 99, 99, 0, 0, 1, 1, 0},
      {"mark-paper type the model lacks", 13, kMarkType, kMarkTray, kMarkOn, 3, 3, 1, -1, 1, 1, 1},
      {"mark-paper tray the model lacks", 13, kMarkType, kMarkTray, kMarkOn, 2, 2, 1, -1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.typeItem, 1);
    Put(c.trayItem, 1);
    Put(c.switchItem, 1);
    const std::vector<uint8_t> settings = Settings();
    Record r = Plain(c.type);
    std::memcpy(r.data() + kStatusTrayOffset, &c.tray, 4);
    std::memcpy(r.data() + kStatusSwitchOffset, &c.on, 4);
    EXPECT_EQ(ZELTDrvSetStatus(handle_, c.status, r.data(), nullptr, 0), c.answer) << LastError();
    if (c.answer != 0) EXPECT_EQ(Settings(), settings);
    EXPECT_EQ(Get(c.typeItem), c.typeAfter);
    EXPECT_EQ(Get(c.trayItem), c.trayAfter);
    EXPECT_EQ(Get(c.switchItem), c.switchAfter);
    Record out{};
    EXPECT_EQ(ZELTDrvGetStatus(handle_, c.status, out.data(), 1), 32);
    EXPECT_EQ(Field(out, kStatusTypeOffset), c.typeAfter);
    EXPECT_EQ(Field(out, kStatusTrayOffset), c.trayAfter);
    EXPECT_EQ(Field(out, kStatusSwitchOffset), c.switchAfter);
    EXPECT_EQ(ZELTDrvGetStatus(handle_, c.status, nullptr, 1), 32);
  }
}

// A cover type the rules make conflict: type 3 is refused outright, any
// conflicting type under a booklet binding; the trial leaves the devmode
// as it was. Hidden functions 6 and 7 make the duplex and the simplex
// cover conflict.
TEST_F(StatusBasicTest, ConflictingCoverTypesAreRefusedWhereTheyMatter) {
  constexpr uint16_t kDuplexCoverConflicts = 355, kSimplexCoverConflicts = 356;
  constexpr uint64_t kLongEdge = 3, kBooklet = 18;
  struct Case {
    const char* name;
    uint16_t conflict;
    uint64_t duplexOn, duplexType;
    uint32_t type;
    int32_t answer;
  };
  // The simplex rows show that three things have to meet for a refusal: the conflict, duplex
  // switched on, and binding 18. Rows three, five and six each take one of them away, and the set
  // is accepted.
  const Case cases[] = {
      {"duplex cover conflicting", kDuplexCoverConflicts, 0, kLongEdge, 3, -1},
      {"duplex cover without the conflict", 0, 0, kLongEdge, 3, 0},
      {"simplex cover conflicting, no binding", kSimplexCoverConflicts, 1, kLongEdge, 2, 0},
      {"simplex cover conflicting under a booklet binding", kSimplexCoverConflicts, 1, kBooklet, 2, -1},
      {"simplex cover under a booklet binding", 0, 1, kBooklet, 2, 0},
      {"booklet binding while duplex is off", kSimplexCoverConflicts, 0, kBooklet, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both flags are written in each row, so a conflict set up by the row before does not reach
    // this one.
    Put(kDuplexCoverConflicts, c.conflict == kDuplexCoverConflicts ? 1 : 0);
    Put(kSimplexCoverConflicts, c.conflict == kSimplexCoverConflicts ? 1 : 0);
    Put(Item::zdmFuncSelectDuplex, c.duplexOn);
    Put(Item::zdmDuplexType, c.duplexType);
    Put(Item::zdmCoverType, 1);
    Put(Item::zdmCoverInputTray, 1);
    Put(Item::zdmFuncSelectCover, 1);
    const std::vector<uint8_t> settings = Settings();
    Record r = Plain(c.type);
    const uint32_t tray = 3, on = 1;
    std::memcpy(r.data() + kStatusTrayOffset, &tray, 4);
    std::memcpy(r.data() + kStatusSwitchOffset, &on, 4);
    // The slot itself, so that the rules run after a set do not decide.
    EXPECT_EQ(StatusCoverSet(session_, 12, r.data(), nullptr, 0), c.answer == 0 ? 1 : -1);
    if (c.answer != 0) {
      EXPECT_EQ(Settings(), settings) << "the tray written for the trial is put back";
    } else {
      EXPECT_EQ(Get(Item::zdmCoverType), c.type);
      EXPECT_EQ(Get(Item::zdmCoverInputTray), tray);
    }
  }
}

// The slot is called without a set before it: the stored values play the part of what the rules
// left, and the record the part of what was asked. The tray is 1 on both sides, so only the switch
// and the type decide.
TEST_F(StatusBasicTest, MarkPaperVerify) {
  struct Case {
    const char* name;
    uint64_t storedSwitch, storedType;
    uint32_t on, type;
    int answer;
  };
  // The first row stores type 1 and asks for 2 yet is accepted, because with the switch asked off
  // the type does not count.
  const Case cases[] = {
      {"switch asked off", 0, 1, 0, 2, 1},
      {"switch turned off by the rules", 0, 2, 1, 2, -1},
      {"type kept", 1, 2, 1, 2, 1},
      {"type changed by the rules", 1, 1, 1, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(Item::zdmFuncSelectMark, c.storedSwitch);
    Put(Item::zdmMarkPaperType, c.storedType);
    Put(Item::zdmMPInputTray, 1);
    Record r = Plain(c.type);
    const uint32_t tray = 1;
    std::memcpy(r.data() + kStatusTrayOffset, &tray, 4);
    std::memcpy(r.data() + kStatusSwitchOffset, &c.on, 4);
    EXPECT_EQ(StatusMarkPaperVerify(session_, 13, r.data(), nullptr, 0), c.answer);
  }
}

// Records that are not one-setting basic records are not served here.
TEST_F(StatusBasicTest, OtherIdsAreNotServed) {
  // Status 13 is in the list although it is a basic record: it has three fields and slots of its
  // own, so the one-setting slots turn it away.
  for (uint32_t id : {1u, 7u, 8u, 10u, 13u, 22u}) {
    SCOPED_TRACE(testing::Message() << "status " << id);
    Record r = Plain(1);
    EXPECT_EQ(StatusBasicItem(id), 0);
    EXPECT_EQ(StatusBasicSet(session_, id, r.data(), nullptr, 0), -1);
    EXPECT_EQ(StatusBasicGet(session_, id, r.data(), 1), -1);
  }
}

}  // namespace
