// The colour-matching list feature module (row 2 of the feature-module
// table).
#include <algorithm>
#include <vector>

#include "platform/text.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/item_names.h"
#include "settings/model/judge_hooks.h"
#include "settings/model/module_codes.h"
#include "settings/storage/language_codes.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/shared_lock.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

constexpr uint16_t kDialogCmmProfile = 4011;
constexpr uint16_t kControlName = 2823;
constexpr uint16_t kControlFile = 2825;
constexpr uint16_t kDialogUserIcm = 4010;
constexpr uint16_t kControlList = 2256;

// These tables run in parallel with the state's cmmSelections: index 0 applies when zdmAdjustMode
// is 0, and indexes 1 to 3 apply to zdmAdjustObject 0 to 2. The load and save commands also index
// by this order, so reordering one table changes which item a command or a stored byte means.
constexpr uint32_t kSelectionItems[4] = {133, 961, 962, 963};
constexpr uint32_t kSelectionBits[4] = {1, 2, 4, 8};

// Room for 260 characters and the terminator.
constexpr int kTextChars = 261;

// Turns a null code into an empty text, so that callers can use the result as a section name or a
// %s argument without a check of their own.
const WCHAR* Language(SettingsInstance* inst) {
  const WCHAR* code = LangCodeOfSetting(inst);
  return code != nullptr ? code : u"";
}

// The language code is the section name, so the count and both limits are kept separately for each
// language. Without an INI path the default is returned.
int32_t ReadLanguageInt(SettingsInstance* inst, const WCHAR* key, int def) {
  const WCHAR* ini = PathGetSettingsIni(inst);
  if (ini == nullptr) return def;
  return static_cast<int32_t>(IniReadInt(Language(inst), key, def, ini));
}

// Null means that the dialog or the control does not exist in this instance. Callers take that as
// "no such page" and do nothing.
ControlDescriptor* CmmControl(SettingsInstance* inst, uint16_t dialogId, uint16_t controlId) {
  DialogDescriptor* dialog = DialogFindById(inst, dialogId);
  return dialog != nullptr ? DialogFindControlById(inst, dialog, controlId) : nullptr;
}

// The item behind a control: the bound one, else the item of its keyword.
SettingItem* BoundItem(SettingsInstance* inst, ControlDescriptor* control) {
  if (control == nullptr) return nullptr;
  if (control->item != nullptr) return control->item;
  return ItemFindByKeyword(inst, control->keywordId);
}

// Guards the string calls: an item of another type must not reach ItemSetString or ItemGetString
// through an EntryText.
bool IsText(const SettingItem* item) {
  const uint32_t type = ItemType(item);
  return type == kItemTypeAnsiText || type == kItemTypeWideText || type == kItemTypeAnsiTextAlt ||
         type == kItemTypeWideTextAlt;
}

// Where the text of one of the profile dialogs' edits is kept: the text
// item bound to the edit, or, for an edit bound to no item, the instance's
// own buffer for it, so that the entry's name and file are not lost.
struct EntryText {
  // At most one of the two pointers is set. With both null there is no place for the text, and
  // loading and saving skip that key.
  SettingItem* item = nullptr;
  WCHAR* buffer = nullptr;
};

// Every id other than kControlName gets the file buffer, so the caller has to pass one of the two
// edit ids.
WCHAR* OwnBuffer(SettingsInstance* inst, uint16_t controlId) {
  if (inst == nullptr || inst->state == nullptr) return nullptr;
  return controlId == kControlName ? inst->state->cmmEntryName : inst->state->cmmEntryFile;
}

// With byKeyword the bound item is ignored and only the keyword counts. An item that is found but
// holds no text gives an empty target rather than the instance's buffer, because the buffer is
// only for edits without an item.
EntryText TextOfControl(SettingsInstance* inst, uint16_t controlId, bool byKeyword) {
  ControlDescriptor* control = CmmControl(inst, kDialogCmmProfile, controlId);
  if (control == nullptr) return {};
  SettingItem* item = byKeyword ? ItemFindByKeyword(inst, control->keywordId) : BoundItem(inst, control);
  if (item != nullptr) return IsText(item) ? EntryText{item, nullptr} : EntryText{};
  // Found through the keyword, an edit without an item is skipped.
  if (byKeyword) return {};
  return EntryText{nullptr, OwnBuffer(inst, controlId)};
}

