// The print-quality merge and the resolution limit against a compiled
// model: the sample model and variants of it with a large paper.
#include <gtest/gtest.h>

#include <string>

#include "settings/devmode/public_merge.h"
#include "settings/devmode/resolution_limit.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/item_store.h"

namespace {

// Each test builds its own model image, so unlike a bare item store the merge can look up papers
// and resolutions. source_ starts zeroed, so a field that a test does not write reads as 0, and
// dmFields must name each field the merge should take.
class MergeModelTest : public ImageInstanceTest {
 protected:
  DEVMODEW& Dm() { return *reinterpret_cast<DEVMODEW*>(buffer_.data()); }
  void Set(uint32_t id, int64_t v) { ItemSetValue(&inst_, id, static_cast<uint64_t>(v)); }
  int32_t Get(uint32_t id) { return static_cast<int32_t>(ItemGetValue(&inst_, id)); }
  // The sample model with an A3 row at 1200 dpi of the given length in dots.
  bool LoadWithLargeA3(int length) {
    std::string text = ReadFixture("sample.zmd");
    const std::string anchor = "*OptionCommand: { \"@PJL SET PAPER=\"";
    const size_t at = text.find(anchor);
    if (at == std::string::npos) return false;
    // The row must stand before the option command it is anchored on. Its numbers keep 236 dots
    // free on each side: a length of 32124 gives a lower edge of 31888, just as the width 14031
    // gives 13795.
    text.insert(at, "*PageValue x IDS_PAPERSIZE_A3: IDS_RESOLUTION_1200 IDC_PRESET_RADIO_PORTRAIT \"236 236 13795 " +
                        std::to_string(length - 236) + " 14031 " + std::to_string(length) + "\"\n");
    // The changed text has to be on disk before the load, because ModelLoadImage is given only the
    // instance.
    WriteHostFile(DataPath(), std::vector<uint8_t>(text.begin(), text.end()));
    inst_.image = ModelLoadImage(&inst_);
    return inst_.image != nullptr;
  }
  std::vector<uint8_t> source_ = std::vector<uint8_t>(1236);
};

TEST_F(MergeModelTest, PrintQualityLevelBecomes600WithTheResolutionItem) {
  ASSERT_TRUE(LoadSample());
  DEVMODEW& src = *reinterpret_cast<DEVMODEW*>(source_.data());
  src.dmFields = DM_PRINTQUALITY;
  // A negative value is a DMRES quality level, not a dpi figure, so it cannot be stored as a
  // resolution as it stands.
  src.dmPrintQuality = -2;
  Dm().dmFields = 0;
  DevmodeMergePublicFields(buffer_.data(), source_.data(), &inst_);
  EXPECT_EQ(Dm().dmPrintQuality, 600);
  EXPECT_EQ(Dm().dmYResolution, 600);
  EXPECT_EQ(Dm().dmFields & (DM_PRINTQUALITY | DM_YRESOLUTION), DM_PRINTQUALITY | DM_YRESOLUTION);
  EXPECT_EQ(Get(38), 600);
}

TEST_F(MergeModelTest, LimitByThePapersMetrics) {
  // 32124 is the longest side kResolutionLimitDots2 admits and 32125 is one dot over. The width
  // stays at 14031, so the length alone decides.
  const struct { int length; uint16_t expected; } cases[] = {{32124, 0}, {32125, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // Both the cached image and the cache file go before each load, so that the second length is
    // not tested against the model built for the first.
    ModelCacheFreeAll();
    std::filesystem::remove(HostPath(CachePath()));
    ASSERT_TRUE(LoadWithLargeA3(c.length));
    Dm().dmFields = DM_PAPERSIZE;
    Dm().dmPaperSize = 8;
    Dm().dmOrientation = 1;
    Dm().dmPrintQuality = 1200;
    // Load share 0 avoids the 30708 limit, and 1024 in item 46 makes the source paper decide.
    Set(227, 0);
    Set(46, 1024);
    EXPECT_EQ(RuleResolutionLimit(&inst_, 0), c.expected);
    // This shows the length came from the model row during the call, since the test itself does
    // not set item 40.
    EXPECT_EQ(Get(40), c.length);
  }
}

// A standard paper takes the model's extent (millimetres) as 0.1 mm, turned
// for landscape; so does a change of orientation alone.
TEST_F(MergeModelTest, PaperExtentIsTakenInTenthsOfAMillimetre) {
  ASSERT_TRUE(LoadSample());
  DEVMODEW& src = *reinterpret_cast<DEVMODEW*>(source_.data());
  // The third case names no paper: the destination's own paper 9 supplies the extent, and paper 9
  // in landscape turns 2970 by 2100 into 2100 by 2970.
  const struct { DWORD fields; short paper, orientation, length, width; } cases[] = {
      {DM_PAPERSIZE | DM_ORIENTATION, 8, 1, 4200, 2970},
      {DM_PAPERSIZE | DM_ORIENTATION, 9, 2, 2100, 2970},
      {DM_ORIENTATION, 9, 1, 2970, 2100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper * 10 + c.orientation);
    Set(85, 0);
    src.dmFields = c.fields;
    src.dmPaperSize = c.paper;
    src.dmOrientation = c.orientation;
    Dm().dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    Dm().dmPaperSize = 9;
    // Zeroed for each case, so a size left by the case before cannot pass for a fresh one.
    Dm().dmPaperLength = Dm().dmPaperWidth = 0;
    DevmodeMergePublicFields(buffer_.data(), source_.data(), &inst_);
    EXPECT_EQ(Dm().dmPaperSize, c.paper);
    EXPECT_EQ(Dm().dmPaperLength, c.length);
    EXPECT_EQ(Dm().dmPaperWidth, c.width);
  }
}

}  // namespace
