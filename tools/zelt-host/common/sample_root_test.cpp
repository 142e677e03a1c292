// The full sample printer as a new default host root holds it, and the
// commands of docs/sample-printer.md that try its feature pages: each runs
// on a fresh root and is checked by what it changed.
#include "tools/zelt-host/common/sample_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/zelt-host/print/print_decoded_test.h"
#include "render/src/pdl_format.h"
#include "platform/winddiui.h"
#include "platform/host.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "settings/model/item_store.h"
#include "settings/model/item_names.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/language_codes.h"
#include "settings/storage/paths.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/printer_names.h"
#include "tools/zelt-host/print/host_job_fixture_test.h"
#include "tools/zelt-host/print/print_job.h"
#include "tools/zelt-host/print/print_one_page_test.h"
#include "tools/zelt-host/print/show_device.h"
#include "tools/zelt-host/common/sample_instance.h"
#include "tools/zelt-host/sheets/show_chapters.h"
#include "tools/zelt-host/sheets/show_device_config.h"
#include "tools/zelt-host/sheets/show_driver_sheet.h"
#include "tools/zelt-host/common/show_bidi.h"
#include "tools/zelt-host/settings/show_caps.h"
#include "tools/zelt-host/settings/show_package.h"
#include "tools/zelt-host/sheets/show_presets.h"

namespace {

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number of ".ysd" and ".ysq" members a package report lists.
void ExpectMembers(const std::string& text, int presets, int qualities) {
  int ysd = 0;
  int ysq = 0;
  for (size_t at = text.find("member "); at != std::string::npos; at = text.find("member ", at + 1)) {
    const std::string line = text.substr(at, text.find('\n', at) - at);
    if (line.find(".ysd:") != std::string::npos) ++ysd;
    if (line.find(".ysq:") != std::string::npos) ++ysq;
  }
  EXPECT_EQ(ysd, presets) << text;
  EXPECT_EQ(ysq, qualities) << text;
}

// The sample printer on the full sample model, set up as the host
// program's default root sets up a new one: installed as the spooler
// installs a printer, then given what the pages read; the fonts folder
// holds two of the DejaVu files.
class HostFullSampleRoot : public HostSampleModelTest {
 protected:
  virtual const char* Model() const { return "full_sample.zmd"; }
  void SetUp() override {
    HostSampleModelTest::SetUp();
    std::filesystem::copy_file(HostTestDataDir() / "models" / Model(), root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
    fonts_ = root_.path() + "/fonts";
    std::filesystem::create_directories(fonts_);
    for (const char* file : {"DejaVuSerif.ttf", "DejaVuSans.ttf", "NotAFace.ttf"}) std::ofstream(fonts_ + "/" + file);
    ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
    ASSERT_EQ(HostLeaveSampleInstallDefaults(kHostSamplePrinterName), 1);
    const std::string install = HostJobOutput([](FILE* out) { return HostRunSpoolerInstall(kHostSamplePrinterName, out); });
    ASSERT_NE(install.find("DrvPrinterEvent(PRINTER_EVENT_INITIALIZE): TRUE"), std::string::npos) << install;
    ASSERT_TRUE(Prepare());
  }
  bool Prepare() { return HostPrepareSampleExtras((HostTestDataDir() / "full_sample_package").string(), fonts_) == 1; }
  // The value of a key of the printer's section of the settings INI.
  std::string SettingsValue(const char16_t* key) {
    std::string value;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      WCHAR text[64] = {};
      GetPrivateProfileStringW(IniGetPrinterSection(inst), key, u"", text, 64, PathGetSettingsIni(inst));
      value = HostToUtf8(text);
      return 0;
    });
    return value;
  }
  // The value of a key of the language section of the settings INI, where
  // the colour-matching entries are counted.
  std::string LanguageValue(const char16_t* key) {
    std::string value;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      WCHAR text[64] = {};
      GetPrivateProfileStringW(LangCodeOfSetting(inst), key, u"", text, 64, PathGetSettingsIni(inst));
      value = HostToUtf8(text);
      return 0;
    });
    return value;
  }
  // The value an output devmode holds for a setting of the devmode's own
  // region, read at the item's place; -1 for an item outside the devmode.
  int64_t DevmodeValue(const std::vector<uint8_t>& devmode, uint32_t id) {
    int64_t value = -1;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      const SettingItem* item = ItemFind(inst, id);
      if (item == nullptr || ItemRegion(item) != 1 || item->offset + ItemLength(item) > devmode.size()) return 0;
      value = 0;
      for (uint32_t i = ItemLength(item); i-- > 0;) value = (value << 8) | devmode[item->offset + i];
      return 0;
    });
    return value;
  }
  std::string Chapters(const char16_t* list) {
    return HostJobOutput([&](FILE* out) {
      return HostWithSampleInstance([&](SettingsInstance* inst) { return HostShowChapterList(inst, list, 0, -1, out); });
    });
  }
  std::string fonts_;
};

TEST_F(HostFullSampleRoot, ANewRootHoldsWhatThePagesRead) {
  // The installed DejaVu faces, in the order of the table of faces.
  EXPECT_EQ(ReadText(root_.path() + "/host/fonts.txt"), "4\tDejaVu Sans\n4\tDejaVu Serif\n");
  const std::string presets = HostJobOutput([](FILE* out) {
    return HostWithSampleInstanceForChange([out](SettingsInstance* inst) { return HostRunPresetAction(inst, "", "", out); });
  });
  EXPECT_NE(presets.find("presets: 2\n0 PresetList0 \"Standard\""), std::string::npos) << presets;
  EXPECT_NE(presets.find("1 PresetList1 \"Two-sided\""), std::string::npos) << presets;
  struct Case {
    const char16_t* key;
    const char* value;
  } const values[] = {{u"wdmChapterMax", "10"}, {u"wdmChapterTrayMax", "3"}, {u"QualityList0Name", "Fine lines"}};
  for (const Case& c : values) EXPECT_EQ(SettingsValue(c.key), c.value) << HostToUtf8(c.key);
  // Room for four colour-matching entries of the user's, none made yet and
  // none that come with the driver.
  const Case language[] = {{u"CmmMax", "4"}, {u"CmmCount", "0"}, {u"CmmDefault", "0"}};
  for (const Case& c : language) EXPECT_EQ(LanguageValue(c.key), c.value) << HostToUtf8(c.key);
  char model[40] = {};
  GetPrivateProfileStringA("Device", "Model", "", model, sizeof model, "C:\\zeltlink.ini");
  EXPECT_STREQ(model, "ZELT Sample Device");
}

// Every file the preset and quality lists name is there, with the
// language section a settings package copies from it: an export of the
// new root's settings carries each of them as a member.
TEST_F(HostFullSampleRoot, TheListsNameFilesThatAnExportCarries) {
  struct Case {
    const char16_t* key;
    const char* file;
  } const lists[] = {{u"PresetList0", "C:\\_zelt\\ZELTPRE1.ysr"},
                     {u"PresetList1", "C:\\_zelt\\ZELTPRE2.ysr"},
                     {u"QualityList0", "C:\\_zelt\\ZELTQ1.ysr"},
                     {u"QualityList1", "C:\\_zelt\\ZELTQ2.ysr"}};
  for (const Case& c : lists) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(SettingsValue(c.key), c.file);
    char version[16] = {};
    GetPrivateProfileStringA("us", "YstVersion", "", version, sizeof version, c.file);
    EXPECT_STREQ(version, "322");
  }
  int rc = -1;
  const std::string text = HostJobOutput(
      [](FILE* out) {
        return HostWithSampleInstance(
            [out](SettingsInstance* inst) { return HostPackageCommand(inst, false, "C:\\office.yst", out); });
      },
      &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_EQ(text.find("not exported"), std::string::npos) << text;
  // Two preset members and two quality members.
  ExpectMembers(text, 2, 2);
}

