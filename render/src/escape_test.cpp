/*
 * Checks the driver escapes from the engine's side: the tests call DrvEscape on a surface that
 * carries a real device state, then look at the answer, the output buffer and what changed in the
 * settings, the device state, the custom text table or the finished job. SetUp builds that device
 * state from a copied model and an installed filter module. Several tests run a table of rows in
 * order, and in some of them a later row or check relies on what an earlier one left behind.
 */
#include "render/src/escape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/src/document.h"
#include "render/src/filter_fixture_test.h"
#include "render/src/output_stream.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"

namespace {

// The escapes on a device state of the job header model, printing through
// the model's exported-form filter.
class EscapeTest : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    std::filesystem::copy_file(SourceDir() / "testdata" / "models" / "job_header.zmd",
                               root_.Host(HostDriverFolder() + u"ZELTC770.ZDF"),
                               std::filesystem::copy_options::overwrite_existing);
    // Both caches are emptied after the model file is replaced and before Enable, so the device
    // state is built from the new file and not from a model loaded earlier.
    InstCachePurge(1);
    ModelCacheFreeAll();
    InstallModule("zeltflt6", u"ZELTFLT6.DLL");
    pdev_ = Enable();
    ASSERT_NE(pdev_, nullptr);
    // The surface holds nothing but the device handle, which is how DrvEscape finds its device
    // state.
    so_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
  }
  // Takes each buffer before its size, the reverse of DrvEscape. The cast is needed because the
  // engine's signature has a non-const input pointer.
  ULONG Esc(ULONG code, const void* in, ULONG inBytes, void* out = nullptr, ULONG outBytes = 0) {
    return DrvEscape(&so_, code, inBytes, const_cast<void*>(in), outBytes, out);
  }
  // Passes the characters without their terminating zero, so the escape has to rely on the size
  // alone.
  ULONG Esc(ULONG code, const std::string& in) { return Esc(code, in.data(), static_cast<ULONG>(in.size())); }
  std::string Text(uint32_t id) {
    SettingItem* item = nullptr;
    const auto* at = reinterpret_cast<const char*>(ItemGetValue(pdev_->instance, id, &item));
    if (at == nullptr || item == nullptr) return "<none>";
    return std::string(at, strnlen(at, ItemLength(item)));
  }
  uint64_t Value(uint32_t id) { return ItemGetValue(pdev_->instance, id); }
  // Builds the two-byte count followed by the data. The count is given separately from the data so
  // that a test can claim more or fewer bytes than it sends.
  static std::vector<uint8_t> Passthrough(uint16_t n, const std::string& bytes) {
    std::vector<uint8_t> in(2 + bytes.size());
    std::memcpy(in.data(), &n, 2);
    std::memcpy(in.data() + 2, bytes.data(), bytes.size());
    return in;
  }

  Pdev* pdev_ = nullptr;
  SURFOBJ so_{};
};

TEST_F(EscapeTest, QueryEscSupportAnswersPerCode) {
  struct Row {
    uint16_t code;
    int16_t raw;
    ULONG inBytes;
    ULONG expected;
  };
  // Codes 110, 127, 139 and 142 lie just outside the supported ranges. Code 17 answers the highest
  // copy count instead of 1, and 19 follows rawFirstPage. The last two rows ask for supported
  // codes with an input too short to hold a 16-bit code, which gives 0.
  const Row rows[] = {
      {17, 0, 2, 999}, {19, 0, 2, 0}, {19, 1, 2, 1},   {140, 0, 2, 1},  {141, 0, 2, 1}, {127, 0, 2, 0},
      {8, 0, 2, 1},    {20, 0, 2, 1}, {42, 0, 2, 1},   {110, 0, 2, 0},  {111, 0, 2, 1}, {126, 0, 2, 1},
      {139, 0, 2, 0},  {142, 0, 2, 0}, {17, 0, 1, 0},  {140, 0, 0, 0},
  };
  for (const Row& row : rows) {
    pdev_->rawFirstPage = row.raw;
    EXPECT_EQ(Esc(kEscQuerySupport, &row.code, row.inBytes), row.expected) << row.code << " raw " << row.raw;
  }
}

