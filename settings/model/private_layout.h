// Where the private devmode part keeps setting items 35 to 722: the fields of
// its header, its item block and its flag bytes, as offsets from its start.
#pragma once

#include <cstdint>
#include <span>

// The private part starts after the 220-byte public DEVMODEW.
constexpr uint32_t kPrivateDevmodeOffset = 220;
constexpr uint32_t kPrivateDevmodeSize = 1016;

enum class PrivateFieldKind : uint8_t {
  Byte,        // unsigned 8-bit
  SignedByte,  // signed 8-bit
  Signed16,
  Unsigned16,
  Unsigned32,
  Bits,  // one word, one item per bit, the lowest id in bit 0
  Text,  // ANSI string field of fieldWidth bytes
};

// fieldCount consecutive fields of fieldWidth bytes holding items firstId to
// lastId in id order (a Bits row is one field holding all its items).
struct PrivateFieldRow {
  uint16_t privateOffset;
  uint8_t fieldCount;
  uint8_t fieldWidth;
  PrivateFieldKind kind;
  uint16_t firstId;
  uint16_t lastId;
};

// The rows, in offset order.
std::span<const PrivateFieldRow> DevmodePrivateLayout();
