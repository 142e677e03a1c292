/*
 * Prepares the settings at document start, swaps the output paper for an automatic size when
 * asked, and carries values across a device reset. JobPrepareSettings saves the account texts,
 * reloads and merges the settings, applies the paper overrides, puts the texts back and runs the
 * plug-in last. The overrides store the replaced paper and scaling in one of two slots in the
 * instance state, from which the restore functions bring them back. For a reset,
 * JobCopyAccountValues moves account items between instances, and JobMergeResetDevmode builds a
 * devmode from the old one plus the new page fields.
 */
#include "render/src/job_settings.h"

#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "render/src/devmode_incoming.h"
#include "render/src/job_plugin.h"
#include "settings/devmode/devmode_merge.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/printer_data_store.h"

namespace {

// The job-account texts kept over the reload and merge at document start,
// with the characters each may hold.
struct KeptText {
  uint32_t id;
  // A longer text is not cut to this limit but dropped, see JobPrepareSettings.
  uint32_t maxChars;
};
constexpr KeptText kKeptTexts[] = {
    {Item::zdmUserID, 8},       {Item::zdmUserCode, 8},       {Item::zdmOwnerName, 16}, {Item::zdmDocumentName, 16},
    {Item::zdmJOBPassword, 8},  {Item::zdmStoredPassword, 8}, {Item::zdmTelNo, 64},
};
// Has to stay one more than the largest maxChars above, as the local copies are this long.
constexpr size_t kKeptTextBytes = 65;  // the longest: zdmTelNo and its zero

// The values a reset carries from the old settings to the new, in order.
constexpr uint32_t kAccountItems[] = {
    Item::zdmUserCode,          Item::zdmOwnerName, Item::zdmJOBPassword,
    Item::zdmUserID,            Item::zdmDocumentName, Item::zdmTelNo,
    Item::zdmTelLine,           Item::zdmStoredPassword, Item::wdmAuthenticationUserName,
    Item::wdmAuthenticationNetworkKey, Item::wdmAuthenticationPassword,
};

// Both ends of the range are included. The first value also decides in JobCopyPageFields whether
// the output paper fields are copied.
constexpr uint32_t kFirstOverridePaper = 1024;
constexpr uint32_t kLastOverridePaper = 1028;
// dmFields bit of dmCollate.
constexpr uint32_t kFieldCollate = 0x8000;

// Narrows the value to 32 bits, so it suits number items only: for a text item ItemGetValue yields
// an address.
uint32_t Get(const SettingsInstance* instance, uint32_t id) {
  return static_cast<uint32_t>(ItemGetValue(instance, id));
}

bool HasCurrentSettings(const SettingsInstance* instance) {
  return instance != nullptr && instance->buffer != nullptr && instance->state != nullptr;
}

bool IsOverridePaper(const SettingsInstance* instance) {
  const uint32_t paper = Get(instance, Item::zdmOutPaperSize);
  return paper >= kFirstOverridePaper && paper <= kLastOverridePaper;
}

// Duplex is selected with a kind the scaling has to give way to.
bool DuplexBlocksScaling(const SettingsInstance* instance) {
  // With duplex off the kind is irrelevant. With duplex on, kinds 1 to 3 leave the scaling alone,
  // while 0 or 4 and above block it.
  if (Get(instance, Item::zdmFuncSelectDuplex) == 0) return false;
  const uint32_t kind = Get(instance, Item::zdmDuplexType);
  return kind < 1 || kind > 3;
}

void SavePaper(SettingsInstance* instance, JobPaperSave& saved, BOOL save) {
  if (!save) {
    // Only the mark is cleared. The saved values stay in the slot, but a restore ignores them.
    saved.mark = 0;
    return;
  }
  saved.outPaperSize = Get(instance, Item::zdmOutPaperSize);
  saved.funcSelectScale = Get(instance, Item::zdmFuncSelectScale);
  saved.scaleType = Get(instance, Item::zdmScaleType);
  saved.mark = 1;
}

void RestorePaper(SettingsInstance* instance, const JobPaperSave& saved) {
  // An unmarked slot changes nothing. The mark is not cleared by a restore, so the same values can
  // be restored again.
  if (saved.mark == 0) return;
  ItemSetValue(instance, Item::zdmOutPaperSize, saved.outPaperSize);
  ItemSetValue(instance, Item::zdmFuncSelectScale, saved.funcSelectScale);
  ItemSetValue(instance, Item::zdmScaleType, saved.scaleType);
}

// The automatic size takes the place of the output paper.
void UseAutoPaper(SettingsInstance* instance) {
  const int32_t paper = ItemGetAutoPaperSize(instance);
  ItemSetValue(instance, Item::zdmOutPaperSize, static_cast<uint32_t>(paper));
  // The item alone is not enough: the paper geometry in the devmode buffer has to follow the new
  // size.
  DevmodeSetOutputPaperGeometry(paper, static_cast<uint16_t>(Item::zdmOutPaperSize), instance, instance->buffer);
}

// ---- Page fields of a driver devmode -----------------------------------
// A field is copied through its item's place and width in the devmode:
// a whole number, a single bit, or the byte or 16-bit word its bits lie in.
enum class FieldPart { Value, Bit, Byte, Word };
struct PageField {
  uint32_t id;
  FieldPart part;
};

const SettingItemRow* StaticRow(uint32_t id) {
  const uint32_t index = ItemRowIndex(id);
  const auto rows = SettingItemTableRows();
  // The index is trusted only when the row found there really carries the id that was asked for.
  if (index >= rows.size() || rows[index].id != id) return nullptr;
  return &rows[index];
}

// The devmode bytes of a field and, for a bit, its mask; null when the
// field lies outside the driver devmode.
uint8_t* FieldBytes(DEVMODEW* devmode, uint32_t id, FieldPart part, uint32_t* width, uint8_t* mask) {
  const SettingItemRow* row = StaticRow(id);
  if (row == nullptr || ItemAttrRegion(row->attributes) != 1) return nullptr;
  const uint32_t type = ItemAttrType(row->attributes);
  uint64_t at = row->offset;
  *mask = 0xFF;
  // Number and text items ignore the part; it matters only for items that are single bits.
  if (ItemTypeIsBit(type)) {
    const ItemBitPlace place = ItemBitOf(type);
    switch (part) {
      // The word starts at the row's own offset, so the bit's byte index is not added here.
      case FieldPart::Word: *width = 2; break;
      case FieldPart::Byte: at += place.byte; *width = 1; break;
      default:
        // Value and Bit act alike here. A bit placed at byte 1, bit 3 gives the address one byte
        // further on and the mask 0x08.
        at += place.byte;
        *width = 1;
        *mask = static_cast<uint8_t>(1u << place.bit);
        break;
    }
  } else {
    // An item without a numeric width is a text and spans the length given in its attributes.
    const uint32_t numeric = ItemNumericWidth(type);
    *width = numeric != 0 ? numeric : ItemAttrLength(row->attributes);
  }
  // A field that would reach past the end of the driver devmode is refused, so callers have to
  // provide DevmodeTotalSize() bytes.
  if (*width == 0 || at + *width > DevmodeTotalSize()) return nullptr;
  return reinterpret_cast<uint8_t*>(devmode) + at;
}

void CopyField(DEVMODEW* dst, const DEVMODEW* src, const PageField& field) {
  uint32_t width = 0;
  uint8_t mask = 0;
  // Both calls use the same row, so they agree on width and mask and the second merely repeats
  // them.
  uint8_t* to = FieldBytes(dst, field.id, field.part, &width, &mask);
  const uint8_t* from = FieldBytes(const_cast<DEVMODEW*>(src), field.id, field.part, &width, &mask);
  if (to == nullptr || from == nullptr) return;
  // A mask other than 0xFF means one bit, and its neighbours in the byte must survive. With mask
  // 0x04, a target of 0x51 and a source of 0x0C give 0x55.
  if (mask != 0xFF) {
    *to = static_cast<uint8_t>((*to & ~mask) | (*from & mask));
    return;
  }
  std::memmove(to, from, width);
}

uint32_t FieldValue(const DEVMODEW* devmode, uint32_t id, FieldPart part) {
  uint32_t width = 0;
  uint8_t mask = 0;
  const uint8_t* at = FieldBytes(const_cast<DEVMODEW*>(devmode), id, part, &width, &mask);
  // A field that cannot be located reads as 0, just like one whose value is 0.
  if (at == nullptr) return 0;
  if (mask != 0xFF) return (*at & mask) != 0 ? 1 : 0;
  uint32_t value = 0;
  // Narrow fields fill the low bytes of the zeroed result, so a 16-bit value comes back unsigned.
  // Only the first four bytes of a longer field are taken.
  std::memcpy(&value, at, width < sizeof value ? width : sizeof value);
  return value;
}

constexpr PageField kLeadingPageFields[] = {
    {Item::zdmExtPrintArea, FieldPart::Bit}, {Item::dmOrientation, FieldPart::Value},
    {Item::dmPaperSize, FieldPart::Value},   {Item::dmCopies, FieldPart::Value},
    {Item::zdmScaleH, FieldPart::Value},     {Item::zdmScaleV, FieldPart::Value},
};
// Copied only when the destination's output paper is 1024.
constexpr PageField kOutputPaperFields[] = {
    {Item::zdmOutPaperSize, FieldPart::Value}, {Item::dmDefaultSource, FieldPart::Value},
    {Item::dmMediaType, FieldPart::Value},     {Item::zdmMediaType, FieldPart::Value},
    {Item::zdmOutputTrayID, FieldPart::Value},
};
// A Byte or Word entry names one bit item but copies the whole unit around it, including the other
// bits stored there.
constexpr PageField kTrailingPageFields[] = {
    {Item::zdmImagePrint, FieldPart::Value},
    {Item::zdmColorProcess, FieldPart::Value},
    {Item::zdmExtOutputEMFSpool, FieldPart::Bit},
    {Item::zdmColorMatching, FieldPart::Value},
    {Item::zdmColorMatchingMode, FieldPart::Value},
    {Item::zdmICMType, FieldPart::Value},
    {Item::zdmICMIntent, FieldPart::Value},
    {Item::zdmAdjustMode, FieldPart::Value},
    {Item::zdmAdjustObject, FieldPart::Value},
    {Item::zdmColorMode, FieldPart::Value},
    {Item::zdmCharBlack, FieldPart::Byte},
    {Item::zdmAutoCorrectPhoto, FieldPart::Value},
    {Item::zdmDitherType, FieldPart::Value},
    {Item::zdmBrightness, FieldPart::Value},
    {Item::zdmContrast, FieldPart::Value},
    {Item::zdmSaturation, FieldPart::Value},
    {Item::zdmColorBalanceR, FieldPart::Value},
    {Item::zdmColorBalanceG, FieldPart::Value},
    {Item::zdmColorBalanceB, FieldPart::Value},
    {Item::zdmPlaneUseCMYKCyan, FieldPart::Byte},
    {Item::zdmDstResolutionBoth, FieldPart::Value},
    {Item::zdmQualityFunc168Line, FieldPart::Word},
    {Item::zdmUseUserMacro, FieldPart::Byte},
    {Item::zdmPrintMacro, FieldPart::Value},
    {Item::zdmBalanceMacro, FieldPart::Value},
    {Item::zdmUserPrintMacro, FieldPart::Value},
    {Item::zdmTTFont, FieldPart::Value},
    {Item::zdmResBorder, FieldPart::Value},
    {Item::zdmSmoothing, FieldPart::Value},
    {Item::zdmExtOutputprinterSide, FieldPart::Bit},
    {Item::zdmCosmeticLine, FieldPart::Value},
    {Item::zdmFuncSelectTonerSave, FieldPart::Bit},
    {Item::zdmTonerSave, FieldPart::Value},
    {Item::zdmTonerSaveDensityType, FieldPart::Value},
    {Item::zdmTonerSaveDensityText, FieldPart::Value},
    {Item::zdmTonerSaveDensityLine, FieldPart::Value},
    {Item::zdmTonerSaveDensityImage, FieldPart::Value},
};

bool IsWholeDriverDevmode(const DEVMODEW* devmode) {
  // Exact sizes are demanded, not minimum ones, so two devmodes that pass have the same total
  // length.
  return devmode->dmSize == kDevmodePublicSize && devmode->dmDriverExtra == kDevmodePrivateSize &&
         DevmodeIsPrivateValid(reinterpret_cast<const uint8_t*>(devmode)) != 0;
}

}  // namespace

