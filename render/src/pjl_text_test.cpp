/*
 * Checks the expanded PJL texts against exact expected strings, mostly by running a whole job
 * header through a fixture model and comparing all of it. UseModel comes first in a test: it puts
 * the model in place and yields the instance that the settings helpers and the expansions share.
 * Tables of rows then change settings, and since a table runs on one instance, a row inherits what
 * earlier rows set. Further tests go below the header functions, handing hand-built nodes, strings
 * or bytes to the walk and the appenders with a PjlText of their own, once measuring and once
 * filling.
 */
#include "render/src/pjl_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "render/src/gr_settings.h"
#include "render/src/pdev_fixture_test.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_image.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/font_tables.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"

namespace {

// The option codes of the fixture model that the cases choose.
constexpr uint64_t kCodeColor = 38;  // IDS_COLOR
constexpr uint64_t kCodeMono = 39;   // IDS_MONO

// Keeps the low byte of each UTF-16 unit, so the result is right only for plain ASCII names and
// paths. A null pointer gives an empty string.
std::string Ansi(const WCHAR* wide) {
  std::string out;
  for (const WCHAR* c = wide; c != nullptr && *c != 0; ++c) out.push_back(static_cast<char>(*c));
  return out;
}

// The device state of a printer whose model is one of the job header
// fixtures.
class PjlTextTest : public PdevTest {
 protected:
  // Overwrites the host's model file with the fixture, then drops the cached instances and model
  // images before Enable, which would otherwise work on the previous model. A failing ASSERT
  // leaves only this helper, with inst_ still null.
  void UseModel(const char* file) {
    std::filesystem::copy_file(SourceDir() / "testdata" / "models" / file,
                               root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
    // Cached instances hold the old model image.
    InstCachePurge(1);
    ModelCacheFreeAll();
    pdev_ = Enable();
    ASSERT_NE(pdev_, nullptr);
    inst_ = pdev_->instance;
  }
  // The device font and font table slots may hold addresses of vectors local to a test body, which
  // are gone by now. They are zeroed before the base class takes the device state down, so that
  // nothing there can follow them.
  void TearDown() override {
    if (inst_ != nullptr) {
      std::memset(ItemPointerSlot(inst_->buffer, Item::zdmDeviceFont), 0, sizeof(void*));
      std::memset(ItemPointerSlot(inst_->buffer, Item::zdmFontTable), 0, sizeof(void*));
    }
    // Undoes the stopped clock of the date and time row; it runs after every test, whether or not
    // the clock was stopped.
    HostResumeLocalTime();
    PdevTest::TearDown();
  }

  // Both passes of the job header: the measured length must equal the
  // filled one, with a zero byte after the text. "<failed>" when the
  // expansion fails.
  std::string JobHeader() {
    int32_t measured = -1;
    const int32_t first = PjlJobHeaderText(inst_, 0, nullptr, &measured);
    // Without a measured length there is nothing to allocate, so the fill pass is left out and the
    // caller's comparison shows the failure.
    if (first < 0) return "<failed>";
    EXPECT_EQ(first, measured > 0 ? 1 : 0);
    // One of the eight extra bytes is for the closing zero; the others stay '#' as a guard that
    // shows a write past the end.
    std::vector<char> block(static_cast<size_t>(measured) + 8, '#');
    int32_t filled = -1;
    EXPECT_EQ(PjlJobHeaderText(inst_, measured, block.data(), &filled), 0);
    EXPECT_EQ(filled, measured);
    EXPECT_EQ(block[static_cast<size_t>(measured)], 0);
    EXPECT_EQ(block[static_cast<size_t>(measured) + 1], '#');
    return std::string(block.data(), static_cast<size_t>(measured));
  }
  // Only the case of one hidden function (20 to 28) is on.
  void Case(int hiddenFunction) {
    // A number outside 20 to 28, such as 0, turns all nine off and leaves only the fixed first and
    // last lines of the header.
    for (uint32_t f = 20; f <= 28; ++f)
      ItemSetValue(inst_, Item::zdmHiddenFunc0 + f, f == static_cast<uint32_t>(hiddenFunction) ? 1 : 0);
  }
  // Null deletes the printer's value, which is a different case from storing an empty name.
  void SetLogFileName(const std::u16string* name) {
    if (name == nullptr) {
      HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"LogFileName");
      return;
    }
    // The range runs one unit past the text so that the stored REG_SZ data includes its
    // terminator: "abc" gives 4 units, 8 bytes.
    std::vector<BYTE> data(reinterpret_cast<const BYTE*>(name->c_str()),
                           reinterpret_cast<const BYTE*>(name->c_str() + name->size() + 1));
    ASSERT_TRUE(HostSetPrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"LogFileName", REG_SZ, data));
  }
  // Puts the fixture template's unconditional lines around the text expected from the chosen case.
  static std::string Framed(const std::string& middle) {
    return "@PJL JOB\r\n" + middle + "@PJL ENTER LANGUAGE=ZELT\r\n";
  }

