/*
 * Checks the bytes the rectangle and span encoders leave in the display list. Each test calls an
 * encoder on the fixture's channel, then reads the list back through List and compares sizes and
 * fields at fixed offsets. The list accumulates commands, so it is reset wherever a test needs to
 * see one command alone.
 */
#include "render/src/pdl_shapes.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/src/pdl_fixture_test.h"
#include "render/src/pdl_format.h"

namespace {

using PdlShapesTest = PdlTest;

TEST_F(PdlShapesTest, RectangleFormsByOperation) {
  const RECTL r{1, 2, 3, 4};
  const RECTL s{5, 6, 7, 8};
  struct Case {
    uint8_t operation;
    uint32_t size;
  };
  const Case cases[] = {{1, 40}, {0, 40}, {2, 40}, {4, 40}, {5, 24}, {6, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.operation});
    StreamResetDisplayList(channel_);
    // The second rectangle is passed for operations 5 and 6 too, which shows that it is ignored
    // there: the size stays 24.
    ASSERT_NE(PdlRect(channel_, &r, &s, c.operation), nullptr);
    const std::vector<uint8_t> list = List();
    ASSERT_EQ(list.size(), c.size);
    EXPECT_EQ(list[0], 0x10);
    EXPECT_EQ(list[1], 0);
    EXPECT_EQ(list[2], c.operation);
    EXPECT_EQ(list[3], 0);
    EXPECT_EQ(U32(list, 4), c.size);
    EXPECT_EQ(U32(list, 8), 1u);
    EXPECT_EQ(U32(list, 20), 4u);
    if (c.size == 40) {
      EXPECT_EQ(U32(list, 24), 5u);
      EXPECT_EQ(U32(list, 36), 8u);
    }
  }
  StreamResetDisplayList(channel_);
  ASSERT_NE(PdlClipRect(channel_, &r), nullptr);
  EXPECT_EQ(List(), Bytes({0x10, 0, 5, 0, 24, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
}

TEST_F(PdlShapesTest, SpansAreRoundedUpAndAnEmptyListIsRefused) {
  const RECTL bounds{0, 0, 100, 100};
  const int16_t spans[3 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(PdlSpans(channel_, 0, kPdlSpansOnly, &bounds, spans), nullptr);
  EXPECT_TRUE(List().empty());
  // Nine 16-bit values are 18 bytes; with the 24-byte header that is 42, rounded up to 44.
  ASSERT_NE(PdlSpans(channel_, 18, kPdlSpansOnly, &bounds, spans), nullptr);
  const std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 44u);
  EXPECT_EQ(list[0], 0x13);
  EXPECT_EQ(list[2], 0x0A);
  EXPECT_EQ(U32(list, 4), 44u);
  EXPECT_EQ(U32(list, 16), 100u);
  EXPECT_EQ(U16(list, 24), 1);
  // The last value sits at 24 + 16 = 40, so bytes 42 and 43 are padding.
  EXPECT_EQ(U16(list, 40), 9);
  EXPECT_EQ(list[42], 0);
  EXPECT_EQ(list[43], 0);
}

}  // namespace