void PutText(SettingsInstance* inst, const EntryText& target, const WCHAR* text) {
  if (target.item != nullptr) ItemSetString(inst, target.item, text);
  if (target.buffer != nullptr) StrCopyW(target.buffer, kCmmEntryChars, text);
}

// The text held by target, at most 259 characters; false when none.
bool GetText(SettingsInstance* inst, const EntryText& target, std::vector<WCHAR>* out) {
  if (target.item != nullptr) {
    // Sized for the longer of the item's own length plus terminator and the usual 261, so that
    // ItemGetString has room for a long item. The last element is then zeroed so that the text
    // always ends.
    out->assign(std::max<uint32_t>(ItemLength(target.item) + 1, kTextChars), 0);
    if (ItemGetString(inst, target.item, out->data()) == nullptr) return false;
    out->back() = 0;
    return true;
  }
  if (target.buffer == nullptr) return false;
  out->assign(kTextChars, 0);
  StrCopyW(out->data(), kCmmEntryChars, target.buffer);
  return true;
}

// Reads key of entry index (or an empty text for a negative index) into
// the target.
void LoadKey(SettingsInstance* inst, int32_t index, const WCHAR* key, const EntryText& target) {
  if (target.item == nullptr && target.buffer == nullptr) return;
  // Starts empty, so a negative index or a missing INI path clears the target instead of leaving
  // the previous entry's text in it.
  WCHAR text[kTextChars] = {};
  if (index >= 0) {
    WCHAR section[kTextChars];
    UcfCmmSectionName(inst, index, section, kTextChars);
    const WCHAR* ini = PathGetSettingsIni(inst);
    if (ini != nullptr) IniReadString(section, key, u"", text, 260, ini);
  }
  PutText(inst, target, text);
}

// Does not check the index; callers must have done so. When the target yields no text, the key in
// the INI stays as it was.
void SaveKey(SettingsInstance* inst, int32_t index, const WCHAR* key, const EntryText& target) {
  std::vector<WCHAR> text;
  if (!GetText(inst, target, &text)) return;
  WCHAR section[kTextChars];
  UcfCmmSectionName(inst, index, section, kTextChars);
  const WCHAR* ini = PathGetSettingsIni(inst);
  if (ini != nullptr) IniWriteString(section, key, text.data(), ini);
}

void LoadEntryInto(SettingsInstance* inst, int32_t index, bool byKeyword) {
  // An index past the end falls back to entry 0, while a negative one passes through and empties
  // both texts. With a count of 3, index 5 loads entry 0 and index -1 clears.
  if (index >= UcfCmmCount(inst)) index = 0;
  LoadKey(inst, index, u"zdmColorMatchingMode", TextOfControl(inst, kControlName, byKeyword));
  LoadKey(inst, index, u"wdmColorProfilePath", TextOfControl(inst, kControlFile, byKeyword));
}

// Stores the controls as entry index without the count check.
void StoreEntry(SettingsInstance* inst, int32_t index) {
  // Reads from the same places that UcfCmmLoadEntry fills (byKeyword is false in both).
  // UcfCmmDeleteEntry depends on this when it moves entries by loading and storing them.
  SaveKey(inst, index, u"zdmColorMatchingMode", TextOfControl(inst, kControlName, false));
  SaveKey(inst, index, u"wdmColorProfilePath", TextOfControl(inst, kControlFile, false));
}

// Any object from 2 up maps to 963 here, whereas UcfCmmSaveSelection stores nothing for objects
// above 2.
uint32_t SelectionItemOfMode(SettingsInstance* inst) {
  if (ItemGetValue(inst, Item::zdmAdjustMode) == 0) return 133;
  switch (ItemGetValue(inst, Item::zdmAdjustObject)) {
    case 0: return 961;
    case 1: return 962;
    default: return 963;
  }
}

}  // namespace

// The fallbacks apply when the INI has no value: an empty list, a default of 4 and room for 16
// entries.
int32_t UcfCmmCount(SettingsInstance* inst) { return ReadLanguageInt(inst, u"CmmCount", 0); }
int32_t UcfCmmDefault(SettingsInstance* inst) { return ReadLanguageInt(inst, u"CmmDefault", 4); }
int32_t UcfCmmMax(SettingsInstance* inst) { return ReadLanguageInt(inst, u"CmmMax", 16); }

