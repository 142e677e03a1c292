// The two sheet functions the common property-sheet service calls (the
// document sheet of one job's settings and the device sheet of the
// printer's installed options), the pages they add and the service's run
// when the driver opens a sheet itself.
#pragma once

#include <cstdint>

#include "platform/commctrl.h"
#include "platform/types.h"
#include "platform/winddiui.h"

struct SettingsInstance;

// Kind masks of SheetAddPages.
constexpr uint32_t kSheetPagesDocument = 1;
constexpr uint32_t kSheetPagesDevice = 2;
// InstanceState::sheetKind of a document sheet (a device sheet is 2).
constexpr uint32_t kSheetKindDocument = 1;
// The icon the sheet header names.
constexpr ULONG_PTR kSheetIconId = 64082;
// The header flags: no Apply button, the title is the printer's name.
constexpr WORD kSheetHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
// The size of the page records handed to the service.
constexpr DWORD kSheetPageRecordSize = PROPSHEETPAGEW_V3_SIZE;

// One page per dialog row of the instance whose kind flags share the mask
// and whose own feature is not hidden; the pages the service took. 0 when
// the instance, its state or the service's callback or handle is missing.
int SheetAddPages(SettingsInstance* instance, uint32_t kindMask);

// The page callback named in every page record; never enabled (the pages
// do not carry PSP_USECALLBACK): 3 for message 6, else 0.
UINT SheetPageCallback(HWND window, UINT message, PROPSHEETPAGEW* page);

// Whether first-open defaults apply to the instance's printer: the
// first-open flag is 0 and the bidirectional flag is 1.
bool SheetFirstOpenDefaultsApply(SettingsInstance* instance);

// Checks the instance's own devmode: a wrong total size, or a private part
// that is neither valid nor an older data version of the same model, is
// rebuilt from the defaults (font lists dropped, printer items reloaded);
// an older data version of the same model is upgraded in place.
void SheetCheckInstanceDevmode(SettingsInstance* instance);

// zdmCallSrc and zdmOSKind of a document request by its mode: 1 and 2 on
// Windows 2000 before service pack 4; else zdmCallSrc 1 for printing
// preferences (DM_USER_DEFAULT) except on service pack 4 outside the shell.
void SheetSetCallSource(SettingsInstance* instance, uint32_t mode);
// The companion and user-code flags a merge may overwrite, set again from
// the answers taken before it.
void SheetRestoreOwnFlags(SettingsInstance* instance, int jobBinding, int preview, uint64_t userCodeGet);

// A parked instance reused by a new sheet keeps its binding but none of the
// last sheet's run-time state: page and control windows, first page, last
// command, OK mark, the page guards and the tooltip fields are cleared.
void SheetResetRunState(SettingsInstance* instance);

// The dialog procedure of every page (the pages' own code).
INT_PTR PageSheetDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
