/*
 * These tests feed hand-built byte images of devmodes to DevmodeConvertCopy and DevmodeCopyIn and
 * check which bytes arrive in the driver's own 1236-byte devmode. Distinct fill bytes show where
 * each result byte came from: 0x11 is the source's public part, 0x22 its private part and 0x33 the
 * destination's old private part. Return values are checked as byte counts of public plus private
 * data, with -1 for a source that was not taken whole. Region bases are checked separately,
 * because they must be the destination's own and not the source's.
 */
#include "settings/devmode/devmode_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "settings/devmode/driver_devmode.h"

namespace {

// A devmode of the given public size and private length, every public byte
// after the header 0x11 and every private byte 0x22.
std::vector<uint8_t> MakeDevmode(WORD size, WORD extra, WORD driverVersion = 0x100, WORD spec = 0) {
  // Room for the header words even when dmSize claims less.
  std::vector<uint8_t> dm(std::max<size_t>(size + extra, 80), 0x11);
  std::memset(dm.data() + size, 0x22, extra);
  // The header words go in after the fills, which would otherwise overwrite them with 0x11 or
  // 0x22.
  std::memcpy(dm.data() + offsetof(DEVMODEW, dmSpecVersion), &spec, 2);
  std::memcpy(dm.data() + offsetof(DEVMODEW, dmDriverVersion), &driverVersion, 2);
  std::memcpy(dm.data() + offsetof(DEVMODEW, dmSize), &size, 2);
  std::memcpy(dm.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, 2);
  return dm;
}

// The driver's own devmode: 220 + 1016, dmSpecVersion 0x401, private 0x33.
std::vector<uint8_t> MakeDest() {
  std::vector<uint8_t> dm = MakeDevmode(220, 1016, 0x100, 0x401);
  // Public bytes behind dmFields start at 0, so a 0x11 found there later can only have come from
  // the source.
  std::memset(dm.data() + 76, 0, 144);
  std::memset(dm.data() + 220, 0x33, 1016);
  return dm;
}

WORD Word(const std::vector<uint8_t>& dm, size_t offset) {
  WORD w;
  std::memcpy(&w, dm.data() + offset, 2);
  return w;
}

TEST(DevmodeConvert, SpecVersionBySize) {
  EXPECT_EQ(DevmodeSpecVersion(nullptr), 0);
  DEVMODEW dm{};
  dm.dmSpecVersion = 0x123;
  // Three sizes imply a fixed version; 200 is none of them, so the devmode's own 0x123 is
  // returned.
  const struct { WORD size; WORD spec; } cases[] = {{188, 0x320}, {212, 0x400}, {220, 0x401}, {200, 0x123}};
  for (const auto& c : cases) {
    dm.dmSize = c.size;
    EXPECT_EQ(DevmodeSpecVersion(&dm), c.spec) << c.size;
  }
}

TEST(DevmodeConvert, ConvertingCopyOf188ByteSource) {
  std::vector<uint8_t> src = MakeDevmode(188, 1016);
  std::memset(src.data() + 188 + kPrivRegionBases, 0x77, 6);  // foreign region bases
  std::vector<uint8_t> dst = MakeDest();
  // The count is the source's sizes, 188 + 1016 = 1204, although the destination keeps its own
  // 220-byte public part.
  EXPECT_EQ(DevmodeConvertCopy(src.data(), src.size(), dst.data(), dst.size()), 1204);
  EXPECT_EQ(Word(dst, offsetof(DEVMODEW, dmSize)), 220);
  EXPECT_EQ(Word(dst, offsetof(DEVMODEW, dmSpecVersion)), 0x401);
  EXPECT_EQ(Word(dst, offsetof(DEVMODEW, dmDriverExtra)), 1016);
  EXPECT_EQ(dst[100], 0x11);
  EXPECT_EQ(dst[200], 0);  // past the source's public part
  EXPECT_EQ(dst[220], 0x22);
  EXPECT_EQ(DevmodeHasRegionBases(dst.data()), 1);
}

TEST(DevmodeConvert, ConvertingCopyRefuses) {
  std::vector<uint8_t> dst = MakeDest();
  const std::vector<uint8_t> before = dst;
  std::vector<uint8_t> src212 = MakeDevmode(212, 1016);
  // Size 212 is refused here even though its buffer is complete.
  EXPECT_EQ(DevmodeConvertCopy(src212.data(), src212.size(), dst.data(), dst.size()), -1);
  // A source shorter than its own sizes, or with dmSize below the end of dmFields.
  std::vector<uint8_t> src = MakeDevmode(220, 1016);
  EXPECT_EQ(DevmodeConvertCopy(src.data(), src.size() - 1, dst.data(), dst.size()), -1);
  std::vector<uint8_t> tiny = MakeDevmode(70, 0);  // dmSize inside dmFields
  EXPECT_EQ(DevmodeConvertCopy(tiny.data(), tiny.size(), dst.data(), dst.size()), -1);
  EXPECT_EQ(DevmodeConvertCopy(nullptr, 0, dst.data(), dst.size()), -1);
  // 1235 is one byte less than the 220 + 1016 the destination needs.
  EXPECT_EQ(DevmodeConvertCopy(src.data(), src.size(), dst.data(), 1235), -1);
  EXPECT_EQ(dst, before);
}

TEST(DevmodeConvert, ShortPrivatePartKeepsTailAndBases) {
  std::vector<uint8_t> src = MakeDevmode(220, 100);
  std::vector<uint8_t> dst = MakeDest();
  // 220 + 100 = 320: private bytes 0 to 99 are replaced and the rest keep 0x33. The copy ends
  // before the region bases, so they are not rewritten either.
  EXPECT_EQ(DevmodeConvertCopy(src.data(), src.size(), dst.data(), dst.size()), 320);
  EXPECT_EQ(dst[220 + 99], 0x22);
  EXPECT_EQ(dst[220 + 100], 0x33);
  EXPECT_EQ(DevmodeHasRegionBases(dst.data()), 0);
}

TEST(DevmodeConvert, PartialPrivateCopyReachingBasesRewritesThem) {
  std::vector<uint8_t> src = MakeDevmode(220, 500);
  std::vector<uint8_t> dst = MakeDest();
  // 220 + 500 = 720: the first 500 private bytes cover the region bases, so these are set again
  // after the copy.
  EXPECT_EQ(DevmodeConvertCopy(src.data(), src.size(), dst.data(), dst.size()), 720);
  EXPECT_EQ(DevmodeHasRegionBases(dst.data()), 1);
  EXPECT_EQ(dst[220 + 500], 0x33);
}

TEST(DevmodeConvert, CopyInOfOwnDevmodeRewritesBases) {
  std::vector<uint8_t> src = MakeDevmode(220, 1016);
  std::vector<uint8_t> dst = MakeDest();
  EXPECT_EQ(DevmodeCopyIn(src.data(), src.size(), dst.data(), dst.size()), 1236);
  EXPECT_EQ(dst[220], 0x22);
  EXPECT_EQ(DevmodeHasRegionBases(dst.data()), 1);
}

TEST(DevmodeConvert, CopyInOf212ByteSourceTakesPublicPartOnly) {
  std::vector<uint8_t> dst = MakeDest();
  std::vector<uint8_t> foreign = MakeDevmode(212, 64);
  // Here -1 does not mean an untouched destination: the 212 public bytes are copied, while bytes
  // 212 to 219 and the private part stay.
  EXPECT_EQ(DevmodeCopyIn(foreign.data(), foreign.size(), dst.data(), dst.size()), -1);
  EXPECT_EQ(dst[211], 0x11);
  EXPECT_EQ(dst[212], 0);
  for (size_t i = 220; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0x33) << i;
  // Another driver version: the same.
  std::vector<uint8_t> other = MakeDevmode(220, 1016, 0x200);
  dst = MakeDest();
  EXPECT_EQ(DevmodeCopyIn(other.data(), other.size(), dst.data(), dst.size()), -1);
  EXPECT_EQ(dst[220], 0x33);
}

TEST(DevmodeConvert, CopyInOf188ByteSourceConverts) {
  // The driver version differs, yet the 188-byte size still leads to conversion, and the
  // destination keeps its version 0x100.
  std::vector<uint8_t> src = MakeDevmode(188, 1016, 0x999);
  std::vector<uint8_t> dst = MakeDest();
  EXPECT_EQ(DevmodeCopyIn(src.data(), src.size(), dst.data(), dst.size()), 1204);
  EXPECT_EQ(Word(dst, offsetof(DEVMODEW, dmDriverVersion)), 0x100);
}

}  // namespace
