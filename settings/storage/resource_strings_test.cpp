/*
 * Tests string loading, caption completion, number formatting, DLL path building and the bitmap
 * header check against a simulated host with a sample printer. Plain functions are run over case
 * tables, while the fixtures wire up an instance by hand and install small resource modules into
 * the driver folder. ResourceTest has no model image, so UseLanguage has to put a module into the
 * instance before strings can load; ModelResourceTest attaches an image and lets the DLL be found
 * through the model's name and the language setting. Unit, language and dialog are set on the
 * shared instance, so their order within a test matters.
 */
#include "settings/storage/resource_strings.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/instance/instance_create.h"
#include "settings/model/image_fixture_test.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/paths.h"
#include "settings/storage/resource_fixture_test.h"
#include "testsupport/sample_printer.h"

namespace {

// A null pointer becomes a visible text, so a comparison fails with a message instead of reading
// through null.
std::u16string Text(const WCHAR* s) { return s != nullptr ? std::u16string(s) : std::u16string(u"(null)"); }
// The text for failure messages (non-ASCII characters as '?').
std::string Narrow(const WCHAR* s) {
  std::string out;
  for (const WCHAR* p = s; p != nullptr && *p != 0; ++p) out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

// An instance of the sample printer with its own item table and buffer, and
// the project's resource module of a language loaded as its resource DLL.
class ResourceTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ASSERT_EQ(ItemTableMakeCopy(copy_), 1);
    // The table copy must exist before it is attached, and the item setters used by the tests rely
    // on it.
    ItemTableAttach(inst_, copy_);
    state_ = std::make_unique<InstanceState>();
    inst_.state = state_.get();
    inst_.buffer = buffer_.data();
    inst_.model = &model_;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kHostSamplePrinterName), &printer_, nullptr));
    // One handle serves both printer fields, so TearDown closes it once.
    inst_.printer = printer_;
    inst_.printer2 = printer_;
  }
  void TearDown() override {
    // Modules are ended while the instance still has its state, and before the test's module table
    // is taken away.
    UcfTermModules(&inst_);
    UcfSetModuleTableForTest(nullptr, 0);
    ResFreeLibrary(&inst_);
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  // Installs ZELTRS<code>.DLL into the driver folder and makes it the
  // instance's resource DLL.
  void UseLanguage(const std::u16string& code) {
    // The project's module is named in upper case, while the installed file keeps the case of
    // code, which is also what ResBuildLibraryPath puts into the path.
    std::string upper(code.begin(), code.end());
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    InstallResourceModule("ZELTRS" + upper, u"ZELTRS" + code + u".DLL");
    WCHAR path[MAX_PATH];
    ASSERT_EQ(PathGetDriverDir(&inst_) > 0, true);
    // PathGetDriverDir has just filled driverDir. The EN in the name is a placeholder for the two
    // letters that get replaced.
    ASSERT_EQ(ResBuildLibraryPath(state_->driverDir, u"ZELTRSEN.DLL", code.c_str(), path), 1);
    // Frees the earlier module before its handle is overwritten, so a test can change languages
    // halfway.
    ResFreeLibrary(&inst_);
    // Setting the handle directly bypasses the path lookup: ResLoadLibrary returns a module that
    // is already there.
    inst_.resourceModule = LoadLibraryW(path);
    ASSERT_NE(inst_.resourceModule, nullptr);
  }
  void SetMetric(bool metric) { ItemSetValue(&inst_, Item::zdmDspUnit, metric ? 0 : 1); }
  // 4 is a language written with a decimal comma, 1 one with a point.
  void SetCommaLanguage(bool comma) { ItemSetValue(&inst_, Item::zdmLanguageID, comma ? 4 : 1); }
  // By default a caption is completed and has ample room; decorate 0 shows the string as the DLL
  // holds it.
  std::u16string Load(uint32_t id, int size = 260, int decorate = 1) {
    return LoadResourceText(&inst_, id, size, decorate);
  }
  // Sizes are given in display units, so SetMetric has to come first: 2100 is 210.0 mm, but 850 is
  // 8.50 in. The asserts make sure the trip through dots loses nothing, so a wrong caption cannot
  // be blamed on rounding. Slot n belongs to caption id 109 + n.
  void SetSlot(int slot, const char* name, int32_t widthUnits, int32_t lengthUnits) {
    FreeSizeSlot& s = state_->freeSizeSlots[slot];
    std::snprintf(s.userName, sizeof s.userName, "%s", name);
    s.width = ItemUnitsToDots(&inst_, 0, widthUnits);
    s.length = ItemUnitsToDots(&inst_, 0, lengthUnits);
    ASSERT_EQ(ItemDotsToUnits(&inst_, 0, s.width), widthUnits);
    ASSERT_EQ(ItemDotsToUnits(&inst_, 0, s.length), lengthUnits);
  }

  HANDLE printer_ = nullptr;
  ItemTableCopy copy_;
  std::unique_ptr<InstanceState> state_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kSettingsBufferSize);
  ModelRecord model_ = *ModelGetRecord();
  // Declared last and so destroyed first, while the state, buffer and model it points to still
  // exist.
  SettingsInstance inst_;
};

