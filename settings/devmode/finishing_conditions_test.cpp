#include "settings/devmode/finishing_conditions.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "settings/devmode/finish_fixture_test.h"
#include "settings/model/module_codes.h"

namespace {

using Conditions = FinishTest;

// The handled ids: the seven-slot groups and the single items.
std::set<uint16_t> ExpectedHandledIds() {
  std::set<uint16_t> ids;
  for (uint16_t first : {730, 759, 775, 795, 803, 811, 876}) {
    for (uint16_t k = 0; k < 7; ++k) ids.insert(static_cast<uint16_t>(first + k));
  }
  for (uint16_t id = 771; id <= 774; ++id) ids.insert(id);
  for (uint16_t id = 787; id <= 792; ++id) ids.insert(id);
  for (uint16_t id = 819; id <= 830; ++id) ids.insert(id);
  for (uint16_t id : {832, 833}) ids.insert(id);
  for (uint16_t id = 835; id <= 846; ++id) ids.insert(id);
  for (uint16_t id = 870; id <= 875; ++id) ids.insert(id);
  return ids;
}

TEST(ConditionTable, NinetyOneHandledIds) {
  const uint16_t* ids = nullptr;
  const int n = ConditionHandledIds(&ids);
  ASSERT_EQ(n, 91);
  const std::set<uint16_t> expected = ExpectedHandledIds();
  EXPECT_EQ(std::set<uint16_t>(ids, ids + n), expected);
  for (int i = 1; i < n; ++i) EXPECT_LT(ids[i - 1], ids[i]);
}

// A setting in which many predicates are true: every finisher installed,
// A4 in every tray both ways, staple and punch on.
class BusyConditions : public Conditions {
 protected:
  void SetUp() override {
    Conditions::SetUp();
    for (int r = static_cast<int>(FinReader::SourceLct1); r < kFinReaderCount; ++r) Install(static_cast<FinReader>(r));
    for (const TrayItems& t : {kTray1Items, kTray2Items, kTray3Items, kTray4Items, kTray6Items, kTray7Items,
                               kLctItems, kManualItems, kMultiItems}) {
      Load(t, kA4, 0);
    }
    Load(kTray2Items, kA4, 1);
    Paper(kA4);
    Source(kBinAuto);
    Sheet(false);
    Staple(kStapleFree1);
    Punch(1);
  }
};

TEST_F(BusyConditions, UnhandledIdsAreZero) {
  const std::set<uint16_t> handled = ExpectedHandledIds();
  int ones = 0;
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    const auto item = static_cast<uint16_t>(id);
    const int value = Cond(item);
    ASSERT_TRUE(value == 0 || value == 1) << id;
    if (!handled.count(item)) {
      EXPECT_EQ(value, 0) << id;
    } else {
      ones += value;
    }
  }
  EXPECT_GT(ones, 20);  // the setting makes many handled ids true
  for (uint16_t id : {722, 863, 915, 723, 729, 737, 758, 766, 770, 782, 786, 793, 794, 802, 810, 818, 831, 834,
                      847, 869, 883, 914}) {
    EXPECT_EQ(Cond(id), 0) << id;
  }
}

TEST_F(Conditions, AnswersAreExactlyZeroOrOne) {
  // A spread of settings; every handled id answers 0 or 1 in each.
  const uint16_t* ids = nullptr;
  const int n = ConditionHandledIds(&ids);
  for (int seed = 0; seed < 40; ++seed) {
    buffer_.assign(buffer_.size(), 0);
    uint32_t x = 0x9E3779B9u * static_cast<uint32_t>(seed + 1);
    auto next = [&x]() {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      return x;
    };
    for (int r = 0; r < kFinReaderCount; ++r) Set(static_cast<FinReader>(r), next() % 3 == 0 ? next() % 300 : 0);
    Set(FinReader::StapleType, 0x20 + next() % 0x30);
    Set(FinReader::PunchType, next() % 70);
    Set(FinReader::DefaultSource, std::vector<int>{1, 2, 3, 4, 7, 11, 256, 261, 262, 263, 286}[next() % 11]);
    Paper(std::vector<int>{1, 5, 8, 9, 11, 12, 13, 93, 512, 517}[next() % 10]);
    Set(35, std::vector<int>{18, 144, 158, 162, 186}[next() % 5]);
    for (int i = 0; i < n; ++i) {
      const int value = Cond(ids[i]);
      EXPECT_TRUE(value == 0 || value == 1) << ids[i] << " seed " << seed;
    }
  }
}

