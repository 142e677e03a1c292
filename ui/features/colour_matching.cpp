// The colour-matching row of the feature-module table: the user's
// colour-matching entries, the adjustment pages that edit one object at a
// time, and the profile open dialog with its header check. The quality
// sets of page 1006 are in quality_sets.cpp.
#include "ui/features/colour_matching.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/user.h"
#include "platform/text.h"
#include "platform/user_controls.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/condition_eval.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_lists.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_state.h"
#include "ui/engine/dialog_services.h"
#include "ui/engine/file_dialogs.h"
#include "ui/engine/message_boxes.h"
#include "ui/engine/page_refresh.h"
#include "ui/engine/rule_apply.h"
#include "ui/features/module_table.h"
#include "ui/features/quality_sets.h"
#include "ui/services/ui_lists.h"

namespace {

// A row's index is also the fault code that CmmProfileHeaderFault returns, so reordering the rows
// changes what a given code means. Each signature is compared as exactly four bytes, case
// included, which is why "RGB " carries its trailing blank.
constexpr CmmHeaderField kFields[kCmmHeaderFieldCount] = {
    {4, "VCMS", "colour-management module"},
    {12, "prtr", "device class"},
    {20, "RGB ", "colour space"},
    {36, "acsp", "file signature"},
    {48, "VARK", "device manufacturer"},
};

}  // namespace

const CmmHeaderField* CmmHeaderFields() { return kFields; }