  Pdev* pdev_ = nullptr;
  // Taken from pdev_ and not freed here. It is null until UseModel succeeds, which TearDown
  // checks.
  SettingsInstance* inst_ = nullptr;
};

// The rows depend on their order. The direction 3 and 4 rows, for instance, set only the direction
// and rely on the margins and resolution set by the direction 2 row.
TEST_F(PjlTextTest, EachFormatterRendersItsSetting) {
  UseModel("job_header.zmd");
  std::vector<DeviceFontRecord> fonts;
  std::vector<FontSubstitutionPair> pairs;
  // Builds the records in the outer vector and points the instance at them. Each call replaces the
  // whole list.
  auto giveFonts = [&](std::vector<std::pair<uint16_t, std::u16string>> rows) {
    fonts.assign(rows.size(), DeviceFontRecord{});
    for (size_t i = 0; i < rows.size(); ++i) {
      fonts[i].id = rows[i].first;
      // Copies at most 32 UTF-16 units, 64 bytes. The 40-character name therefore arrives without
      // a zero after it, which tests that the reader stops by count.
      std::memcpy(fonts[i].name, rows[i].second.data(), std::min<size_t>(rows[i].second.size(), 32) * 2);
    }
    ItemSetValue(inst_, Item::zdmDeviceFontNum, rows.size());
    DeviceFontRecord* p = fonts.data();
    // The slot receives the address of the records, not a copy, so the vector has to outlive the
    // expansion. The address is stored anew on each call because assign may move the storage.
    std::memcpy(ItemPointerSlot(inst_->buffer, Item::zdmDeviceFont), &p, sizeof p);
  };
  // The byte counts are two per character without a terminator, e.g. 11 characters and 22 bytes
  // for the name with quotes; the zeros after them come from the value-initialised records.
  auto givePairs = [&]() {
    pairs.assign(2, FontSubstitutionPair{});
    std::memcpy(pairs[0].trueType, u"Arial", 10);
    std::memcpy(pairs[0].device, u"Helvetica", 18);
    std::memcpy(pairs[1].trueType, u"Times \"New\"", 22);
    std::memcpy(pairs[1].device, u"Times", 10);
    ItemSetValue(inst_, Item::zdmFontTableNum, 2);
    FontSubstitutionPair* p = pairs.data();
    std::memcpy(ItemPointerSlot(inst_->buffer, Item::zdmFontTable), &p, sizeof p);
  };
  // Writes straight into the item's current value. The whole field is cleared first, so a shorter
  // owner leaves no tail of a longer one; a text that fills the field has no zero byte.
  auto owner = [&](const char* text) {
    SettingItem* item = ItemFind(inst_, Item::zdmOwnerName);
    ASSERT_NE(item, nullptr);
    uint8_t* at = ItemAddrCurrent(inst_, item);
    std::memset(at, 0, ItemLength(item));
    std::memcpy(at, text, std::min<size_t>(std::strlen(text), ItemLength(item)));
  };
  struct Row {
    const char* what;
    int hiddenFunction;
    std::function<void()> set;
    std::string middle;
  };
  const Row rows[] = {
      {"no case", 0, [] {}, ""},
      {"date line and time value", 20,
       [] { HostStopLocalTime(SYSTEMTIME{2026, 1, 1, 5, 9, 4, 7, 0}); },
       "@PJL SET DATE = \"2026/01/05\" \r\n@PJL SET TIME = \"09:04:07\" \r\n"},
      {"shift X negated for direction 2, shift Y with divisor 0 left out, margin scaled", 21,
       [&] {
         // The expected text halves this 10 to 5, with the sign set by the direction. The same 10
         // in shift Y gives no line at all.
         ItemSetValue(inst_, Item::zdmShiftMarginX, 10);
         ItemSetValue(inst_, Item::zdmShiftMarginY, 10);
         ItemSetValue(inst_, Item::zdmMarginOdd, 12);
         ItemSetValue(inst_, Item::zdmShiftDir, 2);
         ItemSetValue(inst_, Item::zdmDstResolutionW, 600);
       },
       "@PJL SET SHIFTX = -5 \r\n@PJL SET MARGIN = 12 \r\n"},
      {"shift X kept for direction 3", 21, [&] { ItemSetValue(inst_, Item::zdmShiftDir, 3); },
       "@PJL SET SHIFTX = 5 \r\n@PJL SET MARGIN = 12 \r\n"},
      {"shift X negated for direction 4", 21, [&] { ItemSetValue(inst_, Item::zdmShiftDir, 4); },
       "@PJL SET SHIFTX = -5 \r\n@PJL SET MARGIN = 12 \r\n"},
      {"Boolean off without false text, PickMany, TypeUnknown and an unknown font-table code", 23,
       [&] {
         ItemSetValue(inst_, Item::zdmHiddenFunc0 + 23, 1);
         ItemSetCodeById(inst_, Item::zdmFuncSelectDuplex, 0);
         // The expected quantities fit a scaling by 3/2: 5 gives 7, cut down from 7.5. In the
         // later row -2 counts as 4294967294, which gives 6442450941, and its low 32 bits are
         // 2147483645.
         ItemSetValue(inst_, Item::dmCopies, 5);
         ItemSetValue(inst_, Item::zdmScaleH, 100);
         owner("");
         // No option has this code, so the FONTTABLE line is missing from the expected text
         // instead of the expansion failing.
         ItemSetCodeById(inst_, Item::wdmWmFont, 999);
       },
       "@PJL SET QTY=7\r\n"},
      {"Boolean on, string with a quote and a tab, font table with pairs", 23,
       [&] {
         ItemSetCodeById(inst_, Item::zdmFuncSelectDuplex, 1);
         owner("Ann \"x\"\tB");
         ItemSetCodeById(inst_, Item::wdmWmFont, kCodeColor);
         // The pairs stay in the instance for the following rows. Those choose the other font
         // option and expect no SUBFONTTABLE line, so the line depends on the option and not just
         // on the pairs.
         givePairs();
       },
       "@PJL SET DUPLEX=ON\r\n@PJL SET QTY=7\r\n@PJL SET OWNER=Ann 'x' B\r\n@PJL SET FONTTABLE=TABLE1\r\n"
       "@PJL SET SUBFONTTABLE = \"Arial+Helvetica/Times 'New'+Times\" \r\n"},
      {"font table option without pairs", 23, [&] { ItemSetCodeById(inst_, Item::wdmWmFont, kCodeMono); },
       "@PJL SET DUPLEX=ON\r\n@PJL SET QTY=7\r\n@PJL SET OWNER=Ann 'x' B\r\n@PJL SET FONTTABLE=TABLE2\r\n"},
      {"a negative number is scaled as its unsigned 32 bits, written as the low 32 bits", 23,
       [&] { ItemSetValue(inst_, Item::dmCopies, static_cast<uint64_t>(-2)); },
       "@PJL SET DUPLEX=ON\r\n@PJL SET QTY=2147483645\r\n@PJL SET OWNER=Ann 'x' B\r\n@PJL SET FONTTABLE=TABLE2\r\n"},
      {"device fonts", 24, [&] { giveFonts({{3, u"Courier"}, {0xFFFF, u"Skipped"}, {7, u"Gothic"}}); },
       "@PJL SET DEVFONTID = \"3+Courier/7+Gothic\" \r\n"},
      {"only empty device font entries", 24, [&] { giveFonts({{0xFFFF, u"A"}, {0xFFFF, u"B"}}); },
       "@PJL SET DEVFONTID = \"\" \r\n"},
      {"a device font name of 40 characters is cut at 32 bytes", 24,
       [&] { giveFonts({{12, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"}}); },
       "@PJL SET DEVFONTID = \"12+ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\" \r\n"},
      {"no device fonts", 24, [&] { ItemSetValue(inst_, Item::zdmDeviceFontNum, 0); }, ""},
      {"then branch", 25, [] {}, "[then]"},
      {"else-if branch", 26, [] {}, "[else-if]"},
      {"false condition without else", 27, [&] { ItemSetValue(inst_, Item::zdmHiddenFunc0 + 27, 0); }, ""},
      {"true condition without else", 27, [] {}, "[no-else]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Has to come before row.set, because the row for a false condition switches its own hidden
    // function off again.
    Case(row.hiddenFunction);
    row.set();
    EXPECT_EQ(JobHeader(), Framed(row.middle));
  }
}

TEST_F(PjlTextTest, NamesAndFilesOfThePrinter) {
  UseModel("job_header.zmd");
  Case(22);
  const std::string driver = Ansi(IniGetDriverSection(inst_));
  const std::string printer = Ansi(IniGetPrinterSection(inst_));
  const std::string ini = Ansi(PathGetSettingsIni(inst_));
  // Called before state->driverDir is read below; a result of 0 or less ends the test.
  ASSERT_GT(PathGetDriverDir(inst_), 0);
  const std::string dir = Ansi(inst_->state->driverDir);
  // An empty name would match an equally empty expected text and prove nothing.
  ASSERT_FALSE(driver.empty());
  ASSERT_FALSE(printer.empty());
  const std::string names = "@PJL SET ZELTDRIVERNAME = \"" + driver + "\" \r\n@PJL SET ZELTPRINTERNAME = \"" + printer +
                            "\" \r\n@PJL SET INI = " + ini + " \r\n";
  const std::string dither = "@PJL SET DITHER = " + dir + " \r\n";
  // Without a value both the LOG and the DRIVER line disappear. With one, ".log" becomes ".DLL" in
  // the DRIVER line, while "abc" is repeated unchanged.
  struct Row {
    const char16_t* logFile;  // null: no value
    std::string files;
  };
  const std::u16string none;
  const Row rows[] = {
      {nullptr, ""},
      {u"zeltgr.log", "@PJL SET LOG = zeltgr.log \r\n@PJL SET DRIVER = zeltgr.DLL \r\n"},
      {u"abc", "@PJL SET LOG = abc \r\n@PJL SET DRIVER = abc \r\n"},
      {u"ab\"c\r\n.log", "@PJL SET LOG = ab'c  .log \r\n@PJL SET DRIVER = ab'c  .DLL \r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.logFile != nullptr ? Ansi(row.logFile) : "no value");
    // A string cannot be built from a null pointer, so the row without a value gets an empty one
    // here and is told apart by the null passed on.
    const std::u16string name = row.logFile != nullptr ? row.logFile : u"";
    SetLogFileName(row.logFile != nullptr ? &name : nullptr);
    EXPECT_EQ(JobHeader(), Framed(names + row.files + dither));
  }
}

TEST_F(PjlTextTest, ReadingTheLogFileName) {
  UseModel("job_header.zmd");
  WCHAR buffer[8];
  // Seven characters and the zero fill all 16 bytes, so the check after the failed read covers the
  // whole buffer.
  std::memcpy(buffer, u"unchang", 16);
  SetLogFileName(nullptr);
  EXPECT_FALSE(PrnReadLogFileName(buffer, sizeof buffer, inst_));
  EXPECT_EQ(std::u16string(buffer), u"unchang");
  EXPECT_FALSE(PrnReadLogFileName(nullptr, 16, inst_));
  EXPECT_FALSE(PrnReadLogFileName(buffer, 0, inst_));
  const std::u16string name = u"z.log";
  SetLogFileName(&name);
  // The size is given in bytes: "z.log" with its zero takes 12 of the 16.
  EXPECT_TRUE(PrnReadLogFileName(buffer, sizeof buffer, inst_));
  EXPECT_EQ(std::u16string(buffer), u"z.log");
}

TEST_F(PjlTextTest, FeaturesAreFoundByKeywordAndInstance) {
  UseModel("job_header.zmd");
  struct Row {
    int16_t keyword;
    uint16_t instance;
    bool found;
  };
  // 416 KVD_IDC_PRESET_CHOICE_COLOR exists as instances 0 and 2; 436
  // KVD_IDC_BASIC_CHOICE_COLOR is an Identity feature; 395 is not in the model.
  const Row rows[] = {{416, 0, true}, {416, 2, true}, {416, 3, false}, {436, 0, true},
                      {436, 7, true}, {436, 65535, true}, {395, 0, false}};
  for (const Row& row : rows) {
    const uint8_t* feature = ModelFindFeatureInstance(row.keyword, row.instance, inst_);
    EXPECT_EQ(feature != nullptr, row.found) << row.keyword << " " << row.instance;
    if (feature == nullptr) continue;
    EXPECT_EQ(ImageRef(feature).I16(ImgFeature::kKeywordId), row.keyword);
    // Compared for 416 only, since the Identity feature 436 answers to any instance number asked
    // for.
    if (row.keyword == 416) EXPECT_EQ(ImageRef(feature).U16(ImgFeature::kInstance), row.instance);
  }
  EXPECT_EQ(ModelFindFeatureInstance(416, 2, nullptr), nullptr);
  // The template's references to instance 2 and to the Identity feature
  // (as instance 7) both render the colour setting, each with its own command.
  Case(28);
  ItemSetCodeById(inst_, Item::dmColor, kCodeMono);
  EXPECT_EQ(JobHeader(), Framed("@PJL SET COLOR2=GRAYSCALE\r\n@PJL SET BASICCOLOR=GRAYSCALE\r\n"));
}

TEST_F(PjlTextTest, AMissingFeatureFailsAndAMissingTemplateIsEmpty) {
  UseModel("job_header_unknown.zmd");
  int32_t length = 99;
  EXPECT_EQ(PjlJobHeaderText(inst_, 0, nullptr, &length), -1);
  // The 99 from before must be gone: a failed expansion still reports length 0.
  EXPECT_EQ(length, 0);
  char block[64];
  EXPECT_EQ(PjlJobHeaderText(inst_, 60, block, &length), -1);
  // The page templates of the same model expand.
  EXPECT_EQ(PjlPageHeaderText(inst_, 0, nullptr, &length), 1);
  EXPECT_EQ(length, 19);
  // No PageEnd template: empty text.
  length = 99;
  // A template that the model lacks counts as an empty text, result 0, unlike a missing feature,
  // which is an error.
  EXPECT_EQ(PjlPageTrailerText(inst_, 0, nullptr, &length), 0);
  EXPECT_EQ(length, 0);
}

TEST_F(PjlTextTest, TheFillPassStaysInsideItsBlock) {
  UseModel("job_header.zmd");
  // Leaves only the two fixed lines, 10 + 26 = 36 bytes, so the size given below is 32.
  Case(0);
  int32_t measured = 0;
  ASSERT_EQ(PjlJobHeaderText(inst_, 0, nullptr, &measured), 1);
  ASSERT_GT(measured, 4);
  // A text that grew between the passes: the block given is smaller.
  std::vector<char> block(static_cast<size_t>(measured) + 8, '#');
  int32_t filled = 0;
  EXPECT_EQ(PjlJobHeaderText(inst_, measured - 4, block.data(), &filled), -1);
  // Byte 32 may hold the closing zero, as a buffer has size + 1 bytes; from byte 33 on nothing may
  // have been touched.
  for (size_t i = static_cast<size_t>(measured - 4) + 1; i < block.size(); ++i) EXPECT_EQ(block[i], '#') << i;
  EXPECT_EQ(PjlJobHeaderText(inst_, -1, block.data(), &filled), -1);
}

// Node records laid out as the model image holds them.
struct FakeNode {
  // Address of the next node as a number, 0 at the end of the list. The rows leave it 0 and the
  // test loop links them.
  uint64_t next;
  int64_t kind;
  // Counts the closing zero as well, so 3 stands for "ab" and 1 for an empty text.
  int64_t length;
  const char* text;
};
static_assert(sizeof(FakeNode) == 32);

TEST_F(PjlTextTest, LiteralsAndUnknownNodeKinds) {
  UseModel("job_header.zmd");
  struct Row {
    const char* what;
    std::vector<FakeNode> nodes;  // linked in order
    int32_t result;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"a literal of length 1 writes nothing", {{0, 2, 1, ""}, {0, 2, 3, "ab"}}, 0, "ab"},
      {"a literal without text writes nothing", {{0, 2, 5, nullptr}, {0, 2, 2, "c"}}, 0, "c"},
      {"a length longer than the text stops at its end", {{0, 2, 40, "de"}}, 0, "de"},
      {"an unknown kind ends the walk", {{0, 2, 2, "x"}, {0, 9, 0, nullptr}, {0, 2, 2, "y"}}, -1, "x"},
      {"kind 0 too", {{0, 0, 0, nullptr}}, -1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A copy, because the rows are const and the links must point at the nodes' final places. The
    // last node keeps its 0 and ends the walk.
    std::vector<FakeNode> nodes = row.nodes;
    for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = reinterpret_cast<uintptr_t>(&nodes[i + 1]);
    PjlText measure;
    EXPECT_EQ(PjlExpandNodes(inst_, reinterpret_cast<const uint8_t*>(nodes.data()), &measure), row.result);
    EXPECT_EQ(measure.position, static_cast<int64_t>(row.text.size()));
    char block[16];
    std::memset(block, '#', sizeof block);
    // Where nothing is appended no zero byte is written either, so a row with empty text needs
    // this one to read as an empty string.
    block[0] = 0;
    PjlText fill{block, 0, 8, false};
    EXPECT_EQ(PjlExpandNodes(inst_, reinterpret_cast<const uint8_t*>(nodes.data()), &fill), row.result);
    EXPECT_EQ(std::string(block), row.text);
  }
}

TEST_F(PjlTextTest, StringValuesOfBothTextTypes) {
  UseModel("job_header.zmd");
  const uint8_t* feature = ModelFindFeatureInstance(849, 0, inst_);
  ASSERT_NE(feature, nullptr);
  struct Row {
    uint32_t type;
    std::vector<uint8_t> bytes;
    uint32_t maxBytes;
    int32_t result;
    std::string text;
  };
  auto wide = [](const std::u16string& s) {
    std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(s.data()), reinterpret_cast<const uint8_t*>(s.data() + s.size()));
    out.push_back(0);
    out.push_back(0);
    return out;
  };
  // Adds no terminator. "unterminated" is thus bounded by maxBytes alone and comes out as "unter",
  // while "Bob" ends at the zero its row supplies, before the 16 allowed.
  auto narrow = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  const Row rows[] = {
      {10, narrow(std::string("Bob\0", 4)), 16, 0, "@PJL SET OWNER=Bob\r\n"},
      {10, narrow(std::string("\0x", 2)), 16, 0, ""},
      {10, narrow("unterminated"), 5, 0, "@PJL SET OWNER=unter\r\n"},
      {11, wide(u"W\"ide"), 64, 0, "@PJL SET OWNER=W'ide\r\n"},
      {11, wide(u""), 64, 0, ""},
  };
  for (const Row& row : rows) {
    PjlText measure;
    EXPECT_EQ(PjlFormatString(feature, row.type, row.bytes.data(), row.maxBytes, &measure), row.result);
    std::vector<char> block(128, '#');
    PjlText fill{block.data(), 0, 120, false};
    block[0] = 0;
    EXPECT_EQ(PjlFormatString(feature, row.type, row.bytes.data(), row.maxBytes, &fill), row.result);
    EXPECT_EQ(std::string(block.data()), row.text);
    EXPECT_EQ(measure.position, static_cast<int64_t>(row.text.size()));
  }
  PjlText text;
  EXPECT_EQ(PjlFormatString(feature, 10, nullptr, 16, &text), -1);
}

TEST_F(PjlTextTest, DoubleByteCharactersKeepTheirTrailBytes) {
  UseModel("job_header.zmd");
  ASSERT_TRUE(HostSetFact("acp", "932"));
  // The lead and trail byte rules come from the active code page, so the expected bytes hold only
  // under 932.
  if (GetACP() != 932) GTEST_SKIP() << "the host cannot switch to code page 932";
  // 0x81 0x22 is no character of code page 932 (trail bytes start at 0x40),
  // so its quote is replaced; 0x82 0xA0 is kept whole.
  const char bytes[] = {'A', '\x82', '\xA0', '\x81', '"', '\x7F', 0};
  PjlText measure;
  // The size of 7 includes the zero byte, where reading stops; the six bytes before it give six
  // bytes of text, as replacement is one for one.
  PjlAppendSafe(&measure, bytes, sizeof bytes);
  char block[16] = {};
  PjlText fill{block, 0, 15, false};
  PjlAppendSafe(&fill, bytes, sizeof bytes);
  EXPECT_EQ(std::string(block), std::string("A\x82\xA0\x81' "));
  EXPECT_EQ(measure.position, 6);
}

}  // namespace