TEST_F(EscapeTest, UnsupportedCodesAndInvalidStatesAnswerZero) {
  EXPECT_EQ(Esc(127, "x"), 0u);
  // The input is well formed, so the 0 comes from the support check: escape 19 is refused while
  // rawFirstPage is 0.
  pdev_->rawFirstPage = 0;
  const auto raw = Passthrough(1, "A");
  EXPECT_EQ(Esc(kEscPassthrough, raw.data(), static_cast<ULONG>(raw.size())), 0u);
  // A zeroed surface has no device state, so the call fails before the escape code is looked at.
  // The last error is cleared first to prove that this call sets it.
  SURFOBJ bad{};
  SetLastError(0);
  uint16_t code = 17;
  EXPECT_EQ(DrvEscape(&bad, kEscQuerySupport, 2, &code, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(EscapeTest, SetCopyCountHoldsTheCountBetweenOneAnd999) {
  struct Row {
    uint32_t asked;
    int32_t copies;
  };
  // The limit is applied to the unsigned value, so 0xFFFFFFFF becomes 999 and is not taken for -1;
  // 0 is raised to 1. The row with 999 comes last because the checks after the loop expect that
  // count to be still in place.
  for (const Row& row : {Row{0, 1}, Row{5000, 999}, Row{0xFFFFFFFF, 999}, Row{7, 7}, Row{999, 999}}) {
    int32_t out = -5;
    EXPECT_EQ(Esc(kEscSetCopyCount, &row.asked, 4, &out, 4), 1u) << row.asked;
    EXPECT_EQ(out, row.copies) << row.asked;
    EXPECT_EQ(pdev_->copies, row.copies) << row.asked;
    EXPECT_EQ(Value(Item::dmCopies), static_cast<uint64_t>(row.copies)) << row.asked;
  }
  // Without an input, or one under four bytes, nothing is set.
  const uint32_t three = 3;
  EXPECT_EQ(Esc(kEscSetCopyCount, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Esc(kEscSetCopyCount, &three, 3), 0xFFFFFFFFu);
  EXPECT_EQ(pdev_->copies, 999);
  // An output under four bytes is not written.
  uint8_t small[3] = {0xAB, 0xAB, 0xAB};
  // A short output does not fail the escape: the count is set and the answer is 1, only the copy
  // back is left out.
  EXPECT_EQ(Esc(kEscSetCopyCount, &three, 4, small, 3), 1u);
  EXPECT_EQ(small[0], 0xAB);
  EXPECT_EQ(pdev_->copies, 3);
}

TEST_F(EscapeTest, TextOutputsNeedRoomForTheTextAndItsZero) {
  struct Row {
    ULONG code;
    std::string text;
  };
  const Row rows[] = {{kEscGetTechnology, "ZELT"},
                      {kEscVersionText, kGraphicsVersionText},
                      {kEscFilterName, "ZELTFLT6.DLL"}};
  for (const Row& row : rows) {
    // The '#' filling shows how far the escape wrote. For "ZELT" the size passed is 5, so bytes 0
    // to 4 are written and byte 5 must still be '#'.
    std::vector<char> out(row.text.size() + 4, '#');
    EXPECT_EQ(Esc(row.code, nullptr, 0, out.data(), static_cast<ULONG>(row.text.size() + 1)), 1u) << row.code;
    EXPECT_EQ(std::string(out.data()), row.text) << row.code;
    EXPECT_EQ(out[row.text.size() + 1], '#') << row.code;
    // One byte short, or no output: 0 and nothing written.
    std::vector<char> shortOut(row.text.size() + 4, '#');
    EXPECT_EQ(Esc(row.code, nullptr, 0, shortOut.data(), static_cast<ULONG>(row.text.size())), 0u) << row.code;
    EXPECT_EQ(shortOut[0], '#') << row.code;
    EXPECT_EQ(Esc(row.code, nullptr, 0, nullptr, 64), 0u) << row.code;
  }
}

TEST_F(EscapeTest, GetDeviceUnitsGivesTheOffsetsOnlyDuringAPage) {
  float units[4] = {-1, -1, -1, -1};
  // The answer is four floats, 16 bytes; with 15 nothing is written, not even the floats that
  // would fit.
  EXPECT_EQ(Esc(kEscGetDeviceUnits, nullptr, 0, units, 15), 0u);
  EXPECT_EQ(units[0], -1.0f);
  ASSERT_EQ(Esc(kEscGetDeviceUnits, nullptr, 0, units, 16), 1u);
  EXPECT_EQ(units[0], static_cast<float>(pdev_->printablePage[0]));
  EXPECT_EQ(units[1], static_cast<float>(pdev_->printablePage[1]));
  EXPECT_EQ(units[2], 0.0f);
  EXPECT_EQ(units[3], 0.0f);
  // With an offset of 0 the values inside and outside a page would be equal and the checks below
  // would prove nothing.
  ASSERT_GT(pdev_->printableOffset[0], 0);

  ASSERT_TRUE(DrvStartDoc(&so_, nullptr, 5));
  ASSERT_TRUE(DrvStartPage(&so_));
  ASSERT_EQ(Esc(kEscGetDeviceUnits, nullptr, 0, units, 16), 1u);
  EXPECT_EQ(units[2], static_cast<float>(pdev_->printableOffset[0]));
  EXPECT_EQ(units[3], static_cast<float>(pdev_->printableOffset[1]));
  ASSERT_TRUE(DrvSendPage(&so_));
  DrvEndDoc(&so_, 0);
}

TEST_F(EscapeTest, StringEscapesWriteTheirItemWithinItsLength) {
  struct Row {
    ULONG code;
    uint32_t item;
    std::string input;
    ULONG inBytes;  // 0: the text and its zero
    std::string stored;
  };
  const std::string tel(64, '5');
  const std::string longPassword(200, 'p');
  // The item's last byte is forced to zero, so a long input loses its end: the user code keeps 8
  // of 12 characters and the last password 192 of 200. The job password row passes only 3 bytes,
  // without a zero, and stores "sec".
  const Row rows[] = {
      {kEscUserCode, Item::zdmUserCode, "ABCDEFGHIJKL", 0, "ABCDEFGH"},
      {kEscOwnerName, Item::zdmOwnerName, "ab", 0, "ab"},
      {kEscJobPassword, Item::zdmJOBPassword, "secret99", 3, "sec"},
      {kEscUserId, Item::zdmUserID, "u1", 0, "u1"},
      {kEscDocumentName, Item::zdmDocumentName, "doc", 0, "doc"},
      {kEscTelNo, Item::zdmTelNo, tel, 0, tel},
      {kEscStoredPassword, Item::zdmStoredPassword, "1234", 0, "1234"},
      {kEscAuthUserName, Item::wdmAuthenticationUserName, "alice", 0, "alice"},
      {kEscAuthNetworkKey, Item::wdmAuthenticationNetworkKey, "k", 0, "k"},
      {kEscAuthPassword, Item::wdmAuthenticationPassword, longPassword, 0, longPassword.substr(0, 192)},
  };
  for (const Row& row : rows) {
    // A longer value first: the shorter input leaves zeros after it.
    Esc(row.code, std::string(300, 'z'));
    const ULONG bytes = row.inBytes != 0 ? row.inBytes : static_cast<ULONG>(row.input.size() + 1);
    EXPECT_EQ(Esc(row.code, row.input.c_str(), bytes), 1u) << row.code;
    EXPECT_EQ(Text(row.item), row.stored) << row.code;
  }
  // An empty input clears the item.
  EXPECT_EQ(Esc(kEscUserCode, nullptr, 0), 1u);
  EXPECT_EQ(Text(Item::zdmUserCode), "");
}

TEST_F(EscapeTest, TelLineTakesTheDigitsWithinTheInput) {
  struct Row {
    std::string input;
    ULONG inBytes;
    uint64_t line;
  };
  // "12" with 2 bytes has no zero in the input and is still read as 12, because the digits are
  // copied to a zeroed buffer first. One byte of "75" gives 7, text without digits gives 0, and
  // 300 is cut to one byte: 300 - 256 = 44.
  for (const Row& row : {Row{"12", 3, 12}, Row{"12", 2, 12}, Row{"75", 1, 7}, Row{"x", 2, 0}, Row{"300", 4, 44}}) {
    EXPECT_EQ(Esc(kEscTelLine, row.input.c_str(), row.inBytes), 1u) << row.input;
    EXPECT_EQ(Value(Item::zdmTelLine), row.line) << row.input;
  }
}

TEST_F(EscapeTest, WordReadsAnswerOneWithoutOutput) {
  // 260 does not fit in one byte, so a read that dropped the high byte would show up as 4.
  ItemSetValue(pdev_->instance, Item::dmDefaultSource, 260);
  ItemSetValue(pdev_->instance, Item::zdmPrnMethod, 5);
  ItemSetValue(pdev_->instance, Item::zdmAPIUseFlag, 1);
  struct Row {
    ULONG code;
    uint16_t value;
  };
  for (const Row& row : {Row{kEscGetDefaultSource, 260}, Row{kEscGetPrnMethod, 5}, Row{kEscGetApiUseFlag, 1}}) {
    uint16_t out = 0xBEEF;
    EXPECT_EQ(Esc(row.code, nullptr, 0, &out, 2), 1u) << row.code;
    EXPECT_EQ(out, row.value) << row.code;
    out = 0xBEEF;
    // No output at all counts as success, while an output of one byte is an error; neither touches
    // the variable.
    EXPECT_EQ(Esc(row.code, nullptr, 0, nullptr, 0), 1u) << row.code;
    EXPECT_EQ(Esc(row.code, nullptr, 0, &out, 1), 0u) << row.code;
    EXPECT_EQ(out, 0xBEEF) << row.code;
  }
}

TEST_F(EscapeTest, TheSettingsIniPathMustBeASafeAbsolutePath) {
  WCHAR* kept = pdev_->instance->state->settingsIniPath;
  const std::u16string before = u"E:\\kept\\ZELT.INI";
  struct Row {
    std::u16string path;
    ULONG expected;
  };
  // Two dots are refused only as a whole path component, so "a..b" passes, and a ".." at the very
  // end is caught too. "C:/a/../ZELT.ini" already fails because the third character must be a
  // backslash. The long rows sit around the limit of 259 characters: 3 + 256 is accepted, 3 + 257
  // is not.
  const Row rows[] = {
      {u"C:\\Users\\u\\_zelt\\ZELT.ini", 1},
      {u"d:\\a..b\\ZELT.ini", 1},
      {u"..\\ZELT.ini", 0},
      {u"C:\\a\\..\\ZELT.ini", 0},
      {u"C:\\a\\..", 0},
      {u"C:/a/../ZELT.ini", 0},
      {u"\\\\server\\share\\ZELT.ini", 0},
      {u"C:ZELT.ini", 0},
      {u"C:\\" + std::u16string(297, u'a'), 0},
      {u"C:\\" + std::u16string(256, u'a'), 1},
      {u"C:\\" + std::u16string(257, u'a'), 0},
  };
  for (const Row& row : rows) {
    // Restored for each row, so a refused path can be recognised by the old one still being there.
    std::memcpy(kept, before.c_str(), (before.size() + 1) * sizeof(WCHAR));
    EXPECT_EQ(Esc(kEscSettingsIniPath, row.path.c_str(), static_cast<ULONG>((row.path.size() + 1) * 2)),
              row.expected)
        << row.path.size();
    EXPECT_EQ(std::u16string(kept), row.expected ? row.path : before) << row.path.size();
  }
  // Only the characters the input size covers count.
  const std::u16string path = u"C:\\x\\ZELT.ini";
  // 10 bytes are five characters, which leaves "C:\x\" as the whole path.
  EXPECT_EQ(Esc(kEscSettingsIniPath, path.c_str(), 10), 1u);
  EXPECT_EQ(std::u16string(kept), u"C:\\x\\");
}

TEST_F(EscapeTest, CustomTextsAreCopiedByRowPosition) {
  auto rows = [](const std::vector<std::u16string>& texts) {
    std::vector<CustomTextEntry> input(kCustomTextRows);
    std::memset(input.data(), 0, input.size() * sizeof(CustomTextEntry));
    for (size_t i = 0; i < texts.size(); ++i) {
      input[i].key = 9;  // not read
      std::memcpy(input[i].text, texts[i].data(), std::min<size_t>(texts[i].size(), kCustomTextChars) * 2);
    }
    return input;
  };
  const std::u16string unterminated(kCustomTextChars, u'w');
  struct Row {
    std::vector<std::u16string> texts;
    ULONG bytes;
    std::vector<std::u16string> table;  // the three texts afterwards
  };
  // A row is 526 bytes, so 2104 covers four rows, 1052 two, and 1051 only one. The table keeps its
  // texts between cases: "three" in the second and third case comes from the first, so their order
  // matters. With 2104 the copy still stops after three texts, at the table's end row. The
  // unterminated text of 261 units is cut to 260 to leave room for the zero.
  const Row cases[] = {
      {{u"one", u"two", u"three"}, 2104, {u"one", u"two", u"three"}},
      {{u"A", u"B", u"C"}, 1052, {u"A", u"B", u"three"}},
      {{u"x", u"y", u"z"}, 1051, {u"x", u"B", u"three"}},
      {{unterminated, u"", u"q"}, 2104, {std::u16string(260, u'w'), u"", u"q"}},
  };
  for (const Row& row : cases) {
    std::vector<CustomTextEntry> input = rows(row.texts);
    EXPECT_EQ(Esc(kEscCustomTexts, input.data(), row.bytes), 1u);
    CustomTextEntry table[kCustomTextRows];
    JobCopyCustomTexts(table);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::u16string(table[i].text), row.table[i]) << row.bytes << " row " << i;
    // The input rows carry key 9 and string id 0, so these values show that only the texts were
    // taken over.
    EXPECT_EQ(table[0].key, 731);
    EXPECT_EQ(table[2].stringId, 15002);
    EXPECT_EQ(table[3].key, 0);
  }
  EXPECT_EQ(Esc(kEscCustomTexts, nullptr, 0), 1u);
}

TEST_F(EscapeTest, PassthroughWritesTheCountedBytesOfARawFirstPage) {
  pdev_->rawFirstPage = 1;
  ASSERT_TRUE(DrvStartDoc(&so_, nullptr, 6));
  ASSERT_TRUE(DrvStartPage(&so_));
  // Something in the display list, to see the flush.
  ASSERT_NE(StreamAllocCommand(&pdev_->channel, 4), nullptr);
  // Set by hand to match the four bytes just allocated, so the later check for 0 can tell that the
  // passthrough writes emptied the buffer.
  pdev_->channel.bytesBuffered = 4;
  struct Row {
    std::vector<uint8_t> input;
    ULONG expected;
  };
  std::vector<uint8_t> one = {1};
  // The first 0 is simply the count of an empty write. The second is a refusal: the count 10
  // exceeds the 8 bytes after it, and nothing is written. In the fourth row only the 3 counted
  // bytes go out, and the last input is too short to hold a count.
  const Row rows[] = {
      {Passthrough(0, ""), 0},           {Passthrough(10, "12345678"), 0}, {Passthrough(7, "RAWDATA"), 7},
      {Passthrough(3, "xyzIGNORED"), 3}, {one, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Esc(kEscPassthrough, row.input.data(), static_cast<ULONG>(row.input.size())), row.expected);
  }
  EXPECT_EQ(pdev_->channel.bytesBuffered, 0u);
  ASSERT_TRUE(DrvSendPage(&so_));
  DrvEndDoc(&so_, 0);
  // The job is read once DrvEndDoc has finished it, under the number given to DrvStartDoc.
  const std::vector<uint8_t> job = zeltflt::ReadJob(6);
  const std::string bytes(job.begin(), job.end());
  // The two accepted writes must be adjacent in the job, with nothing inserted between them.
  EXPECT_NE(bytes.find("RAWDATAxyz"), std::string::npos);
  EXPECT_EQ(bytes.find("IGNORED"), std::string::npos);
  EXPECT_EQ(bytes.find("12345678"), std::string::npos);
}

TEST_F(EscapeTest, PassthroughAnswersFailureWhenTheWriteFails) {
  pdev_->rawFirstPage = 1;
  ASSERT_TRUE(DrvStartDoc(&so_, nullptr, 7));
  // Setting the flag by hand makes the stream write fail. The input is valid, so the answer must
  // be 0xFFFFFFFF and not the 0 of a refused input.
  pdev_->flags |= kPdevOutputFailed;
  const auto input = Passthrough(2, "ab");
  EXPECT_EQ(Esc(kEscPassthrough, input.data(), static_cast<ULONG>(input.size())), 0xFFFFFFFFu);
  // Cleared again so that the document does not end under the forced failure.
  pdev_->flags &= ~kPdevOutputFailed;
  DrvEndDoc(&so_, 0);
}

}  // namespace
