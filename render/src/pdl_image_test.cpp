#include "render/src/pdl_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/kernel.h"
#include "render/src/pdl_fixture_test.h"
#include "render/src/pdl_format.h"

namespace {

class PdlImageTest : public PdlTest {
 protected:
  static PdlImageRequest Request(uint32_t width, uint32_t rows, uint32_t format, const std::vector<uint8_t>& bits,
                                 const uint32_t* palette) {
    PdlImageRequest image{};
    image.x = 10;
    image.y = 20;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(rows);
    image.sourceWidth = width;
    image.rows = rows;
    image.format = format;
    image.firstRow = bits.data();
    image.palette = palette;
    return image;
  }
  // Reservations the encoder made since the list was reset.
  int32_t Reservations() const { return channel_->commandCount; }
};

const uint32_t kTwoColours[2] = {0x00102030, 0x00A0B0C0};

TEST_F(PdlImageTest, OneBitImageRowsFollowThePaletteWithoutAGap) {
  const std::vector<uint8_t> bits = {0x80, 1, 2, 3, 0x40, 4, 5, 6, 0x20, 7, 8, 9};
  ASSERT_NE(PdlImage(channel_, Request(1, 3, 0, bits, kTwoColours)), nullptr);
  const std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 76u);
  EXPECT_EQ(U32(list, 4), 76u);
  EXPECT_EQ(list[0], 0x20);
  EXPECT_EQ(list[2], 0x00);
  EXPECT_EQ(std::vector<uint8_t>(list.begin() + 56, list.begin() + 62), Bytes({0x30, 0x20, 0x10, 0xC0, 0xB0, 0xA0}));
  EXPECT_EQ(std::vector<uint8_t>(list.begin() + 62, list.begin() + 74), bits);
  EXPECT_EQ(list[74], 0);
  EXPECT_EQ(list[75], 0);
  // Bounds and the destination fields.
  EXPECT_EQ(U32(list, 8), 10u);
  EXPECT_EQ(U32(list, 12), 20u);
  EXPECT_EQ(U32(list, 16), 11u);
  EXPECT_EQ(U32(list, 20), 23u);
  EXPECT_EQ(U32(list, 32), 1u);
  EXPECT_EQ(U32(list, 36), 3u);
  EXPECT_EQ(U32(list, 40), 10u);
  EXPECT_EQ(U32(list, 52), 3u);
}

TEST_F(PdlImageTest, FormatWordBytesPaletteSizesAndBanding) {
  std::vector<uint32_t> palette(256, 0x00332211);
  std::vector<uint8_t> bits(64, 0x5A);
  struct Case {
    uint32_t format;
    bool palette;
    int16_t banding;
    uint8_t byte1, byte2, byte3;
    uint32_t size;
  };
  // Width 4: rows of 4 bytes at 1, 4 and 8 bits, 12 at 24 bits; 2 rows.
  const Case cases[] = {
      {0x00000000, true, 0, 0x00, 0x00, 0x00, 64 + 8},
      {0x00000001, true, 0, 0x00, 0x01, 0x00, 104 + 8},
      {0x00000002, true, 0, 0x00, 0x02, 0x00, 824 + 8},
      {0x00020804, false, 0, 0x02, 0x24, 0x08, 56 + 24},
      {0x00000002, false, 1, 0x00, 0x22, 0x04, 56 + 8},
      {0x00000804, true, 1, 0x00, 0x04, 0x0C, 56 + 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "format " << c.format);
    StreamResetDisplayList(channel_);
    pdev_->banding = c.banding;
    ASSERT_NE(PdlImage(channel_, Request(4, 2, c.format, bits, c.palette ? palette.data() : nullptr)), nullptr);
    const std::vector<uint8_t> list = List();
    ASSERT_EQ(list.size(), c.size);
    EXPECT_EQ(U32(list, 4), c.size);
    EXPECT_EQ(list[1], c.byte1);
    EXPECT_EQ(list[2], c.byte2);
    EXPECT_EQ(list[3], c.byte3);
  }
}

