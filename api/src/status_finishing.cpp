/*
 * Moves the finishing statuses (duplex, shift, sort, staple, rotation, covers, margins, folding
 * and the like) between fixed-offset records and the session's settings items. Three entry points
 * pick a helper by status id: the set checks fields against the model and writes items, the verify
 * compares items with a record, and the get fills a record from items. Set and verify answer 1 or
 * -1; the get answers a size in bytes, also when it has no buffer to fill. Duplex, staple, punch
 * and fold first go through StatusTrySwitchOn, which tries the switch and undoes it before the
 * real write.
 */
#include "api/src/status_finishing.h"

#include <cstring>

#include "api/src/api_checks.h"
#include "api/src/api_fixups.h"
#include "api/src/api_levels.h"
#include "api/src/api_tables.h"
#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "api/src/status_engine.h"
#include "api/src/status_fields.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/condition_eval.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/model/units.h"

namespace {

// Recorded when a record clashes with the current settings: IndexSet on another media type,
// CoverSet when back cover mode 3 meets duplex off or a disabled type. It is an error code and has
// nothing to do with status id 15.
constexpr int32_t kErrorConflict = 15;
constexpr int32_t kCapsDuplexTypes = 104;
constexpr int32_t kCapsSeparationSheet = 76;
constexpr uint32_t kIndexMediaType = 272;
constexpr uint32_t kFuncBitPageSeparation = 512;
// Stands for "off" in the type field of status 79, in both directions. A type of 0 is not off
// there: it goes to the model check like any other type.
constexpr uint32_t kFoldingOff = 255;
// Offsets of the fields of these records besides the plain layout's.
constexpr size_t kAt4 = 4, kAt8 = 8, kAt12 = 12, kAt16 = 16;

uint64_t Value(SettingsInstance* s, uint16_t item) { return ItemGetValue(s, item); }
void Write(SettingsInstance* s, uint16_t item, uint64_t value) { ItemSetValue(s, item, value); }
bool On(SettingsInstance* s, uint16_t item) { return ItemGetValue(s, item) != 0; }
// Tenths of a millimetre as dots; kUnitTooLarge when they do not fit.
uint32_t Dots(uint32_t tenthsMm) { return UnitToDots(kStatusLengthUnit, tenthsMm, kStatusLengthDpi); }
// A length the item may take: its dots fit, and the model accepts them.
bool CheckLength(SettingsInstance* s, uint16_t item, uint32_t dots) {
  // The bound is tested first, so the model is asked only about lengths in the positive 32-bit
  // range: 2147483647 goes on to the model, 2147483648 is refused here.
  return dots <= static_cast<uint32_t>(INT32_MAX) && StatusCheckItem(s, item, dots);
}
// Items hold lengths in dots and records hold tenths of a millimetre, so a length passes through
// here on its way out and through Dots on its way in.
uint32_t TenthsMm(uint64_t dots) {
  return UnitFromDots(kStatusLengthUnit, static_cast<uint32_t>(dots), kStatusLengthDpi);
}
// For records with the switch at the common offset. Status 58 keeps its switch at offset 4
// instead, and the covers and status 79 express "off" through their mode or type field.
uint32_t SwitchField(const void* data) { return StatusFieldU32(data, kStatusOnOffOffset); }

// Has to follow a write of the duplex switch or type, so that the duplex setting in the settings
// buffer is derived again from the items.
void SyncDuplex(SettingsInstance* s) { DevmodeDuplexFromItems(InstGetSettingsBuffer(s), s); }

int Fail(SettingsInstance* s, int32_t code) {
  // Lets a caller record the reason and refuse in one statement. A bare return of -1 in the
  // helpers records no code of its own.
  ApiSetLastError(s, code);
  return -1;
}

// The switch verify: the record's switch field is 0, or its switch item is on.
int SwitchVerify(SettingsInstance* s, uint32_t statusId, const void* data) {
  // A status without a switch item is refused before the record is read, so even a switch field of
  // 0 gets -1 then.
  const uint16_t sw = ApiGetStatusSwitchItem(statusId, nullptr);
  if (sw == 0) return -1;
  return (SwitchField(data) == 0 || On(s, sw)) ? 1 : -1;
}

// Statuses 68 to 71 need the binding-margin feature offered and usable.
bool MarginGateOpen(SettingsInstance* s) {
  // The node has to be found first, because the condition is evaluated on it; an item the lookup
  // does not find closes the gate.
  const uint8_t* node = FindItemNode(Item::zdmFuncSelectMargin, s);
  return node != nullptr && CondIsOptionDisabled(node, 0, s) == 0;
}

// The level reaches the row of the record's version (statuses 19 and 28); a
// version newer than the status's is checked as its newest.
bool VersionUsable(uint32_t statusId, const void* data) {
  return StatusUsableSize(statusId, StatusSetVersion(statusId, StatusFieldU32(data, 0))) != nullptr;
}

// ---- 15 duplex ------------------------------------------------------------
int DuplexSet(SettingsInstance* s, const void* data) {
  // The items are written only after the last check has passed, and the trial on the way undoes
  // itself, so a refusal leaves duplex and margins as they were.
  const uint32_t type = StatusFieldU32(data, kAt4);
  const uint32_t odd = StatusFieldU32(data, kAt8);
  const uint32_t even = StatusFieldU32(data, kAt12);
  const uint32_t sw = SwitchField(data);
  // This comes before the switch field is acted on, so under the lock an unlisted type is refused
  // even in a record that turns duplex off. Comparing with 1 also refuses when the list could not
  // be read (-1).
  if (LockIsDuplex(s)) {
    if (StatusCapsListHolds(s, kCapsDuplexTypes, type) != 1) return -1;
  }
  // Turning off touches the switch alone: the stored type and margins stay for the next time
  // duplex is turned on.
  if (sw == 0) {
    Write(s, Item::zdmFuncSelectDuplex, 0);
    SyncDuplex(s);
    return 1;
  }
  if (!StatusCheckItem(s, Item::zdmDuplexType, type)) return -1;
  // The check above judges the type under the present settings; the trial judges it with duplex
  // switched on and the dependent settings brought up to date.
  if (StatusTrySwitchOn(s, 15, Item::zdmFuncSelectDuplex, Item::zdmDuplexType, type) != 1) return -1;
  // For a type without margins both lengths are ignored, so a length too large to convert does not
  // make the record fail.
  const bool margins = ApiDuplexTypeHasMargin(type) != 0;
  if (margins && (!CheckLength(s, Item::zdmMarginOdd, Dots(odd)) || !CheckLength(s, Item::zdmMarginEven, Dots(even))))
    return -1;
  Write(s, Item::zdmDuplexType, type);
  Write(s, Item::zdmFuncSelectDuplex, sw);
  SyncDuplex(s);
  // The margin switch goes on together with the lengths, because DuplexGet reports both as 0 while
  // it is off.
  if (margins) {
    Write(s, Item::zdmFuncSelectMargin, 1);
    Write(s, Item::zdmMarginOdd, Dots(odd));
    Write(s, Item::zdmMarginEven, Dots(even));
  }
  return 1;
}

void DuplexGet(SettingsInstance* s, void* out) {
  StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(s, Item::zdmDuplexType)));
  // The length items can still hold values while the margin switch is off, so the switch decides
  // whether they are reported or given as 0.
  const bool margins = On(s, Item::zdmFuncSelectMargin);
  StatusPutU32(out, kAt8, margins ? TenthsMm(Value(s, Item::zdmMarginOdd)) : 0);
  StatusPutU32(out, kAt12, margins ? TenthsMm(Value(s, Item::zdmMarginEven)) : 0);
  StatusPutU32(out, kStatusOnOffOffset, static_cast<uint32_t>(Value(s, Item::zdmFuncSelectDuplex)));
}

