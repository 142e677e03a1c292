/*
 * Answers questions about a session by joining the compiled model's feature nodes, the dialog
 * tables, the constant table and the stored item values. Most checks turn an item number into a
 * feature node and then ask the condition evaluator whether that node, or one of its options, is
 * hidden or disabled. The option walks share PickOneNode, and the roll-back functions share
 * CopyRegion and RestoreRegion, so each copy taken must be handed back exactly once. Nothing is
 * remembered here between calls: the tables are constant and changing state lives in the session,
 * so an answer holds only until a setting changes.
 */
#include "api/src/api_checks.h"

#include <cstring>
#include <vector>

#include "platform/desktop_fonts.h"
#include "platform/text.h"
#include "settings/devmode/feature_modules.h"
#include "settings/devmode/field_sync.h"
#include "settings/devmode/finishing_conditions.h"
#include "settings/model/condition_eval.h"
#include "settings/model/constant_table.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/plugin_client.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

ImageRef Feature(const uint8_t* node) { return ImageRef(node); }
uint16_t FeatureKeyword(const uint8_t* node) { return Feature(node).U16(ImgFeature::kKeywordId); }
const uint8_t* FirstOption(const uint8_t* node) { return Feature(node).Ref(ImgFeature::kOptions).address(); }
uint16_t OptionCode(const uint8_t* option) { return ImageRef(option).U16(ImgOption::kCode); }

// The per-object colour items: {item, text, line, image}, first match wins.
struct ColorObjectRow {
  uint16_t dialogId, controlId, item, textItem, lineItem, imageItem;
};
// An item may stand in two rows, as 138 does for controls 2264 and 2263; such rows carry equal
// answers, so the first match decides nothing by chance. The row with item 0 ends the search, so
// new rows belong before it.
const ColorObjectRow kColorObjects[] = {
    {1021, 2258, 137, 967, 968, 969},    {1021, 2256, 133, 961, 962, 963},    {1021, 2260, 134, 964, 965, 966},
    {1021, 2574, 132, 958, 959, 960},    {1021, 2820, 163, 1043, 1059, 1075}, {1038, 2264, 138, 970, 971, 972},
    {1038, 2267, 139, 973, 974, 975},    {1038, 2270, 140, 976, 977, 978},    {1038, 2273, 141, 979, 980, 981},
    {1038, 2275, 142, 982, 983, 984},    {1038, 2277, 143, 985, 986, 987},    {1038, 2263, 138, 970, 971, 972},
    {1038, 2266, 139, 973, 974, 975},    {1038, 2269, 140, 976, 977, 978},    {1038, 2272, 141, 979, 980, 981},
    {1038, 2274, 142, 982, 983, 984},    {1038, 2276, 143, 985, 986, 987},    {1038, 2249, 0, 0, 0, 0},
};

struct JobValueRow {
  uint32_t bit;
  uint16_t item;
};
// The bits leave a gap between 0x80 and 0x800, so an item is found by comparing bits and not by
// counting a shift.
const JobValueRow kJobValues[] = {
    {kJobValueUserCode, Item::zdmUserCode},
    {kJobValueOwnerName, Item::zdmOwnerName},
    {kJobValueJobPassword, Item::zdmJOBPassword},
    {kJobValueUserId, Item::zdmUserID},
    {kJobValueDocumentName, Item::zdmDocumentName},
    {kJobValueTelNo, Item::zdmTelNo},
    {kJobValueTelLine, Item::zdmTelLine},
    {kJobValueStoredPassword, Item::zdmStoredPassword},
    {kJobValueAuthUserName, Item::wdmAuthenticationUserName},
    {kJobValueAuthPassword, Item::wdmAuthenticationPassword},
    {kJobValueAuthNetworkKey, Item::wdmAuthenticationNetworkKey},
};

// The options of a PickOne feature with options, or none.
const uint8_t* PickOneNode(SettingsInstance* session, uint16_t item, int32_t* count) {
  const uint8_t* node = FindItemNode(item, session);
  if (node == nullptr || ModelFeatureType(item, session) != kFeaturePickOne) return nullptr;
  const int32_t n = ModelFeatureOptionCount(item, session);
  // An empty list is answered like a missing feature. The count is written only on success, so
  // callers test the node before they use it.
  if (n <= 0 || FirstOption(node) == nullptr) return nullptr;
  *count = n;
  return node;
}

