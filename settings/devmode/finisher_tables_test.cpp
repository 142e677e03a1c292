/*
 * Checks the compiled-in finisher tables, the group tests, the size-class and tray rules and the
 * cached item readers. The table data tests call the lookups with plain paper codes and need no
 * instance. The FinisherTables tests write setting items into the fixture's buffer, set a machine
 * id or a paper where a rule depends on one, and then ask the predicates, which read the same
 * buffer back. Loops that install options zero the buffer before a case, since an option left over
 * from the previous one would still count. The last tests look straight into the reader slots of
 * the instance state, to tell a cached read from a fresh lookup.
 */
#include "settings/devmode/finisher_tables.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/kernel.h"
#include "settings/devmode/finish_fixture_test.h"
#include "settings/instance/instance_cache.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_test_support_test.h"

namespace {

using FinisherTables = FinishTest;

// Holds the FinGroup values before Count, copied by hand. A group added to the enum stays outside
// the loops below until it is added here too.
constexpr FinGroup kAllGroups[] = {FinGroup::BF, FinGroup::T15, FinGroup::F1,  FinGroup::F2C, FinGroup::F2,
                                   FinGroup::F3, FinGroup::F4D, FinGroup::F4,  FinGroup::D3,  FinGroup::D4,
                                   FinGroup::T14, FinGroup::K1, FinGroup::K2K3};
// Groups whose exclusion list is expected to hold A4. The same seven own the seven-slot id ranges
// in finishing_conditions.cpp.
constexpr FinGroup kExclusionGroups[] = {FinGroup::F1,  FinGroup::F2C, FinGroup::F2, FinGroup::F3,
                                         FinGroup::F4D, FinGroup::F4,  FinGroup::D4};

// Counts the entries before the ending 0, so a repeated code counts twice. The list must be
// non-null and ended, because the loop has no other stop.
int ListLength(const int16_t* list) {
  int n = 0;
  while (list[n] != 0) ++n;
  return n;
}

TEST(FinisherTableData, ListsAreEndedAndCarryOnlyPositiveCodes) {
  for (FinGroup group : kAllGroups) {
    SCOPED_TRACE(static_cast<int>(group));
    const int16_t* base = FinBaseList(group);
    // Has to be an ASSERT: ListLength reads through the pointer, so a missing list must end the
    // test here.
    ASSERT_NE(base, nullptr);
    const int n = ListLength(base);
    EXPECT_GT(n, 0);
    // T15's list, checked below, reaches this bound of 14.
    EXPECT_LE(n, 14);
    // Entries are signed 16-bit values, so a code above 32767 would turn negative and fail here.
    for (int i = 0; i < n; ++i) EXPECT_GT(base[i], 0);
  }
  EXPECT_EQ(ListLength(FinLargePaperList()), 9);
  EXPECT_EQ(ListLength(FinBaseList(FinGroup::F4)), 13);  // with Legal twice, as the device has it
  EXPECT_EQ(ListLength(FinBaseList(FinGroup::T15)), 14);
  EXPECT_EQ(ListLength(FinExclusionList(FinGroup::F4D)), 11);
}

// The base lists leave A5 out even for groups that do feed it. FinPaperInExtended adds it group by
// group, as the extended list test shows.
TEST(FinisherTableData, A4IsEverywhereA5NowhereInTheBaseLists) {
  for (FinGroup group : kAllGroups) {
    SCOPED_TRACE(static_cast<int>(group));
    EXPECT_EQ(FinPaperInBase(group, kA4), 1);
    EXPECT_EQ(FinPaperInBase(group, kA5), 0);
  }
  // So the punch fallback never holds for A4.
  for (FinGroup group : kExclusionGroups) {
    SCOPED_TRACE(static_cast<int>(group));
    // 0 means the paper is on the exclusion list. A group that had no list at all would not pass
    // as excluding A4.
    EXPECT_EQ(FinPaperOutsideExclusion(group, kA4), 0);
  }
}

TEST(FinisherTableData, ListMembership) {
  struct Case {
    FinGroup group;
    int32_t paper;
    int base;
  };
  // Paper 0 must not match, although a 0 ends the list: the terminator is not an entry. 0x10009
  // keeps 0x0009 in its low 16 bits, which is the code of A4, so F1 lists it.
  const Case cases[] = {
      {FinGroup::BF, kB5, 0},   {FinGroup::BF, 14, 1},     {FinGroup::BF, 514, 0},   {FinGroup::T14, 514, 0},
      {FinGroup::T14, 7, 1},    {FinGroup::T15, 512, 1},   {FinGroup::F1, 512, 0},   {FinGroup::F1, 93, 1},
      {FinGroup::F4D, 514, 0},  {FinGroup::F4D, kLegal, 1}, {FinGroup::F4, 512, 1},  {FinGroup::F4, 517, 0},
      {FinGroup::D3, 93, 1},    {FinGroup::D3, 514, 0},    {FinGroup::D4, 517, 1},   {FinGroup::K1, 513, 1},
      {FinGroup::K2K3, 93, 1},  {FinGroup::K2K3, 0, 0},    {FinGroup::F1, 0x10009, 1},  // low 16 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.group) << " paper " << c.paper);
    EXPECT_EQ(FinPaperInBase(c.group, c.paper), c.base);
  }
  EXPECT_EQ(FinPaperIsLarge(512), 1);
  EXPECT_EQ(FinPaperIsLarge(kA4), 0);
  // A null list holds no paper. Groups without a list of their own depend on this answer.
  EXPECT_EQ(PaperListContains(nullptr, kA4), 0);
}

TEST_F(FinisherTables, ExtendedListsAddA5AndHlt) {
  struct Case {
    FinGroup group;
    FinReader install;  // Count: nothing installed
    int a5;
    int hlt;
  };
  constexpr FinReader kNothing = FinReader::Count;
  // The rows pair a group with and without an option where that changes the answer. F1, F2C, F2
  // and F3 take A5 at once but HLT only once installed, F4D gains HLT but not A5, and F4 and D4
  // take both with nothing installed. For K2K3 the option itself matters: K3Fin3000 leaves HLT at
  // 0, K2Fin2000NoPunch turns it to 1.
  const Case cases[] = {
      {FinGroup::F1, kNothing, 1, 0},           {FinGroup::F1, FinReader::F1Fin1NE, 1, 1},
      {FinGroup::F2C, kNothing, 1, 0},          {FinGroup::F2C, FinReader::F2CSlotD, 1, 1},
      {FinGroup::F2, kNothing, 1, 0},           {FinGroup::F2, FinReader::F2Fin50, 1, 1},
      {FinGroup::F3, kNothing, 1, 0},           {FinGroup::F3, FinReader::F3Fin100, 1, 1},
      {FinGroup::F4D, kNothing, 0, 0},          {FinGroup::F4D, FinReader::F4DFin2Dom, 0, 1},
      {FinGroup::F4, kNothing, 1, 1},           {FinGroup::D4, kNothing, 1, 1},
      {FinGroup::K2K3, kNothing, 1, 0},         {FinGroup::K2K3, FinReader::K3Fin3000, 1, 0},
      {FinGroup::K2K3, FinReader::K2Fin2000NoPunch, 1, 1},
      {FinGroup::BF, FinReader::BfFinBF, 0, 0}, {FinGroup::T15, FinReader::T15Type15, 0, 0},
      {FinGroup::D3, FinReader::D3Fin3Dom, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.group) << " install " << static_cast<int>(c.install));
    // Without this the option of the previous row would still be installed, and a kNothing row
    // would wrongly get HLT.
    buffer_.assign(buffer_.size(), 0);
    // kNothing is the Count value, which names no item, so there is nothing to write for it.
    if (c.install != kNothing) Install(c.install);
    EXPECT_EQ(FinPaperInExtended(I(), c.group, kA5), c.a5);
    EXPECT_EQ(FinPaperInExtended(I(), c.group, kHlt), c.hlt);
    EXPECT_EQ(FinPaperInExtended(I(), c.group, kA4), 1);
    // A6 stands for a paper that is in neither the base list nor the extension. It must stay out
    // whatever is installed.
    EXPECT_EQ(FinPaperInExtended(I(), c.group, kA6), 0);
  }
}

