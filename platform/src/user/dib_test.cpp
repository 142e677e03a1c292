// DIB reading and writing: every depth both ways up, RLE against plain
// rows, and the refusal of data that does not hold what its header says.
#include "dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testsupport/host_fixture.h"

namespace {

using namespace gdi;
using DibTest = HostTest;

// A packed DIB: header, colour table, bits.
std::vector<uint8_t> Packed(int w, int h, int bpp, DWORD compression, const std::vector<uint32_t>& table,
                            const std::vector<uint8_t>& bits, DWORD clrUsed = 0) {
  BITMAPINFOHEADER hd{};
  hd.biSize = sizeof hd;
  hd.biWidth = w;
  hd.biHeight = h;
  hd.biPlanes = 1;
  hd.biBitCount = static_cast<WORD>(bpp);
  hd.biCompression = compression;
  // The size stays 0 for plain rows, whose length follows from the stride and height. A compressed
  // stream has no such length, so its byte count is stated, and DibDecode treats that count as a
  // further bound on the data.
  hd.biSizeImage = compression == BI_RGB ? 0 : static_cast<DWORD>(bits.size());
  // A count of 0 in the header stands for the full 2^bpp entries, so a shorter table must state
  // its size or the bits after it would be taken for colours. Six colours at 8 bits give biClrUsed
  // 6; sixteen at 4 bits leave it 0. A caller's own clrUsed is kept even when it does not suit the
  // depth.
  if (clrUsed == 0 && bpp <= 8 && !table.empty() && table.size() < (size_t{1} << bpp))
    clrUsed = static_cast<DWORD>(table.size());
  hd.biClrUsed = clrUsed;
  std::vector<uint8_t> out(sizeof hd);
  std::memcpy(out.data(), &hd, sizeof hd);
  for (uint32_t c : table) {
    // Table entries are stored blue, green, red, zero, so 0x00RRGGBB goes out lowest byte first.
    const uint8_t q[4] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
    out.insert(out.end(), q, q + 4);
  }
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

std::vector<uint32_t> Table16() {
  std::vector<uint32_t> t;
  // The entries are all different and their channels run at different rates, so a wrong index or
  // swapped channels show up. Entry 1, for example, is 0x10EF07.
  for (uint32_t i = 0; i < 16; ++i) t.push_back((i * 16) << 16 | (255 - i * 16) << 8 | (i * 7));
  return t;
}

// Pixel indices of a 5 x 3 picture, top row first.
const int kIdx[3][5] = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}};

std::vector<uint8_t> Rows4Bit() {  // bottom-up rows, 4 bytes each
  std::vector<uint8_t> bits;
  for (int row = 2; row >= 0; --row) {
    uint8_t r[4] = {0, 0, 0, 0};
    // The left pixel of each pair takes the high nibble. The last row, 11 to 15, becomes BC DE F0
    // 00: five pixels fill 20 bits and the row is padded to 32.
    for (int x = 0; x < 5; ++x) r[x / 2] |= static_cast<uint8_t>(kIdx[row][x] << ((x & 1) ? 0 : 4));
    bits.insert(bits.end(), r, r + 4);
  }
  return bits;
}

std::vector<uint8_t> Rle4() {
  std::vector<uint8_t> s;
  for (int row = 2; row >= 0; --row) {
    for (int x = 0; x < 5; ++x) {
      // Each pixel is a run of length 1. A run takes its first pixel from the high nibble of the
      // colour byte, hence the shift by 4; index 11 is written as 01 B0.
      s.push_back(1);
      s.push_back(static_cast<uint8_t>(kIdx[row][x] << 4));
    }
    // 0, 0 ends a line. It is written after the last row too, which leaves the position below the
    // picture; that is allowed as long as no pixel follows.
    s.push_back(0);
    s.push_back(0);
  }
  // 0, 1 ends the bitmap.
  s.push_back(0);
  s.push_back(1);
  return s;
}

