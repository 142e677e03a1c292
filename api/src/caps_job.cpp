/*
 * Answers capability queries by reading the session's current settings, the model's dialogs and
 * rules, and the settings ini. List getters work in two calls: null data returns the element
 * count, and a second call with a block fills it and returns the same count, or -1 when the
 * capacity in bytes is too small. Nothing is remembered between the two calls, so the fill call
 * counts again and checks the block against the new count. Watermark getters load stored entries
 * over the current settings and must restore them before returning, while the print method getter
 * changes two companion flags on purpose.
 */
#include "api/src/caps_job.h"

#include <cstring>

#include "api/src/api_checks.h"
#include "api/src/api_levels.h"
#include "api/src/api_tables.h"
#include "api/src/caps_lists.h"
#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/model/api_services.h"
#include "settings/model/compile_context.h"
#include "settings/model/condition_eval.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_image.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// Last error of a capability this model family does not have.
constexpr int32_t kApiErrorNotInFamily = 3;

// Companion applications of PrnIsCompanionInstalled.
constexpr int kCompanionJobBinding = 2;
constexpr int kCompanionPreview = 8;

// Dialogs and controls the getters ask about.
constexpr uint16_t kDialogEdit = 1003;
constexpr uint16_t kControlOverlayButton = 2407;
// The two-plane choices of the watermark dialogs carry no template id in
// this system's control table: they are found by their keywords
// (KVD_IDC_STAMP_CHAR_CHOICE_2PLANEPRINT, KVD_IDC_STAMP_IMAGE_CHOICE_2PLANEPRINT).
constexpr uint16_t kDialogStampChar = 1022;
constexpr uint16_t kKeywordStampCharTwoPlane = 964;
constexpr uint16_t kDialogStampImage = 1023;
constexpr uint16_t kKeywordStampImageTwoPlane = 997;
constexpr uint16_t kDialogAdvanced = 4019;

// The watermark being edited is kept in slot 256.
constexpr uint32_t kWatermarkEdited = 256;
// These numbers serve twice: they are answered to the caller as kinds and compared with the stored
// value of zdmWmKind.
constexpr uint32_t kWatermarkKindText = 1;
constexpr uint32_t kWatermarkKindImage = 2;
constexpr uint32_t kWatermarkKindImage2 = 3;
constexpr uint32_t kWatermarkKindTextPattern = 128;

// The slot size includes the terminator, so a name has at most 63 bytes.
constexpr int kNameSlotBytes = 64;
constexpr size_t kPresetNameChars = 260;

// Rounds down, so a trailing partial element is not counted: 10 bytes hold 2 elements of 4 bytes.
size_t Elements(size_t capacity, size_t size) { return capacity / size; }

// Tests hiding only, so an item that is shown but disabled still counts as allowed.
bool Allowed(SettingsInstance* session, uint16_t item) {
  return ApiIsItemAllowed(session, item, 0, kApiNotHidden) != 0;
}
// Stricter than Allowed: a disabled item fails as well. The job notices (ids 80 and 81) need this
// form.
bool AllowedAndEnabled(SettingsInstance* session, uint16_t item) {
  return ApiIsItemAllowed(session, item, 0, kApiNotHidden | kApiNotDisabled) != 0;
}
int32_t Flag(bool on) { return on ? 1 : 0; }

// Loads stored watermarks into the current settings and puts them back.
class UndoScope {
 public:
  explicit UndoScope(SettingsInstance* session) : session_(session) { InstPushUndo(session_); }
  // Popping in the destructor restores the settings on every way out of the block, early returns
  // included.
  ~UndoScope() { InstPopUndo(session_, 1); }
  // A copy would pop the undo level a second time, so copying is ruled out.
  UndoScope(const UndoScope&) = delete;
  UndoScope& operator=(const UndoScope&) = delete;

 private:
  // Not owned; the session has to outlive the scope.
  SettingsInstance* session_;
};

// Whether the control of the keyword on the dialog is usable (not hidden,
// not disabled).
bool KeywordControlUsable(SettingsInstance* session, uint16_t dialogId, uint16_t keywordId) {
  // A missing dialog or control makes the answer false, so a model without the watermark dialogs
  // simply offers no two-plane kinds.
  DialogDescriptor* dialog = DialogFindById(session, dialogId);
  const ControlDescriptor* control = dialog != nullptr ? DialogFindControlByKeyword(session, dialog, keywordId) : nullptr;
  if (control == nullptr) return false;
  // The keyword only finds the control; the usability check needs the control id taken from the
  // descriptor.
  return ApiIsControlUsable(session, dialogId, control->controlId, kApiNotHidden | kApiNotDisabled) != 0;
}

