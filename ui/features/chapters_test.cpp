/*
 * Checks the chapter page-list parser, the sort, the row layout and the chapter dialogs' handling
 * of a fixture instance. The plain tests work on page tables of their own. The fixture tests go
 * through three layers: one sets the chapter limits and fills the chapter array, the next sends
 * events to one feature row, and the last adds a model whose trays fill the combos. They share
 * inst_ and the host's message-box script and draw journal. A scripted answer has to be set before
 * the action that opens a box, and the script is reset afterwards so the next case starts without
 * one.
 */
#include "ui/features/chapters.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "platform/ui_script.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/misc_modules.h"
#include "settings/model/module_codes.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "ui/engine/control_state.h"
#include "ui/features/features_fixture_test.h"

namespace {

// Outcome of one Parse call. n and message are what the parser gave back; pages and texts stay
// empty when n is 0 or -1, because the tables are read only after a successful sort.
struct Parsed {
  int n = 0;
  uint16_t message = 0;
  std::vector<int32_t> pages;
  std::vector<std::u16string> texts;
};

// The list parsed and sorted as command 300 does it.
Parsed Parse(const std::u16string& list, uint32_t kind, uint32_t chapterMax) {
  // The tables take some 18 KB, so they live on the heap. make_unique value-initialises them,
  // which matters because a number table ends at its first zero: a fresh one must read as empty.
  auto tables = std::make_unique<ChapterPageTables>();
  // Whatever the parser leaves alone must stay as it was; a refusal leaves
  // the work tables to the caller, which throws them away.
  std::u16string text = list;
  // The range walks write into the text, so they get a private copy rather than the literal. The
  // resize pads it with zeros to 513 characters and would cut a longer list, so keep new cases
  // shorter than that.
  text.resize(513, u'\0');
  Parsed out;
  // The capacity comes from the maximum but is capped at 511, so a maximum of 600 still refuses
  // "1-512". The slot left over holds the terminating zero.
  out.n = ChapterParsePageListText(tables.get(), text.data(), kind, ChapterListCapacity(chapterMax), &out.message);
  // 0 (an empty list) and -1 (a refusal) both stop here, so no test reads numbers out of the
  // tables of a refused list.
  if (out.n <= 0) return out;
  // The parser adds ranges before single pages, so the table is not yet in order: "9,8-9,1-2"
  // gives 8, 9, 1, 2 from the ranges, and the single 9 is dropped as already present. The sort
  // makes that 1, 2, 8, 9.
  SortChapterPages(tables.get(), out.n, kind);
  // Reading up to the first zero instead of up to n makes the number of pages an independent check
  // on the count the parser returned.
  for (int i = 0; i < kChapterTableSlots && tables->pages[i] != 0; ++i) {
    out.pages.push_back(tables->pages[i]);
    out.texts.emplace_back(tables->texts[i]);
  }
  return out;
}

// Runs each list through Parse and checks the count, the message and the sorted result. For kind 0
// the count is that of distinct pages, so "2,2,2" gives 1 and "1-3,2-5" gives 5. For kind 3 it is
// that of entries: with a maximum of 2, "1-2,3-4" fits although it spans four pages, while a third
// range is refused. One trailing comma is accepted, but an empty place at the start or in the
// middle is not.
TEST(ChapterPageList, ParsedSortedOrRefused) {
  struct Case {
    const char16_t* list;
    uint32_t kind;
    // The chapter maximum limits how many numbers a list yields, not how large they are: "30000"
    // passes with a maximum of 16. The page limit of 30000 is separate and refuses 30001 as
    // malformed, not as too many.
    uint32_t max;
    int n;
    uint16_t message;
    // Left empty for a long accepted list, where the count and the ascending order are checked
    // instead.
    std::vector<int32_t> pages;
    std::vector<std::u16string> texts;  // checked when given
  } const cases[] = {
      {u"5,1,3-4", 0, 16, 4, 0, {1, 3, 4, 5}, {}},
      {u"3-1", 0, 16, 3, 0, {1, 2, 3}, {}},
      {u"2,2,2", 0, 16, 1, 0, {2}, {}},
      {u"1,", 0, 16, 1, 0, {1}, {}},
      {u"1-3,", 0, 16, 3, 0, {1, 2, 3}, {}},
      {u"2-4,3", 0, 16, 3, 0, {2, 3, 4}, {}},
      {u"1-3,2-5", 0, 16, 5, 0, {1, 2, 3, 4, 5}, {}},
      {u"9,8-9,1-2", 0, 16, 4, 0, {1, 2, 8, 9}, {}},
      {u"", 0, 16, 0, 0, {}, {}},
      {u"30000", 0, 16, 1, 0, {30000}, {}},
      {u"1--3", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u"-3", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u"1-2-3", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u"1-", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u"1-,2", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u"0,4", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u"30001", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u"1-30001", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u"99999999999", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u"1,,2", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u",1-2", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u"1,-2", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u",", 0, 16, -1, kStringChapterBadList, {}, {}},
      {u"0-3", 0, 16, -1, kStringChapterBadList, {}, {}},
      // Kind 3: one entry per range, its text moving with its first page.
      {u"10-20,5", 3, 16, 2, 0, {5, 10}, {u"5", u"10-20"}},
      {u"7-7", 3, 16, 1, 0, {7}, {u"7"}},
      {u"30-40,1-2,9", 3, 16, 3, 0, {1, 9, 30}, {u"1-2", u"9", u"30-40"}},
      {u"29990-30000", 3, 16, 1, 0, {29990}, {u"29990-30000"}},
      // The chapter maximum, and the table's 511 numbers above it.
      {u"1-16", 0, 16, 16, 0, {}, {}},
      {u"1-17", 0, 16, -1, kStringChapterTooMany, {}, {}},
      {u"1-10,11,12,13,14,15,16,17", 0, 16, -1, kStringChapterTooMany, {}, {}},
      {u"1-2,3-4,5-6", 3, 2, -1, kStringChapterTooMany, {}, {}},
      {u"1-2,3-4", 3, 2, 2, 0, {1, 3}, {u"1-2", u"3-4"}},
      {u"1-511", 0, 600, 511, 0, {}, {}},
      {u"1-512", 0, 600, -1, kStringChapterTooMany, {}, {}},
      {u"1-600", 0, 600, -1, kStringChapterTooMany, {}, {}},
      {u"1-511,600", 0, 600, -1, kStringChapterTooMany, {}, {}},
  };
  for (const Case& c : cases) {
    // Copying char16_t into a std::string narrows each character, which keeps the label readable
    // because these lists are plain ASCII.
    SCOPED_TRACE(std::string(c.list, c.list + std::char_traits<char16_t>::length(c.list)) + " kind " +
                 std::to_string(c.kind) + " max " + std::to_string(c.max));
    const Parsed p = Parse(c.list, c.kind, c.max);
    EXPECT_EQ(p.n, c.n);
    EXPECT_EQ(p.message, c.message);
    if (c.n < 0) continue;
    // An empty expectation together with a positive n means the numbers were not spelled out, so
    // comparing would fail wrongly. With n at 0 the empty list is the real expectation and is
    // compared.
    if (!c.pages.empty() || c.n == 0) {
      EXPECT_EQ(p.pages, c.pages);
    }
    // Ties the returned count to the table: a number lost in the sort, or a zero in the midst of
    // the numbers, would make the two differ.
    EXPECT_EQ(static_cast<int>(p.pages.size()), c.n);
    if (!c.texts.empty()) {
      EXPECT_EQ(p.texts, c.texts);
    }
    // Strictly less, so this one check covers both the order and the absence of duplicates, also
    // for the cases that give no page list.
    for (size_t i = 1; i < p.pages.size(); ++i) EXPECT_LT(p.pages[i - 1], p.pages[i]);
  }
}

// Calls the sort directly with a duplicate, which the parser would not let through for a kind-0
// list. The texts name the slot they started in, so a text that parts from its number is noticed
// even between the two 3s.
TEST(ChapterPageList, SortKeepsEachTextWithItsNumberAndZeroesTheRest) {
  auto t = std::make_unique<ChapterPageTables>();
  const int32_t pages[] = {9, 3, 7, 1, 5, 3};
  for (int i = 0; i < 6; ++i) {
    t->pages[i] = pages[i];
    // Builds "p", the page digit and a letter for the starting slot: slot 1 with page 3 becomes
    // "p3b" and slot 5 with page 3 becomes "p3f". The digit arithmetic holds only for pages below
    // 10.
    const std::u16string s = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + pages[i])) +
                             std::u16string(1, static_cast<char16_t>(u'a' + i));
    // Copies three characters without a terminator; the zero after them comes from the
    // value-initialised table.
    std::copy(s.begin(), s.end(), t->texts[i]);
  }
  t->pages[6] = 44;  // past n: zeroed
  SortChapterPages(t.get(), 6, kChapterKindRange);
  // The equal pages keep their starting order for this input, "p3b" before "p3f". A shell sort
  // does not promise that in general, so a change to its steps can alter the expected texts
  // although the numbers are still right.
  const std::vector<int32_t> want = {1, 3, 3, 5, 7, 9};
  const std::vector<std::u16string> texts = {u"p1d", u"p3b", u"p3f", u"p5e", u"p7c", u"p9a"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(t->pages[i], want[i]) << i;
    EXPECT_EQ(std::u16string(t->texts[i]), texts[i]) << i;
  }
  EXPECT_EQ(t->pages[6], 0);
  // Another kind leaves the texts where they were.
  auto u = std::make_unique<ChapterPageTables>();
  u->pages[0] = 2;
  u->pages[1] = 1;
  u->texts[0][0] = u'x';
  // With kind 0 the numbers change places, 2 and 1 becoming 1 and 2, while slot 0 keeps its text
  // 'x'. The texts have a meaning only for kind 3.
  SortChapterPages(u.get(), 2, 0);
  EXPECT_EQ(u->pages[0], 1);
  EXPECT_EQ(u->texts[0][0], u'x');
}

