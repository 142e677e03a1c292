// The watermark, header-footer and copy-guard status records through the
// status engine on the job fixture (status_job.zmd, with the watermark
// switch and the two-plane controls): the edited watermark in slot 256, the
// watermark choice, header and footer, and the copy guard's reachable
// modes.
#include "api/src/status_watermark.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "api/src/status_fixture_test.h"
#include "api/src/status_text.h"
#include "platform/desktop_fonts.h"
#include "settings/model/item_table.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

using Big = std::vector<uint8_t>;

// Records are raw byte buffers addressed by offset, with the version in the first four bytes, so
// each test spells out the layout it relies on. Slot 256 is looked at in two ways: through a
// status get, and through the INI sections that StampSections reads.
class StatusWatermarkTest : public StatusSessionTest {
 public:
  const char* Model() const override { return "status_job.zmd"; }
  void SetUp() override {
    StatusSessionTest::SetUp();
    // The set checks that a named font is installed. Without this face the text records below
    // would be refused with error 8, as "NoSuchFace" is.
    ASSERT_TRUE(HostAddFont(u"FaceT", TRUETYPE_FONTTYPE));
  }

  // The 32 spare bytes lie past the nominal size, so Make(420, 2) yields 452 bytes. The zero fill
  // also supplies the NUL that PutText leaves out.
  static Big Make(size_t size, uint32_t version) {
    Big r(size + 32, 0);
    std::memcpy(r.data(), &version, 4);
    return r;
  }
  // Copying bytes avoids alignment and aliasing trouble at arbitrary offsets. Nothing checks
  // bounds: offset + 4 must stay within the buffer.
  static void PutU32(Big& r, size_t offset, uint32_t v) { std::memcpy(r.data() + offset, &v, 4); }
  static uint32_t U32(const Big& r, size_t offset) {
    uint32_t v;
    std::memcpy(&v, r.data() + offset, 4);
    return v;
  }
  static void PutText(Big& r, size_t offset, const std::string& text) {
    std::memcpy(r.data() + offset, text.data(), text.size());
  }
  // Reads up to the first NUL, so a field filled to its last byte would run on into the next one.
  static std::string TextAt(const Big& r, size_t offset) { return reinterpret_cast<const char*>(r.data() + offset); }
  // The record is passed as non-const because a set may write back into it; the header-footer test
  // reads such a corrected flag word.
  int32_t SetBig(uint32_t id, Big& r) { return ZELTDrvSetStatus(handle_, id, r.data(), nullptr, 0); }
  // Each UTF-16 unit is narrowed to one char, so this suits ASCII text. The extra unit in the
  // buffer leaves room for the terminator, and the result is cut at the first NUL.
  std::string ItemString(uint16_t id) const {
    const SettingItem* item = ItemFind(session_, id);
    std::u16string wide(ItemLength(item) + 1, u'\0');
    ItemGetString(session_, item, wide.data());
    return std::string(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(wide.find(u'\0')));
  }
  // A text watermark record: kind 1, the given size, angle and position.
  static Big Text(uint32_t version, uint32_t size, uint32_t angle, uint32_t position, const std::string& font = "FaceT") {
    Big r = Make(420, version);
    PutU32(r, 4, 1);
    PutU32(r, 8, position);
    PutU32(r, 32, 50);
    PutU32(r, 36, size);
    PutU32(r, 40, angle);
    PutText(r, 44, "DRAFT");
    // The text starts at 44 and the font name at 77, which leaves 33 bytes for the text with its
    // NUL.
    PutText(r, 77, font);
    return r;
  }
  // The stamp sections of the settings INI, by name.
  std::vector<std::pair<std::u16string, std::u16string>> StampSections() const {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    const std::u16string file = PathGetSettingsIni(session_);
    // The order fixes the result's indexes: 0 and 1 are stored slots, 2 is the edited slot 256.
    for (int slot : {0, 1, 256}) {
      WCHAR name[64] = {};
      ListFormatStampSection(name, 64, slot, session_);
      WCHAR body[4096] = {};
      GetPrivateProfileSectionW(name, body, 4096, file.c_str());
      std::u16string text;
      // A section arrives as NUL-separated entries ended by a double NUL, so "A=1", "B=2" becomes
      // "A=1|B=2". The loop stops at 4095 because it also looks at body[i + 1].
      for (size_t i = 0; i < 4095 && !(body[i] == 0 && body[i + 1] == 0); ++i) text += body[i] == 0 ? u'|' : body[i];
      out.push_back({name, text});
    }
    return out;
  }
};

