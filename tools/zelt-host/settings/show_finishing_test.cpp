// The host program's finishing view on a full instance of the sample
// printer: the host's finisher (group F1, FIN1NA) and tray loading, and the
// staple and punch answers for papers and trays.
#include "tools/zelt-host/settings/show_finishing.h"

#include <gtest/gtest.h>

#include "platform/spooler.h"
#include "settings/devmode/bin_matching.h"
#include "settings/devmode/finisher_tables.h"
#include "settings/devmode/finishing_conditions.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/devmode/staple_punch.h"
#include "settings/instance/instance_create.h"
#include "settings/model/settings_instance.h"

namespace {

class HostFinishing : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    // The host program runs as the printer-interface DLL does.
    SettingsSetFlavour(SettingsFlavour::Interface);
    inst_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindInterface, 0, nullptr, nullptr);
    ASSERT_NE(inst_, nullptr);
    ASSERT_NE(inst_->buffer, nullptr);
    HostSetUpFinishing(inst_);
  }
};

TEST(HostFinishingNames, PapersAndTrays) {
  struct Case {
    const char* name;
    int32_t code;
  };
  const Case papers[] = {
      {"A4", 9},    {"a4", 9},   {"LETTER", 1}, {"Legal", 5}, {"16k", 93},  {"F", 514},  {"8K", 517},
      {"517", 517}, {"9", 9},    {"65535", 0xFFFF},
      {"", -1},     {"A4x", -1}, {"0", -1},     {"65536", -1}, {"-9", -1},  {"9x", -1}, {"99999999999999999999", -1},
  };
  for (const Case& c : papers) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HostPaperCode(c.name), c.code);
  }
  const Case trays[] = {
      {"auto", kBinAuto},   {"AUTO", kBinAuto},   {"tray1", kBinTray1},         {"tray2", kBinTray2},
      {"tray3", kBinTray3}, {"Tray4", kBinTray4}, {"tray5", kBinTray5},         {"tray7", kBinTray7},
      {"lct", kBinLargeCapacity},                 {"bypass", kBinBypass},       {"286", kBinExternal1},
      {"tray8", -1},        {"tray", -1},         {"", -1},
  };
  for (const Case& c : trays) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HostBinCode(c.name), c.code);
  }
  // Names the view prints lead back to their code.
  for (int32_t paper : {1, 5, 8, 9, 11, 93, 514, 517}) EXPECT_EQ(HostPaperCode(HostPaperName(paper)), paper);
  for (int32_t bin : {1, 2, 3, 4, 7, 11, 256, 261}) EXPECT_EQ(HostBinCode(HostBinName(bin)), bin);
  EXPECT_EQ(HostPaperName(4711), nullptr);
  EXPECT_EQ(HostBinName(5), nullptr);
}

TEST_F(HostFinishing, OnlyTheHostFinisherIsInstalled) {
  for (int g = 0; g < static_cast<int>(FinGroup::Count); ++g) {
    const auto group = static_cast<FinGroup>(g);
    EXPECT_EQ(FinGroupInstalled(inst_, group), group == FinGroup::F1 ? 1 : 0) << g;
  }
  EXPECT_EQ(FinGroupNoPunchInstalled(inst_, FinGroup::F1), 0);
}

// Trays: 1 A4 short-edge, 2 A4 long-edge, 3 A3 short-edge, 4 Letter
// long-edge and locked, bypass (multi-purpose) A5 short-edge; cover tray on
// bypass, mark sheet tray on tray 2. Portrait sheet, no staple or punch.
TEST_F(HostFinishing, ConditionItems) {
  struct Case {
    const char* paper;
    const char* tray;
    uint16_t id;
    int expected;
  };
  const Case cases[] = {
      {"A4", "auto", 803, 1},   {"A4", "auto", 804, 1},   {"A4", "auto", 805, 1},   {"A4", "auto", 808, 1},
      {"A4", "auto", 809, 0},   {"A4", "auto", 819, 0},   {"A4", "auto", 820, 1},   {"A4", "auto", 821, 1},
      {"A4", "auto", 822, 1},   {"A4", "auto", 823, 0},   {"A4", "auto", 824, 0},   {"A4", "auto", 826, 0},
      {"A4", "tray1", 804, 0},  {"A4", "tray2", 803, 0},  {"A4", "tray2", 804, 1},
      {"A3", "auto", 803, 1},   {"A3", "auto", 804, 0},   // a large paper never feeds long-edge first
      {"A3", "auto", 809, 1},   {"A3", "auto", 823, 1},
      {"Letter", "auto", 820, 0},  // only in the locked tray 4
      {"Letter", "auto", 824, 1},  {"Letter", "tray4", 804, 1},  {"Letter", "auto", 804, 0},
      {"A5", "bypass", 826, 1}, {"A5", "bypass", 805, 0}, {"A5", "bypass", 808, 1}, {"A5", "bypass", 803, 1},
      {"A5", "auto", 820, 1},  // automatic selection takes the installed multi-purpose tray
      {"A6", "auto", 808, 0},   {"A6", "auto", 820, 0},
      // Cover tray (bypass: A5 short-edge) and mark sheet tray (tray 2: A4
      // long-edge) against the main source; automatic selection means tray 1.
      {"A4", "auto", 836, 0},   {"A4", "bypass", 836, 1}, {"A4", "auto", 837, 0},   {"A4", "tray2", 837, 1},
      {"A4", "tray1", 837, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << " " << c.tray << " id " << c.id);
    HostSetFinishingJob(inst_, HostPaperCode(c.paper), HostBinCode(c.tray), false, 0, false);
    EXPECT_EQ(RuleEvaluateCondition(inst_, c.id), c.expected);
  }
}

