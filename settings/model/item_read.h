// The decoded read of one item row: how a read by id finds the item's value
// in a settings buffer without looking at the row itself. An instance keeps
// one per row of its item table (item_table.h makes them and keeps them in
// step with the rows); the read by id is in item_store.h.
#pragma once

#include <cstdint>

// Flags of a decode; none: the read goes the long way, through the row
// (pointer items, rows whose id is not the one of their place, rows without
// a decode, numbers in the first bytes of the buffer).
enum : uint8_t {
  // A number or bit: the 32-bit word at `at`, which ends with the item's
  // last byte, shifted right by `shift` with its sign, then masked by `mask`
  // (the mask drops the sign again where the item has none). An item without
  // bytes in the buffer has mask 0 and reads 0.
  kItemReadWord = 0x01,
  // The address of the bytes at `at` (texts and blocks).
  kItemReadAddress = 0x02,
};

// The first four bytes are read as one word: shift in its low byte, then
// flags and at.
struct ItemRead {
  uint8_t shift;  // 0 to 31
  uint8_t flags;
  uint16_t at;  // offset in the settings buffer
  uint32_t mask;
};
static_assert(sizeof(ItemRead) == 8);

// Rows of a decode table: one per row of the item table and a last one,
// without flags, for every id of neither id range.
constexpr uint32_t kItemReadRows = 1990;

// A table without flags in any row: the decode of an instance that has none
// of its own. Never written.
extern const ItemRead kItemNoReads[kItemReadRows];