// ---- 18 image shift ---------------------------------------------------------
int ShiftSet(SettingsInstance* s, const void* data) {
  const uint32_t dir = StatusFieldU32(data, kAt4);
  // Converted once, so the dots that are checked are the very dots that are written.
  const uint32_t x = Dots(StatusFieldU32(data, kAt8));
  const uint32_t y = Dots(StatusFieldU32(data, kAt12));
  if (!StatusCheckItem(s, Item::zdmShiftDir, dir) || !CheckLength(s, Item::zdmShiftMarginX, x) ||
      !CheckLength(s, Item::zdmShiftMarginY, y))
    return -1;
  Write(s, Item::zdmShiftDir, dir);
  Write(s, Item::zdmShiftMarginX, x);
  Write(s, Item::zdmShiftMarginY, y);
  // Whatever its switch field holds, a shift written turns the margin on.
  Write(s, Item::zdmFuncSelectMargin, 1);
  return 1;
}

void ShiftGet(SettingsInstance* s, void* out) {
  StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(s, Item::zdmShiftDir)));
  const bool on = On(s, Item::zdmFuncSelectMargin);
  StatusPutU32(out, kAt8, on ? TenthsMm(Value(s, Item::zdmShiftMarginX)) : 0);
  StatusPutU32(out, kAt12, on ? TenthsMm(Value(s, Item::zdmShiftMarginY)) : 0);
}

// ---- 19 sort ----------------------------------------------------------------
int SortSet(SettingsInstance* s, const void* data) {
  // The version is checked ahead of the switch field, so a record that only turns sorting off
  // still needs a usable version.
  if (!VersionUsable(19, data)) return -1;
  const uint32_t version = StatusFieldU32(data, 0);
  const uint32_t sw = SwitchField(data);
  if (sw == 0) {
    Write(s, Item::zdmFuncSelectSort, 0);
    return 1;
  }
  const uint32_t type = StatusFieldU32(data, kAt4);
  const uint32_t sheet = StatusFieldU32(data, kAt8);
  const uint32_t cycle = StatusFieldU32(data, kAt12);
  if (!StatusCheckItem(s, Item::zdmSortType, type)) return -1;
  // Offset 8 and 12 count only from version 2 on and with the capability open. Otherwise they are
  // ignored and the separation sheet items keep their values.
  const bool sheets = version >= 2 && StatusCapabilityOpen(s, kCapsSeparationSheet);
  if (sheets) {
    if (!StatusCheckItem(s, Item::zdmExtOutput2SeparationSheet, sheet)) return -1;
    // The cycle belongs to sheet value 1. With sheet 0 and cycle 5, for instance, the 5 is neither
    // checked nor written.
    if (sheet == 1 && !StatusCheckItem(s, Item::zdmSeparationSheetCycle, cycle)) return -1;
  }
  Write(s, Item::zdmSortType, type);
  if (sheets) {
    Write(s, Item::zdmExtOutput2SeparationSheet, sheet);
    if (sheet == 1) Write(s, Item::zdmSeparationSheetCycle, cycle);
  }
  Write(s, Item::zdmFuncSelectSort, sw);
  return 1;
}