TEST_F(PdlImageTest, BottomUpRowsAreReadTowardsLowerAddresses) {
  const std::vector<uint8_t> bits = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  PdlImageRequest image = Request(4, 3, 2, bits, nullptr);
  image.firstRow = bits.data() + 8;
  image.bottomUp = 1;
  ASSERT_NE(PdlImage(channel_, image), nullptr);
  const std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 68u);
  EXPECT_EQ(std::vector<uint8_t>(list.begin() + 56, list.end()), Bytes({3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
}

TEST_F(PdlImageTest, AMonochromeJobGetsGreyForFormatFourOnly) {
  // Two pixels: pure red and white, blue-green-red order.
  const std::vector<uint8_t> bits = {0, 0, 255, 255, 255, 255, 0, 0};
  struct Case {
    uint32_t machine, color, format;
    bool grey;
  };
  const Case cases[] = {
      {0, 2, 4, true}, {1, 1, 4, true}, {1, 2, 4, false}, {0, 2, 0x804, false}, {0, 1, 0x10004, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.machine << "/" << c.color << "/" << std::hex << c.format);
    StreamResetDisplayList(channel_);
    pdev_->machineColorType = c.machine;
    pdev_->color = c.color;
    ASSERT_NE(PdlImage(channel_, Request(2, 1, c.format, bits, nullptr)), nullptr);
    const std::vector<uint8_t> list = List();
    if (c.grey) {
      ASSERT_EQ(list.size(), 60u);
      EXPECT_EQ(list[2], 0x32);
      EXPECT_EQ(std::vector<uint8_t>(list.begin() + 56, list.end()), Bytes({76, 255, 0, 0}));
    } else {
      ASSERT_EQ(list.size(), 64u);
      EXPECT_EQ(list[2], 0x24);
      EXPECT_EQ(std::vector<uint8_t>(list.begin() + 56, list.end()), bits);
    }
  }
}

TEST_F(PdlImageTest, GreyRowsAreTheWeightedSumOfEveryPixelAtEveryWidth) {
  // Widths around the converter's blocks of sixteen pixels, rows that start
  // at every alignment of a 3-byte pixel, and pixels of white, black, each
  // channel alone and mixed values.
  const uint32_t widths[] = {1, 3, 15, 16, 17, 31, 32, 33, 47, 48, 49, 101};
  pdev_->machineColorType = 0;
  for (uint32_t width : widths) {
    SCOPED_TRACE(testing::Message() << width << " pixels");
    const uint32_t rows = 3;
    const uint32_t sourceRow = (width * 3 + 3) / 4 * 4, greyRow = (width + 3) / 4 * 4;
    std::vector<uint8_t> bits(size_t{sourceRow} * rows);
    for (size_t i = 0; i < bits.size(); ++i) {
      const size_t k = i / 3;
      bits[i] = k % 7 == 0 ? 255 : k % 7 == 1 ? 0 : k % 7 == 2 ? (i % 3 == k % 3 ? 255 : 0)
                                                              : static_cast<uint8_t>(i * 89 + 17);
    }
    StreamFreeChunks(channel_);
    StreamResetDisplayList(channel_);
    ASSERT_NE(PdlImage(channel_, Request(width, rows, 4, bits, nullptr)), nullptr);
    const std::vector<uint8_t> list = List();
    ASSERT_EQ(list.size(), 56u + size_t{greyRow} * rows);
    EXPECT_EQ(list[2], 0x32);
    for (uint32_t y = 0; y < rows; ++y) {
      for (uint32_t x = 0; x < greyRow; ++x) {
        const uint8_t* bgr = &bits[size_t{y} * sourceRow + size_t{x} * 3];
        const uint32_t want = x < width ? (306u * bgr[2] + 601u * bgr[1] + 117u * bgr[0]) >> 10 : 0;
        ASSERT_EQ(list[56 + size_t{y} * greyRow + x], want) << "row " << y << " byte " << x;
      }
    }
  }
}

// Every converter, by name, widest first; PdlGreyFromBgr runs the first
// one the processor has.
struct GreyKernel {
  const char* name;
  PdlGreyKernel kernel;
};
constexpr GreyKernel kGreyKernels[] = {{"AVX2", PdlGreyKernel::Avx2},
                                       {"SSSE3", PdlGreyKernel::Ssse3},
                                       {"plain", PdlGreyKernel::Plain}};
bool Have(PdlGreyKernel kernel) { return PdlGreyFromBgrWith(kernel, nullptr, nullptr, 0); }

TEST(PdlGreyFromBgrTest, WhitePaperAndAlmostWhitePixelsAtEveryPositionOfABlock) {
  // White runs are taken a block at a time without the arithmetic; a block
  // with one byte that is not 0xFF must still be weighed pixel by pixel.
  // Counts around the blocks of sixteen and thirty-two pixels and the
  // converters' tails; each case puts one off-white byte at every
  // position of the row in turn, and a buffer that ends right after the
  // last pixel (so a read past it would be seen by the address checks).
  struct Case {
    uint32_t count;
    uint8_t offWhite;
  };
  const Case cases[] = {{0, 0},     {1, 0xFE},  {16, 0xFE}, {31, 0x00},  {32, 0xFE},  {33, 0x7F},
                        {34, 0xFE}, {35, 0x01}, {63, 0xFE}, {64, 0x00},  {65, 0xFE},  {66, 0x80},
                        {69, 0xFE}, {70, 0x01}, {71, 0xFE}, {97, 0xFE},  {130, 0x00}, {134, 0xFE}};
  for (const GreyKernel& k : kGreyKernels) {
    if (!Have(k.kernel)) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << k.name << ", " << c.count << " pixels, off-white byte " << int{c.offWhite});
      for (uint32_t at = 0; at <= c.count * 3; ++at) {
        std::vector<uint8_t> bgr(size_t{c.count} * 3, 0xFF);
        if (at < bgr.size()) bgr[at] = c.offWhite;
        std::vector<uint8_t> grey(size_t{c.count} + 1, 0xA5);
        ASSERT_TRUE(PdlGreyFromBgrWith(k.kernel, grey.data(), bgr.data(), c.count));
        for (uint32_t x = 0; x < c.count; ++x) {
          const uint8_t* p = &bgr[size_t{x} * 3];
          ASSERT_EQ(grey[x], (306u * p[2] + 601u * p[1] + 117u * p[0]) >> 10) << "byte " << at << " pixel " << x;
        }
        ASSERT_EQ(grey[c.count], 0xA5) << "written past the last pixel";
      }
    }
  }
}

