/*
 * Drives the job-control client against a test plug-in that is installed as a DLL in the driver
 * directory and bound by its file name. The fixture builds a settings instance by hand; a test
 * then fills setting items or the plug-in's store, dispatches an event with a row mask, and
 * compares the settings, the store and the logged plug-in calls. The cycle events open and close
 * the plug-in themselves, while plain import, export and clear-and-export need an earlier open
 * event. Facts set with HostSetFact make the plug-in refuse or fail, which shows what is released
 * and which settings survive.
 */
#include "settings/storage/plugin_client.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "testsupport/sample_printer.h"

namespace {

// The first eleven stand in the order of job items 1 to 11, not in numeric order: kUserId (202) is
// the setting of job item 4. kLanguage and kDriverVersion are the sources of job items 258 and
// 257, which are sent but not imported.
constexpr uint32_t kUserCode = 203, kOwner = 204, kJobPassword = 207, kUserId = 202, kDocument = 206,
                   kTelNo = 231, kTelLine = 232, kStoredPassword = 208, kAuthUser = 1112, kAuthPassword = 1113,
                   kAuthKey = 1114, kLanguage = 169, kDriverVersion = 1250;

// A hand-made instance of the sample printer with its own buffers, and the
// stand-in plug-in's store and call log.
class JobControlTest : public SamplePrinterTest {
 protected:
  // The item table copy is attached before a test touches a setting, because the text and value
  // helpers look items up through the instance. The log is cleared last, so a test starts with no
  // calls recorded.
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, nullptr));
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    ItemTableAttach(inst_, copy_);
    state_ = std::make_unique<InstanceState>();
    inst_.state = state_.get();
    inst_.buffer = buffer_.data();
    inst_.model = &model_;
    inst_.printer = printer_;
    vrkjc::ClearLog();
  }
  // The plug-in is closed first, while the instance, its state and the printer handle it was
  // opened for still exist. Tests that already closed it, or never opened it, pass through here
  // too, so closing twice must stay harmless. Resetting the module table keeps a test's own
  // feature module from reaching the next test.
  void TearDown() override {
    PluginDispatchJobControl(&inst_, kJobEventClose, 0);
    if (state_->modules != nullptr) UcfTermModules(&inst_);
    UcfSetModuleTableForTest(nullptr, 0);
    if (printer_) ClosePrinter(printer_);
  }

  // The built module may have another name, but it lands under the one name the client loads. That
  // is how the variant without JCDisposeInterface takes the place of the full plug-in.
  void Install(const char* built = "vrkjc64.so") {
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + built, HostDriverFolder(), u"VRKJC64.DLL"));
  }
  std::u16string DllPath() const {
    std::u16string folder = HostDriverFolder();
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    return folder + u"VRKJC64.DLL";
  }
  // GetModuleHandleW adds no reference, so asking does not itself keep the DLL loaded. False
  // therefore means the client has given back its own reference.
  bool DllLoaded() const { return GetModuleHandleW(DllPath().c_str()) != nullptr; }

  std::u16string Text(uint32_t id) {
    std::vector<WCHAR> out(1024);
    ItemGetString(&inst_, ItemFind(&inst_, id), out.data());
    return out.data();
  }
  void SetText(uint32_t id, const std::u16string& text) { ItemSetString(&inst_, ItemFind(&inst_, id), text.c_str()); }
  // Reads the flag's byte straight from the settings buffer, bypassing the instance functions.
  // Flag 716 is the one InstSetUserCodeGet sets, and 719 belongs to InstSetUserCodeDll.
  uint8_t Flag(uint32_t id) const { return buffer_[DevmodeFlagOffset(id)]; }

  // Log lines that start with prefix.
  static std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : vrkjc::ReadLog()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  // Reads the whole store, replaces one entry and writes it back, so values stored earlier for
  // other job items remain.
  static void Store(uint32_t jobItem, const vrkjc::StoredValue& value) {
    vrkjc::Store store = vrkjc::ReadStore();
    store[jobItem] = value;
    vrkjc::WriteStore(store);
  }
  static vrkjc::StoredValue Stored(uint32_t jobItem) { return vrkjc::ReadStore()[jobItem]; }

  HANDLE printer_ = nullptr;
  ItemTableCopy copy_;
  std::unique_ptr<InstanceState> state_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kSettingsBufferSize);
  ModelRecord model_ = *ModelGetRecord();
  SettingsInstance inst_;
};

