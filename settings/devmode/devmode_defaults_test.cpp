// Default devmodes of instances for the sample printer, the locale defaults
// and the incoming devmode merge, through InstCreateEx as the DLLs call it.
#include "settings/devmode/devmode_defaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/spooler.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/module_codes.h"
#include "settings/storage/model_cache.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "platform/profile.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/shared_lock.h"
#include "settings/devmode/sample_instance_fixture_test.h"
#include "testsupport/sample_printer.h"

namespace {

// Events the merge sends, in order.
std::vector<uint32_t> g_events;
// Stands in for a module's event handler: it notes three merge events in arrival order and returns
// 0 for each event. Others are dropped, so a test can compare the whole list with what it expects.
int RecordEvent(SettingsInstance*, uint32_t event, void*, void*) {
  if (event == kUcfEventAfterPush || event == kUcfEventLocksToPresets || event == kUcfEventLocksToQualitySets) g_events.push_back(event);
  return 0;
}
// A module table of one row with only the handler filled in. RemotePrintersHearOfTheLocks installs
// it and TearDown takes it out again.
const UcfModule kRecorder[] = {{0, nullptr, nullptr, nullptr, &RecordEvent}};

class DevmodeDefaultsTest : public SampleInstanceTest {
 protected:
  // inst_ is destroyed here, so a test that destroys it earlier must set it to null, and tests
  // that keep an instance in a local destroy it themselves. The module table is reset after the
  // instance is gone and before the base fixture closes down.
  void TearDown() override {
    if (inst_ != nullptr) InstDestroy(inst_, kInstReleaseDestroy);
    inst_ = nullptr;
    UcfSetModuleTableForTest(nullptr, 0);
    SampleInstanceTest::TearDown();
  }
  // Returns a copy, not a view: edits to it reach the instance only when the test copies the
  // struct back into the buffer, and a later merge does not show in a copy taken before.
  DEVMODEW Public() const {
    DEVMODEW dm;
    std::memcpy(&dm, inst_->buffer, sizeof dm);
    return dm;
  }
  // The machine id and driver type that a full model description gives the
  // built devmode (the sample model gives both; a bare model neither).
  void BecomeFamily() {
    // SameFamily compares both values with the model record, so without them Decide would answer
    // Replace and the tests of incoming private parts would only see the instance's own part
    // again.
    ItemSetValue(inst_, Item::zdmMachineID, ModelGetRecord()->modelClass);
    ItemSetValue(inst_, Item::zdmDriverType, ModelGetRecord()->driverType);
    ASSERT_EQ(DevmodeIsPrivateValid(inst_->buffer), 1);
  }
  // Copies all kSettingsBufferSize bytes, not just the driver devmode, so a comparison also shows
  // changes to settings stored after it.
  std::vector<uint8_t> Buffer() const { return {inst_->buffer, inst_->buffer + kSettingsBufferSize}; }
  static std::u16string Text(SettingsInstance* inst, uint32_t id) {
    WCHAR out[300] = {};
    ItemGetString(inst, ItemFind(inst, id), out);
    return out;
  }
};

// Runs each buffer mode from 0 to 3 and expects the same shape: a 220-byte public part, a
// 1016-byte private part, both header and private size words agreeing, and data version 322.
TEST_F(DevmodeDefaultsTest, EveryBufferModeBuildsAnInstance) {
  for (uint16_t mode = 0; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    SettingsInstance* inst = Create(mode);
    ASSERT_NE(inst, nullptr);
    ASSERT_NE(inst->buffer, nullptr);
    DEVMODEW dm;
    std::memcpy(&dm, inst->buffer, sizeof dm);
    EXPECT_EQ(dm.dmSize, 220);
    EXPECT_EQ(dm.dmDriverExtra, 1016);
    EXPECT_EQ(PrivGetPrivateTag(inst->buffer), static_cast<int32_t>(ModelGetRecord()->privateTag));
    EXPECT_EQ(PrivGetPrivateSize(inst->buffer), 1016);
    EXPECT_EQ(PrivGetDataVersion(inst->buffer), 322);
    // The region bases are checked in every mode because instances can be built along different
    // paths, yet all must end with the bases this build uses.
    EXPECT_TRUE(DevmodeHasRegionBases(inst->buffer));
    EXPECT_EQ(Text(inst, 1250), u"7.70");
    InstDestroy(inst, kInstReleaseDestroy);
  }
}

TEST_F(DevmodeDefaultsTest, AModelWithoutPublicFeaturesGivesTheRecordDefaults) {
  // Truncates the model description to its version line, so no feature can supply a default. It
  // must be written before Create, which is where the description takes effect.
  std::ofstream(DataFile(), std::ios::binary | std::ios::trunc) << "*FileVersion: 7.70\n";
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  const DEVMODEW dm = Public();
  EXPECT_EQ(dm.dmSpecVersion, 0x401);
  EXPECT_EQ(dm.dmSize, 220);
  EXPECT_EQ(dm.dmDriverExtra, 1016);
  // All bits of the mask must be set, while further bits are allowed. DM_COLLATE, 0x8000, lies
  // outside the mask; the next test checks that one by itself.
  EXPECT_EQ(dm.dmFields & 0x7F03u, 0x7F03u);
  EXPECT_EQ(dm.dmPaperSize, 9);
  EXPECT_EQ(dm.dmOrientation, 1);
  EXPECT_EQ(dm.dmCopies, 1);
  EXPECT_EQ(dm.dmDefaultSource, 7);
  EXPECT_EQ(Text(inst_, 1250), u"7.70");
}

TEST_F(DevmodeDefaultsTest, CollateIsOffWithoutASortChoice) {
  std::ofstream(DataFile(), std::ios::binary | std::ios::trunc) << "*FileVersion: 7.70\n";
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  // The value and its field bit are checked separately: dmCollate could be 0 while dmFields still
  // claimed that the member is set.
  EXPECT_EQ(Public().dmCollate, 0);
  EXPECT_EQ(Public().dmFields & DM_COLLATE, 0u);
}

TEST_F(DevmodeDefaultsTest, StoredDevmodeOfTheFamilyIsTakenWithoutJobPasswords) {
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  BecomeFamily();
  // The stored devmode is made from a real instance, so only the bytes edited below differ from
  // what the driver itself would build.
  std::vector<BYTE> stored(inst_->buffer, inst_->buffer + kDriverDevmodeSize);
  DEVMODEW pub;
  std::memcpy(&pub, stored.data(), sizeof pub);
  // Seven copies differ from the default of 1, which makes the number a marker: an instance
  // showing 7 has taken the stored devmode.
  pub.dmCopies = 7;
  std::memcpy(stored.data(), &pub, sizeof pub);
  const SettingItem* password = ItemFind(inst_, Item::zdmJOBPassword);
  ASSERT_NE(password, nullptr);
  // The item's offset is used below as an offset from the start of the devmode, for the stored
  // bytes and the new instance alike, so the test first makes sure of the item's region.
  ASSERT_EQ(ItemRegion(password), 1u);
  const uint64_t passwordAt = password->offset;
  const uint32_t passwordLength = ItemLength(password);
  // Fills the whole password field with nonzero bytes, so zeros found later prove that it was
  // cleared and was not simply empty from the start.
  std::memset(stored.data() + passwordAt, 'p', passwordLength);
  // Bases that do not match this build's layout. The new instance must carry the proper ones even
  // though the rest of the stored devmode is taken.
  const uint16_t oddBases[3] = {3, 60000, 7};
  std::memcpy(stored.data() + kDevmodePublicSize + kPrivRegionBases, oddBases, sizeof oddBases);
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, stored));
  // The first instance has served as a template only. Setting the pointer to null keeps TearDown
  // from destroying it a second time.
  InstDestroy(inst_, kInstReleaseDestroy);
  inst_ = nullptr;
  for (uint16_t mode : {0, 3}) {
    SCOPED_TRACE(mode);
    SettingsInstance* inst = Create(mode);
    ASSERT_NE(inst, nullptr);
    DEVMODEW dm;
    std::memcpy(&dm, inst->buffer, sizeof dm);
    EXPECT_EQ(dm.dmCopies, 7);  // mode 3 builds first and then takes it too
    EXPECT_TRUE(DevmodeHasRegionBases(inst->buffer));
    // The comparison covers the full item length, so a password cut short by a single terminator,
    // with old characters left behind it, would fail.
    const std::vector<uint8_t> zeros(passwordLength, 0);
    EXPECT_EQ(std::memcmp(inst->buffer + passwordAt, zeros.data(), zeros.size()), 0);
    InstDestroy(inst, kInstReleaseDestroy);
  }
}

