/*
 * Checks the remap table by itself and then the texts that ItemFormatValueText writes for a loaded
 * test model. The table tests need no instance; the others use a fixture that loads the model
 * before each test. They set an item's code or value, ask for the text through a keyword and
 * compare it with the expected string. Small capacities are passed as well, to pin down where
 * texts are cut.
 */
#include "ui/services/value_text.h"

#include <set>
#include <string>

#include "settings/model/constant_table.h"
#include "settings/model/keyword_table.h"
#include "ui/services/services_fixture_test.h"

namespace {

// An unknown name is reported but does not stop the test, since a function that returns a value
// cannot use ASSERT. The 0 returned instead is a keyword without an item, as CodeByKeyword shows.
uint16_t Keyword(const char* name) {
  const KeywordEntry* row = KeywordFindByName(name);
  EXPECT_NE(row, nullptr) << name;
  return row != nullptr ? row->keywordId : 0;
}

class ValueTextTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an instance
    // without its model.
    ASSERT_TRUE(LoadModel("value_texts.zmd"));
  }
  // The buffer has one element more than the capacity passed on, and every element starts as '#'.
  // A write past the capacity changes the last one.
  std::u16string Text(const char* keyword, int capacity = 260) {
    std::vector<WCHAR> buffer(static_cast<size_t>(capacity) + 1, u'#');
    ItemFormatValueText(&inst_, Keyword(keyword), buffer.data(), capacity);
    EXPECT_EQ(buffer[static_cast<size_t>(capacity)], u'#') << "written past the capacity";
    return buffer.data();
  }
};

TEST(ValueTextRemap, RowsNameTheirConstants) {
  const auto rows = ItemValueTextRemapTable();
  ASSERT_EQ(rows.size(), 48u);
  std::set<uint16_t> options;
  for (const ValueTextRemapRow& row : rows) {
    // insert reports false for an option already seen. A second row for an option would find the
    // code already replaced by the first.
    EXPECT_TRUE(options.insert(row.option).second) << row.option;
    if (row.constantName == nullptr) continue;
    const ConstantEntry* constant = ConstantFindByName(row.constantName);
    // Fatal, because the next check dereferences the constant.
    ASSERT_NE(constant, nullptr) << row.constantName;
    EXPECT_EQ(constant->code, row.option) << row.constantName;
  }
  // The last row has no constant name, so the loop skips its comparison; its two numbers are
  // checked here instead.
  EXPECT_EQ(rows.back().option, 2001);
  EXPECT_EQ(rows.back().stringId, 13376);
}

TEST(ValueTextRemap, CodesAndTheirStrings) {
  struct Case {
    const char* constant;
    uint32_t stringId;
  };
  const Case cases[] = {{"IDC_PRINTQUALITY_RADIO_FAST", 60405}, {"IDC_PRINTQUALITY_RADIO_SPEED", 60405},
                        {"IDC_COMMAND_RADIO_AUTO32", 92},       {"IDC_COMMAND_RADIO_AUTO16", 92},
                        {"IDC_USER_TTF_RADIO_BEST", 261},       {"IDC_PRINTQUALITY_RADIO_PRINT_BALANCE_FAST", 13495}};
  for (const Case& c : cases) {
    EXPECT_EQ(ItemRemapValueTextId(ConstantFindByName(c.constant)->code), c.stringId) << c.constant;
  }
  EXPECT_EQ(ItemRemapValueTextId(2001), 13376u);
  // Codes without a row are their own string ids.
  EXPECT_EQ(ItemRemapValueTextId(41), 41u);
  EXPECT_EQ(ItemRemapValueTextId(0), 0u);
}

TEST_F(ValueTextTest, ListsShowTheStringOfTheirCode) {
  ItemSetCodeById(&inst_, Item::dmPaperSize, ConstantFindByName("IDS_PAPERSIZE_A4")->code);
  EXPECT_EQ(Text("KVD_IDC_PRESET_CHOICE_PAPERSIZE"), u"A4");
  // The fast balance shows the string of the speed priority.
  ItemSetCodeById(&inst_, Item::zdmBalanceMacro, ConstantFindByName("IDC_PRINTQUALITY_RADIO_FAST")->code);
  EXPECT_EQ(Text("KVD_RADIOLIST_4"), u"Speed priority");
  // The fine balance shows the string its code is remapped to (60407).
  ItemSetCodeById(&inst_, Item::zdmBalanceMacro, ConstantFindByName("IDC_PRINTQUALITY_RADIO_FINE")->code);
  EXPECT_EQ(Text("KVD_RADIOLIST_4"), u"Quality priority");
  // A code without a string in the resource DLL names its id.
  ItemSetCodeById(&inst_, Item::zdmBalanceMacro, 171);
  // 171 has no remap row, so the id in the message equals the code.
  EXPECT_EQ(Text("KVD_RADIOLIST_4"), u"171 is not string-ID");
  // Cut to the buffer.
  EXPECT_EQ(Text("KVD_RADIOLIST_4", 6), u"171 i");
  // One character holds only the terminator, so both the string and the fallback message come out
  // empty.
  EXPECT_EQ(Text("KVD_RADIOLIST_4", 1), u"");
}

TEST_F(ValueTextTest, OnOffShowsItsTwoStrings) {
  ItemSetCodeById(&inst_, ItemFindByKeyword(&inst_, Keyword("KVD_IDC_EDIT_CHOICE_DUPLEX"))->id, 0);
  EXPECT_EQ(Text("KVD_IDC_EDIT_CHOICE_DUPLEX"), u"Off");
  ItemSetCodeById(&inst_, ItemFindByKeyword(&inst_, Keyword("KVD_IDC_EDIT_CHOICE_DUPLEX"))->id, 1);
  EXPECT_EQ(Text("KVD_IDC_EDIT_CHOICE_DUPLEX"), u"On");
}