// ---- Paper overrides -------------------------------------------------------

void JobSavePaperA(SettingsInstance* instance, BOOL save) {
  // The A and B slots are separate, so saving or restoring one does not disturb the other.
  if (HasCurrentSettings(instance)) SavePaper(instance, instance->state->jobPaperA, save);
}
void JobSavePaperB(SettingsInstance* instance, BOOL save) {
  if (HasCurrentSettings(instance)) SavePaper(instance, instance->state->jobPaperB, save);
}
void JobRestorePaperA(SettingsInstance* instance) {
  if (HasCurrentSettings(instance)) RestorePaper(instance, instance->state->jobPaperA);
}
void JobRestorePaperB(SettingsInstance* instance) {
  if (HasCurrentSettings(instance)) RestorePaper(instance, instance->state->jobPaperB);
}
uint32_t JobIsPaperASaved(SettingsInstance* instance) {
  // The mark lives in the state, so unlike save and restore this does not need the settings
  // buffer.
  return instance != nullptr && instance->state != nullptr ? instance->state->jobPaperA.mark : 0;
}
uint32_t JobIsPaperBSaved(SettingsInstance* instance) {
  return instance != nullptr && instance->state != nullptr ? instance->state->jobPaperB.mark : 0;
}
void JobSetPaperASaved(SettingsInstance* instance, uint32_t saved) {
  // Changes the mark alone. Setting it without a save makes a later restore write whatever values
  // the slot holds.
  if (instance != nullptr && instance->state != nullptr) instance->state->jobPaperA.mark = saved;
}
void JobSetPaperBSaved(SettingsInstance* instance, uint32_t saved) {
  if (instance != nullptr && instance->state != nullptr) instance->state->jobPaperB.mark = saved;
}