// The empty text passes, since it holds no bad character; whether a list is empty is the parser's
// business. A space is refused, and so is U+FF11, the full-width digit one, so a general Unicode
// digit test would be too lenient here.
TEST(ChapterPageList, Characters) {
  struct Case {
    const char16_t* text;
    int bad;
  } const cases[] = {{u"", 0}, {u"1,2-3", 0}, {u"1 2", 1}, {u"1;2", 1}, {u"\uff11", 1}, {u"a", 1}};
  for (const Case& c : cases) EXPECT_EQ(ChapterPageCharsBad(reinterpret_cast<const WCHAR*>(c.text)), c.bad);
}

// The inner edges scale with the row: 24, 50, 142 and 246 at a width of 320 become 48, 100, 284
// and 492 at 640. The row from 10 to 310 has the same inner edges as the one from 0 to 320, with
// only the first column moved to 10, so they are not simply offset by the left edge.
TEST(ChapterRow, ColumnsFollowTheRowWidth) {
  struct Case {
    int left, right;
    ChapterColumns want;
  } const cases[] = {{0, 320, {{0, 24, 50, 142, 246}}}, {0, 640, {{0, 48, 100, 284, 492}}},
                     {10, 310, {{10, 24, 50, 142, 246}}}};
  for (const Case& c : cases) {
    const ChapterColumns got = ChapterRowColumns(c.left, c.right);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got.x[i], c.want.x[i]) << c.left << " " << c.right << " col " << i;
  }
}

// Base of the instance tests. It starts from an empty chapter array with room for 16 chapters and
// 8 chapter trays, the limits that the expected refusals and row counts rely on.
class ChapterPageTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    ItemSetValue(&inst_, Item::wdmChapterMax, 16);
    ItemSetValue(&inst_, Item::wdmChapterTrayMax, 8);
    UcfChapterClear(&inst_);
  }
  // Undoes the set-up in reverse: the script and the chapter list go first, while inst_ is still
  // up, and the base class follows last.
  void TearDown() override {
    HostUiScriptReset();
    UcfChapterFreeList(&inst_);
    FeatureTest::TearDown();
  }
  // Reads the array until UcfChapterEntry returns null, so the result shows both the pages and how
  // many entries can be reached, in stored order.
  std::vector<int> Pages() {
    std::vector<int> out;
    for (int32_t i = 0; const ChapterEntry* e = UcfChapterEntry(&inst_, i); ++i) out.push_back(e->page);
    return out;
  }
  // Replaces the whole array. The number is set before the entries are written, because the
  // pointer UcfChapterEntry returns is dereferenced unchecked and an index beyond the list would
  // give null. The list must therefore fit the chapter maximum in force.
  void SetList(const std::vector<ChapterEntry>& list) {
    UcfChapterClear(&inst_);
    ItemSetValue(&inst_, Item::wdmChapterNum, list.size());
    for (size_t i = 0; i < list.size(); ++i) *UcfChapterEntry(&inst_, static_cast<int32_t>(i)) = list[i];
  }
};

