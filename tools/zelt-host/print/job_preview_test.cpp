#include "tools/zelt-host/print/job_preview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/src/pdev_fixture_test.h"
#include "render/src/pdl_format.h"
#include "render/src/pdl_image.h"
#include "render/src/pdl_shapes.h"
#include "render/src/pdl_state.h"
#include "render/src/pdl_text.h"
#include "render/src/state_cache.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// A page drawn through the real encoders into a bare device state's
// display list, decoded and drawn at the device's own resolution.
class JobPreviewTest : public HostTest {
 protected:
  OutputChannel* Channel() { return &pdev_->channel; }
  // Pen colours as the callers hand them over: red in the low byte.
  static uint32_t Swapped(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }
  void Pen(uint32_t foreground, uint32_t background = kWhite, bool opaque = false) {
    PenRecord pen{};
    pen.backgroundMode = opaque ? kBackgroundOpaque : kBackgroundTransparent;
    pen.foregroundColor = Swapped(foreground);
    pen.backgroundColor = Swapped(background);
    ASSERT_EQ(PdevSetPen(pdev_.get(), &pen), 1);
    ASSERT_EQ(PdevSetMix(pdev_.get(), opaque ? 2 : 1), 1);
  }
  void Solid() {
    DeviceBrush solid{};
    ASSERT_EQ(PdevSetBrush(pdev_.get(), &solid), 1);
  }
  const JobPicture& Draw() {
    std::vector<uint8_t> list;
    for (DisplayListChunk* chunk = Channel()->head; chunk != nullptr; chunk = chunk->next)
      list.insert(list.end(), ChunkData(chunk), chunk->writePos);
    page_ = JobPage{1, list, {}, {}, 0};
    for (size_t at = 0; at < page_.list.size();) {
      uint32_t size = 0;
      std::string reason;
      EXPECT_TRUE(PdlCommandSize(page_.list.data() + at, page_.list.size() - at, &size, &reason)) << reason;
      if (size == 0) break;
      page_.commands.push_back({at, page_.list[at], size});
      at += size;
    }
    std::string error;
    EXPECT_TRUE(JobDrawPage(page_, 100, &picture_, &error)) << error;
    // The picture to look at, beside the other test output.
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    EXPECT_TRUE(RasterWritePng(picture_.bitmap, testing::TempDir() + "job-preview-" + name + ".png"));
    return picture_;
  }
  uint32_t At(int32_t x, int32_t y) const { return RasterGetPixel(picture_.bitmap, x, y); }

  BarePdev pdev_;
  JobPage page_;
  JobPicture picture_;
};

TEST_F(JobPreviewTest, FillsUseThePenTheBrushAndTheClip) {
  ASSERT_NE(PdlBeginPage(Channel(), 200, 100, 100, 100), nullptr);
  ASSERT_EQ(PdevSetRop(pdev_.get(), 0xF0), 1);
  Pen(0xFF0000);
  Solid();
  const RECTL box{10, 10, 50, 50};
  ASSERT_NE(PdlRect(Channel(), &box, &box, kPdlOpFillAlternate), nullptr);
  // Clipped to the right half of the next box.
  const RECTL clip{60, 0, 100, 100};
  ASSERT_NE(PdlClipRect(Channel(), &clip), nullptr);
  Pen(0x0000FF);
  const RECTL second{50, 10, 90, 50};
  ASSERT_NE(PdlRect(Channel(), &second, &second, kPdlOpFillAlternate), nullptr);
  ASSERT_NE(PdlClipOff(Channel()), nullptr);
  // A 1-bit pattern: foreground where a bit is set, opaque background elsewhere.
  std::vector<uint8_t> bytes(sizeof(DeviceBrush) + 32, 0);
  auto* brush = reinterpret_cast<DeviceBrush*>(bytes.data());
  brush->kind = kBrushMonoPattern;
  brush->bitsPerPixel = 1;
  brush->cellSize = 16;
  DeviceBrushPattern(brush)[0] = 0x80;
  Pen(0x00FF00, 0xFFFF00, true);
  ASSERT_EQ(PdevSetBrush(pdev_.get(), brush), 1);
  const RECTL third{100, 0, 132, 32};
  ASSERT_NE(PdlRect(Channel(), &third, &third, kPdlOpFillAlternate), nullptr);
  ASSERT_NE(PdlEndPage(Channel()), nullptr);

  const JobPicture& picture = Draw();
  EXPECT_EQ(picture.bitmap.width, 200);
  EXPECT_EQ(picture.bitmap.height, 100);
  EXPECT_EQ(At(20, 20), 0xFF0000u);
  EXPECT_EQ(At(9, 20), kWhite);
  EXPECT_EQ(At(55, 20), kWhite);
  EXPECT_EQ(At(70, 20), 0x0000FFu);
  // The cell repeats from the page's origin.
  EXPECT_EQ(At(112, 0), 0x00FF00u);
  EXPECT_EQ(At(128, 16), 0x00FF00u);
  EXPECT_EQ(At(113, 0), 0xFFFF00u);
  EXPECT_EQ(At(100, 0), 0xFFFF00u);
  EXPECT_TRUE(picture.notes.empty());
}