// The spooler's copy of a devmode that is shorter than its own header: every
// instance of the printer is still made, from the model's defaults.
TEST_F(DevmodeDefaultsTest, StoredDevmodeShorterThanItsHeaderIsLeftAlone) {
  // 24 bytes end inside dmDeviceName, which alone takes 64, so dmSize at offset 68 is not there to
  // be read. The 0xFF fill makes anything taken from it stand out.
  const std::vector<BYTE> stored(24, 0xFF);
  ASSERT_TRUE(HostSetStoredDevmode(kHostSamplePrinterName, stored));
  for (uint16_t mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    SettingsInstance* inst = Create(mode);
    ASSERT_NE(inst, nullptr);
    ASSERT_NE(inst->state->printerInfo, nullptr);
    // The printer info itself must exist but without a devmode, so later code sees the same state
    // as for a printer that has none stored.
    EXPECT_EQ(inst->state->printerInfo->pDevMode, nullptr);
    DEVMODEW dm;
    std::memcpy(&dm, inst->buffer, sizeof dm);
    EXPECT_EQ(dm.dmSize, kDevmodePublicSize);
    InstDestroy(inst, kInstReleaseDestroy);
  }
}

TEST_F(DevmodeDefaultsTest, LocaleGivesRegionPaperAndUnits) {
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  struct Case {
    const char* country;
    uint32_t region, inches, paper;
  } const cases[] = {{"1", 1, 1, 1}, {"49", 0, 0, 9}, {"254", 2, 1, 1}, {"55", 5, 1, 1},
                     {"44", 0, 0, 9}, {"81", 0, 0, 9}, {"39", 0, 0, 9}};
  // One instance goes through all countries, so each call must overwrite the result of the one
  // before: after "1" sets inch units to 1, "49" has to bring them back to 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    ASSERT_TRUE(HostSetFact("user.country", c.country));
    DevmodeApplyRegionDefaults(inst_);
    // The region is held twice, as an item and in the instance state, and both must agree after
    // each call.
    EXPECT_EQ(ItemGetValue(inst_, Item::zdmLocaleID), c.region);
    EXPECT_EQ(inst_->state->localeRegion, c.region);
    EXPECT_EQ(inst_->state->localeInchUnits, c.inches);
    EXPECT_EQ(inst_->state->localeDefaultPaper, c.paper);
  }
}

