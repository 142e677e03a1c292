/*
 * Keeps four 32-byte layout records in step with the items of the settings. A set checks the
 * caller's fields, writes them as items and, where papers change, notifies the rest of the model;
 * a verify compares the items with the record afterwards, and a get fills a record from them.
 * Three dispatchers pick the handler by status id. Custom source sizes live in two places, the
 * public devmode lengths and the dots items, and a switch item tells which one holds the size. The
 * dmFields bits must follow each change of source paper.
 */
#include "api/src/status_paper.h"

#include <cstddef>
#include <cstring>

#include "api/src/api_checks.h"
#include "api/src/api_fixups.h"
#include "api/src/api_levels.h"
#include "api/src/api_tables.h"
#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "api/src/status_engine.h"
#include "api/src/status_fields.h"
#include "api/src/status_finishing.h"
#include "platform/types.h"
#include "settings/devmode/devmode_validate.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_query.h"
#include "settings/model/units.h"

namespace {

constexpr int32_t kErrorLoadShare = 15;
constexpr uint32_t kPaperCustom = 256;
constexpr uint32_t kOutputSameAsSource = 1024;
constexpr uint32_t kOutputCustom = 448;
constexpr uint32_t kSlotFirst = 384, kSlotLast = 393;
// Above this many dots a custom length no longer fits the devmode's 16-bit
// fields; item 85 then carries the size.
constexpr int32_t kShortFieldLimit = 32760;
// N-up types from here upward carry no frame line, so the set and the verify of 14 skip that field
// for them.
constexpr uint32_t kNupPosterFirst = 32769;
constexpr int32_t kPairExtentLevel = 16;
constexpr int32_t kNewNupKindLevel = 15;
constexpr int32_t kCapsLargestPoint = 13, kCapsSmallestPoint = 14;
constexpr int32_t kCapsLargestPair = 124, kCapsSmallestPair = 125;
// Byte offsets of the record's 32-bit fields. The version is at 0 and the paper or type at 4; what
// 8, 12 and 16 mean depends on the status id.
constexpr size_t kAt4 = 4, kAt8 = 8, kAt12 = 12, kAt16 = 16;

uint64_t Value(SettingsInstance* s, uint16_t item) { return ItemGetValue(s, item); }
uint32_t Value32(SettingsInstance* s, uint16_t item) { return static_cast<uint32_t>(ItemGetValue(s, item)); }
void Write(SettingsInstance* s, uint16_t item, uint64_t value) { ItemSetValue(s, item, value); }
// Version 0 of a caller's record means the fields of version 1.
uint32_t VersionOf(const void* data) {
  const uint32_t v = StatusFieldU32(data, 0);
  return v == 0 ? 1 : v;
}
int Fail(SettingsInstance* s, int32_t code) {
  ApiSetLastError(s, code);
  return -1;
}
// Both ends count, so these are the ten ids 384 to 393. Their size is held in the wdmFreeSize
// items, not in the custom-size items of paper 256.
bool IsSlotPaper(uint32_t paper) { return paper >= kSlotFirst && paper <= kSlotLast; }
// Display units of an item's dots (its option code).
uint32_t UnitsOfItem(SettingsInstance* s, uint16_t item) {
  return static_cast<uint32_t>(ItemDotsToUnits(s, item, 0));
}
// Display units as dots; -1 when the dots do not fit.
int32_t Dots(SettingsInstance* s, uint32_t units) {
  // The clamp comes before the signed cast: 0x80000000 units would otherwise turn into a negative
  // length, while here it becomes 2147483647.
  return ItemUnitsToDots(s, 0, static_cast<int32_t>(units > INT32_MAX ? INT32_MAX : units));
}

// The dmFields word of the public devmode at the start of the settings.
DWORD PublicFields(SettingsInstance* s) {
  DWORD fields = 0;
  // Copied bytewise because the settings are addressed as a raw buffer, which need not be read
  // through a DEVMODEW pointer.
  std::memcpy(&fields, InstGetSettingsBuffer(s) + offsetof(DEVMODEW, dmFields), sizeof fields);
  return fields;
}
void PutPublicFields(SettingsInstance* s, DWORD fields) {
  std::memcpy(InstGetSettingsBuffer(s) + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);
}
void MarkPaperById(SettingsInstance* s) {
  // A paper is flagged either by its id or by its two lengths, not by both. All other bits of
  // dmFields stay as they are.
  PutPublicFields(s, (PublicFields(s) | DM_PAPERSIZE) & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH));
}

