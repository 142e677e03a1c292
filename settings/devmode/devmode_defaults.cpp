// Default settings of an instance, the administrator's default section and
// the locale defaults.
#include "settings/devmode/devmode_defaults.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/types.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/devmode/field_sync.h"
#include "settings/devmode/item_defaults.h"
#include "settings/model/item_names.h"
#include "settings/storage/language_codes.h"
#include "settings/devmode/public_merge.h"
#include "settings/model/condition_eval.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/admin_locks.h"
#include "settings/storage/env.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/stamps_free_sizes.h"
#include "settings/storage/stored_items.h"

namespace {

constexpr uint32_t kFirstWorkItem = 723;
// The value-domain list of the font-list items (10004 to 10009).
constexpr int kFontListDomain = 2;
// The option codes of zdmPresetNo: 118 none, 119 to 134 the presets 0 to 15.
constexpr int64_t kPresetFirstCode = 119;
constexpr int64_t kPresetSlots = 16;
// Job passwords: they travel only in a job's devmode.
constexpr uint32_t kJobPasswordItems[] = {207, 208, 610, 682};
constexpr WCHAR kDefaultSectionSuffix[] = u".DefaultSection";
// Counts the terminator, so a section name has at most 260 characters.
constexpr int kSectionChars = 261;

// Items the administrator's locks keep through the model-default pass:
// {lock item, locked item}.
struct LockedItem {
  // Called only for the item being reset, and non-zero means that the item keeps its current
  // value.
  int (*isLocked)(const SettingsInstance*);
  uint32_t item;
};
constexpr LockedItem kLockedItems[] = {
    {LockIsTray, 13},        {LockIsMedia, 54},     {LockIsNupKind, 91},    {LockIsDuplex, 58},
    {LockIsPrintType, 689},  {LockIsResolution, 10434}, {LockIsColor, 15},
};

// Falls back to ModelGetRecord when there is no instance or it has no model attached, so callers
// can use the result without a check.
const ModelRecord& Record(const SettingsInstance* inst) {
  return inst != nullptr && inst->model != nullptr ? *inst->model : *ModelGetRecord();
}

// The precondition of nearly every function here: with any of the three missing they return
// without touching anything.
bool Ready(const SettingsInstance* inst) { return inst != nullptr && inst->state != nullptr && inst->buffer != nullptr; }

// The public part is worked on as a copy, which avoids reading a raw byte buffer through a
// DEVMODEW pointer. Changes count only once WritePublic has put the copy back.
DEVMODEW ReadPublic(const uint8_t* buffer) {
  DEVMODEW dm;
  std::memcpy(&dm, buffer, sizeof dm);
  return dm;
}

void WritePublic(uint8_t* buffer, const DEVMODEW& dm) { std::memcpy(buffer, &dm, sizeof dm); }

// Takes the buffer separately from the instance, so that a devmode can be cleared while it is
// still a local copy. Items that the instance lacks, or that have no address in the buffer, are
// skipped.
void ClearJobPasswords(SettingsInstance* inst, uint8_t* buffer) {
  for (uint32_t id : kJobPasswordItems) {
    const SettingItem* item = ItemFind(inst, id);
    if (item == nullptr) continue;
    if (uint8_t* at = ItemAddrIn(buffer, item)) std::memset(at, 0, ItemLength(item));
  }
}

void SetDriverVersionText(SettingsInstance* inst) {
  const WCHAR* text = Record(inst).modelDescVersion;
  if (SettingItem* item = ItemFind(inst, Item::wdmDriverVersion)) ItemSetString(inst, item, text != nullptr ? text : u"");
}

void SetHelpLanguage(SettingsInstance* inst) {
  const uint16_t lang = LangIdFromHelpFile(inst);
  ItemSetValue(inst, Item::zdmLanguageID, lang);
  ItemSetValue(inst, Item::zdmDspLanguageID, lang);
}

// The item's model default, written as an option code or, for a text item,
// as the resource string of that number.
void WriteModelDefault(SettingsInstance* inst, const SettingItem* item) {
  const uint32_t id = static_cast<uint32_t>(item->id);
  ItemSetCodeOrString(inst, id, ModelFeatureDefault(static_cast<uint16_t>(id), inst));
}

// ---- Field chain helpers ----

uint16_t FeatureType(uint16_t id, const SettingsInstance* inst) {
  // Looks the feature up first and gives 0 when the model lacks it, so callers can test the type
  // without a separate presence check.
  return ModelFindFeature(id, inst) != nullptr ? ModelFeatureType(id, inst) : 0;
}

// Both bounds are inclusive and are copied out bytewise, since the option record is raw data. A
// feature without a record counts as out of range, which sends the caller to the model default.
bool InNumericRange(uint16_t id, SettingsInstance* inst, int64_t value) {
  const uint8_t* record = ModelFeatureOptions(id, inst, nullptr);
  if (record == nullptr) return false;
  int32_t lo = 0, hi = 0;
  std::memcpy(&lo, record + kModelNumericMinOffset, sizeof lo);
  std::memcpy(&hi, record + kModelNumericMaxOffset, sizeof hi);
  return value >= lo && value <= hi;
}

// The negative values are the Windows quality levels, from DMRES_HIGH (-4) to DMRES_DRAFT (-1);
// positive values are dots per inch.
bool IsQualityLevel(int64_t v) { return v >= -4 && v <= -1; }

void SetFlag(DEVMODEW& dm, DWORD bit) { dm.dmFields |= bit; }
void ClearFlag(DEVMODEW& dm, DWORD bit) { dm.dmFields &= ~bit; }

// Keeps a quality the model's feature 14 accepts and otherwise takes the record's default. With a
// pick-one feature, 600 and -3 stay while 0 and -5 are replaced. A second call gives the same
// result as the first, which the Y resolution step relies on.
void PrintQualityStep(DEVMODEW& dm, SettingsInstance* inst, const ModelRecord& rec) {
  const uint16_t t = FeatureType(14, inst);
  const int64_t v = dm.dmPrintQuality;
  const bool keep = (t == kFeaturePickOne && (v > 0 || IsQualityLevel(v))) ||
                    (t == kFeatureNumeric && (InNumericRange(14, inst, v) || IsQualityLevel(v)));
  if (!keep) dm.dmPrintQuality = static_cast<short>(rec.defaultPrintQuality);
  SetFlag(dm, DM_PRINTQUALITY);
}

void CopyFormName(DEVMODEW& dm, const WCHAR* name) {
  // Clears the whole field first, so no characters of a longer earlier name remain behind the new
  // terminator.
  std::memset(dm.dmFormName, 0, sizeof dm.dmFormName);
  StrCopyW(dm.dmFormName, CCHFORMNAME, name);
}

// The printer's default section name into out: 1, or 0 when it does not fit.
int DefaultSectionName(SettingsInstance* inst, WCHAR (&out)[kSectionChars]) {
  const WCHAR* printer = IniGetPrinterSection(inst);
  if (printer == nullptr) return 0;
  const size_t a = StrLenW(printer, kSectionChars), b = StrLenW(kDefaultSectionSuffix, kSectionChars);
  // The suffix has 15 characters, so a printer section of 245 still fits (245 + 15 = 260) and one
  // of 246 is refused instead of being cut to a different section name.
  if (a + b > kSectionChars - 1) return 0;
  StrCopyW(out, kSectionChars, printer);
  StrCatW(out, kSectionChars, kDefaultSectionSuffix);
  return 1;
}

// Transfers the default section in one direction with the instance's
// printer section name standing in for the section.
void TransferDefaultSection(SettingsInstance* inst, const WCHAR* section, uint32_t flags) {
  WCHAR ini[MAX_PATH] = {};
  if (const WCHAR* path = PathGetSettingsIni(inst)) StrCopyW(ini, MAX_PATH, path);
  InstanceState& st = *inst->state;
  // SetFileTransferSection gets no section argument, so the printer name in the shared state is
  // swapped for the call and must be put back before anything else uses it. The two item ranges
  // take the section explicitly and can run after the name is restored.
  WCHAR saved[kInstNameChars] = {};
  StrCopyW(saved, kInstNameChars, st.printerName);
  StrCopyW(st.printerName, kInstNameChars, section);
  SetFileTransferSection(inst->printer, ini, flags, inst);
  StrCopyW(st.printerName, kInstNameChars, saved);
  SetFileTransferItemRange(ini, flags, inst, section, Item::zdmServerLogCode, Item::zdmLockDstResolutionBoth);
  SetFileTransferItemRange(ini, flags, inst, section, Item::wdmPrintPostTray1Name, Item::wdmMedia16NameCharSet);
}

// Only empties the slots and frees nothing. Use it on a buffer whose arrays are owned through
// another copy, or they are lost.
void ClearPointerSlots(uint8_t* buffer) {
  for (int i = 0; i < 4; ++i) {
    if (uint8_t* slot = ItemPointerSlotAddress(buffer, i)) std::memset(slot, 0, kItemPointerSlotSize);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Default buffer

uint8_t* DevmodeCreateDefault(SettingsInstance* inst, int mode) {
  // No current buffer is required here, unlike in the functions that test Ready, because a fresh
  // one is put in its place.
  if (inst == nullptr || inst->state == nullptr) return nullptr;
  auto* fresh = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  if (fresh == nullptr) return nullptr;
  // The helpers below work on inst->buffer, so the new buffer stands in for it during the build.
  // Every path from here must reach the line that restores the previous pointer.
  uint8_t* previous = inst->buffer;
  inst->buffer = fresh;
  // Mode 3 always builds from the model; the others take the stored devmode
  // when it is this family's.
  if (mode != 3 && PrnLoadStoredDevmode(inst)) {
    DevmodeSetRegionBases(fresh);
    ClearJobPasswords(inst, fresh);
    // The graphics flavour keeps the work items as they were stored; the other flavours start them
    // from the model again.
    if (SettingsGetFlavour() != SettingsFlavour::Graphics) DevmodeResetWorkItems(inst);
    if (mode == 1) DevmodePullItemsToPublic(fresh, inst, 1);
  } else {
    DevmodeBuildDefaults(inst);
    // Runs in mode 3 as well: a matching stored devmode still replaces the driver devmode at the
    // start of the buffer that was just built. Settings behind that part keep their built values.
    DevmodeTakeStoredDevmode(inst);
  }
  inst->buffer = previous;
  return fresh;
}

void DevmodeBuildDefaults(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  // The order matters: the field chain reads the sizes, versions and items already in the buffer,
  // and the context flags read two item values, so the model defaults have to be in place first.
  DevmodeApplyModelDefaults(inst);
  SetDriverVersionText(inst);
  DevmodeBuildPublicFields(inst->buffer, kPublicFieldsChain, inst);
  DevmodeCompleteDefaults(inst->buffer, inst);
  InstInitContextFlags(inst);
  SetHelpLanguage(inst);
}

namespace {

// The items of the font-list domain, looked up once for a whole pass over
// the items: most items lie outside the domain's range.
class FontListItems {
 public:
  FontListItems() : row_(ModelGetValueDomainByIndex(kFontListDomain)) {
    if (row_ == nullptr || row_->values == nullptr) return;
    for (int32_t i = 0; i < row_->count; ++i) {
      // The first value seeds both bounds. Starting from the initial 0 would leave the lower bound
      // at 0 and let nearly every smaller id through to the scan.
      low_ = i == 0 ? row_->values[i] : std::min(low_, row_->values[i]);
      high_ = i == 0 ? row_->values[i] : std::max(high_, row_->values[i]);
    }
  }
  bool Holds(int32_t id) const {
    // The bounds reject most ids with two comparisons; the scan then settles ids that lie between
    // them but are not in the list.
    if (row_ == nullptr || row_->values == nullptr || row_->count <= 0 || id < low_ || id > high_) return false;
    for (int32_t i = 0; i < row_->count; ++i) {
      if (row_->values[i] == id) return true;
    }
    return false;
  }

 private:
  const ValueDomainEntry* row_;
  int32_t low_ = 0;
  int32_t high_ = 0;
};

}  // namespace

void DevmodeApplyModelDefaults(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  DevmodeWritePrivateHeader(inst->buffer, inst);
  // The first resource string a text default loads fixes the instance's
  // resource module, and with it the language: the help language is in
  // place before the pass, and the pass leaves the two language items alone.
  SetHelpLanguage(inst);
  // The printer-interface DLL's pass does not spare the locked items.
  const bool spareLocked = SettingsGetFlavour() != SettingsFlavour::Interface;
  // Built once before the loop, so the domain is not looked up again for each item.
  const FontListItems fontLists;
  for (uint32_t row = 0; row < inst->itemCount; ++row) {
    SettingItem* item = &inst->items[row];
    const uint32_t id = static_cast<uint32_t>(item->id);
    if (fontLists.Holds(static_cast<int32_t>(id))) continue;  // the font lists
    if (id == Item::zdmLanguageID || id == Item::zdmDspLanguageID) continue;
    if (id == kItemPointerArray) continue;     // owns an allocated array
    if (spareLocked) {
      bool locked = false;
      // The id is compared first, so a lock is queried only for the item it guards and not once
      // per row.
      for (const LockedItem& l : kLockedItems) locked = locked || (l.item == id && l.isLocked(inst));
      if (locked) continue;
    }
    if (id == Item::zdmPresetNo) {
      // The stored value is the preset's index (option code - 119); a model
      // whose default names no preset (no preset feature: default 0) starts
      // with none, -1 (option code 118), never the default less 119.
      const int64_t def = static_cast<int64_t>(ModelFeatureDefault(static_cast<uint16_t>(id), inst));
      // Default 119 gives index 0, 121 gives 2 and 134 gives 15; 118, 135 and 0 all give -1.
      const int64_t index = def >= kPresetFirstCode && def < kPresetFirstCode + kPresetSlots ? def - kPresetFirstCode : -1;
      ItemWriteCurrent(inst, item, static_cast<uint64_t>(index));
      continue;
    }
    WriteModelDefault(inst, item);
  }
  SetHelpLanguage(inst);
  // These items are set after the loop because the loop writes a model default to every item it
  // does not skip and would overwrite them.
  WCHAR face[64] = {};
  FontGetDefaultFace(inst, face);
  if (SettingItem* item = ItemFind(inst, Item::zdmHFFontName)) ItemSetString(inst, item, face);
  if (SettingItem* item = ItemFind(inst, Item::zdmCopyProtectFontName)) ItemSetString(inst, item, face);
  ItemSetAuthCharsets(inst, 3);
  ItemLoadDriverId(inst);
  ItemSetCharsetFromAcp(inst, Item::zdmCharSet);
}

void DevmodeResetWorkItems(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  for (uint32_t row = 0; row < inst->itemCount; ++row) {
    SettingItem* item = &inst->items[row];
    // Both conditions must hold: an item from 723 on that lies in another region keeps its value,
    // as does a region 3 item with a lower id.
    if (item->id < kFirstWorkItem || ItemRegion(item) != 3) continue;
    WriteModelDefault(inst, item);
  }
  // The loop may just have given this item its model default, so the version text is written last.
  SetDriverVersionText(inst);
}

int DevmodeTakeStoredDevmode(SettingsInstance* inst) {
  if (!Ready(inst)) return 0;
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(inst->printer, 2);
  if (info == nullptr) return 0;
  int taken = 0;
  const DEVMODEW* stored = info->pDevMode;
  // The stored devmode is compared with the header already in the current buffer, so that header
  // must be filled before this call. With a zeroed buffer the sizes and version cannot match and
  // nothing is taken.
  const DEVMODEW cur = ReadPublic(inst->buffer);
  // Only a devmode of exactly this buffer's sizes is read, so the copy never
  // runs past the stored block.
  if (stored != nullptr && stored->dmDriverVersion != 0 && stored->dmSize == kDevmodePublicSize &&
      stored->dmDriverExtra == kDevmodePrivateSize && stored->dmDriverVersion == cur.dmDriverVersion &&
      stored->dmSize == cur.dmSize && stored->dmDriverExtra == cur.dmDriverExtra) {
    std::array<uint8_t, kDriverDevmodeSize> copy{};
    std::memcpy(copy.data(), stored, copy.size());
    // Validation and clean-up work on the local copy, so a stored devmode with a bad private part
    // leaves the current buffer as it was, and job passwords never reach it.
    if (DevmodeIsPrivateValid(copy.data())) {
      DevmodeSetRegionBases(copy.data());
      ClearJobPasswords(inst, copy.data());
      std::memcpy(inst->buffer, copy.data(), copy.size());
      taken = 1;
    }
  }
  // The stored pointer comes from this block, so it is freed only after the last read through it.
  GlobalFree(info);
  return taken;
}

void InstInitContextFlags(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  // Only the printer-interface flavour asks for the companions; the others record both as not
  // installed.
  if (SettingsGetFlavour() == SettingsFlavour::Interface) {
    InstSetPreviewInstalled(inst, PrnIsCompanionInstalled(8, inst) ? 1 : 0);
    InstSetPlyfoldInstalled(inst, PrnIsCompanionInstalled(2, inst) ? 1 : 0);
  } else {
    InstSetPreviewInstalled(inst, 0);
    InstSetPlyfoldInstalled(inst, 0);
  }
  InstSetCallSrc(inst, 1);
  InstSetOsKind(inst, EnvIsNt5OrLater() ? 2 : 1);
  InstSetBatchInst(inst, 1);
  InstSetPrintLog(inst, 0);
  InstSetBiDirect(inst, 0);
  InstSetNoPermission(inst, 0);
  // This flag and the user code flag below are derived from items, so the items need their
  // defaults before this function runs.
  InstSetPresentUiMode(inst, ItemGetValue(inst, Item::zdmUIModeChange) != 0 ? 1 : 0);
  InstSetBidiSupport(inst, PrnIsBidiEnabled(inst) ? 1 : 0);
  InstSetServerClientMode(inst, PrnIsRemote(inst) ? 1 : 0);
  InstSetUserCodeFix(inst, ItemGetValue(inst, Item::zdmLogCodeUse) != 0 ? 1 : 0);
  InstSetUserCodeGet(inst, 0);
  InstSetPropertyType(inst, 0);
  InstSetUserCodeDll(inst, 0);
  InstSetTse(inst, EnvIsTerminalServerCached(inst->printer) ? 1 : 0);
  InstSetAdmin(inst, EnvCheckAdministrator(inst) ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Public fields

void DevmodeBuildPublicFields(uint8_t* buffer, int kind, SettingsInstance* inst) {
  // The buffer argument is written only by the direct kind. The chain and rebuild kinds work on
  // the instance's current buffer, so pass that same buffer with them.
  if (!Ready(inst) || buffer == nullptr) return;
  if (kind == kPublicFieldsChain) {
    DevmodeDefaultFieldChain(inst);
    return;
  }
  if (kind == kPublicFieldsRebuild) {
    // Rebuild lays the stored devmode over the model defaults and runs the chain last, so that
    // stored values the model does not allow are replaced too.
    DevmodeApplyModelDefaults(inst);
    DevmodeTakeStoredDevmode(inst);
    DevmodeDefaultFieldChain(inst);
    return;
  }
  // Any kind other than chain and rebuild ends up here and overwrites the fields without looking
  // at their old values.
  const ModelRecord& rec = Record(inst);
  DEVMODEW dm = ReadPublic(buffer);
  dm.dmSpecVersion = static_cast<WORD>(rec.specVersion);
  dm.dmDriverVersion = static_cast<WORD>(rec.driverVersion);
  dm.dmSize = kDevmodePublicSize;
  dm.dmDriverExtra = kDevmodePrivateSize;
  // Replaces all flags at once, so the flag changes for single fields have to follow it.
  dm.dmFields = static_cast<DWORD>(rec.defaultFields);
  dm.dmOrientation = static_cast<short>(rec.defaultOrientation);
  SetFlag(dm, DM_ORIENTATION);
  dm.dmPaperSize = static_cast<short>(rec.defaultPaperSize);
  SetFlag(dm, DM_PAPERSIZE);
  dm.dmPaperLength = 0;
  dm.dmPaperWidth = 0;
  // With no custom length or width flagged, the paper size number alone describes the paper.
  ClearFlag(dm, DM_PAPERLENGTH | DM_PAPERWIDTH);
  dm.dmScale = static_cast<short>(rec.defaultScale);
  dm.dmCopies = static_cast<short>(rec.defaultCopies);
  dm.dmDefaultSource = static_cast<short>(rec.defaultSource);
  dm.dmPrintQuality = static_cast<short>(rec.defaultPrintQuality);
  SetFlag(dm, DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY);
  // No flag is set for colour: DM_COLOR stays as the record's default fields have it. The same
  // goes for scale, Y resolution and collate.
  dm.dmColor = static_cast<short>(rec.defaultColor);
  dm.dmDuplex = static_cast<short>(rec.defaultDuplex);
  SetFlag(dm, DM_DUPLEX);
  dm.dmYResolution = static_cast<short>(rec.defaultYResolution);
  dm.dmTTOption = static_cast<short>(rec.defaultTTOption);
  SetFlag(dm, DM_TTOPTION);
  dm.dmCollate = static_cast<short>(rec.defaultCollate);
  if (rec.defaultFormName != nullptr) {
    CopyFormName(dm, rec.defaultFormName);
    // The default name is filled in but not flagged, so the form is selected by the paper size and
    // not by name.
    ClearFlag(dm, DM_FORMNAME);
  }
  dm.dmICMMethod = static_cast<DWORD>(rec.defaultICMMethod);
  dm.dmICMIntent = static_cast<DWORD>(rec.defaultICMIntent);
  dm.dmMediaType = static_cast<DWORD>(rec.defaultMediaType);
  dm.dmDitherType = static_cast<DWORD>(rec.defaultDitherType);
  dm.dmLogPixels = 0;
  dm.dmBitsPerPel = 0;
  dm.dmPelsWidth = 0;
  dm.dmPelsHeight = 0;
  dm.dmDisplayFlags = 0;
  dm.dmDisplayFrequency = 0;
  dm.dmPanningWidth = 0;
  dm.dmPanningHeight = 0;
  WritePublic(buffer, dm);
}

// Each step keeps the current value when the model has the matching feature, of the expected type,
// and the value is acceptable; otherwise it takes the record's default. The steps share one local
// copy and some read fields that earlier steps settled, so their order counts. Nothing reaches the
// buffer before the final write.
void DevmodeDefaultFieldChain(SettingsInstance* inst) {
  if (!Ready(inst)) return;
  const ModelRecord& rec = Record(inst);
  DEVMODEW dm = ReadPublic(inst->buffer);
  const auto has = [inst](uint16_t id) { return ModelFindFeature(id, inst) != nullptr; };

  if (!has(2)) dm.dmSpecVersion = static_cast<WORD>(rec.specVersion);
  if (!has(3)) dm.dmDriverVersion = static_cast<WORD>(rec.driverVersion);
  if (!has(4)) dm.dmSize = kDevmodePublicSize;
  if (!has(5)) dm.dmDriverExtra = kDevmodePrivateSize;
  // Comes before the steps below because it may replace every flag, which they then adjust.
  if (!has(6)) dm.dmFields = static_cast<DWORD>(rec.defaultFields);

  if (!(FeatureType(7, inst) == kFeaturePickOne && (dm.dmOrientation == 1 || dm.dmOrientation == 2))) {
    dm.dmOrientation = static_cast<short>(rec.defaultOrientation);
  }
  SetFlag(dm, DM_ORIENTATION);

  const int32_t paper = dm.dmPaperSize;
  // 1 to 118 are the Windows standard papers and 256 upwards are driver-defined sizes. So 9 and
  // 300 are kept, while 0, 119 and 255 give the default.
  if (!(FeatureType(8, inst) == kFeaturePickPage && ((paper >= 1 && paper <= 118) || paper >= 256))) {
    dm.dmPaperSize = static_cast<short>(rec.defaultPaperSize);
  }
  SetFlag(dm, DM_PAPERSIZE);

  // Custom length and width: a positive value keeps its flag only beside a
  // positive partner; 0 stays as it is.
  const auto side = [&](uint16_t id, short& value, short partner, DWORD bit, uint64_t def) {
    // Length 2970 beside width 2100 sets the flag; beside width 0 the length is kept but its flag
    // is cleared. A negative value takes the default and loses its flag.
    if (FeatureType(id, inst) == kFeatureNumeric && value > 0) {
      if (partner > 0) SetFlag(dm, bit);
      else ClearFlag(dm, bit);
    } else if (FeatureType(id, inst) == kFeatureNumeric && value == 0) {
    } else {
      value = static_cast<short>(def);
      ClearFlag(dm, bit);
    }
  };
  side(9, dm.dmPaperLength, dm.dmPaperWidth, DM_PAPERLENGTH, rec.defaultPaperLength);
  // The width is judged against the length as the call above left it, which may already be the
  // default and not the original value.
  side(10, dm.dmPaperWidth, dm.dmPaperLength, DM_PAPERWIDTH, rec.defaultPaperWidth);

  {
    const uint16_t t = FeatureType(11, inst);
    // A pick-one scale only has to be positive, a numeric one must lie in the model's range.
    // DM_SCALE is not touched in either case.
    if (!((t == kFeaturePickOne && dm.dmScale > 0) || (t == kFeatureNumeric && InNumericRange(11, inst, dm.dmScale)))) {
      dm.dmScale = static_cast<short>(rec.defaultScale);
    }
  }
  // The test for more than 0 is separate, so a model range that starts at 0 does not let 0 copies
  // be kept.
  if (!(FeatureType(12, inst) == kFeatureNumeric && InNumericRange(12, inst, dm.dmCopies) && dm.dmCopies > 0)) {
    dm.dmCopies = static_cast<short>(rec.defaultCopies);
  }
  SetFlag(dm, DM_COPIES);

  const int32_t source = dm.dmDefaultSource;
  // 1 to 15 are the Windows standard bins and 256 upwards are driver-defined ones, so 0 and 16 to
  // 255 give the default.
  if (!(FeatureType(13, inst) == kFeaturePickSlot && ((source >= 1 && source <= 15) || source >= 256))) {
    dm.dmDefaultSource = static_cast<short>(rec.defaultSource);
  }
  SetFlag(dm, DM_DEFAULTSOURCE);

  PrintQualityStep(dm, inst, rec);

  // The flag is set only for a value that is kept; the default leaves it as it was.
  if (FeatureType(15, inst) == kFeaturePickOne && dm.dmColor > 0) SetFlag(dm, DM_COLOR);
  else dm.dmColor = static_cast<short>(rec.defaultColor);

  {
    const uint16_t t = FeatureType(16, inst);
    if (!((t == kFeaturePickOne || t == kFeatureBoolean) && dm.dmDuplex > 0)) {
      dm.dmDuplex = static_cast<short>(rec.defaultDuplex);
    }
    SetFlag(dm, DM_DUPLEX);
  }

  {
    const uint16_t t = FeatureType(17, inst);
    // Three outcomes: an accepted value is kept and flagged; without feature 14 the record's
    // default is used; with feature 14 the print quality is copied, so a quality of 600 gives 600
    // on both axes. The last two do not set DM_YRESOLUTION.
    if ((t == kFeaturePickOne && dm.dmYResolution > 0) ||
        (t == kFeatureNumeric && InNumericRange(17, inst, dm.dmYResolution))) {
      SetFlag(dm, DM_YRESOLUTION);
    } else if (!has(14)) {
      dm.dmYResolution = static_cast<short>(rec.defaultYResolution);
    } else {
      PrintQualityStep(dm, inst, rec);
      dm.dmYResolution = dm.dmPrintQuality;
    }
  }

  if (!(FeatureType(18, inst) == kFeaturePickOne && dm.dmTTOption > 0)) {
    dm.dmTTOption = static_cast<short>(rec.defaultTTOption);
  }
  SetFlag(dm, DM_TTOPTION);

  if (DevmodeIsCollateSupported(inst)) {
    // A set DM_COLLATE means the choice was already made and is kept. Otherwise it comes from the
    // sort item, which therefore needs its value before the chain runs.
    if ((dm.dmFields & DM_COLLATE) == 0) {
      dm.dmCollate = ItemGetValue(inst, Item::zdmFuncSelectSort) != 0 ? 1 : 0;
      SetFlag(dm, DM_COLLATE);
    }
  } else {
    dm.dmCollate = 0;
    ClearFlag(dm, DM_COLLATE);
  }

  // An empty name is never flagged. The default name may be filled in instead, but only as an
  // unflagged value.
  if (has(20) && dm.dmFormName[0] != 0) {
    SetFlag(dm, DM_FORMNAME);
  } else {
    if (rec.defaultFormName != nullptr) CopyFormName(dm, rec.defaultFormName);
    ClearFlag(dm, DM_FORMNAME);
  }

  // 0 counts as not set and takes the default, with the flag left alone. A bit of 0 means the
  // field has no flag to set, as used for the media type.
  const auto pickOne = [&](uint16_t id, DWORD& value, DWORD bit, uint64_t def) {
    if (FeatureType(id, inst) == kFeaturePickOne && value != 0) {
      if (bit != 0) SetFlag(dm, bit);
    } else {
      value = static_cast<DWORD>(def);
    }
  };
  pickOne(27, dm.dmICMMethod, DM_ICMMETHOD, rec.defaultICMMethod);
  pickOne(28, dm.dmICMIntent, DM_ICMINTENT, rec.defaultICMIntent);
  pickOne(29, dm.dmMediaType, 0, rec.defaultMediaType);
  pickOne(30, dm.dmDitherType, DM_DITHERTYPE, rec.defaultDitherType);
  // Puts all the steps' results into the buffer in one go.
  WritePublic(inst->buffer, dm);
}

void DevmodeCompleteDefaults(uint8_t* buffer, SettingsInstance* inst) {
  if (!Ready(inst) || buffer == nullptr) return;
  // The per-item defaults are written first, because the public fields are then derived from the
  // items.
  DevmodeApplyDefaultTable(buffer, inst, kDefaultModeWrite);
  DevmodePullItemsToPublic(buffer, inst, 1);
  DevmodeWriteCommonBlockHead(inst);
}

// ---------------------------------------------------------------------------
// Administrator's defaults

int DevmodeBuildAdminDefaults(SettingsInstance* inst) {
  if (!Ready(inst) || inst->state->lockDefault == nullptr) return 0;
  auto* saved = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  if (saved == nullptr) return 0;
  // The current buffer serves as the work area for the rest of the function, since the section and
  // item helpers act on it. The whole buffer is saved here and copied back at the end.
  std::memcpy(saved, inst->buffer, kSettingsBufferSize);
  // An existing default section takes precedence; "LockDefaultData" is read only when there is
  // none.
  if (!DevmodeReadDefaultSection(inst)) {
    PrnReadLockDefaults(inst->printer, inst);
    std::memcpy(inst->buffer, inst->state->lockDefault, kSettingsBufferSize);
    // The lock-default buffer owns no arrays: its pointer slots are empty,
    // and so are the current buffer's until the saved buffer comes back.
    ClearPointerSlots(inst->buffer);
    const auto check = [inst](uint32_t first, uint32_t last) {
      for (uint32_t id = first; id <= last; ++id) {
        SettingItem* item = ItemFind(inst, id);
        if (item == nullptr) continue;
        // The values come from stored data and may not suit this model, so each item present in
        // the three ranges is checked; ids without an item are skipped.
        DevmodeValidateOrDefault(static_cast<uint16_t>(id), static_cast<int64_t>(ItemReadCurrent(inst, item)), inst);
      }
    };
    check(35, 696);
    check(10001, 10434);
    check(1453, 1543);
  }
  std::memcpy(inst->state->lockDefault, inst->buffer, kSettingsBufferSize);
  // After a successful section read the current buffer still holds its live array pointers, and
  // the copy has just duplicated them. Clearing them here keeps two buffers from claiming the same
  // arrays.
  ClearPointerSlots(inst->state->lockDefault);
  PrnWriteLockDefaults(inst->printer, inst);
  DevmodeWriteDefaultSection(inst);
  // Also brings back the array pointers that may have been cleared in the current buffer above.
  std::memcpy(inst->buffer, saved, kSettingsBufferSize);
  MemFree(saved);
  return 1;
}

int DevmodeReadDefaultSection(SettingsInstance* inst) {
  if (!Ready(inst)) return 0;
  WCHAR section[kSectionChars] = {};
  if (!DefaultSectionName(inst, section)) return 0;
  const WCHAR* key = ItemKeyName(inst, Item::zdmMachineID);
  const WCHAR* ini = PathGetSettingsIni(inst);
  if (key == nullptr || ini == nullptr) return 0;
  WCHAR value[kSectionChars] = {};
  // An absent section, an absent key and an empty value all give an empty string, and all count as
  // no default section.
  if (GetPrivateProfileStringW(section, key, u"", value, kSectionChars, ini) == 0 || value[0] == 0) return 0;
  // Overwrites settings in the current buffer, so a caller that wants to keep them must save them
  // first.
  TransferDefaultSection(inst, section, kSetFileRead);
  return 1;
}

int DevmodeWriteDefaultSection(SettingsInstance* inst) {
  if (!Ready(inst)) return 1;
  WCHAR section[kSectionChars] = {};
  // A missing precondition or a section name that does not fit also returns 1, with nothing
  // written; 1 is therefore no proof that the section exists.
  if (!DefaultSectionName(inst, section)) return 1;
  // The section is readable by every user: it is written from a copy of the
  // settings without job passwords and secrets, and the settings come back.
  auto* saved = static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize));
  if (saved == nullptr) return 0;
  std::memcpy(saved, inst->buffer, kSettingsBufferSize);
  // Blanks the live buffer, because the transfer reads from there. The saved copy must be restored
  // after it on every path, or the instance loses its secrets.
  PrnBlankStoredSecrets(inst, inst->buffer);
  TransferDefaultSection(inst, section, kSetFileWrite);
  std::memcpy(inst->buffer, saved, kSettingsBufferSize);
  MemFree(saved);
  return 1;
}

// ---------------------------------------------------------------------------
// Locale

uint32_t DevmodeRegionFromLocale() {
  WCHAR country[8] = {};
  // Only the first digit of the country code decides: "1" gives 1, "20" gives 2, "55" gives 5, and
  // "49" gives 0. A failed query also gives 0, the same as any other region.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 7) <= 0) return 0;
  switch (country[0]) {
    case u'1': return 1;
    case u'2': return 2;
    case u'5': return 5;
    default: return 0;
  }
}

void DevmodeApplyRegionDefaults(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  InstanceState& st = *inst->state;
  const uint32_t region = DevmodeRegionFromLocale();
  st.localeRegion = region;
  st.localeInchUnits = region != 0 ? 1 : 0;
  // Paper 1 is Letter and 9 is A4 in the Windows numbering, so regions 1, 2 and 5 get inches with
  // Letter and all others get A4.
  st.localeDefaultPaper = region != 0 ? 1 : 9;
  ItemSetValue(inst, Item::zdmLocaleID, region);
}
