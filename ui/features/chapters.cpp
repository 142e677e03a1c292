// The chapters and covers row of the feature-module table: the chapter
// dialog's page list, the chapter array's trays, and commands and events of
// the row. What this file does not handle yet goes to the settings
// library's handler of the same row.
#include "ui/features/chapters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/display.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/field_sync.h"
#include "settings/devmode/misc_modules.h"
#include "settings/model/instance_state.h"
#include "settings/model/module_codes.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/model/condition_eval.h"
#include "settings/model/model_image.h"
#include "ui/engine/control_state.h"
#include "ui/engine/kind_lists.h"
#include "ui/engine/message_boxes.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/tray_labels.h"
#include "ui/features/owner_draw.h"
#include "settings/storage/resource_strings.h"
#include "settings/model/item_table.h"
#include "ui/features/module_table.h"

namespace {

// Dialog 1044 holds the page-list edit, the chapter list and the delete button. Helpers that get
// no page from their caller look the dialog up by this id.
constexpr uint16_t kDialogChapter = 1044;
constexpr uint16_t kControlPageList = 2776;
constexpr uint16_t kControlDelete = 2802;
constexpr uint16_t kControlChapterList = 2800;
// A disabled bit of a control's state word.
constexpr uint16_t kStateDisabledBit = 0x4;
// The page-list edit's text: 512 characters and a terminator.
constexpr size_t kPageListChars = 513;

// Item codes are 64 bits wide; one above 32 bits saturates at 0xFFFFFFFF instead of wrapping to a
// small number, which would make a limit or count read from it look tiny.
uint32_t ItemCode(SettingsInstance* inst, uint32_t id) {
  return static_cast<uint32_t>(std::min<uint64_t>(ItemGetCodeById(inst, id), 0xFFFFFFFFu));
}

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// The number at text as _wtol reads the digits this list may hold; a number
// too large for any page saturates above the page maximum.
int32_t ReadNumber(const WCHAR* text, size_t end) {
  // Reading stops at the first non-digit, so an empty token or one that starts with another
  // character gives 0, which the callers reject as a bad page.
  int32_t v = 0;
  for (size_t i = 0; i < end && IsDigit(text[i]); ++i) {
    v = v * 10 + (text[i] - u'0');
    // Checked after each digit, so v is at most the page maximum before the next multiplication
    // and a long run of digits cannot overflow it. The returned maximum plus one fails the
    // callers' range check.
    if (v > kChapterListPageMax) return kChapterListPageMax + 1;
  }
  return v;
}

// The text must be terminated; there is no upper bound here. ChapterApplyPageList sets the last
// character of its buffer to 0 before any parsing.
size_t Length(const WCHAR* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The page table ends at its first 0, so the count is found by scanning, not stored. 0 can
// therefore never be a valid page number in it.
int CountPages(const int32_t* pages) {
  int n = 0;
  while (n < kChapterTableSlots && pages[n] != 0) ++n;
  return n;
}

// Writes the text shown for a slot: 7 to 7 gives "7", 3 to 9 gives "3-9". The text is cut if
// needed so that its terminator stays inside kChapterTextChars.
void SetText(ChapterPageTables* t, int slot, int32_t first, int32_t last) {
  char buf[kChapterTextChars];
  if (first == last) {
    std::snprintf(buf, sizeof buf, "%d", first);
  } else {
    std::snprintf(buf, sizeof buf, "%d-%d", first, last);
  }
  size_t i = 0;
  for (; buf[i] != 0 && i + 1 < kChapterTextChars; ++i) t->texts[slot][i] = static_cast<WCHAR>(buf[i]);
  t->texts[slot][i] = 0;
}

// Positions are indexes into the text that was scanned, so they are valid until that text changes;
// CutRange has to be the last user of a Range.
struct Range {
  size_t start;  // first character of the first number
  size_t dash;
  size_t end;    // the ',' after the second number, or the end of the text
  int32_t first;
  int32_t last;
};

// The first range of text, or message 10073 when it is malformed. False
// when the text holds no '-'.
bool NextRange(const WCHAR* text, Range* r, uint16_t* message) {
  // Malformed text also returns true, with message set, so a caller must look at message before it
  // reads r. The message is set ahead of the checks and cleared once all have passed. Example:
  // "1,3-5,8" gives start 2, dash 3, end 5, first 3 and last 5.
  const size_t length = Length(text);
  size_t dash = 0;
  while (dash < length && text[dash] != u'-') ++dash;
  if (dash == length) return false;
  *message = kStringChapterBadList;
  const WCHAR after = text[dash + 1];
  // A '-' at the very start, at the end, or followed by ',' or another '-' has no number on one
  // side. The read at dash + 1 stays in the text because at worst it meets the terminator.
  if (dash == 0 || after == 0 || after == u',' || after == u'-') return true;
  size_t start = 0;
  // Looks backwards from the '-' for the ',' that precedes the first number. With no ',' before it
  // the range starts at 0; a ',' as the first character of the text is malformed.
  for (size_t i = dash; i-- > 0;) {
    if (text[i] == u',') {
      if (i == 0) return true;
      start = i + 1;
      break;
    }
  }
  size_t end = dash + 1;
  while (end < length && text[end] != u',') {
    // A second '-' before the next ',' means a token such as "1-2-3", which is refused.
    if (text[end] == u'-') return true;
    ++end;
  }
  int32_t a = ReadNumber(text + start, dash - start);
  int32_t b = ReadNumber(text + dash + 1, end - dash - 1);
  // A range typed backwards is accepted: "9-5" becomes 5 to 9. After the swap, testing a against 0
  // and b against the maximum covers both numbers.
  if (a > b) std::swap(a, b);
  if (a <= 0 || b > kChapterListPageMax) return true;
  *message = 0;
  *r = Range{start, dash, end, a, b};
  return true;
}

// Removes the range and the ',' after it; a range at the end goes with the
// ',' before it.
void CutRange(WCHAR* text, const Range& r) {
  const size_t length = Length(text);
  if (r.end < length) {
    // The count of length - end characters takes the terminator along. "1,3-5,8" becomes "1,8".
    std::memmove(text + r.start, text + r.end + 1, (length - r.end) * sizeof(WCHAR));
  } else {
    // "1,3-5" becomes "1", and a text that is just "3-5" becomes empty.
    text[r.start > 0 ? r.start - 1 : 0] = 0;
  }
}

// Hands each range to add, which returns how many entries it made or a negative number when the
// table is full, and then cuts the range out of the text. Each pass removes one '-', so the loop
// ends, and on success text holds only single pages. On -1, message says why, while ranges handled
// before the failure stay in the table and stay cut from text.
template <typename Add>
int WalkRanges(WCHAR* text, uint16_t* message, Add add) {
  int n = 0;
  Range r{};
  *message = 0;
  while (NextRange(text, &r, message)) {
    if (*message != 0) return -1;
    const int added = add(r);
    if (added < 0) {
      *message = kStringChapterTooMany;
      return -1;
    }
    n += added;
    CutRange(text, r);
  }
  return n;
}

}  // namespace

// One slot is kept back so that a full table still ends with a 0 for CountPages and
// ChapterPageIsNew.
uint32_t ChapterListCapacity(uint32_t chapterMax) {
  return std::min<uint32_t>(chapterMax, kChapterTableSlots - 1);
}

// Digits, ',' and '-' are the whole alphabet; even a space makes the text bad. Empty text passes.
// Whether the characters form a proper list is left to the parsers.
int ChapterPageCharsBad(const WCHAR* text) {
  for (; *text != 0; ++text) {
    if (!IsDigit(*text) && *text != u',' && *text != u'-') return 1;
  }
  return 0;
}

// Compares with the entries up to the first 0. For range entries that is the first page of the
// range, not the pages inside it.
int ChapterPageIsNew(const int32_t* pages, int32_t value) {
  for (int i = 0; i < kChapterTableSlots && pages[i] != 0; ++i) {
    if (pages[i] == value) return 0;
  }
  return 1;
}

// Turns each range into single pages and leaves out those already in the table. With page 4
// present, "3-5" adds 3 and 5 and counts 2.
int ChapterExpandRanges(ChapterPageTables* t, WCHAR* text, uint32_t capacity, uint16_t* message) {
  return WalkRanges(text, message, [&](const Range& r) {
    int added = 0;
    // Counted once per range and then kept in step by hand, which saves a rescan of the table for
    // every page added.
    int count = CountPages(t->pages);
    for (int32_t p = r.first; p <= r.last; ++p) {
      if (!ChapterPageIsNew(t->pages, p)) continue;
      // Tested after the duplicate check, so a page that is already listed does not fail on a full
      // table. Pages added earlier from the same range remain in the table.
      if (static_cast<uint32_t>(count) >= capacity) return -1;
      t->pages[count] = p;
      SetText(t, count, p, p);
      ++count;
      ++added;
    }
    return added;
  });
}

// Keeps each range as one entry: "3-5" takes a single slot with page 3 and the text "3-5". This is
// the form used for kChapterKindRange, whereas ChapterExpandRanges serves the other kinds.
int ChapterRangeEntries(ChapterPageTables* t, WCHAR* text, uint32_t capacity, uint16_t* message) {
  return WalkRanges(text, message, [&](const Range& r) {
    const int count = CountPages(t->pages);
    if (static_cast<uint32_t>(count) >= capacity) return -1;
    t->pages[count] = r.first;
    SetText(t, count, r.first, r.last);
    return 1;
  });
}

// Adds the single pages of a comma-separated list to what the table already holds, so it has to
// run after the ranges were cut out. Returns the number of new pages; repeated ones are skipped,
// so "1,1" adds one. On -1, pages added before the bad token stay in the table.
int ParseChapterPages(ChapterPageTables* t, const WCHAR* text, uint32_t capacity, uint16_t* message) {
  *message = 0;
  const size_t length = Length(text);
  if (length == 0) return 0;
  int count = CountPages(t->pages);
  int added = 0;
  size_t start = 0;
  // The bound includes length so that the empty token after a trailing ',' is reached. For "5,"
  // the second token starts at 2, equal to the length, and ends the loop.
  while (start <= length) {
    size_t end = start;
    while (end < length && text[end] != u',') ++end;
    const bool last = end == length;
    // A trailing ',' leaves an empty last token, which is allowed.
    if (last && end == start && start > 0) break;
    const int32_t v = ReadNumber(text + start, end - start);
    // An empty token elsewhere, as in ",5" or "1,,2", reads as 0 and is refused here together with
    // numbers above the maximum.
    if (v <= 0 || v > kChapterListPageMax) {
      *message = kStringChapterBadList;
      return -1;
    }
    if (ChapterPageIsNew(t->pages, v)) {
      if (static_cast<uint32_t>(count) >= capacity) {
        *message = kStringChapterTooMany;
        return -1;
      }
      t->pages[count] = v;
      SetText(t, count, v, v);
      ++count;
      ++added;
    }
    if (last) break;
    start = end + 1;
  }
  return added;
}

// Ranges go first because reading them strips them from text, which leaves ParseChapterPages
// nothing but single pages. text is used up by this. For kChapterKindRange, "3-5,3,4" gives two
// entries, the range at page 3 and the single page 4; page 3 is dropped because the range already
// stands under that number.
int ChapterParsePageListText(ChapterPageTables* t, WCHAR* text, uint32_t kind, uint32_t capacity,
                             uint16_t* message) {
  const int ranges = kind == kChapterKindRange ? ChapterRangeEntries(t, text, capacity, message)
                                               : ChapterExpandRanges(t, text, capacity, message);
  if (ranges < 0) return -1;
  const int singles = ParseChapterPages(t, text, capacity, message);
  if (singles < 0) return -1;
  return ranges + singles;
}

// A Shell sort, ascending by page: for n = 5 the gaps are 2 and 1. The first n slots must be the
// filled ones.
void SortChapterPages(ChapterPageTables* t, int n, uint32_t kind) {
  n = std::clamp(n, 0, kChapterTableSlots);
  // For ranges the text is the only place the last page is kept, so it must move with its page
  // number. For other kinds only the pages move, and the texts keep the order of entry.
  const bool texts = kind == kChapterKindRange;
  for (int gap = n / 2; gap > 0; gap /= 2) {
    for (int i = gap; i < n; ++i) {
      for (int j = i - gap; j >= 0 && t->pages[j] > t->pages[j + gap]; j -= gap) {
        std::swap(t->pages[j], t->pages[j + gap]);
        if (texts) {
          WCHAR keep[kChapterTextChars];
          std::memcpy(keep, t->texts[j], sizeof keep);
          std::memcpy(t->texts[j], t->texts[j + gap], sizeof keep);
          std::memcpy(t->texts[j + gap], keep, sizeof keep);
        }
      }
    }
  }
  // Clears the slots after n, which restores the 0 that ends the table.
  for (int i = n; i < kChapterTableSlots; ++i) t->pages[i] = 0;
}

namespace {

// Null when the dialog is not found or has no window yet; Refuse checks for that before it moves
// the focus.
HWND ChapterDialogWindow(SettingsInstance* inst, DialogDescriptor* page) {
  if (page == nullptr) page = DialogFindById(inst, kDialogChapter);
  return page != nullptr ? page->hwnd : nullptr;
}

// The refusal of a list: the message over the dialog, the focus back in the edit.
void Refuse(SettingsInstance* inst, DialogDescriptor* page, uint16_t message) {
  HWND owner = ChapterDialogWindow(inst, page);
  DlgMessageOk(inst, owner, message);
  if (owner != nullptr) {
    if (HWND edit = GetDlgItem(owner, kControlPageList)) SetFocus(edit);
  }
}

}  // namespace

// Returns 1 when the text was refused and the user has been told, 0 when parsing may go on. A null
// text counts as nothing to refuse.
int ChapterCheckPageChars(SettingsInstance* inst, DialogDescriptor* page, const WCHAR* text) {
  if (text == nullptr || !ChapterPageCharsBad(text)) return 0;
  Refuse(inst, page, kStringChapterBadChar);
  return 1;
}

// Takes the limit and the kind from the settings and runs the window-free parser, turning a
// failure into a message box. text is cut up on the way, so a caller that still needs it must keep
// a copy.
int ChapterParsePageList(SettingsInstance* inst, ChapterPageTables* t, WCHAR* text) {
  const uint32_t capacity = ChapterListCapacity(ItemCode(inst, Item::wdmChapterMax));
  uint16_t message = 0;
  const int n = ChapterParsePageListText(t, text, ItemCode(inst, Item::wdmChapterKind), capacity, &message);
  if (n < 0) {
    Refuse(inst, nullptr, message);
    return -1;
  }
  return n;
}

namespace {

// The page list as the user typed it. The list's keyword binds no setting,
// so the text is the edit's own while the dialog is up; a setting bound to
// the control by a model is read instead.
bool ReadPageListText(SettingsInstance* inst, DialogDescriptor* dialog, WCHAR* text) {
  const ControlDescriptor* edit = DialogFindControlById(inst, dialog, kControlPageList);
  if (edit == nullptr) return false;
  if (edit->item != nullptr) return CtrlGetText(inst, kControlPageList, text) != nullptr;
  HWND window = edit->hwnd;
  // The descriptor may not carry its window yet; the dialog's window is then asked for the
  // control.
  if (window == nullptr && dialog->hwnd != nullptr) window = GetDlgItem(dialog->hwnd, kControlPageList);
  if (window == nullptr) return false;
  GetWindowTextW(window, text, static_cast<int>(kPageListChars));
  return true;
}

}  // namespace

// Runs command 300: read the edit, check the characters, parse, sort, then hand the result to the
// settings library. Every path returns 1, so the result does not tell whether anything was
// applied.
int ChapterApplyPageList(SettingsInstance* inst) {
  DialogDescriptor* dialog = DialogFindById(inst, kDialogChapter);
  if (dialog == nullptr) return 1;
  std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[kPageListChars]());
  // The braces zero the tables. The parsers add after the first 0 they find, so they need an empty
  // table to start from.
  auto tables = std::unique_ptr<ChapterPageTables>(new (std::nothrow) ChapterPageTables{});
  if (text == nullptr || tables == nullptr) return 1;
  if (!ReadPageListText(inst, dialog, text.get())) return 1;
  text[kPageListChars - 1] = 0;
  // Comes before parsing because ReadNumber stops quietly at a foreign character: "12x" would
  // otherwise be read as page 12.
  if (ChapterCheckPageChars(inst, dialog, text.get())) return 1;
  const int n = ChapterParsePageList(inst, tables.get(), text.get());
  // 0 is an empty list and -1 a refused one. Either way the chapters already stored stay as they
  // are.
  if (n <= 0) return 1;
  SortChapterPages(tables.get(), n, ItemCode(inst, Item::wdmChapterKind));
  uint32_t pages[kChapterTableSlots] = {};
  // Copies all slots, not just n, so the array passed on is also ended by zeros.
  for (int i = 0; i < kChapterTableSlots; ++i) pages[i] = static_cast<uint32_t>(tables->pages[i]);
  // The texts go over as one flat block in which row i starts at i * kChapterTextChars.
  UcfChapterApplyPages(inst, dialog, pages, n, &tables->texts[0][0]);
  return 1;
}

