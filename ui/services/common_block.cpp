// The capability bytes and the marked head of the common devmode block.
#include "ui/services/common_block.h"

#include <array>
#include <cstring>
#include <span>

#include "settings/devmode/device_caps.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/model/command_table.h"
#include "settings/model/devmode_layout.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "ui/services/common_block_import.h"
#include "ui/services/rule_caps_helpers.h"
#include "ui/services/static_tables.h"

namespace {

// A stored value and the capability bit it sets.
struct CapsBit {
  // Index into the 32 capability bytes; bit 0 is the lowest bit.
  uint8_t byte;
  uint8_t bit;
  uint32_t value;
};

// Allowed sort values 1 and 6 give byte 2 the value 0x05; with 4 as well it is 0x07.
constexpr std::array<CapsBit, 3> kSortBits = {{{2, 0, 1}, {2, 1, 4}, {2, 2, 6}}};
constexpr std::array<CapsBit, 3> kPunchBits = {{{4, 0, 1}, {4, 1, 2}, {4, 2, 3}}};
// The list runs over two bytes: value 67 is bit 7 of byte 5, and 66 goes on at bit 0 of byte 6.
constexpr std::array<CapsBit, 11> kStapleBits = {{{5, 0, 34},
                                                  {5, 1, 33},
                                                  {5, 2, 18},
                                                  {5, 3, 17},
                                                  {5, 4, 2},
                                                  {5, 5, 1},
                                                  {5, 6, 65},
                                                  {5, 7, 67},
                                                  {6, 0, 66},
                                                  {6, 1, 50},
                                                  {6, 2, 49}}};
// The position, counted from byte 13 bit 0 and plus one, equals the request code that the import
// takes for the same paper. 269 at byte 15 bit 1 is 16 + 1 + 1 = 18, and codes 16 and 17 have no
// row in either table.
constexpr std::array<CapsBit, 16> kOutPaperBits = {{{13, 0, 8},
                                                    {13, 1, 9},
                                                    {13, 2, 11},
                                                    {13, 3, 70},
                                                    {13, 4, 12},
                                                    {13, 5, 13},
                                                    {13, 6, 88},
                                                    {13, 7, 1},
                                                    {14, 0, 5},
                                                    {14, 1, 43},
                                                    {14, 2, 6},
                                                    {14, 3, 3},
                                                    {14, 4, 267},
                                                    {14, 5, 268},
                                                    {14, 6, 66},
                                                    {15, 1, 269}}};
// Output trays with a bit of their own (bytes 7 and 8). Bits 5 and 6 of
// byte 8 stand for the finisher's second and first tray code.
constexpr std::array<CapsBit, 14> kTrayBits = {{{7, 0, 0},
                                                {7, 1, 2},
                                                {7, 2, 13},
                                                {7, 3, 4},
                                                {7, 4, 15},
                                                {7, 5, 16},
                                                {7, 6, 17},
                                                {7, 7, 18},
                                                {8, 0, 19},
                                                {8, 1, 20},
                                                {8, 2, 21},
                                                {8, 3, 22},
                                                {8, 4, 23},
                                                {8, 7, 14}}};
constexpr int kTrayByte2 = 8;
constexpr uint8_t kTrayBitSecondCode = 5;
constexpr uint8_t kTrayBitFirstCode = 6;
constexpr uint8_t kFinisherSecondCode = ' ';
constexpr uint8_t kFinisherFirstCode = 0;

// Resolutions with equal x and y (byte 10).
constexpr std::array<CapsBit, 3> kResolutionBits = {{{10, 0, 400}, {10, 1, 600}, {10, 2, 1200}}};

using Caps = std::array<uint8_t, kCommonCapsBytes>;

// Sets the bit of the value, if it has one; true when it had.
bool SetBitOf(Caps& caps, std::span<const CapsBit> table, uint32_t value) {
  // Bits are added to what is already there. A value without a row changes nothing; the tray code
  // uses the false result to go on to the finisher codes, the other callers ignore it.
  for (const CapsBit& row : table) {
    if (row.value == value) {
      caps[row.byte] |= static_cast<uint8_t>(1u << row.bit);
      return true;
    }
  }
  return false;
}

// A buffer of the library's allocator, freed on every path.
template <typename T>
struct ListBuffer {
  // data is null when the allocation fails, so each user tests it before filling the list.
  explicit ListBuffer(size_t count) : data(static_cast<T*>(MemAllocZeroed(count * sizeof(T)))) {}
  ~ListBuffer() { MemFree(data); }
  // A copy would free the same block twice.
  ListBuffer(const ListBuffer&) = delete;
  ListBuffer& operator=(const ListBuffer&) = delete;
  T* data;
};

// The allowed values of a job command into their bits: false only when the
// list buffer cannot be had.
bool CommandBits(SettingsInstance* inst, uint16_t command, std::span<const CapsBit> table, Caps& caps) {
  int32_t count = 0;
  // The call without a list just counts and answers 1. A different answer or an empty list leaves
  // the bits clear and still counts as success.
  if (ExcListCommandValues(inst, command, 0, nullptr, &count) != 1 || count <= 0) return true;
  ListBuffer<uint32_t> values(static_cast<size_t>(count));
  if (values.data == nullptr) return false;
  int32_t fetched = 0;
  // The call that fills the list answers 0 on success, unlike the counting call above.
  if (ExcListCommandValues(inst, command, count, values.data, &fetched) != 0) return true;
  // The second call may report more values than the first; no more than count fit the buffer.
  if (fetched > count) fetched = count;
  for (int32_t i = 0; i < fetched; ++i) SetBitOf(caps, table, values.data[i]);
  return true;
}

bool TrayBits(SettingsInstance* inst, Caps& caps) {
  const int count = CommonBlockTrayValues(inst, nullptr);
  if (count <= 0) {
    // The empty list is still passed on, because tray 2's bit has to be set even when no values
    // can be had.
    CommonBlockTrayBytes(nullptr, 0, &caps[7], &caps[kTrayByte2]);
    return true;
  }
  ListBuffer<uint16_t> trays(static_cast<size_t>(count));
  if (trays.data == nullptr) return false;
  const int fetched = CommonBlockTrayValues(inst, trays.data);
  // fetched can be -1 when the inner list buffer cannot be had; the loop then does not run and
  // tray 2's bit remains.
  CommonBlockTrayBytes(trays.data, fetched < count ? fetched : count, &caps[7], &caps[kTrayByte2]);
  return true;
}

bool ResolutionBits(SettingsInstance* inst, Caps& caps) {
  const int count = CapsEnumResolutions(inst, nullptr);
  if (count <= 0) return true;
  // Each resolution takes two numbers, x and y.
  ListBuffer<int32_t> pairs(static_cast<size_t>(count) * 2);
  if (pairs.data == nullptr) return false;
  const int fetched = CapsEnumResolutions(inst, pairs.data);
  // This sets the whole byte instead of adding bits; no other table writes byte 10.
  caps[10] = CommonBlockResolutionByte(pairs.data, fetched < count ? fetched : count);
  return true;
}

// The member and capability items are typed as ANSI text, so ItemSetValue
// would stop at the first zero byte and never write the last: the write
// protocol runs with a zero fill, then the 32 bytes go in whole.
void WriteBlockItem(SettingsInstance* inst, uint32_t id, const Caps& bytes) {
  SettingItem* item = ItemFind(inst, id);
  // An item the model lacks is skipped, and the caller is not told.
  if (item == nullptr) return;
  ItemSetValue(inst, id, 0);
  // The address is asked for with the full 32 bytes; if it is refused, the item keeps the zero
  // fill.
  if (uint8_t* at = ItemCheckedAddress(inst->buffer, item, 0, kCommonCapsBytes)) {
    std::memcpy(at, bytes.data(), bytes.size());
  }
}

}  // namespace