// Whether the secure authentication mode counts: the advanced page exists,
// its keyword's rule does not hide it (no rule: not hidden) and the secure
// mode item is allowed.
bool SecureModeCounts(SettingsInstance* session) {
  const DialogDescriptor* page = DialogFindById(session, kDialogAdvanced);
  if (page == nullptr) return false;
  // The page has to be found first, because its keyword id is what the rule is looked up by. Only
  // the answer 1 counts as hidden.
  if (ModelIsRuleHidden(static_cast<uint16_t>(page->keywordId), 0, session) == 1) return false;
  return Allowed(session, Item::zdmPrnFuncAuthenticationSecureMode);
}

// The answer n of a list of n elements written by fill when data is given;
// -1 when the block holds fewer.
template <typename Fill>
int32_t WriteList(void* data, size_t capacity, int32_t n, Fill fill) {
  // Null data is the count call. An n of zero or less is returned unchanged before the capacity is
  // looked at, so an empty list succeeds with any block.
  if (data == nullptr || n <= 0) return n;
  // Checked before fill runs, so a refused block stays untouched. With 10 bytes and n = 3, only 2
  // elements fit and the answer is -1.
  if (Elements(capacity, sizeof(uint32_t)) < static_cast<size_t>(n)) return -1;
  fill(static_cast<uint32_t*>(data));
  return n;
}

}  // namespace

bool CapsEmulationUnsupported(SettingsInstance* session) {
  // Without a session, or with one that has no model yet, the record of ModelGetRecord() decides
  // instead.
  const ModelRecord* model = session != nullptr && session->model != nullptr ? session->model : ModelGetRecord();
  return model->driverType == 1;
}

int32_t CapsGetEmulations(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  if (CapsEmulationUnsupported(session)) {
    // The last error lets the caller tell this -1 from one caused by a short block.
    ApiSetLastError(session, kApiErrorNotInFamily);
    return -1;
  }
  // The list helper takes its capacity in elements, not bytes, hence the division.
  return CapsListItemValuesIn(session, static_cast<uint32_t*>(data), Item::zdmEmulation, capacity / sizeof(uint32_t));
}

int32_t CapsGetPrintMethods(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  // Both flags are written on every call, set or cleared, so a value left from an earlier state
  // cannot survive. This comes before the list is built and happens on the count call too.
  if (PrnIsCompanionInstalled(kCompanionJobBinding, session) != 0) {
    DevmodeSetPYInstalled(session);
  } else {
    DevmodeClearPYInstalled(session);
  }
  if (PrnIsCompanionInstalled(kCompanionPreview, session) != 0) {
    DevmodeSetKEInstalled(session);
  } else {
    DevmodeClearKEInstalled(session);
  }
  return CapsListItemValuesIn(session, static_cast<uint32_t*>(data), Item::zdmPrnMethod,
                              Elements(capacity, sizeof(uint32_t)));
}