TEST_F(JobPreviewTest, ImagesWithPaletteGreyScalingAndRasterCodes) {
  ASSERT_NE(PdlBeginPage(Channel(), 200, 100, 100, 100), nullptr);
  ASSERT_EQ(PdevSetRop(pdev_.get(), 0xCC), 1);
  // 1-bit, two colours, 2 x 1 scaled to 40 x 20.
  const uint32_t palette[2] = {0x00FF0000, 0x000000FF};
  const std::vector<uint8_t> bits = {0x40, 0, 0, 0};
  PdlImageRequest image{10, 10, 40, 20, 0, 0, 2, 1, 0, bits.data(), palette, 0};
  ASSERT_NE(PdlImage(Channel(), image), nullptr);
  // 24-bit source reduced to grey (a monochrome job): red becomes 76.
  pdev_->machineColorType = 0;
  const std::vector<uint8_t> red = {0, 0, 255, 0};
  PdlImageRequest grey{60, 10, 10, 10, 0, 0, 1, 1, 4, red.data(), nullptr, 0};
  ASSERT_NE(PdlImage(Channel(), grey), nullptr);
  // S xor D: the same red image over itself leaves black.
  pdev_->machineColorType = 1;
  pdev_->color = 2;
  PdlImageRequest colour{80, 10, 10, 10, 0, 0, 1, 1, 4, red.data(), nullptr, 0};
  ASSERT_NE(PdlImage(Channel(), colour), nullptr);
  ASSERT_EQ(PdevSetRop(pdev_.get(), 0x66), 1);
  ASSERT_NE(PdlImage(Channel(), colour), nullptr);
  ASSERT_NE(PdlEndPage(Channel()), nullptr);

  Draw();
  EXPECT_EQ(At(15, 15), 0xFF0000u);  // index 0: palette entry 0
  EXPECT_EQ(At(35, 25), 0x0000FFu);  // index 1
  EXPECT_EQ(At(50, 15), kWhite);
  EXPECT_EQ(At(65, 15), 0x4C4C4Cu);
  EXPECT_EQ(At(85, 15), 0u);
}

// A picture drawn at a quarter of its size (as a page's bands are at a
// preview's lower resolution) keeps its one-pixel lines as grey: each
// picture pixel is the mean of the 4 x 4 source pixels under it, where the
// nearest pixel alone (rows 0, 4, 8 ...) never met row 17 or column 9.
TEST_F(JobPreviewTest, APictureDrawnSmallerKeepsItsThinLines) {
  ASSERT_NE(PdlBeginPage(Channel(), 200, 100, 100, 100), nullptr);
  ASSERT_EQ(PdevSetRop(pdev_.get(), 0xCC), 1);
  pdev_->machineColorType = 1;
  pdev_->color = 2;
  constexpr int kSide = 40;
  std::vector<uint8_t> rows(kSide * kSide * 3, 0xFF);
  for (int i = 0; i < kSide; ++i) {
    std::memset(&rows[(17 * kSide + i) * 3], 0, 3);  // row 17
    std::memset(&rows[(i * kSide + 9) * 3], 0, 3);   // column 9
  }
  PdlImageRequest image{20, 20, 10, 10, 0, 0, kSide, kSide, 4, rows.data(), nullptr, 0};
  ASSERT_NE(PdlImage(Channel(), image), nullptr);
  ASSERT_NE(PdlEndPage(Channel()), nullptr);

  Draw();
  struct Case {
    int32_t x, y;
    uint32_t colour;
  } const cases[] = {
      {20 + 0, 20 + 0, kWhite},
      {20 + 7, 20 + 7, kWhite},
      {20 + 0, 20 + 4, 0xBFBFBFu},  // rows 16-19, one of them black
      {20 + 2, 20 + 0, 0xBFBFBFu},  // columns 8-11
      {20 + 2, 20 + 4, 0x8F8F8Fu},  // both: 7 of 16 black (the crossing once)
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), c.colour) << c.x << ", " << c.y;
}

