// The capability list helpers: names of API values through model listers,
// the option labels, the conversion into fixed ANSI slots and the failures
// that must write nothing.
#include "api/src/caps_lists.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "api/src/api_records.h"
#include "api/src/caps_fixture_test.h"
#include "api/src/caps_paper.h"
#include "platform/host.h"
#include "settings/model/item_names.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"

namespace {

using CapsLists = CapsSessionTest;

TEST(CapsOptionLabels, TheTableIsCompleteAndEnded) {
  std::set<uint16_t> codes;
  int rows = 0;
  for (const CapsOptionLabel* row = CapsOptionLabelTable; row->code != 0; ++row, ++rows) {
    EXPECT_NE(row->stringId, 0) << row->code;
    EXPECT_TRUE(codes.insert(row->code).second) << "code " << row->code << " twice";
  }
  EXPECT_EQ(rows, kCapsOptionLabelRows);
  EXPECT_EQ(CapsOptionLabelTable[kCapsOptionLabelRows].stringId, 0);
  struct Case {
    uint16_t code, stringId;
  };
  const Case cases[] = {{2122, 60401}, {2132, 60405}, {2001, 13376}, {2672, 92}, {10, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(CapsOptionLabelFor(c.code), c.stringId) << c.code;
}

// The rows of the paper and colour capabilities carry their getters; rows
// that share a getter share it exactly.
TEST(CapsRows, PaperAndColourIdsHaveGetters) {
  std::vector<uint32_t> ids = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 23, 56, 95, 124, 125, 127,
                               8, 54, 55, 60, 61, 62, 63, 64, 65, 70, 107, 0x30000};
  for (uint32_t id = 257; id <= 282; ++id) ids.push_back(id);
  ASSERT_EQ(ids.size(), 22u + 38u);
  for (uint32_t id : ids) {
    const CapsRecord* row = ApiFindCapsRecordAt(id, 16);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(row->id, id);
    EXPECT_EQ(row->valid, 1u) << id;
    EXPECT_EQ(row->version, 1u) << id;
    EXPECT_NE(row->getter, nullptr) << id;
  }
  EXPECT_EQ(ApiFindCapsRecordAt(1, 16)->getter, ApiFindCapsRecordAt(24, 16)->getter);
  for (uint32_t id : {58u, 59u, 68u}) EXPECT_EQ(ApiFindCapsRecordAt(id, 16)->getter, nullptr) << id;
  struct Gate {
    uint32_t id, mainItem;
  };
  const Gate gates[] = {{8, 15},    {55, 144},  {61, 134},  {64, 140},  {65, 141},  {70, 163},
                        {262, 140}, {263, 140}, {264, 141}, {265, 141}, {266, 177}, {267, 177},
                        {268, 178}, {269, 178}, {276, 130}, {281, 133}, {282, 133}};
  for (const Gate& g : gates) EXPECT_EQ(ApiFindCapsRecordAt(g.id, 16)->mainItem, g.mainItem) << g.id;
}

TEST(CapsTextSlots, ANameFitsWithItsTerminatorOrNotAtAll) {
  struct Case {
    const char16_t* text;
    size_t maxChars;
    int width;
    int ok;
    std::string slot;  // the slot's text when converted
  };
  const Case cases[] = {
      {u"Tray", 260, 5, 1, "Tray"},
      {u"Trays", 260, 5, 0, ""},  // no room for the terminator
      {u"", 260, 1, 1, ""},
      {u"Tray 1 and more", 6, 7, 1, "Tray 1"},  // the source ends at maxChars
      {u"Gr\u00FC\u00DFe", 260, 6, 1, "Gr\xFC\xDF" "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::vector<char> slot(static_cast<size_t>(c.width) + 1, '#');
    EXPECT_EQ(CapsTextToSlot(c.text, c.maxChars, slot.data(), c.width), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(slot.data()), c.slot);
    } else {
      EXPECT_EQ(slot, std::vector<char>(slot.size(), '#'));
    }
    EXPECT_EQ(slot.back(), '#');
  }
  EXPECT_EQ(CapsTextToSlot(nullptr, 4, nullptr, 4), 0);
}

// Every label and the "not available" text are in the resource module.
TEST_F(CapsLists, EveryLabelHasItsText) {
  WCHAR text[64];
  for (const CapsOptionLabel* row = CapsOptionLabelTable; row->code != 0; ++row) {
    text[0] = 0;
    EXPECT_GT(ResLoadString(session_, row->stringId, text, 64, 0), 0) << row->stringId;
  }
  EXPECT_GT(ResLoadString(session_, kResNotAvailable, text, 64, 0), 0);
}

// A double-byte character is never split at the end of a slot.
TEST_F(CapsLists, DoubleByteNamesStayWhole) {
  ASSERT_TRUE(HostSetFact("acp", "932"));
  char slot[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(CapsTextToSlot(u"\u30C8\u30EC", 260, slot, 4), 0);  // four bytes and the terminator
  EXPECT_EQ(slot[0], '#');
  EXPECT_EQ(CapsTextToSlot(u"\u30C8", 260, slot, 4), 1);
  EXPECT_EQ(slot[2], '\0');
  ASSERT_TRUE(HostSetFact("acp", "1252"));
}

int TwoValues(SettingsInstance*, uint16_t* out, uint16_t) {
  if (out != nullptr) {
    out[0] = 1;
    out[1] = 3;
  }
  return 2;
}
int ThreeNames(SettingsInstance*, WCHAR* out, int width, uint16_t) {
  if (out != nullptr) {
    for (int i = 0; i < 3; ++i) {
      out[i * width] = static_cast<WCHAR>(u'A' + i);
      out[i * width + 1] = 0;
    }
  }
  return 3;
}
int TwoNames(SettingsInstance*, WCHAR* out, int width, uint16_t) {
  if (out != nullptr) {
    out[0] = u'A';
    out[1] = 0;
    out[width] = u'B';
    out[width + 1] = 0;
  }
  return 2;
}
int NoValues(SettingsInstance*, uint16_t*, uint16_t) { return -1; }

TEST_F(CapsLists, ApiValuesAreNamedByTheirModelValues) {
  Set(Item::zdmSourceOptionTypeLCT1, 0);
  // The bins command allows 7, 1, 3, 4; the model lists 1 and 3.
  std::vector<char> slots(4 * 24, '#');
  ASSERT_EQ(ListFieldValueNames(session_, 3, slots.data(), Item::dmDefaultSource, 24, TwoValues, TwoNames, 4), 4);
  const std::vector<std::string> named = {slots.data(), slots.data() + 24, slots.data() + 48, slots.data() + 72};
  EXPECT_EQ(named, (std::vector<std::string>{"Not available", "A", "B", "Not available"}));
  EXPECT_EQ(ListFieldValueNames(session_, 3, nullptr, Item::dmDefaultSource, 24, TwoValues, TwoNames, 0), 4);
  // "Not available" does not fit 8 bytes: the walk goes on, the answer
  // fails, and so does the count.
  std::vector<char> narrow(4 * 8, '#');
  EXPECT_EQ(ListFieldValueNames(session_, 3, narrow.data(), Item::dmDefaultSource, 8, TwoValues, TwoNames, 4), -1);
  EXPECT_EQ(ListFieldValueNames(session_, 3, nullptr, Item::dmDefaultSource, 8, TwoValues, TwoNames, 0), -1);
  EXPECT_EQ(std::string(narrow.data() + 8), "A");
  EXPECT_EQ(std::string(narrow.data() + 16), "B");
  // A block too small for the list.
  EXPECT_EQ(ListFieldValueNames(session_, 3, slots.data(), Item::dmDefaultSource, 24, TwoValues, TwoNames, 3), -1);

  struct Case {
    CapsValueLister values;
    CapsNameLister names;
  };
  // Values and names of different lengths, or no model values: nothing written.
  for (const Case& c : {Case{TwoValues, ThreeNames}, Case{NoValues, TwoNames}}) {
    std::vector<char> block(4 * 24, '#');
    EXPECT_EQ(ListFieldValueNames(session_, 3, block.data(), Item::dmDefaultSource, 24, c.values, c.names, 4), -1);
    EXPECT_EQ(block, std::vector<char>(block.size(), '#'));
    // The count answers what the fill delivers: never a count it cannot fill.
    EXPECT_EQ(ListFieldValueNames(session_, 3, nullptr, Item::dmDefaultSource, 24, c.values, c.names, 0), -1);
  }
}

TEST_F(CapsLists, ValueNamesWithoutLabelsLeaveTheSlots) {
  // The media codes 10, 11, 15, 13 have no row in the label table.
  const int32_t n = CapsItemValueNames(session_, 0, nullptr, Item::zdmMediaType, 16, kCapsNameByLabelTable, 0);
  ASSERT_EQ(n, 4);
  std::vector<char> block(static_cast<size_t>(n) * 16, '#');
  EXPECT_EQ(CapsItemValueNames(session_, 0, block.data(), Item::zdmMediaType, 16, kCapsNameByLabelTable, 4), 4);
  EXPECT_EQ(block, std::vector<char>(block.size(), '#'));
  // Named by option code: the codes are the string ids.
  EXPECT_EQ(CapsItemValueNames(session_, 0, block.data(), Item::zdmMediaType, 16, kCapsNameByOptionCode, 4), 4);
  EXPECT_EQ(std::string(block.data()), "Plain paper");
  // Another naming fails; no values fails.
  EXPECT_EQ(CapsItemValueNames(session_, 0, block.data(), Item::zdmMediaType, 16, 2, 4), -1);
  EXPECT_EQ(CapsItemValueNames(session_, 0, nullptr, Item::zdmColorMode, 64, kCapsNameByOptionCode, 0), -1);
  // A block too small for the list.
  std::vector<char> small(3 * 16, '#');
  EXPECT_EQ(CapsItemValueNames(session_, 0, small.data(), Item::zdmMediaType, 16, kCapsNameByOptionCode, 3), -1);
  EXPECT_EQ(small, std::vector<char>(small.size(), '#'));
}

// Failures reported as success elsewhere answer -1 here.
TEST_F(CapsLists, AWorkListThatCannotBeHadIsAFailure) {
  Set(Item::zdmOutputOption2Type2Step, 1);
  uint32_t trays[4] = {9, 9, 9, 9};
  // The count asks the command once (its own list), then the work list.
  MemFailAllocation(2);
  EXPECT_EQ(ListFieldValues(session_, 6, trays, Item::zdmOutputTrayID, 4), -1);
  MemFailAllocation(0);
  EXPECT_EQ(trays[0], 9u);
  EXPECT_EQ(ListFieldValues(session_, 6, trays, Item::zdmOutputTrayID, 4), 3);

  ASSERT_EQ(CapsGetMarkerSheets(session_, 23, nullptr, kCapsNoBound), 1);
  MemFailAllocation(2);
  EXPECT_EQ(CapsGetMarkerSheets(session_, 23, nullptr, kCapsNoBound), -1);
  MemFailAllocation(0);
}

// Whichever allocation fails, an answer is either the whole list or -1: a
// list is never reported while its elements were not written.
TEST_F(CapsLists, NoAllocationFailureIsReportedAsAnAnswer) {
  Set(Item::zdmOutputOption2Type2Step, 1);
  struct Case {
    int32_t id;
    size_t elementBytes;
  };
  const Case cases[] = {{6, 4}, {3, 24}, {7, 64}, {10, 4}, {11, 64}, {23, 0}, {56, 4}, {267, 64}, {271, 4},
                        {272, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const int32_t n = ApiCallCapsGetter(session_, c.id, nullptr);
    ASSERT_GT(n, 0);
    const size_t bytes = c.elementBytes * static_cast<size_t>(n);
    std::vector<uint8_t> whole(bytes + 1, 0xA5);
    ASSERT_EQ(ApiCallCapsGetter(session_, c.id, whole.data(), bytes), n);
    for (int k = 1; k <= 12; ++k) {
      std::vector<uint8_t> block(bytes + 1, 0xA5);
      MemFailAllocation(k);
      const int32_t answer = ApiCallCapsGetter(session_, c.id, block.data(), bytes);
      MemFailAllocation(0);
      if (answer != -1) {
        EXPECT_EQ(answer, n) << "allocation " << k;
        EXPECT_EQ(block, whole) << "allocation " << k;
      }
      EXPECT_EQ(block.back(), 0xA5) << "allocation " << k;
    }
  }
}

}  // namespace
