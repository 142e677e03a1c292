/*
 * Answers one capability question about a printer and picks the cheapest source that can do it.
 * DeviceCapabilitiesImpl refuses numbers out of range, then splits on NeedsSettings. Questions
 * about papers, bins and similar lists go to SettingsQuestion, which runs the entry preamble,
 * creates an instance, merges the caller's devmode where it matters, answers and parks the
 * instance. The rest come from the template, the model record, printer data, an INI or the stored
 * devmode, with no instance made. CapsReadStoredDevmode serves both the colour and the N-up
 * answers.
 */
#include "ui/engine/device_capabilities.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/winddiui.h"
#include "settings/devmode/device_caps.h"
#include "settings/instance/instance_create.h"
#include "settings/model/command_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/stamps_free_sizes.h"
#include "ui/engine/entry_preamble.h"
#include "ui/services/admin_lock_values.h"
#include "ui/services/devmode_merge_ui.h"
#include "ui/services/driver_paths.h"
#include "ui/services/instance_access.h"
#include "ui/services/rule_caps_helpers.h"
#include "ui/services/static_tables.h"

namespace {

constexpr DWORD kFailed = GDI_ERROR;
// DC_NUP is 33, so 34 and above are refused before the printer is touched.
constexpr WORD kLastCapability = DC_NUP;
// Windows callers allocate count times these fixed widths, 24 characters for a bin name and 64 for
// a paper name, so a wider slot here would write past their buffer.
constexpr int kBinNameChars = 24;
constexpr int kPaperNameChars = 64;
constexpr int kPersonalityBytes = 64;
constexpr char16_t kPersonality[] = u"ZELT";
constexpr DWORD kTrueTypeBitmap = 1;     // DCTT_BITMAP
constexpr DWORD kTrueTypeSubDevice = 4;  // DCTT_SUBDEV
constexpr DWORD kPrintRateUnitPpm = 1;   // PRINTRATEUNIT_PPM
constexpr int kTrayCount = 32;
// Masks for the byte read through zdmLock000InfoBitDefault. Duplex tests the first, Nup the other
// two together.
constexpr uint8_t kLockDuplex = 0x20;
constexpr uint8_t kLockNupSet = 0x08;
constexpr uint8_t kLockNupFree = 0x10;
constexpr DWORD kLockedNupAnswer = 2;
constexpr size_t kPathChars = 260;

// An int of -1 from a helper becomes 0xFFFFFFFF here, the same value as kFailed.
DWORD Answer(int value) { return static_cast<DWORD>(value); }

bool IsUserPaper(uint64_t paper) { return paper >= 384 && paper <= 393; }

// Capabilities that make a settings instance; the others answer without one.
bool NeedsSettings(WORD capability) {
  // A capability listed here never reaches the switch in DeviceCapabilitiesImpl, so a new entry
  // also needs its case in SettingsAnswer. DC_BINADJUST, DC_EMF_COMPLIANT and DC_DATATYPE_PRODUCED
  // end in kFailed there, yet still run the preamble and create an instance.
  switch (capability) {
    case DC_FIELDS:
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_BINS:
    case DC_BINNAMES:
    case DC_ENUMRESOLUTIONS:
    case DC_TRUETYPE:
    case DC_PAPERNAMES:
    case DC_BINADJUST:
    case DC_EMF_COMPLIANT:
    case DC_DATATYPE_PRODUCED:
    case DC_COLLATE:
    case DC_MEDIAREADY:
    case DC_STAPLE:
      return true;
    default:
      return false;
  }
}

// For these two the caller's devmode is left out, so a devmode that fails to merge cannot fail
// them.
bool MergesDevmode(WORD capability) { return capability != DC_TRUETYPE && capability != DC_DATATYPE_PRODUCED; }

// The length of a caller's devmode as its header gives it.
size_t DevmodeLength(const DEVMODEW* devmode) {
  if (devmode == nullptr) return 0;
  return static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
}

}  // namespace

