// The administrator-lock row of the feature-module table.
#include "ui/features/admin_locks.h"

#include <cstring>

#include "platform/profile.h"
#include "platform/text.h"
#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/devmode/misc_modules.h"
#include "settings/instance/instance_create.h"
#include "settings/model/condition_eval.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/message_boxes.h"
#include "ui/engine/page_refresh.h"
#include "ui/features/module_table.h"
#include "ui/features/summary.h"
#include "ui/services/devmode_merge_ui.h"
#include "ui/services/packages.h"
#include "ui/services/setting_file_ui.h"
#include "ui/services/ui_lists.h"

namespace {

constexpr uint16_t kPageLocks = 4031;
constexpr uint16_t kPageLockStatus = 4032;
constexpr uint16_t kBoxLockStatus = 3164;
constexpr uint16_t kCheckResolution = 3147;
constexpr uint16_t kCheckNupAll = 3151;
constexpr uint16_t kButtonDefault = 3158;
constexpr uint16_t kEditNup = 3150;
constexpr uint16_t kPageLayout = 1003;
constexpr uint16_t kChoiceNupKind = 2083;
constexpr uint16_t kStringConfirmLocks = 12034;

constexpr uint16_t kCommandSnapshot = 312;
// The watermark commands carry the stamp index in their number: 318 is index 0, 320 is index 2 and
// 322 is index 4. Moving the first code shifts the index of the others.
constexpr uint16_t kCommandWatermarkFirst = 318;
constexpr uint16_t kCommandWatermarkLast = 322;
constexpr uint16_t kCommandReload = 323;
constexpr uint16_t kCommandPrintMethod = 326;
constexpr uint16_t kCommandDefaultFirst = 10000;
constexpr uint16_t kCommandDefaultLast = 11976;

constexpr uint32_t kEventPresetLocks = 59;
constexpr uint32_t kEventQualityLocks = 60;
constexpr uint32_t kEventSaveWatermarkLocks = 61;
constexpr uint32_t kEventClearWatermarkLocks = 62;
constexpr uint32_t kEventClearPresetFile = 63;
constexpr uint32_t kEventClearQualityFile = 64;

// The setting-file flag of the watermark items.
constexpr uint32_t kSetFileWatermark = 32;
// The merge of command 323.
constexpr uint32_t kReloadMergeFlags = 0x408000C;
constexpr uint32_t kPrinterDataClass = 1;
// The first user preset's value of zdmPresetNo and the number of them.
constexpr int64_t kFirstUserPreset = 119;
// Codes 119 to 134 name a user preset, so a zdmPresetNo of 121 gives index 2. A code outside that
// range has no stored name or comment to show.
constexpr int64_t kUserPresets = 16;
// Both sizes count bytes and serve as clear length and as conversion limit, so the buffers behind
// ListPresetNameBuffer and ListPresetCommentBuffer must hold at least this much.
constexpr int kPresetNameBytes = 37;
constexpr int kPresetCommentBytes = 513;
constexpr uint32_t kTextChars = kInstTextChars;
// Print methods whose lock is not taken over: 2, 5 (job merge) and 7.
constexpr int kKeptMethods[] = {2, 5, 7};

// Lock bits and the items whose "<key>Lock" entries belong to them.
struct LockKeys {
  uint32_t bit;
  // Places left out of an initializer are zero and ClearMemberLocks skips them, so item 0 can't be
  // listed here. A bit with more than three keys needs a longer array.
  uint32_t items[3];
};
// One bit may own several keys: a locked N-up kind takes out three, a locked duplex setting two.
// The resolution is kept apart because its keys are cleared from the quality files, behind the
// LockIsResolution check.
constexpr LockKeys kPresetLockKeys[] = {
    {Item::zdmLock000InfoBitTray, {Item::dmDefaultSource}},
    {Item::zdmLock000InfoBitMedia, {Item::zdmMediaType}},
    {Item::zdmLock000InfoBitNupKind, {Item::zdmFuncSelectNup, Item::zdmNUPPOSTKind, Item::zdmNUPType}},
    {Item::zdmLock000InfoBitDuplex, {Item::zdmFuncSelectDuplex, Item::zdmDuplexType}},
    {Item::zdmLock000InfoBitPrintType, {Item::zdmPrnMethod}},
    {Item::zdmLock001InfoBitColor, {Item::dmColor}},
};
// No bit stands beside these items. ClearMemberLocks deletes their keys without asking, so its
// caller has to check the lock first.
constexpr uint32_t kResolutionItems[] = {Item::zdmDstResolutionBoth, Item::zdmDstResolutionW,
                                         Item::zdmDstResolutionH};

// The locked value shown in an edit of the lock page: work item, setting
// item, edit.
struct ShownValue {
  // The work item supplies the value and the setting item the map that turns it into text, so both
  // must belong to the same setting.
  uint32_t work, setting;
  uint16_t edit;
};
// Split from kShownLast because LockPageShowValues writes the N-up text between the two. All three
// steps share one text buffer, which works because each string goes into its edit before the next
// is built.
constexpr ShownValue kShownFirst[] = {{Item::wdmLock001Info, Item::dmDefaultSource, 3142},
                                      {Item::wdmLock002Info, Item::zdmMediaType, 3146}};
constexpr ShownValue kShownLast[] = {{Item::wdmLock006Info, Item::zdmPrnMethod, 3144},
                                     {Item::wdmLock008Info, Item::dmColor, 3154}};

bool On(SettingsInstance* inst, uint32_t item) { return ItemGetValue(inst, item) != 0; }

// The lock page's check boxes and the lock bits they stand for. Their
// keywords name no setting item, so the page binds each box to its bit when
// it opens: the box is then drawn from the bit, and a click sets or clears it.
struct LockBox {
  uint16_t controlId;
  uint32_t item;
};
constexpr LockBox kLockBoxes[] = {
    {20561, Item::zdmLock000InfoBitTray},      {20563, Item::zdmLock000InfoBitPrintType},
    {20565, Item::zdmLock000InfoBitMedia},     {kCheckResolution, Item::zdmLock000InfoBitResolution},
    {20569, Item::zdmLock000InfoBitNupKind},   {kCheckNupAll, Item::zdmLock000InfoBitNupKindAll},
    {20572, Item::zdmLock000InfoBitDuplex},    {20573, Item::zdmLock001InfoBitColor},
    {20576, Item::zdmLock000InfoBitDefault},
};

// May run more than once for a page: an item already bound to a control is kept. Boxes the page
// lacks are skipped, and the check mark is drawn only when the page has a window and the item was
// found.
void BindLockBoxes(SettingsInstance* inst, DialogDescriptor* page) {
  for (const LockBox& box : kLockBoxes) {
    ControlDescriptor* control = DialogFindControlById(inst, page, box.controlId);
    if (control == nullptr) continue;
    if (control->item == nullptr) control->item = ItemFind(inst, box.item);
    if (page->hwnd != nullptr && control->item != nullptr) {
      CheckDlgButton(page->hwnd, box.controlId, On(inst, box.item) ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}

// The string of the option code the setting's value map gives for value.
void CodeString(SettingsInstance* inst, uint32_t setting, uint64_t value, WCHAR* text) {
  // A stored value isn't a string number: the map first turns it into an option code, which is
  // also the resource id. For zdmNUPPOSTKind the stored value 2 becomes code 65, "4 pages per
  // sheet". Without the setting item the value itself is taken as the code.
  const SettingItem* item = ItemFind(inst, setting);
  const uint64_t code = item != nullptr ? ItemMapToCode(inst, item, value) : value;
  ResLoadString(inst, static_cast<uint32_t>(code), text, static_cast<int>(kTextChars), 1);
}

// Builds each string in the instance's shared text buffer, so whatever the buffer held before is
// lost. The caller must have checked inst and its state; a page without a window only skips the
// edit.
void ShowValues(SettingsInstance* inst, DialogDescriptor* page, const ShownValue* rows, size_t count) {
  WCHAR* text = inst->state->textBuffer;
  for (size_t i = 0; i < count; ++i) {
    CodeString(inst, rows[i].setting, ItemGetValue(inst, rows[i].work), text);
    if (page != nullptr && page->hwnd != nullptr) SetDlgItemTextW(page->hwnd, rows[i].edit, text);
  }
}

// The section name of stamp index followed by "Lock".
void StampLockSection(SettingsInstance* inst, int index, WCHAR* section, int size) {
  // For index 2 the stamp section "Stamp2us" becomes "Stamp2usLock", which keeps the locked copy
  // of a stamp apart from the stamp itself.
  ListFormatStampSection(section, size, index, inst);
  StrCatW(section, static_cast<size_t>(size), u"Lock");
}

// The setting-file functions work on the instance's printer section: for
// one call it names another section, and the cached name is always put back.
class SectionRedirect {
 public:
  // Overwrites the cached name in place, so the functions called during this object's life read
  // the other section. With no cached name nothing is changed and active() stays false; callers
  // then skip the file call, which would otherwise not be aimed at the lock section.
  SectionRedirect(SettingsInstance* inst, const WCHAR* section) : inst_(inst) {
    WCHAR* cached = IniGetPrinterSection(inst);
    if (cached == nullptr) return;
    StrCopyW(saved_, kInstNameChars, cached);
    StrCopyW(cached, kInstNameChars, section);
    active_ = true;
  }
  // Writes to state->printerName, so the class relies on that being the buffer
  // IniGetPrinterSection handed out. End the object's scope before any code that needs the
  // printer's real section.
  ~SectionRedirect() {
    if (active_) StrCopyW(inst_->state->printerName, kInstNameChars, saved_);
  }
  // A copy would put the name back a second time at the end of its own life, possibly in the
  // middle of another redirect.
  SectionRedirect(const SectionRedirect&) = delete;
  SectionRedirect& operator=(const SectionRedirect&) = delete;
  bool active() const { return active_; }

 private:
  SettingsInstance* inst_;
  WCHAR saved_[kInstNameChars] = {};
  bool active_ = false;
};

// Both letter cases pass, although IndexCharacter writes capitals only.
bool Base36(WCHAR c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The index character of member i: 0 to 9, then A to Z.
WCHAR IndexCharacter(uint32_t i) { return i < 10 ? static_cast<WCHAR>(u'0' + i) : static_cast<WCHAR>(u'A' + i - 10); }
constexpr uint32_t kIndexCharacters = 36;

// Deletes the lock keys of items in every member file of the package path.
void ClearMemberLocks(SettingsInstance* inst, const WCHAR* path, bool nextCounter, uint32_t count, const WCHAR* ext,
                      const uint32_t* items, size_t itemCount, const LockKeys* groups, size_t groupCount) {
  // The path test also guards the arithmetic below: a path that passes has a file name of exactly
  // 12 characters, so the offsets counted back from the end stay inside it.
  if (LockIsPackageMemberPath(path) == 0) return;
  // Works on a copy because the path belongs to the caller, who still needs it unchanged.
  WCHAR file[MAX_PATH] = {};
  if (StrCopyW(file, MAX_PATH, path) == 0) return;
  const size_t length = StrLenW(file, MAX_PATH);
  // In "YSSRB7X1.ysb" the index character "1" is five places from the end, the six digits "SSRB7X"
  // lie just before it and the extension fills the last three places.
  WCHAR* index = file + length - 5;
  // The quality files carry the next counter after the main file's: "SSRB7X" becomes "SSRB7Y". The
  // digits are incremented in a terminated buffer of their own and copied back without the
  // terminator, which would cut the path short.
  if (nextCounter) {
    WCHAR digits[7] = {};
    std::memcpy(digits, index - 6, 6 * sizeof(WCHAR));
    PkgIncrementName(digits);
    std::memcpy(index - 6, digits, 6 * sizeof(WCHAR));
  }
  // The size of 4 is three characters and the terminator, so ext must be exactly three characters
  // long to keep the name's form.
  StrCopyW(file + length - 3, 4, ext);
  const WCHAR* section = InstGetPrinterSection(inst);
  if (section == nullptr) return;
  WCHAR key[kTextChars] = {};
  auto clear = [&](uint32_t item) {
    const WCHAR* name = ItemKeyName(inst, item);
    // An item without a key name is passed over; otherwise the key would shrink to plain "Lock"
    // and a foreign entry could be hit.
    if (name == nullptr || name[0] == 0) return;
    StrCopyW(key, kTextChars, name);
    StrCatW(key, kTextChars, u"Lock");
    // The null value deletes the key instead of storing an empty one.
    IniWriteString(section, key, nullptr, file);
  };
  // A count of 11 visits the indexes 0 to 9 and A. One character can tell 36 files apart, so the
  // loop stops there whatever the count, and a count of 0 touches no file.
  for (uint32_t i = 0; i < count && i < kIndexCharacters; ++i) {
    *index = IndexCharacter(i);
    for (size_t g = 0; g < groupCount; ++g) {
      // The bits are read from the open instance, not from the file, so a key whose setting is not
      // locked now stays in the member file.
      if (!On(inst, groups[g].bit)) continue;
      for (uint32_t item : groups[g].items) {
        if (item != 0) clear(item);
      }
    }
    for (size_t k = 0; k < itemCount; ++k) clear(items[k]);
  }
}

}  // namespace

// ---- Row handlers ------------------------------------------------------------------

int AdminLockHandleCommand(SettingsInstance* inst, uint16_t command, void*) {
  // The answer is 1 for a command that was taken and 0 for one that was not. The two ranges below
  // are also answered with 0 while LockIsDefault says no.
  if (inst == nullptr) return 0;
  switch (command) {
    case kCommandSnapshot: UcfLockSnapshotValues(inst); return 1;
    case kCommandReload: LockReloadPrinterSettings(inst); return 1;
    case kCommandPrintMethod: LockTakePrintMethod(inst); return 1;
    default: break;
  }
  if (command >= kCommandWatermarkFirst && command <= kCommandWatermarkLast) {
    // The handler passes on an index from 0 to 4, not the command itself.
    return LockIsDefault(inst) != 0 ? LoadWatermarkLock(inst, command - kCommandWatermarkFirst) : 0;
  }
  if (command >= kCommandDefaultFirst && command <= kCommandDefaultLast) {
    // Unlike the watermark range, the command goes on unchanged, so UcfRestoreAdminDefault has to
    // make out the item from the full code.
    return LockIsDefault(inst) != 0 ? UcfRestoreAdminDefault(inst, command) : 0;
  }
  return 0;
}

// Sorts messages by page: those of the lock page go to LockPageHandler with its answer returned,
// while the status page reacts only to the painting of its one box. That case fills in the text
// and still answers 0.
int AdminLockHandleControl(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                           WPARAM wParam, LPARAM lParam, void*) {
  if (page == nullptr) return 0;
  if (page->dialogId == kPageLocks) return LockPageHandler(inst, page, control, message, wParam, lParam);
  if (page->dialogId == kPageLockStatus && control != nullptr && control->controlId == kBoxLockStatus &&
      message == WM_PAINT) {
    BuildSettingsSummary(inst, page, control);
  }
  return 0;
}

// Only events 63 and 64 read data, and both take it as a wide path to the package's main file. A
// null path fails the member test, so no file is touched.
int AdminLockHandleEvent(SettingsInstance* inst, uint32_t event, void* data, void*) {
  if (inst == nullptr) return 0;
  switch (event) {
    case kEventPresetLocks: UcfPropagateLocksToPresets(inst); return 1;
    case kEventQualityLocks: UcfPropagateLocksToQualitySets(inst); return 1;
    case kEventSaveWatermarkLocks: return SaveWatermarkLocks(inst);
    case kEventClearWatermarkLocks: return ClearWatermarkLocks(inst);
    case kEventClearPresetFile: return ClearPresetFileLocks(inst, static_cast<const WCHAR*>(data));
    case kEventClearQualityFile: return ClearQualityFileLocks(inst, static_cast<const WCHAR*>(data));
    default: return 0;
  }
}

// ---- The lock page -------------------------------------------------------------------

int LockPageHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                    WPARAM wParam, LPARAM lParam) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  // Without a control the message concerns the page as a whole: its opening or its OK button.
  if (control == nullptr) {
    if (message == WM_INITDIALOG) {
      if (page != nullptr) BindLockBoxes(inst, page);
      LockPageShowValues(inst, page);
      LockPageLoadPresetText(inst);
      return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
      const HWND owner = page != nullptr ? page->hwnd : nullptr;
      // The question comes before any change. Any answer but OK returns 1 and leaves the work item
      // and the flag alone; after OK the result is 0.
      if (DlgMessageStyled(inst, owner, kStringConfirmLocks, MB_ICONWARNING, MB_OKCANCEL) != IDOK) return 1;
      ItemSetValue(inst, Item::wdmLock007Info, ItemGetValue(inst, Item::zdmLockDstResolutionBoth));
      inst->state->locksChanged = 1;
      return 0;
    }
    return 0;
  }
  // Only the id in the low word is compared; the notification code in the high word is not looked
  // at.
  if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
  const HWND window = page != nullptr ? page->hwnd : nullptr;
  switch (control->controlId) {
    case kCheckResolution: {
      // Read before the dispatch, which may alter the box, so that the bit follows the state the
      // user's click produced. Without a window the box counts as unchecked and the bit is
      // cleared.
      const UINT state = window != nullptr ? IsDlgButtonChecked(window, kCheckResolution) : BST_UNCHECKED;
      CtrlDispatchCommand(inst, page, control, wParam, lParam);
      ItemSetValue(inst, Item::zdmLock000InfoBitResolution, state == BST_CHECKED ? 1 : 0);
      return 1;
    }
    case kCheckNupAll: {
      const UINT state = window != nullptr ? IsDlgButtonChecked(window, kCheckNupAll) : BST_UNCHECKED;
      const uint64_t value = CtrlGetValue(inst, control);
      // Acts only when box and item disagree. A checked box over a value of 1 has nothing to do,
      // and a value other than 0 or 1 is left alone.
      if (!((state == BST_CHECKED && value == 0) || (state == BST_UNCHECKED && value == 1))) return 0;
      CtrlDispatchCommand(inst, page, control, wParam, lParam);
      // Uses the value read before the dispatch, so the result is the opposite of the old one even
      // if the dispatch has already set the item. The N-up text depends on this bit and must be
      // rebuilt afterwards.
      ItemSetValue(inst, Item::zdmLock000InfoBitNupKindAll, value == 0 ? 1 : 0);
      LockPageShowNup(inst, page);
      PageRefresh(inst, page, 0);
      return 1;
    }
    case kButtonDefault:
      // The dispatch comes first because it may change the items from which the N-up text is made.
      CtrlDispatchCommand(inst, page, control, wParam, lParam);
      LockPageShowNup(inst, page);
      PageRefresh(inst, page, 0);
      return 1;
    default: return 0;
  }
}

void LockPageShowValues(SettingsInstance* inst, DialogDescriptor* page) {
  if (inst == nullptr || inst->state == nullptr) return;
  ShowValues(inst, page, kShownFirst, std::size(kShownFirst));
  LockPageShowNup(inst, page);
  ShowValues(inst, page, kShownLast, std::size(kShownLast));
}

// Shows either each N-up kind the layout page currently offers, one per line, or only the locked
// kind, depending on zdmLock000InfoBitNupKindAll.
void LockPageShowNup(SettingsInstance* inst, DialogDescriptor* page) {
  if (inst == nullptr || inst->state == nullptr) return;
  const HWND window = page != nullptr ? page->hwnd : nullptr;
  WCHAR* text = inst->state->textBuffer;
  // The list is built by appending, so the shared buffer must start out empty.
  text[0] = 0;
  if (On(inst, Item::zdmLock000InfoBitNupKindAll)) {
    DialogDescriptor* layout = DialogFindById(inst, kPageLayout);
    ControlDescriptor* choice = layout != nullptr ? DialogFindControlById(inst, layout, kChoiceNupKind) : nullptr;
    // Without the choice or its model node there is no list to walk; the edit then keeps the text
    // it had.
    if (choice == nullptr || choice->item == nullptr || choice->node == nullptr) return;
    const uint8_t* node = choice->node;
    WCHAR line[kTextChars] = {};
    bool first = true;
    for (const uint8_t* option = ImageRef(node).Ref(ImgFeature::kOptions).address(); option != nullptr;
         option = ModelNextOption(node, option)) {
      const uint8_t* optionNode = nullptr;
      const uint16_t code = CtrlOptionValue(node, option, &optionNode);
      if (code == 0) break;
      // Only an option with a node of its own can be hidden by a condition. In the test model,
      // switching duplex on drops "9 pages per sheet" from the list.
      if (optionNode != nullptr && CondIsOptionHidden(node, code, inst) != 0) continue;
      ResLoadString(inst, code, line, static_cast<int>(kTextChars), 1);
      // The break goes before each shown line but the first, so hidden options leave no blank
      // lines.
      if (!first) StrCatW(text, kTextChars, u"\r\n");
      StrCatW(text, kTextChars, line);
      first = false;
    }
  } else {
    CodeString(inst, Item::zdmNUPPOSTKind, ItemGetValue(inst, Item::wdmLock003Info), text);
  }
  if (window != nullptr) SetDlgItemTextW(window, kEditNup, text);
}

void LockPageLoadPresetText(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  uint8_t* name = ListPresetNameBuffer(inst);
  uint8_t* comment = ListPresetCommentBuffer(inst);
  if (name == nullptr || comment == nullptr) return;
  // Signed arithmetic matters here: code 118 gives -1 and is caught by the range check instead of
  // wrapping to a huge index.
  const int64_t index = static_cast<int64_t>(ItemGetCodeById(inst, Item::zdmPresetNo)) - kFirstUserPreset;
  if (index < 0 || index >= kUserPresets) {
    // Clears both texts, or the name and comment of the preset chosen earlier would stay on show.
    std::memset(name, 0, kPresetNameBytes);
    std::memset(comment, 0, kPresetCommentBytes);
    return;
  }
  const WCHAR* ini = PathGetSettingsIni(inst);
  const WCHAR* section = IniGetPrinterSectionCached(inst);
  if (ini == nullptr || section == nullptr) return;
  WCHAR key[64] = {};
  WCHAR value[kTextChars] = {};
  // The last argument picks the entry: 1 is the preset's name, 2 its comment. A missing entry
  // reads as an empty string and so empties the buffer too.
  ListFormatPresetKey(key, 64, static_cast<uint32_t>(index), 1);
  GetPrivateProfileStringW(section, key, u"", value, kTextChars, ini);
  StrWideToAnsi(reinterpret_cast<char*>(name), value, kPresetNameBytes);
  ListFormatPresetKey(key, 64, static_cast<uint32_t>(index), 2);
  GetPrivateProfileStringW(section, key, u"", value, kTextChars, ini);
  StrWideToAnsi(reinterpret_cast<char*>(comment), value, kPresetCommentBytes);
}

// ---- Commands ----------------------------------------------------------------------

void LockTakePrintMethod(SettingsInstance* inst) {
  // Only the low byte counts as the method. For 2, 5 and 7 the function returns early and
  // zdmLockPrnMethod keeps its earlier value.
  const int method = static_cast<int>(ItemGetValue(inst, Item::zdmPrnMethod) & 0xFF);
  for (int kept : kKeptMethods) {
    if (method == kept) return;
  }
  ItemSetValue(inst, Item::zdmLockPrnMethod, static_cast<uint64_t>(method));
}

int LockReloadPrinterSettings(SettingsInstance* inst) {
  // Both flags must be read before PrnLoadStoredDevmode, which can replace them, and are put back
  // before the printer settings are loaded and merged.
  const uint8_t biDirect = InstGetBiDirect(inst);
  const uint8_t bidiFunc = InstGetBidiFunc(inst);
  PrnLoadStoredDevmode(inst);
  InstSetBiDirect(inst, biDirect);
  InstSetBidiFunc(inst, bidiFunc);
  PrnLoadSettings(inst->printer, kPrinterDataClass, inst);
  InstMarkPropertyTypeDevice(inst);
  return DevmodeMergeIncomingUi(inst, nullptr, 0, kReloadMergeFlags);
}

// ---- Watermark lock sections --------------------------------------------------------

int LoadWatermarkLock(SettingsInstance* inst, int index) {
  const WCHAR* ini = PathGetSettingsIni(inst);
  if (ini == nullptr) return 1;
  WCHAR file[MAX_PATH] = {};
  StrCopyW(file, MAX_PATH, ini);
  WCHAR section[kInstNameChars] = {};
  StampLockSection(inst, index, section, kInstNameChars);
  {
    // The inner block ends the redirect before the item is set, so the printer's own section name
    // is back by then.
    SectionRedirect redirect(inst, section);
    if (redirect.active()) SetFileLoadUi(inst->printer, file, kSetFileWatermark, inst);
  }
  // Set after the load so that a number stored in the section can't override the index asked for.
  ItemSetCodeById(inst, Item::zdmWmID, static_cast<uint64_t>(index));
  return 1;
}

int SaveWatermarkLocks(SettingsInstance* inst) {
  const WCHAR* ini = PathGetSettingsIni(inst);
  if (ini == nullptr) return 1;
  WCHAR file[MAX_PATH] = {};
  StrCopyW(file, MAX_PATH, ini);
  const uint32_t stamps = ListGetStampRows(inst);
  // Each stamp has to pass through the live items to be saved. The undo copy taken here and
  // restored after the loop leaves the user's settings as they were.
  InstPushUndo(inst);
  WCHAR section[kInstNameChars] = {};
  for (uint32_t i = 0; i < stamps; ++i) {
    ListLoadStamp(inst, static_cast<int>(i));
    ItemSetCodeById(inst, Item::zdmWmID, i);
    StampLockSection(inst, static_cast<int>(i), section, kInstNameChars);
    // Declared inside the loop so that the real section name is back before the next
    // ListLoadStamp.
    SectionRedirect redirect(inst, section);
    if (redirect.active()) SetFileSave(inst->printer, file, kSetFileWatermark, inst);
  }
  InstPopUndo(inst, 1);
  return 1;
}

int ClearWatermarkLocks(SettingsInstance* inst) {
  const WCHAR* ini = PathGetSettingsIni(inst);
  if (ini == nullptr) return 1;
  WCHAR file[MAX_PATH] = {};
  StrCopyW(file, MAX_PATH, ini);
  const uint32_t stamps = ListGetStampRows(inst);
  WCHAR section[kInstNameChars] = {};
  for (uint32_t i = 0; i < stamps; ++i) {
    StampLockSection(inst, static_cast<int>(i), section, kInstNameChars);
    // The section data is a list of strings closed by an extra null, hence the explicit one here.
    // Nothing passes through the items, so no undo copy is needed.
    WritePrivateProfileSectionW(section, u"\0", file);
  }
  return 1;
}

// ---- Package member files ------------------------------------------------------------

int LockIsPackageMemberPath(const WCHAR* path) {
  if (path == nullptr) return 0;
  const size_t length = StrLenW(path, MAX_PATH);
  if (length >= MAX_PATH) return 0;
  size_t start = length;
  while (start > 0 && path[start - 1] != u'\\' && path[start - 1] != u'/') --start;
  const WCHAR* name = path + start;
  // One letter, seven base-36 characters, the dot and three for the extension make 12:
  // "YSSRB7X1.ysb" fits, "YSSRB7X1.ysbx" has 13 and fails.
  if (length - start != 12) return 0;
  if (name[0] != u'Y' && name[0] != u'y') return 0;
  // Covers the six digits and the index character together, so a name such as "YSS-B7X1.ysb" is
  // refused.
  for (int i = 1; i <= 7; ++i) {
    if (!Base36(name[i])) return 0;
  }
  if (name[8] != u'.') return 0;
  for (int i = 9; i < 12; ++i) {
    if (name[i] == 0 || name[i] == u'.') return 0;
  }
  return 1;
}

int ClearPresetFileLocks(SettingsInstance* inst, const WCHAR* path) {
  // The preset files share the main file's counter: for "YSSRB7X1.ysb" they are "YSSRB7X0.ysd" and
  // onward. Each key group is cleared only if its bit is set.
  ClearMemberLocks(inst, path, false, ListGetPresetRows(inst), u"ysd", nullptr, 0, kPresetLockKeys,
                   std::size(kPresetLockKeys));
  return 1;
}

int ClearQualityFileLocks(SettingsInstance* inst, const WCHAR* path) {
  // The resolution keys carry no bit of their own, so this one check decides for all of them.
  if (LockIsResolution(inst) == 0) return 1;
  ClearMemberLocks(inst, path, true, ListGetQualityRows(inst), u"ysq", kResolutionItems, std::size(kResolutionItems),
                   nullptr, 0);
  return 1;
}