TEST(ResourceCaptionTable, HoldsTheSeventyNineRowsByKind) {
  auto table = ResCaptionTable();
  ASSERT_EQ(table.size(), 80u);
  EXPECT_EQ(table.back().stringId, 0u);
  // Indexed by kind, 1 to 6; the asserts in the loop stop the test before a bad kind could index
  // outside the array.
  int kinds[7] = {};
  for (size_t i = 0; i + 1 < table.size(); ++i) {
    const CaptionDecoration& row = table[i];
    ASSERT_GE(row.kind, 1u);
    ASSERT_LE(row.kind, 6u);
    ++kinds[row.kind];
    // Ids must be unique because the lookup returns the first match; a second row with the same id
    // would never be reached.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(table[j].stringId, row.stringId) << row.stringId;
    if (row.kind == kCaptionTrayName) {
      EXPECT_GE(row.item, 1453u);
      EXPECT_LE(row.item, 1461u);
    } else if (row.kind == kCaptionCustomMedia) {
      EXPECT_EQ(row.item, row.stringId - 13708 + 1512);
    } else {
      EXPECT_EQ(row.item, 0u);
    }
  }
  // Three groups of nine trays give 27; ten slots and four standard sizes give 14.
  EXPECT_EQ(kinds[1], 27);
  EXPECT_EQ(kinds[2], 14);
  EXPECT_EQ(kinds[3], 2);
  EXPECT_EQ(kinds[4], 16);
  EXPECT_EQ(kinds[5], 4);
  EXPECT_EQ(kinds[6], 16);
  // The three tray groups map their ninth caption to the ninth tray name.
  for (uint32_t id : {37u, 821u, 50025u}) {
    // Each id is its group's base plus 8, as in 29 + 8 = 37, and the item is 1453 + 8 = 1461.
    bool found = false;
    for (const CaptionDecoration& row : table) found |= row.stringId == id && row.item == 1461;
    EXPECT_TRUE(found) << id;
  }
}

