// The item store: typed access to the settings buffers of an instance by
// item id, the write protocol and the derived answers built on it.
#include "settings/model/item_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/model/units.h"
#include "settings/model/upcalls.h"

namespace {


bool IsTextType(uint32_t type) { return type == 7 || type == 8 || type == 10 || type == 11; }
bool IsWideTextType(uint32_t type) { return type == 8 || type == 11; }

// Null means either no buffer or an id that has no pointer slot, so ItemWriteIn can use the result
// both as its test and as its address.
uint8_t* SlotOf(uint8_t* buffer, uint32_t id) {
  const int index = ItemPointerSlotIndex(id);
  if (buffer == nullptr || index < 0) return nullptr;
  return ItemPointerSlotAddress(buffer, index);
}

// A numeric type brings its own width, whatever length the row states. Texts and blocks have
// numeric width 0 and take the row's length.
uint32_t AccessWidth(const SettingItem* item) {
  const uint32_t type = ItemType(item);
  const uint32_t width = ItemNumericWidth(type);
  return width != 0 ? width : ItemLength(item);
}

}  // namespace

// Counts how many leading bytes fit into maxBytes without splitting a double-byte character. With
// maxBytes 3 and two such characters, the first takes n to 2, the second would reach 4, and the
// result is 2.
uint32_t ItemAnsiCutLength(const char* text, uint32_t maxBytes) {
  if (text == nullptr || maxBytes == 0 || text[0] == 0) return 0;
  // The code page is asked for once for the whole text.
  const UINT codePage = GetACP();
  uint32_t n = 0;
  while (n < maxBytes && text[n] != 0) {
    const bool lead = IsDBCSLeadByteEx(codePage, static_cast<uint8_t>(text[n])) != FALSE;
    // A lead byte right before the terminator counts as one byte; a step of two would jump over
    // the terminator and read past the text.
    const uint32_t step = lead && text[n + 1] != 0 ? 2 : 1;
    if (n + step > maxBytes) break;
    n += step;
  }
  return n;
}