TEST_F(JobPreviewTest, PathsSpansAndTextBounds) {
  ASSERT_NE(PdlBeginPage(Channel(), 200, 100, 100, 100), nullptr);
  ASSERT_EQ(PdevSetRop(pdev_.get(), 0xF0), 1);
  Pen(0x000000);
  Solid();
  LineState line{};
  line.styleScale = kSolidLineStyleScale;
  line.width = 4;
  line.dashPattern = kDashSolid;
  line.cap = 1;
  ASSERT_EQ(PathSetLineState(pdev_.get(), &line), 1);
  // One stroked line from (10, 50) to (90, 50), as the path encoder writes it.
  const uint32_t size = kPdlPathHeaderSize + kPdlSubpathHeaderSize + kPdlLineSegmentSize;
  uint8_t* path = StreamAllocCommand(Channel(), size);
  ASSERT_NE(path, nullptr);
  std::memset(path, 0, size);
  path[0] = PDL_PATH_LINES;
  path[2] = kPdlOpStroke;
  PdlPut32(path + 4, size);
  PdlPut32(path + 24, PdlPathWordCount(1, 0, 1));
  PdlPut32(path + 28, 1);
  PdlPut32(path + 32, 10 * 16);
  PdlPut32(path + 36, 50 * 16);
  PdlPut32(path + 44, 90 * 16);
  PdlPut32(path + 48, 50 * 16);
  const int16_t spans[6] = {80, 100, 120, 81, 100, 110};
  const RECTL bounds{100, 80, 121, 82};
  ASSERT_NE(PdlSpans(Channel(), sizeof spans, kPdlSpansOnly, &bounds, spans), nullptr);
  FontSelectRecord font{};
  font.fontKind = 2;
  font.firstSize = font.secondSize = 20;
  font.weight = 400;
  std::strcpy(font.faceName, "DejaVu Sans");
  ASSERT_NE(PdlSelectFont(Channel(), &font), nullptr);
  const RECTL glyph{150, 10, 170, 30};
  ASSERT_NE(PdlGlyph(Channel(), &glyph, 150, 10, 'I'), nullptr);
  ASSERT_NE(PdlEndPage(Channel()), nullptr);

  Draw();
  EXPECT_EQ(At(50, 48), 0u);
  EXPECT_EQ(At(50, 51), 0u);
  EXPECT_EQ(At(50, 46), kWhite);
  EXPECT_EQ(At(50, 53), kWhite);
  EXPECT_EQ(At(9, 50), kWhite);
  EXPECT_EQ(At(120, 80), 0u);
  EXPECT_EQ(At(121, 80), kWhite);
  EXPECT_EQ(At(110, 81), 0u);
  EXPECT_EQ(At(111, 81), kWhite);
  // The glyph cell's character drawn by its face: an I's stem in the
  // cell's left part, white at the cell's corners.
  int inked = 0;
  for (int x = 150; x < 160; ++x)
    if (At(x, 20) == 0u) ++inked;
  EXPECT_GE(inked, 1);
  EXPECT_EQ(At(150, 10), kWhite);
  EXPECT_EQ(At(169, 29), kWhite);
  EXPECT_EQ(At(165, 20), kWhite);
}

