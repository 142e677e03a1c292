// The status transaction engine on the status fixture: the version rules of
// a get and a set, the roll-back of a refused set, the allocation of the
// roll-back copies, the changed-status bitmap, the gates, the preset mark
// and the printer opened per call.
#include "api/src/status_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/src/api_records.h"
#include "api/src/status_fixture_test.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "settings/devmode/chapter_module.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"

namespace {

using StatusEngineTest = StatusSessionTest;

// ---- Tables --------------------------------------------------------------------

TEST(StatusSizeTable, GroupsInTheirOrderWithEmptyVersionZero) {
  int count = 0;
  const StatusSizeRow* rows = StatusSizeTable(&count);
  ASSERT_EQ(count, 37);
  // Each group starts with its empty version 0, in the table's group order.
  const uint32_t order[] = {8, 10, 14, 16, 19, 47, 56, 28, 7, 11, 67};
  int at = 0;
  for (uint32_t status : order) {
    SCOPED_TRACE(status);
    EXPECT_EQ(StatusFindSize(status, 0), &rows[at]);
    EXPECT_EQ(rows[at].size, 0u);
    EXPECT_EQ(rows[at].minLevel, 0u);
    at += static_cast<int>(StatusNewestVersion(status)) + 1;
  }
  EXPECT_EQ(at, 37);
  struct Case {
    uint32_t status, version, size, level;
  };
  const Case cases[] = {
      {8, 3, 32, 12},   {10, 1, 392, 1}, {10, 3, 484, 14}, {16, 2, 412, 3}, {16, 3, 420, 10},
      {47, 1, 104, 8},  {56, 1, 0, 0},   {56, 2, 824, 11}, {28, 3, 32, 14}, {7, 2, 32, 12},
      {11, 2, 32, 14},  {67, 1, 36, 13}, {67, 2, 40, 15},  {14, 2, 32, 10}, {19, 2, 32, 10},
  };
  for (const Case& c : cases) {
    const StatusSizeRow* row = StatusFindSize(c.status, c.version);
    ASSERT_NE(row, nullptr) << c.status << " v" << c.version;
    EXPECT_EQ(row->size, c.size) << c.status << " v" << c.version;
    EXPECT_EQ(row->minLevel, c.level) << c.status << " v" << c.version;
  }
  // No row beyond the newest version, none for a status without a group.
  EXPECT_EQ(StatusFindSize(8, 4), nullptr);
  EXPECT_EQ(StatusFindSize(67, 3), nullptr);
  EXPECT_EQ(StatusFindSize(22, 0), nullptr);
  EXPECT_EQ(StatusNewestVersion(22), 0u);
}

TEST(StatusSizeTable, AVersionIsUsableFromItsLevel) {
  struct Case {
    uint32_t status, version;
    int32_t level;
    bool usable;
  };
  const Case cases[] = {
      {8, 2, 9, false}, {8, 2, 10, true}, {8, 3, 11, false}, {8, 3, 12, true}, {10, 3, 13, false},
      {10, 3, 14, true}, {47, 1, 7, false}, {47, 1, 8, true}, {56, 1, 0, true}, {67, 2, 16, true},
      {8, 0, 0, true},  {22, 1, 16, false}, {8, 4, 16, false},
  };
  for (const Case& c : cases) {
    ApiSetLevel(c.level);
    EXPECT_EQ(StatusUsableSize(c.status, c.version) != nullptr, c.usable)
        << c.status << " v" << c.version << " at level " << c.level;
  }
  ApiResetProcessState();
}

TEST(StatusVersionRules, SetAndGetComparisons) {
  const uint32_t v0 = 0, v1 = 1, v2 = 2, v3 = 3;
  struct SetCase {
    const uint32_t* version;
    uint32_t record;
    int32_t mode;
    int expected;
  };
  const SetCase sets[] = {
      {&v1, 1, 0, 0}, {&v0, 1, 2, 0}, {&v2, 2, 2, 0}, {&v1, 2, 2, 0},
      {&v2, 1, 2, 2}, {&v2, 1, 1, 1}, {&v3, 2, 0, 1}, {nullptr, 1, 1, 2},
  };
  for (const SetCase& c : sets) {
    uint8_t data[32] = {};
    if (c.version != nullptr) std::memcpy(data, c.version, 4);
    EXPECT_EQ(StatusCheckSetVersion(22, c.version != nullptr ? data : nullptr, c.record, c.mode), c.expected)
        << "version " << (c.version != nullptr ? *c.version : 99) << " mode " << c.mode;
  }
  EXPECT_EQ(StatusCompareVersion(22, 1, 0), 0);
  EXPECT_EQ(StatusCompareVersion(22, 1, 1), 0);
  EXPECT_EQ(StatusCompareVersion(22, 3, 2), 1);
  EXPECT_EQ(StatusCompareVersion(22, 1, 2), 2);
}

// ---- Version rules through the exports ---------------------------------------------

TEST_F(StatusEngineTest, SetVersionsNewerThanTheRecord) {
  struct Case {
    uint32_t version;
    int32_t mode;
    int32_t answer;
    bool sets;
  };
  const Case cases[] = {
      {2, 2, 1, false},  // only asks: the record's version, nothing set
      {2, 1, 1, true},   // sets and answers the record's version
      {7, 0, 1, true},
      {1, 2, 0, true},   // the record's own version
      {0, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " mode " << c.mode);
    Put(Item::zdmExtOutputDirection, 0);
    Put(Item::zdmExtOutputOrderly, 0);
    const std::vector<uint8_t> before = WholeBuffer();
    EXPECT_EQ(Set(22, 1, nullptr, c.mode, c.version), c.answer);
    EXPECT_EQ(Get(Item::zdmExtOutputDirection), c.sets ? 1u : 0u);
    if (!c.sets) {
      EXPECT_EQ(WholeBuffer(), before);
    }
  }
}

int32_t g_getVersion = -1;
int g_getCalls = 0;
int32_t SpyGet(SettingsInstance*, uint32_t, void* out, uint32_t version) {
  g_getVersion = static_cast<int32_t>(version);
  ++g_getCalls;
  if (out != nullptr) std::memset(static_cast<uint8_t*>(out) + 4, 0x11, 4);
  return 32;
}

TEST_F(StatusEngineTest, GetVersionsReachTheHandlerAsTheRulesSay) {
  const StatusGetHandler real = ApiSetStatusGetForTest(22, SpyGet);
  struct Case {
    uint32_t version;
    int32_t answer;
    int calls;
    int32_t handlerVersion;
    uint32_t versionField;
  };
  // A record of version 1: 0 reaches the handler as 0 and the field gets 1;
  // 2 is newer and reaches nothing.
  const Case cases[] = {{0, 32, 1, 0, 1}, {1, 32, 1, 1, 1}, {2, -1, 0, -1, 0xEEEEEEEE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    g_getVersion = -1;
    g_getCalls = 0;
    Record out;
    out.fill(0xEE);
    EXPECT_EQ(ZELTDrvGetStatus(handle_, 22, out.data(), c.version), c.answer);
    EXPECT_EQ(g_getCalls, c.calls);
    EXPECT_EQ(g_getVersion, c.handlerVersion);
    EXPECT_EQ(Field(out, 0), c.versionField);
    if (c.answer == -1) {
      EXPECT_EQ(LastError(), 6);
    }
  }
  ApiSetStatusGetForTest(22, real);
}

TEST_F(StatusEngineTest, SizeOnlyGetWritesNothing) {
  Put(Item::zdmExtOutputDirection, 1);
  for (uint32_t version : {0u, 1u}) EXPECT_EQ(ZELTDrvGetStatus(handle_, 22, nullptr, version), 32);
  Record out;
  out.fill(0xCD);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 22, out.data(), 0), 32);
  EXPECT_EQ(Field(out, 0), 1u);
  EXPECT_EQ(Field(out, 4), 1u);
  // The bytes the plain layout does not use stay as the caller passed them.
  for (size_t i = 8; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCD) << i;
}