// ---- 7 paper size --------------------------------------------------------------
int PaperSizeSet(SettingsInstance* s, void* data) {
  const uint32_t version = StatusSetVersion(7, VersionOf(data));
  if (StatusUsableSize(7, version) == nullptr) return -1;
  const uint32_t paper = StatusFieldU32(data, kAt4);
  if (!StatusCheckItem(s, Item::dmPaperSize, paper)) return -1;
  const uint32_t orientation = StatusFieldU32(data, kAt16);
  if (paper == kPaperCustom) {
    // The sizes are kept portrait (width <= length) before they are checked:
    // a landscape-entered size is the same paper.
    if (StatusFieldU32(data, kAt12) < StatusFieldU32(data, kAt8)) {
      // The swap is made in the caller's own record, so a later verify of that record compares the
      // portrait order. For example 2970 x 2100 becomes 2100 x 2970; a square size is left alone.
      const uint32_t w = StatusFieldU32(data, kAt8);
      StatusPutU32(data, kAt8, StatusFieldU32(data, kAt12));
      StatusPutU32(data, kAt12, w);
    }
    if (StatusCheckCustomSize(s, StatusFieldU32(data, kAt8), StatusFieldU32(data, kAt12)) != 1) return -1;
    // Version 1 has no orientation field, so offset 16 is checked and stored only from version 2
    // on.
    if (version >= 2 && !StatusCheckItem(s, Item::zdmPaperFreeSizeOrient, orientation)) return -1;
  }
  // Read before the first write, because the conflict test below runs on the new settings and may
  // send the old paper back.
  const uint64_t oldPaper = Value(s, Item::dmPaperSize);
  Write(s, Item::dmPaperSize, paper);
  if (paper == kPaperCustom) {
    const uint32_t width = StatusFieldU32(data, kAt8);
    const uint32_t length = StatusFieldU32(data, kAt12);
    const uint64_t oldWidth = Value(s, Item::dmPaperWidth), oldLength = Value(s, Item::dmPaperLength);
    const uint64_t oldDotsW = Value(s, Item::zdmPaperFreeSizeWidth);
    const uint64_t oldDotsL = Value(s, Item::zdmPaperFreeSizeLength);
    const DWORD oldFields = PublicFields(s);
    const int32_t dotsW = Dots(s, width), dotsL = Dots(s, length);
    // One long side is enough to move both lengths out of the devmode. The limit itself still
    // fits: 32760 x 32760 is stored as lengths, 2100 x 32761 is not.
    const bool wide = width > static_cast<uint32_t>(kShortFieldLimit) || length > static_cast<uint32_t>(kShortFieldLimit);
    Write(s, Item::zdmFuncSelectFreeShortOver, wide ? 1 : 0);
    if (wide) {
      // Zero lengths go together with the paper id flag, so a reader of the public devmode is not
      // pointed at lengths that could not be stored.
      Write(s, Item::dmPaperWidth, 0);
      Write(s, Item::dmPaperLength, 0);
      MarkPaperById(s);
    } else {
      Write(s, Item::dmPaperWidth, width);
      Write(s, Item::dmPaperLength, length);
      // The reverse of the wide branch: the lengths are valid, so they are flagged and the id bit
      // is cleared.
      PutPublicFields(s, (PublicFields(s) | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE));
    }
    // The dots are written for short and long sizes alike. The verify relies on them in both
    // cases, and for a long size they are what the get reads.
    Write(s, Item::zdmPaperFreeSizeWidth, static_cast<uint32_t>(dotsW));
    Write(s, Item::zdmPaperFreeSizeLength, static_cast<uint32_t>(dotsL));
    // The test takes only the session, so the new paper and lengths have to be in the settings
    // before it can judge them. On a conflict the paper, lengths, dots and dmFields saved above
    // are written back.
    if (ApiLoadShareConflicts(s) != 0) {
      Write(s, Item::dmPaperSize, oldPaper);
      Write(s, Item::dmPaperWidth, oldWidth);
      Write(s, Item::dmPaperLength, oldLength);
      PutPublicFields(s, oldFields);
      Write(s, Item::zdmPaperFreeSizeWidth, oldDotsW);
      Write(s, Item::zdmPaperFreeSizeLength, oldDotsL);
      return Fail(s, kErrorLoadShare);
    }
    // Stored after the conflict test has passed, so the rollback above need not deal with it.
    if (version >= 2) Write(s, Item::zdmPaperFreeSizeOrient, orientation);
  } else {
    MarkPaperById(s);
  }
  // Comes after the last write, so that whatever reacts to the change sees the paper, its lengths
  // and its orientation together.
  ApiNotifyChange(s, 1);
  return 1;
}