// The administrator's N-up lock is in the printer's data: the lock bit
// among the printer's items and the locked values, and the presets carry
// the locked values beside their own.
TEST_F(HostFullSampleRoot, ANewRootLocksTheNupKind) {
  struct Case {
    const char16_t* value;
    uint32_t held;
  } const values[] = {{u"LockNUPPOSTKindData", kSampleLockedNupKind}, {u"LockNUPTypeData", kSampleLockedNupType}};
  HostWithSampleInstance([&](SettingsInstance* inst) {
    for (const Case& c : values) {
      SCOPED_TRACE(HostToUtf8(c.value));
      uint32_t held = 0;
      DWORD got = 0;
      EXPECT_TRUE(PrnReadData(inst->printer, &held, sizeof held, c.value, &got));
      EXPECT_EQ(got, sizeof held);
      EXPECT_EQ(held, c.held);
    }
    EXPECT_EQ(LockIsNupKind(inst), 1);
    EXPECT_EQ(LockIsTray(inst), 0);
    return 0;
  });
}

// A new root's settings print the sample document as drawing commands: the
// user quality set's "Image printing" is off until someone switches it on,
// so the drawing page keeps its thin styled lines and the job stays small
// (in bands the four pages are some 130 MB of grey rows).
TEST_F(HostFullSampleRoot, ANewRootPrintsTheDocumentAsDrawingCommands) {
  ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  HostPrintOptions options;
  options.pages = 2;
  options.modulesDir = TestBuildDir() + "/modules";
  int rc = -1;
  const std::string job = HostJobOutput([&](FILE* out) { return HostPrintDocument(options, out); }, &rc);
  EXPECT_EQ(rc, 0) << job;
  EXPECT_NE(job.find("document: \"Zelt sample document\", 2 pages, vector\n"), std::string::npos) << job.substr(0, 400);
  EXPECT_EQ(job.find("  bands: "), std::string::npos);
  HostWithSampleInstance([&](SettingsInstance* inst) {
    EXPECT_EQ(ItemGetValue(inst, Item::zdmImagePrint), 0u);
    return 0;
  });
}

// The device's media answer is one the model's tray media take: each tray
// it lists gets the model's one tray media option (value 1), none a value
// the model has no option for.
TEST_F(HostFullSampleRoot, TheDeviceAnswersMediaTheModelOffers) {
  char media[40] = {};
  GetPrivateProfileStringA("Device", "Media", "", media, sizeof media, "C:\\zeltlink.ini");
  EXPECT_STREQ(media, "1,1,1,0");
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltlink64.so", HostDriverFolder(), u"zeltlink64.dll"));
  ASSERT_EQ(HostWithSampleInstance([](SettingsInstance* inst) { return HostShowDeviceQuery(inst); }), 0);
  std::fflush(stdout);
  HostWithSampleInstance([](SettingsInstance* inst) {
    for (uint32_t id : {Item::zdmTray1Media, Item::zdmTray2Media, Item::zdmTray3Media}) {
      SCOPED_TRACE(id);
      SettingItem* item = ItemFind(inst, id);
      if (item == nullptr) {
        ADD_FAILURE() << "no item " << id;
        continue;
      }
      EXPECT_EQ(ItemGetValue(inst, id), 1u);
      EXPECT_TRUE(ItemHasCode(inst, item, ItemGetValue(inst, id)));
    }
    return 0;
  });
}

TEST_F(HostFullSampleRoot, AChapterListWithinTheSampleMaximumIsTaken) {
  struct Case {
    const char16_t* list;
    const char* answer;
  } const cases[] = {
      {u"3,5", "chapter maximum 10\npages: 3 5\n"},
      {u"2-4", "chapter maximum 10\npages: 2 3 4\n"},
      {u"1,2,3,4,5,6,7,8,9,10", "chapter maximum 10\npages: 1 2 3 4 5 6 7 8 9 10\n"},
      {u"1,2,3,4,5,6,7,8,9,10,11", "chapter maximum 10\nrefused: 10065"},
  };
  for (const Case& c : cases) EXPECT_EQ(Chapters(c.list).rfind(c.answer, 0), 0u) << Chapters(c.list);
}

// What a root already holds stays: a font list and chapter limits of its
// own are not written over by a second set-up.
TEST_F(HostFullSampleRoot, ASecondSetUpKeepsWhatTheRootHolds) {
  { std::ofstream(root_.path() + "/host/fonts.txt") << "4\tMy Face\n"; }
  HostWithSampleInstance([](SettingsInstance* inst) {
    WritePrivateProfileStringW(IniGetPrinterSection(inst), u"wdmChapterMax", u"4", PathGetSettingsIni(inst));
    return 0;
  });
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(ReadText(root_.path() + "/host/fonts.txt"), "4\tMy Face\n");
  EXPECT_EQ(SettingsValue(u"wdmChapterMax"), "4");
  EXPECT_EQ(SettingsValue(u"wdmChapterTrayMax"), "3");
  EXPECT_EQ(Chapters(u"1,2,3,4,5").rfind("chapter maximum 4\nrefused: 10065", 0), 0u);
}

// The root's printer is as its set-up leaves it: its first sheet does not
// take it as renamed and set its lists up anew, so a preset saved before
// that sheet is still the list's third entry afterwards.
TEST_F(HostFullSampleRoot, APresetSavedBeforeTheFirstSheetStays) {
  ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
  int rc = -1;
  const std::string saved = HostJobOutput(
      [](FILE* out) {
        return HostWithSampleInstanceForChange(
            [out](SettingsInstance* inst) { return HostRunPresetAction(inst, "save", "Mine", out); });
      },
      &rc);
  ASSERT_EQ(rc, 0) << saved;
  ASSERT_EQ(SettingsValue(u"Count"), "3");
  const std::string sheet = HostJobOutput([](FILE* out) { return HostShowDriverSheet(false, "", "", out); }, &rc);
  EXPECT_EQ(rc, 0) << sheet;
  EXPECT_EQ(SettingsValue(u"Count"), "3");
  EXPECT_EQ(SettingsValue(u"PresetList2Name"), "Mine");
  EXPECT_EQ(SettingsValue(u"PresetList0Name"), "Standard");
}

