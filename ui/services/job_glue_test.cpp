/*
 * Runs the job-control glue against a test plug-in that logs every call it receives. A test
 * installs the module in the driver folder, steers its answers through host facts such as the
 * property value or the Open result, runs one glue function and compares the log, often as a
 * whole, so the order of calls is checked along with their arguments. Since the log runs on until
 * it is cleared, tests clear it between steps. DllLoaded shows whether the library was released
 * afterwards.
 */
#include "ui/services/job_glue.h"

#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/storage/paths.h"
#include "settings/storage/plugin_client.h"
#include "settings/storage/printer_names.h"
#include "ui/services/services_fixture_test.h"

namespace {

using Log = std::vector<std::string>;

// The sample printer's instance and the stand-in job-control plug-in, whose
// call log each test reads.
class JobGlueTest : public ServicesTest {
 protected:
  // Cleared after the base set-up, so that the first log a test reads holds only its own calls.
  void SetUp() override {
    ServicesTest::SetUp();
    vrkjc::ClearLog();
  }
  // Some tests end with their session open; it is closed here while the instance still exists.
  void TearDown() override {
    PluginJobClose(&inst_);
    ServicesTest::TearDown();
  }
  // The chosen build is installed under the name VRKJC64.DLL whatever its own name, so a second
  // Install in one test replaces the first. The ASSERT leaves only this helper, not the test that
  // called it.
  void Install(const char* built = "vrkjc64.so") {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + built, HostDriverFolder(), u"VRKJC64.DLL"));
  }
  // Adds the backslash only when the folder does not end in one, so that the path matches the one
  // the library was loaded by.
  std::u16string DllPath() const {
    std::u16string folder = HostDriverFolder();
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    return folder + u"VRKJC64.DLL";
  }
  // GetModuleHandleW neither loads the library nor adds a reference, so asking does not change the
  // answer.
  bool DllLoaded() const { return GetModuleHandleW(DllPath().c_str()) != nullptr; }
  static Log Calls() { return vrkjc::ReadLog(); }
  // The log, then cleared.
  static Log TakeCalls() {
    // Read before the clear; the copy is what the test compares.
    Log log = vrkjc::ReadLog();
    vrkjc::ClearLog();
    return log;
  }
  // Log lines that start with prefix.
  static Log CallsOf(const std::string& prefix) {
    Log out;
    for (const std::string& line : vrkjc::ReadLog()) {
      // rfind with position 0 matches only at the start of the line. The log itself is not
      // cleared.
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  // The line the plug-in logs when it is opened for the sample printer.
  std::string OpenLine() const { return "Open " + HostToUtf8(kHostSamplePrinterName); }
  std::u16string Text(uint32_t id) {
    std::vector<WCHAR> out(1024);
    ItemGetString(&inst_, ItemFind(&inst_, id), out.data());
    return out.data();
  }
  void SetText(uint32_t id, const std::u16string& text) { ItemSetString(&inst_, ItemFind(&inst_, id), text.c_str()); }
};

TEST_F(JobGlueTest, WrappersRunTheirEventsOfTheLibrarysClient) {
  Install();
  SetText(Item::zdmUserCode, u"1234");
  SetText(Item::zdmOwnerName, u"owner");

  ASSERT_EQ(PluginJobOpen(&inst_), 0u);
  EXPECT_EQ(TakeCalls(), (Log{"JCGetInterface 517", OpenLine()}));
  EXPECT_EQ(PluginJobSendItems(&inst_, 0x3), 0u);
  // The numbers are the job code, the value type and the byte count. 18 bytes are nine two-byte
  // characters, the user code's full size, although the text is only 1234.
  EXPECT_EQ(CallsOf("SetItem"), (Log{"SetItem 1 1 18", "SetItem 2 1 34"}));
  EXPECT_EQ(Text(Item::zdmUserCode), u"1234");
  vrkjc::ClearLog();

  // The clear-and-send (and the set-up's reset, the same event) empties the
  // items before it sends them.
  EXPECT_EQ(PluginJobSendItemsEx(&inst_, 0x2), 0u);
  EXPECT_EQ(Text(Item::zdmOwnerName), u"");
  EXPECT_EQ(PluginJobResetItems(&inst_, 0x1), 0u);
  EXPECT_EQ(Text(Item::zdmUserCode), u"");
  // The same sizes as before, though both items are empty by now: the count follows the item's
  // size, not the length of its text.
  EXPECT_EQ(CallsOf("SetItem"), (Log{"SetItem 2 1 34", "SetItem 1 1 18"}));
  vrkjc::ClearLog();

  vrkjc::Store store;
  store[1] = vrkjc::TextValue(u"5678");
  // Changes the plug-in's stored value behind the open session; the fetch below has to pick it up.
  vrkjc::WriteStore(store);
  EXPECT_EQ(PluginJobFetchItems(&inst_, 0x1), 0u);
  EXPECT_EQ(Text(Item::zdmUserCode), u"5678");
  EXPECT_EQ(PluginJobClose(&inst_), 0u);
  EXPECT_EQ(CallsOf("Close"), (Log{"Close"}));
  // Closing the session also releases the library.
  EXPECT_FALSE(DllLoaded());
  vrkjc::ClearLog();

  // The Once forms open and close around their transfer.
  SetText(Item::zdmUserCode, u"");
  EXPECT_EQ(PluginJobFetchOnce(&inst_, 0x1), 0u);
  EXPECT_EQ(Text(Item::zdmUserCode), u"5678");
  EXPECT_EQ(CallsOf("Close"), (Log{"Close"}));
  vrkjc::ClearLog();
  EXPECT_EQ(PluginJobSendOnce(&inst_, 0x2), 0u);
  // The complete chain of one transfer: bind, open, send, close, dispose.
  EXPECT_EQ(Calls(), (Log{"JCGetInterface 517", OpenLine(), "SetItem 2 1 34", "Close", "JCDisposeInterface"}));
  EXPECT_FALSE(DllLoaded());
}

TEST_F(JobGlueTest, ResetFlagsCallsNoPluginAndClearsTheUserCodeFlags) {
  // Installed so that a call made by mistake could reach the plug-in and show in the log.
  Install();
  ItemSetValue(&inst_, Item::zdmUserCodeGet, 1);
  ItemSetValue(&inst_, Item::zdmUserCodeDLL, 1);
  EXPECT_EQ(PluginJobClearFlags(&inst_), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmUserCodeGet), 0u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmUserCodeDLL), 0u);
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(DllLoaded());
}

