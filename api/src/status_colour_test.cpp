// The colour and quality status records through the status engine on the
// finishing fixture (status_finishing.zmd): resolution by id, the
// per-object brightness, the toner-save kinds, the macro record's use
// field and the colour-matching gates.
#include "api/src/status_colour.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <utility>

#include "api/src/api_records.h"
#include "api/src/status_fixture_test.h"

namespace {

class StatusColourTest : public StatusSessionTest {
 public:
  const char* Model() const override { return "status_finishing.zmd"; }

  // Each pair is a byte offset and a 32-bit value; byte 0 holds version 1 and the rest stays 0, so
  // a field left out is asked for as 0.
  static Record Make(std::initializer_list<std::pair<size_t, uint32_t>> fields) {
    Record r{};
    r[0] = 1;
    for (const auto& [offset, value] : fields) std::memcpy(r.data() + offset, &value, 4);
    return r;
  }
  // A per-object record: the signed 16-bit value at offset 8.
  static Record Object(int16_t value) {
    Record r{};
    r[0] = 1;
    std::memcpy(r.data() + 8, &value, 2);
    return r;
  }
  static int16_t Short(const Record& r, size_t offset) {
    int16_t v;
    std::memcpy(&v, r.data() + offset, 2);
    return v;
  }
  // The record is taken by value because the call is given a writable pointer; the caller's table
  // row stays as it was.
  int32_t SetRecord(uint32_t id, Record r) { return ZELTDrvSetStatus(handle_, id, r.data(), nullptr, 0); }
  int32_t GetRecord(uint32_t id, Record* out) { return ZELTDrvGetStatus(handle_, id, out->data(), 1); }
};

class StatusNoResolutionTest : public StatusColourTest {
 public:
  // This model yields neither of the two resolution kinds, so set and get end in their default
  // branch.
  const char* Model() const override { return "resolution_no_options.zmd"; }
};

// A capability getter of a test for the life of the object; answers what
// the test asks.
int32_t g_answer[300] = {};
// Answers a count and leaves the list buffer untouched, so it suits capabilities that are asked
// only for their count. The id is the index, so it must stay below 300.
int32_t Answer(SettingsInstance*, int32_t capsId, void*, size_t) { return g_answer[capsId]; }
class Caps {
 public:
  // The getter in place before is kept and put back at the end of the object's life, which lets a
  // loop give each row its own answer without affecting later tests.
  Caps(uint32_t id, int32_t answer) : id_(id), previous_(ApiSetCapsGetterForTest(id, Answer)) {
    g_answer[id] = answer;
  }
  ~Caps() { ApiSetCapsGetterForTest(id_, previous_); }

