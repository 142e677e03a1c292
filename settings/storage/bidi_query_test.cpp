/*
 * Runs the device query from its entry points against a device whose answers are set with Device()
 * and a driver module whose answers come from g_bidiAnswers. A test sets up both, starts the
 * query, then reads the outcome from the setting items, the summary byte, the stored printer data
 * or INI and the facts the library leaves on the host. All of these share the fixture's instance,
 * so items are preset wherever "left alone" must be told from "written" or "cleared". A query that
 * succeeds fills the items; one that fails may change only the bidirectional flag, the two version
 * texts and the caller's last error.
 */
#include "settings/storage/bidi_query.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/model/item_names.h"
#include "settings/storage/bidi_fixture_test.h"
#include "settings/storage/bidi_mapping.h"
#include "settings/storage/bidi_results.h"

// Answers the query's events from g_bidiAnswers and counts the begin and done events, so a test
// can steer the tray decisions and see whether the events were sent. Answers go back through data;
// the return value is 0 for every event.
int BidiTestModuleEvent(SettingsInstance*, uint32_t event, void* data, void*) {
  BidiModuleAnswers& a = g_bidiAnswers;
  switch (event) {
    case kUcfEventBidiDetails: *static_cast<uint32_t*>(data) = a.details; break;
    case kUcfEventBidiTraysBegin: ++a.beginEvents; break;
    case kUcfEventBidiReadDone: ++a.doneEvents; break;
    case kUcfEventBidiTrayQuestion: {
      auto* q = static_cast<BidiTrayQuestion*>(data);
      // The yes to question 0 carries a high bit as well: tray flags 0x1208 with funcFlag 0x1000
      // give 0x10001. A query that compared the whole value with 1 would miss it, and one that
      // tested for non-zero would take the plain 0x10000 for a yes.
      if (q->question == 0 && a.funcFlag != 0 && (q->trayFlags & a.funcFlag)) q->answer = 0x10000 | 1;
      if (q->question != 0 && q->question == a.chapterQuestion && (q->trayFlags & a.chapterFlag)) q->answer = 1;
      // High bits alone are no answer.
      if (q->answer == 0) q->answer = 0x10000;
      break;
    }
    // ORed in, so the bits the query has already gathered in the summary survive.
    case kUcfEventBidiTrayFunc: *static_cast<BidiTrayFunc*>(data)->summary |= a.funcBit; break;
    default: break;
  }
  return 0;
}