// The feature scripts of docs/sample-printer.md on the full sample printer:
// each script as the document gives it, then what a later sheet or the
// settings INI shows of its change.
class HostFullSampleScripts : public HostFullSampleRoot {
 protected:
  void SetUp() override {
    HostFullSampleRoot::SetUp();
    ASSERT_TRUE(HostInstallInterfaceDll(TestBuildDir()));
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/vrkjc64.so", HostDriverFolder(), u"VRKJC64.DLL"));
    // The test printer's first device sheet tells that its default presets
    // are set up (the host program's own root has them from the start);
    // without a script the notice gets its default button.
    int rc = -1;
    Run(true, "", &rc);
    ASSERT_EQ(rc, 0);
  }
  // As the sheet command runs it: a device sheet's report ends with what
  // the device configuration left in the printer's settings.
  std::string Run(bool device, const std::string& script, int* rc, std::vector<uint8_t>* devmode = nullptr) {
    return HostJobOutput(
        [&](FILE* out) {
          const int answer = HostShowDriverSheet(device, script, "", out, devmode);
          if (device) HostWithSampleInstance([out](SettingsInstance* inst) { return HostShowDeviceConfig(inst, out); });
          return answer;
        },
        rc);
  }
};

// The lines of text, each after the one before.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << text;
    if (found != std::string::npos) at = found + line.size();
  }
}

// The message boxes of a sheet's report that say nothing: a box's line
// before its caption line holds no text (or only the text of its argument).
int SilentBoxes(const std::string& report) {
  int silent = 0;
  const std::string caption = "\n    caption \"";
  for (size_t at = report.find(caption); at != std::string::npos; at = report.find(caption, at + 1)) {
    const size_t start = report.rfind('\n', at - 1);
    const std::string line = report.substr(start + 1, at - start - 1);
    const size_t text = line.find_first_not_of(' ');
    if (text == std::string::npos || line.compare(text, 1, "|") == 0) ++silent;
  }
  return silent;
}

// A script as the document writes it: printf '...' with \n between steps.
std::string AsPrintf(const std::string& script) {
  std::string out = "printf '";
  for (char c : script) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out + "'";
}

TEST_F(HostFullSampleScripts, EachFeatureScriptChangesWhatItShould) {
  struct Case {
    const char* what;
    bool device;
    std::string script;
    std::vector<std::string> lines;  // in this order in the script's report
    bool laterDevice;
    std::string later;               // a later sheet's script
    std::vector<std::string> laterLines;
    const char16_t* key;             // and a key of the settings INI
    const char* value;
    std::vector<std::string> printed;  // the job printed with the sheet's devmode
    const char16_t* languageKey = nullptr;  // a key of the language section
    const char* languageValue = nullptr;
    std::vector<std::pair<uint32_t, int64_t>> devmodeItems = {};  // settings of the output devmode
  } const cases[] = {
      // The package's second preset prints on both sides: choosing it
      // switches duplex on, and the output devmode carries it.
      {"a preset chosen in the main list", false, "page 0\nkey 2001 down\n",
       {"dmColor 2, dmDuplex 2,", "after `key 2001 down`:", "item 37 zdmPresetNo := 1\n",
        "item 58 zdmFuncSelectDuplex := 1\n", "item 925 wdmPresetName := \"Two-sided\"",
        "when the sheet set its result:\n    item 16 dmDuplex := 2\n"},
       false, "", {}, nullptr, nullptr},
      // The basic page's save button adds an entry: the save dialog makes no
      // preset current while it is up, and its OK appends the third entry
      // and makes it current; entry 0 keeps its file.
      {"a preset saved through the basic page's save button", false,
       "page 1\nclick 2038\nkey 2452 tab\ntype 2452 Mine\nclick 1\n",
       {"after `type 2452 <typed, 4 chars>`:\n    item 925 wdmPresetName := \"Mine\"\n",
        "after `click 1`:\n    item 37 zdmPresetNo := 2\n"},
       false, "", {}, u"Count", "3"},
      // A later sheet lists it last in the main page's list; choosing it
      // makes it current.
      {"the saved preset chosen", false, "page 0\nkey 2001 end\n",
       {"after `key 2001 end`:", "item 37 zdmPresetNo := 2\n", "item 925 wdmPresetName := \"Mine\""},
       false, "", {}, u"PresetList0", "C:\\_zelt\\ZELTPRE1.ysr"},
      // The preset manager deletes it once its question is answered: the
      // list has two entries again, the last of them "Two-sided".
      {"the saved preset deleted in the preset manager", false,
       "page 0\nclick 2002\nselect 2139 2\nclick 2140\nanswer ok\nkey 0 esc\n",
       {"after `select 2139 2`:", "item 925 wdmPresetName := \"Mine\"\n", "after `answer ok`:",
        "item 925 wdmPresetName := \"Two-sided\"\n",
        "Delete the selected entry?\n    caption \"Zelt Sample Printer\", icon question, answered OK\n"},
       false, "page 0\nkey 2001 end\n",
       {"after `key 2001 end`:", "item 37 zdmPresetNo := 1\n", "item 925 wdmPresetName := \"Two-sided\""}, u"Count",
       "2"},
      {"a custom size added", false,
       "page 6\nclick 20663\nselect 2364 0\ntype 2365 Postcard\ntype 2224 100\ntype 2220 148\nclick 1\n",
       {"after `type 2365 <typed, 8 chars>`:\n    item 915 wdmFreeSizeName := \"Postcard\"",
        "item 916 wdmFreeSizeWidth := 4724"},
       false, "page 6\nclick 20663\nclick 2\n",
       {"after `click 20663`:\n    item 915 wdmFreeSizeName := \"Postcard\"\n    item 916 wdmFreeSizeWidth := 4724\n"
        "    item 917 wdmFreeSizeLength := 6992"},
       nullptr, nullptr},
      {"a chapter list entered in the chapter dialog", false,
       "page 1\nclick 20454\nclick 21422\ntype 2776 3,5\nclick 2792\nclick 1\nkey 0 enter\n",
       {"after `click 2792`:\n    item 996 wdmChapterNum := 2\n    item 1000 wdmChapterTrayNum := 1"},
       false, "", {}, nullptr, nullptr},
      {"a user quality set saved", false, "page 5\nclick 2136\nselect 2457 2\ntype 2455 Mine\nclick 1\n",
       {"item 928 wdmUserSetType := 6139", "item 927 wdmUserSetName := \"Mine\""},
       false, "", {}, u"QualityList2Name", "Mine"},
      {"a device option installed", true, "page 0\nselect 2164 3\n",
       {"item 10070 zdmOutputOptionTypeHDD := 1", "installed options: 145\n"},
       true, "", {"installed options: 145\n"}, nullptr, nullptr},
      {"a network key entered and re-entered", true,
       "page 2\nclick 2985\nclick 2986\ntype 2988 Zq7x\npress ok\ntype 2999 Zq7x\nclick 1\n",
       {"item 1114 wdmAuthenticationNetworkKey := <secret, 4 chars>",
        "item 1116 wdmChkAuthenticationNetworkKey := <secret, 4 chars>", "message boxes: 0\n"},
       // The stored key, typed after: its length and one.
       true, "page 2\nclick 2988\nkey 2988 end\ntype 2988 a\npress cancel\n",
       {"item 1114 wdmAuthenticationNetworkKey := <secret, 5 chars>"}, nullptr, nullptr},
      // The layout page's N-up switch is locked on: the sheet takes the
      // change, but the job made with its devmode still prints two pages
      // on each sheet.
      {"a locked setting refused", false, "page 2\nclick 2900\n",
       {"after `click 2900`:", "item 56 zdmFuncSelectNup := 0\n"},
       false, "", {}, nullptr, nullptr, {"@PJL SET NUP=ON"}},
      // The quality page's user quality set opens its pages; the colour
      // settings open the colour profiles, whose Add opens the profile
      // dialog: its OK adds entry 0 and chooses it (200 + 0) for the
      // whole page, and the sheet's devmode keeps the choice.
      {"a colour-matching profile added and chosen", false,
       "page 5\nclick 2133\nclick 20867\nclick 2633\nclick 21582\nclick 1\nkey 2256 enter\npress ok\n",
       {"after `click 2133`:\n    item 176 zdmUseUserMacro := 1\n",
        "after `click 1`:\n    item 133 zdmColorMatchingMode := 200\n", "message boxes: 0\n"},
       false, "", {}, nullptr, nullptr, {}, u"CmmCount", "1", {{Item::zdmColorMatchingMode, 200}}},
      // A second entry added and chosen (200 + 1), then deleted: the list
      // is back to one entry.
      {"a colour-matching profile added and deleted", false,
       "page 5\nclick 2133\nclick 20867\nclick 2633\nclick 21582\nclick 1\nclick 21583\nkey 2256 enter\npress ok\n",
       {"after `click 1`:\n    item 133 zdmColorMatchingMode := 201\n", "message boxes: 0\n"},
       false, "", {}, nullptr, nullptr, {}, u"CmmCount", "1"},
      // The lock page locks every N-up kind and the resolution; its OK asks
      // first. A later lock page lists every N-up kind.
      {"settings locked on the lock page", true,
       "page 2\nclick 20942\nclick 3151\nclick 3147\nclick 1\nanswer ok\n",
       {"after `click 3151`:\n    item 10422 zdmLock000InfoBitNupKindAll := 1\n",
        "after `click 3147`:\n    item 10425 zdmLock000InfoBitResolution := 1\n",
        "Continue?\n    caption \"Zelt Sample Printer\", icon warning, answered OK\n"},
       false, "", {}, nullptr, nullptr},
  };
  const std::string doc = ReadText(HostTestDataDir().parent_path() / "docs" / "sample-printer.md");
  // Every script README.md names is one of these, so it runs here too.
  const std::string readme = ReadText(HostTestDataDir().parent_path() / "README.md");
  int named = 0;
  for (size_t at = readme.find("printf '"); at != std::string::npos; at = readme.find("printf '", at + 1)) {
    const size_t end = readme.find('\'', at + 8);
    ASSERT_NE(end, std::string::npos);
    const std::string script = readme.substr(at, end + 1 - at);
    ++named;
    bool run = false;
    for (const Case& c : cases) run = run || AsPrintf(c.script) == script || (!c.later.empty() && AsPrintf(c.later) == script);
    EXPECT_TRUE(run) << "README.md names a script no case runs: " << script;
  }
  EXPECT_GT(named, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(doc.find(AsPrintf(c.script)), std::string::npos) << "docs/sample-printer.md lacks " << AsPrintf(c.script);
    int rc = -1;
    std::vector<uint8_t> devmode;
    const std::string text = Run(c.device, c.script, &rc, &devmode);
    EXPECT_EQ(rc, 0) << text;
    ExpectInOrder(text, c.lines);
    EXPECT_EQ(SilentBoxes(text), 0) << text;
    if (!c.printed.empty()) {
      ASSERT_FALSE(devmode.empty());
      ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
      const std::string job = HostPrintOnePage(devmode, &rc);
      EXPECT_EQ(rc, 0) << job;
      ExpectInOrder(job, c.printed);
    }
    EXPECT_EQ(text.find("zdmPresetNo := -"), std::string::npos) << text;
    if (!c.later.empty() || c.laterDevice) {
      if (!c.later.empty()) {
        EXPECT_NE(doc.find(AsPrintf(c.later)), std::string::npos) << AsPrintf(c.later);
      }
      const std::string next = Run(c.laterDevice, c.later, &rc);
      EXPECT_EQ(rc, 0) << next;
      EXPECT_EQ(SilentBoxes(next), 0) << next;
      ExpectInOrder(next, c.laterLines);
    }
    if (c.key != nullptr) {
      EXPECT_EQ(SettingsValue(c.key), c.value);
    }
    if (c.languageKey != nullptr) {
      EXPECT_EQ(LanguageValue(c.languageKey), c.languageValue) << HostToUtf8(c.languageKey);
    }
    for (const auto& [id, value] : c.devmodeItems) EXPECT_EQ(DevmodeValue(devmode, id), value) << "item " << id;
  }
}

