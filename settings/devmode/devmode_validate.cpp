/*
 * Judges setting values by looking up the item and its model feature, then testing the value
 * according to the feature's type: list, Boolean or numeric. Two paths share the lookup: one
 * reports hidden and disabled options separately and has per-item exceptions, while the other just
 * asks whether the option is offered and not hidden. The public-field validators build on the
 * second path and use fixed ranges or domains only when the model cannot describe the item.
 * Checking is not purely a read: N-up types can change stored items 91 and 92, and the "or
 * default" check can rewrite the item, so callers must reread the store afterwards.
 */
#include "settings/devmode/devmode_validate.h"

#include <cstring>

#include "settings/devmode/item_defaults.h"
#include "settings/model/condition_eval.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/settings_flavour.h"

namespace {

// Pointer field of an image record.
const uint8_t* RefAt(const uint8_t* record, uint32_t offset) {
  // Image records hold pointers as 64-bit fields whatever the build's pointer size; memcpy also
  // avoids any alignment requirement on the record.
  uint64_t v = 0;
  std::memcpy(&v, record + offset, sizeof v);
  return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(v));
}
int32_t I32At(const uint8_t* record, uint32_t offset) {
  int32_t v = 0;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}
uint16_t FeatureTypeOf(const uint8_t* feature, uint16_t id, const SettingsInstance* instance) {
  // A supplied record decides the type, so a variant feature is judged by its own type word; only
  // without one is the model asked by id. The masked bits would otherwise defeat the equality
  // tests: 0x1001 becomes 1, a pick-one list.
  if (feature == nullptr) return ModelFeatureType(id, instance);
  uint16_t t = 0;
  std::memcpy(&t, feature + kModelFeatureTypeOffset, sizeof t);
  return static_cast<uint16_t>(t & ~kFeatureTypeFlagBits);
}
bool IsListType(uint16_t t) {
  return t == kFeaturePickOne || t == kFeaturePickMany || t == kFeaturePickPage || t == kFeaturePickSlot;
}
bool HasValueMap(const SettingItem* item) {
  // With a value map, the stored value and the option code are different numbers and must be
  // translated before options are searched.
  return item != nullptr && item->definition != nullptr && item->definition->valueMap != nullptr;
}
// Numeric feature: the value record exists and holds the value in its range.
int NumericInRange(const uint8_t* feature, int64_t value) {
  if (feature == nullptr) return 0;
  const uint8_t* record = RefAt(feature, kModelFeatureOptionsOffset);
  if (record == nullptr) return 0;
  // Only the low 32 bits count, so 0xFFFFFFFF is compared as -1. Both bounds are inclusive: with a
  // range of 25 to 400, 400 passes and 401 fails.
  const int32_t v = static_cast<int32_t>(value);
  return I32At(record, kModelNumericMinOffset) <= v && v <= I32At(record, kModelNumericMaxOffset) ? 1 : 0;
}
// A switchable feature is usable: it exists and is neither hidden nor disabled.
bool FeatureUsable(uint16_t id, SettingsInstance* instance) {
  const uint8_t* feature = ModelFindFeature(id, instance);
  // Disabled counts as unusable here, although a disabled option value is accepted by
  // DevmodeCheckItemValue.
  return feature != nullptr && !CondIsOptionHidden(feature, 0, instance) &&
         !CondIsOptionDisabled(feature, 0, instance);
}
bool IsOn(SettingsInstance* instance, uint16_t id) { return ItemGetValue(instance, id) != 0; }

// The N-up kind of an N-up type value.
uint32_t NupKindOfType(int32_t type) {
  // 0 means that the type belongs to no listed kind, and SyncNupKind then leaves the stored kind
  // alone. For example, 33 gives kind 2 and 65 gives kind 3.
  switch (type) {
    case 1: case 2: case 3: return 1;
    case 33: case 34: case 37: case 38: return 2;
    case 65: case 66: case 69: case 70: return 3;
    case 97: case 98: case 101: case 102: return 4;
    case 129: case 130: return 11;
    case 161: case 162: case 163: case 164: return 10;
    case 32769: case 32770: case 32771: return 9;
    default: return 0;
  }
}

