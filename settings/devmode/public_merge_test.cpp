/*
 * Drives the field merge on an item store without a compiled model and checks the values, flags,
 * items and module events that come out. A test fills Src, calls Merge and reads Dest or the
 * items; both buffers keep their contents between merges, so later steps in a test build on
 * earlier ones. The event counts, the settings flavour and the command table outlive a single
 * test, so SetUp and TearDown put them back. Modules are reached through a one-row table whose
 * handler a test may exchange.
 */
#include "settings/devmode/public_merge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "settings/devmode/feature_modules.h"
#include "settings/devmode/resolution_limit.h"
#include "settings/model/api_services.h"
#include "settings/model/module_codes.h"
#include "settings/model/store_fixture_test.h"
#include "settings/settings_flavour.h"

namespace {

int g_events[64];
int CountEvent(SettingsInstance*, uint32_t event, void*, void*) {
  // The bound keeps high event codes from being used as an index into the counters. The handler
  // answers 0, so counting an event does not supply a value for it.
  if (event < kUcfEventPackageQualityLocks) ++g_events[event];
  return 0;
}

// Supplies the source devmode and the module table around the store's own instance. The table and
// its row are members of the test object, so the shared state may point to them only while the
// test runs.
class PublicMergeTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The counters are global and would otherwise still hold the events of the test before.
    std::memset(g_events, 0, sizeof g_events);
    table_.rows = rows_;
    table_.count = 1;
    state_->modules = &table_;
    // Starting with no flags means that a flag found after the merge was set by it.
    Dest().dmFields = 0;
  }
  void TearDown() override {
    // The pointer is dropped before table_ is destroyed with the test object.
    state_->modules = nullptr;
    // The collate test installs tables that live on its own stack, so none may stay installed
    // after the test body has ended.
    ExcInstallCommandTable(nullptr);
    SettingsSetFlavour(SettingsFlavour::Api);
  }
  DEVMODEW& Dest() { return *reinterpret_cast<DEVMODEW*>(buffer_.data()); }
  DEVMODEW& Src() { return *reinterpret_cast<DEVMODEW*>(source_.data()); }
  int32_t Get(uint32_t id) { return static_cast<int32_t>(ItemGetValue(&inst_, id)); }
  void Set(uint32_t id, int32_t v) { ItemSetValue(&inst_, id, static_cast<uint32_t>(v)); }
  void Merge() { DevmodeMergePublicFields(buffer_.data(), source_.data(), &inst_); }

  // Only the event handler is filled in. RefusedPrintQualityAsksTheModules replaces it in its own
  // object, which leaves the other tests counting.
  UcfModule rows_[1] = {{0, nullptr, nullptr, nullptr, &CountEvent}};
  UcfModuleTable table_{};
  std::vector<uint8_t> source_ = std::vector<uint8_t>(1236);
};

TEST_F(PublicMergeTest, CustomSizeFromTheDevmode) {
  Src().dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  // 256 is DMPAPER_USER, the paper whose size comes from dmPaperLength and dmPaperWidth in tenths
  // of a millimetre.
  Src().dmPaperSize = 256;
  Src().dmPaperLength = 2970;
  Src().dmPaperWidth = 2100;
  Merge();
  EXPECT_EQ(Dest().dmPaperSize, 256);
  EXPECT_EQ(Dest().dmPaperLength, 2970);
  EXPECT_EQ(Dest().dmPaperWidth, 2100);
  EXPECT_EQ(Dest().dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), DM_PAPERLENGTH | DM_PAPERWIDTH);
  EXPECT_EQ(Dest().dmFields & DM_PAPERSIZE, 0u);  // item 471 is off
  EXPECT_EQ(g_events[kUcfEventCustomSize], 1);
  // Item 341 is derived from the length and item 340 from the width; the landscape test below
  // expects the same two numbers exchanged.
  EXPECT_EQ(Get(341), 14030);
  EXPECT_EQ(Get(340), 9920);
}