TEST_F(JobGlueTest, SlotCallsWithoutAnOpenHandleAnswerZeroAndCallNothing) {
  Install();
  // Runs all five slot calls. out starts at 7, so that a property call that writes anything would
  // be noticed.
  auto all = [this] {
    uint32_t out = 7;
    EXPECT_EQ(PluginJobNotify(&inst_, 9), 0u);
    EXPECT_EQ(PluginJobInvoke(&inst_), 0u);
    EXPECT_EQ(PluginJobInvokeCode(&inst_, 3), 0u);
    EXPECT_EQ(PluginJobSetMode(&inst_, 2, 0), 0u);
    EXPECT_EQ(PluginJobGetProperty(&inst_, 9, &out), 0u);
    EXPECT_EQ(out, 7u);
  };
  all();  // nothing bound
  EXPECT_TRUE(Calls().empty());
  // Bound but not open.
  ASSERT_EQ(PluginOpenJobControl(&state_->jobControl, &inst_), 0u);
  // The binding itself logs its JCGetInterface call, which is not what is tested here.
  vrkjc::ClearLog();
  all();
  EXPECT_TRUE(Calls().empty());
  // The session was bound directly and not through PluginJobOpen, so it is released the same way.
  PluginCloseJobControl(&state_->jobControl, &inst_);
}

