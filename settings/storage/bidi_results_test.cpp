/*
 * Checks where device-query results end up and which stored copy later callers believe. A test
 * sets up the simulated device, printer data or the INI section, runs a query, restore or single
 * accessor on the fixture's inst_, then looks at both stores and the instance. Swapping inst_'s
 * printer handle for a read-only one sends the results to the INI section, while server-client
 * mode 1 keeps the section out of use. Device answers must be set before the query, and the handle
 * swapped before the call under test.
 */
#include "settings/storage/bidi_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/storage/bidi_fixture_test.h"
#include "settings/storage/bidi_query.h"

namespace {

class BidiResultsTest : public BidiTest {
 protected:
  // The tests that expect summary byte 0x03 run on these answers, so a change here can change that
  // value too.
  void SimpleDevice() {
    Device("Trays", "3,4");
    Device("Papers", "9,9");
    Device("Media", "1,1");
    Device("TrayFlags", "0x4,0x8");
    Device("Memory", "4096");
  }
  // An instance over the same printer whose handle may not write its data.
  void ReadOnly() {
    ClosePrinter(inst_.printer);
    // Takes the first entry of opened_ to be the handle just closed; a handle opened ahead of it
    // would break this.
    opened_.erase(opened_.begin());
    inst_.printer = OpenSample(false);
  }
  void Ini(const char16_t* key, const char16_t* value) {
    // A failed ASSERT leaves only this helper, so the calling test still runs on.
    ASSERT_TRUE(WritePrivateProfileStringW(kHostSamplePrinterName, key, value, BidiIni().c_str()));
  }
};

TEST_F(BidiResultsTest, ReadOnlyCallerKeepsResultsInTheIni) {
  SimpleDevice();
  SetPrinterData(u"BidiFlag", {0, 0, 0, 0});  // written at set-up
  ReadOnly();
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  std::vector<std::u16string> lines = Section();
  ASSERT_GE(lines.size(), 3u);
  const size_t n = lines.size();
  // The save writes the items first and the three markers after them, so in a new section they are
  // the last lines, in this order.
  EXPECT_EQ(lines[n - 3], u"BidiFlag=1");
  EXPECT_EQ(lines[n - 2], u"BidiFunc=" + HostToUtf16(std::to_string(InstGetBidiFunc(&inst_))));
  EXPECT_EQ(lines[n - 1], u"BidiExFlag=1");
  EXPECT_EQ(InstGetBidiFunc(&inst_), 0x03);
  std::vector<BYTE> flag;
  ASSERT_TRUE(PrinterData(u"BidiFlag", flag));
  EXPECT_EQ(flag, (std::vector<BYTE>{0, 0, 0, 0}));
  EXPECT_EQ(BidiIniHasFlag(&inst_), 1);
  EXPECT_EQ(BidiIniFlagIsSet(&inst_), 1);
}

TEST_F(BidiResultsTest, RemoteConnectionNeverWritesTheIni) {
  SimpleDevice();
  SetPrinterData(u"BidiFlag", {0, 0, 0, 0});
  ReadOnly();
  // The only difference from the read-only test above, so the missing section is due to the mode.
  InstSetServerClientMode(&inst_, 1);
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  EXPECT_TRUE(Section().empty());
}

TEST_F(BidiResultsTest, WritableCallerRemovesAnOldSection) {
  SimpleDevice();
  Ini(u"BidiFlag", u"1");
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  EXPECT_TRUE(Section().empty());
  std::vector<BYTE> flag, func;
  ASSERT_TRUE(PrinterData(u"BidiFlag", flag));
  EXPECT_EQ(flag, (std::vector<BYTE>{1, 0, 0, 0}));
  ASSERT_TRUE(PrinterData(u"BidiFunc", func));
  EXPECT_EQ(func, (std::vector<BYTE>{0x03}));
}

TEST_F(BidiResultsTest, CanWritePrinterFlag) {
  EXPECT_EQ(BidiCanWritePrinterFlag(&inst_), 0);  // no value: not writable
  // 2 rather than 1 shows that the probe writes back what it read instead of setting the marker.
  SetPrinterData(u"BidiFlag", {2, 0, 0, 0});
  EXPECT_EQ(BidiCanWritePrinterFlag(&inst_), 1);
  std::vector<BYTE> flag;
  ASSERT_TRUE(PrinterData(u"BidiFlag", flag));
  EXPECT_EQ(flag, (std::vector<BYTE>{2, 0, 0, 0}));
  ReadOnly();
  EXPECT_EQ(BidiCanWritePrinterFlag(&inst_), 0);
}

TEST_F(BidiResultsTest, EnsureQueriedChoosesTheStore) {
  // A flag in the section outranks printer data even when it is 0; without one, bit 0 of the
  // printer value decides, so 2 counts as not queried.
  struct Case {
    const char* name;
    const char16_t* iniFlag;  // null: no key
    std::vector<BYTE> printerFlag;  // empty: no value
    BOOL allowed;
    int result;
    uint8_t biDirect;
    bool queried;
  } cases[] = {
      {"IniZeroHidesPrinterData", u"0", {1, 0, 0, 0}, FALSE, 0, 0, false},
      {"IniSet", u"1", {}, FALSE, 1, 1, false},
      {"PrinterFlagSet", nullptr, {1, 0, 0, 0}, FALSE, 1, 1, false},
      {"PrinterFlagBitClear", nullptr, {2, 0, 0, 0}, FALSE, 0, 0, false},
      {"NothingStoredQueries", nullptr, {}, TRUE, 1, 1, true},
  };
  SimpleDevice();
  for (const Case& c : cases) {
    BidiDeleteIniSection(&inst_);
    HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"BidiFlag");
    HostSetFact("zeltlink.printer", "");
    if (c.iniFlag != nullptr) Ini(u"BidiFlag", c.iniFlag);
    if (!c.printerFlag.empty()) SetPrinterData(u"BidiFlag", c.printerFlag);
    // Starts from the opposite of the expected value, so a call that leaves it untouched fails.
    InstSetBiDirect(&inst_, c.biDirect ? 0 : 1);
    EXPECT_EQ(BidiEnsureQueried(&inst_, c.allowed), c.result) << c.name;
    EXPECT_EQ(BiDirect(), c.biDirect) << c.name;
    EXPECT_EQ(HostGetFact("zeltlink.printer").empty(), !c.queried) << c.name;
  }
}

