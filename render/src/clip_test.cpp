/*
 * The tests apply clips to a device state and compare the display list that results, byte for byte
 * or command by command. The first group checks ClipApply and its clip memory: when a command is
 * written, when a remembered one is reused and when a clip-off follows. The second group checks
 * the spans of ClipSendSpans, their batches, flags and cutting. StreamResetDisplayList empties the
 * list only; the clip memory lives on until ClipCacheReset, and several tests depend on that
 * difference.
 */
#include "render/src/clip.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host.h"
#include "render/src/path_fixture_test.h"

namespace {

using ClipTest = PathTest;

const std::vector<uint8_t> kClipOff = {0x37, 0, 0, 0};

// The expected rectangle command: 8 fixed bytes, then the four edges as 32-bit values, low byte
// first, so that 300 is 2C 01 00 00.
std::vector<uint8_t> ClipRectBytes(const RECTL& r) {
  std::vector<uint8_t> b = {0x10, 0x00, 0x05, 0x00, 0x18, 0x00, 0x00, 0x00};
  for (LONG v : {r.left, r.top, r.right, r.bottom})
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return b;
}

TEST_F(ClipTest, ARepeatedRectangleIsSentOnceAndRemovedOnce) {
  const RECTL r{10, 20, 300, 400};
  auto clip = HostClip::Rect(r, 1);
  auto sameRectOtherId = HostClip::Rect(r, 2);
  auto trivial = HostClip::Trivial();
  // The answer is the address of the command in the list, so equal answers below mean the same
  // command.
  const intptr_t first = ClipApply(pdev_, clip->get(), nullptr);
  ASSERT_NE(first, kClipFailed);
  EXPECT_NE(first, 0);
  // The second use, and another clip object of the same rectangle, give the
  // remembered command and write nothing.
  EXPECT_EQ(ClipApply(pdev_, clip->get(), nullptr), first);
  EXPECT_EQ(ClipApply(pdev_, sameRectOtherId->get(), nullptr), first);
  EXPECT_EQ(List(), ClipRectBytes(r));
  // No clip: one clip-off, then nothing; a trivial object is no clip.
  EXPECT_EQ(ClipApply(pdev_, nullptr, nullptr), 0);
  // The first call set the remembered kind to none, so this one and the trivial clip find nothing
  // to remove.
  EXPECT_EQ(ClipApply(pdev_, nullptr, nullptr), 0);
  EXPECT_EQ(ClipApply(pdev_, trivial->get(), nullptr), 0);
  std::vector<uint8_t> expected = ClipRectBytes(r);
  expected.insert(expected.end(), kClipOff.begin(), kClipOff.end());
  EXPECT_EQ(List(), expected);
}

TEST_F(ClipTest, ANewClipReplacesTheOldWithoutAClipOff) {
  auto a = HostClip::Rect({0, 0, 10, 10}, 1);
  auto b = HostClip::Rect({0, 0, 10, 11}, 1);  // the same id, another rectangle
  ASSERT_NE(ClipApply(pdev_, a->get(), nullptr), kClipFailed);
  // The lookup goes by value: bottom 11 against 10 is a miss in spite of the equal id.
  ASSERT_NE(ClipApply(pdev_, b->get(), nullptr), kClipFailed);
  std::vector<uint8_t> expected = ClipRectBytes({0, 0, 10, 10});
  const std::vector<uint8_t> second = ClipRectBytes({0, 0, 10, 11});
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(List(), expected);
}

TEST_F(ClipTest, ComplexClipsAreKnownByANonZeroId) {
  const std::vector<RECTL> rects = {{0, 0, 10, 5}, {0, 5, 20, 10}};
  struct Case {
    ULONG id;
    size_t commandsAfterThreeUses;
  };
  // Id 0 is never looked up, so three uses write three paths; id 9 is found from the second use
  // on.
  for (const Case& c : {Case{0, 3}, Case{9, 1}}) {
    SCOPED_TRACE(c.id);
    // Empties the list between the cases, so each count starts from zero.
    StreamResetDisplayList(channel_);
    ClipCacheReset(pdev_->clipCache);
    auto clip = HostClip::Region(rects, c.id);
    for (int i = 0; i < 3; ++i) ASSERT_NE(ClipApply(pdev_, clip->get(), nullptr), kClipFailed);
    const std::vector<Command> paths = Paths();
    ASSERT_EQ(paths.size(), c.commandsAfterThreeUses);
    // The outline: one closed figure a rectangle, set as the clip.
    EXPECT_EQ(paths[0].bytes[0], PDL_PATH_LINES);
    EXPECT_EQ(paths[0].bytes[2], kPdlOpClip | kPdlPathClosed | kPdlPathSeveral);
    EXPECT_EQ(PdlGet32(paths[0].bytes.data() + 24), PdlPathWordCount(6, 0, 2));
  }
  // A rectangle with that id is not the complex clip.
  auto rect = HostClip::Rect({0, 0, 20, 10}, 9);
  // The clip memory is not reset here and still holds complex clip 9. The rectangle is written
  // because its kind differs.
  StreamResetDisplayList(channel_);
  ASSERT_NE(ClipApply(pdev_, rect->get(), nullptr), kClipFailed);
  EXPECT_EQ(List(), ClipRectBytes({0, 0, 20, 10}));
}

TEST_F(ClipTest, APageStartForgetsTheClipButNotThatOneIsActive) {
  const RECTL r{1, 2, 3, 4};
  auto clip = HostClip::Rect(r, 1);
  ASSERT_NE(ClipApply(pdev_, clip->get(), nullptr), kClipFailed);
  StreamResetDisplayList(channel_);
  ClipCacheReset(pdev_->clipCache);
  // The list of the new page is empty, so the same rectangle has to be sent again.
  ASSERT_NE(ClipApply(pdev_, clip->get(), nullptr), kClipFailed);
  EXPECT_EQ(List(), ClipRectBytes(r));

  StreamResetDisplayList(channel_);
  ClipCacheReset(pdev_->clipCache);
  // Although the memory is no longer valid, its kind still says rectangle, and that alone brings
  // the clip-off.
  EXPECT_EQ(ClipApply(pdev_, nullptr, nullptr), 0);
  EXPECT_EQ(List(), kClipOff);
}

TEST_F(ClipTest, FailuresAnswerMinusOneAndKeepTheMemory) {
  auto region = HostClip::Region({{0, 0, 4, 4}}, 3);
  HostFaultSet("CLIPOBJ_ppoGetPath", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(ClipApply(pdev_, region->get(), nullptr), kClipFailed);
  EXPECT_TRUE(List().empty());
  // The failure returns before anything is stored, so the memory still says no clip.
  EXPECT_EQ(pdev_->clipCache->kind, kClipNone);

  // A region whose outline cannot be encoded (no rectangle has pixels).
  auto empty = HostClip::Region({{5, 5, 5, 9}}, 4);
  EXPECT_EQ(ClipApply(pdev_, empty->get(), nullptr), kClipFailed);
  EXPECT_TRUE(List().empty());

  // An unknown complexity removes the clip, even when none is active.
  CLIPOBJ odd{};
  // 2 lies between DC_RECT (1) and DC_COMPLEX (3) and names no complexity.
  odd.iDComplexity = 2;
  EXPECT_EQ(ClipApply(pdev_, &odd, nullptr), 0);
  EXPECT_EQ(List(), kClipOff);
}

TEST_F(ClipTest, TheMemoryComparesRectanglesByValueAndComplexClipsById) {
  ClipCache* cache = pdev_->clipCache;
  // Only the address of this byte matters; the memory never reads it.
  uint8_t command = 0;
  const RECTL r{1, 2, 3, 4};
  EXPECT_EQ(ClipCacheFind(cache, 5, kClipRect, &r), nullptr);  // not valid yet
  ASSERT_EQ(ClipCacheStore(cache, 5, &command, kClipRect, &r), 1);
  struct Case {
    uint32_t id, kind;
    RECTL rect;
    bool found;
  };
  // Stored as a rectangle with id 5: another id with the same edges is found, another bottom edge
  // is not, and a complex clip with id 5 is not, because the kinds differ.
  const Case cases[] = {{5, kClipRect, r, true},          {6, kClipRect, r, true},
                        {5, kClipRect, {1, 2, 3, 5}, false}, {5, kClipComplex, r, false}};
  for (const Case& c : cases) EXPECT_EQ(ClipCacheFind(cache, c.id, c.kind, &c.rect) != nullptr, c.found);
  // Storing without a rectangle leaves the old edges in place. They no longer count, since a
  // complex clip is compared by id.
  ASSERT_EQ(ClipCacheStore(cache, 5, &command, kClipComplex, nullptr), 1);
  EXPECT_NE(ClipCacheFind(cache, 5, kClipComplex, nullptr), nullptr);
  EXPECT_EQ(ClipCacheFind(cache, 6, kClipComplex, nullptr), nullptr);
  EXPECT_EQ(ClipCacheStore(nullptr, 5, &command, kClipRect, &r), 0);
}

// ---- Spans ----------------------------------------------------------------------------

using ClipSpansTest = PathTest;

// What the tests read back from one span command.
struct SpanCommand {
  uint8_t flags;
  size_t spans;
  RECTL bounds;
};

std::vector<SpanCommand> ReadSpans(const std::vector<PathTest::Command>& commands) {
  std::vector<SpanCommand> out;
  for (const auto& c : commands) {
    const uint8_t* b = c.bytes.data();
    // The flags are byte 2, the bounds bytes 8 to 23, and the spans start at byte 24. The division
    // drops the padding at the end: 5 narrow spans are 30 bytes padded to 32, and 32 / 6 is still
    // 5.
    const size_t each = (b[2] & kPdlSpansWide) ? 12 : 6;
    out.push_back({b[2], (c.bytes.size() - 24) / each,
                   {PdlGetS32(b + 8), PdlGetS32(b + 12), PdlGetS32(b + 16), PdlGetS32(b + 20)}});
  }
  return out;
}

TEST_F(ClipSpansTest, CommandsOfAtMost2000Spans) {
  struct Case {
    const char* name;
    std::vector<RECTL> rects;
    RECTL target;
    std::vector<uint8_t> flags;
    std::vector<size_t> spans;
  };
  // The flags are 0x0A for an only part, 0x02 first, 0x04 middle and 0x0C last, plus 0x10 for wide
  // spans. A target edge of 0x8000 is one more than 16 signed bits hold, which makes a clip wide
  // even when its rows are few and near the top. Cases with empty lists paint nothing and write no
  // command.
  const Case cases[] = {
      {"10 rows", {{5, 0, 50, 10}}, {0, 0, 100, 100}, {0x0A}, {10}},
      {"exactly 2000 rows", {{0, 0, 8, 2000}}, {0, 0, 100, 5000}, {0x0A}, {2000}},
      {"4500 rows", {{0, 0, 8, 4500}}, {0, 0, 100, 5000}, {0x02, 0x04, 0x0C}, {2000, 2000, 500}},
      {"wide target", {{0, 0, 8, 3}}, {0, 0, 0x8000, 100}, {0x1A}, {3}},
      {"wide, in parts", {{0, 0, 8, 2001}}, {0, 0, 10, 0x8000}, {0x12, 0x1C}, {2000, 1}},
      {"zero height", {{0, 7, 8, 7}}, {0, 0, 100, 100}, {}, {}},
      {"zero height at row 0", {{0, 0, 8, 0}}, {0, 0, 100, 100}, {}, {}},
      {"outside the target", {{200, 0, 300, 10}}, {0, 0, 100, 100}, {}, {}},
      {"reversed rectangle", {{50, 10, 5, 0}}, {0, 0, 100, 100}, {0x0A}, {10}},
      {"two rectangles", {{0, 0, 8, 3}, {0, 3, 4, 5}}, {0, 0, 100, 100}, {0x0A}, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamResetDisplayList(channel_);
    auto clip = HostClip::Region(c.rects, 1);
    uint8_t* last = ClipSendSpans(channel_, clip->get(), &c.target);
    const std::vector<SpanCommand> spans = ReadSpans(OfOpcode(PDL_SPANS));
    // Equal counts show that nothing but span commands was written.
    EXPECT_EQ(Commands().size(), spans.size());
    ASSERT_EQ(spans.size(), c.flags.size());
    // With nothing to paint the answer is null, just as after a failure.
    EXPECT_EQ(last != nullptr, !c.flags.empty());
    for (size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(spans[i].flags, c.flags[i]) << i;
      EXPECT_EQ(spans[i].spans, c.spans[i]) << i;
      // The bounds in each command are those of the whole target, not of the rows painted.
      EXPECT_EQ(spans[i].bounds.right, c.target.right);
      EXPECT_EQ(spans[i].bounds.bottom, c.target.bottom);
    }
  }
}

TEST_F(ClipSpansTest, SpansAreRowsCutToTheTarget) {
  const RECTL target{10, 10, 60, 13};
  // Cut to the target, the first rectangle leaves rows 10 and 11 from x 10 to 29, and the second
  // leaves row 12 from 40 to 59. Right edges are exclusive, so 30 gives 29 and 60 gives 59.
  auto clip = HostClip::Region({{0, 8, 30, 12}, {40, 12, 90, 20}}, 1);
  ASSERT_NE(ClipSendSpans(channel_, clip->get(), &target), nullptr);
  const std::vector<Command> commands = OfOpcode(PDL_SPANS);
  ASSERT_EQ(commands.size(), 1u);
  const std::vector<uint8_t>& b = commands[0].bytes;
  const std::vector<int16_t> expected = {10, 10, 29, 11, 10, 29, 12, 40, 59};
  // Nine 16-bit values are 18 bytes; with the 24 before them that is 42, rounded up to 44.
  ASSERT_EQ(b.size(), PdlRoundUp4(24 + 2 * expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(PdlGetS16(b.data() + 24 + 2 * i), expected[i]) << i;

  // 32-bit spans far down the page.
  StreamResetDisplayList(channel_);
  // 40000 is above 0x7FFF, so each span takes three 32-bit values.
  const RECTL far{0, 40000, 100, 40002};
  auto low = HostClip::Region({{3, 40000, 7, 40002}}, 2);
  ASSERT_NE(ClipSendSpans(channel_, low->get(), &far), nullptr);
  const std::vector<uint8_t> wide = OfOpcode(PDL_SPANS)[0].bytes;
  const std::vector<int32_t> rows = {40000, 3, 6, 40001, 3, 6};
  // 24 + 24 = 48 is already a multiple of 4, so nothing is added.
  ASSERT_EQ(wide.size(), 24 + 4 * rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(PdlGetS32(wide.data() + 24 + 4 * i), rows[i]) << i;
}

TEST_F(ClipSpansTest, AFailedCommandOrBufferGivesNull) {
  const RECTL target{0, 0, 100, 5000};
  // 4500 rows need three commands, so a failure can fall between them.
  auto clip = HostClip::Region({{0, 0, 8, 4500}}, 1);
  // The span buffer.
  HostFaultSet("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(ClipSendSpans(channel_, clip->get(), &target), nullptr);
  // The buffer is allocated before the first command, so the list is still empty.
  EXPECT_TRUE(List().empty());
  HostFaultClear();
  // The second command's chunk: the first command stays.
  HostFaultSet("GlobalAlloc", 3, ERROR_NOT_ENOUGH_MEMORY, true);
  EXPECT_EQ(ClipSendSpans(channel_, clip->get(), &target), nullptr);
  HostFaultClear();
  const std::vector<SpanCommand> spans = ReadSpans(OfOpcode(PDL_SPANS));
  // The failing allocation stops the series before its third command.
  ASSERT_LE(spans.size(), 2u);
  if (!spans.empty()) {
    // The first part stays in the list as written, flagged as first although no last part follows.
    EXPECT_EQ(spans[0].flags, 0x02);
  }
}

}  // namespace