TEST_F(StatusWatermarkTest, AnEditWritesOnlySlot256AndLeavesTheCurrentWatermark) {
  // The session starts with slot 256 copied from stored watermark 0; take
  // it away.
  WCHAR edited[64] = {};
  ListFormatStampSection(edited, 64, 256, session_);
  // A null key removes the whole section, not a single entry, so the get that follows finds no
  // watermark and reports error 9.
  WritePrivateProfileStringW(edited, nullptr, nullptr, PathGetSettingsIni(session_));
  Big none = Make(420, 3);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 16, none.data(), 3), -1) << "no watermark in slot 256 yet";
  EXPECT_EQ(LastError(), 9);

  // Gives the set a text to clear; otherwise the empty string expected afterwards would prove
  // nothing.
  StatusWriteText(session_, Item::wdmWmChar, "current");
  // Taken after slot 256 was removed, so whatever the set writes there shows up as a difference.
  const auto stampsBefore = StampSections();
  Big r = Text(2, 48, 45, 0);
  ASSERT_EQ(SetBig(16, r), 0) << LastError();
  EXPECT_EQ(ItemString(Item::wdmWmChar), "") << "the current text is cleared";
  EXPECT_EQ(ItemString(Item::wdmWmImage), "");
  const auto stampsAfter = StampSections();
  EXPECT_EQ(stampsAfter[0], stampsBefore[0]);
  EXPECT_EQ(stampsAfter[1], stampsBefore[1]);
  EXPECT_NE(stampsAfter[2].second, stampsBefore[2].second) << "only slot 256 changes";

  // Another edit changes nothing of the current settings but the preset
  // mark every set leaves (no preset chosen).
  const std::vector<uint8_t> settings = Settings();
  Big again = Text(2, 60, 0, 64);
  ASSERT_EQ(SetBig(16, again), 0) << LastError();
  EXPECT_EQ(Settings(), settings);
  // Puts the first record back, so that the get below must answer size 48 and angle 45 instead of
  // the 60 and 0 of the second edit.
  ASSERT_EQ(SetBig(16, r), 0) << LastError();

  Big out = Make(420, 2);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 16, out.data(), 2), 412);
  EXPECT_EQ(U32(out, 4), 1u);
  EXPECT_EQ(U32(out, 36), 48u);
  EXPECT_EQ(U32(out, 40), 45u);
  EXPECT_EQ(TextAt(out, 44), "DRAFT");
  EXPECT_EQ(TextAt(out, 77), "FaceT");
  EXPECT_EQ(ItemString(Item::wdmWmChar), "") << "the get leaves the current settings";
}

TEST_F(StatusWatermarkTest, EditsAreRefusedFieldByField) {
  struct Case {
    Big record;
    int32_t code;  // 0: accepted
    const char* why;
  };
  // Offset 36 is the scale for kind 2 but the text size for kind 1, so 20 is refused here and
  // accepted in the text case.
  Big image = Make(420, 2);
  PutU32(image, 4, 2);
  PutU32(image, 36, 20);
  // The scale of 100 passes its check, so the refusal comes from the file.
  Big notBitmap = Make(420, 2);
  PutU32(notBitmap, 4, 2);
  PutU32(notBitmap, 36, 100);
  PutText(notBitmap, 109, "C:\\wm\\note.txt");
  // Text, font and size are filled in as for a plain text, leaving the kind 128 as the reason for
  // refusal.
  Big pattern = Make(420, 2);
  PutU32(pattern, 4, 128);
  PutText(pattern, 44, "SECRET");
  PutText(pattern, 77, "FaceT");
  PutU32(pattern, 36, 48);
  const std::vector<Case> cases = {
      {Text(2, 48, 45, 5), 7, "an angle with a position other than 0 and 64"},
      {Text(2, 48, 45, 64), 0, "an angle with the repeat position"},
      {Text(2, 20, 0, 0), 0, "a text of size 20"},
      {Text(2, 5, 0, 0), 7, "a text below size 6"},
      {image, 7, "an image scaled below 30"},
      {Text(2, 48, 0, 0, "NoSuchFace"), 8, "a font that is not installed"},
      {notBitmap, 10, "an image file that is not a bitmap"},
      {pattern, 7, "a text pattern without the model's pattern bit"},
  };
  // The file has to exist before the loop, so that error 10 speaks of its contents and not of a
  // missing path.
  std::filesystem::create_directories(root_.Host(u"C:\\wm"));
  std::ofstream(root_.Host(u"C:\\wm\\note.txt")) << "not a bitmap";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Big r = c.record;
    EXPECT_EQ(SetBig(16, r), c.code == 0 ? 0 : -1);
    if (c.code != 0) EXPECT_EQ(LastError(), c.code);
  }
}