TEST_F(JobGlueTest, SlotCallsOnAnOpenSession) {
  Install();
  // The value the plug-in reports for property 9, given as text and expected back as a number.
  HostSetFact("vrkjc.property.9", "0x1234");
  ASSERT_EQ(PluginJobOpen(&inst_), 0u);
  vrkjc::ClearLog();

  EXPECT_EQ(PluginJobNotify(&inst_, 9), 0u);
  EXPECT_EQ(PluginJobSetMode(&inst_, 3, 0), 0u);
  uint32_t out = 0;
  EXPECT_EQ(PluginJobGetProperty(&inst_, 9, &out), 0u);
  EXPECT_EQ(out, 0x1234u);
  // GetProperty logs the id, the two fixed arguments 1 and 4, and the size of the output buffer.
  EXPECT_EQ(Calls(), (Log{"DeleteItem 9", "SetMode 3 0", "GetProperty 9 1 4 4"}));
  vrkjc::ClearLog();

  // The language record: size 8, the primary language in byte 4 with a zero
  // byte 5, the Windows language id in bytes 6 and 7 (logged as the two
  // 16-bit halves after the size).
  struct Case {
    uint32_t language;
    std::string line;
  } cases[] = {
      {kEnglish, "Invoke 1 8 9 9"},
      {kJapanese, "Invoke 1 8 17 17"},
      {kGerman, "Invoke 1 8 7 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The record is built anew for each call, so a changed language takes effect without opening
    // the session again.
    ItemSetValue(&inst_, Item::zdmLanguageID, c.language);
    EXPECT_EQ(PluginJobInvoke(&inst_), 0u);
    EXPECT_EQ(TakeCalls(), (Log{c.line}));
  }
  ItemSetValue(&inst_, Item::zdmLanguageID, kEnglish);
  EXPECT_EQ(PluginJobInvokeCode(&inst_, 4), 0u);
  EXPECT_EQ(TakeCalls(), (Log{"Invoke 4 8 9 9"}));

  // Below interface version 0x205 the mode and property slots are not called.
  state_->jobControl.version = 0x204;
  // 0x204 is 516, one below the version that is needed. Only the session's number was changed; the
  // table is still the full one, so it is the version check that holds the calls back. DeleteItem
  // needs just an open handle and still goes through.
  out = 5;
  EXPECT_EQ(PluginJobSetMode(&inst_, 3, 0), 0u);
  EXPECT_EQ(PluginJobGetProperty(&inst_, 9, &out), 0u);
  EXPECT_EQ(out, 5u);
  EXPECT_EQ(PluginJobNotify(&inst_, 2), 0u);
  EXPECT_EQ(TakeCalls(), (Log{"DeleteItem 2"}));
  // Put back before TearDown closes the session.
  state_->jobControl.version = kJobControlVersion;
}

TEST_F(JobGlueTest, CapabilityIsBit100OfProperty9) {
  // With no library to load, the open fails and the answer is 0.
  EXPECT_EQ(PluginJobHasCapability(&inst_), 0);  // no plug-in
  EXPECT_TRUE(Calls().empty());
  Install();
  struct Case {
    // 0x1FF has bit 0x100 among others, and 0xFEFF has the rest of the low sixteen bits without
    // it, so a test for nonzero or for equality would fail one of them.
    const char* property;
    int answer;
  } cases[] = {{"0x100", 1}, {"0x1FF", 1}, {"0", 0}, {"0xFEFF", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    HostSetFact("vrkjc.property.9", c.property);
    EXPECT_EQ(PluginJobHasCapability(&inst_), c.answer);
    // The SetMode pair around the property read comes from PluginGetJobProperty;
    // PluginJobHasCapability sets no mode itself.
    EXPECT_EQ(TakeCalls(), (Log{"JCGetInterface 517", OpenLine(), "SetMode 2 0", "GetProperty 9 1 4 4", "SetMode 0 2",
                                "Close", "JCDisposeInterface"}));
    EXPECT_FALSE(DllLoaded());
  }
  // A failed property read counts as no capability; a refused Open asks
  // nothing.
  HostSetFact("vrkjc.property.9", "0x100");
  // The property still holds 0x100, so the answer of 0 shows that the failed result counts and not
  // the value.
  HostSetFact("vrkjc.property_result", "31");
  EXPECT_EQ(PluginJobHasCapability(&inst_), 0);
  HostSetFact("vrkjc.property_result", "");
  HostSetFact("vrkjc.open_result", "5");
  vrkjc::ClearLog();
  EXPECT_EQ(PluginJobHasCapability(&inst_), 0);
  // A refused Open gives no handle, hence no Close, but the table is still handed back.
  EXPECT_EQ(Calls(), (Log{"JCGetInterface 517", OpenLine(), "JCDisposeInterface"}));
}

TEST_F(JobGlueTest, CanOpenReleasesTheBindingOnEveryPath) {
  EXPECT_EQ(PluginJobCanOpen(&inst_), 0);
  EXPECT_TRUE(Calls().empty());

  Install();
  EXPECT_EQ(PluginJobCanOpen(&inst_), 1);
  // The probe opens and closes once and leaves neither table nor library behind.
  EXPECT_EQ(TakeCalls(), (Log{"JCGetInterface 517", OpenLine(), "Close", "JCDisposeInterface"}));
  EXPECT_FALSE(DllLoaded());
  // The session must look unbound again, or a later call could use a released table.
  EXPECT_EQ(state_->jobControl.library, nullptr);
  EXPECT_EQ(state_->jobControl.handle, 0u);

  HostSetFact("vrkjc.open_result", "5");
  EXPECT_EQ(PluginJobCanOpen(&inst_), 0);
  EXPECT_EQ(TakeCalls(), (Log{"JCGetInterface 517", OpenLine(), "JCDisposeInterface"}));
  EXPECT_FALSE(DllLoaded());
  HostSetFact("vrkjc.open_result", "");

  HostSetFact("vrkjc.version", "999");  // the plug-in refuses version 517
  EXPECT_EQ(PluginJobCanOpen(&inst_), 0);
  // No interface was obtained, so nothing is disposed of; the library is freed all the same.
  EXPECT_EQ(TakeCalls(), (Log{"JCGetInterface 517"}));
  EXPECT_FALSE(DllLoaded());
  HostSetFact("vrkjc.version", "");

  Install("vrkjc64_nodispose.so");
  EXPECT_EQ(PluginJobCanOpen(&inst_), 0);
  // This build lacks the dispose entry point and is turned down before its JCGetInterface is
  // called.
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(DllLoaded());
}

TEST_F(JobGlueTest, CanOpenLeavesAnOpenSessionAsItIs) {
  Install();
  ASSERT_EQ(PluginJobOpen(&inst_), 0u);
  // A copy, so that the handle and table can be compared after the probe.
  const JobControlSession before = state_->jobControl;
  vrkjc::ClearLog();
  EXPECT_EQ(PluginJobCanOpen(&inst_), 1);
  // The answer comes from the session's handle alone, without asking the plug-in.
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(state_->jobControl.handle, before.handle);
  EXPECT_EQ(state_->jobControl.table, before.table);
  EXPECT_TRUE(DllLoaded());
  // The session still works.
  EXPECT_EQ(PluginJobNotify(&inst_, 5), 0u);
  EXPECT_EQ(Calls(), (Log{"DeleteItem 5"}));
}

TEST_F(JobGlueTest, EnsureSessionWithAPluginThatOpensSendsOnlyTheDriverFacts) {
  Install();
  // All three server values are present, so only the successful probe can keep the user code from
  // being replaced by 4711.
  SetData(u"ServerUse", {1});
  SetData(u"UserCodeUse", {1});
  SetData(u"UserCode", {'4', '7', '1', '1'});
  SetText(Item::zdmUserCode, u"9999");
  PluginJobEnsureSession(&inst_);
  // The three driver facts of mask 0x700: two texts of 32 bytes each and one four-byte number.
  EXPECT_EQ(CallsOf("SetItem"), (Log{"SetItem 256 1 32", "SetItem 257 1 32", "SetItem 258 4 4"}));
  EXPECT_EQ(Text(Item::zdmUserCode), u"9999");  // not seeded
  EXPECT_FALSE(DllLoaded());
}

TEST_F(JobGlueTest, EnsureSessionSeedsTheUserCodeWhenThePluginCannotOpen) {
  SetData(u"ServerUse", {1});
  SetData(u"UserCodeUse", {1});
  SetData(u"UserCode", {'4', '7', '1', '1'});
  // Set beforehand so that the flag reset on this path can be seen.
  ItemSetValue(&inst_, Item::zdmUserCodeGet, 1);
  PluginJobEnsureSession(&inst_);  // no plug-in at all
  EXPECT_EQ(Text(Item::zdmUserCode), u"4711");
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmUserCodeGet), 0u);

  // A plug-in that refuses the printer: the seeded code is offered (and
  // refused) before the driver facts.
  Install();
  HostSetFact("vrkjc.open_result", "5");
  SetText(Item::zdmUserCode, u"");
  vrkjc::ClearLog();
  PluginJobEnsureSession(&inst_);
  EXPECT_EQ(Text(Item::zdmUserCode), u"4711");
  // Three attempts: the probe, the send of the user code and the send of the driver facts.
  EXPECT_EQ(CallsOf("Open"), (Log{OpenLine(), OpenLine(), OpenLine()}));
  EXPECT_TRUE(CallsOf("SetItem").empty());

  // Nothing to seed: the code is off, or empty.
  struct Case {
    std::vector<BYTE> use;
    std::vector<BYTE> code;
  } cases[] = {{{0}, {'1', '2'}}, {{1}, {}}};
  // In the first case a code is there but its flag is 0; in the second the flag is 1 but the code
  // is empty. Either one alone must keep the old text.
  for (const Case& c : cases) {
    SetData(u"UserCodeUse", c.use);
    SetData(u"UserCode", c.code);
    SetText(Item::zdmUserCode, u"keep");
    PluginJobEnsureSession(&inst_);
    EXPECT_EQ(Text(Item::zdmUserCode), u"keep");
  }
}