TEST_F(JobPreviewTest, PagesWithoutABeginPageOrTooLargeAreNotDrawn) {
  ASSERT_NE(PdlEndPage(Channel()), nullptr);
  std::vector<uint8_t> list(ChunkData(Channel()->head), Channel()->head->writePos);
  JobPage page{1, list, {{0, PDL_END_PAGE, 4}}, {}, 0};
  JobPicture picture;
  std::string error;
  EXPECT_FALSE(JobDrawPage(page, 150, &picture, &error));
  EXPECT_EQ(error, "the page has no BEGIN_PAGE");
  StreamResetDisplayList(Channel());
  ASSERT_NE(PdlBeginPage(Channel(), 0x7FFFFFFF, 0x7FFFFFFF, 1, 1), nullptr);
  list.assign(ChunkData(Channel()->head), Channel()->head->writePos);
  page = JobPage{1, list, {{0, PDL_BEGIN_PAGE, 16}}, {}, 0};
  EXPECT_FALSE(JobDrawPage(page, 150, &picture, &error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST_F(JobPreviewTest, WholeSourceImageSizesFromTheJobAreHeldNotWrapped) {
  // A whole-source image's source rectangle ends at its start plus the
  // command's destination size; a job may carry any start and size, and the
  // end is held to the coordinate range instead of wrapping.
  const struct Case {
    int32_t sourceX, sourceY, width, height;
  } cases[] = {
      {INT32_MAX - 5, 0, 10, 10},
      {0, INT32_MAX - 5, 10, 10},
      {1811939328, 1811939328, 1677721600, 1677721600},
      {INT32_MIN + 5, INT32_MIN + 5, -10, -10},
      {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},
  };
  ASSERT_NE(PdlBeginPage(Channel(), 200, 100, 100, 100), nullptr);
  ASSERT_EQ(PdevSetRop(pdev_.get(), 0xCC), 1);
  const std::vector<uint8_t> red = {0, 0, 255, 0};
  PdlImageRequest image{10, 10, 10, 10, 0, 0, 1, 1, 4 | kPdlImageWholeSource, red.data(), nullptr, 0};
  ASSERT_NE(PdlImage(Channel(), image), nullptr);
  ASSERT_NE(PdlEndPage(Channel()), nullptr);
  std::vector<uint8_t> list;
  for (DisplayListChunk* chunk = Channel()->head; chunk != nullptr; chunk = chunk->next)
    list.insert(list.end(), ChunkData(chunk), chunk->writePos);
  std::vector<PdlCommandView> commands;
  size_t imageAt = list.size();
  for (size_t at = 0; at < list.size();) {
    uint32_t size = 0;
    std::string reason;
    ASSERT_TRUE(PdlCommandSize(list.data() + at, list.size() - at, &size, &reason)) << reason;
    if (size == 0) break;
    if (list[at] == PDL_IMAGE) imageAt = at;
    commands.push_back({at, list[at], size});
    at += size;
  }
  ASSERT_LT(imageAt, list.size());
  ASSERT_TRUE(list[imageAt + 2] & kPdlImageWholeSource);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << c.sourceX << ", " << c.sourceY << ", size " << c.width << " x "
                                    << c.height);
    std::vector<uint8_t> patched = list;
    PdlPut32(patched.data() + imageAt + 24, static_cast<uint32_t>(c.sourceX));
    PdlPut32(patched.data() + imageAt + 28, static_cast<uint32_t>(c.sourceY));
    PdlPut32(patched.data() + imageAt + 48, static_cast<uint32_t>(c.width));
    PdlPut32(patched.data() + imageAt + 52, static_cast<uint32_t>(c.height));
    JobPage page{1, patched, commands, {}, 0};
    JobPicture picture;
    std::string error;
    ASSERT_TRUE(JobDrawPage(page, 100, &picture, &error)) << error;
    // Nothing lands away from the image's place.
    EXPECT_EQ(RasterGetPixel(picture.bitmap, 5, 5), kWhite);
    EXPECT_EQ(RasterGetPixel(picture.bitmap, 150, 80), kWhite);
  }
}

}  // namespace
