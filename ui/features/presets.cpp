// The presets row of the feature-module table: the user's list of stored
// settings in the printer section of the settings INI, its look-ups by name
// and the list operations of the preset manager.
#include "ui/features/presets.h"

#include <algorithm>
#include <iterator>

#include "platform/commctrl.h"
#include "platform/text.h"
#include "platform/user.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/misc_modules.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/model_image.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/print_notice.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "settings/model/item_names.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/dialog_launcher.h"
#include "ui/engine/dialog_services.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/page_reinit.h"
#include "ui/engine/rule_apply.h"
#include "ui/services/ui_lists.h"
#include "ui/engine/message_boxes.h"
#include "ui/features/module_table.h"
#include "ui/features/watermarks.h"
#include "ui/engine/page_messages.h"

namespace {

// A "Count" read from the file is trusted only this far: a damaged value
// must not make a look-up walk billions of keys.
constexpr uint32_t kPresetScanLimit = 256;
// The value of list 2139 of the manager: the selected entry's index.
constexpr uint32_t kManagerListItem = 1545;
constexpr uint16_t kStateDisabledBits = 0x0C;

struct Place {
  WCHAR ini[MAX_PATH] = {};
  const WCHAR* section = nullptr;
};

// The settings INI and the printer section; false when either is unknown.
bool GetPlace(SettingsInstance* instance, Place& place) {
  if (instance == nullptr || instance->state == nullptr) return false;
  const WCHAR* path = PathGetSettingsIni(instance);
  if (path == nullptr || path[0] == 0 || !StrCopyW(place.ini, MAX_PATH, path)) return false;
  place.section = IniGetPrinterSectionCached(instance);
  return place.section != nullptr && place.section[0] != 0;
}

uint32_t EntryCount(SettingsInstance* instance) {
  const uint32_t n = ListGetPresetCount(instance);
  return n < kPresetScanLimit ? n : kPresetScanLimit;
}

void ReadPart(const Place& place, uint32_t row, int part, WCHAR* buffer) {
  WCHAR key[40];
  ListFormatPresetKey(key, 40, row, part);
  buffer[0] = 0;
  IniReadString(place.section, key, u"", buffer, kPresetTextChars, place.ini);
}

bool WritePart(const Place& place, uint32_t row, int part, const WCHAR* value) {
  WCHAR key[40];
  ListFormatPresetKey(key, 40, row, part);
  return IniWriteString(place.section, key, value != nullptr ? value : u"", place.ini) != 0;
}

void FreeSnapshots(SettingsInstance* instance) { ListPresetSnapshot(instance, nullptr, kPresetSnapshotFree); }

void SetDisabled(ControlDescriptor* control, bool disabled) {
  control->state = static_cast<uint16_t>((control->state & ~kStateDisabledBits) | (disabled ? 1u << 2 : 0u));
}

}  // namespace

int PresetMessage(SettingsInstance* instance, HWND owner, uint16_t textId, UINT buttons) {
  return DlgMessageStyled(instance, owner, textId, MB_ICONWARNING, static_cast<uint16_t>(buttons));
}

int PresetFindByName(SettingsInstance* instance, const WCHAR* name, int preferred) {
  Place place;
  if (name == nullptr || !GetPlace(instance, place)) return -1;
  const uint32_t count = EntryCount(instance);
  int first = -1;
  WCHAR text[kPresetTextChars];
  for (uint32_t n = 0; n < count; ++n) {
    ReadPart(place, n, 1, text);
    if (lstrcmpW(text, name) != 0) continue;
    if (static_cast<int>(n) == preferred) return preferred;
    if (first < 0) first = static_cast<int>(n);
  }
  return first;
}

int PresetFindDuplicateName(SettingsInstance* instance, HWND dialog, int index) {
  Place place;
  if (!GetPlace(instance, place)) return -1;
  const uint32_t count = EntryCount(instance);
  WCHAR a[kPresetTextChars];
  WCHAR b[kPresetTextChars];
  if (index == -1) {
    // Pairs in order (0, 1), (0, 2) ... (1, 2) ...: the later entry of the
    // first equal pair.
    for (uint32_t i = 0; i + 1 < count; ++i) {
      ReadPart(place, i, 1, a);
      for (uint32_t j = i + 1; j < count; ++j) {
        ReadPart(place, j, 1, b);
        if (lstrcmpW(a, b) == 0) return static_cast<int>(j);
      }
    }
    return -1;
  }
  a[0] = 0;
  if (dialog != nullptr) GetDlgItemTextW(dialog, kPresetManagerName, a, kPresetTextChars);
  for (uint32_t n = 0; n < count; ++n) {
    if (static_cast<int>(n) == index) continue;
    ReadPart(place, n, 1, b);
    if (lstrcmpW(a, b) == 0) return index > 0 ? index : static_cast<int>(n);
  }
  return -1;
}

