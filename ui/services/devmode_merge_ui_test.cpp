/*
 * Runs the merge against a fixture instance and judges it by what it leaves behind: item values,
 * the stored flags word, the raw buffer and the flags word that modules receive. A typical test
 * presets items in the instance, writes different values into a copy of the driver's own devmode,
 * merges, and reads the items back, so a kept value and a copied one can't be confused. The
 * instance lives through a whole test, so loops preset what the previous round changed. A recorder
 * module collects the after-push event in g_flags, which is cleared wherever the number of events
 * matters.
 */
#include "ui/services/devmode_merge_ui.h"

#include <string>

#include "platform/host.h"
#include "platform/modules.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/devmode/feature_modules.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/storage/env.h"
#include "settings/storage/registry_helpers.h"
#include "ui/services/common_block_import.h"
#include "ui/services/job_glue.h"
#include "ui/services/merge_fixture_test.h"

namespace {

// Event 52's flags word as the modules received it.
std::vector<uint64_t> g_flags;
// Reads the event data as a 64-bit word, though the merge takes and stores 32 bits, so g_flags
// holds 64-bit values too. Other events, and an after-push event without data, leave no record.
int RecordFlags(SettingsInstance*, uint32_t event, void* data, void*) {
  if (event == kUcfEventAfterPush && data != nullptr) g_flags.push_back(*static_cast<const uint64_t*>(data));
  return 0;
}
const UcfModule kRecorder[] = {{0, nullptr, nullptr, nullptr, &RecordFlags}};

// Puts the recorder in place before the base fixture is set up and takes it out after that fixture
// is torn down, so events raised by either are still delivered to it. The gate test expects an
// empty list without clearing it first, so base set-up must not raise the after-push event with
// data.
class DevmodeMergeUiTest : public MergeUiTest {
 protected:
  void SetUp() override {
    g_flags.clear();
    UcfSetModuleTableForTest(kRecorder, 1);
    MergeUiTest::SetUp();
  }
  void TearDown() override {
    MergeUiTest::TearDown();
    UcfSetModuleTableForTest(nullptr, 0);
  }
  // The driver's own devmode as an application hands it back.
  std::vector<uint8_t> Incoming() const { return Own(); }
  uint32_t StoredFlags() const { return inst->state->mergeFlags; }
};

// The incoming devmode carries a changed paper size and a common block marked valid, so a merge
// that went ahead would have something to change. The stored word 0x1234 stands for an earlier
// merge and must survive.
TEST_F(DevmodeMergeUiTest, FlagsWithoutEitherGateBitChangeNothing) {
  std::vector<uint8_t> incoming = Incoming();
  SetIn(incoming, Item::dmPaperSize, 11);
  SetMembers(incoming, {{0, 2}, {1, 1}});
  inst->state->mergeFlags = 0x1234;
  const std::vector<uint8_t> before = Buffer();
  // None of these holds 0x8 or 0x2000000. 0x10000004, for example, is the setting-file word with
  // 0x4 in place of 0x8, so its high bit alone doesn't open the gate.
  for (uint32_t flags : {0u, 0x4u, 0x10000004u, 0x40000000u, 0x400000u}) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(DevmodeMergeIncomingUi(inst, incoming.data(), incoming.size(), flags), 1);
    EXPECT_EQ(StoredFlags(), 0x1234u);
    EXPECT_EQ(Buffer(), before);
  }
  // The modules aren't told either: a closed gate returns before the after-push event.
  EXPECT_TRUE(g_flags.empty());
}

