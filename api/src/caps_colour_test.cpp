// The colour and quality capabilities through ZELTDrvGetCaps on the
// capability fixture model (per-object adjustment, brightness without and
// contrast with a value record, quality and balance macros, user quality
// sets, toner save on the master-print page).
#include "api/src/caps_colour.h"

#include <gtest/gtest.h>

#include <string>

#include "api/src/api_records.h"
#include "api/src/caps_fixture_test.h"
#include "api/src/caps_lists.h"
#include "platform/profile.h"
#include "settings/model/item_names.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/setting_lists.h"

namespace {

using CapsColour = CapsSessionTest;
using U32s = std::vector<uint32_t>;
using Texts = std::vector<std::string>;

std::vector<uint8_t> Settings(SettingsInstance* session) {
  const uint8_t* buffer = InstGetSettingsBuffer(session);
  return std::vector<uint8_t>(buffer, buffer + kSettingsBufferSize);
}

TEST_F(CapsColour, ColourPrintingFollowsTheMachineAndTheColourLock) {
  struct Case {
    uint64_t colourMachine, lock, lockedValue;
    int32_t answer;
  };
  const Case cases[] = {
      {1, 0, 0, 1}, {1, 1, 2, 1}, {1, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, {0, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colourMachine << " " << c.lock << " " << c.lockedValue);
    Set(Item::zdmMachineTypeColor, c.colourMachine);
    Set(Item::zdmLock001InfoBitColor, c.lock);
    Set(Item::wdmLock008Info, c.lockedValue);
    EXPECT_EQ(Caps(8), c.answer);
    // The API's colour values only while colour printing is offered.
    EXPECT_EQ(Caps(107), c.answer != 0 ? 1 : 0);
    if (c.answer != 0) EXPECT_EQ(Values(107), (U32s{1}));
  }
}

TEST_F(CapsColour, TheColourMachineValueAnswersAtEveryLevel) {
  for (int32_t level : {0, 6, 16}) {
    ASSERT_TRUE(Init(level));
    for (uint64_t value : {0u, 1u}) {
      Set(Item::zdmMachineTypeColor, value);
      EXPECT_EQ(Caps(0x30000), static_cast<int32_t>(value)) << level;
    }
  }
}

TEST_F(CapsColour, RangesAreUnsigned16BitNumbers) {
  struct Case {
    int32_t id, answer;
  };
  const Case cases[] = {
      {258, 65535}, {259, 65535},  // brightness without a value record
      {260, 20},    {261, 65516},  // contrast -20 to 20, not sign-extended
      {262, 0},     {265, 0},      // no saturation or balance: the gate answers
  };
  for (const Case& c : cases) EXPECT_EQ(Caps(c.id), c.answer) << c.id;
}

TEST_F(CapsColour, SupportFlags) {
  struct Case {
    int32_t id, answer;
  };
  const Case cases[] = {
      {60, 1},  {62, 1},  {63, 1},  {257, 0}, {270, 1}, {273, 0},
      {55, 0},  {64, 0},  {65, 0},  {70, 0},  {280, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Caps(c.id), c.answer) << c.id;
  // Id 273 has a getter but is outside the build set at every level.
  for (int32_t level = 0; level <= 16; ++level) {
    ASSERT_TRUE(Init(level));
    EXPECT_EQ(Caps(273), 0) << level;
    EXPECT_EQ(ApiFindCapsRecordAt(273, level) != nullptr, level >= 6) << level;
  }
}

TEST_F(CapsColour, MacrosAndTheirLabels) {
  EXPECT_EQ(Values(266), (U32s{0, 1, 3}));
  EXPECT_EQ(Names(267, 64), (Texts{"Standard", "Photo", "CAD"}));
  EXPECT_EQ(Values(268), (U32s{18, 17}));
  EXPECT_EQ(Names(269, 64), (Texts{"Quality priority", "Speed priority"}));
}

// The model has no colour-mode list (no keyword of this system names one):
// the gate answers 0, and the getter itself answers 0 with the per-object
// adjustment put back.
TEST_F(CapsColour, ColourModesWithoutAListKeepTheAdjustMode) {
  EXPECT_EQ(Caps(61), 0);
  SetApiFunctions(u"2");
  for (uint64_t mode : {0u, 1u}) {
    Set(Item::zdmAdjustMode, mode);
    uint32_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(CapsGetColourModes(session_, 61, out, sizeof out), 0);
    EXPECT_EQ(Get(Item::zdmAdjustMode), mode);
    EXPECT_EQ(out[0], 9u);
    EXPECT_EQ(CapsGetColourMatchingModes(session_, 281, out, sizeof out), 0);
    EXPECT_EQ(Get(Item::zdmAdjustMode), mode);
  }
}

TEST_F(CapsColour, ColourMatchingOnlyOnSystemsThatHaveIt) {
  for (uint64_t os : {0u, 1u, 2u, 3u}) {
    Set(Item::zdmOSKind, os);
    for (int32_t id : {276, 277, 278, 279}) EXPECT_EQ(Caps(id), 0) << os << " " << id;
  }
}

TEST_F(CapsColour, TonerSaveIsOnNeitherQualityPage) {
  // The fixture's toner save sits on the master-print page only.
  EXPECT_EQ(Caps(274), 0);
  EXPECT_EQ(Caps(275), 0);
}

TEST_F(CapsColour, ResolutionIdsCountThenFill) {
  const int32_t n = Caps(54);
  ASSERT_GT(n, 0);
  EXPECT_EQ(List<int32_t>(54).size(), static_cast<size_t>(n));
}

class CapsQualitySets : public CapsSessionTest {
 protected:
  // Three stored quality sets with macros 32, 33 and 34 and names, and the
  // prepared entry 128 named "Prepared".
  void StoreThreeSets() {
    WCHAR folder[MAX_PATH] = {};
    ASSERT_GT(PathGetSettingsFolder(session_, folder, MAX_PATH), 0);
    const std::u16string ini = PathGetSettingsIni(session_);
    const std::u16string section = IniGetPrinterSectionCached(session_);
    const std::vector<uint8_t> before = Settings(session_);
    const char16_t* names[] = {u"Set A", u"Set B", u"Set C"};
    for (int i = 0; i < 3; ++i) {
      const std::u16string key = u"QualityList" + std::u16string(1, static_cast<char16_t>(u'0' + i));
      const std::u16string path = std::u16string(folder) + u"\\" + key + u".ysq";
      ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), path.c_str(), ini.c_str()));
      ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), (key + u"Name").c_str(), names[i], ini.c_str()));
      Set(Item::zdmUserPrintMacro, 32 + static_cast<uint64_t>(i));
      ListSaveQualityByKey(session_, key.c_str());
    }
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"QualityList128Name", u"Prepared", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"QualityCount", u"3", ini.c_str()));
    std::memcpy(InstGetSettingsBuffer(session_), before.data(), before.size());
  }
};