// Ids 730 and 731 (group F4, short- and long-edge feed) with every option
// installed alone: only the five F4 options make them 1.
TEST_F(Conditions, GroupF4ItemsNeedF4Options) {
  const std::set<uint16_t> f4Items = {10102, 10098, 10099, 10100, 10101};
  for (int r = static_cast<int>(FinReader::SourceLct1); r < kFinReaderCount; ++r) {
    const auto option = static_cast<FinReader>(r);
    const int f4 = f4Items.count(FinReaderItemId(option)) ? 1 : 0;
    SCOPED_TRACE(FinReaderItemId(option));
    for (int orientation : {0, 1}) {
      buffer_.assign(buffer_.size(), 0);
      Paper(kA4);
      Source(kBinTray1);
      Load(kTray1Items, kA4, orientation);
      EXPECT_EQ(Cond(730), 0);
      EXPECT_EQ(Cond(731), 0);
      Install(option);
      EXPECT_EQ(Cond(730), orientation == 0 ? f4 : 0) << orientation;
      EXPECT_EQ(Cond(731), orientation == 1 ? f4 : 0) << orientation;
    }
  }
}

TEST_F(Conditions, SlotItemsFollowTheirGroup) {
  struct Case {
    uint16_t firstId;
    FinReader option;
  };
  const Case cases[] = {
      {730, FinReader::F4Fin1Dom}, {759, FinReader::F2Fin50},   {775, FinReader::F4DFin1Dom},
      {795, FinReader::F3Fin100},  {803, FinReader::F1FinMF},   {811, FinReader::F2CSlotA},
      {876, FinReader::D4Fin4Dom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstId);
    buffer_.assign(buffer_.size(), 0);
    Paper(kA4);
    Source(kBinTray1);
    Load(kTray1Items, kA4, 0);
    Sheet(false);
    Staple(kStapleNatural2);
    Punch(1);
    EXPECT_EQ(Cond(c.firstId), 0);
    EXPECT_EQ(Cond(c.firstId + 2), 1);  // paper listed: no installation test
    EXPECT_EQ(Cond(c.firstId + 5), 1);
    EXPECT_EQ(Cond(c.firstId + 6), 0);  // A4 is in every exclusion list
    Install(c.option);
    EXPECT_EQ(Cond(c.firstId + 0), 1);
    EXPECT_EQ(Cond(c.firstId + 1), 0);
    EXPECT_EQ(Cond(c.firstId + 3), 1);
    EXPECT_EQ(Cond(c.firstId + 4), 1);
  }
}

TEST_F(Conditions, BinItemsTestTheirTray) {
  struct Case {
    TrayItems tray;
    std::set<uint16_t> ids;
  };
  const Case cases[] = {
      {kTray1Items, {820, 821}},      {kTray2Items, {820, 822}},      {kTray3Items, {820, 823}},
      {kTray4Items, {820, 824, 829}}, {kLctItems, {820, 825, 830}},  {kTray6Items, {820, 832}},
      {kTray7Items, {820, 833}},      {kMultiItems, {826}},  // with the multi-purpose tray installed
  };
  const uint16_t binIds[] = {820, 821, 822, 823, 824, 825, 826, 829, 830, 832, 833};
  for (const Case& c : cases) {
    SCOPED_TRACE(FinReaderItemId(c.tray.paper));
    buffer_.assign(buffer_.size(), 0);
    Install(FinReader::SourceMulti);
    Paper(kB4);
    Load(c.tray, kB4, 1, /*locked=*/c.tray.paper == FinReader::TrayMultiPaper);
    for (uint16_t id : binIds) EXPECT_EQ(Cond(id), c.ids.count(id) ? 1 : 0) << id;
  }
}