// The mask bit follows the row position, not the job item number. Job items 256 to 258 occupy rows
// 8 to 10, so job item 9 sits in row 11 and has mask bit 0x800, not 0x100.
TEST(JobItemTableTest, RowsAndSettingItems) {
  const JobItemRow* rows = PluginJobItemTable();
  const uint32_t jobItems[kJobItemRows] = {1, 2, 3, 4, 5, 6, 7, 8, 256, 257, 258, 9, 10, 11};
  for (int i = 0; i < kJobItemRows; ++i) {
    EXPECT_EQ(rows[i].jobItem, jobItems[i]);
    EXPECT_EQ(rows[i].maskBit, 1u << i);
  }
  const uint32_t settings[] = {0, 203, 204, 207, 202, 206, 231, 232, 208, 1112, 1113, 1114};
  for (uint32_t j = 1; j <= 11; ++j) EXPECT_EQ(PluginJobSettingItem(j), settings[j]) << j;
  EXPECT_EQ(PluginJobSettingItem(0), 0u);
  EXPECT_EQ(PluginJobSettingItem(256), 0u);
  EXPECT_EQ(PluginJobSettingItem(12), 0u);
}

// A limit of 18 comes from a 9-byte setting item, and 386 from one of 193 bytes. Index 0 stands
// for an unknown job item and gets 2 bytes, room for the terminator alone.
TEST(JobItemTableTest, QueryLimitsAreTwiceTheItemLengths) {
  const uint32_t limits[12] = {2, 18, 34, 18, 18, 34, 130, 18, 18, 258, 386, 66};
  for (uint32_t j = 0; j <= 11; ++j) EXPECT_EQ(PluginQueryJobItemLimit(j), limits[j]) << j;
  EXPECT_EQ(PluginQueryJobItemLimit(256), 2u);
  EXPECT_EQ(PluginQueryJobItemLimit(258), 2u);
}

// The mask 0x389F is 0x1F (job items 1 to 5), 0x80 (job item 8) and 0x3800 (job items 9 to 11). It
// leaves out 0x60, job items 6 and 7, whose settings must stay as they were although the store
// holds values for them.
TEST_F(JobControlTest, ImportCycleReadsMaskedItemsInOrderAndClearsUserCodeFlags) {
  Install();
  for (uint32_t j = 1; j <= 11; ++j) Store(j, vrkjc::TextValue(u"v" + HostToUtf16(std::to_string(j))));
  Store(7, vrkjc::TextValue(u"4"));
  InstSetUserCodeGet(&inst_, 1);
  InstSetUserCodeDll(&inst_, 1);
  SetText(kTelNo, u"untouched");

  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventImportCycle, 0x389F), 0u);

  const std::vector<std::string> sizeQueries = Calls("GetItem");
  std::vector<std::string> expected;
  // An import reads twice: a call with no buffer and size 0 learns the byte count, then a second
  // call fetches exactly that many bytes.
  for (uint32_t j : {1, 2, 3, 4, 5, 8, 9, 10, 11}) {
    expected.push_back("GetItem " + std::to_string(j) + " 1 0 null");
    expected.push_back("GetItem " + std::to_string(j) + " 1 6 buf");
  }
  // Each value is "vN" with its terminator: 6 bytes (8 for v10 and v11).
  expected[15] = "GetItem 10 1 8 buf";
  // Two log lines per job item put the second read of the k-th item, counted from 0, at index 2k +
  // 1. Job items 10 and 11 are k = 7 and 8, hence 15 and 17.
  expected[17] = "GetItem 11 1 8 buf";
  EXPECT_EQ(sizeQueries, expected);

  EXPECT_EQ(Text(kUserCode), u"v1");
  EXPECT_EQ(Text(kOwner), u"v2");
  EXPECT_EQ(Text(kJobPassword), u"v3");
  EXPECT_EQ(Text(kUserId), u"v4");
  EXPECT_EQ(Text(kDocument), u"v5");
  EXPECT_EQ(Text(kTelNo), u"untouched");  // not in the mask
  EXPECT_EQ(ItemGetValue(&inst_, kTelLine), 0u);
  EXPECT_EQ(Text(kStoredPassword), u"v8");
  EXPECT_EQ(Text(kAuthUser), u"v9");
  EXPECT_EQ(Text(kAuthPassword), u"v10");
  EXPECT_EQ(Text(kAuthKey), u"v11");
  EXPECT_EQ(Flag(716), 0);
  EXPECT_EQ(Flag(719), 0);

  // The whole cycle: bound, opened with the printer's name, closed, released.
  EXPECT_EQ(Calls("JCGetInterface"), std::vector<std::string>{"JCGetInterface 517"});
  EXPECT_EQ(Calls("Open"), std::vector<std::string>{"Open Zelt Sample Printer"});
  EXPECT_EQ(Calls("Close").size(), 1u);
  EXPECT_EQ(Calls("JCDisposeInterface"), std::vector<std::string>{"JCDisposeInterface"});
  EXPECT_EQ(state_->jobControl.library, nullptr);
  EXPECT_EQ(state_->jobControl.handle, 0u);
  EXPECT_FALSE(DllLoaded());
}