TEST_F(FinisherTables, EveryMemberInstallsItsGroup) {
  for (FinGroup group : kAllGroups) {
    for (FinReader member : FinGroupMembers(group)) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(group) << " member " << FinReaderItemId(member));
      buffer_.assign(buffer_.size(), 0);
      // With the buffer zeroed the group must read as absent. That ties the 1 below to this one
      // member.
      EXPECT_EQ(FinGroupInstalled(I(), group), 0);
      Install(member);
      EXPECT_EQ(FinGroupInstalled(I(), group), 1);
    }
  }
}

TEST_F(FinisherTables, SharedOptionsInstallSeveralGroups) {
  struct Case {
    FinReader option;
    // The complete set of groups the option installs. Groups left out are expected to answer 0, so
    // a wrongly shared option fails as well as a missing one.
    std::set<FinGroup> groups;
  };
  const Case cases[] = {
      {FinReader::F2Fin2EU, {FinGroup::F2, FinGroup::F2C}},
      {FinReader::F2Fin50, {FinGroup::F2}},
      {FinReader::F4Fin1Dom, {FinGroup::F4, FinGroup::F4D}},
      {FinReader::F4Fin4NE, {FinGroup::F4, FinGroup::F4D, FinGroup::D4}},
      {FinReader::F4DFin2Dom, {FinGroup::F4D}},
      {FinReader::D4Fin4Dom, {FinGroup::D4}},
      {FinReader::F3Fin3NoPunch, {FinGroup::F3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FinReaderItemId(c.option));
    buffer_.assign(buffer_.size(), 0);
    Install(c.option);
    for (FinGroup group : kAllGroups) {
      // For F4Fin4NE this expects 1 from F4, F4D and D4 and 0 from the other ten groups.
      EXPECT_EQ(FinGroupInstalled(I(), group), c.groups.count(group) ? 1 : 0) << static_cast<int>(group);
    }
  }
}

// The buffer is not cleared between the steps, so the installs add up. One option can be the
// no-punch option of several groups: F4DFin4NoPunch answers for F4D, F4 and D4.
TEST_F(FinisherTables, NoPunchOptions) {
  Install(FinReader::F4DFin4NoPunch);
  EXPECT_EQ(FinGroupNoPunchInstalled(I(), FinGroup::F4D), 1);
  EXPECT_EQ(FinGroupNoPunchInstalled(I(), FinGroup::F4), 1);
  EXPECT_EQ(FinGroupNoPunchInstalled(I(), FinGroup::D4), 1);
  Install(FinReader::F2CSlotD);
  EXPECT_EQ(FinGroupNoPunchInstalled(I(), FinGroup::F2C), 0);  // F2C tests none
  EXPECT_EQ(FinGroupNoPunchInstalled(I(), FinGroup::F2), 1);
  // Two no-punch options are installed by now, and neither belongs to K2K3.
  EXPECT_EQ(FinGroupNoPunchInstalled(I(), FinGroup::K2K3), 0);
  Install(FinReader::K3Fin3000NoPunch);
  EXPECT_EQ(FinGroupNoPunchInstalled(I(), FinGroup::K2K3), 1);
}

// ---------------------------------------------------------------------------
// Size classes

TEST_F(FinisherTables, PaperSizeClassesByMachineId) {
  struct Case {
    uint32_t machine;
    int32_t paper;
    int sizeClass;
  };
  // The same paper can change class with the machine: 512 has class 0 under 144 and class 1 under
  // 162. Under 18, 0 and 145 the papers tried here get class 0.
  const Case cases[] = {
      {144, kA3, 1}, {144, kLegal, 1}, {144, kA4, 2},  {144, kLetter, 2}, {144, kA5, 3},  {144, 393, 3},
      {144, 448, 3}, {144, 512, 0},    {144, 394, 0},  {158, kB4, 1},     {186, kLetter, 2}, {186, 256, 3},
      {162, 512, 1},  // its first row wins over the later class-3 row
      {162, kA3, 1}, {162, kA4, 2},    {162, 93, 3},   {162, 999, 0},
      {18, kA3, 0},  {18, kA4, 0},     {0, kA4, 0},    {145, kA4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.machine << " paper " << c.paper);
    // Item 35 selects the table. Both it and the paper are overwritten in each pass, so the buffer
    // needs no clearing here.
    Set(35, c.machine);
    EXPECT_EQ(RulePaperSizeClass(I(), c.paper), c.sizeClass);
    Paper(c.paper);
    // Class 0 has no predicate of its own: such a paper shows as three zeros.
    for (uint8_t k = 1; k <= 3; ++k) EXPECT_EQ(RuleIsPaperSizeClass(I(), k), c.sizeClass == k ? 1 : 0);
  }
}

TEST_F(FinisherTables, TrayListsByMachineId) {
  Load(kTray7Items, kA3, 0);
  Load(kLctItems, kB4, 0);
  Set(35, 144);
  EXPECT_EQ(RuleTrayHasPaperFeed(I(), kA3, 0), 1);
  EXPECT_EQ(RuleTrayHasPaperFeed(I(), kA3, 1), 0);
  EXPECT_EQ(RuleTrayHasPaperFeed(I(), kB4, 0), 1);  // tray 5 reads the large-capacity items
  EXPECT_EQ(RuleTrayHasClassFeed(I(), 1, 0), 1);
  // The loaded papers, A3 and B4, are both class 1, so class 2 finds nothing.
  EXPECT_EQ(RuleTrayHasClassFeed(I(), 2, 0), 0);
  // The loaded trays stay as they are and only the machine id changes, so a different answer comes
  // from the tray list alone.
  for (uint32_t machine : {158u, 162u, 186u}) {
    SCOPED_TRACE(machine);
    Set(35, machine);
    EXPECT_EQ(RuleTrayHasPaperFeed(I(), kA3, 0), 0);  // tray 7 is not in their list
    EXPECT_EQ(RuleTrayHasPaperFeed(I(), kB4, 0), 1);
  }
  Set(35, 18);
  EXPECT_EQ(RuleTrayHasPaperFeed(I(), kB4, 0), 0);
  EXPECT_EQ(RuleTrayHasClassFeed(I(), 1, 0), 0);
  // Locks do not matter here.
  Set(35, 144);
  Set(FinReader::TrayLock6, 1);
  EXPECT_EQ(RuleTrayHasPaperFeed(I(), kA3, 0), 1);
}

TEST_F(FinisherTables, BypassFree) {
  struct Case {
    uint32_t trayItem;
    uint32_t selectItem;  // 0: none needed
  };
  const Case cases[] = {
      {13, 0},    {125, 65}, {123, 64},  {127, 66},  {408, 70},  {1003, 69},
      {997, 69},  {998, 69}, {999, 69},  {1005, 69}, {1006, 69}, {1007, 69}, {1008, 69},
  };
  // Item 13 is still 0 in a fresh buffer, which is not the bypass bin (4), so the answer starts at
  // 1.
  EXPECT_EQ(RuleBypassFree(I()), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trayItem);
    buffer_.assign(buffer_.size(), 0);
    Set(c.trayItem, kBinBypass);
    if (c.selectItem != 0) {
      // A cover, mark sheet or chapter tray counts only while its select item is on. With 125 set
      // to the bypass the answer stays 1 until 65 is set. The main source, item 13, has no such
      // switch and blocks at once.
      EXPECT_EQ(RuleBypassFree(I()), 1);
      Set(c.selectItem, 1);
    }
    EXPECT_EQ(RuleBypassFree(I()), 0);
  }
  buffer_.assign(buffer_.size(), 0);
  Set(1009, kBinBypass);  // wdmChapterUseTray8 is not looked at
  // Chapters are switched on so that the 1 below cannot come from an inactive source.
  Set(69, 1);
  EXPECT_EQ(RuleBypassFree(I()), 1);
}