TEST(PdlGreyFromBgrTest, EveryPixelOfLongMixedRowsKeepsItsPlace) {
  // Rows whose pixels differ from their neighbours, so that a pixel put in
  // the wrong place of its block shows; several lengths (the last group of
  // a row is read apart from the others) and start offsets.
  for (const GreyKernel& k : kGreyKernels) {
    if (!Have(k.kernel)) continue;
    for (uint32_t count : {32u, 35u, 64u, 66u, 100u, 127u, 128u, 200u, 257u, 480u}) {
      for (uint32_t start : {0u, 1u, 2u, 5u}) {
        SCOPED_TRACE(testing::Message() << k.name << ", " << count << " pixels from byte " << start);
        std::vector<uint8_t> bgr(size_t{start} + size_t{count} * 3);
        uint32_t state = 0x12345678u + count + start;
        for (uint8_t& b : bgr) {
          state = state * 1103515245u + 12345u;
          b = static_cast<uint8_t>(state >> 24);
        }
        std::vector<uint8_t> grey(count);
        ASSERT_TRUE(PdlGreyFromBgrWith(k.kernel, grey.data(), bgr.data() + start, count));
        for (uint32_t x = 0; x < count; ++x) {
          const uint8_t* p = &bgr[start + size_t{x} * 3];
          ASSERT_EQ(grey[x], (306u * p[2] + 601u * p[1] + 117u * p[0]) >> 10) << "pixel " << x;
        }
      }
    }
  }
}

