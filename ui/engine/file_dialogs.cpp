// The file dialogs of the pages: kinds, preparation, running, remembered
// folders and the preset-file question.
#include "ui/engine/file_dialogs.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/user_controls.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_lists.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/dialog_services.h"
#include "ui/engine/message_boxes.h"

namespace {

// Ties a kind's flag bit to its file pattern, title string and INI key. The pattern does double
// duty: it stands in as the starting name, and its letters after "*." are the extension added to
// typed names.
struct KindRow {
  uint16_t bit;
  const WCHAR* pattern;
  uint16_t titleId;
  const WCHAR* key;  // remembered folder, or none
};

// In the order the kinds are tested: the colour profile before the bitmap.
constexpr KindRow kKinds[] = {
    {kFileKindOpen, u"*.yst", 5002, u"OpenFilePath"},
    {kFileKindSetting, u"*.yst", 5003, u"SaveFilePath"},
    {kFileKindProfile, u"*.ycm", 917, u"RefFile2Path"},
    {kFileKindBitmap, u"*.bmp", 5004, u"RefFilePath"},
    {kFileKindOverlayNew, u"*.ypo", 5008, nullptr},
    {kFileKindOverlay, u"*.ypo", 5009, u"YporefPath"},
    {kFileKindSave, u"*.yst", 5010, u"YstSavePath"},
    {kFileKindSpool, u"", 0, nullptr},
};

// The profile bit is left out. FileDialogKind accepts a profile dialog only together with the
// bitmap bit, and that bit is in the mask, so such a dialog still counts as a file dialog.
constexpr uint16_t kFileKindMask =
    kFileKindOpen | kFileKindSetting | kFileKindBitmap | kFileKindOverlayNew | kFileKindOverlay | kFileKindSave |
    kFileKindSpool;

// The code that ItemGetCodeById returns is dropped; the item comes back through the pointer, which
// stays null when nothing is stored there.
SettingItem* ItemById(SettingsInstance* instance, uint32_t id) {
  SettingItem* item = nullptr;
  ItemGetCodeById(instance, id, &item);
  return item;
}

// Searches by the resolved kind, not by the raw flags, so a dialog with both the profile and the
// bitmap bit gets the profile row. Null means the dialog has no file kind.
const KindRow* RowOf(const DialogDescriptor* dialog) {
  const uint16_t kind = FileDialogKind(dialog);
  for (const KindRow& row : kKinds) {
    if (row.bit == kind) return &row;
  }
  return nullptr;
}

// These edits supply the starting name in PrepareFileDialog and receive the chosen one in
// DlgRunFileDialog, so both switches must agree on them.
constexpr uint16_t kProfileEdit = 2825;
constexpr uint16_t kBitmapEdit = 2341;
constexpr uint16_t kOverlayEdit = 2586;
constexpr int kTypeList = 1136;
constexpr uint16_t kOverlayPage = 1037;

// Appends a display name (a resource string) and a pattern to the filter.
size_t AddFilter(SettingsInstance* instance, WCHAR* filter, size_t at, uint16_t nameId, const WCHAR* pattern) {
  WCHAR name[kInstTextChars] = {};
  ResLoadString(instance, nameId, name, kInstTextChars, 0);
  for (const WCHAR* part : {static_cast<const WCHAR*>(name), pattern}) {
    const size_t n = StrLenW(part, kInstTextChars);
    // Besides its n characters a part needs its own terminator and the null that closes the whole
    // list, hence the 2.
    if (at + n + 2 >= kInstTextChars) return at;
    std::memcpy(filter + at, part, n * sizeof(WCHAR));
    at += n;
    filter[at++] = 0;
  }
  // Two nulls in a row end the list. The returned index points at the second, so a further call
  // overwrites it and continues the list: a name of 1 character and "*.ycm" take 2 + 6 characters,
  // and the next pair starts at 8.
  filter[at] = 0;
  return at;
}

void DefaultFolder(WCHAR* folder) {
  folder[0] = 0;
  if (EnvIsNt6OrLater()) {
    // The buffer is cleared again on failure, so callers see either a whole path or an empty one.
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, folder) != S_OK) folder[0] = 0;
  } else {
    GetSystemDirectoryW(folder, MAX_PATH);
  }
}

// The spool folder stored for all printers or for this one; empty when it
// cannot be read or does not fit.
void ReadSpoolFolder(SettingsInstance* instance, WCHAR* out, int* allPrinters) {
  out[0] = 0;
  *allPrinters = 0;
  WCHAR value[MAX_PATH] = {};
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSpoolMachineKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    // The size offered is one character short of the buffer, because a registry string may be
    // stored without its null and one has to be added below.
    DWORD type = 0, bytes = sizeof value - sizeof(WCHAR);
    if (RegQueryValueExW(key, kSpoolDirectoryValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      // The count is now the bytes read. "C:\SPOOL" stored without a null is 16 bytes, so the null
      // goes to index 8; stored with one it is 18 bytes, and index 9 merely gets a second null.
      value[bytes / sizeof(WCHAR) < MAX_PATH ? bytes / sizeof(WCHAR) : MAX_PATH - 1] = 0;
    } else {
      // A failed read or another type may have left bytes in the buffer. Clearing it sends the
      // search on to the printer's own value.
      value[0] = 0;
    }
    RegCloseKey(key);
  }
  // The machine-wide folder takes precedence over the printer's own. An empty machine value counts
  // as none, which matters because StoreSpoolFolder writes an empty text for the default folder.
  if (value[0] != 0) {
    *allPrinters = 1;
    StrCopyW(out, MAX_PATH, value);
    return;
  }
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(instance->printer, const_cast<WCHAR*>(kSpoolDirectoryValue), &type,
                      reinterpret_cast<BYTE*>(value), sizeof value - sizeof(WCHAR), &needed) == ERROR_SUCCESS &&
      type == REG_SZ) {
    value[MAX_PATH - 1] = 0;
    StrCopyW(out, MAX_PATH, value);
  }
}