TEST(ResourceLibraryPath, LanguageLettersReplaceThoseBeforeTheExtension) {
  struct Case {
    const char16_t* dir;
    const char16_t* name;
    const char16_t* code;
    int ok;
    const char16_t* path;
  } cases[] = {
      {u"C:\\drv\\", u"ZELTRSEN.DLL", u"us", 1, u"C:\\drv\\ZELTRSus.DLL"},
      {u"C:\\drv\\", u"zeltrsen.dll", u"jp", 1, u"C:\\drv\\zeltrsjp.dll"},
      {u"C:\\drv\\", u"RES.V2EN.DLL", u"gm", 1, u"C:\\drv\\RES.V2gm.DLL"},  // the last dot
      {u"C:\\drv\\", u"EN.DLL", u"fr", 1, u"C:\\drv\\fr.DLL"},
      {u"C:\\drv\\", u"E.DLL", u"fr", 0, u""},       // no two letters before the dot
      {u"C:\\drv\\", u"ZELTRSEN", u"us", 0, u""},    // no extension
      {u"C:\\drv\\", u"", u"us", 0, u""},
      {u"C:\\drv\\", u"ZELTRSEN.DLL", u"u", 0, u""},  // not a language code
      {u"C:\\drv\\", u"a\\E.DLL", u"us", 0, u""},     // the letters must be in the file name
  };
  for (const Case& c : cases) {
    // Starting from "junk" shows that a refused name empties the output and does not leave it as
    // it was.
    WCHAR out[MAX_PATH] = u"junk";
    EXPECT_EQ(ResBuildLibraryPath(c.dir, c.name, c.code, out), c.ok) << Narrow(c.name);
    EXPECT_EQ(Text(out), c.path) << Narrow(c.name);
  }
  // A path that does not fit is refused, not cut.
  std::u16string longDir = u"C:\\" + std::u16string(250, u'd') + u"\\";
  // The directory has 3 + 250 + 1 = 254 characters, and 12 more for the name exceed MAX_PATH.
  WCHAR out[MAX_PATH];
  EXPECT_EQ(ResBuildLibraryPath(longDir.c_str(), u"ZELTRSEN.DLL", u"us", out), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(ResBuildLibraryPath(nullptr, u"ZELTRSEN.DLL", u"us", out), 0);
}

TEST(ResourceLibraryPath, JapaneseIsTheTwoLettersBeforeAFourCharacterExtension) {
  struct Case {
    const char16_t* path;
    int japanese;
  } cases[] = {
      {u"C:\\drv\\ZELTRSJP.DLL", 1}, {u"C:\\drv\\zeltrsjp.dll", 1}, {u"C:\\drv\\ZELTRSjP.DLL", 1},
      {u"C:\\drv\\ZELTRSUS.DLL", 0}, {u"C:\\drv\\ZELTRSPJ.DLL", 0}, {u"JP.DLL", 1},
      {u"P.DLL", 0},                 {u"", 0},
  };
  // "JP.DLL" has exactly the six characters needed and matches; "P.DLL" is one short and has to be
  // refused before it is indexed. "PJ" shows that the order of the letters counts.
  for (const Case& c : cases) EXPECT_EQ(ResPathIsJapanese(c.path), c.japanese) << Narrow(c.path);
  EXPECT_EQ(ResPathIsJapanese(nullptr), 0);
}

TEST(ResourceNumbers, FixedPointByScale) {
  struct Case {
    uint32_t scale;
    int32_t value;
    const char16_t* text;
  } cases[] = {
      {100, 1234, u"12.34"}, {10000, 123456, u"12.3456"}, {1, 1234, u"1234"},   {10, 5, u"0.5"},
      {1000, 12005, u"12.005"}, {100, 7, u"0.07"},        {100000, 42, u"42"}, {0, 42, u"42"},
  };
  for (const Case& c : cases) {
    WCHAR out[32];
    // Without an instance the point stays. The last two rows have scales outside 10 to 10000 and
    // print the plain value.
    ResFormatFixedPoint(out, 32, c.scale, c.value, nullptr);
    EXPECT_EQ(Text(out), c.text) << c.scale << " " << c.value;
  }
  // Four places hold three characters and the terminator, so "12.3456" is cut to "12.".
  WCHAR small[4];
  ResFormatFixedPoint(small, 4, 10000, 123456, nullptr);
  EXPECT_EQ(Text(small), u"12.");
}

TEST(ResourceNumbers, DecimalCommaOnlyAfterTheLastParenthesis) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"A.B(210.0 x 297.0mm)", u"A.B(210,0 x 297,0mm)"},
      {u"1.5", u"1,5"},
      {u"(1.5) and (2.5)", u"(1.5) and (2,5)"},
      {u"no dots", u"no dots"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    // The function edits in place and swaps one character for another, so the string keeps its
    // length and can be compared whole.
    std::u16string text = c.in;
    ResApplyDecimalComma(text.data());
    EXPECT_EQ(text, c.out);
  }
}

TEST_F(ResourceTest, FixedPointUsesTheLanguagesDecimalComma) {
  SetCommaLanguage(true);
  WCHAR out[32];
  ResFormatFixedPoint(out, 32, 100, 1234, &inst_);
  // The value and scale are the same in both halves; the language item alone decides between comma
  // and point.
  EXPECT_EQ(Text(out), u"12,34");
  SetCommaLanguage(false);
  ResFormatFixedPoint(out, 32, 100, 1234, &inst_);
  EXPECT_EQ(Text(out), u"12.34");
}