int PaperSizeVerify(SettingsInstance* s, const void* data) {
  const uint32_t paper = StatusFieldU32(data, kAt4);
  if (Value32(s, Item::dmPaperSize) != paper) return -1;
  if (paper != kPaperCustom) return 1;
  const uint32_t width = StatusFieldU32(data, kAt8), length = StatusFieldU32(data, kAt12);
  // Lengths are compared only while the switch is off. A stored size of 33000 x 34000 has 0 in
  // both devmode lengths and would be refused here; the dots below still prove it.
  if (Value(s, Item::zdmFuncSelectFreeShortOver) == 0 &&
      (Value32(s, Item::dmPaperWidth) != width || Value32(s, Item::dmPaperLength) != length))
    return -1;
  if (Value(s, Item::zdmPaperFreeSizeWidth) != static_cast<uint32_t>(Dots(s, width)) ||
      Value(s, Item::zdmPaperFreeSizeLength) != static_cast<uint32_t>(Dots(s, length)))
    return -1;
  if (VersionOf(data) >= 2 && Value32(s, Item::zdmPaperFreeSizeOrient) != StatusFieldU32(data, kAt16)) return -1;
  return 1;
}

// Starts from the devmode lengths and replaces them only when the switch says that they do not
// hold the size. Version 1 gets 0 at offset 16.
void PaperSizeGet(SettingsInstance* s, void* out, uint32_t version) {
  const uint32_t paper = Value32(s, Item::dmPaperSize);
  StatusPutU32(out, kAt4, paper);
  uint32_t width = Value32(s, Item::dmPaperWidth), length = Value32(s, Item::dmPaperLength);
  if (Value(s, Item::zdmFuncSelectFreeShortOver) != 0) {
    if (paper == kPaperCustom) {
      // With item 0 the dots are passed in explicitly, whereas UnitsOfItem names the item and
      // passes 0 dots.
      width = static_cast<uint32_t>(ItemDotsToUnits(s, 0, static_cast<int32_t>(Value32(s, Item::zdmPaperFreeSizeWidth))));
      length = static_cast<uint32_t>(ItemDotsToUnits(s, 0, static_cast<int32_t>(Value32(s, Item::zdmPaperFreeSizeLength))));
    } else if (IsSlotPaper(paper)) {
      width = UnitsOfItem(s, Item::wdmFreeSizeWidth);
      length = UnitsOfItem(s, Item::wdmFreeSizeLength);
    }
  }
  StatusPutU32(out, kAt8, width);
  StatusPutU32(out, kAt12, length);
  uint32_t orientation = 0;
  if (version >= 2) {
    // Custom and slot papers keep their orientation in different items; for a paper of the list it
    // stays 0.
    if (paper == kPaperCustom) orientation = Value32(s, Item::zdmPaperFreeSizeOrient);
    else if (IsSlotPaper(paper)) orientation = Value32(s, Item::wdmSrcFreeSizeOrient);
  }
  StatusPutU32(out, kAt16, orientation);
}