// Member 1 of the block is its valid mark. With mark 0 the block is ignored and the incoming paper
// size is copied. With mark 1, kind 2 rebuilds the settings, so the default paper comes back and
// 0x40000000 joins the flags: 0x2000008 becomes 0x42000008, both in the stored word and in the one
// the modules receive.
TEST_F(DevmodeMergeUiTest, TheBlockCountsOnlyWithItsValidMark) {
  const uint64_t defaultPaper = ItemGetValue(inst, Item::dmPaperSize);
  const uint64_t otherPaper = defaultPaper == 8 ? 9 : 8;  // A3 or A4, both of the model
  struct Case {
    uint8_t kind, mark;
    uint64_t paper;
    bool rebuilt;
  } const cases[] = {{2, 0, otherPaper, false}, {2, 1, defaultPaper, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << int(c.mark));
    // The first case leaves the other paper size in the instance; without this reset the second
    // would not start from the default.
    ItemSetValue(inst, Item::dmPaperSize, defaultPaper);
    std::vector<uint8_t> incoming = Incoming();
    SetIn(incoming, Item::dmPaperSize, otherPaper);
    SetMembers(incoming, {{0, c.kind}, {1, c.mark}});
    g_flags.clear();
    ASSERT_EQ(DevmodeMergeIncomingUi(inst, incoming.data(), incoming.size(), kMergeDocumentSheet), 1);
    EXPECT_EQ(ItemGetValue(inst, Item::dmPaperSize), c.paper);
    const uint32_t expected = kMergeDocumentSheet | (c.rebuilt ? 0x40000000u : 0u);
    EXPECT_EQ(StoredFlags(), expected);
    // Exactly one event per merge; the assertion also guards the index below.
    ASSERT_EQ(g_flags.size(), 1u);
    EXPECT_EQ(g_flags[0], expected);
  }
}

// The values from the block must win over those copied from the devmode: zdmPlyfold arrives as 3
// but ends as 0, so the import has to act after the copy.
TEST_F(DevmodeMergeUiTest, AppliedMembersReachTheInstance) {
  std::vector<uint8_t> incoming = Incoming();
  SetIn(incoming, Item::zdmPlyfold, 3);
  SetMembers(incoming, {{1, 1}, {3, 3}, {10, 0x03}, {11, 0x40}});
  ASSERT_EQ(DevmodeMergeIncomingUi(inst, incoming.data(), incoming.size(), kMergeDocumentSheet), 1);
  EXPECT_EQ(ItemGetValue(inst, Item::zdmFuncSelectSort), 1u);
  EXPECT_EQ(ItemGetValue(inst, Item::zdmSortType), 4u);
  EXPECT_EQ(ItemGetValue(inst, Item::zdmScaleH), 75u);
  EXPECT_EQ(ItemGetValue(inst, Item::zdmPlyfold), 0u);
}

// Each of these words holds 0x8 or 0x2000000, so each merge acts, even with no devmode, when the
// instance's own settings are merged. No common block comes in, so the stored word and the event's
// word equal the caller's, with no rebuild bit added.
TEST_F(DevmodeMergeUiTest, EveryActingMergeEndsWithTheSpoolAndStartItems) {
  for (uint32_t flags : {kMergeDeviceSheet, kMergeLockPage, kMergeConversion, kMergeJobCheck, kMergeCapabilities,
                         kMergeSettingFileLoad, kMergeDocumentSheet | 0x4u, kMergeDocumentNoSheet}) {
    SCOPED_TRACE(flags);
    // Both items start at the opposite of their expected end value, again in each round, because
    // the round before has already left them at 1 and 0.
    ItemSetValue(inst, Item::zdmExtOutputEMFSpool, 0);
    ItemSetValue(inst, Item::wdmUIStart, 1);
    g_flags.clear();
    ASSERT_EQ(DevmodeMergeIncomingUi(inst, nullptr, 0, flags), 1);
    EXPECT_EQ(ItemGetValue(inst, Item::zdmExtOutputEMFSpool), 1u);
    EXPECT_EQ(ItemGetValue(inst, Item::wdmUIStart), 0u);
    EXPECT_EQ(StoredFlags(), flags);
    EXPECT_EQ(g_flags, std::vector<uint64_t>{flags});
  }
}

