/*
 * Drives the chapter list through merging, deleting, saving, loading, copying and the module's
 * events, and checks the outcome in the entries, the setting items and the ini keys. Many tests
 * follow one path: SetList fills the list, Work sets the kind, tray and print that new chapters
 * take, Merge adds pages, and Pages and Num read the result back. The entry array, the count item
 * wdmChapterNum, the limits and the ini section are shared by these steps, so their order matters:
 * a load reads as many entries as the count says, and a lowered maximum cuts the list. Failures of
 * memory and mutex are armed just before the call they should hit.
 */
#include "settings/devmode/chapter_module.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "settings/devmode/chapter_fixture_test.h"
#include "settings/devmode/feature_modules.h"
#include "settings/model/item_names.h"
#include "settings/model/module_codes.h"
#include "settings/settings_flavour.h"
#include "settings/storage/bidi_mapping.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/shared_lock.h"

namespace {

// The issue's own example through the settings API's list operation, and the
// keys the save writes.
TEST_F(ChapterTest, PageBetweenTwoChaptersAndItsKeys) {
  SetList({{3}, {8}});
  // Slot 0 is the page, slot 2 the last page of a range and slot 3 the answer. The 9 is a marker
  // that the operation has to overwrite with 0.
  UcfListArgs args{{5, 0, 0, 9, 0, 0}};
  ASSERT_EQ(UcfListOperation(&inst_, 2, &args), 1);
  EXPECT_EQ(args.a[3], 0);
  EXPECT_EQ(Pages(), (std::vector<int>{3, 5, 8}));
  EXPECT_EQ(Num(), 3u);
  ASSERT_EQ(UcfChapterSave(&inst_, nullptr), 0);
  EXPECT_EQ(Key(u"wdmChapterPage1"), u"3");
  EXPECT_EQ(Key(u"wdmChapterPage2"), u"5");
  EXPECT_EQ(Key(u"wdmChapterPage3"), u"8");
  EXPECT_EQ(Key(u"wdmChapterPage4"), u"<absent>");

  // A range over an existing page is refused and the list stays.
  SetList({{12}});
  Work(kChapterKindRange, 3, 1);
  args = UcfListArgs{{10, 0, 20, 0, 0, 0}};
  // The return value stays 1 even for a refused merge; the refusal shows only in slot 3, so
  // callers must look there.
  ASSERT_EQ(UcfListOperation(&inst_, 2, &args), 1);
  EXPECT_EQ(args.a[3], 1);
  EXPECT_EQ(Pages(), (std::vector<int>{12}));
  // Pages from outside that no entry can hold are refused.
  Work(0, 3, 1);
  // 32768 is one more than a signed 16-bit page can hold.
  for (int32_t page : {-3, 32768}) {
    args = UcfListArgs{{page, 0, 0, 0, 0, 0}};
    ASSERT_EQ(UcfListOperation(&inst_, 2, &args), 1);
    EXPECT_EQ(args.a[3], 1) << page;
  }
  args = UcfListArgs{{20, 0, 40000, 0, 0, 0}};
  ASSERT_EQ(UcfListOperation(&inst_, 2, &args), 1);
  EXPECT_EQ(args.a[3], 0);  // a single page: the last page only names the range
  Work(kChapterKindRange, 3, 1);
  args = UcfListArgs{{30, 0, 40000, 0, 0, 0}};
  ASSERT_EQ(UcfListOperation(&inst_, 2, &args), 1);
  EXPECT_EQ(args.a[3], 1);
  EXPECT_EQ(Pages(), (std::vector<int>{12, 20}));
}

TEST_F(ChapterTest, MergeCases) {
  const Chapter range10to20{10, kChapterKindRange, 0, 0, u"10-20"};
  // Every refused row expects the list it started with. A request is taken whole or not at all:
  // for pages 9 and 4 the 9 is not kept, although it would fit alone.
  struct Case {
    const char* what;
    std::vector<Chapter> before;
    uint8_t kind;
    std::vector<uint32_t> pages;
    std::vector<std::u16string> ranges;
    int result;
    std::vector<int> after;
    // Rows that don't name a maximum have room for 16 chapters. With a maximum of 2, the list {3,
    // 8} refuses page 5 but {3} still takes it.
    uint32_t max = 16;
  };
  // Each row gives the old list, the kind of the new chapters, their pages and range texts, the
  // result and the pages afterwards. Range ends are inclusive: 10-20 collides with 20-25. A page
  // that is already a chapter start is replaced, not refused, so {3, 8} plus 8 stays at two
  // chapters.
  const Case cases[] = {
      {"a page between two", {{3}, {8}}, 0, {5}, {u"5"}, 0, {3, 5, 8}},
      {"a page before all", {{3}, {8}}, 0, {1}, {u"1"}, 0, {1, 3, 8}},
      {"a page after all", {{3}, {8}}, 0, {9}, {u"9"}, 0, {3, 8, 9}},
      {"the same page again", {{3}, {8}}, 0, {8}, {u"8"}, 0, {3, 8}},
      {"a range over an existing page", {{12}}, 3, {10}, {u"10-20"}, 1, {12}},
      {"a page inside a range", {range10to20}, 0, {15}, {u"15"}, 1, {10}},
      {"a range ending in a range", {{22, 3, 0, 0, u"22-30"}}, 3, {18}, {u"18-24"}, 1, {22}},
      {"a range starting in a range", {range10to20}, 3, {20}, {u"20-25"}, 1, {10}},
      {"a range enclosing a range", {{10, 3, 0, 0, u"10-12"}}, 3, {5}, {u"5-20"}, 1, {10}},
      {"a page after a range", {range10to20}, 0, {25}, {u"25"}, 0, {10, 25}},
      {"a range without its end", {}, 3, {9}, {u""}, 0, {9}},
      {"an inverted range", {}, 3, {9}, {u"9-5"}, 1, {}},
      {"a range beyond the last page", {}, 3, {9}, {u"9-40000"}, 1, {}},
      {"a page beyond the last page", {{3}}, 0, {40000}, {u"40000"}, 1, {3}},
      {"a list that goes back", {}, 0, {9, 4}, {u"9", u"4"}, 1, {}},
      {"a page twice in the list", {}, 0, {4, 4}, {u"4", u"4"}, 0, {4}},
      {"several pages", {{7}}, 0, {1, 5, 10}, {u"1", u"5", u"10"}, 0, {1, 5, 7, 10}},
      // The second range covers the old chapter 7 that follows it.
      {"a later range over an old page", {{7}}, 3, {1, 6}, {u"1-2", u"6-12"}, 1, {7}},
      {"no ranges given", {{12}}, 3, {10}, {}, 0, {10, 12}},
      {"an empty page list", {{3}}, 0, {}, {}, 0, {3}},
      {"a full list", {{3}, {8}}, 0, {5}, {u"5"}, 1, {3, 8}, 2},
      {"the last free place", {{3}}, 0, {5}, {u"5"}, 0, {3, 5}, 2},
      {"no place at all", {}, 0, {5}, {u"5"}, 1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The limits go first, because lowering the maximum after SetList would cut the list under
    // test.
    SetLimits(c.max, 8);
    SetList(c.before);
    Work(c.kind, 1, 1);
    EXPECT_EQ(Merge(c.pages, c.ranges), c.result);
    EXPECT_EQ(Pages(), c.after);
    EXPECT_EQ(Num(), c.after.size());
  }
}

TEST_F(ChapterTest, NewChaptersTakeTheWorkItems) {
  // The fields are page, kind, tray and print, so chapter 3 starts with kind 1, tray 4 and print
  // 2.
  SetList({{3, 1, 4, 2}, {8, 2, 5, 1}});
  Work(0, 3, 1);
  ASSERT_EQ(Merge({8}, {u"8"}), 0);  // replaces chapter 8
  // Page 8 keeps its place at index 1; only its kind, tray and print come from the work items now.
  const ChapterEntry* e = UcfChapterEntry(&inst_, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, 0);
  EXPECT_EQ(e->tray, 3);
  EXPECT_EQ(e->print, 1);
  // Kinds 1 and 2 carry no tray and print; a range keeps its text.
  Work(2, 3, 1);
  ASSERT_EQ(Merge({5}, {u"5"}), 0);
  // Page 5 sorts between 3 and 8, so the new entry takes index 1 and chapter 8 moves up to index
  // 2.
  e = UcfChapterEntry(&inst_, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->page, 5);
  EXPECT_EQ(e->tray, 0);
  EXPECT_EQ(e->print, 0);
  Work(kChapterKindRange, 6, 2);
  ASSERT_EQ(Merge({20}, {u"20-29"}), 0);
  // The list is now 3, 5, 8, 20, which puts the range at index 3.
  e = UcfChapterEntry(&inst_, 3);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::u16string(e->range), u"20-29");
  EXPECT_EQ(e->tray, 6);
  EXPECT_EQ(e->print, 2);
  // The untouched chapter 3 kept everything.
  e = UcfChapterEntry(&inst_, 0);
  EXPECT_EQ(e->kind, 1);
  EXPECT_EQ(e->tray, 4);
  EXPECT_EQ(e->print, 2);
}

TEST_F(ChapterTest, RangeFromPageOneUnderAPrintedCover) {
  struct Case {
    uint64_t coverOn;
    uint64_t coverType;
    uint8_t kind;
    int result;
  };
  // With the cover on, types 2 and 3 refuse a range that starts at page 1. The other rows change
  // one condition each, to type 1, cover off or a single page of kind 0, and the merge passes.
  const Case cases[] = {
      {1, 2, 3, 1}, {1, 3, 3, 1}, {1, 1, 3, 0}, {0, 2, 3, 0}, {1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.coverOn << " " << c.coverType << " " << int{c.kind});
    SetList({});
    ItemSetValue(&inst_, Item::zdmFuncSelectCover, c.coverOn);
    ItemSetValue(&inst_, Item::zdmCoverType, c.coverType);
    Work(c.kind, 1, 1);
    EXPECT_EQ(Merge({1}, {u"1-4"}), c.result);
  }
}

TEST_F(ChapterTest, ChapterTrays) {
  // Trays 7 and 169 share group 25; 3 and 4 are groups 1 and 27.
  SetList({{2, 0, 7, 1}});
  Work(0, 169, 1);
  ASSERT_EQ(Merge({5}, {u"5"}), 0);
  // Trays are counted by group, not by code: 7 and 169 make one tray, and the use-tray item keeps
  // 7, the code of the earlier chapter.
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayNum), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterUseTray1), 7u);

  Work(0, 4, 1);
  ASSERT_EQ(Merge({9}, {u"9"}), 0);
  // Tray 4 opens a second group, so the count rises to 2 and its code goes to the second item.
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayNum), 2u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterUseTray2), 4u);

  // Chapters of another kind leave the tray items alone.
  ItemSetValue(&inst_, Item::wdmChapterTrayNum, 6);
  SetList({{2, 1}});
  Work(1, 3, 1);
  ASSERT_EQ(Merge({5}, {u"5"}), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayNum), 6u);
}

