// The colour-matching row: the check that a file is a colour profile of
// this system before the user's profile entries take it, the rebinding of
// the adjustment pages to the object being edited, the user entries and the
// profile open dialog's hook.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"
#include "platform/user.h"

// The header fields the check compares, in the order it compares them.
struct CmmHeaderField {
  uint32_t offset;
  char bytes[5];
  const char* name;
};
constexpr int kCmmHeaderFieldCount = 5;
const CmmHeaderField* CmmHeaderFields();

// What the check found: kCmmHeaderPasses, kCmmHeaderNoFile (the file cannot
// be opened), or the index (0-4) of the first field that differs or cannot
// be read.
constexpr int kCmmHeaderPasses = -1;
constexpr int kCmmHeaderNoFile = -2;
int CmmProfileHeaderFault(const WCHAR* path);

// 1 when the file is a colour-matching profile of this system, else 0.
int CmmCheckProfileHeader(const WCHAR* path);

struct SettingsInstance;

// The rows the rebinding commands go through: a control of a dialog and its
// items for the common adjustment and for the text, line and image
// objects. The colour sample's row has no items: its kind data is
// rewritten instead.
struct CmmBindingRow {
  uint16_t dialogId;
  uint16_t controlId;
  uint16_t items[4];  // common, text, line, image
};
const CmmBindingRow* CmmBindingRows(int* count);

// Adjustment objects, in the order of a binding row's items.
constexpr int kCmmObjectCommon = 0;
constexpr int kCmmObjectText = 1;
constexpr int kCmmObjectLine = 2;
constexpr int kCmmObjectImage = 3;
// Rebinds every row whose control is on an open dialog to the object's
// items (commands 107, 101, 102, 103).
void CmmBindObject(SettingsInstance* instance, int object);

// Writes to the entry combo's item the value of user entry i (200 + i) when
// there is such an entry, else the item data of the combo's first row.
void CmmSelectUserEntry(SettingsInstance* instance, int32_t i);

// The text of the profile dialogs' name (2823) or file (2825) edit: the
// edit's item, or the module's own buffer while the edit has none. Setting
// it also shows it in the edit of an open profile dialog.
void CmmGetEntryText(SettingsInstance* instance, uint16_t controlId, WCHAR* out, int chars);
void CmmSetEntryText(SettingsInstance* instance, uint16_t controlId, const WCHAR* text);

// The longest profile name the open dialog accepts, in characters.
constexpr size_t kCmmProfileNameChars = 1025;
// The typed name made absolute: a drive path or a network name as it is; a
// name from the root before the drive root of the folder list; else after
// the folder list's rows down to the selected one.
std::u16string CmmProfileAbsoluteName(HWND window, const WCHAR* typed);
// The hook of the profile open dialog: the chosen name is made absolute
// from the dialog's folder list and must pass the header check before the
// dialog may close.
UINT_PTR ProfileOpenHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