// An older data version keeps the private part, so staple type 49 arrives; a different model tag
// drops it, so the item stays at 0. The copies come from the public part and become 4 in both
// cases. Afterwards the instance carries the model's own data version, not the older one that came
// in.
TEST_F(DevmodeMergeUiTest, PrivatePartOfAnOlderVersionIsUpgradedOfAnotherModelDropped) {
  const int32_t modelVersion = ModelGetRecord()->dataVersion;
  const auto withVersion = [&](int32_t version) {
    std::vector<uint8_t> dm = Incoming();
    // Copied as bytes because the field lies at an offset in a byte vector, where an aligned
    // int32_t can't be assumed.
    std::memcpy(dm.data() + kDevmodePublicSize + kPrivDataVersion, &version, 4);
    return dm;
  };
  std::vector<uint8_t> older = withVersion(modelVersion - 1);
  std::vector<uint8_t> otherModel = Incoming();
  const int32_t otherTag = PrivGetPrivateTag(otherModel.data()) + 1;
  std::memcpy(otherModel.data() + kDevmodePublicSize + kPrivModelId, &otherTag, 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> dm;
    bool privateKept;
  } cases[] = {{"older data version", older, true}, {"another model", otherModel, false}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetValue(inst, Item::zdmStapleType, 0);
    ItemSetValue(inst, Item::dmCopies, 1);
    SetIn(c.dm, Item::zdmStapleType, 49);
    SetIn(c.dm, Item::dmCopies, 4);
    ASSERT_EQ(DevmodeMergeIncomingUi(inst, c.dm.data(), c.dm.size(), 0x8), 1);
    EXPECT_EQ(ItemGetValue(inst, Item::zdmStapleType), c.privateKept ? 49u : 0u);
    EXPECT_EQ(ItemGetValue(inst, Item::dmCopies), 4u);  // the public part always
    EXPECT_EQ(PrivGetDataVersion(inst->buffer), modelVersion);
  }
}

// The incoming devmode holds the opposite of each kept byte, so one wrongly copied item shows at
// once. The instance is preset only once, before the loop, so its values must last through three
// merges in a row.
TEST_F(DevmodeMergeUiTest, InstanceMembersNeverComeFromTheIncomingDevmode) {
  constexpr uint32_t kKept[] = {706, 707, 708, 709, 710, 711, 714, 718, 720, 721, 722};
  // The remote-connection byte is the printer's fact, set again by the
  // merge; the others are whatever the instance holds.
  const auto own = [&](uint32_t id) -> uint64_t { return id == Item::zdmServerClientMode ? PrnIsRemote(inst) : 1; };
  for (uint32_t id : kKept) ItemSetValue(inst, id, own(id));
  // Not a 0 or 1 byte like the others, so it gets two distinct words instead of a flipped value.
  ItemSetValue(inst, Item::zdmFrontFunc, 0x1234);
  std::vector<uint8_t> incoming = Incoming();
  for (uint32_t id : kKept) SetIn(incoming, id, 1 - own(id));
  SetIn(incoming, Item::zdmFrontFunc, 0x9999);
  for (uint32_t flags : {kMergeDocumentSheet, kMergeCapabilities, kMergeJobCheck}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(DevmodeMergeIncomingUi(inst, incoming.data(), incoming.size(), flags), 1);
    for (uint32_t id : kKept) EXPECT_EQ(ItemGetValue(inst, id), own(id)) << id;
    EXPECT_EQ(ItemGetValue(inst, Item::zdmFrontFunc), 0x1234u);
  }
}

