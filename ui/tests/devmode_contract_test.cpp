// What an application relies on when it asks the printer-interface DLL for
// its capability lists and devmodes: ZELTUI.DLL loaded as the spooler loads
// it, DrvDeviceCapabilities asked as DeviceCapabilitiesW asks it, and
// DocumentPropertiesW answered by the DLL's DrvDocumentPropertySheets. Each
// rule runs on the host program's sample model and on a small test model
// with a size for every paper it lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "ui/tests/ui_dll_fixture_test.h"

namespace {

// A short, like dmPaperSize. DC_PAPERS lists WORDs, so comparisons with list entries cast it.
constexpr short kCustomPaper = 256;

// The custom size and the user's custom-size slots take their size from the
// user's entry, not from the model.
bool IsCustomPaper(WORD paper) { return paper == static_cast<WORD>(kCustomPaper) || (paper >= 384 && paper <= 393); }

// The test parameter is the file name of a model, and every rule runs once for each model.
// Expected values come mostly from the driver's own capability lists, so the rules hold for models
// with different papers and bins.
class DevmodeContract : public UiDllTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    UiDllTest::SetUp();
    // Three steps up from this source file: its folder, then ui, then the root that holds
    // testdata.
    const std::filesystem::path models =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "models";
    // The model under test takes the place of the file with this fixed name. This happens after
    // the base SetUp and before the test body asks for its first capability.
    std::filesystem::copy_file(models / GetParam(), root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Without an output buffer the call returns a number: the entry count for a list, or the value
  // itself for capabilities such as DC_COPIES. The const_casts are there because the entry point
  // takes non-const pointers.
  DWORD Caps(WORD capability, void* out = nullptr, const DEVMODEW* dm = nullptr) {
    return caps_(printer_, const_cast<LPWSTR>(kHostSamplePrinterName), capability, out,
                 const_cast<DEVMODEW*>(dm));
  }
  // Asks twice, first for the count and then for the data. The second argument is how many
  // elements of T one entry takes: 64 characters for a paper name, 24 for a bin name, 2 numbers
  // for a resolution.
  template <class T>
  std::vector<T> List(WORD capability, size_t per) {
    const DWORD n = Caps(capability);
    // A failure is -1, which is the largest DWORD; without this test it would be used as an entry
    // count for the allocation.
    if (n == 0 || n == static_cast<DWORD>(-1)) return {};
    std::vector<T> out(n * per);
    EXPECT_EQ(Caps(capability, out.data()), n) << capability;
    return out;
  }
  std::vector<WORD> Papers() { return List<WORD>(DC_PAPERS, 1); }
  std::vector<WORD> Bins() { return List<WORD>(DC_BINS, 1); }

  // DocumentPropertiesW with DM_IN_BUFFER | DM_OUT_BUFFER (no input:
  // DM_OUT_BUFFER alone) into a buffer of the size it asks for.
  LONG Merge(const std::vector<BYTE>* in, std::vector<BYTE>* out) {
    // With mode 0 and no buffers the call only returns the number of bytes needed. When that is
    // not positive, Merge returns it and leaves the output vector as it was.
    const LONG size = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kHostSamplePrinterName), nullptr,
                                          nullptr, 0);
    if (size <= 0) return size;
    out->assign(static_cast<size_t>(size), 0);
    // The driver gets a copy, so a caller can compare or reuse its input after the merge.
    std::vector<BYTE> copy = in != nullptr ? *in : std::vector<BYTE>();
    return DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kHostSamplePrinterName),
                               reinterpret_cast<DEVMODEW*>(out->data()),
                               in != nullptr ? reinterpret_cast<DEVMODEW*>(copy.data()) : nullptr,
                               in != nullptr ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER);
  }
  // Copies at most one DEVMODEW out of the bytes. Fields beyond the end of a shorter vector stay
  // zero.
  static DEVMODEW Public(const std::vector<BYTE>& bytes) {
    DEVMODEW dm{};
    std::memcpy(&dm, bytes.data(), std::min(bytes.size(), sizeof dm));
    return dm;
  }
  // The public part of this driver's own devmode with some fields changed.
  std::vector<BYTE> Own() {
    // Merging without input gives the driver's default devmode, with its private part behind the
    // public one.
    std::vector<BYTE> out;
    EXPECT_EQ(Merge(nullptr, &out), IDOK);
    return out;
  }

  // A devmode that this driver answers with: its own sizes, its version on
  // its private part, and every flagged field within what the capability
  // lists offer.
  void ExpectValid(const std::vector<BYTE>& out, WORD publicSize, const char* what) {
    SCOPED_TRACE(what);
    const DEVMODEW dm = Public(out);
    EXPECT_EQ(dm.dmSize, publicSize);
    // The private part is either left out or has its full size; nothing in between is accepted.
    EXPECT_TRUE(dm.dmDriverExtra == 0 || dm.dmDriverExtra == Caps(DC_EXTRA)) << dm.dmDriverExtra;
    if (dm.dmDriverExtra != 0) {
      EXPECT_EQ(dm.dmDriverVersion, Caps(DC_DRIVER));
      // Fatal, so that the comparison below does not read past the end. The private part starts at
      // dmSize and not at sizeof(DEVMODEW), which matters for the older layout of 188 bytes.
      ASSERT_GE(out.size(), static_cast<size_t>(dm.dmSize) + 4);
      EXPECT_EQ(std::memcmp(out.data() + dm.dmSize, "ZELT", 4), 0) << "this driver's private part";
    }
    EXPECT_TRUE(dm.dmOrientation == 1 || dm.dmOrientation == 2) << dm.dmOrientation;
    const std::vector<WORD> papers = Papers();
    EXPECT_NE(std::find(papers.begin(), papers.end(), static_cast<WORD>(dm.dmPaperSize)), papers.end())
        << dm.dmPaperSize;
    const std::vector<WORD> bins = Bins();
    EXPECT_NE(std::find(bins.begin(), bins.end(), static_cast<WORD>(dm.dmDefaultSource)), bins.end())
        << dm.dmDefaultSource;
    EXPECT_GE(dm.dmCopies, 1);
    EXPECT_LE(static_cast<DWORD>(dm.dmCopies), Caps(DC_COPIES));
    const std::vector<LONG> resolutions = List<LONG>(DC_ENUMRESOLUTIONS, 2);
    bool listed = false;
    // Resolutions are listed as pairs of x and y, hence the step of 2. Only x is compared, because
    // dmPrintQuality holds the horizontal resolution.
    for (size_t i = 0; i + 1 < resolutions.size(); i += 2) listed |= resolutions[i] == dm.dmPrintQuality;
    EXPECT_TRUE(listed) << dm.dmPrintQuality;
  }
};