uint32_t ChapterGetCount(SettingsInstance* inst) { return ItemCode(inst, Item::wdmChapterNum); }

// Collects the distinct trays of the kind 0 chapters, in list order, into the eight use-tray items
// and stores how many there are. Chapters on trays A, B and A fill two items and store 2. Items
// past that number keep their old values, so wdmChapterTrayNum must be read along with them.
void ChapterAssignUseTrays(SettingsInstance* inst) {
  static constexpr uint32_t kUseTrays[] = {Item::wdmChapterUseTray1, Item::wdmChapterUseTray2,
                                           Item::wdmChapterUseTray3, Item::wdmChapterUseTray4,
                                           Item::wdmChapterUseTray5, Item::wdmChapterUseTray6,
                                           Item::wdmChapterUseTray7, Item::wdmChapterUseTray8};
  constexpr uint32_t kSlots = sizeof kUseTrays / sizeof kUseTrays[0];
  uint32_t codes[kSlots] = {};
  uint32_t found = 0;
  for (int32_t i = 0;; ++i) {
    const ChapterEntry* e = UcfChapterEntry(inst, i);
    // The first unused entry ends the list; entries are expected to be packed from index 0.
    if (e == nullptr || e->page == 0) break;
    if (e->kind != 0) continue;
    // Trays are compared by code, but the item receives the entry's own stored value.
    const uint32_t code = UcfChapterTrayCodeOfValue(inst, e->tray);
    if (std::find(codes, codes + found, code) != codes + found) continue;
    // Only eight trays have an item; a ninth distinct tray is not stored.
    if (found == kSlots) continue;
    codes[found] = code;
    ItemSetValue(inst, kUseTrays[found], static_cast<uint32_t>(static_cast<int32_t>(e->tray)));
    ++found;
  }
  ItemSetValue(inst, Item::wdmChapterTrayNum, found);
}