TEST_F(ValueTextTest, LengthsInDotsShowInTheDisplayUnit) {
  SettingItem* width = ItemFindByKeyword(&inst_, Keyword("KVD_IDC_FREE_EDIT_WIDTH1"));
  ASSERT_NE(width, nullptr);
  // FormatNumber converts only items with this flag, so the test sets it by hand and clears it
  // again further down to see the plain number.
  width->stateBits |= kItemStateDots;
  ItemSetValue(&inst_, width->id, 1200);  // one inch
  struct Case {
    uint32_t language;
    int metric;
    std::u16string text;
  };
  const Case cases[] = {
      {kEnglish, 1, u"25.4mm"}, {kEnglish, 0, u"1.00in"}, {kGerman, 1, u"25,4mm"}, {kGerman, 0, u"1,00Zoll"}};
  for (const Case& c : cases) {
    Language(c.language);
    // Display unit 0 is metric and 1 is inches. The language changes both the decimal sign and the
    // unit string.
    ItemSetValue(&inst_, Item::zdmDspUnit, c.metric ? 0 : 1);
    EXPECT_EQ(Text("KVD_IDC_FREE_EDIT_WIDTH1"), c.text) << c.language << " " << c.metric;
  }
  // The unit string fills only what the number leaves of the buffer.
  Language(kEnglish);
  ItemSetValue(&inst_, Item::zdmDspUnit, 0);
  // "25.4" takes four characters. Capacity 6 leaves room for one letter of the unit, 5 leaves room
  // for none, and 3 cuts the number itself to two characters.
  EXPECT_EQ(Text("KVD_IDC_FREE_EDIT_WIDTH1", 6), u"25.4m");
  EXPECT_EQ(Text("KVD_IDC_FREE_EDIT_WIDTH1", 5), u"25.4");
  EXPECT_EQ(Text("KVD_IDC_FREE_EDIT_WIDTH1", 3), u"25");

  // Without the dots flag the value is a plain number.
  width->stateBits &= ~static_cast<uint64_t>(kItemStateDots);
  // The unit string comes from the feature's record and not from the flag, so it still follows the
  // unconverted number.
  EXPECT_EQ(Text("KVD_IDC_FREE_EDIT_WIDTH1"), u"1200mm");
  ItemSetValue(&inst_, Item::dmCopies, 7);
  EXPECT_EQ(Text("KVD_IDC_PRESET_EDIT_COPIES"), u"7");
}

TEST_F(ValueTextTest, TextsShowTheirText) {
  SettingItem* item = ItemFindByKeyword(&inst_, Keyword("KVD_IDC_INPUT_HF_EDIT_STRING"));
  ASSERT_NE(item, nullptr);
  ItemSetString(&inst_, item, u"Draft copy");
  EXPECT_EQ(Text("KVD_IDC_INPUT_HF_EDIT_STRING"), u"Draft copy");
  EXPECT_EQ(Text("KVD_IDC_INPUT_HF_EDIT_STRING", 6), u"Draft");
}

TEST_F(ValueTextTest, WatermarkKindAndIdHaveTextsOfTheirOwn) {
  struct Case {
    uint32_t kind;
    std::u16string text;
  };
  // Kinds 0 and 4 lie just outside the valid range on either side, and both show the string for no
  // choice.
  const Case cases[] = {{1, u"文字ｽﾀﾝﾌﾟ"}, {2, u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ"}, {3, u"合成"}, {4, u"Not set"}, {0, u"Not set"}};
  for (const Case& c : cases) {
    ItemSetValue(&inst_, Item::zdmWmKind, c.kind);
    EXPECT_EQ(Text("KVD_StampKind"), c.text) << c.kind;
  }
  // The chosen watermark of a kind is the text of that kind's choice
  // control; no page holds one yet.
  ItemSetValue(&inst_, Item::zdmWmID, 2);
  ItemSetValue(&inst_, Item::zdmWmKind, 1);
  // Kind 1 is valid, so the empty text comes from the control; an invalid kind gives "Not set"
  // instead. The id 2 set above appears in neither.
  EXPECT_EQ(Text("KVD_WmID"), u"");
  ItemSetValue(&inst_, Item::zdmWmKind, 0);
  EXPECT_EQ(Text("KVD_WmID"), u"Not set");
  // Any other setting without a feature shows its code.
  ItemSetValue(&inst_, Item::zdmScaleH, 150);
  EXPECT_EQ(Text("KVD_IDC_PRESET_EDIT_SCALE"), u"150");
}

TEST_F(ValueTextTest, CodeByKeyword) {
  SettingItem* item = nullptr;
  ItemSetCodeById(&inst_, Item::zdmBalanceMacro, 2131);
  EXPECT_EQ(ItemGetCodeByKeyword(&inst_, Keyword("KVD_RADIOLIST_4"), &item), 2131u);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->id, Item::zdmBalanceMacro);
  // The item stores 18 while the getter returns 2131, so codes and stored values must not be mixed
  // when setting an item.
  EXPECT_EQ(ItemGetValue(&inst_, Item::zdmBalanceMacro), 18u);  // the stored value of the code
  // item still points to the item found above, so this call also proves that a failed lookup
  // clears it.
  EXPECT_EQ(ItemGetCodeByKeyword(&inst_, 0, &item), 0u);
  EXPECT_EQ(item, nullptr);
}

}  // namespace