// A 9-byte item keeps 8 characters and a terminator, so sixteen letters shrink to "ABCDEFGH". Nine
// digits fill the buffer exactly and still lose the last one, because the plug-in's value brings
// no terminator. An empty, refused or absent value leaves the old text instead of clearing it.
TEST_F(JobControlTest, ImportedValuesAreCutTerminatedOrIgnored) {
  Install();
  struct Case {
    const char* name;
    uint32_t jobItem;
    uint32_t setting;
    vrkjc::StoredValue value;
    const char* queryFlags;  // none: the stand-in's own answer
    std::u16string expected;
  } cases[] = {
      {"longer than the 9-byte item, unterminated", 1, kUserCode, vrkjc::TextValue(u"ABCDEFGHIJKLMNOP", false),
       nullptr, u"ABCDEFGH"},
      {"exactly the buffer, unterminated", 4, kUserId, vrkjc::TextValue(u"123456789", false), nullptr,
       u"12345678"},
      {"empty value keeps the setting", 2, kOwner, vrkjc::TextValue(u""), nullptr, u"before"},
      {"QueryItem flags 0 keep the setting", 3, kJobPassword, vrkjc::TextValue(u"secret"), "0", u"before"},
      {"no value held keeps the setting", 5, kDocument, vrkjc::StoredValue{}, nullptr, u"before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrkjc::WriteStore({});
    // A default value is not stored at all, so the last case meets a job item with no entry, which
    // differs from the stored empty text of the third case.
    if (!c.value.bytes.empty() || c.value.type != 0) Store(c.jobItem, c.value);
    HostSetFact("vrkjc.query_flags." + std::to_string(c.jobItem), c.queryFlags ? c.queryFlags : "");
    SetText(c.setting, u"before");
    vrkjc::ClearLog();
    // Shifting by the job item less one gives the right row just for job items 1 to 8; a case for
    // job item 9 or above would need its bit from the row table.
    EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventImportCycle, 1u << (c.jobItem - 1)), 0u);
    EXPECT_EQ(Text(c.setting), c.expected);
    // With query flags of 0 the import stops after QueryItem and does not even ask for the size.
    if (c.queryFlags) {
      EXPECT_TRUE(Calls("GetItem").empty());
    }
  }
}