// Sets the all-printers item from where the folder was found. This has to happen before the dialog
// opens, since the hook takes the check box state from the item and StoreSpoolFolder later picks
// the storage place by it.
void PrepareSpoolFolder(SettingsInstance* instance, FileDialogBlock* block) {
  ItemSetCodeById(instance, Item::wdmSpoolDirectoryAll, 0);
  int all = 0;
  ReadSpoolFolder(instance, block->initialDir, &all);
  if (all) ItemSetCodeById(instance, Item::wdmSpoolDirectoryAll, 1);
  if (block->initialDir[0] == 0) {
    GetWindowsDirectoryW(block->initialDir, MAX_PATH);
    const size_t n = StrLenW(block->initialDir, MAX_PATH);
    StrCopyW(block->initialDir + n, MAX_PATH - n, u"\\temp");
  }
  // A stored folder may have been removed since, and "temp" need not exist below the Windows
  // directory. Either way the dialog then starts in the Windows directory itself.
  if (GetFileAttributesW(block->initialDir) == INVALID_FILE_ATTRIBUTES) GetWindowsDirectoryW(block->initialDir, MAX_PATH);
  // The spool dialog picks a folder, so it starts with no name, filter or default extension; an
  // empty name is also what OnOk takes as confirmation.
  block->file[0] = 0;
  block->ofn.lpstrDefExt = nullptr;
  block->ofn.lpstrFilter = nullptr;
  block->ofn.lpstrCustomFilter = nullptr;
  block->ofn.nFilterIndex = 0;
  block->ofn.lpstrInitialDir = block->initialDir;
}

}  // namespace

// The profile kind needs two bits at once, and the loop skips its row, so the profile bit alone
// selects nothing. For the rest the first matching row in table order wins when several bits are
// set.
uint16_t FileDialogKind(const DialogDescriptor* dialog) {
  if (dialog == nullptr) return 0;
  if ((dialog->kindFlags & kFileKindProfile) != 0 && (dialog->kindFlags & kFileKindBitmap) != 0) return kFileKindProfile;
  for (const KindRow& row : kKinds) {
    if (row.bit != kFileKindProfile && (dialog->kindFlags & row.bit) != 0) return row.bit;
  }
  return 0;
}

int DlgIsFileDialog(const DialogDescriptor* dialog) {
  return dialog != nullptr && (dialog->kindFlags & kFileKindMask) != 0 ? 1 : 0;
}
int DlgIsNotFileDialog(const DialogDescriptor* dialog) { return DlgIsFileDialog(dialog) ? 0 : 1; }

const WCHAR* DlgFileFilter(const DialogDescriptor* dialog) {
  if (dialog == nullptr) return u"";
  // The overlay page is known by its id and answers before its kind flags are looked at.
  if (dialog->dialogId == kOverlayPage) return u"*.ypo";
  const KindRow* row = RowOf(dialog);
  if (row == nullptr) return u"";
  // PrepareFileDialog adds "*.ycm" first and "*.*" second, so index 1 in the type list means all
  // files. Without a window there is no list to ask, and the row's pattern stands.
  if (row->bit == kFileKindProfile && dialog->hwnd != nullptr &&
      SendDlgItemMessageW(dialog->hwnd, kTypeList, CB_GETCURSEL, 0, 0) == 1) {
    return u"*.*";
  }
  return row->pattern;
}

// The caller passes the last four characters of a name, such as ".ypo". Each letter may be in
// either case, so ".YpO" fits "*.ypo". A shorter text fails at its null, before anything behind it
// is read.
int FileNameHasFilterExtension(const DialogDescriptor* dialog, const WCHAR* lastFour) {
  const WCHAR* pattern = DlgFileFilter(dialog);
  // Tested first, so under "*.*" any name passes, even a null one.
  if (lstrcmpW(pattern, u"*.*") == 0) return 1;
  if (lastFour == nullptr || StrLenW(pattern, 8) != 5 || lastFour[0] != u'.') return 0;
  for (int i = 0; i < 3; ++i) {
    // In "*.ypo" the letters sit at 2 to 4, in ".ypo" at 1 to 3.
    const WCHAR p = pattern[2 + i];
    const WCHAR upper = p >= u'a' && p <= u'z' ? static_cast<WCHAR>(p - u'a' + u'A') : p;
    if (lastFour[1 + i] != p && lastFour[1 + i] != upper) return 0;
  }
  return 1;
}

// Null for a new overlay and for the spool folder, as well as for a dialog without a kind; loading
// and saving a folder then do nothing.
const WCHAR* FileDialogPathKey(const DialogDescriptor* dialog) {
  const KindRow* row = RowOf(dialog);
  return row != nullptr ? row->key : nullptr;
}