// Acts only when auto-fit replaces the paper; otherwise it clears its mark so that no restore
// follows.
void JobOverridePaperA(SettingsInstance* instance) {
  if (!HasCurrentSettings(instance) || !IsOverridePaper(instance)) return;
  if (!ItemAutoFitReplacesPaper(instance)) {
    JobSetPaperASaved(instance, 0);
    return;
  }
  // Has to come before UseAutoPaper and the scaling changes, which overwrite exactly the three
  // values saved here.
  JobSavePaperA(instance, TRUE);
  UseAutoPaper(instance);
  // N-up and a blocking duplex kind keep their own scaling; only the paper is replaced then.
  if (Get(instance, Item::zdmFuncSelectNup) == 0 && !DuplexBlocksScaling(instance)) {
    ItemSetValue(instance, Item::zdmFuncSelectScale, 1);
    ItemSetValue(instance, Item::zdmScaleType, 2);
  }
}

// The counterpart of JobOverridePaperA, acting when auto-fit does not replace the paper. It sets
// scale type 1 where the other sets 2.
void JobOverridePaperB(SettingsInstance* instance) {
  if (!HasCurrentSettings(instance) || !IsOverridePaper(instance)) return;
  if (ItemAutoFitReplacesPaper(instance)) {
    JobSetPaperBSaved(instance, 0);
    return;
  }
  JobSavePaperB(instance, TRUE);
  // The slot is already marked at this point, so a restore after this return writes back the
  // unchanged values.
  if (!ItemIsAutoFitPaper(instance, static_cast<int32_t>(Get(instance, Item::dmPaperSize)))) return;
  UseAutoPaper(instance);
  // Scaling that is on with a type other than 2 is respected. Scaling that is off, or on with type
  // 2, is switched to type 1 below.
  const bool scaledOtherwise = Get(instance, Item::zdmFuncSelectScale) != 0 && Get(instance, Item::zdmScaleType) != 2;
  if (Get(instance, Item::zdmFuncSelectNup) == 0 && !DuplexBlocksScaling(instance) && !scaledOtherwise) {
    ItemSetValue(instance, Item::zdmFuncSelectScale, 1);
    ItemSetValue(instance, Item::zdmScaleType, 1);
  }
}

