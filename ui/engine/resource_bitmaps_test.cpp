/*
 * These tests load bitmaps by id, by name and from .bmp files, then compare sizes, pixels, module
 * handles and open-file counts with fixed values. The fixture installs a bitmap module beside the
 * sample model, and inst_ carries both module handles through a test. LoadBitmapById and
 * LoadBitmapResourceData are checked against the module that BitmapModuleForId picks, and the
 * range table is checked without a fixture. For the file loader, MakeBmp builds each file in
 * memory from a BmpSpec, the test writes it to disk, and the loaded pixels are compared with the
 * same formulas.
 */
#include "ui/engine/resource_bitmaps.h"

#include <fstream>
#include <set>

#include "platform/files.h"
#include "platform/modules.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

class ResourceBitmapsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(LoadModel("sample.zmd"));
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTCSXX.so", HostDriverFolder(), u"ZELTCSXX.DLL"));
  }
  // Frees the library first, which clears the cached handle in inst_, and then deletes the file,
  // so the next request has to load again and fails.
  void RemoveBitmapModule() {
    ResFreeLibrary(&inst_);
    std::filesystem::remove(root_.Host(HostDriverFolder() + u"ZELTCSXX.DLL"));
  }
  // Width and height of a bitmap, or -1 x -1 without one; deletes it.
  static std::pair<int, int> SizeOf(HBITMAP bitmap) {
    // The pair -1, -1 can't be a real size, so table rows that expect no bitmap use the same
    // comparison as the others.
    if (bitmap == nullptr) return {-1, -1};
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(HostBitmapPixels(bitmap, &w, &h, &pixels));
    DeleteObject(bitmap);
    return {w, h};
  }
};

// Differs from both module kinds, 0 and 1, so it also shows when a call left kind unset.
constexpr uint32_t kNone = 99;

TEST_F(ResourceBitmapsTest, AnIdComesFromTheModuleItsRangeNames) {
  struct Case {
    uint32_t id;
    uint32_t module;  // kNone: no bitmap
    int width;
    int height;
  } cases[] = {
      {8300, kBitmapModuleBitmaps, 48, 36}, {6230, kBitmapModuleBitmaps, 36, 24},
      {6801, kBitmapModuleBitmaps, 40, 28}, {7445, kBitmapModuleBitmaps, 24, 20},
      {7003, kBitmapModuleBitmaps, 16, 14}, {6100, kBitmapModuleUi, 32, 40},
      {6001, kBitmapModuleUi, 108, 80},      {6208, kBitmapModuleUi, 30, 40},
      {10001, kNone, -1, -1},                 {6000, kNone, -1, -1},
      {8301, kNone, -1, -1},  // in a range, not in the module
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    uint32_t kind = kNone;
    HMODULE module = BitmapModuleForId(&inst_, c.id, &kind);
    // Rows with kNone skip the module checks because 8301 lies in a range: its module is found and
    // only the bitmap is absent.
    if (c.module != kNone) {
      EXPECT_EQ(kind, c.module);
      // bitmapModule is filled on first use, so it is read only after BitmapModuleForId has run.
      EXPECT_EQ(module, c.module == kBitmapModuleBitmaps ? inst_.bitmapModule : inst_.resourceModule);
    }
    EXPECT_EQ(SizeOf(LoadBitmapById(&inst_, c.id)), std::make_pair(c.width, c.height));
  }
}

TEST_F(ResourceBitmapsTest, WithoutTheBitmapModuleOnlyTheInterfaceModulesIdsLoad) {
  RemoveBitmapModule();
  EXPECT_EQ(LoadBitmapById(&inst_, 8300), nullptr);
  EXPECT_EQ(LoadBitmapById(&inst_, 6230), nullptr);
  EXPECT_EQ(LoadBitmapResourceData(&inst_, 8300), nullptr);
  EXPECT_EQ(LoadNamedBitmap(&inst_, u"ZELTLOGO"), nullptr);
  EXPECT_EQ(SizeOf(LoadBitmapById(&inst_, 6100)), std::make_pair(32, 40));
  // The failed requests above must leave no handle behind.
  EXPECT_EQ(inst_.bitmapModule, nullptr);
}

TEST_F(ResourceBitmapsTest, TheBitmapModuleIsLoadedOncePerInstanceAndFreedWithTheResourceDll) {
  // Recording starts before the first request, since that is the one expected to load the file.
  HostModuleLoadJournalEnable(true);
  HMODULE first = BitmapResourceModule(&inst_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(BitmapResourceModule(&inst_), first);
  // A load by id must go through the handle already held, so three requests still give one journal
  // entry.
  DeleteObject(LoadBitmapById(&inst_, 8300));
  const auto loads = HostModuleLoadJournalTake();
  HostModuleLoadJournalEnable(false);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].name, HostDriverFolder() + u"ZELTCSXX.DLL");
  ResFreeLibrary(&inst_);
  EXPECT_EQ(inst_.bitmapModule, nullptr);
}