// Returns kCmmHeaderPasses, kCmmHeaderNoFile when there is no name or the file can't be opened, or
// the index of the first row of kFields that doesn't match. A file with the right bytes at offset
// 4 but others at offset 12 gives 1, and the later rows are not looked at.
int CmmProfileHeaderFault(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return kCmmHeaderNoFile;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kCmmHeaderNoFile;
  int fault = kCmmHeaderPasses;
  for (int i = 0; i < kCmmHeaderFieldCount && fault == kCmmHeaderPasses; ++i) {
    char bytes[4] = {};
    DWORD read = 0;
    // Moving the file pointer past the end succeeds, and so does a read there, with fewer bytes.
    // The count therefore has to be checked as well: a file of 38 bytes yields two bytes at offset
    // 36 and fails as row 3.
    if (SetFilePointer(file, static_cast<LONG>(kFields[i].offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadFile(file, bytes, sizeof bytes, &read, nullptr) || read != sizeof bytes ||
        std::memcmp(bytes, kFields[i].bytes, sizeof bytes) != 0) {
      fault = i;
    }
  }
  // The loop records the fault instead of returning, so each outcome after a successful open
  // passes through this close.
  CloseHandle(file);
  return fault;
}

// The file is opened by its wide name, so that a name with characters
// outside the ANSI code page is the file that was chosen, not another one.
int CmmCheckProfileHeader(const WCHAR* path) { return CmmProfileHeaderFault(path) == kCmmHeaderPasses ? 1 : 0; }

// ---- Commands and pages ----------------------------------------------------------

namespace {

constexpr uint16_t kDialogUserPqc = 1021;
constexpr uint16_t kDialogBalance = 1038;
constexpr uint16_t kDialogSaveUser = 1033;
constexpr uint16_t kDialogUserIcm = 4010;
constexpr uint16_t kDialogAddProfile = 4011;
constexpr uint16_t kDialogModProfile = 4012;
constexpr uint16_t kDialogFileReference = 4003;
constexpr uint16_t kDialogDensity = 4024;
constexpr uint16_t kDialogQuality = 1006;

constexpr uint16_t kControlModeCombo = 2632;
constexpr uint16_t kControlDensityCombo = 3029;
constexpr uint16_t kControlIntent = 2574;
constexpr uint16_t kControlEntryCombo = 2256;
constexpr uint16_t kControlSample = 2249;
constexpr uint16_t kControlSetName = 2281;
constexpr uint16_t kControlSaveName = 2455;
constexpr uint16_t kControlProfileName = 2823;
constexpr uint16_t kControlProfileFile = 2825;
// The browse button of the profile pages: its template id, and the keyword
// that names it in the dialog table, whose row carries another id.
constexpr uint16_t kControlBrowse = 2826;
constexpr uint16_t kKeywordBrowse = 1596;

constexpr uint16_t kMsgListFull = 10079;
// The engine's message after a refused change.
constexpr UINT kMsgRefusedChange = 32775;
// The change flag of built-in function 2: the dialog asks for empty fields.
constexpr uint32_t kChangeClearDialog = 0x10000000u;
// Kind flags of the file-reference dialog: a bitmap, and while the profile
// dialog is asked for, a colour profile as well.
constexpr uint16_t kFileReferenceFlags = 0x400;
constexpr uint16_t kProfileReferenceFlags = 0x4400;

// Option values from here up to the list's maximum stand for the user's entries, so 567 is entry
// 2. This numbering is that of the option list; the selection item uses the one below.
constexpr uint16_t kUserEntryFirst = 565;
// What the selection item holds for user entry 0, with the others following on: entry 3 is
// selected by writing 203.
constexpr int32_t kUserEntryValue = 200;

// Ties a control of a page to one setting item per object; items is indexed by the object number,
// so column 0 is the common setting. Two controls of page 1038 may share a row of items, and both
// must then be listed or one keeps editing the previous object. A row of zeros marks the sample
// picture, which gets a new block of ids instead of an item.
constexpr CmmBindingRow kBindings[] = {
    {kDialogUserPqc, 2258, {137, 967, 968, 969}},
    {kDialogUserPqc, 2256, {133, 961, 962, 963}},
    {kDialogUserPqc, 2260, {134, 964, 965, 966}},
    {kDialogUserPqc, 2574, {132, 958, 959, 960}},
    {kDialogUserPqc, 2820, {163, 1043, 1059, 1075}},
    {kDialogBalance, 2264, {138, 970, 971, 972}},
    {kDialogBalance, 2263, {138, 970, 971, 972}},
    {kDialogBalance, 2267, {139, 973, 974, 975}},
    {kDialogBalance, 2266, {139, 973, 974, 975}},
    {kDialogBalance, 2270, {140, 976, 977, 978}},
    {kDialogBalance, 2269, {140, 976, 977, 978}},
    {kDialogBalance, 2273, {141, 979, 980, 981}},
    {kDialogBalance, 2272, {141, 979, 980, 981}},
    {kDialogBalance, 2275, {142, 982, 983, 984}},
    {kDialogBalance, 2274, {142, 982, 983, 984}},
    {kDialogBalance, 2277, {143, 985, 986, 987}},
    {kDialogBalance, 2276, {143, 985, 986, 987}},
    {kDialogBalance, kControlSample, {0, 0, 0, 0}},
    {kDialogUserIcm, 2256, {133, 961, 962, 963}},
    {kDialogUserIcm, 2574, {132, 958, 959, 960}},
};

// The six adjustments the sample previews for an object: brightness,
// contrast, saturation and the red, green and blue balance.
uint16_t SampleItem(int object, int j) {
  if (object == kCmmObjectCommon) return static_cast<uint16_t>(138 + j);
  // The ids of the separate objects lie in groups of three, one group per adjustment. Object 2
  // with j = 3 gives 970 + 1 + 9 = 980, the same id that kBindings has in column 2 of the row
  // starting with 141.
  return static_cast<uint16_t>(970 + (object - 1) + 3 * j);
}

// The item comes back through the out parameter and the value itself is dropped. The pointer
// starts as null, so callers test for null to learn that no item was delivered.
SettingItem* ItemOfId(SettingsInstance* inst, uint32_t id) {
  SettingItem* item = nullptr;
  ItemGetValue(inst, id, &item);
  return item;
}

void MarkWritten(SettingItem* item) {
  // Replaces the write state with 1 and keeps the other bits. The mask is widened to 64 bits
  // before it is inverted; inverting a narrower unsigned mask would clear the upper state bits
  // too.
  if (item != nullptr) item->stateBits = (item->stateBits & ~static_cast<uint64_t>(kItemStateWriteMask)) | 1u;
}

// Gives null unless the dialog has a window at the moment. CmmBindObject relies on this to skip
// pages that are not up.
ControlDescriptor* OpenControl(SettingsInstance* inst, uint16_t dialogId, uint16_t controlId) {
  DialogDescriptor* dialog = DialogFindById(inst, dialogId);
  if (dialog == nullptr || dialog->hwnd == nullptr) return nullptr;
  return DialogFindControlById(inst, dialog, controlId);
}

// Unlike OpenControl, this finds the control whether or not its dialog has a window, so callers
// must test hwnd themselves before sending messages.
ControlDescriptor* PageControl(SettingsInstance* inst, uint16_t dialogId, uint16_t controlId) {
  DialogDescriptor* dialog = DialogFindById(inst, dialogId);
  return dialog != nullptr ? DialogFindControlById(inst, dialog, controlId) : nullptr;
}

void RewriteSample(SettingsInstance* inst, ControlDescriptor* sample, int object) {
  // The tag has to be checked before the cast below, since extra is a common header in front of
  // blocks of different kinds.
  if (inst->state == nullptr || sample->extra == nullptr || sample->extra->tag != kExtraPictureAdjust) return;
  // The ids are changed in a copy, so the block the control pointed to so far is not edited in
  // place. The copy then lives in the instance state, one slot per object, and the control's
  // pointer is good for as long as that state exists.
  ExtraPictureAdjust block = *static_cast<const ExtraPictureAdjust*>(sample->extra);
  for (int j = 0; j < 6; ++j) block.ids[j] = SampleItem(object, j);
  inst->state->cmmSampleKindData[object] = block;
  sample->extra = &inst->state->cmmSampleKindData[object];
}

// A combo's item := -1 and no row shown selected.
void Unselect(SettingsInstance* inst, uint16_t controlId) {
  ControlDescriptor* combo = DialogFindControlById(inst, nullptr, controlId);
  if (combo == nullptr) return;
  // The item and the window are handled separately, so a combo without a window still loses its
  // stored choice.
  if (combo->item != nullptr) ItemWriteCurrent(inst, combo->item, static_cast<uint64_t>(-1));
  if (combo->hwnd != nullptr) SendMessageW(combo->hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The intent control follows the colour-matching type: the common intent,
// or the intent of the object being edited.
void BindIntent(SettingsInstance* inst) {
  // The mode combo is cleared before the test of the adjust mode, so it happens on each call, even
  // when the intent control is left alone.
  Unselect(inst, kControlModeCombo);
  if (ItemGetValue(inst, Item::zdmAdjustMode) == 0) return;
  uint32_t id = 0;
  // Type 0 takes the one common intent whatever the object is; types 1 and 2 choose by object.
  // With another type or object id stays 0 and the control keeps the item it has.
  switch (ItemGetValue(inst, Item::zdmICMType)) {
    case 0:
      id = Item::zdmICMIntent;
      break;
    case 1:
    case 2:
      switch (ItemGetValue(inst, Item::zdmAdjustObject)) {
        case 0: id = Item::wdmICMIntentText; break;
        case 1: id = Item::wdmICMIntentLine; break;
        case 2: id = Item::wdmICMIntentImage; break;
        default: break;
      }
      break;
    default:
      break;
  }
  ControlDescriptor* intent = DialogFindControlById(inst, nullptr, kControlIntent);
  SettingItem* item = id != 0 ? ItemOfId(inst, id) : nullptr;
  if (intent == nullptr || item == nullptr) return;
  // This replaces the item that CmmBindObject may have given the same control id from the table,
  // so it has to run after that binding.
  intent->item = item;
  MarkWritten(item);
}

void RefreshCurrentPage(SettingsInstance* inst) {
  DialogDescriptor* page = DialogFindById(inst, inst->currentDialogId);
  if (page != nullptr) PageRefresh(inst, page, 1);
}

// The order matters: the table binding also covers the intent control, and the last command may
// then point that control at the item for the current colour-matching type. Run the other way
// round, the table would undo that choice.
void BindAndSelect(SettingsInstance* inst, uint16_t bind) {
  PageRunCommand(inst, bind);
  PageRunCommand(inst, kUcfCommandCmmModeUnselect);
  PageRunCommand(inst, kUcfCommandCmmBindSelection);
}

void RefillEntryCombo(SettingsInstance* inst);

void AddEntry(SettingsInstance* inst) {
  // The limit is checked before the module is asked to add, so a full list brings the message and
  // leaves entries and combo as they were.
  if (UcfCmmCount(inst) >= UcfCmmMax(inst)) {
    DlgMessageOk(inst, GetActiveWindow(), kMsgListFull);
    return;
  }
  UcfCmmCommand(inst, kUcfCommandCmmAddEntry, nullptr);
  RefillEntryCombo(inst);
}

void DeleteEntry(SettingsInstance* inst) {
  const int32_t selected = UcfSelectedCmmEntry(inst);
  // Worked out before the deletion, because the count changes with it. With three entries and
  // entry 2 selected, the selection would afterwards point past the end.
  const bool last = selected >= 0 && selected == UcfCmmCount(inst) - 1;
  UcfCmmDeleteEntry(inst, selected);
  // An index of -1 selects the value of the combo's first row. This reads the rows as they are
  // now, so it comes before the refill.
  if (last) CmmSelectUserEntry(inst, -1);
  UcfCmmSaveSelection(inst);
  UcfSendEvent(inst, kUcfEventQualityChange, nullptr);
  RefillEntryCombo(inst);
  RefreshCurrentPage(inst);
}

int32_t StoredQualitySet(SettingsInstance* inst) {
  const uint64_t value = ItemGetValue(inst, Item::zdmUserPrintMacro);
  // Values 32 to 39 stand for sets 0 to 7, so 35 gives set 3. Anything else gives -1, which
  // callers must test before using it as a set number.
  return value >= 32 && value <= 39 ? static_cast<int32_t>(value - 32) : -1;
}

void SelectQualityRow(SettingsInstance* inst) {
  const int32_t set = StoredQualitySet(inst);
  if (set < 0) return;
  DialogDescriptor* page = DialogFindById(inst, kDialogQuality);
  ControlDescriptor* list = page != nullptr ? DialogFindControlById(inst, page, kControlQualityList) : nullptr;
  if (list != nullptr && list->hwnd != nullptr) SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(set), 0);
  // Setting a list box selection by message sends no selection notice, so the set is loaded
  // explicitly. It happens even if the page or its list was not found.
  if (ItemGetValue(inst, Item::zdmUseUserMacro) == 1) ListLoadQuality(inst, set);
  if (page != nullptr) PageRefresh(inst, page, 1);
}

// ---- The pages ---------------------------------------------------------------

std::vector<WCHAR> TextBuffer(const SettingItem* item) {
  // Zero-filled and never smaller than kInstTextChars, also for a null item; a longer item gets
  // its length plus the terminator. Callers that have text written into it set the last character
  // to zero before using it as a string.
  return std::vector<WCHAR>(std::max<size_t>(item != nullptr ? ItemLength(item) + 1 : 0, kInstTextChars), 0);
}

// The entry combo of 4010: the model's own modes and the user's entries,
// which end at the first entry past the count.
void FillEntryCombo(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* combo) {
  if (combo->hwnd != nullptr) SendMessageW(combo->hwnd, CB_RESETCONTENT, 0, 0);
  const int32_t max = UcfCmmMax(inst);
  const int32_t count = UcfCmmCount(inst);
  // The name control belongs to the add dialog, which need not be open; its item is used here just
  // to size the buffer.
  ControlDescriptor* name = PageControl(inst, kDialogAddProfile, kControlProfileName);
  std::vector<WCHAR> text = TextBuffer(name != nullptr ? name->item : nullptr);
  bool userOptions = false;
  if (combo->node != nullptr) {
    for (ImageRef option = ImageRef(combo->node).Ref(ImgFeature::kOptions); option;
         option = option.Ref(ImgOption::kNext)) {
      const uint16_t value = CtrlOptionValue(combo->node, option.address(), nullptr);
      // A value of 0 ends the walk, as does the end of the linked options.
      if (value == 0) break;
      std::fill(text.begin(), text.end(), 0);
      if (value >= kUserEntryFirst && value < kUserEntryFirst + max) {
        // Set before the count is tested, so a model that lists user entries as options doesn't
        // get them a second time from the loop below, even if the list is empty.
        userOptions = true;
        const int32_t i = value - kUserEntryFirst;
        if (i >= count) break;
        // An entry's name can't be read directly: the entry is loaded into the profile fields and
        // the name is taken from there. Each pass overwrites those fields, which is why the
        // selected entry is loaded again at the end.
        UcfCmmLoadEntry(inst, i);
        CmmGetEntryText(inst, kControlProfileName, text.data(), static_cast<int>(text.size()));
      } else {
        // A hidden option is skipped and the walk goes on, unlike a user entry past the count,
        // which ends it.
        if (CondIsOptionHidden(combo->node, value, inst) != 0) continue;
        ResLoadString(inst, value, text.data(), static_cast<int>(text.size()), 0);
      }
      text.back() = 0;
      if (combo->hwnd == nullptr) continue;
      const LRESULT row = SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.data()));
      // The value is attached to the row the combo reports, not to a running number, since a
      // sorted combo may insert elsewhere. A negative result means the text was not added and
      // there is no row to mark.
      if (row >= 0) SendMessageW(combo->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(row), value);
    }
  }
  // No model can list the user's entries as options (no option name stands
  // for them), so they follow the model's own modes, each row carrying the
  // value that selects its entry (200 + i).
  if (!userOptions && combo->hwnd != nullptr) {
    for (int32_t i = 0; i < count && i < max; ++i) {
      std::fill(text.begin(), text.end(), 0);
      UcfCmmLoadEntry(inst, i);
      CmmGetEntryText(inst, kControlProfileName, text.data(), static_cast<int>(text.size()));
      text.back() = 0;
      const LRESULT row = SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.data()));
      if (row >= 0) SendMessageW(combo->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(row), kUserEntryValue + i);
    }
  }
  // The edits hold the chosen entry again, not the last one listed.
  const int32_t selected = UcfSelectedCmmEntry(inst);
  if (selected >= 0) UcfCmmLoadEntry(inst, selected);
  UcfSendEvent(inst, kUcfEventQualityChange, nullptr);
  // The rows are complete at this point, so the update can match the item's value against them.
  MarkWritten(combo->item);
  CtrlUpdate(inst, page, combo);
}

