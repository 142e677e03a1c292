// The plain status records through the status engine on the status
// fixture: their rows, set and get of each, the capability gates, the
// job-action word in the settings INI, the preview key, the cover media,
// and the records without handlers.
#include "api/src/status_plain.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/src/api_records.h"
#include "api/src/drv_devmode.h"
#include "api/src/status_fixture_test.h"

namespace {

using StatusPlainTest = StatusSessionTest;

int32_t CapsOpen(SettingsInstance*, int32_t, void*, size_t) { return 1; }

// Opens the capability gate of a record for the life of the object.
class OpenGate {
 public:
  explicit OpenGate(uint32_t capsId) : id_(capsId), previous_(ApiSetCapsGetterForTest(capsId, CapsOpen)) {}
  ~OpenGate() { ApiSetCapsGetterForTest(id_, previous_); }

 private:
  uint32_t id_;
  CapsGetter previous_;
};

TEST(StatusPlainRows, OneItemIsMainAndWatched) {
  const uint32_t plain[] = {22, 23, 24, 25, 27, 29, 30, 31, 32, 33, 38, 45, 48, 49, 52, 53,
                            57, 72, 74, 76, 77, 78, 257, 263, 265, 266, 268};
  for (uint32_t id : plain) {
    SCOPED_TRACE(id);
    const StatusRecord* row = ApiFindStatusRecordAt(id, kApiLevelMax);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->valid, 1u);
    EXPECT_EQ(row->recordVersion, 1u);
    EXPECT_NE(row->mainItem, 0u);
    EXPECT_EQ(row->mainItem, StatusPlainItem(id));
    EXPECT_EQ(row->watchedItems[0], row->mainItem);
    EXPECT_EQ(row->watchedItems[1], 0);
    EXPECT_NE(row->set, nullptr);
    EXPECT_NE(row->verify, nullptr);
    EXPECT_NE(row->get, nullptr);
  }
  const StatusRecord* reduceFont = ApiFindStatusRecordAt(75, kApiLevelMax);
  EXPECT_EQ(reduceFont->set, nullptr);
  EXPECT_EQ(reduceFont->verify, nullptr);
  EXPECT_NE(reduceFont->get, nullptr);
  const StatusRecord* cover = ApiFindStatusRecordAt(66, kApiLevelMax);
  EXPECT_EQ(cover->mainItem, 0u);
  const uint16_t coverItems[8] = {404, 405, 406, 407, 409, 0, 0, 0};
  EXPECT_EQ(std::vector<uint16_t>(cover->watchedItems, cover->watchedItems + 8),
            std::vector<uint16_t>(coverItems, coverItems + 8));
  for (uint32_t id : {36u, 258u, 259u, 260u, 261u}) {
    const StatusRecord* row = ApiFindStatusRecordAt(id, kApiLevelMax);
    EXPECT_EQ(row->valid, 1u) << id;
    EXPECT_EQ(row->set, nullptr) << id;
    EXPECT_EQ(row->get, nullptr) << id;
    EXPECT_EQ(row->watchedItems[0], 0) << id;
  }
  EXPECT_EQ(ApiFindStatusRecordAt(258, kApiLevelMax)->mainItem, Item::zdmUseUserMacro);
  EXPECT_EQ(ApiFindStatusRecordAt(261, kApiLevelMax)->mainItem, Item::zdmUserPrintMacro);
}