// The output buffer must hold MAX_PATH characters. "C:\jobs\a.yst" gives "C:\jobs", and a bare
// "a.yst" gives an empty folder.
void FileDialogFolderOf(const WCHAR* path, WCHAR* folder) {
  folder[0] = 0;
  if (path == nullptr) return;
  StrCopyW(folder, MAX_PATH, path);
  WCHAR* last = nullptr;
  for (WCHAR* p = folder; *p != 0; ++p) {
    if (*p == u'\\') last = p;
  }
  if (last == nullptr) {
    folder[0] = 0;
    return;
  }
  // "C:\name" keeps "C:\".
  if (last == folder + 2 && folder[1] == u':') ++last;
  *last = 0;
}

// The folder goes into the printer's section of the settings INI under the kind's key, so opening
// settings and choosing a bitmap do not overwrite each other's folder.
void FileDialogSaveFolder(SettingsInstance* instance, const DialogDescriptor* dialog, const WCHAR* path) {
  const WCHAR* key = FileDialogPathKey(dialog);
  if (key == nullptr || instance == nullptr) return;
  WCHAR folder[MAX_PATH];
  FileDialogFolderOf(path, folder);
  WCHAR ini[MAX_PATH] = {};
  StrCopyW(ini, MAX_PATH, PathGetSettingsIni(instance));
  IniWriteString(IniGetPrinterSection(instance), key, folder, ini);
}

// Returns the length read. The buffer is emptied first, so 0 comes with an empty folder, and
// PrepareFileDialog takes that as the sign to use the default one.
int FileDialogLoadFolder(SettingsInstance* instance, const DialogDescriptor* dialog, WCHAR* buffer) {
  buffer[0] = 0;
  const WCHAR* key = FileDialogPathKey(dialog);
  if (key == nullptr || instance == nullptr) return 0;
  WCHAR ini[MAX_PATH] = {};
  StrCopyW(ini, MAX_PATH, PathGetSettingsIni(instance));
  return static_cast<int>(IniReadString(IniGetPrinterSection(instance), key, u"", buffer, MAX_PATH, ini));
}