// The colour profiles take four entries of the user's on the sample
// printer: a fifth Add is refused with its message and adds nothing, and
// the last entry stays chosen.
TEST_F(HostFullSampleScripts, AFullColourMatchingListTakesNoFurtherEntry) {
  std::string script = "page 5\nclick 2133\nclick 20867\nclick 2633\n";
  for (int i = 0; i < 5; ++i) script += "click 21582\nclick 1\n";
  script += "answer ok\nkey 2256 enter\npress ok\n";
  int rc = -1;
  std::vector<uint8_t> devmode;
  const std::string text = Run(false, script, &rc, &devmode);
  EXPECT_EQ(rc, 0) << text;
  ExpectInOrder(text, {"item 133 zdmColorMatchingMode := 200\n", "item 133 zdmColorMatchingMode := 203\n",
                       "message boxes: 1\n  No more colour-matching entries can be added."});
  EXPECT_EQ(text.find("zdmColorMatchingMode := 204"), std::string::npos) << text;
  EXPECT_EQ(LanguageValue(u"CmmCount"), "4");
  EXPECT_EQ(DevmodeValue(devmode, Item::zdmColorMatchingMode), 203);
}

// The profile dialog's Browse button opens the profile file dialog, which
// takes a file with a colour-matching profile's header and refuses any
// other file with its message, keeping the dialog up.
TEST_F(HostFullSampleScripts, TheProfileFileDialogTakesOnlyAProfile) {
  std::string profile(128, '\0');
  for (const auto& [offset, bytes] : {std::pair{4, "VCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "VARK"}}) {
    profile.replace(static_cast<size_t>(offset), 4, bytes);
  }
  struct Case {
    const char* what;
    const char16_t* file;
    std::string bytes;
    bool refused;
  } const cases[] = {
      {"a profile", u"C:\\good.ycm", profile, false},
      {"a text of profile length", u"C:\\plain.ycm", std::string(128, 'x'), true},
      // The last field of the header differs.
      {"another maker's profile", u"C:\\other.ycm", profile.substr(0, 48) + "ACME" + profile.substr(52), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(root_.Host(c.file), std::ios::binary) << c.bytes; }
    // A refused file leaves the file dialog up: its message is answered
    // and the dialog cancelled; the profile dialog is cancelled either way.
    const std::string script = "page 5\nclick 2133\nclick 20867\nclick 2633\nclick 21582\nclick 21596\nfile " +
                               HostToUtf8(c.file) + " ok\n" + (c.refused ? "answer ok\nkey 0 esc\n" : "") +
                               "click 2\nkey 2256 enter\npress ok\n";
    int rc = -1;
    const std::string text = Run(false, script, &rc);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("\"Choose a colour profile\": typed " + HostToUtf8(c.file) + ", pressed ok"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("message boxes: 1\n  The chosen file is not a colour profile of this printer.") !=
                  std::string::npos,
              c.refused)
        << text;
    if (!c.refused) {
      EXPECT_NE(text.find("message boxes: 0\n"), std::string::npos) << text;
    }
  }
  // Nothing was added.
  EXPECT_EQ(LanguageValue(u"CmmCount"), "0");
}

// The lock page of the device sheet's advanced page: the N-up lock the
// root holds is extended to every N-up kind and the resolution locked by
// the page's own check boxes; its OK asks first, and only an answered OK
// with the sheet's apply leaves the lock bits in the printer's data. The
// other lock bits stay as they were: no control of the page sets them.
TEST_F(HostFullSampleScripts, TheLockPageLocksWhatItsCheckBoxesSet) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> lines;
    int nupAll, resolution;
  } const cases[] = {
      // Cancel in the box keeps the page up; its Cancel then drops the ticks.
      {"the box cancelled", "page 2\nclick 20942\nclick 3151\nclick 1\nanswer cancel\nclick 2\n",
       {"after `click 3151`:\n    item 10422 zdmLock000InfoBitNupKindAll := 1\n", "answered Cancel\n"}, 0, 0},
      // The status button opens the status page over the lock page.
      {"the status page", "page 2\nclick 20942\nclick 20577\nclick 1\nclick 2\n", {"message boxes: 0\n"}, 0, 0},
      {"locked", "page 2\nclick 20942\nclick 3151\nclick 3147\nclick 1\nanswer ok\n",
       {"after `click 3151`:\n    item 10422 zdmLock000InfoBitNupKindAll := 1\n",
        "after `click 3147`:\n    item 10425 zdmLock000InfoBitResolution := 1\n",
        "Continue?\n    caption \"Zelt Sample Printer\", icon warning, answered OK\n"},
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int rc = -1;
    const std::string text = Run(true, c.script, &rc);
    EXPECT_EQ(rc, 0) << text;
    ExpectInOrder(text, c.lines);
    EXPECT_EQ(text.find("script errors: 0\n") != std::string::npos, true) << text;
    HostWithSampleInstance([&](SettingsInstance* inst) {
      EXPECT_EQ(LockIsNupKindAll(inst), c.nupAll);
      EXPECT_EQ(LockIsResolution(inst), c.resolution);
      EXPECT_EQ(LockIsNupKind(inst), 1);
      EXPECT_EQ(LockIsTray(inst) + LockIsMedia(inst) + LockIsDuplex(inst) + LockIsPrintType(inst) + LockIsColor(inst), 0);
      return 0;
    });
  }
}

// The device query the host program's main job runs stores its results
// under the printer's own header (language, operating system): a document
// sheet afterwards loads them without a warning.
TEST_F(HostFullSampleScripts, TheDeviceQueryResultsLoadInALaterSheet) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/zeltlink64.so", HostDriverFolder(), u"zeltlink64.dll"));
  ASSERT_EQ(HostWithSampleInstance([](SettingsInstance* inst) { return HostShowDeviceQuery(inst); }), 0);
  std::fflush(stdout);
  int rc = -1;
  const std::string text = Run(false, "", &rc);
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("message boxes: 0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("made for another printer model"), std::string::npos) << text;
}

// Every name the default package gives a preset, a quality set, a custom
// size or a watermark can be typed into the edit that names it, spaces and
// hyphens included, and is stored as typed.
TEST_F(HostFullSampleScripts, ThePackagesNamesAreStoredAsTyped) {
  // The package's five fixed watermarks, each made again in the text
  // watermark's editor under its own name: the new entries follow the
  // fixed ones (0 to 4).
  const std::vector<std::string> stamps = {"CONFIDENTIAL", "DRAFT", "COPY", "FOR REVIEW", "DO NOT COPY"};
  std::string stampScript = "page 2\nclick 2088\n";
  std::vector<std::string> stampLines = {"watermarks: 10\n"};
  std::vector<std::pair<std::string, std::string>> stampNames;
  for (size_t i = 0; i < stamps.size(); ++i) {
    stampScript += "click 2091\ntype 2310 " + stamps[i] + "\ntype 2312 " + stamps[i] + "\nclick 1\n";
    stampLines.push_back("  " + std::to_string(5 + i) + " kind 1 " + stamps[i] + "\n");
    stampNames.emplace_back("Stamp" + std::to_string(5 + i) + "us", stamps[i]);
  }
  struct Case {
    std::string script;
    std::vector<std::string> lines;                            // in the script's report
    std::vector<std::pair<std::string, std::string>> stored;  // section and name in the settings INI
    const char* key;                                           // the INI key of the name
  } const cases[] = {
      // A preset's name that is there already asks before it overwrites
      // that entry; the defaults (entry 0) are only named, with "Two-sided"
      // current, and not saved over.
      {"page 1\nclick 2038\nkey 2452 tab\ntype 2452 Two-sided\nclick 1\nanswer yes\n",
       {"item 925 wdmPresetName := \"Two-sided\"\n", "A preset of this name exists. Overwrite it?"},
       {{"", "Two-sided"}}, "PresetList1Name"},
      {"page 0\nkey 2001 down\npage 1\nclick 2038\nkey 2452 tab\ntype 2452 Standard\nclick 2\n",
       {"after `type 2452 <typed, 8 chars>`:\n    item 925 wdmPresetName := \"Standard\""},
       {{"", "Standard"}}, "PresetList0Name"},
      {"page 5\nclick 2136\nselect 2457 2\ntype 2455 Fine lines\nclick 1\n",
       {"item 927 wdmUserSetName := \"Fine lines\""}, {{"", "Fine lines"}}, "QualityList2Name"},
      {"page 5\nclick 2136\nselect 2457 3\ntype 2455 Photo\nclick 1\n", {"item 927 wdmUserSetName := \"Photo\""},
       {{"", "Photo"}}, "QualityList3Name"},
      // The custom sizes: the model-info INI's names of the first two
      // slots replace the package's, which a later sheet types back (the
      // names of the other slots differ from these by their digits only).
      {"page 6\nclick 20663\nselect 2364 0\ntype 2365 Model size 1\nselect 2364 1\ntype 2365 Model size 2\nclick 1\n",
       {"item 915 wdmFreeSizeName := \"Model size 1\"", "item 915 wdmFreeSizeName := \"Model size 2\""},
       {{"FreeSize0us", "Model size 1"}, {"FreeSize1us", "Model size 2"}}, "wdmFreeSizeName"},
      {"page 6\nclick 20663\nselect 2364 0\ntype 2365 Package card\nselect 2364 1\ntype 2365 Package label\nclick 1\n",
       {"item 915 wdmFreeSizeName := \"Package card\"", "item 915 wdmFreeSizeName := \"Package label\""},
       {{"FreeSize0us", "Package card"}, {"FreeSize1us", "Package label"}}, "wdmFreeSizeName"},
      {stampScript, stampLines, stampNames, "wdmWmCharName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    int rc = -1;
    const std::string report = Run(false, c.script, &rc);
    ASSERT_EQ(rc, 0) << report;
    ExpectInOrder(report, c.lines);
    for (const auto& [section, name] : c.stored) {
      std::string value;
      HostWithSampleInstance([&](SettingsInstance* inst) {
        WCHAR text[64] = {};
        const std::u16string key = HostToUtf16(c.key);
        const std::u16string place = section.empty() ? std::u16string(IniGetPrinterSection(inst)) : HostToUtf16(section);
        GetPrivateProfileStringW(place.c_str(), key.c_str(), u"", text, 64, PathGetSettingsIni(inst));
        value = HostToUtf8(text);
        return 0;
      });
      EXPECT_EQ(value, name) << section;
    }
  }
}

// What each feature page chooses reaches the printed job: a script on the
// page, the sheet's output devmode printed, and the job's PJL lines (and
// their meaning in the job listing) carry the choice. The job-account
// values come from the job-control plug-in at the job's start; its
// password and network key stay with it and never reach the job.
TEST_F(HostFullSampleScripts, EachPagesChoiceReachesThePrintedJob) {
  ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  const std::string doc = ReadText(HostTestDataDir().parent_path() / "docs" / "sample-printer.md");
  struct Case {
    const char* what;
    std::string script;  // on the document sheet
    bool plugin;         // the job-control stand-in with its sample values
    std::vector<std::string> lines;
    std::vector<std::string> absent;
    std::string deviceScript = "";  // on a device sheet first
  } const cases[] = {
      {"a text watermark on the layout page", "page 2\nclick 2088\nselect 2089 1\n", false,
       {"@PJL SET WATERMARK=TEXT<0D0A>", "@PJL SET WATERMARKTEXT=\"DRAFT\"<0D0A>\n      = watermark text: DRAFT",
        "@PJL SET WATERMARKSIZE=72<0D0A>", "@PJL SET WATERMARKDENSITY=50<0D0A>", "@PJL SET WATERMARKANGLE=45<0D0A>",
        "@PJL SET WATERMARKPOSITION=CENTER<0D0A>", "@PJL SET WATERMARKREPEAT=OFF<0D0A>",
        "@PJL SET WATERMARKFONTSTYLE=NORMAL<0D0A>", "@PJL SET WATERMARKFRAME=NONE<0D0A>",
        "@PJL SET WATERMARKCOLOR=BLACK<0D0A>"},
       {}},
      // A new text watermark made in the editor is the one the job prints,
      // with the editor's place, style, frame and colour.
      {"a new text watermark from its editor",
       "page 2\nclick 2088\nclick 2091\ntype 2310 Mine\ntype 2312 MINE\nselect 20959 \"Top right, repeated\"\n"
       "select 20972 \"Bold\"\nselect 20974 \"Circle\"\nselect 20976 \"Red\"\nclick 1\n",
       false,
       {"@PJL SET WATERMARKTEXT=\"MINE\"<0D0A>",
        "@PJL SET WATERMARKPOSITION=TOPRIGHT<0D0A>\n      = watermark position: TOPRIGHT",
        "@PJL SET WATERMARKREPEAT=ON<0D0A>", "@PJL SET WATERMARKFONTSTYLE=BOLD<0D0A>",
        "@PJL SET WATERMARKFRAME=CIRCLE<0D0A>\n      = watermark frame: CIRCLE",
        "@PJL SET WATERMARKCOLOR=RED<0D0A>\n      = watermark colour: RED"},
       {}},
      {"no watermark", "", false, {"@PJL SET WATERMARK=OFF<0D0A>"}, {"WATERMARKTEXT", "WATERMARKPOSITION"}},
      {"a cover sheet on the basic page", "page 1\nclick 2071\n", false, {"@PJL SET COVER=ON<0D0A>"}, {}},
      {"the user code and the authentication user of the job-control plug-in", "", true,
       {"@PJL SET USERCODE=PLUGIN01<0D0A>\n      = user code: PLUGIN01", "@PJL SET USERID=PLGUSER<0D0A>",
        "@PJL SET AUTHUSER=plugin-auth-user<0D0A>\n      = authentication user name: plugin-auth-user"},
       {"plugin-password", "plugin-key"}},
      {"a custom size from its slot's tray", "page 0\nselect 2017 6\n", false,
       {"@PJL SET PAPER=USER1<0D0A>\n      = paper: USER1", "@PJL SET MEDIASOURCE=MPTRAY<0D0A>"}, {}},
      {"the locked N-up kind", "", false, {"@PJL SET NUP=ON<0D0A>", "@PJL SET NUPPAGES=2<0D0A>"}, {}},
      {"both sides on the layout page", "page 2\nclick 2086\n", false, {"@PJL SET DUPLEX=ON<0D0A>"}, {}},
      {"three copies on the basic page", "page 1\ntype 20463 3\n", false,
       {"@PJL SET QTY=3<0D0A>\n      = copies: 3"}, {}},
      {"A3 on the main page", "page 0\nselect 2017 1\n", false, {"@PJL SET PAPER=A3<0D0A>"}, {}},
      {"landscape on the main page", "page 0\nclick 2027\n", false,
       {"@PJL SET ORIENTATION=LANDSCAPE<0D0A>\n      = orientation: LANDSCAPE"}, {}},
      {"portrait untouched", "", false, {"@PJL SET ORIENTATION=PORTRAIT<0D0A>"}, {}},
      // The device sheet's user code goes to the job-control plug-in, which
      // hands it to every later job; a later device sheet that leaves the
      // code alone does not empty it (this row follows the one before).
      {"the user code typed on the device sheet", "", false,
       {"@PJL SET USERCODE=4711<0D0A>\n      = user code: 4711"}, {}, "page 1\ntype 20735 4711\n"},
      {"a later device sheet leaves the user code", "page 1\nclick 2071\n", false,
       {"@PJL SET USERCODE=4711<0D0A>", "@PJL SET COVER=ON<0D0A>"}, {}, "page 1\nclick 20733\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> devmode;
    int rc = -1;
    if (!c.deviceScript.empty()) {
      const std::string device = Run(true, c.deviceScript, &rc);
      ASSERT_EQ(rc, 0) << device;
      EXPECT_NE(device.find("script errors: 0\n"), std::string::npos) << device;
      EXPECT_NE(doc.find(AsPrintf(c.deviceScript)), std::string::npos) << AsPrintf(c.deviceScript);
    }
    const std::string sheet =
        HostJobOutput([&](FILE* out) { return HostShowDriverSheet(false, c.script, "", out, &devmode); }, &rc);
    ASSERT_EQ(rc, 0) << sheet;
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW)) << sheet;
    HostPrintOptions options;
    options.pages = 1;
    options.devmode = devmode;
    options.plugin = c.plugin;
    options.modulesDir = TestBuildDir() + "/modules";
    const std::string job = HostJobOutput([&](FILE* out) { return HostPrintDocument(options, out); }, &rc);
    EXPECT_EQ(rc, 0) << job;
    for (const std::string& line : c.lines) EXPECT_NE(job.find(line), std::string::npos) << line << "\n" << job;
    for (const std::string& text : c.absent) EXPECT_EQ(job.find(text), std::string::npos) << text << "\n" << job;
    // docs/sample-printer.md gives the script as it is run here.
    if (!c.script.empty()) EXPECT_NE(doc.find(AsPrintf(c.script)), std::string::npos) << AsPrintf(c.script);
  }
}

// The watermark editors' choices list the options of their items by the
// options' texts, and a choice picked by its text stores that option's
// value: position (also repeated over the page) on both editors, font
// style, effect and colour on the text editor. A new text watermark keeps
// what was chosen, and the model's density, size and angle.
TEST_F(HostFullSampleScripts, TheWatermarkEditorsChoicesStoreWhatTheyList) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> lines;                           // in this order in the report
    std::vector<std::pair<const char16_t*, const char*>> entry;  // the new watermark's keys
  } const cases[] = {
      {"the image editor's positions", "page 2\nclick 2092\nselect 20992 \"Bottom right, repeated\"\nselect 20992 \"Top left\"\nclick 2\n",
       {"after `select 20992 \"Bottom right, repeated\"`:\n    item 939 wdmWmPosi := 96\n",
        "after `select 20992 \"Top left\"`:\n    item 939 wdmWmPosi := 1\n"},
       {}},
      {"the text editor's choices, last options", "page 2\nclick 2091\nselect 20959 \"Centre, repeated\"\nselect 20972 \"Bold italic\"\nselect 20974 \"Outline\"\nselect 20976 \"Yellow\"\nclick 2\n",
       {"item 939 wdmWmPosi := 64\n", "item 951 wdmWmFontStyle := 3\n", "item 938 wdmWmEffect := 3\n",
        "item 947 wdmWmColor := 6\n"},
       {}},
      {"a new text watermark with its choices",
       "page 2\nclick 2091\ntype 2310 Mine\ntype 2312 MINE\nselect 20959 \"Top right\"\nselect 20972 \"Bold\"\nselect 20974 \"Circle\"\nselect 20976 \"Red\"\nclick 1\n",
       {"item 939 wdmWmPosi := 4\n", "item 951 wdmWmFontStyle := 1\n", "item 938 wdmWmEffect := 2\n",
        "item 947 wdmWmColor := 1\n", "item 118 zdmWmID := 5\n"},
       {{u"wdmWmCharName", "Mine"}, {u"wdmWmPosi", "4"}, {u"wdmWmFontStyle", "1"}, {u"wdmWmEffect", "2"},
        {u"wdmWmColor", "1"}, {u"wdmWmDensity", "50"}, {u"wdmWmFontPoint", "72"}, {u"wdmWmAngle", "45"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int rc = -1;
    const std::string text = Run(false, c.script, &rc);
    ASSERT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("script errors: 0\n"), std::string::npos) << text;
    ExpectInOrder(text, c.lines);
    for (const auto& [key, value] : c.entry) {
      std::string stored;
      HostWithSampleInstance([&](SettingsInstance* inst) {
        WCHAR buffer[64] = {};
        GetPrivateProfileStringW(u"Stamp5us", key, u"", buffer, 64, PathGetSettingsIni(inst));
        stored = HostToUtf8(buffer);
        return 0;
      });
      EXPECT_EQ(stored, value) << HostToUtf8(key);
    }
  }
}

// The chapter dialog's kind, tray, print-side and media choices list what
// the chapter list shows and take effect for the pages added after them:
// each group of pages becomes chapters of the kind, tray and print side
// chosen before it (a new page or sheet has neither tray nor print side),
// stored with the sheet's OK.
TEST_F(HostFullSampleScripts, TheChapterDialogsChoicesGoIntoItsChapters) {
  const std::string script =
      "page 1\nclick 20454\nclick 21422\nselect 2781 \"New page\"\ntype 2776 2,4\nclick 2792\n"
      "select 2781 \"Insert sheet\"\nselect 2771 \"Bypass tray\"\nselect 2791 \"Print one side\"\n"
      "select 21523 \"Thick paper\"\ntype 2776 3,7\nclick 2792\n"
      "select 2781 \"Page range\"\nselect 2771 \"Tray 2\"\nselect 2791 \"Print both sides\"\ntype 2776 10-12\n"
      "click 2792\nclick 1\nkey 0 enter\n";
  int rc = -1;
  const std::string text = Run(false, script, &rc);
  ASSERT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("script errors: 0\n"), std::string::npos) << text;
  ExpectInOrder(text, {"item 1002 wdmChapterKind := 1\n", "item 996 wdmChapterNum := 2\n",
                       "item 1003 wdmChapterTray := 8\n", "item 1004 wdmChapterPrint := 1\n",
                       "item 407 zdmChapterMediaType := 15\n", "item 996 wdmChapterNum := 4\n",
                       "item 997 wdmChapterUseTray1 := 8\n", "item 1002 wdmChapterKind := 3\n",
                       "item 1003 wdmChapterTray := 3\n", "item 1004 wdmChapterPrint := 2\n",
                       "item 996 wdmChapterNum := 5\n"});
  struct Entry {
    const char* page;
    const char* kind;
    const char* tray;
    const char* print;
    const char* range;
  } const entries[] = {
      {"2", "1", "0", "0", ""}, {"3", "0", "8", "1", ""}, {"4", "1", "0", "0", ""},
      {"7", "0", "8", "1", ""}, {"10", "3", "3", "2", "10-12"},
  };
  EXPECT_EQ(SettingsValue(u"wdmChapterNum"), "5");
  for (size_t i = 0; i < std::size(entries); ++i) {
    SCOPED_TRACE(i + 1);
    const std::u16string n = HostToUtf16(std::to_string(i + 1));
    EXPECT_EQ(SettingsValue((u"wdmChapterPage" + n).c_str()), entries[i].page);
    EXPECT_EQ(SettingsValue((u"wdmChapterKind" + n).c_str()), entries[i].kind);
    EXPECT_EQ(SettingsValue((u"wdmChapterTray" + n).c_str()), entries[i].tray);
    EXPECT_EQ(SettingsValue((u"wdmChapterPrint" + n).c_str()), entries[i].print);
    EXPECT_EQ(SettingsValue((u"wdmChapterPageRange" + n).c_str()), entries[i].range);
  }
}

