// The support checks of the driver API over sessions of the sample printer.
#include "api/src/api_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/src/drv_session.h"
#include "api/tests/api_fixture_test.h"
#include "platform/desktop_fonts.h"
#include "platform/profile.h"
#include "settings/instance/instance_create.h"
#include "settings/model/constant_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/paths.h"
#include "settings/storage/setting_lists.h"

namespace {

// Tests get their sessions through Session(), which notes each handle so that TearDown can close
// it even after a failed assertion.
class ApiChecks : public ApiPrinterTest {
 protected:
  void TearDown() override {
    // The sessions are closed before the base fixture takes down the printer they were opened on.
    for (uint32_t h : handles_) ZELTDrvDisable(h);
    ApiPrinterTest::TearDown();
  }
  SettingsInstance* Session() {
    const uint32_t h = ZELTDrvEnable(kPrinter);
    if (h == 0) return nullptr;
    // The handle is noted before it is turned into a session, so it is closed even if that step
    // gives null.
    handles_.push_back(h);
    return ApiSessionFromHandle(h);
  }
  std::vector<uint32_t> handles_;
};

TEST(ApiColorObjects, EachObjectHasItsItem) {
  struct Case {
    uint16_t item;
    uint32_t object;
    uint16_t answer;
  };
  // Besides plain rows, the cases cover an item outside the table (144), an unknown object (5) and
  // item 0, which meets the row that ends the search.
  const Case cases[] = {
      {138, kColorObjectLine, 971}, {144, kColorObjectText, 144}, {138, 5, 138},
      {137, kColorObjectText, 967}, {143, kColorObjectImage, 987}, {163, kColorObjectLine, 1059},
      {0, kColorObjectText, 0},
  };
  // A null session will do, because the table alone decides the answer.
  for (const Case& c : cases) EXPECT_EQ(ApiColorObjectItem(nullptr, c.item, c.object), c.answer) << c.item;
  // Types 0 and 4 lie just outside the range on either side.
  for (uint32_t type = 0; type <= 4; ++type) EXPECT_EQ(ApiDuplexTypeHasMargin(type), type >= 1 && type <= 3 ? 1 : 0);
}

TEST_F(ApiChecks, TheColorItemFollowsTheAdjustedObject) {
  SettingsInstance* s = Session();
  ASSERT_NE(s, nullptr);
  ItemSetValue(s, Item::zdmAdjustMode, 0);
  // The object is set while the mode is still 0, so the first expectation shows that the object is
  // ignored and not merely unset.
  ItemSetValue(s, Item::zdmAdjustObject, kColorObjectImage);
  EXPECT_EQ(ApiColorItemForObject(s, Item::zdmBrightness), Item::zdmBrightness);
  ItemSetValue(s, Item::zdmAdjustMode, 1);
  // 972 is the image column of the row for item 138.
  EXPECT_EQ(ApiColorItemForObject(s, Item::zdmBrightness), 972);
}

TEST_F(ApiChecks, FontsAreTrueTypeFacesThatAreNotVertical) {
  SettingsInstance* s = Session();
  ASSERT_NE(s, nullptr);
  // The vertical face is installed as TrueType, so its 0 below comes from the "@" rule and not
  // from a missing font.
  ASSERT_TRUE(HostAddFont(u"@FaceT", TRUETYPE_FONTTYPE));
  ASSERT_TRUE(HostAddFont(u"FaceR", RASTER_FONTTYPE));
  ASSERT_TRUE(HostAddFont(u"FaceT", TRUETYPE_FONTTYPE));
  struct Case {
    const char* face;
    int installed;
  };
  // "facet" checks case, "Face" checks that a prefix is not enough, and the empty name must not
  // match just any face.
  const Case cases[] = {{"@FaceT", 0}, {"FaceR", 0}, {"FaceT", 1}, {"facet", 0}, {"Face", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(IsFontInstalled(s, c.face), c.installed) << c.face;
  EXPECT_EQ(IsFontInstalled(s, nullptr), 0);
  // Only the first GetDC call fails; the same question then succeeds, which shows that the failure
  // is not remembered.
  HostFaultSet("GetDC", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(IsFontInstalled(s, "FaceT"), 0);
  EXPECT_EQ(IsFontInstalled(s, "FaceT"), 1);
}

TEST_F(ApiChecks, OptionsOfAListItemAreItsSelectableValues) {
  SettingsInstance* s = Session();
  ASSERT_NE(s, nullptr);
  // The media list of the sample model: plain, recycled, thick, transparency.
  const std::vector<uint16_t> codes = {10, 11, 15, 13};
  // There are twice as many slots as options, filled with a marker, so a write past the fourth
  // value shows up in the check of slot 4.
  std::vector<uint16_t> values(8, 0xFFFF);
  ASSERT_EQ(EnumItemOptions(s, nullptr, Item::zdmMediaType, 0), 4);
  ASSERT_EQ(EnumItemOptions(s, values.data(), Item::zdmMediaType, 0), 4);
  for (size_t i = 0; i < codes.size(); ++i) {
    const ConstantEntry* entry = ConstantFindByCode(Item::zdmMediaType, codes[i]);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(values[i], entry->value) << i;
    // Each value is turned back into its code, so the two functions must agree on the constant
    // rows they use.
    EXPECT_EQ(ApiOptionCodeForValue(s, Item::zdmMediaType, entry->value), codes[i]);
  }
  EXPECT_EQ(values[4], 0xFFFF);
  EXPECT_EQ(ApiOptionCodeForValue(s, Item::zdmMediaType, 0xABCD), 0);
  // Names: the resource string of each option code.
  std::vector<WCHAR> names(4 * 40, u'#');
  ASSERT_EQ(EnumItemOptionNames(s, names.data(), 40, Item::zdmMediaType, 0), 4);
  EXPECT_EQ(std::u16string(names.data()), u"Plain paper");
  // The fourth name starts at character 3 * 40 = 120, which checks the distance between slots.
  EXPECT_EQ(std::u16string(names.data() + 3 * 40), u"Transparency");
  // No feature, or not a PickOne list with options.
  EXPECT_EQ(EnumItemOptions(s, nullptr, Item::zdmAdjustMode, 0), -1);
  EXPECT_EQ(EnumItemOptions(s, nullptr, Item::dmCopies, 0), -1);
  EXPECT_EQ(EnumItemOptionNames(s, nullptr, 40, Item::dmCopies, 0), -1);
  // Here 0 stands for a resolution list with options and not for a failure.
  EXPECT_EQ(StatusResolutionKind(s), 0);
}

TEST_F(ApiChecks, FeaturesAreOfferedWhenTheModelHasThemOnAPage) {
  SettingsInstance* s = Session();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ApiIsFeatureOffered(s, Item::zdmMediaType), 1);
  EXPECT_EQ(ApiIsFeatureOffered(s, Item::zdmAdjustMode), 0);
  EXPECT_EQ(ApiIsItemAllowed(s, Item::zdmMediaType, 0, kApiNotHidden | kApiNotDisabled), 1);
  // Even without flags the answer is 0, because the model lacks the feature itself.
  EXPECT_EQ(ApiIsItemAllowed(s, Item::zdmAdjustMode, 0, 0), 0);
  // The same feature is offered when all dialogs are searched, so this 0 comes from the unknown
  // dialog alone.
  EXPECT_EQ(ApiIsFeatureOfferedOnPage(s, Item::zdmMediaType, 4242), 0);
  EXPECT_EQ(ApiIsControlUsable(s, 4242, 1, 0), 0);
}

TEST_F(ApiChecks, ThePresetFeatureIsTheDocumentPagesWhileThatPageShows) {
  // The model is put in place before the session opens, so that the session works from it.
  ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), "api_preset_page.zmd"));
  SettingsInstance* s = Session();
  ASSERT_NE(s, nullptr);
  const uint8_t* page = ModelFeatureByKeyword(387, s);  // KVD_IDC_PRESET_ICONLIST on dialog 1001
  const uint8_t* plain = ModelGetFeature(Item::zdmPresetNo, s);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(plain, nullptr);
  // If both nodes were the same, the comparisons below would pass whichever way FindItemNode went.
  ASSERT_NE(page, plain);
  EXPECT_EQ(FindItemNode(Item::zdmPresetNo, s), page);
  ItemSetCodeById(s, Item::zdmMediaType, 15);  // thick media hide the preset page
  EXPECT_EQ(FindItemNode(Item::zdmPresetNo, s), plain);
  // Going back to plain media must bring the page's node back, so the choice is made anew on each
  // call.
  ItemSetCodeById(s, Item::zdmMediaType, 10);
  EXPECT_EQ(FindItemNode(Item::zdmPresetNo, s), page);
  // Items outside the control map take their model feature.
  EXPECT_EQ(FindItemNode(Item::zdmMediaType, s), ModelGetFeature(Item::zdmMediaType, s));
  EXPECT_EQ(FindItemNode(Item::zdmAdjustMode, s), nullptr);
}

