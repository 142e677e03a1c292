/*
 * Moves settings both ways between the public fields of a devmode and the private items. The push
 * direction takes duplex, media type and paper only where both the current and the incoming
 * devmode mark the field, then refreshes resolution, geometry and status items. The pull direction
 * starts from the resolution item and rebuilds the geometry, and the full sync adds duplex and
 * media type. In both directions the order is resolution, source paper, output paper, because
 * custom sizes are scaled by the resolution and an automatic output paper copies the source items.
 * Rule runners, the user quality loader and small accessors work on the same items.
 */
#include "settings/devmode/field_sync.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/text.h"
#include "settings/devmode/devmode_bytes.h"
#include "settings/devmode/devmode_validate.h"
#include "settings/devmode/item_defaults.h"
#include "settings/model/condition_eval.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/model/units.h"
#include "settings/settings_flavour.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_filter.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

constexpr auto Get16 = DevmodeGet16;
constexpr auto Put16 = DevmodePut16;
constexpr auto Get32 = DevmodeGet32;
constexpr auto Put32 = DevmodePut32;

// The devmode is handled as a byte buffer, so fields are reached by their offset in the Unicode
// structure.
constexpr size_t kFields = offsetof(DEVMODEW, dmFields);
constexpr size_t kOrientation = offsetof(DEVMODEW, dmOrientation);
constexpr size_t kPaperSize = offsetof(DEVMODEW, dmPaperSize);
constexpr size_t kPaperLength = offsetof(DEVMODEW, dmPaperLength);
constexpr size_t kPaperWidth = offsetof(DEVMODEW, dmPaperWidth);
constexpr size_t kPrintQuality = offsetof(DEVMODEW, dmPrintQuality);
constexpr size_t kDuplex = offsetof(DEVMODEW, dmDuplex);
constexpr size_t kYResolution = offsetof(DEVMODEW, dmYResolution);
constexpr size_t kMediaType = offsetof(DEVMODEW, dmMediaType);

// Only the given bits change; the other field marks in dmFields are kept.
void SetFieldBits(uint8_t* dm, uint32_t bits, bool on) {
  const uint32_t f = Get32(dm, kFields);
  Put32(dm, kFields, on ? (f | bits) : (f & ~bits));
}

// Items are read back as signed 32-bit numbers. SetItem passes the value through uint32_t, so -1
// is handed over as 0xFFFFFFFF without sign extension, and Value turns it into -1 again.
int32_t Value(const SettingsInstance* inst, uint32_t id) { return static_cast<int32_t>(ItemGetValue(inst, id)); }
void SetItem(SettingsInstance* inst, uint32_t id, int32_t v) { ItemSetValue(inst, id, static_cast<uint32_t>(v)); }
bool InList(int n, int32_t v) { return ItemIsValueInDomainByIndex(n, v) != 0; }
bool Landscape(const uint8_t* dm) { return Get16(dm, kOrientation) == 2; }
uint32_t MergeFlags(const SettingsInstance* inst) { return inst->state != nullptr ? inst->state->mergeFlags : 0; }

// Paper metrics of a paper id mapped through an item's value map; offsets 0
// and no extent when the model has no row.
struct Metrics {
  bool found = false;
  ModelRect rect{};
  int32_t extent[2] = {0, 0};  // width, length
};
// The paper id is first translated to the model's code through the item's value map. A failed
// lookup resets the whole record, so callers that go on without a row, as custom sizes do, work
// with zero margins.
Metrics MetricsOf(SettingsInstance* inst, uint16_t mapItem, int32_t paper) {
  Metrics m;
  const uint16_t code = static_cast<uint16_t>(ItemMapToCode(inst, ItemFind(inst, mapItem), static_cast<uint32_t>(paper)));
  m.found = ModelPaperMetrics(inst, &m.rect, m.extent, code) != 0;
  if (!m.found) m = Metrics{};
  return m;
}

// Loads the custom sizes and brings the paper's slot into the source (920
// to 924) or output (915 to 919) items.
void ApplySlot(SettingsInstance* inst, int32_t paper, bool source) {
  // The list has to be loaded before the slot is looked up. Papers 256 and 448 are captured into
  // their slot before that slot is applied to the items.
  ListLoadFreeSizes(inst);
  const int slot = ListFreeSizeSlotOfPaper(paper, inst);
  if (paper == 256 || paper == 448) ListCaptureStandardFreeSize(inst, paper, slot);
  if (source) ListApplySourceFreeSize(inst, slot);
  else ListApplyFreeSize(inst, slot);
}

