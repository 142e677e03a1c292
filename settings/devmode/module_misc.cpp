// The watermark list, font substitution, administrator-lock and job-settings
// rows of the feature-module table.
#include <string>

#include "platform/text.h"
#include "settings/devmode/cmm_module.h"
#include "settings/devmode/field_sync.h"
#include "settings/devmode/misc_modules.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/bidi_query.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/shared_lock.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// One buffer size for both key values and file paths, so it also bounds the path read for each
// listed file.
constexpr int kTextChars = 260;

const SettingItem* ItemOf(uint64_t field) { return reinterpret_cast<const SettingItem*>(static_cast<uintptr_t>(field)); }

// The model default of the item's feature, as the stored value when the
// feature's options carry codes that the item's value map turns into values.
uint64_t ModelDefaultOfItem(SettingsInstance* inst, const SettingItem* item) {
  // A null item yields 0, so the caller can pass on a payload field without checking it.
  if (item == nullptr) return 0;
  const auto id = static_cast<uint16_t>(item->id);
  const uint64_t code = ModelFeatureDefault(id, inst);
  // With the low type bit clear, the default is already the stored value and needs no mapping.
  if ((ModelFeatureType(id, inst) & 1) == 0) return code;
  return ItemMapFromCode(inst, item, code);
}

const ControlDescriptor* ControlOf(uint64_t field) {
  return reinterpret_cast<const ControlDescriptor*>(static_cast<uintptr_t>(field));
}

// A missing key and an empty one both come back as an empty string; the callers treat both as
// absent.
std::u16string ReadKey(const WCHAR* section, const std::u16string& key, const WCHAR* file) {
  WCHAR text[kTextChars] = {};
  IniReadString(section, key.c_str(), u"", text, kTextChars, file);
  return text;
}

// Formats the low 32 bits as a signed number, so 0xFFFFFFFF becomes "-1". PropagateOne compares
// this text with the file's text, so "07" and "7" count as different values.
std::u16string DecimalOf(SettingsInstance* inst, uint32_t id) {
  WCHAR text[32] = {};
  StrFormatW(text, 32, u"%d", static_cast<int32_t>(static_cast<uint32_t>(ItemGetValue(inst, id))));
  return text;
}

std::u16string KeyOf(SettingsInstance* inst, uint32_t id) {
  const WCHAR* name = ItemKeyName(inst, id);
  return name != nullptr ? std::u16string(name) : std::u16string();
}

