// The dialog launcher: every sub-dialog, nested sheet and file dialog is
// opened inside one undo level and committed or restored when it closes.
#include "ui/engine/dialog_launcher.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/commctrl.h"
#include "platform/files.h"
#include "platform/text.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_files.h"
#include "ui/engine/dialog_services.h"
#include "ui/engine/file_dialogs.h"
#include "ui/engine/message_boxes.h"
#include "ui/engine/page_proc.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/page_reinit.h"
#include "ui/services/packages.h"
#include "ui/services/setting_checks.h"

namespace {

constexpr uint16_t kSaveDialog = 4009;
constexpr uint16_t kQualityCaption = 5001;
constexpr DWORD kPackageSaveFlags = 0x10000;
// This is both the dwSize of each page and the distance between the packed records. The two must
// stay equal, since the property sheet uses dwSize to find the next page.
constexpr DWORD kPageRecordBytes = 96;

int RunFileDialog(SettingsInstance* instance, DialogDescriptor* dialog, HMODULE resources, HWND parent) {
  auto* block = static_cast<FileDialogBlock*>(MemAllocZeroed(sizeof(FileDialogBlock)));
  // A failed allocation is the only case that returns -1 here; DlgOpen tells it apart from a
  // cancelled dialog and passes it on to its caller.
  if (block == nullptr) return -1;
  OPENFILENAMEW& ofn = block->ofn;
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  ofn.hwndOwner = parent;
  ofn.hInstance = resources;
  ofn.lpTemplateName = MAKEINTRESOURCEW(dialog->dialogId);
  ofn.lpfnHook = SettingsFileDialogHook;
  const WCHAR* pattern = DlgFileFilter(dialog);
  // The first two characters are skipped, so "*.yst" gives "yst". A pattern of two characters or
  // fewer leaves no extension to add.
  ofn.lpstrDefExt = StrLenW(pattern, 8) > 2 ? pattern + 2 : nullptr;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = block->file;
  ofn.nMaxFile = kInstTextChars;
  ofn.lCustData = reinterpret_cast<LPARAM>(instance);
  PrepareFileDialog(instance, dialog, block);
  InstanceState& st = *instance->state;
  // Cleared first, so that an action left by an earlier file dialog is not carried out after this
  // one.
  st.fileAction = 0;
  int result = DlgRunFileDialog(instance, dialog, block, block->file);
  if (result) {
    const WCHAR* file = block->file;
    switch (st.fileAction) {
      case kFileActionSave: {
        WCHAR package[MAX_PATH] = {};
        // Only a folder made for this save is removed again.
        if (PkgMakePath(file, package, instance)) {
          // The settings are saved into the package folder and then exported with the file's name.
          // The folder goes again if the export fails, while the save of the file itself goes on
          // either way.
          SetFileSave(instance->printer, package, kPackageSaveFlags, instance);
          if (!PkgExport(file, package, instance)) PkgDeleteFolder(package);
        }
        // From here the result is that of the file's save, no longer the dialog's answer, so a
        // failed save makes the caller see 0.
        result = SetFileSave(instance->printer, file, 0, instance);
        PageClearItemChanges(instance);
        if (result) {
          SetFileExportPrinterItems(instance->printer, file, 0, instance);
          PageClearItemChanges(instance);
        } else if (dialog->dialogId == kSaveDialog) {
          DlgShowSystemError(instance, InstGetFileLoadStatus(instance), parent);
        }
        break;
      }
      case kFileActionLoad:
        SetFileLoadUi(instance->printer, file, 0, instance);
        // The loaded settings can change what these lists and choices offer, so they are rebuilt
        // before DlgOpen refreshes the calling page.
        PageReinitWatermarkList(instance);
        PageReinitLayoutChoices(instance);
        PageReinitTrayChoices(instance);
        PageReinitPresetLists(instance);
        PageReinitOutputChoices(instance);
        PageReinitPaperChoices(instance);
        break;
      case kFileActionDelete:
        // The package is removed only after its file is really gone; a failed delete leaves both.
        if (DeleteFileW(file)) PkgDelete(file, instance);
        break;
      default:
        break;
    }
  }
  // file points into this block, so it can be freed only after the last action has used the name.
  MemFree(block);
  return result;
}

int RunNestedSheet(SettingsInstance* instance, DialogDescriptor* dialog, uint32_t mode, HMODULE resources,
                   HWND parent) {
  // A quality dialog brings its own mask and the mode is ignored. Otherwise the mode selects the
  // rows: kDlgOpenPresetSheet gathers the pages of the preset editor.
  const bool quality = (dialog->kindFlags & kDialogQualitySheet) != 0;
  const uint32_t mask = quality ? kDialogQualitySheet : mode;
  std::vector<PROPSHEETPAGEW> pages;
  // The nested sheet's pages are rows the sheet behind it may be showing:
  // their windows are kept and given back once the nested sheet is gone,
  // so that the pages behind it still find their controls.
  std::vector<std::pair<DialogDescriptor*, std::vector<HWND>>> kept;
  UINT start = 0;
  for (uint32_t i = 0; i < instance->dialogCount; ++i) {
    DialogDescriptor& row = instance->dialogs[i];
    if ((row.kindFlags & mask) == 0) continue;
    if ((row.kindFlags & kDialogQualitySheet) != 0 && row.keywordId != 0 &&
        InstIsKeywordFeatureHidden(instance, static_cast<uint16_t>(row.keywordId))) {
      continue;
    }
    if (row.hwnd != nullptr) {
      // Index 0 is the page window and control c sits at c + 1. The loop that gives the windows
      // back relies on this layout.
      std::vector<HWND> windows{row.hwnd};
      for (int c = 0; c < row.controlCount; ++c) windows.push_back(row.controls[c].hwnd);
      kept.emplace_back(&row, std::move(windows));
    }
    row.hwnd = nullptr;
    // The start is the position among the gathered pages, not the table index, because rows are
    // skipped. It stays 0 when the dialog is not one of them.
    if (row.dialogId == dialog->dialogId) start = static_cast<UINT>(pages.size());
    PROPSHEETPAGEW page{};
    page.dwSize = kPageRecordBytes;
    page.dwFlags = PSP_HASHELP;
    page.hInstance = resources;
    page.pszTemplate = MAKEINTRESOURCEW(row.dialogId);
    page.pfnDlgProc = PageSheetDialogProc;
    page.lParam = reinterpret_cast<LPARAM>(instance);
    pages.push_back(page);
  }
  // Nothing has to be given back here: a row whose windows were kept also added a page, so no
  // pages means nothing kept.
  if (pages.empty()) return 0;
  // Records of 96 bytes one after the other.
  std::vector<uint8_t> records(pages.size() * kPageRecordBytes);
  for (size_t i = 0; i < pages.size(); ++i) std::memcpy(&records[i * kPageRecordBytes], &pages[i], kPageRecordBytes);
  WCHAR caption[kInstTextChars] = {};
  if (quality) {
    ResLoadString(instance, kQualityCaption, caption, kInstTextChars, 0);
  } else {
    StrCopyW(caption, kInstTextChars, IniGetPrinterSection(instance));
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(PROPSHEETHEADERW);
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
  if (EnvIsNt6OrLater()) header.dwFlags |= PSH_NOCONTEXTHELP;
  header.hwndParent = parent;
  header.hInstance = resources;
  header.pszCaption = caption;
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = start;
  header.ppsp = reinterpret_cast<LPCPROPSHEETPAGEW>(records.data());
  const int result = static_cast<int>(PropertySheetW(&header));
  for (auto& [row, windows] : kept) {
    // A page that was destroyed while the nested sheet ran is left out, so that no dead window
    // handle returns to the table.
    if (!IsWindow(windows[0])) continue;
    row->hwnd = windows[0];
    for (int c = 0; c < row->controlCount; ++c) row->controls[c].hwnd = windows[static_cast<size_t>(c) + 1];
  }
  return result;
}

}  // namespace

void UiPushUndo(SettingsInstance* instance, UiUndoLevel* level) {
  if (instance == nullptr || instance->state == nullptr || level == nullptr) return;
  level->copy = nullptr;
  if (instance->buffer != nullptr) {
    level->copy = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
    // If the copy cannot be allocated it stays null, and the pop then relies on the instance's own
    // undo copies alone.
    if (level->copy != nullptr) std::memcpy(level->copy, instance->buffer, kSettingsBufferSize);
  }
  level->changeFlags = instance->state->changeFlags;
  InstPushUndo(instance);
}

void UiPopUndo(SettingsInstance* instance, UiUndoLevel* level, int restore) {
  if (instance == nullptr || instance->state == nullptr || level == nullptr) return;
  // The instance pops first, and the level's own copy is laid over the result. In the other order
  // the instance's restore could overwrite the right state. The copy is freed whether or not it
  // was used.
  InstPopUndo(instance, restore);
  if (restore && level->copy != nullptr && instance->buffer != nullptr) {
    // The instance's copies may have been taken over by deeper levels.
    std::memcpy(instance->buffer, level->copy, kSettingsBufferSize);
    instance->state->changeFlags = level->changeFlags;
  }
  MemFree(level->copy);
  level->copy = nullptr;
}

int DlgOpen(SettingsInstance* instance, uint32_t mode, uint16_t dialogId, HWND parent) {
  if (instance == nullptr || instance->state == nullptr) return -1;
  HMODULE resources = ResLoadLibrary(instance);
  if (resources == nullptr) return -1;
  InstanceState& st = *instance->state;
  const uint16_t caller = instance->currentDialogId;
  instance->currentDialogId = dialogId;
  UiUndoLevel level;
  // The level is pushed before the dialog is looked up, so every return from here on must pop it
  // and put the caller's id back.
  UiPushUndo(instance, &level);
  DialogDescriptor* dialog = DialogFindById(instance, dialogId);
  if (dialog == nullptr) {
    UiPopUndo(instance, &level, 1);
    instance->currentDialogId = caller;
    return 0;
  }
  int result = 0;
  if (DlgIsFileDialog(dialog)) {
    // Cleared so that a 1 left by an earlier dialog cannot commit this one when it is cancelled.
    st.okPressed = 0;
    result = RunFileDialog(instance, dialog, resources, parent);
    if (result == -1) {
      UiPopUndo(instance, &level, 1);
      instance->currentDialogId = caller;
      return -1;
    }
  } else if ((mode & kDlgOpenSheetMask) != 0 || (dialog->kindFlags & kDialogQualitySheet) != 0) {
    result = RunNestedSheet(instance, dialog, mode, resources, parent);
  } else {
    dialog->modal = 1;
    result = static_cast<int>(DialogBoxParamW(resources, MAKEINTRESOURCEW(dialogId), parent, PageDialogProc,
                                              reinterpret_cast<LPARAM>(instance)));
    dialog->modal = 0;
    if (st.firstPageId == dialogId) st.firstPageId = 0;
  }
  // The current id may have moved while the dialog was open, for instance to another page of a
  // nested sheet. The closing event names that page, and falls back to the opened dialog if the id
  // is unknown.
  DialogDescriptor* shown = DialogFindById(instance, instance->currentDialogId);
  if (shown == nullptr) shown = dialog;
  instance->currentDialogId = caller;
  // Events 34 and 35 carry the record {page}.
  uint64_t shownRecord[1] = {reinterpret_cast<uintptr_t>(shown)};
  if (st.okPressed == 1) {
    // The pop comes before the event in both branches, so a handler sees the settings as they
    // finally stand, kept or restored.
    UiPopUndo(instance, &level, 0);
    UcfSendEvent(instance, kUcfEventSubDialogClosed, shownRecord);
    if (parent != nullptr) {
      DialogDescriptor* page = DialogFindById(instance, caller);
      if (page != nullptr) {
        if (DlgNotifiesParent(dialogId) && page->hwnd != nullptr) {
          // The page's parent is the sheet, and PSM_CHANGED tells it that the page has unsaved
          // changes. Only some dialogs do this, while the refresh below follows every OK that has
          // a parent and a known page.
          SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
        }
        PageRefresh(instance, page, 1);
      }
    }
  } else {
    UiPopUndo(instance, &level, 1);
    UcfSendEvent(instance, kUcfEventSubDialogCancelled, shownRecord);
  }
  return result;
}
