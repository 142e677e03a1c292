// The incoming devmode merge and the private-part checks and upgrade.
#include "settings/devmode/devmode_merge.h"

#include <array>
#include <cstring>

#include "settings/devmode/devmode_convert.h"
#include "settings/devmode/devmode_validate.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/devmode/field_sync.h"
#include "settings/devmode/public_merge.h"
#include "settings/model/model_codes.h"
#include "settings/model/condition_eval.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/settings_flavour.h"
#include "settings/storage/admin_locks.h"
#include "settings/storage/env.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_filter.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"
#include "settings/storage/user_codes.h"

namespace {

// The model's convert rule is looked up by this keyword name, so the text must match the keyword
// table exactly.
constexpr char kConvertRuleName[] = "KVD_ConvertDevmode";

// The model-id, machine-id and driver-type tests shared by every check.
bool SameFamily(const uint8_t* dm, const ModelRecord& model) {
  if (PrivGetPrivateTag(dm) != static_cast<int32_t>(model.privateTag)) return false;
  // Only the low byte of the model's class is compared, because the devmode holds the machine id
  // in one byte.
  if (PrivGetMachineId(dm) != static_cast<uint8_t>(model.modelClass)) return false;
  const uint8_t type = PrivGetDriverType(dm);
  // The driver type counts only when the model is domestic or export; a model of another type
  // accepts every type in the devmode.
  if (model.driverType == kDriverTypeDomestic && type != kDriverTypeDomestic) return false;
  if (model.driverType == kDriverTypeExport && type != kDriverTypeExport) return false;
  return true;
}

// Copies byte by byte, so the target address needs no alignment.
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// The members an instance keeps over an incoming private part.
constexpr uint32_t kKeptFlagItems[] = {706, 707, 708, 709, 710, 711, 714, 718, 720, 721, 722};

// A snapshot of the instance's members, taken before the private part is overwritten. The flags
// array runs parallel to kKeptFlagItems, so index i means the same item in ReadKept and WriteKept.
struct KeptMembers {
  std::array<uint8_t, std::size(kKeptFlagItems)> flags{};
  uint32_t frontFunc = 0;
  uint8_t lockPrnMethod = 0;
  uint32_t supportFunc2 = 0;
};

KeptMembers ReadKept(const uint8_t* dm) {
  KeptMembers k;
  for (size_t i = 0; i < std::size(kKeptFlagItems); ++i) k.flags[i] = dm[DevmodeFlagOffset(kKeptFlagItems[i])];
  k.frontFunc = PrivGetFrontFunc(dm);
  k.lockPrnMethod = PrivGetLockPrnMethod(dm);
  k.supportFunc2 = PrivGetSupportFunc2Select(dm);
  return k;
}

// Must run after the incoming private part is in dm, since it puts the saved members back over it.
// ItemSetValue works on the instance, so dm has to be that instance's current buffer.
void WriteKept(SettingsInstance* inst, uint8_t* dm, const KeptMembers& k, uint32_t flags) {
  for (size_t i = 0; i < std::size(kKeptFlagItems); ++i) dm[DevmodeFlagOffset(kKeptFlagItems[i])] = k.flags[i];
  PrivSetFrontFunc(dm, k.frontFunc);
  if ((flags & kMergeKeepJobBits) != 0) {
    // Bit 0 of the saved word is the job-complete bit and bit 1 the job-error bit: a saved 2 gives
    // 0 and 1. Without the flag, both keep what the incoming part brought.
    PrivSetJobCompleteBit(dm, k.supportFunc2 & 1u);
    PrivSetJobErrBit(dm, (k.supportFunc2 >> 1) & 1u);
  }
  // The saved print method returns only while the print type is locked, the preview flag is 0 and
  // the caller has not set kMergeKeepPrintMethod. In all other cases the incoming method stands.
  if (LockIsPrintType(inst) && ItemGetValue(inst, Item::zdmFunc2SelectPreviewFlag) == 0 && (flags & kMergeKeepPrintMethod) == 0) {
    PrivSetLockPrnMethod(dm, k.lockPrnMethod);
  }
  // This item follows the model, not the incoming devmode. The next one is only ever set to 1 here
  // and is left as it is when the model's default is 0.
  ItemSetValue(inst, Item::zdmQualityFuncTextBitmapSupport, ModelFeatureDefault(Item::zdmQualityFuncTextBitmapSupport, inst) != 0 ? 1 : 0);
  if (ModelFeatureDefault(Item::wdmCustomFunc1, inst) != 0) ItemSetValue(inst, Item::zdmHidden2Func7, 1);
}

// RAII holder of a zero-filled block.
struct Block {
  // The allocation may fail, so users check data before touching it. The block is freed on every
  // return path, and copying is ruled out because two holders would free the same memory.
  explicit Block(size_t size) : data(static_cast<uint8_t*>(MemAllocZeroed(size))) {}
  ~Block() { MemFree(data); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  uint8_t* data;
};

enum class PrivateDecision { Keep, Upgrade, Replace };

// Full validity settles the common case first. A part of the same model with another size or
// version is then judged by version alone: private size 500 with version 322 is kept, and the
// merge writes the right size word afterwards. Another family is replaced without looking at its
// version.
PrivateDecision Decide(const uint8_t* work) {
  if (DevmodeIsPrivateValid(work)) return PrivateDecision::Keep;
  if (!DevmodeIsSameModel(work)) return PrivateDecision::Replace;
  switch (DevmodeCompareDataVersion(work)) {
    case 1: return PrivateDecision::Upgrade;
    case 0: return PrivateDecision::Keep;
    default: return PrivateDecision::Replace;
  }
}

}  // namespace

// The strictest of the three checks: family, private size and data version must all match exactly,
// so a newer version fails here although Decide may still keep it.
int DevmodeIsPrivateValid(const uint8_t* dm) {
  if (dm == nullptr) return 0;
  const ModelRecord& model = *ModelGetRecord();
  if (!SameFamily(dm, model)) return 0;
  if (PrivGetPrivateSize(dm) != static_cast<int32_t>(kDevmodePrivateSize)) return 0;
  return PrivGetDataVersion(dm) == static_cast<int32_t>(model.dataVersion) ? 1 : 0;
}

int DevmodeIsSameModel(const uint8_t* dm) {
  if (dm == nullptr) return 0;
  return SameFamily(dm, *ModelGetRecord()) ? 1 : 0;
}

// Leaves out the data version, so a part that still needs the upgrade passes as long as its size
// is right.
int DevmodeIsPrivateUsable(const uint8_t* dm) {
  if (dm == nullptr) return 0;
  if (!SameFamily(dm, *ModelGetRecord())) return 0;
  return PrivGetPrivateSize(dm) == static_cast<int32_t>(kDevmodePrivateSize) ? 1 : 0;
}

// Versions split into major and minor at 100: 321 is major 3, minor 21. The test for both majors
// below 3 comes first, so even equal old versions such as 250 and 250 give 2, not 0.
int DevmodeCompareVersions(uint32_t a, uint32_t b) {
  const uint32_t majorA = a / 100, majorB = b / 100;
  if (majorA < 3 && majorB < 3) return 2;
  if (majorA == majorB) return (a % 100) < (b % 100) ? 1 : 0;
  return majorA > majorB ? 0 : 2;
}

int DevmodeCompareDataVersion(const uint8_t* dm) {
  if (dm == nullptr) return -1;
  // The cast turns a negative version into a very large one: -1 has major 42949672, which compares
  // as newer and gives 0.
  return DevmodeCompareVersions(static_cast<uint32_t>(PrivGetDataVersion(dm)),
                                static_cast<uint32_t>(ModelGetRecord()->dataVersion));
}

int DevmodeRunConvertRule(uint32_t storedVersion, uint32_t modelVersion, SettingsInstance* inst) {
  const KeywordEntry* keyword = KeywordFindByName(kConvertRuleName);
  // A missing keyword, a keyword id of 0 and a model without the rule all end here or two lines on
  // with 0, before any item is changed.
  if (keyword == nullptr || keyword->keywordId == 0) return 0;
  const uint16_t keywordId = keyword->keywordId;
  if (ModelFindRule(keywordId, inst) == nullptr) return 0;
  // Starts one past the stored version: 319 to 322 runs the rule for 320, 321 and 322. The counter
  // has 64 bits, so the largest 32-bit stored version plus one does not wrap round to 0.
  for (uint64_t v = static_cast<uint64_t>(storedVersion) + 1; v <= modelVersion; ++v) {
    ItemSetValue(inst, Item::wdmConvertVersion, v);
    ModelRunRuleActions(keywordId, inst);
    // The item is read back after each run because the rule may have changed it. A rule that
    // converts everything at once writes the model version and skips the remaining steps.
    if (static_cast<uint32_t>(ItemGetValue(inst, Item::wdmConvertVersion)) >= modelVersion) break;
  }
  return 1;
}

int DevmodeUpgradePrivate(const uint8_t* dm, SettingsInstance* inst) {
  // Only a result of 1 goes on, so newer versions, versions of a lower major and a null devmode
  // leave the instance as it was.
  if (DevmodeCompareDataVersion(dm) != 1) return 0;
  const uint32_t modelVersion = static_cast<uint32_t>(ModelGetRecord()->dataVersion);
  const int r = DevmodeRunConvertRule(static_cast<uint32_t>(PrivGetDataVersion(dm)), modelVersion, inst);
  if (inst != nullptr && inst->buffer != nullptr) {
    // The version is stamped even when the model has no convert rule, so a return of 0 does not
    // mean that the buffer is unchanged.
    Put32(inst->buffer + kDevmodePublicSize + kPrivDataVersion, modelVersion);
  }
  return r;
}

int DevmodeMergeIncoming(SettingsInstance* inst, const uint8_t* devmode, size_t length, uint32_t flags) {
  return DevmodeMergeIncomingWithSteps(inst, devmode, length, flags, nullptr);
}

int DevmodeMergeIncomingWithSteps(SettingsInstance* inst, const uint8_t* devmode, size_t length, uint32_t flags,
                                  const DevmodeMergeSteps* steps) {
  // Comes before the null checks, so a call without a gate bit answers 1 even for a null instance.
  if ((flags & kMergeGate) == 0) return 1;
  if (inst == nullptr || inst->state == nullptr || inst->buffer == nullptr) return 0;
  uint8_t* current = inst->buffer;

  // 1. The flags and the prompt item.
  inst->state->mergeFlags = flags;
  // With kMergeNoPrinterData the prompt item keeps its earlier value; otherwise it is written both
  // ways, so a merge without the prompt bit sets it back to 0.
  if ((flags & kMergeNoPrinterData) == 0) ItemSetValue(inst, Item::wdmCtrlWorkPrompt, (flags & kMergePrompt) ? 1 : 0);

  // 2. The work devmode starts as the instance's own.
  Block work(kDriverDevmodeSize);
  if (work.data == nullptr) return 0;
  std::memcpy(work.data, current, kDriverDevmodeSize);

  // 3. The incoming devmode and the private-part decision.
  if (devmode != nullptr) {
    // Copies over the instance's own settings in the work block, with the real input length and
    // the block's size both passed along.
    DevmodeCopyIn(devmode, length, work.data, kDriverDevmodeSize);
    switch (Decide(work.data)) {
      case PrivateDecision::Keep:
        break;
      case PrivateDecision::Upgrade: {
        Block saved(kDriverDevmodeSize);
        if (saved.data == nullptr) return 0;
        // The convert rule acts on the instance's items, so the incoming devmode has to sit in the
        // current buffer while it runs. The instance's own bytes wait in saved, the converted
        // result goes back to work, and then the own bytes return. Changing this order would lose
        // one of the two.
        std::memcpy(saved.data, current, kDriverDevmodeSize);
        std::memcpy(current, work.data, kDriverDevmodeSize);
        DevmodeUpgradePrivate(work.data, inst);
        std::memcpy(work.data, current, kDriverDevmodeSize);
        std::memcpy(current, saved.data, kDriverDevmodeSize);
        break;
      }
      case PrivateDecision::Replace:
        // Only the private part is taken from the instance; the public fields that came in still
        // go on to the public merge.
        std::memcpy(work.data + kDevmodePublicSize, current + kDevmodePublicSize, kDevmodePrivateSize);
        break;
    }
    // Whatever came in, the private part names this build's size and
    // regions: a kept part of this model may carry any size word.
    Put32(work.data + kDevmodePublicSize + kPrivSize, kDevmodePrivateSize);
    DevmodeSetRegionBases(work.data);
  }

  // The common block's request acts on the working copy; when it rebuilds
  // the public fields the modules hear of it with the flags.
  uint32_t moduleFlags = flags;
  // The import may set the refresh bit in the instance's stored merge flags, so only that bit is
  // picked up from there, and the caller's flags stay as they were.
  if (steps != nullptr && steps->importCommonBlock != nullptr) {
    steps->importCommonBlock(inst, work.data);
    moduleFlags |= inst->state->mergeFlags & kMergeRefreshPublic;
  }

  // 4. The private part with the instance's own members.
  const KeptMembers kept = ReadKept(current);
  // Copies the private part alone. The public part of current must still hold the instance's own
  // values when DevmodeMergePublicFields compares it with work.
  std::memcpy(current + kDevmodePublicSize, work.data + kDevmodePublicSize, kDevmodePrivateSize);
  WriteKept(inst, current, kept, flags);

  // 5. Image-form jobs follow the input paper.
  if ((flags & kMergeImageFormJob) != 0 && ItemGetValue(inst, Item::wdmImageFormJob) != 0) {
    ItemSetValue(inst, Item::zdmFuncSelectScale, 0);
    ItemSetValue(inst, Item::zdmOutPaperSize, 1024);
    ItemSetValue(inst, Item::zdmExtOutput2A4Fit, 0);
  }

  // 6. The administrator's locks; a remote printer's modules hear of them.
  if ((flags & kMergeLocksAndData) != 0 && !EnvIsWin9x()) {
    // The flags need any one bit of kMergeLocksAndData: 0x2000004 has 0x4 and loads the locks, 0x8
    // has none and skips both this and the events.
    PrnLoadAdminLocks(inst->printer, inst);
    if (PrnIsRemote(inst)) {
      uint64_t record[2] = {};
      UcfSendEvent(inst, kUcfEventLocksToQualitySets, record);
      UcfSendEvent(inst, kUcfEventLocksToPresets, record);
    }
  }

  // 7. The public fields.
  DevmodeMergePublicFields(current, work.data, inst);

  // 8. The companion probes.
  InstSetPlyfoldInstalled(inst, PrnIsCompanionInstalled(2, inst) ? 1 : 0);
  InstSetPreviewInstalled(inst, PrnIsCompanionInstalled(8, inst) ? 1 : 0);

  // 9. The job codes, the printer's class-1 items and the user code.
  if (steps != nullptr && steps->fetchJobCodes != nullptr && (flags & kMergePrompt) != 0) steps->fetchJobCodes(inst);
  // Here the prompt bit can ask for the reload but kMergeNoPrinterData overrules it. Locks above
  // are not affected by that flag.
  if ((flags & kMergeNoPrinterData) == 0 && (flags & kMergeLocksAndData) != 0) {
    PrnLoadItems(inst->printer, inst, kPrnClassDevmode, 0, nullptr);
  }
  IniLoadUserCodeGated(inst);

  // 10. Items from the public fields, the modules, and the rules.
  DevmodePushPublicToItems(current, work.data, inst);
  // The modules get the flags through this record, including the refresh bit that the import step
  // may have added. The event follows the push, so they see items already in line with the public
  // fields.
  uint64_t flagRecord[1] = {moduleFlags};
  UcfSendEvent(inst, kUcfEventAfterPush, flagRecord);
  // The settings API keeps the EMF spooling that a caller set, as the sync
  // of the public fields does there.
  if (SettingsGetFlavour() != SettingsFlavour::Api) ItemSetValue(inst, Item::zdmExtOutputEMFSpool, 1);
  ItemSetValue(inst, Item::wdmUIStart, 0);
  // Runs after the modules and the fixed item writes above, so the rules work on their results.
  if ((flags & kMergeAllRules) != 0) DevmodeRunAllItemRules(inst);

  // 11. The final refresh of the public fields or of the output paper.
  const uint32_t kept_flags = inst->state->mergeFlags;
  // The flags are read from the instance again, not from the argument, so a refresh requested
  // during the merge takes effect here. The prompt bit leads to the same full sync.
  if ((kept_flags & (kMergeRefreshPublic | kMergePrompt)) != 0) {
    DevmodeSyncPublicFromItems(current, inst, 2);
  } else {
    int16_t paper = 0;
    // Offset 78 is dmPaperSize in DEVMODEW, after 64 bytes of device name and the members up to
    // dmOrientation.
    std::memcpy(&paper, current + 78, sizeof paper);
    if (DevmodeHasCustomSlot(paper)) {
      // The free sizes are loaded before the slot is looked up and applied. Papers 256 and 448
      // first have their size captured into the slot, so that the apply call then works with it.
      ListLoadFreeSizes(inst);
      const int slot = ListFreeSizeSlotOfPaper(paper, inst);
      if (paper == 256 || paper == 448) ListCaptureStandardFreeSize(inst, paper, slot);
      ListApplySourceFreeSize(inst, slot);
    }
    DevmodeSetOutputPaperGeometry(static_cast<int32_t>(ItemGetValue(inst, Item::zdmOutPaperSize)), Item::zdmOutPaperSize, inst, current);
  }
  return 1;
}