TEST_F(ChapterTest, TooManyTraysRestoresTheTrayItems) {
  struct Case {
    const char* what;
    uint32_t trayMax;
    std::vector<int16_t> trays;  // the old chapters' trays, kind 0
    int16_t newTray;
    int result;
  };
  // The limit applies to groups, so 7 and 169 pass with one tray allowed. The last row is refused
  // even though the limit is ten: nine groups don't fit the eight use-tray items.
  const Case cases[] = {
      {"two trays, one allowed", 1, {3}, 4, kChapterTooManyTrays},
      {"two trays of one group, one allowed", 1, {7}, 169, 0},
      {"eight trays, eight allowed", 8, {2, 3, 5, 6, 7, 4, 8}, 823, 0},
      {"nine trays, ten allowed", 10, {2, 3, 5, 6, 7, 4, 8, 823}, 439, kChapterTooManyTrays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Chapter> before;
    // The old chapters sit on pages 10, 20 and so on, at most 80 here, so the new one at 200 comes
    // last and its tray is the last to be counted.
    for (size_t i = 0; i < c.trays.size(); ++i) before.push_back({static_cast<int16_t>(10 * (i + 1)), 0, c.trays[i], 1});
    SetLimits(16, c.trayMax);
    SetList(before);
    const std::vector<int> pages = Pages();
    // The ids have a gap after 999, so they are listed instead of counted up.
    const uint32_t useTrays[8] = {997, 998, 999, 1005, 1006, 1007, 1008, 1009};
    // 77 and 55 are markers. A merge refused for its trays has to leave the count and all eight
    // items with these values, not with a half-written tray list.
    ItemSetValue(&inst_, Item::wdmChapterTrayNum, 77);
    for (uint32_t id : useTrays) ItemSetValue(&inst_, id, 55);
    Work(0, c.newTray, 1);
    ASSERT_EQ(Merge({200}, {u"200"}), c.result);
    if (c.result == 0) {
      EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterUseTray1), static_cast<uint64_t>(c.trays[0]));
      EXPECT_EQ(Num(), c.trays.size() + 1);
      continue;
    }
    EXPECT_EQ(Pages(), pages);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayNum), 77u);
    for (uint32_t id : useTrays) EXPECT_EQ(ItemGetValue(&inst_, id), 55u) << id;
  }
  // With eight trays the eighth use-tray item is written.
  SetLimits(16, 8);
  SetList({{10, 0, 2, 1}, {20, 0, 3, 1}, {30, 0, 5, 1}, {40, 0, 6, 1}, {50, 0, 7, 1}, {60, 0, 4, 1}, {70, 0, 8, 1}});
  Work(0, 823, 1);
  ASSERT_EQ(Merge({80}, {u"80"}), 0);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayNum), 8u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterUseTray8), 823u);
}

