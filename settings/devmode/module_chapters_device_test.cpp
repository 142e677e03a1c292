// The chapter module's answers to a live device query over the stand-in
// bidirectional library.
#include <gtest/gtest.h>

#include "settings/devmode/chapter_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/storage/bidi_fixture_test.h"
#include "settings/storage/bidi_mapping.h"
#include "settings/storage/bidi_query.h"

namespace {

// The module table is swapped for a two-row one that the fixture owns, so the table state_ points
// at lives as long as the test.
class ChapterDeviceTest : public BidiTest {
 protected:
  void SetUp() override {
    BidiTest::SetUp();
    // The chapter row first; the test row after it answers the details.
    chapterRows_[0] = UcfModule{8, nullptr, &UcfChapterCommand, nullptr, &UcfChapterEvent};
    chapterRows_[1] = UcfModule{0, nullptr, nullptr, nullptr, &BidiTestModuleEvent};
    chapterModules_ = UcfModuleTable{chapterRows_, 2};
    state_.modules = &chapterModules_;
    Device("Papers", "9,9,9,9");
    Device("Media", "1,1,1,1");
  }
  // Turns a tray's lock item into its bit in a lock mask: item 10241 gives 1 << 2 = 4, and a tray
  // whose item lies below 10239 adds nothing.
  uint32_t LockBit(uint32_t trayCode) {
    const uint16_t lock = BidiMapTrayLockItem(trayCode);
    return lock >= 10239 ? 1u << (lock - 10239) : 0;
  }

  UcfModule chapterRows_[2] = {};
  UcfModuleTable chapterModules_{};
};

TEST_F(ChapterDeviceTest, ChapterTraysOfTheDevice) {
  Device("Trays", "5,4,6,3");
  // Flags pair with trays by position. Tray 5 has 0x20 and 0x80: it becomes the default in 10278,
  // while 10280 ends up with tray 6. The lock mask 10287 still collects both trays.
  Device("TrayFlags", "0xA0,0x40,0x80,0");
  for (uint32_t id : {10278u, 10279u, 10280u}) ItemSetValue(&inst_, id, 99);
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  EXPECT_EQ(Get(10278), BidiMapTraySource(5));
  EXPECT_EQ(Get(10279), BidiMapTraySource(4));
  EXPECT_EQ(Get(10280), BidiMapTraySource(6));
  EXPECT_EQ(Get(10285), LockBit(5));
  EXPECT_EQ(Get(10286), LockBit(4));
  EXPECT_EQ(Get(10287), LockBit(5) | LockBit(6));
  // 0x1C is 4 | 8 | 16, one bit for each of the three defaults found.
  EXPECT_EQ(InstGetBidiFunc(&inst_) & 0x1C, 0x1C);
  EXPECT_EQ(g_bidiAnswers.beginEvents, 0);  // the chapter row took event 10
}

TEST_F(ChapterDeviceTest, DeviceWithoutChapterTraysResetsTheDefaults) {
  Device("Trays", "5,4");
  // Neither tray has 0x20, 0x40 or 0x80, so the seeded 99s must give way to the source of tray 3.
  Device("TrayFlags", "0x4,0");
  for (uint32_t id : {10278u, 10279u, 10280u}) ItemSetValue(&inst_, id, 99);
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  for (uint32_t id : {10278u, 10279u, 10280u}) EXPECT_EQ(Get(id), BidiMapTraySource(3)) << id;
  for (uint32_t id : {10285u, 10286u, 10287u}) EXPECT_EQ(Get(id), 0u) << id;
  EXPECT_EQ(InstGetBidiFunc(&inst_) & 0x1C, 0);
}

}  // namespace
