// The project's resource modules read through the caption code together with
// the real feature modules: every language carries every string, custom-size
// captions honour the tray limits, range captions of the custom-size dialogs,
// colour-matching names, and the Japanese module's default font face in the
// default devmode.
#include "settings/model/module_codes.h"
#include "settings/storage/resource_strings.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/module_fixture_test.h"
#include "settings/instance/instance_create.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/item_names.h"
#include "settings/model/rule_messages.h"
#include "settings/settings_flavour.h"
#include "settings/storage/resource_fixture_test.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// "ＭＳ Ｐゴシック", the default face of the Japanese user interface.
const std::u16string kJapaneseFace = u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";

// Language ids of item 169.
constexpr uint32_t kJapanese = 0;
constexpr uint32_t kEnglish = 1;
constexpr uint32_t kGerman = 4;  // written with a decimal comma

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

void InstallResourceModules() {
  for (const char* code : {"US", "GM", "JP"}) {
    const std::string module = std::string("ZELTRS") + code;
    InstallResourceModule(module, std::u16string(module.begin(), module.end()) + u".DLL");
  }
}

// A hand-made instance of the sample model whose resource DLL follows the
// language setting, with the three resource modules in the driver folder.
class ResourceModuleTest : public ModulePrinterTest {
 protected:
  void SetUp() override {
    ModulePrinterTest::SetUp();
    ASSERT_TRUE(image_.ok);
    inst_.image = image_.image();
    InstallResourceModules();
  }
  void TearDown() override {
    UcfTermModules(&inst_);
    UcfSetModuleTableForTest(nullptr, 0);
    ResFreeLibrary(&inst_);
    inst_.image = nullptr;
    ModulePrinterTest::TearDown();
  }
  // The DLL keeps the language it was loaded with; a new language needs a
  // fresh load.
  void Language(uint32_t id) {
    ResFreeLibrary(&inst_);
    ItemSetValue(&inst_, Item::zdmLanguageID, id);
  }
  void SetMetric(bool metric) { ItemSetValue(&inst_, Item::zdmDspUnit, metric ? 0 : 1); }
  std::u16string Load(uint32_t id, int size = 260, int decorate = 1) {
    return LoadResourceText(&inst_, id, size, decorate);
  }
  // Every cut of the caption is its completed text cut to the buffer.
  void ExpectAtEverySize(uint32_t id, const std::u16string& full) {
    EXPECT_EQ(Load(id), full) << id;
    for (size_t size = 1; size <= full.size() + 1; ++size) {
      EXPECT_EQ(Load(id, static_cast<int>(size)), full.substr(0, size - 1)) << id << " in " << size;
    }
  }
  void SetSlot(int slot, const char* name, int32_t widthUnits, int32_t lengthUnits, int16_t tray, int16_t orient) {
    FreeSizeSlot& s = state_->freeSizeSlots[slot];
    std::snprintf(s.userName, sizeof s.userName, "%s", name);
    s.width = ItemUnitsToDots(&inst_, 0, widthUnits);
    s.length = ItemUnitsToDots(&inst_, 0, lengthUnits);
    s.tray = tray;
    s.orientation = orient;
  }
  // The ids of the English module's string table.
  std::vector<uint32_t> EnglishIds() {
    HMODULE module = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
    EXPECT_NE(module, nullptr);
    std::vector<uint32_t> ids;
    auto get = reinterpret_cast<ZeltGetResourcesFn>(GetProcAddress(module, ZELT_RESOURCE_EXPORT));
    if (get != nullptr) {
      const ZeltResourceTable* table = get();
      for (DWORD i = 0; i < table->stringCount; ++i) ids.push_back(table->strings[i].id);
    }
    FreeLibrary(module);
    return ids;
  }

  FixedImage image_{StoredImage(ReadFixture("sample.zmd"))};
};