void JobApplyPaperOverrides(SettingsInstance* instance) {
  if (!HasCurrentSettings(instance)) return;
  // Without the collate bit, sorting is turned off. With the bit and a collate value of 1 it is
  // turned on; with another value the setting stays as it is.
  if ((Get(instance, Item::dmFields) & kFieldCollate) == 0) {
    ItemSetValue(instance, Item::zdmFuncSelectSort, 0);
  } else if (static_cast<int16_t>(Get(instance, Item::dmCollate)) == 1) {
    ItemSetValue(instance, Item::zdmFuncSelectSort, 1);
  }
  const uint32_t front = Get(instance, Item::zdmFrontFunc);
  // A runs before B, and B checks the output paper again. Once A has put in a size outside 1024 to
  // 1028, B returns without doing anything.
  if (front & kFrontFuncPaperA) JobOverridePaperA(instance);
  if (front & kFrontFuncPaperB) JobOverridePaperB(instance);
  UcfSendEvent(instance, kEventPaperOverrides, nullptr);
}

void DevmodeRefreshBiDirect(SettingsInstance* instance) {
  if (!HasCurrentSettings(instance)) return;
  // The printer's flag is used in server-client mode 1 or when the ini data holds no flag;
  // otherwise the ini flag decides.
  const bool fromPrinter = InstGetServerClientMode(instance) == 1 || BidiIniHasFlag(instance) == 0;
  const bool on = fromPrinter ? BidiPrinterFlagIsSet(instance->printer, instance) != 0
                              : BidiIniFlagIsSet(instance) != 0;
  if (on) {
    DevmodeSetBiDirect(instance);
  } else {
    DevmodeClearBiDirect(instance);
  }
}