// ---- Roll-back -------------------------------------------------------------------------

TEST_F(StatusEngineTest, RefusedSetsRollEverythingBack) {
  struct Case {
    const char* what;
    uint32_t value;
    uint16_t setsBack;  // hidden-function item that makes a rule undo the value
  };
  const Case cases[] = {
      {"outside the options: the handler refuses", 2, 0},
      {"a rule sets the value back: the verify refuses", 1, Item::zdmHiddenFunc2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(Item::zdmExtOutputDirection, 0);
    Put(Item::zdmHiddenFunc2, c.setsBack != 0 ? 1 : 0);
    // The session holds a print method that another program has since
    // replaced in the settings INI; the set reloads it and stores it.
    Put(Item::zdmPrnMethod, 1);
    SetIniValue(u"PrnMethod", u"0");
    const std::vector<uint8_t> before = Settings();
    uint8_t changed[64];
    std::memset(changed, 0xFF, sizeof changed);
    EXPECT_EQ(Set(22, c.value, changed), -1);
    EXPECT_EQ(LastError(), 7);
    EXPECT_EQ(Settings(), before);
    for (uint8_t b : changed) EXPECT_EQ(b, 0);
    EXPECT_EQ(IniValue(u"PrnMethod"), u"0") << "the other program's value stays in the INI";
  }
  // Accepted, the set stores the reloaded value.
  Put(Item::zdmHiddenFunc2, 0);
  Put(Item::zdmPrnMethod, 1);
  ASSERT_EQ(Set(22, 1), 0);
  EXPECT_EQ(Get(Item::zdmPrnMethod), 0u);
  EXPECT_EQ(IniValue(u"PrnMethod"), u"0");
}

TEST_F(StatusEngineTest, ARollBackCopyThatCannotBeHadFailsBeforeAnyWrite) {
  // The devmode copy, the work-item copy and the chapter copy are the first
  // three allocations of a set.
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    Put(Item::zdmExtOutputDirection, 0);
    const std::vector<uint8_t> before = WholeBuffer();
    const int opened = HostOpenPrinterCount();
    MemFailAllocation(n);
    const int32_t answer = Set(22, 1);
    MemFailAllocation(0);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(LastError(), 100);
    EXPECT_EQ(WholeBuffer(), before);
    EXPECT_EQ(HostOpenPrinterCount(), opened);
  }
  // And with memory the same set goes through.
  EXPECT_EQ(Set(22, 1), 0);
}