int32_t CapsGetJobFlag(SettingsInstance* session, int32_t capsId, void*, size_t) {
  constexpr uint32_t kFuncBitSharedSettings = 0x200;
  // Item, bit and environment checks are reduced to 0 or 1 by Flag, while answers of
  // CapsIsItemSupported pass through as they are. An id without a case answers -1.
  switch (capsId) {
    case 31: return Flag(Allowed(session, Item::zdmFuncSelectWaterMark));
    case 46: return CapsIsItemSupported(session, 0, Item::zdmUserID);
    case 49: return Flag(PrnIsCompanionInstalled(kCompanionJobBinding, session) != 0);
    case 50:
    case 51: return Flag(ItemGetValue(session, Item::zdmOutputOptionTypeHDD) != 0);
    case 52: return Flag(Allowed(session, Item::zdmActionStored));
    case 53: return Flag(Allowed(session, Item::zdmActionOverlay));
    case 57: return Flag(ApiHasFuncBit2(session) != 0);
    case 71: return CapsIsItemSupported(session, 0, Item::zdmHFFuncSelectDate);
    case 72: return CapsIsItemSupported(session, 0, Item::zdmExtOutputEMFSpool);
    case 73: return CapsIsItemSupported(session, 0, Item::zdmImagePrint);
    // Level 9 answers 0 and level 10 answers 1.
    case 74: return Flag(ApiGetLevel() > 9);
    case 78: return Flag(Allowed(session, Item::wdmWMFuncSelectOrder));
    case 79: return Flag(Allowed(session, Item::zdmHFFuncSelectOrder));
    case 80: return Flag(AllowedAndEnabled(session, Item::zdmFunc2SelectJobComplete));
    case 81: return Flag(AllowedAndEnabled(session, Item::zdmFunc2SelectJobErr));
    case 84: return Flag(Allowed(session, Item::zdmFuncSelectCopyProtect));
    case 87: return Flag(Allowed(session, Item::zdmPreviewPrint));
    case 88: return Flag(Allowed(session, Item::zdmExtOutput2OrientationManualTray));
    // Both conditions must hold: with function bits 512 (0x200), level 15 answers 1 and level 14
    // answers 0.
    case 118: return Flag(ApiGetLevel() >= 15 && ApiHasFuncBits(session, kFuncBitSharedSettings) != 0);
    case 120: return Flag(Allowed(session, Item::zdmPrnFuncReduceFont));
    case 121: return Flag(Allowed(session, Item::zdmActionPause));
    case 122: return Flag(Allowed(session, Item::zdmActionSave));
    case 123: return Flag(Allowed(session, Item::zdmActionPrintAndSave));
    default: return -1;
  }
}

int32_t CapsGetPrintAreas(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  return CapsListItemValuesIn(session, static_cast<uint32_t*>(data), Item::zdmExtPrintArea,
                              Elements(capacity, sizeof(uint32_t)));
}

int32_t CapsGetWatermarkKinds(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  // Id 31 is the switch for all watermark lists; when it is off the list is empty rather than
  // failed.
  if (CapsGetJobFlag(session, 31, nullptr, kCapsNoBound) == 0) return 0;
  // Only hiding removes the overlay kind; a disabled button keeps it.
  const bool overlay = ApiIsControlUsable(session, kDialogEdit, kControlOverlayButton, kApiNotHidden) != 0;
  const bool textPattern = ApiGetLevel() >= 3 && ApiHasTextPattern(session) != 0;
  // Sized for the whole table, since filtering can only shorten it.
  uint32_t kinds[kCapsValueList30Count];
  int32_t n = 0;
  const uint32_t* all = ApiCapsValueList30();
  // Table order is kept. From 1, 2, 3, 128, a hidden overlay button drops 3, and a level below 3
  // or a missing text pattern drops 128.
  for (int i = 0; i < kCapsValueList30Count; ++i) {
    if (all[i] == kWatermarkKindImage2 && !overlay) continue;
    if (all[i] == kWatermarkKindTextPattern && !textPattern) continue;
    kinds[n++] = all[i];
  }
  return WriteList(data, capacity, n, [&](uint32_t* out) { std::memcpy(out, kinds, n * sizeof(uint32_t)); });
}

int32_t CapsGetStoredWatermarks(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  if (CapsGetJobFlag(session, 31, nullptr, kCapsNoBound) == 0) return 0;
  const uint32_t stored = ListGetStampRows(session);
  // One entry is added for the watermark being edited, so the count must stay below INT32_MAX for
  // the sum to fit.
  if (stored >= static_cast<uint32_t>(INT32_MAX)) return -1;
  const int32_t n = static_cast<int32_t>(stored) + 1;
  return WriteList(data, capacity, n, [&](uint32_t* out) {
    out[0] = kWatermarkEdited;
    // Opened inside the fill, so a count call or a refused block never touches the settings.
    UndoScope undo(session);
    for (int32_t i = 0; i + 1 < n; ++i) {
      // Loading overwrites the current watermark items, which is why the id is read from the
      // ordinary item on the next line.
      ListLoadStamp(session, i);
      // Stored ids start at 0 and are answered from 1: two entries with ids 0 and 1 give 256, 1,
      // 2.
      out[i + 1] = static_cast<uint32_t>(ItemGetValue(session, Item::zdmWmID)) + 1;
    }
  });
}

