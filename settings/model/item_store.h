// Every read and write of a setting by item id: typed access to the
// current, snapshot and lock-default buffers of an instance, the write
// protocol (write state, dirty word, change flags), text items, display-unit
// conversions, derived answers and the fixed-offset private-item accessors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/types.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"

struct ControlDescriptor;

// Pointer items: the address of an allocated array lives in a slot of the
// settings buffer, its element count in the item before it.
constexpr uint32_t kItemFontTable = 10005;   // font substitution, 128-byte rows
constexpr uint32_t kItemFontList1 = 10007;   // 68-byte rows
constexpr uint32_t kItemFontList2 = 10009;   // 68-byte rows
constexpr uint32_t kItemPointerArray = 10011;

// Change-flag bits that an item's change mask can raise.
constexpr uint32_t kItemChangeMaskBits = 0x11F0000;

// ---------------------------------------------------------------------------
// Addresses and typed reads

// Address of the item's bytes in a settings buffer (region base by this
// build's constants plus the item offset); none for no buffer, no item,
// region 0 or bytes that would lie outside the buffer.
uint8_t* ItemAddrIn(uint8_t* buffer, const SettingItem* item);
uint8_t* ItemAddrCurrent(const SettingsInstance* instance, const SettingItem* item);
uint8_t* ItemAddrSnapshot(const SettingsInstance* instance, const SettingItem* item);
uint8_t* ItemAddrLockDefault(const SettingsInstance* instance, const SettingItem* item);

// Decoding of an item's type code, shared by the reads below and the writes.
// Bytes a numeric type reads and writes; 0 for the others.
constexpr uint32_t ItemNumericWidth(uint32_t type) {
  switch (type) {
    case kItemTypeInt8:
    case kItemTypeUInt8:
      return 1;
    case kItemTypeInt16:
    case kItemTypeUInt16:
      return 2;
    case kItemTypeCounter32:
    case kItemTypeUInt32:
      return 4;
    default:
      return 0;
  }
}
// A bit type selects a byte after the item's offset and a bit inside it.
struct ItemBitPlace {
  uint32_t byte;
  uint32_t bit;
};
constexpr ItemBitPlace ItemBitOf(uint32_t type) {
  const uint32_t n = type - kItemTypeBitFirst;
  return ItemBitPlace{n / 8, n % 8};
}
// The bytes of the item that a typed access touches, `extra` bytes after
// its offset and `width` long, when they lie inside its region; else none.
inline uint8_t* ItemCheckedAddress(uint8_t* buffer, const SettingItem* item, uint32_t extra, uint32_t width) {
  if (buffer == nullptr || item == nullptr) return nullptr;
  const uint32_t region = ItemRegion(item);
  if (region == 0) return nullptr;
  const uint64_t start = item->offset + extra;
  if (start + width > kItemRegionSize[region]) return nullptr;
  return buffer + kItemRegionBase[region] + start;
}

// The decoded value: numbers as 32 bits (types 1 and 2 sign-extended), bits
// as 0/1, texts and blocks as their address, pointer items as the pointer in
// their slot; 0 when the item has no bytes in that buffer. Inline, as every
// setting read ends here: no call, no allocation.
inline uint64_t ItemReadIn(uint8_t* buffer, const SettingItem* item) {
  if (buffer == nullptr || item == nullptr) return 0;
  if (const int slot = ItemPointerSlotIndex(static_cast<uint32_t>(item->id)); slot >= 0) {
    uint64_t pointer = 0;
    std::memcpy(&pointer, ItemPointerSlotAddress(buffer, slot), sizeof(pointer));
    return pointer;
  }
  const uint32_t type = ItemType(item);
  if (ItemTypeIsBit(type)) {
    const ItemBitPlace place = ItemBitOf(type);
    const uint8_t* at = ItemCheckedAddress(buffer, item, place.byte, 1);
    if (at == nullptr) return 0;
    return (*at >> place.bit) & 1u;
  }
  const uint32_t width = ItemNumericWidth(type);
  const uint8_t* at = ItemCheckedAddress(buffer, item, 0, width != 0 ? width : ItemLength(item));
  if (at == nullptr) return 0;
  switch (type) {
    case kItemTypeInt8: {
      int8_t v;
      std::memcpy(&v, at, 1);
      return static_cast<uint32_t>(static_cast<int32_t>(v));
    }
    case kItemTypeInt16: {
      int16_t v;
      std::memcpy(&v, at, 2);
      return static_cast<uint32_t>(static_cast<int32_t>(v));
    }
    case kItemTypeCounter32:
    case kItemTypeUInt32: {
      uint32_t v;
      std::memcpy(&v, at, 4);
      return v;
    }
    case kItemTypeUInt8:
      return *at;
    case kItemTypeUInt16: {
      uint16_t v;
      std::memcpy(&v, at, 2);
      return v;
    }
    default:
      return reinterpret_cast<uintptr_t>(at);
  }
}
inline uint64_t ItemReadCurrent(const SettingsInstance* instance, const SettingItem* item) {
  return ItemReadIn(instance != nullptr ? instance->buffer : nullptr, item);
}
uint64_t ItemReadSnapshot(const SettingsInstance* instance, const SettingItem* item);
uint64_t ItemReadLockDefault(const SettingsInstance* instance, const SettingItem* item);