// The size must be the one the block was allocated with, because the whole block is cleared before
// it is released.
void WipeAndFree(uint8_t* block, size_t bytes) {
  if (block == nullptr) return;
  std::memset(block, 0, bytes);
  MemFree(block);
}

// Null means either that the session has no buffer or that memory ran out; in both cases the
// caller has nothing to roll back to. The offset and size must lie within the settings buffer.
uint8_t* CopyRegion(SettingsInstance* session, size_t offset, size_t bytes) {
  const uint8_t* buffer = InstGetSettingsBuffer(session);
  if (buffer == nullptr) return nullptr;
  auto* copy = static_cast<uint8_t*>(MemAllocZeroed(bytes));
  if (copy != nullptr) std::memcpy(copy, buffer + offset, bytes);
  return copy;
}

// Takes over the copy: it is released even when nothing is written back, so the caller must not
// touch it afterwards. The buffer is looked up again instead of being remembered from the time of
// the copy.
void RestoreRegion(SettingsInstance* session, uint8_t* copy, int restore, size_t offset, size_t bytes) {
  if (copy == nullptr) return;
  uint8_t* buffer = InstGetSettingsBuffer(session);
  if (restore != 0 && buffer != nullptr) std::memcpy(buffer + offset, copy, bytes);
  WipeAndFree(copy, bytes);
}

// The face asked for and whether an installed TrueType face matched it.
struct FontSearch {
  // One character more than LF_FACESIZE, which is 32.
  WCHAR face[33];
  int found;
};

// Returning 1 asks the enumeration to go on and 0 ends it, so the search stops at the first match.
int FontSearchCallback(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM lParam) {
  auto* search = reinterpret_cast<FontSearch*>(lParam);
  if ((fontType & TRUETYPE_FONTTYPE) == 0 || font->lfFaceName[0] == u'@') return 1;
  // The comparison respects case and covers the whole name: "facet" and "Face" do not match
  // "FaceT".
  if (lstrcmpW(font->lfFaceName, search->face) != 0) return 1;
  search->found = 1;
  return 0;
}

}  // namespace

// ---- Node and availability -----------------------------------------------------

const uint8_t* FindItemNode(uint16_t item, SettingsInstance* session) {
  if (session == nullptr) return nullptr;
  const ControlMapEntry* row = ModelFindControlMap(item);
  // The control map goes first, because a mapped control can carry a different feature from the
  // item's own one in the model.
  if (row != nullptr) {
    DialogDescriptor* dialog = DialogFindById(session, row->dialogId);
    ControlDescriptor* control = dialog != nullptr ? DialogFindControlById(session, dialog, row->controlId) : nullptr;
    if (control != nullptr) {
      const uint8_t* node = ModelFeatureByKeyword(control->keywordId, session);
      // The dialog cannot be null here, since a control is only looked up once its dialog was
      // found.
      const bool page = (dialog->kindFlags & (kDialogDocumentPage | kDialogQualitySheet)) != 0;
      if (node != nullptr && page &&
          InstIsKeywordFeatureHidden(session, static_cast<uint16_t>(dialog->keywordId)) == 0)
        return node;
    }
  }
  // Reached for items outside the map, and also when the mapped dialog or control is missing, is
  // no suitable page or is hidden at present. The same item can therefore give another node after
  // a setting changes.
  return ModelGetFeature(item, session);
}

int ApiIsFeatureOffered(SettingsInstance* session, uint16_t item) {
  const uint8_t* node = ModelGetFeature(item, session);
  if (node == nullptr) return 0;
  if (DialogFindControlByKeyword(session, nullptr, FeatureKeyword(node)) == nullptr) return 0;
  // Option 0 asks about the feature as a whole, not about one of its options.
  return CondIsOptionHidden(node, 0, session) == 0 ? 1 : 0;
}

int ApiIsFeatureOfferedOnPage(SettingsInstance* session, uint16_t item, uint16_t dialogId) {
  const uint8_t* node = ModelGetFeature(item, session);
  if (node == nullptr) return 0;
  DialogDescriptor* dialog = DialogFindById(session, dialogId);
  // An unknown dialog must end here: passing a null dialog on would search all dialogs, as
  // ApiIsFeatureOffered does on purpose.
  if (dialog == nullptr || DialogFindControlByKeyword(session, dialog, FeatureKeyword(node)) == nullptr) return 0;
  return CondIsOptionHidden(node, 0, session) == 0 ? 1 : 0;
}