int PresetSelectDuplicate(SettingsInstance* instance, HWND dialog, int index) {
  const int found = PresetFindDuplicateName(instance, dialog, index);
  if (found >= 0 && dialog != nullptr) PostMessageW(dialog, kMsgSelectPreset, static_cast<WPARAM>(found), 0);
  return found;
}

int PresetSwapKeyValues(const WCHAR* ini, const WCHAR* section, const WCHAR* keyA, const WCHAR* keyB) {
  if (ini == nullptr || section == nullptr || keyA == nullptr || keyB == nullptr) return 0;
  WCHAR a[kPresetTextChars];
  WCHAR b[kPresetTextChars];
  IniReadString(section, keyA, u"", a, kPresetTextChars, ini);
  IniReadString(section, keyB, u"", b, kPresetTextChars, ini);
  const int wroteA = IniWriteString(section, keyA, b, ini);
  const int wroteB = IniWriteString(section, keyB, a, ini);
  return wroteA != 0 && wroteB != 0 ? 1 : 0;
}

int SwapPresetEntries(SettingsInstance* instance, ControlDescriptor*, int a, int b) {
  Place place;
  if (!GetPlace(instance, place)) return 0;
  const auto count = static_cast<int>(EntryCount(instance));
  // Entry 0 is the driver's defaults and keeps its place.
  if (a < 1 || b < 1 || a >= count || b >= count) return 0;
  int ok = 1;
  if (a != b) {
    for (int part = 0; part < 3; ++part) {
      WCHAR keyA[40];
      WCHAR keyB[40];
      ListFormatPresetKey(keyA, 40, static_cast<uint32_t>(a), part);
      ListFormatPresetKey(keyB, 40, static_cast<uint32_t>(b), part);
      if (PresetSwapKeyValues(place.ini, place.section, keyA, keyB) == 0) ok = 0;
    }
  }
  FreeSnapshots(instance);
  return ok;
}

int PresetWriteNameComment(SettingsInstance* instance, ControlDescriptor*, int row, const WCHAR* name,
                           const WCHAR* comment) {
  Place place;
  if (row < 0 || !GetPlace(instance, place)) return 0;
  const bool ok = WritePart(place, static_cast<uint32_t>(row), 1, name) &&
                  WritePart(place, static_cast<uint32_t>(row), 2, comment);
  FreeSnapshots(instance);
  return ok ? 1 : 0;
}

int DeletePresetEntry(SettingsInstance* instance, ControlDescriptor*, int row) {
  Place place;
  if (!GetPlace(instance, place)) return 0;
  const auto count = static_cast<int>(EntryCount(instance));
  if (row < 1 || row != count - 1) return 0;
  const auto r = static_cast<uint32_t>(row);
  bool ok = WritePart(place, r, 0, u"") && WritePart(place, r, 1, u"") && WritePart(place, r, 2, u"");
  ok = IniWriteInt(place.ini, place.section, count - 1, u"Count") != 0 && ok;
  FreeSnapshots(instance);
  return ok ? 1 : 0;
}

int PresetRemoveEntry(SettingsInstance* instance, ControlDescriptor* list, int s) {
  const auto count = static_cast<int>(EntryCount(instance));
  if (s < 1 || s >= count) return -1;
  for (int r = s; r + 1 < count; ++r) SwapPresetEntries(instance, list, r, r + 1);
  if (DeletePresetEntry(instance, list, count - 1) == 0) return -1;
  return s == count - 1 ? count - 2 : s;
}

int PresetReadListText(SettingsInstance* instance, int n, int part, WCHAR* text, int chars) {
  if (text == nullptr || chars <= 0) return 0;
  text[0] = 0;
  Place place;
  if (n < 0 || part < 0 || part > 2 || !GetPlace(instance, place)) return 0;
  WCHAR value[kPresetTextChars];
  ReadPart(place, static_cast<uint32_t>(n), part, value);
  StrCopyW(text, static_cast<size_t>(chars), value);
  return static_cast<int>(StrLenW(text, static_cast<size_t>(chars)));
}