// The read by id the long way: ItemReadCurrent of ItemFind.
uint64_t ItemGetValueLong(const SettingsInstance* instance, uint32_t id, SettingItem** outItem);
// Builds with assertions check every short read against the long way and
// stop the program, naming the item, when a decode no longer matches its row
// (a row changed in place without ItemReadsRowChanged).
void ItemReadsCheck(const SettingsInstance* instance, uint32_t id, uint64_t value);
// The read by id: ItemReadCurrent of ItemFind. While the instance's rows are
// the ones it decoded, the short way answers from the decode of the id's row
// (item_read.h): the decode's head, place and mask, the value, a shift and
// a mask. Every other row, table and id goes the long way.
inline uint64_t ItemGetValue(const SettingsInstance* instance, uint32_t id, SettingItem** outItem = nullptr) {
  if (instance != nullptr) [[likely]] {
    // Ids of neither range index the decode's last row, without flags.
    const uint32_t index = ItemRowIndex(id);
    const ItemRead& r = instance->items.reads()[index];
    // The head as the low byte of one 32-bit load: the shift is the count
    // register's low bits as it stands.
    uint32_t head;
    std::memcpy(&head, &r, sizeof(head));
    static_assert(offsetof(ItemRead, head) == 0 && sizeof(ItemRead) >= sizeof(head));
    if ((head & kItemReadWord) != 0) [[likely]] {
      if (outItem != nullptr) *outItem = instance->items + index;
      const uint8_t* buffer = instance->buffer;
      if (buffer == nullptr) [[unlikely]]
        return 0;
      int32_t word;
      std::memcpy(&word, buffer + r.at, 4);
      const uint64_t value = static_cast<uint32_t>(word >> (head & kItemReadShift)) & r.mask;
#ifndef NDEBUG
      ItemReadsCheck(instance, id, value);
#endif
      return value;
    }
    if ((head & kItemReadAddress) != 0) {
      if (outItem != nullptr) *outItem = instance->items + index;
      const uint8_t* buffer = instance->buffer;
      if (buffer == nullptr) [[unlikely]]
        return 0;
      const uint64_t value = reinterpret_cast<uintptr_t>(buffer + r.at);
#ifndef NDEBUG
      ItemReadsCheck(instance, id, value);
#endif
      return value;
    }
  }
  return ItemGetValueLong(instance, id, outItem);
}
uint64_t ItemGetSnapshotValue(const SettingsInstance* instance, uint32_t id, SettingItem** outItem = nullptr);
uint64_t ItemGetLockDefaultById(const SettingsInstance* instance, uint32_t id, SettingItem** outItem = nullptr);

// The option code of the item's current value; by id.
uint64_t ItemGetCode(const SettingsInstance* instance, const SettingItem* item);
uint64_t ItemGetCodeById(const SettingsInstance* instance, uint32_t id, SettingItem** outItem = nullptr);

// ---------------------------------------------------------------------------
// Typed writes