int ApiIsItemAllowed(SettingsInstance* session, uint16_t item, uint16_t option, uint32_t flags) {
  // The item needs a model feature of its own, even where FindItemNode could find one through the
  // control map.
  if (ModelGetFeature(item, session) == nullptr) return 0;
  const uint8_t* node = FindItemNode(item, session);
  if (node == nullptr) return 0;
  // Each flag switches on its own test, so flags of 0 only ask whether the feature exists. A
  // hidden option gives 0 with kApiNotHidden and 1 without flags.
  if ((flags & kApiNotHidden) && CondIsOptionHidden(node, option, session) != 0) return 0;
  if ((flags & kApiNotDisabled) && CondIsOptionDisabled(node, option, session) != 0) return 0;
  return 1;
}

int ApiIsControlUsable(SettingsInstance* session, uint16_t dialogId, uint16_t controlId, uint32_t flags) {
  DialogDescriptor* dialog = DialogFindById(session, dialogId);
  ControlDescriptor* control = dialog != nullptr ? DialogFindControlById(session, dialog, controlId) : nullptr;
  // A missing dialog, a missing control and a control without a keyword all become keyword 0 and
  // share the answer below.
  const uint16_t keyword = control != nullptr ? control->keywordId : 0;
  if (keyword == 0) return 0;
  // A keyword without a rule answers -1, which counts as hidden or disabled.
  if ((flags & kApiNotHidden) && ModelIsRuleHidden(keyword, 0, session) != 0) return 0;
  if ((flags & kApiNotDisabled) && ModelIsRuleDisabled(keyword, 0, session) != 0) return 0;
  return 1;
}

uint16_t ApiOptionCodeForValue(SettingsInstance* session, uint16_t item, uint32_t value) {
  int32_t count = 0;
  const uint8_t* node = PickOneNode(session, item, &count);
  if (node == nullptr) return 0;
  const uint8_t* option = FirstOption(node);
  // The count and the null test both bound the walk, so it also ends when the model yields no
  // further option.
  for (int32_t i = 0; i < count && option != nullptr; ++i, option = ModelNextOption(node, option)) {
    const ConstantEntry* entry = ConstantFindByCode(item, OptionCode(option));
    // An option without a constant row ends the whole search with 0, even if a later option would
    // match; a row that is merely not selectable is passed over.
    if (entry == nullptr) return 0;
    if (entry->selectable != 0 && entry->value == value) return OptionCode(option);
  }
  return 0;
}

// 0 is a real answer here, meaning a list, so callers have to compare with -1 instead of testing
// for zero.
int StatusResolutionKind(SettingsInstance* instance) {
  const uint8_t* node = ModelGetFeature(Item::zdmDstResolutionW, instance);
  if (node == nullptr) return -1;
  const uint16_t type = ModelFeatureType(Item::zdmDstResolutionW, instance);
  if (type == kFeatureNumeric) return ItemGetValue(instance, Item::zdmDstResolutionW) != 0 ? 1 : -1;
  if (type == kFeaturePickOne) return ModelFeatureOptionCount(Item::zdmDstResolutionW, instance) > 0 ? 0 : -1;
  return -1;
}

// Callers can pass a null array first to learn the count and then call again with room for that
// many values.
int32_t EnumItemOptions(SettingsInstance* session, uint16_t* out, uint16_t item, uint32_t flags) {
  int32_t count = 0;
  const uint8_t* node = PickOneNode(session, item, &count);
  if (node == nullptr) return -1;
  int32_t n = 0;
  const uint8_t* option = FirstOption(node);
  for (int32_t i = 0; i < count && option != nullptr; ++i, option = ModelNextOption(node, option)) {
    const uint16_t code = OptionCode(option);
    const ConstantEntry* entry = ConstantFindByCode(item, code);
    // This comes before the visibility test, so even a hidden option without a selectable row
    // fails the whole call. Values written up to then stay in the array.
    if (entry == nullptr || entry->selectable == 0) return -1;
    // kApiNotHidden drops disabled options as well here, and kApiNotDisabled alone has no effect,
    // unlike in ApiIsItemAllowed.
    if ((flags & kApiNotHidden) &&
        (CondIsOptionHidden(node, code, session) != 0 || CondIsOptionDisabled(node, code, session) != 0))
      continue;
    // The slot counts kept options, not visited ones: when the second of three is left out, the
    // third lands in slot 1.
    if (out != nullptr) out[n] = static_cast<uint16_t>(entry->value);
    ++n;
  }
  return n == 0 ? -1 : n;
}

