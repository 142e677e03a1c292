// The decoded read of one item row: how a read by id finds the item's value
// in a settings buffer without looking at the row itself. An instance keeps
// one per row of its item table (item_table.h makes them and keeps them in
// step with the rows); the read by id is in item_store.h.
#pragma once

#include <cstdint>

// The head byte of a decode: the shift in its low five bits, the flags
// above it. Without flags the read goes the long way, through the row
// (pointer items, rows whose id is not the one of their place, rows without
// a decode, numbers in the first bytes of the buffer).
enum : uint8_t {
  // The shift of a word read, 0 to 31.
  kItemReadShift = 0x1F,
  // A number or bit: the 32-bit word at `at`, which ends with the item's
  // last byte, shifted right by the shift with its sign, then masked by
  // `mask` (the mask drops the sign again where the item has none). An item
  // without bytes in the buffer has mask 0 and reads 0.
  kItemReadWord = 0x20,
  // The address of the bytes at `at` (texts and blocks).
  kItemReadAddress = 0x40,
};

// A read takes the head with the shift and flags in its low byte (so that
// the shift is already where a variable shift takes its count), then `at`
// and `mask` each as a load of its own: no instruction goes to taking the
// row apart.
struct ItemRead {
  uint8_t head;  // shift and flags
  uint8_t reserved;
  uint16_t at;  // offset in the settings buffer
  uint32_t mask;
};
static_assert(sizeof(ItemRead) == 8);

// Rows of a decode table: one per row of the item table and a last one,
// without flags, for every id of neither id range.
constexpr uint32_t kItemReadRows = 1990;
