// The glyph cache's buckets and generations, and the bitmap code.
#include "render/src/glyph_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/src/pdev.h"
#include "render/src/pdev_fixture_test.h"

namespace {

// A code that does not fit (-1) and one of length 0 both come back as an empty vector, so the
// callers check *result as well.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& in, int32_t capacity, int32_t* result) {
  std::vector<uint8_t> out(capacity > 0 ? capacity : 1, 0xEE);
  *result = FontCompressGlyph(in.data(), static_cast<int32_t>(in.size()), out.data(), capacity);
  out.resize(*result > 0 ? *result : 0);
  return out;
}

// Expands the code as the device does.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& code, size_t length) {
  std::vector<uint8_t> out;
  size_t at = 0;
  // Adds bytes to the field's full value up to and including the first that is not 255, so a rest
  // of exactly 255 takes two bytes, 255 and 0.
  auto extension = [&](uint32_t base) {
    uint32_t n = base;
    while (true) {
      const uint8_t b = code.at(at++);
      n += b;
      if (b != 255) return n;
    }
  };
  while (at < code.size()) {
    const uint8_t token = code[at++];
    // Token 0x9A splits into repeat bit 1, zero count 3 and run count 2: three zeros, then the
    // next byte four times.
    uint32_t zeros = (token >> 3) & 15;
    uint32_t count = token & 7;
    if (zeros == 15) zeros = extension(15);
    if (count == 7) count = extension(7);
    out.insert(out.end(), zeros, 0);
    if (token & 0x80) {
      // A repeat stores its length less 2 and a literal run its length less 1, since neither
      // occurs shorter.
      out.insert(out.end(), count + 2, code.at(at++));
    } else {
      for (uint32_t i = 0; i <= count; ++i) out.push_back(code.at(at++));
    }
  }
  // Trailing zeros are not in the code, so the known length restores them.
  out.resize(length, 0);
  return out;
}

TEST(GlyphCompress, WorkedTokens) {
  struct Case {
    std::vector<uint8_t> in;
    int32_t capacity;
    int32_t result;
    std::vector<uint8_t> out;
  };
  std::vector<uint8_t> seventeen(17, 0);
  seventeen.push_back(1);
  // In the fifth case 1, 2 end as a literal run where three 3s begin; these give 0x81, and the
  // zero before the 4 goes into the next token, 0x08. In the last case two 7s are too short for a
  // repeat and the zeros after them are dropped.
  const Case cases[] = {
      {{0, 0, 0, 5, 5, 5, 5}, 16, 2, {0x9A, 0x05}},
      {{1, 2, 3}, 16, 4, {0x02, 1, 2, 3}},
      {{0, 0}, 16, 0, {}},
      {seventeen, 16, 3, {0x78, 0x02, 0x01}},
      {{1, 2, 3, 3, 3, 0, 4}, 16, 7, {0x01, 1, 2, 0x81, 3, 0x08, 4}},
      {{1, 2, 2, 2, 2, 9}, 16, 6, {0x00, 1, 0x82, 2, 0x00, 9}},
      {{1, 2}, 1, -1, {}},
      {{7, 7, 0, 0}, 16, 3, {0x01, 7, 7}},
  };
  for (const Case& c : cases) {
    int32_t result = 0;
    EXPECT_EQ(Compress(c.in, c.capacity, &result), c.out);
    EXPECT_EQ(result, c.result);
  }
}

TEST(GlyphCompress, LongRunsUseExtensionBytesAndDecodeBack) {
  std::vector<std::vector<uint8_t>> inputs;
  inputs.push_back(std::vector<uint8_t>(600, 0xFF));  // repeat count 7 + 255 + 255 + 82
  std::vector<uint8_t> zeros(300, 0);
  zeros.push_back(9);
  inputs.push_back(zeros);  // zero count 15 + 255 + 30
  std::vector<uint8_t> mixed;
  for (int i = 0; i < 400; ++i) mixed.push_back(static_cast<uint8_t>((i * 37) % 5 == 0 ? 0 : (i * 13) % 251 + 1));
  inputs.push_back(mixed);
  std::vector<uint8_t> glyph = {0x18, 0x18, 0x3C, 0x3C, 0x66, 0x66, 0x7E, 0x7E, 0xC3, 0xC3, 0, 0};
  inputs.push_back(glyph);
  for (const auto& in : inputs) {
    int32_t result = 0;
    const std::vector<uint8_t> code = Compress(in, 2000, &result);
    ASSERT_GT(result, 0);
    EXPECT_EQ(Decode(code, in.size()), in);
  }
  int32_t result = 0;
  // 600 equal bytes store a count of 598: 7 in the token and 591 as 255, 255 and 81.
  EXPECT_EQ(Compress(std::vector<uint8_t>(600, 0xFF), 2000, &result),
            (std::vector<uint8_t>{0x87, 255, 255, 81, 0xFF}));
}