TEST_F(ResourceBitmapsTest, NamedBitmapsAndResourceDataComeFromTheirModules) {
  // Asked for in lower case, because resource names match without regard to case.
  EXPECT_EQ(SizeOf(LoadNamedBitmap(&inst_, u"zeltlogo")), std::make_pair(32, 16));
  EXPECT_EQ(LoadNamedBitmap(&inst_, u"NOSUCH"), nullptr);
  EXPECT_EQ(LoadNamedBitmap(&inst_, nullptr), nullptr);
  struct Case {
    uint32_t id;
    uint16_t bitCount;
  } cases[] = {{8300, 8}, {6801, 4}, {6230, 24}, {6205, 24}, {6162, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HGLOBAL data = LoadBitmapResourceData(&inst_, c.id);
    ASSERT_NE(data, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(data));
    // A packed DIB starts with its info header, low byte first: the header size is at byte 0 and
    // the bit count at byte 14. A 24-bit picture has 24 and 0 in bytes 14 and 15.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 40);
    EXPECT_EQ(bytes[14] | bytes[15] << 8, c.bitCount);
  }
  EXPECT_EQ(LoadBitmapResourceData(&inst_, 10001), nullptr);
}

TEST_F(ResourceBitmapsTest, TheColourKeysOfTheBitmapModulesPictures) {
  // 6801 is keyed by its white bottom-left pixel, 8300 by RGB 204, 0, 51.
  struct Case {
    uint32_t id;
    uint32_t key;
  } cases[] = {{6801, 0xFFFFFF}, {8300, 0xCC0033}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HBITMAP bitmap = LoadBitmapById(&inst_, c.id);
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(HostBitmapPixels(bitmap, &w, &h, &pixels));
    // Rows run from the top here, so (h - 1) * w is the bottom-left pixel: 35 * 48 = 1680 for the
    // 48 x 36 picture 8300. Pixels read as 0xRRGGBB, so 204, 0, 51 is 0xCC0033.
    EXPECT_EQ(pixels[static_cast<size_t>((h - 1) * w)], c.key);
    DeleteObject(bitmap);
  }
}

TEST(BitmapRangeTableTest, TwelveRowsThatNeverOverlapThenTheEndRow) {
  const auto table = BitmapRangeTable();
  ASSERT_EQ(table.size(), 13u);
  EXPECT_EQ(table[12].first, 0u);
  std::set<uint32_t> seen;
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_LE(table[i].first, table[i].last);
    EXPECT_LE(table[i].module, kBitmapModuleBitmaps);
    // The insert reports false for an id already seen, so two overlapping rows fail at the exact
    // id they share.
    for (uint32_t id = table[i].first; id <= table[i].last; ++id) EXPECT_TRUE(seen.insert(id).second) << id;
  }
  // Every id from 6001 to 10000 has its module.
  EXPECT_EQ(seen.size(), 10000u - 6001u + 1u);
}

// ---- .bmp files ------------------------------------------------------------

struct BmpSpec {
  // The case table below fills these fields by position, so their order is fixed and a new field
  // belongs at the end.
  uint32_t headerSize = 40;
  int32_t width = 4;
  int32_t height = 3;
  uint16_t bitCount = 24;
  size_t tableBytes = SIZE_MAX;  // SIZE_MAX: the whole table of the bit count
  size_t pixelBytes = SIZE_MAX;  // SIZE_MAX: all rows
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
};

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A .bmp file: 24-bit pixels are (x * 40, y * 60, 200) in blue, green, red;
// 8-bit pixels index a grey table (index x + y).
std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
  // Four bytes for each of 2^bitCount colours: 8 bytes at 1 bit, 1024 at 8 bits, and no table
  // above 8 bits.
  const size_t fullTable = s.bitCount <= 8 ? 4u << s.bitCount : 0;
  const size_t table = s.tableBytes == SIZE_MAX ? fullTable : s.tableBytes;
  // A zero or negative size counts as 0 here so that the buffer size can't wrap; the header still
  // gets the signed value.
  const uint64_t w = s.width > 0 ? static_cast<uint64_t>(s.width) : 0;
  const uint64_t h = s.height > 0 ? static_cast<uint64_t>(s.height) : 0;
  // Rows are padded to a multiple of 4 bytes: 9 pixels at 1 bit take 4 bytes, 100 pixels at 24
  // bits take 300.
  const size_t row = static_cast<size_t>((w * s.bitCount + 31) / 32 * 4);
  const size_t pixels = s.pixelBytes == SIZE_MAX ? row * h : s.pixelBytes;
  // At least 16 header bytes are reserved even for a 12-byte header, because the bit count is
  // written at bytes 28 and 29.
  std::vector<uint8_t> b(14 + std::max<size_t>(s.headerSize, 16) + table + pixels, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, static_cast<uint32_t>(14 + s.headerSize + table));
  Put32(b, 14, s.headerSize);
  Put32(b, 18, static_cast<uint32_t>(s.width));
  Put32(b, 22, static_cast<uint32_t>(s.height));
  Put16(b, 26, 1);
  Put16(b, 28, s.bitCount);
  // The later of these two fields ends at byte 49, so a very short buffer skips both.
  if (b.size() >= 54) {
    Put32(b, 30, s.compression);
    Put32(b, 46, s.colorsUsed);
  }
  const size_t tableAt = 14 + s.headerSize;
  // Entry n becomes the grey n, n, n, and its fourth byte stays 0.
  for (size_t i = 0; i + 4 <= table; i += 4) b[tableAt + i] = b[tableAt + i + 1] = b[tableAt + i + 2] = static_cast<uint8_t>(i / 4);
  const size_t pixelAt = tableAt + table;
  // With an explicit pixelBytes the pixel area stays zero, as it may be too short for the rows.
  for (size_t y = 0; s.pixelBytes == SIZE_MAX && y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      const size_t at = pixelAt + y * row + (s.bitCount == 24 ? 3 * x : x);
      if (at + (s.bitCount == 24 ? 3 : 1) > b.size()) continue;
      if (s.bitCount == 24) {
        b[at] = static_cast<uint8_t>(x * 40);
        b[at + 1] = static_cast<uint8_t>(y * 60);
        b[at + 2] = 200;
      } else if (s.bitCount == 8) {
        b[at] = static_cast<uint8_t>(x + y);
      }
    }
  }
  return b;
}