TEST_F(FinisherTables, SizeClassFeedChecks) {
  Set(35, 144);
  Source(kBinTray1);
  // Class 1 (A3): only in the sheet's own direction.
  Paper(kA3);
  // Tray 2 holds the sheet short-edge. The same load serves 846 for Sheet(false) and 845 for
  // Sheet(true), so the sheet direction decides which id holds.
  Load(kTray2Items, kA3, 0);
  Sheet(false);
  EXPECT_EQ(Cond(846), 1);
  EXPECT_EQ(Cond(845), 0);
  Sheet(true);
  EXPECT_EQ(Cond(845), 1);
  EXPECT_EQ(Cond(846), 0);
  // Turning the paper in the tray removes the last match for 845. This A3 load stays in tray 2 for
  // the steps below and, being long-edge, cannot help them.
  Load(kTray2Items, kA3, 1);
  EXPECT_EQ(Cond(845), 0);
  // Class 2 (A4): the other direction asks for any class-1 paper short-edge.
  Paper(kA4);
  Load(kTray1Items, kA4, 0);
  Sheet(false);
  EXPECT_EQ(Cond(846), 1);
  EXPECT_EQ(Cond(845), 0);
  // B4 is class 1 and lies short-edge, so the direction that failed above is now served without
  // any change to the A4 tray.
  Load(kTray3Items, kB4, 0);
  EXPECT_EQ(Cond(845), 1);
  // A bypass source stops every check.
  Source(kBinBypass);
  EXPECT_EQ(Cond(845), 0);
  EXPECT_EQ(Cond(846), 0);
  Source(kBinTray1);
  // Class 3 (A5): class 1 or class 2 paper short-edge anywhere in the list.
  Paper(kA5);
  // No tray holds A5 itself. The short-edge B4 in tray 3 and A4 in tray 1 are enough.
  EXPECT_EQ(Cond(845), 1);
  Load(kTray3Items, kB4, 1);
  EXPECT_EQ(Cond(846), 1);  // A4 short-edge in tray 1
  // Now trays 1, 2 and 3 all hold their paper long-edge, and no larger sheet is left to match.
  Load(kTray1Items, kA4, 1);
  EXPECT_EQ(Cond(846), 0);
  // Class 0: never.
  Paper(999);
  EXPECT_EQ(Cond(845), 0);
}