// One file of a propagation. Returns 0 when the quality pass must stop
// (resolution file without the resolution key).
int PropagateOne(SettingsInstance* inst, const WCHAR* section, const WCHAR* file, uint32_t id, bool lockOn,
                 bool resolution) {
  // While a lock is on, the key holds the locked value and the key with "Lock" appended holds the
  // file's own one. Say the file has 4 and the lock forces 9: the mark becomes 4 and the key 9. A
  // later change to 2 rewrites only the key, and lifting the lock brings back 4.
  const std::u16string key = KeyOf(inst, id);
  if (key.empty()) return 1;
  const std::u16string lockKey = key + u"Lock";
  const std::u16string own = ReadKey(section, key, file);
  // Comes before any write, so the file that stops the pass is left as it was.
  if (resolution && own.empty()) return 0;
  const std::u16string current = DecimalOf(inst, id);
  const std::u16string keyW = KeyOf(inst, 38);
  const std::u16string keyH = KeyOf(inst, 39);
  // Stays null outside a resolution pass or when no entry matches the value; writeDpi then does
  // nothing.
  const ResolutionEntry* res = resolution ? CapsFindResolution(static_cast<uint16_t>(ItemGetValue(inst, id))) : nullptr;
  // Writes the horizontal and vertical dpi that belong to the resolution. onlyPresent leaves out
  // dimensions the file does not have, and markOwn first saves the old text under the dimension's
  // own mark.
  auto writeDpi = [&](bool onlyPresent, bool markOwn) {
    if (res == nullptr) return;
    const std::pair<const std::u16string*, uint16_t> dims[] = {{&keyW, res->xDpi}, {&keyH, res->yDpi}};
    for (const auto& [k, dpi] : dims) {
      if (k->empty()) continue;
      const std::u16string text = ReadKey(section, *k, file);
      if (onlyPresent && text.empty()) continue;
      // Must come before the write below, or the file's own dpi would be lost. An empty text only
      // reaches this point when onlyPresent is false, and the one caller passes the same value for
      // both flags.
      if (markOwn) IniWriteString(section, (*k + u"Lock").c_str(), text.c_str(), file);
      WCHAR v[32] = {};
      StrFormatW(v, 32, u"%d", static_cast<int32_t>(dpi));
      IniWriteString(section, k->c_str(), v, file);
    }
  };
  const std::u16string mark = ReadKey(section, lockKey, file);
  if (lockOn) {
    // A file without the key is not given one.
    if (own.empty()) return 1;
    const bool hadMark = !mark.empty();
    // The mark is set only on the first pass. Setting it again would save the locked value as the
    // file's own.
    if (!hadMark) IniWriteString(section, lockKey.c_str(), own.c_str(), file);
    if (own != current) {
      IniWriteString(section, key.c_str(), current.c_str(), file);
      if (resolution) writeDpi(!hadMark, !hadMark);
    }
    return 1;
  }
  // No mark means that this file holds no saved value for the key, so there is nothing to bring
  // back.
  if (mark.empty()) return 1;
  // Lifting the lock brings back the file's own value whenever it differs
  // from what the key now holds.
  if (mark != own) {
    IniWriteString(section, key.c_str(), mark.c_str(), file);
    if (resolution) {
      for (const std::u16string* k : {&keyW, &keyH}) {
        if (k->empty()) continue;
        const std::u16string dimMark = ReadKey(section, *k + u"Lock", file);
        // A dimension without a mark has no saved value and keeps what it holds.
        if (dimMark.empty()) continue;
        IniWriteString(section, k->c_str(), dimMark.c_str(), file);
        IniWriteString(section, (*k + u"Lock").c_str(), nullptr, file);
      }
    }
  }
  // Follows the restore, so a run broken off earlier still finds the file's own value under the
  // mark.
  IniWriteString(section, lockKey.c_str(), nullptr, file);
  return 1;
}

// Runs one item over the files listed under listKey%d (count under
// countKey). 0 when a resolution pass stopped early.
int PropagateToFiles(SettingsInstance* inst, uint32_t id, bool lockOn, const WCHAR* countKey, const WCHAR* listKey,
                     bool resolution) {
  const WCHAR* ini = PathGetSettingsIni(inst);
  WCHAR* printerSection = IniGetPrinterSection(inst);
  // Counts as success: without a settings file or section there are no files to visit, and the
  // quality pass must not start its fallback for that.
  if (ini == nullptr || printerSection == nullptr) return 1;
  // Own copies keep both strings independent of the returned pointers during the many calls made
  // in the loop.
  const std::u16string settingsIni = ini;
  const std::u16string section = printerSection;
  const int32_t count = static_cast<int32_t>(IniReadInt(section.c_str(), countKey, 0, settingsIni.c_str()));
  // A negative count runs no pass, and the cap keeps a damaged count from causing an endless
  // stretch of reads. Numbering starts at 0, so a count of 2 reads PresetList0 and PresetList1.
  for (int32_t i = 0; i < count && i < 10000; ++i) {
    WCHAR key[40] = {};
    StrFormatW(key, 40, listKey, i);
    WCHAR path[kTextChars] = {};
    IniReadString(section.c_str(), key, u"", path, kTextChars, settingsIni.c_str());
    // A refused path is skipped without ending the pass, so the remaining files are still updated.
    if (!ListIsSafeSettingPath(path)) continue;
    // Files handled before this one keep their changes; the caller has to cope with a pass that is
    // only partly done.
    if (!PropagateOne(inst, section.c_str(), path, id, lockOn, resolution)) return 0;
  }
  return 1;
}