// The monochrome fixture is the full sample model on a monochrome
// machine and nothing else: a feature or rule added to one and not to the
// other would make the grey tests check another printer.
TEST(HostSampleModels, TheMonoFixtureDiffersOnlyByTheMachinesColour) {
  const auto statements = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("*%", 0) == 0) continue;  // comments may differ
      if (line == "*DefaultKVD_MachineColor: True") line = "*DefaultKVD_MachineColor: False";
      lines.push_back(line);
    }
    return lines;
  };
  const std::vector<std::string> colour = statements(ReadText(HostTestDataDir() / "models" / "full_sample.zmd"));
  const std::vector<std::string> mono = statements(ReadText(HostTestDataDir() / "models" / "full_sample_mono.zmd"));
  ASSERT_GT(colour.size(), 100u);
  EXPECT_NE(std::find(mono.begin(), mono.end(), "*DefaultKVD_MachineColor: False"), mono.end());
  EXPECT_EQ(colour, mono);
}

// The same root on the monochrome fixture of the full sample model.
class HostMonoSampleRoot : public HostFullSampleRoot {
 protected:
  const char* Model() const override { return "full_sample_mono.zmd"; }
};

// The model's custom paper (USER), the one paper without a size of its own.
constexpr WORD kCustomPaper = 256;
constexpr WORD kA4 = 9;
constexpr WORD kSmallPaper = 386;