// Each case starts with page 9 alone. An accepted list is merged in order, so "5,1,3-4" gives 1,
// 3, 4, 5, 9. A refused one shows a box and leaves just the 9, whether it fails on a character ("1
// 2"), on its form ("1--3") or on its size ("1-17" against 16). In kind 3, "10-12" adds one entry
// with page 10.
TEST_F(ChapterPageTest, Command300MergesTheListOrRefusesItWhole) {
  DialogDescriptor* page = OpenPage(1044);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* edit = Child(page, 2776, u"EDIT", 0);
  ASSERT_NE(edit, nullptr);
  // Binds the edit to an item, so this test covers the bound edit; the last test of the file
  // covers the edit without one.
  edit->item = ItemFind(&inst_, Item::wdmChapterPage);
  ASSERT_NE(edit->item, nullptr);
  struct Case {
    const char16_t* list;
    uint32_t kind;
    bool box;
    std::vector<int> pages;
  } const cases[] = {
      {u"5,1,3-4", 0, false, {1, 3, 4, 5, 9}},
      {u"1 2", 0, true, {9}},
      {u"1--3", 0, true, {9}},
      {u"1-17", 0, true, {9}},
      {u"10-12", 3, false, {9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list, c.list + std::char_traits<char16_t>::length(c.list)));
    ChapterEntry nine{};
    nine.page = 9;
    SetList({nine});
    ItemSetValue(&inst_, Item::wdmChapterKind, c.kind);
    ASSERT_NE(CtrlSetText(&inst_, 2776, reinterpret_cast<const WCHAR*>(c.list)), nullptr);
    // The journal keeps growing over the cases, so only the difference from this count tells
    // whether the command opened a box.
    const size_t boxes = HostMessageBoxJournal().size();
    // The box opens inside the command call, so its answer has to be waiting beforehand.
    if (c.box) HostUiScriptSet({HostUiStep::Answer(IDOK)});
    // The command counts as handled, with 1, for a refused list too; the refusal shows only in the
    // box and the unchanged pages.
    EXPECT_EQ(ChapterHandleCommand(&inst_, 300, nullptr), 1);
    EXPECT_EQ(HostMessageBoxJournal().size(), boxes + (c.box ? 1 : 0));
    EXPECT_EQ(Pages(), c.pages);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    HostUiScriptReset();
  }
}

// Only kind-0 entries count, and a repeated tray counts once. In the first case trays 5, 4, 5, 6,
// 7 with the 6 on a kind-1 entry give 5, 4, 7 and the number 3. In the second, nine distinct trays
// fill the eight items and the ninth is left out.
TEST_F(ChapterPageTest, UseTraysAreTheDistinctTraysOfKindZeroInEntryOrder) {
  // Stored tray values of nine different tray groups.
  std::vector<int16_t> v;
  std::vector<uint32_t> codes;
  // Several stored values can map to one tray code, so the search keeps the first value of each
  // new code until it has nine, one more than there are use-tray items. Taking nine consecutive
  // values could give duplicates that the function would merge.
  for (int16_t value = 0; value < 2000 && v.size() < 9; ++value) {
    const uint32_t code = UcfChapterTrayCodeOfValue(&inst_, value);
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
    codes.push_back(code);
    v.push_back(value);
  }
  ASSERT_EQ(v.size(), 9u);
  auto u = [&](int i) { return static_cast<uint64_t>(v[static_cast<size_t>(i)]); };
  struct Case {
    std::vector<std::pair<int16_t, uint8_t>> trays;  // tray, kind
    std::vector<uint64_t> stored;
  } const cases[] = {
      {{{v[5], 0}, {v[4], 0}, {v[5], 0}, {v[6], 1}, {v[7], 0}}, {u(5), u(4), u(7)}},
      {{{v[0], 0}, {v[1], 0}, {v[2], 0}, {v[3], 0}, {v[4], 0}, {v[5], 0}, {v[6], 0}, {v[7], 0}, {v[8], 0}},
       {u(0), u(1), u(2), u(3), u(4), u(5), u(6), u(7)}},
      {{{v[3], 3}}, {}},
  };
  const uint32_t items[] = {Item::wdmChapterUseTray1, Item::wdmChapterUseTray2, Item::wdmChapterUseTray3,
                            Item::wdmChapterUseTray4, Item::wdmChapterUseTray5, Item::wdmChapterUseTray6,
                            Item::wdmChapterUseTray7, Item::wdmChapterUseTray8};
  for (const Case& c : cases) {
    std::vector<ChapterEntry> list;
    for (size_t i = 0; i < c.trays.size(); ++i) {
      ChapterEntry e{};
      e.page = static_cast<int16_t>(i + 1);
      e.tray = c.trays[i].first;
      e.kind = c.trays[i].second;
      list.push_back(e);
    }
    SetList(list);
    // 99 marks the items beforehand. Those beyond the stored trays must still hold it afterwards,
    // which shows that they are left alone and not zeroed: readers have to go by
    // wdmChapterTrayNum.
    for (uint32_t id : items) ItemSetValue(&inst_, id, 99);
    ChapterAssignUseTrays(&inst_);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayNum), c.stored.size());
    for (size_t k = 0; k < 8; ++k) {
      EXPECT_EQ(ItemGetValue(&inst_, items[k]), k < c.stored.size() ? c.stored[k] : 99) << k;
    }
  }
}

}  // namespace

