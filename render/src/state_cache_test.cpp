/*
 * Checks the state setters by the bytes they leave in a display list and by the slots in
 * pdev_->stateCache. A typical test sets a state, sets it again or changed, and compares the
 * list's size, bytes or opcodes. Resetting the list leaves the cache alone, so what appears
 * afterwards comes from the next change. The failure tests use up the current chunk and make the
 * allocation of another one fail.
 */
#include "render/src/state_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/src/pdl_fixture_test.h"
#include "render/src/pdl_format.h"

namespace {

// Adds to PdlTest a reader that splits the list into commands and a way to make a command fail.
class StateCacheTest : public PdlTest {
 protected:
  // The opcodes of the commands in the display list.
  std::vector<uint8_t> Opcodes() const {
    // The list has no separators, so the walk steps by each command's length; a wrong length here
    // would make later bytes be read as opcodes.
    std::vector<uint8_t> ops;
    const std::vector<uint8_t> list = List();
    for (size_t at = 0; at < list.size();) {
      ops.push_back(list[at]);
      switch (list[at]) {
        case PDL_PEN:
          // The second byte of a pen command is its length, 8 without a stroke colour and 12 with
          // one.
          at += list[at + 1];
          break;
        case PDL_BRUSH:
          // 8 bytes of header and a 16-bit payload length at offset 4: a solid brush has 8 + 0
          // bytes, the 1-bit pattern tested below 8 + 128.
          at += U16(list, at + 4) + 8u;
          break;
        case PDL_LINE_STYLE:
        case PDL_LINE_JOIN:
          at += 8;
          break;
        default:
          at += 4;
          break;
      }
    }
    return ops;
  }
  // Makes the next allocation of a new chunk fail: the embedded chunk is
  // filled up to its last 4 bytes.
  void FailNextChunk() {
    const size_t used = static_cast<size_t>(channel_->current->writePos - ChunkData(channel_->current));
    const uint32_t left = static_cast<uint32_t>(channel_->current->end - channel_->current->writePos);
    ASSERT_EQ(used % 4, 0u);
    ASSERT_GT(left, 4u);
    // Leaves 4 bytes free, which even a 4-byte command does not get: the raster operation sent
    // next needs a new chunk and meets the fault set below.
    uint8_t* pad = StreamAllocCommand(channel_, left - 4);
    ASSERT_NE(pad, nullptr);
    std::memset(pad, 0x37, left - 4);
    padded_ += left - 4;
    HostFaultSet("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  }
  size_t padded_ = 0;
};

TEST_F(StateCacheTest, RopIsSentOnlyOnAChangeOfTheCodeAsPassed) {
  EXPECT_EQ(PdevSetRop(pdev_, 0xF0), 1);
  EXPECT_EQ(List(), Bytes({0x31, 0xCC, 0, 0}));
  EXPECT_EQ(PdevSetRop(pdev_, 0xF0), 1);
  EXPECT_EQ(List().size(), 4u);
  // The slot keeps 0xF0, so 0xCC is a change although the same byte goes out.
  EXPECT_EQ(PdevSetRop(pdev_, 0xCC), 1);
  EXPECT_EQ(List(), Bytes({0x31, 0xCC, 0, 0, 0x31, 0xCC, 0, 0}));
  EXPECT_EQ(pdev_->stateCache.rop.rop3, 0xCC);
  EXPECT_EQ(PdevSetRop(pdev_, 0x1CC), 1);  // same low byte
  EXPECT_EQ(List().size(), 8u);
}

TEST_F(StateCacheTest, MixIsSentOnlyOnAChange) {
  EXPECT_EQ(PdevSetMix(pdev_, kBackgroundOpaque), 1);
  EXPECT_EQ(PdevSetMix(pdev_, kBackgroundOpaque), 1);
  EXPECT_EQ(PdevSetMix(pdev_, kBackgroundTransparent), 1);
  EXPECT_EQ(List(), Bytes({0x32, 2, 0, 0, 0x32, 1, 0, 0}));
}

// The fault is used up by the first attempt, so the retry gets its chunk. Had the slot taken 0x66
// on the failure, the retry would be answered from the cache and 0x66 would not reach the list.
TEST_F(StateCacheTest, AFailedCommandKeepsTheOldState) {
  EXPECT_EQ(PdevSetRop(pdev_, 0x88), 1);
  FailNextChunk();
  EXPECT_EQ(PdevSetRop(pdev_, 0x66), 0);
  EXPECT_EQ(pdev_->stateCache.rop.rop3, 0x88);
  EXPECT_EQ(PdevSetRop(pdev_, 0x66), 1);
  EXPECT_EQ(pdev_->stateCache.rop.rop3, 0x66);
}

TEST_F(StateCacheTest, PenComparesAllButTheHostIcmFlag) {
  PenRecord pen{};
  pen.backgroundMode = kBackgroundTransparent;
  pen.foregroundColor = 0x00123456;
  pen.operation = kPenFill;
  ASSERT_EQ(PdevSetPen(pdev_, &pen), 1);
  ASSERT_EQ(List().size(), 8u);

  struct Case {
    const char* what;
    void (*change)(PenRecord*);
    bool written;
  };
  const Case cases[] = {
      {"host ICM only", [](PenRecord* p) { p->hostIcm = 1; }, false},
      {"foreground mix only", [](PenRecord* p) { p->foregroundMix = 13; }, false},
      {"stroke colour without the flag", [](PenRecord* p) { p->strokeColor = 0x777777; }, false},
      {"foreground", [](PenRecord* p) { p->foregroundColor = 0x00654321; }, true},
      {"background colour", [](PenRecord* p) { p->backgroundColor = 0x00FFFFFF; }, true},
      {"background mode", [](PenRecord* p) { p->backgroundMode = kBackgroundOpaque; }, true},
      {"operation", [](PenRecord* p) { p->operation = kPenStroke; }, true},
      {"stroke flag", [](PenRecord* p) { p->strokeColorFlag = 1; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes one field of a copy; the slot holds the first pen at this point, because
    // the loop sets it back at its end.
    PenRecord next = pen;
    c.change(&next);
    const size_t before = List().size();
    ASSERT_EQ(PdevSetPen(pdev_, &next), 1);
    EXPECT_EQ(List().size() > before, c.written);
    // Back to the first pen for the next case.
    ASSERT_EQ(PdevSetPen(pdev_, &pen), 1);
  }
}

TEST_F(StateCacheTest, StrokeColourCountsOnlyWithTheFlagOnBothSides) {
  PenRecord pen{};
  pen.backgroundMode = kBackgroundTransparent;
  pen.strokeColorFlag = 1;
  pen.strokeColor = 0x000000FF;
  ASSERT_EQ(PdevSetPen(pdev_, &pen), 1);
  PenRecord other = pen;
  other.strokeColor = 0x0000FF00;
  ASSERT_EQ(PdevSetPen(pdev_, &other), 1);
  // Two pen commands of 12 bytes, so the changed stroke colour was written.
  EXPECT_EQ(List().size(), 24u);
  EXPECT_EQ(pdev_->stateCache.pen.strokeColor, 0x0000FF00u);
}

TEST_F(StateCacheTest, HostIcmFlagIsStoredWhenThePenIsWritten) {
  PenRecord pen{};
  pen.backgroundMode = kBackgroundTransparent;
  pen.hostIcm = 1;
  ASSERT_EQ(PdevSetPen(pdev_, &pen), 1);
  EXPECT_EQ(pdev_->stateCache.pen.hostIcm, 1u);
  pen.hostIcm = 0;
  ASSERT_EQ(PdevSetPen(pdev_, &pen), 1);  // not compared, not stored
  EXPECT_EQ(pdev_->stateCache.pen.hostIcm, 1u);
  EXPECT_EQ(PdevSetPen(pdev_, nullptr), 0);
}

TEST_F(StateCacheTest, SolidBrushOnceAPatternAtEveryUse) {
  DeviceBrush solid{};
  ASSERT_EQ(PdevSetBrush(pdev_, &solid), 1);
  ASSERT_EQ(PdevSetBrush(pdev_, &solid), 1);
  EXPECT_EQ(List().size(), 8u);

  // Room for the pattern's bits behind the DeviceBrush: 32 by 32 at 1 bit are 1024 bits, or 128
  // bytes.
  std::vector<uint8_t> bytes(sizeof(DeviceBrush) + 128);
  auto* pattern = reinterpret_cast<DeviceBrush*>(bytes.data());
  pattern->kind = kBrushMonoPattern;
  pattern->bitsPerPixel = 1;
  pattern->cellSize = 32;
  ASSERT_EQ(PdevSetBrush(pdev_, pattern), 1);
  ASSERT_EQ(PdevSetBrush(pdev_, pattern), 1);
  // Each pattern command has 136 bytes, so the list now holds 8 + 272 = 280.
  EXPECT_EQ(List().size(), 8u + 2 * 136u);
  // A solid brush after a pattern is sent again, once.
  ASSERT_EQ(PdevSetBrush(pdev_, &solid), 1);
  ASSERT_EQ(PdevSetBrush(pdev_, &solid), 1);
  EXPECT_EQ(Opcodes(), Bytes({0x40, 0x40, 0x40, 0x40}));
  EXPECT_EQ(PdevSetBrush(pdev_, nullptr), 0);
}

TEST_F(StateCacheTest, BrushOriginIsRememberedWithoutACommand) {
  DeviceBrush solid{};
  ASSERT_EQ(PdevSetBrush(pdev_, &solid), 1);
  solid.originX = 3;
  solid.originY = -2;
  ASSERT_EQ(PdevSetBrush(pdev_, &solid), 1);
  // Still the one 8-byte command: the kind is the same, so the setter just stores the origin.
  EXPECT_EQ(List().size(), 8u);
  EXPECT_EQ(pdev_->stateCache.brush.originX, 3);
  EXPECT_EQ(pdev_->stateCache.brush.originY, -2);
}

// PdlBrush turns kind 1 down, and the setter returns before it touches the slot, so a later brush
// is still treated as the first.
TEST_F(StateCacheTest, AnUnencodableBrushFailsAndWritesNothing) {
  DeviceBrush brush{};
  brush.kind = 1;
  EXPECT_EQ(PdevSetBrush(pdev_, &brush), 0);
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(pdev_->stateCache.brush.valid, 0);
}

// The baseline that the line tests start from, built anew at each call so that a test can change
// its copy freely.
LineState SolidLine() {
  LineState line{};
  line.styleScale = kSolidLineStyleScale;
  line.width = 3;
  line.dashPattern = kDashSolid;
  line.cap = 1;
  line.join = 2;
  // 2560 is 0x0A00, seen as 00 0A 00 00, low byte first, in the expected join command.
  line.miterLimit = 10 * 256;
  return line;
}

TEST_F(StateCacheTest, LineStateSendsAllFourThenOnlyChanges) {
  LineState line = SolidLine();
  ASSERT_EQ(PathSetLineState(pdev_, &line), 1);
  // Style 8 bytes, phase 4, cap 4 and join 8 make 24.
  EXPECT_EQ(List(), Bytes({0x33, 1, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0, 0, 0, 0x35, 1, 0, 0,  //
                           0x36, 2, 0, 0, 0x00, 0x0A, 0, 0}));
  ASSERT_EQ(PathSetLineState(pdev_, &line), 1);
  EXPECT_EQ(List().size(), 24u);

  struct Case {
    const char* what;
    void (*change)(LineState*);
    std::vector<uint8_t> opcodes;
  };
  const Case cases[] = {
      {"width", [](LineState* l) { l->width = 4; }, {0x33}},
      {"dash", [](LineState* l) { l->dashPattern = 0xFF00FF00; }, {0x33}},
      {"style scale", [](LineState* l) { l->styleScale = 2; }, {0x33}},
      {"phase", [](LineState* l) { l->phase = 9; }, {0x34}},
      {"phase, same low byte", [](LineState* l) { l->phase = 0x100; }, {}},
      {"cap", [](LineState* l) { l->cap = 2; }, {0x35}},
      {"join", [](LineState* l) { l->join = 1; }, {0x36}},
      {"miter", [](LineState* l) { l->miterLimit = 256; }, {0x36}},
      {"pen colour", [](LineState* l) { l->penColor = 0xFF; }, {}},
      {"width and cap", [](LineState* l) { l->width = 9, l->cap = 0; }, {0x33, 0x35}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the list but not the cache, which still holds SolidLine, so the opcodes found are
    // those of this one change.
    StreamResetDisplayList(channel_);
    LineState next = SolidLine();
    c.change(&next);
    ASSERT_EQ(PathSetLineState(pdev_, &next), 1);
    EXPECT_EQ(Opcodes(), c.opcodes);
    // Without the way back, the next case would also send the undoing of this one.
    LineState back = SolidLine();
    ASSERT_EQ(PathSetLineState(pdev_, &back), 1);
  }
}

TEST_F(StateCacheTest, CapsAndJoinsOtherThanOneAndTwoAreSentAsZero) {
  LineState line = SolidLine();
  line.cap = 5;
  line.join = 3;
  ASSERT_EQ(PathSetLineState(pdev_, &line), 1);
  const std::vector<uint8_t> list = List();
  // The cap command starts at 8 + 4 = 12 and the join command at 16; the byte after the opcode is
  // the value sent.
  EXPECT_EQ(list[12], 0x35);
  EXPECT_EQ(list[13], 0);
  EXPECT_EQ(list[16], 0x36);
  EXPECT_EQ(list[17], 0);
  // Compared as passed: 5 stays 5, so 0 is a change.
  line.cap = 0;
  StreamResetDisplayList(channel_);
  ASSERT_EQ(PathSetLineState(pdev_, &line), 1);
  EXPECT_EQ(Opcodes(), Bytes({0x35}));
}

TEST_F(StateCacheTest, InvalidatedSlotsSendEveryStateAgain) {
  LineState line = SolidLine();
  PenRecord pen{};
  pen.backgroundMode = kBackgroundTransparent;
  DeviceBrush solid{};
  ASSERT_EQ(PathSetLineState(pdev_, &line), 1);
  ASSERT_EQ(PdevSetPen(pdev_, &pen), 1);
  ASSERT_EQ(PdevSetBrush(pdev_, &solid), 1);
  ASSERT_EQ(PdevSetRop(pdev_, 0xCC), 1);
  ASSERT_EQ(PdevSetMix(pdev_, 1), 1);
  // Emptying the list alone would not do: with the slots still valid, the second round would write
  // nothing.
  StreamResetDisplayList(channel_);
  StateCacheInvalidate(&pdev_->stateCache);
  ASSERT_EQ(PathSetLineState(pdev_, &line), 1);
  ASSERT_EQ(PdevSetPen(pdev_, &pen), 1);
  ASSERT_EQ(PdevSetBrush(pdev_, &solid), 1);
  ASSERT_EQ(PdevSetRop(pdev_, 0xCC), 1);
  ASSERT_EQ(PdevSetMix(pdev_, 1), 1);
  EXPECT_EQ(Opcodes(), Bytes({0x33, 0x34, 0x35, 0x36, 0x30, 0x40, 0x31, 0x32}));
  EXPECT_EQ(pdev_->stateCache.font.valid, 0);
}

TEST_F(StateCacheTest, ALineStateCutShortIsSentWholeNextTime) {
  LineState line = SolidLine();
  // Room for the style and phase commands only.
  const uint32_t left = static_cast<uint32_t>(channel_->current->end - channel_->current->writePos);
  // Of the 16 bytes left, style and phase take 12, and the cap command does not get the last 4, so
  // it needs the chunk whose allocation fails. The test does not fill the reserved bytes, which is
  // no matter because the list is reset before Opcodes walks it.
  ASSERT_NE(StreamAllocCommand(channel_, left - 16), nullptr);
  HostFaultSet("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(PathSetLineState(pdev_, &line), 0);
  EXPECT_EQ(pdev_->stateCache.line.valid, 0);
  StreamResetDisplayList(channel_);
  ASSERT_EQ(PathSetLineState(pdev_, &line), 1);
  EXPECT_EQ(Opcodes(), Bytes({0x33, 0x34, 0x35, 0x36}));
}

}  // namespace
