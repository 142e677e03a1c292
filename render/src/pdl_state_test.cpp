/*
 * Checks the page and state encoders against bytes spelled out in the tests. A test calls the
 * encoders on the fixture's channel_, then compares what List() returns with literal values.
 * Commands follow one another in the display list, so the table tests call StreamResetDisplayList
 * before each case to make offsets start at 0 again. The refusal cases also look at the list
 * itself, because a rejected brush must leave no bytes behind.
 */
#include "render/src/pdl_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/src/pdl_fixture_test.h"
#include "render/src/pdl_format.h"

namespace {

using PdlStateTest = PdlTest;

// Numbers lie low byte first: 4960 is 0x1360 and appears as 60 13 00 00, and 600 is 0x0258 and
// appears as 58 02. The second command starts directly at byte 16.
TEST_F(PdlStateTest, PageCommandsAreByteExact) {
  ASSERT_NE(PdlBeginPage(channel_, 4960, 7016, 600, 600), nullptr);
  ASSERT_NE(PdlEndPage(channel_), nullptr);
  EXPECT_EQ(List(), Bytes({0x60, 0, 0, 0, 0x60, 0x13, 0, 0, 0x68, 0x1B, 0, 0, 0x58, 0x02, 0x58, 0x02,  //
                           0x61, 0, 0, 0}));
}

// Both raster operations end as 0xCC for different reasons: 0xF0 is replaced, while 0x1CC loses
// its high byte. Negative values travel in two's complement, so width -3 becomes FD FF and miter
// limit -256 becomes 00 FF FF FF.
TEST_F(PdlStateTest, StateCommandsCarryTheirValues) {
  ASSERT_NE(PdlRop(channel_, 0xF0), nullptr);
  ASSERT_NE(PdlRop(channel_, 0x1CC), nullptr);  // the low byte is the code
  ASSERT_NE(PdlMix(channel_, 2), nullptr);
  ASSERT_NE(PdlLineStyle(channel_, -3, 0xF0F0F0F0u, 4), nullptr);
  ASSERT_NE(PdlLinePhase(channel_, 7), nullptr);
  ASSERT_NE(PdlLineCap(channel_, 2), nullptr);
  ASSERT_NE(PdlLineJoin(channel_, 1, -256), nullptr);
  ASSERT_NE(PdlClipOff(channel_), nullptr);
  EXPECT_EQ(List(), Bytes({0x31, 0xCC, 0, 0, 0x31, 0xCC, 0, 0, 0x32, 2, 0, 0,                  //
                           0x33, 4, 0xFD, 0xFF, 0xF0, 0xF0, 0xF0, 0xF0, 0x34, 7, 0, 0,       //
                           0x35, 2, 0, 0, 0x36, 1, 0, 0, 0x00, 0xFF, 0xFF, 0xFF, 0x37, 0, 0, 0}));
}

// The size is 4 header bytes plus 3 per colour, rounded up to a multiple of 4: one colour gives 7
// and so 8, two give 10 and so 12, three give 13 and so 16. In the flags, an opaque background
// adds 0x08 and the stroke colour 0x10.
TEST_F(PdlStateTest, PenSizeAndFlagsFollowTheOptionalColours) {
  struct Case {
    int16_t background;
    int16_t strokeFlag;
    int16_t operation;
    uint32_t hostIcm;
    uint8_t size;
    uint8_t flags;
  };
  const Case cases[] = {
      {kBackgroundTransparent, 0, kPenFill, 0, 8, 0x01},
      {kBackgroundOpaque, 0, kPenFill, 0, 12, 0x09},
      {kBackgroundTransparent, 1, kPenStroke, 0, 12, 0x11},
      {kBackgroundOpaque, 1, kPenFillStroke, 0, 16, 0x19},
      {kBackgroundTransparent, 0, kPenText, 1, 8, 0xC1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << int{c.size} << " flags " << int{c.flags});
    StreamResetDisplayList(channel_);
    PenRecord pen{};
    pen.backgroundMode = c.background;
    pen.strokeColorFlag = c.strokeFlag;
    pen.operation = c.operation;
    pen.hostIcm = c.hostIcm;
    pen.foregroundColor = 0x00123456;
    pen.backgroundColor = 0x00ABCDEF;
    pen.strokeColor = 0x00102030;
    uint8_t* at = PdlPen(channel_, &pen);
    ASSERT_NE(at, nullptr);
    const std::vector<uint8_t> list = List();
    ASSERT_EQ(list.size(), c.size);
    EXPECT_EQ(list[0], 0x30);
    EXPECT_EQ(list[1], c.size);
    EXPECT_EQ(list[2], c.flags);
    EXPECT_EQ(list[3], 0);
    // Red first: the three low bytes of the swapped value, low byte first.
    EXPECT_EQ(std::vector<uint8_t>(list.begin() + 4, list.begin() + 7), Bytes({0x56, 0x34, 0x12}));
    // The stroke colour has no fixed place: it sits at byte 7 with a transparent background and at
    // byte 10 behind an opaque one.
    size_t next = 7;
    if (c.background == kBackgroundOpaque) {
      EXPECT_EQ(std::vector<uint8_t>(list.begin() + 7, list.begin() + 10), Bytes({0xEF, 0xCD, 0xAB}));
      next = 10;
    }
    if (c.strokeFlag != 0) {
      EXPECT_EQ(std::vector<uint8_t>(list.begin() + next, list.begin() + next + 3), Bytes({0x30, 0x20, 0x10}));
      next += 3;
    }
    // What is left after the last colour is padding and must be zero, for example bytes 10 and 11
    // of a 12-byte command.
    for (size_t i = next; i < list.size(); ++i) EXPECT_EQ(list[i], 0) << "byte " << i;
  }
}

// A brush record with its pattern bytes behind it.
struct BrushWithPattern {
  // Record and pattern share one block, sized before the record is written. The fill runs 1, 8, 15
  // and so on; as 7 is odd, 256 neighbouring bytes all differ, so a pattern copied from a shifted
  // place is noticed.
  explicit BrushWithPattern(uint16_t kind, int16_t bits, uint16_t cell, uint32_t patternBytes)
      : bytes(sizeof(DeviceBrush) + patternBytes) {
    DeviceBrush* b = brush();
    *b = DeviceBrush{};
    b->kind = kind;
    b->bitsPerPixel = bits;
    b->cellSize = cell;
    for (uint32_t i = 0; i < patternBytes; ++i) DeviceBrushPattern(b)[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  // Points into the vector, which owns the memory, so the pointer must not outlive this object or
  // a resize of bytes.
  DeviceBrush* brush() { return reinterpret_cast<DeviceBrush*>(bytes.data()); }
  std::vector<uint8_t> bytes;
};

// Monochrome cells take cell x cell / 8 bytes and 24-bit cells cell x cell x 3: 32 gives 128 or
// 3072, hence sizes 136 and 3080. A 24-bit cell of 256 would need 196608 bytes, above the 65535
// that the length field can hold.
TEST_F(PdlStateTest, BrushSizeIsThePatternLengthAndEight) {
  struct Case {
    uint16_t kind;
    int16_t bits;
    uint16_t cell;
    uint32_t hostIcm;
    uint32_t size;  // 0: refused
    uint8_t flags;
    uint8_t cellByte;
  };
  const Case cases[] = {
      {kBrushSolid, 1, 0, 0, 8, 0x00, 0},
      {kBrushSolid, 24, 0, 1, 8, 0x40, 0},
      {kBrushMonoPattern, 1, 32, 0, 136, 0x80, 32},
      {kBrushColorPattern, 1, 16, 0, 40, 0x80, 16},
      {kBrushColorPattern, 24, 32, 0, 3080, 0x81, 32},
      {kBrushColorPattern, 24, 64, 1, 12296, 0xC1, 64},
      {kBrushMonoPattern, 1, 8, 0, 16, 0x80, 0},  // a cell of another size is sent as 0
      {1, 1, 32, 0, 0, 0, 0},
      {4, 1, 32, 0, 0, 0, 0},
      {kBrushColorPattern, 8, 32, 0, 0, 0, 0},
      {kBrushColorPattern, 24, 256, 0, 0, 0, 0},  // longer than the 16-bit length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " bits " << c.bits << " cell " << c.cell);
    StreamResetDisplayList(channel_);
    // Refused cases get no pattern bytes at all, so the encoder has to reject them before it reads
    // a pattern.
    const uint32_t pattern = c.size > 8 ? c.size - 8 : 0;
    BrushWithPattern b(c.kind, c.bits, c.cell, pattern);
    b.brush()->hostIcm = c.hostIcm;
    uint8_t* at = PdlBrush(channel_, b.brush());
    const std::vector<uint8_t> list = List();
    if (c.size == 0) {
      EXPECT_EQ(at, nullptr);
      EXPECT_TRUE(list.empty());
      continue;
    }
    ASSERT_NE(at, nullptr);
    ASSERT_EQ(list.size(), c.size);
    EXPECT_EQ(list[0], 0x40);
    EXPECT_EQ(list[1], c.flags);
    EXPECT_EQ(list[2], c.cellByte);
    EXPECT_EQ(list[3], 1);
    // The length field counts the pattern alone, without the 8 bytes around it.
    EXPECT_EQ(U16(list, 4), pattern);
    for (uint32_t i = 0; i < pattern; ++i) ASSERT_EQ(list[6 + i], static_cast<uint8_t>(i * 7 + 1)) << i;
    // The pattern begins at byte 6 and ends at size - 2, which leaves two closing zero bytes.
    EXPECT_EQ(list[c.size - 2], 0);
    EXPECT_EQ(list[c.size - 1], 0);
  }
}

TEST_F(PdlStateTest, TheBrushOriginWritesNothing) {
  DeviceBrush brush{};
  brush.originX = 5;
  EXPECT_EQ(PdlBrushOrigin(channel_, &brush), &brush);
  EXPECT_TRUE(List().empty());
}

TEST_F(PdlStateTest, AFailedReservationAnswersNull) {
  // Fill the embedded chunk so that the next command needs a new one.
  ASSERT_NE(StreamAllocCommand(channel_, kDisplayListUnit - 4), nullptr);
  // Armed after the filling call, so that the fault hits the allocation of the new chunk and not
  // the setup.
  HostFaultSet("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(PdlBeginPage(channel_, 1, 1, 600, 600), nullptr);
}

}  // namespace