TEST_F(ResourceTest, StringsComeFromTheResourceModuleAndAreCut) {
  UseLanguage(u"us");
  EXPECT_EQ(Load(752, 260, 0), u"Custom paper size");
  // The size includes the terminator: 7 places give the six characters of "Custom".
  EXPECT_EQ(Load(752, 7, 0), u"Custom");
  EXPECT_EQ(Load(99999), u"");  // no such string
  // One place has room for the terminator alone.
  EXPECT_EQ(Load(752, 1, 0), u"");
  WCHAR untouched[2] = {u'x', 0};
  // With size 0 the call returns before it writes, so the buffer keeps its 'x'.
  EXPECT_EQ(ResLoadString(&inst_, 752, untouched, 0, 1), 0);
  EXPECT_EQ(untouched[0], u'x');
  // A caption id outside the table is returned as loaded.
  EXPECT_EQ(Load(10023), Load(10023, 260, 0));
  // The item store's rule actions load through the same path.
  WCHAR text[64];
  // 153 is a unit caption, so the returned 2 is the length of the completed text.
  EXPECT_EQ(ResLoadString(&inst_, 153, text, 64, 1), 2);
  EXPECT_EQ(Text(text), u"mm");
}

TEST_F(ResourceTest, WithoutTheDllEveryStringIsEmpty) {
  // No model image names a resource DLL: nothing loads, and every request
  // tries again.
  EXPECT_EQ(ResLoadLibrary(&inst_), nullptr);
  // These ids have three different kinds of completion. None may leave a trace such as ":" or
  // "(0.0 x 0.0", because completion is skipped when the string itself did not load.
  EXPECT_EQ(Load(752), u"");
  EXPECT_EQ(Load(153), u"");
  EXPECT_EQ(Load(29), u"");
  EXPECT_EQ(inst_.resourceModule, nullptr);
  // The failures above must not be remembered: once a module is in place, the same id loads.
  UseLanguage(u"us");
  EXPECT_EQ(Load(752, 260, 0), u"Custom paper size");
}

TEST_F(ResourceTest, TrayCaptionsTakeTheReportedTrayName) {
  UseLanguage(u"us");
  // Captions 29 and 813 read this one item, so a single name shows up in both texts below.
  ItemSetString(&inst_, ItemFind(&inst_, Item::wdmPrintPostTray1Name), u"Stacker");
  ItemSetString(&inst_, ItemFind(&inst_, Item::wdmPrintPostTray9Name), u"Mailbox 9");
  EXPECT_EQ(Load(29), u"Output tray 1:Stacker");
  EXPECT_EQ(Load(813), u"Finisher tray 1:Stacker");
  // 50025 is the ninth caption of the third group and takes the ninth tray's name.
  EXPECT_EQ(Load(50025), u"Upper post tray 9:Mailbox 9");
  EXPECT_EQ(Load(30), u"Output tray 2:");  // an empty name
  EXPECT_EQ(Load(29, 260, 0), u"Output tray 1");
  // Of 16 places 15 hold text: "Output tray 1:" takes 14 and one letter of the name remains.
  EXPECT_EQ(Load(29, 16), u"Output tray 1:S");  // cut to the buffer
}

TEST_F(ResourceTest, UnitCaptionsNameTheCurrentUnit) {
  UseLanguage(u"us");
  SetMetric(true);
  EXPECT_EQ(Load(153), u"mm");
  // Id 154 follows the current unit as well; its own text in the DLL is overwritten.
  EXPECT_EQ(Load(154), u"mm");
  SetMetric(false);
  EXPECT_EQ(Load(153), u"in");
  // Replaces the module while the unit setting stays on inches, so the same id now gives the
  // German word.
  UseLanguage(u"gm");
  EXPECT_EQ(Load(153), u"Zoll");
}

