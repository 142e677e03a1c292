/*
 * Runs the sheet saves against a test instance and checks what each one leaves behind. A test
 * fills items of the instance, then Request points the instance's state at an input and an output
 * buffer owned by the fixture, and the save under test is called. Results are read from the output
 * bytes, the instance's items, the plug-in's log, the printer's publish action and the calls
 * recorded from the sheet callback. Items and the current devmode are set before Request, because
 * the input is taken from the instance at that moment; changes to the input itself come after it.
 */
#include "ui/services/sheet_apply.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/model/command_table.h"
#include "settings/model/instance_state.h"
#include "ui/services/job_glue.h"
#include "ui/services/merge_fixture_test.h"

namespace {

// One call to the sheet callback without its handle. The defaulted equality lets a test compare
// the whole call list at once, so an extra or missing call fails too.
struct CallbackCall {
  UINT function;
  LPARAM arg1, arg2;
  bool operator==(const CallbackCall&) const = default;
};
// Global because the callback is a plain function pointer with no context argument; SetUp empties
// it so that calls do not carry over between tests.
std::vector<CallbackCall> g_callbacks;
LONG_PTR RecordingCallback(HANDLE, UINT function, LPARAM arg1, LPARAM arg2) {
  g_callbacks.push_back({function, arg1, arg2});
  return 1;
}

class SheetApplyTest : public MergeUiTest {
 protected:
  // The base fixture comes first because the later steps use its instance. The plug-in log is
  // emptied as well, since CallsOf reads all of it and would count lines of an earlier test.
  void SetUp() override {
    MergeUiTest::SetUp();
    UiInstallLibraryHooks();
    DevmodeBuildDefaults(inst);
    g_callbacks.clear();
    vrkjc::ClearLog();
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
  }
  // The collate tests install command tables that live on their own stack, so the pointer is reset
  // here even when a test stopped early. The plug-in job is closed while the base fixture still
  // holds the instance.
  void TearDown() override {
    ExcInstallCommandTable(nullptr);
    PluginJobClose(inst);
    MergeUiTest::TearDown();
  }
  const char* ModelName() const override { return "common_caps.zmd"; }

  // A document sheet request with an input devmode of the instance's own
  // and an output buffer of the driver's size.
  void Request(uint32_t mode, uint32_t kind = 0) {
    // The state keeps raw pointers into these two vectors, so they are members and outlive the
    // request. A second Request refills them and sets the pointers again.
    input_ = Own();
    // The fill byte marks untouched output: a test that expects no devmode compares the whole
    // buffer with 0xEE.
    output_.assign(kDriverDevmodeSize, 0xEE);
    inst->state->sheetMode = mode;
    inst->state->sheetKind = kind;
    inst->state->sheetPdmIn = reinterpret_cast<const DEVMODEW*>(input_.data());
    inst->state->sheetPdmOut = reinterpret_cast<DEVMODEW*>(output_.data());
    inst->state->pfnComPropSheet = &RecordingCallback;
  }
  const DEVMODEW* Out() const { return reinterpret_cast<const DEVMODEW*>(output_.data()); }
  void SetText(uint32_t id, const std::u16string& text) { ItemSetString(inst, ItemFind(inst, id), text.c_str()); }
  std::u16string Text(uint32_t id) {
    // ItemGetString is given no buffer size, so the buffer has to be larger than the texts the
    // tests read. The returned string ends at the first null character.
    std::vector<WCHAR> out(1100);
    ItemGetString(inst, ItemFind(inst, id), out.data());
    return out.data();
  }
  // The log lines that start with the prefix, in log order. A prefix ending in a space matches a
  // whole code: "SetItem 11 " does not take "SetItem 110 ".
  static std::vector<std::string> CallsOf(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : vrkjc::ReadLog()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }

  std::vector<uint8_t> input_, output_;
};

constexpr uint32_t kJobItems[] = {202, 203, 204, 206, 207, 208};

TEST_F(SheetApplyTest, DocumentOkHandsOutTheCapabilityBlockAndNoJobCodes) {
  // The items start non-empty, so the zero bytes and empty strings expected below can only come
  // from the save.
  for (uint32_t id : kJobItems) SetText(id, u"secret");
  for (uint32_t id : {1112u, 1113u, 1114u}) SetText(id, u"auth");
  Request(kSheetModeOutput);
  ASSERT_EQ(SheetSaveDocument(inst), 1);
  // Eight bytes are compared, so the terminating null of the seven letters counts. The block runs
  // on without gaps: 276 + 8 = 284 is the next byte checked, 285 to 316 are 32 zero bytes, and the
  // capability bytes start at 285 + 32 = 317.
  EXPECT_EQ(std::memcmp(output_.data() + 276, "VCOMMON", 8), 0);
  EXPECT_EQ(output_[284], 5);
  const uint8_t* caps = output_.data() + 317;
  EXPECT_EQ(caps[1], 0);
  EXPECT_EQ(caps[3], 3);
  EXPECT_NE(caps[7] & 0x02, 0);
  EXPECT_EQ(caps[10], 0x02);
  EXPECT_EQ(caps[11], 1);
  EXPECT_EQ(caps[12], 0x3F);
  EXPECT_EQ(caps[17], 1);
  EXPECT_EQ(std::vector<uint8_t>(output_.begin() + 285, output_.begin() + 317), std::vector<uint8_t>(32, 0));
  for (uint32_t id : kJobItems) {
    const SettingItem* item = ItemFind(inst, id);
    ASSERT_NE(item, nullptr);
    // The item's offset is used as an index into the output buffer below, which is only meant for
    // items of region 1.
    ASSERT_EQ(ItemRegion(item), 1u);
    const std::vector<uint8_t> field(output_.begin() + item->offset, output_.begin() + item->offset + ItemLength(item));
    EXPECT_EQ(field, std::vector<uint8_t>(field.size(), 0)) << "item " << id;
  }
  // Read from the instance, not from the output: the save empties these items in the settings as
  // well.
  for (uint32_t id : {1112u, 1113u, 1114u}) EXPECT_EQ(Text(id), u"") << "item " << id;
  // No real sort values: the output cannot collate.
  EXPECT_EQ(Out()->dmFields & DM_COLLATE, 0u);
  EXPECT_EQ(Out()->dmCollate, 0);
}

TEST_F(SheetApplyTest, CollateOfTheOutputDevmode) {
  // Both lists share this array. The count decides what is seen, so zeroOnly stops before the row
  // with value 4.
  const OptionRow zeroAndFour[] = {{0, 0, "OFF", {}, {}}, {0, 4, "ON", {}, {}}};
  const OptionList both{2, zeroAndFour};
  const OptionList zeroOnly{1, zeroAndFour};
  struct Case {
    std::string what;
    const OptionList* sortValues;  // null: the real command table
    bool inputCollates;
    const char* servicePack;
    bool collate;
    short dmCollate;
  } const cases[] = {
      {"real table", nullptr, false, "4", false, 0},
      {"values 0 and 4", &both, false, "4", true, 1},
      {"only 0", &zeroOnly, false, "4", false, 0},
      {"input collates, 5.0 service pack 4", &both, true, "4", true, 1},
      {"input collates, 5.0 service pack 3: merged value", &both, true, "3", true, 7},
  };
  // The last two cases differ only in the service pack: with "4" the output gets 1 from the sort
  // setting, with "3" it keeps the 7 merged in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandRow row{Item::zdmSortType, 0, kCommandTable, kLookupJob, kOptionPickOne, "SORT", c.sortValues, nullptr};
    const CommandTable table{1, &row};
    ExcInstallCommandTable(c.sortValues != nullptr ? &table : nullptr);
    ASSERT_TRUE(HostSetFact("os.major", "5"));
    ASSERT_TRUE(HostSetFact("os.minor", "0"));
    ASSERT_TRUE(HostSetFact("os.sp_major", c.servicePack));
    ItemSetValue(inst, Item::zdmFuncSelectSort, 1);
    auto* current = reinterpret_cast<DEVMODEW*>(inst->buffer);
    current->dmCollate = 7;  // what the merge brings along
    current->dmFields |= DM_COLLATE;
    Request(kSheetModeOutput);
    // The input is edited after Request, which would otherwise overwrite it. Both branches set the
    // flag explicitly because the instance's devmode had it switched on just before.
    auto* in = reinterpret_cast<DEVMODEW*>(input_.data());
    if (c.inputCollates) {
      in->dmFields |= DM_COLLATE;
    } else {
      in->dmFields &= ~DM_COLLATE;
    }
    ItemSetValue(inst, Item::zdmCallSrc, 1);
    ASSERT_EQ(SheetWriteOutputDevmode(inst), 1);
    EXPECT_EQ((Out()->dmFields & DM_COLLATE) != 0, c.collate);
    EXPECT_EQ(Out()->dmCollate, c.dmCollate);
  }
}