TEST_F(StatusPlainTest, SetThenGetAnswersTheItem) {
  InstallCompanion();
  const std::pair<uint32_t, uint16_t> rows[] = {
      {22, Item::zdmExtOutputDirection}, {23, Item::zdmExtOutputOrderly}, {24, Item::zdmExtOutputWhitePaper},
      {29, Item::zdmActionMarge},        {30, Item::zdmActionProof},
      {31, Item::zdmActionSecurity},     {32, Item::zdmActionStored},     {33, Item::zdmActionOverlay},
      {76, Item::zdmActionPause},        {77, Item::zdmActionSave},
  };
  for (const auto& [status, item] : rows) {
    SCOPED_TRACE(status);
    for (uint32_t value : {1u, 0u}) {
      ASSERT_EQ(Set(status, value), 0) << "value " << value;
      EXPECT_EQ(Get(item), value);
      Record out;
      out.fill(0xEE);
      EXPECT_EQ(ZELTDrvGetStatus(handle_, status, out.data(), 1), 32);
      EXPECT_EQ(Field(out, 0), 1u);
      EXPECT_EQ(Field(out, 4), value);
    }
    EXPECT_EQ(Set(status, 2), -1) << "a Boolean takes 0 or 1";
    EXPECT_EQ(LastError(), 7);
  }
  // EMF spooling turned off stays off through the syncs and re-validations
  // of later sets and of the devmode handed out.
  ASSERT_EQ(Set(48, 1), 0);
  ASSERT_EQ(Set(48, 0), 0);
  EXPECT_EQ(Get(Item::zdmExtOutputEMFSpool), 0u);
  ASSERT_EQ(Set(22, 1), 0);
  EXPECT_EQ(Get(Item::zdmExtOutputEMFSpool), 0u);
  EXPECT_EQ(ZELTDrvGetDevmode(handle_, 4, nullptr), 1236);
  EXPECT_EQ(Get(Item::zdmExtOutputEMFSpool), 0u);
  Record out{};
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 48, out.data(), 1), 32);
  EXPECT_EQ(Field(out, 4), 0u);
}

TEST_F(StatusPlainTest, ItemsWithoutAModelFeatureAreRefused) {
  // No keyword names these items, so no model can offer them: every set is
  // refused, the get answers the item.
  const std::pair<uint32_t, uint16_t> rows[] = {
      {45, Item::zdmExtOutput2A4Fit}, {72, Item::zdmExtOutput2PaperFace}, {74, Item::zdmExtOutput2NearStandard},
      {78, Item::zdmActionPrintAndSave}, {66, Item::zdmCoverMediaType}};
  for (const auto& [status, item] : rows) {
    SCOPED_TRACE(status);
    Put(item, 0);
    EXPECT_EQ(Set(status, 1), -1);
    EXPECT_EQ(LastError(), 7);
    EXPECT_EQ(Get(item), 0u);
  }
}

TEST_F(StatusPlainTest, TheActionWordIsStoredWithEveryJobActionBit) {
  SetIniValue(u"zdmAction", u"0");
  // Proof print on, then the pause: both bits are in the stored word
  // (proof is bit 1, pause bit 7).
  ASSERT_EQ(Set(30, 1), 0);
  EXPECT_EQ(IniValue(u"zdmAction"), u"2");
  ASSERT_EQ(Set(76, 1), 0);
  EXPECT_EQ(IniValue(u"zdmAction"), u"130");

  // Another program stores its word; a set that a rule undoes leaves it.
  SetIniValue(u"zdmAction", u"16");
  Put(Item::zdmHiddenFunc2, 1);
  ASSERT_EQ(Set(76, 0), 0);
  EXPECT_EQ(Set(76, 1), -1);
  EXPECT_EQ(LastError(), 7);
  EXPECT_EQ(IniValue(u"zdmAction"), u"16");
  Put(Item::zdmHiddenFunc2, 0);

  // Status 78's item has no place in the INI: nothing is written.
  SetIniValue(u"zdmAction", u"16");
  Set(78, 1);
  EXPECT_EQ(IniValue(u"zdmAction"), u"16");
}

TEST_F(StatusPlainTest, FileMergeNeedsItsCompanion) {
  EXPECT_EQ(Set(29, 1), -1);
  EXPECT_EQ(LastError(), 7);
  EXPECT_EQ(Get(Item::zdmActionMarge), 0u);
  // Its get has no such check.
  Record out{};
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 29, out.data(), 1), 32);
  InstallCompanion();
  EXPECT_EQ(Set(29, 1), 0);
  EXPECT_EQ(Get(Item::zdmActionMarge), 1u);
}