// A side in 1200-dpi dots clamped into the display-unit limits of a custom
// size item (916 width, 917 length).
uint32_t ClampSide(SettingsInstance* inst, uint32_t limitItem, uint32_t dots) {
  // Without limits for the item the side passes unchanged. A side within the limits is returned as
  // the original dots, so converting to display units and back cannot round it.
  int32_t lo = 0, hi = 0;
  if (!ItemFreeSizeLimits(inst, limitItem, &lo, &hi)) return dots;
  // Capping at INT32_MAX keeps a huge unsigned side from turning negative in the cast and being
  // taken for one below the lower limit.
  const int32_t units = ItemDotsToUnits(inst, 0, static_cast<int32_t>(std::min<uint32_t>(dots, INT32_MAX)));
  if (units < lo) return static_cast<uint32_t>(ItemUnitsToDots(inst, 0, lo));
  if (units > hi) return static_cast<uint32_t>(ItemUnitsToDots(inst, 0, hi));
  return dots;
}

// Windows uses negative dmPrintQuality values for named qualities, such as -4 for DMRES_HIGH. They
// are no dot counts, so they become 0 here.
uint32_t Dpi(int32_t r) { return r > 0 ? static_cast<uint32_t>(r) : 0; }

void SourcePaperGeometry(int32_t paper, uint16_t mapItem, SettingsInstance* inst, uint8_t* dm, bool swap) {
  if (inst == nullptr || dm == nullptr) return;
  const Metrics m = MetricsOf(inst, mapItem, paper);
  // Cleared before any return, so that the mark of an earlier oversized paper does not stay on for
  // the next one.
  SetItem(inst, Item::zdmFuncSelectFreeShortOver, 0);
  const int32_t x0 = m.rect.left, y0 = m.rect.top;
  if (DevmodeHasCustomSlot(paper)) {
    ApplySlot(inst, paper, true);
    uint32_t L = static_cast<uint32_t>(ItemGetValue(inst, Item::wdmSrcFreeSizeLength));
    uint32_t W = static_cast<uint32_t>(ItemGetValue(inst, Item::wdmSrcFreeSizeWidth));
    // Clamping comes before the landscape exchange, because item 916 limits the width and 917 the
    // length of the unrotated sheet.
    W = ClampSide(inst, 916, W);
    L = ClampSide(inst, 917, L);
    const bool exchange = swap && Landscape(dm);
    if (exchange) std::swap(L, W);
    // At 1200 dpi the limit of 154771 dots is about 32760 tenths of a millimetre, just under
    // 32767, the most the signed 16-bit dmPaperLength and dmPaperWidth can hold.
    const bool tooLarge = L > kCustomSizeLimitDots || W > kCustomSizeLimitDots;
    SetItem(inst, Item::zdmFuncSelectFreeShortOver, tooLarge ? 1 : 0);
    const uint32_t r = Dpi(Value(inst, Item::zdmDstResolutionW));
    const int32_t l = static_cast<int32_t>(UnitRescale(L, kUnitDotsDpi, r));
    const int32_t w = static_cast<int32_t>(UnitRescale(W, kUnitDotsDpi, r));
    SetItem(inst, 40, l);
    SetItem(inst, 41, w);
    // The same margin is taken off both ends: a length of 7000 dots with a top offset of 100
    // leaves 6800 printable.
    SetItem(inst, 42, l - 2 * y0);
    SetItem(inst, 43, w - 2 * x0);
    SetItem(inst, 44, x0);
    SetItem(inst, 45, y0);
    // The printer-interface DLL keeps the exchanged sides for the public
    // length and width.
    if (exchange && SettingsGetFlavour() != SettingsFlavour::Interface) std::swap(L, W);
    // An oversized paper publishes no length or width, though the items above still hold its real
    // geometry.
    if (tooLarge) {
      Put16(dm, kPaperLength, 0);
      Put16(dm, kPaperWidth, 0);
      SetFieldBits(dm, DM_PAPERLENGTH | DM_PAPERWIDTH, false);
    } else {
      // A module may take over the public size by setting handled. The two field bits are switched
      // on in either case.
      DevmodePaperEvent event{reinterpret_cast<uint64_t>(dm), 0};
      UcfSendEvent(inst, kUcfEventPaperSize, &event);
      if (event.handled == 0) {
        Put16(dm, kPaperLength, static_cast<int32_t>(UnitFromDots(kUnitMetric, L, kUnitDotsDpi)));
        Put16(dm, kPaperWidth, static_cast<int32_t>(UnitFromDots(kUnitMetric, W, kUnitDotsDpi)));
      }
      SetFieldBits(dm, DM_PAPERLENGTH | DM_PAPERWIDTH, true);
    }
  } else {
    // Leaving here keeps items 40 to 45 and the field bits as they were, since there is no
    // geometry to put in their place.
    if (!DevmodeIsValidPaperSize(paper, inst) || !m.found) return;
    SetItem(inst, 40, m.extent[1]);
    SetItem(inst, 41, m.extent[0]);
    SetItem(inst, 42, m.rect.bottom - m.rect.top);
    SetItem(inst, 43, m.rect.right - m.rect.left);
    SetItem(inst, 44, x0);
    SetItem(inst, 45, y0);
    // The extent is filled in for readers, but its bits are cleared: for a standard paper the size
    // id decides, and IsCustomInDevmode must not take it for a custom size.
    DevmodeTakeModelPaperExtent(dm, inst);
    SetFieldBits(dm, DM_PAPERLENGTH | DM_PAPERWIDTH, false);
  }
  SetFieldBits(dm, DM_PAPERSIZE, true);
}