// Brings the N-up kind (item 91) in line with an accepted N-up type value.
void SyncNupKind(int64_t value, uint16_t code, const uint8_t* feature, SettingsInstance* instance) {
  // With the N-up switch off, hidden or disabled, neither the kind nor the type is touched.
  if (!FeatureUsable(Item::zdmFuncSelectNup, instance) || !IsOn(instance, Item::zdmFuncSelectNup)) return;
  const uint32_t k = NupKindOfType(static_cast<int32_t>(value));
  const uint32_t m = static_cast<uint32_t>(ItemGetValue(instance, Item::zdmNUPPOSTKind));
  const bool portrait = static_cast<int32_t>(ItemGetValue(instance, kItemOrientation)) == 1;
  const uint32_t r = portrait ? 1 : 3;
  // Evaluated on demand, since the rule matters only where the type already agrees with the stored
  // kind. The rule is asked about the mapped option code, whereas the kind comes from the stored
  // value.
  const auto hidden = [&] { return CondIsOptionHidden(feature, code, instance) != 0; };
  // A kind that differs from m becomes the new kind; kind 1 also resets
  // the type to the plain one of the orientation.
  const auto follow = [&] {
    if (k != 0) ItemSetValue(instance, Item::zdmNUPPOSTKind, k);
    if (k == 1) ItemSetValue(instance, Item::zdmNUPType, r);
  };
  switch (m) {
    case 1:
      // Leaving kind 1 changes only the kind: with m 1 and type 33, item 91 becomes 2 and item 92
      // is not written here. If the kinds agree but the layout is hidden, the type becomes 1 in
      // portrait, otherwise 3.
      if (k != 1) {
        if (k != 0) ItemSetValue(instance, Item::zdmNUPPOSTKind, k);
      } else if (hidden()) {
        ItemSetValue(instance, Item::zdmNUPType, r);
      }
      break;
    case 2: case 3: case 4: case 9:
      // A matching kind needs no write here, even if the layout is hidden. With m 2 and type 1 in
      // portrait, k is 1, so follow stores kind 1 and type 1.
      if (k != m) follow();
      break;
    case 10:
      // Kinds 10 and 11 have their own replacement for a hidden layout, so the type stays within
      // the same kind instead of dropping to 1 or 3.
      if (k != 10) follow();
      else if (hidden()) ItemSetValue(instance, Item::zdmNUPType, portrait ? 161 : 163);
      break;
    case 11:
      if (k != 11) follow();
      else if (hidden()) ItemSetValue(instance, Item::zdmNUPType, portrait ? 129 : 130);
      break;
    default:
      break;
  }
}

// The switch item of a finishing type item, or 0.
uint16_t SwitchItemOf(uint16_t id) {
  // 0 sends the item on to the ordinary hidden and disabled rules in ListCheck.
  switch (id) {
    case 94: return 58;
    case 120: return 62;
    case 121: return 63;
    case 511: return 78;
    case 522: return 516;
    default: return 0;
  }
}

int ListCheck(const SettingItem* item, uint16_t id, int64_t value, SettingsInstance* instance,
              const uint8_t* feature) {
  // Stored values are 32 bits wide, whatever the caller's sign extension.
  const uint64_t raw = static_cast<uint32_t>(value);
  uint64_t code = raw;
  if (HasValueMap(item)) {
    // Membership is tested before mapping, so a value that the map does not hold is refused and
    // never reaches the option search.
    if (!ItemHasCode(instance, item, raw)) return kCheckRefused;
    code = ItemMapToCode(instance, item, raw);
  }
  // Without an option list there is nothing to search, so any nonzero code is accepted and code 0
  // is refused.
  if (feature == nullptr || RefAt(feature, kModelFeatureOptionsOffset) == nullptr) {
    return code != 0 ? kCheckAllowed : kCheckRefused;
  }
  const uint16_t code16 = static_cast<uint16_t>(code);
  if (ModelFindOption(feature, code16) == nullptr) return kCheckRefused;
  // An offered N-up type is accepted even when a rule hides it, because SyncNupKind adjusts the
  // store instead. The value just accepted may therefore no longer be the stored one.
  if (id == Item::zdmNUPType) {
    SyncNupKind(value, code16, feature, instance);
    return kCheckAllowed;
  }
  // For finishing types a hidden option counts only while its switch is usable and on; with item
  // 58 off, a hidden value of item 94 is still allowed. The disabled rule is not consulted for
  // these items.
  if (const uint16_t sw = SwitchItemOf(id)) {
    if (FeatureUsable(sw, instance) && IsOn(instance, sw) && CondIsOptionHidden(feature, code16, instance)) {
      return kCheckHidden;
    }
    return kCheckAllowed;
  }
  // These values skip the hidden and disabled rules, but only after the option has been found in
  // the feature's list.
  if ((id == Item::zdmColorMatchingMode || (id >= 961 && id <= 963)) && static_cast<int32_t>(value) >= 200 &&
      static_cast<int32_t>(value) <= 215) {
    return kCheckAllowed;
  }
  // Hidden is tested first because it outranks disabled: an option that is both must answer 4,
  // which DevmodeCheckItemValue refuses, and not 5, which it accepts.
  if (CondIsOptionHidden(feature, code16, instance)) return kCheckHidden;
  if (CondIsOptionDisabled(feature, code16, instance)) return kCheckDisabled;
  return kCheckAllowed;
}