TEST_F(ResourceModuleTest, EveryLanguageCarriesEveryString) {
  const std::vector<uint32_t> ids = EnglishIds();
  const std::set<uint32_t> english(ids.begin(), ids.end());
  ASSERT_EQ(english.size(), ids.size()) << "an id twice in the English module";
  // The captions of the caption table and the texts of the rules' messages
  // are all in the English module.
  for (const CaptionDecoration& row : ResCaptionTable()) {
    if (row.stringId != 0) {
      EXPECT_TRUE(english.count(row.stringId)) << row.stringId;
    }
  }
  ASSERT_EQ(RuleMessageCount(nullptr), kRuleMessageCount);
  for (int n = 0; n < kRuleMessageCount; ++n) {
    EXPECT_TRUE(english.count(RuleMessageAt(nullptr, n)->stringId)) << RuleMessageAt(nullptr, n)->name;
  }

  std::u16string customPaper[3];
  int languageIndex = 0;
  for (uint32_t language : {kEnglish, kGerman, kJapanese}) {
    SCOPED_TRACE(language);
    Language(language);
    for (uint32_t id : ids) {
      const std::u16string text = Load(id, 1025, 0);
      EXPECT_FALSE(text.empty()) << id;
      if (id >= 13273 && id <= 13276) {
        // Two text fields and no other percent sign.
        size_t fields = 0;
        size_t percents = 0;
        for (size_t i = 0; i < text.size(); ++i) {
          if (text[i] != u'%') continue;
          ++percents;
          if (i + 1 < text.size() && text[i + 1] == u's') ++fields;
        }
        EXPECT_EQ(fields, 2u) << id;
        EXPECT_EQ(percents, 2u) << id;
      }
      if (id == 153 || id == 154) {
        EXPECT_LE(text.size(), 16u) << id;
      }
    }
    customPaper[languageIndex++] = Load(752, 260, 0);
  }
  EXPECT_EQ(customPaper[0], u"Custom paper size");
  EXPECT_EQ(customPaper[1], u"Eigenes Papierformat");
  EXPECT_EQ(customPaper[2], u"\u30E6\u30FC\u30B6\u30FC\u5B9A\u7FA9\u7528\u7D19\u30B5\u30A4\u30BA");
}

TEST_F(ResourceModuleTest, CustomSizeCaptionsShowSizesWithinTheTraysLimits) {
  SetMetric(true);
  // The bypass tray (4) fed short edge first takes 148 to 297 mm either way;
  // tray 1 has no limits.
  struct Case {
    uint32_t language;
    const char* name;
    int32_t width;
    int32_t length;
    int16_t tray;
    int16_t orient;
    const char16_t* caption;
  } cases[] = {
      {kEnglish, "A", 2100, 2970, 4, 2, u"A(210.0 x 297.0mm)"},
      {kGerman, "A", 2100, 2970, 4, 2, u"A(210,0 x 297,0mm)"},
      {kEnglish, "Wide", 3500, 4000, 4, 2, u"Wide(297.0 x 297.0mm)"},  // above the maximum
      {kEnglish, "Tiny", 500, 1000, 4, 2, u"Tiny(148.0 x 148.0mm)"},   // below the minimum
      {kEnglish, "Free", 3500, 5000, 1, 2, u"Free(350.0 x 500.0mm)"},  // no limits
      {kGerman, "Lang", 2100, 6000, 4, 1, u"Lang(210,0 x 432,0mm)"},   // long edge: up to 432 mm
  };
  for (const Case& c : cases) {
    Language(c.language);
    SetSlot(3, c.name, c.width, c.length, c.tray, c.orient);
    EXPECT_EQ(Load(112), c.caption) << c.name;
  }
  // Inches: hundredths, with the module's inch name.
  SetMetric(false);
  Language(kEnglish);
  SetSlot(0, "Letter", 850, 1100, 4, 2);
  EXPECT_EQ(Load(109), u"Letter(8.50 x 11.00in)");
  SetSlot(0, "Big", 1300, 1100, 4, 2);
  EXPECT_EQ(Load(109), u"Big(11.69 x 11.00in)");
  Language(kGerman);
  EXPECT_EQ(Load(109), u"Big(11,69 x 11,00Zoll)");
}

TEST_F(ResourceModuleTest, RangeCaptionsOfTheCustomSizeDialogs) {
  // Tray 4 long edge first, tray 11 long edge first and tray 4 short edge
  // first, through the items each dialog reads.
  ItemSetValue(&inst_, Item::wdmFreeSizeTray, 4);
  ItemSetValue(&inst_, Item::wdmFreeSizeOrient, 1);
  ItemSetValue(&inst_, Item::zdmPaperFreeSizeTray, 11);
  ItemSetValue(&inst_, Item::zdmPaperFreeSizeOrient, 1);
  ItemSetValue(&inst_, Item::zdmPrintFreeSizeTray, 4);
  ItemSetValue(&inst_, Item::zdmPrintFreeSizeOrient, 2);
  struct Case {
    uint16_t dialog;
    uint32_t inputType;  // item 1019: 1 the paper size, else the print size
    uint32_t language;
    bool metric;
    uint32_t id;
    const char16_t* caption;
  } cases[] = {
      {1017, 0, kEnglish, true, 13273, u"Length: 148 to 432"},
      {1017, 0, kEnglish, true, 13276, u"Width 70 - 297"},
      {1017, 0, kEnglish, false, 13274, u"Length 5.83 - 17.00"},
      {1017, 0, kEnglish, false, 13275, u"Width: 2.76 to 11.69"},
      {1017, 0, kGerman, true, 13273, u"L\u00E4nge: 148 bis 432"},
      {1017, 0, kGerman, false, 13273, u"L\u00E4nge: 5,83 bis 17,00"},
      {1017, 0, kGerman, false, 13276, u"Breite 2,76 - 11,69"},
      {1041, 1, kEnglish, true, 13273, u"Length: 182 to 432"},
      {1041, 1, kEnglish, true, 13275, u"Width: 128 to 297"},
      {1041, 1, kEnglish, false, 13274, u"Length 7.17 - 17.00"},
      {1041, 1, kGerman, false, 13275, u"Breite: 5,04 bis 11,69"},
      {1041, 0, kEnglish, true, 13273, u"Length: 148 to 297"},
      {1041, 0, kEnglish, false, 13276, u"Width 5.83 - 11.69"},
      {1041, 0, kGerman, true, 13274, u"L\u00E4nge 148 - 297"},
      {1041, 0, kGerman, false, 13273, u"L\u00E4nge: 5,83 bis 11,69"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.caption));
    inst_.currentDialogId = c.dialog;
    ItemSetValue(&inst_, Item::wdmInputFreeSizeType, c.inputType);
    Language(c.language);
    SetMetric(c.metric);
    ExpectAtEverySize(c.id, c.caption);
  }
}