namespace {

// Tests call FullDevice() first and change single keys afterwards; the other way round it would
// set those keys back to its own values.
class BidiQueryTest : public BidiTest {
 protected:
  // A device with four trays, options, memory and versions.
  void FullDevice() {
    // The four lists run in parallel: the third tray, 4, has paper 0, media 3 and flags 0x5. The
    // trays are not in ascending order, so a reader that took the list position for the tray code
    // would fill the wrong items. Installed flags follow the code: 3 is item 10111, 4 is 10112, 5
    // is 10113 and 6 is 10114.
    Device("Trays", "3,5,4,6");
    Device("Papers", "9,8,0,9");
    Device("Media", "6,0,3,99");
    Device("TrayFlags", "0,0x4,0x5,0x1208");
    Device("Options", "3,303,999");
    Device("Memory", "8192");
    Device("SystemVersion", "SYS 1.0");
    Device("MemoryType", "2");
    Device("EmulationVersion", "EMU 2.0");
    Device("Other", "Other text");
  }
  // Values every failed query must leave as they were.
  void Preset() {
    ItemSetValue(&inst_, Item::zdmPrinterMemory, 77);
    ItemSetValue(&inst_, Item::zdmTrayField0, 1);
    ItemSetValue(&inst_, Item::zdmSourceOptionTypeBank, 1);
    ItemSetValue(&inst_, Item::zdmCoverDefTray, 11);
    // Unlike the values above, these texts and the bidirectional flag do not survive a failed
    // query: the texts must come out empty and the flag 0. They start out set so that the clearing
    // shows.
    ItemSetString(&inst_, ItemFind(&inst_, Item::zdmSystemVersion), u"OLD SYS");
    ItemSetString(&inst_, ItemFind(&inst_, Item::zdmEmulationVersion), u"OLD EMU");
    InstSetBiDirect(&inst_, 1);
    InstSetBidiFunc(&inst_, 0x55);
  }
};

TEST_F(BidiQueryTest, FullQueryReadsEverything) {
  FullDevice();
  Device("BeginQueryError", "102");  // "already set" still starts the query
  g_bidiAnswers.chapterFlag = 0x1000;
  g_bidiAnswers.chapterQuestion = 2;
  g_bidiAnswers.funcFlag = 0x1000;
  g_bidiAnswers.funcBit = 0x80;

  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  // 131356 is 0x2011C, kBidiBeginFull.
  EXPECT_EQ(HostGetFact("zeltlink.beginflags"), "131356");
  EXPECT_EQ(HostGetFact("zeltlink.printer"), "Zelt Sample Printer");
  EXPECT_EQ(HostGetFact("zeltlink.open"), "0");  // closed again
  EXPECT_EQ(BiDirect(), 1);
  // The device's 8192 is stored divided by 1024.
  EXPECT_EQ(Get(10012), 8u);
  EXPECT_EQ(Get(10013), 0u);
  EXPECT_EQ(Text(10271), "SYS 1.0");
  EXPECT_EQ(Text(10272), "EMU 2.0");
  EXPECT_EQ(Text(10274), "Other text");
  // Installed trays and options.
  for (uint32_t id : {10111u, 10112u, 10113u, 10114u, 10070u, 10109u}) EXPECT_EQ(Get(id), 1u) << id;
  EXPECT_EQ(Get(10116), 0u);
  // Papers by direction; media (unknown media and media 0 become 1).
  EXPECT_EQ(Get(10175), 9u);
  EXPECT_EQ(Get(10143), 0u);
  EXPECT_EQ(Get(10177), 9u);
  EXPECT_EQ(Get(10145), 1u);
  EXPECT_EQ(Get(10176), 0u);
  EXPECT_EQ(Get(10178), 0u);  // tray 4's paper item lists no papers
  EXPECT_EQ(Get(10207), 257u);
  EXPECT_EQ(Get(10209), 1u);
  EXPECT_EQ(Get(10210), 1u);
  // Locks, default trays, chapter separators.
  EXPECT_EQ(Get(10239), 0u);
  EXPECT_EQ(Get(10240), 1u);
  EXPECT_EQ(Get(10242), 0u);
  // The default-tray items hold source values, not the device's tray codes: tray 4 appears as 3
  // and tray 6 as 256.
  EXPECT_EQ(Get(10276), 3u);    // trays 5 and 4 offer covers: 4 is preferred
  EXPECT_EQ(Get(10277), 256u);  // tray 6
  EXPECT_EQ(Get(10288), 256u);
  EXPECT_EQ(Get(10285), 0u);
  // Tray 6 is the only one whose flags contain chapterFlag 0x1000, and its bit is its lock index,
  // 6 - 3 = 3. The module says yes to question 2 alone, so the items on either side stay 0.
  EXPECT_EQ(Get(10286), 1u << 3);  // zdmTrayLock3 is tray 6's
  EXPECT_EQ(Get(10287), 0u);
  // The sum is 0xCB, the byte stored as BidiFunc below. Bit 0x80 is there only because the module
  // added funcBit.
  EXPECT_EQ(InstGetBidiFunc(&inst_), 0x01 | 0x02 | 0x08 | 0x40 | 0x80);
  EXPECT_EQ(g_bidiAnswers.beginEvents, 1);
  EXPECT_EQ(g_bidiAnswers.doneEvents, 1);

  std::vector<BYTE> flag, func;
  ASSERT_TRUE(PrinterData(u"BidiFlag", flag));
  EXPECT_EQ(flag, (std::vector<BYTE>{1, 0, 0, 0}));
  ASSERT_TRUE(PrinterData(u"BidiFunc", func));
  EXPECT_EQ(func, (std::vector<BYTE>{0xCB}));
}

TEST_F(BidiQueryTest, WithoutDetailsOnlyInstalledFlagsChange) {
  FullDevice();
  // With 0 from the module the query still marks what is installed, but leaves papers, locks,
  // default trays and the summary byte as they were and never sends the begin event.
  g_bidiAnswers.details = 0;
  InstSetBidiFunc(&inst_, 0x55);
  ItemSetValue(&inst_, Item::zdmCoverDefTray, 11);
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  EXPECT_EQ(Get(10112), 1u);
  EXPECT_EQ(Get(10175), 0u);
  EXPECT_EQ(Get(10240), 0u);
  EXPECT_EQ(Get(10276), 11u);
  EXPECT_EQ(InstGetBidiFunc(&inst_), 0x55);
  EXPECT_EQ(g_bidiAnswers.beginEvents, 0);
}

TEST_F(BidiQueryTest, NoCoverTrayGivesTrayOne) {
  Device("Trays", "4,5");
  Device("Papers", "9,9");
  Device("Media", "1,1");
  Device("TrayFlags", "0,0");
  // The preset 11 shows that the query writes 1 when no tray offers covers, rather than keeping
  // the earlier choice. Without a tray 6, item 10277 falls back to 1 as well.
  ItemSetValue(&inst_, Item::zdmCoverDefTray, 11);
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  EXPECT_EQ(Get(10276), 1u);
  EXPECT_EQ(Get(10277), 1u);
  EXPECT_EQ(InstGetBidiFunc(&inst_), 0);
}

// The tray count is bounded by the bytes the device delivered; shorter
// lists of paper, media and flags count as 0.
TEST_F(BidiQueryTest, CountsAreBoundedByTheDeliveredBytes) {
  FullDevice();
  Device("Count1", "1000");
  // 10 / 4 leaves two entries, trays 3 and 5, whatever the count of 1000 claims. Tray 4 is third
  // in the list, so item 10112 stays 0.
  Device("Bytes1", "10");  // two whole entries
  Device("Papers", "9");
  Device("Count20", "50");
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  EXPECT_EQ(Get(10111), 1u);
  EXPECT_EQ(Get(10113), 1u);
  EXPECT_EQ(Get(10112), 0u);
  // The single paper goes to tray 3; tray 5 finds no entry at its position and gets paper 0.
  EXPECT_EQ(Get(10175), 9u);
  EXPECT_EQ(Get(10177), 0u);
}

// A device that forces a size answer for lists it does not have: the query
// reads what was delivered (nothing) and runs clean through the library.
TEST_F(BidiQueryTest, ForcedSizeAnswersForEmptyListsDeliverNothing) {
  FullDevice();
  Device("Trays", "");
  Device("Bytes1", "8");
  Device("Count1", "2");
  Device("Options", "");
  Device("Bytes2", "4");
  Device("Papers", "");
  Device("Bytes20", "16");
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  EXPECT_EQ(Get(10111), 0u);
  EXPECT_EQ(Get(10112), 0u);
}

TEST_F(BidiQueryTest, LongDeviceTextsAreCutAndTerminated) {
  FullDevice();
  Device("SystemVersion", std::string(40, 'S'));
  Device("Other", std::string(60, 'O'));
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  // The version text has room for 16 bytes, so 15 characters and the terminator fit.
  EXPECT_EQ(Text(10271), std::string(15, 'S'));
  EXPECT_EQ(Text(10274), std::string(32, 'O'));
}

TEST_F(BidiQueryTest, MemoryTypeWithoutAnswerSkipsTheTexts) {
  FullDevice();
  Device("MemoryType", "");
  // A null value deletes the key, while an empty string would leave it in place without a value.
  WritePrivateProfileStringA("Device", "MemoryType", nullptr, "C:\\zeltlink.ini");
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  EXPECT_EQ(Get(10013), 1u);
  EXPECT_EQ(Text(10272), "");
  EXPECT_EQ(Text(10274), "");
}

TEST_F(BidiQueryTest, DeniedSizeQueryStillCountsAsAnswered) {
  FullDevice();
  Device("MemoryType", "3");
  Device("ExtSizeDenied", "1");
  ASSERT_EQ(BidiQueryFull(&inst_), 1);
  // Item 10013 is 1 here just as when the memory type has no answer, so it is the text below that
  // tells the two cases apart.
  EXPECT_EQ(Get(10013), 1u);
  EXPECT_EQ(Text(10272), "EMU 2.0");
}

TEST_F(BidiQueryTest, PartialQueryReadsVersionsOnly) {
  FullDevice();
  ItemSetValue(&inst_, Item::zdmPrinterMemory, 77);
  ASSERT_EQ(BidiQueryDevice(&inst_, nullptr, kBidiQueryPartial), 1);
  // 260 is 0x104, kBidiBeginPartial.
  EXPECT_EQ(HostGetFact("zeltlink.beginflags"), "260");
  EXPECT_EQ(Text(10271), "SYS 1.0");
  EXPECT_EQ(Text(10272), "EMU 2.0");
  // Memory, trays and the third text are not part of the partial sequence, so the preset 77 stays
  // although the device offers 8192.
  EXPECT_EQ(Get(10012), 77u);
  EXPECT_EQ(Get(10111), 0u);
  EXPECT_EQ(Text(10274), "");
}

// One way to make the query fail: a single device key changed from the FullDevice() answers.
struct FailCase {
  const char* name;
  const char* key;
  const char* value;
  int32_t apiError;  // stored for a settings-API handle; -1 untouched
};

class BidiQueryFailTest : public BidiQueryTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(BidiQueryFailTest, LeavesEverythingButTheVersions) {
  const FailCase& c = GetParam();
  FullDevice();
  Device(c.key, c.value);
  Preset();
  // Starts at -1, which is none of the statuses BidiMapError can give, so a stored 0 would also
  // show.
  int32_t apiState[6] = {0, 0, 0, 0, -1, 0};  // last error at byte 16
  state_.callerKind = kInstKindApiHandle;
  state_.callerState = apiState;
  // Copied after Preset() and before the query, so the byte comparison below covers the whole
  // region and not just the items named here.
  std::vector<uint8_t> region2(InstGetRegion2(&inst_), InstGetRegion2(&inst_) + kItemRegionSize[2]);