// ---- 8 output paper size ---------------------------------------------------------
int OutputPaperSet(SettingsInstance* s, const void* data) {
  const uint32_t version = StatusSetVersion(8, VersionOf(data));
  if (StatusUsableSize(8, version) == nullptr) return -1;
  const uint32_t paper = StatusFieldU32(data, kAt4);
  if (!StatusCheckItem(s, Item::zdmOutPaperSize, paper)) return -1;
  // Converted before it is known whether the paper is custom. For other papers the results are not
  // used, so a length that does not fit does no harm there.
  const int32_t dotsW = Dots(s, StatusFieldU32(data, kAt8));
  const int32_t dotsL = Dots(s, StatusFieldU32(data, kAt12));
  const uint32_t orientation = StatusFieldU32(data, kAt16);
  // "Same as source" names no paper of its own, so it skips the devmode validation that real
  // output papers go through.
  if (paper != kOutputSameAsSource) {
    if (DevmodeValidateItemValue(nullptr, Item::zdmOutPaperSize, paper, s) != kCheckAllowed) return -1;
    if (paper == kOutputCustom) {
      if (version == 1) return -1;
      // A length whose dots do not fit converts to -1.
      if (dotsW < 0 || dotsL < 0) return -1;
      // The limits are tested in dots, the form in which the items are stored, not in the display
      // units of the record.
      if (DevmodeValidateItemValue(nullptr, Item::zdmPrintFreeSizeWidth, dotsW, s) != kCheckAllowed ||
          DevmodeValidateItemValue(nullptr, Item::zdmPrintFreeSizeLength, dotsL, s) != kCheckAllowed)
        return -1;
      if (version >= 3 && !StatusCheckItem(s, Item::zdmPrintFreeSizeOrient, orientation)) return -1;
    }
  }
  const uint64_t oldPaper = Value(s, Item::zdmOutPaperSize);
  Write(s, Item::zdmOutPaperSize, paper);
  if (paper == kOutputCustom && version >= 2) {
    // Saved for the same reason as in the source paper set: the conflict test needs the new size
    // in place. The paper and both lengths are the only items written before it, so restoring
    // these three undoes the set.
    const uint64_t oldW = Value(s, Item::zdmPrintFreeSizeWidth), oldL = Value(s, Item::zdmPrintFreeSizeLength);
    Write(s, Item::zdmPrintFreeSizeWidth, static_cast<uint32_t>(dotsW));
    Write(s, Item::zdmPrintFreeSizeLength, static_cast<uint32_t>(dotsL));
    if (ApiLoadShareConflicts(s) != 0) {
      Write(s, Item::zdmOutPaperSize, oldPaper);
      Write(s, Item::zdmPrintFreeSizeWidth, oldW);
      Write(s, Item::zdmPrintFreeSizeLength, oldL);
      return Fail(s, kErrorLoadShare);
    }
    if (version >= 3) Write(s, Item::zdmPrintFreeSizeOrient, orientation);
  }
  ApiNotifyChange(s, 1);
  return 1;
}