int32_t EnumItemOptionNames(SettingsInstance* session, WCHAR* out, int32_t charsPerName, uint16_t item,
                            uint32_t flags) {
  int32_t count = 0;
  const uint8_t* node = PickOneNode(session, item, &count);
  // The slot size matters only when names are written; a pure count accepts any size.
  if (node == nullptr || (out != nullptr && charsPerName <= 0)) return -1;
  int32_t n = 0;
  const uint8_t* option = FirstOption(node);
  for (int32_t i = 0; i < count && option != nullptr; ++i, option = ModelNextOption(node, option)) {
    // No constant row is needed for a name, so this can count options for which EnumItemOptions
    // answers -1.
    const uint16_t code = OptionCode(option);
    if ((flags & kApiNotHidden) &&
        (CondIsOptionHidden(node, code, session) != 0 || CondIsOptionDisabled(node, code, session) != 0))
      continue;
    // With 40 characters per name the third kept option starts at character 80. The cast makes the
    // product a size_t, so it cannot overflow a 32-bit int.
    if (out != nullptr) ResLoadString(session, code, out + static_cast<size_t>(n) * charsPerName, charsPerName, 1);
    ++n;
  }
  return n == 0 ? -1 : n;
}

// ---- Environment -----------------------------------------------------------------

int ApiIsTerminalServer(SettingsInstance* session) {
  return (!EnvIsWin9x() && ItemGetValue(session, Item::zdmTSE) != 0) ? 1 : 0;
}

int ApiIsUserQualitySet(SettingsInstance* session) {
  constexpr uint64_t kUserQualityMacro = 160;
  // Both must hold: a stored macro number of 160 does not count while the user macro is switched
  // off.
  return (ItemGetValue(session, Item::zdmUseUserMacro) != 0 &&
          ItemGetValue(session, Item::zdmUserPrintMacro) == kUserQualityMacro)
             ? 1
             : 0;
}

uint16_t ApiColorObjectItem(SettingsInstance*, uint16_t item, uint32_t object) {
  for (const ColorObjectRow& row : kColorObjects) {
    if (row.item == 0) break;
    if (row.item != item) continue;
    switch (object) {
      case kColorObjectText: return row.textItem;
      case kColorObjectLine: return row.lineItem;
      case kColorObjectImage: return row.imageItem;
      // An unknown object leaves the item as it is, just as an item outside the table does. Item
      // 138 becomes 971 for lines but stays 138 for object 5.
      default: return item;
    }
  }
  return item;
}

uint16_t ApiColorItemForObject(SettingsInstance* session, uint16_t item) {
  // The stored object is ignored unless the adjust mode is exactly 1. With mode 1 and object 2,
  // item 138 becomes 972.
  if (ItemGetValue(session, Item::zdmAdjustMode) != 1) return item;
  return ApiColorObjectItem(session, item, static_cast<uint32_t>(ItemGetValue(session, Item::zdmAdjustObject)));
}

int IsFontInstalled(SettingsInstance*, const char* face) {
  if (face == nullptr) return 0;
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (dc == nullptr) return 0;
  // The found flag travels with the search, not in process-wide state.
  FontSearch search{};
  StrAnsiToWide(search.face, face, 33);
  // A null family name walks through the installed families and leaves the matching to the
  // callback. The search can live on the stack because the enumeration finishes before the call
  // returns.
  EnumFontFamiliesW(dc, nullptr, FontSearchCallback, reinterpret_cast<LPARAM>(&search));
  ReleaseDC(desktop, dc);
  return search.found;
}

int ApiDuplexTypeHasMargin(uint32_t duplexType) { return (duplexType >= 1 && duplexType <= 3) ? 1 : 0; }

int ApiHasEditedWatermark(SettingsInstance* session) {
  WCHAR* file = PathGetSettingsIni(session);
  const WCHAR* kindKey = ItemKeyName(session, Item::zdmWmKind);
  if (file == nullptr || file[0] == 0 || kindKey == nullptr) return 0;
  WCHAR section[kInstNameChars];
  ListFormatStampSection(section, kInstNameChars, 256, session);
  WCHAR value[64] = {};
  // The empty default makes a missing key and an empty value look alike, and both count as not
  // edited. Only the first character is tested, so cutting off a long value does no harm.
  IniReadString(section, kindKey, u"", value, 64, file);
  return value[0] != 0 ? 1 : 0;
}