TEST_F(DibTest, FourBitBottomUpAndItsRle4FormGiveThePixels) {
  const auto table = Table16();
  DibInfo plainInfo, rleInfo;
  std::vector<uint32_t> plain, rle;
  const auto a = Packed(5, 3, 4, BI_RGB, table, Rows4Bit());
  const auto b = Packed(5, 3, 4, BI_RLE4, table, Rle4());
  ASSERT_TRUE(DibDecodePacked(a.data(), a.size(), &plainInfo, &plain));
  ASSERT_TRUE(DibDecodePacked(b.data(), b.size(), &rleInfo, &rle));
  EXPECT_EQ(plain, rle);
  // Agreement between the two forms would not reveal a mistake common to both, so the pixels are
  // also held against the source picture, which is top row first like the decoded output.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(plain[static_cast<size_t>(y * 5 + x)], table[static_cast<size_t>(kIdx[y][x])]);

  // Through the display: the first pixel of the data is the bottom-left one.
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(a.data());
  // The bits start where the header reading ended: 40 bytes of header and 16 table entries of 4
  // bytes make 104.
  HBITMAP bmp = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, a.data() + plainInfo.headerBytes, info,
                               DIB_RGB_COLORS);
  ASSERT_NE(bmp, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bmp);
  const uint32_t first = table[static_cast<size_t>(kIdx[2][0])];
  EXPECT_EQ(GetPixel(mem, 0, 2), ColorRef(first));
  // A bitmap has to leave the DC before it is deleted, so the old one is selected back first.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  DeleteDC(screen);
}

