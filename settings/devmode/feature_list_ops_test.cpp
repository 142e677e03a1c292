// The texts the list operations build and copy: bounded by their buffers.
#include <climits>
#include <string>

#include "platform/profile.h"
#include "platform/text.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/module_fixture_test.h"
#include "settings/model/item_names.h"

namespace {

TEST(FeatureListTexts, PageRangeText) {
  struct Case {
    int32_t first, last;
    uint32_t chars;
    const char16_t* expected;
  };
  // A buffer of n characters takes n - 1 and a terminator. INT_MIN needs 11 characters and the
  // hyphen one, so of the 15 available three are left for INT_MAX: "214".
  const Case cases[] = {
      {5, 5, 16, u"5"},
      {5, 9, 16, u"5-9"},
      {5, 0, 16, u"5"},
      {0, 0, 16, u"0"},
      {-3, 4, 16, u"-3-4"},
      {INT_MIN, INT_MAX, 16, u"-2147483648-214"},  // cut to the 16-character buffer
      {123, 456, 4, u"123"},
      {7, 8, 1, u""},
  };
  for (const Case& c : cases) {
    WCHAR out[32];
    // The array is larger than every size passed in, so the '#' at out[c.chars] can be read and
    // reveals a write one place too far.
    std::fill(std::begin(out), std::end(out), u'#');
    UcfFormatPageRange(out, c.chars, c.first, c.last);
    EXPECT_EQ(std::u16string(out), c.expected) << c.first << " " << c.last << " in " << c.chars;
    EXPECT_EQ(out[c.chars], u'#') << "wrote past the buffer";
  }
  UcfFormatPageRange(nullptr, 16, 1, 2);  // refused
}

TEST(FeatureListTexts, RangeEnd) {
  struct Case {
    const char16_t* text;
    int32_t expected;
  };
  // The number behind the hyphen counts, or the only number when there is no hyphen. Missing or
  // non-numeric text gives 0, and a value too large for 32 bits stops at INT_MAX.
  const Case cases[] = {{u"3-7", 7}, {u"12", 12}, {u"4-", 0}, {u"x", 0}, {u"", 0}, {u"1-99999999999", INT_MAX}};
  for (const Case& c : cases) {
    EXPECT_EQ(UcfChapterRangeEnd(c.text, 261), c.expected) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
  EXPECT_EQ(UcfChapterRangeEnd(nullptr, 261), 0);
}

class FeatureListOpTest : public ModulePrinterTest {};

TEST_F(FeatureListOpTest, EntryNameIsCutToTheCallersBuffer) {
  // No item carries the name control's keyword in this system: op 1 refuses
  // and leaves the buffer alone.
  WCHAR text[300] = u"untouched";
  UcfListTextArgs args{0, text, 300};
  EXPECT_EQ(UcfListOperation(&inst_, 1, &args), 0);
  EXPECT_EQ(std::u16string(text), u"untouched");

  // An item given that keyword receives the entry's name, which is then
  // copied within the caller's size.
  ControlDescriptor* name = DialogFindControlById(&inst_, DialogFindById(&inst_, 4011), 2823);
  ASSERT_NE(name, nullptr);
  SettingItem* item = ItemFind(&inst_, Item::wdmOvlPath);  // a narrow text of 521 bytes
  // Op 1 goes from dialog 4011 to control 2823 to the item with that control's keyword; lending
  // the keyword to this item completes the chain.
  item->keywordId = name->keywordId;
  WCHAR section[261] = {};
  // The module names the section of entry 0 itself, so the text written below lands where the load
  // will look for it.
  UcfCmmSectionName(&inst_, 0, section, 261);
  const std::u16string entry(200, u'n');
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"zdmColorMatchingMode", entry.c_str(), ini_.c_str()));
  struct Case {
    uint32_t chars;
    int result;
    size_t length;
  };
  // 200 characters need 201 places: 201 is the smallest size that keeps the name whole, 200 loses
  // one character, 1 yields an empty string yet still succeeds, and 0 is refused.
  const Case cases[] = {{300, 1, 200}, {201, 1, 200}, {200, 1, 199}, {5, 1, 4}, {1, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    std::fill(std::begin(text), std::end(text), u'#');
    // Keeps the array terminated, so that building a string from it cannot run past its end.
    text[299] = 0;
    UcfListTextArgs a{0, text, c.chars};
    EXPECT_EQ(UcfListOperation(&inst_, 1, &a), c.result);
    if (c.result == 0) {
      EXPECT_EQ(text[0], u'#');  // untouched
      continue;
    }
    EXPECT_EQ(std::u16string(text).size(), c.length);
    EXPECT_EQ(std::u16string(text), entry.substr(0, c.length));
    // A size of 300 is the whole array, so there is no character behind it to check.
    if (c.chars < 299) {
      EXPECT_EQ(text[c.chars], u'#') << "wrote past the buffer";
    }
  }
}

TEST_F(FeatureListOpTest, ChapterPagesNeedTheChapterPage) {
  UcfListArgs args{};
  // The extremes give the longest range text, which op 2 must cut to its 16 characters. The 7 is
  // neither possible answer, so it shows whether a[3] was written.
  args.a[0] = INT_MIN;
  args.a[2] = INT_MAX;
  args.a[3] = 7;
  EXPECT_EQ(UcfListOperation(&inst_, 2, &args), 1);
  EXPECT_TRUE(args.a[3] == 0 || args.a[3] == 1);
  // Without dialogs the chapter page cannot be found, and op 2 must return before it touches a[3].
  inst_.dialogs = nullptr;
  inst_.dialogCount = 0;
  args.a[3] = 7;
  EXPECT_EQ(UcfListOperation(&inst_, 2, &args), 0);
  EXPECT_EQ(args.a[3], 7);
  inst_.dialogs = dialogs_;
  inst_.dialogCount = dialogCount_;
}

}  // namespace