TEST_P(DevmodeContract, TheListsOfPapersAndBinsAgreeInCountAndNameEachEntry) {
  const std::vector<WORD> papers = Papers();
  ASSERT_FALSE(papers.empty());
  EXPECT_EQ(Caps(DC_PAPERNAMES), papers.size());
  EXPECT_EQ(Caps(DC_PAPERSIZE), papers.size());
  const std::vector<WCHAR> paperNames = List<WCHAR>(DC_PAPERNAMES, 64);
  // Names lie in slots of fixed width, so the name of paper 2 starts at character 128. The second
  // bound keeps the loop inside the list when the names could not be read; the count checks above
  // report that case.
  for (size_t i = 0; i < papers.size() && i * 64 < paperNames.size(); ++i) EXPECT_NE(paperNames[i * 64], 0) << papers[i];
  const std::vector<WORD> bins = Bins();
  ASSERT_FALSE(bins.empty());
  EXPECT_EQ(Caps(DC_BINNAMES), bins.size());
  const std::vector<WCHAR> binNames = List<WCHAR>(DC_BINNAMES, 24);
  for (size_t i = 0; i < bins.size() && i * 24 < binNames.size(); ++i) EXPECT_NE(binNames[i * 24], 0) << bins[i];
}

// An application may divide by a listed paper's size.
class PaperSizes : public DevmodeContract {};