int SortVerify(SettingsInstance* s, const void* data) {
  if (ApiGetStatusSwitchItem(19, nullptr) == 0) return -1;
  if (SwitchField(data) == 0) return 1;
  if (!On(s, Item::zdmFuncSelectSort)) return -1;
  // A version 1 record is satisfied by the switch alone. From version 2 the sheet is compared too,
  // under the same capability test as in SortSet, so a sheet that the set ignored cannot fail
  // here.
  if (StatusFieldU32(data, 0) < 2) return 1;
  if (StatusCapabilityOpen(s, kCapsSeparationSheet))
    return Value(s, Item::zdmExtOutput2SeparationSheet) == StatusFieldU32(data, kAt8) ? 1 : -1;
  return 1;
}

void SortGet(SettingsInstance* s, void* out, uint32_t version) {
  StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(s, Item::zdmSortType)));
  uint32_t sheet = 0, cycle = 0;
  // The version is the caller's argument, not read from the buffer. Under version 1 or with the
  // capability closed, both fields are filled with 0 and not left as they were.
  if (version >= 2 && StatusCapabilityOpen(s, kCapsSeparationSheet)) {
    sheet = static_cast<uint32_t>(Value(s, Item::zdmExtOutput2SeparationSheet));
    cycle = static_cast<uint32_t>(Value(s, Item::zdmSeparationSheetCycle));
  }
  StatusPutU32(out, kAt8, sheet);
  StatusPutU32(out, kAt12, cycle);
  StatusPutU32(out, kStatusOnOffOffset, static_cast<uint32_t>(Value(s, Item::zdmFuncSelectSort)));
}

// ---- 20, 21, 51 staple, punch, fold ------------------------------------------
struct SwitchedValue {
  // Set and get treat these statuses alike through a row of the table. StatusFinishingVerify lists
  // the ids in its own switch, so a new row needs a case there as well.
  uint32_t statusId;
  uint16_t switchItem;
  uint16_t valueItem;
};
constexpr SwitchedValue kSwitched[] = {
    {20, Item::zdmFuncSelectStaple, Item::zdmStapleType},
    {21, Item::zdmFuncSelectPunch, Item::zdmPunchType},
    {51, Item::zdmFuncSelectFold, Item::zdmFoldType},
};
const SwitchedValue* SwitchedOf(uint32_t id) {
  for (const SwitchedValue& row : kSwitched)
    if (row.statusId == id) return &row;
  // Null sends the dispatchers on to their switch over the remaining ids.
  return nullptr;
}

int SwitchedSet(SettingsInstance* s, const SwitchedValue& row, const void* data) {
  const uint32_t sw = SwitchField(data);
  // Off is accepted without looking at the value field, and the value item keeps what it held.
  if (sw == 0) {
    Write(s, row.switchItem, 0);
    return 1;
  }
  const uint32_t value = StatusFieldU32(data, kAt4);
  if (!StatusCheckItem(s, row.valueItem, value)) return -1;
  // A value can be acceptable by itself and still not survive with the switch on, so both
  // questions are asked before anything is written for good.
  if (StatusTrySwitchOn(s, row.statusId, row.switchItem, row.valueItem, value) != 1) return -1;
  Write(s, row.valueItem, value);
  Write(s, row.switchItem, sw);
  return 1;
}

// ---- 28 paper rotation ---------------------------------------------------------
bool Allowed(SettingsInstance* s, uint16_t item, uint32_t flags) { return ApiIsItemAllowed(s, item, 0, flags) != 0; }
// Needed for writing or comparing a layout. RotationGet asks only for "not hidden", so a disabled
// layout is still reported.
constexpr uint32_t kUsable = kApiNotHidden | kApiNotDisabled;
struct LayoutField {
  uint16_t item;
  size_t offset;
};
// These offsets are used by version 3 alone; RotationSet and RotationVerify reach them outside
// mode 2, and the get in any mode.
constexpr LayoutField kRotationLayouts[] = {{Item::zdmNupLayout, kAt12}, {Item::zdmBookLayout, kAt16}};

