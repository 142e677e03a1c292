// The print-method status record through the status engine on the
// print-method fixture (status_method.zmd, job passwords of 8 characters)
// and on a copy of it whose job passwords have 4: the checks of each
// method, the job values written, the stores made at once, and the get by
// record version.
#include "api/src/status_method.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "api/src/status_fixture_test.h"
#include "settings/model/item_table.h"

namespace {

using Big = std::vector<uint8_t>;

// Builds records as raw bytes and sends them through the public calls, so the tests pin the
// offsets themselves. The helpers are public because RunCases, a free function, uses them.
class StatusMethodTest : public StatusSessionTest {
 public:
  const char* Model() const override { return "status_method.zmd"; }

  static Big Make(uint32_t version, uint32_t method, uint32_t flags) {
    // Has room for version 3 and 16 spare bytes, and is zeroed, so a field that a test leaves out
    // reads as empty.
    Big r(kStatusMethodSizeV3 + 16, 0);
    std::memcpy(r.data(), &version, 4);
    std::memcpy(r.data() + 4, &method, 4);
    std::memcpy(r.data() + 8, &flags, 4);
    return r;
  }
  static void PutText(Big& r, size_t offset, const std::string& text) {
    // Copies no NUL and relies on the zeroed record for it. Nine characters at offset 12 fill
    // bytes 12 to 20 and so leave the user ID without one.
    std::memcpy(r.data() + offset, text.data(), text.size());
  }
  static std::string TextAt(const Big& r, size_t offset) { return reinterpret_cast<const char*>(r.data() + offset); }
  static uint32_t U32(const Big& r, size_t offset) {
    uint32_t v;
    std::memcpy(&v, r.data() + offset, 4);
    return v;
  }
  int32_t SetBig(Big& r) { return ZELTDrvSetStatus(handle_, 10, r.data(), nullptr, 0); }
  std::string ItemString(uint16_t id) const {
    const SettingItem* item = ItemFind(session_, id);
    // One unit more than the item's length, zeroed, so the search below finds a NUL after a
    // full-length text too. Narrowing suits the ASCII texts used here.
    std::u16string wide(ItemLength(item) + 1, u'\0');
    ItemGetString(session_, item, wide.data());
    return std::string(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(wide.find(u'\0')));
  }
};

// The same fixture with job passwords of 4 characters.
class StatusMethodShortTest : public StatusMethodTest {
 public:
  const char* Model() const override {
    // Built on the first call and kept for the whole process, so the returned pointer stays valid.
    static const std::string path = [] {
      std::ifstream in(ModelsDirectory() / "status_method.zmd");
      std::stringstream text;
      text << in.rdbuf();
      std::string model = text.str();
      // The second line only picks out the right entry. The replaced length, 21 + 1, covers the
      // first line and its newline. If the fixture loses this pair, find gives npos and replace
      // throws.
      const std::string from = "*StringValue: 8 ASCII\n*CloseUI: *KVD_IDC_PRINTTYPE_EDIT_PASSWORD";
      model.replace(model.find(from), 1 + from.find('\n'), "*StringValue: 4 ASCII\n");
      // One copy per test process: tests may run side by side.
      const std::filesystem::path out =
          std::filesystem::temp_directory_path() / ("zelt_status_method4_" + std::to_string(::getpid()) + ".zmd");
      // The unnamed stream is destroyed at the end of this statement, so the file is complete
      // before its path is handed out.
      std::ofstream(out) << model;
      return out.string();
    }();
    return path.c_str();
  }
};

struct FieldText {
  size_t offset;
  std::string text;
};
struct MethodCase {
  uint32_t version, method, flags;
  std::vector<FieldText> fields;
  bool accepted;
  int32_t code;  // last error of a refusal; 0: not looked at
  const char* why;
};

// Repeats the record's offsets as numbers, since the constants of the code under test cannot be
// reached from here. A field moved there makes these tests fail.
constexpr size_t kUserId = 12, kJobPw = 21, kStoredPw = 26, kOwner = 31, kDocument = 48, kMerge = 65,
                 kLongJob = 390, kLongStored = 399;

// The cases share one session. Only the method goes back to 0 between them, so texts written by an
// accepted case are still there for the next.
void RunCases(StatusMethodTest* t, const std::vector<MethodCase>& cases) {
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(c.why);
    t->Put(Item::zdmPrnMethod, 0);
    // Taken after the reset, so the comparison below shows only what the set did.
    const std::vector<uint8_t> before = t->Settings();
    Big r = StatusMethodTest::Make(c.version, c.method, c.flags);
    for (const FieldText& f : c.fields) StatusMethodTest::PutText(r, f.offset, f.text);
    const int32_t answer = t->SetBig(r);
    // The public call answers 0 for success, where StatusMethodSet itself returns 1.
    EXPECT_EQ(answer, c.accepted ? 0 : -1);
    if (c.accepted) {
      EXPECT_EQ(t->Get(Item::zdmPrnMethod), c.method);
    } else {
      EXPECT_EQ(t->Settings(), before) << "a refused set writes nothing";
      if (c.code != 0) EXPECT_EQ(t->LastError(), c.code);
    }
  }
}