TEST_P(PaperSizes, EveryListedPaperButTheCustomOnesHasASize) {
  const std::vector<WORD> papers = Papers();
  const std::vector<POINT> sizes = List<POINT>(DC_PAPERSIZE, 1);
  // Fatal, because the loop uses one index for both lists.
  ASSERT_EQ(sizes.size(), papers.size());
  for (size_t i = 0; i < papers.size(); ++i) {
    SCOPED_TRACE(papers[i]);
    if (IsCustomPaper(papers[i])) continue;
    EXPECT_GT(sizes[i].x, 0);
    EXPECT_GT(sizes[i].y, 0);
  }
}

TEST_P(DevmodeContract, EveryListedPaperAndBinCanBeChosenThroughItsField) {
  struct Choice {
    const char* what;
    WORD capability;
    DWORD field;
  } const choices[] = {{"paper", DC_PAPERS, DM_PAPERSIZE}, {"bin", DC_BINS, DM_DEFAULTSOURCE}};
  const std::vector<POINT> sizes = List<POINT>(DC_PAPERSIZE, 1);
  for (const Choice& c : choices) {
    const std::vector<WORD> values = List<WORD>(c.capability, 1);
    for (size_t i = 0; i < values.size(); ++i) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(values[i]));
      // Starts again from the default devmode for each value, so an earlier choice cannot affect a
      // later one.
      std::vector<BYTE> in = Own();
      DEVMODEW dm = Public(in);
      // dmFields tells the driver which members the caller supplies. With a single flag set, the
      // answer shows the effect of that field alone.
      dm.dmFields = c.field;
      if (c.field == DM_PAPERSIZE) {
        dm.dmPaperSize = static_cast<short>(values[i]);
        // Only the custom size itself gets explicit dimensions. The slots from 384 to 393 are
        // chosen by number alone, and their sizes are not compared below.
        if (values[i] == static_cast<WORD>(kCustomPaper)) {
          // A custom size inside the model's extents.
          const DWORD smallest = Caps(DC_MINEXTENT), largest = Caps(DC_MAXEXTENT);
          dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
          // The extents pack the width in the low word and the length in the high word. The middle
          // of the two limits lies within the range: 1000 and 3000 would give 2000.
          dm.dmPaperWidth = static_cast<short>((LOWORD(smallest) + LOWORD(largest)) / 2);
          dm.dmPaperLength = static_cast<short>((HIWORD(smallest) + HIWORD(largest)) / 2);
        }
      } else {
        dm.dmDefaultSource = static_cast<short>(values[i]);
      }
      // Replaces only the public part; the private bytes behind it stay those of the default
      // devmode.
      std::memcpy(in.data(), &dm, sizeof dm);
      std::vector<BYTE> out;
      ASSERT_EQ(Merge(&in, &out), IDOK);
      const DEVMODEW got = Public(out);
      EXPECT_EQ(c.field == DM_PAPERSIZE ? got.dmPaperSize : got.dmDefaultSource, static_cast<short>(values[i]));
      if (c.field == DM_PAPERSIZE && !IsCustomPaper(values[i]) && i < sizes.size()) {
        // DC_PAPERSIZE lists the sizes in the order of DC_PAPERS.
        EXPECT_EQ(got.dmPaperWidth, sizes[i].x);
        EXPECT_EQ(got.dmPaperLength, sizes[i].y);
      }
    }
  }
}

TEST_P(DevmodeContract, TheSizeQueryIsThePublicAndPrivateSizeAndAMergedDevmodeMergedAgainComesBackAsItWas) {
  const LONG size = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kHostSamplePrinterName), nullptr,
                                        nullptr, 0);
  // The buffer size must cover both parts exactly, since applications allocate what this query
  // returns.
  EXPECT_EQ(static_cast<DWORD>(size), Caps(DC_SIZE) + Caps(DC_EXTRA));
  const std::vector<BYTE> own = Own();
  std::vector<BYTE> merged;
  // The first merge may still adjust the default devmode, so the comparison starts from its result
  // and not from the default itself.
  ASSERT_EQ(Merge(&own, &merged), IDOK);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<BYTE> again;
    // Both rounds feed in the same merged bytes, so the second also shows that the first call left
    // nothing behind that changes the answer.
    ASSERT_EQ(Merge(&merged, &again), IDOK);
    ASSERT_EQ(again.size(), merged.size());
    for (size_t i = 0; i < again.size(); ++i)
      EXPECT_EQ(again[i], merged[i]) << "byte " << i;
  }
}