void PresetReadListText(SettingsInstance* instance, ControlDescriptor*, int row, int part, WCHAR* buffer) {
  PresetReadListText(instance, row, part, buffer, kPresetTextChars);
}

int PresetCheckNameNotEmpty(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* list, int row) {
  if (page == nullptr || page->hwnd == nullptr) return 0;
  HWND edit = GetDlgItem(page->hwnd, kPresetManagerName);
  WCHAR name[4] = {};
  if (edit != nullptr) GetWindowTextW(edit, name, 4);
  if (name[0] != 0) return 0;
  // The warning and the focus set back move the focus themselves: the
  // edits' focus losses they cause come back here and are not warned of
  // again (nor saved: the name is still empty).
  InstanceState* state = instance != nullptr ? instance->state : nullptr;
  if (state != nullptr && state->presetNameCheckRunning != 0) return 1;
  if (state != nullptr) state->presetNameCheckRunning = 1;
  PresetMessage(instance, page->hwnd, 10031, MB_OK);
  if (edit != nullptr && IsWindow(edit)) SetFocus(edit);
  if (list != nullptr && list->hwnd != nullptr) SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  if (state != nullptr) state->presetNameCheckRunning = 0;
  return 1;
}

namespace {

constexpr uint16_t kMainPresetList = 2001;
constexpr uint16_t kMainManagerButton = 2002;
constexpr uint16_t kMainEditButton = 2003;
constexpr uint16_t kMainDefaultButton = 2034;
// The list's right-click menu 20001: its popup's item 0 (20003) posts the
// manager button 2002, item 1 (20002) the edit button 2003.
constexpr uint16_t kPresetListMenu = 20001;
constexpr uint16_t kMenuEdit = 20002;
constexpr uint16_t kMenuManage = 20003;

// The name edit of each page that carries one: where the focus goes after a
// refused change.
constexpr struct {
  uint16_t page, edit;
} kNameEdits[] = {{1032, 2452}, {1002, 2388}, {1003, 2389}, {1004, 2390},
                  {1005, 2391}, {1042, 2733}, {4016, 2924}, {4030, 3113}};
constexpr uint16_t kPageNameEdits[] = {2388, 2389, 2390, 2924, 3113, 2391, 2733};
// The preset combos of pages 1002, 1003, 1004, 4016, 4030, 1005 and 1042.
constexpr uint16_t kPresetCombos[] = {2036, 2078, 2095, 2921, 3112, 2109, 2713};
// The buttons that open the manager: 1002 ... 1042, and 2002 of page 1001.
constexpr uint16_t kManagerButtons[] = {2002, 2037, 2079, 2096, 2922, 3114, 2114, 2714};
constexpr uint16_t kMainEditAndFollowUp = 2004;
constexpr uint16_t kMainUtilityButton = 3010;
// 2004 asks for the rule follow-up of page 1003's default button once the
// nested sheet is gone: kChangeEditorFollowUp with the control id in the
// change flags' low 16 bits.
constexpr uint32_t kChangeControlIdBits = 0xFFFFu;
constexpr uint16_t kPresetSheetStartPage = 1003;
// Characters of an option's string, the first part of its "...Name" key.
constexpr int kComboKeyChars = 32;

template <size_t N>
bool IsOneOf(uint16_t id, const uint16_t (&ids)[N]) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Applies list 2001 (the first of any page) to the settings.
void ApplyMainList(SettingsInstance* instance, DialogDescriptor* page) {
  if (ControlDescriptor* list = DialogFindControlById(instance, nullptr, kMainPresetList); list != nullptr) {
    CtrlApplyValue(instance, page, list, 0, 0);
  }
}

// Loads entry n, gives item 37 its code and applies list 2001.
void LoadCurrent(SettingsInstance* instance, DialogDescriptor* page, int n) {
  ListLoadPresetUi(instance, n);
  ItemSetCodeById(instance, Item::zdmPresetNo, static_cast<uint64_t>(n + kPresetCodeFirst));
  ApplyMainList(instance, page);
}

// Message 272: the combo's rows are the names of the entries its options
// stand for, as many as the list holds.
int PresetComboInit(SettingsInstance* instance, ControlDescriptor* control) {
  if (control->item == nullptr) return 1;
  HWND combo = control->hwnd;
  if (combo != nullptr) SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  Place place;
  if (combo == nullptr || control->node == nullptr || !GetPlace(instance, place)) return 1;
  const auto count = static_cast<LRESULT>(EntryCount(instance));
  for (ImageRef option = ImageRef(control->node).Ref(ImgFeature::kOptions); option;
       option = option.Ref(ImgOption::kNext)) {
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) >= count) break;
    const uint16_t value = CtrlOptionValue(control->node, option.address(), nullptr);
    WCHAR key[kComboKeyChars + 8] = {};
    ResLoadString(instance, value, key, kComboKeyChars + 1, 1);
    StrCatW(key, kComboKeyChars + 8, u"Name");
    WCHAR name[kPresetTextChars];
    name[0] = 0;
    IniReadString(place.section, key, u"", name, kPresetTextChars, place.ini);
    const LRESULT row = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (row >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(value));
  }
  const auto row = static_cast<int64_t>(ItemGetCodeById(instance, Item::zdmPresetNo)) - kPresetCodeFirst;
  if (row >= 0) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
  return 1;
}