using DeviceCapsFn = DWORD (*)(HANDLE, LPWSTR, WORD, LPVOID, DEVMODEW*);

// DrvDeviceCapabilities of the printer-interface DLL on the sample printer,
// as an application asks it through the spooler.
class DriverCaps {
 public:
  DriverCaps() {
    dll_ = LoadLibraryW((HostDriverFolder() + u"ZELTUI.DLL").c_str());
    if (dll_ != nullptr) caps_ = reinterpret_cast<DeviceCapsFn>(GetProcAddress(dll_, "DrvDeviceCapabilities"));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, &defaults)) printer_ = nullptr;
  }
  ~DriverCaps() {
    if (printer_ != nullptr) ClosePrinter(printer_);
    if (dll_ != nullptr) FreeLibrary(dll_);
  }
  bool ok() const { return caps_ != nullptr && printer_ != nullptr; }
  DWORD Ask(WORD capability, void* output) {
    return caps_(printer_, const_cast<LPWSTR>(kHostSamplePrinterName), capability, output, nullptr);
  }

 private:
  HMODULE dll_ = nullptr;
  HANDLE printer_ = nullptr;
  DeviceCapsFn caps_ = nullptr;
};

// An installed printer's device capabilities: the duplex unit and the
// colour answer 0 or 1 (never the -1 of a printer without printer data or
// stored devmode), the N-up list has as many entries whether or not a
// buffer is given, and every paper but the custom one has its size.
void ExpectInstalledCapabilities(DWORD colour) {
  DriverCaps caps;
  ASSERT_TRUE(caps.ok());
  const DWORD duplex = caps.Ask(DC_DUPLEX, nullptr);
  EXPECT_TRUE(duplex == 0 || duplex == 1) << static_cast<int>(duplex);
  EXPECT_EQ(caps.Ask(DC_COLORDEVICE, nullptr), colour);
  const DWORD nup = caps.Ask(DC_NUP, nullptr);
  ASSERT_GT(static_cast<int>(nup), 0);
  std::vector<DWORD> kinds(64);
  EXPECT_EQ(caps.Ask(DC_NUP, kinds.data()), nup);
  const DWORD papers = caps.Ask(DC_PAPERS, nullptr);
  ASSERT_GT(static_cast<int>(papers), 0);
  ASSERT_EQ(caps.Ask(DC_PAPERSIZE, nullptr), papers);
  std::vector<WORD> numbers(papers);
  std::vector<POINTL> sizes(papers);
  ASSERT_EQ(caps.Ask(DC_PAPERS, numbers.data()), papers);
  ASSERT_EQ(caps.Ask(DC_PAPERSIZE, sizes.data()), papers);
  bool folio = false;
  for (DWORD i = 0; i < papers; ++i) {
    SCOPED_TRACE(numbers[i]);
    if (numbers[i] == kCustomPaper) continue;
    EXPECT_GT(sizes[i].x, 0);
    EXPECT_GT(sizes[i].y, sizes[i].x);
    if (numbers[i] == 514) {
      folio = true;
      EXPECT_EQ(sizes[i].x, 2100);
      EXPECT_EQ(sizes[i].y, 3300);
    }
  }
  EXPECT_TRUE(folio);
}