// The flags pick the fields: 0x81 is user ID and long job password, 0x801 user ID and box 9
// password. A refusal that records no code of its own shows up as 7; a bad character in a box
// method gives 11.
TEST_F(StatusMethodTest, EachMethodChecksItsOwnFields) {
  RunCases(this, {
      {2, 0, 0x1, {{kUserId, "abc12"}}, true, 0, "normal with a plain user ID"},
      {2, 0, 0x1, {{kUserId, "ab-1"}}, false, 7, "normal with a dash in the user ID"},
      {2, 0, 0x1, {{kUserId, "123456789"}}, false, 7, "a user ID of 9 bytes has no NUL in its field"},
      {2, 4, 0, {}, false, 7, "method 4 does not exist"},
      {2, 6, 0, {}, false, 7, "method 6 does not exist"},
      {2, 1, 0x81, {{kUserId, "u1"}, {kLongJob, "12345"}}, true, 0, "a long job password of 5 digits"},
      {2, 1, 0x81, {{kUserId, "u1"}, {kLongJob, "123"}}, false, 7, "a long job password of 3 digits"},
      {2, 1, 0x81, {{kUserId, ""}, {kLongJob, "1234"}}, false, 7, "secure print needs a user ID"},
      {3, 3, 0x9, {{kUserId, "u1"}, {kOwner, "a\"b"}}, false, 7, "a quote in the owner"},
      {3, 3, 0x101, {{kUserId, "u1"}, {kLongStored, ""}}, true, 0, "an empty stored password"},
      {2, 5, 0x20, {{kMerge, "dir\\merge"}}, false, 7, "a merge file with a folder"},
      {2, 5, 0x20, {{kMerge, "merge1"}}, true, 0, "a plain merge file"},
      {3, 8, 0x1, {{kUserId, "ab-1"}}, false, 11, "document box: a dash in the user ID"},
      {3, 8, 0x201, {{kUserId, "u1"}, {kDocument, "x\"y"}}, false, 11, "document box: a quote in the document"},
      {3, 9, 0x801, {{kUserId, "u1"}, {kLongStored, "12a4"}}, false, 11, "document box: a letter in the password"},
      {3, 9, 0x801, {{kUserId, "u1"}, {kLongStored, "123"}}, false, 7, "document box: a password of 3 digits"},
      {3, 10, 0x2001, {{kUserId, "u1"}, {kLongStored, "98765"}}, true, 0, "document box 10 with a password"},
  });
}

