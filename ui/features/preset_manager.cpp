// The preset manager 1007 and the save dialog 1032, and what the manager's
// import takes from the last file dialog: the chosen path, kept per
// instance, and the offset of the file name in it, one value for the whole
// process.
#include <atomic>
#include <map>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/user.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_files.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/dialog_services.h"
#include "ui/engine/page_messages.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/page_reinit.h"
#include "ui/engine/rule_apply.h"
#include "ui/engine/tooltips.h"
#include "ui/features/presets.h"
#include "ui/features/summary.h"
#include "ui/services/bidi_ui.h"
#include "ui/services/default_package.h"
#include "ui/services/environment_values.h"
#include "ui/services/ui_lists.h"

namespace {

// Two sheets of one process share it: the import reads what the last file
// dialog of either left.
std::atomic<uint16_t> g_lastFileOffset{0};

// The restore lists of the instances, pairs {item index, code}. Everything
// runs on the sheet's thread. The map exists only while it holds a list: the
// presets row forgets an instance's list when its modules end, which may be
// while this DLL is unloaded, and nothing must be left behind then.
using RestoreList = std::vector<std::pair<uint32_t, uint64_t>>;
std::map<const SettingsInstance*, RestoreList>* g_restoreLists = nullptr;

constexpr uint16_t kSaveNameEdit = 2452;
// The text of the save dialog's name edit 2452.
constexpr uint32_t kSaveNameItem = 1551;

// The current preset's name (item 925, the text of the name edits).
void ReadPresetName(SettingsInstance* instance, WCHAR (&name)[kPresetTextChars]) {
  name[0] = 0;
  if (SettingItem* item = ItemFind(instance, Item::wdmPresetName); item != nullptr && ItemLength(item) < kPresetTextChars) {
    ItemGetString(instance, item, name);
  }
}

int RowCount(SettingsInstance* instance, ControlDescriptor* list) {
  if (list != nullptr && list->hwnd != nullptr) {
    const auto n = static_cast<int>(SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0));
    if (n >= 0) return n;
  }
  return static_cast<int>(ListGetPresetCount(instance));
}

int Selection(ControlDescriptor* list) {
  if (list == nullptr || list->hwnd == nullptr) return -1;
  return static_cast<int>(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0));
}