TEST_F(PdlImageTest, SingleReservationModesSkipGrey) {
  std::vector<uint8_t> bits(3 * 100 * 10, 0x40);
  struct Case {
    const char* what;
    void (*set)(Pdev*);
  };
  const Case cases[] = {
      {"print method 5", [](Pdev* p) { p->printMethod = 5; }},
      {"print method 7", [](Pdev* p) { p->printMethod = 7, p->printMethod7 = 1; }},
      {"API use", [](Pdev* p) { p->apiUseFlag = 1; }},
      {"send devmode", [](Pdev* p) { p->sendDevmode = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamResetDisplayList(channel_);
    pdev_->printMethod = pdev_->printMethod7 = pdev_->apiUseFlag = pdev_->sendDevmode = 0;
    pdev_->machineColorType = 0;
    pdev_->banding = 1;
    c.set(pdev_);
    ASSERT_NE(PdlImage(channel_, Request(100, 10, 4, bits, nullptr)), nullptr);
    EXPECT_EQ(Reservations(), 1);
    const std::vector<uint8_t> list = List();
    ASSERT_EQ(list.size(), 56u + 300u * 10u);
    EXPECT_EQ(list[2], 0x24);
    EXPECT_EQ(list[3], 0x04);
  }
}

TEST_F(PdlImageTest, GreyRowsKeepTheirOrderInEveryPieceTopDownAndBottomUp) {
  // Every row differs from its neighbours, so a row written in another
  // row's place, or one left out, shows. Counts of rows odd and even, and
  // an image of three pieces (1048 rows of 1000 grey bytes to a piece) whose
  // last piece holds 5 rows; read from the top and from the bottom.
  struct Case {
    uint32_t width, rows;
    bool bottomUp;
  };
  const Case cases[] = {{5, 2, false}, {5, 4, false}, {33, 5, false}, {7, 7, true},
                        {1000, 2101, false}, {1000, 2101, true}};
  pdev_->machineColorType = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.rows << (c.bottomUp ? " bottom-up" : ""));
    const uint32_t sourceRow = (c.width * 3 + 3) / 4 * 4, greyRow = (c.width + 3) / 4 * 4;
    std::vector<uint8_t> bits(size_t{sourceRow} * c.rows);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>((i / sourceRow) * 37 + (i % sourceRow) * 11);
    StreamFreeChunks(channel_);
    StreamResetDisplayList(channel_);
    PdlImageRequest image = Request(c.width, c.rows, 4, bits, nullptr);
    if (c.bottomUp) {
      image.firstRow = bits.data() + size_t{sourceRow} * (c.rows - 1);
      image.bottomUp = 1;
    }
    ASSERT_NE(PdlImage(channel_, image), nullptr);
    const std::vector<uint8_t> list = List();
    ASSERT_EQ(list.size(), 56u + size_t{greyRow} * c.rows);
    for (uint32_t y = 0; y < c.rows; ++y) {
      const uint32_t from = c.bottomUp ? c.rows - 1 - y : y;
      for (uint32_t x = 0; x < greyRow; ++x) {
        const uint8_t* bgr = &bits[size_t{from} * sourceRow + size_t{x} * 3];
        const uint32_t want = x < c.width ? (306u * bgr[2] + 601u * bgr[1] + 117u * bgr[0]) >> 10 : 0;
        ASSERT_EQ(list[56 + size_t{y} * greyRow + x], want) << "row " << y << " byte " << x;
      }
    }
  }
}