// Changes only the number; the sections of entries beyond it stay in the INI. Both callers in this
// module hold the shared lock from reading the count to writing it.
void UcfSetCmmCount(SettingsInstance* inst, int32_t count) {
  const WCHAR* ini = PathGetSettingsIni(inst);
  if (ini != nullptr) IniWriteInt(ini, Language(inst), count, u"CmmCount");
}

// Item values from 200 up stand for list entries. With a count of 4, 200 gives entry 0 and 203
// gives entry 3, while 199 and 204 give -1.
int32_t UcfCmmEntryOfValue(SettingsInstance* inst, int32_t value) {
  const int32_t i = value - 200;
  return (i >= 0 && i < UcfCmmCount(inst)) ? i : -1;
}

int32_t UcfCmmEntryOfItem(SettingsInstance* inst, uint32_t itemId) {
  return UcfCmmEntryOfValue(inst, static_cast<int32_t>(ItemGetValue(inst, itemId)));
}

// The index comes before the language code: entry 1 with code "us" is "ColorMatching1us".
void UcfCmmSectionName(SettingsInstance* inst, int32_t index, WCHAR* out, int chars) {
  if (out == nullptr || chars <= 0) return;
  StrFormatW(out, static_cast<size_t>(chars), u"ColorMatching%d%s", index, Language(inst));
}

// Reads the value through the list control's item, not through the adjust mode. The result is -1
// if the list has no item or its value names no existing entry.
int32_t UcfSelectedCmmEntry(SettingsInstance* inst) {
  ControlDescriptor* list = CmmControl(inst, kDialogUserIcm, kControlList);
  SettingItem* item = BoundItem(inst, list);
  if (item == nullptr) return -1;
  return UcfCmmEntryOfValue(inst, static_cast<int32_t>(ItemReadCurrent(inst, item)));
}

// Non-null only when the edit exists but has no item; otherwise the text lives in the item and
// there is no buffer to hand out.
WCHAR* UcfCmmEntryBuffer(SettingsInstance* inst, uint16_t controlId) {
  if (controlId != kControlName && controlId != kControlFile) return nullptr;
  return TextOfControl(inst, controlId, false).buffer;
}

// This variant fills the bound items or the instance's buffers. UcfCmmLoadEntryToItems goes by
// keyword only and skips an edit without an item.
void UcfCmmLoadEntry(SettingsInstance* inst, int32_t index) { LoadEntryInto(inst, index, false); }
int UcfCmmLoadEntryToItems(SettingsInstance* inst, int32_t index) {
  LoadEntryInto(inst, index, true);
  return 1;
}

void UcfCmmSaveEntry(SettingsInstance* inst, int32_t index) {
  // Also absorbs the -1 that the entry lookups return, so commands can pass their result on
  // unchecked.
  if (index < 0 || index >= UcfCmmCount(inst)) return;
  StoreEntry(inst, index);
}

void UcfCmmDeleteEntry(SettingsInstance* inst, int32_t index) {
  SharedLockHold hold(inst);
  if (!hold.held()) return;
  const int32_t count = UcfCmmCount(inst);
  if (index < 0 || index >= count) return;
  // Moves each later entry down one place by way of the edits' texts. Deleting entry 1 of 3 loads
  // entry 2 and stores it as entry 1. The texts are left holding the last entry moved.
  for (int32_t j = index + 1; j < count; ++j) {
    UcfCmmLoadEntry(inst, j);
    StoreEntry(inst, j - 1);
  }
  // The count must drop last: UcfCmmLoadEntry checks against it, and with a lowered count the last
  // entry would be read as entry 0.
  UcfSetCmmCount(inst, count - 1);
}

void UcfCmmSaveSelection(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  int k = -1;
  if (ItemGetValue(inst, Item::zdmAdjustMode) == 0) {
    k = 0;
  } else {
    // Object 1, for example, gives k = 2, which means item 962 and flag bit 4. An object above 2
    // leaves k at -1 and nothing is stored.
    const uint64_t object = ItemGetValue(inst, Item::zdmAdjustObject);
    if (object <= 2) k = static_cast<int>(object) + 1;
  }
  if (k < 0) return;
  inst->state->cmmSelections[k] = static_cast<uint8_t>(ItemGetValue(inst, kSelectionItems[k]));
  inst->state->cmmSelectionFlags |= kSelectionBits[k];
}