void Select(ControlDescriptor* list, int row) {
  if (list != nullptr && list->hwnd != nullptr) SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

// Loads entry n, gives the list its code and applies it.
void LoadAndApply(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* list, int n) {
  ListLoadPresetUi(instance, n);
  if (list == nullptr) return;
  CtrlSetValue(instance, list, static_cast<uint64_t>(n + kPresetCodeFirst));
  CtrlApplyValue(instance, page, list, 0, 0);
}

void FocusEdit(HWND window, uint16_t id, bool selectAll) {
  if (window == nullptr) return;
  HWND edit = GetDlgItem(window, id);
  if (edit == nullptr) return;
  SetFocus(edit);
  if (selectAll) SendMessageW(edit, EM_SETSEL, 0, -1);
}

// The name and comment of the selected row into the edits.
void ShowSelectedTexts(SettingsInstance* instance, ControlDescriptor* list) {
  const int s = Selection(list);
  WCHAR text[kPresetTextChars];
  PresetReadListText(instance, list, s, 1, text);
  CtrlSetText(instance, kPresetManagerName, text);
  PresetReadListText(instance, list, s, 2, text);
  CtrlSetText(instance, kPresetManagerComment, text);
}

// The file name of path without folder and extension.
void NameFromPath(const WCHAR* path, WCHAR* name, int chars) {
  const WCHAR* start = path;
  for (const WCHAR* p = path; *p != 0; ++p) {
    if (*p == u'\\') start = p + 1;
  }
  StrCopyW(name, static_cast<size_t>(chars), start);
  WCHAR* dot = nullptr;
  for (WCHAR* p = name; *p != 0; ++p) {
    if (*p == u'.') dot = p;
  }
  if (dot != nullptr) *dot = 0;
}

void MoveEntry(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* list, bool up) {
  const int e = Selection(list);
  const int rows = RowCount(instance, list);
  int target = e;
  if (up && e > 0) target = e - 1;
  if (!up && e < rows - 1) target = e + 1;
  if (target == e || e < 1 || target < 1) return;
  if (SwapPresetEntries(instance, list, e, target) == 0) return;
  PageReinitPresetLists(instance);
  Select(list, target);
  CtrlSetValue(instance, list, static_cast<uint64_t>(target + kPresetCodeFirst));
  (void)page;
}

// 1 when the delete ran (or was refused by its rule), 0 for the engine.
int DeleteEntry(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* button,
                ControlDescriptor* list) {
  const int s = Selection(list);
  if (s <= 0) return 0;
  if (PageCheckNodeConflict(instance, page, button->node) != 1) return 1;
  const int next = PresetRemoveEntry(instance, list, s);
  PageReinitPresetLists(instance);
  if (next < 0) return 1;
  Select(list, next);
  LoadAndApply(instance, page, list, next);
  return 1;
}

// After the button's own command opened the open dialog: the chosen file or
// files into the list.
void ImportChosen(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* list) {
  const WCHAR* path = DlgLastFilePath(instance);
  if (path == nullptr || path[0] == 0) return;
  const uint16_t offset = DlgLastFileOffset();
  const size_t length = StrLenW(path, kInstPathChars);
  if (offset == 0 || offset > length) return;
  // The dialog names one file after a backslash; several after the folder
  // and a blank.
  if (path[offset - 1] == u' ') {
    ImportPresetFiles(instance, page, list, path, offset);
  } else {
    PresetImportFile(instance, page, list, path);
  }
}

// 2141: the device's answer may change the printer-side items and with them
// which default presets suit; the list is rebuilt and its first duplicate
// (or entry 0) made current.
void RefreshFromDevice(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* list) {
  HWND window = page->hwnd;
  BidiQueryDeviceWithWait(instance, window);
  CtrlSetTip(instance, nullptr, nullptr, 0, 0);
  PresetKeepPrinterItems(instance);
  InstallDefaultPresets(instance, 1);
  int i = PresetSelectDuplicate(instance, window, -1);
  if (i < 0) i = 0;
  PageReinitPresetLists(instance);
  Select(list, i);
  FocusEdit(window, kPresetManagerName, true);
  LoadAndApply(instance, page, list, i);
  PageRefresh(instance, page, 1);
}

}  // namespace

int PresetApplyRestoreList(SettingsInstance* instance) {
  if (g_restoreLists == nullptr) return 0;
  auto it = g_restoreLists->find(instance);
  if (it == g_restoreLists->end()) return 0;
  const RestoreList pairs = std::move(it->second);
  PresetDropRestoreList(instance);
  int written = 0;
  for (const auto& [index, code] : pairs) {
    if (instance->items == nullptr || index >= instance->itemCount) continue;
    ItemWriteCode(instance, &instance->items[index], code);
    ++written;
  }
  PageReinitTrayChoices(instance);
  PageReinitOutputChoices(instance);
  PageReinitPaperChoices(instance);
  return written;
}

void PresetDropRestoreList(SettingsInstance* instance) {
  if (g_restoreLists == nullptr) return;
  g_restoreLists->erase(instance);
  if (g_restoreLists->empty()) {
    delete g_restoreLists;
    g_restoreLists = nullptr;
  }
}

int PresetKeepPrinterItems(SettingsInstance* instance) {
  if (instance == nullptr) return 0;
  if (g_restoreLists == nullptr) g_restoreLists = new std::map<const SettingsInstance*, RestoreList>();
  RestoreList& saved = (*g_restoreLists)[instance];
  saved.clear();
  for (uint32_t n = 0; instance->items != nullptr && n < instance->itemCount; ++n) {
    const SettingItem* item = &instance->items[n];
    if (SetFileIsPrinterItem(item) != 0) saved.emplace_back(n, ItemGetCode(instance, item));
  }
  return static_cast<int>(saved.size());
}

WCHAR* DlgLastFilePath(SettingsInstance* instance) {
  static thread_local WCHAR none[kInstPathChars];
  if (instance == nullptr || instance->state == nullptr) {
    none[0] = 0;
    return none;
  }
  return instance->state->lastFilePath;
}

void DlgSetLastFileOffset(uint16_t offset) { g_lastFileOffset.store(offset); }

uint16_t DlgLastFileOffset() { return g_lastFileOffset.load(); }

