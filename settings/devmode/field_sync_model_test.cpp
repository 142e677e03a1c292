// The public-to-items push and the item-store paper change against the
// sample model, on instances built as the DLLs build them: model paper
// metrics at each resolution and orientation, the custom-size slots, and the
// driver's own devmodes recognised as this model's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/devmode/field_sync.h"
#include "settings/instance/instance_create.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/storage/model_cache.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/model/units.h"
#include "settings/settings_flavour.h"
#include "platform/profile.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/shared_lock.h"
#include "settings/storage/stamps_free_sizes.h"
#include "settings/devmode/sample_instance_fixture_test.h"

namespace {

class SampleSyncTest : public SampleInstanceTest {
 protected:
  SettingsInstance* Create() { return SampleInstanceTest::Create(0); }
  using SampleInstanceTest::Create;
  void Make() {
    inst_ = Create();
    ASSERT_NE(inst_, nullptr);
    incoming_.assign(inst_->buffer, inst_->buffer + 1236);
  }
  DEVMODEW& Cur() { return *reinterpret_cast<DEVMODEW*>(inst_->buffer); }
  DEVMODEW& In() { return *reinterpret_cast<DEVMODEW*>(incoming_.data()); }
  int32_t Get(uint32_t id) { return static_cast<int32_t>(ItemGetValue(inst_, id)); }
  void Set(uint32_t id, int64_t v) { ItemSetValue(inst_, id, static_cast<uint64_t>(v)); }
  // Paper, resolution and orientation of both devmodes.
  void Page(short paper, short dpi, short orientation) {
    Cur().dmPaperSize = In().dmPaperSize = paper;
    Cur().dmPrintQuality = In().dmPrintQuality = dpi;
    Cur().dmOrientation = In().dmOrientation = orientation;
  }
  // The current devmode and the incoming one both hold fields.
  void Push(DWORD fields) {
    Cur().dmFields = fields;
    In().dmFields = fields;
    DevmodePushPublicToItems(inst_->buffer, incoming_.data(), inst_);
  }
  std::vector<int32_t> Items(uint32_t first, uint32_t count) {
    std::vector<int32_t> out;
    for (uint32_t k = 0; k < count; ++k) out.push_back(Get(first + k));
    return out;
  }
  // 1200-dpi dots at another resolution, and in 0.1 mm.
  static int32_t At(uint32_t dots, uint32_t dpi) { return static_cast<int32_t>(UnitRescale(dots, kUnitDotsDpi, dpi)); }
  static int32_t Tenths(uint32_t dots) { return static_cast<int32_t>(UnitFromDots(kUnitMetric, dots, kUnitDotsDpi)); }

  std::vector<uint8_t> incoming_;
};

// The built devmode carries the model class and the export driver type, so
// the merge takes the driver's own devmodes as this model's in every buffer
// mode; a devmode of the other driver type is not.
TEST_F(SampleSyncTest, OwnDevmodesAreThisModelsInEveryBufferMode) {
  for (uint16_t mode = 0; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    SettingsInstance* inst = Create(mode);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(ItemGetValue(inst, Item::zdmDriverType), 1u);
    EXPECT_EQ(ItemGetValue(inst, Item::zdmMachineID), ModelGetRecord()->modelClass);
    EXPECT_EQ(DevmodeIsPrivateValid(inst->buffer), 1);
    EXPECT_EQ(DevmodeIsSameModel(inst->buffer), 1);
    EXPECT_EQ(DevmodeIsPrivateUsable(inst->buffer), 1);
    std::vector<uint8_t> other(inst->buffer, inst->buffer + 1236);
    ItemWriteIn(other.data(), ItemFind(inst, Item::zdmDriverType), 0);
    EXPECT_EQ(DevmodeIsPrivateValid(other.data()), 0);
    InstDestroy(inst, kInstReleaseDestroy);
  }
}

// A4 from the model's rows: each resolution has its portrait row, landscape
// takes the portrait row turned; the public length and width are the
// model's millimetres in 0.1 mm, and the output paper follows the input.
TEST_F(SampleSyncTest, PushTakesTheModelsA4Metrics) {
  Make();
  struct Case {
    short dpi, orientation;
    std::vector<int32_t> geometry;  // items 40 to 45
    short length, width;
  };
  const Case cases[] = {
      {600, 1, {7014, 4960, 6778, 4724, 118, 118}, 2970, 2100},
      {300, 1, {3507, 2480, 3389, 2362, 59, 59}, 2970, 2100},
      {1200, 1, {14028, 9920, 13556, 9448, 236, 236}, 2970, 2100},
      {600, 2, {4960, 7014, 4724, 6778, 118, 118}, 2100, 2970},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + (c.orientation == 2 ? " landscape" : " portrait"));
    Page(9, c.dpi, c.orientation);
    Cur().dmPaperLength = Cur().dmPaperWidth = 0;
    for (uint32_t id = 40; id <= 52; ++id) Set(id, 0);
    Set(46, 1024);
    Push(DM_PAPERSIZE | DM_PRINTQUALITY | DM_ORIENTATION);
    EXPECT_EQ(Get(38), c.dpi);
    EXPECT_EQ(Get(39), c.dpi);
    EXPECT_EQ(Items(40, 6), c.geometry);
    EXPECT_EQ(Items(47, 6), c.geometry);
    EXPECT_EQ(Cur().dmPaperLength, c.length);
    EXPECT_EQ(Cur().dmPaperWidth, c.width);
    EXPECT_EQ(Cur().dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH), DWORD{DM_PAPERSIZE});
    EXPECT_EQ(Cur().dmPaperSize, 9);
  }
}