int32_t CapsGetWatermarkNames(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  if (CapsGetJobFlag(session, 31, nullptr, kCapsNoBound) == 0) return 0;
  const uint32_t stored = ListGetStampRows(session);
  // Bounds the whole block, not just the count: at most 33554430 stored entries plus the edited
  // one, times 64 bytes, still fits an int32_t.
  if (stored >= static_cast<uint32_t>(INT32_MAX / kNameSlotBytes)) return -1;
  const int32_t n = static_cast<int32_t>(stored) + 1;
  if (data == nullptr) return n;
  if (Elements(capacity, kNameSlotBytes) < static_cast<size_t>(n)) return -1;
  char* slots = static_cast<char*>(data);
  // The first slot belongs to the watermark being edited, which is answered with an empty name.
  slots[0] = '\0';
  UndoScope undo(session);
  for (int32_t i = 0; i + 1 < n; ++i) {
    char* slot = slots + static_cast<size_t>(i + 1) * kNameSlotBytes;
    // Emptied before anything can skip the entry, so an unknown kind or a missing item leaves a
    // valid empty name and the later slots keep their positions.
    slot[0] = '\0';
    ListLoadStamp(session, i);
    uint16_t nameItem = 0;
    // The kind decides which item holds the name: text and text pattern share one, both image
    // kinds the other. In any other kind, continue moves on to the next stored watermark.
    switch (ItemGetValue(session, Item::zdmWmKind)) {
      case kWatermarkKindText:
      case kWatermarkKindTextPattern: nameItem = Item::wdmWmCharName; break;
      case kWatermarkKindImage:
      case kWatermarkKindImage2: nameItem = Item::wdmWmImageName; break;
      default: continue;
    }
    SettingItem* item = ItemFind(session, nameItem);
    const uint8_t* text = item != nullptr ? ItemAddrCurrent(session, item) : nullptr;
    if (text == nullptr) continue;
    // The item's bytes as they stand, up to its terminator, never past the
    // item or the slot's last byte (kept for the terminator).
    size_t length = 0;
    const size_t most = std::min<size_t>(ItemLength(item), kNameSlotBytes - 1);
    while (length < most && text[length] != 0) ++length;
    std::memcpy(slot, text, length);
    slot[length] = '\0';
  }
  return n;
}

int32_t CapsGetTwoPlaneKinds(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  uint32_t kinds[2];
  int32_t n = 0;
  // Text comes before image, so with only the image control disabled the list is just 1.
  if (KeywordControlUsable(session, kDialogStampChar, kKeywordStampCharTwoPlane)) kinds[n++] = kWatermarkKindText;
  if (KeywordControlUsable(session, kDialogStampImage, kKeywordStampImageTwoPlane)) kinds[n++] = kWatermarkKindImage;
  return WriteList(data, capacity, n, [&](uint32_t* out) { std::memcpy(out, kinds, n * sizeof(uint32_t)); });
}

int32_t CapsGetAuthentication(SettingsInstance* session, int32_t capsId, void* data, size_t capacity) {
  // Worked out first because each id answers 0 when authentication is not offered.
  const bool offered = Allowed(session, Item::zdmPrnFuncAuthenticationMode);
  switch (capsId) {
    case 82:
      if (!offered) return 0;
      // 2 means the secure mode is available as well, 1 only the plain authentication.
      return SecureModeCounts(session) ? 2 : 1;
    case 89:
      // A 0 here can mean either mode 0 or not offered; id 82 tells the two apart.
      return offered ? static_cast<int32_t>(ItemGetValue(session, Item::zdmPrnFuncAuthenticationMode)) : 0;
    case 92: {
      if (!offered) return 0;
      // The modes are numbered from 0 without gaps, so the count alone gives the list: 0, 1, 2
      // with the secure mode, otherwise 0, 1.
      const int32_t n = SecureModeCounts(session) ? 3 : 2;
      return WriteList(data, capacity, n, [&](uint32_t* out) {
        for (int32_t i = 0; i < n; ++i) out[i] = static_cast<uint32_t>(i);
      });
    }
    default: return -1;
  }
}