int PresetImportFile(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* list, const WCHAR* path) {
  if (instance == nullptr || path == nullptr || path[0] == 0) return 0;
  WCHAR section[kPresetTextChars] = {};
  const WCHAR* printer = IniGetPrinterSection(instance);
  if (printer == nullptr || !StrCopyW(section, kPresetTextChars, printer)) return 0;
  IniNormalizeSectionUi(section);
  const WCHAR* nameKey = ItemKeyName(instance, Item::wdmPresetName);
  const WCHAR* commentKey = ItemKeyName(instance, Item::wdmPresetComment);
  WCHAR name[kPresetTextChars] = {};
  WCHAR comment[kPresetTextChars] = {};
  if (nameKey != nullptr) IniReadString(section, nameKey, u"", name, kPresetTextChars, path);
  if (commentKey != nullptr) IniReadString(section, commentKey, u"", comment, kPresetTextChars, path);
  if (name[0] == 0) NameFromPath(path, name, kPresetTextChars);
  if (UcfPresetListAdd(instance, path, name, comment) == 0) return 0;
  const auto count = static_cast<int>(ListGetPresetCount(instance));
  LoadAndApply(instance, page, list, count - 1);
  PageReinitPresetLists(instance);
  return 1;
}

int ImportPresetFiles(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* list, const WCHAR* path,
                      uint16_t offset) {
  if (instance == nullptr || path == nullptr || offset == 0) return 0;
  const size_t length = StrLenW(path, kInstPathChars);
  if (offset > length) return 0;
  std::u16string folder(path, offset - 1);
  if (folder.empty() || folder.back() != u'\\') folder.push_back(u'\\');
  int added = 0;
  size_t at = offset;
  while (at < length) {
    size_t end = at;
    while (end < length && path[end] != u' ') ++end;
    if (end > at) {
      if (ListGetPresetCount(instance) >= static_cast<uint32_t>(kPresetMaxEntries)) {
        PresetMessage(instance, page != nullptr ? page->hwnd : nullptr, 10049, MB_OK);
        break;
      }
      const std::u16string file = folder + std::u16string(path + at, end - at);
      added += PresetImportFile(instance, page, list, file.c_str());
    }
    at = end + 1;
  }
  return added;
}

int PresetManagerCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
  if (instance == nullptr || page == nullptr) return 0;
  HWND window = page->hwnd;
  ControlDescriptor* list = DialogFindControlById(instance, page, kPresetManagerList);
  if (control == nullptr) {
    if (message == WM_INITDIALOG) {
      PresetDropRestoreList(instance);
      return 0;
    }
    if (message != kMsgSelectPreset) return 0;
    const auto index = static_cast<int>(wParam);
    PresetMessage(instance, window, 10052, MB_OK);
    FocusEdit(window, kPresetManagerName, false);
    if (index < 0 || index >= kPresetMaxEntries) return 1;
    Select(list, index);
    LoadAndApply(instance, page, list, index);
    PageRefresh(instance, page, 1);
    return 1;
  }
  if (control->controlId == kPresetManagerSummary) {
    if (message == WM_PAINT) BuildSettingsSummary(instance, page, control);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wParam) != control->controlId || list == nullptr) return 0;
  switch (control->controlId) {
    case kPresetManagerUp:
    case kPresetManagerDown:
      MoveEntry(instance, page, list, control->controlId == kPresetManagerUp);
      ShowSelectedTexts(instance, list);
      PageRefresh(instance, page, 0);
      return 1;
    case kPresetManagerDelete: {
      if (DeleteEntry(instance, page, control, list) == 0) return 0;
      ShowSelectedTexts(instance, list);
      PageRefresh(instance, page, 1);
      return 1;
    }
    case kPresetManagerImport: {
      if (RowCount(instance, list) >= kPresetMaxEntries) return 1;
      // The dialog leaves the path only when it ended with OK.
      WCHAR* last = DlgLastFilePath(instance);
      last[0] = 0;
      CtrlDispatchCommand(instance, page, control, wParam, lParam);
      ImportChosen(instance, page, list);
      PageRefresh(instance, page, 1);
      return 1;
    }
    case kPresetManagerRefresh:
      RefreshFromDevice(instance, page, list);
      return 1;
    case kPresetManagerName:
    case kPresetManagerComment: {
      const int code = HIWORD(wParam);
      if (code == EN_CHANGE) {
        CtrlDispatchCommand(instance, page, control, wParam, lParam);
        return 1;
      }
      if (code != EN_KILLFOCUS) return 0;
      CtrlDispatchCommand(instance, page, control, wParam, lParam);
      const int s = Selection(list);
      if (s > 0 && PresetCheckNameNotEmpty(instance, page, list, s) == 0) ListSavePreset(instance, s);
      return 1;
    }
    default: return 0;
  }
}