TEST_F(ChapterTest, DoubleSidedChapterOnASingleSidedTray) {
  struct Case {
    int16_t tray;
    uint8_t print;
    int result;
  };
  // Only the combination is refused: print 2 passes on tray 3, and print 1 passes on tray 4. The
  // chapter already in the list uses tray 4 with print 1, so it causes no conflict itself.
  const Case cases[] = {{4, 2, kChapterPrintConflict}, {3, 2, 0}, {4, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tray << " " << int{c.print});
    SetList({{3, 0, 4, 1}});
    Work(0, c.tray, c.print);
    EXPECT_EQ(Merge({5}, {u"5"}), c.result);
    EXPECT_EQ(Num(), c.result == 0 ? 2u : 1u);
  }
}

TEST_F(ChapterTest, NoMemoryRefusesTheMerge) {
  SetList({{3}, {8}});
  // The merge builds its result in a copy, so a failed allocation leaves the real list as it was.
  MemFailAllocation(1);  // the work copy
  EXPECT_EQ(Merge({5}, {u"5"}), 1);
  EXPECT_EQ(Pages(), (std::vector<int>{3, 8}));
  // Without an array there is no entry.
  UcfChapterFreeList(&inst_);
  MemFailAllocation(1);
  EXPECT_EQ(UcfChapterEntry(&inst_, 0), nullptr);
  MemFailAllocation(1);
  EXPECT_EQ(UcfChapterSave(&inst_, nullptr), 1);
  EXPECT_EQ(Key(u"wdmChapterPage1"), u"<absent>");
}

TEST_F(ChapterTest, ChangedMaximumKeepsWhatFits) {
  SetLimits(3, 8);
  SetList({{2}, {4}, {6}});
  // Lowering the maximum from 3 to 2 drops page 6 and brings the count down with it.
  SetLimits(2, 8);
  EXPECT_EQ(Pages(), (std::vector<int>{2, 4}));
  EXPECT_EQ(Num(), 2u);
  EXPECT_EQ(UcfChapterEntry(&inst_, 2), nullptr);
  EXPECT_EQ(Merge({5}, {u"5"}), 1);  // full
  // Raising the maximum makes room again but doesn't bring the dropped page back; page 6 returns
  // only through the merge.
  SetLimits(5, 8);
  EXPECT_EQ(Pages(), (std::vector<int>{2, 4}));
  EXPECT_EQ(Merge({6}, {u"6"}), 0);
  EXPECT_EQ(Pages(), (std::vector<int>{2, 4, 6}));
  // A count above the maximum reaches no entry past it.
  ItemSetValue(&inst_, Item::wdmChapterNum, 9);
  EXPECT_EQ(UcfChapterEntry(&inst_, 5), nullptr);
  EXPECT_EQ(Pages().size(), 5u);
}