TEST(GlyphCompress, BitsThatDoNotFitGoRaw) {
  // A count of 7 already fills its field, so eight literals need an extension byte of 0 besides
  // the token.
  const uint8_t noisy[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // 9 bytes compressed
  uint8_t out[8];
  EXPECT_EQ(FontCompressGlyphBits(nullptr, noisy, out, sizeof out, 2, 4), 0);
  // An all-zero bitmap has a code of length 0, which the caller cannot tell from one that does not
  // fit.
  const uint8_t blank[8] = {};
  EXPECT_EQ(FontCompressGlyphBits(nullptr, blank, out, sizeof out, 2, 4), 0);
  const uint8_t bar[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(FontCompressGlyphBits(nullptr, bar, out, sizeof out, 2, 4), 2);
  EXPECT_EQ(FontCompressGlyphBits(nullptr, bar, out, sizeof out, -1, 4), 0);
}

TEST(GlyphCache, KeysBucketsAndGenerations) {
  BarePdev pdev;
  struct Key {
    uint32_t font;
    uint16_t generation, code;
    uint32_t bucket;
  };
  // The sum is cut to its low ten bits: 1000 + 20 + 10 = 1030 gives 6, and 0xFFFFFFFF + 1 + 5
  // wraps round to 5.
  const Key keys[] = {{0, 0, 0, 0}, {31, 0, 'A', 96}, {0x3FF, 1, 0, 0}, {0xFFFFFFFF, 1, 5, 5}, {1000, 20, 10, 6}};
  for (const Key& k : keys) EXPECT_EQ(GlyphCacheHash(pdev.get(), k.font, k.generation, k.code), k.bucket);

  const uint16_t gen = pdev->glyphGeneration;
  const uint32_t b = GlyphCacheHash(pdev.get(), 31, gen, 'A');
  EXPECT_EQ(GlyphCacheFind(pdev.get(), b, 31, gen, 'A', 2), 0);
  ASSERT_NE(GlyphCacheAdd(pdev.get(), b, 31, gen, 'A', 2), nullptr);
  // A second key in the same bucket sits on the chain with the first.
  const uint32_t b2 = GlyphCacheHash(pdev.get(), 30, gen, 'B');
  ASSERT_EQ(b2, b);
  ASSERT_NE(GlyphCacheAdd(pdev.get(), b2, 30, gen, 'B', 3), nullptr);
  struct Probe {
    uint32_t font;
    uint16_t code;
    uint8_t kind;
    int found;
  };
  // The text kind is not part of the hash but must match, so the same font and code with another
  // kind is a miss.
  const Probe probes[] = {{31, 'A', 2, 1}, {31, 'A', 3, 0}, {30, 'B', 3, 1}, {30, 'B', 2, 0}, {32, 'A', 2, 0}};
  for (const Probe& p : probes) EXPECT_EQ(GlyphCacheFind(pdev.get(), b, p.font, gen, p.code, p.kind), p.found);
  EXPECT_EQ(GlyphCacheFind(pdev.get(), 1024, 31, gen, 'A', 2), 0);
  EXPECT_EQ(GlyphCacheAdd(pdev.get(), 1024, 31, gen, 'A', 2), nullptr);

  EXPECT_EQ(FontClearGlyphCache(pdev.get()), 1);
  EXPECT_EQ(pdev->glyphGeneration, static_cast<uint16_t>(gen + 1));
  EXPECT_EQ(GlyphCacheFind(pdev.get(), b, 31, gen, 'A', 2), 0);
  for (GlyphCacheEntry* head : pdev->glyphCache.buckets) EXPECT_EQ(head, nullptr);
  // The generation wraps.
  pdev->glyphGeneration = 0xFFFF;
  FontClearGlyphCache(pdev.get());
  EXPECT_EQ(pdev->glyphGeneration, 0);
}

}  // namespace