TEST_F(DibTest, EveryDepthBothWaysUpThroughGetDIBits) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  const int w = 3, h = 2;
  const uint32_t colours[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0xFF00FF}};
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    for (bool topDown : {false, true}) {
      // A colour table holding exactly the picture's colours (two for 1 bit).
      std::vector<uint32_t> table;
      if (bpp <= 8) {
        // Six colours are fewer than 16 or 256, so the 4 and 8 bit cases also cover a table
        // shortened through biClrUsed.
        table = bpp == 1 ? std::vector<uint32_t>{0x000000, 0xFFFFFF}
                         : std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF00FF};
      }
      auto expect = [&](int x, int y) -> uint32_t {
        const uint32_t c = colours[y][x];
        // Two colours cannot carry the picture, so 1 bit uses a checkerboard with black at the top
        // left.
        if (bpp == 1) return (x + y) % 2 ? 0xFFFFFF : 0;
        return c;
      };
      // Rows are padded to whole 32-bit units: three pixels at 24 bits are 72 bits, which round up
      // to 96, or 12 bytes.
      const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
      std::vector<uint8_t> bits(stride * h, 0);
      for (int y = 0; y < h; ++y) {
        // y counts from the top of the picture; in bottom-up data the top row is stored last, so y
        // = 0 goes to row 1 of 2.
        const int dataRow = topDown ? y : h - 1 - y;
        uint8_t* r = bits.data() + static_cast<size_t>(dataRow) * stride;
        for (int x = 0; x < w; ++x) {
          const uint32_t c = expect(x, y);
          uint32_t index = 0;
          if (bpp <= 8)
            for (size_t i = 0; i < table.size(); ++i)
              if (table[i] == c) index = static_cast<uint32_t>(i);
          switch (bpp) {
            // The leftmost pixel is the highest bit of the byte.
            case 1: r[x / 8] |= static_cast<uint8_t>(index << (7 - x % 8)); break;
            case 4: r[x / 2] |= static_cast<uint8_t>(index << (x % 2 ? 0 : 4)); break;
            case 8: r[x] = static_cast<uint8_t>(index); break;
            case 16: {
              // A 16-bit BI_RGB pixel holds five bits a channel with red on top, so the upper five
              // bits of each are kept: 0xFF0000 becomes 0x7C00.
              const uint16_t v = static_cast<uint16_t>(((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F));
              std::memcpy(r + 2 * x, &v, 2);
              break;
            }
            case 24: r[3 * x] = static_cast<uint8_t>(c); r[3 * x + 1] = static_cast<uint8_t>(c >> 8); r[3 * x + 2] = static_cast<uint8_t>(c >> 16); break;
            case 32: std::memcpy(r + 4 * x, &c, 4); break;
          }
        }
      }
      // A negative height is what marks the rows as top-down.
      auto packed = Packed(w, topDown ? -h : h, bpp, BI_RGB, table, bits);
      const auto* info = reinterpret_cast<const BITMAPINFO*>(packed.data());
      DibInfo di;
      // Read here only to learn where the bits begin. No DC is needed because the table holds
      // colours rather than palette indices.
      ASSERT_TRUE(DibReadHeader(packed.data(), packed.size(), DIB_RGB_COLORS, nullptr, &di));
      HBITMAP bmp = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, packed.data() + di.headerBytes, info,
                                   DIB_RGB_COLORS);
      ASSERT_NE(bmp, nullptr) << bpp;
      // Read back as 32-bit bottom-up rows and as the same depth.
      std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * 4);
      // GetDIBits writes a colour table behind the header for depths up to 8 bits, so the buffer
      // has room for 256 entries.
      auto* out = reinterpret_cast<BITMAPINFO*>(buf.data());
      BITMAPINFOHEADER q{};
      q.biSize = sizeof q;
      q.biWidth = w;
      q.biHeight = h;
      q.biPlanes = 1;
      q.biBitCount = 32;
      std::memcpy(&out->bmiHeader, &q, sizeof q);
      std::vector<uint32_t> px(static_cast<size_t>(w * h));
      ASSERT_EQ(GetDIBits(screen, bmp, 0, h, px.data(), out, DIB_RGB_COLORS), h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          uint32_t e = expect(x, y);
          // Only five bits a channel survive at 16 bits, so the lower three are masked off on both
          // sides of the comparison.
          if (bpp == 16) e &= 0xF8F8F8;
          // The positive height asked for bottom-up rows whichever way the source was stored, so
          // the top row is found at index 3. The unused high byte is dropped.
          uint32_t got = px[static_cast<size_t>((h - 1 - y) * w + x)] & 0xFFFFFF;
          if (bpp == 16) got &= 0xF8F8F8;
          EXPECT_EQ(got, e) << "bpp " << bpp << (topDown ? " top-down" : " bottom-up") << " at " << x << "," << y;
        }
      // The comparison below is of whole colours, which 16 bits cannot promise to keep.
      if (bpp != 16) {
        q.biBitCount = static_cast<WORD>(bpp);
        q.biHeight = topDown ? -h : h;
        // The whole header is written again, so nothing the first GetDIBits call may have filled
        // in carries over to this request.
        std::memcpy(&out->bmiHeader, &q, sizeof q);
        // The non-zero fill keeps bytes that were never written from looking like zero pixels.
        std::vector<uint8_t> again(stride * h, 0xAA);
        ASSERT_EQ(GetDIBits(screen, bmp, 0, h, again.data(), out, DIB_RGB_COLORS), h);
        std::vector<uint32_t> decoded;
        DibInfo back;
        ASSERT_TRUE(DibReadHeader(out, buf.size(), DIB_RGB_COLORS, nullptr, &back));
        // DibDecode gives the top row first for either orientation, so the loop below needs no
        // flipped index.
        ASSERT_TRUE(DibDecode(back, again.data(), again.size(), 0, h, &decoded));
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) EXPECT_EQ(decoded[static_cast<size_t>(y * w + x)], expect(x, y)) << bpp;
      }
      DeleteObject(bmp);
    }
  }
  DeleteDC(screen);
}