int RotationSet(SettingsInstance* s, const void* data) {
  if (!VersionUsable(28, data)) return -1;
  const uint32_t version = StatusFieldU32(data, 0);
  const uint32_t rotation = StatusFieldU32(data, kAt4);
  const uint32_t mode = StatusFieldU32(data, kAt8);
  // Each version reads more of the record: version 1 the rotation alone, version 2 the mode as
  // well, version 3 also the two layouts.
  switch (version) {
    case 1:
      if (!StatusCheckItem(s, Item::zdmExtOutputPaperRotation, rotation)) return -1;
      Write(s, Item::zdmExtOutputPaperRotation, rotation);
      break;
    case 2:
      if (!StatusCheckItem(s, Item::zdmRotationMode, mode)) return -1;
      // The rotation counts only in mode 2. A version 2 record with an accepted mode of 1 writes
      // that mode, ignores offset 4 and leaves the stored rotation alone.
      if (mode == 2) {
        if (!StatusCheckItem(s, Item::zdmExtOutputPaperRotation, rotation)) return -1;
        Write(s, Item::zdmExtOutputPaperRotation, rotation);
      }
      Write(s, Item::zdmRotationMode, mode);
      break;
    case 3:
      if (!StatusCheckItem(s, Item::zdmRotationMode, mode)) return -1;
      if (mode == 2) {
        if (!StatusCheckItem(s, Item::zdmExtOutputPaperRotation, rotation)) return -1;
        Write(s, Item::zdmExtOutputPaperRotation, rotation);
        Write(s, Item::zdmRotationMode, mode);
      } else if (mode == 1) {
        // Written ahead of the loop, so whether a layout is usable, and whether its value is
        // accepted, is judged with mode 1 already in force.
        Write(s, Item::zdmRotationMode, 1);
        for (const LayoutField& f : kRotationLayouts) {
          // An unusable layout is passed over without failing the record; its field is not even
          // read.
          if (!Allowed(s, f.item, kUsable)) continue;
          const uint32_t v = StatusFieldU32(data, f.offset);
          if (!StatusCheckItem(s, f.item, v)) return -1;
          Write(s, f.item, v);
        }
      }
      break;
    default: break;
  }
  return 1;
}

int RotationVerify(SettingsInstance* s, const void* data) {
  const uint32_t version = StatusFieldU32(data, 0);
  const uint32_t rotation = StatusFieldU32(data, kAt4);
  const uint32_t mode = StatusFieldU32(data, kAt8);
  // Both comparisons are made up front, and the version then decides which of them count.
  const bool rotationSame = Value(s, Item::zdmExtOutputPaperRotation) == rotation;
  const bool modeSame = Value(s, Item::zdmRotationMode) == mode;
  switch (version) {
    case 1: return rotationSame ? 1 : -1;
    // With mode 1 in the record and in the item, a different rotation still gives 1; with mode 2
    // in both it gives -1.
    case 2: return ((mode != 2 || rotationSame) && modeSame) ? 1 : -1;
    case 3:
      if (mode == 2) return (rotationSame && modeSame) ? 1 : -1;
      if (!modeSame) return -1;
      // The same usability test as in RotationSet, so a layout that the set had to pass over is
      // not held against the record.
      for (const LayoutField& f : kRotationLayouts)
        if (Allowed(s, f.item, kUsable) && Value(s, f.item) != StatusFieldU32(data, f.offset)) return -1;
      return 1;
    default: return 1;
  }
}

void RotationGet(SettingsInstance* s, void* out, uint32_t version) {
  StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(s, Item::zdmExtOutputPaperRotation)));
  // Fields beyond the caller's version are not touched, so a version 1 buffer receives the
  // rotation and nothing after it.
  if (version >= 2) StatusPutU32(out, kAt8, static_cast<uint32_t>(Value(s, Item::zdmRotationMode)));
  if (version >= 3) {
    // The field of a hidden layout is not written and keeps what the caller's buffer held.
    for (const LayoutField& f : kRotationLayouts)
      if (Allowed(s, f.item, kApiNotHidden)) StatusPutU32(out, f.offset, static_cast<uint32_t>(Value(s, f.item)));
  }
}

// ---- 58 manual-tray orientation -------------------------------------------------
int ManualTraySet(SettingsInstance* s, const void* data) {
  // The switch of this record sits at offset 4 and the orientation at offset 8.
  const uint32_t sw = StatusFieldU32(data, kAt4);
  const uint32_t orientation = StatusFieldU32(data, kAt8);
  // Only the switch is cleared; the orientation item keeps its value, and the record's orientation
  // is not checked.
  if (sw == 0) {
    Write(s, Item::zdmExtOutput2OrientationManualTray, 0);
    return 1;
  }
  if (!StatusCheckItem(s, Item::zdmExtOutput2OrientationManualTray, sw) ||
      !StatusCheckItem(s, Item::zdmOrientationManualTray, orientation))
    return -1;
  Write(s, Item::zdmExtOutput2OrientationManualTray, sw);
  Write(s, Item::zdmOrientationManualTray, orientation);
  return 1;
}

int ManualTrayVerify(SettingsInstance* s, const void* data) {
  const uint32_t sw = StatusFieldU32(data, kAt4);
  if (Value(s, Item::zdmExtOutput2OrientationManualTray) != sw) return -1;
  // While the switch is 0 the orientation does not matter, in line with the set, which does not
  // write it then.
  if (sw != 0 && Value(s, Item::zdmOrientationManualTray) != StatusFieldU32(data, kAt8)) return -1;
  return 1;
}

