/*
 * Checks the devmode conversion, the merge into a caller's buffer and the query for a stored
 * devmode. The tests build raw byte buffers whose headers announce chosen sizes, then compare
 * return values, sizes and bytes at exact offsets. The numbers follow from two layouts: 220 public
 * plus 1016 private bytes make the driver's 1236, and 188 plus 1016 make the 1204 of the 3.51
 * format.
 */
#include "ui/services/devmode_convert_ui.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/spooler.h"
#include "settings/devmode/devmode_convert.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/storage/env.h"
#include "ui/services/merge_fixture_test.h"

namespace {

class DevmodeConvertUiTest : public MergeUiTest {
 protected:
  void SetUp() override {
    MergeUiTest::SetUp();
    DevmodeBuildDefaults(inst);
  }
  // Both overloads give a view into the vector's own bytes, so the pointer is valid only until the
  // vector is resized or destroyed.
  static const DEVMODEW* Dm(const std::vector<uint8_t>& bytes) { return reinterpret_cast<const DEVMODEW*>(bytes.data()); }
  static DEVMODEW* Dm(std::vector<uint8_t>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  // A buffer whose header announces the given sizes.
  static std::vector<uint8_t> Header(size_t capacity, WORD dmSize, WORD extra) {
    // A capacity below the smallest public part leaves the bytes zero, as the header fields would
    // not fit.
    std::vector<uint8_t> bytes(capacity, 0);
    if (capacity >= kDevmodeMinPublicSize) {
      Dm(bytes)->dmSpecVersion = 0x401;
      Dm(bytes)->dmSize = dmSize;
      Dm(bytes)->dmDriverExtra = extra;
    }
    return bytes;
  }
};

TEST_F(DevmodeConvertUiTest, ConversionModesAnswerWithTheirSizesAndErrors) {
  const std::vector<uint8_t> input = Own();
  struct Case {
    std::string what;
    DWORD mode;
    DWORD size;
    bool withOutput;
    int result;
    DWORD error;  // 0: not set
    // A buffer too small for 3.51 or the default has its size replaced by the needed one, while a
    // failed conversion to the driver format leaves it as passed: 1235 stays 1235.
    DWORD sizeAfter;
  } const cases[] = {
      {"3.51, one byte short", kConvertTo351, 1203, true, 0, ERROR_INSUFFICIENT_BUFFER, 1204},
      {"3.51 without output", kConvertTo351, 5000, false, 0, ERROR_INSUFFICIENT_BUFFER, 1204},
      {"3.51", kConvertTo351, 1204, true, 1, 0, 1204},
      {"default, one byte short", kConvertDriverDefault, 1235, true, 0, ERROR_INSUFFICIENT_BUFFER, 1236},
      {"default", kConvertDriverDefault, 1236, true, 2, 0, 1236},
      {"driver format, one byte short", kConvertToDriver, 1235, true, 0, ERROR_INVALID_PARAMETER, 1235},
      {"driver format without output", kConvertToDriver, 1236, false, 0, ERROR_INVALID_PARAMETER, 1236},
      {"driver format", kConvertToDriver, 1236, true, 1, 0, 1236},
      {"driver format, larger buffer", kConvertToDriver, 2000, true, 1, 0, 1236},
      {"other mode", 3, 10, true, 2, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The conversion to the driver format takes the needed size from the output's own header, so
    // it has to announce 220 + 1016 = 1236 beforehand. The 3.51 mode writes its own header over
    // it.
    std::vector<uint8_t> out = Header(2000, 220, 1016);
    DWORD size = c.size;
    // Cleared first, so that an error of 0 afterwards proves that the call set none.
    SetLastError(0);
    EXPECT_EQ(DevmodeConvert(nullptr, Dm(input), c.withOutput ? Dm(out) : nullptr, &size, c.mode), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(size, c.sizeAfter);
    if (c.mode == kConvertTo351 && c.result == 1) {
      EXPECT_EQ(Dm(out)->dmSpecVersion, 0x320);
      EXPECT_EQ(Dm(out)->dmSize, 188);
      EXPECT_EQ(Dm(out)->dmDriverVersion, 0x350);
      EXPECT_EQ(Dm(out)->dmDriverExtra, 1016);
      // The private part moves from offset 220 to 188, because the 3.51 public part is 32 bytes
      // shorter.
      EXPECT_EQ(std::memcmp(out.data() + 188, input.data() + 220, 1016), 0) << "the private part follows";
      EXPECT_EQ(out[1204], 0) << "nothing past the needed size";
    }
  }
  SetLastError(0);
  EXPECT_EQ(DevmodeConvert(nullptr, Dm(input), nullptr, nullptr, kConvertTo351), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DevmodeConvertUiTest, ConversionWithoutInputFails) {
  std::vector<uint8_t> out = Header(1236, 220, 1016);
  DWORD size = 1236;
  SetLastError(0);
  EXPECT_EQ(DevmodeConvert(nullptr, nullptr, Dm(out), &size, kConvertToDriver), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Exactly the 3.51 size, so the size check passes and the call fails at the copy: hence a bad
  // parameter and not a buffer that is too small.
  size = 1204;
  EXPECT_EQ(DevmodeConvert(nullptr, nullptr, Dm(out), &size, kConvertTo351), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DevmodeConvertUiTest, MergedOutputTakesTheSmallerHeader) {
  const std::vector<uint8_t> source = Own();
  struct Case {
    std::string what;
    WORD inSpec, inSize, inExtra;
    bool hidden615;
    WORD spec, size, extra;
  } const cases[] = {
      {"the driver's own", 0x401, 220, 1016, false, 0x401, 220, 1016},
      {"a 3.51 input", 0x320, 188, 1016, false, 0x320, 188, 1016},
      {"no private part", 0x401, 220, 0, false, 0x401, 220, 0},
      {"no private part, item 615 set", 0x401, 220, 0, true, 0x401, 220, 1016},
      // Another size of private part is another driver's or version's:
      // the output carries this driver's whole part under its own version.
      {"a shorter private part", 0x401, 220, 40, true, 0x401, 220, 1016},
      {"another driver's private part", 0x401, 220, 300, false, 0x401, 220, 1016},
      {"a longer private part", 0x401, 220, 2000, false, 0x401, 220, 1016},
      // Too short to hold dmFields: answered as a missing input.
      {"a 40-byte input", 0x401, 40, 0, false, 0x401, 220, 1016},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetValue(inst, Item::zdmHidden3Func0, c.hidden615 ? 1 : 0);
    // Taken after item 615 was set, since this is the devmode whose private bytes the output is
    // compared with.
    const std::vector<uint8_t> current = Own();
    // At least a whole structure is allocated, even for the 40-byte case, so that setting the
    // fields below stays inside the buffer.
    std::vector<uint8_t> input = Header(std::max<size_t>(c.inSize + c.inExtra, sizeof(DEVMODEW)), c.inSize, c.inExtra);
    Dm(input)->dmSpecVersion = c.inSpec;
    // A version unlike the driver's, to show that the input's version is not kept when the output
    // carries the driver's private part.
    Dm(input)->dmDriverVersion = 0x611;
    // The 64 bytes beyond the stated capacity of 1236 keep this fill unless the merge writes too
    // far.
    std::vector<uint8_t> out(1300, 0xEE);
    ASSERT_EQ(MergeDevmodeParts(current.data(), Dm(input), Dm(out), kDriverDevmodeSize, inst), 1);
    EXPECT_EQ(Dm(out)->dmSpecVersion, c.spec);
    EXPECT_EQ(Dm(out)->dmSize, c.size);
    EXPECT_EQ(Dm(out)->dmDriverExtra, c.extra);
    if (c.extra != 0) {
      EXPECT_EQ(Dm(out)->dmDriverVersion, Dm(current)->dmDriverVersion);
      EXPECT_EQ(std::memcmp(out.data() + c.size, current.data() + 220, 1016), 0) << "this driver's private part";
    }
    EXPECT_EQ(out[kDriverDevmodeSize], 0xEE) << "written past the capacity";
  }
}

TEST_F(DevmodeConvertUiTest, MergeNeverWritesPastTheOutputCapacity) {
  const std::vector<uint8_t> source = Own();
  std::vector<uint8_t> out(kDriverDevmodeSize, 0xEE);
  // Told to allocate less than the driver's devmode.
  EXPECT_EQ(MergeDevmodeParts(source.data(), nullptr, Dm(out), 1000, inst), 0);
  // With an input the combined header is checked before it is written: 220 + 1016 exceeds 1000. A
  // capacity of 10 is refused earlier, as it cannot hold even the smallest public part.
  EXPECT_EQ(MergeDevmodeParts(source.data(), Dm(source), Dm(out), 1000, inst), 0);
  EXPECT_EQ(MergeDevmodeParts(source.data(), Dm(source), Dm(out), 10, inst), 0);
  // The untouched fill shows that a refused merge leaves no partly written header behind.
  EXPECT_EQ(out, std::vector<uint8_t>(kDriverDevmodeSize, 0xEE));
  EXPECT_EQ(MergeDevmodeParts(source.data(), nullptr, nullptr, 1236, inst), -1);
  // Without an input the source goes in whole.
  ASSERT_EQ(MergeDevmodeParts(source.data(), nullptr, Dm(out), kDriverDevmodeSize, inst), 1);
  EXPECT_EQ(out, source);
}

TEST_F(DevmodeConvertUiTest, StoredDevmodeOfThePrinter) {
  const std::vector<uint8_t> devmode = Own();
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, devmode));
  EXPECT_EQ(PrnHasStoredDevmode(printer_), 1);
  // An empty devmode removes the stored one, so the query succeeds but finds none, unlike the null
  // handle below.
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, {}));
  EXPECT_EQ(PrnHasStoredDevmode(printer_), 0);
  EXPECT_EQ(PrnHasStoredDevmode(nullptr), 0);  // the query fails
}

}  // namespace