TEST_F(StatusEngineTest, EveryAllocationFaultEitherFailsWholeOrLetsTheRulesRun) {
  // Whichever allocation of the set fails, the set is either undone (-1
  // with 100, the settings as they were) or done with its rules run (the
  // direction turns the order on); never done without them.
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    Put(Item::zdmExtOutputDirection, 0);
    Put(Item::zdmExtOutputOrderly, 0);
    const std::vector<uint8_t> before = Settings();
    MemFailAllocation(n);
    const int32_t answer = Set(22, 1);
    MemFailAllocation(0);
    if (answer == -1) {
      EXPECT_EQ(LastError(), 100);
      EXPECT_EQ(Settings(), before);
    } else {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(Get(Item::zdmExtOutputDirection), 1u);
      EXPECT_EQ(Get(Item::zdmExtOutputOrderly), 1u);
    }
  }
}

TEST_F(StatusEngineTest, ARefusedSetPutsTheChapterListBack) {
  // A chapter list of two entries that the set's rules are made to change.
  Put(Item::wdmChapterMax, 4);
  Put(Item::wdmChapterNum, 2);
  ChapterEntry* first = UcfChapterEntry(session_, 0);
  ASSERT_NE(first, nullptr);
  first->page = 3;
  UcfChapterEntry(session_, 1)->page = 7;
  UcfChapterListCopy* copy = UcfChapterCopyList(session_);
  ASSERT_NE(copy, nullptr);
  Put(Item::zdmHiddenFunc2, 1);
  EXPECT_EQ(Set(22, 1), -1);
  ASSERT_NE(UcfChapterEntry(session_, 1), nullptr);
  EXPECT_EQ(std::memcmp(UcfChapterEntry(session_, 0), UcfChapterCopyEntries(copy), 2 * sizeof(ChapterEntry)), 0);
  UcfChapterRestoreList(session_, copy, 0);
}

// ---- Changed-status bitmap -----------------------------------------------------------------