// Stores value in the buffer by the item's type (texts and blocks copy the
// item's length from the address in value, or zero-fill for 0). No write
// protocol. Returns 1 when something was stored.
int ItemWriteIn(uint8_t* buffer, const SettingItem* item, uint64_t value);
// The typed store into the current buffer followed by the write protocol:
// write state 1, dirty word 1, the scale mirror (item 89 into 90 while item
// 87 is 1), change mask bits into the change flags.
void ItemWriteCurrent(SettingsInstance* instance, SettingItem* item, uint64_t value);
void ItemWriteSnapshot(SettingsInstance* instance, const SettingItem* item, uint64_t value);
void ItemSetValue(SettingsInstance* instance, uint32_t id, uint64_t value);
void ItemSetSnapshotValue(SettingsInstance* instance, uint32_t id, uint64_t value);
// The stored value of an option code (the item's value map), written as
// ItemWriteCurrent does. A text, byte or pointer item holds no code: nothing
// is written into it.
void ItemWriteCode(SettingsInstance* instance, SettingItem* item, uint64_t code);
void ItemSetCodeById(SettingsInstance* instance, uint32_t id, uint64_t code);

// ---------------------------------------------------------------------------
// Text items (types 7 and 10 ANSI, 8 and 11 UTF-16)

// Writes the item's text as UTF-16 into out, which holds at least the item's
// byte length in characters; reads stop at the byte length even without a
// terminator. A non-text item writes "wrong". Returns the item's address,
// or none (out is then emptied).
uint8_t* ItemGetString(const SettingsInstance* instance, const SettingItem* item, WCHAR* out);
// Zero-fills the item (with the write protocol), then stores text cut to
// leave a terminator (an ANSI text never splits a double-byte character).
// Returns the item's address, or none.
uint8_t* ItemSetString(SettingsInstance* instance, SettingItem* item, const WCHAR* text);

// Bytes of an ANSI text that fit in maxBytes without splitting a double-byte
// character (the text ends at its terminator or at maxBytes).
uint32_t ItemAnsiCutLength(const char* text, uint32_t maxBytes);
// Whether a byte leads a double-byte character in the ANSI code page.
int ItemIsAnsiLeadByte(uint8_t byte);

// ---------------------------------------------------------------------------
// Change flags, dirty word and file-load status

void InstSetChangeFlags(SettingsInstance* instance, uint32_t bits);
uint32_t InstGetChangeFlags(const SettingsInstance* instance);
void InstClearChangeFlags(SettingsInstance* instance, uint32_t bits);
void InstSetFileLoadStatus(SettingsInstance* instance, uint32_t status);
uint32_t InstGetFileLoadStatus(const SettingsInstance* instance);

// ---------------------------------------------------------------------------
// Buffer access

uint8_t* InstGetSettingsBuffer(const SettingsInstance* instance);
// The private devmode part (buffer + dmSize, when dmSize leaves room for it).
uint8_t* InstGetPrivateDevmode(const SettingsInstance* instance);
uint8_t* InstGetRegion2(const SettingsInstance* instance);
uint8_t* InstGetRegion3(const SettingsInstance* instance);
// The slot of a pointer item (10005 slot 0, 10007 slot 1, 10009 slot 2,
// 10011 slot 3, any other id slot 0).
uint8_t* ItemPointerSlot(uint8_t* buffer, uint32_t id);

// ---------------------------------------------------------------------------
// Display units (item 171: 0 for 0.1 mm, else 0.01 inch)

uint32_t ItemDisplayUnitKind(const SettingsInstance* instance);
int ItemIsMetric(const SettingsInstance* instance);
int ItemUsesDecimalComma(const SettingsInstance* instance);
// 1200-dpi dots as display units (with an id: the item's option code is the
// dots); 0 for negative input.
int32_t ItemDotsToUnits(const SettingsInstance* instance, uint32_t id, int32_t dots);
// Display units as 1200-dpi dots, also stored into the item when an id is
// given; 0 for negative input; -1, with nothing stored, when the dots do not
// fit in a signed 32-bit number.
int32_t ItemUnitsToDots(SettingsInstance* instance, uint32_t id, int32_t units);

// ---------------------------------------------------------------------------
// Derived answers