// The text is converted up to the first character that is no digit, after leading blanks: "12abc"
// gives 12. The setting starts at 5, so the 0 expected for "x9" proves that text without a number
// is written as 0 and not skipped.
TEST_F(JobControlTest, TelLineImportsTheLeadingNumber) {
  Install();
  struct Case {
    std::u16string text;
    uint64_t expected;
  } cases[] = {{u"12abc", 12}, {u"  7", 7}, {u"x9", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(HostToUtf8(c.text));
    ItemSetValue(&inst_, kTelLine, 5);
    Store(7, vrkjc::TextValue(c.text));
    PluginDispatchJobControl(&inst_, kJobEventImportCycle, 0x40);
    EXPECT_EQ(ItemGetValue(&inst_, kTelLine), c.expected);
  }
}

// The mask selects rows 0, 6, 8 and 12, and the calls follow the row order however the mask is put
// together. Text settings go out at twice their item length, 18 and 386 bytes, while job items 7
// and 256 use a 16-character buffer of 32 bytes.
TEST_F(JobControlTest, ExportSendsTextsOfTheirBufferSize) {
  Install();
  ItemSetValue(&inst_, kTelLine, 3);
  SetText(kUserCode, u"U1");
  SetText(kAuthPassword, u"pw");
  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventExportCycle, 0x40 | 0x1 | 0x1000 | 0x100), 0u);

  EXPECT_EQ(Calls("SetItem"),
            (std::vector<std::string>{"SetItem 1 1 18", "SetItem 7 1 32", "SetItem 256 1 32", "SetItem 10 1 386"}));
  vrkjc::StoredValue tel = Stored(7);
  EXPECT_EQ(tel.type, 1u);
  // The whole buffer is handed over, although "3" and its terminator need only 4 bytes.
  EXPECT_EQ(tel.bytes.size(), 32u);
  EXPECT_EQ(vrkjc::ValueText(tel), u"3");
  EXPECT_EQ(vrkjc::ValueText(Stored(1)), u"U1");
  EXPECT_EQ(vrkjc::ValueText(Stored(256)), u"ZELT");
  EXPECT_EQ(vrkjc::ValueText(Stored(10)), u"pw");
  EXPECT_FALSE(DllLoaded());
}

// This event does not open the plug-in, so an open event comes first. The mask 0x41 covers job
// items 1 and 7.
TEST_F(JobControlTest, ClearAndExportResetsTheSettingFirst) {
  Install();
  ASSERT_EQ(PluginDispatchJobControl(&inst_, kJobEventOpen, 0), 0u);
  ItemSetValue(&inst_, kTelLine, 3);
  SetText(kUserCode, u"U1");
  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventClearAndExport, 0x41), 0u);
  // Without a model description the telephone line's default is 0.
  EXPECT_EQ(ItemGetValue(&inst_, kTelLine), 0u);
  EXPECT_EQ(vrkjc::ValueText(Stored(7)), u"0");
  EXPECT_EQ(Text(kUserCode), u"");
  // A cleared text is still sent, as a full 18-byte buffer of zeros, so it overwrites the value
  // the plug-in held.
  EXPECT_EQ(Stored(1).bytes, std::vector<uint8_t>(18, 0));

  // Event 512 sends without clearing.
  SetText(kUserCode, u"U2");
  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventExport, 0x1), 0u);
  EXPECT_EQ(Text(kUserCode), u"U2");
  EXPECT_EQ(vrkjc::ValueText(Stored(1)), u"U2");
}

// The identifier holds the sub-language above bit 10 and the primary language below it:
// sub-language 2 of Chinese is (2 << 10) | 4 = 0x804. Japanese and English go out without a
// sub-language. A setting with no row is sent as 0 rather than left out.
TEST_F(JobControlTest, LanguageGoesOutAsWindowsLanguageId) {
  Install();
  ASSERT_EQ(PluginDispatchJobControl(&inst_, kJobEventOpen, 0), 0u);
  struct Case {
    uint64_t language;
    uint32_t expected;
  } cases[] = {
      {17, 0x404},  // Chinese, sub-language 1
      {16, 0x804},  // Chinese, sub-language 2
      {0, 0x11},    // Japanese
      {1, 0x09},    // English
      {99, 0},      // no row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ItemSetValue(&inst_, kLanguage, c.language);
    vrkjc::ClearLog();
    EXPECT_EQ(PluginExportJobItem(&inst_, 258, kJobEventExport), 0u);
    EXPECT_EQ(Calls("SetItem"), std::vector<std::string>{"SetItem 258 4 4"});
    vrkjc::StoredValue v = Stored(258);
    ASSERT_EQ(v.bytes.size(), 4u);
    // Rebuilds the number from its little-endian bytes, since the store keeps plain bytes.
    EXPECT_EQ(v.bytes[0] | (v.bytes[1] << 8) | (v.bytes[2] << 16) | (v.bytes[3] << 24), static_cast<int>(c.expected));
  }
  // Items 256 to 258 are only sent: importing them asks nothing.
  vrkjc::ClearLog();
  for (uint32_t j : {256u, 257u, 258u}) EXPECT_EQ(PluginImportJobItem(&inst_, j), kJobResultMoreData);
  EXPECT_EQ(PluginExportJobItem(&inst_, 12, kJobEventExport), kJobResultMoreData);
  EXPECT_TRUE(vrkjc::ReadLog().empty());
}

