/*
 * Checks the table of custom texts handed to the printer DC, from the printer data value naming a
 * help file down to the bytes of the escape. The fixture tests store a HelpFileName, call
 * SendLocalizedStrings and then look at the recorded escapes and module loads. Decode turns the
 * sent bytes back into rows, so one comparison covers keys, string ids and texts. The other tests
 * call the row writer and reader and the file name helper directly, without a DC.
 */
#include "ui/engine/localized_texts.h"

#include "platform/display.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "ui/engine/engine_fixture_test.h"

namespace {

struct Row {
  uint16_t key;
  uint16_t stringId;
  std::u16string text;
  bool operator==(const Row&) const = default;
};

// Reads rows until the reader refuses an index; for the 2104-byte table that is index 4, as 2104 /
// 526 = 4. The closing row of zeros does not end the loop, so it is part of the result and of the
// expected vectors.
std::vector<Row> Decode(const std::vector<unsigned char>& table) {
  std::vector<Row> rows;
  for (size_t i = 0;; ++i) {
    Row row;
    if (!CustomTextReadRow(table, i, &row.key, &row.stringId, &row.text)) break;
    rows.push_back(row);
  }
  return rows;
}

const std::vector<Row> kTexts = {{731, 15000, u"Printed with the Zelt driver"},
                                 {733, 15001, u"Confidential"},
                                 {735, 15002, u"Page"},
                                 {0, 0, u""}};
// Expected when no texts module can be used: keys and string ids are still sent, with empty texts.
const std::vector<Row> kEmpty = {{731, 15000, u""}, {733, 15001, u""}, {735, 15002, u""}, {0, 0, u""}};

class LocalizedTextsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/ZELTHPEN.so", HostDriverFolder(), u"ZELTHPEN.dll"));
    dc_ = CreateDCW(nullptr, kHostSamplePrinterName, nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
    // Drops whatever making the DC recorded, so the first Escapes() of a test holds just what the
    // test caused.
    HostPrinterDcReset();
  }
  void TearDown() override {
    HostModuleLoadJournalEnable(false);
    DeleteDC(dc_);
    EngineTest::TearDown();
  }
  void SetHelpFileName(const std::u16string& name) { SetData(u"HelpFileName", Text(name), REG_SZ); }
  // The escapes the DC received since the last call.
  std::vector<HostPrinterDcRecord> Escapes() {
    std::vector<HostPrinterDcRecord> escapes;
    for (HostPrinterDcRecord& r : HostPrinterDcJournal()) {
      // Records with -1 are not escapes. The others may be moved out because the journal is reset
      // right after the loop.
      if (r.escape != -1) escapes.push_back(std::move(r));
    }
    HostPrinterDcReset();
    return escapes;
  }
  HDC dc_ = nullptr;
};

TEST_F(LocalizedTextsTest, DocumentStartSendsTheTableAtItsFixedOffsets) {
  SetHelpFileName(u"ZELTHPEN.CHM");
  SendLocalizedStrings(printer_, dc_);
  const auto escapes = Escapes();
  ASSERT_EQ(escapes.size(), 1u);
  EXPECT_EQ(escapes[0].escape, 122);
  const std::vector<unsigned char>& t = escapes[0].input;
  ASSERT_EQ(t.size(), 2104u);
  // Joins the low byte first, so the offsets are checked without help from the row reader.
  const auto le16 = [&](size_t at) { return t[at] | t[at + 1] << 8; };
  EXPECT_EQ(le16(0), 731);
  EXPECT_EQ(le16(2), 15000);
  // A row takes 2 + 2 + 261 * 2 = 526 bytes, which puts the four rows at 0, 526, 1052 and 1578.
  EXPECT_EQ(le16(526), 733);
  EXPECT_EQ(le16(528), 15001);
  EXPECT_EQ(le16(1052), 735);
  EXPECT_EQ(le16(1054), 15002);
  EXPECT_EQ(le16(1578), 0);
  EXPECT_EQ(le16(4), u'P');  // the first text starts right after its string id
  // The first text has 28 characters, so its terminator lies at byte 4 + 56 = 60.
  EXPECT_EQ(le16(4 + 2 * 28), 0);
  EXPECT_EQ(Decode(t), kTexts);
}