namespace {

// Sends events straight to the handler of one feature row, without a dialog flow around it, so
// each test picks the order of the events itself.
class ChapterEventTest : public ChapterPageTest {
 protected:
  UcfModule& Row() { return uiRows_[4]; }
  // Hands the handler the row's own state, which is what lets a copy made by one event be found by
  // a later one.
  int Event(uint32_t event, void* data) { return Row().EventHandler(&inst_, event, data, Row().state); }
  // The other fields are zero, which makes this a kind-0 entry with print side 0 unless the test
  // changes it.
  static ChapterEntry Entry(int16_t page, int16_t tray = 0) {
    ChapterEntry e{};
    e.page = page;
    e.tray = tray;
    return e;
  }
};

// Pushes a copy of pages 2 and 4, overwrites the list and rolls back twice. The first roll-back
// must not use the copy up, and the end event must drop it, after which a roll-back leaves page 3
// as it is.
TEST_F(ChapterEventTest, TheUndoCopyComesBackAfterACancelledSubDialog) {
  Event(kUcfEventStart, nullptr);
  SetList({Entry(2), Entry(4)});
  Event(kUcfEventPushUndo, nullptr);
  SetList({Entry(7)});
  // The maximum grows in between: the copy keeps its own size.
  ItemSetValue(&inst_, Item::wdmChapterMax, 40);
  ASSERT_NE(UcfChapterEntry(&inst_, 0), nullptr);
  // The test sets the number back to 2 itself before rolling back, so that both restored entries
  // can be read. The expectation therefore says nothing about whether the event restores the
  // number.
  ItemSetValue(&inst_, Item::wdmChapterNum, 2);
  Event(kUcfEventPopUndo, nullptr);
  EXPECT_EQ(Pages(), (std::vector<int>{2, 4}));
  // A second roll-back finds the same copy.
  SetList({Entry(9)});
  ItemSetValue(&inst_, Item::wdmChapterNum, 2);
  Event(kUcfEventPopUndo, nullptr);
  EXPECT_EQ(Pages(), (std::vector<int>{2, 4}));
  Event(kUcfEventEnd, nullptr);
  // The row's state begins with the pointer to the undo copy. It has to be null after the end
  // event, since the next roll-back takes null to mean that there is nothing to restore.
  EXPECT_EQ(*static_cast<void**>(Row().state), nullptr);
  // Without a copy a roll-back changes nothing.
  SetList({Entry(3)});
  Event(kUcfEventPopUndo, nullptr);
  EXPECT_EQ(Pages(), (std::vector<int>{3}));
}

// The list box gets three rows but the array only two chapters, so row 2 can be selected without
// having a chapter behind it. Delete is disabled there just as it is with no selection at all.
TEST_F(ChapterEventTest, DeleteIsDisabledWithoutASelectedChapter) {
  DialogDescriptor* page = OpenPage(1044);
  ControlDescriptor* list = Child(page, 2800, u"LISTBOX", 0);
  ControlDescriptor* del = Control(1044, 2802);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(del, nullptr);
  for (int i = 0; i < 3; ++i) SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
  SetList({Entry(2), Entry(4)});
  struct Case {
    int selected;  // -1: none
    uint64_t answered;
  } const cases[] = {{-1, 1}, {0, 0}, {1, 0}, {2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    // Cast to WPARAM, -1 is the value with which LB_SETCURSEL removes the selection.
    SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
    // The query may set disabling bits in the control's state. Saving the state here and putting
    // it back after the case keeps a disabled button from passing on to the next selection.
    const uint16_t before = del->state;
    // The third field is the answer. It starts at 0 and turns to 1 only when the button is to be
    // disabled, whereas the handler's return value of 1 says merely that the control is its own.
    UcfEnableQueryData q{reinterpret_cast<uint64_t>(del), reinterpret_cast<uint64_t>(page), 0};
    EXPECT_EQ(Event(kUcfEventEnableQuery, &q), 1);
    EXPECT_EQ(q.answered, c.answered);
    if (c.answered != 0) {
      EXPECT_NE(del->state & 0xC, 0);
    }
    del->state = before;
  }
  // Another control is not this row's.
  UcfEnableQueryData other{reinterpret_cast<uint64_t>(list), reinterpret_cast<uint64_t>(page), 0};
  EXPECT_EQ(Event(kUcfEventEnableQuery, &other), 0);
  EXPECT_EQ(other.answered, 0u);
  // And the item veto of a setting-file transfer is answered 0.
  uint64_t veto[2] = {0, 0};
  EXPECT_EQ(Event(kUcfEventItemVeto, veto), 0);
}

// OK on 1044 recounts the use trays: the one kind-0 entry on tray 5 gives 1. Cancel on 1044 leaves
// the tray number at 77 and brings back the count of 3. OK on another dialog changes neither, so
// the handler has to look at the page as well as the button.
TEST_F(ChapterEventTest, TheChapterDialogsButtons) {
  DialogDescriptor* page = OpenPage(1044);
  DialogDescriptor* other = DialogFindById(&inst_, 1042);
  ASSERT_NE(other, nullptr);
  struct Case {
    DialogDescriptor* page;
    uint64_t button;
    uint64_t trayNum;
    uint64_t count;
  } const cases[] = {{page, IDOK, 1, 1}, {page, IDCANCEL, 77, 3}, {other, IDOK, 77, 1}};
  for (const Case& c : cases) {
    // Three chapters are cleared and one is put in their place, as if the user had edited the
    // list. Cancel then has a remembered count of 3 to return to that differs from the current 1.
    SetList({Entry(2, 5), Entry(4, 5), Entry(6, 5)});
    UcfChapterClear(&inst_);  // remembers 3
    ItemSetValue(&inst_, Item::wdmChapterNum, 1);
    *UcfChapterEntry(&inst_, 0) = Entry(2, 5);
    // 77 is a number the recount cannot produce here, so finding it afterwards proves that no
    // recount took place.
    ItemSetValue(&inst_, Item::wdmChapterTrayNum, 77);
    uint64_t data[3] = {reinterpret_cast<uint64_t>(c.page), 0, c.button};
    EXPECT_EQ(Event(kUcfEventSubDialogButton, data), 0);
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTrayNum), c.trayNum) << c.button;
    EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterNum), c.count) << c.button;
  }
}

// The command returns 1 whichever way the question is answered; only the pages tell the two apart.
// Cancel keeps 2 and 4, OK leaves the array empty.
TEST_F(ChapterEventTest, DeleteAndClearAskFirst) {
  OpenPage(1044);
  struct Case {
    uint16_t command;
    int answer;
    std::vector<int> pages;
  } const cases[] = {{302, IDCANCEL, {2, 4}}, {302, IDOK, {}}};
  for (const Case& c : cases) {
    SetList({Entry(2), Entry(4)});
    HostUiScriptSet({HostUiStep::Answer(c.answer)});
    EXPECT_EQ(ChapterHandleCommand(&inst_, c.command, nullptr), 1);
    EXPECT_EQ(Pages(), c.pages) << c.command << " " << c.answer;
    EXPECT_TRUE(HostUiScriptErrors().empty());
    HostUiScriptReset();
  }
}

}  // namespace