void PresetSaveDialogInit(SettingsInstance* instance, DialogDescriptor* page) {
  if (instance == nullptr) return;
  WCHAR prefix[kPresetTextChars] = {};
  ResLoadString(instance, 564, prefix, kPresetTextChars, 1);
  WCHAR name[kPresetTextChars];
  ReadPresetName(instance, name);
  const int current = static_cast<int>(ItemGetCodeById(instance, Item::zdmPresetNo)) - kPresetCodeFirst;
  if (PresetFindByName(instance, name, current) < 0) return;
  std::u16string text(prefix);
  text += name;
  if (text.size() >= kPresetTextChars) text.resize(kPresetTextChars - 1);
  // The proposal goes into the item the name edit is bound to (the model
  // binds it to the preset name, which the OK and the engine's save read),
  // so that the edit shows it and OK on it stores under it.
  ControlDescriptor* edit = page != nullptr ? DialogFindControlById(instance, page, kSaveNameEdit) : nullptr;
  SettingItem* item = edit != nullptr && edit->item != nullptr ? edit->item : ItemFind(instance, kSaveNameItem);
  if (item != nullptr && ItemLength(item) >= text.size() + 1) ItemSetString(instance, item, text.c_str());
  if (page != nullptr && page->hwnd != nullptr) SetDlgItemTextW(page->hwnd, kSaveNameEdit, text.c_str());
}

int PresetSaveDialogCommand(SettingsInstance* instance, DialogDescriptor* page, UINT message, WPARAM wParam,
                            LPARAM) {
  if (instance == nullptr || page == nullptr) return 0;
  if ((InstGetChangeFlags(instance) & kChangePresetSaving) != 0) {
    ItemSetCodeById(instance, Item::zdmPresetNo, kPresetCodeNone);
    InstClearChangeFlags(instance, kChangePresetSaving);
  }
  if (message == WM_INITDIALOG) {
    PresetSaveDialogInit(instance, page);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return 0;
  WCHAR name[kPresetTextChars];
  ReadPresetName(instance, name);
  const auto code = static_cast<int>(ItemGetCodeById(instance, Item::zdmPresetNo));
  const int cur = code - kPresetCodeFirst;
  int f = PresetFindByName(instance, name, cur);
  const bool current = code > kPresetCodeNone;
  uint16_t refusal = 0;
  if (name[0] == 0) {
    refusal = 10031;
  } else if (current) {
    if (f < 0) {
      // The current entry takes the new name and is overwritten, except
      // entry 0, the defaults: with them current a new name is a new entry.
      f = cur > 0 ? cur : -1;
      if (f < 0 && ListGetPresetCount(instance) >= static_cast<uint32_t>(kPresetMaxEntries)) refusal = 10049;
    } else if (f != cur) {
      refusal = 10052;
    }
  } else if (ListGetPresetCount(instance) >= static_cast<uint32_t>(kPresetMaxEntries) && f < 0) {
    refusal = 10049;
  }
  // Entry 0 is never written: saving under its name is refused as for a
  // read-only entry.
  if (refusal == 0 && f >= 0 && (f == 0 || ListPresetIsWritableByIndex(instance, f) == 0)) refusal = 10024;
  HWND window = page->hwnd;
  if (refusal != 0) {
    PresetMessage(instance, window, refusal, MB_OK);
    FocusEdit(window, kSaveNameEdit, false);
    return 1;
  }
  if (f > 0 && !current && PresetMessage(instance, window, 10032, MB_YESNO) == IDNO) {
    FocusEdit(window, kSaveNameEdit, false);
    return 1;
  }
  ItemSetCodeById(instance, Item::zdmPresetNo,
                  static_cast<uint64_t>(f >= 0 ? f + kPresetCodeFirst : kPresetCodeNone));
  return 0;
}