TEST_F(StatusPlainTest, CapabilityGatesCloseSetAndGet) {
  struct Case {
    uint32_t status, caps;
    uint16_t item;
    bool settable;  // whether the fixture model has the feature
  };
  // The notices and the preview have their features in the fixture model,
  // which hidden function 3 hides; colour matching and the printer side
  // have none in any model, so their capabilities answer 0 until a test
  // getter opens them.
  const Case cases[] = {
      {52, 80, Item::zdmFunc2SelectJobComplete, true},
      {53, 81, Item::zdmFunc2SelectJobErr, true},
      {57, 87, Item::zdmPreviewPrint, true},
      {265, 276, Item::zdmColorMatching, false},
      {268, 280, Item::zdmExtOutputprinterSide, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Record out{};
    // Closed: -1, no code of the record's own.
    Put(Item::zdmHiddenFunc3, c.settable ? 1 : 0);
    ZELTDrvGetLastError(handle_);
    EXPECT_EQ(ZELTDrvGetStatus(handle_, c.status, nullptr, 1), -1);
    EXPECT_EQ(LastError(), 100);
    EXPECT_EQ(Set(c.status, 1), -1);
    EXPECT_EQ(LastError(), 7);
    Put(Item::zdmHiddenFunc3, 0);
    std::optional<OpenGate> gate;
    if (!c.settable) gate.emplace(c.caps);
    EXPECT_EQ(ZELTDrvGetStatus(handle_, c.status, nullptr, 1), 32);
    Put(c.item, 0);
    EXPECT_EQ(Set(c.status, 1), c.settable ? 0 : -1);
    EXPECT_EQ(ZELTDrvGetStatus(handle_, c.status, out.data(), 1), 32);
    EXPECT_EQ(Field(out, 4), c.settable ? 1u : 0u);
  }
}

TEST_F(StatusPlainTest, IcmTypeNeedsColourMatchingOnlyToSet) {
  OpenGate gate(277);
  Put(Item::zdmColorMatching, 0);
  Put(Item::zdmICMType, 3);
  EXPECT_EQ(Set(266, 3), -1);
  EXPECT_EQ(LastError(), 7);
  Record out{};
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 266, out.data(), 1), 32);
  EXPECT_EQ(Field(out, 4), 3u);
}

TEST_F(StatusPlainTest, PreviewPrintIsStoredAndReadBack) {
  SetIniValue(u"PreviewPrint", u"0");
  ASSERT_EQ(Set(57, 1), 0);
  EXPECT_EQ(IniValue(u"PreviewPrint"), u"1");
  // Another program changes the key; the get reads it again.
  SetIniValue(u"PreviewPrint", u"0");
  Record out{};
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 57, out.data(), 1), 32);
  EXPECT_EQ(Field(out, 4), 0u);
  EXPECT_EQ(Get(Item::zdmPreviewPrint), 0u);
  // A refused set leaves the key as it was.
  SetIniValue(u"PreviewPrint", u"1");
  EXPECT_EQ(Set(57, 4), -1);
  EXPECT_EQ(IniValue(u"PreviewPrint"), u"1");
}

TEST_F(StatusPlainTest, CoverMediaAndReduceFontAnswerTheirItem) {
  Put(Item::zdmCoverMediaType, 3);
  Put(Item::zdmMPInputMediaType, 9);
  Put(Item::zdmPrnFuncReduceFont, 1);
  Record out{};
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 66, out.data(), 1), 32);
  EXPECT_EQ(Field(out, 4), 9u);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 75, out.data(), 1), 32);
  EXPECT_EQ(Field(out, 4), 1u);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 75, nullptr, 0), 32);
}

TEST_F(StatusPlainTest, RecordsWithoutHandlers) {
  for (uint32_t status : {36u, 258u, 259u, 260u, 261u}) {
    SCOPED_TRACE(status);
    // A get answers -1 and leaves whatever code was there.
    EXPECT_EQ(Set(22, 9), -1);
    ASSERT_EQ(LastError(), 7);
    Record out{};
    EXPECT_EQ(ZELTDrvGetStatus(handle_, status, out.data(), 1), -1);
    EXPECT_EQ(LastError(), 7);
    EXPECT_EQ(Set(status, 0), -1);
    EXPECT_EQ(LastError(), 100);
  }
}

TEST_F(StatusPlainTest, EcoColourIsLeftOutAtEveryLevel) {
  for (int32_t level = 9; level <= 16; ++level) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(Init(level));
    Record out{};
    EXPECT_EQ(ZELTDrvGetStatus(handle_, 263, out.data(), 1), -1);
    EXPECT_EQ(LastError(), 2);
    EXPECT_EQ(Set(263, 1), -1);
    EXPECT_EQ(LastError(), 2);
  }
}

}  // namespace
