// The file dialogs of the pages: the kinds of the dialog table's file rows
// (filter, title, remembered folder), preparing and running the old-style
// open and save dialogs, the remembered folders in the settings INI and the
// hook that checks the typed name and picks the Save, Load or Delete action.
#pragma once

#include <cstdint>
#include <string>

#include "platform/commdlg.h"
#include "platform/user.h"
#include "settings/model/instance_state.h"

struct SettingsInstance;
struct DialogDescriptor;

// File-dialog kinds: bits of a dialog row's kindFlags.
constexpr uint16_t kFileKindOpen = 0x100;       // setting files, several at once (4001)
constexpr uint16_t kFileKindSetting = 0x200;    // Save, Load and Delete buttons (4002)
constexpr uint16_t kFileKindBitmap = 0x400;     // image stamp bitmap (4003)
constexpr uint16_t kFileKindProfile = 0x4000;   // 4003 while the colour matching opens it
constexpr uint16_t kFileKindOverlayNew = 0x800; // overlay file to create (4007)
constexpr uint16_t kFileKindOverlay = 0x1000;   // existing overlay file (4008)
constexpr uint16_t kFileKindSave = 0x2000;      // save a setting file (4009)
constexpr uint16_t kFileKindSpool = 0x8000;     // the spool folder (4015)

// What DlgOpen performs after the dialog closed (InstanceState fileAction).
constexpr int32_t kFileActionSave = 5001;
constexpr int32_t kFileActionLoad = 5002;
constexpr int32_t kFileActionDelete = 5003;

// One file dialog's record and its four texts.
struct FileDialogBlock {
  OPENFILENAMEW ofn;
  WCHAR file[kInstTextChars];
  WCHAR initialDir[kInstTextChars];
  WCHAR title[kInstTextChars];
  WCHAR filter[kInstTextChars];  // name, pattern, ... each ended by a zero; a second zero ends it
};
static_assert(sizeof(FileDialogBlock) == 8352);

// The kind bit of the row (the colour profile before the bitmap), 0 for
// a row that is no file dialog.
uint16_t FileDialogKind(const DialogDescriptor* dialog);
int DlgIsFileDialog(const DialogDescriptor* dialog);
int DlgIsNotFileDialog(const DialogDescriptor* dialog);
// The kind's pattern ("*.yst" ...); the colour profile's is "*.*" while its
// type list has the second entry selected. Empty for the spool folder.
const WCHAR* DlgFileFilter(const DialogDescriptor* dialog);
// 1 when the pattern is "*.*" or the four characters are a dot and the
// pattern's three letters, each in the pattern's case or upper case.
int FileNameHasFilterExtension(const DialogDescriptor* dialog, const WCHAR* lastFour);
// The settings-INI key of the kind's remembered folder, or null.
const WCHAR* FileDialogPathKey(const DialogDescriptor* dialog);
// The folder part of path into folder (MAX_PATH): cut at the last
// backslash, a drive root keeping its backslash. Empty without a backslash.
void FileDialogFolderOf(const WCHAR* path, WCHAR* folder);
void FileDialogSaveFolder(SettingsInstance* instance, const DialogDescriptor* dialog, const WCHAR* path);
// The remembered folder into buffer (MAX_PATH); its length, 0 when none.
int FileDialogLoadFolder(SettingsInstance* instance, const DialogDescriptor* dialog, WCHAR* buffer);
// 1 when the file opens for reading.
int PathIsReadable(const WCHAR* path);
// 1 when the file is one of the printer's preset or quality files (the full
// paths compared without case). Reads the settings INI only.
int ListIsFileInUse(SettingsInstance* instance, const WCHAR* file);

// Fills the block's flags, title, filter, file and initial folder by kind.
void PrepareFileDialog(SettingsInstance* instance, DialogDescriptor* dialog, FileDialogBlock* block);
// Runs the open or save dialog; on success stores the chosen path where the
// kind keeps it and remembers its folder. The dialog's answer.
BOOL DlgRunFileDialog(SettingsInstance* instance, DialogDescriptor* dialog, FileDialogBlock* block, WCHAR* file);

// The folder an old-style file dialog shows: entry 0 of its folder list and
// the entries down to the selected one, each ended by a backslash.
std::u16string FileDialogCurrentFolder(HWND window);

// WM_INITDIALOG of a file dialog's hook: the instance (the dialog's custom
// data) kept in the window's user data, no context-help button on NT 6, the
// children's class procedures back, and the current dialog row given the
// window. That row, or none.
DialogDescriptor* FileDialogHookInit(HWND window, LPARAM lParam);

// The hook of every file dialog except the colour profile's.
UINT_PTR SettingsFileDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Spool folder: the value name and the machine key for all printers.
inline constexpr const WCHAR* kSpoolDirectoryValue = u"SpoolDirectory";
inline constexpr const WCHAR* kSpoolMachineKey = u"SOFTWARE\\VARKO\\ZeltDrv";
