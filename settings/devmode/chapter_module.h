// The chapters and cover media feature module (row 4 of the feature-module
// table): the instance's chapter list, its keys in the settings INI and in
// setting files, the merge of new chapter pages, the trays chapters use, the
// device-query answers about chapter trays, and the copy of one cover-media
// type to the other cover and insert media items.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;

// One chapter: page 0 marks an empty entry, which ends the list.
struct ChapterEntry {
  int16_t page;
  int16_t tray;    // stored value of wdmChapterTray
  uint8_t kind;    // wdmChapterKind; kChapterKindRange: a page range
  uint8_t print;   // wdmChapterPrint
  WCHAR range[16];  // range entries: first page, "-", last page
};
static_assert(sizeof(ChapterEntry) == 38);

constexpr uint8_t kChapterKindRange = 3;
constexpr int32_t kChapterPageMax = 32767;

// Fields of UcfChapterKeyName and the read and write helpers.
constexpr int kChapterFieldPage = 1;
constexpr int kChapterFieldTray = 2;
constexpr int kChapterFieldKind = 3;
constexpr int kChapterFieldPrint = 4;
constexpr int kChapterFieldRange = 5;

// Where the selected chapter index (signed 32-bit) lies in the caller's
// record attached to the instance (the settings API's handle state).
constexpr size_t kCallerStateChapterIndexOffset = 20;

// Flag of a load that reads the language section instead of the printer
// section (a setting-file transfer of model values).
constexpr uint32_t kChapterReadLanguage = 8;

// Answers of UcfChapterMergePages besides 0 (applied) and 1 (refused).
constexpr int kChapterTooManyTrays = 10066;
constexpr int kChapterPrintConflict = 10068;

// Data of event 24: the setting-file transfer's flags and file.
struct UcfTransferDoneData {
  uint64_t flags;
  uint64_t file;  // const WCHAR*
};
static_assert(sizeof(UcfTransferDoneData) == 16);

// 1 for the chapter items 996 to 1009.
int UcfIsChapterItem(uint64_t id);

// Entry i of the list, or none when i is outside 0 .. wdmChapterNum - 1 or
// the array cannot be had. The array holds wdmChapterMax + 1 entries; when
// the maximum changes it is made again (keeping what fits) and
// wdmChapterNum is cut to the maximum.
ChapterEntry* UcfChapterEntry(SettingsInstance* instance, int32_t index);

// Key of one field of entry index ("wdmChapterPage%d" ... with index + 1).
void UcfChapterKeyName(SettingsInstance* instance, WCHAR* out, int chars, int32_t index, int field);
// Writes one field of entry index into the printer section of the INI file
// (none: the printer's settings INI): 1 written, 0 not.
int UcfChapterWriteInt(SettingsInstance* instance, const WCHAR* iniFile, int32_t index, int field, int32_t value);
int UcfChapterWriteText(SettingsInstance* instance, const WCHAR* iniFile, int32_t index, int field,
                        const WCHAR* text);
// The number after the '-' of a range text of at most chars characters, or
// the text's own number when it has no '-'; 0 when there is none.
int32_t UcfChapterRangeEnd(const WCHAR* text, size_t chars);

// Reads the entries below wdmChapterNum from the INI file (none: the
// printer's settings INI; flag 8: its language section) and clears the
// others. A stored page outside 1 to 32767 or not above the page before it,
// or a kind, print or tray that does not fit its field, ends the list there
// and wdmChapterNum becomes the number read. Returns wdmChapterNum as it was.
int32_t UcfChapterLoad(SettingsInstance* instance, const WCHAR* iniFile, uint32_t flags);
// Writes the entries below wdmChapterNum into the printer section under the
// settings mutex; an empty entry cuts wdmChapterNum to its index. 0 written,
// 1 when the mutex or the INI could not be had (nothing written).
int UcfChapterSave(SettingsInstance* instance, const WCHAR* iniFile);

// Applies the zero-terminated ascending page list: 0 applied, 1 refused.
int UcfChapterApplyPages(SettingsInstance* instance, DialogDescriptor* page, const uint32_t* pages, int flag,
                         const WCHAR* ranges);