// Items 40 to 45 and 47 to 52 have the same order (length, width, printable length, printable
// width, left, top), so a fixed distance of 7 maps one set to the other.
void CopySourceToOutput(SettingsInstance* inst) {
  for (uint32_t k = 0; k < 6; ++k) SetItem(inst, 47 + k, Value(inst, 40 + k));
}

void OutputPaperGeometry(int32_t paper, uint16_t mapItem, SettingsInstance* inst, uint8_t* dm, bool swap) {
  if (inst == nullptr || dm == nullptr) return;
  int32_t extent[2] = {0, 0};
  // Written before the automatic-paper branch, whose early returns would otherwise leave 596 and
  // 597 at their old values.
  if (ModelGetOutputPaperExtent(inst, extent)) {
    SetItem(inst, 596, extent[1]);
    SetItem(inst, 597, extent[0]);
  }
  int32_t p = paper;
  if (DevmodeIsAutoPaper(p)) {
    // The graphics DLL's output follows the source geometry for any paper.
    if (SettingsGetFlavour() == SettingsFlavour::Graphics) {
      CopySourceToOutput(inst);
      return;
    }
    // Automatic output means the paper of the devmode. If that is a custom size, the finished
    // source geometry is copied, so the source function has to run first.
    p = Get16(dm, kPaperSize);
    if (DevmodeHasCustomSlot(p)) {
      CopySourceToOutput(inst);
      return;
    }
  }
  const SettingItem* outItem = ItemFind(inst, mapItem);
  // When the output item has no code for this paper, the value map of item 8 is used instead.
  const uint16_t via = ItemHasCode(inst, outItem, static_cast<uint32_t>(p)) ? mapItem : 8;
  const Metrics m = MetricsOf(inst, via, p);
  if (DevmodeHasCustomSlot(p)) {
    ApplySlot(inst, p, false);
    uint32_t L = static_cast<uint32_t>(ItemGetValue(inst, Item::wdmFreeSizeLength));
    uint32_t W = static_cast<uint32_t>(ItemGetValue(inst, Item::wdmFreeSizeWidth));
    if (swap && Landscape(dm)) std::swap(L, W);
    // Length follows the vertical and width the horizontal resolution. The two are equal after
    // either resolution sync, but may differ once a setter has changed one of them.
    const int32_t l = static_cast<int32_t>(UnitRescale(L, kUnitDotsDpi, Dpi(Value(inst, Item::zdmDstResolutionH))));
    const int32_t w = static_cast<int32_t>(UnitRescale(W, kUnitDotsDpi, Dpi(Value(inst, Item::zdmDstResolutionW))));
    SetItem(inst, 47, l);
    SetItem(inst, 48, w);
    SetItem(inst, 49, Value(inst, 47) - 2 * m.rect.top);
    SetItem(inst, 50, Value(inst, 48) - 2 * m.rect.left);
  } else {
    if (!DevmodeIsValidPaperSize(p, inst) || !m.found) return;
    SetItem(inst, 47, m.extent[1]);
    SetItem(inst, 48, m.extent[0]);
    SetItem(inst, 49, m.rect.bottom - m.rect.top);
    SetItem(inst, 50, m.rect.right - m.rect.left);
  }
  SetItem(inst, 51, m.rect.left);
  SetItem(inst, 52, m.rect.top);
}

