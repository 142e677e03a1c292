// The two compiled-in constant tables: the names of option values that the
// model description, the rule expressions and the user-interface tables use,
// and the lookups from an item's option code or from a name to a row.
#pragma once

#include <cstddef>
#include <cstdint>

// One named option value. Layout is fixed (32 bytes, 64-bit build).
struct ConstantEntry {
  int16_t itemId;     // item whose values the constant names (0 = none)
  int16_t keywordId;  // keyword of the owning item or control
  uint16_t code;      // option code
  uint16_t reserved0;
  uint32_t selectable;  // 1 when the value can be chosen
  uint32_t reserved1;
  const char* name;  // ANSI name, never null or empty
  uint32_t value;    // stored value
  uint32_t reserved2;
};

static_assert(sizeof(ConstantEntry) == 32);
static_assert(offsetof(ConstantEntry, itemId) == 0);
static_assert(offsetof(ConstantEntry, keywordId) == 2);
static_assert(offsetof(ConstantEntry, code) == 4);
static_assert(offsetof(ConstantEntry, selectable) == 8);
static_assert(offsetof(ConstantEntry, name) == 16);
static_assert(offsetof(ConstantEntry, value) == 24);

struct ConstantTable {
  int16_t count;
  const ConstantEntry* rows;
};

// The primary table (searched first) and the secondary table.
const ConstantTable* ConstantPrimaryTable();
const ConstantTable* ConstantSecondaryTable();

// The first row of the primary table, then of the secondary table, whose
// item id and option code both match; null when none does.
const ConstantEntry* ConstantFindByCode(uint16_t itemId, uint16_t code);

// The first row whose name equals name exactly (case-sensitive), primary
// table first; null for a null name or when none matches.
const ConstantEntry* ConstantFindByName(const char* name);