// Answers 0 to events it does not handle and 1 after rewriting. It writes over all 16 characters,
// leaving no terminator, to show that the client does not rely on a module for one.
int RewriteVersion(SettingsInstance*, uint32_t event, void* data, void*) {
  if (event != kUcfEventJobDriverVersion) return 0;
  auto* record = static_cast<JobVersionText*>(data);
  // Fills the whole capacity: the client keeps the text terminated.
  for (uint64_t i = 0; i < record->capacity; ++i) record->text[i] = u'9';
  return 1;
}

// Without modules the version goes out unchanged. With the rewriter, 16 nines become 15 and a
// terminator. The module works on a copy, so the driver version setting keeps "1.2.3".
TEST_F(JobControlTest, DriverVersionPassesThroughTheFeatureModules) {
  Install();
  ASSERT_EQ(PluginDispatchJobControl(&inst_, kJobEventOpen, 0), 0u);
  SetText(kDriverVersion, u"1.2.3");
  EXPECT_EQ(PluginExportJobItem(&inst_, 257, kJobEventExport), 0u);
  EXPECT_EQ(vrkjc::ValueText(Stored(257)), u"1.2.3");

  static const UcfModule rewriter[] = {{0, nullptr, nullptr, nullptr, &RewriteVersion}};
  UcfSetModuleTableForTest(rewriter, 1);
  ASSERT_EQ(UcfInitModules(&inst_), 1);
  EXPECT_EQ(PluginExportJobItem(&inst_, 257, kJobEventExport), 0u);
  EXPECT_EQ(vrkjc::ValueText(Stored(257)), u"999999999999999");  // 15 characters and the terminator
  EXPECT_EQ(Text(kDriverVersion), u"1.2.3");
}

// The three cases stop at different stages of binding: loading the DLL, looking up its exports,
// and asking for the interface, where the plug-in's own answer 87 is passed on. In each, no handle
// is opened, no item is exchanged and the DLL is unloaded again.
TEST_F(JobControlTest, IncompleteOrMissingPluginFailsEveryOpeningEvent) {
  struct Case {
    const char* name;
    const char* module;  // none: nothing installed
    const char* grantedVersion;
    uint32_t expected;
  } cases[] = {
      {"without JCDisposeInterface", "vrkjc64_nodispose.so", "517", ERROR_PROC_NOT_FOUND},
      {"no DLL", nullptr, "517", ERROR_MOD_NOT_FOUND},
      {"version not granted", "vrkjc64.so", "600", 87},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostSetFact("vrkjc.version", c.grantedVersion);
    if (c.module) Install(c.module);
    SetText(kUserCode, u"keep");
    Store(1, vrkjc::TextValue(u"new"));
    InstSetUserCodeGet(&inst_, 1);
    // The events run one after another on the same instance, so a failed binding must leave the
    // session empty enough for the next attempt to start afresh.
    for (uint32_t event : {kJobEventOpen, kJobEventOpenAndImportAll, kJobEventImportCycle, kJobEventExportCycle}) {
      SCOPED_TRACE(event);
      vrkjc::ClearLog();
      EXPECT_EQ(PluginDispatchJobControl(&inst_, event, 0x3FFF), c.expected);
      EXPECT_EQ(Calls("GetItem").size() + Calls("SetItem").size() + Calls("Open").size(), 0u);
      EXPECT_EQ(state_->jobControl.library, nullptr);
      EXPECT_EQ(state_->jobControl.table, nullptr);
      EXPECT_FALSE(DllLoaded());
    }
    EXPECT_EQ(Text(kUserCode), u"keep");
    EXPECT_EQ(Flag(716), 1);  // a failed binding returns before the flags
    // Both exports are looked up before either is called, so a missing JCDisposeInterface means
    // that JCGetInterface is not reached and nothing is logged.
    if (std::string(c.name) == "without JCDisposeInterface") {
      EXPECT_TRUE(vrkjc::ReadLog().empty());
    }
    // The DLL is removed after each case; otherwise the "no DLL" case would find the module
    // installed before it.
    std::remove(root_.Host(DllPath()).c_str());
  }
}