TEST_F(ChapterTest, SaveAndLoadAgain) {
  SetList({{3, 0, 4, 1}, {10, 3, 2, 2, u"10-12"}, {20, 1}});
  ASSERT_EQ(UcfChapterSave(&inst_, nullptr), 0);
  EXPECT_EQ(Key(u"wdmChapterPage2"), u"10");
  EXPECT_EQ(Key(u"wdmChapterKind2"), u"3");
  EXPECT_EQ(Key(u"wdmChapterTray2"), u"2");
  EXPECT_EQ(Key(u"wdmChapterPrint2"), u"2");
  EXPECT_EQ(Key(u"wdmChapterPageRange2"), u"10-12");
  // A chapter without a range still gets its key, written as empty text and not left out.
  EXPECT_EQ(Key(u"wdmChapterPageRange1"), u"");

  // The list is overwritten with other values of the same count, so whatever matches afterwards
  // must have come from the keys. The text 5-6 in the first entry tests that an empty stored range
  // replaces an old one.
  SetList({{5, 1, 9, 9, u"5-6"}, {6}, {7}});
  EXPECT_EQ(UcfChapterLoad(&inst_, nullptr, 0), 3);
  ASSERT_EQ(Pages(), (std::vector<int>{3, 10, 20}));
  const ChapterEntry* e = UcfChapterEntry(&inst_, 0);
  EXPECT_EQ(e->kind, 0);
  EXPECT_EQ(e->tray, 4);
  EXPECT_EQ(e->print, 1);
  EXPECT_EQ(std::u16string(e->range), u"");  // nothing left of the old entry
  e = UcfChapterEntry(&inst_, 1);
  EXPECT_EQ(std::u16string(e->range), u"10-12");
  EXPECT_EQ(e->kind, 3);
  // A smaller count reads fewer entries and clears the others.
  ItemSetValue(&inst_, Item::wdmChapterNum, 1);
  EXPECT_EQ(UcfChapterLoad(&inst_, nullptr, 0), 1);
  // The count goes back to 3 only so that Pages looks at the two entries the short load should
  // have zeroed.
  ItemSetValue(&inst_, Item::wdmChapterNum, 3);
  EXPECT_EQ(Pages(), (std::vector<int>{3, 0, 0}));
}

TEST_F(ChapterTest, EmptyCountLoadsNothingAndForgetsTheOldEntries) {
  SetList({{5}});
  ItemSetValue(&inst_, Item::wdmChapterNum, 0);
  // The stored 9 is bait: with a count of 0 the load must not read it, and it must still drop the
  // old page 5.
  Put(ini_, section_, u"wdmChapterPage1", u"9");
  EXPECT_EQ(UcfChapterLoad(&inst_, nullptr, 0), 0);
  // Raising the count makes slot 0 visible, which must hold neither 5 nor 9.
  ItemSetValue(&inst_, Item::wdmChapterNum, 1);
  EXPECT_EQ(UcfChapterEntry(&inst_, 0)->page, 0);
  // A merge brings nothing old back.
  ItemSetValue(&inst_, Item::wdmChapterNum, 0);
  Work(0, 1, 1);
  ASSERT_EQ(Merge({7}, {u"7"}), 0);
  EXPECT_EQ(Pages(), (std::vector<int>{7}));
}

TEST_F(ChapterTest, StoredValuesThatDoNotFitEndTheList) {
  struct Case {
    const char* what;
    const char16_t* key;
    const char16_t* value;
  };
  // Each row spoils one value of the second entry. Pages must rise strictly, so after 3 both 2 and
  // a repeated 3 end the list. 40000 is too large for a signed 16-bit field and 256 for an 8-bit
  // one.
  const Case cases[] = {
      {"missing page", u"wdmChapterPage2", u"0"},
      {"negative page", u"wdmChapterPage2", u"-5"},
      {"page too large", u"wdmChapterPage2", u"40000"},
      {"page going back", u"wdmChapterPage2", u"2"},
      {"page repeated", u"wdmChapterPage2", u"3"},
      {"kind too large", u"wdmChapterKind2", u"256"},
      {"negative print", u"wdmChapterPrint2", u"-1"},
      {"tray too large", u"wdmChapterTray2", u"40000"},
      {"tray too small", u"wdmChapterTray2", u"-40000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int n = 1; n <= 3; ++n) {
      // Builds the key's number from one character, which works for 1 to 9 only.
      const std::u16string i = std::u16string(1, static_cast<char16_t>(u'0' + n));
      Put(ini_, section_, u"wdmChapterPage" + i, n == 1 ? u"3" : n == 2 ? u"6" : u"9");
      Put(ini_, section_, u"wdmChapterKind" + i, u"0");
      Put(ini_, section_, u"wdmChapterTray" + i, u"1");
      Put(ini_, section_, u"wdmChapterPrint" + i, u"1");
    }
    Put(ini_, section_, c.key, c.value);
    // The count has to be set again in each round, because the load before it cut it to 1.
    ItemSetValue(&inst_, Item::wdmChapterNum, 3);
    // The load returns the 3 entries it was asked for, while the count item tells how many were
    // kept. The valid third page 9 is dropped as well, since the list ends at the first bad entry.
    EXPECT_EQ(UcfChapterLoad(&inst_, nullptr, 0), 3);
    EXPECT_EQ(Num(), 1u);
    EXPECT_EQ(Pages(), (std::vector<int>{3}));
  }
}