void PushDuplex(const uint8_t* dm, SettingsInstance* inst) {
  const int32_t d = Get16(dm, kDuplex);
  const bool landscape = Landscape(dm);
  // Duplex is already on, so the binding changes only if it contradicts dmDuplex. With 2 in
  // landscape, a type in list 0 stays, one in list 9 becomes 17, one in list 10 becomes 20, and
  // any other becomes 1. The opposite side works the same way with list 1 and the values 19, 22
  // and 3.
  if ((d == 2 || d == 3) && Value(inst, Item::zdmFuncSelectDuplex) != 0) {
    int32_t b = Value(inst, kItemDuplexType);
    if ((d == 2 && landscape) || (d == 3 && !landscape)) {
      if (!InList(0, b)) b = InList(9, b) ? 17 : InList(10, b) ? 20 : 1;
    } else {
      if (!InList(1, b)) b = InList(11, b) ? 19 : InList(12, b) ? 22 : 3;
    }
    SetItem(inst, kItemDuplexType, b);
  } else if (d == 2 || d == 3) {
    // Duplex was off, so there is no special type to preserve and the plain one is set: dmDuplex 2
    // gives 3 in portrait and 1 in landscape, dmDuplex 3 the reverse.
    SetItem(inst, Item::zdmFuncSelectDuplex, 1);
    SetItem(inst, kItemDuplexType, d == 2 ? (landscape ? 1 : 3) : (landscape ? 3 : 1));
  } else if (Value(inst, Item::wdmCustomFunc0) == 0) {
    SetItem(inst, Item::zdmFuncSelectDuplex, 0);
  }
}

void SetFlagItems(SettingsInstance* inst) {
  SetItem(inst, 712, Value(inst, 36) != 0 ? 1 : 0);
  SetItem(inst, 713, PrnIsBidiEnabled(inst) ? 1 : 0);
  SetItem(inst, 714, PrnIsRemote(inst) ? 1 : 0);
}

bool OtherIsEmpty(SettingsInstance* inst) {
  // A missing item or a failed read counts as not empty, so the push writes the identification
  // string only over text known to be blank.
  SettingItem* item = ItemFind(inst, Item::zdmOther);
  if (item == nullptr) return false;
  WCHAR text[64] = {};
  static_assert(sizeof text / sizeof text[0] >= 33);
  if (ItemGetString(inst, item, text) == nullptr) return false;
  return text[0] == 0;
}

// A set paper-size bit wins over the sides, so a devmode is custom only without that bit and with
// both sides marked and above zero.
bool IsCustomInDevmode(const uint8_t* dm) {
  const uint32_t f = Get32(dm, kFields);
  return (f & DM_PAPERLENGTH) && (f & DM_PAPERWIDTH) && Get16(dm, kPaperLength) > 0 && Get16(dm, kPaperWidth) > 0 &&
         !(f & DM_PAPERSIZE);
}

}  // namespace

int DevmodeTakeModelPaperExtent(uint8_t* dm, SettingsInstance* inst) {
  int32_t extent[2] = {0, 0};  // width, length in millimetres
  if (dm == nullptr || !ModelGetPaperExtent(inst, extent, 0)) return 0;
  // Millimetres become tenths, so 297 is stored as 2970. Widening to 64 bits first keeps the
  // multiplication from overflowing.
  Put16(dm, kPaperLength, int64_t{extent[1]} * 10);
  Put16(dm, kPaperWidth, int64_t{extent[0]} * 10);
  return 1;
}

void DevmodeSetPaperGeometry(int32_t paper, uint16_t mapItem, SettingsInstance* instance, uint8_t* devmode) {
  SourcePaperGeometry(paper, mapItem, instance, devmode, false);
}
void DevmodeSetPaperGeometrySwapped(int32_t paper, uint16_t mapItem, SettingsInstance* instance, uint8_t* devmode) {
  SourcePaperGeometry(paper, mapItem, instance, devmode, true);
}
void DevmodeSetOutputPaperGeometry(int32_t paper, uint16_t mapItem, SettingsInstance* instance, uint8_t* devmode) {
  OutputPaperGeometry(paper, mapItem, instance, devmode, false);
}
void DevmodeSetOutputPaperGeometrySwapped(int32_t paper, uint16_t mapItem, SettingsInstance* instance,
                                          uint8_t* devmode) {
  OutputPaperGeometry(paper, mapItem, instance, devmode, true);
}