// Paper 256 takes its size from items 340 and 341 through slot 10 and
// output paper 448 from items 344 and 345 through slot 11; the model's row
// of the user size gives the margins (x 100, y 120).
TEST_F(SampleSyncTest, StandardCustomSizesGoThroughTheirSlots) {
  Make();
  Set(340, 6000);   // width, 1200-dpi dots
  Set(341, 12000);  // length
  Set(344, 5000);
  Set(345, 8000);
  Set(46, 448);
  Page(256, 600, 1);
  Push(DM_PAPERSIZE | DM_PRINTQUALITY | DM_ORIENTATION);
  EXPECT_EQ(Get(921), 6000);
  EXPECT_EQ(Get(922), 12000);
  EXPECT_EQ(Items(40, 6), (std::vector<int32_t>{6000, 3000, 6000 - 240, 3000 - 200, 100, 120}));
  EXPECT_EQ(Cur().dmPaperLength, Tenths(12000));
  EXPECT_EQ(Cur().dmPaperWidth, Tenths(6000));
  EXPECT_EQ(Cur().dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH),
            DWORD{DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH});
  EXPECT_EQ(Cur().dmPaperSize, 256);  // an offered paper: the closing pass keeps it
  EXPECT_EQ(Get(85), 0);
  EXPECT_EQ(Get(916), 5000);
  EXPECT_EQ(Get(917), 8000);
  EXPECT_EQ(Items(47, 6), (std::vector<int32_t>{4000, 2500, 4000 - 240, 2500 - 200, 100, 120}));
}

// The sides of a custom size are held inside the model's limits (width
// 3306-14030, length 6992-20408 dots) as the display units can express
// them; the slot itself keeps what it holds.
TEST_F(SampleSyncTest, CustomSidesAreClampedToTheModelLimits) {
  Make();
  int32_t lo = 0, hi = 0, wlo = 0, whi = 0;
  ASSERT_EQ(ItemFreeSizeLimits(inst_, Item::wdmFreeSizeLength, &lo, &hi), 1);
  ASSERT_EQ(ItemFreeSizeLimits(inst_, Item::wdmFreeSizeWidth, &wlo, &whi), 1);
  const int32_t longest = ItemUnitsToDots(inst_, 0, hi);
  const int32_t narrowest = ItemUnitsToDots(inst_, 0, wlo);
  EXPECT_LE(longest, 20408);
  EXPECT_GT(longest, 20300);
  EXPECT_GE(narrowest, 3306);
  EXPECT_LT(narrowest, 3400);
  Set(340, 1000);
  Set(341, 30000);
  Set(46, 1024);
  Page(256, 600, 1);
  Push(DM_PAPERSIZE | DM_PRINTQUALITY);
  EXPECT_EQ(Get(922), 30000);
  EXPECT_EQ(Get(921), 1000);
  EXPECT_EQ(Get(40), At(static_cast<uint32_t>(longest), 600));
  EXPECT_EQ(Get(41), At(static_cast<uint32_t>(narrowest), 600));
  EXPECT_EQ(Cur().dmPaperLength, Tenths(static_cast<uint32_t>(longest)));
  EXPECT_EQ(Cur().dmPaperWidth, Tenths(static_cast<uint32_t>(narrowest)));
  EXPECT_EQ(Get(85), 0);
  // Output paper 1024 with a custom source paper copies the source geometry.
  EXPECT_EQ(Items(47, 6), Items(40, 6));
}