// Runs every stored chapter through the item rules by lending it the two items for the next
// chapter's tray and print side: the entry's value is set, the rules run, and what they leave is
// written back to the entry. The user's own choices in those items are put back at the end, so any
// new exit from the loop must still reach the last two lines.
void ChapterRevalidateTrays(SettingsInstance* inst) {
  static constexpr uint32_t kUseTrays[] = {Item::wdmChapterUseTray1, Item::wdmChapterUseTray2,
                                           Item::wdmChapterUseTray3, Item::wdmChapterUseTray4,
                                           Item::wdmChapterUseTray5, Item::wdmChapterUseTray6,
                                           Item::wdmChapterUseTray7, Item::wdmChapterUseTray8};
  const uint64_t tray = ItemGetValue(inst, Item::wdmChapterTray);
  const uint64_t print = ItemGetValue(inst, Item::wdmChapterPrint);
  // The stored count may exceed the present maximum, so the smaller of the two bounds the loop.
  const uint32_t count = std::min(ItemCode(inst, Item::wdmChapterMax), ItemCode(inst, Item::wdmChapterNum));
  for (uint32_t i = 0; i < count; ++i) {
    ChapterEntry* e = UcfChapterEntry(inst, static_cast<int32_t>(i));
    if (e == nullptr) break;
    ItemSetValue(inst, Item::wdmChapterTray, static_cast<uint32_t>(static_cast<int32_t>(e->tray)));
    DevmodeRunItemRules(inst, Item::wdmChapterTray);
    const auto newTray = static_cast<int16_t>(ItemGetValue(inst, Item::wdmChapterTray));
    // The rules moved this chapter to another tray. The use-tray item that held the old one
    // follows it, so that the list made by ChapterAssignUseTrays still names the trays in use; the
    // search stops at the first match.
    if (newTray != e->tray) {
      for (uint32_t id : kUseTrays) {
        if (static_cast<int16_t>(ItemGetValue(inst, id)) == e->tray) {
          // Goes through int32_t to keep the sign: a tray of -1 is stored as 0xFFFFFFFF, and the
          // int16_t cast on reading turns it back into -1.
          ItemSetValue(inst, id, static_cast<uint32_t>(static_cast<int32_t>(newTray)));
          break;
        }
      }
      e->tray = newTray;
    }
    // The tray is settled before this, and its item still holds this chapter's tray while the
    // print rules run.
    ItemSetValue(inst, Item::wdmChapterPrint, e->print);
    DevmodeRunItemRules(inst, Item::wdmChapterPrint);
    e->print = static_cast<uint8_t>(ItemGetValue(inst, Item::wdmChapterPrint));
  }
  ItemSetValue(inst, Item::wdmChapterTray, tray);
  ItemSetValue(inst, Item::wdmChapterPrint, print);
}