int OutputPaperVerify(SettingsInstance* s, const void* data) {
  const uint32_t paper = StatusFieldU32(data, kAt4);
  if (Value32(s, Item::zdmOutPaperSize) != paper) return -1;
  const uint32_t version = VersionOf(data);
  // Lengths are compared for the custom paper only, and version 1 has none to compare.
  if (paper != kOutputCustom || version == 1) return 1;
  // The comparison is in display units, so the stored dots must convert back to the caller's
  // number. With units of 0.1 mm, 2000 is about 9449 dots and reads back as 2000.
  if (UnitsOfItem(s, Item::zdmPrintFreeSizeWidth) != StatusFieldU32(data, kAt8) ||
      UnitsOfItem(s, Item::zdmPrintFreeSizeLength) != StatusFieldU32(data, kAt12))
    return -1;
  if (version >= 3 && Value32(s, Item::zdmPrintFreeSizeOrient) != StatusFieldU32(data, kAt16)) return -1;
  return 1;
}

// The display units of millimetres, through the 1200-dpi dots the items use.
uint32_t UnitsOfMm(SettingsInstance* s, int32_t mm) {
  // Zero and negative extents stop here; the unsigned cast below would turn a negative one into a
  // huge length.
  if (mm <= 0) return 0;
  // The factor 10 makes tenths of a millimetre: 297 mm becomes 2970, about 14031 dots, and reads
  // as 2970 when the display unit is 0.1 mm.
  return static_cast<uint32_t>(ItemDotsToUnits(s, 0, static_cast<int32_t>(UnitMmToDots(static_cast<uint32_t>(mm) * 10, kUnitDotsDpi))));
}

// Answers -1 only for a custom paper asked for in version 1, which has no lengths to describe it.
// The dispatcher looks at nothing but that -1 and answers with the size of its own row.
int32_t OutputPaperGet(SettingsInstance* s, void* out, uint32_t version) {
  const uint32_t paper = Value32(s, Item::zdmOutPaperSize);
  if (paper == kOutputCustom && version <= 1) return Fail(s, kStatusErrorVersion);
  StatusPutU32(out, kAt4, paper);
  StatusPutU32(out, kAt16, 0);
  // For version 1 the fields at 8 and 12 are left as the caller had them.
  if (version <= 1) return kStatusPlainSize;
  uint32_t width = 0, length = 0, orientation = 0;
  if (paper == kOutputSameAsSource) {
    width = Value32(s, Item::dmPaperWidth);
    length = Value32(s, Item::dmPaperLength);
    const uint32_t source = Value32(s, Item::dmPaperSize);
    // The output lengths are resolved through the source paper. The switch matters only for custom
    // paper 256; slot papers take their own items whatever the switch says.
    if (Value(s, Item::zdmFuncSelectFreeShortOver) != 0 && source == kPaperCustom) {
      width = UnitsOfItem(s, Item::zdmPaperFreeSizeWidth);
      length = UnitsOfItem(s, Item::zdmPaperFreeSizeLength);
    } else if (IsSlotPaper(source)) {
      width = UnitsOfItem(s, Item::wdmFreeSizeWidth);
      length = UnitsOfItem(s, Item::wdmFreeSizeLength);
    }
  } else if (paper == kOutputCustom) {
    width = UnitsOfItem(s, Item::zdmPrintFreeSizeWidth);
    length = UnitsOfItem(s, Item::zdmPrintFreeSizeLength);
    if (version >= 3) orientation = Value32(s, Item::zdmPrintFreeSizeOrient);
  } else if (DevmodeHasCustomSlot(static_cast<int32_t>(paper))) {
    width = UnitsOfItem(s, Item::wdmFreeSizeWidth);
    length = UnitsOfItem(s, Item::wdmFreeSizeLength);
    if (version >= 3) orientation = Value32(s, Item::wdmFreeSizeOrient);
  } else {
    int32_t extent[2] = {};
    // Papers of the list have no length items, so the size comes from the model's paper extents in
    // millimetres. If that lookup fails, both lengths stay 0.
    if (ModelGetPaperExtent(s, extent, Item::zdmOutPaperSize) == 1) {
      width = UnitsOfMm(s, extent[0]);
      length = UnitsOfMm(s, extent[1]);
    }
  }
  StatusPutU32(out, kAt8, width);
  StatusPutU32(out, kAt12, length);
  StatusPutU32(out, kAt16, orientation);
  return kStatusPlainSize;
}