// A model length of 4 lowers the limit of the long field from 8 to 4. In version 1, "43210" fills
// all 5 bytes from offset 21, so reading the field fails for want of a NUL.
TEST_F(StatusMethodShortTest, AFourCharacterModelTakesNoLongerJobPasswords) {
  RunCases(this, {
      {2, 1, 0x81, {{kUserId, "u1"}, {kLongJob, "12345"}}, false, 7, "5 digits where the model keeps 4"},
      {2, 1, 0x81, {{kUserId, "u1"}, {kLongJob, "1234"}}, true, 0, "4 digits"},
      {1, 1, 0x3, {{kUserId, "u1"}, {kJobPw, "4321"}}, true, 0, "version 1 with its short password"},
      {1, 1, 0x3, {{kUserId, "u1"}, {kJobPw, "43210"}}, false, 7, "the short field has room for 4"},
  });
}

// The short password field holds 4 digits, so set and get both refuse version 1 here; the get
// records the version error, 6.
TEST_F(StatusMethodTest, AnEightCharacterModelRefusesTheFirstVersion) {
  Big r = Make(1, 0, 0);
  EXPECT_EQ(SetBig(r), -1);
  Big out(kStatusMethodSizeV3, 0);
  EXPECT_EQ(ZELTDrvGetStatus(handle_, 10, out.data(), 1), -1);
  EXPECT_EQ(LastError(), 6);
}

TEST_F(StatusMethodTest, TheJobValuesAreWrittenAndReadBackByVersion) {
  // 0x11D is user ID, short and long stored password, owner and document. The short field stays
  // empty and is written first, so "24680" is what remains.
  Big r = Make(3, 3, 0x11D);
  PutText(r, kUserId, "user7");
  PutText(r, kOwner, "owner");
  PutText(r, kDocument, "doc");
  PutText(r, kLongStored, "24680");
  ASSERT_EQ(SetBig(r), 0) << LastError();
  EXPECT_EQ(ItemString(Item::zdmUserID), "user7");
  EXPECT_EQ(ItemString(Item::zdmOwnerName), "owner");
  EXPECT_EQ(ItemString(Item::zdmDocumentName), "doc");
  EXPECT_EQ(ItemString(Item::zdmStoredPassword), "24680");
  EXPECT_EQ(IniValue(u"PrnMethod"), u"3") << "the method is stored at once";

  struct GetCase {
    uint32_t version;
    int32_t size;
    uint32_t flags;
  };
  for (const GetCase& c : {GetCase{2, kStatusMethodSizeV2, 0x1F9}, GetCase{3, kStatusMethodSizeV3, 0x7FF9}}) {
    SCOPED_TRACE(c.version);
    // The 0xEE marks bytes the get has not touched. For version 2 those from 408 up to the end at
    // 500 must keep it.
    Big out(kStatusMethodSizeV3 + 16, 0xEE);
    ASSERT_EQ(ZELTDrvGetStatus(handle_, 10, out.data(), c.version), c.size);
    EXPECT_EQ(U32(out, 4), 3u);
    EXPECT_EQ(U32(out, 8), c.flags);
    EXPECT_EQ(TextAt(out, kUserId), "user7");
    EXPECT_EQ(TextAt(out, kOwner), "owner");
    EXPECT_EQ(TextAt(out, kDocument), "doc");
    EXPECT_EQ(TextAt(out, kLongStored), "24680");
    EXPECT_EQ(TextAt(out, kJobPw), "") << "zeroed, the short fields are not filled";
    for (size_t i = static_cast<size_t>(c.size); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    if (c.version == 3) {
      // The set gave no box field. Version 3 repeats the document and the stored password there,
      // at 408 for box 8 and 442 for box 9.
      EXPECT_EQ(TextAt(out, 408), "doc");
      EXPECT_EQ(TextAt(out, 442), "24680");
    }
  }
}

TEST_F(StatusMethodShortTest, TheFirstVersionFillsOnlyItsOwnBytes) {
  // Session and INI both get 1, since the get reloads the method from the INI.
  Put(Item::zdmPrnMethod, 1);
  SetIniValue(u"PrnMethod", u"1");
  Big out(kStatusMethodSizeV3, 0xEE);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 10, out.data(), 1), kStatusMethodSizeV1);
  EXPECT_EQ(U32(out, 4), 1u);
  EXPECT_EQ(U32(out, 8), 0x7Fu);
  EXPECT_EQ(out[kUserId], 0);
  for (size_t i = kStatusMethodSizeV1; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
}