TEST_F(ResourceTest, CustomSizeSlotCaptionGivesNameSizeAndUnit) {
  UseLanguage(u"us");
  SetMetric(true);
  // Slot 0 is caption 109. The sizes are tenths of a millimetre, which gives 210.0 x 297.0.
  SetSlot(0, "A", 2100, 2970);
  SetCommaLanguage(false);
  EXPECT_EQ(Load(109), u"A(210.0 x 297.0mm)");
  SetCommaLanguage(true);
  EXPECT_EQ(Load(109), u"A(210,0 x 297,0mm)");
  SetCommaLanguage(false);
  // Inches: hundredths.
  SetMetric(false);
  // Slot 9 is the last one, caption 118. The unit was changed on the line before, so 850 now means
  // 8.50 in. The dot in the name checks where the comma replacement stops.
  SetSlot(9, "Letter.ish", 850, 1100);
  EXPECT_EQ(Load(118), u"Letter.ish(8.50 x 11.00in)");
  SetCommaLanguage(true);
  EXPECT_EQ(Load(118), u"Letter.ish(8,50 x 11,00in)");  // the name keeps its dot
  // A long user name is cut to the caller's buffer.
  SetCommaLanguage(false);
  SetMetric(true);
  SetSlot(1, "A very long custom size name", 1000, 2000);
  // Twelve places keep eleven characters; the size that follows the name falls away in the cut.
  EXPECT_EQ(Load(110, 12), u"A very long");
}

TEST_F(ResourceTest, StandardCustomSizeCaptionsKeepTheirTextAndTakeTheItems) {
  UseLanguage(u"gm");
  SetMetric(true);
  SetCommaLanguage(true);
  // Called for its effect on the item, so the result is dropped: the captions below read the sizes
  // back from the items.
  ItemUnitsToDots(&inst_, Item::zdmPaperFreeSizeWidth, 1480);
  ItemUnitsToDots(&inst_, Item::zdmPaperFreeSizeLength, 2100);
  ItemUnitsToDots(&inst_, Item::zdmPrintFreeSizeWidth, 1000);
  ItemUnitsToDots(&inst_, Item::zdmPrintFreeSizeLength, 1500);
  // 752 and 13379 share the paper items, 753 and 13383 the print items; the texts differ, as each
  // keeps its own string in front of the size.
  EXPECT_EQ(Load(752), u"Eigenes Papierformat(148,0 x 210,0mm)");
  EXPECT_EQ(Load(13379), u"Benutzerpapierformat(148,0 x 210,0mm)");
  EXPECT_EQ(Load(753), u"Eigenes Druckformat(100,0 x 150,0mm)");
  EXPECT_EQ(Load(13383), u"Benutzerdruckformat(100,0 x 150,0mm)");
}

TEST_F(ResourceTest, RangeCaptionsOutsideTheCustomSizeDialogsShowZero) {
  UseLanguage(u"us");
  struct Case {
    uint16_t dialog;
    bool metric;
    uint32_t id;
    const char16_t* text;
  } cases[] = {
      {0, true, 13273, u"Length: 0 to 0"},
      {1001, false, 13275, u"Width: 0.00 to 0.00"},
      {0, false, 13276, u"Width 0.00 - 0.00"},
      // No limits apply to the tray: both stay 0.
      {1017, true, 13274, u"Length 0 - 0"},
      {1041, false, 13275, u"Width: 0.00 to 0.00"},
  };
  // Dialogs 0 and 1001 take the fixed zero texts, while 1017 and 1041 go through the limit query
  // and the number format. Both ways must look alike, which in metric depends on "0.0" being
  // shortened to "0".
  for (const Case& c : cases) {
    inst_.currentDialogId = c.dialog;
    SetMetric(c.metric);
    EXPECT_EQ(Load(c.id), c.text) << c.id << " on " << c.dialog;
  }
}

TEST_F(ResourceTest, RangeCaptionFillsOnlyItsTwoFields) {
  // The fields are filled as text: a format with more fields or other
  // percent signs is not handed to a formatter.
  WCHAR text[64] = u"%s%% of %s, %s %d";
  inst_.currentDialogId = 0;
  SetMetric(true);
  // Calls the completion directly, so the format comes from the test and no DLL is needed. The
  // first two "%s" become 0; "%%", the third "%s" and "%d" are copied unchanged.
  ResDecorateCaption(&inst_, 13273, text, 64);
  EXPECT_EQ(Text(text), u"0%% of 0, %s %d");
  // Five characters and the terminator fill the array exactly. The completed "0.00-0.00" is longer
  // than its format and must be cut to five characters.
  WCHAR small[6] = u"%s-%s";
  SetMetric(false);
  ResDecorateCaption(&inst_, 13273, small, 6);
  EXPECT_EQ(Text(small), u"0.00-");
}