namespace {

// The entries have kinds 2 and 3 while the work item holds 1, so a revalidation that wrote the
// work item's kind into the entries, or the reverse, would show up.
TEST_F(ChapterEventTest, RevalidationKeepsKindsAndTheWorkItems) {
  ChapterEntry a = Entry(2, 5);
  a.kind = 2;
  a.print = 1;
  ChapterEntry b = Entry(4, 5);
  b.kind = kChapterKindRange;
  SetList({a, b});
  ItemSetValue(&inst_, Item::wdmChapterKind, 1);
  // Revalidation runs the entries' trays and print sides through these two work items, so their
  // values are noted first and must be back afterwards; otherwise the dialog would show the last
  // entry's settings.
  const uint64_t tray = ItemGetValue(&inst_, Item::wdmChapterTray);
  const uint64_t print = ItemGetValue(&inst_, Item::wdmChapterPrint);
  EXPECT_EQ(Event(kUcfEventRevalidateChapters, nullptr), 1);
  EXPECT_EQ(UcfChapterEntry(&inst_, 0)->kind, 2);
  EXPECT_EQ(UcfChapterEntry(&inst_, 1)->kind, kChapterKindRange);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterKind), 1u);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterTray), tray);
  EXPECT_EQ(ItemGetValue(&inst_, Item::wdmChapterPrint), print);
  EXPECT_EQ(Pages(), (std::vector<int>{2, 4}));
}

}  // namespace

namespace {

// The list box gets 16 rows, one for each chapter the maximum allows, although only two chapters
// exist. Row 5 therefore shows its number 6 and an empty page, and the second row shows the range
// text instead of its first page, 10.
TEST_F(ChapterEventTest, TheChapterListIsDrawnFromTheChapterArray) {
  DialogDescriptor* page = OpenPage(1044);
  ControlDescriptor* list = Child(page, 2800, u"LISTBOX", LBS_OWNERDRAWFIXED);
  ASSERT_NE(list, nullptr);
  ChapterEntry range = Entry(10, 0);
  range.kind = kChapterKindRange;
  const std::u16string text = u"10-20";
  std::copy(text.begin(), text.end(), range.range);
  ChapterEntry single = Entry(4, 0);
  single.kind = 1;
  SetList({single, range});
  EXPECT_EQ(UcfSendControlMessage(&inst_, page, list, WM_INITDIALOG, 0, 0), 1);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0), 16);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 0);
  struct Case {
    UINT row;
    std::vector<std::u16string> first;  // the number and page columns
  } const cases[] = {{0, {u"1", u"4"}}, {1, {u"2", u"10-20"}}, {5, {u"6", u""}}};
  HostDrawJournalEnable(true);
  HDC dc = GetDC(list->hwnd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = 2800;
    item.itemID = c.row;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = list->hwnd;
    item.hDC = dc;
    item.rcItem = {0, 0, 320, 16};
    // Empties the journal, so the next take holds only what this row drew.
    HostDrawJournalTake();
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, list, WM_DRAWITEM, 2800, reinterpret_cast<LPARAM>(&item)), 1);
    std::vector<std::u16string> texts;
    std::vector<int> at;
    for (const HostDrawRecord& r : HostDrawJournalTake()) {
      if (r.function != "ExtTextOutW") continue;
      texts.push_back(r.text);
      at.push_back(r.at.x);
    }
    // One opaque cell a column, empty or not.
    ASSERT_EQ(texts.size(), 5u);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(texts[i], c.first[i]);
    // The edges ChapterRowColumns gives for a row from 0 to 320, so the drawing and the layout
    // function are held to the same numbers.
    const int columns[] = {0, 24, 50, 142, 246};
    for (size_t i = 0; i < at.size(); ++i) EXPECT_EQ(at[i], columns[i]) << i;
  }
  ReleaseDC(list->hwnd, dc);
  HostDrawJournalEnable(false);
}

}  // namespace