// The entry combo of an open 4010 lists the entries again, after the list
// changed or the combo was bound to another selection item.
void RefillEntryCombo(SettingsInstance* inst) {
  DialogDescriptor* page = DialogFindById(inst, kDialogUserIcm);
  if (page == nullptr || page->hwnd == nullptr) return;
  ControlDescriptor* combo = DialogFindControlById(inst, page, kControlEntryCombo);
  // A combo without an item has no selection to show, so it is not filled; EntryComboHandler
  // applies the same condition when the page comes up.
  if (combo != nullptr && combo->item != nullptr && combo->hwnd != nullptr) FillEntryCombo(inst, page, combo);
}

int EntryComboHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* combo, UINT message,
                      WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (combo->item != nullptr) FillEntryCombo(inst, page, combo);
      return 1;
    case WM_COMMAND:
      CtrlDispatchCommand(inst, page, combo, wParam, lParam);
      // Read after the dispatch, so that the fields are loaded from the choice just made and not
      // from the one before it.
      UcfCmmLoadEntry(inst, UcfSelectedCmmEntry(inst));
      return 1;
    default:
      return 0;
  }
}

// An edit of the profile dialogs bound to no setting item keeps its text in
// the module's buffer: shown when the dialog comes up, taken at each change.
int OwnTextEdit(SettingsInstance* inst, ControlDescriptor* control, UINT message, WPARAM wParam) {
  // No buffer means that the module doesn't keep this text itself; returning 0 leaves the message
  // unhandled here.
  WCHAR* buffer = UcfCmmEntryBuffer(inst, control->controlId);
  if (buffer == nullptr || control->hwnd == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    // One character less than the buffer holds, so that the terminator always fits and no typed
    // text is cut when it is copied back.
    SendMessageW(control->hwnd, EM_LIMITTEXT, kCmmEntryChars - 1, 0);
    SetWindowTextW(control->hwnd, buffer);
    return 0;
  }
  // The notice is matched by control id and code, so focus changes and notices of neighbouring
  // controls don't touch the buffer.
  if (message == WM_COMMAND && LOWORD(wParam) == control->controlId && HIWORD(wParam) == EN_CHANGE) {
    WCHAR text[kCmmEntryChars] = {};
    GetWindowTextW(control->hwnd, text, kCmmEntryChars);
    StrCopyW(buffer, kCmmEntryChars, text);
    return 1;
  }
  return 0;
}