// Works in two passes: the first gathers the distinct papers, the second writes names. The count
// is therefore the same with or without an output, and a caller can size its buffer from a first
// call with null.
DWORD CapsMediaReady(SettingsInstance* instance, WCHAR* out) {
  std::vector<std::pair<uint64_t, uint64_t>> papers;  // paper value, option code
  for (int j = 0; j < kTrayCount; ++j) {
    // Tray and paper items are paired by offset, which needs both id ranges to be consecutive: j =
    // 3 reads zdmTrayField0 + 3 and zdmTray1Paper + 3.
    const uint32_t tray = Item::zdmTrayField0 + j;
    const uint32_t slot = Item::zdmTray1Paper + j;
    const uint64_t trayValue = ItemGetValue(instance, tray);
    const uint64_t paper = ItemGetValue(instance, slot);
    if (trayValue == 0 || paper == 0) continue;
    // Skipping later trays with a known paper keeps the first tray's option code and makes tray
    // order the order of the name slots.
    if (std::any_of(papers.begin(), papers.end(), [&](const auto& p) { return p.first == paper; })) continue;
    papers.emplace_back(paper, ItemGetCodeById(instance, slot));
  }
  if (out != nullptr) {
    bool loaded = false;
    for (size_t i = 0; i < papers.size(); ++i) {
      WCHAR* name = out + i * kMediaReadyNameChars;
      // Clearing the whole slot first leaves an empty name when a custom paper has no usable slot;
      // that paper still counts.
      std::memset(name, 0, sizeof(WCHAR) * kMediaReadyNameChars);
      const uint64_t paper = papers[i].first;
      if (IsUserPaper(paper)) {
        // The custom sizes are loaded at most once per call, and not at all when no custom paper
        // is in a tray.
        if (!loaded) ListLoadFreeSizes(instance);
        loaded = true;
        const int s = ListFreeSizeSlotOfPaper(static_cast<int32_t>(paper), instance);
        if (instance->state != nullptr && s >= 0 && s < kFreeSizeUserSlots) {
          // The cached caption need not be terminated: bound it.
          char caption[kMediaReadyNameChars + 1] = {};
          // Copies 64 bytes into a zeroed array of 65, so the last byte remains a terminator.
          std::memcpy(caption, instance->state->freeSizeSlots[s].displayName, kMediaReadyNameChars);
          StrAnsiToWide(name, caption, kMediaReadyNameChars);
          // Ends the name even if the conversion filled all 64 characters.
          name[kMediaReadyNameChars - 1] = 0;
        }
      } else {
        ResLoadString(instance, static_cast<uint32_t>(papers[i].second), name, kMediaReadyNameChars, 0);
      }
    }
  }
  return static_cast<DWORD>(papers.size());
}