// WM_COMMAND of a combo: the chosen row's entry becomes the current preset.
int PresetComboCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  HWND combo = control->hwnd;
  const LRESULT row = combo != nullptr ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : -1;
  if (row < 0 || row >= kPresetMaxEntries) return 1;
  const auto data = static_cast<uint64_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  if (data == CtrlGetValue(instance, control)) return 1;
  FreeSnapshots(instance);
  ListLoadPresetUi(instance, static_cast<int>(row));
  CtrlSetValue(instance, control, data);
  ApplyMainList(instance, page);
  PageReinitPresetLists(instance);
  PageRefresh(instance, page, 1);
  if (page->hwnd != nullptr) {
    SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
  }
  return 1;
}

// A button that opens the manager: the manager starts on the current entry;
// afterwards the entry its list shows is current (entry 0 when that is gone).
int ManagerButtonCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                         WPARAM wParam, LPARAM lParam) {
  const uint64_t c = ItemGetCodeById(instance, Item::zdmPresetNo);
  ControlDescriptor* managerList = DialogFindControlById(instance, nullptr, kPresetManagerList);
  if (managerList != nullptr) CtrlSetValue(instance, managerList, c);
  ListLoadPresetUi(instance, static_cast<int>(static_cast<int64_t>(c)) - kPresetCodeFirst);
  ApplyMainList(instance, page);
  CtrlDispatchCommand(instance, page, control, wParam, lParam);
  PresetApplyRestoreList(instance);
  int i = 0;
  if (managerList != nullptr) {
    i = static_cast<int>(static_cast<int64_t>(CtrlGetValue(instance, managerList))) - kPresetCodeFirst;
  }
  // The manager may have deleted the entry its list shows.
  if (i >= static_cast<int>(EntryCount(instance))) i = 0;
  if (i < 0) i = kPresetCodeNone - kPresetCodeFirst;
  LoadCurrent(instance, page, i);
  PageReinitPresetLists(instance);
  PageRefresh(instance, page, 1);
  return 1;
}

// 2003 and 2004: the current entry in the nested preset-edit sheet.
int EditButtonCommand(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control) {
  const auto oldCount = static_cast<int>(EntryCount(instance));
  const auto code = static_cast<int>(ItemGetCodeById(instance, Item::zdmPresetNo));
  const int cur = code - kPresetCodeFirst;
  uint32_t flags = 0;
  if (cur >= 0 && ListPresetIsWritableByIndex(instance, cur) != 0) {
    flags = oldCount == kPresetMaxEntries ? kChangePresetOverwrite : kChangePresetNew | kChangePresetOverwrite;
  } else {
    flags = kChangePresetNew;
  }
  if (control->controlId == kMainEditAndFollowUp) flags |= kChangeEditorFollowUp | kWatermarkDefault;
  InstSetChangeFlags(instance, flags);
  if (code == kPresetCodeNone) {
    if (ControlDescriptor* list = DialogFindControlById(instance, page, kMainPresetList); list != nullptr) {
      PageApplyRuleResult(instance, page, list->node, list->commandCode);
    }
  }
  DlgOpen(instance, kDlgOpenPresetSheet, kPresetSheetStartPage, page->hwnd);
  if (instance->state->okPressed != 1) {
    // A cancelled sheet brought every setting back; the watermark chosen
    // before must still be one of the list.
    const auto w = ItemGetCodeById(instance, Item::zdmWmID);
    if (ItemGetValue(instance, Item::zdmFuncSelectWaterMark) != 0 && w < ListGetStampCount(instance)) {
      const uint64_t kind = ItemGetValue(instance, Item::zdmWmKind);
      if (kind >= 1 && kind <= 3) {
        ListLoadStamp(instance, static_cast<int>(w));
        ItemSetCodeById(instance, Item::zdmWmID, w);
      } else {
        ItemSetValue(instance, Item::zdmFuncSelectWaterMark, 0);
        ItemSetCodeById(instance, Item::zdmWmID, 0);
      }
    }
  }
  const auto count = static_cast<int>(EntryCount(instance));
  if (count == oldCount + 1) LoadCurrent(instance, page, count - 1);
  if (control->hwnd != nullptr) InvalidateRect(control->hwnd, nullptr, TRUE);
  return 1;
}