TEST_F(StatusEngineTest, TheBitmapMarksWhatTheRulesChanged) {
  struct Case {
    const char* what;
    uint16_t lock;  // hidden-function item set before the call
    std::vector<uint32_t> marked;
  };
  const Case cases[] = {
      // The direction turns the order on: status 23, byte 2, bit 0x02.
      {"the order follows", 0, {23}},
      // The white paper follows too, but is disabled before and after.
      {"a disabled item follows", Item::zdmHiddenFunc1, {23}},
  };
  // The first set's re-validation settles the balance macro (watched by
  // status 262); one set before the cases lets them see only the rules.
  ASSERT_EQ(Set(22, 0), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(Item::zdmExtOutputDirection, 0);
    Put(Item::zdmExtOutputOrderly, 0);
    Put(Item::zdmExtOutputWhitePaper, 0);
    Put(Item::zdmHiddenFunc1, c.lock == Item::zdmHiddenFunc1 ? 1 : 0);
    uint8_t changed[64];
    std::memset(changed, 0xFF, sizeof changed);
    ASSERT_EQ(Set(22, 1, changed), 0);
    EXPECT_EQ(Get(Item::zdmExtOutputOrderly), 1u);
    EXPECT_EQ(Marked(changed, 64), c.marked);
    if (c.lock != 0) {
      EXPECT_EQ(Get(Item::zdmExtOutputWhitePaper), 1u) << "the disabled item did change";
    }
  }
  uint8_t changed[64];
  ASSERT_EQ(Set(22, 1, changed), 0);
  EXPECT_EQ(changed[2], 0x00) << "nothing changed the second time";
  Put(Item::zdmExtOutputDirection, 0);
  Put(Item::zdmExtOutputOrderly, 0);
  ASSERT_EQ(Set(22, 1, changed), 0);
  EXPECT_EQ(changed[2], 0x02);
}

// The first set of a session reports what that set changed and nothing the
// re-validation alone settles (the balance macro that follows the
// resolution, watched by status 262), on the fixture and on the sample
// printer, whose model has no feature of that item.
TEST_F(StatusEngineTest, TheFirstSetOfASessionMarksOnlyItsOwnChanges) {
  Put(Item::zdmExtOutputDirection, 0);
  Put(Item::zdmExtOutputOrderly, 0);
  uint8_t changed[64];
  std::memset(changed, 0xFF, sizeof changed);
  ASSERT_EQ(Set(22, 1, changed), 0);
  EXPECT_EQ(Marked(changed, 64), std::vector<uint32_t>{23});

  AddSecondPrinter("sample.zmd");
  SetApiKey(SecondFolder(), u"ZELTAPIVer", u"16");
  const uint32_t other = ZELTDrvEnable(kSecondPrinter);
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(Init(16));
  Record copies = Plain(2);
  std::memset(changed, 0xFF, sizeof changed);
  ASSERT_EQ(ZELTDrvSetStatus(other, 9, copies.data(), changed, 0), 0) << ZELTDrvGetLastError(other);
  EXPECT_EQ(Marked(changed, 64), std::vector<uint32_t>{}) << "the copies set has no follow-ups";
  ZELTDrvDisable(other);
}

TEST_F(StatusEngineTest, BelowLevelSixTheBitmapHasThirtyTwoBytes) {
  ASSERT_TRUE(Init(5));
  ASSERT_EQ(ApiGetLevel(), 5);
  Put(Item::zdmExtOutputDirection, 0);
  Put(Item::zdmExtOutputOrderly, 0);
  uint8_t changed[64];
  std::memset(changed, 0xA5, sizeof changed);
  ASSERT_EQ(Set(22, 1, changed), 0);
  EXPECT_EQ(Marked(changed, 32), std::vector<uint32_t>{23});
  for (size_t i = 32; i < sizeof changed; ++i) EXPECT_EQ(changed[i], 0xA5) << "guard byte " << i;
  // A refused set clears only its 32 bytes, too.
  std::memset(changed, 0xA5, sizeof changed);
  EXPECT_EQ(Set(22, 2, changed), -1);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(changed[i], 0) << i;
  for (size_t i = 32; i < sizeof changed; ++i) EXPECT_EQ(changed[i], 0xA5) << "guard byte " << i;
}