TEST_F(ResourceBitmapsTest, BitmapFilesAreReadOrRefusedWithTheFileClosed) {
  struct Case {
    const char* name;
    BmpSpec spec;
    int width;  // 0: refused
    int height;
  } cases[] = {
      {"24 bits", {40, 4, 3, 24}, 4, 3},
      // 90 rows of 300 bytes: the pixels are read in several pieces.
      {"24 bits, more than one piece", {40, 100, 90, 24}, 100, 90},
      {"8 bits", {40, 3, 2, 8}, 3, 2},
      {"1 bit", {40, 9, 2, 1}, 9, 2},
      {"a 12-byte core header", {12, 4, 3, 24}, 0, 0},
      {"bit count 3", {40, 4, 3, 3}, 0, 0},
      {"width 0", {40, 0, 3, 24}, 0, 0},
      {"width 32768", {40, 32768, 1, 24, SIZE_MAX, 0}, 0, 0},
      {"height -70000", {40, 4, -70000, 24}, 0, 0},
      {"a colour table past the end", {40, 3, 2, 8, 100, 0}, 0, 0},
      {"short pixel data", {40, 4, 3, 24, SIZE_MAX, 35}, 0, 0},
      {"rows beyond the file", {40, 32767, 32767, 32, SIZE_MAX, 64}, 0, 0},
      // Headers that ask the bitmap builder for more than the file's table:
      // read within the header block, never past it.
      {"256 colours named at 24 bits", {40, 4, 3, 24, SIZE_MAX, SIZE_MAX, 0, 256}, 4, 3},
      {"bit-field masks at 32 bits", {40, 2, 2, 32, SIZE_MAX, SIZE_MAX, 3, 0}, 2, 2},
      {"more colours than 1 bit has", {40, 9, 2, 1, SIZE_MAX, SIZE_MAX, 0, 256}, 0, 0},
  };
  const std::u16string path = HostDriverFolder() + u"picture.bmp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = MakeBmp(c.spec);
    {
      // The inner block closes the stream, so the bytes are on disk and this handle is gone before
      // open files are counted.
      std::ofstream out(root_.Host(path), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const size_t open = HostOpenFileCount();
    // Starting from -1 proves that a refusal itself writes the 0 expected in both outputs.
    int w = -1;
    int h = -1;
    HBITMAP bitmap = LoadBitmapFile(path.c_str(), &w, &h);
    EXPECT_EQ(HostOpenFileCount(), open);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(bitmap != nullptr, c.width != 0);
    if (bitmap == nullptr) continue;
    int bw = 0;
    int bh = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(HostBitmapPixels(bitmap, &bw, &bh, &pixels));
    EXPECT_EQ(bw, c.width);
    EXPECT_EQ(bh, c.height);
    // Bottom-up rows: file row 0 is the picture's last row.
    if (c.spec.bitCount == 24) {
      const int x = c.width - 1;
      const int y = c.height - 1;
      // The top right pixel comes from the last file row. For 4 x 3, x is 3 and y is 2, giving
      // 200, 120, 120; for 100 x 90 the products wrap at 256, giving green 220 and blue 120.
      EXPECT_EQ(pixels[static_cast<size_t>(x)], 200u << 16 | static_cast<uint32_t>(y * 60 % 256) << 8 |
                                                    static_cast<uint32_t>(x * 40 % 256));
    } else if (c.spec.bitCount == 8) {
      // Index 2 + 1 = 3 picks the grey entry 3 of the table.
      EXPECT_EQ(pixels[2], 0x030303u);  // x 2, file row 1
    }
    DeleteObject(bitmap);
  }
  // Also covers null size pointers, which the loader has to accept.
  EXPECT_EQ(LoadBitmapFile((HostDriverFolder() + u"missing.bmp").c_str(), nullptr, nullptr), nullptr);
}

}  // namespace