// ---- 62 index rotation -------------------------------------------------------------
int IndexSet(SettingsInstance* s, const void* data) {
  const uint32_t mode = StatusFieldU32(data, kAt4);
  if (mode > 2) return -1;
  // Applies to mode 0 too: with another media type even a record that turns the rotation off is
  // refused, with the conflict recorded.
  if (Value(s, Item::zdmMediaType) != kIndexMediaType) return Fail(s, kErrorConflict);
  // One mode is spread over two switches: 0 gives rotation 0 and shift 0, 1 gives 1 and 0, 2 gives
  // 1 and 1.
  Write(s, Item::zdmExtOutputIndexRotation, mode >= 1 ? 1 : 0);
  Write(s, Item::zdmExtOutputShiftPrint, mode == 2 ? 1 : 0);
  return 1;
}

int IndexVerify(SettingsInstance* s, const void* data) {
  const uint32_t mode = StatusFieldU32(data, kAt4);
  if (mode > 2) return 1;
  const bool rotation = On(s, Item::zdmExtOutputIndexRotation);
  const bool shift = On(s, Item::zdmExtOutputShiftPrint);
  // Both switches have to match the mode: for mode 1, rotation on with shift also on gives -1,
  // since that pair is mode 2.
  return (rotation == (mode >= 1) && shift == (mode == 2)) ? 1 : -1;
}

void IndexGet(SettingsInstance* s, void* out) {
  uint32_t mode = 0;
  // Shift is asked only when rotation is on, so shift on by itself is reported as mode 0.
  if (On(s, Item::zdmExtOutputIndexRotation)) mode = On(s, Item::zdmExtOutputShiftPrint) ? 2 : 1;
  StatusPutU32(out, kAt4, mode);
}

// ---- 64, 65 back and reverse covers ----------------------------------------------------
struct Cover {
  // Describes one cover, so that the two statuses share a single set, verify and get. Mode 0 is
  // "off" and has no type.
  uint32_t statusId;
  uint16_t switchItem;
  uint16_t typeItem;
  uint16_t trayItem;
  uint32_t modes;            // modes 1 .. modes
  uint32_t typeOfMode[4];    // the type item's value of mode 1 .. 3 (index by mode)
};
// Modes and types do not run in parallel: mode 1 is type 0 for the back cover but type 1 for the
// reverse cover. Entry 0 is a filler, as is the reverse cover's entry 3, which lies beyond its two
// modes.
constexpr Cover kBackCover = {64, Item::zdmFuncSelectBack, Item::zdmBackCoverType, Item::zdmBackCoverInputTray, 3,
                              {0, 0, 2, 3}};
constexpr Cover kReverseCover = {65, Item::zdmFuncSelectReverseCover, Item::zdmReverseCoverType,
                                 Item::zdmReverseCoverInputTray, 2, {0, 1, 2, 0}};
// The callers pass only 64 or 65; any other id would be given the reverse cover.
const Cover& CoverOf(uint32_t id) { return id == 64 ? kBackCover : kReverseCover; }
// Both covers share this one "outside" item, so the test does not depend on the status.
bool OutsideAllowed(SettingsInstance* s) { return Allowed(s, Item::zdmExtOutput2ReverseCoverOutside, kUsable); }

int CoverSet(SettingsInstance* s, const Cover& c, const void* data) {
  const uint32_t mode = StatusFieldU32(data, kAt4);
  const uint32_t tray = StatusFieldU32(data, kAt8);
  const uint32_t outside = StatusFieldU32(data, kAt12);
  // Off needs no check and keeps the stored type, tray and outside values.
  if (mode == 0) {
    Write(s, c.switchItem, 0);
    return 1;
  }
  // Has to come before the type lookup below, because the mode is used there as an index into four
  // entries.
  if (mode > c.modes) return -1;
  if (c.statusId == 64 && mode == 3 && !On(s, Item::zdmFuncSelectDuplex)) return Fail(s, kErrorConflict);
  if (!StatusCheckItem(s, c.trayItem, tray)) return -1;
  const uint32_t type = c.typeOfMode[mode];
  // The trial writes go to the devmode only; a copy puts it back.
  uint8_t* copy = SnapshotDevmode(s);
  // Nothing has been written yet, so failing here needs no restore. Once past this point, each way
  // out has to restore the copy.
  if (copy == nullptr) return Fail(s, kApiErrorInternal);
  // The switch and tray go in first, so that the type and the outside value are judged with the
  // cover already on.
  Write(s, c.switchItem, 1);
  Write(s, c.trayItem, tray);
  // Only a "disabled" answer refuses mode 3 here; other answers of the validation let the record
  // go on.
  if (c.statusId == 64 && mode == 3 &&
      DevmodeValidateItemValue(nullptr, c.typeItem, 3, s) == kCheckDisabled) {
    RestoreDevmodeSnapshot(s, copy, 1);
    return Fail(s, kErrorConflict);
  }
  Write(s, c.typeItem, type);
  // Asked while the trial values are in place and kept for the final write. Asked after the
  // restore, the question would be about the old settings and could get another answer.
  const bool outsideAllowed = OutsideAllowed(s);
  if (outsideAllowed && !StatusCheckItem(s, Item::zdmExtOutput2ReverseCoverOutside, outside)) {
    RestoreDevmodeSnapshot(s, copy, 1);
    return -1;
  }
  // The trial is undone on success as well. The accepted values are then written again on top of
  // the original settings.
  RestoreDevmodeSnapshot(s, copy, 1);
  Write(s, c.switchItem, 1);
  Write(s, c.typeItem, type);
  Write(s, c.trayItem, tray);
  if (outsideAllowed) Write(s, Item::zdmExtOutput2ReverseCoverOutside, outside);
  return 1;
}