namespace {

// The box appears only when the check box is on and some entry's tray equals the default source:
// source 3 with trays 5 and 3 warns, with tray 5 alone it does not. Source 7 is exempt even when
// an entry has tray 7.
TEST_F(ChapterEventTest, SwitchingChaptersOnWarnsOfChaptersOnTheMainTray) {
  DialogDescriptor* page = OpenPage(1042);
  ControlDescriptor* check = Child(page, 2726, u"BUTTON", BS_AUTOCHECKBOX);
  ASSERT_NE(check, nullptr);
  struct Case {
    uint64_t source;
    int checked;
    std::vector<ChapterEntry> list;
    bool box;
  } const cases[] = {
      {3, BST_CHECKED, {Entry(2, 5), Entry(4, 3)}, true},
      {3, BST_UNCHECKED, {Entry(2, 3)}, false},
      {7, BST_CHECKED, {Entry(2, 7)}, false},
      {3, BST_CHECKED, {Entry(2, 5)}, false},
      {3, BST_CHECKED, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " " + std::to_string(c.checked) + " " + std::to_string(c.list.size()));
    SetList(c.list);
    ItemSetValue(&inst_, Item::dmDefaultSource, c.source);
    // The click is delivered as a bare WM_COMMAND, which does not toggle the button, so the state
    // the handler is to find is set first.
    SendMessageW(check->hwnd, BM_SETCHECK, static_cast<WPARAM>(c.checked), 0);
    const size_t boxes = HostMessageBoxJournal().size();
    if (c.box) HostUiScriptSet({HostUiStep::Answer(IDOK)});
    EXPECT_EQ(UcfSendControlMessage(&inst_, page, check, WM_COMMAND, MAKEWPARAM(2726, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(check->hwnd)),
              0);
    EXPECT_EQ(HostMessageBoxJournal().size(), boxes + (c.box ? 1 : 0));
    EXPECT_TRUE(HostUiScriptErrors().empty());
    HostUiScriptReset();
  }
  // Another control's command, offered to the check box, warns of nothing.
  SetList({Entry(2, 3)});
  ItemSetValue(&inst_, Item::dmDefaultSource, 3);
  SendMessageW(check->hwnd, BM_SETCHECK, BST_CHECKED, 0);
  const size_t boxes = HostMessageBoxJournal().size();
  // The notification carries 2727 while the descriptor is that of 2726. All other conditions for
  // the warning hold, so only the id in the message can keep the box away.
  EXPECT_EQ(UcfSendControlMessage(&inst_, page, check, WM_COMMAND, MAKEWPARAM(2727, BN_CLICKED), 0), 0);
  EXPECT_EQ(HostMessageBoxJournal().size(), boxes);
}

}  // namespace

namespace {

// The same control id is answered on one dialog and not on another: 2458 is painted on 1030 but
// not on 1044 or 1011. The handler therefore has to match the dialog and control together.
TEST_F(ChapterEventTest, TheTrayLabelsOfTheChapterAndCoverDialogsArePainted) {
  struct Case {
    uint16_t page;
    uint16_t control;
    int answer;
  } const cases[] = {{1044, 2772, 1}, {1044, 2782, 1}, {1044, 2462, 1}, {1044, 2463, 1}, {1030, 2458, 1},
                     {1030, 2459, 1}, {1031, 2462, 1}, {1031, 2463, 1}, {1043, 2754, 1}, {1043, 2760, 1},
                     {4014, 2847, 1}, {4014, 2848, 1}, {1044, 2458, 0}, {1030, 2772, 0}, {1011, 2458, 0}};
  size_t found = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.control));
    DialogDescriptor* page = OpenPage(c.page);
    ASSERT_NE(page, nullptr);
    // The dialog table has no rows for these labels: a descriptor of our own.
    ControlDescriptor own{};
    own.controlId = c.control;
    ControlDescriptor* label = DialogFindControlById(&inst_, page, c.control);
    if (label == nullptr) label = &own;
    ++found;
    label->hwnd = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, page->hwnd, nullptr,
                                  nullptr, nullptr);
    EXPECT_EQ(ChapterHandleControl(&inst_, page, label, WM_ERASEBKGND, 0, 0, nullptr), c.answer);
    DestroyWindow(label->hwnd);
    // A descriptor found in the dialog table outlives this case, so it must not keep the handle of
    // a destroyed window.
    label->hwnd = nullptr;
  }
  EXPECT_GE(found, 6u);
}

}  // namespace

namespace {

constexpr uint16_t kKeywordChapterTray = 1519;  // KVD_IDC_CHAPTER_CHOICE_TRAY
constexpr uint16_t kKeywordCoverTray = 1470;    // KVD_IDC_COVER_CHOICE_TRAY
// Option codes of the fixture's trays (their texts "Tray 1" to "Tray 3").
constexpr uint16_t kTray1 = 2, kTray2 = 3, kTray3 = 5;

// Adds a model with three trays. Item values are stored values while combo rows carry option
// codes, and StoredOf converts from the second to the first.
class ChapterTrayTest : public ChapterPageTest {
 protected:
  void SetUp() override {
    ChapterPageTest::SetUp();
    ASSERT_TRUE(LoadModel("chapter_trays.zmd"));
  }
  // The combo of the page with its window, bound to the fixture's feature
  // and to item.
  ControlDescriptor* Combo(uint16_t dialog, uint16_t id, uint16_t keyword, uint32_t item) {
    DialogDescriptor* page = OpenPage(dialog);
    if (page == nullptr) return nullptr;
    ControlDescriptor* c = Child(page, id, u"COMBOBOX", CBS_DROPDOWNLIST);
    if (c == nullptr) return nullptr;
    // The feature comes from the model SetUp loaded; its options become the rows of the combo.
    c->node = ModelFindFeatureByKeyword(keyword, &inst_);
    c->item = ItemFind(&inst_, item);
    EXPECT_NE(c->node, nullptr);
    return c;
  }
  // CB_GETLBTEXTLEN does not count the terminating zero that CB_GETLBTEXT writes, so the buffer is
  // one longer and is trimmed again before the comparison.
  static std::vector<std::u16string> Rows(HWND combo) {
    std::vector<std::u16string> out;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      std::u16string text(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, u'\0');
      SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      text.resize(text.size() - 1);
      out.push_back(text);
    }
    return out;
  }
  uint64_t StoredOf(uint32_t item, uint16_t code) { return ItemMapFromCode(&inst_, ItemFind(&inst_, item), code); }
};

