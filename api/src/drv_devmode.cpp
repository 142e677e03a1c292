/*
 * Rebuilds, re-validates or merges a session's settings buffer and copies its leading devmode part
 * to the caller. A devmode export resolves the handle, opens the printer for the length of the
 * call, clears the chapter flag and lets the flags choose one path; on success it puts
 * zdmUIModeChange back and hands the buffer out. The steps inside a path depend on their order,
 * because later ones read and correct what earlier ones wrote. The quality exports need no
 * printer: they copy the buffer to the session's snapshot and bring selected items back from it.
 */
#include "api/src/drv_devmode.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "api/src/api_checks.h"
#include "api/src/api_fixups.h"
#include "api/src/api_levels.h"
#include "api/src/drv_session.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_mapping.h"
#include "settings/storage/bidi_query.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/default_presets.h"
#include "settings/storage/env.h"
#include "settings/storage/print_notice.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/setting_lists.h"

namespace {

// Any of these three bits sends ZELTDrvGetDevmodeEx to the plain export. The merge flag is left
// out on purpose of the mask, so flags 9 (1 and 8) build the defaults and ignore the caller's
// devmode.
constexpr int32_t kDevmodeModes = kDevmodeFromDefaults | kDevmodeFromPrinter | kDevmodeRevalidate;
constexpr int32_t kNotificationLevel = 10;
constexpr int32_t kPresetListLevel = 11;
constexpr uint32_t kNotificationLoad = 1;
constexpr int kLoadAllSettings = 1;
constexpr int kCreateFromStored = 0;
constexpr uint32_t kUserEntrySaved = 160;
constexpr int kQualityEntryOfApi = 128;
constexpr int kSyncOnPrinterSave = 3;
constexpr uint32_t kResolution600 = 600;
constexpr uint32_t kResolutionPair600 = 3;
// The model record's driver type 1 takes the locale's paper as the default.
constexpr uint64_t kDriverTypeLocalePaper = 1;
// The smallest caller devmode whose dmFields can be read.
constexpr WORD kDevmodeMinimumSize = offsetof(DEVMODEW, dmOrientation);
constexpr uint32_t kQualityStateBits = kItemStateQualityMask;

// The printer opened by the session's name for one call, closed on every
// way out.
class CallPrinter {
 public:
  explicit CallPrinter(SettingsInstance* session) : session_(session) {
    if (!ApiOpenPrinter(session, &printer_, nullptr)) printer_ = nullptr;
  }
  ~CallPrinter() { ApiClosePrinter(session_, printer_); }
  // Two copies would close the same printer handle twice, so the object cannot be copied.
  CallPrinter(const CallPrinter&) = delete;
  CallPrinter& operator=(const CallPrinter&) = delete;
  bool open() const { return printer_ != nullptr; }
  HANDLE handle() const { return printer_; }

