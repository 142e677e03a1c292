// The decoded read of one item row: how a read by id finds the item's value
// in a settings buffer without looking at the row itself. An instance keeps
// one per row of its item table (item_table.h makes them and keeps them in
// step with the rows); the read by id is in item_store.h.
#pragma once

#include <cstdint>

enum : uint8_t {
  // The read goes the long way, through the row (pointer items, rows whose
  // id is not the one of their place, rows without a decode).
  kItemReadLong = 0,
  // The 32-bit word at `at`, shifted right by `shift` and masked by `mask`
  // (mask 0: the item has no bytes and reads 0).
  kItemReadNumber = 1,
  // The 32-bit word at `at`, shifted left by `shift`, then right by `mask`
  // with its sign kept.
  kItemReadSigned = 2,
  // The address of the bytes at `at` (texts and blocks).
  kItemReadAddress = 3,
};

struct ItemRead {
  uint8_t kind;
  uint8_t shift;
  uint16_t at;  // offset in the settings buffer
  uint32_t mask;
};
static_assert(sizeof(ItemRead) == 8);

// Rows of a decode table: one per row of the item table and a last one, of
// kind long, for every id of neither id range.
constexpr uint32_t kItemReadRows = 1990;

// A table whose every row is of kind long: the decode of an instance that
// has none of its own. Never written.
extern const ItemRead kItemNoReads[kItemReadRows];