TEST_F(ApiChecks, HiddenAndDisabledOptionsAreLeftOutOnRequest) {
  ASSERT_TRUE(InstallDriverFiles(HostDriverFolder(), "api_preset_page.zmd"));
  SettingsInstance* s = Session();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(EnumItemOptions(s, nullptr, Item::zdmMediaType, 0), 3);
  // At first no option is hidden or disabled, so the flag changes nothing; this is the base for
  // the count of 2 below.
  EXPECT_EQ(EnumItemOptions(s, nullptr, Item::zdmMediaType, kApiNotHidden), 3);
  ItemSetCodeById(s, Item::zdmMediaType, 13);  // transparencies hide thick media
  std::vector<uint16_t> values(3, 0);
  EXPECT_EQ(EnumItemOptions(s, values.data(), Item::zdmMediaType, kApiNotHidden), 2);
  // Slot 1 shows that the kept values close up without leaving a gap for the hidden option.
  EXPECT_EQ(values[1], ConstantFindByCode(Item::zdmMediaType, 13)->value);
  EXPECT_EQ(EnumItemOptions(s, nullptr, Item::zdmMediaType, 0), 3);
  EXPECT_EQ(ApiIsItemAllowed(s, Item::zdmMediaType, 15, kApiNotHidden), 0);
  // The option still exists while hidden: without flags it is allowed, and the count above stays
  // 3.
  EXPECT_EQ(ApiIsItemAllowed(s, Item::zdmMediaType, 15, 0), 1);
}