int ItemIsInchRegion(const SettingsInstance* instance);
int32_t ItemGetAutoPaperSize(SettingsInstance* instance);
int ItemAutoFitReplacesPaper(SettingsInstance* instance);
// Whether the paper is in the automatic-fit list of the current automatic
// size (the list is empty in this system's data).
int ItemIsAutoFitPaper(SettingsInstance* instance, int32_t paper);
int32_t ItemGetEffectivePaperSize(SettingsInstance* instance);
// After a paper change: kind 1 re-derives the source and output paper
// geometry (with the landscape exchange) and the zoom items 89 and 90 that
// follow from them; kind 3 loads the custom paper slot of dmPaperSize, kind
// 4 that of the output paper (item 46), when it is a user custom paper
// (384 to 393). Other kinds do nothing.
void ItemAfterPaperChange(SettingsInstance* instance, int kind);
int LockIsAnyActive(const SettingsInstance* instance);
int LockIsDefault(const SettingsInstance* instance);
int LockIsTray(const SettingsInstance* instance);
int LockIsMedia(const SettingsInstance* instance);
int LockIsNupKind(const SettingsInstance* instance);
int LockIsNupKindAll(const SettingsInstance* instance);
int LockIsDuplex(const SettingsInstance* instance);
int LockIsPrintType(const SettingsInstance* instance);
int LockIsResolution(const SettingsInstance* instance);
int LockIsColor(const SettingsInstance* instance);
// Sends event 12 with a value preset to 1 and answers the value afterwards.
uint32_t UcfNotifyRecalc(SettingsInstance* instance);
void ItemSetTrayDirection(uint32_t trayCode, uint32_t id, uint64_t value, SettingsInstance* instance);
uint32_t ItemGetCustomFunc(const SettingsInstance* instance, uint32_t id);
int ItemIsCharAllowed(uint16_t ch, int mode);
void ItemApplyOneStepOption(uint32_t id, uint32_t code, int* state, SettingsInstance* instance);
void ItemSetBalanceMacro(uint32_t resolution, SettingsInstance* instance);

// ---------------------------------------------------------------------------
// Private items at fixed offsets, bypassing the write protocol: on the
// instance's current buffer (Inst*) or on a 1236-byte driver devmode (Priv*).
// Instances without a buffer read 0 and ignore writes.

uint8_t PrivGetCallSrc(const uint8_t* devmode);
void PrivSetCallSrc(uint8_t* devmode, uint8_t v);
uint8_t PrivGetOsKind(const uint8_t* devmode);
void PrivSetOsKind(uint8_t* devmode, uint8_t v);
uint8_t PrivGetBatchInst(const uint8_t* devmode);
void PrivSetBatchInst(uint8_t* devmode, uint8_t v);
uint8_t PrivGetPrintLog(const uint8_t* devmode);
void PrivSetPrintLog(uint8_t* devmode, uint8_t v);
uint8_t PrivGetBiDirect(const uint8_t* devmode);
void PrivSetBiDirect(uint8_t* devmode, uint8_t v);
uint8_t PrivGetNoPermission(const uint8_t* devmode);
void PrivSetNoPermission(uint8_t* devmode, uint8_t v);
uint8_t PrivGetServerClientMode(const uint8_t* devmode);
void PrivSetServerClientMode(uint8_t* devmode, uint8_t v);
uint8_t PrivGetPropertyType(const uint8_t* devmode);
void PrivSetPropertyType(uint8_t* devmode, uint8_t v);
uint8_t PrivGetTse(const uint8_t* devmode);
void PrivSetTse(uint8_t* devmode, uint8_t v);
uint8_t PrivGetAdmin(const uint8_t* devmode);
void PrivSetAdmin(uint8_t* devmode, uint8_t v);
uint8_t PrivGetBidiFunc(const uint8_t* devmode);
void PrivSetBidiFunc(uint8_t* devmode, uint8_t v);
uint32_t PrivGetFrontFunc(const uint8_t* devmode);
void PrivSetFrontFunc(uint8_t* devmode, uint32_t v);
uint16_t PrivGetQualityFunc(const uint8_t* devmode);
void PrivSetQualityFunc(uint8_t* devmode, uint16_t v);
uint32_t PrivGetHidden2Func(const uint8_t* devmode);
void PrivSetHidden2Func(uint8_t* devmode, uint32_t v);
uint32_t PrivGetSupportFunc2Select(const uint8_t* devmode);
void PrivSetJobCompleteBit(uint8_t* devmode, uint32_t v);
void PrivSetJobErrBit(uint8_t* devmode, uint32_t v);
uint8_t PrivGetLockPrnMethod(const uint8_t* devmode);
void PrivSetLockPrnMethod(uint8_t* devmode, uint8_t v);
uint8_t PrivGetMachineId(const uint8_t* devmode);
uint8_t PrivGetDriverType(const uint8_t* devmode);
int32_t PrivGetPrivateTag(const uint8_t* devmode);
int32_t PrivGetPrivateSize(const uint8_t* devmode);
int32_t PrivGetDataVersion(const uint8_t* devmode);