int ProfilePageHandler(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                       WPARAM wParam, LPARAM lParam) {
  if (control == nullptr) {
    // A null control stands for the page itself. The flag is cleared once it has been served; left
    // set, the next message to the page would wipe what the user has typed since.
    if ((InstGetChangeFlags(inst) & kChangeClearDialog) != 0) {
      CmmSetEntryText(inst, kControlProfileName, u"");
      CmmSetEntryText(inst, kControlProfileFile, u"");
      InstClearChangeFlags(inst, kChangeClearDialog);
    }
    return 0;
  }
  if (control->controlId == kControlProfileName || control->controlId == kControlProfileFile) {
    return OwnTextEdit(inst, control, message, wParam);
  }
  // The button is recognised by either its template id or its keyword, because the dialog table
  // gives it another id.
  if ((control->controlId != kControlBrowse && control->keywordId != kKeywordBrowse) || message != WM_COMMAND) {
    return 0;
  }
  // The file-reference dialog that the button's rule opens is the profile
  // dialog while the button runs: its pattern and its hook.
  DialogDescriptor* reference = DialogFindById(inst, kDialogFileReference);
  if (reference != nullptr) reference->kindFlags = kProfileReferenceFlags;
  CtrlDispatchCommand(inst, page, control, wParam, lParam);
  // The descriptor is looked up again after the dispatch instead of trusting the pointer from
  // before it. The flags must go back, or other uses of the file-reference dialog would also ask
  // for a profile.
  reference = DialogFindById(inst, kDialogFileReference);
  if (reference != nullptr) reference->kindFlags = kFileReferenceFlags;
  return 1;
}

}  // namespace