// Despite its name, bit is an item id such as 10425 and not a mask.
bool LockOn(SettingsInstance* inst, uint32_t bit) { return ItemGetValue(inst, bit) != 0; }

}  // namespace

int UcfWatermarkCommand(SettingsInstance* inst, uint16_t command, void*) {
  if (command != kUcfCommandWatermarkSave) return 0;
  // The command counts as handled even when nothing is saved, either because the selection is off
  // or because the index is outside the stamp list.
  if (ItemGetCodeById(inst, Item::zdmFuncSelectWaterMark) != 0) {
    const auto index = static_cast<int32_t>(ItemGetCodeById(inst, Item::zdmWmID));
    if (index >= 0 && index < static_cast<int32_t>(ListGetStampCount(inst))) ListSaveStamp(inst, index);
  }
  return 1;
}

int UcfFontTableEvent(SettingsInstance* inst, uint32_t event, void* data, void*) {
  if (event != kUcfEventEnableQuery || data == nullptr) return 0;
  auto* d = static_cast<UcfEnableQueryData*>(data);
  // The payload delivers the control as const, but the answer is written into its state.
  auto* control = const_cast<ControlDescriptor*>(ControlOf(d->control));
  if (control == nullptr || control->controlId != 2384) return 0;
  const auto* page = reinterpret_cast<const DialogDescriptor*>(static_cast<uintptr_t>(d->page));
  if (ItemGetValue(inst, Item::zdmCallSrc) == 0 || (page != nullptr && page->dialogId == 4004)) {
    // Replaces the two-bit field at bits 2 and 3 with the value 1 and keeps the other bits: 0x0B
    // becomes 0x07. answered tells the sender that the state was set here; otherwise the event is
    // handled without an answer.
    control->state = static_cast<uint16_t>((control->state & ~0xCu) | (1u << 2));
    d->answered = 1;
  }
  return 1;
}

// Copies the current settings into the lock info items, overwriting the previous snapshot. The
// source items themselves do not change.
void UcfLockSnapshotValues(SettingsInstance* inst) {
  ItemSetValue(inst, Item::wdmLock001Info, ItemGetValue(inst, Item::dmDefaultSource));
  ItemSetValue(inst, Item::wdmLock002Info, ItemGetValue(inst, Item::zdmMediaType));
  ItemSetValue(inst, Item::wdmLock003Info, ItemGetValue(inst, Item::zdmNUPPOSTKind));
  ItemSetValue(inst, Item::wdmLock006Info, ItemGetValue(inst, Item::zdmPrnMethod));
  ItemSetValue(inst, Item::wdmLock007Info, ItemGetValue(inst, Item::zdmLockDstResolutionBoth));
  ItemSetValue(inst, Item::wdmLock008Info, ItemGetValue(inst, Item::dmColor));
}

int UcfRestoreAdminDefault(SettingsInstance* inst, uint16_t command) {
  const LockItemPair* pairs = ModelGetLockItemPairs();
  // The table ends at code 0 or after kLockItemPairs entries, whichever comes first. A model
  // without a table restores nothing and returns 0.
  for (int i = 0; pairs != nullptr && i < kLockItemPairs && pairs[i].code != 0; ++i) {
    if (pairs[i].code == command) {
      ItemSetValue(inst, pairs[i].itemId, ItemGetLockDefaultById(inst, pairs[i].itemId));
      return 1;
    }
  }
  return 0;
}

int UcfLockCommand(SettingsInstance* inst, uint16_t command, void*) {
  if (command == kUcfCommandLockSnapshot) {
    UcfLockSnapshotValues(inst);
    return 1;
  }
  // The default commands work only while zdmLock000InfoBitDefault is set. Otherwise, or when the
  // code has no pair in the table, 0 is returned.
  if (command >= kUcfCommandLockDefaultFirst && command <= kUcfCommandLockDefaultLast && ItemGetValue(inst, Item::zdmLock000InfoBitDefault) != 0) return UcfRestoreAdminDefault(inst, command);
  return 0;
}