TEST_F(HostFullSampleRoot, AnInstalledPrinterAnswersItsCapabilities) { ExpectInstalledCapabilities(1); }

TEST_F(HostMonoSampleRoot, AnInstalledPrinterAnswersItsCapabilities) { ExpectInstalledCapabilities(0); }

// The install leaves the sample's first settings: A4 and millimetres,
// whatever the user's locale, and a stored devmode of this model.
TEST_F(HostFullSampleRoot, TheInstallLeavesTheSampleDefaults) {
  std::vector<BYTE> stored;
  ASSERT_TRUE(HostGetStoredDevmode(kHostSamplePrinterName, stored));
  ASSERT_GE(stored.size(), sizeof(DEVMODEW));
  DEVMODEW dm{};
  std::memcpy(&dm, stored.data(), sizeof dm);
  EXPECT_EQ(dm.dmSize + dm.dmDriverExtra, stored.size());
  EXPECT_EQ(dm.dmPaperSize, kA4);
  HostWithSampleInstance([](SettingsInstance* inst) {
    EXPECT_EQ(ItemGetValue(inst, Item::dmPaperSize), static_cast<uint64_t>(kA4));
    EXPECT_EQ(ItemGetValue(inst, Item::zdmDspUnit), 0u);
    return 0;
  });
}