// Any message of page 1001: the rule follow-up 2004 left in the change flags.
void MainPageFollowUp(SettingsInstance* instance, DialogDescriptor* page) {
  const uint32_t flags = InstGetChangeFlags(instance);
  if ((flags & kChangeEditorFollowUp) == 0) return;
  InstClearChangeFlags(instance, kChangeEditorFollowUp | kChangeControlIdBits);
  const auto id = static_cast<uint16_t>(flags & kChangeControlIdBits);
  if (ControlDescriptor* target = DialogFindControlById(instance, nullptr, id); target != nullptr) {
    PageApplyRuleResult(instance, page, target->node, target->commandCode);
  }
}

void PostCommand(HWND window, uint16_t id) {
  if (window != nullptr) PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

bool ControlEnabled(HWND page, uint16_t id) {
  HWND w = page != nullptr ? GetDlgItem(page, id) : nullptr;
  return w != nullptr && IsWindowEnabled(w);
}

// The right-click menu at the point of the click (client coordinates of
// the list), with the page as owner; each item greyed with its button.
void ShowListMenu(SettingsInstance* instance, HWND page, HWND list, LPARAM at) {
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(list, WM_LBUTTONUP, 0, at);
  HMODULE resources = ResLoadLibrary(instance);
  HMENU bar = resources != nullptr ? LoadMenuW(resources, MAKEINTRESOURCEW(kPresetListMenu)) : nullptr;
  HMENU popup = bar != nullptr ? GetSubMenu(bar, 0) : nullptr;
  if (popup != nullptr) {
    if (!ControlEnabled(page, kMainManagerButton)) EnableMenuItem(popup, 0, MF_BYPOSITION | MF_GRAYED);
    if (!ControlEnabled(page, kMainEditButton)) EnableMenuItem(popup, 1, MF_BYPOSITION | MF_GRAYED);
    POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    ClientToScreen(list, &p);
    TrackPopupMenu(popup, TPM_LEFTBUTTON, p.x, p.y, 0, page, nullptr);
  }
  if (bar != nullptr) DestroyMenu(bar);
}

int MainListMessage(SettingsInstance* instance, HWND window, ControlDescriptor* list, UINT message, WPARAM wParam,
                    LPARAM lParam) {
  if (message == WM_RBUTTONDOWN) {
    if (list->hwnd != nullptr && IsWindowEnabled(list->hwnd)) ShowListMenu(instance, window, list->hwnd, lParam);
  } else if (message == WM_COMMAND) {
    if (LOWORD(wParam) == kMenuEdit) PostCommand(window, kMainEditButton);
    if (LOWORD(wParam) == kMenuManage) PostCommand(window, kMainManagerButton);
  } else if (message == WM_LBUTTONDBLCLK && ControlEnabled(window, kMainEditButton)) {
    PostCommand(window, kMainEditButton);
  }
  return 0;
}

}  // namespace