int CoverVerify(SettingsInstance* s, const Cover& c, const void* data) {
  const uint32_t mode = StatusFieldU32(data, kAt4);
  if (mode == 0) return On(s, c.switchItem) ? -1 : 1;
  // The bound keeps the mode inside the table before it is used as an index.
  if (mode <= c.modes && Value(s, c.typeItem) != c.typeOfMode[mode]) return -1;
  if (Value(s, c.trayItem) != StatusFieldU32(data, kAt8)) return -1;
  // The outside value counts only where the set would write it too.
  if (OutsideAllowed(s) && Value(s, Item::zdmExtOutput2ReverseCoverOutside) != StatusFieldU32(data, kAt12))
    return -1;
  return 1;
}

void CoverGet(SettingsInstance* s, const Cover& c, void* out) {
  if (!On(s, c.switchItem)) {
    StatusPutU32(out, kAt4, 0);
  } else {
    const uint64_t type = Value(s, c.typeItem);
    // Searches the table backwards from type to mode: a back cover of type 3 gives mode 3. It has
    // to start at 1, because entry 0 also holds 0 and would turn back cover type 0 (mode 1) into
    // mode 0, which means off.
    for (uint32_t mode = 1; mode <= c.modes; ++mode) {
      if (c.typeOfMode[mode] == type) {
        StatusPutU32(out, kAt4, mode);
        break;
      }
    }
  }
  // The tray and outside values are reported whether or not the cover is on.
  StatusPutU32(out, kAt8, static_cast<uint32_t>(Value(s, c.trayItem)));
  StatusPutU32(out, kAt12, static_cast<uint32_t>(Value(s, Item::zdmExtOutput2ReverseCoverOutside)));
}

// ---- 68 to 71 the margin group ----------------------------------------------------------
int EdgeCornerSet(SettingsInstance* s, const void* data) {
  const uint32_t sw = SwitchField(data);
  const uint32_t corner = StatusFieldU32(data, kAt4);
  // Off clears the edge-corner switch alone. The margin switch stays as it is, since the other
  // statuses of the group rely on it too.
  if (sw == 0) {
    Write(s, Item::zdmFunc2SelectEdgeCorner, 0);
    return 1;
  }
  if (!StatusCheckItem(s, Item::zdmCornerPosi, corner)) return -1;
  Write(s, Item::zdmFuncSelectMargin, 1);
  Write(s, Item::zdmFunc2SelectEdgeCorner, sw);
  Write(s, Item::zdmCornerPosi, corner);
  return 1;
}

int CropsSet(SettingsInstance* s, const void* data) {
  const uint32_t crops = StatusFieldU32(data, kAt4);
  const uint32_t first = StatusFieldU32(data, kAt8);
  if (!StatusCheckItem(s, Item::zdmFuncSelectCrops, crops)) return -1;
  // The "first" field belongs to crops value 1; with any other value it is neither checked nor
  // written.
  if (crops == 1 && !StatusCheckItem(s, Item::zdmFuncSelectCropsFirst, first)) return -1;
  Write(s, Item::zdmFuncSelectCrops, crops);
  if (crops == 1) Write(s, Item::zdmFuncSelectCropsFirst, first);
  Write(s, Item::zdmFuncSelectMargin, 1);
  return 1;
}

int CreepSet(SettingsInstance* s, const void* data) {
  const uint32_t inside = Dots(StatusFieldU32(data, kAt4));
  const uint32_t outside = Dots(StatusFieldU32(data, kAt8));
  // Both lengths are checked before either is written, so a bad outside length does not leave a
  // new inside length behind.
  if (!CheckLength(s, Item::zdmCreepMarginInside, inside) || !CheckLength(s, Item::zdmCreepMarginOutside, outside))
    return -1;
  Write(s, Item::zdmCreepMarginInside, inside);
  Write(s, Item::zdmCreepMarginOutside, outside);
  Write(s, Item::zdmFuncSelectMargin, 1);
  return 1;
}

// ---- 79 folding ------------------------------------------------------------------------
uint16_t FoldingSubItem(uint32_t type) {
  // Types 5 to 7 each keep their subtype in an item of their own; 0 means that the type has none.
  // Set and get both ask here, so the field at offset 8 goes to and comes from the same item.
  switch (type) {
    case 5: return Item::zdmFoldingLongFanType;
    case 6: return Item::zdmFoldingCustomType;
    case 7: return Item::zdmFoldingProgramType;
    default: return 0;
  }
}