// ---- 11 scaling -------------------------------------------------------------------
bool ScaledByFactor(uint32_t type) { return type == 1 || type == 3; }

int ScaleSet(SettingsInstance* s, const void* data) {
  const uint32_t version = StatusSetVersion(11, VersionOf(data));
  if (StatusUsableSize(11, version) == nullptr) return -1;
  const uint16_t sw = ApiGetStatusSwitchItem(11, nullptr);
  const uint32_t on = StatusFieldU32(data, kStatusOnOffOffset);
  // Switching off ends here, before the type is checked, and leaves the stored type, factors and
  // centering alone. A record with type 7 and 0 at the switch offset is therefore accepted.
  if (sw != 0 && on == 0) {
    Write(s, sw, 0);
    return 1;
  }
  const uint32_t type = StatusFieldU32(data, kAt4);
  const uint32_t h = StatusFieldU32(data, kAt8), v = StatusFieldU32(data, kAt12);
  const uint32_t centering = StatusFieldU32(data, kAt16);
  // All checks stand before the first write, so a refused record leaves the scale items as they
  // were.
  if (!StatusCheckItem(s, Item::zdmScaleType, type)) return -1;
  if (ScaledByFactor(type) && !StatusCheckItem(s, Item::zdmScaleH, h)) return -1;
  if (type == 3 && !StatusCheckItem(s, Item::zdmScaleV, v)) return -1;
  if (version >= 2 && !StatusCheckItem(s, Item::zdmScaleCentering, centering)) return -1;
  Write(s, Item::zdmScaleType, type);
  if (ScaledByFactor(type)) Write(s, Item::zdmScaleH, h);
  // For type 1 the V item keeps its former value, and the caller's V is neither checked nor
  // stored.
  if (type == 3) Write(s, Item::zdmScaleV, v);
  if (version >= 2) Write(s, Item::zdmScaleCentering, centering);
  if (sw != 0) Write(s, sw, on);
  // A fit scale has no factor from the caller, so the notification is what brings the factors in
  // line with the papers.
  if (type == 2) ApiNotifyChange(s, 1);
  return 1;
}

// The switch part of the verify of 11 and 14: -1 refused, 1 accepted, 0 go on.
int SwitchVerify(SettingsInstance* s, uint32_t statusId, const void* data) {
  const uint16_t sw = ApiGetStatusSwitchItem(statusId, nullptr);
  if (sw == 0) return -1;
  if (StatusFieldU32(data, kStatusOnOffOffset) == 0) return 1;
  if (Value(s, sw) == 0) return -1;
  return 0;
}

int ScaleVerify(SettingsInstance* s, const void* data) {
  if (const int r = SwitchVerify(s, 11, data); r != 0) return r;
  const uint32_t type = StatusFieldU32(data, kAt4);
  if (Value32(s, Item::zdmScaleType) != type) return -1;
  // Other types end here because their factors were not taken from the record; comparing them
  // would refuse a valid fit-to-paper set.
  if (!ScaledByFactor(type)) return 1;
  if (Value32(s, Item::zdmScaleH) != StatusFieldU32(data, kAt8)) return -1;
  if (type == 3 && Value32(s, Item::zdmScaleV) != StatusFieldU32(data, kAt12)) return -1;
  if (VersionOf(data) == 1) return 1;
  return Value32(s, Item::zdmScaleCentering) == StatusFieldU32(data, kAt16) ? 1 : -1;
}

void ScaleGet(SettingsInstance* s, void* out, uint32_t version) {
  const uint32_t type = Value32(s, Item::zdmScaleType);
  // Fit-to-paper scales follow the papers: bring them up to date first.
  if (type == 2) ApiNotifyChange(s, 1);
  StatusPutU32(out, kAt4, type);
  StatusPutU32(out, kAt8, Value32(s, Item::zdmScaleH));
  StatusPutU32(out, kAt12, Value32(s, Item::zdmScaleV));
  if (version >= 2) StatusPutU32(out, kAt16, Value32(s, Item::zdmScaleCentering));
  StatusPutU32(out, kStatusOnOffOffset, Value32(s, Item::zdmFuncSelectScale));
}

