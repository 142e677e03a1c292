/*
 * Adjusts the item and control tables of a loaded model in place: change masks, control flags,
 * value maps, shared keywords, shared storage and extra data. PatchModelTables runs the steps in
 * order and is meant to come before controls are bound to items, since it changes the keywords
 * that binding follows. Lookups that find nothing give null and the step is skipped, so a model
 * may lack some of the pages or items listed. The tables belong to the instance, but the value map
 * and two blocks of extra data are shared by the whole process.
 */
#include "ui/engine/model_patches.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>

#include "settings/devmode/feature_modules.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"

namespace {

constexpr uint32_t kMaskLayout = 0x1030000;
constexpr uint32_t kMaskMargin = 0x80000000u;
constexpr uint32_t kMaskPrintType = 0x100000;
constexpr uint16_t kLockFeatureLevel = 2;

// The values 0 to 15 go with 119 plus the value, as 4 with 123, and 0xFFFFFFFF goes with 118. The
// last row is all zeros.
constexpr ValueMapEntry kPresetValueMap[] = {
    {0xFFFFFFFFu, 118, 0}, {0, 119, 0},  {1, 120, 0},  {2, 121, 0},  {3, 122, 0},  {4, 123, 0},
    {5, 124, 0},           {6, 125, 0},  {7, 126, 0},  {8, 127, 0},  {9, 128, 0},  {10, 129, 0},
    {11, 130, 0},          {12, 131, 0}, {13, 132, 0}, {14, 133, 0}, {15, 134, 0}, {0, 0, 0},
};

// Calls f with each control and its page, both by reference, so f can change them. It does not
// check inst->dialogs; the caller must have done so.
template <class F>
void ForEachControl(SettingsInstance* inst, F&& f) {
  for (uint32_t d = 0; d < inst->dialogCount; ++d) {
    DialogDescriptor& page = inst->dialogs[d];
    for (int c = 0; c < page.controlCount; ++c) f(page, page.controls[c]);
  }
}

bool Listed(uint16_t id, std::initializer_list<uint16_t> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Null when either the page or the control on it is missing; ItemOf accepts that null, so the
// lookups can be nested without checks.
ControlDescriptor* Control(SettingsInstance* inst, uint16_t page, uint16_t id) {
  DialogDescriptor* dialog = DialogFindById(inst, page);
  return dialog != nullptr ? DialogFindControlById(inst, dialog, id) : nullptr;
}
// The item binding will give the control: the one of its keyword.
SettingItem* ItemOf(SettingsInstance* inst, const ControlDescriptor* control) {
  return control != nullptr ? ItemFindByKeyword(inst, control->keywordId) : nullptr;
}
// Makes two controls lead to one item, because items are found by keyword. ShareStorage differs:
// there both items remain, each with its own definition, and just the place of their value becomes
// the same.
void ShareKeyword(SettingsInstance* inst, uint16_t page, uint16_t id, uint16_t sourcePage, uint16_t sourceId) {
  ControlDescriptor* target = Control(inst, page, id);
  const ControlDescriptor* source = Control(inst, sourcePage, sourceId);
  if (target != nullptr && source != nullptr) target->keywordId = source->keywordId;
}
void ShareStorage(SettingsInstance* inst, SettingItem* source, SettingItem* target, bool withAttributes) {
  if (source == nullptr || target == nullptr) return;
  if (withAttributes) target->attributes = source->attributes;
  target->offset = source->offset;
  // Comes after the writes, so that what it updates is based on the new offset and attributes.
  ItemReadsRowChanged(inst, target);
}

void PatchChangeMasks(SettingsInstance* inst) {
  // Masks from the model are thrown away; an item not named below ends with 0.
  for (uint32_t i = 0; i < inst->itemCount; ++i) inst->items[i].changeMask = 0;
  // The first helper replaces the mask, the second adds bits, so the adding loops have to come
  // last. Item 10062 first gets 0x1030000 and then 0x100000 on top, which gives 0x1130000; item 96
  // holds 0x80000000 alone.
  auto set = [inst](uint32_t id, uint32_t mask) {
    if (SettingItem* item = ItemFind(inst, id)) item->changeMask = mask;
  };
  auto add = [inst](uint32_t id, uint32_t mask) {
    if (SettingItem* item = ItemFind(inst, id)) item->changeMask |= mask;
  };
  for (uint32_t id : {7u,     8u,     13u,    46u,    54u,    55u,    56u,    58u,    78u,    91u,
                      94u,    209u,   511u,   10013u, 10014u, 10018u, 10020u, 10021u, 10023u, 10047u,
                      10048u, 10049u, 10056u, 10057u, 10058u, 10059u, 10062u, 10066u, 10067u, 10068u,
                      10069u, 10070u, 10290u}) {
    set(id, kMaskLayout);
  }
  for (uint32_t id = 10143; id <= 10206; ++id) set(id, kMaskLayout);
  for (uint32_t id : {96u, 97u, 98u, 99u, 691u, 692u}) add(id, kMaskMargin);
  for (uint32_t id : {10062u, 10070u}) add(id, kMaskPrintType);
}

void PatchControlFlags(SettingsInstance* inst) {
  // Both conditions are the same for the whole instance and are read once, before the walk over
  // the controls.
  const bool propertyTypeZero = ItemGetValue(inst, Item::zdmPropertyType) == 0;
  const bool locksOn = UcfIsFeatureEnabled(inst, kLockFeatureLevel, 0) != 0;
  ForEachControl(inst, [&](DialogDescriptor& page, ControlDescriptor& c) {
    const uint16_t id = c.controlId;
    // The first four branches assign the flags and so drop the bits from the model, while the
    // later ones add to them. As one else-if chain, it gives a control the flags of the first
    // group that lists it.
    if (Listed(id, {2032, 2041})) c.flags = 0x100000;
    else if (id == 2100) c.flags = 0x10000;
    else if (id == 2102) c.flags = 0x20000;
    else if (id == 2895) c.flags = 0x1000000;
    else if (Listed(id, {2038, 2080, 2097, 2115, 2715, 2923, 3115})) c.flags |= kControlSavePreset;
    else if (Listed(id, {2263, 2266, 2269, 2272, 2274, 2276, 2322, 2325, 2328, 2344, 2419,
                         2421, 2470, 2602, 2649, 2935, 2953, 2956, 2965, 3031, 3034, 3037})) {
      c.flags |= kControlNoArrowStep;
    } else if (Listed(id, {2341, 2586})) c.flags |= kControlPathLimit;
    else if (Listed(id, {2243, 2423, 2532, 2988, 2996, 2999, 3003, 3006, 3058, 3059, 3107}) ||
             (id == 2667 && page.dialogId == 1039)) {
      c.flags |= kControlKeepBlanks;
    }
    if (propertyTypeZero && ((page.dialogId == 1025 && id == 2361) || (page.dialogId == 4027 && id == 3085))) {
      c.flags |= kControlVersionClick;
    }
    // Stands outside the chain and after it: 2100, 2102 and 2895 have just had their flags
    // assigned, and this bit would be lost if it were set earlier.
    if (c.kind == 47 && Listed(id, {2085, 2087, 2100, 2102, 2895, 2941, 2457})) c.flags |= kControlPictureEntries;
    if (c.kind >= 42 && c.kind <= 49 && Listed(id, {2164, 2036, 2078, 2095, 2921, 3112, 2109, 2713, 2134, 2384})) {
      c.flags |= kControlNoStateReinit;
    }
    // Marks controls that have a lock kind, on page 4031 alone and when the lock feature is on;
    // the other bits of marks are kept.
    if (locksOn && page.dialogId == 4031 && c.lockKind != 0) c.marks |= 1;
  });
}

// The two process-wide copies of extra data with ids put in. Every instance
// would write the same values; they are filled once so that sheets binding
// on two threads do not write them at the same time.
ExtraPictureAdjust gColourSample{};
ExtraPreviewItems gPreviewItems{};
std::once_flag gColourSampleOnce;
std::once_flag gPreviewItemsOnce;

// The default items of the colour sample's six adjustments: brightness,
// contrast, saturation and the red, green and blue balance.
constexpr uint16_t kColourSampleDefaults[6] = {138, 139, 140, 141, 142, 143};
constexpr uint16_t kWatermarkFontNameItem = 945;

// A missing item gives 0, the same value an empty slot has. Ids are cut to the 16 bits of the
// slot.
uint16_t ItemIdOf(const SettingItem* item) { return item != nullptr ? static_cast<uint16_t>(item->id) : 0; }

// The tag says which structure the extra data really is. Callers cast the result to that type, so
// a block with another tag must come back as null.
const ControlExtraData* ExtraWithTag(const ControlDescriptor* control, uint16_t tag) {
  return control != nullptr && control->extra != nullptr && control->extra->tag == tag ? control->extra : nullptr;
}

// The colour sample's adjustments: control ids become the items of those
// controls, empty slots the default adjustment items.
void PatchColourSample(SettingsInstance* inst) {
  // The sample may be null here; the tag check then gives null as well, and the return below comes
  // before sample is used.
  ControlDescriptor* sample = Control(inst, 1038, 2249);
  const auto* block = static_cast<const ExtraPictureAdjust*>(ExtraWithTag(sample, kExtraPictureAdjust));
  if (block == nullptr) return;
  // The first instance fills the shared copy, and later ones just point to it. This also prevents
  // a double translation: if the tables are patched again, the block is already the copy, and its
  // item ids are not taken for control ids.
  std::call_once(gColourSampleOnce, [&] {
    ExtraPictureAdjust copy = *block;
    for (int i = 0; i < 6; ++i) {
      const uint16_t id = copy.ids[i];
      copy.ids[i] = id == 0 ? kColourSampleDefaults[i] : ItemIdOf(ItemOf(inst, DialogFindControlById(inst, nullptr, id)));
    }
    gColourSample = copy;
  });
  // The copy is a process-wide object, so the pointer stays valid after the instance is gone.
  sample->extra = &gColourSample;
}

// The preview's watermark settings: keyword ids become item ids, and the
// font name is always item 945.
void PatchPreviewItems(SettingsInstance* inst) {
  // The block of control 2039 on page 1002 serves as the source for the other controls too;
  // without it none of them is changed.
  const auto* block = static_cast<const ExtraPreviewItems*>(ExtraWithTag(Control(inst, 1002, 2039), kExtraPreviewItems));
  if (block == nullptr) return;
  std::call_once(gPreviewItemsOnce, [&] {
    ExtraPreviewItems copy = *block;
    for (uint16_t& id : copy.ids) id = id == 0 ? 0 : ItemIdOf(ItemFindByKeyword(inst, id));
    // Written after the loop, so it replaces whatever the keyword in that slot led to, even 0.
    copy.ids[1] = kWatermarkFontNameItem;
    gPreviewItems = copy;
  });
  // Points control 2039 on whichever page it appears, and two more controls on fixed pages, to the
  // one shared copy.
  ForEachControl(inst, [](DialogDescriptor& page, ControlDescriptor& c) {
    if (c.controlId == 2039 || (page.dialogId == 1001 && c.controlId == 2001) ||
        (page.dialogId == 1007 && c.controlId == 2139)) {
      c.extra = &gPreviewItems;
    }
  });
}

}  // namespace

// Gives out the same static table that the preset items receive, so the pointer stays valid and
// the caller must not free it.
const ValueMapEntry* PresetValueMap() { return kPresetValueMap; }

void PatchModelTables(SettingsInstance* inst) {
  if (inst == nullptr || inst->items == nullptr) return;
  PatchChangeMasks(inst);
  // The masks need items alone and are set even without dialogs. The steps below, the twin items
  // at the end included, are not reached then.
  if (inst->dialogs == nullptr) return;
  PatchControlFlags(inst);

  // The preset selection and the maintenance page's preset list.
  for (SettingItem* item : {ItemFind(inst, Item::zdmPresetNo), ItemOf(inst, Control(inst, 1007, 2139))}) {
    if (item != nullptr && item->definition != nullptr) item->definition->valueMap = kPresetValueMap;
  }
  // The preset-name choices of the other pages show the basic page's.
  for (auto [page, id] : {std::pair{1003, 2078}, {1004, 2095}, {4016, 2921}, {4030, 3112}, {1005, 2109}, {1042, 2713}}) {
    ShareKeyword(inst, page, id, 1002, 2036);
  }
  // The maintenance page's name and comment travel with setting-data files.
  for (uint16_t id : {2145, 2146}) {
    if (SettingItem* item = ItemOf(inst, Control(inst, 1007, id))) {
      // Replaces the whole field under the mask instead of adding a bit. The mask is widened to 64
      // bits before it is inverted, so the upper half of stateBits is kept.
      item->stateBits = (item->stateBits & ~uint64_t{kItemStatePresetMask}) | kItemStatePreset;
    }
  }
  // The pages' preset-name edits share the bytes of the maintenance page's.
  SettingItem* presetName = ItemOf(inst, Control(inst, 1007, 2145));
  for (auto [page, id] : {std::pair{1002, 2388}, {1003, 2389}, {1004, 2390}, {4016, 2924}, {4030, 3113}, {1005, 2391}, {1042, 2733}}) {
    // Only the offset is copied. Each edit's item keeps its own attributes, but a name typed on
    // one page is read from the same bytes on the others.
    ShareStorage(inst, presetName, ItemOf(inst, Control(inst, page, id)), false);
  }
  ShareKeyword(inst, 1001, 2408, 1007, 2145);
  ShareKeyword(inst, 1032, 2452, 1007, 2145);
  ShareKeyword(inst, 1032, 2453, 1007, 2146);
  ShareKeyword(inst, 1033, 2455, 1021, 2281);
  ShareKeyword(inst, 4004, 2385, 4004, 2289);
  ShareKeyword(inst, 4004, 2384, 4004, 2290);
  ShareKeyword(inst, 1009, 2385, 1009, 2380);
  ShareKeyword(inst, 1009, 2384, 1009, 2382);
  PatchColourSample(inst);
  PatchPreviewItems(inst);
  // The custom-size inch edits and spins share the millimetre ones' bytes.
  for (auto [inch, mm] : {std::pair{2392, 2220}, {2393, 2221}, {2394, 2224}, {2395, 2225}}) {
    // The pair names the inch control first, but the millimetre item is the source: its offset and
    // attributes overwrite those of the inch item.
    ShareStorage(inst, ItemOf(inst, Control(inst, 1017, mm)), ItemOf(inst, Control(inst, 1017, inch)), true);
  }
  // Twin items: the second names the first's bytes.
  for (auto [from, to] : {std::pair{92u, 954u}, {94u, 955u}, {120u, 956u}, {121u, 957u}, {511u, 1097u}, {522u, 1110u},
                          {343u, 1163u}, {343u, 1164u}, {347u, 1165u}, {347u, 1166u}, {919u, 1167u}, {919u, 1168u}}) {
    ShareStorage(inst, ItemFind(inst, from), ItemFind(inst, to), true);
  }
}