TEST_F(StatusEngineTest, TheStatusJustSetIsMarkedWhenTheRulesTurnedItsValue) {
  // The change collection of a set of 14, 15 or 67 whose value the rules
  // turned into another: the pair (value now, value asked) decides.
  struct Case {
    uint32_t status;
    uint16_t item;
    uint32_t now, asked;
    bool marked;
  };
  const Case cases[] = {
      {14, Item::zdmNUPType, 1, 3, true},       {14, Item::zdmNUPType, 163, 162, true},
      {14, Item::zdmNUPType, 3, 3, false},      {14, Item::zdmNUPType, 2, 3, false},
      {15, Item::zdmDuplexType, 18, 17, true},  {15, Item::zdmDuplexType, 20, 22, true},
      {15, Item::zdmDuplexType, 17, 20, false}, {67, Item::zdmFuncSelectChapter, 0, 1, true},
      {67, Item::zdmFuncSelectChapter, 0, 0, false},
  };
  HANDLE printer = nullptr;
  ASSERT_EQ(ApiOpenPrinter(session_, &printer, nullptr), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << ": " << c.now << " for " << c.asked);
    Put(c.item, c.now);
    StatusTakeSnapshot(session_);
    Record data = Plain(c.asked);
    uint8_t changed[64];
    std::memset(changed, 0xFF, sizeof changed);
    StatusCollectChanges(session_, ApiFindStatusRecord(c.status), data.data(), changed);
    ASSERT_EQ(Get(c.item), c.now) << "the re-validation kept the value";
    EXPECT_EQ(ApiBitmapTest(changed, c.status), c.marked ? 1 : 0);
  }
  ApiClosePrinter(session_, printer);
}

// ---- Gates -----------------------------------------------------------------------------------

int32_t CapsAnswersOne(SettingsInstance*, int32_t, void*, size_t) { return 1; }