// Trays {0, 4} give byte 7 = 0x02 | 0x01 | 0x08 = 0x0B and byte 8 = 0. A null list gives 0x02 and
// 0.
void CommonBlockTrayBytes(const uint16_t* trays, int count, uint8_t* byte7, uint8_t* byte8) {
  // A full-size scratch array, so that the table's byte numbers can be used as they are.
  Caps caps = {};
  caps[7] = 1u << 1;  // tray 2 is always there
  for (int i = 0; trays != nullptr && i < count; ++i) {
    const uint16_t tray = trays[i];
    // The table goes first: a tray with a bit of its own is not looked up among the finisher
    // codes.
    if (SetBitOf(caps, kTrayBits, tray)) continue;
    // A tray that matches both finisher codes gets the second code's bit alone.
    if (FinisherHasCode(tray, kFinisherSecondCode)) {
      caps[kTrayByte2] |= 1u << kTrayBitSecondCode;
    } else if (FinisherHasCode(tray, kFinisherFirstCode)) {
      caps[kTrayByte2] |= 1u << kTrayBitFirstCode;
    }
  }
  // Either result may be left out by passing null.
  if (byte7 != nullptr) *byte7 = caps[7];
  if (byte8 != nullptr) *byte8 = caps[kTrayByte2];
}