// 2 or 3 before any check; 0 when the item may be checked.
int Describable(uint16_t id, SettingsInstance* instance, SettingItem** outItem, const uint8_t** outFeature) {
  // The outputs are written only when 0 is returned, so callers must leave on any other answer
  // before using them.
  SettingItem* item = ItemFind(instance, id);
  if (item == nullptr || item->keywordId == 0) return kCheckNoKeyword;
  const uint8_t* feature = ModelFindFeature(id, instance);
  if (feature == nullptr) return kCheckNoFeature;
  *outItem = item;
  *outFeature = feature;
  return 0;
}

// A validator: the model's answer, or the fallback when the model does not
// describe the field.
template <class Fallback>
int Validate(int answer, Fallback fallback) {
  // The fallback runs only for answers 2 and 3. A refusal by the model is final, even for a value
  // inside the fixed range.
  if (answer == kCheckAllowed) return 1;
  if (answer == kCheckNoKeyword || answer == kCheckNoFeature) return fallback() ? 1 : 0;
  return 0;
}
// Compares all 64 bits with both ends included, so 0xFFFFFFFF is not -1 here; InDomain narrows to
// 32 bits first.
bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }
bool InDomain(uint16_t id, int64_t v) { return ItemIsValueInDomain(id, static_cast<int32_t>(v)) != 0; }

}  // namespace

int DevmodeRuleCheckValue(const SettingItem* item, uint16_t id, int64_t value, SettingsInstance* instance,
                          const uint8_t* feature) {
  // Stays in force for any type that is not list, Boolean or numeric.
  int result = kCheckAllowed;
  const uint16_t type = FeatureTypeOf(feature, id, instance);
  if (IsListType(type)) {
    result = ListCheck(item, id, value, instance, feature);
  } else if (type == kFeatureBoolean) {
    const int32_t v = static_cast<int32_t>(value);
    result = (v == 0 || v == 1) ? kCheckAllowed : kCheckRefused;
  } else if (type == kFeatureNumeric) {
    result = NumericInRange(feature, value) ? kCheckAllowed : kCheckRefused;
  }
  // The macro-less quality set and the automatic colour mode are always
  // allowed, except in the printer-interface DLL.
  if (SettingsGetFlavour() != SettingsFlavour::Interface) {
    // Placed after the type checks so that it can override their refusal: 160 missing from the
    // list gives 0 first, then 1 outside the Interface flavour.
    const int32_t v = static_cast<int32_t>(value);
    if ((id == Item::zdmUserPrintMacro && v == 160) || (id == Item::zdmColorMode && v == 255)) {
      result = kCheckAllowed;
    }
  }
  return result;
}

// The item argument is ignored and looked up again by id, so passing null is fine.
int DevmodeValidateItemValue(const SettingItem*, uint16_t id, int64_t value, SettingsInstance* instance) {
  SettingItem* item = nullptr;
  const uint8_t* feature = nullptr;
  if (const int r = Describable(id, instance, &item, &feature)) return r;
  return DevmodeRuleCheckValue(item, id, value, instance, feature);
}

int DevmodeCheckItemValue(uint16_t id, int64_t value, SettingsInstance* instance) {
  const int r = DevmodeValidateItemValue(nullptr, id, value, instance);
  // Folds the detailed answers for callers that need only a verdict: disabled becomes 1 and hidden
  // becomes 0, while 2 and 3 pass through so the caller can apply its own fallback.
  switch (r) {
    case kCheckAllowed:
    case kCheckDisabled: return kCheckAllowed;
    case kCheckNoKeyword:
    case kCheckNoFeature: return r;
    default: return kCheckRefused;
  }
}