// Replaces selections that point past the end of the list with the values the user quality set at
// this index would load.
void UcfCmmValidateSelections(SettingsInstance* inst) {
  const int32_t index = DevmodeUserMacroIndex(inst);
  if (index == -1) return;
  uint64_t before[4];
  uint64_t fromSet[4];
  for (int k = 0; k < 4; ++k) before[k] = ItemGetValue(inst, kSelectionItems[k]);
  // Loading the set changes the instance, so its state is saved first and put back once the four
  // values are read. The corrections below have to come after the restore, or it would wipe them
  // out.
  InstPushUndo(inst);
  ItemTableSaved* saved = ItemTableSave(inst);
  ListLoadUserQuality(inst, index);
  for (int k = 0; k < 4; ++k) fromSet[k] = ItemGetValue(inst, kSelectionItems[k]);
  InstPopUndo(inst, 1);
  ItemTableRestore(inst, saved);
  const int32_t count = UcfCmmCount(inst);
  for (int k = 0; k < 4; ++k) {
    // With a count of 2, 201 stays and 202 is replaced. Values under 200 are not list entries and
    // are left alone.
    if (before[k] >= 200 && static_cast<int64_t>(before[k]) - 200 >= count) ItemSetValue(inst, kSelectionItems[k], fromSet[k]);
  }
}

uint32_t UcfCmmJudgeHook(SettingsInstance* inst, uint16_t id) {
  switch (id) {
    // A selection that is no list entry gives -1, which is also below any default of zero or more
    // and so answers 1.
    case kJudgeHookCmmBuiltInSelected: return UcfSelectedCmmEntry(inst) < UcfCmmDefault(inst) ? 1 : 0;
    case kJudgeHookCmmListFull: return UcfCmmCount(inst) >= UcfCmmMax(inst) ? 1 : 0;
    case kJudgeHookCmmProfilePage: return CmmControl(inst, kDialogCmmProfile, kControlFile) != nullptr ? 1 : 0;
    default: return 0;
  }
}

// Returns 1 for a command this module handles, even if the lock was not obtained or the list is
// full, and 0 for one it does not know.
int UcfCmmCommand(SettingsInstance* inst, uint16_t command, void*) {
  // One load and one save command per selection item, in kSelectionItems order.
  if (command >= kUcfCommandCmmLoadEntryFirst && command <= kUcfCommandCmmLoadEntryLast) {
    // The offset in the command range is the table index, so the range may span no more than four
    // commands. A selection that is no entry gives -1, which empties the item texts.
    UcfCmmLoadEntryToItems(inst, UcfCmmEntryOfItem(inst, kSelectionItems[command - kUcfCommandCmmLoadEntryFirst]));
    return 1;
  }
  if (command >= kUcfCommandCmmSaveEntryFirst && command <= kUcfCommandCmmSaveEntryLast) {
    UcfCmmSaveEntry(inst, UcfCmmEntryOfItem(inst, kSelectionItems[command - kUcfCommandCmmSaveEntryFirst]));
    return 1;
  }
  switch (command) {
    case kUcfCommandCmmAddEntry: {
      // Held from reading the count to storing the entry, so that two holders of the lock cannot
      // both take the same new index.
      SharedLockHold hold(inst);
      if (!hold.held()) return 1;
      const int32_t count = UcfCmmCount(inst);
      if (count < UcfCmmMax(inst)) {
        // The old count is the new entry's index: with one entry the count becomes 2 and the texts
        // go to entry 1.
        UcfSetCmmCount(inst, count + 1);
        StoreEntry(inst, count);
      }
      return 1;
    }
    case kUcfCommandCmmDeleteEntry:
      UcfCmmDeleteEntry(inst, UcfSelectedCmmEntry(inst));
      UcfCmmSaveSelection(inst);
      // UcfCmmEvent answers this event by validating the selections, which matters now that the
      // list is shorter.
      UcfSendEvent(inst, kUcfEventQualityChange, nullptr);
      return 1;
    case kUcfCommandCmmOverwriteEntry:
      UcfCmmSaveEntry(inst, UcfSelectedCmmEntry(inst));
      return 1;
    case kUcfCommandCmmOverwriteAndRefresh:
      UcfSendCommand(inst, kUcfCommandCmmOverwriteEntry);
      return 1;
    case kUcfCommandCmmAddAndSelect:
      UcfSendCommand(inst, kUcfCommandCmmAddEntry);
      return 1;
    case kUcfCommandAfterMerge: {
      // A mode outside its domain must not pick an item, since SelectionItemOfMode treats every
      // nonzero mode as adjustment by object.
      if (!ItemIsValueInDomain(Item::zdmAdjustMode, static_cast<int32_t>(ItemGetValue(inst, Item::zdmAdjustMode)))) return 1;
      const int32_t entry = UcfCmmEntryOfItem(inst, SelectionItemOfMode(inst));
      // Unlike the load commands, a selection that is no entry leaves the item texts untouched.
      if (entry >= 0) UcfCmmLoadEntryToItems(inst, entry);
      return 1;
    }
    default:
      return 0;
  }
}