// What the page of images sends, by the format of its image commands:
// byte 2 of IMAGE is 0x24 for colour rows, 0x32 for grey rows.
struct ImageFormats {
  int colour = 0;
  int grey = 0;
  int images = 0;
};

// The last page of the sample document printed up to page pages; bands
// are drawn at the lowest resolution on the model's smallest paper (its
// custom size 3, 110 x 152 mm), which keeps the job small.
ImageFormats ImagesOfPage(bool banding, int pages) {
  HostPrintOptions options;
  options.pages = pages;
  options.device.banding = banding;
  if (banding) {
    options.device.dpi = 300;
    options.devmode = HostApplicationDevmode(options.device);
    if (options.devmode.size() < sizeof(DEVMODEW)) {
      ADD_FAILURE() << "no devmode";
      return {};
    }
    DEVMODEW dm{};
    std::memcpy(&dm, options.devmode.data(), sizeof dm);
    dm.dmPaperSize = kSmallPaper;
    dm.dmFields |= DM_PAPERSIZE;
    std::memcpy(options.devmode.data(), &dm, sizeof dm);
  }
  const JobDecoded job = HostPrintDecoded(options);
  ImageFormats formats;
  if (job.pages.size() != static_cast<size_t>(pages)) {
    ADD_FAILURE() << job.pages.size() << " pages";
    return formats;
  }
  const JobPage& page = job.pages.back();
  for (const PdlCommandView& c : page.commands) {
    if (c.opcode != PDL_IMAGE) continue;
    ++formats.images;
    const uint8_t format = page.list[c.offset + 2];
    if (format == 0x24) ++formats.colour;
    if (format == 0x32) ++formats.grey;
  }
  return formats;
}

// The colour machine sends the image page's 24-bit pictures (page 3) as
// colour rows and, in bands, every band of a page as a colour image; the
// monochrome fixture sends the same pictures and bands grey.
TEST_F(HostFullSampleRoot, TheImagePageGoesOutInColour) {
  ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  const ImageFormats vector = ImagesOfPage(false, 3);
  EXPECT_GE(vector.colour, 6);
  EXPECT_EQ(vector.grey, 0);
}

TEST_F(HostFullSampleRoot, BandsGoOutInColour) {
  ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  const ImageFormats bands = ImagesOfPage(true, 1);
  EXPECT_GE(bands.images, 1);
  EXPECT_EQ(bands.colour, bands.images);
}

TEST_F(HostMonoSampleRoot, TheImagePageGoesOutGrey) {
  ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  const ImageFormats vector = ImagesOfPage(false, 3);
  EXPECT_GE(vector.grey, 6);
  EXPECT_EQ(vector.colour, 0);
}

TEST_F(HostMonoSampleRoot, BandsGoOutGrey) {
  ASSERT_TRUE(HostInstallGraphicsDriver(TestBuildDir()));
  const ImageFormats bands = ImagesOfPage(true, 1);
  EXPECT_GE(bands.images, 1);
  EXPECT_EQ(bands.colour, 0);
}

}  // namespace