TEST_F(CapsQualitySets, StoredSetsFollowThePreparedOneAndLeaveTheSettings) {
  // No set stored yet: only the prepared one.
  EXPECT_EQ(Values(271), (U32s{160}));
  StoreThreeSets();
  const std::vector<uint8_t> before = Settings(session_);
  // Both load the sets while ZELTDrvGetCaps holds the settings mutex.
  EXPECT_EQ(Values(271), (U32s{160, 32, 33, 34}));
  EXPECT_EQ(Names(272, 64), (Texts{"Prepared", "Set A", "Set B", "Set C"}));
  EXPECT_EQ(Settings(session_), before);
}

TEST_F(CapsQualitySets, WithoutTheUserQualityControlOnlyThePreparedSet) {
  StoreThreeSets();
  AddSecondPrinter("sample.zmd");
  SetApiKey(SecondFolder(), u"ZELTAPIVer", u"16");
  const uint32_t second = ZELTDrvEnable(kSecondPrinter);
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(Init(16));
  uint32_t out[4] = {0, 9, 9, 9};
  EXPECT_EQ(ZELTDrvGetCaps(second, 271, nullptr), 1);
  EXPECT_EQ(ZELTDrvGetCaps(second, 271, out), 1);
  EXPECT_EQ(out[0], 160u);
  EXPECT_EQ(out[1], 9u);
  ZELTDrvDisable(second);
}

// A set stored between the count and the fill does not fit an internal
// caller's block: the fill answers -1 and writes nothing past it.
TEST_F(CapsQualitySets, ASetStoredAfterTheCountDoesNotOverrunTheBlock) {
  StoreThreeSets();
  const int32_t n = Caps(271);
  ASSERT_EQ(n, 4);
  const std::u16string ini = PathGetSettingsIni(session_);
  const std::u16string section = IniGetPrinterSectionCached(session_);
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"QualityCount", u"4", ini.c_str()));
  std::vector<uint32_t> block(static_cast<size_t>(n) + 2, 0xA5A5A5A5u);
  const size_t bytes = static_cast<size_t>(n) * sizeof(uint32_t);
  EXPECT_EQ(ApiCallCapsGetter(session_, 271, block.data(), bytes), -1);
  EXPECT_EQ(block[static_cast<size_t>(n)], 0xA5A5A5A5u);
  std::vector<char> names(static_cast<size_t>(n) * 64 + 8, '#');
  EXPECT_EQ(ApiCallCapsGetter(session_, 272, names.data(), static_cast<size_t>(n) * 64), -1);
  EXPECT_EQ(names.back(), '#');
}

}  // namespace