// A tray is marked only if the reported value has the bit belonging to that dialog's default.
// Dialog 1030 needs bit 1, so 0x7E marks nothing; dialog 1031 needs bit 2, so a reported 1 leaves
// its list unmarked. With the duplex item set, Tray 3 disappears and its mark is not moved to
// another tray.
TEST_F(ChapterTrayTest, CoverTrayCombosMarkTheDevicesDefaultTray) {
  struct Case {
    const char* what;
    uint16_t dialog, combo;
    uint32_t defaultItem;
    uint64_t reported;  // item 722
    uint16_t defaultTray;
    bool duplex;
    std::vector<std::u16string> rows;
  } const cases[] = {
      {"cover", 1030, 2440, Item::zdmCoverDefTray, 1, kTray2, false, {u"Tray 1", u"Tray 2   (default)", u"Tray 3"}},
      {"back cover", 1043, 2752, Item::zdmCoverDefTray, 1, kTray3, false, {u"Tray 1", u"Tray 2", u"Tray 3   (default)"}},
      {"not reported", 1030, 2440, Item::zdmCoverDefTray, 0x7E, kTray2, false, {u"Tray 1", u"Tray 2", u"Tray 3"}},
      {"mark sheet", 1031, 2443, Item::zdmMPDefTray, 2, kTray1, false, {u"Tray 1   (default)", u"Tray 2", u"Tray 3"}},
      {"mark sheet, cover bit", 1031, 2443, Item::zdmMPDefTray, 1, kTray1, false, {u"Tray 1", u"Tray 2", u"Tray 3"}},
      {"reverse cover", 4014, 2846, Item::zdmReverseCoverDefTray, 64, kTray2, false,
       {u"Tray 1", u"Tray 2   (default)", u"Tray 3"}},
      // A tray the rules hide is left out, its mark with it.
      {"hidden default", 1030, 2440, Item::zdmCoverDefTray, 1, kTray3, true, {u"Tray 1", u"Tray 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlDescriptor* combo = Combo(c.dialog, c.combo, kKeywordCoverTray, Item::zdmCoverInputTray);
    ASSERT_NE(combo, nullptr);
    // An old row that must be gone afterwards, which shows that the combo is emptied before it is
    // filled.
    SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"left over"));
    ItemSetValue(&inst_, Item::zdmBidiFunc, c.reported);
    ItemSetValue(&inst_, c.defaultItem, StoredOf(Item::zdmCoverInputTray, c.defaultTray));
    ItemSetValue(&inst_, Item::zdmFuncSelectDuplex, c.duplex ? 1 : 0);
    // The selected tray is Tray 2 in all the cases, also where it is not the default, so marking
    // and selecting are checked apart from each other. No case hides Tray 2, so there is always a
    // row to select.
    ItemSetValue(&inst_, Item::zdmCoverInputTray, StoredOf(Item::zdmCoverInputTray, kTray2));
    EXPECT_EQ(UcfSendControlMessage(&inst_, DialogFindById(&inst_, c.dialog), combo, WM_INITDIALOG, 0, 0), 1);
    EXPECT_EQ(Rows(combo->hwnd), c.rows);
    // Row data are the option codes, and the combo shows the item's tray.
    EXPECT_EQ(SendMessageW(combo->hwnd, CB_GETITEMDATA, 0, 0), kTray1);
    const LRESULT selected = SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(SendMessageW(combo->hwnd, CB_GETITEMDATA, selected, 0), kTray2);
    DestroyWindow(combo->hwnd);
    combo->hwnd = nullptr;
  }
  // Without an item the combo is left as it is.
  ControlDescriptor* combo = Combo(1030, 2440, kKeywordCoverTray, Item::zdmCoverInputTray);
  ASSERT_NE(combo, nullptr);
  // Takes away the item after the combo was set up. The message still returns 1, but the old row
  // stays, so the handler must give up before it clears the list.
  combo->item = nullptr;
  SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"left over"));
  EXPECT_EQ(UcfSendControlMessage(&inst_, DialogFindById(&inst_, 1030), combo, WM_INITDIALOG, 0, 0), 1);
  EXPECT_EQ(Rows(combo->hwnd), (std::vector<std::u16string>{u"left over"}));
}

// Bits 4, 8 and 16 of the reported value stand for the first, second and third default, and a
// default counts only up to the tray maximum. Separator masks use the tray code and not the option
// code: Tray 3 has option code 5 but tray code 2, so a second mask of 1 << 2 labels it chapter
// tray 2. In the last case both rules fit Tray 3, and the default's label wins over the
// separator's.
TEST_F(ChapterTrayTest, TheChapterTrayComboMarksTheDefaultAndSeparatorTrays) {
  struct Case {
    const char* what;
    uint64_t trayMax;
    uint64_t reported;
    uint16_t default1, default2, default3;
    uint64_t sep1, sep2, sep3;
    std::vector<std::u16string> rows;
  } const cases[] = {
      {"three defaults", 3, 4 | 8 | 16, kTray1, kTray2, kTray3, 0, 0, 0,
       {u"Tray 1   (chapter tray 1)", u"Tray 2   (chapter tray 2)", u"Tray 3   (chapter tray 3)"}},
      // The chapter tray maximum limits which defaults count.
      {"one tray allowed", 1, 4 | 8 | 16, kTray1, kTray2, kTray3, 0, 0, 0,
       {u"Tray 1   (chapter tray 1)", u"Tray 2", u"Tray 3"}},
      {"not reported", 3, 0, kTray1, kTray2, kTray3, 0, 0, 0, {u"Tray 1", u"Tray 2", u"Tray 3"}},
      // Separator trays by the bit of their tray code (Tray 3: code 2).
      {"separators", 0, 0, kTray1, kTray1, kTray1, 0, 1u << 2, 1u << 1,
       {u"Tray 1", u"Tray 2   (chapter tray 3)", u"Tray 3   (chapter tray 2)"}},
      // The first default that applies wins.
      {"both", 3, 4, kTray3, kTray1, kTray1, 0, 0, 1u << 2, {u"Tray 1", u"Tray 2", u"Tray 3   (chapter tray 1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlDescriptor* combo = Combo(1044, 2771, kKeywordChapterTray, Item::wdmChapterTray);
    ASSERT_NE(combo, nullptr);
    ItemSetValue(&inst_, Item::wdmChapterTrayMax, c.trayMax);
    ItemSetValue(&inst_, Item::zdmBidiFunc, c.reported);
    ItemSetValue(&inst_, Item::zdmChapterDefTray1, StoredOf(Item::wdmChapterTray, c.default1));
    ItemSetValue(&inst_, Item::zdmChapterDefTray2, StoredOf(Item::wdmChapterTray, c.default2));
    ItemSetValue(&inst_, Item::zdmChapterDefTray3, StoredOf(Item::wdmChapterTray, c.default3));
    ItemSetValue(&inst_, Item::zdmTrayChapterSep1, c.sep1);
    ItemSetValue(&inst_, Item::zdmTrayChapterSep2, c.sep2);
    ItemSetValue(&inst_, Item::zdmTrayChapterSep3, c.sep3);
    // Tray 3 is the selected value throughout, and its row text changes from case to case, so the
    // selection is checked by the row's option code and not by its text.
    ItemSetValue(&inst_, Item::wdmChapterTray, StoredOf(Item::wdmChapterTray, kTray3));
    EXPECT_EQ(UcfSendControlMessage(&inst_, DialogFindById(&inst_, 1044), combo, WM_INITDIALOG, 0, 0), 1);
    EXPECT_EQ(Rows(combo->hwnd), c.rows);
    const LRESULT selected = SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(SendMessageW(combo->hwnd, CB_GETITEMDATA, selected, 0), kTray3);
    DestroyWindow(combo->hwnd);
    combo->hwnd = nullptr;
  }
}

}  // namespace

namespace {

// The chapter dialog as it shows a list of three chapters: the resource
// module's template run by the engine's page procedure. The picture goes to
// $ZELT_PICTURE_DIR when set (to be looked at), else into the test's root.
TEST_F(ChapterTrayTest, TheChapterListPicture) {
  // The three entries differ in kind, so the picture shows a sheet with tray and print side, a new
  // page, which has neither, and a range.
  ChapterEntry first{};
  first.page = 1;
  first.tray = static_cast<int16_t>(StoredOf(Item::wdmChapterTray, kTray2));
  first.print = 1;
  ChapterEntry second{};
  second.page = 5;
  second.kind = 1;
  ChapterEntry range{};
  range.page = 10;
  range.kind = kChapterKindRange;
  range.tray = static_cast<int16_t>(StoredOf(Item::wdmChapterTray, kTray3));
  range.print = 2;
  const std::u16string text = u"10-20";
  std::copy(text.begin(), text.end(), range.range);
  HWND window = OpenTemplatePage(1044);
  ASSERT_NE(window, nullptr);
  ControlDescriptor* list = Control(1044, 2800);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->hwnd, nullptr);
  // The page loaded the sample printer's chapter items, which hold none:
  // the chapters as a device query and dialog 1044 would leave them, and
  // the list initialised again.
  ItemSetValue(&inst_, Item::wdmChapterMax, 16);
  SetList({first, second, range});
  EXPECT_EQ(UcfSendControlMessage(&inst_, DialogFindById(&inst_, 1044), list, WM_INITDIALOG, 0, 0), 1);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0), 16);
  // The height is asked from the control, so the six visible rows still fit when the font or the
  // row height changes.
  const auto rowHeight = static_cast<int>(SendMessageW(list->hwnd, LB_GETITEMHEIGHT, 0, 0));
  SetWindowPos(list->hwnd, HWND_TOP, 10, 40, 420, rowHeight * 6 + 4, SWP_SHOWWINDOW);
  SavePicture(window, "chapter-list.png");
}

}  // namespace