// A path in item 930 longer than the record's field is not cut: the get
// fails and writes nothing past the field.
TEST_F(StatusWatermarkTest, AnOverlongImagePathIsNotCut) {
  Big r = Text(2, 48, 0, 0);
  ASSERT_EQ(SetBig(16, r), 0) << LastError();
  // The stamp is edited by way of the current settings, so they are saved first and restored by
  // the pop. Saving straight to the list also avoids the checks of a status 16 set.
  InstPushUndo(session_);
  ListLoadStamp(session_, 256);
  Put(Item::zdmWmKind, 2);
  // 3 + 297 makes a path of 300 characters.
  StatusWriteText(session_, Item::wdmWmImage, ("C:\\" + std::string(297, 'p')).c_str());
  ListSaveStamp(session_, 256);
  InstPopUndo(session_, 1);
  // A non-zero fill makes stray writes visible, zeros included. The version then overwrites the
  // first four bytes.
  Big out(420 + 32, 0xEE);
  const uint32_t version = 1;
  std::memcpy(out.data(), &version, 4);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 16, out.data(), 1), -1);
  EXPECT_EQ(LastError(), 100);
  for (size_t i = 372; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
}

TEST_F(StatusWatermarkTest, TheChoiceTakesTheEditedOrAStoredWatermark) {
  Put(Item::zdmWmKind, 1);
  ListSaveStamp(session_, 0);
  ListSaveStamp(session_, 1);
  ListSetStampCount(session_, 2);
  struct Case {
    uint32_t watermark;
    int32_t answer;
    uint64_t id;
  };
  // The record counts stored watermarks from 1 and the item from 0: choice 2 gives ID 1, choice 1
  // gives ID 0. With two stamps, 3 is out of range and leaves the ID alone. The last accepted
  // choice, 1, is what the get below reads back.
  for (const Case& c : {Case{3, -1, 0}, Case{2, 0, 1}, Case{1, 0, 0}}) {
    SCOPED_TRACE(c.watermark);
    Put(Item::zdmWmID, 0);
    Big r = Make(32, 1);
    PutU32(r, 4, c.watermark);
    PutU32(r, 28, 1);
    EXPECT_EQ(SetBig(17, r), c.answer) << LastError();
    EXPECT_EQ(Get(Item::zdmWmID), c.id);
  }
  Big out = Make(32, 1);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 17, out.data(), 1), 32);
  EXPECT_EQ(U32(out, 4), 1u);
  EXPECT_EQ(U32(out, 28), 1u);
}

TEST_F(StatusWatermarkTest, HeaderAndFooterFlagsAndFont) {
  // Value 8 is outside the kept flags. The set still succeeds, writes 0 back into the caller's
  // record and switches off the date that was turned on beforehand.
  Big unknown = Make(108, 2);
  PutU32(unknown, 4, 8);
  Put(Item::zdmHFFuncSelectDate, 1);
  ASSERT_EQ(SetBig(47, unknown), 0) << LastError();
  EXPECT_EQ(U32(unknown, 4), 0u) << "only the three flags are kept";
  EXPECT_EQ(Get(Item::zdmHFFuncSelectDate), 0u);

  // Flag 1 asks for the date, but the font name at offset 8 stays empty.
  Big noFont = Make(108, 2);
  PutU32(noFont, 4, 1);
  PutU32(noFont, 44, 6);
  EXPECT_EQ(SetBig(47, noFont), -1) << "the date needs a font";

  Big date = Make(108, 2);
  PutU32(date, 4, 1);
  PutText(date, 8, "FaceT");
  PutU32(date, 40, 12);
  PutU32(date, 44, 6);
  PutU32(date, 48, 4);
  ASSERT_EQ(SetBig(47, date), 0) << LastError();
  EXPECT_EQ(Get(Item::zdmHFDatePosi), 6u);
  EXPECT_EQ(Get(Item::zdmFuncSelectMargin), 1u);
  Big out = Make(108, 2);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 47, out.data(), 2), 108);
  EXPECT_EQ(U32(out, 4), 1u);
  EXPECT_EQ(TextAt(out, 8), "FaceT");
  EXPECT_EQ(U32(out, 40), 12u);
}