void DevmodeSetCustomPaperGeometry(uint8_t* dm, SettingsInstance* inst) {
  if (dm == nullptr || inst == nullptr) return;
  // The scale comes from the devmode's own quality, not from the resolution items, which the push
  // may have been told to leave alone.
  const uint32_t r = Dpi(Get16(dm, kPrintQuality));
  const Metrics m = MetricsOf(inst, 8, 256);
  // Negative sides are raised to 0 before the unsigned cast, which would otherwise make them
  // enormous. As an example, 2540 tenths of a millimetre at 600 dpi are 6000 dots.
  const int32_t L = static_cast<int32_t>(UnitToDots(kUnitMetric, static_cast<uint32_t>(std::max<int16_t>(Get16(dm, kPaperLength), 0)), r));
  const int32_t W = static_cast<int32_t>(UnitToDots(kUnitMetric, static_cast<uint32_t>(std::max<int16_t>(Get16(dm, kPaperWidth), 0)), r));
  SetItem(inst, 40, L);
  SetItem(inst, 41, W);
  SetItem(inst, 42, L - 2 * m.rect.top);
  SetItem(inst, 43, W - 2 * m.rect.left);
  SetItem(inst, 44, m.rect.left);
  SetItem(inst, 45, m.rect.top);
}

void DevmodeSyncResolutionFromQuality(uint8_t* dm, SettingsInstance* inst) {
  if (dm == nullptr || inst == nullptr) return;
  const int32_t r = Get16(dm, kPrintQuality);
  // One value feeds both axes: dmPrintQuality decides, and dmYResolution and both resolution items
  // are overwritten with it.
  Put16(dm, kYResolution, r);
  SetItem(inst, Item::zdmDstResolutionW, r);
  SetItem(inst, Item::zdmDstResolutionH, r);
  ItemSetBalanceMacro(static_cast<uint32_t>(r), inst);
}

void DevmodeSyncResolutionFromItem38(uint8_t* dm, SettingsInstance* inst) {
  if (dm == nullptr || inst == nullptr) return;
  // The opposite direction of the quality sync: the horizontal resolution item decides, and the
  // vertical item and both public fields follow.
  const int32_t r = Value(inst, Item::zdmDstResolutionW);
  SetItem(inst, Item::zdmDstResolutionH, r);
  Put16(dm, kPrintQuality, r);
  Put16(dm, kYResolution, r);
}

void DevmodePushPublicToItems(uint8_t* D, const uint8_t* S, SettingsInstance* inst) {
  if (D == nullptr || S == nullptr || inst == nullptr) return;
  const uint32_t dFields = Get32(D, kFields);
  // A field is taken over only if both devmodes mark it. The values come from D, the merged
  // devmode; S contributes nothing but its field bits.
  const uint32_t B = dFields & Get32(S, kFields);
  if (B & DM_DUPLEX) PushDuplex(D, inst);
  if (B & DM_MEDIATYPE) SetItem(inst, 54, static_cast<int32_t>(Get32(D, kMediaType)));
  ListReloadCurrentStamp(inst);
  DevmodeLoadUserQualitySet(inst);
  UcfSendEvent(inst, kUcfEventQualityChange, nullptr);
  DevmodeEnsureChaptersLoaded(inst);
  UcfSendCommand(inst, kUcfCommandAfterMerge);
  // This runs after the user quality file has been loaded, so dmPrintQuality replaces whatever
  // resolution the items held by then.
  if ((MergeFlags(inst) & kMergeKeepResolution) == 0) DevmodeSyncResolutionFromQuality(D, inst);
  const bool bothSize = (dFields & DM_PAPERSIZE) && (Get32(S, kFields) & DM_PAPERSIZE);
  // Marked sides count as a custom size only if the two devmodes do not both mark a paper size; if
  // they do, the id decides in the next branch.
  if ((B & DM_PAPERLENGTH) && (B & DM_PAPERWIDTH) && Get16(D, kPaperLength) > 0 && Get16(D, kPaperWidth) > 0 &&
      !bothSize) {
    DevmodeSetCustomPaperGeometry(D, inst);
  } else if (B & DM_PAPERSIZE) {
    DevmodeSetPaperGeometry(Get16(D, kPaperSize), Item::dmPaperSize, inst, D);
  } else if (B & DM_ORIENTATION) {
    // Only the orientation was common to both, so the geometry is rebuilt from the size the
    // devmode already has.
    if (IsCustomInDevmode(D)) DevmodeSetCustomPaperGeometry(D, inst);
    else if (Get32(D, kFields) & DM_PAPERSIZE) DevmodeSetPaperGeometry(Get16(D, kPaperSize), Item::dmPaperSize, inst, D);
  }
  // Has to follow the source geometry, which an automatic output paper may copy from items 40 to
  // 45.
  DevmodeSetOutputPaperGeometry(Value(inst, 46), Item::zdmOutPaperSize, inst, D);
  SetFlagItems(inst);
  if (OtherIsEmpty(inst)) ItemWriteIdentString(inst);
  SetItem(inst, 989, 0);
  DevmodeApplyDefaultTable(nullptr, inst, kDefaultModeKeep);
}