TEST_F(DibTest, DataThatDoesNotHoldItsHeaderIsRefused) {
  const auto table = Table16();
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  cases.push_back({"bit count 3", Packed(5, 3, 3, BI_RGB, {}, std::vector<uint8_t>(64))});
  cases.push_back({"width 0", Packed(0, 3, 24, BI_RGB, {}, std::vector<uint8_t>(64))});
  cases.push_back({"height 40000", Packed(1, 40000, 24, BI_RGB, {}, std::vector<uint8_t>(64))});
  cases.push_back({"height -40000", Packed(1, -40000, 24, BI_RGB, {}, std::vector<uint8_t>(64))});
  {
    auto d = Packed(5, 3, 4, BI_RGB, table, {});
    // The count in the header is 0, meaning 16 entries, so 104 bytes are claimed and 72 are there.
    d.resize(sizeof(BITMAPINFOHEADER) + 8 * 4);  // the table runs past the bytes
    cases.push_back({"colour table past the bytes", d});
  }
  // The count is passed explicitly because Packed fills it in only for tables smaller than the
  // depth allows. One bit allows 2 colours; the 12 bytes of bits are enough for three rows of 4.
  cases.push_back({"more colours than the depth has", Packed(5, 3, 1, BI_RGB, table, std::vector<uint8_t>(12), 16)});
  // A row of 240 bits takes 32 bytes, so ten rows need 320 where 50 are given.
  cases.push_back({"rows longer than the data", Packed(10, 10, 24, BI_RGB, {}, std::vector<uint8_t>(50))});
  {
    std::vector<uint8_t> rle = {20, 0x11, 0, 1};  // a run of 20 pixels in a row of 5
    cases.push_back({"RLE4 run past the bitmap", Packed(5, 3, 4, BI_RLE4, table, rle)});
  }
  {
    // Six 4-bit pixels need three bytes, and only one follows the count.
    std::vector<uint8_t> rle = {0, 6, 0x12};  // an absolute run whose pixels are missing
    cases.push_back({"RLE4 stream past the bytes", Packed(5, 3, 4, BI_RLE4, table, rle)});
  }
  {
    // The line ends alone would pass, as they do in Rle4(); it is the one-pixel run after them
    // that would write outside the bitmap.
    std::vector<uint8_t> rle = {0, 0, 0, 0, 0, 0, 1, 0x11};  // three line ends in a picture of three lines
    cases.push_back({"RLE8 below the last line", Packed(5, 3, 8, BI_RLE8, table, rle)});
  }
  // The stream is a bare end-of-bitmap mark, so the case turns on the compression not matching the
  // depth.
  cases.push_back({"RLE4 at 8 bits", Packed(5, 3, 8, BI_RLE4, table, {0, 1})});
  cases.push_back({"header cut short", std::vector<uint8_t>(20, 0)});
  for (const Case& c : cases) {
    DibInfo info;
    std::vector<uint32_t> px;
    // Cleared for each case, so that the error left by the one before cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(DibDecodePacked(c.data.data(), c.data.size(), &info, &px)) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.name;
  }
  // The pointer calls refuse the same headers.
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  const auto bad = Packed(5, 3, 3, BI_RGB, {}, std::vector<uint8_t>(64));
  const auto* info = reinterpret_cast<const BITMAPINFO*>(bad.data());
  SetLastError(0);
  // With no colour table the bits follow the 40-byte header directly.
  EXPECT_EQ(SetDIBitsToDevice(screen, 0, 0, 5, 3, 0, 0, 0, 3, bad.data() + 40, info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bad.data() + 40, info, DIB_RGB_COLORS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  DeleteDC(screen);
}

// BI_BITFIELDS: the masks follow a 40-byte header and lie inside every
// longer one; a header size the platform does not define is refused before
// anything is read past it. Each header is a block of exactly its claimed
// size, so a read of masks beyond it is caught.
TEST_F(DibTest, BitfieldMasksAreReadOnlyFromWhereTheHeaderPutsThem) {
  // Masks that swap red and blue, so that the decoded pixel shows they were read.
  const uint32_t masks[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};
  // Through the masks red is 0x12, green 0x34 and blue 0x56, giving 0x123456. Read in the usual
  // order the same value would give 0x563412.
  const uint32_t pixel = 0x00563412;
  struct Case {
    DWORD headerSize;
    bool accepted;
  } const cases[] = {{40, true}, {41, false}, {44, false}, {51, false}, {52, true}, {53, false},
                     {56, true}, {100, false}, {108, true}, {124, true}, {128, false}};
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 2, 2);
  HGDIOBJ old = SelectObject(mem, target);
  for (const Case& c : cases) {
    BITMAPINFOHEADER hd{};
    hd.biSize = c.headerSize;
    hd.biWidth = 1;
    hd.biHeight = 1;
    hd.biPlanes = 1;
    hd.biBitCount = 32;
    hd.biCompression = BI_BITFIELDS;
    // Only the 40-byte header gets 12 more bytes, for the three masks behind it; the longer ones
    // have to hold the masks within their own size.
    std::vector<uint8_t> header(c.headerSize + (c.headerSize == 40 ? 12 : 0), 0);
    std::memcpy(header.data(), &hd, sizeof hd);
    // The masks lie at offset 40 in both layouts. Blocks of 41, 44 and 51 bytes have no room for
    // all three and stay without.
    if (header.size() >= 52) std::memcpy(header.data() + 40, masks, sizeof masks);
    // The pixel is appended to a copy, so header keeps its exact size for the calls further down.
    std::vector<uint8_t> packed = header;
    packed.resize(header.size() + 4);
    std::memcpy(packed.data() + header.size(), &pixel, 4);

    DibInfo info;
    std::vector<uint32_t> px;
    SetLastError(0);
    EXPECT_EQ(DibDecodePacked(packed.data(), packed.size(), &info, &px), c.accepted) << c.headerSize;
    if (c.accepted) {
      ASSERT_EQ(px.size(), 1u) << c.headerSize;
      EXPECT_EQ(px[0], 0x123456u) << c.headerSize;
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.headerSize;
    }
    // The pointer calls, which have no length but the header's.
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(header.data());
    // Blackened first, so a colour drawn for an earlier size cannot pass as this one's result.
    SetPixel(mem, 0, 0, RGB(0, 0, 0));
    EXPECT_EQ(SetDIBitsToDevice(mem, 0, 0, 1, 1, 0, 0, 0, 1, &pixel, bmi, DIB_RGB_COLORS), c.accepted ? 1 : 0)
        << c.headerSize;
    // Drawn at x = 1, beside the pixel of the call above, so each call can be checked on its own.
    EXPECT_EQ(StretchDIBits(mem, 1, 0, 1, 1, 0, 0, 1, 1, &pixel, bmi, DIB_RGB_COLORS, SRCCOPY), c.accepted ? 1 : 0)
        << c.headerSize;
    HBITMAP made = CreateDIBitmap(screen, &bmi->bmiHeader, CBM_INIT, &pixel, bmi, DIB_RGB_COLORS);
    EXPECT_EQ(made != nullptr, c.accepted) << c.headerSize;
    if (c.accepted) {
      EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0x12, 0x34, 0x56)) << c.headerSize;
      EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0x12, 0x34, 0x56)) << c.headerSize;
    }
    if (made != nullptr) DeleteObject(made);
  }
  SelectObject(mem, old);
  DeleteObject(target);
  DeleteDC(mem);
  DeleteDC(screen);
}