void UcfPropagateLocksToPresets(SettingsInstance* inst) {
  struct Pair {
    uint32_t item;
    uint32_t bit;
  };
  // Pairs an item with the item that tells whether its lock is on. Several items can share one
  // lock: 56, 91 and 92 all follow 10421, so they are locked and lifted together.
  constexpr Pair kPairs[] = {{13, 10419}, {54, 10420}, {56, 10421}, {91, 10421}, {92, 10421},
                             {58, 10423}, {94, 10423}, {209, 10424}, {15, 10426}};
  SharedLockHold hold(inst);
  // Nothing is written unless the shared lock was obtained. The hold lasts until the function
  // returns and so covers all the passes.
  if (!hold.held()) return;
  for (const Pair& p : kPairs) PropagateToFiles(inst, p.item, LockOn(inst, p.bit), u"Count", u"PresetList%d", false);
}

void UcfPropagateLocksToQualitySets(SettingsInstance* inst) {
  SharedLockHold hold(inst);
  if (!hold.held()) return;
  const bool on = LockOn(inst, 10425);
  // The resolution pass stops at the first file without the resolution key, and the two dimensions
  // are then run over the whole list again. Files already handled come round a second time, but a
  // mark set by the first pass is not overwritten, so their own dpi survives.
  if (!PropagateToFiles(inst, 152, on, u"QualityCount", u"QualityList%d", true)) {
    PropagateToFiles(inst, 38, on, u"QualityCount", u"QualityList%d", false);
    PropagateToFiles(inst, 39, on, u"QualityCount", u"QualityList%d", false);
  }
}

int UcfLockEvent(SettingsInstance* inst, uint32_t event, void*, void*) {
  if (event == kUcfEventLocksToPresets) {
    UcfPropagateLocksToPresets(inst);
    return 1;
  }
  if (event == kUcfEventLocksToQualitySets) {
    UcfPropagateLocksToQualitySets(inst);
    return 1;
  }
  return 0;
}

void UcfCopiesToSeparationCycle(SettingsInstance* inst) {
  // Narrowing to 16 bits makes 65535 into -1. Zero and negative counts are ignored, and the sheet
  // cycle keeps its value.
  const auto copies = static_cast<int16_t>(ItemGetValue(inst, Item::dmCopies));
  if (copies > 0) ItemSetValue(inst, Item::zdmSeparationSheetCycle, static_cast<uint64_t>(static_cast<int64_t>(copies)));
}

int UcfMiscCommand(SettingsInstance* inst, uint16_t command, void*) {
  if (command != kUcfCommandSeparationCycle) return 0;
  UcfCopiesToSeparationCycle(inst);
  return 1;
}

void UcfCmmForgetSelection(SettingsInstance* inst, const void* page) {
  const auto* p = static_cast<const DialogDescriptor*>(page);
  if (p == nullptr || (p->kindFlags & kDialogQualitySheet) == 0 || inst == nullptr || inst->state == nullptr) return;
  // Clearing the flags is enough to drop the selection: UcfCmmRestoreSelection reads a saved value
  // only when its bit is set.
  inst->state->cmmSelectionFlags = 0;
}

void UcfCmmRestoreSelection(SettingsInstance* inst, const void* page) {
  const auto* p = static_cast<const DialogDescriptor*>(page);
  if (p == nullptr || (p->kindFlags & kDialogQualitySheet) == 0 || inst == nullptr || inst->state == nullptr) return;
  // Position k links the flag bit, the item id and the saved value, so the order here must match
  // cmmSelections. Flags 0x5 restore items 133 and 962.
  constexpr uint32_t kItems[4] = {133, 961, 962, 963};
  for (int k = 0; k < 4; ++k) {
    if (inst->state->cmmSelectionFlags & (1u << k)) ItemSetValue(inst, kItems[k], inst->state->cmmSelections[k]);
  }
  // Sent after the values are back, so whoever handles it sees the restored selection. The quality
  // set is saved after that, and only if DevmodeUserMacroIndex gives an index.
  UcfSendEvent(inst, kUcfEventQualityChange, nullptr);
  const int32_t index = DevmodeUserMacroIndex(inst);
  if (index != -1) ListSaveQuality(inst, index);
  // Reports the page as closed in the same one-word layout that UcfMiscEvent reads. There it leads
  // to UcfCmmForgetSelection, so a second cancel does not restore the same values again.
  uint64_t forget[1] = {reinterpret_cast<uintptr_t>(page)};
  UcfSendEvent(inst, kUcfEventSubDialogClosed, forget);
}

