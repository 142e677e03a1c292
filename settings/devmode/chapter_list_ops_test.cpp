// The chapter list operations of the feature-module table against the
// chapters module: pages and ranges added, entries removed at the caller's
// selected index, stored entries read back from the settings INI, and the
// compare of a list copy.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/devmode/chapter_fixture_test.h"

#include "settings/model/item_names.h"

namespace {

class ChapterListOpTest : public ChapterTest {
 public:
  using ChapterTest::Work;
  // Runs list operation op on a0 to a5; the operation must be known.
  UcfListArgs Op(int op, std::vector<int32_t> in) {
    UcfListArgs args{};
    for (size_t k = 0; k < in.size() && k < 6; ++k) args.a[k] = in[k];
    EXPECT_EQ(UcfListOperation(&inst_, op, &args), 1) << "op " << op;
    return args;
  }
  // Adds a chapter from first to last (0: a single page) through op 2:
  // 0 added, 1 refused.
  int32_t Add(int32_t first, int32_t last) { return Op(2, {first, 0, last, 7}).a[3]; }
  std::u16string RangeText(int32_t index) {
    const ChapterEntry* e = UcfChapterEntry(&inst_, index);
    return e != nullptr ? std::u16string(e->range) : u"<none>";
  }
  // The list's entries as the settings API copies them for a later compare.
  std::vector<ChapterEntry> Copy() {
    std::vector<ChapterEntry> copy(ItemGetValue(&inst_, Item::wdmChapterMax) + 1, ChapterEntry{});
    for (int32_t i = 0; ChapterEntry* e = UcfChapterEntry(&inst_, i); ++i) copy[static_cast<size_t>(i)] = *e;
    return copy;
  }
};

TEST_F(ChapterListOpTest, AddedPagesAndRanges) {
  const Chapter range3to7{3, kChapterKindRange, 4, 2, u"3-7"};
  struct Case {
    const char* what;
    std::vector<Chapter> before;
    uint8_t kind;
    int32_t first, last;
    int32_t refused;
    std::vector<int> pages;
    int32_t index;  // of the new entry
    std::u16string range;
  };
  const Case cases[] = {
      {"a range", {}, kChapterKindRange, 3, 7, 0, {3}, 0, u"3-7"},
      {"a single page as first and last", {}, kChapterKindRange, 5, 5, 0, {5}, 0, u"5"},
      {"a single page without a last", {}, kChapterKindRange, 5, 0, 0, {5}, 0, u"5"},
      {"a page chapter keeps no range", {}, 0, 3, 7, 0, {3}, 0, u""},
      {"a range after a range", {range3to7}, kChapterKindRange, 8, 12, 0, {3, 8}, 1, u"8-12"},
      {"a range before a range", {range3to7}, kChapterKindRange, 1, 2, 0, {1, 3}, 0, u"1-2"},
      {"a range inside a range", {range3to7}, kChapterKindRange, 4, 6, 1, {3}, 0, u"3-7"},
      {"a range over the end of a range", {range3to7}, kChapterKindRange, 6, 9, 1, {3}, 0, u"3-7"},
      {"a range around a range", {range3to7}, kChapterKindRange, 2, 9, 1, {3}, 0, u"3-7"},
      {"a page inside a range", {range3to7}, 0, 5, 0, 1, {3}, 0, u"3-7"},
      {"a page on a range's last page", {range3to7}, 0, 7, 0, 1, {3}, 0, u"3-7"},
      {"a range over a page", {{10}}, kChapterKindRange, 8, 12, 1, {10}, 0, u""},
      {"the range again", {range3to7}, kChapterKindRange, 3, 7, 1, {3}, 0, u"3-7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(c.before);
    Work(c.kind, 4, 2);
    EXPECT_EQ(Add(c.first, c.last), c.refused);
    EXPECT_EQ(Pages(), c.pages);
    EXPECT_EQ(Num(), c.pages.size());
    EXPECT_EQ(RangeText(c.index), c.range);
    if (c.refused == 0) {
      const ChapterEntry* e = UcfChapterEntry(&inst_, c.index);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->kind, c.kind);
      EXPECT_EQ(e->tray, 4);
      EXPECT_EQ(e->print, 2);
    }
  }
}

// What op 2 adds, the chapters module saves under its keys, and op 5 reads
// back from the printer section; the module's load brings the same list.
TEST_F(ChapterListOpTest, StoredEntriesReadBack) {
  SetList({});
  Work(0, 3, 1);
  ASSERT_EQ(Add(2, 0), 0);
  Work(kChapterKindRange, 4, 2);
  ASSERT_EQ(Add(3, 7), 0);
  ASSERT_EQ(Add(9, 9), 0);
  ASSERT_EQ(Pages(), (std::vector<int>{2, 3, 9}));
  ASSERT_EQ(UcfChapterSave(&inst_, nullptr), 0);
  EXPECT_EQ(Key(u"wdmChapterPageRange2"), u"3-7");
  EXPECT_EQ(Key(u"wdmChapterPageRange3"), u"9");
  EXPECT_EQ(Key(u"wdmChapterKind2"), u"3");

  struct Case {
    int32_t index;
    std::vector<int32_t> out;  // a1 to a5; a5 -1: not written
  };
  const Case cases[] = {
      {0, {2, 0, 3, 1, -1}},   // a page chapter reads no range
      {1, {3, 3, 4, 2, 7}},    // the end of the stored "3-7"
      {2, {9, 3, 4, 2, 9}},    // a single page range
      {3, {0, 0, 0, 0, -1}},   // past the stored list
      {-1, {0, 0, 0, 0, -1}},  // no entry has a negative index
      {INT_MAX, {0, 0, 0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const UcfListArgs args = Op(5, {c.index, -1, -1, -1, -1, -1});
    EXPECT_EQ(std::vector<int32_t>(args.a + 1, args.a + 6), c.out);
  }

  // A range whose text lost its end reads the entry's page; one that names
  // no "-" reads its whole number.
  Put(ini_, section_, u"wdmChapterPageRange2", u"");
  EXPECT_EQ(Op(5, {1}).a[5], 3);
  Put(ini_, section_, u"wdmChapterPageRange2", u"12");
  EXPECT_EQ(Op(5, {1}).a[5], 12);
  Put(ini_, section_, u"wdmChapterPageRange2", u"3-7");

  // The module's own load of the stored list.
  SetList({{20}, {21}, {22}});
  EXPECT_EQ(UcfChapterLoad(&inst_, nullptr, 0), 3);
  EXPECT_EQ(Pages(), (std::vector<int>{2, 3, 9}));
  EXPECT_EQ(RangeText(1), u"3-7");
  EXPECT_EQ(UcfChapterEntry(&inst_, 1)->kind, kChapterKindRange);
}

// Op 3 puts the index into the caller's record, where the delete reads it;
// an index outside the list deletes nothing.
TEST_F(ChapterListOpTest, DeleteAtTheCallersIndex) {
  AttachCaller();
  Work(0, 3, 1);
  for (const ChapterDeleteCase& c : ChapterDeleteCases()) {
    SCOPED_TRACE(c.index);
    SetList({});
    for (int32_t page : {3, 5, 8}) ASSERT_EQ(Add(page, 0), 0);
    caller_.chapterIndex = 99;
    const UcfListArgs args = Op(3, {c.index, 7});
    EXPECT_EQ(args.a[1], c.result);
    EXPECT_EQ(caller_.chapterIndex, c.index);
    EXPECT_EQ(Pages(), c.after);
    EXPECT_EQ(Num(), c.after.size());
  }

  // The entries after the removed one move down in what is stored next.
  SetList({});
  for (int32_t page : {3, 5, 8}) ASSERT_EQ(Add(page, 0), 0);
  ASSERT_EQ(Op(3, {0}).a[1], 0);
  ASSERT_EQ(UcfChapterSave(&inst_, nullptr), 0);
  EXPECT_EQ(Op(5, {0}).a[1], 5);
  EXPECT_EQ(Op(5, {1}).a[1], 8);

  // Without a caller's record the operation is refused and the list stays.
  state_->callerState = nullptr;
  UcfListArgs args{{0, 7, 0, 0, 0, 0}};
  EXPECT_EQ(UcfListOperation(&inst_, 3, &args), 0);
  EXPECT_EQ(args.a[1], 7);
  EXPECT_EQ(Pages(), (std::vector<int>{5, 8}));
  EXPECT_EQ(UcfChapterDelete(&inst_), 1);
  EXPECT_EQ(Pages(), (std::vector<int>{5, 8}));
}

// Op 6 compares a copy taken before an edit with the list after it, over the
// entries the list counts now.
TEST_F(ChapterListOpTest, CompareWithACopyOfTheList) {
  struct Case {
    const char* what;
    void (*edit)(ChapterListOpTest&);
    int32_t differ;
  };
  const Case cases[] = {
      {"no edit", [](ChapterListOpTest&) {}, 0},
      {"a page added", [](ChapterListOpTest& t) { t.Add(6, 0); }, 1},
      {"a page added at the end", [](ChapterListOpTest& t) { t.Add(20, 0); }, 1},
      {"a chapter replaced with another tray", [](ChapterListOpTest& t) { t.Work(0, 5, 1); t.Add(5, 0); }, 1},
      {"a first entry removed", [](ChapterListOpTest& t) { t.Op(3, {0}); }, 1},
      {"a refused range", [](ChapterListOpTest& t) { t.Work(kChapterKindRange, 3, 1); t.Add(4, 6); }, 0},
      // Only the counted entries are compared: an entry dropped from the
      // end, or the whole list cleared, leaves what is counted alike.
      {"the last entry removed", [](ChapterListOpTest& t) { t.Op(3, {2}); }, 0},
      {"the list cleared", [](ChapterListOpTest& t) { t.Op(4, {9}); }, 0},
  };
  AttachCaller();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList({});
    Work(0, 3, 1);
    for (int32_t page : {3, 5, 8}) ASSERT_EQ(Add(page, 0), 0);
    const std::vector<ChapterEntry> before = Copy();
    c.edit(*this);
    const std::vector<ChapterEntry> after = Copy();
    UcfListCompareArgs args{before.data(), after.data(), 7};
    ASSERT_EQ(UcfListOperation(&inst_, 6, &args), 1);
    EXPECT_EQ(args.differ, c.differ);
  }
  // The list itself against its copy, and a missing copy.
  for (int32_t page : {3, 5, 8}) ASSERT_EQ(Add(page, 0), 0);
  const std::vector<ChapterEntry> copy = Copy();
  UcfListCompareArgs args{copy.data(), UcfChapterEntry(&inst_, 0), 7};
  ASSERT_EQ(UcfListOperation(&inst_, 6, &args), 1);
  EXPECT_EQ(args.differ, 0);
  args.second = nullptr;
  ASSERT_EQ(UcfListOperation(&inst_, 6, &args), 1);
  EXPECT_EQ(args.differ, 1);
}

}  // namespace