TEST_F(ApiChecks, RollBackCopiesPutTheSettingsBack) {
  SettingsInstance* s = Session();
  ASSERT_NE(s, nullptr);
  const uint64_t copies = ItemGetValue(s, Item::dmCopies);
  // One item from each copied part is followed, since the devmode and the work items are saved and
  // restored separately.
  const uint64_t num = ItemGetValue(s, Item::wdmChapterNum);
  uint8_t* devmode = SnapshotDevmode(s);
  uint8_t* work = ApiSnapshotWorkItems(s);
  ASSERT_NE(devmode, nullptr);
  ASSERT_NE(work, nullptr);
  ItemSetValue(s, Item::dmCopies, copies + 3);
  ItemSetValue(s, Item::wdmChapterNum, num + 2);
  // Restoring also releases the copy, which is why the variable is given a new one before it is
  // used again.
  RestoreDevmodeSnapshot(s, devmode, 1);
  EXPECT_EQ(ItemGetValue(s, Item::dmCopies), copies);
  ApiRestoreWorkItems(s, work, 1);
  EXPECT_EQ(ItemGetValue(s, Item::wdmChapterNum), num);
  // Without restore the copy is only dropped.
  devmode = SnapshotDevmode(s);
  ItemSetValue(s, Item::dmCopies, copies + 5);
  RestoreDevmodeSnapshot(s, devmode, 0);
  EXPECT_EQ(ItemGetValue(s, Item::dmCopies), copies + 5);
  // A null copy is accepted, so a caller may pass on the result of a failed snapshot.
  RestoreDevmodeSnapshot(s, nullptr, 1);
}