TEST_F(HostFinishing, StapleAndPunchAnswers) {
  struct Case {
    const char* paper;
    const char* tray;
    bool punch;
    uint16_t type;
    int portrait;
    int landscape;
    int feedPortrait;
    int feedLandscape;
  };
  constexpr int N = kFeedClassNone, S = kFeedClassShortEdge, L = kFeedClassLongEdge, E = kFeedClassEither;
  const Case cases[] = {
      // A4 short-edge from tray 1: natural positions on a portrait sheet,
      // crossed ones on a landscape sheet.
      {"A4", "tray1", false, kStapleNatural2, 1, 0, S, L},
      {"A4", "tray1", false, kStapleCrossed2, 0, 1, L, S},
      {"A4", "tray1", false, kStapleNatural1, 1, 0, S, L},
      {"A4", "tray1", false, kStapleCrossed1, 0, 1, L, S},
      {"A4", "tray1", false, kStapleFixed, 1, 1, S, S},
      {"A4", "tray1", false, kStapleFree1, 1, 1, E, E},
      {"A4", "tray1", false, 0x45, 0, 0, N, N},
      {"A4", "tray2", false, kStapleFixed, 0, 0, S, S},  // the fixed position needs a short-edge tray
      {"A4", "tray2", false, kStapleNatural2, 0, 1, S, L},
      // Automatic selection offers both feeds.
      {"A4", "auto", false, kStapleNatural2, 1, 1, S, L},
      {"A4", "auto", false, kStapleCrossed3, 1, 1, L, S},
      // Punch: FIN1NA admits 1-3 and 17-19.
      {"A4", "tray1", true, 1, 1, 0, S, L},
      {"A4", "tray1", true, 3, 0, 1, L, S},
      {"A4", "tray1", true, 17, 0, 0, S, L},  // A4 is in the exclusion list: no side punch fallback
      {"A3", "tray3", true, 17, 1, 0, S, L},
      {"A4", "tray2", true, 17, 0, 1, S, L},
      {"A4", "tray2", true, 19, 1, 0, L, S},
      {"A4", "auto", true, 33, 0, 0, S, L},
      {"A4", "auto", true, 49, 0, 0, S, L},
      {"A4", "auto", true, 66, 0, 0, E, E},
      // Letter only in the locked tray 4.
      {"Letter", "auto", false, kStapleNatural2, 0, 0, S, L},
      {"Letter", "tray4", false, kStapleNatural2, 0, 1, S, L},
      // A5 is only in the extended list: punch yes, staple no.
      {"A5", "bypass", false, kStapleNatural2, 0, 0, S, L},
      {"A5", "bypass", true, 1, 1, 0, S, L},
      // A6 is in no list of group F1.
      {"A6", "auto", false, kStapleFree1, 0, 0, N, N},
      {"A3", "auto", false, kStapleFixed, 1, 1, S, S},
      {"A3", "tray1", false, kStapleNatural2, 0, 0, S, L},  // tray 1 holds A4
      {"Legal", "tray1", false, kStapleFree1, 0, 0, E, E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << " " << c.tray << (c.punch ? " punch " : " staple ") << c.type);
    const HostFinishingAnswer a = HostFinishingAsk(inst_, HostPaperCode(c.paper), HostBinCode(c.tray), c.punch, c.type);
    EXPECT_EQ(a.allowed[0], c.portrait);
    EXPECT_EQ(a.allowed[1], c.landscape);
    EXPECT_EQ(a.feedClass[0], c.feedPortrait);
    EXPECT_EQ(a.feedClass[1], c.feedLandscape);
  }
}

TEST_F(HostFinishing, ListsEveryStapleAndPunchType) {
  const std::vector<uint16_t> staples(HostStapleTypes().begin(), HostStapleTypes().end());
  EXPECT_EQ(staples, (std::vector<uint16_t>{0x21, 0x22, 0x41, 0x42, 0x43, 0x44, 0x31, 0x32}));
  const std::vector<uint16_t> punches(HostPunchTypes().begin(), HostPunchTypes().end());
  EXPECT_EQ(punches, (std::vector<uint16_t>{1, 2, 3, 17, 18, 19, 33, 34, 35, 49, 50, 51, 66}));
}

TEST_F(HostFinishing, ShowRefusesUnknownNames) {
  struct Case {
    const char* paper;
    const char* tray;
    int rc;
  };
  const Case cases[] = {
      {nullptr, nullptr, 0}, {"A3", nullptr, 0}, {"letter", "tray4", 0}, {"A7", nullptr, 2}, {"A4", "tray9", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.paper ? c.paper : "-") << " " << (c.tray ? c.tray : "-"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(HostShowFinishingFor(inst_, c.paper, c.tray), c.rc);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.empty(), c.rc != 0);
  }
}

}  // namespace