// Opens the file instead of asking for its attributes, so a file that exists but may not be read
// gives 0, and so does a directory. Write sharing lets a file pass that another program holds open
// for writing.
int PathIsReadable(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

// Looks for the file among the presets and qualities listed in the settings INI. Both paths are
// made absolute and compared without case, so "C:\a\..\b.yst" matches a listed "c:\B.YST".
int ListIsFileInUse(SettingsInstance* instance, const WCHAR* file) {
  if (instance == nullptr || file == nullptr || file[0] == 0) return 0;
  WCHAR wanted[MAX_PATH] = {};
  if (GetFullPathNameW(file, MAX_PATH, wanted, nullptr) == 0) return 0;
  WCHAR ini[MAX_PATH] = {};
  StrCopyW(ini, MAX_PATH, PathGetSettingsIni(instance));
  WCHAR section[MAX_PATH] = {};
  StrCopyW(section, MAX_PATH, IniGetPrinterSection(instance));
  const uint32_t presets = ListGetPresetRows(instance);
  const uint32_t qualities = ListGetQualityRows(instance);
  for (int list = 0; list < 2; ++list) {
    const uint32_t count = list == 0 ? presets : qualities;
    for (uint32_t n = 0; n < count; ++n) {
      WCHAR key[64] = {};
      if (list == 0) {
        ListFormatPresetKey(key, 64, n, 0);
      } else {
        ListFormatQualityKey(key, 64, static_cast<int>(n));
      }
      WCHAR listed[MAX_PATH] = {}, full[MAX_PATH] = {};
      // An empty row is skipped and does not end the walk, so a gap in the numbering cannot hide a
      // later entry.
      if (IniReadString(section, key, u"", listed, MAX_PATH, ini) == 0) continue;
      if (GetFullPathNameW(listed, MAX_PATH, full, nullptr) == 0) continue;
      if (lstrcmpiW(full, wanted) == 0) return 1;
    }
  }
  return 0;
}

// Fills the block in two steps: the name, filter and title by kind, then the starting folder by
// what the name turned out to be. The ofn structure ends up pointing into the block's buffers, so
// the block must outlive the dialog.
void PrepareFileDialog(SettingsInstance* instance, DialogDescriptor* dialog, FileDialogBlock* block) {
  if (instance == nullptr || dialog == nullptr || block == nullptr) return;
  OPENFILENAMEW& ofn = block->ofn;
  block->title[0] = 0;
  // Dialog 4001 accepts several names. Since OFN_EXPLORER is not set they come back separated by
  // spaces, and both OnOk and DlgRunFileDialog split the text on that basis.
  ofn.Flags = dialog->dialogId == 4001
                  ? OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES
                  : OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  const KindRow* row = RowOf(dialog);
  if (row == nullptr) return;
  if (row->bit == kFileKindSpool) {
    PrepareSpoolFolder(instance, block);
    return;
  }
  block->filter[0] = block->filter[1] = 0;
  switch (row->bit) {
    case kFileKindProfile: {
      CmmGetEntryText(instance, kProfileEdit, block->file, kInstTextChars);
      const size_t at = AddFilter(instance, block->filter, 0, 918, u"*.ycm");
      // The order of the two entries matters: DlgFileFilter reads the second one as "all files".
      AddFilter(instance, block->filter, at, 920, u"*.*");
      // The other kinds leave the hook as the caller set it.
      ofn.lpfnHook = ProfileOpenHook;
      break;
    }
    case kFileKindBitmap:
      CtrlGetText(instance, kBitmapEdit, block->file);
      AddFilter(instance, block->filter, 0, 377, u"*.bmp");
      break;
    case kFileKindOverlayNew:
      // A new overlay takes its name from the stored item, not from an edit, and the choice goes
      // back to the same item.
      ItemGetString(instance, ItemById(instance, Item::wdmOvlPath), block->file);
      AddFilter(instance, block->filter, 0, 433, u"*.ypo");
      break;
    case kFileKindOverlay:
      CtrlGetText(instance, kOverlayEdit, block->file);
      AddFilter(instance, block->filter, 0, 433, u"*.ypo");
      break;
    default:
      block->file[0] = 0;
      AddFilter(instance, block->filter, 0, 376, u"*.yst");
      break;
  }
  ResLoadString(instance, row->titleId, block->title, kInstTextChars, 0);
  ofn.lpstrTitle = block->title;
  ofn.lpstrFilter = block->filter;
  ofn.lpstrInitialDir = block->initialDir;
  // CtrlGetText and ItemGetString are given no buffer size, so the end is forced to null before
  // the text is examined.
  block->file[kInstTextChars - 1] = 0;
  // A new overlay file need not exist yet, so its stored path is used without a read test:
  // "D:\forms\new.ypo" opens in "D:\forms" even when the file is absent.
  const bool storedOverlay = row->bit == kFileKindOverlayNew && block->file[0] != 0;
  if (block->file[0] == 0) {
    // The pattern stands in for the missing name; the folder is the one
    // remembered for the kind.
    StrCopyW(block->file, kInstTextChars, row->pattern);
    if (FileDialogLoadFolder(instance, dialog, block->initialDir) == 0) DefaultFolder(block->initialDir);
  } else if (lstrcmpW(block->file, row->pattern) == 0) {
    if (FileDialogLoadFolder(instance, dialog, block->initialDir) == 0) DefaultFolder(block->initialDir);
  } else if (storedOverlay || PathIsReadable(block->file)) {
    FileDialogFolderOf(block->file, block->initialDir);
  } else {
    // The name could not be read, so its folder is not used either. The name itself stays in the
    // block and shows in the dialog.
    DefaultFolder(block->initialDir);
  }
}

// Runs the dialog and passes the choice on to the control or item it belongs to. The result is
// read from the file argument, so the caller must have made ofn.lpstrFile point to that buffer.
BOOL DlgRunFileDialog(SettingsInstance* instance, DialogDescriptor* dialog, FileDialogBlock* block, WCHAR* file) {
  if (instance == nullptr || dialog == nullptr || block == nullptr) return FALSE;
  const uint16_t kind = FileDialogKind(dialog);
  // A new overlay uses the open dialog as well; the hook asks the overwrite question for it in
  // OnOk.
  const BOOL chosen = (kind == kFileKindSetting || kind == kFileKindSave) ? GetSaveFileNameW(&block->ofn)
                                                                           : GetOpenFileNameW(&block->ofn);
  if (chosen) {
    switch (kind) {
      case kFileKindProfile: CmmSetEntryText(instance, kProfileEdit, file); break;
      case kFileKindBitmap: CtrlSetText(instance, kBitmapEdit, file); break;
      case kFileKindOverlayNew: ItemSetString(instance, ItemById(instance, Item::wdmOvlPath), file); break;
      case kFileKindOverlay: CtrlSetText(instance, kOverlayEdit, file); break;
      // A spool dialog yields a folder and no file, so neither a remembered folder nor a last path
      // is recorded.
      case kFileKindSpool: return chosen;
      default: break;
    }
    // Several names come back as "folder name1 name2": the folder is what
    // is remembered, not the folder above it.
    std::u16string chosenPath = file;
    const size_t offset = block->ofn.nFileOffset;
    // In "C:\jobs a.yst b.yst" the first name starts at 8 and a space stands at 7. The text is cut
    // to "C:\jobs" and gets a backslash, which FileDialogFolderOf takes off again. With a single
    // name a backslash precedes the offset and nothing is cut.
    if (offset > 1 && offset <= chosenPath.size() && chosenPath[offset - 1] == u' ') {
      chosenPath.resize(offset - 1);
      if (chosenPath.back() != u'\\') chosenPath += u'\\';
    }
    FileDialogSaveFolder(instance, dialog, chosenPath.c_str());
    StrCopyW(DlgLastFilePath(instance), kInstPathChars, file);
    DlgSetLastFileOffset(block->ofn.nFileOffset);
  } else if (CommDlgExtendedError() != 0) {
    DlgClearRuleGuard(instance, 0, 0, 0, 1);
  }
  return chosen;
}

// ---- The hook ---------------------------------------------------------------

namespace {

constexpr int kNameEdit = edt1;    // 1152
constexpr int kFolderList = lst2;  // 1121
constexpr int kDefaultSpoolButton = 2887;
constexpr int kAllPrintersCheck = 2897;
constexpr uint16_t kMsgReadOnlyPreset = 374;
constexpr uint16_t kMsgPresetInUse = 375;
constexpr uint16_t kMsgNoFileToLoad = 10023;
constexpr uint16_t kMsgBadName = 10024;
constexpr uint16_t kMsgAddExtension = 10025;
constexpr uint16_t kMsgOverwrite = 10026;
constexpr uint16_t kMsgNoFileToDelete = 10027;
constexpr uint16_t kMsgDelete = 10028;
constexpr uint16_t kMsgFailed = 10043;
constexpr uint16_t kMsgTooManyPresets = 10049;
constexpr uint16_t kMsgAddOverlayExtension = 10060;
// Counts the presets already listed plus the names to import: with 14 listed, 2 more are taken and
// 3 are refused.
constexpr uint32_t kPresetLimit = 16;
constexpr uint32_t kTrialLoadFlags = 0x20004;
constexpr uint32_t kImportLoadFlags = 4;
// A completed name of this many characters or more is refused.
constexpr size_t kNameLimit = 259;

// The value is stored by FileDialogHookInit, so it is null for messages that arrive before
// WM_INITDIALOG.
SettingsInstance* HookInstance(HWND window) {
  return reinterpret_cast<SettingsInstance*>(GetWindowLongPtrW(window, DWLP_USER));
}

// With choice set the box offers OK and Cancel, and callers go on only for IDOK. Otherwise it is a
// plain notice and its answer is ignored.
int Ask(SettingsInstance* instance, HWND window, uint16_t textId, bool choice) {
  return DlgMessageStyled(instance, window, textId, MB_ICONWARNING, choice ? MB_OKCANCEL : MB_OK);
}

std::u16string EditText(HWND window) {
  WCHAR text[kInstTextChars] = {};
  GetDlgItemTextW(window, kNameEdit, text, kInstTextChars);
  return text;
}

bool HasWildcard(const std::u16string& name) { return name.find_first_of(u"*?") != std::u16string::npos; }

// Entry 0 of the folder list and entries 1 to the selection, each ended by
// a backslash.
std::u16string CurrentFolder(HWND window) {
  HWND list = GetDlgItem(window, kFolderList);
  std::u16string folder;
  if (list == nullptr) return folder;
  // For an owner-drawn list without LBS_HASSTRINGS, LB_GETTEXT copies the item data and not a
  // text, so the style is checked before entries are read.
  const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
  if ((style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0 && (style & LBS_HASSTRINGS) == 0) {
    // An owner-drawn list without strings: the folder's text instead.
    WCHAR text[MAX_PATH] = {};
    GetDlgItemTextW(window, stc1, text, MAX_PATH);
    folder = text;
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    return folder;
  }
  LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL answers -1 when nothing is selected; entry 0 alone is used then.
  if (selected < 0) selected = 0;
  // With the entries "C:\", "jobs" and "old" and the selection on 1, the result is "C:\jobs\". The
  // first entry already ends in a backslash and gets no second one.
  for (LRESULT i = 0; i <= selected; ++i) {
    WCHAR entry[MAX_PATH] = {};
    // LB_GETTEXT takes no buffer size, so an entry too long for the buffer ends the walk before it
    // is copied.
    if (SendMessageW(list, LB_GETTEXTLEN, i, 0) >= MAX_PATH) break;
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(entry));
    folder += entry;
    if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  }
  return folder;
}

// A name that starts with a backslash or has a colon in second place is taken as it is, so
// "\jobs\a.yst" stays without a drive. Others get the current folder in front. The result is cut
// to fit a text buffer with its null.
std::u16string MakeAbsolute(HWND window, const std::u16string& name) {
  std::u16string full;
  if ((!name.empty() && name[0] == u'\\') || (name.size() > 1 && name[1] == u':')) {
    full = name;
  } else {
    full = CurrentFolder(window) + name;
  }
  if (full.size() >= kInstTextChars) full.resize(kInstTextChars - 1);
  return full;
}

// The name with a dot and the extension when it has no dot after its last
// backslash.
std::u16string WithExtension(const std::u16string& name, const WCHAR* pattern) {
  // No name: nothing to complete (".ypo" alone would name a file).
  if (name.empty()) return name;
  // With "*.ypo", "form" becomes "form.ypo" and "form.txt" stays. In "v1.2\form" the dot belongs
  // to the folder, so the extension is still added.
  const size_t slash = name.rfind(u'\\');
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) return name;
  // The extension starts at index 2, so a pattern shorter than 3 has none, and "*.*" would add a
  // literal star.
  if (pattern == nullptr || StrLenW(pattern, 8) < 3 || lstrcmpW(pattern, u"*.*") == 0) return name;
  return name + u"." + (pattern + 2);
}

bool HasKindExtension(const DialogDescriptor* dialog, const std::u16string& name) {
  if (name.size() < 4) return false;
  return FileNameHasFilterExtension(dialog, name.c_str() + name.size() - 4) != 0;
}

// Unlike WithExtension it ignores an extension already present: "form.txt" becomes "form.txt.ypo".
// Callers use it after the user agreed to the addition.
std::u16string ForceExtension(const std::u16string& name, const WCHAR* pattern) {
  if (pattern == nullptr || StrLenW(pattern, 8) < 3) return name;
  return name + u"." + (pattern + 2);
}

bool FileExists(const std::u16string& path) {
  // A directory of that name does not count as an existing file.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void SetEdit(HWND window, const std::u16string& text) { SetDlgItemTextW(window, kNameEdit, text.c_str()); }

// Sent, not posted: the hook's OnOk has finished before this returns, so anything OnOk reads must
// be set beforehand.
void PressOk(HWND window) { SendMessageW(window, WM_COMMAND, IDOK, 0); }

// A name the buttons take: not empty and, looking from its end, no dot or
// backslash, or first a dot that neither starts it nor follows a backslash.
bool UsableName(const std::u16string& name) {
  if (name.empty()) return false;
  // "form" and "C:\jobs\form.yst" pass. ".yst", "C:\jobs\.yst" and "C:\jobs\" do not, and neither
  // does "C:\jobs\form", because the last mark found there is a backslash.
  const size_t at = name.find_last_of(u".\\");
  if (at == std::u16string::npos) return true;
  if (name[at] != u'.') return false;
  return at != 0 && name[at - 1] != u'\\';
}

// A setting-file load inside its own undo level: the settings come back
// afterwards; the file-load status tells whether the file is good.
uint32_t TrialLoad(SettingsInstance* instance, const std::u16string& path, uint32_t flags, bool writeBack) {
  // The push must be matched by the pop at the end, so there is no return in between. The status
  // is reset first, or a failure from an earlier load would be taken for this one.
  InstPushUndo(instance);
  InstSetFileLoadStatus(instance, 0);
  SetFileLoadUi(instance->printer, path.c_str(), flags, instance);
  const uint32_t status = InstGetFileLoadStatus(instance);
  // The save has to come before the pop, while the instance still holds the settings just loaded.
  // It is skipped after a failed load and when the printer and driver sections have the same name.
  if (writeBack && status == 0) {
    WCHAR printerSection[MAX_PATH] = {};
    StrCopyW(printerSection, MAX_PATH, IniGetPrinterSection(instance));
    if (lstrcmpiW(printerSection, IniGetDriverSection(instance)) != 0) {
      SetFileSave(instance->printer, path.c_str(), kTrialLoadFlags, instance);
    }
  }
  InstPopUndo(instance, 1);
  return status;
}

std::u16string WindowsFolder(const WCHAR* below) {
  WCHAR folder[MAX_PATH] = {};
  GetWindowsDirectoryW(folder, MAX_PATH);
  std::u16string path = folder;
  if (below != nullptr) path += below;
  return path;
}

void StoreSpoolFolder(SettingsInstance* instance, HWND window, std::u16string folder) {
  // "C:\spool\" loses its backslash, but the root "C:\" has 3 characters and keeps it.
  if (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
  // The default folder is stored as an empty text. ReadSpoolFolder treats that as nothing stored,
  // and PrepareSpoolFolder builds the path anew from the Windows directory.
  if (lstrcmpiW(folder.c_str(), WindowsFolder(u"\\temp").c_str()) == 0) folder.clear();
  // Counts the terminating null, which REG_SZ data includes.
  const DWORD bytes = static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR));
  bool stored = false;
  if (ItemGetCodeById(instance, Item::wdmSpoolDirectoryAll) == 1) {
    // One folder for all printers is a machine setting: administrators only.
    HKEY key = nullptr;
    if (EnvCheckAdministrator(instance) == 1 &&
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSpoolMachineKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
      stored = RegSetValueExW(key, kSpoolDirectoryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                              bytes) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
  } else {
    stored = SetPrinterDataW(instance->printer, const_cast<WCHAR*>(kSpoolDirectoryValue), REG_SZ,
                             reinterpret_cast<BYTE*>(const_cast<WCHAR*>(folder.c_str())), bytes) == ERROR_SUCCESS;
  }
  if (!stored) Ask(instance, window, kMsgFailed, false);
}

// IDOK of a several-name open: every name imported in turn.
UINT_PTR ImportNames(SettingsInstance* instance, HWND window, DialogDescriptor* dialog, const std::u16string& text) {
  std::vector<std::u16string> names;
  size_t at = 0;
  while (at < text.size()) {
    const size_t begin = text.find_first_not_of(u' ', at);
    if (begin == std::u16string::npos) break;
    size_t end = text.find(u' ', begin);
    if (end == std::u16string::npos) end = text.size();
    names.push_back(text.substr(begin, end - begin));
    at = end;
  }
  // Checked before the first load, so an import that is too large stops with nothing loaded.
  if (ListGetPresetCount(instance) + names.size() > kPresetLimit) {
    Ask(instance, window, kMsgTooManyPresets, false);
    return 1;
  }
  for (const std::u16string& raw : names) {
    if (HasWildcard(raw)) return 0;
    const std::u16string name = WithExtension(raw, DlgFileFilter(dialog));
    // The name being tried is shown in the edit; when its load fails the function leaves at once
    // and that name stays visible.
    SetEdit(window, name);
    if (TrialLoad(instance, MakeAbsolute(window, name), kImportLoadFlags, false) != 0) return 1;
  }
  instance->state->okPressed = 1;
  // Puts the full list of names back, because returning 0 lets the dialog go on with what the edit
  // holds.
  SetEdit(window, text);
  return 0;
}

// Checks the typed name by kind before the dialog sees the OK. Returning 1 swallows the message
// and keeps the dialog open for a correction; 0 passes it on to the dialog. An accepted name also
// sets okPressed.
UINT_PTR OnOk(SettingsInstance* instance, HWND window, DialogDescriptor* dialog) {
  InstanceState& st = *instance->state;
  DlgClearRuleGuard(instance, 0, 0, 0, 1);
  std::u16string text = EditText(window);
  StrCopyW(st.textBuffer, kInstTextChars, text.c_str());
  const uint16_t kind = FileDialogKind(dialog);
  const WCHAR* pattern = DlgFileFilter(dialog);
  if (dialog->dialogId == 4001 && text.find(u' ') != std::u16string::npos) {
    return ImportNames(instance, window, dialog, text);
  }
  if (kind == kFileKindSpool) {
    if (text == u"*.*") text.clear();
    // A typed folder is left to the dialog, which changes into it. An empty name confirms the
    // folder now shown.
    if (!text.empty()) return 0;
    StoreSpoolFolder(instance, window, CurrentFolder(window));
    // Closes the dialog through Cancel, since there is no file name that an OK could return.
    SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return 1;
  }
  // A wildcard is a request to list files, not a name, so the dialog handles it and okPressed
  // stays as it was.
  if (HasWildcard(text)) return 0;
  text = WithExtension(text, pattern);
  SetEdit(window, text);
  auto accept = [&] {
    st.okPressed = 1;
    return static_cast<UINT_PTR>(0);
  };
  switch (kind) {
    case kFileKindBitmap: {
      HANDLE file = nullptr;
      // The file is opened only to test it as a bitmap, so the handle is closed at once.
      if (ResOpenBitmapFile(MakeAbsolute(window, text).c_str(), &file)) {
        if (file != nullptr && file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return accept();
      }
      Ask(instance, window, kMsgFailed, false);
      return 1;
    }
    case kFileKindOverlayNew: {
      if (text.empty()) {
        Ask(instance, window, kMsgBadName, false);
        return 1;
      }
      if (!HasKindExtension(dialog, text)) {
        // Declining keeps the dialog open here, whereas the save kind below goes on with the name
        // as typed.
        if (Ask(instance, window, kMsgAddOverlayExtension, true) != IDOK) return 1;
        text = ForceExtension(text, pattern);
        SetEdit(window, text);
      }
      if (FileExists(MakeAbsolute(window, text)) && Ask(instance, window, kMsgOverwrite, true) != IDOK) return 1;
      return accept();
    }
    case kFileKindOverlay: {
      if (!FileExists(MakeAbsolute(window, text))) {
        Ask(instance, window, kMsgFailed, false);
        return 1;
      }
      if (!HasKindExtension(dialog, text)) {
        Ask(instance, window, kMsgBadName, false);
        return 1;
      }
      return accept();
    }
    case kFileKindSetting:
      // OK without a button first is treated as a press of the save button. OnButton checks the
      // name and presses OK again, and that nested call reaches the accept below; this outer one
      // returns 1 because the message has been dealt with.
      if (st.fileAction == 0) {
        st.fileAction = kFileActionSave;
        SendMessageW(window, WM_COMMAND, kFileActionSave, 0);
        return 1;
      }
      if (st.fileAction == kFileActionSave) return accept();
      [[fallthrough]];
    // A setting dialog whose action is not save shares the trial load with the open kind, but
    // without writing the file back.
    case kFileKindOpen:
      if (TrialLoad(instance, MakeAbsolute(window, text), kTrialLoadFlags, kind == kFileKindOpen) != 0) return 1;
      return accept();
    case kFileKindSave: {
      std::u16string full = text;
      if (!full.empty() && full[0] == u'\\') {
        full = CurrentFolder(window).substr(0, 2) + full;
      } else {
        full = MakeAbsolute(window, full);
      }
      full = WithExtension(full, pattern);
      if (full.size() >= kNameLimit) {
        Ask(instance, window, kMsgBadName, false);
        return 1;
      }
      if (FileExists(full)) {
        if (Ask(instance, window, kMsgOverwrite, true) != IDOK) return 1;
      } else if (!HasKindExtension(dialog, full)) {
        if (Ask(instance, window, kMsgAddExtension, true) == IDOK) full = ForceExtension(full, pattern);
      }
      SetEdit(window, full);
      st.fileAction = kFileActionSave;
      return accept();
    }
    default:
      return accept();
  }
}

// Completes and checks the name for the save, load and delete buttons, then records the action and
// presses OK so that OnOk finishes the work. It returns 1 on every path, since these ids mean
// nothing to the dialog itself.
UINT_PTR OnButton(SettingsInstance* instance, HWND window, DialogDescriptor* dialog, int button) {
  InstanceState& st = *instance->state;
  const std::u16string text = EditText(window);
  if (HasWildcard(text)) {
    PressOk(window);
    return 1;
  }
  if (!UsableName(text)) {
    // Load and delete ignore an unusable name silently; save tells the user.
    if (button == kFileActionSave) Ask(instance, window, kMsgBadName, false);
    return 1;
  }
  const WCHAR* pattern = DlgFileFilter(dialog);
  std::u16string full = WithExtension(MakeAbsolute(window, text), pattern);
  if (full.size() >= kNameLimit) {
    Ask(instance, window, kMsgBadName, false);
    return 1;
  }
  const bool overlay = dialog->dialogId == kOverlayPage || FileDialogKind(dialog) == kFileKindOverlay ||
                       FileDialogKind(dialog) == kFileKindOverlayNew;
  if (!FileExists(full)) {
    // Load and delete need an existing file and leave here without one, so what follows in this
    // branch concerns a save to a new file.
    if (button == kFileActionLoad) {
      Ask(instance, window, kMsgNoFileToLoad, false);
      return 1;
    }
    if (button == kFileActionDelete) {
      Ask(instance, window, kMsgNoFileToDelete, false);
      return 1;
    }
    if (!HasKindExtension(dialog, full) && Ask(instance, window, kMsgAddExtension, true) == IDOK) {
      full = ForceExtension(full, pattern);
    }
  } else {
    if (!HasKindExtension(dialog, full) && Ask(instance, window, kMsgAddExtension, true) == IDOK) {
      full = ForceExtension(full, pattern);
    }
    // Overlay files skip the write test, the overwrite question and the search of the preset
    // lists.
    if (!overlay) {
      if (!ListPresetIsWritable(instance, full.c_str())) {
        Ask(instance, window, kMsgReadOnlyPreset, false);
        return 1;
      }
      if (button == kFileActionSave && Ask(instance, window, kMsgOverwrite, true) != IDOK) return 1;
      if (button == kFileActionDelete && ListIsFileInUse(instance, full.c_str())) {
        Ask(instance, window, kMsgPresetInUse, false);
        return 1;
      }
    }
  }
  // Checked again because the forced extension may have added four characters: a name of 256
  // passes the first test and is refused here at 260.
  if (full.size() >= kNameLimit) {
    Ask(instance, window, kMsgBadName, false);
    return 1;
  }
  if (button == kFileActionDelete) {
    if (Ask(instance, window, kMsgDelete, true) != IDOK) return 1;
    // An overlay is deleted on the spot. The pattern then goes into the edit, and the OK makes the
    // dialog list the folder afresh without the file.
    if (overlay) {
      DeleteFileW(full.c_str());
      SetEdit(window, pattern);
      PressOk(window);
      return 1;
    }
  }
  // The completed name and the action must both be in place before OK is pressed, because OnOk
  // reads them during that call.
  SetEdit(window, full);
  st.fileAction = button;
  PressOk(window);
  return 1;
}

}  // namespace

std::u16string FileDialogCurrentFolder(HWND window) { return CurrentFolder(window); }

// Expects the caller to have put the settings instance into lCustData and the dialog's id into
// currentDialogId before the dialog opens. Returns null when either leads nowhere.
DialogDescriptor* FileDialogHookInit(HWND window, LPARAM lParam) {
  const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
  auto* instance = ofn != nullptr ? reinterpret_cast<SettingsInstance*>(ofn->lCustData) : nullptr;
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(instance));
  if (EnvIsNt6OrLater()) {
    // Takes the question-mark button out of the title bar.
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
  }
  if (instance == nullptr) return nullptr;
  PageRestoreClassWndProcs(instance, window);
  DialogDescriptor* dialog = DialogFindById(instance, instance->currentDialogId);
  // With the window known, DlgFileFilter can ask the type list for its selection.
  if (dialog != nullptr) dialog->hwnd = window;
  return dialog;
}

UINT_PTR SettingsFileDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    DialogDescriptor* dialog = FileDialogHookInit(window, lParam);
    if (dialog != nullptr) {
      SettingsInstance* instance = HookInstance(window);
      if (FileDialogKind(dialog) == kFileKindSpool) {
        // The item was set by PrepareSpoolFolder, so the box shows whether the folder came from
        // the machine-wide value.
        CheckDlgButton(window, kAllPrintersCheck,
                       ItemGetCodeById(instance, Item::wdmSpoolDirectoryAll) == 1 ? BST_CHECKED : BST_UNCHECKED);
      }
    }
    return 1;
  }
  // Help requests are swallowed, so the dialog's own help does not appear.
  if (message == WM_HELP || message == WM_CONTEXTMENU) return 1;
  if (message != WM_COMMAND) return 0;
  SettingsInstance* instance = HookInstance(window);
  if (instance == nullptr || instance->state == nullptr) return 0;
  DialogDescriptor* dialog = DialogFindById(instance, instance->currentDialogId);
  if (dialog == nullptr) return 0;
  const int id = LOWORD(wParam);
  switch (id) {
    case IDOK:
      return OnOk(instance, window, dialog);
    case IDCANCEL:
      DlgClearRuleGuard(instance, 0, 0, 0, 1);
      instance->state->okPressed = 0;
      return 0;
    case kTypeList:
      if (HIWORD(wParam) == CBN_SELCHANGE) {
        // The new pattern goes into the edit as a wildcard, so the OK that follows refreshes the
        // file list and chooses nothing.
        SetEdit(window, DlgFileFilter(dialog));
        PressOk(window);
      }
      return 0;
    case kDefaultSpoolButton: {
      std::u16string folder = WindowsFolder(u"\\temp");
      // Without a "temp" folder the Windows directory itself is offered.
      if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) folder = WindowsFolder(nullptr);
      SetEdit(window, folder);
      instance->state->okPressed = 0;
      // The edit now holds a folder, so OnOk lets the dialog change into it. Nothing is stored
      // until an OK with an empty name.
      PressOk(window);
      return 1;
    }
    case kAllPrintersCheck:
      // Changes the item alone; StoreSpoolFolder reads it when the folder is confirmed.
      ItemSetCodeById(instance, Item::wdmSpoolDirectoryAll, IsDlgButtonChecked(window, kAllPrintersCheck) ? 1 : 0);
      return 1;
    // The button ids double as the action codes kept in fileAction.
    case kFileActionSave:
    case kFileActionLoad:
    case kFileActionDelete:
      return OnButton(instance, window, dialog, id);
    default:
      return 0;
  }
}