// Unlike DevmodeRuleCheckValue, this writes nothing, ignores disabled rules and has no exceptions
// for switches, colour modes or flavour. A hidden value of item 94 answers 0 here even when its
// switch is off.
int DevmodeRuleCheckVisible(const SettingItem* item, uint16_t id, int64_t value, SettingsInstance* instance) {
  const uint8_t* feature = ModelFindFeature(id, instance);
  const uint16_t type = FeatureTypeOf(feature, id, instance);
  if (IsListType(type)) {
    const uint64_t raw = static_cast<uint32_t>(value);
    uint64_t code = raw;
    if (HasValueMap(item)) {
      if (!ItemHasCode(instance, item, raw)) return 0;
      code = ItemMapToCode(instance, item, raw);
    }
    if (feature == nullptr || RefAt(feature, kModelFeatureOptionsOffset) == nullptr) return code != 0 ? 1 : 0;
    const uint16_t code16 = static_cast<uint16_t>(code);
    if (ModelFindOption(feature, code16) == nullptr) return 0;
    return CondIsOptionHidden(feature, code16, instance) ? 0 : 1;
  }
  if (type == kFeatureBoolean) return (static_cast<int32_t>(value) == 0 || static_cast<int32_t>(value) == 1) ? 1 : 0;
  if (type == kFeatureNumeric) return NumericInRange(feature, value);
  return 1;
}

int DevmodeCheckVisibleValue(uint16_t id, int64_t value, SettingsInstance* instance) {
  SettingItem* item = nullptr;
  const uint8_t* feature = nullptr;
  // The feature found here only gates the check; DevmodeRuleCheckVisible looks it up again by id.
  if (const int r = Describable(id, instance, &item, &feature)) return r;
  return DevmodeRuleCheckVisible(item, id, value, instance) == 1 ? 1 : 0;
}

int DevmodeValidateVisibleOrDefault(uint16_t id, int64_t value, SettingsInstance* instance) {
  SettingItem* item = nullptr;
  const uint8_t* feature = nullptr;
  if (const int r = Describable(id, instance, &item, &feature)) return r;
  if (DevmodeRuleCheckVisible(item, id, value, instance) == 1) return 1;
  const uint16_t type = FeatureTypeOf(feature, id, instance);
  // The mask matches every list type, since 1, 2, 0x101 and 0x201 each have one of the two low
  // bits, but not Boolean 4 or numeric 8. Mapped list items are never repaired: a hidden value
  // that the map holds answers 1, one outside it answers 0.
  if (HasValueMap(item) && (type & 3) != 0) {
    return ItemHasCode(instance, item, static_cast<uint32_t>(value)) ? 1 : 0;
  }
  if (id == Item::zdmPresetNo) {
    DevmodeRepairPresetNo(instance, item, value);
    return 1;
  }
  // The result is 1 although the value was unacceptable, because the item has now been reset; the
  // caller must not go on to store its own value.
  DevmodeSetModelDefault(instance, item);
  return 1;
}

void DevmodeRepairPresetNo(SettingsInstance* instance, SettingItem* item, int64_t value) {
  // The translation is only for the test and is not stored. 130 becomes 11 and is kept; 135 is not
  // translated, fails both tests and is replaced.
  int32_t v = static_cast<int32_t>(value);
  if (v >= 119 && v <= 134) v -= 119;
  else if (v == 118) v = 255;
  // The low-byte test covers 118, translated to 255 above, and also keeps -1.
  if ((v >= 0 && v <= 127) || (v & 0xFF) == 255) return;
  ItemWriteCode(instance, item, 0);
}