// ---------------------------------------------------------------------------
// Cached readers

TEST(FinisherReaderData, EveryReaderNamesAnItem) {
  ItemTableCopy copy;
  ASSERT_EQ(ItemTableMakeCopy(copy), 1);
  SettingsInstance inst;
  ItemTableAttach(inst, copy);
  // Walks the reader enum by value. An id in finish_readers.def that the item table lacks fails
  // here under its own number.
  for (int i = 0; i < kFinReaderCount; ++i) {
    const uint16_t id = FinReaderItemId(static_cast<FinReader>(i));
    SCOPED_TRACE(id);
    EXPECT_NE(ItemFind(&inst, id), nullptr);
  }
  EXPECT_EQ(FinReaderItemId(FinReader::Count), 0);
}

TEST_F(FinisherTables, FirstReadFillsTheSlotLaterReadsSkipTheLookup) {
  // Looks at the slot itself, without going through FinRead, which would fill it.
  const auto slot = [this](FinReader r) { return state_->finishReaders[static_cast<int>(r)]; };
  Set(FinReader::Tray2Paper, kA3);
  Set(FinReader::F4Fin4EU, 1);
  // Writing an item fills no slot; the first read does.
  EXPECT_EQ(slot(FinReader::Tray2Paper), nullptr);
  EXPECT_EQ(FinRead(I(), FinReader::Tray2Paper), static_cast<uint64_t>(kA3));
  EXPECT_EQ(slot(FinReader::Tray2Paper), Item(10176));
  // Readers of the same item for different groups keep their own slots.
  EXPECT_EQ(FinReadBit(I(), FinReader::F4Fin4EU), 1);
  EXPECT_EQ(slot(FinReader::F4Fin4EU), Item(10099));
  EXPECT_EQ(slot(FinReader::F4DFin4EU), nullptr);
  EXPECT_EQ(slot(FinReader::D4Fin4EU), nullptr);

  // With the item table out of reach, only readers with a filled slot still
  // answer: they make no lookup, and they read the current value.
  inst_.items = nullptr;
  Set(10176, kA4);  // a write needs the table: it does nothing now
  // Writes through the kept descriptor straight into the buffer, which needs no table. Reading B5
  // back instead of A3 shows that the slot keeps the place of the value and not the value.
  ItemWriteIn(buffer_.data(), slot(FinReader::Tray2Paper), kB5);
  EXPECT_EQ(FinRead(I(), FinReader::Tray2Paper), static_cast<uint64_t>(kB5));
  EXPECT_EQ(FinReadBit(I(), FinReader::F4Fin4EU), 1);
  // The item behind this reader is still 1, but with an empty slot and no table the read falls
  // back to 0.
  EXPECT_EQ(FinReadBit(I(), FinReader::F4DFin4EU), 0);
  // A failed lookup leaves the slot empty, so no false descriptor is kept for later reads.
  EXPECT_EQ(slot(FinReader::F4DFin4EU), nullptr);
}