 private:
  SettingsInstance* session_;
  HANDLE printer_ = nullptr;
};

int32_t Fail(SettingsInstance* session, int32_t code) {
  ApiSetLastError(session, code);
  return -1;
}

void ClearChaptersLoaded(SettingsInstance* session) {
  if (session->state != nullptr) session->state->chapterListFlag = 0;
}

// The device query of flag 0x10.
void RefreshFromDevice(SettingsInstance* session) {
  if (BidiIniFlagIsSet(session)) BidiLoadIniSection(session);
  // The default trays are applied after a full query that succeeded; a failed one leaves the trays
  // as they were.
  if (BidiQueryFull(session)) BidiApplyDefaultTrays(session);
}

// Flags 0x20 and 0x40 by the level.
void LoadLevelExtras(SettingsInstance* session, int32_t flags) {
  // A flag below its level is ignored without an error. With flags 0x60 at level 10 the
  // notification capabilities load and the preset list stays; from level 11 both run.
  const int32_t level = ApiGetLevel();
  if (level >= kNotificationLevel && (flags & kDevmodeNotification)) BidiLoadNotificationCaps(session, kNotificationLoad);
  if (level >= kPresetListLevel && (flags & kDevmodePresetList)) ListRebuildPresets(session);
}

// Flag 1: the model's defaults, or the administrator's under the default
// lock (then only the device query and the level extras follow).
bool FromDefaults(SettingsInstance* session, HANDLE printer, int32_t flags) {
  ApiSetLastError(session, kApiErrorNone);
  // Read once, before either branch rewrites the buffer, so that this test and the early return
  // below agree.
  const bool locked = LockIsDefault(session) != 0;
  if (locked) {
    if (!ApiTakeAdminDefaults(session)) return false;
  } else {
    DevmodeBuildDefaults(session);
    ApiSetOSKind(session);
    ApiPrepareDevmode(session, flags);
    PrnFreeFontItems(session);
    BidiRestoreSavedResults(session);
  }
  if (flags & kDevmodeDeviceQuery) RefreshFromDevice(session);
  LoadLevelExtras(session, flags);
  if (locked) return true;
  PrnLoadSettings(printer, kLoadAllSettings, session);
  ApiReadJobValues(session, kJobValuesOfDevmode);
  DevmodeApplyRegionDefaults(session);
  // The locale's paper is written after the stored settings and the region defaults, so it
  // replaces whatever paper they left, and before the re-validation, which then works with the
  // final paper.
  if (session->model != nullptr && session->model->driverType == kDriverTypeLocalePaper)
    ItemSetValue(session, Item::dmPaperSize, session->state->localeDefaultPaper);
  ApiRevalidateSettings(session, nullptr, 0);
  return true;
}

// Flag 2: a new buffer from the printer's stored devmode and items; the old
// one is dropped only once the new one exists.
bool FromPrinter(SettingsInstance* session, HANDLE printer, int32_t flags) {
  ApiSetLastError(session, kApiErrorNone);
  uint8_t* fresh = DevmodeCreateDefault(session, kCreateFromStored);
  if (fresh == nullptr) return false;
  // Runs while session->buffer is still the old buffer; after the swap the session's items belong
  // to the new one.
  PrnFreeFontItems(session);
  uint8_t* old = session->buffer;
  session->buffer = fresh;
  if (old != nullptr) {
    // The arrays go first: once the buffer is zeroed, the pointers to them are gone.
    InstFreeBufferArrays(old, true);
    std::memset(old, 0, SettingsBufferSize());
    MemFree(old);
  }
  BidiRestoreSavedResults(session);
  ApiPrepareDevmode(session, flags);
  if (flags & kDevmodeDeviceQuery) RefreshFromDevice(session);
  LoadLevelExtras(session, flags);
  ApiResetShiftDefaults(session);
  if (ItemGetValue(session, Item::zdmFuncSelectMargin) == 0) ApiResetMarginItems(session);
  ApiReadJobValues(session, kJobValuesOfDevmode);
  // Both marks describe the present call, not the time the settings were stored, so they are
  // written over whatever the new buffer brought along.
  InstSetTse(session, static_cast<uint8_t>(EnvIsTerminalServer(printer) != 0 ? 1 : 0));
  InstSetAdmin(session, static_cast<uint8_t>(EnvIsAdministrator() != 0 ? 1 : 0));
  ApiRevalidateSettings(session, nullptr, 0);
  return true;
}

// Flag 4: the current settings re-validated.
void Revalidate(SettingsInstance* session, int32_t flags) {
  ApiPrepareDevmode(session, flags);
  LoadLevelExtras(session, flags);
  if (StatusResolutionKind(session) == 1) ApiApplyResolutionPair(session);
  // Width, height and the pair code have to change together. The sync then carries them into the
  // public devmode, so the re-validation that follows starts from 600 and not from the earlier
  // resolution.
  if (ApiResolutionNeedsReset(session)) {
    ItemSetValue(session, Item::zdmDstResolutionW, kResolution600);
    ItemSetValue(session, Item::zdmDstResolutionH, kResolution600);
    ItemSetValue(session, Item::zdmDstResolutionBoth, kResolutionPair600);
    DevmodeSyncPublicFromItems(InstGetSettingsBuffer(session), session, kSyncOnPrinterSave);
  }
  ApiRevalidateSettings(session, nullptr, 0);
  // Comes after the re-validation so that the corrected settings are saved. Both items must match:
  // use 1 with entry 160 saves entry 128, while use 1 with entry 33 saves nothing.
  if (ItemGetValue(session, Item::zdmUseUserMacro) == 1 &&
      ItemGetValue(session, Item::zdmUserPrintMacro) == kUserEntrySaved)
    ListSaveQuality(session, kQualityEntryOfApi);
}

// A null out is a valid way to ask for the size, though the settings have been rebuilt by then.
// The settings buffer is longer than the devmode; just its first DevmodeTotalSize() bytes go out,
// and the caller's block must hold them.
int32_t HandOut(SettingsInstance* session, void* out) {
  const uint8_t* buffer = InstGetSettingsBuffer(session);
  if (buffer == nullptr) return Fail(session, kApiErrorInternal);
  if (out != nullptr) std::memcpy(out, buffer, DevmodeTotalSize());
  return static_cast<int32_t>(DevmodeTotalSize());
}

}  // namespace