// Items 820 (automatic selection), 822 (tray 2) and 826 (bypass) with the
// paper in one source tray only, locked or not, with and without a bypass
// tray installed.
TEST_F(Conditions, TrayItemsPerSourceTray) {
  constexpr FinReader kNone = FinReader::Count;
  struct Case {
    TrayItems tray;
    FinReader option;  // kNone: no source option installed
    bool locked;
    int auto820;
    int tray822;
    int bypass826;
  };
  const Case cases[] = {
      {kTray1Items, kNone, false, 1, 0, 0},  {kTray1Items, kNone, true, 0, 0, 0},
      {kTray2Items, kNone, false, 1, 1, 0},  {kTray2Items, kNone, true, 0, 1, 0},  // the lock only hides it from 820
      {kTray3Items, kNone, false, 1, 0, 0},  {kTray3Items, kNone, true, 0, 0, 0},
      {kTray4Items, kNone, false, 1, 0, 0},  {kTray4Items, kNone, true, 0, 0, 0},
      {kTray6Items, kNone, false, 1, 0, 0},  {kTray6Items, kNone, true, 0, 0, 0},
      {kTray7Items, kNone, false, 1, 0, 0},  {kTray7Items, kNone, true, 0, 0, 0},
      // The large-capacity items are tray 5 as well, which automatic
      // selection always considers.
      {kLctItems, kNone, false, 1, 0, 0},    {kLctItems, kNone, true, 0, 0, 0},
      {kLctItems, FinReader::SourceLct1, true, 0, 0, 0},
      // Bypass trays without their source option are no tray at all.
      {kMultiItems, kNone, false, 0, 0, 0},  {kManualItems, kNone, false, 0, 0, 0},
      {kMultiItems, FinReader::SourceManual, false, 0, 0, 0},  // bin 4 is the (empty) manual tray
      {kMultiItems, FinReader::SourceMulti, false, 1, 0, 1},
      {kMultiItems, FinReader::SourceMulti, true, 0, 0, 1},
      {kManualItems, FinReader::SourceManual, false, 1, 0, 1},
      {kManualItems, FinReader::SourceManual, true, 0, 0, 1},
      {kManualItems, FinReader::SourceMulti, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tray item " << FinReaderItemId(c.tray.paper) << " option "
                                    << (c.option == kNone ? 0 : FinReaderItemId(c.option)) << " locked "
                                    << c.locked);
    buffer_.assign(buffer_.size(), 0);
    if (c.option != kNone) Install(c.option);
    Paper(kB5);
    Load(c.tray, kB5, 0, c.locked);
    for (int32_t source : {kBinAuto, kBinTray2, kBinBypass}) {
      Source(source);  // the items do not depend on the selected source
      EXPECT_EQ(Cond(820), c.auto820) << source;
      EXPECT_EQ(Cond(822), c.tray822) << source;
      EXPECT_EQ(Cond(826), c.bypass826) << source;
    }
    // Another paper is in no tray.
    Paper(kA3);
    EXPECT_EQ(Cond(820) + Cond(822) + Cond(826), 0);
  }
}

TEST_F(Conditions, Items824And829Agree) {
  for (int paper : {kA4, kA3, kB5}) {
    for (int loaded : {kA4, kA3}) {
      for (int orientation : {0, 1}) {
        Paper(paper);
        Load(kTray4Items, loaded, orientation, orientation == 1);
        EXPECT_EQ(Cond(824), Cond(829));
        EXPECT_EQ(Cond(824), paper == loaded ? 1 : 0);
      }
    }
  }
}