TEST_F(DibTest, SetDIBitsToDeviceAndStretchDIBitsPlaceTheSourceRectangle) {
  const auto table = Table16();
  const auto a = Packed(5, 3, 4, BI_RGB, table, Rows4Bit());
  const auto* info = reinterpret_cast<const BITMAPINFO*>(a.data());
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 10, 6);
  HGDIOBJ old = SelectObject(mem, bmp);
  // The bits begin after 40 bytes of header and 64 of colour table. The 5 x 3 picture placed at
  // (2, 1) ends at (6, 3), inside the 10 x 6 target, so both corners can be read back.
  ASSERT_EQ(SetDIBitsToDevice(mem, 2, 1, 5, 3, 0, 0, 0, 3, a.data() + 40 + 64, info, DIB_RGB_COLORS), 3);
  EXPECT_EQ(GetPixel(mem, 2, 1), ColorRef(table[1]));
  EXPECT_EQ(GetPixel(mem, 6, 3), ColorRef(table[15]));
  // The source rectangle counts its rows from the bottom: row 0 is the last line.
  ASSERT_EQ(StretchDIBits(mem, 0, 0, 2, 2, 0, 0, 1, 1, a.data() + 40 + 64, info, DIB_RGB_COLORS, SRCCOPY), 1);
  // One source pixel, index 11 at the bottom left, is stretched over a 2 x 2 square, so the far
  // corner of the square shows it as well.
  EXPECT_EQ(GetPixel(mem, 1, 1), ColorRef(table[11]));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  DeleteDC(screen);
}

}  // namespace