// A user custom size saved into slot 2 by one instance is what the next
// instance's push loads for paper 386.
TEST_F(SampleSyncTest, SavedUserSlotIsLoadedByThePush) {
  Make();
  ItemSetString(inst_, ItemFind(inst_, Item::wdmFreeSizeName), u"Card");
  ItemSetCodeById(inst_, Item::wdmFreeSizeWidth, 5000);
  ItemSetCodeById(inst_, Item::wdmFreeSizeLength, 9000);
  ItemSetValue(inst_, Item::wdmFreeSizeTray, 2);
  ItemSetValue(inst_, Item::wdmFreeSizeOrient, 1);
  ListSaveFreeSize(inst_, 2);
  InstDestroy(inst_, kInstReleaseDestroy);
  Make();
  ASSERT_EQ(Get(921), 0);
  Set(46, 1024);
  Page(386, 600, 1);
  Push(DM_PAPERSIZE | DM_PRINTQUALITY);
  EXPECT_EQ(Get(921), 5000);
  EXPECT_EQ(Get(922), 9000);
  WCHAR name[40] = {};
  ItemGetString(inst_, ItemFind(inst_, Item::wdmSrcFreeSizeName), name);
  EXPECT_EQ(std::u16string(name), u"Card");
  EXPECT_EQ(Items(40, 6), (std::vector<int32_t>{4500, 2500, 4500 - 240, 2500 - 200, 100, 120}));
  EXPECT_EQ(Cur().dmPaperLength, Tenths(9000));
  EXPECT_EQ(Cur().dmPaperWidth, Tenths(5000));
  EXPECT_EQ(Cur().dmPaperSize, 386);
  EXPECT_EQ(Items(47, 6), Items(40, 6));
}

// The item store's re-derivation after a paper change takes a landscape
// custom size across; the turned model row swaps the margins. Only the
// printer-interface DLL leaves the public length and width exchanged.
TEST_F(SampleSyncTest, PaperChangeOfALandscapeCustomSize) {
  Make();
  const struct { SettingsFlavour flavour; int32_t length, width; } cases[] = {
      {SettingsFlavour::Api, Tenths(12000), Tenths(6000)},
      {SettingsFlavour::Graphics, Tenths(12000), Tenths(6000)},
      {SettingsFlavour::Interface, Tenths(6000), Tenths(12000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flavour));
    SettingsSetFlavour(c.flavour);
    Set(340, 6000);
    Set(341, 12000);
    Set(46, 1024);
    Set(38, 600);
    Set(39, 600);
    Cur().dmPaperSize = 256;
    Cur().dmOrientation = 2;
    Cur().dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    ItemAfterPaperChange(inst_, 1);
    const std::vector<int32_t> turned{3000, 6000, 3000 - 200, 6000 - 240, 120, 100};
    EXPECT_EQ(Items(40, 6), turned);
    EXPECT_EQ(Items(47, 6), turned);
    EXPECT_EQ(Cur().dmPaperLength, c.length);
    EXPECT_EQ(Cur().dmPaperWidth, c.width);
    EXPECT_EQ(Cur().dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), DWORD{DM_PAPERLENGTH | DM_PAPERWIDTH});
  }
}