int FoldingSet(SettingsInstance* s, const void* data) {
  const uint32_t type = StatusFieldU32(data, kAt4);
  // Off leaves the type, subtype, punch and corner items alone.
  if (type == kFoldingOff) {
    Write(s, Item::zdmFunc2SelectFolding, 0);
    return 1;
  }
  const uint32_t sub = StatusFieldU32(data, kAt8);
  const uint32_t flags = StatusFieldU32(data, kAt12);
  // Bit 0 is the punch and bit 1 the corner: flags 2 gives punch 0 and corner 1, flags 3 gives
  // both. Higher bits are ignored.
  const uint32_t punch = flags & 1, corner = (flags >> 1) & 1;
  const uint16_t subItem = FoldingSubItem(type);
  // All parts are checked before the first write. The subtype is checked only when the type has
  // one, so for type 2, say, offset 8 may hold anything.
  if (!StatusCheckItem(s, Item::zdmFunc2SelectFolding, 1) ||
      !StatusCheckItem(s, Item::zdmFunc2SelectFoldingPunch, punch) ||
      !StatusCheckItem(s, Item::zdmFunc2SelectFoldingCorner, corner) ||
      !StatusCheckItem(s, Item::zdmFoldingType, type) || (subItem != 0 && !StatusCheckItem(s, subItem, sub)))
    return -1;
  Write(s, Item::zdmFunc2SelectFolding, 1);
  Write(s, Item::zdmFunc2SelectFoldingPunch, punch);
  Write(s, Item::zdmFunc2SelectFoldingCorner, corner);
  Write(s, Item::zdmFoldingType, type);
  if (subItem != 0) Write(s, subItem, sub);
  return 1;
}

void FoldingGet(SettingsInstance* s, void* out) {
  const uint32_t type =
      On(s, Item::zdmFunc2SelectFolding) ? static_cast<uint32_t>(Value(s, Item::zdmFoldingType)) : kFoldingOff;
  StatusPutU32(out, kAt4, type);
  // While folding is off the type is 255, which has no subtype, so offset 8 becomes 0. The flags
  // below are still taken from their items.
  const uint16_t subItem = FoldingSubItem(type);
  StatusPutU32(out, kAt8, subItem != 0 ? static_cast<uint32_t>(Value(s, subItem)) : 0);
  uint32_t flags = 0;
  if (Value(s, Item::zdmFunc2SelectFoldingPunch) == 1) flags |= 1;
  if (Value(s, Item::zdmFunc2SelectFoldingCorner) == 1) flags |= 2;
  StatusPutU32(out, kAt12, flags);
}

}  // namespace

int StatusTrySwitchOn(SettingsInstance* session, uint32_t statusId, uint16_t switchItem, uint16_t item,
                      uint32_t value) {
  // With the switch already on there is nothing to try: the caller's own check of the value was
  // made under that very state.
  if (On(session, switchItem)) return 1;
  // The whole settings buffer is put back, work items included, so that a
  // trial leaves the session as it found it.
  InstPushUndo(session);
  Write(session, switchItem, 1);
  Write(session, item, value);
  // For duplex the settings buffer has to agree with the items before the dependent features run.
  // The second sync, after them, is made for every status, since they may change duplex items.
  if (statusId == 15) SyncDuplex(session);
  StatusRunItemFeatures(session, switchItem);
  SyncDuplex(session);
  ApiRevalidateDevmode(session, nullptr, 0);
  // Switch and value both have to survive. If the features or the revalidation turn the switch off
  // again, or the value is no longer accepted, the answer is 0.
  const int answer = (On(session, switchItem) && StatusCheckItem(session, item, value)) ? 1 : 0;
  // Undone only after the answer has been taken from the trial state. No return lies between push
  // and pop, so the two stay paired.
  InstPopUndo(session, 1);
  return answer;
}

int StatusFinishingSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr) return -1;
  if (const SwitchedValue* row = SwitchedOf(statusId)) return SwitchedSet(session, *row, data);
  switch (statusId) {
    case 15: return DuplexSet(session, data);
    case 18: return ShiftSet(session, data);
    case 19: return SortSet(session, data);
    case 28: return RotationSet(session, data);
    case 58: return ManualTraySet(session, data);
    case 62: return IndexSet(session, data);
    case 64:
    case 65: return CoverSet(session, CoverOf(statusId), data);
    case 68:
    case 69:
    case 70:
    case 71:
      // An open gate leaves this switch with break and goes on to the second one, so the margin
      // test is written once for all four statuses.
      if (!MarginGateOpen(session)) return -1;
      break;
    case 73: {
      // The function bit and a plain range of 0 to 1 decide here; the model is not asked about the
      // value.
      if (!ApiHasFuncBits(session, kFuncBitPageSeparation)) return -1;
      const uint32_t v = StatusFieldU32(data, kAt4);
      if (v > 1) return -1;
      Write(session, Item::zdmFunc2SelectPageSeparation, v);
      return 1;
    }
    case 79: return FoldingSet(session, data);
    default: return -1;
  }
  // Only statuses 68 to 71 get this far, as the other cases have returned. The default below
  // therefore stands for 71.
  switch (statusId) {
    case 68: return EdgeCornerSet(session, data);
    case 69: {
      const uint32_t v = StatusFieldU32(data, kAt4);
      if (!StatusCheckItem(session, Item::zdmFuncSelectMarginOverlap, v)) return -1;
      Write(session, Item::zdmFuncSelectMargin, 1);
      Write(session, Item::zdmFuncSelectMarginOverlap, v);
      return 1;
    }
    case 70: return CropsSet(session, data);
    default: return CreepSet(session, data);
  }
}

int StatusFinishingVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t*, int32_t) {
  if (session == nullptr || data == nullptr) return -1;
  // Read before the status is known, so the record has to be at least 12 bytes long whatever the
  // id.
  const uint32_t at4 = StatusFieldU32(data, kAt4);
  const uint32_t at8 = StatusFieldU32(data, kAt8);
  switch (statusId) {
    case 15:
    case 18:
    case 20:
    case 21:
    // For these statuses the switch alone decides; lengths and types are not compared.
    case 51: return SwitchVerify(session, statusId, data);
    case 19: return SortVerify(session, data);
    case 28: return RotationVerify(session, data);
    case 58: return ManualTrayVerify(session, data);
    case 62: return IndexVerify(session, data);
    case 64:
    case 65: return CoverVerify(session, CoverOf(statusId), data);
    case 68:
      // A record with the switch off passes without a look at the corner, which the set does not
      // write in that case either.
      if (SwitchField(data) == 0) return 1;
      return (On(session, Item::zdmFunc2SelectEdgeCorner) && Value(session, Item::zdmCornerPosi) == at4) ? 1 : -1;
    case 69: return Value(session, Item::zdmFuncSelectMarginOverlap) == at4 ? 1 : -1;
    case 70:
      if (Value(session, Item::zdmFuncSelectCrops) != at4) return -1;
      return (at4 != 1 || Value(session, Item::zdmFuncSelectCropsFirst) == at8) ? 1 : -1;
    case 71:
      // Compared in tenths of a millimetre, the record's unit, after converting the stored dots
      // back.
      return (TenthsMm(Value(session, Item::zdmCreepMarginInside)) == at4 &&
              TenthsMm(Value(session, Item::zdmCreepMarginOutside)) == at8)
                 ? 1
                 : -1;
    case 73: return Value(session, Item::zdmFunc2SelectPageSeparation) == at4 ? 1 : -1;
    case 79:
      if (ApiGetStatusSwitchItem(79, nullptr) == 0) return -1;
      // A type of 255 passes outright; for any other type it is enough that folding is on.
      return (at4 == kFoldingOff || On(session, Item::zdmFunc2SelectFolding)) ? 1 : -1;
    default: return -1;
  }
}

int32_t StatusFinishingGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version) {
  // Only the session must be given: a null buffer is a question for the size.
  if (session == nullptr) return -1;
  if (statusId == 19 || statusId == 28) {
    // Version 0 passes the level check by its empty row and fills the fields
    // of version 1; status 19 answers the row's size (0 for version 0), the
    // rotation record 32 bytes for every version.
    const StatusSizeRow* row = StatusUsableSize(statusId, version);
    if (row == nullptr) return Fail(session, kStatusErrorVersion);
    const auto size = statusId == 19 ? static_cast<int32_t>(row->size) : kStatusPlainSize;
    // The size is answered only after the version has been accepted, so a caller asking for it
    // also learns that a version is not usable.
    if (out == nullptr) return size;
    if (statusId == 19) SortGet(session, out, version);
    else RotationGet(session, out, version);
    return size;
  }
  // Comes before the size answer, so without the function bit a mere question for the size gets -1
  // as well.
  if (statusId == 73 && !ApiHasFuncBits(session, kFuncBitPageSeparation)) return -1;
  if (out == nullptr) return kStatusPlainSize;
  if (const SwitchedValue* row = SwitchedOf(statusId)) {
    StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(session, row->valueItem)));
    StatusPutU32(out, kStatusOnOffOffset, static_cast<uint32_t>(Value(session, row->switchItem)));
    return kStatusPlainSize;
  }
  switch (statusId) {
    case 15: DuplexGet(session, out); break;
    case 18: ShiftGet(session, out); break;
    case 58:
      StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(session, Item::zdmExtOutput2OrientationManualTray)));
      StatusPutU32(out, kAt8, static_cast<uint32_t>(Value(session, Item::zdmOrientationManualTray)));
      break;
    case 62: IndexGet(session, out); break;
    case 64:
    case 65: CoverGet(session, CoverOf(statusId), out); break;
    case 68:
      StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(session, Item::zdmCornerPosi)));
      StatusPutU32(out, kStatusOnOffOffset, static_cast<uint32_t>(Value(session, Item::zdmFunc2SelectEdgeCorner)));
      break;
    case 69: StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(session, Item::zdmFuncSelectMarginOverlap))); break;
    case 70:
      StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(session, Item::zdmFuncSelectCrops)));
      StatusPutU32(out, kAt8, static_cast<uint32_t>(Value(session, Item::zdmFuncSelectCropsFirst)));
      break;
    case 71: {
      // As with the duplex and shift lengths, stored creep values are reported as 0 while the
      // margin switch is off.
      const bool on = On(session, Item::zdmFuncSelectMargin);
      StatusPutU32(out, kAt4, on ? TenthsMm(Value(session, Item::zdmCreepMarginInside)) : 0);
      StatusPutU32(out, kAt8, on ? TenthsMm(Value(session, Item::zdmCreepMarginOutside)) : 0);
      break;
    }
    case 73: StatusPutU32(out, kAt4, static_cast<uint32_t>(Value(session, Item::zdmFunc2SelectPageSeparation))); break;
    case 79: FoldingGet(session, out); break;
    default: return -1;
  }
  return kStatusPlainSize;
}