int DevmodeIsValidDefaultSource(int64_t v, SettingsInstance* inst) {
  return Validate(DevmodeCheckVisibleValue(Item::dmDefaultSource, v, inst),
                  [&] { return InRange(v, 1, 15) || InDomain(Item::dmDefaultSource, v); });
}
int DevmodeIsValidOrientation(int64_t v, SettingsInstance* inst) {
  // Uses the repairing check, unlike the other public validators, so it may write the store and
  // accept a value the model rejected.
  return Validate(DevmodeValidateVisibleOrDefault(kItemOrientation, v, inst), [&] { return InRange(v, 1, 2); });
}
int DevmodeIsValidPaperSize(int64_t v, SettingsInstance* inst) {
  // Has no fallback: answers 2 and 3 also become 0, so no paper size is accepted without a model
  // feature for it.
  return DevmodeCheckVisibleValue(Item::dmPaperSize, v, inst) == 1 ? 1 : 0;
}
int DevmodeIsValidFormName(int64_t v, SettingsInstance* inst) {
  // When the model cannot describe the form name, every value is accepted.
  return Validate(DevmodeCheckVisibleValue(Item::dmFormName, v, inst), [] { return true; });
}
int DevmodeIsValidPrintQuality(int64_t v, SettingsInstance* inst) {
  // No fixed range applies here, so without a model description only the item's domain decides.
  return Validate(DevmodeCheckVisibleValue(Item::dmPrintQuality, v, inst),
                  [&] { return InDomain(Item::dmPrintQuality, v); });
}
int DevmodeIsValidColor(int64_t v, SettingsInstance* inst) {
  return Validate(DevmodeCheckVisibleValue(Item::dmColor, v, inst), [&] { return InRange(v, 1, 2); });
}
int DevmodeIsValidDuplex(int64_t v, SettingsInstance* inst) {
  return Validate(DevmodeCheckVisibleValue(Item::dmDuplex, v, inst), [&] { return InRange(v, 1, 3); });
}
int DevmodeIsValidTTOption(int64_t v, SettingsInstance* inst) {
  return Validate(DevmodeCheckVisibleValue(Item::dmTTOption, v, inst), [&] { return InRange(v, 1, 4); });
}
int DevmodeIsValidICMMethod(int64_t v, SettingsInstance* inst) {
  return Validate(DevmodeCheckVisibleValue(Item::dmICMMethod, v, inst),
                  [&] { return InRange(v, 1, 4) || InDomain(Item::dmICMMethod, v); });
}
int DevmodeIsValidICMIntent(int64_t v, SettingsInstance* inst) {
  return Validate(DevmodeCheckVisibleValue(Item::dmICMIntent, v, inst),
                  [&] { return InRange(v, 1, 2) || InDomain(Item::dmICMIntent, v); });
}
int DevmodeIsValidMediaType(int64_t v, SettingsInstance* inst) {
  return Validate(DevmodeCheckVisibleValue(Item::dmMediaType, v, inst),
                  [&] { return InRange(v, 1, 3) || InDomain(Item::dmMediaType, v); });
}
int DevmodeIsValidDitherType(int64_t v, SettingsInstance* inst) {
  return Validate(DevmodeCheckVisibleValue(Item::dmDitherType, v, inst),
                  [&] { return InRange(v, 1, 4) || v == 10 || InDomain(Item::dmDitherType, v); });
}

int DevmodeIsPrintQualityLevel(int64_t v) { return InRange(v, -4, -1) ? 1 : 0; }
// Independent of the instance and its model, so a known size may still be one that the printer
// does not offer.
int DevmodeIsKnownPaperSize(int64_t v) { return (InRange(v, 1, 118) || InDomain(Item::dmPaperSize, v)) ? 1 : 0; }

int DevmodeIsCustomPaperId(int32_t paper) { return paper == 256 || (paper >= 384 && paper <= 393) || paper == 448; }
int DevmodeIsAutoPaper(int32_t paper) { return paper == 1024 ? 1 : 0; }
int DevmodeHasCustomSlot(int32_t paper) { return paper != 0 && DevmodeIsCustomPaperId(paper) ? 1 : 0; }

int DevmodeCustomSlotOfPaper(const SettingsInstance* instance) {
  const int32_t p = static_cast<int32_t>(ItemGetValue(instance, Item::dmPaperSize));
  // Only the ten user sizes have an index: 389 gives 5. 256 and 448 give -1 even though
  // DevmodeHasCustomSlot answers 1 for them.
  return (p >= 384 && p <= 393) ? p - 384 : -1;
}
int DevmodeCustomSlotOfOutputPaper(const SettingsInstance* instance) {
  const int32_t p = static_cast<int32_t>(ItemGetValue(instance, Item::zdmOutPaperSize));
  // 1024 also gives -1; the input paper's slot is not looked up in its place.
  return (p >= 384 && p <= 393) ? p - 384 : -1;
}