// The first resource string an instance loads fixes its resource module:
// the text defaults of a new instance already load in the language of the
// printer's help file, not in the language of an unset language item.
TEST_F(SampleSyncTest, TextDefaultsLoadInTheHelpFilesLanguage) {
  const std::string modules = TestBuildDir() + "/modules/";
  ASSERT_TRUE(HostInstallModule(modules + "ZELTRSGM.so", HostDriverFolder(), u"ZELTRSGM.DLL"));
  ASSERT_TRUE(HostInstallModule(modules + "ZELTRSUS.so", HostDriverFolder(), u"ZELTRSJP.DLL"));
  const std::u16string help = u"ZELTHLPgm.CHM";
  std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(help.c_str()),
                          reinterpret_cast<const BYTE*>(help.c_str() + help.size() + 1));
  ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"HelpFileName", REG_SZ, bytes));
  Make();
  EXPECT_EQ(Get(169), 4);
  EXPECT_EQ(Get(170), 4);
  WCHAR text[260] = {};
  ResLoadString(inst_, 752, text, 260, 0);
  EXPECT_EQ(std::u16string(text), u"Eigenes Papierformat");
}

// User quality sets: items 176 and 179 name the "QualityList%d" key of the
// printer's section, whose settings file the push loads; set 160 is read
// from "QualityList128" by the printer-interface and graphics DLLs only, and
// under merge flag 0x80000 the set's name comes along, except in the
// graphics DLL.
TEST_F(SampleSyncTest, UserQualitySetByFlavour) {
  // A region-3 item of the quality sets: the load (flags 0x1010) reads only those.
  constexpr uint32_t kQualityItem = 928;
  Make();
  WCHAR folder[MAX_PATH] = {};
  ASSERT_GT(PathGetSettingsFolder(inst_, folder, MAX_PATH), 0);
  const std::u16string ini = PathGetSettingsIni(inst_);
  const std::u16string section = IniGetPrinterSection(inst_);
  for (const char16_t* key : {u"QualityList128", u"QualityList1"}) {
    const std::u16string path = std::u16string(folder) + u"\\" + key + u".yst";
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, path.c_str(), ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), (std::u16string(key) + u"Name").c_str(),
                                           key, ini.c_str()));
    Set(kQualityItem, 7);
    ListSaveQualityByKey(inst_, key);
  }
  struct Case {
    SettingsFlavour flavour;
    int32_t macro;
    bool loads;
    const char16_t* name;
  };
  const Case cases[] = {
      {SettingsFlavour::Api, 160, false, u""},
      {SettingsFlavour::Interface, 160, true, u"QualityList128"},
      {SettingsFlavour::Graphics, 160, true, u""},
      {SettingsFlavour::Api, 33, true, u"QualityList1"},
      {SettingsFlavour::Graphics, 33, true, u""},
      {SettingsFlavour::Interface, 40, false, u""},
      {SettingsFlavour::Graphics, 31, false, u""},
      {SettingsFlavour::Graphics, 40, false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.flavour)) + " macro " + std::to_string(c.macro));
    SettingsSetFlavour(c.flavour);
    Set(kQualityItem, 0);
    ItemSetString(inst_, ItemFind(inst_, Item::wdmUserSetName), u"");
    Set(176, 1);
    Set(179, c.macro);
    inst_->state->mergeFlags = 0x80000;
    DevmodeLoadUserQualitySet(inst_);
    EXPECT_EQ(Get(kQualityItem), c.loads ? 7 : 0);
    WCHAR name[80] = {};
    ItemGetString(inst_, ItemFind(inst_, Item::wdmUserSetName), name);
    EXPECT_EQ(std::u16string(name), c.name);
  }
  // Without merge flag 0x80000 the name stays; with item 176 off nothing loads.
  SettingsSetFlavour(SettingsFlavour::Interface);
  Set(kQualityItem, 0);
  Set(179, 160);
  inst_->state->mergeFlags = 0;
  DevmodeLoadUserQualitySet(inst_);
  EXPECT_EQ(Get(kQualityItem), 7);
  WCHAR name[80] = {};
  ItemGetString(inst_, ItemFind(inst_, Item::wdmUserSetName), name);
  EXPECT_EQ(std::u16string(name), u"");
  Set(kQualityItem, 0);
  Set(176, 0);
  DevmodeLoadUserQualitySet(inst_);
  EXPECT_EQ(Get(kQualityItem), 0);
}

}  // namespace