int UcfMiscEvent(SettingsInstance* inst, uint32_t event, void* data, void*) {
  // Most cases treat the payload as an array of 64-bit words, and the position of inputs and
  // answers differs by event. kUcfEventResolution, for one, reads the item from word 1 and answers
  // in word 2, so the sender's array must be long enough for its event.
  auto* words = static_cast<uint64_t*>(data);
  // The graphics DLL's copy leaves the device query and its answer to
  // others.
  if ((event == kUcfEventBidiAsk || event == kUcfEventBidiDetails) && SettingsGetFlavour() == SettingsFlavour::Graphics) return 0;
  switch (event) {
    case kUcfEventBidiAsk:
      if (words != nullptr) words[1] = BidiQueryForState(inst, inst != nullptr && inst->state != nullptr ? inst->state->callerState : nullptr) ? 1 : 0;
      return 1;
    case kUcfEventBidiDetails:
    case kUcfEventAutoPaperSize:
      if (words != nullptr) words[0] = 1;
      return 1;
    case kUcfEventKeepHiddenResolutions:
      if (words != nullptr) words[0] = 0;
      return 1;
    case kUcfEventResolution:
      if (words != nullptr) words[2] = ModelDefaultOfItem(inst, ItemOf(words[1]));
      return 1;
    case kUcfEventSubDialogCancelled:
      // A null payload is passed on as a null page, which the function ignores.
      UcfCmmRestoreSelection(inst, words != nullptr ? reinterpret_cast<const void*>(static_cast<uintptr_t>(words[0])) : nullptr);
      return 1;
    case kUcfEventSubDialogClosed:
      UcfCmmForgetSelection(inst, words != nullptr ? reinterpret_cast<const void*>(static_cast<uintptr_t>(words[0])) : nullptr);
      return 1;
    case kUcfEventPageRefresh: {
      auto* d = static_cast<UcfPageControlData*>(data);
      if (d == nullptr) return 1;
      const auto* page = reinterpret_cast<const DialogDescriptor*>(static_cast<uintptr_t>(d->page));
      auto* c = const_cast<ControlDescriptor*>(ControlOf(d->control));
      // Only controls on dialog 1003 are touched; for other pages the event is handled without
      // effect.
      if (page == nullptr || page->dialogId != 1003 || c == nullptr) return 1;
      const uint16_t id = c->controlId;
      const bool guard = id == 2928 || id == 2929 || id == 2974;
      const bool mark = id == 2088 || id == 2089 || id == 2090 || id == 2091 || id == 2092 || id == 2406 || id == 2407;
      if ((guard && ItemGetValue(inst, Item::zdmFunc2SelectUICtrlCopyGuard) != 0) || (mark && ItemGetValue(inst, Item::zdmFunc2SelectUICtrlWaterMark) != 0)) {
        // Sets the two low state bits to 1 and keeps the rest, so 0x0E becomes 0x0D.
        // UcfFreeSizeControlUnusable counts any non-zero value in these bits as unusable.
        c->state = static_cast<uint16_t>((c->state & ~0x3u) | 1u);
      }
      return 1;
    }
    case kUcfEventComboReadBack: {
      auto* c = words != nullptr ? const_cast<ControlDescriptor*>(ControlOf(words[0])) : nullptr;
      // Adds bit 1 to the marks and leaves those already set in place.
      if (c != nullptr) c->marks |= 2u;
      return 1;
    }
    default:
      return 0;
  }
}