int32_t CapsGetTextLength(SettingsInstance* session, int32_t capsId, void*, size_t) {
  uint16_t item;
  switch (capsId) {
    case 83: item = Item::zdmJOBPassword; break;
    case 90: item = Item::wdmAuthenticationUserName; break;
    case 91: item = Item::wdmAuthenticationPassword; break;
    default: return -1;
  }
  // The length comes from the model's declaration of the item, not from its current text. A model
  // that declares 8 characters answers 8 even while the password is empty.
  const uint8_t* node = FindItemNode(item, session);
  if (node == nullptr) return 0;
  const ImageRef feature(node);
  // Only the low byte of the type word holds the feature type. An item that is not declared as a
  // string answers 0, like one the model lacks.
  if ((feature.U16(ImgFeature::kType) & 0xFFu) != kUiString) return 0;
  const ImageRef record = feature.Ref(ImgFeature::kOptions);
  if (!record) return 0;
  return record.I16(ImgString::kNumber);
}

int32_t CapsGetPresets(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  const uint32_t count = ListGetPresetCount(session);
  // A count beyond INT32_MAX would turn negative in the return value.
  if (count > static_cast<uint32_t>(INT32_MAX)) return -1;
  const int32_t n = static_cast<int32_t>(count);
  return WriteList(data, capacity, n, [&](uint32_t* out) {
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<uint32_t>(i) + 1;
  });
}

int32_t CapsGetPresetNames(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  constexpr uint32_t kCapsPresets = 85;
  // Asking for id 85 through the getter table keeps both lists the same length and applies the
  // support check of that id: at level 10 the names count 0 too.
  const int32_t n = ApiIsIdSupported(kApiKindCaps, kCapsPresets) ? ApiCallCapsGetter(session, kCapsPresets, nullptr) : 0;
  if (data == nullptr || n <= 0) return n;
  if (Elements(capacity, kNameSlotBytes) < static_cast<size_t>(n)) return -1;
  // Without its work text the call cannot read a name: nothing is written
  // and the list counts as failed.
  CapsWorkList<WCHAR> name(kPresetNameChars + 1);
  // A character may take two bytes in the ANSI text, so 260 characters need up to 520 bytes and a
  // terminator.
  CapsWorkList<char> ansi(kPresetNameChars * 2 + 1);
  if (!name || !ansi) return -1;
  const WCHAR* section = IniGetPrinterSectionCached(session);
  const WCHAR* file = PathGetSettingsIni(session);
  char* slots = static_cast<char*>(data);
  for (int32_t i = 0; i < n; ++i) {
    char* slot = slots + static_cast<size_t>(i) * kNameSlotBytes;
    // Clears the whole slot, so a preset without a name gets an empty one.
    std::memset(slot, 0, kNameSlotBytes);
    WCHAR key[64];
    // Keys count from 0 while preset numbers count from 1: preset 1 is read from PresetList0Name.
    ListFormatPresetKey(key, 64, static_cast<uint32_t>(i), 1);
    // The buffer is reused for each preset; without this, a skipped ini read would repeat the
    // previous name.
    name.get()[0] = 0;
    if (section != nullptr && file != nullptr)
      IniReadString(section, key, u"", name.get(), static_cast<DWORD>(kPresetNameChars), file);
    if (CapsTextToSlot(name.get(), kPresetNameChars, slot, kNameSlotBytes) == 1) continue;
    // Too long for the slot: cut to 63 bytes, never inside a double-byte
    // character, and terminate.
    std::memset(ansi.get(), 0, kPresetNameChars * 2 + 1);
    if (CapsTextToSlot(name.get(), kPresetNameChars, ansi.get(), static_cast<int>(kPresetNameChars * 2 + 1)) != 1)
      continue;
    // A name of 70 single-byte letters is cut to its first 63.
    const uint32_t cut = ItemAnsiCutLength(ansi.get(), kNameSlotBytes - 1);
    std::memcpy(slot, ansi.get(), cut);
  }
  return n;
}

int32_t CapsGetLoadShare(SettingsInstance*, int32_t, void* data, size_t capacity) {
  LoadShareRow rows[kLoadShareRows];
  // The table gives every option with its availability; only the offered ones are passed on.
  const int count = ApiGetLoadShareTable(rows);
  uint32_t values[kLoadShareRows];
  int32_t n = 0;
  // Equal values are not merged: two offered options that both map to 0 give the list 0, 0, so the
  // count is that of options, not of distinct values.
  for (int i = 0; i < count; ++i)
    if (rows[i].available != 0) values[n++] = rows[i].apiValue;
  return WriteList(data, capacity, n, [&](uint32_t* out) { std::memcpy(out, values, n * sizeof(uint32_t)); });
}