// ---- 14 N-up ----------------------------------------------------------------------
bool NeedsNewKindLevel(uint32_t type) { return type == 129 || type == 130 || (type >= 161 && type <= 163); }

// The kind is derived from the type and written before the switch is tried, so the failure exits
// after that write have to put the old kind back.
int NupSet(SettingsInstance* s, const void* data) {
  const uint32_t version = StatusSetVersion(14, VersionOf(data));
  if (StatusUsableSize(14, version) == nullptr) return -1;
  const uint32_t type = StatusFieldU32(data, kAt4);
  const uint32_t line = StatusFieldU32(data, kAt8);
  const uint32_t on = StatusFieldU32(data, kStatusOnOffOffset);
  // Placed before the switch-off exit, so under the lock type 0 is refused even in a record that
  // only switches N-up off.
  if (LockIsNupKind(s) && type == 0) return -1;
  const uint16_t sw = ApiGetStatusSwitchItem(14, nullptr);
  if (sw != 0 && on == 0) {
    Write(s, sw, 0);
    return 1;
  }
  if (!StatusCheckItem(s, Item::zdmNUPType, type)) return -1;
  const uint64_t oldKind = Value(s, Item::zdmNUPPOSTKind);
  if (NeedsNewKindLevel(type) && ApiGetLevel() < kNewNupKindLevel) return -1;
  if (const uint32_t kind = StatusNupKindOfType(type); kind != 0) {
    // A refusal here needs no restoring, since the kind has not been written yet.
    if (!StatusCheckItem(s, Item::zdmNUPPOSTKind, kind)) return -1;
    Write(s, Item::zdmNUPPOSTKind, kind);
  }
  // The table may give no switch item; the N-up switch then stands in, so that the trial and the
  // final write use the same item.
  const uint16_t switchItem = sw != 0 ? sw : Item::zdmFuncSelectNup;
  if (StatusTrySwitchOn(s, 14, switchItem, Item::zdmNUPType, type) != 1) {
    // When the type implied no kind, this writes back the value that is already there.
    Write(s, Item::zdmNUPPOSTKind, oldKind);
    return -1;
  }
  // A frame line exists from version 2 on and only below type 32769. For posters the field is
  // neither checked nor stored.
  const bool framed = version >= 2 && type < kNupPosterFirst;
  if (framed && !StatusCheckItem(s, Item::zdmNUPLine, line)) {
    Write(s, Item::zdmNUPPOSTKind, oldKind);
    return -1;
  }
  Write(s, Item::zdmNUPType, type);
  if (framed) Write(s, Item::zdmNUPLine, line);
  Write(s, switchItem, on);
  return 1;
}

int NupVerify(SettingsInstance* s, const void* data) {
  if (const int r = SwitchVerify(s, 14, data); r != 0) return r;
  // The type itself is not compared: the rules may turn it into another.
  if (VersionOf(data) == 1 || StatusFieldU32(data, kAt4) >= kNupPosterFirst) return 1;
  return Value32(s, Item::zdmNUPLine) == StatusFieldU32(data, kAt8) ? 1 : -1;
}

void NupGet(SettingsInstance* s, void* out, uint32_t version) {
  StatusPutU32(out, kAt4, Value32(s, Item::zdmNUPType));
  StatusPutU32(out, kStatusOnOffOffset, Value32(s, Item::zdmFuncSelectNup));
  if (version >= 2) StatusPutU32(out, kAt8, Value32(s, Item::zdmNUPLine));
}

}  // namespace