// Counts the caption events that arrive, those the handler turns down included.
int g_moduleAsked = 0;
// Stands in for a feature module: it answers for string 566 and returns 0 for other ids, which
// leaves the loaded text in place.
int FillCaption(SettingsInstance*, uint32_t event, void* data, void*) {
  if (event != kUcfEventCaption) return 0;
  auto* e = static_cast<ResCaptionEvent*>(data);
  ++g_moduleAsked;
  if (e->stringId != 566) return 0;
  // The capacity offered is that of the scratch buffer, not the size the caller asked for; the
  // request with 9 places comes through here too.
  EXPECT_GE(e->capacity, 260u);
  StrCopyW(e->text, e->capacity, u"Profile: sRGB of the module");
  return 1;
}
const UcfModule kCaptionModule[] = {{0, nullptr, nullptr, nullptr, &FillCaption}};

TEST_F(ResourceTest, ModuleCaptionsAreWrittenByTheFeatureModules) {
  UseLanguage(u"us");
  // The table must be in place before the modules are initialised from it; TearDown removes it
  // again.
  UcfSetModuleTableForTest(kCaptionModule, 1);
  ASSERT_EQ(UcfInitModules(&inst_), 1);
  g_moduleAsked = 0;
  EXPECT_EQ(Load(566), u"Profile: sRGB of the module");
  // Nine places hold "Profile:" and the terminator.
  EXPECT_EQ(Load(566, 9), u"Profile:");  // the module's text is cut to the buffer
  EXPECT_EQ(Load(565), u"Colour-matching entry 1");  // unhandled: as loaded
  // Two requests for 566 and one for 565: the modules are asked each time, and no answer is kept.
  EXPECT_EQ(g_moduleAsked, 3);
  EXPECT_EQ(Load(752, 260, 0), u"Custom paper size");
  // An undecorated load of a string of another kind sends no event, so the count stands still.
  EXPECT_EQ(g_moduleAsked, 3);
}

TEST_F(ResourceTest, CustomMediaCaptionsStayAsLoaded) {
  UseLanguage(u"us");
  // The name is set to show that it is not used: the table has a row for 13708, yet the caption
  // comes back as loaded.
  ItemSetString(&inst_, ItemFind(&inst_, Item::wdmCustomMedia1Name), u"Heavy");
  EXPECT_EQ(Load(13708), u"Custom media 1");
}

TEST_F(ResourceTest, FreeingClearsBothModules) {
  UseLanguage(u"us");
  // A second load of the same file. Windows counts loads per module, so each of the two handles
  // needs its own FreeLibrary.
  inst_.bitmapModule = LoadLibraryW((HostDriverFolder() + u"ZELTRSUS.DLL").c_str());
  ASSERT_NE(inst_.bitmapModule, nullptr);
  ResFreeLibrary(&inst_);
  EXPECT_EQ(inst_.resourceModule, nullptr);
  EXPECT_EQ(inst_.bitmapModule, nullptr);
  // Freeing again finds both handles null, and a null instance is accepted.
  ResFreeLibrary(&inst_);
  ResFreeLibrary(nullptr);
}

TEST_F(ResourceTest, LibraryPathIsBuiltInTheDriverDirectoryBuffer) {
  // Until the model image names the DLL, the path is empty, never another
  // file's name.
  WCHAR* path = ResGetLibraryPath(&inst_);
  // With a state but no DLL name the result is an empty text, not null. The bare instance below
  // has no state and therefore no buffer to return, so it gets null.
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path, state_->driverDir);
  EXPECT_EQ(ResIsJapanese(&inst_), 0);
  SettingsInstance bare;
  EXPECT_EQ(ResGetLibraryPath(&bare), nullptr);
  EXPECT_EQ(ResLoadLibrary(nullptr), nullptr);
}