// Both bits are 1 in the instance and 0 in the devmode. Without 0x400000 the incoming zeros win;
// with it the instance's ones stay. That bit only modifies a merge: the gate test shows it doesn't
// start one by itself.
TEST_F(DevmodeMergeUiTest, JobBitsStayTheInstancesOnlyWhenAsked) {
  struct Case {
    uint32_t flags;
    uint64_t expected;
  } const cases[] = {{kMergeDocumentSheet, 0}, {kMergeDocumentSheet | 0x400000u, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ItemSetValue(inst, Item::zdmSupportFunc2SelectJobComplete, 1);
    ItemSetValue(inst, Item::zdmSupportFunc2SelectJobErr, 1);
    std::vector<uint8_t> incoming = Incoming();
    SetIn(incoming, Item::zdmSupportFunc2SelectJobComplete, 0);
    SetIn(incoming, Item::zdmSupportFunc2SelectJobErr, 0);
    ASSERT_EQ(DevmodeMergeIncomingUi(inst, incoming.data(), incoming.size(), c.flags), 1);
    EXPECT_EQ(ItemGetValue(inst, Item::zdmSupportFunc2SelectJobComplete), c.expected);
    EXPECT_EQ(ItemGetValue(inst, Item::zdmSupportFunc2SelectJobErr), c.expected);
  }
}

// The instance holds method 3 and the devmode 5. The 3 survives only when the lock is set, the
// preview flag is 0 and the caller doesn't pass 0x10000; each of the other three rows changes one
// of these conditions and gets 5.
TEST_F(DevmodeMergeUiTest, PrintMethodStaysTheInstancesOnlyUnderThePrintTypeLock) {
  struct Case {
    const char* what;
    uint64_t lock;
    uint64_t previewIncoming;  // item 561 is read after the copy
    uint32_t flags;
    uint64_t expected;
  } const cases[] = {
      {"locked", 1, 0, kMergeDocumentSheet, 3},
      {"not locked", 0, 0, kMergeDocumentSheet, 5},
      {"preview in the incoming devmode", 1, 1, kMergeDocumentSheet, 5},
      {"caller keeps its own", 1, 0, kMergeDocumentSheet | 0x10000u, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetValue(inst, Item::zdmLock000InfoBitPrintType, c.lock);
    ItemSetValue(inst, Item::zdmLockPrnMethod, 3);
    // Preset to 0, so in the preview row the flag can only come from the devmode.
    ItemSetValue(inst, Item::zdmFunc2SelectPreviewFlag, 0);
    std::vector<uint8_t> incoming = Incoming();
    SetIn(incoming, Item::zdmLockPrnMethod, 5);
    SetIn(incoming, Item::zdmFunc2SelectPreviewFlag, c.previewIncoming);
    ASSERT_EQ(DevmodeMergeIncomingUi(inst, incoming.data(), incoming.size(), c.flags), 1);
    EXPECT_EQ(ItemGetValue(inst, Item::zdmLockPrnMethod), c.expected);
  }
}

// Two rules are compared. The text-bitmap bit takes the model's value whatever comes in.
// zdmHidden2Func7 can only be raised: if the model has the feature, an incoming 0 becomes 1; if
// not, an incoming 1 stays 1.
TEST_F(DevmodeMergeUiTest, ModelFixedBitsFollowTheModel) {
  const uint64_t textBitmap = ModelFeatureDefault(Item::zdmQualityFuncTextBitmapSupport, inst) != 0 ? 1 : 0;
  const bool custom1 = ModelFeatureDefault(Item::wdmCustomFunc1, inst) != 0;
  for (uint64_t incomingBits : {0u, 1u}) {
    SCOPED_TRACE(incomingBits);
    std::vector<uint8_t> incoming = Incoming();
    SetIn(incoming, Item::zdmQualityFuncTextBitmapSupport, incomingBits);
    SetIn(incoming, Item::zdmHidden2Func7, incomingBits);
    ASSERT_EQ(DevmodeMergeIncomingUi(inst, incoming.data(), incoming.size(), kMergeDocumentSheet), 1);
    EXPECT_EQ(ItemGetValue(inst, Item::zdmQualityFuncTextBitmapSupport), textBitmap);
    // Set by the model, never cleared.
    EXPECT_EQ(ItemGetValue(inst, Item::zdmHidden2Func7), custom1 ? 1u : incomingBits);
  }
}

// Code 1 of the plug-in's store is the user code. Bit 0x4 turns 0x2000008 into 0x200000C and makes
// the merge fetch it; without the bit the item stays empty.
TEST_F(DevmodeMergeUiTest, JobCodesAreFetchedOnlyWithThePromptBit) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
  vrkjc::Store store;
  store[1] = vrkjc::TextValue(u"5678");
  vrkjc::WriteStore(store);
  struct Case {
    uint32_t flags;
    std::u16string code;
  } const cases[] = {{kMergeDocumentSheet, u""}, {kMergeDocumentSheet | 0x4u, u"5678"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ItemSetString(inst, ItemFind(inst, Item::zdmUserCode), u"");
    // Limits the log to the coming merge. An empty log then proves that the plug-in wasn't asked
    // at all, not merely that its answer was dropped.
    vrkjc::ClearLog();
    ASSERT_EQ(DevmodeMergeIncomingUi(inst, nullptr, 0, c.flags), 1);
    std::vector<WCHAR> text(64);
    ItemGetString(inst, ItemFind(inst, Item::zdmUserCode), text.data());
    EXPECT_EQ(std::u16string(text.data()), c.code);
    EXPECT_EQ(vrkjc::ReadLog().empty(), c.code.empty());
  }
  PluginJobClose(inst);
}

// The buffer length passed in is the only limit the merge may rely on. The cases let the devmode's
// own words contradict it, such as dmSize 4000 or dmDriverExtra 0xFFFF, or cut the data to 220 or
// 300 bytes. Each merge must still return 1 and leave a valid private part in the instance.
TEST_F(DevmodeMergeUiTest, HostileIncomingDevmodesAreReadOnlyWithinTheirLength) {
  const std::vector<uint8_t> own = Incoming();
  // Edits a copy of the public structure and writes it back, so the byte vector is never accessed
  // as a DEVMODEW.
  const auto withPublic = [&](auto edit) {
    std::vector<uint8_t> dm = own;
    DEVMODEW pub;
    std::memcpy(&pub, dm.data(), sizeof pub);
    edit(pub);
    std::memcpy(dm.data(), &pub, sizeof pub);
    return dm;
  };
  std::vector<uint8_t> sizeWord = own;
  const uint32_t badSize = 0x080003F8;  // this model and version, another size word
  std::memcpy(sizeWord.data() + kDevmodePublicSize + kPrivSize, &badSize, 4);
  std::vector<uint8_t> applied = own;
  SetMembers(applied, {{1, 1}, {2, 3}, {5, 0xFF}, {10, 0xFF}, {11, 0xFF}, {12, 0xFF}, {13, 0xFF}});
  struct Case {
    const char* what;
    std::vector<uint8_t> dm;
  } const cases[] = {
      {"size beyond the buffer", withPublic([](DEVMODEW& p) { p.dmSize = 4000; })},
      {"extra beyond the buffer", withPublic([](DEVMODEW& p) { p.dmDriverExtra = 0xFFFF; })},
      {"tiny size", withPublic([](DEVMODEW& p) { p.dmSize = 8; })},
      {"public part only", std::vector<uint8_t>(own.begin(), own.begin() + 220)},
      {"cut inside the block", std::vector<uint8_t>(applied.begin(), applied.begin() + 300)},
      {"every member byte at its largest", applied},
      {"a private size word of another size", sizeWord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> exact(c.dm);  // exactly sized, so a read past it is reported
    EXPECT_EQ(DevmodeMergeIncomingUi(inst, exact.data(), exact.size(), kMergeCapabilities), 1);
    EXPECT_EQ(DevmodeIsPrivateValid(inst->buffer), 1);
  }
}

// Each item is cleared first, so the 1 read back must come from its setter.
TEST_F(DevmodeMergeUiTest, SettersOfThisDllsFlagBytes) {
  struct Case {
    void (*mark)(SettingsInstance*);
    uint32_t item;
  } const cases[] = {{InstMarkOsKindLegacy, Item::zdmOSKind},
                     {InstMarkUserCodeGet, Item::zdmUserCodeGet},
                     {InstMarkPropertyTypeDevice, Item::zdmPropertyType},
                     {InstMarkUserCodeDll, Item::zdmUserCodeDLL}};
  for (const Case& c : cases) {
    ItemSetValue(inst, c.item, 0);
    c.mark(inst);
    EXPECT_EQ(ItemGetValue(inst, c.item), 1u) << c.item;
  }
}

// The duplex item is locked and set to 1, and the default pass must still bring it to 0.
TEST_F(DevmodeMergeUiTest, DefaultPassesProbeTheCompanionsAndSpareNoLock) {
  ItemSetValue(inst, Item::zdmLock000InfoBitDuplex, 1);
  ItemSetValue(inst, Item::zdmFuncSelectDuplex, 1);
  ItemSetValue(inst, Item::zdmCallSrc, 0);
  DevmodeApplyModelDefaultsUi(inst);
  EXPECT_EQ(ItemGetValue(inst, Item::zdmFuncSelectDuplex), 0u);  // the locked item gets its default too
  // Starts at 1, so where the companion is absent the pass has to clear it. The expected value is
  // probed at run time because it depends on the machine.
  ItemSetValue(inst, Item::zdmPYInstalled, 1);
  InstInitFlags(inst);
  EXPECT_EQ(ItemGetValue(inst, Item::zdmCallSrc), 1u);
  EXPECT_EQ(ItemGetValue(inst, Item::zdmPYInstalled), static_cast<uint64_t>(PrnIsCompanionInstalled(2, inst) ? 1 : 0));
}

}  // namespace
