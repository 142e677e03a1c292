// Reuse of parked instances of the sample printer across creation modes.
#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "settings/model/instance_cache.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"

namespace {

// The host clock stands still, so parked instances stay within 500 ms.
class InstanceReuseTest : public SampleInstanceTest {
 protected:
  void SetUp() override {
    SampleInstanceTest::SetUp();
    HostSetTickCount(100000);
    InstCachePurge(1);
  }
  void TearDown() override {
    InstCachePurge(1);
    HostResumeTickCount();
    SampleInstanceTest::TearDown();
  }
};

TEST_F(InstanceReuseTest, ModeZeroNeverTakesABufferlessInstance) {
  SettingsInstance* bare = Create(4);
  ASSERT_NE(bare, nullptr);
  ASSERT_EQ(bare->buffer, nullptr);
  InstRelease(bare);
  ASSERT_EQ(InstCacheHalf(2)[0].instance, bare);

  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  EXPECT_NE(inst_, bare);
  ASSERT_NE(inst_->buffer, nullptr);
  EXPECT_EQ(ItemGetValue(inst_, Item::dmSize), 220u);
  EXPECT_NE(ItemGetValue(inst_, Item::dmOrientation), 0u);

  // The mode-0 instance serves the next mode-0 creation, the mode-4 one a
  // mode-4 creation that allows reuse.
  InstRelease(inst_);
  SettingsInstance* again = Create(0);
  EXPECT_EQ(again, inst_);
  inst_ = again;
  SettingsInstance* bareAgain = Create(kInstFlagReuse | 4);
  EXPECT_EQ(bareAgain, bare);
  InstDestroy(bareAgain, kInstReleaseDestroy);
}

}  // namespace