namespace {

DWORD SettingsAnswer(SettingsInstance* instance, WORD capability, PVOID output) {
  switch (capability) {
    case DC_FIELDS:
      return static_cast<DWORD>(ItemGetValue(instance, Item::dmFields));
    case DC_PAPERS:
      return Answer(CapsEnumPapers(instance, static_cast<uint16_t*>(output), Item::dmPaperSize));
    case DC_PAPERSIZE:
      return Answer(CapsEnumPaperSizes(instance, static_cast<int32_t*>(output), Item::dmPaperSize));
    case DC_BINS:
      return Answer(CapsEnumBins(instance, static_cast<uint16_t*>(output), Item::dmDefaultSource));
    case DC_BINNAMES:
      return Answer(CapsEnumBinNames(instance, static_cast<WCHAR*>(output), kBinNameChars, Item::dmDefaultSource));
    case DC_ENUMRESOLUTIONS:
      return Answer(CapsEnumResolutions(instance, static_cast<int32_t*>(output)));
    case DC_TRUETYPE:
      // The lowest bit of the item decides: set gives 1 | 4 = 5, clear gives 1.
      return (ItemGetValue(instance, Item::zdmFrontFunc) & 1) != 0 ? kTrueTypeBitmap | kTrueTypeSubDevice
                                                                   : kTrueTypeBitmap;
    case DC_PAPERNAMES:
      return Answer(CapsEnumPaperNames(instance, static_cast<WCHAR*>(output), kPaperNameChars, Item::dmPaperSize));
    case DC_COLLATE:
      return ItemIsCollateAllowed(instance) ? 1 : 0;
    case DC_MEDIAREADY:
      return CapsMediaReady(instance, static_cast<WCHAR*>(output));
    case DC_STAPLE:
      return Answer(CapsOptionAvailable(instance, Item::zdmStapleType));
    default:  // DC_BINADJUST, DC_EMF_COMPLIANT, DC_DATATYPE_PRODUCED
      return kFailed;
  }
}

// The preamble must agree before an instance is created, and once one exists every path runs
// through InstDestroyAs. An early return after the creation would skip that release.
DWORD SettingsQuestion(HANDLE printer, WORD capability, PVOID output, const DEVMODEW* devmode) {
  EntryPreamble preamble(printer, EntryKind::Capability);
  if (!preamble.Proceed() || preamble.CatchUpAnswer() != 1) return kFailed;
  SettingsInstance* instance =
      InstCreateWithKind(printer, printer, nullptr, kInstKindDeviceCaps, preamble.PrinterInfo(), preamble.DriverInfo());
  if (instance == nullptr) return kFailed;
  DWORD answer = kFailed;
  // The left side short-circuits, so the merge runs just for capabilities that use the devmode. A
  // failed merge leaves the answer at kFailed and still falls through to the release.
  if (!MergesDevmode(capability) || DevmodeMergeIncomingUi(instance, reinterpret_cast<const uint8_t*>(devmode),
                                                           DevmodeLength(devmode), kMergeCapabilities) == 1)
    answer = SettingsAnswer(instance, capability, output);
  // The answer is taken before this call because the instance is no longer ours afterwards: it is
  // parked for a later question.
  InstDestroyAs(instance, kInstReleaseParkCaps);
  return answer;
}

// The installed unit outranks the lock: a nonzero printer value answers 1 at once. With value 0
// the lock byte decides, so 0x20 gives 1 and 0xDF gives 0.
DWORD Duplex(HANDLE printer) {
  const SettingItem* item = ItemFind(InstGetTemplate(), Item::zdmSourceOptionTypeDuplex);
  DWORD value = 0;
  // An unreadable value is a failure and does not count as "no unit", so the lock is not
  // consulted.
  if (item == nullptr || PrnReadData(printer, &value, sizeof value, item->valueName) != 1) return kFailed;
  if (value != 0) return 1;
  uint8_t locks = 0;
  // A failed read counts as no locks, and the byte is reset in case the call wrote to it.
  if (PrnReadLockInfoBit(printer, &locks, Item::zdmLock000InfoBitDefault) != 1) locks = 0;
  return (locks & kLockDuplex) != 0 ? 1 : 0;
}

DWORD PagesPerMinute(HANDLE printer) {
  WCHAR file[kPathChars] = {};
  WCHAR section[kPathChars] = {};
  PathGetModelInfoIniForPrinter(printer, file, kPathChars);
  IniGetDriverSectionForPrinter(printer, section, kPathChars);
  return IniReadInt(section, u"PPM", 0, file);
}

DWORD ColorDevice(HANDLE printer) {
  // CapsReadStoredDevmode clears DevmodeTotalSize() bytes, so the buffer must be at least that
  // long.
  std::vector<uint8_t> stored(DevmodeTotalSize());
  if (CapsReadStoredDevmode(printer, stored.data()) != 1) return kFailed;
  uint8_t locks = 0;
  if (PrnReadLockInfoBit(printer, &locks, Item::zdmLock001InfoBitColor) != 1) locks = 0;
  return Answer(CapsIsColorDevice(locks, stored.data()));
}

// Lists the whole table unless an N-up lock is in force, in which case the stored devmode's kind
// filters it. An empty table answers 0, not kFailed.
DWORD Nup(HANDLE printer, DWORD* out) {
  uint32_t count = 0;
  const NupChoice* rows = CapsNupTable(&count);
  if (rows == nullptr || count == 0) return 0;
  uint8_t locks = 0;
  if (PrnReadLockInfoBit(printer, &locks, Item::zdmLock000InfoBitDefault) != 1) locks = 0;
  // The lock applies only with 0x08 set and 0x10 clear: 0x08 filters, while 0x18 lists everything.
  if ((locks & kLockNupSet) == 0 || (locks & kLockNupFree) != 0) {
    if (out != nullptr)
      for (uint32_t i = 0; i < count; ++i) out[i] = rows[i].pagesPerSheet;
    return count;
  }
  if (out != nullptr) {
    std::vector<uint8_t> stored(DevmodeTotalSize());
    // Without a stored devmode there is no kind to filter by, so nothing is written and the answer
    // is 0. A count-only call skips this read and still gets the fixed answer below.
    if (CapsReadStoredDevmode(printer, stored.data()) != 1) return 0;
    const uint8_t kind = DevmodeGetNupPostKind(stored.data());
    uint32_t n = 0;
    // Rows with optionIndex 0 stay whatever the kind is. The separate index n packs the kept
    // values without gaps.
    for (uint32_t i = 0; i < count; ++i)
      if (rows[i].optionIndex == 0 || rows[i].optionIndex == kind) out[n++] = rows[i].pagesPerSheet;
  }
  return kLockedNupAnswer;
}

}  // namespace