// Scales column starts laid out on a row 320 wide. A row from 0 to 640 gets 0, 48, 100, 284 and
// 492. Multiplying before dividing keeps the integer result from collapsing to 0.
ChapterColumns ChapterRowColumns(int left, int right) {
  const int w = left + right;
  return ChapterColumns{{left, w * 24 / 320, w * 50 / 320, w * 142 / 320, w * 246 / 320}};
}

namespace {

// Commands 301 and 302: asked over dialog 1044 first.
int ConfirmOverChapterDialog(SettingsInstance* inst, uint16_t message) {
  return DlgMessageOkCancel(inst, ChapterDialogWindow(inst, nullptr), message) == IDOK;
}

// The row chosen in the chapter dialog's list, or -1.
int32_t SelectedChapterRow(SettingsInstance* inst) {
  DialogDescriptor* dialog = DialogFindById(inst, kDialogChapter);
  ControlDescriptor* list = dialog != nullptr ? DialogFindControlById(inst, dialog, kControlChapterList) : nullptr;
  if (list == nullptr || list->hwnd == nullptr) return -1;
  // LB_GETCURSEL answers LB_ERR, which is -1, when no row is chosen, so it needs no mapping.
  return static_cast<int32_t>(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0));
}

// Every row of the list is drawn from the chapter array: once the array
// changed, the list is drawn again.
void RepaintChapterList(SettingsInstance* inst) {
  DialogDescriptor* dialog = DialogFindById(inst, kDialogChapter);
  ControlDescriptor* list = dialog != nullptr ? DialogFindControlById(inst, dialog, kControlChapterList) : nullptr;
  if (list != nullptr && list->hwnd != nullptr) InvalidateRect(list->hwnd, nullptr, TRUE);
}

// The state block of the row: the undo copy of the chapter list.
UcfChapterListCopy** UndoSlot(void* state) { return static_cast<UcfChapterListCopy**>(state); }

// Answers for the delete button alone: it is disabled unless the chosen row holds a chapter. For
// other controls it returns 0 and changes nothing.
int ChapterEnableQuery(SettingsInstance* inst, UcfEnableQueryData* query) {
  auto* control = reinterpret_cast<ControlDescriptor*>(static_cast<uintptr_t>(query->control));
  auto* page = reinterpret_cast<DialogDescriptor*>(static_cast<uintptr_t>(query->page));
  if (control == nullptr || control->controlId != kControlDelete) return 0;
  ControlDescriptor* list = page != nullptr ? DialogFindControlById(inst, page, kControlChapterList) : nullptr;
  LRESULT row = LB_ERR;
  if (list != nullptr && list->hwnd != nullptr) row = SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0);
  // A row's index in the list is the index of its entry in the chapter array. With no list or no
  // selection, row stays negative and the array is not asked.
  const ChapterEntry* e = row >= 0 ? UcfChapterEntry(inst, static_cast<int32_t>(row)) : nullptr;
  if (e == nullptr || e->page == 0) {
    control->state = static_cast<uint16_t>(control->state | kStateDisabledBit);
    // Set only when the button is disabled; for a used row the state is left as it was found.
    query->answered = 1;
  }
  return 1;
}

}  // namespace

// Handles apply (300), delete (301) and clear (302); other commands go to the settings library's
// handler with the same state block. Delete and clear act and repaint only after OK in the message
// box.
int ChapterHandleCommand(SettingsInstance* instance, uint16_t command, void* state) {
  switch (command) {
    case 300:
      ChapterApplyPageList(instance);
      RepaintChapterList(instance);
      return 1;
    case 301:
      if (ConfirmOverChapterDialog(instance, kStringChapterConfirmDelete)) {
        UcfChapterDeleteAt(instance, SelectedChapterRow(instance));
        RepaintChapterList(instance);
      }
      return 1;
    case 302:
      if (ConfirmOverChapterDialog(instance, kStringChapterConfirmClear)) {
        UcfChapterClear(instance);
        RepaintChapterList(instance);
      }
      return 1;
    default:
      return UcfChapterCommand(instance, command, state);
  }
}