// Needs the simulated file system but no printer or instance, since opening a bitmap file takes a
// path alone.
class BitmapFileTest : public HostTest {
 protected:
  std::u16string Write(const std::u16string& name, const std::vector<uint8_t>& bytes) {
    CreateDirectoryW(u"C:\\bitmaps", nullptr);
    const std::u16string win = u"C:\\bitmaps\\" + name;
    HANDLE h = CreateFileW(win.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // An empty vector writes nothing, but the file has been created by then, which gives the
    // zero-length case.
    if (!bytes.empty()) {
      EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    }
    CloseHandle(h);
    return win;
  }
  // Builds the start of a bitmap file of total bytes with infoSize at byte 14. The filler is not
  // zero, so a size field that is read from the wrong place will not pass for 40.
  static std::vector<uint8_t> Header(uint32_t infoSize, size_t total) {
    std::vector<uint8_t> b(total, 0xAB);
    if (total >= 2) {
      b[0] = 'B';
      b[1] = 'M';
    }
    // Stored lowest byte first and stopped at the end of the vector: with total 17 just three of
    // the four bytes exist.
    for (int i = 0; i < 4 && 14 + i < static_cast<int>(total); ++i) b[14 + i] = static_cast<uint8_t>(infoSize >> (8 * i));
    return b;
  }
};

TEST_F(BitmapFileTest, OnlyAnInfoHeaderOpens) {
  struct Case {
    const char16_t* name;
    uint32_t infoSize;
    size_t total;
    int ok;
  } cases[] = {
      {u"win.bmp", 40, 64, 1},
      {u"exact.bmp", 40, 18, 1},
      {u"os2.bmp", 12, 64, 0},
      {u"v5.bmp", 124, 64, 0},
      {u"short.bmp", 40, 17, 0},
      {u"tiny.bmp", 40, 3, 0},
      {u"empty.bmp", 40, 0, 0},
  };
  for (const Case& c : cases) {
    const std::u16string path = Write(c.name, Header(c.infoSize, c.total));
    // Starts as null, so finding INVALID_HANDLE_VALUE after a refusal proves that the function set
    // it.
    HANDLE file = nullptr;
    EXPECT_EQ(ResOpenBitmapFile(path.c_str(), &file), c.ok) << Narrow(c.name);
    if (c.ok) {
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      // The caller continues right behind the size field, 14 + 4 = 18.
      EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 18u);
      CloseHandle(file);
    } else {
      EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    }
  }
  HANDLE file = nullptr;
  // A missing file, a null path and a null result pointer are each refused without a handle left
  // to close.
  EXPECT_EQ(ResOpenBitmapFile(u"C:\\bitmaps\\missing.bmp", &file), 0);
  EXPECT_EQ(ResOpenBitmapFile(nullptr, &file), 0);
  EXPECT_EQ(ResOpenBitmapFile(u"C:\\bitmaps\\win.bmp", nullptr), 0);
}

TEST_F(BitmapFileTest, PathsTheCodePageCannotHoldAreRefused) {
  // A name with a character outside the ANSI code page would become another
  // file's name.
  Write(u"a_.bmp", Header(40, 64));
  HANDLE file = nullptr;
  EXPECT_EQ(ResOpenBitmapFile(u"C:\\bitmaps\\a\u4E00.bmp", &file), 0);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  // A path of 260 characters does not fit 260 ANSI bytes with a terminator.
  const std::u16string longPath = u"C:\\bitmaps\\" + std::u16string(245, u'x') + u".bmp";
  // Guards the test's own arithmetic: 11 characters of folder, 245 of name and 4 of extension.
  ASSERT_EQ(longPath.size(), 260u);
  EXPECT_EQ(ResOpenBitmapFile(longPath.c_str(), &file), 0);
  // A non-ASCII character of the code page is fine.
  const std::u16string latin = Write(u"gr\u00FC\u00DF.bmp", Header(40, 32));
  // The characters exist in the code page, so the conversion loses nothing and the file opens; the
  // handle then belongs to the test.
  EXPECT_EQ(ResOpenBitmapFile(latin.c_str(), &file), 1);
  CloseHandle(file);
}

// The resource DLL named by the model: the sample model names "ZELTRSEN.DLL",
// and the language setting (item 169) picks the letters before the dot.
class ModelResourceTest : public ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    ASSERT_TRUE(image_.ok);
    // From here on the model supplies the DLL name, so strings load without UseLanguage.
    inst_.image = image_.image();
  }
  // The base class ends the modules first, while the image is still attached. The pointer is then
  // cleared because image_, a member of this class, is destroyed before the inst_ of the base
  // class.
  void TearDown() override {
    ResourceTest::TearDown();
    inst_.image = nullptr;
  }
  // Puts the project's module of a language into the driver folder under name.
  void Install(const char* module, const std::u16string& name) { InstallResourceModule(module, name); }
  FixedImage image_{StoredImage(ReadFixture("sample.zmd"))};
};