TEST_F(ResourceModuleTest, ColourMatchingCaptionsNameTheStoredEntries) {
  ASSERT_EQ(UcfInitModules(&inst_), 1);  // the driver's own module table
  Bind(4011, 2823, 915);
  Bind(4011, 2825, 953);
  SetControls(u"Vivid colours", u"vivid.icc");
  ASSERT_EQ(UcfCmmCommand(&inst_, kUcfCommandCmmAddEntry, nullptr), 1);
  SetControls(u"", u"");
  Language(kEnglish);
  ExpectAtEverySize(565, u"Vivid colours");
  // Without the name control the caption stays as the module has it.
  DialogFindControlById(&inst_, DialogFindById(&inst_, 4011), 2823)->controlId = 0;
  EXPECT_EQ(Load(565), u"Colour-matching entry 1");
  Language(kGerman);
  EXPECT_EQ(Load(566), u"Farbabgleich-Eintrag 2");
}

// Instances made as the DLLs make them: the help file's language decides the
// resource DLL, and with it the default font face of the text settings.
class JapaneseDefaultsTest : public ImageInstanceTest {
 protected:
  void SetUp() override {
    ImageInstanceTest::SetUp();
    SettingsSetFlavour(SettingsFlavour::Api);
    InstallModel("sample.zmd");
    InstallResourceModules();
    ASSERT_TRUE(HostSetFact("acp", "932"));  // a Japanese system keeps the face in ANSI items
  }
  void TearDown() override {
    if (created_ != nullptr) InstDestroy(created_, kInstReleaseDestroy);
    ImageInstanceTest::TearDown();
  }
  void SetHelpFile(const std::u16string& name) {
    std::vector<BYTE> bytes((name.size() + 1) * sizeof(char16_t));
    std::memcpy(bytes.data(), name.c_str(), bytes.size());
    ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"HelpFileName", REG_SZ, bytes));
  }
  std::u16string Item(uint32_t id) {
    WCHAR text[64] = {};
    if (ItemGetString(created_, ItemFind(created_, id), text) == nullptr) return u"(none)";
    return text;
  }

  SettingsInstance* created_ = nullptr;
};

TEST_F(JapaneseDefaultsTest, TheHelpFilesLanguagePicksTheFaceAndTheTexts) {
  struct Case {
    const char16_t* helpFile;  // empty: no value
    int japanese;
    const char16_t* customPaper;
  } cases[] = {
      {u"", 0, u"Custom paper size"},
      {u"ZELTHPjp.CHM", 1, u"\u30E6\u30FC\u30B6\u30FC\u5B9A\u7FA9\u7528\u7D19\u30B5\u30A4\u30BA"},
      {u"ZELTHPJP.CHM", 1, u"\u30E6\u30FC\u30B6\u30FC\u5B9A\u7FA9\u7528\u7D19\u30B5\u30A4\u30BA"},
      {u"ZELTHPus.CHM", 0, u"Custom paper size"},
      {u"ZELTHPgm.CHM", 0, u"Eigenes Papierformat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.helpFile));
    if (c.helpFile[0] != 0) SetHelpFile(c.helpFile);
    created_ = InstCreateEx(printer_, printer_, nullptr, 0, kInstKindApiHandle, 0, nullptr, nullptr);
    ASSERT_NE(created_, nullptr);
    EXPECT_EQ(ResIsJapanese(created_), c.japanese);
    const std::u16string face = c.japanese ? kJapaneseFace : u"Arial";
    WCHAR buffer[32] = {};
    FontGetDefaultFace(created_, buffer);
    EXPECT_EQ(std::u16string(buffer), face);
    EXPECT_EQ(Item(115), face);
    EXPECT_EQ(Item(525), face);
    // Building the defaults did not tie the instance to another language's
    // DLL: its texts are the help file's language.
    WCHAR text[64] = {};
    ResLoadString(created_, 752, text, 64, 0);
    EXPECT_EQ(std::u16string(text), c.customPaper);
    InstDestroy(created_, kInstReleaseDestroy);
    created_ = nullptr;
  }
}

}  // namespace