int ApiTakeAdminDefaults(SettingsInstance* session) {
  if (session == nullptr || session->state == nullptr || session->buffer == nullptr ||
      session->state->lockDefault == nullptr)
    return 0;
  if (!DevmodeBuildAdminDefaults(session)) return 0;
  // The arrays stay with their element counts: a count of the copy beside
  // an array of the current buffer would be read past the array's end.
  uint8_t slots[std::size(kItemPointerSlots) * kItemPointerSlotSize];
  // Slots and counts are both taken before the whole-buffer copy below overwrites them. The slots
  // are one block of raw bytes, while the counts are items of their own and are read one by one.
  uint64_t counts[std::size(kItemPointerSlots)] = {};
  std::memcpy(slots, session->buffer + kItemPointerSlotOffset, sizeof slots);
  for (size_t i = 0; i < std::size(kItemPointerSlots); ++i)
    counts[i] = ItemGetValue(session, kItemPointerSlots[i].countItemId);
  std::memcpy(session->buffer, session->state->lockDefault, SettingsBufferSize());
  std::memcpy(session->buffer + kItemPointerSlotOffset, slots, sizeof slots);
  // If the current buffer has a two-row list and the administrator's copy counts five, the buffer
  // ends with its own pointer and a count of 2.
  for (size_t i = 0; i < std::size(kItemPointerSlots); ++i)
    ItemWriteIn(session->buffer, ItemFind(session, kItemPointerSlots[i].countItemId), counts[i]);
  return 1;
}

int ApiBuildDefaultDevmode(SettingsInstance* session, HANDLE printer, int32_t flags) {
  if (session == nullptr || printer == nullptr) return 0;
  const uint64_t uiModeChange = ItemGetValue(session, Item::zdmUIModeChange);
  ClearChaptersLoaded(session);
  // FromDefaults does not test the mode bit itself but passes the flags on to ApiPrepareDevmode,
  // so the bit is added for callers that give extras alone. A failure leaves the mode item as the
  // build left it and returns 0.
  if (!FromDefaults(session, printer, flags | kDevmodeFromDefaults)) return 0;
  ItemSetValue(session, Item::zdmUIModeChange, uiModeChange);
  return 1;
}

ZELT_EXPORT int32_t ZELTDrvGetDevmode(uint32_t handle, int32_t flags, void* out) {
  SettingsInstance* session = ApiSessionFromHandle(handle);
  if (session == nullptr) return -1;
  CallPrinter printer(session);
  if (!printer.open()) return Fail(session, kApiErrorInternal);
  const uint64_t uiModeChange = ItemGetValue(session, Item::zdmUIModeChange);
  ClearChaptersLoaded(session);
  // The lowest mode bit wins: flags 3 build from the defaults and flags 6 from the printer. A call
  // without a mode is refused here, after the printer was opened and the chapter flag cleared.
  if (flags & kDevmodeFromDefaults) {
    if (!FromDefaults(session, printer.handle(), flags)) return Fail(session, kApiErrorInternal);
  } else if (flags & kDevmodeFromPrinter) {
    if (!FromPrinter(session, printer.handle(), flags)) return Fail(session, kApiErrorInternal);
  } else if (flags & kDevmodeRevalidate) {
    Revalidate(session, flags);
  } else {
    return Fail(session, kApiErrorUnknownMode);
  }
  ItemSetValue(session, Item::zdmUIModeChange, uiModeChange);
  return HandOut(session, out);
}