  EXPECT_EQ(BidiQueryFull(&inst_), 0);
  EXPECT_EQ(BiDirect(), 0);
  EXPECT_EQ(Text(10271), "");
  EXPECT_EQ(Text(10272), "");
  EXPECT_EQ(Get(10012), 77u);
  EXPECT_EQ(Get(10111), 1u);
  EXPECT_EQ(Get(10020), 1u);
  EXPECT_EQ(Get(10276), 11u);
  EXPECT_EQ(InstGetBidiFunc(&inst_), 0x55);
  // Apart from the two version texts (region-2 offsets 208 to 239) nothing moved.
  std::vector<uint8_t> now(InstGetRegion2(&inst_), InstGetRegion2(&inst_) + kItemRegionSize[2]);
  for (size_t i = 0; i < now.size(); ++i)
    if (i < 208 || i >= 240) {
      ASSERT_EQ(now[i], region2[i]) << "region-2 byte " << i;
    }
  std::vector<BYTE> data;
  // A failed query stores no results in either place, neither printer data nor INI.
  EXPECT_FALSE(PrinterData(u"BidiFlag", data));
  EXPECT_EQ(GetFileAttributesW(BidiIni().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(apiState[4], c.apiError);
  EXPECT_EQ(HostGetFact("zeltlink.open", "0"), "0");
}

// Only failures reported by the library as an error code after the probe reach the caller's last
// error; a wrong model or an oversized answer leaves -1. The size 0x7FFFFFFF lies far above
// kBidiMaxInfoBytes, 1048576, so that answer is refused.
INSTANTIATE_TEST_SUITE_P(
    Failures, BidiQueryFailTest,
    ::testing::Values(FailCase{"ModelMismatch", "Model", "Another Model", -1},
                      // The probe meets a refused Open first and records nothing.
                      FailCase{"OpenRefused", "OpenError", "10", -1},
                      FailCase{"OpenNotOk", "OpenOk", "0", -1},
                      FailCase{"ModelNameFails", "ModelNameError", "14", 201},
                      FailCase{"BeginQueryRefused", "BeginQueryError", "56", 201},
                      FailCase{"OversizedTrayAnswer", "Bytes20", "0x7FFFFFFF", -1}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// A failed query's error reaches the session of either settings-API handle
// kind; other callers keep no such record.
TEST_F(BidiQueryTest, LastErrorReachesBothSettingsApiSessions) {
  struct Case {
    uint32_t kind;
    int32_t want;
  } cases[] = {{kInstKindApiHandle, 201}, {kInstKindApiExclusive, 201}, {kInstKindInterface, -1},
               {kInstKindGraphicsStored, -1}};
  for (const Case& c : cases) {
    FullDevice();
    Device("BeginQueryError", "56");
    int32_t apiState[6] = {0, 0, 0, 0, -1, 0};  // last error at byte 16
    state_.callerKind = c.kind;
    state_.callerState = apiState;
    EXPECT_EQ(BidiQueryFull(&inst_), 0);
    EXPECT_EQ(apiState[4], c.want) << std::hex << c.kind;
    // apiState ends with this pass, while state_ belongs to the fixture and would keep pointing at
    // it.
    state_.callerState = nullptr;
  }
}

// Whichever allocation fails, the query either succeeds or leaves region 2
// (but the two version texts), the summary byte and the stored results as
// they were: for a caller that writes printer data and for one that keeps
// the results in the INI.
TEST_F(BidiQueryTest, AnyAllocationFailureRestoresTheItems) {
  FullDevice();
  SetPrinterData(u"BidiFlag", {0, 0, 0, 0});
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable" : "read-only");
    if (!writable) {
      // Swaps the printer handle for one opened without write access, which sends the results to
      // the INI. The closed handle is dropped from opened_ so that it is not used again.
      ClosePrinter(inst_.printer);
      opened_.erase(opened_.begin());
      inst_.printer = OpenSample(false);
    }
    // Up to six queries in a row that no failure reached.
    int failures = 0, successes = 0, failedReads = 0;
    // Each pass fails one allocation further along. A single success does not end the loop,
    // because the query may get by without one allocation and still fail on a later one.
    for (int n = 1; n <= 60 && successes < 6; ++n) {
      // Emptied so that a value found after the query proves that this pass got as far as starting
      // it.
      HostSetFact("zeltlink.beginflags", "");
      // Every pass starts from the same state, since an earlier success has filled the items and
      // stored its results.
      buffer_.assign(kSettingsBufferSize, 0);
      Preset();
      SetPrinterData(u"BidiFlag", {0, 0, 0, 0});
      HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"BidiFunc");
      DeleteFileW(BidiIni().c_str());
      std::vector<uint8_t> region2(InstGetRegion2(&inst_), InstGetRegion2(&inst_) + kItemRegionSize[2]);
      MemFailAllocation(n);
      const int ok = BidiQueryFull(&inst_);
      // Switched off before anything is checked, so a pending failure cannot hit the calls below
      // or the next pass.
      MemFailAllocation(0);
      if (ok) {
        ++successes;
        continue;
      }
      ++failures;
      successes = 0;
      // Failed after the query started: in the tray reader or a later read.
      if (!HostGetFact("zeltlink.beginflags").empty()) ++failedReads;
      EXPECT_EQ(BiDirect(), 0) << n;
      EXPECT_EQ(InstGetBidiFunc(&inst_), 0x55) << n;
      EXPECT_EQ(Text(10271), "") << n;
      EXPECT_EQ(Text(10272), "") << n;
      std::vector<uint8_t> now(InstGetRegion2(&inst_), InstGetRegion2(&inst_) + kItemRegionSize[2]);
      for (size_t i = 0; i < now.size(); ++i) {
        if (i < 208 || i >= 240) {
          ASSERT_EQ(now[i], region2[i]) << "allocation " << n << ", region-2 byte " << i;
        }
      }
      std::vector<BYTE> data;
      ASSERT_TRUE(PrinterData(u"BidiFlag", data)) << n;
      EXPECT_EQ(data, (std::vector<BYTE>{0, 0, 0, 0})) << n;
      EXPECT_FALSE(PrinterData(u"BidiFunc", data)) << n;
      EXPECT_EQ(GetFileAttributesW(BidiIni().c_str()), INVALID_FILE_ATTRIBUTES) << n;
    }
    // Guards against a loop that tests nothing: failures must occur, some of them after the query
    // has started. Six successes also show that the loop ran past the last allocation that matters
    // instead of stopping at 60.
    EXPECT_GT(failures, 3);
    EXPECT_GT(failedReads, 2);
    EXPECT_EQ(successes, 6);
  }
}

TEST_F(BidiQueryTest, NoDriverModelFailsEveryQuery) {
  FullDevice();
  // Without a driver model name there is nothing to match the device's model against, so the query
  // fails although the device answers in full.
  SetModelInfo(u"Models", nullptr);
  EXPECT_EQ(BidiQueryFull(&inst_), 0);
  EXPECT_EQ(BiDirect(), 0);
}

TEST_F(BidiQueryTest, PrinterWithoutBidiAttribute) {
  FullDevice();
  ASSERT_TRUE(HostSetPrinterAttributes(kHostSamplePrinterName, PRINTER_ATTRIBUTE_LOCAL));
  // Makes the query look the attributes up again instead of relying on those already known.
  state_.attributesKnown = 0;
  InstSetBiDirect(&inst_, 1);
  EXPECT_EQ(BidiQueryFull(&inst_), 0);
  EXPECT_EQ(BiDirect(), 0);
  // The library records the printer it opens, so the empty fact shows that it was never asked.
  EXPECT_EQ(HostGetFact("zeltlink.printer"), "");
}

TEST_F(BidiQueryTest, MissingLibraryFails) {
  FullDevice();
  std::u16string lib = HostDriverFolder() + u"zeltlink64.dll";
  ASSERT_TRUE(DeleteFileW(lib.c_str()));
  InstSetBiDirect(&inst_, 1);
  EXPECT_EQ(BidiQueryFull(&inst_), 0);
  EXPECT_EQ(BiDirect(), 0);
}

TEST_F(BidiQueryTest, DeviceKeyOffReportsSuccessAndDoesNothing) {
  FullDevice();
  SetSupportKey(u"bIsBIDISupportForZELT", u"0");
  InstSetBiDirect(&inst_, 1);
  ItemSetString(&inst_, ItemFind(&inst_, Item::zdmSystemVersion), u"OLD");
  // A result of 1 does not mean that the device was read: with the key off the query succeeds,
  // clears the flag and, unlike a failure, keeps the old version text. Callers have to look at the
  // flag.
  EXPECT_EQ(BidiQueryFull(&inst_), 1);
  EXPECT_EQ(BiDirect(), 0);
  EXPECT_EQ(Text(10271), "OLD");
  EXPECT_EQ(HostGetFact("zeltlink.printer"), "");
}

TEST_F(BidiQueryTest, SettingsIniOffADriveTurnsBothKeysOff) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VARKO\\ZeltDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  std::u16string root(u"\\\\server\\share");
  ASSERT_EQ(RegSetValueExW(key, u"_ZELTDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                           static_cast<DWORD>((root.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Makes sure the path really is a network path, since the checks below would otherwise say
  // nothing about the drive letter rule.
  ASSERT_EQ(std::u16string(PathGetSettingsIni(&inst_)).substr(0, 2), u"\\\\");
  EXPECT_EQ(BidiIsSupportOn(&inst_), 0);
  EXPECT_EQ(BidiIsModelCheckOn(&inst_), 0);
  InstSetBiDirect(&inst_, 1);
  EXPECT_EQ(BidiQueryFull(&inst_), 1);
  EXPECT_EQ(BiDirect(), 0);
}

TEST_F(BidiQueryTest, ModelListDecidesWhenTheModelKeyIsOn) {
  // The list holds models A and B. With the key on, only a listed name passes, so even the
  // driver's own "ZELT Model A" is refused; with the key off any of these names passes.
  struct Case {
    const char16_t* key;
    const char* device;
    int result;
  } cases[] = {{u"1", "Model B", 1}, {u"1", "Model C", 0}, {u"0", "Model B", 1}, {u"0", "Model C", 1},
               {u"1", "ZELT Model A", 0}};
  SetModelInfo(u"Models1", u"Model A");
  SetModelInfo(u"Models2", u"Model B");
  for (const Case& c : cases) {
    SetSupportKey(u"bIsBIDISupportForZELTModel", c.key);
    Device("Model", c.device);
    EXPECT_EQ(BidiQueryFull(&inst_), c.result) << c.device;
  }
  // Without a list the driver's own model name must match.
  SetModelInfo(u"Models1", nullptr);
  SetSupportKey(u"bIsBIDISupportForZELTModel", u"1");
  Device("Model", "Model B");
  EXPECT_EQ(BidiQueryFull(&inst_), 0);
  Device("Model", "ZELT Model A");
  EXPECT_EQ(BidiQueryFull(&inst_), 1);
}

TEST_F(BidiQueryTest, ProbeClosesWhatItOpened) {
  EXPECT_EQ(BidiProbeLibrary(&inst_, kBidiQueryFull), 1);
  EXPECT_EQ(HostGetFact("zeltlink.open"), "0");
  // An open that returns without success makes the probe fail and must not leave the library open
  // either.
  Device("OpenOk", "0");
  EXPECT_EQ(BidiProbeLibrary(&inst_, kBidiQueryFull), 0);
  EXPECT_EQ(HostGetFact("zeltlink.open"), "0");
}

TEST_F(BidiQueryTest, DefaultTraysGoToTheJob) {
  ItemSetValue(&inst_, Item::zdmCoverDefTray, 3);
  ItemSetValue(&inst_, Item::zdmMPDefTray, 256);
  ItemSetValue(&inst_, Item::zdmReverseCoverDefTray, 2);
  ItemSetValue(&inst_, Item::zdmChapterDefTray1, 262);
  BidiApplyDefaultTrays(&inst_);
  // The cover default goes to two job items, 125 and 127; each of the others goes to one.
  EXPECT_EQ(Get(125), 3u);
  EXPECT_EQ(Get(127), 3u);
  EXPECT_EQ(Get(123), 256u);
  EXPECT_EQ(Get(408), 2u);
  EXPECT_EQ(Get(1003), 262u);
}

// On the 9x platform a full query binds "zeltlink32.dll" of the system
// directory; partial and state queries, and every query elsewhere, the
// driver folder's "zeltlink64.dll".
TEST_F(BidiQueryTest, LibraryByPlatformAndQueryKind) {
  struct Case {
    const char* name;
    int platform;
    uint16_t flags;
    bool inDriverFolder;  // zeltlink64.dll beside the driver
    bool inSystem;        // zeltlink32.dll in the system directory
    int result;
  } cases[] = {
      {"NtFull", VER_PLATFORM_WIN32_NT, kBidiQueryFull, true, false, 1},
      {"NtFullIgnoresSystem", VER_PLATFORM_WIN32_NT, kBidiQueryFull, false, true, 0},
      {"NtState", VER_PLATFORM_WIN32_NT, kBidiQueryForState, true, false, 1},
      {"NinexFullSystem", VER_PLATFORM_WIN32_WINDOWS, kBidiQueryFull, false, true, 1},
      {"NinexFullIgnoresDriverFolder", VER_PLATFORM_WIN32_WINDOWS, kBidiQueryFull, true, false, 0},
      {"NinexPartialDriverFolder", VER_PLATFORM_WIN32_WINDOWS, kBidiQueryPartial, true, false, 1},
      {"NinexPartialIgnoresSystem", VER_PLATFORM_WIN32_WINDOWS, kBidiQueryPartial, false, true, 0},
      {"NinexStateDriverFolder", VER_PLATFORM_WIN32_WINDOWS, kBidiQueryForState, true, false, 1},
      {"NinexStateIgnoresSystem", VER_PLATFORM_WIN32_WINDOWS, kBidiQueryForState, false, true, 0},
  };
  FullDevice();
  WCHAR system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::u16string driverLib = HostDriverFolder() + u"zeltlink64.dll";
  const std::u16string systemLib = std::u16string(system) + u"\\zeltlink32.dll";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostSetFact("os.platform", std::to_string(c.platform));
    // Drops the answers kept for the process, so the platform set above takes effect in this case.
    EnvResetProcessAnswersForTest();
    // Both copies go first, or a library installed for an earlier case could satisfy this one.
    DeleteFileW(driverLib.c_str());
    DeleteFileW(systemLib.c_str());
    if (c.inDriverFolder) {
      // The same module is installed under either name, so the cases differ only in the path the
      // query binds.
      ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltlink64.so", HostDriverFolder(), u"zeltlink64.dll"));
    }
    if (c.inSystem) {
      ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltlink64.so", system, u"zeltlink32.dll"));
    }
    HostSetFact("zeltlink.printer", "");
    EXPECT_EQ(BidiQueryDevice(&inst_, nullptr, c.flags), c.result);
    EXPECT_EQ(BiDirect(), c.result);
    // The fact was emptied before the query, so a printer name here shows that the library was
    // opened in this very case, and an empty one that no other copy was used.
    EXPECT_EQ(HostGetFact("zeltlink.printer").empty(), c.result == 0);
    if (c.result == 1) {
      EXPECT_EQ(Text(10271), "SYS 1.0");
    }
  }
}

}  // namespace