// Takes the text from the module's buffer if the control has one there, otherwise from the setting
// item bound to the control. The output is emptied first, so a missing control, a missing item or
// a failed read leaves an empty string.
void CmmGetEntryText(SettingsInstance* inst, uint16_t controlId, WCHAR* out, int chars) {
  if (out == nullptr || chars <= 0) return;
  out[0] = 0;
  if (const WCHAR* buffer = UcfCmmEntryBuffer(inst, controlId)) {
    StrCopyW(out, static_cast<size_t>(chars), buffer);
    return;
  }
  ControlDescriptor* control = DialogFindControlById(inst, nullptr, controlId);
  if (control == nullptr || control->item == nullptr) return;
  std::vector<WCHAR> text = TextBuffer(control->item);
  if (ItemGetString(inst, control->item, text.data()) == nullptr) return;
  text.back() = 0;
  StrCopyW(out, static_cast<size_t>(chars), text.data());
}

// The counterpart of CmmGetEntryText: it writes the module's buffer if there is one and otherwise
// passes the text to the control. A null text empties the buffer.
void CmmSetEntryText(SettingsInstance* inst, uint16_t controlId, const WCHAR* text) {
  WCHAR* buffer = UcfCmmEntryBuffer(inst, controlId);
  if (buffer == nullptr) {
    CtrlSetText(inst, controlId, text);
    return;
  }
  StrCopyW(buffer, kCmmEntryChars, text != nullptr ? text : u"");
  // The edit of an open profile dialog shows it at once.
  for (uint16_t dialogId : {kDialogAddProfile, kDialogModProfile}) {
    ControlDescriptor* control = OpenControl(inst, dialogId, controlId);
    // The window gets the buffer and not the caller's text, so both hold the same string. The
    // change notice this can raise makes OwnTextEdit copy that string back unchanged.
    if (control != nullptr && control->hwnd != nullptr) SetWindowTextW(control->hwnd, buffer);
  }
}