TEST_F(SheetApplyTest, AnUpdateOnlyOutputCarriesTheCollateTheSettingsTake) {
  // Without the copy mode the settings take the collate rule; the devmode
  // handed out must say the same.
  const OptionRow zeroAndFour[] = {{0, 0, "OFF", {}, {}}, {0, 4, "ON", {}, {}}};
  const OptionList both{2, zeroAndFour};
  // The sort setting decides the value and the table decides the flag: with sort off the 7 becomes
  // 0 while DM_COLLATE stays set, and with the real table both are cleared.
  struct Case {
    std::string what;
    const OptionList* sortValues;  // null: the real command table
    uint64_t sort;
    bool collate;
    short dmCollate;
  } const cases[] = {
      {"collation, sort on", &both, 1, true, 1},
      {"collation, sort off", &both, 0, true, 0},
      {"real table, sort on", nullptr, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandRow row{Item::zdmSortType, 0, kCommandTable, kLookupJob, kOptionPickOne, "SORT", c.sortValues, nullptr};
    const CommandTable table{1, &row};
    ExcInstallCommandTable(c.sortValues != nullptr ? &table : nullptr);
    ItemSetValue(inst, Item::zdmFuncSelectSort, c.sort);
    auto* current = reinterpret_cast<DEVMODEW*>(inst->buffer);
    current->dmCollate = 7;  // a value the rule replaces
    current->dmFields |= DM_COLLATE;
    Request(kSheetModeUpdate);
    ASSERT_EQ(SheetWriteOutputDevmode(inst), 1);
    EXPECT_EQ((Out()->dmFields & DM_COLLATE) != 0, c.collate);
    EXPECT_EQ(Out()->dmCollate, c.dmCollate);
    // The rule must reach the instance's own devmode too, not just the copy handed out.
    EXPECT_EQ(current->dmCollate, c.dmCollate);
    EXPECT_EQ((current->dmFields & DM_COLLATE) != 0, c.collate);
  }
  ExcInstallCommandTable(nullptr);
}

TEST_F(SheetApplyTest, ApplyOfADocumentSheetWithoutOutputModeWritesNoDevmode) {
  SetText(Item::zdmOwnerName, u"owner");
  Request(0);
  EXPECT_EQ(SheetApply(inst), 1);
  EXPECT_EQ(inst->state->sheetApplied, 1u);
  EXPECT_EQ(output_, std::vector<uint8_t>(kDriverDevmodeSize, 0xEE));
  EXPECT_TRUE(g_callbacks.empty());
  // Mask 6302: owner, job password, user id, document name, stored
  // password, authentication user name and password; never the user code
  // or the network key.
  std::vector<uint32_t> codes;
  // The prefix "SetItem " is eight characters long, and stoul stops at the first character after
  // the digits.
  for (const std::string& line : CallsOf("SetItem ")) codes.push_back(static_cast<uint32_t>(std::stoul(line.substr(8))));
  // The comparison includes the order. 6302 is 0x189E, which has seven bits set, matching the
  // seven codes; kJobMaskNetworkKey (0x2000) is not among them.
  EXPECT_EQ(codes, (std::vector<uint32_t>{2, 3, 4, 5, 8, 9, 10}));
}

TEST_F(SheetApplyTest, ApplyOfADocumentSheetReportsTheResult) {
  Request(kSheetModeOutput);
  // Read before the apply, which must leave this flag as it found it.
  const uint64_t presentUi = ItemGetValue(inst, Item::zdmPresentUIMode);
  EXPECT_EQ(SheetApply(inst), 1);
  // Exactly one call: function kComPropSetResult (9), then 0, then the save's result 1.
  EXPECT_EQ(g_callbacks, (std::vector<CallbackCall>{{9, 0, 1}}));
  EXPECT_EQ(std::memcmp(output_.data() + 276, "VCOMMON", 8), 0);
  EXPECT_EQ(ItemGetValue(inst, Item::zdmPresentUIMode), presentUi);
  DWORD action = 0;
  ASSERT_TRUE(HostGetPublishAction(kHostSamplePrinterName, &action));
  EXPECT_EQ(action, 0u) << "a document sheet publishes nothing";
}

TEST_F(SheetApplyTest, ApplyOfADeviceSheetWithAnEmptyNetworkKey) {
  ItemSetValue(inst, Item::zdmPrnFuncAuthenticationMode, 1);
  ItemSetValue(inst, Item::zdmPrnFuncAuthenticationSecureMode, 1);
  SetText(Item::wdmAuthenticationNetworkKey, u"");
  // A stale key in the state's text buffer. The size covers eight 16-bit units, the terminator
  // included, and the check below shows that the empty key replaces it.
  std::memcpy(inst->state->text, u"old key", sizeof(u"old key"));
  Request(0, kSheetKindDevice);
  EXPECT_EQ(SheetApply(inst), 1);
  const std::vector<std::string> sent = CallsOf("SetItem 11 ");
  EXPECT_EQ(sent.size(), 1u) << "the empty key goes to the plug-in";
  EXPECT_EQ(inst->state->text[0], 0);
  DWORD action = 0;
  ASSERT_TRUE(HostGetPublishAction(kHostSamplePrinterName, &action));
  EXPECT_EQ(action, DSPRINT_UPDATE);
  // The device sheet reports its result even with mode 0, whereas a document sheet with mode 0
  // makes no call.
  EXPECT_EQ(g_callbacks, (std::vector<CallbackCall>{{9, 0, 1}}));
  EXPECT_EQ(output_, std::vector<uint8_t>(kDriverDevmodeSize, 0xEE)) << "a device sheet writes no devmode";
}

TEST_F(SheetApplyTest, AuthenticationOffClearsTheSecureMode) {
  ItemSetValue(inst, Item::zdmPrnFuncAuthenticationMode, 0);
  ItemSetValue(inst, Item::zdmPrnFuncAuthenticationSecureMode, 1);
  Request(0, kSheetKindDevice);
  // Calls the inner save directly, which is enough to show that the secure mode is dropped there
  // and not in the later steps of SheetApply.
  EXPECT_EQ(SheetSaveForApply(inst), 1);
  EXPECT_EQ(ItemGetValue(inst, Item::zdmPrnFuncAuthenticationSecureMode), 0u);
}

}  // namespace