int UcfCmmEvent(SettingsInstance* inst, uint32_t event, void* data, void*) {
  switch (event) {
    case kUcfEventListSectionsCopied: {
      auto* d = static_cast<UcfCmmCopyLimitsData*>(data);
      const WCHAR* lang = Language(inst);
      if (lang[0] == 0) return 0;
      if (d == nullptr || d->source == nullptr || d->target == nullptr) return 1;
      SharedLockHold hold(inst);
      if (!hold.held()) return 1;
      WCHAR text[kTextChars] = {};
      // The limits pass through an integer, so one that is missing from the source is written as
      // 0.
      StrFormatW(text, kTextChars, u"%d", static_cast<int32_t>(IniReadInt(lang, u"CmmMax", 0, d->source)));
      IniWriteString(lang, u"CmmMax", text, d->target);
      StrFormatW(text, kTextChars, u"%d", static_cast<int32_t>(IniReadInt(lang, u"CmmDefault", 0, d->source)));
      IniWriteString(lang, u"CmmDefault", text, d->target);
      WCHAR existing[kTextChars] = {};
      IniReadString(lang, u"CmmCount", u"", existing, kTextChars, d->target);
      // The buffer still holds CmmDefault, so the count starts at the number of default entries: a
      // default of 3 writes a count of 3. With keepCount set, a count already in the target is
      // kept.
      if (d->keepCount == 0 || existing[0] == 0) IniWriteString(lang, u"CmmCount", text, d->target);
      return 1;
    }
    case kUcfEventCaption: {
      auto* d = static_cast<ResCaptionEvent*>(data);
      // The 16 ids from 565 to 580 stand for entries 0 to 15.
      if (d == nullptr || d->stringId < 565 || d->stringId > 580) return 0;
      const EntryText name = TextOfControl(inst, kControlName, false);
      if (name.item == nullptr && name.buffer == nullptr) return 1;
      // The name is fetched by loading the whole entry into the edits' texts and reading it back,
      // so whatever they held is overwritten.
      UcfCmmLoadEntry(inst, static_cast<int32_t>(d->stringId - 565));
      std::vector<WCHAR> text;
      if (!GetText(inst, name, &text)) return 1;
      if (d->text != nullptr && d->capacity > 0) StrCopyW(d->text, static_cast<size_t>(d->capacity), text.data());
      return 1;
    }
    case kUcfEventQualityChange:
      UcfCmmValidateSelections(inst);
      return 1;
    case kUcfEventOptionPicture: {
      auto* d = static_cast<UcfDensityPictureData*>(data);
      const auto* c = d != nullptr ? reinterpret_cast<const ControlDescriptor*>(static_cast<uintptr_t>(d->control)) : nullptr;
      if (c != nullptr && c->controlId == 3039) {
        // The option code picks the item, and that item's code picks the picture. Code 6990 reads
        // item 606, and a value of 1 there gives picture 13. Any other option or value leaves the
        // picture as the caller set it.
        uint32_t item = 0;
        if (d->optionCode == 6990) item = 606;
        if (d->optionCode == 6982) item = 604;
        if (d->optionCode == 7668) item = 605;
        if (item != 0) {
          switch (ItemGetCodeById(inst, item)) {
            case 0: d->picture = 25; break;
            case 1: d->picture = 13; break;
            case 2: d->picture = 0; break;
            default: break;
          }
        }
      }
      return 1;
    }
    case kUcfEventScrollReversed: {
      auto* d = static_cast<UcfDensityScrollData*>(data);
      const auto* c = d != nullptr ? reinterpret_cast<const ControlDescriptor*>(static_cast<uintptr_t>(d->control)) : nullptr;
      // Only these three controls set the flag; for others it keeps the caller's value.
      if (c != nullptr && (c->controlId == 3032 || c->controlId == 3035 || c->controlId == 3038)) d->flag = 1;
      return 1;
    }
    default:
      return 0;
  }
}