TEST_F(StatusEngineTest, GatesRefuseWithTheirCodes) {
  struct Case {
    const char* what;
    uint32_t status;
    uint32_t value;
    int32_t error;
    void (*arrange)(StatusEngineTest&);
  };
  const Case cases[] = {
      {"a hidden main item", 22, 1, 7, [](StatusEngineTest& t) { t.Put(Item::zdmHiddenFunc0, 1); }},
      {"terminal-server mode", 30, 1, 1002, [](StatusEngineTest& t) { t.Put(Item::zdmTSE, 1); }},
      {"terminal-server mode, job action 76", 76, 1, 1002, [](StatusEngineTest& t) { t.Put(Item::zdmTSE, 1); }},
      {"the user quality not chosen", 38, 0, 1000,
       [](StatusEngineTest& t) {
         ApiSetCapsGetterForTest(270, CapsAnswersOne);
         t.Put(Item::zdmUseUserMacro, 1);
         t.Put(Item::zdmUserPrintMacro, 32);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange(*this);
    const std::vector<uint8_t> before = Settings();
    EXPECT_EQ(Set(c.status, c.value), -1);
    EXPECT_EQ(LastError(), c.error);
    EXPECT_EQ(Settings(), before);
    Put(Item::zdmHiddenFunc0, 0);
    Put(Item::zdmTSE, 0);
    ApiSetCapsGetterForTest(270, nullptr);
  }
}

TEST_F(StatusEngineTest, TheTerminalServerLibraryClosesTheJobActions) {
  // The session learns the mode from the terminal-server library beside the
  // driver when it is enabled.
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltts.so", HostDriverFolder(), u"zeltts.dll"));
  for (int terminal : {1, 0}) {
    SCOPED_TRACE(terminal);
    HostSetFact("zeltts.answer", std::to_string(terminal));
    EnvResetProcessAnswersForTest();
    ZELTDrvDisable(handle_);
    handle_ = ZELTDrvEnable(kPrinter);
    ASSERT_NE(handle_, 0u);
    ASSERT_TRUE(Init(16));
    session_ = ApiSessionFromHandle(handle_);
    for (uint32_t status : {30u, 31u, 32u, 33u, 76u, 77u}) {
      EXPECT_EQ(Set(status, 1), terminal != 0 ? -1 : 0) << status;
      if (terminal != 0) {
        EXPECT_EQ(LastError(), 1002) << status;
      }
    }
    // The plain records of other settings are not job actions.
    EXPECT_EQ(Set(22, 1), 0);
  }
  EnvResetProcessAnswersForTest();
}

TEST_F(StatusEngineTest, AFeatureTheModelDoesNotOfferIsNotSupported) {
  // The second printer's sample model has no EMF spool feature.
  AddSecondPrinter("sample.zmd");
  SetApiKey(SecondFolder(), u"ZELTAPIVer", u"16");
  const uint32_t other = ZELTDrvEnable(kSecondPrinter);
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(Init(16));
  Record r = Plain(1);
  EXPECT_EQ(ZELTDrvSetStatus(other, 48, r.data(), nullptr, 0), -1);
  EXPECT_EQ(ZELTDrvGetLastError(other), 2);
  ZELTDrvDisable(other);
  // The fixture model has it, and a control carries it.
  EXPECT_EQ(Set(48, 1), 0);
  EXPECT_EQ(Get(Item::zdmExtOutputEMFSpool), 1u);
}

// ---- After a set ------------------------------------------------------------------------------

TEST_F(StatusEngineTest, ASuccessfulSetLeavesNoPresetChosen) {
  // Option code 255 has no row in the preset item's value map: it is
  // stored as it is, the byte 0xFF.
  constexpr uint8_t kNoPreset = 255;
  for (uint32_t status : {22u, 23u, 30u}) {
    SCOPED_TRACE(status);
    Put(Item::zdmPresetNo, 3);
    ASSERT_EQ(Set(status, 1), 0);
    EXPECT_EQ(static_cast<uint8_t>(Get(Item::zdmPresetNo)), kNoPreset);
  }
  // A refused set leaves the preset as it was.
  Put(Item::zdmPresetNo, 3);
  ASSERT_EQ(Set(22, 5), -1);
  EXPECT_EQ(Get(Item::zdmPresetNo), 3u);
}

TEST_F(StatusEngineTest, TheUiModeMarkIsPutBack) {
  for (uint64_t mark : {1u, 0u}) {
    Put(Item::zdmUIModeChange, mark);
    Put(Item::zdmExtOutputDirection, 0);
    uint8_t changed[64];
    ASSERT_EQ(Set(22, 1, changed), 0);
    EXPECT_EQ(Get(Item::zdmUIModeChange), mark);
  }
}

TEST_F(StatusEngineTest, ThePrinterIsOpenedPerCallAndAlwaysClosed) {
  const int opened = HostOpenPrinterCount();
  Record out{};
  // Gets and sets, refused ones, and ones whose gates ask a capability.
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 22, out.data(), 1), 32);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 52, out.data(), 1), 32);
  EXPECT_EQ(Set(22, 1), 0);
  EXPECT_EQ(Set(22, 9), -1);
  EXPECT_EQ(Set(52, 1), 0);
  EXPECT_EQ(Set(38, 0), -1);
  Put(Item::zdmHiddenFunc3, 1);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 52, out.data(), 1), -1);
  EXPECT_EQ(Set(52, 1), -1);
  EXPECT_EQ(HostOpenPrinterCount(), opened);
  EXPECT_EQ(session_->printer, nullptr);
  // Without administer access the set goes through the default access.
  ASSERT_TRUE(HostSetPrinterAdministerAllowed(u"Zelt Sample Printer", false));
  Put(Item::zdmExtOutputDirection, 0);
  EXPECT_EQ(Set(22, 1), 0);
  EXPECT_EQ(Get(Item::zdmExtOutputDirection), 1u);
  EXPECT_EQ(HostOpenPrinterCount(), opened);
}

TEST_F(StatusEngineTest, RefusalsBeforeTheHandler) {
  struct Case {
    uint32_t status;
    bool nullData;
    int32_t error;
  };
  const Case cases[] = {
      {37, false, 2},   // not valid
      {80, false, 2},   // no record
      {263, false, 2},  // left out of the build
      {22, true, 5},    // no data
      {36, false, 100}, // no set handler
      {258, false, 100},
      {75, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Record r = Plain(0);
    EXPECT_EQ(ZELTDrvSetStatus(handle_, c.status, c.nullData ? nullptr : r.data(), nullptr, 0), -1);
    EXPECT_EQ(LastError(), c.error);
  }
  EXPECT_EQ(ZELTDrvSetStatus(0, 22, nullptr, nullptr, 0), -1);
  EXPECT_EQ(ZELTDrvGetStatus(0, 22, nullptr, 0), -1);
}

}  // namespace