// Applies the model defaults twice to the same instance, with the tray lock on and then off.
// Source 4 survives the first call and is replaced by the second, which shows that the lock alone
// made the difference.
TEST_F(DevmodeDefaultsTest, TrayLockSparesTheDefaultSource) {
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  DEVMODEW dm = Public();
  dm.dmDefaultSource = 4;
  std::memcpy(inst_->buffer, &dm, sizeof dm);
  ItemSetValue(inst_, Item::zdmLock000InfoBitTray, 1);
  DevmodeApplyModelDefaults(inst_);
  EXPECT_EQ(Public().dmDefaultSource, 4);
  ItemSetValue(inst_, Item::zdmLock000InfoBitTray, 0);
  DevmodeApplyModelDefaults(inst_);
  EXPECT_NE(Public().dmDefaultSource, 4);
}

TEST_F(DevmodeDefaultsTest, MergeWithoutGateFlagsChangesNothing) {
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  std::vector<uint8_t> incoming(inst_->buffer, inst_->buffer + kDriverDevmodeSize);
  // Flips a byte of the public part so that the incoming devmode differs from the instance. With
  // equal contents, an unwanted merge could go unnoticed.
  incoming[100] ^= 0xFF;
  const std::vector<uint8_t> before = Buffer();
  // None of these values shares a bit with kMergeGate, 0x2000008. The prompt bit 0x4 and the
  // refresh bit 0x40000000 change how a merge runs but cannot start one.
  for (uint32_t flags : {0u, 0x4u, 0x40000000u}) {
    EXPECT_EQ(DevmodeMergeIncoming(inst_, incoming.data(), incoming.size(), flags), 1);
    EXPECT_EQ(Buffer(), before);
  }
}