TEST_F(PdlImageTest, RowsGoInPiecesOfAtMostAMegabyte) {
  struct Case {
    uint32_t width;  // 8-bit pixels
    uint32_t rows;
    int32_t reservations;  // the header and the row pieces
  };
  const Case cases[] = {
      {0x60000, 3, 1 + 2},  // two rows to a piece
      {1000, 1500, 1 + 2},  // 1048 rows to a piece
      {4, 3, 1 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.rows);
    StreamFreeChunks(channel_);
    StreamResetDisplayList(channel_);
    Sent().clear();
    std::vector<uint8_t> bits(size_t{c.width} * c.rows);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i % 251);
    ASSERT_NE(PdlImage(channel_, Request(c.width, c.rows, 2, bits, nullptr)), nullptr);
    EXPECT_EQ(Reservations(), c.reservations);
    const std::vector<uint8_t> list = List();
    ASSERT_EQ(list.size(), 56u + bits.size());
    EXPECT_EQ(U32(list, 4), 56u + bits.size());
    EXPECT_TRUE(std::equal(bits.begin(), bits.end(), list.begin() + 56));
  }
}

TEST_F(PdlImageTest, ARowLargerThanAPieceIsReservedAlone) {
  const uint32_t width = 0x100004;
  std::vector<uint8_t> bits(size_t{width} * 2);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i % 253);
  ASSERT_NE(PdlImage(channel_, Request(width, 2, 2, bits, nullptr)), nullptr);
  // The second row's reservation flushed the header's chunk and the first
  // row's own chunk.
  ASSERT_EQ(Sent().size(), 8u + 56u + 8u + width);
  EXPECT_EQ(Sent()[0], STREAM_DISPLAY_LIST);
  EXPECT_EQ(U32(Sent(), 4), 56u);
  EXPECT_EQ(U32(Sent(), 8 + 56 + 4), width);
  EXPECT_EQ(channel_->bytesBuffered, width);
  const std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 56u + bits.size());
  EXPECT_TRUE(std::equal(bits.begin(), bits.end(), list.begin() + 56));
}

TEST_F(PdlImageTest, OneBitRowsCarryTheNextRowsFirstTwoBytesAcrossPieces) {
  // Rows of 0x80000 bytes at 1 bit: two rows a piece, three pieces.
  const uint32_t width = 0x80000 * 8;
  const uint32_t rows = 5;
  std::vector<uint8_t> bits(size_t{width / 8} * rows);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 31 + i / 0x80000);
  ASSERT_NE(PdlImage(channel_, Request(width, rows, 0, bits, kTwoColours)), nullptr);
  const std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 64u + bits.size());
  EXPECT_TRUE(std::equal(bits.begin(), bits.end(), list.begin() + 62));
  EXPECT_EQ(list[list.size() - 2], 0);
  EXPECT_EQ(list[list.size() - 1], 0);
}

