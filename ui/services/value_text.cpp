// Display texts of settings.
#include "ui/services/value_text.h"

#include <array>
#include <cstring>

#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_state.h"

namespace {

// No stringId in this table is also an option, so at most one row changes a given code.
// ItemRemapValueTextId goes on comparing with the replaced code, so a new row whose stringId
// equals a later row's option would be remapped a second time. Two options may share a string:
// 2565 and 2132 both lead to 60405.
constexpr ValueTextRemapRow kRemapRows[] = {
    {2284, 261, "IDC_USER_TTF_RADIO_BEST"},
    {2285, 262, "IDC_USER_TTF_RADIO_BITMAP"},
    {2286, 263, "IDC_USER_TTF_RADIO_TABLE"},
    {2431, 1012, "IDC_COVER_RADIO_NOPRINT"},
    {2435, 1013, "IDC_COVER_RADIO_SPRINT"},
    {2436, 1014, "IDC_COVER_RADIO_DPRINT"},
    {2447, 1018, "IDC_MARK_RADIO_NOPRINT"},
    {2448, 1019, "IDC_MARK_RADIO_SPRINT"},
    {2747, 1130, "IDC_BACKCOVER_RADIO_NOPRINT"},
    {2746, 1131, "IDC_BACKCOVER_RADIO_SPRINT"},
    {2745, 1132, "IDC_BACKCOVER_RADIO_DPRINT"},
    {2856, 1143, "IDC_REVERSECOVER_RADIO_NOPRINT"},
    {2857, 1144, "IDC_REVERSECOVER_RADIO_PRINT"},
    {2122, 60401, "IDC_PRINTQUALITY_RADIO_STANDARD"},
    {2126, 60402, "IDC_PRINTQUALITY_RADIO_PHOTO"},
    {2127, 60403, "IDC_PRINTQUALITY_RADIO_DTP"},
    {2128, 60404, "IDC_PRINTQUALITY_RADIO_CAD"},
    {2481, 491, "IDC_PRINTQUALITY_RADIO_TONERSAVE"},
    {2565, 60405, "IDC_PRINTQUALITY_RADIO_SPEED"},
    {2883, 13014, "IDC_PRINTQUALITY_RADIO_TWOCOLOR"},
    {2131, 60407, "IDC_PRINTQUALITY_RADIO_FINE"},
    {2132, 60405, "IDC_PRINTQUALITY_RADIO_FAST"},
    {2026, 13479, "IDC_PRESET_RADIO_PORTRAIT"},
    {2027, 13480, "IDC_PRESET_RADIO_LANDSCAPE"},
    {2701, 13463, "IDC_FREE_RADIO_PORTRAIT"},
    {2702, 13464, "IDC_FREE_RADIO_LANDSCAPE"},
    {2514, 13467, "IDC_INIT_RADIO_SHOWTYPE_PRESET"},
    {2515, 13468, "IDC_INIT_RADIO_SHOWTYPE_TAB"},
    {3087, 13469, "IDC_ROTATION3_RADIO_PRINTER"},
    {3088, 13470, "IDC_ROTATION3_RADIO_EMULATION"},
    {2669, 92, "IDC_COMMAND_RADIO_AUTO32"},
    {2670, 13471, "IDC_COMMAND_RADIO_PRINTER32"},
    {2671, 13472, "IDC_COMMAND_RADIO_DRIVER32"},
    {2672, 92, "IDC_COMMAND_RADIO_AUTO16"},
    {2673, 13471, "IDC_COMMAND_RADIO_PRINTER16"},
    {2674, 13473, "IDC_COMMAND_RADIO_DRIVER16"},
    {2184, 13474, "IDC_SORT_RADIO_STANDARD"},
    {2186, 13475, "IDC_SORT_RADIO_ROTATION"},
    {2185, 13476, "IDC_SORT_RADIO_SHIFT"},
    {2840, 13463, "IDC_ORIENTATION_RADIO_PORTRAIT"},
    {2841, 13464, "IDC_ORIENTATION_RADIO_LANDSCAPE"},
    {3053, 13477, "IDC_IMAGEOVERLAY_RADIO_DIRECTION_SAME"},
    {3055, 13478, "IDC_IMAGEOVERLAY_RADIO_DIRECTION_ROTATION"},
    {3197, 13537, "IDC_PRINTQUALITY_RADIO_HIGH_SPEED"},
    {3169, 13493, "IDC_PRINTQUALITY_RADIO_PRINT_BALANCE_FINE"},
    {3170, 13494, "IDC_PRINTQUALITY_RADIO_PRINT_BALANCE_NORMAL"},
    {3171, 13495, "IDC_PRINTQUALITY_RADIO_PRINT_BALANCE_FAST"},
    {2001, 13376, nullptr},  // a code no constant names
};
static_assert(std::size(kRemapRows) == 48);

// Watermark kinds (item 117) and the control that shows the chosen
// watermark of each kind (item 118).
constexpr const char16_t* kWatermarkKindTexts[] = {u"文字ｽﾀﾝﾌﾟ", u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ", u"合成"};
// Parallel to kWatermarkKindTexts: both are indexed by kind - 1, so kind 2 takes the second text
// and control 2339. A new kind needs an entry in both arrays and a wider range check in
// FormatOther.
constexpr uint16_t kWatermarkChoiceControls[] = {2310, 2339, 2584};

// Low byte of the feature type word.
constexpr uint16_t kTypePickOne = 1;
// The type values are single bits, but ItemFormatValueText compares the whole low byte with them.
// A byte of 3 is therefore neither kind of list and takes the default branch.
constexpr uint16_t kTypePickMany = 2;
constexpr uint16_t kTypeBoolean = 4;
constexpr uint16_t kTypeNumeric = 8;
constexpr uint16_t kTypeString = 0x10;

// Empties the buffer before loading, so that a load that writes nothing leaves an empty text. The
// list case in ItemFormatValueText depends on this to notice an id without a string.
void LoadString(SettingsInstance* inst, uint32_t id, WCHAR* buffer, int capacity) {
  buffer[0] = 0;
  ResLoadString(inst, id, buffer, capacity, 1);
}

// A numeric setting: the number, in the display unit for a length in dots,
// then the unit string of the feature's value record.
void FormatNumber(SettingsInstance* inst, const uint8_t* feature, const SettingItem* item, uint64_t code, WCHAR* buffer,
                  int capacity) {
  // Dots are converted to whole units first and split with integer arithmetic: tenths when metric,
  // hundredths otherwise. An item of 1200 dots gives 254 units, shown as 25.4, or 100 units, shown
  // as 1.00.
  if (item != nullptr && (item->stateBits & kItemStateDots) != 0) {
    const uint32_t units = static_cast<uint32_t>(ItemDotsToUnits(inst, 0, static_cast<int32_t>(code)));
    if (ItemIsMetric(inst)) {
      StrFormatW(buffer, static_cast<size_t>(capacity), u"%ld.%01d", static_cast<int32_t>(units / 10),
                 static_cast<int32_t>(units % 10));
    } else {
      // The two-digit padding keeps the hundredths in place: 105 units must read 1.05, not 1.5.
      StrFormatW(buffer, static_cast<size_t>(capacity), u"%ld.%02d", static_cast<int32_t>(units / 100),
                 static_cast<int32_t>(units % 100));
    }
  } else {
    StrFormatW(buffer, static_cast<size_t>(capacity), u"%d", static_cast<int32_t>(code));
  }
  // Done before the unit string is appended, so only the number is passed to the comma
  // replacement.
  if (ItemUsesDecimalComma(inst)) ResApplyDecimalComma(buffer);
  // The feature is not null here, because the numeric type can only have been read from an
  // existing feature. Without a value record the number stands alone.
  const ImageRef record = ImageRef(feature).Ref(ImgFeature::kOptions);
  if (!record) return;
  const uint16_t unitId = record.U16(ImgNumeric::kNumber1);
  const size_t used = StrLenW(buffer, static_cast<size_t>(capacity));
  // At least one unit character and the terminator must still fit. With "25.4" in the buffer,
  // capacity 5 stops here, while capacity 6 leaves two places and shows the first letter of the
  // unit.
  if (unitId == 0 || used + 1 >= static_cast<size_t>(capacity)) return;
  ResLoadString(inst, unitId, buffer + used, capacity - static_cast<int>(used), 1);
}

bool ItemHoldsText(const SettingItem* item) {
  const uint32_t type = ItemType(item);
  return type == kItemTypeAnsiText || type == kItemTypeWideText || type == kItemTypeAnsiTextAlt ||
         type == kItemTypeWideTextAlt;
}

// A text setting: its text, cut to the buffer.
void FormatText(SettingsInstance* inst, const SettingItem* item, WCHAR* buffer, int capacity) {
  if (item == nullptr) return;
  std::array<WCHAR, kInstTextChars> text{};
  // ItemGetString is given no capacity, so the length is checked first. An item that is too long
  // for the local array is not shortened: the function returns and the caller's buffer stays
  // empty, as ItemFormatValueText left it.
  if (ItemLength(item) >= text.size()) return;
  ItemGetString(inst, item, text.data());
  text.back() = 0;
  StrCopyW(buffer, static_cast<size_t>(capacity), text.data());
}

// The watermark kind and the chosen watermark have texts of their own; any
// other setting shows its code.
void FormatOther(SettingsInstance* inst, const SettingItem* item, uint64_t code, WCHAR* buffer, int capacity) {
  // The item may be null when the keyword is bound to none; id 0 then stands in, so that item is
  // not dereferenced.
  const uint64_t id = item != nullptr ? item->id : 0;
  if (id == Item::zdmWmKind) {
    // The code is unsigned, so the lower bound matters as much as the upper one: code 0 would wrap
    // round in code - 1 and index far outside the array.
    if (code >= 1 && code <= 3) {
      StrCopyW(buffer, static_cast<size_t>(capacity), kWatermarkKindTexts[code - 1]);
    } else {
      LoadString(inst, kValueTextStringNone, buffer, capacity);
    }
  } else if (id == Item::zdmWmID) {
    // The watermark's own code is not used for its text. The kind is read from its separate item
    // and picks the control whose text is shown, so the result changes with the kind even when the
    // id stays the same.
    const uint64_t kind = ItemGetCodeById(inst, Item::zdmWmKind);
    if (kind >= 1 && kind <= 3) {
      // The control's text is at most an item's length; it is copied from a
      // buffer that holds any item.
      std::array<WCHAR, kInstTextChars> text{};
      CtrlGetText(inst, kWatermarkChoiceControls[kind - 1], text.data());
      text.back() = 0;
      StrCopyW(buffer, static_cast<size_t>(capacity), text.data());
    } else {
      LoadString(inst, kValueTextStringNone, buffer, capacity);
    }
  } else {
    // The cast matches the argument that %d expects; only the low 32 bits of the code are shown.
    StrFormatW(buffer, static_cast<size_t>(capacity), u"%d", static_cast<int32_t>(code));
  }
}

}  // namespace

std::span<const ValueTextRemapRow> ItemValueTextRemapTable() { return kRemapRows; }

// The parameter itself is overwritten during the walk. Code 2132 becomes 60405 at its row, later
// rows compare with 60405 and none matches. A code without a row, such as 41, comes back
// unchanged.
uint32_t ItemRemapValueTextId(uint32_t code) {
  for (const ValueTextRemapRow& row : kRemapRows) {
    if (row.option == code) code = row.stringId;
  }
  return code;
}

// A result of 0 can mean either no item or an item whose code is 0; only outItem tells them apart.
// It is written in both cases, so a pointer left from an earlier call does not survive.
uint64_t ItemGetCodeByKeyword(SettingsInstance* instance, uint16_t keywordId, SettingItem** outItem) {
  SettingItem* item = ItemFindByKeyword(instance, keywordId);
  if (outItem != nullptr) *outItem = item;
  return item != nullptr ? ItemGetCode(instance, item) : 0;
}

// The feature and the item are looked up separately from the same keyword, and either may be
// missing. The feature decides the form of the text and the item supplies the value.
void ItemFormatValueText(SettingsInstance* instance, uint16_t keywordId, WCHAR* buffer, int capacity) {
  // Must come before the first write and before the capacity is cast to size_t, where a negative
  // number would turn into a huge size.
  if (buffer == nullptr || capacity <= 0) return;
  // Some paths return without writing, for example a text setting without an item, and they count
  // on this terminator.
  buffer[0] = 0;
  const uint8_t* feature = InstFeatureByKeyword(instance, keywordId);
  SettingItem* item = nullptr;
  const uint64_t code = ItemGetCodeByKeyword(instance, keywordId, &item);
  // A missing feature gives type 0, which no case matches, so it is handled by the default branch.
  const uint16_t type = feature != nullptr ? (ImageRef(feature).U16(ImgFeature::kType) & 0xFF) : 0;
  switch (type) {
    case kTypePickOne:
    case kTypePickMany: {
      const uint32_t id = ItemRemapValueTextId(static_cast<uint32_t>(code));
      LoadString(instance, id, buffer, capacity);
      // The message names the id after remapping, not the option code. With capacity 1 the buffer
      // is empty even after a successful load, so this branch runs then too.
      if (buffer[0] == 0)
        StrFormatW(buffer, static_cast<size_t>(capacity), u"%d is not string-ID", static_cast<int32_t>(id));
      break;
    }
    case kTypeBoolean:
      LoadString(instance, code != 0 ? kValueTextStringOn : kValueTextStringOff, buffer, capacity);
      break;
    case kTypeNumeric:
      FormatNumber(instance, feature, item, code, buffer, capacity);
      break;
    case kTypeString:
      FormatText(instance, item, buffer, capacity);
      break;
    default:
      // A text setting the model has no feature for still shows its text:
      // its code is the address of that text.
      if (item != nullptr && ItemHoldsText(item)) {
        FormatText(instance, item, buffer, capacity);
      } else {
        // The watermark texts are reached only from here, so a watermark keyword with a feature of
        // one of the types above would be shown by that type instead.
        FormatOther(instance, item, code, buffer, capacity);
      }
      break;
  }
}