// Stores the chapter index that UcfChapterDelete removes in the caller's
// record attached to the instance: 1 stored, 0 when none is attached.
int UcfChapterSelect(SettingsInstance* instance, int32_t index);
// Removes the entry at the selected chapter index of the caller's record:
// 0 done, 1 not done (no record, an index outside the list, no chapter list
// control).
int UcfChapterDelete(SettingsInstance* instance);
// Removes the entry at index (the row chosen in the chapter list of the
// chapter dialog): 0 done, 1 not done (an index outside the list, no chapter
// list control).
int UcfChapterDeleteAt(SettingsInstance* instance, int32_t index);
// Clears every entry: 0.
int UcfChapterClear(SettingsInstance* instance);
// One field of chapter entry index (field 1 page, 2 tray, 3 kind, 5 range,
// any other print) from the INI file (none: the printer's settings INI).
int32_t UcfChapterReadInt(SettingsInstance* instance, const WCHAR* iniFile, int32_t index, int field, int flags);
int UcfChapterReadText(SettingsInstance* instance, const WCHAR* iniFile, int32_t index, int field, int flags,
                       WCHAR* out, int chars);
// 0 when the entries agree, 1 when one differs or an array is missing.
int UcfChapterCompare(SettingsInstance* instance, const void* a, const void* b);
// Frees the instance's chapter list (the array behind UcfChapterEntry).
void UcfChapterFreeList(SettingsInstance* instance);

// A copy of the instance's chapter list block (its capacity and every
// entry), made for a roll-back; none when the list cannot be had or there
// is no memory for the copy.
struct UcfChapterListCopy;
UcfChapterListCopy* UcfChapterCopyList(SettingsInstance* instance);
// The entries of a copy (wdmChapterMax + 1 of them as it was), or none.
const ChapterEntry* UcfChapterCopyEntries(const UcfChapterListCopy* copy);
// With restore the copy becomes the instance's list again, capacity and
// entries as they were; the copy is freed either way.
void UcfChapterRestoreList(SettingsInstance* instance, UcfChapterListCopy* copy, int restore);

// The merge behind UcfChapterApplyPages: 0 applied; 1 refused (a bad page
// list, an overlap with a range, a range from page 1 under a printed cover,
// a full list, no memory); 10066 more distinct chapter trays than allowed;
// 10068 a print-mode conflict on one tray. A refusal leaves the list, the
// chapter tray count and the use-tray items as they were.
int UcfChapterMergePages(SettingsInstance* instance, const uint32_t* pages, const WCHAR* ranges);

// Tray group of a tray option code (0 when the code is not listed), and of
// a stored value of wdmChapterTray.
uint32_t UcfChapterTrayCode(uint64_t optionCode);
// 1 when the tray table lists the tray option code (code 2, tray 0, among them).
int UcfChapterTrayListed(uint64_t optionCode);
uint32_t UcfChapterTrayCodeOfValue(SettingsInstance* instance, int32_t trayValue);

// Event 8: whether the device's tray flags serve chapter kind 0 to 3.
int UcfChapterTrayUsed(uint64_t trayFlags, uint64_t kind);
// Event 9: the tray as device default chapter tray 1, 2 or 3 by its flags.
void UcfChapterSetDefaultTray(uint64_t trayFlags, uint64_t tray, uint8_t* mark, SettingsInstance* instance);
// Event 10: the three default chapter trays := the value of device tray 3.
void UcfChapterResetDefaultTrays(SettingsInstance* instance);
// Event 11: every entry's kind, tray and print through the rules of the
// work items 1002 to 1004.
void UcfChapterRevalidate(SettingsInstance* instance);
// Event 12: loads the chapter items and entries once per instance; 1 when
// already loaded, else the result of the load.
int UcfChapterLoadOnce(SettingsInstance* instance);
// Event 13: the load of event 12 while chapter printing is on.
void UcfChapterEnsureLoaded(SettingsInstance* instance);

// The value of one of the media-type items 404, 405, 406, 407, 409 into the
// other four.
void UcfCopyMediaType(SettingsInstance* instance, uint32_t itemId);

// Commands 303 to 307: the media type of item 404, 405, 406, 407, 409 to the
// others. 1 for these, else 0.
int UcfChapterCommand(SettingsInstance* instance, uint16_t command, void* state);