TEST_F(ApiChecks, TheActionWordIsStoredWholeAndTheItemPutBack) {
  SettingsInstance* s = Session();
  ASSERT_NE(s, nullptr);
  // Items 211 to 226 are the sixteen bits of one word.
  for (uint16_t id = Item::zdmActionSecurity; id <= Item::zdmAction15; ++id) ItemSetValue(s, id, 0);
  // The two bits set here count 1 and 4, which gives the stored word 5 expected below; storing
  // only the item's own bit would give 1.
  ItemSetValue(s, Item::zdmActionSecurity, 1);
  ItemSetValue(s, Item::zdmActionStored, 1);
  SettingItem* item = ItemFind(s, Item::zdmActionSecurity);
  ASSERT_NE(item, nullptr);
  // A full copy of the descriptor, so the comparison after the store notices a name or attribute
  // left changed.
  const SettingItem before = *item;
  const std::u16string file = PathGetSettingsIni(s);
  const std::u16string section = IniGetPrinterSectionCached(s);
  HANDLE printer = nullptr;
  ASSERT_EQ(ApiOpenPrinter(s, &printer, nullptr), 1);
  EXPECT_EQ(ApiStoreActionWord(printer, s, item, file.c_str()), 1);
  ApiClosePrinter(s, printer);
  EXPECT_EQ(std::memcmp(item, &before, sizeof before), 0);
  WCHAR value[32] = {};
  // The value is read straight from the file, so the check does not depend on the item code under
  // test.
  GetPrivateProfileStringW(section.c_str(), u"zdmAction", u"", value, 32, file.c_str());
  EXPECT_EQ(std::u16string(value), u"5");
  // A null item is turned away before the printer is used, so a null printer does no harm here.
  EXPECT_EQ(ApiStoreActionWord(nullptr, s, nullptr, file.c_str()), 0);
}

TEST_F(ApiChecks, JobValueBitsNameTheirItems) {
  const std::pair<uint32_t, uint16_t> rows[] = {
      {kJobValueUserCode, Item::zdmUserCode},       {kJobValueOwnerName, Item::zdmOwnerName},
      {kJobValueJobPassword, Item::zdmJOBPassword}, {kJobValueUserId, Item::zdmUserID},
      {kJobValueDocumentName, Item::zdmDocumentName}, {kJobValueTelNo, Item::zdmTelNo},
      {kJobValueTelLine, Item::zdmTelLine},         {kJobValueStoredPassword, Item::zdmStoredPassword},
      {kJobValueAuthUserName, Item::wdmAuthenticationUserName},
      {kJobValueAuthPassword, Item::wdmAuthenticationPassword},
      {kJobValueAuthNetworkKey, Item::wdmAuthenticationNetworkKey},
  };
  uint32_t all = 0;
  for (const auto& [bit, item] : rows) {
    EXPECT_EQ(ApiJobValueItem(bit), item);
    all |= bit;
  }
  // All eleven bits together make 0x38ff; without the telephone bits 0x20 and 0x40 that leaves
  // 0x389f.
  EXPECT_EQ(all & ~(kJobValueTelNo | kJobValueTelLine), kJobValuesOfDevmode);
  // 0x100 lies in the gap between the defined bits, so it has no item.
  EXPECT_EQ(ApiJobValueItem(0x100), 0);
}

TEST_F(ApiChecks, ColourMatchingEntriesComeFromTheLanguageSection) {
  SettingsInstance* s = Session();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ApiCmmEntryCount(s), 0);
  const std::u16string file = PathGetSettingsIni(s);
  // The count is written while the session is already open, so the next answer shows that the file
  // is read again.
  ASSERT_TRUE(WritePrivateProfileStringW(InstGetLanguageSection(s), u"CmmCount", u"2", file.c_str()));
  EXPECT_EQ(ApiCmmEntryCount(s), 2);
  // With no room for a name the call must fail, even though the count now says that entry 0
  // exists.
  EXPECT_EQ(ApiLoadCmmEntry(s, 0, nullptr, 0), 0);
}

TEST_F(ApiChecks, TheLoadShareConditionIsNotDefined) {
  SettingsInstance* s = Session();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ApiLoadShareConflicts(s), 0);
  EXPECT_EQ(ApiIsTerminalServer(s), 0);
  // The first answer was 0 with the item untouched, so this change alone turns the result to 1.
  ItemSetValue(s, Item::zdmTSE, 1);
  EXPECT_EQ(ApiIsTerminalServer(s), 1);
  ItemSetValue(s, Item::zdmUseUserMacro, 1);
  ItemSetValue(s, Item::zdmUserPrintMacro, 160);
  EXPECT_EQ(ApiIsUserQualitySet(s), 1);
  // The user macro stays switched on, so only the number 161 can make the answer 0.
  ItemSetValue(s, Item::zdmUserPrintMacro, 161);
  EXPECT_EQ(ApiIsUserQualitySet(s), 0);
  // Nothing in this test writes a watermark kind, so the settings the session starts with must
  // already hold one.
  EXPECT_EQ(ApiHasEditedWatermark(s), 1);
}

}  // namespace
