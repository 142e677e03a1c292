/*
 * Exercises the pool against the host's heap block counter and its injected allocation failures.
 * The counts are compared with one taken before the pool exists, so the head counts as a block
 * too.
 */
#include "render/src/pdev_pool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/host.h"
#include "platform/kernel.h"
#include "testsupport/host_fixture.h"

namespace {

using PdevPoolTest = HostTest;

TEST_F(PdevPoolTest, BlocksComeAndGoWithThePool) {
  const size_t before = HostHeapBlockCount();
  PdevPool* pool = PdevPoolCreate();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->newest, nullptr);
  void* a = PdevPoolAlloc(pool, 16);
  void* b = PdevPoolAlloc(pool, 0);
  void* c = PdevPoolAlloc(pool, 4000);
  ASSERT_TRUE(a && b && c);
  std::memset(c, 0xEE, 4000);
  // The head and three blocks make four; the zero-byte request still needs a block for its link.
  EXPECT_EQ(HostHeapBlockCount(), before + 4);
  // A pointer that is not one of the pool's is left alone.
  int outside = 0;
  PdevPoolFree(pool, &outside);
  PdevPoolFree(pool, static_cast<char*>(a) + 1);
  PdevPoolFree(pool, nullptr);
  EXPECT_EQ(HostHeapBlockCount(), before + 4);
  PdevPoolFree(pool, b);
  EXPECT_EQ(HostHeapBlockCount(), before + 3);
  // The search compares addresses only and b is no longer linked, so a second free changes
  // nothing.
  PdevPoolFree(pool, b);
  EXPECT_EQ(HostHeapBlockCount(), before + 3);
  PdevPoolFreeAll(pool);
  EXPECT_EQ(HostHeapBlockCount(), before);
}

TEST_F(PdevPoolTest, AFailedAllocationLeavesThePoolAsItWas) {
  PdevPool* pool = PdevPoolCreate();
  ASSERT_NE(pool, nullptr);
  void* a = PdevPoolAlloc(pool, 8);
  // Makes the next GlobalAlloc fail; the list must still lead to a.
  HostFaultSet("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(PdevPoolAlloc(pool, 8), nullptr);
  EXPECT_NE(pool->newest, nullptr);
  PdevPoolFree(pool, a);
  EXPECT_EQ(pool->newest, nullptr);
  PdevPoolFreeAll(pool);
  HostFaultSet("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(PdevPoolCreate(), nullptr);
  EXPECT_EQ(PdevPoolAlloc(nullptr, 8), nullptr);
}

}  // namespace