void DevmodePullItemsToPublic(uint8_t* dm, SettingsInstance* inst, int kind) {
  if (dm == nullptr || inst == nullptr) return;
  // The resolution goes first, because the geometry calls below scale custom sizes with the items
  // it brings into line.
  DevmodeSyncResolutionFromItem38(dm, inst);
  DevmodeSetPaperGeometry(Get16(dm, kPaperSize), Item::dmPaperSize, inst, dm);
  DevmodeSetOutputPaperGeometry(Value(inst, 46), Item::zdmOutPaperSize, inst, dm);
  SetFlagItems(inst);
  if (kind == 1 || kind == 3 || kind == 4) ItemWriteIdentString(inst);
  SetItem(inst, 989, 0);
  UcfSendEvent(inst, kUcfEventItemsPulled, nullptr);
  // EMF spooling is switched back on, except in the settings API, where an
  // outside program sets it (its status) and the sync keeps what was set.
  if (SettingsGetFlavour() != SettingsFlavour::Api) SetItem(inst, Item::zdmExtOutputEMFSpool, 1);
}

void DevmodeDuplexFromItems(uint8_t* dm, SettingsInstance* inst) {
  if (dm == nullptr || inst == nullptr) return;
  if (Value(inst, Item::zdmFuncSelectDuplex) == 0) {
    Put16(dm, kDuplex, 1);
    return;
  }
  const int32_t d = Get16(dm, kDuplex);
  // With wdmCustomFunc0 on, a public value other than 2 or 3 is left as it is. PushDuplex is the
  // counterpart: in that state it does not switch the duplex item off for such a value.
  if (Value(inst, Item::wdmCustomFunc0) != 0 && d != 2 && d != 3) return;
  // The mapping below reverses PushDuplex: a type in list 0 gives 3 in portrait and 2 in
  // landscape, and any other non-zero type the opposite.
  const int32_t b = Value(inst, kItemDuplexType);
  const bool landscape = Landscape(dm);
  // Duplex is on: without a binding chosen (a model may offer none) the
  // sheets are bound on the long edge, the binding the incoming sync reads
  // back from dmDuplex 2 in either orientation.
  if (b == 0) Put16(dm, kDuplex, 2);
  else if (InList(0, b)) Put16(dm, kDuplex, landscape ? 2 : 3);
  else Put16(dm, kDuplex, landscape ? 3 : 2);
}

void DevmodeSyncPublicFromItems(uint8_t* dm, SettingsInstance* inst, int kind) {
  if (dm == nullptr || inst == nullptr) return;
  DevmodePullItemsToPublic(dm, inst, kind);
  DevmodeDuplexFromItems(dm, inst);
  Put32(dm, kMediaType, static_cast<uint32_t>(Value(inst, 54)));
}

void DevmodeRunItemRules(SettingsInstance* inst, uint16_t id) {
  if (inst == nullptr || id == 0) return;
  if (const uint8_t* feature = ModelFindFeature(id, inst)) ModelRunFeatureActions(feature, inst);
}