 private:
  uint32_t id_;
  CapsGetter previous_;
};

TEST_F(StatusColourTest, ResolutionById) {
  Caps noUserSets(270, 0);  // the user-quality gate is not looked at here
  struct Case {
    uint32_t id;
    int32_t answer, error;
    uint64_t item38;
    uint32_t readBack;
  };
  // 3 and 17 are both 600 by 600 dpi; the get answers the first such row.
  const Case cases[] = {{3, 0, 0, 600, 3}, {17, 0, 0, 600, 3}, {1, 0, 0, 300, 1}, {99, -1, 100, 1200, 0},
                        {0x10003, 0, 0, 600, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // 1200 is none of the results expected from an accepted id, so a set that wrote nothing is
    // noticed, and a refused one must leave it.
    Put(Item::zdmDstResolutionW, 1200);
    EXPECT_EQ(SetRecord(34, Make({{4, c.id}})), c.answer);
    if (c.answer != 0) {
      EXPECT_EQ(LastError(), c.error);
    }
    EXPECT_EQ(Get(Item::zdmDstResolutionW), c.item38);
    if (c.readBack != 0) {
      Record out{};
      ASSERT_EQ(GetRecord(34, &out), 32);
      EXPECT_EQ(Field(out, 4), c.readBack);
    }
  }
  Put(Item::zdmDstResolutionW, 500);
  Record out{};
  EXPECT_EQ(GetRecord(34, &out), -1) << "no row of 500 by 500 dpi";
}

TEST_F(StatusNoResolutionTest, WithoutAResolutionListSetAndGetRecordAnInternalError) {
  EXPECT_EQ(SetRecord(34, Make({{4, 3}})), -1);
  EXPECT_EQ(LastError(), 100);
  Record out{};
  EXPECT_EQ(GetRecord(34, &out), -1);
  EXPECT_EQ(LastError(), 100);
}

TEST_F(StatusColourTest, BrightnessGoesToTheSelectedObject) {
  Caps noUserSets(270, 0);
  struct Case {
    const char* what;
    uint64_t mode, object;
    int16_t value;
    uint16_t written;
  };
  // The first row selects the image object but leaves the per-object mode off, so the object must
  // be ignored and the page-wide item written.
  const Case cases[] = {
      {"page-wide", 0, 2, 7, Item::zdmBrightness},
      {"per object, image", 1, 2, 7, Item::wdmBrightnessImage},
      {"a negative value", 1, 2, -5, Item::wdmBrightnessImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(Item::zdmAdjustMode, c.mode);
    Put(Item::zdmAdjustObject, c.object);
    Put(Item::zdmBrightness, 3);
    Put(Item::wdmBrightnessImage, 0);
    ASSERT_EQ(SetRecord(40, Object(c.value)), 0) << LastError();
    EXPECT_EQ(static_cast<int16_t>(Get(c.written)), c.value);
    if (c.written != Item::zdmBrightness) {
      EXPECT_EQ(Get(Item::zdmBrightness), 3u);
    }
    Record out{};
    ASSERT_EQ(GetRecord(40, &out), 32);
    EXPECT_EQ(Short(out, 8), c.written == Item::zdmBrightness ? c.value : 3);
    EXPECT_EQ(Short(out, 14), c.written == Item::wdmBrightnessImage ? c.value : 0);
  }
  Put(Item::zdmAdjustMode, 0);
  EXPECT_EQ(SetRecord(40, Object(21)), -1) << "beyond the model's range";
}

TEST_F(StatusColourTest, TonerSaveKinds) {
  struct Case {
    const char* what;
    int32_t kind, levels;
    uint64_t useUser, userQuality, level;
    Record record;
    int32_t answer, error;
    uint64_t switchAfter, levelAfter;
  };
  // Error 7 stands where the set slot gives a bare refusal, 1000 where it records the missing user
  // quality itself. The two single-level rows keep the stored 1: when the asked level equals it,
  // the set only turns the switch on; when it differs, the set is refused with the switch still 0.
  const Case cases[] = {
      {"not offered", 0, 2, 0, 32, 1, Make({{4, 2}, {28, 1}}), -1, 7, 0, 1},
      {"user-quality kind without the API's set", 2, 2, 1, 32, 1, Make({{4, 2}, {28, 1}}), -1, 1000, 0, 1},
      {"user-quality kind with the API's set", 2, 2, 1, 160, 1, Make({{4, 2}, {28, 1}}), 0, 0, 1, 2},
      {"a single level compares only", 1, 1, 0, 32, 1, Make({{4, 1}, {28, 1}}), 0, 0, 1, 1},
      {"a single level that differs", 1, 1, 0, 32, 1, Make({{4, 2}, {28, 1}}), -1, 7, 0, 1},
      {"levels to choose", 1, 2, 0, 32, 1, Make({{4, 2}, {28, 1}}), 0, 0, 1, 2},
      {"off", 1, 2, 0, 32, 1, Make({{4, 2}, {28, 0}}), 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Caps kind(274, c.kind);
    Caps levels(275, c.levels);
    Put(Item::zdmUseUserMacro, c.useUser);
    Put(Item::zdmUserPrintMacro, c.userQuality);
    Put(Item::zdmTonerSave, c.level);
    // The switch starts at 0 so that turning it on shows. The off row therefore proves mainly that
    // the level 2 in its record is not stored.
    Put(Item::zdmFuncSelectTonerSave, 0);
    EXPECT_EQ(SetRecord(264, c.record), c.answer);
    if (c.answer != 0) {
      EXPECT_EQ(LastError(), c.error);
    }
    EXPECT_EQ(Get(Item::zdmFuncSelectTonerSave), c.switchAfter);
    EXPECT_EQ(Get(Item::zdmTonerSave), c.levelAfter);
  }
}

TEST_F(StatusColourTest, TheMacroRecordsUseFieldFollowsTheMacroLists) {
  struct Case {
    int32_t printMacros, balanceMacros;
    uint64_t userQuality;
    uint32_t use;
  };
  const Case cases[] = {
      {0, 2, 32, 0},   // only balance macros, a set of the user's: answered as not used
      {0, 2, 160, 1},  // the API's own set
      {2, 2, 32, 1},   // print macros offered
      {0, 0, 32, 1},   // no lists at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.printMacros << " " << c.balanceMacros << " " << c.userQuality);
    Caps print(266, c.printMacros);
    Caps balance(268, c.balanceMacros);
    // The stored use is 1 in each row, so an answer of 0 comes from the get itself and not from
    // the item.
    Put(Item::zdmUseUserMacro, 1);
    Put(Item::zdmUserPrintMacro, c.userQuality);
    Record out{};
    ASSERT_EQ(GetRecord(262, &out), 32);
    EXPECT_EQ(Field(out, 12), c.userQuality);
    EXPECT_EQ(Field(out, 28), c.use);
  }
}

TEST_F(StatusColourTest, ColourMatchingGates) {
  Record out{};
  // Capability 281 closed: set and get refused.
  EXPECT_EQ(SetRecord(269, Object(200)), -1);
  EXPECT_EQ(GetRecord(269, &out), -1);
  Caps mode(281, 1);
  // The capability is open now, so these refusals come from colour matching being on, for 0 as
  // well as for the user entries from 200.
  for (int16_t value : {0, 200, 201}) {
    SCOPED_TRACE(value);
    Put(Item::zdmColorMatching, 1);
    EXPECT_EQ(SetRecord(269, Object(value)), -1) << "colour matching on";
  }
  Put(Item::zdmColorMatching, 0);
  Put(Item::zdmColorMatchingMode, 3);
  ASSERT_EQ(GetRecord(269, &out), 32);
  EXPECT_EQ(Short(out, 8), 3);
  // ICM intent: capability 278 and colour matching on.
  EXPECT_EQ(GetRecord(267, &out), -1);
  Caps intent(278, 1);
  Put(Item::zdmColorMatching, 0);
  EXPECT_EQ(SetRecord(267, Object(1)), -1) << "colour matching off";
  // The get looks at the capability alone, so it answers even though the set just before was
  // refused.
  EXPECT_EQ(GetRecord(267, &out), 32);
}

TEST_F(StatusColourTest, RecordsRefuseBeforeTheirItemsAreLookedAt) {
  // All four planes 0, and records whose items no model keyword names: the
  // slots answer -1 and write nothing.
  struct Case {
    uint32_t id;
    Record record;
  };
  // The first row fails for having no plane on; the second gets past that with cyan on and fails
  // in the model check. For status 43 the record asks for red 1, green 0 and blue 0.
  const Case cases[] = {{35, Make({})}, {35, Make({{4, 1}})}, {39, Object(255)}, {43, Object(1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Record r = c.record;
    const std::vector<uint8_t> before = Settings();
    // The slot is called directly, so the settings must be untouched by the slot itself and not
    // thanks to a rollback.
    EXPECT_EQ(StatusColourSet(session_, c.id, r.data(), nullptr, 0), -1);
    EXPECT_EQ(Settings(), before);
  }
}

}  // namespace

namespace {

TEST_F(StatusColourTest, MacrosWithoutTheUserQuality) {
  Caps print(266, 2);
  Caps balance(268, 2);
  Put(Item::zdmUseUserMacro, 1);
  // 33 is the second user set, so the 32 expected afterwards is a change made by the set and not
  // the start value.
  Put(Item::zdmUserPrintMacro, 33);
  // Photo printing with the fast balance: the user quality is left and set
  // back to the first entry.
  ASSERT_EQ(SetRecord(262, Make({{4, 1}, {8, 17}, {12, 0}, {28, 0}})), 0) << LastError();
  EXPECT_EQ(Get(Item::zdmUseUserMacro), 0u);
  EXPECT_EQ(Get(Item::zdmPrintMacro), 1u);
  EXPECT_EQ(Get(Item::zdmBalanceMacro), 17u);
  EXPECT_EQ(Get(Item::zdmUserPrintMacro), 32u);
  // Balance 17 is valid here, but both macros are checked before any write, so the bad print macro
  // stops the whole record.
  EXPECT_EQ(SetRecord(262, Make({{4, 9}, {8, 17}, {28, 0}})), -1) << "a print macro the model lacks";
  EXPECT_EQ(Get(Item::zdmPrintMacro), 1u);
}

TEST_F(StatusColourTest, TheApisOwnQualitySetIsSavedBeforeItIsChosen) {
  Caps noUserSets(270, 0);
  const std::u16string file = PathGetSettingsIni(session_);
  const std::u16string section = IniGetPrinterSectionCached(session_);
  const std::u16string name = u"C:\\q128.ysq";
  // Names the file of list entry 128 in the printer's ini section, so that the test knows where
  // the saved set must appear.
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"QualityList128", name.c_str(), file.c_str()));
  Put(Item::zdmUseUserMacro, 0);
  Put(Item::zdmUserPrintMacro, 33);
  // A quality that the model lacks: nothing saved, nothing written.
  EXPECT_EQ(SetRecord(262, Make({{12, 99}, {28, 1}})), -1);
  EXPECT_FALSE(std::filesystem::exists(root_.Host(name)));
  EXPECT_EQ(Get(Item::zdmUserPrintMacro), 33u);
  // Quality 160 is saved as entry 128, into the file named above, before the items are switched to
  // it.
  ASSERT_EQ(SetRecord(262, Make({{12, 160}, {28, 1}})), 0) << LastError();
  EXPECT_TRUE(std::filesystem::exists(root_.Host(name)));
  EXPECT_EQ(Get(Item::zdmUseUserMacro), 1u);
  EXPECT_EQ(Get(Item::zdmUserPrintMacro), 160u);
}

}  // namespace
