// The user's preset list (row 0 of the feature-module table): look-ups by
// name, the list operations of the preset manager and the enable rules of
// its buttons. The list lives in the printer section of the settings INI:
// "Count", "PresetList%d" (path), "PresetList%dName", "PresetList%dComment".
// Entry 0 holds the driver's defaults: it is never moved, renamed by the
// manager or deleted.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

constexpr int kPresetMaxEntries = 16;
// Item 37's option codes: 118 for none, 119 + index for entries 0-15.
constexpr int kPresetCodeNone = 118;
constexpr int kPresetCodeFirst = 119;
// Text buffers of names, comments and paths read from the list.
constexpr int kPresetTextChars = 1025;

// Controls of the manager 1007.
constexpr uint16_t kPresetManagerList = 2139;
constexpr uint16_t kPresetManagerDelete = 2140;
constexpr uint16_t kPresetManagerRefresh = 2141;
constexpr uint16_t kPresetManagerImport = 2142;
constexpr uint16_t kPresetManagerUp = 2143;
constexpr uint16_t kPresetManagerDown = 2144;
constexpr uint16_t kPresetManagerName = 2145;
constexpr uint16_t kPresetManagerComment = 2146;
constexpr uint16_t kPresetManagerSummary = 2148;
constexpr uint16_t kPresetManagerSave = 2705;

// The first entry whose "Name" equals name exactly (case-sensitive), but
// preferred when that entry is one of the equal ones; -1 when none.
int PresetFindByName(SettingsInstance* instance, const WCHAR* name, int preferred);
// index -1: j of the first pair i < j of entries with equal names. Else the
// text of control 2145 of dialog against every other entry's name: on a
// match index when index > 0, else the matching entry. -1 when none.
int PresetFindDuplicateName(SettingsInstance* instance, HWND dialog, int index);
// PresetFindDuplicateName; a found index is posted to dialog as message
// 32772 (wParam). Returns the index or -1.
int PresetSelectDuplicate(SettingsInstance* instance, HWND dialog, int index);

// Exchanges the values of two keys of section in ini (a missing key reads
// as empty). 1 when both were written.
int PresetSwapKeyValues(const WCHAR* ini, const WCHAR* section, const WCHAR* keyA, const WCHAR* keyB);
// Exchanges path, name and comment of rows a and b (entries 1 .. Count-1)
// and frees the preset snapshots. 1 when done, 0 for a refused row.
int SwapPresetEntries(SettingsInstance* instance, ControlDescriptor* list, int a, int b);
// Writes the row's "Name" and "Comment" keys; frees the preset snapshots.
int PresetWriteNameComment(SettingsInstance* instance, ControlDescriptor* list, int row, const WCHAR* name,
                           const WCHAR* comment);
// Empties the path, name and comment keys of the last row, writes "Count"
// one less and frees the preset snapshots; the row's setting file stays.
// Any row but the last, and entry 0, is refused (0).
int DeletePresetEntry(SettingsInstance* instance, ControlDescriptor* list, int row);
// Rotates entry s to the end by swapping it with each later entry, then
// deletes the last row. Returns the entry to select afterwards (s, or the
// new last entry when s was the last), -1 when refused (s < 1 or s >= Count).
int PresetRemoveEntry(SettingsInstance* instance, ControlDescriptor* list, int s);
// The row's path (part 0), name (1) or comment (2) into buffer of
// kPresetTextChars characters; empty when missing.
void PresetReadListText(SettingsInstance* instance, ControlDescriptor* list, int row, int part, WCHAR* buffer);
// 1 when the name edit 2145 of page is empty: warns with string 10031, puts
// the focus on the edit and selects row in the list again. Else 0.
int PresetCheckNameNotEmpty(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* list, int row);
// Warns with the resource string textId (warning icon, printer section as
// caption); the answer of the box.
int PresetMessage(SettingsInstance* instance, HWND owner, uint16_t textId, UINT buttons);

// ---- The preset manager 1007 and the save dialog 1032 ------------------------
// Every message of page 1007 (control null for page-level messages): the
// duplicate message 32772, the moves, the delete, the import and the name
// and comment edits. 1 when handled.
int PresetManagerCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam);
// One setting file into the list: its name and comment are read from the
// file's section named as the printer's section (brackets turned into
// commas); an empty name becomes the file name without folder and
// extension. The new last entry is loaded and selected. 1 when added.
int PresetImportFile(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* list, const WCHAR* path);
// Several files as the open dialog leaves them: the folder up to offset - 1,
// then the names separated by blanks. The import stops with message 10049
// once the list holds 16 entries. The number added.
int ImportPresetFiles(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* list, const WCHAR* path,
                      uint16_t offset);
// The save dialog's proposal: string 564 and the name of control 2389, put
// into 2452 when that name is an entry's.
void PresetSaveDialogInit(SettingsInstance* instance, DialogDescriptor* page);
// Page-level messages of the save dialog; OK runs the name checks and
// answers 1 (the dialog stays) after a refusal.
int PresetSaveDialogCommand(SettingsInstance* instance, DialogDescriptor* page, UINT message, WPARAM wParam,
                            LPARAM lParam);

// ---- The restore list of the manager's refresh -------------------------------
// Button 2141 keeps the code of every printer-side item before it asks the
// device; the button that opened the manager writes them back afterwards.
// Writes back and forgets the instance's list, then re-initialises the
// tray, output and paper choices; the number of items written (0: none).
int PresetApplyRestoreList(SettingsInstance* instance);
// Replaces the instance's list by the codes of every printer-side item;
// their number.
int PresetKeepPrinterItems(SettingsInstance* instance);
// Forgets the instance's list unused.
void PresetDropRestoreList(SettingsInstance* instance);