// Here binding succeeds and the plug-in refuses to open, which differs from a failed binding: the
// user code flags are cleared although nothing was imported. The failure code 5 is still returned.
TEST_F(JobControlTest, FailingOpenSkipsTheExchangeButClearsTheFlags) {
  Install();
  HostSetFact("vrkjc.open_result", "5");
  Store(1, vrkjc::TextValue(u"new"));
  SetText(kUserCode, u"keep");
  InstSetUserCodeDll(&inst_, 1);
  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventImportCycle, 0x1), 5u);
  EXPECT_EQ(Text(kUserCode), u"keep");
  EXPECT_EQ(Flag(719), 0);
  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventExportCycle, 0x1), 5u);
  EXPECT_TRUE(Calls("GetItem").empty());
  EXPECT_TRUE(Calls("SetItem").empty());
  // No handle came into being, so there is none to close, yet the interface was obtained in both
  // cycles and is disposed of twice.
  EXPECT_TRUE(Calls("Close").empty());
  EXPECT_EQ(Calls("JCDisposeInterface").size(), 2u);
  EXPECT_FALSE(DllLoaded());
}

// Follows the events of a sheet: open, exchange items over the same handle, close. A second open
// event answers 0 and keeps the handle instead of opening another.
TEST_F(JobControlTest, SheetLifecycleKeepsOneHandle) {
  Install();
  // Item operations without an open handle do nothing.
  EXPECT_EQ(PluginImportJobItem(&inst_, 1), 0u);
  EXPECT_EQ(PluginExportJobItem(&inst_, 1, kJobEventExport), 0u);

  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventOpen, 0), 0u);
  const uint64_t handle = state_->jobControl.handle;
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(state_->jobControl.version, kJobControlVersion);
  EXPECT_TRUE(DllLoaded());
  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventOpen, 0), 0u);
  EXPECT_EQ(state_->jobControl.handle, handle);
  EXPECT_EQ(Calls("Open").size(), 1u);

  SetText(kOwner, u"owner");
  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventExport, 0x2), 0u);
  // Emptying the setting between export and import means that "owner" can only return from the
  // plug-in's store.
  SetText(kOwner, u"");
  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventImport, 0x2), 0u);
  EXPECT_EQ(Text(kOwner), u"owner");

  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventClose, 0), 0u);
  EXPECT_EQ(state_->jobControl.handle, 0u);
  EXPECT_EQ(state_->jobControl.library, nullptr);
  EXPECT_FALSE(DllLoaded());
  EXPECT_EQ(Calls("Close").size(), 1u);
  EXPECT_EQ(PluginDispatchJobControl(&inst_, 0x12345, 0x3FFF), 0u);  // unknown event
}

// The mask passed is 0, yet every row is processed because this event supplies its own. Job items
// 256 to 258 ask the plug-in nothing, so fourteen rows give eleven queries.
TEST_F(JobControlTest, OpenAndImportAllReadsEveryRow) {
  Install();
  for (uint32_t j = 1; j <= 11; ++j) Store(j, vrkjc::TextValue(u"1"));
  InstSetUserCodeGet(&inst_, 1);
  EXPECT_EQ(PluginDispatchJobControl(&inst_, kJobEventOpenAndImportAll, 0), 0u);
  EXPECT_EQ(Calls("QueryItem").size(), 11u);
  EXPECT_EQ(Text(kTelNo), u"1");
  EXPECT_EQ(ItemGetValue(&inst_, kTelLine), 1u);
  EXPECT_EQ(Flag(716), 0);
  EXPECT_NE(state_->jobControl.handle, 0u);  // stays open for the sheet
}