TEST_F(ModelResourceTest, PathFollowsTheModelsNameAndTheLanguage) {
  const struct { uint32_t language; const char16_t* file; int japanese; } cases[] = {
      {1, u"ZELTRSus.DLL", 0}, {4, u"ZELTRSgm.DLL", 0}, {0, u"ZELTRSjp.DLL", 1}, {99, u"ZELTRSus.DLL", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The path is built anew on each call and no DLL has to exist for it, so one instance can go
    // through all the languages. 99 is not a known language and falls back to the letters "us".
    ItemSetValue(&inst_, Item::zdmLanguageID, c.language);
    const WCHAR* path = ResGetLibraryPath(&inst_);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(Text(path), HostDriverFolder() + c.file);
    EXPECT_EQ(ResIsJapanese(&inst_), c.japanese);
  }
}

TEST_F(ModelResourceTest, StringsLoadThroughTheModelsDll) {
  ItemSetValue(&inst_, Item::zdmLanguageID, 1);
  Install("ZELTRSUS", u"ZELTRSUS.DLL");
  EXPECT_EQ(Load(752, 260, 0), u"Custom paper size");
  HMODULE loaded = inst_.resourceModule;
  ASSERT_NE(loaded, nullptr);
  // The second request must return the same handle and not load the file again.
  EXPECT_EQ(ResLoadLibrary(&inst_), loaded);  // kept with the instance
  // The module stays until it is freed, whatever the language does meanwhile.
  ItemSetValue(&inst_, Item::zdmLanguageID, 4);
  // The setting says German by now, but the strings still come from the English module.
  EXPECT_EQ(Load(752, 260, 0), u"Custom paper size");
  // After this the next request builds the path again, now with language 4, and finds the module
  // installed below.
  ResFreeLibrary(&inst_);
  Install("ZELTRSGM", u"ZELTRSGM.DLL");
  EXPECT_EQ(Load(752, 260, 0), u"Eigenes Papierformat");
  EXPECT_EQ(Load(153), u"mm");
}

TEST_F(ModelResourceTest, FailedLoadIsRetriedOnTheNextRequest) {
  ItemSetValue(&inst_, Item::zdmLanguageID, 1);
  // The model names a DLL, but no such file has been installed, so the load itself fails.
  EXPECT_EQ(ResLoadLibrary(&inst_), nullptr);
  EXPECT_EQ(Load(752, 260, 0), u"");
  EXPECT_EQ(Load(153), u"");
  // A failed load leaves the handle null, and that is what makes the next request try again.
  EXPECT_EQ(inst_.resourceModule, nullptr);
  Install("ZELTRSUS", u"ZELTRSUS.DLL");
  EXPECT_EQ(Load(752, 260, 0), u"Custom paper size");
  EXPECT_NE(inst_.resourceModule, nullptr);
}

TEST_F(ModelResourceTest, StringIdZeroLoadsNeitherAStringNorTheDll) {
  // A text item whose model default is 0 asks for string 0 while the
  // defaults are built, before the language is known: that must not fix the
  // instance's DLL (language 0 would be the Japanese one).
  Install("ZELTRSJP", u"ZELTRSJP.DLL");
  // Both files are present, so a load at the wrong moment would succeed and show up in the handle
  // check further down.
  Install("ZELTRSUS", u"ZELTRSUS.DLL");
  ItemSetValue(&inst_, Item::zdmLanguageID, 0);
  WCHAR text[16] = u"junk";
  EXPECT_EQ(ResLoadString(&inst_, 0, text, 16, 1), 0);
  EXPECT_EQ(text[0], 0);
  // Takes the same way as a model default: the item gets string code 0 in place of a text.
  ItemSetCodeOrString(&inst_, Item::wdmFreeSizeName, 0);
  // The marker makes sure that the empty text below was really written by the call.
  text[0] = u'x';
  ItemGetString(&inst_, ItemFind(&inst_, Item::wdmFreeSizeName), text);
  EXPECT_EQ(Text(text), u"");
  // Has to be checked before the language changes, since the load below sets the handle.
  EXPECT_EQ(inst_.resourceModule, nullptr);
  ItemSetValue(&inst_, Item::zdmLanguageID, 1);
  // English text proves that the DLL was chosen after the language was set to 1.
  EXPECT_EQ(Load(752, 260, 0), u"Custom paper size");
}

}  // namespace