TEST(DevmodeVersionTest, Comparison) {
  // The results steer the merge: 1 upgrades, 0 keeps and 2 replaces. So 321 against 322 is
  // upgraded, 401 against 322 is kept since its major is higher, and 250 against 322 is replaced.
  // 0 against 0 gives 2 because both majors are below 3, even though the versions are equal.
  struct Case {
    uint32_t a, b;
    int expected;
  } const cases[] = {{321, 322, 1}, {322, 322, 0}, {401, 322, 0}, {250, 322, 2},
                     {120, 250, 2}, {323, 322, 0}, {300, 399, 1}, {0, 0, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(DevmodeCompareVersions(c.a, c.b), c.expected) << c.a << " " << c.b;
  }
  // No devmode gives -1, apart from the three real results, while the yes-or-no checks answer 0.
  EXPECT_EQ(DevmodeCompareDataVersion(nullptr), -1);
  EXPECT_EQ(DevmodeIsPrivateValid(nullptr), 0);
  EXPECT_EQ(DevmodeIsSameModel(nullptr), 0);
  EXPECT_EQ(DevmodeIsPrivateUsable(nullptr), 0);
}

TEST_F(DevmodeDefaultsTest, DataVersionDecidesThePrivatePart) {
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  BecomeFamily();
  constexpr uint32_t kMark = kDevmodePublicSize + kPrivReserved;  // bytes no item owns
  struct Case {
    int32_t version;
    int32_t after;
    // keptMark tells which private part won: true when the incoming one was kept or upgraded,
    // false when the instance's own took its place.
    bool keptMark;
  } const cases[] = {{321, 322, true}, {322, 322, true}, {401, 401, true}, {250, 322, false},
                      {0x420000, 0x420000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const int32_t own = 322;  // a kept newer version became the instance's own
    std::memcpy(inst_->buffer + kDevmodePublicSize + kPrivDataVersion, &own, 4);
    std::vector<uint8_t> incoming(inst_->buffer, inst_->buffer + kDriverDevmodeSize);
    std::memcpy(incoming.data() + kDevmodePublicSize + kPrivDataVersion, &c.version, 4);
    // The mark is set in the incoming copy and cleared in the instance, so after the merge the
    // byte shows where the private part came from.
    incoming[kMark] = 0xA5;
    inst_->buffer[kMark] = 0;
    ASSERT_EQ(DevmodeMergeIncoming(inst_, incoming.data(), incoming.size(), 0x8), 1);
    EXPECT_EQ(PrivGetDataVersion(inst_->buffer), c.after);
    EXPECT_EQ(inst_->buffer[kMark] == 0xA5, c.keptMark);
    // The gate bit 0x8 comes without the prompt bit 0x4, so each of these merges must write 0 to
    // the prompt item.
    EXPECT_EQ(ItemGetValue(inst_, Item::wdmCtrlWorkPrompt), 0u);
  }
}

TEST_F(DevmodeDefaultsTest, KeptFlagItemsStayTheInstances) {
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  BecomeFamily();
  InstSetAdmin(inst_, 1);
  std::vector<uint8_t> incoming(inst_->buffer, inst_->buffer + kDriverDevmodeSize);
  // The incoming devmode differs from the instance in just these two members and is valid
  // otherwise. Its private part is therefore kept, and only WriteKept can bring the instance's
  // values back.
  PrivSetAdmin(incoming.data(), 0);
  PrivSetFrontFunc(incoming.data(), 0x12345678);
  // Read before the merge, because the merge writes into this same buffer.
  const uint32_t front = PrivGetFrontFunc(inst_->buffer);
  ASSERT_EQ(DevmodeMergeIncoming(inst_, incoming.data(), incoming.size(), 0x8), 1);
  EXPECT_EQ(InstGetAdmin(inst_), 1);
  EXPECT_EQ(PrivGetFrontFunc(inst_->buffer), front);
}

TEST_F(DevmodeDefaultsTest, RemotePrintersHearOfTheLocks) {
  UcfSetModuleTableForTest(kRecorder, 1);
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  struct Case {
    uint32_t remoteFlag;
    uint32_t flags;
    std::vector<uint32_t> events;
  } const cases[] = {{1, 0x2000004, {60, 59, 52}}, {2, 0x2000004, {52}}, {1, 0x4, {}}, {1, 0x8, {52}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    inst_->state->remoteFlag = c.remoteFlag;
    // Creating the instance and the earlier cases may have sent events too, so the list starts
    // empty for each case.
    g_events.clear();
    // No devmode is passed: the merge then works on the instance's own settings but still runs its
    // later steps.
    ASSERT_EQ(DevmodeMergeIncoming(inst_, nullptr, 0, c.flags), 1);
    EXPECT_EQ(g_events, c.events);
    // The mask is the merge gate. Without one of its bits the merge returns before it writes the
    // prompt item, so there is nothing to check.
    if ((c.flags & 0x2000008) != 0) {
      EXPECT_EQ(ItemGetValue(inst_, Item::wdmCtrlWorkPrompt), (c.flags & 0x4) ? 1u : 0u);
    }
  }
}

TEST_F(DevmodeDefaultsTest, HostileDevmodesAreMergedSafely) {
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  BecomeFamily();
  const std::vector<uint8_t> own(inst_->buffer, inst_->buffer + kDriverDevmodeSize);
  // Takes the bytes by value and edits the public struct in that copy, so each case starts from
  // the same unchanged settings.
  const auto withPublic = [&](std::vector<uint8_t> dm, auto edit) {
    DEVMODEW pub;
    std::memcpy(&pub, dm.data(), sizeof pub);
    edit(pub);
    std::memcpy(dm.data(), &pub, sizeof pub);
    return dm;
  };
  std::vector<uint8_t> garbageBases = own;
  const uint16_t bases[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  std::memcpy(garbageBases.data() + kDevmodePublicSize + kPrivRegionBases, bases, sizeof bases);
  // 720 real bytes: the full public part and the first 500 of the private part. The case below
  // sets dmDriverExtra to 500 to match.
  std::vector<uint8_t> shortPrivate(own.begin(), own.begin() + 220 + 500);
  struct Case {
    const char* what;
    std::vector<uint8_t> dm;
  } const cases[] = {
      {"size beyond the buffer", withPublic(own, [](DEVMODEW& p) { p.dmSize = 2000; })},
      {"extra beyond the buffer", withPublic(own, [](DEVMODEW& p) { p.dmDriverExtra = 5000; })},
      {"tiny size", withPublic(own, [](DEVMODEW& p) { p.dmSize = 10; })},
      {"garbage region bases", garbageBases},
      {"unterminated names", withPublic(own, [](DEVMODEW& p) {
         // Fills both name arrays to the last character, so code that looks for a terminator would
         // run on into the next members.
         for (WCHAR& ch : p.dmDeviceName) ch = u'D';
         for (WCHAR& ch : p.dmFormName) ch = u'F';
       })},
      {"private part of another size", withPublic(shortPrivate, [](DEVMODEW& p) { p.dmDriverExtra = 500; })},
      {"public part only", std::vector<uint8_t>(own.begin(), own.begin() + 220)},
      {"cut inside the public part", std::vector<uint8_t>(own.begin(), own.begin() + 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An exactly sized copy, so that a read past its end is reported.
    std::vector<uint8_t> exact(c.dm);
    // The length is the real size of the vector, whatever the header claims: with dmSize 2000
    // there are still only 1236 bytes. The prompt bit in the flags also leads the merge through
    // the final refresh of the public fields.
    EXPECT_EQ(DevmodeMergeIncoming(inst_, exact.data(), exact.size(), 0x2000004), 1);
    EXPECT_TRUE(DevmodeHasRegionBases(inst_->buffer));
    DEVMODEW dm = Public();
    // Whatever sizes came in, the instance must end with its own: 220 public and 1016 private
    // bytes. The instance is reused, so damage from one case would carry over into the next.
    EXPECT_EQ(dm.dmSize, 220);
    EXPECT_EQ(dm.dmDriverExtra, 1016);
    EXPECT_EQ(DevmodeIsPrivateValid(inst_->buffer), 1);
  }
}

TEST_F(DevmodeDefaultsTest, DefaultSectionCountsOnlyWithAMachineId) {
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  // Builds the section and key names the same way for all three steps. The result goes from 0 to 1
  // only when the machine id has a value; a section whose id is empty counts as none.
  std::u16string section = std::u16string(IniGetPrinterSection(inst_)) + u".DefaultSection";
  const std::u16string ini = PathGetSettingsIni(inst_);
  const WCHAR* key = ItemKeyName(inst_, Item::zdmMachineID);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(DevmodeReadDefaultSection(inst_), 0);  // no section
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, u"", ini.c_str()));
  EXPECT_EQ(DevmodeReadDefaultSection(inst_), 0);  // an empty machine id
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, u"18", ini.c_str()));
  EXPECT_EQ(DevmodeReadDefaultSection(inst_), 1);
}

TEST_F(DevmodeDefaultsTest, AdminDefaultsKeepTheSettingsAndStoreNoSecrets) {
  inst_ = Create(0);
  ASSERT_NE(inst_, nullptr);
  const SettingItem* password = ItemFind(inst_, Item::zdmJOBPassword);
  ASSERT_NE(password, nullptr);
  // Leaves the last byte of the field alone and fills the rest, so the item holds a password that
  // must not reach the stored defaults.
  std::memset(inst_->buffer + password->offset, 'p', ItemLength(password) - 1);
  const std::vector<uint8_t> before = Buffer();
  // A stored blob of the wrong size is not taken.
  std::vector<uint8_t> wrong(100, 0x77);
  ASSERT_TRUE(PrnWriteData(printer_, wrong.data(), static_cast<DWORD>(wrong.size()), u"LockDefaultData"));
  // Clears the whole block first, since the copy after it covers only the driver devmode and the
  // rest must not hold old bytes.
  std::memset(inst_->state->lockDefault, 0, kSettingsBufferSize);
  std::memcpy(inst_->state->lockDefault, inst_->buffer, kDriverDevmodeSize);
  ASSERT_EQ(DevmodeBuildAdminDefaults(inst_), 1);
  EXPECT_EQ(Buffer(), before);  // the current settings are unchanged
  std::vector<uint8_t> stored(kSettingsBufferSize);
  DWORD got = 0;
  ASSERT_TRUE(PrnReadData(printer_, stored.data(), kSettingsBufferSize, u"LockDefaultData", &got));
  // The blob written back has the full settings size, in place of the 100 bytes stored above.
  ASSERT_EQ(got, kSettingsBufferSize);
  EXPECT_NE(stored[100], 0x77);
  EXPECT_EQ(stored[password->offset], 0);
  EXPECT_TRUE(DevmodeHasRegionBases(stored.data()));
  EXPECT_TRUE(DevmodeHasRegionBases(inst_->state->lockDefault));
  // Starts at 1 so that the zero expected below can only come from the slot that is copied over
  // it.
  uint64_t slot = 1;
  std::memcpy(&slot, ItemPointerSlotAddress(inst_->state->lockDefault, 0), sizeof slot);
  EXPECT_EQ(slot, 0u);
}

}  // namespace

// The stored preset selection of a fresh instance is a preset's index or -1
// (none), whatever the model says: never the model default less 119.
TEST_F(DevmodeDefaultsTest, PresetSelectionStartsAtAPresetOrNone) {
  // Stored numbers count from zero: IDS_PRESET_KEY1 as the default gives 0 and IDS_PRESET_KEY3
  // gives 2. The two long model texts differ only in their default line.
  struct Case {
    const char* what;
    const char* model;  // text of the model description
    int32_t stored;
  } const cases[] = {
      {"no preset feature", "*FileVersion: 7.70\n", -1},
      {"the first preset by default",
       "*FileVersion: 7.70\n*OpenUI *KVD_IDC_PRESET_ICONLIST: PickOne\n"
       "*KVD_IDC_PRESET_ICONLIST IDS_PRESET_KEY1: \"P0\"\n*KVD_IDC_PRESET_ICONLIST IDS_PRESET_KEY2: \"P1\"\n"
       "*KVD_IDC_PRESET_ICONLIST IDS_PRESET_KEY3: \"P2\"\n*DefaultKVD_IDC_PRESET_ICONLIST: IDS_PRESET_KEY1\n"
       "*CloseUI: *KVD_IDC_PRESET_ICONLIST\n",
       0},
      {"the third preset by default",
       "*FileVersion: 7.70\n*OpenUI *KVD_IDC_PRESET_ICONLIST: PickOne\n"
       "*KVD_IDC_PRESET_ICONLIST IDS_PRESET_KEY1: \"P0\"\n*KVD_IDC_PRESET_ICONLIST IDS_PRESET_KEY2: \"P1\"\n"
       "*KVD_IDC_PRESET_ICONLIST IDS_PRESET_KEY3: \"P2\"\n*DefaultKVD_IDC_PRESET_ICONLIST: IDS_PRESET_KEY3\n"
       "*CloseUI: *KVD_IDC_PRESET_ICONLIST\n",
       2},
  };
  for (SettingsFlavour flavour : {SettingsFlavour::Api, SettingsFlavour::Interface, SettingsFlavour::Graphics}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SettingsSetFlavour(flavour);
      // The cached model must go before the new text is written and the instance created;
      // otherwise Create could still work from the previous case's description.
      ModelCacheFreeAll();
      std::ofstream(DataFile(), std::ios::binary | std::ios::trunc) << c.model;
      SettingsInstance* inst = Create(0);
      ASSERT_NE(inst, nullptr);
      // The item value is read as unsigned, so the cast is needed to compare "none" with -1.
      EXPECT_EQ(static_cast<int32_t>(ItemGetValue(inst, Item::zdmPresetNo)), c.stored)
          << "flavour " << static_cast<int>(flavour);
      InstDestroy(inst, kInstReleaseDestroy);
    }
  }
}