TEST_F(FinisherTables, ReaderWithoutStateStillAnswers) {
  Set(FinReader::Tray1Paper, kA4);
  // Without a state there is no slot to fill. The reader then finds the item through the table and
  // still returns its value.
  inst_.state = nullptr;
  EXPECT_EQ(FinRead(I(), FinReader::Tray1Paper), static_cast<uint64_t>(kA4));
  EXPECT_EQ(FinRead(nullptr, FinReader::Tray1Paper), 0u);
  EXPECT_EQ(FinRead(I(), FinReader::Count), 0u);
  // state_ kept ownership all along; the instance's plain pointer is put back before the fixture
  // is torn down.
  inst_.state = state_.get();
}

// Pins the tick count, so the time an instance spends parked is what the test sets and not how
// long the run takes.
class FinisherReaderCache : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    HostSetTickCount(200000);
  }
  void TearDown() override {
    // The base teardown runs while the tick count is still pinned; the real clock comes back last.
    InstanceTest::TearDown();
    HostResumeTickCount();
  }
};

TEST_F(FinisherReaderCache, SlotsSurviveAParkedAndReusedInstance) {
  PRINTER_INFO_2W info = Info(u"Finisher Printer");
  HANDLE printer = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(7));
  SettingsInstance* inst = InstCreateWithInfo(printer, nullptr, nullptr, 4, kInstKindApiHandle, 0, &info);
  ASSERT_NE(inst, nullptr);
  ASSERT_NE(inst->state, nullptr);
  for (const SettingItem* s : inst->state->finishReaders) EXPECT_EQ(s, nullptr);
  FinRead(inst, FinReader::DefaultSource);
  FinRead(inst, FinReader::K3Fin3000NoPunch);
  // Kept for comparison after the reuse: equal pointers there mean the slots were neither cleared
  // nor filled anew.
  SettingItem* source = inst->state->finishReaders[static_cast<int>(FinReader::DefaultSource)];
  SettingItem* noPunch = inst->state->finishReaders[static_cast<int>(FinReader::K3Fin3000NoPunch)];
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->id, 13u);
  EXPECT_EQ(noPunch->id, 10081u);

  // Releasing parks the instance instead of freeing it. The create call 100 ticks later passes
  // kInstFlagReuse and must get the same object back.
  InstRelease(inst);
  HostAdvanceTickCount(100);
  SettingsInstance* again =
      InstCreateWithInfo(printer, nullptr, nullptr, kInstFlagReuse | 4, kInstKindApiHandle, 0, &info);
  ASSERT_EQ(again, inst);
  EXPECT_EQ(again->state->finishReaders[static_cast<int>(FinReader::DefaultSource)], source);
  EXPECT_EQ(again->state->finishReaders[static_cast<int>(FinReader::K3Fin3000NoPunch)], noPunch);
  // Orientation was not read before the parking, and reuse must not fill its slot either.
  EXPECT_EQ(again->state->finishReaders[static_cast<int>(FinReader::Orientation)], nullptr);

  // A new instance (these flags never take a parked one) starts with empty
  // slots.
  SettingsInstance* other = InstCreateWithInfo(printer, nullptr, nullptr, 4, kInstKindApiHandle, 0, &info);
  ASSERT_NE(other, again);
  for (const SettingItem* s : other->state->finishReaders) EXPECT_EQ(s, nullptr);
  // Both are destroyed rather than released, so neither stays parked for a later test to pick up.
  InstDestroy(other, kInstReleaseDestroy);
  InstDestroy(again, kInstReleaseDestroy);
}

}  // namespace