TEST_F(PdlImageTest, AFailedPieceGivesTheWholeCommandBack) {
  ASSERT_NE(StreamAllocCommand(channel_, 4), nullptr);
  std::memset(ChunkData(channel_->head), 0x31, 4);
  const std::vector<uint8_t> before = List();
  const uint32_t buffered = channel_->bytesBuffered;
  const int32_t commands = channel_->commandCount;
  const size_t blocks = HostHeapBlockCount();
  std::vector<uint8_t> bits(size_t{0x60000} * 3, 0x11);
  HostFaultSet("GlobalAlloc", 2, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(PdlImage(channel_, Request(0x60000, 3, 2, bits, nullptr)), nullptr);
  EXPECT_EQ(List(), before);
  EXPECT_EQ(channel_->bytesBuffered, buffered);
  EXPECT_EQ(channel_->commandCount, commands);
  EXPECT_EQ(channel_->current, channel_->head);
  EXPECT_EQ(HostHeapBlockCount(), blocks);
  EXPECT_EQ(pdev_->flags & kPdevOutputFailed, 0u);
  // The list goes on right after the commands before it.
  ASSERT_NE(StreamAllocCommand(channel_, 4), nullptr);
  EXPECT_EQ(channel_->bytesBuffered, buffered + 4);
}

TEST_F(PdlImageTest, AFailedPieceAfterAFlushFailsTheOutput) {
  // Pieces of two rows of 512 KiB, then one of one row: the second piece
  // flushes the first and takes its chunk again; the third flushes the
  // second and needs a chunk of another size, which cannot be had.
  std::vector<uint8_t> bits(size_t{0x80000} * 5, 0x22);
  HostFaultSet("GlobalAlloc", 2, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(PdlImage(channel_, Request(0x80000, 5, 2, bits, nullptr)), nullptr);
  EXPECT_NE(pdev_->flags & kPdevOutputFailed, 0u);
  // Nothing more reaches the filter.
  const size_t sent = Sent().size();
  EXPECT_FALSE(StreamWriteRecordHeader(channel_, STREAM_PAGE_MARK, 0));
  EXPECT_EQ(Sent().size(), sent);
}

TEST_F(PdlImageTest, RowsFallbackReservesEachRowAndNeverSetsBanding) {
  pdev_->banding = 1;
  pdev_->machineColorType = 0;
  const std::vector<uint8_t> bits = {0, 0, 255, 0, 0, 0, 255, 0};
  // Low 7 bits 0x44 select 24 bits; grey is never made here.
  ASSERT_NE(PdlImageRows(channel_, Request(1, 2, 0x0844, bits, nullptr)), nullptr);
  EXPECT_EQ(Reservations(), 3);
  std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 64u);
  EXPECT_EQ(list[2], 0x24);
  EXPECT_EQ(list[3], 0x08);
  StreamResetDisplayList(channel_);
  const std::vector<uint8_t> one = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  ASSERT_NE(PdlImageRows(channel_, Request(1, 2, 0x80, one, kTwoColours)), nullptr);
  list = List();
  ASSERT_EQ(list.size(), 72u);
  EXPECT_EQ(list[2], 0x00);
  EXPECT_EQ(list[62], 0x80);
  EXPECT_EQ(list[66], 0x40);
}

TEST_F(PdlImageTest, UnencodableRequestsWriteNothing) {
  const std::vector<uint8_t> bits(16);
  PdlImageRequest zero = Request(0, 1, 2, bits, nullptr);
  EXPECT_EQ(PdlImage(channel_, zero), nullptr);
  EXPECT_EQ(PdlImageRows(channel_, zero), nullptr);
  EXPECT_EQ(PdlImageSingle(channel_, zero), nullptr);
  PdlImageRequest noRows = Request(4, 1, 2, bits, nullptr);
  noRows.firstRow = nullptr;
  EXPECT_EQ(PdlImage(channel_, noRows), nullptr);
  PdlImageRequest huge = Request(0x40000000, 0x10, 4, bits, nullptr);
  EXPECT_EQ(PdlImage(channel_, huge), nullptr);
  EXPECT_TRUE(List().empty());
}

class PdlBandImageTest : public PdlImageTest {
 protected:
  void SetUp() override {
    PdlImageTest::SetUp();
    // A 5 x 4 band, rows of 16 bytes (15 used); pixel (x, y) = x, y, 0x77.
    pixels_.assign(16 * 4, 0xEE);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        pixels_[y * 16 + x * 3] = static_cast<uint8_t>(x);
        pixels_[y * 16 + x * 3 + 1] = static_cast<uint8_t>(y);
        pixels_[y * 16 + x * 3 + 2] = 0x77;
      }
    surface_ = SURFOBJ{};
    surface_.iBitmapFormat = BMF_24BPP;
    surface_.sizlBitmap = SIZEL{5, 4};
    surface_.pvScan0 = pixels_.data();
    surface_.lDelta = 16;
  }
  std::vector<uint8_t> pixels_;
  SURFOBJ surface_{};
};