// Devmodes an application may hold from elsewhere: each gives back a
// devmode of this driver (an older public layout keeps its own size).
TEST_P(DevmodeContract, ForeignOlderAndOutOfRangeDevmodesGiveThisDriversDevmode) {
  const std::vector<BYTE> own = Own();
  const DEVMODEW mine = Public(own);
  struct Case {
    const char* what;
    WORD size;
    WORD extra;
    WORD version;
    bool outOfRange;
    WORD answerSize;
  } const cases[] = {
      {"this driver's own", 220, 1016, mine.dmDriverVersion, false, 220},
      {"another driver's, 300 private bytes", 220, 300, 0x611, false, 220},
      {"another driver's, a longer private part", 220, 2000, 0x611, false, 220},
      {"an older public layout with this driver's part", 188, 1016, mine.dmDriverVersion, false, 188},
      {"an older public layout without a private part", 188, 0, 0x300, false, 188},
      {"fields out of range", 220, 1016, mine.dmDriverVersion, true, 220},
      {"another driver's with fields out of range", 220, 300, 0x611, true, 220},
      {"too short to hold dmFields", 40, 0, 0x611, false, 220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The buffer is at least one DEVMODEW long, because the whole structure is copied in below
    // even when a case claims only 40 bytes. The 0x5A filling leaves private parts that this
    // driver did not write.
    std::vector<BYTE> in(std::max<size_t>(static_cast<size_t>(c.size) + c.extra, sizeof(DEVMODEW)), 0x5A);
    DEVMODEW dm = mine;
    const char16_t other[] = u"Another Printer Driver";
    // A devmode with a different driver version also gets a different device name, so that it
    // looks foreign in both respects.
    if (c.version != mine.dmDriverVersion) std::memcpy(dm.dmDeviceName, other, sizeof other);
    dm.dmSpecVersion = c.size == 188 ? 0x320 : 0x401;
    dm.dmSize = c.size;
    dm.dmDriverExtra = c.extra;
    dm.dmDriverVersion = c.version;
    // All these fields are flagged as supplied, so the driver has to deal with the values that are
    // out of range and cannot just ignore them as unset.
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_SCALE;
    if (c.outOfRange) {
      dm.dmOrientation = 7;
      dm.dmPaperSize = 9999;
      dm.dmCopies = 30000;
      dm.dmDefaultSource = 999;
      dm.dmPrintQuality = 12345;
      dm.dmScale = 5000;
    }
    // Must come before the private part is copied. For a public size of 188 this writes 220 bytes,
    // and the last 32 lie where the private part begins.
    std::memcpy(in.data(), &dm, sizeof dm);
    // Only cases with this driver's version and private size receive a genuine private part, taken
    // from behind the 220 public bytes of the default devmode. The others keep the filling.
    if (c.extra == 1016 && c.version == mine.dmDriverVersion)
      std::memcpy(in.data() + c.size, own.data() + 220, 1016);
    std::vector<BYTE> out;
    ASSERT_EQ(Merge(&in, &out), IDOK);
    // The devmode that claims 40 bytes ends before dmFields, which starts at byte 72, and is
    // expected back at the full 220. The layout of 188 bytes keeps its size.
    ExpectValid(out, c.answerSize, c.what);
  }
}

// GoogleTest allows only letters, digits and underscores in these names, so the extension is cut
// off: "full_sample.zmd" becomes "full_sample".
std::string ModelName(const ::testing::TestParamInfo<const char*>& info) {
  return std::string(info.param).substr(0, std::string(info.param).find('.'));
}
INSTANTIATE_TEST_SUITE_P(Models, DevmodeContract, ::testing::Values("full_sample.zmd", "devmode_contract.zmd"),
                         ModelName);
// PaperSizes is a suite of its own and needs its own instantiation; the one above does not reach
// tests of a derived fixture.
INSTANTIATE_TEST_SUITE_P(Models, PaperSizes, ::testing::Values("full_sample.zmd", "devmode_contract.zmd"),
                         ModelName);

}  // namespace