void DevmodeRunAllItemRules(SettingsInstance* inst) {
  if (inst == nullptr || inst->items == nullptr) return;
  // The features of the instance's items, in the order of the item rows:
  // far fewer than the rows, so the rows are not walked one by one.
  struct Run {
    uint32_t row;
    const uint8_t* feature;
  };
  // The features are collected first and run only after the walk and the sort. Those whose id has
  // no item in this instance are dropped.
  std::vector<Run> runs;
  const ModelFeatureLookup features(inst);
  features.ForEach([&](uint16_t id, const uint8_t* feature) {
    if (const SettingItem* item = ItemFind(inst, id)) runs.push_back({static_cast<uint32_t>(item - inst->items), feature});
  });
  // The lookup need not deliver features in row order, so they are sorted by the item's position
  // in the array before their actions run.
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.row < b.row; });
  for (const Run& r : runs) ModelRunFeatureActions(r.feature, inst);
}

void DevmodeLoadUserQualitySet(SettingsInstance* inst) {
  if (inst == nullptr || Value(inst, 176) != 1) return;
  // Macros 32 to 39 select the keys QualityList0 to QualityList7, so 34 reads QualityList2. Macro
  // 160 reads QualityList128, except in the settings API, where it loads nothing.
  const int32_t macro = Value(inst, 179);
  const SettingsFlavour flavour = SettingsGetFlavour();
  int n = -1;
  if (macro >= 32 && macro <= 39) n = macro - 32;
  else if (macro == 160 && flavour != SettingsFlavour::Api) n = 128;
  if (n < 0) return;
  WCHAR key[32];
  StrFormatW(key, 32, u"QualityList%d", n);
  WCHAR path[MAX_PATH + 1] = {};
  const WCHAR* section = IniGetPrinterSection(inst);
  const WCHAR* ini = PathGetSettingsIni(inst);
  if (section == nullptr || ini == nullptr) return;
  IniReadString(section, key, u"", path, MAX_PATH + 1, ini);
  // The path comes from an INI file, so an empty one, or one that ListIsSafeSettingPath refuses,
  // ends the load before the items are touched.
  if (path[0] == 0 || !ListIsSafeSettingPath(path)) return;
  SetFileLoad(inst->printer, path, 0x1010, inst);
  if ((MergeFlags(inst) & kMergeKeepRuleHidden) != 0 && flavour != SettingsFlavour::Graphics) {
    ListLoadQualityName(inst, key);
  }
}

int UcfRevalidateChapters(SettingsInstance* inst) { return UcfSendEvent(inst, kUcfEventRevalidateChapters, nullptr); }
void DevmodeEnsureChaptersLoaded(SettingsInstance* inst) { UcfSendEvent(inst, kUcfEventLoadChapters, nullptr); }

int32_t DevmodeGetPrintQuality(const SettingsInstance* inst) { return Value(inst, 14); }
int32_t DevmodeGetResolutionX(const SettingsInstance* inst) { return Value(inst, Item::zdmDstResolutionW); }
int32_t DevmodeGetResolutionY(const SettingsInstance* inst) { return Value(inst, Item::zdmDstResolutionH); }
// Each setter writes a single item. The devmode and the mirrored axis stay as they are until a
// sync runs, and DevmodeSyncResolutionFromItem38 then replaces the vertical value with the
// horizontal one.
void DevmodeSetPrintQuality(SettingsInstance* inst, int32_t v) { SetItem(inst, 14, v); }
void DevmodeSetYResolution(SettingsInstance* inst, int32_t v) { SetItem(inst, 17, v); }
void DevmodeSetResolutionX(SettingsInstance* inst, int32_t v) { SetItem(inst, Item::zdmDstResolutionW, v); }
void DevmodeSetResolutionY(SettingsInstance* inst, int32_t v) { SetItem(inst, Item::zdmDstResolutionH, v); }
int32_t DevmodeFixedResolutionLimit(const SettingsInstance*) { return 0; }
int32_t DevmodeWatermarkIdOrNone(const SettingsInstance* inst) {
  return Value(inst, 60) != 0 ? Value(inst, 118) : -1;
}
int32_t DevmodeUserMacroIndex(const SettingsInstance* inst) {
  // Item 176 is the same switch that DevmodeLoadUserQualitySet tests. With it on, option code 137
  // gives index 2.
  if (Value(inst, 176) != 1) return -1;
  return static_cast<int32_t>(ItemGetCodeById(inst, Item::zdmUserPrintMacro)) - 135;
}