const CmmBindingRow* CmmBindingRows(int* count) {
  // The count is optional; the rows are a constant table that the caller must not free.
  if (count != nullptr) *count = static_cast<int>(sizeof kBindings / sizeof kBindings[0]);
  return kBindings;
}

// Points the controls of the open pages at the items of one object. The object number is used as
// an index into the rows, so numbers outside the range are turned away first. Controls of closed
// pages are skipped, and the binding has to be run again once such a page opens.
void CmmBindObject(SettingsInstance* inst, int object) {
  if (inst == nullptr || object < kCmmObjectCommon || object > kCmmObjectImage) return;
  bool rebound = false;
  for (const CmmBindingRow& row : kBindings) {
    ControlDescriptor* control = OpenControl(inst, row.dialogId, row.controlId);
    if (control == nullptr) continue;
    if (row.items[object] == 0) {
      RewriteSample(inst, control, object);
      continue;
    }
    SettingItem* item = ItemOfId(inst, row.items[object]);
    if (item == nullptr) continue;
    // Compared before the item is replaced, or the change could not be seen. Going from object 0
    // to object 3 moves the entry combo from item 133 to 963 and sets the flag; binding the same
    // object again doesn't.
    rebound = rebound || (row.dialogId == kDialogUserIcm && row.controlId == kControlEntryCombo && control->item != item);
    control->item = item;
    MarkWritten(item);
  }
  // The profile list shows the entries for the selection it now edits.
  if (rebound) RefillEntryCombo(inst);
}

void CmmSelectUserEntry(SettingsInstance* inst, int32_t i) {
  ControlDescriptor* combo = PageControl(inst, kDialogUserIcm, kControlEntryCombo);
  if (combo == nullptr || combo->item == nullptr) return;
  // A valid index is written as 200 + i, the same value the combo rows carry. It needs no window,
  // so an entry can be selected while the page is closed.
  if (i >= 0 && i < UcfCmmCount(inst)) {
    ItemWriteCurrent(inst, combo->item, static_cast<uint64_t>(kUserEntryValue + i));
    return;
  }
  // Without a valid index the first row supplies the value. If there is no window or no row,
  // nothing is written and the item keeps its value.
  if (combo->hwnd == nullptr || SendMessageW(combo->hwnd, CB_GETCOUNT, 0, 0) <= 0) return;
  ItemWriteCurrent(inst, combo->item, static_cast<uint64_t>(SendMessageW(combo->hwnd, CB_GETITEMDATA, 0, 0)));
}