// The fixture has no copy-guard feature (no model can: its items have no
// keyword), so the slot is called itself where the rules would drop it.
TEST_F(StatusWatermarkTest, TheCopyGuardWithoutPatternTextNeedsNoFont) {
  Big one = Make(kStatusCopyGuardSize, 1);
  PutU32(one, 4, 1);
  // Called directly, the slot answers 1 for success, where ZELTDrvSetStatus answers 0.
  ASSERT_EQ(StatusWatermarkSet(session_, 55, one.data(), nullptr, 0), 1);
  EXPECT_EQ(Get(Item::zdmFuncSelectCopyProtect), 1u);
  EXPECT_EQ(Get(Item::zdmCopyProtectFuncSelectCopyGuard), 1u);
  Big longText = Make(kStatusCopyGuardSize, 1);
  PutU32(longText, 4, 2);
  // 65 characters fill offsets 24 to 88, right up to the font name at 89, so 64 is the longest
  // text that keeps its NUL.
  PutText(longText, 24, std::string(65, 'c'));
  PutText(longText, 89, "FaceT");
  EXPECT_EQ(StatusWatermarkSet(session_, 55, longText.data(), nullptr, 0), -1) << "65 characters leave no NUL";
  Big off = Make(kStatusCopyGuardSize, 1);
  // Mode 0 goes through the whole engine: switching off is accepted even on a model without the
  // feature, while the get below fails.
  ASSERT_EQ(SetBig(55, off), 0);
  EXPECT_EQ(Get(Item::zdmFuncSelectCopyProtect), 0u);
  Big out = Make(kStatusCopyGuardSize, 1);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 55, out.data(), 1), -1) << "the model offers no copy guard";
}

// A text pattern in slot 256 has no first-version record.
TEST_F(StatusWatermarkTest, ATextPatternIsNotReadAsTheFirstVersion) {
  // The pattern kind is stored through the list because a status 16 set refuses it on this model.
  InstPushUndo(session_);
  Put(Item::zdmWmKind, 128);
  ListSaveStamp(session_, 256);
  InstPopUndo(session_, 1);
  Big out = Make(420, 1);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 16, out.data(), 1), -1);
  EXPECT_EQ(LastError(), 6);
  Big v2 = Make(420, 2);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 16, v2.data(), 2), 412);
  EXPECT_EQ(U32(v2, 4), 128u);
}

// Status 50 sub-code 247 copies a stored watermark into slot 256 and
// leaves the current settings as they were.
TEST_F(StatusWatermarkTest, AStoredWatermarkIsCopiedIntoTheEditedSlot) {
  InstPushUndo(session_);
  Put(Item::zdmWmKind, 1);
  StatusWriteText(session_, Item::wdmWmChar, "STORED");
  ListSaveStamp(session_, 0);
  InstPopUndo(session_, 1);
  // With a count of 1, the one valid source number is 1, which stands for slot 0.
  ListSetStampCount(session_, 1);
  // The first set of a session also settles the fresh settings (its
  // re-validation); a sub-code that does nothing takes that step first.
  Big settle = Make(300, 1);
  PutU32(settle, 4, 300);
  ASSERT_EQ(SetBig(50, settle), 0);
  struct Case {
    uint32_t value;
    int32_t answer;
  };
  // 256 is the edited slot's own number and 2 exceeds the count, so both are refused. The accepted
  // copy comes last and is what the get below reads.
  for (const Case& c : {Case{256, -1}, Case{2, -1}, Case{1, 0}}) {
    SCOPED_TRACE(c.value);
    const std::vector<uint8_t> settings = Settings();
    Big r = Make(300, 1);
    PutU32(r, 4, 247);
    PutU32(r, 24, c.value);
    EXPECT_EQ(SetBig(50, r), c.answer) << LastError();
    EXPECT_EQ(Settings(), settings) << "the current settings stay";
  }
  Big out = Make(420, 2);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 16, out.data(), 2), 412);
  EXPECT_EQ(TextAt(out, 44), "STORED");
  // "STORED" was current only between the push and the pop, so an empty text here shows that the
  // copy did not leak into the current settings.
  EXPECT_EQ(ItemString(Item::wdmWmChar), "");
}

// The copy guard's verify by mode: a pattern mode whose text came out empty
// is refused, so such a set is rolled back.
TEST_F(StatusWatermarkTest, TheCopyGuardVerifyComparesByMode) {
  // The fields on, guard and text are the settings as a set might leave them; the answer is 1 to
  // keep the set and -1 to refuse it.
  struct Case {
    uint32_t mode;
    uint64_t on, guard;
    const char* text;
    int answer;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 0, "", 1, "off is always kept"},
      {1, 1, 1, "", 1, "guard without text"},
      {1, 1, 1, "X", -1, "guard with a text left"},
      {1, 0, 1, "", -1, "switched off by the rules"},
      {2, 1, 0, "", -1, "pattern mode with an empty text"},
      {3, 1, 0, "X", -1, "guard with text needs the guard on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The items are written directly, so verify also meets combinations that do not match the
    // requested mode, such as mode 1 with the function off.
    Put(Item::zdmFuncSelectCopyProtect, c.on);
    Put(Item::zdmCopyProtectFuncSelectCopyGuard, c.guard);
    StatusWriteText(session_, Item::zdmCopyProtectChar, c.text);
    Big r = Make(kStatusCopyGuardSize, 1);
    PutU32(r, 4, c.mode);
    EXPECT_EQ(StatusWatermarkVerify(session_, 55, r.data(), nullptr, 0), c.answer);
  }
}

}  // namespace