namespace {

// Kinds 1 and 2 leave the tray and print cells empty although their entries hold a tray and a
// print side: the kind decides what is shown, not the stored values.
TEST_F(ChapterTrayTest, EachRowShowsItsKindTrayAndPrintSide) {
  DialogDescriptor* page = OpenPage(1044);
  ControlDescriptor* list = Child(page, 2800, u"LISTBOX", LBS_OWNERDRAWFIXED);
  ASSERT_NE(list, nullptr);
  ControlDescriptor* combo = Control(1044, 2771);
  ASSERT_NE(combo, nullptr);
  combo->item = ItemFind(&inst_, Item::wdmChapterTray);
  struct Case {
    uint16_t page;
    uint8_t kind;
    uint16_t tray;  // option code
    uint8_t print;
    std::vector<std::u16string> cells;  // page, kind, tray and print columns
  } const cases[] = {
      {1, 0, kTray2, 1, {u"1", u"Insert sheet", u"Tray 2", u"Print one side"}},
      {2, 0, kTray1, 0, {u"2", u"Insert sheet", u"Tray 1", u"Do not print"}},
      {5, 1, kTray2, 1, {u"5", u"New page", u"", u""}},
      {6, 2, kTray2, 2, {u"6", u"New sheet", u"", u""}},
      {10, kChapterKindRange, kTray3, 2, {u"10-20", u"Page range", u"Tray 3", u"Print both sides"}},
  };
  HostDrawJournalEnable(true);
  HDC dc = GetDC(list->hwnd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ChapterEntry e{};
    e.page = c.page;
    e.kind = c.kind;
    e.tray = static_cast<int16_t>(StoredOf(Item::wdmChapterTray, c.tray));
    e.print = c.print;
    const std::u16string range = u"10-20";
    if (c.kind == kChapterKindRange) std::copy(range.begin(), range.end(), e.range);
    SetList({e});
    // The zeroed structure leaves itemID at 0, which is the row of the only entry in the list.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = 2800;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = list->hwnd;
    item.hDC = dc;
    item.rcItem = {0, 0, 320, 16};
    HostDrawJournalTake();
    ASSERT_EQ(DrawChapterItem(&inst_, page, &item), 1);
    std::vector<std::u16string> texts;
    for (const HostDrawRecord& r : HostDrawJournalTake()) {
      if (r.function == "ExtTextOutW") texts.push_back(r.text);
    }
    ASSERT_EQ(texts.size(), 5u);
    // The first cell is the row number, the same in each case, so the comparison starts at the
    // second.
    EXPECT_EQ(std::vector<std::u16string>(texts.begin() + 1, texts.end()), c.cells);
  }
  ReleaseDC(list->hwnd, dc);
  HostDrawJournalEnable(false);
}

}  // namespace

namespace {

// Characters are checked on the typed text too, so "3;4" brings up the box and keeps page 9. An
// empty edit is no error: it adds nothing and shows no box.
TEST_F(ChapterPageTest, Command300ReadsThePageListTheUserTypedIntoTheEdit) {
  // The list's keyword binds no setting: the edit's text is the list.
  DialogDescriptor* page = OpenPage(1044);
  ASSERT_NE(page, nullptr);
  ControlDescriptor* edit = Child(page, 2776, u"EDIT", 0);
  ASSERT_NE(edit, nullptr);
  // The precondition of this test: if the edit had an item, the text might be taken from there and
  // the typed list would go untested.
  ASSERT_EQ(edit->item, nullptr);
  struct Case {
    const char16_t* list;
    bool box;
    std::vector<int> pages;
  } const cases[] = {
      {u"2,7-8", false, {2, 7, 8, 9}},
      {u"3;4", true, {9}},
      {u"", false, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list, c.list + std::char_traits<char16_t>::length(c.list)));
    ChapterEntry nine{};
    nine.page = 9;
    SetList({nine});
    ItemSetValue(&inst_, Item::wdmChapterKind, 0);
    SetWindowTextW(edit->hwnd, reinterpret_cast<const WCHAR*>(c.list));
    const size_t boxes = HostMessageBoxJournal().size();
    if (c.box) HostUiScriptSet({HostUiStep::Answer(IDOK)});
    EXPECT_EQ(ChapterHandleCommand(&inst_, 300, nullptr), 1);
    EXPECT_EQ(HostMessageBoxJournal().size(), boxes + (c.box ? 1 : 0));
    EXPECT_EQ(Pages(), c.pages);
    EXPECT_TRUE(HostUiScriptErrors().empty());
    HostUiScriptReset();
  }
}

}  // namespace