// The smaller of the item limit and the caller's buffer decides the cut. Job item 9 allows 258
// bytes, which is 128 characters and a terminator; a 10-character buffer leaves room for 9. Job
// item 256 has a value, but its limit of one character holds just the terminator, so the result is
// TRUE with an empty text.
TEST_F(JobControlTest, OneShotQueryCutsToTheLimitAndReleasesEverything) {
  Install();
  Store(9, vrkjc::TextValue(std::u16string(200, u'a')));
  Store(256, vrkjc::TextValue(u"ZELT"));
  Store(1, vrkjc::TextValue(u"ABC"));
  struct Case {
    const char* name;
    uint32_t jobItem;
    uint32_t bufferChars;
    BOOL expected;
    std::u16string text;
  } cases[] = {
      {"item 9: 128 characters and the terminator", 9, 300, TRUE, std::u16string(128, u'a')},
      {"outside 1 to 11: one character, empty", 256, 300, TRUE, u""},
      {"caller's buffer smaller than the limit", 9, 10, TRUE, std::u16string(9, u'a')},
      {"fits", 1, 300, TRUE, u"ABC"},
      {"no value", 2, 300, FALSE, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One character more than the largest buffer passed, so the element just past the caller's
    // buffer exists and can be checked. The filler also shows that the "no value" case terminates
    // the buffer although it returns FALSE.
    std::vector<WCHAR> out(301, u'#');
    vrkjc::ClearLog();
    EXPECT_EQ(PluginQueryJobItem(printer_, c.jobItem, kJobValueText, out.data(), c.bufferChars), c.expected);
    EXPECT_EQ(std::u16string(out.data()), c.text);
    EXPECT_EQ(out[c.bufferChars], u'#');  // nothing beyond the caller's buffer
    EXPECT_EQ(Calls("JCDisposeInterface").size(), 1u);
    EXPECT_EQ(Calls("Close").size(), 1u);
    EXPECT_FALSE(DllLoaded());
  }
  // With no buffer, or no room even for a terminator, the query fails and writes nothing.
  WCHAR one = u'#';
  EXPECT_EQ(PluginQueryJobItem(printer_, 1, kJobValueText, nullptr, 10), FALSE);
  EXPECT_EQ(PluginQueryJobItem(printer_, 1, kJobValueText, &one, 0), FALSE);
  EXPECT_EQ(one, u'#');
}

TEST_F(JobControlTest, OneShotQueryFailures) {
  WCHAR out[40] = {};
  EXPECT_EQ(PluginQueryJobItem(printer_, 1, kJobValueText, out, 40), FALSE);  // no DLL
  Install("vrkjc64_nodispose.so");
  EXPECT_EQ(PluginQueryJobItem(printer_, 1, kJobValueText, out, 40), FALSE);
  EXPECT_FALSE(DllLoaded());
  Install();
  HostSetFact("vrkjc.open_result", "5");
  vrkjc::ClearLog();
  EXPECT_EQ(PluginQueryJobItem(printer_, 1, kJobValueText, out, 40), FALSE);
  // The interface is obtained before the handle is opened, so a failed open must still dispose of
  // it and free the DLL.
  EXPECT_EQ(Calls("JCDisposeInterface").size(), 1u);
  EXPECT_FALSE(DllLoaded());
  EXPECT_EQ(PluginQueryJobItem(nullptr, 1, kJobValueText, out, 40), FALSE);
}

// Reading the property is bracketed by two mode changes, and the log fixes their order. A failed
// read or a missing interface table yields 0, so a caller cannot tell either from a property whose
// value is 0. PluginSetJobMode, by contrast, hands the plug-in's answer back unchanged.
TEST_F(JobControlTest, PropertyAndMode) {
  Install();
  ASSERT_EQ(PluginDispatchJobControl(&inst_, kJobEventOpen, 0), 0u);
  JobControlInterface* table = state_->jobControl.table;
  const uint64_t handle = state_->jobControl.handle;
  vrkjc::ClearLog();
  EXPECT_EQ(PluginGetJobProperty(table, handle), 0x100u);
  EXPECT_EQ(vrkjc::ReadLog(), (std::vector<std::string>{"SetMode 2 0", "GetProperty 9 1 4 4", "SetMode 0 2"}));
  HostSetFact("vrkjc.property_result", "5");
  EXPECT_EQ(PluginGetJobProperty(table, handle), 0u);
  EXPECT_EQ(PluginGetJobProperty(nullptr, handle), 0u);
  HostSetFact("vrkjc.setmode_result", "7");
  EXPECT_EQ(PluginSetJobMode(table, handle, 3, 0), 7u);
}

}  // namespace