TEST_F(LocalizedTextsTest, TheHelpFileNameIsTakenOnlyAsABareNameInTheDriverFolder) {
  struct Case {
    const char* name;
    const char16_t* help;  // null: no value
    const char16_t* loaded;  // the file asked for, null: none
    bool texts;
  } cases[] = {
      {"the help file", u"ZELTHPEN.CHM", u"ZELTHPEN.dll", true},
      {"no extension", u"ZELTHPEN", u"ZELTHPEN.dll", true},
      {"another extension", u"zelthpen.hlp", u"zelthpen.dll", true},
      {"a module that is not there", u"ZELTHPGM.CHM", u"ZELTHPGM.dll", false},
      {"a parent folder", u"..\\ZELTHPEN.CHM", nullptr, false},
      {"a drive", u"C:\\x.chm", nullptr, false},
      {"a forward slash", u"a/b.chm", nullptr, false},
      {"two dots alone", u"..", nullptr, false},
      {"a name too long", nullptr, nullptr, false},
      {"no value", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.help != nullptr) {
      SetHelpFileName(c.help);
    } else if (std::string(c.name) == "a name too long") {
      // 256 letters and ".chm" make 260 characters, which is MAX_PATH before a terminator is
      // added.
      SetHelpFileName(std::u16string(256, u'a') + u".chm");
    } else {
      // The cases share one printer, so the value stored by an earlier case has to be removed.
      HostDeletePrinterData(kHostSamplePrinterName, u"PrinterDriverData", u"HelpFileName");
    }
    HostModuleLoadJournalEnable(true);
    SendLocalizedStrings(printer_, dc_);
    const auto loads = HostModuleLoadJournalTake();
    HostModuleLoadJournalEnable(false);
    if (c.loaded == nullptr) {
      // A refused name must not reach the loader at all, unlike a missing module, where one failed
      // load is expected.
      EXPECT_TRUE(loads.empty());
    } else {
      ASSERT_EQ(loads.size(), 1u);
      EXPECT_EQ(loads[0].name, HostDriverFolder() + c.loaded);
      EXPECT_EQ(loads[0].flags, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
      EXPECT_EQ(loads[0].loaded, c.texts);
    }
    const auto escapes = Escapes();
    // The table goes out whether or not a module was found; only its texts differ.
    ASSERT_EQ(escapes.size(), 1u);
    EXPECT_EQ(Decode(escapes[0].input), c.texts ? kTexts : kEmpty);
  }
  // The texts DLL lives for one call.
  EXPECT_EQ(GetModuleHandleW((HostDriverFolder() + u"ZELTHPEN.dll").c_str()), nullptr);
}

TEST(CustomTextRowTest, RowsAreCutToTheirFieldAndReadBackBounded) {
  CustomTextTable table{};
  const std::u16string longText(300, u'x');
  CustomTextWriteRow(table, 0, 731, 15000, longText.c_str());
  CustomTextWriteRow(table, 1, 733, 15001, nullptr);
  CustomTextWriteRow(table, 4, 1, 1, u"beyond the table");  // ignored
  uint16_t key = 0;
  uint16_t id = 0;
  std::u16string text;
  ASSERT_TRUE(CustomTextReadRow(table, 0, &key, &id, &text));
  EXPECT_EQ(key, 731);
  EXPECT_EQ(id, 15000);
  EXPECT_EQ(text, std::u16string(260, u'x'));
  // 260 characters are kept, so the terminator is the last character of the field, at byte 4 + 520
  // = 524 of 526.
  EXPECT_EQ(table[4 + 2 * 260], 0);
  ASSERT_TRUE(CustomTextReadRow(table, 1, &key, &id, &text));
  EXPECT_EQ(text, u"");
  EXPECT_FALSE(CustomTextReadRow(table, 4, &key, &id, &text));
  // A row whose text has no terminator reads at most its 261 characters.
  std::vector<uint8_t> open(526, 'a');
  ASSERT_TRUE(CustomTextReadRow(open, 0, &key, &id, &text));
  EXPECT_EQ(text.size(), 261u);
  // One byte short of a full row is refused, not read in part.
  EXPECT_FALSE(CustomTextReadRow(std::span<const uint8_t>(open.data(), 525), 0, &key, &id, &text));
}

TEST(TextsModuleNameTest, TheExtensionBecomesDll) {
  struct Case {
    const char16_t* help;
    const char16_t* file;  // null: refused
  } cases[] = {
      {u"ZELTHPEN.CHM", u"ZELTHPEN.dll"}, {u"ZELTHPEN", u"ZELTHPEN.dll"}, {u"a.b.chm", u"a.b.dll"},
      {u"ZELTHPEN.", u"ZELTHPEN.dll"},    {u"", nullptr},                  {u"..\\x.chm", nullptr},
      {u"x..chm", nullptr},               {u"C:x.chm", nullptr},           {u"\\\\server\\x.chm", nullptr},
  };
  for (const Case& c : cases) {
    // The mark shows that a refused name also clears the buffer: the result must be empty, not
    // "#".
    WCHAR out[MAX_PATH] = {u'#'};
    EXPECT_EQ(TextsModuleFileName(c.help, out, MAX_PATH), c.file != nullptr ? 1 : 0) << HostToUtf8(c.help);
    EXPECT_EQ(std::u16string(out), c.file != nullptr ? c.file : u"");
  }
  WCHAR small[8];
  // "ZELTHPEN.dll" needs 13 characters with its terminator, so 8 are too few; the name is refused,
  // not cut.
  EXPECT_EQ(TextsModuleFileName(u"ZELTHPEN.CHM", small, 8), 0);
  EXPECT_EQ(small[0], 0);
}

}  // namespace