// Bounds are inclusive, with index 0 for the width and 1 for the length. A failed capability call
// counts as refusal. Since the width is compared with the first bound only, callers must put the
// sides in portrait order beforehand.
int StatusCheckCustomSize(SettingsInstance* session, int64_t width, int64_t length) {
  if (width == 0 || length == 0) return 0;
  int64_t small[2] = {}, large[2] = {};
  if (ApiGetLevel() < kPairExtentLevel) {
    int16_t lo[2] = {}, hi[2] = {};
    if (ApiCallCapsGetter(session, kCapsLargestPoint, hi, sizeof hi) == -1 ||
        ApiCallCapsGetter(session, kCapsSmallestPoint, lo, sizeof lo) == -1)
      return 0;
    // Widened to 64 bits so that both branches share one comparison and an unsigned 32-bit length
    // stays positive. A 16-bit bound cannot exceed 32767, so 40000 is refused below level 16.
    small[0] = lo[0], small[1] = lo[1], large[0] = hi[0], large[1] = hi[1];
  } else {
    int32_t lo[2] = {}, hi[2] = {};
    if (ApiCallCapsGetter(session, kCapsLargestPair, hi, sizeof hi) == -1 ||
        ApiCallCapsGetter(session, kCapsSmallestPair, lo, sizeof lo) == -1)
      return 0;
    small[0] = lo[0], small[1] = lo[1], large[0] = hi[0], large[1] = hi[1];
  }
  return small[0] <= width && width <= large[0] && small[1] <= length && length <= large[1] ? 1 : 0;
}

uint32_t StatusNupKindOfType(uint32_t type) {
  switch (type) {
    case 1: case 2: case 3: return 1;
    case 33: case 34: case 37: case 38: return 2;
    case 65: case 66: case 69: case 70: return 3;
    case 97: case 98: case 101: case 102: return 4;
    case 129: case 130: return 11;
    case 161: case 162: case 163: return 10;
    // For example 33 gives 2 and 32770 gives 9, while 17 gives 0 and keeps the stored kind.
    default: return type >= 32769 && type <= 32772 ? 9 : 0;
  }
}

// The last two parameters belong to the common slot signature and are not used here. A null
// session or record, or an id not handled here, gives -1.
int StatusPaperSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr) return -1;
  switch (statusId) {
    case 7: return PaperSizeSet(session, data);
    case 8: return OutputPaperSet(session, data);
    case 11: return ScaleSet(session, data);
    case 14: return NupSet(session, data);
    default: return -1;
  }
}

int StatusPaperVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr) return -1;
  switch (statusId) {
    case 7: return PaperSizeVerify(session, data);
    case 8: return OutputPaperVerify(session, data);
    case 11: return ScaleVerify(session, data);
    case 14: return NupVerify(session, data);
    default: return -1;
  }
}

int32_t StatusPaperGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version) {
  if (session == nullptr) return -1;
  // Scaling is answered before the row lookup, so its size does not depend on the version. Version
  // 0 is passed on unchanged, which works because ScaleGet only asks whether it is at least 2.
  if (statusId == 11) {
    if (out != nullptr) ScaleGet(session, out, version);
    return kStatusPlainSize;
  }
  if (statusId != 7 && statusId != 8 && statusId != 14) return -1;
  // The answer is the size of the version's row (0 for version 0, whose
  // fields are those of version 1).
  const StatusSizeRow* row = StatusUsableSize(statusId, version);
  if (row == nullptr) return Fail(session, kStatusErrorVersion);
  const auto size = static_cast<int32_t>(row->size);
  // A null buffer is a size query: it gets the answer without any item being read.
  if (out == nullptr) return size;
  // The row is looked up with the caller's version, but the fields are filled as for version 1
  // when that is 0.
  const uint32_t v = version == 0 ? 1 : version;
  switch (statusId) {
    case 7: PaperSizeGet(session, out, v); return size;
    case 8: return OutputPaperGet(session, out, v) == -1 ? -1 : size;
    default: NupGet(session, out, v); return size;
  }
}