TEST_F(BidiResultsTest, IniKeysAndFunc) {
  EXPECT_EQ(BidiIniHasFlag(&inst_), 0);
  // A stored 0 differs from the default 7 that stands for an absent key: the flag exists but is
  // not set.
  BidiWriteIniFlag(&inst_, FALSE);
  EXPECT_EQ(BidiIniHasFlag(&inst_), 1);
  EXPECT_EQ(BidiIniFlagIsSet(&inst_), 0);
  BidiWriteIniFunc(&inst_, 200);
  BidiReadIniFunc(&inst_);
  EXPECT_EQ(InstGetBidiFunc(&inst_), 200);
  BidiDeleteIniSection(&inst_);
  EXPECT_TRUE(Section().empty());
}

// Tries range ends and the ids in the gaps, such as 10110 between 10109 and 10111. Item 722 is
// refused because its value comes from the "BidiFunc" key.
TEST_F(BidiResultsTest, QueryItemsAreTheOnlyOnesTheSectionLoads) {
  for (uint32_t id : {10012u, 10013u, 10014u, 10109u, 10111u, 10238u, 10239u, 10270u, 10271u, 10272u, 10274u,
                      10276u, 10280u, 10285u, 10288u, 10290u, 10353u})
    EXPECT_EQ(BidiIsQueryItem(id), 1) << id;
  for (uint32_t id : {10001u, 10005u, 10011u, 10110u, 10273u, 10275u, 10281u, 10289u, 10354u, 10386u, 10434u, 722u,
                      54u})
    EXPECT_EQ(BidiIsQueryItem(id), 0) << id;
}

// The results stay in the section until they can be moved: a caller that
// cannot write printer data, and a remote connection, leave it alone.
TEST_F(BidiResultsTest, RestoreKeepsTheSectionUntilItCanMove) {
  Ini(u"BidiFlag", u"1");
  Ini(u"BidiFunc", u"7");
  Ini(u"BidiExFlag", u"1");
  ReadOnly();
  SetPrinterData(u"BidiFlag", {0, 0, 0, 0});
  EXPECT_EQ(BidiRestoreSavedResults(&inst_), 1);
  EXPECT_EQ(InstGetBidiFunc(&inst_), 7);
  EXPECT_EQ(Section().size(), 3u);

  // Clears the 7 loaded above; it would return if the remote restore read the section.
  InstSetBidiFunc(&inst_, 0);
  InstSetServerClientMode(&inst_, 1);
  EXPECT_EQ(BidiRestoreSavedResults(&inst_), 1);
  EXPECT_EQ(InstGetBidiFunc(&inst_), 0);
  EXPECT_EQ(Section().size(), 3u);
}

}  // namespace