TEST_F(Conditions, CoverTrayItems) {
  const std::pair<uint16_t, uint16_t> cases[] = {{836, 125}, {837, 123}, {838, 127}, {839, 1003}, {840, 408}};
  Source(kBinTray1);
  Load(kTray1Items, kA3, 1);
  Load(kTray2Items, kA3, 1);
  for (const auto& [id, trayItem] : cases) {
    SCOPED_TRACE(id);
    for (const auto& [otherId, otherItem] : cases) Set(otherItem, 0);
    EXPECT_EQ(Cond(id), 0);
    Set(trayItem, kBinTray2);
    for (const auto& [otherId, otherItem] : cases) EXPECT_EQ(Cond(otherId), otherId == id ? 1 : 0) << otherId;
    Set(trayItem, kBinAuto);
    EXPECT_EQ(Cond(id), 0);
  }
}

// Items 870 and 871 read the administrator's locked defaults, and only
// while the lock applies to defaults.
TEST_F(Conditions, LockedDefaults) {
  SettingItem* copyProtect = Item(79);
  SettingItem* tonerSave = Item(68);
  ItemWriteIn(lockDefault_.data(), copyProtect, 1);
  ItemWriteIn(lockDefault_.data(), tonerSave, 1);
  Set(79, 0);
  Set(68, 0);
  EXPECT_EQ(Cond(870), 0);
  EXPECT_EQ(Cond(871), 0);
  Set(10418, 1);
  EXPECT_EQ(Cond(870), 1);
  EXPECT_EQ(Cond(871), 1);
  ItemWriteIn(lockDefault_.data(), tonerSave, 0);
  Set(68, 1);  // the current value does not count
  EXPECT_EQ(Cond(871), 0);
  EXPECT_EQ(Cond(870), 1);
}

// The papers the conditions test are the effective paper, not dmPaperSize.
int AnswerSizeClass2(SettingsInstance*, uint32_t event, void* data, void*) {
  if (event != kUcfEventAutoPaperSize) return 0;
  *static_cast<uint64_t*>(data) = 2;
  return 1;
}

TEST_F(Conditions, PaperIsTheEffectivePaperSize) {
  Set(8, kA4);  // dmPaperSize
  Load(kTray1Items, kA3, 0);
  Set(46, 1024);  // the same as the document
  EXPECT_EQ(Cond(821), 0);
  Set(8, kA3);
  EXPECT_EQ(Cond(821), 1);
  Set(8, kA4);
  Set(46, kA3);
  EXPECT_EQ(Cond(821), 1);
  // Automatic output sizes ask the feature modules for the size class.
  UcfModule rows[] = {{0, nullptr, nullptr, nullptr, &AnswerSizeClass2}};
  UcfModuleTable table{rows, 1};
  state_->modules = &table;
  Set(46, 1025);
  EXPECT_EQ(Cond(821), 1);  // class 2 in a metric region: A3
  state_->modules = nullptr;
  EXPECT_EQ(Cond(821), 0);  // no answer: A4
}

TEST_F(Conditions, ModelClass18HasNoSizeClasses) {
  Set(35, 18);
  model_.modelClass = 18;
  Load(kTray1Items, kA4, 0);
  Load(kTray2Items, kA3, 0);
  for (int32_t paper = 0; paper <= 1100; ++paper) {
    Paper(paper);
    for (uint16_t id = 842; id <= 846; ++id) ASSERT_EQ(Cond(id), 0) << id << " paper " << paper;
  }
}

TEST_F(Conditions, AutoFitItemFollowsTheItemStore) {
  EXPECT_EQ(Cond(841), ItemAutoFitReplacesPaper(I()));
  EXPECT_EQ(Cond(841), 0);
}

}  // namespace

namespace {

// Instances without a buffer (modes 4 and above) or without anything at all
// answer without touching memory they do not have.
TEST_F(Conditions, InstancesWithoutDataAnswerSafely) {
  const uint16_t* ids = nullptr;
  const int n = ConditionHandledIds(&ids);
  inst_.buffer = nullptr;
  for (int i = 0; i < n; ++i) {
    const int value = Cond(ids[i]);
    EXPECT_TRUE(value == 0 || value == 1) << ids[i];
  }
  inst_.buffer = buffer_.data();
  for (int i = 0; i < n; ++i) {
    const int value = RuleEvaluateCondition(nullptr, ids[i]);
    EXPECT_TRUE(value == 0 || value == 1) << ids[i];
  }
}

}  // namespace