namespace {

// These three helpers turn a missing instance or state into a null buffer, so the functions below
// pass the result on without testing it themselves; ItemWriteIn then writes nothing.
uint8_t* Buffer(const SettingsInstance* instance) { return instance != nullptr ? instance->buffer : nullptr; }
uint8_t* Snapshot(const SettingsInstance* instance) {
  return instance != nullptr && instance->state != nullptr ? instance->state->snapshot : nullptr;
}
uint8_t* LockDefault(const SettingsInstance* instance) {
  return instance != nullptr && instance->state != nullptr ? instance->state->lockDefault : nullptr;
}

// Bounded copy of a text into a text item of length bytes: at most the
// source's own length, always a terminator, the rest zero.
void CopyTextInto(uint8_t* at, uint32_t length, uint32_t type, const void* source) {
  // Clearing comes first, so a null source leaves an empty text, and the copies below need not
  // write a terminator. It also means the source must lie outside the item's own bytes, which are
  // gone before it is read.
  std::memset(at, 0, length);
  if (length == 0 || source == nullptr) return;
  if (IsWideTextType(type)) {
    // The length is in bytes and the capacity in characters: 64 bytes hold 31 characters and the
    // terminator. With room for a single character the loop copies nothing and the text stays
    // empty.
    const uint32_t capacity = length / 2;
    if (capacity == 0) return;
    const WCHAR* text = static_cast<const WCHAR*>(source);
    uint32_t n = 0;
    while (n + 1 < capacity && text[n] != 0) ++n;
    std::memcpy(at, text, n * sizeof(WCHAR));
    return;
  }
  const char* text = static_cast<const char*>(source);
  // One byte is held back for the terminator, and a double-byte character that would need it is
  // dropped whole.
  const uint32_t n = ItemAnsiCutLength(text, length - 1);
  std::memcpy(at, text, n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Addresses and reads

uint8_t* ItemAddrIn(uint8_t* buffer, const SettingItem* item) {
  if (item == nullptr) return nullptr;
  const uint32_t type = ItemType(item);
  // A bit item needs the bytes from its start up to the one with its bit: bit 21 is in byte 2, so
  // 3 bytes must fit in the region. The address returned is still the start of the item, not the
  // byte of the bit.
  const uint32_t width = ItemTypeIsBit(type) ? ItemBitOf(type).byte + 1 : AccessWidth(item);
  return ItemCheckedAddress(buffer, item, 0, width);
}

uint8_t* ItemAddrCurrent(const SettingsInstance* instance, const SettingItem* item) {
  return ItemAddrIn(Buffer(instance), item);
}
uint8_t* ItemAddrSnapshot(const SettingsInstance* instance, const SettingItem* item) {
  return ItemAddrIn(Snapshot(instance), item);
}
uint8_t* ItemAddrLockDefault(const SettingsInstance* instance, const SettingItem* item) {
  return ItemAddrIn(LockDefault(instance), item);
}

uint64_t ItemReadSnapshot(const SettingsInstance* instance, const SettingItem* item) {
  return ItemReadIn(Snapshot(instance), item);
}
uint64_t ItemReadLockDefault(const SettingsInstance* instance, const SettingItem* item) {
  return ItemReadIn(LockDefault(instance), item);
}

// Goes through the row instead of its decode, so it follows a row even when its decode is out of
// date. The row is handed out even if there is no buffer to read, and is null for an id that is
// not found.
uint64_t ItemGetValueLong(const SettingsInstance* instance, uint32_t id, SettingItem** outItem) {
  SettingItem* item = ItemFind(instance, id);
  if (outItem != nullptr) *outItem = item;
  return ItemReadCurrent(instance, item);
}

// Compares a decoded read with the one through the row and stops the process when they differ, as
// happens after a row is changed in place without ItemReadsRowChanged. The death test in
// item_read_test.cpp matches the start of the message, so the two must change together.
void ItemReadsCheck(const SettingsInstance* instance, uint32_t id, uint64_t value) {
  const uint64_t want = ItemGetValueLong(instance, id, nullptr);
  if (value == want) return;
  std::fprintf(stderr, "item %u: the decoded read gives 0x%llx, its row 0x%llx\n", id,
               static_cast<unsigned long long>(value), static_cast<unsigned long long>(want));
  std::abort();
}

// The snapshot and the lock defaults are read through the same rows as the current buffer; only
// the base address differs. A row moved in place therefore moves for all three.
uint64_t ItemGetSnapshotValue(const SettingsInstance* instance, uint32_t id, SettingItem** outItem) {
  SettingItem* item = ItemFind(instance, id);
  if (outItem != nullptr) *outItem = item;
  return ItemReadSnapshot(instance, item);
}
uint64_t ItemGetLockDefaultById(const SettingsInstance* instance, uint32_t id, SettingItem** outItem) {
  SettingItem* item = ItemFind(instance, id);
  if (outItem != nullptr) *outItem = item;
  return ItemReadLockDefault(instance, item);
}

// The stored value and the option code can differ, so this maps the value after reading it;
// ItemWriteCode maps the other way before writing.
uint64_t ItemGetCode(const SettingsInstance* instance, const SettingItem* item) {
  return ItemMapToCode(instance, item, ItemReadCurrent(instance, item));
}
uint64_t ItemGetCodeById(const SettingsInstance* instance, uint32_t id, SettingItem** outItem) {
  SettingItem* item = ItemFind(instance, id);
  if (outItem != nullptr) *outItem = item;
  return ItemGetCode(instance, item);
}

// ---------------------------------------------------------------------------
// Writes

int ItemWriteIn(uint8_t* buffer, const SettingItem* item, uint64_t value) {
  // Returns 1 when the item's place was found and 0 when nothing was written, which
  // ItemWriteCurrent relies on. The meaning of value depends on the type: a number for numeric and
  // bit items, the address of the source for texts and blocks.
  if (buffer == nullptr || item == nullptr) return 0;
  // The slot is tried before the type, because a pointer item stores all 64 bits of the value in
  // its slot and not at the place its row describes.
  if (uint8_t* slot = SlotOf(buffer, static_cast<uint32_t>(item->id))) {
    std::memcpy(slot, &value, sizeof(value));
    return 1;
  }
  const uint32_t type = ItemType(item);
  if (ItemTypeIsBit(type)) {
    const ItemBitPlace place = ItemBitOf(type);
    uint8_t* at = ItemCheckedAddress(buffer, item, place.byte, 1);
    if (at == nullptr) return 0;
    // Any value but 0 sets the bit, so 2 works like 1. For bit 21 the place is byte 2, bit 5, and
    // the mask 0x20 leaves the seven neighbouring bits as they were.
    const uint8_t mask = static_cast<uint8_t>(1u << place.bit);
    *at = value != 0 ? static_cast<uint8_t>(*at | mask) : static_cast<uint8_t>(*at & ~mask);
    return 1;
  }
  const uint32_t width = ItemNumericWidth(type);
  const uint32_t length = width != 0 ? width : ItemLength(item);
  uint8_t* at = ItemCheckedAddress(buffer, item, 0, length);
  if (at == nullptr) return 0;
  if (width != 0) {
    // There is no range check: the value is cut to the item's width. A code of -1 stored in a
    // 16-bit item becomes 0xFFFF, and 0x12345678 becomes 0x5678.
    const uint32_t v = static_cast<uint32_t>(value);
    std::memcpy(at, &v, width);  // little-endian: the low bytes
    return 1;
  }
  // From here on the value is an address, so a caller that passes a plain number for a text or
  // block item makes this read from that number as memory.
  const void* source = reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
  if (IsTextType(type)) {
    CopyTextInto(at, length, type, source);
  } else if (source == nullptr) {
    // A block written from a null address is cleared over its full length rather than left alone.
    std::memset(at, 0, length);
  } else if (source != at) {
    // The source may overlap the item, for example when it lies in the same buffer, so memmove is
    // used. At least length bytes must be readable there, since a block has no terminator.
    std::memmove(at, source, length);
  }
  return 1;
}

void ItemWriteCurrent(SettingsInstance* instance, SettingItem* item, uint64_t value) {
  if (instance == nullptr || item == nullptr) return;
  // A pointer item changes its slot and nothing else: no state bits, no dirty mark and no change
  // flags follow.
  if (ItemPointerSlotIndex(static_cast<uint32_t>(item->id)) >= 0) {
    ItemWriteIn(instance->buffer, item, value);
    return;
  }
  // An item without a place in the buffer ends here, so a write that did not happen is not
  // reported as a change.
  if (!ItemWriteIn(instance->buffer, item, value)) return;
  // The write bits of the state are replaced as a group, leaving bit 0 set among them; state bits
  // outside the mask are kept.
  item->stateBits = (item->stateBits & ~static_cast<uint64_t>(kItemStateWriteMask)) | 1u;
  if (instance->state != nullptr) instance->state->dirty = 1;
  // While the scale type is 1, a new horizontal scale is written to the vertical one too, with its
  // own state and change flags. The nested call writes another item, so it goes no deeper. A write
  // to the vertical scale is not mirrored back.
  if (item->id == Item::zdmScaleH && ItemGetValue(instance, Item::zdmScaleType) == 1) {
    ItemWriteCurrent(instance, ItemFind(instance, Item::zdmScaleV), value);
  }
  // The test for zero matters: InstSetChangeFlags takes 0 as an order to clear the whole word, so
  // an item without change bits would wipe the flags left by earlier writes. After a mirrored
  // write, this item's low half is set last and replaces that of the vertical scale.
  if ((item->changeMask & kItemChangeMaskBits) != 0) {
    InstSetChangeFlags(instance, item->changeMask & kItemChangeMaskBits);
  }
}

// Leaves out the state bits, the dirty mark, the mirroring and the change flags, which belong to
// writes to the current buffer.
void ItemWriteSnapshot(SettingsInstance* instance, const SettingItem* item, uint64_t value) {
  ItemWriteIn(Snapshot(instance), item, value);
}

void ItemSetValue(SettingsInstance* instance, uint32_t id, uint64_t value) {
  ItemWriteCurrent(instance, ItemFind(instance, id), value);
}
void ItemSetSnapshotValue(SettingsInstance* instance, uint32_t id, uint64_t value) {
  ItemWriteSnapshot(instance, ItemFind(instance, id), value);
}
void ItemWriteCode(SettingsInstance* instance, SettingItem* item, uint64_t code) {
  if (item == nullptr) return;
  // A text, byte or pointer item takes its value as an address: an option
  // code is none, so it writes nothing there.
  const uint32_t type = ItemType(item);
  if (IsTextType(type) || type == kItemTypeBlock || type == kItemTypeBlockAlt ||
      ItemPointerSlotIndex(static_cast<uint32_t>(item->id)) >= 0) {
    return;
  }
  // After the mapping this is an ordinary write, with the bookkeeping and the mirroring of
  // ItemWriteCurrent.
  ItemWriteCurrent(instance, item, ItemMapFromCode(instance, item, code));
}
void ItemSetCodeById(SettingsInstance* instance, uint32_t id, uint64_t code) {
  ItemWriteCode(instance, ItemFind(instance, id), code);
}

// ---------------------------------------------------------------------------
// Change flags

void InstSetChangeFlags(SettingsInstance* instance, uint32_t bits) {
  // The two halves of the word behave differently: a low half that is not 0 replaces the old one,
  // while high bits add up. Setting 0x00020003 on 0x00010005 gives 0x00030003; setting 0x00020000
  // would have kept the low 5. Passing 0 clears both halves.
  if (instance == nullptr || instance->state == nullptr) return;
  uint32_t& word = instance->state->changeFlags;
  if (bits == 0) {
    word = 0;
    return;
  }
  if ((bits & 0xFFFFu) != 0) word = (word & 0xFFFF0000u) | (bits & 0xFFFFu);
  word |= bits & 0xFFFF0000u;
}

uint32_t InstGetChangeFlags(const SettingsInstance* instance) {
  return instance != nullptr && instance->state != nullptr ? instance->state->changeFlags : 0;
}

void InstClearChangeFlags(SettingsInstance* instance, uint32_t bits) {
  if (instance == nullptr || instance->state == nullptr) return;
  instance->state->changeFlags &= ~bits;
  // The saved words are touched only if the mask has one of its top four bits, and then they lose
  // the entire mask. 0x10000001 also clears bit 0 in them, whereas 0x0FFFFFFF leaves them as they
  // are.
  if (bits >= 0x10000000u) {
    for (uint32_t& saved : instance->state->undoChangeFlags) saved &= ~bits;
  }
}

void InstSetFileLoadStatus(SettingsInstance* instance, uint32_t status) {
  if (instance != nullptr && instance->state != nullptr) instance->state->fileLoadStatus = status;
}
uint32_t InstGetFileLoadStatus(const SettingsInstance* instance) {
  return instance != nullptr && instance->state != nullptr ? instance->state->fileLoadStatus : 0;
}

// ---------------------------------------------------------------------------
// Buffer access

uint8_t* InstGetSettingsBuffer(const SettingsInstance* instance) { return Buffer(instance); }

// The private part starts where the public part ends by its own dmSize, so its place follows the
// contents of the buffer. A size that would push the private part past the end of the buffer gives
// null, which callers must expect even when a buffer exists.
uint8_t* InstGetPrivateDevmode(const SettingsInstance* instance) {
  uint8_t* buffer = Buffer(instance);
  if (buffer == nullptr) return nullptr;
  uint16_t size = 0;
  std::memcpy(&size, buffer + 68, sizeof(size));  // dmSize
  if (size + kDevmodePrivateSize > kSettingsBufferSize) return nullptr;
  return buffer + size;
}

// Regions 2 and 3 start at fixed places that do not depend on dmSize. Region 2 starts at byte
// 1236, so offset 20 in it is byte 1256 of the buffer.
uint8_t* InstGetRegion2(const SettingsInstance* instance) {
  uint8_t* buffer = Buffer(instance);
  return buffer != nullptr ? buffer + kItemRegionBase[2] : nullptr;
}
uint8_t* InstGetRegion3(const SettingsInstance* instance) {
  uint8_t* buffer = Buffer(instance);
  return buffer != nullptr ? buffer + kItemRegionBase[3] : nullptr;
}

// Unlike SlotOf, an id without a pointer slot gets the address of slot 0, so a caller that may
// hold such an id has to test it first.
uint8_t* ItemPointerSlot(uint8_t* buffer, uint32_t id) {
  const int index = ItemPointerSlotIndex(id);
  return ItemPointerSlotAddress(buffer, index < 0 ? 0 : index);
}

// ---------------------------------------------------------------------------
// Display units

uint32_t ItemDisplayUnitKind(const SettingsInstance* instance) {
  return ItemGetValue(instance, Item::zdmDspUnit) == 0 ? kUnitMetric : kUnitInch;
}
int ItemIsMetric(const SettingsInstance* instance) { return ItemGetValue(instance, Item::zdmDspUnit) == 0 ? 1 : 0; }
// Languages 2 to 15 use the comma; 1, 16 and the 0 of an unreadable item use the point.
int ItemUsesDecimalComma(const SettingsInstance* instance) {
  const uint64_t language = ItemGetValue(instance, Item::zdmLanguageID);
  return language >= 2 && language <= 15 ? 1 : 0;
}

int32_t ItemDotsToUnits(const SettingsInstance* instance, uint32_t id, int32_t dots) {
  // With an id, the dots passed in are ignored and the item's code is taken instead; id 0 converts
  // the argument.
  if (id != 0) dots = static_cast<int32_t>(ItemGetCodeById(instance, id));
  if (dots < 0) return 0;
  return static_cast<int32_t>(UnitFromDots(ItemDisplayUnitKind(instance), static_cast<uint32_t>(dots), kUnitDotsDpi));
}

// Negative units give 0 and a result beyond 31 bits gives -1, and in both cases the item is not
// written. Otherwise the return value is the computed number of dots, even if the item could not
// take it.
int32_t ItemUnitsToDots(SettingsInstance* instance, uint32_t id, int32_t units) {
  if (units < 0) return 0;
  const uint32_t dots = UnitToDots(ItemDisplayUnitKind(instance), static_cast<uint32_t>(units), kUnitDotsDpi);
  if (dots > static_cast<uint32_t>(INT32_MAX)) return -1;
  if (id != 0) ItemSetCodeById(instance, id, dots);
  return static_cast<int32_t>(dots);
}

// ---------------------------------------------------------------------------
// Derived answers

int ItemIsInchRegion(const SettingsInstance* instance) {
  // Both items must be other than 0 for an inch region, and a hidden setting of exactly 1 turns
  // the answer round. With a driver type of 0 the answer is normally 0, but 1 once inverted.
  const bool inch = ItemGetValue(instance, Item::zdmDriverType) != 0 && ItemGetValue(instance, Item::zdmLocaleID) != 0;
  const bool inverted = ItemGetValue(instance, Item::zdmHiddenFunc16) == 1;
  return inch != inverted ? 1 : 0;
}

int32_t ItemGetAutoPaperSize(SettingsInstance* instance) {
  // A module that knows the size class answers it; the class of the
  // Letter / A4 sizes stands when none does.
  uint64_t sizeClass = 1;
  // The modules receive the address of sizeClass and answer by writing to it, so the default has
  // to be in place before the event goes out. Any class other than 1 then selects the second paper
  // of each pair below.
  UcfSendEvent(instance, kUcfEventAutoPaperSize, &sizeClass);
  if (ItemIsInchRegion(instance)) return sizeClass == 1 ? 1 : 3;
  return sizeClass == 1 ? 9 : 8;
}

// Resolves the output setting to a paper code. Output 8 is returned as it is, 1026 asks for the
// automatic paper, and 1024 stands for the document's own paper unless automatic fitting replaces
// it. The automatic cases send a module event, so this is more than a plain read.
int32_t ItemGetEffectivePaperSize(SettingsInstance* instance) {
  const int32_t out = static_cast<int32_t>(ItemGetValue(instance, Item::zdmOutPaperSize));
  if (out == 1024) {
    if (ItemAutoFitReplacesPaper(instance)) return ItemGetAutoPaperSize(instance);
    return static_cast<int32_t>(ItemGetValue(instance, Item::dmPaperSize));
  }
  if (out >= 1025 && out <= 1028) return ItemGetAutoPaperSize(instance);
  return out;
}

namespace {

constexpr int32_t kPaperCustomSlotFirst = 384;  // user custom papers 384 to 393
constexpr int32_t kPaperCustomSlotLast = 393;
constexpr int32_t kOutputSameAsPaper = 1024;
constexpr int32_t kZoomFull = 100;

bool IsAutoOutput(int32_t output) { return output >= 1025 && output <= 1028; }

// The zoom is worked out from codes, not from stored values, so that the mapping of the geometry
// items is applied first.
int32_t CodeOf(const SettingsInstance* instance, uint32_t id) {
  return static_cast<int32_t>(ItemGetCodeById(instance, id));
}

// The upcall counts slots from 0, so paper 386 loads slot 2. Papers outside the custom range need
// no loading.
void LoadCustomSlotOf(SettingsInstance* instance, int32_t paper) {
  if (paper >= kPaperCustomSlotFirst && paper <= kPaperCustomSlotLast) {
    kSettingsUpcalls.ListLoadFreeSize(instance, paper - kPaperCustomSlotFirst);
  }
}

}  // namespace

// Kinds 3 and 4 load the custom size behind the paper and the output paper, and kind 1 derives
// geometry and then zoom. Any other kind does nothing.
void ItemAfterPaperChange(SettingsInstance* instance, int kind) {
  if (instance == nullptr) return;
  if (kind == 3) {
    LoadCustomSlotOf(instance, static_cast<int32_t>(ItemGetValue(instance, Item::dmPaperSize)));
    return;
  }
  if (kind == 4) {
    LoadCustomSlotOf(instance, static_cast<int32_t>(ItemGetValue(instance, Item::zdmOutPaperSize)));
    return;
  }
  // Kind 1 works on the devmode at the start of the current buffer; an
  // instance without one has no geometry to derive.
  if (kind != 1 || instance->buffer == nullptr) return;
  // Both geometry steps have to come before the zoom, which is computed from the geometry items
  // 40, 41, 47 and 48. An automatic output is resolved to a real paper first; output 1024 is
  // handed on unchanged.
  const int32_t paper = static_cast<int32_t>(ItemGetValue(instance, Item::dmPaperSize));
  kSettingsUpcalls.DevmodeSetPaperGeometrySwapped(paper, Item::dmPaperSize, instance, instance->buffer);
  const int32_t output = static_cast<int32_t>(ItemGetValue(instance, Item::zdmOutPaperSize));
  kSettingsUpcalls.DevmodeSetOutputPaperGeometrySwapped(IsAutoOutput(output) ? ItemGetAutoPaperSize(instance) : output,
                                       Item::zdmOutPaperSize, instance, instance->buffer);

  const bool scaling = ItemGetValue(instance, Item::zdmFuncSelectScale) != 0;
  const uint64_t scaleType = ItemGetValue(instance, Item::zdmScaleType);
  int32_t zoom = 0;
  // The zoom is computed for automatic output whatever the scaling settings are, and for scaling
  // of type 2. A source of 1000 by 2000 with an output of 500 by 1500 gives 50 by width and 75 by
  // length, so 50 is taken.
  if (IsAutoOutput(output) || (scaling && scaleType == 2)) {
    // Output over source, by width and by length; the smaller one fits.
    const int32_t byWidth = UnitMulDiv(CodeOf(instance, 48), kZoomFull, CodeOf(instance, 41));
    const int32_t byLength = UnitMulDiv(CodeOf(instance, 47), kZoomFull, CodeOf(instance, 40));
    // The comparison is signed. A source side of 0 makes its ratio -1, which wins as the smaller
    // one and ends up as 0xFFFF in the 16-bit zoom items.
    zoom = byWidth < byLength ? byWidth : byLength;
  } else if (output == kOutputSameAsPaper && !(scaling && scaleType != 2)) {
    // Scaling of type 2 was taken by the branch above, so this one is reached only with scaling
    // switched off.
    zoom = kZoomFull;
  } else {
    // A fixed output paper without type 2 scaling, or output 1024 with another scale type, keeps
    // the zoom already set.
    return;
  }
  // Both items are written because the horizontal write carries over to the vertical one only with
  // scale type 1.
  ItemSetCodeById(instance, Item::zdmScaleH, static_cast<uint32_t>(zoom));
  ItemSetCodeById(instance, Item::zdmScaleV, static_cast<uint32_t>(zoom));
}

// Covers the nine locks with a function of their own below and the seven ids after them, 10427 to
// 10433.
int LockIsAnyActive(const SettingsInstance* instance) {
  for (uint32_t id = 10418; id <= 10433; ++id) {
    if (ItemGetValue(instance, id) != 0) return 1;
  }
  return 0;
}

namespace {
// Compares the full 64 bits before narrowing to int, so the answer is exactly 0 or 1.
int ItemIsSet(const SettingsInstance* instance, uint32_t id) { return ItemGetValue(instance, id) != 0 ? 1 : 0; }
}  // namespace

int LockIsDefault(const SettingsInstance* instance) { return ItemIsSet(instance, 10418); }
int LockIsTray(const SettingsInstance* instance) { return ItemIsSet(instance, 10419); }
int LockIsMedia(const SettingsInstance* instance) { return ItemIsSet(instance, 10420); }
int LockIsNupKind(const SettingsInstance* instance) { return ItemIsSet(instance, 10421); }
int LockIsNupKindAll(const SettingsInstance* instance) { return ItemIsSet(instance, 10422); }
int LockIsDuplex(const SettingsInstance* instance) { return ItemIsSet(instance, 10423); }
int LockIsPrintType(const SettingsInstance* instance) { return ItemIsSet(instance, 10424); }
int LockIsResolution(const SettingsInstance* instance) { return ItemIsSet(instance, 10425); }
int LockIsColor(const SettingsInstance* instance) { return ItemIsSet(instance, 10426); }

// The answer starts at 1 and is passed by address, so 1 is returned unless a module writes
// something else.
uint32_t UcfNotifyRecalc(SettingsInstance* instance) {
  uint64_t value = 1;
  UcfSendEvent(instance, kUcfEventRecalc, &value);
  return static_cast<uint32_t>(value);
}

void ItemSetTrayDirection(uint32_t, uint32_t id, uint64_t value, SettingsInstance* instance) {
  ItemSetValue(instance, id, value);
}

// The 32 ids from 1462 to 1493 are readable here. Other ids give 0, which a caller can't tell from
// an item that holds 0.
uint32_t ItemGetCustomFunc(const SettingsInstance* instance, uint32_t id) {
  if (id < 1462 || id > 1493) return 0;
  return static_cast<uint32_t>(ItemGetValue(instance, id));
}

// Both modes accept printable ASCII and the backspace; mode 1 also refuses the quotation mark and
// the colon. An unknown mode refuses everything.
int ItemIsCharAllowed(uint16_t ch, int mode) {
  constexpr uint16_t kBackspace = 8;
  if (mode == 1) return ch == kBackspace || (ch >= 0x20 && ch <= 0x7E && ch != '"' && ch != ':') ? 1 : 0;
  if (mode == 2) return ch == kBackspace || (ch >= 0x20 && ch <= 0x7E) ? 1 : 0;
  return 0;
}

// The state carries over between calls and only rises, so code 106 wins in whatever order the
// codes arrive: 105, 106, 30 leads to 1, 2 and still 2. The caller starts it at 0 and keeps it for
// the whole series.
void ItemApplyOneStepOption(uint32_t id, uint32_t code, int* state, SettingsInstance* instance) {
  if (id != 10023 || state == nullptr) return;
  if ((code == 105 || code == 30) && *state == 0) {
    ItemSetValue(instance, Item::zdm1StepOptionNum, 1);
    *state = 1;
  } else if (code == 106 && (*state == 0 || *state == 1)) {
    ItemSetValue(instance, Item::zdm1StepOptionNum, 2);
    *state = 2;
  }
}

void ItemSetBalanceMacro(uint32_t resolution, SettingsInstance* instance) {
  // A macro chosen by the user is left alone. Otherwise 600 gives 17 and 1200 gives 18, as does
  // any resolution not listed below.
  if (ItemGetValue(instance, Item::zdmUseUserMacro) != 0) return;
  const bool low = resolution == 200 || resolution == 300 || resolution == 400 || resolution == 600;
  ItemSetValue(instance, Item::zdmBalanceMacro, low ? 17 : 18);
}

// ---------------------------------------------------------------------------
// Private items at fixed offsets

namespace {

// These offsets count from the start of the devmode and assume a public part of kDevmodePublicSize
// bytes, whereas InstGetPrivateDevmode goes by the dmSize found in the buffer.
constexpr uint32_t Priv(uint32_t privateOffset) { return kDevmodePublicSize + privateOffset; }
constexpr uint32_t kOffFrontFunc = Priv(632);
constexpr uint32_t kOffQualityFunc = Priv(356);
constexpr uint32_t kOffHidden2Func = Priv(676);
constexpr uint32_t kOffSupportFunc2 = Priv(800);
constexpr uint32_t kOffLockPrnMethod = Priv(958);
constexpr uint32_t kOffMachineId = Priv(148);
constexpr uint32_t kOffDriverType = Priv(591);

// Here and in the helpers below, a null devmode reads as 0 and swallows writes. The length is not
// checked, so a devmode that is passed in must reach past the offsets used.
uint8_t GetByte(const uint8_t* devmode, uint32_t at) { return devmode != nullptr ? devmode[at] : 0; }
void SetByte(uint8_t* devmode, uint32_t at, uint8_t v) {
  if (devmode != nullptr) devmode[at] = v;
}
template <typename T>
T GetWord(const uint8_t* devmode, uint32_t at) {
  T v{};
  // Copying the bytes works at any alignment, which a direct load through a cast pointer would not
  // guarantee.
  if (devmode != nullptr) std::memcpy(&v, devmode + at, sizeof(v));
  return v;
}
template <typename T>
void SetWord(uint8_t* devmode, uint32_t at, T v) {
  if (devmode != nullptr) std::memcpy(devmode + at, &v, sizeof(v));
}

// Each flag is a whole byte, found from the item id by DevmodeFlagOffset without a row, so moving
// a row in an instance's table does not move it.
uint8_t GetFlag(const uint8_t* devmode, uint32_t id) { return GetByte(devmode, DevmodeFlagOffset(id)); }
void SetFlag(uint8_t* devmode, uint32_t id, uint8_t v) { SetByte(devmode, DevmodeFlagOffset(id), v); }

}  // namespace

// The Priv functions need just a devmode, without instance or item table. Their writes bypass
// ItemWriteCurrent and so leave the dirty mark, state bits and change flags as they are.
uint8_t PrivGetCallSrc(const uint8_t* devmode) { return GetFlag(devmode, 706); }
void PrivSetCallSrc(uint8_t* devmode, uint8_t v) { SetFlag(devmode, 706, v); }
uint8_t PrivGetOsKind(const uint8_t* devmode) { return GetFlag(devmode, 707); }
void PrivSetOsKind(uint8_t* devmode, uint8_t v) { SetFlag(devmode, 707, v); }
uint8_t PrivGetBatchInst(const uint8_t* devmode) { return GetFlag(devmode, 708); }
void PrivSetBatchInst(uint8_t* devmode, uint8_t v) { SetFlag(devmode, 708, v); }
uint8_t PrivGetPrintLog(const uint8_t* devmode) { return GetFlag(devmode, 709); }
void PrivSetPrintLog(uint8_t* devmode, uint8_t v) { SetFlag(devmode, 709, v); }
uint8_t PrivGetBiDirect(const uint8_t* devmode) { return GetFlag(devmode, 710); }
void PrivSetBiDirect(uint8_t* devmode, uint8_t v) { SetFlag(devmode, 710, v); }
uint8_t PrivGetNoPermission(const uint8_t* devmode) { return GetFlag(devmode, 711); }
void PrivSetNoPermission(uint8_t* devmode, uint8_t v) { SetFlag(devmode, 711, v); }
uint8_t PrivGetServerClientMode(const uint8_t* devmode) { return GetFlag(devmode, 714); }
void PrivSetServerClientMode(uint8_t* devmode, uint8_t v) { SetFlag(devmode, 714, v); }
uint8_t PrivGetPropertyType(const uint8_t* devmode) { return GetFlag(devmode, 718); }
void PrivSetPropertyType(uint8_t* devmode, uint8_t v) { SetFlag(devmode, 718, v); }
uint8_t PrivGetTse(const uint8_t* devmode) { return GetFlag(devmode, 720); }
void PrivSetTse(uint8_t* devmode, uint8_t v) { SetFlag(devmode, 720, v); }
uint8_t PrivGetAdmin(const uint8_t* devmode) { return GetFlag(devmode, 721); }
void PrivSetAdmin(uint8_t* devmode, uint8_t v) { SetFlag(devmode, 721, v); }
uint8_t PrivGetBidiFunc(const uint8_t* devmode) { return GetFlag(devmode, 722); }
void PrivSetBidiFunc(uint8_t* devmode, uint8_t v) { SetFlag(devmode, 722, v); }
uint32_t PrivGetFrontFunc(const uint8_t* devmode) { return GetWord<uint32_t>(devmode, kOffFrontFunc); }
void PrivSetFrontFunc(uint8_t* devmode, uint32_t v) { SetWord(devmode, kOffFrontFunc, v); }
uint16_t PrivGetQualityFunc(const uint8_t* devmode) { return GetWord<uint16_t>(devmode, kOffQualityFunc); }
void PrivSetQualityFunc(uint8_t* devmode, uint16_t v) { SetWord(devmode, kOffQualityFunc, v); }
uint32_t PrivGetHidden2Func(const uint8_t* devmode) { return GetWord<uint32_t>(devmode, kOffHidden2Func); }
// All 32 bits: items 463 to 478 live in the high half.
void PrivSetHidden2Func(uint8_t* devmode, uint32_t v) { SetWord(devmode, kOffHidden2Func, v); }
uint32_t PrivGetSupportFunc2Select(const uint8_t* devmode) { return GetWord<uint32_t>(devmode, kOffSupportFunc2); }
// Reads the word, changes bit 0 and writes it back, so the other bits survive: a word of 2 becomes
// 3 for any v other than 0. PrivSetJobErrBit does the same with bit 1.
void PrivSetJobCompleteBit(uint8_t* devmode, uint32_t v) {
  const uint32_t word = PrivGetSupportFunc2Select(devmode);
  SetWord(devmode, kOffSupportFunc2, v != 0 ? (word | 1u) : (word & ~1u));
}
void PrivSetJobErrBit(uint8_t* devmode, uint32_t v) {
  const uint32_t word = PrivGetSupportFunc2Select(devmode);
  SetWord(devmode, kOffSupportFunc2, v != 0 ? (word | 2u) : (word & ~2u));
}
uint8_t PrivGetLockPrnMethod(const uint8_t* devmode) { return GetByte(devmode, kOffLockPrnMethod); }
void PrivSetLockPrnMethod(uint8_t* devmode, uint8_t v) { SetByte(devmode, kOffLockPrnMethod, v); }
uint8_t PrivGetMachineId(const uint8_t* devmode) { return GetByte(devmode, kOffMachineId); }
uint8_t PrivGetDriverType(const uint8_t* devmode) { return GetByte(devmode, kOffDriverType); }
int32_t PrivGetPrivateTag(const uint8_t* devmode) { return GetWord<int32_t>(devmode, Priv(kPrivModelId)); }
int32_t PrivGetPrivateSize(const uint8_t* devmode) { return GetWord<int32_t>(devmode, Priv(kPrivSize)); }
int32_t PrivGetDataVersion(const uint8_t* devmode) { return GetWord<int32_t>(devmode, Priv(kPrivDataVersion)); }

// The Inst forms apply the Priv functions to the current buffer. Without an instance or buffer the
// setters do nothing and the getters return 0.
void InstSetCallSrc(SettingsInstance* instance, uint8_t v) { PrivSetCallSrc(Buffer(instance), v); }
uint8_t InstGetCallSrc(const SettingsInstance* instance) { return PrivGetCallSrc(Buffer(instance)); }
void InstSetOsKind(SettingsInstance* instance, uint8_t v) { PrivSetOsKind(Buffer(instance), v); }
uint8_t InstGetOsKind(const SettingsInstance* instance) { return PrivGetOsKind(Buffer(instance)); }
void InstSetBatchInst(SettingsInstance* instance, uint8_t v) { PrivSetBatchInst(Buffer(instance), v); }
void InstSetPrintLog(SettingsInstance* instance, uint8_t v) { PrivSetPrintLog(Buffer(instance), v); }
void InstSetBiDirect(SettingsInstance* instance, uint8_t v) { PrivSetBiDirect(Buffer(instance), v); }
uint8_t InstGetBiDirect(const SettingsInstance* instance) { return PrivGetBiDirect(Buffer(instance)); }
void InstSetNoPermission(SettingsInstance* instance, uint8_t v) { PrivSetNoPermission(Buffer(instance), v); }
void InstSetPresentUiMode(SettingsInstance* instance, uint8_t v) { SetFlag(Buffer(instance), 712, v); }
void InstSetBidiSupport(SettingsInstance* instance, uint8_t v) { SetFlag(Buffer(instance), 713, v); }
void InstSetServerClientMode(SettingsInstance* instance, uint8_t v) { PrivSetServerClientMode(Buffer(instance), v); }
uint8_t InstGetServerClientMode(const SettingsInstance* instance) { return PrivGetServerClientMode(Buffer(instance)); }
void InstSetUserCodeFix(SettingsInstance* instance, uint8_t v) { SetFlag(Buffer(instance), 715, v); }
void InstSetUserCodeGet(SettingsInstance* instance, uint8_t v) { SetFlag(Buffer(instance), 716, v); }
void InstSetPlyfoldInstalled(SettingsInstance* instance, uint8_t v) { SetFlag(Buffer(instance), 717, v); }
void InstSetPreviewInstalled(SettingsInstance* instance, uint8_t v) { SetFlag(Buffer(instance), 705, v); }
void InstSetPropertyType(SettingsInstance* instance, uint8_t v) { PrivSetPropertyType(Buffer(instance), v); }
void InstSetUserCodeDll(SettingsInstance* instance, uint8_t v) { SetFlag(Buffer(instance), 719, v); }
void InstSetTse(SettingsInstance* instance, uint8_t v) { PrivSetTse(Buffer(instance), v); }
uint8_t InstGetTse(const SettingsInstance* instance) { return PrivGetTse(Buffer(instance)); }
void InstSetAdmin(SettingsInstance* instance, uint8_t v) { PrivSetAdmin(Buffer(instance), v); }
uint8_t InstGetAdmin(const SettingsInstance* instance) { return PrivGetAdmin(Buffer(instance)); }
void InstSetBidiFunc(SettingsInstance* instance, uint8_t v) { PrivSetBidiFunc(Buffer(instance), v); }
uint8_t InstGetBidiFunc(const SettingsInstance* instance) { return PrivGetBidiFunc(Buffer(instance)); }

// Goes by the system's ANSI code page, the same one ItemAnsiCutLength asks for, so both agree on
// where a double-byte character starts.
int ItemIsAnsiLeadByte(uint8_t byte) { return IsDBCSLeadByte(byte) ? 1 : 0; }