void InstSetCallSrc(SettingsInstance* instance, uint8_t v);
uint8_t InstGetCallSrc(const SettingsInstance* instance);
void InstSetOsKind(SettingsInstance* instance, uint8_t v);
uint8_t InstGetOsKind(const SettingsInstance* instance);
void InstSetBatchInst(SettingsInstance* instance, uint8_t v);
void InstSetPrintLog(SettingsInstance* instance, uint8_t v);
void InstSetBiDirect(SettingsInstance* instance, uint8_t v);
// Item 710: the device's answers to the bidirectional query are in use.
uint8_t InstGetBiDirect(const SettingsInstance* instance);
void InstSetNoPermission(SettingsInstance* instance, uint8_t v);
void InstSetPresentUiMode(SettingsInstance* instance, uint8_t v);
void InstSetBidiSupport(SettingsInstance* instance, uint8_t v);
void InstSetServerClientMode(SettingsInstance* instance, uint8_t v);
uint8_t InstGetServerClientMode(const SettingsInstance* instance);
void InstSetUserCodeFix(SettingsInstance* instance, uint8_t v);
void InstSetUserCodeGet(SettingsInstance* instance, uint8_t v);
void InstSetPlyfoldInstalled(SettingsInstance* instance, uint8_t v);
void InstSetPreviewInstalled(SettingsInstance* instance, uint8_t v);
void InstSetPropertyType(SettingsInstance* instance, uint8_t v);
void InstSetUserCodeDll(SettingsInstance* instance, uint8_t v);
void InstSetTse(SettingsInstance* instance, uint8_t v);
uint8_t InstGetTse(const SettingsInstance* instance);
void InstSetAdmin(SettingsInstance* instance, uint8_t v);
uint8_t InstGetAdmin(const SettingsInstance* instance);
void InstSetBidiFunc(SettingsInstance* instance, uint8_t v);
uint8_t InstGetBidiFunc(const SettingsInstance* instance);

// ---------------------------------------------------------------------------
// Answers that read the model family record and tables

// Custom width (916) or length (917) limits in display units, rounded
// inward: 1, or 0 for other ids.
int ItemFreeSizeLimits(const SettingsInstance* instance, uint32_t id, int32_t* outMin, int32_t* outMax);
// The range of a custom-size control in whole display units, rounded inward:
// from the custom paper size module's range when it has one, else from the
// numeric record of the control's feature (both in 1200-dpi dots). 1, or 0
// with the outputs unchanged when neither gives a range.
int ItemControlRangeLimits(SettingsInstance* instance, const ControlDescriptor* control, int32_t* outMin,
                           int32_t* outMax);
// Item := charset code of the ANSI code page (0 when unknown).
void ItemSetCharsetFromAcp(SettingsInstance* instance, uint32_t id);
// Bit 0: item 613, bit 1: item 614, each from the ANSI code page.
void ItemSetAuthCharsets(SettingsInstance* instance, uint32_t flags);
// Item 10274 := the identification text for the driver type (item 242).
void ItemWriteIdentString(SettingsInstance* instance);
// For text items value names a resource string (loaded into the instance's
// text buffer and stored); for any other item it is an option code.
void ItemSetCodeOrString(SettingsInstance* instance, uint32_t id, uint64_t value);