TEST_F(PublicMergeTest, UserPaperWithoutASizeTakesNothing) {
  Dest().dmPaperSize = 9;
  // Neither DM_PAPERLENGTH nor DM_PAPERWIDTH is named, so paper 256 comes without a size.
  Src().dmFields = DM_PAPERSIZE;
  Src().dmPaperSize = 256;
  Merge();
  // The first step copies the field as it is; no paper step runs.
  EXPECT_EQ(Dest().dmPaperSize, 256);
  // The number 256 reaches the destination but no flag vouches for it, and the custom size event
  // is not sent either.
  EXPECT_EQ(Dest().dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
  EXPECT_EQ(g_events[kUcfEventCustomSize], 0);
  EXPECT_EQ(Get(341), 0);
}

TEST_F(PublicMergeTest, GraphicsSwapsLandscapeCustomSize) {
  SettingsSetFlavour(SettingsFlavour::Graphics);
  Src().dmFields = DM_ORIENTATION | DM_PAPERLENGTH | DM_PAPERWIDTH;
  Src().dmOrientation = 2;
  Src().dmPaperSize = 77;  // no slot: the graphics DLL makes it paper 256
  Src().dmPaperLength = 2970;
  Src().dmPaperWidth = 2100;
  Merge();
  EXPECT_EQ(Dest().dmPaperSize, 256);
  // Landscape swaps the sides: the length item now holds the 9920 dots of the 2100 side, and the
  // width item the 14030 dots of the 2970 side.
  EXPECT_EQ(Get(341), 9920);
  EXPECT_EQ(Get(340), 14030);
}

TEST_F(PublicMergeTest, ScaleFlagClearedAndRangesChecked) {
  // The rows sit around the ranges: 0 and 1001 are refused as a scale and become 100, while 0 and
  // 10000 are refused as copies and become 1. 9999 copies still pass.
  const struct { DWORD fields; short scale; short copies; short expScale; short expCopies; } cases[] = {
      {DM_SCALE | DM_COPIES, 50, 3, 50, 3},
      {DM_SCALE | DM_COPIES, 0, 0, 100, 1},
      {DM_SCALE | DM_COPIES, 1001, 10000, 100, 1},
      {DM_COPIES, 77, 9999, 77, 9999},  // scale not named: copied nothing, kept
  };
  for (const auto& c : cases) {
    Dest().dmScale = 77;
    // The flag is set beforehand so that the check below proves the merge clears it, even in the
    // last row where the source does not name the scale.
    Dest().dmFields = DM_SCALE;
    Src().dmFields = c.fields;
    Src().dmScale = c.scale;
    Src().dmCopies = c.copies;
    Merge();
    EXPECT_EQ(Dest().dmScale, c.expScale) << c.scale;
    EXPECT_EQ(Dest().dmCopies, c.expCopies) << c.copies;
    EXPECT_EQ(Dest().dmFields & DM_SCALE, 0u);
    EXPECT_NE(Dest().dmFields & DM_COPIES, 0u);
  }
}

TEST_F(PublicMergeTest, TrueTypeAndCheckedFieldsKeepTheirFlagWhenRefused) {
  Src().dmFields = DM_TTOPTION | DM_ICMMETHOD | DM_DITHERTYPE;
  Src().dmTTOption = 9;
  Src().dmICMMethod = 99;
  Src().dmDitherType = 99;
  Merge();
  // The refused values are replaced by 3, 1 and 1. The three flags are clear afterwards, as SetUp
  // left them.
  EXPECT_EQ(Dest().dmTTOption, 3);
  EXPECT_EQ(Dest().dmICMMethod, 1u);
  EXPECT_EQ(Dest().dmDitherType, 1u);
  EXPECT_EQ(Dest().dmFields & (DM_TTOPTION | DM_ICMMETHOD | DM_DITHERTYPE), 0u);
  Src().dmTTOption = 2;
  Src().dmICMMethod = 2;
  // dmDitherType is still 99 here, so this merge mixes two accepted fields with a refused one;
  // only the accepted two are checked for a raised flag.
  Merge();
  EXPECT_EQ(Dest().dmTTOption, 2);
  EXPECT_EQ(Dest().dmICMMethod, 2u);
  EXPECT_EQ(Dest().dmFields & (DM_TTOPTION | DM_ICMMETHOD), DM_TTOPTION | DM_ICMMETHOD);
}

TEST_F(PublicMergeTest, RefusedFieldsTakeTheRecordDefaults) {
  Src().dmFields = DM_DEFAULTSOURCE | DM_ORIENTATION | DM_DUPLEX | DM_COLOR | DM_MEDIATYPE;
  Src().dmDefaultSource = 9999;
  Src().dmOrientation = 5;
  Src().dmDuplex = 7;
  Src().dmColor = 7;
  Src().dmMediaType = 999999;
  Merge();
  EXPECT_EQ(Dest().dmDefaultSource, 7);
  EXPECT_EQ(Dest().dmOrientation, 1);
  EXPECT_EQ(Dest().dmDuplex, 1);
  EXPECT_EQ(Dest().dmColor, 1);
  EXPECT_EQ(Dest().dmMediaType, 1u);
  // Four of the fields carry their flag even though the value is a replacement, because the
  // default is then a valid setting. The media type is the exception and stays unflagged.
  const DWORD set = DM_DEFAULTSOURCE | DM_ORIENTATION | DM_DUPLEX | DM_COLOR;
  EXPECT_EQ(Dest().dmFields & set, set);
  EXPECT_EQ(Dest().dmFields & DM_MEDIATYPE, 0u);
}

TEST_F(PublicMergeTest, FormNameAlone) {
  // A name is taken only when both sides have one. The flags are not reset between cases, so the
  // second row also shows that an empty source name clears the DM_FORMNAME raised by the first.
  const struct { const char16_t* dest; const char16_t* src; const char16_t* expected; bool flag; } cases[] = {
      {u"A4", u"Letter", u"Letter", true}, {u"A4", u"", u"", false}, {u"", u"Letter", u"", false}};
  for (const auto& c : cases) {
    // The copies below leave out the terminator, so the whole field must be zero first or the tail
    // of a longer name would remain.
    std::memset(Dest().dmFormName, 0, sizeof Dest().dmFormName);
    std::memset(Src().dmFormName, 0, sizeof Src().dmFormName);
    std::memcpy(Dest().dmFormName, c.dest, std::char_traits<char16_t>::length(c.dest) * 2);
    std::memcpy(Src().dmFormName, c.src, std::char_traits<char16_t>::length(c.src) * 2);
    Src().dmFields = DM_FORMNAME;
    Merge();
    EXPECT_EQ(std::u16string(Dest().dmFormName), std::u16string(c.expected));
    EXPECT_EQ((Dest().dmFields & DM_FORMNAME) != 0, c.flag);
  }
  // A name that fills the field keeps a terminator.
  std::memcpy(Dest().dmFormName, u"A4", 6);
  // All 32 units are filled, leaving the source without a terminator. The expected 31 units are
  // the field less the one kept for the terminator.
  for (auto& ch : Src().dmFormName) ch = u'x';
  Merge();
  EXPECT_EQ(std::u16string(Dest().dmFormName).size(), 31u);
}

TEST_F(PublicMergeTest, PrintQualityLevelTakesTheDefault) {
  Src().dmFields = DM_PRINTQUALITY;
  // A DMRES level carries no dpi, and with no model to consult the expected resolution is 600 on
  // both axes.
  Src().dmPrintQuality = -2;
  Merge();
  EXPECT_EQ(Dest().dmPrintQuality, 600);
  EXPECT_EQ(Dest().dmYResolution, 600);
  EXPECT_EQ(Dest().dmFields & (DM_PRINTQUALITY | DM_YRESOLUTION), DM_PRINTQUALITY | DM_YRESOLUTION);
}

// The handler is a plain function without access to the test object, so its answer is passed
// through this global.
int64_t g_answer = 0;
int AnswerResolution(SettingsInstance*, uint32_t event, void* data, void*) {
  if (event != kUcfEventResolution) return 0;
  // The answer overwrites the requested resolution in the event itself, and the return value 1
  // reports that it was handled.
  static_cast<DevmodeResolutionEvent*>(data)->value = static_cast<uint64_t>(g_answer);
  return 1;
}

TEST_F(PublicMergeTest, RefusedPrintQualityAsksTheModules) {
  rows_[0].EventHandler = &AnswerResolution;
  Src().dmFields = DM_PRINTQUALITY;
  Src().dmPrintQuality = 123;
  // Only a positive answer is used. 0 and -5 both end at 600; -5 travels as a uint64_t, so the
  // receiver has to see it as negative again.
  const struct { int64_t answer; short expected; } cases[] = {{300, 300}, {0, 600}, {-5, 600}};
  for (const auto& c : cases) {
    g_answer = c.answer;
    Merge();
    EXPECT_EQ(Dest().dmPrintQuality, c.expected) << c.answer;
    EXPECT_EQ(Dest().dmYResolution, c.expected);
  }
}

// Both lists share these rows and differ only in their count: a count of 1 offers just the value
// 0, a count of 2 offers 0 and 1.
OptionRow kCollateRows[] = {{0, 0, "OFF", {}, {}}, {0, 1, "ON", {}, {}}};
OptionList kCollateOff{1, kCollateRows};
OptionList kCollateBoth{2, kCollateRows};

TEST_F(PublicMergeTest, CollateFollowsTheSettingsApi) {
  Src().dmFields = DM_COLLATE;
  Src().dmCollate = 1;
  Merge();  // the compiled-in table has no sort command: not supported
  EXPECT_EQ(Dest().dmCollate, 0);
  EXPECT_EQ(Dest().dmFields & DM_COLLATE, 0u);

  CommandRow off[] = {{119, 0, kCommandTable, kLookupJob, kOptionPickOne, "SORT", &kCollateOff, nullptr}};
  CommandTable offTable{1, off};
  ExcInstallCommandTable(&offTable);
  // The source still asks for collation, but a sort command with the single value 0 cannot provide
  // it.
  Merge();
  EXPECT_EQ(Dest().dmCollate, 0);
  EXPECT_EQ(DevmodeIsCollateSupported(&inst_), 0);

  CommandRow on[] = {{119, 0, kCommandTable, kLookupJob, kOptionPickOne, "SORT", &kCollateBoth, nullptr}};
  CommandTable onTable{1, on};
  ExcInstallCommandTable(&onTable);
  Merge();
  EXPECT_EQ(Dest().dmCollate, 1);
  EXPECT_NE(Dest().dmFields & DM_COLLATE, 0u);
  // Without DM_COLLATE in the source, the sort item decides.
  Src().dmFields = 0;
  Set(61, 0);
  Merge();
  EXPECT_EQ(Dest().dmCollate, 0);
  // The source still holds dmCollate 1 throughout, so the change from 0 to 1 can only come from
  // item 61.
  Set(61, 1);
  Merge();
  EXPECT_EQ(Dest().dmCollate, 1);
  EXPECT_NE(Dest().dmFields & DM_COLLATE, 0u);
}

}  // namespace