// The get reads the method back from the settings INI, where another
// program may have changed it.
TEST_F(StatusMethodTest, TheGetReloadsTheMethodFromTheIni) {
  // Only the INI is changed, so the 2 in the answer shows that the get read it again.
  SetIniValue(u"PrnMethod", u"2");
  Big out(kStatusMethodSizeV3, 0);
  ASSERT_EQ(ZELTDrvGetStatus(handle_, 10, out.data(), 2), kStatusMethodSizeV2);
  EXPECT_EQ(U32(out, 4), 2u);
}

TEST_F(StatusMethodTest, TheOverlayPathIsProbedAndStoredWhole) {
  const std::string folder = root_.Host(u"C:\\forms");
  // The probe copes with one missing folder below this one, such as new, but not with two, such as
  // a and b.
  std::filesystem::create_directories(folder);
  Big r = Make(2, 7, 0x40);
  PutText(r, 130, "C:\\forms\\new\\letter.ypo");
  ASSERT_EQ(SetBig(r), 0) << LastError();
  EXPECT_FALSE(std::filesystem::exists(folder + "/new")) << "the probe's folder is removed again";
  EXPECT_EQ(ItemString(Item::wdmOvlPath), "C:\\forms\\new\\letter.ypo");

  Big missing = Make(2, 7, 0x40);
  PutText(missing, 130, "C:\\forms\\a\\b\\letter.ypo");
  EXPECT_EQ(SetBig(missing), -1) << "two missing folders";
  Big other = Make(2, 7, 0x40);
  // The folder exists, so it is the file name that gets this path refused.
  PutText(other, 130, "C:\\forms\\letter.txt");
  EXPECT_EQ(SetBig(other), -1) << "not an overlay file";
}

// A method refused by its checks stores nothing.
TEST_F(StatusMethodTest, ARefusedMethodStoresNothing) {
  SetIniValue(u"PrnMethod", u"0");
  // CheckMethod refuses method 7 while a watermark is selected, before MethodSet reaches its first
  // write, so the INI keeps 0.
  Put(Item::zdmFuncSelectWaterMark, 1);
  Big r = Make(2, 7, 0);
  EXPECT_EQ(SetBig(r), -1);
  EXPECT_EQ(IniValue(u"PrnMethod"), u"0");
}

// The rules put the method back after the set: the verify refuses it, and
// the method stored at once is stored again from the rolled-back settings.
TEST_F(StatusMethodTest, ASetRefusedByItsVerifyPutsTheStoredMethodBack) {
  // A fixture item: at 1 it sets off the rule that puts the method back.
  constexpr uint16_t kMethodFallsBack = 354;
  SetIniValue(u"PrnMethod", u"0");
  Put(kMethodFallsBack, 1);
  Big r = Make(2, 2, 0x1);
  PutText(r, kUserId, "u1");
  // The checks pass and 2 is stored, but the verify then finds 0 in the settings against 2 in the
  // record.
  EXPECT_EQ(SetBig(r), -1);
  EXPECT_EQ(LastError(), 7);
  EXPECT_EQ(Get(Item::zdmPrnMethod), 0u);
  EXPECT_EQ(IniValue(u"PrnMethod"), u"0");
  // With the rule off the same record goes through, so nothing in the record itself caused the
  // refusal.
  Put(kMethodFallsBack, 0);
  ASSERT_EQ(SetBig(r), 0) << LastError();
  EXPECT_EQ(IniValue(u"PrnMethod"), u"2");
}

}  // namespace