ZELT_EXPORT int32_t ZELTDrvGetDevmodeEx(uint32_t handle, int32_t flags, void* out, const void* in) {
  if (flags & kDevmodeModes) return ZELTDrvGetDevmode(handle, flags, out);
  SettingsInstance* session = ApiSessionFromHandle(handle);
  if (session == nullptr) return -1;
  CallPrinter printer(session);
  if (!printer.open()) return Fail(session, kApiErrorInternal);
  ClearChaptersLoaded(session);
  // Compared for equality, so the merge takes no extras: 8 is accepted and 0x18 is refused as an
  // unknown mode.
  if (flags != kDevmodeMergeCaller) return Fail(session, kApiErrorUnknownMode);
  if (in == nullptr) return Fail(session, kApiErrorNoDevmode);
  // The caller's devmode comes without a length: its own size fields give
  // it, read one by one; the merge refuses sizes that do not add up.
  const auto* incoming = static_cast<const uint8_t*>(in);
  // Copied bytewise because the caller's pointer may not be aligned. dmSize is checked before
  // dmDriverExtra is read: the limit of 76 bytes covers both fields and dmFields.
  WORD size = 0;
  WORD extra = 0;
  std::memcpy(&size, incoming + offsetof(DEVMODEW, dmSize), sizeof size);
  if (size < kDevmodeMinimumSize) return Fail(session, kApiErrorNoDevmode);
  std::memcpy(&extra, incoming + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  // The sum is made in size_t, so two WORDs cannot wrap. A full driver devmode gives 220 + 1016 =
  // 1236.
  ApiRevalidateSettings(session, incoming, static_cast<size_t>(size) + extra);
  // Taken after the merge, unlike in the plain export, so a value that came in with the caller's
  // devmode is the one kept through the steps below.
  const uint64_t uiModeChange = ItemGetValue(session, Item::zdmUIModeChange);
  ApiPrepareDevmode(session, flags);
  ApiResetShiftDefaults(session);
  if (ItemGetValue(session, Item::zdmFuncSelectMargin) == 0) ApiResetMarginItems(session);
  ApiReadJobValues(session, kJobValuesOfDevmode);
  ApiRevalidateSettings(session, nullptr, 0);
  ItemSetValue(session, Item::zdmUIModeChange, uiModeChange);
  return HandOut(session, out);
}

ZELT_EXPORT int32_t ZELTDrvSaveQualityData(uint32_t handle) {
  SettingsInstance* session = ApiSessionFromHandle(handle);
  DrvApiState* st = ApiSessionState(session);
  const uint8_t* buffer = InstGetSettingsBuffer(session);
  if (st == nullptr || st->qualitySnapshot == nullptr || buffer == nullptr) return 0;
  // The whole buffer is kept, though the restore reads back just the quality items and three macro
  // items.
  std::memcpy(st->qualitySnapshot, buffer, SettingsBufferSize());
  return 1;
}

ZELT_EXPORT int32_t ZELTDrvRestoreQualityData(uint32_t handle) {
  SettingsInstance* session = ApiSessionFromHandle(handle);
  DrvApiState* st = ApiSessionState(session);
  if (st == nullptr || st->qualitySnapshot == nullptr || session->items == nullptr) return 0;
  // Reads the item's value out of the snapshot and writes it to the current buffer. An item the
  // model does not have arrives as null and is skipped.
  const auto restore = [&](SettingItem* item) {
    if (item != nullptr) ItemWriteCurrent(session, item, ApiReadItemFromBuffer(session, item, st->qualitySnapshot));
  };
  for (uint32_t row = 0; row < session->itemCount; ++row) {
    if (session->items[row].stateBits & kQualityStateBits) restore(&session->items[row]);
  }
  // These three come back whatever their state bits say, so the macro selection returns together
  // with the values it belongs to.
  for (uint16_t id : {Item::zdmPrintMacro, Item::zdmBalanceMacro, Item::zdmUseUserMacro}) restore(ItemFind(session, id));
  return 1;
}