// Returns 1 for a command handled here or passed to the library, and 0 for one that belongs to
// neither. The object commands reach their parts through PageRunCommand, so a single choice of
// object can pass through here several times.
int CmmHandleCommand(SettingsInstance* inst, uint16_t command, void* state) {
  if (inst == nullptr) return 0;
  switch (command) {
    case kUcfCommandCmmModeUnselect:
      Unselect(inst, kControlModeCombo);
      return 1;
    case kUcfCommandCmmDensityUnselect:
      Unselect(inst, kControlDensityCombo);
      return 1;
    case kUcfCommandCmmBindTextItems:
      CmmBindObject(inst, kCmmObjectText);
      return 1;
    case kUcfCommandCmmBindLineItems:
      CmmBindObject(inst, kCmmObjectLine);
      return 1;
    case kUcfCommandCmmBindImageItems:
      CmmBindObject(inst, kCmmObjectImage);
      return 1;
    case kUcfCommandCmmBindCommonItems:
      CmmBindObject(inst, kCmmObjectCommon);
      return 1;
    case kUcfCommandCmmTextObject:
      BindAndSelect(inst, kUcfCommandCmmBindTextItems);
      return 1;
    case kUcfCommandCmmLineObject:
      BindAndSelect(inst, kUcfCommandCmmBindLineItems);
      return 1;
    case kUcfCommandCmmImageObject:
      BindAndSelect(inst, kUcfCommandCmmBindImageItems);
      return 1;
    case kUcfCommandCmmCommonObject:
      BindAndSelect(inst, kUcfCommandCmmBindCommonItems);
      return 1;
    case kUcfCommandCmmObjectOfItem:
      switch (ItemGetValue(inst, Item::zdmAdjustObject)) {
        case 0: PageRunCommand(inst, kUcfCommandCmmTextObject); break;
        case 1: PageRunCommand(inst, kUcfCommandCmmLineObject); break;
        case 2: PageRunCommand(inst, kUcfCommandCmmImageObject); break;
        default: break;
      }
      // Runs for an unknown object value too, so the intent control is brought up to date even
      // when no object command was run.
      PageRunCommand(inst, kUcfCommandCmmBindSelection);
      return 1;
    case kUcfCommandCmmBindSelection:
      BindIntent(inst);
      return 1;
    case kUcfCommandCmmAddEntry:
      AddEntry(inst);
      return 1;
    case kUcfCommandCmmDeleteEntry:
      DeleteEntry(inst);
      return 1;
    case kUcfCommandCmmOverwriteAndRefresh:
      UcfCmmCommand(inst, kUcfCommandCmmOverwriteEntry, state);
      RefillEntryCombo(inst);
      RefreshCurrentPage(inst);
      return 1;
    case kUcfCommandCmmAddAndSelect:
      AddEntry(inst);
      // Selects the last entry, which is the new one after a successful add. If the list was full,
      // AddEntry has shown its message and the last existing entry is selected.
      CmmSelectUserEntry(inst, UcfCmmCount(inst) - 1);
      // AddEntry has already refilled the combo, but before the selection changed; this second
      // pass loads and shows the selected entry.
      RefillEntryCombo(inst);
      RefreshCurrentPage(inst);
      return 1;
    case kUcfCommandQualitySelect:
      SelectQualityRow(inst);
      return 1;
    case kUcfCommandQualityLoadUser: {
      const int32_t set = DevmodeUserMacroIndex(inst);
      if (set != -1) ListLoadQualityUi(inst, set);
      return 1;
    }
    case kUcfCommandQualitySave: {
      const int32_t set = StoredQualitySet(inst);
      // Saves when the user's sets are in use and the stored value names one of them; otherwise
      // the command counts as handled but writes nothing.
      if (ItemGetValue(inst, Item::zdmUseUserMacro) == 1 && set >= 0) ListSaveQuality(inst, set);
      return 1;
    }
    default:
      // The entries' overwrite, load and store (113-121) and the check
      // after a merge (124) are the library's.
      if (command >= kUcfCommandCmmModeUnselect && command <= kUcfCommandAfterMerge) {
        UcfCmmCommand(inst, command, state);
        return 1;
      }
      return 0;
  }
}

int CmmHandleControl(SettingsInstance* inst, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                     WPARAM wParam, LPARAM lParam, void*) {
  if (inst == nullptr || page == nullptr) return 0;
  // The engine offers a page's command to every control: each takes its own.
  if (control != nullptr && message == WM_COMMAND && LOWORD(wParam) != control->controlId) return 0;
  if (message == kMsgRefusedChange) {
    // After a refused change the focus goes back to the name edit on the two pages listed here. On
    // other pages the message is left unhandled.
    const int focus = page->dialogId == kDialogUserPqc ? kControlSetName
                      : page->dialogId == kDialogSaveUser ? kControlSaveName
                                                           : 0;
    if (focus == 0) return 0;
    if (page->hwnd != nullptr) SetFocus(GetDlgItem(page->hwnd, focus));
    return 1;
  }
  switch (page->dialogId) {
    case kDialogQuality:
      return QualityListHandler(inst, page, control, message, wParam, lParam);
    case kDialogUserPqc:
      if (control == nullptr && message == WM_INITDIALOG) {
        // Page 1021 binds its controls when it comes up: mode 0 to the common items, mode 1 to
        // those of the stored object. This is needed because CmmBindObject skips pages that are
        // closed.
        switch (ItemGetValue(inst, Item::zdmAdjustMode)) {
          case 0:
            PageRunCommand(inst, kUcfCommandCmmCommonObject);
            break;
          case 1:
            switch (ItemGetValue(inst, Item::zdmAdjustObject)) {
              case 0: PageRunCommand(inst, kUcfCommandCmmTextObject); break;
              case 1: PageRunCommand(inst, kUcfCommandCmmLineObject); break;
              case 2: PageRunCommand(inst, kUcfCommandCmmImageObject); break;
              default: break;
            }
            break;
          default:
            break;
        }
      }
      return 0;
    case kDialogUserIcm:
      if (control != nullptr && control->controlId == kControlEntryCombo) {
        return EntryComboHandler(inst, page, control, message, wParam, lParam);
      }
      return 0;
    case kDialogAddProfile:
    case kDialogModProfile:
      return ProfilePageHandler(inst, page, control, message, wParam, lParam);
    case kDialogDensity:
      if (control == nullptr && message == WM_INITDIALOG) PageRunCommand(inst, kUcfCommandCmmDensityUnselect);
      return 0;
    default:
      return 0;
  }
}

