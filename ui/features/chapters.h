// The chapters and covers row: the page-list parser of the chapter dialog,
// the trays the chapters use and the owner-drawn chapter rows.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;

// The work tables of one page list: numbers end at the first zero; each
// number has a text of 16 characters (kind 3: its range, "%d" or "%d-%d").
constexpr int kChapterTableSlots = 512;
constexpr int kChapterTextChars = 16;
constexpr int32_t kChapterListPageMax = 30000;

constexpr uint16_t kStringChapterBadList = 10073;
constexpr uint16_t kStringChapterTooMany = 10065;
constexpr uint16_t kStringChapterBadChar = 12049;
constexpr uint16_t kStringChapterMainTray = 10074;
constexpr uint16_t kStringChapterConfirmDelete = 10064;
constexpr uint16_t kStringChapterConfirmClear = 12001;

struct ChapterPageTables {
  int32_t pages[kChapterTableSlots];
  WCHAR texts[kChapterTableSlots][kChapterTextChars];
};

// How many numbers a list may hold for a chapter maximum: at most the
// maximum and never more than the table holds beside its terminating zero.
uint32_t ChapterListCapacity(uint32_t chapterMax);

// 1 when the text holds a character other than a digit, ',' and '-'.
int ChapterPageCharsBad(const WCHAR* text);
// 0 when the value is among the numbers before the table's first zero, else 1.
int ChapterPageIsNew(const int32_t* pages, int32_t value);

// The parser. Each returns the number of numbers it added, or -1 with
// *message the string that refuses the list (10073 malformed, 10065 more
// than capacity numbers). The range walks change text in place: what is
// left holds the single pages.
int ChapterExpandRanges(ChapterPageTables* tables, WCHAR* text, uint32_t capacity, uint16_t* message);
int ChapterRangeEntries(ChapterPageTables* tables, WCHAR* text, uint32_t capacity, uint16_t* message);
int ParseChapterPages(ChapterPageTables* tables, const WCHAR* text, uint32_t capacity, uint16_t* message);
// Ranges (kind 3: range entries) and then single pages.
int ChapterParsePageListText(ChapterPageTables* tables, WCHAR* text, uint32_t kind, uint32_t capacity,
                             uint16_t* message);
// Shell sort of the first n numbers (texts move with them for kind 3);
// slots n .. 511 are zeroed.
void SortChapterPages(ChapterPageTables* tables, int n, uint32_t kind);

// The same steps on an instance: the chapter maximum and kind from its
// items, the refusing message shown over dialog 1044 and the focus put back
// into edit 2776.
int ChapterCheckPageChars(SettingsInstance* instance, DialogDescriptor* page, const WCHAR* text);
int ChapterParsePageList(SettingsInstance* instance, ChapterPageTables* tables, WCHAR* text);
// Command 300: the page list of edit 2776 merged into the chapter array.
int ChapterApplyPageList(SettingsInstance* instance);

// The distinct trays of the kind-0 entries into wdmChapterUseTray1 .. 8, in
// entry order, and their number (at most 8) into wdmChapterTrayNum.
void ChapterAssignUseTrays(SettingsInstance* instance);
// Event 11: each entry's tray and print side through the rules of the work
// items wdmChapterTray and wdmChapterPrint (a changed tray also in the
// use-tray item that held it); the kind is kept as stored, and both work
// items get their values back.
void ChapterRevalidateTrays(SettingsInstance* instance);
// Value of wdmChapterNum.
uint32_t ChapterGetCount(SettingsInstance* instance);

// A tray combo of the cover dialogs filled from its node's options; with
// markBit set in the item of reported device defaults, the option whose
// stored value is defaultItem's value gets "   " and the suffix string.
// The combo then selects its value. 1 (also without an item: left as it is).
struct ControlDescriptor;
int TrayComboWithDefault(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* combo,
                         uint32_t defaultItem, uint32_t markBit, uint16_t suffix);

// Row r of chapter list 2800 or 2813 (page 1042: read-only colours): number,
// page or range, kind, tray and print side, each column clipped to the row.
struct DRAWITEMSTRUCT;
int DrawChapterItem(SettingsInstance* instance, DialogDescriptor* page, const DRAWITEMSTRUCT* item);

// Left edges of the five columns of a chapter row whose rectangle runs from
// left to right.
struct ChapterColumns {
  int x[5];
};
ChapterColumns ChapterRowColumns(int left, int right);