TEST_F(ChapterTest, LongRangeTextIsCut) {
  Put(ini_, section_, u"wdmChapterPage1", u"3");
  Put(ini_, section_, u"wdmChapterKind1", u"3");
  Put(ini_, section_, u"wdmChapterPageRange1", u"3-45678901234567890");
  ItemSetValue(&inst_, Item::wdmChapterNum, 1);
  UcfChapterLoad(&inst_, nullptr, 0);
  const ChapterEntry* e = UcfChapterEntry(&inst_, 0);
  ASSERT_NE(e, nullptr);
  // Of the 19 stored characters the first 15 remain. The save below then writes the short text, so
  // loading and saving shortens the key for good.
  EXPECT_EQ(std::u16string(e->range), u"3-4567890123456");
  ASSERT_EQ(UcfChapterSave(&inst_, nullptr), 0);
  EXPECT_EQ(Key(u"wdmChapterPageRange1"), u"3-4567890123456");
}

TEST_F(ChapterTest, SaveWritesNothingWithoutTheMutex) {
  SetList({{3}});
  state_->useMutex = 1;
  LockTerminate();
  LockInitialize();
  // Opening and creating the mutex both have to fail, or the save could still obtain it one way or
  // the other.
  HostFaultSet("OpenMutexW", 1, ERROR_ACCESS_DENIED, true);
  HostFaultSet("CreateMutexW", 1, ERROR_ACCESS_DENIED, true);
  EXPECT_EQ(UcfChapterSave(&inst_, nullptr), 1);
  HostFaultClear();
  // The lock is started afresh once the faults are cleared, so the second save can succeed. The
  // key is checked before that save, to show that the failed one wrote nothing.
  LockTerminate();
  LockInitialize();
  EXPECT_EQ(Key(u"wdmChapterPage1"), u"<absent>");
  EXPECT_EQ(UcfChapterSave(&inst_, nullptr), 0);
  EXPECT_EQ(Key(u"wdmChapterPage1"), u"3");
}

TEST_F(ChapterTest, EmptyEntryInTheListCutsTheCountOnSave) {
  SetList({{3}, {8}});
  // The third entry has page 0 and counts as empty. The save lowers the count from 3 to 2 but
  // still writes the key of the third place, as 0.
  ItemSetValue(&inst_, Item::wdmChapterNum, 3);  // one more than the list holds
  ASSERT_EQ(UcfChapterSave(&inst_, nullptr), 0);
  EXPECT_EQ(Num(), 2u);
  EXPECT_EQ(Key(u"wdmChapterPage3"), u"0");
}

TEST_F(ChapterTest, DeleteAndClear) {
  AttachCaller();
  for (const ChapterDeleteCase& c : ChapterDeleteCases()) {
    SCOPED_TRACE(c.index);
    SetList({{3}, {5}, {8}});
    // Set to 0 in each round, so a 3 afterwards shows that the delete recorded the count from
    // before it, and a 0 that a refused delete recorded nothing.
    state_->chapterPreviousCount = 0;
    caller_.chapterIndex = c.index;
    EXPECT_EQ(UcfChapterDelete(&inst_), c.result);
    EXPECT_EQ(Pages(), c.after);
    EXPECT_EQ(state_->chapterPreviousCount, c.result == 0 ? 3 : 0);
  }
  // Without the chapter list control nothing is deleted.
  SetList({{3}, {5}});
  caller_.chapterIndex = 0;
  // Hiding the dialog's controls makes the delete fail although index 0 is valid. The real number
  // is put back before the test goes on.
  inst_.dialogCount = 0;
  EXPECT_EQ(UcfChapterDelete(&inst_), 1);
  inst_.dialogCount = dialogCount_;
  EXPECT_EQ(Pages(), (std::vector<int>{3, 5}));

  EXPECT_EQ(UcfChapterClear(&inst_), 0);
  EXPECT_EQ(Num(), 0u);
  EXPECT_EQ(state_->chapterPreviousCount, 2);
  // With the count raised again, the zeros show that the clear wiped the entries and didn't just
  // lower the count.
  ItemSetValue(&inst_, Item::wdmChapterNum, 2);
  EXPECT_EQ(Pages(), (std::vector<int>{0, 0}));
}