uint8_t CommonBlockResolutionByte(const int32_t* pairs, int count) {
  Caps caps = {};
  for (int i = 0; pairs != nullptr && i < count; ++i) {
    const int32_t x = pairs[2 * i];
    // {600, 600} sets bit 1, while {1200, 600} sets nothing. The sign is tested before the value
    // is turned into an unsigned one.
    if (x == pairs[2 * i + 1] && x > 0) SetBitOf(caps, kResolutionBits, static_cast<uint32_t>(x));
  }
  return caps[10];
}

void DevmodeInitCommonBlockUi(SettingsInstance* instance) {
  // The library's writer fills the names and clears the block; this DLL
  // marks it.
  DevmodeInitCommonBlock(instance);
  uint8_t* priv = InstGetPrivateDevmode(instance);
  // Without a private part there is nothing to mark.
  if (priv == nullptr) return;
  // Eight bytes: the seven letters and the closing NUL.
  std::memcpy(priv + kPrivCommonMark, kCommonBlockMark, sizeof(kCommonBlockMark));
  priv[kPrivCommonVersion] = kCommonBlockVersion;
}

// The bytes are collected in a local array and written at the end, so every early return leaves
// the stored items alone.
int BuildCommonCapabilityBlock(SettingsInstance* instance) {
  if (instance == nullptr) return 0;
  Caps caps = {};
  const Caps members = {};
  // Duplex has no value list to walk: the three low bits are set together or not at all.
  caps[1] = CapsIsDuplexUnitInstalled(instance) ? 7 : 0;
  if (!CommandBits(instance, Item::zdmSortType, kSortBits, caps)) return 0;
  caps[3] = 3;
  if (!CommandBits(instance, Item::zdmPunchType, kPunchBits, caps)) return 0;
  if (!CommandBits(instance, Item::zdmStapleType, kStapleBits, caps)) return 0;
  if (!TrayBits(instance, caps)) return 0;
  if (!ResolutionBits(instance, caps)) return 0;
  caps[11] = 1;
  caps[12] = 0x3F;
  if (!CommandBits(instance, Item::zdmOutPaperSize, kOutPaperBits, caps)) return 0;
  caps[16] = 0;
  caps[17] = 1;
  // Nothing after this point can return 0. A missing item goes unnoticed, so the result 1 does not
  // prove that both were written.
  WriteBlockItem(instance, Item::zdmVcomCaps, caps);
  WriteBlockItem(instance, Item::zdmVcomMember, members);
  return 1;
}

// Meant to be called twice: first with out null for the count, then with room for that many
// values. -1 also stands for a list buffer that cannot be had.
int ItemListVisibleValues(SettingsInstance* instance, uint16_t* out, uint16_t itemId) {
  const int count = CapsListItemValues(instance, nullptr, itemId);
  if (count <= 0 || out == nullptr) return count;
  ListBuffer<uint32_t> values(static_cast<size_t>(count));
  if (values.data == nullptr) return -1;
  const int fetched = CapsListItemValues(instance, values.data, itemId);
  // At most count values are stored, each cut to 16 bits, but the full fetched number is returned;
  // a caller has to limit it to its own buffer, as TrayBits does.
  for (int i = 0; i < fetched && i < count; ++i) out[i] = static_cast<uint16_t>(values.data[i]);
  return fetched;
}

int CommonBlockTrayValues(SettingsInstance* instance, uint16_t* out) {
  return ItemListVisibleValues(instance, out, Item::zdmOutputTrayID);
}