namespace {

constexpr uint16_t kPageCoverMark = 1042;
constexpr uint16_t kControlCoverChapterList = 2813;
constexpr uint16_t kControlTrayCombo = 2771;
constexpr size_t kCellChars = 260;
constexpr uint16_t kControlChapterCheck = 2726;
// ChapterWarnMainTray gives no warning when the main paper source has this value.
constexpr uint64_t kSourceAutomatic = 7;

// String ids for the kind column and the kind combo. 0 means no text, and DrawChapterItem then
// leaves the cell empty. A new kind needs a case here, or its rows show no kind.
uint16_t KindString(uint8_t kind) {
  switch (kind) {
    case 0: return 906;
    case 1: return 907;
    case 2: return 908;
    case kChapterKindRange: return 13535;
    default: return 0;
  }
}

// As KindString, for the print side: 0 to 2 have a text. FillValueCombo is given 3 as the count
// for it, so the two must change together.
uint16_t PrintString(uint8_t print) {
  switch (print) {
    case 0: return 915;
    case 1: return 909;
    case 2: return 910;
    default: return 0;
  }
}

void Cell(HDC dc, int x, const RECT& row, const WCHAR* text) {
  RECT clip = row;
  // Only the left edge moves to the column; the rectangle still reaches to the right end of the
  // row, not to the next column.
  clip.left = x;
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  RowDrawText(dc, x, clip, text, n);
}

// out has no size check: it needs up to 12 characters, for a sign, ten digits and the terminator.
// The caller passes a cell of kCellChars.
void NumberText(WCHAR* out, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  size_t i = 0;
  for (; buf[i] != 0; ++i) out[i] = static_cast<WCHAR>(buf[i]);
  out[i] = 0;
}

void VerticalLine(HDC dc, int x, const RECT& row) {
  // One pixel left of the column start, so the line does not touch the first character of the
  // text.
  MoveToEx(dc, x - 1, row.top, nullptr);
  LineTo(dc, x - 1, row.bottom);
}

}  // namespace

// Draws a row straight from the chapter array: number, page or range, kind, tray and print side. A
// row without a chapter shows just its number and the grid. Returns 1 when the item was dealt with
// and 0 without an item.
int DrawChapterItem(SettingsInstance* inst, DialogDescriptor* page, const DRAWITEMSTRUCT* item) {
  if (item == nullptr) return 0;
  // When nothing but the focus changed, the contents are left alone and just the focus is redrawn.
  if (!RowNeedsDrawing(item)) {
    RowDrawFocus(item);
    return 1;
  }
  HDC dc = item->hDC;
  const RECT& row = item->rcItem;
  // On page 1042 the list is a view of the chapters, so its rows take the read-only colours.
  const bool readOnly = page != nullptr && page->dialogId == kPageCoverMark;
  // The colours must be handed back through RowColoursEnd, so no return may be added between the
  // two calls.
  const RowColours colours = RowColoursBegin(dc, readOnly, (item->itemState & ODS_SELECTED) != 0);
  const ChapterColumns cols = ChapterRowColumns(row.left, row.right);
  const auto r = static_cast<int32_t>(item->itemID);
  const ChapterEntry* e = UcfChapterEntry(inst, r);
  const bool used = e != nullptr && e->page != 0;
  WCHAR cell[kCellChars] = {};
  NumberText(cell, r + 1);
  Cell(dc, cols.x[0], row, cell);
  // The one buffer serves all columns. It is emptied before each, or a column without a text of
  // its own would repeat the previous one.
  cell[0] = 0;
  if (used && e->kind == kChapterKindRange) {
    for (int i = 0; i < kChapterTextChars && e->range[i] != 0; ++i) cell[i] = e->range[i], cell[i + 1] = 0;
  } else if (used) {
    NumberText(cell, e->page);
  }
  Cell(dc, cols.x[1], row, cell);
  cell[0] = 0;
  if (used && KindString(e->kind) != 0) ResLoadString(inst, KindString(e->kind), cell, kCellChars, 0);
  Cell(dc, cols.x[2], row, cell);
  // Kinds 1 and 2 leave both the tray and the print cell empty.
  const bool trayShown = used && (e->kind == 0 || e->kind == kChapterKindRange);
  cell[0] = 0;
  if (trayShown) {
    ControlDescriptor* combo = DialogFindControlById(inst, nullptr, kControlTrayCombo);
    const uint64_t stored = static_cast<uint32_t>(static_cast<int32_t>(e->tray));
    // The entry holds the tray as a stored value, while the text is found by option code, so the
    // value is mapped through the tray combo's setting. Without that combo or its setting, the
    // stored value itself serves as the string id.
    const uint64_t code = combo != nullptr && combo->item != nullptr ? ItemMapToCode(inst, combo->item, stored) : stored;
    ResLoadString(inst, static_cast<uint32_t>(code), cell, kCellChars, 0);
  }
  Cell(dc, cols.x[3], row, cell);
  cell[0] = 0;
  if (trayShown && PrintString(e->print) != 0) ResLoadString(inst, PrintString(e->print), cell, kCellChars, 0);
  Cell(dc, cols.x[4], row, cell);
  // Starts at 1 because the first column has no line on its left.
  for (int c = 1; c < 5; ++c) VerticalLine(dc, cols.x[c], row);
  MoveToEx(dc, row.left, row.bottom - 1, nullptr);
  LineTo(dc, row.right, row.bottom - 1);
  RowColoursEnd(dc, colours);
  RowDrawFocus(item);
  return 1;
}