TEST_F(JobGlueTest, UserCodeForThePrinterFromServerValuesOrTheUsersDefaults) {
  SetData(u"ServerUse", {1});
  SetData(u"UserCodeUse", {1});
  // Fills the limit exactly and has no terminator, so the text must end by the spare place of the
  // read buffer.
  SetData(u"UserCode", {'1', '2', '3', '4', '5', '6', '7', '8', '9'});  // all nine characters
  EXPECT_EQ(UserCodeLoadForPrinter(&inst_), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLogCodeUse), 1u);
  EXPECT_EQ(Text(Item::zdmLogCode), u"12345678");  // the item keeps eight and its terminator

  // A value longer than nine characters is not read.
  SetData(u"UserCode", {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'});
  SetData(u"UserCodeUse", {0});
  EXPECT_EQ(UserCodeLoadForPrinter(&inst_), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmLogCodeUse), 0u);
  // The text from the step before is gone: a value that cannot be read empties the item.
  EXPECT_EQ(Text(Item::zdmLogCode), u"");

  // Without "ServerUse" the user's defaults file answers (and is made).
  SetData(u"ServerUse", {0});
  EXPECT_EQ(UserCodeLoadForPrinter(&inst_), 1);
  WCHAR path[MAX_PATH] = {};
  ASSERT_NE(PathBuildSettingsFile(path, MAX_PATH, u"zeltdefs.ini", &inst_), nullptr);
  // The user-code entry exists in the printer's section of the defaults file once the fallback has
  // run.
  EXPECT_NE(IniValue(path, IniGetPrinterSection(&inst_), u"UserCode"), u"<absent>");

  // A remote printer: nothing.
  SetData(u"ServerUse", {1});
  SetText(Item::zdmLogCode, u"keep");
  // The server values are valid again, so only the remote flag can explain that nothing is read.
  state_->remoteFlag = 1;
  EXPECT_EQ(UserCodeLoadForPrinter(&inst_), 0);
  EXPECT_EQ(Text(Item::zdmLogCode), u"keep");
}