// The block is cleared before anything can fail, so a caller that gets 0 holds zeros and not old
// bytes. It must have room for DevmodeTotalSize() bytes.
int CapsReadStoredDevmode(HANDLE printer, uint8_t* block) {
  const size_t total = DevmodeTotalSize();
  std::memset(block, 0, total);
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer, 2);
  if (info == nullptr) return 0;
  int rc = 0;
  const auto* base = reinterpret_cast<const uint8_t*>(info);
  const auto* stored = reinterpret_cast<const uint8_t*>(info->pDevMode);
  const size_t returned = GlobalSize(info);
  // The devmode lies inside the block the spooler filled; copy no further
  // than that block, the devmode's own size and the driver devmode.
  if (stored != nullptr && stored >= base && stored < base + returned &&
      static_cast<size_t>(stored - base) + offsetof(DEVMODEW, dmFields) <= returned) {
    const size_t available = returned - static_cast<size_t>(stored - base);
    // The two lengths are copied out bytewise because the devmode may not be aligned. They lie
    // before dmFields, a stretch the check above has already found inside the block.
    WORD size = 0;
    WORD extra = 0;
    std::memcpy(&size, stored + offsetof(DEVMODEW, dmSize), sizeof size);
    std::memcpy(&extra, stored + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    const size_t n = std::min({static_cast<size_t>(size) + extra, available, total});
    std::memcpy(block, stored, n);
    rc = 1;
  }
  // pDevMode points into this block, so the copy has to be finished before it is freed.
  GlobalFree(info);
  return rc;
}

DWORD DeviceCapabilitiesImpl(HANDLE printer, LPWSTR, WORD capability, PVOID output, PDEVMODEW devmode) {
  if (capability == 0 || capability > kLastCapability) return kFailed;
  // One question, one look at the printer's files: bursts of questions are
  // answered from the parked instance without reading them over and over.
  const HostCallScope call;
  if (NeedsSettings(capability)) return SettingsQuestion(printer, capability, output, devmode);
  // The template's own model wins; ModelGetRecord() is the fallback when the template has none.
  const ModelRecord* record = InstGetTemplate()->model != nullptr ? InstGetTemplate()->model : ModelGetRecord();
  switch (capability) {
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
      return CapsGetExtent(InstGetTemplate(), static_cast<int16_t*>(output), capability);
    case DC_DUPLEX:
      return Duplex(printer);
    case DC_SIZE:
      return DevmodePublicSize();
    case DC_EXTRA:
      // The private part is what remains after the public one: 1236 - 220 = 1016.
      return DevmodeTotalSize() - DevmodePublicSize();
    case DC_VERSION:
      return static_cast<DWORD>(record->specVersion);
    case DC_DRIVER:
      return static_cast<DWORD>(record->driverVersion);
    case DC_FILEDEPENDENCIES:
      return 0;
    case DC_ORIENTATION:
      return static_cast<DWORD>(record->landscapeRotation);
    case DC_COPIES:
      return static_cast<DWORD>(record->maxCopies);
    case DC_PERSONALITY:
      if (output != nullptr) {
        std::memset(output, 0, kPersonalityBytes);
        // Copies the 8 bytes of the four letters without their terminator; the 64 cleared bytes
        // supply it. The caller's buffer must hold those 64 bytes.
        std::memcpy(output, kPersonality, sizeof kPersonality - sizeof(char16_t));
      }
      return 1;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM:
      return PagesPerMinute(printer);
    case DC_PRINTRATEUNIT:
      return kPrintRateUnitPpm;
    case DC_COLORDEVICE:
      return ColorDevice(printer);
    case DC_NUP:
      return Nup(printer, static_cast<DWORD*>(output));
    default:  // DC_MANUFACTURER, DC_MODEL, DC_PRINTERMEM
      return kFailed;
  }
}