TEST_F(ChapterTest, CompareLooksAtTheCountedEntries) {
  ChapterEntry a[3] = {{3, 1, 0, 1, {}}, {8, 2, 3, 0, {}}, {0, 0, 0, 0, {}}};
  // This list differs from the other in a range text and in its third entry; with a count of 2
  // neither is compared.
  ChapterEntry b[3] = {{3, 1, 0, 1, {u'x'}}, {8, 2, 3, 0, {}}, {9, 0, 0, 0, {}}};
  ItemSetValue(&inst_, Item::wdmChapterNum, 2);
  EXPECT_EQ(UcfChapterCompare(&inst_, a, b), 0);  // range texts and later entries do not count
  b[1].tray = 4;
  EXPECT_EQ(UcfChapterCompare(&inst_, a, b), 1);
  // The tray is set back first, so that the print is the only compared field that still differs.
  b[1].tray = 3;
  b[0].print = 2;
  EXPECT_EQ(UcfChapterCompare(&inst_, a, b), 1);
  EXPECT_EQ(UcfChapterCompare(&inst_, a, nullptr), 1);
  // The operation returns 1 because it ran; the verdict is in differ, which starts at 0 and must
  // become 1.
  UcfListCompareArgs args{a, b, 0};
  ASSERT_EQ(UcfListOperation(&inst_, 6, &args), 1);
  EXPECT_EQ(args.differ, 1);
}

TEST_F(ChapterTest, StoredEntryThroughTheListOperation) {
  Put(ini_, section_, u"wdmChapterPage2", u"3");
  Put(ini_, section_, u"wdmChapterKind2", u"3");
  Put(ini_, section_, u"wdmChapterTray2", u"4");
  Put(ini_, section_, u"wdmChapterPrint2", u"2");
  Put(ini_, section_, u"wdmChapterPageRange2", u"3-7");
  // The index counts from 0 and the key names from 1, so index 1 reads the keys ending in 2. The
  // list in memory isn't filled here: the values come from storage.
  UcfListArgs args{{1, 0, 0, 0, 0, 0}};
  ASSERT_EQ(UcfListOperation(&inst_, 5, &args), 1);
  EXPECT_EQ(args.a[1], 3);
  EXPECT_EQ(args.a[2], 3);
  EXPECT_EQ(args.a[3], 4);
  EXPECT_EQ(args.a[4], 2);
  // Slot 5 is the last page, taken from the text 3-7. With an empty text it falls back to the
  // chapter's own page, 3.
  EXPECT_EQ(args.a[5], 7);
  Put(ini_, section_, u"wdmChapterPageRange2", u"");
  ASSERT_EQ(UcfListOperation(&inst_, 5, &args), 1);
  EXPECT_EQ(args.a[5], 3);
}

TEST_F(ChapterTest, TrayGroups) {
  const struct {
    uint64_t code;
    // 0x10003 has 3 in its low 16 bits, yet it must give group 0 and not group 1: codes are not
    // cut to 16 bits before the lookup.
    uint32_t group;
  } cases[] = {{2, 0}, {3, 1}, {7, 25}, {169, 25}, {13551, 286}, {13552, 299}, {13113, 25}, {1, 0}, {0x10003, 0}};
  for (const auto& c : cases) EXPECT_EQ(UcfChapterTrayCode(c.code), c.group) << c.code;
  EXPECT_EQ(UcfChapterTrayCodeOfValue(&inst_, 618), 27u);
}

TEST_F(ChapterTest, DeviceQueryEvents) {
  struct Case {
    uint64_t flags;
    uint64_t kind;
    uint64_t used;
  };
  // Kind 0 accepts any of the bits 0x20, 0x40 and 0x80, while kinds 1, 2 and 3 each accept just
  // their own, in that order. Kind 4 gets 0 even with all three bits set.
  const Case cases[] = {
      {0x80, 0, 1}, {0x20, 2, 0}, {0x20, 0, 1}, {0x40, 0, 1}, {0x100, 0, 0}, {0x20, 1, 1},
      {0x40, 2, 1}, {0x80, 3, 1}, {0x80, 1, 0}, {0xE0, 4, 0},
  };
  for (const Case& c : cases) {
    // The answer starts as 0x77 so that a "no" has to be written as well, not merely left at zero.
    BidiTrayQuestion q{c.flags, c.kind, 0x77};
    EXPECT_EQ(UcfChapterEvent(&inst_, kUcfEventBidiTrayQuestion, &q, nullptr), 1);
    EXPECT_EQ(q.answer, c.used) << c.flags << " " << c.kind;
  }

  struct Default {
    uint64_t flags;
    uint32_t item;
    uint8_t bit;
  };
  // A tray becomes one default at most: 0x60 contains 0x20 and 0x40, but only item 10278 and bit 4
  // are set.
  const Default defaults[] = {{0x60, 10278, 4}, {0x40, 10279, 8}, {0x80, 10280, 16}, {0x1, 0, 0}};
  for (const Default& d : defaults) {
    for (uint32_t id : {10278u, 10279u, 10280u}) ItemSetValue(&inst_, id, 0);
    // The mark starts with a bit of its own, since the event must add to it: 0x01 and 4 give 0x05.
    uint8_t mark = 0x01;
    BidiTrayFunc f{d.flags, 256, &mark};
    EXPECT_EQ(UcfChapterEvent(&inst_, kUcfEventBidiTrayFunc, &f, nullptr), 1);
    EXPECT_EQ(mark, 0x01 | d.bit) << d.flags;
    for (uint32_t id : {10278u, 10279u, 10280u}) EXPECT_EQ(ItemGetValue(&inst_, id), id == d.item ? 256u : 0u) << id;
  }

  // The flavour outlives the test, so it is remembered here and put back after the loop. Under
  // Graphics the begin event leaves the three defaults at 99; under Api it resets them to the
  // source of tray 3.
  const SettingsFlavour flavour = SettingsGetFlavour();
  for (SettingsFlavour f : {SettingsFlavour::Api, SettingsFlavour::Graphics}) {
    SettingsSetFlavour(f);
    for (uint32_t id : {10278u, 10279u, 10280u}) ItemSetValue(&inst_, id, 99);
    EXPECT_EQ(UcfChapterEvent(&inst_, kUcfEventBidiTraysBegin, nullptr, nullptr), 1);
    const uint64_t expected = f == SettingsFlavour::Graphics ? 99u : BidiMapTraySource(3);
    for (uint32_t id : {10278u, 10279u, 10280u}) EXPECT_EQ(ItemGetValue(&inst_, id), expected) << id;
  }
  SettingsSetFlavour(flavour);
  EXPECT_EQ(BidiMapTraySource(3), 1u);
}