// ---- The profile open dialog -----------------------------------------------------

namespace {

constexpr int kNameEdit = edt1;    // 1152
constexpr int kFolderList = lst2;  // 1121
constexpr int kTypeList = cmb1;    // 1136
constexpr uint16_t kMsgNotAProfile = 10077;

// Reads the instance from the window's DWLP_USER slot. The hook tests for null and then leaves the
// message to the dialog.
SettingsInstance* HookInstance(HWND window) {
  return reinterpret_cast<SettingsInstance*>(GetWindowLongPtrW(window, DWLP_USER));
}

std::u16string FolderRow(HWND window, int row) {
  HWND list = GetDlgItem(window, kFolderList);
  if (list == nullptr) return {};
  const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  // The list box reports an error as a negative length. Errors, empty rows and rows of MAX_PATH
  // characters or more come back as an empty string.
  if (n <= 0 || n >= MAX_PATH) return {};
  // The reported length leaves out the terminator that LB_GETTEXT writes, so one more character is
  // reserved and then cut off again.
  std::u16string text(static_cast<size_t>(n) + 1, u'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

// Accepts the typed name once it names a profile: TRUE keeps the dialog
// open, FALSE lets it close (or filter, for a pattern).
UINT_PTR OnProfileOk(SettingsInstance* inst, HWND window) {
  DlgClearRuleGuard(inst, 0, 0, 0, 1);
  WCHAR typed[kCmmProfileNameChars] = {};
  GetDlgItemTextW(window, kNameEdit, typed, static_cast<int>(kCmmProfileNameChars));
  // A pattern is the dialog's to apply.
  if (std::u16string_view(typed).find_first_of(u"*?") != std::u16string_view::npos) return FALSE;
  const std::u16string path = CmmProfileAbsoluteName(window, typed);
  // An empty edit can still give a path, namely the current folder alone; the header check turns
  // it down because a plain CreateFileW doesn't open a folder. The check comes before okPressed is
  // set, so that flag stands for a file whose header has passed.
  if (path.empty() || path.size() > kCmmProfileNameChars || CmmCheckProfileHeader(path.c_str()) == 0) {
    DlgMessageOk(inst, window, kMsgNotAProfile);
    return TRUE;
  }
  inst->state->okPressed = 1;
  return FALSE;
}

}  // namespace

// Turns what was typed into a full name in three steps: complete names as they are, names from the
// root joined to the first row of the folder list, and the rest joined to the current folder. The
// network test has to come before the single backslash test, which such names would also meet.
std::u16string CmmProfileAbsoluteName(HWND window, const WCHAR* typed) {
  const std::u16string name = typed != nullptr ? typed : u"";
  // A drive path or a network name is used as it is.
  if ((name.size() > 1 && name[1] == u':') || name.starts_with(u"\\\\")) return name;
  if (name.starts_with(u"\\")) {
    std::u16string root = FolderRow(window, 0);
    // The root's own backslash is dropped, because the name brings one: "C:\" and "\a.icm" become
    // "C:\a.icm".
    if (!root.empty() && root.back() == u'\\') root.pop_back();
    return root + name;
  }
  // No separator is put in between, so the folder text must already end with one.
  return FileDialogCurrentFolder(window) + name;
}

// Sees the dialog's messages first: TRUE keeps a message from the dialog's own handling, FALSE
// passes it on. Help and context-menu requests are swallowed this way.
UINT_PTR ProfileOpenHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The dialog row gets the window: the type list's pattern is read through it.
    FileDialogHookInit(window, lParam);
    return TRUE;
  }
  if (message == WM_HELP || message == WM_CONTEXTMENU) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  SettingsInstance* inst = HookInstance(window);
  if (inst == nullptr || inst->state == nullptr) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      return OnProfileOk(inst, window);
    case IDCANCEL:
      DlgClearRuleGuard(inst, 0, 0, 0, 1);
      // Takes back an earlier OK, so that the flag doesn't outlive a cancelled dialog.
      inst->state->okPressed = 0;
      return FALSE;
    case kTypeList: {
      // Other notices of the type list, such as opening it, are the dialog's own business.
      if (HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
      DialogDescriptor* dialog = DialogFindById(inst, inst->currentDialogId);
      SetDlgItemTextW(window, kNameEdit, DlgFileFilter(dialog));
      // The pattern of the chosen type is now in the name edit, so this simulated OK filters the
      // list. OnProfileOk sees the wildcard, for example in "*.icm", and returns FALSE before any
      // header check, which leaves the pattern to the dialog.
      SendMessageW(window, WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    default:
      return FALSE;
  }
}