TEST_F(PdlBandImageTest, CopiesTheDestinationSizeFromTheOrigin) {
  pdev_->banding = 1;
  const POINTL origin{3, 1};
  const RECTL destination{102, 53, 100, 50};  // reversed: 2 x 3 at (100, 50)
  ASSERT_NE(PdlBandImage(channel_, &surface_, &origin, &destination), nullptr);
  const std::vector<uint8_t> list = List();
  ASSERT_EQ(list.size(), 56u + 3 * 8);
  EXPECT_EQ(list[1], 0);
  EXPECT_EQ(list[2], 0x24);
  EXPECT_EQ(list[3], 0);
  EXPECT_EQ(U32(list, 8), 100u);
  EXPECT_EQ(U32(list, 12), 50u);
  EXPECT_EQ(U32(list, 16), 102u);
  EXPECT_EQ(U32(list, 20), 53u);
  EXPECT_EQ(U32(list, 32), 2u);
  EXPECT_EQ(U32(list, 36), 3u);
  EXPECT_EQ(U32(list, 40), 100u);
  EXPECT_EQ(U32(list, 44), 50u);
  EXPECT_EQ(U32(list, 48), 2u);
  EXPECT_EQ(U32(list, 52), 3u);
  EXPECT_EQ(std::vector<uint8_t>(list.begin() + 56, list.begin() + 64), Bytes({3, 1, 0x77, 4, 1, 0x77, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(list.begin() + 72, list.begin() + 80), Bytes({3, 3, 0x77, 4, 3, 0x77, 0, 0}));
}

TEST_F(PdlBandImageTest, RefusesOtherFormatsAndTooSmallSurfaces) {
  const RECTL two{0, 0, 2, 2};
  struct Case {
    ULONG format;
    POINTL origin;
  };
  const Case cases[] = {{BMF_32BPP, {0, 0}}, {BMF_1BPP, {0, 0}}, {BMF_24BPP, {4, 0}}, {BMF_24BPP, {0, 3}},
                        {BMF_24BPP, {-1, 0}}};
  for (const Case& c : cases) {
    surface_.iBitmapFormat = c.format;
    EXPECT_EQ(PdlBandImage(channel_, &surface_, &c.origin, &two), nullptr);
  }
  EXPECT_TRUE(List().empty());
}

}  // namespace

// Large grey images in pieces, with display-list flushes between and
// inside them.
class PdlImageFlushTest : public PdlImageTest {
 protected:
  struct Picture {
    uint32_t width, rows;
    bool bottomUp;
    std::vector<uint8_t> bits;
  };
  // Every byte of every write, and every write's length.
  static std::vector<uint32_t>& Lengths() {
    static std::vector<uint32_t> lengths;
    return lengths;
  }
  static uint32_t& WritesLeft() {
    static uint32_t left = 0;
    return left;
  }
  static BOOL Record(FilterHandle handle, const void* bytes, uint32_t length, uint32_t* written) {
    if (WritesLeft() == 0) {
      *written = 0;
      return FALSE;
    }
    --WritesLeft();
    Lengths().push_back(length);
    return Capture(handle, bytes, length, written);
  }

  static std::vector<Picture> Pictures() {
    // Eight images of 480 x 360 (past the flush threshold, so that flushes
    // come between them), small ones between them, an odd width, rows read
    // from the bottom, and one of three pieces.
    std::vector<Picture> pictures;
    auto add = [&](uint32_t width, uint32_t rows, bool bottomUp) {
      Picture p{width, rows, bottomUp, {}};
      const uint32_t sourceRow = (width * 3 + 3) / 4 * 4;
      p.bits.resize(size_t{sourceRow} * rows);
      for (size_t i = 0; i < p.bits.size(); ++i)
        p.bits[i] = static_cast<uint8_t>((i / sourceRow) * 37 + (i % sourceRow) * 11 + pictures.size() * 5);
      pictures.push_back(std::move(p));
    };
    for (int i = 0; i < 8; ++i) {
      add(480, 360, i == 5);
      if (i % 3 == 0) add(5, 3, false);
    }
    add(1001, 301, false);
    add(700, 400, true);
    add(1000, 2101, false);
    add(480, 360, false);
    return pictures;
  }

  // Prints the pictures one after another, then flushes; false when one
  // failed.
  bool Print(const std::vector<Picture>& pictures) {
    for (const Picture& p : pictures) {
      PdlImageRequest image = Request(p.width, p.rows, 4, p.bits, nullptr);
      if (p.bottomUp) {
        image.firstRow = p.bits.data() + p.bits.size() / p.rows * (p.rows - 1);
        image.bottomUp = 1;
      }
      if (PdlImage(channel_, image) == nullptr) return false;
    }
    return StreamFlushDisplayList(channel_) != FALSE;
  }

  void SetUp() override {
    PdlImageTest::SetUp();
    pdev_->machineColorType = 0;
    channel_->write = &Record;
    Lengths().clear();
    WritesLeft() = UINT32_MAX;
  }
};

TEST_F(PdlImageFlushTest, AWriteRefusedInAFlushFailsTheImageItCameIn) {
  const std::vector<Picture> pictures = Pictures();
  ASSERT_TRUE(Print(pictures));
  EXPECT_GT(pdev_->channel.flushCount, 2u);
  const std::vector<uint8_t> whole = Sent();
  const size_t writes = Lengths().size();
  // The first write, one in the middle, and the last but one.
  for (uint32_t allowed : {0u, static_cast<uint32_t>(writes / 2), static_cast<uint32_t>(writes - 2)}) {
    SCOPED_TRACE(testing::Message() << allowed << " writes allowed");
    Sent().clear();
    Lengths().clear();
    pdev_->flags &= ~kPdevOutputFailed;
    StreamFreeChunks(channel_);
    StreamResetDisplayList(channel_);
    WritesLeft() = allowed;
    EXPECT_FALSE(Print(pictures));
    EXPECT_NE(pdev_->flags & kPdevOutputFailed, 0u);
    // What the filter took is the start of the job, and nothing followed.
    ASSERT_LE(Sent().size(), whole.size());
    EXPECT_TRUE(std::equal(Sent().begin(), Sent().end(), whole.begin()));
    EXPECT_EQ(Lengths().size(), allowed);
    EXPECT_FALSE(StreamWriteRecordHeader(channel_, STREAM_PAGE_MARK, 0));
  }
}

TEST_F(PdlImageFlushTest, AnImageGivenBackAfterItsFirstPieceLeavesNoTraceInTheJob) {
  // One small image, then one of two pieces of two rows of 400000 pixels:
  // the second piece cannot be had, below the flush threshold, so the
  // command is given back whole. Its header sits in the chunk of the first
  // image's rows, which must not have gone out.
  std::vector<Picture> pictures = Pictures();
  const Picture& first = pictures.front();
  const uint32_t width = 400000, rows = 4;
  std::vector<uint8_t> bits(size_t{width} * 3 * rows);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 7);
  ASSERT_NE(PdlImage(channel_, Request(first.width, first.rows, 4, first.bits, nullptr)), nullptr);
  const size_t blocks = HostHeapBlockCount();
  HostFaultSet("GlobalAlloc", 2, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(PdlImage(channel_, Request(width, rows, 4, bits, nullptr)), nullptr);
  HostFaultClear();
  EXPECT_EQ(pdev_->flags & kPdevOutputFailed, 0u);
  EXPECT_EQ(HostHeapBlockCount(), blocks);
  ASSERT_TRUE(StreamFlushDisplayList(channel_));
  const std::vector<uint8_t> given = Sent();

  // The same job without the image given back.
  Sent().clear();
  StreamFreeChunks(channel_);
  StreamResetDisplayList(channel_);
  ASSERT_NE(PdlImage(channel_, Request(first.width, first.rows, 4, first.bits, nullptr)), nullptr);
  ASSERT_TRUE(StreamFlushDisplayList(channel_));
  EXPECT_TRUE(Sent() == given);
}