TEST_F(ChapterTest, RevalidationWithoutRulesKeepsEntriesAndWorkItems) {
  SetList({{3, 0, 4, 1}, {9, 1, 2, 2}});
  // Kind 2 and tray 7 occur in neither entry, so a value left over from stepping through the list
  // would show in the work items.
  Work(2, 7, 1);
  EXPECT_EQ(UcfChapterEvent(&inst_, kUcfEventRevalidateChapters, nullptr, nullptr), 1);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterKind), 2u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTray), 7u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterPrint), 1u);
  const ChapterEntry* e = UcfChapterEntry(&inst_, 1);
  EXPECT_EQ(e->kind, 1);
  EXPECT_EQ(e->tray, 2);
  EXPECT_EQ(e->print, 2);
}

TEST_F(ChapterTest, LoadOnceReadsLimitsItemsAndEntries) {
  AttachModules();
  // Both limits start at 0, so the 5 and the 3 seen later can only have come from the keys.
  SetLimits(0, 0);
  Put(ini_, section_, u"wdmChapterMax", u"5");
  Put(ini_, section_, u"wdmChapterTrayMax", u"3");
  Put(ini_, section_, u"wdmChapterNum", u"2");
  Put(ini_, section_, u"wdmChapterTrayNum", u"1");
  Put(ini_, section_, u"wdmChapterPage1", u"4");
  Put(ini_, section_, u"wdmChapterTray1", u"3");
  Put(ini_, section_, u"wdmChapterPage2", u"9");
  // Chapter printing off: event 13 loads nothing.
  ItemSetValue(&inst_, Item::zdmFuncSelectChapter, 0);
  EXPECT_EQ(UcfChapterEvent(&inst_, kUcfEventLoadChapters, nullptr, nullptr), 1);
  // The flag must stay 0 after the skipped load, or the next event would take the list for loaded.
  EXPECT_EQ(state_->chapterListFlag, 0u);
  EXPECT_EQ(Num(), 0u);

  ItemSetValue(&inst_, Item::zdmFuncSelectChapter, 1);
  EXPECT_EQ(UcfChapterEvent(&inst_, kUcfEventLoadChapters, nullptr, nullptr), 1);
  EXPECT_EQ(state_->chapterListFlag, 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterMax), 5u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayMax), 3u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayNum), 1u);
  EXPECT_EQ(Num(), 2u);
  EXPECT_EQ(Pages(), (std::vector<int>{4, 9}));
  EXPECT_EQ(UcfChapterEntry(&inst_, 0)->tray, 3);
  EXPECT_EQ(ItemFind(&inst_, Item::wdmChapterNum)->storageKind, kItemStorageIni);

  // Once loaded, event 12 answers 1 and reads nothing again.
  Put(ini_, section_, u"wdmChapterPage1", u"2");
  uint64_t result = 0;
  EXPECT_EQ(UcfChapterEvent(&inst_, kUcfEventRecalc, &result, nullptr), 1);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(UcfNotifyRecalc(&inst_), 1u);
  EXPECT_EQ(Pages(), (std::vector<int>{4, 9}));
}

TEST_F(ChapterTest, ClassLoadAndSaveEndEvents) {
  struct Case {
    uint64_t itemClass;
    uint64_t mode;
    bool acts;
  };
  // Only class 3 together with mode 2 acts. The other rows miss one of the two, and both events
  // return 0 whether they act or not.
  const Case cases[] = {{3, 2, true}, {3, 0, false}, {1, 2, false}, {static_cast<uint64_t>(-1), 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.itemClass << " " << c.mode);
    // The key, the list and the later stored value hold 0, 6 and 7, so the key shows whether the
    // save ran and the list whether the load ran.
    Put(ini_, section_, u"wdmChapterPage1", u"0");
    SetList({{6}});
    UcfClassEventData end{c.itemClass, c.mode};
    EXPECT_EQ(UcfChapterEvent(&inst_, kUcfEventSaveEnd, &end, nullptr), 0);
    EXPECT_EQ(Key(u"wdmChapterPage1"), c.acts ? u"6" : u"0");
    Put(ini_, section_, u"wdmChapterPage1", u"7");
    EXPECT_EQ(UcfChapterEvent(&inst_, kUcfEventLoadEnd, &end, nullptr), 0);
    EXPECT_EQ(Pages(), (std::vector<int>{c.acts ? 7 : 6}));
  }
}