TEST_F(JobGlueTest, DocumentStartWithoutThePluginCallsNothing) {
  PluginJobQueryAtStartDoc(printer_);
  EXPECT_TRUE(Calls().empty());
  Install("vrkjc64_nodispose.so");  // both entry points must be there
  PluginJobQueryAtStartDoc(printer_);
  EXPECT_TRUE(Calls().empty());
  // The library is released even though it was loaded only to find an entry point missing.
  EXPECT_FALSE(DllLoaded());
  PluginJobQueryAtStartDoc(nullptr);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(JobGlueTest, DocumentStartCallChain) {
  Install();
  const std::string open = OpenLine();
  struct Case {
    // Each case sets all three facts anew. The first runs the whole chain: the property read has
    // its own SetMode pair 2 0 and 0 2, then modes 3 0 and 0 3 enclose the size question for code
    // 9. Without the capability bit the second pair and GetItem drop out, a refused Open leaves
    // only the dispose, and a refused version leaves nothing after the first call.
    const char* property;
    const char* openResult;
    const char* version;
    Log log;
  } cases[] = {
      {"0x100", "", "",
       {"JCGetInterface 517", open, "SetMode 2 0", "GetProperty 9 1 4 4", "SetMode 0 2", "SetMode 3 0",
        "GetItem 9 1 0 null", "SetMode 0 3", "Close", "JCDisposeInterface"}},
      {"0", "", "",
       {"JCGetInterface 517", open, "SetMode 2 0", "GetProperty 9 1 4 4", "SetMode 0 2", "Close",
        "JCDisposeInterface"}},
      {"0x100", "5", "", {"JCGetInterface 517", open, "JCDisposeInterface"}},
      {"0x100", "", "999", {"JCGetInterface 517"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property + std::string("/") + c.openResult + "/" + c.version);
    HostSetFact("vrkjc.property.9", c.property);
    HostSetFact("vrkjc.open_result", c.openResult);
    HostSetFact("vrkjc.version", c.version);
    PluginJobQueryAtStartDoc(printer_);
    EXPECT_EQ(TakeCalls(), c.log);
    // Whatever point the chain reached, the library must be gone.
    EXPECT_FALSE(DllLoaded());
  }
}

// The stand-in's item file is read back line by line; a damaged line is
// left out instead of stopping the plug-in.
TEST_F(JobGlueTest, DamagedLinesOfThePluginsItemFileAreLeftOut) {
  // The folder has to exist before the stream can create the file in it.
  vrkjc::MakeFolder();
  {
    // The inner scope closes the stream, so the lines are on disk before ReadStore opens the file.
    std::ofstream out(vrkjc::StorePath(), std::ios::trunc);
    out << "1 1 4100\n"   // kept
        << "2 1 zz00\n"   // not hex
        << "3 1 410\n"    // half a byte
        << "4 1 4G00\n"   // a bad second digit
        << "five 1 41\n"  // no item number
        << "6 2\n";       // no bytes at all: an empty value
  }
  const vrkjc::Store store = vrkjc::ReadStore();
  // Fatal if the count is wrong, since at() throws for an item that was not read.
  ASSERT_EQ(store.size(), 2u);
  // The digits 4100 are read in pairs, giving the bytes 0x41 and 0x00.
  EXPECT_EQ(store.at(1).bytes, (std::vector<uint8_t>{0x41, 0x00}));
  EXPECT_EQ(store.at(6).type, 2u);
  EXPECT_TRUE(store.at(6).bytes.empty());
}

}  // namespace