int32_t ApiCmmEntryCount(SettingsInstance* session) {
  UcfListArgs args{};
  // A failed operation counts as 0 entries, so callers cannot tell it from an empty list.
  return UcfListOperation(session, 0, &args) ? args.a[0] : 0;
}

int ApiLoadCmmEntry(SettingsInstance* session, int32_t index, WCHAR* name, uint32_t nameChars) {
  UcfListTextArgs args{index, name, nameChars};
  return UcfListOperation(session, 1, &args) ? 1 : 0;
}

void ApiRederiveGeometry(SettingsInstance* session) {
  uint8_t* devmode = InstGetSettingsBuffer(session);
  if (devmode == nullptr) return;
  DEVMODEW pub;
  // The copy is taken before the resolution is synced, so the choice of paper below rests on the
  // fields as they stood on entry.
  std::memcpy(&pub, devmode, sizeof pub);
  DevmodeSyncResolutionFromItem38(devmode, session);
  // Both bits are required; a devmode with only a length or only a width takes the standard paper
  // path.
  if ((pub.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH))
    DevmodeSetCustomPaperGeometry(devmode, session);
  else
    DevmodeSetPaperGeometry(pub.dmPaperSize, Item::dmPaperSize, session, devmode);
  DevmodeSetOutputPaperGeometry(static_cast<int32_t>(ItemGetValue(session, Item::zdmOutPaperSize)),
                                Item::zdmOutPaperSize, session, devmode);
}

int ApiLoadShareConflicts(SettingsInstance* session) {
  constexpr uint16_t kConditionLoadShareConflict = 863;
  // This question changes the session's devmode. A caller that must keep the old geometry takes
  // SnapshotDevmode first and restores it afterwards.
  ApiRederiveGeometry(session);
  return RuleEvaluateCondition(session, kConditionLoadShareConflict) != 0 ? 1 : 0;
}

// ---- Copies for roll-back ------------------------------------------------------------

uint8_t* SnapshotDevmode(SettingsInstance* session) { return CopyRegion(session, 0, DevmodeTotalSize()); }

void RestoreDevmodeSnapshot(SettingsInstance* session, uint8_t* copy, int restore) {
  RestoreRegion(session, copy, restore, 0, DevmodeTotalSize());
}

uint8_t* ApiSnapshotWorkItems(SettingsInstance* session) {
  // ApiRestoreWorkItems must use the same base and size, or the copy would go back to the wrong
  // place.
  return CopyRegion(session, kItemRegionBase[3], SettingsRegion3Size());
}

void ApiRestoreWorkItems(SettingsInstance* session, uint8_t* copy, int restore) {
  RestoreRegion(session, copy, restore, kItemRegionBase[3], SettingsRegion3Size());
}

// ---- Job values ----------------------------------------------------------------------------

uint16_t ApiJobValueItem(uint32_t bit) {
  // The whole argument must equal one bit: a mask of two bits, such as 0x3, finds no row and gives
  // 0.
  for (const JobValueRow& row : kJobValues)
    if (row.bit == bit) return row.item;
  return 0;
}

void ApiReadJobValues(SettingsInstance* session, uint32_t mask) { PluginImportJobItems(session, mask); }

void ApiWriteJobValue(SettingsInstance* session, uint32_t bit) { PluginExportJobItems(session, bit); }

// Borrows the item's descriptor for one store: under another name and as a 16-bit type, the same
// storage is written as a whole word instead of as a single bit.
int ApiStoreActionWord(HANDLE printer, SettingsInstance* session, SettingItem* item, const WCHAR* iniFile) {
  if (item == nullptr) return 0;
  const SettingItem saved = *item;
  item->valueName = u"zdmAction";
  // Length and region are read from the old attributes before the assignment replaces them, so the
  // descriptor goes on pointing at the same storage.
  item->attributes = ItemMakeAttributes(kItemTypeUInt16, ItemLength(item), ItemRegion(item));
  // Must follow the change and precede the store, so that item reads go by the altered row; the
  // second call does the same for the restored one.
  ItemReadsRowChanged(session, item);
  // The result is held back until the descriptor is restored, so a failed store puts it back too.
  const int result = PrnWriteItem(printer, session, item, iniFile);
  *item = saved;
  ItemReadsRowChanged(session, item);
  return result;
}