TEST_F(ChapterTest, SettingFileTransferEnd) {
  const std::u16string file = SettingsFile(u"chapters.yst");
  const std::u16string language = IniGetLanguageSection(&inst_);
  SettingItem* num = ItemFind(&inst_, Item::wdmChapterNum);
  const uint64_t bits = num->stateBits;
  enum Act { kNone, kLoad, kLoadLanguage, kSave };
  struct Case {
    uint64_t flags;
    uint64_t presetBits;
    Act act;
  };
  // Flag 1 loads and 2 saves; both together do nothing. Flag 4 makes the transfer depend on the
  // count item's state bits, 0x4 for a load and 0x8 for a save, so 5 loads only with 0x4 set. Flag
  // 8 turns the load to the language section.
  const Case cases[] = {
      {1, 0, kLoad},  {2, 0, kSave},          {5, 0x4, kLoad}, {5, 0, kNone},  {6, 0x8, kSave},
      {6, 0, kNone},  {9, 0, kLoadLanguage},  {3, 0, kNone},   {0x21, 0, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    num->stateBits = (bits & ~uint64_t{0x0c}) | c.presetBits;
    // Printer section, language section and memory hold 4, 5 and 6, so the resulting page names
    // its source.
    Put(file, section_, u"wdmChapterPage1", u"4");
    Put(file, language, u"wdmChapterPage1", u"5");
    SetList({{6}});
    // The path travels as a plain integer, so the string it points to must stay alive during the
    // event.
    UcfTransferDoneData done{c.flags, reinterpret_cast<uintptr_t>(file.c_str())};
    EXPECT_EQ(UcfChapterEvent(&inst_, kUcfEventTransferDone, &done, nullptr), 0);
    const int page = c.act == kLoad ? 4 : c.act == kLoadLanguage ? 5 : 6;
    EXPECT_EQ(Pages(), (std::vector<int>{page}));
    EXPECT_EQ(Key(file, section_, u"wdmChapterPage1"), c.act == kSave ? u"6" : u"4");
    EXPECT_EQ(Key(file, language, u"wdmChapterPage1"), u"5");  // writes go to the printer section
  }
  num->stateBits = bits;
}

TEST_F(ChapterTest, CoverMediaCopies) {
  const uint32_t media[5] = {404, 405, 406, 407, 409};
  for (uint16_t command = 303; command <= 307; ++command) {
    SCOPED_TRACE(command);
    for (uint32_t id : media) ItemSetValue(&inst_, id, 1);
    ItemSetValue(&inst_, Item::zdmReverseCoverInputTray, 3);
    // Commands 303 to 307 follow the order of the media array: 307 takes its value from index 4,
    // item 409. The source alone holds 290, so the copy must run from it to the other four.
    ItemSetValue(&inst_, media[command - 303], 290);
    EXPECT_EQ(UcfChapterCommand(&inst_, command, nullptr), 1);
    for (uint32_t id : media) EXPECT_EQ(ItemGetValue(&inst_, id), 290u) << id;
    EXPECT_EQ(ItemGetValue(&inst_, Item::zdmReverseCoverInputTray), 3u);  // the reverse-cover tray between them
  }
  // 302 lies just below the range and returns 0, which marks a command this handler doesn't take.
  EXPECT_EQ(UcfChapterCommand(&inst_, 302, nullptr), 0);
  EXPECT_EQ(UcfChapterCommand(&inst_, kUcfCommandCmmDensityUnselect, nullptr), 0);
  int count = 0;
  EXPECT_EQ(UcfGetModuleTable(&count)[kUcfRowChapters].CommandHandler, &UcfChapterCommand);
}

TEST_F(ChapterTest, ACopyPutsTheListBackWithItsCapacity) {
  SetList({{3}, {5, 0, 2}, {8, kChapterKindRange, 0, 0, u"8-9"}});
  const std::vector<int> pages = Pages();
  UcfChapterListCopy* copy = UcfChapterCopyList(&inst_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(UcfChapterCopyEntries(copy)[1].tray, 2);
  // The list changes, and so does its capacity.
  SetList({{4}});
  // The lookup at the smaller maximum makes the list adopt a capacity of 4, so the restore has to
  // bring back the larger array along with the entries.
  SetLimits(4, 8);
  ASSERT_NE(UcfChapterEntry(&inst_, 0), nullptr);
  SetLimits(16, 8);
  // The count is an item of its own and is set back by hand; Pages would otherwise not see all
  // three restored chapters.
  ItemSetValue(&inst_, Item::wdmChapterNum, 3);
  // The call ends the use of the copy whether it restores or not, so the test frees nothing
  // itself.
  UcfChapterRestoreList(&inst_, copy, 1);
  EXPECT_EQ(Pages(), pages);
  ChapterEntry* range = UcfChapterEntry(&inst_, 2);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(std::u16string(range->range), u"8-9");
  // The list keeps working at its capacity: the last place stays empty.
  ItemSetValue(&inst_, Item::wdmChapterNum, 16);
  EXPECT_NE(UcfChapterEntry(&inst_, 15), nullptr);
  EXPECT_EQ(UcfChapterEntry(&inst_, 16), nullptr);

  // Without restore the copy is only freed; without memory there is none.
  UcfChapterRestoreList(&inst_, UcfChapterCopyList(&inst_), 0);
  MemFailAllocation(1);
  EXPECT_EQ(UcfChapterCopyList(&inst_), nullptr);
  // Disarms the failure, so that the null results below come from the null arguments and not from
  // a lack of memory.
  MemFailAllocation(0);
  EXPECT_EQ(UcfChapterCopyEntries(nullptr), nullptr);
  UcfChapterRestoreList(&inst_, nullptr, 1);
  EXPECT_EQ(UcfChapterCopyList(nullptr), nullptr);
}

}  // namespace