namespace {

// Serves the chapter list of dialog 1044 and the one on page 1042, which share the array and the
// drawing.
int ChapterListHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* list, UINT message,
                       WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
      return DrawChapterItem(inst, page, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_INITDIALOG: {
      if (list->hwnd == nullptr) return 1;
      SendMessageW(list->hwnd, LB_RESETCONTENT, 0, 0);
      // The array is brought into line with the settings before any row is drawn from it.
      UcfRevalidateChapters(inst);
      // Every row is drawn from the chapter array: the row texts do not matter.
      const uint32_t rows = ItemCode(inst, Item::wdmChapterMax);
      for (uint32_t i = 0; i < rows; ++i) SendMessageW(list->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
      SendMessageW(list->hwnd, LB_SETCURSEL, 0, 0);
      InvalidateRect(list->hwnd, nullptr, TRUE);
      return 1;
    }
    case WM_COMMAND:
      // Whether the delete button is enabled depends on the chosen row (see ChapterEnableQuery),
      // so the page is refreshed when the choice moves.
      if (HIWORD(wParam) == LBN_SELCHANGE) PageRefresh(inst, page, 1);
      return 0;
    default:
      return 0;
  }
}

// Chapters on the main paper source's tray: a warning only.
void ChapterWarnMainTray(SettingsInstance* inst, DialogDescriptor* page) {
  const uint64_t source = ItemGetValue(inst, Item::dmDefaultSource);
  if (ChapterGetCount(inst) == 0 || source == kSourceAutomatic) return;
  for (int32_t i = 0; const ChapterEntry* e = UcfChapterEntry(inst, i); ++i) {
    // The tray is widened with its sign to 32 bits and then with zeros to 64, as it is when stored
    // in an item: -1 compares as 0xFFFFFFFF, not as 64 one bits.
    if (static_cast<uint64_t>(static_cast<uint32_t>(static_cast<int32_t>(e->tray))) == source) {
      // One match is enough: the message is shown once, however many chapters use that tray.
      DlgMessageOk(inst, page->hwnd, kStringChapterMainTray);
      return;
    }
  }
}

// The tray labels of the chapter and cover dialogs: which painter, with the
// tray of the label's own setting.
struct LabelRow {
  uint16_t controlId;
  int (*paint)(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, UINT, int);
};
// Labels 2462 and 2463 stand in both tables with the same painters, as both groups of dialogs have
// them.
constexpr LabelRow kChapterLabels[] = {
    {2772, &CtrlPaintTrayLabelFull}, {2462, &CtrlPaintTrayLabelFull}, {2782, &CtrlPaintTrayLabelPaper},
    {2463, &CtrlPaintTrayLabelText}};
constexpr LabelRow kCoverLabels[] = {
    {2458, &CtrlPaintTrayLabelFull},  {2462, &CtrlPaintTrayLabelFull},  {2518, &CtrlPaintTrayLabelFull},
    {2754, &CtrlPaintTrayLabelFull},  {2847, &CtrlPaintTrayLabelFull},  {2459, &CtrlPaintTrayLabelPaper},
    {2519, &CtrlPaintTrayLabelPaper}, {2760, &CtrlPaintTrayLabelPaper}, {2848, &CtrlPaintTrayLabelPaper},
    {2463, &CtrlPaintTrayLabelText}};

// True when the control is one of the table's labels, with the painter's answer in result; false
// tells the caller to go on with its other controls. The painter gets every message of the label
// and sorts them out itself.
template <size_t N>
bool PaintLabel(const LabelRow (&rows)[N], SettingsInstance* inst, DialogDescriptor* page,
                ControlDescriptor* control, UINT message, int* result) {
  for (const LabelRow& row : rows) {
    if (row.controlId != control->controlId) continue;
    const int tray = static_cast<int>(UcfChapterTrayCode(CtrlGetValue(inst, control)));
    *result = row.paint(inst, page, control, message, tray);
    return true;
  }
  return false;
}

// "   " and the suffix string after an option's text.
void AppendSuffix(SettingsInstance* inst, WCHAR* text, size_t size, uint16_t suffix) {
  // Each step tests n + 1 < size to keep the last place for the terminator, so a long option text
  // loses its suffix but stays terminated. A text of 10 characters in a buffer of 260 puts the
  // suffix at index 13, with 247 places left.
  size_t n = 0;
  while (n + 1 < size && text[n] != 0) ++n;
  for (int i = 0; i < 3 && n + 1 < size; ++i) text[n++] = u' ';
  text[n] = 0;
  if (n + 1 < size) ResLoadString(inst, suffix, text + n, static_cast<int>(size - n), 0);
}

// The combo emptied and filled from its node's options that the rules do
// not hide: the option's text, a suffix where suffixOf gives one (from the
// option code and its stored value), the option code as row data. Then the
// combo selects its item's value.
template <typename SuffixOf>
void FillTrayCombo(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* combo, SuffixOf suffixOf) {
  SendMessageW(combo->hwnd, CB_RESETCONTENT, 0, 0);
  // Without a node there are no options to offer, and the combo stays empty.
  if (combo->node != nullptr) {
    for (ImageRef option = ImageRef(combo->node).Ref(ImgFeature::kOptions); option;
         option = option.Ref(ImgOption::kNext)) {
      const uint16_t code = CtrlOptionValue(combo->node, option.address(), nullptr);
      // Code 0 ends the options even if the chain has a next link.
      if (code == 0) break;
      if (CondIsOptionHidden(combo->node, code, inst) != 0) continue;
      const uint64_t value = ItemMapFromCode(inst, combo->item, code);
      WCHAR text[kCellChars] = {};
      ResLoadString(inst, code, text, kCellChars, 0);
      if (const uint16_t suffix = suffixOf(code, value); suffix != 0) AppendSuffix(inst, text, kCellChars, suffix);
      const LRESULT row = SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      // The code is attached to the row number CB_ADDSTRING returned, not to a running count,
      // since hidden options leave gaps and a sorted combo may insert anywhere.
      if (row >= 0) SendMessageW(combo->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(row), code);
    }
  }
  CtrlKindComboSelectValue(inst, page, combo);
}

// Bit n of the mask stands for tray code n: mask 0x10 is true for code 4. Codes of 64 and up are
// refused first, as shifting by them is undefined.
bool BitOfTray(uint64_t mask, uint32_t trayCode) { return trayCode < 64 && ((mask >> trayCode) & 1u) != 0; }

constexpr uint16_t kControlKindCombo = 2781;
constexpr uint16_t kControlPrintCombo = 2791;
constexpr uint16_t kControlMediaCombo = 21523;

// The chapter dialog's choices for the next pages added: kind, tray and
// print side (items 1002-1004), and the chapter media type (item 407).
// Their controls' keywords name no setting item, so the choices are kept
// here, each row's data being the value its item takes.
uint32_t ChapterChoiceItem(uint16_t controlId) {
  switch (controlId) {
    case kControlKindCombo: return Item::wdmChapterKind;
    case kControlTrayCombo: return Item::wdmChapterTray;
    case kControlPrintCombo: return Item::wdmChapterPrint;
    case kControlMediaCombo: return Item::zdmChapterMediaType;
    default: return 0;
  }
}

// The row whose data is the item's value is selected; none when no row has it.
void SelectChoiceOfItem(SettingsInstance* inst, ControlDescriptor* combo) {
  const uint64_t value = ItemGetValue(inst, ChapterChoiceItem(combo->controlId));
  const LRESULT rows = SendMessageW(combo->hwnd, CB_GETCOUNT, 0, 0);
  // CB_ERR doubles as the answer for no match: sent with CB_SETCURSEL, -1 clears the selection. If
  // several rows have the value, the first is taken.
  LRESULT chosen = CB_ERR;
  for (LRESULT row = 0; row < rows && chosen == CB_ERR; ++row) {
    if (static_cast<uint64_t>(SendMessageW(combo->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(row), 0)) == value) {
      chosen = row;
    }
  }
  SendMessageW(combo->hwnd, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// Kinds 0-3 and print sides 0-2 by the texts the chapter list shows them with.
void FillValueCombo(SettingsInstance* inst, ControlDescriptor* combo, uint16_t (*textOf)(uint8_t), uint8_t count) {
  SendMessageW(combo->hwnd, CB_RESETCONTENT, 0, 0);
  for (uint8_t value = 0; value < count; ++value) {
    WCHAR text[kCellChars] = {};
    ResLoadString(inst, textOf(value), text, kCellChars, 0);
    const LRESULT row = SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (row >= 0) SendMessageW(combo->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(row), value);
  }
  SelectChoiceOfItem(inst, combo);
}

// A row of one of the four combos (they are owner-drawn): its text.
int DrawChoiceRow(const ControlDescriptor* combo, const DRAWITEMSTRUCT* item) {
  if (item == nullptr || item->hwndItem != combo->hwnd) return 0;
  // An owner-drawn combo without a selection asks for item -1; that draws nothing but the focus.
  if (RowNeedsDrawing(item) && static_cast<int>(item->itemID) >= 0) {
    WCHAR text[kCellChars] = {};
    // CB_GETLBTEXT takes no buffer size, so the length is asked first. A text that would not fit
    // with its terminator is left empty.
    if (SendMessageW(combo->hwnd, CB_GETLBTEXTLEN, item->itemID, 0) < static_cast<LRESULT>(kCellChars)) {
      SendMessageW(combo->hwnd, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    }
    const bool disabled = (combo->state & kStateDisabledBit) != 0 || (item->itemState & ODS_DISABLED) != 0;
    const RowColours colours = RowColoursBegin(item->hDC, disabled, (item->itemState & ODS_SELECTED) != 0);
    uint32_t count = 0;
    while (count < kCellChars && text[count] != 0) ++count;
    RowDrawText(item->hDC, item->rcItem.left + 2, item->rcItem, text, count);
    RowColoursEnd(item->hDC, colours);
  }
  RowDrawFocus(item);
  return 1;
}

// A row chosen in one of the four combos: its data into the combo's item.
int ChapterChoiceCommand(SettingsInstance* inst, ControlDescriptor* combo, WPARAM wParam) {
  if (HIWORD(wParam) != CBN_SELCHANGE || combo->hwnd == nullptr) return 0;
  const LRESULT row = SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0);
  // The notification was meant for this combo, so it counts as handled even without a chosen row,
  // and the item keeps its value.
  if (row < 0) return 1;
  const LRESULT data = SendMessageW(combo->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  if (data != CB_ERR) ItemSetValue(inst, ChapterChoiceItem(combo->controlId), static_cast<uint64_t>(data));
  return 1;
}

// Combo 2771: the device's default chapter trays 1-3 (as far as the chapter
// tray maximum reaches) and the separator trays of each get suffix 912, 913
// or 914.
int ChapterTrayCombo(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* combo) {
  if (combo->hwnd == nullptr) return 1;
  struct Default {
    uint32_t tray;
    uint32_t separators;
    uint64_t reportedBit;
    uint16_t suffix;
  };
  static constexpr Default kDefaults[] = {
      {Item::zdmChapterDefTray1, Item::zdmTrayChapterSep1, 4, 912},
      {Item::zdmChapterDefTray2, Item::zdmTrayChapterSep2, 8, 913},
      {Item::zdmChapterDefTray3, Item::zdmTrayChapterSep3, 16, 914},
  };
  const uint64_t trayMax = ItemGetValue(inst, Item::wdmChapterTrayMax);
  const uint64_t reported = ItemGetValue(inst, Item::zdmBidiFunc);
  FillTrayCombo(inst, page, combo, [&](uint16_t code, uint64_t value) -> uint16_t {
    for (uint64_t i = 0; i < std::size(kDefaults); ++i) {
      const Default& d = kDefaults[i];
      // A default tray beyond the chapter tray maximum counts as 0: with a maximum of 2 the third
      // is not read. Its separator trays are still looked up.
      const uint64_t tray = trayMax > i ? ItemGetValue(inst, d.tray) : 0;
      // Either ground gives the suffix: the option is the default tray and the device reported it,
      // or the option's tray code is set in the separator mask. The first of the three entries
      // that fits decides, so an option gets one suffix at most.
      if ((value == tray && (reported & d.reportedBit) != 0) ||
          BitOfTray(ItemGetValue(inst, d.separators), UcfChapterTrayCode(code))) {
        return d.suffix;
      }
    }
    return 0;
  });
  return 1;
}

}  // namespace

// Fills a combo and marks the option equal to defaultItem's value, provided markBit is set in
// zdmBidiFunc; without that bit no option is marked. A combo with no setting or window is left as
// it is, and the result is 1 in every case.
int TrayComboWithDefault(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* combo,
                         uint32_t defaultItem, uint32_t markBit, uint16_t suffix) {
  if (inst == nullptr || combo == nullptr || combo->item == nullptr || combo->hwnd == nullptr) return 1;
  const bool reported = (ItemGetValue(inst, Item::zdmBidiFunc) & markBit) != 0;
  const uint64_t deviceDefault = ItemGetValue(inst, defaultItem);
  FillTrayCombo(inst, page, combo, [&](uint16_t, uint64_t value) -> uint16_t {
    return reported && value == deviceDefault ? suffix : 0;
  });
  return 1;
}

namespace {

// Dialogs 1030, 1031, 1043 and 4014: the tray combos, each marking the
// device's default tray of its kind, and the tray labels.
int CoverTrayHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message) {
  if (control == nullptr) return 0;
  struct Combo {
    uint16_t controlId;
    uint32_t defaultItem;
    uint32_t markBit;
    uint16_t suffix;
  };
  // The mark bits 1, 2 and 64 belong to the same item, zdmBidiFunc, whose bits 4, 8 and 16
  // ChapterTrayCombo uses; a new entry must not reuse one for another meaning.
  static constexpr Combo kCombos[] = {{2440, Item::zdmCoverDefTray, 1, 916},
                                      {2752, Item::zdmCoverDefTray, 1, 916},
                                      {2443, Item::zdmMPDefTray, 2, 911},
                                      {2846, Item::zdmReverseCoverDefTray, 64, 919}};
  for (const Combo& c : kCombos) {
    if (c.controlId != control->controlId) continue;
    return message == WM_INITDIALOG ? TrayComboWithDefault(inst, page, control, c.defaultItem, c.markBit, c.suffix)
                                    : 0;
  }
  int result = 0;
  if (PaintLabel(kCoverLabels, inst, page, control, message, &result)) return result;
  return 0;
}

// The four choice combos of dialog 1044: filled at its start, each keeping
// its choice. The tray combo's own item, where a model gives it one, keeps
// the choice as the combo kind does.
int ChapterChoiceHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
  // True when no setting is bound to the combo, so that its choice has to be loaded, drawn and
  // stored here. A combo with a setting gets 0 for drawing and commands.
  const bool own = control->item == nullptr && page->dialogId == kDialogChapter;
  if (message == WM_INITDIALOG) {
    if (control->hwnd == nullptr) return 1;
    switch (control->controlId) {
      case kControlTrayCombo:
        // Filled whether or not it has its own setting, because the suffixes are needed in both
        // cases.
        ChapterTrayCombo(inst, page, control);
        break;
      case kControlKindCombo:
        if (own) FillValueCombo(inst, control, KindString, kChapterKindRange + 1);
        return own ? 1 : 0;
      case kControlPrintCombo:
        if (own) FillValueCombo(inst, control, PrintString, 3);
        return own ? 1 : 0;
      // The remaining combo is the media type: the node's options without any suffix.
      default:
        if (!own) return 0;
        FillTrayCombo(inst, page, control, [](uint16_t, uint64_t) -> uint16_t { return 0; });
        break;
    }
    // Runs after the filling, which ends with a selection by the combo's own setting; for a combo
    // without one, the item from ChapterChoiceItem decides instead.
    if (own) SelectChoiceOfItem(inst, control);
    return 1;
  }
  if (own && message == WM_DRAWITEM) return DrawChoiceRow(control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  return own && message == WM_COMMAND ? ChapterChoiceCommand(inst, control, wParam) : 0;
}

// Routes one control's message on pages 1042 and 1044. Labels are tried first, and the rest goes
// by control id. Returning 0 means the message was not consumed, even where something was done on
// the way.
int ChapterPageHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                       WPARAM wParam, LPARAM lParam) {
  if (control == nullptr) return 0;
  int painted = 0;
  if (PaintLabel(kChapterLabels, inst, page, control, message, &painted)) return painted;
  switch (control->controlId) {
    case kControlPageList:
      if (message == WM_INITDIALOG && page->dialogId == kDialogChapter && control->hwnd != nullptr) {
        // No setting holds this text, so the edit starts empty each time the dialog opens.
        SetWindowTextW(control->hwnd, u"");
      }
      return 0;
    case kControlChapterList:
    case kControlCoverChapterList:
      return ChapterListHandler(inst, page, control, message, wParam, lParam);
    case kControlTrayCombo:
    case kControlKindCombo:
    case kControlPrintCombo:
    case kControlMediaCombo:
      return ChapterChoiceHandler(inst, page, control, message, wParam, lParam);
    case kControlChapterCheck:
      // The warning comes when the box has just been ticked; unticking it stays silent.
      if (message == WM_COMMAND && page->dialogId == kPageCoverMark && control->hwnd != nullptr &&
          SendMessageW(control->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        ChapterWarnMainTray(inst, page);
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// Entry point for control messages: pages 1042 and 1044 go to the chapter handler, the four cover
// dialogs to CoverTrayHandler, and any other page gets 0. page must be set, while control may be
// null and is checked again further on.
int ChapterHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam, void*) {
  if (page == nullptr) return 0;
  // The engine offers a page's command to every control: each takes its own.
  if (control != nullptr && message == WM_COMMAND && LOWORD(wParam) != control->controlId) return 0;
  if (page->dialogId == kPageCoverMark || page->dialogId == kDialogChapter) {
    return ChapterPageHandler(instance, page, control, message, wParam, lParam);
  }
  switch (page->dialogId) {
    case 1030:
    case 1031:
    case 1043:
    case 4014:
      return CoverTrayHandler(instance, page, control, message);
    default:
      return 0;
  }
}

// Keeps one undo copy of the chapter list in the state block across the row's events. After each
// UcfChapterRestoreList call the slot is cleared or given a new copy, so an old pointer is not
// used twice. Events without a case go to the settings library.
int ChapterHandleEvent(SettingsInstance* instance, uint32_t event, void* data, void* state) {
  switch (event) {
    case kUcfEventStart:
      // Sets the slot without looking at its old content, which has no meaning yet, so this event
      // has to come before the others.
      if (state != nullptr) *UndoSlot(state) = nullptr;
      return 0;
    case kUcfEventEnd:
      if (state != nullptr && *UndoSlot(state) != nullptr) {
        UcfChapterRestoreList(instance, *UndoSlot(state), 0);
        *UndoSlot(state) = nullptr;
      }
      return 0;
    case kUcfEventPushUndo:
      // A copy of the whole list block, its capacity with it, so that a
      // maximum changed in between never makes the copy too small.
      if (state != nullptr && instance != nullptr && instance->state != nullptr &&
          instance->state->chapterList != nullptr) {
        // There is one level of undo: a second push gives up the earlier copy and keeps the newer
        // list.
        if (*UndoSlot(state) != nullptr) UcfChapterRestoreList(instance, *UndoSlot(state), 0);
        *UndoSlot(state) = UcfChapterCopyList(instance);
      }
      return 0;
    case kUcfEventPopUndo:
      if (state != nullptr && *UndoSlot(state) != nullptr) {
        // The last argument is 1 here alone, where the list is to be rolled back; the other calls
        // pass 0 to give up a copy.
        UcfChapterRestoreList(instance, *UndoSlot(state), 1);
        // The copy stays until event 2, as a later roll-back may need it again.
        *UndoSlot(state) = UcfChapterCopyList(instance);
      }
      return 0;
    case kUcfEventEnableQuery:
      return data != nullptr ? ChapterEnableQuery(instance, static_cast<UcfEnableQueryData*>(data)) : 0;
    case kUcfEventSubDialogButton: {
      // data is an array of 64-bit values: the first holds the address of the dialog's descriptor,
      // the third the id of the button pressed.
      const auto* d = static_cast<const uint64_t*>(data);
      const auto* page = d != nullptr ? reinterpret_cast<const DialogDescriptor*>(static_cast<uintptr_t>(d[0])) : nullptr;
      if (page == nullptr || page->dialogId != kDialogChapter) return 0;
      if (d[2] == IDOK) {
        // The use-tray items are worked out once the user has accepted the list, not after each
        // edit in the dialog.
        ChapterAssignUseTrays(instance);
      } else if (d[2] == IDCANCEL && instance->state != nullptr) {
        // Cancel sets the chapter count back to the one kept in the instance state.
        ItemSetValue(instance, Item::wdmChapterNum, static_cast<uint32_t>(instance->state->chapterPreviousCount));
      }
      return 0;
    }
    case kUcfEventItemVeto:
      // Answered here with 0, so this event does not reach the settings library through the
      // default case.
      return 0;
    case kUcfEventRevalidateChapters:
      ChapterRevalidateTrays(instance);
      return 1;
    default:
      return UcfChapterEvent(instance, event, data, state);
  }
}