// ---- Document start ----------------------------------------------------------

uint32_t JobPrepareSettings(SettingsInstance* instance, DEVMODEW* devmode, uint32_t flags, HANDLE printer,
                            uint32_t jobId) {
  if (!HasCurrentSettings(instance)) return 1;
  // The values the escapes set before the document, within their limits.
  constexpr size_t kCount = sizeof kKeptTexts / sizeof kKeptTexts[0];
  char kept[kCount][kKeptTextBytes] = {};
  for (size_t i = 0; i < kCount; ++i) {
    SettingItem* item = nullptr;
    const auto* text = reinterpret_cast<const char*>(ItemGetValue(instance, kKeptTexts[i].id, &item));
    if (text == nullptr || item == nullptr) continue;
    const uint32_t length = ItemLength(item);
    size_t n = 0;
    while (n < length && text[n] != 0) ++n;
    // An overlong text is skipped whole: a user code of 9 characters is not kept, and the value
    // from the reload stands.
    if (n > kKeptTexts[i].maxChars || n >= kKeptTextBytes) continue;
    std::memcpy(kept[i], text, n);
  }
  // Saved apart from the texts because it is a number, for which 0 is a value too; it is put back
  // unconditionally.
  const uint32_t telLine = Get(instance, Item::zdmTelLine);

  // The stored items are loaded first and the incoming devmode is merged over them, so everything
  // to be kept must have been copied by now.
  PrnLoadItemsOfClass(printer, instance, -1, 0);
  PrnLoadItemsOfClass(printer, instance, 3, 2);
  if (BidiIniFlagIsSet(instance)) BidiLoadIniSection(instance);
  DevmodeMergeIncomingUi(instance, devmode, flags);
  // Follows the merge because it works on the paper, collate and scaling values that the merge
  // leaves behind.
  JobApplyPaperOverrides(instance);
  DevmodeRefreshBiDirect(instance);

  for (size_t i = 0; i < kCount; ++i) {
    SettingItem* item = ItemFind(instance, kKeptTexts[i].id);
    // An empty copy stands for a text that was empty, missing or too long; the reloaded value is
    // then left in place.
    if (kept[i][0] == 0 || item == nullptr) continue;
    // The item takes its whole length from the value: a zero-filled copy.
    std::vector<char> value(ItemLength(item) > kKeptTextBytes ? ItemLength(item) : kKeptTextBytes, 0);
    // Copies the full 65 bytes, which is why the buffer is never shorter than that, even for a
    // shorter item.
    std::memcpy(value.data(), kept[i], kKeptTextBytes);
    ItemSetValue(instance, kKeptTexts[i].id, reinterpret_cast<uintptr_t>(value.data()));
    SecureZeroMemory(value.data(), value.size());
  }
  ItemSetValue(instance, Item::zdmTelLine, telLine);
  // The copies may include passwords, so the stack memory is wiped once they are back in the
  // settings.
  SecureZeroMemory(kept, sizeof kept);

  // Comes after the kept texts are put back, so a value the plug-in delivers replaces one set
  // earlier, and an item it does not deliver keeps that text.
  JobRunPlugin(instance, printer, jobId);
  ItemSetValue(instance, Item::zdmFunc2SelectPreviewFlag, 1);
  return 1;
}