int PresetHandleControl(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                        WPARAM wParam, LPARAM lParam, void*) {
  if (instance == nullptr || page == nullptr) return 0;
  const uint16_t dialog = page->dialogId;
  if (message == kMsgValueRefused) {
    for (const auto& e : kNameEdits) {
      if (e.page != dialog) continue;
      HWND edit = page->hwnd != nullptr ? GetDlgItem(page->hwnd, e.edit) : nullptr;
      if (edit != nullptr) SetFocus(edit);
      return 1;
    }
    return 0;
  }
  if (dialog == 1007) return PresetManagerCommand(instance, page, control, message, wParam, lParam);
  if (dialog == 1032) return control == nullptr ? PresetSaveDialogCommand(instance, page, message, wParam, lParam) : 0;
  if (control == nullptr) {
    if (dialog == 1001) MainPageFollowUp(instance, page);
    return 0;
  }
  const uint16_t id = control->controlId;
  if (dialog == 1001 && id == kMainPresetList) {
    return MainListMessage(instance, page->hwnd, control, message, wParam, lParam);
  }
  if (IsOneOf(id, kPresetCombos)) {
    if (message == WM_INITDIALOG) return PresetComboInit(instance, control);
    if (message != WM_COMMAND || LOWORD(wParam) != id) return 0;
    // Only a choice of a row changes the entry. The combo's other
    // notifications (focus, drop-down) come while its selection may show
    // another entry than the current one, e.g. the last chosen row while
    // the save dialog has made no preset current: taken as a choice, the
    // focus coming back after that dialog made entry 0 current again, and
    // the save then gave entry 0 a new file instead of adding an entry.
    if (HIWORD(wParam) != CBN_SELCHANGE) return 1;
    return PresetComboCommand(instance, page, control);
  }
  if (message != WM_COMMAND || LOWORD(wParam) != id) return 0;
  if (IsOneOf(id, kManagerButtons)) return ManagerButtonCommand(instance, page, control, wParam, lParam);
  if (dialog == 1001 && (id == kMainEditButton || id == kMainEditAndFollowUp)) {
    return EditButtonCommand(instance, page, control);
  }
  if (dialog == 1001 && id == kMainUtilityButton) {
    if (UcfIsFeatureEnabled(instance, 1, 0) == 0) return 0;
    BidiLoadNotificationCaps(instance, kNoticeCapsOnly);
    CtrlDispatchCommand(instance, page, control, wParam, lParam);
    return 1;
  }
  if (dialog == 1001 && id == kMainDefaultButton) {
    LoadCurrent(instance, page, 0);
    PageReinitPresetLists(instance);
    PageRefresh(instance, page, 1);
    return 0;
  }
  for (uint16_t edit : kPageNameEdits) {
    if (id != edit) continue;
    if (HIWORD(wParam) != EN_KILLFOCUS) return 0;
    CtrlDispatchCommand(instance, page, control, wParam, lParam);
    PageReinitPresetLists(instance);
    return 1;
  }
  return 0;
}

int PresetHandleEvent(SettingsInstance* instance, uint32_t event, void* data, void*) {
  if (event == kUcfEventEnd) {
    PresetDropRestoreList(instance);
    return 0;
  }
  if (event != kUcfEventEnableQuery || data == nullptr) return 0;
  auto* query = static_cast<UcfEnableQueryData*>(data);
  auto* control = reinterpret_cast<ControlDescriptor*>(static_cast<uintptr_t>(query->control));
  auto* page = reinterpret_cast<DialogDescriptor*>(static_cast<uintptr_t>(query->page));
  if (control == nullptr) return 0;
  const uint16_t id = control->controlId;
  if (id != kPresetManagerUp && id != kPresetManagerDown && id != kPresetManagerDelete && id != kPresetManagerImport &&
      id != kPresetManagerSave) {
    return 0;
  }
  if (page == nullptr) return 0;
  ControlDescriptor* list = DialogFindControlById(instance, page, kPresetManagerList);
  if (list == nullptr) return 0;
  const auto i = static_cast<int32_t>(list->item != nullptr ? ItemReadCurrent(instance, list->item)
                                                            : ItemGetValue(instance, kManagerListItem));
  const auto n = static_cast<int32_t>(EntryCount(instance));
  bool enabled = false;
  switch (id) {
    case kPresetManagerUp: enabled = 1 < i && i < n; break;
    case kPresetManagerDown: enabled = 0 < i && i < n - 1; break;
    case kPresetManagerDelete: enabled = 0 < i && i < n; break;
    case kPresetManagerImport: enabled = n <= kPresetMaxEntries - 1; break;
    default: enabled = i >= 0; break;
  }
  SetDisabled(control, !enabled);
  query->answered = 1;
  return 1;
}