// ---- Reset -------------------------------------------------------------------

void JobCopyAccountValues(SettingsInstance* newInstance, SettingsInstance* oldInstance) {
  if (!HasCurrentSettings(newInstance) || !HasCurrentSettings(oldInstance)) return;
  for (uint32_t id : kAccountItems) {
    SettingItem* to = ItemFind(newInstance, id);
    SettingItem* from = ItemFind(oldInstance, id);
    // The value is copied at the item's own length, so items that differ in length between the two
    // instances are skipped.
    if (to == nullptr || from == nullptr || ItemLength(to) != ItemLength(from)) continue;
    ItemWriteCurrent(newInstance, to, ItemReadCurrent(oldInstance, from));
  }
}

// Colour, print quality and the duplex selection must agree. Duplex is compared as a single bit,
// so other bits in the same byte do not count.
BOOL JobIsDevmodeCompatible(const DEVMODEW* a, const DEVMODEW* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  return a->dmColor == b->dmColor && a->dmPrintQuality == b->dmPrintQuality &&
         FieldValue(a, Item::zdmFuncSelectDuplex, FieldPart::Bit) ==
             FieldValue(b, Item::zdmFuncSelectDuplex, FieldPart::Bit);
}

void JobCopyPageFields(DEVMODEW* dst, const DEVMODEW* src) {
  if (dst == nullptr || src == nullptr) return;
  for (const PageField& field : kLeadingPageFields) CopyField(dst, src, field);
  // The test reads dst before the loop overwrites its output paper. In a reset merge dst holds the
  // old settings by then, so the old paper decides.
  if (FieldValue(dst, Item::zdmOutPaperSize, FieldPart::Value) == kFirstOverridePaper) {
    for (const PageField& field : kOutputPaperFields) CopyField(dst, src, field);
  }
  for (const PageField& field : kTrailingPageFields) CopyField(dst, src, field);
}

// The result replaces newDevmode: the old devmode is the base, and only the page fields come from
// the new one. On FALSE neither devmode has been changed.
BOOL JobMergeResetDevmode(DEVMODEW* oldDevmode, DEVMODEW* newDevmode) {
  if (oldDevmode == nullptr || newDevmode == nullptr) return FALSE;
  // Has to precede the copies below, which use the new devmode's size for both structures.
  if (!IsWholeDriverDevmode(oldDevmode) || !IsWholeDriverDevmode(newDevmode)) return FALSE;
  if (!JobIsDevmodeCompatible(oldDevmode, newDevmode)) return FALSE;
  const size_t total = size_t{newDevmode->dmSize} + newDevmode->dmDriverExtra;
  // At least DevmodeTotalSize() bytes long, because FieldBytes checks fields against that size and
  // not against the buffer.
  std::vector<uint8_t> work(total > DevmodeTotalSize() ? total : DevmodeTotalSize(), 0);
  // The new devmode is set aside first, since the next line overwrites it with the old one.
  std::memcpy(work.data(), newDevmode, total);
  std::memcpy(newDevmode, oldDevmode, total);
  JobCopyPageFields(newDevmode, reinterpret_cast<const DEVMODEW*>(work.data()));
  return TRUE;
}
